// End to end: programs loaded from the data folder and attached to objects.
#include <string>

#include "tests/support/engine_process.h"

namespace {

// Each test writes model and program files, has the engine play a script that loads and attaches
// them, then checks pixels of the screens the script saved. What the script learns, such as a
// handle being -1, is turned into a background colour, so the pixels carry it back to the test.
// The quads are diffuse blue where programs must show, so red or green means a program ran and
// blue means none did.
class ProgramRun : public EngineProcess {
protected:
    // Set in the constructor, so it holds before a test body makes its first call to play.
    ProgramRun() { reproducible = true; }
};

// A square from -1 to 1 in x and y, cut along the diagonal from vertex 1 to vertex 3. It has
// neither normals nor texture coordinates.
const char* quadObj = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n";
// Reads no input at all, so lighting, texture and material cannot change the red it writes.
const char* redFragmentProgram = "!!ARBfp1.0\nMOV result.color, {1, 0, 0, 1};\nEND\n";

// At distance 10 with a 60-degree field of view, one unit is 69 pixels.
unsigned column(float x) { return static_cast<unsigned>(600 + 69.3f * x); }

// Four quads in a row at distance 10, x = -3.75, -1.25, 1.25, 3.75.
std::string fourQuads() {
    // The script names the objects a to d from left to right. Centres are 2.5 apart and each quad
    // is 2 wide, which leaves gaps of half a unit between them.
    std::string s;
    const char* names[] = {"a", "b", "c", "d"};
    const char* xs[] = {"-3.75", "-1.25", "1.25", "3.75"};
    for (int i = 0; i < 4; ++i)
        s += std::string(names[i]) + " = load(\"flat\");\nobject " + names[i] + " position(" + xs[i] +
             ", 0, 10);\nobject " + names[i] + " diffuse(0, 0, 1);\nobject " + names[i] + " active 1;\n";
    return s;
}

// Quads a and b get ARB fragment programs, c a GLSL one, and d stays bare as the control.
TEST_F(ProgramRun, LoadedProgramsColourTheObjectsTheyAreAttachedTo) {
    writeFile("flat.obj", quadObj);
    writeFile("red.fp", redFragmentProgram);
    // The kind comes from the text: a fragment program saved as ".vp".
    writeFile("redv.vp", redFragmentProgram);
    writeFile("green.frag", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    // r becomes 1 only when all three handles are non-negative, so a single failed load leaves the
    // background black.
    ASSERT_EQ(play(fourQuads() + "p = load(\"red\");\n"
                                 "q = load(\"redv\");\n"
                                 "g = load(\"green\");\n"
                                 "object a fprog p;\n"
                                 "object b fprog q;\n"
                                 "object c glsl g;\n"
                                 "r = 0;\n"
                                 "if (p >= 0 && q >= 0 && g >= 0) r = 1;\n"
                                 "scene color(r, 0, 0);\n"
                                 "scene save;\n"
                                 "scene stop;\n"),
              0);
    // Column 20 lies outside the quads: the leftmost is centred on column 340 and reaches about 69
    // pixels to each side.
    EXPECT_EQ(pixelAt(1, 20, 20).rgbRed, 255) << "every load gave a program";
    struct Expected {
        float x;
        int red, green, blue;
    } cases[] = {{-3.75f, 255, 0, 0}, {-1.25f, 255, 0, 0}, {1.25f, 0, 255, 0}, {3.75f, 0, 0, 255}};
    for (const Expected& c : cases) {
        // For example, x = 1.25 gives 600 + 86.6, cut to column 686, the middle of quad c.
        RGBQUAD p = pixelAt(1, column(c.x), 400);
        EXPECT_EQ(p.rgbRed, c.red) << "quad at " << c.x;
        EXPECT_EQ(p.rgbGreen, c.green) << "quad at " << c.x;
        EXPECT_EQ(p.rgbBlue, c.blue) << "quad at " << c.x << " (no program left current by the loads)";
    }
}

TEST_F(ProgramRun, FaultyProgramsGiveMinusOneAndSayWhy) {
    writeFile("nohead.vp", "MOV result.color, {1, 0, 0, 1};\nEND\n");
    writeFile("bad.vp", "!!ARBvp1.0\nNOT AN INSTRUCTION;\nEND\n");
    writeFile("broken.frag", "void main() { gl_FragColor = vec4(1.0) + undeclared; }\n");
    // Compiles, but the function it calls is defined nowhere.
    writeFile("unlinked.frag", "vec4 shade();\nvoid main() { gl_FragColor = shade(); }\n");
    // The first three results each take one colour channel. The fourth has no channel left, so a
    // wrong value for d blackens the whole background and fails all three checks below.
    ASSERT_EQ(play("a = load(\"nohead\");\n"
                   "b = load(\"bad\");\n"
                   "c = load(\"broken\");\n"
                   "d = load(\"unlinked\");\n"
                   "scene color(a == -1, b == -1, c == -1);\n"
                   "if (d != -1) scene color(0, 0, 0);\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0);
    // The script creates no object, so this pixel shows the plain background.
    RGBQUAD background = pixelAt(1, 20, 20);
    EXPECT_EQ(background.rgbRed, 255) << "no header";
    EXPECT_EQ(background.rgbGreen, 255) << "rejected ARB text";
    EXPECT_EQ(background.rgbBlue, 255) << "compile error (or link error)";
    std::string err = standardError();
    // The script sees only -1, so the file name in the error output is what tells a user which
    // load failed.
    for (const char* file : {"nohead.vp", "bad.vp", "broken.frag", "unlinked.frag"})
        EXPECT_NE(err.find(file), std::string::npos) << file << " not named on standard error:\n" << err;
}

TEST_F(ProgramRun, ASharedProgramOutlivesOneOfItsObjects) {
    writeFile("flat.obj", quadObj);
    writeFile("red.fp", redFragmentProgram);
    writeFile("green.frag", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    // Each program has two users and loses one: a goes while b still uses p, and c goes while d
    // still uses g.
    ASSERT_EQ(play(fourQuads() + "p = load(\"red\");\n"
                                 "g = load(\"green\");\n"
                                 "object a fprog p;\n"
                                 "object b fprog p;\n"
                                 "object c glsl g;\n"
                                 "object d glsl g;\n"
                                 "delete cObject(a);\n"
                                 "delete cObject(c);\n"
                                 // A name that was never loaded is refused: d keeps its program.
                                 "object d glsl 777;\n"
                                 "scene save;\n"
                                 "scene stop;\n"),
              0);
    // Both survivors are diffuse blue, so blue at 0 shows that their program still replaces the
    // ordinary colour.
    RGBQUAD b = pixelAt(1, column(-1.25f), 400), d = pixelAt(1, column(3.75f), 400);
    EXPECT_EQ(b.rgbRed, 255);
    EXPECT_EQ(b.rgbBlue, 0);
    EXPECT_EQ(d.rgbGreen, 255);
    EXPECT_EQ(d.rgbBlue, 0);
}

TEST_F(ProgramRun, AProgramReceivesTheLightInObjectSpace) {
    writeFile("flat.obj", quadObj);
    // Writes the first local parameter straight out as a colour: x shows as red, y as green, z as
    // blue. Negative components clamp to 0.
    writeFile("lamp.fp", "!!ARBfp1.0\nMOV result.color, program.local[0];\nEND\n");
    // Three saves give screens 1 to 3: before any light exists, with the light above, and with the
    // object turned.
    ASSERT_EQ(play("a = load(\"flat\");\n"
                   "object a position(0, 0, 10);\n"
                   "object a active 1;\n"
                   "p = load(\"lamp\");\n"
                   "object a fprog p;\n"
                   "sleep 150;\nscene save;\nsleep 50;\n"
                   // Half a unit above the object.
                   "l = new cLight(-1);\n"
                   "light l position(0, 0.5, 10);\n"
                   "sleep 150;\nscene save;\nsleep 50;\n"
                   // Turned a quarter about z (the script's z turns the other
                   // way), the object sees the light along its own x: the
                   // turn's inverse acts on the offset, where the turn itself
                   // would give -x.
                   "object a rotation(0, 0, -90);\n"
                   "sleep 150;\nscene save;\nsleep 50;\n"
                   "scene stop;\n"),
              0);
    struct Expected {
        int screen, red, green;
        const char* what;
    } cases[] = {{1, 0, 0, "light 0 empty"}, {2, 0, 128, "light above"}, {3, 128, 0, "object turned"}};
    for (const Expected& c : cases) {
        RGBQUAD p = centre(c.screen);
        EXPECT_NEAR(p.rgbRed, c.red, 2) << c.what;
        EXPECT_NEAR(p.rgbGreen, c.green, 2) << c.what;
        // Light and object share z = 10, so the offset has no z part in any of the three screens.
        EXPECT_EQ(p.rgbBlue, 0) << c.what;
    }
}

}  // namespace
