// The grammar: tree shapes of every statement form, precedence and
// associativity, scopes, arrays, arity errors, syntax errors and recovery,
// and the parser's stack limit.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "script_fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The message lines of parser output, without the detail lines that follow
// each message (the source line "N | text" and the caret line "  | ^").
std::string withoutDetail(const std::string& out) {
    // Matches "2 | text" as well as the caret line, where the digits are absent and only blanks
    // precede the bar. Message lines start with a letter and stay. Multiline mode lets ^ match
    // after each newline, and the pattern is compiled once for all calls.
    static const std::regex detail("^ *[0-9]* \\| .*\n", std::regex::multiline);
    return std::regex_replace(out, detail, "");
}

struct ShapeCase {
    const char* script;
    // One dump for each top-level statement, in source order, so a missing or surplus statement
    // fails too.
    std::vector<std::string> statements;
};

// A dump reads (KIND:name children). Numbers and plain variables stand bare, an indexed read is
// (VAR:b 3) and a target of a store is an LVALUE. Prefix and postfix ++ share one shape. Function
// definitions and array declarations leave (EMPTY), since their effect is on the symbols. Call
// arguments nest to the right: three give (LIST 1 (LIST 2 3)), one stands alone and none is
// (EMPTY).
const ShapeCase shapeCases[] = {
    // Scene statement forms A4 to A0.
    {"object 0 position(1, 2, 3);", {"(OBJECT:position 0 1 2 3)"}},
    {"object 1 color(1, 2, 3, 4);", {"(OBJECT:color 1 1 2 3 4)"}},
    {"object 1 move (1, 2);", {"(OBJECT:move 1 1 2)"}},
    {"object 1 scale (2);", {"(OBJECT:scale 1 2)"}},
    {"object i + 1 alpha x * 2;", {"(OBJECT:alpha (ADD i 1) (MUL x 2))"}},
    {"object 3 active;", {"(OBJECT:active 3)"}},
    {"object 1 scale (2) + 1;", {"(OBJECT:scale 1 (ADD 2 1))"}},
    // Every class with a slot, in one of its forms.
    {"deform 1 wave(1, 2, 3, 4); framer 2 go; light 0 pos(1, 2, 3); light 1 on 1;",
     {"(DEFORM:wave 1 1 2 3 4)", "(FRAMER:go 2)", "(LIGHT:pos 0 1 2 3)", "(LIGHT:on 1 1)"}},
    {"texgfx 0 a(1, 2); water 0 b; fluide 0 c(1, 2, 3, 4); shadow 0 d 1;",
     {"(TEXGFX:a 0 1 2)", "(WATER:b 0)", "(FLUIDE:c 0 1 2 3 4)", "(SHADOW:d 0 1)"}},
    {"blur 0 e; bloom 0 f(1, 2, 3); glow 0 g(1, 2); csg 0 h; flare 0 k 1; particle 0 m(1, 2, 3, "
     "4);",
     {"(BLUR:e 0)", "(BLOOM:f 0 1 2 3)", "(GLOW:g 0 1 2)", "(CSG:h 0)", "(FLARE:k 0 1)",
      "(PARTICLE:m 0 1 2 3 4)"}},
    // The three classes without a slot.
    {"scene fog(1, 2, 3, 4, 5); scene a(1, 2); scene wantfps 30; scene stop;",
     {"(SCENE:fog 1 2 3 4 5)", "(SCENE:a 1 2)", "(SCENE:wantfps 30)", "(SCENE:stop)"}},
    {"skybox rot(1, 2, 3); skybox speed 2; skybox (\"sky\");",
     {"(SKYBOX:rot 1 2 3)", "(SKYBOX:speed 2)", "(SKYBOX:sky)"}},
    {"radio bake(1, 2); radio bake(1); radio go;", {"(RADIO:bake 1 2)", "(RADIO:bake 1)", "(RADIO:go)"}},
    // Other statements.
    {";", {"(EMPTY)"}},
    {"print x; print \"hello\";", {"(PRINT x)", "(PRINT:hello)"}},
    {"while (i < 3) i++;", {"(WHILE (LT i 3) (EXPRSTMT (INC (LVALUE:i))))"}},
    {"for (i = 0; i < 3; i++) { }", {"(FOR (ASSIGN (LVALUE:i) 0) (LT i 3) (INC (LVALUE:i)) (EMPTY))"}},
    {"if (a) b; else c;", {"(IFELSE a (EXPRSTMT b) (EXPRSTMT c))"}},
    {"if (a) if (b) c; else d;", {"(IF a (IFELSE b (EXPRSTMT c) (EXPRSTMT d)))"}},
    {"{ a; { b; } }", {"(SEQUENCE (SEQUENCE (EMPTY) (EXPRSTMT a)) (SEQUENCE (EMPTY) (EXPRSTMT b)))"}},
    {"sleep 100; exit;", {"(SLEEP 100)", "(EXIT)"}},
    {"function f(a, b) { return a; } array v[3];", {"(EMPTY)", "(EMPTY)"}},
    {"function f(a, b, c) { } f(1, 2, 3); f2();",
     {"(EMPTY)", "(EXPRSTMT (CALL:f (LIST 1 (LIST 2 3))))", "(EXPRSTMT (CALL:f2 (EMPTY)))"}},
    {"function f(a) { } f(x + 1);", {"(EMPTY)", "(EXPRSTMT (CALL:f (ADD x 1)))"}},
    // Precedence and associativity.
    {"x = 1 + 2 * 3;", {"(EXPRSTMT (ASSIGN (LVALUE:x) (ADD 1 (MUL 2 3))))"}},
    {"1 - 2 - 3; 8 / 4 / 2; 7 % 3 * 2;",
     {"(EXPRSTMT (SUB (SUB 1 2) 3))", "(EXPRSTMT (DIV (DIV 8 4) 2))", "(EXPRSTMT (MUL (REM 7 3) 2))"}},
    {"a < b == c;", {"(EXPRSTMT (EQUAL (LT a b) c))"}},
    {"a == b = c;", {"(EXPRSTMT (EQUAL a (ASSIGN (LVALUE:b) c)))"}},
    {"a = b += c;", {"(EXPRSTMT (ASSIGN (LVALUE:a) (ADDTO (LVALUE:b) c)))"}},
    {"a && b || c; a || b != c;", {"(EXPRSTMT (OR (AND a b) c))", "(EXPRSTMT (OR a (NEQUAL b c)))"}},
    {"a >= b <= c > d;", {"(EXPRSTMT (GT (LTE (GTE a b) c) d))"}},
    {"-a * b; !a + +b; - -a;",
     {"(EXPRSTMT (MUL (NEG a) b))", "(EXPRSTMT (ADD (NOT a) b))", "(EXPRSTMT (NEG (NEG a)))"}},
    {"x++; ++x; x--; --x;",
     {"(EXPRSTMT (INC (LVALUE:x)))", "(EXPRSTMT (INC (LVALUE:x)))", "(EXPRSTMT (DEC (LVALUE:x)))",
      "(EXPRSTMT (DEC (LVALUE:x)))"}},
    {"a[i++] += 1; a[2] -= b[3]; x *= 2; x /= 2; x %= 2;",
     {"(EXPRSTMT (ADDTO (LVALUE:a (INC (LVALUE:i))) 1))", "(EXPRSTMT (SUBFROM (LVALUE:a 2) (VAR:b 3)))",
      "(EXPRSTMT (MULBY (LVALUE:x) 2))", "(EXPRSTMT (DIVBY (LVALUE:x) 2))",
      "(EXPRSTMT (REMFROM (LVALUE:x) 2))"}},
    {"y = sin(x) + cos(x) + tan(x) + asin(x) + acos(x) + atan(x) + sqrt(x) + int(x);",
     {"(EXPRSTMT (ASSIGN (LVALUE:y) (ADD (ADD (ADD (ADD (ADD (ADD (ADD (SIN x) (COS x)) (TAN x)) "
      "(ASIN x)) (ACOS x)) (ATAN x)) (SQRT x)) (INT x))))"}},
    {"random; rnd(1, 6); time;", {"(EXPRSTMT (RANDOM))", "(EXPRSTMT (RANDOM 1 6))", "(EXPRSTMT (TIME))"}},
    {"load(\"m\", 2); load(\"t\"); new cObject(1, 2); new cLight(1); new cBlur;",
     {"(EXPRSTMT (LOAD:m 2))", "(EXPRSTMT (LOAD:t))", "(EXPRSTMT (NEW:cObject 1 2))",
      "(EXPRSTMT (NEW:cLight 1))", "(EXPRSTMT (NEW:cBlur))"}},
    {"delete cObject(3); delete all; status cObjPX(0);",
     {"(EXPRSTMT (DELETE:cObject 3))", "(EXPRSTMT (DELETE:all))", "(EXPRSTMT (STATUS:cObjPX 0))"}},
};

TEST(Parser, EmptyScriptIsEmptyList) {
    // Starts away from the expected 0, so the check shows that the parser wrote it.
    int status = -1;
    ScriptPtr s = parseText("", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s->errors, 0);
    ASSERT_NE(s->root, nullptr);
    // An empty script still has a root node. A null root is what a parse that was given up leaves.
    EXPECT_EQ(s->root->kind, N_EMPTY);
}

TEST(Parser, TreeShapes) {
    for (const ShapeCase& c : shapeCases) {
        // Names the script in each failure below, as the cases share these lines.
        SCOPED_TRACE(c.script);
        ScriptPtr s = parseText(c.script);
        EXPECT_EQ(s->errors, 0);
        EXPECT_EQ(dumpStatements(s->root), c.statements);
    }
}

TEST(Parser, StatementListIsLeftDeep) {
    ScriptPtr s = parseText("a; b;");
    // Dumps the root itself, since dumpStatements() gives a flat list that hides the nesting. A
    // list starts as EMPTY, and each statement wraps what came before it in a new SEQUENCE.
    EXPECT_EQ(dumpNode(s->root), "(SEQUENCE (SEQUENCE (EMPTY) (EXPRSTMT a)) (EXPRSTMT b))");
}

TEST(Parser, NumbersKeepTheirValue) {
    ScriptPtr s = parseText("x = 2.5;");
    // The root is the SEQUENCE, its child 1 the expression statement, and that one's child 0 the
    // assignment, whose value is child 1. The exact comparison is fine because 2.5 has an exact
    // float.
    const SyntaxNode* assign = s->root->child[1]->child[0];
    EXPECT_EQ(assign->child[1]->kind, N_NUM);
    EXPECT_EQ(assign->child[1]->value, 2.5f);
}

// Every name used in a function definition is a symbol of that function.
TEST(Parser, FunctionScopesDoNotFallBackToGlobals) {
    ScriptPtr s = parseText("x = 1; y = x; function f(p) { x = 2; y = x; } z = x;");
    ASSERT_EQ(s->errors, 0);
    Symbol* f = lookupSymbol(*s, "f", nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, SYM_FUNCTION);
    // lookupSymbol() looks in the given scope alone, with nullptr for the global one, so the two
    // calls can tell the two x symbols apart.
    Symbol* gx = lookupSymbol(*s, "x", nullptr);
    Symbol* fx = lookupSymbol(*s, "x", f);
    ASSERT_TRUE(gx && fx);
    EXPECT_NE(gx, fx);
    EXPECT_EQ(fx->scope, f);
    EXPECT_NE(lookupSymbol(*s, "y", f), lookupSymbol(*s, "y", nullptr));
    ASSERT_EQ(f->paramCount, 1);
    // The parameter list points at the same symbol that the body finds by name, so a value put in
    // the parameter is what the body reads.
    EXPECT_EQ(f->params[0], lookupSymbol(*s, "p", f));
    EXPECT_EQ(lookupSymbol(*s, "p", nullptr), nullptr);
    // "z = x" after the definition is global again.
    EXPECT_NE(lookupSymbol(*s, "z", nullptr), nullptr);
    EXPECT_EQ(lookupSymbol(*s, "z", f), nullptr);
    // Symbols are listed in creation order.
    std::vector<std::string> names;
    for (Symbol* sym = s->symbols; sym; sym = sym->next) names.push_back(sym->name);
    // x and y appear twice: once for the global symbols and once for those made inside f, where
    // the first use of a name creates a symbol even if a global one exists.
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "f", "p", "x", "y", "z"}));
}

TEST(Parser, NestedFunctionEndsTheOuterScope) {
    // The end of a definition goes back to the global scope and not to the enclosing function, so
    // b = 2 makes a global b although it stands in the body of outer.
    ScriptPtr s = parseText("function outer() { function inner() { a = 1; } b = 2; }");
    ASSERT_EQ(s->errors, 0);
    Symbol* outer = lookupSymbol(*s, "outer", nullptr);
    Symbol* inner = lookupSymbol(*s, "inner", outer);  // named inside outer
    ASSERT_TRUE(outer && inner);
    EXPECT_NE(lookupSymbol(*s, "a", inner), nullptr);
    EXPECT_NE(lookupSymbol(*s, "b", nullptr), nullptr);  // after inner ended: global
    EXPECT_EQ(lookupSymbol(*s, "b", outer), nullptr);
}

TEST(Parser, ArrayDeclarations) {
    // Covers the edges of the size: 2.7 is cut to 2, 0 is accepted, 99999999 is limited to
    // maxArraySize, and the second declaration of a replaces the size 10 by 5.
    ScriptPtr s = parseText("array a[10]; array b[2.7]; array c[0]; array d[99999999]; array a[5];");
    ASSERT_EQ(s->errors, 0);
    struct Expect {
        const char* name;
        int size;
    } expect[] = {{"a", 5}, {"b", 2}, {"c", 0}, {"d", maxArraySize}};
    for (const Expect& e : expect) {
        Symbol* sym = lookupSymbol(*s, e.name, nullptr);
        ASSERT_NE(sym, nullptr) << e.name;
        EXPECT_EQ(sym->type, SYM_ARRAY) << e.name;
        // Holds for the empty array c too. The data pointer is what the reference walk in
        // differential_test.cpp uses to tell an array from a variable, so it must not be null for
        // size 0.
        EXPECT_NE(sym->arrayData, nullptr) << e.name;
        EXPECT_EQ(sym->arraySize, e.size) << e.name;
    }
    Symbol* a = lookupSymbol(*s, "a", nullptr);
    // Elements start at zero, and here that is checked on the array that was declared twice.
    for (int i = 0; i < a->arraySize; ++i) EXPECT_EQ(a->arrayData[i], 0.0f);
}

struct ArityCase {
    const char* script;
    // An arity error is counted like a syntax error, although it does not stop the parse.
    int errors;
    const char* message;  // standard output, "" for none
};

// The check runs when the call is parsed and uses the parameters known at that point. That is why
// a call ahead of the definition is held to 0 arguments, and why never() passes without any
// definition: it has 0 arguments against an empty list.
const ArityCase arityCases[] = {
    {"function f(a) { } f(1);", 0, ""},
    {"function f(a) { } f(1, 2);", 1,
     "Tessark 2.11 - script error\nline 1\nwrong number of arguments in call to 'f' (2 instead of "
     "1)\n"},
    {"function f(a, b, c) { }\n\nf();", 1,
     "Tessark 2.11 - script error\nline 3\nwrong number of arguments in call to 'f' (0 instead of "
     "3)\n"},
    // Defined later: compared with an empty list.
    {"g(1);\nfunction g(a) { }", 1,
     "Tessark 2.11 - script error\nline 1\nwrong number of arguments in call to 'g' (1 instead of "
     "0)\n"},
    {"never();", 0, ""},
    // Inside its own body the name is the function's own, parameterless symbol.
    {"function r(a) { r(1); }", 1,
     "Tessark 2.11 - script error\nline 1\nwrong number of arguments in call to 'r' (1 instead of "
     "0)\n"},
    // A second definition appends its parameters.
    {"function h(a) { } function h(b, c) { } h(1, 2, 3);", 0, ""},
};

TEST(Parser, ArityCheck) {
    for (const ArityCase& c : arityCases) {
        SCOPED_TRACE(c.script);
        CaptureStdout();
        ScriptPtr s = parseText(c.script);
        // The source and caret lines are taken out first; they have their own test below.
        EXPECT_EQ(withoutDetail(GetCapturedStdout()), c.message);
        EXPECT_EQ(s->errors, c.errors);
        EXPECT_NE(s->root, nullptr);  // parsing goes on after an arity error
    }
}

TEST(Parser, LongFunctionNameIsCutNotOverrun) {
    // Much longer than the message has room for, so the text has to be cut inside the name.
    std::string name(400, 'n');
    CaptureStdout();
    ScriptPtr s = parseText(name + "(1);");
    std::string out = withoutDetail(GetCapturedStdout());
    std::string full = "script error\nline 1\nwrong number of arguments in call to '" + name;
    // The limit counts from "script error" and leaves out the product prefix. The text before the
    // name takes 58 characters, so 201 of the 400 letters remain, and the closing quote and the
    // counts are lost. The newline still follows.
    EXPECT_EQ(out, "Tessark 2.11 - " + full.substr(0, 259) + "\n");
    EXPECT_EQ(s->errors, 1);
}

struct SyntaxErrorCase {
    const char* script;
    // Counts the reported errors, which can be fewer than the ERRORSTMT nodes, because an error
    // close after another is left out of the count.
    int errors;
    const char* output;
    // True when the parser recovered and read the script to its end. It then returns status 0 even
    // though errors were counted.
    bool reachedEnd;
    std::vector<std::string> statements;  // checked when the end was reached
};

// Recovery works by skipping to a semicolon: the broken statement becomes one ERRORSTMT and
// parsing goes on behind it. A script that ends before a semicolon, such as "x = 1", leaves
// nothing to resume from, so the parse fails. In "x = 1 +; y = 2 +; z;" the second error is
// reported, since y, =, 2 and + have been accepted since the first.
const SyntaxErrorCase syntaxCases[] = {
    {"x = 1", 1, "Script error\nline 1: syntax error\n", false, {}},
    {"x = 1 +; y = 2;",
     1,
     "Script error\nline 1: syntax error\n",
     true,
     {"(ERRORSTMT)", "(EXPRSTMT (ASSIGN (LVALUE:y) 2))"}},
    {"a;\nb = ;\nc;",
     1,
     "Script error\nline 2: syntax error\n",
     true,
     {"(EXPRSTMT a)", "(ERRORSTMT)", "(EXPRSTMT c)"}},
    // A second error within three tokens of the last one is not reported.
    {"x = 1 +; ) y = 2; z = 3;",
     1,
     "Script error\nline 1: syntax error\n",
     true,
     {"(ERRORSTMT)", "(ERRORSTMT)", "(EXPRSTMT (ASSIGN (LVALUE:z) 3))"}},
    {"x = 1 +; y = 2 +; z;",
     2,
     "Script error\nline 1: syntax error\nScript error\nline 1: syntax error\n",
     true,
     {"(ERRORSTMT)", "(ERRORSTMT)", "(EXPRSTMT z)"}},
    {"{ a = ; } b;",
     1,
     "Script error\nline 1: syntax error\n",
     true,
     {"(SEQUENCE (EMPTY) (ERRORSTMT))", "(EXPRSTMT b)"}},
    {"print \"hello world\"; x;",
     1,
     "Script error\nline 1: syntax error\n",
     true,
     {"(ERRORSTMT)", "(EXPRSTMT x)"}},
    // Forms a class does not have.
    {"light 0 pos(1, 2);", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    {"particle 0 x(1, 2);", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    {"radio go(1, 2, 3);", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    {"deform 1 x;", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    {"radio go 1;", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    {"random(5);", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    {"3 = x;", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    // Tokens no rule accepts.
    {"x = #;", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    {"a.b;", 1, "Script error\nline 1: syntax error\n", true, {"(ERRORSTMT)"}},
    // No way to recover: the parse ends.
    {"}", 1, "Script error\nline 1: syntax error\n", false, {}},
    {"x = (1 +", 1, "Script error\nline 1: syntax error\n", false, {}},
};

TEST(Parser, SyntaxErrorsAndRecovery) {
    for (const SyntaxErrorCase& c : syntaxCases) {
        SCOPED_TRACE(c.script);
        // Starts at 0, so the cases that cannot recover pass only if the parser sets another
        // value.
        int status = 0;
        CaptureStdout();
        ScriptPtr s = parseText(c.script, &status);
        EXPECT_EQ(withoutDetail(GetCapturedStdout()), c.output);
        EXPECT_EQ(s->errors, c.errors);
        // Ties the status to recovery and not to the error count, since every case here has at
        // least one error.
        EXPECT_EQ(status == 0, c.reachedEnd);
        // The tree is compared only after a recovery.
        if (c.reachedEnd) {
            EXPECT_EQ(dumpStatements(s->root), c.statements);
        }
    }
}

// Each error is followed by the source line where it was found and a caret
// under the column, on standard output with every other script error.
struct CaretCase {
    const char* what;
    const char* script;
    // Both count from 1, and a tab counts as one column.
    int line, column;
    const char* detail;  // the two detail lines
};

// The position is where the trouble starts, not where the parser noticed it: a call with the wrong
// arguments points at the function name, and an unterminated comment at its opening. At the end of
// input the column is one past the last character, 9 for the eight characters of "x = (1 +". The
// caret line repeats a tab from the source so that the caret stays under its column, and its bar
// moves right when the line number has two digits.
const CaretCase caretCases[] = {
    {"unexpected token", "x = 1;\ny = = 2;\n", 2, 5, "2 | y = = 2;\n  |     ^\n"},
    {"invalid character after a tab", "x = 1;\n\tz = 3 $ 4;", 2, 8, "2 | \tz = 3 $ 4;\n  | \t      ^\n"},
    {"end of input", "x = (1 +", 1, 9, "1 | x = (1 +\n  |         ^\n"},
    {"unknown function", "a = 1;\nb = 2; nope(1, 2);", 2, 8, "2 | b = 2; nope(1, 2);\n  |        ^\n"},
    {"arity error", "function f(p) { }\n\n  y = f(1, 2) + f(3);", 3, 7,
     "3 |   y = f(1, 2) + f(3);\n  |       ^\n"},
    {"unterminated comment", "x = 1;\ny = /* never\nclosed\n", 2, 5, "2 | y = /* never\n  |     ^\n"},
    {"line ten", "\n\n\n\n\n\n\n\n\nx = 1 1;", 10, 7, "10 | x = 1 1;\n   |       ^\n"},
};

TEST(Parser, ErrorDetailShowsTheLineWithACaretUnderTheColumn) {
    for (const CaretCase& c : caretCases) {
        SCOPED_TRACE(c.what);
        CaptureStdout();
        // Standard error is captured as well, to prove that nothing is written there.
        CaptureStderr();
        ScriptPtr s = parseText(c.script);
        std::string out = GetCapturedStdout();
        std::string err = GetCapturedStderr();
        EXPECT_EQ(s->errorLine, c.line);
        EXPECT_EQ(s->errorColumn, c.column);
        const std::string& stream = out;
        const std::string& other = err;
        // The detail follows the message lines at once.
        size_t at = stream.find(c.detail);
        ASSERT_NE(at, std::string::npos) << stream;
        // If the text before the detail is unchanged by withoutDetail(), no other detail came
        // earlier, so the position found belongs to the first error.
        EXPECT_EQ(stream.substr(0, at), withoutDetail(stream.substr(0, at)));
        EXPECT_EQ(other, "");
        // The log kept with the script holds the same two lines as the output, for callers that
        // read it from there.
        EXPECT_NE(std::string(s->errorLog).find(c.detail), std::string::npos);
    }
}

TEST(Parser, ErrorDetailOfAFileSourceReadsTheRestOfTheLineAhead) {
    // A line longer than what the lexer has read when the error is found:
    // the whole line is shown and the parse goes on with the same tokens.
    std::string text = "x = ) " + std::string(10000, ' ') + "+ 1;\ny = 2;\n";
    // A temporary file without a name; closing it removes it.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    // Writing leaves the position at the end of the file. The rewind puts it back to the start,
    // and C also requires such a step between writing and reading one stream.
    std::rewind(file);
    ScriptSource source;
    source.file = file;
    CaptureStdout();
    // Called directly because parseText() takes a string. The result is a plain pointer that this
    // test has to delete.
    ParsedScript* s = parseScript(source);
    std::string out = GetCapturedStdout();
    std::fclose(file);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->errorLine, 1);
    EXPECT_EQ(s->errorColumn, 5);
    // Only the beginning of the long line is compared. The caret check after it makes sure that
    // the 10000 blanks have not moved the caret away from column 5.
    EXPECT_NE(out.find("1 | x = ) "), std::string::npos);
    EXPECT_NE(out.find("\n  |     ^\n"), std::string::npos);
    ASSERT_NE(s->root, nullptr);
    EXPECT_EQ(dumpStatements(s->root),
              (std::vector<std::string>{"(ERRORSTMT)", "(EXPRSTMT (ASSIGN (LVALUE:y) 2))"}));
    delete s;
}

// Puts the number in depth pairs of parentheses, so nested(2) is "x = ((1));". Every open
// parenthesis stays on the parser's stack until it is closed, which makes depth a direct handle on
// the stack's height.
std::string nested(int depth) {
    return "x = " + std::string(depth, '(') + "1" + std::string(depth, ')') + ";";
}

TEST(Parser, StackGrowsBeyondItsFirst200Entries) {
    // Each of the 1000 open parentheses takes at least one entry, so the stack has to grow to get
    // through this.
    ScriptPtr s = parseText(nested(1000));
    EXPECT_EQ(s->errors, 0);
    EXPECT_NE(s->root, nullptr);
}

TEST(Parser, StackLimitIsMemoryExhausted) {
    int status = 0;
    CaptureStdout();
    ScriptPtr s = parseText("y = 1;\n" + nested(20000), &status);
    EXPECT_EQ(withoutDetail(GetCapturedStdout()), "Script error\nline 2: memory exhausted\n");
    EXPECT_EQ(s->errors, 1);
    EXPECT_NE(status, 0);
    // Nothing of the tree is handed out after this failure, not even the statement that had been
    // parsed correctly, so callers have to check the root before using it.
    EXPECT_EQ(s->root, nullptr);
}

}  // namespace
