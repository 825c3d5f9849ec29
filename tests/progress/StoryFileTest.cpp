// The story file: scenes, steps, actions, unlock lists, command records, the
// reading order, and what damaged story data gives.

#include "ProgressTestSupport.h"

#include "core/Logger.h"
#include "progress/story/StoryCommand.h"
#include "progress/story/StoryCurves.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryPartPart.h"

#include <string>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

// Cuts each wide character down to one byte, which is enough for plain ASCII. Use it for failure
// messages and traces, not for values that are compared.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

class StoryFileTest : public progresstest::ProgressTest {
protected:
    // The scenes go first, while what the base fixture has set up still stands.
    void TearDown() override {
        manager.clear();
        progresstest::ProgressTest::TearDown();
    }
    // The parsed tree is local to this call, so the checks see what the manager has taken over
    // from it.
    void load(const std::wstring& text) {
        XMLNode root = progresstest::parse(text);
        manager.load(root);
    }
    StoryManager manager;
};

// One scene fills nearly every key, and the ones after it show which spellings are not read.
TEST_F(StoryFileTest, ScenesStepsActionsAndUnlockLists) {
    load(L"<STORY>"
         L"<STORY_PART NAME=\"INTRO\" SKIP_PART=\"Weiter\" SPEEDMULT=\"2\" UNLOCK_TMP=\"1\" UNLOCK_POST=\"A\" "
         L"UNLOCK_PRE=\"P\" UNLOCK_TMP_POST_POST=\"Z\">"
         L"<SWITCH SWITCH_AT=\"3\" TIMER=\"2.5\" PLAY_SOUND=\"GONG\">"
         L"<SWITCH_PARM PART_PART_NAME=\"Bild\" USE_DRAW_RECT=\"1\" USE_COLOR=\"2\" VISIBLE=\"0\" SPEED=\"4\" "
         L"UEBERSCHWING_PERC=\"20\" UEBERSCHWING_TIME=\"0.5\" START_EMITTER=\"1\" STOP_SOUND=\"1\" START_MUSIK=\"1\" "
         L"STOP_STD_MUSIK=\"1\"/>"
         L"<SWITCH_PARM PART_PART_NAME=\"Text\"/></SWITCH>"
         L"<SWITCH/><SWITCH SWITCH_AT=\"x\"/>"
         L"<PART_PART NAME=\"Bild\"/><PART_PART NAME=\"Text\"/><PART_PART NAME=\"Bild\"/>"
         L"<UNLOCK_POST>\"|B|\" \"|C|\"</UNLOCK_POST><UNLOCK_POST>\"|ignored|\"</UNLOCK_POST>"
         L"<UNLOCK_TMP_PRE>\"|T|\"</UNLOCK_TMP_PRE><UNLOCK_POST_POST>\"|PP|\"</UNLOCK_POST_POST>"
         L"</STORY_PART>"
         L"<STORY_PART NEEDED_UNLOCKS=\"X\"><NEEDED_UNLOCKS>\"|KAPITEL_0_FINISHED|\" \"|Y|\"</NEEDED_UNLOCKS></STORY_PART>"
         L"<STORY_PART NEEDED_UNLOCKS=\"ONLY_ATTRIBUTE\"/>"
         L"</STORY>");
    ASSERT_EQ(manager.getParts().size(), 3u);
    const StoryPart& s = *manager.getParts()[0];
    EXPECT_EQ(s.getName(), L"INTRO");
    EXPECT_EQ(s.getSkipName(), L"Weiter");
    EXPECT_EQ(s.getSpeedFactor(), 2.0f);
    // UNLOCK_TMP is a flag of its own and not a list, although its name begins like the temporary
    // unlock lists.
    EXPECT_TRUE(s.isPlayedMarkTemporary());
    // The attribute's entry comes first, then those of the first child list. The second child list
    // of the same name is not read.
    EXPECT_EQ(s.getPostUnlocks(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
    EXPECT_EQ(s.getPreUnlocks(), (std::vector<std::wstring>{L"P"}));
    EXPECT_EQ(s.getTmpPreUnlocks(), (std::vector<std::wstring>{L"T"}));
    EXPECT_EQ(s.getPostPostUnlocks(), (std::vector<std::wstring>{L"PP"}));
    EXPECT_EQ(s.getTmpPostPostUnlocks(), (std::vector<std::wstring>{L"Z"}));
    // Z went into the list with the longer name only, so keys that share a beginning are kept
    // apart.
    EXPECT_TRUE(s.getTmpPostUnlocks().empty());
    EXPECT_TRUE(s.getNeededUnlocks().empty());
    // Loading does not start a scene; -1 stands before the first step.
    EXPECT_EQ(s.getCurrentStep(), -1);

    ASSERT_EQ(s.getSteps().size(), 3u);
    const StorySwitch& first = s.getSteps()[0];
    EXPECT_EQ(first.mode, 3);
    EXPECT_EQ(first.timer, 2.5f);
    EXPECT_EQ(first.sound, L"GONG");
    ASSERT_EQ(first.actions.size(), 2u);
    const StorySwitchAction& a = first.actions[0];
    EXPECT_EQ(a.elementName, L"Bild");
    EXPECT_EQ(a.drawRect, 1);
    // TEX_RECT is not named in the action. The value -1 lies outside every list, so it leaves the
    // element's texture rectangle as it is.
    EXPECT_EQ(a.texRect, -1);
    EXPECT_EQ(a.color, 2);
    EXPECT_FALSE(a.visible);
    EXPECT_EQ(a.speed, 4.0f);
    EXPECT_EQ(a.overshootPercent, 20.0f);
    EXPECT_EQ(a.overshootTime, 0.5f);
    EXPECT_TRUE(a.startEmitter && a.stopSounds && a.startMusic && a.stopStdMusic);
    EXPECT_FALSE(a.stopEmitter || a.startSounds || a.stopMusic || a.startStdMusic);
    // Only a name: visible, nothing else changes.
    const StorySwitchAction& b = first.actions[1];
    EXPECT_TRUE(b.visible);
    EXPECT_EQ(b.drawRect, -1);
    EXPECT_EQ(b.speed, 0.0f);
    // Without SWITCH_AT a step waits for a click. A key that is there but unreadable gives 0
    // instead, as the next step shows.
    EXPECT_EQ(s.getSteps()[1].mode, STORY_SWITCH_CLICK);
    EXPECT_EQ(s.getSteps()[1].timer, 1.0f);
    EXPECT_EQ(s.getSteps()[2].mode, 0) << "an unreadable mode reads as 0";

    // Elements with the same name are both kept, and a search returns the first in reading order.
    EXPECT_EQ(s.getElements().size(), 3u);
    EXPECT_EQ(s.findElement(L"Bild"), s.getElements()[0]);
    EXPECT_EQ(s.findElement(L"bild"), nullptr);

    const StoryPart& second = *manager.getParts()[1];
    // X from the attribute is missing on purpose: needed unlocks come from the child list alone,
    // unlike the unlock lists above, which take both forms.
    EXPECT_EQ(second.getNeededUnlocks(), (std::vector<std::wstring>{L"KAPITEL_0_FINISHED", L"Y"}));
    EXPECT_EQ(second.getName(), std::to_wstring(second.getId()));
    EXPECT_TRUE(manager.getParts()[2]->getNeededUnlocks().empty()) << "the attribute form is not read";
    EXPECT_EQ(manager.findPart(L"INTRO"), &s);
}

// The scene stands first in the text and uses a template defined after it, so reading strictly
// from top to bottom would leave its element without keys.
TEST_F(StoryFileTest, TemplatesAndAnimationsAreReadBeforeScenes) {
    // One animation entry names no file and the other a file that is not there. Neither may keep
    // the templates and scenes from loading.
    load(L"<STORY>"
         L"<STORY_PART NAME=\"S\"><PART_PART NAME=\"E\" VORLAGE=\"T2\"/><PART_PART NAME=\"F\" VORLAGE=\"T3\"/></STORY_PART>"
         L"<ANIMATIONEN_FILE/><ANIMATIONEN_FILE FILE=\"data\\Story\\does_not_exist.ani\"/>"
         L"<VORLAGEN><PART_PART NAME=\"T1\"><POSITION L=\"0.5\"/></PART_PART>"
         L"<PART_PART NAME=\"T2\" VORLAGE=\"T1\"><POSITION L=\"0.7\"/></PART_PART></VORLAGEN>"
         L"<VORLAGEN><PART_PART NAME=\"T3\"/></VORLAGEN>"
         L"</STORY>");
    ASSERT_EQ(manager.getTemplates().size(), 2u) << "only the first VORLAGEN is read";
    EXPECT_EQ(manager.findTemplate(L"T3"), nullptr);
    const StoryPartPart* e = manager.getParts()[0]->findElement(L"E");
    ASSERT_NE(e, nullptr);
    // The first key comes from T1 by way of T2, the second is T2's own. T2 can use T1 because T1
    // stands before it in the same block.
    ASSERT_EQ(e->getPositions().size(), 2u) << "a template may build on an earlier one";
    EXPECT_EQ(e->getPositions()[1]->getRect().x, 0.7f);
    // T3 is in the block that is not read, so F is left as a plain element.
    EXPECT_TRUE(manager.getParts()[0]->findElement(L"F")->getPositions().empty());
}

TEST_F(StoryFileTest, ParentsAreFoundInEitherOrderAndLoopsAreBroken) {
    // Must exist before the load, as the messages checked below are written while the scenes are
    // read.
    Ostrel::LogCapture log;
    load(L"<STORY><STORY_PART NAME=\"S\">"
         L"<PART_PART NAME=\"Kind\" RELATIV_TO=\"Rahmen\"><POSITION L=\"0.5\" R=\"1\" B=\"1\"/></PART_PART>"
         L"<PART_PART NAME=\"Rahmen\"><POSITION R=\"0.5\" B=\"0.5\"/></PART_PART>"
         L"<PART_PART NAME=\"Fehlt\" RELATIV_TO=\"NIEMAND\"/>"
         L"</STORY_PART>"
         L"<STORY_PART NAME=\"LOOPS\">"
         L"<PART_PART NAME=\"A\" RELATIV_TO=\"B\"><POSITION R=\"1\" B=\"1\"/></PART_PART>"
         L"<PART_PART NAME=\"B\" RELATIV_TO=\"C\"><POSITION R=\"1\" B=\"1\"/></PART_PART>"
         L"<PART_PART NAME=\"C\" RELATIV_TO=\"A\"><POSITION R=\"1\" B=\"1\"/></PART_PART>"
         L"<PART_PART NAME=\"SELF\" RELATIV_TO=\"SELF\"/>"
         L"<PART_PART NAME=\"TAIL\" RELATIV_TO=\"B\"/>"
         L"</STORY_PART></STORY>");
    // A parent that does not exist is no loop: "Fehlt" ends up without a parent and nothing is
    // logged about its scene.
    EXPECT_FALSE(log.contains(L"scene \"S\""));
    const StoryPart& s = *manager.findPart(L"S");
    // The child stands before its parent in the text, so links can be made only after the scene's
    // elements are all known.
    EXPECT_EQ(s.findElement(L"Kind")->getParent(), s.findElement(L"Rahmen"));
    EXPECT_EQ(s.findElement(L"Fehlt")->getParent(), nullptr);
    // The frame covers half the window, 400 by 300. The child starts at half of that, 0.5 * 400 =
    // 200, and reaches the frame's right and bottom sides.
    const FRECT k = s.findElement(L"Kind")->getDrawRect(FRECT(0.0f, 0.0f, 800.0f, 600.0f));
    EXPECT_EQ(k.left, 200.0f);
    EXPECT_EQ(k.right, 400.0f);
    EXPECT_EQ(k.bottom, 300.0f);

    const StoryPart& loops = *manager.findPart(L"LOOPS");
    EXPECT_TRUE(log.contains(L"the element \"A\" is placed relative to itself")) << narrow(log.text());
    EXPECT_TRUE(log.contains(L"the element \"SELF\""));
    // TAIL hangs on the loop but is not part of it: following its parents never leads back to
    // TAIL.
    EXPECT_FALSE(log.contains(L"the element \"TAIL\""));
    // One link of the loop is dropped; the rest stay.
    EXPECT_EQ(loops.findElement(L"A")->getParent(), nullptr);
    // The loop ran from A to B to C and back to A. With A's link gone, B is placed in C and C in
    // A, which makes A the root.
    EXPECT_EQ(loops.findElement(L"B")->getParent(), loops.findElement(L"C"));
    EXPECT_EQ(loops.findElement(L"C")->getParent(), loops.findElement(L"A"));
    EXPECT_EQ(loops.findElement(L"SELF")->getParent(), nullptr);
    for (const StoryPartPart* e : loops.getElements()) {
        // The call itself is part of the test: it follows the parents upwards, and a loop left in
        // the links would show here.
        const FRECT r = e->getDrawRect(FRECT(0.0f, 0.0f, 100.0f, 100.0f));
        // Elements without keys have no size.
        EXPECT_EQ(r.right, e->getPositions().empty() ? 0.0f : 100.0f) << narrow(e->getName());
    }
}

// The first scene has no command record and shows the defaults; the second fills the record, with
// some keys in forms that are not read.
TEST_F(StoryFileTest, CommandRecordKeysAndDefaults) {
    load(L"<STORY><STORY_PART NAME=\"LEER\"/>"
         L"<STORY_PART NAME=\"VOLL\"><START_END_PARAM ON_START_MENU=\"M1\" ON_END_MENU=\"M2\" START_NEXT_LEVEL=\"1\" "
         L"START_LEVEL=\"1\" LEVEL=\"3\" CHAPTER=\"zwei\" TUTORIAL=\"STORY_TUT\" START_TUTORIAL=\"1\" MINIGAME=\"2\" "
         L"START_MINIGAME=\"1\" GEBAEUDE=\"not read\" BUILD_GEBAEUDE=\"1\">"
         L"<GEBAEUDE>\"|TURM|\" \"|MUEHLE|\"</GEBAEUDE>"
         L"<BLEND_GUI GUI_NAME=\"W\" GOAL=\"AN\"/><BLEND_GUI SPEED=\"2\"/>"
         L"<ACHIVEMENT ACHIVEMENT=\"STORY\" INC_ACHIVEMENT=\"1.5\"/><ACHIVEMENT ACHIVEMENT=\"STORY\" INC_ACHIVEMENT=\"-1\"/>"
         L"<ACHIVEMENT ACHIVEMENT=\"NO_INCREMENT\"/>"
         L"</START_END_PARAM></STORY_PART></STORY>");
    const StoryCommand& none = manager.findPart(L"LEER")->getCommands();
    EXPECT_TRUE(none.startMenu.empty() && none.endMenu.empty() && none.tutorial.empty());
    EXPECT_FALSE(none.startLevel || none.startNextLevel || none.startTutorial || none.startMinigame);
    EXPECT_FALSE(none.startsMinigame());
    // Any number below 0 means that no mini-game is named. 0 cannot serve for that, because it is
    // a real mini-game.
    EXPECT_LT(none.minigame, 0);
    EXPECT_TRUE(none.achievements.empty() && none.blendGui.empty() && none.buildings.empty());

    const StoryCommand& k = manager.findPart(L"VOLL")->getCommands();
    EXPECT_EQ(k.startMenu, L"M1");
    EXPECT_EQ(k.endMenu, L"M2");
    EXPECT_TRUE(k.startNextLevel && k.startLevel && k.startTutorial && k.build);
    EXPECT_FALSE(k.buildAtEnd);
    EXPECT_EQ(k.level, 3);
    EXPECT_EQ(k.chapter, 0) << "unreadable numbers read as 0";
    EXPECT_EQ(k.tutorial, L"STORY_TUT");
    EXPECT_TRUE(k.startsMinigame());
    EXPECT_EQ(k.minigameName(), L"MINIGAME_2");
    // The attribute of the same name is passed over; building names come from the child list.
    EXPECT_EQ(k.buildings, (std::vector<std::wstring>{L"TURM", L"MUEHLE"}));
    ASSERT_EQ(k.blendGui.size(), 2u);
    EXPECT_EQ(k.blendGui[0].windowName, L"W");
    EXPECT_EQ(k.blendGui[0].goal, L"AN");
    // A negative speed marks one that was not given. The second entry has a speed but no window
    // name and is kept all the same.
    EXPECT_EQ(k.blendGui[0].speed, -1.0f);
    EXPECT_EQ(k.blendGui[1].speed, 2.0f);
    // The entry without INC_ACHIVEMENT is dropped, which leaves two of three. A negative increment
    // is a value like any other and stays.
    ASSERT_EQ(k.achievements.size(), 2u);
    EXPECT_EQ(k.achievements[1].increment, -1.0f);
}

// The game as a log of what the commands asked for.
class RecordingGame : public StoryGameHooks {
public:
    void openMenu(const std::wstring& name) override { log.push_back(L"menu " + name); }
    void showTutorial(const std::wstring& name) override { log.push_back(L"tutorial " + name); }
    // Knows a single mini-game, so any other number takes the path for one that cannot be started.
    bool startMinigame(const std::wstring& name) override {
        log.push_back(L"minigame " + name);
        return name == L"MINIGAME_0";
    }
    // The text records whether the level was asked to show its own tutorials. The return value is
    // set by each test case, since the commands that follow depend on it.
    int32_t startCampaignLevel(int32_t chapter, int32_t level, bool showTutorial) override {
        log.push_back(L"level " + std::to_wstring(chapter) + L"/" + std::to_wstring(level) +
                      (showTutorial ? L" with tutorials" : L""));
        return levelResult;
    }
    // Leaves no trace in the log. The pair 1/2 is recognised when it turns up in a started level.
    void getNextLevel(int32_t& chapter, int32_t& level) override {
        chapter = 1;
        level = 2;
    }
    void setNextLevel(int32_t chapter, int32_t level) override {
        log.push_back(L"next " + std::to_wstring(chapter) + L"/" + std::to_wstring(level));
    }
    void showLevelTutorials() override { log.push_back(L"level tutorials"); }

    std::vector<std::wstring> log;
    // 1 stands for a level that has started; the cases also try 0 and 2.
    int32_t levelResult = 1;
};

// Each case gives the keys of one record, the calls expected in their exact order, and the result
// of carrying it out.
TEST_F(StoryFileTest, CommandsAreCarriedOutInOrder) {
    XMLNode achievements = progresstest::parse(L"<A><ACHIVEMENT NAME=\"STORY\" GOALS=\"1 2 3\"/></A>");
    AchivementList::instance()->load(achievements);
    struct Case {
        const wchar_t* keys;
        std::vector<std::wstring> log;
        bool result;
        int32_t levelResult = 1;
    };
    // START_LEVEL goes before START_NEXT_LEVEL: with both set, level 1/0 from the record is
    // started and not 1/2 from the game. With START_TUTORIAL the level starts without its own
    // tutorials, which are asked for afterwards. A level result of 2 makes the whole call return
    // false, while 0 still returns true but shows no tutorial.
    const Case cases[] = {
        {L"", {}, true},
        {L"ON_END_MENU=\"KARTE\" START_LEVEL=\"1\" START_NEXT_LEVEL=\"1\" CHAPTER=\"1\" LEVEL=\"0\"",
         {L"menu KARTE", L"next 1/0", L"level 1/0 with tutorials"}, true},
        {L"START_NEXT_LEVEL=\"1\" START_TUTORIAL=\"1\" TUTORIAL=\"T\"",
         {L"level 1/2", L"tutorial T", L"level tutorials"}, true},
        {L"START_LEVEL=\"1\" START_TUTORIAL=\"1\" TUTORIAL=\"T\"",
         {L"tutorial T", L"next 0/0", L"level 0/0", L"tutorial T", L"level tutorials"}, true},
        {L"START_NEXT_LEVEL=\"1\"", {L"level 1/2 with tutorials"}, false, 2},
        {L"START_NEXT_LEVEL=\"1\" START_TUTORIAL=\"1\"", {L"level 1/2"}, true, 0},
        {L"START_MINIGAME=\"1\" MINIGAME=\"0\"", {L"minigame MINIGAME_0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.keys));
        // Every case also carries half a step of the same achievement, which is checked after the
        // loop.
        XMLNode node = progresstest::parse(std::wstring(L"<START_END_PARAM ") + c.keys +
                                           L"><ACHIVEMENT ACHIVEMENT=\"STORY\" INC_ACHIVEMENT=\"0.5\"/></START_END_PARAM>");
        StoryCommand k;
        k.load(node);
        RecordingGame game;
        game.levelResult = c.levelResult;
        EXPECT_EQ(carryOutStoryCommands(k, game), c.result);
        EXPECT_EQ(game.log, c.log);
    }
    // Seven cases with 0.5 each make 3.5. The case that returns false is among them, so the
    // achievement counts there too.
    EXPECT_FLOAT_EQ(AchivementList::instance()->find(L"STORY")->getValue(), 3.5f);
}

// Follows a bad mini-game number through both ends, the command that starts the game and the
// handling when one has finished, and checks that neither opens a chapter.
TEST_F(StoryFileTest, DamagedMinigameCommandsUnlockNothing) {
    Profil* profile = new Profil(L"Anna");
    ProfilManager::instance()->addProfil(profile);
    // Sets up two chapters, the first with two levels and the second with one, so that there is a
    // chapter 1 that could be opened.
    profile->syncCampaign({{L"LEVEL_0", L"LEVEL_1"}, {L"LEVEL_0"}});
    // A chapter without a result record counts as closed, the same as one whose result is 0.
    const auto chapterOpen = [&](uint32_t c) {
        const KapitelResult* r = profile->findChapterResult(c);
        return r && r->m_result > 0;
    };
    // If chapter 1 were open from the start, the checks below would prove nothing.
    ASSERT_FALSE(chapterOpen(1));

    struct Case {
        const wchar_t* keys;
        const wchar_t* logged;
        std::vector<std::wstring> log;
    };
    // The first two are turned down before the game is asked, so no call is logged. Number 7 looks
    // valid and reaches the game, which refuses it; the level selection menu is opened instead.
    const Case cases[] = {
        // The number left out.
        {L"START_MINIGAME=\"1\"", L"without naming one", {}},
        {L"START_MINIGAME=\"1\" MINIGAME=\"-4\"", L"mini-game number -4 is not one", {}},
        // A number no mini-game has.
        {L"START_MINIGAME=\"1\" MINIGAME=\"7\"", L"there is no mini-game \"MINIGAME_7\"",
         {L"minigame MINIGAME_7", L"menu LEVELAUSWAHLMENU"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.keys));
        // A new capture for each case, so that a message from an earlier case cannot satisfy this
        // one.
        Ostrel::LogCapture log;
        XMLNode node = progresstest::parse(std::wstring(L"<START_END_PARAM ") + c.keys + L"/>");
        StoryCommand k;
        k.load(node);
        RecordingGame game;
        // A mini-game that could not be started still counts as carried out; the failure shows in
        // the log and not in the result.
        EXPECT_TRUE(carryOutStoryCommands(k, game));
        EXPECT_EQ(game.log, c.log);
        EXPECT_TRUE(log.contains(c.logged)) << narrow(log.text());
        // What the game does when a mini-game ends, with what the record holds.
        if (k.startsMinigame())
            continue;
        // The number goes in just as the record holds it, negative, and must be turned down here
        // as well. The calls were compared before this, so what the ending asks of the game does
        // not disturb that check.
        finishStoryMinigame(profile, k.minigame, game);
        EXPECT_TRUE(log.contains(L"nothing is unlocked"));
    }
    EXPECT_FALSE(chapterOpen(1));
    // These are the names a bad number would give if it were put into the unlock's text unchecked.
    for (const wchar_t* name : {L"MINIGAME_-1_FINISHED", L"MINIGAME_-4_FINISHED", L"MINIGAME_7_FINISHED"})
        EXPECT_FALSE(profile->hasUnlock(name));

    // A real mini-game's end opens the next chapter.
    RecordingGame game;
    // Mini-game 0 belongs to chapter 0, so its end opens chapter 0 + 1 = 1, the one that stayed
    // closed until now. The player is then sent to the level selection menu.
    finishStoryMinigame(profile, 0, game);
    EXPECT_TRUE(profile->hasUnlock(L"MINIGAME_0_FINISHED"));
    EXPECT_TRUE(chapterOpen(1));
    EXPECT_EQ(game.log, (std::vector<std::wstring>{L"menu LEVELAUSWAHLMENU"}));
    // Without a profile nothing happens.
    RecordingGame quiet;
    finishStoryMinigame(nullptr, 0, quiet);
    // Not even the menu is opened, so the missing profile is noticed before any call to the game.
    EXPECT_TRUE(quiet.log.empty());
}

} // namespace
