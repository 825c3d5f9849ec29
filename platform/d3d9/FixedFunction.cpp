#include "platform/d3d9/FixedFunction.h"

#include "platform/d3d9/ShaderProgram.h"

#include <cstdio>
#include <initializer_list>
#include <sstream>

namespace d3d9 {

const char* glslVertexPrelude() {
    return R"(uniform vec4 ostrel_Viewport;
uniform vec2 ostrel_DepthRange;
uniform vec4 ostrel_ClipPlane[6];
// Direct3D 9 samples pixels at integer coordinates, GL at half-integer ones;
// the 1/256 pixel upwards makes edges through pixel centres fall as Direct3D's
// top-left rule has them (GL's rule sees the flipped rows the other way up).
const float ostrel_TieBreak = 1.0 / 256.0;
// A point is kept on the side of each user clip plane where the plane's
// equation gives zero or more; the device enables the planes it asks for.
void ostrelClipDistances(vec4 p) {
    gl_ClipDistance[0] = dot(ostrel_ClipPlane[0], p);
    gl_ClipDistance[1] = dot(ostrel_ClipPlane[1], p);
    gl_ClipDistance[2] = dot(ostrel_ClipPlane[2], p);
    gl_ClipDistance[3] = dot(ostrel_ClipPlane[3], p);
    gl_ClipDistance[4] = dot(ostrel_ClipPlane[4], p);
    gl_ClipDistance[5] = dot(ostrel_ClipPlane[5], p);
}
vec4 ostrelFromD3D(vec4 clip) {
#ifndef OSTREL_CLIP_IN_OBJECT_SPACE
    ostrelClipDistances(clip);
#endif
    clip.x += clip.w / ostrel_Viewport.z;
    clip.y -= clip.w * (1.0 - 2.0 * ostrel_TieBreak) / ostrel_Viewport.w;
    return clip;
}
vec4 ostrelPretransformed(vec4 p) {
    gl_ClipDistance[0] = 0.0;
    gl_ClipDistance[1] = 0.0;
    gl_ClipDistance[2] = 0.0;
    gl_ClipDistance[3] = 0.0;
    gl_ClipDistance[4] = 0.0;
    gl_ClipDistance[5] = 0.0;
    float w = (p.w > 0.0) ? 1.0 / p.w : 1.0;
    vec2 ndc = vec2((p.x + 0.5 - ostrel_Viewport.x) * 2.0 / ostrel_Viewport.z - 1.0,
                    1.0 - (p.y + 0.5 - ostrel_TieBreak - ostrel_Viewport.y) * 2.0 / ostrel_Viewport.w);
    float range = ostrel_DepthRange.y - ostrel_DepthRange.x;
    float z = range != 0.0 ? (p.z - ostrel_DepthRange.x) / range : 0.0;
    return vec4(ndc * w, z * w, w);
}
)";
}

const char* glslPixelPrelude() {
    return R"(// Linear colour to sRGB by the published conversion (alpha stays linear).
vec3 ostrelToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
)";
}

int fixedAttributeLocation(BYTE usage, BYTE usageIndex) {
    switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT:
        return usageIndex == 0 ? int(attrib::POSITION) : -1;
    case D3DDECLUSAGE_NORMAL:
        return usageIndex == 0 ? int(attrib::NORMAL) : -1;
    case D3DDECLUSAGE_COLOR:
        return usageIndex == 0 ? int(attrib::COLOR0) : usageIndex == 1 ? int(attrib::COLOR1) : -1;
    case D3DDECLUSAGE_TEXCOORD:
        return usageIndex < 8 ? int(attrib::TEXCOORD0 + usageIndex) : -1;
    case D3DDECLUSAGE_PSIZE:
        return usageIndex == 0 ? int(attrib::PSIZE) : -1;
    case D3DDECLUSAGE_BLENDWEIGHT:
        return usageIndex == 0 ? int(attrib::BLENDWEIGHT) : -1;
    case D3DDECLUSAGE_BLENDINDICES:
        return usageIndex == 0 ? int(attrib::BLENDINDICES) : -1;
    case D3DDECLUSAGE_TANGENT:
        return usageIndex == 0 ? int(attrib::TANGENT) : -1;
    default:
        return -1;
    }
}

int ShaderProgram::attributeLocation(BYTE usage, BYTE usageIndex) const {
    return fixedAttributeLocation(usage, usageIndex);
}

namespace {

GLuint compile(GLenum type, const std::string& source, std::string* log) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[4096];
        GLsizei n = 0;
        glGetShaderInfoLog(s, sizeof buf, &n, buf);
        if (log) {
            *log += std::string(buf, size_t(n));
        }
        std::fprintf(stderr, "ERROR shader compilation failed: %.*s\n", int(n), buf);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

const char* cmpOperator(DWORD func) {
    switch (func) {
    case D3DCMP_LESS:
        return "<";
    case D3DCMP_EQUAL:
        return "==";
    case D3DCMP_LESSEQUAL:
        return "<=";
    case D3DCMP_GREATER:
        return ">";
    case D3DCMP_NOTEQUAL:
        return "!=";
    case D3DCMP_GREATEREQUAL:
        return ">=";
    default:
        return nullptr;
    }
}

std::string argExpr(DWORD arg, size_t stage) {
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
        base = "diffuse";
        break;
    case D3DTA_CURRENT:
        base = "current";
        break;
    case D3DTA_TEXTURE:
        base = "tex";
        break;
    case D3DTA_TFACTOR:
        base = "uTextureFactor";
        break;
    case D3DTA_SPECULAR:
        base = "specular";
        break;
    case D3DTA_TEMP:
        base = "temp";
        break;
    case D3DTA_CONSTANT:
        base = "uStageConstant[" + std::to_string(stage) + "]";
        break;
    default:
        base = "current";
        break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) {
        base = "vec4((" + base + ").a)";
    }
    if (arg & D3DTA_COMPLEMENT) {
        base = "(vec4(1.0) - " + base + ")";
    }
    return base;
}

// The result of a texture operation on vec4 arguments a0, a1, a2.
std::string opExpr(DWORD op) {
    switch (op) {
    case D3DTOP_SELECTARG1:
        return "a1";
    case D3DTOP_SELECTARG2:
        return "a2";
    case D3DTOP_MODULATE:
        return "a1 * a2";
    case D3DTOP_MODULATE2X:
        return "a1 * a2 * 2.0";
    case D3DTOP_MODULATE4X:
        return "a1 * a2 * 4.0";
    case D3DTOP_ADD:
        return "a1 + a2";
    case D3DTOP_ADDSIGNED:
        return "a1 + a2 - 0.5";
    case D3DTOP_ADDSIGNED2X:
        return "(a1 + a2 - 0.5) * 2.0";
    case D3DTOP_SUBTRACT:
        return "a1 - a2";
    case D3DTOP_ADDSMOOTH:
        return "a1 + a2 - a1 * a2";
    case D3DTOP_BLENDDIFFUSEALPHA:
        return "mix(a2, a1, diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(a2, a1, tex.a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(a2, a1, uTextureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return "a1 + a2 * (1.0 - tex.a)";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(a2, a1, current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return "vec4(a1.rgb + a1.a * a2.rgb, a1.a)";
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return "vec4(a1.rgb * a2.rgb + a1.a, a1.a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a)";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "vec4((vec3(1.0) - a1.rgb) * a2.rgb + a1.a, a1.a)";
    case D3DTOP_DOTPRODUCT3:
        return "vec4(dot((a1.rgb - 0.5) * 2.0, (a2.rgb - 0.5) * 2.0))";
    case D3DTOP_MULTIPLYADD:
        return "a0 + a1 * a2";
    case D3DTOP_LERP:
        return "mix(a2, a1, a0)";
    default:
        return "current";
    }
}

const char* samplerType(GLenum target) {
    switch (target) {
    case GL_TEXTURE_CUBE_MAP:
        return "samplerCube";
    case GL_TEXTURE_3D:
        return "sampler3D";
    default:
        return "sampler2D";
    }
}

struct Key {
    std::vector<uint32_t> words;
    size_t stages = 0;
};

Key makeKey(const DeviceState& s, const VertexInputs& in, const std::array<GLenum, 8>& targets, bool srgbWrite) {
    Key k;
    auto& w = k.words;
    w.push_back(srgbWrite ? 1u : 0u);
    uint32_t inputBits = (in.pretransformed ? 1u : 0u) | (in.normal ? 2u : 0u) | (in.color0 ? 4u : 0u) |
                         (in.color1 ? 8u : 0u) | (uint32_t(in.texCoordCount) << 4);
    w.push_back(inputBits);
    uint32_t sizes = 0;
    for (size_t i = 0; i < 8; ++i) {
        sizes |= uint32_t(in.texCoordSize[i] & 7u) << (i * 3);
    }
    w.push_back(sizes);
    const auto& rs = s.renderStates;
    const bool lighting = !in.pretransformed && rs[D3DRS_LIGHTING];
    uint32_t light = lighting ? 1u : 0u;
    if (lighting) {
        light |= (rs[D3DRS_COLORVERTEX] ? 2u : 0u) | (rs[D3DRS_LOCALVIEWER] ? 4u : 0u) |
                 (rs[D3DRS_NORMALIZENORMALS] ? 8u : 0u) | ((rs[D3DRS_DIFFUSEMATERIALSOURCE] & 3u) << 4) |
                 ((rs[D3DRS_AMBIENTMATERIALSOURCE] & 3u) << 6) |
                 ((rs[D3DRS_SPECULARMATERIALSOURCE] & 3u) << 8) |
                 ((rs[D3DRS_EMISSIVEMATERIALSOURCE] & 3u) << 10);
    }
    light |= rs[D3DRS_SPECULARENABLE] ? (1u << 12) : 0u;
    w.push_back(light);
    w.push_back(rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : 0u);
    size_t n = 0;
    for (; n < 8; ++n) {
        if (s.stageStates[n][D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
    }
    k.stages = n;
    w.push_back(uint32_t(n));
    for (size_t i = 0; i < n; ++i) {
        const auto& t = s.stageStates[i];
        for (D3DTEXTURESTAGESTATETYPE st :
             {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLORARG0, D3DTSS_ALPHAOP,
              D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_ALPHAARG0, D3DTSS_RESULTARG, D3DTSS_TEXCOORDINDEX,
              D3DTSS_TEXTURETRANSFORMFLAGS}) {
            w.push_back(t[st]);
        }
        w.push_back(targets[i]);
    }
    return k;
}

std::string vertexSource(const DeviceState& s, const VertexInputs& in, const Key& key) {
    const auto& rs = s.renderStates;
    const bool lighting = (key.words[3] & 1u) != 0;
    std::ostringstream o;
    // User clip planes reach the fixed-function pipeline in world space: the
    // device hands them over in the object space of the draw.
    o << "#version 330 core\n#define OSTREL_CLIP_IN_OBJECT_SPACE 1\n" << glslVertexPrelude();
    o << "layout(location = 0) in vec4 aPosition;\n";
    if (in.normal) {
        o << "layout(location = 1) in vec3 aNormal;\n";
    }
    if (in.color0) {
        o << "layout(location = 2) in vec4 aColor0;\n";
    }
    if (in.color1) {
        o << "layout(location = 3) in vec4 aColor1;\n";
    }
    for (int i = 0; i < in.texCoordCount; ++i) {
        o << "layout(location = " << (4 + i) << ") in vec4 aTex" << i << ";\n";
    }
    o << "uniform mat4 uWorldViewProj;\nuniform mat4 uWorldView;\nuniform mat3 uNormalMatrix;\n"
         "uniform mat4 uTexMatrix[8];\nuniform float uPointSize;\n";
    if (lighting) {
        o << "uniform vec4 uMaterialDiffuse, uMaterialAmbient, uMaterialSpecular, uMaterialEmissive;\n"
             "uniform float uMaterialPower;\nuniform vec4 uGlobalAmbient;\nuniform int uLightCount;\n"
             "uniform int uLightType[8];\nuniform vec4 uLightDiffuse[8], uLightSpecular[8], "
             "uLightAmbient[8];\n"
             "uniform vec3 uLightPosition[8], uLightDirection[8];\nuniform vec4 uLightAttenuation[8];\n"
             "uniform vec3 uLightSpot[8];\n";
    }
    o << "out vec4 vColor0;\nout vec4 vColor1;\n";
    const size_t stages = key.stages;
    for (size_t i = 0; i < stages; ++i) {
        o << "out vec4 vStageCoord" << i << ";\n";
    }
    o << "void main() {\n";
    if (in.pretransformed) {
        o << "    gl_Position = ostrelPretransformed(aPosition);\n";
    } else {
        o << "    gl_Position = ostrelFromD3D(uWorldViewProj * aPosition);\n";
        o << "    ostrelClipDistances(aPosition);\n";
    }
    o << "    gl_PointSize = uPointSize;\n";
    o << "    vec4 c0 = " << (in.color0 ? "aColor0" : "vec4(1.0)") << ";\n";
    o << "    vec4 c1 = " << (in.color1 ? "aColor1" : "vec4(0.0)") << ";\n";
    if (lighting) {
        auto source = [&](DWORD src, const char* material) -> std::string {
            if (!rs[D3DRS_COLORVERTEX]) {
                return material;
            }
            if (src == D3DMCS_COLOR1 && in.color0) {
                return "aColor0";
            }
            if (src == D3DMCS_COLOR2 && in.color1) {
                return "aColor1";
            }
            return material;
        };
        o << "    vec4 Md = " << source(rs[D3DRS_DIFFUSEMATERIALSOURCE], "uMaterialDiffuse") << ";\n";
        o << "    vec4 Ma = " << source(rs[D3DRS_AMBIENTMATERIALSOURCE], "uMaterialAmbient") << ";\n";
        o << "    vec4 Ms = " << source(rs[D3DRS_SPECULARMATERIALSOURCE], "uMaterialSpecular") << ";\n";
        o << "    vec4 Me = " << source(rs[D3DRS_EMISSIVEMATERIALSOURCE], "uMaterialEmissive") << ";\n";
        o << "    vec3 P = (uWorldView * vec4(aPosition.xyz, 1.0)).xyz;\n";
        if (in.normal) {
            o << "    vec3 N = uNormalMatrix * aNormal;\n";
            if (rs[D3DRS_NORMALIZENORMALS]) {
                o << "    N = normalize(N);\n";
            }
        } else {
            o << "    vec3 N = vec3(0.0);\n";
        }
        o << "    vec3 V = " << (rs[D3DRS_LOCALVIEWER] ? "normalize(-P)" : "vec3(0.0, 0.0, -1.0)") << ";\n";
        o << R"(    vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 L;
        float att = 1.0;
        if (uLightType[i] == 3) {
            L = -normalize(uLightDirection[i]);
        } else {
            vec3 d = uLightPosition[i] - P;
            float dist = length(d);
            L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);
            if (dist > uLightAttenuation[i].w) {
                att = 0.0;
            } else {
                float q = uLightAttenuation[i].x + uLightAttenuation[i].y * dist + uLightAttenuation[i].z * dist * dist;
                att = q > 0.0 ? 1.0 / q : 1.0;
            }
            if (uLightType[i] == 2) {
                float rho = dot(-L, normalize(uLightDirection[i]));
                if (rho <= uLightSpot[i].y) {
                    att = 0.0;
                } else if (rho < uLightSpot[i].x) {
                    att *= pow((rho - uLightSpot[i].y) / max(uLightSpot[i].x - uLightSpot[i].y, 1e-6), uLightSpot[i].z);
                }
            }
        }
        amb += att * uLightAmbient[i].rgb;
        float ndl = max(dot(N, L), 0.0);
        dif += att * ndl * uLightDiffuse[i].rgb;
        if (ndl > 0.0) {
            vec3 H = normalize(L + V);
            spe += att * pow(max(dot(N, H), 0.0), uMaterialPower) * uLightSpecular[i].rgb;
        }
    }
    c0 = clamp(vec4(Me.rgb + Ma.rgb * (uGlobalAmbient.rgb + amb) + Md.rgb * dif, Md.a), 0.0, 1.0);
    c1 = clamp(vec4(Ms.rgb * spe, 0.0), 0.0, 1.0);
)";
    }
    o << "    vColor0 = c0;\n    vColor1 = c1;\n";
    for (size_t i = 0; i < stages; ++i) {
        const auto& t = s.stageStates[i];
        const DWORD index = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        std::string coord = "vec4(0.0, 0.0, 0.0, 1.0)";
        if (index < in.texCoordCount) {
            const int size = in.texCoordSize[index];
            const std::string a = "aTex" + std::to_string(index);
            switch (size) {
            case 1:
                coord = "vec4(" + a + ".x, 1.0, 1.0, 1.0)";
                break;
            case 2:
                coord = "vec4(" + a + ".xy, 1.0, 1.0)";
                break;
            case 3:
                coord = "vec4(" + a + ".xyz, 1.0)";
                break;
            default:
                coord = a;
                break;
            }
        }
        const DWORD ttff = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        const DWORD count = ttff & 0xFF;
        if (!in.pretransformed && count != D3DTTFF_DISABLE) {
            coord = "(uTexMatrix[" + std::to_string(i) + "] * " + coord + ")";
            if (ttff & D3DTTFF_PROJECTED) {
                const char* comp = count == 2 ? "y" : count == 3 ? "z" : "w";
                coord = "(" + coord + " / " + coord + "." + comp + ")";
            }
        }
        o << "    vStageCoord" << i << " = " << coord << ";\n";
    }
    o << "}\n";
    return o.str();
}

std::string fragmentSource(const DeviceState& s, const Key& key, const std::array<GLenum, 8>& targets) {
    const bool srgbWrite = key.words[0] != 0;
    std::ostringstream o;
    o << "#version 330 core\n" << glslPixelPrelude();
    o << "in vec4 vColor0;\nin vec4 vColor1;\n";
    const size_t stages = key.stages;
    for (size_t i = 0; i < stages; ++i) {
        o << "in vec4 vStageCoord" << i << ";\n";
        if (targets[i]) {
            o << "uniform " << samplerType(targets[i]) << " uStage" << i << ";\n";
        }
    }
    o << "uniform vec4 uTextureFactor;\nuniform float uAlphaRef;\nuniform vec4 uStageConstant[8];\n";
    o << "layout(location = 0) out vec4 fragColor;\n";
    o << "void main() {\n    vec4 diffuse = vColor0;\n    vec4 specular = vColor1;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n    vec4 tex = vec4(1.0);\n"
         "    vec4 a0, a1, a2;\n    vec4 rc, ra;\n";
    for (size_t i = 0; i < stages; ++i) {
        const auto& t = s.stageStates[i];
        o << "    // stage " << i << "\n";
        if (targets[i] == GL_TEXTURE_2D) {
            o << "    tex = texture(uStage" << i << ", vStageCoord" << i << ".xy);\n";
        } else if (targets[i]) {
            o << "    tex = texture(uStage" << i << ", vStageCoord" << i << ".xyz);\n";
        } else {
            // A stage without a texture reads as white.
            o << "    tex = vec4(1.0);\n";
        }
        // A stage that reads a texture it does not have passes the current value on.
        auto readsTexture = [&](std::initializer_list<D3DTEXTURESTAGESTATETYPE> args, DWORD op) {
            for (D3DTEXTURESTAGESTATETYPE a : args) {
                const bool used = a != D3DTSS_COLORARG0 && a != D3DTSS_ALPHAARG0
                                      ? true
                                      : (op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP);
                if (used && (t[a] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) {
                    return true;
                }
            }
            return op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM;
        };
        const bool noTexture = targets[i] == 0;
        o << "    a0 = " << argExpr(t[D3DTSS_COLORARG0], i) << ";\n";
        o << "    a1 = " << argExpr(t[D3DTSS_COLORARG1], i) << ";\n";
        o << "    a2 = " << argExpr(t[D3DTSS_COLORARG2], i) << ";\n";
        if (noTexture &&
            readsTexture({D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2}, t[D3DTSS_COLOROP])) {
            o << "    rc = current;\n";
        } else {
            o << "    rc = " << opExpr(t[D3DTSS_COLOROP]) << ";\n";
        }
        if (noTexture && t[D3DTSS_ALPHAOP] != D3DTOP_DISABLE &&
            readsTexture({D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2}, t[D3DTSS_ALPHAOP])) {
            o << "    ra = current;\n";
        } else if (t[D3DTSS_ALPHAOP] == D3DTOP_DISABLE) {
            o << "    ra = current;\n";
        } else {
            o << "    a0 = " << argExpr(t[D3DTSS_ALPHAARG0], i) << ";\n";
            o << "    a1 = " << argExpr(t[D3DTSS_ALPHAARG1], i) << ";\n";
            o << "    a2 = " << argExpr(t[D3DTSS_ALPHAARG2], i) << ";\n";
            o << "    ra = " << opExpr(t[D3DTSS_ALPHAOP]) << ";\n";
        }
        const char* dest = (t[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP ? "temp" : "current";
        o << "    " << dest << " = clamp(vec4(rc.rgb, ra.a), 0.0, 1.0);\n";
    }
    if (s.renderStates[D3DRS_SPECULARENABLE]) {
        o << "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    }
    if (s.renderStates[D3DRS_ALPHATESTENABLE]) {
        const DWORD func = s.renderStates[D3DRS_ALPHAFUNC];
        if (func == D3DCMP_NEVER) {
            o << "    discard;\n";
        } else if (const char* op = cmpOperator(func)) {
            // Direct3D compares the 8-bit alpha with the reference value.
            o << "    if (!(floor(current.a * 255.0 + 0.5) " << op << " uAlphaRef)) discard;\n";
        }
    }
    o << "    fragColor = current;\n";
    if (srgbWrite) {
        o << "    fragColor.rgb = ostrelToSrgb(fragColor.rgb);\n";
    }
    o << "}\n";
    return o.str();
}

} // namespace

GLuint linkProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* log) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, log);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragmentSource, log) : 0;
    if (!vs || !fs) {
        if (vs) {
            glDeleteShader(vs);
        }
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[4096];
        GLsizei n = 0;
        glGetProgramInfoLog(p, sizeof buf, &n, buf);
        if (log) {
            *log += std::string(buf, size_t(n));
        }
        std::fprintf(stderr, "ERROR program link failed: %.*s\n", int(n), buf);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

FixedFunction::~FixedFunction() = default;

void FixedFunction::release() {
    for (auto& p : m_programs) {
        glDeleteProgram(p.second);
    }
    m_programs.clear();
    m_uniforms.clear();
    m_failed.clear();
}

const ProgramUniforms& FixedFunction::uniformsOf(GLuint program) {
    auto it = m_uniforms.find(program);
    if (it != m_uniforms.end()) {
        return it->second;
    }
    ProgramUniforms u;
    auto loc = [program](const char* name) { return glGetUniformLocation(program, name); };
    u.viewport = loc("ostrel_Viewport");
    u.depthRange = loc("ostrel_DepthRange");
    u.worldViewProj = loc("uWorldViewProj");
    u.worldView = loc("uWorldView");
    u.normalMatrix = loc("uNormalMatrix");
    u.textureFactor = loc("uTextureFactor");
    u.alphaRef = loc("uAlphaRef");
    u.stageConstant = loc("uStageConstant");
    u.texMatrix = loc("uTexMatrix");
    u.materialDiffuse = loc("uMaterialDiffuse");
    u.materialAmbient = loc("uMaterialAmbient");
    u.materialSpecular = loc("uMaterialSpecular");
    u.materialEmissive = loc("uMaterialEmissive");
    u.materialPower = loc("uMaterialPower");
    u.globalAmbient = loc("uGlobalAmbient");
    u.lightCount = loc("uLightCount");
    u.lightType = loc("uLightType");
    u.lightDiffuse = loc("uLightDiffuse");
    u.lightSpecular = loc("uLightSpecular");
    u.lightAmbient = loc("uLightAmbient");
    u.lightPosition = loc("uLightPosition");
    u.lightDirection = loc("uLightDirection");
    u.lightAttenuation = loc("uLightAttenuation");
    u.lightSpot = loc("uLightSpot");
    u.pointSize = loc("uPointSize");
    u.clipPlanes = loc("ostrel_ClipPlane");
    return m_uniforms.emplace(program, u).first->second;
}

GLuint FixedFunction::program(const DeviceState& state, const VertexInputs& inputs,
                              const std::array<GLenum, 8>& stageTargets, bool srgbWrite, GLState& gl,
                              const ProgramUniforms** uniforms) {
    const Key key = makeKey(state, inputs, stageTargets, srgbWrite);
    auto it = m_programs.find(key.words);
    GLuint p = 0;
    if (it != m_programs.end()) {
        p = it->second;
    } else {
        for (const auto& f : m_failed) {
            if (f == key.words) {
                return 0;
            }
        }
        p = linkProgram(vertexSource(state, inputs, key), fragmentSource(state, key, stageTargets));
        if (!p) {
            m_failed.push_back(key.words);
            return 0;
        }
        m_programs.emplace(key.words, p);
        // Samplers of stage i read unit i.
        gl.useProgram(p);
        for (size_t i = 0; i < key.stages; ++i) {
            const GLint l = glGetUniformLocation(p, ("uStage" + std::to_string(i)).c_str());
            if (l >= 0) {
                glUniform1i(l, GLint(i));
            }
        }
    }
    if (uniforms) {
        *uniforms = &uniformsOf(p);
    }
    return p;
}

} // namespace d3d9
