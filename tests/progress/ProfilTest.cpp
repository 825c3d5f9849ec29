/*
 * Exercises how a player's profile keeps seen tutorials, unlocks, campaign results and god
 * charges, and how the manager lists and activates profiles. The profile cases work on a Profil on
 * the stack and read it back through its getters; the manager cases allocate with new, because the
 * list takes its profiles over. The fixture empties the process-wide stores around each test, so
 * nothing carries over from one case to the next. In campaign results 0 is locked, 1 is open and
 * higher values are medals.
 */
#include "ProgressTestSupport.h"

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

class ProfilTest : public progresstest::ProgressTest {};

// Writes both manager signals into one vector, so a test can compare their order relative to each
// other and not just how often each came.
struct ManagerWatcher : sigslot::has_slots {
    void onList() { events.push_back(L"list"); }
    void onActive(Profil* before, Profil* after) {
        // A null profile is written as "-", so the first activation of a profile called Same reads
        // "active - Same".
        events.push_back(L"active " + (before ? before->getName() : L"-") + L" " + (after ? after->getName() : L"-"));
    }
    std::vector<std::wstring> events;
};

TEST_F(ProfilTest, NewProfileDefaults) {
    Profil p(L"Anna");
    EXPECT_TRUE(p.getShowTutorials());
    EXPECT_TRUE(p.getSeenTutorials().empty());
    EXPECT_TRUE(p.getUnlocks().empty());
    EXPECT_TRUE(p.getCampaign().empty());
    EXPECT_EQ(p.getGodCount(), 4u);
    EXPECT_EQ(p.getGodPercent(0), 0.0f);
    EXPECT_EQ(p.getPoints(), 0.0f);
    EXPECT_TRUE(p.getWildcards().empty() && p.getJokers().empty());
    EXPECT_FALSE(p.isApplied());
}

TEST_F(ProfilTest, TutorialListsByPrefix) {
    Profil p(L"Anna");
    EXPECT_TRUE(p.shouldShowTutorial(L"STORY_1"));
    p.markTutorialSeen(L"STORY_1");
    // Sorting goes by the bare prefix STORY without an underscore, so STORYTELLER lands beside
    // STORY_1 and the story list holds two names.
    p.markTutorialSeen(L"STORYTELLER"); // any name with the prefix
    EXPECT_FALSE(p.shouldShowTutorial(L"STORY_1"));
    EXPECT_EQ(p.getSeenStory().size(), 2u);
    p.markTutorialSeen(L"SOLITAIRE_KLONDIKE");
    p.markTutorialSeen(L"HAUPTMENU");
    // Marking a name a second time adds nothing: the list below still holds HAUPTMENU once, and
    // neither prefixed name has strayed into it.
    p.markTutorialSeen(L"HAUPTMENU");
    EXPECT_EQ(p.getSeenGameTutorials().size(), 1u);
    EXPECT_EQ(p.getSeenTutorials(), (std::vector<std::wstring>{L"HAUPTMENU"}));

    // With the flag off, story tutorials are still shown while game and plain ones are not. The
    // two queries differ on purpose: SOLITAIRE_FREECELL still counts as enabled although it should
    // not be shown, whereas OPTIONENMENU fails both.
    p.setShowTutorials(false);
    EXPECT_TRUE(p.shouldShowTutorial(L"STORY_2"));
    EXPECT_FALSE(p.shouldShowTutorial(L"SOLITAIRE_FREECELL"));
    EXPECT_FALSE(p.shouldShowTutorial(L"OPTIONENMENU"));
    EXPECT_TRUE(p.isTutorialEnabled(L"SOLITAIRE_FREECELL"));
    EXPECT_FALSE(p.isTutorialEnabled(L"OPTIONENMENU"));
    p.markTutorialSeen(L"SOLITAIRE_FREECELL"); // nothing while the flag is off
    p.markTutorialSeen(L"OPTIONENMENU");       // plain names are still recorded
    EXPECT_EQ(p.getSeenGameTutorials().size(), 1u);
    EXPECT_TRUE(p.hasSeenTutorial(L"OPTIONENMENU"));
    // Both resets run before the check, because the three lists are only expected to be empty
    // after the pair.
    p.resetTutorials();
    p.resetStory();
    EXPECT_TRUE(p.getSeenTutorials().empty() && p.getSeenGameTutorials().empty() && p.getSeenStory().empty());
}

TEST_F(ProfilTest, PermanentAndTemporaryUnlocks) {
    Profil p(L"Anna");
    p.addUnlock(L"A", true);
    // A is already permanent, so the temporary request is dropped and the temporary list stays
    // empty.
    p.addUnlock(L"A", false);
    EXPECT_EQ(p.getUnlocks(), (std::vector<std::wstring>{L"A"}));
    EXPECT_TRUE(p.getTemporaryUnlocks().empty());
    p.addUnlock(L"B", false);
    p.addUnlock(L"B", true); // the reverse order leaves it in both
    p.addUnlock(L"B", true);
    EXPECT_EQ(p.getTemporaryUnlocks(), (std::vector<std::wstring>{L"B"}));
    EXPECT_TRUE(p.hasUnlock(L"B"));
    // Unlock names are compared with case, so b does not match B.
    EXPECT_FALSE(p.hasUnlock(L"b"));
}

TEST_F(ProfilTest, CampaignFittingAndOpening) {
    // Chapters of three, two and one levels. The profile below stores chapter 0 with one level and
    // chapter 2 with five, so the sync has to fill up, add and leave alone in one call.
    const std::vector<std::vector<std::wstring>> campaign = {{L"L0", L"L1", L"L2"}, {L"L0", L"L1"}, {L"L0"}};
    Profil p(L"Anna");
    p.getCampaign().emplace_back(0, 1);
    p.getCampaign().emplace_back(2, 5);
    p.syncCampaign(campaign);
    ASSERT_EQ(p.getCampaign().size(), 3u);
    // The chapter the profile lacked is appended, not sorted in: position 2 holds chapter 1, and
    // position 1 holds chapter 2. Look chapters up with findChapterResult, since a position is not
    // a chapter index.
    EXPECT_EQ(p.getCampaign()[2].m_chapterIndex, 1u);
    EXPECT_EQ(p.getCampaign()[2].m_levels.size(), 2u);
    // A stored chapter with fewer levels than the campaign gains locked
    // records for the new ones; one with more keeps all of its records.
    ASSERT_EQ(p.getCampaign()[0].m_levels.size(), 3u);
    EXPECT_EQ(p.getCampaign()[0].m_levels[1].m_levelIndex, 1u);
    EXPECT_EQ(p.getCampaign()[0].m_levels[2].m_result, 0);
    EXPECT_EQ(p.getCampaign()[1].m_levels.size(), 5u);
    // The sync also leaves the first chapter and its first level open, so a player has somewhere
    // to start.
    EXPECT_EQ(p.getCampaign()[0].m_result, 1);
    EXPECT_EQ(p.getCampaign()[0].m_levels[0].m_result, 1);

    Profil fresh(L"Bert");
    fresh.syncCampaign(campaign);
    // Both start at 9, a value no chapter or level here has, so the checks can tell that the call
    // really wrote them.
    uint32_t c = 9, l = 9;
    EXPECT_TRUE(fresh.openNextLevel(0, 0, c, l, false));
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(l, 1u);
    // Level 2 is the last of chapter 0. Without the final flag the call stops at the chapter's
    // end; with it, the next target is chapter 1, level 0, and chapter 1 is opened too.
    EXPECT_FALSE(fresh.openNextLevel(0, 2, c, l, false));
    EXPECT_TRUE(fresh.openNextLevel(0, 2, c, l, true));
    EXPECT_EQ(c, 1u);
    EXPECT_EQ(l, 0u);
    EXPECT_EQ(fresh.findChapterResult(1)->m_result, 1);
    EXPECT_FALSE(fresh.openNextLevel(2, 0, c, l, true)); // the last level of the last chapter
    fresh.findChapterResult(1)->m_levels[0].m_result = 4;
    // The argument is the chapter already reached, and the one after it is opened: 1 opens chapter
    // 2, while 2 has no successor and returns false.
    EXPECT_TRUE(fresh.unlockChapter(1));
    EXPECT_EQ(fresh.findChapterResult(2)->m_levels[0].m_result, 1);
    EXPECT_EQ(fresh.findChapterResult(1)->m_levels[0].m_result, 4); // never lowered
    EXPECT_FALSE(fresh.unlockChapter(2));
    fresh.unlockAllChapters();
    // Opening all chapters reaches their later levels as well, here level 2 of chapter 0, and
    // again leaves the 4 in chapter 1 untouched.
    EXPECT_EQ(fresh.findChapterResult(0)->findLevelResult(2)->m_result, 1);
    EXPECT_EQ(fresh.findChapterResult(1)->m_levels[0].m_result, 4);

    // This refers into the profile's own level list, so no chapter or level may be added while it
    // is in use.
    LevelResult& level = fresh.getCampaign()[0].m_levels[1];
    level.m_bestStars = 2;
    level.m_runStars = 5;
    // The best count is raised from 2 to the run's 5, and the run's own count is kept.
    fresh.syncStarsFound();
    EXPECT_EQ(level.m_bestStars, 5u);
    EXPECT_EQ(level.m_runStars, 5u);
}

// A chapter added to the campaign after the profile was written opens only
// when the chapter before it holds a medal; stored chapters keep their state.
TEST_F(ProfilTest, AChapterAddedLaterOpensBehindAFinishedOne) {
    const std::vector<std::vector<std::wstring>> campaign = {{L"L0", L"L1"}, {L"L0", L"L1"}, {L"L0", L"L1"}};
    struct Case {
        int32_t secondResult;    // the stored second chapter's medal
        bool storedThird;        // the file already holds the third chapter, locked
        int32_t thirdResult;     // the third chapter afterwards
        int32_t thirdFirstLevel; // its first level afterwards
    } cases[] = {
        {2, false, 1, 1}, {4, false, 1, 1}, // finished: opened
        {1, false, 0, 0}, {0, false, 0, 0}, // open or locked: stays locked
        {3, true, 0, 0},                    // stored locked: left as it is
    };
    for (const Case& c : cases) {
        Profil p(L"Anna");
        p.getCampaign().emplace_back(0, 2);
        // The first chapter holds a medal in every case, so only the second one's result can
        // decide about the third.
        p.getCampaign().back().m_result = 4;
        p.getCampaign().emplace_back(1, 2);
        p.getCampaign().back().m_result = c.secondResult;
        if (c.storedThird)
            p.getCampaign().emplace_back(2, 2);
        p.syncCampaign(campaign);
        const KapitelResult* third = p.findChapterResult(2);
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->m_result, c.thirdResult) << c.secondResult;
        EXPECT_EQ(third->m_levels[0].m_result, c.thirdFirstLevel) << c.secondResult;
        // Opening a chapter opens its first level only; the second stays locked in every case.
        EXPECT_EQ(third->m_levels[1].m_result, 0);
        EXPECT_EQ(p.findChapterResult(1)->m_result, c.secondResult);
    }
}

TEST_F(ProfilTest, GodChargesClampTheIndex) {
    Profil p(L"Anna");
    p.setGodPercent(1, 0.5f);
    // A new profile has four charges, indices 0 to 3. Index 99 is pulled back to 3 for writing, as
    // 1000 is for reading, so neither goes out of range.
    p.setGodPercent(99, 0.75f);
    EXPECT_EQ(p.getGodPercent(1), 0.5f);
    EXPECT_EQ(p.getGodPercent(3), 0.75f);
    EXPECT_EQ(p.getGodPercent(1000), 0.75f);
}

TEST_F(ProfilTest, ManagerSignalsInOrder) {
    ProfilManager* m = ProfilManager::instance();
    ManagerWatcher w;
    m->sigListChanged.connect(&w, &ManagerWatcher::onList);
    m->sigActiveChanged.connect(&w, &ManagerWatcher::onActive);
    auto* a = new Profil(L"Same");
    auto* b = new Profil(L"Same");
    m->addProfil(a);
    m->addProfil(b);
    m->addProfil(a); // already listed: ignored
    EXPECT_EQ(m->getProfilCount(), 2u);
    // Names need not be unique; a search returns the profile that was added first.
    EXPECT_EQ(m->findProfil(L"Same"), a);
    EXPECT_EQ(m->getProfilAt(1), b);
    EXPECT_EQ(m->getProfilAt(2), nullptr);
    m->setActiveProfil(a); // the same again still signals
    // Removing the active profile signals the change to no profile first and the list change
    // second. The remaining profile b is not activated in its place.
    m->removeProfil(a);
    EXPECT_EQ(m->getActiveProfil(), nullptr);
    // Adding a gives "list" and then its activation, adding b gives only "list", and adding a
    // again gives nothing. Setting a active once more yields "active Same Same".
    EXPECT_EQ(w.events, (std::vector<std::wstring>{L"list", L"active - Same", L"list", L"active Same Same",
                                                   L"active Same -", L"list"}));

    // A profile the list never held stays the caller's.
    auto* stranger = new Profil(L"Stranger");
    m->removeProfil(stranger);
    EXPECT_EQ(stranger->getRefCount(), 1u);
    stranger->release();
}

TEST_F(ProfilTest, SwitchingProfilesMovesTheSharedStores) {
    XMLNode achievements = progresstest::parse(L"<R><ACHIVEMENT NAME=\"LEVEL_PLAYED\" UNLOCKED=\"1\"/></R>");
    AchivementList::instance()->load(achievements);
    auto* a = new Profil(L"A");
    auto* b = new Profil(L"B");
    struct Switcher : sigslot::has_slots {
        void onActive(Profil* before, Profil* after) {
            // The old profile must collect before the new one is applied, as both use the same
            // stores; the other way round, it would collect the new player's values.
            if (before)
                before->collectFromGame();
            if (after)
                after->applyToGame();
        }
    } switcher;
    ProfilManager* m = ProfilManager::instance();
    // Connected before the first profile is added, because that add already activates a and must
    // apply it.
    m->sigActiveChanged.connect(&switcher, &Switcher::onActive);
    m->addProfil(a);
    m->addProfil(b);
    EXPECT_TRUE(a->isApplied());
    StatistikSet::instance()->countClick();
    AchivementList::instance()->add(L"LEVEL_PLAYED", 2.0f);
    m->setActiveProfil(b);
    EXPECT_FALSE(a->isApplied());
    // The click and the 2.0 were counted under a, so b sees zeros; switching back brings 1 and 2.0
    // from a's record.
    EXPECT_EQ(StatistikSet::instance()->getDefault()->m_clicks, 0u);
    EXPECT_EQ(AchivementList::instance()->find(L"LEVEL_PLAYED")->getValue(), 0.0f);
    m->setActiveProfil(a);
    EXPECT_EQ(StatistikSet::instance()->getDefault()->m_clicks, 1u);
    EXPECT_EQ(AchivementList::instance()->find(L"LEVEL_PLAYED")->getValue(), 2.0f);
}

} // namespace
