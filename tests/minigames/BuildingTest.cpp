// The building game with a scripted mouse on the test clock: shapes dragged
// onto the grid for a win, the time running out, presses that belong to the
// help screen or a button or come after the win, the grid check, snapping
// and picking as tables, entries that cannot be played, and the field drawn.

#include "FieldGameHarness.h"

#include "engine/OstrelEngine.h"
#include "engine/UserGlobals.h"
#include "graphics2d/SpriteTransform.h"
#include "minigames/Bauen.h"
#include "tests/gui/ControlTestUtil.h"

#include <algorithm>
#include <cmath>

using namespace fieldtest;
using Solitaire::Bauen;
using Solitaire::BauenTeil;

namespace {

// Field 800 x 600 at (112, 84); a 4 x 3 grid over half of it each way: cells
// of 100 x 100 pixels, the grid's corner at (312, 234).
const D3DXVECTOR2 kBuildGridCorner(312.0f, 234.0f);
constexpr float kBuildCell = 100.0f;

std::wstring buildTemplates() {
    using minitest::window;
    return window(L"BAUEN_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false) +
           window(L"BAUEN_SPIELFELD", L"WINDOW", 112, 84, 800, 600) +
           window(L"BAUEN_CANCEL", L"BUTTON", 780, 600, 120, 40) + window(L"BAUEN_HILFE", L"BUTTON", 130, 600, 120, 40);
}

std::wstring buildShape(const std::wstring& size, const std::wstring& values) {
    return L"<OBJEKT SIZE=\"" + size + L"\" WERTE=\"" + values + L"\" ANIMATION=\"BUILD_STONE\"/>";
}

// Five shapes that fill the 4 x 3 grid exactly, and where each one belongs.
std::wstring buildFiveShapes() {
    return buildShape(L"2 2", L"15 15 15 9") + buildShape(L"2 1", L"6 15") + buildShape(L"2 2", L"15 15 0 3") +
           buildShape(L"2 2", L"0 12 15 15") + buildShape(L"2 1", L"15 15");
}
const int kBuildTargets[5][2] = {{0, 0}, {1, 1}, {2, 0}, {2, 1}, {0, 2}};

std::wstring buildEntry(const std::wstring& shapes, const std::wstring& attributes = L"SIZE=\"4 3\" SPACE=\"0.5\"") {
    return L"<R><MINISPIEL TYPE=\"BAUEN\" NAME=\"B\" LSG_TIME=\"60\" TIMER=\"1\" " + attributes + L">" + shapes +
           L"</MINISPIEL></R>";
}

D3DXVECTOR2 buildCellPixel(float column, float row) {
    return kBuildGridCorner + D3DXVECTOR2(column * kBuildCell, row * kBuildCell);
}

// A settings stand-in that notes where the game asks for frames.
class NotingFrames : public Ostrel::UserGlobals {
public:
    struct Call {
        RECT target;
    };
    std::vector<Call>* calls = nullptr;
    void drawFrame(const RECT& target, int32_t, D3DCOLOR, D3DCOLOR, D3DCOLOR, int32_t, int32_t, int32_t,
                   int32_t) override {
        if (calls)
            calls->push_back({target});
    }
};

class Building : public FieldGameTest {
protected:
    void SetUp() override {
        FieldGameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
        addSolidAnimation(L"BUILD_STONE", 0xFFC08040);
        addSolidAnimation(L"BUILD_BENCH", 0xFF406020);
    }
    Bauen* play(const std::wstring& entry, uint32_t seed = 9) {
        loadAndStart(buildTemplates(), entry, L"B", seed);
        return dynamic_cast<Bauen*>(manager().findByName(L"B"));
    }
    // A point inside every filled triangle of every cell of the shape (pixels).
    static std::vector<D3DXVECTOR2> grabPoints(const Bauen& game, const BauenTeil& shape) {
        std::vector<D3DXVECTOR2> points;
        const Ostrel::SpriteTransform whole = game.getPlacement(shape.m_position, 1.0f, 1.0f);
        for (int32_t r = 0; r < shape.m_height; ++r)
            for (int32_t c = 0; c < shape.m_width; ++c) {
                const D3DXVECTOR2 mid = whole.position + D3DXVECTOR2((float(c) + 0.5f) * whole.size.x,
                                                                     (float(r) + 0.5f) * whole.size.y);
                const int32_t v = shape.cell(c, r);
                const float dx = whole.size.x * 0.3f, dy = whole.size.y * 0.3f;
                if (v & Solitaire::kBauenTop)
                    points.push_back(mid + D3DXVECTOR2(0.0f, -dy));
                if (v & Solitaire::kBauenRight)
                    points.push_back(mid + D3DXVECTOR2(dx, 0.0f));
                if (v & Solitaire::kBauenBottom)
                    points.push_back(mid + D3DXVECTOR2(0.0f, dy));
                if (v & Solitaire::kBauenLeft)
                    points.push_back(mid + D3DXVECTOR2(-dx, 0.0f));
            }
        return points;
    }
    // Picks the shape up at a point where it lies on top, and drops it with
    // its corner a little off the given grid cell's corner.
    void dragTo(Bauen& game, BauenTeil& shape, int column, int row) {
        // A try that takes another shape drops it again beneath the rest,
        // so a second round finds points the first could not.
        bool grabbed = false;
        for (int round = 0; round < 2 && !grabbed; ++round)
            for (const D3DXVECTOR2& p : grabPoints(game, shape)) {
                mouseMove(p.x, p.y);
                mouseDown();
                if (game.getDragged() == &shape) {
                    grabbed = true;
                    break;
                }
                mouseUp();
            }
        ASSERT_TRUE(grabbed) << "no free triangle to take the shape by";
        const D3DXVECTOR2 corner = game.getPlacement(shape.m_position, 1.0f, 1.0f).position;
        const D3DXVECTOR2 offset = D3DXVECTOR2(m_mouse.m_pixelX, m_mouse.m_pixelY) - corner;
        const D3DXVECTOR2 to = buildCellPixel(float(column), float(row)) + offset + D3DXVECTOR2(30.0f, -20.0f);
        mouseMove((m_mouse.m_pixelX + to.x) / 2.0f, (m_mouse.m_pixelY + to.y) / 2.0f);
        mouseMove(to.x, to.y);
        mouseUp();
        EXPECT_EQ(shape.m_cellX, column);
        EXPECT_EQ(shape.m_cellY, row);
    }
};

} // namespace

TEST_F(Building, DraggingEveryShapeToItsPlaceWinsOnTheLastDrop) {
    Bauen* game = play(buildEntry(buildFiveShapes()));
    ASSERT_NE(game, nullptr);
    std::vector<BauenTeil*> shapes = game->getTeile();
    ASSERT_EQ(shapes.size(), 5u);
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_FALSE(game->isFinished(false)) << "solved before shape " << i << " was placed";
        dragTo(*game, *shapes[i], kBuildTargets[i][0], kBuildTargets[i][1]);
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(game->isFinished(false));
    EXPECT_EQ(game->getGrid(), std::vector<int32_t>(12, 15)) << "every triangle filled once";
    const double left = game->getTimeLeft();
    frames(60, 0.02);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_NEAR(m_events.finishes[0].fraction, left / 60.0, 0.01);
}

TEST_F(Building, TimeRunningOutEndsNothingAndTheGameStaysPlayable) {
    Bauen* game = play(buildEntry(buildFiveShapes()));
    ASSERT_NE(game, nullptr);
    frames(65, 1.0);
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    std::vector<BauenTeil*> shapes = game->getTeile();
    for (size_t i = 0; i < shapes.size(); ++i) {
        dragTo(*game, *shapes[i], kBuildTargets[i][0], kBuildTargets[i][1]);
        if (HasFatalFailure())
            return;
    }
    EXPECT_TRUE(game->isFinished(false));
    frames(60, 0.02);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

// A press picks up only on the field while the game is played: not on the
// help screen, not on the help or cancel button lying over a shape, not after the win.
TEST_F(Building, PressesThatAreNotForTheFieldPickUpNothing) {
    struct Case {
        const char* what;
        D3DXVECTOR2 pointer;
        bool helpOpen;
        bool solvedFirst;
        bool picks;
    } cases[] = {
        {"on the help screen", D3DXVECTOR2(500.0f, 400.0f), true, false, false},
        {"on the cancel button", D3DXVECTOR2(840.0f, 620.0f), false, false, false},
        {"on the help button", D3DXVECTOR2(190.0f, 620.0f), false, false, false},
        {"after the win", D3DXVECTOR2(500.0f, 400.0f), false, true, false},
        {"on the shape (the press that does pick up)", D3DXVECTOR2(500.0f, 400.0f), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        // One full cell as large as the field: under every pointer above.
        Bauen* game = play(buildEntry(buildShape(L"1", L"15"), L"SIZE=\"1\" SPACE=\"1\""));
        ASSERT_NE(game, nullptr);
        BauenTeil& shape = *game->getTeile()[0];
        ASSERT_EQ(shape.m_cellX, 0) << "a shape the size of the field lies on the grid";
        if (c.solvedFirst) {
            mouseMove(500.0f, 400.0f);
            mouseDown();
            mouseUp();
            ASSERT_TRUE(game->isFinished(false));
        }
        if (c.helpOpen) {
            manager().showHelp(true, 0.0f);
            settle();
        }
        mouseMove(c.pointer.x, c.pointer.y);
        mouseDown();
        EXPECT_EQ(game->getDragged(), c.picks ? &shape : nullptr);
        mouseUp();
    }
}

// A player who clicks twice quickly on a shape takes it up again with the
// second press, which arrives as a double click.
TEST_F(Building, TheSecondPressOfADoubleClickPicksUpLikeTheFirst) {
    Bauen* game = play(buildEntry(buildFiveShapes()));
    ASSERT_NE(game, nullptr);
    BauenTeil& shape = *game->getTeile()[0];
    bool grabbed = false;
    for (const D3DXVECTOR2& p : grabPoints(*game, shape)) {
        mouseMove(p.x, p.y);
        mouseDown();
        grabbed = game->getDragged() == &shape;
        mouseUp();
        if (grabbed)
            break;
    }
    ASSERT_TRUE(grabbed) << "no free triangle to take the shape by";
    ASSERT_EQ(game->getDragged(), nullptr);
    ASSERT_FALSE(game->isFinished(false));
    mouseDoubleClickDown();
    EXPECT_EQ(game->getDragged(), &shape) << "the double click's press was lost";
    mouseUp();
    EXPECT_EQ(game->getDragged(), nullptr);
}

// The check on shapes laid on a 3 x 3 grid by hand.
TEST_F(Building, TheCheckWantsEveryShapeOnTheGridAndNoTriangleTwice) {
    struct Placed {
        std::wstring size, values;
        int x, y;
    };
    struct Case {
        const char* what;
        std::vector<Placed> shapes;
        bool passes;
    } cases[] = {
        {"top and top of one cell", {{L"1", L"1", 1, 1}, {L"1", L"1", 1, 1}}, false},
        {"top and bottom of one cell", {{L"1", L"1", 1, 1}, {L"1", L"4", 1, 1}}, true},
        {"left and right halves of two shapes", {{L"2 1", L"15 8", 1, 0}, {L"1", L"7", 2, 0}}, true},
        {"two wide on the last column", {{L"2 1", L"15 15", 2, 0}}, false},
        {"two high on the last row", {{L"1 2", L"15 15", 0, 2}}, false},
        {"off the grid", {{L"1", L"15", -1, -1}}, false},
        {"higher bits collide too", {{L"1", L"16", 0, 0}, {L"1", L"17", 0, 0}}, false},
        {"empty cells overlap freely", {{L"2 2", L"15 0 0 15", 0, 0}, {L"2 2", L"0 15 15 0", 0, 0}}, true},
        {"the grid need not be covered", {{L"1", L"2", 2, 2}}, true},
        {"no cells at all", {{L"0", L"", 0, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        std::wstring shapes;
        for (const Placed& p : c.shapes)
            shapes += buildShape(p.size, p.values);
        Bauen* game = play(buildEntry(shapes, L"SIZE=\"3\""));
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->getTeile().size(), c.shapes.size());
        for (size_t i = 0; i < c.shapes.size(); ++i) {
            game->getTeile()[i]->m_cellX = c.shapes[i].x;
            game->getTeile()[i]->m_cellY = c.shapes[i].y;
        }
        EXPECT_EQ(game->checkGrid(), c.passes);
    }
}

// Snapping a 1 x 1 shape whose corner lies k cells right of the grid's corner.
TEST_F(Building, ADroppedCornerSnapsToTheNearestCellRoundingTowardZero) {
    Bauen* game = play(buildEntry(buildShape(L"1", L"15")));
    ASSERT_NE(game, nullptr);
    BauenTeil& shape = *game->getTeile()[0];
    struct Case {
        float k; // cells from the grid's corner, both ways
        int cell;
    } cases[] = {{0.0f, 0},  {0.4f, 0},  {0.6f, 1},  {2.45f, 2}, {3.4f, 3},  {3.6f, -1},
                 {-0.4f, 0}, {-0.9f, 0}, {-1.4f, 0}, {-1.6f, -1}, {-40.0f, -1}, {1e30f, -1}};
    const D3DXVECTOR2 origin = game->getGridOrigin();
    EXPECT_FLOAT_EQ(origin.x, 0.25f);
    EXPECT_FLOAT_EQ(origin.y, 0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        // Three rows: k rows down lands past the last row from 2.5 on.
        const D3DXVECTOR2 at(origin.x + c.k * 0.125f, origin.y + std::min(c.k, 2.0f) * (0.5f / 3.0f));
        shape.m_position = at;
        game->snap(shape);
        EXPECT_EQ(shape.m_cellX, c.cell);
        if (c.cell >= 0) {
            EXPECT_EQ(shape.m_cellY, std::clamp(int(std::trunc(std::min(c.k, 2.0f) + 0.5f)), 0, 2));
            EXPECT_EQ(shape.m_position, game->gridCellCorner(shape.m_cellX, shape.m_cellY));
        } else {
            EXPECT_EQ(shape.m_cellY, -1);
            EXPECT_EQ(shape.m_position, at) << "a free shape stays where it was dropped";
        }
    }
}

TEST_F(Building, APressTakesTheTopShapeThroughOneOfItsFilledTriangles) {
    // Two shapes laid by hand over grid cell (1, 1): a full one beneath and,
    // on top, one with only its top triangle filled; an empty shape wider
    // than the grid keeps every drop from winning.
    Bauen* game = play(buildEntry(buildShape(L"5 1", L"0 0 0 0 0") + buildShape(L"1", L"15") + buildShape(L"1", L"1")));
    ASSERT_NE(game, nullptr);
    BauenTeil* below = game->getTeile()[1];
    BauenTeil* above = game->getTeile()[2];
    struct Case {
        const char* what;
        D3DXVECTOR2 offset; // from the cell's middle, pixels
        BauenTeil* taken;
    } cases[] = {
        {"the top triangle: the shape on top", {0.0f, -30.0f}, above},
        {"the bottom triangle, empty above: the shape beneath", {0.0f, 30.0f}, below},
        {"the left triangle", {-30.0f, 0.0f}, below},
        {"outside both", {0.0f, 80.0f}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (BauenTeil* s : {below, above}) {
            s->m_position = game->gridCellCorner(1, 1);
            s->m_cellX = s->m_cellY = 1;
        }
        const D3DXVECTOR2 p = buildCellPixel(1.5f, 1.5f) + c.offset;
        mouseMove(p.x, p.y);
        mouseDown();
        EXPECT_EQ(game->getDragged(), c.taken);
        if (c.taken) {
            EXPECT_EQ(game->getTeile().back(), c.taken) << "the taken shape is drawn on top";
            // Dragged: it follows the pointer without snapping, keeping its cell.
            mouseMove(p.x + 130.0f, p.y + 10.0f);
            EXPECT_NEAR(c.taken->m_position.x, game->gridCellCorner(1, 1).x + 130.0f / 800.0f, 1e-5f);
            EXPECT_EQ(c.taken->m_cellX, 1);
            mouseUp();
            EXPECT_EQ(c.taken->m_cellX, 2) << "snapped on the drop";
            EXPECT_EQ(game->getTeile().front(), c.taken) << "a dropped shape goes beneath the others";
        } else {
            mouseUp();
        }
    }
}

TEST_F(Building, EntriesAreReadWithEmptyCellsWhereValuesAreMissing) {
    struct Case {
        const char* what;
        std::wstring shape;
        int32_t width, height;
        std::vector<int32_t> cells;
    } cases[] = {
        {"fewer values than cells: the rest empty", L"<OBJEKT SIZE=\"2\" WERTE=\"15 3\"/>", 2, 2, {15, 3, 0, 0}},
        {"more values than cells: the extra ignored", L"<OBJEKT SIZE=\"2 1\" WERTE=\"1 2 4 8\"/>", 2, 1, {1, 2}},
        {"values without a size: no cells", L"<OBJEKT WERTE=\"15 15\"/>", 0, 0, {}},
        {"a size beyond any grid: no cells", L"<OBJEKT SIZE=\"100000 100000\" WERTE=\"15\"/>", 0, 0, {}},
        {"a negative size: no cells", L"<OBJEKT SIZE=\"-2 3\" WERTE=\"15\"/>", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().clear();
        gui().clear();
        Bauen* game = play(buildEntry(c.shape));
        ASSERT_NE(game, nullptr);
        const BauenTeil& shape = *game->getTeile()[0];
        EXPECT_EQ(shape.m_width, c.width);
        EXPECT_EQ(shape.m_height, c.height);
        EXPECT_EQ(shape.m_werte, c.cells);
    }
}

TEST_F(Building, AGridWithoutCellsOrRoomIsOnlySkipped) {
    for (const wchar_t* attributes : {L"", L"SIZE=\"0 3\"", L"SIZE=\"-4\"", L"SIZE=\"1000\"", L"SIZE=\"3\" SPACE=\"0\""}) {
        SCOPED_TRACE(attributes);
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        Solitaire::seedMinispielRandom(3);
        loadGames(buildTemplates(), buildEntry(buildShape(L"1", L"15"), attributes));
        auto* game = dynamic_cast<Bauen*>(manager().findByName(L"B"));
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->isPlayable());
        EXPECT_EQ(game->getWindow(), nullptr);
        ASSERT_TRUE(start(L"B"));
        clickWindow(L"MINISPIEL_H_SkipButton");
        frame(0.02);
        ASSERT_EQ(m_events.finishes.size(), 1u);
        EXPECT_TRUE(m_events.finishes[0].skipped);
    }
}

TEST_F(Building, TheGridIsFramedOnlyOverAPictureAndShapesAreDrawnInListOrder) {
    std::vector<NotingFrames::Call> calls;
    auto* frames = new NotingFrames();
    frames->calls = &calls;
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance();
    Ostrel::UserGlobals* previous = engine->getUserGlobals();
    engine->setUserGlobals(frames);
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture);
        manager().clear();
        gui().clear();
        calls.clear();
        Bauen* game = play(buildEntry(buildShape(L"1", L"15"),
                                      std::wstring(L"SIZE=\"4 3\" SPACE=\"0.5\"") +
                                          (picture ? L" BACKGROUND=\"BUILD_BENCH\"" : L"")));
        ASSERT_NE(game, nullptr);
        BauenTeil& shape = *game->getTeile()[0];
        shape.m_position = D3DXVECTOR2(0.0f, 0.0f);
        testsupport::Image shot = controltest::drawFrame();
        EXPECT_PIXEL(shot, 112 + 50, 84 + 50, 0xFFC08040) << "the shape in the field's corner";
        if (!picture) {
            EXPECT_TRUE(calls.empty()) << "no picture, no frames";
            continue;
        }
        EXPECT_PIXEL(shot, 500, 600, 0xFF406020) << "the picture is the field's background";
        ASSERT_EQ(calls.size(), 12u);
        // Column by column, each cell's whole-pixel bounds.
        const RECT first = calls[0].target, second = calls[1].target;
        // Edges are cut to whole pixels: a third of a field may fall a hair short.
        EXPECT_EQ(first.left, 312);
        EXPECT_EQ(first.top, 234);
        EXPECT_EQ(first.right, 412);
        EXPECT_NEAR(first.bottom, 334, 1);
        EXPECT_EQ(second.left, 312) << "the next cell down, same column";
        EXPECT_NEAR(second.top, 334, 1);
        EXPECT_EQ(calls[3].target.left, 412) << "then the next column";
        // What the frames look like is read from drawn pixels with the game's
        // own frame sheet (the game-level mini-game screen tests).
    }
    engine->setUserGlobals(previous);
    delete frames;
}
