// The HDR chain drawn on the engine's device and read back: the measured
// and adapted luminance of a uniform image against its formula, the tone
// mapped image, a bright spot's bloom and star glare, a dark image, the
// textures' sizes, and "RP_HDR" switched on and off around a whole frame.

#include "core/ConsoleCommand.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/FrameCapture.h"
#include "render3d/RenderManager.h"
#include "render3d/posteffects/PostEffectRenderer.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

using namespace Ostrel;

namespace {

// Draws generated images through the HDR chain and compares the pixels and luminance textures read
// back with values worked out on the processor by luminanceOf and toneMapped. Each test builds a
// manager from a short XML pass list, types RP_HDR to make the chain's textures, then runs frames,
// mostly through hdrFrame; lumTexel reads the one-texel luminance results afterwards. The fixture
// sets the elapsed time on an effect shared by the tests, so a test that wants gradual adaptation
// changes it after SetUp. Images stay in m_textures until TearDown releases them.
struct Rgb {
    float r, g, b;
};

// The three weights add up to 1, so a grey keeps its own value; {2, 1, 0.5} gives 0.425 + 0.7154 +
// 0.03605 = 1.17645.
float luminanceOf(Rgb c) {
    return 0.2125f * c.r + 0.7154f * c.g + 0.0721f * c.b;
}

// Reinhard on the exposed colour, as the final pass maps it (middle gray 1).
uint8_t toneMapped(float channel, float adapted) {
    // The 0.001 keeps the divisor above zero when the adapted luminance is 0.
    const float s = channel / (adapted + 0.001f);
    // For s >= 0 the quotient stays below 1, so the result fits a byte. Channel 1 at adapted
    // 1.17655 gives s = 0.849 and 0.459 * 255, rounded to 117.
    return uint8_t(std::lround(s / (1.f + s) * 255.f));
}

// Types one console line on the global command bus and hands back the reply left in the command
// object. The bus is shared by the whole process, so a setting typed here is not confined to the
// calling test.
std::wstring runLine(const std::wstring& text) {
    TypedConsoleCommand typed(text);
    ConsoleCommandBus::getInstance().execute(typed);
    return typed.m_reply;
}

class HDRFrame : public testsupport::EngineDeviceTest {
protected:
    static void SetUpTestSuite() {
        s_shipped = std::make_unique<testsupport::ShippedArchive>();
        // Skips the load without a device, or when the effect manager, a singleton, already knows
        // PostHDR from an earlier load.
        if (testsupport::engineDevice() && !EffectManager::instance()->findEffect(L"PostHDR")) {
            XMLNode file;
            ASSERT_TRUE(file.load(L"data\\FX\\posteffects.fxf"));
            EffectManager::instance()->loadEffectFile(file);
        }
    }
    static void TearDownTestSuite() { s_shipped.reset(); }

    void SetUp() override {
        EngineDeviceTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // device and m_fx without checking them again. TearDown still runs.
        ASSERT_NE(device(), nullptr);
        Effect* e = EffectManager::instance()->findEffect(L"PostHDR");
        ASSERT_TRUE(e && e->getD3DXEffect()) << "HDR effect missing or not compiled";
        m_fx = e->getD3DXEffect();
        // Adapt at once: the eye has had all the time it needs.
        m_fx->SetFloat("g_fElapsedTime", 1000.f);
    }
    void TearDown() override {
        // Typed here as well because a test that stops at a failed ASSERT never reaches its own
        // RP_HDR 0.
        runLine(L"RP_HDR 0");
        for (Texture2D* t : m_textures) {
            t->release();
        }
    }

    // The hdr text is spliced into the pass list as it stands; attributes it leaves out take the
    // engine's defaults. Forward rendering is off and the scene graph is null, so the chain's
    // input comes from the test's image. The caller owns the manager.
    std::unique_ptr<RenderManager> manager(int w, int h, const std::wstring& hdr) {
        auto m = std::make_unique<RenderManager>(w, h);
        XMLNode root = testsupport::parse(L"<RENDERPASSES><FORWARD_RENDERING ENABLE=\"0\"/>" + hdr +
                                          L"</RENDERPASSES>");
        m->load(root);
        m->setSceneGraph(nullptr);
        return m;
    }

    // A float image, rows from the top.
    Texture2D* floatImage(int w, int h, const std::function<Rgb(int, int)>& at) {
        auto* t = new Texture2D();
        // Registered before create, so the texture is released in TearDown even if its creation
        // fails.
        m_textures.push_back(t);
        EXPECT_TRUE(t->create(uint32_t(w), uint32_t(h), 1, 0, D3DFMT_A16B16G16R16F, D3DPOOL_MANAGED));
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->getD3DTexture2D()->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < h; ++y) {
            // Pitch counts bytes and may exceed w * 8, so the row address is formed on a byte
            // pointer before the cast to 16-bit halves.
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
            for (int x = 0; x < w; ++x) {
                const Rgb c = at(x, y);
                // Half floats keep values above 1, which the tests need: the bright spot is 400.
                // Texels hold red, green, blue, alpha in memory order.
                row[4 * x + 0] = d3dx::floatToHalf(c.r);
                row[4 * x + 1] = d3dx::floatToHalf(c.g);
                row[4 * x + 2] = d3dx::floatToHalf(c.b);
                row[4 * x + 3] = d3dx::floatToHalf(1.f);
            }
        }
        t->getD3DTexture2D()->UnlockRect(0);
        return t;
    }

    // Runs the chain on the image as the post-effect stage hands it on; the tone-mapped frame back.
    testsupport::Image hdrFrame(RenderManager& m, Texture2D* image) {
        IDirect3DSurface9* s = nullptr;
        // GetSurfaceLevel adds a reference, which is given back below once the chain has run with
        // the surface.
        image->getD3DTexture2D()->GetSurfaceLevel(0, &s);
        PostEffectRenderer& post = m.getPostEffectRenderer();
        post.setLastResult(image->getD3DTexture2D(), s);
        m.getHDRRenderer().afterPostEffects(post);
        s->Release();
        IDirect3DSurface9* scene = nullptr;
        // The chain leaves its result in the HDR renderer's scene texture, not in the input image,
        // so that is the surface to read.
        m.getHDRRenderer().getSceneTexture()->GetSurfaceLevel(0, &scene);
        testsupport::Image out = testsupport::readSurface(device(), scene);
        scene->Release();
        return out;
    }

    // The red channel of a 1 x 1 G16R16F target.
    float lumTexel(IDirect3DTexture9* t) {
        IDirect3DSurface9* rt = nullptr;
        IDirect3DSurface9* mem = nullptr;
        t->GetSurfaceLevel(0, &rt);
        // A render target in the default pool can't be locked here, so its texel is copied to
        // system memory first. GetRenderTargetData demands a destination of the same size and
        // format.
        EXPECT_EQ(device()->CreateOffscreenPlainSurface(1, 1, D3DFMT_G16R16F, D3DPOOL_SYSTEMMEM, &mem, nullptr),
                  D3D_OK);
        EXPECT_EQ(device()->GetRenderTargetData(rt, mem), D3D_OK);
        D3DLOCKED_RECT lr;
        mem->LockRect(&lr, nullptr, D3DLOCK_READONLY);
        uint16_t half[2];
        // One G16R16F texel is four bytes, two halves; red is the first.
        std::memcpy(half, lr.pBits, 4);
        mem->UnlockRect();
        mem->Release();
        rt->Release();
        return d3dx::halfToFloat(half[0]);
    }

    static std::unique_ptr<testsupport::ShippedArchive> s_shipped;
    std::vector<Texture2D*> m_textures;
    // Borrowed from the effect manager's PostHDR effect, so the fixture does not release it.
    // Parameters set through it outlast a test, which is why SetUp writes the elapsed time again.
    ID3DXEffect* m_fx = nullptr;
};

std::unique_ptr<testsupport::ShippedArchive> HDRFrame::s_shipped;

// Pixels are packed as 0xAARRGGBB, and the cast drops the higher bits: 0xFF336699 shifted by 16 is
// 0xFF33, cut to 0x33.
uint8_t red(uint32_t c) {
    return uint8_t(c >> 16);
}
uint8_t green(uint32_t c) {
    return uint8_t(c >> 8);
}
uint8_t blue(uint32_t c) {
    return uint8_t(c);
}

} // namespace

// "rp_hdr 2" sets mode 2 and makes the textures at their sizes; mode 0 releases them.
TEST_F(HDRFrame, ConsoleSwitchMakesTheTextures) {
    // Neither side divides by 8, so rounding shows in the sizes below. No GLARE_TYPE is given,
    // which lets the test see the default.
    auto m = manager(100, 60, L"<HDR_RENDERING HDR_EFFECT=\"PostHDR\"/>");
    HDRRenderer& hdr = m->getHDRRenderer();
    EXPECT_EQ(runLine(L"rp_hdr 2"), L"gesetzt");
    EXPECT_EQ(hdr.getHDRMode(), 2);
    ASSERT_TRUE(hdr.areTexturesCreated());
    EXPECT_EQ(hdr.getGlareDefinition().name, L"Cross Screen Filter") << "the default glare type 4";
    struct Size {
        uint32_t slot, w, h;
    };
    // An eighth of 100 x 60, rounded down, is Bloom0's 12 x 7, and twice that is the stars' 24 x
    // 14. The source textures are two texels larger each way: 26 x 16 and 14 x 9. ScaledScene is a
    // plain quarter, 25 x 15.
    const Size sizes[] = {{HDRRenderer::ScaledScene, 25, 15}, {HDRRenderer::BrightPass, 26, 16},
                          {HDRRenderer::StarSource, 26, 16},  {HDRRenderer::BloomSource, 14, 9},
                          {HDRRenderer::Bloom1, 14, 9},       {HDRRenderer::Bloom2, 14, 9},
                          {HDRRenderer::Bloom0, 12, 7},       {HDRRenderer::Star0, 24, 14},
                          {HDRRenderer::Star0 + 11, 24, 14},  {HDRRenderer::Lum0, 1, 1},
                          {HDRRenderer::Lum0 + 3, 64, 64},    {HDRRenderer::AdaptedLumCur, 1, 1}};
    for (const Size& s : sizes) {
        D3DSURFACE_DESC d{};
        ASSERT_EQ(hdr.getTexture(s.slot)->GetLevelDesc(0, &d), D3D_OK) << s.slot;
        EXPECT_EQ(d.Width, s.w) << s.slot;
        EXPECT_EQ(d.Height, s.h) << s.slot;
    }
    // The library's rows run from 0 to 11, so 12 is the first index past its end. The command
    // still answers "gesetzt"; that the definition stayed is checked after HDR has been switched
    // off and on again.
    EXPECT_EQ(runLine(L"RP_HDR_GlareType 12"), L"gesetzt");
    EXPECT_EQ(runLine(L"RP_HDR 0"), L"gesetzt");
    EXPECT_EQ(hdr.getHDRMode(), 0);
    EXPECT_FALSE(hdr.areTexturesCreated());
    EXPECT_EQ(runLine(L"RP_HDR 4"), L"gesetzt");
    EXPECT_EQ(hdr.getGlareDefinition().name, L"Cross Screen Filter") << "type 12 keeps the definition";
}

// A uniform image: the chain measures exp(mean(log(L + 0.0001))) = L + 0.0001
// and, adapted at once, tone-maps every channel by it.
TEST_F(HDRFrame, UniformImageGivesItsLuminance) {
    // Glare type 2 has a star strength of 0 in the glare library, so no star lines disturb the
    // uniform image.
    auto m = manager(128, 96, L"<HDR_RENDERING HDR_EFFECT=\"PostHDR\" GLARE_TYPE=\"2\"/>");
    runLine(L"RP_HDR 4");
    HDRRenderer& hdr = m->getHDRRenderer();
    ASSERT_TRUE(hdr.areTexturesCreated());
    // A grey, a colour with a channel above 1, and a mostly blue one: unequal channels would
    // expose swapped channels or wrong luminance weights, which a grey can't.
    const Rgb cases[] = {{0.5f, 0.5f, 0.5f}, {2.f, 1.f, 0.5f}, {0.1f, 0.3f, 0.9f}};
    for (const Rgb& c : cases) {
        Texture2D* image = floatImage(128, 96, [&](int, int) { return c; });
        const testsupport::Image out = hdrFrame(*m, image);
        const float want = luminanceOf(c) + 0.0001f;
        // The tolerance is one percent of the value, so dark and bright cases are held equally
        // tightly.
        EXPECT_NEAR(lumTexel(hdr.getTexture(HDRRenderer::Lum0)), want, want * 0.01f) << c.r;
        const float adapted = lumTexel(hdr.getTexture(HDRRenderer::AdaptedLumCur));
        EXPECT_NEAR(adapted, want, want * 0.01f) << c.r;
        const uint32_t px = out.at(64, 48);
        EXPECT_NEAR(red(px), toneMapped(c.r, want), 2) << c.r;
        EXPECT_NEAR(green(px), toneMapped(c.g, want), 2) << c.r;
        EXPECT_NEAR(blue(px), toneMapped(c.b, want), 2) << c.r;
        // Steps of 7 and 9 spread the samples over the whole image. They must equal the middle
        // pixel exactly, so darkening towards a border would show.
        for (int y = 0; y < 96; y += 7) {
            for (int x = 0; x < 128; x += 9) {
                ASSERT_EQ(out.at(x, y), px) << "uniform stays uniform at " << x << "," << y;
            }
        }
    }
}

// Adaptation follows the measured luminance by 1 - exp(-t) of the way per upload.
TEST_F(HDRFrame, AdaptationFollowsTheElapsedTime) {
    auto m = manager(64, 64, L"<HDR_RENDERING HDR_EFFECT=\"PostHDR\" GLARE_TYPE=\"2\"/>");
    runLine(L"RP_HDR 4");
    HDRRenderer& hdr = m->getHDRRenderer();
    Texture2D* dark = floatImage(64, 64, [](int, int) { return Rgb{0.1f, 0.1f, 0.1f}; });
    Texture2D* bright = floatImage(64, 64, [](int, int) { return Rgb{2.f, 2.f, 2.f}; });
    // This frame still runs with the 1000 from SetUp, so the eye starts fully adapted to the dark
    // image at 0.1001.
    hdrFrame(*m, dark);
    const float from = lumTexel(hdr.getTexture(HDRRenderer::AdaptedLumCur));
    EXPECT_NEAR(from, 0.1001f, 0.002f);
    m_fx->SetFloat("g_fElapsedTime", 0.5f);
    float last = from;
    for (int frame = 1; frame <= 3; ++frame) {
        hdrFrame(*m, bright);
        const float now = lumTexel(hdr.getTexture(HDRRenderer::AdaptedLumCur));
        // Each frame covers 1 - exp(-0.5) = 0.393 of the remaining distance: from 0.1001 to about
        // 0.848, then 1.301, then 1.576.
        const float want = last + (2.0001f - last) * (1.f - std::exp(-0.5f));
        EXPECT_NEAR(now, want, want * 0.01f) << frame;
        // Continues from the value read back, not from the expected one, so rounding in the
        // half-float texture does not add up over the frames.
        last = now;
    }
}

// A bright spot in the middle of a dark image blooms and glares around it,
// symmetrically: bloom alone is mirror-symmetric both ways, the cross star
// (four lines, turned by 25 degrees) symmetric through the centre.
TEST_F(HDRFrame, BrightSpotBloomsAndGlaresSymmetrically) {
    constexpr int kS = 128;
    auto spot = [](int x, int y) {
        // Distances are taken from pixel centres to 64, the line between pixels 63 and 64. The
        // spot is therefore exactly symmetric, and pixel x mirrors to 127 - x.
        const float dx = float(x) + 0.5f - 64.f, dy = float(y) + 0.5f - 64.f;
        return dx * dx + dy * dy < 36.f ? Rgb{400.f, 400.f, 400.f} : Rgb{0.02f, 0.02f, 0.02f};
    };
    for (int glare : {2, 4}) {
        auto m = manager(kS, kS, L"<HDR_RENDERING HDR_EFFECT=\"PostHDR\" GLARE_TYPE=\"" + std::to_wstring(glare) +
                                     L"\" LUMINANCE=\"0.5\"/>");
        runLine(L"RP_HDR 4");
        Texture2D* image = floatImage(kS, kS, spot);
        const testsupport::Image out = hdrFrame(*m, image);
        auto level = [&](int x, int y) { return int(green(out.at(x, y))); };
        // Far away the dark scene; near the spot the bloom lifts it well above.
        const int far = level(4, 4);
        EXPECT_LT(far, 40) << glare;
        // Column 56 lies 7.5 pixels from the centre, outside the spot's radius of 6, so the light
        // found there was spread by the chain and is not part of the input.
        EXPECT_GT(level(56, 64), far + 20) << glare << ": bloom beside the spot";
        EXPECT_GT(level(64, 56), far + 20) << glare;
        int worst = 0;
        for (int y = 0; y < kS; ++y) {
            for (int x = 0; x < kS; ++x) {
                // Every pixel is compared with the one opposite through the centre, (0, 0) with
                // (127, 127), and the largest difference is kept.
                worst = std::max(worst, std::abs(level(x, y) - level(kS - 1 - x, kS - 1 - y)));
                if (glare == 2) {
                    worst = std::max(worst, std::abs(level(x, y) - level(kS - 1 - x, y)));
                    worst = std::max(worst, std::abs(level(x, y) - level(x, kS - 1 - y)));
                }
            }
        }
        EXPECT_LE(worst, 3) << glare << ": symmetric";
        if (glare == 4) {
            // Along a star line (25 degrees from the vertical) brighter than between two lines.
            const float a = 0.43633232f, b = a + 0.78539819f;
            // At radius 26 the 25 degree direction lands on pixel (75, 88). Adding 45 degrees,
            // half the gap between two of the four lines, gives (88, 73).
            const int r = 26;
            const int onLine = level(64 + int(std::lround(r * std::sin(a))), 64 + int(std::lround(r * std::cos(a))));
            const int between = level(64 + int(std::lround(r * std::sin(b))), 64 + int(std::lround(r * std::cos(b))));
            EXPECT_GT(onLine, between + 5) << "star line";
        }
    }
}

// Black stays black; a dim scene with a floor under the adaptation stays dim.
TEST_F(HDRFrame, DarkImageStaysDark) {
    auto m = manager(96, 64, L"<HDR_RENDERING HDR_EFFECT=\"PostHDR\" GLARE_TYPE=\"4\"/>");
    runLine(L"RP_HDR 4");
    // Zero luminance is the edge case for the logarithm and the division; the colour bits must
    // come out as exactly 0, while alpha is masked off.
    const testsupport::Image black = hdrFrame(*m, floatImage(96, 64, [](int, int) { return Rgb{0.f, 0.f, 0.f}; }));
    for (uint32_t p : black.px) {
        ASSERT_EQ(p & 0xFFFFFF, 0u);
    }
    // The image below averages about 0.025, so the lower limit of 0.5 takes over as the adapted
    // luminance. Without it the eye would adapt to the dim scene and lift it to mid grey.
    runLine(L"RP_HDR_MinMaxLuminace 0.5 100");
    const testsupport::Image dim = hdrFrame(*m, floatImage(96, 64, [](int x, int y) {
        const float v = 0.01f + 0.03f * float((x + y) % 5) / 4.f;
        return Rgb{v, v, v};
    }));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 96; ++x) {
            const float v = 0.01f + 0.03f * float((x + y) % 5) / 4.f;
            // The five input steps map to 5, 9, 12, 16 and 19. Neighbours differ by at least 3, so
            // an image shifted by a pixel breaks the tolerance of 2.
            ASSERT_NEAR(green(dim.at(x, y)), toneMapped(v, 0.5f), 2) << x << "," << y;
            ASSERT_LE(green(dim.at(x, y)), 20);
        }
    }
}

// The whole frame: HDR after the post effects without an effect hands the
// image through untouched; with the effect it changes it; switched off
// again the frame is the first one, pixel for pixel.
TEST_F(HDRFrame, SwitchingLeavesTheRestOfTheFrameAlone) {
    for (const wchar_t* effect : {L"", L"PostHDR"}) {
        auto m = manager(64, 64, std::wstring(L"<HDR_RENDERING HDR_EFFECT=\"") + effect + L"\"/>");
        // The fixed seed gives the same noise on each run, and noise makes any filtering or shift
        // visible.
        std::mt19937 rng(7);
        std::vector<uint32_t> px(64 * 64);
        for (uint32_t& p : px) {
            p = rng() | 0xFF000000u;
        }
        auto* t = new Texture2D();
        m_textures.push_back(t);
        ASSERT_TRUE(t->create(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
        // Refills t from px before each frame, because t is both the frame's input and the texture
        // it is drawn into. Without the refill, a later frame would start from the previous
        // result.
        auto draw = [&]() {
            auto* src = new Texture2D();
            m_textures.push_back(src);
            EXPECT_TRUE(src->create(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
            D3DLOCKED_RECT lr;
            src->getD3DTexture2D()->LockRect(0, &lr, nullptr, 0);
            for (int y = 0; y < 64; ++y) {
                // A row is 64 pixels of 4 bytes, 256 in all; the destination advances by the
                // pitch, the source by 64 pixels.
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, px.data() + y * 64, 256);
            }
            src->getD3DTexture2D()->UnlockRect(0);
            IDirect3DSurface9* from = nullptr;
            IDirect3DSurface9* to = nullptr;
            src->getD3DTexture2D()->GetSurfaceLevel(0, &from);
            t->getD3DTexture2D()->GetSurfaceLevel(0, &to);
            device()->StretchRect(from, nullptr, to, nullptr, D3DTEXF_NONE);
            from->Release();
            to->Release();
            testsupport::Image img;
            EXPECT_TRUE(renderFrameInto(*m, nullptr, t->getD3DTexture2D(), img.px, img.width, img.height));
            return img;
        };
        const testsupport::Image off = draw();
        // Must hold before the loop, which indexes both arrays by px.size().
        ASSERT_EQ(off.px.size(), px.size());
        for (size_t i = 0; i < px.size(); ++i) {
            ASSERT_EQ(off.px[i] | 0xFF000000u, px[i]) << "HDR off hands the image on at " << i;
        }
        runLine(L"RP_HDR 4");
        ASSERT_TRUE(m->getHDRRenderer().areTexturesCreated());
        const testsupport::Image on = draw();
        if (*effect == 0) {
            EXPECT_EQ(on.px, off.px) << "without the effect the chain copies the image";
        } else {
            EXPECT_NE(on.px, off.px) << "the chain tone-maps the image";
        }
        runLine(L"RP_HDR 0");
        EXPECT_FALSE(m->getHDRRenderer().areTexturesCreated());
        // Exact equality shows that the chain left no device state behind that alters a later
        // frame.
        EXPECT_EQ(draw().px, off.px);
    }
}
