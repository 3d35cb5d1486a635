// The bake; see bake.h.
#include "lightmaps/bake.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "core/debug_message.h"
#include "core/engine.h"
#include "core/framebuffer.h"
#include "core/pass_state.h"
#include "core/quads.h"
#include "lightmaps/bake_progress.h"
#include "lightmaps/lightmap_layout.h"
#include "lightmaps/lightmap_materials.h"
#include "lightmaps/lightmap_textures.h"
#include "lightmaps/radio.h"
#include "platform/platform.h"
#include "resources/texture_bank.h"
#include "view/camera.h"
#include "view/scene_view.h"

namespace {

// What a bake plans for light map n before it touches anything.
struct MapPlan {
    int32_t* layout = nullptr;  // the material's new light-map coordinates
    uint8_t* pixels = nullptr;  // its image, black
    // Stays null until applyPlan gets a record from exchangeForBake; the final loop of the bake
    // shows only maps that have one.
    BakedMaterial* record = nullptr;
    // Null means that light map n is not baked: planning skipped it, or applyPlan cleared it when
    // no record was to be had. Later steps test this field before they use the rest.
    Material* material = nullptr;
};

// Holds the new layouts and images until applyPlan hands them over. Entries are indexed by
// light-map number, the same number that sampleAndPaint counts up by itself.
struct BakePlan {
    MapPlan maps[lightMapLimit];
    char names[lightMapLimit][lightMapNameCapacity];
    size_t sampleBytes = 0;  // the largest material's samples
    size_t worldFloats = 0;  // the largest surface's vertices
    // Samples over all planned materials; it sets the length of the progress report, and zero
    // means there is nothing to bake.
    int64_t sampleTotal = 0;

    // Frees only what was not handed over, because applyPlan nulls each pointer it moves out.
    ~BakePlan() {
        for (MapPlan& m : maps) {
            delete[] m.layout;
            delete[] m.pixels;
        }
    }
};

// Fills the plan: names, layouts and black images of every material that
// gets a light map. False when memory runs out (the plan frees what it took).
bool planBake(Engine& e, BakePlan& plan, int32_t size) {
    size_t pixelBytes = 0;
    if (!multiplySize(static_cast<size_t>(size) * size, 3, &pixelBytes)) return false;
    bool ok = true;
    // One world-vertex buffer serves all surfaces in turn, so it is sized for the largest:
    // surfaces of 100 and 250 vertices need 750 floats.
    slotsOf(e.objects, e.objectCount).each([&](const cObject& o) {
        if (!takesLightMaps(o)) return;
        for (int s = 0; s < o.surfaceCount; ++s)
            if (static_cast<size_t>(o.surfaces[s].vertexCount) * 3 > plan.worldFloats)
                plan.worldFloats = static_cast<size_t>(o.surfaces[s].vertexCount) * 3;
    });
    forEachLightMapMaterial(e, [&](int32_t slot, cObject& o, int s, int m, Material& mat, int32_t n) {
        // The iteration cannot be left early, so after a failure the remaining calls return here
        // at once. Materials without faces or with a number past the limit keep an empty plan
        // entry.
        if (!ok || n >= lightMapLimit || mat.faceCount <= 0) return;
        if (!lightMapName(plan.names[n], sizeof plan.names[n], o.modelName, s, m)) {
            debugMessage("bake: object %d surface %d material %d: name too long, no light map", slot, s, m);
            return;
        }
        const int32_t cells = atlasCells(mat.faceCount, size);
        if (cells == 0) {
            debugMessage("bake: object %d surface %d material %d: cells under 2 pixels, no light map", slot,
                         s, m);
            return;
        }
        const int32_t depth = clampPolyDiv(o.polyDiv);
        size_t layoutInts = 0, sampleBytes = 0;
        // The products are checked before anything is allocated. A triangle takes 12 layout
        // integers, and a sample takes three colour bytes.
        ok = multiplySize(static_cast<size_t>(mat.faceCount), 12, &layoutInts) &&
             multiplySize(static_cast<size_t>(mat.faceCount),
                          static_cast<size_t>(sampleSlotsPerTriangle(depth)), &sampleBytes) &&
             multiplySize(sampleBytes, 3, &sampleBytes);
        if (!ok) return;
        MapPlan& map = plan.maps[n];
        // The pointers go straight into the plan, so if only one of the two allocations succeeds
        // the plan's destructor still frees it. The trailing parentheses zero the memory, which
        // makes the image black.
        map.layout = new (std::nothrow) int32_t[layoutInts]();
        map.pixels = new (std::nothrow) uint8_t[pixelBytes]();
        ok = map.layout && map.pixels;
        if (!ok) return;
        layoutAtlas(map.layout, mat.faceCount, size, cells);
        map.material = &mat;
        // The sample buffer is reused from material to material, so the maximum counts here, while
        // the progress total below is a sum.
        if (sampleBytes > plan.sampleBytes) plan.sampleBytes = sampleBytes;
        plan.sampleTotal += mat.faceCount * samplesPerTriangle(depth);
    });
    return ok;
}

// Clears the effect switches and sets the sample projection and viewport.
void setUpSampleView(Engine& e, const cObject& o, int32_t viewSize) {
    e.bumpMaps = e.normalMaps = e.lightMaps = e.envMaps = e.stencilEffects = e.fogOn = e.multisample = false;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect is 1 because the view is square. The angle belongs to the object, so this set-up
    // has to run again for each object.
    gluPerspective(o.lmAngle, 1.0, e.nearClip, e.farClip);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, viewSize, viewSize);
}

// Blends the weighting image over the view by its alpha.
void drawLambertOverlay(Engine& e, const cRadio& r) {
    PassScope scope(screenMatrices());
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, elementTexture(e, r.lambertTexture));
    glDisable(GL_DEPTH_TEST);  // over the whole view, whatever lies near
    glFrontFace(GL_CW);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_BLEND);
    // The result is image times alpha plus view times (1 - alpha): a black texel with alpha 0.25
    // over a view value of 200 leaves 150.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glCallList(r.quadList);
}

// Renders the view from `eye` towards `target` and stores it as sample
// `number` of r.samples.
void takeSample(Engine& e, cRadio& r, const SamplePoint& eye, const SamplePoint& target, int64_t number,
                int32_t viewSize) {
    placeCamera(e, eye.v, target.v);  // the camera fields only hold the view here
    TextureDraw d;
    if (!beginTextureDraw(e, GL_TEXTURE_2D, 0, viewSize, viewSize, d)) return;
    // A progress report in between drew over the whole window.
    glViewport(0, 0, viewSize, viewSize);
    glPushMatrix();
    // Clears touch only the view, not the whole window.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, viewSize, viewSize);
    // The eye is a point on the surface and the target lies far out along the normal, so this
    // draws what that point faces.
    drawSceneLookingAt(e, eye.v, target.v);
    if (r.lambertTexture != 0 && r.quadList != 0) drawLambertOverlay(e, r);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Depth writes must be on again before the next sample, since glClear leaves the depth buffer
    // untouched while the depth mask is off.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glPopMatrix();
    readTextureDraw(d, r.readBuffer);
    endTextureDraw(e, d);
    // Reduces the whole view to one RGB triple at byte 3 * number; sample 4 fills bytes 12 to 14.
    averageSample(r.readBuffer, static_cast<size_t>(viewSize) * viewSize, r.darkLevel, r.litPower,
                  r.samples + 3 * number);
}

// Samples every triangle of the material; false when the bake is to stop.
bool sampleMaterial(Engine& e, cRadio& r, const cObject& o, const Material& m, const float* world,
                    int32_t viewSize, BakeProgress& progress) {
    const float* matrix = o.modelMatrix;
    const int32_t depth = clampPolyDiv(o.polyDiv);
    // Runs on across triangles rather than restarting, so samples lie in triangle order and then
    // point order. paintLightMap counts the same way and relies on it.
    int64_t counter = 0;
    for (int32_t t = 0; t < m.faceCount; ++t) {
        SamplePoint q[3];
        for (int k = 0; k < 3; ++k) std::memcpy(q[k].v, world + 3 * m.indices[3 * t + k], sizeof q[k].v);
        const float* n = m.faceNormals + 3 * t;
        SamplePoint target;
        // Turns the normal by the column-major model matrix, stretches it by 100000 and adds the
        // object's translation. With no rotation, translation (5, 0, 0) and normal (0, 0, 1), the
        // target is (5, 0, 100000). All points of the triangle share it, and at that distance
        // their viewing directions are almost parallel.
        for (int i = 0; i < 3; ++i)
            target.v[i] = matrix[i] * 100000.0f * n[0] + matrix[4 + i] * 100000.0f * n[1] +
                          matrix[8 + i] * 100000.0f * n[2] + matrix[12 + i];
        // The point walk cannot be broken off from inside the callback, so this flag turns the
        // remaining points into no-ops once the progress report asks to stop.
        bool go = true;
        forEachSamplePoint(q[0], q[1], q[2], depth, [&](const SamplePoint& p) {
            if (!go) return;
            takeSample(e, r, p, target, counter++, viewSize);
            go = advanceBakeProgress(e, progress);
        });
        if (!go) return false;
    }
    return true;
}

}  // namespace

// Replays the point walk of sampleMaterial in light-map space: same triangle order, same clamped
// depth, one stored colour per point. Any change to the order or the depth in one of the two must
// be made in the other, or colours land on the wrong points.
void paintLightMap(Engine& e, const cRadio& r, const cObject& o, const Material& m, uint8_t* pixels,
                   int32_t size) {
    TextureDraw target;
    if (!beginTextureDraw(e, GL_TEXTURE_2D, 0, size, size, target)) return;
    {
        PassState wanted = screenMatrices();
        wanted.blend = wanted.depthTest = wanted.cullFace = wanted.texture2D = Switch::off;
        wanted.lighting = wanted.fog = Switch::off;
        // Smooth shading blends the sample colours across each small triangle, filling the pixels
        // between the sampled points.
        wanted.shadeModel = GL_SMOOTH;
        wanted.groups = SAVE_CURRENT;
        PassScope scope(wanted);
        glMatrixMode(GL_PROJECTION);
        // One unit equals one pixel, so the integer layout coordinates can be passed to glVertex2i
        // unchanged.
        glOrtho(0, size, 0, size, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glViewport(0, 0, size, size);
        // glClear ignores the viewport, so the scissor box is what keeps the clear within the
        // map's square.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, size, size);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glLoadIdentity();
        glBegin(GL_TRIANGLES);
        const int32_t depth = clampPolyDiv(o.polyDiv);
        int64_t counter = 0;
        for (int32_t t = 0; t < m.faceCount; ++t) {
            // Each triangle has 12 integers, four per corner, of which the first two are the pixel
            // position. Triangle 2 starts at integer 24, with its corners at 24, 28 and 32.
            const int32_t* d = m.lightMapData + 12 * t;
            forEachPaintPoint({d[0], d[1]}, {d[4], d[5]}, {d[8], d[9]}, depth, [&](const PaintPoint& p) {
                glColor3ubv(r.samples + 3 * counter++);
                glVertex2i(p.x, p.y);
            });
        }
        glEnd();
    }
    readTextureDraw(target, pixels);
    endTextureDraw(e, target);
}

namespace {

// Takes the plan over: the images and names become the baker's, every
// planned material shows its black map and gets its new layout.
void applyPlan(Engine& e, cRadio& r, BakePlan& plan, int32_t size) {
    for (int n = 0; n < lightMapLimit; ++n) {
        delete[] r.lightMapPixels[n];
        r.lightMapPixels[n] = nullptr;
        r.lightMapNames[n][0] = '\0';
    }
    r.mapSize = size;
    // Light-map numbers start at 1, so 0 marks a record as not belonging to this bake until it is
    // assigned again.
    for (int32_t i = 0; i < r.bakedCount; ++i) r.baked[i].number = 0;
    slotsOf(e.objects, e.objectCount).each([](cObject& o) {
        o.test = false;
        o.update = true;
    });
    forEachLightMapMaterial(e, [&](int32_t slot, cObject& o, int s, int m, Material& mat, int32_t n) {
        if (n >= lightMapLimit || !plan.maps[n].material) return;
        MapPlan& map = plan.maps[n];
        map.record = exchangeForBake(e, r, slot, o, s, m, mat, n, map.pixels, size);
        // Without a record the material is taken out of the bake; its layout and image stay in the
        // plan and are freed with it.
        if (!map.record) {
            map.material = nullptr;
            return;
        }
        // Ownership moves here: the material takes the layout and the baker the image. Both plan
        // pointers are nulled so that the plan's destructor does not free them again.
        delete[] mat.lightMapData;
        mat.lightMapData = map.layout;
        map.layout = nullptr;
        r.lightMapPixels[n] = map.pixels;
        map.pixels = nullptr;
        std::memcpy(r.lightMapNames[n], plan.names[n], sizeof r.lightMapNames[n]);
    });
}

// Samples and paints every planned material in the light-map order.
void sampleAndPaint(Engine& e, cRadio& r, const BakePlan& plan, float* world, int32_t mapSize,
                    int32_t viewSize, BakeProgress& progress) {
    // Must number the materials exactly as the planning walk did, since it indexes the same plan.
    // It is therefore raised before the skip test: a material without a plan still uses up its
    // number.
    int32_t number = 0;
    auto objects = slotsOf(e.objects, e.objectCount);
    for (int slot = 0; slot < objects.count() && !progress.cancelled; ++slot) {
        cObject* o = objects.at(slot);
        if (!o || !takesLightMaps(*o)) continue;
        setUpSampleView(e, *o, viewSize);
        for (int s = 0; s < o->surfaceCount && !progress.cancelled; ++s) {
            const Surface& surface = o->surfaces[s];
            const float* m = o->modelMatrix;
            // Brings the surface's vertices into world space once, so that its materials can all
            // look up their corners by index.
            for (int v = 0; v < surface.vertexCount; ++v) {
                const float* p = surface.vertices + 3 * v;
                for (int i = 0; i < 3; ++i)
                    world[3 * v + i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
            }
            for (int k = 0; k < surface.materialCount && !progress.cancelled; ++k) {
                ++number;
                if (number >= lightMapLimit || !plan.maps[number].material) continue;
                const Material& mat = surface.materials[k];
                // A material stopped halfway is not painted and keeps its black image.
                if (!sampleMaterial(e, r, *o, mat, world, viewSize, progress)) break;
                paintLightMap(e, r, *o, mat, r.lightMapPixels[number], mapSize);
                // Painting set a viewport of the map's size, so the sample view is set up again
                // before the next material.
                setUpSampleView(e, *o, viewSize);
            }
        }
    }
}

// The drawable's limit is applied last and can push the result below the smallest map size;
// bakeLightMaps checks for that and refuses.
int32_t fitSize(int32_t wanted, int32_t drawable) {
    const int32_t size = clampMapSize(wanted);
    return size < drawable ? size : drawable;
}

}  // namespace

// In a 640 x 480 drawable, a wanted map size of 512 becomes 480, while a view size of 64 stays 64.
void bakeSizes(const cRadio& r, int width, int height, int* mapSize, int* viewSize) {
    const int drawable = width < height ? width : height;
    *mapSize = fitSize(r.lmSize, drawable);
    *viewSize = fitSize(r.scrSize, drawable);
}

// Plans and allocates first, then swaps in the black maps, samples and paints, and shows the
// results last. The lock is held throughout, and success and failure both leave through the
// clean-up at the end, which releases it.
bool bakeLightMaps(Engine& e, cRadio& r) {
    platformLock(r.lock);
    int width = e.windowWidth, height = e.windowHeight;
    if (e.hwnd) platformClientSize(e.hwnd, &width, &height);
    // Drawn into a framebuffer object, the views and maps are not held to the window.
    if (e.framebufferObjects) width = height = textureDrawLimit(e);
    int mapSize = 0, viewSize = 0;
    bakeSizes(r, width, height, &mapSize, &viewSize);
    auto* plan = new (std::nothrow) BakePlan;
    float* world = nullptr;
    bool ready = mapSize >= minMapSize && plan && planBake(e, *plan, mapSize);
    // Finding nothing to bake is not a failure: the steps below still run and drop the previous
    // maps.
    if (ready && plan->sampleTotal == 0) {
        // Only objects switched to "lighted 1" get light maps.
        std::printf(
            "warning: radio calc: nothing to bake: no active object is lighted (object N lighted 1;)\n");
        std::fflush(stdout);
    }
    if (ready) {
        size_t readBytes = static_cast<size_t>(viewSize) * viewSize * 3;
        // The extra elements keep the request from being empty when there are no vertices or
        // samples.
        world = new (std::nothrow) float[plan->worldFloats + 1];
        r.samples = new (std::nothrow) uint8_t[plan->sampleBytes + 3];
        r.readBuffer = new (std::nothrow) uint8_t[readBytes];
        ready = world && r.samples && r.readBuffer;
    }
    if (!ready) {
        debugMessage(mapSize < minMapSize ? "bake: the window is too small" : "bake: out of memory");
    } else {
        dropVanishedRecords(e, r);
        applyPlan(e, r, *plan, mapSize);
        // Has to come before sampling, which overwrites the camera, the projection and the effect
        // switches.
        const SavedView saved = saveView(e);
        const bool multisample = glIsEnabled(GL_MULTISAMPLE);
        glDisable(GL_MULTISAMPLE);
        BakeProgress progress;
        beginBakeProgress(e, progress, plan->sampleTotal);
        sampleAndPaint(e, r, *plan, world, mapSize, viewSize, progress);
        // Finished maps are shown only after all sampling, so light baked for one material does
        // not feed into the samples of the next. After a cancelled bake this still runs, and
        // unpainted maps appear black.
        for (const MapPlan& map : plan->maps)
            if (map.record)
                showBakedMap(e, *map.record, *map.material, r.lightMapPixels[map.record->number], mapSize);
        r.cancelled = progress.cancelled;
        if (multisample) glEnable(GL_MULTISAMPLE);
        placeCamera(e, saved.cameraPos, saved.cameraRot);
        applyProjection(e, e.nearClip, e.farClip, saved.fov);
        restoreView(e, saved);
        endBakeProgress(e, progress);
    }
    delete[] world;
    delete[] r.samples;
    delete[] r.readBuffer;
    // The baker outlives this call, so its pointers must not keep pointing at freed buffers.
    r.samples = r.readBuffer = nullptr;
    delete plan;
    platformUnlock(r.lock);
    // A cancelled bake also returns true; r.cancelled tells the two apart.
    return ready;
}
