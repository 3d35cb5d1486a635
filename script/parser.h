// The script parser: an LALR(1) grammar (grammar.y) that builds the syntax
// tree and symbols of a ParsedScript while it reads the tokens.
#pragma once
#include <cstdio>

#include "script/lexer.h"
#include "script/syntax.h"

// Parses the whole source into a new script owned by the caller. Syntax
// errors are written to standard output ("Script error\nline %d: %s\n") and
// arity errors to the debugger output; both are counted in `errors`.
// *status (when not null) is 0 when the end of input was reached, nonzero
// when the parse stopped early; `root` is then null.
ParsedScript* parseScript(ScriptSource& source, int* status = nullptr);

// Convenience for tests and tools: parses text held in memory.
ParsedScript* parseScriptText(const char* text, size_t size, int* status = nullptr);

// The parser's working state, shared by the grammar actions.
struct ParseState {
    ParsedScript* script;
    ScriptLexer* lexer;
    Symbol* currentFunction;  // the function whose definition is being read, or null
    Arena scratch;            // identifier texts and argument packs, freed after the parse
};

// Arguments of a scene statement while they are being collected.
struct ArgPack {
    SyntaxNode* arg[5];
    int count;
};
