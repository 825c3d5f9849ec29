// The player's mouse on the table: presses that pick up cards, double and
// one-click moves, right clicks that send cards to the goal piles, the drag
// that follows the pointer and the drop that the target pile judges; the
// hover and drop-target highlights with the tooltip; and the piles that stand
// at fixed places of the view.

#include "cards/rules/Kartenmanager.h"
#include "platform/crt/TickCount.h"

#include <cmath>

namespace Solitaire {

namespace {

constexpr float kMousePathAmplitude = 0.25f;
constexpr float kMousePathWaves = 2.0f;
constexpr float kKeep = -10.0f; // a highlight that stays until it is replaced
constexpr uint32_t kDoubleClickMs = 20;
constexpr uint32_t kDoubleClickWindowMs = 1000;

// The second press of a double click: a stamp set ahead by the double-click
// event, or a press that follows the last one within 20 ms.
bool isDoubleClick(uint32_t stamp, uint32_t now) {
    // Both tests work on the unsigned difference, so a tick counter that wraps does no harm. With
    // a stamp of 5000, a press at 5015 passes the first test (15 < 20) and one at 5020 fails both.
    // A stamp set 1000 ahead wraps to a huge number in the first test, but the signed second test
    // sees +1000 and accepts it.
    return now - stamp < kDoubleClickMs || int32_t(stamp - now) > 0;
}

bool isExtraPileKind(int32_t type) {
    return type == PILE_WILDCARD || type == PILE_JOKER || type == PILE_WILDCARD_JOKER;
}

// Narrower than the test above: a pure joker pile is an extra pile, yet cards moved onto it do not
// become wildcards.
bool isWildcardPileType(int32_t type) {
    return type == PILE_WILDCARD || type == PILE_WILDCARD_JOKER;
}

} // namespace

// ---------------------------------------------------------------- presses

void Kartenmanager::flushPendingRules() {
    // A delayed recheck that is still waiting is brought forward: its timer is set to a negative
    // value and one update runs with no time passed, so the caller reads m_state and the piles
    // only after that update.
    if (m_recheckPending && m_recheckTimer > 0.0f) {
        m_recheckTimer = -1.0f;
        update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    }
}

void Kartenmanager::onMouseDoubleClick(const TableMouseState& mouse, const int32_t& button,
                                       const D3DXVECTOR2& point) {
    flushPendingRules();
    if (button != kTableMouseLeft && button != kTableMouseRight)
        return;
    // The event only moves the stamp into the future; the move itself is made by the ordinary
    // press called below, which then sees a double click however long ago the first press was.
    // While a special click is armed or the game is not in state 0, no stamp is set.
    if (m_clickMode == CLICK_NONE && m_state == 0) {
        const uint32_t ahead = crt::getTickCount() + kDoubleClickWindowMs;
        if (button == kTableMouseRight && m_useRightMouse)
            m_rightDblStamp = ahead;
        else if (button == kTableMouseLeft)
            m_leftDblStamp = ahead;
    }
    onMouseDown(mouse, button, point);
}

void Kartenmanager::onMouseDown(const TableMouseState&, const int32_t& button, const D3DXVECTOR2& point) {
    flushPendingRules();
    if (m_clickMode != CLICK_NONE) {
        // An armed special click takes the press, whatever the button.
        Karte* card = nullptr;
        Kartenstapel* pile = nullptr;
        // The press is used up here even when it hits nothing or a disabled card, so it can never
        // start a drag or a goal move while the mode is armed. This branch comes before the
        // m_state test and does not depend on it.
        m_hooks->pickCards(point, {}, card, pile);
        if (card && (isCardEnabled(card) || isPileEnabled(pile)))
            useArmedClick(card);
        return;
    }
    const uint32_t now = crt::getTickCount();
    if (m_state != 0)
        return;
    if (button == kTableMouseRight && m_useRightMouse)
        pressRight(point, now);
    else if (button == kTableMouseLeft)
        pressLeft(point, now);
}

void Kartenmanager::pressRight(const D3DXVECTOR2& point, uint32_t now) {
    // Stays null on a double click, which skips the picking below; sendToGoal reads null as all
    // piles that are neither extra nor goal piles. A single click must find a pile and sends cards
    // from that pile alone.
    Kartenstapel* from = nullptr;
    if (!isDoubleClick(m_rightDblStamp, now)) {
        Karte* card = nullptr;
        m_hooks->pickCards(point, {}, card, from);
        if (!from) {
            m_rightDblStamp = now;
            return;
        }
        // Cards of the extra piles are not sent home by a right click: a click on such a pile gets
        // the error cue, while a click on no pile at all stays silent.
        if (isExtraPileKind(from->m_pileType)) {
            playSoundCue(m_gameStyle->getCue(ScoreStyle::CUE_ERROR_MOVE));
            m_rightDblStamp = now;
            return;
        }
    }
    if (sendToGoal(from)) {
        playSoundCue(m_gameStyle->getCue(ScoreStyle::CUE_MOVE));
        clearDropHighlight();
    } else {
        playSoundCue(m_gameStyle->getCue(ScoreStyle::CUE_ERROR_MOVE));
    }
    m_rightDblStamp = now;
}

void Kartenmanager::pressLeft(const D3DXVECTOR2& point, uint32_t now) {
    Karte* card = nullptr;
    Kartenstapel* hitPile = nullptr;
    m_hooks->pickCards(point, {}, card, hitPile);
    if (!card) {
        if (!hitPile)
            return;
        bool acted = false;
        // An empty spot of a pile may have an action of its own. Only a successful one is stored
        // as a new state, but the click is reported either way, with the result in the second
        // argument.
        if (isPileEnabled(hitPile) && hitPile->clickEmpty()) {
            acted = true;
            scheduleRecheck();
            pushState();
        }
        sigObjectClicked.emit(*hitPile, acted);
        return;
    }
    if (!isCardEnabled(card))
        return;

    Kartenstapel* pile = card->getOwnerPile();
    CardList list;
    bool pickable = false;
    // The list stays empty when the pile does not let the card go. moveToPile refuses an empty
    // list, so a double click on such a card ends in the refusal branch without a separate test.
    if (pile && pile->canPickUp(card)) {
        pickable = true;
        card->collectLinked(list, false, 0, pile->getMaxMovable());
    }
    const bool singleClickPile = pile && pile->m_singleClickIsDouble;
    const bool oneClick = singleClickPile && card->isVisible();
    // On a single-click pile each press on a face-up card tries a move. Elsewhere the press must
    // hit m_lastClickedCard, which is set below when a drag starts, so two quick presses on
    // different cards are not a double click.
    const bool attempt = oneClick || (card == m_lastClickedCard && isDoubleClick(m_leftDblStamp, now));
    if (attempt) {
        if (!singleClickPile)
            m_hooks->count(PlayCounter::DblClick, 1.0f);
        // The list is passed by value, so list.size() still holds the number of moved cards
        // afterwards. The goal variant gets delay index 0, which means no wait, and its last
        // argument leaves pair piles out.
        const bool moved = m_dblClickGoalOnly ? moveToGoalPile(card, pile, list, 0, true)
                                              : moveToFirstAcceptingPile(card, pile, list);
        sigObjectClicked.emit(*card, moved);
        if (moved) {
            playSoundCue(m_gameStyle->getCue(ScoreStyle::CUE_MOVE));
            if (pile != m_sourcePile) {
                m_hooks->raiseAchievement(L"KARTEN_MOVED", 1.0f);
                m_hooks->count(PlayCounter::Moved, float(list.size()));
                m_hooks->spawnOn(L"MOVED_EMITTER", *card);
            }
            if (m_lastClickedCard)
                m_lastClickedCard->setLift(0, true);
            m_sourcePile = nullptr;
            m_dragCard = nullptr;
            clearDropHighlight();
            scheduleRecheck();
            pushState();
            m_hooks->count(PlayCounter::Click, 1.0f);
        } else {
            card->setHighlight(HIGHLIGHT_ERROR, 1.0f);
            playSoundCue(m_gameStyle->getCue(ScoreStyle::CUE_ERROR_MOVE));
            // Only a real double click is counted as failed and may cost points; a refused press
            // on a single-click pile just shows the error. A penalty of zero changes no score and
            // sends no particle.
            if (!oneClick) {
                m_hooks->count(PlayCounter::FailDblClick, 1.0f);
                const float penalty = m_gameStyle->getWrongDblPenalty();
                if (penalty != 0.0f) {
                    addScore(penalty);
                    m_hooks->spawnAlongPath(L"REMOVEPOINTS_EMITTER", g_scorePoint, g_scorePoint,
                                            kMousePathAmplitude, kMousePathWaves);
                }
            }
        }
        // Overwrites a stamp that lay ahead, so the same double-click event cannot count for a
        // later press. A failed double click then goes on as a plain press and can still start a
        // drag, while a move or a one-click attempt ends here.
        m_leftDblStamp = now;
        if (moved || oneClick)
            return;
    }

    // A plain press.
    m_leftDblStamp = now;
    m_hooks->count(PlayCounter::Click, 1.0f);
    if (!card->isVisible()) {
        // A covered card is never dragged. If its pile acts on the click, both the card and the
        // pile are reported, so a listener waiting for either one is served.
        if (pile && pile->clickCoveredCard(card)) {
            sigObjectClicked.emit(*card, true);
            sigObjectClicked.emit(*pile, true);
            scheduleRecheck();
            pushState();
        }
        return;
    }
    // Leftovers of an earlier drag are dropped here, because onMouseMove and onMouseUp take a
    // non-null m_dragCard as a running drag.
    if (!pickable) {
        m_dragCard = nullptr;
        m_sourcePile = nullptr;
        m_dragList.clear();
        clearDropHighlight();
        return;
    }

    // The drag starts. After a failed double click the card keeps showing the refusal.
    clearDropHighlight();
    if (!attempt)
        card->setHighlight(HIGHLIGHT_NONE, kKeep);
    m_dragCard = card;
    m_lastClickedCard = card;
    m_sourcePile = pile;
    m_dragList = list;
    // The card position, the pointer and the camera pan are all taken at the same press;
    // onMouseMove works out each later position from these three values.
    m_dragStart = card->getPosition(false);
    m_pressPoint = point;
    m_panAtPress = m_hooks->getCameraPan();
    m_hooks->finishDragParticle();
    m_hooks->startDragParticle(*card);
    for (const auto& entry : m_dragList)
        entry.first->captureLinkOffsets();
    card->liftDragList(1, m_dragList);
}

// ---------------------------------------------------------------- moves and releases

void Kartenmanager::onMouseMove(const TableMouseState& mouse, const int32_t& axis, const D3DXVECTOR2& point) {
    if (m_state != 0)
        return;
    // Travel is counted before the drag test, so moves without a held card add to it too. Each
    // event brings one axis, and the sign and the fraction are cut off: a delta of -3.7 adds 3.
    if (axis == kTableAxisX)
        m_hooks->count(PlayCounter::MouseKm, std::trunc(std::fabs(mouse.deltaX)));
    else if (axis == kTableAxisY)
        m_hooks->count(PlayCounter::MouseKm, std::trunc(std::fabs(mouse.deltaY)));
    if (!mouse.leftDown || !m_dragCard)
        return;
    // Worked out from the press each time and not step by step, so no error builds up and the card
    // keeps its place under the pointer. With the card at x 100, the press at 110, the pointer now
    // at 150 and the pan grown by 30, the card goes to 100 + 40 - 30 = 110.
    const D3DXVECTOR2 target =
        m_dragStart + (point - m_pressPoint) - (m_hooks->getCameraPan() - m_panAtPress);
    m_dragCard->moveTo(target, m_look.anordnenSpeedMove, 0.0f);
    moveDragList(m_look.anordnenSpeedMove, m_dragList);
}

void Kartenmanager::onMouseUp(const TableMouseState&, const int32_t& button, const D3DXVECTOR2& point) {
    // A release is not refused when m_state is no longer 0: the held cards still have to go back
    // and the drag has to end.
    if (button != kTableMouseLeft || m_clickMode != CLICK_NONE || !m_dragCard)
        return;
    Karte* hit = nullptr;
    Kartenstapel* hitPile = nullptr;
    m_hooks->pickDropTarget(point, m_dragList, hit, hitPile);
    if (hit && !hitPile)
        hitPile = hit->getOwnerPile();
    // Without a pile under the pointer, or once the game has left state 0, the cards go back to
    // their source. The hit card is then cleared below, since it does not belong to that pile.
    Kartenstapel* target = hitPile && m_state == 0 ? hitPile : m_sourcePile;
    if (!target)
        return;
    if (target != hitPile)
        hit = nullptr;
    clearDropHighlight();
    scheduleRecheck();

    const float rate = m_look.anordnenSpeed;
    Kartenstapel* source = m_sourcePile;
    Karte* dropped = m_dragCard;
    bool reported = false, moved = false;
    // A tutorial may allow only some cards and piles; a game that was decided
    // while the cards were held takes no more moves. Both return the cards silently.
    const bool enabled = hit ? (isCardEnabled(hit) || isPileEnabled(target)) : isPileEnabled(target);
    // Cards that left their pile while held (a right click sent them to a
    // goal, an undo took them back) are not the player's to drop any more.
    bool held = source != nullptr;
    // One card with another owner is enough to call off the whole drop. Each card is then laid out
    // by the pile that owns it now, and no pile's contents change.
    for (const auto& entry : m_dragList)
        if (entry.first->getOwnerPile() != source)
            held = false;
    if (!held) {
        for (const auto& entry : m_dragList)
            if (Kartenstapel* owner = entry.first->getOwnerPile())
                owner->arrange(&rate, {});
    } else if (!enabled || m_state != 0) {
        source->arrange(&rate, {});
        // A drop on another pile that is disabled is reported as a failed move while the game is
        // in state 0; cards put back on their own pile are not reported.
        reported = m_state == 0 && target != source;
    } else if (target->canAccept(m_dragList, hit)) {
        // A pile may also accept its own cards back. They are then taken out and put in again at
        // the hit card, but this counts as no move and is not reported.
        reported = moved = target != source;
        const bool toWildcards = isWildcardPileType(target->m_pileType);
        for (const auto& entry : m_dragList) {
            if (source)
                source->removeCard(entry.first, false);
            entry.first->detachLinks(m_dragList, true);
            // The flag follows the pile: set on entering a wildcard pile, cleared on entering any
            // other.
            entry.first->setWildcard(toWildcards);
        }
        if (source) {
            // Done once all cards of the list are out, so the cover links are rebuilt from the
            // cards that stay, before the source is laid out again.
            if (Kartenstapel::Anordnung* root = source->getRootArrangement())
                root->updateCoverLinks();
            source->arrange(&rate, {});
        }
        target->insertCards(m_dragList, hit);
        if (target != source) {
            m_hooks->count(PlayCounter::Moved, float(m_dragList.size()));
            m_hooks->spawnOn(L"MOVED_EMITTER", *m_dragCard);
        }
        target->arrange(&rate, {});
        // Stored only after both piles have their final cards, so the state never holds cards
        // between two piles.
        pushState();
        m_hooks->raiseAchievement(L"KARTEN_MOVED", 1.0f);
        playSoundCue(m_gameStyle->getCue(ScoreStyle::CUE_MOVE));
    } else {
        // Refusal by another pile brings the error highlight, the cue and a report; refusal by the
        // source itself just lays the cards back without a sound.
        if (target != source) {
            m_dragCard->setHighlight(HIGHLIGHT_ERROR, 1.0f);
            playSoundCue(m_gameStyle->getCue(ScoreStyle::CUE_ERROR_MOVE));
            m_hooks->raiseAchievement(L"KARTEN_MOVE_ERROR", 1.0f);
            reported = true;
        }
        if (source)
            source->arrange(&rate, {});
    }

    // The drag is ended before the signal goes out, so a listener finds no card held. That is why
    // the card was kept in a local variable before m_dragCard is cleared.
    m_dragCard->setLift(0, true);
    m_sourcePile = nullptr;
    m_dragCard = nullptr;
    m_dragList.clear();
    m_hooks->finishDragParticle();
    // A card dropped on another pile is reported as a double click on it
    // would be: the hands-on tutorial follows the player's moves by hand as
    // well as by double click. A card put back where it lay is no move.
    if (reported)
        sigObjectClicked.emit(*dropped, moved);
}

bool Kartenmanager::moveToPile(Karte* card, Kartenstapel* source, CardList& list, bool goalOnly,
                               bool pairsToo, const uint32_t* delayIndex) {
    if (!card || list.empty() || (source && !source->canPickUp(card)))
        return false;
    Kartenstapel* target = nullptr;
    // The first accepting pile in the order of m_piles wins, so that order decides between several
    // possible targets. The search ends before any card is touched, and a failed call leaves the
    // table as it was.
    for (Kartenstapel* p : m_piles) {
        if (p == source)
            continue;
        if (goalOnly && !(p->m_goalKind == 1 || (pairsToo && p->m_pairs)))
            continue;
        if (p->canAccept(list, nullptr)) {
            target = p;
            break;
        }
    }
    if (!target)
        return false;
    const bool toWildcards = isWildcardPileType(target->m_pileType);
    for (const auto& entry : list) {
        if (source)
            source->removeCard(entry.first, false);
        entry.first->detachLinks(list, true);
        entry.first->setWildcard(toWildcards);
        // Spreads a series of moves in time: with a wait of 0.75 seconds, index 0 starts at once
        // and index 2 after 1.5 seconds. Without an index the cards keep the delay they have.
        if (delayIndex)
            entry.first->setDelay(float(*delayIndex) * m_look.aufdeckenWaitTimer, Karte::PENDING_ALL);
    }
    const float rate = m_look.anordnenSpeedAuto;
    if (source) {
        if (Kartenstapel::Anordnung* root = source->getRootArrangement())
            root->updateCoverLinks();
        source->arrange(&rate, {});
    }
    target->insertCards(list, nullptr);
    target->arrange(&rate, {});
    return true;
}

bool Kartenmanager::moveToFirstAcceptingPile(Karte* card, Kartenstapel* source, CardList list) {
    return moveToPile(card, source, list, false, false, nullptr);
}

bool Kartenmanager::moveToGoalPile(Karte* card, Kartenstapel* source, CardList list, uint32_t delayIndex,
                                   bool goalOnly) {
    // The last flag is turned round: goalOnly true allows goal piles alone, false allows piles
    // with m_pairs as well. A double click passes true, sendToGoal false.
    return moveToPile(card, source, list, true, !goalOnly, &delayIndex);
}

bool Kartenmanager::sendToGoal(Kartenstapel* pile) {
    std::vector<Kartenstapel*> piles;
    for (Kartenstapel* p : m_piles)
        // Goal piles give nothing away: two goals that take each other's
        // cards would pass one card back and forth for ever.
        if ((pile ? p == pile : !isExtraPileKind(p->m_pileType)) && p->m_goalKind == 0)
            piles.push_back(p);
    uint32_t moves = 0;
    // Pair piles can be both source and target here, so the search might not run dry by itself.
    // The number of cards is the upper limit: with 52 cards the loop ends after 52 moves at the
    // latest.
    const size_t maxMoves = m_cards.size();
    bool movedAny = false;
    std::vector<Karte*> sent;
    for (bool moved = true; moved && moves < maxMoves && m_state == 0;) {
        moved = false;
        for (Kartenstapel* p : piles) {
            std::vector<Karte*> faceUp;
            p->getCards(faceUp, false, true);
            for (Karte* c : faceUp) {
                // A tutorial that holds a card back holds it back here too.
                if (c->isLocked() || !isCardEnabled(c))
                    continue;
                CardList list;
                // The card takes its linked cards along, up to the limit of its pile, so one move
                // can carry several cards.
                c->collectLinked(list, false, 0, p->getMaxMovable());
                const size_t count = list.size();
                if (!moveToGoalPile(c, p, list, moves, false))
                    continue;
                m_hooks->count(PlayCounter::Moved, float(count));
                ++moves;
                scheduleRecheck();
                pushState();
                sent.push_back(c);
                moved = movedAny = true;
                // After each move the search starts again at the first pile, because the move may
                // have opened new cards or made a goal ready for the next one, and the list of
                // face-up cards is out of date.
                break;
            }
            if (moved)
                break;
        }
    }
    // Each card sent home is reported as its double click would be, once
    // every move is made (a report may change what a tutorial allows).
    for (Karte* c : sent)
        sigObjectClicked.emit(*c, true);
    return movedAny;
}

// ---------------------------------------------------------------- hover pass

void Kartenmanager::clearDropHighlight() {
    if (m_dropCard)
        m_dropCard->setHighlight(HIGHLIGHT_NONE, kKeep);
    if (m_dropPile)
        m_dropPile->setHighlight(HIGHLIGHT_NONE, kKeep);
    m_dropCard = nullptr;
    m_dropPile = nullptr;
}

void Kartenmanager::hoverPass(const D3DXVECTOR2& pointer) {
    const float rate = m_look.anordnenSpeed;
    Karte* card = nullptr;
    Kartenstapel* pile = nullptr;
    if (!m_dragCard) {
        clearDropHighlight();
        m_hooks->pickDropTarget(pointer, {}, card, pile);
        // The highlight is set only when the pointer enters another face-up card; resting on the
        // same card takes neither branch. A covered card counts as no card and ends the hover.
        if (card && card != m_hoverCard && card->isVisible()) {
            Kartenstapel* owner = card->getOwnerPile();
            const int32_t mode = !owner || !owner->canPickUp(card) ? int32_t(HIGHLIGHT_NOT_PICKABLE)
                                                                   : getHintHighlightMode(card);
            card->setHighlight(mode, kKeep);
            if (m_hoverCard) {
                m_hoverCard->setHighlight(HIGHLIGHT_NONE, kKeep);
                m_hoverCard->arrangeGroup(rate);
            }
            card->arrangeGroup(rate);
            m_hoverCard = card;
        } else if ((!card || !card->isVisible()) && m_hoverCard) {
            m_hoverCard->setHighlight(HIGHLIGHT_NONE, kKeep);
            m_hoverCard->arrangeGroup(rate);
            m_hoverCard = nullptr;
        }
        tooltipStep(card, pile);
        return;
    }

    // The held cards are left out of the picking, since they lie under the pointer themselves and
    // would hide the target.
    m_hooks->pickDropTarget(pointer, m_dragList, card, pile);
    if (!pile) {
        clearDropHighlight();
        return;
    }
    Karte* marked = card;
    // Over a pile but not over a card, the first free card of the pile takes the highlight for it.
    // The source pile is left out and is marked itself.
    if (!marked && pile != m_sourcePile)
        if (Kartenstapel::Anordnung* root = pile->getRootArrangement()) {
            std::vector<Karte*> free;
            root->getFreeCards(free);
            if (!free.empty())
                marked = free.front();
        }
    // Acceptance is judged once per target, not in each pass, as long as the pointer stays on the
    // same pile and card.
    if (pile == m_dropPile && marked == m_dropCard)
        return;
    clearDropHighlight();
    m_dropPile = pile;
    m_dropCard = marked;
    // Asks with the card that was really hit, not the marked one, just as the drop does, so the
    // colour matches what a release would do. The source always counts as accepting, because the
    // cards can go back there.
    const bool accepts = pile == m_sourcePile || pile->canAccept(m_dragList, card);
    KartenObjekt& shown = m_dropCard ? static_cast<KartenObjekt&>(*m_dropCard) : *pile;
    shown.setHighlight(accepts ? HIGHLIGHT_ACCEPT : HIGHLIGHT_NACCEPT, kKeep);
}

void Kartenmanager::tooltipStep(Karte* card, Kartenstapel* pile) {
    if (!card && !pile) {
        // The empty text is sent once, when the pointer leaves the last object, and not again
        // while it stays over nothing.
        if (m_tooltipObject) {
            m_tooltipObject = nullptr;
            sigTooltip.emit(std::wstring(), false);
        }
        return;
    }
    KartenObjekt* object = card ? static_cast<KartenObjekt*>(card) : pile;
    // The text is built again only for a new object or one that reports itself changed. A card
    // goes before the pile it lies on.
    if (object == m_tooltipObject && !object->isDirty())
        return;
    m_tooltipObject = object;
    m_tooltipText.clear();
    if (card) {
        card->getTooltipText(m_tooltipText, true, true, true);
    } else {
        bool hasRoom = false;
        pile->getTooltipText(m_tooltipText, true, true, hasRoom);
    }
    sigTooltip.emit(m_tooltipText, true);
}

// ---------------------------------------------------------------- piles at fixed places of the view

void Kartenmanager::layoutPiles() {
    for (const DynamicPilePose& pose : m_dynamicPilePoses) {
        Kartenstapel* pile = findPile(pose.name);
        if (!pile)
            continue;
        // With isEndSize the number is a fraction between the smallest and largest card size, and
        // the hook turns it into a scale; otherwise it is the scale itself. If the hook fails, the
        // pile keeps its old scale.
        float scale = pose.scale;
        if (!pose.isEndSize || m_hooks->endSizeScale(pose.scale, scale))
            pile->setScale(scale);
        D3DXVECTOR2 at;
        if (m_hooks->relativeToTable(pose.relativePosition, at)) {
            // The scale must be set before this line, which uses it. The pile is placed half a
            // scaled card height above the given point: with a card height of 128 and a scale of
            // 0.5, y goes down by 32.
            at.y -= pile->m_cardSize.y * pile->m_scale * 0.5f;
            pile->moveTo(at);
        }
        pile->m_renderIndex = pose.renderIndex;
    }
}

void Kartenstapel::setScale(const float& scale) {
    // An unchanged scale must not reach the cards, as each layout pass would otherwise give them a
    // new scale order.
    if (scale == m_scale)
        return;
    m_scale = scale;
    for (Karte* c : getCards())
        c->scaleTo(scale, 0.0f, 0.0f);
}

void Kartenstapel::moveTo(const D3DXVECTOR2& position) {
    const D3DXVECTOR2 offset = position - m_position;
    m_position = position;
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    // Cards are shifted by the same offset and not laid out anew, so each keeps its place relative
    // to the pile, including a card on its way.
    for (Karte* c : getCards())
        c->shiftBy(offset);
}

void Karte::shiftBy(const D3DXVECTOR2& offset) {
    // All four positions move together. A card at 150 on its way from 100 to 200, shifted by 10,
    // is then at 160 on its way from 110 to 210. Shifting the current value alone would leave the
    // start, the end and the pending position at the pile's old place.
    m_position.m_value += offset;
    m_position.m_start += offset;
    m_position.m_end += offset;
    m_pendingPosition += offset;
}

} // namespace Solitaire
