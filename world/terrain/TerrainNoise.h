#pragma once
// Seeded lattice noise for terrain heights and the noise parameter: every
// lattice point is 0 or 1, smoothed over its eight neighbours, blended with
// a cosine between lattice points and summed over octaves into a value
// between 0 and 1.

#include <cstdint>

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

} // namespace Ostrel
