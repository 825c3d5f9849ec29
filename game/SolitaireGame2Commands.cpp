// Button commands: every window's left click arrives here and is turned into
// a game command by the window's NAME. Plain screen changes are the menu
// links' work; this is what needs game logic.

#include "game/SolitaireGame2.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/ScoreStyle.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/StyleManager.h"
#include "core/Utilities.h"
#include "core/Logger.h"
#include "core/files/AppInfo.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/input/InputState.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/win32/Shell.h"
#include "progress/Achivement.h"
#include "progress/ExtendedTutorial.h"
#include "progress/Highscore.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"

#include <cwctype>
#include <string_view>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

// Step counts of -2^29 and 2^29 - 1, far more than a game has moves, so stepUndo asks for the
// whole way back or forward without knowing how long it is.
constexpr int32_t kUndoToStart = -536870912;
constexpr int32_t kRedoToEnd = 536870911;

Ostrel::LanguageManager* commandTexts() {
    return Ostrel::OstrelEngine::getInstance()->getLanguageManager();
}

// The label of a window that is a label, or the label of a button.
Ostrel::GUILabel* commandLabelOf(GUIWindow* window) {
    // A null window fails both casts and gives null, so the result of a failed bindWindow can be
    // passed in directly.
    if (auto* label = dynamic_cast<Ostrel::GUILabel*>(window))
        return label;
    if (auto* button = dynamic_cast<Ostrel::GUIButton*>(window))
        return button->getLabel();
    return nullptr;
}

// The style's cue is used whenever a style exists, even if it is empty, and an empty cue means
// silence. The ScoreStyle default applies only when there is no style at all.
void playStyleCue(uint32_t slot) {
    const GameStyle* style = StyleManager::instance().getGameStyle();
    const std::wstring cue = style ? style->getCue(slot) : std::wstring(ScoreStyle::defaultCue(slot));
    if (!cue.empty())
        Kartenmanager::instance().playSoundCue(cue);
}

} // namespace

void SolitaireGame2::activateMenu(const wchar_t* name) {
    Ostrel::GUIMenuManagerN::getInstance()->activateMenu(name, -1.0);
}

// Adds one to the stored value, so 4 becomes 5. A name the achievement list does not know is
// ignored, which lets callers count without checking.
void SolitaireGame2::countAchivement(const wchar_t* name) {
    if (Achivement* a = AchivementList::instance()->find(name))
        a->setValue(a->getValue() + 1.0f);
}

// The player is told of a failed save once, not at each attempt. The next save that works clears
// the mark, so a later failure is reported again.
void SolitaireGame2::saveProfiles() {
    if (ProfilManager::instance()->save()) {
        m_saveFailureTold = false;
        return;
    }
    if (!m_saveFailureTold) {
        m_saveFailureTold = true;
        queueNotice(L"WARNUNG_NICHT_GESPEICHERT");
    }
}

// The text is put into the label before the warning menu opens, so the menu does not come up with
// the previous message.
void SolitaireGame2::showNotice(const wchar_t* textId) {
    if (Ostrel::GUILabel* text = bindWindow(L"W_Text", kLabel))
        text->setTextId(textId);
    activateMenu(L"WARNINGMENU");
}

void SolitaireGame2::tellProfilFileTrouble() {
    if (m_fileTroubleTold)
        return;
    // Set before the state is read, so the question is asked once, whatever the answer was.
    m_fileTroubleTold = true;
    switch (ProfilManager::instance()->getFileTrouble()) {
    case ProfilFileTrouble::restored:
        queueNotice(L"WARNUNG_PROFIL_WIEDERHERGESTELLT");
        break;
    case ProfilFileTrouble::damaged:
        queueNotice(L"WARNUNG_PROFIL_BESCHAEDIGT");
        break;
    case ProfilFileTrouble::none:
        break;
    }
}

// Keeps letters A to Z, digits, underscore and hyphen of the last path part: "pics/My Sea.png"
// becomes "MySeapng". The dot goes too, so the caller adds the extension. The result may be empty,
// which exportWallpaper checks.
std::wstring SolitaireGame2::wallpaperFileName(const std::wstring& userId) {
    // Only the last path component, and of it only plain characters: the
    // name comes from data and must not lead the file out of the user folder.
    const size_t slash = userId.find_last_of(L"\\/");
    const std::wstring base = slash == std::wstring::npos ? userId : userId.substr(slash + 1);
    std::wstring out;
    for (wchar_t c : base) {
        const bool plain = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                           c == L'_' || c == L'-';
        if (plain)
            out += c;
    }
    return out;
}

// The order of the stages matters: the scripted tutorial may refuse the click, then a running
// story or the other tutorials get it, and only then is the name compared with the commands. The
// first matching name in the chain wins.
void SolitaireGame2::onButtonClicked(GUIWindow& window) {
    const std::wstring name = window.getName();
    // A running hands-on tutorial may forbid the button, and may move on with it.
    ExtendedTutorialList* scripted = ExtendedTutorialList::instance();
    if (!scripted->isButtonAllowed(name))
        return;
    // Told before the command runs, so the tutorial has seen the click even when the command below
    // returns early.
    scripted->onButtonClicked(name);

    // While a story part runs, tutorialsTakeClick is not asked. The click also continues to the
    // commands below, unlike one the tutorials have taken.
    if (m_runningStoryPart) {
        if (name == L"T_STORY_CLICK") {
            // Without a story picture the whole screen serves as the click area, so the division
            // below still has a rectangle to work with.
            FRECT r = m_storyPicture ? m_storyPicture->getRect() : FRECT{};
            if (!m_storyPicture) {
                Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
                r = FRECT{0.0f, 0.0f, float(d3d ? d3d->getWidth() : 0), float(d3d ? d3d->getHeight() : 0)};
            }
            const Ostrel::MouseState& mouse =
                Ostrel::DirectInputInterface::getInstance()->getInputState()->m_mouseState;
            const float w = r.right - r.left, h = r.bottom - r.top;
            // The position is passed relative to the picture: left 200, width 800 and mouse x 600
            // give 0.5. An empty area is skipped because the division would have no meaning.
            if (w > 0.0f && h > 0.0f)
                handleStoryClick((mouse.m_pixelX - r.left) / w, (mouse.m_pixelY - r.top) / h);
        } else if (name == L"T_END_STORY_CLICK") {
            skipStoryPart();
        }
    } else if (tutorialsTakeClick(window)) {
        return;
    }

    // Matches the word anywhere in the name and does not return, so such a window can still carry
    // one of the commands below.
    if (name.find(L"WALLPAPER") != std::wstring::npos)
        exportWallpaper(window);

    SolitaireManager* catalogue = SolitaireManager::instance();
    ProfilManager* profiles = ProfilManager::instance();
    if (name == L"FG_StartButton" || name == L"FG_Preview") {
        // The game chosen on the free-play screen, not the campaign level
        // played last, which left its selection in the catalogue.
        if (catalogue->isStoryCategory() && catalogue->getMarkedCategory() && catalogue->getMarkedGame() &&
            catalogue->getMarkedVariant())
            catalogue->setCurrent(catalogue->getMarkedCategory(), catalogue->getMarkedGame(),
                                  catalogue->getMarkedVariant());
        startGame(true, false, std::wstring(), true, true);
    } else if (name == L"FG_HIGHSCORES") {
        // The best list of the game chosen on the free-play screen.
        if (!catalogue->getMarkedCategory() || !catalogue->getMarkedGame() || !catalogue->getMarkedVariant())
            return;
        catalogue->setCurrent(catalogue->getMarkedCategory(), catalogue->getMarkedGame(),
                              catalogue->getMarkedVariant());
        // Free-play mode is needed on the list screen: onHighscoreEntryClicked ignores clicks
        // while m_storyGame is set.
        m_storyGame = false;
        activateMenu(L"STATISTIKENGAMEMENU");
    } else if (name == L"A_HIGHSCORES") {
        // The best list of the free game just finished.
        activateMenu(L"STATISTIKENGAMEMENU");
    } else if (name == L"HSE_COPYSEED") {
        // Only with an entry chosen on the highscore list.
        if (!m_editedHighscore)
            return;
        m_seedText.clear();
        // The entry's m_gameName is the seed; HSE_SPIELEN below starts a game from the same
        // string.
        if (Ostrel::GUILabel* seed = commandLabelOf(bindWindow(L"FG_SEED")))
            seed->setText(m_editedHighscore->m_gameName);
        activateMenu(L"STATISTIKENGAMEMENU");
    } else if (name == L"HSE_DELETE") {
        // Only with an entry chosen on the highscore list.
        if (!m_editedHighscore)
            return;
        SolVariant* variant = catalogue->getCurrentVariant();
        if (variant) {
            auto& list = variant->m_highscores;
            for (auto it = list.begin(); it != list.end(); ++it) {
                // Compared by address, so just the chosen record goes even if another has the same
                // values. The loop must end after the erase, because the iterator is no longer
                // valid.
                if (*it == m_editedHighscore) {
                    list.erase(it);
                    // Gives up the list's reference. The record stays alive through the one taken
                    // in onHighscoreEntryClicked, which is released separately after the loop.
                    m_editedHighscore->release();
                    break;
                }
            }
        }
        m_editedHighscore->release();
        m_editedHighscore = nullptr;
        activateMenu(L"STATISTIKENGAMEMENU");
        // Written at once, as every other change of the player's records is.
        saveProfiles();
    } else if (name == L"HSE_SPIELEN") {
        if (!m_editedHighscore)
            return;
        // A copy, taken before the running game is ended, so the new start does not depend on the
        // entry still being there.
        const std::wstring seed = m_editedHighscore->m_gameName;
        catalogue->endGame(false);
        startGame(false, false, seed, true, true);
    } else if (name == L"I_END_GAME") {
        if (m_endGameButton)
            m_endGameButton->setAnimationGoal(L"AUS");
        Kartenmanager::instance().endGame();
    } else if (name == L"P_NEUSTART" || name == L"A_RESTART") {
        activateMenu(L"INGAMEMENU");
        // Passes m_storyGame on, so a campaign level restarts as a campaign level and a free game
        // as a free one.
        startGame(false, m_storyGame, std::wstring(), true, false);
    } else if (name == L"P_HILFE" || name == L"I_Info") {
        activateMenu(L"INGAMEMENU");
        catalogue->showVariantTutorial(true);
    } else if (name == L"P_ENDE") {
        // Makes leaveEvaluationScreen return to the level selection instead of going on to the
        // next level.
        m_gameAbandoned = true;
        if (m_storyGame)
            activateMenu(L"LEVELAUSWAHLMENU");
        else
            activateMenu(L"FREIESSPIELMENU");
        catalogue->endGame(false);
        saveProfiles();
    } else if (name == L"STG_RESET") {
        // The records reset are the active player's own, as the question says.
        Profil* active = profiles->getActiveProfil();
        if (!active)
            return;
        if (SolVariant* variant = catalogue->getCurrentVariant())
            resetVariantRecords(*variant, active->getName());
        // The rows carry record pointers as user data, which a click reads back, so the list has
        // to be filled again once records have been released.
        fillHighscoreList();
        saveProfiles();
    } else if (name == L"ST_RESET") {
        Profil* active = profiles->getActiveProfil();
        if (!active)
            return;
        // The full reset goes through the variants with the same method as the single one, then
        // clears the default statistics record, which belongs to no single variant in this loop.
        for (SolVariant* variant : catalogue->getAllVariants())
            resetVariantRecords(*variant, active->getName());
        if (Statistik* lifetime = StatistikSet::instance()->getDefault())
            lifetime->reset();
        fillStatisticsScreen();
        saveProfiles();
    } else if (name == L"H_HELP_CREDITS") {
        showHelpPage(-1, 0);
    } else if (name.starts_with(L"H_HELP_S")) {
        int32_t page = 0;
        // The digits start at index 8, the length of H_HELP_S, so H_HELP_S12 gives page 12 and a
        // name without digits gives 0. The limit stops reading at 999999 at the latest, well
        // before int32_t could overflow.
        for (size_t i = 8; i < name.size() && std::iswdigit(name[i]) && page < 100000; ++i)
            page = page * 10 + int32_t(name[i] - L'0');
        showHelpPage(page, 0);
    } else if (name == L"H_PREV" || name == L"H_NEXT") {
        int32_t page = m_helpPage, subPage = m_helpSubPage;
        prepareHelpPages(page, subPage, name == L"H_NEXT");
        showHelpPage(page, subPage);
    } else if (name == L"P_NEUButton") {
        openNewProfilDialog();
    } else if (name == L"P_DELButton") {
        if (Profil* active = profiles->getActiveProfil()) {
            profiles->removeProfil(active);
            saveProfiles();
        }
    } else if (name == L"P_Back") {
        leaveProfilScreen();
    } else if (name == L"NP_CancelButton") {
        // The very first profile must be made.
        if (m_firstProfilPending)
            return;
        if (m_newProfil) {
            // The profile being made has not been added to the manager yet, so cancelling gives up
            // the dialog's own reference and clears the pointer.
            m_newProfil->release();
            m_newProfil = nullptr;
        }
        setTutorialProfil(nullptr);
        activateMenu(L"PROFILMENU");
    } else if (name == L"NP_OKButton") {
        acceptNewProfil();
    } else if (name == L"O_UPDATE") {
        // Only a web address is handed on: whatever else the version
        // information held would be opened or run as it stands.
        const std::wstring& page = Ostrel::AppInfo::getInstance()->getUpdatePage();
        if (win32::isWebAddress(page))
            win32::shellOpen(page);
        else
            Ostrel::logWarning(L"The update page \"" + page + L"\" is not a web address; it is not opened.");
    } else if (name == L"O_Back") {
        leaveOptionsScreen();
    } else if (name == L"ResetStory") {
        if (Profil* active = profiles->getActiveProfil())
            active->resetStory();
    } else if (name == L"H_ResetTut") {
        if (Profil* active = profiles->getActiveProfil())
            active->resetTutorials();
    } else if (name == L"H_Exit") {
        Ostrel::OstrelEngine::getInstance()->quit(0);
    } else if (name == L"US_OK" || name == L"US_CANCEL") {
        Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
        if (d3d) {
            // Both buttons end here, with true for keeping the mode and false for refusing it. The
            // indices are then read back from the mode in force, so leaveOptionsScreen does not
            // see a refused choice as a pending change.
            d3d->confirmDisplayMode(name == L"US_OK");
            if (d3d->getInitParams())
                m_appliedModeIndex = m_chosenModeIndex =
                    d3d->findDisplayModeIndex(d3d->getInitParams()->m_displayMode);
        }
    } else if (name == L"A_BACK" || name == L"A_NEXT") {
        leaveEvaluationScreen();
    } else if (name == L"I_Undo_Start") {
        // Back to the deal as far as the score pays for: a penalty the score
        // cannot cover for every step would otherwise refuse the whole way.
        const int32_t affordable = Kartenmanager::instance().getAffordableUndoSteps();
        // With 7 affordable steps this asks for -7. If the answer is 0 or less, the full way is
        // requested and undo itself decides what is possible.
        stepUndo(affordable > 0 ? -affordable : kUndoToStart, L"UNDOSTART_USED");
    } else if (name == L"I_Undo_Step") {
        stepUndo(-1, nullptr);
    } else if (name == L"I_Redo_Step") {
        stepUndo(1, L"REDO_USED");
    } else if (name == L"I_Redo_End") {
        stepUndo(kRedoToEnd, L"REDOEND_USED");
    } else if (name == L"I_Load") {
        catalogue->loadQuickSave();
    } else if (name == L"I_Save") {
        catalogue->saveQuickSave();
        saveProfiles();
    } else if (name == L"I_Shuffle") {
        Kartenmanager::instance().shuffleCards();
        playStyleCue(ScoreStyle::CUE_MIX);
        countAchivement(L"SHUFFLE_USED");
    } else if (name == L"I_TIPP") {
        resetTipTimer();
        Kartenmanager::instance().showNextHint(false);
        countAchivement(L"TIPP_USED");
    } else if (name == L"LA_CLOSE" || name == L"LA_AuswahlFrame") {
        if (m_levelSelectionPanel)
            m_levelSelectionPanel->blendToAnimationGoal(L"AUS", 1.0, false);
    } else if (name == L"I_Shop") {
        activateMenu(L"SHOPMENU");
    }
}

// Negative steps go back, positive ones forward. When undo reports 0 nothing has moved, so no
// sound is played and no achievement is counted.
void SolitaireGame2::stepUndo(int32_t steps, const wchar_t* extraAchivement) {
    if (Kartenmanager::instance().undo(steps, false) == 0)
        return;
    playStyleCue(ScoreStyle::CUE_UNDO);
    countAchivement(L"UNDO_USED");
    // A name the data counts into the same achievement counts the press once.
    AchivementList* list = AchivementList::instance();
    // The achievements are compared by address. Two unknown names are both null and so count as
    // the same, which skips the second count as well.
    if (extraAchivement && list->find(extraAchivement) != list->find(L"UNDO_USED"))
        countAchivement(extraAchivement);
}

void SolitaireGame2::resetVariantRecords(SolVariant& variant, const std::wstring& player) {
    // The variant's statistics record is the active player's own; the
    // highscore list is shared by every player, so only this player's
    // entries go.
    if (variant.m_statistik)
        variant.m_statistik->reset();
    // The entries to keep are collected in a new list and swapped in at the end, so nothing is
    // erased from the list during the loop. For player A the entries A, B, A leave B.
    std::vector<HighscoreEintrag*> kept;
    for (HighscoreEintrag* entry : variant.m_highscores) {
        if (entry->getName() != player) {
            kept.push_back(entry);
            continue;
        }
        // The edit screen holds a reference of its own, so it is released in addition to the
        // list's below. Clearing the pointer makes the HSE commands return early afterwards.
        if (entry == m_editedHighscore) {
            m_editedHighscore->release();
            m_editedHighscore = nullptr;
        }
        entry->release();
    }
    variant.m_highscores = std::move(kept);
}

void SolitaireGame2::onHighscoreEntryClicked(GUIWindow& entry) {
    if (m_storyGame)
        return;
    activateMenu(L"HIGHSCOREEDITMENU");
    // The entry is held while it is chosen: a reset of the list must not
    // leave the edit screen with a released record.
    auto* chosen = static_cast<HighscoreEintrag*>(entry.getUserData());
    // The new entry is referenced before the old one is released. If the same entry is clicked
    // twice, its count therefore does not reach zero in between.
    if (chosen)
        chosen->addRef();
    if (m_editedHighscore)
        m_editedHighscore->release();
    m_editedHighscore = chosen;
    if (chosen)
        activateMenu(L"HIGHSCOREEDITMENU");
}

// Fills lines greedily with whole path pieces and returns them joined by line breaks. The label
// serves as the measuring device and has its own text again at the end.
std::wstring SolitaireGame2::pathInLines(Ostrel::GUILabel& label, const std::wstring& path) {
    // The label wraps at spaces only: a path has none, and a long one stood
    // cut at both ends. It is broken after its separators instead, each line
    // as long as the label's width allows.
    const FRECT box = label.getRect();
    const float width = box.right - box.left;
    const std::wstring kept = label.getText();
    // Measures by writing the trial line into the label, so font and settings are those used for
    // display. This overwrites the label's text, which is why it was saved above and must be put
    // back.
    const auto fits = [&](const std::wstring& line) {
        label.setText(line);
        RECT r{};
        label.calcTextRect(r);
        return float(r.right - r.left) <= width;
    };
    std::wstring out, line;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find_first_of(L"/\\", start);
        end = end == std::wstring::npos ? path.size() : end + 1;
        const std::wstring piece = path.substr(start, end - start);
        // Breaks only before a piece that no longer fits behind others. A piece wider than the
        // label on its own still gets a line, since an empty line is not broken, and a width of 0
        // turns breaking off.
        if (!line.empty() && width > 0.0f && !fits(line + piece)) {
            out += line + L"\n";
            line.clear();
        }
        line += piece;
        start = end;
    }
    // The last line is still pending when the loop ends and is added without a line break. An
    // empty path gives an empty result.
    out += line;
    label.setText(kept);
    return out;
}

// The window's name finds the texture and its user id gives the file name. Saving comes first; the
// folder and the confirmation screen open only after it has succeeded.
void SolitaireGame2::exportWallpaper(GUIWindow& window) {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    Ostrel::TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
    Ostrel::Texture2D* texture = textures ? textures->getTexture2D(window.getName()) : nullptr;
    if (!texture)
        return;
    const std::wstring base = wallpaperFileName(window.getUserId());
    if (base.empty()) {
        Ostrel::logWarning(L"The wallpaper \"" + window.getName() +
                           L"\" has no usable file name (USER_ID \"" + window.getUserId() +
                           L"\"); it is not saved.");
        return;
    }
    const std::wstring folder = Ostrel::AppInfo::getInstance()->getUserDirectory();
    const std::wstring file = folder + L"\\" + base + L".png";
    if (FAILED(D3DXSaveTextureToFileW(file.c_str(), D3DXIFF_PNG, texture->getD3DTextureRef(), nullptr)))
        return;
    win32::shellOpen(folder);
    if (Ostrel::GUILabel* status = bindWindow(L"EWS_STATUS", kLabel)) {
        // The pattern is fetched by text id, so a second export formats the original text and not
        // the line with the earlier path in it.
        if (Ostrel::Text* t = commandTexts()->getText(status->getTextId()))
            status->setText(t->format(1, pathInLines(*status, Ostrel::shownPath(file))));
    }
    activateMenu(L"EXTRASMENUW_SAVED");
}

// Checks everything before the profile is changed. An early return leaves m_newProfil in place and
// the dialog open, so the player can try another name.
void SolitaireGame2::acceptNewProfil() {
    Ostrel::GUILabel* field = bindWindow(L"NP_ProfilName_LABEL", kLabel);
    ProfilManager* profiles = ProfilManager::instance();
    if (!m_newProfil || !field)
        return;
    const std::wstring typed = field->getText();
    if (profiles->findProfil(typed))
        return;
    std::wstring name = typed;
    // An untouched field still holds the NEUES_PROFIL text; it counts as no name, just like an
    // empty one, and a default is made up.
    if (name.empty() || name == commandTexts()->getString(L"NEUES_PROFIL"))
        makeDefaultProfilName(name);
    // A name picked by default may still be taken by a profile; the dialog stays then.
    if (profiles->findProfil(name))
        return;

    Profil* profil = m_newProfil;
    profil->setName(name);
    // Collects the level window names by chapter and level, in the order of m_levelLabels. The
    // other methods look up results by these same positions, so the nesting must be kept.
    std::vector<std::vector<std::wstring>> campaign;
    for (const auto& chapter : m_levelLabels) {
        std::vector<std::wstring> levels;
        for (GUIWindow* level : chapter)
            levels.push_back(level->getName());
        campaign.push_back(std::move(levels));
    }
    profil->syncCampaign(campaign);
    profiles->addProfil(profil);
    // Cleared without a release, unlike on cancel: the profile now belongs with the manager, and a
    // release here would take away a reference still in use.
    m_newProfil = nullptr;
    profiles->setActiveProfil(profil);
    setTutorialProfil(nullptr);
    if (m_showTutorialBoxes[2] && m_showTutorialBoxes[2]->getButton()) {
        const bool show = m_showTutorialBoxes[2]->getButton()->isChecked();
        profil->setShowTutorials(show);
        // Raised just around the two setChecked calls, to mark these changes as made by the
        // program and not by the player. Box 2, in the dialog, is the source; boxes 0 and 1 follow
        // it.
        m_tutorialBoxGuard = true;
        for (size_t i = 0; i < 2; ++i) {
            if (m_showTutorialBoxes[i] && m_showTutorialBoxes[i]->getButton())
                m_showTutorialBoxes[i]->getButton()->setChecked(show);
        }
        m_tutorialBoxGuard = false;
    }
    saveProfiles();
    // Remembered before the flag is cleared, because the choice of menu below depends on it: the
    // first profile leads to the main menu, a later one back to the profile screen.
    const bool first = m_firstProfilPending;
    m_firstProfilPending = false;
    activateMenu(first ? L"HAUPTMENU" : L"PROFILMENU");
}

// Three cases: with an active profile the main menu opens; with profiles but none active the
// screen stays, so one must be chosen; with none at all a default profile is made.
void SolitaireGame2::leaveProfilScreen() {
    ProfilManager* profiles = ProfilManager::instance();
    if (profiles->getActiveProfil()) {
        activateMenu(L"HAUPTMENU");
        return;
    }
    if (profiles->getProfilCount() != 0)
        return;
    std::wstring name;
    makeDefaultProfilName(name);
    // Added to the manager before it is made active, and saved before the menu changes, so the
    // main menu opens with a usable profile.
    auto* profil = new Profil(name);
    profil->setShowTutorials(true);
    setTutorialBoxes(true);
    profiles->addProfil(profil);
    profiles->setActiveProfil(profil);
    saveProfiles();
    activateMenu(L"HAUPTMENU");
    m_firstProfilPending = false;
}

// Saves first, whichever way leads out. A free game returns to the free-play screen; a campaign
// game goes to the next level if one was opened and the game was not abandoned, otherwise to the
// level selection.
void SolitaireGame2::leaveEvaluationScreen() {
    saveProfiles();
    if (!m_storyGame) {
        activateMenu(L"FREIESSPIELMENU");
    } else if (m_gameAbandoned || !m_nextLevelOpened) {
        activateMenu(L"LEVELAUSWAHLMENU");
    } else {
        // The casts need valid numbers: a -1 would turn into a huge index. The test of
        // m_nextLevelOpened before this is what stands between them.
        const int32_t result = startCampaignLevel(uint32_t(m_nextChapter), uint32_t(m_nextLevel), true);
        if (result == 1) {
            // Result 1 needs the in-game menu, which is activated only if it is not current yet.
            // Result 2 leaves the menus as they are, and other results return to the level
            // selection.
            Ostrel::GUIMenuN* current = Ostrel::GUIMenuManagerN::getInstance()->getCurrentMenu();
            if (!current || current->getName() != L"INGAMEMENU")
                activateMenu(L"INGAMEMENU");
        } else if (result != 2) {
            activateMenu(L"LEVELAUSWAHLMENU");
        }
    }
}

void SolitaireGame2::leaveOptionsScreen() {
    Ostrel::GUIMenuManagerN* menus = Ostrel::GUIMenuManagerN::getInstance();
    // Back past the options and their confirmation screens; the history is
    // finite, so the walk ends when it stops moving.
    for (size_t guard = menus->getHistory().size() + 1; guard > 0; --guard) {
        // The index is noted before the step, because an unchanged index afterwards is the sign
        // that the history has no earlier entry.
        const int32_t before = menus->getHistoryIndex();
        Ostrel::GUIMenuN* reached = menus->stepHistory(-1, -1.0);
        if (!reached || menus->getHistoryIndex() == before)
            break;
        // These three screens are stepped over; the first other menu reached is where the player
        // lands. With a history of main menu, options, warning, the walk from the warning ends at
        // the main menu.
        const std::wstring& n = reached->getName();
        if (n != L"USE_SETTINGS_MENU" && n != L"WARNINGMENU" && n != L"OPTIONENMENU")
            break;
    }
    // Leaving without a changed mode or fullscreen choice ends here, so the display is not reset
    // for nothing.
    if (m_chosenModeIndex == m_appliedModeIndex && m_chosenFullscreen == m_appliedFullscreen)
        return;
    m_appliedFullscreen = m_chosenFullscreen;
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    if (!d3d)
        return;
    const auto& modes = d3d->getDisplayModes();
    // The index may be negative when no mode is chosen, so it is tested before the cast to size_t.
    // Outside the list no mode change is requested.
    if (m_chosenModeIndex >= 0 && size_t(m_chosenModeIndex) < modes.size())
        d3d->changeDisplayMode(modes[size_t(m_chosenModeIndex)], m_chosenFullscreen ? 1 : 0,
                               m_modeChangeFlag);
    // Both indices are read back from the mode the display now reports, so they agree with each
    // other even if the requested mode was not taken.
    if (d3d->getInitParams())
        m_appliedModeIndex = m_chosenModeIndex =
            d3d->findDisplayModeIndex(d3d->getInitParams()->m_displayMode);
}

} // namespace Solitaire
