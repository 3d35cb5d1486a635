// Fuzz target: arbitrary bytes through the texture bank's image reader.
#include <FreeImage.h>

#include <cstddef>
#include <cstdint>

#include "resources/image_file.h"

namespace {
// FreeImage prints to standard error for every broken file; keep runs quiet.
void quiet(FREE_IMAGE_FORMAT, const char*) {}

// Small inputs and small images keep a run at many thousands of inputs a
// second; what the reader does with large ones is the same code.
constexpr size_t maxInputBytes = 16384;
constexpr unsigned maxDecodedPixels = 256 * 256;

// Whether the header announces an image small enough to decode here; an
// input whose header cannot be read goes on to the reader, which must refuse it.
bool smallEnough(const uint8_t* data, size_t size) {
    FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size));
    if (!memory) return false;
    bool small = true;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (format != FIF_UNKNOWN && FreeImage_FIFSupportsNoPixels(format)) {
        if (FIBITMAP* header = FreeImage_LoadFromMemory(format, memory, FIF_LOAD_NOPIXELS)) {
            small = uint64_t{FreeImage_GetWidth(header)} * FreeImage_GetHeight(header) <= maxDecodedPixels;
            FreeImage_Unload(header);
        }
    }
    FreeImage_CloseMemory(memory);
    return small;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool initialised = [] {
        FreeImage_Initialise(FALSE);
        FreeImage_SetOutputMessage(quiet);
        // Camera raw files go to LibRaw, whose set-up for every probe costs
        // more than decoding a small image; it is a library of its own, not
        // the reader under test.
        FreeImage_SetPluginEnabled(FIF_RAW, FALSE);
        return true;
    }();
    (void)initialised;
    if (size > maxInputBytes || !smallEnough(data, size)) return 0;
    // With and without a texture size limit, on alternate input lengths.
    ImageData image;
    if (decodeImageMemory(data, size, size % 2 == 0 ? 0 : 128, &image)) {
        // Every byte the reader promised must be there.
        volatile uint8_t sink = 0;
        size_t bytes = static_cast<size_t>(image.width) * image.height * image.components;
        for (size_t i = 0; i < bytes; i += 997) sink = sink + image.pixels[i];
        freeImage(image);
    }
    return 0;
}
