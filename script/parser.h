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
//
// Running out of memory never crashes the parse: it stops, reported and
// counted like a nesting too deep for the parser's stack ("memory
// exhausted", status 2), and the script comes back without a tree; what was
// allocated for it is freed with it. Only when the script record itself
// cannot be allocated is the result null (status 2, nothing reported). The
// lexer's own buffers are flex's, which ends the program when it cannot
// allocate them.
//
// A block comment that the end of the input closes is reported as a warning
// ("Script warning\nline %d: this comment is not closed: it runs to the end
// of the file\n" and the detail lines); it is not counted. With `report`
// false nothing is printed: the findings are only kept in the script.
ParsedScript* parseScript(ScriptSource& source, int* status = nullptr, bool report = true);

// Convenience for tests and tools: parses text held in memory.
ParsedScript* parseScriptText(const char* text, size_t size, int* status = nullptr, bool report = true);

// The parser's working state, shared by the grammar actions.
struct ParseState {
    ParsedScript* script;
    ScriptLexer* lexer;
    Symbol* currentFunction;   // the function whose definition is being read, or null
    Arena scratch;             // identifier texts and argument packs, freed after the parse
    bool outOfMemory = false;  // an allocation failed: the tree has holes, the parse must stop
    bool report = true;        // print errors as they are found
};

// Arguments of a scene statement while they are being collected.
struct ArgPack {
    SyntaxNode* arg[5];
    int count;
};
