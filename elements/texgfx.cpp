// cTexgfx; see texgfx.h.
//
// Renders reuse the frame's own scene passes and draw off screen
// (core/framebuffer.h), then copy the picture into the texture: the scene
// may show the very texture being made (a monitor seeing itself, a cube map
// on another object), which must not be sampled while it is drawn into.
// With framebuffer objects the draw is single-sampled and as large as the
// texture; without them it goes into the back buffer before the frame
// clears it, so that a render never covers more than the window: a texture larger than the window is then
// rebuilt to fit it, at every render, since the window may have shrunk since. For the render the engine's
// camera, window size and projection are the view's; each render captures its own view (matrix, viewport,
// frustum), so what its camera sees is culled by its own frustum, not the frame's. Afterwards everything is
// put back and the scene marked changed, so the frame recaptures its view; the objects' visibility is tested
// again against the frame's frustum, so that a later view and the lights see the frame's visibility, not the
// last render's.
#include "elements/texgfx.h"

#include <GL/glext.h>

#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/framebuffer.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/pass_state.h"
#include "core/slots.h"
#include "elements/element_timing.h"
#include "models/object.h"
#include "models/object_drawing.h"
#include "models/object_lookup.h"
#include "resources/texture_bank.h"
#include "script/command.h"
#include "view/camera.h"
#include "view/scene_view.h"

namespace {

// In test order: the first keyword found in the name decides. Each entry
// gives the fewest and most values its handler reads; "size" has no effect
// and takes one value, unread, since every texgfx form has one.
// clang-format off
#define TEXVIEW_KEYWORDS(X)                                                                 \
    X(K_ACTIVE, "active", 1, 1) X(K_DEFOBJ, "defobj", 3, 3) X(K_SHIFT, "shift", 3, 3)       \
    X(K_SIZE, "size", 0, 1) X(K_ADDTEX, "addtex", 1, 1) X(K_CHANGE, "change", 1, 1)         \
    X(K_POSITION, "position", 3, 3) X(K_ANGLE, "angle", 3, 3) X(K_REFLECT, "reflect", 3, 3) \
    X(K_TARGET, "target", 1, 1)
// clang-format on
COMMAND_TABLE(TexViewKeyword, texViewKeywords, TEXVIEW_KEYWORDS);

// Rotations (x, y, z) of the six cube faces, +X, -X, +Y, -Y, +Z, -Z.
constexpr float cubeFaceRotations[6][3] = {
    {180, -90, 0}, {180, 90, 0}, {-90, 0, 0}, {90, 0, 0}, {180, 0, 0}, {180, 180, 0},
};

bool validTextureSlot(int32_t slot) { return slot >= 0 && slot < textureSlotCapacity; }

// The material's slot field that `target` names; base for every other value.
int16_t& materialSlot(Material& m, int32_t target) {
    switch (target) {
        case TEXTURE_KIND_ENV:
            return m.envTexture;
        case TEXTURE_KIND_LIGHT:
            return m.lightTexture;
        case TEXTURE_KIND_BUMP:
            return m.bumpTexture;
        case TEXTURE_KIND_NORMAL:
            return m.normalTexture;
        default:
            return m.baseTexture;
    }
}

// The texture slot a 2D render copies into; 0 for none.
int32_t destinationSlot(const cTexgfx& v, Material& m) {
    if (v.target > texViewFixedSlot) {
        const int64_t slot = int64_t{v.target} - texViewFixedSlot;
        return slot < textureSlotCapacity ? static_cast<int32_t>(slot) : 0;
    }
    return materialSlot(m, v.target);
}

// The state of a render: multisampling off, and every attribute group the
// render may change saved.
PassState renderState(const Engine& e) {
    PassState s;
    if (e.multisample) s.multisample = Switch::off;
    s.groups = SAVE_EVERY_GROUP;
    return s;
}

bool windowHasArea(const Engine& e) { return e.windowWidth > 0 && e.windowHeight > 0; }

// Without framebuffer objects a texture wider or taller than the window is
// rebuilt to fit it. False when it cannot be rebuilt or has no area.
bool fitToWindow(Engine& e, int32_t slot, bool cube) {
    const TextureSlot& t = e.textures[slot];
    if (e.framebufferObjects) return t.used && t.width > 0 && t.height > 0;
    if ((t.width > e.windowWidth || t.height > e.windowHeight) && !recreateRenderTarget(e, slot, cube))
        return false;
    return t.used && t.width > 0 && t.height > 0 && t.width <= e.windowWidth && t.height <= e.windowHeight;
}

bool renderFlat(Engine& e, cTexgfx& v, Material& m) {
    const int32_t slot = destinationSlot(v, m);
    // Slot 0 is the font's; a free slot has nothing to copy into.
    if (slot <= 0 || !validTextureSlot(slot) || !e.textures[slot].used) return false;
    if (!fitToWindow(e, slot, false)) return false;
    const TextureSlot& t = e.textures[slot];
    const SavedView saved = saveView(e);
    v.nextRender = tickAfter(e.clock, v.renderMs);
    {
        PassScope scope(renderState(e));
        placeCamera(e, v.viewPosition, v.viewAngle);
        resizeView(e, t.width, t.height, 0);
        if (v.fovOverride != -1) applyProjection(e, e.nearClip, e.farClip, static_cast<float>(v.fovOverride));
        TextureDraw d;
        if (beginTextureDraw(e, GL_TEXTURE_2D, 0, t.width, t.height, d)) {
            drawSceneView(e);
            glEnable(GL_TEXTURE_2D);
            copyTextureDraw(d, GL_TEXTURE_2D, t.glId);
            endTextureDraw(e, d);
        }
    }
    placeCamera(e, saved.cameraPos, saved.cameraRot);
    resizeView(e, saved.windowWidth, saved.windowHeight, 0);
    if (v.fovOverride != -1) applyProjection(e, e.nearClip, e.farClip, saved.fov);
    restoreView(e, saved);
    return true;
}

bool renderCube(Engine& e, cTexgfx& v, cObject& o) {
    const int32_t slot = o.cubeMap != 0 ? o.cubeMap : e.cubeMapSlot;
    if (!e.envMaps || !e.cubeMaps || slot <= 0 || !validTextureSlot(slot) || !e.textures[slot].used)
        return false;
    const int savedFilter = e.filterMode;
    setTextureFilter(e, 1);
    if (!fitToWindow(e, slot, true)) {
        setTextureFilter(e, savedFilter);
        return false;
    }
    const TextureSlot& t = e.textures[slot];
    const SavedView saved = saveView(e);
    v.nextRender = tickAfter(e.clock, v.renderMs);
    {
        PassScope scope(renderState(e));
        resizeView(e, t.width, t.height, 0);
        applyProjection(e, e.nearClip, e.farClip, 90.0f);
        const bool atObject = v.viewPosition[0] == 0 && v.viewPosition[1] == 0 && v.viewPosition[2] == 0;
        for (int face = 0; face < 6; ++face) {
            float position[3];
            for (int i = 0; i < 3; ++i)
                position[i] = atObject ? -o.position[i] : v.viewPosition[i] * saved.cameraPos[i];
            placeCamera(e, position, cubeFaceRotations[face]);
            TextureDraw d;
            if (!beginTextureDraw(e, GL_TEXTURE_2D, 0, t.width, t.height, d)) continue;
            o.active = false;  // the object does not see itself
            drawSceneView(e);
            o.active = true;
            glEnable(GL_TEXTURE_2D);
            copyTextureDraw(d, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, t.glId);
            endTextureDraw(e, d);
        }
    }
    placeCamera(e, saved.cameraPos, saved.cameraRot);
    resizeView(e, saved.windowWidth, saved.windowHeight, 0);
    applyProjection(e, e.nearClip, e.farClip, saved.fov);
    restoreView(e, saved);
    setTextureFilter(e, savedFilter);
    return true;
}

// Writes the next entry of the list that is still a texture (or 0, none)
// into the slot `target` names; target 3 sets both halves of the bump pair.
void cycleTexture(const Engine& e, cTexgfx& v, Material& m) {
    for (int tries = 0; tries < v.textureCount; ++tries) {
        if (v.cyclePos < 0 || v.cyclePos >= v.textureCount) v.cyclePos = 0;
        const int16_t slot = v.textureList[v.cyclePos];
        v.cyclePos = static_cast<int16_t>(v.cyclePos + 1 < v.textureCount ? v.cyclePos + 1 : 0);
        if (slot != 0 && !e.textures[slot].used) continue;  // deleted since "addtex"
        materialSlot(m, v.target) = slot;
        if (v.target == TEXTURE_KIND_BUMP) m.bumpTexture2 = slot;
        return;
    }
}

void scrollTexCoords(const cTexgfx& v, Surface& s) {
    if (!s.texCoords) return;
    for (int32_t i = 0; i < s.texCoordCount; ++i) {
        s.texCoords[2 * i] += v.shiftU;
        s.texCoords[2 * i + 1] += v.shiftV;
    }
}

}  // namespace

int createTexView(Engine& e, int32_t objectIndex) {
    return createSlotElement(e.texViews, e.texViewCount, [&](cTexgfx& v) {
        v.engine = &e;
        v.objectIndex = objectIndex & 0xFF;
        v.nextChange = v.nextShift = v.nextRender = tickAfter(e.clock, 10);
    });
}

void deleteTexView(Engine& e, int32_t slot) {
    deleteSlotElement(e.texViews, e.texViewCount, slot, [](cTexgfx&) {});
}

int runTexViewCommand(Engine& e, cTexgfx& v, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    switch (matchKeyword(c.name, texViewKeywords)) {
        case K_ACTIVE:
            v.active = p.on(0);
            break;
        case K_DEFOBJ:
            v.objectIndex = p.i(0);
            v.surfaceIndex = p.i(1);
            v.materialIndex = p.i(2);
            break;
        case K_SHIFT:
            v.shiftU = p.f(0);
            v.shiftV = p.f(1);
            v.shiftMs = clampToInt16(p.i(2));
            v.shifting = true;
            break;
        case K_SIZE:
            break;
        case K_ADDTEX:
            if (v.textureCount < texViewListCapacity && validTextureSlot(p.i(0))) {
                v.textureList[v.textureCount++] = clampToInt16(p.i(0));
                v.cycling = true;
            }
            break;
        case K_CHANGE:
            v.cycling = true;
            v.changeMs = clampToInt16(p.i(0));
            break;
        case K_POSITION:
            for (int i = 0; i < 3; ++i) v.viewPosition[i] = p.f(i);
            v.rendering = true;
            break;
        case K_ANGLE:
            for (int i = 0; i < 3; ++i) v.viewAngle[i] = p.f(i);
            v.rendering = true;
            break;
        case K_REFLECT:
            v.rendering = true;
            v.renderMs = clampToInt16(p.i(0));
            v.fovOverride = p.i(2);
            break;
        case K_TARGET:
            v.target = e.cubeMaps ? p.i(0) : TEXTURE_KIND_ENV;
            break;
        default:
            return 1;
    }
    return 0;
}

void stepTextureViews(Engine& e) {
    slotsOf(e.texViews, e.texViewCount).each([&](cTexgfx& v) {
        const cObject* o = objectAt(e, v.objectIndex);
        if (!v.active || !o || !o->active) return;
        if (v.cycling && v.textureCount > 0) {
            Material* m = materialAt(e, v.objectIndex, v.surfaceIndex, v.materialIndex);
            const int32_t steps =
                m ? stepsDue(e.clock, e.stepsSince, v.nextChange, v.changeMs, DUE_AFTER_TICK).count : 0;
            for (int32_t j = 0; j < steps; ++j) cycleTexture(e, v, *m);
        }
        if (v.shifting) {
            Surface* s = surfaceAt(e, v.objectIndex, v.surfaceIndex);
            const int32_t steps =
                s ? stepsDue(e.clock, e.stepsSince, v.nextShift, v.shiftMs, DUE_AFTER_TICK).count : 0;
            for (int32_t j = 0; j < steps; ++j) scrollTexCoords(v, *s);
        }
    });
}

bool renderTextureView(Engine& e, cTexgfx& v) {
    if (!v.rendering || !v.active || e.clock < v.nextRender || !windowHasArea(e)) return false;
    cObject* o = objectAt(e, v.objectIndex);
    const Surface* s = surfaceAt(e, v.objectIndex, v.surfaceIndex);
    Material* m = materialAt(e, v.objectIndex, v.surfaceIndex, v.materialIndex);
    if (!o || !o->active || !o->visible || !s || !s->visible || !m) return false;
    return v.target == texViewCubeTarget ? renderCube(e, v, *o) : renderFlat(e, v, *m);
}

void renderTextureViews(Engine& e) {
    slotsOf(e.texViews, e.texViewCount).each([&](cTexgfx& v) {
        if (renderTextureView(e, v)) ++e.viewsRendered;
    });
}

KeywordList texViewCommandKeywords() { return keywordList(texViewKeywords, texViewKeywordsValues); }
