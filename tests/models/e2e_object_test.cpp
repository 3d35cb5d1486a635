// End to end: scripts that load models through the real binary.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/engine_process.h"

namespace {

// Each test writes model and texture files into the run's folder, gives play a script that loads
// them by name without extension, and reads pixels back from the screenshots the script saved.
// Files must be in place before play is called, and pixels are read only once it has returned 0.
// OBJ models are plain text, while the 3DS model is built from nested Chunk values. Pixel
// positions are offsets from a screen centre of (600, 400).
class ScriptRun : public EngineProcess {
protected:
    ScriptRun() { reproducible = true; }
};

// Little-endian 3DS chunks.
struct Chunk {
    std::vector<uint8_t> bytes;
    Chunk& u16(uint16_t v) {
        bytes.push_back(v & 0xFF);
        bytes.push_back(v >> 8);
        return *this;
    }
    Chunk& f32(float f) {
        uint32_t v;
        // Copying the bits avoids a pointer cast that would break the aliasing rules. The shifts
        // then fix the byte order, so 1.0f (0x3F800000) becomes 00 00 80 3F.
        std::memcpy(&v, &f, 4);
        for (int i = 0; i < 4; ++i) bytes.push_back((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Chunk& text(const char* s) {
        // The + 1 keeps the terminating zero, which is how a 3DS reader finds the end of a name.
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
        return *this;
    }
    Chunk& raw(const std::vector<uint8_t>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    Chunk& add(const Chunk& c) { return raw(c.bytes); }
    // The chunk with its id and length header.
    std::vector<uint8_t> as(uint16_t id) const {
        Chunk h;
        h.u16(id);
        // The length counts the six header bytes too: the three colour bytes of greenQuad3ds
        // become 11 00 09 00 00 00 00 FF 00.
        uint32_t len = static_cast<uint32_t>(bytes.size() + 6);
        for (int i = 0; i < 4; ++i) h.bytes.push_back((len >> (8 * i)) & 0xFF);
        h.raw(bytes);
        return h.bytes;
    }
};

// A green 2 x 2 quad as a 3DS file.
std::vector<uint8_t> greenQuad3ds() {
    // Chunks are filled from the innermost outwards, because as() takes the length from the bytes
    // held at that moment; anything added later would be missing from the wrapped copy. The
    // finished file is 160 bytes.
    Chunk material, points, faces, group, mesh, object, editor, file;
    Chunk rgb;
    rgb.bytes = {0, 255, 0};
    Chunk diffuse;
    diffuse.raw(rgb.as(0x0011));
    material.raw(Chunk().text("green").as(0xA000)).raw(diffuse.as(0xA020));
    points.u16(4);
    for (float v : {-1.f, -1.f, 0.f, 1.f, -1.f, 0.f, 1.f, 1.f, 0.f, -1.f, 1.f, 0.f}) points.f32(v);
    // The name must match the material's name chunk, as it links these faces to their colour. A
    // count of 2 and the face numbers 0 and 1 follow.
    group.text("green").u16(2).u16(0).u16(1);
    // A count of 2, then three corner numbers and a flag word for each face: 0 1 2 and 0 2 3. The
    // material group sits inside this chunk, after the list.
    faces.u16(2).u16(0).u16(1).u16(2).u16(0).u16(0).u16(2).u16(3).u16(0).raw(group.as(0x4130));
    mesh.raw(points.as(0x4110)).raw(faces.as(0x4120));
    object.text("quad").raw(mesh.as(0x4100));
    editor.raw(material.as(0xAFFF)).raw(object.as(0x4000));
    file.raw(editor.as(0x3D3D));
    return file.as(0x4D4D);
}

// OBJ numbers start at 1. No material is named, so the colour comes from the script or the
// engine's default.
const char* quadObj =
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";

TEST_F(ScriptRun, ObjAnd3dsModelsLoadTakeCommandsAndAnswerStatus) {
    std::ofstream(folder + "flat.obj") << quadObj;
    std::vector<uint8_t> box = greenQuad3ds();
    std::ofstream(folder + "box.3ds", std::ios::binary)
        .write(reinterpret_cast<const char*>(box.data()), box.size());
    // The OBJ quad, red, left of centre; the 3DS quad, green by its own
    // material, right of centre. The background shows the status answers.
    ASSERT_EQ(play("a = load(\"flat\");\n"
                   "b = load(\"box\");\n"
                   "object a diffuse(1, 0, 0);\n"
                   "object a position(-2, 0, 10);\n"
                   "object b position(2, 0, 10);\n"
                   "object a active 1;\n"
                   "object b active 1;\n"
                   "sa = status cObject(a);\n"
                   "px = status cObjPX(b);\n"
                   "r = 0; g = 0; bl = 0;\n"
                   "if (a == 0 && b == 1) r = 1;\n"
                   "if (sa == 1) g = 1;\n"
                   "if (px == 2) bl = 1;\n"
                   "scene color(r, g, bl);\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0);
    RGBQUAD background = pixelAt(1, 20, 20);
    EXPECT_EQ(background.rgbRed, 255) << "slots 0 and 1";
    EXPECT_EQ(background.rgbGreen, 255) << "status cObject";
    EXPECT_EQ(background.rgbBlue, 255) << "status cObjPX";
    // At distance 10 with a 60-degree field of view, 2 units are 138 pixels.
    RGBQUAD left = pixelAt(1, 600 - 138, 400), right = pixelAt(1, 600 + 138, 400);
    // The background is white, so zero green here and zero red on the right are what tell the
    // quads from it.
    EXPECT_EQ(left.rgbRed, 255);
    EXPECT_EQ(left.rgbGreen, 0);
    EXPECT_EQ(right.rgbRed, 0);
    EXPECT_EQ(right.rgbGreen, 255);
}

// An OBJ model without a material library shows white, unlit or lit,
// before the script gives it a colour.
TEST_F(ScriptRun, AnObjWithoutALibraryIsNotBlack) {
    std::ofstream(folder + "flat.obj") << quadObj;
    ASSERT_EQ(play("a = load(\"flat\");\n"
                   "object a position(0, 0, 5);\n"
                   "object a active 1;\n"
                   "scene save;\n"
                   "object a lighted 1;\n"
                   "l = new cLight(-1);\n"
                   "light l position(0, 0, 0);\n"
                   "light l active 1;\n"
                   "sleep 100;\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0)
        << standardOutput();
    const RGBQUAD unlit = centre(1);
    EXPECT_EQ(unlit.rgbRed, 255);
    EXPECT_EQ(unlit.rgbGreen, 255);
    EXPECT_EQ(unlit.rgbBlue, 255);
    const RGBQUAD lit = centre(2);
    // Lighting may dim the white, so only a lower bound is asked.
    EXPECT_GT(lit.rgbRed, 150);
    EXPECT_EQ(lit.rgbRed, lit.rgbBlue);
}

TEST_F(ScriptRun, TexturedModelAppearsWhereTheCameraLooks) {
    std::ofstream(folder + "flat.obj") << quadObj;
    // Left half blue, right half yellow.
    FIBITMAP* dib = FreeImage_Allocate(64, 64, 24);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x) {
            RGBQUAD c{};
            if (x < 32)
                c.rgbBlue = 255;
            else
                c.rgbRed = c.rgbGreen = 255;
            FreeImage_SetPixelColor(dib, x, y, &c);
        }
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, dib, (folder + "tiles.png").c_str(), 0));
    FreeImage_Unload(dib);
    ASSERT_EQ(play("a = load(\"flat\");\n"
                   "t = load(\"tiles\");\n"
                   "object a diffuse(1, 1, 1);\n"
                   "object a texture t;\n"
                   "object a position(0, 0, 0);\n"
                   "object a active 1;\n"
                   "scene position(0, 0, -5);\n"
                   "scene save;\n"
                   "scene stop;\n"),
              0);
    // The camera moved back 5 units: the quad spans 277 pixels around the centre.
    RGBQUAD left = pixelAt(1, 600 - 60, 400), right = pixelAt(1, 600 + 60, 400),
            outside = pixelAt(1, 600 + 200, 400);
    EXPECT_EQ(left.rgbBlue, 255);
    EXPECT_EQ(left.rgbRed, 0);
    EXPECT_EQ(right.rgbRed, 255);
    EXPECT_EQ(right.rgbGreen, 255);
    EXPECT_EQ(right.rgbBlue, 0);
    // Blue or yellow would show in one of these two channels. Zero in both means the quad ends
    // before 200 pixels; its edge is at about 138.
    EXPECT_EQ(outside.rgbRed, 0);
    EXPECT_EQ(outside.rgbBlue, 0);
}

// A quad whose positions and texture pairs are numbered differently, written
// as one polygon; its texture has four coloured quadrants (red top left,
// green top right, blue bottom left, yellow bottom right), given by the
// script (a PNG) or by the file's material library (a TGA named in another
// case and with its extension).
TEST_F(ScriptRun, TextureIndicesPlaceTheTextureTheRightWayUp) {
    FIBITMAP* dib = FreeImage_Allocate(64, 64, 24);
    for (unsigned y = 0; y < 64; ++y)  // y counts from the bottom row
        for (unsigned x = 0; x < 64; ++x) {
            RGBQUAD c{};
            bool top = y >= 32, right = x >= 32;
            // Red marks the top left and bottom right, green the whole right half, so the bottom
            // right gets both and turns yellow.
            c.rgbRed = (top && !right) || (!top && right) ? 255 : 0;
            c.rgbGreen = right ? 255 : 0;
            c.rgbBlue = !top && !right ? 255 : 0;
            FreeImage_SetPixelColor(dib, x, y, &c);
        }
    ASSERT_TRUE(FreeImage_Save(FIF_TARGA, dib, (folder + "quads.tga").c_str(), 0));
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, dib, (folder + "board.png").c_str(), 0));
    FreeImage_Unload(dib);
    std::ofstream(folder + "quads.mtl") << "newmtl quads\nKd 1 1 1\nmap_Kd QUADS.TGA\n";
    // Positions start at the top right, texture pairs at the bottom left. The face joins them as
    // 3/1, so corner (-1, -1) gets (0, 0); a loader that reused the position number would give it
    // pair 3, (1, 1), and turn the picture by 180 degrees.
    const char* positionsAndPairs =
        "v 1 1 0\nv -1 1 0\nv -1 -1 0\nv 1 -1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    struct Case {
        const char* what;
        std::string file;
        const char* script;
    } cases[] = {
        {"texture from the script", std::string(positionsAndPairs) + "f 3/1 4/2 1/3 2/4\n",
         "t = load(\"board\");\nobject a diffuse(1, 1, 1);\nobject a texture t;\n"},
        {"texture from the library",
         "mtllib quads.mtl\n" + std::string(positionsAndPairs) + "usemtl quads\nf 3/1 4/2 1/3 2/4\n", ""},
    };
    for (const Case& c : cases) {
        std::ofstream(folder + "flat.obj") << c.file;
        // Both cases save screen1.png; without the removal, a run that saved nothing would be
        // judged by the earlier picture.
        std::filesystem::remove(folder + "screen1.png");
        ASSERT_EQ(play(std::string("a = load(\"flat\");\n") + c.script +
                       "object a position(0, 0, 0);\n"
                       "object a active 1;\n"
                       "scene position(0, 0, -5);\n"
                       "scene save;\n"
                       "scene stop;\n"),
                  0)
            << c.what << standardOutput();
        struct Corner {
            const char* where;
            int dx, dy;
            uint8_t r, g, b;
        } corners[] = {
            {"top left", -60, 60, 255, 0, 0},
            {"top right", 60, 60, 0, 255, 0},
            {"bottom left", -60, -60, 0, 0, 255},
            {"bottom right", 60, -60, 255, 255, 0},
        };
        for (const Corner& k : corners) {
            // y grows upwards here, so +60 is the top half. Sixty pixels lie well inside a
            // quadrant of about 138, away from the seams.
            RGBQUAD got = pixelAt(1, 600 + k.dx, 400 + k.dy);
            EXPECT_EQ(got.rgbRed, k.r) << c.what << ", " << k.where;
            EXPECT_EQ(got.rgbGreen, k.g) << c.what << ", " << k.where;
            EXPECT_EQ(got.rgbBlue, k.b) << c.what << ", " << k.where;
        }
    }
}

}  // namespace
