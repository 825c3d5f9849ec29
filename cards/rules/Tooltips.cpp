// Tooltip texts of piles and cards, written from language texts.

#include "cards/rules/Tooltips.h"

#include "cards/rules/Kartenmanager.h"
#include "core/text/LanguageManager.h"

#include <array>

namespace Solitaire {

namespace {

// Indexed by the pile type code, so the order must follow those codes. The array size is fixed: a
// type added without an entry here would leave a null pointer, from which no string can be built.
const std::array<const wchar_t*, PILE_TYPE_COUNT> kPileTypeIds{
    L"VORRATS_STAPEL", L"MUELL_STAPEL",   L"BASIS_STAPEL",    L"TABLEAU_STAPEL", L"FAECHER_STAPEL",
    L"ABLAGE_STAPEL",  L"RESERVE_STAPEL", L"WILDCARD_STAPEL", L"JOKER_STAPEL",   L"WILDCARD_JOKER_STAPEL"};

const std::array<const wchar_t*, COLOUR_CODE_COUNT> kColourIds{L"AF_KREUZ",
                                                               L"AF_KARO",
                                                               L"AF_PIK",
                                                               L"AF_HERZ",
                                                               L"",
                                                               L"AF_ROT",
                                                               L"AF_SCHWARZ",
                                                               L"AF_ALLE_SELBE_FARBE",
                                                               L"AF_ALLE_WECHSEL_FARBE",
                                                               L"AF_ALLES",
                                                               L"AF_NICHTS",
                                                               L"AF_ROT_SCHWARZ",
                                                               L"AF_FARBE_TOP",
                                                               L"AF_FARBE_VORHERIGE_TOP"};

const std::array<const wchar_t*, 13> kValueNames{L"ASS", L"2", L"3",  L"4",    L"5",    L"6",    L"7",
                                                 L"8",   L"9", L"10", L"BUBE", L"DAME", L"KÖNIG"};

// Indexed by the distance from VALUE_ZAHLEN. The entries must cover the codes up to VALUE_K_FIRST
// without a gap, because valueRuleId checks only that upper bound.
const std::array<const wchar_t*, 10> kValueRuleIds{L"AW_ZAHLEN",
                                                   L"AW_FIGUREN",
                                                   L"AW_STAPEL_GEORDNET_PLUS",
                                                   L"AW_STAPEL_GEORDNET_MINUS",
                                                   L"AW_ALLES",
                                                   L"AW_NICHTS",
                                                   L"AW_WERT_TOP",
                                                   L"AW_WERT_TOP_MINUS",
                                                   L"AW_WERT_TOP_PLUS",
                                                   L"AW_WERT_TOP_PLUS_MINUS"};

// Builds the text id from the range the code lies in. The tests run upwards and each relies on the
// ones before it, so their order matters. Code 0 gives AW_ASS, and VALUE_G_FIRST + 10 gives
// AW_gBUBE, since entry 10 of kValueNames is BUBE.
std::wstring valueRuleId(int32_t value) {
    if (value < 0 || value >= VALUE_CODE_COUNT)
        return {};
    if (value <= VALUE_KOENIG)
        return std::wstring(L"AW_") + kValueNames[size_t(value)];
    if (value < VALUE_K_FIRST)
        return kValueRuleIds[size_t(value - VALUE_ZAHLEN)];
    if (value < VALUE_G_FIRST)
        return std::wstring(L"AW_k") + kValueNames[size_t(value - VALUE_K_FIRST)];
    return std::wstring(L"AW_g") + kValueNames[size_t(value - VALUE_G_FIRST)];
}

// An empty id, such as valueRuleId returns for a code out of range, is answered here and never
// looked up.
std::wstring text(Ostrel::LanguageManager* language, const std::wstring& id) {
    return language && !id.empty() ? language->getString(id) : std::wstring();
}

// A text with one number; nothing when the text id is missing.
bool appendCount(std::wstring& out, Ostrel::LanguageManager* language, const wchar_t* one,
                 const wchar_t* many, int32_t n) {
    // Only a count of exactly 1 takes the singular text; 0 takes the plural one. The line break is
    // added together with the text, so a missing text leaves no blank line.
    const Ostrel::Text* t = language ? language->getText(n == 1 ? one : many) : nullptr;
    if (!t)
        return false;
    out += t->format(1, n);
    out += L'\n';
    return true;
}

} // namespace

std::wstring pileTypeTextId(int32_t pileType) {
    return pileType >= 0 && pileType < PILE_TYPE_COUNT ? kPileTypeIds[size_t(pileType)] : L"";
}

std::wstring colourRuleText(Ostrel::LanguageManager* language, int32_t colour) {
    return colour >= 0 && colour < COLOUR_CODE_COUNT ? text(language, kColourIds[size_t(colour)])
                                                     : std::wstring();
}

std::wstring valueRuleText(Ostrel::LanguageManager* language, int32_t value) {
    return text(language, valueRuleId(value));
}

// Writes one line per fact and always sets hasRoom at the end, which Karte::getTooltipText reads
// to decide how to word what the card accepts.
void Kartenstapel::getTooltipText(std::wstring& out, const bool&, const bool& describeAccept, bool& hasRoom) {
    setDirty(false);
    Ostrel::LanguageManager* lang = m_engine ? m_engine->getLanguage() : nullptr;
    out += text(lang, pileTypeTextId(m_pileType));
    out += L'\n';
    appendCount(out, lang, L"KARTENSTAPELSIZE_EZ", L"KARTENSTAPELSIZE", int32_t(getCardCount()));
    // A pile without a root counts as having no room. The remaining room is written only for 0 to
    // 13 cards; larger values, including 0xFFFFFFFF, get no line.
    const uint32_t r = m_root ? m_root->getFreeCapacity(true) : 0u;
    if (m_root && r != 0xFFFFFFFFu && r < 14u)
        appendCount(out, lang, L"KARTENSTAPELRESTSIZE_EZ", L"KARTENSTAPELRESTSIZE", int32_t(r));
    if (describeAccept) {
        // A pile without room is worded as accepting nothing, whatever its rules say.
        if (r == 0) {
            out += text(lang, L"AKZEPTIERT") + valueRuleText(lang, VALUE_NICHTS) + L'\n';
        } else {
            // The pile describes itself by its rules for the empty state, even while it holds
            // cards. What may go onto a given card is worded by Karte::getTooltipText from
            // m_acceptColour and m_acceptValue.
            const int32_t c = m_acceptColourEmpty, v = m_acceptValueEmpty;
            if (c != COLOUR_NICHTS && v != VALUE_NICHTS)
                out += text(lang, L"AKZEPTIERT");
            // A rule of ALLES does not narrow the choice, so only the other rule is worded: colour
            // ALLES with value VALUE_KOENIG writes just the king's text. When both are ALLES, one
            // text stands for both.
            if (c == COLOUR_ALLES && v == VALUE_ALLES)
                out += colourRuleText(lang, c) + L'\n';
            else if (c == COLOUR_ALLES)
                out += valueRuleText(lang, v) + L'\n';
            else if (v == VALUE_ALLES)
                out += colourRuleText(lang, c) + L'\n';
            else if (c != COLOUR_NICHTS && v != VALUE_NICHTS)
                out += colourRuleText(lang, c) + L' ' + valueRuleText(lang, v) + L'\n';
        }
    }
    hasRoom = r != 0;
}

// Adds the pile's text if wanted, then the card's name, whether it can be picked up, and last what
// may be put on it. Each early return ends the text at the point where nothing further applies.
void Karte::getTooltipText(std::wstring& out, const bool& withPile, const bool& describeAccept,
                           const bool& describeAcceptToo) {
    setDirty(false);
    Kartenstapel* pile = m_ownerPile;
    // Only the pile's own text can change this, so without withPile the card is treated as having
    // room.
    bool hasRoom = true;
    // The pile is asked to leave out its accept rules, since the ones that matter here depend on
    // this card and follow below.
    if (withPile && pile)
        pile->getTooltipText(out, false, false, hasRoom);
    // A card that is not visible must not have its colour and value given away, so the text ends
    // with the pile's part.
    if (!isVisible() || isStar())
        return;
    // The language is reached through the pile's engine; without a pile the rule texts come back
    // empty.
    Ostrel::LanguageManager* lang = pile && pile->getEngine() ? pile->getEngine()->getLanguage() : nullptr;
    out += colourRuleText(lang, m_colour) + L' ' + valueRuleText(lang, m_value);
    if (!pile)
        return;
    out += L'\n';
    out += text(lang, pile->canPickUp(this) ? L"VERSCHIEBBAR" : L"NICHT_VERSCHIEBBAR");
    if (!isFree() || !describeAccept || !describeAcceptToo)
        return;
    if (!hasRoom) {
        out += L'\n' + text(lang, L"AKZEPTIERT") + valueRuleText(lang, VALUE_NICHTS);
        return;
    }
    const int32_t c = nextColourRule(pile->m_acceptColour, m_colour);
    // Both entries start as VALUE_NICHTS, so if no value is filled in, the test below ends the
    // text before the accept line is begun.
    int32_t values[2] = {VALUE_NICHTS, VALUE_NICHTS};
    const int32_t count = nextValueRules(pile->m_acceptValue, m_value, pile->isWrapActive(), pile->m_wrapFrom,
                                         pile->m_wrapTo, pile->m_pairs, values);
    const int32_t first = values[0];
    if (c == COLOUR_NICHTS || first == VALUE_NICHTS)
        return;
    // From here on line breaks go in front of a line, so the card's text ends without one.
    out += L'\n' + text(lang, L"AKZEPTIERT");
    auto valuesText = [&] {
        std::wstring s = valueRuleText(lang, first);
        // Codes 3 and 5 with a count of 2 give the texts of AW_4 and AW_6, joined by a comma.
        if (count >= 2)
            s += L", " + valueRuleText(lang, values[1]);
        return s;
    };
    if (c == COLOUR_ALLES && first == VALUE_ALLES)
        out += colourRuleText(lang, c);
    else if (c == COLOUR_ALLES)
        out += valuesText();
    else if (first == VALUE_ALLES)
        out += colourRuleText(lang, c);
    else
        out += colourRuleText(lang, c) + L' ' + valuesText();
}

} // namespace Solitaire
