// The game's side of the story scenes, of the mini-games between chapters
// and of the music. A scene is found when a campaign level starts or the
// campaign map opens, plays in the story frame (the strip "STORY" over the
// tutorial menu) on real frame time and clicks, and ends the same way
// whichever way the player leaves it; its commands then run through
// StoryLink. The music follows the screen kind the menu reactions set and
// gives way to a scene's own piece while the scene asks for it.

#include "game/SolitaireGame2.h"

#include "cards/rules/Kartenmanager.h"
#include "core/Logger.h"
#include "engine/OstrelEngine.h"
#include "game/GameMusic.h"
#include "game/MyGlobals.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "minigames/MinispielManager.h"
#include "progress/Profil.h"
#include "progress/SolitaireManager.h"
#include "progress/SolTutorialManager.h"
#include "progress/story/StoryCommand.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryPlayback.h"

#include <cwchar>

namespace Solitaire {

namespace {

// The number of a mini-game named "MINIGAME_<n>"; -1 for any other name.
int32_t minigameNumber(const std::wstring& name) {
    const std::wstring prefix = L"MINIGAME_";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::wstring digits = name.substr(prefix.size());
    if (digits.find_first_not_of(L"0123456789") != std::wstring::npos || digits.size() > 9)
        return -1;
    return int32_t(std::wcstol(digits.c_str(), nullptr, 10));
}

} // namespace

class SolitaireGame2::StoryLink : public StoryGameHooks {
public:
    explicit StoryLink(SolitaireGame2& game) : m_game(game) {}

    void openMenu(const std::wstring& name) override {
        if (!name.empty())
            m_game.m_menus->activateMenu(name, -1.0);
    }

    void showTutorial(const std::wstring& name) override {
        SolTutorialManager::instance()->showTutorial(name, false);
    }

    bool startMinigame(const std::wstring& name) override {
        m_game.m_minigameNumber = minigameNumber(name);
        Minispiel* minigame = m_game.m_minigames ? m_game.m_minigames->findByName(name) : nullptr;
        if (!minigame) {
            // A mini-game the data do not have counts as played, so the
            // campaign never stalls on it; the log says which one was missing.
            Ostrel::logError(L"There is no mini-game \"" + name +
                             L"\"; it counts as played and the next chapter opens.");
            m_game.finishMinispiel();
            return true;
        }
        m_game.m_minigames->setActiveGame(minigame);
        activateMenu(L"MINIGAMEMENU");
        return true;
    }

    int32_t startCampaignLevel(int32_t chapter, int32_t level, bool showTutorial) override {
        if (chapter < 0 || level < 0) {
            Ostrel::logError(L"A story scene asks for campaign level " + std::to_wstring(chapter) + L"/" +
                             std::to_wstring(level) + L", which does not exist; no level starts.");
            return 0;
        }
        return m_game.startCampaignLevel(uint32_t(chapter), uint32_t(level), showTutorial);
    }

    void getNextLevel(int32_t& chapter, int32_t& level) override {
        chapter = m_game.m_nextChapter;
        level = m_game.m_nextLevel;
    }

    void setNextLevel(int32_t chapter, int32_t level) override {
        m_game.m_nextChapter = chapter;
        m_game.m_nextLevel = level;
    }

    void showLevelTutorials() override {
        m_game.m_catalogue->showVariantTutorial(false);
        m_game.m_cards->reportLockedCards();
    }

    void showStoryFrame() override { SolTutorialManager::instance()->showTutorial(L"STORY", true); }

    void closeStoryFrame() override { m_game.closeStrip(); }

private:
    SolitaireGame2& m_game;
};

void SolitaireGame2::StoryLinkDeleter::operator()(StoryLink* link) const {
    delete link;
}

// --- set-up ------------------------------------------------------------------

void SolitaireGame2::setUpStory() {
    m_storyLink.reset(new StoryLink(*this));
    m_storyPlayback = std::make_unique<StoryPlayback>(*m_story, *m_storyLink);
    m_minigames = MinispielManager::getInstance();
    m_minigames->sigFinished.connect(this, &SolitaireGame2::onMinispielFinished);
    m_minigames->sigCancelled.connect(this, &SolitaireGame2::onMinispielCancelled);
}

void SolitaireGame2::setUpMusic() {
    m_music = std::make_unique<GameMusic>(m_engine->getSoundInterface(), m_globals);
    m_music->start();
}

void SolitaireGame2::syncRunningStoryPart() {
    m_runningStoryPart = m_storyPlayback ? m_storyPlayback->getRunningPart() : nullptr;
}

// --- story scenes ------------------------------------------------------------

bool SolitaireGame2::startStoryPartIfDue() {
    if (!m_storyPlayback)
        return false;
    const bool running = m_storyPlayback->startIfDue();
    syncRunningStoryPart();
    return running;
}

void SolitaireGame2::handleStoryClick(float u, float v) {
    if (!m_storyPlayback)
        return;
    m_storyPlayback->click(u, v);
    syncRunningStoryPart();
}

bool SolitaireGame2::endStoryPart() {
    // Without a scene there is nothing to end, and no strip of another
    // screen to close.
    if (!m_storyPlayback || !m_storyPlayback->isRunning())
        return true;
    const bool result = m_storyPlayback->endPart();
    syncRunningStoryPart();
    return result;
}

void SolitaireGame2::skipStoryPart() {
    if (!m_storyPlayback || !m_storyPlayback->isRunning())
        return;
    m_storyPlayback->clickEnd();
    syncRunningStoryPart();
}

void SolitaireGame2::updateStory(const double& realDt) {
    if (!m_storyPlayback || !m_storyPlayback->isRunning())
        return;
    m_storyPlayback->update(float(realDt));
    syncRunningStoryPart();
}

void SolitaireGame2::afterDrawStoryPicture(Ostrel::GUIWindow& window, const bool& visible) {
    if (visible && m_storyPlayback)
        m_storyPlayback->draw(window);
}

// --- mini-games --------------------------------------------------------------

void SolitaireGame2::onMinispielFinished(Minispiel&, const float&, const bool&) {
    finishMinispiel();
}

void SolitaireGame2::onMinispielCancelled(Minispiel&) {
    finishMinispiel();
}

void SolitaireGame2::finishMinispiel() {
    if (!m_storyLink || !m_profiles->getActiveProfil())
        return;
    // A mini-game counts once: an end reported again records nothing.
    const int32_t number = m_minigameNumber;
    m_minigameNumber = -1;
    finishStoryMinigame(m_profiles->getActiveProfil(), number, *m_storyLink);
    // Written at once, as after a card game: the next start must not play
    // the scene and the mini-game again.
    saveProfiles();
}

// --- music -------------------------------------------------------------------

void SolitaireGame2::updateMusic(const bool& restart) {
    if (!m_music)
        return;
    m_music->setKind(m_musicKind < 0 ? GameMusic::kMenuMusic : uint32_t(m_musicKind));
    m_music->updateMusic(restart);
}

void SolitaireGame2::checkMusicEnd(const double& dt) {
    if (m_music)
        m_music->checkMusicEnd(float(dt));
}

void SolitaireGame2::stopMusic() {
    if (m_music)
        m_music->stopMusic();
}

void SolitaireGame2::onStoryStartMusic(const std::wstring& cue) {
    if (m_music)
        m_music->onStoryStartMusic(cue);
}

void SolitaireGame2::onStoryStopMusic() {
    if (m_music)
        m_music->onStoryStopMusic();
}

void SolitaireGame2::onStoryStartStdMusic() {
    if (m_music)
        m_music->onStoryStartStdMusic();
}

void SolitaireGame2::onStoryStopStdMusic() {
    if (m_music)
        m_music->onStoryStopStdMusic();
}

} // namespace Solitaire
