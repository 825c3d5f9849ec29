// The shop over the table: points of the running game buy a joker or a
// wildcard of the chosen suit and value. The rule engine makes the card on
// its joker or wildcard pile; the notice of a new extra card points at it.

#include "game/SolitaireGame2.h"

#include "cards/rules/Karte.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleManager.h"
#include "core/Logger.h"
#include "graphics2d/BaseSprite.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "progress/SolTutorialManager.h"

#include <algorithm>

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

// --- the previews, drawn over their windows --------------------------------------

namespace {

// The picture fitted into the window at its own aspect, centred.
void drawCardPicture(GUIWindow& window, const Kartenset::Slot* slot) {
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (!sprite || !slot || !slot->texture)
        return;
    const FRECT r = window.getRect();
    const float w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0.0f || h <= 0.0f)
        return;
    const float aspect = slot->aspect > 0.0f ? slot->aspect : 1.0f;
    const float drawW = std::min(w, h * aspect), drawH = drawW / aspect;
    const float left = r.left + (w - drawW) * 0.5f, top = r.top + (h - drawH) * 0.5f;
    const FRECT dest(left, top, left + drawW, top + drawH);
    const float alpha = float(std::clamp(window.getEffectiveAlpha(), 0.0, 1.0));
    sprite->DrawTiledInRect(slot->texture, nullptr, &dest, Ostrel::SDP_STRETCH, Ostrel::SDP_STRETCH,
                            Ostrel::guiColour(D3DXCOLOR(1.0f, 1.0f, 1.0f, alpha)));
}

} // namespace

void SolitaireGame2::afterDrawJokerPreview(GUIWindow& window, const bool& visible) {
    const Kartenset* set = StyleManager::instance().getKartenset();
    if (visible && set)
        drawCardPicture(window, &set->m_joker);
}

void SolitaireGame2::afterDrawWildcardPreview(GUIWindow& window, const bool& visible) {
    const Kartenset* set = StyleManager::instance().getKartenset();
    if (!visible || !set)
        return;
    drawCardPicture(window, set->faceSlot(uint32_t(m_shopWildcardSuit), uint32_t(m_shopWildcardValue)));
    drawCardPicture(window, &set->m_wildcard);
}

// --- notices of new extra cards ------------------------------------------------

void SolitaireGame2::showCardNotice(const wchar_t* strip, const Karte& card) {
    // Where the card comes to rest on its pile, not where it was found: the
    // notice says it now lies with the player's jokers or wildcards.
    const D3DXVECTOR2 view = m_tableCamera.tableToView(card.getPosition(false), false);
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
