// Scene commands on a real context: their effect on the Engine and on GL,
// and screenshots read back from the written files.
#include <FreeImage.h>
#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/frame.h"
#include "engine/scene_commands.h"
#include "engine/screenshot.h"
#include "models/object.h"
#include "script/command.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

class GlSceneCommands : public HeadlessGlTest {
protected:
    // Runs a scene command with arguments p1..p5; returns the dispatcher code.
    int run(const char* name, float p1 = 0, float p2 = 0, float p3 = 0, float p4 = 0, float p5 = 0) {
        // The first argument travels in the command's index and the other four in its argument
        // array, so p2 is args[0] and p5 is args[3].
        Command c;
        std::snprintf(c.name, sizeof c.name, "%s", name);
        c.index = p1;
        c.args[0] = p2;
        c.args[1] = p3;
        c.args[2] = p4;
        c.args[3] = p5;
        // The 123 is a mark: the dispatcher has to write 0 over it for each command run here,
        // unknown names included.
        int32_t out = 123;
        int code = runSceneCommand(e(), c, out);
        EXPECT_EQ(out, 0) << name;
        return code;
    }
    std::string screen(int n) { return dataFolder + "/screen" + std::to_string(n) + ".png"; }
    void frame() {
        // The clock is static, so it runs on from one test to the next and each frame gets a later
        // time than the one before.
        static int32_t clock = 100000;
        ASSERT_TRUE(frameBeginAt(e(), clock += 20));
        frameDraw();
        frameEnd();
    }
    // Centre pixel of a saved PNG.
    RGBQUAD centreOf(const std::string& path) {
        // The colour starts at zero and is returned like that if the file can't be loaded. A fatal
        // assertion is not possible here because the function returns a value, hence the
        // expectation and the separate null test.
        RGBQUAD c{};
        FIBITMAP* dib = FreeImage_Load(FIF_PNG, path.c_str(), 0);
        EXPECT_NE(dib, nullptr) << path;
        if (dib) {
            FreeImage_GetPixelColor(dib, FreeImage_GetWidth(dib) / 2, FreeImage_GetHeight(dib) / 2, &c);
            FreeImage_Unload(dib);
        }
        return c;
    }
};

TEST_F(GlSceneCommands, EffectsOnTheEngine) {
    EXPECT_EQ(run("stop"), 0);
    EXPECT_FALSE(e().running);
    run("start");
    EXPECT_TRUE(e().running);
    // A field of view of 0 is replaced by 60.
    run("fov", 0);
    EXPECT_FLOAT_EQ(e().fov, 60);
    // The near plane of 0.1 is raised to 1, while the 2 given to the camera command below is kept.
    run("clip", 0.1f, 500);
    EXPECT_FLOAT_EQ(e().nearClip, 1);
    EXPECT_FLOAT_EQ(e().farClip, 500);
    run("camera", 2, 900, 45);
    EXPECT_FLOAT_EQ(e().nearClip, 2);
    EXPECT_FLOAT_EQ(e().fov, 45);
    // The camera's x is stored with its sign turned, but its z is stored as given.
    run("position", 10, 20, 30);
    EXPECT_FLOAT_EQ(e().cameraPos[0], -10);
    EXPECT_FLOAT_EQ(e().cameraPos[2], 30);
    run("rotation", 5, 6, 7);
    EXPECT_FLOAT_EQ(e().cameraRot[0], -5);
    // The target is cut to a whole number, 30.7 to 30, and setting it leaves the delay and the
    // measured rate at 0.
    run("wantfps", 30.7f);
    EXPECT_EQ(e().wantFps, 30);
    EXPECT_EQ(e().frameDelay, 0);
    EXPECT_EQ(e().fps, 0);
    run("speed", 3, 0.5f);
    EXPECT_FLOAT_EQ(e().moveSpeed, 3);
    EXPECT_FLOAT_EQ(e().turnSpeed, 0.5f);
    run("keybd", 0.9f);
    EXPECT_EQ(e().keyboard, 0) << "0.9 truncates to 0";
    // The argument is cut to a whole number first and then reduced to 0 or 1, so -2 counts as on.
    run("keybd", -2);
    EXPECT_EQ(e().keyboard, 1);
    run("collide", 5);
    EXPECT_EQ(e().collide, 1);
    run("focus", -2);
    EXPECT_EQ(e().focus, -2);
    run("focus", 12);
    EXPECT_EQ(e().focus, 12) << "not validated";
    run("geometry", 7);
    EXPECT_EQ(e().debugView, 7);
    run("transp", 0.25f);
    EXPECT_FLOAT_EQ(e().alphaRef, 0.25f);
    // A filter mode of 9 is out of range and ends up as 2.
    run("tfilter", 9);
    EXPECT_EQ(e().filterMode, 2);
    run("size", 640, 480);
    EXPECT_EQ(e().windowWidth, 640);
    EXPECT_EQ(e().viewport[3], 480);
    run("size", -1, -1);
    EXPECT_EQ(e().windowWidth, 1200) << "-1 re-reads the client area";
    EXPECT_EQ(run("nothing here"), 1);
    EXPECT_EQ(run(""), 1);
}

TEST_F(GlSceneCommands, DrawModeReachesObjects) {
    auto* o = new cObject;
    e().objects[3] = o;
    // The count has to reach past the highest slot in use, so one object in slot 3 needs a count
    // of 4.
    e().objectCount = 4;
    run("draw", 0);
    EXPECT_EQ(e().drawMode, GL_LINES);
    EXPECT_EQ(o->drawMode, static_cast<GLenum>(GL_LINES));
    run("draw", 1);
    EXPECT_EQ(o->drawMode, static_cast<GLenum>(GL_TRIANGLES));
}

TEST_F(GlSceneCommands, FogFollowsTheRangeAndTheBackground) {
    run("fogrange", 10, 100);
    EXPECT_TRUE(e().fogOn);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    // With fog on, the background command must change the fog colour too, so that distant objects
    // fade into the background.
    run("color", 0.5f, 0.25f, 1);
    GLfloat fog[4];
    glGetFloatv(GL_FOG_COLOR, fog);
    EXPECT_FLOAT_EQ(fog[0], 0.5f);
    EXPECT_FLOAT_EQ(fog[2], 1);
    EXPECT_FLOAT_EQ(e().clearColor[3], 0) << "a background command sets alpha 0";
    GLfloat clear[4];
    // A range whose two ends are equal switches fog off.
    run("fogrange", 5, 5);
    EXPECT_FALSE(e().fogOn);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.5f) << "switching fog off keeps the background";
    // The fog colour command works on the background as well, even now that fog is off.
    run("fogcolor", 0, 1, 0);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[1], 1);
}

TEST_F(GlSceneCommands, KeywordOrderDecides) {
    run("fogrange", 10, 100);
    run("myfogcolorX", 0, 0, 1);  // contains "fogcolor" and "color": fogcolor wins, same effect
    GLfloat fog[4];
    glGetFloatv(GL_FOG_COLOR, fog);
    EXPECT_FLOAT_EQ(fog[2], 1);
    run("startstop");  // "start" is tested first
    EXPECT_TRUE(e().running);
}

TEST_F(GlSceneCommands, ProgramCommandsIgnoreBadTargetsAndUnknownPrograms) {
    auto* o = new cObject;
    e().objects[0] = o;
    e().objectCount = 1;
    e().programs.entries[0] = LoadedProgram{7, PROGRAM_ARB_FRAGMENT, 0};
    e().programs.entries[1] = LoadedProgram{4, PROGRAM_ARB_VERTEX, 0};
    e().programs.count = 2;
    // Four calls must leave the object alone: a slot that is too high, a negative slot, a negative
    // program, and program 5, which is not in the table.
    run("fprog", 999, 7);
    run("vprog", -1, 4);
    run("vprog", 0, -1);
    run("vprog", 0, 5);
    EXPECT_EQ(o->vertexProgram, -1);
    run("fprog", 0, 7);
    EXPECT_EQ(o->fragmentProgram, 7);
    // Program 4 is entered in the table as a vertex program, and this command attaches it as one.
    run("shader", 0, 4);
    EXPECT_EQ(o->vertexProgram, 4);
    EXPECT_EQ(run("vpparm", -1, 1, 2, 3, 4), 0);
    // The fake names are no GL programs: let go of them without deleting.
    e().programs.count = 0;
    // The object must not keep names that GL does not know, so both go back to -1, the value for
    // no program.
    o->vertexProgram = o->fragmentProgram = -1;
}

TEST_F(GlSceneCommands, ScreenshotsShowTheFrameAndNeverOverwrite) {
    run("color", 0, 1, 0);
    run("save");
    EXPECT_FALSE(std::filesystem::exists(screen(1))) << "taken at the next frame end";
    frame();
    ASSERT_TRUE(std::filesystem::exists(screen(1)));
    RGBQUAD c = centreOf(screen(1));
    EXPECT_EQ(c.rgbRed, 0);
    EXPECT_EQ(c.rgbGreen, 255);
    EXPECT_EQ(c.rgbBlue, 0);

    run("color", 1, 0, 0);
    // Two requests before one frame end are both honoured: the same red frame is written to files
    // 2 and 3.
    run("save");
    run("save");
    frame();
    EXPECT_EQ(centreOf(screen(2)).rgbRed, 255);
    EXPECT_EQ(centreOf(screen(3)).rgbRed, 255);
    EXPECT_EQ(centreOf(screen(1)).rgbGreen, 255) << "the first file is untouched";

    // File 4 exists but can't be opened by an ordinary user. A search for a free number that went
    // by opening the file would take 4 as free, so the next screenshot must land in 5.
    std::ofstream(screen(4)) << "not an image";
    chmod(screen(4).c_str(), 0);
    run("save");
    frame();
    EXPECT_TRUE(std::filesystem::exists(screen(5))) << "an existing unreadable file is skipped";
}

TEST_F(GlSceneCommands, FadeCoversTheScreenProgressively) {
    run("color", 0, 0, 0);
    // A white fade over a black background starts at alpha 0 and grows by 0.5 a step.
    run("fade", 1, 1, 1, 0.0f, 0.5f);
    frame();  // drawn with alpha 0, then stepped to 0.5
    run("save");
    frame();  // drawn with alpha 0.5
    // White at alpha 0.5 over black gives 255 * 0.5 = 127.5, so 128 with a margin of 2 for
    // rounding.
    EXPECT_NEAR(centreOf(screen(1)).rgbRed, 128, 2);
}

}  // namespace
