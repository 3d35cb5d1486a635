// Drawing into textures. With framebuffer objects (the Engine's
// framebufferObjects switch) a draw goes straight into level 0 of its
// texture, single-sampled, at any size up to the driver's limit, through one
// framebuffer object whose depth and stencil buffer is made to the
// texture's size (a few sizes are kept). Without them the draw goes into the
// rectangle (0, 0, width, height) of the back buffer, which caps it at the
// window, and is copied into the texture when it ends.
//
// A draw is bracketed by beginTextureDraw and endTextureDraw; the viewport
// and everything else drawn is the caller's. Draws do not nest.
#pragma once
#include <GL/gl.h>

#include <cstdint>

struct Engine;

// Depth and stencil buffers kept, by size.
constexpr int targetDepthCapacity = 4;
// Colour textures kept for draws that are only read back or that pass a
// picture between two textures (blurs), by size.
constexpr int scratchTextureCapacity = 4;

struct TargetFramebuffer {
    GLuint framebuffer = 0;
    GLuint depthStencil[targetDepthCapacity] = {};
    int32_t depthWidth[targetDepthCapacity] = {};
    int32_t depthHeight[targetDepthCapacity] = {};
    GLuint scratch[scratchTextureCapacity] = {};
    int32_t scratchWidth[scratchTextureCapacity] = {};
    int32_t scratchHeight[scratchTextureCapacity] = {};
    int32_t nextDepth = 0, nextScratch = 0;  // the entry replaced next when all are taken
    bool drawing = false;
};

// One draw into a texture, as beginTextureDraw set it up.
struct TextureDraw {
    GLenum target = GL_TEXTURE_2D;  // GL_TEXTURE_2D or a cube-map face
    GLuint texture = 0;             // 0: nothing is kept (the draw is only read back)
    int32_t width = 0, height = 0;
    bool framebuffer = false;  // drawing into the framebuffer object
    bool open = false;
};

// The largest side a draw into a texture may have: the driver's limit with
// framebuffer objects, else the smaller window side.
int32_t textureDrawLimit(const Engine& e);

// Begins drawing into level 0 of `texture` (of `target`, a 2D texture or a
// cube face), width x height; with texture 0 the picture is only read back
// (readTextureDraw). False, with nothing changed, for a size of 0 or less,
// above textureDrawLimit, or a framebuffer the driver refuses.
bool beginTextureDraw(Engine& e, GLenum target, GLuint texture, int32_t width, int32_t height,
                      TextureDraw& d);
// Reads the draw's picture as RGB bytes, rows packed without padding.
void readTextureDraw(const TextureDraw& d, uint8_t* rgb);
// Copies the draw's picture into level 0 of `texture` of `target` (a 2D
// texture or a cube face, at least the draw's size), left bound. For a
// texture the scene may show while it is drawn (a view's own texture):
// drawing into a texture that is sampled at the same time is undefined.
void copyTextureDraw(const TextureDraw& d, GLenum target, GLuint texture);
// Ends the draw: without framebuffer objects copies the rectangle into the
// texture (leaving it bound to its target); with them draws go to the window
// again. Nothing for a draw that did not begin.
void endTextureDraw(Engine& e, TextureDraw& d);

// Whether shrinkWindowInto can work: framebuffer objects with their blit,
// and a single-sampled window (a multisampled picture is only blitted at
// its own size).
bool canShrinkWindow(const Engine& e);
// Draws the window's picture (0, 0, windowWidth, windowHeight) of the back
// buffer into level 0 of `texture` (width x height), scaled with linear
// filtering: what a quad of the whole window's copy drawn at that size
// shows, without the full-size copy. False, with nothing drawn, when it
// cannot (canShrinkWindow, a draw already open, a framebuffer refused).
bool shrinkWindowInto(Engine& e, GLuint texture, int32_t width, int32_t height);

// A colour texture of width x height for passing a picture between draws;
// the engine keeps it (do not delete it). 0 when none can be made. A texture
// in use must not be asked for again at another size in between: sizes
// beyond scratchTextureCapacity replace the oldest.
GLuint scratchTexture(Engine& e, int32_t width, int32_t height);

// Deletes the framebuffer, its buffers and the scratch textures (at
// shutdown, with the context current).
void releaseTargetFramebuffer(Engine& e);
