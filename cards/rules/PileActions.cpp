// What a pile does by itself: its per-frame step (the highlight runs out,
// free cards turn over or fill empty linked piles) and its click actions
// (the stock that deals, the empty stock that takes the waste back, the
// covered card that turns over).

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/rules/TableLook.h"
#include "platform/crt/Random.h"

#include <algorithm>

namespace Solitaire {

namespace {

bool lockFree(const Karte* c) {
    return !c->isLocked();
}

} // namespace

// Also runs with dt 0 when the engine settles the table: the highlight then stands still, but
// cards still turn over and fill piles.
void Kartenstapel::update(float dt) {
    // A time of -10 or less does not run down, so such a highlight stays until it is changed. One
    // that ends is parked at -11, inside that range.
    if (m_highlightMode != 0 && m_highlightTime > -10.0f) {
        m_highlightTime -= dt;
        if (m_highlightTime < 0.0f) {
            m_highlightTime = -11.0f;
            m_highlightMode = 0;
        }
    }
    // The click action must be exactly COVERED_AUFDECKEN; combined with another flag, the card
    // waits for the click.
    const bool turnTop = m_turnTopCard && m_coveredClick == COVERED_AUFDECKEN;
    if (!m_root || (m_autoFillPiles.empty() && !turnTop))
        return;
    const TableLook& lk = look();
    std::vector<Karte*> free;
    m_root->getFreeCards(free);
    if (turnTop)
        for (Karte* c : free)
            if (!c->isVisible() && lockFree(c))
                c->setVisible(true, lk.makeVisibleSpeed, 0.0f);
    if (m_autoFillPiles.empty() || !m_engine)
        return;
    for (const std::wstring& name : m_autoFillPiles) {
        for (Kartenstapel* q : m_engine->findPilesByName({name})) {
            if (free.empty())
                return;
            if (q == this || (q->getRootArrangement() && q->getCardCount() != 0))
                continue;
            Karte* c = free.front();
            // The card leaves only when the empty pile has a place for it.
            if (!q->getRootArrangement() || q->getRootArrangement()->getFreeCapacity(true) == 0)
                continue;
            if (!removeCard(c, true))
                continue;
            if (!q->insertCard(c, nullptr, true, false)) {
                // A refused card goes back to this pile, otherwise it would belong to none.
                insertCard(c, nullptr, true, true);
                continue;
            }
            c->captureLinkOffsets();
            if (m_autoFillVisible)
                c->setVisible(true, lk.makeVisibleSpeed, 0.0f);
            const float rate = lk.anordnenSpeed;
            q->arrange(&rate, {});
            arrange(&rate, {});
            // Removing a card can free others, and the old list still begins with the card that
            // left, so it is read again before the next pile.
            free.clear();
            m_root->getFreeCards(free);
        }
    }
}

void Kartenstapel::setCardsVisible(bool faceUp, float rate) {
    for (Anordnung* a : m_arrangements)
        for (Karte* c : a->getCards())
            c->setVisible(faceUp, rate, 0.0f);
}

// Answers only for a free, unlocked card that is face down. The flags in m_coveredClick then
// decide whether cards are dealt to the linked piles, turned over, or both, and how many rounds
// are played.
bool Kartenstapel::clickCoveredCard(Karte* card) {
    if (!card || !m_root || m_coveredClick == 0 || card->isVisible() || card->isLocked())
        return false;
    std::vector<Karte*> free;
    m_root->getFreeCards(free);
    const auto found = std::find(free.begin(), free.end(), card);
    if (found == free.end())
        return false;
    // The place in the free list is kept rather than the card, because each round handles
    // whichever card is free there next.
    size_t k = size_t(found - free.begin());
    const TableLook& lk = look();

    if ((m_coveredClick & COVERED_RESET_MULTIPLIER) && m_engine)
        m_engine->gameStyle().resetMultiplier();
    if ((m_coveredClick & COVERED_MAKE_AUTOTIP) && m_engine)
        m_engine->showNextHint(true);
    // A negative repeat count is read as 1 when the pile is loaded.
    const int32_t n = (m_coveredClick & COVERED_XMULT) ? std::max(m_turnCount, 0) : 1;
    const float arrangeRate = lk.anordnenSpeedAufdecken;
    for (int32_t j = 0; j < n; ++j) {
        free.clear();
        m_root->getFreeCards(free);
        if (k >= free.size())
            k = 0;
        if (free.empty())
            continue;
        // Unless a linked pile is tried below, the free card itself is handled and turns over in
        // place.
        Karte* handled = free[k];
        // Only in the first round, or the cards dealt by earlier rounds would be covered again.
        if ((m_coveredClick & COVERED_VERKN_VERDECKEN) && j == 0 && m_engine)
            for (const std::wstring& name : m_linkedPiles)
                for (Kartenstapel* q : m_engine->findPilesByName({name}))
                    q->setCardsVisible(false, lk.makeInvisibleSpeed);
        if ((m_coveredClick & COVERED_MOVE_VERKN_STAPEL) && m_engine) {
            // The wait grows with the round and with each linked name, so cards set off one after
            // another: three rounds onto one pile wait 0, 1 and 2 timer units.
            float d = float(j);
            for (const std::wstring& name : m_linkedPiles) {
                if (free.empty())
                    break;
                for (Kartenstapel* q : m_engine->findPilesByName({name})) {
                    if (free.empty())
                        break;
                    Karte* x = free[k];
                    // A pile without room keeps its cards: one put nowhere would be lost.
                    if (!q->getRootArrangement() || q->getRootArrangement()->getFreeCapacity(true) == 0)
                        continue;
                    handled = x;
                    const float wait = lk.aufdeckenWaitTimer * d;
                    x->setActive(false);
                    x->setDepthHold(wait);
                    removeCard(x, true);
                    if (!q->insertCard(x, nullptr, true, true)) {
                        insertCard(x, nullptr, true, true);
                        x->setActive(true);
                        break;
                    }
                    x->captureLinkOffsets();
                    x->setDelay(wait, Karte::PENDING_ALL);
                    const float t = wait + lk.aufdeckenWaitTimer2;
                    // The card was made inactive before its flight and can be used again only once
                    // its wait and the second timer have passed.
                    x->setActiveDelayed(true, t > 0.0f ? t : 0.0f);
                    if (m_coveredClick & COVERED_AUFDECKEN)
                        x->setVisible(true, lk.makeVisibleSpeed, 0.0f);
                    free.clear();
                    m_root->getFreeCards(free);
                    if (k >= free.size())
                        k = 0;
                    if (j == n - 1 || free.empty())
                        q->arrange(&arrangeRate, {});
                    m_engine->playSoundCue(m_engine->gameStyle().getCue(ScoreStyle::CUE_MOVE));
                }
                d += 1.0f;
            }
        }
        if (m_coveredClick & COVERED_AUFDECKEN)
            handled->setVisible(true, lk.makeVisibleSpeed, 0.0f);
    }
    arrange(&arrangeRate, {});
    return true;
}

bool Kartenstapel::clickEmpty() {
    if (m_emptyClick == 0)
        return false;
    if (m_emptyClick & EMPTY_HOLEN_XMULT) {
        // A count of 0 refuses the click, a positive one is used up by 1, and a negative one stays
        // as it is and never runs out.
        if (m_redealsLeft == 0)
            return false;
        if (m_redealsLeft > 0)
            --m_redealsLeft;
    }
    const TableLook& lk = look();
    const float rate = lk.anordnenSpeedAufdecken;
    if ((m_emptyClick & (EMPTY_HOLEN_VERKN_VERDECKT | EMPTY_HOLEN_VERKN_SICHTBAR)) && m_engine) {
        for (const std::wstring& name : m_linkedPiles) {
            Kartenstapel* q = m_engine->findPile(name);
            if (!q || q == this)
                continue;
            // Works on a copy, since the loop takes cards out of that pile while walking through
            // them.
            std::vector<Karte*> cards = q->getCards();
            if (m_emptyClick & EMPTY_STAPEL_MISCHEN)
                crt::shuffleDeal(cards);
            // Runs from the back, which turns the order round: a, b, c go in as c, b, a.
            for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
                Karte* c = *it;
                if (m_root && m_root->getFreeCapacity(true) == 0)
                    break; // no room: the rest stays where it is
                q->removeCard(c, false);
                if (!insertCard(c, nullptr, false, true)) {
                    q->insertCard(c, nullptr, false, true);
                    break;
                }
                c->captureLinkOffsets();
                // If both flags are set, face up wins; with neither, the cards keep the side they
                // show.
                if (m_emptyClick & EMPTY_STAPEL_SICHTBAR)
                    c->setVisible(true, lk.makeVisibleSpeed, 0.0f);
                else if (m_emptyClick & EMPTY_STAPEL_VERDECKEN)
                    c->setVisible(false, lk.makeInvisibleSpeed, 0.0f);
            }
            // The cover links of both piles are brought up to date once after the whole batch,
            // before anything asks for free cards again.
            if (q->getRootArrangement())
                q->getRootArrangement()->updateCoverLinks();
            if (m_root)
                m_root->updateCoverLinks();
            q->arrange(&rate, {});
        }
    }
    arrange(&rate, {});
    // With this flag one click both takes the cards back and plays the covered-card click on the
    // first free one. Whether that succeeds does not change the result.
    if ((m_emptyClick & EMPTY_DO_KOVA) && m_root) {
        std::vector<Karte*> free;
        m_root->getFreeCards(free);
        if (!free.empty())
            clickCoveredCard(free.front());
    }
    return true;
}

} // namespace Solitaire
