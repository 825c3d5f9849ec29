// Effects on a real device: passes draw with their GLSL and states, values
// reach the shaders, handles and conversions, pools, and device loss.

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "platform/d3dx9/EffectFormat.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};

// A 16 x 16 back buffer; quads are drawn over all of it unless told otherwise.
class EffectRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        WNDCLASSEXW wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = L"FXTEST";
        RegisterClassExW(&wc);
        m_hwnd =
            CreateWindowExW(0, L"FXTEST", L"fx", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hwnd, nullptr);
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = 16;
        pp.BackBufferHeight = 16;
        pp.hDeviceWindow = m_hwnd;
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_hwnd, 0, &pp, &m_dev), D3D_OK);
    }
    void TearDown() override {
        if (m_dev) {
            EXPECT_EQ(m_dev->Release(), 0u) << "something still holds the device";
        }
        if (m_d3d) {
            m_d3d->Release();
        }
        if (m_hwnd) {
            DestroyWindow(m_hwnd);
        }
    }

    ID3DXEffect* create(const std::string& source, ID3DXEffectPool* pool = nullptr,
                        std::string* errors = nullptr) {
        ID3DXEffect* e = nullptr;
        ID3DXBuffer* err = nullptr;
        const HRESULT hr =
            D3DXCreateEffect(m_dev, source.data(), UINT(source.size()), nullptr, nullptr, 0, pool, &e, &err);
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

    void drawQuad(float x0 = 0, float y0 = 0, float x1 = 16, float y1 = 16, D3DCOLOR c = 0xFFFFFFFF) {
        const V quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, c, 0, 0},
                           {x1 - 0.5f, y0 - 0.5f, 0, 1, c, 1, 0},
                           {x0 - 0.5f, y1 - 0.5f, 0, 1, c, 0, 1},
                           {x1 - 0.5f, y1 - 0.5f, 0, 1, c, 1, 1}};
        m_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    }

    // Runs every pass of the current technique over the quad.
    void drawEffect(ID3DXEffect* e, float x0 = 0, float y0 = 0, float x1 = 16, float y1 = 16) {
        UINT passes = 0;
        ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            ASSERT_EQ(e->BeginPass(p), D3D_OK);
            drawQuad(x0, y0, x1, y1);
            ASSERT_EQ(e->EndPass(), D3D_OK);
        }
        ASSERT_EQ(e->End(), D3D_OK);
    }

    D3DCOLOR pixel(int x, int y) {
        IDirect3DSurface9* bb = nullptr;
        m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
        std::vector<D3DCOLOR> px;
        UINT w = 0, h = 0;
        EXPECT_TRUE(m_dev->readPixels(bb, px, w, h));
        bb->Release();
        return px.at(size_t(y) * w + size_t(x));
    }

    IDirect3DTexture9* texture(const std::vector<D3DCOLOR>& texels, UINT w, UINT h,
                               D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(m_dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, pool, &t, nullptr), D3D_OK);
        if (pool == D3DPOOL_MANAGED) {
            D3DLOCKED_RECT r;
            EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < h; ++y) {
                std::memcpy(static_cast<uint8_t*>(r.pBits) + y * UINT(r.Pitch), &texels[y * w], w * 4);
            }
            t->UnlockRect(0);
        }
        return t;
    }

    HWND m_hwnd = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_dev = nullptr;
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
    e->Begin(&passes, 0);
    e->BeginPass(0);
    const D3DXVECTOR4 green(0, 1, 0, 1);
    e->SetVector(e->GetParameterBySemantic(nullptr, "diffuse"), &green);
    e->CommitChanges();
    drawQuad();
    e->EndPass();
    e->End();
    EXPECT_EQ(pixel(8, 8), 0xFF00FF00u);
    EXPECT_EQ(e->Release(), 0u);
}

TEST_F(EffectRuntime, BeginSavesAndEndRestoresTheStatesThePassesSet) {
    ID3DXEffect* e = create(kSolid);
    ASSERT_NE(e, nullptr);
    m_dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    UINT passes = 0;
    e->Begin(&passes, 0);
    e->BeginPass(0);
    DWORD blend = 1;
    m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, DWORD(FALSE));
    EXPECT_NE(m_dev->shaderProgram(), nullptr);
    e->EndPass();
    e->End();
    m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, DWORD(TRUE));
    EXPECT_EQ(m_dev->shaderProgram(), nullptr);

    // Without saving, the pass's states stay.
    e->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    e->BeginPass(0);
    e->EndPass();
    e->End();
    m_dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, DWORD(FALSE));
    EXPECT_EQ(e->Release(), 0u);
    EXPECT_EQ(m_dev->shaderProgram(), nullptr) << "a released effect leaves no program behind";
}

} // namespace
