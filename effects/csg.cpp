// cCSG; see csg.h.
//
// One pass (first X, second Y, face F, stencil test S) draws X's depth with
// F as front face, counts Y's front faces up and back faces down where they
// lie in front of that depth, and draws X in colour where the lowest bit of
// the count passes S. For A ∩ B the first pass (X = B, F = CCW, S = odd)
// paints B's front inside A and the second (X = A, odd) A's front inside
// B; for A - B the first (X = B, F = CW, odd) paints B's back faces inside
// A and the second (X = A, even) A's front outside B. Between the passes A's
// depth is laid down without a colour.
//
// Everything a pass draws lies within the rectangle the operands' boxes
// cover on screen, so the passes are scissored to it.
//
// The stencil is cleared (within that rectangle) at the start of each pass:
// otherwise the second pass starts from the counts the first left where its
// colour draw did not reach, and the counts of earlier elements and of the
// shadow volumes (kept until the next frame) reach the parity tests too.
//
// The operands' colour is drawn by the normal opaque object drawing, their
// depth and counts as bare shapes (the same pixels without textures,
// lighting or programs), with their
// `frontFace`, `mask` and `test` changed for the passes and given back
// after; B's `active` is set for the draw and cleared after it, so between
// draws B is inactive for the rest of the engine.
#include "effects/csg.h"

#include <GL/gl.h>

#include <new>

#include "core/command_args.h"
#include "core/element_life.h"
#include "core/engine.h"
#include "core/gl_entry.h"
#include "core/keywords.h"
#include "core/numbers.h"
#include "core/pass_state.h"
#include "core/slots.h"
#include "effects/stencil_state.h"
#include "models/object.h"
#include "models/object_drawing.h"
#include "models/object_lookup.h"
#include "script/command.h"

namespace {

// In test order: the first keyword found in the name decides. Each entry
// gives the fewest and most values its handler reads; "active" only
// switches on and takes its usual flag, unread.
// clang-format off
#define CSG_KEYWORDS(X)                                                                     \
    X(K_ACTIVE, "active", 0, 1) X(K_SETTINGS, "settings", 3, 3) X(K_OPMODE, "opmode", 1, 1) \
    X(K_OBJECT1, "object1", 1, 1) X(K_OBJECT2, "object2", 1, 1)
// clang-format on
COMMAND_TABLE(CsgKeyword, csgKeywords, CSG_KEYWORDS);

uint32_t serialAt(const Engine& e, int32_t index) {
    const cObject* o = objectAt(e, index);
    return o ? o->serial : 0;
}

// The operand in slot `index` when it is still the object the element took.
cObject* operand(const Engine& e, int32_t index, uint32_t serial) {
    cObject* o = objectAt(e, index);
    return o && o->serial == serial ? o : nullptr;
}

bool usedByOtherActive(const Engine& e, const cCSG& self, int32_t index) {
    return slotsOf(e.csgElements, e.csgCount).find([&](const cCSG& c) {
        return &c != &self && c.active && (c.object1 == index || c.object2 == index);
    }) >= 0;
}

// Gives the element's objects back to the normal object loop, each unless
// another active element still uses it.
void releaseOperands(Engine& e, cCSG& c) {
    for (int32_t index : {c.object1, c.object2})
        if (cObject* o = objectAt(e, index); o && !usedByOtherActive(e, c, index)) o->csgOwned = false;
}

// "object1" and "object2": the operand in `field` becomes object `index`.
// An active element gives the replaced object back to the normal object
// loop (unless it is its other operand or another active element uses it)
// and owns the new one.
void replaceOperand(Engine& e, cCSG& c, int32_t& field, uint32_t& serial, int32_t index) {
    const int32_t replaced = field;
    field = index;
    serial = serialAt(e, index);
    if (!c.active) return;
    cObject* old = objectAt(e, replaced);
    if (old && replaced != c.object1 && replaced != c.object2 && !usedByOtherActive(e, c, replaced))
        old->csgOwned = false;
    if (cObject* o = objectAt(e, index)) o->csgOwned = true;
}

void switchOff(Engine& e, cCSG& c) {
    c.active = false;
    releaseOperands(e, c);
}

// The rectangle of the screen both operands' boxes cover: the only pixels
// a pass counts or paints. An operand drawn with a matrix scale reaches
// past its box: then the whole viewport.
ScreenRect operandsOnScreen(const cObject& a, const cObject& b) {
    if (a.useMatrixScale || b.useMatrixScale) {
        ScreenRect view;
        glGetIntegerv(GL_VIEWPORT, view.r);
        return view;
    }
    float corners[16][3];
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 3; ++i) {
            corners[c][i] = a.worldBox[c][i];
            corners[8 + c][i] = b.worldBox[c][i];
        }
    return cornersOnScreen(corners, 16);
}

// Counts y's front faces up and back faces down: in one draw with
// separate stencil operations and culling off when the counts wrap (and so
// do not depend on the order of the faces), else in two.
void countFaces(Engine& e, cObject& y) {
    y.mask = false;
    if (e.separateStencil && e.stencilWrap) {
        glFrontFace(GL_CCW);
        y.frontFace = cullingOff;
        glEntry.glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, stencilIncrement(e));
        glEntry.glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, stencilDecrement(e));
        drawObjectShape(e, y);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);  // both faces again
        return;
    }
    glStencilOp(GL_KEEP, GL_KEEP, stencilIncrement(e));
    y.frontFace = GL_CCW;
    drawObjectShape(e, y);
    glStencilOp(GL_KEEP, GL_KEEP, stencilDecrement(e));
    y.frontFace = GL_CW;
    drawObjectShape(e, y);
}

// One pass within the scissor box the caller set (the operands' rectangle).
void csgPass(Engine& e, cObject& x, cObject& y, GLenum face, GLenum test) {
    glClear(GL_STENCIL_BUFFER_BIT);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    x.mask = true;
    x.frontFace = face;
    drawObjectShape(e, x);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0);
    countFaces(e, y);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(test, 0, 1);
    glDisable(GL_DEPTH_TEST);
    x.mask = y.mask = true;
    x.frontFace = face;
    drawObject(e, x, 0);
    glDisable(GL_STENCIL_TEST);
}

struct SavedFields {
    GLenum frontFace;
    bool test, mask;
};
SavedFields save(const cObject& o) { return {o.frontFace, o.test, o.mask}; }
void restore(cObject& o, const SavedFields& s) {
    o.frontFace = s.frontFace;
    o.test = s.test;
    o.mask = s.mask;
}

void drawCsg(Engine& e, cCSG& c) {
    if (!c.active) return;
    cObject* a = operand(e, c.object1, c.serial1);
    cObject* b = operand(e, c.object2, c.serial2);
    if (!a || !b) {
        switchOff(e, c);
        return;
    }
    const ScreenRect rect = operandsOnScreen(*a, *b);
    if (emptyRect(rect)) return;
    PassScope scope(stencilState());
    scissorTo(rect);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glCullFace(GL_BACK);
    const SavedFields savedA = save(*a), savedB = save(*b);
    a->test = b->test = false;
    b->active = true;
    csgPass(e, *b, *a, c.operation ? GL_CCW : GL_CW, GL_NOTEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    drawObjectShape(e, *a);
    glDepthFunc(GL_LESS);
    csgPass(e, *a, *b, GL_CCW, c.operation ? GL_NOTEQUAL : GL_EQUAL);
    restore(*a, savedA);
    restore(*b, savedB);
    b->active = false;
}

}  // namespace

int createCsg(Engine& e, int32_t a, int32_t b) {
    return createSlotElement(e.csgElements, e.csgCount, [&](cCSG& c) {
        c.engine = &e;
        c.object1 = clampToInt16(a);
        c.object2 = b;
    });
}

void deleteCsg(Engine& e, int32_t slot) {
    deleteSlotElement(e.csgElements, e.csgCount, slot, [&](cCSG& c) { releaseOperands(e, c); });
}

int runCsgCommand(Engine& e, cCSG& c, const Command& command, int32_t& out) {
    out = 0;
    const CommandArgs a = elementArgs(command);
    switch (matchKeyword(command.name, csgKeywords)) {
        case K_ACTIVE: {
            // No value is read: the command only switches on.
            cObject* first = objectAt(e, c.object1);
            cObject* second = objectAt(e, c.object2);
            if (!e.stencilEffects || !first || !second) break;
            first->csgOwned = second->csgOwned = true;
            c.serial1 = first->serial;
            c.serial2 = second->serial;
            c.active = true;
            break;
        }
        case K_SETTINGS:
            switchOff(e, c);
            c.object1 = clampToInt16(a.i(0));
            c.object2 = a.i(1);
            c.operation = a.nonzero(2);
            break;
        case K_OPMODE:
            c.operation = a.nonzero(0);
            break;
        case K_OBJECT1:
            replaceOperand(e, c, c.object1, c.serial1, a.i(0));
            break;
        case K_OBJECT2:
            replaceOperand(e, c, c.object2, c.serial2, a.i(0));
            break;
        default:
            return 1;
    }
    return 0;
}

void forgetCsgObject(Engine& e, int32_t slot) {
    slotsOf(e.csgElements, e.csgCount).each([&](cCSG& c) {
        if (c.active && (c.object1 == slot || c.object2 == slot)) switchOff(e, c);
    });
}

void drawCsgElements(Engine& e) {
    if (!e.stencilEffects) return;
    slotsOf(e.csgElements, e.csgCount).each([&](cCSG& c) { drawCsg(e, c); });
}

KeywordList csgCommandKeywords() { return keywordList(csgKeywords, csgKeywordsValues); }
