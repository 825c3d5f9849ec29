#pragma once
// Helpers of the table tests: a 1024 x 768 device, the shipped archive, the
// shipped styles, a rule engine dealt from a shipped game definition, the
// table camera configured as the game configures it, and the two table
// windows of the GUI with the table renderer hooked into them.

#include "cards/RuleEngineLink.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/CardDrawing.h"
#include "cards/table/SolitaireCamera.h"
#include "cards/table/SolitaireRenderer.h"
#include "cards/table/TableView.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/D3DXSprite.h"
#include "graphics2d/SpriteSet.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "graphics2d/VisualRandom.h"
#include "gui/GUIWindow.h"
#include "platform/win32/Display.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tabletest {

constexpr uint32_t kWidth = 1024, kHeight = 768;

// The device at 1024 x 768; one started at another size by an earlier test
// of the same process is reset to it.
inline void startDevice() {
    using namespace Ostrel;
    D3DInterface* d3d = D3DInterface::getInstance();
    if (!d3d->getDevice()) {
        ASSERT_TRUE(win32::initVideo());
        setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
        win32::TestDisplay d;
        d.desktop = {1280, 1024, 60, 32};
        d.workAreaWidth = 1280;
        d.workAreaHeight = 1024;
        d.modes.push_back({640, 480, 60, 32});
        d.modes.push_back({1024, 768, 60, 32});
        win32::setTestDisplay(d);
        D3DInitParams& params = OstrelEngine::getInstance()->getParams().m_d3d;
        params.m_displayMode.Width = kWidth;
        params.m_displayMode.Height = kHeight;
        params.m_displayMode.Format = D3DFMT_X8R8G8B8;
        params.m_displayMode.RefreshRate = 60;
        params.m_presentParams.Windowed = TRUE;
        ASSERT_TRUE(d3d->init(&params));
    } else if (d3d->getWidth() != kWidth || d3d->getHeight() != kHeight) {
        D3DInitParams* params = d3d->getInitParams();
        params->m_displayMode.Width = kWidth;
        params->m_displayMode.Height = kHeight;
        D3DPRESENT_PARAMETERS pp = params->m_presentParams;
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        d3d->resetDevice(pp);
    }
    ASSERT_EQ(d3d->getWidth(), kWidth);
}

inline void openArchive() {
    static bool opened = false;
    if (opened)
        return;
    opened = true;
    auto* gob = new Ostrel::GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
    ASSERT_NE(gob->getHandle(), nullptr) << "build the vexar_gob target first";
    Ostrel::GOBManager::instance()->addArchive(gob);
    Ostrel::GOBManager::instance()->buildDefaultOrder(0);
}

inline std::wstring fullScreenWindow(const std::wstring& name) {
    return L"<WINDOW NAME=\"" + name +
           L"\"><WINDOW_PARAMS><MAX_SIZE X_REL=\"-1\" Y_REL=\"-1\"/><GUIRECT><POS_TL/>"
           L"<SIZE X_REL_SCREEN=\"1\" Y_REL_SCREEN=\"1\"/></GUIRECT></WINDOW_PARAMS></WINDOW>";
}

// A shipped game dealt on the shipped styles, shown through the GUI's table windows.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        startDevice();
        openArchive();
        Solitaire::g_cardScale = 0.5f;
        Solitaire::g_randomFactor = 0.0f;
        Solitaire::g_screenFactor = 1.0f;
        Solitaire::g_gameScaleFactor = 1.0f;
        Ostrel::XMLNode styles;
        ASSERT_TRUE(styles.load(L"data\\Styles.sty"));
        m_styles.load(styles);
        // Every test lays its cards with the same random tilts, whatever ran
        // before it and however many backgrounds the styles drew from.
        Ostrel::visualRandomState() = Ostrel::VisualRandomState{};
        Solitaire::setTableStyles(&m_styles);
        m_link = std::make_unique<Solitaire::RuleEngineLink>(m_engine, m_styles);

        // As the game configures its camera after a reset at 1024 x 768.
        m_camera.setBoundsEnabled(false);
        m_camera.setZoomMax(1.0f);
        m_camera.setZoomMin(1.0f);
        m_camera.setMouseButtons(Solitaire::SolitaireCamera::kEdgeScroll, 1);
        m_camera.setEdgeScrollZones(0.1f, 0.1f, 0.1f, 0.0f);
        m_camera.setEdgeScrollSpeed(500.0f, 500.0f);
        m_camera.setScreenRect(RECT{0, 0, 1024, 768});
        m_camera.setViewRect(RECT{35, 45, 989, 630});

        Ostrel::GUISystem* gui = Ostrel::GUISystem::getInstance();
        gui->clear();
        m_sprite = &Ostrel::D3DInterface::getInstance()->getSprites()->getD3DXSprite();
        Ostrel::setGuiSpriteRenderer(m_sprite);
        m_backgroundWindow = addRoot(fullScreenWindow(L"I_RenderWindow"));
        m_tableWindow = addRoot(fullScreenWindow(L"I_DRAW"));
        m_renderer = std::make_unique<Solitaire::SolitaireRenderer>(m_sprite, &m_camera);
        m_renderer->setEngine(&m_engine);
        m_renderer->setTableWindows(m_tableWindow, m_backgroundWindow);
        m_renderer->setRenderRect(RECT{0, 0, 1024, 768}, false);
    }
    void TearDown() override {
        m_renderer.reset();
        Ostrel::GUISystem::getInstance()->clear();
        m_link.reset();
        m_engine.clear();
        Solitaire::setTableStyles(nullptr);
    }

    static Ostrel::GUIWindow* addRoot(const std::wstring& text) {
        Ostrel::XMLNode node;
        EXPECT_TRUE(node.load(text, 1));
        Ostrel::GUIWindow* w = Ostrel::GUISystem::getInstance()->createWindow(node);
        Ostrel::GUISystem::getInstance()->addRoot(w);
        w->updateLayout();
        return w;
    }

    // A shipped game dealt at once from the seed, settled, the camera fitted;
    // gameScale as the catalogue sets it for the game (OVERRIDE_SCALE).
    void deal(const std::wstring& game, const std::wstring& seed, float gameScale = 1.0f) {
        Solitaire::g_gameScaleFactor = gameScale;
        m_styles.setCardScale(0.5f);
        m_engine.clear();
        Ostrel::XMLNode doc;
        ASSERT_TRUE(doc.load(L"data\\Spiele\\" + game));
        m_engine.loadGameDefinition(doc);
        m_engine.startGame(seed, true, {}, {}, 0.0f);
        settle();
        Solitaire::fitCameraToTable(m_engine, m_camera);
    }
    void settle() {
        for (int i = 0; i < 4; ++i)
            for (Solitaire::Karte* c : m_engine.getCards())
                c->updateAnimation(5.0f);
    }

    testsupport::Image drawFrame() {
        IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        Ostrel::GUISystem::getInstance()->draw();
        device->EndScene();
        return testsupport::readBackBuffer(device);
    }

    Solitaire::StyleManager m_styles;
    Solitaire::Kartenmanager m_engine;
    std::unique_ptr<Solitaire::RuleEngineLink> m_link;
    Solitaire::SolitaireCamera m_camera{2.0f, 0.5f};
    Ostrel::BaseSprite* m_sprite = nullptr;
    Ostrel::GUIWindow* m_backgroundWindow = nullptr;
    Ostrel::GUIWindow* m_tableWindow = nullptr;
    std::unique_ptr<Solitaire::SolitaireRenderer> m_renderer;
};

} // namespace tabletest
