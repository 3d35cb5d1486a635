// Object commands; see object_commands.h.
#include "models/object_commands.h"

#include <GL/gl.h>

#include "core/blend_modes.h"
#include "core/engine.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "models/mesh.h"
#include "models/object.h"
#include "models/object_lookup.h"
#include "resources/programs.h"
#include "script/command.h"

namespace {

// In test order: the first keyword found in the name decides. Each entry
// gives the fewest and most values its handler reads; "matrix 0" needs no
// scale after it.
// clang-format off
#define OBJECT_KEYWORDS(X)                                                                    \
    X(K_ACTIVE, "active", 1, 1) X(K_UPDATE, "update", 0, 0) X(K_DIFFUSE, "diffuse", 3, 3)     \
    X(K_AMBIENT, "ambient", 3, 3) X(K_SPECULAR, "specular", 3, 3) X(K_BLEND, "blend", 1, 1)   \
    X(K_ALPHA, "alpha", 1, 1) X(K_LIGHTED, "lighted", 1, 1) X(K_SMOOTH, "smooth", 1, 1)       \
    X(K_FOG, "fog", 1, 1) X(K_DRAWMODE, "drawmode", 1, 1) X(K_LMMODE, "lmmode", 1, 1)         \
    X(K_ENVMODE, "envmode", 1, 1) X(K_BUMPLEVEL, "bumplevel", 1, 1)                           \
    X(K_TEXTURE, "texture", 1, 1) X(K_DEFTEX, "deftex", 2, 2) X(K_MATTEX, "mattex", 3, 3)     \
    X(K_MATCOLR, "matcolr", 3, 3) X(K_MATCOLG, "matcolg", 3, 3) X(K_MATCOLB, "matcolb", 3, 3) \
    X(K_MATCOLA, "matcola", 3, 3) X(K_CULL, "cull", 1, 1) X(K_TEST, "test", 1, 1)             \
    X(K_MASK, "mask", 1, 1) X(K_TRANSP, "transp", 1, 1) X(K_TMODE, "tmode", 2, 2)             \
    X(K_RANGE, "range", 0, 0) X(K_POSITION, "position", 3, 3) X(K_ROTATION, "rotation", 3, 3) \
    X(K_SCALE, "scale", 1, 1) X(K_MATRIX, "matrix", 1, 4) X(K_FIXED, "fixed", 1, 1)           \
    X(K_LMRESET, "lmreset", 0, 0) X(K_VERTEX, "vertex", 4, 4) X(K_X_VALUE, "x_value", 2, 2)   \
    X(K_Y_VALUE, "y_value", 2, 2) X(K_Z_VALUE, "z_value", 2, 2) X(K_X_ARRAY, "x_array", 3, 3) \
    X(K_Y_ARRAY, "y_array", 3, 3) X(K_Z_ARRAY, "z_array", 3, 3) X(K_SHADER, "shader", 1, 1)   \
    X(K_VPROG, "vprog", 1, 1) X(K_FPROG, "fprog", 1, 1) X(K_GLSL, "glsl", 1, 1)
// clang-format on
COMMAND_TABLE(ObjectKeyword, objectKeywords, OBJECT_KEYWORDS);

// Calls f with references, so it edits the materials in place, in surface order. An object without
// surfaces gets no call at all.
template <typename F>
void forEachMaterial(cObject& o, F f) {
    for (int s = 0; s < o.surfaceCount; ++s)
        for (int m = 0; m < o.surfaces[s].materialCount; ++m) f(o.surfaces[s], o.surfaces[s].materials[m]);
}

// Sets one coordinate (0 x, 1 y, 2 z) of vertices first..last-1 of surface 0.
void setVertexRange(cObject& o, int64_t first, int64_t last, int axis, float value) {
    // A range that does not fit is refused whole, not clipped: with 100 vertices, 90 to 100 writes
    // vertices 90..99, while 90 to 101 writes nothing.
    if (o.surfaceCount < 1 || first < 0 || first >= last || last > o.surfaces[0].vertexCount) return;
    // Coordinates are packed in threes, so y of vertex 4 is element 13. Only the vertex array
    // changes here; bounds and normals keep their values until they are recomputed, as scaleMesh
    // does.
    for (int64_t v = first; v < last; ++v) o.surfaces[0].vertices[3 * v + axis] = value;
}

// Attaches a loaded program; "glsl" with -1 or less lets the GLSL program go.
void assignProgram(Engine& e, cObject& o, int keyword, float a) {
    int32_t id = truncToInt(a);
    if (keyword == K_GLSL) {
        // The test follows truncation, so -0.5 becomes 0 and attaches program 0; it takes -1 or
        // less to detach.
        if (id < 0)
            detachProgram(e, o.glslProgram, PROGRAM_GLSL);
        else
            attachProgram(e, o.glslProgram, PROGRAM_GLSL, id);
        return;
    }
    // Unlike "glsl", a negative number does not detach an ARB program, it is ignored;
    // releaseObject lets those programs go.
    if (!e.programsAvailable || id < 0) return;
    // "shader" and "vprog" both take the else branch and set the vertex program.
    if (keyword == K_FPROG)
        attachProgram(e, o.fragmentProgram, PROGRAM_ARB_FRAGMENT, id);
    else
        attachProgram(e, o.vertexProgram, PROGRAM_ARB_VERTEX, id);
}

}  // namespace

// The script position (1, 2, 3) is stored as (1, 2, -3). A null argument keeps the stored value,
// so the matrix is always rebuilt from a complete placement.
void placeObject(cObject& o, const float* position, const float* rotation) {
    auto store = [](float* to, const float* from) {
        if (!from) return;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = -from[2];
    };
    store(o.position, position);
    store(o.rotation, rotation);
    updateMatrix(o);
    o.update = true;
}

void setObjectDiffuse(cObject& o, float r, float g, float b) {
    forEachMaterial(o, [&](Surface&, Material& m) {
        m.diffuse[0] = r;
        m.diffuse[1] = g;
        m.diffuse[2] = b;
    });
}

void setObjectOpacity(cObject& o, float a) {
    forEachMaterial(o, [&](Surface&, Material& m) {
        m.diffuse[3] = a;
        // One-way: a later opacity of 1 stores the alpha but leaves both flags set. The object's
        // own flag can be cleared with "alpha 0", the materials' flags are not touched by that.
        if (a < 1.0f) {
            m.translucent = true;
            o.alpha = true;
        }
    });
}

void setTextureKind(Engine& e, cObject& o, int32_t slot, int32_t kind) {
    // The range test must come before the table is read, and it also keeps the narrowing to 16
    // bits lossless.
    if (slot < 0 || slot >= textureSlotCapacity || !e.textures[slot].used) return;
    auto t = static_cast<int16_t>(slot);
    for (int s = 0; s < o.surfaceCount; ++s) {
        // Without texture coordinates no texture could be mapped, so the materials of such a
        // surface keep the slots they have.
        if (o.surfaces[s].texCoordCount == 0) continue;
        for (int m = 0; m < o.surfaces[s].materialCount; ++m) {
            Material& mat = o.surfaces[s].materials[m];
            switch (kind) {
                case TEXTURE_KIND_ENV:
                    mat.envTexture = t;
                    break;
                case TEXTURE_KIND_LIGHT:
                    mat.lightTexture = t;
                    break;
                case TEXTURE_KIND_BUMP:
                    mat.bumpTexture = t;
                    break;
                case TEXTURE_KIND_NORMAL:
                    mat.normalTexture = t;
                    break;
                default:
                    mat.baseTexture = t;
                    break;
            }
        }
    }
    // With normal maps off in the engine the slot is still stored above, but the object is not
    // marked and no tangents are computed.
    if (kind == TEXTURE_KIND_NORMAL && e.normalMaps) {
        o.normalMapped = true;
        computeTangentSpace(e, o);
    }
}

void setMaterialColor(cObject& o, int32_t surface, int32_t material, float r, float g, float b, float a) {
    Material* m = materialOf(o, surface, material);
    if (!m) return;
    const float c[4] = {r, g, b, a};
    // Exactly -1 means "leave this component", which lets the four matcol commands share this
    // function. Other negative numbers, such as -0.5, are stored.
    for (int i = 0; i < 4; ++i)
        if (c[i] != -1.0f) m->diffuse[i] = c[i];
    // The first test is needed because -1 is itself below 1: without it, changing only red would
    // make the material translucent.
    if (a != -1.0f && a < 1.0f) {
        m->translucent = true;
        o.alpha = true;
    }
}

// A new object starts counter-clockwise, so a first mode 0 counts as a repeat and turns culling
// off; another mode 0 then finds cullingOff and selects GL_CCW again. The front face is stored
// before computeNormals runs, so the normals are computed with the new setting in the object.
void setCullMode(const Engine& e, cObject& o, int32_t mode) {
    if (mode == 0 && o.frontFace != GL_CCW) {
        o.frontFace = GL_CCW;
        computeNormals(e, o);
    } else if (mode == 1 && o.frontFace != GL_CW) {
        o.frontFace = GL_CW;
        computeNormals(e, o);
    } else {
        o.frontFace = cullingOff;
        // Selecting a front face later does not set this switch again; the "test" command does.
        o.test = false;
    }
}

// The vertices themselves are changed, so factors multiply up: scaling by 2 twice gives 4 times
// the size, and a factor of 0 flattens the mesh for good. Bounds come before the matrix because
// the world boxes are made from the local ones.
void scaleMesh(const Engine& e, cObject& o, float sx, float sy, float sz, NormalScratch* scratch) {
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
    if (scratch)
        recomputeNormals(e, o, *scratch);
    else
        computeNormals(e, o);
    o.update = true;
}

int runObjectCommand(Engine& e, cObject& o, const Command& c, int32_t& out) {
    // Cleared first, so it is 0 for an unknown name as well.
    out = 0;
    const CommandArgs p = elementArgs(c);
    const int k = matchKeyword(c.name, objectKeywords);
    switch (k) {
        case K_ACTIVE:
            o.active = p.on(0);
            // Visibility is tested only in frames that set `update`, which a
            // frame end clears for inactive objects too: an object switched
            // on after its first frame would otherwise never be seen until
            // it moved.
            if (o.active) o.update = true;
            break;
        case K_UPDATE:
            o.update = true;
            break;
        case K_DIFFUSE:
            setObjectDiffuse(o, p.f(0), p.f(1), p.f(2));
            break;
        case K_AMBIENT:
        case K_SPECULAR:
            // Only three components are written; the fourth keeps its value. The lambda reads k
            // again to tell the two commands apart.
            forEachMaterial(o, [&](Surface&, Material& m) {
                float* colour = k == K_AMBIENT ? m.ambient : m.specular;
                for (int i = 0; i < 3; ++i) colour[i] = p.f(i);
            });
            break;
        case K_BLEND:
            // Despite its name this sets opacity; the surfaces' blend modes belong to "tmode".
            setObjectOpacity(o, p.f(0));
            break;
        case K_ALPHA:
            o.alpha = p.nonzero(0);
            break;
        case K_LIGHTED:
            // The stored switch is the inverse of the command: "lighted 1" clears unlit.
            o.unlit = !p.nonzero(0);
            break;
        case K_SMOOTH:
            o.smooth = p.nonzero(0);
            break;
        case K_FOG:
            o.fog = p.nonzero(0);
            break;
        case K_DRAWMODE:
            o.drawMode = p.nonzero(0) ? GL_TRIANGLES : GL_LINES;
            break;
        case K_LMMODE:
            o.lmmode = p.nonzero(0);
            break;
        case K_ENVMODE:
            o.envmode = p.nonzero(0);
            break;
        case K_BUMPLEVEL:
            o.bumpLevel = p.f(0);
            break;
        case K_TEXTURE:
            setTextureKind(e, o, p.i(0), TEXTURE_KIND_BASE);
            break;
        case K_DEFTEX:
            setTextureKind(e, o, p.i(0), p.i(1));
            break;
        case K_MATTEX: {
            Material* m = materialOf(o, p.i(0), p.i(1));
            int32_t slot = p.i(2);
            // Slot 0 is accepted if in use. An unknown material, or a slot that is out of range or
            // empty, leaves everything as it was. Unlike setTextureKind, this does not check for
            // texture coordinates.
            if (m && slot >= 0 && slot < textureSlotCapacity && e.textures[slot].used)
                m->baseTexture = static_cast<int16_t>(slot);
            break;
        }
        case K_MATCOLR:
            setMaterialColor(o, p.i(0), p.i(1), p.f(2), -1, -1, -1);
            break;
        case K_MATCOLG:
            setMaterialColor(o, p.i(0), p.i(1), -1, p.f(2), -1, -1);
            break;
        case K_MATCOLB:
            setMaterialColor(o, p.i(0), p.i(1), -1, -1, p.f(2), -1);
            break;
        case K_MATCOLA:
            setMaterialColor(o, p.i(0), p.i(1), -1, -1, -1, p.f(2));
            break;
        case K_CULL:
            setCullMode(e, o, p.i(0));
            break;
        case K_TEST:
            o.test = p.nonzero(0);
            break;
        case K_MASK:
            o.mask = p.nonzero(0);
            break;
        case K_TRANSP:
            o.transp = p.nonzero(0);
            break;
        case K_TMODE: {
            int32_t surface = p.i(0), mode = p.i(1);
            // The keep value is filtered out here and never stored as a surface's mode.
            if (mode == blendModeKeep) break;
            if (surface == -1)
                for (int s = 0; s < o.surfaceCount; ++s) o.surfaces[s].blendMode = mode;
            else if (surface >= 0 && surface < o.surfaceCount)
                o.surfaces[surface].blendMode = mode;
            break;
        }
        // Changes nothing, but having a case keeps the name from reaching default, which reports
        // it as unknown.
        case K_RANGE:
            break;
        case K_POSITION:
        case K_ROTATION: {
            const float v[3] = {p.f(0), p.f(1), p.f(2)};
            // The null argument makes placeObject keep the other half of the placement.
            placeObject(o, k == K_POSITION ? v : nullptr, k == K_ROTATION ? v : nullptr);
            break;
        }
        case K_SCALE:
            scaleMesh(e, o, p.f(0), p.f(0), p.f(0));
            break;
        case K_MATRIX:
            o.useMatrixScale = p.nonzero(0);
            // The factors are overwritten even when the switch is being turned off, so an earlier
            // scale does not survive "matrix 0".
            for (int i = 0; i < 3; ++i) o.matrixScale[i] = p.f(1 + i);
            break;
        case K_FIXED:
            // Clamping keeps large values large: 65536 becomes 32767, still fixed to the screen,
            // where a plain cast would wrap it to 0, placed in the scene.
            o.fixed = clampToInt16(p.i(0));
            break;
        case K_LMRESET:
            forEachMaterial(o, [](Surface&, Material& m) {
                delete[] m.lightMapData;
                // The null matters: releaseMesh deletes this pointer again later.
                m.lightMapData = nullptr;
            });
            break;
        case K_VERTEX:
            // A single vertex is the range from v to v + 1. The sum is made in 64 bits because the
            // largest 32-bit index would overflow; setVertexRange then rejects it.
            for (int axis = 0; axis < 3; ++axis)
                setVertexRange(o, p.i(0), int64_t{p.i(0)} + 1, axis, p.f(1 + axis));
            break;
        case K_X_VALUE:
        case K_Y_VALUE:
        case K_Z_VALUE:
            // The axis is the distance from the X keyword, so X, Y and Z must stay adjacent and in
            // this order in OBJECT_KEYWORDS: K_Z_VALUE gives 2. The array commands below depend on
            // the same rule.
            setVertexRange(o, p.i(0), int64_t{p.i(0)} + 1, k - K_X_VALUE, p.f(1));
            break;
        case K_X_ARRAY:
        case K_Y_ARRAY:
        case K_Z_ARRAY:
            // The second value is exclusive: 0 and 10 change vertices 0..9.
            setVertexRange(o, p.i(0), p.i(1), k - K_X_ARRAY, p.f(2));
            break;
        case K_SHADER:
        case K_VPROG:
        case K_FPROG:
        case K_GLSL:
            assignProgram(e, o, k, p.f(0));
            break;
        default:
            // Means only that no keyword matched. A known command whose indices were ignored still
            // returns 0.
            return 1;
    }
    return 0;
}

// Built from the same table that runObjectCommand matches against, so a keyword added there shows
// up in script checking without further work.
KeywordList objectCommandKeywords() { return keywordList(objectKeywords, objectKeywordsValues); }
