// The goal check of the data checker: a level's star-card and cards-left
// goals against what its deal lays out, a chapter's goals against its
// levels, and the deals themselves counted on small game definitions.

#include "core/data/XMLNode.h"
#include "tools/datacheck/GoalCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Solitaire;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

std::string joined(const std::vector<std::wstring>& lines) {
    std::string out;
    for (const std::wstring& l : lines)
        out += std::string(l.begin(), l.end()) + "\n";
    return out;
}

// One line per expected problem, each holding its piece of text, in order.
void expectProblems(const std::vector<std::wstring>& lines, const std::vector<std::string>& pieces) {
    ASSERT_EQ(lines.size(), pieces.size()) << joined(lines);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(std::string(lines[i].begin(), lines[i].end()).find(pieces[i]), std::string::npos) << joined(lines);
}

} // namespace

TEST(GoalCheck, LevelGoalsAgainstTheirDeal) {
    const struct {
        const char* what;
        LevelGoals goals;
        DealFacts deal;
        std::vector<std::string> problems; // a piece of each expected line, in order
    } cases[] = {
        {"every goal within the deal", {{3, 2, 1}, 4, {kNone, kNone, kNone}}, {5, 4, 4, 0}, {}},
        {"all stars for gold", {{4, 3, 2}, 4, {kNone, kNone, kNone}}, {5, 4, 4, 0}, {}},
        {"gold asks for a star the deal lacks",
         {{3, 2, 1}, 2, {kNone, kNone, kNone}},
         {5, 2, 2, 0},
         {"gold asks for 3 star cards, its deal holds 2"}},
        {"the number shown is not the deal's",
         {{2, 1, 1}, 3, {kNone, kNone, kNone}},
         {5, 2, 2, 0},
         {"names 3 star cards, its deal holds 2"}},
        {"three goals out of reach",
         {{5, 4, 3}, 2, {kNone, kNone, kNone}},
         {5, 2, 2, 0},
         {"gold asks for 5", "silver asks for 4", "bronze asks for 3"}},
        {"a deal that loses a star now and then",
         {{3, 2, 1}, 4, {kNone, kNone, kNone}},
         {5, 3, 4, 0},
         {"deals 3 to 4 star cards", "names 4 star cards, its deal holds 3"}},
        {"stars in a deal the level does not count",
         {{0, 0, 0}, 0, {kNone, kNone, kNone}},
         {5, 2, 2, 0},
         {"names 0 star cards, its deal holds 2"}},
        {"no stars, no star goals", {{0, 0, 0}, 0, {0, 3, 6}}, {5, 0, 0, 0}, {}},
        {"cards left out of the deal can never go home",
         {{0, 0, 0}, 0, {0, 3, 6}},
         {5, 0, 0, 4},
         {"gold allows 0 cards left, its deal leaves 4 out", "silver allows 3 cards left"}},
        {"no deal was made", {{3, 2, 1}, 4, {0, 0, 0}}, {0, 0, 0, 9}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectProblems(levelGoalProblems(c.goals, c.deal), c.problems);
    }
}

TEST(GoalCheck, ChapterGoalsAgainstTheirLevels) {
    const struct {
        const char* what;
        ChapterGoals goals;
        std::vector<std::string> problems;
    } cases[] = {
        {"within reach", {{6, 4, 2}, {3, 2, 0}, {4, 3, 2}, {4, 4, 4}, 4, 8}, {}},
        {"every star of every level for gold", {{8, 5, 3}, {3, 2, 1}, {4, 3, 3}, {4, 4, 4}, 4, 8}, {}},
        {"more stars than the levels deal",
         {{8, 5, 3}, {3, 2, 1}, {4, 3, 3}, {4, 4, 4}, 4, 4},
         {"gold asks for 8 star cards, its levels deal 4", "silver asks for 5 star cards, its levels deal 4"}},
        {"more medal levels than levels",
         {{0, 0, 0}, {5, 2, 1}, {4, 3, 3}, {4, 4, 4}, 4, 0},
         {"gold asks for 5 levels with gold, it has 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectProblems(chapterGoalProblems(c.goals), c.problems);
    }
}

// Deals counted as the checker counts them: star cards the arrangements ask
// for are laid out (each in a place of its pile), star cards no wish asks for
// stay in the box, and cards no pile has room for are left out.
TEST(GoalCheck, DealsAreCountedOnTheTable) {
    const struct {
        const char* what;
        const wchar_t* definition;
        uint32_t stars;
        uint32_t leftOut;
    } cases[] = {
        {"two wished stars of two",
         LR"(<SPIEL ANZAHL_KARTEN="20" ANZAHL_STERNE="2">
             <STAPEL NAME="A" INIT_KARTEN_SICHTBAR="11" AUTO_CREATE_EXTRACARD_WISH="1"><ANORDNUNG/></STAPEL>
             <STAPEL NAME="B" INIT_KARTEN_SICHTBAR="11" AUTO_CREATE_EXTRACARD_WISH="1"><ANORDNUNG/></STAPEL>
         </SPIEL>)",
         2, 0},
        {"one wished star of three",
         LR"(<SPIEL ANZAHL_KARTEN="20" ANZAHL_STERNE="3">
             <STAPEL NAME="A" INIT_KARTEN_SICHTBAR="11" AUTO_CREATE_EXTRACARD_WISH="1"><ANORDNUNG/></STAPEL>
             <STAPEL NAME="B" INIT_KARTEN_SICHTBAR="10"><ANORDNUNG/></STAPEL>
         </SPIEL>)",
         1, 0},
        {"no room for six cards",
         LR"(<SPIEL ANZAHL_KARTEN="20">
             <STAPEL NAME="A" INIT_KARTEN_SICHTBAR="14"><ANORDNUNG/></STAPEL>
         </SPIEL>)",
         0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ostrel::XMLNode definition;
        ASSERT_TRUE(definition.load(c.definition, 1));
        const DealFacts deal = dealGame(definition, {L"1", L"2", L"Ostrel"});
        EXPECT_EQ(deal.seeds, 3u);
        EXPECT_EQ(deal.fewestStars, c.stars);
        EXPECT_EQ(deal.mostStars, c.stars);
        EXPECT_EQ(deal.mostLeftOut, c.leftOut);
    }
}
