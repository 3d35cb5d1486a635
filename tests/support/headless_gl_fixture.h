// The real Engine of GlEngineTest on an off-screen surface of the window's
// size (the engine's headless mode): no window system, no input, so tests
// on it run side by side. The executable is made with
// tessark_add_test(... LABEL gl).
#pragma once
#include "tests/support/gl_fixture.h"

class HeadlessGlTest : public GlEngineTest {
protected:
    HeadlessGlTest() { headless = true; }
};
