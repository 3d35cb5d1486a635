// Per-pixel lighting passes; see per_pixel.h. The passes themselves are not
// built yet: a normal-mapped material draws nothing, and an embossed one
// draws its ordinary pass only.
#include "models/per_pixel.h"

int drawNormalMapPass(Engine&, cObject&, Surface&, Material&) { return 0; }
int drawSpecularPass(Engine&, cObject&, Surface&, Material&) { return 0; }
int drawEmbossPrePass(Engine&, cObject&, Surface&, Material&) { return 0; }
