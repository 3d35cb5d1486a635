// The script interpreter. A parsed script is first translated into a flat
// list of instructions whose operands point straight at the `value` fields of
// nodes and symbols; running it then needs no native recursion however long
// the statement lists or deep the expressions are, and variables and array
// elements end up with the values a node-by-node walk of the tree leaves.
#pragma once
#include <cstdint>

#include "core/random.h"
#include "script/command.h"
#include "script/syntax.h"

// How a running script reaches the world outside it.
struct ScriptHooks {
    void* context = nullptr;
    // Hands a command over; with wait, stores its result. Returns false when
    // the script must stop at once (it is being stopped).
    bool (*send)(void* context, const Command& command, bool wait, int32_t* result) = nullptr;
    // Suspends the script; called only with a positive duration. May return
    // early when the script is being stopped: keepRunning is asked after it.
    void (*sleep)(void* context, int32_t milliseconds) = nullptr;
    // Asked now and then on loop back-edges and after every sleep; false
    // stops the script.
    bool (*keepRunning)(void* context) = nullptr;
    // Shows what a "print" statement prints: a value or a quoted name.
    void (*print)(void* context, const char* text) = nullptr;
};

enum class RunEnd {
    finished,     // the end of the script was reached
    exited,       // an "exit" statement ran
    stopped,      // a hook asked to stop
    budgetSpent,  // the step budget ran out
};

struct ScriptMachine;

// Translates the script (which must have a root and must outlive the machine).
ScriptMachine* createMachine(ParsedScript& script);
void destroyMachine(ScriptMachine* machine);
// Seeds the random generator of the script.
void seedRandom(ScriptMachine& machine, uint32_t seed);
// Runs the script from its start. `budget` bounds the work: every loop pass
// is charged the length of its loop and every call of an index subroutine a
// small constant; negative means no bound.
RunEnd runScript(ScriptMachine& machine, const ScriptHooks& hooks, int64_t budget = -1);
// Script line of the command that `send` is handing over (0 for none yet);
// for the hook to keep beside the command.
int32_t sendingLine(const ScriptMachine& machine);
// Number of instructions the script was translated into (for tests).
size_t instructionCount(const ScriptMachine& machine);
