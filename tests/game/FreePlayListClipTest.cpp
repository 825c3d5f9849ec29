// The free-play list scrolled part of an entry at a time, at 1024 x 768 and
// 1920 x 1080: an entry scrolled half out of the list is cut at the list's
// edge, and nothing of it shows over the category row above the list or
// the seed field below it.
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "platform/win32/Display.h"
#include "cards/styles/StyleFactors.h"
#include "progress/Profil.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace Ostrel;

void offerListClipModes() {
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    win32::TestDisplay display;
    display.desktop = {1920, 1080, 60, 32};
    display.workAreaWidth = 1920;
    display.workAreaHeight = 1080;
    display.modes = {{1024, 768, 60, 32}, {1920, 1080, 60, 32}};
    win32::setTestDisplay(display);
}

OstrelEngine* listClipEngine() {
    static OstrelEngine* started = gametest::startEngineAt(1024, 768, offerListClipModes);
    return started;
}

// Pixels of a rectangle that differ clearly between two pictures.
int clearlyDiffering(const testsupport::Image& a, const testsupport::Image& b, int l, int t, int r, int bottom) {
    int n = 0;
    for (int y = std::max(t, 0); y < std::min(bottom, int(a.height)); ++y)
        for (int x = std::max(l, 0); x < std::min(r, int(a.width)); ++x) {
            const uint32_t p = a.at(x, y), q = b.at(x, y);
            int most = 0;
            for (int s = 0; s < 24; s += 8)
                most = std::max(most, std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF)));
            n += most > 24 ? 1 : 0;
        }
    return n;
}

class FreePlayListClip : public ::testing::Test, protected gametest::GameTestRun {
protected:
    FreePlayListClip() : GameTestRun("freeplaylistclip") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startRun(listClipEngine(), true));
        engine->getTimer()->setPause(1, false);
        Solitaire::g_gameScaleFactor = 1.0f;
        game = std::make_unique<Solitaire::SolitaireGame2>();
        ASSERT_TRUE(game->isLoaded());
        gametest::addActivePlayer(*game, L"Ida")->setShowTutorials(false);
    }
    void TearDown() override {
        game.reset();
        if (D3DInterface::getInstance()->getHeight() != 768)
            gametest::switchToMode(1024, 768);
        stopRun();
        gametest::clearGameSingletons();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            runFrame(*game, 40);
    }
    static testsupport::Image shot() { return testsupport::readRenderTarget(D3DInterface::getInstance()->getDevice()); }

    std::unique_ptr<Solitaire::SolitaireGame2> game;
};

TEST_F(FreePlayListClip, AnEntryScrolledPartlyOutOfTheListShowsOnlyInsideIt) {
    const struct {
        UINT width, height;
    } sizes[] = {{1024, 768}, {1920, 1080}};
    // Scrolled by half an entry, one arrow step (the entry above shows one
    // row of pixels) and one and a half entries.
    const float downs[] = {24.0f, 48.0f, 72.0f};
    for (const auto& size : sizes) {
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(size.width, size.height));
        GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
        frames(5);
        GUIMenuManagerN::getInstance()->activateMenu(L"FREIESSPIELMENU", -1.0);
        frames(30);
        auto* list = dynamic_cast<GUIScrollPanel*>(GUISystem::getInstance()->findWindow(L"FG_GamePanel"));
        GUIWindow* categories = GUISystem::getInstance()->findWindow(L"FG_KategoriePanel");
        GUIWindow* seed = GUISystem::getInstance()->findWindow(L"FG_SEED");
        ASSERT_TRUE(list && list->getPanel() && categories && seed) << at;
        list->scrollStep(SCROLL_UP, 100000.0f);
        frames(4);
        const testsupport::Image top = shot();
        const FRECT view = list->getPanel()->getRect();
        // The rows above the list down to its top edge, as wide as the list's
        // entries (and wider than the category's caption), and the rows below
        // it to the seed field.
        const int l = int(std::floor(view.left)), r = int(std::ceil(view.right));
        const int above = int(std::floor(categories->getRect().top)), listTop = int(std::floor(view.top));
        const int listBottom = int(std::ceil(view.bottom)), below = int(std::ceil(seed->getRect().top));
        ASSERT_LT(above, listTop) << at;
        ASSERT_LT(listBottom, below) << at;

        for (const float down : downs) {
            SCOPED_TRACE(at + " scrolled by " + std::to_string(int(down)));
            list->scrollStep(SCROLL_UP, 100000.0f);
            list->scrollStep(SCROLL_DOWN, down);
            frames(4);
            const testsupport::Image scrolled = shot();
            if (const char* folder = std::getenv("OSTREL_TABLE_SHOTS")) {
                EXPECT_TRUE(scrolled.savePng(std::string(folder) + "/free-play-list-" + at + "-" +
                                             std::to_string(int(down)) + ".png"));
            }
            EXPECT_GT(clearlyDiffering(top, scrolled, l, listTop, r, listBottom), 500) << "the list scrolled";
            EXPECT_EQ(clearlyDiffering(top, scrolled, l, above, r, listTop), 0) << "above the list";
        }
        // At the list's end the last entry is cut at the bottom edge.
        list->scrollStep(SCROLL_DOWN, 100000.0f);
        list->scrollStep(SCROLL_UP, 24.0f);
        frames(4);
        EXPECT_EQ(clearlyDiffering(top, shot(), l, listBottom, r, below), 0) << at << ": below the list";
        list->scrollStep(SCROLL_UP, 100000.0f);
    }
}

} // namespace
