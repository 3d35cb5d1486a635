// Per-pixel lighting passes; see per_pixel.h.
//
// All three light from light slot 0 through the OpenGL 1.x texture
// combiners. The normal-map pass dots (GL_DOT3_RGB) the tangent-space light
// vector, which the built-in light-vector program writes as the primary
// colour, with the normal map on unit 0 and multiplies the base texture on
// unit 1. On a lit object, units 1 to 3 turn the dot3 term into what
// fixed-function lighting would give: the ambient terms plus light 0's
// diffuse colour times it, clamped, times the base texture. The specular
// pass does the same with the half vector and turns it into a highlight,
// (N.H - 0.75) x 4, added onto the frame. The emboss pre-pass adds the
// height map at half intensity to its inverse shifted toward the light:
// 0.5 where the surface is flat, brighter on slopes that face the light;
// the ordinary pass is then multiplied onto it.
//
// The normal-map and specular passes draw in immediate mode because each
// corner has its own tangent frame, sent as texture set 1 (tangent) and the
// secondary colour (binormal).
#include "models/per_pixel.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "core/engine.h"
#include "core/gl_entry.h"
#include "core/pass_state.h"
#include "core/texture_combine.h"
#include "elements/light.h"
#include "models/object.h"
#include "resources/builtin_programs.h"
#include "resources/programs.h"
#include "resources/texture_bank.h"

namespace {

// The light in slot 0 when it exists and is on.
const cLight* activeLightZero(const Engine& e) {
    const cLight* light = e.lightCount > 0 ? e.lights[0] : nullptr;
    return light && light->active ? light : nullptr;
}

// The normal-map pass binds its built-in vertex program over the object's
// own and switches the target off after drawing: the object's program does
// not resume for its later materials. (The specular and emboss passes
// restore it with their attribute pop.)
void switchOffVertexProgram(Engine& e) {
    glDisable(GL_VERTEX_PROGRAM_ARB);
    e.vertexProgramOn = false;
}

bool hasTangentFrames(const Material& m) { return m.tangents && m.binormals; }

// What the specular and emboss passes change and give back: the capability
// switches (the object's vertex program among them), the current colour and
// texture coordinates, the materials the colour sets, the texture units,
// blending and the depth function.
PassState combinerPassState() {
    PassState s;
    s.groups =
        SAVE_ENABLES | SAVE_CURRENT | SAVE_LIGHTING | SAVE_TEXTURE_UNITS | SAVE_COLOR_BUFFER | SAVE_DEPTH;
    return s;
}

// Unit 0: the normal map dotted with the primary colour.
void dot3NormalMapUnit(const Engine& e, const Material& m) {
    selectTextureUnit(0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.normalTexture));
    combineRgb(GL_DOT3_RGB, GL_PRIMARY_COLOR, GL_TEXTURE);
}

// Unit 1 with the base texture, or with texturing off when there is none;
// combining `function` of the previous unit and `source1`.
void baseTextureUnit(const Engine& e, const Material& m, GLint function, GLint source1) {
    selectTextureUnit(1);
    if (m.baseTexture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.baseTexture));
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    combineRgb(function, GL_PREVIOUS, source1);
}

// The engine's per-corner scratch arrays, at least `corners` long; null
// when they cannot grow.
float* cornerArrays(Engine& e, int corners) {
    if (corners > e.cornerArraysCapacity) {
        auto* grown = new (std::nothrow) float[8 * static_cast<size_t>(corners)];
        if (!grown) return nullptr;
        delete[] e.cornerArrays;
        e.cornerArrays = grown;
        e.cornerArraysCapacity = corners;
    }
    return e.cornerArrays;
}

// The material's triangles with each corner's tangent frame: the tangent as
// texture set 1, the binormal as the secondary colour. The tangent frames
// are stored per corner, so the surface's texture coordinates, normals and
// positions are laid out per corner beside them and drawn as arrays; the
// surface's own arrays are set again afterwards.
void drawWithTangentFrames(Engine& e, const Surface& s, const Material& m) {
    const int corners = 3 * m.faceCount;
    float* a = cornerArrays(e, corners);
    if (!a) return;
    for (int corner = 0; corner < corners; ++corner) {
        const int i = m.indices[corner];
        float* c = a + 8 * corner;
        c[0] = s.texCoords[2 * i];
        c[1] = s.texCoords[2 * i + 1];
        for (int k = 0; k < 3; ++k) {
            c[2 + k] = s.normals[3 * i + k];
            c[5 + k] = s.vertices[3 * i + k];
        }
    }
    const GLsizei stride = 8 * sizeof(float);
    glColor4fv(m.diffuse);
    glEntry.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, m.tangents);
    glEntry.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glTexCoordPointer(2, GL_FLOAT, stride, a);
    glNormalPointer(GL_FLOAT, stride, a + 2);
    glVertexPointer(3, GL_FLOAT, stride, a + 5);
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    glEntry.glSecondaryColorPointerEXT(3, GL_FLOAT, 0, m.binormals);
    glDrawArrays(GL_TRIANGLES, 0, corners);
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    glEntry.glClientActiveTextureARB(GL_TEXTURE1_ARB);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEntry.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glTexCoordPointer(2, GL_FLOAT, 0, s.texCoords);
    glNormalPointer(GL_FLOAT, 0, s.normals);
    glVertexPointer(3, GL_FLOAT, 0, s.vertices);
}

// The tangent-space passes need light 0 on, their program and the frames.
bool tangentPassRuns(const Engine& e, const Material& m, int program) {
    return activeLightZero(e) && e.builtinPrograms[program] != -1 && hasTangentFrames(m) &&
           glEntry.glSecondaryColorPointerEXT && glEntry.glActiveTextureARB;
}

// Fixed-function lighting's terms for the material, read from the GL state
// the object pass set (the material colours there are the ones colour
// material tracks): the colour is min(1, ambient + diffuse x N.L), times
// the base texture.
struct LightingTerms {
    float ambient[4];  // emission + (scene ambient + each enabled light's ambient) x material ambient
    float diffuse[4];  // light 0 diffuse x material diffuse, over its constant attenuation
};

float overConstantAttenuation(GLenum light) {
    float kc = 1.0f;
    glGetLightfv(light, GL_CONSTANT_ATTENUATION, &kc);
    return kc > 0.0f ? 1.0f / kc : 1.0f;
}

void lightingTerms(LightingTerms& t) {
    float lightAmbient[4], sum[4], emission[4], ambient[4], diffuse[4], lightDiffuse[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, sum);
    for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + 8; ++light) {
        if (!glIsEnabled(light)) continue;
        glGetLightfv(light, GL_AMBIENT, lightAmbient);
        const float scale = overConstantAttenuation(light);
        for (int k = 0; k < 3; ++k) sum[k] += lightAmbient[k] * scale;
    }
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    const float scale0 = overConstantAttenuation(GL_LIGHT0);
    for (int k = 0; k < 3; ++k) {
        t.ambient[k] = std::min(1.0f, emission[k] + sum[k] * ambient[k]);
        t.diffuse[k] = std::min(1.0f, lightDiffuse[k] * diffuse[k] * scale0);
    }
    t.ambient[3] = t.diffuse[3] = 0.0f;
}

// Units 1 to 3 after the dot3 term x on unit 0: x scaled by the diffuse
// colour, the ambient colour added (the combiner clamps the sum to 1 as
// lighting does), then times the base texture, which unit 3 samples
// through unit 1 (where it is bound with the base coordinates; the
// light-vector program gives coordinates to units 0 and 1 only). Units 1
// and 2 only need some texture on to combine; their alpha passes through.
void lightingUnits(const Engine& e, const Material& m, const LightingTerms& t) {
    const GLuint base = m.baseTexture != 0 ? elementTexture(e, m.baseTexture) : 0;
    const GLuint any = base != 0 ? base : elementTexture(e, m.normalTexture);
    auto unit = [&](int index, GLuint texture, GLint function, GLint source1, const float* colour) {
        selectTextureUnit(index);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        combineRgb(function, GL_PREVIOUS, source1);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_PREVIOUS);
    };
    unit(1, any, GL_MODULATE, GL_CONSTANT, t.diffuse);
    unit(2, any, GL_ADD, GL_CONSTANT, t.ambient);
    if (base == 0) return;
    unit(3, base, GL_MODULATE, GL_TEXTURE1_ARB, t.ambient);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_TEXTURE1_ARB);
}

// Emboss without the offset program: one shift per triangle, from the light
// direction at its first corner.
void drawEmbossImmediate(const Surface& s, const Material& m, const float l[3], float bumpLevel) {
    glBegin(GL_TRIANGLES);
    for (int f = 0; f < m.faceCount; ++f) {
        const uint16_t* corners = m.indices + 3 * f;
        const float* p = s.vertices + 3 * corners[0];
        float d[3] = {l[0] - p[0], l[1] - p[1], l[2] - p[2]};
        float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length != 0.0f)
            for (float& c : d) c /= length;
        const float offset[2] = {d[0] * bumpLevel, d[1] * bumpLevel};
        for (int k = 0; k < 3; ++k) {
            const float* uv = s.texCoords + 2 * corners[k];
            glEntry.glMultiTexCoord2fvARB(GL_TEXTURE0_ARB, uv);
            glEntry.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, uv[0] + offset[0], uv[1] + offset[1]);
            glVertex3fv(s.vertices + 3 * corners[k]);
        }
    }
    glEnd();
}

}  // namespace

void modelSpaceLight(const Engine& e, const cObject& o, float l[3]) {
    const cLight* light = e.lightCount > 0 ? e.lights[0] : nullptr;
    l[0] = l[1] = l[2] = 0;
    if (!light) return;
    const float* m = o.modelMatrix;
    const float d[3] = {light->position[0] - m[12], light->position[1] - m[13], light->position[2] - m[14]};
    l[0] = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
    l[1] = m[4] * d[0] + m[5] * d[1] + m[6] * d[2];
    l[2] = m[8] * d[0] + m[9] * d[1] + m[10] * d[2];
}

int drawNormalMapPass(Engine& e, cObject&, Surface& s, Material& m) {
    if (!tangentPassRuns(e, m, builtinLightVector)) return 0;
    dot3NormalMapUnit(e, m);
    if (e.programsAvailable)
        bindProgramWithParameter(e, true, e.builtinPrograms[builtinLightVector], 0, 0, 0, 0);
    // Lit objects need four units and a unit that reads another's texture.
    if (glIsEnabled(GL_LIGHTING) && e.textureUnits >= 4) {
        // Lit: what fixed-function lighting would give from the ambient
        // terms and light 0, with the normal map's normals.
        LightingTerms terms;
        lightingTerms(terms);
        PassState units;
        units.groups = SAVE_TEXTURE_UNITS;
        PassScope scope(units);
        lightingUnits(e, m, terms);
        drawWithTangentFrames(e, s, m);
    } else {
        baseTextureUnit(e, m, GL_MODULATE, GL_TEXTURE);
        drawWithTangentFrames(e, s, m);
    }
    ++e.drawCalls;
    e.trianglesDrawn += m.faceCount;
    if (e.programsAvailable) switchOffVertexProgram(e);
    selectTextureUnit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    selectTextureUnit(0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return m.faceCount;
}

int drawSpecularPass(Engine& e, cObject& o, Surface& s, Material& m) {
    if (!tangentPassRuns(e, m, builtinHalfVector)) return 0;
    {
        PassScope scope(combinerPassState());
        dot3NormalMapUnit(e, m);
        baseTextureUnit(e, m, GL_SUBTRACT, GL_CONSTANT);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, o.envColor);
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 4.0f);
        if (e.programsAvailable)
            bindProgramWithParameter(e, true, e.builtinPrograms[builtinHalfVector], 0, 0, 0, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        drawWithTangentFrames(e, s, m);
        ++e.drawCalls;
        if (e.programsAvailable) glDisable(GL_VERTEX_PROGRAM_ARB);  // the attribute pop restores the object's
        e.trianglesDrawn += m.faceCount;
        const float none[4] = {0, 0, 0, 0};
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, none);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_BLEND);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
    }
    selectTextureUnit(0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return 1;
}

bool embossPairUsable(const Engine& e, const Material& m) {
    auto used = [&](int slot) { return slot > 0 && slot < textureSlotCapacity && e.textures[slot].used; };
    return used(m.bumpTexture) && used(m.bumpTexture2) && glEntry.glActiveTextureARB;
}

int drawEmbossPrePass(Engine& e, cObject& o, Surface& s, Material& m) {
    const cLight* light = activeLightZero(e);
    if (!light || !embossPairUsable(e, m)) return 0;
    PassScope scope(combinerPassState());
    glColor4fv(m.diffuse);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    selectTextureUnit(0);
    combineRgb(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR);
    glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.bumpTexture));
    selectTextureUnit(1);
    glEnable(GL_TEXTURE_2D);
    combineRgb(GL_ADD, GL_PREVIOUS, GL_TEXTURE);
    glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.bumpTexture2));
    float l[3];
    modelSpaceLight(e, o, l);
    if (e.builtinPrograms[builtinEmboss] != -1) {
        bindProgramWithParameter(e, true, e.builtinPrograms[builtinEmboss], l[0], l[1], l[2], o.bumpLevel);
        selectTextureUnit(0);
        glDrawElements(o.drawMode, 3 * m.faceCount, GL_UNSIGNED_SHORT, m.indices);
        glDisable(GL_VERTEX_PROGRAM_ARB);  // the attribute pop restores the object's
    } else {
        drawEmbossImmediate(s, m, l, o.bumpLevel);
    }
    ++e.drawCalls;
    e.trianglesDrawn += m.faceCount;
    selectTextureUnit(1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
    selectTextureUnit(0);
    glEnable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return 2 * m.faceCount;
}
