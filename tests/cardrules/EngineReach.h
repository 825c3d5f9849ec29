#pragma once
// What the engine itself reaches from a table, move by move through its own
// calls and undone again (never the end-of-game search's copy): the
// independent check of a lost verdict. And a player's action by the hint
// it follows, and the frame's settle pass with time for stars and jokers.

#include "PlaySupport.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace cardrules_test {

inline bool actOn(Kartenmanager& e, const MoveHint& h) {
    if (h.move)
        return e.moveCards(h.card, h.target, h.targetCard);
    if (h.emptyClick)
        return e.clickPile(*h.source);
    return h.card && e.clickCoveredCard(*h.card);
}

// The frame's settle pass with time enough for stars and jokers to fly home.
inline void settleWithTime(Kartenmanager& e) {
    for (int i = 0; i < 4 && (i == 0 || e.m_recheckPending); ++i)
        e.update(i == 0 ? 0.0 : 2.5, 0.0, D3DXVECTOR2(0.0f, 0.0f));
}

// What the engine itself reaches from the table, move by move through its
// own calls and undone again: never the search's copy.
struct Reach {
    bool won = false;
    bool exhausted = true;
    size_t tables = 0;
};

inline void reachFrom(Kartenmanager& e, std::set<std::string>& seen, Reach& reach, size_t limit) {
    std::vector<std::string> lines;
    std::vector<MoveHint> actions = e.getHints();
    // The player's row of wildcards and jokers can be played too, and the
    // face-up cards of a pile whose clicks stand in for its moves.
    for (const Kartenstapel* p : e.getPiles()) {
        const bool clicks = std::any_of(e.getHints().begin(), e.getHints().end(),
                                        [p](const MoveHint& h) { return h.click && h.source == p; });
        if (p->m_pileType == PILE_WILDCARD || p->m_pileType == PILE_JOKER || p->m_pileType == PILE_WILDCARD_JOKER)
            p->findMovesFrom(e.getPiles(), actions);
        else if (clicks)
            p->findMovesFrom(e.getPiles(), actions, true);
    }
    for (const MoveHint& h : actions)
        lines.push_back(describe(h));
    for (const std::string& line : lines) {
        if (reach.won || !reach.exhausted)
            return;
        if (!play(e, line))
            continue;
        settleWithTime(e);
        if (e.meetsWin()) {
            reach.won = true;
        } else {
            std::string key = tableKey(e);
            for (const Kartenstapel* p : e.getPiles())
                key += std::to_string(p->m_redealsLeft) + ",";
            if (seen.insert(key).second) {
                if (seen.size() > limit)
                    reach.exhausted = false;
                else
                    reachFrom(e, seen, reach, limit);
            }
        }
        e.undo(-1, true);
        settleWithTime(e);
    }
}

inline Reach reachByEngine(Kartenmanager& e, size_t limit) {
    const bool autoEnd = e.m_autoCheckEnd;
    e.m_autoCheckEnd = false;
    settleWithTime(e);
    std::set<std::string> seen{tableKey(e)};
    Reach reach;
    reachFrom(e, seen, reach, limit);
    reach.tables = seen.size();
    e.m_autoCheckEnd = autoEnd;
    return reach;
}

// A player's step: the first hint (useful ones first; only those when
// usefulOnly) whose table was not seen before is taken; a hint that leads
// back is taken back again. With none, the first hint (the first useful one
// if any) is taken anyway: the game goes round. False when nothing was taken.
// (With usefulOnly false the player tries every hint before going round.)
inline bool stepToANewTable(Kartenmanager& e, std::unordered_set<std::string>& seen, bool usefulOnly,
                            void (*settleNow)(Kartenmanager&)) {
    std::vector<MoveHint> hints = e.getHints();
    std::stable_partition(hints.begin(), hints.end(), [](const MoveHint& h) { return h.useful; });
    for (const MoveHint& h : hints) {
        if (usefulOnly && !h.useful)
            break;
        if (!actOn(e, h))
            continue; // an empty stock with no redeal left
        settleNow(e);
        if (!e.isRunning() || seen.insert(tableKey(e)).second)
            return true;
        e.undo(-1, true);
        settleNow(e);
    }
    for (const MoveHint& h : hints)
        if (actOn(e, h)) {
            settleNow(e);
            return true;
        }
    return false;
}

} // namespace cardrules_test
