// Writes the seed corpus of the native model reader's fuzz target: models
// saved by the engine's writer (little-endian, version 2), and the forms the
// engine only reads (big-endian, version 1) from the test-side file builder.
//   make_native_seeds <folder>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "models/native_format.h"
#include "models/object.h"
#include "resources/texture_bank.h"
#include "tests/models/native_file_builder.h"

namespace {

// Reads the builder's model into an object and saves it with the engine's
// writer as <folder>/<name>.gfx.
bool save(Engine& e, const std::string& folder, const char* name, const nativefile::Model& model) {
    std::vector<uint8_t> bytes = nativefile::build(model);
    cObject o;
    bool ok = parseNativeModel(e, o, bytes.data(), bytes.size()) >= 0 &&
              writeNativeModel(e, o, (folder + "/" + name + ".3ds").c_str());
    releaseMesh(o);
    return ok;
}

bool keep(const std::string& folder, const char* name, const nativefile::Model& model) {
    std::vector<uint8_t> bytes = nativefile::build(model);
    std::ofstream out(folder + "/" + name + ".gfx", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_native_seeds <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    auto e = std::make_unique<Engine>();
    std::snprintf(e->dataFolder, sizeof e->dataFolder, "%s/", folder.c_str());
    // The fixture's texture names, as loaded textures, so the writer stores them.
    for (const char* name : {"brick", "stone"}) {
        int slot = freeTextureSlot(*e, 1);
        e->textures[slot].used = true;
        std::snprintf(e->textures[slot].name, sizeof e->textures[slot].name, "%s", name);
    }

    nativefile::Model fixture = nativefile::fixture();
    nativefile::Model triangle;
    triangle.surfaces = {fixture.surfaces[1]};
    triangle.surfaces[0].materials[0].lightMap.clear();
    nativefile::Model fewCoords = fixture;
    fewCoords.surfaces[0].texCoords.resize(2);
    nativefile::Model empty;
    nativefile::Model old = fixture;
    old.version = 1;
    nativefile::Model oldBig = old;
    oldBig.bigEndian = true;
    nativefile::Model big = fixture;
    big.bigEndian = true;

    bool ok = save(*e, folder, "fixture", fixture) && save(*e, folder, "triangle", triangle) &&
              save(*e, folder, "fewcoords", fewCoords) && save(*e, folder, "empty", empty) &&
              keep(folder, "old", old) && keep(folder, "oldbig", oldBig) && keep(folder, "big", big);
    if (!ok) std::fprintf(stderr, "make_native_seeds: could not write the seeds to %s\n", argv[1]);
    return ok ? 0 : 1;
}
