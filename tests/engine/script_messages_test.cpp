// The value counts of the command tables, as the script checker reads them:
// every class's table gives them, and each command can be written with a
// count inside its range in a statement form its class takes.
#include "engine/script_messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/command.h"
#include "script/parser.h"

namespace {

// Whether `statement` parses without an error.
bool parses(const std::string& statement) {
    std::unique_ptr<ParsedScript> script(parseScriptText(statement.data(), statement.size(), nullptr, false));
    return script && script->errors == 0;
}

// A statement of `category` running `command` with `count` values: each
// spelling the classes use for that count (a single value bare or in
// parentheses). The name holds the command word after a prefix, as a word
// the lexer keeps for itself ("object") is written.
bool writable(int category, const char* command, int count) {
    std::string head = std::string(statementWord(category)) + (hasSlot(category) ? " 0 my" : " my") + command;
    if (count == 0) return parses(head + ";\n");
    std::string list = "(1";
    for (int i = 1; i < count; ++i) list += ", 1";
    list += ")";
    return parses(head + list + ";\n") || (count == 1 && parses(head + " 1;\n"));
}

TEST(CommandValues, EveryCommandTableGivesItsCounts) {
    for (int category = CATEGORY_SCENE; category <= CATEGORY_GLOW; ++category) {
        const KeywordList list = commandKeywords(category);
        SCOPED_TRACE(statementWord(category));
        ASSERT_GT(list.count, 0);
        EXPECT_NE(list.values, nullptr) << "a command table without value counts";
    }
}

TEST(CommandValues, EveryCommandCanBeWrittenWithACountItReads) {
    for (int category = CATEGORY_SCENE; category <= CATEGORY_GLOW; ++category) {
        const KeywordList list = commandKeywords(category);
        if (!list.values) continue;  // reported above
        for (int k = 0; k < list.count; ++k) {
            const ValueRange range = list.values[k];
            bool any = false;
            for (int n = range.least; n <= range.most && !any; ++n)
                any = writable(category, list.words[k], n);
            EXPECT_TRUE(any) << statementWord(category) << " " << list.words[k] << " reads " << range.least
                             << " to " << range.most << " values: no form of its class gives that many";
        }
    }
}

}  // namespace
