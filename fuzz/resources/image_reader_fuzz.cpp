// Fuzz target: arbitrary bytes through the texture bank's image reader.
#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "resources/image_file.h"

namespace {
// FreeImage prints to standard error for every broken file; keep runs quiet.
void quiet(FREE_IMAGE_FORMAT, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(quiet);
        return true;
    }();
    (void)initialised;
    for (int maxTextureSize : {0, 128}) {
        ImageData image;
        if (decodeImageMemory(data, size, maxTextureSize, &image)) {
            // Every byte the reader promised must be there.
            volatile uint8_t sink = 0;
            size_t bytes = static_cast<size_t>(image.width) * image.height * image.components;
            for (size_t i = 0; i < bytes; i += 997) sink = sink + image.pixels[i];
            freeImage(image);
        }
    }
    return 0;
}
