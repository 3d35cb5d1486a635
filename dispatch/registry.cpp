// Scene registry; see registry.h.
#include "dispatch/registry.h"

#include "engine/engine.h"
#include "models/object.h"

int removeAllElements(Engine& e) {
    for (cObject*& o : e.objects) {
        if (!o) continue;
        o->active = false;
        releaseMesh(*o);
        delete o;
        o = nullptr;
    }
    e.objectCount = 0;
    e.shadowCount = 0;
    e.csgCount = 0;
    e.lightCount = 0;
    e.flareCount = 0;
    e.waterCount = 0;
    e.fluidCount = 0;
    e.texViewCount = 0;
    e.particleCount = 0;
    e.deformCount = 0;
    e.framerCount = 0;
    return 1;
}
