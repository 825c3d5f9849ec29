// animgen: the frame sheets of the menu animations, drawn at build time.
//   animgen <output folder>   writes menu/funkeln.png, menu/leuchten.png, menu/mauszeiger.png
// Every sheet is a grid of equal cells, one frame per cell, row by row.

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

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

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

// Calls paint(frame, x, y) for the pixel centres of every cell (x, y relative to the cell).
Sheet drawSheet(int cellSize, int columns, int frames, const std::function<Rgba(int, float, float)>& paint) {
    Sheet s{cellSize, columns, frames, {}};
    s.pixels.assign(size_t(s.width()) * s.height() * 4, 0);
    for (int f = 0; f < frames; ++f) {
        const int ox = (f % columns) * cellSize, oy = (f / columns) * cellSize;
        for (int y = 0; y < cellSize; ++y)
            for (int x = 0; x < cellSize; ++x) {
                const Rgba c = paint(f, x + 0.5f, y + 0.5f);
                uint8_t* p = &s.pixels[(size_t(oy + y) * s.width() + ox + x) * 4];
                p[0] = toByte(c.r);
                p[1] = toByte(c.g);
                p[2] = toByte(c.b);
                p[3] = toByte(c.a);
            }
    }
    return s;
}

bool writePng(const std::filesystem::path& path, const Sheet& s) {
    return ToolsCommon::writeRgbaPng(path, s.width(), s.height(), s.pixels.data(), "animgen");
}

constexpr float kPi = 3.14159265f;

// A four-armed star that grows and fades over the frames: warm white core, golden arms.
Rgba sparkle(int frame, float x, float y) {
    const float t = float(frame) / 7.0f;
    const float strength = std::sin(kPi * t);
    const float arm = 3.0f + 12.0f * strength;
    const float dx = std::fabs(x - 16.0f), dy = std::fabs(y - 16.0f);
    auto ray = [&](float along, float across) {
        return std::max(0.0f, 1.0f - along / arm) * std::exp(-across * across / 1.2f);
    };
    const float core = std::exp(-(dx * dx + dy * dy) / (2.0f + 6.0f * strength));
    const float v = std::min(1.0f, std::max(ray(dx, dy), ray(dy, dx)) + core) * (0.25f + 0.75f * strength);
    return {1.0f, 0.85f + 0.15f * core, 0.45f + 0.55f * core, v};
}

// A soft round glow whose radius and brightness rise over the frames.
Rgba glow(int frame, float x, float y) {
    const float radius = 14.0f + 3.0f * float(frame);
    const float r = std::hypot(x - 32.0f, y - 32.0f) / radius;
    const float falloff = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
    return {1.0f, 0.9f, 0.55f, falloff * (0.5f + 0.1f * float(frame))};
}

bool insideArrow(float x, float y, float scale) {
    // Tip at the top left; the outline in cell pixels at full size.
    static const float outline[][2] = {{2, 2}, {2, 26}, {8, 20}, {13, 30}, {17, 28}, {12, 19}, {20, 19}};
    const int n = int(std::size(outline));
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float xi = 2 + (outline[i][0] - 2) * scale, yi = 2 + (outline[i][1] - 2) * scale;
        const float xj = 2 + (outline[j][0] - 2) * scale, yj = 2 + (outline[j][1] - 2) * scale;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// The cursor arrow, a little smaller in each frame: the press plays forward, the release back.
Rgba cursor(int frame, float x, float y) {
    const float scale = 1.0f - 0.08f * float(frame);
    if (!insideArrow(x, y, scale))
        return {};
    bool edge = false;
    for (const auto& d : {std::pair{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}})
        edge = edge || !insideArrow(x + d.first, y + d.second, scale);
    if (edge)
        return {0.05f, 0.05f, 0.1f, 1.0f};
    const float shade = 1.0f - 0.15f * float(frame);
    return {shade, shade, 1.0f, 1.0f};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: animgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path menu = std::filesystem::path(argv[1]) / "menu";
    std::error_code error;
    std::filesystem::create_directories(menu, error);
    if (error) {
        std::fprintf(stderr, "animgen: cannot make %s\n", menu.c_str());
        return 1;
    }
    const bool ok = writePng(menu / "funkeln.png", drawSheet(32, 4, 8, sparkle)) &&
                    writePng(menu / "leuchten.png", drawSheet(64, 3, 6, glow)) &&
                    writePng(menu / "mauszeiger.png", drawSheet(32, 4, 4, cursor));
    return ok ? 0 : 1;
}
