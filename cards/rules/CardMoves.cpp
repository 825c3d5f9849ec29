// Putting cards into piles, taking them out and keeping the cover links
// (which card lies on which) consistent on both cards.

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/rules/TableLook.h"
#include "platform/crt/Random.h"

#include <algorithm>
#include <cstdlib>

namespace Solitaire {

// ---------------------------------------------------------------- single links

void Karte::addCardOnTop(Karte* card) {
    // A link is stored twice, in this card's m_onTop and in the other card's m_below, and each
    // side calls the other to fill in its half. The guard stops the call that comes back, and the
    // search keeps a card from being listed twice.
    if (!card || card == this || m_linkGuard ||
        std::find(m_onTop.begin(), m_onTop.end(), card) != m_onTop.end())
        return;
    m_linkGuard = true;
    m_onTop.push_back(card);
    card->addCardBelow(this);
    m_linkGuard = false;
}

// Mirror of addCardOnTop, so a link may be started from either card and still lands on both.
void Karte::addCardBelow(Karte* card) {
    if (!card || card == this || m_linkGuard ||
        std::find(m_below.begin(), m_below.end(), card) != m_below.end())
        return;
    m_linkGuard = true;
    m_below.push_back(card);
    card->addCardOnTop(this);
    m_linkGuard = false;
}

void Karte::removeCardOnTop(Karte* card) {
    if (m_linkGuard)
        return;
    // The search starts afresh after each erase, because erasing invalidates the iterator; this
    // also clears repeated entries.
    for (auto it = std::find(m_onTop.begin(), m_onTop.end(), card); it != m_onTop.end();
         it = std::find(m_onTop.begin(), m_onTop.end(), card)) {
        m_linkGuard = true;
        m_onTop.erase(it);
        if (card)
            card->removeCardBelow(this);
        m_linkGuard = false;
    }
}

void Karte::removeCardBelow(Karte* card) {
    if (m_linkGuard)
        return;
    for (auto it = std::find(m_below.begin(), m_below.end(), card); it != m_below.end();
         it = std::find(m_below.begin(), m_below.end(), card)) {
        m_linkGuard = true;
        m_below.erase(it);
        if (card)
            card->removeCardOnTop(this);
        m_linkGuard = false;
    }
}

// Cuts links by membership in keep: with keepInside true the listed cards stay linked, with false
// the listed ones are cut and the rest stay. For an empty list the flag does not matter and all
// links are due to be cut.
void Karte::detachLinks(const CardList& keep, bool keepInside) {
    auto inList = [&](const Karte* c) {
        return std::any_of(keep.begin(), keep.end(), [c](const auto& e) { return e.first == c; });
    };
    // A copy is walked because removeCardBelow erases from m_below during the loop; the same holds
    // for m_onTop further down.
    const std::vector<Karte*> below = m_below;
    for (Karte* c : below)
        if (inList(c) != keepInside || keep.empty())
            removeCardBelow(c);
    const std::vector<Karte*> onTop = m_onTop;
    for (Karte* c : onTop)
        if (inList(c) != keepInside || keep.empty())
            removeCardOnTop(c);
}

// With all three flags set, the cards below are joined to the cards on top: if A lies under this
// card and B on it, A ends up directly under B. Otherwise only the sides asked for are cut, and
// bridge has no effect.
void Karte::updateCoverLinks(bool bridge, bool unlinkBelow, bool unlinkAbove) {
    if (bridge && unlinkAbove && unlinkBelow) {
        // Holding this card's guard makes the neighbours' calls back return at once, so both lists
        // stay whole while they are walked here and again for the joining.
        m_linkGuard = true;
        for (auto it = m_below.rbegin(); it != m_below.rend(); ++it)
            (*it)->removeCardOnTop(this);
        for (auto it = m_onTop.rbegin(); it != m_onTop.rend(); ++it)
            (*it)->removeCardBelow(this);
        for (Karte* u : m_below)
            for (Karte* t : m_onTop)
                if (t != u) {
                    u->addCardOnTop(t);
                    t->addCardBelow(u);
                }
        m_below.clear();
        m_onTop.clear();
        m_linkGuard = false;
    } else {
        if (unlinkBelow)
            while (!m_below.empty()) {
                const size_t before = m_below.size();
                removeCardBelow(m_below.front());
                if (m_below.size() == before) // a guard held: drop it one-sided rather than loop
                    m_below.erase(m_below.begin());
            }
        if (unlinkAbove)
            while (!m_onTop.empty()) {
                const size_t before = m_onTop.size();
                removeCardOnTop(m_onTop.front());
                if (m_onTop.size() == before)
                    m_onTop.erase(m_onTop.begin());
            }
    }
    captureLinkOffsets();
}

// ---------------------------------------------------------------- lift

void Karte::setLift(int32_t lift, bool linked) {
    m_lift = lift;
    if (m_liftGuard || !linked)
        return;
    m_liftGuard = true;
    CardList list;
    collectLinked(list, false, -1, -1);
    int32_t d0 = 0;
    for (const auto& e : list)
        if (e.first == this)
            d0 = e.second;
    // The value depends on the distance in the list, not on the size of lift: with d0 = 2, a card
    // at 5 gets 4 and this card itself gets 1. A lift of 0 resets them all. Passing false keeps
    // each call from collecting the group again.
    for (const auto& [card, d] : list)
        card->setLift(lift != 0 ? std::abs(d0 - d) + 1 : 0, false);
    m_liftGuard = false;
}

// Same spread as setLift, but over a list the caller hands in; d0 stays 0 if this card is not in
// it.
void Karte::liftDragList(int32_t lift, const CardList& list) {
    m_lift = lift;
    if (m_liftGuard)
        return;
    m_liftGuard = true;
    int32_t d0 = 0;
    for (const auto& e : list)
        if (e.first == this)
            d0 = e.second;
    for (const auto& [card, d] : list)
        card->setLift(lift != 0 ? std::abs(d0 - d) + 1 : 0, false);
    m_liftGuard = false;
}

// ---------------------------------------------------------------- piles

bool Kartenstapel::removeCard(Karte* card, bool refreshLinks) {
    if (!m_root || !card || !m_root->removeCard(card))
        return false;
    card->setOwnerPile(nullptr);
    card->setDirty(true);
    if (refreshLinks)
        m_root->updateCoverLinks();
    return true;
}

// Puts the card into the arrangement that holds target, or into the root one if none does, and may
// then move it on with a partner to a pair pile. skipPairs turns that second step off.
bool Kartenstapel::insertCard(Karte* card, Karte* target, bool refreshLinks, bool skipPairs) {
    if (!card)
        return false;
    Anordnung* receiving = nullptr;
    if (target)
        for (Anordnung* a : m_arrangements)
            if (std::find(a->getCards().begin(), a->getCards().end(), target) != a->getCards().end()) {
                receiving = a;
                break;
            }
    if (!receiving)
        receiving = m_root;
    bool placed = false;
    std::vector<Karte*> freeBefore;
    if (receiving) {
        // Noted before the card is placed, so that a newly placed card is not among its own
        // possible partners.
        receiving->getFreeCards(freeBefore);
        int32_t slot = -1;
        if (Anordnung* place = receiving->findFreeWish(slot)) {
            place->placeCard(card);
            placed = true;
        }
    }
    // With pairs in force, a card that found no slot still goes on, since it may leave with a
    // partner.
    if (!placed && (skipPairs || !m_pairs))
        return false;
    card->scaleTo(m_scale, look().anordnenSpeed, 0.0f);
    if (refreshLinks && m_root)
        m_root->updateCoverLinks();
    if (skipPairs || !m_pairs || freeBefore.empty() || m_pairGoals.empty() || !m_engine)
        return placed;

    // Shuffled on the deal generator, as the pairs spread over the goal piles.
    std::vector<std::wstring> goals = m_pairGoals;
    crt::shuffleDeal(goals);
    Kartenstapel* pairPile = nullptr;
    for (const std::wstring& name : goals)
        if ((pairPile = m_engine->findPile(name)))
            break;
    if (!pairPile || pairPile == this)
        return placed;
    Karte* partner = freeBefore.front();
    for (Karte* c : {card, partner}) {
        if (m_root && m_root->removeCard(c)) {
            c->setOwnerPile(nullptr);
            c->setDirty(true);
            m_root->updateCoverLinks();
        }
        // skipPairs is true here, so the goal pile takes both cards without starting a pair search
        // of its own.
        pairPile->insertCard(c, nullptr, true, true);
    }
    card->captureLinkOffsets();
    partner->captureLinkOffsets();
    const float rate = look().anordnenSpeed;
    pairPile->arrange(&rate, {});
    arrange(&rate, {});
    return placed;
}

bool Kartenstapel::insertCards(CardList cards, Karte* target) {
    if (cards.empty() || !m_root)
        return false;
    for (size_t i = 0; i < cards.size(); ++i) {
        Karte* card = cards[i].first;
        if (!card)
            continue;
        // Old links are cut without joining the neighbours, as the run is placed anew. For A, B, C
        // on target T, A goes to the arrangement of T, B to that of A and C to that of B.
        card->updateCoverLinks(false, true, true);
        Karte* onto = i == 0 ? target : cards[i - 1].first;
        insertCard(card, onto, false, false);
    }
    m_root->updateCoverLinks();
    return true;
}

// ---------------------------------------------------------------- extra cards

Karte* Kartenmanager::addExtraCard(int32_t colour, int32_t value, bool joker) {
    Kartenstapel* pile = joker ? findJokerPile() : findWildcardPile();
    (joker ? m_startJokers : m_startWildcards).emplace_back(colour, value);
    // The start list has already taken its entry, so that stays even when there is no pile and
    // null is returned.
    if (!pile)
        return nullptr;
    // The last argument is the card's index in m_cards, so the card must be built before
    // push_back: with 52 cards held it gets 52.
    auto* card = new Karte(value, colour, 0, int32_t(m_cards.size()));
    card->setLookSource(&m_look);
    m_cards.push_back(card);
    // Only a card that exists counts: a pair without its pile must not leave
    // a phantom card in the cards-left figure.
    ++m_cardCount;
    // Pairs are allowed here, so insertCard may send the new card on to a goal pile at once.
    pile->insertCard(card, nullptr, true, false);
    const float rate = m_look.anordnenSpeed;
    pile->arrange(&rate, {});
    if (pile->getRootArrangement())
        pile->getRootArrangement()->updateCoverLinks();
    card->setVisible(true, 0.0f, 0.0f);
    if (joker)
        card->setJoker(true);
    else
        card->setWildcard(true);
    return card;
}

Karte* Kartenmanager::addWildcard(int32_t colour, int32_t value) {
    return addExtraCard(colour, value, false);
}
Karte* Kartenmanager::addJoker(int32_t colour, int32_t value) {
    return addExtraCard(colour, value, true);
}

} // namespace Solitaire
