// The shifting labyrinth: the path test on hand-made boards, the new board
// against its own model of the deal (pushes included), pushes and turns of
// the spare with a scripted mouse, a win from a known seed, the time running
// out, and definitions that cannot be played or never leave a joined board.

#include "FieldGameHarness.h"

#include "minigames/Labyrinth.h"
#include "tests/gui/ControlTestUtil.h"

#include <array>
#include <cmath>
#include <sstream>

using namespace fieldtest;
using Solitaire::Labyrinth;
using Solitaire::LabyrinthCell;
using Solitaire::LabyrinthTile;

namespace {

// The same rectangle that mazeTemplates gives as left 112, top 84, width 800 and height 600, so
// right is 912 and bottom 684. mazeCell turns cells into pixels with it, so changing one without
// the other sends the scripted clicks to the wrong cells.
const FRECT kMazeField(112.0f, 84.0f, 912.0f, 684.0f);

std::wstring mazeTemplates() {
    return fieldTemplates(L"LABYRINTH", 112, 84, 800, 600, minitest::timerBar(L"TIMER_BAR", 300, 20), true);
}

// Tiles: kind list "sides|prop" (sides as OFFENE_SEITEN); the entrance opens to the bottom.
std::wstring mazeEntry(const std::wstring& size, const std::vector<std::wstring>& kinds,
                       const std::wstring& markers = L"EINGANG START ZIEL", const std::wstring& timer = L"1") {
    // size goes straight after the closing quote of TIMER, so a caller passes the whole attribute
    // with its leading space, as in " SIZE=\"3\"". An empty string leaves SIZE out, and the set-up
    // test then expects a board of 4 by 4.
    std::wstring e = L"<R><MINISPIEL TYPE=\"LABYRINTH\" NAME=\"L\" LSG_TIME=\"120\" TIMER=\"" + timer + L"\"" + size +
                     L">";
    for (const std::wstring& k : kinds) {
        const size_t bar = k.find(L'|');
        // Without a bar substr(0, npos) takes the whole spec as the sides and no PROP is written,
        // which the model counts as a share of 1.
        e += L"<TILE OFFENE_SEITEN=\"" + k.substr(0, bar) + L"\" ANIMATION=\"MAZE_TILE\"" +
             (bar == std::wstring::npos ? L"" : L" PROP=\"" + k.substr(bar + 1) + L"\"") + L"/>";
    }
    // A marker whose name is missing from the list gets no element at all; the test of refused
    // definitions uses this to leave out one part at a time.
    for (const wchar_t* m : {L"EINGANG", L"START", L"ZIEL"})
        if (markers.find(m) != std::wstring::npos)
            e += std::wstring(L"<") + m + L" OFFENE_SEITEN=\"0 0 1 0\" ANIMATION=\"MAZE_MARK\"/>";
    return e + L"</MINISPIEL></R>";
}

using Sides = std::array<bool, 4>; // top, right, bottom, left

// Each value read also fills the sides after it, and a later value overwrites them, so a short
// list repeats its last value: "1" opens all four sides, "0 1" closes the top and opens the other
// three. An empty spec leaves the four sides closed.
Sides sidesOf(const std::wstring& spec) {
    Sides s{false, false, false, false};
    std::wstringstream in(spec);
    int v = 0;
    for (int k = 0; k < 4 && (in >> v); ++k)
        for (int j = k; j < 4; ++j)
            s[size_t(j)] = v != 0;
    return s;
}

// Each side takes the state of the one before it in clockwise order, the top taking the left's. A
// bend open at top and right, {1,1,0,0}, becomes {0,1,1,0}, open at right and bottom.
Sides turnedClockwise(const Sides& s) {
    return Sides{s[3], s[0], s[1], s[2]};
}

// The whole set-up of a board as its own model: the pool drawn by shares,
// the deal, start and goal, and the pushes while start and goal are joined.
struct MazeModel {
    int C, R;
    std::vector<Sides> tiles;            // by pool index
    std::vector<std::vector<int>> board; // [column][row] pool index, -1 for none (0 .. C+1, 0 .. R+1)
    // Pool index of the one tile not on the board; push swaps it with the tile that falls out at
    // the far end, so board and spare together hold each index once.
    int spare = -1;
    LabyrinthCell start, goal;
    // One stream feeds the whole set-up, so the number and order of draws are part of the model:
    // one draw more or less anywhere changes everything dealt after it.
    DealModel rng;

    // Draws come in this order: a kind for each of the C * R + 1 tiles, then for each cell a pool
    // position and a number of quarter turns, then the start, the goal (repeated until it fits)
    // and lastly the pushes. The comparison with the game rests on that order.
    MazeModel(uint32_t seed, int columns, int rows, const std::vector<std::wstring>& kinds)
        : C(columns), R(rows), rng(seed) {
        std::vector<float> shares;
        float total = 0.0f;
        for (const std::wstring& k : kinds) {
            const size_t bar = k.find(L'|');
            const float p = bar == std::wstring::npos ? 1.0f : std::stof(k.substr(bar + 1));
            shares.push_back(p);
            total += p;
        }
        std::vector<float> thresholds;
        float run = 0.0f;
        for (float p : shares) {
            // Running sums scaled to end at 1. The mixed kinds with shares 2, 1 and 1 give 0.5,
            // 0.75 and 1.0.
            run += p;
            thresholds.push_back(run / total);
        }
        for (int i = 0; i < C * R + 1; ++i) {
            // A draw of 0 makes x exactly 1, which no threshold exceeds, so kind stays 0 and the
            // first kind is taken, whatever its share. With thresholds 0.5, 0.75 and 1.0 an x of
            // 0.6 picks the second kind.
            const float x = float(1.0 - double(rng.next()) / 32767.0);
            size_t kind = 0;
            for (size_t k = 0; k < thresholds.size(); ++k)
                if (thresholds[k] > x) {
                    kind = k;
                    break;
                }
            tiles.push_back(sidesOf(kinds[kind].substr(0, kinds[kind].find(L'|'))));
        }
        // The board carries a ring of -1 around the cells, so that columns and rows count from 1
        // and the markers' places have coordinates of their own.
        board.assign(size_t(C + 2), std::vector<int>(size_t(R + 2), -1));
        std::vector<int> pool;
        for (int i = 0; i < C * R + 1; ++i)
            pool.push_back(i);
        // Column by column, top to bottom; walking the rows first would hand the same draws to
        // other cells.
        for (int c = 1; c <= C; ++c)
            for (int r = 1; r <= R; ++r) {
                // The draw is a position in what is left of the pool, not a tile number. The pool
                // holds one tile more than there are cells, so it is never empty here and the
                // modulus never zero.
                const size_t index = size_t(rng.next()) % pool.size();
                const int id = pool[index];
                board[size_t(c)][size_t(r)] = id;
                // The count is drawn once, when the loop starts, and gives 0 to 3 quarter turns.
                // The draw is spent even when it comes to no turn.
                for (int t = rng.next() % 4; t > 0; --t)
                    tiles[size_t(id)] = turnedClockwise(tiles[size_t(id)]);
                // erase keeps the order of the remaining tiles. Moving the last one into the gap
                // would be quicker, but later positions would then name other tiles.
                pool.erase(pool.begin() + std::ptrdiff_t(index));
            }
        // The tile left over becomes the spare and keeps the sides of its kind, as no turn is
        // drawn for it.
        spare = pool.front();
        const int P = 2 * (C + R);
        const int s = rng.next() % P;
        start = border(s);
        const int M = std::max(C, R);
        int g;
        LabyrinthCell gc;
        do {
            const double u = double(rng.next()) / 32767.0;
            // Half way round the border from the start (C + R places on), shifted by up to M
            // places either way. On a 3 by 3 board with s = 0, u = 0.25 gives trunc(1.5) = 1 and g
            // = 7, the bottom marker of column 2. u = 0.5 gives g = 6, in the start's own column,
            // and is drawn again.
            g = (int(std::trunc(double(M) - u * 2.0 * double(M))) + C + R + s + P) % P;
            gc = border(g);
        } while (g == s || gc.column == start.column || gc.row == start.row);
        goal = gc;
        // joined() is asked before each push, so a board that starts out separated spends no draw
        // here. The limit of 200 ends the loop for tile sets that no push can separate, such as
        // one of fully open tiles.
        for (int pushes = 0; pushes < 200 && joined(); ++pushes) {
            const LabyrinthCell b = border(rng.next() % P);
            push(b.column, b.row);
        }
    }

    // Numbers the markers without the corners: the top from left to right, the right side
    // downwards, the bottom from left to right, the left side downwards. On a 4 by 4 board 0 is
    // {1, 0}, 4 is {5, 1}, 8 is {1, 5} and 12 is {0, 1}. k must lie in 0 .. 2 * (C + R) - 1.
    LabyrinthCell border(int k) const {
        if (k < C)
            return {k + 1, 0};
        if (k < C + R)
            return {C + 1, k - C + 1};
        if (k < 2 * C + R)
            return {k - C - R + 1, R + 1};
        return {0, k - 2 * C - R + 1};
    }
    // Open sides of a cell: board tiles as they lie, markers open inwards.
    Sides sidesAt(int c, int r) const {
        if (c >= 1 && c <= C && r >= 1 && r <= R)
            return tiles[size_t(board[size_t(c)][size_t(r)])];
        Sides none{false, false, false, false};
        const bool top = r == 0, bottom = r == R + 1, left = c == 0, right = c == C + 1;
        // True for corners, which lie on two edges at once, and for cells off the ring, which lie
        // on none; both stay closed.
        if ((top || bottom) == (left || right))
            return none;
        if (top)
            none[2] = true;
        else if (bottom)
            none[0] = true;
        else if (left)
            none[1] = true;
        else
            none[3] = true;
        return none;
    }
    // A flood fill from the start over cells whose touching sides are both open. Every marker
    // place on the ring counts as open inwards, not just start and goal, yet that makes no
    // shortcut: the fill can leave such a place only by the tile it came from.
    bool joined() const {
        std::vector<std::vector<bool>> seen(size_t(C + 2), std::vector<bool>(size_t(R + 2), false));
        std::vector<LabyrinthCell> todo{start};
        seen[size_t(start.column)][size_t(start.row)] = true;
        // Same order as Sides (top, right, bottom, left), so side indexes both the step and the
        // open side, and (side + 2) % 4 is the side facing it in the neighbour.
        const int dc[4] = {0, 1, 0, -1}, dr[4] = {-1, 0, 1, 0};
        while (!todo.empty()) {
            const LabyrinthCell at = todo.back();
            todo.pop_back();
            for (int side = 0; side < 4; ++side) {
                const int nc = at.column + dc[side], nr = at.row + dr[side];
                if (nc < 0 || nr < 0 || nc > C + 1 || nr > R + 1 || seen[size_t(nc)][size_t(nr)])
                    continue;
                if (sidesAt(at.column, at.row)[size_t(side)] && sidesAt(nc, nr)[size_t((side + 2) % 4)]) {
                    seen[size_t(nc)][size_t(nr)] = true;
                    todo.push_back({nc, nr});
                }
            }
        }
        return seen[size_t(goal.column)][size_t(goal.row)];
    }
    // c and r name a border cell, not a corner. The line collects pointers from the entry side to
    // the far end, so one shift serves the four directions.
    void push(int c, int r) {
        std::vector<int*> line; // the cells in the direction of the push
        if (c == 0)
            for (int k = 1; k <= C; ++k)
                line.push_back(&board[size_t(k)][size_t(r)]);
        else if (c == C + 1)
            for (int k = C; k >= 1; --k)
                line.push_back(&board[size_t(k)][size_t(r)]);
        else if (r == 0)
            for (int k = 1; k <= R; ++k)
                line.push_back(&board[size_t(c)][size_t(k)]);
        else
            for (int k = R; k >= 1; --k)
                line.push_back(&board[size_t(c)][size_t(k)]);
        const int out = *line.back();
        // Runs from the far end back, so that each tile is copied on before its cell is
        // overwritten. A line a b c d with spare s becomes s a b c, and d, saved beforehand, is
        // the new spare. With a single cell the loop does nothing and the two tiles just change
        // places.
        for (size_t i = line.size() - 1; i > 0; --i)
            *line[i] = *line[i - 1];
        *line[0] = spare;
        spare = out;
    }
};

// Straight, bend and a three-sided tile closed at the top, dealt in shares of 2 : 1 : 1.
const std::vector<std::wstring> kMixedKinds = {L"1 0 1 0|2", L"1 1 0 0|1", L"0 1|1"};

class ShiftingLabyrinth : public FieldGameTest {
protected:
    void SetUp() override {
        FieldGameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
        // The names match the ANIMATION attributes mazeEntry writes. Green tiles and blue markers
        // let the drawing test tell by one pixel what lies in a cell.
        addSolidAnimation(L"MAZE_TILE", 0xFF00FF00);
        addSolidAnimation(L"MAZE_MARK", 0xFF0000FF);
    }
    // Gives null when no game of that name exists or it is of another class, so callers assert on
    // the result before using it.
    Labyrinth* play(uint32_t seed, const std::wstring& size, const std::vector<std::wstring>& kinds,
                    const std::wstring& timer = L"1") {
        loadAndStart(mazeTemplates(), mazeEntry(size, kinds, L"EINGANG START ZIEL", timer), L"L", seed);
        return dynamic_cast<Labyrinth*>(manager().findByName(L"L"));
    }
    // The middle of a cell of the bordered grid on the field (C + 3 by R + 2 cells, from column -1).
    static D3DXVECTOR2 mazeCell(const Labyrinth& game, float column, float row) {
        // On a board of 4 columns a cell is 800 / 7 pixels wide and 600 / 6 = 100 high. The extra
        // column -1 at the left is half a cell from the field's edge, hence the 1.5, and row 0 has
        // its middle at y = 84 + 50 = 134.
        const float cw = (kMazeField.right - kMazeField.left) / float(game.getColumns() + 3);
        const float ch = (kMazeField.bottom - kMazeField.top) / float(game.getRows() + 2);
        return D3DXVECTOR2(kMazeField.left + (column + 1.5f) * cw, kMazeField.top + (row + 0.5f) * ch);
    }
    static Sides sidesOfTile(const LabyrinthTile& t) {
        return Sides{t.m_openSides[0], t.m_openSides[1], t.m_openSides[2], t.m_openSides[3]};
    }
    // A tile that is not in the pool gives the pool's size, which equals no index of the model, so
    // the comparison fails instead of passing by chance.
    static int poolIndex(const Labyrinth& game, const LabyrinthTile* t) {
        const auto& tiles = game.getTiles();
        return int(std::find(tiles.begin(), tiles.end(), t) - tiles.begin());
    }
};

} // namespace

TEST_F(ShiftingLabyrinth, ThePathTestOnHandMadeBoards) {
    // A 3 x 3 board of closed tiles, opened cell by cell for each case.
    Labyrinth* game = play(1, L" SIZE=\"3\"", {L"0"});
    ASSERT_NE(game, nullptr);
    struct Open {
        int c, r;
        const wchar_t* sides; // OFFENE_SEITEN form
    };
    struct Case {
        const char* what;
        std::vector<Open> open;
        LabyrinthCell start, goal;
        bool joined;
    } cases[] = {
        {"a straight column", {{1, 1, L"1 0 1 0"}, {1, 2, L"1 0 1 0"}, {1, 3, L"1 0 1 0"}}, {1, 0}, {1, 4}, true},
        {"the column broken in the middle", {{1, 1, L"1 0 1 0"}, {1, 2, L"0 1 0 1"}, {1, 3, L"1 0 1 0"}}, {1, 0},
         {1, 4}, false},
        {"a bend from the left side to the bottom",
         {{1, 2, L"0 1 0 1"}, {2, 2, L"0 0 1 1"}, {2, 3, L"1 0 1 0"}},
         {0, 2},
         {2, 4},
         true},
        {"one tile joins two markers beside a corner", {{1, 1, L"1 0 0 1"}}, {0, 1}, {1, 0}, true},
        {"a loop that does not reach the goal",
         {{1, 1, L"1 1 1 0"}, {2, 1, L"0 0 1 1"}, {1, 2, L"1 1 0 0"}, {2, 2, L"1 0 0 1"}},
         {1, 0},
         {3, 4},
         false},
        {"a loop with a way out to the goal",
         {{1, 1, L"1 1 1 0"}, {2, 1, L"0 0 1 1"}, {1, 2, L"1 1 0 0"}, {2, 2, L"1 1 1 1"}, {3, 2, L"0 0 1 1"},
          {3, 3, L"1 0 1 0"}},
         {1, 0},
         {3, 4},
         true},
        {"open tiles facing a closed one", {{1, 1, L"1 0 1 0"}, {1, 2, L"0"}, {1, 3, L"1"}}, {1, 0}, {1, 4}, false},
        {"two markers side by side on the ring", {}, {1, 0}, {2, 0}, false},
        {"a start outside the grid", {{1, 1, L"1"}}, {-1, 0}, {1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int col = 1; col <= 3; ++col)
            for (int row = 1; row <= 3; ++row) {
                LabyrinthTile* t = game->tileAt(col, row);
                ASSERT_NE(t, nullptr);
                // The cases share one board, so the sides opened for the case before must be
                // closed again first.
                std::fill(std::begin(t->m_openSides), std::end(t->m_openSides), false);
            }
        for (const Open& o : c.open) {
            const Sides s = sidesOf(o.sides);
            std::copy(s.begin(), s.end(), game->tileAt(o.c, o.r)->m_openSides);
        }
        EXPECT_EQ(game->isPathComplete(c.start, c.goal), c.joined);
        // A path reads the same from both ends. For the start outside the grid this also tries the
        // outside cell as the goal.
        EXPECT_EQ(game->isPathComplete(c.goal, c.start), c.joined && c.start.column >= 0) << "backwards";
    }
}

TEST_F(ShiftingLabyrinth, SetsUpItsBoardAsTheModelDoes) {
    struct Case {
        uint32_t seed;
        const wchar_t* size;
        int columns, rows;
        std::vector<std::wstring> kinds;
    } cases[] = {
        {1, L"", 4, 4, kMixedKinds},
        {987, L" SIZE=\"5\"", 5, 5, kMixedKinds},
        {31, L" SIZE=\"6 3\"", 6, 3, kMixedKinds},
        {4096, L" SIZE=\"3\"", 3, 3, {L"1|2", L"1 0 1 0|1", L"1 1 0 0|1"}}, // mostly open: pushes at the set-up
        {55, L" SIZE=\"2 4\"", 2, 4, {L"1 1 0 0|0", L"1 0 1 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        // Each case loads a game with the same name, L, so the one before must be gone for
        // findByName to return the new one.
        manager().clear();
        gui().clear();
        Labyrinth* game = play(c.seed, c.size, c.kinds);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->getColumns(), c.columns);
        ASSERT_EQ(game->getRows(), c.rows);
        const MazeModel model(c.seed, c.columns, c.rows, c.kinds);
        // Asserted rather than expected, since the pool indices compared below mean the same tile
        // only if both pools have the same size.
        ASSERT_EQ(game->getTiles().size(), model.tiles.size());
        EXPECT_EQ(game->getBorderTiles().size(), size_t(2 * (c.columns + c.rows)));
        EXPECT_EQ(game->getStartCell(), model.start);
        EXPECT_EQ(game->getGoalCell(), model.goal);
        EXPECT_NE(game->getStartCell().column, game->getGoalCell().column);
        EXPECT_NE(game->getStartCell().row, game->getGoalCell().row);
        EXPECT_EQ(poolIndex(*game, game->getSpare()), model.spare);
        for (int col = 1; col <= c.columns; ++col)
            for (int row = 1; row <= c.rows; ++row) {
                const LabyrinthTile* t = game->tileAt(col, row);
                ASSERT_NE(t, nullptr);
                const int id = model.board[size_t(col)][size_t(row)];
                EXPECT_EQ(poolIndex(*game, t), id) << col << "," << row;
                EXPECT_EQ(sidesOfTile(*t), model.tiles[size_t(id)]) << col << "," << row;
            }
        EXPECT_FALSE(game->isPathComplete(game->getStartCell(), game->getGoalCell()));
        EXPECT_FALSE(game->isFinished(false));
    }
}

TEST_F(ShiftingLabyrinth, MarkersPushTheSpareInAndClicksElsewhereTurnIt) {
    Labyrinth* game = play(77, L" SIZE=\"4\"", kMixedKinds);
    ASSERT_NE(game, nullptr);
    // One and a half seconds, longer than a slide takes, so that the later position checks start
    // from a spare at rest.
    frames(15, 0.1); // the spare reaches its place
    // Left and right clicks beside the markers turn the spare.
    LabyrinthTile* spare = game->getSpare();
    const Sides before = sidesOfTile(*spare);
    // The end value of the angle is compared, not the current one, because no frames are run here
    // to let the turns finish.
    const float endBefore = spare->m_angle.m_end;
    fieldClick(mazeCell(*game, 0, 0)); // a corner
    EXPECT_EQ(sidesOfTile(*spare), turnedClockwise(before));
    fieldClick(mazeCell(*game, 2, 2)); // inside the board
    fieldRightClick(mazeCell(*game, -1, 0));
    EXPECT_EQ(sidesOfTile(*spare), turnedClockwise(before));
    EXPECT_FLOAT_EQ(spare->m_angle.m_end, endBefore + 90.0f) << "two turns clockwise, one back";
    EXPECT_EQ(m_steps.correct, 3);

    // The top marker of column 2 pushes the column down.
    std::vector<LabyrinthTile*> column;
    // Noted before the push, since tileAt gives the new occupants afterwards: the tile noted for
    // row r - 1 is then expected in row r.
    for (int r = 1; r <= 4; ++r)
        column.push_back(game->tileAt(2, r));
    fieldClick(mazeCell(*game, 2, 0));
    EXPECT_EQ(m_steps.correct, 4);
    EXPECT_EQ(game->tileAt(2, 1), spare);
    for (int r = 2; r <= 4; ++r)
        EXPECT_EQ(game->tileAt(2, r), column[size_t(r - 2)]);
    EXPECT_EQ(game->getSpare(), column[3]);
    // Half a second in, the top tile is half way from row 1 to row 2, at 1.5. The old spare at x =
    // 0.5 is half way between column -1 and column 2, so it covers its longer way in the same
    // second.
    frame(0.5);
    EXPECT_NEAR(column[0]->m_position.m_value.y, 1.5f, 1e-4f) << "a cell a second";
    EXPECT_NEAR(spare->m_position.m_value.x, 0.5f, 1e-4f) << "the old spare slides in from its place";
    frame(0.6);
    EXPECT_FLOAT_EQ(column[3]->m_position.m_value.x, game->getSpareHome().x);
    EXPECT_FLOAT_EQ(column[3]->m_position.m_value.y, game->getSpareHome().y);
    // The right marker of row 3 pushes the row to the left.
    std::vector<LabyrinthTile*> row;
    for (int c = 1; c <= 4; ++c)
        row.push_back(game->tileAt(c, 3));
    LabyrinthTile* incoming = game->getSpare();
    fieldClick(mazeCell(*game, 5, 3));
    EXPECT_EQ(game->tileAt(4, 3), incoming);
    // The row moves one cell left, so cell c holds what was in c + 1, which is row[c] counted from
    // 0.
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(game->tileAt(c, 3), row[size_t(c)]);
    EXPECT_EQ(game->getSpare(), row[0]);
}

TEST_F(ShiftingLabyrinth, WonFromAKnownSeedByPushingTheOpenTileIn) {
    // One cell: a closed tile on the board, the open one as the spare; the
    // model finds a seed that deals them so.
    const std::vector<std::wstring> kinds = {L"1", L"0"};
    const Sides open{true, true, true, true};
    uint32_t seed = 1;
    for (; seed < 200; ++seed) {
        const MazeModel m(seed, 1, 1, kinds);
        // Full and closed tiles look the same after any turn, so the sides tell which tile lies
        // where, however the deal turned them and whether or not the set-up pushed.
        if (m.tiles[size_t(m.spare)] == open && m.tiles[size_t(m.board[1][1])] != open)
            break;
    }
    ASSERT_LT(seed, 200u);
    Labyrinth* game = play(seed, L" SIZE=\"1\"", kinds);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->isFinished(false));
    ASSERT_EQ(sidesOfTile(*game->tileAt(1, 1)), (Sides{false, false, false, false}));
    // {2, 2} is a corner of the bordered grid of a single cell, so the click turns the spare. It
    // counts as a step, which is why the winning push below brings the count to 2.
    fieldRightClick(mazeCell(*game, 2, 2)); // a turn changes nothing on the board
    EXPECT_FALSE(game->isFinished(false));
    const LabyrinthCell start = game->getStartCell();
    // The push brings the open tile into the only cell, which touches both the start and the goal
    // marker and so joins them.
    fieldClick(mazeCell(*game, float(start.column), float(start.row)));
    EXPECT_TRUE(game->isFinished(false));
    EXPECT_EQ(m_steps.correct, 2);
    fieldClick(mazeCell(*game, float(start.column), float(start.row)));
    EXPECT_EQ(m_steps.correct, 2) << "clicks after the win change nothing";
    frame(1.1);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_FALSE(m_events.finishes[0].skipped);
    EXPECT_GT(m_events.finishes[0].fraction, 0.99f);
}

TEST_F(ShiftingLabyrinth, TimeRunningOutOffersSkipAndEndsNothing) {
    Labyrinth* game = play(9, L" SIZE=\"3\"", kMixedKinds);
    ASSERT_NE(game, nullptr);
    // 121 seconds against the LSG_TIME of 120 that mazeEntry writes.
    frames(121, 1.0);
    settle();
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    EXPECT_TRUE(manager().getSkipButton2()->getOptions().m_visible);
    EXPECT_TRUE(m_events.finishes.empty());
}

TEST_F(ShiftingLabyrinth, DefinitionsWithoutTheirPartsAreRefusedAndOnlySkipped) {
    struct Case {
        const char* what;
        const wchar_t* size;
        std::vector<std::wstring> kinds;
        const wchar_t* markers;
    } cases[] = {
        {"no tile", L" SIZE=\"3\"", {}, L"EINGANG START ZIEL"},
        {"no entrance", L" SIZE=\"3\"", kMixedKinds, L"START ZIEL"},
        {"no start", L" SIZE=\"3\"", kMixedKinds, L"EINGANG ZIEL"},
        {"no goal", L" SIZE=\"3\"", kMixedKinds, L"EINGANG START"},
        {"no cells", L" SIZE=\"0\"", kMixedKinds, L"EINGANG START ZIEL"},
        {"a board beyond any screen", L" SIZE=\"4 900\"", kMixedKinds, L"EINGANG START ZIEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        // Each case expects exactly one finish, its own skip, so the one reported by the case
        // before must not be counted.
        m_events.finishes.clear();
        loadGames(mazeTemplates(), mazeEntry(c.size, c.kinds, c.markers));
        auto* game = dynamic_cast<Labyrinth*>(manager().findByName(L"L"));
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->isPlayable());
        EXPECT_EQ(game->getWindow(), nullptr);
        EXPECT_TRUE(game->getTiles().empty());
        // A refused game can still be started; it has no window or tiles, and the skip button is
        // how the test ends it.
        ASSERT_TRUE(start(L"L"));
        clickWindow(L"MINISPIEL_H_SkipButton");
        ASSERT_EQ(m_events.finishes.size(), 1u);
        EXPECT_TRUE(m_events.finishes[0].skipped);
    }
}

// With fully open tiles start and goal are joined after any push, so the set-up has to give up
// separating them. The complete path does not count as a win until the player has pushed:
// isFinished stays false before the first click and is true after it.
TEST_F(ShiftingLabyrinth, ATileSetThatAlwaysJoinsEndsItsSetUpAndTheFirstPushWins) {
    Labyrinth* game = play(12, L" SIZE=\"3\"", {L"1"});
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->isPathComplete(game->getStartCell(), game->getGoalCell()));
    EXPECT_FALSE(game->isFinished(false));
    fieldClick(mazeCell(*game, 2, 0));
    EXPECT_TRUE(game->isFinished(false));
}

TEST_F(ShiftingLabyrinth, DrawsMarkersBoardAndSpareInTheirCells) {
    Labyrinth* game = play(21, L" SIZE=\"3\"", kMixedKinds, L"30");
    ASSERT_NE(game, nullptr);
    frames(12, 0.1);
    testsupport::Image shot = controltest::drawFrame();
    const D3DXVECTOR2 marker = mazeCell(*game, 2, 0);
    const D3DXVECTOR2 board = mazeCell(*game, 2, 2);
    // getSpareHome is in cell units like the markers and the board, so the same conversion to
    // pixels serves for it.
    const D3DXVECTOR2 spare = mazeCell(*game, game->getSpareHome().x, game->getSpareHome().y);
    const D3DXVECTOR2 corner = mazeCell(*game, 0, 0);
    EXPECT_PIXEL(shot, int(marker.x), int(marker.y), 0xFF0000FF);
    EXPECT_PIXEL(shot, int(board.x), int(board.y), 0xFF00FF00);
    EXPECT_PIXEL(shot, int(spare.x), int(spare.y), 0xFF00FF00);
    // Just the two piece colours are ruled out, so the check does not depend on what the
    // background shows there.
    EXPECT_NE(shot.at(int(corner.x), int(corner.y)), 0xFF00FF00u) << "corners stay empty";
    EXPECT_NE(shot.at(int(corner.x), int(corner.y)), 0xFF0000FFu);
}
