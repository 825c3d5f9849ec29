// The game object in process, headless, on the test clock: the loading
// progress and its end by a closed window, a frame of the start screen read
// back, F7 screenshots, and where mouse presses go. The screens come from
// small fixtures laid over the shipped data (the plain files come first).

#include "core/files/File.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/OstrelEngine.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/Effect.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/GUISystem.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/Profil.h"
#include "progress/SolitaireManager.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/Image.h"
#include "tests/support/Input.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Ostrel;
using Solitaire::SolitaireGame2;

// The loading bar of the fixture: every fraction it is set to, and a window
// closed when it reaches a chosen one.
struct ProgressRecorder : sigslot::has_slots {
    std::vector<float> fractions;
    // The frames the device had presented when each fraction was set.
    std::vector<uint64_t> presentsAt;
    float quitAt = -1.0f;
    bool quitPosted = false;
    void onValue(GUIProgressBar&, const float& fraction) {
        fractions.push_back(fraction);
        presentsAt.push_back(D3DInterface::getInstance()->getDevice()->stats().presents);
        if (!quitPosted && quitAt >= 0.0f && std::fabs(fraction - quitAt) < 1e-4f) {
            PostQuitMessage(0);
            quitPosted = true;
        }
    }
};
ProgressRecorder g_progress;

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(OSTREL_FIXTURES_DIR) + "/game/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Records what reaches the table.
struct TableRecorder : Solitaire::TableMouse {
    std::vector<std::string> events;
    D3DXVECTOR2 lastPoint{0.0f, 0.0f};
    void onMouseDown(MouseState&, const OstrelMouseButton&, const D3DXVECTOR2& p) override { add("down", p); }
    void onMouseUp(MouseState&, const OstrelMouseButton&, const D3DXVECTOR2& p) override { add("up", p); }
    void onMouseMove(MouseState&, const OstrelAchse&, const D3DXVECTOR2& p) override { lastPoint = p; }
    void onMouseDoubleClick(MouseState&, const OstrelMouseButton&, const D3DXVECTOR2& p) override {
        add("double", p);
    }
    void add(const char* what, const D3DXVECTOR2& p) {
        events.emplace_back(what);
        lastPoint = p;
    }
};

class GameObjectTest : public ::testing::Test, protected gametest::GameTestRun {
protected:
    GameObjectTest() : GameTestRun("gameobj") {}
    static void SetUpTestSuite() {
        GUISystem::registerWindowType(L"GAMETEST_PROGRESSBAR", [](XMLNode& node) -> GUIWindow* {
            auto* bar = new GUIProgressBar(node);
            bar->sigValueChanged.connect(&g_progress, &ProgressRecorder::onValue);
            return bar;
        });
    }

    void SetUp() override {
        ASSERT_TRUE(scratch.write("data/GUI/Loadscreen.gui", readFixture("Loadscreen.gui")));
        ASSERT_TRUE(scratch.write("data/GUI/menus.mnu", readFixture("menus.mnu")));
        ASSERT_TRUE(scratch.write("data/GUI/gametest.gui", readFixture("gametest.gui")));
        // Screenshots go to the working folder, and the fixtures are found
        // there before the archive.
        ASSERT_NO_FATAL_FAILURE(startRun(gametest::startEngineWithGameSound(), true));
        g_progress = ProgressRecorder();
    }

    void TearDown() override {
        if (engine)
            engine->setRunState(0);
        stopRun();
        GUIMenuManagerN::getInstance()->clear();
        GUISystem::getInstance()->clear();
        TutorialRegistry::getInstance().clear();
        Solitaire::SolitaireManager::instance()->clear();
        Solitaire::AchivementList::instance()->clear();
        Solitaire::ProfilManager::instance()->clear();
    }

    // The frame the game drew last (its render target, as the screenshot reads it).
    static testsupport::Image readFrame() { return testsupport::readRenderTarget(testsupport::engineDevice()); }

    // One frame of the main loop: input poll, update, render.
    void frame(SolitaireGame2& game, uint32_t ms = 20) {
        clock.advanceMs(ms);
        testsupport::ScriptedInput::pump();
        game.onTick();
        engine->getTimer()->update();
        game.update();
        game.render();
    }

    // Input as the poll reports it: the pointer's place, then the signals.
    static InputState& input() { return *DirectInputInterface::getInstance()->getInputState(); }
    static void moveTo(float x, float y) {
        MouseState& mouse = input().m_mouseState;
        mouse.m_pixelX = x;
        mouse.m_pixelY = y;
        mouse.sigAxisMoved.emit(mouse, ACHSE_X);
    }
    static void buttonDown(float x, float y) {
        moveTo(x, y);
        input().m_mouseState.sigButtonDown.emit(input().m_mouseState, MOUSE_LEFT);
    }
    static void buttonUp(float x, float y) {
        moveTo(x, y);
        input().m_mouseState.sigButtonUp.emit(input().m_mouseState, MOUSE_LEFT);
    }
    static void click(float x, float y) {
        buttonDown(x, y);
        buttonUp(x, y);
    }
    static void pressKey(unsigned char key) { input().m_keyState.sigKeyPressed.emit(input().m_keyState, key); }
};

TEST_F(GameObjectTest, LoadingReportsItsProgressInOrderAndTheProfilesAreWrittenAtExit) {
    {
        SolitaireGame2 game;
        EXPECT_TRUE(game.isLoaded());
        const std::vector<float> want = {0.1f,  0.15f, 0.4f,  0.45f, 0.5f,  0.55f, 0.55f, 0.7f, 0.75f,
                                         0.75f, 0.75f, 0.75f, 0.8f,  0.825f, 0.85f, 0.9f,  1.0f};
        ASSERT_EQ(g_progress.fractions.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(g_progress.fractions[i], want[i], 1e-4f) << "step " << i;
        // The menu file made its first menu current.
        ASSERT_NE(GUIMenuManagerN::getInstance()->getCurrentMenu(), nullptr);
        EXPECT_EQ(GUIMenuManagerN::getInstance()->getCurrentMenu()->getName(), L"STARTMENU");
        EXPECT_FALSE(fs::exists("profile.prf"));
    }
    EXPECT_TRUE(fs::exists("profile.prf"));
}

TEST_F(GameObjectTest, EveryValueOfTheLoadingBarIsPresentedBeforeTheNextStep) {
    SolitaireGame2 game;
    ASSERT_TRUE(game.isLoaded());
    const std::vector<uint64_t>& at = g_progress.presentsAt;
    ASSERT_EQ(at.size(), g_progress.fractions.size());
    ASSERT_GE(at.size(), 3u);
    // A value set is on the screen before the next data is read.
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_GT(at[i], at[i - 1]) << "the bar at " << g_progress.fractions[i - 1] << " was never presented";
    EXPECT_GT(D3DInterface::getInstance()->getDevice()->stats().presents, at.back()) << "the full bar";
    // The tutorial file between 0.4 and 0.45 has no share of its own: the
    // bar is presented again after it all the same.
    for (size_t i = 1; i < at.size(); ++i) {
        if (std::fabs(g_progress.fractions[i - 1] - 0.4f) < 1e-4f) {
            EXPECT_GE(at[i] - at[i - 1], 2u) << "a step without a share of its own presents the bar too";
        }
    }
}

// A window closed at a progress step ends the loading there: nothing after
// it is read, and the half-loaded game writes no profile file.
class GameQuitWhileLoading : public GameObjectTest, public ::testing::WithParamInterface<float> {};

TEST_P(GameQuitWhileLoading, StopsThereAndWritesNoProfile) {
    g_progress.quitAt = GetParam();
    {
        SolitaireGame2 game;
        EXPECT_FALSE(game.isLoaded());
        ASSERT_FALSE(g_progress.fractions.empty());
        EXPECT_NEAR(g_progress.fractions.back(), GetParam(), 1e-4f) << "the loading went on after the quit";
        // The menus are read at 0.4.
        EXPECT_EQ(GUIMenuManagerN::getInstance()->findMenu(L"STARTMENU") != nullptr, GetParam() >= 0.4f);
    }
    EXPECT_FALSE(fs::exists("profile.prf"));
    EXPECT_EQ(engine->getRunState(), -1) << "the main loop is asked to end";
}

INSTANTIATE_TEST_SUITE_P(Steps, GameQuitWhileLoading, ::testing::Values(0.1f, 0.4f, 0.75f, 1.0f));

TEST_F(GameObjectTest, AFrameOfTheStartScreenIsDrawnAndDimmedWhileInactive) {
    SolitaireGame2 game;
    ASSERT_TRUE(game.isLoaded());
    for (int i = 0; i < 10; ++i)
        frame(game);
    // On the offscreen driver the frames drawn before the process's first
    // read-back of the render target read back black; the frames after it
    // are what was drawn. Read once, then judge the next frame.
    readFrame();
    frame(game);
    testsupport::Image image = readFrame();
    EXPECT_PIXEL_NEAR(image, 400, 300, 0xFF2060A0, 6); // the start panel
    EXPECT_PIXEL_NEAR(image, 150, 120, 0xFFC08020, 6); // its button

    // Inactive: the picture goes on, under a black veil of alpha 160.
    game.onWindowActivated(false);
    frame(game);
    image = readFrame();
    auto dim = [](uint32_t c) {
        auto ch = [c](int shift) { return uint32_t(((c >> shift) & 0xFF) * (255 - 160) / 255) << shift; };
        return 0xFF000000u | ch(16) | ch(8) | ch(0);
    };
    EXPECT_PIXEL_NEAR(image, 400, 300, dim(0xFF2060A0), 6);
    game.onWindowActivated(true);
    frame(game);
    image = readFrame();
    EXPECT_PIXEL_NEAR(image, 400, 300, 0xFF2060A0, 6);
}

TEST_F(GameObjectTest, F7WritesTheFrameAndPassesOverScreenshotsThatExist) {
    SolitaireGame2 game;
    ASSERT_TRUE(game.isLoaded());
    for (int i = 0; i < 10; ++i)
        frame(game);
    // A file of an earlier run is kept.
    { std::ofstream("Screenshot_1.png") << "earlier"; }

    pressKey(0x41); // F7
    frame(game);
    ASSERT_TRUE(fs::exists("Screenshot_0.png"));
    pressKey(0x41);
    frame(game);
    ASSERT_TRUE(fs::exists("Screenshot_2.png"));
    std::ifstream earlier("Screenshot_1.png");
    std::string text;
    earlier >> text;
    EXPECT_EQ(text, "earlier");

    // The second PNG holds the frame (the first read-back of a process reads
    // black on the offscreen driver, see above): the start panel and its button.
    std::ifstream png("Screenshot_2.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(png)), std::istreambuf_iterator<char>());
    IDirect3DTexture9* shot = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(testsupport::engineDevice(), bytes.data(), UINT(bytes.size()),
                                                  D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8,
                                                  D3DPOOL_SYSTEMMEM, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr,
                                                  nullptr, &shot),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(shot->GetSurfaceLevel(0, &surface), D3D_OK);
    const testsupport::Image image = testsupport::readSurface(testsupport::engineDevice(), surface);
    surface->Release();
    shot->Release();
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    EXPECT_PIXEL_NEAR(image, 400, 300, 0xFF2060A0, 6);
    EXPECT_PIXEL_NEAR(image, 150, 120, 0xFFC08020, 6);
}

TEST_F(GameObjectTest, TheMouseReachesTheGuiFirstAndTheTableOnlyOnTheGameScreen) {
    SolitaireGame2 game;
    ASSERT_TRUE(game.isLoaded());
    TableRecorder table;
    game.setTableMouse(&table);
    for (int i = 0; i < 5; ++i)
        frame(game);

    // Start screen: its panel takes every press, the table none.
    click(400, 300);
    frame(game);
    click(150, 120);
    frame(game);
    EXPECT_TRUE(table.events.empty());

    ASSERT_TRUE(GUIMenuManagerN::getInstance()->activateMenu(L"INGAMEMENU", -1.0));
    for (int i = 0; i < 5; ++i)
        frame(game);
    // The game screen's button takes its press; the free space is the table.
    click(50, 25);
    frame(game);
    EXPECT_TRUE(table.events.empty());
    click(400, 300);
    frame(game);
    EXPECT_EQ(table.events, (std::vector<std::string>{"down", "up"}));
    const D3DXVECTOR2 want = game.getTableRenderer().screenToTable(D3DXVECTOR2(400.0f, 300.0f));
    EXPECT_NEAR(table.lastPoint.x, want.x, 1.0f);
    EXPECT_NEAR(table.lastPoint.y, want.y, 1.0f);

    // A drag begun on the table ends there, even when let go over the button.
    table.events.clear();
    buttonDown(400, 300);
    frame(game);
    moveTo(50, 25);
    frame(game);
    buttonUp(50, 25);
    frame(game);
    EXPECT_EQ(table.events, (std::vector<std::string>{"down", "up"}));

    // Back on another screen the table hears nothing.
    table.events.clear();
    ASSERT_TRUE(GUIMenuManagerN::getInstance()->activateMenu(L"STARTMENU", -1.0));
    for (int i = 0; i < 5; ++i)
        frame(game);
    click(400, 300);
    frame(game);
    EXPECT_TRUE(table.events.empty());
}

} // namespace
