// Image decoding through FreeImage; see image_file.h.
//
// Depths: 8-bit grey stays one byte per pixel; palette images (1, 4 and 8
// bits) and 16-bit RGB become 24-bit, or 32-bit when the palette has
// transparency; 48- and 64-bit RGB(A) drop to 8 bits a channel. Floating
// point and other sample types are refused.
#include "resources/image_file.h"

#include <FreeImage.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/data_files.h"

namespace {

// Sizes beyond these are refused before the pixels are decoded, where the
// format allows reading the header alone.
constexpr unsigned maxImageSide = 32768;
constexpr uint64_t maxImagePixels = uint64_t{8192} * 8192;

bool plausibleSize(unsigned width, unsigned height) {
    return width > 0 && height > 0 && width <= maxImageSide && height <= maxImageSide &&
           uint64_t{width} * height <= maxImagePixels;
}

// Returns a bitmap of 8 (grey), 24 or 32 bits per pixel, or null. The result
// may be the argument itself.
FIBITMAP* toByteDepth(FIBITMAP* dib) {
    FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    if (type == FIT_RGB16) return FreeImage_ConvertTo24Bits(dib);
    if (type == FIT_RGBA16) return FreeImage_ConvertTo32Bits(dib);
    if (type != FIT_BITMAP) return nullptr;
    unsigned bpp = FreeImage_GetBPP(dib);
    if (bpp == 24 || bpp == 32) return dib;
    if (bpp == 8 && FreeImage_GetColorType(dib) == FIC_MINISBLACK) return dib;
    if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16)
        return FreeImage_IsTransparent(dib) ? FreeImage_ConvertTo32Bits(dib) : FreeImage_ConvertTo24Bits(dib);
    return nullptr;
}

int targetSide(int side, int maxTextureSize) {
    int p = powerOfTwoFloor(side);
    return maxTextureSize > 0 && maxTextureSize < p ? maxTextureSize : p;
}

// Turns a decoded bitmap into packed RGB(A) or grey rows. Frees nothing.
bool convert(FIBITMAP* loaded, int maxTextureSize, ImageData* out) {
    FIBITMAP* dib = toByteDepth(loaded);
    if (!dib) return false;
    int w = static_cast<int>(FreeImage_GetWidth(dib));
    int h = static_cast<int>(FreeImage_GetHeight(dib));
    bool ok = plausibleSize(static_cast<unsigned>(w), static_cast<unsigned>(h));
    FIBITMAP* sized = dib;
    if (ok) {
        int w2 = targetSide(w, maxTextureSize), h2 = targetSide(h, maxTextureSize);
        if (w2 != w || h2 != h) sized = FreeImage_Rescale(dib, w2, h2, FILTER_BICUBIC);
        ok = sized != nullptr;
    }
    if (ok) {
        int bytes = static_cast<int>(FreeImage_GetBPP(sized) / 8);
        int width = static_cast<int>(FreeImage_GetWidth(sized));
        int height = static_cast<int>(FreeImage_GetHeight(sized));
        size_t row = static_cast<size_t>(width) * bytes;
        auto* pixels = new (std::nothrow) uint8_t[row * height];
        ok = pixels != nullptr;
        if (ok) {
            for (int y = 0; y < height; ++y) {
                uint8_t* dst = pixels + row * y;
                std::memcpy(dst, FreeImage_GetScanLine(sized, y), row);
                if (bytes > 2)
                    for (size_t i = 0; i < row; i += bytes) std::swap(dst[i], dst[i + 2]);
            }
            *out = ImageData{pixels, width, height, bytes};
        }
    }
    if (sized && sized != dib) FreeImage_Unload(sized);
    if (dib != loaded) FreeImage_Unload(dib);
    return ok;
}

}  // namespace

void freeImage(ImageData& image) {
    delete[] image.pixels;
    image = ImageData{};
}

int powerOfTwoFloor(int n) {
    int p = 64;
    while (p < 4096 && p * 2 <= n) p *= 2;
    return p;
}

bool findImageFile(const char* dataFolder, const char* name, char* path, size_t capacity) {
    for (const char* suffix : {"", ".jpg", ".png"}) {
        char candidate[4096];
        int n = std::snprintf(candidate, sizeof candidate, "%s%s", name, suffix);
        if (n < 0 || static_cast<size_t>(n) >= sizeof candidate) return false;
        if (findDataFile(dataFolder, candidate, path, capacity)) return true;
    }
    return false;
}

namespace {

// FreeImage's XBM reader loops forever on a file whose data ends before the
// declared size; such a file in the data folder would hang the engine.
bool hangsOnBadInput(FREE_IMAGE_FORMAT fif) { return fif == FIF_XBM; }

// Decodes an image held in memory. `fallback` is the format to assume when
// the bytes carry no recognisable signature (formats such as TGA have none).
bool decode(const uint8_t* bytes, size_t size, FREE_IMAGE_FORMAT fallback, int maxTextureSize,
            ImageData* out) {
    *out = ImageData{};
    if (size == 0 || size > 0x7FFFFFFF) return false;
    FIMEMORY* mem = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
    if (!mem) return false;
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem, 0);
    if (fif == FIF_UNKNOWN) fif = fallback;
    bool ok = fif != FIF_UNKNOWN && FreeImage_FIFSupportsReading(fif) && !hangsOnBadInput(fif);
    if (ok && FreeImage_FIFSupportsNoPixels(fif)) {
        FIBITMAP* header = FreeImage_LoadFromMemory(fif, mem, FIF_LOAD_NOPIXELS);
        ok = header && plausibleSize(FreeImage_GetWidth(header), FreeImage_GetHeight(header));
        if (header) FreeImage_Unload(header);
        FreeImage_SeekMemory(mem, 0, SEEK_SET);
    }
    if (ok) {
        FIBITMAP* dib = FreeImage_LoadFromMemory(fif, mem, 0);
        ok = dib && convert(dib, maxTextureSize, out);
        if (dib) FreeImage_Unload(dib);
    }
    FreeImage_CloseMemory(mem);
    return ok;
}

// Image files larger than this are not read.
constexpr long maxImageFileBytes = 512L * 1024 * 1024;

}  // namespace

bool readImageFile(const char* path, int maxTextureSize, ImageData* out) {
    *out = ImageData{};
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    uint8_t* bytes = size > 0 && size <= maxImageFileBytes ? new (std::nothrow) uint8_t[size] : nullptr;
    bool ok = bytes && std::fread(bytes, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    std::fclose(f);
    if (ok) ok = decode(bytes, static_cast<size_t>(size), FreeImage_GetFIFFromFilename(path), maxTextureSize, out);
    delete[] bytes;
    return ok;
}

bool decodeImageMemory(const uint8_t* bytes, size_t size, int maxTextureSize, ImageData* out) {
    return decode(bytes, size, FIF_UNKNOWN, maxTextureSize, out);
}
