/*
 * Reads the command record of a story scene from XML and turns its end into calls on the game.
 * load fills the record, and carryOutStoryCommands later works through it, reaching the game
 * through StoryGameHooks and the achievements through their list. A mini-game is started by a name
 * built from its number; when it is over, finishStoryMinigame takes the same number to record the
 * unlocks.
 */
#include "progress/story/StoryCommand.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "progress/Achivement.h"
#include "progress/Profil.h"
#include "progress/story/StoryReading.h"

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

StoryBlendGui::StoryBlendGui(const XMLNode& node) {
    readStoryText(node, L"GUI_NAME", windowName);
    readStoryText(node, L"GOAL", goal);
    readStoryFloat(node, L"SPEED", speed);
}

// Achievements and blends are appended, so loading twice into one record would list them twice.
void StoryCommand::load(const XMLNode& node) {
    readStoryText(node, L"ON_START_MENU", startMenu);
    readStoryText(node, L"ON_END_MENU", endMenu);
    readStoryFlag(node, L"START_NEXT_LEVEL", startNextLevel);
    readStoryFlag(node, L"START_LEVEL", startLevel);
    readStoryInt(node, L"LEVEL", level);
    readStoryInt(node, L"CHAPTER", chapter);
    readStoryText(node, L"TUTORIAL", tutorial);
    readStoryFlag(node, L"START_TUTORIAL", startTutorial);
    // Remembered because the default is -1 as well: the checks below can then tell a missing
    // number from a negative one.
    const bool numbered = readStoryInt(node, L"MINIGAME", minigame);
    readStoryFlag(node, L"START_MINIGAME", startMinigame);
    appendStoryTextItems(node.findChild(L"GEBAEUDE"), buildings);
    readStoryFlag(node, L"BUILD_GEBAEUDE", build);
    readStoryFlag(node, L"BUILD_GEBAEUDE_AT_END", buildAtEnd);
    for (const XMLNode* child : node.getChildren()) {
        if (child->getName() == L"BLEND_GUI") {
            blendGui.emplace_back(*child);
        } else if (child->getName() == L"ACHIVEMENT") {
            const XMLAttribute* name = child->findAttribute(L"ACHIVEMENT");
            const XMLAttribute* inc = child->findAttribute(L"INC_ACHIVEMENT");
            // An entry with only one of the two attributes is skipped.
            if (name && inc)
                achievements.push_back({name->getValue(), inc->asFloat()});
        }
    }
    if (startMinigame && !numbered) {
        Ostrel::logError(L"story: a scene starts a mini-game without naming one (\"MINIGAME\"); it starts none");
        minigame = -1;
    } else if (startMinigame && minigame < 0) {
        // The negative number stays in the record; startsMinigame tests for it and refuses.
        Ostrel::logError(L"story: the mini-game number " + std::to_wstring(minigame) +
                         L" is not one; the scene starts no mini-game");
    }
}

std::wstring StoryCommand::minigameName() const {
    return L"MINIGAME_" + std::to_wstring(minigame);
}

bool carryOutStoryCommands(const StoryCommand& k, StoryGameHooks& game) {
    // Increments add to the present value: 2 with an increment of 1 is set to 3. Unknown names are
    // passed over.
    for (const StoryAchievementIncrement& inc : k.achievements)
        if (Achivement* a = AchivementList::instance()->find(inc.name))
            a->setValue(a->getValue() + inc.increment);
    if (!k.endMenu.empty())
        game.openMenu(k.endMenu);
    // When the next level is to start, the strip waits until that start has reported 1.
    if (k.startTutorial && !k.startNextLevel)
        game.showTutorial(k.tutorial);
    if (k.startsMinigame()) {
        const std::wstring name = k.minigameName();
        if (!game.startMinigame(name)) {
            // A misspelt mini-game must not count as played: no unlock, no
            // chapter; the player goes back to the level selection.
            Ostrel::logError(L"story: there is no mini-game \"" + name + L"\"; nothing is unlocked");
            game.openMenu(L"LEVELAUSWAHLMENU");
        }
    }
    int32_t result = 0;
    // A level named by the scene takes precedence over the next level. It is made the next level
    // before it starts, so both agree.
    if (k.startLevel) {
        game.setNextLevel(k.chapter, k.level);
        result = game.startCampaignLevel(k.chapter, k.level, !k.startTutorial);
    } else if (k.startNextLevel) {
        int32_t chapter = 0, level = 0;
        game.getNextLevel(chapter, level);
        result = game.startCampaignLevel(chapter, level, !k.startTutorial);
    } else {
        return true;
    }
    // Without a tutorial, results 0 and 1 both return true; only 2 returns false. With one, 0 and
    // 2 end here as well, so no strip appears over a level that did not start.
    if (!k.startTutorial || result != 1)
        return result != 2;
    // The level was started with its tutorials held back, so they are caught up on here, after the
    // story's own strip.
    game.showTutorial(k.tutorial);
    game.showLevelTutorials();
    return true;
}

// Without a profile nothing happens, not even the menu change.
void finishStoryMinigame(Profil* profile, int32_t number, StoryGameHooks& game) {
    if (!profile)
        return;
    if (number < 0) {
        Ostrel::logError(L"story: a mini-game without a number ended; nothing is unlocked");
        game.openMenu(L"LEVELAUSWAHLMENU");
        return;
    }
    // Number 3 adds "MINIGAME_3_FINISHED" and passes 3 to unlockChapter. The check above keeps a
    // negative number from becoming a huge unsigned one in the cast.
    profile->addUnlock(L"MINIGAME_" + std::to_wstring(number) + L"_FINISHED", false);
    profile->unlockChapter(uint32_t(number));
    game.openMenu(L"LEVELAUSWAHLMENU");
}

} // namespace Solitaire
