#pragma once
// Helpers for the washing game's tests: pictures and masks made in memory in
// the device's texture manager, the game's templates (a picture window in a
// field, a tool bar, a message box), its layer entries, and an independent
// model of a layer's brush and coverage check written from the rules alone.

#include "MinigameHarness.h"

#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "tests/gui/ControlTestUtil.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace washtest {

// A texture of the device's manager painted by f(x, y) (0xAARRGGBB); a
// texture of that name is painted anew (it must have that size).
inline Ostrel::Texture2D* putTexture(const std::wstring& name, UINT w, UINT h,
                                     const std::function<D3DCOLOR(UINT, UINT)>& f) {
    using namespace Ostrel;
    TextureManager* manager = D3DInterface::getInstance()->getTextureManager();
    Texture2D* t = manager->getTexture2D(name);
    if (!t) {
        t = new Texture2D();
        t->setName(name);
        EXPECT_TRUE(t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
        manager->addTexture(t, true);
    }
    EXPECT_EQ(t->getWidth(), w);
    EXPECT_EQ(t->getHeight(), h);
    IDirect3DTexture9* d3d = t->getD3DTextureRef();
    D3DLOCKED_RECT lr;
    if (!d3d || d3d->LockRect(0, &lr, nullptr, 0) != D3D_OK) {
        ADD_FAILURE() << "the texture cannot be painted";
        return t;
    }
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = f(x, y);
    d3d->UnlockRect(0);
    return t;
}

// The frame as the game draws it: the running mini-game composes, then the
// GUI draws; the back buffer read back.
inline testsupport::Image drawGameFrame(D3DCOLOR background = 0xFF000000u) {
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, background, 1.0f, 0);
    Solitaire::MinispielManager::getInstance()->render();
    device->BeginScene();
    Ostrel::GUISystem::getInstance()->draw();
    device->EndScene();
    return testsupport::readBackBuffer(device);
}

inline std::wstring num(float v) {
    return std::to_wstring(v);
}

// A GUIRECT child placing a window at (x, y) in its parent, w x h in size.
inline std::wstring rectAt(float x, float y, float w, float h) {
    return L"<GUIRECT><POS_TL X_OFF=\"" + num(x) + L"\" Y_OFF=\"" + num(y) + L"\"/><SIZE X_OFF=\"" + num(w) +
           L"\" Y_OFF=\"" + num(h) + L"\"/></GUIRECT>";
}

// The game's templates: the main window over the screen, the field over it,
// the picture at `picture` inside the field, the tool bar on the right, the
// message box with its label at (200, 200), cancel and help buttons below; and the tool
// templates "T_TOOL_BAR" (a progress bar to 100 whose label shows the text
// MG_TEST_PERCENT) and "T_TOOL_LABEL" (a label).
inline std::wstring washTemplates(const FRECT& picture, const std::wstring& prefix = L"",
                                  const std::wstring& extra = L"") {
    using minitest::window;
    const std::wstring w = prefix + L"WASCHEN";
    std::wstring t = window(w + L"_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    t += window(w + L"_SPIELFELD", L"WINDOW", 0, 0, 1024, 700);
    t += window(w + L"_WASCHEN", L"WINDOW", picture.left, picture.top, picture.right - picture.left,
                picture.bottom - picture.top);
    t += window(w + L"_TOOLS", L"WINDOW", 880, 40, 130, 600);
    t += window(w + L"_INFO_FENSTER", L"WINDOW", 200, 200, 170, 60);
    t += window(w + L"_INFO", L"LABEL", 5, 5, 160, 50);
    t += window(w + L"_CANCEL", L"BUTTON", 900, 720, 100, 40);
    t += window(w + L"_HILFE", L"BUTTON", 780, 720, 100, 40);
    t += window(L"T_TOOL_BAR", L"PROGRESSBAR", 0, 0, 100, 100,
                L"<PROGRESSBAR_PARAMS MAX_WERT=\"100\" AKT_WERT=\"0\"><LABEL_PARAMS TEXT_ID=\"MG_TEST_PERCENT\"/>"
                L"</PROGRESSBAR_PARAMS>");
    t += window(L"T_TOOL_LABEL", L"LABEL", 0, 0, 100, 30);
    return t + extra;
}

// A PASS entry with its attributes, its tool slot at (x, y) of the tool bar.
inline std::wstring passEntry(const std::wstring& attributes, float toolY = -1.0f) {
    return L"<PASS " + attributes + L">" + (toolY >= 0.0f ? rectAt(10, toolY, 100, 100) : std::wstring()) +
           L"</PASS>";
}

// --- the independent model -----------------------------------------------------

// A colour channel as the mask's byte stores it: 255 from 1 up, 0 from 0
// down, else c x 255 + 0.5 cut.
inline float stored(float c) {
    if (c >= 1.0f)
        return 1.0f;
    if (c <= 0.0f)
        return 0.0f;
    return float(uint32_t(c * 255.0f + 0.5f)) / 255.0f;
}

// One pixel's red, green, blue and alpha and its carry as four bytes.
struct ModelPixel {
    std::array<float, 4> c{}; // r, g, b, a
    std::array<uint32_t, 4> carry{}; // a, r, g, b bytes
};

// A layer's working mask as the rules describe it: every pixel within the
// radius of a brush point takes the carried fraction plus its share in each
// channel, in whole steps of 1/255, and red's remainder is carried on.
struct ModelLayer {
    int width = 0, height = 0;
    std::vector<ModelPixel> px;
    int mode = 0;
    std::array<float, 4> draw{1, 1, 1, 1}; // r, g, b, a
    float radius = 0.5f;
    float factor = 1.0f;

    ModelLayer(int w, int h, const std::function<D3DCOLOR(int, int)>& start) : width(w), height(h) {
        px.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const D3DCOLOR v = start(x, y);
                ModelPixel& p = px[size_t(y) * size_t(w) + size_t(x)];
                p.c = {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f,
                       float(v >> 24) / 255.0f};
            }
    }

    // Returns whether a pixel changed.
    bool step(float pointX, float pointY, float t) {
        bool changed = false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float dx = pointX - float(x), dy = pointY - float(y);
                if (dx * dx + dy * dy > radius * radius)
                    continue;
                ModelPixel& p = px[size_t(y) * size_t(width) + size_t(x)];
                std::array<float, 4> n{};
                if (mode == 1 || mode == 2) {
                    const float f = (float(p.carry[0]) * 16777216.0f + float(p.carry[1]) * 65536.0f +
                                     float(p.carry[2]) * 256.0f + float(p.carry[3])) /
                                    4294967296.0f;
                    std::array<float, 4> v{}, d{};
                    for (int k = 0; k < 4; ++k) {
                        v[size_t(k)] = draw[size_t(k)] * t * factor + f;
                        const float s = v[size_t(k)];
                        d[size_t(k)] = s >= 1.0f ? 255.0f : s <= 0.0f ? 0.0f : float(int(s * 255.0f));
                    }
                    const auto rest = uint32_t(uint64_t(int64_t((v[0] - d[0] / 255.0f) * 4294967296.0f)));
                    p.carry = {rest >> 24, (rest >> 16) & 255u, (rest >> 8) & 255u, rest & 255u};
                    for (int k = 0; k < 4; ++k) {
                        const float delta = d[size_t(k)] / 255.0f;
                        n[size_t(k)] = std::clamp(mode == 1 ? p.c[size_t(k)] + delta : p.c[size_t(k)] - delta,
                                                  0.0f, 1.0f);
                    }
                } else {
                    n = draw;
                }
                for (int k = 0; k < 4; ++k) {
                    if (n[size_t(k)] != p.c[size_t(k)])
                        changed = true;
                    p.c[size_t(k)] = stored(n[size_t(k)]);
                }
            }
        return changed;
    }

    D3DCOLOR argb(int x, int y) const {
        const ModelPixel& p = px[size_t(y) * size_t(width) + size_t(x)];
        auto b = [](float c) { return uint32_t(c * 255.0f + 0.5f); };
        return (b(p.c[3]) << 24) | (b(p.c[0]) << 16) | (b(p.c[1]) << 8) | b(p.c[2]);
    }
    uint32_t carryWord(int x, int y) const {
        const ModelPixel& p = px[size_t(y) * size_t(width) + size_t(x)];
        return (p.carry[0] << 24) | (p.carry[1] << 16) | (p.carry[2] << 8) | p.carry[3];
    }
};

} // namespace washtest
