#pragma once
// A best-first search for a winning move list, for the games the simple
// players never win. Every action it tries is one the engine offers and is
// played through the engine's own move calls, so a list it finds replays
// through the real game. It walks between tables by undo and by playing the
// recorded lines again, never by a model of the rules of its own.

#include "PlaySupport.h"

#include <cstdint>
#include <functional>
#include <iostream>
#include <queue>
#include <unordered_set>

namespace cardrules_test {

// What each feature of a table is worth to the search. The defaults suit
// the games built on foundations; the others weigh what their games turn on.
struct SearchWeights {
    int64_t home = 400;          // a card on a goal
    int64_t stock = -40;         // a card still in the stock
    int64_t waste = 0;           // a card under the waste's top, there for good
    int64_t emptyColumn = 150;   // an empty column or fan
    int64_t emptyReserve = 50;   // an empty reserve pile
    int64_t faceDown = -60;      // a card still face down
    int64_t suitedStep = 30;     // a card on the next higher of its suit
    int64_t otherStep = 10;      // a card on the next higher of another suit
    int64_t breakStep = -15;     // a card on anything else
    int64_t buriedInSuit = -40;  // a lower card of the suit underneath
    int64_t buriedOther = -3;    // a lower card of another suit underneath, where goals build in suit
    int64_t suitedRun = 0;       // each card of the one-suit run on a column's top, beyond its first
    bool wasteInOrder = true;    // the waste's cards weighed as a column's: runs, breaks, buried cards
    int64_t reserveTop = 0;      // each rank of a reserve pile's top card (an empty pile counts one above the king)
};

// Spider's kind: suited runs are what completes a sequence; a column's
// top run of one suit is what moves, and face-down cards must come free.
inline SearchWeights spiderWeights() {
    SearchWeights w;
    w.emptyColumn = 250;
    w.faceDown = -120;
    w.suitedStep = 60;
    w.otherStep = 15;
    w.breakStep = -40;
    w.buriedInSuit = -10;
    w.suitedRun = 25;
    return w;
}

// Forty Thieves: only top cards move, so an empty column is worth most;
// the waste is never turned again, so a card left under its top is lost
// to the columns.
inline SearchWeights fortyThievesWeights() {
    SearchWeights w;
    w.emptyColumn = 500;
    w.stock = -30;
    w.waste = -60;
    w.wasteInOrder = false; // what lies there is out of play alike
    w.suitedStep = 40;
    w.otherStep = 0;
    w.breakStep = -25;
    w.buriedInSuit = -70;
    w.buriedOther = -5;
    return w;
}

// Strategy: the piles give their cards up from the top once the stock is
// gone, so each pile must descend towards its top (any lower card under a
// higher one waits for it), and a pile keeps most room with a high top.
inline SearchWeights strategyWeights() {
    SearchWeights w;
    w.stock = -200; // each card played on goes ahead of the room it costs
    w.emptyReserve = 0;
    w.otherStep = 0;
    w.suitedStep = 0;
    w.breakStep = 0;
    w.buriedInSuit = -300;
    w.buriedOther = -300;
    w.reserveTop = 10;
    return w;
}

// How far a table looks from a win, by what a player sees at a glance:
// cards on the goals, cards still in the stock, empty columns and cells, runs built down (one suit
// counts more) and breaks between them, face-down cards, and lower cards
// buried under higher ones (of their suit where the foundations build in
// suit): each must wait for the card above it to move.
inline int64_t searchValue(const Kartenmanager& e, const SearchWeights& w = {}) {
    bool inSuit = false;
    for (const Kartenstapel* p : e.getPiles())
        inSuit = inSuit || (p->m_goalKind != 0 && p->m_pileType == PILE_BASIS && p->m_acceptColour != COLOUR_ALLES);
    int64_t v = w.home * int64_t(e.m_cardsOnGoal);
    for (const Kartenstapel* p : e.getPiles()) {
        const int32_t type = p->m_pileType;
        if (p->m_goalKind != 0 || type == PILE_WILDCARD || type == PILE_JOKER || type == PILE_WILDCARD_JOKER)
            continue;
        const std::vector<Karte*> cards = p->getCards();
        if (type == PILE_RESERVE)
            v += w.reserveTop * (cards.empty() ? 13 : int64_t(cards.back()->getValue()));
        if (cards.empty()) {
            if (type == PILE_TABLEAU || type == PILE_FAECHER)
                v += w.emptyColumn;
            else if (type == PILE_RESERVE)
                v += w.emptyReserve;
            continue;
        }
        if (type == PILE_VORRAT) {
            v += w.stock * int64_t(cards.size()); // still to come
            continue;
        }
        if (type == PILE_MUELL) {
            v += w.waste * int64_t(cards.size() - 1);
            if (!w.wasteInOrder)
                continue;
        }
        for (size_t i = 0; i < cards.size(); ++i) {
            const Karte* c = cards[i];
            if (!c->isVisible()) {
                v += w.faceDown;
                continue;
            }
            if (i > 0 && cards[i - 1]->isVisible()) {
                if (cards[i - 1]->getValue() == c->getValue() + 1)
                    v += cards[i - 1]->getColour() == c->getColour() ? w.suitedStep : w.otherStep;
                else
                    v += w.breakStep;
            }
            for (size_t j = 0; j < i; ++j)
                if (cards[j]->getValue() < c->getValue())
                    v += !inSuit || cards[j]->getColour() == c->getColour() ? w.buriedInSuit : w.buriedOther;
        }
        if (w.suitedRun != 0 && type == PILE_TABLEAU) {
            size_t top = cards.size() - 1;
            while (top > 0 && cards[top - 1]->isVisible() && cards[top - 1]->getColour() == cards[top]->getColour() &&
                   cards[top - 1]->getValue() == cards[top]->getValue() + 1)
                --top;
            v += w.suitedRun * int64_t(cards.size() - 1 - top);
        }
    }
    return v;
}

// The table and what else decides its future (redeals left), hashed.
inline uint64_t searchKey(const Kartenmanager& e) {
    std::string key = tableKey(e);
    for (const Kartenstapel* p : e.getPiles())
        key.append(reinterpret_cast<const char*>(&p->m_redealsLeft), sizeof p->m_redealsLeft);
    return std::hash<std::string>{}(key);
}

class BestFirstSearch {
public:
    BestFirstSearch(Kartenmanager& e, const SearchWeights& w) : m_e(e), m_w(w) {}

    // A winning list within `budget` expanded tables and `maxDepth` actions, or empty.
    std::vector<std::string> run(size_t budget, size_t maxDepth) {
        const bool autoEnd = m_e.m_autoCheckEnd;
        m_endsLost = autoEnd;
        m_e.m_autoCheckEnd = false;
        settle(m_e);
        m_settled = true;
        m_nodes.push_back({0, 0, m_e.getIndex(), {}, searchKey(m_e)});
        m_seen.insert(m_nodes[0].key);
        m_at = {0};
        m_open.push({searchValue(m_e, m_w), 0, 0});
        std::vector<std::string> won;
        size_t expanded = 0;
        while (!m_open.empty() && expanded < budget && won.empty()) {
            const Entry top = m_open.top();
            m_open.pop();
            if (!goTo(top.node))
                continue;
            ++expanded;
            if (m_nodes[top.node].depth < maxDepth)
                won = expand(top.node);
            if (m_plateau != 0 && ++m_sinceBest > m_plateau && won.empty()) {
                // No better table for a while: go on from the best one only,
                // as if it were the deal. Once that finds nothing better either,
                // this deal is given up.
                if (m_bestNode == m_restartedAt)
                    break;
                m_restartedAt = m_bestNode;
                m_sinceBest = 0;
                m_open = {};
                m_seen.clear();
                for (uint32_t m = m_bestNode; m != 0; m = m_nodes[m].parent)
                    m_seen.insert(m_nodes[m].key);
                m_seen.insert(m_nodes[0].key);
                m_open.push({m_best, m_order++, m_bestNode});
            }
        }
        m_e.m_autoCheckEnd = autoEnd;
        if (m_trace)
            std::cerr << "search: " << expanded << " tables, " << m_nodes.size() << " seen, best " << m_best
                      << ", walks lost " << m_lost << (won.empty() ? "" : ", won") << "\n"
                      << m_bestTable;
        return won;
    }

private:
    struct Node {
        uint32_t parent;
        uint32_t depth;
        int32_t history; // the engine's history index at this table
        std::string line;
        uint64_t key;
    };
    struct Entry {
        int64_t value;
        uint32_t order; // later first among equals: the newest line goes on
        uint32_t node;
        bool operator<(const Entry& o) const { return value != o.value ? value < o.value : order < o.order; }
    };

    std::vector<std::string> pathTo(uint32_t n) const {
        std::vector<std::string> lines;
        for (; n != 0; n = m_nodes[n].parent)
            lines.push_back(m_nodes[n].line);
        return {lines.rbegin(), lines.rend()};
    }

    // Every action from the table of node n: a win ends the search, a table
    // not seen before joins the open list with its value.
    std::vector<std::string> expand(uint32_t n) {
        if (!m_settled)
            settle(m_e);
        std::vector<std::string> lines;
        for (const MoveHint& h : m_e.getHints())
            lines.push_back(describe(h));
        for (const std::string& line : lines) {
            if (!play(m_e, line))
                continue;
            settle(m_e);
            m_settled = true;
            if (!m_e.isRunning()) {
                if (m_e.getGameState() > 0) {
                    std::vector<std::string> won = pathTo(n);
                    won.push_back(line);
                    return won;
                }
            } else if (!m_endsLost || m_e.hasUsefulMove()) {
                // A table the game would call lost ends the real game there:
                // a list through it would not replay to a win.
                const uint64_t key = searchKey(m_e);
                if (m_seen.insert(key).second) {
                    m_nodes.push_back({n, m_nodes[n].depth + 1, m_e.getIndex(), line, key});
                    const int64_t value = searchValue(m_e, m_w);
                    if (value > m_best && m_trace)
                        m_bestTable = tableText(m_e);
                    if (value > m_best) {
                        m_bestNode = uint32_t(m_nodes.size() - 1);
                        m_sinceBest = 0;
                    }
                    m_best = std::max(m_best, value);
                    m_open.push({value, m_order++, uint32_t(m_nodes.size() - 1)});
                }
            }
            if (!back(n))
                return {};
        }
        return {};
    }

    // Back to node n's table from one of its children. The next action is
    // played on the table undo restored; the settle pass after it does the
    // re-check (the hints of every table cost the most).
    bool back(uint32_t n) {
        m_e.undo(m_nodes[n].history - m_e.getIndex(), true);
        m_settled = false;
        if (searchKey(m_e) != m_nodes[n].key) {
            settle(m_e); // an automatic step undo took back
            m_settled = true;
        }
        return m_e.getIndex() == m_nodes[n].history && searchKey(m_e) == m_nodes[n].key;
    }

    // To node n's table: undo to the last table it shares with the current
    // path, then play its lines from there; checked by the table's key.
    bool goTo(uint32_t n) {
        std::vector<uint32_t> path;
        for (uint32_t m = n; m != 0; m = m_nodes[m].parent)
            path.push_back(m);
        path.push_back(0);
        std::reverse(path.begin(), path.end());
        size_t common = 1;
        while (common < path.size() && common < m_at.size() && path[common] == m_at[common])
            ++common;
        if (m_at.size() > common || m_e.getIndex() != m_nodes[m_at.back()].history) {
            m_e.undo(m_nodes[path[common - 1]].history - m_e.getIndex(), true);
            m_settled = false;
        }
        m_at.assign(path.begin(), path.begin() + long(common));
        for (size_t k = common; k < path.size(); ++k) {
            if (!play(m_e, m_nodes[path[k]].line))
                return restart();
            settle(m_e);
            m_settled = true;
            m_at.push_back(path[k]);
        }
        if (searchKey(m_e) != m_nodes[n].key || m_e.getIndex() != m_nodes[n].history)
            return restart();
        return true;
    }

    // A walk that did not reach its table (a shuffle drawn anew, say): back
    // to the deal, and that node is given up.
    bool restart() {
        m_e.undo(m_nodes[0].history - m_e.getIndex(), true);
        m_settled = false;
        m_at = {0};
        ++m_lost;
        return false;
    }

    Kartenmanager& m_e;
    const SearchWeights m_w;
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_at; // the nodes along the current table's path, the deal first
    std::priority_queue<Entry> m_open;
    std::unordered_set<uint64_t> m_seen;
    uint32_t m_order = 0;
    size_t m_lost = 0;
    bool m_settled = true;
    bool m_endsLost = true;
    int64_t m_best = INT64_MIN;
    uint32_t m_bestNode = 0;
    uint32_t m_restartedAt = 0;
    size_t m_sinceBest = 0;
    // Tables expanded without a better one before the search goes on from
    // the best alone (0: never).
    const size_t m_plateau = std::getenv("OSTREL_SEARCH_PLATEAU") ? size_t(std::atoi(std::getenv("OSTREL_SEARCH_PLATEAU"))) : 0;
    const bool m_trace = std::getenv("OSTREL_SEARCH_TRACE") != nullptr;
    std::string m_bestTable;
};

inline std::vector<std::string> findWinBestFirst(Kartenmanager& e, size_t maxDepth, const SearchWeights& w = {},
                                                 size_t budget = 4000) {
    if (const char* n = std::getenv("OSTREL_SEARCH_BUDGET"))
        budget = size_t(std::max(1, std::atoi(n)));
    return BestFirstSearch(e, w).run(budget, maxDepth);
}

} // namespace cardrules_test
