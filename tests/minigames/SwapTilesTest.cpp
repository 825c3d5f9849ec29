// The swap tiles game played with a scripted mouse on the test clock: the
// shuffle against its own model, a win by swaps with a pick dropped on the
// way, a swap begun while a piece still moves, the time running out, and
// definitions that cannot be played.

#include "FieldGameHarness.h"

#include "minigames/Austausch.h"
#include "tests/gui/ControlTestUtil.h"

using namespace fieldtest;
using Solitaire::Austausch;
using Solitaire::AustauschTeil;

namespace {

// A square of 600 pixels at 212, 84, the same numbers as in swapTemplates; clicks are computed
// from it, so both must change together.
const FRECT kSwapField(212.0f, 84.0f, 812.0f, 684.0f);

std::wstring swapTemplates() {
    return fieldTemplates(L"AUSTAUSCH", 212, 84, 600, 600, minitest::timerBar(L"TIMER_BAR", 300, 20));
}

// columns is raw attribute text with its own leading space, or empty for none. Pieces take the two
// pictures in turn: even ones SWAP_0, odd ones SWAP_1.
std::wstring swapEntry(int pieces, const std::wstring& columns, const std::wstring& timer = L"1") {
    std::wstring e =
        L"<R><MINISPIEL TYPE=\"AUSTAUSCH\" NAME=\"A\" LSG_TIME=\"100\" TIMER=\"" + timer + L"\"" + columns + L">";
    for (int i = 0; i < pieces; ++i)
        e += L"<AUSTAUSCH_TEIL ANIMATION=\"SWAP_" + std::to_wstring(i % 2) + L"\"/>";
    return e + L"</MINISPIEL></R>";
}

// The model's shuffle: the slot of every piece, in entry order.
std::vector<int> swapModelSlots(uint32_t seed, int n) {
    DealModel model(seed);
    std::vector<int> slots;
    // Piece k starts in slot k, its home.
    for (int k = 0; k < n; ++k)
        slots.push_back(k);
    // With fewer than two pieces no second, different slot exists, and the redraw below would
    // never end.
    if (n < 2)
        return slots;
    // Ten exchanges a piece, so 70 for 7 pieces. Each draws a, then b until it differs from a; the
    // game must draw in this order for the same seed to give the same slots.
    for (int i = 0; i < 10 * n; ++i) {
        const int a = model.next() % n;
        int b = model.next() % n;
        while (b == a)
            b = model.next() % n;
        std::swap(slots[size_t(a)], slots[size_t(b)]);
    }
    return slots;
}

class SwapTiles : public FieldGameTest {
protected:
    void SetUp() override {
        FieldGameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
        addSolidAnimation(L"SWAP_0", 0xFFFFFFFF);
        addSolidAnimation(L"SWAP_1", 0xFF00FF00);
    }
    Austausch* play(uint32_t seed, int pieces, const std::wstring& columns, const std::wstring& timer = L"1") {
        loadAndStart(swapTemplates(), swapEntry(pieces, columns, timer), L"A", seed);
        return dynamic_cast<Austausch*>(manager().findByName(L"A"));
    }
    // Slots are counted row by row: with 3 columns, slot 5 is column 2, row 1.
    void clickSlot(const Austausch& game, int slot) {
        fieldClick(cellMiddle(kSwapField, slot % game.getColumns(), slot / game.getColumns(), game.getColumns(),
                              game.getRows()));
    }
    // Searched by slot because a pick changes the order of the list. Null means the slot is empty,
    // as 7 and 8 are with seven pieces in a 3 by 3 grid.
    static AustauschTeil* pieceAt(const Austausch& game, int slot) {
        for (AustauschTeil* p : game.getPieces())
            if (p->m_slot == slot)
                return p;
        return nullptr;
    }
};

} // namespace

// The cases include a last row that is not full (7 pieces in 3 columns need 3 rows) and a missing
// SPALTEN, which gives one column.
TEST_F(SwapTiles, ShufflesAsTheModelDoes) {
    struct Case {
        uint32_t seed;
        int pieces;
        const wchar_t* columns;
        int expectColumns, expectRows;
    } cases[] = {
        {1, 9, L" SPALTEN=\"3\"", 3, 3}, {500, 7, L" SPALTEN=\"3\"", 3, 3}, {65535, 12, L" SPALTEN=\"4\"", 4, 3},
        {3, 4, L"", 1, 4},               {8, 2, L" SPALTEN=\"2\"", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        manager().clear();
        gui().clear();
        Austausch* game = play(c.seed, c.pieces, c.columns);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->getColumns(), c.expectColumns);
        EXPECT_EQ(game->getRows(), c.expectRows);
        const std::vector<int> slots = swapModelSlots(c.seed, c.pieces);
        ASSERT_EQ(game->getPieces().size(), slots.size());
        // The index stands for the piece's entry only while nothing has been clicked, since a pick
        // moves its piece to the end of the list.
        for (size_t k = 0; k < slots.size(); ++k) {
            const AustauschTeil& p = *game->getPieces()[k];
            EXPECT_EQ(p.m_homeSlot, int(k));
            EXPECT_EQ(p.m_slot, slots[k]) << "piece " << k;
            const FRECT r = game->slotRect(p.m_slot);
            EXPECT_FLOAT_EQ(p.m_rect.m_value.x, r.left);
            EXPECT_FLOAT_EQ(p.m_rect.m_value.y, r.top);
            // The animated rectangle keeps left, top, right and bottom in x, y, z and w, so w is
            // compared with the bottom edge, not a width.
            EXPECT_FLOAT_EQ(p.m_rect.m_value.w, r.bottom);
        }
        EXPECT_FALSE(game->isFinished(false)) << "a shuffle that leaves all home is only solved by a click";
    }
}

TEST_F(SwapTiles, WonBySwapsWithAPickDroppedAndAClickBesideThePieces) {
    const uint32_t seed = 77;
    Austausch* game = play(seed, 7, L" SPALTEN=\"3\"");
    ASSERT_NE(game, nullptr);
    // Pick and drop a piece: nothing moves.
    clickSlot(*game, 0);
    ASSERT_NE(game->getFirstPick(), nullptr);
    EXPECT_TRUE(game->getFirstPick()->m_selected);
    EXPECT_EQ(game->getPieces().back(), game->getFirstPick()) << "the pick lies on top";
    clickSlot(*game, 0);
    EXPECT_EQ(game->getFirstPick(), nullptr);
    // A click on an empty slot keeps a pick.
    clickSlot(*game, 1);
    AustauschTeil* picked = game->getFirstPick();
    ASSERT_NE(picked, nullptr);
    // Seven pieces fill slots 0 to 6, so slot 8 has nothing to swap with.
    clickSlot(*game, 8);
    EXPECT_EQ(game->getFirstPick(), picked);
    // Drops the pick again; otherwise the first click of the loop below would complete a swap
    // instead of starting one.
    clickSlot(*game, 1);
    ASSERT_EQ(game->getFirstPick(), nullptr);

    // Bring every slot's own piece home, one swap each.
    int swaps = 0;
    // Slots below the current one already hold their own pieces, so the piece looked for always
    // comes from a higher slot and no swap undoes an earlier one. Six swaps at most bring all
    // seven home.
    for (int slot = 0; slot < 7; ++slot) {
        AustauschTeil* here = pieceAt(*game, slot);
        ASSERT_NE(here, nullptr);
        if (here->m_homeSlot == slot)
            continue;
        AustauschTeil* own = nullptr;
        for (AustauschTeil* p : game->getPieces())
            if (p->m_homeSlot == slot)
                own = p;
        ASSERT_NE(own, nullptr);
        // Kept before the clicks, because the swap changes the piece's slot.
        const int from = own->m_slot;
        EXPECT_FALSE(game->isFinished(false));
        clickSlot(*game, slot);
        clickSlot(*game, from);
        ++swaps;
        EXPECT_EQ(own->m_slot, slot);
        EXPECT_EQ(here->m_slot, from);
        frame(0.3);
        EXPECT_FLOAT_EQ(own->m_rect.m_value.x, game->slotRect(slot).left) << "a swap takes a quarter second";
    }
    // Guards the choice of seed: a shuffle that left nearly everything home would test little.
    EXPECT_GE(swaps, 3);
    EXPECT_TRUE(game->isFinished(false));
    // Solved is not yet finished: the 0.3 s after the last swap bring no finish, the 1.1 s below
    // do.
    EXPECT_TRUE(m_events.finishes.empty());
    frame(1.1);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_FALSE(m_events.finishes[0].skipped);
}

TEST_F(SwapTiles, ASwapBegunWhileAPieceMovesStillEndsInTheSlots) {
    Austausch* game = play(4, 9, L" SPALTEN=\"3\"");
    ASSERT_NE(game, nullptr);
    AustauschTeil* a = pieceAt(*game, 0);
    AustauschTeil* b = pieceAt(*game, 2);
    AustauschTeil* c = pieceAt(*game, 8);
    clickSlot(*game, 0);
    clickSlot(*game, 2);
    frame(0.1875); // three quarters of the way: b covers fractions 1/6 .. 1/2 across
    // b goes from slot 2 (left edge 2/3) to slot 0 (left edge 0). After 0.1875 of 0.25 s a quarter
    // of the way is left: 2/3 * 1/4 = 1/6.
    EXPECT_NEAR(b->m_rect.m_value.x, 1.0f / 6.0f, 1e-5f);
    const float w = kSwapField.right - kSwapField.left;
    // At 0.2 across only b can be hit: a, on its way to slot 2, has its left edge at 1/2 by now.
    // The field is square, so w / 6 down is the middle of the top row.
    fieldClick(D3DXVECTOR2(kSwapField.left + 0.2f * w, kSwapField.top + w / 6.0f)); // b, caught on its way
    ASSERT_EQ(game->getFirstPick(), b);
    // b already counts as being in slot 0, so c goes there, while a keeps slot 2.
    clickSlot(*game, 8);
    // 0.4 s in all, longer than the quarter second of a swap, so the pieces must have come to
    // rest.
    frames(4, 0.1);
    EXPECT_EQ(a->m_slot, 2);
    EXPECT_EQ(b->m_slot, 8);
    EXPECT_EQ(c->m_slot, 0);
    for (AustauschTeil* p : {a, b, c}) {
        const FRECT r = game->slotRect(p->m_slot);
        EXPECT_FLOAT_EQ(p->m_rect.m_value.x, r.left);
        EXPECT_FLOAT_EQ(p->m_rect.m_value.y, r.top);
        EXPECT_FLOAT_EQ(p->m_rect.m_value.z, r.right);
        EXPECT_FLOAT_EQ(p->m_rect.m_value.w, r.bottom);
    }
}

// Two pieces are exchanged 10 * 2 = 20 times, an even number, so they end at home whatever the
// seed. The game still counts as unsolved until a pick is completed or dropped.
TEST_F(SwapTiles, TwoPiecesStartHomeAndAPickAndADropSolve) {
    Austausch* game = play(8, 2, L" SPALTEN=\"2\"");
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->isFinished(false));
    clickSlot(*game, 1);
    EXPECT_FALSE(game->isFinished(false)) << "a pick alone tests nothing";
    clickSlot(*game, 1);
    EXPECT_TRUE(game->isFinished(false));
}

TEST_F(SwapTiles, TimeRunningOutOffersSkipAndEndsNothing) {
    Austausch* game = play(12, 4, L" SPALTEN=\"2\"");
    ASSERT_NE(game, nullptr);
    // 101 steps of one second outlast the 100 s of LSG_TIME.
    frames(101, 1.0);
    settle();
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    EXPECT_TRUE(manager().getSkipButton2()->getOptions().m_visible);
    EXPECT_TRUE(m_events.finishes.empty());
    EXPECT_EQ(manager().getActiveGame(), game);
}

// One piece has no partner to swap with, so it is refused like none at all. Such a game can still
// be started and skipped.
TEST_F(SwapTiles, TooFewPiecesAreRefusedAndColumnsBelowOneBecomeOne) {
    for (int pieces : {0, 1}) {
        SCOPED_TRACE(pieces);
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        Solitaire::seedMinispielRandom(1);
        loadGames(swapTemplates(), swapEntry(pieces, L" SPALTEN=\"2\""));
        auto* game = dynamic_cast<Austausch*>(manager().findByName(L"A"));
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->isPlayable());
        EXPECT_EQ(game->getWindow(), nullptr);
        ASSERT_TRUE(start(L"A"));
        clickWindow(L"MINISPIEL_H_SkipButton");
        ASSERT_EQ(m_events.finishes.size(), 1u);
        EXPECT_TRUE(m_events.finishes[0].skipped);
    }
    // Removes the refused game, since the playable one is loaded under the same name A.
    manager().clear();
    gui().clear();
    Austausch* game = play(2, 3, L" SPALTEN=\"0\"");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getColumns(), 1);
    EXPECT_EQ(game->getRows(), 3);
}

TEST_F(SwapTiles, ThePickedPieceIsDrawnRedOnTop) {
    Austausch* game = play(6, 4, L" SPALTEN=\"2\"", L"30");
    ASSERT_NE(game, nullptr);
    // Pieces 0 and 2 are white, 1 and 3 green.
    AustauschTeil* white = game->getPieces()[0];
    // Taken before the click; the piece stays in this slot while picked, so mid serves for both
    // pictures.
    const int slot = white->m_slot;
    const D3DXVECTOR2 mid = cellMiddle(kSwapField, slot % 2, slot / 2, 2, 2);
    testsupport::Image before = controltest::drawFrame();
    EXPECT_PIXEL(before, int(mid.x), int(mid.y), 0xFFFFFFFF);
    fieldClick(mid);
    ASSERT_EQ(game->getFirstPick(), white);
    testsupport::Image picked = controltest::drawFrame();
    EXPECT_PIXEL(picked, int(mid.x), int(mid.y), 0xFFFF0000) << "the pick is tinted red";
    const int greenSlot = game->getPieces()[0]->m_slot; // now piece 1, green
    const D3DXVECTOR2 green = cellMiddle(kSwapField, greenSlot % 2, greenSlot / 2, 2, 2);
    // An unpicked piece keeps its own colour, so the tint touches the pick alone.
    EXPECT_PIXEL(picked, int(green.x), int(green.y), 0xFF00FF00);
}
