#pragma once
// The star and glare libraries of the HDR stage: how many lines a star has,
// how they fade and turn, and how strong glare, bloom and star of each glare
// type are.

#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

#include <string>
#include <vector>

namespace Ostrel {

struct StarLine {
    int32_t passes = 0;
    float sampleLength = 0.f;
    float attenuation = 0.f;
    float inclination = 0.f; // the line's angle, radians
};

struct StarType {
    std::wstring name;
    std::vector<StarLine> lines;
    float inclination = 0.f;

    // Evenly spread lines sharing passes, sample length and attenuation.
    HRESULT define(const std::wstring& starName, int32_t lineCount, int32_t passes, float sampleLength,
                   float attenuation, float starInclination);
    // Eight lines of three passes, the odd ones fading faster.
    HRESULT defineSunnyCross(const std::wstring& starName, float sampleLength, float oddAttenuation,
                             float evenAttenuation, float starInclination);
};

struct GlareType {
    std::wstring name;
    float glareStrength = 0.f;
    float bloomStrength = 0.f;
    float starStrength = 0.f;
    float starInclination = 0.f;
    float chromaticAberration = 0.f;
    StarType star;

    // Empty name and every value 0; the star stays.
    HRESULT clear();
    HRESULT define(const std::wstring& glareName, float glare, float bloom, float starStrength, int32_t starIndex,
                   float inclination, float aberration);
};

constexpr uint32_t kStarLibrarySize = 6;
constexpr uint32_t kGlareLibrarySize = 12;
constexpr uint32_t kStarMaxLines = 8;
constexpr uint32_t kStarMaxPasses = 3;
constexpr uint32_t kStarSamples = 8;

// Built once, on first use, and kept to process exit.
const StarType* starLibrary();
const GlareType* glareLibrary();
// The colour of each sample of a star pass, and the base colour they tend to.
const D3DXVECTOR4* starColours();
D3DXVECTOR4 starBaseColour();

} // namespace Ostrel
