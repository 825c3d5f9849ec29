// Story playback: the due scene, its steps on timers and clicks, its music
// requests, its unlocks before and after, and its end on every path the
// player can take, with hostile scenes among them.

#include "ProgressTestSupport.h"

#include "core/Logger.h"
#include "core/time/PerfTimer.h"
#include "platform/crt/TickCount.h"
#include "progress/story/StoryCommand.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryPartPart.h"
#include "progress/story/StoryPlayback.h"

#include <functional>
#include <string>
#include <vector>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

using Log = std::vector<std::wstring>;

std::string playbackText(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// The game as one log: its music slots on the story signals and the hooks
// the scene's commands and frame call.
class StoryGame : public StoryGameHooks, public sigslot::has_slots {
public:
    explicit StoryGame(StoryManager& manager) : playback(manager, *this) {
        manager.sigStartMusic.connect(this, &StoryGame::onStartMusic);
        manager.sigStopMusic.connect(this, &StoryGame::onStopMusic);
        manager.sigStdMusicOn.connect(this, &StoryGame::onStdOn);
        manager.sigStdMusicOff.connect(this, &StoryGame::onStdOff);
    }

    void onStartMusic(const std::wstring& cue) { log.push_back(L"music " + cue); }
    void onStopMusic() { log.push_back(L"music stop"); }
    void onStdOn() { log.push_back(L"screen music on"); }
    void onStdOff() { log.push_back(L"screen music off"); }

    void openMenu(const std::wstring& name) override {
        log.push_back(L"menu " + name);
        if (onMenu)
            onMenu(name);
    }
    void showTutorial(const std::wstring& name) override { log.push_back(L"tutorial " + name); }
    bool startMinigame(const std::wstring& name) override {
        log.push_back(L"minigame " + name);
        return name == L"MINIGAME_0";
    }
    int32_t startCampaignLevel(int32_t chapter, int32_t level, bool) override {
        log.push_back(L"level " + std::to_wstring(chapter) + L"/" + std::to_wstring(level));
        // A level start plays a due scene first.
        return playback.startIfDue() ? 2 : 1;
    }
    void getNextLevel(int32_t& chapter, int32_t& level) override { chapter = level = 0; }
    void setNextLevel(int32_t, int32_t) override {}
    void showLevelTutorials() override {}
    void showStoryFrame() override { log.push_back(L"frame shown"); }
    void closeStoryFrame() override {
        log.push_back(L"frame closed");
        if (onClose)
            onClose();
    }

    StoryPlayback playback;
    Log log;
    std::function<void(const std::wstring&)> onMenu;
    std::function<void()> onClose;
};

class StoryPlaybackTest : public progresstest::ProgressTest {
protected:
    void SetUp() override {
        progresstest::ProgressTest::SetUp();
        newProfile();
    }
    // A new player, active from now on.
    void newProfile() {
        profile = new Profil(L"Spieler " + std::to_wstring(++profiles));
        ProfilManager::instance()->addProfil(profile);
        ProfilManager::instance()->setActiveProfil(profile);
    }
    void TearDown() override {
        manager.clear();
        progresstest::ProgressTest::TearDown();
    }
    void load(const std::wstring& scenes) {
        XMLNode root = progresstest::parse(L"<STORY>" + scenes + L"</STORY>");
        manager.load(root);
    }
public:
    // One frame of the given length on the test clock, measured by the game clock.
    void frame(StoryGame& game, uint32_t ms) {
        clock.advanceMs(ms);
        timer.update();
        game.playback.update(float(timer.getRealDelta()));
    }
protected:
    // The log from `from` on.
    static Log since(const Log& log, size_t from) { return Log(log.begin() + std::ptrdiff_t(from), log.end()); }

    crt::TestClock clock{1000000};
    Ostrel::PerfTimer timer;
    StoryManager manager;
    Profil* profile = nullptr;
    int profiles = 0;
};

// A scene of three steps: a timed one that switches the music, a click step
// and one that ends on a click or its timer; everything at double speed.
const wchar_t* const kOpening =
    L"<STORY_PART NAME=\"ANFANG\" SKIP_PART=\"Weiter\" SPEEDMULT=\"2\" UNLOCK_PRE=\"VOR\" UNLOCK_TMP_PRE=\"VOR_TMP\" "
    L"UNLOCK_POST=\"NACH\" UNLOCK_TMP_POST=\"NACH_TMP\" UNLOCK_POST_POST=\"DANACH\">"
    L"<PART_PART NAME=\"Bild\" MUSIK=\"STORY_MUSIK\"><POSITION L=\"0\" T=\"0\" R=\"1\" B=\"1\"/>"
    L"<POSITION L=\"0.5\" T=\"0\" R=\"1\" B=\"1\"/></PART_PART>"
    L"<PART_PART NAME=\"Weiter\"><POSITION L=\"0.8\" T=\"0\" R=\"1\" B=\"0.2\"/></PART_PART>"
    L"<SWITCH SWITCH_AT=\"1\" TIMER=\"1\"><SWITCH_PARM PART_PART_NAME=\"Bild\" USE_DRAW_RECT=\"1\" SPEED=\"5\" "
    L"STOP_STD_MUSIK=\"1\" START_MUSIK=\"1\"/></SWITCH>"
    L"<SWITCH SWITCH_AT=\"2\"><SWITCH_PARM PART_PART_NAME=\"Bild\" USE_DRAW_RECT=\"0\" SPEED=\"2\"/></SWITCH>"
    L"<SWITCH SWITCH_AT=\"3\" TIMER=\"1\"><SWITCH_PARM PART_PART_NAME=\"Bild\" START_STD_MUSIK=\"1\" "
    L"START_MUSIK=\"1\" STOP_STD_MUSIK=\"1\" STOP_MUSIK=\"1\"/></SWITCH>"
    L"<START_END_PARAM ON_START_MENU=\"STORYMENU\" ON_END_MENU=\"KARTE\" START_LEVEL=\"1\" CHAPTER=\"0\" "
    L"LEVEL=\"1\"/>"
    L"</STORY_PART>";

TEST_F(StoryPlaybackTest, SceneRunsStepByStepOnTimersAndClicks) {
    load(kOpening);
    StoryGame game(manager);
    game.onClose = [&] {
        // The post unlocks are granted before the frame closes, the post-post ones after.
        game.log.push_back(std::wstring(L"post ") + (profile->hasUnlock(L"NACH") ? L"yes" : L"no") + L", after " +
                           (profile->hasUnlock(L"DANACH") ? L"yes" : L"no"));
    };

    ASSERT_TRUE(game.playback.startIfDue());
    StoryPart* scene = game.playback.getRunningPart();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(game.log, (Log{L"screen music off", L"music STORY_MUSIK", L"menu STORYMENU", L"frame shown"}));
    // Played from now on, with its pre unlocks; nothing of what comes after.
    EXPECT_TRUE(profile->hasUnlock(L"ANFANG"));
    EXPECT_EQ(profile->getUnlocks(), (Log{L"ANFANG", L"VOR"}));
    EXPECT_EQ(profile->getTemporaryUnlocks(), (Log{L"VOR_TMP"}));
    // The first step jumps, whatever its speed.
    EXPECT_EQ(scene->getCurrentStep(), 0);
    EXPECT_FLOAT_EQ(scene->findElement(L"Bild")->getRect().x, 0.5f);

    // Timer 1 at double speed: 0.5 s of frames reach exactly 1, which is not enough.
    frame(game, 250);
    frame(game, 250);
    EXPECT_EQ(scene->getCurrentStep(), 0);
    frame(game, 250);
    EXPECT_EQ(scene->getCurrentStep(), 1);

    // A click step waits for a click; a click off the skip element moves on.
    const size_t before = game.log.size();
    for (int i = 0; i < 20; ++i)
        frame(game, 250);
    EXPECT_EQ(scene->getCurrentStep(), 1);
    // Later steps blend: speed 2 at double scene speed covers half the way in 0.125 s.
    EXPECT_FLOAT_EQ(scene->findElement(L"Bild")->getRect().x, 0.0f);
    // A story picture window of no size takes no clicks.
    game.playback.clickAt(FRECT(40.0f, 30.0f, 40.0f, 30.0f), 40.0f, 30.0f);
    EXPECT_EQ(scene->getCurrentStep(), 1);
    game.playback.click(0.1f, 0.5f);
    EXPECT_EQ(scene->getCurrentStep(), 2);
    EXPECT_EQ(since(game.log, before),
              (Log{L"music stop", L"screen music off", L"music STORY_MUSIK", L"screen music on"}));
    game.log.clear();

    // The last step ends on its timer: the scene's end, then the game's.
    frame(game, 250);
    frame(game, 250);
    EXPECT_TRUE(game.playback.isRunning());
    frame(game, 250);
    EXPECT_FALSE(game.playback.isRunning());
    EXPECT_EQ(game.log, (Log{L"music stop", L"screen music on", L"frame closed", L"post yes, after no",
                             L"menu KARTE", L"level 0/1"}));
    EXPECT_TRUE(profile->hasUnlock(L"NACH"));
    EXPECT_TRUE(profile->hasUnlock(L"DANACH"));
    EXPECT_EQ(profile->getTemporaryUnlocks(), (Log{L"VOR_TMP", L"NACH_TMP"}));
    // Played: not due again.
    EXPECT_FALSE(game.playback.startIfDue());
}

TEST_F(StoryPlaybackTest, EveryWayOutEndsTheSceneAndCarriesOutItsCommands) {
    // One long timed step; the scene switched the screen music off for its own.
    load(L"<STORY_PART NAME=\"S\" SKIP_PART=\"Weiter\" UNLOCK_POST=\"NACH\" UNLOCK_POST_POST=\"DANACH\">"
         L"<PART_PART NAME=\"Bild\" MUSIK=\"M\"><POSITION R=\"1\" B=\"1\"/></PART_PART>"
         L"<PART_PART NAME=\"Weiter\"><POSITION L=\"0.8\" T=\"0\" R=\"1\" B=\"0.2\"/></PART_PART>"
         L"<SWITCH SWITCH_AT=\"3\" TIMER=\"5\"><SWITCH_PARM PART_PART_NAME=\"Bild\" STOP_STD_MUSIK=\"1\" "
         L"START_MUSIK=\"1\"/></SWITCH>"
         L"<START_END_PARAM ON_END_MENU=\"KARTE\" START_LEVEL=\"1\" CHAPTER=\"0\" LEVEL=\"0\"/>"
         L"</STORY_PART>");
    struct Case {
        const char* way;
        std::function<void(StoryPlaybackTest&, StoryGame&)> leave;
    };
    const Case cases[] = {
        {"the step timer runs out",
         [](StoryPlaybackTest& t, StoryGame& g) {
             for (int i = 0; i < 6; ++i)
                 t.frame(g, 1000);
         }},
        // Exactly on the skip element's corner counts as on it.
        {"a click on the skip element", [](StoryPlaybackTest&, StoryGame& g) { g.playback.click(0.8f, 0.2f); }},
        {"a click on the end window", [](StoryPlaybackTest&, StoryGame& g) { g.playback.clickEnd(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        newProfile();
        StoryGame game(manager);
        ASSERT_TRUE(game.playback.startIfDue());
        game.log.clear();
        c.leave(*this, game);
        EXPECT_FALSE(game.playback.isRunning());
        // The story music stops and the screen music comes back on every way out.
        EXPECT_EQ(game.log, (Log{L"music stop", L"screen music on", L"frame closed", L"menu KARTE", L"level 0/0"}));
        EXPECT_TRUE(profile->hasUnlock(L"NACH"));
        EXPECT_TRUE(profile->hasUnlock(L"DANACH"));
        // Ending twice does nothing more.
        game.log.clear();
        game.playback.clickEnd();
        game.playback.click(0.9f, 0.1f);
        game.playback.update(10.0f);
        EXPECT_TRUE(game.log.empty());
    }
}

TEST_F(StoryPlaybackTest, ClicksFindOnlyAVisibleSkipElement) {
    // The skip element lies under a cover; a second skip-named element is hidden.
    load(L"<STORY_PART NAME=\"S\" SKIP_PART=\"Weiter\">"
         L"<PART_PART NAME=\"Weiter\"><POSITION L=\"0\" T=\"0\" R=\"0.5\" B=\"0.5\"/></PART_PART>"
         L"<PART_PART NAME=\"Decke\"><POSITION L=\"0\" T=\"0\" R=\"1\" B=\"1\"/></PART_PART>"
         L"<PART_PART NAME=\"Weiter\" VISIBLE=\"0\"><POSITION L=\"0.5\" T=\"0.5\" R=\"1\" B=\"1\"/></PART_PART>"
         L"<SWITCH SWITCH_AT=\"0\"/><SWITCH SWITCH_AT=\"0\"/>"
         L"</STORY_PART>");
    StoryGame game(manager);
    ASSERT_TRUE(game.playback.startIfDue());
    StoryPart* scene = game.playback.getRunningPart();
    // A step of mode 0 ignores clicks that miss the skip element, and the hidden one.
    for (const D3DXVECTOR2& p : {D3DXVECTOR2(0.75f, 0.75f), D3DXVECTOR2(0.51f, 0.2f), D3DXVECTOR2(2.0f, 2.0f)}) {
        EXPECT_FALSE(scene->handleClick(p.x, p.y));
        EXPECT_EQ(scene->getCurrentStep(), 0);
    }
    frame(game, 60000);
    EXPECT_EQ(scene->getCurrentStep(), 0);
    // Pixels in the window (100, 50)-(900, 650): (300, 200) is the point (0.25, 0.25),
    // where the covered skip element still ends the scene.
    game.playback.clickAt(FRECT(100.0f, 50.0f, 900.0f, 650.0f), 300.0f, 200.0f);
    EXPECT_FALSE(game.playback.isRunning());
}

TEST_F(StoryPlaybackTest, TheFirstDueSceneInFileOrderStarts) {
    // A scene without steps ends at once but stays played and grants what it
    // grants before; the next one then becomes due in the same search.
    load(L"<STORY_PART NAME=\"LEER\" UNLOCK_PRE=\"BEREIT\" UNLOCK_POST=\"NIE\"/>"
         L"<STORY_PART NAME=\"ZWEI\"><NEEDED_UNLOCKS>\"|BEREIT|\"</NEEDED_UNLOCKS><SWITCH/>"
         L"<START_END_PARAM START_LEVEL=\"1\"/></STORY_PART>"
         L"<STORY_PART NAME=\"DREI\" UNLOCK_TMP=\"1\"><SWITCH/></STORY_PART>"
         L"<STORY_PART NAME=\"VIER\"><NEEDED_UNLOCKS>\"|KAPITEL_0_FINISHED|\" \"|DREI|\"</NEEDED_UNLOCKS>"
         L"<SWITCH/></STORY_PART>");
    StoryGame game(manager);
    EXPECT_EQ(manager.findDuePart(nullptr), nullptr);
    EXPECT_TRUE(game.log.empty());

    StoryPart* found = manager.findDuePart(profile);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getName(), L"ZWEI");
    EXPECT_EQ(game.log, (Log{L"music stop", L"screen music on"})); // the empty scene's end
    EXPECT_EQ(profile->getUnlocks(), (Log{L"LEER", L"BEREIT", L"ZWEI"}));

    found = manager.findDuePart(profile);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getName(), L"DREI");
    EXPECT_EQ(profile->getTemporaryUnlocks(), (Log{L"DREI"}));
    // Needs every name of its list.
    EXPECT_EQ(manager.findDuePart(profile), nullptr);
    profile->addUnlock(L"KAPITEL_0_FINISHED", false);
    found = manager.findDuePart(profile);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getName(), L"VIER");
    EXPECT_EQ(manager.findDuePart(profile), nullptr);
    EXPECT_FALSE(profile->hasUnlock(L"NIE"));
}

TEST_F(StoryPlaybackTest, StartingFromInsideItsOwnStartAndChainedScenes) {
    // The first scene's level start finds the second scene due.
    load(L"<STORY_PART NAME=\"A\" UNLOCK_POST=\"A_FERTIG\"><SWITCH SWITCH_AT=\"2\"/>"
         L"<START_END_PARAM ON_START_MENU=\"STORYMENU\" START_NEXT_LEVEL=\"1\"/></STORY_PART>"
         L"<STORY_PART NAME=\"B\"><NEEDED_UNLOCKS>\"|A_FERTIG|\"</NEEDED_UNLOCKS><SWITCH SWITCH_AT=\"2\"/>"
         L"</STORY_PART>");
    StoryGame game(manager);
    // The start menu's reactions ask for a scene again while the first starts.
    std::vector<bool> nested;
    game.onMenu = [&](const std::wstring&) { nested.push_back(game.playback.startIfDue()); };
    ASSERT_TRUE(game.playback.startIfDue());
    EXPECT_EQ(nested, (std::vector<bool>{false}));
    EXPECT_EQ(game.playback.getRunningPart()->getName(), L"A");
    EXPECT_TRUE(game.playback.startIfDue()); // already running: the same scene
    EXPECT_EQ(game.playback.getRunningPart()->getName(), L"A");

    // The level start plays the next scene instead.
    EXPECT_FALSE(game.playback.endPart());
    ASSERT_TRUE(game.playback.isRunning());
    EXPECT_EQ(game.playback.getRunningPart()->getName(), L"B");
    game.playback.click(0.5f, 0.5f);
    EXPECT_FALSE(game.playback.isRunning());
}

// Two scenes due at once, both ending in a mini-game: the first's end goes
// to its mini-game, and the second waits for the map rather than start under
// it (where it would be marked seen and never shown); back on the map it
// plays and starts its own mini-game.
TEST_F(StoryPlaybackTest, ASceneAfterAMiniGameWaitsForTheMap) {
    load(L"<STORY_PART NAME=\"A\"><SWITCH SWITCH_AT=\"2\"/>"
         L"<START_END_PARAM START_MINIGAME=\"1\" MINIGAME=\"0\"/></STORY_PART>"
         L"<STORY_PART NAME=\"B\"><SWITCH SWITCH_AT=\"2\"/>"
         L"<START_END_PARAM START_MINIGAME=\"1\" MINIGAME=\"0\"/></STORY_PART>");
    StoryGame game(manager);
    // Closing a scene's frame steps back to the map, whose reactions ask for a scene.
    std::vector<bool> asked;
    game.onClose = [&] { asked.push_back(game.playback.startIfDue()); };
    ASSERT_TRUE(game.playback.startIfDue());
    EXPECT_EQ(game.playback.getRunningPart()->getName(), L"A");
    game.log.clear();
    game.playback.click(0.5f, 0.5f);
    EXPECT_EQ(asked, (std::vector<bool>{false})) << "no scene under the mini-game";
    EXPECT_FALSE(game.playback.isRunning());
    EXPECT_FALSE(profile->hasUnlock(L"B")) << "the second scene is not taken as seen";
    EXPECT_EQ(game.log, (Log{L"music stop", L"screen music on", L"frame closed", L"minigame MINIGAME_0"}));
    // The mini-game ends: the map asks again and the second scene plays.
    ASSERT_TRUE(game.playback.startIfDue());
    EXPECT_EQ(game.playback.getRunningPart()->getName(), L"B");
    game.log.clear();
    game.playback.click(0.5f, 0.5f);
    EXPECT_EQ(game.log, (Log{L"music stop", L"screen music on", L"frame closed", L"minigame MINIGAME_0"}));
}

TEST_F(StoryPlaybackTest, HostileScenesPlayToTheirEndAndUnlockNothing) {
    struct Case {
        const wchar_t* scene;
        std::vector<const wchar_t*> logged;
    };
    const Case cases[] = {
        // Elements placed relative to each other in a ring, a zero denominator,
        // a mini-game asked for without its number.
        {L"<STORY_PART NAME=\"S\" SKIP_PART=\"A\">"
         L"<PART_PART NAME=\"A\" RELATIV_TO=\"B\"><POSITION L=\"1 0\" R=\"1\" B=\"1\"/></PART_PART>"
         L"<PART_PART NAME=\"B\" RELATIV_TO=\"A\"><POSITION W=\"1 0\" H=\"1\"/></PART_PART>"
         L"<SWITCH SWITCH_AT=\"1\" TIMER=\"0\"><SWITCH_PARM PART_PART_NAME=\"A\" USE_DRAW_RECT=\"-3\" "
         L"USE_COLOR=\"99\" USE_TEX_RECT=\"7\" SPEED=\"1e30\"/></SWITCH>"
         L"<START_END_PARAM START_MINIGAME=\"1\"/></STORY_PART>",
         {L"RELATIV_TO", L"divides by zero", L"without naming one"}},
        // A mini-game that does not exist.
        {L"<STORY_PART NAME=\"S\"><SWITCH SWITCH_AT=\"1\" TIMER=\"-5\"/>"
         L"<START_END_PARAM START_MINIGAME=\"1\" MINIGAME=\"7\"/></STORY_PART>",
         {L"no mini-game \"MINIGAME_7\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(playbackText(c.scene));
        Ostrel::LogCapture log;
        manager.clear();
        newProfile();
        profile->syncCampaign({{L"LEVEL_0"}, {L"LEVEL_0"}});
        load(c.scene);
        StoryGame game(manager);
        ASSERT_TRUE(game.playback.startIfDue());
        for (int i = 0; i < 10 && game.playback.isRunning(); ++i)
            frame(game, 16);
        EXPECT_FALSE(game.playback.isRunning());
        for (const wchar_t* text : c.logged)
            EXPECT_TRUE(log.contains(text)) << playbackText(log.text());
        const KapitelResult* second = profile->findChapterResult(1);
        EXPECT_TRUE(!second || second->m_result == 0);
        for (const std::wstring& name : profile->getUnlocks())
            EXPECT_EQ(name.find(L"MINIGAME"), std::wstring::npos) << playbackText(name);
    }
}

} // namespace
