// particlegen: the pictures of the particle effects, drawn at build time.
//   particlegen <output folder>   writes Partikel/glanz.png, funke.png, stern.png,
//                                 rauch.png, ring.png and punkt.png
// Every picture is white with a soft alpha shape, so a particle's colour tints
// it; sheets are grids of equal cells, one frame per cell, row by row. Shapes
// are supersampled (4 x 4 per pixel) so their edges are smooth.

#include "tools/common/PngWriter.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

struct Sheet {
    int cellSize;
    int columns;
    int frames;
    std::vector<uint8_t> pixels; // RGBA rows

    int width() const { return cellSize * columns; }
    int height() const { return cellSize * ((frames + columns - 1) / columns); }
};

uint8_t toByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// paint(frame, u, v) gives the alpha at a point of the cell, u and v from -1
// to 1 across it; sampled 4 x 4 times per pixel and averaged.
Sheet drawSheet(int cellSize, int columns, int frames, const std::function<float(int, float, float)>& paint) {
    Sheet s{cellSize, columns, frames, {}};
    s.pixels.assign(size_t(s.width()) * s.height() * 4, 0);
    constexpr int kSamples = 4;
    for (int f = 0; f < frames; ++f) {
        const int ox = (f % columns) * cellSize, oy = (f / columns) * cellSize;
        for (int y = 0; y < cellSize; ++y)
            for (int x = 0; x < cellSize; ++x) {
                float sum = 0.0f;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const float px = float(x) + (float(sx) + 0.5f) / kSamples;
                        const float py = float(y) + (float(sy) + 0.5f) / kSamples;
                        sum += std::clamp(paint(f, px / cellSize * 2.0f - 1.0f, py / cellSize * 2.0f - 1.0f),
                                          0.0f, 1.0f);
                    }
                uint8_t* p = &s.pixels[(size_t(oy + y) * s.width() + ox + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = toByte(sum / (kSamples * kSamples));
            }
    }
    return s;
}

bool writePng(const std::filesystem::path& path, const Sheet& s) {
    return ToolsCommon::writeRgbaPng(path, s.width(), s.height(), s.pixels.data(), "particlegen");
}

float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A soft round glow: a bright core and a wide gaussian halo, zero at the edge.
float glow(int, float u, float v) {
    const float r = std::hypot(u, v);
    const float halo = std::exp(-r * r * 5.0f) * 0.75f;
    const float core = std::exp(-r * r * 40.0f) * 0.5f;
    return (halo + core) * (1.0f - smoothstep(0.8f, 1.0f, r));
}

// Four thin rays and a core; over the eight frames the sparkle swells and
// fades once, turning a little.
float sparkle(int frame, float u, float v) {
    const float t = float(frame) / 7.0f;
    const float strength = 0.35f + 0.65f * std::sin(kPi * t);
    const float turn = 0.25f * t;
    const float cu = std::cos(turn) * u - std::sin(turn) * v;
    const float cv = std::sin(turn) * u + std::cos(turn) * v;
    const float length = 0.45f + 0.5f * strength;
    auto ray = [&](float along, float across) {
        const float fade = std::max(0.0f, 1.0f - std::fabs(along) / length);
        return fade * fade * std::exp(-across * across * 900.0f);
    };
    const float r = std::hypot(u, v);
    const float diagonal = 0.45f * (ray((cu + cv) * 0.7071f, (cu - cv) * 0.7071f * 1.6f) +
                                    ray((cu - cv) * 0.7071f, (cu + cv) * 0.7071f * 1.6f));
    const float rays = std::max(ray(cu, cv), ray(cv, cu)) + diagonal * strength;
    const float core = std::exp(-r * r * 60.0f) + 0.35f * std::exp(-r * r * 12.0f);
    return std::min(1.0f, (rays + core) * strength);
}

// The distance from the centre to the edge of a star in the direction `a`
// (radians from a tip, within half a sector): the straight edge from the tip
// (radius `outer`) to the inner corner (radius `inner`, half a sector away).
float starEdge(float outer, float inner, float a, float sector) {
    const float half = sector * 0.5f;
    const float p1x = outer, p1y = 0.0f;
    const float p2x = inner * std::cos(half), p2y = inner * std::sin(half);
    float nx = p2y - p1y, ny = -(p2x - p1x);
    const float n = std::hypot(nx, ny);
    nx /= n;
    ny /= n;
    const float d = nx * p1x + ny * p1y;
    const float theta = std::fabs(a);
    return d / (nx * std::cos(theta) + ny * std::sin(theta));
}

// Inside test of a five-pointed star with rounded softness at the edge.
float star(int, float u, float v) {
    const float r = std::hypot(u, v);
    float a = std::atan2(u, -v); // 0 points up
    const float sector = 2.0f * kPi / 5.0f;
    a = std::fmod(a + 2.0f * kPi, sector) - sector * 0.5f;
    // The edge of a star with outer radius 0.85 and inner radius 0.36, in polar form.
    const float outer = 0.85f, inner = 0.36f;
    const float tip = starEdge(outer, inner, a, sector);
    const float body = 1.0f - smoothstep(tip - 0.04f, tip + 0.02f, r);
    const float halo = 0.5f * std::exp(-r * r * 4.0f) * (1.0f - smoothstep(0.85f, 1.0f, r));
    return std::min(1.0f, body + halo);
}

} // namespace

namespace {

// Value noise on a grid, smoothly interpolated; fixed hash, so every build draws the same puffs.
float hashNoise(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float valueNoise(float x, float y, int seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    const float a = hashNoise(x0, y0, seed), b = hashNoise(x0 + 1, y0, seed);
    const float c = hashNoise(x0, y0 + 1, seed), d = hashNoise(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Four different puffs of smoke: a soft blob whose edge and inside are broken up by noise.
float smoke(int frame, float u, float v) {
    float n = 0.0f, amplitude = 0.5f, scale = 2.5f;
    for (int octave = 0; octave < 4; ++octave) {
        n += amplitude * valueNoise((u + 1.0f) * scale, (v + 1.0f) * scale, frame * 7 + octave);
        amplitude *= 0.5f;
        scale *= 2.0f;
    }
    const float r = std::hypot(u, v) + (n - 0.45f) * 0.45f;
    const float body = 1.0f - smoothstep(0.25f, 0.9f, r);
    return body * (0.55f + 0.45f * n) * 0.85f;
}

// A soft ring, as of a shock wave.
float ring(int, float u, float v) {
    const float r = std::hypot(u, v);
    const float d = (r - 0.72f) / 0.12f;
    return std::exp(-d * d) * 0.9f + 0.12f * std::exp(-r * r * 3.0f) * (1.0f - smoothstep(0.7f, 1.0f, r));
}

// A small round dot with a soft edge.
float dot(int, float u, float v) {
    const float r = std::hypot(u, v);
    return 1.0f - smoothstep(0.35f, 0.95f, r);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: particlegen <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Partikel";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "particlegen: cannot make %s\n", folder.c_str());
        return 1;
    }
    const bool ok = writePng(folder / "glanz.png", drawSheet(64, 1, 1, glow)) &&
                    writePng(folder / "funke.png", drawSheet(32, 4, 8, sparkle)) &&
                    writePng(folder / "stern.png", drawSheet(48, 1, 1, star)) &&
                    writePng(folder / "rauch.png", drawSheet(64, 2, 4, smoke)) &&
                    writePng(folder / "ring.png", drawSheet(64, 1, 1, ring)) &&
                    writePng(folder / "punkt.png", drawSheet(16, 1, 1, dot));
    return ok ? 0 : 1;
}
