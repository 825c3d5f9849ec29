/*
 * Keeps the point values, prices and cue names of a scoring style, and counts the running combo
 * and streak. The multiplier is not stored: multiplierFor works it out from the combo count
 * whenever it is needed. incrementCombo raises both counts and resetMultiplier clears them, each
 * comparing the multiplier before and after to decide which signals to send. The two penalty
 * getters can reset the combo as well, so calling them is part of the play and not a mere query.
 */
#include "cards/rules/ScoreStyle.h"

namespace Solitaire {

namespace {

// The position in kCues is the slot number, so the empty row must stay to keep the later slots in
// place.
struct CueEntry {
    const wchar_t* cue;
    const wchar_t* key;
};

// Lock and key cues are filled by attributes whose names differ from the cue names.
constexpr CueEntry kCues[ScoreStyle::CUE_COUNT] = {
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

} // namespace

ScoreStyle::ScoreStyle() {
    setScoreDefaults();
}

ScoreStyle::~ScoreStyle() {
    sigGone(this);
}

const wchar_t* ScoreStyle::cueKey(uint32_t slot) {
    return slot < CUE_COUNT ? kCues[slot].key : L"";
}

const wchar_t* ScoreStyle::defaultCue(uint32_t slot) {
    return slot < CUE_COUNT ? kCues[slot].cue : L"";
}

const std::wstring& ScoreStyle::getCue(uint32_t slot) const {
    // Static, so that the reference returned for a slot out of range stays valid.
    static const std::wstring none;
    return slot < CUE_COUNT ? m_cues[slot] : none;
}

// Also clears the combo, the streak and its maximum, without sending a signal.
void ScoreStyle::setScoreDefaults() {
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

float ScoreStyle::multiplierFor(uint32_t count) const {
    if (count < m_minMultipliersForBonus)
        return 1.0f;
    // With the defaults a count of 3 gives 1.3, and a count of 12 is capped at 10 and gives 2.0.
    const uint32_t counted = count < m_maxMultipliersForBonus ? count : m_maxMultipliersForBonus;
    return 1.0f + static_cast<float>(counted) * m_multiplierBonus;
}

float ScoreStyle::getMultiplier() const {
    return multiplierFor(m_comboCount);
}

void ScoreStyle::incrementCombo() {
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
    // Below the minimum or beyond the cap the multiplier stays equal, and only the combo and
    // streak signals are sent.
    if (after != before) {
        sigMultiplierRaised(after);
        sigMultiplierChanged(before, after);
    }
}

void ScoreStyle::resetMultiplier() {
    const float before = multiplierFor(m_comboCount);
    m_comboCount = 0;
    const float after = multiplierFor(0);
    if (after != before) {
        sigMultiplierReset(after);
        sigMultiplierChanged(before, after);
        // Sent before m_streak is cleared, so listeners get the length of the streak that ended.
        // When the multiplier did not change, the streak is cleared without this signal.
        sigComboEnded(m_streak);
    }
    m_streak = 0;
}

float ScoreStyle::getUndoPenalty(const bool& reset) {
    // The combo is reset only when the style does so automatically and the caller asks for it; the
    // penalty returned is the same either way.
    if (m_autoMultiplier && reset)
        resetMultiplier();
    return m_undoPenalty;
}

float ScoreStyle::getWrongDblPenalty() {
    if (m_autoMultiplier)
        resetMultiplier();
    return m_wrongDblPenalty;
}

} // namespace Solitaire
