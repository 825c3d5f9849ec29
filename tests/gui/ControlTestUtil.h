#pragma once
// Helpers of the control tests: the GUI test device with the shipped
// archive, effects, fonts and texts, solid test textures, a fixed-metric
// bitmap font ("Fixed": lower-case letters 6 pixels wide, 10 high), mouse
// presses, releases and moves through the GUI system, and frames read back.

#include "FontTestUtil.h"
#include "GUITestUtil.h"

#include "graphics2d/EffectManager.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"

// The frame comparisons of the support library replace the font tests' own.
#undef EXPECT_PIXEL
#include "tests/support/Image.h"

#include <functional>
#include <string>

namespace controltest {

// A managed A8R8G8B8 texture of one colour registered under a name.
inline void addSolidTexture(const std::wstring& name, D3DCOLOR colour, UINT w = 8, UINT h = 8) {
    using namespace Ostrel;
    TextureManager* manager = D3DInterface::getInstance()->getTextureManager();
    if (manager->getTexture2D(name))
        return;
    auto* t = new Texture2D();
    t->setName(name);
    ASSERT_TRUE(t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = colour;
    t->getD3DTextureRef()->UnlockRect(0);
    manager->addTexture(t, true);
}

inline void prepare() {
    using namespace Ostrel;
    guitest::startDevice();
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    guitest::openArchive();
    guitest::useShippedSpriteEffect();
    D3DXFontInterface::getInstance()->createAllFonts();
    fonttest::writeFixtures();
    fonttest::loadShippedFonts();
    fonttest::loadFixedAtlas();
    addSolidTexture(L"T_RED", 0xFFFF0000);
    addSolidTexture(L"T_GREEN", 0xFF00FF00);
    addSolidTexture(L"T_BLUE", 0xFF0000FF);
    addSolidTexture(L"T_WHITE", 0xFFFFFFFF);
}

inline Ostrel::GUISystem& gui() {
    return *Ostrel::GUISystem::getInstance();
}

inline void move(float x, float y, bool leftDown = false) {
    Ostrel::MouseState m = guitest::mouseAt(x, y, leftDown);
    gui().onMouseMove(m, Ostrel::OstrelAchse(2));
}

inline void press(float x, float y) {
    move(x, y);
    Ostrel::MouseState m = guitest::mouseAt(x, y, true);
    gui().onMouseDown(m, Ostrel::MOUSE_LEFT);
}

inline void release(float x, float y) {
    Ostrel::MouseState m = guitest::mouseAt(x, y, false);
    gui().onMouseUp(m, Ostrel::MOUSE_LEFT);
}

inline void click(float x, float y) {
    press(x, y);
    gui().update(0.05);
    release(x, y);
}

// Presses at `from`, moves with the button held to `to`, releases there.
inline void drag(float fx, float fy, float tx, float ty) {
    press(fx, fy);
    move(tx, ty, true);
    release(tx, ty);
}

inline void wheel(float x, float y, int code) {
    move(x, y);
    Ostrel::MouseState m = guitest::mouseAt(x, y, false);
    gui().onMouseMove(m, Ostrel::OstrelAchse(code));
}

// Updates the GUI system for `seconds` in frames of `step` seconds.
inline void run(double seconds, double step = 1.0 / 60.0) {
    for (double t = 0.0; t < seconds - 1e-9; t += step)
        gui().update(step);
}

inline testsupport::Image drawFrame(D3DCOLOR background = 0xFF000000) {
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, background, 1.0f, 0);
    device->BeginScene();
    gui().draw();
    device->EndScene();
    return testsupport::readBackBuffer(device);
}

// Rectangle text of a window description with pixel placement.
inline std::wstring rect(float x, float y, float w, float h) {
    return guitest::rectXml(x, y, w, h);
}

class ControlTest : public guitest::GuiTest {
protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        prepare();
        Ostrel::guiQualityStencil() = false;
    }
};

} // namespace controltest
