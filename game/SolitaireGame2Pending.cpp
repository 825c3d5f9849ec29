// Handlers of the game object that the screens and game flow still to come
// fill in: each is connected (or called) where the game expects it and does
// nothing yet.

#include "game/SolitaireGame2.h"

namespace Solitaire {

void SolitaireGame2::onGameFinished(const bool, const float, const float, const uint32_t, const uint32_t,
                                    const float) {}
void SolitaireGame2::onLockedCardsFound(const D3DXVECTOR4&) {}
void SolitaireGame2::onExtraCardFound(Karte&, uint32_t, uint32_t) {}
void SolitaireGame2::onGodCharge(Karte&) {}
void SolitaireGame2::onComboFinished(const uint32_t) {}
void SolitaireGame2::onCardEventForTutorial(KartenObjekt&, bool) {}
void SolitaireGame2::onWildcardFound(Karte&) {}
void SolitaireGame2::onJokerFound(Karte&) {}
void SolitaireGame2::onCardUnlocked(const D3DXVECTOR4&) {}
void SolitaireGame2::showEndGameButton() {}
void SolitaireGame2::onSpecialPileEmpty(Kartenstapel&) {}
void SolitaireGame2::onSpecialPileFilled(Kartenstapel&) {}
void SolitaireGame2::onGodUsed(const ClickMode) {}


void SolitaireGame2::updateLevelGoals() {}
void SolitaireGame2::updateProgressBars() {}
void SolitaireGame2::updateCampaignMap() {}

} // namespace Solitaire
