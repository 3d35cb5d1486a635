// The texture table: 255 slots in the Engine, slot numbers are the texture
// handles every element keeps, 0 means "no texture". A slot is handed out as
// the lowest free one; a name is loaded once and then found again.
#pragma once
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

struct Engine;
struct ImageData;

// Texture filter modes 0..6; any other value means mode 2. Sets filterMode
// and the anisotropic and trilinear switches; anisotropy is switched on only
// when the driver has it. Textures already loaded keep their filters.
void setTextureFilter(Engine& e, int mode);

// Uploads `image` into the texture bound to `target` (GL_TEXTURE_2D or a cube
// face) with the current filter mode; *width and *height come back as
// uploaded (capped at a positive maxTextureSize).
void uploadImage(Engine& e, const ImageData& image, GLenum format, GLenum target, int* width, int* height);

// The OpenGL texture of slot `slot` for an element that names one: 0 (draw
// untextured) for slot 0 (the font's, never an element's), a free slot or
// one outside the table.
GLuint elementTexture(const Engine& e, int32_t slot);

// Lowest used slot named exactly `name`, or -1.
int findTexture(const Engine& e, const char* name);
// Lowest free slot at or above `from`, or -1.
int freeTextureSlot(const Engine& e, int from = 0);

// Loads the image `name` (searched as is, ".jpg", ".png") into the lowest free
// slot; a name already loaded returns its slot without reading. 0 when the
// file is missing or unreadable or the table is full.
int loadTexture(Engine& e, const char* name, GLint wrap);
// Loads an image held in memory (an encoded file's bytes, decoded by the
// same path as image files) into the lowest free slot under `name`; a name
// already loaded returns its slot without decoding. 0 when the bytes do not
// decode or the table is full.
int loadTextureMemory(Engine& e, const char* name, const uint8_t* bytes, size_t size, GLint wrap);
// Loads into the given free slot, even when the name exists elsewhere.
// False (slot left free) when the image cannot be read.
bool loadTextureInto(Engine& e, int slot, const char* name, GLint wrap);

// An RGB texture from caller-owned pixels, named "BUF<slot>". 0 when full.
int createBufferTexture(Engine& e, const unsigned char* pixels, int width, int height, GLint wrap);
// Rebuilds `slot` as an empty square RGB render target (2D or cube map)
// whose side is powerOfTwoFloor of the smaller window side. False when the
// slot is out of range or memory runs out.
bool recreateRenderTarget(Engine& e, int slot, bool cube);

// The emboss pair: the height map at half intensity in slot s and its
// inverse in s + 1. Only two adjacent free slots are used; 0 when there are
// none or the image cannot be read. A name already loaded returns its slot.
int loadBumpPair(Engine& e, const char* name);

void deleteTexture(Engine& e, int slot);
void deleteAllTextures(Engine& e);
// Exchanges the names and component counts of two used slots.
void swapTextures(Engine& e, int a, int b);
// Reuse across a reload of the script: markTexturesUnclaimed marks every
// texture but the font's; a load that finds a marked texture by name, or a
// kept model that names it (claimTexture), clears the mark; and
// releaseUnclaimedTextures deletes the textures still marked and returns
// how many.
void markTexturesUnclaimed(Engine& e);
void claimTexture(Engine& e, int slot);
int releaseUnclaimedTextures(Engine& e);

// Raises *size to the next of 64..4096; false when it was above 4096 or the
// driver's limit is lower (then *size is that limit).
bool fitTextureSize(int* size);
