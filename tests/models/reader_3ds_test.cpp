// The 3DS reader on files built by the chunk writer: meshes, face groups and
// materials, the skipped chunks of real exporters, long names, and malformed
// files, which must be rejected with the object left as it was.
#include "models/reader_3ds.h"

#include <cmath>
#include <fstream>
#include <functional>

#include "tests/models/model_fixtures.h"

namespace {

// Builds 3DS files in memory from nested chunks, reads them into the fixture's object and checks
// the surfaces, materials and indices that come out. Most tests walk a table of cases: read one
// file, compare, then release the mesh before the next. Two ideas recur: a chunk the reader does
// not use must not disturb the result, and a refused file must leave the earlier mesh in place
// with a reason reported. The last test writes the bytes to disk and expects the file reader to
// build the same mesh as the memory reader.
class Reader3ds : public ModelReaderTest {
protected:
    int read(const Bytes& bytes) { return read3dsMemory(e(), object, bytes.data(), bytes.size()); }
    // A file with one material `parts` and one quad mesh whose faces use it.
    const Material& onlyMaterial(std::initializer_list<Bytes> parts) {
        // The material stands before the object because a face group finds only materials already
        // read. Both triangles are in its group, so the surface ends up with exactly one material.
        Bytes f = file3ds(
            {editor({material("m", parts),
                     namedObject("quad", {mesh({quadPoints(), faces(quadTris(), {group("m", {0, 1})})})})})});
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_EQ(read(f), 1);
        EXPECT_EQ(object.surfaceCount, 1);
        EXPECT_EQ(object.surfaces[0].materialCount, 1);
        // The reference points into the object's mesh, so callers must finish with it before they
        // call releaseMesh.
        return object.surfaces[0].materials[0];
    }
};

TEST_F(Reader3ds, ReadsMeshesGroupsAndMaterialColours) {
    // Expected values by hand: specular green 51 / 255 = 0.2, and 50 % transparency gives alpha
    // 0.5 in diffuse, ambient and specular alike. The group lists triangle 1 before triangle 0,
    // which is the order the indices must keep.
    Bytes f = file3ds({editor({
        material("red", {colour24(0xA020, 255, 0, 0), colour24(0xA030, 0, 51, 255), transparency(50)}),
        namedObject("LongMeshName", {mesh({quadPoints(), mapCoords({0, 0, 1, 0, 1, 1, 0, 1}),
                                           faces(quadTris(), {group("red", {1, 0})})})}),
        namedObject("two",
                    {mesh({points({5, 5, 5, 6, 5, 5, 5, 6, 5}), faces({{0, 1, 2}}, {group("red", {0})})})}),
    })});
    ASSERT_EQ(read(f), 1);
    ASSERT_EQ(object.surfaceCount, 2);
    const Surface& s = object.surfaces[0];
    EXPECT_STREQ(s.name, "LongMes") << "a surface keeps 7 characters of the mesh name";
    ASSERT_EQ(s.vertexCount, 4);
    EXPECT_EQ(std::vector<float>(s.vertices, s.vertices + 12),
              (std::vector<float>{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}));
    ASSERT_EQ(s.texCoordCount, 4);
    EXPECT_EQ(std::vector<float>(s.texCoords, s.texCoords + 8), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    ASSERT_EQ(s.materialCount, 1);
    const Material& m = s.materials[0];
    ASSERT_EQ(m.faceCount, 2);
    EXPECT_EQ(std::vector<uint16_t>(m.indices, m.indices + 6), (std::vector<uint16_t>{0, 2, 3, 0, 1, 2}))
        << "triangles in the group's order";
    EXPECT_EQ(std::vector<float>(m.diffuse, m.diffuse + 4), (std::vector<float>{1, 0, 0, 0.5f}));
    EXPECT_EQ(std::vector<float>(m.ambient, m.ambient + 4), (std::vector<float>{0, 0, 0, 0.5f}));
    EXPECT_EQ(std::vector<float>(m.specular, m.specular + 4), (std::vector<float>{0, 0.2f, 1, 0.5f}));
    EXPECT_EQ(m.shininess, 0);
    EXPECT_EQ(m.baseTexture, 0);
    // Alpha 0.5 alone does not mark a 3DS material translucent, unlike the blend command or a glTF
    // material in BLEND mode.
    EXPECT_FALSE(m.translucent);
    // Normals were computed: the quad faces +z.
    for (int k = 0; k < 2; ++k) EXPECT_FLOAT_EQ(m.faceNormals[3 * k + 2], 1.0f);
    EXPECT_FLOAT_EQ(s.normals[2], 1.0f);
    EXPECT_STREQ(object.surfaces[1].name, "two");
    // Indices count from the first point of their own mesh, not through the whole file: the second
    // mesh still uses 0, 1, 2 after the four points of the first.
    EXPECT_EQ(object.surfaces[1].materials[0].indices[2], 2);
}

TEST_F(Reader3ds, TransparencyPercentageIsTheAlpha) {
    // The percentage is divided by 100 and used directly as alpha, so 30 gives 0.3 and not 0.7. 0
    // is the exception and gives an opaque 1, the same as 100. A transparency chunk holding only
    // the float form, 0x0031, is not taken as 0.5 but ends at 0.1.
    struct Case {
        const char* what;
        Bytes chunk;
        float alpha;
    } cases[] = {
        {"no transparency chunk", {}, 1.0f},
        {"0 %", transparency(0), 1.0f},
        {"50 %", transparency(50), 0.5f},
        {"30 %", transparency(30), 0.3f},
        {"100 %", transparency(100), 1.0f},
        {"no integer percentage", chunk(0xA050, {chunk(0x0031, {f32s({0.5f})})}), 0.1f},
    };
    for (const Case& c : cases) {
        // An empty chunk adds no bytes, so the first case is a material with no transparency chunk
        // at all.
        const Material& m = onlyMaterial({colour24(0xA020, 10, 20, 30), c.chunk});
        EXPECT_FLOAT_EQ(m.diffuse[3], c.alpha) << c.what;
        EXPECT_FLOAT_EQ(m.specular[3], c.alpha) << c.what;
        // Freed after the last use of m, which refers into this mesh.
        releaseMesh(object);
    }
}

TEST_F(Reader3ds, AllBlackColoursTurnWhite) {
    // White replaces the diffuse colour only when the other colours are black too: a specular blue
    // of 9 is enough to keep a black diffuse. The float colour 0x0010 is not read, so that
    // material stays at its black start and turns white like one without colours.
    struct Case {
        const char* what;
        Bytes colours;
        float diffuse[3];
    } cases[] = {
        {"black diffuse only", colour24(0xA020, 0, 0, 0), {1, 1, 1}},
        {"black diffuse, blue specular",
         cat({colour24(0xA020, 0, 0, 0), colour24(0xA030, 0, 0, 9)}),
         {0, 0, 0}},
        {"linear colour", chunk(0xA020, {chunk(0x0012, {Bytes{0, 255, 0}})}), {0, 1, 0}},
        {"float colour only: start value", chunk(0xA020, {chunk(0x0010, {f32s({0.5f, 0, 0})})}), {1, 1, 1}},
        {"no colour chunk", {}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        const Material& m = onlyMaterial({c.colours});
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(m.diffuse[k], c.diffuse[k]) << c.what << " component " << k;
        // The change to white concerns diffuse alone; ambient stays black in all cases.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m.ambient[k], 0.0f) << c.what;
        releaseMesh(object);
    }
}

TEST_F(Reader3ds, TextureCoordinatesArePaddedToTheVertices) {
    // Vertex indices are used for the texture coordinates as well, so there must be at least one
    // pair per vertex. The quad has four vertices: one pair given is filled up to 8 floats, while
    // five pairs stay 10 floats, more than the vertices need.
    struct Case {
        const char* what;
        Bytes coords;
        std::vector<float> expected;
    } cases[] = {
        {"none: zeros for every vertex", {}, std::vector<float>(8, 0.0f)},
        {"fewer than vertices: zeros after them", mapCoords({0.5f, 0.25f}), {0.5f, 0.25f, 0, 0, 0, 0, 0, 0}},
        {"more than vertices: all kept",
         mapCoords({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        Bytes f = file3ds({editor({namedObject("q", {mesh({quadPoints(), c.coords, faces(quadTris())})})})});
        ASSERT_EQ(read(f), 1) << c.what;
        const Surface& s = object.surfaces[0];
        EXPECT_EQ(std::vector<float>(s.texCoords, s.texCoords + 2 * s.texCoordCount), c.expected) << c.what;
        releaseMesh(object);
    }
}

TEST_F(Reader3ds, FaceGroupsWithoutAKnownMaterialAreNotDrawn) {
    // Blue here and red in the twin, so that the colour found tells which of the two was chosen.
    Bytes early = material("early", {colour24(0xA020, 0, 0, 255)});
    Bytes twin = material("early", {colour24(0xA020, 255, 0, 0)});
    Bytes late = material("late");
    auto groups = [](std::initializer_list<Bytes> g) {
        return namedObject("q", {mesh({quadPoints(), faces(quadTris(), g)})});
    };
    // Materials are looked up while the file is walked, hence the group whose material comes later
    // finds none. The built materials follow the order of the groups, not of the definitions: late
    // has 1 face and early 2, with triangle 1 drawn by both. In the last case triangle 0 is in no
    // group and is left out.
    struct Case {
        const char* what;
        Bytes file;
        std::vector<size_t> faceCounts;  // per material built
    } cases[] = {
        {"undefined material", file3ds({editor({early, groups({group("nowhere", {0, 1})})})}), {}},
        {"material after the object", file3ds({editor({groups({group("late", {0, 1})}), late})}), {}},
        {"names compare with case", file3ds({editor({early, groups({group("EARLY", {0, 1})})})}), {}},
        {"a group without faces", file3ds({editor({early, groups({group("early", {})})})}), {}},
        {"two groups in order",
         file3ds({editor({early, late, groups({group("late", {1}), group("early", {0, 1})})})}),
         {1, 2}},
        {"faces outside every group", file3ds({editor({early, groups({group("early", {1})})})}), {1}},
    };
    for (const Case& c : cases) {
        // A group that is dropped is not an error: the read succeeds and the surface may have no
        // materials.
        ASSERT_EQ(read(c.file), 1) << c.what;
        const Surface& s = object.surfaces[0];
        ASSERT_EQ(static_cast<size_t>(s.materialCount), c.faceCounts.size()) << c.what;
        for (size_t k = 0; k < c.faceCounts.size(); ++k)
            EXPECT_EQ(static_cast<size_t>(s.materials[k].faceCount), c.faceCounts[k]) << c.what;
        releaseMesh(object);
    }
    // The first of two materials of the same name is the one found.
    ASSERT_EQ(read(file3ds({editor({early, twin, groups({group("early", {0})})})})), 1);
    // The blue of the first definition; the twin would give 0 here.
    EXPECT_EQ(object.surfaces[0].materials[0].diffuse[2], 1.0f);
}

TEST_F(Reader3ds, KeyFramesLightsCamerasAndUnknownChunksChangeNothing) {
    Bytes mat = material("m", {colour24(0xA020, 9, 9, 9), colour24(0xA010, 1, 2, 3), chunk(0xA081, {})});
    Bytes plain = file3ds(
        {editor({mat, namedObject("q", {mesh({quadPoints(), faces(quadTris(), {group("m", {0, 1})})})})})});
    ASSERT_EQ(read(plain), 1);
    // The dump is kept as the reference because the mesh itself is released before the second
    // read.
    MeshDump expected = dumpMesh(object);
    releaseMesh(object);

    Bytes keyframes =
        chunk(0xB000, {chunk(0xB00A, {str("MAXSCENE")}), chunk(0xB002, {chunk(0xB010, {str("q"), u32(0)})})});
    Bytes light =
        namedObject("lamp", {chunk(0x4600, {f32s({1, 2, 3}), chunk(0x4610, {f32s({0, 0, 0, 30, 60})})})});
    Bytes camera = namedObject("cam", {chunk(0x4700, {f32s({0, 0, 0, 1, 1, 1, 0, 45})})});
    // The same material and quad with extra chunks at each level: beside the editor, inside it, in
    // the named object, in the mesh and in the face array. One of them stands before the points,
    // so the walk has to go by chunk identifiers and lengths and not by a fixed order. Lamp and
    // camera are named objects without a mesh and must not become surfaces.
    Bytes busy = file3ds({
        editor({chunk(0x3D3E, {u32(3)}), chunk(0x0100, {f32s({1})}), mat, light,
                namedObject("q",
                            {mesh({chunk(0x4160, {f32s({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})}), quadPoints(),
                                   faces(quadTris(), {group("m", {0, 1}), chunk(0x4150, {u32(1), u32(1)})}),
                                   chunk(0x4165, {Bytes{0}})}),
                             chunk(0x4700, {f32s({0, 0, 0})})}),
                camera}),
        keyframes,
    });
    ASSERT_EQ(read(busy), 1);
    EXPECT_EQ(dumpMesh(object), expected);
}

TEST_F(Reader3ds, LongNamesAreCutAndTheWalkGoesOnAfterThem) {
    std::string longMaterial(100, 'm');
    // The name in the material and the name in the face group are both 100 characters and are cut
    // in the same way, or the group would find no material. The reader must also skip the whole
    // name and not just the part it keeps, since the next chunk begins after the terminator.
    Bytes f = file3ds(
        {editor({material(longMaterial, {colour24(0xA020, 0, 255, 0)}),
                 namedObject("twenty_characters_xx",
                             {mesh({quadPoints(), faces(quadTris(), {group(longMaterial, {0})})})})})});
    ASSERT_EQ(read(f), 1);
    ASSERT_EQ(object.surfaceCount, 1);
    EXPECT_STREQ(object.surfaces[0].name, "twenty_");
    EXPECT_EQ(object.surfaces[0].vertexCount, 4) << "the mesh after a long object name is read";
    ASSERT_EQ(object.surfaces[0].materialCount, 1) << "both names cut at 79 characters still match";
    EXPECT_EQ(object.surfaces[0].materials[0].diffuse[1], 1.0f);
    releaseMesh(object);

    // An object name without a terminator fills its chunk: no mesh.
    Bytes unterminated = file3ds({editor({chunk(0x4000, {Bytes(40, 'x')})})});
    // Accepted with no surface, whereas a face group name without a terminator makes the whole
    // file fail.
    ASSERT_EQ(read(unterminated), 1);
    EXPECT_EQ(object.surfaceCount, 0);
}

TEST_F(Reader3ds, MalformedFilesAreRejectedAndLeaveTheObjectAsItWas) {
    // Puts the given chunks into one mesh, and any extra ones after the object in the editor, so
    // that each case below differs from a good file in one place.
    auto scene = [](Bytes meshParts, Bytes editorExtra = {}) {
        return file3ds({editor({material("m"), namedObject("q", {mesh({meshParts})}), editorExtra})});
    };
    Bytes good = scene(cat({quadPoints(), faces(quadTris(), {group("m", {0, 1})})}));
    Bytes longTop = good;
    // A chunk is a 2-byte identifier and a 4-byte length, low byte first, so byte 2 is the low
    // byte of the main length. One more claims a byte the file does not have.
    longTop[2] += 1;
    Bytes shortTop = good;
    // Length 5 is one less than the 6-byte header the length itself must cover.
    shortTop[2] = 5;
    shortTop[3] = shortTop[4] = shortTop[5] = 0;
    const char* shortChunk = "chunk length shorter than its header";
    const char* facePoint = "face index past the mesh's points";
    const char* groupFace = "face group index past the mesh's faces";
    // Counts are checked against the bytes of their own chunk: 3 points need 36 bytes where 24
    // follow. Indices are checked even where nothing would be drawn from them, as in a face no
    // group uses or a group with an unknown material. With points 0 to 3, index 4 is the first one
    // refused.
    struct Case {
        const char* what;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"empty file", {}, "truncated header"},
        {"shorter than a header", Bytes{0x4D, 0x4D, 6, 0, 0}, "truncated header"},
        {"not a main chunk", chunk(0x3D3D, {}), "not a 3DS file"},
        {"main chunk longer than the file", longTop, "main chunk length past the end of the file"},
        {"main chunk shorter than its header", shortTop, shortChunk},
        {"chunk longer than its parent", file3ds({chunkWithLength(0x3D3D, 1000, {namedObject("q", {})})}),
         "chunk length past the end of its parent"},
        {"chunk of length 0", file3ds({editor({chunkWithLength(0xB000, 0, {Bytes(6, 0)})})}), shortChunk},
        {"point count beyond its chunk", scene(chunk(0x4110, {u16(3), f32s({1, 2, 3, 4, 5, 6})})),
         "point array past the end of its chunk"},
        {"point count without room", scene(chunk(0x4110, {Bytes{1}})),
         "point array past the end of its chunk"},
        {"face count beyond its chunk",
         scene(cat({quadPoints(), chunk(0x4120, {u16(2), u16(0), u16(1), u16(2), u16(0)})})),
         "face array past the end of its chunk"},
        {"mapping count beyond its chunk",
         scene(cat({quadPoints(), chunk(0x4140, {u16(5), f32s({0, 0, 1, 1})})})),
         "mapping coordinates past the end of their chunk"},
        {"group count beyond its chunk",
         scene(cat({quadPoints(), faces(quadTris(), {chunk(0x4130, {str("m"), u16(3), u16(0), u16(1)})})})),
         "face group past the end of its chunk"},
        {"group name without terminator",
         scene(cat({quadPoints(), faces(quadTris(), {chunk(0x4130, {Bytes(5, 'm')})})})),
         "face group name without terminator"},
        {"face index at the vertex count", scene(cat({quadPoints(), faces({{0, 1, 4}}, {group("m", {0})})})),
         facePoint},
        {"face index in a face no group uses",
         scene(cat({quadPoints(), faces({{0, 1, 2}, {9, 0, 1}}, {group("m", {0})})})), facePoint},
        {"faces before any point", scene(faces({{0, 1, 2}})), facePoint},
        {"group index at the face count", scene(cat({quadPoints(), faces(quadTris(), {group("m", {2})})})),
         groupFace},
        {"group index, material unknown", scene(cat({quadPoints(), faces(quadTris(), {group("zz", {7})})})),
         groupFace},
        {"colour shorter than 3 bytes",
         scene(quadPoints(), chunk(0xAFFF, {chunk(0xA020, {chunk(0x0011, {Bytes{1, 2}})})})),
         "colour chunk shorter than 3 bytes"},
        {"percentage shorter than 2 bytes",
         scene(quadPoints(), chunk(0xAFFF, {chunk(0xA050, {chunk(0x0030, {Bytes{1}})})})),
         "percentage chunk shorter than 2 bytes"},
    };
    // A mesh has to be in place first, or there would be nothing to show that a refusal leaves it
    // alone.
    ASSERT_EQ(read(good), 1);
    Surface* before = object.surfaces;
    MeshDump mesh = dumpMesh(object);
    for (const Case& c : cases) {
        // Reset for each case, so a reason left from the case before cannot pass for this one.
        const char* reason = nullptr;
        EXPECT_EQ(read3dsMemory(e(), object, c.file.data(), c.file.size(), &reason), 0) << c.what;
        EXPECT_STREQ(reason, c.reason) << c.what;
        // The same pointer means the old mesh was neither freed nor replaced; the dump after the
        // loop shows that its contents did not change either.
        EXPECT_EQ(object.surfaces, before) << c.what;
        EXPECT_EQ(object.surfaceCount, 1) << c.what;
    }
    EXPECT_EQ(dumpMesh(object), mesh);
}

// Each prefix of a file, with the main chunk's length fixed to match, cuts a
// chunk somewhere inside. The reader must stay within the bytes it was given
// (the sanitizer build checks) and whatever it accepts must index only
// existing vertices.
TEST_F(Reader3ds, EveryCutOfAFileStaysInsideItsBytes) {
    Bytes f =
        file3ds({editor({material("m", {colour24(0xA020, 1, 2, 3), transparency(40), textureMap("t.png")}),
                         namedObject("q", {mesh({quadPoints(), mapCoords({0, 0, 1, 1}),
                                                 faces(quadTris(), {group("m", {0, 1})})})})}),
                 chunk(0xB000, {Bytes(20, 1)})});
    int accepted = 0;
    for (size_t n = 0; n < f.size(); ++n) {
        // An allocation of exactly n bytes lets the sanitizer catch a read of the very next byte.
        // For n = 0 one byte is allocated, and the reader is still told 0.
        std::unique_ptr<uint8_t[]> part(new uint8_t[n ? n : 1]);
        std::memcpy(part.get(), f.data(), n);
        // Without a matching length each cut would fail at the main chunk and the inner checks
        // would not be reached. Below 6 bytes there is no complete length field to set.
        if (n >= 6) std::memcpy(part.get() + 2, u32(uint32_t(n)).data(), 4);
        int result = read3dsMemory(e(), object, part.get(), n);
        // A refused cut has built nothing, so there is nothing to check or release.
        if (result == 0) continue;
        ++accepted;
        for (int s = 0; s < object.surfaceCount; ++s)
            for (int m = 0; m < object.surfaces[s].materialCount; ++m) {
                const Material& mat = object.surfaces[s].materials[m];
                for (int i = 0; i < 3 * mat.faceCount; ++i)
                    ASSERT_LT(mat.indices[i], object.surfaces[s].vertexCount) << n << " bytes";
            }
        releaseMesh(object);
    }
    // Guards the loop against passing with no file accepted, in which case no index would have
    // been checked.
    EXPECT_GT(accepted, 0) << "cuts at chunk ends leave valid files";
    EXPECT_EQ(read(f), 1);
}

// The file is read at explicit positions rather than whole; the result must
// match the same bytes read from memory.
TEST_F(Reader3ds, ReadsAFileAsFromMemory) {
    // Two meshes, groups in a different order from the materials, too few texture pairs and a
    // trailing chunk to skip make the reader move through the file in several ways.
    Bytes f =
        file3ds({editor({material("a", {colour24(0xA020, 1, 2, 3), transparency(20)}), material("b"),
                         namedObject("one", {mesh({quadPoints(), mapCoords({0, 0, 1, 1}),
                                                   faces(quadTris(), {group("b", {1}), group("a", {0})})})}),
                         namedObject("two", {mesh({points({0, 0, 0, 2, 0, 0, 0, 2, 0}),
                                                   faces({{2, 1, 0}}, {group("a", {0})})})})}),
                 chunk(0xB000, {Bytes(30, 2)})});
    ASSERT_EQ(read(f), 1);
    MeshDump fromMemory = dumpMesh(object);
    releaseMesh(object);
    std::string path = folder + "model.3ds";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size()));
    const char* reason = nullptr;
    EXPECT_EQ(read3dsModel(e(), object, (folder + "missing.3ds").c_str(), &reason), 0);
    EXPECT_STREQ(reason, "cannot be opened");
    // On Linux a folder can be opened for reading although reads from it fail, so success in
    // opening is not enough.
    EXPECT_EQ(read3dsModel(e(), object, folder.c_str()), 0) << "a folder";
    EXPECT_EQ(object.surfaceCount, 0);
    ASSERT_EQ(read3dsModel(e(), object, path.c_str()), 1);
    EXPECT_EQ(dumpMesh(object), fromMemory);
    releaseMesh(object);
    // Opening for output empties the file first, so this replaces it. One byte is missing, and the
    // main chunk's length now reaches past the end.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<long>(f.size() - 1));
    EXPECT_EQ(read3dsModel(e(), object, path.c_str()), 0) << "a cut file";
}

}  // namespace
