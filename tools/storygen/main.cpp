// storygen: the pictures of the story scenes, painted at build time.
//   storygen <output folder>   writes Story/<NAME>.png
// Backgrounds are layered landscapes (sky gradients, glows, ridges of
// fractal noise, houses and trees) finished with a pass of short brush
// strokes that pick up the colour beneath them, so they read as painted.
// Sprites (cloud, text panel, skip button) carry alpha.

#include "tools/common/Paint.h"
#include "tools/common/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ToolsPaint;

// Paints seven pictures pixel by pixel and writes each as a PNG. The helpers down to the star
// painter draw onto a canvas they are handed and keep no state of their own; the four scene
// painters call them from the farthest layer to the nearest, because later paint covers earlier
// paint. Strokes and vignette come last, over the finished scenery. The cloud, panel and button
// start from a transparent canvas and skip that finish. Fixed seeds drive the noise and dice, and
// main paints and saves one picture after another.
void sky(Canvas& c, const std::vector<Stop>& stops, uint32_t seed) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Soft streaks of cloud cover bend the gradient a little.
            const float streak = fbm(float(x) / 380.0f, float(y) / 60.0f, seed) - 0.5f;
            // Dividing x by 380 but y by 60 stretches the noise sideways into streaks. The shift
            // can push t slightly below 0 in the top rows, and t runs well past the last stop,
            // which the scenes place between 0.62 and 0.68.
            const float t = float(y) / float(c.height()) + streak * 0.06f;
            c.at(x, y) = gradient(stops, t);
        }
}

// Everything below a noisy skyline, shaded from its ridge downwards.
void ridge(Canvas& c, float base, float amplitude, float scale, uint32_t seed, const Rgba& top, const Rgba& bottom) {
    for (int x = 0; x < c.width(); ++x) {
        // Noise lifts the skyline above base, since y grows downwards: base 470, amplitude 170 and
        // noise 0.5 put it at row 385.
        const float line = base - amplitude * fbm(float(x) / scale, 0.5f, seed, 6);
        for (int y = std::max(0, int(line) - 1); y < c.height(); ++y) {
            // The added 1 keeps the divisor above zero even when the skyline falls just below the
            // last row.
            const float depth = std::clamp((float(y) - line) / (float(c.height()) - line + 1.0f), 0.0f, 1.0f);
            Rgba col = mix(top, bottom, smooth(depth * 1.4f));
            const float grain = fbm(float(x) / 40.0f, float(y) / 18.0f, seed + 7u, 3) - 0.5f;
            col.r += grain * 0.06f;
            col.g += grain * 0.06f;
            col.b += grain * 0.05f;
            // Coverage softens the edge: with the skyline at 385.3, row 384 gets 0, row 385 gets
            // 0.7 and row 386 is solid.
            c.blend(x, y, col, std::clamp(float(y) + 1.0f - line, 0.0f, 1.0f));
        }
    }
}

// x is the left wall and ground the bottom edge, so the house grows upwards. With w 44, h 38 and
// ground 600 the wall top is at 562 and the roof tip at about 538.
void house(Canvas& c, float x, float ground, float w, float h, const Rgba& wall, const Rgba& roof, const Rgba& window) {
    c.roundRect(x, ground - h, x + w, ground, 1.5f, wall);
    // The eaves overhang by 12% of the width on each side and sit one pixel below the wall top, so
    // no gap shows between roof and wall.
    c.triangle(x - w * 0.12f, ground - h + 1, x + w * 1.12f, ground - h + 1, x + w * 0.5f, ground - h - w * 0.55f, roof);
    const float ww = w * 0.22f, wh = h * 0.28f;
    c.roundRect(x + w * 0.18f, ground - h * 0.72f, x + w * 0.18f + ww, ground - h * 0.72f + wh, 1.0f, window);
    c.roundRect(x + w * 0.60f, ground - h * 0.72f, x + w * 0.60f + ww, ground - h * 0.72f + wh, 1.0f, window);
}

// x is the middle of the trunk. The trunk goes first so that the crown hides its upper end; the
// crown's top reaches 0.92 of h above ground. The left clump is darkened and the right one
// lightened to suggest light from the right.
void tree(Canvas& c, float x, float ground, float h, const Rgba& leaves, const Rgba& trunk) {
    c.roundRect(x - h * 0.05f, ground - h * 0.45f, x + h * 0.05f, ground, 1.0f, trunk);
    c.circle(x, ground - h * 0.62f, h * 0.30f, leaves);
    c.circle(x - h * 0.17f, ground - h * 0.48f, h * 0.22f, mix(leaves, rgb(0x000000), 0.15f));
    c.circle(x + h * 0.18f, ground - h * 0.5f, h * 0.21f, mix(leaves, rgb(0xc8e070), 0.12f));
}

void stars(Canvas& c, uint32_t seed, int count, float maxY) {
    Dice dice(seed);
    for (int i = 0; i < count; ++i) {
        const float x = dice.range(0, float(c.width())), y = dice.range(0, maxY);
        // Brightness falls to nothing at maxY, so stars fade towards the horizon; maxY must be
        // above zero. Call this before the ridges, which then cover any star behind them.
        const float b = dice.range(0.3f, 1.0f) * (1.0f - y / maxY);
        c.glow(x, y, dice.range(1.5f, 3.5f), rgb(0xfff6e0), b * 1.4f);
    }
}

// The scenes place things at absolute pixel positions chosen for this size, so changing these
// numbers alone crops or extends the pictures without scaling them.
constexpr int kW = 1024, kH = 768;

// Morning over the village where the journey starts.
Canvas paintMorning() {
    Canvas c(kW, kH, Rgba{});
    sky(c, {{0.0f, rgb(0x2d4f86)}, {0.35f, rgb(0x6f8fc0)}, {0.55f, rgb(0xf2b38a)}, {0.62f, rgb(0xffd8a0)}}, 11);
    c.glow(700, 330, 260, rgb(0xffc070), 0.55f);
    c.circle(700, 330, 40, rgb(0xfff1c8));
    // Each ridge fills everything below its skyline, so the three must run from far to near or a
    // distant one would bury the nearer.
    ridge(c, 470, 170, 260, 21, rgb(0x7d86b8), rgb(0x9aa2c4));
    ridge(c, 530, 110, 190, 22, rgb(0x5d8f6a), rgb(0x3f6e4c));
    ridge(c, 620, 60, 150, 23, rgb(0x4f8a3c), rgb(0x2f5a26));
    Dice dice(5);
    for (int i = 0; i < 7; ++i) {
        // Left edges are 62 apart give or take 10 each, so neighbours can come as close as 42 and
        // wide houses may overlap.
        const float x = 150.0f + float(i) * 62.0f + dice.range(-10, 10);
        house(c, x, 640.0f + dice.range(-6, 6), dice.range(34, 48), dice.range(30, 42), rgb(0xe9d9b8), rgb(0xa5452f),
              rgb(0x5b4636));
    }
    for (int i = 0; i < 14; ++i)
        tree(c, dice.range(20, 1000), dice.range(650, 760), dice.range(40, 90), rgb(0x2f6b2f), rgb(0x4a3423));
    brushwork(c, 31, 26000, 7.0f);
    vignette(c, 0.35f);
    return c;
}

// Evening at the river after the first chapter.
Canvas paintEvening() {
    Canvas c(kW, kH, Rgba{});
    sky(c, {{0.0f, rgb(0x0d1433)}, {0.4f, rgb(0x27305f)}, {0.6f, rgb(0x6b4a7a)}, {0.68f, rgb(0xc47a6a)}}, 12);
    stars(c, 41, 220, 380);
    c.glow(260, 170, 140, rgb(0xb8c8ff), 0.45f);
    c.circle(260, 170, 34, rgb(0xf4f1e4));
    // A quarter-strength dark disc, shifted up and right, dims most of the moon and leaves a
    // brighter crescent at its lower left.
    c.circle(272, 162, 30, rgb(0x1b2448, 0.25f));
    ridge(c, 500, 150, 230, 24, rgb(0x2e2f55), rgb(0x23284a));
    ridge(c, 560, 70, 170, 25, rgb(0x1f3a36), rgb(0x142a26));
    // The river: a band of water with moonlight on it.
    for (int y = 600; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float t = float(y - 600) / float(kH - 600);
            // The sine moves the shore up and down by 40 rows. Where it drops below -0.25 the
            // shore would lie above row 600, but the loop starts there, so the water begins in a
            // straight line; the houses stand on that stretch.
            const float bank = 40.0f * std::sin(float(x) / 170.0f) + 25.0f * t;
            if (float(y) < 610.0f + bank)
                continue;
            Rgba water = mix(rgb(0x2b3f72), rgb(0x17213f), t);
            // A bell curve around column 260, directly below the moon, widens from 40 at the far
            // shore to almost 130 at the bottom. The sine over y breaks it into ripples, and the
            // noise bends them so they don't form straight lines.
            const float shimmer = std::exp(-std::pow((float(x) - 260.0f) / (40.0f + 90.0f * t), 2.0f)) *
                                  (0.5f + 0.5f * std::sin(float(y) * 1.3f + fbm(float(x) / 20.0f, float(y) / 4.0f, 3) * 9.0f));
            water = mix(water, rgb(0xdfe6ff), shimmer * 0.55f);
            c.blend(x, y, water);
        }
    Dice dice(8);
    for (int i = 0; i < 4; ++i)
        house(c, 640.0f + float(i) * 70.0f, 600.0f, 44, 38, rgb(0x4a4260), rgb(0x2a2238), rgb(0xffd070));
    // Repeats the houses' spacing, with 22 being half their width of 44; move both loops together.
    for (int i = 0; i < 4; ++i)
        c.glow(640.0f + float(i) * 70.0f + 22.0f, 580.0f, 40, rgb(0xffb040), 0.25f);
    for (int i = 0; i < 9; ++i)
        tree(c, dice.range(0, 560), dice.range(590, 620), dice.range(50, 95), rgb(0x16302a), rgb(0x1d1a1a));
    brushwork(c, 32, 26000, 7.0f);
    vignette(c, 0.45f);
    return c;
}

// Golden evening at the castle: the end of the journey.
Canvas paintCastle() {
    Canvas c(kW, kH, Rgba{});
    sky(c, {{0.0f, rgb(0x3a3f8f)}, {0.3f, rgb(0xb05d7e)}, {0.52f, rgb(0xf39a56)}, {0.64f, rgb(0xffd46e)}}, 13);
    c.glow(512, 470, 360, rgb(0xffb050), 0.6f);
    ridge(c, 520, 130, 240, 26, rgb(0x8a5a7a), rgb(0x6e4a6a));
    ridge(c, 600, 90, 200, 27, rgb(0x6f6a3a), rgb(0x4a4a28));
    // The castle on its hill.
    const Rgba stone = rgb(0x5a3d4a), dark = rgb(0x3b2633), banner = rgb(0xd8383a), light = rgb(0xffd070);
    c.roundRect(420, 380, 604, 560, 2, stone);
    // Eight battlements, 13 wide with gaps of 10, reach two pixels into the wall so they join it.
    for (float x = 420; x < 604; x += 23)
        c.roundRect(x, 368, x + 13, 382, 1, stone);
    // The towers are mirrored around column 512 and drawn after the wall, covering its ends and
    // the outer battlements.
    for (float tx : {392.0f, 584.0f}) {
        c.roundRect(tx, 300, tx + 48, 560, 2, dark);
        c.triangle(tx - 8, 302, tx + 56, 302, tx + 24, 230, rgb(0x2a1a26));
        c.roundRect(tx + 23, 200, tx + 25, 232, 0.5f, dark);
        c.triangle(tx + 25, 202, tx + 25, 218, tx + 52, 210, banner);
        c.roundRect(tx + 18, 340, tx + 30, 362, 5, light);
    }
    c.roundRect(490, 470, 534, 560, 20, rgb(0x2a1a22));
    for (float x : {450.0f, 552.0f})
        c.roundRect(x, 420, x + 14, 444, 6, light);
    c.glow(512, 420, 120, light, 0.18f);
    ridge(c, 690, 50, 140, 28, rgb(0x3f5a2a), rgb(0x26381a));
    Dice dice(9);
    for (int i = 0; i < 12; ++i)
        tree(c, dice.range(0, 1024), dice.range(690, 770), dice.range(50, 100), rgb(0x2b4a22), rgb(0x3a2a1a));
    brushwork(c, 33, 26000, 7.0f);
    vignette(c, 0.35f);
    return c;
}

// Dawn in the mountains beyond the castle: the last stars over snowy peaks,
// the observatory on its crag and the path winding up to it.
Canvas paintMountains() {
    Canvas c(kW, kH, Rgba{});
    sky(c, {{0.0f, rgb(0x141c3e)}, {0.32f, rgb(0x3b4a82)}, {0.52f, rgb(0x9a86b4)}, {0.62f, rgb(0xf0c0a0)}}, 14);
    stars(c, 42, 140, 260);
    c.glow(820, 420, 300, rgb(0xffc890), 0.35f);
    // Far peaks, snow on their crests only.
    ridge(c, 430, 230, 170, 29, rgb(0xdfe4f2), rgb(0x6e6c8e));
    ridge(c, 500, 170, 140, 30, rgb(0x8e8cae), rgb(0x4e4c6e));
    // The crag the observatory stands on: broken flanks, lit from the dawn.
    const Rgba rock = rgb(0x45415c), rockLight = rgb(0x7a7494);
    // Gives a value below zero inside the crag and above zero outside. The half-width grows from
    // 46 at row 300 by 0.62 per row, and the second term cuts the top flat at row 296. The
    // roughness depends on y alone, so both flanks bulge together.
    auto crag = [](float x, float y) {
        const float rough = (fbm(y / 40.0f, 0.3f, 35, 4) - 0.5f) * 60.0f;
        const float half = 46.0f + (y - 300.0f) * 0.62f + rough;
        return std::max(std::abs(x - 340.0f) - half, 296.0f - y);
    };
    c.shape(120, 250, 580, 700, rock, crag);
    // Taking the larger of two such values keeps only their overlap: the crag, and everything
    // right of a ragged line. Without ledge noise that line is at x 370 on row 500. The right side
    // faces the dawn glow.
    c.shape(120, 250, 580, 700, rockLight, [&](float x, float y) {
        const float ledge = (fbm(x / 30.0f, y / 50.0f, 36, 3) - 0.5f) * 40.0f;
        return std::max(crag(x, y), 330.0f + ledge - x + (y - 300.0f) * 0.2f);
    });
    // The observatory: a white tower with a blue dome and a telescope at the sky.
    const Rgba stone = rgb(0xe6dccb), shade = rgb(0xa89c88), dome = rgb(0x2f6f8a), light = rgb(0xffd070);
    c.roundRect(300, 222, 384, 304, 2, shade);
    c.roundRect(302, 222, 382, 302, 2, stone);
    // A disc of radius 50 cut off at row 224 leaves the upper half as the dome. The pale highlight
    // after it lies wholly inside this disc, so it can't spill into the sky.
    c.shape(290, 160, 396, 226, dome, [](float x, float y) { return std::max(std::hypot(x - 342, y - 224) - 50, y - 224); });
    c.shape(290, 160, 396, 226, rgb(0xffffff, 0.22f),
            [](float x, float y) { return std::max(std::hypot(x - 328, y - 204) - 20, y - 214); });
    c.roundRect(336, 176, 348, 224, 2, rgb(0x1a2a3a));
    // Distance to a line segment minus 5 gives a tube with round ends. Clamping t stops the tube
    // at its two end points; the given box must enclose the tube including its radius.
    c.shape(330, 120, 420, 206, rgb(0xd9b45a), [](float x, float y) {
        const float ax = 344, ay = 200, bx = 404, by = 136;
        const float vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
        const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0f, 1.0f);
        return std::hypot(ax + vx * t - x, ay + vy * t - y) - 5.0f;
    });
    // One lit window high on the tower, the door at its foot.
    c.roundRect(360, 236, 370, 256, 4, light);
    c.glow(365, 246, 30, light, 0.3f);
    c.roundRect(316, 276, 334, 302, 8, rgb(0x4a3420));
    // The path winding up from the valley.
    for (int i = 0; i < 60; ++i) {
        // Dividing by 59 makes the last dot land exactly on t = 1. The path runs from (600, 700)
        // to (360, 310), its sway and dot size shrinking with distance.
        const float t = float(i) / 59.0f;
        const float y = 700.0f - t * 390.0f;
        const float x = 600.0f + std::sin(t * 9.0f) * 70.0f * (1.0f - t) - t * 240.0f;
        c.circle(x, y, 6.0f * (1.0f - t * 0.5f), rgb(0xd8c08a, 0.7f));
    }
    // Pines on the near slopes.
    ridge(c, 640, 70, 150, 31, rgb(0x35604a), rgb(0x1c3a2c));
    Dice dice(10);
    for (int i = 0; i < 16; ++i) {
        // The three draws happen in this order; reordering them changes every pine for the same
        // seed.
        const float x = dice.range(0, 1024), ground = dice.range(650, 770), h = dice.range(50, 110);
        c.triangle(x - h * 0.24f, ground, x + h * 0.24f, ground, x, ground - h, rgb(0x2a5a40));
        c.triangle(x - h * 0.17f, ground - h * 0.35f, x + h * 0.17f, ground - h * 0.35f, x, ground - h * 1.05f,
                   rgb(0x3a7050));
    }
    brushwork(c, 34, 26000, 7.0f);
    vignette(c, 0.4f);
    return c;
}

// A soft cloud on transparent ground.
Canvas paintCloud() {
    Canvas c(256, 128, Rgba{1, 1, 1, 0});
    const struct {
        float x, y, r;
    } puffs[] = {{70, 80, 34}, {110, 62, 44}, {160, 70, 38}, {196, 86, 28}, {128, 90, 36}, {52, 94, 22}};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            float cover = 0.0f;
            for (const auto& p : puffs) {
                const float d = std::sqrt((float(x) - p.x) * (float(x) - p.x) + (float(y) - p.y) * (float(y) - p.y));
                // Each puff fades over 10 pixels centred on its radius, from full at 5 inside to
                // nothing at 5 outside. The maximum joins overlapping puffs without adding them
                // up.
                cover = std::max(cover, smooth((p.r - d) / 10.0f + 0.5f));
            }
            cover *= 0.75f + 0.25f * fbm(float(x) / 18.0f, float(y) / 18.0f, 51);
            const float shade = 0.82f + 0.18f * (1.0f - float(y) / float(c.height()));
            // Colour is written even where the alpha is zero, so filtering at the outline meets
            // near-white and not black.
            c.at(x, y) = Rgba{shade, shade, std::min(1.0f, shade + 0.04f), cover * 0.92f};
        }
    return c;
}

// The panel that holds the scene's text: warm paper with a darker rim.
Canvas paintPanel() {
    Canvas c(512, 192, Rgba{0, 0, 0, 0});
    c.roundRect(4, 6, 510, 190, 22, Rgba{0, 0, 0, 0.35f}); // shadow
    c.roundRect(2, 2, 506, 184, 22, rgb(0x6e4b2a));
    c.roundRect(8, 8, 500, 178, 17, rgb(0xf4e6c4));
    for (int y = 8; y < 178; ++y)
        for (int x = 8; x < 500; ++x) {
            // A reference, so the paper is tinted in place and its alpha stays as it was. The
            // box's corners lie outside the rounded paper, so the rim there is tinted too.
            Rgba& p = c.at(x, y);
            if (p.a <= 0.0f)
                continue;
            const float fibre = fbm(float(x) / 30.0f, float(y) / 7.0f, 61, 4) - 0.5f;
            const float edge = std::min({float(x - 8), float(500 - x), float(y - 8), float(178 - y)});
            // Darkens by 18% at the box's border and not at all from 26 pixels inwards.
            const float burn = 1.0f - 0.18f * (1.0f - smooth(edge / 26.0f));
            p.r = (p.r + fibre * 0.08f) * burn;
            p.g = (p.g + fibre * 0.08f) * burn;
            p.b = (p.b + fibre * 0.06f) * burn * 0.98f;
        }
    return c;
}

// The skip button: a green pill with two chevrons at its right end.
Canvas paintSkip() {
    Canvas c(192, 64, Rgba{0, 0, 0, 0});
    c.roundRect(3, 5, 190, 63, 26, Rgba{0, 0, 0, 0.35f});
    c.roundRect(1, 1, 187, 59, 28, rgb(0x1f4f2a));
    for (int y = 4; y < 56; ++y) {
        const Rgba band = mix(rgb(0x5fae5a), rgb(0x2f7a36), float(y - 4) / 52.0f);
        for (int x = 4; x < 184; ++x)
            if (c.at(x, y).a > 0.0f) {
                // Distance to a rounded box around (94, 30): half-lengths 65 and 1 plus radius 25
                // give 90 by 26, which matches the loop bounds of 4 to 184 and 4 to 56. Pixel
                // centres are used, hence the added 0.5, and the edge fades across one pixel.
                const float qx = std::max(std::abs(float(x) + 0.5f - 94.0f) - 65.0f, 0.0f);
                const float qy = std::max(std::abs(float(y) + 0.5f - 30.0f) - 1.0f, 0.0f);
                const float d = std::sqrt(qx * qx + qy * qy) - 25.0f;
                c.blend(x, y, band, std::clamp(0.5f - d, 0.0f, 1.0f));
            }
    }
    for (float x : {146.0f, 160.0f}) {
        c.triangle(x, 18, x, 42, x + 13, 30, rgb(0xf4f8e8));
    }
    return c;
}

// The name comes without an extension; the result is the writer's own success flag.
bool save(const std::filesystem::path& folder, const char* name, const Canvas& c) {
    const std::vector<uint8_t> px = c.bytes();
    return ToolsCommon::writeRgbaPng(folder / (std::string(name) + ".png"), c.width(), c.height(), px.data(),
                                     "storygen");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: storygen <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Story";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool ok = save(folder, "story_morgen", paintMorning());
    // Saving stands before && so that a failed picture doesn't stop the later ones, while ok still
    // remembers the failure for the exit code.
    ok = save(folder, "story_abend", paintEvening()) && ok;
    ok = save(folder, "story_burg", paintCastle()) && ok;
    ok = save(folder, "story_berge", paintMountains()) && ok;
    ok = save(folder, "story_wolke", paintCloud()) && ok;
    ok = save(folder, "story_tafel", paintPanel()) && ok;
    ok = save(folder, "story_weiter", paintSkip()) && ok;
    return ok ? 0 : 1;
}
