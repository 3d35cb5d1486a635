// Watching one file for changes with inotify. The folder is watched rather
// than the file, because editors often save by writing a new file and
// renaming it over the old one, which a watch on the file itself would lose.
#include <strings.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

struct PlatformFileWatch {
    int fd = -1;
    char name[256] = {};  // the file's name in its folder
};

PlatformFileWatch* platformWatchFile(const char* folder, const char* name) {
    auto* watch = new PlatformFileWatch;
    int n = std::snprintf(watch->name, sizeof watch->name, "%s", name);
    watch->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    constexpr uint32_t events =
        IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
    if (n < 0 || static_cast<size_t>(n) >= sizeof watch->name || watch->fd < 0 ||
        inotify_add_watch(watch->fd, folder, events) < 0) {
        platformStopWatch(watch);
        return nullptr;
    }
    return watch;
}

bool platformFileChanged(PlatformFileWatch* watch) {
    if (!watch) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = read(watch->fd, buffer, sizeof buffer);
        if (got <= 0) break;  // EAGAIN: nothing more waiting
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Names are matched without regard to case, as data files are found.
            if (event->len > 0 && strcasecmp(event->name, watch->name) == 0) changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return changed;
}

void platformStopWatch(PlatformFileWatch* watch) {
    if (!watch) return;
    if (watch->fd >= 0) close(watch->fd);
    delete watch;
}
