// Syntax tree and symbol table; see syntax.h.
#include "script/syntax.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "script/command.h"
#include "script/tokens.h"

namespace {
// Supplies the storage and bookkeeping behind a parsed script, along with printable names for node
// kinds and tokens. Nodes, symbols, identifier text and parameter lists are carved from the
// script's arena and go away with it, while array elements live on the heap and are freed by the
// ParsedScript destructor. A symbol is reachable in two ways, through the hash index by name and
// scope and through the linked list in creation order, and resolveSymbol keeps the two in step.
// Functions that allocate report exhausted memory by null or false.
const char* const nodeKindNames[] = {
#define SCRIPT_NODE_NAME(name) #name,
    SCRIPT_NODE_LIST(SCRIPT_NODE_NAME)
#undef SCRIPT_NODE_NAME
};
// nodeKindName checks a kind against nodeKindCount alone before indexing, so the table must have
// exactly that many entries.
static_assert(sizeof nodeKindNames / sizeof nodeKindNames[0] == nodeKindCount);

struct TokenName {
    int code;
    const char* name;
};
// Indexed by code minus firstTokenCode, so entries must stay in code order: T_IF is 259 and sits
// at 259 - 258 = 1.
const TokenName tokenNames[] = {
#define SCRIPT_TOKEN_NAME(name, code) {code, #name},
    SCRIPT_TOKEN_LIST(SCRIPT_TOKEN_NAME)
#undef SCRIPT_TOKEN_NAME
};
static_assert(sizeof tokenNames / sizeof tokenNames[0] == lastTokenCode - firstTokenCode + 1,
              "token codes are consecutive");

// Enters the symbol into the index. The index is a standard container, which
// throws when memory runs out; the throw ends here. False then, with the
// index as it was.
bool indexSymbol(ParsedScript& script, Symbol* s, size_t nameLength) {
    try {
        // The key views the arena copy of the name, not the caller's text, because it must stay
        // readable for as long as the index holds it.
        script.index.emplace(ParsedScript::Key{std::string_view(s->name, nameLength), s->scope}, s);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
}  // namespace

const char* nodeKindName(int32_t kind) {
    return kind >= 0 && kind < nodeKindCount ? nodeKindNames[kind] : "?";
}

const char* tokenName(int code) {
    // Code 0 lies below the table's range, so it is answered before the range check would turn it
    // into "?".
    if (code == T_END) return "T_END";
    if (code < firstTokenCode || code > lastTokenCode) return "?";
    return tokenNames[code - firstTokenCode].name;
}

// Header at the start of each malloc'd block; the memory handed out follows it.
struct Arena::Block {
    Block* next;
};

Arena::~Arena() {
    while (blocks_) {
        Block* next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
}

void* Arena::allocate(size_t size) {
    constexpr size_t align = alignof(std::max_align_t);
    // Rounded up so that the first byte after the header is itself aligned; an 8-byte header with
    // 16-byte alignment takes 16.
    constexpr size_t header = (sizeof(Block) + align - 1) / align * align;
    constexpr size_t blockSize = 64 * 1024;
    size = (size + align - 1) / align * align;
    // Both counters start at 0, so the first nonzero request opens a block. What is left of the
    // previous block is given up.
    if (used_ + size > capacity_) {
        // A request too big for a standard block gets one of its own size.
        size_t capacity = size > blockSize - header ? size : blockSize - header;
        auto* block = static_cast<Block*>(std::malloc(header + capacity));
        if (!block) return nullptr;
        block->next = blocks_;
        blocks_ = block;
        used_ = 0;
        capacity_ = capacity;
    }
    unsigned char* p = reinterpret_cast<unsigned char*>(blocks_) + header + used_;
    used_ += size;
    // malloc leaves old bytes behind. newNode and resolveSymbol count on zeros for the fields they
    // don't set, and resolveSymbol for the terminator of the name.
    std::memset(p, 0, size);
    return p;
}

ParsedScript::~ParsedScript() {
    // Runs while the arena member is still alive, so the symbols can be read. For symbols without
    // an array, free gets null and does nothing.
    for (Symbol* s = symbols; s; s = s->next) std::free(s->arrayData);
}

// Looks in exactly the given scope; a name missing from a function's scope is not searched for
// among the globals.
Symbol* lookupSymbol(const ParsedScript& script, std::string_view name, const Symbol* scope) {
    auto found = script.index.find(ParsedScript::Key{name, scope});
    return found == script.index.end() ? nullptr : found->second;
}

Symbol* resolveSymbol(ParsedScript& script, std::string_view name, const Symbol* scope) {
    if (Symbol* s = lookupSymbol(script, name, scope)) return s;
    // What is taken from the arena before a failure stays unused in it.
    auto* s = static_cast<Symbol*>(script.arena.allocate(sizeof(Symbol)));
    char* text = s ? static_cast<char*>(script.arena.allocate(name.size() + 1)) : nullptr;
    if (!text) return nullptr;
    std::memcpy(text, name.data(), name.size());
    s->name = text;
    s->type = SYM_VARIABLE;
    s->scope = const_cast<Symbol*>(scope);
    // The last step that can fail, done before linking, so a failure leaves the list untouched.
    if (!indexSymbol(script, s, name.size())) return nullptr;
    if (script.lastSymbol)
        script.lastSymbol->next = s;
    else
        script.symbols = s;
    script.lastSymbol = s;
    return s;
}

SyntaxNode* newNode(ParsedScript& script, int32_t kind, SyntaxNode* c0, SyntaxNode* c1, SyntaxNode* c2,
                    SyntaxNode* c3, SyntaxNode* c4) {
    auto* n = static_cast<SyntaxNode*>(script.arena.allocate(sizeof(SyntaxNode)));
    if (!n) return nullptr;
    n->kind = kind;
    n->child[0] = c0;
    n->child[1] = c1;
    n->child[2] = c2;
    n->child[3] = c3;
    n->child[4] = c4;
    return n;
}

bool declareArray(Symbol& symbol, int32_t requested) {
    // For example, -5 becomes 0 and 20000000 becomes 16777216.
    int32_t size = requested < 0 ? 0 : requested > maxArraySize ? maxArraySize : requested;
    // At least one element is allocated so that even an empty array has storage
    // and counts as an array; its size still makes every index out of range.
    auto* data = static_cast<float*>(std::calloc(size > 0 ? size : 1, sizeof(float)));
    if (!data) return false;
    // Freed after the new storage is secured, so a failed allocation leaves the old array usable.
    std::free(symbol.arrayData);
    symbol.arrayData = data;
    symbol.arraySize = size;
    symbol.type = SYM_ARRAY;
    return true;
}

bool appendParam(ParsedScript& script, Symbol& function, Symbol* param) {
    if (function.paramCount == function.paramCapacity) {
        // Capacity goes 4, 8, 16: the fifth parameter finds 4 of 4 used, moves to an array of 8
        // and leaves the old one unused in the arena.
        int32_t capacity = function.paramCapacity ? function.paramCapacity * 2 : 4;
        auto* grown = static_cast<Symbol**>(script.arena.allocate(sizeof(Symbol*) * capacity));
        if (!grown) return false;
        if (function.paramCount) std::memcpy(grown, function.params, sizeof(Symbol*) * function.paramCount);
        function.params = grown;
        function.paramCapacity = capacity;
    }
    function.params[function.paramCount++] = param;
    return true;
}

int commandCategoryOf(int32_t kind) {
    switch (kind) {
        case N_SCENE:
            return CATEGORY_SCENE;
        case N_OBJECT:
            return CATEGORY_OBJECT;
        case N_TEXGFX:
            return CATEGORY_TEXGFX;
        case N_WATER:
            return CATEGORY_WATER;
        case N_PARTICLE:
            return CATEGORY_PARTICLE;
        case N_FLARE:
            return CATEGORY_FLARE;
        case N_LIGHT:
            return CATEGORY_LIGHT;
        case N_SKYBOX:
            return CATEGORY_SKYBOX;
        case N_FRAMER:
            return CATEGORY_FRAMER;
        case N_DEFORM:
            return CATEGORY_DEFORM;
        case N_RADIO:
            return CATEGORY_RADIO;
        case N_BLOOM:
            return CATEGORY_BLOOM;
        case N_BLUR:
            return CATEGORY_BLUR;
        case N_SHADOW:
            return CATEGORY_SHADOW;
        case N_CSG:
            return CATEGORY_CSG;
        case N_FLUIDE:
            return CATEGORY_FLUIDE;
        case N_GLOW:
            return CATEGORY_GLOW;
        case N_LOAD:
            return CATEGORY_LOAD;
        case N_DELETE:
            return CATEGORY_DELETE;
        case N_NEW:
            return CATEGORY_NEW;
        case N_STATUS:
            return CATEGORY_STATUS;
        default:
            return -1;
    }
}
