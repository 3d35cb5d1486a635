// The walk of the syntax tree that emits instructions: statements, loops,
// conditions and values, in the order the tree evaluates them.
#include <algorithm>
#include <cassert>

#include "script/translator.h"

namespace scriptcode {
namespace {

// Compiles a syntax tree into the linear instruction list of a ScriptMachine. Instead of
// recursing, it keeps a stack of tasks: translate repeatedly steps the top one, which either
// pushes a child and returns false, to be resumed later at its next phase, or emits its code and
// returns true. Values travel through memory, since instructions hold the addresses of node and
// symbol values. Conditions instead hand back a chain of unaimed jumps in pending_, which the
// enclosing statement must save before it pushes another condition. The functions at the end
// create and destroy the machine.
uint8_t sceneCategory(int32_t kind) {
    const int category = commandCategoryOf(kind);
    assert(category >= 0 && "not a command statement");
    // With assertions compiled out, a kind that has no category becomes CATEGORY_FREE; casting -1
    // directly would give 255.
    return static_cast<uint8_t>(category >= 0 ? category : static_cast<int>(CATEGORY_FREE));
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

// Offset of a compound assignment within the instruction groups ordered add, sub, mul, div, rem.
// It can't be had by subtracting node kinds, because N_DIVBY comes before N_MULBY in the node list
// and N_REMFROM stands apart.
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

}  // namespace

void Translator::translate(SyntaxNode* root) {
    prepare(root);
    push(root, STMT);
    while (!tasks_.empty()) {
        size_t at = tasks_.size() - 1;
        // Worked on as a copy, since step may push onto tasks_ and growth can move its elements.
        // The copy is written back by index because a pushed child now lies on top.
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

// Unaimed jumps form a linked list through their target fields. Joining aims the last jump of the
// first chain at the head of the second, so one patch call later reaches both.
Translator::Chain Translator::join(Chain first, Chain second) {
    if (first.head < 0) return second;
    if (second.head < 0) return first;
    m_.code[first.tail].target = second.head;
    return Chain{first.head, second.tail};
}

// Aims every jump of a chain at instruction `to`; a negative head is an empty chain.
void Translator::patch(int32_t head, int32_t to) {
    while (head >= 0) {
        Instr& jump = m_.code[head];
        // The target field holds the link to the next jump until it is overwritten below, so it is
        // read first.
        int32_t next = jump.target;
        jump.target = to;
        // A jump to its own position or an earlier one closes a loop and needs its looping form.
        // The fused compare jumps mark this with a flag, the others switch to the opcode
        // loopOffset further on.
        if (to <= head && jump.op >= OP_CJ_ADD_EQ && jump.op <= OP_CJ_REM_LE)
            jump.flags |= JUMP_BACK;
        else if (to <= head)
            jump.op = static_cast<Op>(jump.op + loopOffset);
        head = next;
    }
}

void Translator::pushCondition(SyntaxNode* n, uint8_t cond) {
    // Cleared so that a null node, which finishes without emitting a jump, doesn't leave an
    // earlier condition's chain to be taken for its own.
    pending_ = Chain{};
    push(n, COND);
    tasks_.back().cond = cond;
}

void Translator::push(SyntaxNode* n, Mode mode) {
    Task t{};
    t.node = n;
    t.mode = mode;
    t.mark0 = -1;
    tasks_.push_back(t);
}

// Returns the position of the new instruction, not a reference, since later emits can move the
// code. Callers use it to fill in a target, flags or a third operand afterwards.
int32_t Translator::emit(Op op, float* d, float* a, float* b, Symbol* sym, int32_t target) {
    m_.code.push_back(Instr{op, 0, target, d, a, b, {sym}});
    return static_cast<int32_t>(m_.code.size() - 1);
}

// Tells whether a subtree stores to a variable or element (HAS_STORE) or gives a result or effect
// that depends on when it runs (IMPURE). Children are finished before their parent on an explicit
// stack, and the results are kept in flags_, so a subtree is walked once.
uint8_t Translator::flagsOf(const SyntaxNode* root) {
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
            // The push can move the stack's elements and leave v dangling, which is why the loop
            // fetches v anew after the continue.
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

// False for nodes whose value can be read where it already lies; locationOf gives that place, and
// no instruction is emitted for them.
bool Translator::needsCode(const SyntaxNode* n) {
    return n->kind != N_NUM && n->kind != N_EMPTY && !isScalarRead(n) && !isNegatedLiteral(n);
}

// Address an instruction reads this node's result from. A plain variable is read straight from its
// symbol, unless a snapshot was taken, in which case the node's own value holds the copy.
float* Translator::locationOf(SyntaxNode* n, bool copied) {
    return isScalarRead(n) && !copied ? &n->symbol->value : &n->value;
}

// Fills t.list with the operands in evaluation order. False means that one instruction after the
// operands would not keep the order of reads and stores, so stepValue turns to stepReadModifyWrite
// instead.
bool Translator::setOperands(Task& t) {
    SyntaxNode* n = t.node;
    auto add = [&](SyntaxNode* c) {
        if (c) t.list[t.count++] = c;
    };
    if (n->kind == N_ASSIGN) {
        SyntaxNode* target = n->child[0];
        // The value is evaluated before the index, so finish finds the value as operand 0 and the
        // index as operand 1.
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
        // A value that stores might change the very variable or element being updated, so the old
        // value has to be read before it runs.
        if (hasStore(value)) return false;
        if (isElementTarget(target)) {
            if (!isPure(target->child[0])) return false;
            add(target->child[0]);
        }
        if (auto f = fused_.find(n); f != fused_.end()) {
            // The absorbed step's operands, or the element's index.
            add(value->child[0]);
            // An absorbed element read contributes just its index; an absorbed arithmetic step
            // contributes both of its operands.
            if (f->second != elementChild + 1) add(value->child[1]);
            return true;
        }
        add(value);
        return true;
    }
    if (n->kind == N_VAR) {
        add(n->child[0]);  // reached only for element reads
        return true;
    }
    // For (x * y) + z with child 0 absorbed the list becomes x, y, z; for z + (x * y) with child 1
    // absorbed it becomes z, x, y.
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

// Works through the list one operand at a time, with t.phase as the position. After pushing an
// operand that needs code it returns false, and the next call carries on behind it.
bool Translator::evaluateOperands(Task& t) {
    while (t.phase < t.count) {
        int i = t.phase++;
        SyntaxNode* c = t.list[i];
        if (needsCode(c)) {
            push(c, VALUE);
            return false;
        }
        if (isScalarRead(c)) {
            // A plain variable is normally read when the final instruction runs, which is too late
            // if a later operand stores. In a[i++] = i the list is i, i++, so i is copied into its
            // node first and bit 0 of t.snap records the copy.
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

bool Translator::step(Task& t) {
    SyntaxNode* n = t.node;
    // Optional children may be null; such a task finishes without emitting anything.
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

// Sequences nest through child[0], with the later statement in child[1]. The walk for ((A; B); C)
// therefore collects C, B, A, and the reversal restores A, B, C. Following the chain in a loop
// keeps long scripts from piling up one task per statement.
bool Translator::stepSequence(Task& t) {
    if (t.phase == 0) {
        t.phase = 1;
        size_t begin = statements_.size();
        const SyntaxNode* n = t.node;
        for (; n && n->kind == N_SEQUENCE; n = n->child[0])
            if (n->child[1]) statements_.push_back(n->child[1]);
        if (n) statements_.push_back(const_cast<SyntaxNode*>(n));
        std::reverse(statements_.begin() + begin, statements_.end());
        // statements_ is shared by nested sequences: an inner one appends behind mark1 and shrinks
        // it back to its own mark2 before the outer one resumes. Positions are kept instead of
        // iterators because the growth would invalidate those.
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

bool Translator::stepStatement(Task& t) {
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
                // Tells finish that nobody reads this node's result, so an update may go straight
                // into the variable without leaving a copy in the node.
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
                    // Saved now, because a condition inside the body would overwrite pending_.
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
                    // Emitted before the patch, so that here() is already past it: a false
                    // condition lands on the else branch, while the end of the first branch jumps
                    // over it.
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
                    // The body comes first and the condition after it, so this jump enters at the
                    // condition, and a loop that is false from the start never runs its body. The
                    // condition is compiled to jump when true, leaving its chain for closeLoop.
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
            // Code is laid out as start, jump to the condition, body, step, condition. mark0 is
            // the entry jump, mark1 the start of the body and mark2 the size of counted_ to return
            // to after the body.
            switch (t.phase++) {
                case 0:
                    unusedResult_ = n->child[0];
                    push(n->child[0], VALUE);
                    return false;
                case 1:
                    t.mark0 = emit(OP_JMP);
                    t.mark1 = here();
                    t.mark2 = static_cast<int32_t>(counted_.size());
                    enterLoopBody(n);
                    push(n->child[3], STMT);
                    return false;
                case 2:
                    leaveLoopBody(static_cast<size_t>(t.mark2));
                    // Nothing was pushed, so returning false merely brings the same task back at
                    // phase 3, where the fused step is emitted.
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

// Compiles a condition into jumps left in pending_, taken when its truth equals SENSE_TRUE in
// t.cond; otherwise control falls through. Operands of and, or and not are tested with the
// INT_TRUTH jumps, a whole condition with the plain ones.
bool Translator::stepCondition(Task& t) {
    SyntaxNode* n = t.node;
    bool sense = t.cond & SENSE_TRUE;
    Op truthJump = t.cond & INT_TRUTH ? (sense ? OP_JTI : OP_JFI) : (sense ? OP_JT : OP_JF);
    // Jumping past the right operand is allowed just when it is pure. Otherwise the node goes down
    // to the value path at the end, where both operands run.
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
    // No instruction of its own: the operand is compiled with the opposite sense, and its chain in
    // pending_ passes on unchanged.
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
        // Rows of six comparisons, one row for each arithmetic step. Row 2 with N_LT, three places
        // after N_EQUAL, gives offset 2 * 6 + 3 = 15. The sense goes into the flags, not the
        // opcode.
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
        // The six jumps of either sense must follow the order N_EQUAL to N_LTE of the node kinds.
        Op first = sense ? OP_JT_EQ : OP_JF_EQ;
        pending_ =
            single(emit(static_cast<Op>(first + (n->kind - N_EQUAL)), nullptr, operand(t, 0), operand(t, 1)));
        return true;
    }
    if (t.phase++ == 0 && needsCode(n)) {
        push(n, VALUE);
        return false;
    }
    pending_ = single(emit(truthJump, nullptr, locationOf(n, false)));
    return true;
}

// Compiles an expression or a statement with operands. t.plan is decided on the first visit: 1 for
// operands followed by finish, 2 for stepReadModifyWrite.
bool Translator::stepValue(Task& t) {
    if (t.plan == 0) {
        if (!needsCode(t.node)) return true;
        t.plan = setOperands(t) ? 1 : 2;
    }
    if (t.plan == 2) return stepReadModifyWrite(t);
    if (!evaluateOperands(t)) return false;
    finish(t);
    return true;
}

// Handles updates whose index or value has effects that a single instruction could not order
// properly. Phases mark the points where a pushed index or value has just been emitted.
bool Translator::stepReadModifyWrite(Task& t) {
    SyntaxNode* n = t.node;
    SyntaxNode* target = n->child[0];
    SyntaxNode* value = isCompound(n->kind) ? n->child[1] : nullptr;
    Symbol* sym = target->symbol;
    Op op = value ? compoundOp(n->kind) : n->kind == N_INC ? OP_ADD : OP_SUB;
    if (!isElementTarget(target)) {
        // A plain variable whose new value is computed by code that stores.
        if (t.phase == 0) {
            t.phase = 1;
            // The old value is kept in the target node before the value's code runs. With x at 2,
            // x += (x = 5) saves 2, evaluates 5 and stores 7.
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
        // The index code is needed twice, before the load and again before the store, so it is
        // emitted once as a subroutine and jumped over here. Its effects happen twice too: with
        // i++ as the index, i rises by 2. An index that needs no code leaves a subroutine of just
        // OP_RET.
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
            // The second run of the index may change the variable being added, so its value is
            // copied between the two runs; t.snap then makes locationOf read the copy.
            if (isScalarRead(value) && hasStore(index)) {
                emit(OP_MOV, &value->value, &value->symbol->value);
                t.snap = 1;
            }
        }
    }
    // Runs after the value's code, so the store uses the index as it stands then, including
    // whatever the value changed.
    emit(OP_GOSUB, nullptr, nullptr, nullptr, nullptr, t.mark1);
    float* amount = value ? locationOf(value, t.snap) : &m_.one;
    emit(op, &n->value, &target->value, amount);
    emit(OP_STORE_IDX, nullptr, &n->value, indexAt, sym);
    return true;
}

// "v op= e" with e's step or element read absorbed: the step of "v op e"
// with v read from its symbol, its result stored into v (and into the node
// when someone reads it).
void Translator::finishFusedCompound(const Task& t, uint8_t absorbed) {
    SyntaxNode* n = t.node;
    Symbol* sym = n->child[0]->symbol;
    int outer = compoundIndex(n->kind);
    // When nobody reads the result it is computed right into the variable; otherwise it goes to
    // the node first and the OP_STORE_VAR at the end copies it over.
    float* d = n == unusedResult_ ? &sym->value : &n->value;
    if (absorbed == elementChild + 1) {
        const SyntaxNode* element = n->child[1];
        emit(checkedAccess(static_cast<Op>(OP_ER_ADD + outer), element->child[0], element->symbol), d,
             operand(t, 0), &sym->value, element->symbol);
    } else {
        // Four inner steps for each outer one: v -= x * y has outer 1 and inner 2, so offset 1 * 4
        // + 2 = 6.
        int32_t at = emit(static_cast<Op>(OP_RF_ADD_ADD + outer * 4 + (n->child[1]->kind - N_ADD)), d,
                          &sym->value, operand(t, 0));
        m_.code[at].c = operand(t, 1);
    }
    if (d != &sym->value) emit(OP_STORE_VAR, nullptr, d, nullptr, sym);
}

// Records a command's operands, name, category and line in m_.sites and returns the position,
// which the instruction carries in its target field.
int32_t Translator::addSite(const Task& t, uint8_t category) {
    CommandSite site{};
    for (int i = 0; i < t.count; ++i) site.operand[i] = operand(t, i);
    site.name = t.node->symbol;
    site.category = category;
    site.line = t.node->line;
    m_.sites.push_back(site);
    return static_cast<int32_t>(m_.sites.size() - 1);
}

// Emits the instruction for a node whose operands have been evaluated. Results go to the node's
// own value, or directly to the variable when the result is unused.
void Translator::finish(const Task& t) {
    SyntaxNode* n = t.node;
    float* d = &n->value;
    // Lambdas, so that operand is asked for nothing a node doesn't have: N_TIME, for one, has no
    // operands.
    auto a = [&] { return operand(t, 0); };
    auto b = [&] { return operand(t, 1); };
    if (auto f = fused_.find(n); f != fused_.end() && isCompound(n->kind)) {
        finishFusedCompound(t, f->second);
        return;
    }
    if (auto f = fused_.find(n); f != fused_.end()) {
        int outer = n->kind - N_ADD;
        if (n->kind == N_INT) {
            emit(static_cast<Op>(OP_INT_ADD + (n->child[0]->kind - N_ADD)), d, a(), b());
        } else if (f->second == elementChild) {
            emit(
                checkedAccess(static_cast<Op>(OP_EL_ADD + outer), n->child[0]->child[0], n->child[0]->symbol),
                d, a(), b(), n->child[0]->symbol);
        } else if (f->second == elementChild + 1) {
            // The element instructions take the index first and the other operand second. Here the
            // element is the right operand, so its index is operand 1 and the two are swapped.
            emit(
                checkedAccess(static_cast<Op>(OP_ER_ADD + outer), n->child[1]->child[0], n->child[1]->symbol),
                d, b(), a(), n->child[1]->symbol);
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
            // Relies on the comparison opcodes standing in the same order as the node kinds; the
            // math functions below rely on it too, with N_SQRT at offset 6 from N_SIN.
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
            if (t.count == 1)
                emit(checkedAccess(OP_LOADIDX, n->child[0], n->symbol), d, a(), nullptr, n->symbol);
            return;
        case N_ASSIGN:
            // Two operands mean an element target, with the value in a() and the index in b().
            // storeIntoElement and storeInPlace are tried first where they apply, and a true
            // result from them means no store is emitted here.
            if (t.count == 2) {
                Symbol* array = n->child[0]->symbol;
                Op store = checkedAccess(OP_ASSIGN_IDX, n->child[0]->child[0], array);
                if (store != OP_ASSIGN_IDX_IN || !storeIntoElement(n, b())) emit(store, d, a(), b(), array);
            } else if (!storeInPlace(n))
                emit(OP_ASSIGN_VAR, d, a(), nullptr, n->child[0]->symbol);
            return;
        case N_INC:
        case N_DEC: {
            bool inc = n->kind == N_INC;
            Symbol* sym = n->child[0]->symbol;
            // One operand is the index of an element; a plain variable has none.
            if (t.count == 1)
                emit(checkedAccess(inc ? OP_INC_IDX : OP_DEC_IDX, n->child[0]->child[0], sym), d, a(),
                     nullptr, sym);
            else if (n == unusedResult_)
                emit(inc ? OP_ADD : OP_SUB, &sym->value, &sym->value, &m_.one);
            else
                emit(inc ? OP_INC_VAR : OP_DEC_VAR, d, nullptr, nullptr, sym);
            return;
        }
        case N_ADDTO:
        case N_SUBFROM:
        case N_MULBY:
        case N_DIVBY:
        case N_REMFROM: {
            int which = compoundIndex(n->kind);
            Symbol* sym = n->child[0]->symbol;
            if (isElementTarget(n->child[0]))
                emit(checkedAccess(static_cast<Op>(OP_ADDTO_IDX + which), n->child[0]->child[0], sym), d, a(),
                     b(), sym);
            else if (n == unusedResult_)
                emit(static_cast<Op>(OP_ADD + which), &sym->value, &sym->value, a());
            else
                emit(static_cast<Op>(OP_ADDTO_VAR + which), d, nullptr, a(), sym);
            return;
        }
        case N_SLEEP:
            emit(OP_SLEEP, nullptr, a());
            return;
        case N_PRINT:
            // Printing without an expression passes a null operand and leaves just the symbol.
            emit(OP_PRINT, nullptr, t.count == 1 ? a() : nullptr, nullptr, n->symbol);
            return;
        case N_LOAD:
        case N_DELETE:
        case N_NEW:
        case N_STATUS:
            // Registry statements yield a result in the node, unlike scene commands, which get no
            // destination.
            emit(OP_REGISTRY, d, nullptr, nullptr, nullptr, addSite(t, sceneCategory(n->kind)));
            return;
        default:
            if (isSceneStatement(n->kind))
                emit(OP_COMMAND, nullptr, nullptr, nullptr, nullptr, addSite(t, sceneCategory(n->kind)));
            // N_CALL, N_LIST, N_EMPTY, N_NUM: the operands were all there is.
            return;
    }
}
}  // namespace scriptcode

// The caller owns the machine and releases it with destroyMachine. Its instructions point into the
// script's nodes and symbols, so the script must outlive it, and two machines made from one script
// would share their variables and intermediate values.
ScriptMachine* createMachine(ParsedScript& script) {
    assert(script.root && "only a script that parsed to its end can run");
    auto* m = new ScriptMachine;
    m->script = &script;
    scriptcode::Translator(*m).translate(script.root);
    return m;
}

// Leaves the script itself to its owner; null is accepted and does nothing.
void destroyMachine(ScriptMachine* machine) { delete machine; }

void seedRandom(ScriptMachine& machine, uint32_t seed) { machine.randomState = seed; }

// At least 1, since translate ends the code with OP_HALT even for an empty script.
size_t instructionCount(const ScriptMachine& machine) { return machine.code.size(); }

int32_t sendingLine(const ScriptMachine& machine) { return machine.sendingLine; }
