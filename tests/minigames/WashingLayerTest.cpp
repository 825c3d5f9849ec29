// The washing game's layers on their own: brush steps on a small mask give
// the pixels and carries an independent model of the rules gives (adding,
// subtracting with the carried fraction, setting), the coverage check gives
// progress and done as the rules count them (also where the rules would
// divide by zero), and the tool window shows the progress.

#include "WashingHarness.h"

#include "core/text/LanguageManager.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "minigames/WaschenPutzen.h"
#include "minigames/WaschenPutzenPass.h"
#include "tests/support/ShippedArchive.h"

#include <memory>

using namespace washtest;
using Solitaire::WaschenPutzenGame;
using Solitaire::WaschenPutzenPass;

namespace {

// Most tests here paint a real WaschenPutzenPass. The brush test steps a ModelLayer beside it with
// the same points and seconds and compares the two pixel by pixel; the others compare with figures
// worked out by hand. The game around the layers is not run.
class WashingLayer : public minitest::MinigameTest {
protected:
    // A layer from its PASS text, reset as the game's reset does.
    std::unique_ptr<WaschenPutzenPass> layer(const std::wstring& attributes) {
        // The attributes are pasted into the tag as they stand, so callers bring their own quotes
        // and the spaces between keys. The node dies when this function returns, so the layer must
        // have read its keys by then.
        Ostrel::XMLNode node = testsupport::parse(L"<PASS " + attributes + L"/>");
        auto pass = std::make_unique<WaschenPutzenPass>(node);
        // Before the first reset a layer has no working mask. Without this call there would be
        // nothing to paint on and no near and far counts to measure progress against.
        pass->reset();
        return pass;
    }

    // The carries are compared as well as the pixels, because a wrong fraction shows in a pixel
    // only some steps later. An ASSERT here ends this function, not the test that called it.
    static void expectSameMask(const WaschenPutzenPass& got, const ModelLayer& want, const std::string& where) {
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                ASSERT_EQ(got.maskPixel(uint32_t(x), uint32_t(y)), want.argb(x, y))
                    << where << ": pixel " << x << "," << y;
                ASSERT_EQ(got.carryPixel(uint32_t(x), uint32_t(y)), want.carryWord(x, y))
                    << where << ": carry of " << x << "," << y;
            }
    }
};

// The attributes configure the real layer, while mode, draw, radius and factor tell the model the
// same things by hand. A change to one side needs the same change on the other, or the comparison
// fails for no fault of the brush.
struct BrushCase {
    const char* what;
    std::wstring attributes; // besides the mask
    int mode;
    // The order differs from the text of DRAW_COLOR, where alpha comes first: "80FF4010" becomes
    // 1, 64/255, 16/255 and, last, 128/255.
    std::array<float, 4> draw; // r, g, b, a
    float radius;
    float factor;
    D3DCOLOR start;
    std::vector<std::array<float, 2>> points; // visited in turn, `rounds` times
    int rounds;
    float seconds;
};

} // namespace

TEST_F(WashingLayer, BrushStepsGiveTheMasksAndCarriesOfTheModel) {
    // The first case adds 255 x 0.1 / 60 = 0.425 units a step, so a pixel moves only through its
    // carry; 620 steps would make 263.5 units, which also takes it past the upper limit. The point
    // (-2, 3) with radius 3 lies outside the mask but only 2 from pixel (0, 3).
    const std::vector<BrushCase> cases = {
        {"add below one unit a step, held still", L"DRAW_MODE=\"1\" TIME_FAKTOR=\"0.1\" RADIUS=\"2.5\"", 1,
         {1, 1, 1, 1}, 2.5f, 0.1f, 0xFF000000u, {{5.0f, 5.0f}}, 620, 1.0f / 60.0f},
        {"add in channels of their own along a path", L"DRAW_MODE=\"1\" DRAW_COLOR=\"80FF4010\" TIME_FAKTOR=\"2\" RADIUS=\"3\"",
         1, {1.0f, 64.0f / 255.0f, 16.0f / 255.0f, 128.0f / 255.0f}, 3.0f, 2.0f, 0x20102030u,
         {{2.0f, 2.0f}, {3.5f, 2.0f}, {5.0f, 3.0f}, {6.7f, 4.2f}, {8.0f, 5.0f}, {9.0f, 6.9f}}, 30, 1.0f / 45.0f},
        {"subtract with carry towards black", L"DRAW_MODE=\"2\" TIME_FAKTOR=\"0.1\" RADIUS=\"1.5\"", 2, {1, 1, 1, 1},
         1.5f, 0.1f, 0xFFFFFFFFu, {{7.0f, 4.0f}, {7.5f, 4.5f}}, 360, 1.0f / 60.0f},
        {"subtract, red only, long steps", L"DRAW_MODE=\"2\" DRAW_COLOR=\"00FF0000\" TIME_FAKTOR=\"1.7\" RADIUS=\"2\"", 2,
         {1, 0, 0, 0}, 2.0f, 1.7f, 0xC0A08060u, {{4.0f, 4.0f}, {11.0f, 7.0f}}, 40, 1.0f / 30.0f},
        {"set to a colour", L"DRAW_COLOR=\"40C08020\" RADIUS=\"1.5\"", 0,
         {192.0f / 255.0f, 128.0f / 255.0f, 32.0f / 255.0f, 64.0f / 255.0f}, 1.5f, 1.0f, 0xFF000000u,
         {{3.3f, 4.6f}, {3.3f, 4.6f}, {12.0f, 10.0f}}, 2, 0.0f},
        {"points beyond the edge reach in with the radius", L"DRAW_MODE=\"1\" TIME_FAKTOR=\"5\" RADIUS=\"3\"", 1,
         {1, 1, 1, 1}, 3.0f, 5.0f, 0xFF000000u, {{-2.0f, 3.0f}, {17.5f, 13.0f}, {8.0f, -2.5f}}, 10, 1.0f / 60.0f},
    };
    for (const BrushCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each fifth diagonal starts in mid grey, so one stroke meets two different start values.
        // The name is reused for each case, so the texture must be put before the layer that looks
        // it up is made.
        putTexture(L"TM_BRUSH_START", 16, 12, [&](UINT x, UINT y) { return (x + y) % 5 == 4 ? 0xFF808080u : c.start; });
        auto got = layer(L"MASK_NAME=\"TM_BRUSH_START\" " + c.attributes);
        ModelLayer want(16, 12, [&](int x, int y) { return (x + y) % 5 == 4 ? 0xFF808080u : c.start; });
        want.mode = c.mode;
        want.draw = c.draw;
        want.radius = c.radius;
        want.factor = c.factor;
        // The comparison walks the model's size only; a larger real mask would pass it unnoticed
        // without these two checks.
        ASSERT_EQ(got->m_maskWidth, 16u);
        ASSERT_EQ(got->m_maskHeight, 12u);
        // Comparing before the first step keeps a wrongly loaded mask from looking like a wrong
        // brush.
        expectSameMask(*got, want, "at the start");
        // The points are visited in order within a round instead of each being finished first, so
        // where strokes overlap a pixel takes its carry from one point to the next.
        for (int round = 0; round < c.rounds; ++round)
            for (const auto& p : c.points) {
                // Both sides get the same floats, and their answers, whether the step changed
                // anything, must agree at each step and not just at the end.
                const bool wanted = want.step(p[0], p[1], c.seconds);
                ASSERT_EQ(WaschenPutzenGame::paintAt(*got, D3DXVECTOR2(p[0], p[1]), c.seconds), wanted)
                    << "round " << round << " at " << p[0] << "," << p[1];
            }
        expectSameMask(*got, want, "after the steps");
    }
}

// The rules' own figures: a share of 1/600 a step (white at rate 0.1, sixty
// steps a second) still gains a unit about every 2.35 steps through the
// carry and reaches white after about 600; a set brush changes once; a
// radius of 0.5 paints exactly the pixel whose corner lies nearest.
TEST_F(WashingLayer, TheCarryGainsAUnitEveryFewStepsAndASetChangesOnce) {
    putTexture(L"TM_BLACK_16", 16, 12, [](UINT, UINT) { return 0xFF000000u; });
    // RADIUS is left out, so the default of 0.5 applies and only pixel (5, 5) is painted.
    auto adding = layer(L"MASK_NAME=\"TM_BLACK_16\" DRAW_MODE=\"1\" TIME_FAKTOR=\"0.1\"");
    int steps = 0;
    // The shift binds tighter than the mask, so this reads the red byte. The limit of 1000 turns a
    // carry that gains nothing into a failed check instead of an endless loop.
    while ((adding->maskPixel(5, 5) >> 16 & 255u) < 255u && steps < 1000) {
        WaschenPutzenGame::paintAt(*adding, D3DXVECTOR2(5.0f, 5.0f), 1.0f / 60.0f);
        ++steps;
        // 47 x 0.425 = 19.975, so 19 whole units have arrived and the rest is still in the carry.
        // Dropping the fraction at each step would leave 0, rounding it up would give 47.
        if (steps == 47) {
            EXPECT_EQ(adding->maskPixel(5, 5) >> 16 & 255u, 19u) << "47 steps of 255/600 units";
        }
    }
    // 255 / 0.425 = 600 steps; the margin of 3 allows for rounding in the summed fractions.
    EXPECT_NEAR(steps, 600, 3);
    EXPECT_EQ(adding->maskPixel(5, 5) & 0xFFFFu, 0xFFFFu) << "green and blue follow red's carry";
    EXPECT_EQ(adding->maskPixel(6, 5), 0xFF000000u) << "a radius of 0.5 reaches no neighbour";

    // With no DRAW_MODE the layer sets its colour, white by default. Setting does not scale with
    // time, so the step of 0 seconds below still paints.
    auto setting = layer(L"MASK_NAME=\"TM_BLACK_16\" RADIUS=\"0.5\"");
    EXPECT_TRUE(WaschenPutzenGame::paintAt(*setting, D3DXVECTOR2(10.7f, 5.2f), 0.0f));
    EXPECT_FALSE(WaschenPutzenGame::paintAt(*setting, D3DXVECTOR2(10.7f, 5.2f), 0.0f)) << "already white";
    // From (10.7, 5.2) the corner (11, 5) is about 0.36 away and within the radius of 0.5, while
    // (10, 5) is about 0.73 away.
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(setting->maskPixel(x, y), x == 11 && y == 5 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
    // The brush touched only column 11, so a left edge of 0 can come only from the reset and shows
    // that painting did not shrink the area still to be uploaded.
    EXPECT_EQ(setting->getDirtyRect().left, 0) << "a reset marks the whole mask for its first upload";
}

namespace {

// The start counts are wanted separately from the number of white pixels because they depend on
// the tolerance: with none, 24 white pixels still count as 0 near.
struct CoverageCase {
    const char* what;
    std::wstring attributes;
    int nearAtStart;         // white pixels of the 32 x 32 black start mask, from the top-left row by row
    int madeNear;            // black pixels then brushed white, the next ones in the same order
    int madeFar;             // white start pixels then brushed black
    uint32_t wantNearAtStart;
    uint32_t wantFarAtStart;
    float wantProgress;
    bool wantDone;
};

} // namespace

TEST_F(WashingLayer, TheCoverageCheckCountsThePixelsThatReachedTheGoal) {
    // The trailing space matters, as further keys are appended to this text. The tolerance is 0x10
    // = 16 units in each channel.
    const std::wstring whiteGoal = L"GOAL_COLOR=\"FFFFFFFF\" DIST_COLOR=\"10101010\" ";
    // Progress is the pixels gained, divided by those far at the start and by the required share,
    // held between 0 and 1. Painting 876 of 1000 at the default share of 0.9 gives 0.973; 926
    // gives 1.029, held at 1. FERTIG_PIXELS is read as hexadecimal, and the far pixels left must
    // be fewer than it: with "64", 100 left fail and 99 pass, although progress is 1 in both.
    const std::vector<CoverageCase> cases = {
        {"nothing done yet", whiteGoal, 24, 0, 0, 24, 1000, 0.0f, false},
        {"950 near, 74 far", whiteGoal, 24, 926, 0, 24, 1000, 1.0f, true},
        {"900 near, 124 far", whiteGoal, 24, 876, 0, 24, 1000, 876.0f / 1000.0f / 0.9f, false},
        {"start pixels brushed away: no progress below 0", whiteGoal, 24, 0, 10, 24, 1000, 0.0f, false},
        {"a required share of 0: nothing before the first pixel",
         whiteGoal + L"FERTIG_PERCENT=\"0\"", 24, 0, 0, 24, 1000, 0.0f, false},
        {"a required share of 0: one pixel does it", whiteGoal + L"FERTIG_PERCENT=\"0\"", 24, 1, 0, 24, 1000, 1.0f,
         true},
        {"nothing far at the start: done", whiteGoal, 1024, 0, 0, 1024, 0, 1.0f, true},
        {"nothing far at the start, one pixel brushed away", whiteGoal, 1024, 0, 1, 1024, 0, 0.0f, false},
        {"no tolerance: nothing is ever near", L"GOAL_COLOR=\"FFFFFFFF\" ", 24, 1000, 0, 0, 1024, 0.0f, false},
        {"FERTIG_PIXELS 64 (100): 100 far are too many",
         whiteGoal + L"FERTIG_PERCENT=\"0.5\" FERTIG_PIXELS=\"64\"", 24, 900, 0, 24, 1000, 1.0f, false},
        {"FERTIG_PIXELS 64 (100): 99 far will do",
         whiteGoal + L"FERTIG_PERCENT=\"0.5\" FERTIG_PIXELS=\"64\"", 24, 901, 0, 24, 1000, 1.0f, true},
    };
    for (const CoverageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The start count is part of the name, so two cases share a texture name only when their
        // pixels are the same.
        putTexture(L"TM_COVER_" + std::to_wstring(c.nearAtStart), 32, 32, [&](UINT x, UINT y) {
            return int(y * 32 + x) < c.nearAtStart ? 0xFFFFFFFFu : 0xFF000000u;
        });
        auto white = layer(L"MASK_NAME=\"TM_COVER_" + std::to_wstring(c.nearAtStart) + L"\" " + c.attributes);
        // These counts come from the reset inside layer(), before any painting, and are the base
        // from which check() measures progress.
        EXPECT_EQ(white->m_nearAtStart, c.wantNearAtStart);
        EXPECT_EQ(white->m_farAtStart, c.wantFarAtStart);
        auto paint = [&](int index, D3DCOLOR colour) {
            // A set brush of radius 0.5 on one pixel: the test changes the
            // pixels it names and no other.
            white->m_drawMode = 0;
            white->m_drawColor = D3DXCOLOR(colour);
            white->m_radius = 0.5f;
            // The index runs row by row, so 40 is pixel (8, 1). The brush must report a change, so
            // an index whose pixel already has the colour fails here.
            ASSERT_TRUE(white->brush(D3DXVECTOR2(float(index % 32), float(index / 32)), 0.0f));
        };
        // Painting starts after the pixels that are white already; those would not change and
        // would fail the check in paint.
        for (int i = 0; i < c.madeNear; ++i)
            paint(c.nearAtStart + i, 0xFFFFFFFFu);
        for (int i = 0; i < c.madeFar; ++i)
            paint(i, 0xFF000000u);
        // check() goes first because it works out the progress read on the next line.
        EXPECT_EQ(white->check(), c.wantDone);
        EXPECT_NEAR(white->m_progress, c.wantProgress, 1e-5f);
    }
}

TEST_F(WashingLayer, NearMeansEveryChannelStrictlyWithinTheTolerance) {
    // Red, green, blue and alpha of two colours: 0.95 grey is near
    // white with a tolerance of 16 / 255, 0.9 red is not.
    putTexture(L"TM_NEAR_PAIR", 2, 1, [](UINT x, UINT) {
        // As bytes, 0.95 is 242, which is 13 from 255 and within 16. 0.9 is about 25 away, and
        // that one channel makes the second pixel far although the other three match exactly.
        const D3DXCOLOR c = x == 0 ? D3DXCOLOR(0.95f, 0.95f, 0.95f, 1.0f) : D3DXCOLOR(0.9f, 1.0f, 1.0f, 1.0f);
        return D3DCOLOR(DWORD(c));
    });
    auto pair = layer(L"MASK_NAME=\"TM_NEAR_PAIR\" GOAL_COLOR=\"FFFFFFFF\" DIST_COLOR=\"10101010\"");
    EXPECT_EQ(pair->m_nearAtStart, 1u);
    EXPECT_EQ(pair->m_farAtStart, 1u);
    EXPECT_TRUE(pair->isNear(pair->maskPixel(0, 0)));
    EXPECT_FALSE(pair->isNear(pair->maskPixel(1, 0)));
    // Within the tolerance in three channels is not enough.
    auto edge = layer(L"MASK_NAME=\"TM_NEAR_PAIR\" GOAL_COLOR=\"FF808080\" DIST_COLOR=\"10101010\"");
    // The differences are 14 in alpha and 15 in each colour, below and above the goal. The four
    // colours after it are each off by 17 in a single channel, one for each channel.
    EXPECT_TRUE(edge->isNear(0xF1718F8Fu));
    EXPECT_FALSE(edge->isNear(0xFF918080u));
    EXPECT_FALSE(edge->isNear(0xFF806F80u));
    EXPECT_FALSE(edge->isNear(0xFF808091u));
    EXPECT_FALSE(edge->isNear(0xEE808080u));
}

TEST_F(WashingLayer, TheToolWindowShowsTheProgress) {
    Ostrel::XMLNode texts = testsupport::parse(
        L"<TEXTE><TEXT NAME=\"MG_TEST_PERCENT\" LANG=\"DE\">\"|%d Prozent|\"</TEXT>"
        L"<TEXT NAME=\"MG_TEST_PERCENT\" LANG=\"EN\">\"|%d per cent|\"</TEXT></TEXTE>");
    // The texts go in before the layers are made, since a layer's reset already shows a progress
    // in its tool window.
    Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(texts);
    loadGames(washTemplates(FRECT(0, 0, 100, 100)), L"<R/>");
    putTexture(L"TM_HALF", 10, 10, [](UINT, UINT) { return 0xFF000000u; });
    // A required share of 1 makes the progress equal to the painted share: 50 of 100 pixels give
    // 0.5. With the default of 0.9 it would be 0.556.
    const std::wstring half = L"MASK_NAME=\"TM_HALF\" GOAL_COLOR=\"FFFFFFFF\" DIST_COLOR=\"10101010\" FERTIG_PERCENT=\"1\" ";
    auto bar = layer(half + L"TOOL=\"T_TOOL_BAR\" PERCENT_MULT=\"0.5\" PERCENT_OFF=\"0.5\"");
    auto label = layer(half + L"TOOL=\"T_TOOL_LABEL\"");
    // The layer holds its tool as a general window. The casts give null for a window of another
    // kind, which the assertions catch before it is used.
    auto* barWindow = dynamic_cast<Ostrel::GUIProgressBar*>(bar->m_tool);
    auto* labelWindow = dynamic_cast<Ostrel::GUILabel*>(label->m_tool);
    ASSERT_NE(barWindow, nullptr);
    ASSERT_NE(labelWindow, nullptr);
    ASSERT_NE(barWindow->getLabel(), nullptr);
    EXPECT_FLOAT_EQ(barWindow->getValue(), 50.0f) << "a reset shows progress 0: (0.5 x 0 + 0.5) x 100";
    EXPECT_EQ(labelWindow->getText(), L"0%");
    // The loop borrows plain pointers; bar and label keep the ownership.
    for (auto* l : {bar.get(), label.get()}) {
        l->m_drawColor = D3DXCOLOR(1, 1, 1, 1);
        // This paints the upper five rows of ten pixels, one pixel a step with the default radius.
        for (int i = 0; i < 50; ++i)
            l->brush(D3DXVECTOR2(float(i % 10), float(i / 10)), 0.0f);
        l->check();
        EXPECT_FLOAT_EQ(l->m_progress, 0.5f);
    }
    EXPECT_FLOAT_EQ(barWindow->getValue(), 75.0f) << "(0.5 x 0.5 + 0.5) x 100";
    // The language in force depends on the run, so the expected text is chosen from it instead of
    // being fixed to one.
    const std::wstring language = Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getCurrentCode();
    EXPECT_EQ(barWindow->getLabel()->getText(), language == L"EN" ? L"50 per cent" : L"50 Prozent")
        << "the label's own text with the percent, which ignores PERCENT_MULT and PERCENT_OFF";
    EXPECT_EQ(labelWindow->getText(), L"50%") << "a label without a text of its id";
}

TEST_F(WashingLayer, KeysDefaultsAndTheLayersOwnTextures) {
    // Declared first, the archive is destroyed last and is there while the keyed layer loads its
    // PNG file.
    testsupport::ShippedArchive shipped;
    Ostrel::XMLNode plain = testsupport::parse(L"<PASS/>");
    // Built directly and not through layer(), which would reset it and hide the state before the
    // first reset.
    WaschenPutzenPass bare(plain);
    EXPECT_EQ(bare.m_maskWidth, 12u) << "an own empty mask, 12 pixels square";
    EXPECT_EQ(bare.m_maskHeight, 12u);
    EXPECT_FLOAT_EQ(bare.m_radius, 0.5f);
    EXPECT_EQ(DWORD(bare.m_goalColor), 0xFFFFFFFFu);
    EXPECT_EQ(DWORD(bare.m_drawColor), 0xFFFFFFFFu);
    EXPECT_EQ(DWORD(bare.m_distColor), 0u);
    EXPECT_FLOAT_EQ(bare.m_timeFactor, 1.0f);
    EXPECT_EQ(bare.m_drawMode, 0);
    EXPECT_FLOAT_EQ(bare.m_fertigPercent, 0.9f);
    // The largest 32-bit value works as no limit, as a mask's count of far pixels stays below it.
    EXPECT_EQ(bare.m_fertigPixels, 0xFFFFFFFFu);
    EXPECT_TRUE(bare.m_useAsCursor);
    EXPECT_TRUE(bare.m_useAsBackground);
    EXPECT_FALSE(bare.m_hasCursorSize);
    EXPECT_FALSE(bare.m_hasEmitter);
    EXPECT_EQ(bare.m_tool, nullptr);
    EXPECT_EQ(bare.m_blend, nullptr);
    EXPECT_EQ(bare.m_workMask, nullptr) << "made by the first reset";
    bare.reset();
    ASSERT_NE(bare.m_workMask, nullptr);
    EXPECT_FALSE(bare.m_workMask->canSuspend()) << "its pixels exist nowhere else";
    EXPECT_EQ(bare.m_farAtStart, 144u) << "with no tolerance every pixel is far";
    // Positions come in as shares of the layer and are scaled by the mask's size: 0.5 x 12 = 6 and
    // 0.25 x 12 = 3.
    const D3DXVECTOR2 p = bare.toPixel(D3DXVECTOR2(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(p.x, 6.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);

    // This gives most keys a value other than the default, so a key that is not read shows up.
    // FERTIG_PIXELS "-1" must come out as 0xFFFFFFFF, the same as the default.
    Ostrel::XMLNode keyed = testsupport::parse(
        L"<PASS MASK_NAME=\"OWN_MASK\" RADIUS=\"7\" DRAW_MODE=\"2\" TIME_FAKTOR=\"3\" FERTIG_PERCENT=\"0.95\" "
        L"FERTIG_PIXELS=\"-1\" CURSOR_SIZE=\"64 48 -32 -24\" EMITTER=\"BLASEN\" USE_AS_CURSOR=\"0\" USE_AS_HG=\"0\" "
        L"TEXT_FERTIG=\"A\" TEXT_NFERTIG=\"B\" PERCENT_MULT=\"2\" PERCENT_OFF=\"-0.5\">"
        L"<TEXTUREN><TEXTUR2D NAME=\"OWN_MASK\" AUTO_SUPEND=\"0\"><FILE FILENAME=\"data\\Games\\Waschen\\scheibe_schmutz_maske.png\"/>"
        L"</TEXTUR2D><TEXTUR2D NAME=\"OWN_UNUSED\"><FILE FILENAME=\"data\\Games\\Waschen\\scheibe_glanz_maske.png\"/>"
        L"</TEXTUR2D></TEXTUREN></PASS>");
    WaschenPutzenPass own(keyed);
    ASSERT_NE(own.m_mask, nullptr) << "the mask from the layer's own textures";
    EXPECT_EQ(own.m_maskWidth, 160u);
    EXPECT_EQ(own.m_maskHeight, 120u);
    EXPECT_EQ(own.m_mask->getRefCount(), 1u) << "the layer's own textures are gone; it keeps the one it took";
    // The name must no longer be found once the layer is built, so a layer's own textures do not
    // stay behind for others to pick up.
    EXPECT_EQ(Ostrel::D3DInterface::getInstance()->getTextureManager()->getTexture2D(L"OWN_MASK"), nullptr);
    EXPECT_FLOAT_EQ(own.m_radius, 7.0f);
    EXPECT_EQ(own.m_drawMode, 2);
    EXPECT_FLOAT_EQ(own.m_timeFactor, 3.0f);
    EXPECT_FLOAT_EQ(own.m_fertigPercent, 0.95f);
    EXPECT_EQ(own.m_fertigPixels, 0xFFFFFFFFu);
    EXPECT_TRUE(own.m_hasCursorSize);
    // The count tells how many numbers the key held: the first two are the size, the last two the
    // offset.
    EXPECT_EQ(own.m_cursorValues, 4u);
    EXPECT_FLOAT_EQ(own.m_cursorSize.x, 64.0f);
    EXPECT_FLOAT_EQ(own.m_cursorSize.y, 48.0f);
    EXPECT_FLOAT_EQ(own.m_cursorOffset.x, -32.0f);
    EXPECT_FLOAT_EQ(own.m_cursorOffset.y, -24.0f);
    EXPECT_TRUE(own.m_hasEmitter);
    EXPECT_EQ(own.m_emitterName, L"BLASEN");
    EXPECT_FALSE(own.m_useAsCursor);
    EXPECT_FALSE(own.m_useAsBackground);
    EXPECT_EQ(own.m_textFertig, L"A");
    EXPECT_EQ(own.m_textNichtFertig, L"B");
    EXPECT_FLOAT_EQ(own.m_percentMult, 2.0f);
    EXPECT_FLOAT_EQ(own.m_percentOff, -0.5f);
    own.reset();
    uint32_t white = 0;
    // Each comparison adds 0 or 1. More than 6400 white pixels of 19200 show that the reset copied
    // the picture, not an empty mask.
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x = 0; x < 160; ++x)
            white += own.maskPixel(x, y) == 0xFFFFFFFFu;
    EXPECT_GT(white, 160u * 120u / 3u) << "the working mask starts as a copy of the start mask";

    // Presence and number of values are kept apart, so an empty key differs from a missing one,
    // which leaves m_hasCursorSize false.
    Ostrel::XMLNode sizeOnly = testsupport::parse(L"<PASS CURSOR_SIZE=\"\"/>");
    WaschenPutzenPass empty(sizeOnly);
    EXPECT_TRUE(empty.m_hasCursorSize) << "present, even with no value";
    EXPECT_EQ(empty.m_cursorValues, 0u);
}
