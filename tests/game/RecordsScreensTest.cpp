// The player's records on the shipped screens, with the whole game object
// on the engine at 1024 x 768: points in digit groups, play time in hours,
// minutes and seconds, the proposed profile name, the evaluation after a
// game, the highscore list and its buttons, the resets, achievement
// progress and cups, the medal pop-up, and every text of these screens and
// of the options, help and credits screens inside its window in German and
// English.

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "game/SolitaireGame2.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Effect.h"
#include "gui/GUISystem.h"
#include "gui/GUITooltipParam.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "progress/SolTutorialManager.h"
#include "platform/win32/Display.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/Figures.h"
#include "progress/Highscore.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using gametest::gui;
using gametest::menus;
using gametest::profiles;

using namespace Ostrel;
using Solitaire::Achivement;
using Solitaire::AchivementList;
using Solitaire::HighscoreEintrag;
using Solitaire::Profil;
using Solitaire::ProfilManager;
using Solitaire::SolitaireGame2;
using Solitaire::SolitaireManager;
using Solitaire::SolVariant;
using Solitaire::Statistik;
using Solitaire::StatistikSet;

using gametest::narrow;

LanguageManager& texts() {
    return *OstrelEngine::getInstance()->getLanguageManager();
}

// Switches the language by loading a small TEXTE document whose DEF_LANGUAGE attribute carries the
// code, then checks that the manager took it. A failed ASSERT leaves only this helper, so the
// calling test runs on in whatever language is current.
void useLanguage(const std::wstring& code) {
    XMLNode root;
    ASSERT_TRUE(root.load(L"<TEXTE DEF_LANGUAGE=\"" + code + L"\"/>", 1));
    texts().load(root);
    ASSERT_EQ(texts().getCurrentCode(), code);
}

// Accepts the name of a label or of a button and gives the label that carries the text. An unknown
// name yields a null window, both casts then fail, and the result is null just as for a window of
// another type.
GUILabel* labelOf(const std::wstring& name) {
    GUIWindow* w = gui().findWindow(name);
    if (auto* label = dynamic_cast<GUILabel*>(w))
        return label;
    if (auto* button = dynamic_cast<GUIButton*>(w))
        return button->getLabel();
    return nullptr;
}

// A missing label gives a placeholder with the window's name in it, so a comparison fails with a
// readable message instead of dereferencing null.
std::wstring labelText(const std::wstring& name) {
    GUILabel* label = labelOf(name);
    return label ? label->getText() : L"<no label " + name + L">";
}

// Reads the goal that was last set, not how far its animation has come, so a test can check it
// right after a fill without calling settle().
std::wstring goalOf(const std::wstring& name) {
    GUIWindow* w = gui().findWindow(name);
    return w ? w->getLastGoal().m_name : L"<no window>";
}

// The language text of an id formatted as the screens format it.
template <class... Args> std::wstring formatted(const std::wstring& id, const Args&... args) {
    // The argument count goes ahead of the arguments and comes from the pack itself, so the two
    // cannot disagree. The tests cast figures to int32_t or double before passing them.
    Text* text = texts().getText(id);
    return text ? text->format(int32_t(sizeof...(Args)), args...) : L"<no text " + id + L">";
}

// The frame the game drew last, read from its render target.
using gametest::readFrame;

// The game object with its members open to the tests.
class RecordsGame : public SolitaireGame2 {
public:
    using SolitaireGame2::m_achivementPopup;
    using SolitaireGame2::m_campaignResultStored;
    using SolitaireGame2::m_countUp;
    using SolitaireGame2::m_countUpLabel;
    using SolitaireGame2::m_finishMedal;
    using SolitaireGame2::m_pendingAchivements;
    using SolitaireGame2::m_popupTimer;
    using SolitaireGame2::m_storyGame;
    using SolitaireGame2::showHelpPage;
};

// The whole game with the shipped data, once per process.
class RecordsScreens : public ::testing::Test {
protected:
    // The display the screens are laid out for: a desktop of 1024 x 768, no dialog boxes.
    static void useTestDisplay() {
        // This callback is handed to startEngineAt() so that the environment variable and the
        // display are in place for the engine's start. The last argument replaces a value already
        // set in the environment.
        setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
        win32::TestDisplay display;
        display.desktop = {1024, 768, 60, 32};
        display.workAreaWidth = 1024;
        display.workAreaHeight = 768;
        display.modes = {{640, 480, 60, 32}, {1024, 768, 60, 32}};
        win32::setTestDisplay(display);
    }
    // GoogleTest runs this once before the first test of the suite. If the start fails, the fatal
    // failure ends only this function, which is why SetUp() checks the game pointer again for each
    // test.
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(s_start.start({.scratch = "records", .engine = [] {
                                                   return gametest::startEngineAt(1024, 768, useTestDisplay);
                                               }}));
    }
    // The profiles are cleared before stop() is called, while the menus, windows and tutorials are
    // cleared by the callback that stop() receives.
    static void TearDownTestSuite() {
        profiles().clear();
        s_start.stop([] {
            menus().clear();
            gui().clear();
            TutorialRegistry::getInstance().clear();
        });
    }

    // All tests share one game object, so each begins by dropping the profiles and the profile
    // file of the one before. Removing a file that does not exist is no error for
    // std::filesystem::remove.
    void SetUp() override {
        ASSERT_NE(s_start.game, nullptr);
        ASSERT_TRUE(game().isLoaded());
        profiles().clear();
        std::filesystem::remove(s_start.scratch->host("profile.prf"));
        useLanguage(L"DE");
        variant(); // a current variant for the screens that show one
    }
    // Runs even after a fatal failure in the test body. It restores only the language and the
    // profiles: highscores, statistics, achievement values and the game's own members keep what a
    // test wrote, so a test has to set those it relies on.
    void TearDown() override {
        useLanguage(L"DE");
        Solitaire::ProfilManager::instance()->clear();
    }

    static RecordsGame& game() { return *s_start.game; }

    // Six steps of 0.25 make 1.5 seconds of menu and window animation. The game's own update() is
    // not called, so these steps do not go through it. The layouts are updated last so that
    // rectangles read afterwards belong to the final state.
    static void settle() {
        for (int i = 0; i < 6; ++i) {
            menus().update(0.25);
            gui().update(0.25);
        }
        gui().updateAllLayouts();
    }

    // Leaves the start screen (which routes by the profiles) for a screen.
    static void open(const std::wstring& menu) {
        GUIMenuN* current = menus().getCurrentMenu();
        if (current && current->getName() == L"STARTMENU") {
            menus().activateMenu(L"HAUPTMENU", 0.0);
            settle();
        }
        menus().activateMenu(menu, 0.0);
        settle();
        // A screen's first-visit tip comes up over it; closing it returns to the screen.
        current = menus().getCurrentMenu();
        if (current && current->getName() == L"TUTORIALMENU" && menu != L"TUTORIALMENU") {
            Solitaire::SolTutorialManager::instance()->closeTutorial();
            settle();
        }
        current = menus().getCurrentMenu();
        EXPECT_EQ(current ? current->getName() : L"<none>", menu);
    }

    // The new profile is handed to the profile manager and is not deleted here. Tutorials are
    // switched off on it before it can become the active one, to keep tips from covering the
    // screens under test.
    static Profil* addProfil(const std::wstring& name, bool active) {
        auto* p = new Profil(name);
        p->setShowTutorials(false);
        profiles().addProfil(p);
        if (active)
            profiles().setActiveProfil(p);
        return p;
    }

    // An active player on the main menu: leaving the start screen hands
    // the player's records to the game, so the tests set theirs after it.
    static Profil* begin(const std::wstring& name) {
        Profil* p = addProfil(name, true);
        open(L"HAUPTMENU");
        return p;
    }

    // The first variant of the catalogue, made current, with a statistics record.
    static SolVariant& variant() {
        std::vector<SolVariant*> all = SolitaireManager::instance()->getAllVariants();
        EXPECT_FALSE(all.empty());
        SolVariant* v = all.front();
        SolitaireManager::instance()->setCurrent(nullptr, nullptr, v);
        // A record is created only where the variant has none, so calling variant() again within a
        // test keeps the figures written earlier.
        if (!v->m_statistik)
            v->m_statistik = new Statistik(v->getName());
        return *v;
    }

    // A page of the open help screen, as its tabs and arrows show it.
    static void helpPage(int32_t page, int32_t subPage) {
        game().showHelpPage(page, subPage);
        settle();
    }

    // Each entry in the list stands for one reference, which is released before the vector is
    // emptied. Pointers to entries kept elsewhere must not be followed after this.
    static void clearHighscores(SolVariant& v) {
        for (HighscoreEintrag* e : v.m_highscores)
            e->release();
        v.m_highscores.clear();
    }

    // Appends without sorting, so callers add entries from the highest score to the lowest when
    // the order matters. With the default of 0 for the won count the entry stands for a game that
    // was not won.
    static HighscoreEintrag* addHighscore(SolVariant& v, const std::wstring& player, float score,
                                          const std::wstring& seed, uint32_t won = 0) {
        auto* record = new Statistik(L"STATS");
        record->m_won = won;
        record->m_time = 125.0f;
        record->m_maxCombo = 7;
        record->m_undos = 2;
        auto* entry = new HighscoreEintrag(player, score, seed, record);
        // Gives up the reference held by this function once the entry has been built from the
        // record. The entry's own reference passes to the variant's list and ends in
        // clearHighscores().
        record->release();
        v.m_highscores.push_back(entry);
        return entry;
    }

    // Calls the game's button handler directly with the window, without a mouse position or hit
    // test, so the button's screen need not be the open one. A missing window fails here and
    // returns only from this helper.
    static void click(const wchar_t* name) {
        GUIWindow* w = gui().findWindow(name);
        ASSERT_NE(w, nullptr) << narrow(name);
        game().onButtonClicked(*w);
    }

    // The highscore list's entries in the order the panel shows them.
    static std::vector<GUIButton*> highscoreButtons() {
        std::vector<GUIButton*> out;
        auto* scroll = dynamic_cast<GUIScrollPanel*>(gui().findWindow(L"STG_HIGHSCORE_SCROLL"));
        if (!scroll)
            return out;
        // Children that are not buttons are skipped, so the index in the result is the row number
        // and not the child number. A missing scroll panel gives an empty list, which the callers
        // notice by its size.
        for (GUIWindow* child : scroll->getPanel()->getChildren())
            if (auto* b = dynamic_cast<GUIButton*>(child))
                out.push_back(b);
        return out;
    }

    static std::string profileFile() {
        std::ifstream in(s_start.scratch->host("profile.prf"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // UTF-16LE: the ASCII names are every other byte.
        std::string text;
        // Walks the file in pairs and keeps the low byte where the high byte is 0: the bytes 6B 00
        // become "k", while a pair such as FF FE is dropped. An odd last byte is ignored. A
        // missing file gives an empty text, so a search that expects nothing proves something only
        // together with one that expects a hit.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            if (bytes[i + 1] == 0)
                text += bytes[i];
        return text;
    }

    // Holds the game, the scratch folder and the clock for the whole suite. Being inline, it needs
    // no separate definition outside the class.
    static inline gametest::GameTestStart<RecordsGame> s_start;
};

// The rows sit on the edges of the grouping: 999 and 1000 around the first separator, and -999,
// where none may follow the sign. INT32_MIN is there because its magnitude, 2147483648, does not
// fit in an int32_t, so simply negating it would overflow.
TEST(RecordsFigures, PointsAreWrittenInGroupsOfThreeDigits) {
    const struct {
        int32_t value;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"},
        {100, L"100"},
        {999, L"999"},
        {1000, L"1.000"},
        {1234567, L"1.234.567"},
        {-1, L"-1"},
        {-999, L"-999"},
        {-1000, L"-1.000"},
        {-1234, L"-1.234"},
        {INT32_MAX, L"2.147.483.647"},
        {INT32_MIN, L"-2.147.483.648"},
    };
    for (const auto& c : cases) {
        // The text starts with content so that a function that appends instead of replacing would
        // be caught.
        std::wstring out = L"old";
        EXPECT_EQ(SolitaireGame2::formatPoints(out, c.value), c.text) << c.value;
        EXPECT_EQ(out, c.text) << "the result is the out text";
    }
}

// The result stays between 0 and 100: 15 of 20 is 75, while 45 of 30 would be 150 and is held at
// 100. A goal of 0 gives 0 instead of a division by zero. NaN needs its own row because every
// ordered comparison with it is false, so it can slip through a clamp.
TEST(RecordsFigures, AchievementProgressIsAPercentageOfItsGoal) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float value, goal, percent;
    } cases[] = {
        {15.0f, 20.0f, 75.0f},  {15.0f, 30.0f, 50.0f},   {45.0f, 30.0f, 100.0f}, {0.0f, 10.0f, 0.0f},
        {5.0f, 0.0f, 0.0f},     {-3.0f, 10.0f, 0.0f},    {nan, 10.0f, 0.0f},     {10.0f, 10.0f, 100.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SolitaireGame2::achivementPercent(c.value, c.goal), c.percent) << c.value << " of " << c.goal;
}

// Fractions of a second are cut off, not rounded, so 59.99 stays at 59 seconds. 3725.9 is one hour
// (3600), two minutes (120) and 5 seconds. Hours do not wrap after a day, so 90000 seconds read
// 25:00:00, and a negative time reads as zero.
TEST_F(RecordsScreens, PlayTimeShowsAsHoursMinutesAndSeconds) {
    const struct {
        float seconds;
        const wchar_t* clock;
    } cases[] = {
        {0.0f, L"0:00:00"},     {59.99f, L"0:00:59"},   {3725.9f, L"1:02:05"},
        {90000.0f, L"25:00:00"}, {-5.0f, L"0:00:00"},
    };
    Statistik* lifetime = StatistikSet::instance()->getDefault();
    ASSERT_NE(lifetime, nullptr);
    lifetime->m_mouseKm = 1500;
    lifetime->m_clicks = 42;
    for (const auto& c : cases) {
        lifetime->m_time = c.seconds;
        game().fillStatisticsScreen();
        const std::wstring shown = labelText(L"ST_STATISTIKEN");
        // The label holds one figure per line. Searching with the line breaks on both sides makes
        // the clock fill its whole line, so 0:00:00 cannot be found inside a longer time such as
        // 10:00:00.
        EXPECT_NE(shown.find(std::wstring(L"\n") + c.clock + L"\n"), std::wstring::npos)
            << c.seconds << " s shows " << narrow(shown);
        // 1500 pixels of pointer travel are 0.40 m.
        EXPECT_EQ(shown.rfind(L"0,40 m\n", 0), 0u) << narrow(shown);
        EXPECT_NE(shown.find(L"\n42\n"), std::wstring::npos) << narrow(shown);
    }
}

// The number tried first is the count of profiles plus one, not 1: with only Anna present the
// proposal is Spieler 2. It then rises while the name is taken, so Anna and Spieler 3 start at 3
// and end at 4. Without the language text the first candidate is written "Player" and later ones
// "PLAYER", as the last two rows expect.
TEST_F(RecordsScreens, TheProposedProfileNameIsTheFirstFreeNumber) {
    const struct {
        std::vector<std::wstring> existing;
        bool withText; // the language has "PLAYERNAME"
        const wchar_t* proposed;
    } cases[] = {
        {{}, true, L"Spieler 1"},
        {{L"Anna"}, true, L"Spieler 2"},
        {{L"Anna", L"Spieler 3"}, true, L"Spieler 4"},
        {{}, false, L"Player1"},
        {{L"Player2"}, false, L"PLAYER3"},
        {{L"Anna", L"Player3"}, false, L"PLAYER4"},
    };
    for (const auto& c : cases) {
        profiles().clear();
        for (const std::wstring& name : c.existing)
            addProfil(name, false);
        if (!c.withText) {
            // A language of its own without the text.
            XMLNode root;
            ASSERT_TRUE(root.load(L"<TEXTE DEF_LANGUAGE=\"XX\"><TEXT NAME=\"ONLY\" LANG=\"XX\">\"|x|\"</TEXT></TEXTE>", 1));
            texts().load(root);
        }
        std::wstring name = L"old";
        EXPECT_EQ(game().makeDefaultProfilName(name), c.proposed) << c.existing.size();
        EXPECT_EQ(name, c.proposed);
        // Every round ends in German, because the next row may expect the text that the XX
        // language lacks.
        useLanguage(L"DE");
    }
}

// Each row gives the arguments of fillEvaluationScreen() and the goals the windows must then have.
// Medal 5 shows GOLD, 3 SILBER, 2 BRONZE and 1 NEUTRAL. In a campaign game a stored result opens
// the way on with A_NEXT and hides A_BACK; without one it is the other way round.
TEST_F(RecordsScreens, TheEvaluationShowsTheOutcomeOfTheGame) {
    begin(L"Anna");
    const struct {
        const char* what;
        bool story, freePlay, resultStored, showMedal, pointsMissed;
        int32_t medal;
        const wchar_t *back, *next, *restart, *result, *points;
        int32_t finishMedal; // after the fill; the evaluation medal starts at 1
    } cases[] = {
        {"won free game", false, true, false, true, false, 5, L"AN_C", L"AUS", L"AUS", L"GOLD", L"A_FG_Points", 5},
        {"lost free game", false, true, false, false, false, 1, L"AN_C", L"AUS", L"AUS", L"NEUTRAL", L"A_FG_Points", 1},
        {"campaign level with a medal", true, false, true, true, false, 3, L"AUS", L"AN", L"AN", L"SILBER",
         L"A_ST_Points", 3},
        {"lost campaign level", true, false, false, true, true, 1, L"AN", L"AUS", L"AN", L"NEUTRAL",
         L"A_ST_Points_Lose", 1},
        {"bronze, result not stored", true, false, false, true, false, 2, L"AN", L"AUS", L"AN", L"BRONZE",
         L"A_ST_Points", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set back in every round; otherwise the 5 from the first row could still be there when
        // the lost free game expects 1.
        game().m_finishMedal = 1;
        game().m_storyGame = c.story;
        game().m_campaignResultStored = c.resultStored;
        game().fillEvaluationScreen(c.medal, c.showMedal, c.freePlay, c.pointsMissed, false, false);
        EXPECT_EQ(goalOf(L"A_STORY"), c.story ? L"AN" : L"AUS");
        EXPECT_EQ(goalOf(L"A_FREIES_SPIEL"), c.story ? L"AUS" : L"AN");
        EXPECT_EQ(goalOf(L"A_BACK"), c.back);
        EXPECT_EQ(goalOf(L"A_NEXT"), c.next);
        EXPECT_EQ(goalOf(L"A_RESTART"), c.restart);
        EXPECT_EQ(goalOf(L"A_AUSWERTUNG_RESULT"), c.result);
        EXPECT_EQ(game().m_finishMedal, c.finishMedal);
        // The two campaign labels exclude each other: the normal one gives way to the "Lose" one
        // when the points were missed. A free game has just one points label, which is checked
        // below.
        if (c.story) {
            EXPECT_EQ(goalOf(L"A_ST_Points"), c.pointsMissed ? L"AUS" : L"AN");
            EXPECT_EQ(goalOf(L"A_ST_Points_Lose"), c.pointsMissed ? L"AN" : L"AUS");
        }
        // The points count up from 0 on the label that is shown.
        ASSERT_EQ(static_cast<GUIWindow*>(game().m_countUpLabel), gui().findWindow(c.points));
        EXPECT_EQ(labelText(c.points), formatted(c.points, std::wstring(L"0")));
        // A step of 100 runs the counter past its end, where it has to stop. The expected text is
        // built from m_end with the same grouping that the screen uses, so no score is fixed in
        // this test.
        game().m_countUp.update(100.0f);
        std::wstring all;
        SolitaireGame2::formatPoints(all, int32_t(game().m_countUp.m_end));
        EXPECT_EQ(labelText(c.points), formatted(c.points, all)) << "the counter's end is the score";
    }
    // The game object outlives this test, so the campaign flags and the label pointer are cleared
    // for the tests that follow.
    game().m_storyGame = false;
    game().m_campaignResultStored = false;
    game().m_countUpLabel = nullptr;
}

TEST_F(RecordsScreens, TheHighscoreListShowsTheBestEntriesNumberedFromTheTop) {
    begin(L"Anna");
    open(L"STATISTIKENGAMEMENU");
    SolVariant& v = variant();
    clearHighscores(v);
    addHighscore(v, L"Anna", 1500.0f, L"seed-a", 1);
    addHighscore(v, L"Ben", 900.0f, L"seed-b");
    addHighscore(v, L"Anna", 300.0f, L"seed-c");
    v.m_statistik->m_started = 4;
    v.m_statistik->m_won = 1;
    // The entries were added after the screen had been opened, so the rows have to be built again
    // here; settle() then gives them their final rectangles.
    game().fillHighscoreList();
    settle();

    const std::vector<GUIButton*> rows = highscoreButtons();
    ASSERT_EQ(rows.size(), 3u);
    const wchar_t* names[] = {L"Anna", L"Ben", L"Anna"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::wstring text = rows[i]->getLabel()->getText();
        EXPECT_EQ(text.rfind(std::to_wstring(i + 1) + L".", 0), 0u) << narrow(text);
        EXPECT_NE(text.find(names[i]), std::wstring::npos) << narrow(text);
        // Each button carries the pointer to its entry. The rows therefore depend on the entries
        // staying alive and have to be rebuilt when one is released.
        EXPECT_EQ(rows[i]->getUserData(), v.m_highscores[i]);
        if (i > 0) {
            // The half pixel leaves room for rounding in the layout; beyond that a row may not
            // overlap the one above it.
            EXPECT_GE(rows[i]->getRect().top, rows[i - 1]->getRect().bottom - 0.5f) << "stacked from the top";
        }
    }
    EXPECT_NE(rows[0]->getLabel()->getText().find(L"1.500"), std::wstring::npos) << "score grouped, without decimals";
    EXPECT_EQ(rows[0]->getLabel()->getStyleName(0), L"HighscoreStyleWon") << "a won game";
    EXPECT_NE(rows[1]->getLabel()->getStyleName(0), L"HighscoreStyleWon");
    // The order of the arguments has to match the placeholders in the language text: started, won,
    // undos, time, longest combo and moved cards.
    const Statistik& r = *v.m_statistik;
    EXPECT_EQ(labelText(L"STG_GAMESTATISTIKEN"),
              formatted(L"STG_GAMESTATISTIKEN", int32_t(r.m_started), int32_t(r.m_won), int32_t(r.m_undos),
                        Solitaire::durationText(r.m_time), int32_t(r.m_maxCombo), int32_t(r.m_moved)));
    // The comparison above builds its expected text from the same record and the same format, so
    // this looks for the 4 started games on their own.
    EXPECT_NE(labelText(L"STG_GAMESTATISTIKEN").find(L"4"), std::wstring::npos);

    // A variant without its record empties the figures.
    Statistik* record = v.m_statistik;
    // The record is only set aside and goes back below. If the pointer stayed null, variant()
    // would create an empty record at its next call and the old one would have no owner.
    v.m_statistik = nullptr;
    game().fillHighscoreList();
    EXPECT_EQ(labelText(L"STG_GAMESTATISTIKEN"), L"");
    v.m_statistik = record;
    clearHighscores(v);
}

// Two kinds of missing precondition: the three HSE_ buttons are pressed with an active player but
// no chosen entry, and the two resets with no profile at all. In both cases records, seed text,
// screen and profile file must stay as they were.
TEST_F(RecordsScreens, HighscoreAndResetButtonsDoNothingWithoutASelectionOrAProfile) {
    const struct {
        const wchar_t* button;
        bool withProfile;
    } cases[] = {
        {L"HSE_DELETE", true}, {L"HSE_COPYSEED", true}, {L"HSE_SPIELEN", true},
        {L"STG_RESET", false}, {L"ST_RESET", false},
    };
    // Gets the game off the start screen before the loop changes profiles and figures, since
    // leaving that screen hands the player's records to the game and would overwrite what a round
    // has set.
    begin(L"Anna");
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.button));
        profiles().clear();
        if (c.withProfile)
            addProfil(L"Anna", true);
        SolVariant& v = variant();
        clearHighscores(v);
        addHighscore(v, L"Anna", 800.0f, L"seed-a");
        v.m_statistik->m_started = 3;
        StatistikSet::instance()->getDefault()->m_started = 9;
        open(L"STATISTIKENGAMEMENU");
        // A marker text makes a copied seed visible: HSE_COPYSEED without a selection must leave
        // it. If the label did not exist, the later check would fail on labelText()'s placeholder.
        if (GUILabel* seed = labelOf(L"FG_SEED"))
            seed->setText(L"kept");
        // Removed after the set-up and just before the click, so a file found afterwards can only
        // come from the button.
        std::filesystem::remove(s_start.scratch->host("profile.prf"));

        click(c.button);
        settle();
        EXPECT_EQ(v.m_highscores.size(), 1u);
        EXPECT_EQ(v.m_statistik->m_started, 3u);
        EXPECT_EQ(StatistikSet::instance()->getDefault()->m_started, 9u);
        EXPECT_EQ(labelText(L"FG_SEED"), L"kept");
        EXPECT_EQ(menus().getCurrentMenu()->getName(), L"STATISTIKENGAMEMENU");
        EXPECT_FALSE(std::filesystem::exists(s_start.scratch->host("profile.prf"))) << "nothing written";
    }
    clearHighscores(variant());
}

TEST_F(RecordsScreens, DeletingAHighscoreRemovesItAndWritesTheProfiles) {
    begin(L"Anna");
    SolVariant& v = variant();
    clearHighscores(v);
    addHighscore(v, L"Anna", 800.0f, L"keep-me");
    addHighscore(v, L"Anna", 700.0f, L"delete-me");
    open(L"STATISTIKENGAMEMENU");
    std::vector<GUIButton*> rows = highscoreButtons();
    ASSERT_EQ(rows.size(), 2u);
    // Kept for comparing addresses only. After the delete the entry may be gone, so this pointer
    // must not be followed.
    HighscoreEintrag* chosen = v.m_highscores[1];
    // The click on a row both chooses the entry and opens the edit screen, and HSE_DELETE then
    // acts on that choice.
    game().onHighscoreEntryClicked(*rows[1]);
    settle();
    EXPECT_EQ(menus().getCurrentMenu()->getName(), L"HIGHSCOREEDITMENU");

    click(L"HSE_DELETE");
    settle();
    ASSERT_EQ(v.m_highscores.size(), 1u);
    EXPECT_NE(v.m_highscores[0], chosen);
    EXPECT_EQ(v.m_highscores[0]->m_gameName, L"keep-me");
    EXPECT_EQ(menus().getCurrentMenu()->getName(), L"STATISTIKENGAMEMENU");
    EXPECT_EQ(highscoreButtons().size(), 1u) << "the list is built again";
    // Finding "keep-me" has to come with the search for "delete-me": a file that was not written
    // reads as empty and would pass the second check alone.
    const std::string file = profileFile();
    EXPECT_NE(file.find("keep-me"), std::string::npos) << "the profiles were written";
    EXPECT_EQ(file.find("delete-me"), std::string::npos);
    // The same button again has no entry chosen.
    click(L"HSE_DELETE");
    EXPECT_EQ(v.m_highscores.size(), 1u);
    clearHighscores(v);
}

// Both buttons remove the active player's highscores and empty the variant's record. Only ST_RESET
// also clears the lifetime figures, so after STG_RESET the 12 started games are still there.
TEST_F(RecordsScreens, AResetRemovesOnlyTheActivePlayersRecords) {
    const struct {
        const wchar_t* button;
        bool lifetimeReset;
    } cases[] = {{L"STG_RESET", false}, {L"ST_RESET", true}};
    begin(L"Carla");
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.button));
        profiles().clear();
        addProfil(L"Ben", false);
        addProfil(L"Anna", true);
        SolVariant& v = variant();
        clearHighscores(v);
        // Anna's entries lie on both sides of Ben's, so the reset has to take out the first and
        // the last entry while keeping the middle one. Removing by position or stopping after one
        // hit would show.
        addHighscore(v, L"Anna", 900.0f, L"anna-first");
        addHighscore(v, L"Ben", 800.0f, L"ben-only");
        addHighscore(v, L"Anna", 700.0f, L"anna-second");
        v.m_statistik->m_started = 5;
        StatistikSet::instance()->getDefault()->m_started = 12;
        // Each reset is pressed on the screen it belongs to. The literal is wrapped in a wstring
        // because comparing two wchar_t pointers would compare addresses and not the characters.
        open(c.button == std::wstring(L"ST_RESET") ? L"STATISTIKENMENU" : L"STATISTIKENGAMEMENU");

        click(c.button);
        ASSERT_EQ(v.m_highscores.size(), 1u) << "the other player's entry stays";
        EXPECT_EQ(v.m_highscores[0]->getName(), L"Ben");
        EXPECT_EQ(v.m_statistik->m_started, 0u) << "the player's own record of the game";
        EXPECT_EQ(StatistikSet::instance()->getDefault()->m_started, c.lifetimeReset ? 0u : 12u);
        const std::string file = profileFile();
        EXPECT_NE(file.find("ben-only"), std::string::npos) << "written";
        EXPECT_EQ(file.find("anna-first"), std::string::npos);
        EXPECT_EQ(file.find("anna-second"), std::string::npos);
        // What the question says the reset removes.
        const std::wstring question = texts().getString(std::wstring(c.button) + L"_FRAGE");
        EXPECT_NE(question.find(L"anderer Spieler bleiben"), std::wstring::npos) << narrow(question);
    }
    clearHighscores(variant());
}

TEST_F(RecordsScreens, AchievementEntriesShowMedalProgressAndTheCups) {
    begin(L"Anna");
    std::vector<Achivement*> all = AchivementList::instance()->getAll();
    ASSERT_GE(all.size(), 2u);
    Achivement* a = all[0];
    const std::array<float, 3> g = a->getGoals();
    ASSERT_GT(g[0], 0.0f);
    // Progress is measured against the goal of the next medal: at g[0] bronze is reached and g[1]
    // becomes the target. After gold the target stays g[2], so 1.5 times that goal still shows 100
    // percent. The last row is locked and has to show the locked texts whatever its value is.
    const struct {
        float value;
        bool unlocked;
        const wchar_t* picture;
        float goal; // the progress is measured against
    } cases[] = {
        {0.0f, true, L"NIX_", g[0]},
        {g[0], true, L"BRONZE_", g[1]},
        {g[1], true, L"SILBER_", g[2]},
        {g[2] * 1.5f, true, L"GOLD_", g[2]},
        {g[0] * 0.5f, false, L"NIX_", g[0]},
    };
    // With every other achievement at 0, only the one under test adds to the cup. All are unlocked
    // here, and each row then sets the lock of the first one as it needs.
    for (Achivement* other : all) {
        other->setValue(0.0f);
        other->setUnlocked(true);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        a->setValue(c.value);
        a->setUnlocked(c.unlocked);
        // Raising a value can queue a medal pop-up, so the queue is emptied before the screen
        // opens.
        game().m_pendingAchivements.clear();
        open(L"ACHIVEMENTS_MENU");
        GUIWindow* entry = gui().findWindow(a->getName());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getDrawOptions().getAniBackground(),
                  AnimationLibrary::instance().findAnimation(c.picture + a->getName()));
        GUILabel* progress = labelOf(L"TEXT_" + a->getName());
        ASSERT_NE(progress, nullptr);
        std::wstring tip;
        entry->getFirstTooltipParam()->getText(tip);
        if (!c.unlocked) {
            EXPECT_EQ(progress->getText(), texts().getString(L"ACHIVEMENTS_LOCKED"));
            EXPECT_EQ(tip, texts().getString(L"ACHIVEMENTS_LOCKED2"));
        } else {
            EXPECT_EQ(progress->getText(),
                      formatted(progress->getTextId(), double(SolitaireGame2::achivementPercent(c.value, c.goal))));
            // The id of the expected text is put together from the tooltip's own id and the suffix
            // for the current medal. It is searched for within the tip, because the tip may hold
            // more than this part.
            EXPECT_NE(tip.find(formatted(entry->getFirstTooltipParam()->getTextId() +
                                             a->getPostTexts()[size_t(a->getMedal())],
                                         double(c.value), double(c.goal))),
                      std::wstring::npos)
                << narrow(tip);
        }
        // The cup: the average progress against the last goal of every achievement.
        auto* cup = dynamic_cast<GUIProgressBar*>(gui().findWindow(L"ACH_CUP_GESAMT"));
        ASSERT_NE(cup, nullptr);
        // Since the others add 0, the average is this achievement's percentage divided by the
        // number of achievements. The measure is always g[2], the gold goal: at g[2] * 1.5 the
        // share is 100 divided by the count. The lock does not matter to the cup.
        EXPECT_NEAR(cup->getValue(), SolitaireGame2::achivementPercent(c.value, g[2]) / float(all.size()), 1e-3f);
    }
    // Pointing at the entry shows its details in the text box.
    GUIWindow* entry = gui().findWindow(a->getName());
    // The loop ended on the locked row, so the box has to take over the locked text here. Leaving
    // the entry brings back the box's own text, found by its text id.
    game().onAchivementEntryEnter(*entry);
    EXPECT_EQ(labelText(L"ACHIVE_TEXT_BOX"), labelOf(L"TEXT_" + a->getName())->getText());
    game().onAchivementEntryLeave(*entry);
    EXPECT_EQ(labelText(L"ACHIVE_TEXT_BOX"), texts().getString(labelOf(L"ACHIVE_TEXT_BOX")->getTextId()));
    for (Achivement* other : all)
        other->setValue(0.0f);
    // The queue is emptied after the values are set back, because changing a value can add to it.
    game().m_pendingAchivements.clear();
}

// Follows one pop-up through its states: free, blending in, shown, blending out and free again.
// The two values set below cross the bronze and the silver goal, and each crossing queues its own
// entry.
TEST_F(RecordsScreens, MedalPopUpsShowOneAtATimeAndWaitWhileTheAchievementsAreOpen) {
    begin(L"Anna");
    ASSERT_NE(game().m_achivementPopup, nullptr);
    std::vector<Achivement*> all = AchivementList::instance()->getAll();
    Achivement* a = all[0];
    a->setValue(0.0f);
    game().m_pendingAchivements.clear();
    a->setValue(a->getGoals()[0]); // bronze
    a->setValue(a->getGoals()[1]); // silver
    ASSERT_EQ(game().m_pendingAchivements.size(), 2u) << "two medal changes, two pop-ups";
    open(L"HAUPTMENU");
    EXPECT_TRUE(game().canShowAchivementPopup(a));
    EXPECT_TRUE(game().showAchivementUnlocked(a));
    EXPECT_FLOAT_EQ(game().m_popupTimer, 3.0f);
    EXPECT_FALSE(game().canShowAchivementPopup(a)) << "while it blends in";
    // Lets the blend-in finish. As settle() does not call the game's update(), the pop-up ends
    // through the explicit call below and not through its timer of 3 seconds.
    settle();
    game().hideAchivementPopup();
    // A timer of -1 stands for no running pop-up. It is set as soon as hiding begins, while
    // canShowAchivementPopup() still refuses until the blend-out has ended.
    EXPECT_FLOAT_EQ(game().m_popupTimer, -1.0f);
    EXPECT_FALSE(game().canShowAchivementPopup(a)) << "while it blends out";
    settle();
    EXPECT_TRUE(game().canShowAchivementPopup(a));
    open(L"ACHIVEMENTS_MENU");
    EXPECT_FALSE(game().canShowAchivementPopup(a)) << "not over the achievements";
    open(L"HAUPTMENU");
    EXPECT_TRUE(game().canShowAchivementPopup(a));
    // Drops the two queued medals first; the second clear below takes whatever the fall back to 0
    // may add.
    game().m_pendingAchivements.clear();
    a->setValue(0.0f);
    game().m_pendingAchivements.clear();
}

// Every text a records, options, help or credits screen shows lies inside its
// window, in both languages.
TEST_F(RecordsScreens, EveryTextOfTheRecordsScreensFitsItsWindowInBothLanguages) {
    addProfil(L"Maximilian Otto", false);
    begin(L"Annabelle-Marie");
    SolVariant& v = variant();
    clearHighscores(v);
    // The scores fall by one per entry, so the list is in order as added. A float holds whole
    // numbers exactly up to 16777216, so 2147000 and 2146999 stay distinct.
    for (int i = 0; i < 5; ++i)
        addHighscore(v, L"Annabelle-Marie", 2147000.0f - float(i), L"seed", 1);
    // A long-serving player's figures.
    Statistik* lifetime = StatistikSet::instance()->getDefault();
    // Large figures give the widest texts the screens have to hold here. The time of 3.6e6 seconds
    // is 1000 hours and needs four digits in front of the minutes.
    lifetime->m_mouseKm = 99999999u;
    lifetime->m_clicks = lifetime->m_doubleClicks = lifetime->m_moved = 9999999u;
    lifetime->m_started = lifetime->m_won = lifetime->m_undos = 99999u;
    lifetime->m_time = 3.6e6f;
    v.m_statistik->m_started = v.m_statistik->m_won = v.m_statistik->m_undos = 99999u;
    v.m_statistik->m_moved = 9999999u;
    v.m_statistik->m_time = 3.6e6f;
    // Every achievement stands at its silver goal, so the entries show a medal and progress
    // towards gold. The queue is emptied afterwards to keep pop-ups off the frames.
    for (Achivement* a : AchivementList::instance()->getAll())
        a->setValue(a->getGoals()[1]);
    game().m_pendingAchivements.clear();

    // One case of the loop below: show brings the screen up, and root names the window whose
    // descendants are measured.
    struct Screen {
        const char* name;
        std::function<void()> show;
        const wchar_t* root;
    };
    // The order matters for the help pages: helpPage() only turns the page, so "help-page-1" has
    // to open the help screen before the others. The two reset questions are laid over their open
    // screens by setting their goal to AN.
    const Screen screens[] = {
        {"evaluation-free",
         [] {
             game().m_storyGame = false;
             game().fillEvaluationScreen(5, true, true, false, false, false);
             open(L"AUSWERTUNGMENU");
         },
         L"A_Auswertung"},
        {"evaluation-campaign",
         [] {
             game().m_storyGame = true;
             game().fillEvaluationScreen(1, true, false, true, true, true);
             open(L"AUSWERTUNGMENU");
         },
         L"A_Auswertung"},
        {"statistics", [] { open(L"STATISTIKENMENU"); }, L"ST_StatistikenFrame"},
        {"statistics-reset",
         [] {
             open(L"STATISTIKENMENU");
             gui().findWindow(L"ST_ResetFrage")->setAnimationGoal(L"AN");
             settle();
         },
         L"ST_ResetFrage"},
        {"highscores", [] { open(L"STATISTIKENGAMEMENU"); }, L"STG_StatistikenGameFrame"},
        {"highscores-reset",
         [] {
             open(L"STATISTIKENGAMEMENU");
             gui().findWindow(L"STG_ResetFrage")->setAnimationGoal(L"AN");
             settle();
         },
         L"STG_ResetFrage"},
        {"achievements", [] { open(L"ACHIVEMENTS_MENU"); }, L"ACH_AchivementsFrame"},
        {"profiles", [] { open(L"PROFILMENU"); }, L"P_ProfileMenue"},
        {"new-profile",
         [] {
             game().openNewProfilDialog();
             settle();
         },
         L"NP_NeuesProfil"},
        {"options", [] { open(L"OPTIONENMENU"); }, L"O_OptionenFrame"},
        {"help-page-1", [] { open(L"HILFEMENU"); }, L"H_Hilfemenue"},
        {"help-page-1b", [] { helpPage(0, 1); }, L"H_Hilfemenue"},
        {"help-page-2", [] { helpPage(1, 0); }, L"H_Hilfemenue"},
        {"help-page-2b", [] { helpPage(1, 1); }, L"H_Hilfemenue"},
        {"help-page-3", [] { helpPage(2, 0); }, L"H_Hilfemenue"},
        {"help-page-3b", [] { helpPage(2, 1); }, L"H_Hilfemenue"},
        {"help-credits", [] { helpPage(-1, 0); }, L"H_Hilfemenue"},
        {"credits", [] { open(L"CREDITSMENU"); }, L"C_CreditsMenue"},
    };
    // Every screen is brought up anew after the language change, so its texts are filled and laid
    // out in the language being checked.
    for (const wchar_t* language : {L"DE", L"EN"}) {
        useLanguage(language);
        for (const Screen& s : screens) {
            SCOPED_TRACE(std::string(s.name) + " " + narrow(language));
            s.show();
            GUIWindow* root = gui().findWindow(s.root);
            ASSERT_NE(root, nullptr);
            game().render();
            const testsupport::Image frame = readFrame();
            ASSERT_EQ(frame.width, 1024u);
            ASSERT_EQ(frame.height, 768u);
            // Saved before any text is measured, so a picture exists when one of the checks below
            // fails. The name holds the screen and the language, which keeps the pictures apart.
            frame.savePng("records-" + std::string(s.name) + "-" + narrow(language) + ".png");

            std::vector<GUIWindow*> all;
            // This collects the windows of the whole GUI, including screens that are not open; the
            // filters below reduce them to the labels that can be seen on this one.
            gui().collectAllWindows(all);
            int measured = 0;
            for (GUIWindow* w : all) {
                auto* label = dynamic_cast<GUILabel*>(w);
                if (!label || label->getText().empty())
                    continue;
                // The screen's own texts.
                bool onScreen = false;
                // Climbs from the label itself towards the top and stops at the root, so a label
                // belongs to the screen when the root is the label or one of its ancestors.
                for (GUIWindow* p = label; !onScreen && p; p = p->getParent())
                    onScreen = p == root;
                if (!onScreen)
                    continue;
                // Only what is on the screen: visible up the tree and not faded out.
                bool shown = true;
                // One invisible ancestor is enough to hide the label, so the whole chain is asked
                // and not just the label's own flag.
                for (GUIWindow* p = label; shown && p; p = p->getParent())
                    shown = p->getOptions().m_visible;
                // A shown button shows its caption.
                if (shown && dynamic_cast<GUIButton*>(label->getParent()) &&
                    label->getParent()->getEffectiveAlpha() > 0.5) {
                    EXPECT_GT(label->getEffectiveAlpha(), 0.5) << narrow(label->getName()) << " is not drawn";
                }
                // A label can be marked visible and still be faded out, so its effective alpha
                // counts too. Shown buttons are checked before this line; otherwise a button whose
                // caption has faded would simply be skipped.
                if (!shown || label->getEffectiveAlpha() <= 0.01)
                    continue;
                const FRECT box = label->getRect();
                // Boxes under one pixel in width or height are passed over and do not count as
                // measured.
                if (box.right - box.left < 1.0f || box.bottom - box.top < 1.0f)
                    continue;
                ++measured;
                EXPECT_TRUE(gametest::textFitsItsBox(*label, w->getName()));
                // A label in a scroll panel may reach past the screen: the panel shows a part of it.
                FRECT shownBox = box;
                // The nearest scroll panel above the label replaces its box, and the search ends
                // there. The label still had to fit its own box in the check before; only the test
                // against the screen edge uses the panel.
                for (GUIWindow* p = label->getParent(); p; p = p->getParent()) {
                    if (dynamic_cast<GUIScrollPanel*>(p)) {
                        shownBox = p->getRect();
                        break;
                    }
                }
                EXPECT_TRUE(shownBox.left >= -0.5f && shownBox.top >= -0.5f && shownBox.right <= 1024.5f &&
                            shownBox.bottom <= 768.5f)
                    << narrow(w->getName()) << " off the screen";
            }
            // Guards against an empty pass: with a blank screen or a wrong root no label would be
            // measured and no check above could fail.
            EXPECT_GT(measured, 2);
        }
    }
    game().m_storyGame = false;
    game().m_countUpLabel = nullptr;
    clearHighscores(v);
    for (Achivement* a : AchivementList::instance()->getAll())
        a->setValue(0.0f);
    game().m_pendingAchivements.clear();
}

} // namespace

// What the statistics and the achievements both show is one count: a free
// game played with hints, shuffles, undo and redo and some minutes on the
// clock leaves the lifetime record and the achievements agreeing on every
// figure both name. Where the two count different things (moves against
// cards moved, campaign levels finished against games started, button
// presses against steps taken back) the achievement says what it counts,
// not the statistics' words.
TEST_F(RecordsScreens, WhatStatisticsAndAchievementsBothShowIsOneCount) {
    // Both sides have to start from nothing: the achievements are set to 0 and the lifetime record
    // is reset, because earlier tests leave figures in these shared objects.
    begin(L"Tess");
    AchivementList* achievements = AchivementList::instance();
    for (Achivement* a : achievements->getAll())
        a->setValue(0.0f);
    Statistik* lifetime = StatistikSet::instance()->getDefault();
    ASSERT_NE(lifetime, nullptr);
    lifetime->reset();

    ASSERT_TRUE(SolitaireManager::instance()->selectVariant(L"FREIESSPIEL", L"KLONDIKE", L"KLONDIKE_1"));
    game().startGame(false, false, L"4711", false, true);
    open(L"INGAMEMENU");
    gametest::cards().setPoints(100000.0f, true);
    gametest::cards().addScore(100000.0f);
    // Plays n minutes in steps of one second. The clock moves first, the engine timer then reads
    // it, and the game updates last on the new time; in another order a step would work with the
    // time of the one before.
    const auto minutes = [&](int n) {
        for (int i = 0; i < n * 60; ++i) {
            s_start.clock->advanceMs(1000);
            OstrelEngine::getInstance()->getTimer()->update();
            game().update();
        }
    };
    int presses = 0; // undo and redo presses that stepped
    // Counts a press only if it changed the position in the card history. A press with nothing to
    // undo or redo leaves the index as it was and must not be expected in the achievement.
    const auto press = [&](const wchar_t* button) {
        const int32_t before = gametest::cards().getIndex();
        click(button);
        if (gametest::cards().getIndex() != before)
            ++presses;
    };
    minutes(1);
    click(L"I_TIPP");
    click(L"I_Shuffle");
    minutes(1);
    click(L"I_Shuffle");
    click(L"I_TIPP");
    click(L"I_TIPP");
    // Each press leaves room for the next: one step back, the same step forward, then all the way
    // back and all the way forward. That makes four presses that step, which the assertion below
    // requires.
    press(L"I_Undo_Step");
    press(L"I_Redo_Step");
    press(L"I_Undo_Start");
    press(L"I_Redo_End");
    minutes(2);
    ASSERT_EQ(presses, 4);

    // An unknown achievement fails here and returns -1, which cannot match a count, so the
    // comparison fails as well instead of following a null pointer.
    const auto value = [&](const wchar_t* name) {
        Achivement* a = achievements->find(name);
        EXPECT_NE(a, nullptr) << narrow(name);
        return a ? double(a->getValue()) : -1.0;
    };
    // The counts must agree exactly. The play times may differ by one second, as they are sums of
    // fractional seconds.
    const struct {
        const char* figure;
        double statistics, achievement, tolerance;
    } rows[] = {
        {"hints", double(lifetime->m_tipps), value(L"TIPP_USED"), 0.0},
        {"shuffles", double(lifetime->m_mix), value(L"SHUFFLE_USED"), 0.0},
        {"time played", double(lifetime->m_time), value(L"AC_TIME"), 1.0},
        {"undo and redo presses", double(presses), value(L"UNDO_USED"), 0.0},
    };
    for (const auto& row : rows)
        EXPECT_NEAR(row.statistics, row.achievement, row.tolerance) << row.figure;
    // Two records that had both stayed at 0 would agree as well, so the totals are checked on
    // their own: three hints and two shuffles were clicked. The clock ran 1 + 1 + 2 minutes, or
    // 240 seconds, and more than 230 of them must have been counted.
    EXPECT_EQ(lifetime->m_tipps, 3u);
    EXPECT_EQ(lifetime->m_mix, 2u);
    EXPECT_GT(lifetime->m_time, 230.0f);

    // The achievements that count otherwise do not use the statistics' words.
    LanguageManager* texts = OstrelEngine::getInstance()->getLanguageManager();
    // The words of both languages are searched in both texts, so a German phrase left in the
    // English text would be found too.
    for (const wchar_t* code : {L"DE", L"EN"}) {
        useLanguage(code);
        const std::wstring moved = texts->getString(L"ACH_TIPP_KARTEN_MOVED_ACH_POST_NIX");
        const std::wstring levels = texts->getString(L"ACH_TIPP_LEVEL_PLAYED_ACH_POST_NIX");
        const std::wstring undos = texts->getString(L"ACH_TIPP_UNDO_USED_ACH_POST_NIX");
        for (const wchar_t* word : {L"Bewegte Karten", L"Cards moved"})
            EXPECT_EQ(moved.find(word), std::wstring::npos) << narrow(moved);
        for (const wchar_t* word : {L"Spiele:", L"Games"})
            EXPECT_EQ(levels.find(word), std::wstring::npos) << narrow(levels);
        for (const wchar_t* word : {L"Rückgängig", L"Undos"})
            EXPECT_EQ(undos.find(word), std::wstring::npos) << narrow(undos);
    }
    useLanguage(L"DE");
    // Leaves the running game's screen, so the next test to use the shared game does not begin on
    // it.
    open(L"HAUPTMENU");
}
