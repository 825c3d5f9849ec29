#pragma once
// The sun of the world's frames as the tests compute it: the default phase
// table of the sun light system at a time of day, for CPU references of
// frames lit by the sun.

#include "tests/support/RayCast.h"

#include <algorithm>
#include <cmath>

namespace worldtest {

using testsupport::vAdd;
using testsupport::Vec;
using testsupport::vMul;
using testsupport::vSub;
using testsupport::vUnit;

struct Rgb {
    double r, g, b;
};

// The sun at a time of day with the default phase table: direction towards
// the sun, diffuse and ambient colours.
struct Sun {
    Vec direction;
    Rgb diffuse, ambient;
};

inline Sun sunAt(int hour, int minute) {
    const Vec dirs[4] = {{0, -1, 0}, {-1, 0, -1}, {0, 1, 0}, {1, 0, 1}};
    const Rgb diffuse[4] = {
        {0, 0, 0}, {1, 213 / 255.0, 112 / 255.0}, {1, 242 / 255.0, 199 / 255.0}, {1, 97 / 255.0, 97 / 255.0}};
    const Rgb ambient[4] = {{0, 0, 0}, {0.4, 0.4, 0.4}, {0.4, 0.4, 0.4}, {0.4, 0.4, 0.4}};
    const double f = (hour * 3600.0 + minute * 60.0) / 86400.0;
    const int phase = std::min(3, int(f / 0.25));
    const int next = (phase + 1) % 4;
    const double progress = (f - phase * 0.25) / 0.25;
    const double blend = phase % 2 == 0 ? std::pow(progress, 4.0) : 1.0 - std::pow(1.0 - progress, 4.0);
    auto lerp = [](const Rgb& a, const Rgb& b, double t) {
        return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    };
    return {vUnit(vAdd(dirs[phase], vMul(vSub(dirs[next], dirs[phase]), progress))),
            lerp(diffuse[phase], diffuse[next], blend), lerp(ambient[phase], ambient[next], blend)};
}

} // namespace worldtest
