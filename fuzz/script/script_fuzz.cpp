// Fuzz target: arbitrary bytes through the lexer and the parser; a script
// that parses without error is translated and run with a bounded budget,
// commands answered at once and sleeps skipped.
#include <cstddef>
#include <cstdint>

#include "script/interpreter.h"
#include "script/parser.h"

namespace {
bool answer(void*, const Command& c, bool wait, int32_t* result) {
    // Results vary with the command so that scripts branch on them.
    *result = wait ? static_cast<int32_t>(c.category) - static_cast<int32_t>(c.name[0]) : 0;
    return true;
}

void skipSleep(void*, int32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParsedScript* script = parseScriptText(reinterpret_cast<const char*>(data), size);
    if (script->errors == 0 && script->root) {
        ScriptMachine* machine = createMachine(*script);
        seedRandom(*machine, static_cast<uint32_t>(size));
        ScriptHooks hooks;
        hooks.send = answer;
        hooks.sleep = skipSleep;
        runScript(*machine, hooks, 200000);
        destroyMachine(machine);
    }
    delete script;
    return 0;
}
