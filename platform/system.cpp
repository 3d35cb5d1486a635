// Clock, sleep, threads, mutex, debugger output and the executable's folder.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/platform.h"

namespace {
// Taken while the program loads, so the clock counts from program start.
const auto programStart = std::chrono::steady_clock::now();

// The virtual clock: read by both threads, moved by the render thread only.
std::atomic<bool> virtualClockOn{false};
std::atomic<uint32_t> virtualNow{0};
}  // namespace

// Allocated by platformStartThread and deleted by platformJoinThread, never by the thread itself,
// so `ended` stays readable after the entry function has returned.
struct PlatformThread {
    pthread_t handle;
    void (*entry)(void*);
    void* argument;
    std::atomic<bool> ended{false};  // entry has returned
};

namespace {
void* threadMain(void* p) {
    auto* thread = static_cast<PlatformThread*>(p);
    thread->entry(thread->argument);
    // Last touch of the object. The release pairs with the acquire in platformThreadEnded, so a
    // caller that sees true also sees everything the entry function wrote.
    thread->ended.store(true, std::memory_order_release);
    return nullptr;
}
}  // namespace

uint32_t platformTicks() {
    if (virtualClockOn.load(std::memory_order_acquire)) return virtualNow.load(std::memory_order_acquire);
    return platformWallTicks();
}

uint32_t platformWallTicks() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                    programStart);
    // Keeps the low 32 bits. An unsigned difference of two readings stays right across the wrap:
    // from 4294967290 to 4 is 10 ms.
    return static_cast<uint32_t>(ms.count());
}

void platformUseVirtualClock() { virtualClockOn.store(true, std::memory_order_release); }
bool platformVirtualClock() { return virtualClockOn.load(std::memory_order_acquire); }
void platformAdvanceClock(uint32_t milliseconds) {
    virtualNow.fetch_add(milliseconds, std::memory_order_acq_rel);
}

void platformSleep(uint32_t milliseconds) {
    struct timespec t;
    t.tv_sec = milliseconds / 1000;
    // The remainder keeps tv_nsec below one second, as nanosleep demands: 2500 ms becomes 2 s and
    // 500000000 ns.
    t.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // A signal ends nanosleep early and leaves the unslept time in t, so the loop sleeps only the
    // rest.
    while (nanosleep(&t, &t) != 0) {
    }
}

PlatformThread* platformStartThread(void (*entry)(void*), void* argument, uint32_t stackSize) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return nullptr;
    // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN, so small requests are
    // raised to it.
    size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, size);
    auto* thread = new PlatformThread;
    // Both fields must be set before pthread_create, since threadMain may read them at once.
    thread->entry = entry;
    thread->argument = argument;
    int rc = pthread_create(&thread->handle, &attr, threadMain, thread);
    pthread_attr_destroy(&attr);
    // No thread runs after a failure, so the object is still ours to delete.
    if (rc != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

bool platformThreadEnded(const PlatformThread* thread) {
    return !thread || thread->ended.load(std::memory_order_acquire);
}

void platformJoinThread(PlatformThread* thread) {
    if (!thread) return;
    pthread_join(thread->handle, nullptr);
    delete thread;
}

void platformDebugOutput(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

struct PlatformMutex {
    std::mutex m;
};

PlatformMutex* platformCreateMutex() { return new PlatformMutex; }
void platformDestroyMutex(PlatformMutex* mutex) { delete mutex; }
void platformLock(PlatformMutex* mutex) { mutex->m.lock(); }
void platformUnlock(PlatformMutex* mutex) { mutex->m.unlock(); }

bool platformExecutableFolder(char* out, uint32_t capacity) {
    char path[PATH_MAX];
    // readlink adds no terminator; one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return false;
    slash[1] = '\0';
    // snprintf returns the length it needed without the terminator, so equality means the text was
    // cut: "/opt/app/" has 9 characters and needs a capacity of 10.
    return std::snprintf(out, capacity, "%s", path) < static_cast<int>(capacity);
}
