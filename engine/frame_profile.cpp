// The per-pass profiler; see frame_profile.h.
#include "engine/frame_profile.h"

#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "core/engine.h"
#include "core/gl_entry.h"
#include "engine/frame_passes.h"
#include "resources/font.h"
#include "view/hud.h"

namespace {

// GL_TIME_ELAPSED queries per row and frame: a row that runs more often (the
// scene passes of a second eye) is timed by its first runs.
constexpr int queriesPerRow = 4;

// The steady clock never steps back, so a difference of two readings stays right when the system
// time is changed during a frame.
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double msFrom(int64_t ns) { return static_cast<double>(ns) / 1e6; }

// The GL query names, one per row and slot. issued[row] counts the slots used in the current
// frame: profileFrameBegin clears it, profilePass raises it, and profileFrameEnd reads just that
// many results.
struct GpuQueries {
    GLuint names[profileRowCapacity][queriesPerRow] = {};
    int32_t issued[profileRowCapacity] = {};
};

// Null when the profile has no timer queries, so each caller tests the result.
GpuQueries* queriesOf(FrameProfile& p) { return static_cast<GpuQueries*>(p.gpuQueries); }

// The column `row` of the run's kept frames.
std::vector<float> runColumn(const FrameProfile& p, int32_t row) {
    const int64_t kept = p.runFrames < profileRunFrames ? p.runFrames : profileRunFrames;
    std::vector<float> column;
    // The table is null when its allocation failed; the empty column then makes the percentile 0.
    if (!p.runCpu) return column;
    column.reserve(static_cast<size_t>(kept));
    // Frames lie one after the other, rowCount + 1 floats each. With rowCount 30, row 5 of frame 2
    // is at 2 * 31 + 5 = 67.
    for (int64_t f = 0; f < kept; ++f) column.push_back(p.runCpu[f * (p.rowCount + 1) + row]);
    return column;
}

// The pass name, or "frame" for the row after the table's.
const char* rowName(const FrameProfile& p, int32_t row) {
    return row < p.rowCount ? p.rows[row].name : "frame";
}

}  // namespace

FrameProfile* createFrameProfile(Engine& e) {
    auto* p = new (std::nothrow) FrameProfile;
    if (!p) return nullptr;
    int count = 0;
    p->rows = framePasses(&count);
    // Rows past the capacity have no place in the arrays; profilePass still runs them, but
    // untimed.
    p->rowCount = count < profileRowCapacity ? count : profileRowCapacity;
    // A failed allocation costs only the percentiles: the means come from the running sums.
    p->runCpu = new (std::nothrow) float[static_cast<size_t>(profileRunFrames) * (p->rowCount + 1)];
    if (e.timerQueries && e.hglrc) {
        auto* q = new (std::nothrow) GpuQueries;
        if (q) {
            // The names are one contiguous block of 40 * 4, so a single call fills all 160.
            glEntry.glGenQueries(profileRowCapacity * queriesPerRow, &q->names[0][0]);
            p->gpuQueries = q;
        }
    }
    e.profile = p;
    return p;
}

void deleteFrameProfile(Engine& e) {
    FrameProfile* p = e.profile;
    if (!p) return;
    if (GpuQueries* q = queriesOf(*p)) {
        // The names belong to the GL context, so they are deleted only while there is one; the
        // memory is freed either way.
        if (e.hglrc) glEntry.glDeleteQueries(profileRowCapacity * queriesPerRow, &q->names[0][0]);
        delete q;
    }
    delete[] p->runCpu;
    delete p;
    e.profile = nullptr;
}

// Once made, the profile stays when another debug view is chosen, so the run's sums go on. After a
// failed creation the next call tries again.
bool profileWanted(Engine& e) {
    if (!e.profile && (e.debugView == profileOverlayView || e.options.profile)) createFrameProfile(e);
    return e.profile != nullptr;
}

void profileFrameBegin(FrameProfile& p) {
    for (int32_t r = 0; r < p.rowCount; ++r) p.cpuMs[r] = p.gpuMs[r] = 0;
    if (GpuQueries* q = queriesOf(p))
        for (int32_t r = 0; r < p.rowCount; ++r) q->issued[r] = 0;
    p.depth = 0;
    p.inFrame = true;
    p.frameStartNs = nowNs();
}

// Closes the frame: collects the GL times, then copies the frame into the overlay's values, the
// ring of recent frames and the run's totals. An end without a begin is ignored and counts no
// frame.
void profileFrameEnd(FrameProfile& p, int32_t clock) {
    if (!p.inFrame) return;
    p.inFrame = false;
    p.frameMs = msFrom(nowNs() - p.frameStartNs);
    if (GpuQueries* q = queriesOf(p))
        for (int32_t r = 0; r < p.rowCount; ++r) {
            // A row with queries starts its sum at 0; -1 marks one without, which the overlay
            // shows as "-".
            p.gpuMs[r] = q->issued[r] > 0 ? 0 : -1;
            for (int32_t k = 0; k < q->issued[r]; ++k) {
                GLuint64 ns = 0;
                // Asking for GL_QUERY_RESULT waits until the result is there. It comes in
                // nanoseconds.
                glEntry.glGetQueryObjectui64v(q->names[r][k], GL_QUERY_RESULT, &ns);
                p.gpuMs[r] += static_cast<double>(ns) / 1e6;
            }
        }
    std::copy(p.cpuMs, p.cpuMs + p.rowCount, p.lastCpuMs);
    std::copy(p.gpuMs, p.gpuMs + p.rowCount, p.lastGpuMs);
    p.lastFrameMs = p.frameMs;
    const int32_t slot = p.recentNext;
    p.recentClock[slot] = clock;
    for (int32_t r = 0; r < p.rowCount; ++r) p.recentCpu[slot][r] = static_cast<float>(p.cpuMs[r]);
    p.recentFrame[slot] = static_cast<float>(p.frameMs);
    // recentNext is the slot to write next, so the newest frame sits just before it; after slot
    // 255 comes slot 0.
    p.recentNext = (slot + 1) % profileRecentFrames;
    if (p.recentCount < profileRecentFrames) ++p.recentCount;
    for (int32_t r = 0; r < p.rowCount; ++r) p.runCpuSum[r] += p.cpuMs[r];
    p.runFrameSum += p.frameMs;
    // Past the kept frames only the sums grow, so the mean covers the whole run and the percentile
    // its first 20000 frames.
    if (p.runCpu && p.runFrames < profileRunFrames) {
        float* line = p.runCpu + p.runFrames * (p.rowCount + 1);
        for (int32_t r = 0; r < p.rowCount; ++r) line[r] = static_cast<float>(p.cpuMs[r]);
        line[p.rowCount] = static_cast<float>(p.frameMs);
    }
    // Raised last, because the old value is the index of the line written above.
    ++p.runFrames;
}

void profilePass(Engine& e, FrameProfile& p, int32_t row, const FramePass& pass) {
    // GL allows one GL_TIME_ELAPSED query at a time, so a nested pass must not begin its own.
    // Raising depth here also keeps passes nested in an untimed one from being timed.
    if (!p.inFrame || p.depth > 0 || row < 0 || row >= p.rowCount) {
        // Outside a frame, or inside another pass: counted to that pass.
        ++p.depth;
        pass.run(e);
        --p.depth;
        return;
    }
    GpuQueries* q = queriesOf(p);
    const bool query = q && q->issued[row] < queriesPerRow;
    if (query) glEntry.glBeginQuery(GL_TIME_ELAPSED, q->names[row][q->issued[row]]);
    const int64_t start = nowNs();
    ++p.depth;
    pass.run(e);
    --p.depth;
    glFinish();
    // Added, not assigned: a row can run more than once in a frame, as for the second eye.
    p.cpuMs[row] += msFrom(nowNs() - start);
    if (query) {
        glEntry.glEndQuery(GL_TIME_ELAPSED);
        ++q->issued[row];
    }
}

double profileRecentMean(const FrameProfile& p, int32_t row, int32_t clock) {
    double sum = 0;
    int32_t frames = 0;
    for (int32_t k = 0; k < p.recentCount; ++k) {
        // Walks from the newest frame back. Adding the ring size keeps the index from going
        // negative: recentNext 0 and k 0 give slot 255.
        const int32_t slot = (p.recentNext - 1 - k + profileRecentFrames) % profileRecentFrames;
        // The ring is in time order, so the first frame older than 1000 ms ends the walk. The
        // subtraction is done in 64 bits so that it cannot overflow.
        if (int64_t{clock} - p.recentClock[slot] > 1000) break;
        sum += row < p.rowCount ? p.recentCpu[slot][row] : p.recentFrame[slot];
        ++frames;
    }
    return frames > 0 ? sum / frames : 0;
}

double profileRunMean(const FrameProfile& p, int32_t row) {
    if (p.runFrames == 0) return 0;
    const double sum = row < p.rowCount ? p.runCpuSum[row] : p.runFrameSum;
    return sum / static_cast<double>(p.runFrames);
}

double profileRunPercentile95(const FrameProfile& p, int32_t row) {
    std::vector<float> column = runColumn(p, row);
    if (column.empty()) return 0;
    // The smallest value at or above 95 % of the frames.
    const size_t rank = (column.size() * 95 + 99) / 100;
    // For 30 frames the rank is (2850 + 99) / 100 = 29, so k is 28: 29 of 30 values are at or
    // below it, while 28 would be only 93 %.
    const size_t k = rank > 0 ? rank - 1 : 0;
    // Puts just the k-th value in its sorted place, which is cheaper than a full sort. It reorders
    // the column, which is a copy, so the run's table keeps its frame order.
    std::nth_element(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(k), column.end());
    return column[k];
}

void drawProfileOverlay(Engine& e) {
    const FrameProfile* p = e.profile;
    if (!p) return;
    PassScope scope(hudState());
    loadHudProjection(e);
    constexpr float scale = 0.45f, left = 10.0f, top = 70.0f, lineHeight = 14.0f;
    char line[128];
    std::snprintf(line, sizeof line, "%-16s %8s %8s %8s", "pass", "ms", "1s ms", "gl ms");
    drawText(e, left, top, 0, scale, scale, line, 1, 1, 0.5f, 1);
    // The loop goes one past the pass rows: the extra row is the whole frame, which has no GL
    // time.
    for (int32_t r = 0; r <= p->rowCount; ++r) {
        const bool frame = r == p->rowCount;
        const double now = frame ? p->lastFrameMs : p->lastCpuMs[r];
        const double gl = frame ? -1 : p->lastGpuMs[r];
        char gpu[16] = "-";
        if (gl >= 0) std::snprintf(gpu, sizeof gpu, "%.2f", gl);
        std::snprintf(line, sizeof line, "%-16s %8.2f %8.2f %8s", rowName(*p, r), now,
                      profileRecentMean(*p, r, e.clock), gpu);
        drawText(e, left, top + lineHeight * static_cast<float>(r + 1), 0, scale, scale, line, 1, 1, 1, 1);
    }
}

void printProfile(const FrameProfile& p, FILE* out) {
    std::fprintf(out, "profile: %lld frames\n", static_cast<long long>(p.runFrames));
    std::fprintf(out, "%-20s %10s %10s\n", "pass", "mean ms", "p95 ms");
    for (int32_t r = 0; r <= p.rowCount; ++r)
        std::fprintf(out, "%-20s %10.3f %10.3f\n", rowName(p, r), profileRunMean(p, r),
                     profileRunPercentile95(p, r));
    std::fflush(out);
}

// A profile made only for the overlay is not printed.
void printProfileAtExit(Engine& e) {
    if (e.profile && e.options.profile) printProfile(*e.profile, stdout);
}
