// The fusion rules of the translator: which steps of the tree run together
// as one instruction (arithmetic pairs, element reads, a loop's last step
// with its test, an assignment's result stored in place).
#include "script/translator.h"

namespace scriptcode {

// Visits children before parents, so inner steps pair up first. fused_ records the absorbed child:
// 0 or 1 for an arithmetic one, elementChild plus the position for an element read. In a + b + c +
// d the second + absorbs a + b; the third finds its left child taken and stays alone, giving two
// instructions for three steps.
void Translator::prepare(SyntaxNode* root) {
    struct Visit {
        SyntaxNode* node;
        int next;
    };
    std::unordered_map<const SyntaxNode*, bool> absorbing;  // took part in a pair
    std::vector<Visit> stack{{root, 0}};
    while (!stack.empty()) {
        Visit& v = stack.back();
        if (v.next < 5) {
            // next is advanced before push_back, which may move the stack's storage and leave v
            // dangling; v is fetched anew on each pass.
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
        if (absorbsIntoCompound(n)) {
            const SyntaxNode* value = n->child[1];
            if (isArithmetic(value->kind) && !absorbing.count(value)) {
                fused_[n] = 1;
                absorbing[n] = absorbing[value] = true;
            } else if (isElementRead(value)) {
                fused_[n] = elementChild + 1;
                absorbing[n] = true;
            }
            continue;
        }
        if (!isArithmetic(n->kind)) continue;
        for (int i = 1; i >= 0 && !absorbing.count(n); --i) {
            const SyntaxNode* c = n->child[i];
            if (c && isArithmetic(c->kind) && !absorbing.count(c)) {
                fused_[n] = static_cast<uint8_t>(i);
                absorbing[n] = absorbing[c] = true;
            }
        }
        // The fused step reads the element after the right operand's code has run, so a left
        // element is absorbed just when that code cannot store: in a[0] + (a[0] = 5) it would read
        // 5.
        for (int i = 1; i >= 0 && !absorbing.count(n); --i) {
            const SyntaxNode* c = n->child[i];
            if (c && isElementRead(c) && (i == 1 || !hasStore(n->child[1]))) {
                fused_[n] = static_cast<uint8_t>(elementChild + i);
                absorbing[n] = true;
            }
        }
    }
}

void Translator::closeLoop(const Task& t) {
    int32_t test = pending_.head;
    int32_t last = test - 1;
    if (test >= 0 && pending_.tail == test && test == here() - 1 && m_.code[t.mark0].target == test &&
        last >= t.mark1) {
        const Instr& jump = m_.code[test];
        Instr& step = m_.code[last];
        if (jump.op >= OP_JT_EQ && jump.op <= OP_JT_LE && step.op >= OP_ADD && step.op <= OP_DIV &&
            step.d == jump.a) {
            // Each arithmetic step has a row of six comparisons: MUL with LT gives 2 * 6 + 3 = 15,
            // which is OP_MUL_LOOP_LT.
            step.op = static_cast<Op>(OP_ADD_LOOP_EQ + (step.op - OP_ADD) * 6 + (jump.op - OP_JT_EQ));
            step.c = jump.b;
            step.target = t.mark1;
        }
    }
    patch(pending_.head, t.mark1);
}

// Accepts i < n or i * i < n with i++, but not i < a[0], whose element read needs code of its own.
bool Translator::fusesStep(const SyntaxNode* forNode) {
    const SyntaxNode* step = forNode->child[2];
    const SyntaxNode* cond = forNode->child[1];
    if (!step || !cond || (step->kind != N_INC && step->kind != N_DEC) || isElementTarget(step->child[0]) ||
        !isComparison(cond->kind) || needsCode(cond->child[1]))
        return false;
    const SyntaxNode* left = cond->child[0];
    return !needsCode(left) ||
           (comparedStep(left) >= 0 && !needsCode(left->child[0]) && !needsCode(left->child[1]));
}

void Translator::emitFusedStep(SyntaxNode* forNode, int32_t body) {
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
    emit(static_cast<Op>(first + (cond->kind - N_EQUAL)), nullptr, locationOf(cond->child[0], false),
         locationOf(cond->child[1], false), step->child[0]->symbol, body);
}

bool Translator::storeInPlace(const SyntaxNode* assign) {
    const SyntaxNode* value = assign->child[1];
    if (assign != unusedResult_ || !needsCode(value) || m_.code.empty()) return false;
    Instr& last = m_.code.back();
    // The _TO_IN forms lie inside this range but use d as the index of an element, so redirecting
    // it would break them.
    bool computes = last.op >= OP_MOV && last.op <= OP_LOADIDX &&
                    !(last.op >= OP_LF_ADD_ADD_TO_IN && last.op <= OP_DIV_TO_IN);
    if (last.d != &value->value || !computes) return false;
    // With v = v * 2 the MUL now writes v itself, which is what closeLoop looks for when the loop
    // tests v next.
    last.d = &assign->child[0]->symbol->value;
    return true;
}
// The compound instruction reads its variable after the value's code has run, so a value that
// stores could change it first. N_REMFROM is out because the fused steps cover + - * / and no
// remainder.
bool Translator::absorbsIntoCompound(const SyntaxNode* n) {
    return isCompound(n->kind) && n->kind != N_REMFROM && !isElementTarget(n->child[0]) &&
           !hasStore(n->child[1]);
}

// The caller must know that the index is in range, as the _TO_IN forms are for such indices.
// Returns false and changes nothing if another instruction, such as one computing the index,
// followed the value's.
bool Translator::storeIntoElement(const SyntaxNode* assign, float* index) {
    const SyntaxNode* value = assign->child[1];
    if (assign != unusedResult_ || !needsCode(value) || m_.code.empty()) return false;
    Instr& last = m_.code.back();
    if (last.d != &value->value) return false;
    Op stored;
    if (last.op >= OP_LF_ADD_ADD && last.op <= OP_RF_DIV_DIV)
        stored = static_cast<Op>(OP_LF_ADD_ADD_TO_IN + (last.op - OP_LF_ADD_ADD));
    else if (last.op >= OP_ADD && last.op <= OP_DIV)
        stored = static_cast<Op>(OP_ADD_TO_IN + (last.op - OP_ADD));
    else
        return false;
    last.op = stored;
    last.d = index;
    // sym cannot name the array here, since three-operand steps keep c in the same union; target
    // holds its position in a list instead.
    last.target = static_cast<int32_t>(m_.arrays.size());
    m_.arrays.push_back(assign->child[0]->symbol);
    return true;
}

}  // namespace scriptcode
