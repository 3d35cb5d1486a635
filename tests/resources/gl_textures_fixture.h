// A real Engine for texture tests: image files in its data folder, slots
// marked used by hand, and the texels of a bound texture read back.
#pragma once
#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/headless_gl_fixture.h"

class GlTextures : public HeadlessGlTest {
protected:
    std::string file(const std::string& name) { return dataFolder + "/" + name; }
    void occupy(int slot) { e().textures[slot].used = true; }
    // Level-0 texels of a texture target as RGB bytes.
    std::vector<uint8_t> texels(GLenum target, int w, int h, GLenum format = GL_RGB, int bytes = 3) {
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * bytes);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    GLint boundParameter(GLenum pname) {
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
        return v;
    }
};
