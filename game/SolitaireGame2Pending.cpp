// Handlers of the game object that the screens and game flow still to come
// fill in: each is connected (or called) where the game expects it and does
// nothing yet.

#include "game/SolitaireGame2.h"

namespace Solitaire {

void SolitaireGame2::onGodCharge(Karte&) {}
void SolitaireGame2::onWildcardFound(Karte&) {}
void SolitaireGame2::onJokerFound(Karte&) {}
void SolitaireGame2::onGodUsed(const ClickMode) {}

void SolitaireGame2::updateCampaignMap() {}

} // namespace Solitaire
