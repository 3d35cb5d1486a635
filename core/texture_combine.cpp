// Texture-combine settings; see texture_combine.h.
#include "core/texture_combine.h"

#include <GL/glext.h>

void combineRgb(GLint function, GLint source0, GLint source1, GLint source2) {
    // The combiner settings, including those of replaceAlpha(), only take effect in this mode.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, function);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, source0);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, source1);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    // The third source keeps its earlier setting, which two-source functions such as GL_MODULATE
    // never read.
    if (source2 == 0) return;
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, source2);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_COLOR);
}

// Leaves the environment mode alone, so it relies on combineRgb() having selected GL_COMBINE on
// the same unit.
void replaceAlpha(GLint source) {
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, source);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
}
