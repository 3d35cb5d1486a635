// Storing light maps and models; see lightmap_output.h.
#include "lightmaps/lightmap_output.h"

#include <cstdio>

#include "core/debug_message.h"
#include "core/engine.h"
#include "lightmaps/lightmap_materials.h"
#include "lightmaps/lightmap_textures.h"
#include "lightmaps/radio.h"
#include "models/native_format.h"
#include "resources/png_file.h"

// Hands baked materials back to their objects and, when saving, writes the images and models.
// storeLightMaps first drops records whose material is gone, then goes object by object: exchange
// back, write the image, remove the record, and last write the model. The pixel buffers are freed
// only after that, since the image writer reads them. A cancelled bake is still exchanged back but
// writes no files.
bool writeLightMapImage(const Engine& e, const cRadio& r, int number) {
    if (number < 1 || number >= lightMapLimit || !r.lightMapPixels[number] || r.mapSize <= 0) return false;
    char path[pathCapacity];
    int n = std::snprintf(path, sizeof path, "%s%s.png", e.dataFolder, r.lightMapNames[number]);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
    return writePng24(path, r.lightMapPixels[number], r.mapSize, r.mapSize, 3 * r.mapSize, PixelOrder::rgb,
                      true);
}

namespace {

bool writeModel(const Engine& e, const cObject& o) {
    char path[pathCapacity];
    int n = std::snprintf(path, sizeof path, "%s%s.gfx", e.dataFolder, o.modelName);
    return n >= 0 && static_cast<size_t>(n) < sizeof path && writeNativeModel(e, o, path);
}

}  // namespace

void storeLightMaps(Engine& e, cRadio& r) {
    dropVanishedRecords(e, r);
    const bool save = r.saveMode && !r.cancelled;
    slotsOf(e.objects, e.objectCount).each([&](int slot, cObject& o) {
        bool exchanged = false;
        // No step forward after a match: removing the record moves the next one into position i.
        for (int32_t i = 0; i < r.bakedCount;) {
            BakedMaterial& b = r.baked[i];
            if (b.slot != slot || b.serial != o.serial) {
                ++i;
                continue;
            }
            exchanged = true;
            // Dereferenced unchecked because dropVanishedRecords has already removed each record
            // without a material.
            exchangeBack(e, b, *bakedMaterial(e, b));
            if (save && b.number > 0 && !writeLightMapImage(e, r, b.number))
                debugMessage("light map %s not written", r.lightMapNames[b.number]);
            for (int32_t k = i + 1; k < r.bakedCount; ++k) r.baked[k - 1] = r.baked[k];
            r.baked[--r.bakedCount] = BakedMaterial{};
        }
        // Written after the exchange, so the model holds its restored textures and shrunk
        // coordinates. An object that was exchanged is written even if it no longer takes light
        // maps.
        if (save && (exchanged || (takesLightMaps(o) && o.surfaceCount > 0)) && !writeModel(e, o))
            debugMessage("model %s not written", o.modelName);
    });
    for (uint8_t*& pixels : r.lightMapPixels) {
        delete[] pixels;
        pixels = nullptr;
    }
    r.mapSize = 0;
}
