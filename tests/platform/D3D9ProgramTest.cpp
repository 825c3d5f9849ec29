/*
 * Draws one white quad through a shader program that the test supplies itself, with vertices
 * described by a declaration, and checks the pixels left in the back buffer. TintProgram links its
 * GL program when asked for it and sets its colour uniform in onDraw, so glProgram has to run
 * before onDraw. The program is set on the device only around the single draw.
 */
#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/ShaderProgram.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace {

LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcW(h, m, w, l);
}

// An effect-like program: pre-transformed positions, a colour uniform it sets itself.
class TintProgram : public d3d9::ShaderProgram {
public:
    // Links on the first call, so constructing the object makes no GL call, and returns the cached
    // name afterwards. The attribute locations 0 and 2 have to agree with those the device feeds
    // position and first colour to.
    uint32_t glProgram() override {
        if (!m_program) {
            const std::string vs =
                std::string("#version 330 core\n") + d3d9::glslVertexPrelude() +
                "layout(location = 0) in vec4 aPosition;\n"
                "layout(location = 2) in vec4 aColor0;\n"
                "out vec4 vColor;\n"
                "void main() { gl_Position = ostrelPretransformed(aPosition); vColor = aColor0; }\n";
            const std::string fs = "#version 330 core\nin vec4 vColor;\nuniform vec4 uTint;\n"
                                   "layout(location = 0) out vec4 o;\nvoid main() { o = vColor * uTint; }\n";
            m_program = d3d9::linkProgram(vs, fs);
            m_tint = glGetUniformLocation(m_program, "uTint");
        }
        return m_program;
    }
    // glUniform4f writes to the program in use, so this one must already be bound. Halving green
    // turns white into FF80FF.
    void onDraw(IDirect3DDevice9&) override {
        ++draws;
        glUniform4f(m_tint, 1.f, 0.5f, 1.f, 1.f);
    }
    ~TintProgram() override {
        if (m_program) {
            glDeleteProgram(m_program);
        }
    }
    int draws = 0;

private:
    GLuint m_program = 0;
    GLint m_tint = -1;
};

TEST(D3D9Program, EffectProgramsDrawThroughDeclarations) {
    ASSERT_TRUE(win32::initVideo());
    WNDCLASSEXW wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = L"PROGTEST";
    RegisterClassExW(&wc);
    HWND hwnd =
        CreateWindowExW(0, L"PROGTEST", L"p", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 32;
    pp.hDeviceWindow = hwnd;
    IDirect3DDevice9* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, 0, &pp, &dev), D3D_OK);
    {
        // The inner scope destroys the program before the device is released, because its
        // destructor calls GL.
        TintProgram program;
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
            {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            D3DDECL_END()};
        IDirect3DVertexDeclaration9* decl = nullptr;
        ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
        UINT count = 0;
        decl->GetDeclaration(nullptr, &count);
        // A null array asks for the count alone; the D3DDECL_END entry is counted too.
        EXPECT_EQ(count, 3u);
        struct V {
            float x, y, z, rhw;
            D3DCOLOR c;
        };
        // Direct3D 9 puts pixel centres on whole coordinates, so edges at 4 and 12 cover pixels 4
        // to 11 and leave 12 out.
        const V quad[4] = {{4, 4, 0, 1, 0xFFFFFFFF},
                           {12, 4, 0, 1, 0xFFFFFFFF},
                           {4, 12, 0, 1, 0xFFFFFFFF},
                           {12, 12, 0, 1, 0xFFFFFFFF}};
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
        dev->SetVertexDeclaration(decl);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->setShaderProgram(&program);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
        // The device was handed the address of a local object, so it is unset before that object
        // dies.
        dev->setShaderProgram(nullptr);
        EXPECT_EQ(program.draws, 1);
        IDirect3DSurface9* bb = nullptr;
        dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
        std::vector<D3DCOLOR> px;
        UINT w = 0, h = 0;
        ASSERT_TRUE(dev->readPixels(bb, px, w, h));
        bb->Release();
        // Pixels (4, 4) and (11, 11) are the quad's first and last; (12, 12) and (4, 3) lie just
        // outside, so a shift of one pixel shows.
        EXPECT_EQ(px[4 * w + 4] & 0x00FFFFFF, 0x00FF80FFu);
        EXPECT_EQ(px[11 * w + 11] & 0x00FFFFFF, 0x00FF80FFu);
        EXPECT_EQ(px[12 * w + 12], 0xFF000000u);
        EXPECT_EQ(px[3 * w + 4], 0xFF000000u);
        dev->SetVertexDeclaration(nullptr);
        decl->Release();
    }
    // A count of zero shows that nothing made above still holds the device.
    EXPECT_EQ(dev->Release(), 0u);
    d3d->Release();
    DestroyWindow(hwnd);
}

} // namespace
