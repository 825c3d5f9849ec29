// animgen: the frame sheets of the menu animations, drawn at build time.
//   animgen <output folder>   writes menu/funkeln.png, menu/leuchten.png, menu/mauszeiger.png
//                             (the first cursor), the others menu/mauszeiger2..4.png, the edge-scroll arrows
//                             menu/pfeil_<column><row>.png and the power badges menu/god0..3.png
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

// The look of one cursor choice: body colour (top and bottom) and outline.
struct CursorLook {
    Rgba top, bottom, outline;
};

// The cursor arrow, a little smaller in each frame: the press plays forward, the release back.
Rgba cursorOf(const CursorLook& look, int frame, float x, float y) {
    const float scale = 1.0f - 0.08f * float(frame);
    if (!insideArrow(x, y, scale))
        return {};
    bool edge = false;
    for (const auto& d : {std::pair{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}})
        edge = edge || !insideArrow(x + d.first, y + d.second, scale);
    if (edge)
        return look.outline;
    const float t = std::clamp(y / 30.0f, 0.0f, 1.0f);
    const float shade = 1.0f - 0.15f * float(frame);
    return {(look.top.r + (look.bottom.r - look.top.r) * t) * shade,
            (look.top.g + (look.bottom.g - look.top.g) * t) * shade,
            (look.top.b + (look.bottom.b - look.top.b) * t) * shade, 1.0f};
}

const CursorLook kCursorLooks[4] = {
    {{1.0f, 1.0f, 1.0f, 1}, {0.80f, 0.85f, 1.0f, 1}, {0.05f, 0.05f, 0.1f, 1}},  // white
    {{1.0f, 0.92f, 0.6f, 1}, {0.78f, 0.55f, 0.18f, 1}, {0.25f, 0.15f, 0.03f, 1}}, // gold
    {{0.55f, 0.9f, 0.6f, 1}, {0.12f, 0.45f, 0.25f, 1}, {1.0f, 1.0f, 1.0f, 1}},    // green
    {{0.15f, 0.15f, 0.15f, 1}, {0.0f, 0.0f, 0.0f, 1}, {1.0f, 1.0f, 1.0f, 1}},     // black, as the system's
};

Rgba cursor(int frame, float x, float y) {
    return cursorOf(kCursorLooks[0], frame, x, y);
}

// An edge-scroll arrow pointing to (dx, dy) (both 0: the four-way sign), 32 x
// 32 a frame; it pulses outwards over four frames.
Rgba scrollArrow(int dx, int dy, int frame, float x, float y) {
    const float push = 1.5f * float(frame);
    auto arrowAlong = [&](float ux, float uy) {
        const float len = std::hypot(ux, uy);
        ux /= len;
        uy /= len;
        // Local frame: a along the direction, b across it.
        const float px = x - 16.0f, py = y - 16.0f;
        const float a = px * ux + py * uy - push, b = -px * uy + py * ux;
        // A head from a = 2 to 14 and a shaft from -10 to 2.
        const float head = std::min({a - 2.0f + 12.0f, 14.0f - a, (14.0f - a) * 0.75f - std::fabs(b)});
        const float inHead = a >= 2.0f ? head : -1.0f;
        const float shaft = std::min({a + 10.0f, 2.5f - a, 3.0f - std::fabs(b)});
        return std::max(inHead, shaft);
    };
    float inside;
    if (dx == 0 && dy == 0) {
        inside = -1e9f;
        for (const auto& d : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const float px = x - 16.0f, py = y - 16.0f;
            const float a = px * float(d.first) + py * float(d.second) - push * 0.5f;
            const float b = -px * float(d.second) + py * float(d.first);
            inside = std::max(inside, std::min({a - 6.0f, 15.0f - a, (15.0f - a) * 0.9f - std::fabs(b)}));
        }
        inside = std::max(inside, 4.0f - std::hypot(x - 16.0f, y - 16.0f));
    } else {
        inside = arrowAlong(float(dx), float(dy));
    }
    const float body = std::clamp(inside + 0.5f, 0.0f, 1.0f);
    const float rim = std::clamp(inside + 2.0f, 0.0f, 1.0f);
    if (rim <= 0.0f)
        return {};
    const float glow = 1.0f - 0.12f * float(frame);
    // Gold body with a dark rim.
    return {0.2f + 0.8f * body * glow, 0.14f + 0.7f * body * glow, 0.04f + 0.3f * body * glow, rim};
}

// Inside a five-pointed star centred at the origin, one point up.
bool insideStar(float x, float y, float outer, float inner) {
    float vx[10], vy[10];
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + float(i) * kPi / 5, r = i % 2 ? inner : outer;
        vx[i] = r * std::cos(a);
        vy[i] = r * std::sin(a);
    }
    bool inside = false;
    for (int i = 0, j = 9; i < 10; j = i++)
        if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i])
            inside = !inside;
    return inside;
}

// A power badge: a round coin in the power's colour with its sign.
Rgba godBadge(int god, float x, float y) {
    static const Rgba colours[4] = {
        {0.95f, 0.75f, 0.2f, 1}, {0.35f, 0.65f, 1.0f, 1}, {0.85f, 0.3f, 0.3f, 1}, {0.45f, 0.85f, 0.45f, 1}};
    const float cx = 32.0f, cy = 32.0f;
    const float r = std::hypot(x - cx, y - cy);
    if (r > 30.5f)
        return {};
    const float edge = std::clamp(30.5f - r, 0.0f, 1.0f);
    const Rgba& c = colours[god];
    const float shade = 1.0f - 0.35f * (y / 64.0f);
    Rgba out{c.r * shade, c.g * shade, c.b * shade, edge};
    if (r > 26.0f)
        out = {0.25f, 0.18f, 0.06f, edge};
    // The sign, in white: 0 a star, 1 a drop, 2 a flash, 3 a cross of arrows.
    const float px = x - cx, py = y - cy;
    bool sign = false;
    if (god == 0) {
        sign = insideStar(px, py, 18.0f, 7.5f);
    } else if (god == 1) {
        sign = std::hypot(px, py - 4.0f) < 10.0f || (py < 4.0f && py > -18.0f && std::fabs(px) < (py + 18.0f) * 0.45f);
    } else if (god == 2) {
        sign = (py < 0 && py > -18 && px > -6 + py * -0.3f && px < 6 + py * -0.3f && px > -py * 0.2f - 8) ||
               (py >= 0 && py < 18 && px < 6 - py * 0.5f && px > -2 - py * 0.5f);
    } else {
        sign = (std::fabs(px) < 3.0f && std::fabs(py) < 16.0f) || (std::fabs(py) < 3.0f && std::fabs(px) < 16.0f);
    }
    if (sign && r <= 26.0f)
        out = {1.0f, 1.0f, 0.96f, edge};
    return out;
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
    bool ok = writePng(menu / "funkeln.png", drawSheet(32, 4, 8, sparkle)) &&
              writePng(menu / "leuchten.png", drawSheet(64, 3, 6, glow)) &&
              writePng(menu / "mauszeiger.png", drawSheet(32, 4, 4, cursor));
    for (int i = 1; ok && i < 4; ++i) {
        const CursorLook look = kCursorLooks[i];
        ok = writePng(menu / ("mauszeiger" + std::to_string(i + 1) + ".png"),
                      drawSheet(32, 4, 4, [&](int f, float x, float y) { return cursorOf(look, f, x, y); }));
    }
    const char columns[] = "lcr", rows[] = "tcb";
    for (int row = 0; ok && row < 3; ++row)
        for (int column = 0; ok && column < 3; ++column) {
            const std::string name = std::string("pfeil_") + columns[column] + rows[row] + ".png";
            ok = writePng(menu / name, drawSheet(32, 4, 4, [&](int f, float x, float y) {
                              return scrollArrow(column - 1, row - 1, f, x, y);
                          }));
        }
    for (int god = 0; ok && god < 4; ++god)
        ok = writePng(menu / ("god" + std::to_string(god) + ".png"),
                      drawSheet(64, 1, 1, [&](int, float x, float y) { return godBadge(god, x, y); }));
    return ok ? 0 : 1;
}
