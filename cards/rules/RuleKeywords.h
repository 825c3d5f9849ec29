#pragma once
// The words of the game definitions and the codes they stand for: card
// colours and values, the colour and value rules, pile types, card-state,
// click-action and wrap words. Every comparison is exact and case-sensitive;
// an unknown word reads as the fallback code of its table.

#include <cstdint>
#include <string>

namespace Solitaire {

// Colour codes: 0..3 the suits, 4 a star card, 5..13 rules only.
enum ColourCode : int32_t {
    COLOUR_KREUZ = 0,
    COLOUR_KARO = 1,
    COLOUR_PIK = 2,
    COLOUR_HERZ = 3,
    COLOUR_EXTRA = 4,
    COLOUR_ROT = 5,
    COLOUR_SCHWARZ = 6,
    COLOUR_ALLE_SELBE = 7,
    COLOUR_ALLE_WECHSEL = 8,
    COLOUR_ALLES = 9,
    COLOUR_NICHTS = 10,
    COLOUR_ROT_SCHWARZ = 11,
    COLOUR_VORHERIGE = 12,
    COLOUR_VORHERIGE_FARBE = 13,
    COLOUR_CODE_COUNT = 14
};

// Value codes: 0 (ASS) .. 12 (KÖNIG) the card values, 13..22 rules, 23..35
// the "k" words, 36..48 the "g" words.
enum ValueCode : int32_t {
    VALUE_ASS = 0,
    VALUE_BUBE = 10,
    VALUE_DAME = 11,
    VALUE_KOENIG = 12,
    VALUE_ZAHLEN = 13,
    VALUE_FIGUREN = 14,
    VALUE_STAPEL_PLUS = 15,
    VALUE_STAPEL_MINUS = 16,
    VALUE_ALLES = 17,
    VALUE_NICHTS = 18,
    VALUE_VORHERIGE = 19,
    VALUE_VORHERIGE_MINUS = 20,
    VALUE_VORHERIGE_PLUS = 21,
    VALUE_PLUS_MINUS = 22,
    VALUE_K_FIRST = 23, // "kASS"
    VALUE_G_FIRST = 36, // "gASS"
    VALUE_CODE_COUNT = 49
};

enum PileType : int32_t {
    PILE_VORRAT = 0,
    PILE_MUELL = 1,
    PILE_BASIS = 2,
    PILE_TABLEAU = 3,
    PILE_FAECHER = 4,
    PILE_ABLAGE = 5,
    PILE_RESERVE = 6,
    PILE_WILDCARD = 7,
    PILE_JOKER = 8,
    PILE_WILDCARD_JOKER = 9,
    PILE_TYPE_COUNT = 10
};

// Card-state flags ("MISCHEN_MODE").
enum StateFlag : uint32_t {
    STATE_VERDECKT = 1,
    STATE_SICHTBAR = 2,
    STATE_NICHT_VERSCHIEBBAR = 4,
    STATE_VERSCHIEBBAR = 8,
    STATE_NICHT_ACCEPTED = 16,
    STATE_ACCEPTED = 32
};

// Actions on a click on an empty pile ("CLICK_ON_LEER").
enum EmptyClickFlag : uint32_t {
    EMPTY_HOLEN_VERKN_VERDECKT = 1,
    EMPTY_HOLEN_VERKN_SICHTBAR = 2,
    EMPTY_STAPEL_VERDECKEN = 4,
    EMPTY_STAPEL_SICHTBAR = 8,
    EMPTY_STAPEL_MISCHEN = 16,
    EMPTY_HOLEN_XMULT = 32,
    EMPTY_DO_KOVA = 64
};

// Actions on a click on a face-down card ("CLICK_ON_VERDECKT").
enum CoveredClickFlag : uint32_t {
    COVERED_AUFDECKEN = 1,
    COVERED_MOVE_VERKN_STAPEL = 2,
    COVERED_VERKN_VERDECKEN = 4,
    COVERED_XMULT = 8,
    COVERED_RESET_MULTIPLIER = 16,
    COVERED_MAKE_AUTOTIP = 32
};

constexpr int32_t WRAP_UNKNOWN = 13;

int32_t colourRuleFromText(const std::wstring& text);
std::wstring colourRuleToText(int32_t code);

int32_t valueRuleFromText(const std::wstring& text);
std::wstring valueRuleToText(int32_t code);

int32_t pileTypeFromText(const std::wstring& text);
// The first word of the type ("TABLEAU"); "BASIS" for a code outside 0..9,
// the word an unknown type reads as.
std::wstring pileTypeToText(int32_t type);

int32_t wrapModeFromText(const std::wstring& text);

uint32_t stateFlagsFromText(const std::wstring& text);
uint32_t emptyClickFlagsFromText(const std::wstring& text);
uint32_t coveredClickFlagsFromText(const std::wstring& text);

// The words of the flags set, in table order, separated by blanks; the
// combined word "HOLEN_VERKN_ALLE" is written as its two parts. Reading the
// result gives the flags back.
std::wstring stateFlagsToText(uint32_t flags);
std::wstring emptyClickFlagsToText(uint32_t flags);
std::wstring coveredClickFlagsToText(uint32_t flags);

// A card's own name: colour word, a blank, value word ("HERZ DAME").
std::wstring cardName(int32_t colour, int32_t value);

} // namespace Solitaire
