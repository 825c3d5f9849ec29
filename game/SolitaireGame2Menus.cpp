// Reactions to screen changes: every menu change runs one slot that decides
// by the names of the new and the previous menu what the game adds to the
// menu links' own work.

#include "game/SolitaireGame2.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/StyleManager.h"
#include "core/files/AppInfo.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/sound/SoundInterface.h"
#include "engine/sound/SoundVariables.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUISlider.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/win32/Shell.h"
#include "progress/ExtendedTutorial.h"
#include "progress/Figures.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

// The pause slot the pause screen holds on the game clock.
constexpr unsigned char kPauseMenuSlot = 1;

// The pause screen's slot is set and released on this engine timer by onMenuOpened, once for
// entering PAUSEMENU and once for leaving it.
Ostrel::PerfTimer* gameClock() {
    return Ostrel::OstrelEngine::getInstance()->getTimer();
}


} // namespace

// --- the screen tutorials ----------------------------------------------------------
// A screen's strip is shown once per profile: the profile being made while
// the new-profile dialog is open, else the active one (the tutorial manager's).

void SolitaireGame2::showTutorial(const std::wstring& name) {
    SolTutorialManager::instance()->showTutorial(name, false);
}

void SolitaireGame2::closeStrip() {
    SolTutorialManager::instance()->closeTutorial();
}

bool SolitaireGame2::tutorialsTakeClick(GUIWindow& window) {
    return SolTutorialManager::instance()->handleClick(window);
}

// Tells whether a press made while a hands-on tutorial page is up may go on to the table. It
// passes only if the strip on show belongs to the running tutorial's current page, the tutorial
// menu is active and the pointer is over nothing but that menu's own windows. The call is not a
// plain question: once those checks hold it closes the strip.
bool SolitaireGame2::handsOnPressReachesTable() {
    const ExtendedTutorial* running = ExtendedTutorialList::instance()->getRunning();
    const ExtendedTutorialPage* page = running ? running->getCurrentPage() : nullptr;
    SolTutorialManager* tutorials = SolTutorialManager::instance();
    const Ostrel::TutorialStrip* strip = tutorials->getCurrentStrip();
    // The strips are compared by pointer, so a strip from another tutorial that happens to be up
    // keeps the press, even while a hands-on tutorial is running.
    if (!page || !tutorials->isShown() || !strip || strip != page->getStrip())
        return false;
    Ostrel::GUIMenuN* menu = m_menus->findMenu(tutorials->getTutorialMenuName());
    if (!menu || !menu->isActive())
        return false;
    // Only a press on the tutorial screen's own layer: the box itself takes
    // its clicks to move on.
    GUIWindow* hover = m_guiSystem ? m_guiSystem->getHoverWindow() : nullptr;
    // With no window under the pointer, or no GUI system, there is nothing that could claim the
    // press and the check is passed over.
    if (hover) {
        const std::vector<GUIWindow*>& layer = menu->getLinkedWindows();
        if (std::find(layer.begin(), layer.end(), hover) == layer.end())
            return false;
    }
    // The strip is closed before the table screen is asked for, so the answer describes the menus
    // as they stand after closing. If INGAMEMENU is not active then, the result is false although
    // the strip is already gone.
    tutorials->closeTutorial();
    return isMenuActive(L"INGAMEMENU");
}

void SolitaireGame2::setTutorialProfil(Profil* profil) {
    SolTutorialManager::instance()->setProfilOverride(profil);
}

// --- the menu-changed slot -------------------------------------------------------

void SolitaireGame2::onMenuOpened(Ostrel::GUIMenuN& menu, Ostrel::GUIMenuN* previous) {
    // The order matters here. The rules for the menu being left come first, and those for
    // STARTMENU and WALLPAPER_FOLDER end the slot: tutorials, music and screen filling below are
    // then passed over for this change. The rules for the new menu follow, and the music is
    // settled after them, when the wanted kind is known.
    const std::wstring& now = menu.getName();
    // Without a previous menu this is empty and equals none of the names below, so the later tests
    // on it need no null check.
    const std::wstring before = previous ? previous->getName() : std::wstring();
    ProfilManager* profiles = ProfilManager::instance();

    // Leaving rules.
    if (previous) {
        if (before == L"STARTMENU") {
            // An active profile leads to the main menu; with profiles but none active the player
            // picks one; with no profile at all a new one must be made first.
            if (Profil* active = profiles->getActiveProfil()) {
                onActiveProfilChanged(nullptr, active);
                activateMenu(L"HAUPTMENU");
            } else if (profiles->getProfilCount() > 0) {
                activateMenu(L"PROFILMENU");
            } else {
                // Both flags are set before the dialog opens, so that whatever its opening sets
                // off already finds the tutorials held back.
                m_firstProfilPending = true;
                m_tutorialsHeldBack = true;
                openNewProfilDialog();
            }
            tellProfilFileTrouble();
            return;
        }
        if (before == L"WALLPAPER_FOLDER") {
            win32::shellOpen(Ostrel::AppInfo::getInstance()->getWorkingDirectory() + L"\\Wallpapers");
            return;
        }
        if (before == L"TUTORIALMENU" && now != L"TUTORIALMENU") {
            // Leaving the story frame (Escape) leaves the scene as its skip
            // button would; a scene left running unseen would hold back
            // every campaign level.
            const Ostrel::TutorialStrip* strip = SolTutorialManager::instance()->getCurrentStrip();
            if (m_runningStoryPart && strip && strip->getName() == L"STORY")
                skipStoryPart();
            else
                closeStrip();
        }
    }

    // Kept to compare with the kind the screen rules below choose. From HAUPTMENU to OPTIONENMENU
    // the kind is 0 both times and the music is left alone; going on to INGAMEMENU makes it 2,
    // which calls for an update.
    const int32_t kindBefore = m_musicKind;

    if (!m_tutorialsHeldBack) {
        // "How to play" waits for a screen of the game: over the name dialog
        // it would take the keys meant for the name.
        if (now != L"NEUESPROFIL")
            showTutorial(L"TUTORIALMENU");
        // Three screens have separate tutorials for story and free games; the final branch uses
        // the menu's own name as the tutorial's name, so a new screen needs no entry here.
        if (now == L"INGAMEMENU")
            showTutorial(m_storyGame ? L"INGAMEMENU_STORY" : L"INGAMEMENU_FG");
        else if (now == L"STATISTIKENGAMEMENU")
            showTutorial(m_storyGame ? L"STATISTIKENGAMEMENU_STORY" : L"STATISTIKENGAMEMENU_FG");
        else if (now == L"AUSWERTUNGMENU")
            // A level left with its goal missed has no way on: its tip points
            // at the way to try again.
            showTutorial(!m_storyGame               ? L"AUSWERTUNGMENU_FG"
                         : m_campaignResultStored ? L"AUSWERTUNGMENU_STORY"
                                                  : L"AUSWERTUNGMENU_STORY_VERSUCH");
        else
            showTutorial(now);
    }

    SolitaireManager* catalogue = SolitaireManager::instance();
    if (now == L"STARTMENU") {
        m_musicKind = 0;
        m_musicRestart = true;
    }
    // A search within the name, not a comparison: each menu whose name contains this text is
    // filled the same way.
    if (now.find(L"ACHIVEMENTS_MENU") != std::wstring::npos) {
        m_musicKind = 0;
        fillAchivementsScreen();
    }
    if (now == L"TUTORIALMENU") {
        for (GUIWindow* frame : {bindWindow(L"T_HELP_SCROLL"), bindWindow(L"T_SOLITAIREHELP_SCROLL"),
                                 bindWindow(L"T_TutorialBaseFrame")}) {
            if (!frame)
                continue;
            // This slot runs at every opening of the menu. Dropping the old connection first keeps
            // one handler per signal, where repeated openings would otherwise pile them up; the
            // same pattern is used for the other screens below.
            frame->sigGoalReached.disconnect(this);
            frame->sigGoalReached.connect(this, &SolitaireGame2::onHelpFrameGoalReached);
        }
        for (Ostrel::GUILabel* label :
             {bindWindow(L"T_HELP_TEXT", kLabel), bindWindow(L"T_SOLITAIREHELP_TEXT", kLabel)}) {
            if (!label)
                continue;
            label->sigLayoutUpdated.disconnect(this);
            label->sigLayoutUpdated.connect(this, &SolitaireGame2::layoutHelpText);
            label->sigLabelChanged.disconnect(this);
            label->sigLabelChanged.connect(this, &SolitaireGame2::onHelpTextChanged);
            // Laid out once by hand, since the signal just connected reports only later layouts.
            layoutHelpText(*label);
        }
        hideAchivementPopup();
    }
    if (now == L"HAUPTMENU")
        m_musicKind = 0;
    // Released whichever screen follows, and before the test for entering: if PAUSEMENU is opened
    // from itself, the slot is freed and then set again, so the clock ends up paused.
    if (before == L"PAUSEMENU")
        gameClock()->setPause(kPauseMenuSlot, false);
    if (now == L"PAUSEMENU") {
        gameClock()->setPause(kPauseMenuSlot, true);
        if (GUIWindow* buttons = bindWindow(L"P_BUTTONS")) {
            std::vector<GUIWindow*> children;
            buttons->collectChildren(children);
            for (GUIWindow* child : children)
                child->setAnimationGoal(m_storyGame ? L"ST" : L"FG");
        }
    }
    if (before == L"INGAMEMENU") {
        Ostrel::SoundInterface* sound = Ostrel::OstrelEngine::getInstance()->getSoundInterface();
        if (Ostrel::GlobalSoundVariable* v = sound ? sound->findGlobalVariable(L"IN_INGAME") : nullptr)
            v->setValue(0.0f);
    }
    if (now == L"INGAMEMENU") {
        m_musicKind = 2;
        m_musicRestart = true;
        const bool story = catalogue->isStoryCategory();
        // A story game with the alternative background gives ST_ALT, one without it ST. Any other
        // game gives FG, and the alternative is then not asked for.
        if (GUIWindow* background = bindWindow(L"I_HG"))
            background->setAnimationGoal(story && catalogue->useAlternativeBackground() ? L"ST_ALT"
                                         : story                                        ? L"ST"
                                                                                        : L"FG");
        for (GUIWindow* w :
             {bindWindow(L"I_Multiplier"), bindWindow(L"I_Shuffle"), bindWindow(L"I_Undo_Step"),
              bindWindow(L"I_Redo_Step"), bindWindow(L"I_Undo_Start"), bindWindow(L"I_Redo_End"),
              bindWindow(L"I_Load"), bindWindow(L"I_Save")}) {
            if (w)
                w->setAnimationGoal(story ? L"ST" : L"FG");
        }
    }
    if (now == L"STATISTIKENGAMEMENU") {
        if (GUIWindow* frame = bindWindow(L"STG_StatistikenGameFrame")) {
            // The list is filled right away, but its scrolling is laid out when the frame reaches
            // its animation goal.
            frame->sigGoalReached.disconnect(this);
            frame->sigGoalReached.connect(this, &SolitaireGame2::layoutHighscoreScroll);
        }
        fillHighscoreList();
    }
    if (now == L"STATISTIKENMENU")
        fillStatisticsScreen();
    if (now == L"AUSWERTUNGMENU") {
        m_musicKind = 0;
        m_musicRestart = true;
    }
    if (now == L"PROFILMENU") {
        m_musicKind = 0;
        if (GUIWindow* frame = bindWindow(L"P_ProfileMenue")) {
            frame->sigGoalReached.disconnect(this);
            frame->sigGoalReached.connect(this, &SolitaireGame2::layoutProfilPanel);
        }
    }
    if (now == L"NEUESPROFIL")
        m_musicKind = 0;
    if (now == L"OPTIONENMENU") {
        m_musicKind = 0;
        // Puts the slider back on the mode in use, so a position left from an earlier visit does
        // not stay.
        if (Ostrel::GUISlider* slider = bindWindow(L"AufloesungSlider", kSlider))
            slider->setValue(float(uint32_t(m_appliedModeIndex)));
        if (GUIWindow* frame = bindWindow(L"O_OptionenFrame")) {
            frame->sigGoalReached.disconnect(this);
            frame->sigGoalReached.connect(this, &SolitaireGame2::layoutOptionsPanel);
        }
        // A build that names no page for new versions offers no button that does nothing.
        if (GUIWindow* update = bindWindow(L"O_UPDATE"))
            update->getOptions().m_visible = win32::isWebAddress(Ostrel::AppInfo::getInstance()->getUpdatePage());
    }
    if (now == L"HILFEMENU") {
        m_musicKind = 0;
        if (Ostrel::GUILabel* label = bindWindow(L"H_HilfeLabel", kLabel)) {
            label->sigLayoutUpdated.disconnect(this);
            label->sigLayoutUpdated.connect(this, &SolitaireGame2::layoutHelpLabel);
            layoutHelpLabel(*label);
        }
        if (GUIWindow* frame = bindWindow(L"H_Hilfemenue")) {
            frame->sigGoalReached.disconnect(this);
            frame->sigGoalReached.connect(this, &SolitaireGame2::onHelpMenuLayout);
        }
        // Shown after the handlers are connected, so layouts caused by the page's text reach them.
        showHelpPage(0, 0);
    }
    if (now == L"CREDITSMENU") {
        m_musicKind = 0;
        if (Ostrel::GUILabel* label = bindWindow(L"C_Version", kLabel)) {
            uint32_t major = 0, minor = 0, build = 0, revision = 0;
            Ostrel::AppInfo::getInstance()->getFileVersion(major, minor, build, revision);
            Ostrel::Text* text =
                Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(L"VERSION");
            label->setText(text ? text->format(2, int32_t(major), int32_t(minor)) : std::wstring());
        }
    }
    if (now == L"LEVELAUSWAHLMENU") {
        m_musicKind = 1;
        m_musicRestart = true;
        // The chapter states are brought up to date before the flags take their goals. A story
        // part that is due is tried on every opening; the map is updated here only if none started
        // and the menu came up first or from TUTORIALMENU.
        updateChapterStates();
        applyChapterFlagGoals();
        highlightNewLevel();
        if (!startStoryPartIfDue() && (!previous || before == L"TUTORIALMENU"))
            updateCampaignMap();
    }
    // The panel stays as it is when the map is opened again from itself or when a tutorial covers
    // it.
    if (before == L"LEVELAUSWAHLMENU" && previous != &menu && m_levelSelectionPanel && now != L"TUTORIALMENU")
        m_levelSelectionPanel->blendToAnimationGoal(L"AUS", 1.0, false);

    // A restart request is used up only when the kind changes. A screen that asks for one while
    // keeping the same kind leaves the request standing for the next change.
    if (m_musicKind != kindBefore) {
        updateMusic(m_musicRestart);
        m_musicRestart = false;
    }

    if (now == L"SHOPMENU") {
        const GameStyle* style = StyleManager::instance().getGameStyle();
        // Points are cut to whole ones, so 1250.9 shows as 1250. Without a game style both prices
        // show as 0.
        fillShopLabel(m_shopMoney, std::trunc(Kartenmanager::instance().getPoints()));
        fillShopLabel(m_shopPriceJoker, style ? float(style->getPriceJoker()) : 0.0f);
        fillShopLabel(m_shopPriceWildcard, style ? float(style->getPriceWildcard()) : 0.0f);
    }
}

// Takes a label or a button that carries one. A null window fails both casts and ends at the null
// check, so callers may pass windows that were not found.
void SolitaireGame2::fillShopLabel(GUIWindow* window, float number) {
    Ostrel::GUILabel* label = dynamic_cast<Ostrel::GUILabel*>(window);
    if (!label) {
        if (auto* button = dynamic_cast<Ostrel::GUIButton*>(window))
            label = button->getLabel();
    }
    if (!label)
        return;
    Ostrel::Text* text =
        Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(label->getTextId());
    if (!text)
        return;
    // The label keeps its text id as the template of the next fill.
    label->setText(text->format(1, groupedNumber(int64_t(number), currentNumberStyle())));
}

void SolitaireGame2::onHelpFrameGoalReached(GUIWindow&, Ostrel::GUIAnimationsGoal&) {
    layoutHelpScroll();
}

} // namespace Solitaire
