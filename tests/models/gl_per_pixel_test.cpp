// Per-pixel lighting passes on a real context: what they leave behind, and
// what they do without their inputs.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "elements/light.h"
#include "models/object_drawing.h"
#include "models/per_pixel.h"
#include "resources/builtin_programs.h"
#include "tests/models/gl_object_fixture.h"

namespace {

// The state a pass could leave changed.
struct PassSnapshot {
    // Arrays are indexed by texture unit, 0 to 2.
    GLint activeUnit, clientUnit, envMode[3], rgbScale[3], texture2D[3];
    GLfloat envColor[3][4];
    GLint blend, blendSrc, blendDst, lighting, depthFunc, vertexProgram, currentProgram, attribDepth;
    // Compares raw bytes, which works because snapshot zeroes the whole struct before filling it.
    // Floats therefore have to match bit for bit.
    bool operator==(const PassSnapshot& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

// Walking the texture units changes the active one, so it is recorded before the loop and put back
// after it. Without that, taking a snapshot would itself alter the state the pass starts from.
PassSnapshot snapshot() {
    PassSnapshot s;
    std::memset(&s, 0, sizeof s);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &s.clientUnit);
    for (int u = 0; u < 3; ++u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode[u]);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_RGB_SCALE, &s.rgbScale[u]);
        glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s.envColor[u]);
        s.texture2D[u] = glIsEnabled(GL_TEXTURE_2D);
    }
    glActiveTexture(static_cast<GLenum>(s.activeUnit));
    s.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    s.lighting = glIsEnabled(GL_LIGHTING);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depthFunc);
    s.vertexProgram = glIsEnabled(GL_VERTEX_PROGRAM_ARB);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.currentProgram);
    // The stack depth reveals a glPushAttrib without its glPopAttrib, even where the individual
    // values happen to match.
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &s.attribDepth);
    return s;
}

class PerPixel : public GlObjects {
protected:
    // The base set-up comes first because the light goes into its engine. The test owns the light
    // and only lends the engine a pointer to it.
    void SetUp() override {
        GlObjects::SetUp();
        light = new cLight;
        light->active = true;
        e().lights[0] = light;
        e().lightCount = 1;
        // OpenGL transforms the position by the modelview matrix current at this call.
        glLightfv(GL_LIGHT0, GL_POSITION, light->glPosition);
    }
    // The light is taken out of the engine before it is deleted and before the base tears down, so
    // the engine never holds a pointer to freed memory.
    void TearDown() override {
        e().lights[0] = nullptr;
        e().lightCount = 0;
        delete light;
        GlObjects::TearDown();
    }
    // A normal-mapped quad with tangent frames, or an embossed one.
    cObject& normalMapped(bool specular) {
        cObject& o = addQuad(0, 0, 0, -5);
        Material& m = material(o);
        m.normalTexture = static_cast<int16_t>(flatNormals());
        // Specular and normal map share one texture, the same arrangement the material loader
        // produces.
        if (specular) m.specularTexture = m.normalTexture;
        o.normalMapped = true;
        // Fills the tangents and binormals; without them both the normal-map and the specular pass
        // return 0.
        computeTangentSpace(e(), o);
        return o;
    }
    cObject& embossed() {
        cObject& o = addQuad(0, 0, 0, -5);
        Material& m = material(o);
        // The two greys are inverse to each other: 128 + 127 = 255.
        m.bumpTexture = static_cast<int16_t>(solidTexture(128));
        m.bumpTexture2 = static_cast<int16_t>(solidTexture(127));
        return o;
    }
    // Every texel is (128, 128, 255). Mapped from 0..255 to -1..1 this is about (0, 0, 1), a
    // normal pointing straight out of the surface.
    int flatNormals() {
        std::vector<unsigned char> p(16 * 16 * 3);
        for (size_t i = 0; i < p.size(); i += 3) {
            p[i] = p[i + 1] = 128;
            p[i + 2] = 255;
        }
        return createBufferTexture(e(), p.data(), 16, 16, GL_REPEAT);
    }
    // Runs `pass` on the object's material inside a frame, as the object
    // pass would, and returns what it reported.
    int runPass(cObject& o, int (*pass)(Engine&, cObject&, Surface&, Material&), PassSnapshot* before,
                PassSnapshot* after) {
        // EXPECT, because ASSERT can only be used in functions returning void.
        EXPECT_TRUE(frameBeginAt(e(), clock += 20));
        // The pass is called directly, so the arrays and the transform that drawing the object
        // would normally provide are set up here and undone after the pass.
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        Surface& s = o.surfaces[0];
        glTexCoordPointer(2, GL_FLOAT, 0, s.texCoords);
        glNormalPointer(GL_FLOAT, 0, s.normals);
        glVertexPointer(3, GL_FLOAT, 0, s.vertices);
        pushTransform(e(), o);
        if (objectProgram) {
            // As an object with a vertex program of its own leaves it.
            glEnable(GL_VERTEX_PROGRAM_ARB);
            e().vertexProgramOn = true;
        }
        *before = snapshot();
        // The snapshots enclose the pass alone; the set-up above and the clean-up below do not
        // count as changes.
        int result = pass(e(), o, s, s.materials[0]);
        *after = snapshot();
        // Taken before the clean-up can change either side: the engine's record has to agree with
        // what GL reports.
        programRecordTrue = (glIsEnabled(GL_VERTEX_PROGRAM_ARB) == GL_TRUE) == e().vertexProgramOn;
        endObjectPrograms(e());
        glPopMatrix();
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        return result;
    }
    cLight* light = nullptr;
    // Set by a test before runPass: start the pass with a vertex program already enabled.
    bool objectProgram = false;
    // Set by runPass: whether vertexProgramOn matched the real GL state after the pass.
    bool programRecordTrue = false;
};

TEST_F(PerPixel, EachPassLeavesTheStateItFound) {
    struct Case {
        const char* what;
        bool emboss, specular, embossProgram;
        int (*pass)(Engine&, cObject&, Surface&, Material&);
    } cases[] = {
        {"normal map", false, false, true, drawNormalMapPass},
        {"specular", false, true, true, drawSpecularPass},
        {"emboss with its program", true, false, true, drawEmbossPrePass},
        {"emboss without its program", true, false, false, drawEmbossPrePass},
    };
    // Kept because the loop overwrites the table entry with -1 to force the emboss path without a
    // program; the entry is put back after the loop.
    const int32_t embossProgram = e().builtinPrograms[builtinEmboss];
    for (bool program : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(program ? "after an object's own vertex program" : "");
            objectProgram = program;
            cObject& o = c.emboss ? embossed() : normalMapped(c.specular);
            e().builtinPrograms[builtinEmboss] = c.embossProgram ? embossProgram : -1;
            PassSnapshot before, after;
            // A pass that gives up early changes nothing and would compare equal, so it must
            // report work done first.
            EXPECT_GT(runPass(o, c.pass, &before, &after), 0) << "the pass ran";
            // The normal-map pass switches an object's own program off; the
            // others restore it.
            if (program && c.pass == drawNormalMapPass) before.vertexProgram = GL_FALSE;
            EXPECT_TRUE(before == after);
            EXPECT_TRUE(programRecordTrue) << "what the object pass records as enabled is enabled";
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            deleteObject(e(), 0);
        }
    e().builtinPrograms[builtinEmboss] = embossProgram;
}

TEST_F(PerPixel, MissingInputsDrawNothing) {
    PassSnapshot before, after;
    // Has both maps and tangent frames, so each check below lacks only the input it names.
    cObject& o = normalMapped(true);
    light->active = false;
    EXPECT_EQ(runPass(o, drawNormalMapPass, &before, &after), 0) << "light 0 off";
    EXPECT_EQ(runPass(o, drawSpecularPass, &before, &after), 0) << "light 0 off";
    light->active = true;
    // A normal map given to a material without tangent frames (set by a
    // texture view, say).
    Material& m = material(o);
    delete[] m.tangents;
    delete[] m.binormals;
    // The arrays are freed by hand, so the pointers are cleared to keep deleteObject from freeing
    // them a second time.
    m.tangents = m.binormals = nullptr;
    EXPECT_EQ(runPass(o, drawNormalMapPass, &before, &after), 0) << "no tangent frames";
    EXPECT_EQ(runPass(o, drawSpecularPass, &before, &after), 0) << "no tangent frames";
    // Each run overwrites both snapshots, so this compares the state around the last one, the
    // specular pass without tangent frames.
    EXPECT_TRUE(before == after);
    deleteObject(e(), 0);
}

TEST_F(PerPixel, EmbossWithOneHalfOfItsPairDrawsTheOrdinaryPassAlone) {
    const int grey = solidTexture(200);
    Rgb plain;
    {
        // The reference colour comes from the same quad at the same distance with the base texture
        // alone.
        cObject& o = addQuad(0, 0, 0, -5);
        material(o).baseTexture = static_cast<int16_t>(grey);
        render();
        plain = pixel(600, 400);
        endFrame();
        deleteObject(e(), 0);
    }
    // "deftex" kind 3 sets only the first half, an ordinary image at full
    // intensity; a stale second half names an empty slot.
    for (int second : {0, 200}) {
        cObject& o = embossed();
        material(o).baseTexture = static_cast<int16_t>(grey);
        material(o).bumpTexture = static_cast<int16_t>(grey);
        material(o).bumpTexture2 = static_cast<int16_t>(second);
        render();
        // An exact match: a first half drawn without its partner would shift the colour away from
        // the plain one.
        EXPECT_EQ(pixel(600, 400), plain) << "second half " << second;
        endFrame();
        deleteObject(e(), 0);
    }
}

}  // namespace
