// The built-in programs; see builtin_programs.h.
//
// The light-vector and half-vector programs read each corner's tangent from
// texture coordinate set 1 and its binormal from the secondary colour, and
// write the direction to light 0 (or the half vector between it and the eye)
// in tangent space, packed into 0..1, as the primary colour, which the dot3
// combiner then dots with the normal map. The emboss program shifts
// texture set 1 toward the light given in program.local[0] (object space)
// by the scale in its w.
#include "resources/builtin_programs.h"

#include <cstring>
#include <initializer_list>

#include "core/engine.h"
#include "core/gl_entry.h"
#include "resources/programs.h"

namespace {

// The tangent-frame programs' common part: the inputs (tangent in texture
// set 1, binormal in the secondary colour), the transformed position, the
// tangent frame and the vertex in eye space.
#define TANGENT_FRAME_SETUP                                   \
    "ATTRIB objS = vertex.texcoord[1];\n"                     \
    "ATTRIB objT = vertex.color.secondary;\n"                 \
    "PARAM mvinv[4] = { state.matrix.modelview.invtrans };\n" \
    "PARAM mv[4] = { state.matrix.modelview };\n"             \
    "PARAM mvp[4] = { state.matrix.mvp };\n"                  \
    "PARAM lPosT = state.light[0].position;\n"                \
    "OUTPUT oPos = result.position;\n"                        \
    "TEMP eyeS, eyeT , eyeBinorm, eyePos, L;\n"               \
    "ATTRIB objN = vertex.normal;\n"                          \
    "DP4 oPos.x, mvp[0], iPos;\n"                             \
    "DP4 oPos.y, mvp[1], iPos;\n"                             \
    "DP4 oPos.z, mvp[2], iPos;\n"                             \
    "DP4 oPos.w, mvp[3], iPos;\n"                             \
    "DP3 eyeS.x, mvinv[0], objS;\n"                           \
    "DP3 eyeS.y, mvinv[1], objS;\n"                           \
    "DP3 eyeS.z, mvinv[2], objS;\n"                           \
    "DP3 eyeT.x, mvinv[0], objT;\n"                           \
    "DP3 eyeT.y, mvinv[1], objT;\n"                           \
    "DP3 eyeT.z, mvinv[2], objT;\n"                           \
    "DP3 eyeBinorm.x, mvinv[0], objN;\n"                      \
    "DP3 eyeBinorm.y, mvinv[1], objN;\n"                      \
    "DP3 eyeBinorm.z, mvinv[2], objN;\n"                      \
    "DP4 eyePos.x, mv[0], iPos;\n"                            \
    "DP4 eyePos.y, mv[1], iPos;\n"                            \
    "DP4 eyePos.z, mv[2], iPos;\n"                            \
    "DP4 eyePos.w, mv[3], iPos;\n"

// Both end by copying texture set 0 to sets 0 and 1.
#define COPY_TEXCOORDS_AND_END                     \
    "MOV result.texcoord[0],vertex.texcoord[0];\n" \
    "MOV result.texcoord[1],vertex.texcoord[0];\n" \
    "END"

const char halfVectorText[] =
    "!!ARBvp1.0\n"
    "ATTRIB iPos = vertex.position;\n" TANGENT_FRAME_SETUP
    "OUTPUT oColor = result.color;\n"
    "DP4 eyePos.x, mv[0], iPos;\n"
    "DP4 eyePos.y, mv[1], iPos;\n"
    "DP4 eyePos.z, mv[2], iPos;\n"
    "DP4 eyePos.w, mv[3], iPos;\n"
    "ADD L, lPosT, -eyePos;\n"
    "DP3 L.w, L, L;\n"
    "RSQ L.w, L.w;\n"
    "MUL L, L, L.w;\n"
    "TEMP V, H;\n"
    "ADD V, 0, -eyePos;\n"
    "DP3 V.w, V, V;\n"
    "RSQ V.w, V.w;\n"
    "MUL V, V, V.w;\n"
    "ADD H, L, V;\n"
    "DP3 H.w, H, H;\n"
    "RSQ H.w, H.w;\n"
    "MUL H, H, H.w;\n"
    "TEMP tangH;\n"
    "DP3 tangH.x, H, eyeS;\n"
    "DP3 tangH.y, H, eyeT;\n"
    "DP3 tangH.z, H, eyeBinorm;\n"
    "MAD oColor, tangH, .5, .5;\n" COPY_TEXCOORDS_AND_END;

const char lightVectorText[] =
    "!!ARBvp1.0\n"
    "ATTRIB iPos = vertex.position ;\n" TANGENT_FRAME_SETUP
    "ADD L, lPosT, -eyePos;\n"
    "DP3 L.w, L, L;\n"
    "RSQ L.w, L.w;\n"
    "MUL L, L, L.w;\n"
    "OUTPUT oColor = result.color;\n"
    "TEMP dist;\n"
    "ADD L, lPosT, -eyePos;\n"
    "DP3 L.w, L, L;\n"
    "RSQ L.w, L.w;\n"
    "RCP dist.w, L.w;\n"
    "MUL L, L, L.w;\n"
    "TEMP tangL;\n"
    "DP3 tangL.x, L, eyeS;\n"
    "DP3 tangL.y, L, eyeT;\n"
    "DP3 tangL.z, L, eyeBinorm;\n"
    "MAD oColor, tangL, .5, .5;\n" COPY_TEXCOORDS_AND_END;

const char embossText[] =
    "!!ARBvp1.0\n"
    "OPTION ARB_position_invariant;\n"
    "ATTRIB iPos   = vertex.position;\n"
    "PARAM mvp[4]  = { state.matrix.mvp };\n"
    "PARAM lPos    = program.local[0];\n"
    "OUTPUT oTex   = result.texcoord[1];\n"
    "TEMP tDist;\n"
    "ADD tDist, lPos, -iPos;\n"
    "DP3 tDist.w, tDist, tDist;\n"
    "RSQ tDist.w, tDist.w;\n"
    "MUL tDist, tDist, tDist.w;\n"
    "TEMP tOfs;\n"
    "MUL tOfs,tDist,lPos.w;\n"
    "ADD oTex,vertex.texcoord,tOfs;\n"
    "MOV oTex.w,1;\n"
    "MOV result.texcoord[0],vertex.texcoord[0];\n"
    "MOV result.color,vertex.color;\n"
    "END";

const char* const texts[] = {halfVectorText, lightVectorText, embossText};

}  // namespace

void compileBuiltinPrograms(Engine& e) { compileBuiltinPrograms(e, texts); }

void compileBuiltinPrograms(Engine& e, const char* const (&programTexts)[3]) {
    static const char* const names[] = {"built-in half vector", "built-in light vector", "built-in emboss"};
    // Compiling again replaces what an earlier call made.
    for (int32_t& program : e.builtinPrograms) {
        if (program != -1 && glEntry.glDeleteProgramsARB) {
            auto name = static_cast<GLuint>(program);
            glEntry.glDeleteProgramsARB(1, &name);
        }
        program = -1;
    }
    if (e.programsAvailable && glEntry.glGenProgramsARB) {
        for (int index : {builtinLightVector, builtinHalfVector, builtinEmboss})
            e.builtinPrograms[index] = compileArbText(PROGRAM_ARB_VERTEX, programTexts[index],
                                                      std::strlen(programTexts[index]), names[index]);
    }
    if (e.builtinPrograms[builtinLightVector] == -1) e.normalMaps = false;
    if (e.programsAvailable && e.builtinPrograms[builtinEmboss] == -1) e.bumpMaps = false;
}
