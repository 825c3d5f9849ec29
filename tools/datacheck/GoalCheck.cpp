/*
 * Checks that the goals of levels and chapters can be met by what is dealt. The goalsOf overloads
 * copy the goals out of the catalogue, dealGame plays out the deal for a list of seeds and keeps
 * the extremes, and the two problem functions compare the numbers and return one text per
 * conflict. dealGame works on the shared Kartenmanager instance, so whatever game it held is lost.
 */
#include "tools/datacheck/GoalCheck.h"

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "core/data/XMLNode.h"
#include "progress/SolCatalogue.h"

#include <algorithm>

namespace Solitaire {

namespace {

// As a cards-left goal this value means the medal sets no limit, so it is skipped in the
// comparison.
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
// In the order of the goal arrays: index 0 is gold, 1 silver, 2 bronze.
const wchar_t* const kMedals[3] = {L"gold", L"silver", L"bronze"};

std::wstring number(uint32_t n) {
    return std::to_wstring(n);
}

} // namespace

LevelGoals goalsOf(const SolVariant& level) {
    LevelGoals g;
    g.stars = level.m_extraCards;
    g.starsNamed = level.m_starCount;
    g.restCards = level.m_restCards;
    return g;
}

// Leaves starsDealt unset from the chapter; the caller has to fill it in before
// chapterGoalProblems compares against it.
ChapterGoals goalsOf(const SolSolitaire& chapter) {
    ChapterGoals g;
    g.stars = chapter.m_extraCards;
    g.goldLevels = chapter.m_goldLevels;
    g.silverLevels = chapter.m_silverLevels;
    g.bronzeLevels = chapter.m_bronzeLevels;
    g.levels = uint32_t(chapter.m_variants.size());
    return g;
}

std::vector<std::wstring> levelGoalProblems(const LevelGoals& goals, const DealFacts& deal) {
    std::vector<std::wstring> out;
    // Without a single deal there are no facts to hold the goals against.
    if (deal.seeds == 0)
        return out;
    if (deal.fewestStars != deal.mostStars)
        out.push_back(L"deals " + number(deal.fewestStars) + L" to " + number(deal.mostStars) + L" star cards");
    // The number shown beside the stars found ("2 of 4") is the level's own.
    if (goals.starsNamed != deal.fewestStars && (goals.starsNamed != 0 || deal.fewestStars != 0))
        out.push_back(L"names " + number(goals.starsNamed) + L" star cards, its deal holds " +
                      number(deal.fewestStars));
    for (size_t i = 0; i < 3; ++i) {
        // Measured against the poorest deal: if deals hold 3 to 5 stars, a medal asking for 4 is
        // reported.
        if (goals.stars[i] > deal.fewestStars)
            out.push_back(std::wstring(kMedals[i]) + L" asks for " + number(goals.stars[i]) +
                          L" star cards, its deal holds " + number(deal.fewestStars));
        // Measured against the deal that leaves out the most: a limit of 2 with 3 cards left out
        // is reported, a limit of 3 is not.
        if (goals.restCards[i] != kNoLimit && goals.restCards[i] < deal.mostLeftOut)
            out.push_back(std::wstring(kMedals[i]) + L" allows " + number(goals.restCards[i]) +
                          L" cards left, its deal leaves " + number(deal.mostLeftOut) + L" out");
    }
    return out;
}

std::vector<std::wstring> chapterGoalProblems(const ChapterGoals& goals) {
    std::vector<std::wstring> out;
    for (size_t i = 0; i < 3; ++i) {
        const std::wstring medal = kMedals[i];
        if (goals.stars[i] > goals.starsDealt)
            out.push_back(medal + L" asks for " + number(goals.stars[i]) + L" star cards, its levels deal " +
                          number(goals.starsDealt));
        // The index is the chapter medal being earned and the row is the medal its levels must
        // have: a silver that asks for 12 gold levels in a chapter of 10 is reported.
        const std::pair<const std::array<uint32_t, 3>*, const wchar_t*> rows[] = {
            {&goals.goldLevels, L"gold"}, {&goals.silverLevels, L"silver"}, {&goals.bronzeLevels, L"bronze"}};
        for (const auto& row : rows)
            if ((*row.first)[i] > goals.levels)
                out.push_back(medal + L" asks for " + number((*row.first)[i]) + L" levels with " + row.second +
                              L", it has " + number(goals.levels));
    }
    return out;
}

DealFacts dealGame(const Ostrel::XMLNode& definition, const std::vector<std::wstring>& seeds) {
    Kartenmanager& rules = Kartenmanager::instance();
    DealFacts facts;
    for (const std::wstring& seed : seeds) {
        // A fresh table for every deal, as a game start builds it.
        Ostrel::XMLNode copy(definition);
        // Clearing comes before loading, so cards of the previous seed are not counted again.
        rules.clear();
        rules.loadGameDefinition(copy);
        rules.startGame(seed, true, {}, {}, 0.0f);
        uint32_t stars = 0, regular = 0;
        for (const Kartenstapel* pile : rules.getPiles())
            for (const Karte* card : pile->getCards()) {
                // Wildcards and jokers of a deal are the game's own cards, marked.
                if (card->isStar())
                    ++stars;
                else
                    ++regular;
            }
        const uint32_t made = rules.m_cardCount;
        // With 52 cards made and 49 regular ones in the piles, 3 were left out. The test keeps the
        // unsigned difference from wrapping when the piles hold more.
        const uint32_t leftOut = made > regular ? made - regular : 0;
        // The first deal sets the minimum outright, so seeds must be raised only after this line.
        facts.fewestStars = facts.seeds == 0 ? stars : std::min(facts.fewestStars, stars);
        facts.mostStars = std::max(facts.mostStars, stars);
        facts.mostLeftOut = std::max(facts.mostLeftOut, leftOut);
        ++facts.seeds;
    }
    rules.clear();
    return facts;
}

} // namespace Solitaire
