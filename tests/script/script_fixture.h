// Helpers shared by the script tests: parse text, print trees, run scripts
// on the calling thread with recorded commands and sleeps.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/command.h"
#include "script/interpreter.h"
#include "script/parser.h"
#include "script/syntax.h"

struct ScriptDeleter {
    void operator()(ParsedScript* s) const { delete s; }
};
using ScriptPtr = std::unique_ptr<ParsedScript, ScriptDeleter>;

inline ScriptPtr parseText(const std::string& text, int* status = nullptr) {
    return ScriptPtr(parseScriptText(text.data(), text.size(), status));
}

// (KIND:symbol child0 child1 ...) with "-" for a null child before a later
// one; numbers print as %g and plain names as themselves.
inline std::string dumpNode(const SyntaxNode* n) {
    if (!n) return "-";
    if (n->kind == N_NUM) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(n->value));
        return text;
    }
    int last = -1;
    for (int i = 0; i < 5; ++i)
        if (n->child[i]) last = i;
    if (n->kind == N_VAR && last < 0) return n->symbol->name;
    std::string out = "(";
    out += nodeKindName(n->kind) + 2;  // without "N_"
    if (n->symbol) {
        out += ":";
        out += n->symbol->name;
    }
    for (int i = 0; i <= last; ++i) out += " " + dumpNode(n->child[i]);
    return out + ")";
}

// The statements of a statement list in order, each dumped.
inline std::vector<std::string> dumpStatements(const SyntaxNode* list) {
    std::vector<std::string> out;
    for (; list && list->kind == N_SEQUENCE; list = list->child[0])
        out.insert(out.begin(), dumpNode(list->child[1]));
    if (list && list->kind != N_EMPTY) out.insert(out.begin(), dumpNode(list));
    return out;
}

// Runs a script on the calling thread. Commands are recorded; `answer`
// gives the result of each waiting command (default 0).
struct ScriptRunResult {
    ScriptPtr script;
    std::vector<Command> commands;
    std::vector<bool> waited;
    std::vector<int32_t> sleeps;
    RunEnd end = RunEnd::finished;
    int errors = 0;

    float var(const char* name) const {
        Symbol* s = lookupSymbol(*script, name, nullptr);
        EXPECT_NE(s, nullptr) << "no variable " << name;
        return s ? s->value : -12345.0f;
    }
    float element(const char* name, int i) const {
        Symbol* s = lookupSymbol(*script, name, nullptr);
        EXPECT_TRUE(s && s->arrayData && i < s->arraySize) << name << "[" << i << "]";
        return s && s->arrayData && i < s->arraySize ? s->arrayData[i] : -12345.0f;
    }
};

struct RecordingHooks {
    ScriptRunResult* result;
    std::function<int32_t(const Command&)> answer;
};

inline bool recordSend(void* context, const Command& c, bool wait, int32_t* result) {
    auto* h = static_cast<RecordingHooks*>(context);
    h->result->commands.push_back(c);
    h->result->waited.push_back(wait);
    *result = wait && h->answer ? h->answer(c) : 0;
    return true;
}

inline void recordSleep(void* context, int32_t ms) {
    static_cast<RecordingHooks*>(context)->result->sleeps.push_back(ms);
}

inline ScriptRunResult runText(const std::string& text,
                               std::function<int32_t(const Command&)> answer = nullptr, uint32_t seed = 1,
                               int64_t budget = -1) {
    ScriptRunResult r;
    r.script = parseText(text);
    r.errors = r.script->errors;
    EXPECT_EQ(r.errors, 0) << text;
    if (r.errors != 0 || !r.script->root) return r;
    ScriptMachine* m = createMachine(*r.script);
    seedRandom(*m, seed);
    RecordingHooks h{&r, std::move(answer)};
    ScriptHooks hooks;
    hooks.context = &h;
    hooks.send = recordSend;
    hooks.sleep = recordSleep;
    r.end = runScript(*m, hooks, budget);
    destroyMachine(m);
    return r;
}
