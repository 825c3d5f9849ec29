/*
 * Keeps a CPU-side record of Direct3D 9 pipeline state and copies chosen parts of it between
 * records. A record gets its starting values from setDefaults, which first drops the references it
 * holds and then rewrites the rest. StateMask::forType picks the parts that belong to a kind of
 * state block, and copyState moves just those parts from one record to another. Textures, buffers
 * and declarations are counted references, so they change hands through assignRef, while the
 * shader program is a plain pointer. Float-valued states live in DWORD arrays as raw bits, which
 * asDword and asFloat convert.
 */
#include "platform/d3d9/DeviceState.h"

#include <cstring>

namespace d3d9 {

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0f. memcpy is used
// because reading a DWORD through a float pointer would break the aliasing rules.
float asFloat(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse of asFloat. asDword(1.f) is 0x3F800000, not 1, so a plain cast must not replace it.
DWORD asDword(float value) {
    DWORD d;
    std::memcpy(&d, &value, sizeof d);
    return d;
}

// Maps the sparse Direct3D transform numbers to the dense indices of DeviceState::transforms: view
// 0, projection 1, world 2 to 5, texture 6 to 13. The value for an unknown type, 14, is one past
// the end of the array, so it has to be checked before indexing.
size_t transformSlot(D3DTRANSFORMSTATETYPE type) {
    const DWORD t = type;
    if (t == D3DTS_VIEW) {
        return kTransformView;
    }
    if (t == D3DTS_PROJECTION) {
        return kTransformProjection;
    }
    if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) {
        return kTransformTexture + (t - D3DTS_TEXTURE0);
    }
    // World matrices are numbered from 256. Type 257 becomes slot 2 + 1 = 3, and 260 is already
    // out of range because only four are kept.
    if (t >= 256 && t < 256 + kWorldMatrices) {
        return kTransformWorld + (t - 256);
    }
    return kTransformCount;
}

// The member initialisers have set the pointers to null by now, so the release at the start of
// setDefaults finds nothing to drop.
DeviceState::DeviceState() {
    D3DPRESENT_PARAMETERS pp;
    setDefaults(pp);
}

DeviceState::~DeviceState() {
    releaseReferences();
}

// Each slot is null afterwards, so calling this again does nothing. The program pointer is left
// alone because the record holds no count on it.
void DeviceState::releaseReferences() {
    for (auto& t : textures) {
        // The template argument is spelled out because T cannot be deduced from nullptr.
        assignRef<IDirect3DBaseTexture9>(t, nullptr);
    }
    for (auto& s : streams) {
        assignRef<IDirect3DVertexBuffer9>(s.buffer, nullptr);
    }
    assignRef<IDirect3DIndexBuffer9>(indices, nullptr);
    assignRef<IDirect3DVertexDeclaration9>(declaration, nullptr);
}

void DeviceState::setDefaults(const D3DPRESENT_PARAMETERS& pp) {
    // This must come before the streams are overwritten below: assigning a fresh StreamSource
    // would lose the buffer pointer without releasing it.
    releaseReferences();
    // States not listed below keep this zero, which for switches such as D3DRS_ALPHABLENDENABLE
    // means off.
    renderStates.fill(0);
    auto rs = [this](D3DRENDERSTATETYPE s, DWORD v) { renderStates[s] = v; };
    // The one render state whose default depends on the present parameters: depth testing starts
    // on only when the device makes its own depth buffer.
    rs(D3DRS_ZENABLE, pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
    rs(D3DRS_FILLMODE, D3DFILL_SOLID);
    rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    rs(D3DRS_ZWRITEENABLE, TRUE);
    rs(D3DRS_LASTPIXEL, TRUE);
    rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rs(D3DRS_CULLMODE, D3DCULL_CCW);
    rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    // The fog, point size and tessellation values set through asDword are floats by definition, so
    // they are stored as bits and must be read back with asFloat.
    rs(D3DRS_FOGSTART, asDword(0.f));
    rs(D3DRS_FOGEND, asDword(1.f));
    rs(D3DRS_FOGDENSITY, asDword(1.f));
    rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
    rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    rs(D3DRS_CLIPPING, TRUE);
    rs(D3DRS_LIGHTING, TRUE);
    rs(D3DRS_COLORVERTEX, TRUE);
    rs(D3DRS_LOCALVIEWER, TRUE);
    rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
    rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
    rs(D3DRS_POINTSIZE, asDword(1.f));
    rs(D3DRS_POINTSIZE_MIN, asDword(1.f));
    rs(D3DRS_POINTSCALE_A, asDword(1.f));
    rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
    rs(D3DRS_POINTSIZE_MAX, asDword(64.f));
    rs(D3DRS_COLORWRITEENABLE, 0xF);
    rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    rs(D3DRS_POSITIONDEGREE, 3);
    rs(D3DRS_NORMALDEGREE, 1);
    rs(D3DRS_MINTESSELLATIONLEVEL, asDword(1.f));
    rs(D3DRS_MAXTESSELLATIONLEVEL, asDword(1.f));
    rs(D3DRS_ADAPTIVETESS_Z, asDword(1.f));
    rs(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
    rs(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
    rs(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    rs(D3DRS_COLORWRITEENABLE1, 0xF);
    rs(D3DRS_COLORWRITEENABLE2, 0xF);
    rs(D3DRS_COLORWRITEENABLE3, 0xF);
    rs(D3DRS_BLENDFACTOR, 0xFFFFFFFF);
    rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
    rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
    rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

    for (auto& s : samplerStates) {
        s.fill(0);
        s[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        s[D3DSAMP_MAXANISOTROPY] = 1;
    }
    for (size_t i = 0; i < stageStates.size(); ++i) {
        auto& t = stageStates[i];
        t.fill(0);
        // Only stage 0 starts active. A disabled colour operation at stage 1 ends the
        // fixed-function cascade there.
        t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts out reading the coordinate set of its own number, so stage 2 uses set
        // 2.
        t[D3DTSS_TEXCOORDINDEX] = DWORD(i);
        t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (auto& m : transforms) {
        // Clears the matrix and then fills the diagonal, so each transform starts as the identity;
        // an all-zero matrix would collapse the geometry.
        std::memset(&m, 0, sizeof m);
        m._11 = m._22 = m._33 = m._44 = 1.f;
    }
    viewport = D3DVIEWPORT9{};
    viewport.Width = pp.BackBufferWidth;
    viewport.Height = pp.BackBufferHeight;
    // The rectangle covers the whole back buffer, with right and bottom exclusive: 800 by 600
    // gives {0, 0, 800, 600}.
    scissor = RECT{0, 0, LONG(pp.BackBufferWidth), LONG(pp.BackBufferHeight)};
    material = D3DMATERIAL9{};
    lights.clear();
    for (auto& p : clipPlanes) {
        p.fill(0.f);
    }
    fvf = 0;
    for (auto& s : streams) {
        // The buffers are already null here; this resets offset and stride to 0 and the frequency
        // to 1.
        s = StreamSource{};
    }
    program = nullptr;
}

namespace {

// Render states that a pixel state block holds. D3DRS_SHADEMODE and the fog start, end and density
// are also in the vertex list, so both kinds of block carry them.
constexpr D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE,
    D3DRS_FILLMODE,
    D3DRS_SHADEMODE,
    D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL,
    D3DRS_SRCBLEND,
    D3DRS_DESTBLEND,
    D3DRS_ZFUNC,
    D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC,
    D3DRS_DITHERENABLE,
    D3DRS_ALPHABLENDENABLE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_STENCILENABLE,
    D3DRS_STENCILFAIL,
    D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC,
    D3DRS_STENCILREF,
    D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR,
    D3DRS_WRAP0,
    D3DRS_WRAP1,
    D3DRS_WRAP2,
    D3DRS_WRAP3,
    D3DRS_WRAP4,
    D3DRS_WRAP5,
    D3DRS_WRAP6,
    D3DRS_WRAP7,
    D3DRS_WRAP8,
    D3DRS_WRAP9,
    D3DRS_WRAP10,
    D3DRS_WRAP11,
    D3DRS_WRAP12,
    D3DRS_WRAP13,
    D3DRS_WRAP14,
    D3DRS_WRAP15,
    D3DRS_COLORWRITEENABLE,
    D3DRS_BLENDOP,
    D3DRS_SCISSORTESTENABLE,
    D3DRS_SLOPESCALEDEPTHBIAS,
    D3DRS_ANTIALIASEDLINEENABLE,
    D3DRS_TWOSIDEDSTENCILMODE,
    D3DRS_CCW_STENCILFAIL,
    D3DRS_CCW_STENCILZFAIL,
    D3DRS_CCW_STENCILPASS,
    D3DRS_CCW_STENCILFUNC,
    D3DRS_COLORWRITEENABLE1,
    D3DRS_COLORWRITEENABLE2,
    D3DRS_COLORWRITEENABLE3,
    D3DRS_BLENDFACTOR,
    D3DRS_SRGBWRITEENABLE,
    D3DRS_DEPTHBIAS,
    D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_SRCBLENDALPHA,
    D3DRS_DESTBLENDALPHA,
    D3DRS_BLENDOPALPHA,
};

// Render states that a vertex state block holds. A state missing from both lists is carried only
// by a D3DSBT_ALL block.
constexpr D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_CULLMODE,
    D3DRS_FOGENABLE,
    D3DRS_FOGCOLOR,
    D3DRS_FOGTABLEMODE,
    D3DRS_FOGSTART,
    D3DRS_FOGEND,
    D3DRS_FOGDENSITY,
    D3DRS_RANGEFOGENABLE,
    D3DRS_AMBIENT,
    D3DRS_COLORVERTEX,
    D3DRS_FOGVERTEXMODE,
    D3DRS_CLIPPING,
    D3DRS_LIGHTING,
    D3DRS_NORMALIZENORMALS,
    D3DRS_LOCALVIEWER,
    D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE,
    D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_VERTEXBLEND,
    D3DRS_CLIPPLANEENABLE,
    D3DRS_POINTSIZE,
    D3DRS_POINTSIZE_MIN,
    D3DRS_POINTSPRITEENABLE,
    D3DRS_POINTSCALEENABLE,
    D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B,
    D3DRS_POINTSCALE_C,
    D3DRS_MULTISAMPLEANTIALIAS,
    D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE,
    D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE,
    D3DRS_TWEENFACTOR,
    D3DRS_POSITIONDEGREE,
    D3DRS_NORMALDEGREE,
    D3DRS_MINTESSELLATIONLEVEL,
    D3DRS_MAXTESSELLATIONLEVEL,
    D3DRS_ADAPTIVETESS_X,
    D3DRS_ADAPTIVETESS_Y,
    D3DRS_ADAPTIVETESS_Z,
    D3DRS_ADAPTIVETESS_W,
    D3DRS_ENABLEADAPTIVETESSELLATION,
    D3DRS_SPECULARENABLE,
    D3DRS_SHADEMODE,
};

} // namespace

// Starts from an empty mask and adds the parts for the type. An unrecognised type returns the
// empty mask, with which copyState copies nothing.
StateMask StateMask::forType(D3DSTATEBLOCKTYPE type) {
    StateMask m;
    if (type == D3DSBT_ALL) {
        m.renderStates.set();
        for (auto& s : m.samplerStates) {
            s.set();
        }
        for (auto& t : m.stageStates) {
            t.set();
        }
        m.textures.set();
        m.transforms.set();
        m.viewport = m.scissor = m.material = m.lights = true;
        m.clipPlanes.set();
        m.vertexFormat = true;
        m.streams.set();
        m.indices = true;
        m.program = true;
        return m;
    }
    if (type == D3DSBT_PIXELSTATE) {
        for (D3DRENDERSTATETYPE s : kPixelRenderStates) {
            m.renderStates.set(s);
        }
        for (auto& s : m.samplerStates) {
            s.set();
            // Sampler states are split without overlap: the displacement map offset belongs to the
            // vertex block and the rest to the pixel block. Changing one side means changing the
            // other.
            s.reset(D3DSAMP_DMAPOFFSET);
        }
        for (auto& t : m.stageStates) {
            t.set();
            // Same split for the texture stages: coordinate index and transform flags go to the
            // vertex block.
            t.reset(D3DTSS_TEXCOORDINDEX);
            t.reset(D3DTSS_TEXTURETRANSFORMFLAGS);
        }
        return m;
    }
    if (type == D3DSBT_VERTEXSTATE) {
        for (D3DRENDERSTATETYPE s : kVertexRenderStates) {
            m.renderStates.set(s);
        }
        for (auto& s : m.samplerStates) {
            s.set(D3DSAMP_DMAPOFFSET);
        }
        for (auto& t : m.stageStates) {
            t.set(D3DTSS_TEXCOORDINDEX);
            t.set(D3DTSS_TEXTURETRANSFORMFLAGS);
        }
        m.lights = true;
        m.vertexFormat = true;
        return m;
    }
    return m;
}

namespace {
// Calls f with the index of every set bit. Effects save and restore their
// states around every pass, mostly a few bits of large sets: empty sets are
// skipped at once and full words at a time where the library can.
template <size_t N, class F> void forEachSet(const std::bitset<N>& bits, F&& f) {
    if (bits.none()) {
        return;
    }
#if defined(__GLIBCXX__)
    // _Find_first and _Find_next return N when no bit is left, which ends the loop. With bits 3
    // and 70 set, f runs for 3 and 70 without testing the positions between.
    for (size_t i = bits._Find_first(); i < N; i = bits._Find_next(i)) {
        f(i);
    }
#else
    for (size_t i = 0; i < N; ++i) {
        if (bits.test(i)) {
            f(i);
        }
    }
#endif
}
} // namespace

// Parts outside the mask keep their old value in the target. The order of the arguments alone
// decides whether this captures state or puts it back.
void copyState(DeviceState& to, const DeviceState& from, const StateMask& mask) {
    forEachSet(mask.renderStates, [&](size_t i) { to.renderStates[i] = from.renderStates[i]; });
    for (size_t s = 0; s < to.samplerStates.size(); ++s) {
        forEachSet(mask.samplerStates[s], [&](size_t i) { to.samplerStates[s][i] = from.samplerStates[s][i]; });
    }
    for (size_t s = 0; s < to.stageStates.size(); ++s) {
        forEachSet(mask.stageStates[s], [&](size_t i) { to.stageStates[s][i] = from.stageStates[s][i]; });
    }
    // assignRef adds the new reference before releasing the old one and does nothing when both are
    // the same.
    forEachSet(mask.textures, [&](size_t i) { assignRef(to.textures[i], from.textures[i]); });
    forEachSet(mask.transforms, [&](size_t i) { to.transforms[i] = from.transforms[i]; });
    if (mask.viewport) {
        to.viewport = from.viewport;
    }
    if (mask.scissor) {
        to.scissor = from.scissor;
    }
    if (mask.material) {
        to.material = from.material;
    }
    if (mask.lights) {
        // Replaces the whole map, so a light that exists only in the target disappears.
        to.lights = from.lights;
    }
    forEachSet(mask.clipPlanes, [&](size_t i) { to.clipPlanes[i] = from.clipPlanes[i]; });
    if (mask.vertexFormat) {
        to.fvf = from.fvf;
        // The FVF code and the declaration both describe the vertex layout, so they travel under
        // one mask bit and cannot end up from different records.
        assignRef(to.declaration, from.declaration);
    }
    // Copied field by field because assigning the whole struct would copy the buffer pointer
    // without counting it.
    forEachSet(mask.streams, [&](size_t i) {
        assignRef(to.streams[i].buffer, from.streams[i].buffer);
        to.streams[i].offset = from.streams[i].offset;
        to.streams[i].stride = from.streams[i].stride;
        to.streams[i].frequency = from.streams[i].frequency;
    });
    if (mask.indices) {
        assignRef(to.indices, from.indices);
    }
    if (mask.program) {
        to.program = from.program;
    }
}

} // namespace d3d9
