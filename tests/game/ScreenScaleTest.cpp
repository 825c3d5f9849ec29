// The shipped screens at 1024 x 768, 1280 x 1024 and 1920 x 1080: the texts
// grow with the screen's lines, and every text of the main menu, the
// free-play list, the options, a dealt game, its pause menu and the
// evaluation stays inside its window and on the screen, in German and English.

#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/win32/Display.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;

class ScaleGame : public Solitaire::SolitaireGame2 {
public:
    using SolitaireGame2::startGame;
};

class ScreenScale : public ::testing::Test {
protected:
    static void useScaleDisplay() {
        setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
        win32::TestDisplay display;
        display.desktop = {1920, 1080, 60, 32};
        display.workAreaWidth = 1920;
        display.workAreaHeight = 1080;
        display.modes = {{1024, 768, 60, 32}, {1280, 1024, 60, 32}, {1920, 1080, 60, 32}};
        win32::setTestDisplay(display);
    }
    static void SetUpTestSuite() {
        ASSERT_NO_FATAL_FAILURE(s_start.start({.scratch = "screenscale", .engine = [] {
                                                   return gametest::startEngineAt(1024, 768, useScaleDisplay);
                                               }}));
    }
    static void TearDownTestSuite() {
        gametest::profiles().clear();
        if (D3DInterface::getInstance()->getHeight() != 768)
            gametest::switchToMode(1024, 768);
        s_start.stop([] {
            gametest::menus().clear();
            gametest::gui().clear();
            TutorialRegistry::getInstance().clear();
        });
    }

    static ScaleGame& game() { return *s_start.game; }

    static void language(const std::wstring& code) {
        XMLNode root;
        ASSERT_TRUE(root.load(L"<TEXTE DEF_LANGUAGE=\"" + code + L"\"/>", 1));
        OstrelEngine::getInstance()->getLanguageManager()->load(root);
    }

    static void settle() {
        for (int i = 0; i < 8; ++i) {
            gametest::menus().update(0.1);
            gametest::gui().update(0.1);
        }
        gametest::gui().updateAllLayouts();
    }

    static void show(const std::wstring& menu) {
        gametest::menus().activateMenu(menu, -1.0);
        settle();
        GUIMenuN* current = gametest::menus().getCurrentMenu();
        if (current && current->getName() == L"TUTORIALMENU" && menu != L"TUTORIALMENU") {
            Solitaire::SolTutorialManager::instance()->closeTutorial();
            settle();
        }
    }

    // The height of the text a button shows, measured.
    static long captionHeight(const wchar_t* button) {
        auto* b = dynamic_cast<GUIButton*>(gametest::gui().findWindow(button));
        EXPECT_NE(b, nullptr);
        if (!b || !b->getLabel())
            return 0;
        RECT r{};
        b->getLabel()->calcTextRect(r);
        return r.bottom - r.top;
    }

    // Every text shown under the root lies inside its window, and every window
    // holding one on the screen (a label in a scroll panel: the panel).
    static int expectTextsInside(const wchar_t* rootName) {
        GUIWindow* root = gametest::gui().findWindow(rootName);
        EXPECT_NE(root, nullptr) << gametest::narrow(rootName);
        if (!root)
            return 0;
        const float width = float(D3DInterface::getInstance()->getWidth());
        const float height = float(D3DInterface::getInstance()->getHeight());
        std::vector<GUIWindow*> all;
        gametest::gui().collectAllWindows(all);
        int measured = 0;
        for (GUIWindow* w : all) {
            auto* label = dynamic_cast<GUILabel*>(w);
            if (!label || label->getText().empty())
                continue;
            bool under = false, shown = true;
            for (GUIWindow* p = label; p; p = p->getParent()) {
                under |= p == root;
                shown &= p->getOptions().m_visible;
            }
            if (!under || !shown || label->getEffectiveAlpha() <= 0.01)
                continue;
            const FRECT box = label->getRect();
            if (box.right - box.left < 1.0f || box.bottom - box.top < 1.0f)
                continue;
            ++measured;
            EXPECT_TRUE(gametest::textFitsItsBox(*label, w->getName()));
            FRECT onScreen = box;
            for (GUIWindow* p = label->getParent(); p; p = p->getParent())
                if (dynamic_cast<GUIScrollPanel*>(p)) {
                    onScreen = p->getRect();
                    break;
                }
            EXPECT_TRUE(onScreen.left >= -0.5f && onScreen.top >= -0.5f && onScreen.right <= width + 0.5f &&
                        onScreen.bottom <= height + 0.5f)
                << gametest::narrow(w->getName()) << " off the screen";
        }
        return measured;
    }

    static inline gametest::GameTestStart<ScaleGame> s_start;
};

} // namespace

TEST_F(ScreenScale, TextsGrowWithTheScreenAndStayInsideTheirWindows) {
    ASSERT_NE(s_start.game, nullptr);
    ASSERT_TRUE(game().isLoaded());
    gametest::addActivePlayer(game(), L"Annabelle-Marie")->setShowTutorials(false);
    ASSERT_TRUE(gametest::catalogue().selectVariant(L"FREIESSPIEL", L"FREECELL", L"FREECELL"));

    struct Screen {
        const char* name;
        std::function<void()> open;
        const wchar_t* root;
    };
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
        {"pause", [] { show(L"PAUSEMENU"); }, L"P_PauseMenue"},
        {"evaluation",
         [] {
             game().fillEvaluationScreen(2, true, true, false, false, false);
             show(L"AUSWERTUNGMENU");
         },
         L"A_Auswertung"},
    };
    const struct {
        UINT width, height;
    } sizes[] = {{1024, 768}, {1280, 1024}, {1920, 1080}};
    long caption768 = 0;
    for (const auto& size : sizes) {
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(size.width, size.height));
        for (const wchar_t* code : {L"DE", L"EN"}) {
            ASSERT_NO_FATAL_FAILURE(language(code));
            for (const Screen& s : screens) {
                SCOPED_TRACE(std::string(s.name) + " " + gametest::narrow(code) + " at " +
                             std::to_string(size.width) + "x" + std::to_string(size.height));
                s.open();
                EXPECT_GT(expectTextsInside(s.root), 0);
            }
        }
        // The main menu's captions stand taller by the ratio of the screen's lines.
        show(L"HAUPTMENU");
        const long caption = captionHeight(L"HM_FreiesSpiel");
        if (size.height == 768)
            caption768 = caption;
        EXPECT_NEAR(float(caption), float(caption768) * float(size.height) / 768.0f, 1.5f)
            << "at " << size.width << "x" << size.height;
    }
    gametest::switchToMode(1024, 768);
    language(L"DE");
}
