#pragma once
// Campaign results a profile keeps per chapter and level. Results: 0 locked,
// 1 open (or finished without a medal), 2 bronze, 3 silver, 4 gold, 5 the
// highest level result.

#include <cstdint>
#include <vector>

namespace Solitaire {

struct LevelResult {
    int32_t m_result = 0;
    uint32_t m_bestStars = 0; // stored
    uint32_t m_runStars = 0;  // the current run of the level
    uint32_t m_levelIndex = 0;
};

struct KapitelResult {
    KapitelResult() = default;
    KapitelResult(uint32_t index, uint32_t levelCount);

    LevelResult* findLevelResult(uint32_t levelIndex);

    int32_t m_result = 0;
    uint32_t m_chapterIndex = 0;
    std::vector<LevelResult> m_levels;
};

} // namespace Solitaire
