// The search for moves: every action the player could take now, with its
// weight and goal class; the hint button and the hover highlight read it,
// an empty list ends the game as lost, and a list with no move marked useful
// has the end-of-game search look whether a win is still in reach.

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/TableLook.h"

#include <algorithm>

namespace Solitaire {

bool Kartenstapel::emptyClickWouldAct() const {
    if (m_emptyClick == 0)
        return false;
    if ((m_emptyClick & EMPTY_HOLEN_XMULT) && m_redealsLeft == 0)
        return false;
    if (!(m_emptyClick & (EMPTY_HOLEN_VERKN_VERDECKT | EMPTY_HOLEN_VERKN_SICHTBAR)) || !m_engine)
        return false;
    for (const std::wstring& name : m_linkedPiles) {
        const Kartenstapel* q = m_engine->findPile(name);
        if (q && q != this && q->getCardCount() != 0)
            return true;
    }
    return false;
}

bool Kartenstapel::couldTake(Karte* card) const {
    if (!m_root || !card || m_acceptMinGroup > 1 || m_acceptMaxGroup < 1)
        return false;
    const CardList one{{card, 0}};
    std::vector<Karte*> free;
    m_root->getFreeCards(free);
    bool anyFaceUp = false;
    for (const Karte* f : free)
        anyFaceUp = anyFaceUp || f->isVisible();
    if (!anyFaceUp)
        return free.empty() && m_root->getFreeCapacity(true) > 0 &&
               cardsFit(card, nullptr, m_acceptColourEmpty, m_acceptValueEmpty, one);
    if (!m_pairs && m_root->getFreeCapacity(true) == 0)
        return false;
    for (const Karte* f : free)
        if (f != card && f->isVisible() && !f->isLocked() && cardsFit(f, card, m_acceptColour, m_acceptValue, one))
            return true;
    return false;
}

bool Kartenstapel::cyclesForNothing() const {
    const uint32_t fetch = EMPTY_HOLEN_VERKN_VERDECKT | EMPTY_HOLEN_VERKN_SICHTBAR;
    if (!m_engine || !(m_coveredClick & COVERED_MOVE_VERKN_STAPEL) || !(m_emptyClick & fetch))
        return false;
    if ((m_emptyClick & EMPTY_HOLEN_XMULT) && m_redealsLeft >= 0)
        return false; // the redeals run out
    std::vector<const Kartenstapel*> round{this};
    for (const std::wstring& name : m_linkedPiles)
        for (Kartenstapel* q : m_engine->findPilesByName({name}))
            round.push_back(q);
    auto inRound = [&](const Kartenstapel* p) { return std::find(round.begin(), round.end(), p) != round.end(); };
    for (const Kartenstapel* r : round)
        for (Karte* c : r->getCards())
            for (const Kartenstapel* t : m_engine->getPiles())
                if (!inRound(t) && t->m_pileType != PILE_WILDCARD && t->m_pileType != PILE_JOKER &&
                    t->m_pileType != PILE_WILDCARD_JOKER && t->couldTake(c))
                    return false;
    return true;
}

uint32_t Kartenstapel::findMovesFrom(const std::vector<Kartenstapel*>& piles, std::vector<MoveHint>& out,
                                     bool movesOnly) const {
    if (!m_root)
        return 0;
    std::vector<Karte*> free;
    m_root->getFreeCards(free);
    bool clicks = false;
    const bool idleStock = !movesOnly && cyclesForNothing();
    if (m_coveredClick != 0 && !movesOnly)
        for (Karte* f : free)
            if (!f->isVisible() && !f->isLocked()) {
                MoveHint h;
                h.click = true;
                h.source = const_cast<Kartenstapel*>(this);
                h.card = f;
                h.weight = m_pileType == PILE_TABLEAU ? 100.0f : 25.0f;
                h.useful = !idleStock;
                out.push_back(std::move(h));
                clicks = true;
            }
    if (clicks)
        return 1;

    const bool sourceGoal = m_goalKind != 0;
    const int32_t maxMovable = getMaxMovable();
    uint32_t moves = 0;
    std::vector<Karte*> cards;
    getCards(cards, true, true);
    // The piles that take cards from this one at all, each with its free
    // cards and then none (the pile itself), found once for all its cards.
    std::vector<std::pair<Kartenstapel*, std::vector<Karte*>>> reachable;
    bool reachableKnown = false;
    for (Karte* c : cards) {
        if (!canPickUp(c))
            continue;
        if (!reachableKnown) {
            for (Kartenstapel* t : piles) {
                if (t == this)
                    continue;
                const bool listed = std::find(t->m_sourcePiles.begin(), t->m_sourcePiles.end(), getName()) !=
                                    t->m_sourcePiles.end();
                const bool lets =
                    std::find(m_targetPiles.begin(), m_targetPiles.end(), t->getName()) != m_targetPiles.end();
                if (!listed || !lets)
                    continue;
                std::vector<Karte*> targets;
                t->getFreeCards(targets);
                targets.push_back(nullptr);
                reachable.emplace_back(t, std::move(targets));
            }
            reachableKnown = true;
        }
        CardList moving, below;
        c->collectLinked(moving, false, 0, maxMovable);
        bool liesWell = false;
        bool wellKnown = false;
        for (const auto& [t, targets] : reachable) {
            for (Karte* target : targets) {
                // The pair of piles was checked when the list was made.
                if (!t->acceptsFromListedSource(moving, target))
                    continue;
                const bool targetGoal = t->m_goalKind != 0;
                MoveHint h;
                h.move = true;
                h.source = const_cast<Kartenstapel*>(this);
                h.target = t;
                h.card = c;
                h.targetCard = target;
                h.moving = moving;
                if (!sourceGoal && targetGoal) {
                    h.weight = 100.0f;
                } else if (sourceGoal && !targetGoal) {
                    h.weight = 5.0f;
                } else if (sourceGoal) {
                    h.weight = 10.0f;
                } else {
                    if (!wellKnown) {
                        c->collectLinked(below, false, 1, 0);
                        if (below.size() == 2) {
                            // The lower card of the pair is the one the card lies on.
                            Karte* lower = below[0].first == c ? below[1].first : below[0].first;
                            liesWell = cardsFit(lower, c, m_acceptColour, m_acceptValue, below);
                        } else if (below.size() == 1) {
                            liesWell = cardsFit(c, nullptr, m_acceptColourEmpty, m_acceptValueEmpty, moving);
                        }
                        wellKnown = true;
                    }
                    h.weight = liesWell ? 1.0f : 50.0f;
                }
                if (t->m_pairs || (!sourceGoal && targetGoal))
                    h.goalClass = 1;
                else if (sourceGoal && !targetGoal)
                    h.goalClass = -1;
                out.push_back(std::move(h));
                ++moves;
            }
        }
    }
    if (moves > 0)
        return moves + 2;
    // With no redeal left or nothing to take back, the click on the empty
    // pile is offered but does nothing: it keeps no game from being lost.
    if (getCardCount() == 0 && m_emptyClick != 0 && !movesOnly) {
        MoveHint h;
        h.emptyClick = true;
        h.source = const_cast<Kartenstapel*>(this);
        h.weight = 10.0f;
        h.useful = !idleStock && emptyClickWouldAct();
        out.push_back(std::move(h));
        return 2;
    }
    return 0;
}

uint32_t Kartenmanager::collectHints() {
    m_hints.clear();
    m_hintIndex = 0;
    for (Kartenstapel* p : m_piles)
        if (p->m_pileType != PILE_WILDCARD && p->m_pileType != PILE_JOKER && p->m_pileType != PILE_WILDCARD_JOKER)
            p->findMovesFrom(m_piles, m_hints);
    if (m_hints.empty())
        return 0;
    if (!m_searchCopy)
        markUsefulMoves();
    // Stable: equal weights keep pile order, so the hints cycle the same way every time.
    std::stable_sort(m_hints.begin(), m_hints.end(),
                     [](const MoveHint& a, const MoveHint& b) { return a.weight > b.weight; });
    float total = 0.0f;
    for (const MoveHint& h : m_hints)
        total += h.weight;
    float running = 0.0f;
    for (MoveHint& h : m_hints) {
        running += h.weight / total;
        h.weight = running;
    }
    return uint32_t(m_hints.size());
}

void Kartenmanager::markUsefulMoves() {
    // A table without goal piles has no progress to measure: every move counts.
    if (std::none_of(m_piles.begin(), m_piles.end(), [](const Kartenstapel* p) { return p->m_goalKind != 0; }))
        return;
    // The cards that still want a place: every card of a stock that deals,
    // face-up cards that can be picked up from the waste or a cell, and those
    // on the tableau that cover a face-down card or lie where they do not fit.
    auto wantsAPlace = [](const Kartenstapel& p, Karte* c) {
        if (p.m_pileType != PILE_TABLEAU)
            return true;
        CardList down;
        c->collectLinked(down, false, 1, 0);
        for (const auto& entry : down)
            if (entry.first != c)
                return !entry.first->isVisible() ||
                       !p.cardsFit(entry.first, c, p.m_acceptColour, p.m_acceptValue, down);
        return false; // alone, it keeps a pile of its own
    };
    // On the tableau, the card lies face up on a card it fits onto.
    auto liesWell = [](const Kartenstapel& p, Karte* c) {
        CardList down;
        c->collectLinked(down, false, 1, 0);
        for (const auto& entry : down)
            if (entry.first != c)
                return entry.first->isVisible() && p.cardsFit(entry.first, c, p.m_acceptColour, p.m_acceptValue, down);
        return false;
    };
    // A stock that takes its waste back brings every card of it round again.
    std::vector<const Kartenstapel*> inRound;
    for (const Kartenstapel* p : m_piles)
        if ((p->m_coveredClick & COVERED_MOVE_VERKN_STAPEL) &&
            (p->m_emptyClick & (EMPTY_HOLEN_VERKN_VERDECKT | EMPTY_HOLEN_VERKN_SICHTBAR)))
            for (const std::wstring& name : p->m_linkedPiles)
                for (Kartenstapel* q : findPilesByName({name}))
                    inRound.push_back(q);
    std::vector<Karte*> available;
    for (Kartenstapel* p : m_piles) {
        if (p->m_goalKind != 0 || p->m_pileType == PILE_WILDCARD || p->m_pileType == PILE_JOKER ||
            p->m_pileType == PILE_WILDCARD_JOKER)
            continue;
        const bool deals = (p->m_coveredClick & COVERED_MOVE_VERKN_STAPEL) != 0 ||
                           std::find(inRound.begin(), inRound.end(), p) != inRound.end();
        for (Karte* c : p->getCards())
            if (deals || (c->isVisible() && p->canPickUp(c) && wantsAPlace(*p, c)))
                available.push_back(c);
    }
    // Some card that wants a place, not one of `moving`, would fit onto `onto` by the pile's rules.
    auto givesAPlace = [&](const Kartenstapel& pile, const Karte* onto, const CardList& moving) {
        for (Karte* x : available) {
            if (x == onto || std::any_of(moving.begin(), moving.end(), [&](const auto& m) { return m.first == x; }))
                continue;
            if (pile.cardsFit(onto, x, pile.m_acceptColour, pile.m_acceptValue, CardList{{x, 0}}))
                return true;
        }
        return false;
    };
    for (MoveHint& h : m_hints) {
        if (!h.move || h.goalClass > 0)
            continue;
        const Kartenstapel& from = *h.source;
        const Kartenstapel& to = *h.target;
        if (from.m_goalKind != 0) {
            // Off a goal: worth it when the card gives another card a place,
            // which a pile it fills (a free cell) cannot; a card that counts
            // as done may still go on to score.
            const bool roomAbove = to.getRootArrangement() &&
                                   to.getRootArrangement()->getFreeCapacity(true) > uint32_t(h.moving.size());
            h.useful = to.m_goalKind == 0 ? roomAbove && givesAPlace(to, h.card, h.moving)
                                          : from.m_goalKind == 2 && to.m_goalKind == 1;
            continue;
        }
        if (from.m_pileType == PILE_RESERVE && to.m_pileType == PILE_RESERVE) {
            h.useful = false; // from a cell to a cell
            continue;
        }
        // A card that already lies well on the tableau (a joker always does)
        // gains by moving on only when that frees something: its pile for good
        // (a lone card onto a card), a face-down card, a card a goal would
        // take or another card could go on, or a place beside its own colour.
        if (from.m_pileType != PILE_TABLEAU || !(h.weight == 1.0f || h.card->isJoker()))
            continue;
        CardList below;
        h.card->collectLinked(below, false, 1, 0);
        Karte* lower = nullptr;
        for (const auto& entry : below)
            if (entry.first != h.card)
                lower = entry.first;
        if (!lower) {
            h.useful = h.targetCard != nullptr;
            continue;
        }
        // Or it joins a longer run of its own colour than the one it leaves.
        auto runBelow = [](const Kartenstapel& pile, Karte* top, const Karte* colourOf) {
            int32_t n = 0;
            for (Karte* c = top; c && c->isVisible() && c->getColour() == colourOf->getColour() && n < 64;) {
                ++n;
                CardList down;
                c->collectLinked(down, false, 1, 0);
                Karte* next = nullptr;
                for (const auto& entry : down)
                    if (entry.first != c)
                        next = entry.first;
                if (!next || !pile.cardsFit(next, c, pile.m_acceptColour, pile.m_acceptValue, down))
                    break;
                c = next;
            }
            return n;
        };
        bool gains = !lower->isVisible() ||
                     (h.targetCard && runBelow(to, h.targetCard, h.card) > runBelow(from, lower, h.card)) ||
                     givesAPlace(from, lower, h.moving);
        for (Kartenstapel* g : m_piles)
            gains = gains || (g->m_goalKind != 0 && g != &from && g->couldTake(lower));
        // Or the card it uncovers, lying badly or alone, can go on to a card
        // elsewhere: the move aside is the first step of that.
        if (!gains && !liesWell(from, lower))
            for (Kartenstapel* t : m_piles) {
                if (gains)
                    break;
                if (t == &from || t == &to || t->m_goalKind != 0 || t->getCardCount() == 0 ||
                    std::find(t->m_sourcePiles.begin(), t->m_sourcePiles.end(), from.getName()) ==
                        t->m_sourcePiles.end() ||
                    std::find(from.m_targetPiles.begin(), from.m_targetPiles.end(), t->getName()) ==
                        from.m_targetPiles.end())
                    continue;
                std::vector<Karte*> tops;
                t->getFreeCards(tops);
                for (Karte* top : tops)
                    if (top->isVisible() && t->acceptsFromListedSource(CardList{{lower, 0}}, top)) {
                        gains = true;
                        break;
                    }
            }
        h.useful = gains;
    }
}

void Kartenmanager::showNextHint(bool firstScoringOnly) {
    if (m_state != 0 || m_hints.empty())
        return;
    if (firstScoringOnly) {
        for (const MoveHint& h : m_hints)
            if (h.goalClass > 0) {
                m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_TIPP));
                showHint(h);
                return;
            }
        return;
    }
    if (m_hintIndex >= m_hints.size())
        m_hintIndex = 0;
    m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_TIPP));
    showHint(m_hints[m_hintIndex]);
    m_hints[m_hintIndex].shown = true;
    m_hintIndex = uint32_t((m_hintIndex + 1) % m_hints.size());
    m_hooks->count(PlayCounter::Tipps, 1.0f);
    if (m_gameStyle->m_autoMultiplier)
        m_gameStyle->resetMultiplier();
    if (m_gameStyle->m_tippPenalty != 0.0f) {
        addScore(m_gameStyle->m_tippPenalty);
        m_hooks->spawnAlongPath(L"REMOVEPOINTS_EMITTER", g_scorePoint, g_scorePoint, 0.25f, 2.0f);
    }
}

void Kartenmanager::showHint(const MoveHint& hint) {
    const float time = m_look.tipDuration;
    if (hint.emptyClick && hint.source) {
        hint.source->setHighlight(HIGHLIGHT_TIP1, time);
        m_hooks->spawnOn(L"TIPP_EMITTER", *hint.source);
    } else if (hint.click && hint.card) {
        hint.card->setHighlight(HIGHLIGHT_TIP2, time);
        m_hooks->spawnOn(L"TIPP_EMITTER", *hint.card);
    } else if (hint.move && hint.card) {
        hint.card->setHighlight(HIGHLIGHT_TIP2, time);
        for (const auto& entry : hint.moving)
            entry.first->setHighlight(HIGHLIGHT_TIP1, time);
        if (hint.target)
            hint.target->setHighlight(HIGHLIGHT_TIP2, time);
        m_hooks->spawnOn(L"TIPP_EMITTER", *hint.card);
        if (hint.target)
            m_hooks->spawnOn(L"TIPP_EMITTER", *hint.target);
    }
}

int32_t Kartenmanager::getHintHighlightMode(const Karte* card) const {
    int32_t mode = HIGHLIGHT_MOVEABLE;
    for (const MoveHint& h : m_hints)
        if (h.card == card) {
            mode = std::max(mode, int32_t(HIGHLIGHT_HASLEGALMOVE));
            if (h.goalClass > 0)
                mode = std::max(mode, int32_t(HIGHLIGHT_HASGOALMOVE));
        }
    return mode;
}

} // namespace Solitaire
