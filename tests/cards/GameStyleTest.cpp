/*
 * Checks how a game style takes its scores, limits, prices and sound cues from XML, and how its
 * combo counter drives the multiplier. Each case parses a short node, builds a style from it and
 * reads the members back or plays a few combo steps. A recorder connected to the style's signals
 * turns them into strings, so that both their order and their values can be compared. Keys absent
 * from the node must leave the defaults in place.
 */
#include "cards/styles/GameStyle.h"
#include "core/data/XMLNode.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

using testsupport::parse;

// Records every signal of a game style in emission order.
struct Recorder : sigslot::has_slots {
    std::vector<std::string> events;
    // Connecting replays nothing, so the list holds only signals emitted after the recorder was
    // built; tests choose that moment to leave earlier steps out.
    explicit Recorder(GameStyle& g) {
        g.sigMultiplierRaised.connect(this, &Recorder::raised);
        g.sigMultiplierReset.connect(this, &Recorder::reset);
        g.sigMultiplierChanged.connect(this, &Recorder::changed);
        g.sigComboEnded.connect(this, &Recorder::ended);
        g.sigStreakChanged.connect(this, &Recorder::streak);
        g.sigMaxStreakChanged.connect(this, &Recorder::maxStreak);
        g.sigComboStep.connect(this, &Recorder::step);
    }
    // Multipliers become whole hundredths, so 1.1 is recorded as "110" and float noise cannot
    // break the string comparison. Adding 0.5 before the cast rounds correctly for values of zero
    // or more, which is enough for multipliers starting at 1.
    static std::string f(float v) { return std::to_string(int(v * 100.0f + 0.5f)); }
    void raised(const float& v) { events.push_back("raised " + f(v)); }
    void reset(const float& v) { events.push_back("reset " + f(v)); }
    void changed(const float& a, const float& b) { events.push_back("changed " + f(a) + " " + f(b)); }
    void ended(const uint32_t& n) { events.push_back("ended " + std::to_string(n)); }
    void streak(const uint32_t& n) { events.push_back("streak " + std::to_string(n)); }
    void maxStreak(const uint32_t& n) { events.push_back("max " + std::to_string(n)); }
    void step() { events.push_back("step"); }
};

} // namespace

TEST(GameStyle, ANodeWithoutKeysGivesEveryDefault) {
    XMLNode node = parse(L"<GAMESTYLE NAME=\"leer\"/>");
    GameStyle g(node);
    EXPECT_EQ(g.getName(), L"leer");
    // The key is only a label for the failure message; the values are copied from the style that
    // was just built.
    const struct {
        const char* key;
        float value, expected;
    } floats[] = {
        {"UNDO_PENALTY", g.m_undoPenalty, -100.0f},
        {"WRONG_DBL_PENALTY", g.m_wrongDblPenalty, -50.0f},
        {"MOVE_ON_ZIEL", g.m_moveOnZiel, 100.0f},
        {"MOVE_FROM_ZIEL_PENALTY", g.m_moveFromZielPenalty, -150.0f},
        {"WIN", g.m_win, 500.0f},
        {"MISCHEN_PENALTY", g.m_mischenPenalty, -500.0f},
        {"TIPP_PENALTY", g.m_tippPenalty, -100.0f},
        {"MULTIPLIER_BONUS", g.m_multiplierBonus, 0.1f},
        {"SCORE_DOWN_MULTIPLIER", g.m_scoreDownMultiplier, 1.0f},
    };
    for (const auto& c : floats)
        EXPECT_EQ(c.value, c.expected) << c.key;
    EXPECT_EQ(g.m_minMultipliersForBonus, 0u);
    EXPECT_EQ(g.m_maxMultipliersForBonus, 10u);
    EXPECT_TRUE(g.m_autoMultiplier);
    EXPECT_EQ(g.m_maxWildcards, 0xFFFFFFFFu);
    EXPECT_EQ(g.m_maxJokers, 0xFFFFFFFFu);
    EXPECT_EQ(g.getPriceWildcard(), 10000);
    EXPECT_EQ(g.getPriceJoker(), 25000);
    EXPECT_EQ(g.getComboStreak(), 0u);
    EXPECT_EQ(g.getMultiplier(), 1.0f);

    // The position in this list is the cue's index, so a cue inserted into the enumeration has to
    // be inserted here at the same place. The empty string at index 29 is a cue without a default
    // name.
    const std::vector<std::wstring> cues = {L"ERROR_MOVE",
                                            L"MOVE_START",
                                            L"MOVE",
                                            L"WIN",
                                            L"END",
                                            L"UNDO",
                                            L"TIPP",
                                            L"MIX",
                                            L"TO_ZIEL",
                                            L"LOSE",
                                            L"BRONZE",
                                            L"SILBER",
                                            L"GOLD",
                                            L"PERFEKT",
                                            L"COMBO_START",
                                            L"COMBO_END",
                                            L"COMBO",
                                            L"BONI_SHUFFLE",
                                            L"BONI_MAKE_VISIBLE",
                                            L"BONI_REMOVE",
                                            L"EXTRACARD",
                                            L"UNLOCK",
                                            L"UNLOCK1",
                                            L"UNLOCK2",
                                            L"UNLOCK3",
                                            L"UNLOCK4",
                                            L"WILDCARD_FOUND",
                                            L"JOKER_FOUND",
                                            L"KARTEN_FLY_START",
                                            L"",
                                            L"UNKEY",
                                            L"UNKEY1",
                                            L"UNKEY2",
                                            L"UNKEY3",
                                            L"UNKEY4"};
    // This has to stop the test on a mismatch, because the loop below indexes the list up to
    // CUE_COUNT.
    ASSERT_EQ(cues.size(), size_t(GameStyle::CUE_COUNT));
    for (uint32_t i = 0; i < GameStyle::CUE_COUNT; ++i)
        EXPECT_EQ(g.getCue(i), cues[i]) << i;

    // A style built from a name alone, without any node, must carry the same defaults as one built
    // from a node without keys.
    GameStyle fallback(std::wstring(L"DEFAULT"));
    EXPECT_EQ(fallback.getName(), L"DEFAULT");
    EXPECT_EQ(fallback.m_undoPenalty, -100.0f);
    // Numbered variants follow their base cue directly, so they are reached by adding the number
    // to the base index.
    EXPECT_EQ(fallback.getCue(GameStyle::CUE_UNKEY + 4), L"UNKEY4");
}

TEST(GameStyle, KeysOverwriteTheirMembers) {
    XMLNode node =
        parse(L"<GAMESTYLE NAME=\"streng\" UNDO_PENALTY=\"-5\" WRONG_DBL_PENALTY=\"-6\" MOVE_ON_ZIEL=\"7.5\" "
              L"MOVE_FROM_ZIEL_PENALTY=\"-8\" WIN=\"9\" MISCHEN_PENALTY=\"-10\" TIPP_PENALTY=\"-11\" "
              L"MULTIPLIER_BONUS=\"0.25\" MIN_MULTIPLIERS_FOR_BONUS=\"2\" MAX_MULTIPLIERS_FOR_BONUS=\"4\" "
              L"AUTO_MULTIPLIER=\"0\" SCORE_DOWN_MULTIPLIER=\"2.5\" MAX_WILDCARDS=\"3\" MAX_JOKERS=\"-1\" "
              L"PRICE_WILDCARD=\"12\" PRICE_JOKER=\"34\"/>");
    GameStyle g(node);
    EXPECT_EQ(g.m_undoPenalty, -5.0f);
    EXPECT_EQ(g.m_wrongDblPenalty, -6.0f);
    EXPECT_EQ(g.m_moveOnZiel, 7.5f);
    EXPECT_EQ(g.m_moveFromZielPenalty, -8.0f);
    EXPECT_EQ(g.m_win, 9.0f);
    EXPECT_EQ(g.m_mischenPenalty, -10.0f);
    EXPECT_EQ(g.m_tippPenalty, -11.0f);
    EXPECT_EQ(g.m_multiplierBonus, 0.25f);
    EXPECT_EQ(g.m_minMultipliersForBonus, 2u);
    EXPECT_EQ(g.m_maxMultipliersForBonus, 4u);
    EXPECT_FALSE(g.m_autoMultiplier);
    EXPECT_EQ(g.m_scoreDownMultiplier, 2.5f);
    EXPECT_EQ(g.m_maxWildcards, 3u);
    // The text -1 ends up as the largest unsigned value, the same one a missing key gives.
    EXPECT_EQ(g.m_maxJokers, 0xFFFFFFFFu);
    EXPECT_EQ(g.getPriceWildcard(), 12);
    EXPECT_EQ(g.getPriceJoker(), 34);
    // Without AUTO_MULTIPLIER the penalties leave the combo alone.
    g.incrementCombo();
    g.incrementCombo();
    g.getUndoPenalty(true);
    g.getWrongDblPenalty();
    // Both penalties were asked for, the first even with a reset requested, and the two combo
    // steps are still there.
    EXPECT_EQ(g.getComboStreak(), 2u);
}

TEST(GameStyle, SoundsReplaceCuesByTheirOwnKeys) {
    XMLNode node = parse(L"<GAMESTYLE><SOUNDS UNLOCK=\"x\" UNLOCKED=\"auf\" UNLOCKED3=\"auf3\" UNKEY=\"y\" "
                         L"UNKEYED4=\"schluessel4\" WIN=\"jubel\" ERROR_MOVE=\"\"/></GAMESTYLE>");
    GameStyle g(node);
    // The XML key differs from the cue's default name: UNLOCKED sets this cue, while the attribute
    // UNLOCK="x" in the same node is ignored.
    EXPECT_EQ(g.getCue(GameStyle::CUE_UNLOCK), L"auf");
    EXPECT_EQ(g.getCue(GameStyle::CUE_UNLOCK + 3), L"auf3");
    // Variants are replaced one by one. Setting the base cue and variant 3 leaves variant 1 with
    // its default name.
    EXPECT_EQ(g.getCue(GameStyle::CUE_UNLOCK + 1), L"UNLOCK1");
    EXPECT_EQ(g.getCue(GameStyle::CUE_UNKEY), L"UNKEY"); // "UNKEY" is not its key
    EXPECT_EQ(g.getCue(GameStyle::CUE_UNKEY + 4), L"schluessel4");
    EXPECT_EQ(g.getCue(GameStyle::CUE_WIN), L"jubel");
    // An attribute that is present but empty does replace the default, which differs from leaving
    // the attribute out.
    EXPECT_EQ(g.getCue(GameStyle::CUE_ERROR_MOVE), L"");
    EXPECT_EQ(g.getCue(GameStyle::CUE_FREE_UNDO), L"");
    // Index 99 lies beyond CUE_COUNT and gives an empty name, so callers need no range check of
    // their own.
    EXPECT_EQ(g.getCue(99), L"");
}

TEST(GameStyle, MultiplierFollowsTheComboCount) {
    const struct {
        const wchar_t* keys;
        // Entry k is the multiplier while the combo count is k: 1 + bonus x min(k, maximum) once k
        // has reached the minimum, and 1 before that. With a minimum of 3 the value jumps from 1.0
        // straight to 1.3, since the earlier cards count too. With a bonus of 0.5 and a maximum of
        // 2 it stops at 1 + 0.5 x 2 = 2.
        std::vector<float> perCard; // multiplier each card scores with
    } cases[] = {
        {L"", {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.0f, 2.0f}},
        {L"MIN_MULTIPLIERS_FOR_BONUS=\"3\"", {1.0f, 1.0f, 1.0f, 1.3f, 1.4f}},
        {L"MAX_MULTIPLIERS_FOR_BONUS=\"0\"", {1.0f, 1.0f, 1.0f}},
        {L"MULTIPLIER_BONUS=\"0.5\" MAX_MULTIPLIERS_FOR_BONUS=\"2\"", {1.0f, 1.5f, 2.0f, 2.0f}},
    };
    for (const auto& c : cases) {
        XMLNode node = parse(std::wstring(L"<GAMESTYLE ") + c.keys + L"/>");
        GameStyle g(node);
        for (size_t k = 0; k < c.perCard.size(); ++k) {
            // The multiplier is read before the combo is raised, so the first card scores with
            // 1.0. The tolerance is needed because 0.1 has no exact float value.
            EXPECT_NEAR(g.getMultiplier(), c.perCard[k], 1e-5f) << "card " << k;
            g.incrementCombo();
        }
    }
}

TEST(GameStyle, CounterSignalsComeInTheirOrder) {
    XMLNode node = parse(L"<GAMESTYLE/>");
    GameStyle g(node);
    Recorder r(g);
    g.incrementCombo();
    // The longest streak is reported before the step and the new streak, and the multiplier
    // signals come last, with "changed" carrying the old value and then the new one.
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"max 1", "step", "streak 1", "raised 110", "changed 100 110"}));
    r.events.clear();
    g.resetMultiplier();
    // The multiplier is reset first and the end of the combo reported last; "ended" carries the
    // length of the finished streak, although the counter reads 0 afterwards.
    EXPECT_EQ(r.events, (std::vector<std::string>{"reset 100", "changed 110 100", "ended 1"}));
    EXPECT_EQ(g.getComboStreak(), 0u);
    // A reset clears the current streak but keeps the longest one.
    EXPECT_EQ(g.getMaxStreak(), 1u);
    // A second streak below the longest does not raise the longest.
    r.events.clear();
    g.incrementCombo();
    // The new streak of 1 only equals the longest, and equality is not enough for a "max" signal.
    EXPECT_EQ(r.events, (std::vector<std::string>{"step", "streak 1", "raised 110", "changed 100 110"}));
    // The undo penalty resets only when asked to.
    r.events.clear();
    EXPECT_EQ(g.getUndoPenalty(false), -100.0f);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(g.getUndoPenalty(true), -100.0f);
    // The three events are those of a plain reset: reset, changed and ended.
    EXPECT_EQ(r.events.size(), 3u);
    EXPECT_EQ(g.getWrongDblPenalty(), -50.0f);
}

TEST(GameStyle, AResetBelowTheMinimumEndsTheStreakSilently) {
    XMLNode node = parse(L"<GAMESTYLE MIN_MULTIPLIERS_FOR_BONUS=\"3\"/>");
    GameStyle g(node);
    g.incrementCombo();
    g.incrementCombo();
    // The recorder is attached after the two steps, so its list can contain only what the reset
    // emits.
    Recorder r(g);
    g.resetMultiplier();
    // A streak of 2 is below the minimum of 3, so the multiplier never left 1.0; not even "ended"
    // is sent, but the counter still goes back to 0.
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(g.getComboStreak(), 0u);

    // With a maximum of 0 the multiplier stays at 1 however long the streak grows, so no
    // multiplier signal may appear during the steps or the reset.
    XMLNode flat = parse(L"<GAMESTYLE MAX_MULTIPLIERS_FOR_BONUS=\"0\"/>");
    GameStyle h(flat);
    Recorder s(h);
    for (int i = 0; i < 5; ++i)
        h.incrementCombo();
    h.resetMultiplier();
    // Searching backwards from position 0 matches only at the start of the string, so this tests
    // for a prefix. Other events, such as "step" or "streak", are allowed.
    for (const auto& e : s.events)
        EXPECT_TRUE(e.rfind("raised", 0) != 0 && e.rfind("reset", 0) != 0 && e.rfind("changed", 0) != 0) << e;
}
