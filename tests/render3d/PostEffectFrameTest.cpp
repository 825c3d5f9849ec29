// Frames of a render manager drawn on the engine's device and read back:
// a post effect over three static images against values computed here, the
// chain's half-texel and orientation rules, pass annotations that shrink the
// image, the forward stage's clear and the stretch onto the frame target.

#include "engine/display/D3DInterface.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/FrameCapture.h"
#include "render3d/RenderManager.h"
#include "render3d/posteffects/StaticPostEffectTexture.h"
#include "tests/render3d/SceneDoubles.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <algorithm>
#include <cstring>
#include <random>

using namespace Ostrel;

namespace {

// Frame, target and textures share this size, so one texel falls on one pixel.
constexpr int kSize = 64;

// A managed A8R8G8B8 texture holding the pixels, rows from the top.
Texture2D* textureOf(int w, int h, const std::vector<uint32_t>& px) {
    // The caller receives the reference from new; the fixture's keep() takes it over and releases
    // it after the test.
    auto* t = new Texture2D();
    EXPECT_TRUE(t->create(uint32_t(w), uint32_t(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    IDirect3DTexture9* d3d = t->getD3DTexture2D();
    D3DLOCKED_RECT lr;
    EXPECT_EQ(d3d->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < h; ++y) {
        // Copies row by row because the locked rows are Pitch bytes apart, which may be more than
        // the w * 4 bytes of pixels.
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, px.data() + size_t(y) * size_t(w),
                    size_t(w) * 4);
    }
    d3d->UnlockRect(0);
    return t;
}

// The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same image on each
// run. Alpha is random too, which the mask tests rely on.
std::vector<uint32_t> noise(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(size_t(count), 0);
    for (uint32_t& p : px) {
        p = rng();
    }
    return px;
}

// In an ARGB pixel, shift 24 is alpha, 16 red, 8 green and 0 blue.
uint8_t channel(uint32_t c, int shift) {
    return uint8_t((c >> shift) & 0xFF);
}

// lerp(src, dst, msk.a) per channel, as an 8-bit target stores it.
uint32_t lerpPixel(uint32_t src, uint32_t dst, uint32_t msk) {
    // The mask's alpha weighs all four channels, alpha included. With a source byte of 100, a
    // destination of 200 and a mask alpha of 51, the weight is 0.2 and the result 120.
    const float a = float(channel(msk, 24)) / 255.f;
    uint32_t out = 0;
    for (int shift : {0, 8, 16, 24}) {
        const float s = float(channel(src, shift)) / 255.f;
        const float d = float(channel(dst, shift)) / 255.f;
        const float v = s + (d - s) * a;
        // The weight lies between 0 and 1, so the value stays within 0 to 255 and cannot spill
        // into the next channel.
        out |= uint32_t(std::lround(v * 255.f)) << shift;
    }
    return out;
}

// Shares one archive per suite and one loading of the effect file per process; textures belong to
// a single test and go in TearDown.
class PostEffectFrame : public testsupport::EngineDeviceTest {
protected:
    // Runs once for each fixture class that inherits it. The archive is opened anew each time,
    // while the static flag keeps the effect file from being loaded into the shared EffectManager
    // twice.
    static void SetUpTestSuite() {
        s_shipped = std::make_unique<testsupport::ShippedArchive>();
        static bool loaded = false;
        if (!loaded && testsupport::engineDevice()) {
            // Set before the load, so a failed load is not tried again by the next suite; SetUp
            // then reports the missing effects. Without a device the flag stays false and a later
            // suite may still load.
            loaded = true;
            useCompiledEffectCache = false; // as the program runs
            XMLNode file;
            ASSERT_TRUE(file.load(L"data\\FX\\posteffects.fxf"));
            EffectManager::instance()->loadEffectFile(file);
        }
    }
    static void TearDownTestSuite() { s_shipped.reset(); }

    void SetUp() override {
        EngineDeviceTest::SetUp();
        ASSERT_NE(device(), nullptr);
        // An effect may be listed and still have no D3DX effect behind it, so both are checked. A
        // fatal failure in SetUp keeps the test body from running.
        for (const wchar_t* name : {L"PostLerpTest", L"PostLinearTest", L"PostCopy", L"PostScaleTest"}) {
            Effect* e = EffectManager::instance()->findEffect(name);
            ASSERT_TRUE(e && e->getD3DXEffect()) << "effect missing";
        }
    }
    void TearDown() override {
        for (Texture2D* t : m_textures) {
            t->release();
        }
    }

    // Takes over the creator's reference, so a texture must be passed in just once; a second time
    // would release it twice.
    Texture2D* keep(Texture2D* t) {
        m_textures.push_back(t);
        return t;
    }

    // A render-target texture as the frame's target, filled with one colour.
    Texture2D* target(int w, int h, uint32_t fill) {
        auto* t = keep(new Texture2D());
        // A render target has to live in the default pool, where it cannot be locked like the
        // managed textures; that is why it is filled through the device.
        EXPECT_TRUE(t->create(uint32_t(w), uint32_t(h), 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
        IDirect3DSurface9* s = nullptr;
        t->getD3DTexture2D()->GetSurfaceLevel(0, &s);
        device()->ColorFill(s, nullptr, fill);
        // GetSurfaceLevel added a reference, which has to go back or the texture's surface would
        // stay alive.
        s->Release();
        return t;
    }

    // One frame into the texture, as the cleaning game draws a layer and the viewer draws its frames.
    testsupport::Image frame(RenderManager& m, Texture2D* into) {
        testsupport::Image img;
        EXPECT_TRUE(renderFrameInto(m, nullptr, into->getD3DTexture2D(), img.px, img.width, img.height));
        return img;
    }

    // Replaces whatever an earlier frame had attached, so one effect can serve several layers. The
    // strings are the names under which the effect's shader finds the three images.
    static void setStatics(PostEffect* e, Texture2D* src, Texture2D* dst, Texture2D* msk) {
        e->clearStaticTextures();
        e->addStaticTexture(new StaticPostEffectTexture(src, "g_Static_SRC"), true);
        e->addStaticTexture(new StaticPostEffectTexture(dst, "g_Static_DST"), true);
        e->addStaticTexture(new StaticPostEffectTexture(msk, "g_Static_MSK"), true);
    }

    static std::unique_ptr<testsupport::ShippedArchive> s_shipped;
    std::vector<Texture2D*> m_textures;
};

std::unique_ptr<testsupport::ShippedArchive> PostEffectFrame::s_shipped;

// Wraps the body in the root element and sets no scene graph, so what a frame shows comes from its
// target, the clear colours and the post effects.
std::unique_ptr<RenderManager> managerFrom(int w, int h, const std::wstring& body) {
    auto m = std::make_unique<RenderManager>(w, h);
    XMLNode root = testsupport::parse(L"<RENDERPASSES>" + body + L"</RENDERPASSES>");
    m->load(root);
    m->setSceneGraph(nullptr);
    return m;
}

} // namespace

// Two layers as the cleaning game draws them: the second reads the first's
// result through the target texture itself. Both are compared pixel by pixel
// with values computed here; the noise makes any shift or flip show.
TEST_F(PostEffectFrame, TwoLayersBlendByTheMaskAlpha) {
    // The forward stage is off, so no clear or scene image covers what the layer draws into the
    // target.
    auto m = managerFrom(kSize, kSize,
                         L"<FORWARD_RENDERING ENABLE=\"0\"/>"
                         L"<POSTEFFECT NAME=\"Layer\" EFFECT=\"PostLerpTest\"/>"
                         L"<ACTIVE_POSTEFFECTS>\"|Layer|\"</ACTIVE_POSTEFFECTS>");
    PostEffect* layer = m->findPostEffect(L"Layer");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->isActive());
    const int n = kSize * kSize;
    // A separate seed for each image: if two were mixed up, the result would differ at nearly
    // every pixel.
    const auto srcPx = noise(1, n), dst1Px = noise(2, n), msk1Px = noise(3, n), dst2Px = noise(4, n),
               msk2Px = noise(5, n);
    Texture2D* into = target(kSize, kSize, 0);
    setStatics(layer, keep(textureOf(kSize, kSize, srcPx)), keep(textureOf(kSize, kSize, dst1Px)),
               keep(textureOf(kSize, kSize, msk1Px)));
    const testsupport::Image first = frame(*m, into);
    // The target now serves as the source image, while the destination and mask are new ones.
    setStatics(layer, into, keep(textureOf(kSize, kSize, dst2Px)), keep(textureOf(kSize, kSize, msk2Px)));
    const testsupport::Image second = frame(*m, into);

    testsupport::Image want1{uint32_t(kSize), uint32_t(kSize), std::vector<uint32_t>(size_t(n))};
    testsupport::Image want2 = want1;
    for (size_t i = 0; i < size_t(n); ++i) {
        want1.px[i] = lerpPixel(srcPx[i], dst1Px[i], msk1Px[i]);
        // Starts from want1, already rounded to bytes, because the target stores the first layer
        // that way before the second reads it.
        want2.px[i] = lerpPixel(want1.px[i], dst2Px[i], msk2Px[i]);
    }
    // An 8-bit target is exact up to the GPU's rounding of the blend: one step.
    EXPECT_TRUE(testsupport::imagesNear(first, want1, 1, "posteffect-layer1"));
    EXPECT_TRUE(testsupport::imagesNear(second, want2, 1, "posteffect-layer2"));
    // Alpha is part of the result too.
    int alphaOff = 0;
    for (size_t i = 0; i < size_t(n); ++i) {
        // Counts the pixels whose alpha is more than one step off; the comparison yields 0 or 1.
        alphaOff += std::abs(int(channel(second.px[i], 24)) - int(channel(want2.px[i], 24))) > 1;
    }
    EXPECT_EQ(alphaOff, 0);
}

// Texel centres: through a linear filter a one-pixel-wide column and row
// reach exactly their pixels and top-left stays top-left. Half a texel off
// would blend each line half into its neighbour; the filter's own rounding at
// a texel centre stays within two steps.
TEST_F(PostEffectFrame, TheQuadMeetsTexelCentresTheRightWayUp) {
    auto m = managerFrom(kSize, kSize,
                         L"<FORWARD_RENDERING ENABLE=\"0\"/>"
                         L"<POSTEFFECT NAME=\"Layer\" EFFECT=\"PostLinearTest\"/>"
                         L"<ACTIVE_POSTEFFECTS>\"|Layer|\"</ACTIVE_POSTEFFECTS>");
    std::vector<uint32_t> src(size_t(kSize * kSize), 0xFF000000);
    // Both lines pass through (9, 5): green is written there at i = 5 and red at i = 9, so the
    // crossing ends up red.
    for (int i = 0; i < kSize; ++i) {
        src[size_t(5 * kSize + i)] = 0xFFFF0000; // row 5 red
        src[size_t(i * kSize + 9)] = 0xFF00FF00; // column 9 green
    }
    // Two differently coloured corners make a flipped or rotated image recognisable, which the
    // lines alone would not always do.
    src[0] = 0xFFFFFFFF;                     // top-left white
    src[size_t(kSize * kSize - 1)] = 0xFF0000FF; // bottom-right blue
    std::vector<uint32_t> none(size_t(kSize * kSize), 0);
    Texture2D* into = target(kSize, kSize, 0);
    setStatics(m->findPostEffect(L"Layer"), keep(textureOf(kSize, kSize, src)), keep(textureOf(kSize, kSize, none)),
               keep(textureOf(kSize, kSize, none)));
    const testsupport::Image got = frame(*m, into);
    testsupport::Image want{uint32_t(kSize), uint32_t(kSize), src};
    EXPECT_TRUE(testsupport::imagesNear(got, want, 2, "posteffect-texel-centres"));
    EXPECT_TRUE(testsupport::pixelNear(got, 0, 0, 0xFFFFFFFF));
    EXPECT_TRUE(testsupport::pixelNear(got, kSize - 1, kSize - 1, 0xFF0000FF));
    // Checks the column and its left neighbour together: a shift of half a texel would leave both
    // half green. The row is checked the same way against the one above it.
    EXPECT_TRUE(testsupport::pixelNear(got, 9, 40, 0xFF00FF00));
    EXPECT_TRUE(testsupport::pixelNear(got, 8, 40, 0xFF000000));
    EXPECT_TRUE(testsupport::pixelNear(got, 20, 5, 0xFFFF0000));
    EXPECT_TRUE(testsupport::pixelNear(got, 20, 4, 0xFF000000));
}

// ---------------------------------------------------------------------------
// The special post effects on an 8 x 8 image, each against its formula
// computed here with the same point sampling. The chain's targets hold 8
// bits per channel, so every stage rounds as they do; one step is allowed.

namespace {

// Small enough to trace by hand: a texel is 0.125 wide in texture coordinates.
constexpr int kSmall = 8;

// Channel order differs from the packed pixels, which hold alpha in the top byte; rgbaOf and
// packed convert between the two.
struct Rgba {
    float c[4] = {0, 0, 0, 0}; // r, g, b, a
};

Rgba rgbaOf(uint32_t p) {
    Rgba v;
    v.c[0] = float(channel(p, 16)) / 255.f;
    v.c[1] = float(channel(p, 8)) / 255.f;
    v.c[2] = float(channel(p, 0)) / 255.f;
    v.c[3] = float(channel(p, 24)) / 255.f;
    return v;
}

// Clamps before rounding, as an 8-bit target does: 1.3 is stored as 255 and -0.1 as 0. Sums above
// 1 in the formulas below depend on this.
uint32_t packed(const Rgba& v) {
    auto byte = [](float f) { return uint32_t(std::lround(std::fmin(1.f, std::fmax(0.f, f)) * 255.f)); };
    return byte(v.c[3]) << 24 | byte(v.c[0]) << 16 | byte(v.c[1]) << 8 | byte(v.c[2]);
}

// t = 0 gives a and t = 1 gives b; t itself is not clamped.
Rgba mixed(const Rgba& a, const Rgba& b, float t) {
    Rgba r;
    for (int i = 0; i < 4; ++i) {
        r.c[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
    }
    return r;
}

struct Small {
    std::vector<uint32_t> px;
    // Coordinates outside the image take the nearest edge pixel, so filters may read past the
    // border: x = -1 reads column 0.
    uint32_t at(int x, int y) const {
        x = std::clamp(x, 0, kSmall - 1);
        y = std::clamp(y, 0, kSmall - 1);
        return px[size_t(y * kSmall + x)];
    }
    // The texel a point sampler takes at (u, v), clamped.
    Rgba sample(float u, float v) const {
        // u = 0.5625 gives 4.5 and so texel 4; u = 1.2 gives 9, which at() clamps to 7.
        return rgbaOf(at(int(std::floor(u * kSmall)), int(std::floor(v * kSmall))));
    }
};

// The centre of pixel i: 0.0625 for the first and 0.9375 for the last.
float uvOf(int i) {
    return (float(i) + 0.5f) / float(kSmall);
}

// Counts channels, not pixels, and includes alpha, so a single wrong pixel may add up to 4. The
// image must hold at least as many pixels as want.
int stepsOff(const testsupport::Image& got, const std::vector<uint32_t>& want) {
    int off = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        for (int shift : {0, 8, 16, 24}) {
            off += std::abs(int(channel(got.px[i], shift)) - int(channel(want[i], shift))) > 1;
        }
    }
    return off;
}

} // namespace

// Adds what the formula tests need: a target that already holds an image, and a frame drawn by one
// effect over it.
class SpecialPostEffectFrame : public PostEffectFrame {
protected:
    // The frame's target holding an image, as the chain's first image.
    Texture2D* targetWith(const std::vector<uint32_t>& px) {
        // The pixels go through a system-memory surface, since the default-pool target cannot be
        // written directly. px must hold exactly 64 values.
        Texture2D* t = target(kSmall, kSmall, 0);
        IDirect3DSurface9* sys = nullptr;
        EXPECT_EQ(device()->CreateOffscreenPlainSurface(kSmall, kSmall, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys,
                                                        nullptr),
                  D3D_OK);
        // One copy for the whole image, so the rows have to follow each other without padding, 32
        // bytes apart.
        std::memcpy(sys->systemMemory().data(), px.data(), px.size() * 4);
        IDirect3DSurface9* level = nullptr;
        t->getD3DTexture2D()->GetSurfaceLevel(0, &level);
        EXPECT_EQ(device()->UpdateSurface(sys, nullptr, level, nullptr), D3D_OK);
        level->Release();
        sys->Release();
        return t;
    }

    // One frame of a single active effect over the base image.
    testsupport::Image drawOne(const std::wstring& effectBlock, const std::vector<uint32_t>& base,
                               const std::vector<std::pair<std::string, std::vector<uint32_t>>>& statics = {},
                               double seconds = 0.0) {
        // The active list names "E", so the effect block must use that name; otherwise nothing is
        // activated and the check below fails.
        auto m = managerFrom(kSmall, kSmall,
                             L"<FORWARD_RENDERING ENABLE=\"0\"/>" + effectBlock +
                                 L"<ACTIVE_POSTEFFECTS>\"|E|\"</ACTIVE_POSTEFFECTS>");
        PostEffect* e = m->findPostEffect(L"E");
        EXPECT_TRUE(e && e->isActive()) << "effect not ready";
        for (const auto& [handle, px] : statics) {
            e->addStaticTexture(new StaticPostEffectTexture(keep(textureOf(kSmall, kSmall, px)), handle), true);
        }
        // Advances the clock after loading, since time reaches effects that are already active.
        // Most callers leave it at 0.
        m->advancePostEffects(seconds);
        // The manager ends with this call; the returned image is a copy read back from the target.
        return frame(*m, targetWith(base));
    }
};

TEST_F(SpecialPostEffectFrame, MaskPicksBlendsInvertsAndSwaps) {
    // Four unrelated images, so a wrong source, destination or mask cannot pass by chance.
    const int n = kSmall * kSmall;
    const Small base{noise(11, n)}, src{noise(12, n)}, dst{noise(13, n)}, msk{noise(14, n)};
    const std::vector<std::pair<std::string, std::vector<uint32_t>>> statics = {
        {"g_Static_SRC", src.px}, {"g_Static_DST", dst.px}, {"g_Static_MSK", msk.px}};
    struct Case {
        const wchar_t* params;
        // src kind, dst kind, mask kind: 0 colour, 1 static, 2 original, 3 current
        int kinds[3];
        // Used where the kind is 0; the zeros stand at images that come from elsewhere.
        uint32_t colours[3];
        bool invert[3];
        bool swap;
        // Replaces the alpha of the source, destination or mask; a negative value keeps the
        // image's own.
        float overwrite[3];
        bool onlyMaskAlpha;
        bool alphaBlend;
    };
    // First plain blending of three static images by the mask's alpha; then a colour, an inverted
    // mask and a swap, weighed by brightness as well; last a constant mask, an overwritten alpha
    // and blending over the image beneath.
    const Case cases[] = {
        {L"SRC=\"EXTRA\" DST=\"EXTRA\" MASK=\"EXTRA\"", {1, 1, 1}, {0, 0, 0}, {false, false, false}, false,
         {-1, -1, -1}, true, false},
        {L"SRC=\"ACTUAL\" DST=\"COLOR\" DST_COLOR=\"FF00FF00\" MASK=\"EXTRA\" MODIFIERS=\"INV_MASK SWAP\" "
         L"USE_ONLY_MASK_ALPHA=\"0\"",
         {3, 0, 1}, {0, 0xFF00FF00, 0}, {false, false, true}, true, {-1, -1, -1}, false, false},
        {L"SRC=\"ORIGINAL\" DST=\"EXTRA\" MASK=\"COLOR\" MASK_COLOR=\"80FFFFFF\" SRC_ALPHA_OVERWRITE=\"1\" "
         L"MODIFIERS=\"INV_DST ALPHABLEND\"",
         {2, 1, 0}, {0, 0, 0x80FFFFFF}, {false, true, false}, false, {1, -1, -1}, true, true},
    };
    for (const Case& c : cases) {
        const testsupport::Image got = drawOne(
            std::wstring(L"<POSTEFFECT NAME=\"E\" TYPE=\"MASK\" EFFECT=\"PostMask\"><MASK_PARAMS ") + c.params +
                L"/></POSTEFFECT>",
            base.px, statics);
        std::vector<uint32_t> want(static_cast<size_t>(n));
        for (int y = 0; y < kSmall; ++y) {
            for (int x = 0; x < kSmall; ++x) {
                const Small* images[3] = {&src, &dst, &msk};
                Rgba v[3];
                for (int r = 0; r < 3; ++r) {
                    switch (c.kinds[r]) {
                    case 0:
                        v[r] = rgbaOf(c.colours[r]);
                        break;
                    case 1:
                        v[r] = rgbaOf(images[r]->at(x, y));
                        break;
                    default:
                        v[r] = rgbaOf(base.at(x, y)); // original and current are the base here
                        break;
                    }
                    // Inversion covers alpha too, so an inverted mask also inverts its weight.
                    if (c.invert[r]) {
                        for (float& f : v[r].c) {
                            f = 1.f - f;
                        }
                    }
                    if (c.overwrite[r] >= 0.f) {
                        v[r].c[3] = c.overwrite[r];
                    }
                }
                // Comes after inversion and overwriting, so those settings belong to the images as
                // named in the text and travel with them.
                if (c.swap) {
                    std::swap(v[0], v[1]);
                }
                // The three factors are the usual luma weights and add up to 1, so a white mask
                // weighs by its alpha alone and a black one by nothing.
                const float weight =
                    c.onlyMaskAlpha ? v[2].c[3]
                                    : v[2].c[3] * (v[2].c[0] * 0.299f + v[2].c[1] * 0.587f + v[2].c[2] * 0.114f);
                Rgba out = mixed(v[0], v[1], weight);
                if (c.alphaBlend) {
                    const Rgba under = rgbaOf(base.at(x, y));
                    // The blended colour is laid over the base by its own alpha. The alphas
                    // combine as coverage: 0.5 over 0.5 gives 0.75.
                    Rgba over = mixed(under, out, out.c[3]);
                    over.c[3] = 1.f - (1.f - under.c[3]) * (1.f - out.c[3]);
                    out = over;
                }
                want[size_t(y * kSmall + x)] = packed(out);
            }
        }
        // The pointer difference is the index of the failing case in the table.
        EXPECT_EQ(stepsOff(got, want), 0) << testsupport::hex(got.px[0]) << " want " << testsupport::hex(want[0])
                                          << " case " << (&c - cases);
    }
}

TEST_F(SpecialPostEffectFrame, DepthOfFieldBlursAwayFromTheFocalPlane) {
    const int n = kSmall * kSmall;
    const Small base{noise(21, n)};
    std::vector<uint32_t> depth(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Red runs from 0 to 224 in steps of 32, the same in each row, so the blur strength
        // changes from column to column.
        depth[size_t(i)] = uint32_t(i % kSmall * 32) << 16 | 0xFF000000; // red grows to the right
    }
    const testsupport::Image got =
        drawOne(L"<POSTEFFECT NAME=\"E\" TYPE=\"DOF_COMBINE\" EFFECT=\"PostDepthOfField\"><FLOAT_PARAM_1 VALUE=\"0.5\"/>"
                L"<VEC4_PARAM_1 X=\"0.8\" Y=\"2\"/></POSTEFFECT>",
                base.px, {{"g_Textur_EXTRA", depth}});
    std::vector<uint32_t> want(static_cast<size_t>(n));
    for (int y = 0; y < kSmall; ++y) {
        for (int x = 0; x < kSmall; ++x) {
            Rgba blur;
            // The blur is the plain mean of nine neighbours; at the borders the edge pixels count
            // more than once through the clamping in at().
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const Rgba t = rgbaOf(base.at(x + dx, y + dy));
                    for (int i = 0; i < 4; ++i) {
                        blur.c[i] += t.c[i] / 9.f;
                    }
                }
            }
            const float d = float(x * 32) / 255.f;
            // The distance from the focal depth 0.5 is doubled and cut at 0.8. Column 0 would
            // reach 1 and gets 0.8, column 4 lies at 0.502 and gets about 0.004, column 7 gets
            // about 0.757.
            const float amount = std::clamp(std::fabs(d - 0.5f) * 2.f, 0.f, 0.8f);
            want[size_t(y * kSmall + x)] = packed(mixed(rgbaOf(base.at(x, y)), blur, amount));
        }
    }
    EXPECT_EQ(stepsOff(got, want), 0);
}

TEST_F(SpecialPostEffectFrame, GodRaysGatherTowardsTheLight) {
    const int n = kSmall * kSmall;
    const Small base{noise(31, n)};
    // The centre of pixel (6, 1), which is the 0.8125 and 0.1875 written in the effect's text.
    const float light[2] = {uvOf(6), uvOf(1)};
    const testsupport::Image got = drawOne(
        L"<POSTEFFECT NAME=\"E\" TYPE=\"GODRAYS\" EFFECT=\"PostGodrays\"><FLOAT_PARAM_1 VALUE=\"0.5\"/>"
        L"<FLOAT_PARAM_2 VALUE=\"0.9\"/><FLOAT_PARAM_4 VALUE=\"0.3\"/><VEC4_PARAM_1 X=\"0.8125\" Y=\"0.1875\"/>"
        L"<GODRAY_PARAMS STRENGTH=\"0.5\"/><STRING_MAPPING STRING=\"colour\" MAPPING=\"VECTOR\" PARAM_NR=\"4\"/>"
        L"</POSTEFFECT>",
        base.px);
    // Without a camera the numbered floats stay as read; the ray colour (vector 5) is 0 until set.
    std::vector<uint32_t> want(static_cast<size_t>(n));
    for (int y = 0; y < kSmall; ++y) {
        for (int x = 0; x < kSmall; ++x) {
            // With a black ray colour nothing is added, so the base itself is expected.
            want[size_t(y * kSmall + x)] = base.at(x, y);
        }
    }
    EXPECT_EQ(stepsOff(got, want), 0) << "no colour, no rays";

    // The same shader without the GODRAYS type, this time with vector 5 set to a colour; the
    // different values per channel show a mixed-up order.
    auto m = managerFrom(kSmall, kSmall,
                         L"<FORWARD_RENDERING ENABLE=\"0\"/><POSTEFFECT NAME=\"E\" EFFECT=\"PostGodrays\">"
                         L"<FLOAT_PARAM_1 VALUE=\"0.5\"/><FLOAT_PARAM_2 VALUE=\"0.9\"/><FLOAT_PARAM_4 VALUE=\"0.3\"/>"
                         L"<VEC4_PARAM_1 X=\"0.8125\" Y=\"0.1875\"/><VEC4_PARAM_5 X=\"1\" Y=\"0.5\" Z=\"0.25\"/>"
                         L"</POSTEFFECT><ACTIVE_POSTEFFECTS>\"|E|\"</ACTIVE_POSTEFFECTS>");
    const testsupport::Image rays = frame(*m, targetWith(base.px));
    const float colour[3] = {1.f, 0.5f, 0.25f};
    for (int y = 0; y < kSmall; ++y) {
        for (int x = 0; x < kSmall; ++x) {
            const float u = uvOf(x), v = uvOf(y);
            Rgba sum;
            float weight = 1.f;
            for (int k = 1; k <= 8; ++k) {
                // Eight samples cover 0.3 of the way to the light. From column 0 the last one lies
                // at 0.0625 + 0.75 * 0.3 = 0.2875, which is texel 2.
                const float t = float(k) / 8.f * 0.3f;
                const Rgba s = base.sample(u + (light[0] - u) * t, v + (light[1] - v) * t);
                for (int i = 0; i < 4; ++i) {
                    sum.c[i] += s.c[i] * weight;
                }
                // Lowered after use, so the nearest sample has weight 1, the next 0.9 and the
                // eighth 0.9 to the seventh power.
                weight *= 0.9f;
            }
            Rgba out = rgbaOf(base.at(x, y));
            for (int i = 0; i < 3; ++i) {
                // Strength 0.5 times the mean of the eight samples, added to the base colour;
                // alpha is left as it was.
                out.c[i] += colour[i] * 0.5f * sum.c[i] / 8.f;
            }
            want[size_t(y * kSmall + x)] = packed(out);
        }
    }
    EXPECT_EQ(stepsOff(rays, want), 0);
}

TEST_F(SpecialPostEffectFrame, MotionBlurFollowsThePreviousView) {
    const int n = kSmall * kSmall;
    const Small base{noise(41, n)};
    // The previous view stood half a clip unit further right: every pixel came from the left.
    const testsupport::Image got =
        drawOne(L"<POSTEFFECT NAME=\"E\" TYPE=\"MOTION_BLUR\" EFFECT=\"PostMotionBlur\"><FLOAT_PARAM_1 VALUE=\"0.8\"/>"
                L"<MATRIX_PARAM_2 VALUE=\"1 0 0 0 0 1 0 0 0 0 1 0 0.5 0 0 1\"/></POSTEFFECT>",
                base.px);
    std::vector<uint32_t> want(static_cast<size_t>(n));
    for (int y = 0; y < kSmall; ++y) {
        for (int x = 0; x < kSmall; ++x) {
            Rgba sum;
            for (int k = 0; k < 4; ++k) {
                // Half a clip unit is 0.25 in texture coordinates, since clip space is 2 wide.
                // Scaled by 0.8, the four samples lie 0.4 texel apart and hit texels x, x, x + 1
                // and x + 1: the mean of the pixel and its right neighbour. The last column clamps
                // to itself.
                const Rgba s = base.sample(uvOf(x) + 0.25f * 0.8f * float(k) / 4.f, uvOf(y));
                for (int i = 0; i < 4; ++i) {
                    sum.c[i] += s.c[i] / 4.f;
                }
            }
            want[size_t(y * kSmall + x)] = packed(sum);
        }
    }
    EXPECT_EQ(stepsOff(got, want), 0);
}

TEST_F(SpecialPostEffectFrame, WeatherStreaksMoveWithTimeAndEye) {
    const int n = kSmall * kSmall;
    const Small base{noise(51, n)}, streaks{noise(52, n)};
    const testsupport::Image got =
        drawOne(L"<POSTEFFECT NAME=\"E\" TYPE=\"WEATHER\" EFFECT=\"PostWeather\"><VEC4_PARAM_1 X=\"0.2\" Y=\"0.4\" "
                L"Z=\"1\" W=\"0.7\"/><VEC4_PARAM_2 X=\"0.25\"/><VEC4_PARAM_3 Y=\"2\"/><VEC4_PARAM_4 Y=\"0.25\"/>"
                L"</POSTEFFECT>",
                base.px, {{"g_Textur_EXTRA", streaks.px}}, 0.5);
    std::vector<uint32_t> want(static_cast<size_t>(n));
    for (int y = 0; y < kSmall; ++y) {
        for (int x = 0; x < kSmall; ++x) {
            // The movement is 0.125, one texel. The modulo shows that the streak image repeats
            // instead of clamping.
            const int sx = (x + 1) % kSmall;                            // 0.25 per second for half a second
            // Row 0 gives 0.25, floored to 0, and reads row 2; row 7 gives 3.75, floored to 3, and
            // reads row 5. The quarter is two of eight texels.
            const int sy = (int(std::floor((y + 0.5) / 2.0)) + 2) % kSmall; // stretched twice, moved a quarter
            const float streak = rgbaOf(streaks.at(sx, sy)).c[0];
            Rgba out = rgbaOf(base.at(x, y));
            const float colour[3] = {0.2f, 0.4f, 1.f};
            for (int i = 0; i < 3; ++i) {
                // The streak's red value times the 0.7 of the first vector's W decides how far the
                // pixel moves towards the rain colour; alpha stays.
                out.c[i] += (colour[i] - out.c[i]) * 0.7f * streak;
            }
            want[size_t(y * kSmall + x)] = packed(out);
        }
    }
    EXPECT_EQ(stepsOff(got, want), 0);
}

TEST_F(SpecialPostEffectFrame, ACombinationDrawsItsChildrenInTurn) {
    const int n = kSmall * kSmall;
    const Small base{noise(61, n)};
    // The second child reads the first one's result as ACTUAL. Its mask alpha is 0, so the
    // inverted source comes through whole and the destination does not matter.
    const testsupport::Image got = drawOne(
        L"<POSTEFFECT NAME=\"E\" TYPE=\"COMBINATION\">"
        L"<POSTEFFECT NAME=\"Blue\" TYPE=\"MASK\" EFFECT=\"PostMask\"><MASK_PARAMS SRC=\"ACTUAL\" DST=\"COLOR\" "
        L"DST_COLOR=\"FF0000FF\" MASK=\"COLOR\" MASK_COLOR=\"40000000\"/></POSTEFFECT>"
        L"<POSTEFFECT NAME=\"Invert\" TYPE=\"MASK\" EFFECT=\"PostMask\"><MASK_PARAMS SRC=\"ACTUAL\" "
        L"MASK=\"COLOR\" MASK_COLOR=\"00000000\" MODIFIERS=\"INV_SRC\"/></POSTEFFECT></POSTEFFECT>",
        base.px);
    std::vector<uint32_t> want(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Packing and unpacking rounds as the target between the two children does. A red of 200
        // becomes 149.8, stored as 150, and the inversion gives 105.
        const Rgba blue = rgbaOf(packed(mixed(rgbaOf(base.px[size_t(i)]), rgbaOf(0xFF0000FF), 64.f / 255.f)));
        Rgba inverted;
        for (int c = 0; c < 4; ++c) {
            inverted.c[c] = 1.f - blue.c[c];
        }
        want[size_t(i)] = packed(inverted);
    }
    EXPECT_EQ(stepsOff(got, want), 0);
}

// ---------------------------------------------------------------------------
// The chain's shrinking passes, the original image and the stages around it.

namespace {

// Divides evenly by 4, so an image halved twice still covers whole pixels.
constexpr int kMid = 16;

// Has no clamping, unlike Small::at: x and y must lie between 0 and 15.
uint32_t texelOf(const std::vector<uint32_t>& px, int x, int y) {
    return px[size_t(y * kMid + x)];
}

} // namespace

class RenderFrame : public SpecialPostEffectFrame {
protected:
    // The 16 x 16 counterpart of targetWith; px must hold 256 values, with rows 64 bytes apart in
    // the system surface.
    Texture2D* midTarget(const std::vector<uint32_t>& px) {
        Texture2D* t = target(kMid, kMid, 0);
        IDirect3DSurface9* sys = nullptr;
        device()->CreateOffscreenPlainSurface(kMid, kMid, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr);
        std::memcpy(sys->systemMemory().data(), px.data(), px.size() * 4);
        IDirect3DSurface9* level = nullptr;
        t->getD3DTexture2D()->GetSurfaceLevel(0, &level);
        device()->UpdateSurface(sys, nullptr, level, nullptr);
        level->Release();
        sys->Release();
        return t;
    }
};

// The first pass's annotations shrink it to the top-left quarter, reading the
// whole image; the second reads that quarter back at full scale into the
// same place. The next frame starts at full size again.
TEST_F(RenderFrame, PassAnnotationsShrinkTheImageForTheNextPass) {
    const std::vector<uint32_t> base = noise(71, kMid * kMid);
    auto m = managerFrom(kMid, kMid,
                         L"<FORWARD_RENDERING ENABLE=\"0\"/><POSTEFFECT NAME=\"E\" EFFECT=\"PostScaleTest\" "
                         L"CLEAR_COLOR=\"FF102030\"/><ACTIVE_POSTEFFECTS>\"|E|\"</ACTIVE_POSTEFFECTS>");
    // The extents are kept in the renderer and stand at 0.5 after the first frame. The second
    // round would shrink to a smaller corner if they were not put back at the start.
    for (int round = 0; round < 2; ++round) {
        const testsupport::Image got = frame(*m, midTarget(base));
        int wrong = 0;
        for (int y = 0; y < kMid; ++y) {
            for (int x = 0; x < kMid; ++x) {
                // Both passes read the source; the second, over the first, reads
                // only the quarter the first one left valid, at full scale.
                const uint32_t want = x < kMid / 2 && y < kMid / 2 ? texelOf(base, x, y) : 0xFF102030u;
                wrong += got.px[size_t(y * kMid + x)] != want;
            }
        }
        EXPECT_EQ(wrong, 0) << "frame " << round;
        EXPECT_EQ(m->getPostEffectRenderer().uExtent(), 0.5f);
        EXPECT_EQ(m->getPostEffectRenderer().vExtent(), 0.5f);
    }
}

// SCALING halves every pass of every effect; the extents carry from one
// effect to the next within the chain.
TEST_F(RenderFrame, ScalingHalvesEachDrawAndTheExtentsCarryOn) {
    const std::vector<uint32_t> base = noise(72, kMid * kMid);
    auto m = managerFrom(kMid, kMid,
                         L"<FORWARD_RENDERING ENABLE=\"0\"/>"
                         L"<POSTEFFECT NAME=\"A\" EFFECT=\"PostCopy\" PRIORITY=\"1\"><SCALING X=\"0.5\"/></POSTEFFECT>"
                         L"<POSTEFFECT NAME=\"B\" EFFECT=\"PostCopy\" PRIORITY=\"2\"><SCALING X=\"0.5\"/></POSTEFFECT>"
                         L"<ACTIVE_POSTEFFECTS>\"|B|\" \"|A|\"</ACTIVE_POSTEFFECTS>");
    const testsupport::Image got = frame(*m, midTarget(base));
    int wrong = 0;
    for (int y = 0; y < kMid; ++y) {
        for (int x = 0; x < kMid; ++x) {
            // Halving makes pixel x read between texels 2x and 2x + 1, and point sampling takes
            // the upper one. Two rounds give 2(2x + 1) + 1 = 4x + 3, so pixel 0 shows base column
            // 3. Four columns remain; the rest is the clear colour.
            const uint32_t want = x < kMid / 4 ? texelOf(base, 4 * x + 3, y) : 0xFF000000u;
            wrong += got.px[size_t(y * kMid + x)] != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    // 0.5 * 0.5 across; the height has no scaling given and stays at 1.
    EXPECT_EQ(m->getPostEffectRenderer().uExtent(), 0.25f);
    EXPECT_EQ(m->getPostEffectRenderer().vExtent(), 1.f);
}

TEST_F(RenderFrame, WithoutMakeOriginalTheFrameKeepsItsImage) {
    const std::vector<uint32_t> base = noise(73, kMid * kMid);
    auto m = managerFrom(kMid, kMid,
                         L"<FORWARD_RENDERING ENABLE=\"0\"/><POSTEFFECT NAME=\"E\" EFFECT=\"PostCopy\" "
                         L"MAKE_ORIGINAL=\"0\"><SCALING X=\"0.5\"/></POSTEFFECT>"
                         L"<ACTIVE_POSTEFFECTS>\"|E|\"</ACTIVE_POSTEFFECTS>");
    const testsupport::Image got = frame(*m, midTarget(base));
    // Compared exactly, alpha included: the effect ran but nothing was written back to the target.
    EXPECT_EQ(got.px, base);
    // The chain's result stays in its own target, the source after the swap.
    const testsupport::Image chain = testsupport::readSurface(device(), m->getPostEffectRenderer().getSourceSurface());
    // One halving, so pixel 0 shows texel 1, and the right half of the chain's target holds its
    // clear colour.
    EXPECT_EQ(chain.px[0], texelOf(base, 1, 0));
    EXPECT_EQ(chain.px[size_t(kMid - 1)], 0xFF000000u);
}

// The forward stage clears its own target; with nothing after it that image
// is stretched onto the frame target, unless STRETCH_TO_ORG is off.
TEST_F(RenderFrame, TheForwardImageIsStretchedOntoTheFrameTarget) {
    const std::vector<uint32_t> base = noise(74, kMid * kMid);
    struct Case {
        const wchar_t* root;
        bool stretched;
    };
    // The cases differ in the root element's attribute, which is why the root is built here
    // instead of through managerFrom.
    for (const Case c : {Case{L"<RENDERPASSES>", true}, Case{L"<RENDERPASSES STRETCH_TO_ORG=\"0\">", false}}) {
        auto m = std::make_unique<RenderManager>(kMid, kMid);
        XMLNode root = testsupport::parse(std::wstring(c.root) +
                                          L"<FORWARD_RENDERING CLEAR_COLOR=\"C0336699\"/>"
                                          L"<POSTEFFECT_RENDERING ENABLE=\"0\"/></RENDERPASSES>");
        m->load(root);
        m->setSceneGraph(nullptr);
        const testsupport::Image got = frame(*m, midTarget(base));
        if (c.stretched) {
            // The first and last pixel together show that the stretch covers the whole target. The
            // alpha C0 arrives because the forward target has an alpha channel.
            EXPECT_EQ(got.px[0], 0xC0336699u);
            EXPECT_EQ(got.px[size_t(kMid * kMid - 1)], 0xC0336699u);
        } else {
            EXPECT_EQ(got.px, base);
        }
        IDirect3DTexture9* t = nullptr;
        IDirect3DSurface9* s = nullptr;
        ASSERT_TRUE(m->getForwardRenderer().getTarget(t, s));
        EXPECT_EQ(m->getCurrentSurface(), s) << "the forward image is the frame's last";
        D3DSURFACE_DESC d;
        s->GetDesc(&d);
        EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    }
}

// Forward image, then a post effect over it: the effect reads the forward
// image, writes its result back onto it, and that is what the frame shows.
TEST_F(RenderFrame, PostEffectsWorkOnTheForwardImage) {
    auto m = managerFrom(kMid, kMid,
                         L"<FORWARD_RENDERING CLEAR_COLOR=\"FF336699\" USE_ALPHA=\"0\"/>"
                         L"<POSTEFFECT NAME=\"E\" TYPE=\"MASK\" EFFECT=\"PostMask\"><MASK_PARAMS SRC=\"ACTUAL\" "
                         L"MASK=\"COLOR\" MASK_COLOR=\"00000000\" MODIFIERS=\"INV_SRC\"/></POSTEFFECT>"
                         L"<ACTIVE_POSTEFFECTS>\"|E|\"</ACTIVE_POSTEFFECTS>");
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    ASSERT_TRUE(m->getForwardRenderer().getTarget(t, s));
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    // USE_ALPHA="0" selects the format without alpha.
    EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
    // The target starts as noise, so an image that never reached it would be noticed.
    const testsupport::Image got = frame(*m, midTarget(noise(75, kMid * kMid)));
    // Each channel of 336699 inverted: FF - 33 = CC, FF - 66 = 99 and FF - 99 = 66.
    EXPECT_TRUE(testsupport::pixelNear(got, 3, 7, 0xFFCC9966, 1));
    // Read from the forward surface itself, to see that the effect's result was written back there
    // and not just into the frame target.
    EXPECT_TRUE(testsupport::pixelNear(testsupport::readSurface(device(), s), 3, 7, 0xFFCC9966, 1));
}

// Overlay passes are drawn after the frame's image, due by the frame counter
// of the manager's own calls.
TEST_F(RenderFrame, OverlayPassesFollowTheirDueRule) {
    // Declared before the manager, so the list, the effect, the marker and the scene are destroyed
    // after it.
    std::vector<std::wstring> drawn;
    Effect fx(false);
    render3dtest::RecordingObjekt marker(L"marker", drawn, &fx);
    marker.m_passes = {L"Top"};
    render3dtest::RecordingSceneGraph scene;
    scene.objects = {&marker};
    auto m = std::make_unique<RenderManager>(kMid, kMid);
    // The tick interval is far too long to come due within four frames, so EVERY_FRAME alone
    // decides.
    XMLNode root = testsupport::parse(L"<RENDERPASSES><FORWARD_RENDERING ENABLE=\"0\"/>"
                                      L"<RENDERPASS NAME=\"Top\" EVERY_FRAME=\"2\" EVERY_TICK=\"100000000\"/>"
                                      L"<ACTIVE_OVERLAYPASSES>\"|Top|\"</ACTIVE_OVERLAYPASSES></RENDERPASSES>");
    m->load(root);
    m->setSceneGraph(&scene);
    Texture2D* into = target(kMid, kMid, 0);
    std::vector<size_t> counts;
    for (int i = 0; i < 4; ++i) {
        frame(*m, into);
        counts.push_back(drawn.size());
    }
    EXPECT_EQ(m->getFrameCounter(), 4u);
    // The totals after each call: the marker is drawn in the second and the fourth frame.
    EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 1, 2}));
}

// Without a device target the frame is abandoned before the stages; the
// HDR hook hands every image on unchanged until the luminance chain exists.
TEST_F(RenderFrame, StagesHandTheirImagesOnThroughTheHdrHooks) {
    auto m = managerFrom(kMid, kMid, L"<FORWARD_RENDERING ENABLE=\"0\"/><POSTEFFECT_RENDERING ENABLE=\"0\"/>");
    HDRRenderer& hdr = m->getHDRRenderer();
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    hdr.beforeForward(m->getForwardRenderer());
    hdr.afterForward(m->getForwardRenderer());
    EXPECT_FALSE(hdr.getResult(t, s)) << "a disabled forward stage has no image";
    // Switching the stage on after loading creates its target, so the hook now has an image to
    // pick up.
    m->getForwardRenderer().setEnabled(true);
    hdr.afterForward(m->getForwardRenderer());
    IDirect3DTexture9* ft = nullptr;
    IDirect3DSurface9* fs = nullptr;
    ASSERT_TRUE(m->getForwardRenderer().getTarget(ft, fs));
    ASSERT_TRUE(hdr.getResult(t, s));
    // The same texture and surface, not copies: the hook passes pointers on.
    EXPECT_EQ(t, ft);
    EXPECT_EQ(s, fs);
    // A stage without an image leaves the previous result in place of a null one.
    Texture2D* into = target(kMid, kMid, 0xFF00FF00);
    frame(*m, into);
    EXPECT_EQ(m->getCurrentSurface(), fs);
}

// What binding writes into the effect: constant-float blocks at the render
// size, cut to the parameter's size, and pixel pairs turned into texels,
// never more of them than the annotated parameter holds.
TEST_F(RenderFrame, BindingUploadsConstantsAndTexelSizes) {
    // Width and height differ, so dividing by the wrong side would show. No frame is drawn in this
    // test; activation alone has bound the values.
    auto m = managerFrom(800, 600,
                         L"<FORWARD_RENDERING ENABLE=\"0\"/><POSTEFFECT NAME=\"E\" EFFECT=\"PostScaleTest\">"
                         L"<CONSTANT_FLOATS TYPE=\"FLOAT2_TEXEL\" FILL=\"g_TexelPair\"><PARAM X=\"2\" Y=\"1\"/>"
                         L"</CONSTANT_FLOATS><CONSTANT_FLOATS TYPE=\"FLOAT4\" FILL=\"g_Block\">"
                         L"<PARAM X=\"1\" Y=\"2\" Z=\"3\" W=\"4\"/><PARAM X=\"5\" Y=\"6\" Z=\"7\" W=\"8\"/>"
                         L"<PARAM X=\"9\" Y=\"10\" Z=\"11\" W=\"12\"/></CONSTANT_FLOATS>"
                         L"<CONSTANT_FLOATS TYPE=\"FLOAT\" FILL=\"g_Missing\"><PARAM X=\"1\"/></CONSTANT_FLOATS>"
                         L"</POSTEFFECT><ACTIVE_POSTEFFECTS>\"|E|\"</ACTIVE_POSTEFFECTS>");
    ASSERT_TRUE(m->findPostEffect(L"E")->isActive());
    // The shared effect from the manager, the same object that the post effect writes its values
    // into.
    ID3DXEffect* fx = EffectManager::instance()->findEffect(L"PostScaleTest")->getD3DXEffect();
    float pair[2] = {0, 0};
    ASSERT_EQ(fx->GetFloatArray("g_TexelPair", pair, 2), D3D_OK);
    // Two pixels of 800 make 0.0025, one of 600 the second value.
    EXPECT_FLOAT_EQ(pair[0], 0.0025f);
    EXPECT_FLOAT_EQ(pair[1], 1.f / 600.f);
    float block[8] = {};
    ASSERT_EQ(fx->GetFloatArray("g_Block", block, 8), D3D_OK);
    // The file offers three vectors, twelve floats, but the parameter holds eight, so 9 to 12 are
    // dropped. The block for g_Missing finds no parameter and does not keep the effect from
    // becoming active.
    EXPECT_EQ(std::vector<float>(block, block + 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    float texels[4] = {};
    ASSERT_EQ(fx->GetFloatArray("g_TexelOffsets", texels, 4), D3D_OK);
    EXPECT_FLOAT_EQ(texels[0], 2.f / 800.f);
    EXPECT_FLOAT_EQ(texels[1], 1.f / 600.f);
    EXPECT_FLOAT_EQ(texels[2], 0.5f);
    EXPECT_FLOAT_EQ(texels[3], 0.5f);
    float shortOne[2] = {};
    ASSERT_EQ(fx->GetFloatArray("g_TexelShort", shortOne, 2), D3D_OK);
    // This parameter has room for a single pair, so a single pair is written.
    EXPECT_FLOAT_EQ(shortOne[0], 2.f / 800.f);
}

// Targets follow the switches, the HDR bits and device resets.
TEST_F(RenderFrame, TargetsFollowSwitchesHdrBitsAndResets) {
    auto m = managerFrom(kMid, kMid, L"<FORWARD_RENDERING USE_ALPHA=\"0\"/>");
    ForwardRenderer& forward = m->getForwardRenderer();
    PostEffectRenderer& chain = m->getPostEffectRenderer();
    // Reports an absent target as D3DFMT_UNKNOWN, so existence and format can be checked in one
    // comparison.
    auto forwardFormat = [&forward]() {
        IDirect3DTexture9* t = nullptr;
        IDirect3DSurface9* s = nullptr;
        if (!forward.getTarget(t, s)) {
            return D3DFMT_UNKNOWN;
        }
        D3DSURFACE_DESC d;
        s->GetDesc(&d);
        return d.Format;
    };
    auto chainFormat = [&chain]() {
        D3DSURFACE_DESC d;
        if (!chain.getDestinationSurface()) {
            return D3DFMT_UNKNOWN;
        }
        chain.getDestinationSurface()->GetDesc(&d);
        return d.Format;
    };
    EXPECT_EQ(forwardFormat(), D3DFMT_X8R8G8B8);
    forward.setHDRMode(1);
    EXPECT_EQ(forwardFormat(), D3DFMT_A16B16G16R16F) << "HDR after the forward stage";
    forward.setEnabled(false);
    EXPECT_EQ(forwardFormat(), D3DFMT_UNKNOWN);
    // The HDR mode outlasts switching the stage off: the new target has the float format again
    // without another setHDRMode.
    forward.setEnabled(true);
    EXPECT_EQ(forwardFormat(), D3DFMT_A16B16G16R16F);

    EXPECT_EQ(chainFormat(), D3DFMT_A8R8G8B8);
    // Comparing the pointer shows whether the targets were kept or created again; equal formats
    // alone would not.
    IDirect3DSurface9* before = chain.getDestinationSurface();
    // 3 sets bits 1 and 2 without bit 4, the one that gives the chain its float format.
    chain.setHDRFlags(3);
    EXPECT_EQ(chain.getDestinationSurface(), before) << "bits other than 4 keep the targets";
    chain.setHDRFlags(4);
    EXPECT_EQ(chainFormat(), D3DFMT_A16B16G16R16F);
    chain.setEnabled(false);
    EXPECT_FALSE(chain.isCreated());
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    EXPECT_FALSE(chain.getOriginal(t, s));
    chain.setEnabled(true);
    EXPECT_TRUE(chain.isCreated());

    // Before a reset every default-pool target goes; after it they are back.
    D3DInterface* d3d = D3DInterface::getInstance();
    // The signals are raised by hand, so the listeners run without a real device reset. Both
    // stages must drop their targets here, because D3D9 refuses a reset while default-pool
    // resources exist.
    d3d->sigBeforeReset();
    EXPECT_FALSE(chain.isCreated());
    EXPECT_EQ(forwardFormat(), D3DFMT_UNKNOWN);
    d3d->sigAfterReset();
    EXPECT_TRUE(chain.isCreated());
    // Format and switches survive the reset; just the surfaces are made anew.
    EXPECT_EQ(forwardFormat(), D3DFMT_A16B16G16R16F);
}

// HDR_RENDERING keys: read in their order; a mode from the file alone
// creates nothing while the console has not switched HDR on in this process.
TEST_F(RenderFrame, HdrSettingsNeedTheConsoleSwitchForTextures) {
    // The switch is static and shared by all tests of the process, so those that change it have to
    // put it back to 0.
    ASSERT_EQ(HDRRenderer::s_globalHDRMode, 0);
    auto m = managerFrom(100, 60,
                         L"<HDR_RENDERING HDR_EFFECT=\"PostCopy\" TONEMAPPING=\"2\" HDR_MODE=\"F D\" INIT_HDR=\"1\" "
                         L"BLUESHIFT=\"1\" BLOOM_SCALE=\"0.7\" STAR_SCALE=\"0.3\" MIDDLE_GRAY=\"0.18\" "
                         L"LUMINANCE=\"0.1\" BRIGHT_PASS=\"4 8 9\" GLARE_TYPE=\"12\"/>");
    HDRRenderer& hdr = m->getHDRRenderer();
    EXPECT_EQ(hdr.getToneMapping(), 2);
    EXPECT_TRUE(hdr.getBlueShift());
    EXPECT_FLOAT_EQ(hdr.getBloomScale(), 0.7f);
    EXPECT_FLOAT_EQ(hdr.getStarScale(), 0.3f);
    EXPECT_FLOAT_EQ(hdr.getMiddleGray(), 0.18f);
    EXPECT_FLOAT_EQ(hdr.getMinLuminance(), 0.1f);
    EXPECT_EQ(hdr.getMaxLuminance(), 3.4028235e38f) << "a single item keeps the maximum";
    // The first two of the three items are the threshold and the offset.
    EXPECT_FLOAT_EQ(hdr.getBrightThreshold(), 4.f);
    EXPECT_FLOAT_EQ(hdr.getBrightOffset(), 8.f);
    EXPECT_EQ(hdr.getGlareType(), 12);
    EXPECT_EQ(hdr.getEffect(), EffectManager::instance()->findEffect(L"PostCopy"));
    EXPECT_TRUE(hdr.getInitFlag());
    // The file asks for "F D" and INIT_HDR, yet the mode stays 0 because the global switch is
    // still off.
    EXPECT_EQ(hdr.getHDRMode(), 0);
    EXPECT_FALSE(hdr.areTexturesCreated());
    struct Case {
        const wchar_t* items;
        int32_t mode;
    };
    HDRRenderer::s_globalHDRMode = 7;
    // With all three bits allowed, F and D together give 3, ALL gives 7 and the item "3" gives bit
    // 4. An unknown word gives 0. The same renderer is configured again each time, so 4 after 7
    // shows that the mode is replaced, not added to.
    for (const Case c : {Case{L"F D", 3}, Case{L"ALL", 7}, Case{L"3", 4}, Case{L"forward", 0}}) {
        XMLNode node = testsupport::parse(std::wstring(L"<HDR_RENDERING HDR_MODE=\"") + c.items + L"\"/>");
        hdr.configure(node);
        EXPECT_EQ(hdr.getHDRMode(), c.mode) << c.items;
    }
    HDRRenderer::s_globalHDRMode = 0;
}

// With the switch on the textures follow the crop size; HDR after the post
// effects hands their image on through the scene target.
TEST_F(RenderFrame, HdrTexturesFollowTheCropSizeAndPassTheImageOn) {
    // Has to be set before the manager loads its text, since the textures are created during that
    // load when the switch allows the mode.
    HDRRenderer::s_globalHDRMode = 4;
    auto m = managerFrom(100, 60,
                         L"<FORWARD_RENDERING ENABLE=\"0\"/><HDR_RENDERING HDR_MODE=\"P\"/>"
                         L"<POSTEFFECT NAME=\"E\" EFFECT=\"PostCopy\"/><ACTIVE_POSTEFFECTS>\"|E|\"</ACTIVE_POSTEFFECTS>");
    HDRRenderer& hdr = m->getHDRRenderer();
    ASSERT_TRUE(hdr.areTexturesCreated());
    EXPECT_EQ(hdr.getHDRMode(), 4);
    // The size is cut down to a multiple of 8: 100 becomes 96 and 60 becomes 56.
    EXPECT_EQ(hdr.getCropWidth(), 96u);
    EXPECT_EQ(hdr.getCropHeight(), 56u);
    struct Size {
        uint32_t slot;
        UINT w, h;
        D3DFORMAT format;
    };
    // The scaled scene is a quarter of the full size, 100 / 4 by 60 / 4. The others start from the
    // crop size: a quarter is 24 x 14 and an eighth 12 x 7, and the bright-pass, star-source and
    // bloom-source targets add two texels each way, giving 26 x 16 and 14 x 9.
    const Size sizes[] = {{HDRRenderer::ScaledScene, 25, 15, D3DFMT_A16B16G16R16F},
                          {HDRRenderer::BrightPass, 26, 16, D3DFMT_A8R8G8B8},
                          {HDRRenderer::StarSource, 26, 16, D3DFMT_A8R8G8B8},
                          {HDRRenderer::BloomSource, 14, 9, D3DFMT_A8R8G8B8},
                          {HDRRenderer::Bloom1, 14, 9, D3DFMT_A8R8G8B8},
                          {HDRRenderer::Bloom0, 12, 7, D3DFMT_A8R8G8B8},
                          {HDRRenderer::Star0 + 11, 24, 14, D3DFMT_A16B16G16R16F},
                          {HDRRenderer::Lum0 + 3, 64, 64, D3DFMT_G16R16F},
                          {HDRRenderer::AdaptedLumLast, 1, 1, D3DFMT_G16R16F}};
    for (const Size& s : sizes) {
        IDirect3DTexture9* t = hdr.getTexture(s.slot);
        ASSERT_NE(t, nullptr) << s.slot;
        D3DSURFACE_DESC d;
        t->GetLevelDesc(0, &d);
        EXPECT_EQ(d.Width, s.w) << s.slot;
        EXPECT_EQ(d.Height, s.h) << s.slot;
        EXPECT_EQ(d.Format, s.format) << s.slot;
    }
    EXPECT_EQ(m->getPostEffectRenderer().getHDRFlags(), 4) << "the chain hears the mode";
    D3DSURFACE_DESC chainDesc;
    m->getPostEffectRenderer().getDestinationSurface()->GetDesc(&chainDesc);
    EXPECT_EQ(chainDesc.Format, D3DFMT_A16B16G16R16F);

    const std::vector<uint32_t> base = noise(81, 100 * 60);
    Texture2D* into = target(100, 60, 0);
    IDirect3DSurface9* sys = nullptr;
    device()->CreateOffscreenPlainSurface(100, 60, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys, nullptr);
    // Fills the target as midTarget does, here for 100 x 60 pixels, with rows of 400 bytes that
    // follow each other without padding.
    std::memcpy(sys->systemMemory().data(), base.data(), base.size() * 4);
    IDirect3DSurface9* level = nullptr;
    into->getD3DTexture2D()->GetSurfaceLevel(0, &level);
    device()->UpdateSurface(sys, nullptr, level, nullptr);
    level->Release();
    sys->Release();
    const testsupport::Image got = frame(*m, into);
    // The frame's last image is the HDR stage's own texture, so the post effect's result did pass
    // through it.
    EXPECT_EQ(m->getCurrentTexture(), hdr.getSceneTexture());
    // Through the float chain and the display-format scene target the colours survive; alpha does not.
    testsupport::Image want{100, 60, base};
    EXPECT_TRUE(testsupport::imagesNear(got, want, 1, "hdr-pass-through"));

    // Switching off through the manager frees the textures and clears the static switch as well,
    // which leaves the process ready for tests that expect 0.
    m->setHDRMode(0);
    EXPECT_FALSE(hdr.areTexturesCreated());
    EXPECT_EQ(HDRRenderer::s_globalHDRMode, 0);
}
