// Handlers the game connects from the start whose work comes with the
// screens and features that fill them; each says what fills it.

#include "game/SolitaireGame2.h"

namespace Solitaire {

using Ostrel::GUIWindow;

// Campaign map.
void SolitaireGame2::updateChapterStates() {}
void SolitaireGame2::applyChapterFlagGoals() {}
void SolitaireGame2::highlightNewLevel() {}
void SolitaireGame2::afterDrawLevelSelection(GUIWindow&, const bool&) {}
void SolitaireGame2::afterDrawLevelParticles(GUIWindow&, const bool&) {}
void SolitaireGame2::onLevelLabelClicked(GUIWindow&) {}
void SolitaireGame2::onLevelLabelEnter(GUIWindow&) {}
void SolitaireGame2::onLevelLabelLeave(GUIWindow&) {}
void SolitaireGame2::beforeDrawLevelLabel(GUIWindow&, bool&, bool&) {}
void SolitaireGame2::onLevelTooltipText(GUIWindow&, Ostrel::GUITooltipParam&, std::wstring&) {}
void SolitaireGame2::onChapterBuildingEnter(GUIWindow&) {}
void SolitaireGame2::onChapterTooltipText(GUIWindow&, Ostrel::GUITooltipParam&, std::wstring&) {}
// Special powers and the hint recharge.
void SolitaireGame2::resetTipTimer() {}
void SolitaireGame2::onGodClicked(GUIWindow&) {}
void SolitaireGame2::onGodCharged(Ostrel::GUIProgressBar&) {}
// Shop.
void SolitaireGame2::onBuyWildcard(GUIWindow&) {}
void SolitaireGame2::onBuyJoker(GUIWindow&) {}
void SolitaireGame2::onNextWildcard(GUIWindow&) {}
void SolitaireGame2::onPrevWildcard(GUIWindow&) {}

} // namespace Solitaire
