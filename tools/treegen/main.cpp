// treegen: the billboard pictures of the sample world's two tree types,
// drawn at build time.
//   treegen <output folder>   writes World/tanne.png (a fir) and
//                             World/laubbaum.png (a broadleaf tree)
// Each picture is 128 x 256 with alpha: the tree stands on the bottom edge,
// centred, and fills the picture's height. Around the tree the picture is
// transparent but keeps the foliage's dark green, so filtering at the
// outline never bleeds a foreign colour into it.

#include "tools/common/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 256;

float hash(int x, int y, int seed) {
    uint32_t n = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u;
    n = (n << 13) ^ n;
    n = n * (n * n * 15731u + 789221u) + 1376312589u;
    return float(n & 0x7FFFFFFFu) / float(0x7FFFFFFF);
}

// Smooth value noise with `cells` lattice cells across one unit.
float noise(float x, float y, float cells, int seed) {
    const float fx0 = x * cells, fy0 = y * cells;
    const int x0 = int(std::floor(fx0)), y0 = int(std::floor(fy0));
    const float fx = fx0 - float(x0), fy = fy0 - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hash(x0, y0, seed), b = hash(x0 + 1, y0, seed), c = hash(x0, y0 + 1, seed),
                d = hash(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

struct Rgba {
    float r, g, b, a;
};

uint8_t toByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

template <class Paint>
bool draw(const std::filesystem::path& file, Paint paint) {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // x from -1 (left) to 1 (right), h from 0 (foot) to 1 (top).
            const float u = (float(x) + 0.5f) / kWidth * 2.0f - 1.0f;
            const float h = 1.0f - (float(y) + 0.5f) / kHeight;
            const Rgba c = paint(u, h);
            uint8_t* p = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
            p[0] = toByte(c.r);
            p[1] = toByte(c.g);
            p[2] = toByte(c.b);
            p[3] = toByte(c.a);
        }
    return ToolsCommon::writePng(file, kWidth, kHeight, 4, rgba.data(), "treegen");
}

// Bark: a brown trunk, darker at its edges, with vertical grain.
Rgba bark(float u, float h, float halfWidth) {
    const float edge = std::fabs(u) / halfWidth;
    const float grain = noise(u * 3.0f, h * 0.4f, 12.0f, 7);
    const float k = (0.75f + 0.25f * grain) * (1.0f - 0.45f * edge * edge);
    return {0.36f * k, 0.25f * k, 0.16f * k, 1.0f};
}

// Needles or leaves: a base green varied by fine and coarse noise, lighter
// towards the sun (up and left), darker inside the crown.
Rgba foliage(float u, float h, float r, float g, float b, float depth, int seed) {
    const float fine = noise(u, h, 40.0f, seed), coarse = noise(u, h, 9.0f, seed + 1);
    const float light = 0.62f + 0.28f * coarse + 0.22f * (fine - 0.5f) + 0.12f * (h - 0.5f) - 0.10f * u;
    const float k = std::clamp(light * (1.0f - 0.35f * depth), 0.2f, 1.3f);
    return {r * k, g * k, b * k, 1.0f};
}

constexpr Rgba kClear{0.10f, 0.22f, 0.08f, 0.0f};

// A fir: a narrow trunk under five tiers of drooping, jagged triangles.
Rgba fir(float u, float h) {
    if (h < 0.12f && std::fabs(u) < 0.07f)
        return bark(u, h, 0.07f);
    const int tiers = 5;
    for (int t = tiers - 1; t >= 0; --t) {
        const float bottom = 0.08f + 0.17f * float(t), top = bottom + 0.34f - 0.03f * float(t);
        const float tip = std::min(top, 1.0f);
        if (h < bottom || h > tip)
            continue;
        const float f = (tip - h) / (tip - bottom); // 0 at the tip, 1 at the tier's foot
        const float droop = 0.06f * f * f;
        float width = (0.95f - 0.13f * float(t)) * f;
        // Jagged branch ends.
        width *= 0.86f + 0.14f * noise(h, u * 0.2f, 30.0f, 11 + t);
        if (std::fabs(u) <= width && h >= bottom + droop * (std::fabs(u) / std::max(width, 0.01f)) - droop)
            return foliage(u, h, 0.16f, 0.36f, 0.17f, std::max(0.0f, 1.0f - std::fabs(u) / std::max(width, 0.01f)) * 0.3f,
                           21 + t);
    }
    return kClear;
}

// A broadleaf tree: a trunk forking into the crown, and a crown of round
// clumps with a ragged outline.
Rgba broadleaf(float u, float h) {
    struct Clump {
        float x, y, r;
    };
    // Centres in (u, h), radii in units of the height.
    static const Clump clumps[] = {{0.0f, 0.64f, 0.20f},   {-0.42f, 0.56f, 0.15f}, {0.44f, 0.58f, 0.15f},
                                   {-0.26f, 0.80f, 0.14f}, {0.26f, 0.81f, 0.14f},  {0.0f, 0.48f, 0.16f},
                                   {-0.54f, 0.70f, 0.11f}, {0.55f, 0.72f, 0.11f},  {0.0f, 0.86f, 0.12f}};
    float inside = 0.0f, depth = 1.0f;
    for (const Clump& c : clumps) {
        // One unit of u is a quarter of the picture's height.
        const float dx = (u - c.x) * 0.25f, dy = h - c.y;
        const float d = std::sqrt(dx * dx + dy * dy) / c.r;
        const float ragged = 1.0f + 0.18f * (noise(u, h, 18.0f, 31) - 0.5f);
        if (d < ragged) {
            inside = 1.0f;
            depth = std::min(depth, d / ragged);
        }
    }
    if (inside > 0.0f)
        return foliage(u, h, 0.30f, 0.50f, 0.16f, 1.0f - depth, 41);
    // Trunk and two main branches.
    const float trunk = 0.11f - 0.03f * h;
    if (h < 0.5f && std::fabs(u) < trunk)
        return bark(u, h, trunk);
    for (float side : {-1.0f, 1.0f}) {
        const float along = (h - 0.34f) / 0.25f;
        if (along > 0.0f && along < 1.0f && std::fabs(u - side * 0.35f * along) < 0.05f)
            return bark(u - side * 0.35f * along, h, 0.05f);
    }
    return kClear;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: treegen <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "World";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "treegen: cannot make %s\n", folder.c_str());
        return 1;
    }
    const bool ok = draw(folder / "tanne.png", fir) && draw(folder / "laubbaum.png", broadleaf);
    return ok ? 0 : 1;
}
