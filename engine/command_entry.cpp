// Command entry; see command_entry.h.
#include "engine/command_entry.h"

#include "dispatch/dispatcher.h"
#include "engine/scene_commands.h"
#include "script/command.h"

// The relaxed load orders no other memory, so the command's fields must already be visible to this
// thread.
int runCommand(Engine& e, Command& c, int32_t& out) {
    if (c.category.load(std::memory_order_relaxed) == CATEGORY_SCENE) return runSceneCommand(e, c, out);
    return dispatchCommand(e, c, out);
}
