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
#pragma once
#include <cstddef>
#include <cstring>

#define KEYWORD_ENUMERATOR(name, text, ...) name,
#define KEYWORD_TEXT(name, text, ...) text,
#define KEYWORD_TABLE(Enum, table, LIST)                        \
    enum Enum : int { LIST(KEYWORD_ENUMERATOR) Enum##Count };   \
    constexpr const char* const table[] = {LIST(KEYWORD_TEXT)}; \
    static_assert(sizeof table / sizeof table[0] == Enum##Count, "one keyword per enumerator")

// Index of the first keyword of `keywords` found in `name`, or -1.
template <size_t N>
int matchKeyword(const char* name, const char* const (&keywords)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (std::strstr(name, keywords[i])) return static_cast<int>(i);
    return -1;
}
