// The profile screens: the list of profiles, one button per player, and the
// new-profile dialog with its proposed name.

#include "game/SolitaireGame2.h"

#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "game/MyGlobals.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/controls/GUIScrollPanel.h"
#include "progress/Highscore.h"
#include "progress/Profil.h"

namespace Solitaire {

using Ostrel::GUIWindow;

// Keeps the list of profile buttons in step with the ProfilManager and carries power charges and
// settings over when the active profile changes. rebuildProfilList makes one button per profile
// with the Profil pointer as its user data; a click hands that pointer to the manager, and
// onActiveProfilChanged stores the old profile's state before applying the new one.
// m_activeProfilWindow is either null or one of the buttons in m_profilNameWindows. The
// new-profile dialog works on its own m_newProfil.
void SolitaireGame2::releaseProfilEntries() {
    for (GUIWindow* entry : m_profilNameWindows)
        entry->release();
    m_profilNameWindows.clear();
    // It pointed at one of the entries just released, so it must go with them.
    m_activeProfilWindow = nullptr;
}

void SolitaireGame2::releaseBindState() {
    if (m_editedHighscore) {
        m_editedHighscore->release();
        // Nulled so that a second call does not release the same object again.
        m_editedHighscore = nullptr;
    }
    releaseAchivementParticles();
}

void SolitaireGame2::rebuildProfilList() {
    // Done before the panel is looked up, so without a panel the list is left empty rather than
    // stale.
    releaseProfilEntries();
    GUIWindow* panel = bindWindow(L"P_ProfilePanel");
    if (!panel)
        return;
    panel->removeAllChildren();
    // The entries stack from the top: a scroll panel lays out its scrolled
    // content, any other window itself.
    auto* scroll = dynamic_cast<Ostrel::GUIScrollPanel*>(panel);
    GUIWindow* content = scroll && scroll->getPanel() ? scroll->getPanel() : panel;
    content->getOptions().setLayoutManager(L"DEFAULT");
    auto* templ = dynamic_cast<Ostrel::GUIButton*>(
        Ostrel::GUISystem::getInstance()->findTemplate(L"P_ProfilNameVorlage"));
    ProfilManager* profiles = ProfilManager::instance();
    // Without the template no button is made and the list stays empty.
    for (uint32_t i = 0; templ && i < profiles->getProfilCount(); ++i) {
        Profil* profil = profiles->getProfilAt(i);
        auto* entry = new Ostrel::GUIButton(*templ);
        if (Ostrel::GUILabel* label = entry->getLabel())
            label->setText(profil->getName());
        // A bare pointer that onProfilNameClicked casts back, so the profile must outlive the
        // button's last click.
        entry->setUserData(profil);
        entry->getOptions().m_visible = true;
        entry->getOptions().m_layoutParam = L"TOP";
        entry->getOptions().m_usableForLayoutManager = true;
        entry->sigClicked.connect(this, &SolitaireGame2::onProfilNameClicked);
        m_profilNameWindows.push_back(entry);
        panel->addChild(entry, false, true);
    }
    // Styling comes first because it sets m_activeProfilWindow, which the scrolling needs.
    styleProfilEntries(profiles->getActiveProfil());
    showSelectedProfilEntry();
}

void SolitaireGame2::styleProfilEntries(Profil* active) {
    m_activeProfilWindow = nullptr;
    for (GUIWindow* entry : m_profilNameWindows) {
        const bool isActive = active && entry->getUserData() == active;
        if (isActive)
            m_activeProfilWindow = entry;
        // The unchecked cast relies on rebuildProfilList putting only GUIButtons into the list.
        Ostrel::GUILabel* label = static_cast<Ostrel::GUIButton*>(entry)->getLabel();
        if (!label)
            continue;
        // Both branches set everything, so the formerly active entry loses its highlight on the
        // same pass.
        label->setFontStyle(isActive ? L"ACTIVE_PROFIL_NORMAL" : L"INACTIVE_PROFIL_NORMAL", 0);
        label->setFontStyle(isActive ? L"ACTIVE_PROFIL_MARKED" : L"INACTIVE_PROFIL_MARKED", 1);
        label->setFont(isActive ? L"ActiveProfilFont" : L"ProfilFont");
    }
}

void SolitaireGame2::showSelectedProfilEntry() {
    auto* panel = dynamic_cast<Ostrel::GUIScrollPanel*>(
        Ostrel::GUISystem::getInstance()->findWindow(L"P_ProfilePanel"));
    if (panel && m_activeProfilWindow)
        panel->scrollIntoView(m_activeProfilWindow, FRECT{0.0f, 0.0f, 1.0f, 1.0f});
}

void SolitaireGame2::onActiveProfilChanged(Profil* oldProfil, Profil* newProfil) {
    m_activeProfilWindow = nullptr;
    if (oldProfil) {
        for (size_t i = 0; i < m_godBars.size(); ++i) {
            if (m_godBars[i])
                oldProfil->setGodPercent(uint32_t(i), m_godBars[i]->getFraction());
        }
        oldProfil->collectFromGame();
    }
    // With no new profile, the boxes, the map and the entries' look stay as they were.
    if (!newProfil)
        return;
    newProfil->applyToGame();
    styleProfilEntries(newProfil);
    showSelectedProfilEntry();
    setTutorialBoxes(newProfil->getShowTutorials());
    updateCampaignMap();
}

void SolitaireGame2::setTutorialBoxes(bool checked) {
    // All three or none, so the switches never disagree.
    for (Ostrel::GUICheckbox* box : m_showTutorialBoxes) {
        if (!box || !box->getButton())
            return;
    }
    // While the guard is set, onShowTutorialsCheckbox returns at once; otherwise ticking a box
    // here would write to a profile and could open a tutorial.
    m_tutorialBoxGuard = true;
    for (Ostrel::GUICheckbox* box : m_showTutorialBoxes)
        box->getButton()->setChecked(checked);
    m_tutorialBoxGuard = false;
}

void SolitaireGame2::onProfilNameClicked(GUIWindow& entry) {
    if (auto* profil = static_cast<Profil*>(entry.getUserData()))
        ProfilManager::instance()->setActiveProfil(profil);
}

void SolitaireGame2::layoutProfilPanel(GUIWindow&, Ostrel::GUIAnimationsGoal&) {
    auto* panel = dynamic_cast<Ostrel::GUIScrollPanel*>(
        Ostrel::GUISystem::getInstance()->findWindow(L"P_ProfilePanel"));
    if (!panel)
        return;
    panel->updateLayout();
    panel->update(0.0);
    panel->setScrollPosition(100000.0f, 100000.0f);
    panel->update(0.0);
    // Comes last so that the selected entry decides the final position; with none selected, the
    // far scroll above stands.
    showSelectedProfilEntry();
}

void SolitaireGame2::openNewProfilDialog() {
    if (m_newProfil) {
        // Reopening the dialog drops the profile left from the previous time.
        m_newProfil->release();
        m_newProfil = nullptr;
    }
    if (Ostrel::GUILabel* field = bindWindow(L"NP_ProfilName_LABEL", kLabel))
        field->setTextId(L"NEUES_PROFIL");
    m_newProfil = new Profil(std::wstring());
    // Set directly, because the guard below keeps the boxes from passing their state on.
    m_newProfil->setShowTutorials(true);
    setTutorialProfil(m_newProfil);
    m_tutorialBoxGuard = true;
    // Unlike setTutorialBoxes, this ticks whichever boxes exist, even if one is missing.
    for (Ostrel::GUICheckbox* box : m_showTutorialBoxes) {
        if (box && box->getButton())
            box->getButton()->setChecked(true);
    }
    m_tutorialBoxGuard = false;
    activateMenu(L"NEUESPROFIL");
}

std::wstring& SolitaireGame2::makeDefaultProfilName(std::wstring& name) const {
    ProfilManager* profiles = ProfilManager::instance();
    Ostrel::Text* text = Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(L"PLAYERNAME");
    // With two profiles the first try is number 3; if that name is taken, 4 follows, and so on.
    // The text must contain the number, or a taken name would keep the loop running.
    int32_t n = int32_t(profiles->getProfilCount()) + 1;
    name = text ? text->format(1, n) : L"Player" + std::to_wstring(n);
    while (profiles->findProfil(name)) {
        ++n;
        name = text ? text->format(1, n) : L"PLAYER" + std::to_wstring(n);
    }
    return name;
}

} // namespace Solitaire
