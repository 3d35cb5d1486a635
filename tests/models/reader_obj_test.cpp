// The OBJ reader on text written by the tests: objects and their indices,
// face forms, lines without effect, line ends, numbers as "%f" reads them,
// and files rejected for their indices.
#include "models/reader_obj.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "tests/models/model_fixtures.h"
#include "tests/models/obj_file_writer.h"

namespace {

// The helpers look into object, which holds the result of the last read, so they must run before
// releaseMesh empties it. The engine, object and folder come from ModelReaderTest. A test that
// reads several texts in a row releases the mesh between them.
class ReaderObj : public ModelReaderTest {
protected:
    // Passes the text with its exact length, so the reader must stop at the size and not rely on a
    // closing zero. The result is 1 for a mesh and 0 for a rejected text; the reason for a
    // rejection is not asked for here.
    int read(const std::string& text) { return readObjMemory(e(), object, text.data(), text.size()); }
    // Copies the index list of the surface's first material, three entries per triangle. Later
    // materials are left out, and surface is not checked against surfaceCount. The two pointers in
    // braces pick the vector's range constructor, as a pointer does not convert to uint16_t.
    std::vector<uint16_t> indices(int surface = 0) {
        const Material& m = object.surfaces[surface].materials[0];
        return {m.indices, m.indices + 3 * m.faceCount};
    }
    // vertexCount includes the copies made for texture seams, so a split surface returns more
    // positions than the file gave it.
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
    // The text has no vt line, yet the surface carries one pair per vertex: three vertices give
    // six zeros.
    EXPECT_EQ(std::vector<float>(s.texCoords, s.texCoords + 2 * s.texCoordCount),
              std::vector<float>(6, 0.0f));
    ASSERT_EQ(s.materialCount, 1);
    const Material& m = s.materials[0];
    EXPECT_EQ(indices(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(std::vector<float>(m.ambient, m.ambient + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(m.diffuse, m.diffuse + 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(std::vector<float>(m.specular, m.specular + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(m.baseTexture, 0);
    EXPECT_FALSE(m.translucent);
    // The text has no vn line either. The edges (1, 0, 0) and (0, 1, 0) have the cross product (0,
    // 0, 1), so entry 2, the z component, is 1.
    EXPECT_FLOAT_EQ(m.faceNormals[2], 1.0f) << "normals computed";
    // Entry 3 * 2 + 2 = 8 is the z component of the third vertex's normal.
    EXPECT_FLOAT_EQ(s.normals[3 * 2 + 2], 1.0f);
}

TEST_F(ReaderObj, VerticesAfterFacesStartAnObjectWithItsOwnIndices) {
    ASSERT_EQ(read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
                   "v 5 0 0\nv 6 0 0\nv 5 1 0\nv 9 9 9\nvt 0.5 0.25\nf 4 5 6\nf 6 5 7\n"),
              1);
    ASSERT_EQ(object.surfaceCount, 2);
    // The second object's vertices are numbers 4 to 7 of the file, and three vertices come before
    // them. Face 6 5 7 therefore becomes 6 - 1 - 3 = 2, 5 - 1 - 3 = 1 and 7 - 1 - 3 = 3.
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
    // In the second case object a has no faces, so the line "o b" starts no new surface: the five
    // vertices lie together in surface 0 and face 3 4 5 reads as 2, 3, 4. In the third case
    // vertices follow a face, which does start a surface, and face 6 5 4 loses the three earlier
    // vertices as well: 2, 1, 0.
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

// Texture indices equal to the vertex indices read exactly as no texture indices.
TEST_F(ReaderObj, FaceFormsAllGiveTheVertexIndices) {
    // Besides the four slash forms the list covers tabs and double spaces, a plus sign, leading
    // zeros and corners of different forms in one face.
    const char* forms[] = {
        "f 1 2 3",    "f 1/1 2/2 3/3", "f 1/1/1 2/2/2 3/3/3", "f 1//1 2//2 3//3",
        "f\t1  2\t3", "f +1 2 3",      "f 1/1 2 3//3",        "f 000000000001 002 3/0000000000003",
    };
    // With the empty string the texture indices in the forms name pairs the file does not have,
    // and this must change nothing. With the four pairs each index names the vertex's own pair, so
    // no vertex is split.
    for (const char* vt : {"", "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"}) {
        // There is one normal, though some forms name normals 2 and 3: such an index must neither
        // reject the file nor alter the mesh.
        std::string head = std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n") + vt + "vn 0 0 1\n";
        ASSERT_EQ(read(head + "f 1 2 3\n"), 1);
        // Taken anew for each head, because the texture pairs in the dump differ between the two.
        MeshDump plain = dumpMesh(object);
        releaseMesh(object);
        for (const char* form : forms) {
            ASSERT_EQ(read(head + form + "\n"), 1) << form;
            EXPECT_EQ(indices(), (std::vector<uint16_t>{0, 1, 2})) << form << (vt[0] ? " with vt" : "");
            EXPECT_EQ(dumpMesh(object), plain) << form << (vt[0] ? " with vt" : "");
            releaseMesh(object);
        }
    }
}

TEST_F(ReaderObj, PolygonsAreFanned) {
    // The square uses the first four vertices; the fifth makes a pentagon and gives the negative
    // indices something to skip. The single pair lets the second case name pair 1 at each corner
    // without a split, since no vertex meets two pairs.
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nvt 0 0\n";
    // A polygon of n corners gives n - 2 triangles, which share its first corner: 1 2 3 4 5
    // becomes (0, 1, 2), (0, 2, 3) and (0, 3, 4). Negative indices count back from the last vertex
    // read, so with five vertices -5 is index 0 and -2 is index 3. A comment after the last corner
    // must not count as a further corner.
    struct Case {
        const char* face;
        std::vector<uint16_t> indices;
    } cases[] = {
        {"f 1 2 3 4", {0, 1, 2, 0, 2, 3}},
        {"f 1/1/1 2/1/1 3/1/1 4/1/1", {0, 1, 2, 0, 2, 3}},
        {"f 1 2 3 4 5", {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"f 5 4 3 2 1 # closing comment", {4, 3, 2, 4, 2, 1, 4, 1, 0}},
        {"f -5 -4 -3 -2", {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(read(square + c.face + "\n"), 1) << c.face;
        EXPECT_EQ(indices(), c.indices) << c.face;
        releaseMesh(object);
    }
}

TEST_F(ReaderObj, OtherLinesHaveNoEffect) {
    ASSERT_EQ(read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), 1);
    MeshDump plain = dumpMesh(object);
    releaseMesh(object);
    // The vn and vp lines begin with the same letter as a position. Taken for one, either would
    // move the third vertex to another number and change the triangle. The indented g line, the
    // blank line, the l element and a library that is not in the folder must pass without a trace
    // too.
    ASSERT_EQ(read("# exported\nmtllib a.mtl\no thing\nv 0 0 0\n g part\nv 1 0 0\nvn 0 0 1\n"
                   "vp 0.5\nv 0 1 0\n\nusemtl red\ns off\nl 1 2\nf 1 2 3\n# end"),
              1);
    EXPECT_EQ(dumpMesh(object), plain);
}

TEST_F(ReaderObj, EachLineIsReadUpToItsOwnEnd) {
    // A number that cannot be read ends its line: in "v 1 x 3" the 3 is not used and y and z stay
    // 0. A bare v adds no vertex at all, so face 1 1 1 finds the vertex of the next line. In the
    // long comment the v stands 99 characters in, where a reader taking lines in pieces of that
    // length would see a new vertex line. The faces repeat a vertex because the cases need nothing
    // but positions.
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
    // The list mixes ordinary values with those that go wrong most easily. 16777217 is 2^24 + 1,
    // which a float cannot hold. 1e39 overflows to infinity and 1e-50 falls to 0. The halfway
    // decimals come out wrong if they are rounded to double first and to float afterwards. "2e"
    // and "1.5x" count up to their last valid character. In the long runs digits and exponent
    // cancel: a one at decimal place 100006 times 10^100006 is 1, so neither part may be cut short
    // or clamped by itself.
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
        // plain decimals on either side of the limits of the direct reads:
        // mantissa 2^24, ten and eleven decimals, 19 and 20 digits
        "16777216.5",
        "1677721.6",
        "1.6777217",
        "0.0000000001",
        "0.00000000001",
        "-0.1234567891",
        "123.456789",
        "1234567890.123456789",
        "1234567890.1234567891",
        "9999999999999999999",
        "99999999999999999999",
        "1.",
        "-.25",
        "+0.0",
        "-0.0",
        "1.5x",
        "1.5e",
        "1.5E+",
        "12.5.5",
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
    // Each number once inside a line and once at the end of the text, where
    // no line feed stops the scan.
    for (const std::string& n : numbers) {
        // Some of the numbers are more than 100000 characters long, so messages show the first 40.
        std::string shown = n.substr(0, 40);
        float want = std::strtof(n.c_str(), nullptr);
        for (bool last : {false, true}) {
            // In the second form the number is the z of a vertex after the face. That vertex
            // starts a second surface, even without a face of its own, which is why the value is
            // then looked up in surfaces[1].
            std::string text = last ? "v 0 0 0\nf 1 1 1\nv 0 0 " + n : "v " + n + " 0 0\nf 1 1 1\n";
            ASSERT_EQ(read(text), 1) << shown;
            float got = last ? object.surfaces[1].vertices[2] : object.surfaces[0].vertices[0];
            // Compares the bits, because == takes 0 and -0 for equal and would hide a lost sign.
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                << shown << (last ? " at the end" : "") << ": " << got << " instead of " << want;
            releaseMesh(object);
        }
    }
    // Tested apart from the list: NaN has many bit patterns, so a comparison of bits would ask for
    // more than the reader has to give.
    ASSERT_EQ(read("v nan 0 0\nf 1 1 1\n"), 1);
    EXPECT_TRUE(std::isnan(object.surfaces[0].vertices[0]));
}

TEST_F(ReaderObj, FilesWithIndicesOutOfRangeAreRejected) {
    // Builds n positions on the x axis. That they lie on one line does not matter, since the cases
    // are about indices.
    auto vertices = [](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += "v " + std::to_string(i) + " 0 0\n";
        return text;
    };
    // 65535 positions, each used with two texture pairs: the copies pass 65535.
    std::string split = vertices(65535) + "vt 0 0\nvt 1 1\n";
    // 65535 is 3 * 21845, so the triangles use each vertex exactly once per pair. Two different
    // pairs per vertex call for 131070 vertices, far past what a 16-bit index can reach, although
    // no index in the file itself is too large.
    for (int i = 1; i + 2 <= 65535; i += 3)
        for (int t : {1, 2})
            split += "f " + std::to_string(i) + "/" + std::to_string(t) + " " + std::to_string(i + 1) + "/" +
                     std::to_string(t) + " " + std::to_string(i + 2) + "/" + std::to_string(t) + "\n";
    const char* pastFile = "face index past the file's vertices";
    // A corner that is missing counts as index 0, which OBJ does not use. With three vertices -4
    // leads to 3 - 4 = -1, before the first. 2^32 + 1 and 2^64 + 1 would both wrap around to 1, a
    // valid index, so the range must be checked while the digits are read and not on the finished
    // integer. The second object's 7 is one more than the six vertices of the file.
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"index 0", vertices(3) + "f 0 1 2\n", "face index 0"},
        {"a missing corner", vertices(3) + "f 1 2\n", "face index 0"},
        {"an empty face", vertices(3) + "f\n", "face index 0"},
        {"index past the vertices", vertices(3) + "f 1 2 4\n", pastFile},
        {"faces without vertices", "f 1 2 3\n", pastFile},
        {"second object past the file", vertices(3) + "f 1 2 3\n" + vertices(3) + "f 4 5 7\n", pastFile},
        {"relative index before the first vertex", vertices(3) + "f -4 -2 -1\n",
         "relative face index before the first vertex"},
        {"index above 65535", vertices(65537) + "f 1 2 65537\n", "face index over 65535"},
        {"copies above 65535", split, "surface over 65535 vertices after splitting"},
        {"index beyond 32 bits", vertices(3) + "f 1 2 99999999999\n", "face index beyond 32 bits"},
        {"negative index beyond 32 bits", vertices(3) + "f 1 2 -99999999999\n", "face index beyond 32 bits"},
        {"texture index beyond 32 bits", vertices(3) + "f 1 2/99999999999 3\n", "face index beyond 32 bits"},
        {"index of 2^64 + 1", vertices(3) + "f 1 2 18446744073709551617\n", "face index beyond 32 bits"},
        {"index of 2^32 + 1", vertices(3) + "f 1 2 4294967297\n", "face index beyond 32 bits"},
    };
    ASSERT_EQ(read(vertices(3) + "f 1 2 3\n"), 1);
    // A mesh is loaded before the bad files are read, and its array is remembered: a rejected file
    // must leave the object's surfaces as they were.
    Surface* before = object.surfaces;
    for (const Case& c : cases) {
        // Cleared for each case, so that the message of an earlier case cannot satisfy the check.
        const char* reason = nullptr;
        EXPECT_EQ(readObjMemory(e(), object, c.text.data(), c.text.size(), &reason), 0) << c.what;
        EXPECT_STREQ(reason, c.reason) << c.what;
        EXPECT_EQ(object.surfaces, before) << c.what;
    }
    // The limit is on the index, not on the number of vertices: file number 65536 is index 65535,
    // the largest uint16_t, while the surface keeps all 65537 positions.
    ASSERT_EQ(read(vertices(65537) + "f 1 2 65536\n"), 1) << "index 65535 still fits";
    EXPECT_EQ(indices()[2], 65535);
    EXPECT_EQ(object.surfaces[0].vertexCount, 65537);
    // The second face meets three vertices with another pair and adds three copies: 65533 + 3 =
    // 65536 vertices, the last of them at index 65535.
    std::string fits = vertices(65533) + "vt 0 0\nvt 1 1\nf 1/1 2/1 3/1\nf 1/2 2/2 3/2\n";
    ASSERT_EQ(read(fits), 1) << "copies up to index 65535 still fit";
    EXPECT_EQ(object.surfaces[0].vertexCount, 65536);
}

TEST_F(ReaderObj, AnEmptyFileGivesOneEmptySurface) {
    ASSERT_EQ(read(""), 1);
    ASSERT_EQ(object.surfaceCount, 1);
    EXPECT_EQ(object.surfaces[0].vertexCount, 0);
    // The surface of an empty file still has a first material, so code that looks at materials[0]
    // needs no special case.
    EXPECT_EQ(object.surfaces[0].materials[0].faceCount, 0);
}

// A file is read in blocks of whole lines; lines that cross a block's end,
// and a line longer than a block, must read as they do from memory.
TEST_F(ReaderObj, ReadsAFileAsFromMemory) {
    // One comment line of 3 MiB with something like a vertex at its end. If the rest of the line
    // were read as a line of its own, a vertex would be added and the numbers of the later ones
    // would shift.
    std::string text = "# " + std::string(3 << 20, 'x') + " v 9 9 9\n";
    // The counter hides the fixture's object inside this loop. Three objects of 40000 vertices
    // pass 65535 in the file's numbering, but within its own surface an index reaches 39999 at
    // most.
    for (int object = 0; object < 3; ++object) {
        for (int i = 0; i < 40000; ++i)
            text += "v " + std::to_string(i) + ".5 " + std::to_string(object) + " -" + std::to_string(i % 7) +
                    "e-1\n";
        // The file's number of the object's first vertex: 1, 40001 and 80001.
        int first = object * 40000 + 1;
        for (int i = 0; i + 2 < 40000; ++i)
            text += "f " + std::to_string(first + i) + "/1/1 " + std::to_string(first + i + 1) + "//2 " +
                    std::to_string(first + i + 2) + "\r\n";
    }
    text += "v 1 2 3";  // no final line feed
    ASSERT_EQ(read(text), 1);
    MeshDump fromMemory = dumpMesh(object);
    // Three objects with faces, and a fourth surface for the single vertex after the last face.
    ASSERT_EQ(fromMemory.size(), 4u);
    releaseMesh(object);
    std::string path = folder + "model.obj";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read. Binary mode keeps the mixed line ends as they are in the text.
    std::ofstream(path, std::ios::binary) << text;
    const char* reason = nullptr;
    // The failing reads come while the object is empty, so the check of surfaceCount below shows
    // that they leave nothing behind.
    EXPECT_EQ(readObjModel(e(), object, (folder + "missing.obj").c_str(), &reason), 0);
    EXPECT_STREQ(reason, "cannot be opened");
    // On some systems a folder can be opened like a file and fails only when it is read, so this
    // takes another path than the missing file.
    EXPECT_EQ(readObjModel(e(), object, folder.c_str()), 0) << "a folder";
    EXPECT_EQ(object.surfaceCount, 0);
    ASSERT_EQ(readObjModel(e(), object, path.c_str()), 1);
    EXPECT_EQ(dumpMesh(object), fromMemory);
}

using objfile::Corner;
using objfile::Numbering;

// Two quads sharing an edge whose texture pairs differ on each side (a seam),
// and a triangle that reuses one corner with its first pair.
objfile::Object seamedQuads() {
    // Corners are {position, pair}, both counted from 1. Positions 2 and 3 appear with pairs 2 and
    // 5 and with pairs 3 and 6, the others with a single pair. Position 5 takes pair 7, a number
    // other than its own, and still needs no copy: what counts is a second pair on the same
    // vertex.
    return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
            {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.25f, 0}, {0.25f, 1}, {0.5f, 0}, {0.5f, 1}},
            {{{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{2, 5}, {5, 7}, {6, 8}, {3, 6}}, {{1, 1}, {3, 3}, {6, 8}}},
            ""};
}

TEST_F(ReaderObj, AVertexUsedWithOtherTexturePairsIsSplit) {
    std::vector<objfile::Object> file = {seamedQuads()};
    ASSERT_EQ(read(objfile::write(file, Numbering::fileWide)), 1);
    // Compares what the mesh draws with what the file describes, whatever the order of the
    // vertices in memory. The checks below then pin that order and the number of copies.
    EXPECT_EQ(objfile::drawn(object), objfile::meant(file));
    const Surface& s = object.surfaces[0];
    EXPECT_EQ(s.vertexCount, 8) << "vertices 2 and 3 get a copy for the second quad's pairs";
    EXPECT_EQ(s.texCoordCount, 8);
    EXPECT_EQ(std::vector<float>(s.vertices, s.vertices + 18),
              (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0}))
        << "the file's vertices first, in file order";
    // Vertices 1 and 2 were first used with their own pairs and keep them; the pair of the other
    // quad goes to the copy behind the file's vertices.
    EXPECT_EQ(std::vector<float>(s.texCoords, s.texCoords + 4), (std::vector<float>{0, 0, 1, 0}));
}

// A vertex first used with another pair and then with its own: the copy
// made for its own pair must carry that pair, not (0, 0).
TEST_F(ReaderObj, AVertexMetWithItsOwnPairAfterAnotherGetsItsOwnPair) {
    // Each position meets pairs 1, 2 and 3 in turn, so vertex 2 comes to its own pair second and
    // vertex 3 third. None of the pairs is (0, 0), so a copy that lost its pair shows up.
    objfile::Object tri{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                        {{0.0625f, 0.5f}, {0.125f, 0.5f}, {0.1875f, 0.5f}},
                        {{{1, 1}, {2, 1}, {3, 1}}, {{1, 2}, {2, 2}, {3, 2}}, {{1, 3}, {2, 3}, {3, 3}}},
                        ""};
    std::vector<objfile::Object> file = {tri};
    ASSERT_EQ(read(objfile::write(file, Numbering::fileWide)), 1);
    EXPECT_EQ(objfile::drawn(object), objfile::meant(file));
}

// Copies of a vertex are kept in two ways, a short chain per vertex and a
// table past it: a vertex with many pairs, its faces given twice, must get
// one copy per pair and find each again.
TEST_F(ReaderObj, EachPairOfAVertexGetsOneCopy) {
    // Pairs 1 to 3 are the vertices' own ones, which the faces leave unused.
    constexpr int pairCount = 20;
    objfile::Object fan{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {}, ""};
    // Adds pairs 4 to 23 with u from 0.0625 to 1.25. Multiples of 1/16 are exact in a float, so no
    // rounding can blur two neighbouring pairs.
    for (int t = 1; t <= pairCount; ++t) fan.pairs.push_back({0.0625f * static_cast<float>(t), 0.5f});
    // The second round repeats the same corners and must find the existing copies instead of
    // adding vertices.
    for (int round = 0; round < 2; ++round)
        for (int t = 4; t < 4 + pairCount; ++t) fan.faces.push_back({{1, t}, {2, t}, {3, t}});
    std::vector<objfile::Object> file = {fan};
    ASSERT_EQ(read(objfile::write(file, Numbering::fileWide)), 1);
    EXPECT_EQ(objfile::drawn(object), objfile::meant(file));
    // The vertex itself carries one of the 20 pairs and its copies the other 19: 3 + 3 * 19 = 60.
    EXPECT_EQ(object.surfaces[0].vertexCount, 3 * pairCount);
}

// The same objects written with file-wide, per-object and relative indices.
TEST_F(ReaderObj, EveryNumberingGivesTheSameMesh) {
    objfile::Object second = seamedQuads();
    // Corners are given in file-wide numbers here. The first object has three positions and two
    // pairs, so the quads' numbers move up by 3 and 2. The third object follows 3 + 6 = 9
    // positions and starts at 10.
    for (auto& face : second.faces)
        for (Corner& c : face) c.position += 3, c.texture += 2;
    std::vector<objfile::Object> file = {
        {{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {{0.5f, 0.5f}, {1, 1}}, {{{1, 2}, {2, 1}, {3, 0}}}, ""},
        second,
        {{{7, 7, 7}, {8, 7, 7}, {7, 8, 7}, {8, 8, 7}}, {}, {{{12, 0}, {11, 0}, {10, 0}, {13, 0}}}, ""},
    };
    std::vector<std::vector<float>> meant = objfile::meant(file);
    ASSERT_EQ(read(objfile::write(file, Numbering::fileWide)), 1);
    // The file-wide mesh is checked against the description and then serves as the model. The
    // other numberings must match its dump, so copies have to come in the same order as well.
    MeshDump fileWide = dumpMesh(object);
    EXPECT_EQ(objfile::drawn(object), meant);
    for (Numbering n : {Numbering::perObject, Numbering::relative}) {
        releaseMesh(object);
        std::string text = objfile::write(file, n);
        ASSERT_EQ(read(text), 1) << text;
        EXPECT_EQ(dumpMesh(object), fileWide) << text;
    }
}

TEST_F(ReaderObj, AFaceUsingAnEarlierObjectsVertexGetsACopy) {
    // Vertex 2 with pair 3 is split in the first object already; the second
    // object still needs a copy of its own.
    std::vector<objfile::Object> file = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
         {{0, 0}, {1, 0}, {0, 1}},
         {{{1, 1}, {2, 2}, {3, 3}}, {{1, 1}, {2, 3}, {3, 3}}},
         ""},
        {{{5, 5, 5}, {6, 5, 5}}, {{0.5f, 0.5f}}, {{{4, 4}, {5, 4}, {2, 3}}, {{4, 0}, {3, 0}, {2, 3}}}, ""},
    };
    // The second object needs four vertices: its own two, and one copy each of vertices 2 and 3
    // from the first. Corner {2, 3} appears twice and shares its copy, and {4, 0}, without a
    // texture index, adds none.
    for (Numbering n : {Numbering::fileWide, Numbering::relative}) {
        std::string text = objfile::write(file, n);
        ASSERT_EQ(read(text), 1) << text;
        EXPECT_EQ(objfile::drawn(object), objfile::meant(file)) << text;
        ASSERT_EQ(object.surfaceCount, 2);
        EXPECT_EQ(object.surfaces[1].vertexCount, 4) << "its own two and copies of vertices 2 and 3";
        releaseMesh(object);
    }
}

// A library with a textured and a coloured material; names from files stay
// inside the data folder.
TEST_F(ReaderObj, MaterialLibrariesGiveOneMaterialPerRun) {
    // The name is written in other letter case than in the mtllib line below and must still be
    // found. Indented lines, a CR LF among plain line feeds and an option before the image name
    // are part of the test.
    std::ofstream(folder + "Parts.MTL") << "# library\n"
                                           "newmtl skin\n Kd 1 0.5 0.25\r\n Ka 0.1 0.2 0.3\nKs 1 1 1\n"
                                           "Ns 500\nd 0.5\nmap_Kd -s 1 1 1 textures\\skin.tga\n"
                                           "newmtl red\nKd 1 0 0\nNs 16\n";
    // Four usemtl lines change the material three times in effect: red, skin, red. The last two
    // triangles form a run of their own and do not join the first red one, so a surface may hold
    // the same material twice.
    std::string faces =
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nmtllib parts.mtl\n"
        "usemtl red\nf 1 2 3\nusemtl skin\nf 1 2 3\nf 1 3 2\nusemtl red\nf 3 2 1\n"
        "usemtl red\nf 2 1 3\n";
    ASSERT_EQ(read(faces), 1);
    const Surface& s = object.surfaces[0];
    ASSERT_EQ(s.materialCount, 3);
    const Material& red = s.materials[0];
    const Material& skin = s.materials[1];
    EXPECT_EQ(red.faceCount, 1);
    EXPECT_EQ(skin.faceCount, 2);
    EXPECT_EQ(s.materials[2].faceCount, 2) << "a repeated usemtl continues its run";
    EXPECT_EQ(std::vector<float>(red.diffuse, red.diffuse + 4), (std::vector<float>{1, 0, 0, 1}));
    // A material that gives no Ka has black ambient, unlike the white of the plain material.
    EXPECT_EQ(std::vector<float>(red.ambient, red.ambient + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(red.shininess, 16);
    // The d value 0.5 becomes the fourth component of diffuse, ambient and specular alike.
    EXPECT_EQ(std::vector<float>(skin.diffuse, skin.diffuse + 4), (std::vector<float>{1, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ(std::vector<float>(skin.ambient, skin.ambient + 4),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.5f}));
    EXPECT_EQ(std::vector<float>(skin.specular, skin.specular + 4), (std::vector<float>{1, 1, 1, 0.5f}));
    EXPECT_EQ(skin.shininess, 128) << "Ns cut to OpenGL's range";
    EXPECT_EQ(skin.baseTexture, 0) << "no image in the folder";
    EXPECT_EQ(indices(0), (std::vector<uint16_t>{0, 1, 2}));
}

// Without a library, or with names it lacks, the file reads as if the lines
// were not there: one plain white material.
TEST_F(ReaderObj, MissingLibrariesAndMaterialsKeepThePlainMaterial) {
    std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl b\nf 1 3 2\n";
    ASSERT_EQ(read(faces), 1);
    MeshDump plain = dumpMesh(object);
    // The usemtl line between the two faces names an unknown material and must not start a second
    // run.
    ASSERT_EQ(plain[0].materials.size(), 1u);
    // Material a is white like the plain one but gives no Ka, so its ambient would be black. A
    // head that wrongly took it would therefore show in the dump.
    std::ofstream(folder + "lib.mtl") << "newmtl a\nKd 1 1 1\n";
    // Cuts the closing slash and leads back in through the parent: a folder "x/data/" gives
    // "../data/lib.mtl". The name points to a library that exists, so a plain result means the
    // name was refused, not that the file was missing.
    std::string outside = folder.substr(0, folder.size() - 1);
    outside = "../" + outside.substr(outside.rfind('/') + 1) + "/lib.mtl";
    // In the last head a usemtl without a name ends the use of a, and the faces fall back to the
    // plain material.
    const std::string heads[] = {
        "mtllib missing.mtl\n", "mtllib lib.mtl\nusemtl nothing\n", "mtllib " + outside + "\nusemtl a\n",
        "mtllib " + folder + "lib.mtl\nusemtl a\n", "mtllib lib.mtl\nusemtl a\nusemtl\n"};
    for (const std::string& head : heads) {
        releaseMesh(object);
        ASSERT_EQ(read(head + faces), 1) << head;
        EXPECT_EQ(dumpMesh(object), plain) << head;
    }
}

}  // namespace
