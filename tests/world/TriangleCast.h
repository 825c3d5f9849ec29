#pragma once
// Rays of a look-at camera cast against the triangles of a world frame,
// binned by screen tiles: the terrain's grid as the relief effect draws it,
// and whatever else a frame test adds (street strips, tree billboards).

#include "tests/support/RayCast.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace worldtest {

struct CastTriangle {
    testsupport::Vec p[3], n[3];
    testsupport::Vec uv[3]; // texture coordinates where a test needs them
    bool cullBack = false;  // shows its front faces (clockwise on the screen) only
    uint32_t colour = 0;    // a test's own value (a material colour, a tree's type)
    int id = 0;
};

struct CastHit {
    const CastTriangle* triangle = nullptr;
    double u = 0, v = 0; // barycentric weights of the second and third corner
    testsupport::Vec at(const testsupport::Vec (&q)[3]) const {
        const double w = 1 - u - v;
        return testsupport::vAdd(testsupport::vAdd(testsupport::vMul(q[0], w), testsupport::vMul(q[1], u)),
                                 testsupport::vMul(q[2], v));
    }
};

class TriangleCast {
public:
    TriangleCast(const testsupport::Vec& eye, const testsupport::Vec& at, double fov, int width, int height)
        : m_rays(eye, at, fov, width, height), m_eye(eye), m_at(at), m_fov(fov), m_width(width), m_height(height) {}

    void add(const CastTriangle& t) { m_triangles.push_back(t); }

    // The terrain's grid, each cell split as the heightmap splits it; ids 1 and up by blocks of 8 x 8 cells.
    void addTerrain(const Ostrel::HeightMapObjekt& terrain) {
        const int s = int(terrain.getGridSize());
        auto vertex = [&](int i, testsupport::Vec& p, testsupport::Vec& n) {
            const Ostrel::TerrainVertex& v = terrain.getVertices()[i];
            p = {v.x, v.y, v.z};
            n = {v.nx, v.ny, v.nz};
        };
        for (int z = 0; z + 1 < s; ++z)
            for (int x = 0; x + 1 < s; ++x) {
                const int p00 = s * z + x, p10 = p00 + 1, p01 = p00 + s, p11 = p01 + 1;
                const int split[2][2][3] = {{{p00, p11, p10}, {p00, p01, p11}}, {{p00, p01, p10}, {p10, p01, p11}}};
                for (const auto& tri : split[(x + z) % 2]) {
                    CastTriangle t{};
                    for (int k = 0; k < 3; ++k)
                        vertex(tri[k], t.p[k], t.n[k]);
                    t.id = 1 + x / 8 + (z / 8) * 16;
                    add(t);
                }
            }
    }

    // Bins the triangles; call once all are added.
    void finish() {
        m_tilesX = m_width / kTile + 1;
        m_tilesY = m_height / kTile + 1;
        m_tiles.assign(size_t(m_tilesX * m_tilesY), {});
        for (size_t k = 0; k < m_triangles.size(); ++k) {
            double lx = 1e30, ly = 1e30, hx = -1e30, hy = -1e30;
            bool inFront = true;
            for (const testsupport::Vec& p : m_triangles[k].p) {
                double x = 0, y = 0;
                inFront = inFront && project(p, x, y);
                lx = std::min(lx, x);
                hx = std::max(hx, x);
                ly = std::min(ly, y);
                hy = std::max(hy, y);
            }
            if (!inFront) {
                m_everywhere.push_back(int(k));
                continue;
            }
            if (hx + 1 < 0 || hy + 1 < 0 || lx - 1 > m_width || ly - 1 > m_height)
                continue;
            const int x0 = std::max(0, int(std::floor(lx - 1)) / kTile);
            const int x1 = std::min(m_tilesX - 1, int(std::floor(hx + 1)) / kTile);
            const int y0 = std::max(0, int(std::floor(ly - 1)) / kTile);
            const int y1 = std::min(m_tilesY - 1, int(std::floor(hy + 1)) / kTile);
            for (int ty = y0; ty <= y1; ++ty)
                for (int tx = x0; tx <= x1; ++tx)
                    m_tiles[size_t(ty * m_tilesX + tx)].push_back(int(k));
        }
    }

    // The nearest triangle along the ray through (x, y) that `keep` (when
    // given) accepts at its hit point; none: a hit without a triangle. With
    // `passedOver`, whether a triangle nearer than that one was refused.
    CastHit nearest(double x, double y,
                    const std::function<bool(const CastTriangle&, const CastHit&)>& keep = nullptr,
                    bool* passedOver = nullptr) const {
        const testsupport::Vec dir = m_rays.direction(x, y);
        const int tx = std::clamp(int(std::floor(x)) / kTile, 0, m_tilesX - 1);
        const int ty = std::clamp(int(std::floor(y)) / kTile, 0, m_tilesY - 1);
        double best = 1e30, refused = 1e30;
        CastHit out;
        auto test = [&](const std::vector<int>& list) {
            for (int k : list) {
                const CastTriangle& t = m_triangles[size_t(k)];
                double d = 0;
                CastHit h;
                h.triangle = &t;
                if (!intersect(t, dir, d, h.u, h.v) || d >= best)
                    continue;
                if (keep && !keep(t, h)) {
                    refused = std::min(refused, d);
                    continue;
                }
                best = d;
                out = h;
            }
        };
        test(m_tiles[size_t(ty * m_tilesX + tx)]);
        test(m_everywhere);
        if (passedOver)
            *passedOver = refused < best;
        return out;
    }

private:
    static constexpr int kTile = 8;

    bool intersect(const CastTriangle& t, const testsupport::Vec& dir, double& distance, double& u, double& v) const {
        using namespace testsupport;
        const Vec e1 = vSub(t.p[1], t.p[0]), e2 = vSub(t.p[2], t.p[0]);
        const Vec p = vCross(dir, e2);
        const double det = vDot(e1, p);
        // A culled triangle turned away (counter-clockwise on the screen) is not seen.
        if (std::fabs(det) < 1e-12 || (t.cullBack && det < 0))
            return false;
        const Vec s = vSub(m_eye, t.p[0]);
        u = vDot(s, p) / det;
        if (u < 0 || u > 1)
            return false;
        const Vec q = vCross(s, e1);
        v = vDot(dir, q) / det;
        if (v < 0 || u + v > 1)
            return false;
        distance = vDot(e2, q) / det;
        return distance > 1e-6;
    }

    bool project(const testsupport::Vec& p, double& x, double& y) const {
        using namespace testsupport;
        const Vec forward = vUnit(vSub(m_at, m_eye));
        const Vec right = vUnit(vCross({0, 1, 0}, forward));
        const Vec up = vCross(forward, right);
        const Vec d = vSub(p, m_eye);
        const double depth = vDot(d, forward);
        if (depth < 0.1)
            return false;
        const double tanHalf = std::tan(m_fov * M_PI / 360.0), aspect = double(m_width) / m_height;
        x = (vDot(d, right) / (depth * tanHalf * aspect) + 1) / 2 * m_width;
        y = (1 - vDot(d, up) / (depth * tanHalf)) / 2 * m_height;
        return true;
    }

    testsupport::CameraRays m_rays;
    testsupport::Vec m_eye, m_at;
    double m_fov;
    int m_width, m_height;
    std::vector<CastTriangle> m_triangles;
    std::vector<std::vector<int>> m_tiles;
    std::vector<int> m_everywhere;
    int m_tilesX = 0, m_tilesY = 0;
};

// The relief effect's colour of the ground at a height: green low, brown in
// the middle, white from a height of 10 up.
inline testsupport::Vec reliefColour(double height) {
    const double t = std::clamp(height / 10.0, 0.0, 1.0);
    const testsupport::Vec low{0.25, 0.55, 0.2}, middle{0.55, 0.4, 0.25}, high{0.95, 0.95, 0.95};
    auto mix = [](const testsupport::Vec& p, const testsupport::Vec& q, double k) {
        return testsupport::Vec{p[0] + (q[0] - p[0]) * k, p[1] + (q[1] - p[1]) * k, p[2] + (q[2] - p[2]) * k};
    };
    return t < 0.5 ? mix(low, middle, 2 * t) : mix(middle, high, 2 * t - 1);
}

} // namespace worldtest
