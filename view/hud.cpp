// The head-up display; see hud.h.
#include "view/hud.h"

#include <cstdio>

#include "core/engine.h"
#include "resources/font.h"

namespace {

// Draws lines of text over the picture in window pixels. hudPass calls drawHud only when the HUD
// is on, while drawStatusLine draws its text at once. Both open a PassScope first and load the
// projection second, and the end of the scope gives the caller's state back.
constexpr float hudScale = 0.6f;
constexpr float hudLeft = 10.0f;
constexpr float hudFirstLine = 10.0f;
constexpr float hudStereoLine = 45.0f;

}  // namespace

PassState hudState() {
    PassState s = screenMatrices();
    s.depthTest = Switch::off;
    s.cullFace = Switch::off;
    s.texture2D = Switch::on;
    s.blend = Switch::on;
    s.depthMask = Switch::off;
    s.blendFunc = {GL_SRC_ALPHA, GL_ONE};
    return s;
}

void loadHudProjection(const Engine& e) {
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so it relies on the identity loaded by the scope.
    // With 0 as the top, y = 10 lies ten pixels below the upper edge.
    glOrtho(0, e.windowWidth, e.windowHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
}

void formatHudLine(const Engine& e, char* out, size_t capacity) {
    // The numbers, then what they count.
    std::snprintf(out, capacity, "%d @%d  triangles @ frames a second", e.trianglesDrawn, e.fps);
}

void warnWithoutFont(const Engine& e, const char* what) {
    if (fontReady(e)) return;
    std::printf("warning: %s without its font: no text shows until font.png and font.fnt are in %s\n", what,
                e.dataFolder);
    std::fflush(stdout);
}

void drawHud(Engine& e) {
    PassScope scope(hudState());
    loadHudProjection(e);
    // The first line needs at most 54 bytes: 31 fixed characters, two ints of up to 11 characters
    // and the terminator.
    char line[64];
    formatHudLine(e, line, sizeof line);
    drawText(e, hudLeft, hudFirstLine, 0, hudScale, hudScale, line, 1, 1, 1, 1);
    if (e.stereo) {
        std::snprintf(line, sizeof line, "Eye %.2f Len %.2f", e.stereoEye, e.stereoLens);
        drawText(e, hudLeft, hudStereoLine, 0, hudScale, hudScale, line, 1, 1, 1, 1);
    }
}

void drawStatusLine(Engine& e, const char* text) {
    PassScope scope(hudState());
    loadHudProjection(e);
    drawText(e, hudLeft, hudFirstLine, 0, hudScale, hudScale, text, 1, 1, 1, 1);
}

void hudPass(Engine& e) {
    if (e.hud) drawHud(e);
}
