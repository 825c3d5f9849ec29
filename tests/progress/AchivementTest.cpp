/*
 * Checks how achievements turn a counter into a medal, when they signal a change, and how their
 * list reads data files and profile state. The tests build achievements from small XML texts,
 * either alone or through the shared AchivementList, drive their values and look at medals,
 * signals and the written XML. Medals run from 0 for none to 3 for gold.
 */
#include "ProgressTestSupport.h"

using namespace Solitaire;
using Ostrel::XMLNode;
using progresstest::parse;

namespace {

class AchivementTest : public progresstest::ProgressTest {};

// Keeps the reported medals in order of arrival. Deriving from has_slots lets signals connect to
// it and cuts the connections when it is destroyed.
struct MedalWatcher : sigslot::has_slots {
    void onMedal(Achivement& a, const AchivementMedal& m) { seen.push_back({a.getName(), m}); }
    std::vector<std::pair<std::wstring, int32_t>> seen;
};

TEST_F(AchivementTest, GoalsFillAndMedalsFollowTheValue) {
    struct Case {
        const wchar_t* goals;
        float value;
        int32_t medal;
    };
    // Goals stand in the order bronze, silver, gold, and a short list is filled up with its last
    // number: "5 10" acts as 5, 10, 10, so 9 is bronze and 10 is gold at once. A fourth number is
    // ignored, and without goals the value 0 is already gold.
    const Case cases[] = {
        {L"5", 5.0f, 3},       {L"5", 4.9f, 0},        {L"5 10", 4.0f, 0},   {L"5 10", 5.0f, 1},
        {L"5 10", 9.0f, 1},    {L"5 10", 10.0f, 3},    {L"1 2 3", 2.0f, 2},  {L"1 2 3 99", 3.0f, 3},
        {nullptr, 0.0f, 3},    {L"10 20 30", -1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goals ? c.goals : L"(none)");
        std::wstring text = L"<ACHIVEMENT NAME=\"A\" UNLOCKED=\"1\"";
        if (c.goals)
            text += std::wstring(L" GOALS=\"") + c.goals + L"\"";
        XMLNode node = parse(text + L"/>");
        Achivement a(node);
        a.setValue(c.value);
        EXPECT_EQ(a.getMedal(), c.medal);
    }
}

TEST_F(AchivementTest, MedalSignalOnlyWhenTheMedalChanges) {
    XMLNode node = parse(L"<ACHIVEMENT NAME=\"A\" GOALS=\"5 10\" UNLOCKED=\"1\"/>");
    Achivement a(node);
    MedalWatcher w;
    a.sigMedalChanged.connect(&w, &MedalWatcher::onMedal);
    a.setValue(4.0f);
    a.setValue(5.0f);  // bronze
    a.setValue(5.0f);  // same value: nothing
    a.setValue(9.0f);  // still bronze
    a.setValue(12.0f); // gold
    a.setValue(1.0f);  // falls back
    // Three of the six calls change the medal: at 5 to bronze, at 12 straight to gold, at 1 back
    // to none.
    ASSERT_EQ(w.seen.size(), 3u);
    EXPECT_EQ(w.seen[0].second, 1);
    EXPECT_EQ(w.seen[1].second, 3);
    EXPECT_EQ(w.seen[2].second, 0);

    // Locked: keeps counting, never a medal, never a signal.
    XMLNode lockedNode = parse(L"<ACHIVEMENT NAME=\"L\" GOALS=\"1\"/>");
    Achivement locked(lockedNode);
    locked.sigMedalChanged.connect(&w, &MedalWatcher::onMedal);
    locked.setValue(100.0f);
    EXPECT_EQ(locked.getValue(), 100.0f);
    EXPECT_EQ(locked.getMedal(), 0);
    EXPECT_EQ(w.seen.size(), 3u);

    // Unlocked without goals: gold at 0.0 already, so setting 0.0 signals nothing.
    XMLNode freeNode = parse(L"<ACHIVEMENT NAME=\"F\" UNLOCKED=\"1\"/>");
    Achivement free(freeNode);
    free.sigMedalChanged.connect(&w, &MedalWatcher::onMedal);
    free.setValue(0.0f);
    EXPECT_EQ(w.seen.size(), 3u);
}

// The lookup goes through the achievements in file order and tries name and aliases of one before
// moving to the next. It is case-sensitive, and an unknown name gives null.
TEST_F(AchivementTest, DataFileKeysAliasesAndPostTexts) {
    XMLNode root = parse(L"<ROOT>"
                         L"<ACHIVEMENT NAME=\"FIRST\" ADD_PRE=\"0\"><NAMEN> \"|SECOND|\" \"|OTHER|\" </NAMEN>"
                         L"<POST_TEXT_ID> \"|P0|\" \"|P1|\" \"|P2|\" \"|P3|\" \"|P4|\" </POST_TEXT_ID></ACHIVEMENT>"
                         L"<ACHIVEMENT NAME=\"SECOND\" ADD_POST=\"0\"/>"
                         L"</ROOT>");
    AchivementList* list = AchivementList::instance();
    list->load(root);
    ASSERT_EQ(list->getAll().size(), 2u);
    Achivement* first = list->getAll()[0];
    EXPECT_FALSE(first->getAddPre());
    EXPECT_TRUE(first->getAddPost());
    EXPECT_EQ(first->getPostTexts()[3], L"P3");
    EXPECT_FALSE(list->getAll()[1]->getAddPost());
    // An alias of an earlier achievement wins over a later one's name.
    EXPECT_EQ(list->find(L"SECOND"), first);
    EXPECT_EQ(list->find(L"OTHER"), first);
    EXPECT_EQ(list->find(L"second"), nullptr);
    EXPECT_EQ(list->find(L"NONE"), nullptr);
}

TEST_F(AchivementTest, ProfileStateUnderAnAliasLoadsAndIsWrittenUnderTheOwnName) {
    XMLNode root = parse(L"<ROOT><ACHIVEMENT NAME=\"KARTEN_MOVED\" GOALS=\"10 100 1000\">"
                         L"<NAMEN> \"|MOVES|\" </NAMEN></ACHIVEMENT>"
                         L"<ACHIVEMENT NAME=\"AC_TIME\" UNLOCKED=\"1\"/></ROOT>");
    AchivementList* list = AchivementList::instance();
    list->load(root);
    XMLNode block = parse(L"<ACHIVEMENT_DATA><ACHIVEMENT NAME=\"MOVES\" VALUE=\"2500000\" UNLOCKED=\"1\"/>"
                          L"<ACHIVEMENT VALUE=\"5\"/><ACHIVEMENT NAME=\"GONE\" VALUE=\"5\"/></ACHIVEMENT_DATA>");
    MedalWatcher w;
    // Connected before the state is loaded, so that a signal during loading would show up.
    list->find(L"KARTEN_MOVED")->sigMedalChanged.connect(&w, &MedalWatcher::onMedal);
    list->loadState(block);
    EXPECT_TRUE(w.seen.empty()); // loading never signals
    EXPECT_EQ(list->find(L"KARTEN_MOVED")->getValue(), 2500000.0f);
    EXPECT_EQ(list->find(L"KARTEN_MOVED")->getMedal(), 3);

    // Changing a value works through an alias too; saving then uses the achievement's own name.
    list->add(L"MOVES", 1.0f);
    XMLNode out(L"ACHIVEMENT_DATA");
    list->saveState(out);
    // Two children, one for each achievement of the data file: the state entries without a name or
    // with an unknown one have added nothing.
    ASSERT_EQ(out.getChildCount(), 2u);
    const XMLNode* first = out.getChild(0);
    EXPECT_EQ(first->getAttribute(0)->getName(), L"NAME");
    EXPECT_EQ(first->getAttribute(0)->getValue(), L"KARTEN_MOVED");
    EXPECT_EQ(first->getAttribute(1)->getName(), L"VALUE");
    EXPECT_EQ(first->getAttribute(1)->asFloat(), 2500001.0f); // big counters keep every digit
    EXPECT_EQ(first->getAttribute(2)->getName(), L"UNLOCKED");

    list->resetAll();
    EXPECT_EQ(list->find(L"KARTEN_MOVED")->getValue(), 0.0f);
    // Reset goes back to the data file, which unlocks AC_TIME but not this one; its unlocking came
    // from the profile.
    EXPECT_FALSE(list->find(L"KARTEN_MOVED")->isUnlocked());
    EXPECT_TRUE(list->find(L"AC_TIME")->isUnlocked());
    list->raiseTo(L"AC_TIME", 3.0f);
    // A lower value than the present one changes nothing.
    list->raiseTo(L"AC_TIME", 2.0f);
    EXPECT_EQ(list->find(L"AC_TIME")->getValue(), 3.0f);
}

} // namespace
