#pragma once
// The command record of a story scene ("START_END_PARAM"): what the game
// does when the scene starts (a menu) and when it ends (achievements, a menu,
// a tutorial strip, a mini-game, a campaign level). The story only reads and
// holds it; the game carries it out through StoryGameHooks.

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

class Profil;

struct StoryAchievementIncrement {
    std::wstring name;     // "ACHIVEMENT"
    float increment = 0.0f; // "INC_ACHIVEMENT"
};

// A window blend named by a scene; kept with the record, nothing acts on it.
struct StoryBlendGui {
    StoryBlendGui() = default;
    explicit StoryBlendGui(const Ostrel::XMLNode& node);

    std::wstring windowName; // "GUI_NAME"
    std::wstring goal;       // "GOAL"
    float speed = -1.0f;     // "SPEED"
};

struct StoryCommand {
    // Reads the keys present; a mini-game asked for without a number is a
    // data fault, logged, and the record then starts none.
    void load(const Ostrel::XMLNode& node);

    // True when the record names a mini-game it can start.
    bool startsMinigame() const { return startMinigame && minigame >= 0; }
    // "MINIGAME_" and the number.
    std::wstring minigameName() const;

    std::wstring startMenu; // "ON_START_MENU"
    std::wstring endMenu;   // "ON_END_MENU"
    bool startNextLevel = false;
    bool startLevel = false;
    int32_t chapter = 0;
    int32_t level = 0;
    std::wstring tutorial;
    bool startTutorial = false;
    // No mini-game until the data names one: a record that asks for a
    // mini-game without "MINIGAME" must not start or unlock anything.
    int32_t minigame = -1;
    bool startMinigame = false;
    std::vector<std::wstring> buildings; // "GEBAEUDE", kept only
    bool build = false;                  // kept only
    bool buildAtEnd = false;             // kept only
    std::vector<StoryAchievementIncrement> achievements;
    std::vector<StoryBlendGui> blendGui; // kept only
};

// What carrying out a scene's commands needs of the game; the game object
// fills it when it takes over the story.
class StoryGameHooks {
public:
    virtual ~StoryGameHooks() = default;
    // At the menu's own speed; an unknown name does nothing.
    virtual void openMenu(const std::wstring& name) = 0;
    virtual void showTutorial(const std::wstring& name) = 0;
    // Makes the mini-game active and opens its screen; false when there is
    // no mini-game of that name.
    virtual bool startMinigame(const std::wstring& name) = 0;
    // 0 not started, 1 started, 2 a story scene started in its place.
    virtual int32_t startCampaignLevel(int32_t chapter, int32_t level, bool showTutorial) = 0;
    virtual void getNextLevel(int32_t& chapter, int32_t& level) = 0;
    virtual void setNextLevel(int32_t chapter, int32_t level) = 0;
    // The variant's own tutorial and the report of locked cards that a level
    // start without tutorials left out.
    virtual void showLevelTutorials() = 0;
    // The frame a scene is shown in (the tutorial strip "STORY", shown
    // whatever the profile has seen) and its closing, which steps the menus
    // back; a game without one shows the scene as it is.
    virtual void showStoryFrame() {}
    virtual void closeStoryFrame() {}
};

// Carries out the end of a scene's commands, in this order: achievement
// increments, the end menu, the tutorial strip, the mini-game, the level.
// False only when a level start played a story scene instead (result 2).
bool carryOutStoryCommands(const StoryCommand& command, StoryGameHooks& game);

// A mini-game was played (solved, skipped or cancelled): "MINIGAME_<n>_FINISHED"
// and the chapter after chapter n for the profile, then the level selection.
// A negative number records nothing.
void finishStoryMinigame(Profil* profile, int32_t number, StoryGameHooks& game);

} // namespace Solitaire
