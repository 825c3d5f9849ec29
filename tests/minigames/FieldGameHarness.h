#pragma once
// Helpers for the games that draw their pieces on a field window: the
// templates of such a game, pictures made in memory and put into the
// animation library, clicks at a point with the scripted mouse placed there
// too (the games read the live pointer when the field reports a click), and
// an independent model of the deal generator for the shuffle tables.

#include "MinigameHarness.h"

#include "core/FRect.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "minigames/MinispielRandom.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fieldtest {

// Main window over the whole screen, the field at (x, y, w, h) inside it,
// cancel and help buttons beneath, an optional small foreground window; extra
// templates are appended.
inline std::wstring fieldTemplates(const std::wstring& word, float x, float y, float w, float h,
                                   const std::wstring& extra = L"", bool foreground = false) {
    using minitest::window;
    std::wstring t = window(word + L"_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    t += window(word + L"_SPIELFELD", L"WINDOW", x, y, w, h);
    t += window(word + L"_CANCEL", L"BUTTON", 900, 720, 100, 40);
    t += window(word + L"_HILFE", L"BUTTON", 780, 720, 100, 40);
    if (foreground)
        t += window(word + L"_VG", L"WINDOW", 0, 700, 100, 60); // beside the field, not over it
    return t + extra;
}

// A one-frame animation over a w x h picture painted by f(x, y) (ARGB),
// registered in the library under the name.
inline void addPictureAnimation(const std::wstring& name, UINT w, UINT h,
                                const std::function<D3DCOLOR(UINT, UINT)>& f, const std::wstring& frameRect = L"") {
    using namespace Ostrel;
    if (AnimationLibrary::instance().findAnimation(name))
        return;
    auto* t = new Texture2D();
    ASSERT_TRUE(t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    t->setName(name + L"_TEX");
    IDirect3DTexture9* d3d = t->getD3DTextureRef();
    D3DLOCKED_RECT lr;
    ASSERT_EQ(d3d->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = f(x, y);
    d3d->UnlockRect(0);
    AnimationLibrary::instance().getTextures().addTexture(t, true);
    XMLNode root;
    ASSERT_TRUE(root.load(L"<A><ANIMATION_2D NAME=\"" + name + L"\" ANIMSPEED=\"1\" PLAY=\"1\"><FRAMES TEXTUR=\"" +
                              name + L"_TEX\"><FRAME_PARAMS ANZ_FRAMES=\"1\" SPALTEN=\"1\"" + frameRect +
                              L"/></FRAMES></ANIMATION_2D></A>",
                          1));
    AnimationLibrary::instance().load(root);
}

inline void addSolidAnimation(const std::wstring& name, D3DCOLOR colour) {
    addPictureAnimation(name, 8, 8, [colour](UINT, UINT) { return colour; });
}

// The deal generator as its own model: x := x * 214013 + 2531011, bits 16..30.
struct DealModel {
    uint32_t state;
    explicit DealModel(uint32_t seed) : state(seed) {}
    int next() {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7fffu);
    }
    double unit() { return double(next()) / 32767.0; }
    // A number below n by joined 15-bit draws with the biased tail drawn again.
    uint32_t below(uint32_t n) {
        if (n <= 1)
            return 0;
        for (;;) {
            uint64_t v = 0, top = 0;
            while (top < n - 1) {
                v = v << 15 | uint64_t(next());
                top = top << 15 | 0x7fffu;
            }
            const uint64_t limit = (top + 1) - (top + 1) % n; // whole multiples of n
            if (v < limit)
                return uint32_t(v % n);
        }
    }
};

class FieldGameTest : public minitest::MinigameTest {
protected:
    // Builds the games and starts the named one past its help screen.
    void loadAndStart(const std::wstring& templates, const std::wstring& definitions, const std::wstring& name,
                      uint32_t seed) {
        Solitaire::seedMinispielRandom(seed);
        loadGames(templates, definitions);
        ASSERT_TRUE(start(name));
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        ASSERT_FALSE(manager().isHelpShown());
    }
    // A left click at a pixel, the scripted mouse there as well.
    void fieldClick(const D3DXVECTOR2& p) {
        m_mouse.m_pixelX = p.x;
        m_mouse.m_pixelY = p.y;
        clickAt(p.x, p.y);
    }
    void fieldRightClick(const D3DXVECTOR2& p) {
        m_mouse.m_pixelX = p.x;
        m_mouse.m_pixelY = p.y;
        Ostrel::MouseState m = mouseAt(p.x, p.y, false);
        gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        m.m_raw.rgbButtons[1] = 0x80;
        gui().onMouseDown(m, Ostrel::MOUSE_RIGHT);
        gui().update(0.05);
        m.m_raw.rgbButtons[1] = 0;
        gui().onMouseUp(m, Ostrel::MOUSE_RIGHT);
    }
    // The middle of cell (c, r) of a field rectangle split columns x rows.
    static D3DXVECTOR2 cellMiddle(const FRECT& field, int c, int r, int columns, int rows) {
        const float w = (field.right - field.left) / float(columns);
        const float h = (field.bottom - field.top) / float(rows);
        return D3DXVECTOR2(field.left + (float(c) + 0.5f) * w, field.top + (float(r) + 0.5f) * h);
    }

    struct Steps : sigslot::has_slots {
        int correct = 0;
        int moves = 0;
        void onCorrect(Solitaire::Minispiel&) { ++correct; }
        void onMove(Solitaire::Minispiel&) { ++moves; }
    };
    void SetUp() override {
        MinigameTest::SetUp();
        manager().correctStep.connect(&m_steps, &Steps::onCorrect);
        manager().moveMade.connect(&m_steps, &Steps::onMove);
    }
    void TearDown() override {
        manager().correctStep.disconnect(&m_steps);
        manager().moveMade.disconnect(&m_steps);
        MinigameTest::TearDown();
    }
    Steps m_steps;
};

} // namespace fieldtest
