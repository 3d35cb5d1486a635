// The engine's view of the operating system: one window with an OpenGL
// compatibility context, a message pump, a millisecond clock, sleeping,
// threads, a mutex and debugger output. Nothing above this folder includes
// the window-system headers; everything goes through these functions.
#pragma once
#include <cstdint>

#include "platform/messages.h"

struct PlatformWindow;  // opaque: the window and its drawable
using PlatformContext = void*;

struct WindowRequest {
    const char* title = "";
    int x = 0, y = 0;
    int width = 0, height = 0;  // outer size asked for
    bool multisample = false;
    int samples = 0;
    // No window system: the same pixel format on an off-screen surface of
    // the asked size, with no input.
    bool headless = false;
};

// Opens the window with a double-buffered RGBA8 + 16 depth + 8 stencil
// compatibility-profile format. When the multisampled format is refused the
// window is made again without it and *gotMultisample says so. Returns null
// (and prints the reason to standard error) when no window can be made.
PlatformWindow* platformCreateWindow(const WindowRequest& request, bool* gotMultisample);
// The Windows virtual-key code of a window-system key code, 0 for keys
// without one (keypad equals, the second set of application keys, and keys
// the window system does not name).
int32_t platformVirtualKey(int32_t keyCode);
// Creates an OpenGL compatibility context for the window; null on failure.
PlatformContext platformCreateContext(PlatformWindow* window);
bool platformMakeCurrent(PlatformWindow* window, PlatformContext context);
void platformDeleteContext(PlatformContext context);
void platformDestroyWindow(PlatformWindow* window);
void platformShowWindow(PlatformWindow* window);
void platformSwapBuffers(PlatformWindow* window);
// Size of the drawable area in pixels; 0 x 0 when there is no window.
void platformClientSize(PlatformWindow* window, int* width, int* height);
void platformWindowPosition(PlatformWindow* window, int* x, int* y);

// Swap-interval control (stands in for WGL_EXT_swap_control).
bool platformHasSwapControl();
bool platformSetSwapInterval(int interval);
int platformGetSwapInterval();
// OpenGL entry point by name; null when absent.
void* platformGetProcAddress(const char* name);

// Removes one pending message into *out; false when none is pending.
bool platformPeekMessage(PlatformMessage* out);
// Queues WM_CLOSE for the window, like PostMessage(hwnd, WM_CLOSE). Safe from any thread.
void platformPostClose();
// Queues WM_QUIT with the exit code, like PostQuitMessage.
void platformPostQuit(int exitCode);

// Milliseconds since program start (wraps after 49 days), or the virtual
// clock once it is switched on.
uint32_t platformTicks();
// Milliseconds since program start on the wall clock, virtual clock or not:
// for what must keep real time while the frame is blocked (a bake's
// progress and its response to a close).
uint32_t platformWallTicks();
// Switches platformTicks to a virtual clock that starts at 0 and moves only
// by platformAdvanceClock; for reproducible runs. Once on, it stays on.
void platformUseVirtualClock();
bool platformVirtualClock();
void platformAdvanceClock(uint32_t milliseconds);
void platformSleep(uint32_t milliseconds);

// Runs entry(argument) on a new thread with the given stack size. Returns the
// thread, which platformJoinThread must wait for, or null when it could not
// be started.
struct PlatformThread;
PlatformThread* platformStartThread(void (*entry)(void*), void* argument, uint32_t stackSize);
// True once the thread's entry function has returned (null counts as ended);
// joining it then does not wait.
bool platformThreadEnded(const PlatformThread* thread);
// Waits until the thread has ended and releases it; null is ignored.
void platformJoinThread(PlatformThread* thread);

// Text to the debugger output (standard error), flushed at once.
void platformDebugOutput(const char* text);

// A non-recursive mutual-exclusion lock.
struct PlatformMutex;
PlatformMutex* platformCreateMutex();
void platformDestroyMutex(PlatformMutex* mutex);
void platformLock(PlatformMutex* mutex);
void platformUnlock(PlatformMutex* mutex);

// Watching a file for changes. The watch sees the file named `name` in
// `folder` (matched without regard to case) being written, made, renamed or
// removed. Null when the watch cannot be set up.
struct PlatformFileWatch;
PlatformFileWatch* platformWatchFile(const char* folder, const char* name);
// True when the file changed since the last call; never blocks.
bool platformFileChanged(PlatformFileWatch* watch);
// Ends the watch; null is ignored.
void platformStopWatch(PlatformFileWatch* watch);

// Folder of the running executable with a trailing "/", written to out;
// false when it does not fit in capacity bytes.
bool platformExecutableFolder(char* out, uint32_t capacity);
