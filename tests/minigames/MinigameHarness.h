#pragma once
// The mini-games headless: the device on the offscreen driver at 1024 x 768,
// the shared screens and a game's templates from text (no files), the
// definitions read from text, a scripted mouse the pointer games listen to,
// clicks through the GUI system, and frames stepped on the test clock.

#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "engine/input/InputState.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "minigames/MausMinispiel.h"
#include "minigames/Minispiel.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace minitest {

// A window in the text form of a WINDOW node: name, type, pixel rectangle
// (left, top, width, height) in its parent, with goals AN and AUS; extra is
// appended inside the node (children, control parameters).
inline std::wstring window(const std::wstring& name, const std::wstring& type, float x, float y, float w, float h,
                           const std::wstring& extra = L"", bool shown = true) {
    auto n = [](float v) { return std::to_wstring(v); };
    return L"<WINDOW TYPE=\"" + type + L"\" NAME=\"" + name + L"\"><WINDOW_PARAMS ANIMATION_GOAL=\"" +
           (shown ? L"AN" : L"AUS") + L"\"><GUIRECT><POS_TL X_OFF=\"" + n(x) + L"\" Y_OFF=\"" + n(y) +
           L"\"/><SIZE X_OFF=\"" + n(w) + L"\" Y_OFF=\"" + n(h) +
           L"\"/></GUIRECT><ANIMATION_GOAL NAME=\"AN\" SPEED=\"1\" INTERPOLATE_GUIRECTS=\"0\"/><ANIMATION_GOAL NAME=\"AUS\" SPEED=\"1\" INTERPOLATE_GUIRECTS=\"0\"><OPTIONS "
           L"VISIBLE=\"0\"/></ANIMATION_GOAL></WINDOW_PARAMS>" +
           extra + L"</WINDOW>";
}

// The shared screens: the mini-game screen with its dark overlay, the game
// screen, the help screen with its label and its OK and skip buttons, and
// the second skip button.
inline std::wstring sharedScreens() {
    return window(L"MINISPIEL_SCREEN", L"WINDOW", 0, 0, 1024, 768,
                  window(L"MINISPIEL_GAMESCREEN_DUNKEL", L"WINDOW", 0, 0, 1024, 768)) +
           window(L"MINISPIEL_GAMESCREEN", L"WINDOW", 0, 0, 1024, 768) +
           window(L"MINISPIEL_Hilfemenue", L"WINDOW", 212, 134, 600, 500,
                  window(L"MINISPIEL_H_HilfeLabel", L"LABEL", 20, 20, 560, 300) +
                      window(L"MINISPIEL_H_OKButton", L"BUTTON", 40, 420, 200, 50) +
                      window(L"MINISPIEL_H_SkipButton", L"BUTTON", 360, 420, 200, 50) +
                      window(L"MINISPIEL_H_SkipButton2", L"BUTTON", 0, 0, 100, 30));
}

// A timer bar template whose label shows the whole seconds left.
inline std::wstring timerBar(const std::wstring& name, float x, float y) {
    return window(name, L"PROGRESSBAR", x, y, 300, 24,
                  L"<PROGRESSBAR_PARAMS MAX_WERT=\"1\" AKT_WERT=\"0\"><LABEL_PARAMS TEXT_ID=\"MG_TEST_SECONDS\"/>"
                  L"</PROGRESSBAR_PARAMS>");
}

class MinigameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool started = false;
        if (started)
            return;
        started = true;
        testsupport::DisplaySetup setup;
        setup.desktopWidth = 1280;
        setup.desktopHeight = 1024;
        setup.modes = {{1024, 768}, {1280, 1024}};
        setup.width = 1024;
        setup.height = 768;
        ASSERT_TRUE(testsupport::startDeviceInterface(setup));
        Ostrel::XMLNode texts = testsupport::parse(
            L"<TEXTE><TEXT NAME=\"MG_TEST_SECONDS\" LANG=\"DE\">\"|%d s|\"</TEXT>"
            L"<TEXT NAME=\"MG_TEST_SECONDS\" LANG=\"EN\">\"|%d s|\"</TEXT></TEXTE>");
        Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(texts);
    }

    void SetUp() override {
        manager().clear();
        gui().clear();
        Solitaire::MausMinispiel::setMouse(&m_mouse);
        manager().sigFinished.connect(&m_events, &Events::finished);
        manager().sigCancelled.connect(&m_events, &Events::cancelled);
    }

    void TearDown() override {
        manager().clear();
        gui().clear();
        manager().sigFinished.disconnect(&m_events);
        manager().sigCancelled.disconnect(&m_events);
        Solitaire::MausMinispiel::setMouse(nullptr);
    }

    static Solitaire::MinispielManager& manager() { return *Solitaire::MinispielManager::getInstance(); }
    static Ostrel::GUISystem& gui() { return *Ostrel::GUISystem::getInstance(); }

    // The shared screens plus the game's templates (inside VORLAGEN), then
    // the games of the definitions text (its root holds MINISPIEL entries),
    // built and laid out as at start-up.
    void loadGames(const std::wstring& templates, const std::wstring& definitions) {
        Ostrel::XMLNode guiFile = testsupport::parse(L"<GUI><VORLAGEN>" + templates + L"</VORLAGEN>" +
                                                     sharedScreens() + L"</GUI>");
        gui().loadGui(guiFile);
        Ostrel::XMLNode root = testsupport::parse(definitions);
        manager().load(root);
        manager().initGUI();
        settle();
    }

    // The shipped definitions with every file they name, built as at start-up
    // on the shared screens and the looks the game loads before them (the
    // archive must be open).
    bool loadShippedGames() {
        Solitaire::seedMinispielRandom(17);
        Ostrel::XMLNode looks;
        if (!looks.load(L"data\\GUI\\look.gui"))
            return false;
        gui().loadGui(looks);
        Ostrel::XMLNode screens = testsupport::parse(L"<GUI>" + sharedScreens() + L"</GUI>");
        gui().loadGui(screens);
        Ostrel::XMLNode root;
        if (!root.load(L"data\\Games\\minigames.min"))
            return false;
        manager().load(root);
        manager().initGUI();
        settle();
        return true;
    }

    // Starts the game of that name; false when there is none.
    bool start(const std::wstring& name) {
        Solitaire::Minispiel* game = manager().findByName(name);
        if (!game)
            return false;
        manager().setActiveGame(game);
        settle();
        return true;
    }

    // One frame of dt seconds on the test clock: the GUI, then the manager.
    void frame(double dt) {
        m_clock.advanceMs(uint32_t(dt * 1000.0 + 0.5));
        gui().update(dt);
        manager().update(dt);
    }
    void frames(int count, double dt) {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }
    // Lets every blend arrive (several seconds of frames with the clock stopped for the game).
    void settle() {
        for (int i = 0; i < 60; ++i)
            gui().update(0.1);
        gui().updateAllLayouts();
    }

    // A left click at a point through the GUI system (press, release).
    void clickAt(float x, float y) {
        Ostrel::MouseState m = mouseAt(x, y, false);
        gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        m = mouseAt(x, y, true);
        gui().onMouseDown(m, Ostrel::MOUSE_LEFT);
        m = mouseAt(x, y, false);
        gui().onMouseUp(m, Ostrel::MOUSE_LEFT);
    }
    // A left click in the middle of a window.
    void click(Ostrel::GUIWindow& w) {
        const FRECT r = w.getRect();
        clickAt((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
    }
    void clickWindow(const std::wstring& name) {
        Ostrel::GUIWindow* w = gui().findWindow(name);
        ASSERT_NE(w, nullptr) << "no window";
        click(*w);
    }

    // The scripted mouse the pointer games listen to: moves and presses are
    // signalled as the input poll signals them.
    void mouseMove(float x, float y) {
        m_mouse.m_pixelX = x;
        m_mouse.m_pixelY = y;
        Ostrel::MouseState m = mouseAt(x, y, false);
        gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        const Ostrel::OstrelAchse axis = Ostrel::OstrelAchse(0);
        m_mouse.sigAxisMoved.emit(m_mouse, axis);
    }
    void mouseDown(Ostrel::OstrelMouseButton button = Ostrel::MOUSE_LEFT) {
        m_mouse.m_raw.rgbButtons[button] = 0x80;
        m_mouse.sigButtonDown.emit(m_mouse, button);
    }
    void mouseUp(Ostrel::OstrelMouseButton button = Ostrel::MOUSE_LEFT) {
        m_mouse.m_raw.rgbButtons[button] = 0;
        m_mouse.sigButtonUp.emit(m_mouse, button);
    }
    // The second press of two quick ones, which the window's messages bring
    // as a double click.
    void mouseDoubleClickDown(Ostrel::OstrelMouseButton button = Ostrel::MOUSE_LEFT) {
        m_mouse.m_raw.rgbButtons[button] = 0x80;
        m_mouse.sigDoubleClick.emit(m_mouse, button);
    }

    static Ostrel::MouseState mouseAt(float x, float y, bool leftDown) {
        Ostrel::MouseState m;
        m.m_raw = DIMOUSESTATE2{};
        m.m_pixelX = x;
        m.m_pixelY = y;
        if (leftDown)
            m.m_raw.rgbButtons[0] = 0x80;
        return m;
    }

    struct Events : sigslot::has_slots {
        struct Finish {
            Solitaire::Minispiel* game;
            float fraction;
            bool skipped;
        };
        std::vector<Finish> finishes;
        std::vector<Solitaire::Minispiel*> cancels;
        void finished(Solitaire::Minispiel& g, const float& f, const bool& s) { finishes.push_back({&g, f, s}); }
        void cancelled(Solitaire::Minispiel& g) { cancels.push_back(&g); }
    };

    testsupport::TestClock m_clock;
    Ostrel::MouseState m_mouse = mouseAt(0, 0, false);
    Events m_events;
};

} // namespace minitest
