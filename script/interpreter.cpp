// The script interpreter; see interpreter.h.
//
// Translation. Every node's result lives where the tree says: in the node's
// `value` field, or for a plain variable in its symbol's `value`. An
// instruction reads its operands through pointers to those fields and writes
// its node's field, so a parent reads what its children left, as in a walk of
// the tree. These shortcuts keep the hot paths short and stay faithful:
//  - A plain variable operand is read straight from its symbol, unless code
//    that runs after it and before its parent could store into a variable;
//    then it is first copied into its node (the value it had when "evaluated").
//  - A compound assignment or ++/-- on an array element evaluates its index
//    twice, side effects included. When the index has no side effects and
//    nothing in between can store, one evaluation gives the same element;
//    otherwise the index code becomes a subroutine called twice.
//  - A condition (of if, while, for, and the operands of && || ! inside one)
//    becomes jumps taken on its truth; an && or || whose right operand is
//    pure jumps as soon as its left operand decides. The nodes of such a
//    condition keep no value: only variables, elements and commands are seen.
//  - An arithmetic step whose operand is another arithmetic step or an
//    element read, int() of an arithmetic step, and a comparison of an
//    arithmetic step in a condition each run as one instruction; the inner
//    step's node keeps no value either. A loop body's last step on the
//    variable its condition tests may take the back-edge itself.
// The translator walks the tree with an explicit stack, and the instruction
// loop has none, so no script that parses can exhaust the native stack.
#include "script/interpreter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "core/numbers.h"
#include "platform/platform.h"

namespace {

// The instruction set; the run loop's label table follows the same list.
// clang-format off
#define SCRIPT_OP_LIST(X)                                                                   \
    X(HALT) X(JMP) X(GOSUB) X(RET)                                                          \
    /* forward jumps: taken when a value is false or true (JFI and JTI: its integer   */    \
    /* truth, as && || ! see it), or when a comparison fails or holds                  */    \
    X(JF) X(JT) X(JFI) X(JTI)                                                               \
    X(JF_EQ) X(JF_NE) X(JF_GT) X(JF_LT) X(JF_GE) X(JF_LE)                                   \
    X(JT_EQ) X(JT_NE) X(JT_GT) X(JT_LT) X(JT_GE) X(JT_LE)                                   \
    /* the same jumps as loop back-edges, in the same order */                              \
    X(LOOP_F) X(LOOP_T) X(LOOP_FI) X(LOOP_TI)                                               \
    X(LOOP_F_EQ) X(LOOP_F_NE) X(LOOP_F_GT) X(LOOP_F_LT) X(LOOP_F_GE) X(LOOP_F_LE)           \
    X(LOOP_T_EQ) X(LOOP_T_NE) X(LOOP_T_GT) X(LOOP_T_LT) X(LOOP_T_GE) X(LOOP_T_LE)           \
    /* a for loop's "v++" or "v--" step fused with its back-edge */                         \
    X(INC_LOOP_EQ) X(INC_LOOP_NE) X(INC_LOOP_GT) X(INC_LOOP_LT) X(INC_LOOP_GE)              \
    X(INC_LOOP_LE) X(DEC_LOOP_EQ) X(DEC_LOOP_NE) X(DEC_LOOP_GT) X(DEC_LOOP_LT)              \
    X(DEC_LOOP_GE) X(DEC_LOOP_LE)                                                           \
    /* an arithmetic step stored in a variable, then the loop test of that variable */     \
    X(ADD_LOOP_EQ) X(ADD_LOOP_NE) X(ADD_LOOP_GT) X(ADD_LOOP_LT) X(ADD_LOOP_GE) X(ADD_LOOP_LE)\
    X(SUB_LOOP_EQ) X(SUB_LOOP_NE) X(SUB_LOOP_GT) X(SUB_LOOP_LT) X(SUB_LOOP_GE) X(SUB_LOOP_LE)\
    X(MUL_LOOP_EQ) X(MUL_LOOP_NE) X(MUL_LOOP_GT) X(MUL_LOOP_LT) X(MUL_LOOP_GE) X(MUL_LOOP_LE)\
    X(DIV_LOOP_EQ) X(DIV_LOOP_NE) X(DIV_LOOP_GT) X(DIV_LOOP_LT) X(DIV_LOOP_GE) X(DIV_LOOP_LE)\
    /* a comparison of an arithmetic step with a value, and its jump (flags) */             \
    X(CJ_ADD_EQ) X(CJ_ADD_NE) X(CJ_ADD_GT) X(CJ_ADD_LT) X(CJ_ADD_GE) X(CJ_ADD_LE)           \
    X(CJ_SUB_EQ) X(CJ_SUB_NE) X(CJ_SUB_GT) X(CJ_SUB_LT) X(CJ_SUB_GE) X(CJ_SUB_LE)           \
    X(CJ_MUL_EQ) X(CJ_MUL_NE) X(CJ_MUL_GT) X(CJ_MUL_LT) X(CJ_MUL_GE) X(CJ_MUL_LE)           \
    X(CJ_DIV_EQ) X(CJ_DIV_NE) X(CJ_DIV_GT) X(CJ_DIV_LT) X(CJ_DIV_GE) X(CJ_DIV_LE)           \
    X(CJ_REM_EQ) X(CJ_REM_NE) X(CJ_REM_GT) X(CJ_REM_LT) X(CJ_REM_GE) X(CJ_REM_LE)           \
    X(MOV) X(ADD) X(SUB) X(MUL) X(DIV) X(REM) X(NEG) X(INT) X(NOT) X(AND) X(OR)             \
    X(EQ) X(NE) X(GT) X(LT) X(GE) X(LE)                                                     \
    /* two arithmetic steps: LF_o_i is (a i b) o c, RF_o_i is a o (b i c) */                \
    X(LF_ADD_ADD) X(LF_ADD_SUB) X(LF_ADD_MUL) X(LF_ADD_DIV)                                 \
    X(LF_SUB_ADD) X(LF_SUB_SUB) X(LF_SUB_MUL) X(LF_SUB_DIV)                                 \
    X(LF_MUL_ADD) X(LF_MUL_SUB) X(LF_MUL_MUL) X(LF_MUL_DIV)                                 \
    X(LF_DIV_ADD) X(LF_DIV_SUB) X(LF_DIV_MUL) X(LF_DIV_DIV)                                 \
    X(RF_ADD_ADD) X(RF_ADD_SUB) X(RF_ADD_MUL) X(RF_ADD_DIV)                                 \
    X(RF_SUB_ADD) X(RF_SUB_SUB) X(RF_SUB_MUL) X(RF_SUB_DIV)                                 \
    X(RF_MUL_ADD) X(RF_MUL_SUB) X(RF_MUL_MUL) X(RF_MUL_DIV)                                 \
    X(RF_DIV_ADD) X(RF_DIV_SUB) X(RF_DIV_MUL) X(RF_DIV_DIV)                                 \
    /* an element read and a value: EL_o is element o value, ER_o value o element */        \
    X(EL_ADD) X(EL_SUB) X(EL_MUL) X(EL_DIV) X(ER_ADD) X(ER_SUB) X(ER_MUL) X(ER_DIV)         \
    /* int() of an arithmetic step */                                                       \
    X(INT_ADD) X(INT_SUB) X(INT_MUL) X(INT_DIV)                                             \
    X(SIN) X(COS) X(TAN) X(ASIN) X(ACOS) X(ATAN) X(SQRT)                                    \
    X(TIME) X(RAND0) X(RAND2) X(LOADIDX)                                                    \
    X(ASSIGN_VAR) X(ASSIGN_IDX) X(STORE_VAR) X(STORE_IDX)                                   \
    X(ADDTO_VAR) X(SUBFROM_VAR) X(MULBY_VAR) X(DIVBY_VAR) X(REMFROM_VAR)                    \
    X(ADDTO_IDX) X(SUBFROM_IDX) X(MULBY_IDX) X(DIVBY_IDX) X(REMFROM_IDX)                    \
    X(INC_VAR) X(DEC_VAR) X(INC_IDX) X(DEC_IDX)                                             \
    X(SLEEP) X(COMMAND) X(REGISTRY) X(PRINT) X(EXIT)
// clang-format on

enum Op : uint8_t {
#define SCRIPT_OP_ENUM(name) OP_##name,
    SCRIPT_OP_LIST(SCRIPT_OP_ENUM)
#undef SCRIPT_OP_ENUM
        opCount
};

// A forward conditional jump plus this is the same jump as a loop back-edge.
constexpr int loopOffset = OP_LOOP_F - OP_JF;
static_assert(OP_JT_LE + loopOffset == OP_LOOP_T_LE && OP_JT_LE + 1 == OP_LOOP_F);
static_assert(OP_RF_DIV_DIV - OP_LF_ADD_ADD == 31);
static_assert(OP_CJ_REM_LE - OP_CJ_ADD_EQ == 29);
static_assert(OP_DIV_LOOP_LE - OP_ADD_LOOP_EQ == 23 && OP_DIV - OP_ADD == 3);

// 0 +, 1 -, 2 *, 3 /: the order of N_ADD ... N_DIV and of the fused operations.
template <int k>
inline float arithmetic(float x, float y) {
    if constexpr (k == 0) return x + y;
    if constexpr (k == 1) return x - y;
    if constexpr (k == 2) return x * y;
    return x / y;
}

// Flags of a CJ_ instruction: jump when the comparison holds (else when it
// fails); the jump is a loop back-edge; first add 1 (or -1) to the variable
// value at d (a for loop's "v++" or "v--").
enum JumpFlag : uint8_t { JUMP_ON_TRUE = 1, JUMP_BACK = 2, STEP_UP = 4, STEP_DOWN = 8 };

struct Instr {
    Op op;
    uint8_t flags;   // JumpFlag bits of a CJ_ instruction
    int32_t target;  // jump target, or the index of a command site
    float* d;        // result
    float* a;
    float* b;
    union {
        Symbol* sym;
        float* c;  // third operand of a fused arithmetic step
    };
};

struct CommandSite {
    float* operand[5];  // index, then args; null where the statement gave none
    const Symbol* name;
    uint8_t category;
    int32_t line;  // of the statement's name in the script
};

inline bool truthy(float v) { return v != 0.0f; }  // NaN counts as true

inline float readElement(const Symbol* s, float index) {
    int32_t i = truncToInt(index);
    return static_cast<uint32_t>(i) < static_cast<uint32_t>(s->arraySize) ? s->arrayData[i] : 0.0f;
}

inline void writeElement(Symbol* s, float index, float v) {
    int32_t i = truncToInt(index);
    if (static_cast<uint32_t>(i) < static_cast<uint32_t>(s->arraySize)) s->arrayData[i] = v;
}

inline float remainder(float a, float b) {
    return static_cast<float>(intRemainder(truncToInt(a), truncToInt(b)));
}

// lo + (r mod (hi - lo + 1)) in the 32-bit wrapping arithmetic of the
// original; a divisor of 0 (hi = lo - 1) yields lo.
inline float randomBetween(float low, float high, uint32_t& state) {
    int32_t lo = truncToInt(low);
    int32_t r = nextRandom(state);
    int32_t hi = truncToInt(high);
    auto span = static_cast<int32_t>(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u);
    if (span == 0) return static_cast<float>(lo);
    int32_t offset = r % span;
    return static_cast<float>(
        static_cast<int32_t>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(offset)));
}

bool isComparison(int32_t kind) { return kind >= N_EQUAL && kind <= N_LTE; }

bool isArithmetic(int32_t kind) { return kind >= N_ADD && kind <= N_DIV; }

// Position of + - * / % in the CJ_ rows, or -1.
int comparedStep(const SyntaxNode* n) {
    if (isArithmetic(n->kind)) return n->kind - N_ADD;
    return n->kind == N_REM ? 4 : -1;
}
static_assert(N_SUB == N_ADD + 1 && N_MUL == N_ADD + 2 && N_DIV == N_ADD + 3);

// "-literal": folded into its node's value before the script runs.
bool isNegatedLiteral(const SyntaxNode* n) {
    return n->kind == N_NEG && n->child[0] && n->child[0]->kind == N_NUM;
}

bool isCompound(int32_t kind) {
    return kind == N_ADDTO || kind == N_SUBFROM || kind == N_MULBY || kind == N_DIVBY || kind == N_REMFROM;
}

bool isSceneStatement(int32_t kind) {
    return (kind >= N_OBJECT && kind <= N_FRAMER) || kind == N_TEXGFX || kind == N_PARTICLE ||
           kind == N_RADIO;
}

uint8_t sceneCategory(int32_t kind) {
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
            assert(false && "not a command statement");
            return CATEGORY_FREE;
    }
}

// The arithmetic behind a compound assignment.
Op compoundOp(int32_t kind) {
    switch (kind) {
        case N_ADDTO:
            return OP_ADD;
        case N_SUBFROM:
            return OP_SUB;
        case N_MULBY:
            return OP_MUL;
        case N_DIVBY:
            return OP_DIV;
        default:
            return OP_REM;
    }
}

int compoundIndex(int32_t kind) {
    switch (kind) {
        case N_ADDTO:
            return 0;
        case N_SUBFROM:
            return 1;
        case N_MULBY:
            return 2;
        case N_DIVBY:
            return 3;
        default:
            return 4;
    }
}

// A read that takes the symbol's own value: a plain variable, a name of a
// variable with an index (the index is ignored), or an array name without one.
bool isScalarRead(const SyntaxNode* n) { return n->kind == N_VAR && !(n->symbol->arrayData && n->child[0]); }

bool isElementTarget(const SyntaxNode* target) { return target->symbol->arrayData && target->child[0]; }

bool isElementRead(const SyntaxNode* n) { return n->kind == N_VAR && !isScalarRead(n); }

}  // namespace

struct ScriptMachine {
    ParsedScript* script = nullptr;
    std::vector<Instr> code;
    std::vector<CommandSite> sites;
    std::vector<int32_t> returns;  // return addresses of index subroutines
    uint32_t randomState = 0;
    float one = 1.0f;
    int32_t sendingLine = 0;  // script line of the command being sent
};

namespace {

class Translator {
public:
    explicit Translator(ScriptMachine& m) : m_(m) {}

    void translate(SyntaxNode* root) {
        prepare(root);
        push(root, STMT);
        while (!tasks_.empty()) {
            size_t at = tasks_.size() - 1;
            Task t = tasks_[at];
            if (step(t)) {
                assert(tasks_.size() == at + 1 && "a finished task pushed children");
                tasks_.pop_back();
            } else {
                tasks_[at] = t;
            }
        }
        emit(OP_HALT);
    }

private:
    enum Mode : uint8_t { STMT, VALUE, COND, SEQUENCE };
    enum Flag : uint8_t { HAS_STORE = 1, IMPURE = 2 };
    // COND: jump when the truth is true (else when false); the truth is that
    // of an integer (an operand of && || !) rather than "not 0".
    enum CondFlag : uint8_t { SENSE_TRUE = 1, INT_TRUTH = 2 };

    // Jumps whose target is not known yet, linked through their target
    // fields from head to tail (-1 ends the chain).
    struct Chain {
        int32_t head = -1;
        int32_t tail = -1;
    };

    struct Task {
        SyntaxNode* node;
        Mode mode;
        uint8_t phase;
        uint8_t count;  // operands in `list`, evaluated in order
        uint8_t snap;   // bit i: list[i] was copied into its node
        uint8_t plan;   // VALUE: 0 not chosen, 1 operands then one instruction, 2 own steps
        uint8_t cond;   // COND: CondFlag bits
        int32_t mark0;  // jump to patch, or position in statements_
        int32_t mark1;  // start of a loop body or subroutine, or end in statements_
        int32_t mark2;  // start in statements_
        SyntaxNode* list[5];
    };

    ScriptMachine& m_;
    std::vector<Task> tasks_;
    std::vector<SyntaxNode*> statements_;  // flattened statement lists being translated
    std::unordered_map<const SyntaxNode*, uint8_t> flags_;
    // The expression of the statement being translated whose result nobody
    // reads (an expression statement, a for loop's start or step).
    const SyntaxNode* unusedResult_ = nullptr;
    // The jumps left by the condition translated last.
    Chain pending_;
    // Arithmetic and int() nodes that absorb a child into a fused step: the
    // position (0 or 1) of an arithmetic child, or 2 plus that of an element
    // read.
    std::unordered_map<const SyntaxNode*, uint8_t> fused_;
    static constexpr uint8_t elementChild = 2;

    // Before translation: folds "-literal" and chooses the fused steps. An
    // arithmetic or int() node absorbs an arithmetic child that absorbed none
    // of its own (the right one first), else an arithmetic node absorbs an
    // element read; pairing from the leaves up
    // pairs as many as can be. An element read on the left is absorbed only
    // when the right operand cannot store, since the fused step reads the
    // element after the right operand's code.
    void prepare(SyntaxNode* root) {
        struct Visit {
            SyntaxNode* node;
            int next;
        };
        std::unordered_map<const SyntaxNode*, bool> absorbing;  // took part in a pair
        std::vector<Visit> stack{{root, 0}};
        while (!stack.empty()) {
            Visit& v = stack.back();
            if (v.next < 5) {
                if (SyntaxNode* c = v.node->child[v.next++]) stack.push_back({c, 0});
                continue;
            }
            SyntaxNode* n = v.node;
            stack.pop_back();
            if (isNegatedLiteral(n)) n->value = -n->child[0]->value;
            if (n->kind == N_INT && n->child[0] && isArithmetic(n->child[0]->kind) &&
                !absorbing.count(n->child[0])) {
                fused_[n] = 0;
                absorbing[n] = absorbing[n->child[0]] = true;
            }
            if (!isArithmetic(n->kind)) continue;
            for (int i = 1; i >= 0 && !absorbing.count(n); --i) {
                const SyntaxNode* c = n->child[i];
                if (c && isArithmetic(c->kind) && !absorbing.count(c)) {
                    fused_[n] = static_cast<uint8_t>(i);
                    absorbing[n] = absorbing[c] = true;
                }
            }
            for (int i = 1; i >= 0 && !absorbing.count(n); --i) {
                const SyntaxNode* c = n->child[i];
                if (c && isElementRead(c) && (i == 1 || !hasStore(n->child[1]))) {
                    fused_[n] = static_cast<uint8_t>(elementChild + i);
                    absorbing[n] = true;
                }
            }
        }
    }

    Chain single(int32_t jump) { return Chain{jump, jump}; }

    Chain join(Chain first, Chain second) {
        if (first.head < 0) return second;
        if (second.head < 0) return first;
        m_.code[first.tail].target = second.head;
        return Chain{first.head, second.tail};
    }

    // Points every jump of the chain at `to`; a jump back becomes a loop
    // back-edge, which charges the loop against the budget.
    void patch(int32_t head, int32_t to) {
        while (head >= 0) {
            Instr& jump = m_.code[head];
            int32_t next = jump.target;
            jump.target = to;
            if (to <= head && jump.op >= OP_CJ_ADD_EQ && jump.op <= OP_CJ_REM_LE)
                jump.flags |= JUMP_BACK;
            else if (to <= head)
                jump.op = static_cast<Op>(jump.op + loopOffset);
            head = next;
        }
    }

    void pushCondition(SyntaxNode* n, uint8_t cond) {
        pending_ = Chain{};
        push(n, COND);
        tasks_.back().cond = cond;
    }

    void push(SyntaxNode* n, Mode mode) {
        Task t{};
        t.node = n;
        t.mode = mode;
        t.mark0 = -1;
        tasks_.push_back(t);
    }

    int32_t emit(Op op, float* d = nullptr, float* a = nullptr, float* b = nullptr, Symbol* sym = nullptr,
                 int32_t target = -1) {
        m_.code.push_back(Instr{op, 0, target, d, a, b, {sym}});
        return static_cast<int32_t>(m_.code.size() - 1);
    }

    int32_t here() const { return static_cast<int32_t>(m_.code.size()); }

    // Whether evaluating the subtree may store into a variable (HAS_STORE) or
    // may give another result when evaluated again (IMPURE). Memoised; walks
    // the subtree with an explicit stack.
    uint8_t flagsOf(const SyntaxNode* root) {
        if (!root) return 0;
        if (auto f = flags_.find(root); f != flags_.end()) return f->second;
        struct Visit {
            const SyntaxNode* node;
            int next;
        };
        std::vector<Visit> stack{{root, 0}};
        while (!stack.empty()) {
            Visit& v = stack.back();
            if (v.next < 5) {
                const SyntaxNode* c = v.node->child[v.next++];
                if (c && !flags_.count(c)) stack.push_back({c, 0});
                continue;
            }
            const SyntaxNode* n = v.node;
            uint8_t f = 0;
            for (const SyntaxNode* c : n->child)
                if (c) f |= flags_[c];
            switch (n->kind) {
                case N_ASSIGN:
                case N_INC:
                case N_DEC:
                case N_ADDTO:
                case N_SUBFROM:
                case N_MULBY:
                case N_DIVBY:
                case N_REMFROM:
                    f |= HAS_STORE | IMPURE;
                    break;
                case N_TIME:
                case N_RANDOM:
                case N_LOAD:
                case N_DELETE:
                case N_NEW:
                case N_STATUS:
                    f |= IMPURE;
                    break;
                default:
                    break;
            }
            flags_[n] = f;
            stack.pop_back();
        }
        return flags_[root];
    }

    bool hasStore(const SyntaxNode* n) { return flagsOf(n) & HAS_STORE; }
    bool isPure(const SyntaxNode* n) { return !(flagsOf(n) & IMPURE); }

    static bool needsCode(const SyntaxNode* n) {
        return n->kind != N_NUM && n->kind != N_EMPTY && !isScalarRead(n) && !isNegatedLiteral(n);
    }

    static float* locationOf(SyntaxNode* n, bool copied) {
        return isScalarRead(n) && !copied ? &n->symbol->value : &n->value;
    }

    float* operand(const Task& t, int i) const { return locationOf(t.list[i], (t.snap >> i) & 1); }

    // Fills the operand list of a node whose operands are evaluated in order
    // and then combined by one instruction. False for nodes that need their
    // own sequence of steps.
    bool setOperands(Task& t) {
        SyntaxNode* n = t.node;
        auto add = [&](SyntaxNode* c) {
            if (c) t.list[t.count++] = c;
        };
        if (n->kind == N_ASSIGN) {
            SyntaxNode* target = n->child[0];
            add(n->child[1]);
            if (isElementTarget(target)) add(target->child[0]);
            return true;
        }
        if (n->kind == N_INC || n->kind == N_DEC) {
            SyntaxNode* target = n->child[0];
            if (!isElementTarget(target)) return true;
            if (!isPure(target->child[0])) return false;
            add(target->child[0]);
            return true;
        }
        if (isCompound(n->kind)) {
            SyntaxNode* target = n->child[0];
            SyntaxNode* value = n->child[1];
            if (hasStore(value)) return false;
            if (isElementTarget(target)) {
                if (!isPure(target->child[0])) return false;
                add(target->child[0]);
            }
            add(value);
            return true;
        }
        if (n->kind == N_VAR) {
            add(n->child[0]);  // reached only for element reads
            return true;
        }
        if (auto f = fused_.find(n); f != fused_.end()) {
            // The absorbed child's operands (an element's index) take its
            // place, in the same order.
            for (int i = 0; i < 2; ++i) {
                SyntaxNode* c = n->child[i];
                if (i == f->second) {
                    add(c->child[0]);
                    add(c->child[1]);
                } else if (i + elementChild == f->second) {
                    add(c->child[0]);
                } else {
                    add(c);
                }
            }
            return true;
        }
        for (SyntaxNode* c : n->child) add(c);
        return true;
    }

    // Evaluates the remaining operands of t; true once all are done.
    bool evaluateOperands(Task& t) {
        while (t.phase < t.count) {
            int i = t.phase++;
            SyntaxNode* c = t.list[i];
            if (needsCode(c)) {
                push(c, VALUE);
                return false;
            }
            if (isScalarRead(c)) {
                bool laterStore = false;
                for (int j = i + 1; j < t.count && !laterStore; ++j) laterStore = hasStore(t.list[j]);
                if (laterStore) {
                    emit(OP_MOV, &c->value, &c->symbol->value);
                    t.snap |= 1u << i;
                }
            }
        }
        return true;
    }

    bool step(Task& t) {
        SyntaxNode* n = t.node;
        if (!n) return true;
        switch (t.mode) {
            case SEQUENCE:
                return stepSequence(t);
            case COND:
                return stepCondition(t);
            case STMT:
                return stepStatement(t);
            case VALUE:
                return stepValue(t);
        }
        return true;
    }

    // A statement list is left-deep; it is flattened into statements_ and
    // translated one statement at a time.
    bool stepSequence(Task& t) {
        if (t.phase == 0) {
            t.phase = 1;
            size_t begin = statements_.size();
            const SyntaxNode* n = t.node;
            for (; n && n->kind == N_SEQUENCE; n = n->child[0])
                if (n->child[1]) statements_.push_back(n->child[1]);
            if (n) statements_.push_back(const_cast<SyntaxNode*>(n));
            std::reverse(statements_.begin() + begin, statements_.end());
            t.mark0 = t.mark2 = static_cast<int32_t>(begin);
            t.mark1 = static_cast<int32_t>(statements_.size());
        }
        if (t.mark0 < t.mark1) {
            push(statements_[t.mark0++], STMT);
            return false;
        }
        statements_.resize(t.mark2);
        return true;
    }

    bool stepStatement(Task& t) {
        SyntaxNode* n = t.node;
        switch (n->kind) {
            case N_SEQUENCE:
                t.mode = SEQUENCE;
                return stepSequence(t);
            case N_EMPTY:
            case N_ERRORSTMT:
            case N_NUM:
                return true;
            case N_EXPRSTMT:
                if (t.phase++ == 0 && n->child[0] && needsCode(n->child[0])) {
                    unusedResult_ = n->child[0];
                    push(n->child[0], VALUE);
                    return false;
                }
                return true;
            case N_IF:
                switch (t.phase++) {
                    case 0:
                        pushCondition(n->child[0], 0);
                        return false;
                    case 1:
                        t.mark0 = pending_.head;
                        push(n->child[1], STMT);
                        return false;
                    default:
                        patch(t.mark0, here());
                        return true;
                }
            case N_IFELSE:
                switch (t.phase++) {
                    case 0:
                        pushCondition(n->child[0], 0);
                        return false;
                    case 1:
                        t.mark0 = pending_.head;
                        push(n->child[1], STMT);
                        return false;
                    case 2:
                        t.mark1 = emit(OP_JMP);
                        patch(t.mark0, here());
                        push(n->child[2], STMT);
                        return false;
                    default:
                        m_.code[t.mark1].target = here();
                        return true;
                }
            case N_WHILE:
                switch (t.phase++) {
                    case 0:
                        t.mark0 = emit(OP_JMP);
                        t.mark1 = here();
                        push(n->child[1], STMT);
                        return false;
                    case 1:
                        m_.code[t.mark0].target = here();
                        pushCondition(n->child[0], SENSE_TRUE);
                        return false;
                    default:
                        closeLoop(t);
                        return true;
                }
            case N_FOR:
                switch (t.phase++) {
                    case 0:
                        unusedResult_ = n->child[0];
                        push(n->child[0], VALUE);
                        return false;
                    case 1:
                        t.mark0 = emit(OP_JMP);
                        t.mark1 = here();
                        push(n->child[3], STMT);
                        return false;
                    case 2:
                        if (fusesStep(n)) return false;
                        unusedResult_ = n->child[2];
                        push(n->child[2], VALUE);
                        return false;
                    case 3:
                        if (fusesStep(n)) emitFusedStep(n, t.mark1);
                        m_.code[t.mark0].target = here();
                        pushCondition(n->child[1], SENSE_TRUE);
                        return false;
                    default:
                        closeLoop(t);
                        return true;
                }
            case N_EXIT:
                emit(OP_EXIT);
                return true;
            default:
                // Sleep, scene statements and any expression: operands, then one instruction.
                t.mode = VALUE;
                return stepValue(t);
        }
    }

    // Points the jumps of a while or for loop's condition (in pending_) at
    // the body, which starts at t.mark1; t.mark0 is the jump that enters the
    // loop at its condition. When the body ends with an arithmetic step stored
    // into the variable that the condition, a single comparison with no code
    // of its own, tests first, that step takes the back-edge as well: a pass
    // runs one instruction fewer, and the condition runs only on entry and
    // after the step's test has failed (then failing again on the same values).
    void closeLoop(const Task& t) {
        int32_t test = pending_.head;
        int32_t last = test - 1;
        if (test >= 0 && pending_.tail == test && test == here() - 1 && m_.code[t.mark0].target == test &&
            last >= t.mark1) {
            const Instr& jump = m_.code[test];
            Instr& step = m_.code[last];
            if (jump.op >= OP_JT_EQ && jump.op <= OP_JT_LE && step.op >= OP_ADD && step.op <= OP_DIV &&
                step.d == jump.a) {
                step.op = static_cast<Op>(OP_ADD_LOOP_EQ + (step.op - OP_ADD) * 6 + (jump.op - OP_JT_EQ));
                step.c = jump.b;
                step.target = t.mark1;
            }
        }
        patch(pending_.head, t.mark1);
    }

    // A for loop whose step is "v++" or "v--" on a plain variable and whose
    // condition compares two operands that need no code, or an arithmetic
    // step of two such operands with one: the step and the test run as one
    // instruction at the end of the body. The condition that follows it
    // (entered from the loop's start) then only re-tests the same, unchanged
    // operands when the fused test has failed.
    static bool fusesStep(const SyntaxNode* forNode) {
        const SyntaxNode* step = forNode->child[2];
        const SyntaxNode* cond = forNode->child[1];
        if (!step || !cond || (step->kind != N_INC && step->kind != N_DEC) ||
            isElementTarget(step->child[0]) || !isComparison(cond->kind) || needsCode(cond->child[1]))
            return false;
        const SyntaxNode* left = cond->child[0];
        return !needsCode(left) ||
               (comparedStep(left) >= 0 && !needsCode(left->child[0]) && !needsCode(left->child[1]));
    }

    void emitFusedStep(SyntaxNode* forNode, int32_t body) {
        SyntaxNode* step = forNode->child[2];
        SyntaxNode* cond = forNode->child[1];
        SyntaxNode* left = cond->child[0];
        if (needsCode(left)) {
            int32_t at = emit(static_cast<Op>(OP_CJ_ADD_EQ + comparedStep(left) * 6 + (cond->kind - N_EQUAL)),
                              &step->child[0]->symbol->value, locationOf(left->child[0], false),
                              locationOf(left->child[1], false), nullptr, body);
            m_.code[at].c = locationOf(cond->child[1], false);
            m_.code[at].flags = JUMP_ON_TRUE | JUMP_BACK | (step->kind == N_INC ? STEP_UP : STEP_DOWN);
            return;
        }
        Op first = step->kind == N_INC ? OP_INC_LOOP_EQ : OP_DEC_LOOP_EQ;
        emit(static_cast<Op>(first + (cond->kind - N_EQUAL)), &step->value, locationOf(cond->child[0], false),
             locationOf(cond->child[1], false), step->child[0]->symbol, body);
    }

    // Code that jumps when the condition's truth is the task's sense and
    // falls through otherwise; its jumps are left in pending_. An && or ||
    // whose right operand is pure jumps as soon as its left operand decides
    // (skipping code that has no effect changes nothing); otherwise its value
    // is computed and tested.
    bool stepCondition(Task& t) {
        SyntaxNode* n = t.node;
        bool sense = t.cond & SENSE_TRUE;
        Op truthJump = t.cond & INT_TRUTH ? (sense ? OP_JTI : OP_JFI) : (sense ? OP_JT : OP_JF);
        if ((n->kind == N_AND || n->kind == N_OR) && isPure(n->child[1])) {
            // When the left operand's jump goes where the whole one does,
            // both chains join; otherwise the left one skips the right operand.
            bool joins = (n->kind == N_OR) == sense;
            bool leftSense = joins ? sense : !sense;
            switch (t.phase++) {
                case 0:
                    pushCondition(n->child[0], INT_TRUTH | (leftSense ? SENSE_TRUE : 0));
                    return false;
                case 1:
                    t.mark0 = pending_.head;
                    t.mark1 = pending_.tail;
                    pushCondition(n->child[1], INT_TRUTH | (sense ? SENSE_TRUE : 0));
                    return false;
                default:
                    if (joins)
                        pending_ = join(Chain{t.mark0, t.mark1}, pending_);
                    else
                        patch(t.mark0, here());
                    return true;
            }
        }
        if (n->kind == N_NOT) {
            if (t.phase++ == 0) {
                pushCondition(n->child[0], INT_TRUTH | (sense ? 0 : SENSE_TRUE));
                return false;
            }
            return true;
        }
        if (isComparison(n->kind) && comparedStep(n->child[0]) >= 0) {
            // (x op y) compared with z: x, y and z in order, then one jump.
            SyntaxNode* step = n->child[0];
            if (t.phase == 0) {
                t.list[t.count++] = step->child[0];
                t.list[t.count++] = step->child[1];
                t.list[t.count++] = n->child[1];
            }
            if (!evaluateOperands(t)) return false;
            int row = comparedStep(step);
            int32_t at = emit(static_cast<Op>(OP_CJ_ADD_EQ + row * 6 + (n->kind - N_EQUAL)), nullptr,
                              operand(t, 0), operand(t, 1));
            m_.code[at].c = operand(t, 2);
            m_.code[at].flags = sense ? JUMP_ON_TRUE : 0;
            pending_ = single(at);
            return true;
        }
        if (isComparison(n->kind)) {
            if (t.phase == 0) setOperands(t);
            if (!evaluateOperands(t)) return false;
            Op first = sense ? OP_JT_EQ : OP_JF_EQ;
            pending_ = single(
                emit(static_cast<Op>(first + (n->kind - N_EQUAL)), nullptr, operand(t, 0), operand(t, 1)));
            return true;
        }
        if (t.phase++ == 0 && needsCode(n)) {
            push(n, VALUE);
            return false;
        }
        pending_ = single(emit(truthJump, nullptr, locationOf(n, false)));
        return true;
    }

    bool stepValue(Task& t) {
        if (t.plan == 0) {
            if (!needsCode(t.node)) return true;
            t.plan = setOperands(t) ? 1 : 2;
        }
        if (t.plan == 2) return stepReadModifyWrite(t);
        if (!evaluateOperands(t)) return false;
        finish(t);
        return true;
    }

    // Compound assignments and ++/-- whose target is read, then (after the
    // value) stored, with the index evaluated for each access.
    bool stepReadModifyWrite(Task& t) {
        SyntaxNode* n = t.node;
        SyntaxNode* target = n->child[0];
        SyntaxNode* value = isCompound(n->kind) ? n->child[1] : nullptr;
        Symbol* sym = target->symbol;
        Op op = value ? compoundOp(n->kind) : n->kind == N_INC ? OP_ADD : OP_SUB;
        if (!isElementTarget(target)) {
            // A plain variable whose new value is computed by code that stores.
            if (t.phase == 0) {
                t.phase = 1;
                emit(OP_MOV, &target->value, &sym->value);
                push(value, VALUE);
                return false;
            }
            emit(op, &n->value, &target->value, locationOf(value, false));
            emit(OP_STORE_VAR, nullptr, &n->value, nullptr, sym);
            return true;
        }
        SyntaxNode* index = target->child[0];
        float* indexAt = locationOf(index, false);
        if (t.phase == 0) {
            t.phase = 1;
            t.mark0 = emit(OP_JMP);
            t.mark1 = here();  // the index subroutine
            if (needsCode(index)) {
                push(index, VALUE);
                return false;
            }
        }
        if (t.phase == 1) {
            t.phase = 2;
            emit(OP_RET);
            m_.code[t.mark0].target = here();
            emit(OP_GOSUB, nullptr, nullptr, nullptr, nullptr, t.mark1);
            emit(OP_LOADIDX, &target->value, indexAt, nullptr, sym);
            if (value) {
                if (needsCode(value)) {
                    push(value, VALUE);
                    return false;
                }
                if (isScalarRead(value) && hasStore(index)) {
                    emit(OP_MOV, &value->value, &value->symbol->value);
                    t.snap = 1;
                }
            }
        }
        emit(OP_GOSUB, nullptr, nullptr, nullptr, nullptr, t.mark1);
        float* amount = value ? locationOf(value, t.snap) : &m_.one;
        emit(op, &n->value, &target->value, amount);
        emit(OP_STORE_IDX, nullptr, &n->value, indexAt, sym);
        return true;
    }

    // "v = expression" whose own result is unused and whose value comes from
    // the instruction just emitted, one that only computes its result: that
    // instruction stores straight into the variable instead.
    bool storeInPlace(const SyntaxNode* assign) {
        const SyntaxNode* value = assign->child[1];
        if (assign != unusedResult_ || !needsCode(value) || m_.code.empty()) return false;
        Instr& last = m_.code.back();
        if (last.d != &value->value || last.op < OP_MOV || last.op > OP_LOADIDX) return false;
        last.d = &assign->child[0]->symbol->value;
        return true;
    }

    int32_t addSite(const Task& t, uint8_t category) {
        CommandSite site{};
        for (int i = 0; i < t.count; ++i) site.operand[i] = operand(t, i);
        site.name = t.node->symbol;
        site.category = category;
        site.line = t.node->line;
        m_.sites.push_back(site);
        return static_cast<int32_t>(m_.sites.size() - 1);
    }

    // The instruction that combines the evaluated operands of t.
    void finish(const Task& t) {
        SyntaxNode* n = t.node;
        float* d = &n->value;
        auto a = [&] { return operand(t, 0); };
        auto b = [&] { return operand(t, 1); };
        if (auto f = fused_.find(n); f != fused_.end()) {
            int outer = n->kind - N_ADD;
            if (n->kind == N_INT) {
                emit(static_cast<Op>(OP_INT_ADD + (n->child[0]->kind - N_ADD)), d, a(), b());
            } else if (f->second == elementChild) {
                emit(static_cast<Op>(OP_EL_ADD + outer), d, a(), b(), n->child[0]->symbol);
            } else if (f->second == elementChild + 1) {
                emit(static_cast<Op>(OP_ER_ADD + outer), d, b(), a(), n->child[1]->symbol);
            } else {
                const SyntaxNode* inner = n->child[f->second];
                Op first = f->second == 0 ? OP_LF_ADD_ADD : OP_RF_ADD_ADD;
                int32_t at = emit(static_cast<Op>(first + outer * 4 + (inner->kind - N_ADD)), d, a(), b());
                m_.code[at].c = operand(t, 2);
            }
            return;
        }
        switch (n->kind) {
            case N_ADD:
                emit(OP_ADD, d, a(), b());
                return;
            case N_SUB:
                emit(OP_SUB, d, a(), b());
                return;
            case N_MUL:
                emit(OP_MUL, d, a(), b());
                return;
            case N_DIV:
                emit(OP_DIV, d, a(), b());
                return;
            case N_REM:
                emit(OP_REM, d, a(), b());
                return;
            case N_AND:
                emit(OP_AND, d, a(), b());
                return;
            case N_OR:
                emit(OP_OR, d, a(), b());
                return;
            case N_EQUAL:
            case N_NEQUAL:
            case N_GT:
            case N_LT:
            case N_GTE:
            case N_LTE:
                emit(static_cast<Op>(OP_EQ + (n->kind - N_EQUAL)), d, a(), b());
                return;
            case N_NEG:
                emit(OP_NEG, d, a());
                return;
            case N_INT:
                emit(OP_INT, d, a());
                return;
            case N_NOT:
                emit(OP_NOT, d, a());
                return;
            case N_SIN:
            case N_COS:
            case N_TAN:
            case N_ASIN:
            case N_ACOS:
            case N_ATAN:
            case N_SQRT:
                emit(static_cast<Op>(OP_SIN + (n->kind - N_SIN)), d, a());
                return;
            case N_TIME:
                emit(OP_TIME, d);
                return;
            case N_RANDOM:
                if (t.count == 2)
                    emit(OP_RAND2, d, a(), b());
                else
                    emit(OP_RAND0, d);
                return;
            case N_VAR:
                if (t.count == 1) emit(OP_LOADIDX, d, a(), nullptr, n->symbol);
                return;
            case N_ASSIGN:
                if (t.count == 2)
                    emit(OP_ASSIGN_IDX, d, a(), b(), n->child[0]->symbol);
                else if (!storeInPlace(n))
                    emit(OP_ASSIGN_VAR, d, a(), nullptr, n->child[0]->symbol);
                return;
            case N_INC:
            case N_DEC: {
                bool inc = n->kind == N_INC;
                if (t.count == 1)
                    emit(inc ? OP_INC_IDX : OP_DEC_IDX, d, a(), nullptr, n->child[0]->symbol);
                else
                    emit(inc ? OP_INC_VAR : OP_DEC_VAR, d, nullptr, nullptr, n->child[0]->symbol);
                return;
            }
            case N_ADDTO:
            case N_SUBFROM:
            case N_MULBY:
            case N_DIVBY:
            case N_REMFROM: {
                int which = compoundIndex(n->kind);
                Symbol* sym = n->child[0]->symbol;
                if (t.count == 2)
                    emit(static_cast<Op>(OP_ADDTO_IDX + which), d, a(), b(), sym);
                else
                    emit(static_cast<Op>(OP_ADDTO_VAR + which), d, nullptr, a(), sym);
                return;
            }
            case N_SLEEP:
                emit(OP_SLEEP, nullptr, a());
                return;
            case N_PRINT:
                emit(OP_PRINT, nullptr, t.count == 1 ? a() : nullptr, nullptr, n->symbol);
                return;
            case N_LOAD:
            case N_DELETE:
            case N_NEW:
            case N_STATUS:
                emit(OP_REGISTRY, d, nullptr, nullptr, nullptr, addSite(t, sceneCategory(n->kind)));
                return;
            default:
                if (isSceneStatement(n->kind))
                    emit(OP_COMMAND, nullptr, nullptr, nullptr, nullptr, addSite(t, sceneCategory(n->kind)));
                // N_CALL, N_LIST, N_EMPTY, N_NUM: the operands were all there is.
                return;
        }
    }
};

}  // namespace

ScriptMachine* createMachine(ParsedScript& script) {
    assert(script.root && "only a script that parsed to its end can run");
    auto* m = new ScriptMachine;
    m->script = &script;
    Translator(*m).translate(script.root);
    return m;
}

void destroyMachine(ScriptMachine* machine) { delete machine; }

void seedRandom(ScriptMachine& machine, uint32_t seed) { machine.randomState = seed; }

size_t instructionCount(const ScriptMachine& machine) { return machine.code.size(); }

int32_t sendingLine(const ScriptMachine& machine) { return machine.sendingLine; }

RunEnd runScript(ScriptMachine& m, const ScriptHooks& hooks, int64_t budget) {
    // Loop back-edges charge the length of their loop against `credit`, calls
    // of index subroutines a constant; when it runs out the budget and
    // keepRunning are consulted.
    constexpr int64_t creditChunk = int64_t{1} << 20;
    constexpr int64_t gosubCharge = 8;
    int64_t remaining = budget < 0 ? INT64_MAX : budget;
    int64_t credit = remaining < creditChunk ? remaining : creditChunk;
    remaining -= credit;
    RunEnd why = RunEnd::finished;
    // False when the run must end (why says how).
    auto moreCredit = [&]() -> bool {
        if (hooks.keepRunning && !hooks.keepRunning(hooks.context)) {
            why = RunEnd::stopped;
            return false;
        }
        if (remaining <= 0) {
            why = RunEnd::budgetSpent;
            return false;
        }
        int64_t next = remaining < creditChunk ? remaining : creditChunk;
        credit += next;
        remaining -= next;
        return true;
    };

    // Threaded dispatch: every instruction ends with its own indirect jump.
    static const void* const labels[] = {
#define SCRIPT_OP_LABEL(name) &&L_##name,
        SCRIPT_OP_LIST(SCRIPT_OP_LABEL)
#undef SCRIPT_OP_LABEL
    };
    static_assert(sizeof labels / sizeof labels[0] == opCount);

    const Instr* const code = m.code.data();
    const Instr* ip = code;
    const Instr* in;
    m.returns.clear();

#define NEXT()                \
    do {                      \
        in = ip++;            \
        goto* labels[in->op]; \
    } while (0)
#define BACK_EDGE()                                  \
    do {                                             \
        credit -= (ip - code) - in->target;          \
        if (credit < 0 && !moreCredit()) return why; \
        ip = code + in->target;                      \
    } while (0)
#define BINARY(name, expr)            \
    L_##name : {                      \
        float a = *in->a, b = *in->b; \
        *in->d = (expr);              \
        NEXT();                       \
    }
#define UNARY(name, expr) \
    L_##name : {          \
        float a = *in->a; \
        *in->d = (expr);  \
        NEXT();           \
    }
#define JUMP_IF(name, test)               \
    L_##name : {                          \
        float a = *in->a;                 \
        if (test) ip = code + in->target; \
        NEXT();                           \
    }
#define LOOP_IF(name, test)    \
    L_##name : {               \
        float a = *in->a;      \
        if (test) BACK_EDGE(); \
        NEXT();                \
    }
#define COMPARISON_JUMPS(suffix, cmp)          \
    JUMP_IF(JF_##suffix, !(a cmp * in->b))     \
    JUMP_IF(JT_##suffix, a cmp * in->b)        \
    LOOP_IF(LOOP_F_##suffix, !(a cmp * in->b)) \
    LOOP_IF(LOOP_T_##suffix, a cmp * in->b)
#define FUSED(outer, inner, outerName, innerName)                         \
    L_LF_##outerName##_##innerName : {                                    \
        float v = arithmetic<inner>(*in->a, *in->b);                      \
        *in->d = arithmetic<outer>(v, *in->c);                            \
        NEXT();                                                           \
    }                                                                     \
    L_RF_##outerName##_##innerName : {                                    \
        float a = *in->a;                                                 \
        *in->d = arithmetic<outer>(a, arithmetic<inner>(*in->b, *in->c)); \
        NEXT();                                                           \
    }
#define STORE_LOOP(k, stepName, cmp, cmpName)    \
    L_##stepName##_LOOP_##cmpName : {            \
        float v = arithmetic<k>(*in->a, *in->b); \
        *in->d = v;                              \
        if (v cmp * in->c) BACK_EDGE();          \
        NEXT();                                  \
    }
#define STORE_LOOP_ROW(k, stepName) \
    STORE_LOOP(k, stepName, ==, EQ) \
    STORE_LOOP(k, stepName, !=, NE) \
    STORE_LOOP(k, stepName, >, GT)  \
    STORE_LOOP(k, stepName, <, LT)  \
    STORE_LOOP(k, stepName, >=, GE) \
    STORE_LOOP(k, stepName, <=, LE)
// a: the element's index, b: the other operand.
#define ELEMENT_STEP(k, name)                         \
    L_EL_##name : {                                   \
        float element = readElement(in->sym, *in->a); \
        *in->d = arithmetic<k>(element, *in->b);      \
        NEXT();                                       \
    }                                                 \
    L_ER_##name : {                                   \
        float element = readElement(in->sym, *in->a); \
        *in->d = arithmetic<k>(*in->b, element);      \
        NEXT();                                       \
    }
#define STEP_COMPARE(step, stepName, cmp, cmpName)                                           \
    L_CJ_##stepName##_##cmpName : {                                                          \
        if (in->flags & (STEP_UP | STEP_DOWN)) *in->d += in->flags & STEP_UP ? 1.0f : -1.0f; \
        float a = *in->a, b = *in->b;                                                        \
        bool holds = (step)cmp * in->c;                                                      \
        if (holds == ((in->flags & JUMP_ON_TRUE) != 0)) {                                    \
            if (in->flags & JUMP_BACK)                                                       \
                BACK_EDGE();                                                                 \
            else                                                                             \
                ip = code + in->target;                                                      \
        }                                                                                    \
        NEXT();                                                                              \
    }
#define STEP_COMPARE_ROW(step, stepName) \
    STEP_COMPARE(step, stepName, ==, EQ) \
    STEP_COMPARE(step, stepName, !=, NE) \
    STEP_COMPARE(step, stepName, >, GT)  \
    STEP_COMPARE(step, stepName, <, LT)  \
    STEP_COMPARE(step, stepName, >=, GE) \
    STEP_COMPARE(step, stepName, <=, LE)
#define FUSED_ROW(outer, outerName) \
    FUSED(outer, 0, outerName, ADD) \
    FUSED(outer, 1, outerName, SUB) \
    FUSED(outer, 2, outerName, MUL) \
    FUSED(outer, 3, outerName, DIV)
#define STEP_LOOP_IF(name, delta, cmp)      \
    L_##name : {                            \
        float v = in->sym->value + (delta); \
        in->sym->value = v;                 \
        *in->d = v;                         \
        float a = *in->a, b = *in->b;       \
        if (a cmp b) BACK_EDGE();           \
        NEXT();                             \
    }
#define COMPOUND_VAR(name, expr)              \
    L_##name : {                              \
        float a = in->sym->value, b = *in->b; \
        float v = (expr);                     \
        in->sym->value = v;                   \
        *in->d = v;                           \
        NEXT();                               \
    }
#define COMPOUND_IDX(name, expr)                           \
    L_##name : {                                           \
        float index = *in->a;                              \
        float a = readElement(in->sym, index), b = *in->b; \
        float v = (expr);                                  \
        writeElement(in->sym, index, v);                   \
        *in->d = v;                                        \
        NEXT();                                            \
    }

    NEXT();

L_HALT:
    return RunEnd::finished;
L_JMP:
    ip = code + in->target;
    NEXT();
L_GOSUB:
    // Nested index subroutines can double the work per level: calls are charged.
    credit -= gosubCharge;
    if (credit < 0 && !moreCredit()) return why;
    m.returns.push_back(static_cast<int32_t>(ip - code));
    ip = code + in->target;
    NEXT();
L_RET:
    ip = code + m.returns.back();
    m.returns.pop_back();
    NEXT();
    JUMP_IF(JF, !truthy(a))
    JUMP_IF(JT, truthy(a))
    JUMP_IF(JFI, truncToInt(a) == 0)
    JUMP_IF(JTI, truncToInt(a) != 0)
    LOOP_IF(LOOP_F, !truthy(a))
    LOOP_IF(LOOP_T, truthy(a))
    LOOP_IF(LOOP_FI, truncToInt(a) == 0)
    LOOP_IF(LOOP_TI, truncToInt(a) != 0)
    COMPARISON_JUMPS(EQ, ==)
    COMPARISON_JUMPS(NE, !=)
    COMPARISON_JUMPS(GT, >)
    COMPARISON_JUMPS(LT, <)
    COMPARISON_JUMPS(GE, >=)
    COMPARISON_JUMPS(LE, <=)
    STEP_LOOP_IF(INC_LOOP_EQ, 1.0f, ==)
    STEP_LOOP_IF(INC_LOOP_NE, 1.0f, !=)
    STEP_LOOP_IF(INC_LOOP_GT, 1.0f, >)
    STEP_LOOP_IF(INC_LOOP_LT, 1.0f, <)
    STEP_LOOP_IF(INC_LOOP_GE, 1.0f, >=)
    STEP_LOOP_IF(INC_LOOP_LE, 1.0f, <=)
    STEP_LOOP_IF(DEC_LOOP_EQ, -1.0f, ==)
    STEP_LOOP_IF(DEC_LOOP_NE, -1.0f, !=)
    STEP_LOOP_IF(DEC_LOOP_GT, -1.0f, >)
    STEP_LOOP_IF(DEC_LOOP_LT, -1.0f, <)
    STEP_LOOP_IF(DEC_LOOP_GE, -1.0f, >=)
    STEP_LOOP_IF(DEC_LOOP_LE, -1.0f, <=)
L_MOV:
    *in->d = *in->a;
    NEXT();
    BINARY(ADD, a + b)
    BINARY(SUB, a - b)
    BINARY(MUL, a * b)
    BINARY(DIV, a / b)
    BINARY(REM, remainder(a, b))
    UNARY(NEG, -a)
    UNARY(INT, static_cast<float>(truncToInt(a)))
    UNARY(NOT, truncToInt(a) == 0 ? 1.0f : 0.0f)
    BINARY(AND, truncToInt(a) != 0 && truncToInt(b) != 0 ? 1.0f : 0.0f)
    BINARY(OR, truncToInt(a) != 0 || truncToInt(b) != 0 ? 1.0f : 0.0f)
    BINARY(EQ, a == b ? 1.0f : 0.0f)
    BINARY(NE, a != b ? 1.0f : 0.0f)
    BINARY(GT, a > b ? 1.0f : 0.0f)
    BINARY(LT, a < b ? 1.0f : 0.0f)
    BINARY(GE, a >= b ? 1.0f : 0.0f)
    BINARY(LE, a <= b ? 1.0f : 0.0f)
    FUSED_ROW(0, ADD)
    FUSED_ROW(1, SUB)
    FUSED_ROW(2, MUL)
    FUSED_ROW(3, DIV)
    STORE_LOOP_ROW(0, ADD)
    STORE_LOOP_ROW(1, SUB)
    STORE_LOOP_ROW(2, MUL)
    STORE_LOOP_ROW(3, DIV)
    UNARY(INT_ADD, static_cast<float>(truncToInt(a + *in->b)))
    UNARY(INT_SUB, static_cast<float>(truncToInt(a - *in->b)))
    UNARY(INT_MUL, static_cast<float>(truncToInt(a * *in->b)))
    UNARY(INT_DIV, static_cast<float>(truncToInt(a / *in->b)))
    ELEMENT_STEP(0, ADD)
    ELEMENT_STEP(1, SUB)
    ELEMENT_STEP(2, MUL)
    ELEMENT_STEP(3, DIV)
    STEP_COMPARE_ROW(a + b, ADD)
    STEP_COMPARE_ROW(a - b, SUB)
    STEP_COMPARE_ROW(a * b, MUL)
    STEP_COMPARE_ROW(a / b, DIV)
    STEP_COMPARE_ROW(remainder(a, b), REM)
    UNARY(SIN, static_cast<float>(std::sin(static_cast<double>(a))))
    UNARY(COS, static_cast<float>(std::cos(static_cast<double>(a))))
    UNARY(TAN, static_cast<float>(std::tan(static_cast<double>(a))))
    UNARY(ASIN, static_cast<float>(std::asin(static_cast<double>(a))))
    UNARY(ACOS, static_cast<float>(std::acos(static_cast<double>(a))))
    UNARY(ATAN, static_cast<float>(std::atan(static_cast<double>(a))))
    UNARY(SQRT, static_cast<float>(std::sqrt(static_cast<double>(a))))
L_TIME:
    *in->d = static_cast<float>(platformTicks());
    NEXT();
L_RAND0:
    *in->d = static_cast<float>(nextRandom(m.randomState)) / 32767.0f;
    NEXT();
L_RAND2:
    *in->d = randomBetween(*in->a, *in->b, m.randomState);
    NEXT();
L_LOADIDX:
    *in->d = readElement(in->sym, *in->a);
    NEXT();
L_ASSIGN_VAR : {
    float v = *in->a;
    *in->d = v;
    in->sym->value = v;
    NEXT();
}
L_ASSIGN_IDX : {
    float v = *in->a;
    *in->d = v;
    writeElement(in->sym, *in->b, v);
    NEXT();
}
L_STORE_VAR:
    in->sym->value = *in->a;
    NEXT();
L_STORE_IDX:
    writeElement(in->sym, *in->b, *in->a);
    NEXT();
    COMPOUND_VAR(ADDTO_VAR, a + b)
    COMPOUND_VAR(SUBFROM_VAR, a - b)
    COMPOUND_VAR(MULBY_VAR, a * b)
    COMPOUND_VAR(DIVBY_VAR, a / b)
    COMPOUND_VAR(REMFROM_VAR, remainder(a, b))
    COMPOUND_IDX(ADDTO_IDX, a + b)
    COMPOUND_IDX(SUBFROM_IDX, a - b)
    COMPOUND_IDX(MULBY_IDX, a * b)
    COMPOUND_IDX(DIVBY_IDX, a / b)
    COMPOUND_IDX(REMFROM_IDX, remainder(a, b))
L_INC_VAR : {
    float v = in->sym->value + 1.0f;
    in->sym->value = v;
    *in->d = v;
    NEXT();
}
L_DEC_VAR : {
    float v = in->sym->value - 1.0f;
    in->sym->value = v;
    *in->d = v;
    NEXT();
}
L_INC_IDX:
L_DEC_IDX : {
    float index = *in->a;
    float v = readElement(in->sym, index) + (in->op == OP_INC_IDX ? 1.0f : -1.0f);
    writeElement(in->sym, index, v);
    *in->d = v;
    NEXT();
}
L_SLEEP : {
    int32_t ms = truncToInt(*in->a);
    if (ms > 0 && hooks.sleep) hooks.sleep(hooks.context, ms);
    NEXT();
}
L_COMMAND:
L_REGISTRY : {
    const CommandSite& site = m.sites[in->target];
    bool registry = in->op == OP_REGISTRY;
    Command c;
    if (registry) {
        c.index = site.operand[0] ? *site.operand[0] : -1.0f;
        if (site.operand[1]) c.args[0] = *site.operand[1];
    } else {
        if (site.operand[0]) c.index = *site.operand[0];
        for (int i = 1; i < 5; ++i)
            if (site.operand[i]) c.args[i - 1] = *site.operand[i];
    }
    setCommandName(c, site.name->name);
    c.category.store(site.category, std::memory_order_relaxed);
    int32_t result = 0;
    m.sendingLine = site.line;
    if (!hooks.send || !hooks.send(hooks.context, c, registry, &result)) return RunEnd::stopped;
    if (registry) *in->d = static_cast<float>(result);
    NEXT();
}
L_PRINT : {
    if (hooks.print) {
        char text[32];
        if (in->a) std::snprintf(text, sizeof text, "%g", static_cast<double>(*in->a));
        hooks.print(hooks.context, in->a ? text : in->sym ? in->sym->name : "");
    }
    NEXT();
}
L_EXIT:
    return RunEnd::exited;

#undef NEXT
#undef BACK_EDGE
#undef BINARY
#undef UNARY
#undef JUMP_IF
#undef LOOP_IF
#undef COMPARISON_JUMPS
#undef FUSED
#undef FUSED_ROW
#undef STEP_COMPARE
#undef STEP_COMPARE_ROW
#undef ELEMENT_STEP
#undef STORE_LOOP
#undef STORE_LOOP_ROW
#undef STEP_LOOP_IF
#undef COMPOUND_VAR
#undef COMPOUND_IDX
}
