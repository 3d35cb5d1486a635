// Live reload of the script; see script_watch.h.
#include "engine/script_watch.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/data_files.h"
#include "core/engine.h"
#include "core/quads.h"
#include "dispatch/registry.h"
#include "engine/script_runner.h"
#include "models/model_cache.h"
#include "resources/font.h"
#include "resources/programs.h"
#include "resources/texture_bank.h"
#include "script/parser.h"
#include "view/camera.h"
#include "view/fog.h"
#include "view/hud.h"

namespace {

constexpr const char* scriptName = "script.txt";
// How often the watch is asked for changes, in platform milliseconds.
constexpr uint32_t pollMilliseconds = 10;

// The whole of script.txt in a new malloc'd buffer (the caller frees it);
// null when it is missing, unreadable or empty.
char* readScriptText(const Engine& e, size_t* size) {
    char path[pathCapacity];
    if (!findDataFile(e.dataFolder, scriptName, path, sizeof path)) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    char* text = nullptr;
    size_t length = 0, capacity = 0;
    for (;;) {
        if (length == capacity) {
            capacity = capacity ? capacity * 2 : 4096;
            auto* grown = static_cast<char*>(std::realloc(text, capacity));
            if (!grown) break;
            text = grown;
        }
        size_t got = std::fread(text + length, 1, capacity - length, file);
        length += got;
        if (got == 0) break;
    }
    bool failed = std::ferror(file) || length == 0 || length == capacity;
    std::fclose(file);
    if (failed) {
        std::free(text);
        return nullptr;
    }
    *size = length;
    return text;
}

// Camera, clear colour, fog, projection and fade as start-up leaves them.
void restoreViewDefaults(Engine& e) {
    static const Engine defaults;
    std::memcpy(e.cameraPos, defaults.cameraPos, sizeof e.cameraPos);
    std::memcpy(e.cameraRot, defaults.cameraRot, sizeof e.cameraRot);
    e.orbitElevation = defaults.orbitElevation;
    e.orbitAzimuth = defaults.orbitAzimuth;
    e.orbitRadius = defaults.orbitRadius;
    e.focus = defaults.focus;
    e.fov = defaults.fov;
    e.nearClip = defaults.nearClip;
    e.farClip = defaults.farClip;
    std::memcpy(e.clearColor, defaults.clearColor, sizeof e.clearColor);
    e.fogStart = defaults.fogStart;
    e.fogEnd = defaults.fogEnd;
    e.fogOn = defaults.fogOn;
    std::memcpy(e.fadeColor, defaults.fadeColor, sizeof e.fadeColor);
    e.fadeActive = defaults.fadeActive;
    if (!e.hglrc) return;
    platformMakeCurrent(e.hwnd, e.hglrc);
    applyFog(e);
    resizeView(e, -1, -1, 0);
    markSceneChanged(e);
}

void setErrorText(ScriptWatch& w, const char* text) {
    std::snprintf(w.errorText, sizeof w.errorText, "%s", text);
}

// A stopped script's unrecognised command becomes the error text once.
void noteFailedCommand(Engine& e, ScriptWatch& w) {
    const ScriptRunner* runner = e.scriptRunner;
    if (!runner || runner->active || runner->failedCommand[0] == '\0' || w.errorText[0] != '\0') return;
    std::snprintf(w.errorText, sizeof w.errorText, "script error\nunrecognized command: <%s>\n%s\n",
                  runner->failedCommand, runner->failedWhy);
}

void releaseWhatWasNotReused(Engine& e, ScriptWatch& w) {
    if (w.releaseAt == 0 || e.clock < w.releaseAt) return;
    w.releaseAt = 0;
    if (e.modelCache) releaseUnclaimedModels(*e.modelCache);
    if (e.hglrc) {
        platformMakeCurrent(e.hwnd, e.hglrc);
        releaseUnclaimedTextures(e);
    }
}

}  // namespace

void startScriptWatch(Engine& e) {
    if (!e.options.watch || e.scriptWatch) return;
    auto* w = new ScriptWatch;
    w->watch = platformWatchFile(e.dataFolder, scriptName);
    if (!w->watch) {
        std::fprintf(stderr, "tessark: cannot watch %s%s; --watch is off\n", e.dataFolder, scriptName);
        delete w;
        return;
    }
    e.scriptWatch = w;
    e.modelCache = new ModelCache;
}

void stopScriptWatch(Engine& e) {
    if (e.scriptWatch) platformStopWatch(e.scriptWatch->watch);
    delete e.scriptWatch;
    e.scriptWatch = nullptr;
    if (e.modelCache) clearModelCache(*e.modelCache);
    delete e.modelCache;
    e.modelCache = nullptr;
}

void pollScriptWatch(Engine& e) {
    ScriptWatch* w = e.scriptWatch;
    if (!w) return;
    const uint32_t now = platformTicks();
    if (now - w->lastPoll >= pollMilliseconds) {
        w->lastPoll = now;
        if (platformFileChanged(w->watch)) {
            w->changePending = true;
            w->lastChange = now;
        }
    }
    if (w->changePending && now - w->lastChange >= reloadQuietMilliseconds) {
        w->changePending = false;
        reloadScriptFile(e);
    }
    noteFailedCommand(e, *w);
    releaseWhatWasNotReused(e, *w);
}

bool reloadScriptFile(Engine& e) {
    size_t size = 0;
    char* text = readScriptText(e, &size);
    if (!text) return false;
    ParsedScript* script = parseScriptText(text, size);
    std::free(text);
    if (!script) return false;
    if (script->errors != 0 || !script->root) {
        if (e.scriptWatch) {
            setErrorText(*e.scriptWatch, script->errorLog);
            ++e.scriptWatch->refusedTexts;
        }
        delete script;
        return false;
    }
    reloadScene(e, script);
    return true;
}

void reloadScene(Engine& e, ParsedScript* script) {
    if (e.hglrc) platformMakeCurrent(e.hwnd, e.hglrc);
    markTexturesUnclaimed(e);
    if (e.modelCache) markModelsUnclaimed(*e.modelCache);
    // Asks the old script thread to stop and removes every element; the new
    // runner joins the old thread before it takes the ring over.
    removeAllElements(e);
    // Programs no object holds now were the old scene's: a fresh run starts without them.
    releaseUnheldPrograms(e);
    restoreViewDefaults(e);
    if (e.hglrc) loadFont(e);
    startParsedScript(e, script);
    if (ScriptWatch* w = e.scriptWatch) {
        w->errorText[0] = '\0';
        ++w->reloads;
        // 0 means "none due": a reload at clock -1000 releases 1 ms later.
        w->releaseAt = e.clock + reuseWindowMilliseconds == 0 ? 1 : e.clock + reuseWindowMilliseconds;
    }
}

namespace {

// A dark, nearly opaque panel behind the error text, in the HUD's window
// pixels, so that the red reads over a white flash as well as over the sky.
void drawErrorPanel(float x0, float y0, float x1, float y1) {
    PassState s;
    s.texture2D = Switch::off;
    s.lighting = Switch::off;
    s.fog = Switch::off;
    s.blend = Switch::on;
    s.blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    s.groups = SAVE_CURRENT;
    PassScope scope(s);
    glColor4f(0.04f, 0.04f, 0.06f, 0.85f);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

// The widest line of `text` in font units, and its number of lines.
void textExtent(const Engine& e, const char* text, int32_t* width, int* lines) {
    char line[2048];
    *width = 0;
    *lines = 0;
    for (const char* p = text; *p; ++*lines) {
        const size_t length = std::strcspn(p, "\n");
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length), p);
        p += length + (p[length] == '\n' ? 1 : 0);
        const int32_t advance = textAdvance(e, line);
        if (advance > *width) *width = advance;
    }
}

}  // namespace

void drawScriptErrors(Engine& e) {
    const ScriptWatch* w = e.scriptWatch;
    if (!w || w->errorText[0] == '\0' || !fontReady(e)) return;
    constexpr float scale = 0.6f, left = 10.0f, lineHeight = 35.0f, margin = 8.0f;
    const float colour[4] = {1.0f, 0.15f, 0.15f, 1.0f};
    PassScope scope(hudState());
    loadHudProjection(e);
    const float top = e.hud ? 80.0f : 10.0f;  // below the HUD's lines when it shows
    int32_t width = 0;
    int lines = 0;
    textExtent(e, w->errorText, &width, &lines);
    drawErrorPanel(left - margin, top - margin, left + scale * static_cast<float>(width) + margin,
                   top + lineHeight * static_cast<float>(lines) + margin);
    beginText(e);
    // Opaque text, so that it reads the same over any scene.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    QuadBatch batch;
    beginQuadBatch(batch, e.trianglesDrawn, e.drawCalls);
    float y = top;
    char line[sizeof w->errorText];
    char previous[sizeof w->errorText] = "";
    for (const char* p = w->errorText; *p; y += lineHeight) {
        size_t length = std::strcspn(p, "\n");
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length), p);
        p += length + (p[length] == '\n' ? 1 : 0);
        for (char* c = line; *c; ++c)
            if (*c == '\t') *c = ' ';  // the font has no tab
        // A caret line: the caret goes under the same column of the line
        // above, measured in that line's glyphs.
        const char* caret = std::strchr(line, '^');
        float x = left;
        if (caret && caret[1] == '\0' && std::strspn(line, " |") == static_cast<size_t>(caret - line)) {
            // Past the end of that line (an error at the end of input) the
            // rest is counted in blanks.
            const size_t column = static_cast<size_t>(caret - line);
            const size_t shown = std::strlen(previous);
            if (column < shown) previous[column] = '\0';
            for (size_t c = shown; c < column && c + 1 < sizeof previous; ++c) previous[c] = ' ';
            if (column > shown) previous[column < sizeof previous ? column : sizeof previous - 1] = '\0';
            x += scale * static_cast<float>(textAdvance(e, previous));
            std::snprintf(line, sizeof line, "^");
        }
        const float origin[3] = {x, y, 0};
        addTextQuads(e, batch, origin, scale, scale, line, colour);
        std::memcpy(previous, line, sizeof previous);
    }
    flushQuadBatch(batch);
}
