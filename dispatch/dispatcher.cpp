// The command dispatcher; see dispatcher.h. The category tables are not built
// yet: every command is reported as not recognised.
#include "dispatch/dispatcher.h"

#include "engine/engine.h"
#include "script/command.h"

int dispatchCommand(Engine&, Command&, int32_t& out) {
    out = 0;
    return 1;
}
