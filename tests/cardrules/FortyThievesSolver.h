#pragma once
// A best-first solver for Forty Thieves alone, for the recorder: the
// engine's own search walks tables by undo and is far too slow for a game
// this long. It reads the dealt table from the engine, searches on a compact
// table of its own and hands back engine actions. It is only a finder: the
// recorder replays its list through the real game, so a rule it gets wrong
// shows up as a refused or losing replay, never as a recorded win.

#include "PlaySupport.h"

#include <array>
#include <cstdint>
#include <iostream>
#include <queue>
#include <string>
#include <unordered_set>
#include <vector>

namespace cardrules_test {

class FortyThievesSolver {
public:
    // The table of a dealt game: ten columns, the stock, the waste and eight
    // foundations, read pile by pile from the engine.
    explicit FortyThievesSolver(const Kartenmanager& e) {
        for (const Kartenstapel* p : e.getPiles()) {
            const std::string name = narrow(p->getName());
            std::vector<uint8_t> cards;
            for (const Karte* c : p->getCards())
                cards.push_back(cardCode(c->getColour(), c->getValue()));
            if (name == "STAPEL_VORRAT") {
                m_stock = cards;
                m_stockLeft = uint8_t(cards.size());
            } else if (name == "STAPEL_MUELL") {
                m_waste = cards;
            } else if (name.rfind("STAPEL_TABLEAU_", 0) == 0) {
                const int i = std::atoi(name.c_str() + 15) - 1;
                if (i >= 0 && i < kColumns)
                    m_cols[size_t(i)] = cards;
                else
                    m_readable = false;
            } else if (name.rfind("STAPEL_BASIS_", 0) == 0) {
                const int i = std::atoi(name.c_str() + 13) - 1;
                if (i < 0 || i >= kFoundations || !inOrder(cards))
                    m_readable = false;
                else if (!cards.empty()) {
                    m_suit[size_t(i)] = uint8_t(cards.back() >> 4);
                    m_height[size_t(i)] = uint8_t(cards.size());
                }
            }
        }
        m_start = snapshot();
    }

    // A winning list of engine actions within `budget` expanded tables, or empty.
    std::vector<std::string> solve(size_t budget) {
        if (!m_readable)
            return {};
        m_budget = budget;
        m_nodes = 0;
        m_seen.clear();
        m_path.clear();
        if (!search())
            return {};
        return lines();
    }

    size_t nodes() const { return m_nodes; }
    int mostHome() const { return m_mostHome; }

private:
    static constexpr int kColumns = 10;
    static constexpr int kFoundations = 8;
    static constexpr uint8_t kWaste = 10;       // a move's source or target
    static constexpr uint8_t kStock = 11;       // a move's source: turn a card
    static constexpr uint8_t kFoundation = 12;  // targets 12..19

    struct Move {
        uint8_t from, to;
    };
    struct Snapshot {
        std::array<std::vector<uint8_t>, kColumns> cols;
        std::vector<uint8_t> waste;
        uint8_t stockLeft;
        std::array<uint8_t, kFoundations> suit, height;
    };

    // A card as one byte: its suit in the high half, its rank 1 (ace) to 13 in the low.
    static uint8_t cardCode(int32_t colour, int32_t value) { return uint8_t((colour & 15) << 4 | (value + 1)); }
    static int rank(uint8_t c) { return c & 15; }
    static int suitOf(uint8_t c) { return c >> 4; }
    static bool inOrder(const std::vector<uint8_t>& pile) {
        for (size_t i = 0; i < pile.size(); ++i)
            if (rank(pile[i]) != int(i) + 1 || suitOf(pile[i]) != suitOf(pile[0]))
                return false;
        return true;
    }

    Snapshot snapshot() const { return {m_cols, m_waste, m_stockLeft, m_suit, m_height}; }
    void restore(const Snapshot& s) {
        m_cols = s.cols;
        m_waste = s.waste;
        m_stockLeft = s.stockLeft;
        m_suit = s.suit;
        m_height = s.height;
    }

    uint8_t top(uint8_t from) const {
        if (from == kWaste)
            return m_waste.empty() ? 0 : m_waste.back();
        return m_cols[from].empty() ? 0 : m_cols[from].back();
    }

    // The foundation that takes card c next, or -1.
    int foundationFor(uint8_t c) const {
        for (int k = 0; k < kFoundations; ++k)
            if (rank(c) == 1 ? m_height[size_t(k)] == 0
                             : m_height[size_t(k)] == rank(c) - 1 && m_suit[size_t(k)] == suitOf(c))
                return k;
        return -1;
    }

    // A card no longer needed on the columns: nothing but its suit's card one
    // lower could land on it, and that twin (or both) goes home at once.
    bool safeHome(uint8_t c, int k) const {
        if (rank(c) <= 2)
            return true;
        for (int o = 0; o < kFoundations; ++o)
            if (o != k && m_suit[size_t(o)] == suitOf(c) && m_height[size_t(o)] >= rank(c) - 2)
                return true;
        return false;
    }

    void apply(Move m) {
        uint8_t c;
        if (m.from == kStock)
            c = m_stock[--m_stockLeft];
        else if (m.from == kWaste) {
            c = m_waste.back();
            m_waste.pop_back();
        } else {
            c = m_cols[m.from].back();
            m_cols[m.from].pop_back();
        }
        if (m.to >= kFoundation) {
            m_suit[m.to - kFoundation] = uint8_t(suitOf(c));
            ++m_height[m.to - kFoundation];
        } else if (m.to == kWaste)
            m_waste.push_back(c);
        else
            m_cols[m.to].push_back(c);
    }

    void revert(Move m) {
        uint8_t c;
        if (m.to >= kFoundation) {
            const size_t k = m.to - kFoundation;
            c = uint8_t(m_suit[k] << 4 | m_height[k]);
            --m_height[k];
        } else if (m.to == kWaste) {
            c = m_waste.back();
            m_waste.pop_back();
        } else {
            c = m_cols[m.to].back();
            m_cols[m.to].pop_back();
        }
        if (m.from == kStock)
            ++m_stockLeft;
        else if (m.from == kWaste)
            m_waste.push_back(c);
        else
            m_cols[m.from].push_back(c);
    }

    int cardsHome() const {
        int n = 0;
        for (uint8_t h : m_height)
            n += h;
        return n;
    }
    bool won() const { return cardsHome() == 13 * kFoundations; }

    static uint64_t mix(uint64_t x) {
        x += 0x9e3779b97f4a7c15ull;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
        return x ^ (x >> 31);
    }
    static uint64_t bytesHash(const std::vector<uint8_t>& v) {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : v)
            h = (h ^ b) * 1099511628211ull;
        return mix(h ^ v.size());
    }

    // The table up to the order of the columns and of a suit's two foundations.
    uint64_t key() const {
        uint64_t h = 0;
        for (const std::vector<uint8_t>& col : m_cols)
            h += bytesHash(col);
        h = mix(h ^ bytesHash(m_waste) ^ m_stockLeft);
        std::array<uint8_t, 8> homes{};
        for (int k = 0; k < kFoundations; ++k)
            if (m_height[size_t(k)] != 0) {
                uint8_t& lo = homes[size_t(m_suit[size_t(k)]) * 2];
                uint8_t& hi = homes[size_t(m_suit[size_t(k)]) * 2 + 1];
                if (m_height[size_t(k)] > hi) {
                    lo = hi;
                    hi = m_height[size_t(k)];
                } else
                    lo = m_height[size_t(k)];
            }
        for (uint8_t b : homes)
            h = mix(h ^ b);
        return h;
    }

    // Every move worth trying, the most promising first.
    std::vector<Move> moves() const {
        std::vector<Move> home, onto, fromWaste, toEmpty;
        int empty = -1;
        for (int c = 0; c < kColumns; ++c)
            if (m_cols[size_t(c)].empty() && empty < 0)
                empty = c;
        for (uint8_t from = 0; from <= kWaste; ++from) {
            const uint8_t card = top(from);
            if (card == 0)
                continue;
            const int k = foundationFor(card);
            if (k >= 0)
                home.push_back({from, uint8_t(kFoundation + k)});
            const std::vector<uint8_t>* below = from == kWaste ? nullptr : &m_cols[from];
            const bool onItsNext = below && below->size() >= 2 && (*below)[below->size() - 2] == card + 1;
            for (uint8_t to = 0; to < kColumns; ++to)
                if (to != from && !m_cols[to].empty() && m_cols[to].back() == card + 1 && rank(card) < 13) {
                    (from == kWaste ? fromWaste : onto).push_back({from, to});
                    break; // twins as targets are alike
                }
            if (empty >= 0 && (from == kWaste || (below->size() > 1 && !onItsNext)))
                (from == kWaste ? fromWaste : toEmpty).push_back({from, uint8_t(empty)});
        }
        // Emptying a column or freeing a card that goes home comes first.
        auto gain = [this](Move m) {
            if (m.from == kWaste)
                return 0;
            const std::vector<uint8_t>& col = m_cols[m.from];
            if (col.size() == 1)
                return 3;
            if (col[col.size() - 2] == col.back() + 1)
                return -1; // onto its twin: only what that uncovers counts
            return foundationFor(col[col.size() - 2]) >= 0 ? 2 : col.size() <= 3 ? 1 : 0;
        };
        std::stable_sort(onto.begin(), onto.end(), [&](Move a, Move b) { return gain(a) > gain(b); });
        std::stable_sort(toEmpty.begin(), toEmpty.end(), [&](Move a, Move b) { return gain(a) > gain(b); });
        std::vector<Move> all = home;
        all.insert(all.end(), onto.begin(), onto.end());
        all.insert(all.end(), fromWaste.begin(), fromWaste.end());
        if (m_stockLeft > 0)
            all.push_back({kStock, kWaste});
        all.insert(all.end(), toEmpty.begin(), toEmpty.end());
        return all;
    }

    // Plays every card that is safe to send home, onto the path.
    void sendSafeHome() {
        for (bool more = true; more;) {
            more = false;
            for (uint8_t from = 0; from <= kWaste && !more; ++from) {
                const uint8_t card = top(from);
                const int k = card ? foundationFor(card) : -1;
                if (k >= 0 && safeHome(card, k)) {
                    m_path.push_back({from, uint8_t(kFoundation + k)});
                    apply(m_path.back());
                    more = true;
                }
            }
        }
    }

    // How near the table looks to a win, for the order of the search: cards
    // home and empty columns count most; a low card buried under others, in a column or the waste,
    // costs by its depth; a card on the next higher of its suit is in order.
    int64_t value() const {
        int64_t v = 0;
        for (uint8_t h : m_height)
            v += 1000 * int64_t(h);
        auto buried = [](const std::vector<uint8_t>& pile, int64_t weight) {
            int64_t cost = 0;
            for (size_t i = 0; i < pile.size(); ++i) {
                const int64_t above = int64_t(pile.size() - 1 - i);
                cost += weight * above * (14 - rank(pile[i]));
                if (i > 0 && pile[i - 1] == pile[i] + 1)
                    cost -= 60;
            }
            return cost;
        };
        for (const std::vector<uint8_t>& col : m_cols)
            v += col.empty() ? 400 : -buried(col, 8);
        v -= buried(m_waste, 6);
        return v;
    }

    // Best first from the deal: each node is one move and the safe moves
    // after it, its table rebuilt by playing the path from the deal.
    bool search() {
        struct Node {
            uint32_t parent;
            uint32_t first, count; // its moves in steps
        };
        struct Open {
            int64_t value;
            uint32_t order, node;
            bool operator<(const Open& o) const { return value != o.value ? value < o.value : order < o.order; }
        };
        std::vector<Node> nodes;
        std::vector<Move> steps;
        std::priority_queue<Open> open;
        uint32_t order = 0;
        restore(m_start);
        sendSafeHome();
        steps = m_path;
        nodes.push_back({0, 0, uint32_t(steps.size())});
        m_seen.insert(key());
        open.push({value(), order++, 0});
        std::vector<uint32_t> chain;
        while (!open.empty() && m_nodes < m_budget) {
            const uint32_t n = open.top().node;
            open.pop();
            ++m_nodes;
            chain.clear();
            for (uint32_t m = n; m != 0; m = nodes[m].parent)
                chain.push_back(m);
            chain.push_back(0);
            restore(m_start);
            m_path.clear();
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                for (uint32_t i = 0; i < nodes[*it].count; ++i) {
                    m_path.push_back(steps[nodes[*it].first + i]);
                    apply(m_path.back());
                }
            const size_t mark = m_path.size();
            for (Move m : moves()) {
                m_path.push_back(m);
                apply(m);
                sendSafeHome();
                m_mostHome = std::max(m_mostHome, cardsHome());
                if (won())
                    return true;
                if (m_seen.insert(key()).second) {
                    nodes.push_back({n, uint32_t(steps.size()), uint32_t(m_path.size() - mark)});
                    steps.insert(steps.end(), m_path.begin() + long(mark), m_path.end());
                    open.push({value(), order++, uint32_t(nodes.size() - 1)});
                }
                while (m_path.size() > mark) {
                    revert(m_path.back());
                    m_path.pop_back();
                }
            }
        }
        return false;
    }

    // The path as engine actions, told from the deal onwards.
    std::vector<std::string> lines() {
        const Snapshot end = snapshot();
        restore(m_start);
        std::vector<std::string> out;
        auto pileName = [](uint8_t p) {
            return p == kWaste            ? std::string("STAPEL_MUELL")
                   : p == kStock          ? std::string("STAPEL_VORRAT")
                   : p >= kFoundation     ? "STAPEL_BASIS_" + std::to_string(p - kFoundation + 1)
                                          : "STAPEL_TABLEAU_" + std::to_string(p + 1);
        };
        auto size = [this](uint8_t p) {
            return p == kWaste ? int(m_waste.size()) : p >= kFoundation ? int(m_height[p - kFoundation])
                                                                        : int(m_cols[p].size());
        };
        for (Move m : m_path) {
            if (m.from == kStock)
                out.push_back("click STAPEL_VORRAT " + std::to_string(m_stockLeft - 1));
            else
                out.push_back("move " + pileName(m.from) + " " + std::to_string(size(m.from) - 1) + " " +
                              pileName(m.to) + " " + std::to_string(size(m.to) - 1));
            apply(m);
        }
        restore(end);
        return out;
    }

    std::array<std::vector<uint8_t>, kColumns> m_cols;
    std::vector<uint8_t> m_stock; // bottom first: the next card turned is m_stock[m_stockLeft - 1]
    std::vector<uint8_t> m_waste;
    uint8_t m_stockLeft = 0;
    std::array<uint8_t, kFoundations> m_suit{}, m_height{};
    bool m_readable = true;
    Snapshot m_start;
    std::vector<Move> m_path;
    std::unordered_set<uint64_t> m_seen;
    size_t m_budget = 0;
    size_t m_nodes = 0;
    int m_mostHome = 0;
};

// A win for the Forty Thieves game dealt in e, played through e, or empty.
// OSTREL_SEARCH_BUDGET bounds the tables expanded: the deals it wins it
// mostly wins within a few thousand, so the recorder moves on to the next seed early.
inline std::vector<std::string> findWinFortyThieves(Kartenmanager& e, size_t budget = 200000) {
    if (const char* n = std::getenv("OSTREL_SEARCH_BUDGET"))
        budget = size_t(std::max(1, std::atoi(n)));
    FortyThievesSolver solver(e);
    std::vector<std::string> lines = solver.solve(budget);
    if (std::getenv("OSTREL_SEARCH_TRACE"))
        std::cerr << "forty thieves: " << solver.nodes() << " tables, at most " << solver.mostHome() << " cards home, "
                  << (lines.empty() ? "no win" : std::to_string(lines.size()) + " actions") << "\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!e.isRunning() || !play(e, lines[i])) {
            std::cerr << "forty thieves: the game refused action " << i << " (" << lines[i] << ")\n" << tableText(e);
            return {};
        }
        settle(e);
    }
    return lines;
}

} // namespace cardrules_test
