#include "world/terrain/TerrainNoise.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

namespace {

constexpr double kNoisePi = 3.14159265358979323846;

// Whole-number part toward zero, kept inside the 32-bit lattice.
int32_t latticeCoordinate(double v) {
    const double cut = std::trunc(v);
    return int32_t(std::clamp(cut, -2147483647.0, 2147483647.0));
}

} // namespace

double latticeNoise(int32_t index) {
    uint32_t m = uint32_t(index);
    m = (m << 13) ^ m;
    const uint32_t t = m * (m * m * 15731u + 789221u) - 771171059u;
    return (t & 0x40000000u) ? 0.0 : 1.0;
}

double smoothedNoise(int32_t x, int32_t y, const int32_t& seed) {
    const uint32_t n = uint32_t(x) + 57u * uint32_t(y) + uint32_t(seed);
    auto at = [n](int32_t offset) { return latticeNoise(int32_t(n + uint32_t(offset))); };
    const double corners = at(-58) + at(-56) + at(56) + at(58);
    const double sides = at(-1) + at(1) + at(-57) + at(57);
    return corners / 16.0 + sides / 8.0 + at(0) / 4.0;
}

double interpolatedNoise(double x, double y, const int32_t& seed) {
    const int32_t ix = latticeCoordinate(x), iy = latticeCoordinate(y);
    const double fx = x - double(ix), fy = y - double(iy);
    const double sx = (1.0 - std::cos(fx * kNoisePi)) * 0.5;
    const double sy = (1.0 - std::cos(fy * kNoisePi)) * 0.5;
    const int32_t ix1 = int32_t(uint32_t(ix) + 1u), iy1 = int32_t(uint32_t(iy) + 1u);
    const double a = smoothedNoise(ix, iy, seed), b = smoothedNoise(ix1, iy, seed);
    const double c = smoothedNoise(ix, iy1, seed), d = smoothedNoise(ix1, iy1, seed);
    return (a * (1.0 - sx) + b * sx) * (1.0 - sy) + (c * (1.0 - sx) + d * sx) * sy;
}

double terrainNoise(const double& x, const double& y, const double& persistence, const int32_t& octaves,
                    const int32_t& seed) {
    if (octaves < 1 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(persistence))
        return 0.0;
    const int32_t count = std::min(octaves, kMaxNoiseOctaves);
    double total = 0.0, amplitudes = 0.0, frequency = 1.0, amplitude = 1.0;
    for (int32_t i = 0; i < count; ++i) {
        total += interpolatedNoise(x * frequency, y * frequency, seed) * amplitude;
        amplitudes += amplitude;
        frequency *= 2.0;
        amplitude *= persistence;
    }
    const double mean = total / amplitudes;
    return std::isfinite(mean) ? mean : 0.0;
}

} // namespace Ostrel
