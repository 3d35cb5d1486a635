// Reading image files into tightly packed pixel rows for upload: decoded by
// FreeImage, brought to power-of-two sides of 64 to 4096, bottom row first,
// RGB(A) byte order, 1, 3 or 4 bytes per pixel.
#pragma once
#include <cstddef>
#include <cstdint>

struct ImageData {
    uint8_t* pixels = nullptr;  // width * height * components bytes, owned
    int width = 0;
    int height = 0;
    int components = 0;  // 1 luminance, 3 RGB, 4 RGBA
};

void freeImage(ImageData& image);

// Largest of 64, 128, ..., 4096 not above n; 64 below that.
int powerOfTwoFloor(int n);

// Finds the image `name` in the data folder as it is, then with ".jpg", then
// with ".png" appended; the full path goes to `path`. False when none exists.
bool findImageFile(const char* dataFolder, const char* name, char* path, size_t capacity);

// Decodes the file at `path`. A positive maxTextureSize caps both sides.
// Images whose size is beyond any use (see image_file.cpp) and pixel types
// without a byte-per-channel form are refused. False on any failure, with
// `out` left empty, *reason (when reason is not null) a fixed text saying
// why, such as "empty file" or "out of memory", and that reason reported on
// the debugger output as "texture <path> refused: <reason>".
bool readImageFile(const char* path, int maxTextureSize, ImageData* out, const char** reason = nullptr);
// The same for an image held in memory, without the report.
bool decodeImageMemory(const uint8_t* bytes, size_t size, int maxTextureSize, ImageData* out,
                       const char** reason = nullptr);
