/*
 * Builds Style objects from short XML texts and compares their public fields with the expected
 * numbers. Many layout values come as a base and a maximum, and a factor between 0 and 1, from the
 * node's PARAM or from applyRandomFactor, picks the point between them. Other tests cover how one
 * or several numbers in an attribute spread over axes and card states, which mode finds which
 * highlight, and what survives a save and a reload. No device or files are needed.
 */
#include "cards/styles/Style.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

using testsupport::parse;

// Compares with a small tolerance, since the channels are fractions such as 64 / 255 that have no
// exact float value.
void expectColour(const D3DXCOLOR& c, float r, float g, float b, float a) {
    EXPECT_NEAR(c.r, r, 1e-6f);
    EXPECT_NEAR(c.g, g, 1e-6f);
    EXPECT_NEAR(c.b, b, 1e-6f);
    EXPECT_NEAR(c.a, a, 1e-6f);
}

} // namespace

// Checks the node constructor and the name constructor against one list, so a default changed in
// only one of them fails here.
TEST(Style, AnEmptyNodeGivesEveryDefault) {
    XMLNode node = parse(L"<STYLE NAME=\"schlicht\"/>");
    Style s(node);
    Style fallback(std::wstring(L"DEFAULT"));
    for (const Style* style : {&s, &fallback}) {
        EXPECT_EQ(style->m_offset, D3DXVECTOR2(1, 1));
        EXPECT_EQ(style->m_offsetBase, D3DXVECTOR2(1, 1));
        EXPECT_EQ(style->m_offsetMax, D3DXVECTOR2(1, 1));
        EXPECT_EQ(style->m_randOffset, D3DXVECTOR2(0, 0));
        EXPECT_EQ(style->m_randRotation, 0.0f);
        EXPECT_EQ(style->m_markFalloff, 3);
        EXPECT_EQ(style->m_markMin, 0.2f);
        EXPECT_EQ(style->m_tipOffsetX, 2.0f);
        EXPECT_EQ(style->m_tipOffsetY, 2.0f);
        EXPECT_EQ(style->m_tipSwing, 0.0f);
        EXPECT_EQ(style->m_tipDuration, 1.25f);
        EXPECT_TRUE(style->m_hideExtraCards);
        // Index 0 is the card at rest and index 1 the lifted one; by default both look alike.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(style->m_shadowDist[i], D3DXVECTOR2(3, 3));
            expectColour(style->m_shadowColor[i], 0, 0, 0, 64.0f / 255.0f);
            EXPECT_EQ(style->m_shadowBlur[i], 2.0f);
            EXPECT_EQ(style->m_shadowRings[i], 1);
            EXPECT_EQ(style->m_shadowSamples[i], 8);
            expectColour(style->m_shading[i], 0.5f, 0.5f, 0.5f, 1.0f);
        }
        for (const auto& h : style->m_highlights) {
            EXPECT_EQ(h.offset, D3DXVECTOR2(0, 0));
            EXPECT_EQ(h.rotation, 0.0f);
            EXPECT_EQ(h.speed, 0.0f);
        }
        EXPECT_EQ(style->m_flyLose, L"KARTEN_FLY_LOSE");
        EXPECT_EQ(style->m_flyWin, L"KARTEN_FLY_WIN");
        EXPECT_EQ(style->m_param, 0.0f);
        // Pairs each remaining default with its expected value; these are stored constants, so
        // exact comparison works.
        const struct {
            float value, expected;
        } speeds[] = {
            {style->m_anordnenSpeed, 1.0f},
            {style->m_anordnenSpeedAufdecken, 1.0f},
            {style->m_anordnenSpeedMove, 0.0f},
            {style->m_anordnenSpeedAuto, 2.0f},
            {style->m_anordnenSpeedUndo, 2.0f},
            {style->m_anordnenSpeedSpeedMult, 100.0f},
            {style->m_anordnenSpeedMaxLinDist, 100.0f},
            {style->m_makeInvisibleSpeed, 4.0f},
            {style->m_makeVisibleSpeed, 2.0f},
            {style->m_undoVisibilitySpeed, 4.0f},
            {style->m_makeAlpha0Speed, 1.0f},
            {style->m_makeAlpha1Speed, 1.0f},
            {style->m_undoAlphaSpeed, 4.0f},
            {style->m_fadeoutRotation, 450.0f},
            {style->m_fadeoutScale, 10.0f},
            {style->m_fadeoutSpeed, 1.0f},
            {style->m_aufdeckenWaittimer, 0.75f},
            {style->m_aufdeckenWaittimer2, 0.0f},
        };
        int i = 0;
        for (const auto& sp : speeds)
            EXPECT_EQ(sp.value, sp.expected) << "speed " << i++;
    }
}

TEST(Style, PileLayoutBetweenBaseAndMaximum) {
    XMLNode node = parse(L"<STYLE><STAPEL VERSCHIEBUNG=\"0 0.3\" VERSCHIEBUNG_MAX=\"0 0.5\" "
                         L"RAND_VERSCHIEBUNG=\"1\" RAND_VERSCHIEBUNG_MAX=\"3 5\" RAND_ROTATION=\"2\" "
                         L"HIDE_EXTRA_CARDS=\"0\"/></STYLE>");
    Style s(node);
    EXPECT_EQ(s.m_offset, D3DXVECTOR2(0, 0.3f)); // own factor 0
    EXPECT_EQ(s.m_randRotationMax, 2.0f);        // RAND_ROTATION sets both
    EXPECT_FALSE(s.m_hideExtraCards);
    // Halfway between base and maximum: y is 0.3 + (0.5 - 0.3) x 0.5 = 0.4. The random offset
    // starts from the single "1" on both axes and gives 1 + (3 - 1) x 0.5 = 2 and 1 + (5 - 1) x
    // 0.5 = 3.
    s.applyRandomFactor(0.5f);
    EXPECT_NEAR(s.m_offset.x, 0.0f, 1e-6f);
    EXPECT_NEAR(s.m_offset.y, 0.4f, 1e-6f);
    EXPECT_EQ(s.m_randOffset, D3DXVECTOR2(2, 3));
    // Base and maximum are both 2, so the factor has nothing to move.
    EXPECT_EQ(s.m_randRotation, 2.0f);

    // A PARAM in the node is applied during construction, without a call to applyRandomFactor: 0 +
    // (10 - 0) x 1 = 10.
    XMLNode own = parse(L"<STYLE PARAM=\"1\"><STAPEL RAND_ROTATION=\"0\" RAND_ROTATION_MAX=\"10\"/></STYLE>");
    EXPECT_EQ(Style(own).m_randRotation, 10.0f);
}

TEST(Style, ShadowsAndShadingTakeOneOrTwoValues) {
    // How the count of numbers decides: one fills everything, two are x and y for both states, a
    // third sets both axes of the lifted state, a fourth only its y, and a fifth is ignored.
    const struct {
        const wchar_t* dist;
        D3DXVECTOR2 resting, lifted;
    } dists[] = {
        {L"5", {5, 5}, {5, 5}},
        {L"2 4", {2, 4}, {2, 4}},
        {L"1 2 6", {1, 2}, {6, 6}},
        {L"1 2 6 7 99", {1, 2}, {6, 7}},
    };
    for (const auto& d : dists) {
        XMLNode node = parse(std::wstring(L"<STYLE><KARTEN SHADOW_DIST=\"") + d.dist + L"\"/></STYLE>");
        Style s(node);
        EXPECT_EQ(s.m_shadowDist[0], d.resting);
        EXPECT_EQ(s.m_shadowDist[1], d.lifted);
    }
    // Colours are hexadecimal in the order alpha, red, green, blue: 80000000 is black with alpha
    // 128 / 255, and FF102030 is opaque with 16, 32 and 48.
    XMLNode two = parse(L"<STYLE><KARTEN SHADOW_COLOR=\"80000000 FF102030\" SHADOW_BLUR=\"4\" "
                        L"SHADOW_RINGS=\"2 3\" SHADOW_SAMPLES=\"12\" ABSCHATTUNG=\"FF808080 FF404040\" "
                        L"MARK_FALLOFF=\"5\" MARK_MIN=\"0.5\"/></STYLE>");
    Style s(two);
    expectColour(s.m_shadowColor[0], 0, 0, 0, 128.0f / 255.0f);
    expectColour(s.m_shadowColor[1], 16.0f / 255.0f, 32.0f / 255.0f, 48.0f / 255.0f, 1.0f);
    EXPECT_EQ(s.m_shadowBlur[0], 4.0f);
    // A single number counts for the lifted card too, while the two ring counts are split between
    // the states.
    EXPECT_EQ(s.m_shadowBlur[1], 4.0f);
    EXPECT_EQ(s.m_shadowRings[0], 2);
    EXPECT_EQ(s.m_shadowRings[1], 3);
    EXPECT_EQ(s.m_shadowSamples[1], 12);
    expectColour(s.m_shading[0], 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    expectColour(s.m_shading[1], 64.0f / 255.0f, 64.0f / 255.0f, 64.0f / 255.0f, 1.0f);
    EXPECT_EQ(s.m_markFalloff, 5);
    EXPECT_EQ(s.m_markMin, 0.5f);

    // One colour alone also reaches the lifted state: alpha 0x40 is 64, red is full.
    XMLNode one = parse(L"<STYLE><KARTEN SHADOW_COLOR=\"40FF0000\"/></STYLE>");
    Style t(one);
    expectColour(t.m_shadowColor[1], 1, 0, 0, 64.0f / 255.0f);
}

TEST(Style, HintHighlightBlocksAndSpeeds) {
    XMLNode node =
        parse(L"<STYLE PARAM=\"0.5\" KARTEN_FLY_WIN=\"SIEG\">"
              L"<TIP VERSCHIEBUNG=\"4\" VERSCHIEBUNG_MAX=\"8 10\" ROTATION=\"1\" ROTATION_MAX=\"3\" "
              L"TIP_DAUER=\"2\"/>"
              L"<SELECT_ERROR VERSCHIEBUNG=\"3\" ROTATION=\"5\" SPEED=\"7\"/>"
              L"<SELECT_HASGOALMOVE VERSCHIEBUNG=\"1 2\" SPEED=\"9\" KARTEN_FLY_LOSE=\"NIEDERLAGE\"/>"
              L"<SPEEDS UNDO_VISIBILITY_SPEED=\"3\" UNDO_ALPHA_SPEED=\"5\" AUFDECKEN_WAITTIMER2=\"0.4\" "
              L"ANORDNENSPEED_MOVE=\"20\"/></STYLE>");
    Style s(node);
    EXPECT_EQ(s.m_tipOffsetX, 6.0f); // 4 + (8 - 4) x 0.5
    EXPECT_EQ(s.m_tipOffsetY, 7.0f); // 4 + (10 - 4) x 0.5
    // The swing comes from the ROTATION pair: 1 + (3 - 1) x 0.5 = 2.
    EXPECT_EQ(s.m_tipSwing, 2.0f);
    EXPECT_EQ(s.m_tipDuration, 2.0f);
    // Modes are numbers with a single bit set: 1 finds the SELECT_ERROR block and 32 the
    // SELECT_HASGOALMOVE block.
    ASSERT_NE(s.highlightForMode(1), nullptr);
    EXPECT_EQ(s.highlightForMode(1)->offset, D3DXVECTOR2(3, 3));
    EXPECT_EQ(s.highlightForMode(1)->rotation, 5.0f);
    EXPECT_EQ(s.highlightForMode(1)->speed, 7.0f);
    EXPECT_EQ(s.highlightForMode(32)->offset, D3DXVECTOR2(1, 2));
    EXPECT_EQ(s.highlightForMode(32)->speed, 9.0f);
    // Mode 2 is known but has no block in this text, so it yields a highlight with zero values,
    // not null.
    EXPECT_EQ(s.highlightForMode(2)->speed, 0.0f);
    // Modes outside the known ones, 0 included, give null, so callers have to check before
    // reading.
    EXPECT_EQ(s.highlightForMode(64), nullptr);
    EXPECT_EQ(s.highlightForMode(0), nullptr);
    EXPECT_EQ(s.m_flyWin, L"SIEG");
    EXPECT_EQ(s.m_flyLose, L"NIEDERLAGE"); // also read from the last block
    EXPECT_EQ(s.m_undoVisibilitySpeed, 3.0f);
    EXPECT_EQ(s.m_undoAlphaSpeed, 5.0f);
    EXPECT_EQ(s.m_aufdeckenWaittimer2, 0.4f);
    EXPECT_EQ(s.m_anordnenSpeedMove, 20.0f);
    // Attributes left out of a SPEEDS block keep their defaults, even when others in the block are
    // set.
    EXPECT_EQ(s.m_makeVisibleSpeed, 2.0f);

    // Without a TIP block the hint keeps its defaults.
    XMLNode bare = parse(L"<STYLE><STAPEL/></STYLE>");
    Style b(bare);
    EXPECT_EQ(b.m_tipOffsetX, 2.0f);
    EXPECT_EQ(b.m_tipDuration, 1.25f);
}

// Saves into an empty node and builds a second style from it, so writing and reading must agree on
// element and attribute names.
TEST(Style, SaveWritesTheLayoutMarkAndHint) {
    XMLNode node = parse(L"<STYLE NAME=\"S\"><STAPEL VERSCHIEBUNG=\"0 0.25\" RAND_ROTATION=\"2\"/>"
                         L"<TIP TIP_DAUER=\"3\"/></STYLE>");
    Style s(node);
    XMLNode out(L"STYLE");
    s.save(out);
    Style again(out);
    EXPECT_EQ(again.getName(), L"S");
    // Compares the base values, which are what the file holds; the effective ones also depend on
    // the factor.
    EXPECT_EQ(again.m_offsetBase, D3DXVECTOR2(0, 0.25f));
    EXPECT_EQ(again.m_randRotationBase, 2.0f);
    EXPECT_EQ(again.m_tipDuration, 3.0f);
    // The source had no KARTEN block, yet save writes one, so the mark settings are stored even at
    // their defaults.
    ASSERT_NE(out.findChild(L"KARTEN"), nullptr);
    EXPECT_NE(out.findChild(L"KARTEN")->findAttribute(L"MARK_FALLOFF"), nullptr);
}
