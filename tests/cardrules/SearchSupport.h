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

// How far a table looks from a win, by what a player sees at a glance:
// cards on the goals, cards still in the stock, empty columns and cells, runs built down (one suit
// counts more) and breaks between them, face-down cards, and lower cards
// buried under higher ones (of their suit where the foundations build in
// suit): each must wait for the card above it to move.
inline int64_t searchValue(const Kartenmanager& e) {
    bool inSuit = false;
    for (const Kartenstapel* p : e.getPiles())
        inSuit = inSuit || (p->m_goalKind != 0 && p->m_pileType == PILE_BASIS && p->m_acceptColour != COLOUR_ALLES);
    int64_t v = 400 * int64_t(e.m_cardsOnGoal);
    for (const Kartenstapel* p : e.getPiles()) {
        const int32_t type = p->m_pileType;
        if (p->m_goalKind != 0 || type == PILE_WILDCARD || type == PILE_JOKER || type == PILE_WILDCARD_JOKER)
            continue;
        const std::vector<Karte*> cards = p->getCards();
        if (cards.empty()) {
            if (type == PILE_TABLEAU || type == PILE_FAECHER)
                v += 150;
            else if (type == PILE_RESERVE)
                v += 50;
            continue;
        }
        if (type == PILE_VORRAT) {
            v -= 40 * int64_t(cards.size()); // still to come
            continue;
        }
        for (size_t i = 0; i < cards.size(); ++i) {
            const Karte* c = cards[i];
            if (!c->isVisible()) {
                v -= 60;
                continue;
            }
            if (i > 0 && cards[i - 1]->isVisible()) {
                if (cards[i - 1]->getValue() == c->getValue() + 1)
                    v += cards[i - 1]->getColour() == c->getColour() ? 30 : 10;
                else
                    v -= 15;
            }
            for (size_t j = 0; j < i; ++j)
                if (cards[j]->getValue() < c->getValue())
                    v -= !inSuit || cards[j]->getColour() == c->getColour() ? 40 : 3;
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
    explicit BestFirstSearch(Kartenmanager& e) : m_e(e) {}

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
        m_open.push({searchValue(m_e), 0, 0});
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
                    const int64_t value = searchValue(m_e);
                    if (value > m_best && m_trace)
                        m_bestTable = tableText(m_e);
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
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_at; // the nodes along the current table's path, the deal first
    std::priority_queue<Entry> m_open;
    std::unordered_set<uint64_t> m_seen;
    uint32_t m_order = 0;
    size_t m_lost = 0;
    bool m_settled = true;
    bool m_endsLost = true;
    int64_t m_best = INT64_MIN;
    const bool m_trace = std::getenv("OSTREL_SEARCH_TRACE") != nullptr;
    std::string m_bestTable;
};

inline std::vector<std::string> findWinBestFirst(Kartenmanager& e, size_t maxDepth, size_t budget = 4000) {
    if (const char* n = std::getenv("OSTREL_SEARCH_BUDGET"))
        budget = size_t(std::max(1, std::atoi(n)));
    return BestFirstSearch(e).run(budget, maxDepth);
}

} // namespace cardrules_test
