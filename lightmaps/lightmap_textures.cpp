// Light maps as textures; see lightmap_textures.h.
#include "lightmaps/lightmap_textures.h"

#include <GL/gl.h>

#include <cstring>

#include "core/engine.h"
#include "core/slots.h"
#include "lightmaps/radio.h"
#include "models/object.h"
#include "resources/texture_bank.h"

namespace {

bool ownTextureSlot(int32_t slot) { return slot >= 1 && slot < textureSlotCapacity; }

TextureMark markOf(const Engine& e, int16_t slot) {
    TextureMark mark;
    if (!ownTextureSlot(slot) || !e.textures[slot].used) return mark;
    mark.slot = slot;
    mark.glId = e.textures[slot].glId;
    std::memcpy(mark.name, e.textures[slot].name, sizeof mark.name);
    return mark;
}

// Whether the slot of `mark` still holds the texture it was taken from.
bool stillHeld(const Engine& e, const TextureMark& mark) {
    if (!ownTextureSlot(mark.slot)) return false;
    const TextureSlot& t = e.textures[mark.slot];
    return t.used && t.glId == mark.glId && std::strcmp(t.name, mark.name) == 0;
}

// Whether the material still shows the map the baker put in front of it;
// false once the script gave it a texture of its own.
bool showsFront(const Engine& e, const BakedMaterial& b, const Material& m) {
    return m.baseTexture == b.front.slot && (b.front.slot == 0 || stillHeld(e, b.front));
}

// Lets go of the map in front, which the material no longer shows: deleted
// when its slot still holds it and the baker made it, or it was read with a
// model and no material uses it any more. Nothing else is ever deleted.
void releaseFront(Engine& e, BakedMaterial& b) {
    if (stillHeld(e, b.front) && (b.bakerMade || !textureUsedByMaterials(e, b.front.slot)))
        deleteTexture(e, b.front.slot);
    b.front = TextureMark{};
    b.bakerMade = false;
}

// Shows a new map of `pixels` in front of the material.
void showNewMap(Engine& e, BakedMaterial& b, Material& m, const uint8_t* pixels, int32_t size) {
    m.baseTexture = static_cast<int16_t>(createBufferTexture(e, pixels, size, size, GL_REPEAT));
    b.front = markOf(e, m.baseTexture);
    b.bakerMade = m.baseTexture != 0;
}

// The texture the script gave the material in place of the map becomes its
// base texture, parked where the map's base waits; the map goes.
void adoptScriptTexture(Engine& e, BakedMaterial& b, Material& m) {
    m.lightTexture = m.baseTexture;
    m.baseTexture = 0;
    releaseFront(e, b);
}

void dropRecord(cRadio& r, int32_t k) {
    for (int32_t i = k + 1; i < r.bakedCount; ++i) r.baked[i - 1] = r.baked[i];
    r.baked[--r.bakedCount] = BakedMaterial{};
}

// Lets go of a light texture no material uses any more.
void releaseUnused(Engine& e, int32_t slot) {
    if (ownTextureSlot(slot) && !textureUsedByMaterials(e, slot)) deleteTexture(e, slot);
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
    if (b && !showsFront(e, *b, m)) {
        adoptScriptTexture(e, *b, m);
        showNewMap(e, *b, m, black, size);
    }
    if (!b) {
        if (r.bakedCount >= static_cast<int32_t>(sizeof r.baked / sizeof r.baked[0])) return nullptr;
        b = &r.baked[r.bakedCount++];
        *b = BakedMaterial{slot, o.serial, surface, material, 0, false, {}};
        if (m.lightTexture != 0 && m.lightMapData) {
            const int16_t base = m.baseTexture;
            m.baseTexture = m.lightTexture;
            m.lightTexture = base;
            b->front = markOf(e, m.baseTexture);
        } else {
            m.lightTexture = m.baseTexture;
            showNewMap(e, *b, m, black, size);
        }
    }
    b->number = number;
    return b;
}

void showBakedMap(Engine& e, BakedMaterial& b, Material& m, const uint8_t* pixels, int32_t size) {
    if (showsFront(e, b, m)) {
        m.baseTexture = 0;  // not counted as a use by releaseFront
        releaseFront(e, b);
    } else {
        adoptScriptTexture(e, b, m);
    }
    showNewMap(e, b, m, pixels, size);
}

void exchangeBack(Engine& e, const BakedMaterial& b, Material& m) {
    if (showsFront(e, b, m)) {
        const int16_t map = m.baseTexture;
        m.baseTexture = m.lightTexture;
        m.lightTexture = map;
    } else {
        // The script's texture stays the base; the last map, if still there, lights it.
        m.lightTexture = stillHeld(e, b.front) ? b.front.slot : 0;
    }
    if (m.lightMapData) shrinkAtlas(m.lightMapData, m.faceCount);
}

void removeAllLightMaps(Engine& e, cRadio& r) {
    for (int32_t i = r.bakedCount - 1; i >= 0; --i) {
        BakedMaterial& b = r.baked[i];
        if (Material* m = bakedMaterial(e, b)) {
            // The base the baker parked comes back unless the script gave
            // the material a texture since; the parked one is not the baker's.
            if (showsFront(e, b, *m)) m->baseTexture = m->lightTexture;
            m->lightTexture = 0;
            releaseFront(e, b);
        }
        dropRecord(r, i);
    }
    slotsOf(e.objects, e.objectCount).each([&](cObject& o) {
        for (int s = 0; s < o.surfaceCount; ++s)
            for (int k = 0; k < o.surfaces[s].materialCount; ++k) {
                Material& m = o.surfaces[s].materials[k];
                const int16_t map = m.lightTexture;
                m.lightTexture = 0;
                releaseUnused(e, map);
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
