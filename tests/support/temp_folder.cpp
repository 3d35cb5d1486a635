// TempFolder: mkdtemp when made, remove_all when gone.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

// Makes a uniquely named folder and deletes it on destruction; an empty path marks that there is
// nothing to remove.
TempFolder::TempFolder(const char* tag) {
    char pattern[256];
    std::snprintf(pattern, sizeof pattern, "/tmp/%s-XXXXXX", tag);
    if (mkdtemp(pattern))
        path_ = pattern;
    else
        ADD_FAILURE() << "cannot make a folder " << pattern;
}

TempFolder::~TempFolder() { remove(); }

void TempFolder::remove() {
    if (path_.empty()) return;
    std::error_code error;
    // The error_code overload reports failure without throwing, which matters inside the
    // destructor.
    std::filesystem::remove_all(path_, error);
    path_.clear();
}
