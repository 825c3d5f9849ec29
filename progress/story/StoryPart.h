#pragma once
// One story scene: its steps, its elements (drawn in list order), the unlock
// names that make it due and that it grants, and its command record.

#include "core/NamedObject.h"
#include "progress/story/StoryCommand.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class GUIWindow;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class Profil;
class StoryColor;
class StoryManager;
class StoryPartPart;
class StoryPosition;

// What one step does to every element of one name.
struct StorySwitchAction {
    StorySwitchAction() = default;
    explicit StorySwitchAction(const Ostrel::XMLNode& node);

    std::wstring elementName; // "PART_PART_NAME"
    int32_t drawRect = -1;    // "USE_DRAW_RECT"
    int32_t texRect = -1;     // "USE_TEX_RECT"
    int32_t color = -1;       // "USE_COLOR"
    bool visible = true;
    float speed = 0.0f; // 0 or less jumps
    float overshootPercent = 0.0f;
    float overshootTime = 0.0f;
    bool startEmitter = false;
    bool stopEmitter = false;
    bool startSounds = false;
    bool stopSounds = false;
    bool stopStdMusic = false;
    bool startStdMusic = false;
    bool startMusic = false;
    bool stopMusic = false;
};

// Mode bits of a step.
constexpr int32_t STORY_SWITCH_TIMER = 1;
constexpr int32_t STORY_SWITCH_CLICK = 2;

struct StorySwitch {
    StorySwitch() = default;
    explicit StorySwitch(const Ostrel::XMLNode& node);

    int32_t mode = STORY_SWITCH_CLICK; // "SWITCH_AT"
    float timer = 1.0f;                // "TIMER", seconds of scene time
    std::vector<StorySwitchAction> actions;
    std::wstring sound; // "PLAY_SOUND"
};

class StoryPart : public Ostrel::NamedObject {
public:
    // A "STORY_PART" entry; element templates come from `manager`, and its
    // music signals carry the scene's music requests (null: no templates,
    // music requests go nowhere).
    StoryPart(Ostrel::XMLNode& node, StoryManager* manager);
    ~StoryPart() override;
    StoryPart(const StoryPart&) = delete;
    StoryPart& operator=(const StoryPart&) = delete;

    // "TYPE" "CATMULL" (exactly) gives a wobbling key, anything else a plain
    // one; the caller owns the result.
    static StoryPosition* createPositionCurve(const Ostrel::XMLNode& node);
    static StoryColor* createColorCurve(const Ostrel::XMLNode& node);

    // The first element of exactly that name, or null.
    StoryPartPart* findElement(const std::wstring& name) const;

    const StoryCommand& getCommands() const { return m_commands; }
    const std::vector<StorySwitch>& getSteps() const { return m_steps; }
    const std::vector<StoryPartPart*>& getElements() const { return m_elements; }
    const std::vector<std::wstring>& getNeededUnlocks() const { return m_neededUnlocks; }
    const std::vector<std::wstring>& getPostPostUnlocks() const { return m_postPostUnlocks; }
    const std::vector<std::wstring>& getTmpPostPostUnlocks() const { return m_tmpPostPostUnlocks; }
    const std::vector<std::wstring>& getPostUnlocks() const { return m_postUnlocks; }
    const std::vector<std::wstring>& getTmpPostUnlocks() const { return m_tmpPostUnlocks; }
    const std::vector<std::wstring>& getPreUnlocks() const { return m_preUnlocks; }
    const std::vector<std::wstring>& getTmpPreUnlocks() const { return m_tmpPreUnlocks; }
    const std::wstring& getSkipName() const { return m_skipName; }
    bool isPlayedMarkTemporary() const { return m_playedMarkTemporary; }
    float getSpeedFactor() const { return m_speedFactor; }

    int32_t getCurrentStep() const { return m_currentStep; }
    float getStepTimer() const { return m_stepTimer; }

    // ---- playback: everything on the game's thread ----
    // Before the first step again.
    void rewind();
    // Goes to the next step, its blends at `speedFactor` times their speed
    // (0 jumps); true when there was no next step and the scene ended.
    bool nextStep(const float& speedFactor);
    // A click at (x, y) in the story picture window's unit square: the skip
    // element under it ends the scene, else a click step moves on. True when
    // the scene ended.
    bool handleClick(float x, float y);
    // Real frame time in seconds; true when a timed step change ended the scene.
    bool update(const float& dt);
    // Stops the elements' sounds and the story music, switches the screen
    // music back on.
    void end();
    // Every element in list order, later ones on top.
    void draw(Ostrel::GUIWindow& window);
    // Permanent names first, then temporary ones; a null profile gets nothing.
    void applyPreUnlocks(Profil* profile) const;
    void applyPostUnlocks(Profil* profile) const;
    void applyPostPostUnlocks(Profil* profile) const;

private:
    // Gives every element its "RELATIV_TO" parent; a link that would close a
    // loop is dropped with a log line, so placement always ends.
    void linkParents();

    StoryManager* m_manager = nullptr;
    StoryCommand m_commands;
    std::vector<StorySwitch> m_steps;
    std::vector<StoryPartPart*> m_elements;
    int32_t m_currentStep = -1;
    float m_stepTimer = 0.0f;
    std::vector<std::wstring> m_neededUnlocks;
    std::vector<std::wstring> m_postPostUnlocks;
    std::vector<std::wstring> m_tmpPostPostUnlocks;
    std::vector<std::wstring> m_postUnlocks;
    std::vector<std::wstring> m_tmpPostUnlocks;
    std::vector<std::wstring> m_preUnlocks;
    std::vector<std::wstring> m_tmpPreUnlocks;
    std::wstring m_skipName;
    bool m_playedMarkTemporary = false;
    float m_speedFactor = 1.0f;
};

} // namespace Solitaire
