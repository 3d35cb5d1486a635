// Keyword tables for command names. A table is written once as an X-macro
// list of (enumerator, keyword[, extra fields]) and yields both the enum and
// the keyword strings, so the two cannot drift apart:
//
//   #define FRUIT_KEYWORDS(X) X(K_APPLE, "apple") X(K_PEAR, "pear")
//   KEYWORD_TABLE(FruitKeyword, fruitKeywords, FRUIT_KEYWORDS);
//
// declares enum FruitKeyword { K_APPLE, K_PEAR, FruitKeywordCount } and
// fruitKeywords[] = {"apple", "pear"}. A name matches a keyword when the
// keyword occurs anywhere in it; the first keyword of the list that occurs
// wins, so the list order is part of each command table's behaviour.
//
// A command table is written with COMMAND_TABLE instead: every entry also
// gives the fewest and the most values its handler reads,
//
//   #define FRUIT_COMMANDS(X) X(K_PEEL, "peel", 0, 0) X(K_CUT, "cut", 1, 3)
//   COMMAND_TABLE(FruitCommand, fruitCommands, FRUIT_COMMANDS);
//
// which adds fruitCommandsValues[] = {{0, 0}, {1, 3}}. An entry without its
// two counts does not build.
#pragma once
#include <cstddef>
#include <cstring>

#define KEYWORD_ENUMERATOR(name, text, ...) name,
#define KEYWORD_TEXT(name, text, ...) text,
#define KEYWORD_TABLE(Enum, table, LIST)                        \
    enum Enum : int { LIST(KEYWORD_ENUMERATOR) Enum##Count };   \
    constexpr const char* const table[] = {LIST(KEYWORD_TEXT)}; \
    static_assert(sizeof table / sizeof table[0] == Enum##Count, "one keyword per enumerator")

// How many values a command's handler reads: at least `least`, at most `most`.
struct ValueRange {
    int least;
    int most;
};

// A command reads at most five values (CommandArgs).
constexpr int maxCommandValues = 5;

template <size_t N>
constexpr bool validValueRanges(const ValueRange (&ranges)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (ranges[i].least < 0 || ranges[i].least > ranges[i].most || ranges[i].most > maxCommandValues)
            return false;
    return true;
}

#define KEYWORD_VALUE_RANGE(name, text, least, most) ValueRange{least, most},
#define COMMAND_TABLE(Enum, table, LIST)                                                                  \
    KEYWORD_TABLE(Enum, table, LIST);                                                                     \
    constexpr ValueRange table##Values[] = {LIST(KEYWORD_VALUE_RANGE)};                                   \
    static_assert(                                                                                        \
        sizeof table##Values / sizeof table##Values[0] == Enum##Count && validValueRanges(table##Values), \
        "each command gives 0 <= least <= most <= 5 values")

// Index of the first keyword of `keywords` found in `name`, or -1.
template <size_t N>
int matchKeyword(const char* name, const char* const (&keywords)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (std::strstr(name, keywords[i])) return static_cast<int>(i);
    return -1;
}

// A keyword table as seen from outside its file: the dispatcher's tables are
// private to their classes, and the script checker reads them through this.
// `aliases` are longer names that reach a keyword by design ("totalkeys").
// `values` runs parallel to `words` for a command table (null for a list of
// class names): how many values each command reads.
struct KeywordList {
    const char* const* words;
    int count;
    const char* const* aliases = nullptr;
    int aliasCount = 0;
    const ValueRange* values = nullptr;
};

template <size_t N>
constexpr KeywordList keywordList(const char* const (&keywords)[N]) {
    return {keywords, static_cast<int>(N)};
}
template <size_t N>
constexpr KeywordList keywordList(const char* const (&keywords)[N], const ValueRange (&values)[N]) {
    return {keywords, static_cast<int>(N), nullptr, 0, values};
}
template <size_t N, size_t M>
constexpr KeywordList keywordList(const char* const (&keywords)[N], const ValueRange (&values)[N],
                                  const char* const (&aliases)[M]) {
    return {keywords, static_cast<int>(N), aliases, static_cast<int>(M), values};
}

// Whether `name` is one of the list's aliases.
inline bool isKeywordAlias(const char* name, KeywordList list) {
    for (int i = 0; i < list.aliasCount; ++i)
        if (std::strcmp(name, list.aliases[i]) == 0) return true;
    return false;
}

// Index of the first keyword of `list` found in `name`, or -1.
inline int matchKeyword(const char* name, KeywordList list) {
    for (int i = 0; i < list.count; ++i)
        if (std::strstr(name, list.words[i])) return i;
    return -1;
}
