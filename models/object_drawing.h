// Drawing one object: the frustum test of the object and its surfaces, and
// each visible material with base texture (unit 0), light map (unit 1) and
// environment (unit 2), a baked light map with its own coordinates, the
// per-pixel passes, blending and the translucent pass.
#pragma once

struct Engine;
struct cObject;
struct Surface;
struct Material;

// True when the box passes all six frustum planes: for each plane at least
// one corner lies on its inner side.
bool boxInFrustum(const Engine& e, const float box[8][3]);
// Recomputes `visible` of the object and, when it is in view, its surfaces.
void updateVisibility(const Engine& e, cObject& object);
// Pass 0 draws the opaque materials, pass 1 the translucent ones; 1 when
// the object was drawn. Needs the scene pass's state (client arrays on,
// texture unit 0 active with GL_TEXTURE_2D on, depth test on).
// An object's ARB programs stay enabled after it for the next object;
// whoever draws objects calls endObjectPrograms when done.
int drawObject(Engine& e, cObject& object, int pass);
// Switches off the ARB program targets the last object drawn left enabled.
void endObjectPrograms(Engine& e);
// Draws one material of a surface whose arrays are set; the triangles drawn.
int drawMaterial(Engine& e, cObject& object, Surface& surface, Material& material);
// Draws the opaque materials of the object as bare shapes (no textures,
// lighting, fog or programs), for passes that write only depth or stencil:
// the same pixels as drawObject's pass 0 at a fraction of the cost. An
// object whose shape a vertex program or an alpha test changes is drawn by
// drawObject. 1 when the object was drawn.
int drawObjectShape(Engine& e, cObject& object);
// Draws the object with one kind of texture only (a TextureKind; numbers
// without a kind draw the base texture), for the glow effect.
int drawSingleTexture(Engine& e, cObject& object, int kind);
