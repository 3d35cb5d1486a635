// Capability switches from the driver's extension string. The switches of
// the Engine start at their wanted values; a missing extension clears its
// switch, and a switch that starts false is never turned on.
#pragma once

struct Engine;

// What the detection found beyond the switches: which entry-point groups to
// fetch and which hints to set.
struct CapabilityReport {
    bool swapControl = false;
    bool multitexture = false;
    bool programs = false;  // ARB program and GLSL entry points
    bool multisampleFilterHint = false;
    bool secondaryColor = false;
    bool framebufferExt = false;  // framebuffer objects by their EXT names
};

// Clears the Engine's switches that `extensions` (the GL_EXTENSIONS string)
// does not support; `swapControl` says whether the window system has a swap
// interval; `glMaxTextureSize` lowers a larger `maxTextureSize`. Pure: no GL.
CapabilityReport detectCapabilities(Engine& e, const char* extensions, bool swapControl,
                                    int glMaxTextureSize);

// Runs detection on the current context and applies it: fetches the entry
// points and sets the multisample state.
CapabilityReport detectAndApplyCapabilities(Engine& e);
