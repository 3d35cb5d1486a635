// The glTF reader without a display: splitting of large primitives, the
// file's normals against computed ones, the fixed-function terms of a
// material, the round trip through the native writer, and the refusals.
#include "models/reader_gltf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/native_format.h"
#include "models/object.h"
#include "resources/texture_bank.h"
#include "tests/models/gltf_file_writer.h"
#include "tests/models/model_fixtures.h"

namespace {

using namespace gltf;

// Builds small glTF documents as JSON or GLB text, reads them from memory and checks the surfaces,
// normals and materials of the resulting object. Most tests start from squareModel and then
// replace one node, material, accessor or view in the writer before the text is produced, so each
// case differs in a single place. One test passes the mesh on through the native encoder and
// parser and compares both ends. The refusal cases need a mesh read beforehand, which must still
// be there afterwards.
class GltfReader : public ModelReaderTest {
protected:
    int read(const std::string& bytes, const char** reason = nullptr) {
        return readGltfMemory(e(), object, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              folder.c_str(), "", "model.gltf", true, reason);
    }
    std::string refusal(const std::string& bytes) {
        const char* reason = nullptr;
        EXPECT_EQ(read(bytes, &reason), 0);
        // A std::string must not be built from a null pointer, so a missing reason is given a text
        // of its own and shows up in the comparison.
        return reason ? reason : "(none)";
    }
};

// One square of four corners and two triangles under a single node. normal is -1 for a file
// without normals and 0 for a file that gives (0, 1, 0) at each corner. The positions are written
// first, so accessor 0 and view 0 are theirs, which the refusal cases rely on.
Writer squareModel(const std::string& material, int normal = -1) {
    Writer w;
    int p = w.floats(squareCorners(0, 0, 1, 1), 3);
    // The flag 0 is exchanged for the real accessor index; -1 goes to the primitive unchanged and
    // means none.
    if (normal == 0) normal = w.floats({0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}, 3);
    int uv = w.floats({0, 0, 1, 0, 1, 1, 0, 1}, 2);
    w.mesh({primitive(p, w.indices(std::vector<uint16_t>{0, 1, 2, 0, 2, 3}), w.material(material), TRIANGLES,
                      normal, uv)},
           "square_mesh_name");
    w.node("{\"mesh\":0}");
    return w;
}

// 70,002 separate vertices in 23,334 triangles: the primitive goes on in a
// second surface when the first is full, and every triangle is kept.
TEST_F(GltfReader, PrimitiveBeyondOneSurfaceIsSplit) {
    std::vector<float> corners;
    const int triangles = 23334;
    // Each triangle is shifted by t % 7 in x, y and z, so that neighbours differ and a lost or
    // misplaced one can be noticed.
    for (int t = 0; t < triangles; ++t)
        for (float c : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) corners.push_back(c + float(t % 7));
    Writer w;
    w.mesh({primitive(w.floats(corners, 3))});
    w.node("{\"mesh\":0}");
    ASSERT_EQ(read(w.glb()), 1);
    ASSERT_EQ(object.surfaceCount, 2);
    int total = 0;
    for (int s = 0; s < 2; ++s) {
        const Surface& surface = object.surfaces[s];
        // Indices are 16 bits wide, which allows 65,536 vertices at the most.
        EXPECT_LE(surface.vertexCount, 65536);
        ASSERT_EQ(surface.materialCount, 1);
        const Material& m = surface.materials[0];
        total += m.faceCount;
        for (int i = 0; i < 3 * m.faceCount; ++i) ASSERT_LT(m.indices[i], surface.vertexCount);
    }
    // 65,535 is 3 * 21,845. One more vertex would fit but would tear a triangle apart, so the
    // other 1,489 triangles go to the second surface.
    EXPECT_EQ(object.surfaces[0].vertexCount, 65535) << "whole triangles only";
    EXPECT_EQ(total, triangles);
    // The last triangle's corners, in order, at the end of the second surface.
    const Surface& last = object.surfaces[1];
    const Material& m = last.materials[0];
    // Third index from the end plus one is the middle corner, whose x is 1 before the shift. The
    // last triangle is number 23,333, and 23,333 % 7 = 2, so x must be 3.
    const float* v = last.vertices + 3 * m.indices[3 * m.faceCount - 2];
    EXPECT_EQ(v[0], 1.f + float((triangles - 1) % 7));
}

TEST_F(GltfReader, FileNormalsAreKeptThroughTheNodeAndMissingOnesComputed) {
    // The quaternion is a quarter turn about z, which takes (0, 1, 0) to (-1, 0, 0). Under a
    // stretching scale the normal must come out with unit length again. A mirroring scale reverses
    // the winding, and a computed normal would point to -z if the triangles were not turned back.
    struct Case {
        const char* what;
        int normal;  // 0: the file gives (0, 1, 0); -1: none
        const char* node;
        float expected[3];
    } cases[] = {
        {"computed", -1, "{\"mesh\":0}", {0, 0, 1}},
        {"from the file", 0, "{\"mesh\":0}", {0, 1, 0}},
        {"from the file, turned by the node",
         0,
         "{\"rotation\":[0,0,0.70710678,0.70710678],\"mesh\":0}",
         {-1, 0, 0}},
        {"from the file, under a stretching scale", 0, "{\"scale\":[4,0.5,1],\"mesh\":0}", {0, 1, 0}},
        {"computed, mirrored by the node: winding turned", -1, "{\"scale\":[-1,1,1],\"mesh\":0}", {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Writer w = squareModel("{}", c.normal);
        w.nodes[0] = c.node;
        ASSERT_EQ(read(w.json()), 1);
        const Surface& s = object.surfaces[0];
        for (int v = 0; v < s.vertexCount; ++v)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(s.normals[3 * v + k], c.expected[k], 1e-5) << v;
        // Eight characters of the mesh name are kept here, one more than the 3DS reader keeps.
        EXPECT_STREQ(s.name, "square_m");
        releaseMesh(object);
    }
}

TEST_F(GltfReader, MaterialTermsAndSwitches) {
    ASSERT_EQ(read(squareModel("{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.5,0.25,1,0.4],"
                               "\"metallicFactor\":0,\"roughnessFactor\":0.5},"
                               "\"emissiveFactor\":[0.25,0,0],\"alphaMode\":\"BLEND\",\"doubleSided\":true}")
                       .json()),
              1);
    const Material& m = object.surfaces[0].materials[0];
    // Ambient is the base colour plus the emission: red 0.5 + 0.25 = 0.75, the other components as
    // in diffuse.
    const float diffuse[4] = {0.5f, 0.25f, 1, 0.4f}, ambient[4] = {0.75f, 0.25f, 1, 0.4f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(m.diffuse[k], diffuse[k]);
        EXPECT_FLOAT_EQ(m.ambient[k], ambient[k]);
    }
    // Dielectric: 4 % reflectance, halved by the roughness.
    EXPECT_FLOAT_EQ(m.specular[0], 0.02f);
    // Roughness 0.5 gives 32 and roughness 0 further down gives 128, the largest exponent
    // fixed-function OpenGL accepts.
    EXPECT_FLOAT_EQ(m.shininess, 32);
    EXPECT_TRUE(m.translucent);
    EXPECT_EQ(m.alphaCutoff, 0);
    EXPECT_TRUE(object.alpha);
    EXPECT_EQ(object.frontFace, cullingOff);
    releaseMesh(object);
    // Flags such as alpha and frontFace belong to the object and not to the mesh, so a fresh
    // object keeps the first material's blending and double sides out of the next checks.
    object = cObject{};
    ASSERT_EQ(
        read(squareModel("{\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,0.2],\"metallicFactor\":1,"
                         "\"roughnessFactor\":0},\"alphaMode\":\"MASK\"}")
                 .json()),
        1);
    const Material& mask = object.surfaces[0].materials[0];
    EXPECT_FALSE(mask.translucent);
    EXPECT_FLOAT_EQ(mask.alphaCutoff, 0.5f) << "the default cutoff";
    // In MASK mode the alpha is kept as given, since it is what the cutoff is compared with; a
    // material without alphaMode gets 1 instead, as the last case shows.
    EXPECT_FLOAT_EQ(mask.diffuse[3], 0.2f);
    EXPECT_FLOAT_EQ(mask.specular[1], 1) << "metal: the base colour, unreduced";
    EXPECT_FLOAT_EQ(mask.shininess, 128);
    EXPECT_FALSE(object.alpha);
    EXPECT_EQ(object.frontFace, GLenum(GL_CCW));
    releaseMesh(object);
    object = cObject{};

    ASSERT_EQ(read(squareModel("{\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,0,0,0.2]}}").json()), 1);
    EXPECT_FLOAT_EQ(object.surfaces[0].materials[0].diffuse[3], 1) << "opaque: the alpha is not used";
}

// Read, written with the native writer, read back: the same mesh, colours
// and base texture (found by name in the texture table).
TEST_F(GltfReader, NativeWriterStoresAGltfModelThatReadsBackEqual) {
    int slot = freeTextureSlot(e(), 1);
    // Marked used and named by hand, the slot passes for a loaded texture, so the model's uri
    // finds it without an image file.
    e().textures[slot].used = true;
    std::snprintf(e().textures[slot].name, sizeof e().textures[slot].name, "%s", "pic.png");
    Writer w = squareModel(
        "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.5,1,0.25,1],"
        "\"baseColorTexture\":{\"index\":0}}}");
    w.texture("{\"uri\":\"pic.png\"}");
    // Node 1 is a child of node 0 and uses the same mesh, so the square is built twice, the second
    // time scaled by 2 and then moved by the parent.
    w.nodes[0] = "{\"translation\":[1,2,3],\"mesh\":0,\"children\":[1]}";
    w.node("{\"mesh\":0,\"scale\":[2,2,2]}");
    ASSERT_EQ(read(w.json()), 1);
    ASSERT_EQ(object.surfaces[0].materials[0].baseTexture, slot);
    ASSERT_EQ(object.surfaceCount, 2) << "the mesh placed twice";
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ASSERT_TRUE(encodeNativeModel(e(), object, &bytes, &size));
    cObject back;
    // Not a fatal assertion, so that the delete[] below is reached even if parsing fails. Success
    // is 2 here, where the glTF reader returns 1.
    EXPECT_EQ(parseNativeModel(e(), back, bytes, size), 2);
    delete[] bytes;
    EXPECT_EQ(dumpMesh(back), dumpMesh(object));
    ASSERT_EQ(back.surfaceCount, 2);
    EXPECT_EQ(back.surfaces[1].materials[0].baseTexture, slot);
    // The stored normals must come back bit for bit, hence the exact comparison over three
    // components per vertex.
    for (int v = 0; v < 3 * object.surfaces[0].vertexCount; ++v)
        EXPECT_EQ(back.surfaces[0].normals[v], object.surfaces[0].normals[v]);
    releaseMesh(back);
}

TEST_F(GltfReader, RefusalsSayWhyAndLeaveTheObjectAlone) {
    auto base = [] { return squareModel("{}"); };
    struct Case {
        std::string bytes;
        const char* reason;
    };
    Writer sparse = base(), cycle = base(), meshIndex = base(), textureIndex = base(), strideShort = base();
    // Inserting before the last character places the new member inside the closing brace of the
    // accessor's JSON.
    sparse.accessors[0].insert(
        sparse.accessors[0].size() - 1,
        ",\"sparse\":{\"count\":1,\"indices\":{\"bufferView\":0,\"componentType\":5125},"
        "\"values\":{\"bufferView\":0}}");
    // Node 0 has node 1 as its child and node 1 has node 0, so a walk without a check would not
    // end.
    cycle.nodes[0] = "{\"mesh\":0,\"children\":[1]}";
    cycle.node("{\"children\":[0]}");
    meshIndex.nodes[0] = "{\"mesh\":3}";
    Writer noView = base();
    // A billion vectors of three floats would take 12 GB, so the refusal must come before memory
    // is taken by the count.
    noView.accessors[0] = "{\"componentType\":5126,\"count\":1000000000,\"type\":\"VEC3\"}";
    textureIndex.materials[0] = "{\"normalTexture\":{\"index\":2}}";
    // A position is three floats, 12 bytes, so a stride of 8 would make the elements overlap.
    strideShort.views[0].insert(strideShort.views[0].size() - 1, ",\"byteStride\":8");
    std::string glb = base().glb();
    // Eight bytes are cut from the end and the total length at offset 8 is corrected, so the
    // header agrees with the size and the chunk's own length is what fails.
    std::string cutGlb = glb.substr(0, glb.size() - 8);
    uint32_t length = uint32_t(cutGlb.size());
    std::memcpy(&cutGlb[8], &length, 4);
    Case cases[] = {
        {"", "malformed JSON"},
        {"[1, 2]", "malformed JSON"},
        {"{\"asset\":{\"version\":\"2.0\"},\"accessors\":[{\"count\":1,\"type\":\"VEC3\"}]}",
         "not a valid glTF 2.0 document"},
        {sparse.json(), "sparse accessor (not supported)"},
        {cycle.json(), "node hierarchy is not a tree"},
        {meshIndex.json(), "mesh index out of range"},
        {noView.json(), "accessor without a buffer view (not supported)"},
        {textureIndex.json(), "texture index out of range"},
        {strideShort.json(), "view stride shorter than its elements"},
        {cutGlb, "GLB chunk past the end of the file"},
        {base().json("missing.bin"), "buffer file missing"},
    };
    ASSERT_EQ(read(base().json()), 1);
    const Surface* held = object.surfaces;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // refusal returns a std::string, so this compares the text and not the addresses.
        EXPECT_EQ(refusal(c.bytes), c.reason);
        EXPECT_EQ(object.surfaces, held);
        EXPECT_EQ(object.surfaceCount, 1);
    }
}

}  // namespace
