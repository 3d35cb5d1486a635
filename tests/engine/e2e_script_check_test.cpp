// End to end: "tessark --check" on scripts a new author writes. It needs no
// display; each finding is "script.txt:LINE:COLUMN: error|warning: ..."
// followed by the source line and a caret, and the status is 0 without
// errors (warnings allowed) and 1 with any.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"

namespace {

// Runs the engine binary through the shell as a script checker and compares its exit status and
// printed findings with expected lines. Check adds one helper to the shared fixture: it saves a
// script into the data folder, runs the binary on that folder and hands back what was printed. One
// test loops over the rows of checkCases; the others cover the caret line, a folder without a
// script and the help text. The last two build their own commands, since the helper would first
// write a script.
class Check : public EngineProcess {
protected:
    // Runs the checker on the data folder; its exit status and standard output.
    int check(const std::string& script, std::string* out) {
        // Each call overwrites the script but leaves the folder's other files alone, so a model
        // written once serves a whole loop of calls.
        writeFile("script.txt", script);
        const std::string file = temp.file("check.txt");
        // The order of the redirections matters: 2>&1 comes after the file, so both streams land
        // in it and text on standard error is compared too.
        const std::string command =
            std::string(TESSARK_BINARY) + " --check --data '" + folder + "' >'" + file + "' 2>&1 </dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(file);
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // std::system returns a wait status, not an exit code, so it has to be unpacked. No test
        // expects -1, so an abnormal end cannot pass.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

struct CheckCase {
    // Goes into the trace of a failure, which is how a failing row is told from the others.
    const char* what;
    const char* script;
    int status;
    // Compared whole and in order, even for two findings at the same position. {DIR} stands for
    // the data folder, whose path is known only at run time.
    std::vector<std::string> findings;  // the "script.txt:..." lines, in order
};

// Lines and columns count from 1. In "radio litpower 2;" radio takes columns 1 to 5 and litpower 7
// to 14, so the 2 is at column 16 and, on the second line, gives 2:16. For a load the column is
// that of the first character inside the quotes, 11 in the crat row. A command matches when its
// name contains a command word: transparency contains transp and only warns, while colour does not
// contain color and is an error.
const CheckCase checkCases[] = {
    {"a clean script",
     "scene color(0.2, 0.3, 0.5);\nbox = load(\"box\");\nobject box position(0, 0, 40);\n"
     "object box active 1;\nframer 0 totalkeys(3, 100);\nnew cRadio;\nradio litpower(2);\n",
     0,
     {}},
    {"a syntax error: a form the class does not take",
     "x = 1;\nradio litpower 2;\n",
     1,
     {"script.txt:2:16: error: syntax error"}},
    {"a command word inside a longer name",
     "box = load(\"box\");\nobject box transparency 0.5;\n",
     0,
     {"script.txt:2:12: warning: 'transparency' runs as the object command 'transp': the first command word "
      "found anywhere in the name wins"}},
    {"a command no word of its class matches",
     "scene colour(1, 0, 0);\n",
     1,
     {"script.txt:1:7: error: scene colour: the name holds none of the commands start, stop, draw, fogrange, "
      "fogcolor, fov, clip, camera, color, fade, size, save, cleanup, swaptex, geometry, wantfps, setspin, "
      "spincam, position, rotation, tfilter, transp, keybd, speed, focus, collide, cubemap, shader, vprog, "
      "fprog, glsl, shadparm, vpparm or fpparm"}},
    {"a class new does not know",
     "\nl = new cLamp(-1);\n",
     1,
     {"script.txt:2:9: error: new cLamp: no such class; the classes are cFramer, cDeform, cParticle, cLight, "
      "cFlare, cWater, cBloom, cGlow, cBlur, cShadow, cCSG, cFluide, cTexgfx, cSkybox or cRad"}},
    {"a load with no file",
     "t = load(\"crat\");\n",
     1,
     {"script.txt:1:11: error: load(\"crat\"): no crat.gfx, crat.3ds, crat.obj, crat.gltf, crat.glb, "
      "crat.png, crat.jpg, crat.vp, "
      "crat.fp, crat.vert or crat.frag in {DIR}"}},
    {"a sky box without its images",
     "s = new cSkybox;\nskybox(\"sky\");\n",
     1,
     {"script.txt:2:9: error: skybox(\"sky\"): no image sky_top in {DIR}, and no command active, size, "
      "rotation or color"}},
    {"too few values, with and without a slot",
     "box = load(\"box\");\nobject box position(0, 0);\nbloom 0 color(1, 1, 1);\nscene fade(1, 1, 1, 1);\n"
     "radio lmoangle(3);\n",
     1,
     {"script.txt:2:12: error: position takes 3 values, not 2",
      "script.txt:3:9: error: color takes 4 values, not 3",
      "script.txt:4:7: error: fade takes 5 values, not 4",
      "script.txt:5:7: error: lmoangle takes 2 values, not 1"}},
    {"too many values",
     "light 0 active(1, 0, 0);\nscene wantfps(60, 1);\n",
     1,
     {"script.txt:1:9: error: active takes 1 value, not 3",
      "script.txt:2:7: error: wantfps takes 1 value, not 2"}},
    {"a range: both its ends pass, one past either end does not",
     "box = load(\"box\");\nobject box matrix 0;\nobject box matrix(1, 2, 2, 2);\nobject box matrix;\n"
     "shadow 0 active;\nshadow 0 active 1;\nshadow 0 active(1, 1);\n",
     1,
     {"script.txt:4:12: error: matrix takes 1 to 4 values, not 0",
      "script.txt:7:10: error: active takes 0 to 1 values, not 2"}},
    {"a command that reads no value, given some",
     "scene save 1;\nwater 0 sorttriangles(1, 2);\nscene save;\n",
     1,
     {"script.txt:1:7: error: save takes 0 values, not 1",
      "script.txt:2:9: error: sorttriangles takes 0 values, not 2"}},
    {"a longer name is held to the count of the command it runs",
     "box = load(\"box\");\nobject box setposition(1, 2);\n",
     1,
     {"script.txt:2:12: error: position takes 3 values, not 2",
      "script.txt:2:12: warning: 'setposition' runs as the object command 'position': the first command word "
      "found anywhere in the name wins"}},
    {"a command word the lexer keeps as a key word: only a longer name reaches it, without a warning",
     "l = new cLight(-1);\nlight l toobject 0;\nf = new cFramer(0);\nframer f setobject 0;\n",
     0,
     {}},
    {"a wrong number of arguments and an unclosed comment",
     "function f(a) { }\nf(1, 2);\nx = 1; /* the end\n",
     1,
     {"script.txt:2:1: error: wrong number of arguments in call to 'f' (2 instead of 1)",
      "script.txt:3:8: warning: this comment is not closed: it runs to the end of the file"}},
    {"several, in the order of the script",
     "a = load(\"nope\");\nlight 0 shine 1;\nx = = 2;\n",
     1,
     {"script.txt:1:11: error: load(\"nope\"): no nope.gfx, nope.3ds, nope.obj, nope.gltf, nope.glb, "
      "nope.png, nope.jpg, nope.vp, "
      "nope.fp, nope.vert or nope.frag in {DIR}",
      "script.txt:2:9: error: light shine: the name holds none of the commands active, diffuse, ambient, "
      "specular, position, object, exponent, cutoff, attenuation or direction",
      "script.txt:3:5: error: syntax error"}},
};

TEST_F(Check, ATableOfBrokenAndCleanScripts) {
    // Lets load("box") succeed in the rows that use it; without the file they would report a
    // failed load as well.
    writeFile("box.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    for (const CheckCase& c : checkCases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(check(c.script, &out), c.status) << out;
        std::vector<std::string> findings;
        size_t at = 0;
        // Takes the output line by line and keeps only the finding lines, so the source and caret
        // lines under them do not count here.
        for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string line = out.substr(at, end - at);
            if (line.rfind("script.txt:", 0) == 0) findings.push_back(line);
        }
        std::vector<std::string> expected;
        for (std::string f : c.findings) {
            // Works on a copy, as the table is const. The 5 is the length of {DIR}, and the search
            // starts over after each replacement until no mark is left.
            for (size_t p; (p = f.find("{DIR}")) != std::string::npos;) f.replace(p, 5, folder);
            expected.push_back(f);
        }
        EXPECT_EQ(findings, expected) << out;
    }
}

TEST_F(Check, EachFindingShowsItsLineWithACaretUnderTheColumn) {
    std::string out;
    EXPECT_EQ(check("x = 1;\n\tobject x bogus(1, 2);\n", &out), 1);
    // Skips the finding line and compares all the rest, so nothing may follow the caret. The tab
    // is column 1 and bogus starts at column 11: the caret line repeats the tab, then has 9 spaces
    // for columns 2 to 10, which lines up at any tab width.
    EXPECT_EQ(out.substr(out.find('\n') + 1), "2 | \tobject x bogus(1, 2);\n  | \t         ^\n");
}

TEST_F(Check, WithoutAScriptItSaysSoAndFails) {
    std::string out;
    // remove returns false instead of throwing when there is no such file, so the test holds
    // whether or not a script was there.
    std::filesystem::remove(folder + "script.txt");
    const std::string command =
        std::string(TESSARK_BINARY) + " --check --data '" + folder + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
}

TEST_F(Check, HelpPrintsTheUsageAndEndsWithStatusZero) {
    const std::string file = temp.file("help.txt");
    // Only standard output is captured, so a usage text printed on standard error would fail the
    // test.
    const int status = std::system((std::string(TESSARK_BINARY) + " --help >'" + file + "'").c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("usage: tessark [--data DIR]", 0), 0u) << text;
    for (const char* option : {"--check", "--frames", "--watch", "--headless"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

}  // namespace
