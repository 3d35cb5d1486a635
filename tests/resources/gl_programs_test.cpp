// Programs with a real context: loading, the table of holders, parameters.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <fstream>
#include <string>

#include "resources/program_file.h"
#include "resources/programs.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

// Runs the program loaders against a live context and checks the engine's table as well as GL's
// own state. The tests write source files into the temporary folder, load them by name without an
// extension, and then look up, attach, detach or set parameters on the result. A loaded program is
// identified by its GL object name, so the same number goes to the engine's functions and straight
// into GL calls. The two static helpers ask GL what is bound, which shows whether a load or a
// parameter call left something behind.
class Programs : public HeadlessGlTest {
protected:
    void write(const std::string& name, const std::string& text) {
        std::ofstream(temp.file(name), std::ios::binary) << text;
    }
    static GLint boundArb(GLenum target) {
        // Starting from -1 means a query that GL rejects fails the comparison with 0 instead of
        // passing as "nothing bound".
        GLint name = -1;
        glGetProgramivARB(target, GL_PROGRAM_BINDING_ARB, &name);
        return name;
    }
    static GLint currentGlsl() {
        GLint name = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &name);
        return name;
    }
};

const char* vertexText = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
const char* fragmentText = "!!ARBfp1.0\nMOV result.color, {1, 0, 0, 1};\nEND\n";
const char* fragmentShader = "void main() { gl_FragColor = vec4(1.0); }\n";

TEST_F(Programs, LoadsEnterTheTableAndLeaveNothingBound) {
    write("v.vp", vertexText);
    write("f.vp", fragmentText);  // kind by text, not by extension
    write("g.frag", fragmentShader);
    int32_t v = loadArbProgram(e(), "v"), f = loadArbProgram(e(), "f"), g = loadGlslProgram(e(), "g");
    ASSERT_NE(v, -1);
    ASSERT_NE(f, -1);
    ASSERT_NE(g, -1);
    EXPECT_NE(findProgram(e(), v, PROGRAM_ARB_VERTEX), nullptr);
    EXPECT_NE(findProgram(e(), f, PROGRAM_ARB_FRAGMENT), nullptr);
    EXPECT_EQ(findProgram(e(), f, PROGRAM_ARB_VERTEX), nullptr);
    EXPECT_NE(findProgram(e(), g, PROGRAM_GLSL), nullptr);
    EXPECT_EQ(boundArb(GL_VERTEX_PROGRAM_ARB), 0);
    EXPECT_EQ(boundArb(GL_FRAGMENT_PROGRAM_ARB), 0);
    EXPECT_EQ(currentGlsl(), 0);
    // A parameter for a loaded program reaches it; one for an unknown name
    // binds nothing.
    setProgramParameter(e(), true, v, 1, 2, 3, 4);
    // GL reads local parameters from the bound program, so v is bound by hand for the query and
    // released again before the later check that nothing is bound.
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(v));
    float local[4] = {};
    glGetProgramLocalParameterfvARB(GL_VERTEX_PROGRAM_ARB, 0, local);
    glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
    EXPECT_EQ(local[2], 3.0f);
    setProgramParameter(e(), true, v + 100, 1, 2, 3, 4);
    EXPECT_EQ(boundArb(GL_VERTEX_PROGRAM_ARB), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Programs, FailuresGiveMinusOneAndKeepNothing) {
    write("bad.vp", "!!ARBvp1.0\nBOGUS;\nEND\n");
    write("none.fp", "no header here");
    write("broken.vert", "void main() { gl_Position = undeclared; }\n");
    // The padding alone fills programFileCap, so header and END push the file over the cap.
    write("big.vp", "!!ARBvp1.0\n" + std::string(programFileCap, ' ') + "END\n");
    write("only.txt", "");
    EXPECT_EQ(loadArbProgram(e(), "bad"), -1);
    EXPECT_EQ(loadArbProgram(e(), "none"), -1);
    EXPECT_EQ(loadGlslProgram(e(), "broken"), -1);
    EXPECT_EQ(loadArbProgram(e(), "big"), -1);
    EXPECT_EQ(loadArbProgram(e(), "missing"), -1);
    EXPECT_EQ(loadGlslProgram(e(), "missing"), -1);
    EXPECT_EQ(e().programs.count, 0);
    EXPECT_EQ(boundArb(GL_VERTEX_PROGRAM_ARB), 0);
}

TEST_F(Programs, AProgramIsDeletedWhenItsLastHolderLetsGo) {
    write("g.frag", fragmentShader);
    int32_t g = loadGlslProgram(e(), "g");
    ASSERT_NE(g, -1);
    int32_t first = -1, second = -1, vertexField = -1;
    ASSERT_TRUE(attachProgram(e(), first, PROGRAM_GLSL, g));
    ASSERT_TRUE(attachProgram(e(), second, PROGRAM_GLSL, g));
    // A refused attach must leave the field's present program alone; second is checked against g
    // below.
    EXPECT_FALSE(attachProgram(e(), second, PROGRAM_GLSL, g + 50)) << "a name never loaded";
    EXPECT_FALSE(attachProgram(e(), vertexField, PROGRAM_ARB_VERTEX, g)) << "loaded as another kind";
    EXPECT_EQ(second, g);
    detachProgram(e(), first, PROGRAM_GLSL);
    EXPECT_EQ(first, -1);
    EXPECT_TRUE(glIsProgram(static_cast<GLuint>(g))) << "still held by the second field";
    detachProgram(e(), second, PROGRAM_GLSL);
    // GL deletes a program at once only if it is not current, so this also relies on nothing
    // having g in use.
    EXPECT_FALSE(glIsProgram(static_cast<GLuint>(g)));
    EXPECT_EQ(findProgram(e(), g, PROGRAM_GLSL), nullptr);
}

TEST_F(Programs, WithoutProgramSupportEveryLoadGivesMinusOne) {
    write("v.vp", vertexText);
    write("g.frag", fragmentShader);
    // Both files are valid, so only this flag can make the loads fail.
    e().programsAvailable = false;
    EXPECT_EQ(loadArbProgram(e(), "v"), -1);
    EXPECT_EQ(loadGlslProgram(e(), "g"), -1);
    EXPECT_EQ(e().programs.count, 0);
}

}  // namespace
