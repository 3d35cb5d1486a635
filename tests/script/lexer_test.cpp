// The lexer: longest match, keywords, numbers, comments, line counting, CR LF
// and invalid characters, as one table of inputs and token streams.
#include "script/lexer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "script/tokens.h"

namespace {

// Holds the token stream as one string, so a table row can state it as a literal and a mismatch
// shows the whole stream.
struct Scan {
    std::string tokens;  // "T_ID:a T_NUM:1.5 ..."
    int line;            // line number after the end of input
};

// Runs the lexer over a text in memory. The size is passed along with the pointer, so zero bytes
// inside the text are scanned as input and do not end it.
Scan scan(const std::string& text) {
    ScriptSource source;
    source.text = text.data();
    source.size = text.size();
    ScriptLexer* lexer = createLexer(source);
    Scan out{"", 0};
    // The limit turns a lexer that never reports the end into a failed comparison instead of a
    // hang. It also means that a case with more than 1000 tokens would be cut off.
    for (int guard = 0; guard < 1000; ++guard) {
        int token = nextToken(lexer);
        if (token == T_END) break;
        if (!out.tokens.empty()) out.tokens += " ";
        out.tokens += tokenName(token);
        // The text is appended with its length, so nothing here depends on a terminating zero.
        // Other tokens, numbers aside, are recorded by name alone.
        if (token == T_ID) out.tokens.append(":").append(tokenText(lexer), tokenLength(lexer));
        if (token == T_NUM) {
            char value[32];
            // Nine significant digits are enough to tell any two floats apart, so rounding becomes
            // visible: 0.1 is printed as 0.100000001.
            std::snprintf(value, sizeof value, ":%.9g", static_cast<double>(numberValue(lexer)));
            out.tokens += value;
        }
    }
    // The line is read after the last token, so line feeds and comments at the end of the input
    // are counted, and before the lexer is destroyed.
    out.line = lineNumber(lexer);
    destroyLexer(lexer);
    return out;
}

// The input is a std::string rather than a pointer so that it can contain zero bytes. The label
// also becomes part of the test's name.
struct LexCase {
    const char* what;
    std::string input;
    const char* tokens;
    int line;
};

const LexCase lexCases[] = {
    {"empty input", "", "", 1},
    {"keyword prefix stays identifier", "objectx objects iffy", "T_ID:objectx T_ID:objects T_ID:iffy", 1},
    {"keyword then identifier", "object x", "T_OBJECT T_ID:x", 1},
    {"keywords are case-sensitive", "If IF iF if", "T_ID:If T_ID:IF T_ID:iF T_IF", 1},
    {"both spellings of random", "rnd random", "T_RANDOM T_RANDOM", 1},
    {"longest match from the left", "a+++b", "T_ID:a T_INCREMENT T_ADD T_ID:b", 1},
    {"less or equal", "<=", "T_LTE", 1},
    {"less, blank, equals", "< =", "T_LT T_ASSIGN", 1},
    {"compound operators", "+= -= /= *= %= % ! && || == != >= > < = + - * / ++ --",
     "T_ADDTO T_SUBFROM T_DIVBY T_MULBY T_REMFROM T_REMAINDER T_NOT T_AND T_OR T_EQUAL "
     "T_NEQUAL T_GTE T_GT T_LT T_ASSIGN T_ADD T_SUB T_MUL T_DIV T_INCREMENT T_DECREMENT",
     1},
    {"punctuation", "; , \" ( ) { } [ ] .",
     "T_ENDSTMT T_COMMA T_COMMAS T_OPENPAR T_CLOSEPAR T_BEGINCS T_ENDCS T_OPENBRACK "
     "T_CLOSEBRACK T_DOT",
     1},
    {"every keyword",
     "object deform delete load scene skybox shadow bloom glow blur csg flare water fluide "
     "light framer new texgfx particle radio status exit function return int array time sleep "
     "sin cos tan asin acos atan sqrt if else print while for",
     "T_OBJECT T_DEFORM T_DELETE T_LOAD T_SCENE T_SKYBOX T_SHADOW T_BLOOM T_GLOW T_BLUR T_CSG "
     "T_FLARE T_WATER T_FLUIDE T_LIGHT T_KEYFR T_NEW T_TEXGFX T_PARTICLE T_RADIO T_STATUS T_EXIT "
     "T_FUNCTION T_RETURN T_INT T_ARRAY T_TIME T_SLEEP T_SIN T_COS T_TAN T_ASIN T_ACOS T_ATAN "
     "T_SQRT T_IF T_ELSE T_PRINT T_WHILE T_FOR",
     1},
    {"identifier characters", "_a1 B_2c", "T_ID:_a1 T_ID:B_2c", 1},
    {"number then identifier", "12abc", "T_NUM:12 T_ID:abc", 1},
    {"point and digits", ".5", "T_NUM:0.5", 1},
    {"no exponent", "1e5", "T_NUM:1 T_ID:e5", 1},
    {"no trailing point", "2.", "T_NUM:2 T_DOT", 1},
    {"two points", "1.5.2", "T_NUM:1.5 T_NUM:0.200000003", 1},
    {"no sign", "-3", "T_SUB T_NUM:3", 1},
    {"nearest float", "0.1 16777217", "T_NUM:0.100000001 T_NUM:16777216", 1},
    {"beyond the float range", "1" + std::string(40, '0'), "T_NUM:inf", 1},
    {"line comment", "a // b c\nd", "T_ID:a T_ID:d", 2},
    {"line comment at the end without line feed", "a // b", "T_ID:a", 2},
    {"block comment over three line feeds", "/* a\n\nb\n */c", "T_ID:c", 4},
    {"unclosed block comment", "a /* b\n", "T_ID:a", 2},
    {"opening star is not a closing star", "/*/ x */y", "T_ID:y", 1},
    {"stars before the close", "/* a **/b", "T_ID:b", 1},
    {"comments do not nest", "/* /* */ x */", "T_ID:x T_MUL T_DIV", 1},
    {"line feeds count", "a\nb\n\nc", "T_ID:a T_ID:b T_ID:c", 4},
    {"CR LF is one line", "a\r\nb\r\n", "T_ID:a T_ID:b", 3},
    {"CR LF in a comment", "/* a\r\n*/b // c\r\nd", "T_ID:b T_ID:d", 3},
    {"lone CR is invalid", "a\rb", "T_ID:a TT_ERROR T_ID:b", 1},
    {"CR before CR LF", "\r\r\n", "TT_ERROR", 2},
    {"blanks and tabs", " \t a\t", "T_ID:a", 1},
    {"form feed and vertical tab", "\f\v", "TT_ERROR TT_ERROR", 1},
    {"printable characters in no rule", "#$':?@\\^`~",
     "TT_ERROR TT_ERROR TT_ERROR TT_ERROR TT_ERROR TT_ERROR TT_ERROR TT_ERROR TT_ERROR TT_ERROR", 1},
    {"single ampersand and bar", "& |", "TT_ERROR TT_ERROR", 1},
    {"bytes above 127", "\x80\xff", "TT_ERROR TT_ERROR", 1},
    {"zero byte ends an identifier", std::string("ab\0cd", 5), "T_ID:ab TT_ERROR T_ID:cd", 1},
    {"zero byte ends a number", std::string("12\0", 3), "T_NUM:12 TT_ERROR", 1},
    {"zero byte ends a line comment", std::string("// c\0x", 6), "T_ID:x", 2},
    {"zero byte ends a block comment", std::string("/* c\0x", 6), "T_ID:x", 1},
};

// GoogleTest finds this overload by the argument's type and uses it to print a parameter, so its
// output shows the label instead of the raw input bytes.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.what; }

class LexerTable : public testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, TokensAndLines) {
    const LexCase& c = GetParam();
    Scan got = scan(c.input);
    // Neither check stops the test, so a wrong token stream and a wrong line number are reported
    // together.
    EXPECT_EQ(got.tokens, c.tokens);
    EXPECT_EQ(got.line, c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, LexerTable, testing::ValuesIn(lexCases),
                         [](const testing::TestParamInfo<LexCase>& info) {
                             std::string name = info.param.what;
                             // GoogleTest accepts just letters, digits and underscores here, so
                             // "CR LF is one line" becomes "CR_LF_is_one_line". Names must be
                             // unique, so two labels must differ in more than blanks and
                             // punctuation. The cast is needed because isalnum is undefined for
                             // negative values.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// The table compares names, so it would not notice if the codes were renumbered. This test fixes
// the numbers themselves, including 0 for the end of input.
TEST(Lexer, ReturnsTheFixedTokenCodes) {
    const std::string text = "error_ if * ; 1 x";
    ScriptSource source;
    source.text = text.data();
    source.size = text.size();
    ScriptLexer* lexer = createLexer(source);
    EXPECT_EQ(nextToken(lexer), 323);  // identifier
    EXPECT_EQ(nextToken(lexer), 259);  // if
    EXPECT_EQ(nextToken(lexer), 333);  // *
    EXPECT_EQ(nextToken(lexer), 266);  // ;
    EXPECT_EQ(nextToken(lexer), 324);  // number
    EXPECT_EQ(nextToken(lexer), 323);
    EXPECT_EQ(nextToken(lexer), 0);
    destroyLexer(lexer);
}

TEST(Lexer, ReadsFilesWithCrLfAcrossBufferRefills) {
    // A long file read through the file path of the source, with CR LF pairs
    // everywhere, including where the scanner's buffer refills fall.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const int lines = 20000;
    // std::tmpfile opens in binary mode, so both characters of each pair reach the file unchanged.
    // At six bytes a line the file has 120000 bytes.
    for (int i = 0; i < lines; ++i) std::fputs("abc;\r\n", f);
    // Moves back to the start, and is also required by the C library when a stream switches from
    // writing to reading.
    std::rewind(f);
    ScriptSource source;
    source.file = f;
    ScriptLexer* lexer = createLexer(source);
    int ids = 0, others = 0;
    // Everything that is not an identifier goes into the second count. A carriage return split
    // from its line feed would come back as an error token and push that count above 20000.
    for (int token; (token = nextToken(lexer)) != T_END;) (token == T_ID ? ids : others)++;
    EXPECT_EQ(ids, lines);
    EXPECT_EQ(others, lines);  // the semicolons, and no stray carriage return
    // Counting starts at 1 and each of the 20000 lines ends in a line feed, which gives 20001.
    EXPECT_EQ(lineNumber(lexer), lines + 1);
    // The lexer reads from this file, so it is destroyed first; closing the file is left to the
    // test.
    destroyLexer(lexer);
    std::fclose(f);
}

TEST(Lexer, ReadErrorEndsTheProgramWithStatus2) {
    // In this style the child process runs the test program afresh up to this point, instead of
    // continuing from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit codes tell the outcomes apart: 3 means the file could not be opened, 4 that the
    // lexer returned in spite of the read error, and 2 that it ended the program itself. The
    // message must also appear on standard error.
    EXPECT_EXIT(
        {
            ScriptSource source;
            source.file = std::fopen("/", "r");  // opens, but reading fails
            if (!source.file) std::_Exit(3);
            ScriptLexer* lexer = createLexer(source);
            nextToken(lexer);
            std::_Exit(4);
        },
        testing::ExitedWithCode(2), "input in flex scanner failed");
}

}  // namespace
