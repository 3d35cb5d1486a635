// Loads timed in fresh child processes, so that every run is a first load
// with nothing of an earlier one left in the heap, as a model load in a
// running scene would be.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

// Runs load() in a fresh child `runs` times and keeps the best. Timed is a
// plain record with `triangles` (-1: the load failed) and `seconds`; any
// failed run gives a default Timed.
template <typename Timed, typename Load>
Timed bestInFreshProcesses(int runs, Load load) {
    Timed best;
    for (int i = 0; i < runs; ++i) {
        int channel[2];
        if (pipe(channel) != 0) return best;
        pid_t child = fork();
        if (child == 0) {
            Timed t = load();
            ssize_t written = write(channel[1], &t, sizeof t);
            _exit(written == sizeof t ? 0 : 1);
        }
        close(channel[1]);
        Timed t;
        bool ok = child > 0 && read(channel[0], &t, sizeof t) == sizeof t;
        close(channel[0]);
        if (child > 0) waitpid(child, nullptr, 0);
        if (!ok || t.triangles < 0) return Timed{};
        if (best.triangles < 0 || t.seconds < best.seconds) best = t;
    }
    return best;
}
