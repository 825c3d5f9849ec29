// The target-drop game's workshop wall: a pegboard with the painted outlines
// of four tools, and the tools that hang on them.

#include "tools/windowgameartgen/Art.h"

#include <cmath>
#include <utility>

namespace WindowGameArt {

using namespace ToolsPaint;

namespace {

constexpr int kToolW = 140, kToolH = 260;

Canvas paintBoard() {
    Canvas c(760, 520, rgb(0xb08a5a));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            c.at(x, y) = mix(rgb(0xa07a4a), rgb(0xc49a68), fbm(float(x) * 0.01f, float(y) * 0.01f, 9, 4));
    for (int y = 16; y < c.height(); y += 32)
        for (int x = 16; x < c.width(); x += 32)
            c.circle(float(x), float(y), 3.5f, rgb(0x4a3420));
    // The shelf edge between the wall and the bench below.
    c.roundRect(0, 318, 760, 330, 2, rgb(0x5a3c22));
    vignette(c, 0.25f);
    return c;
}

// Each tool in its colours, or as a flat outline in one colour.
Canvas paintTool(int which, bool outline) {
    Canvas c(kToolW, kToolH, Rgba{0, 0, 0, 0});
    const Rgba shade = rgb(0x2a1e14, 0.55f);
    auto col = [&](int hex) { return outline ? shade : rgb(hex); };
    switch (which) {
    case 0: // hammer
        c.roundRect(62, 60, 78, 250, 6, col(0x9a6a3a));
        c.roundRect(20, 20, 120, 64, 8, col(0x6a6e78));
        if (!outline)
            c.roundRect(24, 24, 116, 34, 4, rgb(0xa0a6b0));
        break;
    case 1: // screwdriver
        c.roundRect(54, 10, 86, 110, 12, col(0xd83a2a));
        c.roundRect(66, 110, 74, 232, 2, col(0x9aa0aa));
        c.triangle(64, 232, 76, 232, 70, 252, col(0x9aa0aa));
        if (!outline)
            c.roundRect(60, 20, 66, 100, 3, rgb(0xffffff, 0.3f));
        break;
    case 2: // wrench
        c.roundRect(58, 60, 82, 220, 8, col(0x8a909a));
        c.circle(70, 44, 34, col(0x8a909a));
        c.circle(70, 232, 24, col(0x8a909a));
        if (!outline) {
            c.roundRect(60, 8, 80, 44, 3, Rgba{0, 0, 0, 0});
            for (int y = 8; y < 44; ++y)
                for (int x = 60; x < 80; ++x)
                    c.at(x, y) = Rgba{0, 0, 0, 0};
            c.circle(70, 232, 10, rgb(0x5a606a));
        }
        break;
    default: // saw
        c.roundRect(30, 10, 110, 80, 14, col(0x3a7a4a));
        if (!outline)
            c.roundRect(50, 28, 90, 56, 10, Rgba{0, 0, 0, 0});
        c.triangle(40, 78, 100, 78, 70, 252, col(0xb8bec8));
        c.triangle(40, 78, 100, 78, 100, 240, col(0xb8bec8));
        if (!outline)
            for (int k = 0; k < 12; ++k) {
                const float y = 90.0f + float(k) * 13.0f;
                const float x = 100.0f;
                c.triangle(x - 2, y, x - 2, y + 12, x + 6, y + 6, rgb(0x8a909a));
            }
        break;
    }
    return c;
}

} // namespace

KindArt paintZuordnen2() {
    KindArt art{"zuordnen2", "Zuordnen2", {}, {}};
    art.pictures.emplace_back("wand", paintBoard());
    // Each tool beside its outline, two tools to a row.
    Sheet sheet{"bogen", 4, true, {}};
    const char* names[] = {"hammer", "schraubendreher", "schluessel", "saege"};
    for (int i = 0; i < 4; ++i) {
        sheet.cells.emplace_back(std::string("umriss_") + names[i], paintTool(i, true));
        sheet.cells.emplace_back(names[i], paintTool(i, false));
    }
    art.sheets.push_back(std::move(sheet));
    return art;
}

} // namespace WindowGameArt
