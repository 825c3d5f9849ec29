#pragma once
// Playing shipped games in tests: a table written out as text, a recorded
// move list played through the engine's move calls, and a small greedy
// player that finds such lists (it takes the best hint that leads to a table
// not seen before).

#include "ArchiveSupport.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/RuleRandom.h"
#include "core/data/XMLNode.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace cardrules_test {

using namespace Solitaire;

inline std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w)
        s.push_back(c < 128 ? char(c) : '?');
    return s;
}

// Every pile's cards bottom first ("+" face up, "-" face down).
inline std::string tableText(const Kartenmanager& e) {
    std::ostringstream s;
    for (const Kartenstapel* p : e.getPiles()) {
        s << narrow(p->getName()) << ":";
        for (const Karte* c : p->getCards())
            s << " " << c->getColour() << "/" << c->getValue() << (c->isVisible() ? "+" : "-");
        s << "\n";
    }
    return s.str();
}

// The same table as tableText tells it, packed for sets of seen tables:
// colour and value as raw bytes, a mark for the face, one per pile end.
inline std::string tableKey(const Kartenmanager& e) {
    std::string key;
    key.reserve(16 * e.getCards().size() + e.getPiles().size());
    for (const Kartenstapel* p : e.getPiles()) {
        for (const Karte* c : p->getCards()) {
            const int32_t colour = c->getColour(), value = c->getValue();
            key.append(reinterpret_cast<const char*>(&colour), sizeof colour);
            key.append(reinterpret_cast<const char*>(&value), sizeof value);
            key.push_back(c->isVisible() ? '+' : '-');
        }
        key.push_back('|');
    }
    return key;
}

inline bool loadShipped(Kartenmanager& e, const wchar_t* file) {
    Ostrel::XMLNode doc;
    if (!doc.load(std::wstring(L"data\\Spiele\\") + file))
        return false;
    e.loadGameDefinition(doc);
    return true;
}

inline int32_t indexIn(const Kartenstapel* p, const Karte* c) {
    const std::vector<Karte*> cards = p->getCards();
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i] == c)
            return int32_t(i);
    return -1;
}

// The settle pass the frame runs: rules, hints and the end tests.
inline void settle(Kartenmanager& e) {
    e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
}

// One recorded action: "click P i", "empty P", "move P i Q j" (j -1: onto the pile).
inline std::string describe(const MoveHint& h) {
    std::ostringstream s;
    if (h.click)
        s << "click " << narrow(h.source->getName()) << " " << indexIn(h.source, h.card);
    else if (h.emptyClick)
        s << "empty " << narrow(h.source->getName());
    else
        s << "move " << narrow(h.source->getName()) << " " << indexIn(h.source, h.card) << " "
          << narrow(h.target->getName()) << " " << (h.targetCard ? indexIn(h.target, h.targetCard) : -1);
    return s.str();
}

// Plays one recorded action through the engine's move calls; false when it was refused.
inline bool play(Kartenmanager& e, const std::string& line) {
    std::istringstream in(line);
    std::string kind, source;
    in >> kind >> source;
    Kartenstapel* p = e.findPile(std::wstring(source.begin(), source.end()));
    if (!p)
        return false;
    if (kind == "empty")
        return e.clickPile(*p);
    int32_t i = -1;
    in >> i;
    const std::vector<Karte*> cards = p->getCards();
    if (i < 0 || size_t(i) >= cards.size())
        return false;
    if (kind == "click")
        return e.clickCoveredCard(*cards[size_t(i)]);
    std::string target;
    int32_t j = -1;
    in >> target >> j;
    Kartenstapel* q = e.findPile(std::wstring(target.begin(), target.end()));
    if (!q)
        return false;
    const std::vector<Karte*> targets = q->getCards();
    Karte* onto = j >= 0 && size_t(j) < targets.size() ? targets[size_t(j)] : nullptr;
    return e.moveCards(cards[size_t(i)], q, onto);
}

// Greedy: the best hint whose result was not seen; undoes (free) what leads back.
inline std::vector<std::string> findMoves(Kartenmanager& e, size_t maxActions) {
    std::vector<std::string> moves;
    std::set<std::string> seen{tableText(e)};
    const bool autoEnd = e.m_autoCheckEnd;
    e.m_autoCheckEnd = false;
    while (moves.size() < maxActions && e.isRunning()) {
        settle(e);
        if (!e.isRunning())
            break;
        const std::vector<MoveHint> hints = e.getHints();
        bool acted = false;
        for (const MoveHint& h : hints) {
            const std::string line = describe(h);
            if (!play(e, line))
                continue;
            settle(e);
            if (!e.isRunning() || seen.insert(tableText(e)).second) {
                moves.push_back(line);
                acted = true;
                break;
            }
            e.undo(-1, true);
        }
        if (!acted)
            break;
    }
    e.m_autoCheckEnd = autoEnd;
    return moves;
}

// How promising a table looks: cards on goal piles first, then empty piles,
// runs that lie accepted, face-up cards, and low cards not buried.
inline int32_t evaluate(const Kartenmanager& e) {
    int32_t v = 1000 * int32_t(e.m_cardsOnGoal);
    for (const Kartenstapel* p : e.getPiles()) {
        if (p->m_goalKind != 0)
            continue;
        const std::vector<Karte*> cards = p->getCards();
        if (cards.empty())
            v += p->m_pileType == PILE_RESERVE ? 30 : 60;
        for (size_t i = 0; i < cards.size(); ++i) {
            Karte* c = cards[i];
            if (!c->isVisible())
                v -= 5;
            else if (p->liesAccepted(c))
                v += 8;
            v -= (12 - c->getValue()) * int32_t(cards.size() - 1 - i);
        }
    }
    return v;
}

// One step ahead: of all hints whose table was not seen, the one that looks best.
inline std::vector<std::string> findMovesAhead(Kartenmanager& e, size_t maxActions) {
    std::vector<std::string> moves;
    std::set<std::string> seen{tableText(e)};
    const bool autoEnd = e.m_autoCheckEnd;
    e.m_autoCheckEnd = false;
    while (moves.size() < maxActions && e.isRunning()) {
        settle(e);
        const std::vector<MoveHint> hints = e.getHints();
        std::string best;
        int32_t bestValue = 0;
        for (const MoveHint& h : hints) {
            const std::string line = describe(h);
            if (!play(e, line))
                continue;
            settle(e);
            if (!e.isRunning()) {
                moves.push_back(line);
                e.m_autoCheckEnd = autoEnd;
                return moves;
            }
            const int32_t value = evaluate(e);
            if (!seen.count(tableText(e)) && (best.empty() || value > bestValue)) {
                best = line;
                bestValue = value;
            }
            e.undo(-1, true);
            settle(e);
        }
        if (best.empty() || !play(e, best))
            break;
        settle(e);
        seen.insert(tableText(e));
        moves.push_back(best);
    }
    e.m_autoCheckEnd = autoEnd;
    return moves;
}

// Depth first over the hints, the move whose table looks best (evaluate)
// first, never back to a table seen before: a winning move list, or empty
// when none turned up within the node budget. For games the greedy players
// rarely win.
inline bool searchWin(Kartenmanager& e, std::set<std::string>& seen, std::vector<std::string>& moves,
                      size_t& budget, size_t maxDepth) {
    settle(e);
    if (!e.isRunning())
        return e.getGameState() > 0;
    if (budget == 0 || moves.size() >= maxDepth)
        return false;
    --budget;
    // Lines first: playing a move rebuilds the hint list. A card that can go
    // to a goal goes there before anything else is tried.
    std::vector<std::string> lines, toGoal;
    for (const MoveHint& h : e.getHints())
        if (h.useful)
            (h.move && h.goalClass > 0 ? toGoal : lines).push_back(describe(h));
    if (!toGoal.empty())
        lines.assign(toGoal.begin(), toGoal.begin() + 1);
    std::vector<std::pair<int32_t, std::string>> ranked;
    for (const std::string& line : lines) {
        if (!play(e, line))
            continue;
        settle(e);
        if (!e.isRunning()) {
            moves.push_back(line);
            return e.getGameState() > 0;
        }
        if (!seen.count(tableText(e)))
            ranked.emplace_back(evaluate(e), line);
        e.undo(-1, true);
        settle(e);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [value, line] : ranked) {
        if (budget == 0)
            return false;
        if (!play(e, line))
            continue;
        settle(e);
        if (!seen.insert(tableText(e)).second) {
            e.undo(-1, true);
            settle(e);
            continue;
        }
        moves.push_back(line);
        if (searchWin(e, seen, moves, budget, maxDepth))
            return true;
        moves.pop_back();
        e.undo(-1, true);
        settle(e);
    }
    return false;
}

inline std::vector<std::string> findWin(Kartenmanager& e, size_t maxDepth, size_t budget = 300) {
    if (const char* n = std::getenv("OSTREL_SEARCH_BUDGET"))
        budget = size_t(std::max(1, std::atoi(n)));
    std::vector<std::string> moves;
    std::set<std::string> seen{tableText(e)};
    const bool autoEnd = e.m_autoCheckEnd;
    e.m_autoCheckEnd = false;
    if (!searchWin(e, seen, moves, budget, maxDepth))
        moves.clear();
    e.m_autoCheckEnd = autoEnd;
    return moves;
}

// Random useful moves from a seeded generator, never back to a table seen
// before: cheap, and it wins the games whose outcome is mostly luck.
inline std::vector<std::string> findMovesAtRandom(Kartenmanager& e, size_t maxActions, uint32_t seed) {
    std::vector<std::string> moves;
    std::set<std::string> seen{tableText(e)};
    std::mt19937 random(seed * 7919u + 17u);
    const bool autoEnd = e.m_autoCheckEnd;
    e.m_autoCheckEnd = false;
    while (moves.size() < maxActions && e.isRunning()) {
        settle(e);
        if (!e.isRunning())
            break;
        std::vector<std::string> lines;
        for (const MoveHint& h : e.getHints())
            if (h.useful)
                lines.push_back(describe(h));
        std::shuffle(lines.begin(), lines.end(), random);
        bool acted = false;
        for (const std::string& line : lines) {
            if (!play(e, line))
                continue;
            settle(e);
            if (!e.isRunning() || seen.insert(tableText(e)).second) {
                moves.push_back(line);
                acted = true;
                break;
            }
            e.undo(-1, true);
            settle(e);
        }
        if (!acted)
            break;
    }
    e.m_autoCheckEnd = autoEnd;
    return moves;
}

inline std::string fixturePath(const std::string& name) {
    return OSTREL_FIXTURES_DIR "/cardrules/games/" + name + ".txt";
}

inline std::vector<std::string> readMoves(const std::string& name) {
    std::vector<std::string> out;
    std::ifstream in(fixturePath(name));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            out.push_back(line);
    return out;
}

inline void writeMoves(const std::string& name, const std::string& header, const std::vector<std::string>& moves) {
    std::ofstream out(fixturePath(name), std::ios::binary);
    out << "# " << header << "\n";
    for (const std::string& m : moves)
        out << m << "\n";
}

} // namespace cardrules_test
