// Picking on a dealt Klondike table: the card on top, cards let through by
// their transparent corners, cards that cannot be picked, pile edges, and
// the drop target of dragged cards by the widest overlap.

#include "TableTestUtil.h"

#include "cards/styles/Kartenset.h"
#include "cards/table/TablePicking.h"
#include "graphics2d/Texture.h"

using namespace Solitaire;
using namespace tabletest;

namespace {

class TablePicking : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        deal(L"Klondike1.dat", L"1");
    }
    Kartenstapel* pile(const wchar_t* name) { return m_engine.findPile(name); }
    FRECT rectOf(const Karte& c) { return truncateRect(cardScreenRect(c, &m_camera, true)); }
    uint32_t pickAt(float x, float y, Karte*& card, Kartenstapel*& p, const CardList& excluded = {}) {
        return hitTestCards(m_engine, makePickPoint(&m_camera, D3DXVECTOR2(x - 0.5f, y - 0.5f)), excluded, card, p);
    }
};

} // namespace

TEST_F(TablePicking, TheCardDrawnOnTopIsPickedAndCardsOfAlphaZeroNever) {
    Kartenstapel* column = pile(L"STAPEL_TABLEAU_7");
    const std::vector<Karte*> cards = column->getCards();
    ASSERT_EQ(cards.size(), 7u);
    Karte* top = cards.back();
    Karte* below = cards[5];
    const FRECT t = rectOf(*top), b = rectOf(*below);
    Karte* card = nullptr;
    Kartenstapel* p = nullptr;
    // Where both lie, the top card; in the strip of the card below that shows, that card.
    EXPECT_EQ(pickAt((t.left + t.right) / 2, (t.top + t.bottom) / 2, card, p), uint32_t(PICK_CARD | PICK_PILE));
    EXPECT_EQ(card, top);
    EXPECT_EQ(p, column);
    EXPECT_EQ(pickAt((b.left + b.right) / 2, (b.top + t.top) / 2, card, p), uint32_t(PICK_CARD | PICK_PILE));
    EXPECT_EQ(card, below);
    // Excluded, or invisible, the top card lets the one below be picked.
    pickAt((t.left + t.right) / 2, t.top + 4, card, p, CardList{{top, 0}});
    EXPECT_EQ(card, below);
    top->fadeTo(0.0f, 0.0f, 0.0f);
    pickAt((t.left + t.right) / 2, t.top + 4, card, p);
    EXPECT_EQ(card, below);
    // A card waiting to appear (not active) cannot be picked either.
    below->setActive(false);
    pickAt((t.left + t.right) / 2, t.top + 4, card, p);
    EXPECT_EQ(card, cards[4]);
    // Off every card and pile: nothing.
    EXPECT_EQ(pickAt(1000, 740, card, p), uint32_t(PICK_NOTHING));
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(p, nullptr);
}

TEST_F(TablePicking, TheTextureCheckLetsClicksThroughTheRoundedCorners) {
    Kartenstapel* column = pile(L"STAPEL_TABLEAU_1");
    ASSERT_EQ(column->getCardCount(), 1u);
    Karte* only = column->getCards().front();
    const FRECT r = rectOf(*only);
    Karte* card = nullptr;
    Kartenstapel* p = nullptr;
    ASSERT_TRUE(m_styles.getKartenset()->m_useTextureCheck) << "the shipped card sets check their pictures";
    // The corner pixel of the rounded card is transparent: the pile below is hit.
    const FRECT pr = pileScreenRect(*column, &m_camera);
    const float x = std::max(r.left, pr.left) + 1.0f, y = std::max(r.top, pr.top) + 1.0f;
    EXPECT_EQ(pickAt(x, y, card, p), uint32_t(PICK_PILE));
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(p, column);
    // A little further in the card is opaque.
    EXPECT_EQ(pickAt(r.left + 12, r.top + 12, card, p), uint32_t(PICK_CARD | PICK_PILE));
    EXPECT_EQ(card, only);
    // Without the check the card's whole rectangle counts.
    m_styles.getKartenset()->m_useTextureCheck = false;
    EXPECT_EQ(pickAt(x, y, card, p), uint32_t(PICK_CARD | PICK_PILE));
    EXPECT_EQ(card, only);
    m_styles.getKartenset()->m_useTextureCheck = true;
}

// A face-down card's face is never drawn, so its picture stays suspended (as
// the program loads it, or gone idle): the stock must still take the click.
TEST_F(TablePicking, AFaceDownCardWhosePictureWasSuspendedIsStillPicked) {
    Kartenstapel* stock = pile(L"STAPEL_VORRAT");
    ASSERT_GT(stock->getCardCount(), 0u);
    Karte* top = stock->getCards().back();
    ASSERT_FALSE(top->isVisible());
    ASSERT_TRUE(m_styles.getKartenset()->m_useTextureCheck);
    Ostrel::Texture2D* face = cardFaceTexture(*top);
    ASSERT_NE(face, nullptr);
    face->setSuspended(true);
    ASSERT_TRUE(face->isSuspended()) << "the card set's pictures can be suspended";
    const FRECT r = rectOf(*top);
    Karte* card = nullptr;
    Kartenstapel* p = nullptr;
    EXPECT_EQ(pickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, card, p), uint32_t(PICK_CARD | PICK_PILE));
    EXPECT_EQ(card, top);
    EXPECT_EQ(p, stock);
    // The picture's pixels still decide: its transparent corner lets the
    // click through to what lies below.
    face->setSuspended(true);
    pickAt(r.left + 1.0f, r.top + 1.0f, card, p);
    EXPECT_NE(card, top);
}

TEST_F(TablePicking, APointOnAPilesEdgeHitsThePile) {
    Kartenstapel* foundation = pile(L"STAPEL_BASIS_1");
    const FRECT r = pileScreenRect(*foundation, &m_camera);
    // The probe's centre lies half a pixel inside its top-left corner.
    const PickProbe onEdge = makePickPoint(&m_camera, D3DXVECTOR2(r.left - 0.5f, (r.top + r.bottom) / 2 - 0.5f));
    EXPECT_EQ(hitTestPile(*foundation, onEdge), 1.0f);
    const PickProbe outside = makePickPoint(&m_camera, D3DXVECTOR2(r.left - 1.5f, r.top + 10));
    EXPECT_EQ(hitTestPile(*foundation, outside), 0.0f);
    // A rectangle probe scores the square of the overlap's width.
    const PickProbe rect = makePickRect(&m_camera, FRECT(r.right - 10, r.top, r.right + 50, r.bottom));
    EXPECT_FLOAT_EQ(hitTestPile(*foundation, rect), 100.0f);
}

TEST_F(TablePicking, TheDropTargetIsWhatADraggedCardOverlapsWidestTheTopOneOnATie) {
    // Whole-number pan: pile and card edges fall on whole pixels, so overlaps can tie exactly.
    m_camera.setBoundsEnabled(false);
    m_camera.panXTo(100.0f, 0.0f);
    m_camera.panYTo(100.0f, 0.0f);
    Kartenstapel* b1 = pile(L"STAPEL_BASIS_1");
    Kartenstapel* b2 = pile(L"STAPEL_BASIS_2");
    const FRECT r1 = pileScreenRect(*b1, &m_camera), r2 = pileScreenRect(*b2, &m_camera);
    Karte* dragged = pile(L"STAPEL_TABLEAU_1")->getCards().front();
    const float w = r1.right - r1.left;
    const float gap = r2.left - r1.right;
    ASSERT_GT(gap, 4.0f);
    const D3DXVECTOR2 pointer((r1.right + r2.left) / 2, (r1.top + r1.bottom) / 2); // between the two piles
    auto dropWithCardLeftAt = [&](float left) {
        // Place the card (table units: view minus pan at zoom 1) with its left edge at `left`.
        const D3DXVECTOR2 centre(left + w / 2, pointer.y);
        dragged->moveTo(centre - m_camera.getPan(), 0.0f, 0.0f);
        dragged->updateAnimation(0.0f);
        Karte* card = nullptr;
        Kartenstapel* p = nullptr;
        const uint32_t flags = hitTestDropTarget(m_engine, makePickPoint(&m_camera, pointer - D3DXVECTOR2(0.5f, 0.5f)),
                                                 CardList{{dragged, 0}}, card, p);
        EXPECT_EQ(card, nullptr);
        return flags == PICK_PILE ? p : nullptr;
    };
    // Overlapping the first pile by 40 and the second by w - 40 - gap: the wider wins.
    EXPECT_EQ(dropWithCardLeftAt(r1.right - 40), b2) << "overlaps b2 by " << w - 40 - gap;
    EXPECT_EQ(dropWithCardLeftAt(r1.right - (w - 30)), b1);
    // The same overlap with both: the pile drawn later (on top) wins.
    EXPECT_EQ(dropWithCardLeftAt(r1.right - (w - gap) / 2), b2);
    // Without dragged cards only what lies under the pointer counts.
    dragged->moveTo(D3DXVECTOR2(0, 2000), 0.0f, 0.0f);
    dragged->updateAnimation(0.0f);
    Karte* card = nullptr;
    Kartenstapel* p = nullptr;
    EXPECT_EQ(hitTestDropTarget(m_engine, makePickPoint(&m_camera, pointer), CardList{}, card, p),
              uint32_t(PICK_NOTHING));
}
