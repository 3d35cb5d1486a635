// The OBJ reader on text written by the tests: objects and their indices,
// face forms, lines without effect, line ends, numbers as "%f" reads them,
// and files rejected for their indices.
#include "models/reader_obj.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "tests/models/model_fixtures.h"

namespace {

class ReaderObj : public ModelReaderTest {
protected:
    int read(const std::string& text) { return readObjMemory(e(), object, text.data(), text.size()); }
    std::vector<uint16_t> indices(int surface = 0) {
        const Material& m = object.surfaces[surface].materials[0];
        return {m.indices, m.indices + 3 * m.faceCount};
    }
    std::vector<float> vertices(int surface = 0) {
        const Surface& s = object.surfaces[surface];
        return {s.vertices, s.vertices + 3 * s.vertexCount};
    }
};

TEST_F(ReaderObj, ReadsATriangleWithAPlainMaterial) {
    ASSERT_EQ(read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), 1);
    ASSERT_EQ(object.surfaceCount, 1);
    const Surface& s = object.surfaces[0];
    EXPECT_EQ(vertices(), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(std::vector<float>(s.texCoords, s.texCoords + 2 * s.texCoordCount),
              std::vector<float>(6, 0.0f));
    ASSERT_EQ(s.materialCount, 1);
    const Material& m = s.materials[0];
    EXPECT_EQ(indices(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(std::vector<float>(m.ambient, m.ambient + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(m.diffuse, m.diffuse + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(std::vector<float>(m.specular, m.specular + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(m.baseTexture, 0);
    EXPECT_FALSE(m.translucent);
    EXPECT_FLOAT_EQ(m.faceNormals[2], 1.0f) << "normals computed";
    EXPECT_FLOAT_EQ(s.normals[3 * 2 + 2], 1.0f);
}

TEST_F(ReaderObj, VerticesAfterFacesStartAnObjectWithItsOwnIndices) {
    ASSERT_EQ(read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                   "v 5 0 0\nv 6 0 0\nv 5 1 0\nv 9 9 9\nvt 0.5 0.25\nf 4 5 6\nf 6 5 7\n"),
              1);
    ASSERT_EQ(object.surfaceCount, 2);
    EXPECT_EQ(indices(1), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(vertices(1), (std::vector<float>{5, 0, 0, 6, 0, 0, 5, 1, 0, 9, 9, 9}));
    const Surface& s = object.surfaces[1];
    EXPECT_EQ(std::vector<float>(s.texCoords, s.texCoords + 2 * s.texCoordCount),
              (std::vector<float>{0.5f, 0.25f, 0, 0, 0, 0, 0, 0}))
        << "texture pairs padded with zeros to the vertices";
    EXPECT_EQ(object.surfaces[0].texCoordCount, 3) << "texture pairs belong to their object";
}

// Exporters number vertices through the whole file, and an object's first
// face need not start at its first vertex.
TEST_F(ReaderObj, IndicesCountFromTheFilesFirstVertex) {
    struct Case {
        const char* what;
        std::string text;
        int surface;
        std::vector<uint16_t> indices;
    } cases[] = {
        {"first face not at the first vertex", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 2 3 1\n", 0, {1, 2, 0}},
        {"vertices of a faceless object first",
         "o a\nv 0 0 0\nv 1 0 0\no b\nv 5 0 0\nv 6 0 0\nv 5 1 0\nf 3 4 5\nf 5 4 3\n",
         0,
         {2, 3, 4, 4, 3, 2}},
        {"second object's first face at its last vertex",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 5 0 0\nv 6 0 0\nv 5 1 0\nf 6 5 4\n",
         1,
         {2, 1, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(read(c.text), 1) << c.what;
        EXPECT_EQ(indices(c.surface), c.indices) << c.what;
        releaseMesh(object);
    }
}

TEST_F(ReaderObj, FaceFormsAllGiveTheVertexIndices) {
    const char* forms[] = {
        "f 1 2 3",   "f 1/1 2/2 3/3", "f 1/1/1 2/2/2 3/3/3",       "f 1//1 2//2 3//3",
        "f 1 2 3 4", "f\t1  2\t3",    "f 1/1/1 2/2/2 3/3/3 4/4/4", "f +1 2 3",
    };
    for (const char* vt : {"", "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"}) {
        for (const char* form : forms) {
            std::string text =
                std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n") + vt + "vn 0 0 1\n" + form + "\n";
            ASSERT_EQ(read(text), 1) << form;
            EXPECT_EQ(indices(), (std::vector<uint16_t>{0, 1, 2})) << form << (vt[0] ? " with vt" : "");
            releaseMesh(object);
        }
    }
}

TEST_F(ReaderObj, OtherLinesHaveNoEffect) {
    ASSERT_EQ(read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), 1);
    MeshDump plain = dumpMesh(object);
    releaseMesh(object);
    ASSERT_EQ(read("# exported\nmtllib a.mtl\no thing\nv 0 0 0\n g part\nv 1 0 0\nvn 0 0 1\n"
                   "vp 0.5\nv 0 1 0\n\nusemtl red\ns off\nl 1 2\nf 1 2 3\n# end"),
              1);
    EXPECT_EQ(dumpMesh(object), plain);
}

TEST_F(ReaderObj, EachLineIsReadUpToItsOwnEnd) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<float> vertices;
    } cases[] = {
        {"CR LF line ends", "v 1 2 3\r\nv 4 5 6\r\nf 1 2 1\r\n", {1, 2, 3, 4, 5, 6}},
        {"a short line leaves zeros", "v 1 2\nv 3 4 5\nf 1 2 1\n", {1, 2, 0, 3, 4, 5}},
        {"a bad number leaves zeros", "v 1 x 3\nf 1 1 1\n", {1, 0, 0}},
        {"no final line feed", "v 7 8 9\nf 1 1 1", {7, 8, 9}},
        {"a bare v line", "v\nv 1 2 3\nf 1 1 1\n", {1, 2, 3}},
        {"a long comment stays a comment",
         "#" + std::string(98, ' ') + "v 9 9 9\nv 1 1 1\nf 1 1 1\n",
         {1, 1, 1}},
        {"a long vertex line", "v 1 2 3" + std::string(200, ' ') + "v 9 9 9\nf 1 1 1\n", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(read(c.text), 1) << c.what;
        EXPECT_EQ(vertices(), c.vertices) << c.what;
        releaseMesh(object);
    }
}

TEST_F(ReaderObj, NumbersReadAsStrtofReadsThem) {
    std::vector<std::string> numbers = {
        "0",
        "-0",
        "1.5",
        "-2.25",
        ".5",
        "5.",
        "+3",
        "1e3",
        "1E-3",
        "1.5e+2",
        "2e",
        "0.1",
        "0.3",
        "123.456789",
        "-9876.54321",
        "3.4028235e38",
        "3.5e38",
        "1e39",
        "1e-45",
        "1e-50",
        "7.038531e-26",
        "16777217",
        "3.3554434e7",
        "9007199254740993",
        "12345678901234567890123",
        "0.000000000000000000000001234",
        "1.00000005960464477539062",
        // decimals whose nearest double lies exactly halfway between two floats
        "1.571230313857086e-4",
        "3.459822735749185e-3",
        "2.366348757617426e+22",
        "6.545151927104045e+19",
        "inf",
        "-Infinity",
        "0x1p3",
        "0X1.8",
        "1.5abc",
        "00000000000000000000001",
        // digit and exponent runs far longer than any exporter writes
        "0." + std::string(100005, '0') + "1e100006",
        "1" + std::string(100005, '0') + "e-100005",
        "2e" + std::string(30, '9'),
        "0e" + std::string(30, '9'),
    };
    for (const std::string& n : numbers) {
        std::string text = "v " + n + " 0 0\nf 1 1 1\n";
        std::string shown = n.substr(0, 40);
        ASSERT_EQ(read(text), 1) << shown;
        float got = object.surfaces[0].vertices[0];
        float want = std::strtof(n.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << shown << ": " << got << " instead of " << want;
        releaseMesh(object);
    }
    ASSERT_EQ(read("v nan 0 0\nf 1 1 1\n"), 1);
    EXPECT_TRUE(std::isnan(object.surfaces[0].vertices[0]));
}

TEST_F(ReaderObj, FilesWithIndicesOutOfRangeAreRejected) {
    auto vertices = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "v " + std::to_string(i) + " 0 0\n";
        return text;
    };
    const char* pastVertices = "face index past its object's vertices";
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"index past the vertices", vertices(3) + "f 1 2 4\n", pastVertices},
        {"a missing corner", vertices(3) + "f 1 2\n", "face index 0"},
        {"faces without vertices", "f 1 2 3\n", pastVertices},
        {"second object reaching into the first", vertices(3) + "f 1 2 3\n" + vertices(3) + "f 4 5 3\n",
         "face index before its object's first vertex"},
        {"negative index", vertices(3) + "f -3 -2 -1\n", "negative face index"},
        {"index above 65535", vertices(65537) + "f 1 2 65537\n", "face index over 65535"},
        {"index beyond 32 bits", vertices(3) + "f 1 2 99999999999\n", "face index beyond 32 bits"},
        {"negative index beyond 32 bits", vertices(3) + "f 1 2 -99999999999\n", "face index beyond 32 bits"},
    };
    ASSERT_EQ(read(vertices(3) + "f 1 2 3\n"), 1);
    Surface* before = object.surfaces;
    for (const Case& c : cases) {
        const char* reason = nullptr;
        EXPECT_EQ(readObjMemory(e(), object, c.text.data(), c.text.size(), &reason), 0) << c.what;
        EXPECT_STREQ(reason, c.reason) << c.what;
        EXPECT_EQ(object.surfaces, before) << c.what;
    }
    ASSERT_EQ(read(vertices(65537) + "f 1 2 65536\n"), 1) << "index 65535 still fits";
    EXPECT_EQ(indices()[2], 65535);
    EXPECT_EQ(object.surfaces[0].vertexCount, 65537);
}

TEST_F(ReaderObj, AnEmptyFileGivesOneEmptySurface) {
    ASSERT_EQ(read(""), 1);
    ASSERT_EQ(object.surfaceCount, 1);
    EXPECT_EQ(object.surfaces[0].vertexCount, 0);
    EXPECT_EQ(object.surfaces[0].materials[0].faceCount, 0);
}

// A file is read in blocks of whole lines; lines that cross a block's end,
// and a line longer than a block, must read as they do from memory.
TEST_F(ReaderObj, ReadsAFileAsFromMemory) {
    std::string text = "# " + std::string(3 << 20, 'x') + " v 9 9 9\n";
    for (int object = 0; object < 3; ++object) {
        for (int i = 0; i < 40000; ++i)
            text += "v " + std::to_string(i) + ".5 " + std::to_string(object) + " -" + std::to_string(i % 7) +
                    "e-1\n";
        int first = object * 40000 + 1;
        for (int i = 0; i + 2 < 40000; ++i)
            text += "f " + std::to_string(first + i) + "/1/1 " + std::to_string(first + i + 1) + "//2 " +
                    std::to_string(first + i + 2) + "\r\n";
    }
    text += "v 1 2 3";  // no final line feed
    ASSERT_EQ(read(text), 1);
    MeshDump fromMemory = dumpMesh(object);
    ASSERT_EQ(fromMemory.size(), 4u);
    releaseMesh(object);
    std::string path = folder + "model.obj";
    std::ofstream(path, std::ios::binary) << text;
    const char* reason = nullptr;
    EXPECT_EQ(readObjModel(e(), object, (folder + "missing.obj").c_str(), &reason), 0);
    EXPECT_STREQ(reason, "cannot be opened");
    EXPECT_EQ(readObjModel(e(), object, folder.c_str()), 0) << "a folder";
    EXPECT_EQ(object.surfaceCount, 0);
    ASSERT_EQ(readObjModel(e(), object, path.c_str()), 1);
    EXPECT_EQ(dumpMesh(object), fromMemory);
}

}  // namespace
