// Writing 24-bit PNG files from raw pixel rows, for screenshots, light
// maps and recorded frames: best zlib compression (fastest for recording),
// written under a temporary name in the same
// folder and moved into place only when complete, so a failed write never
// leaves a partial file and never harms an earlier one.
#pragma once
#include <cstdint>

// Byte order of the pixels handed to writePng24.
enum class PixelOrder { rgb, bgr };
// zlib effort: the smallest file, or the quickest write.
enum class PngLevel { best, fast };

// Writes width x height pixels, rows bottom first and `pitch` bytes apart,
// as a PNG file at `path`. With `replace` an existing file is replaced;
// without it an existing file is kept and the write fails. False when the
// sizes are not positive, memory runs out, or the file cannot be written or
// moved into place; nothing is left behind then.
bool writePng24(const char* path, const uint8_t* pixels, int width, int height, int pitch, PixelOrder order,
                bool replace, PngLevel level = PngLevel::best);
