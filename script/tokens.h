// Token codes of the script language, shared by the lexer, the grammar and the
// tests. Codes 0 (end of input), 256 (error) and 257 (undefined) have their
// usual parser meanings; the codes below are fixed and start at 258. UMINUS is
// never produced by the lexer.
#pragma once

// clang-format off
#define SCRIPT_TOKEN_LIST(X)                                                              \
    X(TT_ERROR, 258) X(T_IF, 259) X(T_ELSE, 260) X(T_PRINT, 261) X(T_WHILE, 262)          \
    X(T_FOR, 263) X(T_ASSIGN, 264) X(T_EQUAL, 265) X(T_ENDSTMT, 266) X(T_COMMA, 267)      \
    X(T_OPENPAR, 268) X(T_CLOSEPAR, 269) X(T_OPENBRACK, 270) X(T_CLOSEBRACK, 271)         \
    X(T_BEGINCS, 272) X(T_ENDCS, 273) X(T_FUNCTION, 274) X(T_RETURN, 275) X(T_EXIT, 276)  \
    X(T_SLEEP, 277) X(T_SIN, 278) X(T_COS, 279) X(T_TAN, 280) X(T_ASIN, 281)              \
    X(T_ACOS, 282) X(T_ATAN, 283) X(T_SQRT, 284) X(T_RANDOM, 285) X(T_TIME, 286)          \
    X(T_ARRAY, 287) X(T_INT, 288) X(T_AND, 289) X(T_OR, 290) X(T_NOT, 291)                \
    X(T_INCREMENT, 292) X(T_DECREMENT, 293) X(T_ADDTO, 294) X(T_SUBFROM, 295)             \
    X(T_DIVBY, 296) X(T_MULBY, 297) X(T_REMFROM, 298) X(T_REMAINDER, 299) X(T_DOT, 300)   \
    X(T_COMMAS, 301) X(T_OBJECT, 302) X(T_SCENE, 303) X(T_LOAD, 304) X(T_DELETE, 305)     \
    X(T_SKYBOX, 306) X(T_RADIO, 307) X(T_FLUIDE, 308) X(T_WATER, 309) X(T_LIGHT, 310)     \
    X(T_FLARE, 311) X(T_BLOOM, 312) X(T_BLUR, 313) X(T_KEYFR, 314) X(T_NEW, 315)          \
    X(T_TEXGFX, 316) X(T_PARTICLE, 317) X(T_DEFORM, 318) X(T_STATUS, 319) X(T_SHADOW, 320) \
    X(T_CSG, 321) X(T_GLOW, 322) X(T_ID, 323) X(T_NUM, 324) X(T_GTE, 325) X(T_LTE, 326)   \
    X(T_GT, 327) X(T_LT, 328) X(T_NEQUAL, 329) X(T_ADD, 330) X(T_SUB, 331) X(T_DIV, 332)  \
    X(T_MUL, 333) X(UMINUS, 334)
// clang-format on

enum ScriptToken : int {
    T_END = 0,
#define SCRIPT_TOKEN_ENUM(name, code) name = code,
    SCRIPT_TOKEN_LIST(SCRIPT_TOKEN_ENUM)
#undef SCRIPT_TOKEN_ENUM
};

constexpr int firstTokenCode = TT_ERROR;
constexpr int lastTokenCode = UMINUS;

// Name of a token code ("T_IF"), "T_END" for 0, "?" for codes outside the list.
const char* tokenName(int code);
