// Objects on a real context: quads placed in object slots, frames drawn and
// read back before their swap.
#pragma once
#include <GL/gl.h>

#include <initializer_list>
#include <vector>

#include "engine/frame.h"
#include "models/mesh.h"
#include "models/object.h"
#include "resources/texture_bank.h"
#include "tests/support/headless_gl_fixture.h"

class GlObjects : public HeadlessGlTest {
protected:
    // A 2 x 2 quad facing the camera at distance `z` (engine space), one
    // white material, in object slot `slot`.
    cObject& addQuad(int slot, float x, float y, float z) {
        auto* o = new cObject;
        o->engine = &e();
        o->surfaces = new Surface[1];
        o->surfaceCount = 1;
        Surface& s = o->surfaces[0];
        s.vertexCount = s.texCoordCount = 4;
        s.vertices = new float[12]{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        s.texCoords = new float[8]{0, 0, 1, 0, 1, 1, 0, 1};
        s.normals = new float[12]();
        s.materials = new Material[1];
        s.materialCount = 1;
        Material& m = s.materials[0];
        m.faceCount = 2;
        m.indices = new uint16_t[6]{0, 1, 2, 0, 2, 3};
        m.faceNormals = new float[6]();
        for (float* c : {m.diffuse, m.ambient}) c[0] = c[1] = c[2] = c[3] = 1;
        computeNormals(e(), *o);
        computeBounds(*o);
        o->position[0] = x;
        o->position[1] = y;
        o->position[2] = z;
        updateMatrix(*o);
        o->active = true;
        e().objects[slot] = o;
        if (e().objectCount <= slot) e().objectCount = slot + 1;
        return *o;
    }
    Material& material(cObject& o) { return o.surfaces[0].materials[0]; }
    // Draws one frame and reads pixels of its back buffer before the swap.
    void render() {
        ASSERT_TRUE(frameBeginAt(e(), clock += 20));
        frameDraw();
    }
    void endFrame() { frameEnd(); }
    std::vector<int> pixel(int x, int y) {
        unsigned char rgb[3];
        readPixel(x, y, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
    int solidTexture(unsigned char grey) {
        std::vector<unsigned char> p(64 * 64 * 3, grey);
        return createBufferTexture(e(), p.data(), 64, 64, GL_REPEAT);
    }
    int32_t clock = 5000;
};

using Rgb = std::vector<int>;
