// The words of script messages that the runner and the script checker share:
// the statement word of each command category, the keyword list a command
// name is matched against, and the line that tells why a command was not
// recognised.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/keywords.h"

struct Command;

// "object" for category 1 ...; "load", "delete", "new", "status" for 50 to
// 53; null for a category without a statement.
const char* statementWord(int category);
// The keywords a command of `category` is matched against: the element
// class's list, the scene's, or the class names of "new", "delete" and
// "status". Empty for "load" and unknown categories.
KeywordList commandKeywords(int category);
// Whether the statement of `category` carries a slot number.
bool hasSlot(int category);

// One line (no line feed) saying why the dispatcher refused `c`, which came
// from script line `line` (0: unknown): the files a "load" or a sky box name
// looked for in `dataFolder`, or the words the name was matched against.
// With `withSlot` the slot of a slot class is named ("object 3 spinn").
void describeRefusedCommand(const Command& c, int32_t line, const char* dataFolder, char* out,
                            size_t capacity, bool withSlot = true);
