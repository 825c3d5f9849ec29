#pragma once
// The game's running story scene: started when a campaign level starts or
// the level selection opens, fed with real frame times and the clicks into
// the story picture window, drawn in that window, and ended the same way
// whichever way the player leaves it: post unlocks, the frame closed,
// post-post unlocks, then the scene's commands.

#include "core/FRect.h"

#include <cstdint>

namespace Ostrel {
class GUIWindow;
}

namespace Solitaire {

class Profil;
class StoryGameHooks;
class StoryManager;
class StoryPart;
struct StoryCommand;

class StoryPlayback {
public:
    StoryPlayback(StoryManager& manager, StoryGameHooks& game);
    StoryPlayback(const StoryPlayback&) = delete;
    StoryPlayback& operator=(const StoryPlayback&) = delete;

    // True when a scene runs after the call: one already running, or the
    // due scene of the active profile started now (its start menu opened,
    // its frame shown). A call from inside its own start starts nothing.
    bool startIfDue();
    // The real frame time in seconds (it runs on while the game is paused).
    void update(const float& dt);
    // A click on the story picture at (x, y) in the window's unit square.
    void click(float x, float y);
    // A click at the pixel (x, y) with the story picture window at `picture`
    // (pixels; the screen when there is no such window). A window of no
    // width or height takes no clicks.
    void clickAt(const FRECT& picture, float x, float y);
    // A click on the window that ends the scene at once ("T_END_STORY_CLICK").
    void clickEnd();
    // In the after-draw of the story picture window.
    void draw(Ostrel::GUIWindow& window);
    // Ends the running scene and carries out its commands. False only when a
    // level start among them started another scene instead.
    bool endPart();

    StoryPart* getRunningPart() const { return m_running; }
    bool isRunning() const { return m_running != nullptr; }

private:
    static Profil* activeProfile();

    StoryManager& m_manager;
    StoryGameHooks& m_game;
    StoryPart* m_running = nullptr;
    const StoryCommand* m_commands = nullptr;
    bool m_starting = false;
};

} // namespace Solitaire
