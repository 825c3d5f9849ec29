// The washing game's picture as the 3D pipeline composes it, read back and
// compared pixel by pixel with the same picture computed on the CPU from the
// same background, layer images and working masks (read at the render
// size's pixel centres, the masks through a linear filter, each layer over the picture so far with its
// mask's alpha times its image's alpha, the soft edge lightened, the result
// stretched back onto the picture's size). At 1024 x 768 with a picture that
// fits, also as the picture window shows it on the screen; and with a picture
// larger than the display, which the pipeline composes at the display's size.
// The same comparison fails for the reference shifted by a pixel or flipped.

#include "WashingHarness.h"

#include "engine/display/D3DInterface.h"
#include "minigames/WaschenPutzen.h"
#include "minigames/WaschenPutzenPass.h"
#include "render3d/RenderManager.h"
#include "tests/gui/ControlTestUtil.h"

#include <cmath>

using namespace washtest;
using Solitaire::WaschenPutzenGame;
using Solitaire::WaschenPutzenPass;

namespace {

// The wet edge's strength in the shipped render-pass file (FLOAT_PARAM_1).
constexpr float kWet = 0.22f;
// Steps of 1/255 a channel may be off: the renderer filters with weights of
// eight bits, and the wet edge steepens what that leaves.
constexpr int kTolerance = 4;

struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};

Colour unpack(uint32_t argb) {
    return {float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
            float(argb >> 24) / 255.0f};
}

uint32_t pack(const Colour& c) {
    auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return (b(c.a) << 24) | (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// The nearest texel, as a point sampler reads.
Colour samplePoint(const Picture& p, float u, float v) {
    const int x = std::clamp(int(std::floor(u * float(p.width))), 0, p.width - 1);
    const int y = std::clamp(int(std::floor(v * float(p.height))), 0, p.height - 1);
    return unpack(p.at(x, y));
}

// A linear filter as the sampler reads: texel centres at half-texel offsets,
// edges clamped.
Colour sampleLinear(const Picture& p, float u, float v) {
    const float x = u * float(p.width) - 0.5f, y = v * float(p.height) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float tx = x - fx0, ty = y - fy0;
    auto texel = [&](int ix, int iy) {
        return unpack(p.at(std::clamp(ix, 0, p.width - 1), std::clamp(iy, 0, p.height - 1)));
    };
    const int ix = int(fx0), iy = int(fy0);
    const Colour a = texel(ix, iy), b = texel(ix + 1, iy), c = texel(ix, iy + 1), d = texel(ix + 1, iy + 1);
    auto lerp2 = [&](float va, float vb, float vc, float vd) {
        return (va * (1 - tx) + vb * tx) * (1 - ty) + (vc * (1 - tx) + vd * tx) * ty;
    };
    return {lerp2(a.r, b.r, c.r, d.r), lerp2(a.g, b.g, c.g, d.g), lerp2(a.b, b.b, c.b, d.b), lerp2(a.a, b.a, c.a, d.a)};
}

struct LayerPictures {
    Picture image;
    Picture mask;
};

// The picture the layers make over the background, as the rules and the
// effect describe it (the picture below and the layer's image texel for
// texel, the mask filtered): composed at the render size, each layer over the
// result of those before, the result stretched (nearest) onto the picture.
Picture reference(int width, int height, int renderWidth, int renderHeight, const Picture* background,
                  const std::vector<LayerPictures>& layers) {
    Picture target{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0u)};
    for (size_t i = 0; i < layers.size(); ++i) {
        const Picture below = i == 0 && background ? *background : target;
        Picture drawn{renderWidth, renderHeight, std::vector<uint32_t>(size_t(renderWidth) * size_t(renderHeight))};
        for (int y = 0; y < renderHeight; ++y)
            for (int x = 0; x < renderWidth; ++x) {
                const float u = (float(x) + 0.5f) / float(renderWidth), v = (float(y) + 0.5f) / float(renderHeight);
                const Colour s = samplePoint(below, u, v);
                const Colour d = samplePoint(layers[i].image, u, v);
                const float m = sampleLinear(layers[i].mask, u, v).a;
                const float w = std::clamp(m * d.a, 0.0f, 1.0f);
                const float a = w + s.a * (1.0f - w);
                Colour out{0, 0, 0, a};
                if (a > 0.0f) {
                    out.r = (d.r * w + s.r * s.a * (1.0f - w)) / a;
                    out.g = (d.g * w + s.g * s.a * (1.0f - w)) / a;
                    out.b = (d.b * w + s.b * s.a * (1.0f - w)) / a;
                }
                const float wet = kWet * 4.0f * m * (1.0f - m);
                out.r += (1.0f - out.r) * wet;
                out.g += (1.0f - out.g) * wet;
                out.b += (1.0f - out.b) * wet;
                drawn.px[size_t(y) * size_t(renderWidth) + size_t(x)] = pack(out);
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int sx = int((float(x) + 0.5f) * float(renderWidth) / float(width));
                const int sy = int((float(y) + 0.5f) * float(renderHeight) / float(height));
                target.px[size_t(y) * size_t(width) + size_t(x)] = drawn.at(sx, sy);
            }
    }
    return target;
}

testsupport::Image asImage(const Picture& p) {
    testsupport::Image image;
    image.width = uint32_t(p.width);
    image.height = uint32_t(p.height);
    image.px = p.px;
    return image;
}

// How many pixels differ by more than the tolerance in any channel (alpha too).
size_t differing(const testsupport::Image& got, const Picture& want, int tolerance) {
    size_t bad = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            bad += !testsupport::near(got.raw(x, y), want.at(x, y), tolerance, true);
    return bad;
}

Picture shifted(const Picture& p, int dx) {
    Picture out = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            out.px[size_t(y) * size_t(p.width) + size_t(x)] = p.at(std::clamp(x - dx, 0, p.width - 1), y);
    return out;
}

Picture flipped(const Picture& p) {
    Picture out = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            out.px[size_t(y) * size_t(p.width) + size_t(x)] = p.at(x, p.height - 1 - y);
    return out;
}

uint32_t mix32(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

Picture painted(const std::wstring& name, int w, int h, const std::function<uint32_t(int, int)>& f) {
    Picture p{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.px[size_t(y) * size_t(w) + size_t(x)] = f(x, y);
    putTexture(name, UINT(w), UINT(h), [&](UINT x, UINT y) { return p.at(int(x), int(y)); });
    return p;
}

// The comparison sees a picture moved by `shift` pixels or upside down: most
// of its pixels then differ.
void expectOffPicturesFail(const testsupport::Image& got, const Picture& want, int shift) {
    const size_t most = size_t(want.width) * size_t(want.height) / 4;
    EXPECT_GT(differing(got, shifted(want, shift), kTolerance), most) << "moved by " << shift;
    EXPECT_GT(differing(got, flipped(want), kTolerance), most) << "upside down";
}

class WashingFrame : public minitest::MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
    }

    // A game of two layers over a w x h background with masks a quarter of
    // its size, its picture window at `window`; started, its help closed.
    WaschenPutzenGame* startGame(int w, int h, const FRECT& window) {
        const std::wstring size = std::to_wstring(w);
        m_background = painted(L"TF_BG_" + size, w, h, [](int x, int y) {
            const uint32_t n = mix32(uint32_t(x), uint32_t(y), 1u);
            return 0xFF000000u | (n & 0x00FFFFFFu);
        });
        m_images[0] = painted(L"TF_DIRT_" + size, w, h, [w](int x, int y) {
            const uint32_t n = mix32(uint32_t(x), uint32_t(y), 2u);
            const uint32_t a = 96u + uint32_t(x * 159 / std::max(1, w - 1));
            return (a << 24) | (n & 0x00FFFFFFu);
        });
        m_images[1] = painted(L"TF_SHINE_" + size, w, h, [h](int x, int y) {
            const uint32_t a = 40u + uint32_t(y * 215 / std::max(1, h - 1));
            return (a << 24) | (uint32_t(x * 5 + y) & 255u) << 16 | 0x00C0E0u;
        });
        const int mw = w / 4, mh = h / 4;
        // A disc of dirt with a soft rim in the first mask, a band in the second.
        // The first layer counts as done whatever its mask holds, so the second
        // tool can be taken after a stroke of the first.
        painted(L"TF_MASK0_" + size, mw, mh, [mw, mh](int x, int y) {
            const float dx = float(x) - float(mw) * 0.4f, dy = float(y) - float(mh) * 0.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / float(mh) * 2.5f;
            const uint32_t a = uint32_t(std::clamp(1.6f - d, 0.0f, 1.0f) * 255.0f);
            return (a << 24) | 0x00FFFFFFu;
        });
        painted(L"TF_MASK1_" + size, mw, mh, [mw](int x, int) {
            return (uint32_t(std::abs(x - mw / 2) < mw / 6 ? 255 : 0) << 24) | 0x00FFFFFFu;
        });
        const std::wstring layers =
            passEntry(L"MASK_NAME=\"TF_MASK0_" + size + L"\" BLEND_NAME=\"TF_DIRT_" + size +
                          L"\" DRAW_COLOR=\"00000000\" GOAL_COLOR=\"80808080\" DIST_COLOR=\"FFFFFFFF\" RADIUS=\"" +
                          std::to_wstring(mw / 16) +
                          L"\" TOOL=\"T_TOOL_BAR\"",
                      10) +
            passEntry(L"MASK_NAME=\"TF_MASK1_" + size + L"\" BLEND_NAME=\"TF_SHINE_" + size +
                          L"\" DRAW_MODE=\"1\" TIME_FAKTOR=\"20\" RADIUS=\"" + std::to_wstring(mw / 12) +
                          L"\" TOOL=\"T_TOOL_BAR\"",
                      130);
        loadGames(washTemplates(window),
                  L"<R><MINISPIEL TYPE=\"WASCHEN_PUTZEN\" NAME=\"F\" EFFECT=\"MG_WASCHEN_SCHICHT\" BACKGROUND=\"TF_BG_" +
                      size + L"\"><RENDERPASS FILE=\"data\\Games\\waschen.rp\"/>" + layers + L"</MINISPIEL></R>");
        auto* game = dynamic_cast<WaschenPutzenGame*>(manager().findByName(L"F"));
        EXPECT_NE(game, nullptr);
        if (!game)
            return nullptr;
        EXPECT_TRUE(start(L"F"));
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        frame(1.0 / 60.0);
        return game;
    }

    // A stroke across the picture window from one fraction to another.
    void stroke(WaschenPutzenGame& game, float fromX, float fromY, float toX, float toY) {
        const FRECT r = game.getPicture()->getRect();
        auto at = [&](float fx, float fy, bool down) {
            mouseMove(r.left + fx * (r.right - r.left), r.top + fy * (r.bottom - r.top));
            if (down)
                mouseDown();
        };
        at(fromX, fromY, true);
        frame(1.0 / 60.0);
        for (int i = 1; i <= 12; ++i) {
            const float t = float(i) / 12.0f;
            at(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t, false);
            frame(1.0 / 60.0);
        }
        mouseUp();
        frame(1.0 / 60.0);
    }

    std::vector<LayerPictures> layerPictures(const WaschenPutzenGame& game) const {
        std::vector<LayerPictures> out;
        for (size_t i = 0; i < game.getPasses().size(); ++i) {
            const WaschenPutzenPass& layer = *game.getPasses()[i];
            Picture mask{int(layer.m_maskWidth), int(layer.m_maskHeight), layer.m_work};
            out.push_back({m_images[i], mask});
        }
        return out;
    }

    testsupport::Image drawAndReadTarget(WaschenPutzenGame& game, testsupport::Image* screen = nullptr) {
        const testsupport::Image frame = drawGameFrame();
        if (screen)
            *screen = frame;
        IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(game.getTarget()->getD3DTexture2D()->GetSurfaceLevel(0, &surface), D3D_OK);
        testsupport::Image target = testsupport::readSurface(device, surface);
        if (surface)
            surface->Release();
        return target;
    }

    Picture m_background;
    Picture m_images[2];
};

} // namespace

TEST_F(WashingFrame, TheComposedPictureIsTheLayersOverTheBackgroundByTheirMasks) {
    WaschenPutzenGame* game = startGame(640, 480, FRECT(40, 60, 680, 540));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->getRenderManager(), nullptr);
    int32_t rw = 0, rh = 0;
    game->getRenderManager()->getRenderSize(rw, rh);
    EXPECT_EQ(rw, 640);
    EXPECT_EQ(rh, 480);
    // Dirt wiped off across the disc; then the second tool brushes shine in.
    stroke(*game, 0.15f, 0.45f, 0.7f, 0.55f);
    click(*game->getPasses()[1]->m_tool);
    ASSERT_EQ(game->getCurrentPass(), 1u);
    stroke(*game, 0.1f, 0.2f, 0.9f, 0.8f);

    testsupport::Image screen;
    const testsupport::Image target = drawAndReadTarget(*game, &screen);
    ASSERT_EQ(target.width, 640u);
    ASSERT_EQ(target.height, 480u);
    const Picture want = reference(640, 480, 640, 480, &m_background, layerPictures(*game));
    EXPECT_TRUE(testsupport::imagesNear(target, asImage(want), kTolerance, "washing-composed-640"));
    EXPECT_EQ(differing(target, want, kTolerance), 0u) << "alpha as well";
    // The picture window shows the target one texel a pixel (the sprite's
    // colour adds a step of rounding).
    testsupport::Image shown;
    shown.width = 640;
    shown.height = 480;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            shown.px.push_back(screen.at(40 + x, 60 + y));
    EXPECT_TRUE(testsupport::imagesNear(shown, asImage(want), kTolerance + 1, "washing-shown-640"));

    expectOffPicturesFail(target, want, 1);
}

TEST_F(WashingFrame, APictureLargerThanTheDisplayIsComposedAtTheDisplaysSize) {
    WaschenPutzenGame* game = startGame(2048, 1536, FRECT(40, 40, 552, 424));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->getRenderManager(), nullptr);
    int32_t rw = 0, rh = 0;
    game->getRenderManager()->getRenderSize(rw, rh);
    EXPECT_EQ(rw, 1024) << "the display's width";
    EXPECT_EQ(rh, 768);
    EXPECT_EQ(game->getTarget()->getWidth(), 2048u) << "the target keeps the picture's size";
    stroke(*game, 0.2f, 0.5f, 0.6f, 0.4f);
    click(*game->getPasses()[1]->m_tool);
    ASSERT_EQ(game->getCurrentPass(), 1u);
    stroke(*game, 0.3f, 0.1f, 0.5f, 0.9f);

    const testsupport::Image target = drawAndReadTarget(*game);
    ASSERT_EQ(target.width, 2048u);
    ASSERT_EQ(target.height, 1536u);
    const Picture want = reference(2048, 1536, 1024, 768, &m_background, layerPictures(*game));
    EXPECT_TRUE(testsupport::imagesNear(target, asImage(want), kTolerance, "washing-composed-2048"));
    expectOffPicturesFail(target, want, 2);
}
