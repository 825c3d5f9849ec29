// The options screen: volumes, card scale and untidiness take effect at
// once; resolution and full screen are only chosen here and applied when the
// screen is left, after which the player confirms the new display mode or it
// reverts by itself. Also the mouse cursor, the card-set sets and the
// show-tutorials switches.

#include "game/SolitaireGame2.h"

#include "cards/styles/StyleManager.h"
#include "core/Logger.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "game/MyGlobals.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/controls/GUISlider.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"

#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

Ostrel::Text* languageText(const std::wstring& id) {
    return Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(id);
}

// A slider value as the whole number its label shows; NaN and values out of
// the 32-bit range give 0 instead of an undefined conversion.
int32_t wholePercent(float value) {
    if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483647.0f)
        return 0;
    return int32_t(value);
}

// The slider's label shows the text of `textId` with the value as a whole
// number; a slider without a label, or a text id without text, shows nothing new.
void showPercent(Ostrel::GUISlider& slider, const wchar_t* textId, float value) {
    Ostrel::GUILabel* label = slider.getLabel();
    if (!label)
        return;
    if (Ostrel::Text* text = languageText(textId))
        label->setText(text->format(1, wholePercent(value)));
}

// A fraction for the style manager from a slider's 0..100.
float fractionOf(float percent) {
    if (!std::isfinite(percent))
        return 0.0f;
    return percent / 100.0f;
}

} // namespace

void SolitaireGame2::onSoundSlider(Ostrel::GUISlider& slider, const float& value) {
    if (m_globals)
        m_globals->setSoundVolume(value);
    showPercent(slider, L"O_SOUND_VOLUME_PERC", value);
    noteSettingsChanged();
}

void SolitaireGame2::onMusicSlider(Ostrel::GUISlider& slider, const float& value) {
    if (m_globals)
        m_globals->setMusicVolume(value);
    showPercent(slider, L"O_MUSIC_VOLUME_PERC", value);
    noteSettingsChanged();
}

void SolitaireGame2::onScaleSlider(Ostrel::GUISlider& slider, const float& value) {
    StyleManager::instance().setCardScale(fractionOf(value));
    showPercent(slider, L"O_SCALE_PERC", value);
    noteSettingsChanged();
}

void SolitaireGame2::onRandomSlider(Ostrel::GUISlider& slider, const float& value) {
    StyleManager::instance().setRandomFactor(fractionOf(value));
    showPercent(slider, L"O_RANDOM_PERC", value);
    noteSettingsChanged();
}

void SolitaireGame2::onResolutionSlider(Ostrel::GUISlider& slider, const float& value) {
    // The slider's range is the mode list; anything else (a negative or
    // broken value) is clamped, so the index always names a listed mode.
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    const size_t count = d3d ? d3d->getDisplayModes().size() : 0;
    if (count == 0)
        return;
    size_t index = 0;
    if (std::isfinite(value) && value > 0.0f)
        index = value >= float(count - 1) ? count - 1 : size_t(value);
    m_chosenModeIndex = int32_t(index);
    if (Ostrel::GUILabel* label = slider.getLabel())
        label->setText(d3d->getDisplayModeText(d3d->getDisplayModes()[index], L" "));
}

void SolitaireGame2::onFullscreenSlider(Ostrel::GUISlider& slider, const float& value) {
    m_chosenFullscreen = value > 0.5f;
    if (Ostrel::GUILabel* label = slider.getLabel()) {
        Ostrel::LanguageManager* texts = Ostrel::OstrelEngine::getInstance()->getLanguageManager();
        label->setText(texts->getString(label->getTextId()) +
                       texts->getString(m_chosenFullscreen ? L"O_AN" : L"O_AUS"));
    }
    // The box beside it says the same.
    if (auto* box = dynamic_cast<Ostrel::GUICheckboxButton*>(bindWindow(L"O_Fullscreen")))
        if (box->isChecked() != m_chosenFullscreen)
            box->setChecked(m_chosenFullscreen);
}

void SolitaireGame2::onFullscreenCheckbox(Ostrel::GUICheckboxButton& button) {
    m_chosenFullscreen = button.isChecked();
    // The slider and its label follow the box: unticked is "off" on both.
    if (Ostrel::GUISlider* slider = bindWindow(L"FullscreenSlider", kSlider))
        if ((slider->getValue() > 0.5f) != m_chosenFullscreen)
            slider->setValue(m_chosenFullscreen ? 1.0f : 0.0f);
}

void SolitaireGame2::onCursorButtonClicked(GUIWindow&) {
    if (m_globals)
        m_globals->setCursor(0);
    applyMouseCursor();
    noteSettingsChanged();
}

void SolitaireGame2::onCursor1ButtonClicked(GUIWindow&) {
    if (m_globals)
        m_globals->setCursor(1);
    applyMouseCursor();
    noteSettingsChanged();
}

void SolitaireGame2::onCursor2ButtonClicked(GUIWindow&) {
    if (m_globals)
        m_globals->setCursor(2);
    applyMouseCursor();
    noteSettingsChanged();
}

void SolitaireGame2::onCursor3ButtonClicked(GUIWindow&) {
    if (m_globals)
        m_globals->setCursor(3);
    applyMouseCursor();
    noteSettingsChanged();
}

// An unchecking does nothing: the radio group unchecks the others.
void SolitaireGame2::onCardSetSet0Checked(Ostrel::GUICheckboxButton& button) {
    if (button.isChecked())
        StyleManager::instance().setCardsetSetByIndex(0);
    noteSettingsChanged();
}

void SolitaireGame2::onCardSetSet1Checked(Ostrel::GUICheckboxButton& button) {
    if (button.isChecked())
        StyleManager::instance().setCardsetSetByIndex(1);
    noteSettingsChanged();
}

void SolitaireGame2::onCardSetSet2Checked(Ostrel::GUICheckboxButton& button) {
    if (button.isChecked())
        StyleManager::instance().setCardsetSetByIndex(2);
    noteSettingsChanged();
}

void SolitaireGame2::onShowTutorialsCheckbox(Ostrel::GUICheckboxButton& button) {
    // Setting the other boxes below calls this slot again; the guard ends those calls.
    if (m_tutorialBoxGuard)
        return;
    m_tutorialBoxGuard = true;
    const bool checked = button.isChecked();
    // The profile being made while the new-profile dialog is open, else the active one.
    if (Profil* profil = SolTutorialManager::instance()->getProfil()) {
        profil->setShowTutorials(checked);
        const bool newProfilBox = m_showTutorialBoxes[2] && m_showTutorialBoxes[2]->getButton() == &button;
        if (checked && !newProfilBox)
            SolTutorialManager::instance()->showTutorial(L"TUTORIALMENU", false);
    }
    for (Ostrel::GUICheckbox* box : m_showTutorialBoxes)
        if (box && box->getButton())
            box->getButton()->setChecked(checked);
    m_tutorialBoxGuard = false;
    noteSettingsChanged();
}

void SolitaireGame2::layoutOptionsPanel(GUIWindow&, Ostrel::GUIAnimationsGoal&) {
    auto* panel = dynamic_cast<Ostrel::GUIScrollPanel*>(Ostrel::GUISystem::getInstance()->findWindow(L"O_OptionsPanel"));
    if (!panel)
        return;
    panel->updateLayout();
    panel->update(0.0);
    panel->setScrollPosition(100000.0f, 100000.0f);
    panel->update(0.0);
}

// --- the display-mode change ------------------------------------------------------

void SolitaireGame2::onDisplayModeWarning() {
    showNotice(L"WARNUNG_AUFLOESUNG");
}

void SolitaireGame2::onDisplayModeChanged() {
    activateMenu(L"USE_SETTINGS_MENU");
}

void SolitaireGame2::onDisplayModeCountdown(const float& secondsLeft) {
    Ostrel::GUILabel* label = bindWindow(L"US_LABEL", kLabel);
    if (!label)
        return;
    if (Ostrel::Text* text = languageText(label->getTextId()))
        label->setText(text->format(1, double(secondsLeft)));
}

void SolitaireGame2::onDisplayModeConfirmed(const bool& kept) {
    Ostrel::GUIMenuManagerN* menus = Ostrel::GUIMenuManagerN::getInstance();
    // The mode in use now, kept or back, is the one a start after a kill finds.
    noteSettingsChanged();
    if (kept) {
        // Back past the confirmation, the warning and the options themselves;
        // the history is finite, so the walk ends where it stops moving.
        for (size_t guard = menus->getHistory().size() + 1; guard > 0; --guard) {
            const int32_t before = menus->getHistoryIndex();
            Ostrel::GUIMenuN* reached = menus->stepHistory(-1, -1.0);
            if (!reached || menus->getHistoryIndex() == before)
                break;
            const std::wstring& name = reached->getName();
            if (name != L"USE_SETTINGS_MENU" && name != L"WARNINGMENU" && name != L"OPTIONENMENU")
                break;
        }
        return;
    }
    // Reverted (by the player or by the countdown): the screen shows the
    // display as it is again.
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    if (d3d && d3d->getInitParams()) {
        m_appliedModeIndex = m_chosenModeIndex = d3d->findDisplayModeIndex(d3d->getInitParams()->m_displayMode);
        m_appliedFullscreen = m_chosenFullscreen = !d3d->getPresentParams()->Windowed;
    }
    if (Ostrel::GUISlider* slider = bindWindow(L"FullscreenSlider", kSlider)) {
        slider->setValue(m_chosenFullscreen ? 1.0f : 0.0f);
        onFullscreenSlider(*slider, slider->getValue());
    }
    if (auto* box = dynamic_cast<Ostrel::GUICheckboxButton*>(bindWindow(L"O_Fullscreen"))) {
        box->setChecked(m_chosenFullscreen);
        m_chosenFullscreen = box->isChecked();
    }
    activateMenu(L"OPTIONENMENU");
}

} // namespace Solitaire
