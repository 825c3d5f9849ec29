// A quick save laid over a new deal of the same seed: the wildcard and joker
// marks come from the visual random source, so the new deal may mark other
// cards; the save must bring back the marks it was written with.

#include "ArchiveSupport.h"
#include "PlaySupport.h"

#include <gtest/gtest.h>

using namespace cardrules_test;

namespace {

std::string marksText(const Kartenmanager& e) {
    std::string s;
    for (const Karte* c : e.getCards())
        s += c->isWildcard() ? 'W' : c->isJoker() ? 'J' : '.';
    return s;
}

// A marked campaign deal, saved, then a second deal of the same seed after
// the visual random source has moved on.
TEST(QuickSaveMarks, ASaveBringsBackItsWildcardsAndJokers) {
    ASSERT_TRUE(openArchive());
    resetRuleRandomStandIn();
    Kartenmanager e;
    ASSERT_TRUE(loadShipped(e, L"Kampagne1.dat"));
    e.startGame(L"7", true, {}, {}, 0.0f);
    settle(e);
    const std::string marks = marksText(e);
    ASSERT_NE(marks.find_first_of("WJ"), std::string::npos) << "the deal marks no card";
    Ostrel::XMLNode save(L"QUICKSAVE");
    e.writeQuickSave(save);
    const std::string table = tableText(e);

    Kartenmanager fresh;
    ASSERT_TRUE(loadShipped(fresh, L"Kampagne1.dat"));
    std::string freshMarks = marks;
    for (int tries = 0; tries < 20 && freshMarks == marks; ++tries) {
        ruleRandomFloat(0.0f, 1.0f);
        fresh.startGame(L"7", true, {}, {}, 0.0f);
        settle(fresh);
        freshMarks = marksText(fresh);
    }
    ASSERT_NE(freshMarks, marks) << "every new deal marked the same cards";

    ASSERT_TRUE(fresh.loadQuickSave(save));
    settle(fresh);
    EXPECT_EQ(marksText(fresh), marks);
    // No newly marked card was moved by the automatic rules.
    EXPECT_EQ(tableText(fresh), table);
}

// Older saves carry no marks: the deal's stay. Marks that are not 0 or 1
// refuse the save like any other damaged value.
TEST(QuickSaveMarks, SavesWithoutMarksKeepTheDealsAndOddMarksAreRefused) {
    ASSERT_TRUE(openArchive());
    resetRuleRandomStandIn();
    Kartenmanager e;
    ASSERT_TRUE(loadShipped(e, L"Kampagne1.dat"));
    e.startGame(L"7", true, {}, {}, 0.0f);
    settle(e);
    const std::string marks = marksText(e);
    Ostrel::XMLNode save(L"QUICKSAVE");
    e.writeQuickSave(save);

    // The same save as written before the marks were kept.
    Ostrel::XMLNode old(L"QUICKSAVE");
    for (const Ostrel::XMLAttribute* a : save.getAttributes())
        old.addAttribute(new Ostrel::XMLAttribute(*a));
    for (const Ostrel::XMLNode* child : save.getChildren()) {
        auto* copy = old.addChild(new Ostrel::XMLNode(child->getName()));
        for (const Ostrel::XMLAttribute* a : child->getAttributes())
            if (a->getName() != L"WILDCARD" && a->getName() != L"JOKER")
                copy->addAttribute(new Ostrel::XMLAttribute(*a));
        for (const Ostrel::XMLNode* run : child->getChildren())
            copy->addChild(new Ostrel::XMLNode(*run));
    }
    ASSERT_TRUE(e.loadQuickSave(old));
    EXPECT_EQ(marksText(e), marks);

    Ostrel::XMLNode odd(save);
    odd.getChild(0)->findAttribute(L"JOKER")->setValue(L"2");
    EXPECT_FALSE(e.loadQuickSave(odd));
    EXPECT_EQ(marksText(e), marks);
}

} // namespace
