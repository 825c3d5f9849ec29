// terraingen: the texture layers of the sample terrain and the surfaces of
// the street over it, drawn at build time.
//   terraingen <output folder>   writes World/gras.png, World/fels.png,
//                                World/asphalt.png and World/bordstein.png
// All pictures tile: their noise repeats with the picture's side, so a
// terrain or a street can repeat them many times without a seam.

#include "tools/common/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int kSide = 256;

// A repeatable hash of a lattice point, 0 to 1.
float hash(int x, int y, int seed) {
    uint32_t n = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(seed) * 83492791u;
    n = (n << 13) ^ n;
    n = n * (n * n * 15731u + 789221u) + 1376312589u;
    return float(n & 0x7FFFFFFFu) / float(0x7FFFFFFF);
}

// Value noise on a lattice of `cells` a side, wrapping at the picture's side.
float tiledNoise(float u, float v, int cells, int seed) {
    const float x = u * float(cells), y = v * float(cells);
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed); };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

float octaves(float u, float v, int cells, int count, int seed) {
    float sum = 0, weight = 1, total = 0;
    for (int i = 0; i < count; ++i) {
        sum += tiledNoise(u, v, cells << i, seed + i) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

uint8_t toByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

template <class Paint>
bool draw(const std::filesystem::path& file, Paint paint) {
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            float c[3];
            paint((float(x) + 0.5f) / kSide, (float(y) + 0.5f) / kSide, c);
            uint8_t* p = &rgb[(size_t(y) * kSide + size_t(x)) * 3];
            for (int k = 0; k < 3; ++k)
                p[k] = toByte(c[k]);
        }
    return ToolsCommon::writePng(file, kSide, kSide, 3, rgb.data(), "terraingen");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: terraingen <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "World";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "terraingen: cannot make %s\n", folder.c_str());
        return 1;
    }
    // Meadow: a fresh green, patches of darker and yellower grass, fine blades.
    const bool grass = draw(folder / "gras.png", [](float u, float v, float* c) {
        const float patches = octaves(u, v, 4, 3, 11);
        const float blades = octaves(u, v, 64, 2, 12);
        const float dry = std::clamp((octaves(u, v, 8, 2, 13) - 0.55f) * 3.0f, 0.0f, 1.0f);
        const float light = 0.75f + 0.35f * patches + 0.25f * (blades - 0.5f);
        c[0] = (0.30f + 0.25f * dry) * light;
        c[1] = (0.55f + 0.08f * dry) * light;
        c[2] = (0.20f + 0.02f * dry) * light;
    });
    // Rock: warm grey with layered bands and dark cracks.
    const bool rock = draw(folder / "fels.png", [](float u, float v, float* c) {
        const float body = octaves(u, v, 4, 5, 21);
        const float bands = 0.5f + 0.5f * std::sin((v + 0.15f * octaves(u, v, 4, 2, 22)) * 6.2831853f * 6.0f);
        const float crack = std::clamp(1.0f - std::fabs(octaves(u, v, 8, 3, 23) - 0.5f) * 14.0f, 0.0f, 1.0f);
        const float light = (0.62f + 0.45f * (body - 0.5f) + 0.08f * bands) * (1.0f - 0.45f * crack);
        c[0] = 0.62f * light + 0.04f;
        c[1] = 0.57f * light + 0.03f;
        c[2] = 0.52f * light + 0.02f;
    });
    // Asphalt: dark grey grain across the street (u), a dashed white centre
    // line at u = 0.5, one dash in the first half of every repeat along it (v).
    const bool asphalt = draw(folder / "asphalt.png", [](float u, float v, float* c) {
        const float grain = octaves(u, v, 32, 3, 31);
        const float wear = octaves(u, v, 4, 2, 32);
        const float grey = 0.26f + 0.12f * (grain - 0.5f) + 0.06f * (wear - 0.5f);
        const bool dash = std::fabs(u - 0.5f) < 0.02f && v < 0.5f;
        const bool edge = std::fabs(u - 0.06f) < 0.012f || std::fabs(u - 0.94f) < 0.012f;
        const float paint = dash || edge ? 0.85f + 0.1f * grain : grey;
        c[0] = paint;
        c[1] = paint;
        c[2] = dash || edge ? paint : paint * 1.04f;
    });
    // Kerb stones: light grey blocks, a dark joint every quarter of a repeat.
    const bool kerb = draw(folder / "bordstein.png", [](float u, float v, float* c) {
        const float grain = octaves(u, v, 16, 3, 41);
        const float joint = std::fmod(v * 4.0f, 1.0f) < 0.04f ? 0.55f : 1.0f;
        const float light = (0.68f + 0.14f * (grain - 0.5f)) * joint;
        c[0] = light;
        c[1] = light * 0.99f;
        c[2] = light * 0.96f;
    });
    return grass && rock && asphalt && kerb ? 0 : 1;
}
