#include "cards/styles/GameStyle.h"

#include "cards/styles/KeyCheck.h"
#include "core/data/XMLNode.h"

namespace Solitaire {

namespace {

struct CueEntry {
    const wchar_t* cue;
    const wchar_t* key;
};

// Lock and key cues are filled by attributes whose names differ from the cue names.
constexpr CueEntry kCues[GameStyle::CUE_COUNT] = {
    {L"ERROR_MOVE", L"ERROR_MOVE"},
    {L"MOVE_START", L"MOVE_START"},
    {L"MOVE", L"MOVE"},
    {L"WIN", L"WIN"},
    {L"END", L"END"},
    {L"UNDO", L"UNDO"},
    {L"TIPP", L"TIPP"},
    {L"MIX", L"MIX"},
    {L"TO_ZIEL", L"TO_ZIEL"},
    {L"LOSE", L"LOSE"},
    {L"BRONZE", L"BRONZE"},
    {L"SILBER", L"SILBER"},
    {L"GOLD", L"GOLD"},
    {L"PERFEKT", L"PERFEKT"},
    {L"COMBO_START", L"COMBO_START"},
    {L"COMBO_END", L"COMBO_END"},
    {L"COMBO", L"COMBO"},
    {L"BONI_SHUFFLE", L"BONI_SHUFFLE"},
    {L"BONI_MAKE_VISIBLE", L"BONI_MAKE_VISIBLE"},
    {L"BONI_REMOVE", L"BONI_REMOVE"},
    {L"EXTRACARD", L"EXTRACARD"},
    {L"UNLOCK", L"UNLOCKED"},
    {L"UNLOCK1", L"UNLOCKED1"},
    {L"UNLOCK2", L"UNLOCKED2"},
    {L"UNLOCK3", L"UNLOCKED3"},
    {L"UNLOCK4", L"UNLOCKED4"},
    {L"WILDCARD_FOUND", L"WILDCARD_FOUND"},
    {L"JOKER_FOUND", L"JOKER_FOUND"},
    {L"KARTEN_FLY_START", L"KARTEN_FLY_START"},
    {L"", L""},
    {L"UNKEY", L"UNKEYED"},
    {L"UNKEY1", L"UNKEYED1"},
    {L"UNKEY2", L"UNKEYED2"},
    {L"UNKEY3", L"UNKEYED3"},
    {L"UNKEY4", L"UNKEYED4"},
};

template <class F> void readIf(Ostrel::XMLNode& node, const wchar_t* key, F&& apply) {
    if (Ostrel::XMLAttribute* a = node.findAttribute(key))
        apply(*a);
}

} // namespace

GameStyle::GameStyle(Ostrel::XMLNode& node) : NamedObject(node) {
    setDefaults();
    load(node);
}

GameStyle::GameStyle(const std::wstring& name) : NamedObject(name) {
    setDefaults();
}

const wchar_t* GameStyle::cueKey(uint32_t slot) {
    return slot < CUE_COUNT ? kCues[slot].key : L"";
}

const wchar_t* GameStyle::defaultCue(uint32_t slot) {
    return slot < CUE_COUNT ? kCues[slot].cue : L"";
}

const std::wstring& GameStyle::getCue(uint32_t slot) const {
    static const std::wstring none;
    return slot < CUE_COUNT ? m_cues[slot] : none;
}

void GameStyle::setDefaults() {
    m_undoPenalty = -100.0f;
    m_wrongDblPenalty = -50.0f;
    m_moveOnZiel = 100.0f;
    m_moveFromZielPenalty = -150.0f;
    m_win = 500.0f;
    m_mischenPenalty = -500.0f;
    m_tippPenalty = -100.0f;
    m_multiplierBonus = 0.1f;
    m_minMultipliersForBonus = 0;
    m_maxMultipliersForBonus = 10;
    m_autoMultiplier = true;
    m_scoreDownMultiplier = 1.0f;
    m_maxWildcards = 0xFFFFFFFFu;
    m_maxJokers = 0xFFFFFFFFu;
    m_priceWildcard = 10000;
    m_priceJoker = 25000;
    m_comboCount = 0;
    m_streak = 0;
    m_maxStreak = 0;
    for (uint32_t i = 0; i < CUE_COUNT; ++i)
        m_cues[i] = kCues[i].cue;
}

void GameStyle::load(Ostrel::XMLNode& node) {
    using Ostrel::XMLAttribute;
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
            if (*kCues[i].key == L'\0')
                continue;
            readIf(*sounds, kCues[i].key, [&](XMLAttribute& a) { m_cues[i] = a.getValue(); });
        }
    }
}

float GameStyle::multiplierFor(uint32_t count) const {
    if (count < m_minMultipliersForBonus)
        return 1.0f;
    const uint32_t counted = count < m_maxMultipliersForBonus ? count : m_maxMultipliersForBonus;
    return 1.0f + static_cast<float>(counted) * m_multiplierBonus;
}

float GameStyle::getMultiplier() const {
    return multiplierFor(m_comboCount);
}

void GameStyle::incrementCombo() {
    const float before = multiplierFor(m_comboCount);
    ++m_comboCount;
    const float after = multiplierFor(m_comboCount);
    ++m_streak;
    if (m_streak > m_maxStreak) {
        m_maxStreak = m_streak;
        sigMaxStreakChanged(m_maxStreak);
    }
    sigComboStep();
    sigStreakChanged(m_streak);
    if (after != before) {
        sigMultiplierRaised(after);
        sigMultiplierChanged(before, after);
    }
}

void GameStyle::resetMultiplier() {
    const float before = multiplierFor(m_comboCount);
    m_comboCount = 0;
    const float after = multiplierFor(0);
    if (after != before) {
        sigMultiplierReset(after);
        sigMultiplierChanged(before, after);
        sigComboEnded(m_streak);
    }
    m_streak = 0;
}

float GameStyle::getUndoPenalty(const bool& reset) {
    if (m_autoMultiplier && reset)
        resetMultiplier();
    return m_undoPenalty;
}

float GameStyle::getWrongDblPenalty() {
    if (m_autoMultiplier)
        resetMultiplier();
    return m_wrongDblPenalty;
}

} // namespace Solitaire
