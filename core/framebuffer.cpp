// Drawing into textures; see framebuffer.h.
#include "core/framebuffer.h"

#include <GL/glext.h>

#include <new>

#include "core/engine.h"
#include "core/gl_entry.h"

namespace {

// Made on first use. Null when memory runs out, so callers have to check it; the next call then
// tries again.
TargetFramebuffer* targets(Engine& e) {
    if (!e.targetFramebuffer) e.targetFramebuffer = new (std::nothrow) TargetFramebuffer;
    return e.targetFramebuffer;
}

// The depth and stencil buffer of width x height, made when missing; 0
// when it cannot be made.
GLuint depthStencilOf(TargetFramebuffer& t, int32_t width, int32_t height) {
    // Only an exact size matches, because EXT_framebuffer_object demands that all attachments of a
    // framebuffer have equal width and height.
    for (int k = 0; k < targetDepthCapacity; ++k)
        if (t.depthStencil[k] && t.depthWidth[k] == width && t.depthHeight[k] == height)
            return t.depthStencil[k];
    // The entries are taken in turn: five different sizes go to 0, 1, 2, 3 and 0 again, so the one
    // filled longest ago is replaced even if it was used a moment before.
    const int k = t.nextDepth;
    t.nextDepth = (k + 1) % targetDepthCapacity;
    // A replaced entry keeps its name and only gets new storage, so no more than
    // targetDepthCapacity renderbuffers exist.
    if (!t.depthStencil[k]) glEntry.glGenRenderbuffers(1, &t.depthStencil[k]);
    glEntry.glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil[k]);
    glEntry.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glEntry.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    t.depthWidth[k] = width;
    t.depthHeight[k] = height;
    return t.depthStencil[k];
}

}  // namespace

int32_t textureDrawLimit(const Engine& e) {
    if (e.framebufferObjects) {
        GLint limit = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
        GLint renderLimit = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderLimit);
        // The depth and stencil buffer is as large as the texture, so the smaller limit decides:
        // 8192 for textures and 4096 for renderbuffers gives 4096. A renderbuffer limit of 0 is
        // ignored.
        return renderLimit > 0 && renderLimit < limit ? renderLimit : limit;
    }
    // A square of this side fits the back buffer either way round: a 1200 x 800 window gives 800.
    return e.windowWidth < e.windowHeight ? e.windowWidth : e.windowHeight;
}

bool beginTextureDraw(Engine& e, GLenum target, GLuint texture, int32_t width, int32_t height,
                      TextureDraw& d) {
    // Reset before the checks, so that after a refusal `open` is false and the read, copy and end
    // calls do nothing.
    d = TextureDraw{};
    if (width <= 0 || height <= 0) return false;
    if (!e.framebufferObjects) {
        if (width > e.windowWidth || height > e.windowHeight) return false;
        // No GL state changes here: the caller draws into the back buffer and endTextureDraw makes
        // the copy.
        d = {target, texture, width, height, false, true};
        return true;
    }
    const int32_t limit = textureDrawLimit(e);
    TargetFramebuffer* t = targets(e);
    // All draws share one framebuffer object, so a second begin would take the attachment away
    // from the draw in progress.
    if (width > limit || height > limit || !t || t->drawing) return false;
    GLuint colour = texture;
    if (colour == 0) colour = scratchTexture(e, width, height);
    if (colour == 0) return false;
    if (!t->framebuffer) glEntry.glGenFramebuffers(1, &t->framebuffer);
    const GLuint depth = depthStencilOf(*t, width, height);
    glEntry.glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    glEntry.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, colour, 0);
    // The packed buffer is attached at both points separately, since EXT_framebuffer_object has no
    // combined depth-stencil point.
    glEntry.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glEntry.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glEntry.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // On refusal the texture is detached and the window bound again, so the caller's next
        // draws do not land in an incomplete framebuffer.
        glEntry.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);
        glEntry.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    t->drawing = true;
    d = {target, texture, width, height, true, true};
    return true;
}

void readTextureDraw(const TextureDraw& d, uint8_t* rgb) {
    if (!d.open) return;
    // The picture has to be read before endTextureDraw, which clears `open` and turns to the
    // window again.
    glReadBuffer(d.framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // With the usual alignment of 4, a row 5 pixels wide would take 16 bytes instead of 15. With
    // 1, `rgb` needs exactly width * height * 3 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, d.width, d.height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

void copyTextureDraw(const TextureDraw& d, GLenum target, GLuint texture) {
    if (!d.open) return;
    glReadBuffer(d.framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // A cube face cannot be bound by itself: the whole cube map is bound, and the copy names the
    // face.
    glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, texture);
    glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, d.width, d.height);
}

void endTextureDraw(Engine& e, TextureDraw& d) {
    if (!d.open) return;
    // Cleared first, so a second end of the same draw returns at once.
    d.open = false;
    if (d.framebuffer) {
        TargetFramebuffer& t = *e.targetFramebuffer;
        // The texture is let go, so that it may be sampled while another is drawn.
        glEntry.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, d.target, 0, 0);
        glEntry.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Set after the window is bound, because GL_BACK names a buffer of the window and not of a
        // framebuffer object.
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        t.drawing = false;
        return;
    }
    if (d.texture == 0) return;
    const GLenum binding = d.target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP;
    glBindTexture(binding, d.texture);
    glCopyTexSubImage2D(d.target, 0, 0, 0, 0, 0, d.width, d.height);
}

bool canShrinkWindow(const Engine& e) {
    // The blit entry is tested by itself, as EXT_framebuffer_object does not include it.
    return e.framebufferObjects && glEntry.glBlitFramebuffer && !e.multisample;
}

bool shrinkWindowInto(Engine& e, GLuint texture, int32_t width, int32_t height) {
    if (!canShrinkWindow(e) || texture == 0 || e.windowWidth <= 0 || e.windowHeight <= 0) return false;
    TextureDraw d;
    if (!beginTextureDraw(e, GL_TEXTURE_2D, texture, width, height, d)) return false;
    // The blit is clipped by the scissor box, which stays as it was.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    // beginTextureDraw bound the framebuffer for drawing and reading. Only the read side moves
    // back to the window, so the blit runs from the back buffer into the texture.
    glEntry.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Colour only: GL does not allow GL_LINEAR when depth or stencil is blitted.
    glEntry.glBlitFramebuffer(0, 0, e.windowWidth, e.windowHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                              GL_LINEAR);
    glEntry.glBindFramebuffer(GL_READ_FRAMEBUFFER, e.targetFramebuffer->framebuffer);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    endTextureDraw(e, d);
    return true;
}

GLuint scratchTexture(Engine& e, int32_t width, int32_t height) {
    TargetFramebuffer* t = targets(e);
    if (!t || width <= 0 || height <= 0) return 0;
    for (int k = 0; k < scratchTextureCapacity; ++k)
        if (t->scratch[k] && t->scratchWidth[k] == width && t->scratchHeight[k] == height)
            return t->scratch[k];
    // Taken in turn as the depth buffers are. A replaced entry keeps its texture name, so a caller
    // still holding that name finds its picture gone and the size changed.
    const int k = t->nextScratch;
    t->nextScratch = (k + 1) % scratchTextureCapacity;
    if (!t->scratch[k]) glGenTextures(1, &t->scratch[k]);
    // The caller's 2D binding is put back below, since beginTextureDraw can come here while the
    // caller has its own texture bound.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, t->scratch[k]);
    // Linear, clamped, no mipmaps: drawn over whole viewports as the effects' targets are.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    // The null pointer only reserves storage: the contents are undefined until something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    t->scratchWidth[k] = width;
    t->scratchHeight[k] = height;
    return t->scratch[k];
}

void releaseTargetFramebuffer(Engine& e) {
    TargetFramebuffer* t = e.targetFramebuffer;
    if (!t) return;
    // Made only through the entry points, so present whenever a name is.
    if (t->framebuffer) glEntry.glDeleteFramebuffers(1, &t->framebuffer);
    for (GLuint& rb : t->depthStencil)
        if (rb) glEntry.glDeleteRenderbuffers(1, &rb);
    for (GLuint& tex : t->scratch)
        if (tex) glDeleteTextures(1, &tex);
    delete t;
    // Null again, so a later draw would build a new record instead of using the freed one.
    e.targetFramebuffer = nullptr;
}
