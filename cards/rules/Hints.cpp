// The search for moves: every action the player could take now, with its
// weight and goal class; the hint button and the hover highlight read it,
// and an empty list ends the game as lost.

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/TableLook.h"

#include <algorithm>

namespace Solitaire {

namespace {

// A card that already lies well moves on: it gains when it frees its pile
// for good (a lone card onto a card), when it uncovers a card that a goal
// pile would take, or when it joins a card of its own colour while it lay
// on another colour.
bool wellLyingMoveGains(const Karte* c, Karte* lower, const Karte* target) {
    if (!lower)
        return target != nullptr;
    if (!lower->isVisible())
        return true;
    if (target && target->getColour() == c->getColour() && lower->getColour() != c->getColour())
        return true;
    const Kartenstapel* pile = c->getOwnerPile();
    const Kartenmanager* engine = pile ? pile->getEngine() : nullptr;
    if (!engine)
        return true;
    for (Kartenstapel* g : engine->getPiles())
        if (g->m_goalKind != 0 && g != pile && g->couldTake(lower))
            return true;
    return false;
}

} // namespace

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

uint32_t Kartenstapel::findMovesFrom(const std::vector<Kartenstapel*>& piles, std::vector<MoveHint>& out) const {
    if (!m_root)
        return 0;
    std::vector<Karte*> free;
    m_root->getFreeCards(free);
    bool clicks = false;
    const bool idleStock = cyclesForNothing();
    if (m_coveredClick != 0)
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
    std::vector<Karte*> targets;
    for (Karte* c : cards) {
        if (!canPickUp(c))
            continue;
        CardList moving, below;
        c->collectLinked(moving, false, 0, maxMovable);
        bool liesWell = false;
        bool wellKnown = false;
        Karte* lower = nullptr; // the card c lies on
        for (Kartenstapel* t : piles) {
            if (t == this)
                continue;
            targets.clear();
            t->getFreeCards(targets);
            targets.push_back(nullptr);
            for (Karte* target : targets) {
                if (!t->canAccept(moving, target))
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
                            lower = below[0].first == c ? below[1].first : below[0].first;
                            liesWell = cardsFit(lower, c, m_acceptColour, m_acceptValue, below);
                        } else if (below.size() == 1) {
                            liesWell = cardsFit(c, nullptr, m_acceptColourEmpty, m_acceptValueEmpty, moving);
                        }
                        wellKnown = true;
                    }
                    h.weight = liesWell ? 1.0f : 50.0f;
                    // A card that lies well on the tableau (a joker always does)
                    // gains nothing by moving on unless it frees something; one
                    // from a cell to a cell gains nothing either. Cards leaving
                    // the stock, the waste or a cell for the tableau are progress.
                    if (m_pileType == PILE_TABLEAU && (liesWell || c->isJoker()))
                        h.useful = wellLyingMoveGains(c, lower, target);
                    else if (m_pileType == PILE_RESERVE && t->m_pileType == PILE_RESERVE)
                        h.useful = false;
                }
                if (t->m_pairs || (!sourceGoal && targetGoal))
                    h.goalClass = 1;
                else if (sourceGoal && !targetGoal)
                    h.goalClass = -1;
                // Off a goal, or from one goal to another of its kind, nothing is
                // gained by itself; a card that counts as done may still go on to score.
                if (sourceGoal && h.goalClass <= 0 && !(m_goalKind == 2 && t->m_goalKind == 1))
                    h.useful = false;
                out.push_back(std::move(h));
                ++moves;
            }
        }
    }
    if (moves > 0)
        return moves + 2;
    // Only a click that would fetch something is offered: with no redeal left
    // or nothing to take back, the empty pile is no move.
    if (getCardCount() == 0 && emptyClickWouldAct()) {
        MoveHint h;
        h.emptyClick = true;
        h.source = const_cast<Kartenstapel*>(this);
        h.weight = 10.0f;
        h.useful = !idleStock;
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
