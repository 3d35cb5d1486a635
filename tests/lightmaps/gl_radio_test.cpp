// The baker on a real context: creation and deletion, its commands and
// their bounds, the exchange of textures over several bakes, the camera
// after a bake and a bake broken off by a close.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "core/engine.h"
#include "engine/command_entry.h"
#include "lightmaps/bake.h"
#include "lightmaps/radio.h"
#include "platform/platform.h"
#include "script/command.h"
#include "tests/models/gl_object_fixture.h"
#include "tests/resources/test_images.h"
#include "tests/support/handled_command.h"

namespace {

class GlRadio : public GlObjects {
protected:
    // A baker command: its first value arrives in the index, the rest as arguments.
    int32_t radio(const char* name, float first = 0, std::initializer_list<float> rest = {}) {
        return runHandled(e(), CATEGORY_RADIO, name, first, rest);
    }
    int32_t newBaker() { return runHandled(e(), CATEGORY_NEW, "cRad", 0); }
    void deleteBaker() { EXPECT_EQ(runHandled(e(), CATEGORY_DELETE, "cRadio", 0), 1); }
    // A lit quad facing +z at engine depth z, in `slot`.
    cObject& litQuad(int slot, float x, float z) {
        cObject& o = addQuad(slot, x, 0, z);
        o.unlit = false;
        return o;
    }
    bool filesWritten() {
        for (const auto& f : std::filesystem::directory_iterator(dataFolder))
            if (f.path().extension() == ".png" || f.path().extension() == ".gfx") return true;
        return false;
    }
};

TEST_F(GlRadio, WithoutABakerCommandsDoNothingAndNewOnesReplaceTheOld) {
    cObject& o = litQuad(0, 0, -10);
    EXPECT_EQ(radio("lmangle", 30), 0);
    EXPECT_EQ(radio("calc"), 0);
    EXPECT_EQ(e().radio, nullptr);
    EXPECT_EQ(o.lmAngle, 120);
    EXPECT_EQ(o.surfaces[0].materials[0].lightMapData, nullptr);

    EXPECT_EQ(newBaker(), 1);
    ASSERT_NE(e().radio, nullptr);
    Command unknown;
    setCommand(unknown, CATEGORY_RADIO, "nokeyword", 0);
    int32_t out = -1;
    EXPECT_EQ(runCommand(e(), unknown, out), 1);
    radio("lmangle", 30);
    radio("polydiv", 2);
    radio("savemode", 0);
    EXPECT_EQ(o.lmAngle, 30);
    EXPECT_EQ(o.polyDiv, 2);
    EXPECT_EQ(newBaker(), 1);  // the old one goes, a fresh one sets every object back
    EXPECT_EQ(e().radio->saveMode, true);
    EXPECT_EQ(o.lmAngle, 120);
    EXPECT_EQ(o.polyDiv, 1);
    deleteBaker();
    EXPECT_EQ(e().radio, nullptr);
}

// Values out of range are held to their bounds; a bake with each survives.
TEST_F(GlRadio, SizesAndDepthsAreHeldToTheirBounds) {
    cObject& o = litQuad(0, 0, -10);
    newBaker();
    radio("savemode", 0);
    cRadio& r = *e().radio;
    const struct {
        const char* name;
        float value;
        int32_t cRadio::*field;
        int32_t expected;
    } cases[] = {
        {"lmsize", -1, &cRadio::lmSize, 16},         {"lmsize", 100000, &cRadio::lmSize, 2048},
        {"lmsize", 64, &cRadio::lmSize, 64},         {"scrsize", 0, &cRadio::scrSize, 16},
        {"scrsize", 1e10f, &cRadio::scrSize, 16},    {"scrsize", 4096, &cRadio::scrSize, 2048},
        {"polydiv", 0, &cRadio::defaultPolyDiv, 1},  {"polydiv", 99, &cRadio::defaultPolyDiv, 4},
        {"polydiv", -3, &cRadio::defaultPolyDiv, 1},
    };
    for (const auto& c : cases) {
        radio(c.name, c.value);
        EXPECT_EQ(r.*c.field, c.expected) << c.name << " " << c.value;
        radio("polydiv", 1);
        radio("calc");
        EXPECT_NE(o.surfaces[0].materials[0].lightMapData, nullptr) << c.name << " " << c.value;
    }
    // Larger than the window: drawn into framebuffer objects the bake keeps
    // the sizes; through the back buffer it lowers them to fit the window.
    radio("lmsize", 100000);
    radio("scrsize", 100000);
    ASSERT_TRUE(e().framebufferObjects) << "the driver has framebuffer objects";
    radio("calc");
    EXPECT_EQ(r.mapSize, 2048) << "a bake into framebuffer objects keeps its size";
    e().framebufferObjects = false;
    radio("calc");
    e().framebufferObjects = true;
    int w = 0, h = 0;
    platformClientSize(e().hwnd, &w, &h);
    EXPECT_EQ(r.mapSize, std::min(w, h)) << "through the back buffer";
    radio("polyodiv", 0, {0});
    EXPECT_EQ(o.polyDiv, 1);
    radio("polyodiv", 0, {50});
    EXPECT_EQ(o.polyDiv, 4);
}

// The weighting image darkens the borders of every sample view: the same
// scene bakes darker with it. A "lambert" the scene loaded itself outlives
// the baker; one the baker loaded goes with it.
TEST_F(GlRadio, TheLambertImageWeightsTheSamplesAndIsFreedOnlyWhenTheBakersOwn) {
    Material& m = material(litQuad(0, 0, -10));
    cObject& emitter = addQuad(1, 0, 0, -8);
    emitter.frontFace = cullingOff;
    for (int i = 0; i < 12; ++i) emitter.surfaces[0].vertices[i] *= 4;  // 8 x 8: most of every view
    computeBounds(emitter);
    updateMatrix(emitter);
    auto bakeCentre = [&] {
        newBaker();
        radio("savemode", 0);
        radio("litpower", 1);
        radio("calc");
        const cRadio& r = *e().radio;
        const int x = m.lightMapData[0] + 8, y = m.lightMapData[1] - 8;  // inside triangle 0
        const int level = r.lightMapPixels[1][3 * (y * r.mapSize + x)];
        const int16_t lambert = r.lambertTexture;
        deleteBaker();
        return std::make_pair(level, lambert);
    };
    const auto plain = bakeCentre();
    EXPECT_EQ(plain.second, 0);
    ASSERT_TRUE(writeImage(dataFolder + "/lambert.png", 64, 64, 32, [](int x, int y) {
        const double u = (x + 0.5) / 32 - 1, v = (y + 0.5) / 32 - 1;
        return Rgba{0, 0, 0, static_cast<uint8_t>(std::min(255.0, 180 * std::sqrt(u * u + v * v)))};
    }));
    const auto weighted = bakeCentre();
    ASSERT_NE(weighted.second, 0);
    EXPECT_GT(plain.first, 100);
    EXPECT_LT(weighted.first, plain.first * 0.8);
    EXPECT_FALSE(e().textures[weighted.second].used) << "the baker's own lambert is freed";

    const int scenes = loadTexture(e(), "lambert", GL_REPEAT);
    ASSERT_NE(scenes, 0);
    EXPECT_EQ(bakeCentre().second, scenes);
    EXPECT_TRUE(e().textures[scenes].used) << "the scene's lambert stays";
}

// An object loaded while a baker exists takes its defaults; without one,
// 120 and 1.
TEST_F(GlRadio, LaterObjectsTakeTheBakersDefaults) {
    std::ofstream(dataFolder + "/tri.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    auto load = [&] {
        Command c;
        setCommand(c, CATEGORY_LOAD, "tri", 0);
        int32_t slot = -1;
        EXPECT_EQ(runCommand(e(), c, slot), 0);
        return e().objects[slot];
    };
    newBaker();
    radio("lmangle", 30);
    radio("polydiv", 3);
    const cObject* during = load();
    EXPECT_EQ(during->lmAngle, 30);
    EXPECT_EQ(during->polyDiv, 3);
    radio("savemode", 0);
    deleteBaker();
    const cObject* after = load();
    EXPECT_EQ(after->lmAngle, 120);
    EXPECT_EQ(after->polyDiv, 1);
}

TEST_F(GlRadio, PerObjectCommandsOnBadOrEmptySlotsChangeNothing) {
    cObject& a = litQuad(0, 0, -10);
    cObject& b = litQuad(2, 3, -10);  // slot 1 stays empty
    newBaker();
    for (float slot : {-1.0f, 999.0f, 1.0f, 1e20f}) {
        radio("lmoangle", slot, {45});
        radio("polyodiv", slot, {3});
    }
    for (cObject* o : {&a, &b}) {
        EXPECT_EQ(o->lmAngle, 120);
        EXPECT_EQ(o->polyDiv, 1);
    }
    radio("lmoangle", 2, {45.7f});
    radio("polyodiv", 2, {3});
    EXPECT_EQ(b.lmAngle, 45);
    EXPECT_EQ(b.polyDiv, 3);
    EXPECT_EQ(a.lmAngle, 120);
    EXPECT_EQ(a.polyDiv, 1);
}

// Two objects share one base texture; bakes, destruction and "texreset"
// must leave it theirs and alive.
TEST_F(GlRadio, ASharedBaseTextureSurvivesRepeatedBakesDestructionAndReset) {
    const int shared = solidTexture(200);
    Material& a = material(litQuad(0, -2, -10));
    Material& b = material(litQuad(1, 2, -10));
    a.baseTexture = b.baseTexture = static_cast<int16_t>(shared);
    auto keepsShared = [&](const char* when) {
        EXPECT_EQ(a.baseTexture, shared) << when;
        EXPECT_EQ(b.baseTexture, shared) << when;
        EXPECT_TRUE(e().textures[shared].used) << when;
    };
    newBaker();
    radio("savemode", 0);
    radio("calc");
    EXPECT_NE(a.baseTexture, shared);  // the light map is shown while the baker lives
    EXPECT_EQ(a.lightTexture, shared);
    const int16_t firstMap = a.baseTexture;
    radio("calc");
    EXPECT_EQ(a.lightTexture, shared);
    EXPECT_EQ(b.lightTexture, shared);
    EXPECT_NE(a.baseTexture, shared);
    EXPECT_TRUE(e().textures[a.baseTexture].used);
    (void)firstMap;
    deleteBaker();
    keepsShared("after two bakes and the destruction");
    EXPECT_NE(a.lightTexture, 0);
    EXPECT_TRUE(e().textures[a.lightTexture].used);
    EXPECT_NE(a.lightTexture, b.lightTexture);

    newBaker();
    radio("savemode", 0);
    radio("calc");
    radio("texreset");
    keepsShared("after texreset");
    EXPECT_EQ(a.lightTexture, 0);
    EXPECT_EQ(a.lightMapData, nullptr);
    deleteBaker();
    keepsShared("after texreset and the destruction");
}

// A texture the script gives a baked material ("texture", "deftex",
// "mattex") becomes its base: later bakes, "texreset" and the destruction
// never delete it, and an unbaked object sharing it keeps showing it.
TEST_F(GlRadio, ATextureTheScriptGivesABakedMaterialSurvivesBakesAndReset) {
    ASSERT_TRUE(writeSolid(dataFolder + "/red.png", 16, 16, Rgba{255, 0, 0, 255}));
    const int red = loadTexture(e(), "red", GL_REPEAT);
    ASSERT_NE(red, 0);
    const struct {
        const char* command;
        std::initializer_list<float> args;
    } cases[] = {{"texture", {float(red)}}, {"deftex", {float(red), 0}}, {"mattex", {0, 0, float(red)}}};
    for (const auto& c : cases) {
        Material& baked = material(litQuad(0, -2, -10));
        Material& other = material(addQuad(1, 2, 0, -10));  // unlit: never baked
        other.baseTexture = static_cast<int16_t>(red);
        auto redAlive = [&](const char* when) {
            EXPECT_TRUE(e().textures[red].used) << c.command << ", " << when;
            EXPECT_STREQ(e().textures[red].name, "red") << c.command << ", " << when;
            EXPECT_EQ(other.baseTexture, red) << c.command << ", " << when;
        };
        newBaker();
        radio("savemode", 0);
        radio("lmsize", 16);
        radio("calc");
        runHandled(e(), CATEGORY_OBJECT, c.command, 0, c.args);
        EXPECT_EQ(baked.baseTexture, red) << c.command;
        radio("calc");
        redAlive("after the second bake");
        EXPECT_EQ(baked.lightTexture, red) << c.command << ": the script's texture is the base now";
        radio("calc");
        radio("texreset");
        redAlive("after texreset");
        EXPECT_EQ(baked.baseTexture, red) << c.command;
        radio("calc");
        runHandled(e(), CATEGORY_OBJECT, c.command, 0, c.args);
        deleteBaker();
        redAlive("after the destruction");
        EXPECT_EQ(baked.baseTexture, red) << c.command;
        EXPECT_NE(baked.lightTexture, 0) << c.command << ": the last map lights it";
        EXPECT_NE(baked.lightTexture, red) << c.command;
        runHandled(e(), CATEGORY_DELETE, "cObject", 0);
        runHandled(e(), CATEGORY_DELETE, "cObject", 1);
    }
}

// Each bake frees the map the bake before it made: repeated bakes do not
// fill the texture table.
TEST_F(GlRadio, RepeatedBakesReplaceOnlyTheLastMap) {
    Material& m = material(litQuad(0, 0, -10));
    newBaker();
    radio("savemode", 0);
    radio("lmsize", 16);
    radio("scrsize", 16);
    auto texturesUsed = [&] {
        int used = 0;
        for (const TextureSlot& t : e().textures) used += t.used ? 1 : 0;
        return used;
    };
    radio("calc");
    const int afterOne = texturesUsed();
    for (int i = 0; i < 4; ++i) radio("calc");
    EXPECT_EQ(texturesUsed(), afterOne);
    EXPECT_TRUE(e().textures[m.baseTexture].used);
}

TEST_F(GlRadio, ABakerThatNeverBakedLeavesMaterialsTheirTextures) {
    const int tex = solidTexture(90);
    Material& m = material(litQuad(0, 0, -10));
    m.baseTexture = static_cast<int16_t>(tex);
    newBaker();
    radio("savemode", 0);
    deleteBaker();
    EXPECT_EQ(m.baseTexture, tex);
    EXPECT_EQ(m.lightTexture, 0);
    EXPECT_EQ(m.lightMapData, nullptr);
}

TEST_F(GlRadio, TheScriptCameraIsBackAfterABake) {
    litQuad(0, 0, -10);
    e().cameraPos[0] = 1, e().cameraPos[1] = 2, e().cameraPos[2] = 3;
    e().cameraRot[1] = 30;
    newBaker();
    radio("savemode", 0);
    radio("calc");
    EXPECT_EQ(e().cameraPos[0], 1);
    EXPECT_EQ(e().cameraPos[1], 2);
    EXPECT_EQ(e().cameraPos[2], 3);
    EXPECT_EQ(e().cameraRot[1], 30);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], e().windowWidth);
    EXPECT_EQ(viewport[3], e().windowHeight);
}

// A close pending as a bake starts (or arriving during it) breaks it off;
// the close comes back once the bake has ended, and the broken bake writes
// no file.
TEST_F(GlRadio, ACloseDuringABakeStopsItAndWritesNothing) {
    for (int slot = 0; slot < 4; ++slot) litQuad(slot, slot * 3.0f - 6, -10);
    newBaker();
    radio("polydiv", 2);
    platformPostClose();
    radio("calc");
    EXPECT_TRUE(e().radio->cancelled);
    PlatformMessage m;
    bool closed = false;
    while (platformPeekMessage(&m)) closed = closed || m.message == WM_CLOSE;
    EXPECT_TRUE(closed);
    deleteBaker();
    EXPECT_FALSE(filesWritten());
}

}  // namespace

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Earlier files stay whole when the new ones cannot be written: the
// temporary names the writers take are blocked by folders.
TEST_F(GlRadio, AWriteThatCannotCompleteLeavesEarlierFilesIntact) {
    cObject& o = litQuad(0, 0, -10);
    std::snprintf(o.modelName, sizeof o.modelName, "%s", "plate");
    addQuad(1, 0, 0, -8).surfaces[0].materials[0].diffuse[0] = 0.5f;  // an unlit emitter before it
    e().objects[1]->frontFace = cullingOff;
    const std::string png = dataFolder + "/plate_00_lite.png", gfx = dataFolder + "/plate.gfx";
    newBaker();
    radio("calc");
    deleteBaker();
    const std::string earlierPng = fileBytes(png), earlierGfx = fileBytes(gfx);
    ASSERT_FALSE(earlierPng.empty());
    ASSERT_FALSE(earlierGfx.empty());

    std::filesystem::create_directory(png + ".part");
    for (int attempt = 0; attempt < 100; ++attempt)
        std::filesystem::create_directory(gfx + "." + std::to_string(getpid()) + "-" +
                                          std::to_string(attempt) + ".tmp");
    newBaker();
    radio("litpower", 0.1f);  // a different image
    radio("calc");
    deleteBaker();
    EXPECT_EQ(fileBytes(png), earlierPng);
    EXPECT_EQ(fileBytes(gfx), earlierGfx);
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(dataFolder))
        files += f.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2) << "a partial file was left";
}

}  // namespace
