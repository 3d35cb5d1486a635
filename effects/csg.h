// cCSG: the difference A - B (operation 0) or the intersection A ∩ B
// (operation 1) of two closed objects, shown without computing geometry:
// each frame the objects are drawn several times with colour writes, depth
// tests and stencil parity arranged so that only the surface of the result
// reaches the screen. Objects of an active element are `csgOwned` and left
// out of the normal object loop.
#pragma once
#include <cstdint>

struct KeywordList;
struct Engine;
struct Command;

struct cCSG {
    int32_t object1 = -1;   // A; checked at use
    int32_t object2 = -1;   // B; checked at use
    bool operation = true;  // false: A - B; true: A ∩ B
    bool active = false;
    Engine* engine = nullptr;
    // The serials of the objects the element was switched on with: an
    // operand whose slot is emptied or reused is gone for the element.
    uint32_t serial1 = 0;
    uint32_t serial2 = 0;
};

// Creates an inactive intersection of object `a` (narrowed to 16 bits) and
// object `b` in the lowest empty slot. Returns the slot, or -1 when every
// slot is taken.
int createCsg(Engine& e, int32_t a, int32_t b);
// Clears `active`, gives both objects back to the normal object loop
// (unless another active element uses them), frees the record and empties
// the slot. Empty or out-of-range slots are ignored.
void deleteCsg(Engine& e, int32_t slot);

// Called when object `slot` is deleted: every active element that uses it
// switches off and gives its other object back to the normal object loop
// (unless another active element still uses that one).
void forgetCsgObject(Engine& e, int32_t slot);

// Runs a CSG command on the element the dispatcher found in its slot.
// Returns 0 when handled (out := 0; refused commands change nothing), 1
// when the name holds no CSG keyword.
int runCsgCommand(Engine& e, cCSG& c, const Command& command, int32_t& out);
// The keywords runCsgCommand matches, in test order (for checking scripts).
KeywordList csgCommandKeywords();

// Draws every active element in slot order, in the scene pass after the
// shadows; nothing unless `stencilEffects` is set. An element whose operand
// is gone is switched off first. Leaves the GL state as found.
void drawCsgElements(Engine& e);
