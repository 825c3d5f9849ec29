// The rotating tiles game played with a scripted mouse on the test clock:
// the starting turns against their own model, a win by left and right
// clicks, a click between turned pieces, the time running out, a grid that
// cannot be played, and the pieces drawn from a frame cut from a sheet.

#include "FieldGameHarness.h"

#include "minigames/Drehbild.h"
#include "tests/gui/ControlTestUtil.h"

#include <cmath>

using namespace fieldtest;
using Solitaire::Drehbild;
using Solitaire::DrehbildTeil;

namespace {

// These are the edges of the field window that turnTemplates() lays out at 112, 184 with 800 by
// 400 pixels, so right is 112 + 800 = 912 and bottom 184 + 400 = 584. Change both together, or the
// clicks miss their pieces.
const FRECT kTurnField(112.0f, 184.0f, 912.0f, 584.0f);

std::wstring turnTemplates(bool holder = false) {
    std::wstring extra = minitest::timerBar(L"TIMER_BAR", 300, 20);
    if (holder)
        extra += minitest::window(L"DREHBILD_SPIELFELD_HG", L"WINDOW", 0, 0, 1024, 768);
    return fieldTemplates(L"DREHBILD", 112, 184, 800, 400, extra, true);
}

// The size text is spliced in as a whole attribute, so it must bring its own leading space. An
// empty one leaves SIZE out, which the tests expect to give 4 by 4.
std::wstring turnEntry(const std::wstring& size, const std::wstring& picture = L"TURN_PICTURE",
                       const std::wstring& timer = L"1") {
    return L"<R><MINISPIEL TYPE=\"DREHBILD\" NAME=\"D\" LSG_TIME=\"80\" TIMER=\"" + timer + L"\" ANIMATION=\"" +
           picture + L"\"" + size + L"/></R>";
}

// The model's starting turns, in piece order (column by column).
std::vector<float> turnModelAngles(uint32_t seed, int pieces) {
    DealModel model(seed);
    std::vector<float> angles;
    // One draw per piece, its remainder by 4 giving 0, 90, 180 or 270 degrees. A further draw or
    // another piece order would shift every later angle.
    for (int i = 0; i < pieces; ++i)
        angles.push_back(90.0f * float(model.next() % 4));
    return angles;
}

// A 16 x 8 sheet: its left half dark grey, its right half the picture in
// four quarters red, green (top), blue, white (bottom).
D3DCOLOR sheetTexel(UINT x, UINT y) {
    if (x < 8)
        return 0xFF202020;
    if (y < 4)
        return x < 12 ? 0xFFFF0000 : 0xFF00FF00;
    return x < 12 ? 0xFF0000FF : 0xFFFFFFFF;
}

class RotatingTiles : public FieldGameTest {
protected:
    void SetUp() override {
        FieldGameTest::SetUp();
        controltest::prepare();
        Ostrel::guiQualityStencil() = false;
        // The rectangle keeps columns 8 to 15 of the sheet, so the grey half must not show up in a
        // piece, and the picture's own middle lies at x = 12.
        addPictureAnimation(L"TURN_PICTURE", 16, 8, sheetTexel, L" RECT_START=\"8 0 16 8\"");
    }
    Drehbild* play(uint32_t seed, const std::wstring& size, const std::wstring& timer = L"1") {
        loadAndStart(turnTemplates(), turnEntry(size, L"TURN_PICTURE", timer), L"D", seed);
        return dynamic_cast<Drehbild*>(manager().findByName(L"D"));
    }
    // Undoes the column by column numbering: with 3 columns and 2 rows, piece 3 is column 1, row
    // 1.
    D3DXVECTOR2 pieceMiddle(const Drehbild& game, size_t k) {
        const int c = int(k) / game.getRows(), r = int(k) % game.getRows();
        return cellMiddle(kTurnField, c, r, game.getColumns(), game.getRows());
    }
};

} // namespace

TEST_F(RotatingTiles, StartsTurnedAsTheModelDoes) {
    // A single number in SIZE gives a square grid; of two, the first is the columns and the second
    // the rows.
    struct Case {
        uint32_t seed;
        const wchar_t* size;
        int columns, rows;
    } cases[] = {{1, L"", 4, 4}, {2026, L" SIZE=\"3\"", 3, 3}, {90, L" SIZE=\"5 2\"", 5, 2}, {13, L" SIZE=\"2\"", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed);
        // Each case loads its own templates and game, so those of the case before have to go
        // first.
        manager().clear();
        gui().clear();
        Drehbild* game = play(c.seed, c.size);
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(game->getColumns(), c.columns);
        ASSERT_EQ(game->getRows(), c.rows);
        const std::vector<float> angles = turnModelAngles(c.seed, c.columns * c.rows);
        ASSERT_EQ(game->getPieces().size(), angles.size());
        for (size_t k = 0; k < angles.size(); ++k) {
            const DrehbildTeil& p = *game->getPieces()[k];
            EXPECT_FLOAT_EQ(p.m_angle.m_end, angles[k]) << "piece " << k;
            // The value shown equals the target from the start: the dealt turn is simply there and
            // is not played as a movement.
            EXPECT_FLOAT_EQ(p.m_angle.m_value, angles[k]);
            // In the 5 by 2 grid, piece 7 is column 3, row 1, so its left edge is 3/5 = 0.6 of the
            // field and its bottom edge 2/2 = 1.
            const int col = int(k) / c.rows, row = int(k) % c.rows;
            EXPECT_FLOAT_EQ(p.m_rect.left, float(col) / float(c.columns));
            EXPECT_FLOAT_EQ(p.m_rect.bottom, float(row + 1) / float(c.rows));
        }
        EXPECT_FALSE(game->isFinished(false));
    }
}

TEST_F(RotatingTiles, WonByLeftAndRightClicks) {
    const uint32_t seed = 4711;
    Drehbild* game = play(seed, L" SIZE=\"3 2\"");
    ASSERT_NE(game, nullptr);
    const std::vector<float> angles = turnModelAngles(seed, 6);
    int turns = 0;
    for (size_t k = 0; k < angles.size(); ++k) {
        // A left click adds 90 degrees and a right click takes 90 away. So 90 needs one right
        // click to reach 0, 180 two left clicks to reach 360, and 270 one left click.
        const int quarters = int(angles[k] / 90.0f);
        const D3DXVECTOR2 at = pieceMiddle(*game, k);
        if (quarters == 1) {
            fieldRightClick(at);
            ++turns;
        } else if (quarters > 1) {
            for (int i = quarters; i < 4; ++i) {
                fieldClick(at);
                ++turns;
                frame(0.3); // the quarter turn ends
            }
        }
        // Left clicks end at 360 and not at 0, so the target is compared by its remainder.
        EXPECT_EQ(std::fmod(game->getPieces()[k]->m_angle.m_end, 360.0f), 0.0f) << "piece " << k;
    }
    // Makes sure the deal asked for enough turns that the counts below mean something.
    ASSERT_GE(turns, 3);
    // Every click that turns a piece is reported as a correct step, whether or not the piece then
    // stands upright; none is reported as a plain move.
    EXPECT_EQ(m_steps.correct, turns);
    EXPECT_EQ(m_steps.moves, 0);
    EXPECT_TRUE(game->isFinished(false)) << "solved at the last click, while it still turns";
    fieldClick(pieceMiddle(*game, 0));
    EXPECT_EQ(m_steps.correct, turns) << "clicks after the win change nothing";
    frame(1.1);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_FALSE(m_events.finishes[0].skipped);
}

TEST_F(RotatingTiles, FourTurnsOrATurnAndItsOppositeBringAPieceBack) {
    Drehbild* game = play(5, L" SIZE=\"4\"");
    ASSERT_NE(game, nullptr);
    // In the 4 by 4 grid, piece 5 is column 1, row 1.
    DrehbildTeil* piece = game->getPieces()[5];
    const float start = piece->m_angle.m_end;
    // Each click adds its 90 degrees to the target and not to the angle reached so far; otherwise
    // four clicks without a frame between them would lose turns.
    for (int i = 0; i < 4; ++i)
        fieldClick(pieceMiddle(*game, 5)); // also while it still turns
    // The target is not wrapped at 360, so a full round ends one whole turn above the start.
    EXPECT_FLOAT_EQ(piece->m_angle.m_end, start + 360.0f);
    frames(10, 0.1);
    EXPECT_FLOAT_EQ(piece->m_angle.m_value, start + 360.0f);
    // The left click sets the target to start + 450, and the right click a tenth of a second later
    // takes it back to start + 360 while the piece is still moving.
    fieldClick(pieceMiddle(*game, 5));
    frame(0.1);
    fieldRightClick(pieceMiddle(*game, 5));
    EXPECT_FLOAT_EQ(piece->m_angle.m_end, start + 360.0f);
    frames(5, 0.1);
    EXPECT_FLOAT_EQ(piece->m_angle.m_value, start + 360.0f);
}

TEST_F(RotatingTiles, AClickBetweenTurnedPiecesIsAMoveThatTurnsNothing) {
    Drehbild* game = play(17, L" SIZE=\"2\"");
    ASSERT_NE(game, nullptr);
    // Cells are 400 x 200: a piece standing across leaves its cell's corners bare.
    DrehbildTeil* piece = game->getPieces()[0];
    // A remainder of 0 by 180 means the piece lies along its cell, upright or upside down, and one
    // more quarter turn stands it across.
    if (std::fmod(piece->m_angle.m_end, 180.0f) == 0.0f)
        fieldClick(pieceMiddle(*game, 0));
    frames(3, 0.1);
    ASSERT_EQ(std::fmod(piece->m_angle.m_end, 180.0f), 90.0f);
    // Taken after the preparing click, which may itself have counted as a correct step.
    const int before = m_steps.correct;
    std::vector<float> ends;
    for (const DrehbildTeil* p : game->getPieces())
        ends.push_back(p->m_angle.m_end);
    // Piece 0 has its middle at 312, 284 and, standing across, covers x from 212 to 412. The click
    // at 122, 194 lies left of that, and no neighbour reaches there either.
    fieldClick(D3DXVECTOR2(kTurnField.left + 10.0f, kTurnField.top + 10.0f));
    EXPECT_EQ(m_steps.moves, 1);
    EXPECT_EQ(m_steps.correct, before);
    for (size_t k = 0; k < ends.size(); ++k)
        EXPECT_EQ(game->getPieces()[k]->m_angle.m_end, ends[k]);
}

TEST_F(RotatingTiles, TimeRunningOutOffersSkipAndEndsNothing) {
    Drehbild* game = play(3, L" SIZE=\"3\"");
    ASSERT_NE(game, nullptr);
    // 81 frames of one second, just past the 80 seconds of LSG_TIME.
    frames(81, 1.0);
    settle();
    EXPECT_EQ(game->getTimeLeft(), 0.0);
    EXPECT_TRUE(manager().getSkipButton2()->getOptions().m_visible);
    EXPECT_TRUE(m_events.finishes.empty());
}

TEST_F(RotatingTiles, AGridWithoutPiecesIsRefusedAndOnlySkipped) {
    // No columns, a negative number of rows and a far too large grid are all refused in the same
    // way.
    for (const wchar_t* size : {L" SIZE=\"0\"", L" SIZE=\"3 -1\"", L" SIZE=\"5000\""}) {
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        loadGames(turnTemplates(), turnEntry(size));
        auto* game = dynamic_cast<Drehbild*>(manager().findByName(L"D"));
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->isPlayable());
        EXPECT_TRUE(game->getPieces().empty());
        EXPECT_EQ(game->getWindow(), nullptr);
        // A refused game can still be started, so the player gets the help window and its skip
        // button and is not stuck.
        ASSERT_TRUE(start(L"D"));
        clickWindow(L"MINISPIEL_H_SkipButton");
        ASSERT_EQ(m_events.finishes.size(), 1u);
        EXPECT_TRUE(m_events.finishes[0].skipped);
    }
}

TEST_F(RotatingTiles, PiecesShowTheirPartOfAFrameCutFromASheet) {
    // The field sits in its optional holder window; the pieces still take clicks there.
    loadAndStart(turnTemplates(true), turnEntry(L" SIZE=\"2\"", L"TURN_PICTURE", L"30"), L"D", 8);
    auto* game = dynamic_cast<Drehbild*>(manager().findByName(L"D"));
    ASSERT_NE(game, nullptr);
    // Without this check the holder could be ignored and the rest of the test would still pass.
    ASSERT_NE(game->getField()->getParent(), game->getWindow());
    // Pieces 0 and 1 are the left column, red over blue, and 2 and 3 the right one, green over
    // white. Each quarter is one plain colour, so the dealt turn of a piece does not change the
    // pixel read.
    const D3DCOLOR quarters[4] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF}; // column by column
    testsupport::Image shot = controltest::drawFrame();
    for (size_t k = 0; k < 4; ++k) {
        // Away from the row between: a neighbour standing across reaches just to this piece's middle.
        const D3DXVECTOR2 mid = pieceMiddle(*game, k);
        // Even pieces form the upper row and are read 40 pixels above their middle, odd ones 40
        // below: y = 244 and y = 524.
        const int y = int(mid.y) + (k % 2 == 0 ? -40 : 40);
        EXPECT_PIXEL(shot, int(mid.x), y, quarters[k]) << "piece " << k;
        const RECT source = game->pieceSource(*game->getPieces()[k]);
        EXPECT_GE(source.left, 8) << "inside the frame, not the sheet's left half";
    }
}
