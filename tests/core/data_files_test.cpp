// Finding files in the data folder: names matched ignoring case, "\" as a
// separator, folders never taken for files, nothing outside the folder.
#include "core/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

class DataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.made());
        folder = temp.path() + "/";
    }
    TempFolder temp{"tessark-data"};
    std::string folder;
};

TEST_F(DataFiles, Lookup) {
    std::filesystem::create_directories(folder + "Tex/sub");
    std::ofstream(folder + "Tex/sub/BRICK.JPG") << "x";
    std::ofstream(folder + "plain.txt") << "x";
    std::filesystem::create_directories(folder + "dir.png");
    // A folder whose name is the wanted file's in another case never counts.
    std::filesystem::create_directories(folder + "Model.OBJ");
    std::ofstream(folder + "model.obj") << "x";
    std::filesystem::create_directories(folder + "model.3ds");
    std::ofstream(folder + "MODEL.3DS") << "x";
    struct Case {
        const char* name;
        const char* found;  // null: refused
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"PLAIN.TXT", "plain.txt"},
        {"tex/sub/brick.jpg", "Tex/sub/BRICK.JPG"},
        {"tex\\SUB\\brick.jpg", "Tex/sub/BRICK.JPG"},
        {"Tex/../plain.txt", nullptr},
        {"../plain.txt", nullptr},
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {"", nullptr},
        {"dir.png", nullptr},
        {"MODEL.obj", "model.obj"},
        {"model.3ds", "MODEL.3DS"},
        {"missing.txt", nullptr},
    };
    for (const Case& c : cases) {
        char path[4096];
        bool ok = findDataFile(folder.c_str(), c.name, path, sizeof path);
        EXPECT_EQ(ok, c.found != nullptr) << c.name;
        if (ok && c.found) {
            EXPECT_EQ(std::string(path), folder + c.found) << c.name;
        }
    }
    char tiny[8];
    EXPECT_FALSE(findDataFile(folder.c_str(), "plain.txt", tiny, sizeof tiny)) << "does not fit";
}

}  // namespace
