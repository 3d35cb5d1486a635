// Pass state scopes and snapshots; see pass_state.h.
#include "core/pass_state.h"

#include <algorithm>
#include <cstdio>

namespace {

// Capabilities and client arrays alike answer glIsEnabled.
Switch readCap(GLenum cap) { return glIsEnabled(cap) ? Switch::on : Switch::off; }

// Switches a capability (or a client array) on or off; `keep` does nothing.
void setCap(GLenum cap, Switch s, bool client) {
    if (s == Switch::keep) return;
    if (client)
        s == Switch::on ? glEnableClientState(cap) : glDisableClientState(cap);
    else
        s == Switch::on ? glEnable(cap) : glDisable(cap);
}

// Depth writes are not a capability that glIsEnabled answers for, so they are read as a boolean
// and turned into a Switch.
Switch readDepthMask() {
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    return mask ? Switch::on : Switch::off;
}

// The value starts at 0, so a query that GL rejects yields 0 instead of an undefined number.
GLint readInt(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

// The capabilities a pass state switches, as (member, GL capability).
struct CapField {
    // A pointer to member lets one table drive both the saving in PassScope and the setting in
    // apply.
    Switch PassState::*member;
    GLenum cap;
    // True for the vertex arrays, which are switched with glEnableClientState instead of glEnable.
    bool client;
};
// A switch added here is saved, applied and restored with no further code.
const CapField capFields[] = {
    {&PassState::blend, GL_BLEND, false},
    {&PassState::depthTest, GL_DEPTH_TEST, false},
    {&PassState::cullFace, GL_CULL_FACE, false},
    {&PassState::texture2D, GL_TEXTURE_2D, false},
    {&PassState::alphaTest, GL_ALPHA_TEST, false},
    {&PassState::lighting, GL_LIGHTING, false},
    {&PassState::fog, GL_FOG, false},
    {&PassState::vertexArray, GL_VERTEX_ARRAY, true},
    {&PassState::texCoordArray, GL_TEXTURE_COORD_ARRAY, true},
    {&PassState::normalArray, GL_NORMAL_ARRAY, true},
    {&PassState::colorArray, GL_COLOR_ARRAY, true},
    {&PassState::multisample, GL_MULTISAMPLE, false},
    {&PassState::colorMaterial, GL_COLOR_MATERIAL, false},
};

// The enumerated fields a pass state sets (0: keep), as (member, GL query).
struct EnumField {
    GLenum PassState::*member;
    GLenum query;
};
// This table drives only the saving; apply names each of these fields, so a new one needs a line
// there too.
const EnumField enumFields[] = {
    {&PassState::frontFace, GL_FRONT_FACE},
    {&PassState::cullMode, GL_CULL_FACE_MODE},
    {&PassState::shadeModel, GL_SHADE_MODEL},
};

struct MatrixStack {
    // One bit of the matrices mask, tested by both the push and the pop.
    uint8_t flag;
    GLenum mode;
};
const MatrixStack matrixStacks[] = {
    {SAVE_PROJECTION, GL_PROJECTION},
    {SAVE_MODELVIEW, GL_MODELVIEW},
    {SAVE_TEXTURE_MATRIX, GL_TEXTURE},
};

// Saves the chosen stacks and leaves GL_MODELVIEW as the matrix mode, even if the modelview was
// not chosen. The caller must therefore read the old mode beforehand. Without `identity`, the pass
// starts with a copy of the matrix in force.
void pushMatrices(uint8_t which, bool identity) {
    for (const MatrixStack& m : matrixStacks) {
        if (!(which & m.flag)) continue;
        // Push and pop act on the stack of the current mode, so the mode is set before each one.
        glMatrixMode(m.mode);
        glPushMatrix();
        if (identity) glLoadIdentity();
    }
    glMatrixMode(GL_MODELVIEW);
}

// Needs the same mask as the push, or a stack ends up too deep or too shallow. The texture stack
// belongs to the active texture unit, so the same unit must be active at both calls.
void popMatrices(uint8_t which, GLint mode) {
    for (const MatrixStack& m : matrixStacks) {
        if (!(which & m.flag)) continue;
        glMatrixMode(m.mode);
        glPopMatrix();
    }
    // Comes last because the loop itself changes the mode.
    glMatrixMode(static_cast<GLenum>(mode));
}

// Applies every field of `s` that is set.
void apply(const PassState& s) {
    for (const CapField& f : capFields) setCap(f.cap, s.*f.member, f.client);
    if (s.depthMask != Switch::keep) glDepthMask(s.depthMask == Switch::on ? GL_TRUE : GL_FALSE);
    if (s.frontFace != 0) glFrontFace(s.frontFace);
    if (s.cullMode != 0) glCullFace(s.cullMode);
    if (s.shadeModel != 0) glShadeModel(s.shadeModel);
    // The width decides: a width of 0 means that the viewport is left alone.
    if (s.viewport[2] != 0) glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    if (s.blendFunc.source != 0) glBlendFunc(s.blendFunc.source, s.blendFunc.destination);
    if (s.alphaFunc != 0) glAlphaFunc(s.alphaFunc, s.alphaRef);
    // Zero is a valid colour component, so a negative red marks the clear colour as not set.
    if (s.clearColor[0] >= 0)
        glClearColor(s.clearColor[0], s.clearColor[1], s.clearColor[2], s.clearColor[3]);
}

}  // namespace

// With both matrices at identity, vertex positions are clip coordinates: x and y from -1 to 1
// cover the viewport.
PassState screenMatrices() {
    PassState s;
    s.matrices = SAVE_PROJECTION | SAVE_MODELVIEW;
    s.identityMatrices = true;
    return s;
}

// Reads the old value of each field about to change, pushes the requested groups and matrices, and
// only then applies the wanted state. Reading after apply would record the pass's own values as
// the old ones.
PassScope::PassScope(const PassState& wanted)
    : groups_(wanted.groups), matrices_(wanted.matrices), clientArrays_(wanted.saveClientArrays) {
    for (const CapField& f : capFields)
        if (wanted.*f.member != Switch::keep) previous_.*f.member = readCap(f.cap);
    if (wanted.depthMask != Switch::keep) previous_.depthMask = readDepthMask();
    for (const EnumField& f : enumFields)
        if (wanted.*f.member != 0) previous_.*f.member = static_cast<GLenum>(readInt(f.query));
    if (wanted.blendFunc.source != 0)
        previous_.blendFunc = {static_cast<GLenum>(readInt(GL_BLEND_SRC)),
                               static_cast<GLenum>(readInt(GL_BLEND_DST))};
    // Function and reference are saved together because glAlphaFunc sets both at once.
    if (wanted.alphaFunc != 0) {
        previous_.alphaFunc = static_cast<GLenum>(readInt(GL_ALPHA_TEST_FUNC));
        glGetFloatv(GL_ALPHA_TEST_REF, &previous_.alphaRef);
    }
    if (wanted.clearColor[0] >= 0) glGetFloatv(GL_COLOR_CLEAR_VALUE, previous_.clearColor);
    // The viewport comes back with its attribute group.
    if (wanted.viewport[2] != 0) groups_ |= SAVE_VIEWPORT;
    // Kept beside the attribute stack so that the destructor can check what the pop gave back.
    if (groups_ & SAVE_CURRENT) glGetFloatv(GL_CURRENT_COLOR, currentColor_);
    // The mask goes to GL unchanged, so the group flags must be GL attribute bits. The viewport
    // bit was added above, before apply changes the viewport.
    if (groups_ != 0) glPushAttrib(groups_);
    if (clientArrays_) glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    if (matrices_ != 0) {
        // Must come before pushMatrices, which leaves a different mode behind.
        matrixMode_ = readInt(GL_MATRIX_MODE);
        pushMatrices(matrices_, wanted.identityMatrices);
    }
    apply(wanted);
}

// Undoes the constructor in reverse: single fields first, then matrices, client arrays and
// attribute groups. GL's stacks are last in, first out, so scopes must nest, and code inside one
// must balance its own pushes and pops.
PassScope::~PassScope() {
    apply(previous_);
    if (matrices_ != 0) popMatrices(matrices_, matrixMode_);
    if (clientArrays_) glPopClientAttrib();
    if (groups_ != 0) glPopAttrib();
    // Mesa's attribute pop can leave the colour of the last glColor in place
    // of the saved one; the colour is given back by hand where it did.
    if (groups_ & SAVE_CURRENT) {
        float now[4];
        // Read after the pop, since the pop is what may have changed the colour.
        glGetFloatv(GL_CURRENT_COLOR, now);
        if (!std::equal(now, now + 4, currentColor_)) glColor4fv(currentColor_);
    }
}

// Only queries GL and changes nothing. The 2D texturing switch and texture stack depth belong to
// the active unit, and the texture coordinate array to the client-active one, so two snapshots
// compare well only with the same units selected.
GlSnapshot readGlSnapshot() {
    GlSnapshot s{};
    s.blend = glIsEnabled(GL_BLEND);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    s.depthMask = readDepthMask() == Switch::on;
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    s.texture2D = glIsEnabled(GL_TEXTURE_2D);
    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.multisample = glIsEnabled(GL_MULTISAMPLE);
    s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    s.texCoordArray = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    s.normalArray = glIsEnabled(GL_NORMAL_ARRAY);
    s.colorArray = glIsEnabled(GL_COLOR_ARRAY);
    s.colorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
    s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    s.frontFace = readInt(GL_FRONT_FACE);
    s.blendSource = readInt(GL_BLEND_SRC);
    s.blendDestination = readInt(GL_BLEND_DST);
    s.matrixMode = readInt(GL_MATRIX_MODE);
    s.shadeModel = readInt(GL_SHADE_MODEL);
    s.activeTexture = readInt(GL_ACTIVE_TEXTURE);
    glGetFloatv(GL_CURRENT_COLOR, s.currentColor);
    // A stack with nothing pushed has depth 1, so a baseline of 1 and a later 2 reveal one push
    // without its pop.
    s.modelviewDepth = readInt(GL_MODELVIEW_STACK_DEPTH);
    s.projectionDepth = readInt(GL_PROJECTION_STACK_DEPTH);
    s.textureDepth = readInt(GL_TEXTURE_STACK_DEPTH);
    return s;
}

// Compares two snapshots field by field and lists each difference as the present value followed by
// the baseline in brackets. The count covers all differences, even those whose text no longer
// fits.
int describeGlDifference(const GlSnapshot& baseline, const GlSnapshot& now, char* out, size_t capacity) {
    struct Field {
        const char* name;
        // Switches and enumerants share one integer type, so a switch prints as 0x1 or 0x0.
        GLint before, after;
    };
    const Field fields[] = {
        {"blend", baseline.blend, now.blend},
        {"depth test", baseline.depthTest, now.depthTest},
        {"depth writes", baseline.depthMask, now.depthMask},
        {"culling", baseline.cullFace, now.cullFace},
        {"2D texturing", baseline.texture2D, now.texture2D},
        {"alpha test", baseline.alphaTest, now.alphaTest},
        {"lighting", baseline.lighting, now.lighting},
        {"multisampling", baseline.multisample, now.multisample},
        {"vertex array", baseline.vertexArray, now.vertexArray},
        {"texture coordinate array", baseline.texCoordArray, now.texCoordArray},
        {"normal array", baseline.normalArray, now.normalArray},
        {"colour array", baseline.colorArray, now.colorArray},
        {"colour material", baseline.colorMaterial, now.colorMaterial},
        {"stencil test", baseline.stencilTest, now.stencilTest},
        {"scissor test", baseline.scissorTest, now.scissorTest},
        {"front face", baseline.frontFace, now.frontFace},
        {"blend source", baseline.blendSource, now.blendSource},
        {"blend destination", baseline.blendDestination, now.blendDestination},
        {"matrix mode", baseline.matrixMode, now.matrixMode},
        {"shade model", baseline.shadeModel, now.shadeModel},
        {"active texture unit", baseline.activeTexture, now.activeTexture},
        {"modelview stack depth", baseline.modelviewDepth, now.modelviewDepth},
        {"projection stack depth", baseline.projectionDepth, now.projectionDepth},
        {"texture stack depth", baseline.textureDepth, now.textureDepth},
    };
    int differences = 0;
    // Length the text would have with unlimited room; it can exceed capacity.
    size_t used = 0;
    // Gives an empty string when nothing differs; with capacity 0, out is never written.
    if (capacity > 0) out[0] = '\0';
    auto append = [&](int n) {
        // snprintf returns a negative number on failure, which must not be added to an unsigned
        // length.
        if (n > 0) used += static_cast<size_t>(n);
    };
    for (const Field& f : fields) {
        if (f.before == f.after) continue;
        ++differences;
        // Guards the unsigned subtraction below. With capacity 10, "blend 0x1 (0x0)" needs 15
        // characters: 9 are kept, used becomes 15, and later entries are counted but not written.
        if (used < capacity)
            append(std::snprintf(out + used, capacity - used, "%s%s 0x%x (0x%x)", differences > 1 ? ", " : "",
                                 f.name, static_cast<unsigned>(f.after), static_cast<unsigned>(f.before)));
    }
    const float* a = now.currentColor;
    const float* b = baseline.currentColor;
    // The colour is made of floats, so it is compared and printed apart from the integer table.
    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3]) {
        ++differences;
        if (used < capacity)
            append(std::snprintf(out + used, capacity - used, "%scurrent colour %g %g %g %g (%g %g %g %g)",
                                 differences > 1 ? ", " : "", a[0], a[1], a[2], a[3], b[0], b[1], b[2],
                                 b[3]));
    }
    return differences;
}
