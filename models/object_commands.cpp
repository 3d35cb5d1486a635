// Object commands; see object_commands.h.
#include "models/object_commands.h"

#include <GL/gl.h>

#include "core/keywords.h"
#include "engine/engine.h"
#include "models/mesh.h"
#include "models/object.h"
#include "script/command.h"
#include "core/numbers.h"

namespace {

enum ObjectKeyword {
    K_ACTIVE, K_UPDATE, K_DIFFUSE, K_AMBIENT, K_SPECULAR, K_BLEND, K_ALPHA, K_LIGHTED, K_SMOOTH,
    K_FOG, K_DRAWMODE, K_LMMODE, K_ENVMODE, K_BUMPLEVEL, K_TEXTURE, K_DEFTEX, K_MATTEX, K_MATCOLR,
    K_MATCOLG, K_MATCOLB, K_MATCOLA, K_CULL, K_TEST, K_MASK, K_TRANSP, K_TMODE, K_RANGE,
    K_POSITION, K_ROTATION, K_SCALE, K_MATRIX, K_FIXED, K_LMRESET, K_VERTEX, K_X_VALUE, K_Y_VALUE,
    K_Z_VALUE, K_X_ARRAY, K_Y_ARRAY, K_Z_ARRAY, K_SHADER, K_VPROG, K_FPROG, K_GLSL,
    objectKeywordCount
};

// In test order: the first keyword found in the name decides.
const char* const objectKeywords[] = {
    "active", "update", "diffuse", "ambient", "specular", "blend", "alpha", "lighted", "smooth",
    "fog", "drawmode", "lmmode", "envmode", "bumplevel", "texture", "deftex", "mattex", "matcolr",
    "matcolg", "matcolb", "matcola", "cull", "test", "mask", "transp", "tmode", "range",
    "position", "rotation", "scale", "matrix", "fixed", "lmreset", "vertex", "x_value", "y_value",
    "z_value", "x_array", "y_array", "z_array", "shader", "vprog", "fprog", "glsl",
};
static_assert(sizeof objectKeywords / sizeof objectKeywords[0] == objectKeywordCount,
              "one keyword per object command");

template <typename F>
void forEachMaterial(cObject& o, F f) {
    for (int s = 0; s < o.surfaceCount; ++s)
        for (int m = 0; m < o.surfaces[s].materialCount; ++m) f(o.surfaces[s], o.surfaces[s].materials[m]);
}

Material* materialAt(cObject& o, int32_t surface, int32_t material) {
    if (surface < 0 || surface >= o.surfaceCount) return nullptr;
    Surface& s = o.surfaces[surface];
    return material >= 0 && material < s.materialCount ? &s.materials[material] : nullptr;
}

// Sets one coordinate (0 x, 1 y, 2 z) of vertices first..last-1 of surface 0.
void setVertexRange(cObject& o, int32_t first, int32_t last, int axis, float value) {
    if (o.surfaceCount < 1 || first < 0 || first >= last || last > o.surfaces[0].vertexCount) return;
    for (int32_t v = first; v < last; ++v) o.surfaces[0].vertices[3 * v + axis] = value;
}

void place(cObject& o, float* target, float a, float b, float c) {
    target[0] = a;
    target[1] = b;
    target[2] = -c;
    updateMatrix(o);
    o.update = true;
}

void blend(cObject& o, float a) {
    forEachMaterial(o, [&](Surface&, Material& m) {
        m.diffuse[3] = a;
        if (a < 1.0f) {
            m.translucent = true;
            o.alpha = true;
        }
    });
}

void assignProgram(const Engine& e, cObject& o, int keyword, float a) {
    int32_t id = truncToInt(a);
    if (keyword == K_GLSL) {
        o.glslProgram = id < -1 ? -1 : id;
        return;
    }
    if (!e.programsAvailable || id < 0) return;
    if (keyword == K_FPROG)
        o.fragmentProgram = id;
    else
        o.vertexProgram = id;
}

}  // namespace

void setTextureKind(Engine& e, cObject& o, int32_t slot, int32_t kind) {
    if (slot < 0 || slot >= textureSlotCapacity || !e.textures[slot].used) return;
    auto t = static_cast<int16_t>(slot);
    for (int s = 0; s < o.surfaceCount; ++s) {
        if (o.surfaces[s].texCoordCount == 0) continue;
        for (int m = 0; m < o.surfaces[s].materialCount; ++m) {
            Material& mat = o.surfaces[s].materials[m];
            switch (kind) {
            case 1: mat.envTexture = t; break;
            case 2: mat.lightTexture = t; break;
            case 3: mat.bumpTexture = t; break;
            case 4: mat.normalTexture = t; break;
            default: mat.baseTexture = t; break;
            }
        }
    }
    if (kind == 4 && e.normalMaps) {
        o.normalMapped = true;
        computeTangentSpace(e, o);
    }
}

void setMaterialColor(cObject& o, int32_t surface, int32_t material, float r, float g, float b, float a) {
    Material* m = materialAt(o, surface, material);
    if (!m) return;
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        if (c[i] != -1.0f) m->diffuse[i] = c[i];
    if (a != -1.0f && a < 1.0f) {
        m->translucent = true;
        o.alpha = true;
    }
}

void setCullMode(const Engine& e, cObject& o, int32_t mode) {
    if (mode == 0 && o.frontFace != GL_CCW) {
        o.frontFace = GL_CCW;
        computeNormals(e, o);
    } else if (mode == 1 && o.frontFace != GL_CW) {
        o.frontFace = GL_CW;
        computeNormals(e, o);
    } else {
        o.frontFace = 2;
        o.test = false;
    }
}

void scaleMesh(const Engine& e, cObject& o, float sx, float sy, float sz) {
    for (int s = 0; s < o.surfaceCount; ++s) {
        Surface& surface = o.surfaces[s];
        for (int v = 0; v < surface.vertexCount; ++v) {
            surface.vertices[3 * v] *= sx;
            surface.vertices[3 * v + 1] *= sy;
            surface.vertices[3 * v + 2] *= sz;
        }
    }
    computeBounds(o);
    updateMatrix(o);
    computeNormals(e, o);
    o.update = true;
}

int runObjectCommand(Engine& e, cObject& o, const Command& c, int32_t& out) {
    out = 0;
    const float a = c.args[0], b = c.args[1], cc = c.args[2], d = c.args[3];
    const bool t = a != 0.0f;
    const int k = matchKeyword(c.name, objectKeywords);
    switch (k) {
    case K_ACTIVE: o.active = truncToInt(a) != 0; break;
    case K_UPDATE: o.update = true; break;
    case K_DIFFUSE:
    case K_AMBIENT:
    case K_SPECULAR:
        forEachMaterial(o, [&](Surface&, Material& m) {
            float* colour = k == K_DIFFUSE ? m.diffuse : k == K_AMBIENT ? m.ambient : m.specular;
            colour[0] = a;
            colour[1] = b;
            colour[2] = cc;
        });
        break;
    case K_BLEND: blend(o, a); break;
    case K_ALPHA: o.alpha = t; break;
    case K_LIGHTED: o.unlit = a == 0.0f; break;
    case K_SMOOTH: o.smooth = t; break;
    case K_FOG: o.fog = t; break;
    case K_DRAWMODE: o.drawMode = a == 0.0f ? GL_LINES : GL_TRIANGLES; break;
    case K_LMMODE: o.lmmode = t; break;
    case K_ENVMODE: o.envmode = t; break;
    case K_BUMPLEVEL: o.bumpLevel = a; break;
    case K_TEXTURE: setTextureKind(e, o, truncToInt(a), 0); break;
    case K_DEFTEX: setTextureKind(e, o, truncToInt(a), truncToInt(b)); break;
    case K_MATTEX: {
        Material* m = materialAt(o, truncToInt(a), truncToInt(b));
        int32_t slot = truncToInt(cc);
        if (m && slot >= 0 && slot < textureSlotCapacity && e.textures[slot].used)
            m->baseTexture = static_cast<int16_t>(slot);
        break;
    }
    case K_MATCOLR: setMaterialColor(o, truncToInt(a), truncToInt(b), cc, -1, -1, -1); break;
    case K_MATCOLG: setMaterialColor(o, truncToInt(a), truncToInt(b), -1, cc, -1, -1); break;
    case K_MATCOLB: setMaterialColor(o, truncToInt(a), truncToInt(b), -1, -1, cc, -1); break;
    case K_MATCOLA: setMaterialColor(o, truncToInt(a), truncToInt(b), -1, -1, -1, cc); break;
    case K_CULL: setCullMode(e, o, truncToInt(a)); break;
    case K_TEST: o.test = t; break;
    case K_MASK: o.mask = t; break;
    case K_TRANSP: o.transp = t; break;
    case K_TMODE: {
        int32_t surface = truncToInt(a), mode = truncToInt(b);
        if (mode == 9) break;
        if (surface == -1)
            for (int s = 0; s < o.surfaceCount; ++s) o.surfaces[s].blendMode = mode;
        else if (surface >= 0 && surface < o.surfaceCount)
            o.surfaces[surface].blendMode = mode;
        break;
    }
    case K_RANGE: break;
    case K_POSITION: place(o, o.position, a, b, cc); break;
    case K_ROTATION: place(o, o.rotation, a, b, cc); break;
    case K_SCALE: scaleMesh(e, o, a, a, a); break;
    case K_MATRIX:
        o.useMatrixScale = t;
        o.matrixScale[0] = b;
        o.matrixScale[1] = cc;
        o.matrixScale[2] = d;
        break;
    case K_FIXED: o.fixed = static_cast<int16_t>(truncToInt(a)); break;
    case K_LMRESET:
        forEachMaterial(o, [](Surface&, Material& m) {
            delete[] m.lightMapData;
            m.lightMapData = nullptr;
        });
        break;
    case K_VERTEX: {
        int32_t v = truncToInt(a);
        for (int axis = 0; axis < 3; ++axis) setVertexRange(o, v, v + 1, axis, c.args[1 + axis]);
        break;
    }
    case K_X_VALUE:
    case K_Y_VALUE:
    case K_Z_VALUE: {
        int32_t v = truncToInt(a);
        setVertexRange(o, v, v + 1, k - K_X_VALUE, b);
        break;
    }
    case K_X_ARRAY:
    case K_Y_ARRAY:
    case K_Z_ARRAY: setVertexRange(o, truncToInt(a), truncToInt(b), k - K_X_ARRAY, cc); break;
    case K_SHADER:
    case K_VPROG:
    case K_FPROG:
    case K_GLSL: assignProgram(e, o, k, a); break;
    default: return 1;
    }
    return 0;
}
