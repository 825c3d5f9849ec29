// The memory game played with a scripted mouse on the test clock: the deal
// against its own model of the deck shuffle, a win with a miss on the way,
// the time running out, and definitions that cannot be played.

#include "FieldGameHarness.h"

#include "minigames/Memory.h"
#include "tests/gui/ControlTestUtil.h"

using namespace fieldtest;
using Solitaire::Memory;
using Solitaire::MemoryTeil;

namespace {

// Left, top, right and bottom of the field that memoryTemplates gives as position and size: 112 +
// 800 = 912 and 84 + 600 = 684. Change both together, or the clicks miss their cards.
const FRECT kMemoryField(112.0f, 84.0f, 912.0f, 684.0f);

std::wstring memoryTemplates() {
    return fieldTemplates(L"MEMORY", 112, 84, 800, 600, minitest::timerBar(L"TIMER_BAR", 300, 20), true);
}

// The columns text goes straight behind the TIMER attribute, so it must bring its own leading
// blank. With no pairs the entry has no cards at all, which one test uses as a definition that
// can't be played.
std::wstring memoryEntry(int pairs, const std::wstring& columns, const std::wstring& extra = L"") {
    std::wstring e = L"<R><MINISPIEL TYPE=\"MEMORY\" NAME=\"M\" LSG_TIME=\"60\" TIMER=\"1\"" + columns + L">";
    for (int i = 0; i < pairs; ++i)
        e += L"<MEMORY_TEIL ANIMATION=\"MEM_FACE_" + std::to_wstring(i) + L"\" ANIMATION_BACK=\"MEM_BACK\"/>";
    return e + extra + L"</MINISPIEL></R>";
}

// The model's deal: pair k gives cards 2k and 2k + 1 (the second copy), shuffled.
std::vector<int> memoryModelDeal(uint32_t seed, int pairs) {
    // The cards must start in ascending order, as the shuffle's result depends on it.
    std::vector<int> cards;
    for (int i = 0; i < 2 * pairs; ++i)
        cards.push_back(i);
    DealModel model(seed);
    // Card i trades places with one at a drawn index up to i. The draws must come in the game's
    // own order, one for every card from the second on: six cards take five draws, with limits 2
    // to 6.
    for (size_t i = 1; i < cards.size(); ++i)
        std::swap(cards[i], cards[model.below(uint32_t(i + 1))]);
    return cards;
}

class MemoryGame : public FieldGameTest {
protected:
    Memory* play(uint32_t seed, int pairs, const std::wstring& columns) {
        // Unlike the maze's helper this one clears nothing, so a test that plays several games in
        // a loop empties the manager and the windows itself.
        loadAndStart(memoryTemplates(), memoryEntry(pairs, columns), L"M", seed);
        return dynamic_cast<Memory*>(manager().findByName(L"M"));
    }
    // The card the model puts at deal position i, as (pair, second copy).
    static int dealtAs(const Memory& game, const MemoryTeil& card) {
        // Pair ids don't start at a fixed number, so they are taken relative to the first
        // template. With ids 7, 8 and 9, the second card of pair 8 is 2 * 1 + 1 = 3. The game
        // needs at least one template.
        const int pair = card.m_pairId - game.getTemplates().front()->m_pairId;
        return 2 * pair + (card.m_isSecond ? 1 : 0);
    }
    void clickCell(int position, int columns, int rows) {
        // Positions run row by row: position 5 in four columns is column 1, row 1.
        fieldClick(cellMiddle(kMemoryField, position % columns, position / columns, columns, rows));
    }
};

} // namespace

TEST_F(MemoryGame, DealsAsTheDeckShuffleModelDoesRowByRow) {
    // Rows are the cards divided by the columns, rounded up: 6 cards in 4 columns take 2 rows, 8
    // cards in 3 take 3. Without SPALTEN there is one column, so 10 cards make 10 rows.
    struct Case {
        uint32_t seed;
        int pairs;
        const wchar_t* columns;
        int expectColumns, expectRows;
    } cases[] = {
        {1, 3, L" SPALTEN=\"4\"", 4, 2}, {42, 6, L" SPALTEN=\"4\"", 4, 3}, {12345, 8, L" SPALTEN=\"4\"", 4, 4},
        {777, 5, L"", 1, 10},            {9, 4, L" SPALTEN=\"3\"", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        manager().clear();
        gui().clear();
        Memory* game = play(c.seed, c.pairs, c.columns);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->getColumns(), c.expectColumns);
        EXPECT_EQ(game->getRows(), c.expectRows);
        const std::vector<int> model = memoryModelDeal(c.seed, c.pairs);
        ASSERT_EQ(game->getCards().size(), model.size());
        for (size_t i = 0; i < model.size(); ++i) {
            const MemoryTeil& card = *game->getCards()[i];
            EXPECT_EQ(dealtAs(*game, card), model[i]) << "position " << i;
            // Card rectangles are fractions of the field. In four columns and two rows, position 5
            // has its left at 1 / 4, its top at 1 / 2 and its bottom at 1.
            const float col = float(int(i) % c.expectColumns), row = float(int(i) / c.expectColumns);
            EXPECT_FLOAT_EQ(card.m_rect.left, col / float(c.expectColumns));
            EXPECT_FLOAT_EQ(card.m_rect.top, row / float(c.expectRows));
            EXPECT_FLOAT_EQ(card.m_rect.bottom, (row + 1.0f) / float(c.expectRows));
            EXPECT_FALSE(card.m_faceUp);
        }
        // Pair ids are new for every template and shared by its two cards.
        EXPECT_EQ(game->getTemplates().back()->m_pairId - game->getTemplates().front()->m_pairId, c.pairs - 1);
    }
}

TEST_F(MemoryGame, WonFromAKnownSeedWithAMissOnTheWay) {
    const uint32_t seed = 2024;
    Memory* game = play(seed, 3, L" SPALTEN=\"3\"");
    ASSERT_NE(game, nullptr);
    const std::vector<int> deal = memoryModelDeal(seed, 3);
    // Turns a card number of the model into its position on the field. Each number occurs once in
    // the deal, so a valid card is always found.
    auto where = [&](int card) { return int(std::find(deal.begin(), deal.end(), card) - deal.begin()); };
    // A miss: pair 0's first card, then pair 1's first card.
    clickCell(where(0), 3, 2);
    clickCell(where(0), 3, 2); // the same card again changes nothing
    ASSERT_NE(game->getFirst(), nullptr);
    EXPECT_EQ(game->getSecond(), nullptr);
    clickCell(where(2), 3, 2);
    // A miss counts as a move and a found pair as correct, never both: after the three pairs below
    // moves is still 1.
    EXPECT_EQ(m_steps.moves, 1);
    EXPECT_EQ(m_steps.correct, 0);
    EXPECT_FLOAT_EQ(game->getMismatchTimer(), 2.0f);
    EXPECT_TRUE(game->getFirst()->m_faceUp);
    EXPECT_TRUE(game->getSecond()->m_faceUp);
    frame(1.5);
    EXPECT_TRUE(game->getSecond()->m_faceUp) << "still shown within two seconds";
    // The next click turns the miss back and starts a new turn with its card.
    clickCell(where(1), 3, 2);
    ASSERT_NE(game->getFirst(), nullptr);
    EXPECT_EQ(dealtAs(*game, *game->getFirst()), 1);
    EXPECT_EQ(game->getSecond(), nullptr);
    int shownUp = 0;
    for (const MemoryTeil* c : game->getCards())
        shownUp += c->m_faceUp ? 1 : 0;
    // Both cards of the miss must be down again; the one left up is the card just clicked.
    EXPECT_EQ(shownUp, 1);
    clickCell(where(0), 3, 2);
    EXPECT_EQ(m_steps.correct, 1);
    EXPECT_EQ(game->getRemaining().size(), 4u);
    // Here the second copy is turned before the first, so the order within a pair must not matter.
    for (int pair : {1, 2}) {
        clickCell(where(2 * pair + 1), 3, 2);
        clickCell(where(2 * pair), 3, 2);
    }
    EXPECT_EQ(m_steps.correct, 3);
    EXPECT_EQ(m_steps.moves, 1);
    EXPECT_TRUE(game->isFinished(false));
    for (const MemoryTeil* c : game->getCards())
        EXPECT_TRUE(c->m_faceUp);
    clickCell(where(0), 3, 2); // ignored once solved
    EXPECT_EQ(m_steps.correct + m_steps.moves, 4);
    frame(0.5);
    EXPECT_TRUE(m_events.finishes.empty());
    frame(0.6);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    // Up to the win only the 1.5 seconds of the one frame have passed, so 60 - 1.5 = 58.5 are
    // left. The clicks take no time and the delay after the win doesn't count.
    EXPECT_NEAR(m_events.finishes[0].fraction, 58.5 / 60.0, 1e-5);
    EXPECT_FALSE(m_events.finishes[0].skipped);
}

TEST_F(MemoryGame, AMissTurnsBackAfterTwoSecondsAndAClickBesideTheCardsDoesNothing) {
    const uint32_t seed = 5;
    Memory* game = play(seed, 2, L" SPALTEN=\"4\"");
    ASSERT_NE(game, nullptr);
    const std::vector<int> deal = memoryModelDeal(seed, 2);
    auto where = [&](int card) { return int(std::find(deal.begin(), deal.end(), card) - deal.begin()); };
    // Cards 0 and 3 belong to pairs 0 and 1, so this is a miss.
    clickCell(where(0), 4, 1);
    clickCell(where(3), 4, 1);
    ASSERT_EQ(m_steps.moves, 1);
    // 1.9 seconds in all, just short of the two; the two further frames make 2.1, clear of any
    // rounding in the sum of tenths.
    frames(19, 0.1);
    EXPECT_NE(game->getFirst(), nullptr);
    frames(2, 0.1);
    EXPECT_EQ(game->getFirst(), nullptr);
    EXPECT_EQ(game->getSecond(), nullptr);
    for (const MemoryTeil* c : game->getCards())
        EXPECT_FALSE(c->m_faceUp);
    // Left of and above the field, which begins at (112, 84).
    fieldClick(D3DXVECTOR2(50.0f, 50.0f));
    EXPECT_EQ(game->getFirst(), nullptr);
    EXPECT_EQ(m_steps.moves + m_steps.correct, 1);
}

TEST_F(MemoryGame, TimeRunningOutOffersSkipAndTheGamePlaysOn) {
    const uint32_t seed = 11;
    Memory* game = play(seed, 2, L" SPALTEN=\"2\"");
    ASSERT_NE(game, nullptr);
    frames(62, 1.0);
    settle();
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    ASSERT_NE(manager().getSkipButton2(), nullptr);
    EXPECT_TRUE(manager().getSkipButton2()->getOptions().m_visible);
    EXPECT_TRUE(m_events.finishes.empty());
    const std::vector<int> deal = memoryModelDeal(seed, 2);
    auto where = [&](int card) { return int(std::find(deal.begin(), deal.end(), card) - deal.begin()); };
    // In this order cards 0 and 1 make the first pair and 2 and 3 the second, so four clicks win
    // without a miss.
    for (int card : {0, 1, 2, 3})
        clickCell(where(card), 2, 2);
    frames(2, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    // The game can still be won after the time is up, but nothing is left to score.
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

TEST_F(MemoryGame, ADefinitionWithoutPairsIsRefusedAndOnlySkipped) {
    loadAndStart(memoryTemplates(), memoryEntry(0, L" SPALTEN=\"3\""), L"M", 1);
    auto* game = dynamic_cast<Memory*>(manager().findByName(L"M"));
    ASSERT_NE(game, nullptr);
    // The game is still known by its name but gets no window, so the help screen is opened by hand
    // and its skip button ends the game.
    EXPECT_FALSE(game->isPlayable());
    EXPECT_EQ(game->getWindow(), nullptr);
    EXPECT_TRUE(game->getCards().empty());
    manager().showHelp(true, 0.0f);
    settle();
    clickWindow(L"MINISPIEL_H_SkipButton");
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_TRUE(m_events.finishes[0].skipped);
}

TEST_F(MemoryGame, ColumnsBelowOneLayTheCardsOutInOne) {
    for (const wchar_t* columns : {L" SPALTEN=\"0\"", L" SPALTEN=\"-3\""}) {
        manager().clear();
        gui().clear();
        Memory* game = play(3, 2, columns);
        ASSERT_NE(game, nullptr);
        // Two pairs are four cards, and in one column they need four rows. The columns divide the
        // card count and the positions, so zero must not get through.
        EXPECT_EQ(game->getColumns(), 1);
        EXPECT_EQ(game->getRows(), 4);
    }
}

TEST_F(MemoryGame, DrawsBacksAndTheTurnedFaceInItsCell) {
    controltest::prepare();
    Ostrel::guiQualityStencil() = false;
    // Each animation has its own solid colour under a name that memoryEntry writes, so a single
    // pixel tells a back from either face.
    fieldtest::addSolidAnimation(L"MEM_BACK", 0xFF0000FF);
    fieldtest::addSolidAnimation(L"MEM_FACE_0", 0xFFFF0000);
    fieldtest::addSolidAnimation(L"MEM_FACE_1", 0xFF00FF00);
    const uint32_t seed = 31;
    Memory* game = play(seed, 2, L" SPALTEN=\"2\"");
    ASSERT_NE(game, nullptr);
    const std::vector<int> deal = memoryModelDeal(seed, 2);
    const int pos = int(std::find(deal.begin(), deal.end(), 2) - deal.begin()); // pair 1's first card
    const D3DXVECTOR2 mid = cellMiddle(kMemoryField, pos % 2, pos / 2, 2, 2);
    testsupport::Image before = controltest::drawFrame();
    EXPECT_PIXEL(before, int(mid.x), int(mid.y), 0xFF0000FF) << "a back";
    fieldClick(mid);
    testsupport::Image after = controltest::drawFrame();
    EXPECT_PIXEL(after, int(mid.x), int(mid.y), 0xFF00FF00) << "the face of pair 1";
    // Any other position will do; the remainder wraps the last one round to the first, as 3 + 1
    // gives 0.
    const int other = (pos + 1) % 4;
    const D3DXVECTOR2 mid2 = cellMiddle(kMemoryField, other % 2, other / 2, 2, 2);
    EXPECT_PIXEL(after, int(mid2.x), int(mid2.y), 0xFF0000FF) << "the other cards stay down";
    // Cells reach their corners: just inside the other card's top-left corner is still its back.
    const D3DXVECTOR2 corner(kMemoryField.left + float(other % 2) * 400.0f + 3.0f,
                             kMemoryField.top + float(other / 2) * 300.0f + 3.0f);
    EXPECT_PIXEL(after, int(corner.x), int(corner.y), 0xFF0000FF);
}
