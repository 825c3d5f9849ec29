/*
 * Turns a coordinate pair and a seed into repeatable noise along two routes that must keep the
 * same arithmetic. The free functions work from scratch: the octave sum asks for a cosine blend,
 * which asks for four smoothed lattice points, each weighed from nine hashed ones. The sampler
 * takes the same steps but keeps cells and cosine weights between calls, so a change to the
 * formula on one route belongs on the other too. Its calls write those caches, so two threads must
 * not share one sampler.
 */
#include "world/terrain/TerrainNoise.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

namespace {

constexpr double kNoisePi = 3.14159265358979323846;

// Whole-number part toward zero, kept inside the 32-bit lattice.
int32_t latticeCoordinate(double v) {
    // The clamp comes before the cast because converting a double outside the int32_t range is
    // undefined. A clamped coordinate leaves its callers a fraction above 1, but the cosine still
    // keeps the weight between 0 and 1.
    const double cut = std::trunc(v);
    return int32_t(std::clamp(cut, -2147483647.0, 2147483647.0));
}

} // namespace

double latticeNoise(int32_t index) {
    // Unsigned arithmetic wraps, where the same products in int32_t would overflow. For index 0, m
    // stays 0, t wraps to 3523796237, bit 30 is set and the result is 0.
    uint32_t m = uint32_t(index);
    m = (m << 13) ^ m;
    const uint32_t t = m * (m * m * 15731u + 789221u) - 771171059u;
    return (t & 0x40000000u) ? 0.0 : 1.0;
}

double smoothedNoise(int32_t x, int32_t y, const int32_t& seed) {
    // One step in y is 57 indices, so (x + 57, y) and (x, y + 1) share a value, and raising the
    // seed by 1 shifts the pattern by one in x. The weights 4/16 + 4/8 + 1/4 add up to 1.
    const uint32_t n = uint32_t(x) + 57u * uint32_t(y) + uint32_t(seed);
    auto at = [n](int32_t offset) { return latticeNoise(int32_t(n + uint32_t(offset))); };
    const double corners = at(-58) + at(-56) + at(56) + at(58);
    const double sides = at(-1) + at(1) + at(-57) + at(57);
    return corners / 16.0 + sides / 8.0 + at(0) / 4.0;
}

double interpolatedNoise(double x, double y, const int32_t& seed) {
    const int32_t ix = latticeCoordinate(x), iy = latticeCoordinate(y);
    const double fx = x - double(ix), fy = y - double(iy);
    // A fraction of 0.25 gives a weight of about 0.146; the curve is flat at 0 and 1, which avoids
    // creases at lattice lines.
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
    // With persistence 0.5 and three octaves the amplitudes add up to 1.75, the divisor that makes
    // the total a mean.
    double total = 0.0, amplitudes = 0.0, frequency = 1.0, amplitude = 1.0;
    for (int32_t i = 0; i < count; ++i) {
        total += interpolatedNoise(x * frequency, y * frequency, seed) * amplitude;
        amplitudes += amplitude;
        frequency *= 2.0;
        amplitude *= persistence;
    }
    // Persistence -1 with two octaves cancels the amplitudes to 0; the check below turns that
    // quotient into 0.
    const double mean = total / amplitudes;
    return std::isfinite(mean) ? mean : 0.0;
}

TerrainNoiseSampler::TerrainNoiseSampler(double persistence, int32_t octaves, int32_t seed)
    : m_persistence(persistence), m_octaves(octaves), m_seed(seed) {}

double TerrainNoiseSampler::interpolated(Octave& o, double x, double y, RowWeight* row) const {
    const int32_t ix = latticeCoordinate(x), iy = latticeCoordinate(y);
    if (!o.valid || ix != o.ix || iy != o.iy) {
        // The 4 x 4 lattice values around the cell give its four smoothed corners.
        const uint32_t n = uint32_t(ix) + 57u * uint32_t(iy) + uint32_t(m_seed);
        double l[4][4];
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                l[j][i] = latticeNoise(int32_t(n + uint32_t(i - 1) + 57u * uint32_t(j - 1)));
        // Sums the 3 x 3 block whose middle is l[oy + 1][ox + 1], with the weights of
        // smoothedNoise.
        auto smoothed = [&l](int ox, int oy) {
            return (l[oy][ox] + l[oy][ox + 2] + l[oy + 2][ox] + l[oy + 2][ox + 2]) / 16.0 +
                   (l[oy + 1][ox] + l[oy + 1][ox + 2] + l[oy][ox + 1] + l[oy + 2][ox + 1]) / 8.0 + l[oy + 1][ox + 1] / 4.0;
        };
        o.a = smoothed(0, 0);
        o.b = smoothed(1, 0);
        o.c = smoothed(0, 1);
        o.d = smoothed(1, 1);
        o.ix = ix;
        o.iy = iy;
        o.valid = true;
    }
    // x alone is enough as the key, since ix follows from it.
    if (!o.xKnown || x != o.lastX) {
        o.sx = (1.0 - std::cos((x - double(ix)) * kNoisePi)) * 0.5;
        o.lastX = x;
        o.xKnown = true;
    }
    // A stored row weight counts only for exactly this y; otherwise the cosine is taken anew and
    // stored for the next column.
    if (row && row->known && row->y == y) {
        o.sy = row->sy;
        o.lastY = y;
        o.yKnown = true;
    } else if (!o.yKnown || y != o.lastY) {
        o.sy = (1.0 - std::cos((y - double(iy)) * kNoisePi)) * 0.5;
        o.lastY = y;
        o.yKnown = true;
    }
    if (row) {
        row->y = y;
        row->sy = o.sy;
        row->known = true;
    }
    const double sx = o.sx, sy = o.sy;
    return (o.a * (1.0 - sx) + o.b * sx) * (1.0 - sy) + (o.c * (1.0 - sx) + o.d * sx) * sy;
}

double TerrainNoiseSampler::operator()(double x, double y) { return sum(x, y, 0, false); }

double TerrainNoiseSampler::operator()(double x, double y, uint32_t row) { return sum(x, y, row, true); }

double TerrainNoiseSampler::sum(double x, double y, uint32_t row, bool byRow) {
    if (m_octaves < 1 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(m_persistence))
        return 0.0;
    const int32_t count = std::min(m_octaves, kMaxNoiseOctaves);
    double total = 0.0, amplitudes = 0.0, frequency = 1.0, amplitude = 1.0;
    for (int32_t i = 0; i < count; ++i) {
        RowWeight* weight = nullptr;
        if (byRow) {
            // The pointer is taken after the resize, which may move the elements.
            if (m_rows[i].size() <= row)
                m_rows[i].resize(size_t(row) + 1);
            weight = &m_rows[i][row];
        }
        total += interpolated(m_cache[i], x * frequency, y * frequency, weight) * amplitude;
        amplitudes += amplitude;
        frequency *= 2.0;
        amplitude *= m_persistence;
    }
    const double mean = total / amplitudes;
    return std::isfinite(mean) ? mean : 0.0;
}

} // namespace Ostrel
