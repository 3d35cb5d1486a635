// cLight; see light.h.
//
// The colours and the position live in the record and in the GL light; the
// spot exponent, cutoff and attenuation live in the GL light only. GL keeps a
// light's position and spot direction in eye space, transformed by the
// modelview current when they are sent, so both are sent again every frame
// under the camera: a light stays at its place in the world whatever the
// modelview was when its command ran.
#include "elements/light.h"

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/slots.h"
#include "models/object.h"
#include "script/command.h"
#include "view/camera.h"

namespace {

// In test order: the first keyword found in the name decides.
// clang-format off
#define LIGHT_KEYWORDS(X)                                                                       \
    X(K_ACTIVE, "active", 1, 1) X(K_DIFFUSE, "diffuse", 3, 3) X(K_AMBIENT, "ambient", 3, 3)     \
    X(K_SPECULAR, "specular", 3, 3) X(K_POSITION, "position", 3, 3) X(K_OBJECT, "object", 1, 1) \
    X(K_EXPONENT, "exponent", 1, 1) X(K_CUTOFF, "cutoff", 1, 1)                                 \
    X(K_ATTENUATION, "attenuation", 1, 1) X(K_DIRECTION, "direction", 3, 3)
// clang-format on
COMMAND_TABLE(LightKeyword, lightKeywords, LIGHT_KEYWORDS);

// (r, g, b, 1) into `colour` and to the GL light's `name`.
void setColour(const cLight& l, GLenum name, float* colour, const CommandArgs& p) {
    for (int i = 0; i < 3; ++i) colour[i] = p.f(i);
    colour[3] = 1.0f;
    glLightfv(l.glLight, name, colour);
}

// The GL state of a new light. The spot and attenuation are OpenGL's own
// defaults, so that a light made in a slot that held a spot is no spot.
void sendInitialState(const cLight& l) {
    glLightfv(l.glLight, GL_AMBIENT, l.ambient);
    glLightfv(l.glLight, GL_DIFFUSE, l.diffuse);
    glLightfv(l.glLight, GL_SPECULAR, l.specular);
    glLightfv(l.glLight, GL_POSITION, l.glPosition);
    glLightf(l.glLight, GL_SPOT_EXPONENT, 0.0f);
    glLightf(l.glLight, GL_SPOT_CUTOFF, 180.0f);
    glLightfv(l.glLight, GL_SPOT_DIRECTION, l.direction);
    glLightf(l.glLight, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1.0f);
}

// Stores and sends the engine-space position (x, y, z); true when it differs
// from the stored one (a NaN on either side always does).
bool moveLight(cLight& l, float x, float y, float z) {
    const bool changed = !(x == l.position[0] && y == l.position[1] && z == l.position[2]);
    l.position[0] = l.glPosition[0] = x;
    l.position[1] = l.glPosition[1] = y;
    l.position[2] = l.glPosition[2] = z;
    l.glPosition[3] = 1.0f;
    glLightfv(l.glLight, GL_POSITION, l.glPosition);
    return changed;
}

}  // namespace

int createLight(Engine& e, int32_t objectIndex) {
    // A light drives the GL light of its slot: the lowest empty one, which
    // the creation fills.
    const int slot = slotsOf(e.lights, e.lightCount).lowestEmpty();
    return createSlotElement(e.lights, e.lightCount, [&](cLight& l) {
        l.engine = &e;
        l.glLight = static_cast<GLenum>(GL_LIGHT0 + slot);
        sendInitialState(l);
        l.objectIndex = objectIndex;
    });
}

void deleteLight(Engine& e, int32_t slot) {
    deleteSlotElement(e.lights, e.lightCount, slot, [](cLight& l) { glDisable(l.glLight); });
}

int runLightCommand(Engine& e, cLight& l, const Command& c, int32_t& out) {
    out = 0;
    const CommandArgs p = elementArgs(c);
    switch (matchKeyword(c.name, lightKeywords)) {
        case K_ACTIVE:
            l.active = p.nonzero(0);
            if (l.active)
                glEnable(l.glLight);
            else
                glDisable(l.glLight);
            markSceneChanged(e);
            break;
        case K_DIFFUSE:
            setColour(l, GL_DIFFUSE, l.diffuse, p);
            break;
        case K_AMBIENT:
            setColour(l, GL_AMBIENT, l.ambient, p);
            break;
        case K_SPECULAR:
            setColour(l, GL_SPECULAR, l.specular, p);
            break;
        case K_POSITION:
            setLightPosition(l, p.f(0), p.f(1), p.f(2));
            break;
        case K_OBJECT:
            l.objectIndex = p.i(0);  // followed from the next frame on
            break;
        case K_EXPONENT:
            glLightf(l.glLight, GL_SPOT_EXPONENT, p.f(0));
            break;
        case K_CUTOFF:
            glLightf(l.glLight, GL_SPOT_CUTOFF, p.f(0));
            break;
        case K_ATTENUATION:
            glLightf(l.glLight, GL_CONSTANT_ATTENUATION, p.f(0));
            break;
        case K_DIRECTION:
            // A world direction: z keeps its sign.
            for (int i = 0; i < 3; ++i) l.direction[i] = p.f(i);
            glLightfv(l.glLight, GL_SPOT_DIRECTION, l.direction);
            break;
        default:
            return 1;
    }
    return 0;
}

void setLightPosition(cLight& l, float x, float y, float z) {
    if (l.objectIndex == -1) z = -z;
    if (moveLight(l, x, y, z) && l.engine) markSceneChanged(*l.engine);
}

void placeLights(Engine& e) {
    const Engine& scene = e;
    const auto objects = slotsOf(scene.objects, scene.objectCount);
    bool moved = false;
    slotsOf(e.lights, e.lightCount).each([&](cLight& l) {
        // A bound index is re-checked every frame: the object may be gone or
        // its slot reused. A light whose object is gone, hidden or out of
        // view stays where it was.
        const cObject* o = l.objectIndex == -1 ? nullptr : objects.at(l.objectIndex);
        if (o && o->active && o->visible)
            moved |= moveLight(l, o->position[0], o->position[1], o->position[2]);
        else
            glLightfv(l.glLight, GL_POSITION, l.glPosition);
        glLightfv(l.glLight, GL_SPOT_DIRECTION, l.direction);
    });
    // Once for all the lights that moved: each would mark the same objects.
    if (moved) markSceneChanged(e);
}

KeywordList lightCommandKeywords() { return keywordList(lightKeywords, lightKeywordsValues); }
