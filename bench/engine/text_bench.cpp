// Text and debug overlays, in one process run:
//   overlay   frames with debug overlay 2 (vertex numbers) on a 10,000-vertex
//             model against the same frames without overlays (goal: at most
//             1.5 times the frame time);
//   text      10,000 characters a frame drawn with drawText, 100 lines of
//             100, against a floor that draws the same quads from one ready
//             vertex array in the same context and state (goal: at most 1.5).
//
//   text_bench [seconds per run] [rounds]
#include <FreeImage.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/cpu_time.h"
#include "bench/support/engine_frames.h"
#include "core/engine.h"
#include "engine/startup.h"
#include "models/object.h"
#include "platform/platform.h"
#include "resources/font.h"
#include "tests/resources/font_file_writer.h"
#include "view/hud.h"

namespace {

// Generates its own font and grid model in a temporary folder, starts the engine on that folder,
// then times four kinds of frame in every round. The two overlay figures come from whole engine
// frames and are converted from frames per second. The two text figures come from direct GL loops,
// which need the engine's context current first. The floor's vertex arrays are built once before
// the rounds, so its frames pay for drawing and not for layout. The printed results are ratios of
// medians over the rounds.
constexpr int lineCount = 100;
constexpr int lineLength = 100;
constexpr float textScale = 0.5f;
// Every printable character is an 8 x 16 glyph at texel (0, 0) advancing 9.
constexpr int glyphWidth = 8, glyphHeight = 16, glyphAdvance = 9, fontSide = 64;

void writeFiles(const std::string& folder) {
    std::string printable;
    for (char c = 32; c < 127; ++c) printable += c;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(folder + "/font.fnt", std::ios::binary)
        << solidGlyphFile(printable, glyphWidth, glyphHeight, glyphAdvance);
    // At 32 bits a pixel takes four bytes, so filling 64 * 4 = 256 bytes a row with 255 makes the
    // whole image opaque white.
    FIBITMAP* image = FreeImage_Allocate(fontSide, fontSide, 32);
    for (int y = 0; y < fontSide; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, y);
        for (int i = 0; i < fontSide * 4; ++i) row[i] = 255;
    }
    FreeImage_Save(FIF_PNG, image, (folder + "/font.png").c_str(), 0);
    FreeImage_Unload(image);
    // A 100 x 100 grid of vertices, 19,602 triangles, facing the camera.
    std::ofstream obj(folder + "/grid.obj");
    // Coordinates run from -9.9 to 9.9, which centres the grid on its origin.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            obj << "v " << (x - 49.5f) * 0.2f << ' ' << (y - 49.5f) * 0.2f << " 0\n";
    for (int y = 0; y < 99; ++y)
        for (int x = 0; x < 99; ++x) {
            // OBJ indices start at 1 and a row holds 100 vertices: the first cell has a = 1 and
            // gives triangles 1 2 102 and 1 102 101.
            const int a = y * 100 + x + 1;
            obj << "f " << a << ' ' << a + 1 << ' ' << a + 101 << "\nf " << a << ' ' << a + 101 << ' '
                << a + 100 << '\n';
        }
}

// Milliseconds per frame of `draw`, each frame cleared and finished.
template <typename Draw>
double msPerFrame(double seconds, Draw draw) {
    const uint32_t t0 = platformTicks();
    int frames = 0;
    // At least five frames run however short the time asked for, so the division below never meets
    // a zero count.
    while (frames < 5 || platformTicks() - t0 < seconds * 1000) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        // Waits until the frame is really drawn; without it the loop would time little more than
        // queuing commands.
        glFinish();
        ++frames;
    }
    return double(platformTicks() - t0) / frames;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    // The medians and the back() calls below need at least one entry.
    if (rounds < 1) rounds = 1;
    // mkdtemp overwrites the X characters in place, so this must be a writable array; afterwards
    // it holds the folder's name.
    char pattern[] = "/tmp/tessark-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    FreeImage_Initialise(FALSE);
    writeFiles(pattern);
    FreeImage_DeInitialise();
    if (!createEngine(pattern)) {
        std::fprintf(stderr, "text_bench: no engine (needs a display)\n");
        return 1;
    }
    Engine& e = *engine;
    if (!fontReady(e)) {
        std::fprintf(stderr, "text_bench: the font did not load\n");
        return 1;
    }
    const int grid = createObject(e, "grid");
    // The sign is tested first because grid is then used as an index.
    if (grid < 0 || e.objects[grid]->surfaceCount == 0) {
        std::fprintf(stderr, "text_bench: the grid model did not load\n");
        return 1;
    }
    e.objects[grid]->position[2] = -25;  // 25 ahead of the camera
    updateMatrix(*e.objects[grid]);
    e.objects[grid]->active = true;

    // The lines, and the floor's quads: what drawText makes of them.
    std::vector<std::string> lines;
    for (int j = 0; j < lineCount; ++j) {
        std::string line;
        // Codes stay within 33 to 126, so no space occurs; each line starts one character later
        // than the line before and wraps after 94.
        for (int i = 0; i < lineLength; ++i) line += char(33 + (i + j) % 94);
        lines.push_back(line);
    }
    std::vector<float> vertices, texCoords, colours;
    // With these sizes u1 is 8 / 64 = 0.125 and v0 is 1 - 16 / 64 = 0.75.
    const float u1 = float(glyphWidth) / fontSide, v1 = 1, v0 = 1 - float(glyphHeight) / fontSide;
    for (int j = 0; j < lineCount; ++j)
        for (int i = 0; i < lineLength; ++i) {
            // At half scale a quad is 4 wide and the next starts 4.5 further on: 10, 14.5, 19.
            const float x0 = 10 + textScale * glyphAdvance * i, x1 = x0 + textScale * glyphWidth;
            // Half of 16 is 8, equal to the line spacing, so neighbouring lines touch without
            // overlapping.
            const float y0 = 8.0f * j, y1 = y0 + textScale * glyphHeight;
            vertices.insert(vertices.end(), {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0});
            texCoords.insert(texCoords.end(), {0, v1, u1, v1, u1, v0, 0, v0});
            for (int k = 0; k < 16; ++k) colours.push_back(1);
        }

    std::vector<double> plain, overlay, text, floor;
    for (int r = 0; r < rounds; ++r) {
        e.debugView = 0;
        plain.push_back(1000.0 / measureEngineFps(seconds));
        e.debugView = 2;
        overlay.push_back(1000.0 / measureEngineFps(seconds));
        // Switches the overlay off again before the text runs.
        e.debugView = 0;
        platformMakeCurrent(e.hwnd, e.hglrc);
        floor.push_back(msPerFrame(seconds, [&] {
            // Both text loops set up the same scope and projection, so that cost is on both sides
            // of the ratio.
            PassScope scope(hudState());
            loadHudProjection(e);
            glBindTexture(GL_TEXTURE_2D, e.textures[0].glId);
            // Saves the array switches and pointers, so that after the pop no pointer into these
            // local vectors stays set.
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            // An enabled normal array would make glDrawArrays read normals through a pointer not
            // set here.
            glDisableClientState(GL_NORMAL_ARRAY);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            // GL keeps only the address and reads the memory at the draw call, so the vectors must
            // not grow or go away before it.
            glVertexPointer(3, GL_FLOAT, 0, vertices.data());
            glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
            glColorPointer(4, GL_FLOAT, 0, colours.data());
            glDrawArrays(GL_QUADS, 0, lineCount * lineLength * 4);
            glPopClientAttrib();
        }));
        text.push_back(msPerFrame(seconds, [&] {
            PassScope scope(hudState());
            loadHudProjection(e);
            for (int j = 0; j < lineCount; ++j)
                drawText(e, 10, 8.0f * j, 0, textScale, textScale, lines[j].c_str(), 1, 1, 1, 1);
        }));
        std::printf("round %d: frame %.2f ms, with overlay 2 %.2f ms; text floor %.2f ms, drawText %.2f ms\n",
                    r + 1, plain.back(), overlay.back(), floor.back(), text.back());
    }
    // Dividing medians keeps a single slow round out of three from deciding the result.
    std::printf("overlay 2 on 10,000 vertices / no overlay = %.3f (goal <= 1.5)\n",
                median(overlay) / median(plain));
    std::printf("10,000 characters: drawText / ready array = %.3f (goal <= 1.5)\n",
                median(text) / median(floor));
    destroyEngine();
    std::filesystem::remove_all(pattern);
    return 0;
}
