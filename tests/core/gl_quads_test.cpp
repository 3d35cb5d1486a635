// Quads drawn on a real context and read back from the frame.
#include <GL/gl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "core/matrix.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "tests/support/headless_gl_fixture.h"

namespace {

using Rgb = std::vector<int>;

// Pixels are compared as exact integers, so the tests draw with colours that an 8-bit channel
// holds without rounding.
const Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

// Under an orthographic projection of one unit per pixel centred on the
// window, untextured, unlit, without depth test, clockwise quads as fronts
// with back faces culled, and a black frame.
class GlQuads : public HeadlessGlTest {
protected:
    // A fatal assertion in the base SetUp ends only that function, so its failure has to be asked
    // for before any GL call here relies on the context.
    void SetUp() override {
        HeadlessGlTest::SetUp();
        if (HasFatalFailure()) return;
        changesGlState = true;  // the state below is the tests' own
        width = e().windowWidth;
        height = e().windowHeight;
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        // With culling on, a quad wound the wrong way disappears, so each test that finds a quad's
        // colour checks its winding as well.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The near and far planes at -1000 and 1000 keep eye depths on both sides of 0 visible,
        // such as the -400 and 10 used below.
        glOrtho(-width / 2.0, width / 2.0, -height / 2.0, height / 2.0, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        batch = std::make_unique<QuadBatch>();
        // The batch keeps hold of both counters and adds to them whenever it draws. They are not
        // reset between the cases of a test, so the expected counts are totals over its whole
        // loop.
        beginQuadBatch(*batch, triangles, drawCalls);
    }
    void TearDown() override {
        // GL ignores the name 0, so a test that never bound the texture needs no check here.
        glDeleteTextures(1, &texture);
        HeadlessGlTest::TearDown();
    }
    // The pixel at (x, y) from the window's centre, y up.
    Rgb at(int x, int y) {
        // Offsets count from the middle of the window: x = -width / 2 reads the first column and x
        // = width / 2 - 1 the last.
        unsigned char rgb[3];
        readPixel(width / 2 + x, height / 2 + y, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
    // Binds and enables a 2 x 2 texture, nearest filtering: red at (0, 0),
    // green at (1, 0), blue at (0, 1), white at (1, 1).
    void bindCornerTexture() {
        const unsigned char texels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        // The texture is made once per test. Later calls must still enable texturing, because a
        // case may have switched it off after drawing.
        if (texture != 0) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnable(GL_TEXTURE_2D);
            return;
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A row is 2 texels of 3 bytes, 6 in all. Under the default alignment of 4, GL would look
        // for the second row at byte 8 instead of byte 6.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
        // The default minifying filter wants mipmaps, and with level 0 alone the texture would be
        // incomplete and not applied. Nearest filtering also keeps the four colours unmixed up to
        // the texel edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The texel is multiplied by the quad's colour, so a test must draw in white to read the
        // texels' own colours.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
    }
    int width = 0, height = 0;
    GLuint texture = 0;
    std::unique_ptr<QuadBatch> batch;
    int32_t triangles = 0, drawCalls = 0;
};

// The stack depths are recorded along with the matrices, so that a push without its pop shows even
// when the top matrix is right.
struct MatrixState {
    float projection[16], modelview[16];
    GLint mode, projectionDepth, modelviewDepth;
};

MatrixState matrixState() {
    MatrixState s;
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetIntegerv(GL_MATRIX_MODE, &s.mode);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &s.projectionDepth);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.modelviewDepth);
    return s;
}

// The comparison is exact: a matrix that was saved and restored has the same bits, while one that
// was undone by arithmetic might not.
void expectSameMatrices(const MatrixState& a, const MatrixState& b) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.projection[i], b.projection[i]) << i;
        EXPECT_EQ(a.modelview[i], b.modelview[i]) << i;
    }
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.projectionDepth, b.projectionDepth);
    EXPECT_EQ(a.modelviewDepth, b.modelviewDepth);
}

TEST_F(GlQuads, ScreenQuadsCoverTheViewportWhateverTheMatricesAndRestoreThem) {
    const int x = 500, y = 300;  // inside each quadrant, away from the edges
    // The texture is expected to run from (0, 0) at the bottom left of the screen to (s, t) at the
    // top right. With 1, 1 each quadrant shows its own texel; with 0.5, 0.5 the whole screen stays
    // inside the texel at (0, 0), so all of it is red.
    const struct {
        const char* name;
        bool textured;
        float s, t;
        GLenum mode;
        Rgb bottomLeft, bottomRight, topLeft, topRight;
    } cases[] = {
        {"plain", false, 0, 0, GL_MODELVIEW, green, green, green, green},
        {"plain, projection selected", false, 0, 0, GL_PROJECTION, green, green, green, green},
        {"whole texture", true, 1, 1, GL_MODELVIEW, red, green, blue, white},
        {"bottom-left texel", true, 0.5f, 0.5f, GL_PROJECTION, red, red, red, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        // This relies on the modelview matrix being selected, which SetUp does for the first case
        // and the end of the loop body for the next. The transform moves, turns and shrinks to a
        // tenth, so a quad drawn through it would miss the sampled points.
        glLoadIdentity();
        glTranslatef(100, 50, 0);
        glRotatef(30, 0, 0, 1);
        glScalef(0.1f, 0.1f, 1);
        glMatrixMode(c.mode);
        glColor4f(0, 1, 0, 1);
        if (c.textured) {
            bindCornerTexture();
            glColor4f(1, 1, 1, 1);
        }
        const MatrixState before = matrixState();
        if (c.textured)
            drawScreenTexture(c.s, c.t);
        else
            drawScreenQuad();
        // The check comes before the modelview matrix is selected again, since the selected mode
        // is one of the things compared.
        expectSameMatrices(before, matrixState());
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_TEXTURE_2D);
        EXPECT_EQ(at(-x, -y), c.bottomLeft);
        EXPECT_EQ(at(x, -y), c.bottomRight);
        EXPECT_EQ(at(-x, y), c.topLeft);
        EXPECT_EQ(at(x, y), c.topRight);
        EXPECT_EQ(at(-width / 2, -height / 2), c.bottomLeft) << "the corner pixel";
        EXPECT_EQ(at(width / 2 - 1, height / 2 - 1), c.topRight) << "the corner pixel";
    }
}

TEST_F(GlQuads, ScreenRectanglesPastCapacityAllLandInTheirPlaces) {
    // One rectangle of 20 x 20 pixels in each cell of 40 x 40, more than two
    // batches' worth; the colour tells the rectangle.
    const int columns = width / 40, count = 2 * quadBatchCapacity + 3;
    // With fewer cells than rectangles, the last ones would lie above the window and could not be
    // read back.
    ASSERT_LE(count, columns * (height / 40));
    // Red repeats after 256 rectangles and green then tells the rounds apart: rectangle 300 gets
    // red 44 and green 120. Green stays within a byte up to rectangle 1023, where it is 240.
    auto colourOf = [](int i, float c[4]) {
        c[0] = static_cast<float>(i % 256) / 255.0f;
        c[1] = static_cast<float>(60 * (i / 256 + 1)) / 255.0f;
        c[2] = 1;
        c[3] = 1;
    };
    // The lower left corner of rectangle i, 10 pixels into its cell. Rectangle number `columns`
    // starts the second row, at x = 10 - width / 2 and y = 50 - height / 2. The margin keeps the
    // points sampled beside a rectangle inside the window.
    auto corner = [&](int i, int& x, int& y) {
        x = 40 * (i % columns) + 10 - width / 2;
        y = 40 * (i / columns) + 10 - height / 2;
    };
    {
        // Under these matrices the screen runs from -1 to 1 on both axes, hence the 2 * x / width
        // below. The last flush must stay inside this block, because waiting quads are drawn with
        // the matrices in force at the flush.
        PassScope screen(screenMatrices());
        for (int i = 0; i < count; ++i) {
            float c[4];
            colourOf(i, c);
            int x, y;
            corner(i, x, y);
            addScreenQuad(*batch, 2.0f * x / width, 2.0f * y / height, 2.0f * (x + 20) / width,
                          2.0f * (y + 20) / height, c, QuadTexCoords{});
        }
        // The draws come on adding quad capacity + 1 and quad 2 * capacity + 1, which leaves the
        // last 3 waiting.
        EXPECT_EQ(drawCalls, 2) << "a full batch is drawn when the next quad comes";
        EXPECT_EQ(batch->quadCount, 3);
        flushQuadBatch(*batch);
    }
    EXPECT_EQ(drawCalls, 3);
    EXPECT_EQ(triangles, 2 * count);
    EXPECT_EQ(batch->quadCount, 0);
    flushQuadBatch(*batch);
    EXPECT_EQ(drawCalls, 3) << "an empty batch draws nothing";
    EXPECT_EQ(triangles, 2 * count);

    // A rectangle covers offsets 0 to 19, so 3 and 16 lie inside, while -4 and 24 fall in the
    // 20-pixel gaps between neighbours.
    for (int i = 0; i < count; ++i) {
        int x, y;
        corner(i, x, y);
        const Rgb expected{i % 256, 60 * (i / 256 + 1), 255};
        EXPECT_EQ(at(x + 3, y + 3), expected) << i;
        EXPECT_EQ(at(x + 16, y + 16), expected) << i;
        EXPECT_EQ(at(x - 4, y + 10), black) << i;
        EXPECT_EQ(at(x + 10, y + 24), black) << i;
    }
}

TEST_F(GlQuads, CameraFacingSquaresStaySquareOnScreenUnderARotatedView) {
    const struct {
        const char* name;
        float rotations[3][4];  // applied in order: degrees, axis
    } views[] = {
        {"none", {{0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}}},
        {"about y", {{90, 0, 1, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}}},
        {"about x, y and z", {{-35, 1, 0, 0}, {50, 0, 1, 0}, {20, 0, 0, 1}}},
        {"about z then x", {{120, 0, 0, 1}, {70, 1, 0, 0}, {0, 1, 0, 0}}},
    };
    // Where the squares appear, eye space, and their colours.
    const float eye[][3] = {{-300, 200, -50}, {250, -150, -400}, {0, 0, 10}, {400, 250, -5}};
    const float colours[][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    const Rgb expected[] = {red, green, blue, white};
    const float half = 30;
    // Each square's place is chosen in eye space and taken to world space by the inverse view, so
    // drawing under that view must bring it back to the chosen pixels. The projection is
    // orthographic, so depth changes neither place nor size.
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        glClear(GL_COLOR_BUFFER_BIT);
        float view[16], inverse[16];
        matrixIdentity(view);
        matrixTranslate(view, 20, -10, -300);
        for (const auto& r : v.rotations) matrixRotate(view, r[0], r[1], r[2], r[3]);
        ASSERT_TRUE(matrixInvert(view, inverse));
        // The matrix GL draws with must be the one the axes and the inverse come from, or the
        // squares would be turned or displaced.
        glLoadMatrixf(view);
        const CameraAxes axes = cameraAxesOf(view);
        for (int k = 0; k < 4; ++k) {
            float world[3];
            matrixTransformPoint(inverse, eye[k], world);
            addFacingSquare(*batch, axes, world, half, colours[k], QuadTexCoords{});
        }
        flushQuadBatch(*batch);
        // The points lie 4 pixels inside the corners and 4 outside the middles of the edges. A
        // square turned by 45 degrees would reach about 42 pixels along the axes, covering the
        // outer points and missing the inner ones.
        for (int k = 0; k < 4; ++k) {
            const int x = static_cast<int>(eye[k][0]), y = static_cast<int>(eye[k][1]);
            for (int dx : {-26, 26})
                for (int dy : {-26, 26}) EXPECT_EQ(at(x + dx, y + dy), expected[k]) << k << " inside";
            for (const auto& d : {std::vector<int>{-34, 0}, {34, 0}, {0, -34}, {0, 34}})
                EXPECT_EQ(at(x + d[0], y + d[1]), black) << k << " outside";
        }
    }
    // Two triangles for each of 4 squares in 4 views, with one flush per view.
    EXPECT_EQ(triangles, 2 * 4 * 4);
    EXPECT_EQ(drawCalls, 4);
}

TEST_F(GlQuads, FacingQuadsTakeTheirHalfExtentsAsGiven) {
    // A rectangle 2 x 60 wide and 2 x 20 tall, and one sheared by an up
    // half-extent with an x part: its top edge lies 20 pixels to the right.
    const float centre[3] = {0, 0, 0}, right[3] = {60, 0, 0}, up[3] = {0, 20, 0}, slanted[3] = {20, 20, 0};
    const float colour[4] = {1, 0, 0, 1};
    addFacingQuad(*batch, centre, right, up, colour, QuadTexCoords{});
    flushQuadBatch(*batch);
    EXPECT_EQ(at(-56, 16), red);
    EXPECT_EQ(at(56, -16), red);
    EXPECT_EQ(at(0, 24), black);
    EXPECT_EQ(at(64, 0), black);

    glClear(GL_COLOR_BUFFER_BIT);
    // The top edge now runs from x = -40 to 80 and the bottom edge from -80 to 40. At y = 16 the
    // shape spans -44 to 76, so 70 is inside and -50 outside; y = -16 mirrors this.
    addFacingQuad(*batch, centre, right, slanted, colour, QuadTexCoords{});
    flushQuadBatch(*batch);
    EXPECT_EQ(at(70, 16), red) << "top edge shifted right";
    EXPECT_EQ(at(-50, 16), black);
    EXPECT_EQ(at(-70, -16), red) << "bottom edge shifted left";
    EXPECT_EQ(at(50, -16), black);
}

TEST_F(GlQuads, TextureCoordinatesRunFromTheBottomLeftUnlessFlipped) {
    bindCornerTexture();
    const float whiteColour[4] = {1, 1, 1, 1};
    // Coordinates are given as left, bottom, right, top. Swapping bottom and top puts the blue and
    // white row at the bottom, and a right edge of 0.5 never reaches the green and white column.
    const struct {
        const char* name;
        QuadTexCoords tex;
        Rgb bottomLeft, bottomRight, topLeft, topRight;
    } cases[] = {
        {"whole", {0, 0, 1, 1}, red, green, blue, white},
        {"flipped vertically", {0, 1, 1, 0}, blue, white, red, green},
        {"left column", {0, 0, 0.5f, 1}, red, red, blue, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        // No screen matrices are set here, so the corners pass through the fixture's projection
        // and count in pixels.
        addScreenQuad(*batch, -100, -100, 100, 100, whiteColour, c.tex);
        flushQuadBatch(*batch);
        EXPECT_EQ(at(-50, -50), c.bottomLeft);
        EXPECT_EQ(at(50, -50), c.bottomRight);
        EXPECT_EQ(at(-50, 50), c.topLeft);
        EXPECT_EQ(at(50, 50), c.topRight);
    }
}

TEST_F(GlQuads, FlushLeavesClientArraysCurrentColourAndMatricesAsItFoundThem) {
    // As inside the scene pass of a lit scene: lighting on, an object's
    // 4-vertex arrays set with the normal array on. Its normals end where an
    // unreadable page begins, so a draw of 300 quads that read them crashes.
    const long page = sysconf(_SC_PAGESIZE);
    void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
    // Room for exactly 4 normals of 3 floats, one per object vertex; reading a fifth touches the
    // protected page.
    float* objectNormals = reinterpret_cast<float*>(static_cast<char*>(pages) + page) - 12;
    float objectVertices[12] = {}, objectTexCoords[8] = {};
    const struct {
        const char* name;
        bool scenePass;
    } cases[] = {{"inside a scene pass", true}, {"outside the passes", false}};
    const GLenum arrays[] = {GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT);
        // Clearing the arrays and pointers keeps the first case's settings out of the second and
        // gives known null values to compare with afterwards.
        for (GLenum a : arrays) glDisableClientState(a);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        glColorPointer(4, GL_FLOAT, 0, nullptr);
        if (c.scenePass) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glVertexPointer(3, GL_FLOAT, 0, objectVertices);
            glTexCoordPointer(2, GL_FLOAT, 0, objectTexCoords);
            glNormalPointer(GL_FLOAT, 0, objectNormals);
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glEnable(GL_COLOR_MATERIAL);
        }
        // These values differ from what the quads use, so a leak would show, and they are exact in
        // binary, so they can be compared for equality. GL leaves the current colour undefined
        // after a draw from a colour array, so it does not survive by itself.
        glColor4f(0.25f, 0.5f, 0.75f, 1);
        glTexCoord2f(0.125f, 0.375f);
        const MatrixState before = matrixState();

        const float colour[4] = {0, 1, 0, 1};
        // 300 quads overflow the batch once, so both a draw set off by adding a quad and one made
        // by the explicit flush happen under the object's arrays.
        for (int i = 0; i < 300; ++i) addScreenQuad(*batch, -40, -40, 40, 40, colour, QuadTexCoords{});
        flushQuadBatch(*batch);
        glDisable(GL_LIGHTING);

        EXPECT_EQ(at(0, 0), green);
        // The scene pass case expects its three arrays still on and the colour array off; the
        // other case expects all four off.
        for (GLenum a : arrays) EXPECT_EQ(glIsEnabled(a) == GL_TRUE, c.scenePass && a != GL_COLOR_ARRAY) << a;
        void* p = nullptr;
        glGetPointerv(GL_VERTEX_ARRAY_POINTER, &p);
        EXPECT_EQ(p, c.scenePass ? objectVertices : nullptr);
        glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &p);
        EXPECT_EQ(p, c.scenePass ? objectTexCoords : nullptr);
        glGetPointerv(GL_COLOR_ARRAY_POINTER, &p);
        EXPECT_EQ(p, nullptr);
        float current[4];
        glGetFloatv(GL_CURRENT_COLOR, current);
        // The extra parentheses keep the preprocessor from splitting the macro's argument at the
        // commas in the braces.
        EXPECT_EQ(std::vector<float>(current, current + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, current);
        EXPECT_EQ(current[0], 0.125f);
        EXPECT_EQ(current[1], 0.375f);
        expectSameMatrices(before, matrixState());
    }
    EXPECT_EQ(triangles, 2 * 2 * 300);
    // Two draws in each of two cases, which holds only while the batch capacity is from 150 to 299
    // quads.
    EXPECT_EQ(drawCalls, 2 * 2);
    munmap(pages, 2 * page);
}

}  // namespace
