// Reuse across reloads on a real engine: a model loaded before and after a
// reload is read from disk once and comes back exactly as loaded (its
// texture in the same slot); what the new script does not load again is
// released one second after the reload; a model file saved in between is
// read again. The camera and clear colour go back to their start-up values.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/slots.h"
#include "engine/main_loop.h"
#include "engine/script_watch.h"
#include "models/object.h"
#include "platform/platform.h"
#include "resources/font.h"
#include "resources/png_file.h"
#include "resources/texture_bank.h"
#include "script/parser.h"
#include "tests/resources/font_file_writer.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

class WatchReuse : public HeadlessGlTest {
protected:
    void SetUp() override {
        HeadlessGlTest::SetUp();
        e().options.watch = true;
        startScriptWatch(e());
        ASSERT_NE(e().modelCache, nullptr);
        write("quad.mtl", "newmtl wall\nKd 1 1 1\nmap_Kd wall\n");
        write("quad.obj",
              "mtllib quad.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl wall\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
        const uint8_t pixels[4 * 4 * 3] = {200};
        for (const char* name : {"wall.png", "other.png"})
            ASSERT_TRUE(
                writePng24((dataFolder + "/" + name).c_str(), pixels, 4, 4, 12, PixelOrder::rgb, true));
    }

    void write(const std::string& name, const std::string& text) {
        FILE* f = std::fopen((dataFolder + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

    // Reloads `text` as a saved script would be, then runs the main loop
    // until `done` holds (at most 20 s).
    bool reloadAndRun(const std::string& text, const std::function<bool()>& done) {
        ParsedScript* script = parseScriptText(text.data(), text.size());
        if (!script || script->errors != 0) return false;
        reloadScene(e(), script);
        return runUntil(done);
    }

    bool runUntil(const std::function<bool()>& done) {
        const uint32_t start = platformTicks();
        while (!done()) {
            if (platformTicks() - start > 20000) return false;
            runMainLoopPass();
        }
        return true;
    }

    int objects() {
        int n = 0;
        slotsOf(e().objects, e().objectCount).each([&](cObject&) { ++n; });
        return n;
    }
    const cObject* object(int slot) { return slotsOf(e().objects, e().objectCount).at(slot); }
};

TEST_F(WatchReuse, AModelLoadedAgainAfterAReloadIsCopiedNotRead) {
    ASSERT_TRUE(
        reloadAndRun("q = load(\"quad\"); t = load(\"other\"); scene color(1, 0, 0); "
                     "scene position(5, 6, 7);",
                     [&] { return objects() == 1 && e().clearColor[0] == 1.0f; }));
    EXPECT_EQ(e().modelFilesRead, 1);
    const cObject* first = object(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->surfaceCount, 1);
    const int wall = first->surfaces[0].materials[0].baseTexture;
    const int other = findTexture(e(), "other");
    ASSERT_GT(wall, 0);
    ASSERT_GT(other, 0);
    std::vector<float> vertices(first->surfaces[0].vertices,
                                first->surfaces[0].vertices + 3 * first->surfaces[0].vertexCount);
    const uint32_t firstSerial = first->serial;

    // The new script loads the model twice and not the other texture.
    ASSERT_TRUE(reloadAndRun("a = load(\"quad\"); b = load(\"quad\"); object a active 1;",
                             [&] { return objects() == 2; }));
    EXPECT_EQ(e().modelFilesRead, 1) << "read from disk again";
    EXPECT_EQ(e().clearColor[0], 0.0f) << "the clear colour goes back to black";
    EXPECT_EQ(e().cameraPos[0], 0.0f) << "the camera goes back to the origin";
    for (int slot : {0, 1}) {
        const cObject* o = object(slot);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->surfaceCount, 1);
        EXPECT_NE(o->serial, firstSerial);
        EXPECT_EQ(o->surfaces[0].materials[0].baseTexture, wall);
        EXPECT_EQ(std::vector<float>(o->surfaces[0].vertices, o->surfaces[0].vertices + vertices.size()),
                  vertices);
    }
    EXPECT_NE(object(0)->surfaces[0].vertices, object(1)->surfaces[0].vertices) << "each has its own mesh";
    EXPECT_TRUE(e().textures[other].used) << "released too early";

    // One second of engine clock later, what was not loaded again goes.
    const int32_t reloadedAt = e().clock;
    ASSERT_TRUE(runUntil([&] { return e().clock > reloadedAt + reuseWindowMilliseconds + 20; }));
    EXPECT_FALSE(e().textures[other].used);
    EXPECT_TRUE(e().textures[wall].used);

    // A model file saved since is read again.
    write("quad.obj",
          "mtllib quad.mtl\nv -2 -2 0\nv 2 -2 0\nv 2 2 0\nv -2 2 0\n"
          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl wall\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
    ASSERT_TRUE(reloadAndRun("a = load(\"quad\");", [&] { return objects() == 1; }));
    EXPECT_EQ(e().modelFilesRead, 2);
    const Surface& read = object(0)->surfaces[0];
    EXPECT_NE(std::vector<float>(read.vertices, read.vertices + vertices.size()), vertices);
}

// A reload is a fresh run: programs the old scene loaded and no object
// holds are gone (a script loading 150 programs reloads again and again
// without filling the table of 256), and a kept model whose texture slot
// was freed and filled with another image since is read again, not handed
// that slot.
TEST_F(WatchReuse, AReloadEqualsAFreshRunForProgramsAndKeptModelsTextures) {
    ASSERT_TRUE(e().programsAvailable);
    write("pass.vp", "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n");
    const std::string programs =
        "i = 0; p = 0; while (i < 150) { p = load(\"pass\"); i += 1; } "
        "scene color(p > 0, 1, 0);";
    int fresh = -1;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(reloadAndRun(programs, [&] { return e().clearColor[1] == 1.0f; })) << run;
        EXPECT_EQ(e().clearColor[0], 1.0f) << "run " << run << ": the last load failed";
        if (run == 0) fresh = e().programs.count;
        EXPECT_EQ(e().programs.count, fresh) << run;
    }
    EXPECT_EQ(fresh, 150);

    ASSERT_TRUE(reloadAndRun("q = load(\"quad\"); scene color(0, 0, 1);",
                             [&] { return objects() == 1 && e().clearColor[2] == 1.0f; }));
    EXPECT_EQ(e().programs.count, 0);
    const int wall = object(0)->surfaces[0].materials[0].baseTexture;
    ASSERT_GT(wall, 0);
    // The wall's slot now holds another image, as after a light-map reset
    // or a sky box deleted and another load.
    deleteTexture(e(), wall);
    ASSERT_EQ(loadTexture(e(), "other", GL_REPEAT), wall);
    const int filesRead = e().modelFilesRead;
    ASSERT_TRUE(reloadAndRun("q = load(\"quad\"); scene color(0, 0, 1);",
                             [&] { return objects() == 1 && e().clearColor[2] == 1.0f; }));
    EXPECT_EQ(e().modelFilesRead, filesRead + 1) << "the kept model was copied";
    const int base = object(0)->surfaces[0].materials[0].baseTexture;
    EXPECT_STREQ(e().textures[base].name, "wall");
    EXPECT_NE(base, wall);
}

// The error text in the window: red on a dark panel (drawn here over a white
// scene), from the top left, and a caret line's caret under the character
// of the line above, measured in that line's glyphs: here "W" advances
// twice as far as the others, so counting characters would put the caret
// too far left.
TEST_F(WatchReuse, TheCaretIsDrawnUnderItsCharacterInAProportionalFont) {
    std::vector<FontChar> chars;
    for (char c : std::string("1|^b"))
        chars.push_back(glyph(static_cast<uint8_t>(c), 0, 0, 20, 30, 0, 0, 25));
    chars.push_back(glyph('W', 0, 0, 20, 30, 0, 0, 50));
    chars.push_back(glyph(' ', 0, 0, 0, 0, 0, 0, 25));
    write("font.fnt", FontFileWriter().chars(chars).bytes());
    uint8_t white[64 * 64 * 3];
    std::memset(white, 255, sizeof white);
    ASSERT_TRUE(writePng24((dataFolder + "/font.png").c_str(), white, 64, 64, 64 * 3, PixelOrder::rgb, true));
    loadFont(e());
    ASSERT_TRUE(fontReady(e()));
    std::snprintf(e().scriptWatch->errorText, sizeof e().scriptWatch->errorText, "1 | WWb\n  |   ^\n");

    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawScriptErrors(e());
    // (x, y) from the top of the window is red, or black.
    auto red = [&](int x, int y) {
        unsigned char rgb[3];
        readPixel(x, e().windowHeight - 1 - y, rgb);
        return rgb[0] > 200 && rgb[1] < 100 && rgb[2] < 100;
    };
    auto dark = [&](int x, int y) {
        unsigned char rgb[3];
        readPixel(x, e().windowHeight - 1 - y, rgb);
        return rgb[0] < 64 && rgb[1] < 64 && rgb[2] < 64;
    };
    auto lit = [&](int x, int y) {
        unsigned char rgb[3];
        readPixel(x, e().windowHeight - 1 - y, rgb);
        return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
    };
    // Scale 0.6: "1 | WW" advances 200 units, 120 pixels from x = 10.
    EXPECT_TRUE(red(15, 19)) << "the first character";
    EXPECT_TRUE(red(135, 19)) << "the b";
    EXPECT_TRUE(red(135, 54)) << "the caret, one line lower, under the b";
    EXPECT_TRUE(dark(105, 54)) << "where counting characters would put it: the panel";
    EXPECT_TRUE(dark(15, 54)) << "the caret line's other characters are not drawn";
    EXPECT_TRUE(dark(5, 5)) << "the panel reaches a little past the text";
    EXPECT_TRUE(lit(600, 19)) << "and no further than its widest line";
    EXPECT_TRUE(lit(15, 120)) << "nor below its last line";
}

}  // namespace
