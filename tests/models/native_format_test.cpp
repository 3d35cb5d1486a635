// Native model format: the writer's layout, write-then-read, both byte
// orders, the upgrade of version-1 files, light maps found by name, rejected
// files and failed writes. Texture slots are filled by name in the table, so
// no OpenGL context is needed (textures that exist by name are never read).
#include "models/native_format.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "models/object.h"
#include "resources/texture_bank.h"
#include "tests/models/native_file_builder.h"
#include "tests/support/temp_folder.h"

namespace {

using nativefile::Model;

// An object that frees its mesh when the test ends.
struct Object : cObject {
    // Light-map names start with modelName, so the tests that add a slot called "room_00_LITE"
    // depend on this value.
    Object() { std::snprintf(modelName, sizeof modelName, "room"); }
    // fillObject allocates the mesh arrays with plain new[] and keeps no owner for them, so this
    // call is what ends their lifetime, also when an ASSERT leaves the test early.
    ~Object() { releaseMesh(*this); }
};

// Copies n elements into a vector so that gtest can compare and print them as a whole. A null
// pointer gives an empty vector: a missing array then fails against non-empty data instead of
// crashing, but equals empty data. A non-null p must hold at least n elements.
template <typename T>
std::vector<T> values(const T* p, size_t n) {
    return p ? std::vector<T>(p, p + n) : std::vector<T>{};
}

// Slot 0 stands for no texture, so it and negative slots read as an empty name, never as whatever
// textures[0] holds.
const char* slotName(const Engine& e, int slot) { return slot > 0 ? e.textures[slot].name : ""; }

// The model as the engine holds it; base textures are the slots of their
// names (0 when no slot has the name).
void fillObject(const Engine& e, const Model& model, cObject& o) {
    // The counts come from the real array sizes; the optional count overrides in the builder's
    // structs are ignored, because they exist only to make files that lie about their contents.
    o.surfaceCount = static_cast<int32_t>(model.surfaces.size());
    // The old pointer is overwritten without being freed, so `o` must not hold a mesh yet.
    // Ownership of this array and those below passes to `o`.
    o.surfaces = new Surface[model.surfaces.size()];
    for (size_t si = 0; si < model.surfaces.size(); ++si) {
        const nativefile::Surface& from = model.surfaces[si];
        Surface& s = o.surfaces[si];
        std::snprintf(s.name, sizeof s.name, "%s", from.name.c_str());
        // Three floats make a vertex: the floor's 12 floats give a vertexCount of 4.
        s.vertexCount = static_cast<int32_t>(from.vertices.size() / 3);
        s.vertices = new float[from.vertices.size()];
        std::copy(from.vertices.begin(), from.vertices.end(), s.vertices);
        s.normals = new float[from.normals.size()];
        std::copy(from.normals.begin(), from.normals.end(), s.normals);
        s.texCoordCount = static_cast<int32_t>(from.texCoords.size() / 2);
        s.texCoords = new float[from.texCoords.size()];
        std::copy(from.texCoords.begin(), from.texCoords.end(), s.texCoords);
        s.materialCount = static_cast<int32_t>(from.materials.size());
        s.materials = new Material[from.materials.size()];
        for (size_t mi = 0; mi < from.materials.size(); ++mi) {
            const nativefile::Material& fm = from.materials[mi];
            Material& m = s.materials[mi];
            m.faceCount = static_cast<int32_t>(fm.indices.size() / 3);
            m.indices = new uint16_t[fm.indices.size()];
            std::copy(fm.indices.begin(), fm.indices.end(), m.indices);
            m.faceNormals = new float[fm.faceNormals.size()];
            std::copy(fm.faceNormals.begin(), fm.faceNormals.end(), m.faceNormals);
            // Without light-map coordinates lightMapData is not assigned. The writer test needs
            // this to get the flag 0 that the builder stores for an empty lightMap.
            if (!fm.lightMap.empty()) {
                m.lightMapData = new int32_t[fm.lightMap.size()];
                std::copy(fm.lightMap.begin(), fm.lightMap.end(), m.lightMapData);
            }
            std::copy(std::begin(fm.ambient), std::end(fm.ambient), m.ambient);
            std::copy(std::begin(fm.diffuse), std::end(fm.diffuse), m.diffuse);
            std::copy(std::begin(fm.specular), std::end(fm.specular), m.specular);
            // An empty name skips the lookup and counts as not found. Slots that are not positive
            // then become 0, so textures must be added to the table before this function runs for
            // their names to reach the object.
            int slot = fm.texture.empty() ? -1 : findTexture(e, fm.texture.c_str());
            m.baseTexture = static_cast<int16_t>(slot > 0 ? slot : 0);
        }
    }
}

// Every stored value of `o` equals the model's; a texture name comes back
// as the base texture slot of that name when the table has one.
void expectMatches(const Engine& e, const cObject& o, const Model& model) {
    // The counts are asserted before the loops because they guard the indexing below. A failed
    // ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(o.surfaceCount, static_cast<int32_t>(model.surfaces.size()));
    for (size_t si = 0; si < model.surfaces.size(); ++si) {
        SCOPED_TRACE("surface " + std::to_string(si));
        const nativefile::Surface& want = model.surfaces[si];
        const Surface& s = o.surfaces[si];
        EXPECT_STREQ(s.name, want.name.c_str());
        // The unsigned factor avoids a signed comparison with size(). A negative count wraps to a
        // huge number and so cannot match: -1 * 3u is 4294967293.
        ASSERT_EQ(s.vertexCount * 3u, want.vertices.size());
        EXPECT_EQ(values(s.vertices, want.vertices.size()), want.vertices);
        EXPECT_EQ(values(s.normals, want.normals.size()), want.normals);
        ASSERT_EQ(s.texCoordCount * 2u, want.texCoords.size());
        EXPECT_EQ(values(s.texCoords, want.texCoords.size()), want.texCoords);
        ASSERT_EQ(s.materialCount, static_cast<int32_t>(want.materials.size()));
        for (size_t mi = 0; mi < want.materials.size(); ++mi) {
            SCOPED_TRACE("material " + std::to_string(mi));
            const nativefile::Material& wm = want.materials[mi];
            const Material& m = s.materials[mi];
            ASSERT_EQ(m.faceCount * 3u, wm.indices.size());
            EXPECT_EQ(values(m.indices, wm.indices.size()), wm.indices);
            EXPECT_EQ(values(m.faceNormals, wm.faceNormals.size()), wm.faceNormals);
            // Presence is checked apart from the contents, since values() with length 0 returns an
            // empty vector for null and non-null pointers alike; an array allocated for a material
            // without light map would show up only here.
            EXPECT_EQ(m.lightMapData != nullptr, !wm.lightMap.empty());
            EXPECT_EQ(values(m.lightMapData, wm.lightMap.size()), wm.lightMap);
            EXPECT_EQ(values(m.ambient, 4), values(wm.ambient, 4));
            EXPECT_EQ(values(m.diffuse, 4), values(wm.diffuse, 4));
            EXPECT_EQ(values(m.specular, 4), values(wm.specular, 4));
            // The expectation follows the table of `e`: for a name without a slot, the object must
            // have no base texture. The same model can therefore be checked with or without its
            // textures added.
            bool loaded = !wm.texture.empty() && findTexture(e, wm.texture.c_str()) > 0;
            EXPECT_STREQ(slotName(e, m.baseTexture), loaded ? wm.texture.c_str() : "");
        }
    }
}

// Parses exactly `size` bytes from a buffer of that size, so that a read
// past the end is caught by the address sanitizer.
int parseExact(Engine& e, cObject& o, const std::vector<uint8_t>& bytes, size_t size,
               const char** reason = nullptr) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
    std::memcpy(copy.get(), bytes.data(), size);
    // The copy is freed when this returns, so an object that kept pointers into the file's bytes
    // would be caught by the address sanitizer as soon as a test looks at its mesh.
    return parseNativeModel(e, o, copy.get(), size, reason);
}

// Gives each test its own folder and its own Engine, so neither files nor texture slots carry over
// from one test to the next. SetUp must have run before path() or the slot helpers are used, as it
// fills `folder` and `e`.
class NativeFormat : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
        // folder path.
        ASSERT_TRUE(temp.made());
        folder = temp.path();
        e = std::make_unique<Engine>();
        std::snprintf(e->dataFolder, sizeof e->dataFolder, "%s/", folder.c_str());
    }

    std::string path(const std::string& name) const { return folder + "/" + name; }
    // Replaces a file of the same name. The stream is a temporary, closed at the end of the
    // statement, so the bytes are on disk before the caller reads the file back.
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened gives an empty vector, so a missing file shows up as a mismatch
    // with the expected bytes.
    std::vector<uint8_t> readFile(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Lists every entry of the folder, which lets a test prove that nothing extra was left behind.
    // Directory order is unspecified, hence the sort; it goes by byte value, so "ROOF.gfx" comes
    // before "cave.gfx".
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Marks the lowest free slot used under `name`, as a loaded texture.
    int addSlot(const std::string& name) {
        int slot = freeTextureSlot(*e, 1);
        // Without this mark the next addSlot call would find the same slot free and overwrite its
        // name.
        e->textures[slot].used = true;
        std::snprintf(e->textures[slot].name, sizeof e->textures[slot].name, "%s", name.c_str());
        return slot;
    }
    int usedSlots() const {
        int n = 0;
        for (const TextureSlot& t : e->textures) n += t.used;
        return n;
    }

    std::unique_ptr<Engine> e;
    TempFolder temp{"tessark-native"};
    std::string folder;
};

// Compares the writer's output byte for byte with a file made by the separate builder, so a layout
// error shared by the engine's reader and writer cannot hide as it could in a round trip.
TEST_F(NativeFormat, WriterStoresTheFileLayoutBesideTheModel) {
    // Both names must be in the table before fillObject, because the object holds slot numbers,
    // not names; a name without a slot would be written as empty text and differ from the expected
    // file.
    addSlot("brick");
    addSlot("stone");
    Object o;
    fillObject(*e, nativefile::fixture(), o);
    const std::vector<uint8_t> expected = nativefile::build(nativefile::fixture());
    // The suffix of the given path is replaced by ".gfx" and the rest keeps its case: "ROOF.3DS"
    // becomes "ROOF.gfx". A path that already ends in ".gfx" stays as it is.
    struct Case {
        const char* given;
        const char* written;
    } cases[] = {{"room.3ds", "room.gfx"},
                 {"hall.obj", "hall.gfx"},
                 {"cave.gfx", "cave.gfx"},
                 {"ROOF.3DS", "ROOF.gfx"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(writeNativeModel(*e, o, path(c.given).c_str())) << c.given;
        EXPECT_EQ(readFile(c.written), expected) << c.given;
    }
    // Nothing but the finished files is left in the folder.
    EXPECT_EQ(files(), (std::vector<std::string>{"ROOF.gfx", "cave.gfx", "hall.gfx", "room.gfx"}));
}

TEST_F(NativeFormat, WriteThenReadGivesTheSameModel) {
    int brick = addSlot("brick");
    addSlot("stone");
    // The name is made of the model name "room", surface 0, material 0 and "_LITE", which is what
    // the reader looks up for the brick material.
    int lightMap = addSlot("room_00_LITE");
    Object written;
    fillObject(*e, nativefile::fixture(), written);
    ASSERT_TRUE(writeNativeModel(*e, written, path("room.3ds").c_str()));

    Object o;
    // readNativeModel returns 1 for success and 0 for failure, unlike parseNativeModel, which
    // returns the file's version or -1.
    ASSERT_EQ(readNativeModel(*e, o, path("room.gfx").c_str()), 1);
    expectMatches(*e, o, nativefile::fixture());
    EXPECT_EQ(o.surfaces[0].materials[0].baseTexture, brick);
    // Light maps come by name from the light-map coordinates' material:
    // room_00_LITE exists, room_10_LITE does not; the plain material has none.
    EXPECT_EQ(o.surfaces[0].materials[0].lightTexture, lightMap);
    EXPECT_EQ(o.surfaces[1].materials[0].lightTexture, 0);
    EXPECT_EQ(o.surfaces[0].materials[1].lightTexture, 0);
    EXPECT_EQ(o.surfaces[0].materials[1].baseTexture, 0);
    // Read once more: the file is unchanged (nothing is rewritten).
    EXPECT_EQ(readFile("room.gfx"), nativefile::build(nativefile::fixture()));
}

// The surface and material numbers are joined without a separator, so different pairs can share a
// name: surface 1 with material 12 and surface 11 with material 2 both give "tower_112_LITE". The
// cases pin this down, as changing the scheme would stop existing light maps from being found.
TEST_F(NativeFormat, LightMapNameJoinsModelSurfaceAndMaterialNumbers) {
    struct Case {
        const char* model;
        int surface, material;
        const char* name;
    } cases[] = {{"tower", 1, 12, "tower_112_LITE"},
                 {"tower", 11, 2, "tower_112_LITE"},
                 {"room", 0, 3, "room_03_LITE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        // Surfaces and materials are added up to and including the wanted numbers, since the name
        // depends on their position in the file.
        for (int s = 0; s <= c.surface; ++s) {
            nativefile::Surface surface;
            surface.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
            surface.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
            for (int m = 0; m <= c.material; ++m) {
                nativefile::Material material;
                material.indices = {0, 1, 2};
                material.faceNormals = {0, 0, 1};
                // Only the wanted material gets coordinates, 12 values for its one triangle; the
                // others must end up without a light map.
                if (s == c.surface && m == c.material) material.lightMap.assign(12, 5);
                surface.materials.push_back(material);
            }
            model.surfaces.push_back(surface);
        }
        // A new table for each case keeps the slot named by an earlier case from being found,
        // which matters because two cases use the same name.
        Engine fresh;
        std::memcpy(fresh.dataFolder, e->dataFolder, sizeof fresh.dataFolder);
        int slot = freeTextureSlot(fresh, 1);
        fresh.textures[slot].used = true;
        std::snprintf(fresh.textures[slot].name, sizeof fresh.textures[slot].name, "%s", c.name);
        Object o;
        std::snprintf(o.modelName, sizeof o.modelName, "%s", c.model);
        std::vector<uint8_t> bytes = nativefile::build(model);
        ASSERT_GE(parseNativeModel(fresh, o, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(o.surfaces[c.surface].materials[c.material].lightTexture, slot);
        // The wanted material is number 12, 2 or 3 in these cases, so material 0 has no
        // coordinates and must not pick up the light map of its neighbour.
        EXPECT_EQ(o.surfaces[c.surface].materials[0].lightTexture, c.material == 0 ? slot : 0);
    }
}

// Two light maps can apply to the brick material: "brick_LITE", named after its texture, and
// "room_00_LITE", named after its place in the model. The second wins when the file has light-map
// coordinates, the first is used when it has none, and switching lightMaps off leaves slot 0
// either way.
TEST_F(NativeFormat, BakedLightMapReplacesTheTexturesOwnLightMap) {
    int own = addSlot("brick_LITE");
    int baked = addSlot("room_00_LITE");
    addSlot("brick");
    struct Case {
        bool lightMaps, coordinates;
        int expected;
    } cases[] = {{true, true, baked}, {true, false, own}, {false, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        Model model = nativefile::fixture();
        if (!c.coordinates) model.surfaces[0].materials[0].lightMap.clear();
        // The engine is shared by all cases, so the setting is assigned in each round before
        // parsing.
        e->lightMaps = c.lightMaps;
        std::vector<uint8_t> bytes = nativefile::build(model);
        Object o;
        ASSERT_GE(parseNativeModel(*e, o, bytes.data(), bytes.size()), 0);
        EXPECT_EQ(o.surfaces[0].materials[0].lightTexture, c.expected)
            << "lightMaps " << c.lightMaps << ", coordinates " << c.coordinates;
    }
}

// Reads the same model in big-endian form for both versions and expects the fixture's values. The
// floor's vertex count 4, for instance, is stored as 00 00 00 04 here and as 04 00 00 00 in the
// twin.
TEST_F(NativeFormat, BigEndianFileReadsLikeItsLittleEndianTwin) {
    addSlot("brick");
    for (uint8_t version : {uint8_t{1}, uint8_t{2}}) {
        SCOPED_TRACE("version " + std::to_string(version));
        Model model = nativefile::fixture();
        model.version = version;
        model.bigEndian = true;
        std::vector<uint8_t> big = nativefile::build(model);
        model.bigEndian = false;
        // Guards the test itself: if the builder ignored the byte order, the two files would be
        // equal and the read below would prove nothing.
        ASSERT_NE(big, nativefile::build(model));
        Object o;
        // On success the parser returns the version found in the file, 1 or 2, which tells the
        // caller whether the file is an old one.
        ASSERT_EQ(parseExact(*e, o, big, big.size()), version);
        // Version 1 stores no normals; those computed match the fixture's.
        expectMatches(*e, o, nativefile::fixture());
    }
}

TEST_F(NativeFormat, VersionOneFileIsReportedAndRewrittenAsVersionTwo) {
    // No texture of the file's names exists: the rewritten file keeps them.
    // The file is rewritten under the name it was found by, whatever its case.
    struct Case {
        bool bigEndian;
        const char* file;
    } cases[] = {{false, "room.gfx"}, {true, "ROOM.GFX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The folder is emptied between cases; otherwise "room.gfx" from the first would still be
        // listed when the second expects only "ROOM.GFX".
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        Model old = nativefile::fixture();
        old.version = 1;
        old.bigEndian = c.bigEndian;
        writeFile(c.file, nativefile::build(old));

        Object o;
        // The capture ends before the ASSERT on the result, so a failed read cannot leave stderr
        // captured for the tests that follow.
        testing::internal::CaptureStderr();
        int read = readNativeModel(*e, o, path(c.file).c_str());
        std::string notices = testing::internal::GetCapturedStderr();
        ASSERT_EQ(read, 1);
        EXPECT_EQ(notices, "*** warning " + path(c.file) + " will be updated ***\n");
        expectMatches(*e, o, nativefile::fixture());
        // The expected bytes are version 2 and little-endian even when the old file was
        // big-endian. They also hold the names "brick" and "stone", although the object has no
        // slots to take them from.
        EXPECT_EQ(readFile(c.file), nativefile::build(nativefile::fixture()));
        // A single entry shows that the upgrade replaced the file in place, without adding a
        // lower-case twin or leaving a temporary file.
        EXPECT_EQ(files(), std::vector<std::string>{c.file});

        // The upgraded file reads without a notice.
        Object again;
        testing::internal::CaptureStderr();
        EXPECT_EQ(readNativeModel(*e, again, path(c.file).c_str()), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        expectMatches(*e, again, nativefile::fixture());
    }
}

// Cuts the file at every length from 0 to one byte short of complete. Each cut must return -1 with
// a reason, which means the parser may change the object only after the whole file has been
// checked.
TEST_F(NativeFormat, TruncatedFileIsRejectedAndLeavesTheObjectAsItWas) {
    addSlot("brick");
    Model oldBig = nativefile::fixture();
    oldBig.version = 1;
    oldBig.bigEndian = true;
    for (const Model& model : {nativefile::fixture(), oldBig}) {
        std::vector<uint8_t> bytes = nativefile::build(model);
        Object o;  // holds a model already: a failed read must keep it
        ASSERT_GE(parseExact(*e, o, bytes, bytes.size()), 0);
        // The pointer is kept to show that a failed parse does not even swap in an equal copy of
        // the mesh.
        const Surface* surfaces = o.surfaces;
        int used = usedSlots();
        // The default banners are 34 characters long, so the header takes 37 bytes: sizes 0 to 36
        // must report a truncated header, while from 37 on the reason depends on where the cut
        // falls.
        const size_t headerBytes = 1 + 34 + 2;  // banner length, banner, version, reserved
        for (size_t size = 0; size < bytes.size(); ++size) {
            const char* reason = nullptr;
            ASSERT_EQ(parseExact(*e, o, bytes, size, &reason), -1) << size << " of " << bytes.size();
            if (size < headerBytes)
                ASSERT_STREQ(reason, "truncated header") << size;
            else
                ASSERT_NE(reason, nullptr) << size;
            ASSERT_EQ(o.surfaces, surfaces);
            ASSERT_EQ(o.surfaceCount, 2);
        }
        // The same pointer and count do not prove the same contents, so all values are compared
        // once after the cuts.
        expectMatches(*e, o, nativefile::fixture());
        // A rejected file must not leave texture slots taken, or repeated failures would fill the
        // table.
        EXPECT_EQ(usedSlots(), used);
    }
    // From disk: an old file cut short is neither read nor rewritten.
    std::vector<uint8_t> cut = nativefile::build(oldBig);
    // The last material's specular colour takes the final 16 bytes, so losing 10 leaves a file
    // that is sound until its very last field.
    cut.resize(cut.size() - 10);
    writeFile("room.gfx", cut);
    Object o;
    EXPECT_EQ(readNativeModel(*e, o, path("room.gfx").c_str()), 0);
    EXPECT_EQ(o.surfaces, nullptr);
    EXPECT_EQ(readFile("room.gfx"), cut);
    const char* reason = nullptr;
    EXPECT_EQ(readNativeModel(*e, o, path("missing.gfx").c_str(), &reason), 0);
    EXPECT_STREQ(reason, "cannot be opened");
    EXPECT_EQ(readNativeModel(*e, o, folder.c_str()), 0);  // a folder is no file
}

// Each case spoils one field of the sound fixture. Several counts are chosen so that the byte size
// overflows 32 bits: 0x15555556 vertices of 12 bytes make 4294967304, which wraps to 8, and
// 0x2AAAAAAB faces of 6 index bytes wrap to 2. A check in 32-bit arithmetic would accept them. The
// floor has 4 vertices, so index 4 is the first one out of range.
TEST_F(NativeFormat, InconsistentFileIsRejected) {
    const char* negative = "negative count";
    const char* pastVertices = "face index past the surface's vertices";
    struct Case {
        const char* what;
        std::function<void(Model&)> change;
        const char* reason;
    } cases[] = {
        {"reserved byte set", [](Model& m) { m.reserved = 1; }, "reserved byte not 0"},
        {"negative surface count", [](Model& m) { m.surfaceCount = -1; }, negative},
        {"more surfaces than stored", [](Model& m) { m.surfaceCount = 3; }, "truncated file"},
        {"surface count beyond the file", [](Model& m) { m.surfaceCount = 0x7FFFFFFF; },
         "surface count past the end of the file"},
        {"negative vertex count", [](Model& m) { m.surfaces[0].vertexCount = -1; }, negative},
        {"vertex count beyond the file", [](Model& m) { m.surfaces[1].vertexCount = 0x15555556; },
         "vertex count past the end of the file"},
        {"negative texture-coordinate count", [](Model& m) { m.surfaces[0].texCoordCount = -2; }, negative},
        {"texture-coordinate count beyond the file",
         [](Model& m) { m.surfaces[0].texCoordCount = 0x20000000; },
         "texture-coordinate count past the end of the file"},
        {"negative material count", [](Model& m) { m.surfaces[1].materialCount = -1; }, negative},
        {"material count beyond the file", [](Model& m) { m.surfaces[0].materialCount = 0x7FFFFFFF; },
         "material count past the end of the file"},
        {"negative face count", [](Model& m) { m.surfaces[0].materials[1].faceCount = -3; }, negative},
        {"face count beyond the file", [](Model& m) { m.surfaces[1].materials[0].faceCount = 0x2AAAAAAB; },
         "face count past the end of the file"},
        {"index past the last vertex", [](Model& m) { m.surfaces[0].materials[1].indices[2] = 4; },
         pastVertices},
        {"index past the last vertex of the last surface",
         [](Model& m) { m.surfaces[1].materials[0].indices[0] = 0xFFFF; }, pastVertices},
    };
    for (const Case& c : cases) {
        Model model = nativefile::fixture();
        c.change(model);
        std::vector<uint8_t> bytes = nativefile::build(model);
        Object o;
        const char* reason = nullptr;
        EXPECT_EQ(parseExact(*e, o, bytes, bytes.size(), &reason), -1) << c.what;
        // The exact reason is compared so that a case cannot pass because some other check
        // happened to reject the file.
        EXPECT_STREQ(reason, c.reason) << c.what;
        EXPECT_EQ(o.surfaceCount, 0) << c.what;
        EXPECT_EQ(o.surfaces, nullptr) << c.what;
    }
}

TEST_F(NativeFormat, OddButSoundFilesAreRead) {
    // Texture coordinates are indexed like vertices: the array always covers
    // every vertex, zero-filled where the file has fewer.
    {
        Model model = nativefile::fixture();
        model.surfaces[0].texCoords = {0.5f, 0.25f};
        model.surfaces[1].texCoords.clear();
        std::vector<uint8_t> bytes = nativefile::build(model);
        Object o;
        ASSERT_EQ(parseExact(*e, o, bytes, bytes.size()), 2);
        // The count stays as stored while the array is larger: one coordinate in the file, but 4
        // vertices and so 8 floats. Code that needs the array's length cannot rely on
        // texCoordCount alone.
        EXPECT_EQ(o.surfaces[0].texCoordCount, 1);
        EXPECT_EQ(values(o.surfaces[0].texCoords, 8), (std::vector<float>{0.5f, 0.25f, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(o.surfaces[1].texCoordCount, 3);  // none stored: one per vertex
        EXPECT_EQ(values(o.surfaces[1].texCoords, 6), std::vector<float>(6, 0.0f));
    }
    // `change` edits the model before it is built and may fill a second vector that is appended to
    // the finished file. The 13-character name also checks that all its stored bytes are skipped
    // though only 8 are kept; otherwise the fields after it would be read from the wrong place.
    struct Case {
        const char* what;
        std::function<void(Model&, std::vector<uint8_t>&)> change;
        std::function<void(const cObject&)> check;
    } cases[] = {
        {"long surface name cut to 8 characters",
         [](Model& m, std::vector<uint8_t>&) { m.surfaces[0].name = "corridor_west"; },
         [](const cObject& o) { EXPECT_STREQ(o.surfaces[0].name, "corridor"); }},
        {"empty surface name", [](Model& m, std::vector<uint8_t>&) { m.surfaces[1].name.clear(); },
         [](const cObject& o) { EXPECT_STREQ(o.surfaces[1].name, "unknow"); }},
        {"surface name that is empty text",
         [](Model& m, std::vector<uint8_t>&) { m.surfaces[1].name = std::string("\0wall", 5); },
         [](const cObject& o) { EXPECT_STREQ(o.surfaces[1].name, "unknow"); }},
        {"empty banner reads byte-swapped",
         [](Model& m, std::vector<uint8_t>&) {
             // A banner that is set overrides the one the builder would pick from bigEndian, so
             // the two are chosen separately here.
             m.banner = "";
             m.bigEndian = true;
         },
         [](const cObject& o) { EXPECT_EQ(o.surfaces[1].vertices[0], 3.0f); }},
        {"bytes after the last surface ignored",
         [](Model&, std::vector<uint8_t>& bytes) { bytes.insert(bytes.end(), 7, 0xEE); },
         [](const cObject& o) { EXPECT_EQ(o.surfaces[1].materials[0].specular[1], 3.5f); }},
        {"no surfaces", [](Model& m, std::vector<uint8_t>&) { m.surfaces.clear(); },
         [](const cObject& o) { EXPECT_EQ(o.surfaceCount, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model model = nativefile::fixture();
        std::vector<uint8_t> extra;
        c.change(model, extra);
        std::vector<uint8_t> bytes = nativefile::build(model);
        // Extra bytes are added after building, so no count in the file accounts for them.
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        Object o;
        ASSERT_EQ(parseExact(*e, o, bytes, bytes.size()), 2);
        c.check(o);
    }
}

TEST_F(NativeFormat, FailedWriteLeavesTheEarlierFileInPlace) {
    Object good;
    fillObject(*e, nativefile::fixture(), good);
    ASSERT_TRUE(writeNativeModel(*e, good, path("room.3ds").c_str()));
    const std::vector<uint8_t> before = readFile("room.gfx");

    // Files may not grow past 100 bytes: the write fails partway through.
    Object other;
    fillObject(*e, nativefile::fixture(), other);
    // One changed vertex makes this object's file differ from the earlier one, so even a partial
    // overwrite would be noticed.
    other.surfaces[0].vertices[0] = 42;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered; an ordinary process may raise it again up to the hard limit,
    // which makes the restore below possible.
    small.rlim_cur = 100;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the writer has to handle.
    auto handler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = writeNativeModel(*e, other, path("room.3ds").c_str());
    // The limit applies to the whole process, so it is lifted before the checks, whose own output
    // might go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile("room.gfx"), before);
    EXPECT_EQ(files(), std::vector<std::string>{"room.gfx"});
}

TEST_F(NativeFormat, WriterRefusesWhatItCannotStore) {
    Object good;
    fillObject(*e, nativefile::fixture(), good);
    Object negative;
    fillObject(*e, nativefile::fixture(), negative);
    // The bad count sits in the second surface, after data that could be stored, so the empty
    // folder checked below also shows that no partly written file remains.
    negative.surfaces[1].materials[0].faceCount = -1;
    // The objects are held by reference, as copying a cObject would copy its raw mesh pointers.
    // "ab" has fewer characters than the four of a suffix such as ".3ds".
    struct Case {
        const char* what;
        const cObject& object;
        std::string path;
    } cases[] = {{"negative face count", negative, path("room.3ds")},
                 {"path shorter than its suffix", good, "ab"},
                 {"missing folder", good, path("none/room.3ds")}};
    for (const Case& c : cases) EXPECT_FALSE(writeNativeModel(*e, c.object, c.path.c_str())) << c.what;
    EXPECT_EQ(files(), std::vector<std::string>{});

    // Derived arrays the object lacks are stored as zeros.
    delete[] good.surfaces[1].normals;
    // The pointer is cleared because the array has just been deleted and Object's destructor will
    // release the mesh; null is also how the object says that it has no normals.
    good.surfaces[1].normals = nullptr;
    ASSERT_TRUE(writeNativeModel(*e, good, path("room.3ds").c_str()));
    Model expected = nativefile::fixture();
    // The wall has 3 vertices, so its missing normals are written as 9 zero floats, which keeps
    // the fields after them in place.
    expected.surfaces[1].normals.assign(9, 0.0f);
    for (auto& s : expected.surfaces)
        for (auto& m : s.materials) m.texture.clear();  // no texture slots in this table
    EXPECT_EQ(readFile("room.gfx"), nativefile::build(expected));
}

}  // namespace
