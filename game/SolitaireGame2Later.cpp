// Handlers the game connects from the start whose work comes with the
// screens and features that fill them; each says what fills it.

#include "game/SolitaireGame2.h"

namespace Solitaire {

using Ostrel::GUIWindow;

// Help and credits screens.
void SolitaireGame2::showHelpPage(int32_t page, int32_t subPage) {
    m_helpPage = page;
    m_helpSubPage = subPage;
}
void SolitaireGame2::prepareHelpPages(int32_t&, int32_t&, bool) {}
void SolitaireGame2::layoutHelpScroll() {}
void SolitaireGame2::layoutHelpText(GUIWindow&) {}
void SolitaireGame2::onHelpTextChanged(Ostrel::GUILabel&) {}
void SolitaireGame2::layoutHelpLabel(GUIWindow&) {}
void SolitaireGame2::onHelpMenuLayout(GUIWindow&, Ostrel::GUIAnimationsGoal&) {}
// Options screen.
void SolitaireGame2::layoutOptionsPanel(GUIWindow&, Ostrel::GUIAnimationsGoal&) {}
void SolitaireGame2::onFullscreenSlider(Ostrel::GUISlider&, const float&) {}
void SolitaireGame2::onFullscreenCheckbox(Ostrel::GUICheckboxButton&) {}
void SolitaireGame2::onResolutionSlider(Ostrel::GUISlider&, const float&) {}
void SolitaireGame2::onSoundSlider(Ostrel::GUISlider&, const float&) {}
void SolitaireGame2::onMusicSlider(Ostrel::GUISlider&, const float&) {}
void SolitaireGame2::onScaleSlider(Ostrel::GUISlider&, const float&) {}
void SolitaireGame2::onRandomSlider(Ostrel::GUISlider&, const float&) {}
void SolitaireGame2::onCursorButtonClicked(GUIWindow&) {}
void SolitaireGame2::onCursor1ButtonClicked(GUIWindow&) {}
void SolitaireGame2::onCursor2ButtonClicked(GUIWindow&) {}
void SolitaireGame2::onCursor3ButtonClicked(GUIWindow&) {}
void SolitaireGame2::onCardSetSet0Checked(Ostrel::GUICheckboxButton&) {}
void SolitaireGame2::onCardSetSet1Checked(Ostrel::GUICheckboxButton&) {}
void SolitaireGame2::onCardSetSet2Checked(Ostrel::GUICheckboxButton&) {}
void SolitaireGame2::onShowTutorialsCheckbox(Ostrel::GUICheckboxButton&) {}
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
