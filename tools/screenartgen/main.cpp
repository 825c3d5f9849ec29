// screenartgen: the pictures of the game's secondary screens, painted at build time.
//   screenartgen <output folder>   writes GUI/Screens/*.png and GUI/screens.tex
// The campaign map (a painted landscape from the village to the castle with
// the trail its level markers sit on, and on from the castle over the river
// into the mountains to the observatory), the chapter buildings and their
// flags, level markers in their states, medals, the trophy cup, a star, the
// ferry's animation strip, the preview frame, the wallpapers the extras
// screen offers and the pictures of the help pages. Colours follow the controls' skin:
// deep teal lacquer, gold rims, cream paper.

#include "tools/common/Paint.h"
#include "tools/common/PngWriter.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

using namespace ToolsPaint;

// The size of the map in pixels. The points below are in this space, with y growing downwards, so
// another size means moving them as well.
constexpr int kMapW = 1024, kMapH = 768;

struct Point {
    float x, y;
};

// The trail over the map and the centres of the level markers on it; the
// campaign screen places its level windows at the same points.
const std::array<Point, 8> kLevelPoints = {{{196, 640}, {300, 596}, {368, 522}, {418, 444},
                                            {574, 372}, {664, 322}, {748, 258}, {820, 192}}};
const Point kVillage{104, 604};
const Point kCastle{918, 128};
// The third chapter's mountain path: from the castle west over a bridge and
// up through the rocks to the observatory; it keeps below the title plate.
const std::array<Point, 4> kMountainPoints = {{{712, 150}, {566, 126}, {420, 150}, {276, 128}}};
const Point kObservatory{120, 136};
// The first and last points lie above and below the picture (y = -20 and 790 against a height of
// 768), so the river runs off both edges instead of ending in a round tip.
const std::array<Point, 6> kRiver = {{{600, -20}, {548, 170}, {500, 330}, {486, 420}, {420, 610}, {360, 790}}};

// Catmull-Rom between p1 and p2: t = 0 gives p1, t = 1 gives p2, and the outer points only bend
// the curve, with a slope of (p2 - p0) / 2 at p1. For the values 0, 0, 10, 10 the middle is 0.5 *
// (5 + 7.5 - 2.5) = 5.
Point catmull(const Point& p0, const Point& p1, const Point& p2, const Point& p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    auto f = [&](float a, float b, float c, float d) {
        return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
    };
    return {f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)};
}

// A smooth curve through the points, sampled densely.
std::vector<Point> curve(const std::vector<Point>& pts, int steps = 24) {
    // Needs at least one point. The first and the last point stand in for their missing outer
    // neighbours, so the curve starts and ends exactly on them.
    std::vector<Point> out;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const Point& p0 = pts[i == 0 ? 0 : i - 1];
        const Point& p3 = pts[std::min(i + 2, pts.size() - 1)];
        // Stops before t = 1, because that point is the next stretch's t = 0; the very last one is
        // added after the loop. Ten points at 24 steps make 9 * 24 + 1 = 217 samples without
        // duplicates.
        for (int s = 0; s < steps; ++s)
            out.push_back(catmull(p0, pts[i], pts[i + 1], p3, float(s) / float(steps)));
    }
    out.push_back(pts.back());
    return out;
}

float distanceToPolyline(const std::vector<Point>& line, float x, float y) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const float ex = line[i + 1].x - line[i].x, ey = line[i + 1].y - line[i].y;
        const float len2 = ex * ex + ey * ey;
        // Two equal neighbours give a length of 0; t = 0 then measures to the point itself instead
        // of dividing by zero.
        const float t = len2 > 0 ? std::clamp(((x - line[i].x) * ex + (y - line[i].y) * ey) / len2, 0.0f, 1.0f) : 0.0f;
        const float dx = line[i].x + ex * t - x, dy = line[i].y + ey * t - y;
        best = std::min(best, dx * dx + dy * dy);
    }
    return std::sqrt(best);
}

// A grid of nearest distances to a polyline, so the per-pixel passes stay fast.
std::vector<float> distanceField(const std::vector<Point>& line, int w, int h) {
    // Stored row by row as y * w + x, the index the passes of paintMap use, and measured at pixel
    // centres. The trail alone costs about 170 million segment tests on the full map, so a new
    // pass should reuse a field rather than build another.
    std::vector<float> d(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d[size_t(y) * size_t(w) + size_t(x)] = distanceToPolyline(line, float(x) + 0.5f, float(y) + 0.5f);
    return d;
}

std::vector<Point> trail() {
    std::vector<Point> pts{kVillage};
    pts.insert(pts.end(), kLevelPoints.begin(), kLevelPoints.end());
    pts.push_back(kCastle);
    return curve(pts);
}

std::vector<Point> mountainTrail() {
    // Starts at the castle, where trail() ends, so the two bands join there without a gap.
    std::vector<Point> pts{kCastle};
    pts.insert(pts.end(), kMountainPoints.begin(), kMountainPoints.end());
    pts.push_back(kObservatory);
    return curve(pts);
}

void star(Canvas& c, float cx, float cy, float outer, float inner, float rotation, const Rgba& colour) {
    std::array<Point, 10> p{};
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, tips at even and notches at odd places. The quarter turn
        // taken off puts the first tip straight up when rotation is 0, as y grows downwards.
        const float a = rotation + float(i) * 3.14159265f / 5.0f - 3.14159265f / 2.0f;
        const float r = (i % 2) ? inner : outer;
        p[size_t(i)] = {cx + std::cos(a) * r, cy + std::sin(a) * r};
    }
    for (int i = 0; i < 10; i += 2) {
        const Point& tip = p[size_t(i)];
        // (i + 9) % 10 is the point before i without going negative: for i = 0 it is 9. The spike
        // and the wedge towards the centre together fill a fifth of the star.
        const Point& l = p[size_t((i + 9) % 10)];
        const Point& r = p[size_t((i + 1) % 10)];
        c.triangle(tip.x, tip.y, l.x, l.y, r.x, r.y, colour);
        c.triangle(cx, cy, l.x, l.y, r.x, r.y, colour);
    }
}

void tree(Canvas& c, float x, float y, float r, const Rgba& leaves) {
    // The shadow falls to the lower right and the bright spot sits to the upper left, so the light
    // comes from the upper left. The order matters, as each circle covers part of the one before.
    c.circle(x + r * 0.35f, y + r * 0.45f, r, rgb(0x0c2410, 0.35f));
    c.circle(x, y, r, leaves);
    c.circle(x - r * 0.3f, y - r * 0.3f, r * 0.55f, mix(leaves, rgb(0xd8f090), 0.18f));
}

// The size s is half the width of the walls: 14 gives walls 28 wide and about 20 high. The roof
// reaches a tenth further out and covers their upper part, and the dark strip below it is the
// shadow of the eaves.
void house(Canvas& c, float x, float y, float s) {
    c.roundRect(x - s, y - s * 0.7f, x + s, y + s * 0.7f, 1.5f, rgb(0xf0e2c4));
    c.roundRect(x - s * 1.1f, y - s * 0.8f, x + s * 1.1f, y - s * 0.05f, 1.5f, rgb(0xb3472e));
    c.roundRect(x - s * 1.1f, y - s * 0.05f, x + s * 1.1f, y + s * 0.1f, 0.5f, rgb(0x6e2a1a, 0.6f));
}

// How much of the point lies in the mountains of the north-west (0 to 1).
float mountainAt(float x, float y) {
    const float m = fbm(x / 140.0f, y / 70.0f, 21, 6);
    // Rock fades by 0.6 for 200 pixels down and by 1 for 1400 pixels to the right. With a noise of
    // 0.5 the value handed to smooth() is 1.8 in the top left corner and 0 at the left edge at y =
    // 200. Trees ask this function too, so a change moves the forest's limit along with the rock.
    return smooth((m - 0.5f + (1.0f - y / 200.0f) * 0.6f - x / 1400.0f) * 3.0f);
}

// The landscape of the campaign; `night` paints the same country by moonlight.
Canvas paintMap(bool night) {
    // Paints from the ground up: meadows and rock, river, forest, village, paths, then the finish
    // over the whole picture. The night flag is first read at the brushwork, so both versions
    // share the same country and differ in the finish.
    Canvas c(kMapW, kMapH, Rgba{});
    const std::vector<Point> path = trail();
    const std::vector<Point> mountainPath = mountainTrail();
    const std::vector<Point> river = curve({kRiver.begin(), kRiver.end()});
    const std::vector<float> valleyField = distanceField(path, kMapW, kMapH);
    const std::vector<float> mountainField = distanceField(mountainPath, kMapW, kMapH);
    // The nearer of the two paths, for the tree limits and the painting of the bands. The mountain
    // field is still needed by itself, to tell the bridge from the ferry crossing.
    std::vector<float> pathField(valleyField.size());
    for (size_t i = 0; i < pathField.size(); ++i)
        pathField[i] = std::min(valleyField[i], mountainField[i]);
    const std::vector<float> riverField = distanceField(river, kMapW, kMapH);

    // Meadows, darker in the hollows; mountains to the north-west.
    for (int y = 0; y < kMapH; ++y)
        for (int x = 0; x < kMapW; ++x) {
            const float fx = float(x), fy = float(y);
            const float n = fbm(fx / 210.0f, fy / 210.0f, 5), fine = fbm(fx / 24.0f, fy / 24.0f, 9, 3);
            Rgba g = mix(rgb(0x4f8a3a), rgb(0x8fbf58), n);
            // Darkens where the fine noise passes 0.5: a value of 0.8 mixes in 0.24 of the dark
            // green, and from 0.875 on it stays at 0.3.
            g = mix(g, rgb(0x3d6e30), std::clamp((fine - 0.5f) * 0.8f, 0.0f, 0.3f));
            // Fields near the village.
            const float fieldMask = smooth(1.0f - std::hypot(fx - 190, fy - 690) / 230.0f);
            if (fieldMask > 0.0f) {
                // (0.8, 0.6) has length 1, so the stripes are 26 pixels wide across their slant.
                // The coordinates are not negative here, so cutting with int() makes no double
                // stripe at zero.
                const bool stripe = int((fx * 0.8f + fy * 0.6f) / 26.0f) % 2 == 0;
                g = mix(g, stripe ? rgb(0xc9b25a) : rgb(0x9cb24c), fieldMask * 0.55f);
            }
            // Mountains: a band of rock in the north-west with snow on the highest parts.
            const float mountain = mountainAt(fx, fy);
            if (mountain > 0.0f) {
                const float ridges = fbm(fx / 22.0f, fy / 40.0f, 23, 4);
                Rgba rock = mix(rgb(0x6a6474), rgb(0xb0a8bc), ridges);
                // Snow needs both height and a ridge. With ridges at 0.55 the sum is 0.8 where the
                // mountain is full and -0.8 where it is 0.8, so the white keeps to the inner part
                // of the rock.
                const float snow = smooth((mountain - 0.9f) * 8.0f + (ridges - 0.55f) * 2.0f);
                rock = mix(rock, rgb(0xf4f6fb), snow * 0.85f);
                g = mix(g, rock, mountain);
            }
            c.at(x, y) = g;
        }

    // The river with its banks and a shimmer.
    for (int y = 0; y < kMapH; ++y)
        for (int x = 0; x < kMapW; ++x) {
            const float d = riverField[size_t(y) * kMapW + size_t(x)];
            // This is half the river's width, as d counts from the middle line. The noise depends
            // on y alone, so both banks swell and shrink together from row to row.
            const float width = 15.0f + 6.0f * fbm(float(y) / 80.0f, 0.3f, 31, 3);
            if (d < width + 5) {
                // The bank reaches 5 pixels past the water. Clamping the remaining distance to 0
                // to 1 gives both the bank and the water a soft edge one pixel wide.
                const float bank = std::clamp(width + 5 - d, 0.0f, 1.0f);
                c.blend(x, y, rgb(0x5a4a2a), bank * 0.7f);
                const float water = std::clamp(width - d, 0.0f, 1.0f);
                // Light in the middle (d = 0) and dark at the bank. Past the water's edge the
                // factor turns negative, which does not show because water is 0 there.
                Rgba w = mix(rgb(0x2b6fa0), rgb(0x5aa6d0), 1.0f - d / width);
                w = mix(w, rgb(0xd8f0ff), std::clamp((fbm(float(x) / 9.0f, float(y) / 30.0f, 33, 3) - 0.62f) * 3.0f, 0.0f, 0.6f));
                c.blend(x, y, w, water);
            }
        }

    // Forests, kept off the river, the trail and the mountains' tops.
    Dice dice(77);
    // 900 is the number of tries, not of trees, as rejected spots are not tried again. A rejected
    // try also skips the draws for size and colour, so changing one limit moves the trees that
    // follow.
    for (int i = 0; i < 900; ++i) {
        const float x = dice.range(0, kMapW), y = dice.range(60, kMapH);
        const float grove = fbm(x / 160.0f, y / 160.0f, 41, 3);
        if (grove < 0.52f)
            continue;
        // The clamps keep the index inside the fields even if a draw returns its upper end, where
        // x = 1024 would land in the next row.
        const size_t at = size_t(std::clamp(int(y), 0, kMapH - 1)) * kMapW + size_t(std::clamp(int(x), 0, kMapW - 1));
        // The limit of 26 from the trail leaves 15 pixels beside the largest crown (radius 11),
        // clear of the 10 pixels the band takes on either side.
        if (riverField[at] < 30 || pathField[at] < 26 || mountainAt(x, y) > 0.2f || std::hypot(x - kCastle.x, y - kCastle.y) < 110 ||
            std::hypot(x - kVillage.x, y - kVillage.y) < 90 || std::hypot(x - kObservatory.x, y - kObservatory.y) < 100)
            continue;
        tree(c, x, y, dice.range(6, 11), mix(rgb(0x2c5e2a), rgb(0x4f8a3a), dice.next()));
    }

    // The village of Kartenfeld around the start of the trail.
    const Point houses[] = {{60, 560}, {92, 530}, {150, 545}, {52, 640}, {160, 690}, {96, 700}, {230, 700}};
    for (const Point& h : houses)
        house(c, h.x, h.y, 14);
    // The hill the castle stands on.
    c.ellipse(kCastle.x, kCastle.y + 40, 120, 60, 0.0f, rgb(0x6f9a48, 0.8f));

    // The trail: a sandy band with darker edges and the ferry crossing.
    for (int y = 0; y < kMapH; ++y)
        for (int x = 0; x < kMapW; ++x) {
            // Both paths are painted in one go: dark out to 10 pixels from the middle and sand out
            // to 7.5, which leaves a dark rim of 2.5 pixels on either side.
            const float d = pathField[size_t(y) * kMapW + size_t(x)];
            if (d > 10)
                continue;
            const float onRiver = riverField[size_t(y) * kMapW + size_t(x)] < 18 ? 1.0f : 0.0f;
            if (onRiver > 0) {
                // The valley trail meets the ferry; the mountain path crosses on a bridge of planks.
                if (mountainField[size_t(y) * kMapW + size_t(x)] > 10)
                    continue;
                c.blend(x, y, rgb(0x3a2612), std::clamp(10 - d, 0.0f, 1.0f) * 0.9f);
                // One step in five is dark. A step is 1 / 0.7 or about 1.4 pixels along x, so a
                // gap between planks comes about every 7 pixels.
                const bool gap = int(float(x) * 0.7f - float(y) * 0.7f) % 5 == 0;
                c.blend(x, y, gap ? rgb(0x5a3a1a) : rgb(0x9a6a36), std::clamp(7.5f - d, 0.0f, 1.0f));
                continue;
            }
            c.blend(x, y, rgb(0x6b4e2a), std::clamp(10 - d, 0.0f, 1.0f) * 0.8f);
            c.blend(x, y, mix(rgb(0xe6cf9a), rgb(0xc8a868), fbm(float(x) / 6.0f, float(y) / 6.0f, 51, 2)),
                    std::clamp(7.5f - d, 0.0f, 1.0f));
        }
    // Footsteps: small darker dots along the trail.
    for (size_t i = 0; i < path.size(); i += 3) {
        const size_t at = size_t(std::clamp(int(path[i].y), 0, kMapH - 1)) * kMapW +
                          size_t(std::clamp(int(path[i].x), 0, kMapW - 1));
        if (riverField[at] > 20)
            c.circle(path[i].x, path[i].y, 1.6f, rgb(0x7a5a30, 0.7f));
    }

    brushwork(c, night ? 91 : 90, 60000, 6.0f);
    if (night) {
        for (int y = 0; y < kMapH; ++y)
            for (int x = 0; x < kMapW; ++x) {
                Rgba& p = c.at(x, y);
                // The grey value of the pixel is tinted blue, and three quarters of the colour
                // move towards it: white becomes about (0.59, 0.66, 0.96). A quarter of the old
                // colour stays, so meadow, rock and sand can still be told apart.
                const float l = p.r * 0.3f + p.g * 0.59f + p.b * 0.11f;
                p = mix(p, Rgba{l * 0.45f, l * 0.55f, l * 0.95f, 1}, 0.75f);
            }
        // The lights come after the tinting, which would otherwise turn their warm colours blue.
        for (const Point& h : houses)
            c.glow(h.x, h.y, 36, rgb(0xffc060), 0.45f);
        c.glow(kCastle.x, kCastle.y, 160, rgb(0xffd890), 0.35f);
    }
    // Comes last so that the edges darken over the lights as well, and more strongly by night.
    vignette(c, night ? 0.6f : 0.35f);
    return c;
}

// The windmill that stands for the first chapter.
Canvas paintWindmill() {
    Canvas c(128, 144, Rgba{0, 0, 0, 0});
    c.ellipse(64, 132, 46, 9, 0, rgb(0x000000, 0.35f));
    // The functions handed to shape return a distance that is below zero inside, and max() cuts
    // several limits to their common part. Here the tower's half width grows from 18 at y = 50 to
    // about 31 at y = 132.
    c.shape(34, 50, 94, 132, rgb(0xf1e4c8), [](float x, float y) {
        const float half = 18 + (y - 50) * 0.16f;
        return std::max({std::abs(x - 64) - half, 50 - y, y - 132});
    });
    // The same outline once more, cut on the left at 0.4 of the half width, so the shadow lies on
    // the right side and follows the slanting wall. A change to the tower's slope belongs in both
    // functions.
    c.shape(34, 50, 94, 132, rgb(0x9a8462, 0.35f), [](float x, float y) {
        const float half = 18 + (y - 50) * 0.16f;
        return std::max({x - 64 - half, 64 + half * 0.4f - x, 50 - y, y - 132});
    });
    c.triangle(40, 54, 88, 54, 64, 22, rgb(0xa8442c));
    c.roundRect(56, 104, 72, 132, 6, rgb(0x5a3a22));
    c.roundRect(58, 70, 70, 82, 2, rgb(0x33414a));
    for (int i = 0; i < 4; ++i) {
        // Four arms a quarter turn apart, begun at 0.5 radians so that they stand at a slant and
        // not as an upright cross.
        const float a = 0.5f + float(i) * 1.5707963f;
        const float ex = 64 + std::cos(a) * 58, ey = 46 + std::sin(a) * 58;
        c.shape(0, 0, 128, 144, rgb(0x6b4a2a), [=](float x, float y) {
            const float vx = ex - 64, vy = ey - 46, len = std::hypot(vx, vy);
            const float t = std::clamp(((x - 64) * vx + (y - 46) * vy) / (len * len), 0.0f, 1.0f);
            return std::hypot(64 + vx * t - x, 46 + vy * t - y) - 2.0f;
        });
        // The sail's centre sits 36 along the arm and 7 to its side. With a half length of 22 it
        // spans 14 to 58, ending at the arm's tip, and the sideways step turns with the arm, so
        // the sails follow each other round.
        const float sx = 64 + std::cos(a) * 36, sy = 46 + std::sin(a) * 36;
        c.ellipse(sx + std::cos(a + 1.5707963f) * 7, sy + std::sin(a + 1.5707963f) * 7, 22, 7, a, rgb(0xfaf4e6, 0.95f));
    }
    c.circle(64, 46, 5, rgb(0x3a2814));
    return c;
}

// The castle at the end of the journey.
Canvas paintCastle() {
    Canvas c(176, 176, Rgba{0, 0, 0, 0});
    c.ellipse(88, 162, 78, 12, 0, rgb(0x000000, 0.35f));
    const Rgba stone = rgb(0xb8b0a4), shade = rgb(0x8a8276), roof = rgb(0x2f6f8a);
    c.roundRect(34, 86, 142, 160, 2, stone);
    // Six merlons, 10 wide and 18 apart, run from 36 to 136 and so stay within the wall's 34 to
    // 142. They reach down to 88, two pixels into the wall, so no seam shows.
    for (int i = 0; i < 6; ++i)
        c.roundRect(36 + float(i) * 18, 76, 46 + float(i) * 18, 88, 1, stone);
    // The side towers come after the wall and cover its ends; the darker rectangle beneath each
    // shows as an edge of two pixels.
    for (const float tx : {22.0f, 126.0f}) {
        c.roundRect(tx, 60, tx + 28, 160, 2, shade);
        c.roundRect(tx + 2, 60, tx + 26, 158, 2, stone);
        c.triangle(tx - 5, 62, tx + 33, 62, tx + 14, 18, roof);
        c.roundRect(tx + 10, 90, tx + 18, 104, 3, rgb(0x2a2a34));
    }
    c.roundRect(72, 40, 104, 100, 2, stone);
    c.triangle(66, 42, 110, 42, 88, 2, roof);
    c.roundRect(84, 56, 92, 70, 3, rgb(0x2a2a34));
    c.shape(70, 118, 106, 160, rgb(0x4a3420), [](float x, float y) {
        // Above y = 128 the gate is a circle of radius 16, below it a straight opening of the same
        // half width. At y = 128 both formulas give |x - 88| - 16, so the outline has no step.
        const float arch = std::hypot(x - 88, y - 128) - 16;
        return y < 128 ? arch : std::max(std::abs(x - 88) - 16, y - 160);
    });
    for (int y = 96; y < 160; y += 10)
        for (int x = 36 + (y / 10 % 2) * 8; x < 140; x += 16)
            c.roundRect(float(x), float(y), float(x) + 14, float(y) + 8, 1, rgb(0x9a9286, 0.25f));
    c.glow(88, 20, 30, rgb(0xfff0c0), 0.15f);
    return c;
}

// The observatory on its crag that stands for the third chapter.
Canvas paintObservatory() {
    Canvas c(144, 160, Rgba{0, 0, 0, 0});
    c.ellipse(72, 148, 62, 10, 0, rgb(0x000000, 0.35f));
    // The crag.
    c.shape(6, 96, 138, 152, rgb(0x6a6474), [](float x, float y) {
        // The crag widens downwards: its half width is about 46 at y = 100 and 63 at y = 150,
        // where the flat limits cut it off.
        return std::max(std::abs(x - 72) - 64 + (152 - y) * 0.35f, std::max(100 - y, y - 150));
    });
    c.shape(6, 96, 138, 152, rgb(0xb0a8bc, 0.6f), [](float x, float y) {
        return std::max(std::abs(x - 60) - 30 + (152 - y) * 0.3f, std::max(100 - y, y - 118));
    });
    const Rgba stone = rgb(0xe8e0d0), shade = rgb(0xb0a690), dome = rgb(0x2f6f8a);
    // The tower and its dome with the open slit.
    c.roundRect(42, 62, 102, 110, 2, shade);
    c.roundRect(44, 62, 100, 108, 2, stone);
    // The upper half of a circle with radius 34. Its flat side at y = 64 reaches 2 pixels into the
    // tower, which starts at 62, so no gap opens between them.
    c.shape(36, 20, 108, 66, dome, [](float x, float y) { return std::max(std::hypot(x - 72, y - 64) - 34, y - 64); });
    c.shape(36, 20, 108, 66, rgb(0xffffff, 0.25f),
            [](float x, float y) { return std::max(std::hypot(x - 62, y - 50) - 14, y - 58); });
    c.roundRect(68, 30, 76, 64, 2, rgb(0x1a2a3a));
    // The telescope looking out of the slit.
    c.shape(60, 4, 110, 44, rgb(0xd9b45a), [](float x, float y) {
        const float ax = 74, ay = 40, bx = 102, by = 10;
        const float vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
        const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0f, 1.0f);
        return std::hypot(ax + vx * t - x, ay + vy * t - y) - 3.5f;
    });
    c.roundRect(64, 84, 80, 108, 6, rgb(0x4a3420));
    for (const float wx : {52.0f, 88.0f})
        c.roundRect(wx, 74, wx + 6, 84, 3, rgb(0xffd070));
    star(c, 118, 22, 8, 3.5f, 0.2f, rgb(0xfff3a8));
    star(c, 24, 40, 5, 2.2f, 0.5f, rgb(0xfff3a8, 0.8f));
    return c;
}

Canvas paintFlag(const Rgba& cloth) {
    Canvas c(40, 52, Rgba{0, 0, 0, 0});
    c.roundRect(5, 2, 8, 50, 1.5f, rgb(0x4a3420));
    c.circle(6.5f, 3, 2.5f, rgb(0xe8c060));
    c.shape(8, 5, 38, 28, cloth, [](float x, float y) {
        // The upper and lower edge get the same wave, so the cloth ripples without growing
        // thicker. The last term lifts the lower edge towards the free end, by about 3.5 pixels at
        // x = 37.
        const float wave = std::sin(x * 0.35f) * 2.0f;
        return std::max({8 - x, x - 37, 6 + wave - y, y - (26 + wave) + (x - 8) * 0.12f});
    });
    // Repeats the wave for the top 6 pixels, so the highlight follows the cloth's upper edge; a
    // change to the wave has to be made in both functions.
    c.shape(8, 5, 38, 28, rgb(0xffffff, 0.25f), [](float x, float y) {
        const float wave = std::sin(x * 0.35f) * 2.0f;
        return std::max({8 - x, x - 37, 6 + wave - y, y - (12 + wave)});
    });
    return c;
}

struct Metal {
    Rgba light, dark, rim;
};

const Metal kBronze{rgb(0xf0b070), rgb(0x8a4e1e), rgb(0x5a3010)};
const Metal kSilver{rgb(0xf6f8fc), rgb(0x8c96a6), rgb(0x56606e)};
const Metal kGold{rgb(0xfff0a0), rgb(0xc08a18), rgb(0x7a5208)};

void metalDisc(Canvas& c, float cx, float cy, float r, const Metal& m) {
    c.circle(cx + 2, cy + 3, r, rgb(0x000000, 0.35f));
    c.circle(cx, cy, r, m.rim);
    c.shape(cx - r, cy - r, cx + r, cy + r, m.dark, [=](float x, float y) { return std::hypot(x - cx, y - cy) - (r - 3); });
    // Twelve discs, each smaller, lighter and further to the upper left than the one before, make
    // the shine. For r = 25 the radius falls from 21 to about 10.4 and the share of the light
    // colour rises from 0.1 to 0.925. Large to small is the needed order, as a later disc covers
    // the earlier ones.
    for (int i = 0; i < 12; ++i) {
        const float t = float(i) / 12.0f;
        c.circle(cx - r * 0.18f * t, cy - r * 0.25f * t, (r - 4) * (1.0f - t * 0.55f), mix(m.dark, m.light, t * 0.9f + 0.1f));
    }
}

// A level marker: a disc in the state's colour with a gold rim (open) or a
// padlock (locked); medal states carry a star.
Canvas paintLevelMarker(int state) {
    Canvas c(60, 60, Rgba{0, 0, 0, 0});
    if (state == 0) {
        c.circle(31, 32, 25, rgb(0x000000, 0.35f));
        c.circle(30, 30, 25, rgb(0x4a4e54));
        c.circle(30, 30, 22, rgb(0x7c828a));
        c.circle(27, 27, 14, rgb(0x9aa0a8, 0.6f));
        c.roundRect(36, 40, 54, 54, 2, rgb(0x3a3022));
        c.shape(36, 28, 54, 44, rgb(0x3a3022), [](float x, float y) {
            // A ring of radius 6 for the shackle. Adding 10 below y = 40 lifts the distance above
            // zero there, which removes the lower half; the lock's body, painted next, hides the
            // cut ends.
            return std::abs(std::hypot(x - 45, y - 40) - 6.0f) - 1.8f + (y > 40 ? 10.0f : 0.0f);
        });
        c.roundRect(37, 41, 53, 53, 2, rgb(0xd8b450));
        return c;
    }
    if (state == 1) {
        c.circle(31, 32, 25, rgb(0x000000, 0.35f));
        c.circle(30, 30, 25, rgb(0xd9b45a));
        c.circle(30, 30, 22, rgb(0xfff6de));
        c.circle(27, 26, 13, rgb(0xffffff, 0.5f));
        return c;
    }
    const Metal& m = state == 2 ? kBronze : state == 3 ? kSilver : kGold;
    metalDisc(c, 30, 30, 25, m);
    star(c, 44, 14, 11, 5, 0, rgb(0xfff6c0));
    // The smaller dark star leaves the cream one visible as a rim, which sets it off from the disc
    // behind.
    star(c, 44, 14, 8, 3.6f, 0, m.dark);
    return c;
}

// A medal on its ribbon; medal 0 is the empty place a medal will take.
Canvas paintMedal(int medal) {
    Canvas c(128, 128, Rgba{0, 0, 0, 0});
    if (medal == 0) {
        c.shape(0, 0, 128, 128, rgb(0x1e5a62, 0.55f), [](float x, float y) { return std::hypot(x - 64, y - 72) - 44; });
        for (int i = 0; i < 24; ++i) {
            const float a = float(i) * 6.2831853f / 24.0f;
            c.circle(64 + std::cos(a) * 44, 72 + std::sin(a) * 44, 2.2f, rgb(0xd9b45a, 0.8f));
        }
        star(c, 64, 72, 20, 9, 0, rgb(0xffffff, 0.18f));
        return c;
    }
    const Metal& m = medal == 1 ? kBronze : medal == 2 ? kSilver : kGold;
    const Rgba ribbonA = rgb(0x1e5a62), ribbonB = rgb(0xb8402c);
    // Both ribbon halves end in the point (64, 52). The disc begins at y = 32 and is painted
    // afterwards, so it covers the ends and the medal seems to hang from them.
    c.triangle(30, 0, 58, 0, 64, 52, ribbonA);
    c.triangle(98, 0, 70, 0, 64, 52, ribbonB);
    c.triangle(44, 0, 52, 0, 62, 40, rgb(0xffffff, 0.25f));
    metalDisc(c, 64, 76, 44, m);
    star(c, 64, 76, 26, 11, 0, mix(m.light, rgb(0xffffff), 0.3f));
    // The dark star is set off by (1, 2) between two centred ones, so that it reads as the shadow
    // of the upper star inside the light one.
    star(c, 65, 78, 22, 9, 0, m.dark);
    star(c, 64, 76, 20, 8.5f, 0, mix(m.dark, m.light, 0.55f));
    return c;
}

// What an achievement's medal shows in its middle in place of the star.
enum class Emblem { Chain, Laurel, Ace, Cross, Stars1, Stars2, Stars3 };

// A thick line from (ax, ay) to (bx, by).
void stroke(Canvas& c, float ax, float ay, float bx, float by, float width, const Rgba& colour) {
    const float x0 = std::min(ax, bx) - width, y0 = std::min(ay, by) - width;
    const float x1 = std::max(ax, bx) + width, y1 = std::max(ay, by) + width;
    c.shape(x0, y0, x1, y1, colour, [=](float x, float y) {
        // The floor under len2 keeps a line of no length from dividing by zero; it becomes a round
        // dot of the given width. The box around the line leaves half a width spare for the soft
        // edge.
        const float vx = bx - ax, vy = by - ay, len2 = std::max(vx * vx + vy * vy, 1e-6f);
        const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0f, 1.0f);
        return std::hypot(ax + vx * t - x, ay + vy * t - y) - width * 0.5f;
    });
}

void paintEmblem(Canvas& c, Emblem emblem, float cx, float cy, const Rgba& ink) {
    switch (emblem) {
    case Emblem::Chain:
        for (int i = -1; i <= 1; ++i) {
            const float x = cx + float(i) * 14.0f;
            c.shape(x - 14, cy - 12, x + 14, cy + 12, ink, [=](float px, float py) {
                // Dividing x by 1.3 stretches the ring into a link about 26 wide. The links stand
                // 14 apart, so neighbours overlap and read as a chain.
                return std::abs(std::hypot((px - x) / 1.3f, py - cy) - 7.5f) - 2.4f;
            });
        }
        break;
    case Emblem::Laurel:
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < 5; ++i) {
                // The angles run from 2.2 to 3.88, from the lower end of a branch to its upper
                // one. The factor side mirrors both the place and the tilt of a leaf, so one
                // formula gives both branches.
                const float a = 2.2f + float(i) * 0.42f;
                const float x = cx + float(side) * std::cos(a) * 18.0f, y = cy + std::sin(a) * 18.0f - 4.0f;
                c.ellipse(x, y, 6.0f, 3.0f, float(side) * (a + 1.2f), ink);
            }
        star(c, cx, cy - 3, 9, 4, 0, ink);
        break;
    case Emblem::Ace: {
        // In colour on a medal; on the empty place only its outline and heart, faint.
        const bool faint = ink.a < 0.5f;
        c.roundRect(cx - 13, cy - 18, cx + 13, cy + 18, 3, ink);
        if (!faint)
            c.roundRect(cx - 10.5f, cy - 15.5f, cx + 10.5f, cy + 15.5f, 2, rgb(0xfffaf0));
        const Rgba heart = faint ? rgb(0x1e5a62) : rgb(0xc8141e);
        c.circle(cx - 4, cy - 2, 5, heart);
        c.circle(cx + 4, cy - 2, 5, heart);
        c.triangle(cx - 9, cy, cx + 9, cy, cx, cy + 10, heart);
        break;
    }
    case Emblem::Cross:
        stroke(c, cx - 12, cy - 12, cx + 12, cy + 12, 6.0f, ink);
        stroke(c, cx + 12, cy - 12, cx - 12, cy + 12, 6.0f, ink);
        break;
    case Emblem::Stars1:
    case Emblem::Stars2:
    case Emblem::Stars3: {
        // One small star per chapter number under a big one.
        const int n = emblem == Emblem::Stars1 ? 1 : emblem == Emblem::Stars2 ? 2 : 3;
        star(c, cx, cy - 5, 14, 6, 0, ink);
        for (int i = 0; i < n; ++i)
            star(c, cx + (float(i) - float(n - 1) * 0.5f) * 12.0f, cy + 15, 5, 2.2f, 0, ink);
        break;
    }
    }
}

// An achievement's medal with its emblem; medal 0 is the place it will take.
Canvas paintEmblemMedal(int medal, Emblem emblem) {
    // Uses the places and sizes of paintMedal, so that both kinds of medal line up in the same
    // window. A change to the ribbons or the dotted ring belongs in both functions.
    Canvas c(128, 128, Rgba{0, 0, 0, 0});
    if (medal == 0) {
        c.shape(0, 0, 128, 128, rgb(0x1e5a62, 0.55f), [](float x, float y) { return std::hypot(x - 64, y - 72) - 44; });
        for (int i = 0; i < 24; ++i) {
            const float a = float(i) * 6.2831853f / 24.0f;
            c.circle(64 + std::cos(a) * 44, 72 + std::sin(a) * 44, 2.2f, rgb(0xd9b45a, 0.8f));
        }
        paintEmblem(c, emblem, 64, 72, rgb(0xffffff, 0.22f));
        return c;
    }
    const Metal& m = medal == 1 ? kBronze : medal == 2 ? kSilver : kGold;
    c.triangle(30, 0, 58, 0, 64, 52, rgb(0x1e5a62));
    c.triangle(98, 0, 70, 0, 64, 52, rgb(0xb8402c));
    c.triangle(44, 0, 52, 0, 62, 40, rgb(0xffffff, 0.25f));
    metalDisc(c, 64, 76, 44, m);
    // An even disc over the shine of the metal, so that the light emblem stands out equally well
    // at its upper left and its lower right.
    c.circle(64, 76, 31, mix(m.dark, m.light, 0.35f));
    // The same emblem in thin black, shifted by (1, 2), has to come first to lie under the light
    // one as its shadow.
    paintEmblem(c, emblem, 65, 78, rgb(0x000000, 0.3f));
    paintEmblem(c, emblem, 64, 76, mix(m.light, rgb(0xffffff), 0.35f));
    return c;
}

// The trophy cup: `filled` is the gold cup, otherwise its dark hollow.
Canvas paintCup(bool filled) {
    Canvas c(120, 150, Rgba{0, 0, 0, 0});
    const Rgba body = filled ? rgb(0xf2c230) : rgb(0x0e2f36, 0.85f);
    const Rgba edge = filled ? rgb(0x8a6410) : rgb(0xd9b45a, 0.9f);
    auto cupShape = [](float x, float y) {
        const float bowl = std::max(std::hypot((x - 60) / 1.0f, (y - 20) / 1.45f) - 44, 20 - y);
        const float stem = std::max(std::abs(x - 60) - 7, std::abs(y - 100) - 18);
        const float foot = std::max(std::abs(x - 60) - 30, std::abs(y - 128) - 10) - 2;
        const float handleL = std::abs(std::hypot(x - 18, y - 46) - 14) - 4;
        const float handleR = std::abs(std::hypot(x - 102, y - 46) - 14) - 4;
        // min() joins the parts into one outline. The bowl ends near y = 84 and the stem starts at
        // 82; the stem ends at 118 and the foot starts at 116, so the parts overlap and no edge
        // runs between them.
        return std::min({bowl, stem, foot, handleL, handleR});
    };
    c.shape(0, 0, 120, 150, edge, cupShape);
    // Adding 2.5 to the distance pulls the outline in by about that much, which leaves the edge
    // colour as a rim. Both versions of the cup use this shape, so the filled one covers the
    // hollow one exactly.
    c.shape(0, 0, 120, 150, body, [&](float x, float y) { return cupShape(x, y) + 2.5f; });
    if (filled) {
        c.shape(0, 0, 120, 150, rgb(0xffffff, 0.35f), [](float x, float y) {
            return std::max(std::hypot(x - 44, y - 40) - 10, std::abs(x - 44) - 5);
        });
        star(c, 60, 54, 16, 7, 0, rgb(0xfff6c0));
    }
    return c;
}

Canvas paintStar() {
    Canvas c(64, 64, Rgba{0, 0, 0, 0});
    // Shadow, dark edge, gold and a small highlight lie over each other in this order. The edge is
    // the difference between the outer radii, 30 against 26.
    star(c, 33, 34, 30, 13, 0, rgb(0x000000, 0.3f));
    star(c, 32, 32, 30, 13, 0, rgb(0x8a6410));
    star(c, 32, 32, 26, 11, 0, rgb(0xf2c230));
    star(c, 30, 29, 14, 6, 0, rgb(0xfff3a8, 0.8f));
    return c;
}

// Four frames of the ferry rocking on the river, side by side.
Canvas paintFerry() {
    constexpr int fw = 96, fh = 64;
    Canvas c(fw * 4, fh, Rgba{0, 0, 0, 0});
    for (int f = 0; f < 4; ++f) {
        // Over the four frames the tilt goes 0, 0.09, 0, -0.09 radians and the bob 1, 0, -1, 0
        // pixels. They are a quarter turn apart, so the boat rocks as it rises and sinks, and the
        // fourth frame leads back into the first.
        const float ox = float(f * fw), tilt = std::sin(float(f) * 1.5707963f) * 0.09f, bob = std::cos(float(f) * 1.5707963f);
        const float cx = ox + 48, cy = 40 + bob;
        // Turns a point of the resting boat about (48, 40) and moves it into its frame. The parts
        // of the boat go through it and so tilt as one, while the ripples beneath do not.
        auto rot = [&](float x, float y) {
            return Point{cx + (x - 48) * std::cos(tilt) - (y - 40) * std::sin(tilt),
                         cy + (x - 48) * std::sin(tilt) + (y - 40) * std::cos(tilt)};
        };
        for (int i = 0; i < 3; ++i)
            c.ellipse(cx, 52 + float(i) * 3, 40 - float(i) * 4 + float(f), 3, 0, rgb(0xd8f0ff, 0.35f));
        const Point a = rot(10, 38), b = rot(86, 38), d = rot(76, 50), e = rot(20, 50);
        c.triangle(a.x, a.y, b.x, b.y, d.x, d.y, rgb(0x6b4226));
        c.triangle(a.x, a.y, d.x, d.y, e.x, e.y, rgb(0x6b4226));
        const Point m0 = rot(48, 38), m1 = rot(48, 6), s0 = rot(50, 10), s1 = rot(74, 32), s2 = rot(50, 34);
        c.triangle(s0.x, s0.y, s1.x, s1.y, s2.x, s2.y, rgb(0xfaf4e6));
        // The box stops at the frame's own borders, so the mast cannot spill into the neighbouring
        // picture of the strip.
        c.shape(ox, 0, ox + fw, fh, rgb(0x3a2814), [=](float x, float y) {
            const float vx = m1.x - m0.x, vy = m1.y - m0.y, len = std::hypot(vx, vy);
            const float t = std::clamp(((x - m0.x) * vx + (y - m0.y) * vy) / (len * len), 0.0f, 1.0f);
            return std::hypot(m0.x + vx * t - x, m0.y + vy * t - y) - 1.5f;
        });
        const Point p = rot(30, 30);
        c.circle(p.x, p.y, 5, rgb(0xb3472e));
        c.circle(p.x, p.y - 7, 4, rgb(0xf0d0b0));
    }
    return c;
}

// The gold frame around a game's preview picture; its middle is clear.
Canvas paintPreviewFrame(bool hover) {
    Canvas c(256, 192, Rgba{0, 0, 0, 0});
    const Rgba gold = hover ? rgb(0xfff0a0) : rgb(0xd9b45a), dark = rgb(0x5a4318);
    // The dark edge covers the picture's outermost pixels too: a frame whose
    // own edge fades out lets the picture under it peek out past its rim.
    c.shape(0, 0, 256, 192, dark, [](float x, float y) {
        // max(outer, -inner) keeps what lies in the outer rectangle but not in the inner one. The
        // dark ring is 128 - 117 = 11 pixels wide, and the gold over it runs from 2.5 to 9 pixels
        // from the edge, leaving a dark line on both sides.
        const float outer = std::max(std::abs(x - 128) - 128, std::abs(y - 96) - 96);
        const float inner = std::max(std::abs(x - 128) - 117, std::abs(y - 96) - 85);
        return std::max(outer, -inner);
    });
    c.shape(0, 0, 256, 192, gold, [](float x, float y) {
        const float outer = std::max(std::abs(x - 128) - 125.5f, std::abs(y - 96) - 93.5f);
        const float inner = std::max(std::abs(x - 128) - 119, std::abs(y - 96) - 87);
        return std::max(outer, -inner);
    });
    // The marked frame also lays a thin white veil over the clear middle, so the picture beneath
    // looks brighter.
    if (hover)
        c.shape(0, 0, 256, 192, rgb(0xffffff, 0.10f), [](float x, float y) {
            return std::max(std::abs(x - 128) - 118, std::abs(y - 96) - 86);
        });
    return c;
}

// A wallpaper: the map with its buildings set in place.
Canvas paintWallpaper(bool night) {
    Canvas c = paintMap(night);
    const Canvas mill = paintWindmill(), castle = paintCastle(), observatory = paintObservatory();
    // The coordinates name the centre of the pasted picture. Its own alpha is carried along, so
    // the clear surroundings of a building let the map show through.
    auto paste = [&](const Canvas& s, float cx, float cy) {
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const Rgba p = s.get(x, y);
                c.blend(int(cx) - s.width() / 2 + x, int(cy) - s.height() / 2 + y, p);
            }
    };
    paste(mill, 150, 590);
    paste(castle, kCastle.x, kCastle.y);
    paste(observatory, kObservatory.x, kObservatory.y);
    // The buildings are pasted after paintMap has tinted the country and so keep their day
    // colours. The glows come last and lie over them where they meet.
    if (night) {
        for (const Point& p : kLevelPoints)
            c.glow(p.x, p.y, 14, rgb(0xfff0c0), 0.25f);
        for (const Point& p : kMountainPoints)
            c.glow(p.x, p.y, 14, rgb(0xfff0c0), 0.25f);
    }
    return c;
}


// --- the help pages: small pictures of what the help screen explains ------------

constexpr int kHelpW = 400, kHelpH = 300;

// The felt of the table with a gold rim, as the game shows it.
Canvas helpBackground() {
    Canvas c(kHelpW, kHelpH, rgb(0x0c2126));
    c.roundRect(6, 6, kHelpW - 6, kHelpH - 6, 10, rgb(0xd9b45a));
    c.roundRect(9, 9, kHelpW - 9, kHelpH - 9, 8, rgb(0x1f6b45));
    // Darkens rim and felt together, before cards are laid on top, so the cards keep their full
    // brightness.
    vignette(c, 0.25f);
    return c;
}

// A card face up (cream with a red or black pip) or face down (teal back).
void helpCard(Canvas& c, float x, float y, bool faceUp, bool red, float alpha = 1.0f) {
    // helpSlot draws its outline for this same size, as half sizes 22 and 31. Change both
    // together, or a card will no longer fill its place.
    constexpr float w = 44, h = 62;
    c.roundRect(x + 2, y + 3, x + w + 2, y + h + 3, 5, rgb(0x000000, 0.3f * alpha));
    c.roundRect(x, y, x + w, y + h, 5, rgb(0x5a4318, alpha));
    if (faceUp) {
        c.roundRect(x + 1.5f, y + 1.5f, x + w - 1.5f, y + h - 1.5f, 4, rgb(0xfaf4e6, alpha));
        // The pip's colour matters for open cards only; with faceUp false the value of red has no
        // effect.
        const Rgba pip = red ? rgb(0xb3262e, alpha) : rgb(0x1a1a1a, alpha);
        c.circle(x + w / 2, y + h / 2 - 3, 7, pip);
        c.triangle(x + w / 2, y + h / 2 + 1, x + w / 2 - 6, y + h / 2 + 12, x + w / 2 + 6, y + h / 2 + 12, pip);
        c.circle(x + 8, y + 9, 3, pip);
    } else {
        c.roundRect(x + 1.5f, y + 1.5f, x + w - 1.5f, y + h - 1.5f, 4, rgb(0x17505a, alpha));
        c.roundRect(x + 6, y + 6, x + w - 6, y + h - 6, 3, rgb(0x2b7f88, alpha));
    }
}

// An empty place for cards: a faint outline.
void helpSlot(Canvas& c, float x, float y) {
    c.shape(x - 2, y - 2, x + 48, y + 66, rgb(0xf6f0e0, 0.35f), [=](float px, float py) {
        const float d = std::max(std::abs(px - (x + 22)) - 22, std::abs(py - (y + 31)) - 31);
        // Taking |d| - 1.2 turns the filled rectangle into a line about 2.4 pixels wide along its
        // border and leaves the felt inside visible.
        return std::abs(d) - 1.2f;
    });
}

// A gold arrow from a to b with its head at b.
void helpArrow(Canvas& c, float ax, float ay, float bx, float by) {
    const float len = std::hypot(bx - ax, by - ay);
    // Start and end in the same place have no direction, and the division below would fail.
    if (len < 1)
        return;
    const float ux = (bx - ax) / len, uy = (by - ay) / len;
    // The head's base lies 16 pixels behind the tip and spreads 10 to either side. The shaft stops
    // 14 before the tip, so its round end disappears under the head and does not blunt the point.
    const float hx = bx - ux * 16, hy = by - uy * 16;
    c.shape(std::min(ax, bx) - 8, std::min(ay, by) - 8, std::max(ax, bx) + 8, std::max(ay, by) + 8, rgb(0xf2c230),
            [=](float x, float y) {
                const float t = std::clamp(((x - ax) * ux + (y - ay) * uy), 0.0f, len - 14);
                return std::hypot(ax + ux * t - x, ay + uy * t - y) - 3.0f;
            });
    c.triangle(bx, by, hx - uy * 10, hy + ux * 10, hx + uy * 10, hy - ux * 10, rgb(0xf2c230));
}

// The mouse pointer: a white arrow with a dark rim.
void helpPointer(Canvas& c, float x, float y) {
    // The dark triangle is a little larger and painted first, which leaves it as the rim. The tip
    // is at (x, y), so callers give the spot the pointer should show.
    c.triangle(x - 1, y - 2, x - 1, y + 27, x + 20, y + 20, rgb(0x1a1a1a));
    c.triangle(x + 1, y + 2, x + 1, y + 22, x + 16, y + 18, rgb(0xffffff));
}

// Basics 1: a card is dragged from one pile onto another.
Canvas paintHelpDrag() {
    Canvas c = helpBackground();
    for (int pile = 0; pile < 5; ++pile) {
        // Pile n has n closed cards under an open one, laid 14 pixels further down each time, so
        // the backs stay visible as strips. The longest pile ends at 110 + 4 * 14 + 62 = 228,
        // within the picture's 300.
        const float x = 34 + float(pile) * 70;
        for (int i = 0; i < pile; ++i)
            helpCard(c, x, 110 + float(i) * 14, false, false);
        helpCard(c, x, 110 + float(pile) * 14, true, pile % 2 == 1);
    }
    helpCard(c, 250, 60, true, true, 0.75f);
    helpArrow(c, 190, 150, 250, 80);
    helpPointer(c, 270, 90);
    for (int i = 0; i < 4; ++i)
        helpSlot(c, 34 + float(i) * 70, 24);
    return c;
}

// Basics 2: a double click sends a card to its foundation.
Canvas paintHelpDoubleClick() {
    Canvas c = helpBackground();
    for (int i = 0; i < 4; ++i)
        helpSlot(c, 150 + float(i) * 58, 24);
    // Same corner as the first slot, so the card lies exactly in its place as the target of the
    // arrow.
    helpCard(c, 150, 24, true, true);
    for (int pile = 0; pile < 3; ++pile)
        helpCard(c, 40 + float(pile) * 64, 170, true, pile == 1);
    helpArrow(c, 110, 165, 205, 95);
    helpPointer(c, 92, 198);
    // Two rings of radius 10 and 19 stand for the two clicks. The box reaches 30 pixels from their
    // centre and so holds both with their line width.
    for (int ring = 0; ring < 2; ++ring)
        c.shape(70, 175, 130, 235, rgb(0xfff0a0, 0.8f), [=](float x, float y) {
            return std::abs(std::hypot(x - 100, y - 205) - (10.0f + float(ring) * 9)) - 1.5f;
        });
    return c;
}

// Free play 1: the choice of games, one of them marked.
Canvas paintHelpChoice() {
    Canvas c = helpBackground();
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            const float x = 30 + float(col) * 120, y = 40 + float(row) * 120;
            // The second picture of the top row spans x 150 to 250 and y 40 to 130; the pointer at
            // (205, 100) has to stay on it if the grid moves.
            const bool marked = row == 0 && col == 1;
            c.roundRect(x, y, x + 100, y + 90, 6, marked ? rgb(0xfff0a0) : rgb(0xd9b45a));
            c.roundRect(x + 5, y + 5, x + 95, y + 85, 4, rgb(0x1f6b45));
            for (int k = 0; k < 3; ++k)
                c.roundRect(x + 14 + float(k) * 26, y + 24, x + 34 + float(k) * 26, y + 52, 3, rgb(0xfaf4e6));
        }
    helpPointer(c, 205, 100);
    return c;
}

// Free play 2: undo and redo, two curved arrows over a card.
Canvas paintHelpUndo() {
    Canvas c = helpBackground();
    helpCard(c, 178, 130, true, false);
    for (int side = 0; side < 2; ++side) {
        // The sign mirrors the right arrow to the left, so both sides share the formulas below.
        const float cx = side == 0 ? 140.0f : 260.0f, sign = side == 0 ? -1.0f : 1.0f;
        c.shape(cx - 60, 60, cx + 60, 180, side == 0 ? rgb(0xf2c230) : rgb(0xc8ccd4), [=](float x, float y) {
            const float ring = std::abs(std::hypot(x - cx, y - 140) - 50) - 4;
            const float upper = y - 140; // only the upper half
            // Ends the left arc at x = 170 and starts the right one at 230. The card between them
            // covers 178 to 222 and stays free.
            const float outer = sign * (cx - x) - 30; // not over the card
            return std::max({ring, upper, outer});
        });
        const float tipX = cx + sign * 50;
        // The head points down at the arc's outer end, 50 pixels from its centre, where the half
        // circle meets y = 140.
        c.triangle(tipX - 12, 140, tipX + 12, 140, tipX, 158, side == 0 ? rgb(0xf2c230) : rgb(0xc8ccd4));
    }
    return c;
}

// Campaign 1: the trail of levels, the first ones won.
Canvas paintHelpTrail() {
    Canvas c = helpBackground();
    const Point pts[] = {{60, 240}, {130, 200}, {190, 150}, {260, 130}, {330, 80}};
    for (size_t i = 0; i + 1 < std::size(pts); ++i) {
        // The ends are copied because the function below holds them by value, and the box leaves 3
        // pixels beyond the line's half width of 3 for its soft edge.
        const Point a = pts[i], b = pts[i + 1];
        c.shape(std::min(a.x, b.x) - 6, std::min(a.y, b.y) - 6, std::max(a.x, b.x) + 6, std::max(a.y, b.y) + 6,
                rgb(0xe8d5a8), [=](float x, float y) {
                    const float vx = b.x - a.x, vy = b.y - a.y, l2 = vx * vx + vy * vy;
                    const float t = std::clamp(((x - a.x) * vx + (y - a.y) * vy) / l2, 0.0f, 1.0f);
                    return std::hypot(a.x + vx * t - x, a.y + vy * t - y) - 3.0f;
                });
    }
    // One colour for each point above, read by the same index, so both lists must have the same
    // length. Gold, silver and bronze are won levels, cream is an open one and grey a locked one;
    // the glow below marks the open one.
    const Rgba states[] = {rgb(0xf2c230), rgb(0xc8ccd4), rgb(0xcd7f32), rgb(0xf6f0e0), rgb(0x5a5a5a)};
    for (size_t i = 0; i < std::size(pts); ++i) {
        c.circle(pts[i].x, pts[i].y, 15, rgb(0x3a2814));
        c.circle(pts[i].x, pts[i].y, 12, states[i]);
    }
    c.glow(pts[3].x, pts[3].y, 26, rgb(0xfff0c0), 0.5f);
    return c;
}

// Campaign 2: the medals a level gives, bronze, silver and gold.
Canvas paintHelpMedals() {
    Canvas c = helpBackground();
    const Rgba metals[] = {rgb(0xcd7f32), rgb(0xc8ccd4), rgb(0xf2c230)};
    for (int i = 0; i < 3; ++i) {
        const float x = 100 + float(i) * 100, y = 150;
        // The ribbons end at y - 20, inside the disc of radius 34 painted after them, so their
        // tips stay hidden.
        c.triangle(x - 16, y - 70, x - 4, y - 70, x - 10, y - 20, rgb(0x2b7f88));
        c.triangle(x + 4, y - 70, x + 16, y - 70, x + 10, y - 20, rgb(0xb3262e));
        c.circle(x, y, 34, rgb(0x5a4318));
        c.circle(x, y, 30, metals[i]);
        star(c, x, y, 16, 7, 0, rgb(0xffffff, 0.55f));
    }
    return c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenartgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path folder = out / "GUI" / "Screens";
    std::error_code error;
    // A folder that already exists is not an error here, so the program can run again over its
    // earlier output.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "screenartgen: cannot create %s\n", folder.c_str());
        return 1;
    }

    std::vector<std::pair<std::string, std::string>> entries; // texture name, file stem
    // Notes the texture only after its picture has been written, so screens.tex cannot name a file
    // that failed. The entries keep the order of these calls, and the stem is used for both the
    // file and its entry.
    auto save = [&](const std::string& texture, const std::string& stem, const Canvas& c) {
        const std::vector<uint8_t> bytes = c.bytes();
        if (!ToolsCommon::writeRgbaPng(folder / (stem + ".png"), c.width(), c.height(), bytes.data(), "screenartgen"))
            return false;
        entries.emplace_back(texture, stem);
        return true;
    };

    // After a first failure the && skips the painting as well as the saving, since the picture is
    // an argument of the call. The program then ends before it touches screens.tex.
    bool ok = save("SCR_MAP", "map", paintMap(false));
    ok = ok && save("SCR_BUILDING_MUEHLE", "building_muehle", paintWindmill());
    ok = ok && save("SCR_BUILDING_BURG", "building_burg", paintCastle());
    ok = ok && save("SCR_BUILDING_STERNWARTE", "building_sternwarte", paintObservatory());
    const std::pair<const char*, Rgba> flags[] = {{"UNLOCKED", rgb(0xf6f0e0)},
                                                  {"BRONZE", rgb(0xcd7f32)},
                                                  {"SILBER", rgb(0xc8ccd4)},
                                                  {"GOLD", rgb(0xf2c230)}};
    for (const auto& [state, colour] : flags) {
        std::string stem = std::string("flag_") + state;
        // Takes the characters as unsigned because tolower is undefined for negative values other
        // than EOF. The stem becomes "flag_bronze" while the texture keeps its capitals.
        std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        ok = ok && save(std::string("SCR_FLAG_") + state, stem, paintFlag(colour));
    }
    // The position is the state handed to paintLevelMarker, so the order here has to match the
    // cases there.
    const char* levelStates[] = {"LOCKED", "UNLOCKED", "BRONZE", "SILBER", "GOLD"};
    for (int i = 0; i < 5; ++i) {
        std::string stem = std::string("level_") + levelStates[i];
        std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        ok = ok && save(std::string("SCR_LEVEL_") + levelStates[i], stem, paintLevelMarker(i));
    }
    // The position is the medal number for paintMedal and paintEmblemMedal, with 0 as the empty
    // place. Reordering the words would put the wrong metal under a name.
    const char* medals[] = {"NIX", "BRONZE", "SILBER", "GOLD"};
    for (int i = 0; i < 4; ++i) {
        std::string stem = std::string("medal_") + medals[i];
        std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        ok = ok && save(std::string("SCR_MEDAL_") + medals[i], stem, paintMedal(i));
    }
    const std::pair<const char*, Emblem> emblems[] = {{"KETTE", Emblem::Chain},    {"KRANZ", Emblem::Laurel},
                                                      {"ASS", Emblem::Ace},        {"KREUZ", Emblem::Cross},
                                                      {"STERN_1", Emblem::Stars1}, {"STERN_2", Emblem::Stars2},
                                                      {"STERN_3", Emblem::Stars3}};
    // Seven emblems with four medals each make 28 pictures, named like SCR_ACH_STERN_1_BRONZE with
    // the file ach_stern_1_bronze.png.
    for (const auto& [emblem, kind] : emblems)
        for (int i = 0; i < 4; ++i) {
            std::string stem = std::string("ach_") + emblem + "_" + medals[i];
            std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
            ok = ok && save(std::string("SCR_ACH_") + emblem + "_" + medals[i], stem, paintEmblemMedal(i, kind));
        }
    ok = ok && save("SCR_CUP_TRACK", "cup_track", paintCup(false));
    ok = ok && save("SCR_CUP_FILL", "cup_fill", paintCup(true));
    ok = ok && save("SCR_STAR", "star", paintStar());
    const Canvas ferry = paintFerry();
    ok = ok && save("SCR_FERRY", "ferry", ferry);
    // The first frame alone: what the ferry shows before its animation runs.
    Canvas still(ferry.height() * 3 / 2, ferry.height(), Rgba{0, 0, 0, 0});
    // Copies the strip's left end. The width of 64 * 3 / 2 = 96 equals a frame of paintFerry, so
    // new frame proportions there need a new ratio here.
    for (int y = 0; y < still.height(); ++y)
        for (int x = 0; x < still.width(); ++x)
            still.at(x, y) = ferry.get(x, y);
    ok = ok && save("SCR_FERRY_STILL", "ferry_still", still);
    ok = ok && save("SCR_PREVIEW_FRAME", "preview_frame", paintPreviewFrame(false));
    ok = ok && save("SCR_PREVIEW_FRAME_MARK", "preview_frame_mark", paintPreviewFrame(true));
    // The wallpapers carry the names of the windows that offer them.
    ok = ok && save("EXTRAS_WALLPAPER_1", "wallpaper_1", paintWallpaper(false));
    ok = ok && save("EXTRAS_WALLPAPER_2", "wallpaper_2", paintWallpaper(true));
    if (!ok)
        return 1;

    // The help pages: "H_HELP_S<page>_P<sub-page>", named by the help screen's
    // own texture file, so they stay out of this one.
    {
        const std::pair<const char*, Canvas (*)()> pages[] = {
            {"help_s0_p0", paintHelpDrag},   {"help_s0_p1", paintHelpDoubleClick},
            {"help_s1_p0", paintHelpChoice}, {"help_s1_p1", paintHelpUndo},
            {"help_s2_p0", paintHelpTrail},  {"help_s2_p1", paintHelpMedals},
        };
        // Written without save(), which would add the pages to the entries of screens.tex. The
        // table holds functions, so a page is painted only when its turn comes.
        for (const auto& [stem, paint] : pages) {
            const Canvas page = paint();
            const std::vector<uint8_t> bytes = page.bytes();
            if (!ToolsCommon::writeRgbaPng(folder / (std::string(stem) + ".png"), page.width(), page.height(),
                                           bytes.data(), "screenartgen"))
                return 1;
        }
    }

    std::string tex = "<!-- The pictures of the secondary screens, painted by screenartgen. -->\n<TEXTURES>\n";
    // The path in an entry is the game's data name with backslashes, not the output folder of this
    // run. Stem and folder have to agree with what save() wrote.
    for (const auto& [name, stem] : entries)
        tex += "\t<TEXTUR2D NAME=\"" + name + "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"data\\GUI\\Screens\\" + stem +
               ".png\"/>\n\t</TEXTUR2D>\n";
    tex += "</TEXTURES>\n";
    const std::filesystem::path texPath = out / "GUI" / "screens.tex";
    // Written beside the target under another name, so a failed write leaves an earlier
    // screens.tex as it was.
    const std::filesystem::path temp = texPath.string() + ".tmp";
    {
        // The block closes the stream before the file is renamed; without it, text still in the
        // buffer could be missing at that moment.
        std::ofstream f(temp, std::ios::binary);
        f << tex;
        if (!f) {
            std::fprintf(stderr, "screenartgen: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    // Source and target share a folder, so the rename stays on one file system and replaces the
    // old list in a single step.
    std::filesystem::rename(temp, texPath, error);
    if (error) {
        std::fprintf(stderr, "screenartgen: cannot write %s\n", texPath.c_str());
        return 1;
    }
    return 0;
}
