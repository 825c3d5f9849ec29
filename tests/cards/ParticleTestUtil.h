#pragma once
// Helpers of the particle tests: particle files from text, a table object
// with a settable placement and picture, a window source, the device started
// once per process on the offscreen driver, and textures and animations made
// in the animation library.

#include "cards/RenderList.h"
#include "cards/TableDrawable.h"
#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikel.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/VisualRandom.h"
#include "platform/d3d9/Texture.h"
#include "platform/win32/Window.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace parttest {

inline Solitaire::PartikelManager& manager() {
    return Solitaire::PartikelManager::instance();
}

using testsupport::parse;

// Loads the text as a particle file over what the manager has.
inline void load(const std::wstring& text) {
    Ostrel::XMLNode root = parse(text);
    manager().load(root);
}

// Starts every test from an empty manager and fixed generator seeds.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager().clear();
        Ostrel::visualRandomState() = Ostrel::VisualRandomState();
    }
    void TearDown() override { manager().clear(); }
};

// A table object with a settable placement, picture and sort key.
class FakeDrawable : public Solitaire::TableDrawable {
public:
    void addToRenderList(Solitaire::RenderContext&, Solitaire::RenderList& list) override {
        list.add(this, m_key);
    }
    void render(Solitaire::RenderContext&) override { ++m_renders; }
    Ostrel::SpriteTransform getTransform() override { return m_transform; }
    Ostrel::Texture2D* getTexture() override { return m_texture; }
    float getSortKey() const override { return m_key; }

    Ostrel::SpriteTransform m_transform;
    Ostrel::Texture2D* m_texture = nullptr;
    float m_key = 5.0f;
    int m_renders = 0;
};

class FakeWindow : public Solitaire::EmitWindowSource {
public:
    FRECT getRect() override { return m_rect; }
    Ostrel::Texture2D* getTexture() override { return m_texture; }
    bool getTextureRect(RECT& out) override {
        if (!m_hasTextureRect)
            return false;
        out = m_textureRect;
        return true;
    }

    FRECT m_rect;
    Ostrel::Texture2D* m_texture = nullptr;
    bool m_hasTextureRect = false;
    RECT m_textureRect{0, 0, 0, 0};
};

inline void startDevice() {
    static bool started = false;
    // Another suite's helper in the same process may have started it.
    if (started || Ostrel::D3DInterface::getInstance()->getDevice())
        return;
    started = true;
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
}

inline IDirect3DDevice9* device() {
    return Ostrel::D3DInterface::getInstance()->getDevice();
}

using PixelFn = std::function<D3DCOLOR(UINT x, UINT y)>;

// A texture of the animation library, made once per process (the library keeps it).
inline Ostrel::Texture2D* libraryTexture(const std::wstring& name, UINT w, UINT h, const PixelFn& f) {
    using namespace Ostrel;
    TextureManager& textures = AnimationLibrary::instance().getTextures();
    if (Texture2D* t = textures.getTexture2D(name))
        return t;
    auto* t = new Texture2D();
    EXPECT_TRUE(t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    t->setName(name);
    IDirect3DTexture9* d3d = t->getD3DTextureRef();
    D3DLOCKED_RECT lr;
    EXPECT_EQ(d3d->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = f(x, y);
    d3d->UnlockRect(0);
    textures.addTexture(t, true);
    return t;
}

// An animation of one frame showing the whole texture.
inline void libraryAnimation(const std::wstring& name, const std::wstring& texture) {
    if (Ostrel::AnimationLibrary::instance().findAnimation(name))
        return;
    Ostrel::XMLNode root = parse(L"<ANIMATIONEN><ANIMATION_2D NAME=\"" + name +
                                 L"\" ANIMSPEED=\"1\" PLAY=\"1\"><FRAMES TEXTUR=\"" + texture +
                                 L"\"><FRAME_PARAMS ANZ_FRAMES=\"1\" SPALTEN=\"1\"/></FRAMES></ANIMATION_2D>"
                                 L"</ANIMATIONEN>");
    Ostrel::AnimationLibrary::instance().load(root);
}

struct Image {
    std::vector<D3DCOLOR> px;
    UINT width = 0;
    UINT height = 0;
    D3DCOLOR at(int x, int y) const {
        if (x < 0 || y < 0 || UINT(x) >= width || UINT(y) >= height)
            return 0xDEADBEEF;
        return px[size_t(y) * width + size_t(x)] | 0xFF000000;
    }
};

inline Image readBackBuffer() {
    Image img;
    IDirect3DSurface9* bb = nullptr;
    device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    EXPECT_TRUE(device()->readPixels(bb, img.px, img.width, img.height));
    bb->Release();
    return img;
}

inline void clear(D3DCOLOR c) {
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.f, 0);
}

// The colour channels (not alpha) within the tolerance.
inline bool near(D3DCOLOR a, D3DCOLOR b, int tolerance = 3) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
            return false;
    return true;
}

inline std::string hex(D3DCOLOR c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", unsigned(c));
    return buf;
}

#define EXPECT_PIXEL_NEAR(img, x, y, want)                                                                   \
    EXPECT_TRUE(parttest::near((img).at((x), (y)), (want)))                                                  \
        << "pixel (" << (x) << ", " << (y) << ") is " << parttest::hex((img).at((x), (y))) << ", want "      \
        << parttest::hex(want)

} // namespace parttest
