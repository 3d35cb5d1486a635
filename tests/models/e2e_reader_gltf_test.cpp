// End to end: glTF and GLB models made by the test, loaded by a script and
// drawn by the real binary on the fixed step. Each model sits on a tile of a
// grid ten units in front of the camera; the pixels of each tile show where
// its triangles landed and what colour their materials gave them. Refused
// files name their reason on standard error.
#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/models/gltf_file_writer.h"
#include "tests/support/engine_process.h"

namespace {

using namespace gltf;

// Each test assembles glTF or GLB files with a Writer, puts them into the run's folder, plays one
// script that loads and shows them, and checks pixels of a single screenshot; two tests also
// search standard error. Writer calls return the number of the part they added, and later calls
// refer to it by that number, so accessors and materials come first, then the mesh that uses them,
// then the node. Grid positions in units become pixels through pixelsPerUnit, about 69.3, counted
// from the screen centre (600, 400).
constexpr double pixelsPerUnit = 400 / (10 * 0.57735026919);  // 60-degree field of view at distance 10

// A PNG of 64 x 64 pixels in two halves, as file bytes: `split` 'v' puts
// colour a on the left, 'h' on the top.
std::string png(const std::string& folder, RGBQUAD a, RGBQUAD b, char split, bool alpha = false) {
    FIBITMAP* dib = FreeImage_Allocate(64, 64, alpha ? 32 : 24);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x) {
            bool first = split == 'v' ? x < 32 : y >= 32;  // FreeImage's row 0 is the bottom
            RGBQUAD c = first ? a : b;
            FreeImage_SetPixelColor(dib, x, y, &c);
        }
    // The picture takes a detour through made.png, which is read back as raw bytes and deleted, so
    // it does not stay behind among the model files.
    std::string path = folder + "made.png";
    FreeImage_Save(FIF_PNG, dib, path.c_str(), 0);
    FreeImage_Unload(dib);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::remove(path.c_str());
    return bytes.str();
}

RGBQUAD rgb(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 255}; }

// A unit square (-0.5 .. 0.5) of one material, 16-bit indices.
Writer square(const std::string& material) {
    Writer w;
    int p = w.floats(squareCorners(-0.5f, -0.5f, 0.5f, 0.5f), 3);
    int i = w.indices(std::vector<uint16_t>{0, 1, 2, 0, 2, 3});
    w.mesh({primitive(p, i, w.material(material))});
    w.node("{\"mesh\":0}");
    return w;
}

// A unit square in two halves, left and right, each its own primitive and material.
Writer halves(const std::string& left, const std::string& right) {
    Writer w;
    int a = w.floats(squareCorners(-0.5f, -0.5f, 0, 0.5f), 3),
        b = w.floats(squareCorners(0, -0.5f, 0.5f, 0.5f), 3);
    // One index accessor serves both primitives, because indices count within each primitive's own
    // four vertices.
    int i = w.indices(std::vector<uint8_t>{0, 1, 2, 0, 2, 3});
    w.mesh({primitive(a, i, w.material(left)), primitive(b, i, w.material(right))});
    w.node("{\"mesh\":0}");
    return w;
}

// A textured unit square added to `w`: glTF texture coordinates, (0, 0) the
// image's top left.
Writer texturedSquare(const std::string& imageJson, Writer w = Writer()) {
    // The Writer comes in by value and may already hold views, as in the GLB tile; a view number
    // taken by the caller must still be valid in this copy.
    int p = w.floats(squareCorners(-0.5f, -0.5f, 0.5f, 0.5f), 3);
    // v runs downwards, so the first two corners, at the bottom, take v = 1 and the last two v =
    // 0.
    int uv = w.floats({0, 1, 1, 1, 1, 0, 0, 0}, 2);
    int i = w.indices(std::vector<uint16_t>{0, 1, 2, 0, 2, 3});
    int t = w.texture(imageJson);
    w.mesh({primitive(
        p, i,
        w.material("{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" + std::to_string(t) + "}}}"),
        TRIANGLES, -1, uv)});
    w.node("{\"mesh\":0}");
    return w;
}

// What one tile must show: at (dx, dy) units from its centre, the colour
// (r, g, b) within `tolerance`, or the background when r is -1.
struct Probe {
    double dx, dy;
    int r, g, b;
    // Two levels allow for rounding. The blend tile asks for 3, as half of 255 is 127.5 in both
    // red and blue.
    int tolerance = 2;
};

struct Tile {
    const char* what;
    std::string file;  // model file name, with extension
    std::function<std::string(const std::string& folder)> bytes;
    std::vector<Probe> probes;
};

constexpr Probe background(double dx, double dy) { return {dx, dy, -1, 0, 0}; }

class GltfRun : public EngineProcess {
protected:
    GltfRun() { reproducible = true; }
};

TEST_F(GltfRun, ModelsLandWhereTheirNodesPutThemInTheirMaterialsColours) {
    const std::string white = "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[1,1,1,1]}}";
    std::vector<Tile> tiles = {
        {"one node, 16-bit indices",
         "one.gltf",
         [&](const std::string&) { return square(colour(1, 0, 0)).json(); },
         {{0, 0, 255, 0, 0}, {0.4, 0.4, 255, 0, 0}, background(0.6, 0)}},
        {"nested translation, rotation and scale",
         "nested.gltf",
         [&](const std::string&) {
             // A 2 x 0.4 bar, scaled by 0.5 and turned upright by the child,
             // moved right by 0.5 by the parent: x 0.4 .. 0.6, y -0.5 .. 0.5.
             Writer w;
             int p = w.floats(squareCorners(-1, -0.2f, 1, 0.2f), 3);
             int i = w.indices(std::vector<uint16_t>{0, 1, 2, 0, 2, 3});
             w.mesh({primitive(p, i, w.material(colour(0, 1, 0)))});
             // The child is named by number before it exists: nodes count from 0 in the order
             // added, so the next call must add the child. Losing the shift would leave the bar
             // over (0, 0), and losing the quarter turn would lay it across (0.75, 0); both are
             // probed as background.
             w.node("{\"translation\":[0.5,0,0],\"children\":[1]}");
             w.node("{\"rotation\":[0,0,0.70710678,0.70710678],\"scale\":[0.5,0.5,0.5],\"mesh\":0}");
             return w.json();
         },
         {{0.5, 0.4, 0, 255, 0}, {0.5, -0.4, 0, 255, 0}, background(0, 0), background(0.75, 0)}},
        {"node matrix",
         "matrix.gltf",
         [&](const std::string&) {
             Writer w = square(colour(1, 1, 0));
             // glTF matrices are stored column by column, so the last four numbers hold the shift
             // (-0.5, 0.25, 0). With the scale of 0.5 the square covers x -0.75 .. -0.25 and y 0
             // .. 0.5, which leaves the probe at y = -0.1 just below it.
             w.nodes[0] = "{\"matrix\":[0.5,0,0,0, 0,0.5,0,0, 0,0,0.5,0, -0.5,0.25,0,1],\"mesh\":0}";
             return w.json();
         },
         {{-0.5, 0.25, 255, 255, 0}, background(0, 0), background(-0.5, -0.1)}},
        {"two primitives, two materials",
         "two.gltf",
         [&](const std::string&) { return halves(colour(0, 1, 0), colour(0, 0, 1)).json(); },
         {{-0.25, 0, 0, 255, 0}, {0.25, 0, 0, 0, 255}}},
        {"embedded image, texture coordinates from the top",
         "embedded.gltf",
         [&](const std::string& folder) {
             return texturedSquare("{\"uri\":\"data:image/png;base64," +
                                   base64(png(folder, rgb(255, 0, 0), rgb(0, 255, 0), 'h')) + "\"}")
                 .json();
         },
         {{0, 0.25, 255, 0, 0}, {0, -0.25, 0, 255, 0}}},
        {"external image, escaped name, external buffer",
         "external.gltf",
         [&](const std::string& folder) {
             // The file name has a real space while the URI below spells it %20, so the reader
             // must decode the name before opening the file.
             std::ofstream(folder + "pic one.png", std::ios::binary)
                 << png(folder, rgb(255, 255, 0), rgb(0, 255, 255), 'v');
             Writer w = texturedSquare("{\"uri\":\"pic%20one.png\"}");
             std::ofstream(folder + "external.bin", std::ios::binary) << w.bin;
             return w.json("external.bin");
         },
         {{-0.25, 0, 255, 255, 0}, {0.25, 0, 0, 255, 255}}},
        {"GLB with its image in a buffer view",
         "binary.glb",
         [&](const std::string& folder) {
             std::string image = png(folder, rgb(255, 0, 255), rgb(255, 255, 255), 'v');
             Writer w;
             // The image goes in first, so that its view number is known when the texture's JSON
             // is written.
             int view = w.view(image.data(), image.size());
             return texturedSquare("{\"bufferView\":" + std::to_string(view) + ",\"mimeType\":\"image/png\"}",
                                   w)
                 .glb();
         },
         {{-0.25, 0, 255, 0, 255}, {0.25, 0, 255, 255, 255}}},
        {"alpha blend over the blue background",
         "blend.gltf",
         [&](const std::string&) { return square(colour(1, 0, 0, 0.5f, ",\"alphaMode\":\"BLEND\"")).json(); },
         {{0, 0, 128, 0, 127, 3}}},
        {"alpha mask: below the cutoff dropped, above it drawn opaque",
         "mask.gltf",
         [&](const std::string&) {
             // 0.3 is under the cutoff of 0.5 and vanishes. 0.7 passes and must be drawn at full
             // strength: blending it over blue would give a red of about 179, not 255.
             return halves(colour(1, 1, 1, 0.3f, ",\"alphaMode\":\"MASK\",\"alphaCutoff\":0.5"),
                           colour(1, 1, 1, 0.7f, ",\"alphaMode\":\"MASK\",\"alphaCutoff\":0.5"))
                 .json();
         },
         {background(-0.25, 0), {0.25, 0, 255, 255, 255}}},
        {"double-sided square seen from the back",
         "twosided.gltf",
         [&](const std::string&) {
             Writer w = square(colour(0, 1, 0, 1, ",\"doubleSided\":true"));
             // (0, 1, 0, 0) is a half turn about y, which puts the back towards the camera.
             w.nodes[0] = "{\"rotation\":[0,1,0,0],\"mesh\":0}";
             return w.json();
         },
         {{0, 0, 0, 255, 0}}},
        {"one-sided square seen from the back is culled",
         "onesided.gltf",
         [&](const std::string&) {
             Writer w = square(colour(0, 1, 0));
             w.nodes[0] = "{\"rotation\":[0,1,0,0],\"mesh\":0}";
             return w.json();
         },
         {background(0, 0)}},
        {"non-indexed triangles",
         "plain.gltf",
         [&](const std::string&) {
             Writer w;
             // Without indices, corners (-0.5, -0.5) and (0.5, 0.5) are written twice, once for
             // each triangle. The two probes fall in different triangles, so losing either one is
             // noticed.
             int p = w.floats({-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, -0.5f, 0, 0.5f, 0.5f, 0,
                               -0.5f, 0.5f, 0},
                              3);
             w.mesh({primitive(p, -1, w.material(colour(1, 0, 1)))});
             w.node("{\"mesh\":0}");
             return w.json();
         },
         {{-0.3, 0.3, 255, 0, 255}, {0.3, -0.3, 255, 0, 255}}},
        {"triangle strip, 8-bit indices",
         "strip.gltf",
         [&](const std::string&) {
             Writer w;
             int p = w.floats(squareCorners(-0.5f, -0.5f, 0.5f, 0.5f), 3);
             // A strip joins each new corner to the two before it, so the last two are swapped: 0
             // 1 3 2 gives 0 1 3 and then 3 1 2. Plain 0 1 2 3 would overlap itself and leave part
             // of the square empty.
             w.mesh({primitive(p, w.indices(std::vector<uint8_t>{0, 1, 3, 2}), w.material(colour(0, 1, 1)),
                               STRIP)});
             w.node("{\"mesh\":0}");
             return w.json();
         },
         {{-0.3, 0.3, 0, 255, 255}, {0.3, -0.3, 0, 255, 255}}},
        {"triangle fan, 32-bit indices",
         "fan.gltf",
         [&](const std::string&) {
             Writer w;
             int p = w.floats(squareCorners(-0.5f, -0.5f, 0.5f, 0.5f), 3);
             w.mesh({primitive(p, w.indices(std::vector<uint32_t>{0, 1, 2, 3}), w.material(colour(1, 1, 0)),
                               FAN)});
             w.node("{\"mesh\":0}");
             return w.json();
         },
         {{-0.3, 0.3, 255, 255, 0}, {0.3, -0.3, 255, 255, 0}}},
    };
    std::string script = "scene color(0, 0, 1);\n";
    // Seven tiles a row, 2.5 units apart, filled from the top left; i / 7 is a whole-number
    // division. Tile 8 goes to (-5, 0). Probes reach at most 0.75 from the centre, so none strays
    // into a neighbour.
    auto place = [](size_t i, double* x, double* y) {
        *x = -7.5 + 2.5 * double(i % 7);
        *y = 2.5 - 2.5 * double(i / 7);
    };
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Tile& t = tiles[i];
        // The bytes are made before play, as this is also when companion files such as
        // external.bin get written.
        writeFile(t.file, t.bytes(folder));
        double x, y;
        place(i, &x, &y);
        // Scripts load by stem, so each tile needs a stem of its own; one.gltf and one.glb would
        // compete for the same name.
        std::string name = t.file.substr(0, t.file.find('.'));
        std::string slot = "m" + std::to_string(i);
        script += slot + " = load(\"" + name + "\");\nobject " + slot + " position(" + std::to_string(x) +
                  ", " + std::to_string(y) + ", 10);\nobject " + slot + " active 1;\n";
    }
    ASSERT_EQ(play(script + "sleep 100;\nscene save;\nscene stop;\n"), 0);
    // A refused model still loads, as an object that draws nothing, and the culled tile expects
    // only background. Without this check its refusal would pass unnoticed.
    EXPECT_EQ(standardError().find("refused"), std::string::npos) << standardError();
    for (size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE(tiles[i].what);
        double x, y;
        place(i, &x, &y);
        for (const Probe& p : tiles[i].probes) {
            // For the first tile, probe (0.4, 0.4) lies at (-7.1, 2.9) units, which gives pixel
            // (108, 601).
            unsigned px = unsigned(std::lround(600 + (x + p.dx) * pixelsPerUnit));
            unsigned py = unsigned(std::lround(400 + (y + p.dy) * pixelsPerUnit));
            RGBQUAD c = pixelAt(1, px, py);
            int want[3] = {p.r, p.g, p.b};
            if (p.r < 0) {
                want[0] = want[1] = 0;
                want[2] = 255;
            }
            int got[3] = {c.rgbRed, c.rgbGreen, c.rgbBlue};
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], want[k], p.tolerance)
                    << "at " << p.dx << ", " << p.dy << " channel " << k;
        }
    }
}

// A flat normal map facing the light shows the lit surface; one facing away
// shows it dark: the normal texture reaches the per-pixel pass.
TEST_F(GltfRun, NormalTextureIsTheMaterialsNormalMap) {
    auto model = [&](const std::string& name, uint8_t blue) {
        std::string base = png(folder, rgb(255, 255, 255), rgb(255, 255, 255), 'v');
        // Channels encode -1 .. 1 as 0 .. 255: blue 255 gives z = 1, out of the surface, blue 0
        // gives z = -1, and 128 is close to 0 for x and y.
        std::string normal = png(folder, rgb(128, 128, blue), rgb(128, 128, blue), 'v');
        Writer w;
        int p = w.floats(squareCorners(-1, -1, 1, 1), 3);
        int uv = w.floats({0, 1, 1, 1, 1, 0, 0, 0}, 2);
        int i = w.indices(std::vector<uint16_t>{0, 1, 2, 0, 2, 3});
        int tb = w.texture("{\"uri\":\"data:image/png;base64," + base64(base) + "\"}");
        int tn = w.texture("{\"uri\":\"data:image/png;base64," + base64(normal) + "\"}");
        w.mesh({primitive(
            p, i,
            w.material("{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":" + std::to_string(tb) +
                       "}},\"normalTexture\":{\"index\":" + std::to_string(tn) + "}}"),
            TRIANGLES, -1, uv)});
        w.node("{\"mesh\":0}");
        writeFile(name + ".gltf", w.json());
    };
    model("facing", 255);
    model("away", 0);
    ASSERT_EQ(play("scene color(0, 0, 1);\n"
                   "a = load(\"facing\");\nobject a position(-1.5, 0, 5);\nobject a active 1;\n"
                   "b = load(\"away\");\nobject b position(1.5, 0, 5);\nobject b active 1;\n"
                   "l = new cLight(-1);\nlight l position(0, 0, 0);\nlight l active 1;\n"
                   "sleep 100;\nscene save;\nscene stop;\n"),
              0);
    // At distance 5 a unit is about 138.6 pixels, so the square centres, 1.5 units to either side,
    // fall on x = 392 and 807.
    double perUnit = 400 / (5 * 0.57735026919);
    RGBQUAD lit = pixelAt(1, unsigned(600 - 1.5 * perUnit), 400),
            dark = pixelAt(1, unsigned(600 + 1.5 * perUnit), 400);
    EXPECT_GT(lit.rgbRed, 150);
    EXPECT_EQ(lit.rgbRed, lit.rgbGreen);
    // Low red alone proves little, since the blue background has none; the limit on blue below
    // shows that the square was drawn.
    EXPECT_LT(dark.rgbRed, 40);
    EXPECT_LT(dark.rgbBlue, 40) << "the away-facing square is drawn (dark), not left out";
}

// Each refused file names its reason on standard error and loads as an
// object that draws nothing.
TEST_F(GltfRun, RefusedFilesSayWhy) {
    struct Refused {
        const char* file;
        std::function<std::string()> bytes;
        const char* reason;
    };
    // A square with no material. Four corners of three 4-byte floats make a 48-byte position view
    // with a count of 4, the two figures that later cases falsify.
    auto withIndices = [](std::vector<uint16_t> indices) {
        Writer w;
        int p = w.floats(squareCorners(-0.5f, -0.5f, 0.5f, 0.5f), 3);
        w.mesh({primitive(p, w.indices(indices))});
        w.node("{\"mesh\":0}");
        return w;
    };
    std::vector<Refused> cases = {
        {"badjson.gltf", [] { return std::string("{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{]}"); },
         "malformed JSON"},
        {"shortbuffer.gltf",
         [&] {
             Writer w = withIndices({0, 1, 2});
             // The view now claims 480 bytes of a far smaller buffer. Should the writer's text
             // change, find would return npos and replace would throw std::out_of_range, so the
             // case cannot go on with an unaltered file.
             w.views[0].replace(w.views[0].find("\"byteLength\":48"), 15, "\"byteLength\":480");
             return w.json();
         },
         "buffer shorter than its view"},
        {"pastview.gltf",
         [&] {
             Writer w = withIndices({0, 1, 2});
             // Five corners need 60 bytes, 12 more than the view holds.
             w.accessors[0].replace(w.accessors[0].find("\"count\":4"), 9, "\"count\":5");
             return w.json();
         },
         "accessor past its view"},
        {"pastvertices.gltf",
         [&] {
             // Four vertices end at index 3, so 4 is the smallest number out of range.
             return withIndices({0, 1, 4}).json();
         },
         "index past the vertex count"},
        {"draco.gltf",
         [&] {
             Writer w = withIndices({0, 1, 2});
             // The geometry is ordinary; listing the extension as required is what must trigger
             // the refusal.
             w.extra =
                 "\"extensionsUsed\":[\"KHR_draco_mesh_compression\"],"
                 "\"extensionsRequired\":[\"KHR_draco_mesh_compression\"],";
             return w.json();
         },
         "requires Draco mesh compression (not supported)"},
        {"meshopt.glb",
         [&] {
             Writer w = withIndices({0, 1, 2});
             w.extra =
                 "\"extensionsUsed\":[\"EXT_meshopt_compression\"],"
                 "\"extensionsRequired\":[\"EXT_meshopt_compression\"],";
             return w.glb();
         },
         "requires meshopt compression (not supported)"},
        {"outside.gltf",
         [&] {
             // The file outside the folder exists and holds the right bytes, so a missing or short
             // buffer cannot be what gets the model refused.
             std::ofstream(folder + "../outside.bin", std::ios::binary) << withIndices({0, 1, 2}).bin;
             return withIndices({0, 1, 2}).json("../outside.bin");
         },
         "URI leaves the data folder"},
        {"outsideimage.gltf", [&] { return texturedSquare("{\"uri\":\"/etc/hostname\"}").json(); },
         "URI leaves the data folder"},
        {"lines.gltf",
         [&] {
             Writer w;
             int p = w.floats(squareCorners(-0.5f, -0.5f, 0.5f, 0.5f), 3);
             w.mesh({primitive(p, -1, -1, LINES)});
             w.node("{\"mesh\":0}");
             return w.json();
         },
         "primitive of points or lines (only triangles are drawn)"},
    };
    std::string script = "scene color(0, 0, 1);\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        writeFile(cases[i].file, cases[i].bytes());
        std::string name = std::string(cases[i].file).substr(0, std::string(cases[i].file).find('.'));
        script += "m = load(\"" + name + "\");\nobject m position(0, 0, 5);\nobject m active 1;\n";
    }
    ASSERT_EQ(play(script + "sleep 100;\nscene save;\nscene stop;\n"), 0);
    std::string err = standardError();
    // The expected text includes the folder and the file name with its extension, which ties each
    // reason to its own file.
    for (const Refused& c : cases)
        EXPECT_NE(err.find(std::string("model ") + folder + c.file + " refused: " + c.reason),
                  std::string::npos)
            << c.file << "\n"
            << err;
    // All objects share one spot at the centre, so these pixels answer for every file. A unit
    // square at distance 5 would cover x from about 531 to 669: 600 lies on it, the other two on
    // either side.
    for (unsigned x : {500u, 600u, 700u}) {
        RGBQUAD c = pixelAt(1, x, 400);
        EXPECT_EQ(c.rgbBlue, 255);
        EXPECT_EQ(c.rgbRed, 0);
    }
}

}  // namespace
