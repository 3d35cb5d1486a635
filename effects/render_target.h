// The textures the full-screen effects render into: square targets made at
// a size the script chose and rebuilt when the window shrinks below them,
// targets fitted to the window, and their release. Each effect keeps its
// targets as texture slots; 0 means it has none yet.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct Engine;
struct CommandArgs;

// Smallest and largest side of an effect's texture.
constexpr int32_t effectTextureMinSide = 64;
constexpr int32_t effectTextureMaxSide = 4096;
// Most shifted copies an effect's blur draws per direction.
constexpr int32_t effectMaxCopies = 64;

// The side a "settings" size asks for: raised to a power of two and held
// within 64..min(4096, driverMax); a driverMax of 0 or less means 4096.
// NaN and sizes below 64 give 64.
int32_t effectTextureSide(float requested, int driverMax);
// The copies per blur direction a command asks for, held within 0..64;
// negative values and NaN give 0.
int32_t effectCopyCount(float requested);
// GL_MAX_TEXTURE_SIZE of the current context, 0 without one.
int driverMaxTextureSize();
// "settings" (s, n, o) of a bloom or glow: the side of its texture, its
// copies per direction (both clamped as above) and its copy spacing.
void applyBlurSettings(const CommandArgs& p, int32_t& textureSize, int32_t& numElems, int32_t& offset);

// A side x side RGB texture made from a zero-filled buffer with GL_CLAMP
// under filter mode 1 (the filter mode is put back afterwards). Its slot (1 or more), or 0 when the buffer
// cannot be allocated or the table is full; nothing else changes then.
int32_t createSquareTarget(Engine& e, int32_t side);
// Without framebuffer objects, rebuilds the target in `slot` when it is
// wider or taller than the window, as a render target whose side is the
// largest power of two from 64 not above the smaller window side. False when the rebuild failed: the slot is
// then released and set to 0.
bool fitSquareTarget(Engine& e, int32_t& slot);
// A texture holding at least the window: each side raised to the next power
// of two from 64 (fitTextureSize), made from a zero-filled buffer with
// `wrap` under filter mode 1, anisotropy and trilinear filtering off and the
// size limit raised to the driver's; the filter mode and limit are put back
// afterwards. Its slot, or 0 when a side cannot be fitted (above 4096 or the
// driver's limit), the buffer cannot be allocated or the table is full.
int32_t createWindowTarget(Engine& e, GLint wrap);
// True when the target in `slot` holds the window in both directions.
bool targetHoldsWindow(const Engine& e, int32_t slot);
// True when the target in `slot` exists and can be drawn into: with
// framebuffer objects at any size, else when it fits inside the window.
bool targetInsideWindow(const Engine& e, int32_t slot);

// Deletes the texture an effect made in `slot` and sets the slot to 0. Only
// slots 1 and up are ever deleted: 0 means none (slot 0 holds the font) and
// a negative or too large number is no texture of the effect's.
void releaseTarget(Engine& e, int32_t& slot);
