// Where a dealt table comes to lie on a screen of 1024 x 768, the size the
// screens are laid out for, and on one of 1280 x 1024: every pile of every
// game starts inside the table window, clear of the header above it and the
// button bar below it, and its dealt cards end inside it.

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/styles/StyleFactors.h"
#include "cards/table/CardDrawing.h"
#include "cards/table/SolitaireCamera.h"
#include "cards/table/SolitaireRenderer.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/Effect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/fonts/FontServices.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "platform/win32/Window.h"
#include "progress/Profil.h"
#include "progress/SolitaireManager.h"
#include "progress/story/StoryManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/support/Clock.h"
#include "tests/support/Image.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace Ostrel;
using Solitaire::Karte;
using Solitaire::Kartenstapel;
using Solitaire::SolitaireGame2;

// The engine on a back buffer of 1024 x 768, started once per process.
OstrelEngine* engineAt1024() {
    // The function-local static starts the engine on the first call only, and every later call in
    // the process gets the same pointer back, whatever the first start returned. A test that
    // changes the screen mode therefore has to change it back for the tests after it.
    static OstrelEngine* started = gametest::startEngineAt(1024, 768);
    return started;
}

// The label `what` ends up in the test's name, so it may hold only letters, digits and underscores
// and must be unique within one instantiation. It also names the picture file. `game` and
// `variant` are the keys the deal uses, and they can differ, as in KLONDIKE and KLONDIKE_1.
struct PlacementCase {
    const char* what;
    const wchar_t* game;
    const wchar_t* variant;
};

// A game dealt on the screen of 1024 x 768, for a table of cases.
template <class Case>
class TableAt1024 : public ::testing::TestWithParam<Case>, protected gametest::GameTestRun {
protected:
    TableAt1024() : GameTestRun("tableplacement") {}
    // GoogleTest treats each instantiation of a fixture as a suite of its own, so this runs again
    // for each set run in the same process, before that set's first SetUp.
    static void SetUpTestSuite() { gametest::installEngineServices(); }

    // The order matters: the run and its screen size come first, then the plain card scale, then
    // the game, and last the player and the main menu, which need a loaded game.
    void SetUp() override {
        // A fatal failure inside a helper only leaves that helper. The wrapper makes it end SetUp
        // too, so nothing below works on a run that did not start.
        ASSERT_NO_FATAL_FAILURE(startRun(engineAt1024(), true));
        // The engine outlives the single test, so a mode left behind by an earlier one would show
        // here instead of as wrong positions later.
        ASSERT_EQ(D3DInterface::getInstance()->getWidth(), 1024u);
        ASSERT_EQ(D3DInterface::getInstance()->getHeight(), 768u);
        engine->getTimer()->setPause(1, false);
        // A game's own card scale (Spider's) outlives the catalogue that the
        // previous test cleared: every game here starts from the plain scale.
        Solitaire::g_gameScaleFactor = 1.0f;
        // Each test makes a game of its own, so no dealt table carries over from the case before.
        game = std::make_unique<SolitaireGame2>();
        ASSERT_TRUE(game->isLoaded());
        // With no scenes loaded, none can fall due for the new player and open its frame over the
        // menu or the table.
        Solitaire::StoryManager::instance().clear();
        Solitaire::Profil* player = gametest::addActivePlayer(*game, L"Ida");
        player->setShowTutorials(false);
        GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
        // Five frames of the default 20 ms give the menu change 100 ms before a test deals.
        for (int i = 0; i < 5; ++i)
            frame();
    }

    // GoogleTest calls this even when SetUp failed halfway, and resetting an empty pointer does no
    // harm. The game goes first, while the run it was made in still stands; the singletons are
    // cleared last.
    void TearDown() override {
        game.reset();
        stopRun();
        gametest::clearGameSingletons();
    }

    // Advances the game by one step of the given milliseconds. The tests wait by counting frames:
    // 8 frames of 100 ms make 800 ms of game time.
    void frame(uint32_t ms = 20) { runFrame(*game, ms); }

    // A free game of the variant, dealt from a fixed seed, with its cards come to rest.
    void deal(const Case& c) { dealFreeGame(*game, c.game, c.variant); }

    // Owned by the fixture and released in TearDown, not by the fixture's destructor, so that it
    // is gone before the run stops. Piles and cards a test points to must not be used after that.
    std::unique_ptr<SolitaireGame2> game;
};

// A type of its own, because GoogleTest ties test bodies and case tables to the fixture's name.
// The tests written for this fixture do not run for the one at 1280 x 1024.
class TablePlacement : public TableAt1024<PlacementCase> {};

// Every pile of the dealt game starts inside the table window, and its
// dealt cards end inside it too: no row hides under the button bar or past
// the screen's edge.
void expectDealtInsideTheTableWindow(SolitaireGame2& game) {
    // A missing window ends only this function, not the test that called it: the caller still
    // draws its frame and keeps its picture, and the test is reported as failed.
    GUIWindow* window = GUISystem::getInstance()->findWindow(L"I_RenderWindow");
    ASSERT_NE(window, nullptr);
    // This rectangle is in screen pixels and is read anew on each call, so the same check serves
    // both screen sizes.
    const FRECT inside = window->getRect();
    const Solitaire::SolitaireCamera& camera = game.getTableCamera();
    for (const Kartenstapel* pile : gametest::cards().getPiles()) {
        // The pile's own place when it is empty, else where its first card lies.
        const FRECT r = pile->getCards().empty()
                            ? Solitaire::pileScreenRect(*pile, &camera)
                            : Solitaire::cardScreenRect(*pile->getCards().front(), &camera, true);
        // Despite their names, the two rectangle functions give view units. tableToScreen turns
        // them into the pixels in which the window's rectangle is measured; comparing without it
        // would mix two scales.
        const D3DXVECTOR2 corner = game.getTableRenderer().tableToScreen(D3DXVECTOR2(r.left, r.top));
        // The left and top edges count as inside, the right and bottom ones do not: a pile
        // starting exactly on the right edge would have no visible column of pixels. An
        // expectation, not an assertion, so that one run names every misplaced pile.
        EXPECT_TRUE(corner.x >= inside.left && corner.x < inside.right && corner.y >= inside.top &&
                    corner.y < inside.bottom)
            << gametest::narrow(pile->getName()) << " at " << corner.x << ", " << corner.y
            << "; the table window spans " << inside.left << ", " << inside.top << " .. " << inside.right
            << ", " << inside.bottom;
        // An empty pile has no last card, and calling back() on an empty list is undefined. Its
        // place was already checked above.
        if (pile->getCards().empty())
            continue;
        // For a pile of one card this is the same card as above, so its two opposite corners are
        // checked. In a longer pile only the first card's start and the last card's end are looked
        // at, not the cards between.
        const FRECT last = Solitaire::cardScreenRect(*pile->getCards().back(), &camera, true);
        const D3DXVECTOR2 end = game.getTableRenderer().tableToScreen(D3DXVECTOR2(last.right, last.bottom));
        // The edges count the other way round here: a card that ends exactly on the right or
        // bottom edge is still wholly visible, while one that ends on the left or top edge shows
        // nothing.
        EXPECT_TRUE(end.x > inside.left && end.x <= inside.right && end.y > inside.top && end.y <= inside.bottom)
            << gametest::narrow(pile->getName()) << " ends at " << end.x << ", " << end.y
            << "; the table window spans " << inside.left << ", " << inside.top << " .. " << inside.right
            << ", " << inside.bottom;
    }
}

// OSTREL_TABLE_SHOTS=<folder> keeps a picture of every dealt table to look at.
void keepTableShot(const std::string& name) {
    // Without the variable nothing is read or written. With it, a picture that cannot be saved
    // fails the test. For the folder "shots" and the name "Klondike" the file is
    // shots/Klondike.png, and a second case of the same name would write to the same file.
    if (const char* folder = std::getenv("OSTREL_TABLE_SHOTS")) {
        const testsupport::Image shot = testsupport::readRenderTarget(D3DInterface::getInstance()->getDevice());
        EXPECT_TRUE(shot.savePng(std::string(folder) + "/" + name + ".png"));
    }
}

// The check runs straight after the deal, which leaves the cards at rest.
TEST_P(TablePlacement, EveryPileStartsInsideTheTableWindow) {
    deal(GetParam());
    expectDealtInsideTheTableWindow(*game);
    // The picture is read back from the render target, so one more frame runs before it is taken.
    frame();
    keepTableShot(GetParam().what);
}

// The same on a screen of 1280 x 1024, where the texts and the header grow
// with the screen's lines but the width grows less: the table window is
// relatively narrower.
class TablePlacementAt1280 : public TableAt1024<PlacementCase> {
protected:
    // The base fixture insists on 1024 x 768, so the game first starts at that size and the mode
    // changes afterwards, with the game already on its main menu. The table is dealt only after
    // the change.
    void SetUp() override {
        TableAt1024<PlacementCase>::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this test the
        // code below would switch the mode and run frames on a game that may not exist.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(1280, 1024));
        // 100 ms of frames at the new size pass before the test deals.
        for (int i = 0; i < 5; ++i)
            frame();
    }
    // The engine is shared by the whole process and the next SetUp asserts a width of 1024, so the
    // mode goes back before the base fixture takes the game down. The width is tested first
    // because SetUp may have failed before the switch.
    void TearDown() override {
        if (D3DInterface::getInstance()->getWidth() != 1024)
            gametest::switchToMode(1024, 768);
        TableAt1024<PlacementCase>::TearDown();
    }
};

TEST_P(TablePlacementAt1280, EveryPileStartsInsideTheTableWindow) {
    deal(GetParam());
    expectDealtInsideTheTableWindow(*game);
    frame();
    // The prefix keeps this picture apart from the one of the same game at 1024 x 768:
    // 1280-Klondike.png beside Klondike.png.
    keepTableShot(std::string("1280-") + GetParam().what);
}

// A table whose cards fit between the header and the button bar stays where
// it was dealt while the pointer rests near the edges of the table window:
// on a card of the top row, at either side, or on the button bar below it.
// Only a table larger than its window scrolls, and only as far as its cards.
TEST_P(TablePlacement, ATableSeenWholeStaysPutWhileThePointerRestsAtItsEdges) {
    deal(GetParam());
    // A reference, so the calls after each rest read the camera as it is then, not as it was after
    // the deal.
    const Solitaire::SolitaireCamera& camera = game->getTableCamera();
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    ASSERT_TRUE(gametest::cards().getPlayBounds(l, t, r, b));
    const RECT view = camera.getViewRect();
    // The zoom the camera is heading for, not the one of this moment, so a zoom still under way
    // cannot change which tables are skipped.
    const float zoom = camera.getZoomTarget();
    const float width = float(view.right - view.left), height = float(view.bottom - view.top);
    // The bounds are in table units and become view units when multiplied by the zoom. A table 800
    // units wide at zoom 1.3 takes 1040; in a view 1000 wide it is too large and the case is
    // skipped, even if its height fits.
    if ((r - l) * zoom > width || (b - t) * zoom > height)
        GTEST_SKIP() << "the table is larger than its window at this size: it scrolls";
    // A copy taken before the pointer moves. All rests are compared with it, so small shifts
    // cannot add up unseen from one rest to the next.
    const D3DXVECTOR2 dealt = camera.getPanTarget();
    const float midX = (float(view.left) + float(view.right)) / 2.0f;
    const float midY = (float(view.top) + float(view.bottom)) / 2.0f;
    struct Rest {
        const char* where;
        D3DXVECTOR2 point; // view units
    };
    // The points scale with the view where they lie inside it: in a view 1000 wide and 500 high,
    // the sides are 30 units in and the top row is 20 units down. The last point lies 60 units
    // below the view, outside the table window.
    const Rest rests[] = {
        {"top row", {midX, float(view.top) + height * 0.04f}},
        {"top left corner", {float(view.left) + 4.0f, float(view.top) + 4.0f}},
        {"left side", {float(view.left) + width * 0.03f, midY}},
        {"right side", {float(view.right) - width * 0.03f, midY}},
        {"button bar", {midX, float(view.bottom) + 60.0f}},
    };
    Ostrel::MouseState& mouse = Ostrel::DirectInputInterface::getInstance()->getInputState()->m_mouseState;
    for (const Rest& rest : rests) {
        const D3DXVECTOR2 p = game->getTableRenderer().tableToScreen(rest.point);
        // The deltas need the old position, so they are worked out before it is overwritten: from
        // x = 100 to x = 512 the delta is 412.
        mouse.m_deltaX = p.x - mouse.m_pixelX;
        mouse.m_deltaY = p.y - mouse.m_pixelY;
        mouse.m_pixelX = p.x;
        mouse.m_pixelY = p.y;
        // Writing the fields alone tells no listener. The signal is sent once, for the X axis,
        // with both coordinates already in place.
        mouse.sigAxisMoved.emit(mouse, Ostrel::ACHSE_X);
        // 800 ms of rest give a scroll that the pointer has set off time to show.
        for (int i = 0; i < 8; ++i)
            frame(100);
        // The target is checked on both axes, since it would move at once when a scroll begins,
        // and the current pan below may lag behind it.
        EXPECT_NEAR(camera.getPanTarget().x, dealt.x, 0.5f) << rest.where;
        EXPECT_NEAR(camera.getPanTarget().y, dealt.y, 0.5f) << rest.where;
        EXPECT_NEAR(camera.getPan().y, dealt.y, 0.5f) << rest.where;
    }
}

// `length` is a least number of cards and has to be reachable with one card left on every other
// column. FreeCell, with 52 cards in 8 columns, can give at most 52 - 7 = 45, so 19 is well within
// reach.
struct GrowthCase {
    const char* what;
    const wchar_t* game;
    const wchar_t* variant;
    size_t length; // cards on the grown pile
};

class TableGrowth : public TableAt1024<GrowthCase> {
protected:
    // The pile whose cards reach furthest down (or right) once dealt.
    static Kartenstapel* longestPile() {
        // Stays null if no tableau pile holds a card; the test asserts on that before it uses the
        // pile.
        Kartenstapel* longest = nullptr;
        // Lower than any real position, so the first pile with cards is taken even if its bounds
        // are negative.
        float reach = -1e30f;
        for (Kartenstapel* pile : gametest::cards().getPiles()) {
            if (pile->m_pileType != Solitaire::PILE_TABLEAU || pile->getCards().empty())
                continue;
            float l, t, r, b;
            pile->getBounds(l, t, r, b);
            // The sum of the bottom and right edges serves both fans that run down and fans that
            // run sideways: a pile ending at x 300, y 500 scores 800 and beats one ending at x
            // 700, y 90 with 790. On a tie the earlier pile stays.
            if (b + r > reach) {
                reach = b + r;
                longest = pile;
            }
        }
        return longest;
    }

    // Lays cards of the other piles face up onto the pile until it holds
    // `length`, as a long game does; every other column keeps one card.
    static void grow(Kartenstapel& target, size_t length) {
        // This is the card manager; within this function the name hides the fixture's engine.
        Solitaire::Kartenmanager& engine = gametest::cards();
        for (Kartenstapel* source : engine.getPiles()) {
            if (source == &target)
                continue;
            const size_t keep = source->m_pileType == Solitaire::PILE_TABLEAU ? 1 : 0;
            // Both sizes are read again on each turn, since every move changes them. With 7 cards
            // on the target and a length of 19, twelve cards are moved; a column of five gives up
            // to four of them. If the cards run out first, the target stays short without any
            // error here.
            while (target.getCards().size() < length && source->getCards().size() > keep) {
                Karte* card = source->getCards().back();
                const Solitaire::CardList list{{card, 0}};
                // The card leaves its old pile and drops its links before it is inserted, so that
                // it never belongs to two piles.
                source->removeCard(card, true);
                card->detachLinks(list, true);
                card->setVisible(true, 0.0f, 0.0f);
                // A copy made before the insertion, whose last card is the one the new card goes
                // onto. An empty target has none and passes null instead.
                const std::vector<Karte*> lying = target.getCards();
                target.insertCards(list, lying.empty() ? nullptr : lying.back());
            }
            const float rate = 0.0f;
            // The source is laid out again after its cards have gone, including a pile that gave
            // none.
            source->arrange(&rate, {});
        }
        const float rate = 0.0f;
        target.arrange(&rate, {});
        // The cards were moved by direct calls on the piles and not by a played move, so the
        // changed extent is flagged here, once every pile has its final cards.
        engine.m_viewRectDirty = true;
    }

    // A function that returns a value cannot use GoogleTest's fatal assertions. A missing window
    // therefore gives an empty rectangle, which the test's check that bottom lies below top turns
    // into a failure.
    FRECT tableWindow() const {
        GUIWindow* window = GUISystem::getInstance()->findWindow(L"I_RenderWindow");
        return window ? window->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // A card's rectangle on the screen, where it lies now.
    FRECT onScreen(const Karte& card) {
        // Converts two opposite corners from view units to pixels, so the result can be compared
        // directly with tableWindow().
        const FRECT r = Solitaire::cardScreenRect(card, &game->getTableCamera(), true);
        const D3DXVECTOR2 a = game->getTableRenderer().tableToScreen(D3DXVECTOR2(r.left, r.top));
        const D3DXVECTOR2 b = game->getTableRenderer().tableToScreen(D3DXVECTOR2(r.right, r.bottom));
        return FRECT(a.x, a.y, b.x, b.y);
    }

    // Takes screen pixels, while the rest points of the placement test are view units converted
    // first. The pointer stays there until the next call; the frames that follow let the game
    // react.
    void restPointerAt(const D3DXVECTOR2& p) {
        Ostrel::MouseState& mouse = Ostrel::DirectInputInterface::getInstance()->getInputState()->m_mouseState;
        mouse.m_deltaX = p.x - mouse.m_pixelX;
        mouse.m_deltaY = p.y - mouse.m_pixelY;
        mouse.m_pixelX = p.x;
        mouse.m_pixelY = p.y;
        mouse.sigAxisMoved.emit(mouse, Ostrel::ACHSE_X);
    }
};

// However long a column grows, the whole table stays between the header and
// the button bar: the pile's fan closes up instead of running out of the
// window, and the table does not move while the pointer rests anywhere on it,
// at its edges or on the button bar below it.
TEST_P(TableGrowth, ALongColumnKeepsTheTableInsideItsWindowWhereverThePointerRests) {
    // The order is the point of the test: deal, remember the pan, grow the pile, let it settle,
    // then move the pointer from place to place.
    const GrowthCase& c = GetParam();
    deal(c);
    Kartenstapel* pile = longestPile();
    ASSERT_NE(pile, nullptr);
    // Remembered before the pile grows, so the comparison below also fails if the growth itself,
    // and not only the pointer, shifts the table.
    const D3DXVECTOR2 dealt = game->getTableCamera().getPan();
    grow(*pile, c.length);
    // grow() stops quietly when no more cards are to be had. Without this assertion a pile that
    // stayed short would pass without having tested a long fan.
    ASSERT_GE(pile->getCards().size(), c.length) << "too few cards to grow " << gametest::narrow(pile->getName());
    // 30 frames of 50 ms give the cards 1.5 seconds to settle before anything is measured.
    for (int i = 0; i < 30; ++i)
        frame(50);

    const FRECT inside = tableWindow();
    ASSERT_GT(inside.bottom, inside.top);
    const float midX = (inside.left + inside.right) / 2.0f, midY = (inside.top + inside.bottom) / 2.0f;
    // Measured once, before the first rest. The point stays on that card only as long as the table
    // keeps still, which is what the loop checks.
    const FRECT last = onScreen(*pile->getCards().back());
    struct Rest {
        const char* where;
        D3DXVECTOR2 point; // screen pixels
    };
    // Fixed distances in pixels: 3 inside an edge, 12 below the top for the top row, and 20 below
    // the bottom edge for the button bar, which is outside the table window.
    const Rest rests[] = {
        {"on the top row", {midX, inside.top + 12.0f}},
        {"in the top left corner", {inside.left + 3.0f, inside.top + 3.0f}},
        {"at the left side", {inside.left + 3.0f, midY}},
        {"at the right side", {inside.right - 3.0f, midY}},
        {"on the grown pile's last card", {(last.left + last.right) / 2.0f, (last.top + last.bottom) / 2.0f}},
        {"at the bottom edge", {midX, inside.bottom - 3.0f}},
        {"in the bottom right corner", {inside.right - 3.0f, inside.bottom - 3.0f}},
        {"on the button bar", {midX, inside.bottom + 20.0f}},
    };
    for (const Rest& rest : rests) {
        restPointerAt(rest.point);
        for (int i = 0; i < 8; ++i)
            frame(100);
        // The current pan is compared, not its target, because it decides where the cards are
        // drawn now.
        EXPECT_NEAR(game->getTableCamera().getPan().x, dealt.x, 0.5f) << "the table moved with the pointer " << rest.where;
        EXPECT_NEAR(game->getTableCamera().getPan().y, dealt.y, 0.5f) << "the table moved with the pointer " << rest.where;
        for (const Karte* card : gametest::cards().getCards()) {
            // A card that is fully transparent cannot be seen, so where it lies does not matter.
            if (card->getAlpha(true) <= 0.0f)
                continue;
            const FRECT r = onScreen(*card);
            // Every visible card is checked at every rest, all four edges with half a pixel of
            // slack for rounding: with the window ending at 700, a card ending at 700.4 passes and
            // one at 700.6 fails.
            EXPECT_TRUE(r.left >= inside.left - 0.5f && r.top >= inside.top - 0.5f &&
                        r.right <= inside.right + 0.5f && r.bottom <= inside.bottom + 0.5f)
                << "pointer " << rest.where << ": a card of "
                << gametest::narrow(card->getOwnerPile() ? card->getOwnerPile()->getName() : L"?") << " spans "
                << r.left << ", " << r.top << " .. " << r.right << ", " << r.bottom << "; the table window "
                << inside.left << ", " << inside.top << " .. " << inside.right << ", " << inside.bottom;
        }
    }
    // The suffix keeps this picture beside the freshly dealt one of the same game:
    // Klondike_grown.png and Klondike.png.
    if (const char* folder = std::getenv("OSTREL_TABLE_SHOTS")) {
        frame();
        const testsupport::Image shot = testsupport::readRenderTarget(D3DInterface::getInstance()->getDevice());
        EXPECT_TRUE(shot.savePng(std::string(folder) + "/" + c.what + "_grown.png"));
    }
}

// The games whose columns grow long in play, each grown well past the length
// at which its fan closes up.
INSTANTIATE_TEST_SUITE_P(Long1, TableGrowth,
                         ::testing::Values(GrowthCase{"FreeCell", L"FREECELL", L"FREECELL", 19},
                                           GrowthCase{"EightOff", L"EIGHTOFF", L"EIGHTOFF", 19},
                                           GrowthCase{"Yukon", L"YUKON", L"YUKON", 30},
                                           GrowthCase{"Russian", L"RUSSIAN", L"RUSSIAN", 30}),
                         [](const auto& info) { return std::string(info.param.what); });
// Spider is played with 104 cards in ten columns. With one card left on each of the other nine, a
// column could reach 95, so 40 can be dealt out.
INSTANTIATE_TEST_SUITE_P(Long2, TableGrowth,
                         ::testing::Values(GrowthCase{"Klondike", L"KLONDIKE", L"KLONDIKE_1", 19},
                                           GrowthCase{"Spider", L"SPIDER", L"SPIDER_2", 40},
                                           GrowthCase{"Scorpion", L"SCORPION", L"SCORPION", 30},
                                           GrowthCase{"BeleagueredCastle", L"BELEAGUEREDCASTLE", L"BELEAGUEREDCASTLE", 19}),
                         [](const auto& info) { return std::string(info.param.what); });
// The label and the keys need not match: the case shown as StreetsAndAlleys is dealt under the key
// STRASSEN.
INSTANTIATE_TEST_SUITE_P(Long3, TableGrowth,
                         ::testing::Values(GrowthCase{"Alaska", L"ALASKA", L"ALASKA", 30},
                                           GrowthCase{"Canfield", L"CANFIELD", L"CANFIELD", 19},
                                           GrowthCase{"FortyThieves", L"FORTYTHIEVES", L"FORTYTHIEVES", 30},
                                           GrowthCase{"SimpleSimon", L"SIMPLESIMON", L"SIMPLESIMON", 24},
                                           GrowthCase{"Whitehead", L"WHITEHEAD", L"WHITEHEAD", 30},
                                           GrowthCase{"StreetsAndAlleys", L"STRASSEN", L"STRASSEN", 19}),
                         [](const auto& info) { return std::string(info.param.what); });
// The tightest case here is BakersDozen: 52 cards in 13 columns leave at most 40 for one column,
// still above the 24 asked for.
INSTANTIATE_TEST_SUITE_P(Long4, TableGrowth,
                         ::testing::Values(GrowthCase{"BakersDozen", L"BAKERSDOZEN", L"BAKERSDOZEN", 24},
                                           GrowthCase{"Penguin", L"PINGUIN", L"PINGUIN", 30},
                                           GrowthCase{"Spiderette", L"SPIDERETTE", L"SPIDERETTE", 30},
                                           GrowthCase{"Thoughtful", L"THOUGHTFUL", L"THOUGHTFUL", 19},
                                           GrowthCase{"GrandfathersClock", L"GRANDFATHERSCLOCK", L"GRANDFATHERSCLOCK", 19}),
                         [](const auto& info) { return std::string(info.param.what); });

// Five sets of games, so that each set runs as a suite of its own beside the
// others: every case starts the whole game.
INSTANTIATE_TEST_SUITE_P(Set1, TablePlacement,
                         ::testing::Values(PlacementCase{"Klondike", L"KLONDIKE", L"KLONDIKE_1"},
                                           PlacementCase{"FreeCell", L"FREECELL", L"FREECELL"},
                                           PlacementCase{"Spider", L"SPIDER", L"SPIDER_2"},
                                           PlacementCase{"Pyramid", L"PYRAMIDE", L"PYRAMIDE"},
                                           PlacementCase{"Golf", L"GOLF", L"GOLF"},
                                           PlacementCase{"TriPeaks", L"TRIPEAKS", L"TRIPEAKS"}),
                         [](const auto& info) { return std::string(info.param.what); });
// Both tests of the fixture run for each value, so these six games make twelve tests, each of
// which starts its own game.
INSTANTIATE_TEST_SUITE_P(Set2, TablePlacement,
                         ::testing::Values(PlacementCase{"Yukon", L"YUKON", L"YUKON"},
                                           PlacementCase{"Canfield", L"CANFIELD", L"CANFIELD"},
                                           PlacementCase{"FortyThieves", L"FORTYTHIEVES", L"FORTYTHIEVES"},
                                           PlacementCase{"Scorpion", L"SCORPION", L"SCORPION"},
                                           PlacementCase{"BakersDozen", L"BAKERSDOZEN", L"BAKERSDOZEN"},
                                           PlacementCase{"BeleagueredCastle", L"BELEAGUEREDCASTLE", L"BELEAGUEREDCASTLE"}),
                         [](const auto& info) { return std::string(info.param.what); });
// The full test name carries the set's prefix, so a game could stand in two sets without a clash
// of names, but its pictures would share one file.
INSTANTIATE_TEST_SUITE_P(Set3, TablePlacement,
                         ::testing::Values(PlacementCase{"SirTommy", L"SIRTOMMY", L"SIRTOMMY"},
                                           PlacementCase{"GrandfathersClock", L"GRANDFATHERSCLOCK", L"GRANDFATHERSCLOCK"},
                                           PlacementCase{"Nestor", L"NESTOR", L"NESTOR"},
                                           PlacementCase{"LaBelleLucie", L"LABELLELUCIE", L"LABELLELUCIE"},
                                           PlacementCase{"Strategy", L"STRATEGY", L"STRATEGY"},
                                           PlacementCase{"EightOff", L"EIGHTOFF", L"EIGHTOFF"}),
                         [](const auto& info) { return std::string(info.param.what); });
INSTANTIATE_TEST_SUITE_P(Set4, TablePlacement,
                         ::testing::Values(PlacementCase{"Spiderette", L"SPIDERETTE", L"SPIDERETTE"},
                                           PlacementCase{"Russian", L"RUSSIAN", L"RUSSIAN"},
                                           PlacementCase{"Alaska", L"ALASKA", L"ALASKA"},
                                           PlacementCase{"StreetsAndAlleys", L"STRASSEN", L"STRASSEN"},
                                           PlacementCase{"SimpleSimon", L"SIMPLESIMON", L"SIMPLESIMON"},
                                           PlacementCase{"Penguin", L"PINGUIN", L"PINGUIN"}),
                         [](const auto& info) { return std::string(info.param.what); });
INSTANTIATE_TEST_SUITE_P(Set5, TablePlacement,
                         ::testing::Values(PlacementCase{"FlowerGarden", L"BLUMENGARTEN", L"BLUMENGARTEN"},
                                           PlacementCase{"MonteCarlo", L"MONTECARLO", L"MONTECARLO"},
                                           PlacementCase{"Baroness", L"BARONESS", L"BARONESS"}),
                         [](const auto& info) { return std::string(info.param.what); });
INSTANTIATE_TEST_SUITE_P(Set6, TablePlacement,
                         ::testing::Values(PlacementCase{"Whitehead", L"WHITEHEAD", L"WHITEHEAD"},
                                           PlacementCase{"Thoughtful", L"THOUGHTFUL", L"THOUGHTFUL"}),
                         [](const auto& info) { return std::string(info.param.what); });
INSTANTIATE_TEST_SUITE_P(Set7, TablePlacement,
                         ::testing::Values(PlacementCase{"Tens", L"ZEHNER", L"ZEHNER"},
                                           PlacementCase{"Elevens", L"ELFER", L"ELFER"},
                                           PlacementCase{"PussInTheCorner", L"KATZENECKE", L"KATZENECKE"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Only the placement test is written for this fixture, so each game here makes one test; the test
// with the resting pointer runs at 1024 x 768 alone.
INSTANTIATE_TEST_SUITE_P(Wide1, TablePlacementAt1280,
                         ::testing::Values(PlacementCase{"GrandfathersClock", L"GRANDFATHERSCLOCK", L"GRANDFATHERSCLOCK"},
                                           PlacementCase{"Klondike", L"KLONDIKE", L"KLONDIKE_1"},
                                           PlacementCase{"FreeCell", L"FREECELL", L"FREECELL"},
                                           PlacementCase{"Spider", L"SPIDER", L"SPIDER_2"},
                                           PlacementCase{"Yukon", L"YUKON", L"YUKON"},
                                           PlacementCase{"FortyThieves", L"FORTYTHIEVES", L"FORTYTHIEVES"}),
                         [](const auto& info) { return std::string(info.param.what); });
INSTANTIATE_TEST_SUITE_P(Wide2, TablePlacementAt1280,
                         ::testing::Values(PlacementCase{"SirTommy", L"SIRTOMMY", L"SIRTOMMY"},
                                           PlacementCase{"Nestor", L"NESTOR", L"NESTOR"},
                                           PlacementCase{"LaBelleLucie", L"LABELLELUCIE", L"LABELLELUCIE"},
                                           PlacementCase{"EightOff", L"EIGHTOFF", L"EIGHTOFF"},
                                           PlacementCase{"Canfield", L"CANFIELD", L"CANFIELD"},
                                           PlacementCase{"FlowerGarden", L"BLUMENGARTEN", L"BLUMENGARTEN"}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
