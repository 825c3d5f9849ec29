#pragma once
// The story reader on arbitrary file contents: scenes, templates and elements
// are read, every scene is played step by step on frames and clicks with its
// elements placed, and the command records are carried out against a game
// that records nothing. Animation files named by the input
// are left out: the fuzzer reads no other files.

#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"
#include "progress/story/StoryCommand.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryPartPart.h"

namespace ostrelfuzz {

class QuietStoryGame : public Solitaire::StoryGameHooks {
public:
    void openMenu(const std::wstring&) override {}
    void showTutorial(const std::wstring&) override {}
    bool startMinigame(const std::wstring& name) override { return name == L"MINIGAME_0"; }
    int32_t startCampaignLevel(int32_t, int32_t, bool) override { return 1; }
    void getNextLevel(int32_t& chapter, int32_t& level) override { chapter = level = 0; }
    void setNextLevel(int32_t, int32_t) override {}
    void showLevelTutorials() override {}
};

inline int storyReader(const uint8_t* data, size_t size) {
    Ostrel::XMLNode root;
    if (!root.load(crt::decodeTextFile(data, size), 1))
        return 0;
    Ostrel::XMLNode reading(root.getName());
    for (Ostrel::XMLNode* child : root.getChildren())
        if (child->getName() != L"ANIMATIONEN_FILE")
            reading.addChild(new Ostrel::XMLNode(*child));

    Solitaire::StoryManager manager;
    manager.load(reading);
    QuietStoryGame game;
    const FRECT window(0.0f, 0.0f, 1024.0f, 768.0f);
    for (Solitaire::StoryPart* scene : manager.getParts()) {
        // Played as the game plays it: the first step at once, then frames
        // and clicks, each moving on by at most one step, until the end.
        scene->rewind();
        bool ended = scene->nextStep(0.0f);
        for (size_t i = 0; !ended && i <= scene->getSteps().size() * 2; ++i) {
            ended = scene->update(0.25f) || scene->handleClick(0.5f, 0.5f);
            for (Solitaire::StoryPartPart* e : scene->getElements())
                e->getDrawRect(window);
        }
        scene->end();
        Solitaire::carryOutStoryCommands(scene->getCommands(), game);
    }
    return 0;
}

} // namespace ostrelfuzz
