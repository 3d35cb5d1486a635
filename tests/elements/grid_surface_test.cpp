// Grid surfaces: the grid's normals and triangle rewrite on hand-made
// meshes, and both grid elements against an object slot that is emptied and
// filled with another model through the engine's own "load".
#include "elements/grid_surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "elements/fluid.h"
#include "elements/water.h"
#include "tests/elements/grid_scene.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(GridSurface, GridSizeIsTheTruncatedSquareRoot) {
    const int cases[][2] = {{0, 0},  {-4, 0}, {1, 1},       {3, 1},      {4, 2},
                            {15, 3}, {16, 4}, {65535, 255}, {65536, 256}};
    for (const auto& c : cases) EXPECT_EQ(gridSizeOf(c[0]), c[1]) << c[0];
}

// (R - L) x (D - U): a flat grid whose rows run along +z has normals along
// -y, one whose rows run along -z along +y; a slope gives the tilted normal.
TEST(GridSurface, NormalsFollowTheGridFormulaAndItsSign) {
    struct Case {
        const char* what;
        GridShape shape;
        float slope;  // height := slope * column
        float normal[3];
    } cases[] = {
        {"rows along +z", {4, -1, -1, 1}, 0, {0, -1, 0}},
        {"rows along -z", {4, -1, -1, -1}, 0, {0, 1, 0}},
        {"a slope along the rows", {4, -1, -1, 1}, 1, {0.70710677f, -0.70710677f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cObject o;
        makeGridMesh(o, c.shape);
        Surface& s = o.surfaces[0];
        for (int k = 0; k < s.vertexCount; ++k) s.vertices[3 * k + 1] = c.slope * s.vertices[3 * k];
        computeGridNormals(s, 4);
        for (int k = 0; k < s.vertexCount; ++k)
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(s.normals[3 * k + a], c.normal[a], 1e-6) << k << " " << a;
        releaseMesh(o);
    }
}

// A zero cross product stays zero; vertices past the grid keep their normals.
TEST(GridSurface, DegenerateAndSpareVerticesKeepWhatTheFormulaLeaves) {
    cObject o;
    makeGridMesh(o, {1, 3, 1});  // n = 1: one grid vertex, two spare ones
    Surface& s = o.surfaces[0];
    for (int k = 0; k < 9; ++k) s.normals[k] = 7;
    computeGridNormals(s, gridSizeOf(3));
    for (int a = 0; a < 3; ++a) EXPECT_EQ(s.normals[a], 0.0f) << "the lone grid vertex";
    for (int k = 3; k < 9; ++k) EXPECT_EQ(s.normals[k], 7.0f) << "spare vertex value " << k;
    releaseMesh(o);
}

TEST(GridSurface, TriangleRewriteFillsWholePairsWithIndicesInTheSurface) {
    struct Case {
        const char* what;
        int n, vertexCount, faces;
        int rewritten;
    } cases[] = {
        {"a 3 x 3 grid with its 8 triangles", 3, 9, 8, 8},
        {"an odd count: the last triangle stays", 3, 9, 7, 6},
        {"more triangles than the grid has pairs", 3, 9, 20, 10},
        {"a 3-vertex model", 1, 3, 4, 2},
        {"spare vertices past the grid", 4, 20, 40, 30},
        {"two vertices: no pair fits", 1, 2, 2, 0},
    };
    constexpr uint16_t untouched = 9999;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cObject o;
        makeGridMesh(o, {c.n, c.vertexCount, c.faces, 1, false});
        Material& m = o.surfaces[0].materials[0];
        for (int i = 0; i < 3 * m.faceCount; ++i) m.indices[i] = untouched;
        EXPECT_EQ(rewriteGridTriangles(o.surfaces[0], gridSizeOf(c.vertexCount)), c.rewritten);
        for (int t = 0; t < m.faceCount; ++t) {
            const uint16_t* i = m.indices + 3 * t;
            if (t >= c.rewritten) {
                EXPECT_TRUE(i[0] == untouched && i[1] == untouched && i[2] == untouched) << t;
                continue;
            }
            const int q = t / 2, n = gridSizeOf(c.vertexCount);
            const int expected[2][3] = {{q, q + 1, q + n + 1}, {q, q + n + 1, q + n}};
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(i[k], expected[t % 2][k]) << t;
                EXPECT_LT(i[k], c.vertexCount) << t;
            }
        }
        releaseMesh(o);
    }
}

// Both elements bind to a mesh by object slot and surface. When the object
// is deleted and the slot filled again, by another model or the same one,
// the element leaves the new mesh alone until "defobj" binds it again.
class GridBinding : public GridScene {
protected:
    // What a test needs of each class: how to make one, a command that
    // moves its surface (a drop at (2, 2), a perturbation there) and its
    // triangle rewrite.
    struct GridClass {
        uint8_t category;
        const char* className;
        const char* move;
        float moveArgs[3];
        const char* rewrite;
    };
    static constexpr GridClass water{CATEGORY_WATER, "cWater", "coord", {2, 2, 0}, "sorttriangles"};
    static constexpr GridClass fluid{CATEGORY_FLUIDE, "cFluide", "addperturb", {2, 2, 5}, "sortfaces"};

    void move(const GridClass& k) { run(k.category, k.move, 0, k.moveArgs[0], k.moveArgs[1], k.moveArgs[2]); }
    void writeGrid(const std::string& name, int n) {
        std::ofstream out(folder.file(name + ".obj"));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) out << "v " << x << " 0 " << y << "\n";
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x) {
                const int a = 1 + x + n * y;
                out << "f " << a << " " << a + n << " " << a + n + 1 << "\nf " << a << " " << a + n + 1 << " "
                    << a + 1 << "\n";
            }
    }
    int32_t load(const char* name) {
        Command c;
        c.category.store(CATEGORY_LOAD);
        setCommandName(c, name);
        int32_t out = -77;
        EXPECT_EQ(runCommand(*e, c, out), 0) << name;
        return out;
    }
    TempFolder folder{"tessark-grid"};
};

TEST_F(GridBinding, AReusedObjectSlotIsLeftAloneUntilBoundAgain) {
    ASSERT_TRUE(folder.made());
    std::snprintf(e->dataFolder, sizeof e->dataFolder, "%s/", folder.path().c_str());
    writeGrid("small", 6);
    writeGrid("large", 9);
    struct Case {
        const char* what;
        GridClass k;
        const char* reloaded;
    } cases[] = {
        {"water, another model", water, "large"},
        {"water, the same model again", water, "small"},
        {"fluid, another model", fluid, "large"},
        {"fluid, the same model again", fluid, "small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(load("small"), 0);
        run(CATEGORY_OBJECT, "active", 0, 1);
        ASSERT_EQ(run(CATEGORY_NEW, c.k.className, 0), 0);
        run(c.k.category, "active", 0, 1);
        move(c.k);
        pass(3);
        EXPECT_NE(heights(0), std::vector<float>(36, 0.0f)) << "the bound grid moves";

        run(CATEGORY_DELETE, "cObject", 0);
        pass(2);
        ASSERT_EQ(load(c.reloaded), 0) << "the lowest empty slot";
        run(CATEGORY_OBJECT, "active", 0, 1);
        const std::vector<float> fresh = heights(0);
        move(c.k);
        run(c.k.category, c.k.rewrite, 0);
        pass(5);
        EXPECT_EQ(heights(0), fresh) << "the new mesh is left as loaded";
        EXPECT_NE(surface(0).materials[0].indices[1], 1) << "its triangles too";

        run(c.k.category, "defobj", 0, 0, 0);
        move(c.k);
        pass(3);
        EXPECT_NE(heights(0), fresh) << "bound again, it moves";
        removeAllElements(*e);
    }
}

// A binding to an object or surface that does not exist binds nothing;
// "defobj" to an existing one later binds.
TEST_F(GridBinding, AMissingTargetBindsNothingUntilOneExists) {
    for (const GridClass& k : {water, fluid}) {
        SCOPED_TRACE(k.className);
        ASSERT_EQ(run(CATEGORY_NEW, k.className, 3), 0);
        run(k.category, "active", 0, 1);
        run(k.category, "defobj", 0, 3, 0);
        addGrid(3);
        run(k.category, "defobj", 0, 3, 1);  // no surface 1
        move(k);
        pass(3);
        EXPECT_EQ(heights(3), std::vector<float>(25, 0.0f));
        for (float bad : {-1.0f, 999.0f, NAN}) run(k.category, "defobj", 0, bad, 0);
        run(k.category, "defobj", 0, 3, 0);
        move(k);
        pass(3);
        EXPECT_NE(heights(3), std::vector<float>(25, 0.0f));
        removeAllElements(*e);
    }
}

}  // namespace
