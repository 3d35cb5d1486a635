// The syntax tree and symbol table that the parser builds and the interpreter
// runs. Nodes and symbols live in the arena of their ParsedScript; a script
// that a thread runs is never freed (see runner.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

// clang-format off
#define SCRIPT_NODE_LIST(X)                                                                          \
    X(N_SEQUENCE) X(N_EMPTY) X(N_EXPRSTMT) X(N_PRINT) X(N_WHILE) X(N_IF) X(N_IFELSE) X(N_ERRORSTMT)  \
    X(N_SLEEP) X(N_OBJECT) X(N_DEFORM) X(N_SCENE) X(N_SKYBOX) X(N_FLARE) X(N_LIGHT) X(N_WATER)       \
    X(N_BLOOM) X(N_BLUR) X(N_SHADOW) X(N_CSG) X(N_GLOW) X(N_FLUIDE) X(N_FRAMER) X(N_LOAD) X(N_DELETE) \
    X(N_NEW) X(N_TEXGFX) X(N_PARTICLE) X(N_RADIO) X(N_STATUS) X(N_SIN) X(N_COS) X(N_TAN) X(N_ASIN)   \
    X(N_ACOS) X(N_ATAN) X(N_SQRT) X(N_RANDOM) X(N_EQUAL) X(N_NEQUAL) X(N_GT) X(N_LT) X(N_GTE)        \
    X(N_LTE) X(N_ASSIGN) X(N_ADD) X(N_SUB) X(N_MUL) X(N_DIV) X(N_VAR) X(N_NUM) X(N_NEG) X(N_TIME)    \
    X(N_LVALUE) X(N_INC) X(N_DEC) X(N_ADDTO) X(N_SUBFROM) X(N_DIVBY) X(N_MULBY) X(N_FOR) X(N_REM)    \
    X(N_REMFROM) X(N_INT) X(N_AND) X(N_OR) X(N_NOT) X(N_LIST) X(N_CALL) X(N_EXIT)
// clang-format on

// Node kinds; the codes are their positions in the list (N_SEQUENCE 0 ... N_EXIT 69).
enum NodeKind : int32_t {
#define SCRIPT_NODE_ENUM(name) name,
    SCRIPT_NODE_LIST(SCRIPT_NODE_ENUM)
#undef SCRIPT_NODE_ENUM
        nodeKindCount
};
static_assert(N_SLEEP == 8 && N_STATUS == 29 && N_VAR == 49 && N_FOR == 60 && N_EXIT == 69,
              "node kind codes are part of the tree's format");

// "N_SEQUENCE" for 0 ...; "?" outside the list.
const char* nodeKindName(int32_t kind);

enum SymbolType : int32_t { SYM_VARIABLE = 0, SYM_ARRAY = 2, SYM_FUNCTION = 3 };

// Arrays never get more elements than this: every index up to it is exactly
// representable as a float, and a larger request would only exhaust memory.
constexpr int32_t maxArraySize = 1 << 24;

struct Symbol {
    char* name;         // identifier text, owned by the script's arena
    float value;        // value of a plain variable
    int32_t type;       // SymbolType
    Symbol* next;       // next symbol in creation order
    float* arrayData;   // element storage of an array (heap), null for other symbols
    int32_t arraySize;  // number of usable elements of arrayData
    Symbol** params;    // parameters of a function, in declaration order
    int32_t paramCount;
    int32_t paramCapacity;
    Symbol* scope;  // the function whose definition named it, or null for global
};

struct SyntaxNode {
    int32_t kind;  // NodeKind
    float value;   // result of the last evaluation; the literal for N_NUM
    Symbol* symbol;
    SyntaxNode* child[5];
    // Where a scene or registry statement names its command, class or file
    // (1-based; 0 for other nodes): runtime messages and the checker cite it.
    int32_t line;
    int32_t column;
};

// Bump allocator for nodes, symbols and names: everything is freed at once.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();
    // Zero-filled memory aligned for any of the records above; null when
    // memory runs out (the arena keeps what it had).
    void* allocate(size_t size);

private:
    struct Block;
    Block* blocks_ = nullptr;
    size_t used_ = 0;
    size_t capacity_ = 0;
};

// One parsed script: its tree, its symbols and its error count.
struct ParsedScript {
    SyntaxNode* root = nullptr;  // null only when the parse stopped before the end
    int32_t errors = 0;          // syntax and arity errors
    // What the parse reported, as printed: each message with its detail
    // lines (the source line and a caret under the column), cut when full.
    char errorLog[2048] = {};
    // Where the first error was found (1-based; 0 without an error).
    int32_t errorLine = 0;
    int32_t errorColumn = 0;
    // Each error and warning as a checker shows it: where, and what in a few
    // words ("syntax error", "wrong number of arguments ..."); the first
    // ones only, when there are more than fit.
    struct Finding {
        int32_t line;
        int32_t column;
        bool warning;
        char message[160];
    };
    Finding findings[32] = {};
    int32_t findingCount = 0;
    Symbol* symbols = nullptr;  // head of the symbol list, in creation order
    Symbol* lastSymbol = nullptr;
    Arena arena;

    struct Key {
        std::string_view name;
        const Symbol* scope;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(k.name) ^ (reinterpret_cast<uintptr_t>(k.scope) >> 4);
        }
    };
    std::unordered_map<Key, Symbol*, KeyHash> index;  // (name, scope) -> symbol

    ~ParsedScript();  // frees array storage; the arena frees the rest
};

// The symbol named `name` in `scope` (null: global), or null. Names are case-sensitive.
Symbol* lookupSymbol(const ParsedScript& script, std::string_view name, const Symbol* scope);
// lookupSymbol, creating the symbol (value 0, plain variable) at the end of the list when absent.
// Null when memory runs out; the list and the index are then as they were.
Symbol* resolveSymbol(ParsedScript& script, std::string_view name, const Symbol* scope);
// A new node with value 0, no symbol and the given children; null when memory runs out.
SyntaxNode* newNode(ParsedScript& script, int32_t kind, SyntaxNode* c0 = nullptr, SyntaxNode* c1 = nullptr,
                    SyntaxNode* c2 = nullptr, SyntaxNode* c3 = nullptr, SyntaxNode* c4 = nullptr);
// Gives the symbol fresh, zero-filled storage for `requested` elements (the
// declared size truncated; negative sizes give none, sizes above
// maxArraySize are cut to it) and makes it an array. Earlier storage is freed.
// False when memory runs out; the symbol is then as it was.
bool declareArray(Symbol& symbol, int32_t requested);
// Appends a parameter to a function's list. False when memory runs out; the
// list is then as it was.
bool appendParam(ParsedScript& script, Symbol& function, Symbol* param);

// The command category (script/command.h) of a scene or registry statement
// node of kind `kind`, or -1 for any other node.
int commandCategoryOf(int32_t kind);
