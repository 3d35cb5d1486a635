// Scene fog; see fog.h.
#include "view/fog.h"

#include <GL/gl.h>

#include "core/engine.h"
#include "view/camera.h"

// Runs the stored projection through applyProjection again, then sets fog and clear values. The
// projection call leaves the modelview at identity, so the camera transform has to be loaded
// afterwards.
void applyFog(Engine& e) {
    applyProjection(e, e.nearClip, e.farClip, e.fov);
    if (e.fogStart == e.fogEnd) {
        e.fogOn = false;
        glDisable(GL_FOG);
    } else {
        e.fogOn = true;
        // Fully fogged surfaces get the cleared background's colour and so fade into it.
        const float color[4] = {e.clearColor[0], e.clearColor[1], e.clearColor[2], 0.0f};
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, e.fogStart);
        glFogf(GL_FOG_END, e.fogEnd);
        glFogf(GL_FOG_DENSITY, 0.035f);
        glFogfv(GL_FOG_COLOR, color);
        glHint(GL_FOG_HINT, GL_DONT_CARE);
        glEnable(GL_FOG);
    }
    glClearColor(e.clearColor[0], e.clearColor[1], e.clearColor[2], 0.0f);
    glClearStencil(0);
}
