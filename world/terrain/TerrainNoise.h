#pragma once
// Seeded lattice noise for terrain heights and the noise parameter: every
// lattice point is 0 or 1, smoothed over its eight neighbours, blended with
// a cosine between lattice points and summed over octaves into a value
// between 0 and 1.

#include <cstdint>
#include <vector>

namespace Ostrel {

// The most octaves a sum takes: past 31 the doubled frequencies leave the
// 32-bit lattice, and a count from data must not run on for ever.
constexpr int32_t kMaxNoiseOctaves = 32;

// 1 or 0 for one lattice index.
double latticeNoise(int32_t index);
// The lattice point (x, y) weighed with its neighbours: a multiple of 1/16 in [0, 1].
double smoothedNoise(int32_t x, int32_t y, const int32_t& seed);
// Cosine blend of the four smoothed lattice points around (x, y).
double interpolatedNoise(double x, double y, const int32_t& seed);
// The weighted mean of octaves i = 0 .. octaves - 1 at frequency 2^i and
// amplitude persistence^i. Fewer than one octave, a sum of amplitudes of 0
// and coordinates that are not finite give 0.
double terrainNoise(const double& x, const double& y, const double& persistence, const int32_t& octaves,
                    const int32_t& seed);

// terrainNoise for many points in a row, as a grid is walked: each octave
// keeps its last lattice cell's four smoothed corners and its last cosine
// weights, so neighbouring points share them. Gives exactly terrainNoise's values.
class TerrainNoiseSampler {
public:
    TerrainNoiseSampler(double persistence, int32_t octaves, int32_t seed);
    double operator()(double x, double y);
    // The same, for a grid walked column by column: `row` names the point's
    // row, whose cosine weights the next columns then reuse.
    double operator()(double x, double y, uint32_t row);

private:
    struct Octave {
        bool valid = false;
        int32_t ix = 0, iy = 0;
        double a = 0, b = 0, c = 0, d = 0;
        double lastX = 0, sx = 0, lastY = 0, sy = 0;
        bool xKnown = false, yKnown = false;
    };
    // A row's coordinate and weight in one octave.
    struct RowWeight {
        double y = 0, sy = 0;
        bool known = false;
    };
    double interpolated(Octave& o, double x, double y, RowWeight* row) const;
    double sum(double x, double y, uint32_t row, bool byRow);

    double m_persistence;
    int32_t m_octaves;
    int32_t m_seed;
    Octave m_cache[kMaxNoiseOctaves];
    std::vector<RowWeight> m_rows[kMaxNoiseOctaves];
};

} // namespace Ostrel
