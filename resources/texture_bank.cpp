// The texture table; see texture_bank.h.
#include "resources/texture_bank.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "core/engine.h"
#include "resources/image_file.h"

namespace {

// Fills and empties the engine's table of textures, whose slot numbers serve as handles. A load by
// name first looks for a slot with that name, and otherwise takes a free slot, decodes the image,
// binds a new OpenGL texture, sends the pixels through uploadImage and calls recordSlot. The slot
// counts as free until recordSlot marks it used, so decoding comes first and a failed read leaves
// the table unchanged. uploadImage works on whichever texture is bound and takes its filters from
// the engine's current mode. Across a reload, marks decide which textures are kept.
struct FilterMode {
    GLint minFilter;
    GLint magFilter;  // 0: not set
    bool mipmaps;
    float anisotropy;  // GL_TEXTURE_MAX_ANISOTROPY_EXT: 0 not set, -1 the engine's level
};

// Indexed by filter mode. Modes 3, 4 and 6 leave the magnification filter alone, which for a new
// texture is OpenGL's default, GL_LINEAR.
constexpr FilterMode filterModes[] = {
    {GL_NEAREST, GL_NEAREST, false, 0},
    {GL_LINEAR, GL_LINEAR, false, 0},
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true, 0},
    {GL_LINEAR, 0, false, 2.0f},
    {GL_LINEAR_MIPMAP_NEAREST, 0, true, -1},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true, 0},
    {GL_LINEAR_MIPMAP_LINEAR, 0, true, -1},
};
constexpr int filterModeCount = sizeof filterModes / sizeof filterModes[0];
static_assert(filterModeCount == 7, "filter modes 0..6");

// Brings filterMode in line with the trilinear and anisotropic switches.
int normaliseFilterMode(Engine& e) {
    int mode = e.filterMode;
    if (mode < 0 || mode >= filterModeCount) mode = 2;
    // The trilinear switch overrides the mode: it gives 6 with anisotropy and 5 without.
    if (e.trilinear) mode = e.anisotropic ? 6 : 5;
    // Each table maps a mode to its nearest equivalent with or without anisotropy. Mode 2 becomes
    // 4 when anisotropy is on, and mode 3 falls back to 1 when it is off; mode 0 stays as it is in
    // both.
    static const int withAnisotropy[] = {0, 3, 4, 3, 4, 6, 6};
    static const int withoutAnisotropy[] = {0, 1, 2, 1, 2, 5, 5};
    mode = e.anisotropic ? withAnisotropy[mode] : withoutAnisotropy[mode];
    e.filterMode = mode;
    return mode;
}

bool validSlot(int slot) { return slot >= 0 && slot < textureSlotCapacity; }

void makeCurrent(Engine& e) {
    if (e.hglrc) platformMakeCurrent(e.hwnd, e.hglrc);
}

GLenum pixelFormat(int components) {
    return components == 1 ? GL_LUMINANCE : components == 4 ? GL_RGBA : GL_RGB;
}

// Called after the upload, since setting `used` is what makes the slot visible to findTexture and
// closed to freeTextureSlot.
void recordSlot(TextureSlot& t, const char* name, int components, int width, int height) {
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.components = static_cast<uint8_t>(components);
    t.width = static_cast<int16_t>(width);
    t.height = static_cast<int16_t>(height);
    t.used = true;
}

// Generates and binds a 2D texture for the slot, with both wraps when given.
void bindNew2D(TextureSlot& t, GLint wrap) {
    glGenTextures(1, &t.glId);
    glBindTexture(GL_TEXTURE_2D, t.glId);
    if (wrap != 0) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
}

// The length must be below the field's size to leave room for the terminator. A longer name would
// be stored cut and never match on a later search.
bool nameFits(const char* name) { return name && std::strlen(name) < sizeof(TextureSlot::name); }

// Uploads a decoded image into slot (already chosen free) and frees it.
void uploadInto(Engine& e, int slot, const char* name, ImageData& image, GLint wrap) {
    TextureSlot& t = e.textures[slot];
    bindNew2D(t, wrap);
    int w = 0, h = 0;
    uploadImage(e, image, pixelFormat(image.components), GL_TEXTURE_2D, &w, &h);
    recordSlot(t, name, image.components, w, h);
    freeImage(image);
}

// Uploads an image read from the data folder into slot (already chosen free).
bool readAndUpload(Engine& e, int slot, const char* name, GLint wrap) {
    char path[pathCapacity];
    ImageData image;
    if (!findImageFile(e.dataFolder, name, path, sizeof path) ||
        !readImageFile(path, e.maxTextureSize, &image))
        return false;
    uploadInto(e, slot, name, image, wrap);
    return true;
}

}  // namespace

void setTextureFilter(Engine& e, int mode) {
    bool aniso = false, tri = false;
    switch (mode) {
        case 0:
        case 1:
        case 2:
            break;
        case 3:
        case 4:
            aniso = true;
            break;
        case 5:
            tri = true;
            break;
        case 6:
            aniso = tri = true;
            break;
        default:
            mode = 2;
            break;
    }
    e.filterMode = mode;
    // Mode 6 on a driver without anisotropy is stored as 6 with only the trilinear switch on;
    // normaliseFilterMode turns it into 5 at the next upload.
    e.anisotropic = aniso && e.driverAnisotropy;
    e.trilinear = tri;
}

void uploadImage(Engine& e, const ImageData& image, GLenum format, GLenum target, int* width, int* height) {
    const FilterMode& f = filterModes[normaliseFilterMode(e)];
    // Filters belong to a whole cube map, not to one face, so a face target is replaced by
    // GL_TEXTURE_CUBE_MAP for the parameter calls.
    GLenum parameterTarget = target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    glTexParameteri(parameterTarget, GL_TEXTURE_MIN_FILTER, f.minFilter);
    if (f.magFilter) glTexParameteri(parameterTarget, GL_TEXTURE_MAG_FILTER, f.magFilter);
    if (f.anisotropy != 0 && e.anisotropic)
        glTexParameterf(parameterTarget, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        f.anisotropy < 0 ? static_cast<float>(e.anisotropyLevel) : f.anisotropy);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    int w = image.width, h = image.height;
    const uint8_t* pixels = image.pixels;
    uint8_t* scaled = nullptr;
    // An image too large on either side is scaled to a square of the maximum size, whatever its
    // proportions: with a limit of 1024, 3000 x 100 becomes 1024 x 1024.
    if (e.maxTextureSize > 0 && (w > e.maxTextureSize || h > e.maxTextureSize)) {
        int side = e.maxTextureSize;
        scaled = new (std::nothrow) uint8_t[static_cast<size_t>(side) * side * image.components];
        if (scaled) {
            // Both the source and the scaled rows are packed without padding, so GLU must be told
            // to read and write them at alignment 1.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gluScaleImage(format, w, h, GL_UNSIGNED_BYTE, pixels, side, side, GL_UNSIGNED_BYTE, scaled);
            pixels = scaled;
            w = h = side;
        }
    }
    // Rows have no padding. An even width gives an even row length for any component count, but 5
    // RGB pixels take 15 bytes, which alignment 2 would read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, (w & 1) ? 1 : 2);
    // The component count is also passed as the internal format, which OpenGL accepts as the
    // numbers 1 to 4.
    if (f.mipmaps)
        gluBuild2DMipmaps(target, image.components, w, h, format, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(target, 0, image.components, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    delete[] scaled;
    *width = w;
    *height = h;
}

GLuint elementTexture(const Engine& e, int32_t slot) {
    if (slot <= 0 || slot >= textureSlotCapacity || !e.textures[slot].used) return 0;
    return e.textures[slot].glId;
}

int findTexture(const Engine& e, const char* name) {
    for (int i = 0; i < textureSlotCapacity; ++i)
        if (e.textures[i].used && std::strcmp(e.textures[i].name, name) == 0) return i;
    return -1;
}

int freeTextureSlot(const Engine& e, int from) {
    for (int i = from < 0 ? 0 : from; i < textureSlotCapacity; ++i)
        if (!e.textures[i].used) return i;
    return -1;
}

namespace {

// The start of a load by name: the slot already holding `name` (claimed),
// or else the lowest free slot, with *loaded telling which. -1 for a name
// that cannot be stored or a full table.
int slotForLoad(Engine& e, const char* name, bool* loaded) {
    *loaded = false;
    // nameFits also turns away null, so it must come before the look at the first character.
    if (!nameFits(name) || !name[0]) return -1;
    makeCurrent(e);
    const int found = findTexture(e, name);
    if (found >= 0) {
        claimTexture(e, found);
        *loaded = true;
        return found;
    }
    // The search starts at 1 because slot 0 belongs to the font and 0 means failure to the
    // callers.
    return freeTextureSlot(e, 1);
}

}  // namespace

int loadTexture(Engine& e, const char* name, GLint wrap) {
    bool loaded;
    const int slot = slotForLoad(e, name, &loaded);
    if (slot < 0) return 0;
    if (loaded) return slot;
    return readAndUpload(e, slot, name, wrap) ? slot : 0;
}

int loadTextureMemory(Engine& e, const char* name, const uint8_t* bytes, size_t size, GLint wrap) {
    bool loaded;
    const int slot = slotForLoad(e, name, &loaded);
    if (slot < 0) return 0;
    if (loaded) return slot;
    ImageData image;
    // Decoded before any texture is generated, so bytes that fail to decode leave the slot free.
    if (!decodeImageMemory(bytes, size, e.maxTextureSize, &image)) return 0;
    uploadInto(e, slot, name, image, wrap);
    return slot;
}

bool loadTextureInto(Engine& e, int slot, const char* name, GLint wrap) {
    // Slot 0 is accepted here, unlike in the loads by name. No search for the name is made, so two
    // slots may end up sharing it; findTexture then gives the lower.
    if (!validSlot(slot) || e.textures[slot].used || !nameFits(name) || !name[0]) return false;
    makeCurrent(e);
    return readAndUpload(e, slot, name, wrap);
}

int createBufferTexture(Engine& e, const unsigned char* pixels, int width, int height, GLint wrap) {
    makeCurrent(e);
    int slot = freeTextureSlot(e, 1);
    if (slot < 0) return 0;
    TextureSlot& t = e.textures[slot];
    bindNew2D(t, wrap);
    // The cast only fits the pixels into ImageData: uploadImage reads them, and freeImage is not
    // called because they stay the caller's.
    ImageData image{const_cast<uint8_t*>(pixels), width, height, 3};
    int w = 0, h = 0;
    uploadImage(e, image, GL_RGB, GL_TEXTURE_2D, &w, &h);
    char name[16];
    std::snprintf(name, sizeof name, "BUF%d", slot);
    recordSlot(t, name, 3, w, h);
    return slot;
}

bool recreateRenderTarget(Engine& e, int slot, bool cube) {
    if (!validSlot(slot)) return false;
    makeCurrent(e);
    if (e.textures[slot].used) deleteTexture(e, slot);
    int side = powerOfTwoFloor(e.windowWidth < e.windowHeight ? e.windowWidth : e.windowHeight);
    TextureSlot& t = e.textures[slot];
    glEnable(GL_TEXTURE_2D);
    // The trailing parentheses zero the buffer, so the target starts black. A side of 512 takes
    // 512 * 512 * 3 = 786432 bytes.
    auto* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(side) * side * 3]();
    if (!buffer) return false;
    glGenTextures(1, &t.glId);
    int saved = e.filterMode;
    // Mode 1 is linear without mipmaps. Setting it through setTextureFilter also clears the
    // trilinear and anisotropic switches, which would otherwise make normaliseFilterMode choose
    // another mode. The saved mode is put back the same way at the end.
    setTextureFilter(e, 1);
    ImageData image{buffer, side, side, 3};
    int w = 0, h = 0;
    if (cube) {
        glBindTexture(GL_TEXTURE_CUBE_MAP, t.glId);
        for (int face = 0; face < 6; ++face) {
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
            // The six face targets are consecutive constants, so adding 0 to 5 reaches each one.
            uploadImage(e, image, GL_RGB, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, &w, &h);
        }
    } else {
        glBindTexture(GL_TEXTURE_2D, t.glId);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        uploadImage(e, image, GL_RGB, GL_TEXTURE_2D, &w, &h);
    }
    delete[] buffer;
    char name[16];
    std::snprintf(name, sizeof name, "BUF%d", slot);
    recordSlot(t, name, 3, w, h);
    setTextureFilter(e, saved);
    return true;
}

int loadBumpPair(Engine& e, const char* name) {
    if (!nameFits(name) || !name[0]) return 0;
    makeCurrent(e);
    int found = findTexture(e, name);
    if (found >= 0) {
        claimTexture(e, found);
        // Both halves carry the same name and the search finds only the lower, so the inverse must
        // be claimed here or releaseUnclaimedTextures would delete it.
        claimTexture(e, found + 1);  // its inverse
        return found;
    }
    // When the slot after a free one is used, the search resumes past both. With 1 free, 2 and 3
    // used, 4 and 5 free, it tries 1, goes on from 3 and settles on 4.
    int s = freeTextureSlot(e, 1);
    while (s >= 0 && s + 1 < textureSlotCapacity && e.textures[s + 1].used) s = freeTextureSlot(e, s + 2);
    if (s < 0 || s + 1 >= textureSlotCapacity) return 0;
    char path[pathCapacity];
    ImageData image;
    if (!findImageFile(e.dataFolder, name, path, sizeof path) ||
        !readImageFile(path, e.maxTextureSize, &image))
        return 0;
    GLenum format = pixelFormat(image.components);
    // Halves the colours as OpenGL unpacks them, for both uploads. This is global state, so it is
    // set only after the last early return and put back to 1 below; otherwise later textures would
    // be darkened too.
    glPixelTransferf(GL_RED_SCALE, 0.5f);
    glPixelTransferf(GL_GREEN_SCALE, 0.5f);
    glPixelTransferf(GL_BLUE_SCALE, 0.5f);
    int w = 0, h = 0;
    bindNew2D(e.textures[s], GL_REPEAT);
    uploadImage(e, image, format, GL_TEXTURE_2D, &w, &h);
    recordSlot(e.textures[s], name, 1, w, h);
    size_t bytes = static_cast<size_t>(image.width) * image.height * image.components;
    // Inverts the pixels in place, so the height map must have been uploaded already. A value of
    // 200 becomes 55. The byte count uses the image's own size, since w and h may be the scaled
    // one.
    for (size_t i = 0; i < bytes; ++i) image.pixels[i] = static_cast<uint8_t>(255 - image.pixels[i]);
    // A wrap of 0 sets nothing, which leaves OpenGL's default, GL_REPEAT, the same as the first
    // half.
    bindNew2D(e.textures[s + 1], 0);
    uploadImage(e, image, format, GL_TEXTURE_2D, &w, &h);
    recordSlot(e.textures[s + 1], name, 1, w, h);
    freeImage(image);
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    return s;
}

void deleteTexture(Engine& e, int slot) {
    if (!validSlot(slot)) return;
    TextureSlot& t = e.textures[slot];
    if (t.glId != 0 && t.used) glDeleteTextures(1, &t.glId);
    // Resets the whole record, so the slot is free again with no old name or OpenGL texture left
    // in it.
    t = TextureSlot{};
}

void deleteAllTextures(Engine& e) {
    for (int i = 0; i < textureSlotCapacity; ++i) deleteTexture(e, i);
}

void markTexturesUnclaimed(Engine& e) {
    // Free slots get a cleared mark, so a texture loaded into one afterwards is not taken for a
    // leftover.
    for (int i = 1; i < textureSlotCapacity; ++i) e.textures[i].unclaimed = e.textures[i].used;
}

void claimTexture(Engine& e, int slot) {
    if (validSlot(slot)) e.textures[slot].unclaimed = false;
}

// Belongs after the reload has finished: a texture whose name has not been asked for again by then
// is deleted, and its slot becomes free.
int releaseUnclaimedTextures(Engine& e) {
    int released = 0;
    for (int i = 1; i < textureSlotCapacity; ++i)
        if (e.textures[i].used && e.textures[i].unclaimed) {
            deleteTexture(e, i);
            ++released;
        }
    return released;
}

// The OpenGL textures, sizes and marks stay in their slots. Handles therefore keep drawing the
// same image, while a search for either name now gives the other slot.
void swapTextures(Engine& e, int a, int b) {
    if (!validSlot(a) || !validSlot(b) || !e.textures[a].used || !e.textures[b].used) return;
    TextureSlot& x = e.textures[a];
    TextureSlot& y = e.textures[b];
    char name[sizeof x.name];
    std::memcpy(name, x.name, sizeof name);
    std::memcpy(x.name, y.name, sizeof name);
    std::memcpy(y.name, name, sizeof name);
    std::swap(x.components, y.components);
}

bool fitTextureSize(int* size) {
    if (*size > 4096) return false;
    // Doubles from 64 until the request fits: 100 gives 128, 64 stays 64, and anything smaller
    // gives 64. A size above 4096 has already returned unchanged.
    int p = 64;
    while (p < *size) p *= 2;
    *size = p;
    // Starts at 0 so that a query that writes nothing, as without a current context, counts as no
    // limit.
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    if (limit > 0 && *size > limit) {
        *size = limit;
        return false;
    }
    return true;
}
