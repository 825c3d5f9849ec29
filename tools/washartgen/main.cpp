// washartgen: the layered pictures of the washing and cleaning games, painted
// at build time.
//   washartgen <output folder>
// writes Games/Waschen/*.png and two texture files:
//   Games/waschen.tex           the pictures the layers are made of
//     scheibe_sauber            a window of the parlour: the view over the
//                               valley to the castle, curtains, a flower pot
//     scheibe_schmutz(_maske)   haze, mud splashes, drips and a cobweb on
//                               the glass, and where it lies (a quarter of
//                               the picture's size, white on dirt)
//     scheibe_glanz(_maske)     the shine of polished glass, and where it
//                               is still missing (black on the glass)
//     fresko_alt                a fresco of the castle, faded and cracked
//     fresko_putz(_maske)       the plaster over it, with a few holes
//     fresko_farbe(_maske)      the fresco in its first colours, and where
//                               they are still missing (all of it)
//   Games/waschen_werkzeug.tex  the tools (sponge, cloth, scraper, brush) and
//                               the tool slot's frame and filling
// A mask is a quarter of its picture's width and height: a mask pixel covers
// four by four pixels of the picture.

#include "tools/common/GamePictures.h"
#include "tools/common/Paint.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ToolsPaint;

constexpr float kPi = 3.14159265f;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kMaskScale = 4;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

Rgba withAlpha(Rgba c, float a) {
    c.a = a;
    return c;
}

float luminance(const Rgba& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

// --- the window ------------------------------------------------------------------

// The window's frame: the outer box, the width of its wood, the middle
// post and the cross bar. Glass is what lies inside and off the bars.
struct WindowFrame {
    float left = 44, top = 26, right = 596, bottom = 452;
    float wood = 24;
    float postX = 320, postHalf = 10;
    float barY = 196, barHalf = 9;

    bool inside(float x, float y) const {
        return x >= left + wood && x < right - wood && y >= top + wood && y < bottom - wood;
    }
    bool glass(float x, float y) const {
        return inside(x, y) && std::abs(x - postX) >= postHalf && std::abs(y - barY) >= barHalf;
    }
    bool onWood(float x, float y) const {
        return x >= left && x < right && y >= top && y < bottom && !glass(x, y);
    }
    // Distance from a glass pixel to the nearest wood.
    float toWood(float x, float y) const {
        float d = std::min({x - (left + wood), (right - wood) - x, y - (top + wood), (bottom - wood) - y});
        d = std::min(d, std::abs(x - postX) - postHalf);
        d = std::min(d, std::abs(y - barY) - barHalf);
        return d;
    }
};

const WindowFrame kFrame;

// The valley behind the glass: sky, sun, clouds, hills, the castle, a village.
Rgba valley(float x, float y) {
    const float horizon = 292.0f;
    Rgba c = gradient({{0.0f, rgb(0x5d97d0)}, {0.65f, rgb(0xa9d0ee)}, {1.0f, rgb(0xe4f0f6)}}, y / horizon);
    // The sun high on the right, and its glow.
    const float sx = x - 468.0f, sy = y - 104.0f, sd = std::sqrt(sx * sx + sy * sy);
    c = mix(c, rgb(0xfff6d8), clamp01(1.0f - sd / 110.0f) * 0.55f);
    if (sd < 22.0f)
        c = mix(c, rgb(0xfffbe8), clamp01((22.0f - sd) / 2.0f));
    // Soft clouds.
    const float cloud = fbm(x / 120.0f, y / 45.0f, 41u);
    const float cloudBand = clamp01(1.0f - std::abs(y - 150.0f) / 90.0f);
    c = mix(c, rgb(0xffffff), smooth((cloud - 0.52f) / 0.16f) * cloudBand * 0.85f);
    // Far hills with the castle on the highest.
    const float far = horizon - 38.0f * std::sin(x / 140.0f + 0.6f) - 22.0f * fbm(x / 80.0f, 1.0f, 7u) - 18.0f;
    if (y > far) {
        const Rgba hill = mix(rgb(0x8fb28a), rgb(0x6d9670), fbm(x / 40.0f, y / 40.0f, 9u));
        c = mix(hill, rgb(0xc8dce8), 0.35f);
    }
    // The castle: a wall with battlements between two towers and a tall
    // keep, with pointed roofs, blue with the distance.
    const float cx = 430.0f, base = horizon - 44.0f;
    const Rgba stone = rgb(0x8c97a8), lit = rgb(0xa3adbd), roof = rgb(0x86606e);
    if (x >= cx - 40.0f && x <= cx + 40.0f && y >= base - 22.0f && y <= base + 8.0f)
        c = (y < base - 16.0f && int(x) % 8 >= 4) ? c : stone;
    auto tower = [&](float tx, float w, float h) {
        if (x >= tx - w && x <= tx + w && y >= base - h && y <= base + 8.0f)
            c = x < tx - w * 0.3f ? lit : stone;
        if (std::abs(x - tx) < 1.6f && y > base - h + 10.0f && y < base - h + 18.0f)
            c = rgb(0x4a5060);
        const float peak = base - h - w * 2.2f;
        if (y >= peak && y < base - h && std::abs(x - tx) <= (y - peak) / 2.2f + 0.5f)
            c = x < tx ? mix(roof, rgb(0xa88090), 0.5f) : roof;
    };
    tower(cx - 40.0f, 10.0f, 48.0f);
    tower(cx + 40.0f, 10.0f, 48.0f);
    tower(cx + 2.0f, 14.0f, 74.0f);
    // Near hills of grass and the village on them.
    const float nearTop = horizon + 30.0f + 26.0f * std::sin(x / 95.0f + 2.0f) + 12.0f * fbm(x / 50.0f, 3.0f, 11u);
    if (y > nearTop) {
        const float n = fbm(x / 30.0f, y / 30.0f, 13u);
        c = mix(rgb(0x4f8a3c), rgb(0x86b552), n);
        c = mix(c, rgb(0x3d6f2f), clamp01((y - nearTop) / 160.0f) * 0.5f);
    }
    Dice dice(5u);
    for (int i = 0; i < 9; ++i) {
        const float hx = 90.0f + float(i) * 26.0f + dice.range(-6, 6);
        const float hy = horizon + 44.0f + 14.0f * std::sin(hx / 70.0f) + dice.range(-4, 4);
        const float hw = dice.range(9, 14), hh = dice.range(8, 12);
        if (x >= hx - hw && x <= hx + hw && y >= hy - hh && y <= hy)
            c = mix(rgb(0xf2e6cc), rgb(0xd8c8a8), float(x > hx));
        if (y >= hy - hh - hw * 0.8f && y < hy - hh && std::abs(x - hx) <= (y - (hy - hh - hw * 0.8f)) * 1.25f)
            c = mix(rgb(0xb8482e), rgb(0x8e3220), float(x > hx));
    }
    for (int i = 0; i < 7; ++i) {
        const float tx = dice.range(80, 560), ty = dice.range(nearTop + 20.0f, 420.0f);
        const float r = dice.range(10, 20);
        const float d = std::sqrt((x - tx) * (x - tx) + (y - ty) * (y - ty) * 1.3f);
        if (d < r)
            c = mix(rgb(0x2f5e2a), rgb(0x4f8a3c), clamp01((tx - x + r) / (2 * r)) * 0.6f + fbm(x / 5.0f, y / 5.0f, 17u) * 0.3f);
    }
    return c;
}

Canvas paintWindow() {
    Canvas c(kWidth, kHeight, rgb(0xe6d9c2));
    // The parlour's wall: warm plaster.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float n = fbm(float(x) / 70.0f, float(y) / 70.0f, 3u);
            c.at(x, y) = mix(rgb(0xdccbaa), rgb(0xefe4cc), n);
        }
    // The window's recess throws a shadow on the wall.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float dx = std::max({kFrame.left - float(x), float(x) - kFrame.right, 0.0f});
            const float dy = std::max({kFrame.top - float(y), float(y) - kFrame.bottom, 0.0f});
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > 0.0f && d < 14.0f) {
                Rgba& p = c.at(x, y);
                p = mix(p, rgb(0x7a6850), (1.0f - d / 14.0f) * 0.35f);
            }
        }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (kFrame.glass(fx, fy)) {
                Rgba v = valley(fx, fy);
                // Glass: a trace of green-blue, darker in the corners by the wood.
                v = mix(v, rgb(0xbfe0ea), 0.08f);
                const float edge = clamp01(kFrame.toWood(fx, fy) / 10.0f);
                v = mix(rgb(0x40505a), v, 0.75f + 0.25f * edge);
                c.at(x, y) = v;
            } else if (kFrame.onWood(fx, fy)) {
                // White paint over wood: grain along the bar, a bevel lit from the top left.
                const bool upright = (std::abs(fx - kFrame.postX) < kFrame.postHalf && kFrame.inside(fx, fy)) ||
                                     fx < kFrame.left + kFrame.wood || fx >= kFrame.right - kFrame.wood;
                const float grain = upright ? fbm(fx / 3.0f, fy / 60.0f, 21u) : fbm(fx / 60.0f, fy / 3.0f, 21u);
                Rgba p = mix(rgb(0xe9e4d8), rgb(0xfbf9f3), grain);
                // Distance to the bar's edges gives the bevel.
                const float inL = fx - kFrame.left, inR = kFrame.right - fx, inT = fy - kFrame.top, inB = kFrame.bottom - fy;
                const float outer = std::min({inL, inR, inT, inB});
                if (outer < 3.0f)
                    p = mix(p, rgb(0x8c8576), 0.45f * (1.0f - outer / 3.0f));
                if (kFrame.inside(fx, fy) || outer >= kFrame.wood - 3.0f) {
                    const float toGlass = std::max(0.0f, -kFrame.toWood(fx, fy));
                    if (toGlass < 3.0f)
                        p = mix(p, rgb(0xb0a898), 0.5f * (1.0f - toGlass / 3.0f));
                }
                c.at(x, y) = p;
            }
        }
    // The handle on the middle post.
    c.roundRect(kFrame.postX - 4, kFrame.barY + 30, kFrame.postX + 4, kFrame.barY + 62, 4, rgb(0xb89a52));
    c.circle(kFrame.postX, kFrame.barY + 34, 6, rgb(0xd4b86a));
    // The sill and a pot of geraniums on it.
    for (int y = int(kFrame.bottom); y < kHeight; ++y)
        for (int x = int(kFrame.left) - 14; x < int(kFrame.right) + 14; ++x) {
            const float n = fbm(float(x) / 20.0f, float(y) / 6.0f, 31u);
            Rgba p = mix(rgb(0xb8ad98), rgb(0xd6ccb6), n);
            if (y < int(kFrame.bottom) + 3)
                p = mix(p, rgb(0xf2ede2), 0.6f);
            c.at(x, y) = p;
        }
    c.shape(86, 404, 170, 470, rgb(0xb2603a), [](float x, float y) {
        const float half = 34.0f + (470.0f - y) * 0.12f;
        return std::max(std::abs(x - 128.0f) - half, std::max(420.0f - y, y - 470.0f));
    });
    c.roundRect(84, 412, 172, 424, 3, rgb(0xc8744a));
    Dice dice(77u);
    for (int i = 0; i < 18; ++i)
        c.ellipse(dice.range(94, 162), dice.range(356, 412), dice.range(9, 15), dice.range(5, 8), dice.range(0, kPi),
                  rgb(i % 3 ? 0x4a8a36 : 0x3a7028));
    for (int i = 0; i < 6; ++i) {
        const float fx = dice.range(98, 158), fy = dice.range(346, 386);
        for (int k = 0; k < 6; ++k) {
            const float a = float(k) * kPi / 3.0f;
            c.circle(fx + std::cos(a) * 5.0f, fy + std::sin(a) * 5.0f, 4.2f, rgb(k % 2 ? 0xd8343a : 0xe84a4a));
        }
        c.circle(fx, fy, 2.2f, rgb(0xffd060));
    }
    // Curtains on both sides, in folds.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fromEdge = x < kWidth / 2 ? float(x) : float(kWidth - 1 - x);
            const float width = 58.0f + 10.0f * std::sin(float(y) / 70.0f) + (float(y) > 380.0f ? (float(y) - 380.0f) * 0.25f : 0.0f);
            if (fromEdge > width)
                continue;
            const float fold = 0.5f + 0.5f * std::sin(fromEdge / 7.5f + float(x < kWidth / 2 ? 0 : 2));
            Rgba p = mix(rgb(0x7a1e24), rgb(0xc23a3e), fold);
            p = mix(p, rgb(0xe0676a), smooth((fold - 0.85f) / 0.15f) * 0.4f);
            c.blend(x, y, p, clamp01(width - fromEdge));
        }
    vignette(c, 0.18f);
    return c;
}

// The dirt on the glass: a brown haze, mud splashes thicker towards the sill,
// drips, fly specks and a cobweb in the top left corner. Transparent off the glass.
Canvas paintDirt() {
    Canvas d(kWidth, kHeight, Rgba{0, 0, 0, 0});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (!kFrame.glass(fx, fy))
                continue;
            const float n = fbm(fx / 55.0f, fy / 55.0f, 51u);
            const float streak = fbm(fx / 9.0f, fy / 140.0f, 53u);
            Rgba haze = mix(rgb(0x8f7f62), rgb(0x6a5a44), n);
            d.at(x, y) = withAlpha(haze, clamp01(0.46f + 0.28f * n + 0.16f * (streak - 0.5f)));
        }
    Canvas splashes(kWidth, kHeight, Rgba{0, 0, 0, 0});
    Dice dice(91u);
    for (int i = 0; i < 110; ++i) {
        const float x = dice.range(kFrame.left + kFrame.wood, kFrame.right - kFrame.wood);
        // More splashes low on each pane, where the rain throws the mud up.
        const float t = std::pow(dice.next(), 0.55f);
        const bool lower = dice.next() < 0.6f;
        const float y = lower ? kFrame.barY + kFrame.barHalf + t * (kFrame.bottom - kFrame.wood - kFrame.barY - kFrame.barHalf)
                              : kFrame.top + kFrame.wood + t * (kFrame.barY - kFrame.barHalf - kFrame.top - kFrame.wood);
        const float r = dice.range(3.0f, 11.0f);
        const Rgba mud = mix(rgb(0x4e3b28), rgb(0x74603f), dice.next());
        const float alpha = dice.range(0.55f, 0.85f);
        // A splash: a few blobs run together, with drops thrown round it.
        const int blobs = 2 + int(dice.next() * 4.0f);
        for (int k = 0; k < blobs; ++k) {
            const float a = dice.range(0, 2 * kPi), off = dice.range(0.0f, r * 0.7f);
            const float br = r * dice.range(0.45f, 0.9f);
            splashes.ellipse(x + std::cos(a) * off, y + std::sin(a) * off, br, br * dice.range(0.7f, 1.0f),
                             dice.range(0, kPi), withAlpha(mud, alpha));
        }
        for (int k = 0; k < 6; ++k) {
            const float a = dice.range(0, 2 * kPi), dist = r + dice.range(2.0f, 14.0f);
            splashes.circle(x + std::cos(a) * dist, y + std::sin(a) * dist, dice.range(0.7f, 2.2f),
                            withAlpha(mud, alpha));
        }
        // Some run down as thin drips that fade.
        if (dice.next() < 0.3f) {
            const float len = dice.range(16, 56), w = dice.range(0.7f, 1.5f), sx = x + dice.range(-r * 0.5f, r * 0.5f);
            for (int s = 0; s < int(len); ++s) {
                const float f = float(s) / len;
                const float px = sx + 1.5f * std::sin(f * 3.0f);
                for (int k = -2; k <= 2; ++k)
                    splashes.blend(int(px) + k, int(y + r * 0.5f) + s, withAlpha(mud, alpha * (1.0f - f)),
                                   clamp01(w * (1.0f - f * 0.5f) + 0.5f - std::abs(float(k))));
            }
        }
    }
    for (int i = 0; i < 260; ++i)
        splashes.circle(dice.range(60, 580), dice.range(40, 440), dice.range(0.7f, 1.5f), rgb(0x2a2018, 0.85f));
    // The cobweb: threads from the corner and arcs between them.
    const float wx = kFrame.left + kFrame.wood, wy = kFrame.top + kFrame.wood;
    for (int k = 0; k <= 6; ++k) {
        const float a = float(k) / 6.0f * kPi / 2.0f;
        for (int s = 0; s < 140; ++s) {
            const float r = float(s);
            splashes.blend(int(wx + std::cos(a) * r), int(wy + std::sin(a) * r), rgb(0xf0f0f0, 0.55f));
        }
    }
    for (int ring = 1; ring <= 7; ++ring) {
        const float r = float(ring) * 17.0f;
        for (int s = 0; s < 200; ++s) {
            const float a = float(s) / 200.0f * kPi / 2.0f;
            const float sag = 1.0f - 0.08f * std::sin(std::fmod(a, kPi / 12.0f) * 12.0f);
            splashes.blend(int(wx + std::cos(a) * r * sag), int(wy + std::sin(a) * r * sag), rgb(0xf0f0f0, 0.5f));
        }
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Rgba s = splashes.at(x, y);
            if (s.a > 0.0f && kFrame.glass(float(x) + 0.5f, float(y) + 0.5f))
                d.blend(x, y, s);
        }
    return d;
}

// The shine of polished glass: a clear blue trace, two bright diagonal
// bands across each pane and a few glints. Transparent off the glass.
Canvas paintShine() {
    Canvas s(kWidth, kHeight, Rgba{0, 0, 0, 0});
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            if (!kFrame.glass(fx, fy))
                continue;
            // Each pane's own bands, from its top-left corner.
            const float px = fx < kFrame.postX ? fx - (kFrame.left + kFrame.wood) : fx - (kFrame.postX + kFrame.postHalf);
            const float py = fy < kFrame.barY ? fy - (kFrame.top + kFrame.wood) : fy - (kFrame.barY + kFrame.barHalf);
            const float diag = (px + py) * 0.7071f;
            const float band1 = smooth(1.0f - std::abs(diag - 95.0f) / 26.0f);
            const float band2 = smooth(1.0f - std::abs(diag - 140.0f) / 9.0f);
            const float a = 0.16f + 0.55f * band1 + 0.6f * band2;
            s.at(x, y) = withAlpha(mix(rgb(0xdff2ff), rgb(0xffffff), band1 + band2), clamp01(a));
        }
    // Glints: four-pointed stars.
    const float glints[][3] = {{150, 110, 16}, {470, 290, 20}, {250, 330, 11}, {520, 90, 12}};
    for (const auto& g : glints) {
        for (int y = int(g[1] - g[2]); y <= int(g[1] + g[2]); ++y)
            for (int x = int(g[0] - g[2]); x <= int(g[0] + g[2]); ++x) {
                const float dx = std::abs(float(x) - g[0]), dy = std::abs(float(y) - g[1]);
                const float arm = std::max(clamp01(1.0f - dx / g[2]) * clamp01(1.0f - dy / 1.8f),
                                           clamp01(1.0f - dy / g[2]) * clamp01(1.0f - dx / 1.8f));
                const float core = clamp01(1.0f - std::sqrt(dx * dx + dy * dy) / (g[2] * 0.35f));
                const float v = std::max(arm, core);
                if (v > 0.0f && kFrame.glass(float(x) + 0.5f, float(y) + 0.5f))
                    s.blend(x, y, rgb(0xffffff, 0.95f), v);
            }
    }
    return s;
}

// --- the fresco ------------------------------------------------------------------

// The fresco in its first colours: a frieze round a view of the castle on its
// hill above a river, under a golden sun.
Canvas paintFresco() {
    Canvas c(kWidth, kHeight, rgb(0xe8d8b8));
    const float border = 22.0f;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            Rgba p;
            const float edge = std::min({fx, float(kWidth) - fx, fy, float(kHeight) - fy});
            if (edge < border) {
                p = rgb(0xa9482a);
            } else {
                const float horizon = 250.0f;
                p = gradient({{0.0f, rgb(0x2f5fa8)}, {0.7f, rgb(0x6f9fd0)}, {1.0f, rgb(0xb8d4e4)}}, fy / horizon);
                // The sun and its rays.
                const float sx = fx - 520.0f, sy = fy - 100.0f, sd = std::sqrt(sx * sx + sy * sy);
                const float ang = std::atan2(sy, sx);
                const float ray = std::pow(std::abs(std::cos(ang * 6.0f)), 12.0f);
                if (sd < 120.0f)
                    p = mix(p, rgb(0xf4cf62), ray * clamp01(1.0f - sd / 120.0f) * 0.7f);
                if (sd < 34.0f)
                    p = mix(rgb(0xf6c445), rgb(0xfbe08a), clamp01(1.0f - sd / 34.0f));
                // Far mountains.
                const float mount = horizon - 60.0f * std::abs(std::sin(fx / 120.0f + 0.3f)) - 20.0f * fbm(fx / 40.0f, 2.0f, 61u);
                if (fy > mount)
                    p = mix(rgb(0x7f8fb0), rgb(0xa8b4cc), fbm(fx / 30.0f, fy / 30.0f, 63u));
                // The hill of the castle and the meadows.
                const float hill = 300.0f - 90.0f * std::exp(-std::pow((fx - 250.0f) / 130.0f, 2.0f)) + 8.0f * std::sin(fx / 40.0f);
                if (fy > hill)
                    p = mix(rgb(0x4e8a34), rgb(0x88b04a), fbm(fx / 25.0f, fy / 25.0f, 65u));
                // The river winding down to the front.
                const float riverX = 420.0f + 60.0f * std::sin(fy / 55.0f) + (fy - 300.0f) * 0.6f;
                const float riverHalf = 6.0f + (fy - 300.0f) * 0.18f;
                if (fy > 305.0f && std::abs(fx - riverX) < riverHalf)
                    p = mix(rgb(0x3f78b8), rgb(0x8cc0e4), smooth(std::sin(fy / 5.0f + fx / 9.0f) * 0.5f + 0.5f) * 0.5f);
                // The castle: a wall with battlements, three towers and red roofs.
                const float base = 214.0f;
                auto block = [&](float x0, float x1, float top, const Rgba& col) {
                    if (fx >= x0 && fx < x1 && fy >= top && fy < base + 26.0f)
                        p = mix(col, rgb(0xfff0d0), (fx - x0) < 4.0f ? 0.35f : 0.0f);
                };
                block(180, 330, base - 36, rgb(0xd9b47a));
                if (fy >= base - 44 && fy < base - 36 && fx >= 180 && fx < 330 && int(fx) % 14 < 8)
                    p = rgb(0xd9b47a);
                block(170, 198, base - 80, rgb(0xc89e64));
                block(312, 340, base - 80, rgb(0xc89e64));
                block(236, 272, base - 118, rgb(0xd0a86c));
                auto roofAt = [&](float cx, float half, float top) {
                    const float peak = top - half * 1.5f;
                    if (fy >= peak && fy < top && std::abs(fx - cx) <= (fy - peak) / 1.5f + 0.5f)
                        p = mix(rgb(0xb23a24), rgb(0x7e2616), float(fx > cx));
                };
                roofAt(184, 18, base - 80);
                roofAt(326, 18, base - 80);
                roofAt(254, 22, base - 118);
                // Windows and the gate.
                if ((std::abs(fx - 254) < 4 && fy > base - 100 && fy < base - 86) ||
                    (std::abs(fx - 184) < 3 && fy > base - 66 && fy < base - 56) ||
                    (std::abs(fx - 326) < 3 && fy > base - 66 && fy < base - 56))
                    p = rgb(0x3a2a20);
                if (std::abs(fx - 255) < 13 && fy > base - 6 && fy < base + 26 &&
                    (fy - (base - 6)) * (fy - (base - 6)) + (fx - 255) * (fx - 255) > 0 &&
                    !(fy < base + 6 && std::hypot(fx - 255, fy - (base + 6)) > 13))
                    p = rgb(0x4a3020);
                // Flags on the towers.
                if (fx > 254 && fx < 272 && fy > base - 172 && fy < base - 162 + (fx - 254) * -0.2f + 2)
                    p = rgb(0xd23a2a);
            }
            c.at(x, y) = p;
        }
    // Cypresses along the meadow and birds in the sky.
    Dice dice(67u);
    for (int i = 0; i < 8; ++i) {
        const float tx = i < 4 ? dice.range(40, 160) : dice.range(470, 610), ty = dice.range(330, 430);
        c.ellipse(tx, ty - 26, 9, 34, 0.0f, rgb(0x2d5a2c));
        c.ellipse(tx - 2, ty - 30, 4, 26, 0.0f, rgb(0x44743a));
        c.roundRect(tx - 2, ty + 4, tx + 2, ty + 14, 1, rgb(0x5a3a22));
    }
    for (int i = 0; i < 6; ++i) {
        const float bx = dice.range(80, 420), by = dice.range(50, 150), s = dice.range(6, 10);
        for (int k = 0; k < 40; ++k) {
            const float t = float(k) / 39.0f * 2.0f - 1.0f;
            c.circle(bx + t * s, by - std::abs(t) * s * 0.5f + std::abs(t) * std::abs(t) * s * 0.2f, 1.1f, rgb(0x2a2a3a));
        }
    }
    // Painted with a brush on wet lime: strokes, the frieze round them and a grainy ground.
    brushwork(c, 71u, 5200, 9.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float edge = std::min({fx, float(kWidth) - fx, fy, float(kHeight) - fy});
            if (edge >= border)
                continue;
            // A running wave of ochre on terracotta.
            const float along = (fy < border || fy > float(kHeight) - border) ? fx : fy;
            const float wave = std::sin(along / 14.0f * kPi) * 5.0f;
            const float mid = border * 0.5f + wave;
            Rgba p = std::abs(edge - mid) < 3.5f ? rgb(0xe2ac46) : rgb(0xa9482a);
            if (edge < 2.5f || std::abs(edge - (border - 1.5f)) < 1.5f)
                p = rgb(0x5a2a1a);
            c.at(x, y) = p;
        }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float g = 0.93f + 0.1f * fbm(float(x) / 3.0f, float(y) / 3.0f, 73u);
            Rgba& p = c.at(x, y);
            p.r = clamp01(p.r * g);
            p.g = clamp01(p.g * g);
            p.b = clamp01(p.b * g);
            p.a = 1.0f;
        }
    return c;
}

// The same fresco after centuries: its colours gone pale towards the lime,
// cracks and flaked spots.
Canvas paintFaded(const Canvas& fresco) {
    Canvas c = fresco;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba p = c.at(x, y);
            const float l = luminance(p);
            p = mix(p, Rgba{l, l, l, 1.0f}, 0.7f);
            p = mix(p, rgb(0xe4d6bc), 0.42f + 0.12f * fbm(float(x) / 50.0f, float(y) / 50.0f, 81u));
            c.at(x, y) = p;
        }
    Dice dice(83u);
    for (int i = 0; i < 26; ++i) {
        float x = dice.range(0, kWidth), y = dice.range(0, kHeight);
        float a = dice.range(0, 2 * kPi);
        const int steps = int(dice.range(40, 160));
        for (int s = 0; s < steps; ++s) {
            a += dice.range(-0.5f, 0.5f);
            x += std::cos(a);
            y += std::sin(a);
            c.blend(int(x), int(y), rgb(0x6a5a48, 0.7f));
            c.blend(int(x) + 1, int(y), rgb(0xf4ecdc, 0.4f));
        }
    }
    for (int i = 0; i < 30; ++i)
        c.ellipse(dice.range(0, kWidth), dice.range(0, kHeight), dice.range(2, 7), dice.range(1.5f, 4), dice.range(0, kPi),
                  rgb(0xf1e8d6, 0.6f));
    return c;
}

// The plaster over the fresco: lime with water stains, fallen off in a few places.
Canvas paintPlaster() {
    Canvas c(kWidth, kHeight, rgb(0xe6e0d2));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float fx = float(x), fy = float(y);
            const float n = fbm(fx / 45.0f, fy / 45.0f, 91u);
            const float fine = fbm(fx / 2.5f, fy / 2.5f, 93u);
            Rgba p = mix(rgb(0xd7cfbd), rgb(0xf0ebe0), n * 0.7f + fine * 0.3f);
            // Water stains run down from the top.
            const float stain = fbm(fx / 90.0f, fy / 260.0f, 95u);
            p = mix(p, rgb(0xb5a27e), smooth((stain - 0.55f) / 0.15f) * 0.45f * clamp01(1.2f - fy / 480.0f));
            // Holes where the plaster fell off, with a shadowed rim.
            const float hole = fbm(fx / 75.0f, fy / 75.0f, 97u);
            float a = 1.0f;
            if (hole > 0.69f)
                a = 0.0f;
            else if (hole > 0.66f)
                p = mix(p, rgb(0x8a7c66), 0.6f);
            c.at(x, y) = withAlpha(p, a);
        }
    return c;
}

// --- masks -------------------------------------------------------------------------

// A mask a quarter of the picture's size: white where `white` holds for the
// block of picture pixels, transparent black elsewhere.
template <class Test> Canvas maskOf(Test white) {
    Canvas m(kWidth / kMaskScale, kHeight / kMaskScale, Rgba{0, 0, 0, 0});
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (white(x * kMaskScale, y * kMaskScale))
                m.at(x, y) = Rgba{1, 1, 1, 1};
    return m;
}

// Whether any picture pixel of a block satisfies the test.
template <class Test> bool anyInBlock(int left, int top, Test test) {
    for (int y = top; y < top + kMaskScale; ++y)
        for (int x = left; x < left + kMaskScale; ++x)
            if (test(x, y))
                return true;
    return false;
}

// --- tools ----------------------------------------------------------------------

constexpr int kTool = 128;

// A sponge: a yellow block with pores under a green scouring pad, and foam.
Canvas paintSponge() {
    Canvas c(kTool, kTool, Rgba{0, 0, 0, 0});
    const float angle = -0.3f;
    const float ca = std::cos(angle), sa = std::sin(angle);
    auto local = [&](float x, float y, float& u, float& v) {
        const float dx = x - 64.0f, dy = y - 66.0f;
        u = dx * ca + dy * sa;
        v = -dx * sa + dy * ca;
    };
    auto box = [&](float u, float v, float hw, float hh, float r) {
        const float qx = std::max(std::abs(u) - (hw - r), 0.0f), qy = std::max(std::abs(v) - (hh - r), 0.0f);
        return std::sqrt(qx * qx + qy * qy) - r;
    };
    c.shape(0, 0, kTool, kTool, rgb(0x3a2a10, 0.35f), [&](float x, float y) {
        float u, v;
        local(x - 3.0f, y - 4.0f, u, v);
        return box(u, v, 44, 28, 10);
    });
    for (int y = 0; y < kTool; ++y)
        for (int x = 0; x < kTool; ++x) {
            float u, v;
            local(float(x) + 0.5f, float(y) + 0.5f, u, v);
            const float d = box(u, v, 44, 28, 10);
            if (d > 0.5f)
                continue;
            Rgba p = v < -12.0f ? mix(rgb(0x2f7a3a), rgb(0x4aa050), fbm(float(x) / 2.0f, float(y) / 2.0f, 5u))
                                : mix(rgb(0xe8c232), rgb(0xf8dc5a), fbm(float(x) / 6.0f, float(y) / 6.0f, 7u));
            if (v >= -12.0f && noise(float(x) / 2.2f, float(y) / 2.2f, 9u) > 0.72f)
                p = mix(p, rgb(0xb08a18), 0.6f);
            if (std::abs(v + 12.0f) < 1.2f)
                p = mix(p, rgb(0x205a28), 0.7f);
            p = mix(p, rgb(0x7a5a10), clamp01((d + 4.0f) / 4.0f) * 0.4f);
            c.blend(x, y, p, clamp01(0.5f - d));
        }
    // Foam on top.
    Dice dice(13u);
    for (int i = 0; i < 14; ++i) {
        const float bx = dice.range(26, 100), by = dice.range(22, 48), r = dice.range(4, 10);
        c.circle(bx, by, r, rgb(0xf4faff, 0.92f));
        c.circle(bx - r * 0.3f, by - r * 0.35f, r * 0.3f, rgb(0xffffff));
        c.circle(bx + r * 0.25f, by + r * 0.2f, r * 0.8f, rgb(0xd8ecf8, 0.35f));
    }
    return c;
}

// A soft blue cloth, bunched into folds.
Canvas paintCloth() {
    Canvas c(kTool, kTool, Rgba{0, 0, 0, 0});
    auto body = [](float x, float y) {
        const float dx = (x - 64.0f) / 50.0f, dy = (y - 66.0f) / 38.0f;
        const float r = std::sqrt(dx * dx + dy * dy);
        const float wobble = 0.08f * std::sin(std::atan2(dy, dx) * 5.0f);
        return (r - 1.0f - wobble) * 40.0f;
    };
    c.shape(0, 0, kTool, kTool, rgb(0x10203a, 0.35f), [&](float x, float y) { return body(x - 3.0f, y - 4.0f); });
    for (int y = 0; y < kTool; ++y)
        for (int x = 0; x < kTool; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float d = body(fx, fy);
            if (d > 0.5f)
                continue;
            const float fold = 0.5f + 0.5f * std::sin((fx * 0.8f + fy * 0.5f) / 7.0f + 2.0f * fbm(fx / 30.0f, fy / 30.0f, 3u));
            Rgba p = mix(rgb(0x1f5fa8), rgb(0x5aa0e8), fold);
            p = mix(p, rgb(0xaad4ff), smooth((fold - 0.8f) / 0.2f) * 0.5f);
            p = mix(p, rgb(0x0f2f58), clamp01((d + 3.0f) / 3.0f) * 0.5f);
            // The fine weave.
            if ((x + y) % 3 == 0)
                p = mix(p, rgb(0x174c88), 0.12f);
            c.blend(x, y, p, clamp01(0.5f - d));
        }
    // A hemmed corner.
    c.triangle(96, 92, 114, 100, 100, 112, rgb(0x2a6cb8));
    return c;
}

// A scraper: a wooden handle and a broad steel blade.
Canvas paintScraper() {
    Canvas c(kTool, kTool, Rgba{0, 0, 0, 0});
    // Shadow, blade, ferrule, handle.
    c.shape(0, 0, kTool, kTool, rgb(0x202020, 0.3f), [](float x, float y) {
        const float u = (x - 60.0f) * 0.7071f + (y - 72.0f) * 0.7071f, v = -(x - 60.0f) * 0.7071f + (y - 72.0f) * 0.7071f;
        return std::max(std::abs(v) - (u < 0 ? 20.0f + u * 0.1f : 9.0f), std::abs(u + 4.0f) - 52.0f);
    });
    for (int y = 0; y < kTool; ++y)
        for (int x = 0; x < kTool; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // Along the tool from the blade's edge (u < 0) to the handle's end.
            const float u = (fx - 58.0f) * 0.7071f + (fy - 68.0f) * 0.7071f;
            const float v = -(fx - 58.0f) * 0.7071f + (fy - 68.0f) * 0.7071f;
            Rgba p;
            float d;
            if (u < -6.0f) {
                const float half = 26.0f + (u + 6.0f) * 0.12f;
                d = std::max(std::abs(v) - half, -50.0f - u);
                p = mix(rgb(0x8a929e), rgb(0xe4e8ee), clamp01(0.5f + v / 60.0f + 0.3f * std::sin(u / 6.0f)));
                if (u < -47.0f)
                    p = mix(p, rgb(0xffffff), 0.6f);
            } else if (u < 4.0f) {
                d = std::abs(v) - 8.0f;
                p = mix(rgb(0x7a6a4a), rgb(0xc8b070), clamp01(0.5f - v / 16.0f));
            } else {
                d = std::max(std::abs(v) - 7.5f, u - 52.0f);
                p = mix(rgb(0x7a4a22), rgb(0xb88250), fbm(u / 18.0f, v / 2.0f, 3u));
                p = mix(p, rgb(0xe0b080), smooth(1.0f - std::abs(v + 3.0f) / 2.5f) * 0.4f);
            }
            if (d < 0.5f)
                c.blend(x, y, p, clamp01(0.5f - d));
        }
    return c;
}

// A paint brush: a red handle, a metal ferrule and bristles dipped in blue.
Canvas paintBrush() {
    Canvas c(kTool, kTool, Rgba{0, 0, 0, 0});
    for (int y = 0; y < kTool; ++y)
        for (int x = 0; x < kTool; ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float u = (fx - 64.0f) * 0.7071f + (fy - 64.0f) * 0.7071f;
            const float v = -(fx - 64.0f) * 0.7071f + (fy - 64.0f) * 0.7071f;
            Rgba p;
            float d;
            if (u < -22.0f) {
                // Bristles, narrowing to the tip, the tip in paint.
                const float half = 14.0f * clamp01((u + 60.0f) / 18.0f) + 1.5f;
                d = std::max(std::abs(v) - half, -60.0f - u);
                p = mix(rgb(0x6a4a2a), rgb(0xb08a5a), noise(v * 1.2f, u / 8.0f, 5u));
                if (u < -40.0f)
                    p = mix(rgb(0x1f56b0), rgb(0x4a8ae0), noise(v, u / 4.0f, 7u));
            } else if (u < -8.0f) {
                d = std::abs(v) - 14.0f;
                p = mix(rgb(0x8890a0), rgb(0xe8ecf2), clamp01(0.5f - v / 28.0f + 0.2f * std::sin(u)));
            } else {
                const float half = 8.5f - (u + 8.0f) * 0.05f;
                d = std::max(std::abs(v) - half, u - 58.0f);
                p = mix(rgb(0x8e1e1a), rgb(0xd8453a), clamp01(0.5f - v / 17.0f));
            }
            if (d < 0.5f)
                c.blend(x, y, p, clamp01(0.5f - d));
        }
    return c;
}

// A tool's slot: a light panel with a dark rim, and a darker plate at its
// foot where the tool's percent stands.
Canvas paintSlot() {
    Canvas c(kTool, kTool, Rgba{0, 0, 0, 0});
    c.roundRect(2, 3, 127, 127, 16, rgb(0x1a1208, 0.45f));
    c.roundRect(0, 0, 124, 124, 16, rgb(0x6a4a26));
    c.roundRect(4, 4, 120, 120, 13, rgb(0xf4e8cc));
    for (int y = 4; y < 120; ++y)
        for (int x = 4; x < 120; ++x) {
            Rgba& p = c.at(x, y);
            const float shade = 1.0f - 0.12f * float(y - 4) / 116.0f;
            p.r *= shade;
            p.g *= shade;
            p.b *= shade;
        }
    c.shape(4, 98, 120, 120, rgb(0x5a3c1c), [](float x, float y) {
        const float qx = std::max(std::abs(x - 62.0f) - (58.0f - 13.0f), 0.0f);
        const float qy = std::max(y - (120.0f - 13.0f), 0.0f);
        return std::max(std::sqrt(qx * qx + qy * qy) - 13.0f, 100.0f - y);
    });
    for (int x = 8; x < 116; ++x)
        c.blend(x, 100, rgb(0x2a1a0a, 0.6f));
    return c;
}

// What a tool's slot fills with as its layer progresses: a fresh green.
Canvas paintSlotFill() {
    Canvas c(kTool, kTool, Rgba{0, 0, 0, 0});
    c.roundRect(4, 4, 120, 120, 13, rgb(0x6cc060, 0.42f));
    for (int x = 8; x < 116; ++x)
        c.blend(x, 5, rgb(0xd8ffd0, 0.7f));
    return c;
}

using Picture = ToolsCommon::GamePicture;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: washartgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];

    const Canvas window = paintWindow();
    const Canvas dirt = paintDirt();
    const Canvas shine = paintShine();
    const Canvas dirtMask = maskOf([&](int x, int y) {
        return anyInBlock(x, y, [&](int px, int py) { return dirt.get(px, py).a > 0.05f; });
    });
    // The shine is missing wherever a block touches glass; the wood is done from the start.
    const Canvas shineMask = maskOf([&](int x, int y) {
        return !anyInBlock(x, y, [&](int px, int py) { return kFrame.glass(float(px) + 0.5f, float(py) + 0.5f); });
    });

    const Canvas fresco = paintFresco();
    const Canvas faded = paintFaded(fresco);
    const Canvas plaster = paintPlaster();
    const Canvas plasterMask = maskOf([&](int x, int y) {
        float sum = 0.0f;
        for (int py = y; py < y + kMaskScale; ++py)
            for (int px = x; px < x + kMaskScale; ++px)
                sum += plaster.get(px, py).a;
        return sum / float(kMaskScale * kMaskScale) > 0.5f;
    });
    const Canvas colourMask = maskOf([](int, int) { return false; });

    std::vector<Picture> pictures = {{"scheibe_sauber", window},     {"scheibe_schmutz", dirt},
                                     {"scheibe_schmutz_maske", dirtMask}, {"scheibe_glanz", shine},
                                     {"scheibe_glanz_maske", shineMask},  {"fresko_alt", faded},
                                     {"fresko_putz", plaster},            {"fresko_putz_maske", plasterMask},
                                     {"fresko_farbe", fresco},            {"fresko_farbe_maske", colourMask}};
    std::vector<Picture> tools = {{"schwamm", paintSponge()},  {"tuch", paintCloth()},
                                  {"spachtel", paintScraper()}, {"pinsel", paintBrush()},
                                  {"rahmen", paintSlot()},     {"fuellung", paintSlotFill()}};
    const bool ok = ToolsCommon::writeGamePictures(out, "Waschen", "waschen", pictures, "washartgen") &&
                    ToolsCommon::writeGamePictures(out, "Waschen", "waschen_werkzeug", tools, "washartgen");
    return ok ? 0 : 1;
}
