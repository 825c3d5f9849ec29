/*
 * Checks the conversions between the German rule words of a game and the numeric codes the engine
 * works with. Where a writer exists, the tests go both ways: a code or flag set written as text
 * must read back unchanged, while several spellings may read as one code. The tests share no
 * state, and unknown words must land on a fixed fallback rather than raise an error.
 */
#include "cards/rules/RuleKeywords.h"

#include <gtest/gtest.h>

using namespace Solitaire;

// A word's position in the array is its code, so reordering the list changes what is expected.
// Matching is exact: lower case or a leading space gives COLOUR_NICHTS, and codes on either side
// of 0 to 13 are written as NICHTS.
TEST(RuleKeywords, ColourWordsBothWays) {
    const wchar_t* words[] = {L"KREUZ",  L"KARO",        L"PIK",        L"HERZ",           L"EXTRA",
                              L"ROT",    L"SCHWARZ",     L"ALLE_SELBE", L"ALLE_WECHSEL",   L"ALLES",
                              L"NICHTS", L"ROT/SCHWARZ", L"VORHERIGE",  L"VORHERIGE_FARBE"};
    for (int32_t code = 0; code < 14; ++code) {
        EXPECT_EQ(colourRuleFromText(words[code]), code) << code;
        EXPECT_EQ(colourRuleToText(code), words[code]) << code;
    }
    EXPECT_EQ(colourRuleFromText(L"kreuz"), COLOUR_NICHTS);
    EXPECT_EQ(colourRuleFromText(L" KREUZ"), COLOUR_NICHTS); // no trimming
    EXPECT_EQ(colourRuleToText(14), L"NICHTS");
    EXPECT_EQ(colourRuleToText(-1), L"NICHTS");
}

TEST(RuleKeywords, ValueWordsBothWays) {
    // Every code reads back from the word it is written as.
    for (int32_t code = 0; code < VALUE_CODE_COUNT; ++code)
        EXPECT_EQ(valueRuleFromText(valueRuleToText(code)), code) << code;
    // The third column differs from the first where a spelling is only read: ZWEI gives 1, which
    // is written as 2. Plain card words start at 0, the k forms at 23 and the g forms at 36, so k7
    // is 23 + 6 = 29 and g10 is 36 + 9 = 45.
    const struct {
        const wchar_t* word;
        int32_t code;
        const wchar_t* written;
    } cases[] = {
        {L"ASS", 0, L"ASS"},
        {L"ZWEI", 1, L"2"},
        {L"2", 1, L"2"},
        {L"FUENF", 4, L"5"},
        {L"ZEHN", 9, L"10"},
        {L"BUBE", 10, L"BUBE"},
        {L"K\u00D6NIG", 12, L"K\u00D6NIG"},
        {L"ZAHLEN", 13, L"ZAHLEN"},
        {L"STAPEL_MINUS", 16, L"STAPEL_MINUS"},
        {L"ALLES", 17, L"ALLES"},
        {L"PLUS_MINUS", 22, L"PLUS_MINUS"},
        {L"kASS", 23, L"kASS"},
        {L"k7", 29, L"k7"},
        {L"kK\u00D6NIG", 35, L"kK\u00D6NIG"},
        {L"gASS", 36, L"gASS"},
        {L"g10", 45, L"g10"},
        {L"gK\u00D6NIG", 48, L"gK\u00D6NIG"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valueRuleFromText(c.word), c.code) << c.code;
        EXPECT_EQ(valueRuleToText(c.code), c.written) << c.code;
    }
    // Not words: the ASCII spelling of KÖNIG, lower case, spelled-out "k" forms.
    for (const wchar_t* w : {L"KOENIG", L"kreuz", L"kZWEI", L"k", L"g", L"KREUZ", L""})
        EXPECT_EQ(valueRuleFromText(w), VALUE_NICHTS) << std::wstring(w).size();
    // 49 is one past gKÖNIG at 48, the highest code in the table.
    EXPECT_EQ(valueRuleToText(49), L"NICHTS");
}

// Numbers and alternative names are read too. An unknown word becomes 2, the same as BASIS, so
// lower-case tableau silently turns into 2 instead of 3.
TEST(RuleKeywords, PileTypes) {
    const struct {
        const wchar_t* word;
        int32_t type;
    } cases[] = {{L"VORRAT", 0},
                 {L"0", 0},
                 {L"STOCK", 0},
                 {L"MUELL", 1},
                 {L"WASTE", 1},
                 {L"BASIS", 2},
                 {L"FOUNDATION", 2},
                 {L"TABLEAU", 3},
                 {L"3", 3},
                 {L"FAN", 4},
                 {L"FAECHER", 4},
                 {L"DISCARD", 5},
                 {L"RESERVE", 6},
                 {L"WILDCARD", 7},
                 {L"JOKER", 8},
                 {L"9", 9},
                 {L"WILDCARD_JOKER", 9},
                 {L"tableau", 2},
                 {L"UNBEKANNT", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(pileTypeFromText(c.word), c.type) << c.type;
    for (int32_t t = 0; t < PILE_TYPE_COUNT; ++t)
        EXPECT_EQ(pileTypeFromText(pileTypeToText(t)), t);
}

// Card words give 0 to 12 and everything else here gives 13. ZWEI, though a valid value word, is
// not one for wrapping.
TEST(RuleKeywords, WrapWords) {
    EXPECT_EQ(wrapModeFromText(L"ASS"), 0);
    EXPECT_EQ(wrapModeFromText(L"2"), 1);
    EXPECT_EQ(wrapModeFromText(L"10"), 9);
    EXPECT_EQ(wrapModeFromText(L"K\u00D6NIG"), 12);
    EXPECT_EQ(wrapModeFromText(L"ZWEI"), 13);
    EXPECT_EQ(wrapModeFromText(L"ALLES"), 13);
}

TEST(RuleKeywords, FlagLists) {
    EXPECT_EQ(stateFlagsFromText(L"SICHTBAR VERSCHIEBBAR"), 10u);
    // One NONE empties the state list, even with SICHTBAR before it.
    EXPECT_EQ(stateFlagsFromText(L"SICHTBAR NONE VERDECKT"), 0u);
    EXPECT_EQ(stateFlagsFromText(L"VERSTECKT VERDECKT"), 1u);
    EXPECT_EQ(stateFlagsFromText(L"  ACCEPTED   NICHT_ACCEPTED "), 48u);
    // Two words set three bits, 16 + 2 + 1 = 19, because HOLEN_VERKN_ALLE stands for two flags;
    // the writer later spells those out separately.
    EXPECT_EQ(emptyClickFlagsFromText(L"HOLEN_VERKN_ALLE STAPEL_MISCHEN"), 19u);
    EXPECT_EQ(emptyClickFlagsFromText(L""), 0u);
    EXPECT_EQ(emptyClickFlagsFromText(L"NONE DO_KOVA"), 64u); // only the state list knows NONE
    // A repeated word sets its bit once, so the sum stays 8 + 1 = 9.
    EXPECT_EQ(coveredClickFlagsFromText(L"AUFDECKEN xMULT xMULT"), 9u);
    EXPECT_EQ(coveredClickFlagsFromText(L"XMULT"), 0u);
    // Printing gives the flags back.
    for (uint32_t f = 0; f < 64; ++f)
        EXPECT_EQ(stateFlagsFromText(stateFlagsToText(f)), f) << f;
    // Seven flags make 128 combinations here, against six and 64 in the other two lists.
    for (uint32_t f = 0; f < 128; ++f)
        EXPECT_EQ(emptyClickFlagsFromText(emptyClickFlagsToText(f)), f) << f;
    for (uint32_t f = 0; f < 64; ++f)
        EXPECT_EQ(coveredClickFlagsFromText(coveredClickFlagsToText(f)), f) << f;
    EXPECT_EQ(emptyClickFlagsToText(19), L"HOLEN_VERKN_VERDECKT HOLEN_VERKN_SICHTBAR STAPEL_MISCHEN");
}

TEST(RuleKeywords, CardNames) {
    EXPECT_EQ(cardName(COLOUR_HERZ, VALUE_DAME), L"HERZ DAME");
    // Value codes count from the ace at 0, so 9 is the ten.
    EXPECT_EQ(cardName(COLOUR_KREUZ, 9), L"KREUZ 10");
    EXPECT_EQ(cardName(COLOUR_EXTRA, 3), L"EXTRA 4");
}
