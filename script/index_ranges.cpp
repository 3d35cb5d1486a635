// Which element indices provably stay inside their array: the variable of a
// counted for loop, read in the loop's body. Element instructions with such
// an index skip the range check; every other index is checked as before.
#include <cmath>

#include "script/translator.h"

namespace scriptcode {

namespace {

bool isPlainTarget(const SyntaxNode* target, const Symbol* var) {
    return target && target->symbol == var && !isElementTarget(target);
}

bool isStore(int32_t kind) { return kind == N_ASSIGN || kind == N_INC || kind == N_DEC || isCompound(kind); }

// Whether evaluating the subtree may store into the variable itself.
bool storesInto(const SyntaxNode* root, const Symbol* var) {
    std::vector<const SyntaxNode*> stack{root};
    while (!stack.empty()) {
        const SyntaxNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (isStore(n->kind) && isPlainTarget(n->child[0], var)) return true;
        for (const SyntaxNode* c : n->child) stack.push_back(c);
    }
    return false;
}

bool isWholeLiteral(const SyntaxNode* n, float low, float high) {
    return n && n->kind == N_NUM && n->value >= low && n->value <= high && n->value == std::trunc(n->value);
}

}  // namespace

// "for (v = K; v < N; v++)" (or "v <= N", "++v", "v += 1") with K a whole
// literal from 0, N a literal, and a body that never stores into v: the body
// runs only right after the condition held, so v is a whole number from K to
// the last one the condition admits there. The step adds exactly 1 to values
// below maxArraySize, so v stays whole.
void Translator::enterLoopBody(const SyntaxNode* forNode) {
    const SyntaxNode* start = forNode->child[0];
    const SyntaxNode* cond = forNode->child[1];
    const SyntaxNode* step = forNode->child[2];
    if (!start || !cond || !step || start->kind != N_ASSIGN ||
        !isWholeLiteral(start->child[1], 0, maxArraySize))
        return;
    const Symbol* var = start->child[0]->symbol;
    if (!isPlainTarget(start->child[0], var) || (cond->kind != N_LT && cond->kind != N_LTE) ||
        !isScalarRead(cond->child[0]) || cond->child[0]->symbol != var || cond->child[1]->kind != N_NUM)
        return;
    bool addsOne = step->kind == N_INC ||
                   (step->kind == N_ADDTO && step->child[1]->kind == N_NUM && step->child[1]->value == 1.0f);
    if (!addsOne || !isPlainTarget(step->child[0], var) || storesInto(forNode->child[3], var)) return;
    float limit = cond->child[1]->value;
    if (!(limit > 0.0f)) return;  // the body never runs (or the limit is NaN)
    float last = cond->kind == N_LT ? std::ceil(limit) - 1.0f : std::floor(limit);
    if (last >= static_cast<float>(maxArraySize)) return;
    counted_.push_back(
        CountedLoop{var, static_cast<int32_t>(start->child[1]->value), static_cast<int32_t>(last)});
}

void Translator::leaveLoopBody(size_t depth) { counted_.resize(depth); }

Op Translator::checkedAccess(Op op, const SyntaxNode* index, const Symbol* array) const {
    if (!isScalarRead(index)) return op;
    for (const CountedLoop& loop : counted_) {
        if (loop.var != index->symbol) continue;
        if (loop.low < 0 || loop.high >= array->arraySize) return op;
        if (op >= OP_EL_ADD && op <= OP_ER_DIV) return static_cast<Op>(op + (OP_EL_ADD_IN - OP_EL_ADD));
        if (op >= OP_ADDTO_IDX && op <= OP_REMFROM_IDX)
            return static_cast<Op>(op + (OP_ADDTO_IDX_IN - OP_ADDTO_IDX));
        switch (op) {
            case OP_LOADIDX:
                return OP_LOADIDX_IN;
            case OP_ASSIGN_IDX:
                return OP_ASSIGN_IDX_IN;
            case OP_INC_IDX:
                return OP_INC_IDX_IN;
            case OP_DEC_IDX:
                return OP_DEC_IDX_IN;
            default:
                return op;
        }
    }
    return op;
}

}  // namespace scriptcode
