// Random programs run through the interpreter and through a plain recursive
// walk of the syntax tree written here from the documented semantics; the
// variables and array elements they leave must be bitwise equal (NaN equal to
// NaN). The generator writes assignments inside expressions, division and
// remainder by zero, && || !, int(), if/else, for and while loops with
// bounded trip counts (counters the loop bodies never store into) and array
// indices in and out of range. Conditions of if and loops are often chains
// of && || ! over comparisons and values, some of whose operands store.
// Compound assignments, increments and array updates appear as statements,
// inside expressions, as the last statement of loop bodies and as loop steps;
// counted loops walk the arrays with their counter as the index, with bounds
// inside, at and past the arrays' ends, and some bodies also move the counter.
// A failure names the seed and prints the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "script_fixture.h"

namespace {

// Small deterministic generator for the program text.
struct Dice {
    uint64_t state;
    // A linear congruential step modulo 2^64. The shift keeps the top 31 bits because the low bits
    // of such a generator repeat after short periods, and below() takes a remainder, which would
    // bring them out.
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    // Gives 0 to n - 1. n has to be above zero, or the remainder divides by zero.
    int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
};

// Written without signs; negative values come from the negation form. 16777217 is 2^24 + 1, which
// a float can only hold rounded, and the last two lie above the int32_t range, so they reach the
// out of range branch of Reference::trunc.
const char* const literals[] = {"0",    "1",   "2",   "3",        "7",          "0.5",
                                "2.75", ".25", "100", "16777217", "2147483648", "3000000000"};
const char* const variables[] = {"x", "y", "z", "w"};
// The draws below use these lengths as plain numbers, such as below(13) here and below(6) for
// storeOps. An operator added to a table is not drawn until the matching number grows too, and one
// taken out makes the draw read past the end.
const char* const binaryOps[] = {"+", "-", "*", "/", "%", "==", "!=", "<", ">", "<=", ">=", "&&", "||"};
const char* const storeOps[] = {"=", "+=", "-=", "*=", "/=", "%="};
const char* const comparisonOps[] = {"==", "!=", "<", ">", "<=", ">="};
const char* const compoundOps[] = {"+=", "-=", "*=", "/=", "%="};
const char* const arithmeticOps[] = {"+", "-", "*", "/"};

// Each method returns the source text of one grammar form and draws its choices from the shared
// dice. The depth argument counts nesting: from depth 3 on, statement(), expression() and
// condition() draw from their first few cases only, so the simple forms must keep the lowest case
// numbers or the text would stop being bounded in practice.
class ProgramWriter {
public:
    // The product is taken in 64 bits, so neighbouring seeds start 2654435761 apart instead of one
    // apart.
    explicit ProgramWriter(uint64_t seed) : dice_{seed * 2654435761u + 1} {}

    std::string program() {
        // The declarations come first so that a and b are already arrays wherever the statements
        // use them. The two sizes differ, so one index can be inside a and outside b.
        std::string text = "array a[5]; array b[3];\n";
        int count = 1 + dice_.below(6);
        for (int i = 0; i < count; ++i) text += statement(0);
        return text;
    }

private:
    Dice dice_;

    std::string variable() { return variables[dice_.below(4)]; }
    std::string array() { return dice_.chance(60) ? "a" : "b"; }

    // A target: a variable, an element (often out of range), or a variable
    // written with an index that is never evaluated.
    std::string target(int depth) {
        // Half of the targets are variables, four in ten are elements and one in ten is the
        // variable with an index. In that last form Reference::read and store skip the index
        // because the symbol has no array data, so stores written inside it must leave no trace.
        int pick = dice_.below(10);
        if (pick < 5) return variable();
        if (pick < 9) return array() + "[" + index(depth) + "]";
        return variable() + "[" + expression(depth + 1) + "]";
    }

    std::string index(int depth) {
        // The constants run from -2 to 6. For a, with 5 elements, -2, -1, 5 and 6 are out of
        // range; for b, with 3 elements, 3 and 4 are as well.
        if (dice_.chance(50)) return std::to_string(dice_.below(9) - 2);
        return expression(depth + 1);
    }

    std::string expression(int depth) {
        // At depth 3 and below that, only the leaf cases 0 to 3 remain. An element can still carry
        // an expression as its index, but that happens for one leaf in 16 on average (1/4 * 1/2 *
        // 1/2), so the recursion dies out quickly.
        int pick = dice_.below(depth >= 3 ? 4 : 16);
        switch (pick) {
            case 0:
                return literals[dice_.below(sizeof literals / sizeof literals[0])];
            case 1:
            case 2:
                return variable();
            case 3:
                // The other half reads a loop counter, c0 to c2. Loops are written at depths 0 to
                // 2 only, so these are all the counters there are, and one may be read before any
                // loop has set it.
                return dice_.chance(50) ? array() + "[" + index(depth) + "]"
                                        : std::string("c") + std::to_string(dice_.below(3));
            case 4:
            case 5:
            case 6:
            case 7:
                return "(" + expression(depth + 1) + " " + binaryOps[dice_.below(13)] + " " +
                       expression(depth + 1) + ")";
            case 8:
                // The parentheses keep two minus signs apart: a negation of a negation becomes
                // (-(-x)), where --x would be read as a decrement.
                return "(-" + expression(depth + 1) + ")";
            case 9:
                return "!" + expression(depth + 1);
            case 10:
                return "int(" + expression(depth + 1) + ")";
            case 11:
                return (dice_.chance(50) ? "sqrt(" : "sin(") + expression(depth + 1) + ")";
            case 12:
            case 13: {
                // Stores inside expressions stand in parentheses so that the operators around them
                // cannot change what is stored. Without them, a == b = c would still parse, but as
                // a comparison with the assignment on its right.
                std::string t = target(depth);
                return "(" + t + " " + storeOps[dice_.below(6)] + " " + expression(depth + 1) + ")";
            }
            default: {
                std::string t = target(depth);
                const char* op = dice_.chance(50) ? "++" : "--";
                // Both spellings parse to the same node, whose value is the updated one, so (x++)
                // with x at 2 gives 3.
                return dice_.chance(50) ? "(" + t + op + ")" : std::string("(") + op + t + ")";
            }
        }
    }

    // A condition: a value (fractions are true, but not to && || !), a
    // comparison, or && || ! over conditions.
    std::string condition(int depth) {
        // From depth 3 on, only a value or a comparison is left. The operands are written by
        // expression(2), which leaves room for one level of operators over leaves, stores
        // included.
        switch (dice_.below(depth >= 3 ? 2 : 6)) {
            case 0:
                // For example, 0.5 alone is a true condition, while (0.5 && 1) is false, because
                // && truncates its operands to integers first.
                return expression(2);
            case 1:
                return "(" + expression(2) + " " + comparisonOps[dice_.below(6)] + " " + expression(2) + ")";
            case 2:
            case 3:
                return "(" + condition(depth + 1) + (dice_.chance(50) ? " && " : " || ") +
                       condition(depth + 1) + ")";
            case 4:
                return "!" + condition(depth + 1);
            default:
                return "(" + condition(depth + 1) + " || " + condition(depth + 1) + " || " +
                       condition(depth + 1) + ")";
        }
    }

    // An operand without side effects: a literal, a variable or an element.
    std::string simple(const std::string& counter) {
        // Without a counter the element index runs from -1 to 5, which touches both ends of a and
        // goes past the end of b. With a counter, the counter itself is the index and is also
        // offered as a plain value.
        switch (dice_.below(5)) {
            case 0:
                return literals[dice_.below(sizeof literals / sizeof literals[0])];
            case 1:
            case 2:
                return variable();
            case 3:
                return counter.empty() ? array() + "[" + std::to_string(dice_.below(7) - 1) + "]"
                                       : array() + "[" + counter + "]";
            default:
                return counter.empty() ? variable() : counter;
        }
    }

    // A value as authors write it on the right of an update: an operand, an
    // element, or one or two arithmetic steps over operands.
    std::string updateValue(const std::string& counter) {
        // Drawn before the case is chosen, so the dice move on even when the chosen form does not
        // use it.
        std::string step =
            "(" + simple(counter) + " " + arithmeticOps[dice_.below(4)] + " " + simple(counter) + ")";
        switch (dice_.below(5)) {
            case 0:
                return simple(counter);
            case 1:
                // index(2) can only lead to expressions of depth 3 and more, and those contain no
                // stores, so the index has no side effects here.
                return array() + "[" + (counter.empty() ? index(2) : counter) + "]";
            case 2:
                return step;
            case 3:
                return "(" + step + " " + arithmeticOps[dice_.below(4)] + " " + simple(counter) + ")";
            default:
                return "(" + simple(counter) + " " + arithmeticOps[dice_.below(4)] + " " + step + ")";
        }
    }

    // An update statement: a compound assignment or an increment of a
    // variable or of an element indexed by the counter (when given).
    std::string update(const std::string& counter) {
        std::string element = array() + "[" + (counter.empty() ? index(2) : counter) + "]";
        // The element is always drawn, since cases 2 and 4 need one even when the target is a
        // variable. Neither choice can be a counter, which keeps loops that call this with their
        // counter bounded.
        std::string target = dice_.chance(50) ? variable() : element;
        switch (dice_.below(7)) {
            case 0:
                return target + "++;\n";
            case 1:
                return "--" + target + ";\n";
            case 2:
                return element + " = " + updateValue(counter) + ";\n";
            case 3:
                // The result of the update is stored as well, so the value that a compound
                // assignment yields is compared and not only its effect. The target can be x
                // itself, in which case the outer assignment has the last word.
                return "x = (" + target + " " + compoundOps[dice_.below(5)] + " " + updateValue(counter) +
                       ");\n";
            case 4:
                return "y = (" + element + " = " + updateValue(counter) + ");\n";
            default:
                return target + " " + compoundOps[dice_.below(5)] + " " + updateValue(counter) + ";\n";
        }
    }

    // A counted loop over the arrays: the counter from a small start while
    // below or up to a bound inside, at or past an array's end, stepped by
    // ++ or += 1; some bodies also move the counter on.
    std::string countedLoop(int depth) {
        std::string c = "c" + std::to_string(depth);
        // The bound is 0 to 7 and the start 0 to 2, so a loop makes at most 8 trips (from 0 while
        // <= 7) and may make none. At <= 7 the counter runs past the last element of a, which is
        // 4.
        std::string bound = std::string(dice_.chance(50) ? " < " : " <= ") + std::to_string(dice_.below(8));
        // "++pre" only marks the prefix form; the line after the draw turns it into ++ in front of
        // the counter, while the other two are put behind it.
        const char* steps[] = {"++", "++pre", " += 1"};
        std::string step = steps[dice_.below(3)];
        step = step == "++pre" ? "++" + c : c + step;
        std::string body = "{ ";
        int count = 1 + dice_.below(3);
        // In one loop out of five the counter is moved before a randomly placed update. The amount
        // is 0 to 2 and never negative, so the loop still ends, and the updates after the move see
        // the new index.
        int moveAt = dice_.chance(20) ? dice_.below(count) : -1;
        for (int i = 0; i < count; ++i) {
            if (i == moveAt) body += c + " += " + std::to_string(dice_.below(3)) + ";\n";
            body += update(c);
        }
        // The extra statement is one level deeper, so loops inside it use another counter and
        // cannot reset this one.
        if (dice_.chance(25)) body += statement(depth + 1);
        return "for (" + c + " = " + std::to_string(dice_.below(3)) + "; " + c + bound + "; " + step + ") " +
               body + "}\n";
    }

    // Loops use the counter of their nesting level, which nothing else stores.
    std::string loop(int depth) {
        std::string c = "c" + std::to_string(depth);
        std::string n = std::to_string(dice_.below(5));
        // Drawn before the form is known, and thrown away when countedLoop() is chosen. It is one
        // complete statement, so it can follow a for header without braces.
        std::string body = statement(depth + 1);
        switch (dice_.below(16)) {
            case 0:
                return "for (" + c + " = 0; " + c + " < " + n + "; " + c + "++) " + body;
            case 1:
                return "for (" + c + " = 0; " + n + " > " + c + "; ++" + c + ") " + body;
            case 2:
                return "for (" + c + " = " + n + "; " + c + " > 0; " + c + "--) " + body;
            case 3:
                // This ends only because the counter starts at 0 and moves by exactly 1 to a whole
                // n that is not negative. A store to the counter in the body could step over n.
                return "for (" + c + " = 0; " + c + " != " + n + "; " + c + " += 1) " + body;
            case 4:
                // The while forms put their start assignment and the loop in one block, so that
                // they count as a single statement after else or a for header. The counter test
                // bounds the trips whatever the drawn expression gives, but stores in that
                // expression also run on the test that ends the loop, as && evaluates both sides.
                return "{ " + c + " = 0; while (" + c + " < " + n + " && " + expression(2) + ") { " + body +
                       c + "++; } }\n";
            case 5:
                return "for (" + c + " = 0; " + c + " < " + n + " && " + condition(1) + "; " + c + "++) " +
                       body;
            case 6:
                // Each side of || repeats the counter test. With it on one side only, a drawn
                // condition that stays true on the other side would keep the loop going for ever.
                return "{ " + c + " = 0; while ((" + c + " < " + n + " && " + condition(1) + ") || (" + c +
                       " < " + n + " && " + condition(1) + ")) { " + body + c + "++; } }\n";
            case 7:
                // The negated form of the same bound: the loop goes on while the counter is below
                // n and the drawn condition is false.
                return "{ " + c + " = 0; while (!(" + c + " >= " + n + " || " + condition(1) + ")) { " +
                       body + c + "++; } }\n";
            case 8:
                // Makes the same n trips as a plain test against n, but with arithmetic on both
                // sides of the comparison.
                return "for (" + c + " = 0; " + c + " * 2 < " + n + " * 2; " + c + "++) " + body;
            case 9:
                return "for (" + c + " = " + n + "; " + c + " - 1 >= 0; " + c + "--) " + body;
            case 10:
                // Makes n + 1 trips, so the body runs once even when n is 0.
                return "{ " + c + " = 0; while (" + c + " <= " + n + ") { " + body + c + " = " + c +
                       " + 1; } }\n";
            case 11:
                return "{ " + c + " = 0; while (" + c + " < " + n + ") { " + body + c + " += 1; } }\n";
            case 12:
                return "{ " + c + " = " + n + "; while (" + c + " > 0) { " + body + "--" + c + "; } }\n";
            default:
                return countedLoop(depth);
        }
    }

    std::string statement(int depth) {
        // From depth 3 on only the three forms without nested statements are left, which limits
        // loops to three levels.
        int pick = dice_.below(depth >= 3 ? 3 : 10);
        switch (pick) {
            case 0:
                // The value starts again at depth 0, so deeply nested statements get expressions
                // as large as the outer ones.
                return target(depth) + " " + storeOps[dice_.below(6)] + " " + expression(0) + ";\n";
            case 1:
                return update("");
            case 2:
                return expression(0) + ";\n";
            case 3:
                return "if (" + condition(0) + ") {\n" + statement(depth + 1) + "}\n";  // no dangling else
            case 4:
                return "if (" + condition(0) + ") {\n" + statement(depth + 1) + "} else " +
                       statement(depth + 1);
            case 5:
            case 8: {
                std::string text = "{\n";
                // Zero is possible and gives an empty block.
                int count = dice_.below(4);
                for (int i = 0; i < count; ++i) text += statement(depth + 1);
                return text + "}\n";
            }
            default:
                return loop(depth);
        }
    }
};

// The reference: a direct recursive walk of the tree.
struct Reference {
    uint32_t randomState = 1;

    static int32_t trunc(float v) {
        // Converting such values to int32_t is undefined in C++, so they are caught first. The
        // upper test is >= 2^31 because 2147483647 has no exact float. For example,
        // int(3000000000) gives -2147483648, and so does int() of a NaN.
        if (std::isnan(v) || v < -2147483648.0f || v >= 2147483648.0f) return INT32_MIN;
        return static_cast<int32_t>(v);
    }
    static float rem(float a, float b) {
        int32_t x = trunc(a), y = trunc(b);
        // Both cases are undefined for % in C++: division by zero, and INT32_MIN by -1, whose
        // quotient overflows. Otherwise the sign follows the left operand: 7.5 % 2.75 is 7 % 2 =
        // 1, and -7 % 3 is -1.
        if (y == 0 || (y == -1 && x == INT32_MIN)) return 0.0f;
        return static_cast<float>(x % y);
    }
    // The test used by if and loops, without truncation: 0.5 and NaN hold, 0 and -0 do not.
    static bool holds(float v) { return v != 0.0f; }

    // Evaluates the index on every call, so an update that reads and then stores runs the side
    // effects of its index twice. A null result means out of range, which includes a NaN index,
    // since trunc() makes it INT32_MIN.
    float* element(SyntaxNode* target) {
        int32_t i = trunc(eval(target->child[0]));
        Symbol* s = target->symbol;
        return i >= 0 && i < s->arraySize ? &s->arrayData[i] : nullptr;
    }
    float read(SyntaxNode* target) {
        // Both parts are needed: an index on a plain variable is skipped without being evaluated,
        // and an array name without an index uses the symbol's own value.
        if (target->symbol->arrayData && target->child[0]) {
            float* e = element(target);
            return e ? *e : 0.0f;
        }
        return target->symbol->value;
    }
    void store(SyntaxNode* target, float v) {
        if (target->symbol->arrayData && target->child[0]) {
            // A store out of range is dropped, but the index has been evaluated by then and its
            // side effects stay.
            if (float* e = element(target)) *e = v;
        } else {
            target->symbol->value = v;
        }
    }

    // The first switch handles the nodes that control when their children run; the plain binary
    // operators fall out of it and share the code at the end. Statements return 0, which their
    // callers ignore.
    float eval(SyntaxNode* n) {
        if (!n) return 0.0f;
        SyntaxNode** c = n->child;
        switch (n->kind) {
            case N_EMPTY:
                return 0.0f;
            case N_SEQUENCE:
                // Statement lists are left-deep, so taking the left child first runs the
                // statements in source order.
                eval(c[0]);
                eval(c[1]);
                return 0.0f;
            case N_EXPRSTMT:
                return eval(c[0]);
            case N_IF:
                if (holds(eval(c[0]))) eval(c[1]);
                return 0.0f;
            case N_IFELSE:
                if (holds(eval(c[0])))
                    eval(c[1]);
                else
                    eval(c[2]);
                return 0.0f;
            case N_WHILE:
                while (holds(eval(c[0]))) eval(c[1]);
                return 0.0f;
            case N_FOR:
                eval(c[0]);
                while (holds(eval(c[1]))) {
                    // The children are stored in the order of the source text, start, condition,
                    // step and body, so the body is child 3 and has to run before the step in
                    // child 2.
                    eval(c[3]);
                    eval(c[2]);
                }
                return 0.0f;
            case N_NUM:
                return n->value;
            case N_VAR:
            case N_LVALUE:
                return read(n);
            case N_ASSIGN: {
                // The value comes before the index of the target. In a[x] = (x = 2), x is already
                // 2 when the index is read, so the store goes to a[2].
                float v = eval(c[1]);
                store(c[0], v);
                return v;
            }
            case N_INC:
            case N_DEC: {
                // The index is evaluated once for the read and again for the store. With x at 0,
                // a[(x++)]++ reads a[1] and writes a[2].
                float v = read(c[0]) + (n->kind == N_INC ? 1.0f : -1.0f);
                store(c[0], v);
                return v;
            }
            case N_ADDTO:
            case N_SUBFROM:
            case N_MULBY:
            case N_DIVBY:
            case N_REMFROM: {
                // The old value is taken before the right side runs: with x at 1, x += (x = 5)
                // gives 1 + 5 = 6.
                float a = read(c[0]);
                float b = eval(c[1]);
                float v = n->kind == N_ADDTO     ? a + b
                          : n->kind == N_SUBFROM ? a - b
                          : n->kind == N_MULBY   ? a * b
                          : n->kind == N_DIVBY   ? a / b
                                                 : rem(a, b);
                store(c[0], v);
                return v;
            }
            case N_NEG:
                return -eval(c[0]);
            case N_NOT:
                // Truncates first, so !0.5 is 1, while ! of a NaN is 0 because trunc() gives
                // INT32_MIN for it.
                return trunc(eval(c[0])) == 0 ? 1.0f : 0.0f;
            case N_INT:
                return static_cast<float>(trunc(eval(c[0])));
            case N_SIN:
                // Computed in double and rounded once to float; calling the float version could
                // give a different last bit, and the comparison is bitwise.
                return static_cast<float>(std::sin(static_cast<double>(eval(c[0]))));
            case N_SQRT:
                return static_cast<float>(std::sqrt(static_cast<double>(eval(c[0]))));
            default:
                break;
        }
        // Left before right, and both for every operator that gets here. That includes && and ||,
        // which do not short-circuit: in (0 && (x = 3)) x still becomes 3.
        float a = eval(c[0]);
        float b = eval(c[1]);
        switch (n->kind) {
            case N_ADD:
                return a + b;
            case N_SUB:
                return a - b;
            case N_MUL:
                return a * b;
            case N_DIV:
                return a / b;
            case N_REM:
                return rem(a, b);
            case N_EQUAL:
                return a == b ? 1.0f : 0.0f;
            case N_NEQUAL:
                return a != b ? 1.0f : 0.0f;
            case N_LT:
                return a < b ? 1.0f : 0.0f;
            case N_GT:
                return a > b ? 1.0f : 0.0f;
            case N_LTE:
                return a <= b ? 1.0f : 0.0f;
            case N_GTE:
                return a >= b ? 1.0f : 0.0f;
            case N_AND:
                return trunc(a) != 0 && trunc(b) != 0 ? 1.0f : 0.0f;
            case N_OR:
                return trunc(a) != 0 || trunc(b) != 0 ? 1.0f : 0.0f;
            default:
                // Reached when expression() or statement() learns a new form and this walk does
                // not, so that the missing case fails loudly.
                ADD_FAILURE() << "the generator wrote a node the reference does not know: "
                              << nodeKindName(n->kind);
                return 0.0f;
        }
    }
};

bool sameFloat(float a, float b) {
    // Comparing bytes tells 0 from -0, which == would take as equal. NaNs are matched separately
    // because their bits may differ.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The first difference between the symbols of two parses of one text, or "".
std::string firstDifference(const ParsedScript& run, const ParsedScript& walked) {
    const Symbol* s = run.symbols;
    const Symbol* t = walked.symbols;
    // The lists are walked in step, which works because two parses of the same text create the
    // same symbols in the same order.
    for (; s && t; s = s->next, t = t->next) {
        if (!sameFloat(s->value, t->value))
            return std::string(s->name) + ": interpreter " + std::to_string(s->value) + ", reference " +
                   std::to_string(t->value);
        for (int32_t i = 0; i < s->arraySize && i < t->arraySize; ++i)
            if (!sameFloat(s->arrayData[i], t->arrayData[i]))
                return std::string(s->name) + "[" + std::to_string(i) + "]: interpreter " +
                       std::to_string(s->arrayData[i]) + ", reference " + std::to_string(t->arrayData[i]);
    }
    return s || t ? "the two parses made different symbols" : "";
}

TEST(InterpreterDifferential, GeneratedProgramsLeaveWhatTheTreeWalkLeaves) {
    constexpr uint64_t programCount = 12000;
    int failures = 0;
    // Stops after five differing programs, so that one broken operator does not print thousands of
    // them.
    for (uint64_t seed = 1; seed <= programCount && failures < 5; ++seed) {
        std::string text = ProgramWriter(seed).program();
        ScriptRunResult run = runText(text, nullptr, 1, 1000000);
        ASSERT_EQ(run.errors, 0) << "seed " << seed << ":\n" << text;
        // The walk below has no step limit, so it is started only once the interpreter is known to
        // have finished the program.
        ASSERT_EQ(run.end, RunEnd::finished) << "seed " << seed << ":\n" << text;
        // The walk stores into the symbols of its tree, so it gets its own parse; the run's
        // symbols already hold final values.
        ScriptPtr walked = parseText(text);
        Reference().eval(walked->root);
        std::string difference = firstDifference(*run.script, *walked);
        if (!difference.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ": " << difference << "\n" << text;
        }
    }
}

}  // namespace
