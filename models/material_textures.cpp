// Material textures; see material_textures.h.
#include "models/material_textures.h"

#include <GL/gl.h>

#include <cstdio>

#include "core/engine.h"
#include "models/object.h"
#include "resources/texture_bank.h"

// Resets a material's texture slots and refills them from one base name, with the engine's feature
// flags deciding which companion images are tried. Slot 0 stands for no texture throughout, so
// each later choice tests the result of an earlier load: the fallback name, the translucency
// check, and the step from normal map to specular map to bump pair.
void loadMaterialTextures(Engine& e, cObject& object, int surface, int material, const char* name,
                          const char* written) {
    if (surface < 0 || surface >= object.surfaceCount) return;
    Surface& s = object.surfaces[surface];
    if (material < 0 || material >= s.materialCount) return;
    Material& m = s.materials[material];
    m.baseTexture = m.bumpTexture = m.bumpTexture2 = m.normalTexture = 0;
    m.specularTexture = m.envTexture = m.lightTexture = 0;
    m.translucent = false;
    char companion[sizeof(TextureSlot::name) + 16];
    auto load = [&](const char* suffix) -> int16_t {
        std::snprintf(companion, sizeof companion, "%s%s", name, suffix);
        return static_cast<int16_t>(loadTexture(e, companion, GL_REPEAT));
    };
    m.baseTexture = load("");
    // Files made elsewhere name TGA, BMP or DDS images, which the search
    // without extension never finds.
    if (m.baseTexture == 0 && written && written[0])
        m.baseTexture = static_cast<int16_t>(loadTexture(e, written, GL_REPEAT));
    if (m.baseTexture == 0 && name[0]) {
        std::printf("warning: a model names the texture %s, which is not in %s (tried %s, %s.jpg, %s.png)\n",
                    written && written[0] ? written : name, e.dataFolder, name, name, name);
        std::fflush(stdout);
    }
    // Four components mean an alpha channel. One such material marks the whole object, and
    // object.alpha is not cleared here for the others.
    if (m.baseTexture != 0 && e.textures[m.baseTexture].components == 4) {
        m.translucent = true;
        object.alpha = true;
    }
    if (e.lightMaps) m.lightTexture = load("_LITE");
    if (e.envMaps) m.envTexture = load("_ENV");
    if (e.normalMaps) {
        m.normalTexture = load("_NORMAL");
        // The specular image fills both slots, so a non-zero normalTexture also covers this case
        // below.
        if (m.normalTexture == 0) m.normalTexture = m.specularTexture = load("_SPECULAR");
        if (m.normalTexture != 0) object.normalMapped = true;
    }
    // Bump maps are only a fallback for a material that got neither a normal nor a specular image.
    if (e.bumpMaps && m.normalTexture == 0) {
        std::snprintf(companion, sizeof companion, "%s_BUMP", name);
        m.bumpTexture = static_cast<int16_t>(loadBumpPair(e, companion));
        // The pair sits in consecutive slots; without the test, a failed load would give slot 1.
        if (m.bumpTexture != 0) m.bumpTexture2 = static_cast<int16_t>(m.bumpTexture + 1);
    }
}
