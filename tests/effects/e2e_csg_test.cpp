// End to end: CSG elements played by the real binary, read from the
// screenshots.
//
// A is a red cube of edge 2 at (0, 0, 10), B a green one at (1, 0, 9): B
// takes a bite out of A's right half and crosses A's front face. Along the
// middle row, pixel 560 sees A's front face outside B, pixel 640 A's front
// face inside B (and, behind it, B's back face inside A), pixel 720 B alone.
#include <string>

#include "tests/effects/effects_scene.h"
#include "tests/support/engine_process.h"

namespace {

enum Seen { BLACK, RED, GREEN, BLUE, WHITE };

class CsgScene : public EngineProcess {
protected:
    CsgScene() { reproducible = true; }
    void SetUp() override {
        EngineProcess::SetUp();
        writeCube(folder + "cube.obj", 1);
        writeWall(folder + "wall.obj", 10);
    }
    // The two operands, with B at `bx`, and element "k" of `operation`.
    static std::string operands(const std::string& bx, int operation) {
        return "a = load(\"cube\");\n"
               "object a diffuse(1, 0, 0);\n"
               "object a position(0, 0, 10);\n"
               "object a active 1;\n"
               "b = load(\"cube\");\n"
               "object b diffuse(0, 1, 0);\n"
               "object b position(" +
               bx +
               ", 0, 9);\n"
               "object b active 1;\n"
               "k = new cCSG(a, b);\n"
               "csg k opmode " +
               std::to_string(operation) +
               ";\n"
               "csg k active 0;\n";
    }
    // Waits until a frame has drawn the element: B reads inactive after it.
    static std::string awaitDraw() {
        return "t = 0;\n"
               "s = status cObject(b);\n"
               "while (s == 1 && t < 300) { sleep 20; t += 1; s = status cObject(b); }\n";
    }
    static std::string end() { return "scene save;\nscene stop;\n"; }
    Seen seen(int n, int x) {
        RGBQUAD c = pixelAt(n, x, 400);
        auto level = [](int v) { return v > 200 ? 1 : v < 40 ? 0 : -1; };
        int r = level(c.rgbRed), g = level(c.rgbGreen), b = level(c.rgbBlue);
        if (r == 0 && g == 0 && b == 0) return BLACK;
        if (r == 1 && g == 0 && b == 0) return RED;
        if (r == 0 && g == 1 && b == 0) return GREEN;
        if (r == 0 && g == 0 && b == 1) return BLUE;
        if (r == 1 && g == 1 && b == 1) return WHITE;
        ADD_FAILURE() << "screen " << n << " pixel " << x << ": " << int(c.rgbRed) << ", " << int(c.rgbGreen)
                      << ", " << int(c.rgbBlue);
        return BLACK;
    }
    void expectRow(int n, Seen at560, Seen at640, Seen at720) {
        SCOPED_TRACE(n);
        EXPECT_EQ(seen(n, 560), at560);
        EXPECT_EQ(seen(n, 640), at640);
        EXPECT_EQ(seen(n, 720), at720);
    }
};

TEST_F(CsgScene, IntersectionAndDifferenceOfOverlappingAndSeparateCubes) {
    struct Case {
        const char* bx;
        int operation;
        Seen at560, at640, at720;
    } cases[] = {
        {"1", 1, BLACK, RED, BLACK},    // only the overlap: A's front inside B
        {"1", 0, RED, GREEN, BLACK},    // A outside B; B's back face in the bite
        {"5", 1, BLACK, BLACK, BLACK},  // no overlap: nothing
        {"5", 0, RED, RED, BLACK},      // no overlap: all of A
    };
    int n = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(play(operands(c.bx, c.operation) + end()), 0) << standardOutput();
        expectRow(++n, c.at560, c.at640, c.at720);
    }
}

TEST_F(CsgScene, OperandBReadsInactiveAfterADraw) {
    ASSERT_EQ(play(operands("1", 0) + awaitDraw() +
                   "k2 = status cCSG(k);\n"
                   "scene color(s == 0, k2, 0);\n" +
                   end()),
              0)
        << standardOutput();
    RGBQUAD c = pixelAt(1, 20, 20);
    EXPECT_EQ(c.rgbRed, 255) << "B inactive after the draw";
    EXPECT_EQ(c.rgbGreen, 255) << "the element stays active";
}

TEST_F(CsgScene, SurvivorsOfSettingsAndDeletionAreDrawnNormally) {
    const char* scripts[] = {
        "csg k settings(a, b, 0);\n",
        "d = delete cObject(b);\n",
        // B was made inactive by the draw: it shows again once switched on.
        "d = delete cObject(a);\nobject b active 1;\n",
        "d = delete cCSG(k);\nobject b active 1;\n",
    };
    for (const char* change : scripts)
        ASSERT_EQ(play(operands("1", 0) + awaitDraw() + change + end()), 0) << change;
    expectRow(1, RED, RED, BLACK);
    expectRow(2, RED, RED, BLACK);
    expectRow(3, BLACK, GREEN, GREEN);
    expectRow(4, RED, GREEN, GREEN);
}

// Swapping an operand of an active element moves the ownership: the new
// operand C (blue, at (-1, 0, 9): over the left half of A, touching B) takes
// part and is not drawn in full as well; the old one is given back, and
// shows once switched on after the element is deleted.
TEST_F(CsgScene, ASwappedOperandTakesPartAndTheOldOneIsGivenBack) {
    const struct {
        const char* swap;
        int operation;
        Seen swapped[4], deleted[4];  // pixels 480, 560, 640, 720
    } cases[] = {
        // A - C: C's back face in the bite, A outside C; B stays off until
        // switched on after the deletion.
        {"csg k object2 c;\n", 0, {BLACK, BLUE, RED, BLACK}, {BLACK, RED, GREEN, GREEN}},
        // C ∩ B is empty; A is drawn normally again.
        {"csg k object1 c;\n", 1, {BLACK, RED, RED, BLACK}, {BLUE, BLUE, GREEN, GREEN}},
    };
    int screen = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(play(operands("1", c.operation) + awaitDraw() +
                       "c = load(\"cube\");\n"
                       "object c diffuse(0, 0, 1);\n"
                       "object c position(-1, 0, 9);\n"
                       "object c active 1;\n" +
                       c.swap +
                       "sleep 100;\n"
                       "scene save;\n"
                       "sleep 40;\n"
                       "d = delete cCSG(k);\n"
                       "object b active 1;\n"
                       "sleep 40;\n" +
                       end()),
                  0)
            << standardOutput();
        for (const Seen* expected : {c.swapped, c.deleted}) {
            const int n = ++screen;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(seen(n, 480 + 80 * i), expected[i])
                    << c.swap << "screen " << n << " pixel " << 480 + 80 * i;
        }
    }
}

// Behind the element: a white wall at 20 with a shadow over the middle of
// the screen, and a second element (a cube at (1, 0, 14) intersected with one
// that it does not meet) whose cube covers pixel 640. The stencil counts
// they leave must not reach the first element's parity tests.
TEST_F(CsgScene, ShadowCountsAndASecondElementLeaveThePictureUnchanged) {
    const std::string behind =
        "w = load(\"wall\");\n"
        "object w diffuse(1, 1, 1);\n"
        "object w position(0, 0, 20);\n"
        "object w active 1;\n"
        "c = load(\"cube\");\n"
        "object c position(4, 0, 15);\n"
        "object c active 1;\n"
        "l = new cLight(-1);\n"
        "light l position(8, 0, 10);\n"
        "light l active 1;\n"
        "h = new cShadow(c, -1);\n"
        "shadow h active 0;\n"
        "shadow h defobj(c, -1);\n"
        "shadow h color(0, 0, 0, 1);\n"
        "p = load(\"cube\");\n"
        "object p diffuse(0, 0, 1);\n"
        "object p position(1, 0, 14);\n"
        "object p active 1;\n"
        "q = load(\"cube\");\n"
        "object q position(1, 5, 14);\n"
        "object q active 1;\n";
    for (int operation : {0, 1}) {
        ASSERT_EQ(play(operands("1", operation) + behind +
                       "m = new cCSG(q, p);\n"
                       "csg m active 0;\n" +
                       end()),
                  0)
            << standardOutput();
    }
    EXPECT_EQ(seen(1, 560), RED);
    EXPECT_EQ(seen(1, 640), GREEN);
    EXPECT_EQ(seen(2, 560), BLACK) << "the shadowed wall";
    EXPECT_EQ(seen(2, 640), RED);
}

}  // namespace
