// Keyword matching for command names: a name matches a keyword when the
// keyword occurs anywhere in it; the first keyword of the list that occurs
// wins, so the list order is part of each command table's behaviour.
#pragma once
#include <cstring>

// Index of the first keyword of `keywords` found in `name`, or -1.
template <size_t N>
int matchKeyword(const char* name, const char* const (&keywords)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (std::strstr(name, keywords[i])) return static_cast<int>(i);
    return -1;
}
