// Drawing: vertex layouts from FVF codes and declarations, render states to
// GL, textures and samplers, the fixed-function or effect program, the draw.

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/GLState.h"
#include "platform/d3d9/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace d3d9 {

// One vertex attribute as glVertexAttribPointer needs it. Both ways of finding its slot are kept:
// the fixed location for fixed-function draws, and usage with usageIndex so that an effect program
// can be asked for its own location.
struct VertexElement {
    int location; // fixed location (GLState.h), -1 for usages without one
    GLint components; // GL_BGRA for D3DCOLOR
    GLenum type;
    bool normalized;
    // Bytes from the start of a vertex within its stream; drawCore adds the stream's own offset to
    // it.
    UINT offset;
    UINT stream;
    BYTE usage;
    BYTE usageIndex;
};

// All that a draw call hands to drawCore besides the device state: the vertex layout, the GL
// buffers behind each stream and the index source. Each Draw method fills one on its stack, so the
// UP draws can point it at the streaming buffers while the device's own stream bindings are
// cleared.
struct DrawSetup {
    std::vector<VertexElement> elements;
    // Filled alongside elements by addElement and the layout functions; the fixed-function program
    // is chosen from it, and its pretransformed flag also decides whether clip planes apply.
    VertexInputs inputs;
    // GL buffer names by stream. A zero means the stream has no data, and drawCore skips the
    // elements that read from it.
    std::array<GLuint, kMaxStreams> buffers{};
    std::array<size_t, kMaxStreams> offsets{};
    std::array<UINT, kMaxStreams> strides{};
    bool indexed = false;
    GLuint indexBuffer = 0;
    GLenum indexType = GL_UNSIGNED_SHORT;
    // Byte offset into the index buffer, not an index count; it is passed to GL as the indices
    // pointer.
    size_t indexOffset = 0;
    // Added by GL to each index before the vertex is fetched; used by indexed draws, while first
    // serves the others.
    GLint baseVertex = 0;
    GLint first = 0;
    // Instancing (indexed draws): how many times the geometry is drawn, and
    // per stream after how many instances its element advances (0: per vertex).
    UINT instances = 1;
    std::array<UINT, kMaxStreams> divisors{};
};

namespace {

// Appends one element and records what it means for the fixed-function program. Elements without a
// fixed location (-1) are appended too, because an effect program looks them up by usage in
// drawCore.
void addElement(DrawSetup& s, BYTE usage, BYTE usageIndex, GLint components, GLenum type, bool normalized,
                UINT offset, UINT stream) {
    const int location = fixedAttributeLocation(usage, usageIndex);
    s.elements.push_back(VertexElement{location, components, type, normalized, offset, stream, usage, usageIndex});
    VertexInputs& in = s.inputs;
    if (location == int(attrib::NORMAL)) {
        in.normal = true;
    } else if (location == int(attrib::COLOR0)) {
        in.color0 = true;
    } else if (location == int(attrib::COLOR1)) {
        in.color1 = true;
    } else if (location >= int(attrib::TEXCOORD0) && location < int(attrib::TEXCOORD0 + 8)) {
        const size_t i = size_t(location) - attrib::TEXCOORD0;
        // The count is the highest coordinate set seen plus one, so elements may come in any order
        // and leave gaps: sets 0 and 2 alone give a count of 3.
        in.texCoordCount = uint8_t(std::max<size_t>(in.texCoordCount, i + 1));
        // GL_BGRA is an enum value standing in the component count's place, so it has to be turned
        // into the real count of 4 here.
        in.texCoordSize[i] = uint8_t(components == GL_BGRA ? 4 : components);
    }
}

// The vertex layout an FVF code describes; false for codes without a position.
bool layoutFromFvf(DWORD fvf, DrawSetup& s) {
    // Running byte offset of the next component. The blocks below must stay in this order, since
    // an FVF vertex is packed in it without padding: XYZ, normal, diffuse and one 2D coordinate
    // set land at 0, 12, 24 and 28, 32 bytes in all.
    UINT off = 0;
    const DWORD pos = fvf & D3DFVF_POSITION_MASK;
    int betas = 0;
    switch (pos) {
    case D3DFVF_XYZ:
        addElement(s, D3DDECLUSAGE_POSITION, 0, 3, GL_FLOAT, false, off, 0);
        off += 12;
        break;
    case D3DFVF_XYZRHW:
        addElement(s, D3DDECLUSAGE_POSITIONT, 0, 4, GL_FLOAT, false, off, 0);
        s.inputs.pretransformed = true;
        off += 16;
        break;
    case D3DFVF_XYZW:
        addElement(s, D3DDECLUSAGE_POSITION, 0, 4, GL_FLOAT, false, off, 0);
        off += 16;
        break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5:
        addElement(s, D3DDECLUSAGE_POSITION, 0, 3, GL_FLOAT, false, off, 0);
        off += 12;
        // The XYZBn codes are two apart and start two above XYZRHW (4), so XYZB1 (6) gives 1 and
        // XYZB5 (14) gives 5.
        betas = int((pos - D3DFVF_XYZRHW) / 2); // XYZB1 carries one
        break;
    default:
        return false;
    }
    if (betas > 0) {
        // With either flag the last beta holds four packed bone indices instead of a weight. XYZB4
        // with UBYTE4 indices therefore has three weights at offset 12, the indices at 24 and the
        // next component at 28.
        const bool lastIsIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
        const int weights = lastIsIndices ? betas - 1 : betas;
        if (weights > 0) {
            // An attribute holds at most four components, so a fifth weight is not read, but the
            // offset still moves past all the weights to keep later components in place.
            addElement(s, D3DDECLUSAGE_BLENDWEIGHT, 0, std::min(weights, 4), GL_FLOAT, false, off, 0);
            off += UINT(weights) * 4;
        }
        if (lastIsIndices) {
            const bool color = (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
            addElement(s, D3DDECLUSAGE_BLENDINDICES, 0, color ? GL_BGRA : 4, GL_UNSIGNED_BYTE, false, off, 0);
            off += 4;
        }
    }
    if (fvf & D3DFVF_NORMAL) {
        addElement(s, D3DDECLUSAGE_NORMAL, 0, 3, GL_FLOAT, false, off, 0);
        off += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        addElement(s, D3DDECLUSAGE_PSIZE, 0, 1, GL_FLOAT, false, off, 0);
        off += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        addElement(s, D3DDECLUSAGE_COLOR, 0, GL_BGRA, GL_UNSIGNED_BYTE, true, off, 0);
        off += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        addElement(s, D3DDECLUSAGE_COLOR, 1, GL_BGRA, GL_UNSIGNED_BYTE, true, off, 0);
        off += 4;
    }
    // Capped at eight sets, the number that have a fixed location and a format field in the code.
    const DWORD count = std::min<DWORD>(8, (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    for (DWORD i = 0; i < count; ++i) {
        // Two bits per coordinate set from bit 16 up, and their values are not the sizes: 0 means
        // two floats, 1 three, 2 four and 3 one. For set 1 the field is bits 18 and 19; a value of
        // 1 there adds 12 bytes.
        const DWORD format = (fvf >> (16 + i * 2)) & 3;
        const GLint n = format == D3DFVF_TEXTUREFORMAT1   ? 1
                        : format == D3DFVF_TEXTUREFORMAT3 ? 3
                        : format == D3DFVF_TEXTUREFORMAT4 ? 4
                                                          : 2;
        addElement(s, D3DDECLUSAGE_TEXCOORD, BYTE(i), n, GL_FLOAT, false, off, 0);
        off += UINT(n) * 4;
    }
    return true;
}

// Translates each declaration element to a GL component count, type and normalisation, taking
// offsets and streams as declared. Returns whether a position with usage index 0 was found;
// without one the callers refuse the draw.
bool layoutFromDeclaration(const IDirect3DVertexDeclaration9& decl, DrawSetup& s) {
    bool position = false;
    // Every element is kept: the fixed-function pipeline reads those with a
    // fixed location, a program whichever its inputs name (binormals too).
    for (const D3DVERTEXELEMENT9& e : decl.elements()) {
        if ((e.Usage == D3DDECLUSAGE_POSITION || e.Usage == D3DDECLUSAGE_POSITIONT) && e.UsageIndex == 0) {
            position = true;
            s.inputs.pretransformed = e.Usage == D3DDECLUSAGE_POSITIONT;
        }
        GLint n = 0;
        GLenum type = GL_FLOAT;
        bool norm = false;
        switch (e.Type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4:
            // The four float types are consecutive, so the distance from FLOAT1 plus one is the
            // component count: FLOAT3 gives 3.
            n = e.Type - D3DDECLTYPE_FLOAT1 + 1;
            break;
        case D3DDECLTYPE_D3DCOLOR:
            n = GL_BGRA, type = GL_UNSIGNED_BYTE, norm = true;
            break;
        case D3DDECLTYPE_UBYTE4:
            n = 4, type = GL_UNSIGNED_BYTE;
            break;
        case D3DDECLTYPE_UBYTE4N:
            n = 4, type = GL_UNSIGNED_BYTE, norm = true;
            break;
        case D3DDECLTYPE_SHORT2:
        case D3DDECLTYPE_SHORT4:
            n = e.Type == D3DDECLTYPE_SHORT2 ? 2 : 4, type = GL_SHORT;
            break;
        case D3DDECLTYPE_SHORT2N:
        case D3DDECLTYPE_SHORT4N:
            n = e.Type == D3DDECLTYPE_SHORT2N ? 2 : 4, type = GL_SHORT, norm = true;
            break;
        case D3DDECLTYPE_USHORT2N:
        case D3DDECLTYPE_USHORT4N:
            n = e.Type == D3DDECLTYPE_USHORT2N ? 2 : 4, type = GL_UNSIGNED_SHORT, norm = true;
            break;
        case D3DDECLTYPE_UDEC3:
            // GL accepts packed 10-10-10-2 data only with a size of four (or GL_BGRA), so the
            // count is 4 although the type carries three values.
            n = 4, type = GL_UNSIGNED_INT_2_10_10_10_REV;
            break;
        case D3DDECLTYPE_DEC3N:
            n = 4, type = GL_INT_2_10_10_10_REV, norm = true;
            break;
        case D3DDECLTYPE_FLOAT16_2:
        case D3DDECLTYPE_FLOAT16_4:
            n = e.Type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4, type = GL_HALF_FLOAT;
            break;
        default:
            // Skips this element and goes on with the next one; types without a translation do not
            // fail the whole layout.
            continue;
        }
        addElement(s, e.Usage, e.UsageIndex, n, type, norm, e.Offset, e.Stream);
    }
    return position;
}

// Direct3D's comparison codes run from 1 to 8, so entry 0 is padding that makes the code the
// index. Anything above 8 passes always.
GLenum glCompare(DWORD f) {
    static const GLenum t[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? t[f] : GL_ALWAYS;
}

// The names cross over: Direct3D's INCRSAT and DECRSAT saturate, which is plain GL_INCR and
// GL_DECR, while its INCR and DECR wrap round and need the _WRAP forms. Unknown codes keep the
// stored value.
GLenum glStencilOpOf(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// Covers the single factors; the two BOTH modes have to go through blendPair first, since here
// they would fall to the default of GL_ONE.
GLenum glBlendFactor(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Source and destination factors, with the two "both" modes that set both.
void blendPair(DWORD src, DWORD dst, GLenum& s, GLenum& d) {
    // The BOTH modes are given in the source factor and override the destination, so dst is not
    // looked at in these two branches.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        s = GL_SRC_ALPHA;
        d = GL_ONE_MINUS_SRC_ALPHA;
        return;
    }
    if (src == D3DBLEND_BOTHINVSRCALPHA) {
        s = GL_ONE_MINUS_SRC_ALPHA;
        d = GL_SRC_ALPHA;
        return;
    }
    s = glBlendFactor(src);
    d = glBlendFactor(dst);
}

GLenum glBlendOp(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Unpacks a D3DCOLOR (0xAARRGGBB) to red, green, blue, alpha in 0 to 1. For example 0x80FF4000
// gives 1.0, 0.251, 0.0 and 0.502.
std::array<float, 4> colorOf(D3DCOLOR c) {
    return {float((c >> 16) & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f, float(c & 0xFF) / 255.f,
            float(c >> 24) / 255.f};
}

// Translates the render states to GL through the GLState object on each draw. Where a feature is
// off, its parameters are left alone, because GL ignores them until it is enabled again, and that
// draw sets them afresh. The caller may narrow the scissor afterwards, so it has to run first.
void applyRenderStates(GLState& gl, const DeviceState& s) {
    const auto& rs = s.renderStates;
    // Blending; without separate alpha blending the alpha channel uses the colour factors.
    gl.enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        GLenum sc, dc, sa, da;
        blendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], sc, dc);
        GLenum eqc = glBlendOp(rs[D3DRS_BLENDOP]);
        GLenum eqa = eqc;
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            blendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], sa, da);
            eqa = glBlendOp(rs[D3DRS_BLENDOPALPHA]);
        } else {
            sa = sc;
            da = dc;
        }
        gl.blendFunc(sc, dc, sa, da);
        gl.blendEquation(eqc, eqa);
        gl.blendColor(colorOf(rs[D3DRS_BLENDFACTOR]));
    }
    gl.colorMask(0, rs[D3DRS_COLORWRITEENABLE]);
    gl.colorMask(1, rs[D3DRS_COLORWRITEENABLE1]);
    gl.colorMask(2, rs[D3DRS_COLORWRITEENABLE2]);
    gl.colorMask(3, rs[D3DRS_COLORWRITEENABLE3]);

    gl.enable(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != D3DZB_FALSE);
    gl.depthFunc(glCompare(rs[D3DRS_ZFUNC]));
    gl.depthMask(rs[D3DRS_ZWRITEENABLE] != 0);

    gl.enable(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0);
    if (rs[D3DRS_STENCILENABLE]) {
        const GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xFF);
        // Clockwise triangles are Direct3D's front faces; GL sees them as its front faces too.
        gl.stencilFunc(GL_FRONT, glCompare(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
        gl.stencilOp(GL_FRONT, glStencilOpOf(rs[D3DRS_STENCILFAIL]), glStencilOpOf(rs[D3DRS_STENCILZFAIL]),
                     glStencilOpOf(rs[D3DRS_STENCILPASS]));
        // Without two-sided mode the back faces take the same functions and operations as the
        // front ones. Both sides must be set, because GL keeps separate state for each and would
        // otherwise use what an earlier two-sided draw left.
        const bool two = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        gl.stencilFunc(GL_BACK, glCompare(rs[two ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                       rs[D3DRS_STENCILMASK]);
        gl.stencilOp(GL_BACK, glStencilOpOf(rs[two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                     glStencilOpOf(rs[two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                     glStencilOpOf(rs[two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        gl.stencilMask(GL_FRONT_AND_BACK, rs[D3DRS_STENCILWRITEMASK] & 0xFF);
    }

    // With the upper-left origin GL sees Direct3D's clockwise triangles as clockwise too.
    gl.frontFace(GL_CW);
    switch (rs[D3DRS_CULLMODE]) {
    // Direct3D names the winding to remove, GL the face. Clockwise is front here, so culling CW
    // removes front faces and culling CCW back faces.
    case D3DCULL_CW:
        gl.enable(GL_CULL_FACE, true);
        gl.cullFace(GL_FRONT);
        break;
    case D3DCULL_CCW:
        gl.enable(GL_CULL_FACE, true);
        gl.cullFace(GL_BACK);
        break;
    default:
        gl.enable(GL_CULL_FACE, false);
        break;
    }
    switch (rs[D3DRS_FILLMODE]) {
    case D3DFILL_POINT:
        gl.polygonMode(GL_POINT);
        break;
    case D3DFILL_WIREFRAME:
        gl.polygonMode(GL_LINE);
        break;
    default:
        gl.polygonMode(GL_FILL);
        break;
    }
    // Both states hold the bits of a float inside a DWORD, so they are reinterpreted rather than
    // converted.
    const float bias = asFloat(rs[D3DRS_DEPTHBIAS]);
    const float slope = asFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    gl.enable(GL_POLYGON_OFFSET_FILL, bias != 0.f || slope != 0.f);
    if (bias != 0.f || slope != 0.f) {
        // Direct3D's bias is a depth value, while GL counts in smallest depth steps. The factor is
        // 2^24, the steps of a 24-bit depth buffer, so a bias of 0.0001 becomes about 1678 units.
        // The slope factor carries over unchanged.
        gl.polygonOffset(slope, bias * 16777216.f);
    }
    // sRGB writes are the programs' work (see srgbWriteMask): GL's own
    // conversion would need targets of an sRGB format.
    gl.enable(GL_FRAMEBUFFER_SRGB, false);

    gl.enable(GL_SCISSOR_TEST, rs[D3DRS_SCISSORTESTENABLE] != 0);
    if (rs[D3DRS_SCISSORTESTENABLE]) {
        const RECT& r = s.scissor;
        // An inverted rectangle becomes an empty one, which draws nothing; GL would reject a
        // negative width or height and keep the previous scissor.
        gl.scissor(r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top));
    }
    const D3DVIEWPORT9& vp = s.viewport;
    gl.viewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    gl.depthRange(vp.MinZ, vp.MaxZ);
}

// Row-major product for row vectors: v * mul(a, b) applies a first and then b. That is why callers
// pass world before view, and world-view before projection.
D3DMATRIX mul(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float v = 0.f;
            for (int k = 0; k < 4; ++k) {
                v += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = v;
        }
    }
    return r;
}

// The inverse transpose of the upper 3x3 (normals), laid out for a GLSL mat3 uploaded as is.
std::array<float, 9> normalMatrix(const D3DMATRIX& m) {
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32,
                i = m._33;
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    const float det = a * A + b * B + c * C;
    // A matrix that cannot be inverted, such as a scale of zero along one axis, gives an all-zero
    // result instead of infinities.
    const float k = det != 0.f ? 1.f / det : 0.f;
    // Row-vector convention: n' = n * inverse(M)^T; cofactor/det is that matrix.
    return {A * k, B * k, C * k, D * k, E * k, F * k, G * k, H * k, I * k};
}

// Uploads the material, the ambient colour and the first eight enabled lights, with positions and
// directions in view space. It writes to the current program, so drawCore must have called
// useProgram with the program that u describes.
void setLighting(const DeviceState& s, const ProgramUniforms& u) {
    // A negative location means the program has no such uniform. Without a light count it has no
    // lighting to feed, and the whole upload is skipped.
    if (u.lightCount < 0) {
        return;
    }
    auto vec4 = [](GLint loc, const D3DCOLORVALUE& c) {
        if (loc >= 0) {
            glUniform4f(loc, c.r, c.g, c.b, c.a);
        }
    };
    vec4(u.materialDiffuse, s.material.Diffuse);
    vec4(u.materialAmbient, s.material.Ambient);
    vec4(u.materialSpecular, s.material.Specular);
    vec4(u.materialEmissive, s.material.Emissive);
    if (u.materialPower >= 0) {
        glUniform1f(u.materialPower, s.material.Power);
    }
    if (u.globalAmbient >= 0) {
        const auto a = colorOf(s.renderStates[D3DRS_AMBIENT]);
        glUniform4f(u.globalAmbient, a[0], a[1], a[2], a[3]);
    }
    const D3DMATRIX& view = s.transforms[kTransformView];
    int n = 0;
    GLint types[8];
    // Room for eight lights, packed without gaps: four floats each for 32, three each for 24. The
    // limit of eight in the loop below must change together with these sizes.
    float dif[32], spe[32], amb[32], pos[24], dir[24], att[32], spot[24];
    for (const auto& entry : s.lights) {
        if (!entry.second.enabled || n >= 8) {
            continue;
        }
        const D3DLIGHT9& l = entry.second.light;
        types[n] = GLint(l.Type);
        const D3DCOLORVALUE* cs[3] = {&l.Diffuse, &l.Specular, &l.Ambient};
        float* outs[3] = {dif, spe, amb};
        for (int k = 0; k < 3; ++k) {
            outs[k][n * 4 + 0] = cs[k]->r;
            outs[k][n * 4 + 1] = cs[k]->g;
            outs[k][n * 4 + 2] = cs[k]->b;
            outs[k][n * 4 + 3] = cs[k]->a;
        }
        const D3DVECTOR& p = l.Position;
        const D3DVECTOR& d = l.Direction;
        for (int c = 0; c < 3; ++c) {
            // A point takes the view's translation row, a direction must not. With a view that
            // only moves by (0, 0, 5), a light at the origin goes to (0, 0, 5) while its direction
            // stays the same.
            pos[n * 3 + c] = p.x * view.m[0][c] + p.y * view.m[1][c] + p.z * view.m[2][c] + view.m[3][c];
            dir[n * 3 + c] = d.x * view.m[0][c] + d.y * view.m[1][c] + d.z * view.m[2][c];
        }
        att[n * 4 + 0] = l.Attenuation0;
        att[n * 4 + 1] = l.Attenuation1;
        att[n * 4 + 2] = l.Attenuation2;
        // A range of zero or less is replaced by nearly the largest float, so that no distance
        // reaches it.
        att[n * 4 + 3] = l.Range > 0.f ? l.Range : 3.4e38f;
        // Theta and Phi are the full angles of the inner and outer cone, while a test against the
        // axis needs half of each: a Phi of 90 degrees is stored as cos 45, about 0.707.
        spot[n * 3 + 0] = std::cos(l.Theta * 0.5f);
        spot[n * 3 + 1] = std::cos(l.Phi * 0.5f);
        spot[n * 3 + 2] = l.Falloff;
        ++n;
    }
    // Sent even when it is zero, or the program would go on using the count of an earlier draw.
    // The arrays below are sent for n entries only, so entries past that keep older values.
    glUniform1i(u.lightCount, n);
    if (n > 0) {
        if (u.lightType >= 0)
            glUniform1iv(u.lightType, n, types);
        if (u.lightDiffuse >= 0)
            glUniform4fv(u.lightDiffuse, n, dif);
        if (u.lightSpecular >= 0)
            glUniform4fv(u.lightSpecular, n, spe);
        if (u.lightAmbient >= 0)
            glUniform4fv(u.lightAmbient, n, amb);
        if (u.lightPosition >= 0)
            glUniform3fv(u.lightPosition, n, pos);
        if (u.lightDirection >= 0)
            glUniform3fv(u.lightDirection, n, dir);
        if (u.lightAttenuation >= 0)
            glUniform4fv(u.lightAttenuation, n, att);
        if (u.lightSpot >= 0)
            glUniform3fv(u.lightSpot, n, spot);
    }
}

// The GL primitive of a Direct3D one and its vertex count; false for an
// unknown type (GL_POINTS is 0, so the mode alone cannot say).
bool glPrimitive(D3DPRIMITIVETYPE type, UINT primitives, GLsizei& count, GLenum& mode) {
    // Lists use each vertex once, whereas strips and fans share them: four triangles take 12
    // vertices as a list and 6 as a strip or fan.
    switch (type) {
    case D3DPT_POINTLIST:
        count = GLsizei(primitives);
        mode = GL_POINTS;
        return true;
    case D3DPT_LINELIST:
        count = GLsizei(primitives * 2);
        mode = GL_LINES;
        return true;
    case D3DPT_LINESTRIP:
        count = GLsizei(primitives + 1);
        mode = GL_LINE_STRIP;
        return true;
    case D3DPT_TRIANGLELIST:
        count = GLsizei(primitives * 3);
        mode = GL_TRIANGLES;
        return true;
    case D3DPT_TRIANGLESTRIP:
        count = GLsizei(primitives + 2);
        mode = GL_TRIANGLE_STRIP;
        return true;
    case D3DPT_TRIANGLEFAN:
        count = GLsizei(primitives + 2);
        mode = GL_TRIANGLE_FAN;
        return true;
    default:
        count = 0;
        mode = 0;
        return false;
    }
}

} // namespace
} // namespace d3d9

// Returns the GL sampler object for a slot's sampler states, creating it the first time that
// combination is seen. The complete state array is the key, so slots with equal states share one
// object. An object is not changed after it is stored; a changed state leads to another key
// instead.
GLuint IDirect3DDevice9::samplerFor(DWORD slot) {
    const auto& ss = m_state->samplerStates[slot];
    std::vector<DWORD> key(ss.begin(), ss.end());
    auto it = m_samplers.find(key);
    if (it != m_samplers.end()) {
        return it->second;
    }
    GLuint s = 0;
    glGenSamplers(1, &s);
    auto wrap = [](DWORD a) -> GLint {
        switch (a) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE:
            return GL_MIRROR_CLAMP_TO_EDGE;
        default:
            return GL_REPEAT;
        }
    };
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(ss[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap(ss[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap(ss[D3DSAMP_ADDRESSW]));
    const auto border = d3d9::colorOf(ss[D3DSAMP_BORDERCOLOR]);
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border.data());
    const bool magLinear = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    // The filter codes rise from none and point to linear and anisotropic, so this comparison
    // counts anisotropic as linear. Its degree is set separately below.
    const bool minLinear = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    // GL folds the filter within a level and the one between levels into a single value. With no
    // mip filter this plain one stays, and only the base level is sampled.
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (ss[D3DSAMP_MIPFILTER] == D3DTEXF_POINT) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else if (ss[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR) {
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
    // Direct3D's MAXMIPLEVEL is the largest level allowed, that is the lowest level number, so it
    // maps to GL's minimum LOD: a value of 2 keeps levels 0 and 1 out of use.
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(ss[D3DSAMP_MAXMIPLEVEL]));
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, d3d9::asFloat(ss[D3DSAMP_MIPMAPLODBIAS]));
    if ((ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC) &&
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        // GL rejects an anisotropy below 1, hence the lower bound.
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            float(std::max<DWORD>(1, ss[D3DSAMP_MAXANISOTROPY])));
    }
    m_samplers.emplace(std::move(key), s);
    return s;
}

// Tells whether the alpha test can change the picture. It returns false when the test is off or
// passes everything, and also when the texels it would drop are blended to no effect anyway. Each
// condition that cannot be shown to hold returns true, which keeps the test, so new cases should
// fall on that side.
bool IDirect3DDevice9::alphaTestMatters() const {
    const auto& rs = m_state->renderStates;
    const DWORD func = rs[D3DRS_ALPHAFUNC];
    if (!rs[D3DRS_ALPHATESTENABLE] || func == D3DCMP_ALWAYS) {
        return false;
    }
    // Only texels of alpha 0 fail.
    const DWORD ref = rs[D3DRS_ALPHAREF] & 0xFF;
    // Three ways of writing the same test on 8-bit alpha: greater than 0, not equal to 0, and at
    // least 1. Each rejects 0 and passes 1 to 255.
    const bool dropsOnlyClear = ((func == D3DCMP_GREATER || func == D3DCMP_NOTEQUAL) && ref == 0) ||
                                (func == D3DCMP_GREATEREQUAL && ref == 1);
    if (!dropsOnlyClear) {
        return true;
    }
    // Such a texel blended by its alpha leaves colour and alpha as they were.
    if (!rs[D3DRS_ALPHABLENDENABLE] || rs[D3DRS_SRCBLEND] != D3DBLEND_SRCALPHA ||
        rs[D3DRS_DESTBLEND] != D3DBLEND_INVSRCALPHA || rs[D3DRS_BLENDOP] != D3DBLENDOP_ADD ||
        rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        return true;
    }
    // A texel that is invisible in colour would still write depth or stencil if the test did not
    // discard it, and so could hide what is drawn later.
    if (m_depthStencil && ((rs[D3DRS_ZENABLE] && rs[D3DRS_ZWRITEENABLE]) || rs[D3DRS_STENCILENABLE])) {
        return true;
    }
    // A wider target would keep the faint trace such a texel leaves.
    D3DSURFACE_DESC desc{};
    if (!drawsIntoFirstTargetOnly() || FAILED(m_renderTargets[0]->GetDesc(&desc))) {
        return true;
    }
    switch (desc.Format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        return false;
    default:
        return true;
    }
}

// Sends the user clip planes to the program and switches GL's clip distances to match. The current
// program must be the one u belongs to.
void IDirect3DDevice9::applyClipPlanes(const d3d9::ProgramUniforms& u, bool pretransformed) {
    using namespace d3d9;
    const DeviceState& s = *m_state;
    // Planes are in clip space for programs, in world space for the
    // fixed-function pipeline (whose program measures object-space
    // positions: the plane p becomes World x p). Pretransformed vertices and
    // programs that do not measure positions are not cut.
    DWORD active = 0;
    if (s.renderStates[D3DRS_CLIPPING] && u.clipPlanes >= 0 && !(pretransformed && !s.program)) {
        // The mask drops bits beyond the supported planes, so that bit i below corresponds to
        // plane i.
        active = s.renderStates[D3DRS_CLIPPLANEENABLE] & ((1u << kClipPlanes) - 1);
    }
    if (u.clipPlanes >= 0) {
        // Planes that are off measure zero everywhere (kept), so no driver
        // that holds on to a switched-off clip distance cuts with it.
        std::array<float, kClipPlanes * 4> planes{};
        const D3DMATRIX& w = s.transforms[kTransformWorld];
        for (size_t i = 0; i < kClipPlanes; ++i) {
            if (!((active >> i) & 1u)) {
                continue;
            }
            const auto& p = s.clipPlanes[i];
            for (size_t r = 0; r < 4; ++r) {
                // The world matrix is applied to the plane instead of to each vertex. With a world
                // that moves by 5 along x and the plane (1, 0, 0, -7), the last component becomes
                // 5 - 7 = -2: object x of at least 2 is kept, which is world x of at least 7.
                planes[i * 4 + r] = s.program ? p[r]
                                              : w.m[r][0] * p[0] + w.m[r][1] * p[1] + w.m[r][2] * p[2] +
                                                    w.m[r][3] * p[3];
            }
        }
        // Uniform values belong to the program and outlast the draw, so the last planes are
        // remembered with that program's uniforms and an unchanged set is not sent again.
        if (planes != u.lastClipPlanes) {
            glUniform4fv(u.clipPlanes, GLsizei(kClipPlanes), planes.data());
            u.lastClipPlanes = planes;
        }
    }
    for (size_t i = 0; i < kClipPlanes; ++i) {
        m_gl->enable(GLenum(GL_CLIP_DISTANCE0 + i), (active >> i) & 1u);
    }
}

// Bit i is set when render target i should receive sRGB-encoded colour. Targets 0 and 2 qualifying
// gives 5; the fixed-function path in drawCore uses bit 0 alone.
int32_t IDirect3DDevice9::srgbWriteMask() const {
    if (!m_state->renderStates[D3DRS_SRGBWRITEENABLE]) {
        return 0;
    }
    // Direct3D converts for the formats of eight bits a colour channel and
    // ignores the state for the others.
    int32_t mask = 0;
    for (size_t i = 0; i < m_renderTargets.size(); ++i) {
        if (m_renderTargets[i] && d3d9::isSrgbWritable(m_renderTargets[i]->m_desc.Format)) {
            mask |= int32_t(1) << i;
        }
    }
    return mask;
}

// The common end of the four Draw methods. It binds the targets, sets the render states, textures,
// program and uniforms, then the vertex attributes, and issues the GL call. The setup must already
// hold uploaded buffers, and the GL context must be current; each caller sees to both.
HRESULT IDirect3DDevice9::drawCore(D3DPRIMITIVETYPE type, UINT primitiveCount, const d3d9::DrawSetup& setup) {
    using namespace d3d9;
    GLsizei count = 0;
    GLenum mode = 0;
    if (!glPrimitive(type, primitiveCount, count, mode)) {
        return D3DERR_INVALIDCALL;
    }
    // A lost device accepts the draw and does nothing, so the caller sees success.
    if (count == 0 || m_lost) {
        return D3D_OK;
    }
    if (!bindRenderTargets()) {
        return D3DERR_INVALIDCALL;
    }
    const DeviceState& s = *m_state;
    applyRenderStates(*m_gl, s);
    // The area to draw in starts as the whole back buffer, or the scissor rectangle if one is on.
    // It has to come after applyRenderStates, which sets the scissor from the state alone and
    // would overwrite the narrower one.
    RECT area{0, 0, LONG(m_pp.BackBufferWidth), LONG(m_pp.BackBufferHeight)};
    if (s.renderStates[D3DRS_SCISSORTESTENABLE]) {
        area = s.scissor;
    }
    if (clipToBackBuffer(area)) {
        m_gl->enable(GL_SCISSOR_TEST, true);
        m_gl->scissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
    }

    // Textures and samplers: stage/sampler i on unit i.
    std::array<GLenum, 8> targets{};
    const size_t units = s.program ? D3D_MAX_SAMPLERS : D3D_MAX_TEXTURE_STAGES;
    for (size_t i = 0; i < units; ++i) {
        IDirect3DBaseTexture9* t = s.textures[i];
        // A texture the draw writes into is not prepared for sampling (its
        // mip chain would be rebuilt on every draw into it).
        const GLuint current = t ? t->currentGlName() : 0;
        const bool feedback = current && isAttachedForDrawing(current);
        GLuint name = t && !feedback ? t->prepareForDraw() : current;
        // The name is checked again because prepareForDraw may return a different one from the
        // name seen before it.
        if (name && (feedback || isAttachedForDrawing(name))) {
            // A texture the same draw writes into reads as empty instead of
            // feeding back into itself, which GL leaves undefined.
            if (!m_feedbackReported) {
                m_feedbackReported = true;
                std::fprintf(stderr,
                             "ERROR a texture is sampled while it is the render target; it reads as black\n");
            }
            name = 0;
        }
        if (name && s.samplerStates[i][D3DSAMP_SRGBTEXTURE]) {
            // The texture seen through an sRGB format: texels are read back
            // to linear values before filtering. Formats without such a view
            // read as they are, as Direct3D ignores the state for them.
            if (const GLuint view = t->srgbView()) {
                name = view;
            }
        }
        if (!name) {
            // An effect sampling an empty stage reads black, as on Direct3D,
            // not whatever texture that unit held before.
            if (s.program) {
                m_gl->bindTexture(GLuint(i), GL_TEXTURE_2D, 0);
                m_gl->bindTexture(GLuint(i), GL_TEXTURE_CUBE_MAP, 0);
                m_gl->bindTexture(GLuint(i), GL_TEXTURE_3D, 0);
            }
            continue;
        }
        const GLenum target = t->glTarget();
        if (i < targets.size()) {
            targets[i] = target;
        }
        m_gl->bindTexture(GLuint(i), target, name);
        m_gl->bindSampler(GLuint(i), samplerFor(DWORD(i)));
    }

    // The program.
    GLuint program = 0;
    const ProgramUniforms* u = nullptr;
    if (s.program) {
        program = s.program->glProgramFor(*this);
        if (program) {
            u = &m_fixedFunction->uniformsOf(program);
        }
    } else {
        program = m_fixedFunction->program(s, setup.inputs, targets, (srgbWriteMask() & 1) != 0, *m_gl, &u);
    }
    if (!program || !u) {
        return D3DERR_INVALIDCALL;
    }
    // Compared before useProgram, which changes the current program and would hide the switch from
    // the count.
    if (m_gl->program() != program) {
        ++m_stats.programSwitches;
    }
    m_gl->useProgram(program);
    const D3DVIEWPORT9& vp = s.viewport;
    if (u->viewport >= 0) {
        glUniform4f(u->viewport, float(vp.X), float(vp.Y), float(std::max<DWORD>(1, vp.Width)),
                    float(std::max<DWORD>(1, vp.Height)));
    }
    if (u->depthRange >= 0) {
        glUniform2f(u->depthRange, vp.MinZ, vp.MaxZ);
    }
    applyClipPlanes(*u, setup.inputs.pretransformed);
    if (!s.program) {
        // These matrices are for row vectors and stored by rows. Sent without transposing, GL
        // reads the rows as columns, so matrix times column vector in the program gives the same
        // result as vector times matrix in Direct3D.
        const D3DMATRIX worldView = mul(s.transforms[kTransformWorld], s.transforms[kTransformView]);
        const D3DMATRIX wvp = mul(worldView, s.transforms[kTransformProjection]);
        if (u->worldViewProj >= 0) {
            glUniformMatrix4fv(u->worldViewProj, 1, GL_FALSE, &wvp.m[0][0]);
        }
        if (u->worldView >= 0) {
            glUniformMatrix4fv(u->worldView, 1, GL_FALSE, &worldView.m[0][0]);
        }
        if (u->normalMatrix >= 0) {
            const auto nm = normalMatrix(worldView);
            glUniformMatrix3fv(u->normalMatrix, 1, GL_FALSE, nm.data());
        }
        if (u->texMatrix >= 0) {
            // Eight matrices in one upload, which relies on the texture transforms lying next to
            // each other in the transforms array.
            glUniformMatrix4fv(u->texMatrix, 8, GL_FALSE, &s.transforms[kTransformTexture].m[0][0]);
        }
        if (u->textureFactor >= 0) {
            const auto f = colorOf(s.renderStates[D3DRS_TEXTUREFACTOR]);
            glUniform4f(u->textureFactor, f[0], f[1], f[2], f[3]);
        }
        if (u->alphaRef >= 0) {
            // Sent on the 0 to 255 scale, unlike the colours, which are divided by 255.
            glUniform1f(u->alphaRef, float(s.renderStates[D3DRS_ALPHAREF] & 0xFF));
        }
        if (u->stageConstant >= 0) {
            float c[32];
            for (size_t i = 0; i < 8; ++i) {
                const auto v = colorOf(s.stageStates[i][D3DTSS_CONSTANT]);
                std::memcpy(c + i * 4, v.data(), sizeof(float) * 4);
            }
            glUniform4fv(u->stageConstant, 8, c);
        }
        if (u->pointSize >= 0) {
            glUniform1f(u->pointSize, asFloat(s.renderStates[D3DRS_POINTSIZE]));
        }
        setLighting(s, *u);
    } else {
        s.program->onDraw(*this);
    }

    // Vertex attributes.
    m_gl->bindVertexArray(m_vertexArray);
    // Attribute locations this draw feeds, one bit each; it serves to catch duplicates and, after
    // the loop, to find which arrays to switch.
    uint32_t enabled = 0;
    for (const VertexElement& e : setup.elements) {
        const GLuint buffer = setup.buffers[e.stream];
        if (!buffer) {
            continue;
        }
        // A program places its inputs itself; an element it does not read is left out.
        const int location = s.program ? s.program->attributeLocation(e.usage, e.usageIndex) : e.location;
        // If two elements lead to the same location, the first in the layout wins and later ones
        // are dropped.
        if (location < 0 || location >= int(attrib::COUNT) || (enabled & (1u << location))) {
            continue;
        }
        const GLuint loc = GLuint(location);
        // glVertexAttribPointer records the buffer bound at the time of the call, so the binding
        // has to come before it for each element.
        m_gl->bindBuffer(GL_ARRAY_BUFFER, buffer);
        const auto* ptr = reinterpret_cast<const void*>(uintptr_t(setup.offsets[e.stream] + e.offset));
        glVertexAttribPointer(loc, e.components, e.type, e.normalized ? GL_TRUE : GL_FALSE,
                              GLsizei(setup.strides[e.stream]), ptr);
        const GLuint divisor = setup.divisors[e.stream];
        // The divisor stays with the attribute in the vertex array between draws. A later draw
        // without instancing has divisor 0 here and so resets what an instanced one left.
        if (m_attribDivisors[loc] != divisor) {
            glVertexAttribDivisor(loc, divisor);
            m_attribDivisors[loc] = divisor;
        }
        enabled |= 1u << loc;
    }
    for (GLuint i = 0; i < attrib::COUNT; ++i) {
        const uint32_t bit = 1u << i;
        // All draws share one vertex array, so arrays enabled earlier stay on. Only the
        // differences are switched: going from locations 0, 1 and 2 to 0 and 2 disables 1.
        // m_enabledAttribs must match GL's real state for this to work.
        if ((enabled & bit) != (m_enabledAttribs & bit)) {
            if (enabled & bit) {
                glEnableVertexAttribArray(i);
            } else {
                glDisableVertexAttribArray(i);
            }
        }
    }
    m_enabledAttribs = enabled;

    if (setup.indexed) {
        // The element buffer binding is part of the vertex array, which is why it is set after
        // bindVertexArray. streamUpload keeps the same cached name up to date.
        if (m_boundElementBuffer != setup.indexBuffer) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, setup.indexBuffer);
            m_boundElementBuffer = setup.indexBuffer;
        }
        const auto* indices = reinterpret_cast<const void*>(setup.indexOffset);
        if (setup.instances == 1) {
            glDrawElementsBaseVertex(mode, count, setup.indexType, indices, setup.baseVertex);
        } else {
            glDrawElementsInstancedBaseVertex(mode, count, setup.indexType, indices, GLsizei(setup.instances),
                                              setup.baseVertex);
        }
    } else {
        glDrawArrays(mode, setup.first, count);
    }
    // Done after the draw for each bound target, so that its surface learns that GL has changed
    // the contents.
    for (IDirect3DSurface9* rt : m_renderTargets) {
        if (rt) {
            rt->onGLWrite();
        }
    }
    ++m_stats.draws;
    return D3D_OK;
}

// A vertex declaration takes precedence; the FVF code counts only when none is set. False means
// that the layout has no position and the draw is to be refused.
bool IDirect3DDevice9::vertexLayout(d3d9::DrawSetup& setup) {
    const d3d9::DeviceState& s = *m_state;
    if (s.declaration) {
        return d3d9::layoutFromDeclaration(*s.declaration, setup);
    }
    return d3d9::layoutFromFvf(s.fvf, setup);
}

// Appends data to a streaming buffer and returns the byte offset where it landed. The capacity and
// offset belong to the given buffer and are updated here, so each buffer needs its own pair. Data
// is copied before returning, and the caller's memory is free again afterwards.
size_t IDirect3DDevice9::streamUpload(uint32_t buffer, size_t& capacity, size_t& offset, const void* data,
                                      size_t size, GLenum target) {
    if (target == GL_ARRAY_BUFFER) {
        m_gl->bindBuffer(GL_ARRAY_BUFFER, buffer);
    } else {
        // Binding an element buffer changes the vertex array that is bound, so the device's own
        // must be bound first or another one would be altered.
        m_gl->bindVertexArray(m_vertexArray);
        if (m_boundElementBuffer != buffer) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
            m_boundElementBuffer = buffer;
        }
    }
    // Rounds up to the next multiple of 16: 100 becomes 112, and 112 stays.
    offset = (offset + 15) & ~size_t(15);
    // When the rest does not fit, the buffer gets new storage and writing starts at 0. GL keeps
    // the old storage alive for draws still queued. A request for 100000 bytes in a 65536-byte
    // stream raises the capacity to 200000.
    if (offset + size > capacity) {
        // 64 KiB holds the text of a busy screen, and a larger draw grows
        // the stream; the driver keeps a buffer this size for each stream.
        capacity = std::max<size_t>({capacity, size * 2, size_t(64) << 10});
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW); // orphan the old contents
        offset = 0;
    }
    // The range was not written since the stream was last orphaned, so no
    // queued draw reads it: written without waiting for them (a plain
    // sub-data upload makes a software rasteriser finish every draw that
    // uses the buffer first).
    void* into = glMapBufferRange(target, GLintptr(offset), GLsizeiptr(size),
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (into) {
        std::memcpy(into, data, size);
        glUnmapBuffer(target);
    } else {
        // If mapping fails, the ordinary upload puts the same bytes at the same offset, so the
        // result does not differ.
        glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    }
    const size_t at = offset;
    offset += size;
    return at;
}

// Draws from vertices in the caller's memory by copying them to the streaming buffer as stream 0.
// Other streams stay without a buffer, so declaration elements that refer to them are left out of
// the draw.
HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                          UINT stride) {
    if (!vertexData || stride == 0) {
        return D3DERR_INVALIDCALL;
    }
    makeCurrent();
    d3d9::DrawSetup setup;
    if (!vertexLayout(setup)) {
        return D3DERR_INVALIDCALL;
    }
    GLsizei count = 0;
    GLenum mode = 0;
    // The vertex count is needed here already to size the copy: two triangles of a list with a
    // stride of 20 take 6 * 20 = 120 bytes.
    if (!d3d9::glPrimitive(type, primitiveCount, count, mode)) {
        return D3DERR_INVALIDCALL;
    }
    if (count == 0) {
        return D3D_OK;
    }
    const size_t bytes = size_t(count) * stride;
    setup.buffers[0] = m_streamBuffer;
    setup.offsets[0] =
        streamUpload(m_streamBuffer, m_streamCapacity, m_streamOffset, vertexData, bytes, GL_ARRAY_BUFFER);
    setup.strides[0] = stride;
    // Direct3D unbinds stream 0 after a UP draw.
    d3d9::assignRef<IDirect3DVertexBuffer9>(m_state->streams[0].buffer, nullptr);
    m_state->streams[0].offset = m_state->streams[0].stride = 0;
    return drawCore(type, primitiveCount, setup);
}

// Like DrawPrimitiveUP, with the indices copied to a second streaming buffer. The base vertex
// stays 0, because the vertex copy starts at the caller's vertex 0 and the indices fit it
// unchanged.
HRESULT IDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                                 UINT primitiveCount, const void* indexData,
                                                 D3DFORMAT indexFormat, const void* vertexData, UINT stride) {
    if (!vertexData || !indexData || stride == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    makeCurrent();
    d3d9::DrawSetup setup;
    if (!vertexLayout(setup)) {
        return D3DERR_INVALIDCALL;
    }
    GLsizei count = 0;
    GLenum mode = 0;
    if (!d3d9::glPrimitive(type, primitiveCount, count, mode)) {
        return D3DERR_INVALIDCALL;
    }
    if (count == 0) {
        return D3D_OK;
    }
    // Copied from vertex 0 rather than from minVertexIndex, since the indices count from the start
    // of vertexData: a minimum of 10 with 20 vertices copies 30.
    const size_t vertexBytes = size_t(minVertexIndex + numVertices) * stride;
    setup.buffers[0] = m_streamBuffer;
    setup.offsets[0] = streamUpload(m_streamBuffer, m_streamCapacity, m_streamOffset, vertexData, vertexBytes,
                                    GL_ARRAY_BUFFER);
    setup.strides[0] = stride;
    const size_t indexSize = indexFormat == D3DFMT_INDEX16 ? 2 : 4;
    setup.indexed = true;
    setup.indexType = indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    setup.indexBuffer = m_streamIndexBuffer;
    setup.indexOffset = streamUpload(m_streamIndexBuffer, m_streamIndexCapacity, m_streamIndexOffset,
                                     indexData, size_t(count) * indexSize, GL_ELEMENT_ARRAY_BUFFER);
    d3d9::assignRef<IDirect3DVertexBuffer9>(m_state->streams[0].buffer, nullptr);
    d3d9::assignRef<IDirect3DIndexBuffer9>(m_state->indices, nullptr);
    return drawCore(type, primitiveCount, setup);
}

// Fills the setup from the bound vertex buffers, leaving unbound streams at zero. Stream 0 has to
// have a buffer; without it the result is false and the draw is refused.
bool IDirect3DDevice9::streamsFromState(d3d9::DrawSetup& setup) {
    for (size_t i = 0; i < d3d9::kMaxStreams; ++i) {
        const d3d9::StreamSource& st = m_state->streams[i];
        if (st.buffer) {
            setup.buffers[i] = st.buffer->prepareForDraw();
            setup.offsets[i] = st.offset;
            setup.strides[i] = st.stride;
        }
    }
    return setup.buffers[0] != 0;
}

// Draws from the bound streams without indices. Stream frequencies are not read here, so each
// element advances per vertex.
HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    makeCurrent();
    d3d9::DrawSetup setup;
    if (!vertexLayout(setup) || !streamsFromState(setup)) {
        return D3DERR_INVALIDCALL;
    }
    setup.first = GLint(startVertex);
    return drawCore(type, primitiveCount, setup);
}

// Draws with the bound index buffer, with instancing if the stream frequencies ask for it. The two
// unnamed arguments, the range of vertices used, are not needed, because the vertex buffers are
// used in place and nothing is copied by range.
HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT,
                                               UINT startIndex, UINT primitiveCount) {
    makeCurrent();
    d3d9::DrawSetup setup;
    if (!vertexLayout(setup) || !streamsFromState(setup) || !m_state->indices) {
        return D3DERR_INVALIDCALL;
    }
    const bool wide = m_state->indices->indexFormat() == D3DFMT_INDEX32;
    setup.indexed = true;
    setup.indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    setup.indexBuffer = m_state->indices->prepareForDraw();
    // From an index number to bytes: a start index of 100 is byte 200 with 16-bit indices and 400
    // with 32-bit ones.
    setup.indexOffset = size_t(startIndex) * (wide ? 4 : 2);
    setup.baseVertex = baseVertexIndex;
    // Instancing: the geometry's streams say how many instances
    // (D3DSTREAMSOURCE_INDEXEDDATA | count), the instance data's streams
    // after how many instances their element advances
    // (D3DSTREAMSOURCE_INSTANCEDATA | divider). Base vertex and the index
    // range apply to the geometry only.
    constexpr UINT kCount = ~(D3DSTREAMSOURCE_INDEXEDDATA | D3DSTREAMSOURCE_INSTANCEDATA);
    for (size_t i = 0; i < d3d9::kMaxStreams; ++i) {
        // A frequency with neither flag leaves the defaults of one instance and divisor 0, which
        // is an ordinary draw.
        const UINT f = m_state->streams[i].frequency;
        if (f & D3DSTREAMSOURCE_INDEXEDDATA) {
            setup.instances = f & kCount;
        } else if (f & D3DSTREAMSOURCE_INSTANCEDATA) {
            // A divider of 0 is raised to 1, because a divisor of 0 would make GL advance the
            // element per vertex.
            setup.divisors[i] = std::max<UINT>(1, f & kCount);
        }
    }
    // The instance count comes from the stream state and may be zero; there is then nothing to
    // draw, which is not an error.
    if (setup.instances == 0) {
        return D3D_OK;
    }
    return drawCore(type, primitiveCount, setup);
}
