// Mesh preparation and the object commands, on meshes built in the test.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>

#include "engine/engine.h"
#include "models/mesh.h"
#include "models/object.h"
#include "models/object_commands.h"
#include "script/command.h"

namespace {

// A surface from vertex positions and per-material triangle index lists.
void addSurface(cObject& o, std::initializer_list<float> positions,
                std::initializer_list<std::initializer_list<uint16_t>> materials) {
    // Makes room for one more surface. The assignment carries over the pointers to the vertex and
    // material arrays, and delete[] gives back the old surface array alone, so those arrays live
    // on in the new one. References to surfaces taken before this call are no longer valid
    // afterwards.
    auto* surfaces = new Surface[o.surfaceCount + 1];
    for (int i = 0; i < o.surfaceCount; ++i) surfaces[i] = o.surfaces[i];
    delete[] o.surfaces;
    o.surfaces = surfaces;
    Surface& s = o.surfaces[o.surfaceCount++];
    s.vertexCount = static_cast<int32_t>(positions.size() / 3);
    s.vertices = new float[positions.size()];
    std::copy(positions.begin(), positions.end(), s.vertices);
    // Zeros until computeNormals fills them; a test that needs normals has to call it.
    s.normals = new float[positions.size()]();
    // One pair per vertex, all (0, 0), makes the surface count as textured. The texture commands
    // skip a surface whose count is 0.
    s.texCoordCount = s.vertexCount;
    s.texCoords = new float[2 * s.vertexCount]();
    s.materialCount = static_cast<int32_t>(materials.size());
    s.materials = new Material[materials.size()];
    int m = 0;
    for (const auto& indices : materials) {
        Material& mat = s.materials[m++];
        mat.faceCount = static_cast<int32_t>(indices.size() / 3);
        mat.indices = new uint16_t[indices.size()];
        std::copy(indices.begin(), indices.end(), mat.indices);
        // Three floats per triangle, which is as many as there are indices: six indices are two
        // triangles and two normals.
        mat.faceNormals = new float[indices.size()]();
        // A middle grey, so that a command setting a component to another value, or leaving it
        // alone, can be told apart. Alpha keeps its default.
        mat.diffuse[0] = mat.diffuse[1] = mat.diffuse[2] = 0.5f;
    }
}

// The mesh arrays hang on the object as raw pointers, so releaseMesh has to run while the object
// still exists.
struct ObjectDeleter {
    void operator()(cObject* o) const {
        releaseMesh(*o);
        delete o;
    }
};
using ObjectPtr = std::unique_ptr<cObject, ObjectDeleter>;

// Unit quad in the z = 0 plane, counter-clockwise seen from +z.
ObjectPtr quad() {
    ObjectPtr o(new cObject);
    // Two triangles along the diagonal from vertex 0 to vertex 2. These two vertices belong to
    // both, the other two to one each.
    addSurface(*o, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2, 0, 2, 3}});
    return o;
}

void expectVec(const float* v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v[0], x, 1e-5) << what;
    EXPECT_NEAR(v[1], y, 1e-5) << what;
    EXPECT_NEAR(v[2], z, 1e-5) << what;
}

TEST(MeshPreparation, QuadNormalsFollowTheWinding) {
    auto e = std::make_unique<Engine>();
    ObjectPtr o = quad();
    computeNormals(*e, *o);
    const Surface& s = o->surfaces[0];
    expectVec(s.materials[0].faceNormals, 0, 0, 1, "face 0");
    expectVec(s.materials[0].faceNormals + 3, 0, 0, 1, "face 1");
    for (int v = 0; v < 4; ++v) expectVec(s.normals + 3 * v, 0, 0, 1, "vertex");
    // Changing the winding recomputes the normals as well: the checks below expect them reversed
    // without another call of computeNormals.
    setCullMode(*e, *o, 1);
    EXPECT_EQ(o->frontFace, static_cast<GLenum>(GL_CW));
    expectVec(s.materials[0].faceNormals, 0, 0, -1, "clockwise face");
    expectVec(s.normals + 6, 0, 0, -1, "clockwise vertex");
}

TEST(MeshPreparation, SharedVertexAveragesWithoutRenormalising) {
    auto e = std::make_unique<Engine>();
    ObjectPtr o(new cObject);
    // Two perpendicular triangles sharing vertex 0: one in z = 0, one in x = 0.
    addSurface(*o, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {{0, 1, 2}, {0, 2, 3}});
    computeNormals(*e, *o);
    const float* n = o->surfaces[0].normals;
    // The face normals are (0, 0, 1) and (1, 0, 0). Their average (0.5, 0, 0.5) has the length
    // sqrt(0.5), about 0.707; a normalised result would have 1.
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), std::sqrt(0.5f), 1e-5);
}

TEST(MeshPreparation, BoundsUseTruncatedCoordinatesInCornerOrder) {
    ObjectPtr small(new cObject);
    // Each coordinate lies between 0 and 1 and loses its fraction, 0.99 included, so the box
    // shrinks to a point.
    addSurface(*small, {0.1f, 0.2f, 0.3f, 0.99f, 0.5f, 0.7f, 0.4f, 0.9f, 0.0f}, {{0, 1, 2}});
    computeBounds(*small);
    for (int c = 0; c < 8; ++c) expectVec(small->localBox[c], 0, 0, 0, "sub-unit box");

    ObjectPtr o(new cObject);
    addSurface(*o, {-1.5f, 2.7f, 3.2f, 4.9f, -2.2f, -0.5f}, {{0, 1, 0}});
    // A surface without materials or faces still counts: the bounds come from the vertices, not
    // from the triangles.
    addSurface(*o, {10, 0, 0}, {});
    computeBounds(*o);
    // Surface 0: x -1..4, y -2..2, z 0..3 (-0.5 truncates to 0).
    const float(*b)[3] = o->surfaces[0].localBox;
    // Corner 0 has the least x with the greatest y and z, corner 1 the greatest of all three.
    // Corner 2 goes down to the least y, and corner 7 has the least of all three.
    expectVec(b[0], -1, 2, 3, "corner 0");
    expectVec(b[1], 4, 2, 3, "corner 1");
    expectVec(b[2], 4, -2, 3, "corner 2");
    expectVec(b[7], -1, -2, 0, "corner 7");
    // The greatest x is 10 from the second surface, while y = 2 and z = 3 come from the first.
    expectVec(o->localBox[1], 10, 2, 3, "object box joins the surfaces");

    ObjectPtr empty(new cObject);
    // With no surface to widen the box, corner 1 keeps the value its maxima start from.
    computeBounds(*empty);
    expectVec(empty->localBox[1], -65535, -65535, -65535, "no surfaces: inverted box");
}

TEST(MeshPreparation, TangentsOnlyForNormalMappedObjects) {
    auto e = std::make_unique<Engine>();
    ObjectPtr o = quad();
    float* uv = o->surfaces[0].texCoords;
    const float coords[] = {0, 0, 1, 0, 1, 1, 0, 1};
    // Each vertex takes its x and y as its texture pair, so the texture lies on the quad without
    // distortion.
    std::copy(coords, coords + 8, uv);
    computeNormals(*e, *o);
    EXPECT_EQ(o->surfaces[0].materials[0].tangents, nullptr);
    o->normalMapped = true;
    // Two switches are needed, the object's normalMapped and the engine's normalMaps. With the
    // engine's one off the call must not allocate anything.
    e->normalMaps = false;
    computeTangentSpace(*e, *o);
    EXPECT_EQ(o->surfaces[0].materials[0].tangents, nullptr);
    e->normalMaps = true;
    computeTangentSpace(*e, *o);
    const Material& m = o->surfaces[0].materials[0];
    ASSERT_NE(m.tangents, nullptr);
    // Tangents and binormals are stored per triangle corner, not per vertex: two triangles have
    // six, though the quad has four vertices.
    for (int corner = 0; corner < 6; ++corner) {
        const float* t = m.tangents + 3 * corner;
        const float* b = m.binormals + 3 * corner;
        // The frame is right-handed about the normal (0, 0, 1).
        EXPECT_GE(t[0] * b[1] - t[1] * b[0], 0) << corner;
        // The absolute components of a unit vector add up to 1 only if it lies along an axis, as
        // the tangent of this quad must.
        EXPECT_NEAR(std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]), 1, 1e-5) << corner;
        EXPECT_NEAR(t[2], 0, 1e-5);
    }
}

class ObjectCommands : public ::testing::Test {
protected:
    // Surface 0 is the quad with one material. Surface 1 is a triangle with two materials that
    // wind in opposite directions, so commands with a surface and a material argument have valid
    // and invalid pairs to meet. update is cleared so that a test can see a command set it.
    void SetUp() override {
        e = std::make_unique<Engine>();
        o = quad();
        addSurface(*o, {0, 0, 0, 2, 0, 0, 0, 2, 0}, {{0, 1, 2}, {0, 2, 1}});
        computeNormals(*e, *o);
        o->update = false;
    }
    // Runs one command with up to four arguments and returns its code: 0 for a known name, 1 for
    // an unknown one. Arguments out of range still give 0, so tests look at the object to see
    // whether they were refused.
    int run(const char* name, float a = 0, float b = 0, float c = 0, float d = 0) {
        Command cmd;
        std::snprintf(cmd.name, sizeof cmd.name, "%s", name);
        cmd.args[0] = a;
        cmd.args[1] = b;
        cmd.args[2] = c;
        cmd.args[3] = d;
        // Starts at 9, so the check for 0 proves that the command wrote it, for unknown names too.
        int32_t out = 9;
        int code = runObjectCommand(*e, *o, cmd, out);
        EXPECT_EQ(out, 0);
        return code;
    }
    std::unique_ptr<Engine> e;
    ObjectPtr o;
};

TEST_F(ObjectCommands, PlacementAndSwitches) {
    EXPECT_EQ(run("position", 1, 2, 3), 0);
    expectVec(o->position, 1, 2, -3, "position z negated");
    EXPECT_TRUE(o->update);
    // The matrix is stored by columns, as OpenGL takes it, so entry 14 is the z of the
    // translation.
    EXPECT_FLOAT_EQ(o->modelMatrix[14], -3);
    run("rotation", 0, 90, 0);
    EXPECT_FLOAT_EQ(o->rotation[1], 90);
    // Entry 2 is the third row of the first column, -sin(90) = -1 for a turn about y.
    EXPECT_NEAR(o->modelMatrix[2], -1, 1e-6);
    run("active", 1);
    EXPECT_TRUE(o->active);
    run("active", 0.9f);
    EXPECT_FALSE(o->active) << "0.9 truncates to 0";
    // Unlike active above, a fraction of 0.5 is not cut to "off" here: the object stays lit.
    run("lighted", 0.5f);
    EXPECT_FALSE(o->unlit);
    run("drawmode", 0);
    EXPECT_EQ(o->drawMode, static_cast<GLenum>(GL_LINES));
    run("fixed", 2.7f);
    EXPECT_EQ(o->fixed, 2);
    // The first argument is the switch and the other three are the scale.
    run("matrix", 1, 2, 3, 4);
    EXPECT_TRUE(o->useMatrixScale);
    expectVec(o->matrixScale, 2, 3, 4, "matrix scale");
    EXPECT_EQ(run("range", 1, 2, 3), 0);
    EXPECT_EQ(run("dance"), 1);
}

TEST_F(ObjectCommands, CullCycle) {
    run("cull", 0);
    EXPECT_EQ(o->frontFace, 2u) << "a new object already winds counter-clockwise";
    EXPECT_FALSE(o->test);
    // Sets the state by hand, so that the next two calls can go from counter-clockwise to
    // clockwise and back.
    o->test = true;
    o->frontFace = GL_CCW;
    run("cull", 1);
    EXPECT_EQ(o->frontFace, static_cast<GLenum>(GL_CW));
    run("cull", 0);
    EXPECT_EQ(o->frontFace, static_cast<GLenum>(GL_CCW));
    EXPECT_TRUE(o->test);
    // The winding is counter-clockwise again, as it was at the first call, and the result is the
    // same 2.
    run("cull", 5);
    EXPECT_EQ(o->frontFace, 2u);
}

TEST_F(ObjectCommands, BlendAndTranslucency) {
    run("blend", 0.5f);
    for (int s = 0; s < 2; ++s)
        for (int m = 0; m < o->surfaces[s].materialCount; ++m) {
            EXPECT_FLOAT_EQ(o->surfaces[s].materials[m].diffuse[3], 0.5f);
            EXPECT_TRUE(o->surfaces[s].materials[m].translucent);
        }
    EXPECT_TRUE(o->alpha);
    // Full opacity returns to diffuse alpha, but the mark for the translucent pass is not taken
    // back.
    run("blend", 1);
    EXPECT_FLOAT_EQ(o->surfaces[1].materials[1].diffuse[3], 1);
    EXPECT_TRUE(o->surfaces[1].materials[1].translucent) << "stays in the translucent pass";
}

TEST_F(ObjectCommands, MaterialColoursAndIndices) {
    run("matcolr", 1, 1, -1);
    EXPECT_FLOAT_EQ(o->surfaces[1].materials[1].diffuse[0], 0.5f) << "-1 keeps the component";
    run("matcolg", 1, 1, 0.25f);
    EXPECT_FLOAT_EQ(o->surfaces[1].materials[1].diffuse[1], 0.25f);
    EXPECT_FALSE(o->surfaces[1].materials[1].translucent);
    // An alpha below 1 marks this one material translucent and leaves its neighbour alone.
    run("matcola", 1, 0, 0.5f);
    EXPECT_TRUE(o->surfaces[1].materials[0].translucent);
    EXPECT_FALSE(o->surfaces[1].materials[1].translucent);
    // 1e10 does not fit in a 32-bit integer, so the range has to be tested before the float is
    // converted. Such calls are ignored without an error code.
    for (float s : {-1.0f, 2.0f, 1e10f}) EXPECT_EQ(run("matcolr", s, 0, 0.1f), 0);
    EXPECT_EQ(run("matcolr", 0, 1, 0.1f), 0) << "surface 0 has one material";
    EXPECT_FLOAT_EQ(o->surfaces[0].materials[0].diffuse[0], 0.5f);
    run("diffuse", 0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(o->surfaces[1].materials[1].diffuse[2], 0.3f);
    EXPECT_FLOAT_EQ(o->surfaces[1].materials[1].diffuse[3], 1) << "alpha untouched";
}

TEST_F(ObjectCommands, BlendModes) {
    // Surface -1 stands for all surfaces.
    run("tmode", -1, 6);
    EXPECT_EQ(o->surfaces[0].blendMode, 6);
    EXPECT_EQ(o->surfaces[1].blendMode, 6);
    run("tmode", 0, 9);
    EXPECT_EQ(o->surfaces[0].blendMode, 6) << "mode 9 is ignored";
    run("tmode", 1, 2);
    EXPECT_EQ(o->surfaces[1].blendMode, 2);
    // 2 is one past the last surface, and -2 must not pass for "all" as -1 does.
    run("tmode", 2, 3);
    run("tmode", -2, 3);
    EXPECT_EQ(o->surfaces[0].blendMode, 6);
    EXPECT_EQ(o->surfaces[1].blendMode, 2);
}

TEST_F(ObjectCommands, ScaleAccumulatesAndVertexEditsStayInRange) {
    run("scale", 2);
    run("scale", 2);
    EXPECT_FLOAT_EQ(o->surfaces[0].vertices[3], 4);
    // Surface 1 reached x = 2; doubled twice it reaches 8, the greatest x of the object.
    EXPECT_FLOAT_EQ(o->localBox[1][0], 8) << "bounds follow the scale";
    run("vertex", 1, 7, 8, 9);
    expectVec(o->surfaces[0].vertices + 3, 7, 8, 9, "vertex 1");
    run("y_value", 2, -5);
    EXPECT_FLOAT_EQ(o->surfaces[0].vertices[7], -5);
    run("z_array", 0, 4, 1.5f);
    for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(o->surfaces[0].vertices[3 * v + 2], 1.5f);
    // The second argument is the end of the range and is not part of it: 0, 4 covers the four
    // vertices, while 3, 3 is empty and 2, 1 runs backwards. The value 42 occurs nowhere else, so
    // a single write would show.
    run("x_array", 3, 3, 42);
    run("x_array", 2, 1, 42);
    run("x_array", 0, 5, 42);    // past the last vertex: refused
    run("x_array", -1, 2, 42);
    run("vertex", 4, 1, 1, 1);
    run("x_value", -1, 42);
    for (int v = 0; v < 4; ++v) EXPECT_NE(o->surfaces[0].vertices[3 * v], 42) << v;
    EXPECT_FLOAT_EQ(o->localBox[1][0], 8) << "vertex edits recompute nothing";
}

TEST_F(ObjectCommands, TexturesNeedAUsedSlot) {
    e->textures[5].used = true;
    run("texture", 4);
    EXPECT_EQ(o->surfaces[0].materials[0].baseTexture, 0);
    run("texture", 5);
    EXPECT_EQ(o->surfaces[1].materials[1].baseTexture, 5);
    // The second argument picks the texture layer: 2 sets lightTexture and leaves the base alone.
    run("deftex", 5, 2);
    EXPECT_EQ(o->surfaces[0].materials[0].lightTexture, 5);
    run("texture", 255);
    run("texture", -1);
    // Slot 7 is not in use yet, so the call is ignored; the same call works once the slot is
    // marked.
    run("mattex", 0, 0, 7);
    EXPECT_EQ(o->surfaces[0].materials[0].baseTexture, 5);
    e->textures[7].used = true;
    run("mattex", 0, 0, 7);
    EXPECT_EQ(o->surfaces[0].materials[0].baseTexture, 7);
    run("mattex", 3, 0, 5);
    // Back to 5, so that the skipped surface can be told from one that took texture 7.
    run("mattex", 0, 0, 5);
    o->surfaces[0].texCoordCount = 0;
    run("texture", 7);
    EXPECT_EQ(o->surfaces[0].materials[0].baseTexture, 5) << "untextured surfaces are skipped";
    EXPECT_EQ(o->surfaces[1].materials[0].baseTexture, 7);
}

TEST_F(ObjectCommands, Programs) {
    // Negative numbers of whatever size are stored as -1.
    run("glsl", -5);
    EXPECT_EQ(o->glslProgram, -1);
    run("glsl", 3);
    EXPECT_EQ(o->glslProgram, 3);
    run("fprog", 4);
    EXPECT_EQ(o->fragmentProgram, 4);
    run("vprog", -2);
    EXPECT_EQ(o->vertexProgram, -1);
    e->programsAvailable = false;
    // With programs unavailable the command changes nothing, so the -1 from before remains.
    run("shader", 6);
    EXPECT_EQ(o->vertexProgram, -1);
}

}  // namespace
