// The sliding puzzle played with a scripted mouse on the test clock: the
// deal against its own model, the gap walked onto the goal, a click on a
// tile without a gap beside it, the cool-down, the time running out, and
// definitions that cannot be played.

#include "FieldGameHarness.h"

#include "graphics2d/Texture2DAnimation.h"
#include "minigames/Schiebepuzzle.h"
#include "tests/gui/ControlTestUtil.h"

using namespace fieldtest;
using Solitaire::KachelTeil;
using Solitaire::Schiebepuzzle_leicht;

namespace {

// Screen pixels as left, top, right, bottom, matching the corner 212, 134 and size 600 by 500
// given in slideTemplates: 212 + 600 = 812 and 134 + 500 = 634. Clicks and pixel checks are
// computed from this rectangle, so the two must change together.
const FRECT kSlideField(212.0f, 134.0f, 812.0f, 634.0f);

std::wstring slideTemplates() {
    return fieldTemplates(L"SCHIEBEPUZZLE", 212, 134, 600, 500, minitest::timerBar(L"TIMER_BAR", 300, 20));
}

// size goes into the tag as raw attribute text and needs its own leading space, as in "
// SIZE=\"3\"". An empty string leaves the attribute out, for which the deal test expects a 4 by 4
// grid.
std::wstring slideEntry(int kinds, const std::wstring& size, bool goal = true, const std::wstring& timer = L"1") {
    std::wstring e =
        L"<R><MINISPIEL TYPE=\"SCHIEBEPUZZLE_REV\" NAME=\"S\" LSG_TIME=\"90\" TIMER=\"" + timer + L"\"" + size + L">";
    // Zero kinds give an entry without tiles, which the refusal test needs. addSlidePictures
    // registers SLIDE_0 to SLIDE_2, so a playable entry can have three kinds at most.
    for (int i = 0; i < kinds; ++i)
        e += L"<KACHEL_TEIL ANIMATION=\"SLIDE_" + std::to_wstring(i) + L"\"/>";
    if (goal)
        e += L"<ZIEL_TEIL ANIMATION=\"SLIDE_GOAL\"/>";
    return e + L"</MINISPIEL></R>";
}

// The model's deal: the kind of every cell (column by column; -1 for the
// gap), the gap and the goal.
struct SlideDeal {
    // A cell's index is column * rows + row: with 3 rows, column 2, row 1 is cell 7. The gap and
    // the goal use the same index.
    std::vector<int> kinds;
    int gap = 0;
    int goal = 0;
};

// Draws in the order the game is expected to: a kind for each cell, then the gap, then the goal.
// One draw more or less, or another order, would shift every later value for the same seed.
SlideDeal slideModelDeal(uint32_t seed, int kinds, int columns, int rows) {
    DealModel model(seed);
    SlideDeal d;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
            d.kinds.push_back(model.next() % kinds);
    const int cells = columns * rows;
    d.gap = model.next() % cells;
    // The goal is drawn again until it differs from the gap, so a deal never starts solved. This
    // needs at least two cells; with one it would never end.
    do
        d.goal = model.next() % cells;
    while (d.goal == d.gap);
    // Overwritten only now, since the gap's cell has used up a draw for its kind like the others.
    d.kinds[size_t(d.gap)] = -1;
    return d;
}

void addSlidePictures() {
    const D3DCOLOR colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 3; ++i)
        addSolidAnimation(L"SLIDE_" + std::to_wstring(i), colours[i]);
    addSolidAnimation(L"SLIDE_GOAL", 0xFFFFFFFF);
}

class SlidingPuzzle : public FieldGameTest {
protected:
    void SetUp() override {
        FieldGameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
        addSlidePictures();
    }
    // Null when no game of this type is found under the name, so the tests assert the result
    // before they use it.
    Schiebepuzzle_leicht* play(uint32_t seed, int kinds, const std::wstring& size, const std::wstring& timer = L"1") {
        loadAndStart(slideTemplates(), slideEntry(kinds, size, true, timer), L"S", seed);
        return dynamic_cast<Schiebepuzzle_leicht*>(manager().findByName(L"S"));
    }
    // Slides the tile at (c, r) by a click in the middle of its cell.
    void clickSlideCell(const Schiebepuzzle_leicht& game, int c, int r) {
        fieldClick(cellMiddle(kSlideField, c, r, game.getColumns(), game.getRows()));
    }
    // Reads the kind from the last character of the picture's name, SLIDE_2 giving 2, which works
    // for one-digit kinds only. No tile gives -1, the model's mark for the gap.
    static int kindOf(const KachelTeil* tile) {
        if (!tile)
            return -1;
        const std::wstring name = tile->m_animation->getName();
        return name.back() - L'0';
    }
};

} // namespace

TEST_F(SlidingPuzzle, DealsAsTheModelDoesColumnByColumn) {
    struct Case {
        uint32_t seed;
        int kinds;
        const wchar_t* size;
        int columns, rows;
    } cases[] = {
        {1, 3, L"", 4, 4}, {99, 2, L" SIZE=\"3\"", 3, 3}, {4242, 3, L" SIZE=\"5 2\"", 5, 2}, {7, 1, L" SIZE=\"2 1\"", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        // Each case loads its game under the same name S, so the one before must be gone before
        // findByName looks for it.
        manager().clear();
        gui().clear();
        Schiebepuzzle_leicht* game = play(c.seed, c.kinds, c.size);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->getColumns(), c.columns);
        ASSERT_EQ(game->getRows(), c.rows);
        const SlideDeal d = slideModelDeal(c.seed, c.kinds, c.columns, c.rows);
        EXPECT_EQ(game->getEmptyCell(), d.gap);
        EXPECT_EQ(game->getGoalCell(), d.goal);
        EXPECT_EQ(game->getTiles().size(), size_t(c.columns * c.rows - 1));
        // Moves on only at cells that hold a tile, so the list is compared in cell order with the
        // gap left out.
        size_t listed = 0;
        for (int col = 0; col < c.columns; ++col)
            for (int row = 0; row < c.rows; ++row) {
                const KachelTeil* tile = game->tileAt(col, row);
                EXPECT_EQ(kindOf(tile), d.kinds[size_t(col * c.rows + row)]) << col << "," << row;
                if (!tile)
                    continue;
                EXPECT_EQ(game->getTiles()[listed++], tile) << "the list keeps the cell order";
                // Positions are fractions of the field, not pixels: column 1 of 4 lies at 0.25.
                EXPECT_FLOAT_EQ(tile->m_position.m_value.x, float(col) / float(c.columns));
                EXPECT_FLOAT_EQ(tile->m_position.m_value.y, float(row) / float(c.rows));
            }
        const D3DXVECTOR2 goal = game->getGoalMarker()->m_position.m_value;
        // Turns the index back into a cell: with 5 columns and 2 rows, goal 7 is column 3, row 1,
        // so the marker lies at 0.6, 0.5.
        EXPECT_FLOAT_EQ(goal.x, float(d.goal / c.rows) / float(c.columns));
        EXPECT_FLOAT_EQ(goal.y, float(d.goal % c.rows) / float(c.rows));
        EXPECT_FALSE(game->isFinished(false));
    }
}

TEST_F(SlidingPuzzle, TheGapWalkedOntoTheGoalWinsAfterAWrongClickAndTheCooldown) {
    const uint32_t seed = 31337;
    Schiebepuzzle_leicht* game = play(seed, 3, L" SIZE=\"4 3\"");
    ASSERT_NE(game, nullptr);
    const SlideDeal d = slideModelDeal(seed, 3, 4, 3);
    // The grid has 4 columns of 3 rows, so dividing by 3 gives the column and the remainder the
    // row.
    int gc = d.gap / 3, gr = d.gap % 3;
    const int tc = d.goal / 3, tr = d.goal % 3;
    // A tile two cells or a diagonal away from the gap cannot slide.
    const int fc = gc >= 2 ? gc - 2 : gc + 2;
    // In the gap's row but two columns off. With four columns fc stays on the board: a gap in
    // column 3 gives 1, one in column 1 gives 3.
    clickSlideCell(*game, fc, gr);
    // A click that slides nothing still counts as a move; the correct count stays at 0 after both
    // wrong clicks.
    EXPECT_EQ(m_steps.moves, 1);
    EXPECT_EQ(game->getEmptyCell(), d.gap);
    const int dc = gc > 0 ? gc - 1 : gc + 1, dr = gr > 0 ? gr - 1 : gr + 1;
    clickSlideCell(*game, dc, dr);
    EXPECT_EQ(m_steps.moves, 2);
    EXPECT_EQ(m_steps.correct, 0);

    // Walk the gap: columns first, then rows; each step clicks the tile the gap goes to.
    int slides = 0;
    bool checkedCooldown = false;
    // From gap (0,0) to goal (2,1) the clicks go to (1,0), (2,0) and (2,1). Each is next to the
    // gap, so each must slide.
    while (gc != tc || gr != tr) {
        const int nc = gc != tc ? gc + (tc > gc ? 1 : -1) : gc;
        const int nr = gc != tc ? gr : gr + (tr > gr ? 1 : -1);
        // Fetched before the click, so the same object can be looked for in the gap's old cell
        // afterwards.
        KachelTeil* tile = game->tileAt(nc, nr);
        ASSERT_NE(tile, nullptr);
        clickSlideCell(*game, nc, nr);
        ++slides;
        EXPECT_EQ(game->tileAt(gc, gr), tile);
        EXPECT_EQ(game->getEmptyCell(), nc * 3 + nr);
        gc = nc;
        gr = nr;
        // Leaves before the cool-down check, because the slide that solves the puzzle sets none.
        if (gc == tc && gr == tr)
            break;
        EXPECT_FLOAT_EQ(game->getCooldown(), 0.5f);
        if (!checkedCooldown) {
            checkedCooldown = true;
            // Uses up 0.3 s of the half second, so the next click must be refused. The second 0.3
            // s below outlasts the rest and lets the walk go on.
            frame(0.3);
            // Too soon: the next tile stays where it is.
            const int c2 = gc != tc ? gc + (tc > gc ? 1 : -1) : gc;
            const int r2 = gc != tc ? gr : gr + (tr > gr ? 1 : -1);
            clickSlideCell(*game, c2, r2);
            EXPECT_EQ(game->getEmptyCell(), gc * 3 + gr);
            frame(0.3);
            // The slid tile is still on its way (1 s a cell).
            EXPECT_LT(tile->m_position.m_progress, 1.0f);
        } else {
            frame(0.6);
        }
    }
    // Fails if a changed seed puts the goal right beside the gap, where the loop would end before
    // the cool-down was tested.
    EXPECT_TRUE(checkedCooldown) << "the seed gives a walk of two slides or more";
    EXPECT_EQ(m_steps.correct, slides);
    EXPECT_TRUE(game->isFinished(false));
    EXPECT_EQ(game->getCooldown() > 0.0f, false) << "the solving slide sets no cool-down";
    // The finish is reported with a delay: not yet after 0.5 s, but there once 1.1 s have passed.
    frame(0.5);
    EXPECT_TRUE(m_events.finishes.empty());
    frame(0.6);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_FALSE(m_events.finishes[0].skipped);
    EXPECT_GT(m_events.finishes[0].fraction, 0.9f);
}

TEST_F(SlidingPuzzle, TimeRunningOutOffersSkipAndEndsNothing) {
    Schiebepuzzle_leicht* game = play(8, 2, L" SIZE=\"3\"");
    ASSERT_NE(game, nullptr);
    // 92 steps of one second outlast the 90 s of LSG_TIME; the time left must then read exactly 0,
    // not below.
    frames(92, 1.0);
    settle();
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    EXPECT_TRUE(manager().getSkipButton2()->getOptions().m_visible);
    EXPECT_TRUE(m_events.finishes.empty());
    click(*manager().getSkipButton2());
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_TRUE(m_events.finishes[0].skipped);
}

// A refused definition still leaves a game that can be found and started, but it has no window and
// no tiles, and the skip button is its way to a finish.
TEST_F(SlidingPuzzle, DefinitionsWithoutAPuzzleAreRefusedAndOnlySkipped) {
    struct Case {
        const char* what;
        int kinds;
        const wchar_t* size;
    } cases[] = {
        {"no tile", 0, L" SIZE=\"3\""}, {"one cell", 2, L" SIZE=\"1\""}, {"no columns", 2, L" SIZE=\"0 4\""},
        {"negative rows", 2, L" SIZE=\"3 -2\""}, {"a grid beyond any screen", 2, L" SIZE=\"100000\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        // Emptied for each case, since exactly one finish is expected below.
        m_events.finishes.clear();
        Solitaire::seedMinispielRandom(1);
        loadGames(slideTemplates(), slideEntry(c.kinds, c.size));
        auto* game = dynamic_cast<Schiebepuzzle_leicht*>(manager().findByName(L"S"));
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->isPlayable());
        EXPECT_EQ(game->getWindow(), nullptr);
        EXPECT_TRUE(game->getTiles().empty());
        ASSERT_TRUE(start(L"S"));
        clickWindow(L"MINISPIEL_H_SkipButton");
        ASSERT_EQ(m_events.finishes.size(), 1u);
        EXPECT_TRUE(m_events.finishes[0].skipped);
    }
}

TEST_F(SlidingPuzzle, DrawsTilesOverTheGoalMarkerWhichShowsThroughTheGap) {
    const uint32_t seed = 21;
    Schiebepuzzle_leicht* game = play(seed, 3, L" SIZE=\"3 2\"", L"30");
    ASSERT_NE(game, nullptr);
    const SlideDeal d = slideModelDeal(seed, 3, 3, 2);
    // Must keep the order of addSlidePictures, as the dealt kind is the index.
    const D3DCOLOR colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    testsupport::Image shot = controltest::drawFrame();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) {
            const int cell = c * 2 + r;
            const D3DXVECTOR2 mid = cellMiddle(kSlideField, c, r, 3, 2);
            if (cell == d.gap)
                continue;
            // The goal's cell is checked too: its tile's colour must show there, not the white of
            // the marker beneath.
            EXPECT_PIXEL(shot, int(mid.x), int(mid.y), colours[d.kinds[size_t(cell)]]) << "cell " << cell;
        }
    // Walk the gap onto the goal: the marker shows in the gap at the end.
    int gc = d.gap / 2, gr = d.gap % 2;
    const int tc = d.goal / 2, tr = d.goal % 2;
    while (gc != tc || gr != tr) {
        const int nc = gc != tc ? gc + (tc > gc ? 1 : -1) : gc;
        const int nr = gc != tc ? gr : gr + (tr > gr ? 1 : -1);
        clickSlideCell(*game, nc, nr);
        gc = nc;
        gr = nr;
        // Outlasts the cool-down of 0.5 s, so the next click is taken.
        frame(0.6);
    }
    frames(3, 0.5); // the last tile arrives
    testsupport::Image solved = controltest::drawFrame();
    const D3DXVECTOR2 goal = cellMiddle(kSlideField, tc, tr, 3, 2);
    // No tile is white, so a white pixel here can only be the marker.
    EXPECT_PIXEL(solved, int(goal.x), int(goal.y), 0xFFFFFFFF) << "the goal marker in the gap";
}
