#pragma once
// Values shared by the 3D render pipeline: quality levels and pass kinds.

#include <cstdint>
#include <string>

namespace Ostrel {

// 0 off, 1 low, 2 medium, 3 high; 4 only as a manager's "nothing chosen yet".
using MyQuality = uint32_t;

constexpr MyQuality kQualityOff = 0;
constexpr MyQuality kQualityLow = 1;
constexpr MyQuality kQualityMedium = 2;
constexpr MyQuality kQualityHigh = 3;
constexpr MyQuality kQualityUnset = 4;

// The render-pass file's words: "HIGH" 3, "MEDIUM" 2, "NONE" 0, any other
// text 1. The console's words differ on purpose (see qualityFromConsoleWord):
// an unknown word is low here but off there.
MyQuality qualityFromFileWord(const std::wstring& word);
// The console's words, already lower-cased: "off" 0, "low" 1, "med" 2,
// "high" 3, any other text 0.
MyQuality qualityFromConsoleWord(const std::wstring& word);

// Pass kinds (TECHNIQUE); each world object picks its technique by them.
enum PassTechnique : int32_t {
    T_DIFFUSE = 0,
    T_DEPTH = 1,
    T_DEPTH_LINEAR = 2,
    T_DEPTH_WATER = 3,
    T_SHADOW = 4,
    T_SPECIAL = 5,
    T_NORMAL = 6,
    T_MASK = 7,
    T_SSOA = 8,
    T_DEFERRED_3RT = 9,
    T_DEFERRED_1RT = 10,
    T_DISTANCE = 11,
};

// The TECHNIQUE word, compared exactly; any other text gives T_DIFFUSE.
int32_t passTechniqueFromWord(const std::wstring& word);

} // namespace Ostrel
