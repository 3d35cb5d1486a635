// Image decoding through FreeImage; see image_file.h.
//
// Depths: 8-bit grey stays one byte per pixel; palette images (1, 4 and 8
// bits) and 16-bit RGB become 24-bit, or 32-bit when the palette has
// transparency; 16-bit grey, 48- and 64-bit RGB(A) drop to 8 bits a channel. Floating
// point and other sample types are refused.
#include "resources/image_file.h"

#include <FreeImage.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/data_files.h"
#include "core/debug_message.h"

namespace {

constexpr const char* refusedOutOfMemory = "out of memory";
constexpr const char* refusedSize = "image larger than 32768 pixels a side or 8192 x 8192 in all";

// Sizes beyond these are refused before the pixels are decoded, where the
// format allows reading the header alone.
constexpr unsigned maxImageSide = 32768;
constexpr uint64_t maxImagePixels = uint64_t{8192} * 8192;

bool plausibleSize(unsigned width, unsigned height) {
    return width > 0 && height > 0 && width <= maxImageSide && height <= maxImageSide &&
           uint64_t{width} * height <= maxImagePixels;
}

// Returns a bitmap of 8 (grey), 24 or 32 bits per pixel, or null with the
// reason in *why. The result may be the argument itself.
FIBITMAP* toByteDepth(FIBITMAP* dib, const char** why) {
    FREE_IMAGE_TYPE type = FreeImage_GetImageType(dib);
    unsigned bpp = FreeImage_GetBPP(dib);
    FIBITMAP* converted = nullptr;
    if (type == FIT_RGB16) {
        converted = FreeImage_ConvertTo24Bits(dib);
    } else if (type == FIT_RGBA16) {
        converted = FreeImage_ConvertTo32Bits(dib);
    } else if (type == FIT_UINT16) {
        // 16-bit grey, as height maps usually are: the high byte of each sample.
        converted = FreeImage_ConvertTo8Bits(dib);
    } else if (type != FIT_BITMAP) {
        *why = "pixel type without 8 bits a channel";
        return nullptr;
    } else if (bpp == 24 || bpp == 32 || (bpp == 8 && FreeImage_GetColorType(dib) == FIC_MINISBLACK)) {
        return dib;
    } else if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16) {
        converted =
            FreeImage_IsTransparent(dib) ? FreeImage_ConvertTo32Bits(dib) : FreeImage_ConvertTo24Bits(dib);
    } else {
        *why = "pixel type without 8 bits a channel";
        return nullptr;
    }
    if (!converted) *why = "conversion to 8 bits a channel failed";
    return converted;
}

int targetSide(int side, int maxTextureSize) {
    int p = powerOfTwoFloor(side);
    return maxTextureSize > 0 && maxTextureSize < p ? maxTextureSize : p;
}

// Turns a decoded bitmap into packed RGB(A) or grey rows. Frees nothing.
// False with the reason in *why.
bool convert(FIBITMAP* loaded, int maxTextureSize, ImageData* out, const char** why) {
    FIBITMAP* dib = toByteDepth(loaded, why);
    if (!dib) return false;
    int w = static_cast<int>(FreeImage_GetWidth(dib));
    int h = static_cast<int>(FreeImage_GetHeight(dib));
    bool ok = plausibleSize(static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!ok) *why = refusedSize;
    FIBITMAP* sized = dib;
    if (ok) {
        int w2 = targetSide(w, maxTextureSize), h2 = targetSide(h, maxTextureSize);
        if (w2 != w || h2 != h) sized = FreeImage_Rescale(dib, w2, h2, FILTER_BICUBIC);
        ok = sized != nullptr;
        if (!ok) *why = "rescaling failed";
    }
    if (ok) {
        int bytes = static_cast<int>(FreeImage_GetBPP(sized) / 8);
        int width = static_cast<int>(FreeImage_GetWidth(sized));
        int height = static_cast<int>(FreeImage_GetHeight(sized));
        size_t row = static_cast<size_t>(width) * bytes;
        auto* pixels = new (std::nothrow) uint8_t[row * height];
        ok = pixels != nullptr;
        if (!ok) *why = refusedOutOfMemory;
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

// Formats whose FreeImage reader is unsafe on bad input, with the reason
// they are refused; null for the others. The XBM reader loops forever on a
// file whose data ends before the declared size (the engine would hang); the
// ICO reader trusts the sizes in an icon's directory and in the bitmaps it
// holds and reads past the end of its buffer on malformed icons (found by
// fuzzing, in more than one way).
const char* unsafeFormat(FREE_IMAGE_FORMAT fif) {
    switch (fif) {
        case FIF_XBM:
            return "XBM images are not read";
        case FIF_ICO:
            return "ICO images are not read";
        default:
            return nullptr;
    }
}

// FreeImage's TGA reader sizes a buffer from what follows the header and the
// image identifier; when the file ends before them the size wraps, the
// allocation fails and the reader crashes on the missing bitmap. A TGA file
// must hold its 18-byte header, its identifier and its colour map.
bool truncatedTgaHeader(const uint8_t* bytes, size_t size) {
    constexpr size_t headerBytes = 18;
    if (size < headerBytes) return true;
    size_t idBytes = bytes[0];
    size_t mapEntries = bytes[1] == 1 ? (bytes[5] | bytes[6] << 8) : 0;
    size_t mapBytes = mapEntries * ((bytes[7] + 7u) / 8u);
    return size < headerBytes + idBytes + mapBytes;
}

// Decodes an image held in memory. `fallback` is the format to assume when
// the bytes carry no recognisable signature (formats such as TGA have none).
// False with the reason in *why.
bool decode(const uint8_t* bytes, size_t size, FREE_IMAGE_FORMAT fallback, int maxTextureSize, ImageData* out,
            const char** why) {
    *out = ImageData{};
    *why = nullptr;
    if (size == 0) {
        *why = "empty file";
        return false;
    }
    if (size > 0x7FFFFFFF) {
        *why = "file over 2 GiB";
        return false;
    }
    FIMEMORY* mem = FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
    if (!mem) {
        *why = refusedOutOfMemory;
        return false;
    }
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(mem, 0);
    if (fif == FIF_UNKNOWN) fif = fallback;
    bool ok = false;
    if (fif == FIF_UNKNOWN)
        *why = "unknown image format";
    else if (!FreeImage_FIFSupportsReading(fif))
        *why = "image format FreeImage cannot read";
    else if (unsafeFormat(fif))
        *why = unsafeFormat(fif);
    else if (fif == FIF_TARGA && truncatedTgaHeader(bytes, size))
        *why = "TGA file ends within its header";
    else
        ok = true;
    if (ok && FreeImage_FIFSupportsNoPixels(fif)) {
        FIBITMAP* header = FreeImage_LoadFromMemory(fif, mem, FIF_LOAD_NOPIXELS);
        if (!header)
            *why = "undecodable image";
        else if (!plausibleSize(FreeImage_GetWidth(header), FreeImage_GetHeight(header)))
            *why = refusedSize;
        ok = *why == nullptr;
        if (header) FreeImage_Unload(header);
        FreeImage_SeekMemory(mem, 0, SEEK_SET);
    }
    if (ok) {
        FIBITMAP* dib = FreeImage_LoadFromMemory(fif, mem, 0);
        if (!dib) *why = "undecodable image";
        ok = dib && convert(dib, maxTextureSize, out, why);
        if (dib) FreeImage_Unload(dib);
    }
    FreeImage_CloseMemory(mem);
    return ok;
}

// Image files larger than this are not read.
constexpr long maxImageFileBytes = 512L * 1024 * 1024;

// readImageFile without the report; false with the reason in *why.
bool readFile(const char* path, int maxTextureSize, ImageData* out, const char** why) {
    *out = ImageData{};
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *why = "cannot be opened";
        return false;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    std::rewind(f);
    uint8_t* bytes = nullptr;
    if (size < 0)
        *why = "read error";
    else if (size == 0)
        *why = "empty file";
    else if (size > maxImageFileBytes)
        *why = "file over 512 MiB";
    else if (!(bytes = new (std::nothrow) uint8_t[size]))
        *why = refusedOutOfMemory;
    else if (std::fread(bytes, 1, static_cast<size_t>(size), f) != static_cast<size_t>(size))
        *why = "read error";
    std::fclose(f);
    bool ok = *why == nullptr && decode(bytes, static_cast<size_t>(size), FreeImage_GetFIFFromFilename(path),
                                        maxTextureSize, out, why);
    delete[] bytes;
    return ok;
}

}  // namespace

bool readImageFile(const char* path, int maxTextureSize, ImageData* out, const char** reason) {
    const char* why = nullptr;
    bool ok = readFile(path, maxTextureSize, out, &why);
    if (!ok) debugMessage("texture %s refused: %s", path, why);
    if (reason) *reason = why;
    return ok;
}

bool decodeImageMemory(const uint8_t* bytes, size_t size, int maxTextureSize, ImageData* out,
                       const char** reason) {
    const char* why = nullptr;
    bool ok = decode(bytes, size, FIF_UNKNOWN, maxTextureSize, out, &why);
    if (reason) *reason = why;
    return ok;
}
