// The scene registry: element slot arrays, their counts, and removal.
#pragma once

struct Engine;

// Deletes every scene element and sets every count to 0. Returns 1.
int removeAllElements(Engine& e);
