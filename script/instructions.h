// The instruction set of the script interpreter and the layout of a
// translated script: what the translator emits and the run loop executes.
#pragma once
#include <cstdint>
#include <vector>

#include "script/interpreter.h"
#include "script/syntax.h"

namespace scriptcode {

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
    /* the same steps, and + - * / of two values, stored into an element whose  */       \
    /* index is in range (d: the index, target: the array in the machine's list) */       \
    X(LF_ADD_ADD_TO_IN) X(LF_ADD_SUB_TO_IN) X(LF_ADD_MUL_TO_IN) X(LF_ADD_DIV_TO_IN) \
    X(LF_SUB_ADD_TO_IN) X(LF_SUB_SUB_TO_IN) X(LF_SUB_MUL_TO_IN) X(LF_SUB_DIV_TO_IN) \
    X(LF_MUL_ADD_TO_IN) X(LF_MUL_SUB_TO_IN) X(LF_MUL_MUL_TO_IN) X(LF_MUL_DIV_TO_IN) \
    X(LF_DIV_ADD_TO_IN) X(LF_DIV_SUB_TO_IN) X(LF_DIV_MUL_TO_IN) X(LF_DIV_DIV_TO_IN) \
    X(RF_ADD_ADD_TO_IN) X(RF_ADD_SUB_TO_IN) X(RF_ADD_MUL_TO_IN) X(RF_ADD_DIV_TO_IN) \
    X(RF_SUB_ADD_TO_IN) X(RF_SUB_SUB_TO_IN) X(RF_SUB_MUL_TO_IN) X(RF_SUB_DIV_TO_IN) \
    X(RF_MUL_ADD_TO_IN) X(RF_MUL_SUB_TO_IN) X(RF_MUL_MUL_TO_IN) X(RF_MUL_DIV_TO_IN) \
    X(RF_DIV_ADD_TO_IN) X(RF_DIV_SUB_TO_IN) X(RF_DIV_MUL_TO_IN) X(RF_DIV_DIV_TO_IN) \
    X(ADD_TO_IN) X(SUB_TO_IN) X(MUL_TO_IN) X(DIV_TO_IN) \
    /* an element read and a value: EL_o is element o value, ER_o value o element */        \
    X(EL_ADD) X(EL_SUB) X(EL_MUL) X(EL_DIV) X(ER_ADD) X(ER_SUB) X(ER_MUL) X(ER_DIV)         \
    /* the same, and every _IN form below, for an index known to lie in the array */       \
    X(EL_ADD_IN) X(EL_SUB_IN) X(EL_MUL_IN) X(EL_DIV_IN)                                     \
    X(ER_ADD_IN) X(ER_SUB_IN) X(ER_MUL_IN) X(ER_DIV_IN)                                     \
    /* int() of an arithmetic step */                                                       \
    X(INT_ADD) X(INT_SUB) X(INT_MUL) X(INT_DIV)                                             \
    X(SIN) X(COS) X(TAN) X(ASIN) X(ACOS) X(ATAN) X(SQRT)                                    \
    X(TIME) X(RAND0) X(RAND2) X(LOADIDX_IN) X(LOADIDX)                                      \
    X(ASSIGN_VAR) X(ASSIGN_IDX) X(ASSIGN_IDX_IN) X(STORE_VAR) X(STORE_IDX)                  \
    X(ADDTO_VAR) X(SUBFROM_VAR) X(MULBY_VAR) X(DIVBY_VAR) X(REMFROM_VAR)                    \
    X(ADDTO_IDX) X(SUBFROM_IDX) X(MULBY_IDX) X(DIVBY_IDX) X(REMFROM_IDX)                    \
    X(ADDTO_IDX_IN) X(SUBFROM_IDX_IN) X(MULBY_IDX_IN) X(DIVBY_IDX_IN) X(REMFROM_IDX_IN)     \
    X(INC_VAR) X(DEC_VAR) X(INC_IDX) X(DEC_IDX) X(INC_IDX_IN) X(DEC_IDX_IN)                 \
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
static_assert(OP_LF_ADD_ADD_TO_IN - OP_LF_ADD_ADD == 32 && OP_ADD_TO_IN - OP_LF_ADD_ADD_TO_IN == 32);
static_assert(OP_EL_ADD_IN - OP_EL_ADD == 8 && OP_ADDTO_IDX_IN - OP_ADDTO_IDX == 5);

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

}  // namespace scriptcode

// A translated script: its instructions, the command sites they name, and
// the state of a run.
struct ScriptMachine {
    ParsedScript* script = nullptr;
    std::vector<scriptcode::Instr> code;
    std::vector<scriptcode::CommandSite> sites;
    std::vector<Symbol*> arrays;   // arrays named by the target field of _TO_IN instructions
    std::vector<int32_t> returns;  // return addresses of index subroutines
    uint32_t randomState = 0;
    float one = 1.0f;
    int32_t sendingLine = 0;  // script line of the command being sent
};
