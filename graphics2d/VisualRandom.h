#pragma once
#include <cstdint>

// The visual random generator: every wandering drawer, particle and random
// offset draws from it. It starts from fixed seeds and is never reseeded, so a
// run repeats its visual sequence as long as the calls come in the same order.
// The card deal has its own generator (crt::rand) and never touches this one.
namespace Ostrel {

// The generator's four words; exposed so tests can check the sequence.
struct VisualRandomState {
    uint32_t x = 123456789; // linear congruential part
    uint32_t y = 362436000; // xorshift part
    uint32_t z = 521288629; // multiply-with-carry value
    uint32_t c = 7654321;   // multiply-with-carry carry
};

// One step of the process-wide generator; returns the raw output.
uint32_t visualRandomNext();
VisualRandomState& visualRandomState();

// lo to hi, both ends included; lo may exceed hi.
float randomFloat(const float& lo, const float& hi);
double randomDouble(const double& lo, const double& hi);
// lo to hi - 1 (hi - 1 only for the largest output); lo == hi gives lo without a step.
uint32_t randomUInt(const uint32_t& lo, const uint32_t& hi);
// As randomUInt, rounded instead of truncated: the two end values come half as often.
uint32_t randomRoundedUInt(const uint32_t& lo, const uint32_t& hi);

double powInt(const double& x, const int& n);
// Halves round away from zero. A negative digit count rounds to whole numbers
// (the factor would otherwise be 0 and the result not a number).
double roundToDecimals(const double& value, const int& digits);

} // namespace Ostrel
