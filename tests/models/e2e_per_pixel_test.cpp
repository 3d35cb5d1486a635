// End to end: normal-mapped, specular and embossed quads lit from light 0,
// played by the real binary. The quad is 2 x 2 units, five units in front
// of the camera, textured by the material "wall" (wall.png with its
// companions wall_NORMAL, wall_SPECULAR or wall_BUMP); the background is
// blue, so a quad that draws nothing shows blue.
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "tests/support/engine_process.h"

namespace {

class PerPixelRun : public EngineProcess {
protected:
    PerPixelRun() { reproducible = true; }
    // A quad whose material "wall" names the texture "wall".
    std::string quad() {
        writeFile("quad.mtl", "newmtl wall\nKa 1 1 1\nKd 1 1 1\nmap_Kd wall\n");
        writeFile("quad.obj",
                  "mtllib quad.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                  "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl wall\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
        return "scene color(0, 0, 1);\n"
               "q = load(\"quad\");\n"
               "object q position(0, 0, 5);\n"
               "object q active 1;\n"
               "l = new cLight(-1);\n"
               "light l position(0, 0, 0);\n"
               "light l active 1;\n";
    }
    // A 64 x 64 image: (r, g, b) on the left half, (r2, g2, b2) on the right.
    void image(const std::string& name, int r, int g, int b, int r2, int g2, int b2) {
        FIBITMAP* dib = FreeImage_Allocate(64, 64, 24);
        for (unsigned y = 0; y < 64; ++y)
            for (unsigned x = 0; x < 64; ++x) {
                RGBQUAD c{};
                c.rgbRed = static_cast<BYTE>(x < 32 ? r : r2);
                c.rgbGreen = static_cast<BYTE>(x < 32 ? g : g2);
                c.rgbBlue = static_cast<BYTE>(x < 32 ? b : b2);
                FreeImage_SetPixelColor(dib, x, y, &c);
            }
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, dib, (folder + name + ".png").c_str(), 0));
        FreeImage_Unload(dib);
    }
    void flatNormals(const std::string& name) { image(name, 128, 128, 255, 128, 128, 255); }
    static std::string save() { return "sleep 150;\nscene save;\nsleep 50;\n"; }
    int grey(int n, unsigned x = 600, unsigned y = 400) {
        RGBQUAD c = pixelAt(n, x, y);
        EXPECT_EQ(c.rgbRed, c.rgbGreen) << "screen " << n << " at " << x << ", " << y;
        return c.rgbRed;
    }
    bool blue(int n) {
        RGBQUAD c = centre(n);
        return c.rgbBlue == 255 && c.rgbRed == 0 && c.rgbGreen == 0;
    }
};

// The dot3 combiner's result for the light vector packed into the primary
// colour and the flat normal (128, 128, 255): 4 x sum((c - 0.5)(n - 0.5)).
double dot3(const double light[3]) {
    const double n[3] = {128 / 255.0, 128 / 255.0, 1.0};
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += (0.5 + 0.5 * light[k] - 0.5) * (n[k] - 0.5);
    return 4 * sum;
}

TEST_F(PerPixelRun, FlatNormalMapShowsTheLightVectorOfItsCorners) {
    image("wall", 255, 255, 255, 255, 255, 255);
    flatNormals("wall_NORMAL");
    ASSERT_EQ(play(quad() + save() +
                   // Far to the right: the light runs along the surface.
                   "light l position(1000, 0, 5);\n" + save() +
                   "light l position(0, 0, 0);\n"
                   "light l active 0;\n" +
                   save() + "delete cLight(l);\n" + save() + "scene stop;\n"),
              0)
        << standardError();
    // Each corner (1, 1) off the axis, five units away: the light vector in
    // tangent space, interpolated along the diagonal through the centre,
    // keeps only its z.
    const double z = 5 / std::sqrt(27.0), centre[3] = {0, 0, z};
    const int expected = static_cast<int>(std::lround(255 * dot3(centre)));
    EXPECT_NEAR(grey(1), expected, 4);
    EXPECT_NEAR(grey(1, 600 + 100, 400 + 100), expected, 4) << "uniform across the quad";
    EXPECT_LE(grey(2), 12) << "light far aside";
    EXPECT_TRUE(blue(3)) << "light 0 off: the material draws nothing";
    EXPECT_TRUE(blue(4)) << "no light 0: the material draws nothing";
}

TEST_F(PerPixelRun, SpecularCompanionAddsAHighlight) {
    image("wall", 128, 128, 128, 128, 128, 128);
    flatNormals("wall_NORMAL");
    ASSERT_EQ(play(quad() + save() + "scene stop;\n"), 0) << standardError();
    const int diffuseOnly = grey(1);
    std::remove((folder + "wall_NORMAL.png").c_str());
    std::remove((folder + "screen1.png").c_str());
    flatNormals("wall_SPECULAR");
    ASSERT_EQ(play(quad() + save() + "scene stop;\n"), 0) << standardError();
    // With the light at the eye the half vector is the light vector, and
    // (N.H - 0.75) x 4 is added.
    const double centre[3] = {0, 0, 5 / std::sqrt(27.0)};
    const long highlight = std::lround(255 * 4 * (dot3(centre) - 0.75));
    EXPECT_GT(highlight, 100);
    EXPECT_NEAR(grey(1), std::min(255L, diffuseOnly + highlight), 4) << "diffuse alone " << diffuseOnly;
}

// On a lit object a flat normal map lights a face as fixed-function
// lighting lights it without one: the same scene and light ambient, the
// same diffuse colour.
TEST_F(PerPixelRun, AFlatNormalMapLooksLikeNoNormalMap) {
    struct Light {
        const char* what;
        const char* commands;
    };
    const Light lights[] = {
        {"in front, ambient 0.5", "light l ambient(0.5, 0.5, 0.5);\n"},
        {"far aside, ambient 0.5", "light l ambient(0.5, 0.5, 0.5);\nlight l position(1000, 0, 5);\n"},
        {"in front, diffuse 0.5, ambient 0.25",
         "light l position(0, 0, 0);\nlight l diffuse(0.5, 0.5, 0.5);\nlight l ambient(0.25, 0.25, 0.25);\n"},
        {"in front, red diffuse", "light l diffuse(1, 0, 0);\nlight l ambient(0, 0.25, 0);\n"},
    };
    std::string script = quad() + "object q lighted 1;\n";
    for (const Light& l : lights) script += l.commands + save();
    script += "scene stop;\n";
    image("wall", 128, 128, 128, 128, 128, 128);
    ASSERT_EQ(play(script), 0) << standardError();
    RGBQUAD plain[std::size(lights)];
    for (size_t i = 0; i < std::size(lights); ++i) {
        plain[i] = centre(static_cast<int>(i) + 1);
        std::remove((folder + "screen" + std::to_string(i + 1) + ".png").c_str());
    }
    flatNormals("wall_NORMAL");
    ASSERT_EQ(play(script), 0) << standardError();
    for (size_t i = 0; i < std::size(lights); ++i) {
        const RGBQUAD mapped = centre(static_cast<int>(i) + 1);
        SCOPED_TRACE(lights[i].what);
        EXPECT_NEAR(mapped.rgbRed, plain[i].rgbRed, 4);
        EXPECT_NEAR(mapped.rgbGreen, plain[i].rgbGreen, 4);
        EXPECT_NEAR(mapped.rgbBlue, plain[i].rgbBlue, 4);
    }
    EXPECT_GT(plain[1].rgbRed, 60) << "far aside: the ambient term alone is not black";
}

TEST_F(PerPixelRun, EmbossBrightensTheEdgeOfAHeightStepThatFacesTheLight) {
    image("wall", 100, 100, 100, 100, 100, 100);
    // Low on the left, high on the right: the step is the quad's middle.
    image("wall_BUMP", 0, 0, 0, 255, 255, 255);
    ASSERT_EQ(play(quad() + "object q bumplevel 0;\n" + save() + "light l active 0;\n" + save() +
                   "light l active 1;\n"
                   "object q bumplevel 0.05;\n"
                   "light l position(-100, 0, 5);\n" +
                   save() + "light l position(100, 0, 5);\n" + save() + "scene stop;\n"),
              0)
        << standardError();
    // Without a shift the height map and its inverse cancel: the ordinary
    // pass alone.
    for (unsigned x : {560u, 640u}) EXPECT_NEAR(grey(1, x, 400), grey(2, x, 400), 3) << x;
    // The step's right side, 5 pixels past it, against flat parts on both sides.
    const int flatLeft = grey(3, 560, 400), edge = grey(3, 605, 400), flatRight = grey(3, 660, 400);
    EXPECT_GT(edge, flatLeft + 40);
    EXPECT_GT(edge, flatRight + 40);
    // Lit from the right, the low side of the step darkens instead.
    EXPECT_NEAR(grey(4, 605, 400), flatRight, 3);
    EXPECT_LT(grey(4, 595, 400), flatLeft - 40);
}

}  // namespace
