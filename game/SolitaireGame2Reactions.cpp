// The game's small reactions to the rule engine and the tutorials: notices
// for found star cards and locks, combo achievements, the end-game button of
// campaign games, table clicks for the scripted tutorial, the game clock held
// while a strip is open, tutorial arrows at table points, and the table
// fitted to a new back-buffer size.

#include "game/SolitaireGame2.h"

#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "game/TableMouseAdapter.h"
#include "gui/GUIWindow.h"
#include "progress/Achivement.h"
#include "progress/CampaignResult.h"
#include "progress/ExtendedTutorial.h"
#include "progress/SolTutorialManager.h"

#include <algorithm>
#include <string>

namespace Solitaire {

namespace {

// The pause slot of the game clock that belongs to the tutorial strips.
constexpr unsigned char kTutorialPauseSlot = 7;

// Shows the strip of the first lock kind that is set and whose strip the
// player has not seen yet: one event shows at most one strip.
void showLockNotice(const wchar_t* prefix, const D3DXVECTOR4& kinds) {
    const float values[4] = {kinds.x, kinds.y, kinds.z, kinds.w};
    for (int kind = 0; kind < 4; ++kind) {
        if (values[kind] == 0.0f)
            continue;
        const std::wstring strip = prefix + std::to_wstring(kind);
        if (SolTutorialManager::instance()->showTutorial(strip, false, false, D3DXVECTOR2(0.0f, 0.0f)))
            return;
    }
}

} // namespace

void SolitaireGame2::onExtraCardFound(Karte& card, uint32_t, uint32_t) {
    D3DXVECTOR2 at = card.getPosition(false);
    mapTutorialPoint(at);
    SolTutorialManager::instance()->showTutorial(L"EXTRACARD_FOUND", false, true, at);
    if (LevelResult* level = findRunningLevelResult()) {
        ++level->m_runStars;
        updateProgressBars();
    }
}

void SolitaireGame2::onLockedCardsFound(const D3DXVECTOR4& kinds) {
    showLockNotice(L"LOCKED_CARDS_FOUND_", kinds);
}

void SolitaireGame2::onCardUnlocked(const D3DXVECTOR4& kinds) {
    showLockNotice(L"CARD_UNLOCKED_", kinds);
}

void SolitaireGame2::onComboFinished(const uint32_t streak) {
    AchivementList* list = AchivementList::instance();
    if (Achivement* longest = list->find(L"MAX_COMBO"))
        longest->setValue(std::max(longest->getValue(), float(streak)));
    // A combo counts once, when its streak reaches two.
    if (streak == 2)
        if (Achivement* combos = list->find(L"COMBOS"))
            combos->setValue(combos->getValue() + 1.0f);
}

void SolitaireGame2::onCardEventForTutorial(KartenObjekt& object, bool acted) {
    ExtendedTutorialList::instance()->onCardEvent(object.getTutorialName(), acted);
}

void SolitaireGame2::showEndGameButton() {
    if (m_endGameButton && m_storyGame && !m_cards->isEndReported())
        m_endGameButton->blendToAnimationGoal(L"AN", 1.0, false);
}

void SolitaireGame2::onSpecialPileEmpty(Kartenstapel&) {
    showEndGameButton();
}

void SolitaireGame2::onSpecialPileFilled(Kartenstapel&) {
    if (m_endGameButton && m_storyGame)
        m_endGameButton->blendToAnimationGoal(L"AUS", 1.0, false);
}

void SolitaireGame2::onTutorialShown() {
    m_engine->getTimer()->setPause(kTutorialPauseSlot, true);
}

void SolitaireGame2::onTutorialClosed() {
    m_engine->getTimer()->setPause(kTutorialPauseSlot, false);
}

void SolitaireGame2::mapTutorialPoint(D3DXVECTOR2& point) {
    point = m_tableRenderer.tableToScreen(m_tableCamera.tableToView(point, false));
}

void SolitaireGame2::onScreenSizeChanged(const uint32_t& width, const uint32_t& height) {
    // The table window's rectangle; before there is any, the whole back buffer.
    FRECT view = m_tableRenderer.getTableRect();
    if (view.right - view.left <= 0.0f || view.bottom - view.top <= 0.0f)
        view = FRECT(0.0f, 0.0f, float(width), float(height));
    const RECT whole{LONG(view.left), LONG(view.top), LONG(view.right), LONG(view.bottom)};
    m_tableRenderer.setRenderRect(whole, false);

    // The cards keep clear of the displays at the top and the bar at the bottom.
    const float w = view.right - view.left;
    const float h = view.bottom - view.top;
    const RECT area{LONG(view.left + w * 35.0f / 1024.0f), LONG(view.top + h * 60.0f / 1024.0f),
                    LONG(view.right - w * 35.0f / 1024.0f), LONG(view.bottom - h * 183.0f / 1024.0f)};
    m_tableCamera.setViewRect(area);
    m_tableCamera.setScreenRect(whole);

    // The cards grow with the screen's height, as far as its width keeps
    // the tables laid out for 4:3 on the screen: on a screen narrower than
    // 4:3 (1280 x 1024) the widest tables would reach past its right edge.
    const float narrower = height > 0u ? float(width) / (float(height) * 4.0f / 3.0f) : 1.0f;
    const float fitBottom = view.bottom * std::min(1.0f, narrower);
    g_screenFactor = fitBottom / 1024.0f;
    // Piles drawn at their end size follow the screen, unless the table is
    // drawn into a render target of its own size.
    if (m_gameTable)
        m_gameTable->table().setCardSizeScreenFactor(m_tableRenderer.isRenderToTexture() ? 1.0f
                                                                                        : fitBottom / 768.0f);
    StyleManager::instance().setCardScale(g_cardScale);
}

} // namespace Solitaire
