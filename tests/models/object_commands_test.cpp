// The object commands, on meshes built in the test.
#include "models/object_commands.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/engine.h"
#include "models/mesh.h"
#include "models/object.h"
#include "resources/programs.h"
#include "script/command.h"
#include "tests/models/mesh_builder.h"

namespace {

// Runs object commands by name on a mesh of two surfaces and checks what they change in the
// object, its materials and vertices, and the engine's texture and program tables. SetUp builds
// the mesh, run packs a name and up to four numbers into a Command, and the tests then read the
// fields directly. State carries over from one run to the next within a test, so many expectations
// rest on the commands before them. Numbers out of range are expected to change nothing.
class ObjectCommands : public ::testing::Test {
protected:
    void SetUp() override {
        e = std::make_unique<Engine>();
        o = quad();
        // Surface 1 gets two materials where surface 0 has one, so material index 1 is valid on
        // surface 1 only.
        addSurface(*o, {0, 0, 0, 2, 0, 0, 0, 2, 0}, {{0, 1, 2}, {0, 2, 1}});
        computeNormals(*e, *o);
        // Cleared so that a test can see a command raise it again.
        o->update = false;
    }
    int run(const char* name, float a = 0, float b = 0, float c = 0, float d = 0) {
        Command cmd;
        std::snprintf(cmd.name, sizeof cmd.name, "%s", name);
        cmd.args[0] = a;
        cmd.args[1] = b;
        cmd.args[2] = c;
        cmd.args[3] = d;
        // Preset to a value the command must overwrite: each run, an unknown name included, has to
        // leave 0 here.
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
    // Element 14 is the z translation of a column-major matrix, so the command has to rebuild the
    // matrix as well as store the position.
    EXPECT_FLOAT_EQ(o->modelMatrix[14], -3);
    run("rotation", 0, 90, 0);
    EXPECT_FLOAT_EQ(o->rotation[1], 90);
    // A quarter turn about y puts -sin 90 = -1 in the third row of the first column.
    EXPECT_NEAR(o->modelMatrix[2], -1, 1e-6);
    run("active", 1);
    EXPECT_TRUE(o->active);
    run("active", 0.9f);
    EXPECT_FALSE(o->active) << "0.9 truncates to 0";
    run("lighted", 0.5f);
    EXPECT_FALSE(o->unlit);
    run("drawmode", 0);
    EXPECT_EQ(o->drawMode, static_cast<GLenum>(GL_LINES));
    run("fixed", 2.7f);
    EXPECT_EQ(o->fixed, 2);
    run("matrix", 1, 2, 3, 4);
    EXPECT_TRUE(o->useMatrixScale);
    expectVec(o->matrixScale, 2, 3, 4, "matrix scale");
    // A known command returns 0 and an unknown name 1, which lets a caller tell them apart.
    EXPECT_EQ(run("range", 1, 2, 3), 0);
    EXPECT_EQ(run("dance"), 1);
}

TEST_F(ObjectCommands, CullCycle) {
    // The outcome depends on the winding already set: cull 0 on a counter-clockwise object gives
    // 2, while cull 0 after cull 1 goes from clockwise back to counter-clockwise.
    run("cull", 0);
    EXPECT_EQ(o->frontFace, 2u) << "a new object already winds counter-clockwise";
    EXPECT_FALSE(o->test);
    o->test = true;
    o->frontFace = GL_CCW;
    run("cull", 1);
    EXPECT_EQ(o->frontFace, static_cast<GLenum>(GL_CW));
    run("cull", 0);
    EXPECT_EQ(o->frontFace, static_cast<GLenum>(GL_CCW));
    EXPECT_TRUE(o->test);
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
    run("matcola", 1, 0, 0.5f);
    EXPECT_TRUE(o->surfaces[1].materials[0].translucent);
    EXPECT_FALSE(o->surfaces[1].materials[1].translucent);
    // Surfaces that do not exist are ignored with code 0. 1e10 does not fit an int32_t, and
    // converting such a float is undefined in C++, so the range has to be checked before the
    // conversion.
    for (float s : {-1.0f, 2.0f, 1e10f}) EXPECT_EQ(run("matcolr", s, 0, 0.1f), 0);
    EXPECT_EQ(run("matcolr", 0, 1, 0.1f), 0) << "surface 0 has one material";
    EXPECT_FLOAT_EQ(o->surfaces[0].materials[0].diffuse[0], 0.5f);
    run("diffuse", 0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(o->surfaces[1].materials[1].diffuse[2], 0.3f);
    EXPECT_FLOAT_EQ(o->surfaces[1].materials[1].diffuse[3], 1) << "alpha untouched";
}

TEST_F(ObjectCommands, BlendModes) {
    // Surface -1 addresses both surfaces, while -2 and 2 further down address none.
    run("tmode", -1, 6);
    EXPECT_EQ(o->surfaces[0].blendMode, 6);
    EXPECT_EQ(o->surfaces[1].blendMode, 6);
    run("tmode", 0, 9);
    EXPECT_EQ(o->surfaces[0].blendMode, 6) << "mode 9 is ignored";
    run("tmode", 1, 2);
    EXPECT_EQ(o->surfaces[1].blendMode, 2);
    run("tmode", 2, 3);
    run("tmode", -2, 3);
    EXPECT_EQ(o->surfaces[0].blendMode, 6);
    EXPECT_EQ(o->surfaces[1].blendMode, 2);
}

TEST_F(ObjectCommands, ScaleAccumulatesAndVertexEditsStayInRange) {
    run("scale", 2);
    run("scale", 2);
    EXPECT_FLOAT_EQ(o->surfaces[0].vertices[3], 4);
    // Surface 1 reaches x = 2, and 2 * 2 * 2 = 8: each scale multiplies the vertices as they
    // stand.
    EXPECT_FLOAT_EQ(o->localBox[1][0], 8) << "bounds follow the scale";
    run("vertex", 1, 7, 8, 9);
    expectVec(o->surfaces[0].vertices + 3, 7, 8, 9, "vertex 1");
    run("y_value", 2, -5);
    EXPECT_FLOAT_EQ(o->surfaces[0].vertices[7], -5);
    // The two numbers are a first vertex and an end that is not included: 0, 4 covers vertices 0
    // to 3. That is why 3, 3 and 2, 1 below write nothing, and 0, 5 is refused whole instead of
    // being cut to the four vertices.
    run("z_array", 0, 4, 1.5f);
    for (int v = 0; v < 4; ++v) EXPECT_FLOAT_EQ(o->surfaces[0].vertices[3 * v + 2], 1.5f);
    run("x_array", 3, 3, 42);
    run("x_array", 2, 1, 42);
    run("x_array", 0, 5, 42);  // past the last vertex: refused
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
    run("deftex", 5, 2);
    EXPECT_EQ(o->surfaces[0].materials[0].lightTexture, 5);
    run("texture", 255);
    run("texture", -1);
    run("mattex", 0, 0, 7);
    EXPECT_EQ(o->surfaces[0].materials[0].baseTexture, 5);
    e->textures[7].used = true;
    run("mattex", 0, 0, 7);
    EXPECT_EQ(o->surfaces[0].materials[0].baseTexture, 7);
    run("mattex", 3, 0, 5);
    // Back to 5, so that the next texture command shows a skipped surface 0 (still 5) beside a
    // changed surface 1 (7).
    run("mattex", 0, 0, 5);
    o->surfaces[0].texCoordCount = 0;
    run("texture", 7);
    EXPECT_EQ(o->surfaces[0].materials[0].baseTexture, 5) << "untextured surfaces are skipped";
    EXPECT_EQ(o->surfaces[1].materials[0].baseTexture, 7);
}

TEST_F(ObjectCommands, ProgramsAreAttachedOnlyWhenLoadedAsTheirKind) {
    // Without a context the table is only bookkeeping: no GL call is made.
    e->programs.entries[0] = LoadedProgram{3, PROGRAM_GLSL, 0};
    e->programs.entries[1] = LoadedProgram{4, PROGRAM_ARB_FRAGMENT, 0};
    e->programs.count = 2;
    run("glsl", 3);
    EXPECT_EQ(o->glslProgram, 3);
    EXPECT_EQ(findProgram(*e, 3, PROGRAM_GLSL)->users, 1);
    run("glsl", 9);
    EXPECT_EQ(o->glslProgram, 3) << "a name never loaded is refused";
    run("vprog", 4);
    EXPECT_EQ(o->vertexProgram, -1) << "a fragment program is no vertex program";
    run("fprog", 4);
    EXPECT_EQ(o->fragmentProgram, 4);
    run("vprog", -2);
    EXPECT_EQ(o->vertexProgram, -1);
    run("glsl", -5);
    EXPECT_EQ(o->glslProgram, -1);
    EXPECT_EQ(findProgram(*e, 3, PROGRAM_GLSL), nullptr) << "its last holder let go";
    // Program 4 is the one entry left; releasing the object drops its only user and empties the
    // table.
    releaseObject(*e, *o);
    EXPECT_EQ(e->programs.count, 0);
    e->programs.entries[0] = LoadedProgram{6, PROGRAM_ARB_VERTEX, 0};
    e->programs.count = 1;
    // The entry has a matching number and kind, which leaves this switch as the cause of the
    // refusal.
    e->programsAvailable = false;
    run("shader", 6);
    EXPECT_EQ(o->vertexProgram, -1);
}

}  // namespace
