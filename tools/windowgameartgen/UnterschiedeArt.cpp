// The differences game: a farm scene painted twice side by side; the right
// copy gets five changed details, each also painted alone (the shape a
// player clicks) and with a red ring once found.

#include "tools/windowgameartgen/Art.h"

#include <cmath>
#include <utility>

namespace WindowGameArt {

using namespace ToolsPaint;

namespace {

constexpr int kPicW = 500, kPicH = 400;

Canvas paintScene() {
    Canvas c(kPicW, kPicH, rgb(0x8ac0e8));
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x)
            c.at(x, y) = mix(rgb(0x6aa8e0), rgb(0xc8e4f4), float(y) / 240.0f);
    for (int x = 0; x < kPicW; ++x) {
        const float h = 240.0f + 20.0f * std::sin(float(x) * 0.02f);
        for (int y = int(h); y < kPicH; ++y)
            c.at(x, y) = mix(rgb(0x5aa040), rgb(0x3a7a2a), float(y - int(h)) / 160.0f);
    }
    // The tree on the left.
    c.roundRect(76, 170, 100, 300, 4, rgb(0x6a4a2a));
    c.circle(88, 160, 62, rgb(0x2a7a2a));
    c.circle(60, 190, 36, rgb(0x2a7a2a));
    c.circle(118, 190, 36, rgb(0x2a7a2a));
    // The house on the right.
    c.roundRect(270, 220, 440, 330, 2, rgb(0xd8c8a8));
    c.triangle(255, 222, 455, 222, 355, 150, rgb(0xa83a2a));
    c.roundRect(340, 270, 370, 330, 2, rgb(0x6a4a2a));
    c.roundRect(290, 245, 325, 280, 2, rgb(0x6a9ac8));
    c.roundRect(390, 245, 425, 280, 2, rgb(0x6a9ac8));
    // Clouds.
    for (const auto& [x, y] : {std::pair{180.0f, 60.0f}, {300.0f, 90.0f}}) {
        c.circle(x, y, 22, rgb(0xffffff, 0.9f));
        c.circle(x + 24, y + 4, 18, rgb(0xffffff, 0.9f));
        c.circle(x - 22, y + 6, 16, rgb(0xffffff, 0.9f));
    }
    return c;
}

struct Detail {
    const char* name;
    int x, y, w, h; // in the picture
};

// The details the right copy changes, in picture pixels.
const Detail kDetails[] = {
    {"sonne", 400, 20, 80, 80},
    {"vogel", 130, 40, 60, 40},
    {"blume", 160, 320, 40, 60},
    {"fenster", 385, 240, 45, 45},
    {"apfel", 110, 150, 34, 34},
};

void paintDetail(Canvas& c, int which, float ox, float oy) {
    switch (which) {
    case 0:
        c.circle(ox + 40, oy + 40, 26, rgb(0xffd040));
        for (int k = 0; k < 8; ++k) {
            const float a = float(k) * 0.785398f;
            c.circle(ox + 40 + std::cos(a) * 34, oy + 40 + std::sin(a) * 34, 5, rgb(0xffc030));
        }
        break;
    case 1:
        c.ellipse(ox + 30, oy + 22, 16, 9, 0.0f, rgb(0x2a2a3a));
        c.triangle(ox + 6, oy + 6, ox + 28, oy + 20, ox + 20, oy + 26, rgb(0x2a2a3a));
        c.triangle(ox + 54, oy + 6, ox + 32, oy + 20, ox + 40, oy + 26, rgb(0x2a2a3a));
        break;
    case 2:
        c.roundRect(ox + 18, oy + 24, ox + 22, oy + 60, 2, rgb(0x2a6a2a));
        for (int k = 0; k < 5; ++k) {
            const float a = float(k) * 1.2566f;
            c.circle(ox + 20 + std::cos(a) * 10, oy + 18 + std::sin(a) * 10, 8, rgb(0xe83a8a));
        }
        c.circle(ox + 20, oy + 18, 6, rgb(0xffe040));
        break;
    case 3:
        c.roundRect(ox, oy, ox + 45, oy + 45, 2, rgb(0xf0c040));
        c.roundRect(ox + 20, oy, ox + 25, oy + 45, 1, rgb(0x6a4a2a));
        c.roundRect(ox, oy + 20, ox + 45, oy + 25, 1, rgb(0x6a4a2a));
        break;
    default:
        c.circle(ox + 17, oy + 18, 14, rgb(0xd82a2a));
        c.roundRect(ox + 16, oy + 1, ox + 19, oy + 8, 1, rgb(0x5a3a1a));
        break;
    }
}

} // namespace

KindArt paintUnterschiede() {
    KindArt art{"unterschiede", "Unterschiede", {}, {}};
    const Canvas scene = paintScene();
    Canvas both(kPicW * 2, kPicH, Rgba{0, 0, 0, 0});
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x) {
            both.at(x, y) = scene.get(x, y);
            both.at(x + kPicW, y) = scene.get(x, y);
        }
    art.pictures.emplace_back("bilder", both);
    // The details alone in the first row, ringed as found in the second, in
    // slots of 108 texels; data\Games\windowgames.ani cuts its frames there.
    Sheet sheet{"details", 5, false, {}};
    Pictures found;
    for (int i = 0; i < 5; ++i) {
        const Detail& d = kDetails[i];
        Canvas alone(d.w, d.h, Rgba{0, 0, 0, 0});
        paintDetail(alone, i, 0, 0);
        Canvas ringed(d.w + 24, d.h + 24, Rgba{0, 0, 0, 0});
        paintDetail(ringed, i, 12, 12);
        // The ring fits its cell: round in a square one, an oval in a wide or
        // a tall one, never cut by the cell's edge.
        const float cx = float(d.w + 24) * 0.5f, cy = float(d.h + 24) * 0.5f;
        const float rx = cx - 4.0f, ry = cy - 4.0f;
        ringed.shape(0, 0, float(d.w + 24), float(d.h + 24), rgb(0xe02020), [=](float x, float y) {
            // The distance to the oval: its level divided by the level's slope.
            const float u = (x - cx) / rx, v = (y - cy) / ry;
            const float level = std::sqrt(u * u + v * v);
            const float slope = std::sqrt((u / rx) * (u / rx) + (v / ry) * (v / ry)) / std::max(level, 1e-4f);
            return std::abs((level - 1.0f) / std::max(slope, 1e-4f)) - 2.5f;
        });
        sheet.cells.emplace_back(d.name, alone);
        found.emplace_back(std::string(d.name) + "_gefunden", ringed);
    }
    for (auto& cell : found)
        sheet.cells.push_back(std::move(cell));
    art.sheets.push_back(std::move(sheet));
    return art;
}

} // namespace WindowGameArt
