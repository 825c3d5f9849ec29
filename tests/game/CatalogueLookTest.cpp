// What the catalogue's look keys show on a screen of 1024 x 768: a game
// that asks for the large-print cards deals with them whatever look the
// player chose, and the player's look comes back with the next game; new
// games carry the "new" banner in the free-play list; the campaign's
// chapters take their buildings, already loaded for the map, as pictures.
#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/CardDrawing.h"
#include "cards/table/SolitaireRenderer.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"
#include "progress/story/StoryManager.h"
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
using Solitaire::Karte;
using Solitaire::Kartenstapel;
using Solitaire::SolitaireGame2;
using Solitaire::StyleManager;

// The static local starts the engine on the first call only. Later calls get the same pointer
// back, so the tests of this fixture share one engine with a 1024 x 768 screen.
OstrelEngine* lookEngineAt1024() {
    static OstrelEngine* started = gametest::startEngineAt(1024, 768);
    return started;
}

// Builds a new game object for each test on the shared engine. A test deals through deal(), lets
// time pass through frame() and compares pictures taken by shot(). Whatever lives in the engine or
// in global variables outlasts the game object, so SetUp sets some of it again and tests put back
// what they change.
class CatalogueLook : public ::testing::Test, protected gametest::GameTestRun {
protected:
    CatalogueLook() : GameTestRun("cataloguelook") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }
    void SetUp() override {
        // A fatal failure inside startRun leaves only startRun. The wrapper makes SetUp stop too,
        // so no game is built on an engine that did not start.
        ASSERT_NO_FATAL_FAILURE(startRun(lookEngineAt1024(), true));
        // The timer belongs to the shared engine, so a pause set before this test would still hold
        // here and the frames below would not move the game on.
        engine->getTimer()->setPause(1, false);
        // This factor is global. It is set before the game is built, so construction already sees
        // 1.0 and not a value left from elsewhere.
        Solitaire::g_gameScaleFactor = 1.0f;
        game = std::make_unique<SolitaireGame2>();
        ASSERT_TRUE(game->isLoaded());
        Solitaire::StoryManager::instance().clear();
        Solitaire::Profil* player = gametest::addActivePlayer(*game, L"Ida");
        // A tutorial strip over the table would cover cards that the tests compare pixel by pixel.
        player->setShowTutorials(false);
        GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
        // Five frames of 20 ms give the menu 100 ms to come up before a test deals.
        for (int i = 0; i < 5; ++i)
            frame();
    }
    void TearDown() override {
        // The game goes first, while the run it was started under still stands. The singletons are
        // cleared last, when no game object is left to use them.
        game.reset();
        stopRun();
        gametest::clearGameSingletons();
    }
    void frame(uint32_t ms = 20) { runFrame(*game, ms); }

    void deal(const wchar_t* gameName, const wchar_t* variant) { dealFreeGame(*game, gameName, variant); }
    // Reads what was drawn last, so a change to the table shows in a picture only after another
    // frame().
    static testsupport::Image shot() { return testsupport::readRenderTarget(D3DInterface::getInstance()->getDevice()); }

    // The share of a card's pixels on the screen that differ between two frames.
    float changedShare(const testsupport::Image& a, const testsupport::Image& b, const Karte& card) {
        // The card's rectangle is in the table's coordinates. Both corners go through
        // tableToScreen to become the pixel positions at which the pictures are read.
        const FRECT r = Solitaire::cardScreenRect(card, &game->getTableCamera(), true);
        const D3DXVECTOR2 tl = game->getTableRenderer().tableToScreen(D3DXVECTOR2(r.left, r.top));
        const D3DXVECTOR2 br = game->getTableRenderer().tableToScreen(D3DXVECTOR2(r.right, r.bottom));
        int changed = 0, all = 0;
        // Two pixels are left off at each side, which keeps the card's rim and its neighbours out
        // of the count: a card from x 100 to 171 is compared from 102 to 168. The loops do not
        // clip to the picture, so the card has to lie wholly on the screen.
        for (int y = int(tl.y) + 2; y < int(br.y) - 2; ++y)
            for (int x = int(tl.x) + 2; x < int(br.x) - 2; ++x) {
                ++all;
                changed += a.at(x, y) != b.at(x, y) ? 1 : 0;
            }
        // With no pixels to compare the share is 0, not a division by zero, so a check for a
        // minimum change fails instead of passing by accident.
        return all ? float(changed) / float(all) : 0.0f;
    }

    std::unique_ptr<SolitaireGame2> game;
};

TEST_F(CatalogueLook, AGameThatAsksForLargePrintDealsItAndThePlayersLookReturns) {
    StyleManager& styles = StyleManager::instance();
    ASSERT_NE(styles.getCardsetSet(), nullptr);
    const std::wstring group = styles.getCardsetSet()->getName();
    const std::wstring look = styles.getKartenset()->getName();
    // If the player already had the large print, neither the switch to it nor the return from it
    // could be seen.
    ASSERT_NE(look, L"GROSSDRUCK") << "the player's look is another one";

    deal(L"THOUGHTFUL", L"THOUGHTFUL");
    EXPECT_EQ(styles.getKartenset()->getName(), L"GROSSDRUCK");
    EXPECT_EQ(styles.getCardsetSet()->getName(), group) << "the player's choice of look stays";
    // The next game without the key deals in the player's look again.
    deal(L"KLONDIKE", L"KLONDIKE_1");
    EXPECT_EQ(styles.getKartenset()->getName(), look);

    // On the screen: the open card of the last column, in large print and
    // then, on the same table, in the player's look.
    deal(L"THOUGHTFUL", L"THOUGHTFUL");
    // The back of a pile is its last card, the one no other card of the column covers, so its
    // whole face can be compared.
    const Kartenstapel* column = gametest::cards().findPile(L"STAPEL_TABLEAU_7");
    ASSERT_NE(column, nullptr);
    ASSERT_FALSE(column->getCards().empty());
    const Karte& top = *column->getCards().back();
    frame();
    const testsupport::Image large = shot();
    // Saving the picture is optional: without the variable the test checks the same things and
    // writes nothing.
    if (const char* folder = std::getenv("OSTREL_TABLE_SHOTS")) {
        EXPECT_TRUE(large.savePng(std::string(folder) + "/large-print.png"));
    }
    // The look is changed on the dealt table instead of dealing again, so the same card stays in
    // the same place and only its print differs. It also keeps the reference to the card usable.
    // Ten frames give the change 200 ms to reach the screen.
    styles.setKartensetByName(L"STANDARD");
    for (int i = 0; i < 10; ++i)
        frame();
    const testsupport::Image plain = shot();
    // More than a tenth of the compared pixels must differ, for instance over 670 of 6700, which a
    // few stray pixels cannot reach.
    EXPECT_GT(changedShare(large, plain, top), 0.1f) << "the large print is what the table shows";
}

// The largest tilt of a card on the table, in degrees.
float largestTilt() {
    // The sign is dropped, so tilts of -3 and 2 degrees give 3. A table without cards gives 0.
    float most = 0.0f;
    for (const Kartenstapel* pile : gametest::cards().getPiles())
        for (const Karte* card : pile->getCards())
            most = std::max(most, std::fabs(card->getRotation(false)));
    return most;
}

// Thoughtful lays its large print straight whatever disorder the player chose
// for the cards; the player's disorder returns with the next game.
TEST_F(CatalogueLook, AGameThatAsksForStraightCardsLaysThemStraightAndThePlayersDisorderReturns) {
    StyleManager& styles = StyleManager::instance();
    // The factor is global and outlives this test's game, so it is kept here and put back at the
    // end. The checks in between are EXPECTs, which do not leave the test, so a failed one does
    // not skip the restoring.
    const float before = Solitaire::g_randomFactor;
    styles.setRandomFactor(1.0f);

    deal(L"KLONDIKE", L"KLONDIKE_1");
    frame();
    // Without this check the straight cards further down would prove nothing, since they might
    // have been straight all along.
    EXPECT_GT(largestTilt(), 0.05f) << "the player's disorder tilts the cards";

    deal(L"THOUGHTFUL", L"THOUGHTFUL");
    frame();
    EXPECT_FLOAT_EQ(Solitaire::g_randomFactor, 0.0f);
    EXPECT_LT(largestTilt(), 1e-4f);

    deal(L"KLONDIKE", L"KLONDIKE_1");
    EXPECT_FLOAT_EQ(Solitaire::g_randomFactor, 1.0f);
    styles.setRandomFactor(before);
}

TEST_F(CatalogueLook, NewGamesCarryTheNewBannerInTheFreePlayList) {
    Solitaire::SolitaireManager& catalogue = gametest::catalogue();
    GUIMenuManagerN::getInstance()->activateMenu(L"FREIESSPIELMENU", -1.0);
    // Thirty frames of 40 ms give the menu 1.2 s to open and lay out its list.
    for (int i = 0; i < 30; ++i)
        frame(40);
    Solitaire::SolCategorie* free = catalogue.findCategory(L"FREIESSPIEL");
    ASSERT_NE(free, nullptr);
    catalogue.markCategoryEntries(free);
    int banners = 0;
    for (GUIWindow* entry : catalogue.getGameEntries()) {
        // The cast checks nothing at run time. It relies on the entries of this list carrying
        // their catalogue game as user data.
        const auto* item = static_cast<const Solitaire::SolSolitaire*>(entry->getUserData());
        ASSERT_NE(item, nullptr);
        GUIWindow* holder = entry->getParent();
        ASSERT_NE(holder, nullptr);
        // The banner holds the entry and shows its word beside it.
        auto* banner = dynamic_cast<GUILabel*>(holder);
        // Comparing the two flags catches both mistakes: a new game without a banner and a banner
        // on a game that is not new.
        EXPECT_EQ(banner != nullptr, item->m_extraBanner) << gametest::narrow(item->getName());
        banners += banner ? 1 : 0;
    }
    // The loop above would also pass for an empty list or a catalogue that marks no game as new.
    // This number rules that out and has to change when the catalogue's new games do.
    EXPECT_EQ(banners, 5);

    // The marked new game's banner draws its word on the screen.
    Solitaire::SolSolitaire* whitehead = free->findGame(L"WHITEHEAD");
    ASSERT_NE(whitehead, nullptr);
    catalogue.markGameEntries(whitehead);
    // Only a part of the list is shown at a time, so the marked entry is scrolled into view before
    // its pixels are read.
    catalogue.scrollPanelsToSelection(1);
    // Stays null both when no entry belongs to the game and when the entry's parent is no label.
    // The assertion after the loop catches either case.
    GUILabel* word = nullptr;
    for (GUIWindow* entry : catalogue.getGameEntries())
        if (entry->getUserData() == whitehead)
            word = dynamic_cast<GUILabel*>(entry->getParent());
    ASSERT_NE(word, nullptr);
    EXPECT_FALSE(word->getText().empty());
    for (int i = 0; i < 30; ++i)
        frame(40);
    const testsupport::Image with = shot();
    if (const char* folder = std::getenv("OSTREL_TABLE_SHOTS")) {
        EXPECT_TRUE(with.savePng(std::string(folder) + "/free-play-banner.png"));
    }
    // Read after the frames above, because scrolling moves the banner and an earlier rectangle
    // would point at the wrong pixels.
    const FRECT r = word->getRect();
    const FRECT list = GUISystem::getInstance()->findWindow(L"FG_GamePanel")->getRect();
    // Its word stands in the shown part of the list, right of the entry.
    const float middle = (r.top + r.bottom) / 2.0f;
    // The banner's middle must lie more than 10 pixels inside the list's upper and lower edge: in
    // a list from 100 to 600, between 110 and 590. At the sides one pixel is allowed for rounding.
    EXPECT_TRUE(middle > list.top + 10 && middle < list.bottom - 10 && r.left >= list.left - 1 &&
                r.right <= list.right + 1)
        << "the banner " << r.left << ", " << r.top << " .. " << r.right << ", " << r.bottom
        << " lies in the shown part of the list " << list.left << ", " << list.top << " .. " << list.right << ", "
        << list.bottom;
    const std::wstring text = word->getText();
    // Only the word is taken away and the banner itself stays, so the pixels that differ are those
    // of the word and not of its background. The text is put back before the check.
    word->setText(L"");
    frame();
    const testsupport::Image without = shot();
    word->setText(text);
    int changed = 0;
    for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x)
            changed += with.at(x, y) != without.at(x, y) ? 1 : 0;
    EXPECT_GT(changed, 20) << "the banner's word is drawn";
}

TEST_F(CatalogueLook, ChaptersTakeTheBuildingsOfTheMapAsTheirPictures) {
    Solitaire::SolCategorie* campaign = gametest::catalogue().findCategory(L"KAMPAGNE");
    ASSERT_NE(campaign, nullptr);
    TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
    const std::pair<const wchar_t*, const wchar_t*> chapters[] = {{L"KAPITEL_0", L"SCR_BUILDING_MUEHLE"},
                                                                  {L"KAPITEL_1", L"SCR_BUILDING_BURG"},
                                                                  {L"KAPITEL_2", L"SCR_BUILDING_STERNWARTE"}};
    for (const auto& [name, building] : chapters) {
        const Solitaire::SolSolitaire* chapter = campaign->findGame(name);
        ASSERT_NE(chapter, nullptr) << gametest::narrow(name);
        Texture2D* picture = textures->getTexture2D(building);
        ASSERT_NE(picture, nullptr) << gametest::narrow(building);
        // The pointers are compared, not the contents: a second copy loaded from the same file
        // would look alike and still fail here.
        EXPECT_EQ(chapter->m_preview, picture) << gametest::narrow(name);
        EXPECT_EQ(chapter->m_previewFile, picture->getFileName()) << gametest::narrow(name);
    }
}

} // namespace
