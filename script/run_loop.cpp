// The run loop of the script interpreter: executes a translated script with
// threaded dispatch, and is the one place that calls the script's hooks
// (send, sleep, print and the stop check).
#include <cassert>
#include <cmath>
#include <cstdio>
#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "core/numbers.h"
#include "core/random.h"
#include "platform/platform.h"
#include "script/instructions.h"

using namespace scriptcode;

namespace {

// 0 +, 1 -, 2 *, 3 /: the order of N_ADD ... N_DIV and of the fused operations.
template <int k>
inline float arithmetic(float x, float y) {
    // The operation is picked at compile time, so each instantiation holds a single float
    // operation. Any k other than 0, 1 or 2 falls through to the division, which has no test for
    // zero: 1 / 0 gives infinity and 0 / 0 gives NaN.
    if constexpr (k == 0) return x + y;
    if constexpr (k == 1) return x - y;
    if constexpr (k == 2) return x * y;
    return x / y;
}

// truncToInt in one instruction where the processor's truncating conversion
// already gives INT32_MIN for NaN, infinities and values outside int32.
#if defined(__x86_64__) || defined(__SSE__)
inline int32_t truncFast(float v) { return _mm_cvttss_si32(_mm_set_ss(v)); }
#else
inline int32_t truncFast(float v) { return truncToInt(v); }
#endif

inline bool truthy(float v) { return v != 0.0f; }  // NaN counts as true

// One unsigned comparison checks both ends of the range: index -1 turns into 4294967295 and fails
// it like an index that is too large. The index is truncated toward zero first, so 2.9 reads
// element 2 and -0.5 reads element 0. NaN becomes INT32_MIN and so reads as 0.
inline float readElement(const Symbol* s, float index) {
    int32_t i = truncFast(index);
    return static_cast<uint32_t>(i) < static_cast<uint32_t>(s->arraySize) ? s->arrayData[i] : 0.0f;
}

// Uses the same test as readElement, so a value read from an index and one written to it concern
// the same element. A write outside the array is dropped without any report to the script.
inline void writeElement(Symbol* s, float index, float v) {
    int32_t i = truncFast(index);
    if (static_cast<uint32_t>(i) < static_cast<uint32_t>(s->arraySize)) s->arrayData[i] = v;
}

// An element whose index the translator proved to lie in the array (the
// variable of a counted loop): an integer from 0 to arraySize - 1.
inline float& elementInRange(const Symbol* s, float index) {
    // The index must be whole as well as in range, because the cast below would silently cut off a
    // fraction. With NDEBUG defined nothing is checked here, so an _IN instruction may be emitted
    // only where the proof holds.
    assert(index >= 0.0f && index < static_cast<float>(s->arraySize) && index == std::trunc(index) &&
           "the translator proved an index in range that is not");
    return s->arrayData[static_cast<int32_t>(index)];
}

inline float readInRange(const Symbol* s, float index) { return elementInRange(s, index); }

inline void writeInRange(const Symbol* s, float index, float v) { elementInRange(s, index) = v; }

// Both operands are truncated before the division, not the result after it: 7.9 and 3.2 are handed
// on as 7 and 3.
inline float remainder(float a, float b) {
    return static_cast<float>(intRemainder(truncFast(a), truncFast(b)));
}

// lo + (r mod (hi - lo + 1)) in the 32-bit wrapping arithmetic of the
// original; a divisor of 0 (hi = lo - 1) yields lo.
inline float randomBetween(float low, float high, uint32_t& state) {
    int32_t lo = truncFast(low);
    // The number is drawn before the span is examined, so the generator advances by one step even
    // when the span turns out to be 0.
    int32_t r = nextRandom(state);
    int32_t hi = truncFast(high);
    // The subtraction and addition are unsigned because signed overflow would be undefined. With
    // lo 5 and hi 10 the span is 6, and an r of 20 leaves offset 2 and yields 7. With reversed
    // limits the span is negative: lo 10 and hi 5 give -4, and an r of 7 leaves 3 and yields 13.
    auto span = static_cast<int32_t>(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u);
    if (span == 0) return static_cast<float>(lo);
    int32_t offset = r % span;
    return static_cast<float>(
        static_cast<int32_t>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(offset)));
}
}  // namespace

// Each handler reaches its operands through the pointers a, b, c and d of its instruction, so
// results land directly in tree nodes and symbols. Before the first instruction only the return
// stack is reset: variables, array elements and the random state go on as they stand.
RunEnd runScript(ScriptMachine& m, const ScriptHooks& hooks, int64_t budget) {
    // Loop back-edges charge the length of their loop against `credit`, calls
    // of index subroutines a constant; when it runs out the budget and
    // keepRunning are consulted (every 64k or so: a stop is seen within
    // a fraction of a millisecond).
    constexpr int64_t creditChunk = int64_t{1} << 16;
    constexpr int64_t gosubCharge = 8;
    int64_t remaining = budget < 0 ? INT64_MAX : budget;
    // Credit is taken out of `remaining` at the moment it is handed out, so the two together are
    // what is left of the budget. A budget of 100000 starts with credit 65536 and 34464 remaining.
    // A budget of 0 still runs straight code and ends at the first charge.
    int64_t credit = remaining < creditChunk ? remaining : creditChunk;
    remaining -= credit;
    RunEnd why = RunEnd::finished;
    // False when the run must end (why says how).
    auto moreCredit = [&]() -> bool {
        // The hook is asked before the budget is looked at, so a run that is both stopped and out
        // of budget reports `stopped`.
        if (hooks.keepRunning && !hooks.keepRunning(hooks.context)) {
            why = RunEnd::stopped;
            return false;
        }
        if (remaining <= 0) {
            why = RunEnd::budgetSpent;
            return false;
        }
        int64_t next = remaining < creditChunk ? remaining : creditChunk;
        // The chunk is added, not assigned, because credit is negative here and the overdraft must
        // be paid: credit 3 less a loop of length 10 is -7, and a full chunk brings it to 65529.
        // If the last remainder is smaller than the debt, credit stays negative and the next
        // charge asks again.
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
    // NEXT indexes the table with the opcode itself, so every opcode needs its label at its own
    // position. This checks the number of entries, not their order.
    static_assert(sizeof labels / sizeof labels[0] == opCount);

    // These pointers are taken once for the whole run, so neither the instruction list nor the
    // array list may be changed while the loop is running, not even from within a hook.
    const Instr* const code = m.code.data();
    Symbol* const* const arrays = m.arrays.data();
    const Instr* ip = code;
    const Instr* in;
    // A run that was stopped or ran out of budget inside an index subroutine leaves its return
    // positions behind; they must not reach the next run.
    m.returns.clear();

// While a handler runs, `ip` already points past its own instruction. Jumps therefore just
// overwrite `ip`, and GOSUB can save it unchanged as the place to return to.
#define NEXT()                \
    do {                      \
        in = ip++;            \
        goto* labels[in->op]; \
    } while (0)
// Since `ip` is one past the jump, the difference is the number of instructions in the loop, the
// jump included: a jump at 9 back to 4 charges 10 - 4 = 6. The charge comes before the jump, and
// the macro returns from runScript when no more credit is given.
#define BACK_EDGE()                                  \
    do {                                             \
        credit -= (ip - code) - in->target;          \
        if (credit < 0 && !moreCredit()) return why; \
        ip = code + in->target;                      \
    } while (0)
// Both operands are copied before the result is written, so d may point to the same field as a or
// b.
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
// A jump taken here costs no credit. One that closes a loop has to go through LOOP_IF instead, or
// the loop would run without the budget and keepRunning being consulted.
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
// The "jump if false" forms negate the whole comparison and do not use the opposite operator,
// because the two differ for NaN: with a NaN operand `a < b` and `a >= b` are both false, and
// JF_LT must jump.
#define COMPARISON_JUMPS(suffix, cmp)          \
    JUMP_IF(JF_##suffix, !(a cmp * in->b))     \
    JUMP_IF(JT_##suffix, a cmp * in->b)        \
    LOOP_IF(LOOP_F_##suffix, !(a cmp * in->b)) \
    LOOP_IF(LOOP_T_##suffix, a cmp * in->b)
// LF computes (a inner b) outer c and RF computes a outer (b inner c). With 2, 3 and 4, LF_SUB_MUL
// gives 2 * 3 - 4 = 2 and RF_SUB_MUL gives 2 - 3 * 4 = -10.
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
// The result is stored before c is read, so a limit that lives in the field just written is
// compared with its new value. The store happens whether or not the loop goes on.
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
#define ELEMENT_STEP(k, name, suffix, read)      \
    L_EL_##name##suffix : {                      \
        float element = read(in->sym, *in->a);   \
        *in->d = arithmetic<k>(element, *in->b); \
        NEXT();                                  \
    }                                            \
    L_ER_##name##suffix : {                      \
        float element = read(in->sym, *in->a);   \
        *in->d = arithmetic<k>(*in->b, element); \
        NEXT();                                  \
    }
// The optional step changes d before a and b are read, so an operand that is the stepped variable
// is seen with its new value. Take CJ_ADD_EQ with STEP_UP and JUMP_ON_TRUE, d and a both a
// variable holding 4, b 2 and c 7: the variable becomes 5, 5 + 2 equals 7, and the jump is taken.
// Without JUMP_ON_TRUE the jump is taken when the comparison fails.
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
// The fields change their roles here: a, b and c are taken by the operands, so d is read as the
// element's index and `target` selects the array in m.arrays instead of naming a jump destination.
#define FUSED_TO_ELEMENT(outer, inner, outerName, innerName)                                               \
    L_LF_##outerName##_##innerName##_TO_IN : {                                                             \
        float v = arithmetic<outer>(arithmetic<inner>(*in->a, *in->b), *in->c);                            \
        writeInRange(arrays[in->target], *in->d, v);                                                       \
        NEXT();                                                                                            \
    }                                                                                                      \
    L_RF_##outerName##_##innerName##_TO_IN : {                                                             \
        float a = *in->a;                                                                                  \
        writeInRange(arrays[in->target], *in->d, arithmetic<outer>(a, arithmetic<inner>(*in->b, *in->c))); \
        NEXT();                                                                                            \
    }
#define FUSED_TO_ELEMENT_ROW(outer, outerName) \
    FUSED_TO_ELEMENT(outer, 0, outerName, ADD) \
    FUSED_TO_ELEMENT(outer, 1, outerName, SUB) \
    FUSED_TO_ELEMENT(outer, 2, outerName, MUL) \
    FUSED_TO_ELEMENT(outer, 3, outerName, DIV)
#define STEP_TO_ELEMENT(k, name)                                                 \
    L_##name##_TO_IN : {                                                         \
        writeInRange(arrays[in->target], *in->d, arithmetic<k>(*in->a, *in->b)); \
        NEXT();                                                                  \
    }
// The variable is stepped and stored before a and b are read, as either may point to it. For
// INC_LOOP_LT with limit 10, a variable at 8 becomes 9 and loops; at 9 it becomes 10 and falls
// through, keeping 10.
#define STEP_LOOP_IF(name, delta, cmp)      \
    L_##name : {                            \
        float v = in->sym->value + (delta); \
        in->sym->value = v;                 \
        float a = *in->a, b = *in->b;       \
        if (a cmp b) BACK_EDGE();           \
        NEXT();                             \
    }
// Both operands are read before the variable is written, so adding a variable holding 3 to itself
// gives 6. The new value also goes to d, where an enclosing expression can pick it up.
#define COMPOUND_VAR(name, expr)              \
    L_##name : {                              \
        float a = in->sym->value, b = *in->b; \
        float v = (expr);                     \
        in->sym->value = v;                   \
        *in->d = v;                           \
        NEXT();                               \
    }
// The index is read once and used for both the read and the write. With the checked accessors, an
// index outside the array reads as 0 and the store is dropped, yet d still receives the result:
// adding 5 there yields 5.
#define COMPOUND_IDX(name, expr, read, write)       \
    L_##name : {                                    \
        float index = *in->a;                       \
        float a = read(in->sym, index), b = *in->b; \
        float v = (expr);                           \
        write(in->sym, index, v);                   \
        *in->d = v;                                 \
        NEXT();                                     \
    }

    NEXT();

L_HALT:
    return RunEnd::finished;
L_JMP:
    // No credit is charged here, so a cycle needs some other instruction in it that is charged, or
    // it could not be interrupted.
    ip = code + in->target;
    NEXT();
L_GOSUB:
    // Nested index subroutines can double the work per level: calls are charged.
    credit -= gosubCharge;
    if (credit < 0 && !moreCredit()) return why;
    // The position is saved as an offset into the code and already names the instruction after the
    // call. It is pushed only once the charge has been accepted.
    m.returns.push_back(static_cast<int32_t>(ip - code));
    ip = code + in->target;
    NEXT();
L_RET:
    // There is no test for an empty stack: RET may be reached only through a GOSUB that has not
    // yet returned.
    ip = code + m.returns.back();
    m.returns.pop_back();
    NEXT();
    JUMP_IF(JF, !truthy(a))
    JUMP_IF(JT, truthy(a))
    JUMP_IF(JFI, truncFast(a) == 0)
    JUMP_IF(JTI, truncFast(a) != 0)
    LOOP_IF(LOOP_F, !truthy(a))
    LOOP_IF(LOOP_T, truthy(a))
    LOOP_IF(LOOP_FI, truncFast(a) == 0)
    LOOP_IF(LOOP_TI, truncFast(a) != 0)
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
    // AND, OR and NOT also truncate first, so 0.5 AND 1 gives 0, and both operands have been
    // computed by the time they run. Comparisons yield exactly 1 or 0. The INT_ADD family
    // truncates after the operation: 2.6 + 2.6 gives 5, not 4. The mathematical functions work in
    // double and are rounded to float at the end.
    BINARY(ADD, a + b)
    BINARY(SUB, a - b)
    BINARY(MUL, a * b)
    BINARY(DIV, a / b)
    BINARY(REM, remainder(a, b))
    UNARY(NEG, -a)
    UNARY(INT, static_cast<float>(truncFast(a)))
    UNARY(NOT, truncFast(a) == 0 ? 1.0f : 0.0f)
    BINARY(AND, truncFast(a) != 0 && truncFast(b) != 0 ? 1.0f : 0.0f)
    BINARY(OR, truncFast(a) != 0 || truncFast(b) != 0 ? 1.0f : 0.0f)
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
    UNARY(INT_ADD, static_cast<float>(truncFast(a + *in->b)))
    UNARY(INT_SUB, static_cast<float>(truncFast(a - *in->b)))
    UNARY(INT_MUL, static_cast<float>(truncFast(a * *in->b)))
    UNARY(INT_DIV, static_cast<float>(truncFast(a / *in->b)))
    ELEMENT_STEP(0, ADD, , readElement)
    ELEMENT_STEP(1, SUB, , readElement)
    ELEMENT_STEP(2, MUL, , readElement)
    ELEMENT_STEP(3, DIV, , readElement)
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
    // The assigned value goes to d as well, because an assignment can be an operand of a larger
    // expression. STORE_VAR and STORE_IDX are the forms that leave d alone.
    float v = *in->a;
    *in->d = v;
    in->sym->value = v;
    NEXT();
}
L_ASSIGN_IDX : {
    float v = *in->a;
    *in->d = v;
    // The index is read after d has been written, so d and b must not be the same field.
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
    COMPOUND_IDX(ADDTO_IDX, a + b, readElement, writeElement)
    COMPOUND_IDX(SUBFROM_IDX, a - b, readElement, writeElement)
    COMPOUND_IDX(MULBY_IDX, a * b, readElement, writeElement)
    COMPOUND_IDX(DIVBY_IDX, a / b, readElement, writeElement)
    COMPOUND_IDX(REMFROM_IDX, remainder(a, b), readElement, writeElement)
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
    // Both opcodes share this handler and differ only in the sign chosen here. Outside the array
    // the element reads as 0, so d receives 1 or -1 and nothing is stored.
    float v = readElement(in->sym, index) + (in->op == OP_INC_IDX ? 1.0f : -1.0f);
    writeElement(in->sym, index, v);
    *in->d = v;
    NEXT();
}
L_SLEEP : {
    // Durations below one millisecond truncate to 0 and NaN becomes negative, so neither reaches
    // the hook.
    int32_t ms = truncFast(*in->a);
    if (ms > 0 && hooks.sleep) {
        hooks.sleep(hooks.context, ms);
        // Time spent asleep uses no credit, so the stop check is made here directly instead of
        // waiting for the next refill.
        if (hooks.keepRunning && !hooks.keepRunning(hooks.context)) return RunEnd::stopped;
    }
    NEXT();
}
L_COMMAND:
L_REGISTRY : {
    // For these two opcodes `target` is the position of the call's record in m.sites, not a jump
    // destination.
    const CommandSite& site = m.sites[in->target];
    bool registry = in->op == OP_REGISTRY;
    Command c;
    if (registry) {
        // An absent first operand gives index -1 for a registry call; in the other branch the
        // index keeps the value a new Command has.
        c.index = site.operand[0] ? *site.operand[0] : -1.0f;
        if (site.operand[1]) c.args[0] = *site.operand[1];
    } else {
        if (site.operand[0]) c.index = *site.operand[0];
        // Operand 0 is the index, so operands 1 to 4 fill args 0 to 3. Absent ones leave the
        // argument at its initial value.
        for (int i = 1; i < 5; ++i)
            if (site.operand[i]) c.args[i - 1] = *site.operand[i];
    }
    setCommandName(c, site.name->name);
    // The command is still local to this handler, so the store needs no ordering.
    c.category.store(site.category, std::memory_order_relaxed);
    int32_t result = 0;
    // Set before the call because the hook may ask for it through sendingLine while it handles the
    // command.
    m.sendingLine = site.line;
    // Only a registry call asks the hook to wait for a result. Without a send hook the first
    // command ends the run as `stopped`.
    if (!hooks.send || !hooks.send(hooks.context, c, registry, &result)) return RunEnd::stopped;
    // Results beyond 2^24 in size may be rounded by the float: 16777217 becomes 16777216.
    if (registry) *in->d = static_cast<float>(result);
    NEXT();
}
L_PRINT : {
    if (hooks.print) {
        char text[32];
        // %g keeps six significant digits, so 1234567 is shown as 1.23457e+06, which fits the
        // buffer easily.
        if (in->a) std::snprintf(text, sizeof text, "%g", static_cast<double>(*in->a));
        // A value takes precedence over a name, and with neither an empty text is printed. The
        // text of a value lives on the stack, so the hook must copy it if it needs it after
        // returning.
        hooks.print(hooks.context, in->a ? text : in->sym ? in->sym->name : "");
    }
    NEXT();
}
L_EXIT:
    return RunEnd::exited;
    // Element instructions whose index the translator proved in range.
    FUSED_TO_ELEMENT_ROW(0, ADD)
    FUSED_TO_ELEMENT_ROW(1, SUB)
    FUSED_TO_ELEMENT_ROW(2, MUL)
    FUSED_TO_ELEMENT_ROW(3, DIV)
    STEP_TO_ELEMENT(0, ADD)
    STEP_TO_ELEMENT(1, SUB)
    STEP_TO_ELEMENT(2, MUL)
    STEP_TO_ELEMENT(3, DIV)
    ELEMENT_STEP(0, ADD, _IN, readInRange)
    ELEMENT_STEP(1, SUB, _IN, readInRange)
    ELEMENT_STEP(2, MUL, _IN, readInRange)
    ELEMENT_STEP(3, DIV, _IN, readInRange)
L_LOADIDX_IN:
    *in->d = readInRange(in->sym, *in->a);
    NEXT();
L_ASSIGN_IDX_IN : {
    float v = *in->a;
    *in->d = v;
    writeInRange(in->sym, *in->b, v);
    NEXT();
}
    COMPOUND_IDX(ADDTO_IDX_IN, a + b, readInRange, writeInRange)
    COMPOUND_IDX(SUBFROM_IDX_IN, a - b, readInRange, writeInRange)
    COMPOUND_IDX(MULBY_IDX_IN, a * b, readInRange, writeInRange)
    COMPOUND_IDX(DIVBY_IDX_IN, a / b, readInRange, writeInRange)
    COMPOUND_IDX(REMFROM_IDX_IN, remainder(a, b), readInRange, writeInRange)
L_INC_IDX_IN:
L_DEC_IDX_IN : {
    // The reference lets one lookup serve both the read and the write, which is possible because a
    // proven index always has an element behind it.
    float& element = elementInRange(in->sym, *in->a);
    float v = element + (in->op == OP_INC_IDX_IN ? 1.0f : -1.0f);
    element = v;
    *in->d = v;
    NEXT();
}

#undef NEXT
#undef BACK_EDGE
#undef BINARY
#undef UNARY
#undef JUMP_IF
#undef LOOP_IF
#undef COMPARISON_JUMPS
#undef FUSED
#undef FUSED_ROW
#undef FUSED_TO_ELEMENT
#undef FUSED_TO_ELEMENT_ROW
#undef STEP_TO_ELEMENT
#undef STEP_COMPARE
#undef STEP_COMPARE_ROW
#undef ELEMENT_STEP
#undef STORE_LOOP
#undef STORE_LOOP_ROW
#undef STEP_LOOP_IF
#undef COMPOUND_VAR
#undef COMPOUND_IDX
}
