// A fresh folder under /tmp for one test, removed with everything in it when
// the helper goes out of scope (a fixture member goes at teardown).
#pragma once
#include <string>

class TempFolder {
public:
    // Makes /tmp/<tag>-XXXXXX; a failure is reported to the running test.
    explicit TempFolder(const char* tag = "tessark");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // False when the folder could not be made; path() is empty then.
    bool made() const { return !path_.empty(); }
    // The folder, without a trailing slash.
    const std::string& path() const { return path_; }
    // path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Removes the folder and its contents now; later calls do nothing.
    void remove();

private:
    std::string path_;
};
