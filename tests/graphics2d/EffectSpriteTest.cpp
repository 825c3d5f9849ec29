// The "Sprite" effect of the game's effect file, read from the game archive
// and drawn the way the batched sprite renderer draws with it.

#include "TextureTestUtil.h"

#include "core/files/File.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3d9/Texture.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/ShippedArchive.h"

#include <cstring>
#include <memory>

using namespace Ostrel;

namespace {

// The renderer's vertex: position, colour, uv, slot, quad centre.
struct SpriteVertex {
    float x, y, z, w;
    D3DCOLOR color;
    float u, v;
    float slot;
    float cx, cy, cz, cw;
};
// Vertices go to the device as raw memory with this size as the stride, so padding would shift
// every field: 16 bytes of position, 4 of colour, 8 of uv, 4 of slot and 16 of centre make 48. A
// changed field means changing both FVF codes too.
static_assert(sizeof(SpriteVertex) == 48);
// Both codes describe a colour and three texture coordinate sets of two, one and four floats. They
// differ only in the position: already in screen space for 2D, a four-float position still to be
// transformed for 3D.
constexpr DWORD kFvf2D = 0x2c0344;
constexpr DWORD kFvf3D = 0x2c4342;

class SpriteEffect : public ::testing::Test {
protected:
    // The local flag lets the effect file load once per process, while the archive is opened anew
    // whenever the suite is set up. The archive must be open and the cache switch set before the
    // load.
    static void SetUpTestSuite() {
        textest::startDevice();
        s_shipped = std::make_unique<testsupport::ShippedArchive>();
        ASSERT_TRUE(s_shipped->ok());
        static bool opened = false;
        if (!opened) {
            opened = true;
            useCompiledEffectCache = false; // as the program runs
            XMLNode file;
            ASSERT_TRUE(file.load(L"data\\FX\\effecte.fxf"));
            EffectManager::instance()->loadEffectFile(file);
        }
    }
    static void TearDownTestSuite() { s_shipped.reset(); }
    void SetUp() override {
        m_effect = EffectManager::instance()->findEffect(L"Sprite");
        ASSERT_NE(m_effect, nullptr);
        ASSERT_NE(m_effect->getD3DXEffect(), nullptr);
        m_dev = D3DInterface::getInstance()->getDevice();
    }
    // Creation references are kept in m_textures, so a test that returns early on a failed ASSERT
    // still gives them back here.
    void TearDown() override {
        for (IDirect3DTexture9* t : m_textures) {
            t->Release();
        }
    }

    // With one colour in all 16 texels a sample reads the same wherever it falls, so neither uv
    // nor filtering affects the result.
    IDirect3DTexture9* solid(D3DCOLOR c) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(m_dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r;
        t->LockRect(0, &r, nullptr, 0);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Rows are stepped by Pitch, which may exceed the 16 bytes that four texels need.
                std::memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch + x * 4, &c, 4);
            }
        }
        t->UnlockRect(0);
        m_textures.push_back(t);
        return t;
    }

    // Appends two triangles that share the diagonal from top right to bottom left, both wound
    // clockwise on screen so that culling treats them alike. The slot is the same in all six
    // vertices, so interpolation leaves it unchanged; the centre stays zero.
    static void quad2D(std::vector<SpriteVertex>& v, float x0, float y0, float x1, float y1, int slot,
                       D3DCOLOR c = 0xFFFFFFFF) {
        const float s = float(slot);
        v.push_back({x0, y0, 0, 1, c, 0, 0, s, 0, 0, 0, 0});
        v.push_back({x1, y0, 0, 1, c, 1, 0, s, 0, 0, 0, 0});
        v.push_back({x0, y1, 0, 1, c, 0, 1, s, 0, 0, 0, 0});
        v.push_back({x1, y0, 0, 1, c, 1, 0, s, 0, 0, 0, 0});
        v.push_back({x1, y1, 0, 1, c, 1, 1, s, 0, 0, 0, 0});
        v.push_back({x0, y1, 0, 1, c, 0, 1, s, 0, 0, 0, 0});
    }

    // Textures and matrices must be set on the effect before this call, because BeginPass is what
    // hands them to the device. A failed ASSERT in here leaves only this helper, not the calling
    // test.
    void draw(const char* technique, DWORD fvf, const std::vector<SpriteVertex>& v) {
        ID3DXEffect* fx = m_effect->getD3DXEffect();
        ASSERT_EQ(fx->SetTechnique(technique), D3D_OK);
        m_dev->SetFVF(fvf);
        UINT passes = 0;
        ASSERT_EQ(fx->Begin(&passes, 0), D3D_OK);
        for (UINT p = 0; p < passes; ++p) {
            fx->BeginPass(p);
            ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(),
                                             sizeof(SpriteVertex)),
                      D3D_OK);
            fx->EndPass();
        }
        fx->End();
    }

    // Each call copies the whole back buffer and picks one pixel from its rows of w entries, so
    // results must be read before the next Clear. A coordinate past the end of the data throws
    // from at().
    D3DCOLOR pixel(int x, int y) {
        IDirect3DSurface9* bb = nullptr;
        m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
        std::vector<D3DCOLOR> px;
        UINT w = 0, h = 0;
        EXPECT_TRUE(m_dev->readPixels(bb, px, w, h));
        bb->Release();
        return px.at(size_t(y) * w + size_t(x));
    }

    // Compares the four 8-bit channels one by one, alpha included, so 0x80 against 0x7F passes but
    // a carry between channels can't hide a difference. Callers that don't care about alpha mask
    // it off on their side.
    static bool near(D3DCOLOR a, D3DCOLOR b, int tolerance = 2) {
        for (int i = 0; i < 32; i += 8) {
            if (std::abs(int((a >> i) & 0xFF) - int((b >> i) & 0xFF)) > tolerance) {
                return false;
            }
        }
        return true;
    }

    static inline std::unique_ptr<testsupport::ShippedArchive> s_shipped;
    Effect* m_effect = nullptr;
    IDirect3DDevice9* m_dev = nullptr;
    std::vector<IDirect3DTexture9*> m_textures;
};

TEST_F(SpriteEffect, OffersWhatTheBatchedRendererAsksFor) {
    ID3DXEffect* fx = m_effect->getD3DXEffect();
    const char* techniques[] = {"Render2D", "Render2DAlpha", "Render3D", "Render3DAlpha",
                                "Render3DAlphaTest"};
    // The count is checked first, so an additional technique fails too and the loop compares names
    // index by index. The order in the effect file is thus part of what is tested.
    ASSERT_EQ(m_effect->getTechniques().size(), std::size(techniques));
    for (uint32_t i = 0; i < std::size(techniques); ++i) {
        D3DXTECHNIQUE_DESC d;
        ASSERT_EQ(fx->GetTechniqueDesc(m_effect->getTechnique(i), &d), D3D_OK);
        EXPECT_STREQ(d.Name, techniques[i]);
    }
    INT texCount = 0;
    // One texture per draw: the pixel shader samples the first slot alone
    // (an entry setting SPRITE_TEXTURES asks for more, see below).
    ASSERT_EQ(fx->GetInt(fx->GetAnnotationByName("Render2D", "TEX_COUNT"), &texCount), D3D_OK);
    EXPECT_EQ(texCount, 1);
    // All eight slot parameters have to exist even though a draw here uses one texture.
    for (int i = 0; i < 8; ++i) {
        const std::wstring name = L"g_Textur" + std::to_wstring(i);
        EXPECT_NE(m_effect->getParameterByUserName(name), nullptr) << i;
    }
    for (const wchar_t* name : {L"g_View", L"g_ViewInv", L"g_Projection"}) {
        EXPECT_NE(m_effect->getParameterByUserName(name), nullptr);
    }
}

TEST_F(SpriteEffect, WithEightTexturesEachSpriteSamplesTheTextureOfItsSlot) {
    // The shipped file read with eight textures per draw.
    XMLNode entry = textest::parse(L"<EFFECT NAME=\"SpriteEight\"><MACROS><MACRO NAME=\"SPRITE_TEXTURES\" "
                                   L"DEFINITION=\"8\"/></MACROS><FILE FILENAME=\"data\\FX\\Sprite.fx\"/>"
                                   L"</EFFECT>");
    auto* eight = new Effect(false);
    // The effect is reference counted and ends through release(), not delete. The holder does that
    // on every way out, including a failed ASSERT.
    const std::unique_ptr<Effect, void (*)(Effect*)> held(eight, [](Effect* e) { e->release(); });
    ASSERT_TRUE(eight->load(entry));
    ASSERT_NE(eight->getD3DXEffect(), nullptr);
    // draw() takes its effect from this member, so the eight-texture build must replace the one
    // found in SetUp.
    m_effect = eight;
    ID3DXEffect* fx = m_effect->getD3DXEffect();
    INT texCount = 0;
    ASSERT_EQ(fx->GetInt(fx->GetAnnotationByName("Render2D", "TEX_COUNT"), &texCount), D3D_OK);
    EXPECT_EQ(texCount, 8);
    const D3DCOLOR colors[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFFFFFFFF};
    for (int i = 0; i < 8; ++i) {
        fx->SetTexture(("g_Textur" + std::to_string(i)).c_str(), solid(colors[i]));
    }
    std::vector<SpriteVertex> v;
    for (int i = 0; i < 8; ++i) {
        // Slot i fills x from 8i to 8i + 7 and is read at its middle: slot 3 covers 24 to 31 and
        // is checked at 28. All quads go out in one draw, so only the slot in the vertices can
        // tell the textures apart.
        quad2D(v, float(i * 8), 0, float(i * 8 + 8), 8, i);
    }
    quad2D(v, 0, 8, 8, 16, 2, 0xFF808080); // tinted by the vertex colour
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    draw("Render2D", kFvf2D, v);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(near(pixel(i * 8 + 4, 4), colors[i])) << i << ": " << std::hex << pixel(i * 8 + 4, 4);
    }
    // Slot 2 is blue and the vertex colour is half grey: 0xFF * 0x80 / 0xFF leaves 0x80 in blue
    // and nothing in red and green.
    EXPECT_TRUE(near(pixel(4, 12), 0xFF000080)) << std::hex << pixel(4, 12);
    // x = 64 is the first pixel right of the eighth quad, which ends at 63.
    EXPECT_EQ(pixel(64, 4), 0xFF000000u);
}

TEST_F(SpriteEffect, AlphaTechniquesBlendAndTheAlphaTestDropsClearTexels) {
    ID3DXEffect* fx = m_effect->getD3DXEffect();
    IDirect3DTexture9* half = solid(0x80FFFFFF);
    IDirect3DTexture9* clear = solid(0x00FFFFFF);
    fx->SetTexture("g_Textur0", half);
    std::vector<SpriteVertex> v;
    quad2D(v, 0, 0, 8, 8, 0);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    draw("Render2D", kFvf2D, v);
    EXPECT_EQ(pixel(4, 4) & 0x00FFFFFF, 0x00FFFFFFu) << "no blending";
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    draw("Render2DAlpha", kFvf2D, v);
    // Alpha 0x80 is about one half, so white over black gives 255 * 128 / 255 = 128, or 0x80, in
    // each colour channel.
    EXPECT_TRUE(near(pixel(4, 4) & 0x00FFFFFF, 0x00808080)) << std::hex << pixel(4, 4);

    // 3D: camera at the origin looking down +z, orthographic, one unit a pixel of a 64 x 64 viewport.
    D3DXMATRIX view, proj, inv;
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&inv);
    // A width and height of 64 units on the 64 x 64 viewport set below make x = -32 the left edge
    // and y = 32 the top edge. The quads at z = 10 lie inside the depth range of 0 to 100.
    D3DXMatrixOrthoLH(&proj, 64.f, 64.f, 0.f, 100.f);
    fx->SetMatrix("g_View", &view);
    fx->SetMatrix("g_ViewInv", &inv);
    fx->SetMatrix("g_Projection", &proj);
    // World y points up, so the lower corners are at y0 - size. Every corner also carries the
    // quad's centre, which is (-24, 24) for the first quad below.
    auto quad3D = [](std::vector<SpriteVertex>& out, float x0, float y0, float size, int slot) {
        const float cx = x0 + size / 2, cy = y0 - size / 2, s = float(slot);
        const SpriteVertex c[4] = {{x0, y0, 10, 1, 0xFFFFFFFF, 0, 0, s, cx, cy, 10, 0},
                                   {x0 + size, y0, 10, 1, 0xFFFFFFFF, 1, 0, s, cx, cy, 10, 0},
                                   {x0, y0 - size, 10, 1, 0xFFFFFFFF, 0, 1, s, cx, cy, 10, 0},
                                   {x0 + size, y0 - size, 10, 1, 0xFFFFFFFF, 1, 1, s, cx, cy, 10, 0}};
        for (int i : {0, 1, 2, 1, 3, 2}) {
            out.push_back(c[i]);
        }
    };
    // One texture a draw, as the renderer batches them.
    std::vector<SpriteVertex> v3, v3Clear;
    quad3D(v3, -32, 32, 16, 0);      // pixels 0..15 of the top-left corner
    quad3D(v3Clear, -16, 32, 16, 0); // pixels 16..31
    // The device is shared with other tests, so the viewport is put back after the checks.
    D3DVIEWPORT9 saved;
    m_dev->GetViewport(&saved);
    D3DVIEWPORT9 vp = {0, 0, 64, 64, 0.f, 1.f};
    m_dev->SetViewport(&vp);
    m_dev->SetRenderState(D3DRS_ALPHAREF, 0);
    // The Clear below resets only the colour target, so old depth values must not be able to
    // reject the quads.
    m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
    draw("Render3DAlphaTest", kFvf3D, v3);
    // The new texture reaches the device with the next BeginPass, so the quad already drawn keeps
    // the half-transparent one.
    fx->SetTexture("g_Textur0", clear);
    draw("Render3DAlphaTest", kFvf3D, v3Clear);
    // Half white over blue: red and green become 128, and blue is 128 + 127 = 255.
    EXPECT_TRUE(near(pixel(4, 4) & 0x00FFFFFF, 0x008080FF)) << std::hex << pixel(4, 4);
    EXPECT_EQ(pixel(20, 4) & 0x00FFFFFF, 0x000000FFu) << "alpha 0 fails the test";
    EXPECT_EQ(pixel(40, 4) & 0x00FFFFFF, 0x000000FFu);
    m_dev->SetViewport(&saved);
    // Starting at 1 keeps a failed query from looking like the expected FALSE.
    DWORD alphaTest = 1;
    m_dev->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
    EXPECT_EQ(alphaTest, DWORD(FALSE)) << "the state is restored after End";
}

TEST_F(SpriteEffect, SpritesDrawnOneToOneShowTheirTexelsUnblurred) {
    ID3DXEffect* fx = m_effect->getD3DXEffect();
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(m_dev->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    const D3DCOLOR texels[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                                0xFF000000, 0xFF808080, 0xFFFFFF00, 0xFF00FFFF};
    D3DLOCKED_RECT r;
    t->LockRect(0, &r, nullptr, 0);
    for (int y = 0; y < 2; ++y) {
        std::memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch, &texels[y * 4], 16);
    }
    t->UnlockRect(0);
    m_textures.push_back(t);
    fx->SetTexture("g_Textur0", t);
    std::vector<SpriteVertex> v;
    // The quad covers pixels 10 to 13 by 20 to 21, one for each texel. As neighbouring texels
    // differ strongly, a half-pixel shift in the mapping would mix them and fail the check.
    quad2D(v, 10, 20, 14, 22, 0); // 1:1
    quad2D(v, 20, 20, 28, 24, 0); // twice the size: each texel covers 2 x 2 pixels
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    draw("Render2DAlpha", kFvf2D, v);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The device's rasteriser tie-break moves rows by 1/256 pixel: one step of rounding.
            EXPECT_TRUE(near(pixel(10 + x, 20 + y), texels[y * 4 + x], 2))
                << x << "," << y << ": " << std::hex << pixel(10 + x, 20 + y);
        }
    }
    // Scaled, the middle of each 2 x 2 block is the texel's own colour (linear filtering blends only
    // between).
    EXPECT_TRUE(near(pixel(20, 20), texels[0], 64));
    // Pixel (27, 23) belongs to column (27 - 20) / 2 = 3 and row (23 - 20) / 2 = 1, which is texel
    // 1 * 4 + 3 = 7. The wide tolerance leaves room for what filtering mixes in.
    EXPECT_TRUE(near(pixel(27, 23), texels[7], 64));
}

} // namespace
