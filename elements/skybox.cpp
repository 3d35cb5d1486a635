// cSkybox; see skybox.h.
//
// The cube is centred on the eye: its modelview is the camera's rotation
// alone, so moving the camera never brings a face closer. Depth is neither
// tested nor written, so whatever the scene draws afterwards covers it.
// Faces are front faces under clockwise winding seen from inside.
#include "elements/skybox.h"

#include <cstdio>
#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "resources/cube_maps.h"
#include "resources/texture_bank.h"
#include "script/command.h"

namespace {

// In test order; any other name is the base name of the face images.
// clang-format off
#define SKYBOX_KEYWORDS(X)                                                              \
    X(K_ACTIVE, "active", 1, 1) X(K_SIZE, "size", 1, 1) X(K_ROTATION, "rotation", 3, 3) \
    X(K_COLOR, "color", 3, 3)
// clang-format on
COMMAND_TABLE(SkyboxKeyword, skyboxKeywords, SKYBOX_KEYWORDS);

// A face as a quad of the unit cube: centre, right and up half-extents,
// seen from inside (top-left corner C - R + U, as the quad emitter draws).
struct SkyFace {
    float centre[3], right[3], up[3];
};
// In texture-slot order after textureSlot: top, bottom, left, right, back, front.
constexpr SkyFace skyFaces[6] = {
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    // top, y = +h
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // bottom, y = -h
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  // left, x = -h
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},    // right, x = +h
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},   // back, z = +h
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},   // front, z = -h
};

static_assert(sizeof cSkybox::faces > commandNameLength, "a sky's base name is a command name");

int32_t halfOfFarClip(const Engine& e) { return truncToInt(e.farClip) / 2; }

void scaled(const float unit[3], float h, float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = unit[i] * h;
}

}  // namespace

int createSkybox(Engine& e) {
    return createSingleElement(e.skybox, [&](cSkybox& sky) {
        sky.engine = &e;
        sky.halfSize = halfOfFarClip(e);
    });
}

void deleteSkybox(Engine& e) {
    deleteSingleElement(e.skybox, [&](cSkybox& sky) {
        if (sky.textureSlot > 0) deleteSkyTextures(e, sky.textureSlot, sky.faces);
    });
}

int runSkyboxCommand(Engine& e, cSkybox& sky, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = sceneArgs(c);
    switch (matchKeyword(c.name, skyboxKeywords)) {
        case K_ACTIVE:
            sky.active = p.on(0);
            break;
        case K_SIZE:
            sky.halfSize = p.i(0) / 2;
            sky.sized = true;
            break;
        case K_ROTATION:
            for (int i = 0; i < 3; ++i) sky.rotation[i] = p.f(i);
            break;
        case K_COLOR:
            for (int i = 0; i < 3; ++i) sky.colour[i] = p.f(i);
            sky.colour[3] = 1.0f;
            break;
        default: {
            // The bank reserves six consecutive slots ending at 254 at most,
            // or gives 0 when the "_top" image is missing.
            const int first = loadSkyTextures(e, c.name);
            if (first == 0) return 1;
            if (first != sky.textureSlot && sky.textureSlot > 0)
                deleteSkyTextures(e, sky.textureSlot, sky.faces);
            sky.textureSlot = static_cast<int16_t>(first);
            std::snprintf(sky.faces, sizeof sky.faces, "%s", c.name);
            break;
        }
    }
    return 0;
}

void drawSkybox(Engine& e) {
    cSkybox* sky = e.skybox;
    if (!sky || !sky->active) return;
    if (!sky->sized) sky->halfSize = halfOfFarClip(e);
    PassState state;
    state.frontFace = GL_CW;
    state.cullFace = Switch::on;
    state.lighting = Switch::off;
    state.depthTest = Switch::off;
    state.depthMask = Switch::off;
    state.texture2D = Switch::on;
    state.fog = Switch::off;
    state.cullMode = GL_BACK;
    state.matrices = SAVE_MODELVIEW;
    state.identityMatrices = true;
    state.groups = SAVE_CURRENT;
    PassScope scope(state);
    glColor4fv(sky->colour);
    glRotatef(e.cameraRot[0], 1, 0, 0);
    glRotatef(e.cameraRot[1], 0, 1, 0);
    glRotatef(e.cameraRot[2], 0, 0, 1);
    glRotatef(sky->rotation[0], 1, 0, 0);
    glRotatef(sky->rotation[1], 0, 1, 0);
    glRotatef(sky->rotation[2], 0, 0, 1);
    const float h = static_cast<float>(sky->halfSize);
    const QuadTexCoords whole;
    for (int face = 0; face < 6; ++face) {
        // elementTexture gives 0 for a slot past the table or without a
        // texture; before faces are loaded no slot is read at all (slot 0
        // is the font's).
        const GLuint id = sky->textureSlot > 0 ? elementTexture(e, sky->textureSlot + face) : 0;
        if (id != 0) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, id);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        float centre[3], right[3], up[3];
        scaled(skyFaces[face].centre, h, centre);
        scaled(skyFaces[face].right, h, right);
        scaled(skyFaces[face].up, h, up);
        drawFacingQuad(centre, right, up, whole);
    }
    e.trianglesDrawn += 12;
    e.drawCalls += 6;
}

KeywordList skyboxCommandKeywords() { return keywordList(skyboxKeywords, skyboxKeywordsValues); }
