// Formatted text to the debugger output.
#pragma once

// Formats like printf into 1024 bytes (longer text is cut), appends a line
// feed and sends it to the debugger output at once.
void debugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
