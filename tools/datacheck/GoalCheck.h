#pragma once
// Whether the goals of the catalogue's levels and chapters can be met by what
// their deals lay on the table: a level that asks for more star cards than
// its deal holds, names another number of star cards than it deals, or asks
// to leave fewer cards than its deal leaves out can never be won with that
// medal, and nothing else in the game would say so.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

class SolSolitaire;
class SolVariant;

// What dealing a level's game did, over every seed tried.
struct DealFacts {
    uint32_t seeds = 0;
    uint32_t fewestStars = 0; // star cards on the table after the poorest deal
    uint32_t mostStars = 0;
    uint32_t mostLeftOut = 0; // the game's own cards no pile took, after the worst deal
};

// The goals one level sets.
struct LevelGoals {
    std::array<uint32_t, 3> stars{};    // gold, silver, bronze
    uint32_t starsNamed = 0;            // the level's number of star cards
    std::array<uint32_t, 3> restCards{}; // 0xFFFFFFFF: no limit
};

// The goals one chapter sets over its levels.
struct ChapterGoals {
    std::array<uint32_t, 3> stars{};
    std::array<uint32_t, 3> goldLevels{};
    std::array<uint32_t, 3> silverLevels{};
    std::array<uint32_t, 3> bronzeLevels{};
    uint32_t levels = 0;
    uint32_t starsDealt = 0; // the fewest star cards its levels' deals hold together
};

LevelGoals goalsOf(const SolVariant& level);
ChapterGoals goalsOf(const SolSolitaire& chapter);

// One line per goal the deal cannot meet (empty: all can be met).
std::vector<std::wstring> levelGoalProblems(const LevelGoals& goals, const DealFacts& deal);
std::vector<std::wstring> chapterGoalProblems(const ChapterGoals& goals);

// Loads the game definition into the rule engine and deals it once per
// seed, each time on a fresh table; what the deals laid out.
DealFacts dealGame(const Ostrel::XMLNode& definition, const std::vector<std::wstring>& seeds);

} // namespace Solitaire
