// The interpreter: a table of small scripts and the values they leave,
// commands and their operands, the random generator, sleeps, exit, and the
// longest and deepest scripts the parser accepts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "platform/platform.h"
#include "script_fixture.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The listed values are the only ones checked, so a script may leave others unmentioned. A symbol
// the script never assigned reads as 0, which is how a case shows that a branch was not taken.
struct ValueCase {
    const char* script;
    std::map<std::string, float> values;  // "a" for a variable, "a[3]" for an element
};

// As an expected value this works as a marker: NaN never equals itself, so the check has to branch
// on it.
const float nan_ = std::numeric_limits<float>::quiet_NaN();
// Infinity compares equal to itself, so it goes through the ordinary equality check.
const float inf_ = std::numeric_limits<float>::infinity();

// Results are compared exactly, so an expected value must be the very float the script leaves. In
// "a[x++] += x" with x = 1 the first index gives 2 and reads 7, the right-hand x is then 2, and
// the second index gives 3, so 9 lands in a[3]. In "5.5 % 0.5" the divisor truncates to 0, and a
// remainder by 0 is 0. Both operands of a logical operator are evaluated even when the first one
// decides: "0 && x++" and "1 || x++" together leave x at 2.
const ValueCase valueCases[] = {
    // ++ and -- yield the new value in both forms.
    {"x = 1; y = x++; z = ++x;", {{"x", 3}, {"y", 2}, {"z", 3}}},
    {"x = 5; y = x--; z = --x;", {{"x", 3}, {"y", 4}, {"z", 3}}},
    // The index of a compound assignment is evaluated twice (and i++ yields
    // the new value): the element read is a[1], the one stored a[2].
    {"array a[4]; i = 0; a[i++] += 1;", {{"i", 2}, {"a[1]", 0}, {"a[2]", 1}}},
    {"array a[4]; a[1] = 5; i = 0; a[i++]++;", {{"i", 2}, {"a[1]", 5}, {"a[2]", 6}}},
    {"array a[4]; a[2] = 7; x = 1; a[x++] += x;", {{"x", 3}, {"a[2]", 7}, {"a[3]", 9}}},
    {"array a[3]; i = 0; a[i] += (i = 2);", {{"i", 2}, {"a[0]", 0}, {"a[2]", 2}}},
    {"array a[3]; i = 1; a[i] = (i = 2) + 10;", {{"a[1]", 0}, {"a[2]", 12}}},
    {"array a[3]; a[1] = 4; i = 1; a[i] *= 3;", {{"a[1]", 12}}},
    // Operands keep the value they had when they were evaluated.
    {"x = 1; y = x + (x = 5);", {{"x", 5}, {"y", 6}}},
    {"x = 1; y = (x = 2) + x;", {{"y", 4}}},
    {"x = 1; x += (x = 5);", {{"x", 6}}},
    {"x = 1; y = (x += 2);", {{"x", 3}, {"y", 3}}},
    {"a = b = c = 4;", {{"a", 4}, {"b", 4}, {"c", 4}}},
    // Arithmetic in floats; remainders on truncated integers.
    {"x = 1 + 2 * 3 - 8 / 4;", {{"x", 5}}},
    {"x = 7 % 2.9; y = -7 % 2; z = 7 % -2; w = 5.5 % 0.5; v = 5 % 0;",
     {{"x", 1}, {"y", -1}, {"z", 1}, {"w", 0}, {"v", 0}}},
    {"m = -2147483648 % -1; n = 5; n %= 0;", {{"m", 0}, {"n", 0}}},
    {"x = 2; x *= 3; x -= 1; x /= 2; y = x; x %= 2;", {{"y", 2.5f}, {"x", 0}}},
    {"x = 1 / 0; y = -1 / 0;", {{"x", inf_}, {"y", -inf_}}},
    {"x = int(-2.7); y = int(2.7); z = int(10000000000); w = int(-10000000000);",
     {{"x", -2}, {"y", 2}, {"z", -2147483648.0f}, {"w", -2147483648.0f}}},
    {"x = 16777216 + 1; y = 0.1 + 0.2;", {{"x", 16777216}, {"y", 0.1f + 0.2f}}},
    // Conditions: any value but 0 is true; logical operators take integers.
    {"if (0.5) a = 1; if (0.5 && 1) b = 1; if (0.5 || 0) c = 1; d = !0.5; e = !2;",
     {{"a", 1}, {"b", 0}, {"c", 0}, {"d", 1}, {"e", 0}}},
    {"x = 0; y = (0 && x++) + (1 || x++);", {{"x", 2}, {"y", 1}}},
    {"x = (3 > 2); y = (2 > 3); z = (2 == 2.0); w = (2 != 2); v = (2 <= 2); u = (3 >= 4);",
     {{"x", 1}, {"y", 0}, {"z", 1}, {"w", 0}, {"v", 1}, {"u", 0}}},
    // An assignment binds tighter than a comparison.
    {"x = 3 > 2; y = (x = 1) == 1;", {{"x", 1}, {"y", 1}}},
    // NaN compares false except "!=", is true as a condition, truncates to INT_MIN.
    {"n = 0 / 0; a = (n == n); b = (n != n); c = (n < 1); d = (n > 1); e = (n <= n); f = (n >= n);"
     "if (n) g = 1; h = int(n); k = !n; while (n > 0) n = 1;",
     {{"a", 0}, {"b", 1}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}, {"g", 1}, {"h", -2147483648.0f}, {"k", 0}}},
    // Functions of double precision, stored as floats.
    {"s = sin(0); c = cos(0); q = sqrt(16); t = tan(0); p = atan(1) * 4; b = asin(1); d = acos(1);",
     {{"s", 0},
      {"c", 1},
      {"q", 4},
      {"t", 0},
      {"p", static_cast<float>(M_PI)},
      {"b", static_cast<float>(M_PI / 2)},
      {"d", 0}}},
    {"n = sqrt(-1); m = asin(2);", {{"n", nan_}, {"m", nan_}}},
    // Control flow.
    {"s = 0; for (i = 1; i <= 10; i++) s += i;", {{"s", 55}, {"i", 11}}},
    {"i = 0; while (i < 5) i = i + 2;", {{"i", 6}}},
    {"n = 0; while (0) n = 1; for (i = 7; 0; i++) n = 2;", {{"n", 0}, {"i", 7}}},
    // Loops whose step and test run as one instruction, each comparison once.
    {"a = 0; for (i = 10; i > 0; i--) a++; b = 0; for (j = 0; j != 5; j++) b++;"
     "c = 0; for (k = 3; k >= 1; k--) c++; d = 0; for (m = 0; m == 0; m++) d++;"
     "e = 0; for (p = 9; p < 3; p++) e++; f = 0; lim = 4; for (q = 0; q < lim; q++) lim = 2;",
     {{"a", 10},
      {"i", 0},
      {"b", 5},
      {"j", 5},
      {"c", 3},
      {"k", 0},
      {"d", 1},
      {"m", 1},
      {"e", 0},
      {"p", 9},
      {"q", 2}}},
    {"if (1) a = 1; else a = 2; if (0) b = 1; else b = 2; if (0) if (1) c = 1; else c = 2;",
     {{"a", 1}, {"b", 2}, {"c", 0}}},
    {"count = 0; for (n = 2; n < 50; n++) { p = 1; for (d = 2; d * d <= n; d++) if (n % d == 0) p "
     "= 0;"
     " count += p; }",
     {{"count", 15}}},
    {"y = never + 1;", {{"y", 1}, {"never", 0}}},
    // A call evaluates its arguments and runs nothing.
    {"function f(a, b) { z = 1; } q = 0; y = f(q++, q++) + 5;", {{"q", 2}, {"y", 5}}},
    // Arrays: out-of-range indices read 0 and store nothing; a name without
    // an index is the symbol's own value; an index on a plain variable is ignored.
    {"array a[2]; a[5] = 1; a[-1] = 2; a[0 / 0] = 3; a[2147483648] = 4; b = a[5] + a[-1] + a[0/0];"
     "c = a[1.9]; a[1.9] = 8;",
     {{"a[0]", 0}, {"a[1]", 8}, {"b", 0}, {"c", 0}}},
    {"array e[0]; e[0] = 1; f = e[0]; e[0]++; e[0] += 2;", {{"f", 0}}},
    {"array a[3]; a[0] = 7; a = 5; b = a; c = a[0]; a++;", {{"a", 6}, {"b", 5}, {"c", 7}, {"a[0]", 7}}},
    {"x = 3; y = x[100]; x[1] = 4; z = x[i++];", {{"x", 4}, {"y", 3}, {"z", 4}, {"i", 0}}},
    {"b = a[1]; array a[3]; a[1] = 2; c = a[1];", {{"b", 0}, {"c", 2}}},
    // Chains of comparisons as conditions: any failing test decides, in if,
    // if/else and loops, NaN comparing false.
    {"a = 1; b = 2; c = 3; n = 0 / 0; r = 0; s = 0; t = 0; u = 0;"
     "if (a < b && b < c && c != 5) r = 1; else r = 2;"
     "if (a < b && b > c && c != 5) s = 1; else s = 2;"
     "if (a > b && b < c) t = 1;"
     "if (a < b && n == n) u = 1; else u = 2;",
     {{"r", 1}, {"s", 2}, {"t", 0}, {"u", 2}}},
    {"i = 0; j = 10; k = 0; while (i < 10 && j > 3 && i != 7) { i++; j--; k += 1; }"
     "m = 0; for (p = 0; p < 5 && m < 3; p++) m += 1;",
     {{"i", 7}, {"j", 3}, {"k", 7}, {"m", 3}, {"p", 3}}},
};

// Lets one table address variables and array elements alike: a key without a bracket goes to the
// variable lookup, and one with a bracket is split into array name and index.
float valueOf(const ScriptRunResult& r, const std::string& key) {
    size_t bracket = key.find('[');
    if (bracket == std::string::npos) return r.var(key.c_str());
    // For "a[3]" the name is "a" and the number is parsed from "3]"; std::stoi stops at the
    // closing bracket. A key with no digits after the bracket would make it throw.
    return r.element(key.substr(0, bracket).c_str(), std::stoi(key.substr(bracket + 1)));
}

// Each script must also run to its end, so a case cannot pass on values left by a run that was cut
// short. The trace adds the script to a failure message, which otherwise names just the key.
TEST(Interpreter, ValuesScriptsLeave) {
    for (const ValueCase& c : valueCases) {
        SCOPED_TRACE(c.script);
        ScriptRunResult r = runText(c.script);
        EXPECT_EQ(r.end, RunEnd::finished);
        for (const auto& [key, want] : c.values) {
            float got = valueOf(r, key);
            // This test comes before the equality check because EXPECT_EQ fails for two NaNs.
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got)) << key << " = " << got;
            } else {
                EXPECT_EQ(got, want) << key;
            }
        }
    }
}

// With seed 1 the generator gives 41, 18467, 6334, 26500, 19169, 15724 ...
TEST(Interpreter, RandomGeneratorSequence) {
    // The null argument means no answer function, and the 1 is the seed. Each call takes one
    // number from the sequence, even where the bounds leave no choice, so adding or reordering
    // calls shifts every later expectation. A bounded call gives lo + n % (hi - lo + 1).
    ScriptRunResult r = runText(
        "a = random; b = random(0, 100000); c = random(3, 3); d = random(5, 1); e = random(5, 4);"
        "f = rnd(-10, 10);",
        nullptr, 1);
    // Without bounds the number is divided by 32767, which maps 0 to 0 and 32767 to exactly 1.
    EXPECT_EQ(r.var("a"), 41 / 32767.0f);
    // The range holds 100001 values, more than the number drawn, so the remainder leaves 18467
    // unchanged.
    EXPECT_EQ(r.var("b"), 18467);
    EXPECT_EQ(r.var("c"), 3);
    EXPECT_EQ(r.var("d"), 6);  // 26500 mod -3 = 1, sign of the dividend
    EXPECT_EQ(r.var("e"), 5);  // hi - lo + 1 = 0: the low bound
    // 15724 is the sixth number, which shows that random(5, 4) used up the fifth although it had
    // nothing to choose from. 15724 % 21 is 16, so f is 6.
    EXPECT_EQ(r.var("f"), -10 + 15724 % 21);
}

// Counts where 5000 draws land instead of checking single numbers. The script starts lo at 1 and
// hi at 0, the wrong way round, so that the draws themselves pull them to the smallest and largest
// value seen. The fixed seed makes each run draw the same numbers.
TEST(Interpreter, RandomBounds) {
    ScriptRunResult r = runText(
        "array c[10]; array d[10]; lo = 1; hi = 0;"
        "for (i = 0; i < 5000; i++) {"
        "  c[random(1, 6)] += 1; d[random(5, 1)] += 1; e = random(3, 3); if (e != 3) bad = 1;"
        "  x = random; if (x < lo) lo = x; if (x > hi) hi = x; }",
        nullptr, 12345);
    // The arrays are wider than the expected ranges so that a draw just outside still lands in a
    // slot and is seen. A draw outside 0 to 9 would go unnoticed, since a store out of range does
    // nothing.
    for (int v = 0; v < 10; ++v) {
        bool inside = v >= 1 && v <= 6;
        EXPECT_EQ(r.element("c", v) > 0, inside) << v;
        // The reversed bounds of random(5, 1) give a divisor of 1 - 5 + 1 = -3. The remainder
        // keeps the sign of the number drawn and is 0, 1 or 2, so the results are 5, 6 and 7.
        bool wrapped = v >= 5 && v <= 7;
        EXPECT_EQ(r.element("d", v) > 0, wrapped) << v;
    }
    EXPECT_EQ(r.var("bad"), 0);
    EXPECT_GE(r.var("lo"), 0.0f);
    EXPECT_LT(r.var("lo"), 0.01f);
    // The upper bound is inclusive because the largest number, 32767, gives exactly 1.
    EXPECT_LE(r.var("hi"), 1.0f);
    EXPECT_GT(r.var("hi"), 0.99f);
}

TEST(Interpreter, SleepTakesTruncatedPositiveDurations) {
    ScriptRunResult r = runText("sleep 0.9; sleep 5.7; sleep -3; sleep 0 / 0; sleep 10000000000;");
    // Only 5.7 leaves a sleep, cut to 5. 0.9 truncates to 0 and -3 is negative. NaN and
    // 10000000000 truncate to INT_MIN, as int() does in the value table, so they are not positive
    // either.
    EXPECT_EQ(r.sleeps, (std::vector<int32_t>{5}));
}

// The clock cannot be predicted, so the script's reading is bracketed by one taken before the run
// and one taken after it.
TEST(Interpreter, TimeIsTheProcessClock) {
    uint32_t before = platformTicks();
    ScriptRunResult r = runText("t = time;");
    uint32_t after = platformTicks();
    // Script values are floats, so a large tick count loses its low bits. Converting the bounds
    // the same way keeps the comparison valid, because rounding to float never reverses the order
    // of two integers.
    EXPECT_GE(r.var("t"), static_cast<float>(before));
    EXPECT_LE(r.var("t"), static_cast<float>(after));
}

// The exit stands inside a loop that has no other end, so leaving the loop and ending the run are
// tested together. If the run merely went on after the loop, b would be 1.
TEST(Interpreter, ExitEndsTheRunAtOnce) {
    ScriptRunResult r = runText("a = 1; while (1) { exit; } b = 1;");
    EXPECT_EQ(r.end, RunEnd::exited);
    EXPECT_EQ(r.var("a"), 1);
    EXPECT_EQ(r.var("b"), 0);
}

// Turns a command into one line of text, so that expected commands can be written as strings and a
// failure shows every field at once. %g prints whole numbers without a decimal point but keeps six
// significant digits, so larger operands in a case could look equal when they are not.
std::string describe(const Command& c) {
    char text[160];
    std::snprintf(text, sizeof text, "%d %s %g %g %g %g %g", c.category.load(), c.name,
                  static_cast<double>(c.index), static_cast<double>(c.args[0]),
                  static_cast<double>(c.args[1]), static_cast<double>(c.args[2]),
                  static_cast<double>(c.args[3]));
    return text;
}

// The strings stand in the order in which the script issues the commands. All four arguments are
// printed, so operands that the statement lacks must be written as 0.
struct CommandCase {
    const char* script;
    std::vector<std::string> commands;  // category name index args...
};

// A statement with its own index keeps it apart from the arguments: "object 1 + 1 position(1, 2,
// 3)" has index 2 and arguments 1, 2, 3. A scene statement has none, so the first operand in the
// parentheses takes that place: fog(1, 2, 3, 4, 5) has index 1 and arguments 2 to 5. Registry
// statements do the same, so new cObject(3, 4) has index 3 and argument 4.
const CommandCase commandCases[] = {
    {"object 1 + 1 position(1, 2, 3);", {"1 position 2 1 2 3 0"}},
    {"object 0 color(1, 2, 3, 4); object 5 active;", {"1 color 0 1 2 3 4", "1 active 5 0 0 0 0"}},
    {"scene fog(1, 2, 3, 4, 5); scene stop;", {"0 fog 1 2 3 4 5", "0 stop 0 0 0 0 0"}},
    {"skybox (\"sky\"); skybox rot(1, 2, 3); radio bake(4, 5);",
     {"7 sky 0 0 0 0 0", "7 rot 1 2 3 0 0", "10 bake 4 5 0 0 0"}},
    // A call runs no function body.
    {"function f(a, b) { object 1 x; } q = f(1, 2); object 2 y;", {"1 y 2 0 0 0 0"}},
    {"texgfx 1 a 2; water 2 b; particle 3 c(1, 2, 3); flare 4 d 1; light 5 e 1; framer 6 f;",
     {"2 a 1 2 0 0 0", "3 b 2 0 0 0 0", "4 c 3 1 2 3 0", "5 d 4 1 0 0 0", "6 e 5 1 0 0 0", "8 f 6 0 0 0 0"}},
    {"deform 7 g 1; bloom 8 h 1; blur 9 i 1; shadow 10 j 1; csg 11 k 1; fluide 12 l 1; glow 13 m "
     "1;",
     {"9 g 7 1 0 0 0", "11 h 8 1 0 0 0", "12 i 9 1 0 0 0", "13 j 10 1 0 0 0", "14 k 11 1 0 0 0",
      "15 l 12 1 0 0 0", "16 m 13 1 0 0 0"}},
    // Operands are evaluated in order, each keeping its value.
    {"i = 0; object i++ move(i++, i++);", {"1 move 1 2 3 0 0"}},
    {"x = 1; object x move(x = 5, x);", {"1 move 1 5 5 0 0"}},
    // Names longer than 22 characters are cut; index and args are intact.
    {"object 9 abcdefghijklmnopqrstuvwxyz(1, 2, 3, 4);", {"1 abcdefghijklmnopqrstuv 9 1 2 3 4"}},
    // Registry statements: -1 when there is no index.
    {"a = load(\"model\", 2); b = load(\"tex\"); c = new cObject(3, 4); d = new cBlur;"
     "e = delete cObject(5); f = delete all; g = status cObjPX(0);",
     {"50 model 2 0 0 0 0", "50 tex -1 0 0 0 0", "52 cObject 3 4 0 0 0", "52 cBlur -1 0 0 0 0",
      "51 cObject 5 0 0 0 0", "51 all -1 0 0 0 0", "53 cObjPX 0 0 0 0 0"}},
};

TEST(Interpreter, CommandsCarryTheirOperands) {
    for (const CommandCase& c : commandCases) {
        SCOPED_TRACE(c.script);
        ScriptRunResult r = runText(c.script);
        std::vector<std::string> got;
        for (const Command& cmd : r.commands) got.push_back(describe(cmd));
        // Comparing the whole lists makes an extra, missing or reordered command fail, which is
        // how the function-call case proves that "object 1 x" in the body was not run.
        EXPECT_EQ(got, c.commands);
    }
}

TEST(Interpreter, OnlyRegistryStatementsWaitAndGetResults) {
    // Builds each result from the command itself, so a variable that received the answer to
    // another command would show a wrong number. Load is category 50, so index 2 gives 50 * 100 +
    // 2 = 5002. The -1 for cBlur checks that a negative answer reaches its variable unchanged.
    auto answer = [](const Command& c) -> int32_t {
        if (std::string(c.name) == "cBlur") return -1;
        return c.category * 100 + static_cast<int32_t>(c.index);
    };
    ScriptRunResult r =
        runText("object 1 x; a = load(\"m\", 2); b = new cBlur; c = status q(7); d = delete all;", answer);
    // One entry for each command in script order: the object statement does not wait, and the four
    // registry statements do.
    EXPECT_EQ(r.waited, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(r.var("a"), 5002);
    EXPECT_EQ(r.var("b"), -1);
    EXPECT_EQ(r.var("c"), 5307);
    EXPECT_EQ(r.var("d"), 5099);  // index -1
}

// The last argument of runText is the budget. None of these scripts sets x first, so it starts at
// 0, and each condition is then true from the first round on.
TEST(Interpreter, BudgetStopsEndlessLoops) {
    // Every form of loop condition jumps back through a charged back-edge.
    const char* const loops[] = {
        "while (1) x++;",
        "while (x >= 0) x++;",
        "while (x * 0 == 0) x++;",
        "while (x < 0 || x >= 0) x++;",
        "while (x >= 0 && !(x < 0)) x++;",
        "while ((x < 0 && x < 1) || x + 1 > 0) x++;",
        "for (i = 0; i >= 0; i++) x++;",
        "for (i = 0; i * 2 >= 0; i++) x++;",
    };
    for (const char* loop : loops) {
        ScriptRunResult r = runText(loop, nullptr, 1, 100000);
        EXPECT_EQ(r.end, RunEnd::budgetSpent) << loop;
        // Shows that the loop body did run, so the budget was spent by looping and not before the
        // loop began.
        EXPECT_GT(r.var("x"), 0) << loop;
    }
    // Nested index subroutines double the work per level: charged as well.
    std::string nest = "i";
    // Each level evaluates its index twice, so 60 levels ask for about 2^60 evaluations. The
    // script has no loop, so a budget charged at loop back-edges alone would not stop it.
    for (int k = 0; k < 60; ++k) nest = "a[" + nest + "++]";
    ScriptRunResult deep = runText("array a[4]; " + nest + "++;", nullptr, 1, 100000);
    EXPECT_EQ(deep.end, RunEnd::budgetSpent);
}

// Translates a script without running it and returns its number of instructions. The array
// declaration is put before every text, so it adds the same to both sides of a comparison. The
// parsed script is a local that outlives the machine created from it.
size_t translatedLength(const std::string& text) {
    ScriptPtr script = parseText("array a[8]; " + text);
    EXPECT_EQ(script->errors, 0) << text;
    // The error check above does not end the function, so a missing tree must be caught here
    // before createMachine uses the script.
    if (!script->root) return 0;
    ScriptMachine* m = createMachine(*script);
    size_t length = instructionCount(*m);
    destroyMachine(m);
    return length;
}

// Authors write updates as compound assignments and increments; those run in
// no more instructions than the spelled-out forms, fused steps and loop tests
// included.
TEST(Interpreter, CompoundUpdatesAreNoLongerThanSpelledOut) {
    struct Case {
        const char* compound;
        const char* spelled;
    };
    // Both texts of a pair must mean the same, or their lengths say nothing. That is why "a[j] *=
    // x * y" is spelled with parentheses: the compound form evaluates its whole right side first.
    // The test accepts a compound form that is shorter, just not one that is longer.
    const Case cases[] = {
        {"x += i * 0.5;", "x = x + i * 0.5;"},
        {"y -= (x - 2) / 4;", "y = y - (x - 2) / 4;"},
        {"s += a[j];", "s = s + a[j];"},
        {"s /= a[j];", "s = s / a[j];"},
        {"y *= 0.5;", "y = y * 0.5;"},
        {"n %= 3;", "n = n % 3;"},
        {"n++; --m;", "n = n + 1; m = m - 1;"},
        {"a[j] += x;", "a[j] = a[j] + x;"},
        {"a[j] *= x * y;", "a[j] = a[j] * (x * y);"},
        {"a[j]++;", "a[j] = a[j] + 1;"},
        {"while (i < 10) { s += i; i += 1; }", "while (i < 10) { s = s + i; i = i + 1; }"},
        {"while (i < 10) { s += a[i]; i++; }", "while (i < 10) { s = s + a[i]; i = i + 1; }"},
        {"while (i > 0) { s *= 2; --i; }", "while (i > 0) { s = s * 2; i = i - 1; }"},
        {"for (i = 0; i < 8; i += 1) s += i * 2;", "for (i = 0; i < 8; i = i + 1) s = s + i * 2;"},
        {"for (j = 0; j < 8; j++) { a[j] = j * 0.5 + r; t += a[j]; }",
         "for (j = 0; j < 8; j = j + 1) { a[j] = j * 0.5 + r; t = t + a[j]; }"},
    };
    for (const Case& c : cases)
        EXPECT_LE(translatedLength(c.compound), translatedLength(c.spelled))
            << c.compound << " / " << c.spelled;
}

TEST(Interpreter, NestedIndexSubroutines) {
    // Each level evaluates its index twice: i grows by 2^levels.
    std::string nest = "i";
    // One level, "a[i++]++", raises i by 2, as in the value table. The next level runs that twice
    // for 4, and ten levels reach 2^10 = 1024.
    for (int k = 0; k < 10; ++k) nest = "a[" + nest + "++]";
    ScriptRunResult r = runText("array a[4]; " + nest + "++;");
    EXPECT_EQ(r.end, RunEnd::finished);
    EXPECT_EQ(r.var("i"), 1024);
}

// Covers length in two directions: many statements in a row, and one expression with 100000
// additions. Both results stay below 16777216, where adding 1 to a float stops having an effect,
// so the exact comparison holds.
TEST(Interpreter, TwoHundredThousandStatements) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "x = x + 1;\n";
    text += "y = 1";
    for (int i = 0; i < 100000; ++i) text += " + 1";
    text += ";\n";
    ScriptRunResult r = runText(text);
    EXPECT_EQ(r.end, RunEnd::finished);
    EXPECT_EQ(r.var("x"), 200000);
    EXPECT_EQ(r.var("y"), 100001);
}

// The deepest nesting of each form that the parser accepts: found by
// bisection, then run.
int deepestAccepted(const std::function<std::string(int)>& make) {
    // Throughout the search, good counts as accepted and bad as rejected. The starting values are
    // assumed and never tried, so the result lies between 1 and 19999. It is the true limit only
    // if every depth below an accepted one is accepted too.
    int good = 1, bad = 20000;
    while (bad - good > 1) {
        int mid = (good + bad) / 2;
        // About half the attempts may be rejected, so whatever the parser prints is captured and
        // dropped to keep it out of the test's output.
        CaptureStdout();
        ScriptPtr s = parseText(make(mid));
        GetCapturedStdout();
        (s->errors == 0 ? good : bad) = mid;
    }
    return good;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The builder takes the nesting depth, so the same function serves both the search and the final
// run. The value is what the named variable should hold, except in the two cases where it depends
// on whether the depth is even or odd.
struct NestingCase {
    const char* what;
    std::function<std::string(int)> make;
    const char* name;
    float value;
};

TEST(Interpreter, DeepestNestingEvaluates) {
    // The minus signs are separated by blanks because two in a row would be read as a decrement.
    // The nested whiles end together, since the innermost statement sets the i that every level
    // tests.
    const NestingCase cases[] = {
        {"parentheses", [](int n) { return "x = " + repeat("(", n) + "1" + repeat(")", n) + ";"; }, "x", 1},
        {"blocks", [](int n) { return repeat("{", n) + "x = 2;" + repeat("}", n); }, "x", 2},
        {"ifs", [](int n) { return repeat("if (1) ", n) + "x = 3;"; }, "x", 3},
        {"whiles", [](int n) { return repeat("while (i < 1) ", n) + "i = 1;"; }, "i", 1},
        {"unary minus", [](int n) { return "x = " + repeat("- ", n) + "4;"; }, "x", 0},
        {"assignment chain", [](int n) { return repeat("x = ", n) + "5;"; }, "x", 5},
        {"array indices",
         [](int n) { return "array a[2]; a[0] = 6; x = " + repeat("a[", n) + "0" + repeat("]", n) + ";"; },
         "x", 0},
        {"argument lists",
         [](int n) { return "function f(" + repeat("p, ", n) + "p) { } f(" + repeat("1, ", n) + "1);"; }, "x",
         0},
    };
    for (const NestingCase& c : cases) {
        SCOPED_TRACE(c.what);
        int depth = deepestAccepted(c.make);
        // Guards against a search that settles on a tiny depth, which would make the run below
        // prove little.
        EXPECT_GT(depth, 2000);
        CaptureStdout();
        ScriptRunResult r = runText(c.make(depth));
        GetCapturedStdout();
        EXPECT_EQ(r.end, RunEnd::finished);
        std::string what = c.what;
        // Minus signs cancel in pairs, so an odd depth leaves -4. For the indices a[0] is 6, and
        // a[6] is out of range and reads 0, so the value alternates: one level gives 6, two give
        // 0, three give 6.
        float want = what == "unary minus"     ? (depth % 2 ? -4.0f : 4.0f)
                     : what == "array indices" ? (depth % 2 ? 6.0f : 0.0f)
                                               : c.value;
        // A call runs no function body and this script assigns no variable, so for the argument
        // lists finishing the run is the whole check.
        if (what != "argument lists") {
            EXPECT_EQ(r.var(c.name), want);
        }
    }
}

}  // namespace
