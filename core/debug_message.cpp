// Debugger output; see debug_message.h.
#include "core/debug_message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

void debugMessage(const char* format, ...) {
    constexpr size_t capacity = 1024;
    char text[capacity + 1];  // room for the line feed after a cut text
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, capacity, format, args);
    va_end(args);
    if (n < 0) text[0] = '\0';
    size_t length = std::strlen(text);
    text[length] = '\n';
    text[length + 1] = '\0';
    platformDebugOutput(text);
}
