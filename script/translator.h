// The translator from the syntax tree to instructions: its record, shared by
// the walk of the tree (translate.cpp), the fusion rules (fusion.cpp) and the
// proof of in-range indices (index_ranges.cpp).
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
//  - A compound assignment or ++/-- on a plain variable whose result nobody
//    reads is the step of its spelled-out form ("v += e" is "v = v + e", read
//    after e's code, which cannot store), so it fuses and takes back-edges
//    the same way.
//  - In the body of a counted for loop, an element indexed by the loop's
//    variable skips the range check when every value the loop gives that
//    variable lies in the array; an arithmetic step whose only use is to be
//    stored into such an element stores it there itself.
// The translator walks the tree with an explicit stack, and the instruction
// loop has none, so no script that parses can exhaust the native stack.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "script/instructions.h"

namespace scriptcode {

inline bool isComparison(int32_t kind) { return kind >= N_EQUAL && kind <= N_LTE; }

inline bool isArithmetic(int32_t kind) { return kind >= N_ADD && kind <= N_DIV; }

// Position of + - * / % in the CJ_ rows, or -1.
inline int comparedStep(const SyntaxNode* n) {
    if (isArithmetic(n->kind)) return n->kind - N_ADD;
    return n->kind == N_REM ? 4 : -1;
}
static_assert(N_SUB == N_ADD + 1 && N_MUL == N_ADD + 2 && N_DIV == N_ADD + 3);

// "-literal": folded into its node's value before the script runs.
inline bool isNegatedLiteral(const SyntaxNode* n) {
    return n->kind == N_NEG && n->child[0] && n->child[0]->kind == N_NUM;
}

inline bool isCompound(int32_t kind) {
    return kind == N_ADDTO || kind == N_SUBFROM || kind == N_MULBY || kind == N_DIVBY || kind == N_REMFROM;
}

inline bool isSceneStatement(int32_t kind) {
    return (kind >= N_OBJECT && kind <= N_FRAMER) || kind == N_TEXGFX || kind == N_PARTICLE ||
           kind == N_RADIO;
}

// A read that takes the symbol's own value: a plain variable, a name of a
// variable with an index (the index is ignored), or an array name without one.
inline bool isScalarRead(const SyntaxNode* n) {
    return n->kind == N_VAR && !(n->symbol->arrayData && n->child[0]);
}

inline bool isElementTarget(const SyntaxNode* target) {
    return target->symbol->arrayData && target->child[0];
}

inline bool isElementRead(const SyntaxNode* n) { return n->kind == N_VAR && !isScalarRead(n); }

class Translator {
public:
    explicit Translator(ScriptMachine& m) : m_(m) {}

    void translate(SyntaxNode* root);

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
    // The variables of the counted for loops whose bodies are being
    // translated, with the whole values from low to high they take there.
    struct CountedLoop {
        const Symbol* var;
        int32_t low;
        int32_t high;
    };
    std::vector<CountedLoop> counted_;

    // Before a for loop's body: notes its variable's range when the loop is
    // counted (see index_ranges.cpp); leaveLoopBody forgets it again, given
    // the size counted_ had before.
    void enterLoopBody(const SyntaxNode* forNode);
    void leaveLoopBody(size_t depth);
    // The form of element instruction op that skips the range check when
    // the index is a counted loop's variable whose values all lie in the
    // array; otherwise op itself.
    Op checkedAccess(Op op, const SyntaxNode* index, const Symbol* array) const;

    // Before translation: folds "-literal" and chooses the fused steps. An
    // arithmetic or int() node absorbs an arithmetic child that absorbed none
    // of its own (the right one first), else an arithmetic node absorbs an
    // element read; pairing from the leaves up
    // pairs as many as can be. An element read on the left is absorbed only
    // when the right operand cannot store, since the fused step reads the
    // element after the right operand's code. A compound assignment to a
    // plain variable ("v += e") absorbs like the arithmetic step "v + e" it
    // stands for, reading v after e's code (see absorbsIntoCompound).
    void prepare(SyntaxNode* root);

    // Whether n is "v += e", "v -= e", "v *= e" or "v /= e" on a plain
    // variable whose value cannot store: reading v after e's code then reads
    // what the compound assignment reads before it, so the step may run fused.
    bool absorbsIntoCompound(const SyntaxNode* n);

    Chain single(int32_t jump) { return Chain{jump, jump}; }

    Chain join(Chain first, Chain second);

    // Points every jump of the chain at `to`; a jump back becomes a loop
    // back-edge, which charges the loop against the budget.
    void patch(int32_t head, int32_t to);

    void pushCondition(SyntaxNode* n, uint8_t cond);

    void push(SyntaxNode* n, Mode mode);

    int32_t emit(Op op, float* d = nullptr, float* a = nullptr, float* b = nullptr, Symbol* sym = nullptr,
                 int32_t target = -1);

    int32_t here() const { return static_cast<int32_t>(m_.code.size()); }

    // Whether evaluating the subtree may store into a variable (HAS_STORE) or
    // may give another result when evaluated again (IMPURE). Memoised; walks
    // the subtree with an explicit stack.
    uint8_t flagsOf(const SyntaxNode* root);

    bool hasStore(const SyntaxNode* n) { return flagsOf(n) & HAS_STORE; }
    bool isPure(const SyntaxNode* n) { return !(flagsOf(n) & IMPURE); }

    static bool needsCode(const SyntaxNode* n);

    static float* locationOf(SyntaxNode* n, bool copied);

    float* operand(const Task& t, int i) const { return locationOf(t.list[i], (t.snap >> i) & 1); }

    // Fills the operand list of a node whose operands are evaluated in order
    // and then combined by one instruction. False for nodes that need their
    // own sequence of steps.
    bool setOperands(Task& t);

    // Evaluates the remaining operands of t; true once all are done.
    bool evaluateOperands(Task& t);

    bool step(Task& t);

    // A statement list is left-deep; it is flattened into statements_ and
    // translated one statement at a time.
    bool stepSequence(Task& t);

    bool stepStatement(Task& t);

    // Points the jumps of a while or for loop's condition (in pending_) at
    // the body, which starts at t.mark1; t.mark0 is the jump that enters the
    // loop at its condition. When the body ends with an arithmetic step stored
    // into the variable that the condition, a single comparison with no code
    // of its own, tests first, that step takes the back-edge as well: a pass
    // runs one instruction fewer, and the condition runs only on entry and
    // after the step's test has failed (then failing again on the same values).
    void closeLoop(const Task& t);

    // A for loop whose step is "v++" or "v--" on a plain variable and whose
    // condition compares two operands that need no code, or an arithmetic
    // step of two such operands with one: the step and the test run as one
    // instruction at the end of the body. The condition that follows it
    // (entered from the loop's start) then only re-tests the same, unchanged
    // operands when the fused test has failed.
    static bool fusesStep(const SyntaxNode* forNode);

    void emitFusedStep(SyntaxNode* forNode, int32_t body);

    // Code that jumps when the condition's truth is the task's sense and
    // falls through otherwise; its jumps are left in pending_. An && or ||
    // whose right operand is pure jumps as soon as its left operand decides
    // (skipping code that has no effect changes nothing); otherwise its value
    // is computed and tested.
    bool stepCondition(Task& t);

    bool stepValue(Task& t);

    // Compound assignments and ++/-- whose target is read, then (after the
    // value) stored, with the index evaluated for each access.
    bool stepReadModifyWrite(Task& t);

    // "v = expression" whose own result is unused and whose value comes from
    // the instruction just emitted, one that only computes its result: that
    // instruction stores straight into the variable instead.
    bool storeInPlace(const SyntaxNode* assign);
    // "a[v] = expression" likewise, when the element's index (at `index`) is
    // known to be in range and the value comes from an arithmetic step (one
    // or two fused): that step stores into the element itself.
    bool storeIntoElement(const SyntaxNode* assign, float* index);

    void finishFusedCompound(const Task& t, uint8_t absorbed);

    int32_t addSite(const Task& t, uint8_t category);

    // The instruction that combines the evaluated operands of t.
    void finish(const Task& t);
};

}  // namespace scriptcode
