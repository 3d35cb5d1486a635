// Texture-combine settings of the active texture unit (the combine
// environment of multitexture).
#pragma once
#include <GL/gl.h>

// The unit combines `function` of its colour sources, each read as its
// colour; `source2` only counts for the functions of three (interpolate,
// multiply-add) and is left unset when 0.
void combineRgb(GLint function, GLint source0, GLint source1, GLint source2 = 0);

// The unit's alpha is `source`'s alpha, unchanged.
void replaceAlpha(GLint source);
