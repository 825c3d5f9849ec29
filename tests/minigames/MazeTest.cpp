// The maze: rooms from a mask texture, a perfect maze from the deal
// generator, the player's path built by presses of the scripted mouse, and
// its walls drawn as lines over the field.

#include "MinigameHarness.h"

#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "minigames/Maze.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielRandom.h"
#include "tests/gui/ControlTestUtil.h"

#include <deque>
#include <map>

using namespace minitest;
using Solitaire::Maze;

namespace {

// A mask texture from rows of characters: '.' transparent, 'o' a room,
// 'S' the start (green), 'G' a goal (blue), 'B' start and goal at once.
std::wstring mazeMask(const std::vector<std::string>& rows) {
    // The counter gives each mask its own texture name, so the many masks made in one run can sit
    // in the texture manager together and a game finds exactly the one its definition names.
    static int count = 0;
    const std::wstring name = L"mg_maze_mask_" + std::to_wstring(++count);
    // The width is read from the first row, so the list must not be empty and no row may be
    // shorter than the first, or the loop below reads past its end.
    const auto h = UINT(rows.size()), w = UINT(rows[0].size());
    auto* t = new Ostrel::Texture2D();
    t->setName(name);
    EXPECT_TRUE(t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x) {
            D3DCOLOR c = 0;
            switch (rows[y][x]) {
            case 'o': c = 0xFFFF0000; break;
            case 'S': c = 0xFF00FF00; break;
            case 'G': c = 0xFF0000FF; break;
            case 'B': c = 0xFF00FFFF; break;
            // A hole has alpha 0 but all its colour bits set. Green and blue are the marks of
            // start and goal, so the generator has to look at alpha first, or holes would count as
            // both.
            default: c = 0x00FFFFFF; break;
            }
            // Pitch is the row length in bytes and may be larger than w * 4, so the row is found
            // on a byte pointer and only then indexed as 32-bit texels.
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = c;
        }
    t->getD3DTextureRef()->UnlockRect(0);
    Ostrel::D3DInterface::getInstance()->getTextureManager()->addTexture(t, true);
    // The caller puts this name into the TEXTUR attribute, which is how a definition refers to its
    // mask.
    return name;
}

// The tests' pixel numbers rest on these rectangles. The field covers x 192 to 832 and y 64 to
// 704, so an 8 x 8 maze has cells of 80 pixels. The cancel button, x 720 to 820 and y 650 to 690,
// lies inside the field on purpose for the test of presses that miss it.
std::wstring mazeTemplates() {
    return window(L"MAZE_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
           window(L"MAZE_SPIELFELD", L"WINDOW", 192, 64, 640, 640) +
           window(L"MAZE_CANCEL", L"BUTTON", 720, 650, 100, 40) + window(L"MAZE_HILFE", L"BUTTON", 60, 700, 100, 40) +
           timerBar(L"TIMER_BAR", 300, 20);
}

// The attributes land in the MINISPIEL tag and raum becomes the content of RAUM. LSG_TIME of 60
// seconds is the base of the fractions the tests expect at the end of a game.
std::wstring mazeGame(const std::wstring& mask, const std::wstring& attributes, const std::wstring& raum = L"") {
    return L"<MINIGAMES><MINISPIEL TYPE=\"MAZE\" NAME=\"MINIGAME_1\" LSG_TIME=\"60\" TIMER=\"1\" HILFE_ID=\"MG_HELP\" "
           L"TEXTUR=\"" +
           mask + L"\" " + attributes + L"><RAUM EDGES=\"4\" DELTA=\"-45\" LENGTH=\"1.4142\">" + raum +
           L"</RAUM></MINISPIEL></MINIGAMES>";
}

// A white animation for the rooms, "MG_MAZE_WHITE".
void whiteRoomAnimation() {
    Ostrel::AnimationLibrary& library = Ostrel::AnimationLibrary::instance();
    // The library is a single instance shared by the tests, so a second call must leave the
    // animation it already holds alone.
    if (library.findAnimation(L"MG_MAZE_WHITE"))
        return;
    auto* t = new Ostrel::Texture2D();
    // ASSERT_ needs a function returning void and leaves just this helper; the test that called it
    // carries on. mazeMask returns a name and therefore has to use EXPECT_.
    ASSERT_TRUE(t->create(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = 0xFFFFFFFF;
    t->getD3DTextureRef()->UnlockRect(0);
    t->setName(L"mg_maze_white");
    // The texture goes in under its name before the load below, because the FRAMES entry refers to
    // it by that name.
    library.getTextures().addTexture(t, true);
    Ostrel::XMLNode root = testsupport::parse(
        L"<ANI><ANIMATION_2D NAME=\"MG_MAZE_WHITE\"><FRAMES TEXTUR=\"mg_maze_white\"/></ANIMATION_2D></ANI>");
    library.load(root);
}

// Open passages, each counted once.
int openings(const Maze& g) {
    int sides = 0;
    for (const Maze::Raum* r : g.getRooms())
        for (const Maze::Raum::Edge& e : r->m_edges)
            sides += (e.m_neighbour && e.m_open) ? 1 : 0;
    // A passage is seen from both of its rooms, so the sum is halved: two rooms joined by one
    // opening give 1 + 1 = 2, hence 1. This relies on both rooms agreeing that the side is open.
    return sides / 2;
}

// Distances from the start found here, independently of the game.
std::map<const Maze::Raum*, uint32_t> walkedDistances(const Maze& g) {
    // A breadth-first search over open sides. Rooms it can't reach are missing from the map, and a
    // maze without a start gives an empty one; callers must treat a missing entry as unreachable.
    std::map<const Maze::Raum*, uint32_t> d;
    if (!g.getStart())
        return d;
    std::deque<const Maze::Raum*> queue{g.getStart()};
    d[g.getStart()] = 0;
    while (!queue.empty()) {
        const Maze::Raum* f = queue.front();
        queue.pop_front();
        for (const Maze::Raum::Edge& e : f->m_edges)
            if (e.m_open && e.m_neighbour && !d.count(e.m_neighbour)) {
                // The queue hands out rooms in order of distance, so the first visit to a room
                // comes by a shortest way. The count check above keeps that value and also ends
                // the search in mazes with loops.
                d[e.m_neighbour] = d[f] + 1;
                queue.push_back(e.m_neighbour);
            }
    }
    return d;
}

// Looks a room up by its name, column first and then row, as in "3 1". A hole or a cell outside
// the grid gives nullptr, so callers use the result unchecked only where their mask has a room.
Maze::Raum* roomAt(const Maze& g, int i, int j) {
    const std::wstring name = std::to_wstring(i) + L" " + std::to_wstring(j);
    for (Maze::Raum* r : g.getRooms())
        if (r->m_name == name)
            return r;
    return nullptr;
}

// Names in walking order from the start outwards. Neither the start nor the goal shows up here,
// since the game keeps both off the path.
std::vector<std::wstring> pathNames(const Maze& g) {
    std::vector<std::wstring> names;
    for (const Maze::Raum* r : g.getPath())
        names.push_back(r->m_name);
    return names;
}

class MazeGame : public MinigameTest {
protected:
    // Builds a fresh game and may be called several times in one test: the manager, the windows
    // and the recorded finishes are emptied first. Finish with the game from one call before
    // making the next. Returns nullptr after a failed expectation, so callers check it with
    // ASSERT_NE.
    Maze* play(const std::wstring& definitions, uint32_t seed = 5, bool closeHelp = true) {
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        // The seed has to be set before the game is loaded and started, so that the maze is the
        // same for the same seed.
        Solitaire::seedMinispielRandom(seed);
        loadGames(mazeTemplates(), definitions);
        auto* g = dynamic_cast<Maze*>(manager().findByName(L"MINIGAME_1"));
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        // A started game comes up with its help screen, which keeps presses from the field. Pass
        // false to test that state; otherwise the screen is closed and left to settle here.
        if (closeHelp) {
            clickWindow(L"MINISPIEL_H_OKButton");
            settle();
        }
        return g;
    }
    // The middle of cell (i, j) in pixels.
    static D3DXVECTOR2 cell(const Maze& g, int i, int j) {
        // Divides the field's rectangle by the grid size and steps half a cell in. In an 8 x 8
        // maze cell (3, 3) is at x = 192 + 3.5 * 80 = 472 and y = 64 + 3.5 * 80 = 344.
        const FRECT r = g.getSpielfeld()->getRect();
        const float w = (r.right - r.left) / g.getSize().x, h = (r.bottom - r.top) / g.getSize().y;
        return D3DXVECTOR2(r.left + (float(i) + 0.5f) * w, r.top + (float(j) + 0.5f) * h);
    }
    void press(const D3DXVECTOR2& p, Ostrel::OstrelMouseButton button = Ostrel::MOUSE_LEFT) {
        // The pointer moves first so that the window under it is known when the button goes down;
        // a press goes to that window.
        mouseMove(p.x, p.y);
        mouseDown(button);
        mouseUp(button);
    }
    void pressCell(const Maze& g, int i, int j) { press(cell(g, i, j)); }
};

} // namespace

// The generator over masks of several shapes from fixed seeds: rooms in
// column order, one way between any two rooms, extra openings, distances.
TEST_F(MazeGame, GeneratorMakesAPerfectMazeOverTheMask) {
    // The expected openings follow from the shape alone. A tree over n connected rooms has n - 1,
    // so 25 rooms give 24, and KREUZUNGEN adds to that up to the number of shared sides: 2 * 5 * 4
    // = 40 for five by five, 3 * 2 + 4 = 10 for four by two. Two separate regions of six rooms
    // give 5 + 5.
    struct Case {
        const char* what;
        std::vector<std::string> mask;
        std::wstring attributes;
        size_t rooms;
        int openings;
        size_t reachable;
    } cases[] = {
        {"five by five, full", {"Soooo", "ooooo", "ooooo", "ooooo", "ooooG"}, L"SIZE=\"5\"", 25, 24, 25},
        {"three extra openings", {"Soooo", "ooooo", "ooooo", "ooooo", "ooooG"}, L"SIZE=\"5\" KREUZUNGEN=\"3\"", 25, 27, 25},
        {"more extra openings than walls stops at none left",
         {"Soooo", "ooooo", "ooooo", "ooooo", "ooooG"}, L"SIZE=\"5\" KREUZUNGEN=\"1000\"", 25, 40, 25},
        {"a negative count opens every wall", {"Sooo", "oooG"}, L"SIZE=\"4 2\" KREUZUNGEN=\"-1\"", 8, 10, 8},
        {"a ring around a hole", {"Soo", "o.o", "ooG"}, L"SIZE=\"3\"", 8, 7, 8},
        {"two regions: the far one stays unreachable", {"So.oo", "oo.oG", "oo.oo"}, L"SIZE=\"5 3\"", 12, 10, 6},
        {"no rooms", {"...", "..."}, L"SIZE=\"3 2\" KREUZUNGEN=\"4\"", 0, 0, 0},
        {"a mask larger than the grid is sampled per cell", {"SSoooooo", "SSoooooo", "ooooooGG", "ooooooGG"},
         L"SIZE=\"4 2\"", 8, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several seeds give different mazes, yet the counts must hold for each of them.
        for (uint32_t seed : {1u, 2u, 99u}) {
            Maze* g = play(mazeGame(mazeMask(c.mask), c.attributes), seed);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->getRooms().size(), c.rooms);
            EXPECT_EQ(openings(*g), c.openings);
            const auto walked = walkedDistances(*g);
            EXPECT_EQ(walked.size(), c.reachable);
            for (const Maze::Raum* r : g->getRooms()) {
                const auto it = walked.find(r);
                // The game stores 0xFFFFFFFF as the distance of a room that can't be reached,
                // which matches a room missing from the walked map.
                EXPECT_EQ(r->m_distance, it == walked.end() ? 0xFFFFFFFFu : it->second) << r->m_name.size();
            }
            EXPECT_TRUE(g->getPath().empty());
        }
    }
}

TEST_F(MazeGame, RoomsAreNamedInColumnOrderAndLinkedBySide) {
    Maze* g = play(mazeGame(mazeMask({"Soooo", "o.ooo", "ooooo", "ooooo", "ooooG"}), L"SIZE=\"5\""));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->getRooms().size(), 24u);
    EXPECT_EQ(g->getRooms()[0]->m_name, L"0 0");
    EXPECT_EQ(g->getRooms()[1]->m_name, L"0 1");
    EXPECT_EQ(g->getRooms()[5]->m_name, L"1 0") << "the hole at column 1, row 1 makes no room";
    EXPECT_EQ(g->getRooms()[6]->m_name, L"1 2");
    Maze::Raum* r30 = roomAt(*g, 3, 0);
    ASSERT_NE(r30, nullptr);
    // Positions are fractions of the field: column 3 of 5 is 3 / 5 = 0.6, the room's left edge and
    // not its middle.
    EXPECT_FLOAT_EQ(r30->m_position.x, 0.6f);
    EXPECT_FLOAT_EQ(r30->m_position.y, 0.0f);
    // Sides 0 up, 1 right, 2 down, 3 left.
    Maze::Raum* r31 = roomAt(*g, 3, 1);
    // Neighbours are linked whether or not the wall between them is open; m_open alone tells that.
    // A side towards a hole or the outside of the grid has no neighbour at all.
    EXPECT_EQ(r31->m_edges[0].m_neighbour, r30);
    EXPECT_EQ(r31->m_edges[1].m_neighbour, roomAt(*g, 4, 1));
    EXPECT_EQ(r31->m_edges[2].m_neighbour, roomAt(*g, 3, 2));
    EXPECT_EQ(r31->m_edges[3].m_neighbour, roomAt(*g, 2, 1));
    EXPECT_EQ(roomAt(*g, 2, 1)->m_edges[3].m_neighbour, nullptr) << "beside the hole";
    EXPECT_EQ(r30->m_edges[0].m_neighbour, nullptr);
    EXPECT_TRUE(g->getStart()->m_isStart);
    EXPECT_EQ(g->getStart(), roomAt(*g, 0, 0));
    EXPECT_EQ(g->getZiel(), roomAt(*g, 4, 4));
}

TEST_F(MazeGame, GoalsFromBlueTexelsAndTheNearestIsChosen) {
    // Goals at the end of a corridor's two arms: distances 2 and 4.
    const std::vector<std::string> mask = {"GoSoooG", ".......", "..G...."};
    // The start is in column 2. The goal in column 0 is two steps away and the one in column 6
    // four, while the goal in row 2 is cut off by a whole row of holes.
    Maze* one = play(mazeGame(mazeMask(mask), L"SIZE=\"7 3\""));
    ASSERT_NE(one, nullptr);
    int goals = 0;
    for (const Maze::Raum* r : one->getRooms())
        goals += r->m_isZiel ? 1 : 0;
    EXPECT_EQ(goals, 1) << "without MULTIPLE_GOALS only the first in column order";
    EXPECT_EQ(one->getZiel(), roomAt(*one, 0, 0));

    Maze* all = play(mazeGame(mazeMask(mask), L"SIZE=\"7 3\" MULTIPLE_GOALS=\"1\""));
    ASSERT_NE(all, nullptr);
    goals = 0;
    for (const Maze::Raum* r : all->getRooms())
        goals += r->m_isZiel ? 1 : 0;
    EXPECT_EQ(goals, 3);
    EXPECT_EQ(all->getZiel(), roomAt(*all, 0, 0)) << "the nearer reachable goal";
    EXPECT_EQ(all->getZiel()->m_distance, 2u);
    // The cut-off goal counts as a goal too, but its distance is the largest possible value, so it
    // can't beat a goal that can be reached.
    EXPECT_EQ(roomAt(*all, 2, 2)->m_distance, 0xFFFFFFFFu);
    EXPECT_EQ(roomAt(*all, 6, 0)->m_distance, 4u);
    // On a tie the previous goal stays.
    const std::vector<std::string> tie = {"GoSoG"};
    Maze* t = play(mazeGame(mazeMask(tie), L"SIZE=\"5 1\" MULTIPLE_GOALS=\"1\""));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getZiel(), roomAt(*t, 4, 0)) << "the last goal texel is the first goal";
    // A second generation compares 2 with 2 again, and the choice must not jump to the other goal.
    t->generate();
    EXPECT_EQ(t->getZiel(), roomAt(*t, 4, 0));
}

TEST_F(MazeGame, APressBesideTheOpenGoalWinsAndTheEndFollowsTheDelay) {
    Maze* g = play(mazeGame(mazeMask({"SG"}), L"SIZE=\"2 1\""));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(openings(*g), 1);
    // Fifteen seconds of the 60 pass before the winning press, which leaves 45 / 60 = 0.75.
    frames(15, 1.0);
    pressCell(*g, 1, 0);
    EXPECT_TRUE(g->isFinished(false)) << "the start is already open to the goal";
    EXPECT_TRUE(g->getPath().empty()) << "a goal never enters the path";
    EXPECT_TRUE(m_events.finishes.empty());
    // Half a second after the win nothing may be reported, and 1.1 seconds after it the finish
    // must be there, so the delay is bounded from both sides.
    frame(0.5);
    EXPECT_TRUE(m_events.finishes.empty());
    frame(0.6);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    // The fraction is the one at the moment of the win. Had the clock run on through the delay, it
    // would be 43.9 / 60, about 0.73, and outside the tolerance.
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 0.01f);
    EXPECT_FALSE(m_events.finishes[0].skipped);
}

// A corridor along row 3 of an 8 x 8 grid: the only tree opens it all.
TEST_F(MazeGame, PressesExtendCutAndWalkThePath) {
    const std::vector<std::string> mask = {"........", "........", "........", "SooooooG", "........",
                                           "........", "........", "........"};
    Maze* g = play(mazeGame(mazeMask(mask), L"SIZE=\"8\""));
    ASSERT_NE(g, nullptr);
    pressCell(*g, 3, 3);
    EXPECT_EQ(pathNames(*g), (std::vector<std::wstring>{L"1 3", L"2 3", L"3 3"})) << "three cells to the right";
    pressCell(*g, 4, 3);
    EXPECT_EQ(g->getPath().size(), 4u) << "the open neighbour extends by one";
    EXPECT_TRUE(roomAt(*g, 4, 3)->m_onPath);
    pressCell(*g, 4, 3);
    EXPECT_EQ(g->getPath().size(), 3u) << "the last room pressed again goes";
    EXPECT_FALSE(roomAt(*g, 4, 3)->m_onPath);
    pressCell(*g, 1, 3);
    EXPECT_EQ(pathNames(*g), (std::vector<std::wstring>{L"1 3"})) << "cut back";
    EXPECT_FALSE(roomAt(*g, 3, 3)->m_onPath);
    // The start is beside the path's first room, yet pressing it neither cuts the path nor adds to
    // it.
    pressCell(*g, 0, 3);
    EXPECT_EQ(g->getPath().size(), 1u) << "the start room is never on the path";
    EXPECT_FALSE(g->isFinished(false));
    // A closed side after the first room stops the walk there.
    roomAt(*g, 2, 3)->m_edges[1].m_open = false;
    // Each room keeps its own m_open for a shared side, so a wall is closed on the right of one
    // room and on the left of the other, and opened again the same way below.
    roomAt(*g, 3, 3)->m_edges[3].m_open = false;
    pressCell(*g, 6, 3);
    EXPECT_EQ(pathNames(*g), (std::vector<std::wstring>{L"1 3", L"2 3"}));
    roomAt(*g, 2, 3)->m_edges[1].m_open = true;
    roomAt(*g, 3, 3)->m_edges[3].m_open = true;
    // The walk goes on from the end of the path, not from the start: rooms 3 to 6 are added to the
    // two already there.
    pressCell(*g, 6, 3);
    EXPECT_EQ(g->getPath().size(), 6u);
    EXPECT_TRUE(g->isFinished(false)) << "the last room opens to the goal";
}

TEST_F(MazeGame, WalksTakeTheLargerOffsetAndTiesGoVertically) {
    const std::vector<std::string> mask(8, "oooooooo");
    std::vector<std::string> withStart = mask;
    withStart[5][3] = 'S';
    withStart[7][7] = 'G';
    Maze* g = play(mazeGame(mazeMask(withStart), L"SIZE=\"8\""));
    ASSERT_NE(g, nullptr);
    // Opening every side that has a neighbour takes the seed's maze out of the test, so only the
    // choice of direction decides where a walk goes.
    for (Maze::Raum* r : g->getRooms())
        for (Maze::Raum::Edge& e : r->m_edges)
            e.m_open = e.m_neighbour != nullptr;
    pressCell(*g, 3, 5);
    EXPECT_EQ(pathNames(*g), (std::vector<std::wstring>{L"3 4", L"3 3"})) << "own cell: up by two";
    // The first press cuts the path back to this room, the second removes it as the last one. That
    // empties the path, so the next walk begins at the start again.
    pressCell(*g, 3, 4);
    pressCell(*g, 3, 4);
    ASSERT_TRUE(g->getPath().empty());
    // From the start at (3, 5) this cell is two to the right and two down, an exact tie.
    pressCell(*g, 5, 7);
    ASSERT_FALSE(g->getPath().empty());
    EXPECT_EQ(g->getPath()[0]->m_name, L"3 6") << "equal offsets walk down";
}

TEST_F(MazeGame, FastNeedsAShortestPath) {
    // A ring: the spanning tree leaves one wall, the one extra opening closes it.
    const std::vector<std::string> mask = {"SoG", "o.o", "ooo"};
    Maze* g = play(mazeGame(mazeMask(mask), L"SIZE=\"3\" KREUZUNGEN=\"1\" FAST=\"1\""));
    ASSERT_NE(g, nullptr);
    // The ring has eight rooms and eight shared sides. Seven openings of the tree and the one
    // extra make eight, so both ways round are open whatever the seed.
    ASSERT_EQ(openings(*g), 8);
    EXPECT_EQ(g->getZiel()->m_distance, 2u);
    // The long way round. Each press is on the open neighbour of the path's end and adds one room;
    // the five rooms lead to the goal in six steps, where the shortest way takes two.
    for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}})
        pressCell(*g, i, j);
    EXPECT_EQ(g->getPath().size(), 5u);
    EXPECT_FALSE(g->isFinished(false)) << "a detour to the goal's neighbour";
    pressCell(*g, 0, 1);
    pressCell(*g, 0, 1);
    ASSERT_TRUE(g->getPath().empty());
    // One room on the path makes two steps to the goal, equal to its distance, so FAST accepts it.
    pressCell(*g, 1, 0);
    EXPECT_TRUE(g->isFinished(false));

    Maze* slow = play(mazeGame(mazeMask(mask), L"SIZE=\"3\" KREUZUNGEN=\"1\""));
    ASSERT_NE(slow, nullptr);
    for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}})
        pressCell(*slow, i, j);
    EXPECT_TRUE(slow->isFinished(false)) << "without FAST any way will do";
}

// Presses that must not reach the field: the help screen, the buttons over
// it, the other buttons, after the win, before the game is shown.
TEST_F(MazeGame, PressesThatAreNotForTheFieldChangeNothing) {
    const std::vector<std::string> mask = {"........", "........", "........", "SooooooG", "........",
                                           "........", "........", "........"};
    Maze* g = play(mazeGame(mazeMask(mask), L"SIZE=\"8\""), 5, false);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(manager().isHelpShown());
    Ostrel::GUIWindow* ok = gui().findWindow(L"MINISPIEL_H_OKButton");
    ASSERT_NE(ok, nullptr);
    const FRECT okRect = ok->getRect();
    const D3DXVECTOR2 onOk((okRect.left + okRect.right) / 2, (okRect.top + okRect.bottom) / 2);
    ASSERT_TRUE(Solitaire::fieldContains(g->getSpielfeld()->getRect(), onOk)) << "the OK button lies over the field";
    pressCell(*g, 3, 3);
    // This point is inside the field's rectangle as well, so a path here would mean the field had
    // taken a press that belongs to the button.
    press(onOk);
    EXPECT_TRUE(g->getPath().empty()) << "the help screen is up";
    clickWindow(L"MINISPIEL_H_OKButton");
    settle();
    // The cancel button lies over row 7 of the field.
    const D3DXVECTOR2 onCancel(770, 670);
    ASSERT_TRUE(Solitaire::fieldContains(g->getSpielfeld()->getRect(), onCancel));
    mouseMove(onCancel.x, onCancel.y);
    // Confirms the setup before the press: the point is in the field's rectangle, but the field is
    // not the window under the pointer.
    ASSERT_NE(gui().getHoverWindow(), g->getSpielfeld()) << "the button is under the pointer";
    mouseDown();
    mouseUp();
    EXPECT_TRUE(g->getPath().empty());
    press(cell(*g, 3, 3), Ostrel::MOUSE_RIGHT);
    press(cell(*g, 3, 3), Ostrel::MOUSE_MIDDLE);
    EXPECT_TRUE(g->getPath().empty()) << "only the left button";
    pressCell(*g, 6, 3);
    ASSERT_TRUE(g->isFinished(false));
    // Room 2 is on the path, so before the win this press would have cut it to two rooms.
    pressCell(*g, 2, 3);
    EXPECT_EQ(g->getPath().size(), 6u) << "no change after the win";
    // Hidden: nothing either.
    Maze* h = play(mazeGame(mazeMask(mask), L"SIZE=\"8\""));
    ASSERT_NE(h, nullptr);
    h->hide();
    pressCell(*h, 3, 3);
    EXPECT_TRUE(h->getPath().empty());
}

TEST_F(MazeGame, TimeRunningOutEndsNothingAndTheGameStaysPlayable) {
    Maze* g = play(mazeGame(mazeMask({"SoG"}), L"SIZE=\"3 1\""));
    ASSERT_NE(g, nullptr);
    // More than the 60 seconds of the definition, so the time left must stop at zero and not go
    // below it.
    frames(65, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    pressCell(*g, 1, 0);
    EXPECT_TRUE(g->isFinished(false));
    frames(2, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

TEST_F(MazeGame, BrokenDefinitionsGiveAGameWithoutRooms) {
    // The definitions fail at different places. The last one does make rooms but has no start, so
    // the checks look at the path and the win, not at the number of rooms.
    struct Case {
        const char* what;
        std::wstring definition;
    } cases[] = {
        {"no texture", L"<MINIGAMES><MINISPIEL TYPE=\"MAZE\" NAME=\"MINIGAME_1\" SIZE=\"3\"><RAUM/></MINISPIEL></MINIGAMES>"},
        {"unknown texture", mazeGame(L"mg_no_such_mask", L"SIZE=\"3\"")},
        {"no RAUM", L"<MINIGAMES><MINISPIEL TYPE=\"MAZE\" NAME=\"MINIGAME_1\" SIZE=\"3\" TEXTUR=\"" +
                        mazeMask({"SoG"}) + L"\"/></MINIGAMES>"},
        {"zero size", mazeGame(mazeMask({"SoG"}), L"SIZE=\"0\" KREUZUNGEN=\"3\"")},
        {"no start", mazeGame(mazeMask({"ooG"}), L"SIZE=\"3 1\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Maze* g = play(c.definition);
        ASSERT_NE(g, nullptr);
        for (int i = 0; i < 3; ++i)
            pressCell(*g, i, 0);
        EXPECT_TRUE(g->getPath().empty());
        EXPECT_FALSE(g->isFinished(false));
        // Drawing has to cope with each of these games as well, not just the mouse handling.
        controltest::drawFrame();
    }
}

// The walls are lines of width 2 on the cell edges; the rooms' overlays are
// drawn in the start, goal and path colours.
TEST_F(MazeGame, WallsAreDrawnOnTheCellEdgesAsTheDrawModeSays) {
    controltest::prepare();
    Ostrel::guiQualityStencil() = false;
    // The animation must exist before the games below name it. It is white so that a tint shows as
    // its own pure colour.
    whiteRoomAnimation();
    const std::vector<std::string> mask = {"SooG"};
    // Mode 0 draws neither walls nor rooms and mode 1 just the rooms; 2, 3 and -1 draw both.
    struct Case {
        int drawMode;
        bool walls;
        bool rooms;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {3, true, true}, {-1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawMode);
        Maze* g = play(mazeGame(mazeMask(mask), L"SIZE=\"4 1\" DRAW_MODE=\"" + std::to_wstring(c.drawMode) + L"\"",
                                L"<ANIMATION BACKGROUND=\"MG_MAZE_WHITE\"/>"));
        ASSERT_NE(g, nullptr);
        const FRECT f = g->getSpielfeld()->getRect();
        const testsupport::Image img = controltest::drawFrame();
        // Field 640 wide: cells of 160 x 640 from x = 192; the top wall on y = 64.
        const auto top = int(f.top);
        const int midX = int(f.left) + 80;
        const uint32_t white = 0xFFFFFFFF;
        if (c.walls) {
            // A line of width 2 centred on y = 64 covers pixel rows 63 and 64, so both are
            // checked. The left wall on x = 192 likewise reaches column 191.
            EXPECT_PIXEL(img, midX, top, white) << "top wall, lower half";
            EXPECT_PIXEL(img, midX, top - 1, white) << "top wall, upper half";
            EXPECT_PIXEL(img, int(f.left) - 1, top + 300, white) << "left wall";
        } else {
            // Without walls the row just above the field stays black. Row top itself can't be used
            // for this, as in mode 1 it already belongs to the start room.
            EXPECT_PIXEL(img, midX, top - 1, 0xFF000000);
        }
        if (c.rooms) {
            // The offsets 80, 240 and 560 are the middles of cells 0, 1 and 3, each 160 wide, and
            // 300 down keeps clear of the walls.
            EXPECT_PIXEL(img, int(f.left) + 80, top + 300, 0xFF00FF00) << "the start room, tinted green";
            EXPECT_PIXEL(img, int(f.left) + 560, top + 300, 0xFF0000FF) << "the goal room, tinted blue";
            EXPECT_PIXEL(img, int(f.left) + 240, top + 300, white) << "a plain room";
        } else {
            EXPECT_PIXEL(img, int(f.left) + 80, top + 300, 0xFF000000);
        }
    }
}
