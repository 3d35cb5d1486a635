// End to end: the mistakes a new author makes, played by the real binary
// headless on the fixed step. Each says what went wrong, where and (for
// files) what was looked for, on standard output after the message the
// engine has always printed; a headless run whose script failed ends with
// status 3, a bad data folder is refused with status 2.
#include <string>
#include <vector>

#include "tests/support/engine_process.h"

namespace {

class Mistakes : public EngineProcess {
protected:
    Mistakes() { reproducible = true; }

    // A triangle model whose material names a texture that is not there.
    void writeModel() {
        writeFile(
            "box.obj",
            "mtllib box.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl m\nf 1/1 2/2 3/3\n");
        writeFile("box.mtl", "newmtl m\nmap_Kd brick.png\n");
    }
    // `text` with every "{DIR}" replaced by the data folder.
    std::string inFolder(std::string text) const {
        for (size_t at; (at = text.find("{DIR}")) != std::string::npos;) text.replace(at, 5, folder);
        return text;
    }
};

struct MistakeCase {
    const char* what;
    const char* script;
    int status;
    const char* output;  // the whole standard output ({DIR}: the data folder)
};

const MistakeCase mistakeCases[] = {
    {"a load of a name with no file", "x = 1;\nb = load(\"crat\");\nscene stop;\n", 3,
     "script error\nunrecognized command: <crat>\n"
     "line 2: load(\"crat\"): no crat.gfx, crat.3ds, crat.obj, crat.gltf, crat.glb, crat.png, crat.jpg, "
     "crat.vp, crat.fp, "
     "crat.vert "
     "or crat.frag in {DIR}\n"},
    {"a command no keyword of its class matches",
     "b = load(\"box\");\n\nobject b spinn(1, 2);\nscene stop;\n", 3,
     "warning: a model names the texture brick.png, which is not in {DIR} (tried brick, brick.jpg, "
     "brick.png)\n"
     "script error\nunrecognized command: <spinn>\n"
     "line 3: object 0 spinn: the name holds none of the commands active, update, diffuse, ambient, "
     "specular, "
     "blend, alpha, lighted, smooth, fog, drawmode, lmmode, envmode, bumplevel, texture, deftex, mattex, "
     "matcolr, matcolg, matcolb, matcola, cull, test, mask, transp, tmode, range, position, rotation, scale, "
     "matrix, fixed, lmreset, vertex, x_value, y_value, z_value, x_array, y_array, z_array, shader, vprog, "
     "fprog or glsl\n"},
    {"a class that new does not know", "p = new cSpark(-1);\nscene stop;\n", 3,
     "script error\nunrecognized command: <cSpark>\n"
     "line 1: new cSpark: no such class; the classes are cFramer, cDeform, cParticle, cLight, cFlare, "
     "cWater, "
     "cBloom, cGlow, cBlur, cShadow, cCSG, cFluide, cTexgfx, cSkybox or cRad\n"},
    {"a syntax error", "x = 1;\ny = = 2;\nscene stop;\n", 3,
     "Script error\nline 2: syntax error\n2 | y = = 2;\n  |     ^\n"},
    {"a call with the wrong number of arguments, on the same stream",
     "function f(a) { }\nf(1, 2);\nscene stop;\n", 3,
     "Tessark 2.11 - script error\nline 2\nwrong number of arguments in call to 'f' (2 instead of 1)\n"
     "2 | f(1, 2);\n  | ^\n"},
    {"print of a value and of a name", "x = 2.5;\nprint x;\nprint \"hello\";\nprint x * 4;\nscene stop;\n", 0,
     "2.5\nhello\n10\n"},
    {"an unclosed comment", "scene stop;\n/* the rest\nscene color(1, 0, 0);\n", 0,
     "Script warning\nline 2: this comment is not closed: it runs to the end of the file\n2 | /* the rest\n  "
     "| ^\n"},
    {"overlays without the font", "scene geometry 1;\nscene stop;\n", 0,
     "warning: scene geometry without its font: no text shows until font.png and font.fnt are in {DIR}\n"},
    {"a bake with nothing to bake",
     "b = load(\"box\");\nobject b active 1;\nnew cRad;\nradio calc;\nscene stop;\n", 0,
     "warning: a model names the texture brick.png, which is not in {DIR} (tried brick, brick.jpg, "
     "brick.png)\n"
     "warning: radio calc: nothing to bake: no active object is lighted (object N lighted 1;)\n"},
};

TEST_F(Mistakes, EachSaysWhatAndWhereAndEndsAHeadlessRunWithItsStatus) {
    writeModel();
    for (const MistakeCase& c : mistakeCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(play(c.script, std::chrono::seconds(60)), c.status);
        EXPECT_EQ(standardOutput(), inFolder(c.output));
    }
}

TEST_F(Mistakes, ADataFolderThatDoesNotExistIsRefusedWithStatusTwo) {
    const std::string missing = folder + "nothing-here", err = temp.file("refused.txt");
    const std::string command =
        std::string(TESSARK_BINARY) + " --headless --data '" + missing + "' >/dev/null 2>'" + err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("tessark: --data: there is no folder '" + missing + "'\nusage: tessark", 0), 0u)
        << text;
}

}  // namespace
