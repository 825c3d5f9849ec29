#pragma once
// The scoring half of a game style, as the rule engine plays with it: the
// score constants, the combo and multiplier counters with their signals, and
// the cue names of game events. The game styles of the styles file derive
// from it and fill it; the rule engine keeps one of its own with the default
// values for games played before any style is loaded.

#include "core/Sigslot.h"

#include <array>
#include <cstdint>
#include <string>

namespace Solitaire {

class ScoreStyle {
public:
    // Slots of the cue table.
    enum Cue : uint32_t {
        CUE_ERROR_MOVE = 0,
        CUE_MOVE_START = 1,
        CUE_MOVE = 2,
        CUE_WIN = 3,
        CUE_END = 4,
        CUE_UNDO = 5,
        CUE_TIPP = 6,
        CUE_MIX = 7,
        CUE_TO_ZIEL = 8,
        CUE_LOSE = 9,
        CUE_BRONZE = 10,
        CUE_SILBER = 11,
        CUE_GOLD = 12,
        CUE_PERFEKT = 13,
        CUE_COMBO_START = 14,
        CUE_COMBO_END = 15,
        CUE_COMBO = 16,
        CUE_BONI_SHUFFLE = 17,
        CUE_BONI_MAKE_VISIBLE = 18,
        CUE_BONI_REMOVE = 19,
        CUE_EXTRACARD = 20,
        CUE_UNLOCK = 21, // 22..25: the four lock kinds
        CUE_WILDCARD_FOUND = 26,
        CUE_JOKER_FOUND = 27,
        CUE_KARTEN_FLY_START = 28,
        CUE_FREE_UNDO = 29, // no key fills it: stays silent
        CUE_UNKEY = 30,     // 31..34: the four key kinds
        CUE_COUNT = 35,
    };

    ScoreStyle();
    virtual ~ScoreStyle();
    ScoreStyle(const ScoreStyle&) = delete;
    ScoreStyle& operator=(const ScoreStyle&) = delete;

    // Every value, counter and cue name back to its default.
    void setScoreDefaults();

    float getMultiplier() const;
    void incrementCombo();
    void resetMultiplier();
    float getUndoPenalty(const bool& reset);
    float getWrongDblPenalty();
    uint32_t getComboStreak() const { return m_streak; }
    uint32_t getMaxStreak() const { return m_maxStreak; }
    uint32_t getComboCount() const { return m_comboCount; }
    int32_t getPriceWildcard() const { return m_priceWildcard; }
    int32_t getPriceJoker() const { return m_priceJoker; }
    const std::wstring& getCue(uint32_t slot) const;
    // The start of a game zeroes the streaks before it resets the multiplier.
    void clearStreaks() {
        m_streak = 0;
        m_maxStreak = 0;
    }

    // The attribute of "SOUNDS" that fills a slot (empty for slot 29).
    static const wchar_t* cueKey(uint32_t slot);
    // The default cue of a slot (empty for slot 29).
    static const wchar_t* defaultCue(uint32_t slot);

    sigslot::signal1<const float&> sigMultiplierRaised;
    sigslot::signal1<const float&> sigMultiplierReset;
    sigslot::signal2<const float&, const float&> sigMultiplierChanged;
    sigslot::signal1<const uint32_t&> sigComboEnded;
    sigslot::signal1<const uint32_t&> sigStreakChanged;
    sigslot::signal1<const uint32_t&> sigMaxStreakChanged;
    sigslot::signal0 sigComboStep;
    // Emitted by the destructor, so a holder of the pointer can let go.
    sigslot::signal1<ScoreStyle*> sigGone;

    std::array<std::wstring, CUE_COUNT> m_cues;

    float m_undoPenalty = -100.0f;
    float m_wrongDblPenalty = -50.0f;
    float m_moveOnZiel = 100.0f;
    float m_moveFromZielPenalty = -150.0f;
    float m_win = 500.0f;
    float m_mischenPenalty = -500.0f;
    float m_tippPenalty = -100.0f;
    bool m_autoMultiplier = true;
    float m_multiplierBonus = 0.1f;
    uint32_t m_comboCount = 0;
    uint32_t m_minMultipliersForBonus = 0;
    uint32_t m_maxMultipliersForBonus = 10;
    float m_scoreDownMultiplier = 1.0f;
    uint32_t m_maxWildcards = 0xFFFFFFFFu;
    uint32_t m_maxJokers = 0xFFFFFFFFu;
    uint32_t m_streak = 0;
    uint32_t m_maxStreak = 0;
    int32_t m_priceWildcard = 10000;
    int32_t m_priceJoker = 25000;

private:
    float multiplierFor(uint32_t count) const;
};

} // namespace Solitaire
