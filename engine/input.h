// User input: the window procedure, the key bindings, mouse drags and wheel.
#pragma once
#include <cstdint>

#include "platform/messages.h"

struct Engine;

// Handles one message for the global Engine; messages arriving while no
// Engine runs take the default path (nothing). Returns the message result.
int64_t windowProcedure(const PlatformMessage& message);

// The key handler: movement, quit, stereo, HUD and overlay keys. Nothing
// happens unless the Engine is running and `keyboard` is set.
void handleKey(Engine& e, int32_t key);
// The drag handler: turns, orbits or rotates the selected object by the
// mouse movement since mousePrev.
void handleDrag(Engine& e);
