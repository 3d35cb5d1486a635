// The per-pixel lighting passes of a material, lit from the light in slot 0:
// tangent-space normal mapping, its additive specular pass, and the emboss
// bump pre-pass. Each returns what it adds to the triangle statistic, and
// draws nothing without an active light in slot 0.
#pragma once

struct Engine;
struct cObject;
struct Surface;
struct Material;

int drawNormalMapPass(Engine& e, cObject& object, Surface& surface, Material& material);
int drawSpecularPass(Engine& e, cObject& object, Surface& surface, Material& material);
int drawEmbossPrePass(Engine& e, cObject& object, Surface& surface, Material& material);

// Whether both halves of the material's emboss pair (`bumpTexture` and
// `bumpTexture2`) hold textures; without them emboss is skipped and the
// ordinary pass draws alone.
bool embossPairUsable(const Engine& e, const Material& material);

// The position of the light in slot 0 in the object's model space: its
// offset from the object turned by the inverse of the model rotation.
// (0, 0, 0) when slot 0 is empty.
void modelSpaceLight(const Engine& e, const cObject& object, float l[3]);
