/*
 * Builds the fixed tables of star shapes and glare presets, along with the colours a star is
 * tinted with. Each glare copies its star out of the star table by index, so building the glare
 * table on first use builds the star table before it. The pointers handed out refer to static
 * storage and may be kept. Angles are in radians, and a glare's turn and its star's own turn are
 * stored apart, to be added when the star is drawn.
 */
#include "render3d/hdr/GlareLibrary.h"

namespace Ostrel {

namespace {
constexpr float kDegree = 0.017453292f;
} // namespace

HRESULT StarType::define(const std::wstring& starName, int32_t lineCount, int32_t passes, float sampleLength,
                         float attenuation, float starInclination) {
    lines.clear();
    // Longer names are cut to 255 characters; shorter ones are kept whole.
    name = starName.substr(0, 255);
    inclination = starInclination;
    // A count of 0, as in the Disable row, divides by 1 instead, and the loop then adds no line.
    // Four lines give 90 degrees, so the angles are 0, 1.571, 3.142 and 4.712.
    const float step = 360.f / float(lineCount > 0 ? lineCount : 1) * kDegree;
    for (int32_t i = 0; i < lineCount; ++i) {
        lines.push_back(StarLine{passes, sampleLength, attenuation, float(i) * step});
    }
    return S_OK;
}

HRESULT StarType::defineSunnyCross(const std::wstring& starName, float sampleLength, float oddAttenuation,
                                   float evenAttenuation, float starInclination) {
    define(starName, 8, 3, sampleLength, evenAttenuation, starInclination);
    for (size_t i = 1; i < lines.size(); i += 2) {
        lines[i].attenuation = oddAttenuation;
    }
    return S_OK;
}

HRESULT GlareType::clear() {
    name.clear();
    glareStrength = bloomStrength = starStrength = starInclination = chromaticAberration = 0.f;
    return S_OK;
}

HRESULT GlareType::define(const std::wstring& glareName, float glare, float bloom, float starStr, int32_t starIndex,
                          float inclination, float aberration) {
    name = glareName;
    glareStrength = glare;
    bloomStrength = bloom;
    starStrength = starStr;
    starInclination = inclination;
    chromaticAberration = aberration;
    // An index outside the table keeps the star already held. The sign is tested first because a
    // negative index would turn into a huge unsigned one.
    if (starIndex >= 0 && uint32_t(starIndex) < kStarLibrarySize) {
        star = starLibrary()[starIndex];
    }
    return S_OK;
}

const StarType* starLibrary() {
    static const std::vector<StarType> library = [] {
        struct Row {
            const wchar_t* name;
            int32_t lines, passes;
            float length, attenuation, inclination;
        };
        const Row rows[] = {{L"Disable", 0, 0, 0.f, 0.f, 0.f},
                            {L"Cross", 4, 3, 1.f, 0.85f, 0.f},
                            {L"CrossFilter", 4, 3, 1.f, 0.95f, 0.f},
                            {L"snowCross", 6, 3, 1.f, 0.96f, 0.34906584f},
                            {L"Vertical", 2, 3, 1.f, 0.96f, 0.f}};
        std::vector<StarType> out(kStarLibrarySize);
        for (size_t i = 0; i < 5; ++i) {
            out[i].define(rows[i].name, rows[i].lines, rows[i].passes, rows[i].length, rows[i].attenuation,
                          rows[i].inclination);
        }
        // The last slot is filled apart from the rows because its lines alternate between two
        // attenuations.
        out[5].defineSunnyCross(L"SunnyCross", 1.f, 0.88f, 0.95f, 0.f);
        return out;
    }();
    return library.data();
}

const GlareType* glareLibrary() {
    static const std::vector<GlareType> library = [] {
        struct Row {
            const wchar_t* name;
            float glare, bloom, star;
            int32_t starIndex;
            float inclination, aberration;
        };
        // The integer column is a position in starLibrary(), so reordering the stars changes these
        // glares. Snow Cross Filter takes star 3: its 0.1745 plus the star's 0.3491 turns the
        // lines by 30 degrees.
        const Row rows[] = {
            {L"Disable", 0.f, 0.f, 0.f, 0, 0.f, 0.5f},
            {L"Camera", 1.5f, 1.2f, 1.f, 1, 0.f, 0.5f},
            {L"Natural Bloom", 1.5f, 1.2f, 0.f, 0, 0.f, 0.f},
            {L"Cheap Lens Camera", 1.25f, 2.f, 2.f, 1, 0.f, 0.5f},
            {L"Cross Screen Filter", 1.f, 2.f, 1.5f, 2, 0.43633232f, 0.5f},
            {L"Spectral Cross Filter", 1.f, 2.f, 1.8f, 2, 1.2217305f, 1.5f},
            {L"Snow Cross Filter", 1.f, 2.f, 1.5f, 3, 0.17453292f, 0.5f},
            {L"Spectral Snow Cross", 1.f, 2.f, 1.8f, 3, 0.69813168f, 1.5f},
            {L"Sunny Cross Filter", 1.f, 2.f, 1.5f, 5, 0.f, 0.5f},
            {L"Spectral Sunny Cross", 1.f, 2.f, 1.8f, 5, 0.78539819f, 1.5f},
            {L"Cine Camera Vertical Slits", 1.f, 2.f, 1.f, 4, 1.5707964f, 0.5f},
            {L"Cine Camera Horizontal Slits", 1.f, 2.f, 1.f, 4, 0.f, 0.5f},
        };
        std::vector<GlareType> out(kGlareLibrarySize);
        // The loop runs to the constant and not to the row count, so both must change together.
        for (size_t i = 0; i < kGlareLibrarySize; ++i) {
            const Row& r = rows[i];
            out[i].define(r.name, r.glare, r.bloom, r.star, r.starIndex, r.inclination, r.aberration);
        }
        return out;
    }();
    return library.data();
}

const D3DXVECTOR4* starColours() {
    static const D3DXVECTOR4 colours[kStarSamples] = {
        {0.5f, 0.5f, 0.5f, 0.f}, {0.8f, 0.3f, 0.3f, 0.f}, {1.f, 0.2f, 0.2f, 0.f}, {0.5f, 0.2f, 0.6f, 0.f},
        {0.2f, 0.2f, 1.f, 0.f},  {0.2f, 0.3f, 0.7f, 0.f}, {0.2f, 0.6f, 0.2f, 0.f}, {0.3f, 0.5f, 0.3f, 0.f}};
    return colours;
}

D3DXVECTOR4 starBaseColour() {
    return D3DXVECTOR4(0.63f, 0.63f, 0.63f, 0.f);
}

} // namespace Ostrel
