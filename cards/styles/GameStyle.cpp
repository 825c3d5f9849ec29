/*
 * Fills a game style from its XML node: scoring numbers, limits, prices and cue names. Defaults
 * are set before load runs, and load writes only the members whose keys are present, so a style
 * needs to name just what differs. The small readers inside load share this rule through readIf.
 */
#include "cards/styles/GameStyle.h"

#include "cards/styles/KeyCheck.h"
#include "core/data/XMLNode.h"

namespace Solitaire {

namespace {

template <class F> void readIf(Ostrel::XMLNode& node, const wchar_t* key, F&& apply) {
    if (Ostrel::XMLAttribute* a = node.findAttribute(key))
        apply(*a);
}

} // namespace

// The defaults must come before load, which would otherwise leave members without a key unset. A
// later load does not reset them: a key absent then keeps its present value.
GameStyle::GameStyle(Ostrel::XMLNode& node) : NamedObject(node) {
    setDefaults();
    load(node);
}

GameStyle::GameStyle(const std::wstring& name) : NamedObject(name) {
    setDefaults();
}

void GameStyle::load(Ostrel::XMLNode& node) {
    using Ostrel::XMLAttribute;
    // This list has to match the keys read below; one that is read but not listed would be
    // reported as unknown.
    warnUnknownAttributes(node,
                          {L"NAME", L"UNDO_PENALTY", L"WRONG_DBL_PENALTY", L"MOVE_ON_ZIEL",
                           L"MOVE_FROM_ZIEL_PENALTY", L"WIN", L"MISCHEN_PENALTY", L"TIPP_PENALTY",
                           L"MULTIPLIER_BONUS", L"MIN_MULTIPLIERS_FOR_BONUS", L"MAX_MULTIPLIERS_FOR_BONUS",
                           L"AUTO_MULTIPLIER", L"SCORE_DOWN_MULTIPLIER", L"MAX_WILDCARDS", L"MAX_JOKERS",
                           L"PRICE_WILDCARD", L"PRICE_JOKER"},
                          L"game style " + getName());
    warnUnknownChildren(node, {L"SOUNDS"}, L"game style " + getName());
    auto readFloat = [&](const wchar_t* key, float& out) {
        readIf(node, key, [&](XMLAttribute& a) { out = a.asFloat(); });
    };
    auto readUnsigned = [&](const wchar_t* key, uint32_t& out) {
        // The signed number is converted as it is, so -1 is stored as 4294967295.
        readIf(node, key, [&](XMLAttribute& a) { out = static_cast<uint32_t>(a.asLong()); });
    };
    readFloat(L"UNDO_PENALTY", m_undoPenalty);
    readFloat(L"WRONG_DBL_PENALTY", m_wrongDblPenalty);
    readFloat(L"MOVE_ON_ZIEL", m_moveOnZiel);
    readFloat(L"MOVE_FROM_ZIEL_PENALTY", m_moveFromZielPenalty);
    readFloat(L"WIN", m_win);
    readFloat(L"MISCHEN_PENALTY", m_mischenPenalty);
    readFloat(L"TIPP_PENALTY", m_tippPenalty);
    readFloat(L"MULTIPLIER_BONUS", m_multiplierBonus);
    readUnsigned(L"MIN_MULTIPLIERS_FOR_BONUS", m_minMultipliersForBonus);
    readUnsigned(L"MAX_MULTIPLIERS_FOR_BONUS", m_maxMultipliersForBonus);
    readIf(node, L"AUTO_MULTIPLIER", [&](XMLAttribute& a) { m_autoMultiplier = a.asInt() != 0; });
    readFloat(L"SCORE_DOWN_MULTIPLIER", m_scoreDownMultiplier);
    readUnsigned(L"MAX_WILDCARDS", m_maxWildcards);
    readUnsigned(L"MAX_JOKERS", m_maxJokers);
    readIf(node, L"PRICE_WILDCARD", [&](XMLAttribute& a) { m_priceWildcard = a.asLong(); });
    readIf(node, L"PRICE_JOKER", [&](XMLAttribute& a) { m_priceJoker = a.asLong(); });

    if (Ostrel::XMLNode* sounds = node.findChild(L"SOUNDS")) {
        for (uint32_t i = 0; i < CUE_COUNT; ++i) {
            // A cue without a key cannot be set from the file and keeps the name it had.
            if (*cueKey(i) == L'\0')
                continue;
            readIf(*sounds, cueKey(i), [&](XMLAttribute& a) { m_cues[i] = a.getValue(); });
        }
    }
}

} // namespace Solitaire
