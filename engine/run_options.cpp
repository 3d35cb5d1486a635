// Command-line options; see run_options.h.
#include "engine/run_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A whole decimal number from `low` to `high`, nothing else in the text.
bool readWhole(const char* text, int64_t low, int64_t high, int64_t* out) {
    // strtoll alone would take an empty text as 0 and accept a leading space or plus sign. A minus
    // sign passes here and is left to the range test.
    if (!text || !*text || *text == ' ' || *text == '+') return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    // "12x" stops at the x and is refused. On failure out is not written, so the caller's number
    // stays 0.
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    *out = value;
    return true;
}

// The values index both optionRows and the seen flags, so their order must match the table's. The
// static_assert below checks only the number of rows, not their order.
enum Option {
    O_DATA,
    O_HEADLESS,
    O_FIXED_STEP,
    O_SEED,
    O_RECORD,
    O_FRAMES,
    O_HASH,
    O_WATCH,
    O_PROFILE,
    O_SAMPLES,
    O_CHECK,
    O_HELP,
    O_COUNT
};

struct OptionRow {
    const char* name;
    bool takesValue;
};
constexpr OptionRow optionRows[] = {
    {"--data", true},     {"--headless", false}, {"--fixed-step", true}, {"--seed", true},
    {"--record", true},   {"--frames", true},    {"--hash", false},      {"--watch", false},
    {"--profile", false}, {"--samples", true},   {"--check", false},     {"--help", false},
};
static_assert(sizeof optionRows / sizeof optionRows[0] == O_COUNT, "one row per option");

// Gives the option's index for an exact match of the whole name, case included, or -1.
int findOption(const char* name) {
    for (int i = 0; i < O_COUNT; ++i)
        if (std::strcmp(optionRows[i].name, name) == 0) return i;
    return -1;
}

}  // namespace

// Reads the arguments from left to right and stops at the first fault, with its message in error.
// The fields are set as it goes, so after false the options are only partly filled and must not be
// used.
bool parseRunOptions(int argc, char** argv, RunOptions* out, char* error, size_t errorCapacity) {
    *out = RunOptions{};
    bool seen[O_COUNT] = {};
    for (int i = 1; i < argc; ++i) {
        const int option = findOption(argv[i]);
        if (option < 0) {
            std::snprintf(error, errorCapacity, "unknown option %s", argv[i]);
            return false;
        }
        if (seen[option]) {
            std::snprintf(error, errorCapacity, "%s given twice", argv[i]);
            return false;
        }
        seen[option] = true;
        const char* value = nullptr;
        if (optionRows[option].takesValue) {
            if (i + 1 >= argc) {
                std::snprintf(error, errorCapacity, "%s needs a value", argv[i]);
                return false;
            }
            // Steps past the value, so the loop does not take it for an option: in "--seed 7
            // --hash" the next round starts at --hash.
            value = argv[++i];
            // "--record --hash" names no folder: the value is the next option.
            if (std::strncmp(value, "--", 2) == 0) {
                std::snprintf(error, errorCapacity, "%s needs a value, not %s", argv[i - 1], value);
                return false;
            }
        }
        int64_t number = 0;
        bool ok = true;
        switch (option) {
            case O_DATA:
                // The folder options point into argv and are not copied, so they are valid only as
                // long as argv is.
                out->dataFolder = value;
                break;
            case O_HEADLESS:
                out->headless = true;
                break;
            case O_FIXED_STEP:
                ok = readWhole(value, 1, 60000, &number);
                out->fixedStep = static_cast<uint32_t>(number);
                break;
            case O_SEED:
                ok = readWhole(value, 0, UINT32_MAX, &number);
                // 0 is a seed like the others, so a flag of its own tells a given seed from none.
                out->hasSeed = true;
                out->seed = static_cast<uint32_t>(number);
                break;
            case O_RECORD:
                ok = *value != '\0';
                out->recordFolder = value;
                break;
            case O_FRAMES:
                ok = readWhole(value, 1, INT32_MAX, &number);
                out->frameLimit = number;
                break;
            case O_HASH:
                out->hashFrames = true;
                break;
            case O_WATCH:
                out->watch = true;
                break;
            case O_PROFILE:
                out->profile = true;
                break;
            case O_SAMPLES:
                ok = readWhole(value, 0, 16, &number);
                out->samples = static_cast<int32_t>(number);
                break;
            case O_CHECK:
                out->check = true;
                break;
            case O_HELP:
                out->help = true;
                break;
        }
        // The name comes from the table because argv[i] is the value by now.
        if (!ok) {
            std::snprintf(error, errorCapacity, "%s: bad value '%s'", optionRows[option].name, value);
            return false;
        }
    }
    return true;
}

// Makes the folder when it is missing, then proves it can be written to by creating and removing a
// small file. Only the last part of the path is made: mkdir fails when the parent is missing.
bool prepareRecordFolder(const char* folder, char* error, size_t errorCapacity) {
    struct stat st;
    // An existing folder skips mkdir, which would fail on it. When both calls fail, errno holds
    // mkdir's reason.
    if (stat(folder, &st) != 0 && mkdir(folder, 0777) != 0) {
        std::snprintf(error, errorCapacity, "--record: cannot make the folder '%s': %s", folder,
                      std::strerror(errno));
        return false;
    }
    // Asked again because st is not filled when the folder has just been made. This also refuses a
    // plain file of that name.
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::snprintf(error, errorCapacity, "--record: '%s' is not a folder", folder);
        return false;
    }
    char probe[PATH_MAX];
    // The process id keeps two runs that record into one folder at the same time from using the
    // same probe file.
    const int length =
        std::snprintf(probe, sizeof probe, "%s/.tessark-probe-%d", folder, static_cast<int>(getpid()));
    // A path cut off by the buffer is never opened; it counts as a folder that cannot be written
    // to.
    FILE* file = length > 0 && static_cast<size_t>(length) < sizeof probe ? std::fopen(probe, "wb") : nullptr;
    if (!file) {
        std::snprintf(error, errorCapacity, "--record: cannot write in '%s'", folder);
        return false;
    }
    std::fclose(file);
    unlink(probe);
    return true;
}

// Only looks and never makes the folder, unlike prepareRecordFolder. stat follows symbolic links,
// so a link to a folder passes.
bool checkDataFolder(const char* folder, char* error, size_t errorCapacity) {
    struct stat st;
    if (stat(folder, &st) != 0) {
        std::snprintf(error, errorCapacity, "--data: there is no folder '%s'", folder);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::snprintf(error, errorCapacity, "--data: '%s' is not a folder", folder);
        return false;
    }
    return true;
}
