/*
 * Drives single cards through timed moves, turns, flips and highlights and checks what they report
 * at chosen moments. A fixture supplies the look settings that the timings are computed from, and
 * a helper advances a card's clock in small steps, so no frame loop or window is needed. A change
 * given with a rate of 0 and no delay takes effect at once, which the tests use to set up a state.
 * One with a delay stays pending until enough time has been stepped. The later tests add a pile
 * and hand-made links for sort depth, and undo states for snapshots.
 */
#include "cards/rules/Karte.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/rules/TableLook.h"

#include <gtest/gtest.h>

using namespace Solitaire;

namespace {

// Advances a card in small steps.
void run(Karte& c, float seconds, float dt = 0.01f) {
    // The slack of 1e-4 absorbs the rounding error of the summed steps. Without it, 0.5 s in steps
    // of 0.01 could run a 51st update when t stops just short of 0.5.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
        c.updateAnimation(dt);
}

// The cards are given a pointer to this look, so each test releases its cards before the fixture
// goes.
struct KarteTest : ::testing::Test {
    TableLook look;
    void SetUp() override {
        look.anordnenSpeedMult = 100.0f;
        look.anordnenMaxLinDist = 100.0f;
        look.selectBlocks[1] = HighlightBlock{{3.0f, 2.0f}, 5.0f, 8.0f};
    }
    Karte* make(int32_t value = 0, int32_t colour = 0) {
        auto* c = new Karte(value, colour, 0, 0);
        c->setLookSource(&look);
        return c;
    }
};

} // namespace

TEST_F(KarteTest, IdentityAndDefaults) {
    Karte* c = make(VALUE_DAME, COLOUR_HERZ);
    EXPECT_EQ(c->getName(), L"HERZ DAME");
    EXPECT_FALSE(c->isVisible());
    EXPECT_FALSE(c->isLocked());
    EXPECT_FLOAT_EQ(c->getAlpha(true), 1.0f);
    EXPECT_FLOAT_EQ(c->getScale(true), 1.0f);
    EXPECT_EQ(c->getCardSize(), D3DXVECTOR2(88.0f, 128.0f));
    c->release();
}

// The second move has no delay of its own, yet it only replaces the waiting target. At 0.2 s the
// card still stands at 0; at 0.55 s the first delay of 0.5 s is over and the card jumps straight
// to 200, never to 100.
TEST_F(KarteTest, DelayedMoveTakesTheLatestTarget) {
    Karte* c = make();
    c->moveTo({100.0f, 0.0f}, 0.0f, 0.5f);
    run(*c, 0.2f);
    c->moveTo({200.0f, 0.0f}, 0.0f, 0.0f); // waits for the running delay
    EXPECT_EQ(c->getPosition(true), D3DXVECTOR2(0.0f, 0.0f));
    run(*c, 0.35f);
    EXPECT_EQ(c->getPosition(true), D3DXVECTOR2(200.0f, 0.0f));
    EXPECT_EQ(c->getPendingMask(), 0u);
    c->release();
}

// A target only 0.05 away from the current one counts as the same, so the running move is not
// restarted. That is why the later jump ends at 100 and not at 100.05.
TEST_F(KarteTest, NearTargetKeepsTheRunningMove) {
    Karte* c = make();
    c->moveTo({100.0f, 0.0f}, 1.0f, 0.0f);
    run(*c, 0.5f);
    const D3DXVECTOR2 mid = c->getPosition(true);
    c->moveTo({100.05f, 0.0f}, 1.0f, 0.0f);
    EXPECT_EQ(c->getPosition(false), D3DXVECTOR2(100.0f, 0.0f));
    EXPECT_EQ(c->getPosition(true), mid);
    c->moveTo({100.05f, 0.0f}, 0.0f, 0.0f); // rate 0: jump to the current target
    EXPECT_EQ(c->getPosition(true), D3DXVECTOR2(100.0f, 0.0f));
    c->release();
}

// With the look's 100 and 100, a distance of 50 takes 0.5 s and one of 100 takes 1 s; beyond that
// the time stays at 1 s and the card moves faster. The 10 s limit ends the loop if a move never
// finishes.
TEST_F(KarteTest, MoveTimeGrowsWithDistanceUpToTheLinearDistance) {
    auto timeFor = [&](float distance) {
        Karte* c = make();
        c->moveTo({distance, 0.0f}, 1.0f, 0.0f);
        float t = 0.0f;
        while (c->getPositionProgress() < 1.0f && t < 10.0f) {
            c->updateAnimation(0.001f);
            t += 0.001f;
        }
        c->release();
        return t;
    };
    EXPECT_NEAR(timeFor(50.0f), 0.5f, 0.01f);
    EXPECT_NEAR(timeFor(100.0f), 1.0f, 0.01f);
    EXPECT_NEAR(timeFor(200.0f), 1.0f, 0.01f);
    EXPECT_NEAR(timeFor(400.0f), 1.0f, 0.01f);
}

// Angles fold by half turns: 270 - 180 = 90 and -135 + 180 = 45. At 1e30 taking away 180 leaves a
// float unchanged, so folding by repeated subtraction would never end.
TEST_F(KarteTest, RotationFoldsIntoHalfTurn) {
    Karte* c = make();
    c->rotateTo(270.0f, 0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(c->getRotation(true), 90.0f);
    c->rotateTo(-135.0f, 0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(c->getRotation(true), 45.0f);
    c->rotateTo(1.0e30f, 0.0f, 0.0f, true); // folds without spinning for ever
    EXPECT_LE(std::fabs(c->getRotation(true)), 90.0f);
    c->release();
}

TEST_F(KarteTest, FaceChanges) {
    Karte* c = make();
    c->setVisible(true, 1.0f, 0.0f);
    EXPECT_TRUE(c->isVisible());
    run(*c, 0.5f);
    EXPECT_NEAR(c->getFlip(), 0.5f, 0.02f);
    c->setVisible(true, 1.0f, 0.0f); // same face: nothing restarts
    EXPECT_NEAR(c->getFlip(), 0.5f, 0.02f);
    c->setVisible(true, 0.0f, 0.0f); // rate 0 finishes the running flip
    EXPECT_FLOAT_EQ(c->getFlip(), 1.0f);
    c->setVisible(false, 1.0f, 0.3f);
    EXPECT_FALSE(c->isVisible()); // the pending target answers
    c->release();
}

TEST_F(KarteTest, HighlightEndsAndSettles) {
    Karte* c = make();
    c->setHighlight(HIGHLIGHT_MOVEABLE, 2.0f);
    run(*c, 1.0f);
    EXPECT_EQ(c->getHighlightMode(), HIGHLIGHT_MOVEABLE);
    EXPECT_NE(c->getHighlightOffset(), D3DXVECTOR2(0.0f, 0.0f));
    // In all 2.05 s have passed, just over the 2 s asked for. The mode ends there, but the offset
    // and swing still need time to die away, hence the further 2 s.
    run(*c, 1.05f);
    EXPECT_EQ(c->getHighlightMode(), 0);
    run(*c, 2.0f);
    EXPECT_NEAR(c->getHighlightOffset().x, 0.0f, 1e-4f);
    EXPECT_NEAR(c->getHighlightSwing(), 0.0f, 1e-4f);
    // Time -11 never runs out by itself.
    c->setHighlight(HIGHLIGHT_MOVEABLE, -11.0f);
    run(*c, 5.0f);
    EXPECT_EQ(c->getHighlightMode(), HIGHLIGHT_MOVEABLE);
    c->release();
}

TEST_F(KarteTest, SortDepth) {
    auto* pile = new Kartenstapel(0);
    pile->m_renderIndex = 0.5f;
    Karte* a = make();
    Karte* b = make();
    Karte* moving = make();
    for (Karte* k : {a, b, moving}) {
        k->setOwnerPile(pile);
        k->moveTo({10.0f, 10.0f}, 0.0f, 0.0f); // in place
    }
    // Linked by hand in both directions, since no pile inserts these cards.
    b->cardsBelow().push_back(a);
    a->cardsOnTop().push_back(b);
    // The bottom card lies on the pile's render index, each card 1 above the one below.
    const float da = a->getSortDepth(1);
    EXPECT_FLOAT_EQ(da, 1.5f);
    EXPECT_FLOAT_EQ(b->getSortDepth(1), da + 1.0f);
    moving->setLiftValue(1);
    EXPECT_GT(moving->getSortDepth(1), 1000.0f);
    // A card still travelling is raised above the cards it is about to cover.
    Karte* c = make();
    c->setOwnerPile(pile);
    c->cardsBelow().push_back(b);
    c->moveTo({500.0f, 0.0f}, 1.0f, 0.0f);
    // The 51 is 1 for lying on b plus 50 for travelling.
    EXPECT_FLOAT_EQ(c->getSortDepth(2), b->getSortDepth(2) + 51.0f);
    EXPECT_FLOAT_EQ(c->getSortKey(), c->getSortDepth(2));
    // A card on no pile sorts by its depth index.
    Karte* loose = make();
    loose->setDepthIndex(7);
    loose->moveTo({1.0f, 1.0f}, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(loose->getSortDepth(3), 8.0f);
    for (Karte* k : {a, b, moving, c, loose})
        k->release();
    pile->release();
}

TEST_F(KarteTest, SnapshotTakesPendingTargetsAndRestoreFlushesTheDelay) {
    Karte* c = make();
    c->moveTo({300.0f, 0.0f}, 1.0f, 1.0f);
    c->pushState();
    auto* data = static_cast<Karte::KartenUndoData*>(c->getSnapshot(0));
    EXPECT_EQ(data->position, D3DXVECTOR2(300.0f, 0.0f));
    c->release();

    Karte* d = make();
    d->pushState(); // face down
    d->setVisible(true, 0.0f, 0.5f);
    d->step(0);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->getPendingMask(), 0u);
    // Runs past the 0.5 s delay of the dropped flip, to show that it does not come back later.
    run(*d, 1.0f);
    EXPECT_FLOAT_EQ(d->getFlip(), 0.0f);
    d->release();
}
