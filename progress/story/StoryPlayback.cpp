#include "progress/story/StoryPlayback.h"

#include "progress/Profil.h"
#include "progress/story/StoryCommand.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"

namespace Solitaire {

StoryPlayback::StoryPlayback(StoryManager& manager, StoryGameHooks& game) : m_manager(manager), m_game(game) {}

Profil* StoryPlayback::activeProfile() {
    return ProfilManager::instance()->getActiveProfil();
}

bool StoryPlayback::startIfDue() {
    // Opening the start menu runs the menu reactions, which ask again.
    if (m_starting)
        return false;
    if (m_running)
        return true;
    m_starting = true;
    StoryPart* due = m_manager.findDuePart(activeProfile());
    if (!due) {
        m_running = nullptr;
        m_commands = nullptr;
        m_starting = false;
        return false;
    }
    m_running = due;
    m_commands = &due->getCommands();
    if (!m_commands->startMenu.empty())
        m_game.openMenu(m_commands->startMenu);
    m_game.showStoryFrame();
    m_starting = false;
    return true;
}

void StoryPlayback::update(const float& dt) {
    if (m_running && m_running->update(dt))
        endPart();
}

void StoryPlayback::click(float x, float y) {
    if (m_running && m_running->handleClick(x, y))
        endPart();
}

void StoryPlayback::clickAt(const FRECT& picture, float x, float y) {
    const float w = picture.right - picture.left;
    const float h = picture.bottom - picture.top;
    if (!(w > 0.0f && h > 0.0f))
        return;
    click((x - picture.left) / w, (y - picture.top) / h);
}

void StoryPlayback::clickEnd() {
    if (!m_running)
        return;
    // The scene's own end stops its sounds and story music and gives the
    // screen music back; leaving through this window must do the same.
    m_running->end();
    endPart();
}

void StoryPlayback::draw(Ostrel::GUIWindow& window) {
    if (m_running)
        m_running->draw(window);
}

bool StoryPlayback::endPart() {
    StoryPart* scene = m_running;
    const StoryCommand* commands = m_commands;
    if (scene)
        scene->applyPostUnlocks(activeProfile());
    m_running = nullptr;
    m_commands = nullptr;
    // Closing the frame steps the menus back; their reactions may start the
    // next due scene now, unless this scene hands over to a mini-game: the
    // next scene waits until the player is back on the map (a scene started
    // under the mini-game would be lost, and its own mini-game with it).
    m_starting = commands && commands->startsMinigame();
    m_game.closeStoryFrame();
    m_starting = false;
    if (scene)
        scene->applyPostPostUnlocks(activeProfile());
    if (!commands)
        return true;
    return carryOutStoryCommands(*commands, m_game);
}

} // namespace Solitaire
