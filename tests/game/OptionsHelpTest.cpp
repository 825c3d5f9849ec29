// The options and help screens of the whole game object on the shipped data,
// headless and on the test clock: each slider changes what it names (the
// sound engine's volume variables, the card size of the current card set,
// the untidiness), the display-mode change asks for confirmation and keeps
// or reverts the mode, the settings are written and read back as a restart
// reads them, and the help pages step with their buttons.

#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "engine/sound/SoundInterface.h"
#include "engine/sound/SoundVariables.h"
#include "game/MyGlobals.h"
#include "game/SolitaireGame2.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/controls/GUISlider.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"
#include "tests/gui/GUITestUtil.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

namespace {

using gametest::gui;
using gametest::menus;
using gametest::currentMenu;

using namespace Ostrel;
using Solitaire::MyGlobals;
using Solitaire::Profil;
using Solitaire::ProfilManager;
using Solitaire::SolitaireGame2;
using Solitaire::StyleManager;

using gametest::narrow;

// The whole game, loaded from the shipped archive once per process, with the
// game's settings object as the engine's settings hook (so the sound engine
// starts with the game's sound settings and their volume variables).
class OptionsHelpTest : public ::testing::Test {
protected:
    static void startGame() {
        if (s_start.game)
            return;
        // The profiles of the user data folder are the scratch folder's.
        ASSERT_NO_FATAL_FAILURE(s_start.start({
            .scratch = "optionshelp",
            .userDataInScratch = true,
            .settings = gametest::GameSettingsAt::engineStart,
            .leaveEffectCache = true,
        }));
        ASSERT_TRUE(s_start.game->isLoaded());
        // The screens are laid out for 1024 x 768: the window takes that size.
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(1024, 768));
        D3DInterface* d3d = D3DInterface::getInstance();
        s_startMode = d3d->getInitParams()->m_displayMode;
        // A returning player: leaving the start menu with a profile goes on
        // to the menus without the new-profile dialog.
        auto* profil = new Profil(L"Anna");
        profil->setShowTutorials(false);
        ProfilManager::instance()->addProfil(profil);
        ProfilManager::instance()->setActiveProfil(profil);
        // The game follows the mode it finds when its options open.
        menus().activateMenu(L"OPTIONENMENU", 0.0);
        s_start.game->onDisplayModeConfirmed(false);
    }
    static void TearDownTestSuite() { s_start.stop(); }

    void SetUp() override {
        startGame();
        ASSERT_NE(s_start.game, nullptr);
        ProfilManager::instance()->clear();
        auto* profil = new Profil(L"Anna");
        profil->setShowTutorials(false);
        ProfilManager::instance()->addProfil(profil);
        ProfilManager::instance()->setActiveProfil(profil);
        menus().activateMenu(L"HAUPTMENU", 0.0);
        settle();
    }
    void TearDown() override {
        // Every test leaves the display as it found it.
        D3DInterface* d3d = D3DInterface::getInstance();
        if (d3d->getInitParams()->m_confirmPending)
            d3d->confirmDisplayMode(false);
        if (d3d->getWidth() != s_startMode.Width || d3d->getHeight() != s_startMode.Height)
            d3d->changeDisplayMode(s_startMode, 0, false);
    }

    static SolitaireGame2& game() { return *s_start.game; }
    static MyGlobals& settings() { return *s_start.globals; }

    void settle() {
        for (int i = 0; i < 4; ++i) {
            menus().update(0.25);
            gui().update(0.25);
        }
        gui().updateAllLayouts();
    }

    void open(const std::wstring& menu) {
        menus().activateMenu(menu, 0.0);
        settle();
        ASSERT_EQ(currentMenu(), menu);
    }

    // A left click in the middle of a window through the game's own mouse slots.
    void click(const std::wstring& name) {
        GUIWindow* w = gui().findWindow(name);
        ASSERT_NE(w, nullptr) << "no window " << narrow(name);
        const FRECT r = w->getRect();
        ASSERT_GT(r.right - r.left, 0.0f) << narrow(name) << " is not laid out";
        const float x = (r.left + r.right) / 2.0f, y = (r.top + r.bottom) / 2.0f;
        GUIWindow* hit = gui().windowAt(D3DXVECTOR2(x, y), 1);
        while (hit && hit != w)
            hit = hit->getParent();
        ASSERT_EQ(hit, w) << narrow(name) << " is not under the pointer";
        MouseState up = guitest::mouseAt(x, y, false);
        game().onMouseMove(up, ACHSE_X);
        MouseState down = guitest::mouseAt(x, y, true);
        game().onMouseDown(down, MOUSE_LEFT);
        s_start.clock->advanceMs(50);
        gui().update(0.05);
        game().onMouseUp(up, MOUSE_LEFT);
        settle();
    }

    template <class T> static T* window(const wchar_t* name) {
        T* w = dynamic_cast<T*>(gui().findWindow(name));
        EXPECT_NE(w, nullptr) << narrow(name);
        return w;
    }
    static GUISlider* slider(const wchar_t* name) { return window<GUISlider>(name); }
    static std::wstring labelText(const wchar_t* slider) {
        GUISlider* s = OptionsHelpTest::slider(slider);
        return s && s->getLabel() ? s->getLabel()->getText() : std::wstring(L"<none>");
    }
    static Texture2D* texture(const std::wstring& name) {
        return D3DInterface::getInstance()->getTextureManager()->getTexture2D(name);
    }
    static float soundVariable(const wchar_t* name) {
        GlobalSoundVariable* v = OstrelEngine::getInstance()->getSoundInterface()->findGlobalVariable(name);
        EXPECT_NE(v, nullptr) << narrow(name);
        return v ? v->getValue() : -1.0f;
    }

    static inline gametest::GameTestStart<> s_start;
    static inline D3DDISPLAYMODE s_startMode{};
};

TEST_F(OptionsHelpTest, EachSliderChangesWhatItNamesAndShowsItsValue) {
    open(L"OPTIONENMENU");
    Solitaire::Kartenset* cards = StyleManager::instance().getKartenset();
    ASSERT_NE(cards, nullptr);
    const D3DXVECTOR2 smallest = cards->m_minSize, largest = cards->m_maxSize;
    ASSERT_LT(smallest.x, largest.x) << "the card set has one size only";

    struct Case {
        const wchar_t* slider;
        float value;
        std::wstring label;
        std::function<void()> check;
    };
    const float g = Solitaire::g_screenFactor;
    const Case cases[] = {
        {L"SoundSlider", 40.0f, L"Geräusche: 40 %",
         [] {
             EXPECT_EQ(settings().getSoundVolume(), 40.0f);
             EXPECT_EQ(soundVariable(L"SoundVolume"), 40.0f);
         }},
        {L"MusicSlider", 0.0f, L"Musik: 0 %",
         [] {
             EXPECT_EQ(settings().getMusicVolume(), 0.0f);
             EXPECT_EQ(soundVariable(L"MusicVolume"), 0.0f);
         }},
        {L"ScaleSlider", 0.0f, L"Größe: 0 %",
         [&] {
             EXPECT_FLOAT_EQ(Solitaire::g_cardScale, 0.0f);
             EXPECT_FLOAT_EQ(cards->m_cardSize.x, smallest.x * g);
         }},
        {L"ScaleSlider", 100.0f, L"Größe: 100 %",
         [&] {
             EXPECT_FLOAT_EQ(Solitaire::g_cardScale, 1.0f);
             EXPECT_FLOAT_EQ(cards->m_cardSize.y, largest.y * g);
         }},
        {L"RandomSlider", 60.0f, L"Unordnung: 60 %", [] { EXPECT_FLOAT_EQ(Solitaire::g_randomFactor, 0.6f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.slider) + " " + std::to_string(c.value));
        GUISlider* s = slider(c.slider);
        ASSERT_NE(s, nullptr);
        s->setValue(c.value);
        EXPECT_EQ(labelText(c.slider), c.label);
        c.check();
    }

    // The slider's own arrow button moves it by its step, as a player moves it.
    slider(L"SoundSlider")->setValue(70.0f);
    click(L"SoundSlider_UP");
    EXPECT_EQ(settings().getSoundVolume(), 75.0f);
    EXPECT_EQ(soundVariable(L"SoundVolume"), 75.0f);
    EXPECT_EQ(labelText(L"SoundSlider"), L"Geräusche: 75 %");
}

TEST_F(OptionsHelpTest, FullScreenLabelAndCursorChoice) {
    open(L"OPTIONENMENU");
    GUISlider* full = slider(L"FullscreenSlider");
    ASSERT_NE(full, nullptr);
    // Half way counts as off.
    const struct {
        float value;
        const wchar_t* label;
    } fullCases[] = {{0.0f, L"Vollbild aus"}, {0.5f, L"Vollbild aus"}, {0.51f, L"Vollbild an"}, {1.0f, L"Vollbild an"}};
    for (const auto& c : fullCases) {
        game().onFullscreenSlider(*full, c.value);
        EXPECT_EQ(full->getLabel()->getText(), c.label) << c.value;
    }
    game().onFullscreenSlider(*full, 0.0f);

    // The box beside the slider and the slider say the same, whichever the
    // player uses: an unticked box leaves no slider "on".
    auto* box = window<GUICheckboxButton>(L"O_Fullscreen");
    ASSERT_NE(box, nullptr);
    for (const bool on : {true, false, true, false}) {
        SCOPED_TRACE(on ? "ticked" : "unticked");
        box->setChecked(on);
        game().onFullscreenCheckbox(*box);
        EXPECT_EQ(full->getValue() > 0.5f, on);
        EXPECT_EQ(full->getLabel()->getText(), on ? L"Vollbild an" : L"Vollbild aus");
        full->setValue(on ? 0.0f : 1.0f);
        EXPECT_EQ(box->isChecked(), !on) << "the slider moved the box";
    }
    full->setValue(0.0f);
    EXPECT_FALSE(box->isChecked());

    // Cursor 3 is the system's arrow, drawn by the system; 0 to 2 the game's own.
    const struct {
        const wchar_t* button;
        int32_t cursor;
    } cursorCases[] = {{L"O_Cursor3", 3}, {L"O_Cursor2", 2}, {L"O_C1", 1}, {L"O_Cursor0", 0}};
    // Right to left: a button's tooltip opens below and right of the pointer.
    for (const auto& c : cursorCases) {
        click(c.button);
        EXPECT_EQ(settings().getCursor(), c.cursor) << narrow(c.button);
        EXPECT_EQ(OstrelEngine::getInstance()->getParams().m_dinput.m_hardwareCursor, c.cursor == 3);
    }
}

TEST_F(OptionsHelpTest, DisplayModeChangeIsKeptOnlyWhenConfirmed) {
    D3DInterface* d3d = D3DInterface::getInstance();
    const auto& modes = d3d->getDisplayModes();
    const int start = d3d->findDisplayModeIndex(s_startMode);
    ASSERT_GE(start, 0);
    int other = -1;
    for (size_t i = 0; i < modes.size() && other < 0; ++i)
        if (modes[i].Width < s_startMode.Width && modes[i].Height < s_startMode.Height)
            other = int(i);
    ASSERT_GE(other, 0) << "the test display offers one mode only";

    // Leaving without a change of mode asks nothing.
    open(L"OPTIONENMENU");
    slider(L"AufloesungSlider")->setValue(float(other));
    slider(L"AufloesungSlider")->setValue(float(start));
    click(L"O_Back");
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");
    EXPECT_FALSE(d3d->getInitParams()->m_confirmPending);

    enum Answer { kYes, kNo, kTimeOut };
    const struct {
        const char* what;
        Answer answer;
        bool kept;
        std::wstring menuAfter;
    } cases[] = {
        {"confirmed", kYes, true, L"HAUPTMENU"},
        {"declined", kNo, false, L"OPTIONENMENU"},
        {"not answered in time", kTimeOut, false, L"OPTIONENMENU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menus().activateMenu(L"HAUPTMENU", 0.0);
        settle();
        open(L"OPTIONENMENU");
        slider(L"AufloesungSlider")->setValue(float(other));
        EXPECT_EQ(labelText(L"AufloesungSlider"), d3d->getDisplayModeText(modes[size_t(other)], L" "));
        EXPECT_EQ(d3d->getWidth(), s_startMode.Width) << "the slider alone changes nothing";
        click(L"O_Back");

        // The new mode is on and the dialog asks, counting down.
        EXPECT_EQ(d3d->getWidth(), modes[size_t(other)].Width);
        EXPECT_EQ(currentMenu(), L"USE_SETTINGS_MENU");
        s_start.clock->advanceMs(3000);
        d3d->updateModeConfirmation();
        EXPECT_EQ(window<GUILabel>(L"US_LABEL")->getText(), L"Die alte Anzeige kehrt in 7 Sekunden zurück.");

        if (c.answer == kYes) {
            click(L"US_OK");
        } else if (c.answer == kNo) {
            click(L"US_CANCEL");
        } else {
            s_start.clock->advanceMs(7100);
            d3d->updateModeConfirmation();
            settle();
        }
        EXPECT_FALSE(d3d->getInitParams()->m_confirmPending);
        const D3DDISPLAYMODE& expected = c.kept ? modes[size_t(other)] : s_startMode;
        EXPECT_EQ(d3d->getWidth(), expected.Width);
        EXPECT_EQ(d3d->getHeight(), expected.Height);
        EXPECT_EQ(currentMenu(), c.menuAfter);
        // The screen shows the mode that is on.
        if (!c.kept) {
            EXPECT_EQ(labelText(L"AufloesungSlider"), d3d->getDisplayModeText(s_startMode, L" "));
        }

        // Leaving once more without touching anything asks nothing.
        if (currentMenu() != L"OPTIONENMENU")
            open(L"OPTIONENMENU");
        click(L"O_Back");
        EXPECT_FALSE(d3d->getInitParams()->m_confirmPending);
        EXPECT_EQ(d3d->getWidth(), expected.Width);
        if (c.kept) {
            // Back to the first mode the way the player goes.
            open(L"OPTIONENMENU");
            slider(L"AufloesungSlider")->setValue(float(start));
            click(L"O_Back");
            click(L"US_OK");
            EXPECT_EQ(d3d->getWidth(), s_startMode.Width);
        }
    }
}

TEST_F(OptionsHelpTest, SettingsAreWrittenAndReadBackAsARestartReadsThem) {
    open(L"OPTIONENMENU");
    slider(L"SoundSlider")->setValue(30.0f);
    slider(L"MusicSlider")->setValue(20.0f);
    slider(L"ScaleSlider")->setValue(70.0f);
    slider(L"RandomSlider")->setValue(40.0f);
    click(L"O_Cursor2");
    // The card sets form one group: the box clicked is the only one ticked.
    auto ticked = [](const wchar_t* box) {
        GUICheckbox* b = window<GUICheckbox>(box);
        return b && b->getButton() && b->getButton()->isChecked();
    };
    click(L"O_CARDSETSET2");
    click(L"O_CARDSETSET1");
    EXPECT_FALSE(ticked(L"O_CARDSETSET0"));
    EXPECT_TRUE(ticked(L"O_CARDSETSET1"));
    EXPECT_FALSE(ticked(L"O_CARDSETSET2"));
    ASSERT_NE(StyleManager::instance().getCardsetSet(), nullptr);
    const std::wstring modern = StyleManager::instance().getCardsetSet()->getName();
    EXPECT_EQ(StyleManager::instance().indexOfCardsetSet(StyleManager::instance().getCardsetSet()), 1);
    settings().setLanguage(L"EN");

    // As the game ends: the style selection into the settings, then the file.
    const std::wstring path = s_start.scratch->name(L"config.cfg");
    OstrelEngine* engine = OstrelEngine::getInstance();
    settings().getStyleSelection().clear();
    StyleManager::instance().saveSelection(settings().getStyleSelection());
    ASSERT_TRUE(engine->saveConfig(path));

    // A fresh start: other values everywhere, then the file is read.
    MyGlobals restarted;
    engine->setUserGlobals(&restarted);
    const bool read = engine->loadConfig(path);
    engine->setUserGlobals(s_start.globals);
    ASSERT_TRUE(read);
    EXPECT_EQ(restarted.getSoundVolume(), 30.0f);
    EXPECT_EQ(restarted.getMusicVolume(), 20.0f);
    EXPECT_EQ(restarted.getCursor(), 2);
    EXPECT_EQ(restarted.getLanguage(), L"EN");
    Solitaire::g_cardScale = 0.5f;
    Solitaire::g_randomFactor = 0.0f;
    StyleManager::instance().setCardsetSetByIndex(0);
    for (const wchar_t* box : {L"O_CARDSETSET0", L"O_CARDSETSET1", L"O_CARDSETSET2"})
        window<GUICheckbox>(box)->getButton()->setChecked(box == std::wstring(L"O_CARDSETSET0"));
    StyleManager::instance().loadSelection(restarted.getStyleSelection());
    EXPECT_FLOAT_EQ(Solitaire::g_cardScale, 0.7f);
    EXPECT_FLOAT_EQ(Solitaire::g_randomFactor, 0.4f);
    ASSERT_NE(StyleManager::instance().getCardsetSet(), nullptr);
    EXPECT_EQ(StyleManager::instance().getCardsetSet()->getName(), modern);

    // The screen shows the values read, and binding it keeps them.
    game().bindGui();
    EXPECT_EQ(slider(L"ScaleSlider")->getValue(), 70.0f);
    EXPECT_EQ(slider(L"RandomSlider")->getValue(), 40.0f);
    EXPECT_FLOAT_EQ(Solitaire::g_cardScale, 0.7f);
    EXPECT_FALSE(ticked(L"O_CARDSETSET0")) << "the set read is the one ticked";
    EXPECT_TRUE(ticked(L"O_CARDSETSET1"));
    EXPECT_FALSE(ticked(L"O_CARDSETSET2"));
    EXPECT_EQ(StyleManager::instance().getCardsetSet()->getName(), modern);
    open(L"OPTIONENMENU");
    click(L"O_CARDSETSET0");
    EXPECT_FALSE(ticked(L"O_CARDSETSET1"));
    EXPECT_EQ(StyleManager::instance().indexOfCardsetSet(StyleManager::instance().getCardsetSet()), 0);

    // The language is taken once the texts are read.
    LanguageManager* texts = engine->getLanguageManager();
    restarted.applyLanguage(*texts);
    EXPECT_EQ(texts->getCurrentCode(), L"EN");
    EXPECT_EQ(texts->getString(L"ZURUECK"), L"Back");
    MyGlobals german;
    german.setLanguage(L"DE");
    german.applyLanguage(*texts);
    EXPECT_EQ(texts->getString(L"ZURUECK"), L"Zurück");
    settings().setLanguage(L"");
}

// Each card-set box deals the set its caption names.
TEST_F(OptionsHelpTest, EachCardSetBoxChoosesTheSetItsCaptionNames) {
    open(L"OPTIONENMENU");
    const struct {
        const wchar_t* box;
        const wchar_t* caption;
        const wchar_t* set;
    } rows[] = {{L"O_CARDSETSET1", L"Bunt", L"MODERN"},
                {L"O_CARDSETSET2", L"Groß", L"GROSS"},
                {L"O_CARDSETSET0", L"Klassisch", L"KLASSISCH"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(narrow(row.box));
        GUICheckbox* box = window<GUICheckbox>(row.box);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->getLabel(), nullptr);
        EXPECT_NE(box->getLabel()->getText().find(row.caption), std::wstring::npos)
            << narrow(box->getLabel()->getText());
        click(row.box);
        ASSERT_NE(StyleManager::instance().getCardsetSet(), nullptr);
        EXPECT_EQ(StyleManager::instance().getCardsetSet()->getName(), row.set);
    }
}

// A setting changed on the options screen is on disk half a second after
// the last change, not only when the game closes: a game killed then keeps it.
TEST_F(OptionsHelpTest, AChangedSettingIsWrittenHalfASecondAfterTheLastChange) {
    OstrelEngine* engine = OstrelEngine::getInstance();
    const std::wstring path = s_start.scratch->name(L"config_on_change.cfg");
    ASSERT_TRUE(engine->saveConfig(path));
    ASSERT_TRUE(engine->loadConfig(path)); // the file the game writes from now on
    // The file as text (UTF-16, ASCII only here).
    const auto onDisk = [&] {
        std::string host;
        EXPECT_TRUE(win32::resolvePath(path, host));
        std::ifstream in(host, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i + 1] == 0 ? bytes[i] : '?';
        return text;
    };
    const auto step = [&](uint32_t ms) {
        s_start.clock->advanceMs(ms);
        engine->getTimer()->update();
        game().update();
    };
    // Values none of the cases sets, written.
    open(L"OPTIONENMENU");
    slider(L"SoundSlider")->setValue(75.0f);
    slider(L"ScaleSlider")->setValue(50.0f);
    click(L"O_Cursor0");
    click(L"O_CARDSETSET0");
    step(600);
    ASSERT_FALSE(game().settingsSavePending());
    menus().activateMenu(L"HAUPTMENU", 0.0);
    settle();
    open(L"OPTIONENMENU");
    EXPECT_FALSE(game().settingsSavePending()) << "opening the screen changes nothing";
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* written;
    };
    const Case cases[] = {
        {"a volume dragged", [&] {
             for (float v : {60.0f, 50.0f, 40.0f, 35.0f})
                 slider(L"SoundSlider")->setValue(v);
         }, "SOUNDVOLUME=\"35\""},
        {"a cursor", [&] { click(L"O_Cursor2"); }, "MOUSE_CURSOR=\"2\""},
        {"a card set", [&] { click(L"O_CARDSETSET2"); }, "ACTUAL_CARDSET_SET=\"GROSS\""},
        {"the card size", [&] { slider(L"ScaleSlider")->setValue(80.0f); }, "SCALE_PARAM=\"0.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(game().settingsSavePending());
        step(300);
        EXPECT_EQ(onDisk().find(c.written), std::string::npos) << "written at once";
        step(300);
        EXPECT_FALSE(game().settingsSavePending());
        const std::string text = onDisk();
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        EXPECT_NE(text.find("</OstrelParams>"), std::string::npos);
    }
    click(L"O_CARDSETSET0");
    step(600);
    slider(L"SoundSlider")->setValue(75.0f);
    slider(L"ScaleSlider")->setValue(50.0f);
    click(L"O_Cursor0");
    step(600);
}

TEST_F(OptionsHelpTest, BrokenOrUnknownLanguageIsLoggedAndTheTextsOwnIsKept) {
    LanguageManager* texts = OstrelEngine::getInstance()->getLanguageManager();
    ASSERT_EQ(texts->getCurrentCode(), L"DE");
    const struct {
        const wchar_t* value;
        const wchar_t* kept; // what the settings hold after reading
        const wchar_t* log;  // a part of the log line; empty: none
    } cases[] = {
        {L"EN", L"EN", L""},
        {L"en", L"", L"broken language code"},
        {L"", L"", L"broken language code"},
        {L"ENGLISCHE", L"", L"broken language code"},
        {L"FR", L"FR", L"which the texts do not have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.value));
        LogCapture log;
        MyGlobals globals;
        XMLNode section(L"API_PARAMS");
        section.addAttribute(new XMLAttribute(L"LANGUAGE", c.value));
        globals.load(section);
        EXPECT_EQ(globals.getLanguage(), c.kept);
        globals.applyLanguage(*texts);
        if (*c.log) {
            EXPECT_TRUE(log.contains(c.log)) << narrow(log.text());
        }
        EXPECT_EQ(texts->getCurrentCode(), std::wstring(c.kept) == L"EN" ? L"EN" : L"DE");
        MyGlobals back;
        back.setLanguage(L"DE");
        back.applyLanguage(*texts);
    }
}

TEST_F(OptionsHelpTest, HelpPagesStepWithTheirButtons) {
    open(L"HILFEMENU");
    GUIWindow* picture = gui().findWindow(L"H_HELP_FENSTER");
    GUIWindow* prev = gui().findWindow(L"H_PREV");
    GUIWindow* next = gui().findWindow(L"H_NEXT");
    GUIWindow* credits = gui().findWindow(L"H_C_Credits");
    auto* version = window<GUILabel>(L"H_C_Version");
    ASSERT_TRUE(picture && prev && next && credits && version);

    // What the screen shows: the picture (empty: the credits), and whether
    // the two buttons take clicks.
    struct Shown {
        std::wstring picture;
        bool prevEnabled;
        bool nextEnabled;
    };
    auto shown = [&] {
        std::wstring name = L"-";
        for (int p = 0; p < 3; ++p)
            for (int s = 0; s < 2; ++s) {
                const std::wstring n = L"H_HELP_S" + std::to_wstring(p) + L"_P" + std::to_wstring(s);
                if (texture(n) && picture->getDrawOptions().getTexBackground() == texture(n))
                    name = n;
            }
        return Shown{name, prev->getOptions().m_enabled, next->getOptions().m_enabled};
    };
    auto expectShown = [&](const Shown& want, const std::string& step) {
        const Shown is = shown();
        EXPECT_EQ(is.picture, want.picture) << step;
        EXPECT_EQ(is.prevEnabled, want.prevEnabled) << step;
        EXPECT_EQ(is.nextEnabled, want.nextEnabled) << step;
        const bool onCredits = want.picture == L"-";
        EXPECT_EQ(credits->getOptions().m_visible, onCredits) << step;
        EXPECT_EQ(version->getOptions().m_visible, onCredits) << step;
    };

    const std::vector<Shown> forward = {
        {L"H_HELP_S0_P0", false, true}, {L"H_HELP_S0_P1", true, true}, {L"H_HELP_S1_P0", true, true},
        {L"H_HELP_S1_P1", true, true},  {L"H_HELP_S2_P0", true, true}, {L"H_HELP_S2_P1", true, true},
        {L"-", true, false},
    };
    expectShown(forward[0], "opened");
    for (size_t i = 1; i < forward.size(); ++i) {
        click(L"H_NEXT");
        expectShown(forward[i], "next " + std::to_string(i));
    }
    EXPECT_EQ(version->getText().rfind(L"Version ", 0), 0u) << narrow(version->getText());
    for (size_t i = forward.size() - 1; i-- > 0;) {
        click(L"H_PREV");
        expectShown(forward[i], "previous " + std::to_string(i));
    }

    // A tab opens its page at its first picture; the credits tab the credits.
    click(L"H_HELP_S2");
    expectShown(forward[4], "tab 2");
    click(L"H_HELP_CREDITS");
    expectShown(forward.back(), "credits tab");
    // Opening the screen again starts at the first page.
    open(L"HAUPTMENU");
    open(L"HILFEMENU");
    expectShown(forward[0], "opened again");
}

TEST_F(OptionsHelpTest, SelectedTabTakesItsPressedLookAndGivesItBack) {
    open(L"HILFEMENU");
    struct Look {
        Texture2D *normal, *mark, *press;
    };
    auto look = [](const wchar_t* name) {
        DrawOptions& d = gui().findWindow(name)->getDrawOptions();
        return Look{d.getTexNormal(), d.getTexMark(), d.getTexPress()};
    };
    // Page 0 is shown from the opening; tab 2 has not been selected yet.
    const Look own2 = look(L"H_HELP_S2");
    ASSERT_NE(own2.press, nullptr);
    ASSERT_NE(own2.normal, own2.press);
    const Look selected0 = look(L"H_HELP_S0");
    EXPECT_EQ(selected0.normal, selected0.press);

    game().showHelpPage(2, 0);
    const Look own0 = look(L"H_HELP_S0");
    EXPECT_NE(own0.normal, own0.press) << "tab 0 has its own look back";
    EXPECT_EQ(own0.normal, own2.normal) << "both tabs share the template's look";
    const Look selected2 = look(L"H_HELP_S2");
    EXPECT_EQ(selected2.normal, own2.press);
    EXPECT_EQ(selected2.mark, own2.press);
    // Showing the same page again keeps it selected, and its own look stays remembered.
    game().showHelpPage(2, 1);
    EXPECT_EQ(look(L"H_HELP_S2").normal, own2.press);
    game().showHelpPage(0, 0);
    EXPECT_EQ(look(L"H_HELP_S2").normal, own2.normal);
    EXPECT_EQ(look(L"H_HELP_S2").mark, own2.mark);

    // A tab without a pressed look shows its hover look while selected.
    DrawOptions& tab1 = gui().findWindow(L"H_HELP_S1")->getDrawOptions();
    tab1.setTexPress(nullptr);
    const Look plain1 = look(L"H_HELP_S1");
    game().showHelpPage(1, 0);
    EXPECT_EQ(look(L"H_HELP_S1").normal, plain1.mark);
    game().showHelpPage(0, 0);
    EXPECT_EQ(look(L"H_HELP_S1").normal, plain1.normal);
}

TEST_F(OptionsHelpTest, SteppingWithoutACreditsTabStopsAtTheLastPicture) {
    open(L"HILFEMENU");
    GUIWindow* tab = gui().findWindow(L"H_HELP_CREDITS");
    ASSERT_NE(tab, nullptr);
    GUIWindow* parent = tab->getParent();
    tab->addRef();
    ASSERT_TRUE(parent->removeChild(tab));
    int32_t page = 2, subPage = 1;
    game().prepareHelpPages(page, subPage, true);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(subPage, 1);
    // From the credits, back is the last picture of the last page.
    page = -1;
    subPage = 0;
    game().prepareHelpPages(page, subPage, false);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(subPage, 1);
    parent->addChild(tab, true, true); // hands the reference held back
}

TEST_F(OptionsHelpTest, TutorialSwitchesFollowEachOtherWithoutEcho) {
    Profil* active = ProfilManager::instance()->getActiveProfil();
    ASSERT_NE(active, nullptr);
    active->setShowTutorials(true);
    auto* first = window<GUICheckbox>(L"T_HELP_CHECKBOX_1");
    auto* second = window<GUICheckbox>(L"H_HELP_CHECKBOX_2");
    auto* third = window<GUICheckbox>(L"NP_HELP_CHECKBOX_3");
    ASSERT_TRUE(first && second && third);
    for (GUICheckbox* box : {first, second, third})
        box->getButton()->setChecked(true);
    Solitaire::SolTutorialManager* tutorials = Solitaire::SolTutorialManager::instance();
    const auto* stripBefore = tutorials->getCurrentStrip();

    first->getButton()->setChecked(false);
    EXPECT_FALSE(active->getShowTutorials());
    EXPECT_FALSE(second->getButton()->isChecked());
    EXPECT_FALSE(third->getButton()->isChecked());
    EXPECT_EQ(tutorials->getCurrentStrip(), stripBefore) << "unchecking shows no tutorial";

    // The new-profile dialog's switch sets the profile being made, not the active one.
    auto* made = new Profil(L"Neu");
    made->setShowTutorials(false);
    Solitaire::SolTutorialManager::instance()->setProfilOverride(made);
    third->getButton()->setChecked(true);
    EXPECT_TRUE(made->getShowTutorials());
    EXPECT_FALSE(active->getShowTutorials());
    EXPECT_TRUE(first->getButton()->isChecked());
    EXPECT_EQ(tutorials->getCurrentStrip(), stripBefore) << "the dialog's switch shows no tutorial";
    Solitaire::SolTutorialManager::instance()->setProfilOverride(nullptr);
    made->release();
}

} // namespace
