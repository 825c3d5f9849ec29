#pragma once
// Helpers of the GUI tests: the device started once per process on the
// offscreen driver at 1024 x 768, the archive opened, windows built from
// text, a mouse state at a point, and the GUI system emptied between tests.

#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/display/D3DInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/input/InputState.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace guitest {

inline void startDevice() {
    testsupport::DisplaySetup setup;
    setup.desktopWidth = 1280;
    setup.desktopHeight = 1024;
    setup.modes = {{1024, 768}, {1280, 1024}};
    setup.width = 1024;
    setup.height = 768;
    ASSERT_TRUE(testsupport::useDeviceInterface(setup));
    ASSERT_EQ(Ostrel::D3DInterface::getInstance()->getWidth(), 1024u);
}

inline void openArchive() {
    using namespace Ostrel;
    static bool opened = false;
    if (opened)
        return;
    opened = true;
    GOBFile* gob = new GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
    ASSERT_NE(gob->getHandle(), nullptr) << "build the vexar_gob target first";
    GOBManager::instance()->addArchive(gob);
    GOBManager::instance()->buildDefaultOrder(0);
}

// The shipped effect file's "Sprite" effect on the device's sprite, which the
// GUI then draws with (compiled fresh, not from the effect cache).
inline void useShippedSpriteEffect() {
    using namespace Ostrel;
    useCompiledEffectCache = false;
    XMLNode file;
    ASSERT_TRUE(file.load(L"data\\FX\\effecte.fxf"));
    EffectManager::instance()->loadEffectFile(file);
    Effect* effect = EffectManager::instance()->findEffect(L"Sprite");
    ASSERT_NE(effect, nullptr);
    Sprite& sprite = D3DInterface::getInstance()->getSprites()->getSprite();
    sprite.setDefaultEffect(effect);
    setGuiSpriteRenderer(&sprite);
}

using testsupport::parse;

// A window built by the factory from the text of its WINDOW node (one reference for the caller).
inline Ostrel::GUIWindow* build(const std::wstring& text) {
    Ostrel::XMLNode node = parse(text);
    return Ostrel::GUISystem::getInstance()->createWindow(node);
}

// A root of the GUI system built from text; the system holds its reference.
inline Ostrel::GUIWindow* addRoot(const std::wstring& text) {
    Ostrel::GUIWindow* w = build(text);
    Ostrel::GUISystem::getInstance()->addRoot(w);
    w->updateLayout();
    return w;
}

inline Ostrel::MouseState mouseAt(float x, float y, bool leftDown = false) {
    Ostrel::MouseState m;
    m.m_raw = DIMOUSESTATE2{};
    m.m_pixelX = x;
    m.m_pixelY = y;
    if (leftDown)
        m.m_raw.rgbButtons[0] = 0x80;
    return m;
}

// A rectangle description in the text form of a GUIRECT node.
inline std::wstring rectXml(float x, float y, float w, float h) {
    return L"<GUIRECT><POS_TL X_OFF=\"" + std::to_wstring(x) + L"\" Y_OFF=\"" + std::to_wstring(y) +
           L"\"/><SIZE X_OFF=\"" + std::to_wstring(w) + L"\" Y_OFF=\"" + std::to_wstring(h) + L"\"/></GUIRECT>";
}

// Each test starts with an empty GUI system on a started device.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDevice();
        Ostrel::GUISystem::getInstance()->clear();
    }
    void TearDown() override { Ostrel::GUISystem::getInstance()->clear(); }
};

} // namespace guitest

#define EXPECT_RECT(r, l, t, rr, b)                                                                          \
    do {                                                                                                     \
        const FRECT rect_ = (r);                                                                             \
        EXPECT_NEAR(rect_.left, (l), 0.01f);                                                                 \
        EXPECT_NEAR(rect_.top, (t), 0.01f);                                                                  \
        EXPECT_NEAR(rect_.right, (rr), 0.01f);                                                               \
        EXPECT_NEAR(rect_.bottom, (b), 0.01f);                                                               \
    } while (0)
