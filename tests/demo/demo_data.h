// The build's data folder for the demo and guide tests: the committed
// script and the files the build generates (TESSARK_DATA_DIR).
#pragma once
#include <filesystem>
#include <string>

#ifndef TESSARK_DATA_DIR
#error "the test needs the build's data folder as TESSARK_DATA_DIR"
#endif

// Copies every file of the build's data folder into `folder` (ending in
// "/"), links followed, but no screenshot a manual run left there.
inline void copyBuildData(const std::string& folder) {
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry : fs::directory_iterator(TESSARK_DATA_DIR)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("screen", 0) == 0) continue;
        fs::copy_file(entry.path(), folder + name);
    }
}
