// The shop over the table: points of the running game buy a joker or a
// wildcard of the chosen suit and value. The rule engine makes the card on
// its joker or wildcard pile; the notice of a new extra card points at it.

#include "game/SolitaireGame2.h"

#include "cards/rules/Karte.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/StyleManager.h"
#include "core/Logger.h"
#include "gui/GUIWindow.h"
#include "progress/SolTutorialManager.h"

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

constexpr int32_t kHighestValue = 12; // the king
constexpr int32_t kHighestSuit = 3;

} // namespace

void SolitaireGame2::onNextWildcard(GUIWindow&) {
    if (m_shopWildcardValue < kHighestValue) {
        ++m_shopWildcardValue;
        return;
    }
    m_shopWildcardValue = 0;
    m_shopWildcardSuit = m_shopWildcardSuit >= kHighestSuit ? 0 : m_shopWildcardSuit + 1;
}

void SolitaireGame2::onPrevWildcard(GUIWindow&) {
    if (m_shopWildcardValue > 0) {
        --m_shopWildcardValue;
        return;
    }
    m_shopWildcardValue = kHighestValue;
    m_shopWildcardSuit = m_shopWildcardSuit <= 0 ? kHighestSuit : m_shopWildcardSuit - 1;
}

bool SolitaireGame2::buyExtraCard(bool joker) {
    const GameStyle* style = StyleManager::instance().getGameStyle();
    const float price = style ? float(joker ? style->getPriceJoker() : style->getPriceWildcard()) : 0.0f;
    if (!(m_cards->getPoints() > price))
        return false;
    Karte* card = joker ? m_cards->addJoker(3, 0) : m_cards->addWildcard(m_shopWildcardSuit, m_shopWildcardValue);
    if (!card) {
        // A game without a pile for the card gets none, and pays nothing.
        Ostrel::logWarning(joker ? L"Shop: this game has no joker pile; nothing bought."
                                 : L"Shop: this game has no wildcard pile; nothing bought.");
        return false;
    }
    m_cards->setPoints(m_cards->getPoints() - price, false);
    activateMenu(L"INGAMEMENU");
    if (joker) {
        onJokerFound(*card);
        playCue(L"BUY_JOKER");
    } else {
        onWildcardFound(*card);
        playCue(L"BUY_WILDCARDS");
    }
    return true;
}

void SolitaireGame2::onBuyJoker(GUIWindow&) {
    buyExtraCard(true);
}

void SolitaireGame2::onBuyWildcard(GUIWindow&) {
    buyExtraCard(false);
}

// --- notices of new extra cards ------------------------------------------------

void SolitaireGame2::showCardNotice(const wchar_t* strip, const Karte& card) {
    const D3DXVECTOR2 view = m_tableCamera.tableToView(card.getPosition(true), false);
    const D3DXVECTOR2 screen = m_tableRenderer.tableToScreen(view);
    SolTutorialManager::instance()->showTutorial(strip, false, true, screen);
}

void SolitaireGame2::onWildcardFound(Karte& card) {
    showCardNotice(L"WILDCARD_FOUND", card);
}

void SolitaireGame2::onJokerFound(Karte& card) {
    showCardNotice(L"JOKER_FOUND", card);
}

} // namespace Solitaire
