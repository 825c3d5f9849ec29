// The assignment game's harvest: a wooden table, three baskets (fruit,
// vegetables, mushrooms) and the produce to sort into them.

#include "tools/windowgameartgen/Art.h"

#include <cmath>
#include <utility>

namespace WindowGameArt {

using namespace ToolsPaint;

namespace {

Canvas paintTable() {
    Canvas c(760, 520, rgb(0x6a4a30));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const float grain = fbm(float(x) * 0.004f, float(y) * 0.05f, 3, 4);
            c.at(x, y) = mix(rgb(0x5a3c26), rgb(0x8a6442), grain);
            if (y % 104 < 3)
                c.at(x, y) = rgb(0x3a2616);
        }
    vignette(c, 0.3f);
    return c;
}

// A wicker basket seen from the front, its rim open at the top.
Canvas paintBasket(int tint) {
    Canvas c(220, 200, Rgba{0, 0, 0, 0});
    c.ellipse(110, 70, 100, 28, 0.0f, rgb(0x2a1a0e));
    c.shape(8, 66, 212, 196, rgb(tint), [](float x, float y) {
        const float half = 102.0f - (y - 70.0f) * 0.12f;
        return std::max(std::abs(x - 110.0f) - half, std::max(70.0f - y, y - 192.0f));
    });
    for (int row = 0; row < 8; ++row)
        for (int k = 0; k < 12; ++k) {
            const float y = 80.0f + float(row) * 14.0f;
            const float x = 22.0f + float(k) * 16.0f + float(row % 2) * 8.0f;
            c.ellipse(x, y, 7, 4, 0.3f, rgb(0xffffff, 0.18f));
        }
    c.ellipse(110, 70, 104, 12, 0.0f, rgb(0xc89858));
    c.ellipse(110, 70, 94, 8, 0.0f, rgb(0x2a1a0e));
    return c;
}

Canvas piece() {
    return Canvas(96, 96, Rgba{0, 0, 0, 0});
}

Canvas paintApple() {
    Canvas c = piece();
    c.circle(40, 54, 30, rgb(0xc8262a));
    c.circle(58, 54, 30, rgb(0xd83a30));
    c.circle(36, 44, 8, rgb(0xffffff, 0.35f));
    c.roundRect(46, 14, 51, 30, 2, rgb(0x5a3a1a));
    c.ellipse(62, 20, 12, 6, -0.5f, rgb(0x3a9a3a));
    return c;
}

Canvas paintPear() {
    Canvas c = piece();
    c.circle(48, 64, 26, rgb(0xb8c83a));
    c.circle(48, 36, 15, rgb(0xb8c83a));
    c.circle(40, 56, 6, rgb(0xffffff, 0.3f));
    c.roundRect(46, 10, 50, 24, 2, rgb(0x5a3a1a));
    return c;
}

Canvas paintCarrot() {
    Canvas c = piece();
    c.triangle(30, 28, 66, 28, 48, 92, rgb(0xf07a1a));
    for (int i = 0; i < 4; ++i)
        c.roundRect(36 + float(i) * 2, 40 + float(i) * 12, 60 - float(i) * 3, 42 + float(i) * 12, 1,
                    rgb(0xb84a0a, 0.7f));
    c.ellipse(40, 18, 6, 14, -0.4f, rgb(0x3aa83a));
    c.ellipse(56, 18, 6, 14, 0.4f, rgb(0x3aa83a));
    c.ellipse(48, 14, 5, 14, 0.0f, rgb(0x4ab84a));
    return c;
}

Canvas paintTurnip() {
    Canvas c = piece();
    c.circle(48, 58, 28, rgb(0xf2eee0));
    c.shape(20, 30, 76, 62, rgb(0x9a3a9a), [](float x, float y) {
        return std::max(std::sqrt((x - 48) * (x - 48) + (y - 58) * (y - 58)) - 28.0f, y - 50.0f);
    });
    c.triangle(44, 84, 52, 84, 48, 95, rgb(0xe2dcc8));
    c.ellipse(42, 18, 6, 14, -0.3f, rgb(0x3aa83a));
    c.ellipse(54, 18, 6, 14, 0.3f, rgb(0x3aa83a));
    return c;
}

Canvas paintMushroom(bool red) {
    Canvas c = piece();
    c.roundRect(38, 44, 58, 88, 8, rgb(0xf0e6d0));
    c.shape(8, 12, 88, 56, rgb(red ? 0xd02a20 : 0x9a6a3a), [](float x, float y) {
        return std::max(std::sqrt((x - 48) * (x - 48) / 1.6f + (y - 52) * (y - 52)) - 34.0f, y - 52.0f);
    });
    if (red)
        for (const auto& [x, y] : {std::pair{30.0f, 38.0f}, {50.0f, 28.0f}, {66.0f, 40.0f}, {44.0f, 44.0f}})
            c.circle(x, y, 5, rgb(0xffffff));
    return c;
}

} // namespace

KindArt paintZuordnen() {
    KindArt art{"zuordnen", "Zuordnen", {}, {}};
    art.pictures.emplace_back("tisch", paintTable());
    // The baskets in the first row, the produce in two rows below them.
    Sheet sheet{"bogen", 3, true, {}};
    sheet.cells.emplace_back("korb_obst", paintBasket(0xa87838));
    sheet.cells.emplace_back("korb_gemuese", paintBasket(0x8a7a3a));
    sheet.cells.emplace_back("korb_pilze", paintBasket(0x9a6a4a));
    sheet.cells.emplace_back("apfel", paintApple());
    sheet.cells.emplace_back("birne", paintPear());
    sheet.cells.emplace_back("moehre", paintCarrot());
    sheet.cells.emplace_back("ruebe", paintTurnip());
    sheet.cells.emplace_back("fliegenpilz", paintMushroom(true));
    sheet.cells.emplace_back("steinpilz", paintMushroom(false));
    art.sheets.push_back(std::move(sheet));
    return art;
}

} // namespace WindowGameArt
