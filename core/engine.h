// The Engine record: all render-side state of the running program, owned by
// the main thread and reached through the one global pointer `engine`.
//
// Field order follows the engine's documented layout: settings and switches,
// key bindings, the element slot arrays, camera, folders, clock, fog and clip,
// the texture table, the view, the per-frame statistic and the slot counts,
// window handles, font, cube map and fade. Defaults are the values after
// start-up; the capability check may clear switches (see capabilities.h).
#pragma once
#include <GL/gl.h>

#include <climits>
#include <cstdint>

#include "core/pass_state.h"
#include "core/program_table.h"
#include "core/run_options.h"
#include "core/texture_slot.h"
#include "platform/messages.h"
#include "platform/platform.h"

struct cObject;
struct cShadow;
struct cFlare;
struct cCSG;
struct cLight;
struct cWater;
struct cFluide;
struct cTexgfx;
struct cParticle;
struct cSkybox;
struct cBlur;
struct cGlow;
struct cBloom;
struct ScriptRun;
struct Engine;
struct cRadio;
struct cDeform;
struct cFramer;
struct FrameProfile;
struct TargetFramebuffer;
struct FontChar;
struct FontKerning;
struct FontIndex;
struct ModelCache;
struct ScriptWatch;

// Capacities of the element slot arrays. A full array makes creation return -1.
constexpr int objectCapacity = 999;
constexpr int shadowCapacity = 999;
constexpr int flareCapacity = 999;
constexpr int csgCapacity = 999;
constexpr int lightCapacity = 8;
constexpr int waterCapacity = 999;
constexpr int fluidCapacity = 999;
constexpr int texViewCapacity = 999;
constexpr int particleCapacity = 999;
constexpr int deformCapacity = 999;
constexpr int framerCapacity = 999;

// Debug and sanitizer builds check at every frame end that the passes left
// the GL state as they found it.
#ifdef NDEBUG
constexpr bool glStateChecksByDefault = false;
#else
constexpr bool glStateChecksByDefault = true;
#endif

// Paths are built into buffers of this size; a longer path counts as not found.
constexpr int pathCapacity = PATH_MAX;

// `focus` values below 0; 0 or more selects an object.
constexpr int32_t focusFreeCamera = -1;
constexpr int32_t focusOrbit = -2;

struct MousePoint {
    int16_t y = 0;
    int16_t x = 0;
};

// Key bindings, Windows virtual-key codes, fixed at start.
struct KeyBindings {
    int32_t keyBack = VK_DOWN;
    int32_t keyForward = VK_UP;
    int32_t keyLeft = VK_LEFT;
    int32_t keyRight = VK_RIGHT;
    int32_t keyGrab = 'G';
    int32_t keyQuit = VK_ESCAPE;
    int32_t keyStereo = 'S';
    int32_t keyEyeDown = '1';
    int32_t keyEyeUp = '2';
    int32_t keyLensDown = '3';
    int32_t keyLensUp = '4';
    int32_t keySelect = 'C';
    int32_t keyDrawMode = 'D';
    int32_t keyDebugView = 'I';
    int32_t keyHud = 'F';
};

// The script runner's record: the Engine owns it; the script thread never
// touches it (see engine/script_runner.h for its operations).
struct ScriptRunner {
    bool thread = false;  // a script thread was started for this runner
    Engine* engine = nullptr;
    bool active = false;          // the frame begin drains the ring while set
    int32_t nextDrain = 0;        // engine clock at or after which the next drain may run
    int32_t drainInterval = 10;   // ms between two drains
    ScriptRun* run = nullptr;     // the script the thread runs, or null
    char failedCommand[24] = {};  // the name of the unrecognised command that stopped it, or ""
    char failedWhy[512] = {};     // the line that explains it ("line N: ..."), or ""
    // A drain began after the script first slept, filled the ring or ended:
    // what it sent before is executed (--frames counts from then on).
    bool settled = false;
    // Called with `run` when the runner is removed: asks its thread to stop;
    // the thread is joined and the run freed once it has stopped.
    void (*retire)(ScriptRun* run) = nullptr;
};

struct Engine {
    int32_t inputState = 0;  // last key; -1 / -2 while the left / right button is held
    MousePoint mousePrev;
    MousePoint mouse;
    int16_t windowHeight = 800;
    int16_t windowWidth = 1200;
    int16_t windowY = 140;
    int16_t windowX = 360;
    int32_t wantFps = 1000;  // 100 or more: no pacing
    int32_t frameDelay = 0;  // ms between rendered frames, adapted every frame
    int32_t fps = 0;
    int32_t frameCount = 0;
    int16_t maxTextureSize = 0;  // 0: no limit
    float moveSpeed = 10.0f;
    float turnSpeed = 1.0f;
    float stereoEye = 0.3f;
    float stereoLens = 0.4f;
    int32_t filterMode = 6;
    bool stereo = false;
    bool anisotropic = true;
    int32_t anisotropyLevel = 2;
    bool trilinear = true;
    bool vsync = true;
    bool multisample = true;
    int32_t samples = 2;
    bool envMaps = true;
    bool stencilEffects = true;
    bool fogOn = false;
    bool programsAvailable = true;
    bool bumpMaps = true;
    bool normalMaps = true;
    bool textureCompression = false;
    bool flareOcclusion = true;
    bool renderingView = false;
    // Draws the scene and transparent passes under the current modelview:
    // handed down by the loop at start-up so that texture views, effects and
    // the baker render the scene without calling up into it. Null: views
    // draw nothing.
    void (*drawScene)(Engine&) = nullptr;
    float alphaRef = 0.0f;
    bool hud = false;
    int32_t debugView = 0;
    bool lightMaps = true;
    int32_t collide = 0;
    int32_t keyboard = 1;
    int32_t focus = focusFreeCamera;  // or focusOrbit, or >= 0: the selected object
    KeyBindings keys;

    cObject* objects[objectCapacity] = {};
    cShadow* shadows[shadowCapacity] = {};
    cFlare* flares[flareCapacity] = {};
    cCSG* csgElements[csgCapacity] = {};
    cLight* lights[lightCapacity] = {};
    cWater* waters[waterCapacity] = {};
    cFluide* fluids[fluidCapacity] = {};
    cTexgfx* texViews[texViewCapacity] = {};
    cParticle* particleSystems[particleCapacity] = {};
    cSkybox* skybox = nullptr;
    cBlur* blur = nullptr;
    cGlow* glow = nullptr;
    cBloom* bloom = nullptr;
    ScriptRunner* scriptRunner = nullptr;
    // The last script started had a syntax error or stopped at a command the
    // engine does not know (a headless run then ends with status 3).
    bool scriptFailed = false;
    cRadio* radio = nullptr;
    cDeform* deforms[deformCapacity] = {};
    cFramer* framers[framerCapacity] = {};

    float fov = 60.0f;
    float cameraPos[3] = {0, 0, 0};  // translation applied to the scene: the eye is at -cameraPos
    float cameraRot[3] = {0, 0, 0};  // degrees about X, Y, Z
    float orbitElevation = 0.0f;
    float orbitAzimuth = 90.0f;
    float orbitRadius = 0.0f;
    float viewScale[3] = {1, 1, 1};
    char dataFolder[pathCapacity] = {};
    char exeFolder[pathCapacity] = {};
    int32_t builtinPrograms[3] = {-1, -1, -1};
    int32_t clock = 0;  // frame clock in ms, sampled at every pass of the main loop
    // The clock of the animation pass before this one: timed elements catch
    // up only steps that fell due after it (elements/element_timing.h), so a
    // paused element does not run the steps of its pause.
    int32_t stepsSince = 0;
    int32_t lastAnimationClock = 0;
    int32_t fpsTime = 0;
    int32_t lastFrameTime = 0;
    int32_t drawMode = GL_TRIANGLES;
    float fogStart = 1.0f;
    float fogEnd = 1.0f;
    float clearColor[4] = {0, 0, 0, 1};
    float farClip = 80000.0f;
    float nearClip = 1.0f;
    int32_t viewport[4] = {0, 0, 0, 0};
    bool running = false;
    TextureSlot textures[textureSlotCapacity];
    bool viewChanged = true;
    float viewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float frustum[6][4] = {};
    int32_t trianglesDrawn = 0;

    int32_t objectCount = 0;
    int32_t shadowCount = 0;
    int32_t csgCount = 0;
    int32_t lightCount = 0;
    int32_t flareCount = 0;
    int32_t waterCount = 0;
    int32_t fluidCount = 0;
    int32_t texViewCount = 0;
    int32_t particleCount = 0;
    int32_t deformCount = 0;
    int32_t framerCount = 0;

    PlatformContext hglrc = nullptr;
    PlatformWindow* hwnd = nullptr;
    PlatformWindow* hdc = nullptr;  // the window is its own drawable here

    int32_t fontTexture = 0;
    FontChar* fontChars = nullptr;
    FontKerning* fontKerning = nullptr;
    int32_t fontCharCount = 0;
    int32_t fontKerningCount = 0;
    int32_t cubeMapSlot = 0;
    float fadeColor[4] = {1, 1, 1, 1};
    int32_t fadeNextStep = 0;
    float fadeStep = 0.0f;
    bool fadeActive = false;

    // Cheap counters for the HUD and for tests: passes of the main loop that
    // ran the animation pass, and frames actually rendered.
    int32_t animationPasses = 0;
    int32_t framesRendered = 0;
    // framesRendered when --frames began to count: on the wall clock the
    // count starts once the script first sleeps or ends; -1 until then.
    int32_t frameLimitStart = -1;
    // Depth at the centre of the last finished frame, read before its swap
    // (the back buffer is undefined afterwards); picking unprojects it.
    float pickDepth = 1.0f;
    // The driver filters anisotropically: a filter mode may switch
    // `anisotropic` on again only when this holds.
    bool driverAnisotropy = true;
    // The driver has cube-map textures ("GL_ARB_texture_cube_map").
    bool cubeMaps = true;
    // The driver has multitexture and texture combine ("GL_ARB_multitexture",
    // "GL_ARB_texture_env_combine"): the bloom's bright pass needs both.
    bool textureCombine = true;
    // Texture units of fixed-function multitexture (GL_MAX_TEXTURE_UNITS),
    // read at start-up; 1 without multitexture.
    int32_t textureUnits = 1;
    // The combiner multiplies and adds in one unit
    // ("GL_ATI_texture_env_combine3") and textures clamp to their border
    // ("GL_ARB_texture_border_clamp"): the effects' blurs draw one quad a
    // direction, a shifted copy on each unit, instead of a quad a copy.
    bool multiplyAddCombine = true;
    // Screenshots asked for since the last frame end.
    int32_t screenshotsPending = 0;

    // Per-frame counters beside trianglesDrawn, for the HUD: draw calls
    // submitted since the frame began, commands drained since the last
    // frame end.
    int32_t drawCalls = 0;
    int32_t commandsDrained = 0;
    // Texture-view renders since start-up.
    int32_t viewsRendered = 0;

    // The GL state passes leave behind, read once the context is set up;
    // with checkGlState, every frame end compares the state with it. The
    // culprit is the last pass after which the state had changed and
    // differed from the baseline; faults counts frames that ended different,
    // and the first fault's report (differences and culprit) is kept.
    GlSnapshot glBaseline{};
    bool checkGlState = glStateChecksByDefault;
    const char* glStateCulprit = nullptr;
    int32_t glStateFaults = 0;
    char glFirstFault[512] = {};

    // Programs loaded by "load", with the objects that hold them.
    ProgramTable programs;
    // ARB program targets the last object drawn left enabled (see
    // endObjectPrograms); the passes that bind programs of their own clear
    // them as they switch their target off.
    bool vertexProgramOn = false;
    bool fragmentProgramOn = false;
    // Per-corner arrays of the tangent-space passes (texture coordinates,
    // normal and position of each triangle corner, 8 floats a corner),
    // grown as needed and freed at shutdown.
    float* cornerArrays = nullptr;
    int32_t cornerArraysCapacity = 0;  // corners
    // The render thread's random generator (core/random.h), apart from the
    // script's; seeded from the time at start-up, set by tests.
    uint32_t randomState = 1;
    // The command line: headless, fixed step, seed, recording, frame limit.
    RunOptions options;
    // The serial of the last object created (cObject::serial).
    uint32_t objectSerials = 0;
    // Scene draws by frameDraw since the frame began, and whether the one
    // running is the frame's own (its first: the only eye, or the first of
    // two). Elements that advance with the frame (particle simulation, the
    // flares' depth reads and fades) advance only in their own draw; the
    // second eye, texture views, effect pre-passes and the baker draw the
    // scene as it stands.
    int32_t frameDraws = 0;
    bool frameOwnDraw = false;
    // The driver has stencil operations that wrap instead of saturating
    // ("GL_EXT_stencil_wrap"): shadow volumes count with them, so that more
    // than 255 overlapping volumes do not lose counts.
    bool stencilWrap = true;
    // The font's lookup tables from character code to its glyph and kerning
    // records (resources/font.h); null while the font has no characters.
    FontIndex* fontIndex = nullptr;
    // Under --watch: the watch on script.txt with its error text, and the
    // models kept for reuse across reloads (models/model_cache.h); null
    // otherwise.
    ScriptWatch* scriptWatch = nullptr;
    ModelCache* modelCache = nullptr;
    // Model files read from disk since start-up (a kept model copied is not
    // counted).
    int32_t modelFilesRead = 0;
    // The driver has GL_ARB_timer_query: the profiler measures GL time too.
    bool timerQueries = true;
    // The driver has framebuffer objects (GL 3.0, "GL_ARB_framebuffer_object"
    // or "GL_EXT_framebuffer_object"): renders into textures draw straight
    // into them (core/framebuffer.h); without them they draw into the back
    // buffer and copy out.
    bool framebufferObjects = true;
    // The framebuffer renders into textures use, made at the first; null
    // before.
    TargetFramebuffer* targetFramebuffer = nullptr;
    // The driver has separate front and back stencil operations (GL 2.0
    // glStencilOpSeparate): shadow volumes and CSG count both faces in one
    // pass.
    bool separateStencil = true;
    // The per-pass profiler (engine/frame_profile.h), made when first shown
    // or under --profile; null otherwise.
    FrameProfile* profile = nullptr;
};

// The one Engine of the process; null before start-up and after shutdown.
extern Engine* engine;
