// Light maps as the materials' textures: the exchange of a material's base
// texture for its light map while a baker exists, the replacement of the
// shown map at the end of each bake, the exchange back when the baker is
// destroyed and the removal of every light map ("texreset").
//
// The baker keeps one record per material it exchanged, so a material is
// exchanged once however many bakes run, a bake replaces only the map the
// last one left, and only textures the baker made (or light maps read with
// a model that no material uses any more) are ever deleted, and only while
// their slot still holds them.
#pragma once
#include <cstdint>

struct Engine;
struct cRadio;
struct cObject;
struct Material;
struct BakedMaterial;

// The record of the material (slot, serial, surface, material), or null.
BakedMaterial* findBaked(cRadio& r, int32_t slot, uint32_t serial, int32_t surface, int32_t material);
// The object of a record when it is still the one the record was made for.
cObject* bakedObject(Engine& e, const BakedMaterial& b);
// The material of a record, or null when its object or material is gone.
Material* bakedMaterial(Engine& e, const BakedMaterial& b);

// Drops the records of objects or materials that are gone.
void dropVanishedRecords(Engine& e, cRadio& r);
// Makes the material show a light map while it is baked: exchanged once (a
// map read with the model comes to the front; otherwise the base texture is
// parked in lightTexture and a black image made from `black`, size x size,
// is shown). A texture the script gave the material since the last bake
// becomes its parked base. Returns its record with `number` set, or null
// when no record is free.
BakedMaterial* exchangeForBake(Engine& e, cRadio& r, int32_t slot, const cObject& o, int32_t surface,
                               int32_t material, Material& m, int32_t number, const uint8_t* black,
                               int32_t size);
// After a bake: the map shown is replaced by a texture of `pixels`. The map
// replaced is deleted only when its slot still holds it.
void showBakedMap(Engine& e, BakedMaterial& b, Material& m, const uint8_t* pixels, int32_t size);
// Puts the material's base texture back (or keeps the one the script gave
// it), keeps the map as its light texture and shrinks its light-map
// coordinates. The caller drops the record.
void exchangeBack(Engine& e, const BakedMaterial& b, Material& m);
// "texreset": every material loses its light map (its base texture back
// where the baker exchanged it and the script gave it none since), the
// records and the images are dropped.
void removeAllLightMaps(Engine& e, cRadio& r);

// Whether any material of any object names texture `slot`.
bool textureUsedByMaterials(const Engine& e, int32_t slot);
