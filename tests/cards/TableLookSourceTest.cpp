/*
 * Builds a TableLook from a Style and a Kartenset, both parsed from inline XML, and checks which
 * source each field ends up with: the style, the card set, a product of the two, or a start value.
 * The same style is then used without a set, and at last both pointers are null.
 */
#include "StylesTestUtil.h"

#include "cards/styles/Kartenset.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleFactors.h"
#include "cards/RuleEngineLink.h"

using namespace Solitaire;
using styletest::parse;

TEST(TableLookSource, StyleAndCardSetFillWhatTheRulesRead) {
    styletest::startDevice();
    g_cardScale = 0.5f;
    g_screenFactor = 1.0f;
    Ostrel::XMLNode styleNode =
        parse(L"<STYLE><STAPEL VERSCHIEBUNG=\"1 0.25\" RAND_VERSCHIEBUNG=\"2 3\" RAND_ROTATION=\"4\" "
              L"HIDE_EXTRA_CARDS=\"0\"/>"
              L"<TIP VERSCHIEBUNG=\"5 6\" ROTATION=\"7\"/><SELECT_ACCEPT VERSCHIEBUNG=\"0 -3\" "
              L"ROTATION=\"1\" SPEED=\"9\"/>"
              L"<SPEEDS ANORDNENSPEED=\"2.5\" ANORDNENSPEED_SPEED_MULT=\"80\" AUFDECKEN_WAITTIMER2=\"0.15\" "
              L"UNDO_ALPHA_SPEED=\"6\"/></STYLE>");
    Ostrel::XMLNode setNode = parse(L"<K DEFAULT_SIZE=\"80 120 100 140\" VERSCHIEBUNG_MULT=\"0.5 2\" "
                                    L"TIP_COLOR1=\"FF102030\"/>");
    auto* style = new Style(styleNode);
    auto* set = new Kartenset(setNode);

    const TableLook look = makeTableLook(style, set);
    // With the card scale at 0.5 the size lies halfway between the two pairs of DEFAULT_SIZE: 80
    // and 100 give 90, 120 and 140 give 130.
    EXPECT_EQ(look.cardSize, D3DXVECTOR2(90, 130));
    EXPECT_EQ(DWORD(look.tipColour1), 0xFF102030u);
    // The set gives no second tip colour, so the start value must survive.
    EXPECT_EQ(DWORD(look.tipColour2), DWORD(TableLook::defaults().tipColour2));
    // Per axis: 1 x 0.5 and 0.25 x 2, both 0.5.
    EXPECT_EQ(look.pileCardStep, D3DXVECTOR2(0.5f, 0.5f)); // the style's step times the set's factor
    EXPECT_EQ(look.randomOffset, D3DXVECTOR2(2, 3));
    EXPECT_EQ(look.randomRotation, 4.0f);
    EXPECT_FALSE(look.hideExtraCards);
    EXPECT_EQ(look.anordnenSpeed, 2.5f);
    EXPECT_EQ(look.anordnenSpeedMult, 80.0f);
    EXPECT_EQ(look.aufdeckenWaitTimer2, 0.15f);
    EXPECT_EQ(look.undoAlphaSpeed, 6.0f);
    // No attribute in the XML above sets this speed.
    EXPECT_EQ(look.makeVisibleSpeed, 2.0f);
    // Mode 4 reads the SELECT_ACCEPT block. A null block ends the test here, before the lines
    // below dereference it.
    ASSERT_NE(look.blockForMode(4), nullptr);
    EXPECT_EQ(look.blockForMode(4)->offset, D3DXVECTOR2(0, -3));
    EXPECT_EQ(look.blockForMode(4)->speed, 9.0f);
    // Modes 64 and 128 both read the TIP block.
    EXPECT_EQ(look.blockForMode(64)->offset, D3DXVECTOR2(5, 6));
    EXPECT_EQ(look.blockForMode(128)->rotation, 7.0f);

    // Without a card set the step is the style's own; without both, the start values.
    EXPECT_EQ(makeTableLook(style, nullptr).pileCardStep, D3DXVECTOR2(1.0f, 0.25f));
    const TableLook bare = makeTableLook(nullptr, nullptr);
    EXPECT_EQ(bare.pileCardStep, TableLook::defaults().pileCardStep);
    EXPECT_EQ(bare.cardSize, TableLook::defaults().cardSize);
    style->release();
    set->release();
}
