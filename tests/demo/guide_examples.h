// The script examples of the user guide: the ```tessark blocks of README.md
// (read from TESSARK_SOURCE_DIR).
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#ifndef TESSARK_SOURCE_DIR
#error "the test reads README.md from TESSARK_SOURCE_DIR"
#endif

struct GuideExample {
    int line;  // README line of the opening fence
    std::string text;
};

inline std::vector<GuideExample> guideExamples() {
    std::ifstream in(std::string(TESSARK_SOURCE_DIR) + "/README.md");
    EXPECT_TRUE(in) << "no README.md in " << TESSARK_SOURCE_DIR;
    std::vector<GuideExample> examples;
    std::string line;
    bool inside = false;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!inside && line == "```tessark") {
            inside = true;
            examples.push_back({number, ""});
        } else if (inside && line == "```") {
            inside = false;
        } else if (inside) {
            examples.back().text += line + "\n";
        }
    }
    EXPECT_FALSE(inside) << "a ```tessark block of README.md is not closed";
    return examples;
}
