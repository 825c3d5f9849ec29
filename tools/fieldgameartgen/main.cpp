// fieldgameartgen: the pictures of the mini-games played on a field, painted
// at build time.
//   fieldgameartgen <output folder>
// writes Games/<Kind>/*.png and one texture file per kind, Games/<kind>.tex:
//   memory        a square card back and six faces (sun, moon, star, heart,
//                 leaf, fish), all on one sheet (karten)
//   schiebepuzzle four paving stones and the goal lantern on one sheet
//                 (steine), and the board beneath
//   austausch     a lighthouse at sunset, cut into pieces by the animation file
//   drehbild      a windmill by a village, cut into pieces by the game
//   labyrinth     hedge corridors (straight, corner, T, cross), the entrance
//                 arrow, the start flag and the goal chest, all on one sheet
//                 (hecken)
// A sheet holds square cells in rows of four (the stones: three), in the order
// named, each framed by a gutter of kGutter texels; the animation files cut
// the cells at kGutter + index * (cell + 2 * kGutter).

#include "tools/common/GamePictures.h"
#include "tools/common/Paint.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ToolsPaint;

constexpr float kPi = 3.14159265f;

// --- memory ------------------------------------------------------------------

constexpr int kCardW = 160, kCardH = 160;

Canvas cardBase(const Rgba& paper) {
    Canvas c(kCardW, kCardH, Rgba{0, 0, 0, 0});
    c.roundRect(2, 2, kCardW - 2, kCardH - 2, 14, rgb(0x3a2a18));
    c.roundRect(6, 6, kCardW - 6, kCardH - 6, 11, paper);
    return c;
}

Canvas paintCardBack() {
    Canvas c = cardBase(rgb(0x1d3a6e));
    for (int y = 10; y < kCardH - 10; ++y)
        for (int x = 10; x < kCardW - 10; ++x) {
            const float u = float(x) / 18.0f, v = float(y) / 18.0f;
            const float d = std::abs(std::fmod(u + v, 2.0f) - 1.0f) + std::abs(std::fmod(u - v + 40.0f, 2.0f) - 1.0f);
            if (d < 0.35f)
                c.blend(x, y, rgb(0x3e66b0), 0.8f);
        }
    c.roundRect(14, 14, kCardW - 14, kCardH - 14, 8, rgb(0xd8b25a, 0.0f));
    for (int i = 0; i < 4; ++i) {
        const float inset = 14.0f + float(i);
        c.shape(inset, inset, kCardW - inset, kCardH - inset, rgb(0xd8b25a, 0.9f), [=](float x, float y) {
            const float qx = std::abs(x - kCardW * 0.5f) - (kCardW * 0.5f - inset);
            const float qy = std::abs(y - kCardH * 0.5f) - (kCardH * 0.5f - inset);
            return std::abs(std::max(qx, qy)) - 0.6f;
        });
    }
    c.circle(kCardW * 0.5f, kCardH * 0.5f, 26, rgb(0xd8b25a));
    c.circle(kCardW * 0.5f, kCardH * 0.5f, 20, rgb(0x1d3a6e));
    c.triangle(80, 64, 92, 80, 68, 80, rgb(0xd8b25a));
    c.triangle(80, 96, 92, 80, 68, 80, rgb(0xd8b25a));
    return c;
}

Canvas paintCardFace(int motif) {
    Canvas c = cardBase(rgb(0xf6eedc));
    const float cx = kCardW * 0.5f, cy = kCardH * 0.5f;
    switch (motif) {
    case 0: // sun
        c.glow(cx, cy, 70, rgb(0xffd060), 0.5f);
        for (int k = 0; k < 12; ++k) {
            const float a = float(k) * kPi / 6.0f;
            c.triangle(cx + std::cos(a - 0.14f) * 34, cy + std::sin(a - 0.14f) * 34, cx + std::cos(a + 0.14f) * 34,
                       cy + std::sin(a + 0.14f) * 34, cx + std::cos(a) * 60, cy + std::sin(a) * 60, rgb(0xf0a020));
        }
        c.circle(cx, cy, 32, rgb(0xf7c52c));
        break;
    case 1: // moon
        c.circle(cx, cy, 46, rgb(0x28366a));
        c.circle(cx - 6, cy, 36, rgb(0xf2e6a8));
        c.circle(cx + 12, cy - 8, 32, rgb(0x28366a));
        c.circle(cx + 28, cy - 30, 3, rgb(0xffffff));
        c.circle(cx + 22, cy + 26, 2, rgb(0xffffff));
        break;
    case 2: // star
        for (int k = 0; k < 5; ++k) {
            const float a0 = float(k) * 2.0f * kPi / 5.0f - kPi / 2.0f;
            c.triangle(cx + std::cos(a0) * 58, cy + std::sin(a0) * 58, cx + std::cos(a0 + 0.63f) * 24,
                       cy + std::sin(a0 + 0.63f) * 24, cx + std::cos(a0 - 0.63f) * 24, cy + std::sin(a0 - 0.63f) * 24,
                       rgb(0x7a4cc0));
        }
        c.circle(cx, cy, 25, rgb(0x7a4cc0));
        c.circle(cx - 6, cy - 6, 8, rgb(0xb08ef0));
        break;
    case 3: // heart
        c.circle(cx - 22, cy - 12, 26, rgb(0xd0283a));
        c.circle(cx + 22, cy - 12, 26, rgb(0xd0283a));
        c.triangle(cx - 46, cy - 2, cx + 46, cy - 2, cx, cy + 52, rgb(0xd0283a));
        c.circle(cx - 28, cy - 20, 7, rgb(0xff8090));
        break;
    case 4: // leaf
        c.ellipse(cx, cy - 6, 26, 50, 0.5f, rgb(0x3a9a3c));
        c.shape(cx - 40, cy - 60, cx + 40, cy + 60, rgb(0x1f6a24), [=](float x, float y) {
            const float u = (x - cx) * std::cos(0.5f) + (y - cy + 6) * std::sin(0.5f);
            const float v = -(x - cx) * std::sin(0.5f) + (y - cy + 6) * std::cos(0.5f);
            return std::abs(u) - 1.5f + std::max(0.0f, std::abs(v) - 44.0f);
        });
        c.ellipse(cx - 28, cy + 48, 3, 12, 0.5f, rgb(0x5a3a1a));
        break;
    default: // fish
        c.ellipse(cx - 8, cy, 46, 26, 0.0f, rgb(0x2a8ac0));
        c.triangle(cx + 30, cy, cx + 62, cy - 28, cx + 62, cy + 28, rgb(0x1e6a98));
        c.circle(cx - 32, cy - 6, 7, rgb(0xffffff));
        c.circle(cx - 33, cy - 6, 3.5f, rgb(0x10202a));
        for (int k = 0; k < 3; ++k)
            c.circle(cx - 4 + float(k) * 12, cy + 4, 5, rgb(0x62b6e8, 0.8f));
        break;
    }
    return c;
}

// --- sliding puzzle -----------------------------------------------------------

constexpr int kTile = 128;

Canvas paintPaving(int kind) {
    const Rgba tones[4] = {rgb(0x8a7f72), rgb(0x6e7a5e), rgb(0xb59a6a), rgb(0x9a5a48)};
    // The joints around a stone are clear: the board, or the lantern's
    // light under a stone, shows between the stones.
    Canvas c(kTile, kTile, Rgba{0, 0, 0, 0});
    c.roundRect(5, 5, kTile - 5, kTile - 5, 12, tones[kind]);
    for (int y = 5; y < kTile - 5; ++y)
        for (int x = 5; x < kTile - 5; ++x) {
            const float cover = c.at(x, y).a;
            if (cover <= 0.0f)
                continue;
            const float n = fbm(float(x) * 0.05f, float(y) * 0.05f, 17 + uint32_t(kind), 4);
            c.blend(x, y, n > 0.5f ? rgb(0xffffff) : rgb(0x000000), std::abs(n - 0.5f) * 0.35f);
            c.at(x, y).a = cover;
        }
    switch (kind) {
    case 0: // cobbles
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                c.roundRect(12 + float(i) * 36, 12 + float(j) * 36, 44 + float(i) * 36, 44 + float(j) * 36, 9,
                            rgb(0xa09282, 0.7f));
        break;
    case 1: // moss
        for (int k = 0; k < 9; ++k)
            c.circle(20 + float((k * 37) % 90), 22 + float((k * 53) % 86), 8 + float(k % 3) * 3, rgb(0x4e8a3a, 0.7f));
        break;
    case 2: // sand with a shell
        for (int k = 0; k < 5; ++k)
            c.ellipse(64, 64 + float(k) * 2, 36 - float(k) * 6, 26 - float(k) * 4, 0.0f, rgb(0xe8d2a4, 0.4f));
        break;
    default: // bricks
        for (int j = 0; j < 4; ++j)
            for (int i = -1; i < 3; ++i) {
                const float x0 = 8 + float(i) * 56 + (j % 2 ? 28.0f : 0.0f);
                c.roundRect(std::max(6.0f, x0), 8 + float(j) * 28, std::min(122.0f, x0 + 52), 32 + float(j) * 28, 3,
                            rgb(0xb86a52, 0.85f));
            }
        break;
    }
    return c;
}

Canvas paintGoalLantern() {
    Canvas c(kTile, kTile, rgb(0x120e0a));
    // Its light fills the cell out to the edges, so it shines through the
    // joints of a stone lying over it.
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const float edge = float(std::min(std::min(x, kTile - 1 - x), std::min(y, kTile - 1 - y)));
            c.blend(x, y, rgb(0xffc050), 0.3f + 0.65f * std::clamp(1.0f - edge / 16.0f, 0.0f, 1.0f));
        }
    c.glow(64, 64, 64, rgb(0xffc050), 0.9f);
    c.roundRect(48, 34, 80, 94, 6, rgb(0x3a2c1c));
    c.roundRect(53, 40, 75, 88, 4, rgb(0xfff0b0));
    c.triangle(42, 36, 86, 36, 64, 16, rgb(0x3a2c1c));
    c.glow(64, 64, 26, rgb(0xffffff), 0.6f);
    return c;
}

Canvas paintSlideBoard() {
    Canvas c(256, 256, rgb(0x1a1612));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            c.blend(x, y, rgb(0x3a3026), fbm(float(x) * 0.03f, float(y) * 0.03f, 5, 4) * 0.6f);
    return c;
}

// --- swap tiles ---------------------------------------------------------------

Canvas paintLighthouse(int size) {
    const float s = float(size) / 576.0f;
    Canvas c(size, size, rgb(0x000000));
    const std::vector<Stop> sky = {{0.0f, rgb(0x1c2a5a)}, {0.35f, rgb(0x7a4a7a)}, {0.55f, rgb(0xf08850)},
                                   {0.62f, rgb(0xffd08a)}};
    const std::vector<Stop> sea = {{0.0f, rgb(0x2a3a6a)}, {1.0f, rgb(0x0e1830)}};
    const float horizon = 0.62f * float(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (float(y) < horizon) {
                c.at(x, y) = gradient(sky, float(y) / float(size));
            } else {
                Rgba w = gradient(sea, (float(y) - horizon) / (float(size) - horizon));
                const float wave = std::sin(float(x) * 0.05f / s + float(y) * 0.3f / s) * 0.5f + 0.5f;
                const float glint = std::max(0.0f, 1.0f - std::abs(float(x) - 0.62f * float(size)) / (60.0f * s));
                w = mix(w, rgb(0xffc070), glint * wave * 0.7f);
                c.at(x, y) = w;
            }
        }
    c.glow(0.62f * float(size), horizon - 30 * s, 120 * s, rgb(0xffb060), 0.6f);
    c.circle(0.62f * float(size), horizon - 30 * s, 34 * s, rgb(0xffe6a0));
    // Clouds.
    Dice dice(7);
    for (int i = 0; i < 14; ++i)
        c.ellipse(dice.range(0, float(size)), dice.range(40 * s, 200 * s), dice.range(40, 90) * s,
                  dice.range(8, 16) * s, 0.0f, rgb(0xf0a0a0, 0.35f));
    // The cliff and the lighthouse on the left.
    for (int x = 0; x < int(260 * s); ++x) {
        const float top = horizon - 70 * s + float(x) * 0.45f + 10 * s * fbm(float(x) * 0.05f, 1.0f, 3);
        for (int y = int(top); y < size; ++y)
            c.at(x, y) = mix(rgb(0x2a2420), rgb(0x14100e), float(y - int(top)) / (200 * s));
    }
    const float lx = 110 * s, base = horizon - 60 * s;
    c.triangle(lx - 30 * s, base, lx + 30 * s, base, lx + 18 * s, base - 200 * s, rgb(0xe8e0d0));
    c.triangle(lx - 30 * s, base, lx + 18 * s, base - 200 * s, lx - 18 * s, base - 200 * s, rgb(0xe8e0d0));
    for (int band = 0; band < 3; ++band) {
        const float y0 = base - 40 * s - float(band) * 60 * s;
        c.roundRect(lx - 27 * s + float(band) * 4 * s, y0 - 18 * s, lx + 27 * s - float(band) * 4 * s, y0, 2,
                    rgb(0xc0302a));
    }
    c.roundRect(lx - 22 * s, base - 236 * s, lx + 22 * s, base - 200 * s, 4, rgb(0x3a3a3a));
    c.roundRect(lx - 16 * s, base - 230 * s, lx + 16 * s, base - 206 * s, 3, rgb(0xfff2b0));
    c.triangle(lx - 26 * s, base - 236 * s, lx + 26 * s, base - 236 * s, lx, base - 262 * s, rgb(0xa02a24));
    c.glow(lx, base - 218 * s, 110 * s, rgb(0xfff0a0), 0.5f);
    // A sailing boat.
    const float bx = 400 * s, by = horizon + 50 * s;
    c.triangle(bx - 40 * s, by, bx + 40 * s, by, bx + 28 * s, by + 16 * s, rgb(0x3a2418));
    c.triangle(bx - 40 * s, by, bx + 28 * s, by + 16 * s, bx - 28 * s, by + 16 * s, rgb(0x3a2418));
    c.triangle(bx - 2 * s, by - 4 * s, bx - 2 * s, by - 80 * s, bx - 42 * s, by - 8 * s, rgb(0xf4ead4));
    c.triangle(bx + 2 * s, by - 4 * s, bx + 2 * s, by - 70 * s, bx + 30 * s, by - 8 * s, rgb(0xe8dcc0));
    // Gulls.
    for (int i = 0; i < 4; ++i) {
        const float gx = (280 + float(i) * 50) * s, gy = (110 + float(i % 2) * 30) * s;
        c.ellipse(gx - 7 * s, gy, 8 * s, 2 * s, -0.4f, rgb(0x2a2030));
        c.ellipse(gx + 7 * s, gy, 8 * s, 2 * s, 0.4f, rgb(0x2a2030));
    }
    vignette(c, 0.25f);
    return c;
}

// --- rotating tiles -----------------------------------------------------------

Canvas paintWindmill(int w, int h) {
    Canvas c(w, h, rgb(0x000000));
    const std::vector<Stop> sky = {{0.0f, rgb(0x3a78c8)}, {0.55f, rgb(0x9ac8f0)}, {1.0f, rgb(0xd8ecf8)}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.at(x, y) = gradient(sky, float(y) / (float(h) * 0.6f));
    c.glow(float(w) * 0.84f, float(h) * 0.16f, 90, rgb(0xfff4c0), 0.8f);
    c.circle(float(w) * 0.84f, float(h) * 0.16f, 26, rgb(0xfff8d8));
    Dice dice(3);
    for (int i = 0; i < 6; ++i) {
        const float cx = dice.range(0, float(w)), cy = dice.range(30, float(h) * 0.3f);
        for (int k = 0; k < 4; ++k)
            c.circle(cx + float(k) * 18 - 27, cy + (k % 2 ? -6.0f : 4.0f), 16, rgb(0xffffff, 0.85f));
    }
    // Rolling fields in three bands.
    const Rgba fields[3] = {rgb(0x6aa84a), rgb(0x4e8c3a), rgb(0xc8a84a)};
    for (int band = 0; band < 3; ++band)
        for (int x = 0; x < w; ++x) {
            const float top = float(h) * (0.58f + 0.12f * float(band)) +
                              18.0f * std::sin(float(x) * 0.012f + float(band) * 2.0f);
            for (int y = std::max(0, int(top)); y < h; ++y)
                c.at(x, y) = mix(fields[band], rgb(0x2a4a20), float(y - int(top)) / float(h) * 0.8f);
        }
    // Rows of the wheat field.
    for (int y = int(float(h) * 0.84f); y < h; y += 6)
        for (int x = 0; x < w; ++x)
            c.blend(x, y, rgb(0xa07a2a), 0.5f);
    // The mill on the left hill.
    const float mx = float(w) * 0.3f, my = float(h) * 0.6f;
    c.triangle(mx - 40, my + 10, mx + 40, my + 10, mx + 22, my - 120, rgb(0xe8dcc4));
    c.triangle(mx - 40, my + 10, mx + 22, my - 120, mx - 22, my - 120, rgb(0xe8dcc4));
    c.triangle(mx - 30, my - 118, mx + 30, my - 118, mx, my - 150, rgb(0x8a3a2a));
    c.roundRect(mx - 10, my - 20, mx + 10, my + 10, 6, rgb(0x5a3a22));
    const float hx = mx, hy = my - 110;
    for (int k = 0; k < 4; ++k) {
        const float a = 0.35f + float(k) * kPi / 2.0f;
        const float ex = hx + std::cos(a) * 110, ey = hy + std::sin(a) * 110;
        const float px = -std::sin(a) * 14, py = std::cos(a) * 14;
        c.triangle(hx, hy, ex, ey, ex + px, ey + py, rgb(0x6a4a30));
        c.triangle(hx + px * 0.2f, hy + py * 0.2f, ex, ey, ex + px, ey + py, rgb(0xf4ecdc, 0.9f));
    }
    c.circle(hx, hy, 8, rgb(0x3a2a1a));
    // Houses on the right.
    for (int i = 0; i < 3; ++i) {
        const float x0 = float(w) * 0.58f + float(i) * 70, y0 = float(h) * 0.66f + float(i % 2) * 10;
        c.roundRect(x0, y0, x0 + 50, y0 + 40, 2, rgb(0xf0e0c0));
        c.triangle(x0 - 6, y0 + 2, x0 + 56, y0 + 2, x0 + 25, y0 - 26, rgb(0xb0402a));
        c.roundRect(x0 + 18, y0 + 18, x0 + 32, y0 + 40, 2, rgb(0x5a3a22));
    }
    vignette(c, 0.2f);
    return c;
}

// --- labyrinth ----------------------------------------------------------------

// A hedge tile with sandy corridors to the open sides (top, right, bottom, left).
Canvas paintCorridor(bool top, bool right, bool bottom, bool left) {
    Canvas c(kTile, kTile, rgb(0x24502a));
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const float n = fbm(float(x) * 0.08f, float(y) * 0.08f, 41, 4);
            c.at(x, y) = mix(rgb(0x1e4424), rgb(0x3c7a3a), n);
        }
    const Rgba sand = rgb(0xd8c08a);
    const float a = 40, b = 88; // corridor edges
    c.roundRect(a, a, b, b, 10, sand);
    if (top)
        c.roundRect(a, -4, b, b - 10, 2, sand);
    if (bottom)
        c.roundRect(a, a + 10, b, kTile + 4, 2, sand);
    if (left)
        c.roundRect(-4, a, b - 10, b, 2, sand);
    if (right)
        c.roundRect(a + 10, a, kTile + 4, b, 2, sand);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            Rgba& p = c.at(x, y);
            if (p.r > 0.6f)
                c.blend(x, y, rgb(0xa08a5a), fbm(float(x) * 0.2f, float(y) * 0.2f, 9, 3) * 0.35f);
        }
    // A thin dark rim keeps neighbouring tiles apart.
    for (int i = 0; i < kTile; ++i)
        for (int e = 0; e < 2; ++e) {
            c.blend(i, e, rgb(0x0e2010), 0.6f);
            c.blend(i, kTile - 1 - e, rgb(0x0e2010), 0.6f);
            c.blend(e, i, rgb(0x0e2010), 0.6f);
            c.blend(kTile - 1 - e, i, rgb(0x0e2010), 0.6f);
        }
    return c;
}

// The border marker: a stone step with an arrow pointing down, into the board.
Canvas paintEntrance() {
    Canvas c(kTile, kTile, Rgba{0, 0, 0, 0});
    c.roundRect(14, 14, kTile - 14, kTile - 14, 16, rgb(0x6a6258));
    c.roundRect(20, 20, kTile - 20, kTile - 20, 12, rgb(0x8a8276));
    c.roundRect(56, 30, 72, 72, 3, rgb(0xf0e6c8));
    c.triangle(36, 68, 92, 68, 64, 100, rgb(0xf0e6c8));
    return c;
}

// The start and goal share their border cell with a marker: each is a ring
// of light round the cell's edge and a small picture in its top-left
// corner, which the marker's arrow (in the middle, turned to any side)
// never reaches.
void paintCellRing(Canvas& c, const Rgba& colour) {
    c.shape(0, 0, float(kTile), float(kTile), colour, [](float x, float y) {
        const float half = float(kTile) / 2.0f - 3.0f, r = 16.0f;
        const float qx = std::max(std::abs(x - float(kTile) / 2.0f) - (half - r), 0.0f);
        const float qy = std::max(std::abs(y - float(kTile) / 2.0f) - (half - r), 0.0f);
        const float d = std::sqrt(qx * qx + qy * qy) - r;
        return std::abs(d + 3.0f) - 3.0f;
    });
}

Canvas paintStartFlag() {
    Canvas c(kTile, kTile, Rgba{0, 0, 0, 0});
    paintCellRing(c, rgb(0x40e060, 0.95f));
    c.ellipse(14, 46, 10, 3, 0.0f, rgb(0x203020, 0.6f));
    c.roundRect(11, 6, 15, 46, 1, rgb(0x4a3020));
    c.triangle(15, 8, 15, 30, 46, 19, rgb(0x30c040));
    return c;
}

Canvas paintGoalChest() {
    Canvas c(kTile, kTile, Rgba{0, 0, 0, 0});
    paintCellRing(c, rgb(0xffc840, 0.95f));
    c.roundRect(6, 24, 46, 46, 3, rgb(0x7a4a22));
    c.roundRect(6, 14, 46, 27, 6, rgb(0x96602e));
    c.roundRect(6, 25, 46, 28, 1, rgb(0xd8b040));
    c.roundRect(23, 24, 29, 33, 1, rgb(0xf0d060));
    c.circle(16, 12, 3, rgb(0xfff0a0));
    c.circle(34, 10, 2, rgb(0xfff0a0));
    return c;
}

// --- sheets -------------------------------------------------------------------

// Pictures drawn together lie on one sheet, so a frame draws them at once.
// Each cell is framed by a gutter repeating its edge texels: filtering at the
// edge of a cell, of a turned or sliding tile too, sees what it saw when the
// picture stood alone with its edges clamped, never a neighbouring cell.
constexpr int kGutter = 4;

Canvas sheetOf(const std::vector<Canvas>& cells, int columns) {
    const int size = cells.front().width(), pitch = size + 2 * kGutter;
    const int rows = (int(cells.size()) + columns - 1) / columns;
    Canvas sheet(columns * pitch, rows * pitch, Rgba{0, 0, 0, 0});
    for (size_t i = 0; i < cells.size(); ++i)
        sheet.placeFramed(cells[i], int(i) % columns * pitch + kGutter, int(i) / columns * pitch + kGutter, kGutter);
    return sheet;
}

// --- output -------------------------------------------------------------------

using Picture = ToolsCommon::GamePicture;

bool writeKind(const std::filesystem::path& out, const std::string& folder, const std::string& kind,
               const std::vector<Picture>& pictures) {
    return ToolsCommon::writeGamePictures(out, folder, kind, pictures, "fieldgameartgen");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fieldgameartgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];

    std::vector<Canvas> cards = {paintCardBack()};
    for (int motif = 0; motif < 6; ++motif)
        cards.push_back(paintCardFace(motif));
    std::vector<Picture> memory = {{"karten", sheetOf(cards, 4)}};

    const std::vector<Canvas> stones = {paintPaving(0), paintPaving(1), paintPaving(2), paintPaving(3),
                                        paintGoalLantern()};
    std::vector<Picture> sliding = {{"steine", sheetOf(stones, 3)}, {"brett", paintSlideBoard()}};

    std::vector<Picture> swap = {{"leuchtturm", paintLighthouse(576)}};
    std::vector<Picture> turn = {{"windmuehle", paintWindmill(640, 480)}};

    // Straight, corner, T, cross, then the entrance, the start flag and the goal chest.
    const std::vector<Canvas> hedges = {paintCorridor(true, false, true, false),
                                        paintCorridor(true, true, false, false),
                                        paintCorridor(false, true, true, true),
                                        paintCorridor(true, true, true, true),
                                        paintEntrance(),
                                        paintStartFlag(),
                                        paintGoalChest()};
    std::vector<Picture> maze = {{"hecken", sheetOf(hedges, 4)}};

    const bool ok = writeKind(out, "Memory", "memory", memory) && writeKind(out, "Schiebepuzzle", "schiebepuzzle", sliding) &&
                    writeKind(out, "Austausch", "austausch", swap) && writeKind(out, "Drehbild", "drehbild", turn) &&
                    writeKind(out, "Labyrinth", "labyrinth", maze);
    return ok ? 0 : 1;
}
