// The special powers (turn a covered card, remove a card, shuffle a pile's
// covered cards, a free undo step) and the shuffle command that mixes the
// offered cards of every pile at a price.

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/RuleRandom.h"
#include "cards/rules/TableLook.h"
#include "platform/crt/Random.h"

#include <algorithm>

namespace Solitaire {

using Anordnung = Kartenstapel::Anordnung;

// ---------------------------------------------------------------- exchanging cards

bool swapCardStates(Karte* a, Karte* b) {
    // Both refusals come before the first write, so a false result means neither card was changed.
    // Stars, wildcards and jokers never trade places with another card.
    if (!a || !b || a == b)
        return false;
    for (const Karte* c : {a, b})
        if (c->isStar() || c->isWildcard() || c->isJoker())
            return false;
    std::swap(a->m_offsetsBelow, b->m_offsetsBelow);
    std::swap(a->m_offsetsOnTop, b->m_offsetsOnTop);
    std::swap(a->m_depthIndex, b->m_depthIndex);
    // The owner pointers are read into locals first because each card receives the other's; the
    // offsets, depth index, goal state and scale can go through std::swap directly.
    Kartenstapel* pileA = a->m_ownerPile;
    Kartenstapel* pileB = b->m_ownerPile;
    std::swap(a->m_ownerPileName, b->m_ownerPileName);
    a->m_ownerPile = pileB;
    b->m_ownerPile = pileA;
    // Face, key and lock go through setters, so both old values are read before either card is
    // written. The zeros make no use of a speed such as the one useArmedClick passes when it turns
    // a card.
    const bool faceA = a->isVisible(), faceB = b->isVisible();
    a->setVisible(faceB, 0.0f, 0.0f);
    b->setVisible(faceA, 0.0f, 0.0f);
    const D3DXVECTOR4 keyA = a->getKey(), keyB = b->getKey();
    a->setKey(keyB, 0.0f, 0.0f);
    b->setKey(keyA, 0.0f, 0.0f);
    const D3DXVECTOR4 lockA = a->getLock(), lockB = b->getLock();
    a->setLock(lockB, 0.0f, 0.0f);
    b->setLock(lockA, 0.0f, 0.0f);
    std::swap(a->m_goalState, b->m_goalState);
    std::swap(a->m_scale, b->m_scale);
    return true;
}

// Puts each card into the other's list position. Both arguments may name the same arrangement:
// with the list x, a, y, b the positions are 1 and 3, and the result is x, b, y, a.
bool swapCardsInArrangements(Karte* a, Anordnung* arrA, Karte* b, Anordnung* arrB) {
    if (!a || !b || !arrA || !arrB)
        return false;
    std::vector<Karte*>& listA = arrA->cards();
    std::vector<Karte*>& listB = arrB->cards();
    const auto ia = std::find(listA.begin(), listA.end(), a);
    const auto ib = std::find(listB.begin(), listB.end(), b);
    if (ia == listA.end() || ib == listB.end())
        return false;
    const auto posA = ia - listA.begin();
    const auto posB = ib - listB.begin();
    // The card states are swapped before the lists are written, because this step can still
    // refuse; the lists then keep their old order.
    if (!swapCardStates(a, b))
        return false;
    listA[size_t(posA)] = b;
    listB[size_t(posB)] = a;
    // The cover links are rebuilt only after both slots are written. Within a single arrangement,
    // doing it between the two writes would see b twice and a not at all.
    arrA->updateCoverLinks();
    arrB->updateCoverLinks();
    return true;
}

// Searches by pointer through the arrangements in order and returns nullptr for a card that lies
// in none of them, which exchange treats as a refusal.
Anordnung* Kartenstapel::findArrangementOfCard(const Karte* card) const {
    for (Anordnung* a : m_arrangements)
        if (std::find(a->getCards().begin(), a->getCards().end(), card) != a->getCards().end())
            return a;
    return nullptr;
}

namespace {

// Exchanges two cards' slots and, when that worked, their piles as they were.
bool exchange(Karte* a, Karte* b) {
    // The piles are remembered before the swap, since swapCardStates crosses the owner pointers
    // and the calls to setOwnerPile below still need the old ones.
    Kartenstapel* pa = a->getOwnerPile();
    Kartenstapel* pb = b->getOwnerPile();
    if (!pa || !pb)
        return false;
    Anordnung* aa = pa->findArrangementOfCard(a);
    Anordnung* ab = pb->findArrangementOfCard(b);
    if (!aa || !ab || !swapCardsInArrangements(a, aa, b, ab))
        return false;
    a->setOwnerPile(pb);
    b->setOwnerPile(pa);
    a->setDirty(true);
    b->setDirty(true);
    return true;
}

} // namespace

// ---------------------------------------------------------------- the shuffle command

bool Kartenstapel::liesAccepted(Karte* card) const {
    CardList up;
    card->collectLinked(up, false, 0, -1);
    // Compares neighbours, so three linked cards give the pairs 0-1 and 1-2. Writing i + 1 on the
    // left keeps an empty list from wrapping around, as size() - 1 would.
    for (size_t i = 0; i + 1 < up.size(); ++i)
        if (!cardsFit(up[i].first, up[i + 1].first, m_acceptColour, m_acceptValue, up))
            return false;
    CardList down;
    card->collectLinked(down, false, 1, 0);
    // With fewer than two entries there is no card at index 1 to compare with, so the card counts
    // as not accepted.
    if (down.size() < 2)
        return false;
    return cardsFit(down[1].first, card, m_acceptColour, m_acceptValue, down);
}

// Appends to out without clearing it, which lets shuffleCards gather the cards of all piles in one
// list.
void Kartenstapel::getShuffleCards(std::vector<Karte*>& out) const {
    const uint32_t m = m_shuffleMode;
    std::vector<Karte*> cards;
    getCards(cards, (m & STATE_VERDECKT) != 0, (m & STATE_SICHTBAR) != 0);
    const bool notMovable = (m & STATE_NICHT_VERSCHIEBBAR) != 0, movable = (m & STATE_VERSCHIEBBAR) != 0;
    const bool notAccepted = (m & STATE_NICHT_ACCEPTED) != 0, accepted = (m & STATE_ACCEPTED) != 0;
    for (Karte* c : cards) {
        // Both flags of a pair, like neither, do not filter.
        if (notMovable != movable && canPickUp(c) != movable)
            continue;
        if (notAccepted != accepted && liesAccepted(c) != accepted)
            continue;
        out.push_back(c);
    }
}

void Kartenmanager::shuffleCards() {
    std::vector<Karte*> offered;
    for (Kartenstapel* p : m_piles)
        p->getShuffleCards(offered);
    const uint32_t n = uint32_t(offered.size());
    // Leaves before any penalty, pushed state or count. It also protects the n - 2 below, which
    // would wrap for an unsigned n under 2.
    if (n < 2)
        return;
    // Makes ten tries per offered card. A refused exchange, for example with a joker, simply uses
    // up its try, so the loop always ends.
    for (uint32_t attempt = 0; attempt < 10 * n; ++attempt) {
        const uint32_t i = std::min(ruleRandomUInt(0, n), n - 1);
        // The second card is drawn from the other n - 1 directly: redrawing
        // until it differs would never end with two cards.
        uint32_t j = std::min(ruleRandomUInt(0, n - 1), n - 2);
        // Skips over i: with n = 5 and i = 2 the draw is 0 to 3, where 0 and 1 stay and 2 and 3
        // become 3 and 4.
        if (j >= i)
            ++j;
        exchange(offered[i], offered[j]);
    }
    const float rate = m_look.anordnenSpeed;
    for (Kartenstapel* p : m_piles)
        p->arrange(&rate, {});
    if (m_gameStyle->m_autoMultiplier)
        m_gameStyle->resetMultiplier();
    if (m_gameStyle->m_mischenPenalty != 0.0f) {
        addScore(m_gameStyle->m_mischenPenalty);
        m_hooks->spawnAlongPath(L"REMOVEPOINTS_EMITTER", g_scorePoint, g_scorePoint, 0.25f, 2.0f);
    }
    scheduleRecheck();
    pushState();
    m_hooks->count(PlayCounter::Mix, 1.0f);
}

// ---------------------------------------------------------------- special powers

bool Kartenmanager::setClickMode(const ClickMode mode) {
    // Making visible and removing are only armed here and wait for useArmedClick, while shuffle
    // and undo run at once and leave the mode at CLICK_NONE.
    switch (mode) {
    case CLICK_NONE:
    case CLICK_REMOVE:
        m_clickMode = mode;
        return true;
    case CLICK_MAKE_VISIBLE:
        // Arms only if some pile of the wanted type holds a covered card; otherwise a previously
        // armed mode is dropped as well.
        for (Kartenstapel* p : findPilesByType(m_showPileType)) {
            std::vector<Karte*> hidden;
            p->getCards(hidden, true, false);
            if (!hidden.empty()) {
                m_clickMode = CLICK_MAKE_VISIBLE;
                return true;
            }
        }
        m_clickMode = CLICK_NONE;
        return false;
    case CLICK_SHUFFLE: {
        const bool done = shufflePower();
        m_clickMode = CLICK_NONE;
        return done;
    }
    case CLICK_UNDO:
        if (undo(-1, true) != 0) {
            m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_FREE_UNDO));
            sigClickMode.emit(CLICK_UNDO);
        }
        m_clickMode = CLICK_NONE;
        return true;
    }
    return false;
}

// Deals covered cards into the pile's free slots, again and again, until a deal passes the move
// test or the tries run out. It returns false, with nothing changed, if the pile is not found or
// has no covered card.
bool Kartenmanager::shufflePower() {
    Kartenstapel* pile = findPile(m_shufflePileName);
    if (!pile)
        return false;
    // Covered here means absent from getFreeCards, whatever the card's face shows. It is a lambda
    // because every deal changes which cards are free.
    auto covered = [&] {
        std::vector<Karte*> all = pile->getCards(), free, out;
        pile->getFreeCards(free);
        for (Karte* c : all)
            if (std::find(free.begin(), free.end(), c) == free.end())
                out.push_back(c);
        return out;
    };
    if (covered().empty())
        return false;
    std::vector<Kartenstapel*> others;
    for (Kartenstapel* q : m_piles)
        if (q != pile && q != findWildcardPile() && q != findJokerPile())
            others.push_back(q);
    uint32_t attempts = 0;
    for (;;) {
        ++attempts;
        std::vector<Karte*> hidden = covered();
        crt::shuffleDeal(hidden);
        std::vector<Karte*> free;
        pile->getFreeCards(free);
        // The shorter list sets the limit: 7 covered and 3 free cards give three exchanges. The
        // lists share no card, and swapCardStates trades the faces too, so a card dealt into a
        // free slot takes over the face shown there.
        for (size_t i = 0; i < free.size() && i < hidden.size(); ++i)
            exchange(hidden[i], free[i]);
        bool found = false;
        std::vector<Kartenstapel*> targets{pile};
        std::vector<MoveHint> discarded;
        for (Kartenstapel* q : others) {
            targets.push_back(pile);
            if (q->findMovesFrom(targets, discarded) > 2)
                found = true;
            targets.push_back(q);
            if (!found && pile->findMovesFrom(targets, discarded) > 2)
                found = true;
            discarded.clear();
            if (found)
                break;
        }
        // With 4 covered cards this allows up to 8 deals, and the last one stands even if it
        // failed the test.
        if (found || attempts >= 2 * uint32_t(hidden.size()))
            break;
    }
    const float rate = m_look.anordnenSpeed;
    pile->arrange(&rate, {});
    scheduleRecheck();
    pushState();
    m_hooks->spawnOn(L"SHUFFLE_EMITTER", *pile);
    m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_BONI_SHUFFLE));
    sigClickMode.emit(CLICK_SHUFFLE);
    return true;
}

// Returns true only when the power was used. Each refusal leaves the mode armed, so another card
// can still be clicked.
bool Kartenmanager::useArmedClick(Karte* card) {
    if (!card || m_clickMode == CLICK_NONE || !isCardEnabled(card))
        return false;
    Kartenstapel* pile = card->getOwnerPile();
    if (!pile)
        return false;
    const float rate = m_look.anordnenSpeed;
    if (m_clickMode == CLICK_MAKE_VISIBLE) {
        if (pile->m_pileType != m_showPileType || card->isVisible())
            return false;
        card->setVisible(true, m_look.makeVisibleSpeed, 0.0f);
        // Disarms before the signal goes out, so a mode armed by a handler would not be
        // overwritten here.
        setClickMode(CLICK_NONE);
        scheduleRecheck();
        m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_BONI_MAKE_VISIBLE));
        pushState();
        sigClickMode.emit(CLICK_MAKE_VISIBLE);
        return true;
    }
    if (m_clickMode == CLICK_REMOVE) {
        Kartenstapel* target = findPile(m_removeTargetPileName);
        if (pile->m_pileType != m_removeSourcePileType || !card->isVisible() || !target || target == pile)
            return false;
        // A card must find a place before it leaves: one put nowhere would be lost.
        Anordnung* root = target->getRootArrangement();
        if (!root || root->getFreeCapacity(true) == 0)
            return false;
        card->updateCoverLinks(true, true, true);
        pile->removeCard(card, true);
        pile->arrange(&rate, {});
        // If the target refuses the card after all, it goes back to the pile it came from.
        if (!target->insertCard(card, nullptr, true, false))
            pile->insertCard(card, nullptr, true, true);
        // The source pile is arranged again because the card may just have returned to it.
        target->arrange(&rate, {});
        pile->arrange(&rate, {});
        setClickMode(CLICK_NONE);
        scheduleRecheck();
        m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_BONI_REMOVE));
        pushState();
        sigClickMode.emit(CLICK_REMOVE);
        return true;
    }
    return false;
}

} // namespace Solitaire
