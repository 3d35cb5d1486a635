// Light maps as textures; see lightmap_textures.h.
#include "lightmaps/lightmap_textures.h"

#include <GL/gl.h>

#include "core/engine.h"
#include "core/slots.h"
#include "lightmaps/radio.h"
#include "models/object.h"
#include "resources/texture_bank.h"

namespace {

bool ownTextureSlot(int32_t slot) { return slot >= 1 && slot < textureSlotCapacity; }

// Lets go of a map no longer shown: deleted when the baker made it, or
// when it was read with a model and no material uses it any more.
void releaseMap(Engine& e, int32_t slot, bool bakerMade) {
    if (!ownTextureSlot(slot)) return;
    if (bakerMade || !textureUsedByMaterials(e, slot)) deleteTexture(e, slot);
}

void dropRecord(cRadio& r, int32_t k) {
    for (int32_t i = k + 1; i < r.bakedCount; ++i) r.baked[i - 1] = r.baked[i];
    r.baked[--r.bakedCount] = BakedMaterial{};
}

}  // namespace

bool textureUsedByMaterials(const Engine& e, int32_t slot) {
    bool used = false;
    slotsOf(e.objects, e.objectCount).each([&](const cObject& o) {
        for (int s = 0; s < o.surfaceCount && !used; ++s)
            for (int k = 0; k < o.surfaces[s].materialCount && !used; ++k) {
                const Material& m = o.surfaces[s].materials[k];
                used = m.baseTexture == slot || m.lightTexture == slot || m.bumpTexture == slot ||
                       m.bumpTexture2 == slot || m.normalTexture == slot || m.specularTexture == slot ||
                       m.envTexture == slot;
            }
    });
    return used;
}

BakedMaterial* findBaked(cRadio& r, int32_t slot, uint32_t serial, int32_t surface, int32_t material) {
    for (int32_t i = 0; i < r.bakedCount; ++i) {
        BakedMaterial& b = r.baked[i];
        if (b.slot == slot && b.serial == serial && b.surface == surface && b.material == material) return &b;
    }
    return nullptr;
}

cObject* bakedObject(Engine& e, const BakedMaterial& b) {
    cObject* o = slotsOf(e.objects, e.objectCount).at(b.slot);
    return o && o->serial == b.serial ? o : nullptr;
}

Material* bakedMaterial(Engine& e, const BakedMaterial& b) {
    cObject* o = bakedObject(e, b);
    if (!o || b.surface >= o->surfaceCount || b.material >= o->surfaces[b.surface].materialCount)
        return nullptr;
    return &o->surfaces[b.surface].materials[b.material];
}

void dropVanishedRecords(Engine& e, cRadio& r) {
    for (int32_t i = r.bakedCount - 1; i >= 0; --i) {
        if (bakedMaterial(e, r.baked[i])) continue;
        dropRecord(r, i);
    }
}

BakedMaterial* exchangeForBake(Engine& e, cRadio& r, int32_t slot, const cObject& o, int32_t surface,
                               int32_t material, Material& m, int32_t number, const uint8_t* black,
                               int32_t size) {
    BakedMaterial* b = findBaked(r, slot, o.serial, surface, material);
    if (!b) {
        if (r.bakedCount >= static_cast<int32_t>(sizeof r.baked / sizeof r.baked[0])) return nullptr;
        b = &r.baked[r.bakedCount++];
        *b = BakedMaterial{slot, o.serial, surface, material, 0, false};
        if (m.lightTexture != 0 && m.lightMapData) {
            const int16_t base = m.baseTexture;
            m.baseTexture = m.lightTexture;
            m.lightTexture = base;
        } else {
            m.lightTexture = m.baseTexture;
            m.baseTexture = static_cast<int16_t>(createBufferTexture(e, black, size, size, GL_REPEAT));
            b->bakerMade = m.baseTexture != 0;
        }
    }
    b->number = number;
    return b;
}

void showBakedMap(Engine& e, BakedMaterial& b, Material& m, const uint8_t* pixels, int32_t size) {
    const int16_t shown = m.baseTexture;
    m.baseTexture = 0;  // not counted as a use by releaseMap
    releaseMap(e, shown, b.bakerMade);
    m.baseTexture = static_cast<int16_t>(createBufferTexture(e, pixels, size, size, GL_REPEAT));
    b.bakerMade = m.baseTexture != 0;
}

void exchangeBack(Material& m) {
    const int16_t map = m.baseTexture;
    m.baseTexture = m.lightTexture;
    m.lightTexture = map;
    if (m.lightMapData) shrinkAtlas(m.lightMapData, m.faceCount);
}

void removeAllLightMaps(Engine& e, cRadio& r) {
    for (int32_t i = r.bakedCount - 1; i >= 0; --i) {
        BakedMaterial& b = r.baked[i];
        if (Material* m = bakedMaterial(e, b)) {
            const int16_t map = m->baseTexture;
            m->baseTexture = m->lightTexture;
            m->lightTexture = 0;
            releaseMap(e, map, b.bakerMade);
        }
        dropRecord(r, i);
    }
    slotsOf(e.objects, e.objectCount).each([&](cObject& o) {
        for (int s = 0; s < o.surfaceCount; ++s)
            for (int k = 0; k < o.surfaces[s].materialCount; ++k) {
                Material& m = o.surfaces[s].materials[k];
                const int16_t map = m.lightTexture;
                m.lightTexture = 0;
                releaseMap(e, map, false);
                delete[] m.lightMapData;
                m.lightMapData = nullptr;
            }
    });
    for (uint8_t*& pixels : r.lightMapPixels) {
        delete[] pixels;
        pixels = nullptr;
    }
    for (char* name : r.lightMapNames) name[0] = '\0';
    r.mapSize = 0;
}
