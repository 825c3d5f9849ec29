#pragma once
// Frames computed on the CPU by casting a ray through each pixel, and their
// comparison with frames drawn by the device. Pixels whose centre lies near
// an edge between surfaces may show either side; every other pixel must
// match, so a frame shifted by one pixel or flipped fails.

#include "tests/support/Image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace testsupport {

using Vec = std::array<double, 3>;

inline Vec vAdd(const Vec& a, const Vec& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline Vec vSub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline Vec vMul(const Vec& a, double k) {
    return {a[0] * k, a[1] * k, a[2] * k};
}
inline double vDot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline Vec vCross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline Vec vUnit(const Vec& a) {
    return vMul(a, 1.0 / std::sqrt(vDot(a, a)));
}

// Rows of a rotation for row vectors (v * R), left-handed as Direct3D's.
using Rotation = std::array<Vec, 3>;

inline Rotation rotTimes(const Rotation& a, const Rotation& b) {
    Rotation out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[size_t(r)][size_t(c)] = a[size_t(r)][0] * b[0][size_t(c)] + a[size_t(r)][1] * b[1][size_t(c)] +
                                        a[size_t(r)][2] * b[2][size_t(c)];
    return out;
}

// Roll about z first, then pitch about x, then yaw about y; degrees.
inline Rotation yawPitchRoll(double yaw, double pitch, double roll) {
    const double d = M_PI / 180.0;
    const double cy = std::cos(yaw * d), sy = std::sin(yaw * d), cp = std::cos(pitch * d),
                 sp = std::sin(pitch * d), cr = std::cos(roll * d), sr = std::sin(roll * d);
    const Rotation z{{{cr, sr, 0}, {-sr, cr, 0}, {0, 0, 1}}};
    const Rotation x{{{1, 0, 0}, {0, cp, sp}, {0, -sp, cp}}};
    const Rotation y{{{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}}};
    return rotTimes(rotTimes(z, x), y);
}

inline Rotation fromQuaternion(double x, double y, double z, double w) {
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
             {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
             {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}}};
}

// A box of half size 1 scaled, turned and moved: p = p_local * S * R + T.
// The nearest front face along the ray (back faces are culled), with the
// face as axis * 2 + (1 on the positive side) and the ray parameter.
struct BoxHit {
    int face = -1;
    double t = 0;
};

inline std::optional<BoxHit> hitBox(const Vec& position, const Vec& scale, const Rotation& rotation,
                                    const Vec& origin, const Vec& dir) {
    // Into the box's unit space: undo T, then R (orthonormal), then S.
    Vec o{}, d{};
    const Vec rel = vSub(origin, position);
    for (size_t k = 0; k < 3; ++k) {
        o[k] = vDot(rel, rotation[k]) / scale[k];
        d[k] = vDot(dir, rotation[k]) / scale[k];
    }
    double tNear = -1e30, tFar = 1e30;
    int face = -1;
    for (size_t k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-12) {
            if (o[k] < -1 || o[k] > 1)
                return std::nullopt;
            continue;
        }
        double t1 = (-1 - o[k]) / d[k], t2 = (1 - o[k]) / d[k];
        int f1 = int(k) * 2, f2 = int(k) * 2 + 1;
        if (t1 > t2) {
            std::swap(t1, t2);
            std::swap(f1, f2);
        }
        if (t1 > tNear) {
            tNear = t1;
            face = f1;
        }
        tFar = std::min(tFar, t2);
    }
    if (tNear > tFar || tNear <= 0)
        return std::nullopt;
    return BoxHit{face, tNear};
}

// The rays of a perspective look-at camera (left-handed, y up, vertical
// field of view in degrees) through points of a width x height viewport;
// Direct3D puts a pixel's centre at its whole coordinates.
class CameraRays {
public:
    CameraRays(const Vec& eye, const Vec& at, double fovDegrees, int width, int height)
        : m_eye(eye), m_width(width), m_height(height) {
        m_forward = vUnit(vSub(at, eye));
        m_right = vUnit(vCross({0, 1, 0}, m_forward));
        m_up = vCross(m_forward, m_right);
        m_tan = std::tan(fovDegrees * M_PI / 360.0);
    }
    const Vec& eye() const { return m_eye; }
    Vec direction(double x, double y) const {
        const double ndcX = 2.0 * x / m_width - 1.0, ndcY = 1.0 - 2.0 * y / m_height;
        const double aspect = double(m_width) / double(m_height);
        return vUnit(vAdd(vAdd(vMul(m_right, ndcX * m_tan * aspect), vMul(m_up, ndcY * m_tan)), m_forward));
    }

private:
    Vec m_eye;
    int m_width, m_height;
    Vec m_forward{}, m_right{}, m_up{};
    double m_tan = 1;
};

// What the frame shows along one ray, with an identity of the surfaces seen.
struct Sample {
    uint32_t colour;
    int id;
};

struct Comparison {
    int strictMismatches = 0; // pixels away from every edge that differ
    int edgeMismatches = 0;   // edge pixels matching none of the sides
    int edgePixels = 0;
};

// What each pixel may show: the sample at its centre, and when its
// neighbourhood (a third of a pixel around the centre) sees other surfaces,
// any of them. `sample(x, y)` gives a Sample at a point of the viewport.
struct Expected {
    uint32_t width = 0, height = 0;
    std::vector<std::vector<uint32_t>> colours; // the centre first; more than one at an edge

    template <class Sampler>
    Expected(const Sampler& sample, uint32_t w, uint32_t h) : width(w), height(h), colours(size_t(w) * h) {
        const double o = 0.35;
        const double offsets[9][2] = {{0, 0},   {-o, 0}, {o, 0},  {0, -o}, {0, o},
                                      {-o, -o}, {o, o},  {-o, o}, {o, -o}};
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                std::vector<uint32_t>& c = colours[size_t(y) * w + x];
                const Sample centre = sample(double(x), double(y));
                c.push_back(centre.colour);
                for (int i = 1; i < 9; ++i) {
                    const Sample s = sample(x + offsets[i][0], y + offsets[i][1]);
                    if (s.id != centre.id)
                        c.push_back(s.colour);
                }
            }
        }
    }

    Image centres() const {
        Image img{width, height, std::vector<uint32_t>(colours.size())};
        for (size_t i = 0; i < colours.size(); ++i)
            img.px[i] = colours[i][0];
        return img;
    }
};

inline Comparison compareFrame(const Image& got, const Expected& want, int tolerance) {
    Comparison out;
    for (size_t i = 0; i < want.colours.size() && i < got.px.size(); ++i) {
        const std::vector<uint32_t>& c = want.colours[i];
        if (c.size() == 1) {
            out.strictMismatches += !near(got.px[i], c[0], tolerance);
            continue;
        }
        ++out.edgePixels;
        bool any = false;
        for (uint32_t colour : c)
            any = any || near(got.px[i], colour, tolerance);
        out.edgeMismatches += !any;
    }
    return out;
}

inline Image shiftedFrame(const Image& in, int dx, int dy) {
    Image out = in;
    for (int y = 0; y < int(in.height); ++y)
        for (int x = 0; x < int(in.width); ++x) {
            const int sx = std::clamp(x - dx, 0, int(in.width) - 1), sy = std::clamp(y - dy, 0, int(in.height) - 1);
            out.px[size_t(y) * in.width + size_t(x)] = in.px[size_t(sy) * in.width + size_t(sx)];
        }
    return out;
}

inline Image flippedFrame(const Image& in, bool vertical) {
    Image out = in;
    for (uint32_t y = 0; y < in.height; ++y)
        for (uint32_t x = 0; x < in.width; ++x) {
            const uint32_t sx = vertical ? x : in.width - 1 - x, sy = vertical ? in.height - 1 - y : y;
            out.px[size_t(y) * in.width + x] = in.px[size_t(sy) * in.width + sx];
        }
    return out;
}

// The comparison sees a frame one pixel off in any direction or turned over:
// each such copy of `got` has more than `atLeast` strict mismatches.
inline void expectShiftsAndFlipsFail(const Image& got, const Expected& want, int tolerance, int atLeast) {
    struct Case {
        const char* what;
        Image image;
    };
    const Case wrong[] = {{"one pixel right", shiftedFrame(got, 1, 0)}, {"one pixel left", shiftedFrame(got, -1, 0)},
                          {"one pixel down", shiftedFrame(got, 0, 1)},  {"one pixel up", shiftedFrame(got, 0, -1)},
                          {"upside down", flippedFrame(got, true)},     {"mirrored", flippedFrame(got, false)}};
    for (const Case& c : wrong)
        EXPECT_GT(compareFrame(c.image, want, tolerance).strictMismatches, atLeast) << c.what;
}

} // namespace testsupport
