// Effects on a real device: passes draw with their GLSL and states, values
// reach the shaders, handles and conversions, pools, and device loss.

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "platform/d3dx9/EffectFormat.h"
#include "platform/win32/Window.h"

#include "tests/support/Device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The order and sizes have to match the vertex format set in drawQuad: four position floats, one
// packed colour, then one pair of texture coordinates, 28 bytes together. Reordering the fields
// would make the device read wrong values.
struct RuntimeVertex {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};

// A 16 x 16 back buffer; quads are drawn over all of it unless told otherwise.
class EffectRuntime : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests need not check the
    // device themselves.
    void SetUp() override { ASSERT_TRUE(m_headless.ok()); }

    // Returns null if creation fails, otherwise an effect whose one reference belongs to the
    // caller. The source is passed with its length, so the same helper takes the binary compiled
    // form, which may contain zero bytes.
    ID3DXEffect* create(const std::string& source, ID3DXEffectPool* pool = nullptr,
                        std::string* errors = nullptr) {
        ID3DXEffect* e = nullptr;
        ID3DXBuffer* err = nullptr;
        const HRESULT hr =
            D3DXCreateEffect(m_dev, source.data(), UINT(source.size()), nullptr, nullptr, 0, pool, &e, &err);
        // The buffer is released whether or not the caller asked for the text. If no buffer comes
        // back, the caller's string stays as it was.
        if (err) {
            if (errors) {
                *errors = static_cast<const char*>(err->GetBufferPointer());
            }
            err->Release();
        }
        if (hr < 0) {
            return nullptr;
        }
        return e;
    }

    // Direct3D 9 puts pixel centres at whole coordinates, so moving the corners by half a pixel
    // makes the quad cover whole pixels: x from 4 to 12 fills pixels 4 to 11. Texture coordinates
    // run from 0 to 1 over the quad, so a 2 x 2 texture on the full buffer gives each texel 8 x 8
    // pixels.
    void drawQuad(float x0 = 0, float y0 = 0, float x1 = 16, float y1 = 16, D3DCOLOR c = 0xFFFFFFFF) {
        const RuntimeVertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, c, 0, 0},
                                       {x1 - 0.5f, y0 - 0.5f, 0, 1, c, 1, 0},
                                       {x0 - 0.5f, y1 - 0.5f, 0, 1, c, 0, 1},
                                       {x1 - 0.5f, y1 - 0.5f, 0, 1, c, 1, 1}};
        m_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RuntimeVertex)), D3D_OK);
    }

    // Runs every pass of the current technique over the quad.
    void drawEffect(ID3DXEffect* e, float x0 = 0, float y0 = 0, float x1 = 16, float y1 = 16) {
        UINT passes = 0;
        // Flag 0 makes Begin save the device's states and End put them back, so a draw through
        // this helper leaves the states set by the test unchanged. A fatal failure leaves only
        // this helper, not the test that called it.
        ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(e->BeginPass(p), D3D_OK);
            drawQuad(x0, y0, x1, y1);
            ASSERT_EQ(e->EndPass(), D3D_OK);
        }
        ASSERT_EQ(e->End(), D3D_OK);
    }

    // Reads the whole back buffer for one pixel, which is affordable at 16 x 16. GetBackBuffer
    // adds a reference that has to be given back, or a later Reset would fail.
    D3DCOLOR pixel(int x, int y) {
        IDirect3DSurface9* bb = nullptr;
        m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
        std::vector<D3DCOLOR> px;
        UINT w = 0, h = 0;
        EXPECT_TRUE(m_dev->readPixels(bb, px, w, h));
        bb->Release();
        // Rows lie one after another, w pixels each. The checked access throws if the read failed
        // and returned nothing, instead of reading past the end.
        return px.at(size_t(y) * w + size_t(x));
    }

    // Creates a texture with a single level; the caller owns the reference. The texels are copied
    // in only for the managed pool, so with any other pool the contents are left unset.
    IDirect3DTexture9* texture(const std::vector<D3DCOLOR>& texels, UINT w, UINT h,
                               D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(m_dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, pool, &t, nullptr), D3D_OK);
        if (pool == D3DPOOL_MANAGED) {
            D3DLOCKED_RECT r;
            EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < h; ++y) {
                // Copied row by row because the pitch may be larger than the w * 4 bytes of a row.
                std::memcpy(static_cast<uint8_t*>(r.pBits) + y * UINT(r.Pitch), &texels[y * w], w * 4);
            }
            t->UnlockRect(0);
        }
        return t;
    }

    // Has to stay the first of these members: they are initialised in the order of declaration,
    // and the three pointers below are read from it. The fixture does not release those pointers.
    testsupport::HeadlessDevice m_headless{16, 16};
    HWND m_hwnd = m_headless.window();
    IDirect3D9* m_d3d = m_headless.direct3D();
    IDirect3DDevice9* m_dev = m_headless.device();
};

// A colour from a parameter, a tint from the vertex colour.
const char* kSolid = R"(
float4 g_Color : DIFFUSE = {1, 0, 0, 1};
vertexshader VS {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    layout(location = OSTREL_COLOR0) in vec4 inColor;
    out vec4 vColor;
    void main() { gl_Position = ostrelPretransformed(inPosition); vColor = inColor; }
}
pixelshader PS {
    in vec4 vColor;
    void main() { COLOR0 = g_Color * vColor; }
}
technique Solid { pass P0 { AlphaBlendEnable = false; VertexShader = VS; PixelShader = PS; } }
)";

TEST_F(EffectRuntime, APassDrawsWithItsShaderAndTheParameterValues) {
    ID3DXEffect* e = create(kSolid);
    ASSERT_NE(e, nullptr);
    // Black is the background, so a pixel still black shows that nothing was drawn there. The
    // quad's vertex colour is white, which leaves the parameter colour unchanged when the shader
    // multiplies the two.
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    drawEffect(e, 4, 4, 12, 12);
    EXPECT_EQ(pixel(4, 4), 0xFFFF0000u); // the default value
    EXPECT_EQ(pixel(11, 11), 0xFFFF0000u);
    EXPECT_EQ(pixel(3, 4), 0xFF000000u); // outside the quad
    EXPECT_EQ(pixel(12, 11), 0xFF000000u);

    const D3DXVECTOR4 blue(0, 0, 1, 1);
    ASSERT_EQ(e->SetVector("g_Color", &blue), D3D_OK);
    drawEffect(e);
    EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);

    // A value changed between BeginPass and the draw reaches the next draw after CommitChanges.
    UINT passes = 0;
    // Begin and BeginPass are called by hand because the value has to change while the pass is
    // open. CommitChanges must come after SetVector and before the draw; otherwise the draw could
    // still use the blue uploaded when the pass began.
    e->Begin(&passes, 0);
    e->BeginPass(0);
    const D3DXVECTOR4 green(0, 1, 0, 1);
    // The parameter is found by its semantic, written here in lower case although the effect
    // declares DIFFUSE.
    e->SetVector(e->GetParameterBySemantic(nullptr, "diffuse"), &green);
    e->CommitChanges();
    drawQuad();
    e->EndPass();
    e->End();
    EXPECT_EQ(pixel(8, 8), 0xFF00FF00u);
    // A count of 0 shows that the device and the draws kept no reference to the effect.
    EXPECT_EQ(e->Release(), 0u);
}

TEST_F(EffectRuntime, BeginSavesAndEndRestoresTheStatesThePassesSet) {
    ID3DXEffect* e = create(kSolid);
    ASSERT_NE(e, nullptr);
    // Set to the opposite of what the pass sets, so that both the change made by the pass and the
    // restoring are visible.
    m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    UINT passes = 0;
    e->Begin(&passes, 0);
    e->BeginPass(0);
    // Starts at the value that would fail the check, so a call that wrote nothing would be
    // noticed.
    DWORD blend = 1;
    m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, DWORD(FALSE));
    EXPECT_NE(m_dev->shaderProgram(), nullptr);
    e->EndPass();
    e->End();
    m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, DWORD(TRUE));
    // No program was set before Begin, so End has to restore none rather than leave the one used
    // by the pass.
    EXPECT_EQ(m_dev->shaderProgram(), nullptr);

    // Without saving, the pass's states stay.
    e->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    e->BeginPass(0);
    e->EndPass();
    e->End();
    m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    // The state set to TRUE before the test's first Begin is now FALSE for good, because with this
    // flag nothing was saved that End could restore.
    EXPECT_EQ(blend, DWORD(FALSE));
    EXPECT_EQ(e->Release(), 0u);
    EXPECT_EQ(m_dev->shaderProgram(), nullptr) << "a released effect leaves no program behind";
}

// The three techniques use the same two shaders and differ only in their states, so differences
// between their pictures come from the alpha test and blending. Point filtering and clamping keep
// the texels from mixing at their borders. The white default of g_Tint leaves the texture colours
// as they are.
const char* kTextured = R"(
texture g_Tex;
sampler2D s_Tex = sampler_state { Texture = <g_Tex>; MinFilter = Point; MagFilter = Point; MipFilter = None;
                                  AddressU = Clamp; AddressV = Clamp; };
float g_Ref = 128;
float4 g_Tint = {1, 1, 1, 1};
vertexshader VS {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUV;
    out vec2 vUV;
    void main() { gl_Position = ostrelPretransformed(inPosition); vUV = inUV; }
}
pixelshader PS {
    in vec2 vUV;
    void main() { COLOR0 = texture(s_Tex, vUV) * g_Tint; }
}
technique Plain { pass { AlphaBlendEnable = false; AlphaTestEnable = false; VertexShader = VS; PixelShader = PS; } }
technique Tested {
    pass { AlphaBlendEnable = false; AlphaTestEnable = true; AlphaFunc = GreaterEqual; AlphaRef = <g_Ref>;
           VertexShader = VS; PixelShader = PS; }
}
// Blended by alpha, the test dropping clear texels (as the sprites draw).
technique Blended {
    pass { AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; BlendOp = Add;
           AlphaTestEnable = true; AlphaFunc = Greater; AlphaRef = 0; VertexShader = VS; PixelShader = PS; }
}
)";

TEST_F(EffectRuntime, SamplersShowTheirTextureAndTheAlphaTestFollowsItsParameter) {
    ID3DXEffect* e = create(kTextured);
    ASSERT_NE(e, nullptr);
    // 2 x 2 texels: alpha 0x40, 0x80 / 0xC0, 0xFF.
    IDirect3DTexture9* t = texture({0x40FF0000, 0x8000FF00, 0xC00000FF, 0xFFFFFFFF}, 2, 2);
    ASSERT_EQ(e->SetTexture("g_Tex", t), D3D_OK);
    // GetTexture adds a reference, so the pointer is released again; the count check at the end of
    // the test would fail otherwise.
    IDirect3DBaseTexture9* got = nullptr;
    ASSERT_EQ(e->GetTexture("g_Tex", &got), D3D_OK);
    EXPECT_EQ(got, t);
    got->Release();

    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    // No technique has been chosen yet, so this uses the first one, Plain, which has the alpha
    // test off and shows all four texels.
    drawEffect(e);
    // The alpha byte is masked out because without blending the texel's own alpha is written to
    // the target too.
    EXPECT_EQ(pixel(3, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixel(12, 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixel(3, 12) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixel(12, 12) & 0xFFFFFF, 0xFFFFFFu);

    struct Case {
        float ref;
        bool shown[4];
    };
    // The alphas are 64, 128, 192 and 255 and the test is greater or equal. A reference of 128
    // therefore drops only the first texel and keeps the one that equals it, 200 leaves just the
    // last one, and 0 drops none.
    const Case cases[] = {
        {128, {false, true, true, true}}, {200, {false, false, false, true}}, {0, {true, true, true, true}}};
    ASSERT_EQ(e->SetTechnique("Tested"), D3D_OK);
    for (const Case& c : cases) {
        e->SetFloat("g_Ref", c.ref);
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
        drawEffect(e);
        const int xy[4][2] = {{3, 3}, {12, 3}, {3, 12}, {12, 12}};
        for (int i = 0; i < 4; ++i) {
            // Each texel has some colour and the background is black, so a non-zero colour means
            // that the texel was drawn.
            EXPECT_EQ((pixel(xy[i][0], xy[i][1]) & 0xFFFFFF) != 0, c.shown[i])
                << "ref " << c.ref << " texel " << i;
        }
    }
    DWORD alphaTest = 1;
    m_dev->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    EXPECT_EQ(alphaTest, DWORD(FALSE));
    // The effect goes first. The texture's count can reach 0 only when neither the effect nor a
    // device stage still holds it.
    EXPECT_EQ(e->Release(), 0u);
    EXPECT_EQ(t->Release(), 0u) << "the effect gave its texture reference back";
}

// A clear texel blended by its alpha changes nothing, so draws like that go
// without the test (a discarding shader costs a software rasteriser dearly);
// where the test decides what else is written it stays.
TEST_F(EffectRuntime, TheAlphaTestIsLeftOutOnlyWhereItCannotChangeAPixel) {
    using States = std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>>;
    // The baseline in which the test is not needed. It drops only alpha 0, and for such a texel
    // the blend gives source * 0 + target * 1, which is the target itself. Depth and stencil are
    // not written either, so nothing else could reveal the texel.
    const States blendingClearTexelsAway = {{D3DRS_ALPHATESTENABLE, TRUE},
                                            {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
                                            {D3DRS_ALPHAREF, 0},
                                            {D3DRS_ALPHABLENDENABLE, TRUE},
                                            {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                            {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                            {D3DRS_BLENDOP, D3DBLENDOP_ADD},
                                            {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
                                            {D3DRS_ZENABLE, D3DZB_TRUE},
                                            {D3DRS_ZWRITEENABLE, FALSE},
                                            {D3DRS_STENCILENABLE, FALSE}};
    struct Case {
        const char* what;
        // Applied on top of the baseline, so a case lists just the states that differ from it.
        States change;
        bool matters;
    };
    // Alpha in a texel of eight bits is a whole step, so "at least 1" drops the same texels as
    // "greater than 0". A reference of 1 also drops alpha 1, which blending would show faintly.
    // With the depth test off Direct3D writes no depth, so the write flag alone changes nothing.
    const Case cases[] = {
        {"clear texels blended away", {}, false},
        {"the test off", {{D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_ALPHABLENDENABLE, FALSE}}, false},
        {"a test that always passes", {{D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_ALPHAREF, 200}}, false},
        {"not equal to 0", {{D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL}}, false},
        {"at least 1", {{D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}, {D3DRS_ALPHAREF, 1}}, false},
        {"depth written without the depth test",
         {{D3DRS_ZENABLE, D3DZB_FALSE}, {D3DRS_ZWRITEENABLE, TRUE}},
         false},
        {"faint texels dropped too", {{D3DRS_ALPHAREF, 1}}, true},
        {"a test that never passes", {{D3DRS_ALPHAFUNC, D3DCMP_NEVER}}, true},
        {"opaque texels dropped", {{D3DRS_ALPHAFUNC, D3DCMP_LESS}, {D3DRS_ALPHAREF, 255}}, true},
        {"no blending", {{D3DRS_ALPHABLENDENABLE, FALSE}}, true},
        {"adding blend", {{D3DRS_DESTBLEND, D3DBLEND_ONE}}, true},
        {"alpha blended apart", {{D3DRS_SEPARATEALPHABLENDENABLE, TRUE}}, true},
        {"depth written", {{D3DRS_ZWRITEENABLE, TRUE}}, true},
        {"stencil", {{D3DRS_STENCILENABLE, TRUE}}, true},
    };
    // Depth and stencil are written only where a buffer takes them.
    for (const auto& [state, value] : blendingClearTexelsAway) {
        m_dev->SetRenderState(state, value);
    }
    // Both states would make the test matter, but no depth-stencil buffer is attached yet. This
    // check therefore has to come before SetDepthStencilSurface.
    m_dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    EXPECT_FALSE(m_dev->alphaTestMatters()) << "no depth-stencil buffer";
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(m_dev->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                               nullptr),
              D3D_OK);
    // The buffer stays attached to the end of the test, since the stencil draws further down need
    // it as well.
    ASSERT_EQ(m_dev->SetDepthStencilSurface(depth), D3D_OK);
    for (const Case& c : cases) {
        // The whole baseline is set again before each case, so that a state changed by one case
        // does not reach the next.
        for (const auto& [state, value] : blendingClearTexelsAway) {
            m_dev->SetRenderState(state, value);
        }
        for (const auto& [state, value] : c.change) {
            m_dev->SetRenderState(state, value);
        }
        EXPECT_EQ(m_dev->alphaTestMatters(), c.matters) << c.what;
    }
    // Into a target wider than eight bits such a texel leaves a trace.
    for (const auto& [state, value] : blendingClearTexelsAway) {
        m_dev->SetRenderState(state, value);
    }
    IDirect3DSurface9* wide = nullptr;
    ASSERT_EQ(m_dev->CreateRenderTarget(16, 16, D3DFMT_A16B16G16R16F, D3DMULTISAMPLE_NONE, 0, FALSE, &wide,
                                        nullptr),
              D3D_OK);
    IDirect3DSurface9* back = nullptr;
    // The back buffer's reference is kept while the other target is set, so that it can be put
    // back, and is released after that.
    m_dev->GetRenderTarget(0, &back);
    m_dev->SetRenderTarget(0, wide);
    EXPECT_TRUE(m_dev->alphaTestMatters()) << "a half-float target";
    m_dev->SetRenderTarget(0, back);
    back->Release();
    wide->Release();
    EXPECT_FALSE(m_dev->alphaTestMatters()) << "the back buffer again";

    // The pixels: a clear texel leaves the target and the stencil as they
    // were, drawn with and without stencil in turn, and each draw shows the
    // tint set just before it, whichever program of the pass draws.
    ID3DXEffect* e = create(kTextured);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->SetTechnique("Blended"), D3D_OK);
    // Draws plain white and is used further down to make the stencil marks visible.
    ID3DXEffect* solid = create(kSolid);
    ASSERT_NE(solid, nullptr);
    // The upper left texel is white with alpha 0, so it would stand out against the black
    // background if any of its colour were written. The other three are opaque and take on the
    // tint.
    IDirect3DTexture9* t = texture({0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 2, 2);
    ASSERT_EQ(e->SetTexture("g_Tex", t), D3D_OK);
    const D3DXVECTOR4 white(1, 1, 1, 1);
    ASSERT_EQ(solid->SetVector("g_Color", &white), D3D_OK);
    const D3DCOLOR tints[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    // Even rounds draw without stencil and odd rounds with it, so the answer about the alpha test
    // changes from draw to draw. The tint is different in each round, so a value left over from an
    // earlier round would show up as the wrong colour.
    for (int round = 0; round < 4; ++round) {
        const bool stencil = round % 2 == 1;
        const D3DCOLOR tint = tints[round];
        // The packed colour is split into channels from 0 to 1; 0x00FF00, for example, becomes (0,
        // 1, 0, 1). The tint's alpha stays 1 so that it does not change the texel's alpha.
        const D3DXVECTOR4 v(float((tint >> 16) & 0xFF) / 255.f, float((tint >> 8) & 0xFF) / 255.f,
                            float(tint & 0xFF) / 255.f, 1.f);
        ASSERT_EQ(e->SetVector("g_Tint", &v), D3D_OK);
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000,
                               1.f, 0),
                  D3D_OK);
        // The Blended technique sets none of the depth and stencil states, so the values given
        // here stay in force during its draw.
        m_dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        m_dev->SetRenderState(D3DRS_STENCILENABLE, stencil ? TRUE : FALSE);
        // The test accepts all pixels and writes 1 over the cleared 0. A texel dropped by the
        // alpha test gets no mark, while one merely blended away would still be marked.
        m_dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        m_dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
        m_dev->SetRenderState(D3DRS_STENCILREF, 1);
        drawEffect(e);
        EXPECT_EQ(pixel(3, 3) & 0xFFFFFF, 0u) << "round " << round;
        EXPECT_EQ(pixel(12, 12) & 0xFFFFFF, tint) << "round " << round;
        // Without stencil there are no marks to look at, so the colours alone decide.
        if (!stencil) {
            continue;
        }
        // Only the texels drawn marked the stencil.
        m_dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        m_dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        drawEffect(solid);
        EXPECT_EQ(pixel(3, 3) & 0xFFFFFF, 0u) << "round " << round;
        EXPECT_EQ(pixel(12, 3) & 0xFFFFFF, 0xFFFFFFu) << "round " << round;
        m_dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    }
    EXPECT_EQ(solid->Release(), 0u);
    EXPECT_EQ(e->Release(), 0u);
    t->Release();
    // The device holds its own reference to the surface, so it is detached before the test gives
    // up the last one.
    m_dev->SetDepthStencilSurface(nullptr);
    depth->Release();
}

// Has one parameter for each kind of value the test converts, with g_M and g_M43 left without
// initial values. The pass names no shaders, so it changes only a device state.
const char* kValues = R"(
float g_F < string Unit = "m"; int Order = 2; > = 1.5;
int g_I = -3;
bool g_B = true;
float3 g_V : POSITION = {1, 2, 3};
float4x4 g_M : WorldViewProjection;
float4x3 g_M43;
float4 g_A[3] = {1,1,1,1, 2,2,2,2, 3,3,3,3};
int2 g_I2[2];
string g_S = "eins";
technique T < float Scale = 0.25; > { pass P0 < string Kind = "post"; > { ZEnable = false; } }
)";

TEST_F(EffectRuntime, HandlesNamesAndConversions) {
    ID3DXEffect* e = create(kValues);
    ASSERT_NE(e, nullptr);
    D3DXEFFECT_DESC ed;
    ASSERT_EQ(e->GetDesc(&ed), D3D_OK);
    // Annotations are not counted as parameters; the nine are the variables at the top level.
    EXPECT_EQ(ed.Parameters, 9u);
    EXPECT_EQ(ed.Techniques, 1u);

    // Handles and names reach the same parameter; semantics ignore case.
    D3DXHANDLE f = e->GetParameterByName(nullptr, "g_F");
    ASSERT_NE(f, nullptr);
    // Index and name must give the identical handle, since handles are compared directly. Index 9
    // is one past the end and gives null, not an error code.
    EXPECT_EQ(e->GetParameter(nullptr, 0), f);
    EXPECT_EQ(e->GetParameter(nullptr, 9), nullptr);
    EXPECT_EQ(e->GetParameterBySemantic(nullptr, "worldviewprojection"),
              e->GetParameterByName(nullptr, "g_M"));
    EXPECT_EQ(e->GetParameterByName(nullptr, "g_Missing"), nullptr);
    D3DXPARAMETER_DESC pd;
    // A plain name is accepted where a handle is expected. Bytes covers the whole array: 3
    // elements * 4 floats * 4 bytes = 48.
    ASSERT_EQ(e->GetParameterDesc("g_A", &pd), D3D_OK);
    EXPECT_EQ(pd.Elements, 3u);
    EXPECT_EQ(pd.Bytes, 48u);
    EXPECT_EQ(pd.Class, D3DXPC_VECTOR);
    D3DXHANDLE a1 = e->GetParameterElement("g_A", 1);
    EXPECT_EQ(a1, e->GetParameterByName(nullptr, "g_A[1]"));
    EXPECT_EQ(e->GetParameterElement("g_A", 3), nullptr);
    ASSERT_EQ(e->GetParameterDesc(a1, &pd), D3D_OK);
    // An element is a value of its own and no array, so it reports 0 elements and only its own 16
    // bytes.
    EXPECT_EQ(pd.Elements, 0u);
    EXPECT_EQ(pd.Bytes, 16u);

    // Annotations of parameters, techniques and passes.
    const char* text = nullptr;
    EXPECT_EQ(e->GetString(e->GetAnnotationByName(f, "Unit"), &text), D3D_OK);
    EXPECT_STREQ(text, "m");
    INT order = 0;
    // Annotations are numbered from 0 in the order of declaration, so index 1 is Order and index 2
    // is past the end.
    EXPECT_EQ(e->GetInt(e->GetAnnotation("g_F", 1), &order), D3D_OK);
    EXPECT_EQ(order, 2);
    EXPECT_EQ(e->GetAnnotation("g_F", 2), nullptr);
    FLOAT scale = 0;
    EXPECT_EQ(e->GetFloat(e->GetAnnotationByName("T", "Scale"), &scale), D3D_OK);
    EXPECT_EQ(scale, 0.25f);
    D3DXHANDLE pass = e->GetPass("T", 0);
    EXPECT_EQ(pass, e->GetPassByName(e->GetTechnique(0), "P0"));
    EXPECT_EQ(e->GetString(e->GetAnnotationByName(pass, "Kind"), &text), D3D_OK);
    EXPECT_STREQ(text, "post");
    EXPECT_NE(e->SetFloat(e->GetAnnotationByName(f, "Order"), 1.f), D3D_OK) << "annotations are read-only";

    // Numbers convert between the types.
    struct Case {
        const char* name;
        float set;
        INT asInt;
        BOOL asBool;
        float asFloat;
    };
    // A value is converted when stored and again when read. The int g_I cuts -2.75 toward zero to
    // -2, and reading it as a float therefore gives -2, not -2.75. A bool keeps only whether the
    // number is non-zero, so 0.5 comes back as 1.
    const Case cases[] = {{"g_F", 2.75f, 2, TRUE, 2.75f},
                          {"g_I", -2.75f, -2, TRUE, -2.f},
                          {"g_B", 0.f, 0, FALSE, 0.f},
                          {"g_B", 0.5f, 1, TRUE, 1.f}};
    for (const Case& c : cases) {
        ASSERT_EQ(e->SetFloat(c.name, c.set), D3D_OK) << c.name;
        // The odd start values make a getter that writes nothing fail the comparison.
        INT i = 99;
        BOOL b = 99;
        FLOAT fl = 99;
        e->GetInt(c.name, &i);
        e->GetBool(c.name, &b);
        e->GetFloat(c.name, &fl);
        EXPECT_EQ(i, c.asInt) << c.name << " " << c.set;
        EXPECT_EQ(b, c.asBool) << c.name << " " << c.set;
        EXPECT_EQ(fl, c.asFloat) << c.name << " " << c.set;
    }
    ASSERT_EQ(e->SetInt("g_F", 7), D3D_OK);
    FLOAT fl = 0;
    e->GetFloat("g_F", &fl);
    EXPECT_EQ(fl, 7.f);

    // Vectors write as many components as there are; arrays element by element.
    const D3DXVECTOR4 v(4, 5, 6, 7);
    // g_V has three components, so the 7 is not kept and the fourth one reads back as 0.
    ASSERT_EQ(e->SetVector("g_V", &v), D3D_OK);
    D3DXVECTOR4 back;
    e->GetVector("g_V", &back);
    EXPECT_EQ(back, D3DXVECTOR4(4, 5, 6, 0));
    // The handle of element 1 writes that element alone; its neighbours are checked for their
    // initial values below.
    ASSERT_EQ(e->SetVector(a1, &v), D3D_OK);
    D3DXVECTOR4 all[3];
    ASSERT_EQ(e->GetVectorArray("g_A", all, 3), D3D_OK);
    EXPECT_EQ(all[0], D3DXVECTOR4(1, 1, 1, 1));
    EXPECT_EQ(all[1], v);
    EXPECT_EQ(all[2], D3DXVECTOR4(3, 3, 3, 3));
    // Asking for more elements than the array has is refused as a whole. The local array has room
    // for only three, so nothing may be written beyond them.
    EXPECT_NE(e->GetVectorArray("g_A", all, 4), D3D_OK);
    const INT ints[4] = {1, 2, 3, 4};
    // The count is in single ints, not in int2 elements: four ints fill both elements, so the
    // second one holds 3 and 4.
    ASSERT_EQ(e->SetIntArray("g_I2", ints, 4), D3D_OK);
    INT raw[4] = {};
    ASSERT_EQ(e->GetValue("g_I2[1]", raw, 8), D3D_OK);
    EXPECT_EQ(raw[0], 3);
    EXPECT_EQ(raw[1], 4);

    // Matrices: [row][col] as given; a 4x3 keeps the first three columns.
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    ASSERT_EQ(e->SetMatrix("g_M", &m), D3D_OK);
    D3DXMATRIX mb;
    e->GetMatrix("g_M", &mb);
    EXPECT_EQ(mb, m);
    e->GetMatrixTranspose("g_M", &mb);
    // _12 is row 1, column 2. In the transposed copy that is the original's row 2, column 1, which
    // is 5.
    EXPECT_EQ(mb._12, 5.f);
    // The fourth column is dropped and the rows close up, so the words are 1 2 3, 5 6 7, 9 10 11,
    // 13 14 15. Word 3 is thus the start of the second row.
    ASSERT_EQ(e->SetMatrix("g_M43", &m), D3D_OK);
    float words[12];
    ASSERT_EQ(e->GetFloatArray("g_M43", words, 12), D3D_OK);
    EXPECT_EQ(words[2], 3.f);
    EXPECT_EQ(words[3], 5.f);
    EXPECT_EQ(words[11], 15.f);

    // Raw bytes and strings.
    const float raw3[3] = {9, 8, 7};
    ASSERT_EQ(e->SetValue("g_V", raw3, sizeof raw3), D3D_OK);
    e->GetVector("g_V", &back);
    EXPECT_EQ(back, D3DXVECTOR4(9, 8, 7, 0));
    ASSERT_EQ(e->GetString("g_S", &text), D3D_OK);
    EXPECT_STREQ(text, "eins");
    ASSERT_EQ(e->SetString("g_S", "zwei"), D3D_OK);
    // The text is fetched again after SetString; a pointer from before the change should not be
    // relied on.
    e->GetString("g_S", &text);
    EXPECT_STREQ(text, "zwei");
    // A setter of the wrong kind and a null handle have to give an error rather than convert or do
    // nothing quietly.
    EXPECT_NE(e->SetString("g_F", "x"), D3D_OK);
    EXPECT_NE(e->SetTexture("g_F", nullptr), D3D_OK);
    EXPECT_NE(e->SetFloat(nullptr, 1.f), D3D_OK);

    // Techniques by handle or name; passes of a fixed-function pass set only states.
    EXPECT_EQ(e->GetTechniqueByName("T"), e->GetTechnique(0));
    EXPECT_EQ(e->GetTechnique(1), nullptr);
    EXPECT_NE(e->SetTechnique("Nope"), D3D_OK);
    D3DXHANDLE next = nullptr;
    EXPECT_EQ(e->FindNextValidTechnique(nullptr, &next), D3D_OK);
    EXPECT_EQ(next, e->GetTechnique(0));
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // The refused second Begin must leave the first one active, since the passes below still run
    // under it. In the same way the refused BeginPass(1) must not count as an open pass.
    EXPECT_NE(e->Begin(&passes, 0), D3D_OK) << "no nesting";
    EXPECT_NE(e->BeginPass(1), D3D_OK);
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    DWORD z = 1;
    m_dev->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(z, DWORD(D3DZB_FALSE));
    // The pass names no shaders, so no program may be set while it is active.
    EXPECT_EQ(m_dev->shaderProgram(), nullptr);
    e->EndPass();
    e->End();
    EXPECT_EQ(e->Release(), 0u);
}

// A parameter is shared only if it is marked shared and both effects were created with the same
// pool. g_Own has the same name in both but no mark, so each effect keeps its own value.
TEST_F(EffectRuntime, PoolsShareTheSharedParameters) {
    ID3DXEffectPool* pool = nullptr;
    ASSERT_EQ(D3DXCreateEffectPool(&pool), D3D_OK);
    ID3DXEffect* a = create("shared float4 g_Light; float g_Own = 1;", pool);
    ID3DXEffect* b = create("shared float4 g_Light; float g_Own = 2;", pool);
    ID3DXEffect* alone = create("shared float4 g_Light;");
    ASSERT_TRUE(a && b && alone);
    const D3DXVECTOR4 v(1, 2, 3, 4);
    a->SetVector("g_Light", &v);
    a->SetFloat("g_Own", 5);
    D3DXVECTOR4 got;
    b->GetVector("g_Light", &got);
    EXPECT_EQ(got, v);
    FLOAT own = 0;
    b->GetFloat("g_Own", &own);
    EXPECT_EQ(own, 2.f);
    alone->GetVector("g_Light", &got);
    EXPECT_EQ(got, D3DXVECTOR4(0, 0, 0, 0)) << "without the pool nothing is shared";
    ID3DXEffectPool* asked = nullptr;
    ASSERT_EQ(a->GetPool(&asked), D3D_OK);
    EXPECT_EQ(asked, pool);
    // GetPool added a reference; it is given back so that the pool's final count can reach 0.
    asked->Release();

    std::string errors;
    // A shared name must have the same type throughout the pool: g_Light is a float4 there, so a
    // float3 is refused and the message names it.
    EXPECT_EQ(create("shared float3 g_Light;", pool, &errors), nullptr);
    EXPECT_NE(errors.find("g_Light"), std::string::npos) << errors;
    // The effects are released before the pool. The final 0 also shows that the refused creation
    // left no reference to the pool behind.
    a->Release();
    b->Release();
    alone->Release();
    EXPECT_EQ(pool->Release(), 0u);
}

TEST_F(EffectRuntime, ShaderErrorsAndTheCompiledForm) {
    std::string errors;
    // The 16 characters of "g_Color * vColor" are replaced by a text with an undeclared name. The
    // effect language does not look inside GLSL, so the mistake appears only when the device
    // compiles the shaders, and the message has to tell which pair and technique it came from.
    const std::string broken =
        std::string(kSolid).replace(std::string(kSolid).find("g_Color * vColor"), 16, "g_Colour * vColor");
    EXPECT_EQ(create(broken, nullptr, &errors), nullptr);
    EXPECT_NE(errors.find("'VS' and 'PS' of technique 'Solid'"), std::string::npos) << errors;
    EXPECT_NE(errors.find("g_Colour"), std::string::npos) << errors;

    // The compiler's output creates the same effect; a damaged one is refused.
    ID3DXEffectCompiler* compiler = nullptr;
    ASSERT_EQ(
        D3DXCreateEffectCompiler(kSolid, UINT(std::strlen(kSolid)), nullptr, nullptr, 0, &compiler, nullptr),
        D3D_OK);
    ID3DXBuffer* compiled = nullptr;
    ASSERT_EQ(compiler->CompileEffect(0, &compiled, nullptr), D3D_OK);
    // The compiler is released before its output is read, so the buffer must not depend on it.
    compiler->Release();
    const std::string bytes(static_cast<const char*>(compiled->GetBufferPointer()),
                            compiled->GetBufferSize());
    compiled->Release();
    // Source text and compiled form go through the same creation call, which has to tell them
    // apart by their content.
    ID3DXEffect* e = create(bytes);
    ASSERT_NE(e, nullptr);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    drawEffect(e);
    EXPECT_EQ(pixel(8, 8), 0xFFFF0000u);
    e->Release();
    // Three bytes are missing at the end. The data has to be recognised as a damaged compiled form
    // instead of being parsed as source text.
    EXPECT_EQ(create(bytes.substr(0, bytes.size() - 3), nullptr, &errors), nullptr);
    EXPECT_NE(errors.find("damaged"), std::string::npos) << errors;
}

TEST_F(EffectRuntime, LostDeviceGivesUpDefaultPoolTexturesSoTheDeviceResets) {
    ID3DXEffect* e = create(kTextured);
    ASSERT_NE(e, nullptr);
    // Render targets must be in the default pool, and Direct3D 9 refuses Reset while such an
    // object is alive.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(m_dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                   nullptr),
              D3D_OK);
    e->SetTexture("g_Tex", target);
    drawEffect(e); // the saved-state block exists now, and it holds the texture too
    // The test's own reference is given up, so from here on the effect is what keeps the texture
    // alive.
    target->Release();
    D3DPRESENT_PARAMETERS pp = m_dev->presentParameters();
    EXPECT_NE(m_dev->Reset(&pp), D3D_OK) << "the effect still holds default-pool objects";
    // OnLostDevice has to release both the parameter's texture and the one in the saved states.
    // The order is fixed: OnLostDevice, then Reset, then OnResetDevice.
    ASSERT_EQ(e->OnLostDevice(), D3D_OK);
    ASSERT_EQ(m_dev->Reset(&pp), D3D_OK);
    ASSERT_EQ(e->OnResetDevice(), D3D_OK);
    // Starts as a non-null value that is no real pointer, so the check passes only if the call
    // writes null.
    IDirect3DBaseTexture9* got = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    e->GetTexture("g_Tex", &got);
    EXPECT_EQ(got, nullptr);
    // The parameter lost its texture with the device, so it needs a new one before drawing. The
    // managed pool is used because its textures survive a reset.
    IDirect3DTexture9* t = texture({0xFF00FF00}, 1, 1);
    e->SetTexture("g_Tex", t);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    drawEffect(e);
    EXPECT_EQ(pixel(8, 8), 0xFF00FF00u) << "the effect draws after the reset";
    EXPECT_EQ(e->Release(), 0u);
    t->Release();
}

// The arrays the post effects and the HDR chain fill with raw bytes.
const char* kArrays = R"(
float2 g_avSampleOffsets[16] < string ConvertPixelsToTexels = "g_avTexelOffsets"; >;
float2 g_avTexelOffsets[8];
float4 g_avSampleWeights[16];
float splitpositions[5];
float4x4 viewToLightProj[4];
float g_fScalar;
texture g_Tex;
vertexshader VS {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    void main() { gl_Position = ostrelPretransformed(inPosition); }
}
pixelshader PS {
    void main() {
        vec4 p = vec4(0.0, 0.0, 1.0, 1.0) * viewToLightProj[3];
        COLOR0 = vec4(g_avSampleOffsets[15].y, g_avSampleWeights[15].w, splitpositions[4] * p.x, 1.0);
    }
}
technique RenderPost {
    pass P0 < float fScaleX = 0.5; float fScaleY = 0.25; > { VertexShader = VS; PixelShader = PS; }
    pass P1 < float fScaleX = 1; > { VertexShader = VS; PixelShader = PS; }
}
)";

TEST_F(EffectRuntime, RawBytesFillWholeArraysAndReachTheShader) {
    ID3DXEffect* e = create(kArrays);
    ASSERT_NE(e, nullptr);
    float offsets[32], weights[64], splits[5], mats[64];
    // Each number is distinct, so an element read from the wrong place gives a wrong value. The
    // last offset is 31 / 64 and the last weight 63 / 128.
    for (int i = 0; i < 32; ++i) {
        offsets[i] = float(i) / 64.f;
    }
    for (int i = 0; i < 64; ++i) {
        weights[i] = float(i) / 128.f;
        mats[i] = 0.f;
    }
    for (int i = 0; i < 5; ++i) {
        splits[i] = 0.1f * float(i + 1);
    }
    // The 64 floats are four matrices of 16, so matrix 3 starts at 48, and row 2 starts 8 further
    // on.
    mats[48 + 8] = 0.75f; // matrix 3, row 2 (z), column 0: what (0, 0, 1, 1) x M gives in x
    ASSERT_EQ(e->SetValue("g_avSampleOffsets", offsets, sizeof offsets), D3D_OK);
    ASSERT_EQ(e->SetValue("g_avSampleWeights", weights, sizeof weights), D3D_OK);
    ASSERT_EQ(e->SetValue("splitpositions", splits, sizeof splits), D3D_OK);
    ASSERT_EQ(e->SetValue("viewToLightProj", mats, sizeof mats), D3D_OK);

    // Element reads see the bytes in order: element i of a float2 array is bytes 8i..8i+7.
    D3DXVECTOR4 v;
    ASSERT_EQ(e->GetVector("g_avSampleWeights[15]", &v), D3D_OK);
    EXPECT_FLOAT_EQ(v.w, 63.f / 128.f);
    float pair[2] = {};
    // Element 3 covers floats 6 and 7, so the values are 6 / 64 and 7 / 64.
    ASSERT_EQ(e->GetFloatArray("g_avSampleOffsets[3]", pair, 2), D3D_OK);
    EXPECT_FLOAT_EQ(pair[0], 6.f / 64.f);
    EXPECT_FLOAT_EQ(pair[1], 7.f / 64.f);
    D3DXMATRIX m;
    ASSERT_EQ(e->GetMatrix("viewToLightProj[3]", &m), D3D_OK);
    // The names count from 1, so _31 is row 2, column 0 when counted from 0, the place filled
    // above.
    EXPECT_FLOAT_EQ(m._31, 0.75f);

    // Fewer bytes change only the first elements; more are cut at the array's end.
    const float two[2] = {9.f, 8.f};
    // Eight bytes replace the first two floats, and the other three keep 0.3, 0.4 and 0.5.
    ASSERT_EQ(e->SetValue("splitpositions", two, sizeof two), D3D_OK);
    float back[5] = {};
    ASSERT_EQ(e->GetFloatArray("splitpositions", back, 5), D3D_OK);
    EXPECT_EQ(back[0], 9.f);
    EXPECT_EQ(back[1], 8.f);
    EXPECT_FLOAT_EQ(back[2], 0.3f);
    EXPECT_FLOAT_EQ(back[4], 0.5f);
    // 320 bytes are offered to a parameter of 4. The call succeeds, takes the first float and
    // ignores the rest.
    std::vector<float> tooMany(80, 0.25f);
    ASSERT_EQ(e->SetValue("g_fScalar", tooMany.data(), UINT(tooMany.size() * 4)), D3D_OK);
    float scalar = 0;
    ASSERT_EQ(e->GetFloat("g_fScalar", &scalar), D3D_OK);
    EXPECT_EQ(scalar, 0.25f);
    // Puts back the two elements overwritten above, so the array is complete again for the draw.
    ASSERT_EQ(e->SetValue("splitpositions", splits, sizeof splits), D3D_OK);

    // The shader sees element 15 of each array, element 4 of the floats times what matrix 3 gives.
    ASSERT_EQ(e->SetTechnique("RenderPost"), D3D_OK);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    UINT passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
    // Only the first pass is drawn, since the second uses the same shaders and would give the same
    // picture.
    ASSERT_EQ(e->BeginPass(0), D3D_OK);
    drawQuad();
    e->EndPass();
    e->End();
    const D3DCOLOR c = pixel(8, 8);
    // The channels should be about 124, 126 and 96. Blue, for example, is 0.5 * 0.75 = 0.375,
    // times 255 is 95.6, rounded to 96. One step of tolerance allows for rounding in the device.
    EXPECT_NEAR(int((c >> 16) & 0xFF), int(31.f / 64.f * 255.f + 0.5f), 1);
    EXPECT_NEAR(int((c >> 8) & 0xFF), int(63.f / 128.f * 255.f + 0.5f), 1);
    EXPECT_NEAR(int(c & 0xFF), int(0.5f * 0.75f * 255.f + 0.5f), 1);
    EXPECT_EQ(e->Release(), 0u);
}

TEST_F(EffectRuntime, TopLevelParametersAndAnnotationsTellTheirSizes) {
    ID3DXEffect* e = create(kArrays);
    ASSERT_NE(e, nullptr);
    struct Case {
        const char* name;
        UINT bytes;
        UINT elements;
    };
    // Bytes covers the whole array with four bytes per number: 16 float2 take 16 * 2 * 4 = 128,
    // and four matrices take 4 * 64 = 256. The scalar reports 0 elements because it is no array.
    const Case cases[] = {{"g_avSampleOffsets", 128, 16}, {"g_avTexelOffsets", 64, 8},
                          {"g_avSampleWeights", 256, 16}, {"splitpositions", 20, 5},
                          {"viewToLightProj", 256, 4},    {"g_fScalar", 4, 0}};
    D3DXEFFECT_DESC ed;
    ASSERT_EQ(e->GetDesc(&ed), D3D_OK);
    // Counts the matches, so a parameter missing from the list makes the test fail instead of
    // being passed over. Parameters without a case, such as g_Tex, are skipped.
    size_t seen = 0;
    for (UINT i = 0; i < ed.Parameters; ++i) {
        D3DXHANDLE h = e->GetParameter(nullptr, i);
        D3DXPARAMETER_DESC d;
        ASSERT_EQ(e->GetParameterDesc(h, &d), D3D_OK);
        for (const Case& c : cases) {
            if (std::string(d.Name) == c.name) {
                EXPECT_EQ(d.Bytes, c.bytes) << c.name;
                EXPECT_EQ(d.Elements, c.elements) << c.name;
                ++seen;
            }
        }
    }
    EXPECT_EQ(seen, std::size(cases));

    // The texel annotation names its target by a string.
    D3DXHANDLE offsets = e->GetParameterByName(nullptr, "g_avSampleOffsets");
    D3DXHANDLE note = e->GetAnnotationByName(offsets, "ConvertPixelsToTexels");
    ASSERT_NE(note, nullptr);
    const char* target = nullptr;
    ASSERT_EQ(e->GetString(note, &target), D3D_OK);
    EXPECT_STREQ(target, "g_avTexelOffsets");
    D3DXPARAMETER_DESC nd;
    ASSERT_EQ(e->GetParameterDesc(note, &nd), D3D_OK);
    EXPECT_EQ(nd.Type, D3DXPT_STRING);
    EXPECT_NE(nd.Flags & D3DX_PARAMETER_ANNOTATION, 0u);
    // fScaleX exists, but on a pass. A lookup under a parameter must not find the annotations of
    // something else.
    EXPECT_EQ(e->GetAnnotationByName(offsets, "fScaleX"), nullptr);

    // Pass annotations by name; a pass without one answers null.
    D3DXHANDLE tech = e->GetTechniqueByName("RenderPost");
    struct PassCase {
        UINT pass;
        const char* name;
        bool present;
        float value;
    };
    // P1 writes its fScaleX as the whole number 1, which still has to be stored and read as a
    // float.
    const PassCase passCases[] = {{0, "fScaleX", true, 0.5f},
                                  {0, "fScaleY", true, 0.25f},
                                  {1, "fScaleX", true, 1.f},
                                  {1, "fScaleY", false, 0}};
    for (const PassCase& c : passCases) {
        D3DXHANDLE a = e->GetAnnotationByName(e->GetPass(tech, c.pass), c.name);
        // Fatal when presence differs from the table, so a null handle does not reach the reads
        // below.
        ASSERT_EQ(a != nullptr, c.present) << c.pass << " " << c.name;
        if (a) {
            float f = 0;
            ASSERT_EQ(e->GetFloat(a, &f), D3D_OK);
            EXPECT_EQ(f, c.value);
            D3DXPARAMETER_DESC ad;
            ASSERT_EQ(e->GetParameterDesc(a, &ad), D3D_OK);
            EXPECT_EQ(ad.Bytes, 4u);
        }
    }
    EXPECT_EQ(e->SetFloat(e->GetAnnotationByName(e->GetPass(tech, 0), "fScaleX"), 2.f), D3DERR_INVALIDCALL)
        << "annotations are read-only";
    EXPECT_EQ(e->Release(), 0u);
}

// Samplers bound to device stages read what the caller set there.
const char* kStages = R"(
texture g_Own;
sampler2D s_Own = sampler_state { Texture = <g_Own>; MinFilter = Point; MagFilter = Point; };
sampler2D s_Stage1 : register(s1) = sampler_state { MinFilter = Point; MagFilter = Point; };
sampler2D s_Stage0 : register(s0);
vertexshader VS {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    void main() { gl_Position = ostrelPretransformed(inPosition); }
}
pixelshader PS {
    void main() {
        COLOR0 = vec4(texture(s_Stage0, vec2(0.5)).r, texture(s_Stage1, vec2(0.5)).g, texture(s_Own, vec2(0.5)).b, 1.0);
    }
}
technique T { pass { AlphaBlendEnable = false; VertexShader = VS; PixelShader = PS; } }
)";

// Each of the three textures supplies one colour channel, so the pixel is white only if all the
// samplers read the right one. Two samplers take theirs from device stages 0 and 1, and the third
// takes its own from the parameter g_Own.
TEST_F(EffectRuntime, SamplersBoundToStagesReadTheDeviceStage) {
    ID3DXEffect* e = create(kStages);
    ASSERT_NE(e, nullptr);
    IDirect3DTexture9* red = texture({0xFFFF0000}, 1, 1);
    IDirect3DTexture9* green = texture({0xFF00FF00}, 1, 1);
    IDirect3DTexture9* blue = texture({0xFF0000FF}, 1, 1);
    ASSERT_EQ(e->SetTexture("g_Own", blue), D3D_OK);
    m_dev->SetTexture(0, red);
    m_dev->SetTexture(1, green);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    drawEffect(e);
    EXPECT_EQ(pixel(8, 8) & 0xFFFFFF, 0xFFFFFFu) << "stage 0 red, stage 1 green, own texture blue";

    // The stage textures stay the caller's; the own sampler took a unit above the bound ones.
    IDirect3DBaseTexture9* t = nullptr;
    // Drawing must not replace the textures on the bound stages. GetTexture adds a reference, so
    // each answer is released again.
    m_dev->GetTexture(1, &t);
    EXPECT_EQ(t, green);
    t->Release();
    m_dev->GetTexture(0, &t);
    EXPECT_EQ(t, red);
    t->Release();

    // A stage without a texture reads black; a texture set on the bound sampler itself wins.
    m_dev->SetTexture(1, nullptr);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    drawEffect(e);
    EXPECT_EQ(pixel(8, 8) & 0x00FF00, 0u);
    // The sampler parameter itself takes the texture here. Stage 1 of the device is still empty,
    // so the green seen afterwards can come only from the sampler.
    ASSERT_EQ(e->SetTexture("s_Stage1", green), D3D_OK);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    drawEffect(e);
    EXPECT_EQ(pixel(8, 8) & 0x00FF00, 0x00FF00u);

    // The device stages hold references too. They are emptied, and the effect is released, before
    // the textures are expected to reach 0.
    m_dev->SetTexture(0, nullptr);
    m_dev->SetTexture(1, nullptr);
    EXPECT_EQ(e->Release(), 0u);
    EXPECT_EQ(red->Release(), 0u);
    EXPECT_EQ(green->Release(), 0u);
    EXPECT_EQ(blue->Release(), 0u);

    std::string errors;
    // Three refusals: a register on something that is no sampler, a stage one past the last of s0
    // to s15, and a register that is not of the sampler kind.
    EXPECT_EQ(create("float f : register(s1);", nullptr, &errors), nullptr);
    EXPECT_NE(errors.find("only samplers"), std::string::npos) << errors;
    EXPECT_EQ(create("sampler2D s : register(s16);", nullptr, &errors), nullptr);
    EXPECT_EQ(create("sampler2D s : register(c1);", nullptr, &errors), nullptr);
}

TEST_F(EffectRuntime, BeginKeepsStatesThePassesLeaveAloneAndTheFlagsChooseWhatIsSaved) {
    ID3DXEffect* e = create(kTextured);
    ASSERT_NE(e, nullptr);
    // Additive blending, a clip plane and a scissor set before Begin survive a pass that sets none of them.
    m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    m_dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    // Unlike the states above, this one is changed by the pass, which turns the test off, so it
    // shows whether End restores it.
    m_dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    m_dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    struct Case {
        DWORD flags;
        bool programKept;      // the pass's program is still set after End
        bool samplerStateKept; // the pass's MinFilter is still set after End
    };
    const Case cases[] = {{0, false, false},
                          {D3DXFX_DONOTSAVESHADERSTATE, true, false},
                          {D3DXFX_DONOTSAVESAMPLERSTATE, false, true},
                          {D3DXFX_DONOTSAVESHADERSTATE | D3DXFX_DONOTSAVESAMPLERSTATE, true, true}};
    for (const Case& c : cases) {
        // Depending on its flags, the round before may have left a program and a Point filter
        // behind, so the starting state is set again each time.
        m_dev->setShaderProgram(nullptr);
        m_dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        m_dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        UINT passes = 0;
        ASSERT_EQ(e->Begin(&passes, c.flags), D3D_OK);
        ASSERT_EQ(e->BeginPass(0), D3D_OK);
        DWORD v = 0;
        m_dev->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
        // The effect binds no sampler to a stage, so its sampler uses unit 0 and the pass's filter
        // is visible there. This also shows that the pass did change the filter, which gives the
        // check after End a meaning.
        EXPECT_EQ(v, DWORD(D3DTEXF_POINT));
        e->EndPass();
        e->End();
        EXPECT_EQ(m_dev->shaderProgram() != nullptr, c.programKept) << c.flags;
        m_dev->GetSamplerState(0, D3DSAMP_MINFILTER, &v);
        EXPECT_EQ(v, c.samplerStateKept ? DWORD(D3DTEXF_POINT) : DWORD(D3DTEXF_LINEAR)) << c.flags;
        m_dev->GetRenderState(D3DRS_ALPHATESTENABLE, &v);
        EXPECT_EQ(v, DWORD(TRUE)) << "render states are saved with every one of these flags";
        const std::pair<D3DRENDERSTATETYPE, DWORD> kept[] = {{D3DRS_SRCBLEND, D3DBLEND_ONE},
                                                             {D3DRS_DESTBLEND, D3DBLEND_ONE},
                                                             {D3DRS_CLIPPLANEENABLE, 1},
                                                             {D3DRS_SCISSORTESTENABLE, TRUE}};
        for (const auto& [state, value] : kept) {
            m_dev->GetRenderState(state, &v);
            EXPECT_EQ(v, value) << "state " << state << " flags " << c.flags;
        }
    }
    // The last round leaves the program set on the device, so it is removed before the effect's
    // count is checked.
    m_dev->setShaderProgram(nullptr);
    m_dev->SetTexture(0, nullptr);
    EXPECT_EQ(e->Release(), 0u);
}

// Lights as an array of structures, read by the pixel shader.
const char* kStructs = R"(
struct PointLight { float4 colour; float2 position; float radius; int on; };
PointLight g_Lights[3];
PointLight g_Single = {0.25, 0.5, 0.75, 1,  1, 2,  3,  1};
vertexshader VS {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    void main() { gl_Position = ostrelPretransformed(inPosition); }
}
pixelshader PS {
    void main() {
        PointLight l = g_Lights[2];
        COLOR0 = l.on != 0 ? vec4(l.colour.rgb * l.radius, 1.0) : vec4(g_Single.colour.rgb, 1.0);
    }
}
technique T { pass { AlphaBlendEnable = false; VertexShader = VS; PixelShader = PS; } }
)";

TEST_F(EffectRuntime, StructuresAreSetWholeByElementAndByMember) {
    ID3DXEffect* e = create(kStructs);
    ASSERT_NE(e, nullptr);
    D3DXHANDLE lights = e->GetParameterByName(nullptr, "g_Lights");
    D3DXPARAMETER_DESC d;
    ASSERT_EQ(e->GetParameterDesc(lights, &d), D3D_OK);
    EXPECT_EQ(d.Class, D3DXPC_STRUCT);
    EXPECT_EQ(d.Elements, 3u);
    // A PointLight has 4 + 2 + 1 + 1 = 8 words without padding, so one element takes 32 bytes and
    // three take 96.
    EXPECT_EQ(d.Bytes, 3u * 8u * 4u);
    EXPECT_EQ(d.StructMembers, 0u) << "an array has elements, its elements have members";
    D3DXHANDLE third = e->GetParameterElement(lights, 2);
    ASSERT_EQ(e->GetParameterDesc(third, &d), D3D_OK);
    EXPECT_EQ(d.StructMembers, 4u);
    EXPECT_EQ(d.Bytes, 32u);

    // Members by index, by name under a parent, and by the dotted name, are one handle.
    D3DXHANDLE radius = e->GetParameter(third, 2);
    // Index 2 is radius, the third member. Comparing handles for equality shows that the three
    // ways of asking end at the same member instead of at separate copies.
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(e->GetParameterByName(third, "radius"), radius);
    EXPECT_EQ(e->GetParameterByName(nullptr, "g_Lights[2].radius"), radius);
    EXPECT_EQ(e->GetParameter(third, 4), nullptr);
    // Members can be reached only through an element, so the array's own handle gives null, as
    // does an element index past the end.
    EXPECT_EQ(e->GetParameterByName(lights, "radius"), nullptr) << "the array itself has no members";
    EXPECT_EQ(e->GetParameterByName(nullptr, "g_Lights.radius"), nullptr);
    EXPECT_EQ(e->GetParameterByName(nullptr, "g_Lights[3].radius"), nullptr);
    ASSERT_EQ(e->GetParameterDesc(radius, &d), D3D_OK);
    EXPECT_STREQ(d.Name, "radius");
    EXPECT_EQ(d.Bytes, 4u);
    EXPECT_EQ(d.Class, D3DXPC_SCALAR);

    // Raw bytes over the whole array, then typed sets of single members.
    std::vector<float> words(24, 0.f);
    ASSERT_EQ(e->SetValue(lights, words.data(), UINT(words.size() * 4)), D3D_OK);
    const D3DXVECTOR4 colour(0.2f, 0.4f, 0.8f, 1.f);
    ASSERT_EQ(e->SetVector("g_Lights[2].colour", &colour), D3D_OK);
    ASSERT_EQ(e->SetFloat(radius, 0.5f), D3D_OK);
    ASSERT_EQ(e->SetInt(e->GetParameterByName(third, "on"), 1), D3D_OK);
    float back[8] = {};
    ASSERT_EQ(e->GetValue(third, back, sizeof back), D3D_OK);
    // Word 0 is the start of colour, word 6 is radius and word 7 is on. The last is an integer, so
    // its bits are copied out instead of being read as a float.
    EXPECT_EQ(back[0], 0.2f);
    EXPECT_EQ(back[6], 0.5f);
    int32_t on = 0;
    std::memcpy(&on, &back[7], 4);
    EXPECT_EQ(on, 1);
    // One number does not say which member it belongs to, so the typed setter is refused on the
    // array of structures.
    EXPECT_EQ(e->SetFloat(lights, 1.f), D3DERR_INVALIDCALL) << "a structure takes raw bytes only";

    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    drawEffect(e);
    D3DCOLOR c = pixel(8, 8);
    // Colour times radius: 0.2 * 0.5 * 255 = 25.5, 0.4 * 0.5 * 255 = 51 and 0.8 * 0.5 * 255 = 102,
    // each with one step of tolerance.
    EXPECT_NEAR(int((c >> 16) & 0xFF), 26, 1);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 51, 1);
    EXPECT_NEAR(int(c & 0xFF), 102, 1);

    // Switched off, the shader falls back to the other structure's initial colour.
    ASSERT_EQ(e->SetInt("g_Lights[2].on", 0), D3D_OK);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    drawEffect(e);
    c = pixel(8, 8);
    // The first three values of g_Single, 0.25, 0.5 and 0.75, times 255 give about 64, 128 and
    // 191. This also shows that the initial values of a structure reach the shader without being
    // set.
    EXPECT_NEAR(int((c >> 16) & 0xFF), 64, 1);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 128, 1);
    EXPECT_NEAR(int(c & 0xFF), 191, 1);
    EXPECT_EQ(e->Release(), 0u);
}

} // namespace
