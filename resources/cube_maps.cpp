// Cube maps and sky-box textures; see cube_maps.h.
#include "resources/cube_maps.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "resources/image_file.h"
#include "resources/texture_bank.h"

namespace {

// One face of the cube: the file name's ending, the GL target it is uploaded to and how its pixels
// are turned first.
struct CubeFace {
    const char* suffix;
    GLenum target;
    bool mirror;  // mirror each row; otherwise flip the rows
};

const CubeFace cubeFaces[6] = {
    {"_right", GL_TEXTURE_CUBE_MAP_POSITIVE_X, true}, {"_left", GL_TEXTURE_CUBE_MAP_NEGATIVE_X, true},
    {"_top", GL_TEXTURE_CUBE_MAP_POSITIVE_Y, false},  {"_bottom", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, false},
    {"_back", GL_TEXTURE_CUBE_MAP_POSITIVE_Z, true},  {"_front", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, true},
};

const char* const skyFaces[6] = {"_top", "_bottom", "_left", "_right", "_back", "_front"};

// Reads the image name + suffix from the data folder. On success the caller owns the pixels and
// releases them with freeImage.
bool readFace(const Engine& e, const char* name, const char* suffix, ImageData* image) {
    char faceName[pathCapacity], path[pathCapacity];
    int n = std::snprintf(faceName, sizeof faceName, "%s%s", name, suffix);
    // A result as long as the buffer means the name was cut, which counts as a missing face rather
    // than a search for a different file.
    return n > 0 && static_cast<size_t>(n) < sizeof faceName &&
           findImageFile(e.dataFolder, faceName, path, sizeof path) &&
           readImageFile(path, e.maxTextureSize, image);
}

// Lowest slot from 1 that starts `count` consecutive free slots, or -1.
int freeRun(const Engine& e, int count) {
    for (int s = 1; s + count <= textureSlotCapacity; ++s) {
        int k = 0;
        while (k < count && !e.textures[s + k].used) ++k;
        if (k == count) return s;
        // Slot s + k is in use, so no run can start at or before it; with the loop's ++s the
        // search resumes just after. With s = 1 and slot 4 used, k is 3 and the next s is 5.
        s += k;
    }
    return -1;
}

}  // namespace

void flipRows(uint8_t* pixels, int width, int height, int bytesPerPixel) {
    size_t row = static_cast<size_t>(width) * bytesPerPixel;
    // Half the height, rounded down, swaps each pair once. With 5 rows, 0 and 4 then 1 and 3
    // change places and row 2 stays.
    for (int i = 0; i < height / 2; ++i)
        std::swap_ranges(pixels + row * i, pixels + row * (i + 1), pixels + row * (height - 1 - i));
}

void mirrorRows(uint8_t* pixels, int width, int height, int bytesPerPixel) {
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return;
    size_t row = static_cast<size_t>(width) * bytesPerPixel;
    for (int y = 0; y < height; ++y) {
        uint8_t* r = pixels + row * y;
        // The two ends walk inward and whole pixels are swapped, so the channel order within a
        // pixel is kept. A middle pixel of an odd width stays put.
        for (int a = 0, b = width - 1; a < b; ++a, --b)
            std::swap_ranges(r + a * bytesPerPixel, r + (a + 1) * bytesPerPixel, r + b * bytesPerPixel);
    }
}

// Works in the slot without marking it used until all six faces are uploaded, so a failure only
// has to delete the texture object and reset the slot. Returns 0 on failure, which is never a
// valid result because slots are searched from 1.
int loadCubeMap(Engine& e, const char* name, bool makeSceneCubeMap) {
    if (e.hglrc) platformMakeCurrent(e.hwnd, e.hglrc);
    if (!e.envMaps || !e.cubeMaps) return 0;
    int slot = freeTextureSlot(e, 1);
    if (slot < 0) return 0;
    int saved = e.filterMode;
    // The filter mode is engine-wide state, changed here only for this load. Both exits below this
    // line must put `saved` back.
    setTextureFilter(e, 1);
    TextureSlot& t = e.textures[slot];
    glGenTextures(1, &t.glId);
    glBindTexture(GL_TEXTURE_CUBE_MAP, t.glId);
    int w = 0, h = 0, components = 0;
    for (const CubeFace& face : cubeFaces) {
        ImageData image;
        // Faces before this one may already be uploaded; deleting the texture object drops them
        // all together.
        if (!readFace(e, name, face.suffix, &image)) {
            glDeleteTextures(1, &t.glId);
            t = TextureSlot{};
            setTextureFilter(e, saved);
            return 0;
        }
        if (face.mirror)
            mirrorRows(image.pixels, image.width, image.height, image.components);
        else
            flipRows(image.pixels, image.width, image.height, image.components);
        // Clamping to the edge keeps filtering at a face's border from wrapping round to its
        // opposite side, which would show as seams.
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        GLenum format = image.components == 1 ? GL_LUMINANCE : image.components == 4 ? GL_RGBA : GL_RGB;
        uploadImage(e, image, format, face.target, &w, &h);
        components = image.components;
        freeImage(image);
    }
    std::snprintf(t.name, sizeof t.name, "CUBEMAP%d", slot);
    // The slot records the size and component count of the last face uploaded.
    t.width = static_cast<int16_t>(w);
    t.height = static_cast<int16_t>(h);
    t.components = static_cast<uint8_t>(components);
    t.used = true;
    setTextureFilter(e, saved);
    if (makeSceneCubeMap) e.cubeMapSlot = slot;
    return slot;
}

namespace {

// Whether slot `slot` holds face `face` of the sky `name`: the texture of
// that name, or the place kept for a face whose image was missing.
bool holdsSkyFace(const Engine& e, int slot, const char* name, int face) {
    if (slot < 1 || slot >= textureSlotCapacity || !e.textures[slot].used) return false;
    const TextureSlot& t = e.textures[slot];
    char faceName[pathCapacity];
    std::snprintf(faceName, sizeof faceName, "%s%s", name, skyFaces[face]);
    // An unnamed slot with texture 0 passes as a missing face, but not for face 0: loadSkyTextures
    // gives up when that image is missing, so it never reserves a place for it.
    return std::strcmp(t.name, faceName) == 0 || (face > 0 && t.glId == 0 && t.name[0] == '\0');
}

}  // namespace

bool holdsSkyTextures(const Engine& e, int first, const char* name) {
    for (int i = 0; i < 6; ++i)
        if (!holdsSkyFace(e, first + i, name, i)) return false;
    return true;
}

int loadSkyTextures(Engine& e, const char* name) {
    // Looks for the sky already in the table before seeking free slots. The last start tried is
    // textureSlotCapacity - 6, so all six slots stay inside the table.
    for (int loaded = 1; loaded + 6 <= textureSlotCapacity; ++loaded) {
        if (!holdsSkyTextures(e, loaded, name)) continue;
        // Reserved places are claimed along with the real textures, one claim for each of the six
        // slots.
        for (int i = 0; i < 6; ++i) claimTexture(e, loaded + i);
        return loaded;
    }
    int first = freeRun(e, 6);
    if (first < 0) return 0;
    char faceName[pathCapacity];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(faceName, sizeof faceName, "%s%s", name, skyFaces[i]);
        if (loadTextureInto(e, first + i, faceName, GL_CLAMP_TO_EDGE)) continue;
        // The first face is tried before any slot is reserved, so there is nothing to undo here.
        if (i == 0) return 0;
        // Without this mark holdsSkyFace would reject the slot, and the next load of the same sky
        // would not find it.
        e.textures[first + i].used = true;  // reserved: drawn with texture object 0
    }
    return first;
}

// Each slot is checked by itself, so one that has since been given to another texture is left
// alone while the remaining faces are still freed.
void deleteSkyTextures(Engine& e, int first, const char* name) {
    for (int i = 0; i < 6; ++i)
        if (holdsSkyFace(e, first + i, name, i)) deleteTexture(e, first + i);
}
