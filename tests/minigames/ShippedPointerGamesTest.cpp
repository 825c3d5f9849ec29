// The shipped blowing, ring and building games as the program loads them
// from the archive: each builds its screen with its pictures, and its pieces
// can be won (the building stones tile the grid, every ring can be taken
// hold of, the leaves fit the garden).

#include "FieldGameHarness.h"

#include "minigames/Bauen.h"
#include "minigames/Ring.h"
#include "minigames/Wegblasen.h"
#include "StoneLaying.h"
#include "tests/support/ShippedArchive.h"

#include <algorithm>

using namespace fieldtest;

namespace {

class ShippedPointerGames : public minitest::MinigameTest {
protected:
    bool loadShipped() { return loadShippedGames(); }
    // The shipped game of kind T: the kinds share their campaign number
    // with other kinds, so they are told apart by kind.
    template <class T> T* shippedGame() {
        for (Solitaire::Minispiel* game : manager().getGames())
            if (auto* found = dynamic_cast<T*>(game))
                return found;
        return nullptr;
    }
    testsupport::ShippedArchive m_shipped;
};


} // namespace

TEST_F(ShippedPointerGames, EachBuildsItsScreenWithItsPictures) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());

    auto* blowing = shippedGame<Solitaire::Wegblasen>();
    ASSERT_NE(blowing, nullptr);
    ASSERT_NE(blowing->getWindow(), nullptr);
    ASSERT_NE(blowing->getSpielfeld(), nullptr);
    EXPECT_NE(blowing->getBackground(), nullptr);
    EXPECT_NE(blowing->getMouseAni(), nullptr);
    EXPECT_GE(blowing->getObjekte().size(), 5u);
    for (const Solitaire::WegblasenTeil* leaf : blowing->getObjekte()) {
        EXPECT_NE(leaf->m_animation, nullptr);
        EXPECT_LT(leaf->m_size.x, 0.2f) << "a leaf is small beside the garden";
    }

    auto* ring = shippedGame<Solitaire::Ring>();
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(ring->getWindow(), nullptr);
    ASSERT_NE(ring->getSpielfeld(), nullptr);
    ASSERT_TRUE(ring->isPlayable());
    int turnable = 0;
    float outermost = 0.0f;
    for (const Solitaire::RingTeil* r : ring->getRinge()) {
        EXPECT_NE(r->m_animation, nullptr);
        outermost = std::max(outermost, r->m_radiusOuter);
        if (r->m_rotierbar) {
            ++turnable;
            EXPECT_LT(r->m_radiusInner, r->m_radiusOuter) << "a band to take hold of";
        }
    }
    EXPECT_GE(turnable, 2);
    EXPECT_LE(outermost / ring->getRadiusMax(), 0.5f) << "the medallion fits in its field";

    auto* building = shippedGame<Solitaire::Bauen>();
    ASSERT_NE(building, nullptr);
    ASSERT_NE(building->getWindow(), nullptr);
    ASSERT_NE(building->getSpielfeld(), nullptr);
    ASSERT_TRUE(building->isPlayable());
    int filled = 0;
    for (const Solitaire::BauenTeil* stone : building->getTeile()) {
        EXPECT_NE(stone->m_animation, nullptr);
        for (int32_t v : stone->m_werte)
            filled += ((v & 1) != 0) + ((v & 2) != 0) + ((v & 4) != 0) + ((v & 8) != 0);
    }
    EXPECT_EQ(filled, building->getGridWidth() * building->getGridHeight() * 4) << "the stones cover the grid";
    std::vector<int32_t> cells(size_t(building->getGridWidth() * building->getGridHeight()), 0);
    std::vector<std::pair<int, int>> places;
    EXPECT_TRUE(minitest::layStones(*building, 0, cells, places)) << "the stones can be laid on the grid";
}

// A window that clips its children costs every frame a stencil pass: the
// buffer cleared, the window's shape drawn into it, and every later draw of
// the frame tested against it, which on a software rasteriser takes most of
// a mini-game's frame. The timer bars cut their fill picture to the time left
// and their seconds stand inside the track, so no shipped mini-game screen
// needs one.
TEST_F(ShippedPointerGames, NoShippedScreenClipsItsWindows) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());
    ASSERT_FALSE(manager().getGames().empty());
    size_t bars = 0;
    for (Solitaire::Minispiel* game : manager().getGames()) {
        ASSERT_NE(game->getWindow(), nullptr) << game->getName();
        std::vector<const Ostrel::GUIWindow*> open{game->getWindow()};
        while (!open.empty()) {
            const Ostrel::GUIWindow* w = open.back();
            open.pop_back();
            EXPECT_FALSE(w->getOptions().m_drawInClientOnly) << w->getName() << " in " << game->getName();
            bars += w->getName().find(L"_TIMER_BAR") != std::wstring::npos;
            open.insert(open.end(), w->getChildren().begin(), w->getChildren().end());
        }
    }
    EXPECT_GE(bars, manager().getGames().size()) << "every game has its timer bar";
}

// The garden's wind is local: a second's blow beside one leaf sends it well
// on its way and leaves the leaves a third of the garden away where they lie.
TEST_F(ShippedPointerGames, ABlowMovesTheLeafBesideThePointerOnly) {
    ASSERT_TRUE(m_shipped.ok());
    ASSERT_TRUE(loadShipped());
    auto* blowing = shippedGame<Solitaire::Wegblasen>();
    ASSERT_NE(blowing, nullptr);
    manager().setActiveGame(blowing);
    settle();
    clickWindow(L"MINISPIEL_H_OKButton");
    settle();
    const std::vector<Solitaire::WegblasenTeil*>& leaves = blowing->getObjekte();
    ASSERT_GE(leaves.size(), 3u);
    for (size_t i = 0; i < leaves.size(); ++i) {
        leaves[i]->m_position = i == 0 ? D3DXVECTOR2(0.5f, 0.5f) : D3DXVECTOR2(0.1f + 0.8f * float(i) / float(leaves.size()), 0.82f);
        leaves[i]->m_velocity = D3DXVECTOR2(0.0f, 0.0f);
    }
    const FRECT field = blowing->getSpielfeld()->getRect();
    const D3DXVECTOR2 pointer(field.left + 0.45f * (field.right - field.left), field.top + 0.5f * (field.bottom - field.top));
    mouseMove(pointer.x, pointer.y);
    mouseDown();
    frames(60, 1.0 / 60.0);
    mouseUp();
    frames(180, 1.0 / 60.0);
    EXPECT_GT(leaves[0]->m_position.x, 0.6f) << "blown on, away from the pointer";
    for (size_t i = 1; i < leaves.size(); ++i)
        EXPECT_NEAR(leaves[i]->m_position.y, 0.82f, 0.005f) << "leaf " << i << " far off moved";
    EXPECT_FALSE(blowing->isFinished(false));
}
