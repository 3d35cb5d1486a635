// End to end: --profile prints one row per row of the pass table, in the
// table's order, then the frame; the rows' means add up to the frame's.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/frame_passes.h"
#include "tests/support/headless_run.h"

namespace {

class FrameProfileRun : public HeadlessRun {};

struct Row {
    std::string name;
    double mean = 0, p95 = 0;
};

// The rows under the "pass mean ms p95 ms" heading: a name (which may hold
// spaces) and two numbers.
std::vector<Row> profileRows(const std::string& out) {
    std::vector<Row> rows;
    std::istringstream in(out);
    std::string line;
    bool table = false;
    while (std::getline(in, line)) {
        if (line.rfind("pass ", 0) == 0) {
            table = true;
            continue;
        }
        if (!table || line.empty()) continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() < 3) continue;
        Row r;
        r.p95 = std::stod(w.back());
        r.mean = std::stod(w[w.size() - 2]);
        for (size_t i = 0; i + 2 < w.size(); ++i) r.name += (i ? " " : "") + w[i];
        rows.push_back(r);
    }
    return rows;
}

// A bloom, a glow and objects: every stage has work.
const char* busyScene =
    "scene color(0.1, 0.1, 0.2);\n"
    "new cGlow;\n"
    "glow 0 settings(256, 4, 2);\n"
    "glow 0 active 1;\n"
    "new cBloom;\n"
    "bloom 0 settings(256, 4, 2);\n"
    "bloom 0 color(0.5, 0.5, 0.5, 1);\n"
    "bloom 0 active 1;\n"
    "for (i = 0; i < 10; i++) { o = load(\"quad\"); object o position(i % 5 - 2, i / 5 - 1, 8); "
    "object o active 1; }\n"
    "sleep 100000;\n";

TEST_F(FrameProfileRun, RowsFollowThePassTableAndAddUpToTheFrame) {
    writeFile("quad.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nf 1 2 3\nf 1 3 4\n");
    ASSERT_EQ(run(busyScene, {"--headless", "--fixed-step", "20", "--frames", "30", "--profile"}), 0)
        << standardError();
    const std::vector<Row> rows = profileRows(standardOutput());
    int count = 0;
    const FramePass* passes = framePasses(&count);
    ASSERT_EQ(rows.size(), static_cast<size_t>(count) + 1) << standardOutput();
    for (int i = 0; i < count; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)].name, passes[i].name) << i;
    const Row& frame = rows.back();
    EXPECT_EQ(frame.name, "frame");
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        const Row& r = rows[static_cast<size_t>(i)];
        EXPECT_GE(r.mean, 0) << r.name;
        EXPECT_GE(r.p95, 0) << r.name;
        sum += r.mean;
    }
    ASSERT_GT(frame.mean, 0);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers the work between the rows (draining the ring,
    // the swap, the debug build's frame-end state check) slows more than
    // the passes, whose time is mostly the GL's.
    EXPECT_NEAR(sum, frame.mean, 0.1 * frame.mean) << standardOutput();
#endif
    EXPECT_GE(frame.p95, frame.mean * 0.5) << "a 95th percentile is not far below the mean";
    EXPECT_NE(standardOutput().find("profile: 30 frames"), std::string::npos) << standardOutput();
}

}  // namespace
