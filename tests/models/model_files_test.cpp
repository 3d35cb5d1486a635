// Loading a model by name: the first model file found in the data folder
// ("gfx", "3ds", "obj", "gltf", "glb") is read; a file that is refused is reported on the
// debugger output with its reason, and the next kind's file is tried.
#include "models/model_files.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "dispatch/registry.h"
#include "tests/models/gltf_file_writer.h"
#include "tests/models/model_fixtures.h"
#include "tests/models/native_file_builder.h"

namespace {

// The loaded objects sit in the engine's table, not in the fixture's own object, so they are
// removed before the base class tears down.
class ModelFiles : public ModelReaderTest {
protected:
    void TearDown() override {
        removeAllElements(e());
        ModelReaderTest::TearDown();
    }
};

// The bytes carry no terminating zero, so a reader has to stop at the given size.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Each case writes its files, loads "x" once, compares the mesh and the captured report, then
// clears both engine and folder for the next case.
TEST_F(ModelFiles, FirstReadableKindWinsAndRefusalsAreReported) {
    const Bytes gfx = nativefile::build(nativefile::fixture());  // 2 surfaces
    const Bytes tds = file3ds({editor({namedObject("q", {mesh({quadPoints(), faces(quadTris())})})})});
    const Bytes obj = text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");  // 3 vertices
    const Bytes badGfx = {200};
    // The chunk is well formed but is an editor chunk at the top level, where file3ds puts 0x4D4D,
    // so it is refused for its kind and not for its length.
    const Bytes bad3ds = chunk(0x3D3D, {});
    // The face names vertices 1 to 3 while the file declares none.
    const Bytes badObj = text("f 1 2 3\n");
    // The folder already ends in a slash, so the file name is appended directly.
    const std::string gfxRefused = "model " + folder + "x.gfx refused: truncated header\n";
    const std::string tdsRefused = "model " + folder + "x.3ds refused: not a 3DS file\n";
    const std::string objRefused = "model " + folder + "x.obj refused: face index past the file's vertices\n";
    gltf::Writer square;
    square.mesh(
        {gltf::primitive(square.floats(gltf::squareCorners(0, 0, 1, 1), 3))});  // 4 vertices, 1 triangle
    // The writer's scene lists node 0 by default, and this node is what brings the mesh into the
    // scene.
    square.node("{\"mesh\":0}");
    const Bytes gltfFile = text(square.json()), glb = text(square.glb()), badGltf = text("{");
    const std::string gltfRefused = "model " + folder + "x.gltf refused: malformed JSON\n";
    // The counts show which file was read: gfx gives 2 surfaces, the 3DS quad 4 vertices. The glTF
    // square has no indices, so its 4 corners make one whole triangle and 3 vertices are expected.
    struct Case {
        const char* what;
        std::map<std::string, Bytes> files;
        int surfaces;       // of the object loaded
        int firstVertices;  // of its first surface
        std::string reported;
    } cases[] = {
        {"all three readable: gfx", {{"x.gfx", gfx}, {"x.3ds", tds}, {"x.obj", obj}}, 2, 4, ""},
        {"only obj", {{"x.obj", obj}}, 1, 3, ""},
        {"gfx refused: 3ds", {{"x.gfx", badGfx}, {"x.3ds", tds}, {"x.obj", obj}}, 1, 4, gfxRefused},
        {"gfx and 3ds refused: obj",
         {{"x.gfx", badGfx}, {"x.3ds", bad3ds}, {"x.obj", obj}},
         1,
         3,
         gfxRefused + tdsRefused},
        {"everything refused: an object without surfaces",
         {{"x.gfx", badGfx}, {"x.3ds", bad3ds}, {"x.obj", badObj}},
         0,
         0,
         gfxRefused + tdsRefused + objRefused},
        {"3ds refused, no obj", {{"x.3ds", bad3ds}}, 0, 0, tdsRefused},
        {"obj before glTF", {{"x.obj", obj}, {"x.gltf", gltfFile}}, 1, 3, ""},
        {"obj refused: gltf", {{"x.obj", badObj}, {"x.gltf", gltfFile}, {"x.glb", glb}}, 1, 3, objRefused},
        {"gltf refused: glb", {{"x.gltf", badGltf}, {"x.glb", glb}}, 1, 3, gltfRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, bytes] : c.files) {
            FILE* f = std::fopen((folder + name).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        // The value is no valid slot, so the check for 0 below proves that the load wrote it.
        int32_t slot = -99;
        // Only the load runs during the capture, so the text compared later holds its reports
        // alone, in the order the kinds were tried.
        testing::internal::CaptureStderr();
        int unrecognised = loadResource(e(), "x", slot);
        std::string reported = testing::internal::GetCapturedStderr();
        // A refused file still counts as recognised: the result is 0 and an object is made, if
        // need be with no surfaces.
        EXPECT_EQ(unrecognised, 0);
        ASSERT_EQ(slot, 0);
        const cObject& o = *e().objects[0];
        ASSERT_EQ(o.surfaceCount, c.surfaces);
        // An object without surfaces has no first surface to look at.
        if (c.surfaces > 0) {
            EXPECT_EQ(o.surfaces[0].vertexCount, c.firstVertices);
        }
        EXPECT_STREQ(o.modelName, "x");
        EXPECT_EQ(reported, c.reported);
        // Emptying the table makes slot 0 free again, and deleting the files keeps a leftover
        // x.gfx from winning the next case. The reference o must not be used after this.
        removeAllElements(e());
        for (const auto& [name, bytes] : c.files) std::filesystem::remove(folder + name);
    }
    // The last case has removed its files, so the folder holds no model here and no object may be
    // created.
    int32_t slot = -99;
    EXPECT_EQ(loadResource(e(), "x", slot), 1) << "no file of any kind: unrecognised";
    EXPECT_EQ(e().objects[0], nullptr);
}

}  // namespace
