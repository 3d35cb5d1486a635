/* The script grammar. Each rule builds its syntax node; identifiers are
   resolved into symbols as they are reduced, in the scope of the function
   being defined (no fall-back to the global scope). Error recovery skips to
   the next ";". Bison's stack starts with 200 entries and doubles up to
   10000; deeper nesting is reported as "memory exhausted".

   Running out of memory ends the parse the same way. The helpers below mark
   the parse when an allocation fails and return null, and every action takes
   null for a missing node or symbol, so a statement that runs out is parsed
   to its end with holes in its tree; the statement list then stops the parse
   before the holes can be used. */
%code requires {
#include "script/parser.h"
}

%code {
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "core/numbers.h"
#include "script/tokens.h"

namespace {
int yylex(SCRIPTYYSTYPE* value, SCRIPTYYLTYPE* location, ParseState* state);
void yyerror(SCRIPTYYLTYPE* location, ParseState* state, const char* message);
void reportError(ParseState* s, const SCRIPTYYLTYPE& where, const char* message, const char* brief,
                 bool warning = false);

// Marks the parse as out of memory when `made` is null; returns it.
template <typename T>
T* made(ParseState* s, T* p) {
    if (!p) s->outOfMemory = true;
    return p;
}

SyntaxNode* node(ParseState* s, int kind, SyntaxNode* c0 = nullptr, SyntaxNode* c1 = nullptr,
                 SyntaxNode* c2 = nullptr, SyntaxNode* c3 = nullptr) {
    return made(s, newNode(*s->script, kind, c0, c1, c2, c3));
}

SyntaxNode* symbolNode(ParseState* s, int kind, Symbol* symbol, SyntaxNode* c0 = nullptr,
                       SyntaxNode* c1 = nullptr) {
    SyntaxNode* n = node(s, kind, c0, c1);
    if (n) n->symbol = symbol;
    return n;
}

SyntaxNode* numberNode(ParseState* s, float value) {
    SyntaxNode* n = node(s, N_NUM);
    if (n) n->value = value;
    return n;
}

// The symbol of an identifier; null when memory ran out, here or when its
// text was copied.
Symbol* resolveIdentifier(ParseState* s, const char* text) {
    return text ? made(s, resolveSymbol(*s->script, text, s->currentFunction)) : nullptr;
}

void beginFunction(ParseState* s, Symbol* function) {
    s->currentFunction = function;
    if (function) function->type = SYM_FUNCTION;
}

void addParam(ParseState* s, Symbol* param) {
    if (s->currentFunction && param && !appendParam(*s->script, *s->currentFunction, param))
        s->outOfMemory = true;
}

void declare(ParseState* s, Symbol* array, float size) {
    if (array && !declareArray(*array, truncToInt(size))) s->outOfMemory = true;
}

ArgPack* pack(ParseState* s, std::initializer_list<SyntaxNode*> args) {
    auto* p = made(s, static_cast<ArgPack*>(s->scratch.allocate(sizeof(ArgPack))));
    for (SyntaxNode* a : args)
        if (p) p->arg[p->count++] = a;
    return p;
}

// A scene statement: the slot (or, for the slotless classes, nothing) and
// the arguments fill child0 ... child4 in order; the kind is set by the caller.
SyntaxNode* sceneNode(ParseState* s, SyntaxNode* slot, Symbol* name, const ArgPack* args) {
    SyntaxNode* n = node(s, N_EMPTY);
    if (!n) return nullptr;
    n->symbol = name;
    int next = 0;
    if (slot) n->child[next++] = slot;
    for (int i = 0; args && i < args->count && next < 5; ++i) n->child[next++] = args->arg[i];
    return n;
}

SyntaxNode* withKind(SyntaxNode* n, int kind) {
    if (n) n->kind = kind;
    return n;
}

// Records where the statement's name (command, class or file) stands.
SyntaxNode* namedAt(SyntaxNode* n, const SCRIPTYYLTYPE& where) {
    if (n) {
        n->line = where.first_line;
        n->column = where.first_column;
    }
    return n;
}

constexpr const char* unclosedCommentText = "this comment is not closed: it runs to the end of the file";

void checkArity(ParseState* s, Symbol* function, const SyntaxNode* list, const SCRIPTYYLTYPE& where) {
    if (!function || !list) return;  // out of memory: the parse is ending
    int given = 0;
    if (list->kind != N_EMPTY) {
        given = 1;
        for (const SyntaxNode* l = list; l && l->kind == N_LIST; l = l->child[1]) ++given;
    }
    int expected = function->paramCount;
    if (given == expected) return;
    char text[260];
    std::snprintf(text, sizeof text,
                  "script error\nline %d\nwrong number of arguments in call to '%s' (%d instead of %d)",
                  lineNumber(s->lexer), function->name, given, expected);
    char message[300];
    std::snprintf(message, sizeof message, "%s - %s\n", "Tessark 2.11", text);
    char brief[160];
    std::snprintf(brief, sizeof brief, "wrong number of arguments in call to '%.60s' (%d instead of %d)",
                  function->name, given, expected);
    reportError(s, where, message, brief);
}
}  // namespace
}

%define api.pure full
%locations
%define api.prefix {scriptyy}
%define api.token.prefix {Y_}
%parse-param {ParseState* state}
%lex-param {ParseState* state}
/* The only conflict: "else" binds to the nearest "if" (shift wins). */
%expect 1

%union {
    float number;
    const char* text;
    SyntaxNode* node;
    Symbol* symbol;
    ArgPack* args;
}

%token TT_ERROR 258 T_IF 259 T_ELSE 260 T_PRINT 261 T_WHILE 262 T_FOR 263 T_ASSIGN 264
%token T_EQUAL 265 T_ENDSTMT 266 T_COMMA 267 T_OPENPAR 268 T_CLOSEPAR 269
%token T_OPENBRACK 270 T_CLOSEBRACK 271 T_BEGINCS 272 T_ENDCS 273 T_FUNCTION 274
%token T_RETURN 275 T_EXIT 276 T_SLEEP 277 T_SIN 278 T_COS 279 T_TAN 280 T_ASIN 281
%token T_ACOS 282 T_ATAN 283 T_SQRT 284 T_RANDOM 285 T_TIME 286 T_ARRAY 287 T_INT 288
%token T_AND 289 T_OR 290 T_NOT 291 T_INCREMENT 292 T_DECREMENT 293 T_ADDTO 294
%token T_SUBFROM 295 T_DIVBY 296 T_MULBY 297 T_REMFROM 298 T_REMAINDER 299 T_DOT 300
%token T_COMMAS 301 T_OBJECT 302 T_SCENE 303 T_LOAD 304 T_DELETE 305 T_SKYBOX 306
%token T_RADIO 307 T_FLUIDE 308 T_WATER 309 T_LIGHT 310 T_FLARE 311 T_BLOOM 312
%token T_BLUR 313 T_KEYFR 314 T_NEW 315 T_TEXGFX 316 T_PARTICLE 317 T_DEFORM 318
%token T_STATUS 319 T_SHADOW 320 T_CSG 321 T_GLOW 322
%token <text> T_ID 323
%token <number> T_NUM 324
%token T_GTE 325 T_LTE 326 T_GT 327 T_LT 328 T_NEQUAL 329 T_ADD 330 T_SUB 331
%token T_DIV 332 T_MUL 333 UMINUS 334

%type <node> statement_list statement if_statement while_statement compound_statement
%type <node> optional_else_statement scene_statement expression equal_expression
%type <node> assign_expression add_expression mul_expression simple_expression lvalue
%type <node> exprlist nonempty_exprlist
%type <node> slot_a4 slot_a3 slot_a2 slot_a1 slot_a0
%type <node> forms_all forms_4321 forms_31 forms_321 forms_3210 forms_431
%type <args> args2 args3 args4 args5
%type <symbol> identifier

%start program

%%

program
    : statement_list
          { if (state->outOfMemory) YYNOMEM; state->script->root = $1; }
    ;

statement_list
    : statement_list statement
          { if (state->outOfMemory) YYNOMEM; $$ = node(state, N_SEQUENCE, $1, $2); }
    | %empty                        { $$ = node(state, N_EMPTY); }
    ;

statement
    : T_ENDSTMT                     { $$ = node(state, N_EMPTY); }
    | expression T_ENDSTMT          { $$ = node(state, N_EXPRSTMT, $1); }
    | T_PRINT expression T_ENDSTMT  { $$ = node(state, N_PRINT, $2); }
    | T_PRINT T_COMMAS identifier T_COMMAS T_ENDSTMT  { $$ = symbolNode(state, N_PRINT, $3); }
    | if_statement
    | while_statement
    | compound_statement
    | scene_statement
    | T_SLEEP expression T_ENDSTMT  { $$ = node(state, N_SLEEP, $2); }
    | T_FUNCTION identifier
          { beginFunction(state, $2); }
      T_OPENPAR identlist T_CLOSEPAR compound_statement
          { $$ = node(state, N_EMPTY); state->currentFunction = nullptr; }
    | T_RETURN expression T_ENDSTMT { $$ = node(state, N_EMPTY); }
    | T_EXIT T_ENDSTMT              { $$ = node(state, N_EXIT); }
    | T_ARRAY identifier T_OPENBRACK T_NUM T_CLOSEBRACK T_ENDSTMT
          { declare(state, $2, $4); $$ = node(state, N_EMPTY); }
    | error T_ENDSTMT               { $$ = node(state, N_ERRORSTMT); }
    ;

while_statement
    : T_WHILE T_OPENPAR expression T_CLOSEPAR statement
          { $$ = node(state, N_WHILE, $3, $5); }
    | T_FOR T_OPENPAR expression T_ENDSTMT expression T_ENDSTMT expression T_CLOSEPAR statement
          { $$ = node(state, N_FOR, $3, $5, $7, $9); }
    ;

if_statement
    : T_IF T_OPENPAR expression T_CLOSEPAR statement optional_else_statement
          { $$ = $6 ? node(state, N_IFELSE, $3, $5, $6) : node(state, N_IF, $3, $5); }
    ;

optional_else_statement
    : T_ELSE statement              { $$ = $2; }
    | %empty                        { $$ = nullptr; }
    ;

compound_statement
    : T_BEGINCS statement_list T_ENDCS  { $$ = $2; }
    ;

expression
    : equal_expression
    | expression T_AND equal_expression { $$ = node(state, N_AND, $1, $3); }
    | expression T_OR equal_expression  { $$ = node(state, N_OR, $1, $3); }
    ;

equal_expression
    : equal_expression T_EQUAL assign_expression   { $$ = node(state, N_EQUAL, $1, $3); }
    | equal_expression T_NEQUAL assign_expression  { $$ = node(state, N_NEQUAL, $1, $3); }
    | equal_expression T_GT assign_expression      { $$ = node(state, N_GT, $1, $3); }
    | equal_expression T_LT assign_expression      { $$ = node(state, N_LT, $1, $3); }
    | equal_expression T_GTE assign_expression     { $$ = node(state, N_GTE, $1, $3); }
    | equal_expression T_LTE assign_expression     { $$ = node(state, N_LTE, $1, $3); }
    | assign_expression
    ;

assign_expression
    : lvalue T_ASSIGN assign_expression   { $$ = node(state, N_ASSIGN, $1, $3); }
    | lvalue T_ADDTO assign_expression    { $$ = node(state, N_ADDTO, $1, $3); }
    | lvalue T_SUBFROM assign_expression  { $$ = node(state, N_SUBFROM, $1, $3); }
    | lvalue T_DIVBY assign_expression    { $$ = node(state, N_DIVBY, $1, $3); }
    | lvalue T_MULBY assign_expression    { $$ = node(state, N_MULBY, $1, $3); }
    | lvalue T_REMFROM assign_expression  { $$ = node(state, N_REMFROM, $1, $3); }
    | add_expression
    ;

add_expression
    : add_expression T_ADD mul_expression  { $$ = node(state, N_ADD, $1, $3); }
    | add_expression T_SUB mul_expression  { $$ = node(state, N_SUB, $1, $3); }
    | mul_expression
    ;

mul_expression
    : mul_expression T_MUL simple_expression        { $$ = node(state, N_MUL, $1, $3); }
    | mul_expression T_DIV simple_expression        { $$ = node(state, N_DIV, $1, $3); }
    | mul_expression T_REMAINDER simple_expression  { $$ = node(state, N_REM, $1, $3); }
    | simple_expression
    ;

simple_expression
    : identifier                    { $$ = symbolNode(state, N_VAR, $1); }
    | identifier T_OPENBRACK expression T_CLOSEBRACK  { $$ = symbolNode(state, N_VAR, $1, $3); }
    | lvalue T_INCREMENT            { $$ = node(state, N_INC, $1); }
    | T_INCREMENT lvalue            { $$ = node(state, N_INC, $2); }
    | lvalue T_DECREMENT            { $$ = node(state, N_DEC, $1); }
    | T_DECREMENT lvalue            { $$ = node(state, N_DEC, $2); }
    | T_SUB simple_expression       { $$ = node(state, N_NEG, $2); }
    | T_ADD simple_expression       { $$ = $2; }
    | T_NOT simple_expression       { $$ = node(state, N_NOT, $2); }
    | T_INT T_OPENPAR expression T_CLOSEPAR   { $$ = node(state, N_INT, $3); }
    | T_SIN T_OPENPAR expression T_CLOSEPAR   { $$ = node(state, N_SIN, $3); }
    | T_COS T_OPENPAR expression T_CLOSEPAR   { $$ = node(state, N_COS, $3); }
    | T_TAN T_OPENPAR expression T_CLOSEPAR   { $$ = node(state, N_TAN, $3); }
    | T_ASIN T_OPENPAR expression T_CLOSEPAR  { $$ = node(state, N_ASIN, $3); }
    | T_ACOS T_OPENPAR expression T_CLOSEPAR  { $$ = node(state, N_ACOS, $3); }
    | T_ATAN T_OPENPAR expression T_CLOSEPAR  { $$ = node(state, N_ATAN, $3); }
    | T_SQRT T_OPENPAR expression T_CLOSEPAR  { $$ = node(state, N_SQRT, $3); }
    | identifier T_OPENPAR exprlist T_CLOSEPAR
          { $$ = symbolNode(state, N_CALL, $1, $3); checkArity(state, $1, $3, @1); }
    | T_RANDOM                      { $$ = node(state, N_RANDOM); }
    | T_RANDOM T_OPENPAR expression T_COMMA expression T_CLOSEPAR
          { $$ = node(state, N_RANDOM, $3, $5); }
    | T_TIME                        { $$ = node(state, N_TIME); }
    | T_NUM                         { $$ = numberNode(state, $1); }
    | T_OPENPAR expression T_CLOSEPAR  { $$ = $2; }
    | T_LOAD T_OPENPAR T_COMMAS identifier T_COMMAS T_COMMA expression T_CLOSEPAR
          { $$ = namedAt(symbolNode(state, N_LOAD, $4, $7), @4); }
    | T_LOAD T_OPENPAR T_COMMAS identifier T_COMMAS T_CLOSEPAR
          { $$ = namedAt(symbolNode(state, N_LOAD, $4), @4); }
    | T_NEW identifier T_OPENPAR expression T_COMMA expression T_CLOSEPAR
          { $$ = namedAt(symbolNode(state, N_NEW, $2, $4, $6), @2); }
    | T_NEW identifier T_OPENPAR expression T_CLOSEPAR
          { $$ = namedAt(symbolNode(state, N_NEW, $2, $4), @2); }
    | T_NEW identifier              { $$ = namedAt(symbolNode(state, N_NEW, $2), @2); }
    | T_DELETE identifier T_OPENPAR expression T_CLOSEPAR
          { $$ = namedAt(symbolNode(state, N_DELETE, $2, $4), @2); }
    | T_DELETE identifier           { $$ = namedAt(symbolNode(state, N_DELETE, $2), @2); }
    | T_STATUS identifier T_OPENPAR expression T_CLOSEPAR
          { $$ = namedAt(symbolNode(state, N_STATUS, $2, $4), @2); }
    ;

lvalue
    : identifier                    { $$ = symbolNode(state, N_LVALUE, $1); }
    | identifier T_OPENBRACK expression T_CLOSEBRACK  { $$ = symbolNode(state, N_LVALUE, $1, $3); }
    ;

exprlist
    : nonempty_exprlist
    | %empty                        { $$ = node(state, N_EMPTY); }
    ;

nonempty_exprlist
    : expression T_COMMA nonempty_exprlist  { $$ = node(state, N_LIST, $1, $3); }
    | expression
    ;

identlist
    : nonempty_identlist
    | %empty
    ;

nonempty_identlist
    : identifier { addParam(state, $1); } T_COMMA nonempty_identlist
    | identifier { addParam(state, $1); }
    ;

identifier
    : T_ID    { $$ = resolveIdentifier(state, $1); }
    ;

/* Argument lists in parentheses, two to five arguments. */
args2 : T_OPENPAR expression T_COMMA expression T_CLOSEPAR  { $$ = pack(state, {$2, $4}); } ;
args3 : T_OPENPAR expression T_COMMA expression T_COMMA expression T_CLOSEPAR
          { $$ = pack(state, {$2, $4, $6}); } ;
args4 : T_OPENPAR expression T_COMMA expression T_COMMA expression T_COMMA expression T_CLOSEPAR
          { $$ = pack(state, {$2, $4, $6, $8}); } ;
args5 : T_OPENPAR expression T_COMMA expression T_COMMA expression T_COMMA expression T_COMMA
        expression T_CLOSEPAR
          { $$ = pack(state, {$2, $4, $6, $8, $10}); } ;

/* Forms of the classes with a slot: slot, command name, arguments. */
slot_a4 : expression identifier args4       { $$ = namedAt(sceneNode(state, $1, $2, $3), @2); } ;
slot_a3 : expression identifier args3       { $$ = namedAt(sceneNode(state, $1, $2, $3), @2); } ;
slot_a2 : expression identifier args2       { $$ = namedAt(sceneNode(state, $1, $2, $3), @2); } ;
slot_a1 : expression identifier expression  { $$ = namedAt(sceneNode(state, $1, $2, pack(state, {$3})), @2); } ;
slot_a0 : expression identifier             { $$ = namedAt(sceneNode(state, $1, $2, nullptr), @2); } ;

forms_all  : slot_a4 | slot_a3 | slot_a2 | slot_a1 | slot_a0 ;
forms_4321 : slot_a4 | slot_a3 | slot_a2 | slot_a1 ;
forms_31   : slot_a3 | slot_a1 ;
forms_321  : slot_a3 | slot_a2 | slot_a1 ;
forms_3210 : slot_a3 | slot_a2 | slot_a1 | slot_a0 ;
forms_431  : slot_a4 | slot_a3 | slot_a1 ;

scene_statement
    : T_OBJECT forms_all T_ENDSTMT      { $$ = withKind($2, N_OBJECT); }
    | T_DEFORM forms_4321 T_ENDSTMT     { $$ = withKind($2, N_DEFORM); }
    | T_KEYFR forms_all T_ENDSTMT       { $$ = withKind($2, N_FRAMER); }
    | T_LIGHT forms_31 T_ENDSTMT        { $$ = withKind($2, N_LIGHT); }
    | T_TEXGFX forms_321 T_ENDSTMT      { $$ = withKind($2, N_TEXGFX); }
    | T_WATER forms_3210 T_ENDSTMT      { $$ = withKind($2, N_WATER); }
    | T_FLUIDE forms_all T_ENDSTMT      { $$ = withKind($2, N_FLUIDE); }
    | T_SHADOW forms_all T_ENDSTMT      { $$ = withKind($2, N_SHADOW); }
    | T_BLUR forms_all T_ENDSTMT        { $$ = withKind($2, N_BLUR); }
    | T_BLOOM forms_all T_ENDSTMT       { $$ = withKind($2, N_BLOOM); }
    | T_GLOW forms_all T_ENDSTMT        { $$ = withKind($2, N_GLOW); }
    | T_CSG forms_all T_ENDSTMT         { $$ = withKind($2, N_CSG); }
    | T_FLARE forms_4321 T_ENDSTMT      { $$ = withKind($2, N_FLARE); }
    | T_PARTICLE forms_431 T_ENDSTMT    { $$ = withKind($2, N_PARTICLE); }
    | T_SCENE identifier args5 T_ENDSTMT       { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, $3), @2), N_SCENE); }
    | T_SCENE identifier args4 T_ENDSTMT       { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, $3), @2), N_SCENE); }
    | T_SCENE identifier args3 T_ENDSTMT       { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, $3), @2), N_SCENE); }
    | T_SCENE identifier args2 T_ENDSTMT       { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, $3), @2), N_SCENE); }
    | T_SCENE identifier expression T_ENDSTMT
          { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, pack(state, {$3})), @2), N_SCENE); }
    | T_SCENE identifier T_ENDSTMT             { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, nullptr), @2), N_SCENE); }
    | T_SKYBOX identifier args3 T_ENDSTMT      { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, $3), @2), N_SKYBOX); }
    | T_SKYBOX identifier expression T_ENDSTMT
          { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, pack(state, {$3})), @2), N_SKYBOX); }
    | T_SKYBOX T_OPENPAR T_COMMAS identifier T_COMMAS T_CLOSEPAR T_ENDSTMT
          { $$ = withKind(namedAt(sceneNode(state, nullptr, $4, nullptr), @4), N_SKYBOX); }
    | T_RADIO identifier args2 T_ENDSTMT       { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, $3), @2), N_RADIO); }
    | T_RADIO identifier T_OPENPAR expression T_CLOSEPAR T_ENDSTMT
          { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, pack(state, {$4})), @2), N_RADIO); }
    | T_RADIO identifier T_ENDSTMT             { $$ = withKind(namedAt(sceneNode(state, nullptr, $2, nullptr), @2), N_RADIO); }
    ;

%%

#define SCRIPT_TOKEN_CHECK(name, code) static_assert(Y_##name == code, "token code of " #name);
SCRIPT_TOKEN_LIST(SCRIPT_TOKEN_CHECK)
#undef SCRIPT_TOKEN_CHECK

namespace {
int yylex(SCRIPTYYSTYPE* value, SCRIPTYYLTYPE* location, ParseState* state) {
    int token = nextToken(state->lexer);
    location->first_line = location->last_line = tokenLine(state->lexer);
    location->first_column = location->last_column = tokenColumn(state->lexer);
    if (token == T_NUM) {
        value->number = numberValue(state->lexer);
    } else if (token == T_ID) {
        // The parser may read ahead before it resolves the name: keep a copy
        // (none when memory runs out).
        size_t length = tokenLength(state->lexer);
        auto* copy = made(state, static_cast<char*>(state->scratch.allocate(length + 1)));
        if (copy) std::memcpy(copy, tokenText(state->lexer), length);
        value->text = copy;
    }
    return token;
}

// Appends text to the script's error log, cutting what does not fit.
void logError(ParsedScript& script, const char* text) {
    size_t used = std::strlen(script.errorLog);
    std::snprintf(script.errorLog + used, sizeof script.errorLog - used, "%s", text);
}

// The detail of an error found at `where`: the source line after its
// number, and under it a caret at the column (tabs copied, so that the caret
// lines up in a terminal).
void formatDetail(ParseState* s, const SCRIPTYYLTYPE& where, char* out, size_t capacity) {
    char line[256];
    const size_t length = sourceLine(s->lexer, where.first_line, line, sizeof line);
    char caret[sizeof line + 1];
    size_t n = 0;
    for (; n + 1 < static_cast<size_t>(where.first_column) && n < sizeof line - 1; ++n)
        caret[n] = n < length && line[n] == '\t' ? '\t' : ' ';
    caret[n++] = '^';
    caret[n] = '\0';
    char number[16];
    int width = std::snprintf(number, sizeof number, "%d", where.first_line);
    std::snprintf(out, capacity, "%s | %s\n%*s | %s\n", number, line, width, "", caret);
}

// Counts and reports an error (or, with `warning`, only reports it): its
// message (one or more lines ending in a line feed) and the detail lines on
// standard output, where every script error goes, and in the script's error
// log; `brief` is kept among the script's findings.
void reportError(ParseState* s, const SCRIPTYYLTYPE& where, const char* message, const char* brief,
                 bool warning) {
    ParsedScript& script = *s->script;
    if (!warning && script.errors++ == 0) {
        script.errorLine = where.first_line;
        script.errorColumn = where.first_column;
    }
    if (script.findingCount < static_cast<int32_t>(sizeof script.findings / sizeof script.findings[0])) {
        ParsedScript::Finding& f = script.findings[script.findingCount++];
        f.line = where.first_line;
        f.column = where.first_column;
        f.warning = warning;
        std::snprintf(f.message, sizeof f.message, "%s", brief);
    }
    char detail[600];
    formatDetail(s, where, detail, sizeof detail);
    if (s->report) {
        std::printf("%s%s", message, detail);
        std::fflush(stdout);
    }
    logError(script, message);
    logError(script, detail);
}

void yyerror(SCRIPTYYLTYPE* location, ParseState* state, const char* message) {
    char text[300];
    std::snprintf(text, sizeof text, "Script error\nline %d: %s\n", lineNumber(state->lexer), message);
    reportError(state, *location, text, message);
}
}  // namespace

ParsedScript* parseScript(ScriptSource& source, int* status, bool report) {
    auto* script = new (std::nothrow) ParsedScript;
    if (!script) {
        if (status) *status = 2;
        return nullptr;
    }
    ParseState state{script, createLexer(source), nullptr, {}};
    state.report = report;
    int result = scriptyyparse(&state);
    if (int line = unclosedCommentLine(state.lexer)) {
        const int column = unclosedCommentColumn(state.lexer);
        SCRIPTYYLTYPE where{line, column, line, column};
        char text[120];
        std::snprintf(text, sizeof text, "Script warning\nline %d: %s\n", line, unclosedCommentText);
        reportError(&state, where, text, unclosedCommentText, true);
    }
    // A parse that ran out of memory and then stopped at a syntax error
    // still says why its tree is incomplete.
    if (state.outOfMemory && result != 2) {
        SCRIPTYYLTYPE here{tokenLine(state.lexer), tokenColumn(state.lexer), tokenLine(state.lexer),
                           tokenColumn(state.lexer)};
        yyerror(&here, &state, "memory exhausted");
        result = 2;
    }
    destroyLexer(state.lexer);
    if (result != 0) script->root = nullptr;
    if (status) *status = result;
    return script;
}

ParsedScript* parseScriptText(const char* text, size_t size, int* status, bool report) {
    ScriptSource source;
    source.text = text;
    source.size = size;
    return parseScript(source, status, report);
}
