// The texture table: slot numbers are texture handles; slot 0 means none.
#pragma once

struct Engine;

// Frees the slot's OpenGL texture and empties it. Slots outside the table are ignored.
void deleteTexture(Engine& e, int slot);
// deleteTexture for every slot.
void deleteAllTextures(Engine& e);
