// Object drawing; see object_drawing.h.
#include "models/object_drawing.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <initializer_list>

#include "core/blend_modes.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "core/pass_state.h"
#include "elements/light.h"
#include "models/object.h"
#include "models/per_pixel.h"
#include "resources/texture_bank.h"

namespace {

// Depth writes as the object asks, and its alpha test against the scene's
// reference.
void applyMaskAndAlphaTest(const Engine& e, const cObject& o) {
    // Depth mask and alpha test are global GL state. This only ever turns the alpha test on, so
    // drawObject and drawSingleTexture disable it and set the mask back to GL_TRUE once their
    // materials are drawn.
    glDepthMask(o.mask ? GL_TRUE : GL_FALSE);
    if (o.transp) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, e.alphaRef);
    }
}

// Back to the object's own alpha test after a material's cutoff.
void restoreAlphaTest(const Engine& e, const cObject& o) {
    if (o.transp)
        glAlphaFunc(GL_GEQUAL, e.alphaRef);
    else
        glDisable(GL_ALPHA_TEST);
}

const cLight* lightZero(const Engine& e) { return e.lightCount > 0 ? e.lights[0] : nullptr; }

// The server side (which unit is bound and combined) and the client side (which unit's coordinate
// array is set) switch separately, so units 1 and 2 are used only when both entry points exist.
bool multitexture() { return glEntry.glActiveTextureARB && glEntry.glClientActiveTextureARB; }

void setArrays(const Surface& s) {
    // Stride 0 means tightly packed. GL keeps these pointers and reads through them at each
    // glDrawElements, so whatever replaces them while drawing a material must set them back for
    // the surface's next one.
    glTexCoordPointer(2, GL_FLOAT, 0, s.texCoords);
    glNormalPointer(GL_FLOAT, 0, s.normals);
    glVertexPointer(3, GL_FLOAT, 0, s.vertices);
}

// Culling as the object asks: off for cullingOff. Culling is switched only
// when it changes: a switch off and on again for every object makes the
// driver revalidate its state at the next draw.
void applyCulling(const cObject& o) {
    if (o.frontFace == cullingOff) {
        glDisable(GL_CULL_FACE);
        return;
    }
    // Apart from cullingOff, frontFace holds the GL winding constant itself.
    glFrontFace(o.frontFace);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glCullFace(GL_BACK);
}

// Readers guarantee that indices address the surface's arrays; an empty
// material has nothing to draw.
bool drawable(const Surface& s, const Material& m) { return m.indices && m.faceCount > 0 && s.vertices; }

// Calls f(surface, material) for every drawable material of every visible
// surface, with the surface's arrays set.
template <typename F>
void forEachVisibleMaterial(cObject& o, F f) {
    for (int si = 0; si < o.surfaceCount; ++si) {
        Surface& s = o.surfaces[si];
        // The flag is the one updateVisibility last wrote, so a second pass over the object reuses
        // the first pass's result.
        if (!s.visible) continue;
        setArrays(s);
        for (int mi = 0; mi < s.materialCount; ++mi)
            if (drawable(s, s.materials[mi])) f(s, s.materials[mi]);
    }
}

// Immediate mode, because the light map coordinates are four integers per triangle corner, not per
// vertex: triangles sharing a vertex may need different ones there. Corner 5, the last of the
// second triangle, reads lightMapData[20] to [23] but the position of vertex indices[5].
int bakedLightMapPass(Engine& e, const Surface& s, const Material& m) {
    glEnable(GL_TEXTURE_2D);
    glColor4fv(m.diffuse);
    glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.lightTexture));
    glBegin(GL_TRIANGLES);
    for (int corner = 0; corner < 3 * m.faceCount; ++corner) {
        glTexCoord4iv(m.lightMapData + 4 * corner);
        glVertex3fv(s.vertices + 3 * m.indices[corner]);
    }
    glEnd();
    ++e.drawCalls;
    return m.faceCount;
}

// Unit 2: the cube map (object's own, else the scene's) or a sphere map.
// Returns whether a cube map was used.
bool beginEnvironment(const Engine& e, const cObject& o, const Material& m) {
    selectTextureUnit(2);
    if (m.baseTexture != 0) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, o.envmode ? GL_ADD : GL_MODULATE);
    int cube = o.cubeMap != 0 ? o.cubeMap : e.cubeMapSlot;
    if (cube != 0) {
        // Two matrices are pushed, first the modelview and then unit 2's texture matrix;
        // endEnvironment pops them in reverse. Each unit has its own texture matrix stack, so the
        // pop must also happen with unit 2 active.
        glPushMatrix();
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        // GL generates reflection vectors in eye space. Rz(-z) Ry(-y) Rx(-x) is the inverse of
        // Rx(x) Ry(y) Rz(z), so the texture matrix takes the camera's rotation out again before
        // the cube lookup; otherwise the reflection would turn with the camera.
        glRotatef(-e.cameraRot[2], 0, 0, 1);
        glRotatef(-e.cameraRot[1], 0, 1, 0);
        glRotatef(-e.cameraRot[0], 1, 0, 0);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_TEXTURE_CUBE_MAP);
        for (GLenum coord : {GL_S, GL_T, GL_R}) glTexGeni(coord, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glBindTexture(GL_TEXTURE_CUBE_MAP, elementTexture(e, cube));
        return true;
    }
    glEnable(GL_TEXTURE_2D);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.envTexture));
    return false;
}

// `cube` must be what beginEnvironment returned: the R coordinate and the two matrix pushes exist
// only in the cube case, and popping without them would unbalance the stacks. Unit 2 is still
// active on return.
void endEnvironment(bool cube) {
    selectTextureUnit(2);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    if (cube) {
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
}

// Binds the object's ARB programs with the light-0 vector in its model
// space. A target stays enabled from one object to the next that uses it
// too: switching between programs and the fixed pipeline costs the driver a
// revalidation per draw. endObjectPrograms switches them off.
void bindObjectPrograms(Engine& e, const cObject& o) {
    const bool usable = e.programsAvailable && glEntry.glBindProgramARB;
    // `enabled` refers to the engine's own flags, so they follow the GL switches as the loop runs;
    // endObjectPrograms relies on them to know what to switch off. An id of -1 means the object
    // has no program for that target.
    const struct {
        int32_t id;
        GLenum target;
        bool& enabled;
    } programs[] = {{o.vertexProgram, GL_VERTEX_PROGRAM_ARB, e.vertexProgramOn},
                    {o.fragmentProgram, GL_FRAGMENT_PROGRAM_ARB, e.fragmentProgramOn}};
    float l[3] = {0, 0, 0};
    if (usable && (o.vertexProgram != -1 || o.fragmentProgram != -1)) modelSpaceLight(e, o, l);
    for (const auto& p : programs) {
        const bool wanted = usable && p.id != -1;
        if (wanted != p.enabled) (wanted ? glEnable : glDisable)(p.target);
        p.enabled = wanted;
        if (!wanted) continue;
        glEntry.glBindProgramARB(p.target, static_cast<GLuint>(p.id));
        // The vector is in this object's model space, so it must be sent again for each object,
        // even when the next one uses the same program. It stays zero when slot 0 has no light.
        glEntry.glProgramLocalParameter4fARB(p.target, 0, l[0], l[1], l[2], 0);
    }
}

}  // namespace

// Clearing the flags matters as much as the glDisable calls: bindObjectPrograms enables a target
// only when its flag differs from what it wants. A second call in a row does nothing.
void endObjectPrograms(Engine& e) {
    if (e.vertexProgramOn) glDisable(GL_VERTEX_PROGRAM_ARB);
    if (e.fragmentProgramOn) glDisable(GL_FRAGMENT_PROGRAM_ARB);
    e.vertexProgramOn = e.fragmentProgramOn = false;
}

// A box is rejected only when all eight corners fail the same plane, so one lying outside near a
// frustum edge can still pass; that costs a draw but loses nothing in view. With plane (1, 0, 0,
// -2), a corner at x = 3 gives 1 and passes, while x = 2 gives 0 and does not.
bool boxInFrustum(const Engine& e, const float box[8][3]) {
    for (const float* p : e.frustum) {
        bool passes = false;
        for (int c = 0; c < 8 && !passes; ++c)
            passes = p[0] * box[c][0] + p[1] * box[c][1] + p[2] * box[c][2] + p[3] > 0;
        if (!passes) return false;
    }
    return true;
}

void updateVisibility(const Engine& e, cObject& o) {
    // Without the test everything counts as in view, surfaces with empty boxes included.
    if (!o.test) {
        o.visible = 1;
        for (int s = 0; s < o.surfaceCount; ++s) o.surfaces[s].visible = 1;
        return;
    }
    o.visible = !o.emptyBox && boxInFrustum(e, o.worldBox) ? 1 : 0;
    // The surface flags keep their old values here; the draw functions return on the object's flag
    // before reading them.
    if (!o.visible) return;
    for (int s = 0; s < o.surfaceCount; ++s) {
        Surface& surface = o.surfaces[s];
        surface.visible = !surface.emptyBox && boxInFrustum(e, surface.worldBox) ? 1 : 0;
    }
}

int drawMaterial(Engine& e, cObject& o, Surface& s, Material& m) {
    const cLight* light = lightZero(e);
    const bool normal = m.normalTexture != 0 && e.normalMaps;
    // Emboss needs both halves of its height-map pair.
    const bool bump = light && light->active && m.bumpTexture != 0 && e.bumpMaps && embossPairUsable(e, m);
    // lightMapData decides between the two kinds of light map, so at most one applies: without it
    // the map shares the surface's coordinates on unit 1, with it the map gets a pass of its own
    // first.
    const bool lightMap = m.lightTexture != 0 && e.lightMaps && !m.lightMapData && multitexture();
    const bool baked = m.lightTexture != 0 && e.lightMaps && m.lightMapData;
    const bool env = m.envTexture != 0 && e.envMaps && multitexture();
    int triangles = 0;

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // The normal-map path replaces the ordinary pass, so base texture, light map and environment
    // below are not reached.
    if (normal) {
        triangles += drawNormalMapPass(e, o, s, m);
        if (m.specularTexture != 0) triangles += drawSpecularPass(e, o, s, m);
        return triangles;
    }
    if (bump) {
        triangles += drawEmbossPrePass(e, o, s, m);
        selectTextureUnit(0);
        glEnable(GL_BLEND);
        // The result is src x dst + dst x src, twice the product, so the pre-pass's flat value of
        // 0.5 leaves the ordinary colour unchanged: 2 x 0.5 x 0.8 = 0.8. At 0.75 it would be 1.2,
        // clamped to 1. This is set after the pre-pass, whose scope restores the blend state on
        // return.
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    }
    if (baked) {
        GLboolean arrays = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
        if (arrays) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        triangles += bakedLightMapPass(e, s, m);
        // Switched back on only if it was on before, so the caller's array state survives the
        // immediate-mode pass.
        if (arrays) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        selectTextureUnit(0);
        glEnable(GL_BLEND);
        // The same doubling blend: a light map value of 0.5 is neutral, darker values dim the
        // surface and brighter ones lift it.
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    }
    if (m.baseTexture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.baseTexture));
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (lightMap) {
        selectTextureUnit(1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // setArrays set the coordinate pointer for one unit only, so unit 1 needs its own.
        glTexCoordPointer(2, GL_FLOAT, 0, s.texCoords);
        glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.lightTexture));
        glEnable(GL_TEXTURE_2D);
        // With a base value of 0.5 and a light map value of 0.25, adding gives 0.75 and
        // multiplying 0.125. Without a base texture the map always multiplies the plain colour.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE,
                  m.baseTexture != 0 && !o.lmmode ? GL_ADD : GL_MODULATE);
    }
    bool cube = env && beginEnvironment(e, o, m);
    glDrawElements(o.drawMode, 3 * m.faceCount, GL_UNSIGNED_SHORT, m.indices);
    ++e.drawCalls;
    // Each extra texture unit counts as another layer of triangles although there is one draw
    // call: 100 faces with light map and environment count as 300.
    triangles += m.faceCount * (1 + (lightMap ? 1 : 0) + (env ? 1 : 0));
    if (env) endEnvironment(cube);
    if (lightMap) {
        selectTextureUnit(1);
        // Left on, unit 1 would go on fetching from this surface's coordinates in later draws.
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_TEXTURE_2D);
    }
    selectTextureUnit(0);
    // Unit 0 ends with texturing on even when this material had no base texture, as the next
    // material expects. GL_BLEND may still be on from the multiplied passes; drawObject turns it
    // off.
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return triangles;
}

int drawObject(Engine& e, cObject& o, int pass) {
    if (!o.active) return 0;
    // Every return below must pop this matrix.
    pushTransform(e, o);
    // Only pass 0 refreshes visibility; pass 1 draws with the flags pass 0 left, so the opaque
    // pass has to come first.
    if (pass == 0 && o.update) updateVisibility(e, o);
    if (o.useMatrixScale) glScalef(o.matrixScale[0], o.matrixScale[1], o.matrixScale[2]);
    if (!o.visible) {
        glPopMatrix();
        return 0;
    }
    if (o.unlit)
        glDisable(GL_LIGHTING);
    else if (e.lightCount != 0)
        glEnable(GL_LIGHTING);
    applyCulling(o);
    if (o.fog && e.fogOn)
        glEnable(GL_FOG);
    else
        glDisable(GL_FOG);
    glShadeModel(o.smooth ? GL_SMOOTH : GL_FLAT);
    applyMaskAndAlphaTest(e, o);
    bindObjectPrograms(e, o);
    bool glsl = o.glslProgram != -1 && e.programsAvailable && glEntry.glUseProgram;
    if (glsl) glEntry.glUseProgram(static_cast<GLuint>(o.glslProgram));

    forEachVisibleMaterial(o, [&](Surface& s, Material& m) {
        // Pass 0 keeps the opaque materials and pass 1 the translucent ones; a diffuse alpha of
        // exactly 0 is skipped in both. An opaque material with a blend mode is still drawn in
        // pass 0, blended.
        if (m.translucent != (pass == 1) || m.diffuse[3] == 0.0f) return;
        if (m.translucent || s.blendMode != 0) enableBlend(blendFactors(s.blendMode));
        glEnable(GL_COLOR_MATERIAL);
        // Materials matter only to lighting, which an unlit object has off;
        // the next lit object sets its own.
        if (!o.unlit) {
            glMaterialfv(GL_FRONT, GL_AMBIENT, m.ambient);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, m.diffuse);
            glMaterialfv(GL_FRONT, GL_SPECULAR, m.specular);
            glMaterialf(GL_FRONT, GL_SHININESS, m.shininess);
        }
        // With GL_COLOR_MATERIAL on, this colour also feeds the material colours that lighting
        // tracks; on an unlit object it is the colour itself.
        glColor4fv(m.diffuse);
        if (m.alphaCutoff > 0) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, m.alphaCutoff);
        }
        e.trianglesDrawn += drawMaterial(e, o, s, m);
        if (m.alphaCutoff > 0) restoreAlphaTest(e, o);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_BLEND);
    });

    if (glsl) glEntry.glUseProgram(0);
    glDisable(GL_ALPHA_TEST);
    // Clearing the depth buffer obeys the mask, so one left off would also block a later clear.
    glDepthMask(GL_TRUE);
    glPopMatrix();
    return 1;
}

namespace {

// True when a vertex program or an alpha test may move or cut the pixels
// of the object's opaque materials.
bool programOrAlphaShapes(const cObject& o) {
    if (o.vertexProgram != -1 || o.glslProgram != -1 || o.transp) return true;
    for (int si = 0; si < o.surfaceCount; ++si)
        for (int mi = 0; mi < o.surfaces[si].materialCount; ++mi)
            if (o.surfaces[si].materials[mi].alphaCutoff > 0) return true;
    return false;
}

}  // namespace

int drawObjectShape(Engine& e, cObject& o) {
    if (!o.active) return 0;
    // Decided before pushTransform, since drawObject pushes and pops a transform of its own.
    if (programOrAlphaShapes(o)) return drawObject(e, o, 0);
    // The previous object may have left its programs enabled, and they would process these
    // vertices too.
    endObjectPrograms(e);
    pushTransform(e, o);
    if (o.update) updateVisibility(e, o);
    if (o.useMatrixScale) glScalef(o.matrixScale[0], o.matrixScale[1], o.matrixScale[2]);
    if (!o.visible) {
        glPopMatrix();
        return 0;
    }
    {
        PassState bare;
        bare.texture2D = bare.lighting = bare.fog = Switch::off;
        bare.depthMask = o.mask ? Switch::on : Switch::off;
        bare.groups = SAVE_POLYGON;  // the object's culling
        // The scope must exist before applyCulling, so that the culling state it saves is the one
        // from before this object.
        PassScope scope(bare);
        applyCulling(o);
        forEachVisibleMaterial(o, [&](Surface&, Material& m) {
            // The same filter as drawObject's pass 0, so both cover the same materials.
            if (m.translucent || m.diffuse[3] == 0.0f) return;
            glDrawElements(o.drawMode, 3 * m.faceCount, GL_UNSIGNED_SHORT, m.indices);
            ++e.drawCalls;
        });
    }
    glPopMatrix();
    return 1;
}

int drawSingleTexture(Engine& e, cObject& o, int kind) {
    if (!o.active) return 0;
    pushTransform(e, o);
    // Refreshed on every call, whatever `update` says. There is no pass argument either: opaque
    // and translucent materials are drawn together in stored order.
    updateVisibility(e, o);
    if (!o.visible) {
        glPopMatrix();
        return 0;
    }
    applyCulling(o);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    applyMaskAndAlphaTest(e, o);
    forEachVisibleMaterial(o, [&](Surface& s, Material& m) {
        if (m.translucent || s.blendMode != 0) enableBlend(reducedBlendFactors(s.blendMode));
        int slot = kind == TEXTURE_KIND_ENV      ? m.envTexture
                   : kind == TEXTURE_KIND_LIGHT  ? m.lightTexture
                   : kind == TEXTURE_KIND_BUMP   ? m.bumpTexture
                   : kind == TEXTURE_KIND_NORMAL ? m.normalTexture
                                                 : m.baseTexture;
        bool usable = slot > 0 && slot < textureSlotCapacity && e.textures[slot].used && !m.lightMapData;
        if (!usable) {
            glDisable(GL_TEXTURE_2D);
            // A material without the wanted texture is drawn black, so it adds no glow but still
            // covers what lies behind it. A translucent one keeps its base texture, whose alpha
            // then shapes the black.
            glColor4f(0, 0, 0, m.diffuse[3]);
            if (m.translucent) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, elementTexture(e, m.baseTexture));
            }
        } else {
            glColor4fv(m.diffuse);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, elementTexture(e, slot));
        }
        glDrawElements(o.drawMode, 3 * m.faceCount, GL_UNSIGNED_SHORT, m.indices);
        ++e.drawCalls;
        e.trianglesDrawn += m.faceCount;
    });
    glDisable(GL_ALPHA_TEST);
    glDepthMask(GL_TRUE);
    glShadeModel(GL_SMOOTH);
    // These are fixed values, not the caller's saved ones: blending ends up on, unlike after
    // drawObject, and fog and lighting stay off.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glPopMatrix();
    return 1;
}
