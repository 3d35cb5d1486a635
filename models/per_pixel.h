// The per-pixel lighting passes of a material, lit from the light in slot 0:
// tangent-space normal mapping, its additive specular pass, and the emboss
// bump pre-pass. Each returns the triangles it drew.
#pragma once

struct Engine;
struct cObject;
struct Surface;
struct Material;

int drawNormalMapPass(Engine& e, cObject& object, Surface& surface, Material& material);
int drawSpecularPass(Engine& e, cObject& object, Surface& surface, Material& material);
int drawEmbossPrePass(Engine& e, cObject& object, Surface& surface, Material& material);
