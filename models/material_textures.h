// The textures of one model material: the named image and its companion
// images, loaded through the texture bank.
#pragma once

struct Engine;
struct cObject;

// Fills the seven texture slots of one material from `name` and its
// companions "_LITE", "_ENV", "_NORMAL", "_SPECULAR", "_BUMP". When no image
// is found for `name` itself and `written` is given (the name as the model
// file wrote it, extension included, such as "CAMOUFL.TGA"), that name is
// tried through the same lookup for the base texture; the companions keep
// `name`. Out-of-range surface or material indices change nothing.
void loadMaterialTextures(Engine& e, cObject& object, int surface, int material, const char* name,
                          const char* written = nullptr);
