/*
 * Translates between the words of the game definitions and their numeric codes by linear search
 * through constant tables. In the colour, value and pile tables the position of a row gives the
 * code, so their order must match the enums in the header. The flag tables carry the bit in each
 * row instead, and flagsFromText and flagsToText do the work for all three of them. The public
 * functions choose a table and settle what happens to an unknown word or a code out of range.
 * Nothing is remembered between calls, so their order does not matter.
 */
#include "cards/rules/RuleKeywords.h"

#include <array>
#include <cstddef>
#include <sstream>
#include <vector>

namespace Solitaire {

namespace {

// The position is the ColourCode: "HERZ" stands at 3, which is COLOUR_HERZ. A row left out would
// shift the later codes and leave a null pointer at the end of the array.
const std::array<const wchar_t*, COLOUR_CODE_COUNT> kColourWords = {
    L"KREUZ",      L"KARO",         L"PIK",   L"HERZ",   L"EXTRA",       L"ROT",       L"SCHWARZ",
    L"ALLE_SELBE", L"ALLE_WECHSEL", L"ALLES", L"NICHTS", L"ROT/SCHWARZ", L"VORHERIGE", L"VORHERIGE_FARBE"};

// The written word of each card value; "k" and "g" prefix exactly these.
const std::array<const wchar_t*, 13> kCardValueWords = {
    L"ASS", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"BUBE", L"DAME", L"K\u00D6NIG"};

// Spelled-out forms read for 1..9.
const std::array<const wchar_t*, 9> kSpelledValues = {L"ZWEI",   L"DREI", L"VIER", L"FUENF", L"SECHS",
                                                      L"SIEBEN", L"ACHT", L"NEUN", L"ZEHN"};

// The code is the position plus VALUE_ZAHLEN: "VORHERIGE" stands at 6 and gives 13 + 6 = 19,
// VALUE_VORHERIGE.
const std::array<const wchar_t*, 10> kRuleValueWords = {
    L"ZAHLEN", L"FIGUREN",   L"STAPEL_PLUS",     L"STAPEL_MINUS",   L"ALLES",
    L"NICHTS", L"VORHERIGE", L"VORHERIGE_MINUS", L"VORHERIGE_PLUS", L"PLUS_MINUS"};

// The first word is the one written back; the others are only read. A null fills the place of a
// missing word.
struct PileWords {
    const wchar_t* words[3];
};
const std::array<PileWords, PILE_TYPE_COUNT> kPileWords = {{
    {{L"VORRAT", L"0", L"STOCK"}},
    {{L"MUELL", L"1", L"WASTE"}},
    {{L"BASIS", L"2", L"FOUNDATION"}},
    {{L"TABLEAU", L"3", nullptr}},
    {{L"FAECHER", L"4", L"FAN"}},
    {{L"ABLAGE", L"5", L"DISCARD"}},
    {{L"RESERVE", L"6", nullptr}},
    {{L"WILDCARD", L"7", nullptr}},
    {{L"JOKER", L"8", nullptr}},
    {{L"WILDCARD_JOKER", L"9", nullptr}},
}};

// The flag may hold more than one bit, as for "HOLEN_VERKN_ALLE" with 1 | 2 = 3.
struct FlagWord {
    const wchar_t* word;
    uint32_t flag;
};

// "VERDECKT" and "VERSTECKT" share one bit, and writing takes the first that matches, so their
// order decides the word. The vectors are built during start-up, so static initialisers in other
// source files must not rely on them.
const std::vector<FlagWord> kStateWords = {
    {L"VERDECKT", STATE_VERDECKT},         {L"VERSTECKT", STATE_VERDECKT},
    {L"SICHTBAR", STATE_SICHTBAR},         {L"NICHT_VERSCHIEBBAR", STATE_NICHT_VERSCHIEBBAR},
    {L"VERSCHIEBBAR", STATE_VERSCHIEBBAR}, {L"NICHT_ACCEPTED", STATE_NICHT_ACCEPTED},
    {L"ACCEPTED", STATE_ACCEPTED}};

const std::vector<FlagWord> kEmptyClickWords = {
    {L"HOLEN_VERKN_VERDECKT", EMPTY_HOLEN_VERKN_VERDECKT},
    {L"HOLEN_VERKN_SICHTBAR", EMPTY_HOLEN_VERKN_SICHTBAR},
    {L"HOLEN_VERKN_ALLE", EMPTY_HOLEN_VERKN_VERDECKT | EMPTY_HOLEN_VERKN_SICHTBAR},
    {L"STAPEL_VERDECKEN", EMPTY_STAPEL_VERDECKEN},
    {L"STAPEL_SICHTBAR", EMPTY_STAPEL_SICHTBAR},
    {L"STAPEL_MISCHEN", EMPTY_STAPEL_MISCHEN},
    {L"HOLEN_xMULT", EMPTY_HOLEN_XMULT},
    {L"DO_KOVA", EMPTY_DO_KOVA}};

const std::vector<FlagWord> kCoveredClickWords = {{L"AUFDECKEN", COVERED_AUFDECKEN},
                                                  {L"MOVE_VERKN_STAPEL", COVERED_MOVE_VERKN_STAPEL},
                                                  {L"VERKN_VERDECKEN", COVERED_VERKN_VERDECKEN},
                                                  {L"xMULT", COVERED_XMULT},
                                                  {L"RESET_MULTIPLIER", COVERED_RESET_MULTIPLIER},
                                                  {L"MAKE_AUTOTIP", COVERED_MAKE_AUTOTIP}};

// Only the blank separates. A tab stays part of its word, which then matches no table entry.
std::vector<std::wstring> splitBlanks(const std::wstring& text) {
    std::vector<std::wstring> items;
    std::wstring item;
    for (wchar_t c : text) {
        if (c == L' ') {
            if (!item.empty())
                items.push_back(std::move(item));
            // The string may just have been moved from, and clear brings it back to a known empty
            // state.
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    if (!item.empty())
        items.push_back(std::move(item));
    return items;
}

// Unknown words are ignored. Where "NONE" is known it overrides the whole text, so "VERDECKT NONE"
// gives 0 although a bit was already set.
uint32_t flagsFromText(const std::wstring& text, const std::vector<FlagWord>& table, bool knowsNone) {
    uint32_t flags = 0;
    for (const std::wstring& item : splitBlanks(text)) {
        if (knowsNone && item == L"NONE")
            return 0;
        for (const FlagWord& w : table)
            if (item == w.word)
                flags |= w.flag;
    }
    return flags;
}

// Single-bit words only, so a combined word is written as its parts.
std::wstring flagsToText(uint32_t flags, const std::vector<FlagWord>& table) {
    std::wstring out;
    uint32_t written = 0;
    for (const FlagWord& w : table) {
        // A flag of several bits shares a bit with itself minus one: 3 & 2 is 2 and is skipped,
        // while 4 & 3 is 0 and is kept. The test on written stops a second word for the same bit,
        // so 1 becomes "VERDECKT" alone.
        if ((w.flag & (w.flag - 1)) != 0 || !(flags & w.flag) || (written & w.flag))
            continue;
        if (!out.empty())
            out += L' ';
        out += w.word;
        written |= w.flag;
    }
    return out;
}

} // namespace

int32_t colourRuleFromText(const std::wstring& text) {
    for (size_t i = 0; i < kColourWords.size(); ++i)
        if (text == kColourWords[i])
            return int32_t(i);
    // The same code as the written word "NICHTS", so a caller cannot tell an unknown word from
    // that rule.
    return COLOUR_NICHTS;
}

std::wstring colourRuleToText(int32_t code) {
    if (code < 0 || code >= COLOUR_CODE_COUNT)
        return L"NICHTS";
    return kColourWords[size_t(code)];
}

// Tries the plain card words, the spelled-out ones, the rule words and last the prefixed ones. No
// word stands in two of these tables, so the first match is the only one.
int32_t valueRuleFromText(const std::wstring& text) {
    for (size_t i = 0; i < kCardValueWords.size(); ++i)
        if (text == kCardValueWords[i])
            return int32_t(i);
    // The table starts at "ZWEI", whose code is 1 because "ASS" has 0. "ZEHN" at position 8 gives
    // 9, the same as "10".
    for (size_t i = 0; i < kSpelledValues.size(); ++i)
        if (text == kSpelledValues[i])
            return int32_t(i + 1);
    for (size_t i = 0; i < kRuleValueWords.size(); ++i)
        if (text == kRuleValueWords[i])
            return int32_t(VALUE_ZAHLEN + i);
    // The prefix must be a small letter with something after it. "kBUBE" gives 23 + 10 = 33 and
    // "g2" gives 36 + 1 = 37; "kZWEI" matches nothing, since spelled-out forms are not tried here.
    if (text.size() > 1 && (text[0] == L'k' || text[0] == L'g')) {
        const std::wstring rest = text.substr(1);
        const int32_t base = text[0] == L'k' ? VALUE_K_FIRST : VALUE_G_FIRST;
        for (size_t i = 0; i < kCardValueWords.size(); ++i)
            if (rest == kCardValueWords[i])
                return base + int32_t(i);
    }
    return VALUE_NICHTS;
}

std::wstring valueRuleToText(int32_t code) {
    if (code < 0 || code >= VALUE_CODE_COUNT)
        return L"NICHTS";
    // The tests go upwards through the code blocks 0..12, 13..22, 23..35 and 36..48, each relying
    // on the one before. Code 38 reaches the last line and becomes "g3". A spelled-out "ZWEI"
    // comes back as "2".
    if (code < 13)
        return kCardValueWords[size_t(code)];
    if (code < VALUE_K_FIRST)
        return kRuleValueWords[size_t(code - VALUE_ZAHLEN)];
    if (code < VALUE_G_FIRST)
        return std::wstring(L"k") + kCardValueWords[size_t(code - VALUE_K_FIRST)];
    return std::wstring(L"g") + kCardValueWords[size_t(code - VALUE_G_FIRST)];
}

int32_t pileTypeFromText(const std::wstring& text) {
    for (size_t i = 0; i < kPileWords.size(); ++i)
        for (const wchar_t* w : kPileWords[i].words)
            if (w && text == w)
                return int32_t(i);
    return PILE_BASIS;
}

std::wstring pileTypeToText(int32_t type) {
    if (type < 0 || type >= PILE_TYPE_COUNT)
        return L"BASIS";
    return kPileWords[size_t(type)].words[0];
}

// Takes only the plain card words, so "ZWEI" is unknown here although valueRuleFromText reads it.
// WRAP_UNKNOWN is 13, one past the code of the last card value.
int32_t wrapModeFromText(const std::wstring& text) {
    for (size_t i = 0; i < kCardValueWords.size(); ++i)
        if (text == kCardValueWords[i])
            return int32_t(i);
    return WRAP_UNKNOWN;
}

uint32_t stateFlagsFromText(const std::wstring& text) {
    // Only the state words know "NONE"; in the two click lists it is ignored like other unknown
    // words.
    return flagsFromText(text, kStateWords, true);
}
uint32_t emptyClickFlagsFromText(const std::wstring& text) {
    return flagsFromText(text, kEmptyClickWords, false);
}
uint32_t coveredClickFlagsFromText(const std::wstring& text) {
    return flagsFromText(text, kCoveredClickWords, false);
}

std::wstring stateFlagsToText(uint32_t flags) {
    return flagsToText(flags, kStateWords);
}
std::wstring emptyClickFlagsToText(uint32_t flags) {
    return flagsToText(flags, kEmptyClickWords);
}
std::wstring coveredClickFlagsToText(uint32_t flags) {
    return flagsToText(flags, kCoveredClickWords);
}

std::wstring cardName(int32_t colour, int32_t value) {
    return colourRuleToText(colour) + L" " + valueRuleToText(value);
}

} // namespace Solitaire
