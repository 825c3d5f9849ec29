// The shipped screens at 1024 x 768, 1280 x 1024 and 1920 x 1080: the texts
// grow with the screen's lines, and every text of the main menu, the
// free-play list, the options, a dealt game, its pause menu and the
// evaluation stays inside its window and on the screen, in German and English;
// so do the texts of the screens behind them (records, achievements, the
// campaign map and its tooltips, the shop, help, rules, credits, profiles, the
// outcome titles and the dialogs), and no two of them overlap.

#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/controls/GUITooltip.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialPage.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/win32/Display.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"
#include "progress/Achivement.h"
#include "progress/Highscore.h"
#include "progress/SolCatalogue.h"
#include "progress/Statistik.h"
#include "progress/SolitaireManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;

// Gives the tests direct access to two steps of the game, opening a help page and starting a deal,
// so they can call them without going through the buttons that lead there.
class ScaleGame : public Solitaire::SolitaireGame2 {
public:
    using SolitaireGame2::showHelpPage;
    using SolitaireGame2::startGame;
    // Sets the flag directly, so a test can choose between the results of a stored and an unstored
    // campaign level without playing one to its end.
    void setCampaignResultStored(bool stored) { m_campaignResultStored = stored; }
};

// One game is started for the whole suite and shared through s_start. Screen mode, language,
// profiles and the chosen variant therefore carry over from one test to the next, which is why
// each test puts the mode and the language back at its end.
class ScreenScale : public ::testing::Test {
protected:
    // Handed to startEngineAt as a callback. It puts a made-up monitor in place of the real one,
    // so the sizes available do not depend on the machine that runs the tests.
    static void useScaleDisplay() {
        setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
        win32::TestDisplay display;
        display.desktop = {1920, 1080, 60, 32};
        display.workAreaWidth = 1920;
        display.workAreaHeight = 1080;
        // The sizes the tests switch to are the ones listed here; the last is as large as the
        // desktop itself.
        display.modes = {{1024, 768, 60, 32}, {1280, 1024, 60, 32}, {1920, 1080, 60, 32}};
        win32::setTestDisplay(display);
    }
    static void SetUpTestSuite() {
        // A fatal failure inside the start only leaves the function it happens in. The wrapper
        // turns it into an early return here, and the tests check s_start.game before they use it.
        ASSERT_NO_FATAL_FAILURE(s_start.start({.scratch = "screenscale", .engine = [] {
                                                   return gametest::startEngineAt(1024, 768, useScaleDisplay);
                                               }}));
    }
    static void TearDownTestSuite() {
        gametest::profiles().clear();
        // A test that stops at a failed assertion skips its own switch back, so the mode is put
        // right here. The height is enough to tell, as the other two sizes have 1024 and 1080
        // lines.
        if (D3DInterface::getInstance()->getHeight() != 768)
            gametest::switchToMode(1024, 768);
        s_start.stop([] {
            gametest::menus().clear();
            gametest::gui().clear();
            TutorialRegistry::getInstance().clear();
        });
    }

    // Dereferences without a check, so it may be used only while the suite's game is running; the
    // tests assert the pointer first.
    static ScaleGame& game() { return *s_start.game; }

    // Loads the language from a one-element document built in memory that names only the default
    // language. The assertion returns from this function alone, so a caller that must stop as well
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    static void language(const std::wstring& code) {
        XMLNode root;
        ASSERT_TRUE(root.load(L"<TEXTE DEF_LANGUAGE=\"" + code + L"\"/>", 1));
        OstrelEngine::getInstance()->getLanguageManager()->load(root);
    }

    // Moves menus and windows on by eight steps of 0.1, that is 0.8 in all, so that fades and menu
    // changes get on their way before anything is measured. The layouts are brought up to date
    // last, because the checks read window rectangles right afterwards.
    static void settle() {
        for (int i = 0; i < 8; ++i) {
            gametest::menus().update(0.1);
            gametest::gui().update(0.1);
        }
        gametest::gui().updateAllLayouts();
    }

    // Opens a menu by name and lets it settle. The checks that follow measure whatever is current,
    // so a tutorial that comes up in its place must be gone first.
    static void show(const std::wstring& menu) {
        gametest::menus().activateMenu(menu, -1.0);
        settle();
        GUIMenuN* current = gametest::menus().getCurrentMenu();
        // If the tutorial menu has taken over although another was asked for, it is closed and the
        // windows settle a second time. A caller that asks for the tutorial menu itself keeps it.
        if (current && current->getName() == L"TUTORIALMENU" && menu != L"TUTORIALMENU") {
            Solitaire::SolTutorialManager::instance()->closeTutorial();
            settle();
        }
    }

    // Only asks the game for a page and does not activate a menu. The screen list therefore opens
    // HILFEMENU in the entry before the ones that call this.
    static void helpPage(int32_t page, int32_t subPage) {
        game().showHelpPage(page, subPage);
        settle();
    }

    // The height of the text a button shows, measured.
    static long captionHeight(const wchar_t* button) {
        // The cast gives null both for a missing window and for one that is no button, so either
        // case is reported as a failure and measured as 0.
        auto* b = dynamic_cast<GUIButton*>(gametest::gui().findWindow(button));
        EXPECT_NE(b, nullptr);
        if (!b || !b->getLabel())
            return 0;
        // The label's text is measured, not the button, so the result follows the font and not the
        // size of the button's picture.
        RECT r{};
        b->getLabel()->calcTextRect(r);
        return r.bottom - r.top;
    }

    // Every text shown under the root lies inside its window, and every window
    // holding one on the screen (a label in a scroll panel: the panel); no two
    // shown texts cover each other (in a scroll panel, where the panel shows them).
    static int expectTextsInside(const wchar_t* rootName) {
        // The result is the number of texts that took part in the overlap check. Callers demand a
        // minimum, since a screen that shows nothing would otherwise pass every check.
        GUIWindow* root = gametest::gui().findWindow(rootName);
        EXPECT_NE(root, nullptr) << gametest::narrow(rootName);
        if (!root)
            return 0;
        const float width = float(D3DInterface::getInstance()->getWidth());
        const float height = float(D3DInterface::getInstance()->getHeight());
        std::vector<GUIWindow*> all;
        // All windows of the GUI are collected and then filtered by their chain of parents, so
        // texts at any depth below the root are found.
        gametest::gui().collectAllWindows(all);
        struct Shown {
            GUILabel* label;
            FRECT text;
        };
        std::vector<Shown> shown;
        for (GUIWindow* w : all) {
            auto* label = dynamic_cast<GUILabel*>(w);
            if (!label || label->getText().empty())
                continue;
            // The walk starts at the label itself and goes on past the root to the top. A root
            // that is itself a label counts as under the root, and one hidden ancestor anywhere is
            // enough to leave the text out.
            bool under = false, visible = true;
            for (GUIWindow* p = label; p; p = p->getParent()) {
                under |= p == root;
                visible &= p->getOptions().m_visible;
            }
            // Effective alpha is checked apart from the visible flag, because a window can be
            // switched on and still be faded out completely.
            if (!under || !visible || label->getEffectiveAlpha() <= 0.01)
                continue;
            const FRECT box = label->getRect();
            // Boxes less than a pixel wide or high are left out, as no text can be expected to fit
            // them.
            if (box.right - box.left < 1.0f || box.bottom - box.top < 1.0f)
                continue;
            EXPECT_TRUE(gametest::textFitsItsBox(*label, w->getName()));
            FRECT onScreen = box;
            bool inScroll = false;
            // Finds the nearest scroll panel above the label. Its content may reach far beyond the
            // screen on purpose, so the screen check is made with the panel's rectangle instead of
            // the label's.
            for (GUIWindow* p = label->getParent(); p; p = p->getParent())
                if (auto* scroll = dynamic_cast<GUIScrollPanel*>(p)) {
                    onScreen = scroll->getPanel() ? scroll->getPanel()->getRect() : p->getRect();
                    inScroll = true;
                    break;
                }
            // Half a pixel is allowed on each side for rounding: at a width of 1024 a right edge
            // of 1024.4 passes and 1024.6 fails.
            EXPECT_TRUE(onScreen.left >= -0.5f && onScreen.top >= -0.5f && onScreen.right <= width + 0.5f &&
                        onScreen.bottom <= height + 0.5f)
                << gametest::narrow(w->getName()) << " off the screen";
            RECT r{};
            label->calcTextRect(r);
            FRECT text{float(r.left), float(r.top), float(r.right), float(r.bottom)};
            // Scrolled text is cut to the part inside the panel before it is compared. With a
            // panel from 100 to 300, a text from 290 to 310 counts as 290 to 300, while one from
            // 310 to 330 becomes 310 to 300, is empty and drops out. Without this, rows scrolled
            // out of sight would seem to cover the texts below the panel.
            if (inScroll) {
                text.left = std::max(text.left, onScreen.left);
                text.top = std::max(text.top, onScreen.top);
                text.right = std::min(text.right, onScreen.right);
                text.bottom = std::min(text.bottom, onScreen.bottom);
                if (text.right <= text.left || text.bottom <= text.top)
                    continue;
            }
            // Only texts more than half opaque are compared with each other, so one that is fading
            // out may lie under its successor. The box and screen checks above have already been
            // made for the fainter ones too.
            if (label->getEffectiveAlpha() > 0.5)
                shown.push_back({label, text});
        }
        // The inner loop starts after i, so each pair is compared once and no text with itself.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const FRECT& a = shown[i].text;
                const FRECT& b = shown[j].text;
                // The length shared along one axis, negative when the two are apart. For texts
                // from 10 to 50 and from 47 to 90 it is min(50, 90) - max(10, 47) = 3.
                const float across = std::min(a.right, b.right) - std::max(a.left, b.left);
                const float down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                // Both directions must overlap by more than two pixels. Lines that share only a
                // row or a column are fine, and measured rectangles may touch slightly.
                EXPECT_FALSE(across > 2.0f && down > 2.0f)
                    << gametest::narrow(shown[i].label->getName()) << " \"" << gametest::narrow(shown[i].label->getText())
                    << "\" and " << gametest::narrow(shown[j].label->getName()) << " \""
                    << gametest::narrow(shown[j].label->getText()) << "\" cover each other";
            }
        return int(shown.size());
    }

    // The header's goal markers and medal stand beside its texts, not on them.
    static void expectMarkersClearOfTexts() {
        for (const wchar_t* marker : {L"I_PointsANI", L"I_ComboANI", L"I_ItemANI", L"I_GesMed"}) {
            GUIWindow* m = gametest::gui().findWindow(marker);
            // A marker that is missing or not shown is passed over, so this can be called for
            // every screen and simply compares nothing where there is no header.
            if (!m || !m->isShownOnScreen() || m->getEffectiveAlpha() <= 0.01)
                continue;
            const FRECT mr = m->getRect();
            for (const wchar_t* display : {L"I_Points", L"I_Points2", L"I_Time", L"I_Multiplier", L"I_Combo",
                                           L"I_Item", L"I_GameName", L"I_LevelName"}) {
                auto* label = dynamic_cast<GUILabel*>(gametest::gui().findWindow(display));
                if (!label || !label->isShownOnScreen() || label->getEffectiveAlpha() <= 0.01 ||
                    label->getText().empty())
                    continue;
                RECT r{};
                label->calcTextRect(r);
                // The marker is compared with the measured text and not with the label's window. A
                // marker may stand inside a wide label's box as long as it stays beside the
                // letters.
                const float across = std::min(mr.right, float(r.right)) - std::max(mr.left, float(r.left));
                const float down = std::min(mr.bottom, float(r.bottom)) - std::max(mr.top, float(r.top));
                EXPECT_FALSE(across > 1.0f && down > 1.0f)
                    << gametest::narrow(marker) << " at " << mr.left << "," << mr.top << "-" << mr.right << ","
                    << mr.bottom << " covers " << gametest::narrow(display) << " \""
                    << gametest::narrow(label->getText()) << "\" at " << r.left << "," << r.top << "-" << r.right
                    << "," << r.bottom;
            }
        }
    }

    // The variant has to be selected first, because startGame is not told which game to deal. A
    // failed assertion returns from this helper only; the caller goes on.
    static void dealFreeCell() {
        ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", L"FREECELL", L"FREECELL"));
        show(L"FREIESSPIELMENU");
        game().startGame(true, false, std::wstring(), false, true);
        settle();
    }

    // The tutorials move their pages on the game's frames.
    static void tutorialFrames() {
        // Each round moves the tutorials by 0.1 and then lets the windows settle, so a page's
        // changes reach the layout before the next step. dt is a fresh variable in every round, so
        // each update starts from 0.1 whatever the call does with it.
        for (int i = 0; i < 8; ++i) {
            double dt = 0.1;
            TutorialRegistry::getInstance().update(dt);
            settle();
        }
    }

    // How to play, then every free-play game's rules page by page.
    static void expectRulesInside(const std::string& at) {
        auto* tutorials = Solitaire::SolTutorialManager::instance();
        dealFreeCell();
        // Closes a tutorial the deal may have brought up, so that the one shown next is the one
        // measured.
        tutorials->closeTutorial();
        {
            SCOPED_TRACE("how to play " + at);
            tutorials->showTutorial(L"TUTORIALMENU", true);
            tutorialFrames();
            // More than one text is demanded, so a frame with nothing but its heading does not
            // pass.
            EXPECT_GT(expectTextsInside(L"T_RULES"), 1);
            tutorials->closeTutorial();
            tutorialFrames();
        }
        Solitaire::SolCategorie* freePlay = gametest::catalogue().findCategory(L"FREIESSPIEL");
        ASSERT_NE(freePlay, nullptr);
        int games = 0;
        for (Solitaire::SolSolitaire* g : freePlay->m_games)
            for (Solitaire::SolVariant* v : g->m_variants) {
                const std::string which = gametest::narrow(v->getName()) + " " + at;
                ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", g->getName(), v->getName()));
                game().startGame(true, false, std::wstring(), false, true);
                settle();
                // Whatever the start of the game opened is closed before the info button's handler
                // is called. The strip read afterwards is then the one the button opened.
                tutorials->closeTutorial();
                game().onButtonClicked(*gametest::gui().findWindow(L"I_Info"));
                tutorialFrames();
                TutorialStrip* strip = tutorials->getCurrentStrip();
                ASSERT_NE(strip, nullptr) << which;
                int pages = 0, measured = 0;
                // The loop ends when nextPage leaves no current page. The limit of 20 keeps a
                // strip that never ends from hanging the test.
                while (strip->getCurrentPage() && pages < 20) {
                    SCOPED_TRACE("rules page " + gametest::narrow(strip->getCurrentPage()->getName()) + " " + which);
                    measured += expectTextsInside(L"TUT_BOX");
                    strip->nextPage();
                    tutorialFrames();
                    ++pages;
                }
                EXPECT_GE(pages, 2) << which;
                // Texts are counted over the whole strip and not page by page, so a single page
                // without text in the box is accepted.
                EXPECT_GE(measured, 1) << which;
                tutorials->closeTutorial();
                settle();
                ++games;
            }
        // A lower bound on the variants visited: with an empty or shortened catalogue the loops
        // above would pass without checking much.
        EXPECT_GE(games, 29) << at;
    }

    // Collects the windows below the root at any depth, without the root itself, because the walk
    // starts at each window's parent. An unknown root name gives an empty list, since the walk
    // never compares a null parent.
    static std::vector<GUIWindow*> windowsUnder(const wchar_t* rootName) {
        std::vector<GUIWindow*> all, under;
        gametest::gui().collectAllWindows(all);
        GUIWindow* root = gametest::gui().findWindow(rootName);
        for (GUIWindow* w : all)
            for (GUIWindow* p = w->getParent(); p; p = p->getParent())
                if (p == root) {
                    under.push_back(w);
                    break;
                }
        return under;
    }

    // The tooltip over a window, shown: sized to its text, on the screen.
    static void expectTooltipFits(GUIWindow& over, const std::string& what) {
        SCOPED_TRACE(what);
        GUITooltip* tip = nullptr;
        // If there are several tooltips of this class, the last one in the list is used.
        for (GUIWindow* t : gametest::gui().getTooltips())
            if (auto* candidate = dynamic_cast<GUITooltip*>(t))
                tip = candidate;
        ASSERT_NE(tip, nullptr);
        ASSERT_NE(tip->getLabel(), nullptr);
        // Near the right lower corner of the window, where a tooltip has the least room.
        const FRECT at = over.getRect();
        MouseState mouse;
        mouse.m_pixelX = at.right - 2.0f;
        mouse.m_pixelY = at.bottom - 2.0f;
        // The window, the pointer and the animation goal are set before placeAndSize, so that
        // text, size and position are worked out for this window and not for the one tested
        // before.
        tip->setTippedWindow(&over);
        tip->onPointerMoved(mouse);
        tip->setAnimationGoal(L"AN");
        tip->placeAndSize(true, true);
        // An empty text would fit any box, so it is ruled out separately.
        EXPECT_FALSE(tip->getLabel()->getText().empty());
        EXPECT_TRUE(gametest::textFitsItsBox(*tip->getLabel(), tip->getLabel()->getName()))
            << "\"" << gametest::narrow(tip->getLabel()->getText()) << "\"";
        const FRECT box = tip->getRect();
        const float width = float(D3DInterface::getInstance()->getWidth());
        const float height = float(D3DInterface::getInstance()->getHeight());
        EXPECT_TRUE(box.left >= -0.5f && box.top >= -0.5f && box.right <= width + 0.5f && box.bottom <= height + 0.5f)
            << "the tooltip lies at " << box.left << "," << box.top << "-" << box.right << "," << box.bottom;
        // Lets go of the window and sends the tooltip out again, so it neither keeps pointing at
        // this window nor stays up over the next screen.
        tip->setTippedWindow(nullptr);
        tip->setAnimationGoal(L"AUS");
    }

    // Defined inside the class as an inline static, so the one running game belongs to the suite
    // and not to a test's own fixture object.
    static inline gametest::GameTestStart<ScaleGame> s_start;
};

} // namespace

TEST_F(ScreenScale, TextsGrowWithTheScreenAndStayInsideTheirWindows) {
    ASSERT_NE(s_start.game, nullptr);
    ASSERT_TRUE(game().isLoaded());
    // Tutorials are switched off for the player, as a page opening by itself would lie over the
    // screen to be measured.
    gametest::addActivePlayer(game(), L"Annabelle-Marie")->setShowTutorials(false);
    ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", L"FREECELL", L"FREECELL"));

    // open brings the screen up, and root names the window below which its texts are measured.
    struct Screen {
        const char* name;
        std::function<void()> open;
        const wchar_t* root;
    };
    // The order matters: the pause menu and the evaluation start no game of their own and are
    // shown over the campaign level opened just before them.
    const Screen screens[] = {
        {"main menu", [] { show(L"HAUPTMENU"); }, L"HM_Hauptmenue"},
        {"free play", [] { show(L"FREIESSPIELMENU"); }, L"FG_FreiesSpielFrame"},
        {"options", [] { show(L"OPTIONENMENU"); }, L"O_OptionenFrame"},
        {"dealt game",
         [] {
             show(L"FREIESSPIELMENU");
             game().startGame(true, false, std::wstring(), false, true);
             settle();
         },
         L"I_IngameMenue"},
        {"campaign level",
         [] {
             // A level with goals: the header shows points, combo and stars
             // against their goals, with their markers.
             ASSERT_TRUE(gametest::catalogue().selectVariant(L"KAMPAGNE", L"KAPITEL_0", L"LEVEL_1"));
             game().startGame(false, true, std::wstring(), false, false);
             show(L"INGAMEMENU");
             // Seven digits of points and six of score make the header's texts long, where they
             // are most likely to run into the markers.
             gametest::cards().setPoints(1234567.0f, true);
             gametest::cards().addScore(123456.0f);
             // settle() moves only menus and windows, so the game's own update is run as well
             // before the header is measured.
             for (int i = 0; i < 4; ++i)
                 game().update();
             settle();
         },
         L"I_IngameMenue"},
        {"pause", [] { show(L"PAUSEMENU"); }, L"P_PauseMenue"},
        {"evaluation",
         [] {
             // The results are filled in before the menu is shown, so settling and layout already
             // work with the final texts.
             game().fillEvaluationScreen(2, true, true, false, false, false);
             show(L"AUSWERTUNGMENU");
         },
         L"A_Auswertung"},
    };
    const struct {
        UINT width, height;
    } sizes[] = {{1024, 768}, {1280, 1024}, {1920, 1080}};
    // Set in the first round and used by the later ones, so the 768-line size has to stay first in
    // the list.
    long caption768 = 0;
    for (const auto& size : sizes) {
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(size.width, size.height));
        for (const wchar_t* code : {L"DE", L"EN"}) {
            ASSERT_NO_FATAL_FAILURE(language(code));
            for (const Screen& s : screens) {
                SCOPED_TRACE(std::string(s.name) + " " + gametest::narrow(code) + " at " +
                             std::to_string(size.width) + "x" + std::to_string(size.height));
                // An assertion that fails inside an opening function leaves only that function.
                // The failure is recorded, and the checks below still run on whatever is shown.
                s.open();
                EXPECT_GT(expectTextsInside(s.root), 0);
                expectMarkersClearOfTexts();
            }
        }
        // The main menu's captions stand taller by the ratio of the screen's lines.
        show(L"HAUPTMENU");
        // The language loop has ended with English at every size, so the same caption is compared
        // each time.
        const long caption = captionHeight(L"HM_FreiesSpiel");
        if (size.height == 768)
            caption768 = caption;
        // A caption 21 pixels high at 768 lines should be 21 * 1080 / 768 = 29.5 at 1080, give or
        // take 1.5 for whole-pixel font sizes. At 768 the caption is compared with itself.
        EXPECT_NEAR(float(caption), float(caption768) * float(size.height) / 768.0f, 1.5f)
            << "at " << size.width << "x" << size.height;
    }
    // The next test shares this game and expects the small screen and German.
    gametest::switchToMode(1024, 768);
    language(L"DE");
    // The campaign level left the game in story mode.
    game().setStoryGame(false);
}

// The screens behind the main menu at every size and in both languages, with
// long figures and names where a player's records can make them long.
TEST_F(ScreenScale, SecondaryScreensKeepTheirTextsInsideAtEverySize) {
    ASSERT_NE(s_start.game, nullptr);
    game().setStoryGame(false);
    // An earlier test may have left a player behind; when this test runs alone, there is none and
    // one is added.
    if (!gametest::profiles().getActiveProfil())
        gametest::addActivePlayer(game(), L"Annabelle-Marie")->setShowTutorials(false);
    gametest::addActivePlayer(game(), L"Maximilian-Octavian")->setShowTutorials(false);
    ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", L"FREECELL", L"FREECELL"));
    // Kept for the clean-up at the end: the rules pages select other variants on the way, so the
    // current one cannot be asked for again there.
    Solitaire::SolVariant* variant = gametest::catalogue().getCurrentVariant();
    ASSERT_NE(variant, nullptr);
    if (!variant->m_statistik)
        variant->m_statistik = new Solitaire::Statistik(variant->getName());
    for (int i = 0; i < 5; ++i) {
        auto* record = new Solitaire::Statistik(L"STATS");
        record->m_won = 1;
        record->m_time = 3599.0f;
        // The points run from 2147000 down to 2146996, so the five entries differ. A float still
        // holds them exactly, as it does all whole numbers up to 16777216.
        variant->m_highscores.push_back(
            new Solitaire::HighscoreEintrag(L"Maximilian-Octavian", 2147000.0f - float(i), L"seed", record));
        // Gives up this function's own reference. The entry stays in the list with the record, so
        // it has to hold a reference of its own.
        record->release();
    }
    Solitaire::Statistik* lifetime = Solitaire::StatistikSet::instance()->getDefault();
    // Figures of eight, seven and five digits stand for a player of many years and make the
    // statistics' texts as wide as they are likely to get.
    lifetime->m_mouseKm = 99999999u;
    lifetime->m_clicks = lifetime->m_doubleClicks = lifetime->m_moved = 9999999u;
    lifetime->m_started = lifetime->m_won = lifetime->m_undos = 99999u;
    lifetime->m_time = 3.6e6f;
    variant->m_statistik->m_started = variant->m_statistik->m_won = variant->m_statistik->m_undos = 99999u;
    variant->m_statistik->m_moved = 9999999u;
    variant->m_statistik->m_time = 3.6e6f;
    // Raises each achievement to its second goal, which needs at least two goals in every list.
    // The values go back to 0 at the end of the test.
    for (Solitaire::Achivement* a : Solitaire::AchivementList::instance()->getAll())
        a->setValue(a->getGoals()[1]);
    // The new players' greeting settles into the main menu before the screens open.
    show(L"HAUPTMENU");

    // The evaluation's title as a won and a lost game show it.
    auto outcome = [](const wchar_t* title) {
        game().fillEvaluationScreen(2, true, true, false, false, false);
        show(L"AUSWERTUNGMENU");
        auto* label = dynamic_cast<GUILabel*>(gametest::gui().findWindow(L"A_Titel"));
        ASSERT_NE(label, nullptr);
        // The title is replaced after the screen is up, so this text is the one left standing when
        // the screen is measured.
        label->setTextId(title);
        settle();
    };
    // The question is a window inside the menu and not a menu of its own. The menu is shown first,
    // then the window is brought in by its animation.
    auto question = [](const wchar_t* menu, const wchar_t* window) {
        show(menu);
        gametest::gui().findWindow(window)->setAnimationGoal(L"AN");
        settle();
    };
    struct Screen {
        const char* name;
        std::function<void()> open;
        const wchar_t* root;
    };
    const Screen screens[] = {
        {"statistics", [] { show(L"STATISTIKENMENU"); }, L"ST_StatistikenFrame"},
        {"statistics reset", [&] { question(L"STATISTIKENMENU", L"ST_ResetFrage"); }, L"ST_ResetFrage"},
        {"highscores", [] { show(L"STATISTIKENGAMEMENU"); }, L"STG_StatistikenGameFrame"},
        {"highscores reset", [&] { question(L"STATISTIKENGAMEMENU", L"STG_ResetFrage"); }, L"STG_ResetFrage"},
        {"highscore entry",
         [] {
             show(L"STATISTIKENGAMEMENU");
             auto* scroll = dynamic_cast<GUIScrollPanel*>(gametest::gui().findWindow(L"STG_HIGHSCORE_SCROLL"));
             ASSERT_NE(scroll, nullptr);
             // Picks the first button in the panel, which exists because of the high scores added
             // above, and stops there, since the handler changes to another menu.
             for (GUIWindow* child : scroll->getPanel()->getChildren())
                 if (auto* entry = dynamic_cast<GUIButton*>(child)) {
                     game().onHighscoreEntryClicked(*entry);
                     break;
                 }
             settle();
             // Makes sure the click really led to the entry's own menu before its texts are
             // measured.
             EXPECT_EQ(gametest::currentMenu(), L"HIGHSCOREEDITMENU");
         },
         L"HSE_HighscoreEditFrame"},
        {"achievements", [] { show(L"ACHIVEMENTS_MENU"); }, L"ACH_AchivementsFrame"},
        {"campaign map", [] { show(L"LEVELAUSWAHLMENU"); }, L"LA_LEVELAUSWAHL"},
        {"profiles", [] { show(L"PROFILMENU"); }, L"P_ProfileMenue"},
        {"new player",
         [] {
             game().openNewProfilDialog();
             settle();
         },
         L"NP_NeuesProfil"},
        {"help 1", [] { show(L"HILFEMENU"); }, L"H_Hilfemenue"},
        {"help 1b", [] { helpPage(0, 1); }, L"H_Hilfemenue"},
        {"help 2", [] { helpPage(1, 0); }, L"H_Hilfemenue"},
        {"help 2b", [] { helpPage(1, 1); }, L"H_Hilfemenue"},
        {"help 3", [] { helpPage(2, 0); }, L"H_Hilfemenue"},
        {"help 3b", [] { helpPage(2, 1); }, L"H_Hilfemenue"},
        {"help credits", [] { helpPage(-1, 0); }, L"H_Hilfemenue"},
        {"credits", [] { show(L"CREDITSMENU"); }, L"C_CreditsMenue"},
        {"wallpaper saved",
         [] {
             // A player's folder as long as they come: the path breaks after
             // its separators and stays inside its box.
             show(L"EXTRASMENUW_SAVED");
             auto* status = dynamic_cast<GUILabel*>(gametest::gui().findWindow(L"EWS_STATUS"));
             ASSERT_NE(status, nullptr);
             // The text is fetched by its id at each opening, so it comes in the language loaded
             // last, and the path is broken to suit this label at the current size.
             Text* t = OstrelEngine::getInstance()->getLanguageManager()->getText(status->getTextId());
             ASSERT_NE(t, nullptr);
             status->setText(t->format(1, ScaleGame::pathInLines(
                                              *status, L"/home/annabelle-marie.mustermann/.local/share/"
                                                       L"ostrel-solitaire/Ostrel_Solitaire_Wallpaper_2.png")));
             settle();
         },
         L"EWS_ExtrasSavedFrame"},
        {"display change", [] { show(L"USE_SETTINGS_MENU"); }, L"US_UseSettings"},
        {"display warning", [] { show(L"WARNINGMENU"); }, L"W_WarningMenue"},
        {"won", [&] { outcome(L"SPIEL_GEWONNEN"); }, L"A_Auswertung"},
        {"lost", [&] { outcome(L"SPIEL_VERLOREN"); }, L"A_Auswertung"},
        {"shop",
         [] {
             // The shop is opened over a freshly dealt game, because the entries before it have
             // left an evaluation behind.
             dealFreeCell();
             show(L"SHOPMENU");
         },
         L"S_ShopFrame"},
    };
    const struct {
        UINT width, height;
    } sizes[] = {{1024, 768}, {1280, 1024}, {1920, 1080}};
    for (const auto& size : sizes) {
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(size.width, size.height));
        for (const wchar_t* code : {L"DE", L"EN"}) {
            ASSERT_NO_FATAL_FAILURE(language(code));
            const std::string at =
                gametest::narrow(code) + " at " + std::to_string(size.width) + "x" + std::to_string(size.height);
            // The records shown are FreeCell's (the rules below go through every game).
            ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", L"FREECELL", L"FREECELL"));
            for (const Screen& s : screens) {
                SCOPED_TRACE(std::string(s.name) + " " + at);
                s.open();
                EXPECT_GT(expectTextsInside(s.root), 0);
                // The largest screen as a picture, to be looked at.
                if (size.height == 1080) {
                    // The picture is taken after the checks, and as they do not stop the test, a
                    // screen that failed them is saved too.
                    game().render();
                    std::string file = "scale-1920-" + gametest::narrow(code) + "-" + s.name + ".png";
                    // The screens' names contain spaces: "help 1b" in German becomes
                    // scale-1920-DE-help-1b.png.
                    std::replace(file.begin(), file.end(), ' ', '-');
                    gametest::readFrame().savePng(file);
                }
            }
            // How to play and every game's rules.
            expectRulesInside(at);
            // The map's tooltips: every chapter's building, the medal panel and every
            // level's marker (the game writes their text as the pointer enters).
            show(L"LEVELAUSWAHLMENU");
            for (GUIWindow* building : game().getBuildingWindows()) {
                // The handler must run before the tooltip is measured; otherwise the tooltip would
                // show the text of the window entered before.
                game().onChapterBuildingEnter(*building);
                expectTooltipFits(*building, "chapter tooltip " + gametest::narrow(building->getName()) + " " + at);
            }
            if (GUIWindow* medals = gametest::gui().findWindow(L"LA_LEVELAUSWAHL_SCORE"))
                expectTooltipFits(*medals, "medal panel tooltip " + at);
            else
                ADD_FAILURE() << "no medal panel";
            for (const auto& chapter : game().getLevelLabels())
                for (GUIWindow* level : chapter)
                    if (level) {
                        game().onLevelLabelEnter(*level);
                        expectTooltipFits(*level, "level tooltip " + gametest::narrow(level->getName()) + " " + at);
                    }
            // The achievements' tooltips.
            show(L"ACHIVEMENTS_MENU");
            int achievementTips = 0;
            for (GUIWindow* w : windowsUnder(L"ACH_AchivementsFrame"))
                if (w->getFirstTooltipParam()) {
                    ++achievementTips;
                    expectTooltipFits(*w, "achievement tooltip " + gametest::narrow(w->getName()) + " " + at);
                }
            // Keeps the loop from passing when hardly any window in the frame carries a tooltip.
            EXPECT_GE(achievementTips, 16) << at;
            // Each medal's pop-up over the main menu.
            show(L"HAUPTMENU");
            for (Solitaire::Achivement* a : Solitaire::AchivementList::instance()->getAll()) {
                SCOPED_TRACE("medal pop-up " + gametest::narrow(a->getName()) + " " + at);
                // A medal without a pop-up is recorded as a failure, and the others are still
                // tried.
                if (!game().showAchivementUnlocked(a)) {
                    ADD_FAILURE() << "no pop-up";
                    continue;
                }
                settle();
                EXPECT_GT(expectTextsInside(L"SOLITAIRE_ACHIVEMENT"), 0);
                // Each pop-up is gone before the next is asked for, so two of them are never
                // measured together.
                game().hideAchivementPopup();
                settle();
            }
        }
    }
    gametest::switchToMode(1024, 768);
    language(L"DE");
    show(L"HAUPTMENU");
    // The entries are released while the list still holds their pointers, and only then is the
    // list emptied. The variant outlives this test, and later ones must not find these records.
    for (Solitaire::HighscoreEintrag* e : variant->m_highscores)
        e->release();
    variant->m_highscores.clear();
    for (Solitaire::Achivement* a : Solitaire::AchivementList::instance()->getAll())
        a->setValue(0.0f);
}

// Every tip of the shipped tutorial file that points at a window points at
// one the screen it comes with shows: the strip's screen is set up as the
// game shows it (a free game, a campaign level with its powers, the results
// of each), at both sizes a player meets first and in both languages.
TEST_F(ScreenScale, EveryTipPointsAtAWindowItsScreenShows) {
    ASSERT_NE(s_start.game, nullptr);
    // Uses the player an earlier test left, or adds one, so the test also runs alone.
    Solitaire::Profil* player = gametest::profiles().getActiveProfil();
    if (!player)
        player = gametest::addActivePlayer(game(), L"Annabelle-Marie");
    player->setShowTutorials(false);
    // The powers are unlocked so that a campaign level shows the windows their tips point at.
    for (const wchar_t* power : {L"GOD0", L"GOD1", L"GOD2", L"GOD3"})
        player->addUnlock(power, false);

    // The strips and the windows their pages point at, as the file has them.
    XMLNode file;
    ASSERT_TRUE(file.load(L"data\\tutorial.tut"));
    // Pairs of strip and target window. A window named by several tips is kept each time, because
    // it may belong to different screens.
    std::vector<std::pair<std::wstring, std::wstring>> tips;
    // A std::function, because the walk calls itself for the children. A named STRIP sets the name
    // for everything below it, and any other node passes on the name it was given. A GOAL deep
    // inside the strip HAUPTMENU is thus noted under HAUPTMENU.
    std::function<void(XMLNode&, const std::wstring&)> walk = [&](XMLNode& node, const std::wstring& strip) {
        const std::wstring here = node.getName() == L"STRIP" && node.findAttribute(L"NAME")
                                      ? node.findAttribute(L"NAME")->getValue()
                                      : strip;
        if (node.getName() == L"GOAL")
            if (XMLAttribute* target = node.findAttribute(L"GUIWINDOW"))
                tips.emplace_back(here, target->getValue());
        for (XMLNode* child : node.getChildren())
            walk(*child, here);
    };
    walk(file, L"");
    // A file read without its tips would leave nothing to check, so a minimum is demanded.
    ASSERT_GE(tips.size(), 10u);

    const auto freeGame = [] {
        ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", L"KLONDIKE", L"KLONDIKE_1"));
        show(L"FREIESSPIELMENU");
        game().startGame(true, false, std::wstring(), false, true);
        show(L"INGAMEMENU");
    };
    // Chapters count from 0 here, while the strips' names may count from 1: KAPITEL_2_START opens
    // KAPITEL_1.
    const auto campaignLevel = [](int32_t chapter) {
        ASSERT_TRUE(gametest::catalogue().selectVariant(L"KAMPAGNE", L"KAPITEL_" + std::to_wstring(chapter),
                                                        L"LEVEL_0"));
        game().startGame(false, true, std::wstring(), false, false);
        show(L"INGAMEMENU");
    };
    const auto results = [](bool freePlay, bool stored) {
        game().setStoryGame(!freePlay);
        game().setCampaignResultStored(stored);
        // Three cases come out of the two flags: free play passes 5, false, true, false; a stored
        // level 2, true, false, false; an unstored one 1, false, false, true.
        game().fillEvaluationScreen(freePlay ? 5 : (stored ? 2 : 1), !freePlay && stored, freePlay, !stored && !freePlay,
                                    false, false);
        show(L"AUSWERTUNGMENU");
    };
    // How each strip's screen comes about.
    const std::map<std::wstring, std::function<void()>> screens = {
        {L"HAUPTMENU", [] { show(L"HAUPTMENU"); }},
        {L"FREIESSPIELMENU",
         [] {
             ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", L"KLONDIKE", L"KLONDIKE_1"));
             show(L"FREIESSPIELMENU");
         }},
        {L"INGAMEMENU_FG", freeGame},
        {L"INGAMEMENU_STORY", [&] { campaignLevel(0); }},
        {L"KAPITEL_2_START", [&] { campaignLevel(1); }},
        {L"EXTRACARD_FOUND", [&] { campaignLevel(0); }},
        {L"GOD_0_READY", [&] { campaignLevel(0); }},
        {L"GOD_1_READY", [&] { campaignLevel(0); }},
        {L"GOD_2_READY", [&] { campaignLevel(0); }},
        {L"GOD_3_READY", [&] { campaignLevel(0); }},
        {L"AUSWERTUNGMENU_FG", [&] { results(true, false); }},
        {L"AUSWERTUNGMENU_STORY", [&] { results(false, true); }},
        {L"AUSWERTUNGMENU_STORY_VERSUCH", [&] { results(false, false); }},
    };
    const struct {
        UINT width, height;
    } sizes[] = {{1024, 768}, {1280, 1024}};
    for (const auto& size : sizes) {
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(size.width, size.height));
        for (const wchar_t* code : {L"DE", L"EN"}) {
            ASSERT_NO_FATAL_FAILURE(language(code));
            for (const auto& [strip, target] : tips) {
                SCOPED_TRACE(gametest::narrow(strip) + " -> " + gametest::narrow(target) + " " +
                             gametest::narrow(code) + " at " + std::to_string(size.width) + "x" +
                             std::to_string(size.height));
                const auto screen = screens.find(strip);
                // A strip missing from the table ends the test at once, so a new strip in the
                // tutorial file cannot go unchecked.
                ASSERT_NE(screen, screens.end()) << "a tip on a screen this test does not know: add it";
                // The screen is set up anew for every tip, even when the strip is the same as
                // before, so no tip depends on what an earlier one left.
                screen->second();
                Solitaire::SolTutorialManager::instance()->closeTutorial();
                settle();
                // Looked up only after the screen is up and settled, so the window is judged in
                // the state the player would see.
                GUIWindow* w = gametest::gui().findWindow(target);
                ASSERT_NE(w, nullptr);
                EXPECT_TRUE(w->isShownOnScreen()) << "hidden";
                EXPECT_GT(w->getEffectiveAlpha(), 0.5) << "see-through";
                const FRECT r = w->getRect();
                // Besides lying on the screen, the window must be at least 8 pixels wide and high;
                // a collapsed one would count as shown and still give the tip nothing to point at.
                EXPECT_TRUE(r.right - r.left >= 8.0f && r.bottom - r.top >= 8.0f && r.left >= -0.5f && r.top >= -0.5f &&
                            r.right <= float(size.width) + 0.5f && r.bottom <= float(size.height) + 0.5f)
                    << "at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
            }
        }
    }
    gametest::switchToMode(1024, 768);
    language(L"DE");
    // Story mode and the stored flag were changed for the results screens and go back before the
    // main menu is shown.
    game().setStoryGame(false);
    game().setCampaignResultStored(false);
    show(L"HAUPTMENU");
}
