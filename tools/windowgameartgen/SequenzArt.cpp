// The sequence game: four singing stones on a moss bank; each lights up in
// its own colour when it sings.

#include "tools/windowgameartgen/Art.h"

#include <cmath>
#include <utility>

namespace WindowGameArt {

using namespace ToolsPaint;

namespace {

Canvas paintBank() {
    Canvas c(760, 420, rgb(0x2a3a2a));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            c.at(x, y) = mix(rgb(0x1a2a22), rgb(0x3a5a3a), fbm(float(x) * 0.01f, float(y) * 0.012f, 31, 4));
    vignette(c, 0.4f);
    return c;
}

Canvas paintStone(int colour, bool lit) {
    Canvas c(140, 140, Rgba{0, 0, 0, 0});
    if (lit)
        c.glow(70, 70, 70, rgb(colour), 0.9f);
    c.circle(70, 72, 52, rgb(0x4a4a52));
    c.circle(70, 70, 46, lit ? rgb(colour) : mix(rgb(colour), rgb(0x3a3a42), 0.7f));
    c.circle(56, 54, 14, rgb(0xffffff, lit ? 0.55f : 0.15f));
    return c;
}

} // namespace

KindArt paintSequenz() {
    KindArt art{"sequenz", "Sequenz", {}, {}};
    art.pictures.emplace_back("moos", paintBank());
    // Each stone beside its lit look, two stones to a row.
    Sheet sheet{"bogen", 4, true, {}};
    const std::pair<const char*, int> stones[] = {{"rot", 0xe04040}, {"gruen", 0x40c060}, {"blau", 0x4080e8},
                                                  {"gelb", 0xf0c830}};
    for (const auto& [name, colour] : stones) {
        sheet.cells.emplace_back(std::string("stein_") + name, paintStone(colour, false));
        sheet.cells.emplace_back(std::string("stein_") + name + "_an", paintStone(colour, true));
    }
    art.sheets.push_back(std::move(sheet));
    return art;
}

} // namespace WindowGameArt
