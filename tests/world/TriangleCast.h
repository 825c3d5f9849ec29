#pragma once
// A frame ray-cast on the CPU through a list of world-space triangles with
// vertex heights and normals interpolated across each triangle (as the GPU
// interpolates them, perspective-correct), coloured as the relief effects
// colour them (a ramp over the height, lit by the sun). Triangles are binned
// by the screen tiles their projections touch; the id of the triangle hit
// tells the frame comparison where surfaces meet.

#include "tests/support/RayCast.h"
#include "tests/world/SunReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace worldtest {

struct CastTriangle {
    int a, b, c; // vertex indices
    int id;      // which surface patch it belongs to
};

// The relief effects' colour ramp from green through brown to white over
// [low, high], lit by the sun through the normal.
inline uint32_t reliefShade(double height, const Vec& n, const Sun& sun, double low, double high) {
    const double t = std::clamp((height - low) / (high - low), 0.0, 1.0);
    const Vec lo{0.25, 0.55, 0.2}, middle{0.55, 0.4, 0.25}, hi{0.95, 0.95, 0.95};
    auto mix = [](const Vec& p, const Vec& q, double k) {
        return Vec{p[0] + (q[0] - p[0]) * k, p[1] + (q[1] - p[1]) * k, p[2] + (q[2] - p[2]) * k};
    };
    const Vec base = t < 0.5 ? mix(lo, middle, 2 * t) : mix(middle, hi, 2 * t - 1);
    const double lit = std::max(0.0, testsupport::vDot(n, testsupport::vUnit(sun.direction)));
    const double light[3] = {sun.ambient.r + sun.diffuse.r * lit, sun.ambient.g + sun.diffuse.g * lit,
                             sun.ambient.b + sun.diffuse.b * lit};
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return 0xFF000000u | byte(base[0] * light[0]) << 16 | byte(base[1] * light[1]) << 8 | byte(base[2] * light[2]);
}

class TriangleCast {
public:
    struct Camera {
        Vec eye, at;
        double fov;
        int width, height;
    };

    TriangleCast(const Camera& camera, const Sun& sun, double low, double high, uint32_t sky,
                 std::vector<Vec> positions, std::vector<Vec> normals, std::vector<CastTriangle> triangles)
        : m_camera(camera), m_rays(camera.eye, camera.at, camera.fov, camera.width, camera.height), m_sun(sun),
          m_low(low), m_high(high), m_sky(sky), m_positions(std::move(positions)), m_normals(std::move(normals)),
          m_triangles(std::move(triangles)) {
        bin();
    }

    testsupport::Sample operator()(double x, double y) const {
        const Vec dir = m_rays.direction(x, y);
        const int tx = std::clamp(int(std::floor(x)) / kTile, 0, m_tilesX - 1);
        const int ty = std::clamp(int(std::floor(y)) / kTile, 0, m_tilesY - 1);
        double best = 1e30, bu = 0, bv = 0;
        const CastTriangle* hit = nullptr;
        auto test = [&](const std::vector<int>& list) {
            for (int k : list) {
                const CastTriangle& t = m_triangles[size_t(k)];
                double d, u, v;
                if (intersect(t, dir, d, u, v) && d < best) {
                    best = d;
                    bu = u;
                    bv = v;
                    hit = &t;
                }
            }
        };
        test(m_tiles[size_t(ty * m_tilesX + tx)]);
        test(m_everywhere);
        if (!hit)
            return {m_sky, 0};
        const Vec& a = m_positions[size_t(hit->a)];
        const Vec& b = m_positions[size_t(hit->b)];
        const Vec& c = m_positions[size_t(hit->c)];
        const double w = 1 - bu - bv;
        const double height = a[1] * w + b[1] * bu + c[1] * bv;
        const Vec n = testsupport::vUnit(testsupport::vAdd(
            testsupport::vAdd(testsupport::vMul(m_normals[size_t(hit->a)], w),
                              testsupport::vMul(m_normals[size_t(hit->b)], bu)),
            testsupport::vMul(m_normals[size_t(hit->c)], bv)));
        return {reliefShade(height, n, m_sun, m_low, m_high), hit->id};
    }

private:
    static constexpr int kTile = 8;

    bool intersect(const CastTriangle& t, const Vec& dir, double& distance, double& u, double& v) const {
        const Vec& p0 = m_positions[size_t(t.a)];
        const Vec e1 = testsupport::vSub(m_positions[size_t(t.b)], p0);
        const Vec e2 = testsupport::vSub(m_positions[size_t(t.c)], p0);
        const Vec p = testsupport::vCross(dir, e2);
        const double det = testsupport::vDot(e1, p);
        if (std::fabs(det) < 1e-12)
            return false;
        const Vec s = testsupport::vSub(m_rays.eye(), p0);
        u = testsupport::vDot(s, p) / det;
        if (u < 0 || u > 1)
            return false;
        const Vec q = testsupport::vCross(s, e1);
        v = testsupport::vDot(dir, q) / det;
        if (v < 0 || u + v > 1)
            return false;
        distance = testsupport::vDot(e2, q) / det;
        return distance > 1e-6;
    }

    // Screen position of a world point; false behind the eye.
    bool project(const Vec& p, double& x, double& y) const {
        const Vec forward = testsupport::vUnit(testsupport::vSub(m_camera.at, m_camera.eye));
        const Vec right = testsupport::vUnit(testsupport::vCross({0, 1, 0}, forward));
        const Vec up = testsupport::vCross(forward, right);
        const Vec d = testsupport::vSub(p, m_camera.eye);
        const double depth = testsupport::vDot(d, forward);
        if (depth < 0.1)
            return false;
        const double tanHalf = std::tan(m_camera.fov * M_PI / 360.0);
        const double aspect = double(m_camera.width) / m_camera.height;
        const double ndcX = testsupport::vDot(d, right) / (depth * tanHalf * aspect);
        const double ndcY = testsupport::vDot(d, up) / (depth * tanHalf);
        x = (ndcX + 1) / 2 * m_camera.width;
        y = (1 - ndcY) / 2 * m_camera.height;
        return true;
    }

    void bin() {
        m_tilesX = m_camera.width / kTile + 1;
        m_tilesY = m_camera.height / kTile + 1;
        m_tiles.assign(size_t(m_tilesX * m_tilesY), {});
        for (size_t k = 0; k < m_triangles.size(); ++k) {
            const CastTriangle& t = m_triangles[k];
            double lx = 1e30, ly = 1e30, hx = -1e30, hy = -1e30;
            int inFront = 0;
            for (int v : {t.a, t.b, t.c}) {
                double x = 0, y = 0;
                if (!project(m_positions[size_t(v)], x, y))
                    continue;
                ++inFront;
                lx = std::min(lx, x);
                hx = std::max(hx, x);
                ly = std::min(ly, y);
                hy = std::max(hy, y);
            }
            // Wholly behind the eye: no ray meets it. Partly: any ray may.
            if (inFront == 0)
                continue;
            if (inFront < 3) {
                m_everywhere.push_back(int(k));
                continue;
            }
            const int x0 = std::max(0, int(std::floor(lx - 1)) / kTile);
            const int x1 = std::min(m_tilesX - 1, int(std::floor(hx + 1)) / kTile);
            const int y0 = std::max(0, int(std::floor(ly - 1)) / kTile);
            const int y1 = std::min(m_tilesY - 1, int(std::floor(hy + 1)) / kTile);
            if (hx + 1 < 0 || hy + 1 < 0 || lx - 1 > m_camera.width || ly - 1 > m_camera.height)
                continue;
            for (int ty = y0; ty <= y1; ++ty)
                for (int tx = x0; tx <= x1; ++tx)
                    m_tiles[size_t(ty * m_tilesX + tx)].push_back(int(k));
        }
    }

    Camera m_camera;
    testsupport::CameraRays m_rays;
    Sun m_sun;
    double m_low, m_high;
    uint32_t m_sky;
    std::vector<Vec> m_positions, m_normals;
    std::vector<CastTriangle> m_triangles;
    std::vector<std::vector<int>> m_tiles;
    std::vector<int> m_everywhere;
    int m_tilesX = 0, m_tilesY = 0;
};

} // namespace worldtest
