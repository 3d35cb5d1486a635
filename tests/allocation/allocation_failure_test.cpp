// Every reader on a small valid input with each of its allocations failing in
// turn: the first, the second, ... until a run no longer reaches the failing
// one. A run must refuse the input cleanly, saying "out of memory", and leave
// what it was given as it was, or, where the failed allocation did not
// matter, give the complete result. The sanitizer build checks that no run
// leaks or touches freed memory.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "elements/deform.h"
#include "models/gltf_document.h"
#include "models/mesh.h"
#include "models/model_files.h"
#include "models/native_format.h"
#include "models/reader_3ds.h"
#include "models/reader_gltf.h"
#include "models/reader_obj.h"
#include "resources/font_file.h"
#include "resources/image_file.h"
#include "script/parser.h"
#include "tests/models/gltf_file_writer.h"
#include "tests/models/mesh_builder.h"
#include "tests/models/model_fixtures.h"
#include "tests/models/native_file_builder.h"
#include "tests/resources/font_file_writer.h"
#include "tests/resources/test_images.h"
#include "tests/script/script_fixture.h"
#include "tests/support/failing_allocator.h"

namespace {

// Calls attempt(n) for n = 1, 2, ... until it returns false: attempt arms the
// allocator to fail its nth allocation, runs the reader, checks the result and
// returns whether the failure was reached. Returns how many allocations the
// reader makes.
template <typename Attempt>
long failEachAllocation(Attempt attempt) {
    constexpr long limit = 100000;
    long n = 1;
    while (n <= limit && attempt(n)) ++n;
    EXPECT_LE(n, limit) << "the reader never got past its failing allocations";
    return n - 1;
}

// The mesh with everything the readers compute: dumpMesh and the normals.
struct FullMesh {
    MeshDump mesh;
    std::vector<std::vector<float>> normals;
    bool operator==(const FullMesh&) const = default;
};

FullMesh fullMesh(const cObject& o) {
    FullMesh out{dumpMesh(o), {}};
    for (int s = 0; s < o.surfaceCount; ++s) {
        const Surface& surface = o.surfaces[s];
        out.normals.emplace_back(surface.normals, surface.normals + 3 * surface.vertexCount);
        for (int m = 0; m < surface.materialCount; ++m) {
            const Material& mat = surface.materials[m];
            out.normals.emplace_back(mat.faceNormals, mat.faceNormals + 3 * mat.faceCount);
        }
    }
    return out;
}

std::string objText() {
    // Two objects; a number long enough to be read through a copy of its own.
    return "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 1\nf 1 2 3\nf 2 4 3\n"
           "v 5 5 5\nv 6 5 5\nv 5 6 5." +
           std::string(80, '0') + "1\nf 5 6 7\n";
}

// Polygons, texture indices that split vertices, negative indices, a face
// reaching into an earlier object and materials from a library.
std::string objPolygonText() {
    return "mtllib lib.mtl\n"
           "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
           "usemtl red\nf 1/1 2/2 3/3 4/4 5/1\nf -5/4 -4/3 -3/2\n"
           "o second\nv 2 0 0\nusemtl blue\nf 1/2 6/1 2/1\n";
}

Bytes file3dsBytes() {
    return file3ds({editor(
        {material("m", {colour24(0xA020, 255, 0, 0), transparency(50)}),
         namedObject(
             "one", {mesh({quadPoints(), mapCoords({0, 0, 1, 1}), faces(quadTris(), {group("m", {0, 1})})})}),
         namedObject(
             "two", {mesh({points({0, 0, 0, 2, 0, 0, 0, 2, 0}), faces({{0, 1, 2}}, {group("m", {0})})})})})});
}

// Two nodes, one nested, placing a mesh of two primitives: indexed
// triangles with normals and a strip without; two materials.
std::string gltfText(std::string* glb) {
    using namespace gltf;
    Writer w;
    int p = w.floats(squareCorners(0, 0, 1, 1), 3), n = w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
    int uv = w.floats(squareUv(), 2);
    w.mesh({primitive(p, w.indices(std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), w.material(colour(1, 0, 0)),
                      TRIANGLES, n, uv),
            primitive(p, w.indices(std::vector<uint8_t>{0, 1, 3, 2}),
                      w.material(colour(0, 1, 0, 0.5f, ",\"alphaMode\":\"BLEND\"")), STRIP)});
    w.node("{\"mesh\":0,\"children\":[1]}");
    w.node("{\"mesh\":0,\"translation\":[2,0,0]}");
    *glb = w.glb();
    return w.json();
}

nativefile::Model nativeModel(uint8_t version) {
    nativefile::Model model = nativefile::fixture();
    model.version = version;
    return model;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

class ReadersOutOfMemory : public ModelReaderTest {
protected:
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }

    // The mesh the object holds before each run, which a refused read must
    // leave.
    void holdSmallMesh() {
        const std::string held = "v 9 9 9\nv 8 9 9\nv 9 8 9\nf 1 2 3\n";
        ASSERT_EQ(readObjMemory(e(), object, held.data(), held.size()), 1);
    }

    // Runs read(&reason) with each of its allocations failing in turn (after
    // prepare()): a read that completes gives `complete`; a refused one says
    // "out of memory" and leaves the object's mesh as it was. Returns how
    // many allocations the read makes.
    template <typename Prepare, typename Read>
    long expectCompleteOrUnchanged(const FullMesh& complete, Prepare prepare, Read read) {
        holdSmallMesh();
        const FullMesh before = fullMesh(object);
        return failEachAllocation([&](long n) {
            prepare();
            const Surface* surfaces = object.surfaces;
            const char* reason = nullptr;
            failing_allocator::arm(n);
            const int done = read(&reason);
            const bool reached = failing_allocator::disarm();
            if (done) {
                EXPECT_EQ(fullMesh(object), complete) << "allocation " << n;
                releaseMesh(object);
                holdSmallMesh();
            } else {
                EXPECT_TRUE(reached) << "allocation " << n;
                EXPECT_STREQ(reason, "out of memory") << "allocation " << n;
                EXPECT_EQ(object.surfaces, surfaces) << "allocation " << n;
                EXPECT_EQ(fullMesh(object), before) << "allocation " << n;
            }
            return reached;
        });
    }
};

// The object holds a mesh before each run; a refused file must leave it.
TEST_F(ReadersOutOfMemory, ModelReadersRefuseOrCompleteAndLeaveTheObjectAsItWas) {
    struct Case {
        const char* what;
        const char* file;
        std::vector<uint8_t> bytes;
        ModelReader read;
    } cases[] = {
        {"3DS", "m.3ds", file3dsBytes(), read3dsModel},
        {"OBJ", "m.obj", bytesOf(objText()), readObjModel},
        {"OBJ with polygons, texture indices and materials", "p.obj", bytesOf(objPolygonText()),
         readObjModel},
        {"native", "m.gfx", nativefile::build(nativeModel(2)), readNativeModel},
        {"native version 1, normals computed and rewritten", "old.gfx", nativefile::build(nativeModel(1)),
         readNativeModel},
    };
    writeFile("lib.mtl", bytesOf("newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nd 0.5\n"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder + c.file;
        writeFile(c.file, c.bytes);
        ASSERT_EQ(c.read(e(), object, path.c_str(), nullptr), 1);
        FullMesh complete = fullMesh(object);
        releaseMesh(object);
        long allocations = expectCompleteOrUnchanged(
            complete, [&] { writeFile(c.file, c.bytes); },  // an old file is rewritten when read
            [&](const char** reason) { return c.read(e(), object, path.c_str(), reason); });
        EXPECT_GE(allocations, 5);
        releaseMesh(object);
    }
}

// The glTF reader's own side, over a document tinygltf has parsed: a JSON
// document of the library's may allocate while it is destroyed, in a
// destructor that may not throw, so its parse is left out of the injection.
TEST_F(ReadersOutOfMemory, GltfBuildRefusesOrCompletesAndLeavesTheObjectAsItWas) {
    std::string glb;
    std::string text = gltfText(&glb);
    for (const std::string* bytes : {&text, &glb}) {
        tinygltf::Model model;
        const char* reason = nullptr;
        ASSERT_TRUE(parseGltfDocument(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(),
                                      folder.c_str(), &model, &reason))
            << reason;
        ASSERT_EQ(buildGltfModel(e(), object, model, "", "m.glb", true), 1);
        FullMesh complete = fullMesh(object);
        EXPECT_EQ(object.surfaceCount, 2);
        releaseMesh(object);
        long allocations = expectCompleteOrUnchanged(
            complete, [] {},
            [&](const char** why) { return buildGltfModel(e(), object, model, "", "m.glb", true, why); });
        EXPECT_GE(allocations, 10);
        releaseMesh(object);
    }
}

// FreeImage's own allocations cannot be failed from here; the reader's file
// buffer and pixel rows can.
TEST_F(ReadersOutOfMemory, ImageReaderRefusesOrCompletesWithoutPixelsLeftBehind) {
    std::string path = folder + "stone.png";
    ASSERT_TRUE(writeImage(path, 100, 70, 32, [](int x, int y) {
        return Rgba{uint8_t(x), uint8_t(y), uint8_t(x + y), 200};
    }));
    ImageData complete;
    ASSERT_TRUE(readImageFile(path.c_str(), 0, &complete));
    std::vector<uint8_t> pixels(complete.pixels, complete.pixels + complete.width * complete.height * 4);
    long allocations = failEachAllocation([&](long n) {
        ImageData image;
        const char* reason = nullptr;
        failing_allocator::arm(n);
        bool read = readImageFile(path.c_str(), 0, &image, &reason);
        bool reached = failing_allocator::disarm();
        if (read) {
            EXPECT_EQ(image.width, complete.width);
            EXPECT_EQ(image.height, complete.height);
            EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + pixels.size()), pixels);
        } else {
            EXPECT_TRUE(reached) << "allocation " << n;
            EXPECT_STREQ(reason, "out of memory") << "allocation " << n;
            EXPECT_EQ(image.pixels, nullptr) << "allocation " << n;
        }
        freeImage(image);
        return reached;
    });
    EXPECT_GE(allocations, 2) << "the file's bytes and the pixel rows";
    freeImage(complete);
}

// The script is read through a stream that arms the allocator when the lexer
// first reads from it: the lexer's buffers are flex's, taken before that, and
// flex ends the program when it cannot have them.
struct ArmingSource {
    const std::string* text;
    size_t position;
    long failAt;
    bool armed;
};

ssize_t readArming(void* cookie, char* buffer, size_t size) {
    auto* s = static_cast<ArmingSource*>(cookie);
    if (!s->armed) {
        failing_allocator::arm(s->failAt);
        s->armed = true;
    }
    size_t n = std::min(size, s->text->size() - s->position);
    std::memcpy(buffer, s->text->data() + s->position, n);
    s->position += n;
    return static_cast<ssize_t>(n);
}

// The tree and the symbols: names, kinds, array sizes and parameter counts.
std::vector<std::string> dumpScript(const ParsedScript& script) {
    std::vector<std::string> out = dumpStatements(script.root);
    for (const Symbol* s = script.symbols; s; s = s->next)
        out.push_back(std::string(s->name) + " " + std::to_string(s->type) + " " +
                      std::to_string(s->arraySize) + " " + std::to_string(s->paramCount));
    return out;
}

TEST(ParserOutOfMemory, StopsWithMemoryExhaustedAndNoTree) {
    // Functions with parameters, an array, calls, scene statements, and an
    // expression nested deeper than the parser's first stack.
    std::string text =
        "function add(a, b, c, d, e) { return a + b; }\n"
        "array values[8];\n"
        "x = add(1, 2, 3, 4, 5);\n"
        "if (x > 2) object 0 position(1, 2, 3); else print \"done\";\n"
        "while (x < 10) { x += 1; values[x % 8] = random(0, 9); }\n"
        "y = " +
        std::string(300, '(') + "x" + std::string(300, ')') + ";\n";
    ScriptPtr reference = parseText(text);
    ASSERT_EQ(reference->errors, 0);
    ASSERT_NE(reference->root, nullptr);
    std::vector<std::string> complete = dumpScript(*reference);

    long allocations = failEachAllocation([&](long n) {
        ArmingSource state{&text, 0, n, false};
        FILE* file = fopencookie(&state, "r", {readArming, nullptr, nullptr, nullptr});
        EXPECT_NE(file, nullptr);
        if (!file) return false;
        ScriptSource source;
        source.file = file;
        int status = -1;
        testing::internal::CaptureStdout();
        ParsedScript* script = parseScript(source, &status);
        bool reached = failing_allocator::disarm();
        std::string printed = testing::internal::GetCapturedStdout();
        std::fclose(file);
        EXPECT_NE(script, nullptr) << "allocation " << n;
        if (script && script->root) {
            EXPECT_EQ(status, 0) << "allocation " << n;
            EXPECT_EQ(script->errors, 0) << "allocation " << n;
            EXPECT_EQ(dumpScript(*script), complete) << "allocation " << n;
        } else if (script) {
            EXPECT_TRUE(reached) << "allocation " << n;
            EXPECT_EQ(status, 2) << "allocation " << n;
            EXPECT_GE(script->errors, 1) << "allocation " << n;
            EXPECT_NE(printed.find(": memory exhausted\n"), std::string::npos)
                << "allocation " << n << ": " << printed;
        }
        delete script;
        return reached;
    });
    EXPECT_GE(allocations, 10);
}

// An object animator's scale step keeps the normal pass's scratch and the
// tangent frames of a normal-mapped object: once they exist, steps allocate
// nothing. Should the scratch not be made, the step still scales the mesh.
TEST(DeformOutOfMemory, ScaleStepsAllocateNothingOnceTheirScratchExists) {
    auto e = std::make_unique<Engine>();
    e->normalMaps = true;
    auto* o = new cObject;
    addSurface(*o, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 1}, {{0, 1, 2, 0, 2, 3}, {2, 4, 3}});
    o->active = true;
    o->normalMapped = true;
    ASSERT_TRUE(computeNormals(*e, *o));
    e->objects[0] = o;
    e->objectCount = 1;
    ASSERT_EQ(createDeform(*e, 0), 0);
    cDeform& d = *e->deforms[0];
    d.active = true;
    d.scaling = true;
    d.scaleFactor[0] = 2;
    auto step = [&] {
        e->clock += 10;
        runDeforms(*e);
    };

    failing_allocator::arm(1);
    step();
    EXPECT_TRUE(failing_allocator::disarm()) << "the first step makes its scratch";
    EXPECT_FLOAT_EQ(o->surfaces[0].vertices[3], 2) << "scaled all the same";
    step();
    ASSERT_NE(d.normals, nullptr);
    failing_allocator::arm(1);
    for (int k = 0; k < 5; ++k) step();
    EXPECT_FALSE(failing_allocator::disarm()) << "a later step allocated";
    EXPECT_FLOAT_EQ(o->surfaces[0].vertices[3], 128);
    EXPECT_NE(o->surfaces[0].materials[1].tangents, nullptr);
    deleteDeform(*e, 0);
    releaseMesh(*o);
    delete o;
}

TEST(FontFileOutOfMemory, RefusesWithNothingKeptOrReadsEverything) {
    const FontChar a = glyph('A', 0, 0, 8, 16, 0, 0, 10);
    const std::string file = FontFileWriter().chars({a, a}).kerning({{'A', 'A', -1}}).chars({a}).bytes();
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    long made = failEachAllocation([&](long n) {
        FontTables t;
        const char* reason = nullptr;
        failing_allocator::arm(n);
        const bool read = readFontFile(bytes.data(), bytes.size(), t, &reason);
        const bool reached = failing_allocator::disarm();
        if (reached) {
            EXPECT_FALSE(read) << n;
            EXPECT_STREQ(reason, "out of memory") << n;
            EXPECT_TRUE(!t.chars && !t.kerning && t.charCount == 0 && t.kerningCount == 0) << n;
        } else {
            EXPECT_TRUE(read);
            EXPECT_EQ(t.charCount, 1);
            EXPECT_EQ(t.kerningCount, 1);
        }
        freeFontTables(t);
        return reached;
    });
    EXPECT_EQ(made, 3) << "one array per block";
}

}  // namespace
