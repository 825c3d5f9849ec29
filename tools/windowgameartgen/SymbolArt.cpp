// The right-symbol game's guild coat of arms (key, crown and sword on a
// shield) with six symbols to tick, and the right-path game's map: three
// winding paths from the meadow, only one of which reaches the castle.

#include "tools/windowgameartgen/Art.h"

#include <cmath>
#include <utility>

namespace WindowGameArt {

using namespace ToolsPaint;

namespace {

// The five parts share the anchor (x, y) and the unit s, so the whole figure moves and scales
// together. The bow is a ring around (x, y - 34s): the distance from its 20s centre line less 7s
// is negative from radius 13s to 27s, which leaves the hole open.
void key(Canvas& c, float x, float y, float s, const Rgba& col) {
    c.shape(x - 30 * s, y - 60 * s, x + 30 * s, y, col, [=](float px, float py) {
        return std::abs(std::sqrt((px - x) * (px - x) + (py - (y - 34 * s)) * (py - (y - 34 * s))) - 20 * s) - 7 * s;
    });
    c.roundRect(x - 5 * s, y - 16 * s, x + 5 * s, y + 56 * s, 3 * s, col);
    c.roundRect(x + 4 * s, y + 30 * s, x + 22 * s, y + 38 * s, 2 * s, col);
    c.roundRect(x + 4 * s, y + 44 * s, x + 18 * s, y + 52 * s, 2 * s, col);
}

// The three points stand 34s apart on bases 32s wide. Their bases start at y + 8s, 2s below the
// band's top edge, so no seam shows between them; the balls cover the tips.
void crown(Canvas& c, float x, float y, float s, const Rgba& col) {
    c.roundRect(x - 44 * s, y + 6 * s, x + 44 * s, y + 34 * s, 4 * s, col);
    for (int k = -1; k <= 1; ++k) {
        const float px = x + float(k) * 34 * s;
        c.triangle(px - 16 * s, y + 8 * s, px + 16 * s, y + 8 * s, px, y - 36 * s, col);
        c.circle(px, y - 38 * s, 6 * s, col);
    }
}

// The figure reaches from y - 74s to y + 74s, the tallest of the six signs, so it limits the scale
// a canvas can take.
void sword(Canvas& c, float x, float y, float s, const Rgba& col) {
    c.roundRect(x - 6 * s, y - 60 * s, x + 6 * s, y + 30 * s, 2 * s, col);
    c.triangle(x - 6 * s, y - 60 * s, x + 6 * s, y - 60 * s, x, y - 74 * s, col);
    c.roundRect(x - 30 * s, y + 28 * s, x + 30 * s, y + 38 * s, 4 * s, col);
    c.roundRect(x - 5 * s, y + 38 * s, x + 5 * s, y + 62 * s, 2 * s, col);
    c.circle(x, y + 66 * s, 8 * s, col);
}

void cup(Canvas& c, float x, float y, float s, const Rgba& col) {
    c.shape(x - 40 * s, y - 50 * s, x + 40 * s, y + 10 * s, col, [=](float px, float py) {
        // The larger of the two values keeps the overlap of disc and half plane: a disc of radius
        // 40s cut flat at y - 50s leaves a bowl that is open at the top. The stem starts 2s above
        // the bowl's lowest point at y - 10s, so the two join.
        return std::max(std::sqrt((px - x) * (px - x) + (py - (y - 50 * s)) * (py - (y - 50 * s))) - 40 * s,
                        (y - 50 * s) - py);
    });
    c.roundRect(x - 5 * s, y - 12 * s, x + 5 * s, y + 40 * s, 2 * s, col);
    c.roundRect(x - 28 * s, y + 38 * s, x + 28 * s, y + 50 * s, 5 * s, col);
}

void horseshoe(Canvas& c, float x, float y, float s, const Rgba& col) {
    c.shape(x - 50 * s, y - 50 * s, x + 50 * s, y + 56 * s, col, [=](float px, float py) {
        // The ring covers radius 25s to 47s, the same span as the straight legs below, so arch and
        // legs meet flush. The cut at y + 20s opens the bottom.
        const float ring = std::abs(std::sqrt((px - x) * (px - x) + (py - y) * (py - y)) - 36 * s) - 11 * s;
        return std::max(ring, (py - y) - 20 * s);
    });
    c.roundRect(x - 47 * s, y, x - 25 * s, y + 52 * s, 4 * s, col);
    c.roundRect(x + 25 * s, y, x + 47 * s, y + 52 * s, 4 * s, col);
}

void bell(Canvas& c, float x, float y, float s, const Rgba& col) {
    c.shape(x - 46 * s, y - 50 * s, x + 46 * s, y + 40 * s, col, [=](float px, float py) {
        // t runs from 0 at the top to 1 at the rim and is clamped because the box reaches past
        // both. Squaring it keeps the sides steep and flares them near the rim: the half width is
        // 22s at the top, 27.5s halfway and 44s at the rim.
        const float t = std::clamp((py - (y - 46 * s)) / (84 * s), 0.0f, 1.0f);
        const float half = (22 + 22 * t * t) * s;
        return std::max(std::abs(px - x) - half, std::max((y - 46 * s) - py, py - (y + 38 * s)));
    });
    c.circle(x, y - 50 * s, 10 * s, col);
    c.circle(x, y + 48 * s, 10 * s, col);
}

using Painter = void (*)(Canvas&, float, float, float, const Rgba&);

Canvas paintWall() {
    Canvas c(760, 520, rgb(0x5a5248));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Courses are 48 texels high and bricks 96 wide, with 3 texels of mortar. Odd courses
            // shift by half a brick: x = 48 is a joint at y = 60 (course 1, 96 % 96 = 0) but not
            // at y = 10 (course 0).
            const bool joint = (y % 48) < 3 || ((x + (y / 48 % 2) * 48) % 96) < 3;
            c.at(x, y) = joint ? rgb(0x3a342e) : mix(rgb(0x6a6258), rgb(0x7e766a), fbm(float(x) * 0.03f, float(y) * 0.03f, 5, 3));
        }
    // The guild's shield on the left: blue, with key, crown and sword in gold.
    c.shape(20, 60, 240, 340, rgb(0x2a4a9a), [](float x, float y) {
        const float top = std::max(std::abs(x - 130) - 100, std::max(70 - y, y - 220));
        const float tip = std::sqrt((x - 130) * (x - 130) / 1.0f + (y - 220) * (y - 220)) - 100;
        // The smaller value joins both parts: a block from y = 70 to 220 and the lower half of a
        // disc of radius 100 below it. At (130, 300) the block gives 80 and the tip max(-20, -80)
        // = -20, so the point lies inside.
        return std::min(top, std::max(tip, 220 - y));
    });
    const Rgba gold = rgb(0xf0c040);
    crown(c, 130, 120, 0.8f, gold);
    key(c, 85, 210, 0.8f, gold);
    sword(c, 175, 210, 0.8f, gold);
    vignette(c, 0.25f);
    return c;
}

// The ground is written texel by texel with at(), which replaces what was there, so the sign has
// to be painted after it.
Canvas paintSymbol(Painter p) {
    Canvas c(160, 160, rgb(0xe8dcb8));
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            c.at(x, y) = mix(rgb(0xe8dcb8), rgb(0xc8b488), fbm(float(x) * 0.05f, float(y) * 0.05f, 7, 3) * 0.6f);
    p(c, 80, 84, 0.9f, rgb(0x3a2a1a));
    return c;
}

Canvas paintTickBox(bool ticked) {
    Canvas c(48, 48, Rgba{0, 0, 0, 0});
    c.roundRect(2, 2, 46, 46, 6, rgb(0x3a2a1a));
    c.roundRect(6, 6, 42, 42, 4, rgb(0xfff6e0));
    if (ticked) {
        c.shape(8, 8, 44, 44, rgb(0x2a8a3a), [](float x, float y) {
            // Distance to a line segment: t is the nearest point along it, clamped to the ends so
            // the stroke gets round caps. The two ends must differ, or the division is by zero.
            auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
                const float dx = bx - ax, dy = by - ay;
                const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                return std::hypot(px - ax - t * dx, py - ay - t * dy);
            };
            // Two segments meeting at (21, 34) form the tick; subtracting 4 makes the stroke 8
            // texels wide. At (21, 38) both distances are 4, so that point lies just on the edge.
            return std::min(seg(x, y, 12, 24, 21, 34), seg(x, y, 21, 34, 38, 12)) - 4.0f;
        });
    }
    return c;
}

// The map: meadow at the bottom, three paths winding up and crossing;
// the middle one reaches the castle, the others end at a lake and a cave.
Canvas paintMap() {
    Canvas c(760, 440, rgb(0x6a9a4a));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            c.at(x, y) = mix(rgb(0x5a8a3a), rgb(0x8ab85a), fbm(float(x) * 0.01f, float(y) * 0.01f, 13, 4));
    Dice dice(5);
    for (int i = 0; i < 40; ++i) {
        // x and y are drawn in separate declarators, which fixes their order. Drawn inside one
        // argument list, their order would be up to the compiler and the woods could differ
        // between builds.
        const float x = dice.range(20, 740), y = dice.range(60, 330);
        c.circle(x, y, dice.range(10, 18), rgb(0x2a5a2a));
        c.circle(x - 4, y - 4, dice.range(5, 9), rgb(0x3a7a3a));
    }
    // Ends: castle top left, lake top middle, cave top right.
    c.roundRect(90, 10, 210, 70, 4, rgb(0x8a8a9a));
    c.roundRect(80, 0, 110, 70, 3, rgb(0x9a9aaa));
    c.roundRect(190, 0, 220, 70, 3, rgb(0x9a9aaa));
    c.roundRect(135, 35, 165, 70, 12, rgb(0x2a2430));
    c.ellipse(380, 38, 90, 30, 0.0f, rgb(0x3a6ab8));
    c.ellipse(370, 32, 50, 10, 0.0f, rgb(0x8ab0e8, 0.6f));
    c.ellipse(620, 40, 80, 40, 0.0f, rgb(0x6a625a));
    c.ellipse(620, 52, 34, 24, 0.0f, rgb(0x1a1614));
    // Paths from the starts at the bottom to the ends at the top.
    const float starts[3] = {150, 380, 610};
    // Paired with starts by index: 150 leads to the lake at 380, 380 to the castle at 150, and 610
    // to the cave at 620. Moving a painted goal means moving its entry here too.
    const float ends[3] = {380, 150, 620};
    for (int p = 0; p < 3; ++p)
        for (int s = 0; s <= 400; ++s) {
            const float t = float(s) / 400.0f;
            // The last sine is zero at t = 0 and practically zero at t = 1, so the sway fades out
            // at both ends and the path still meets its goal. The phase p * 2 gives the three
            // paths different bends; halfway along path 1 the sway is 50 * sin(6.5), about 11
            // texels.
            const float x = starts[p] + (ends[p] - starts[p]) * smooth(t) + 50.0f * std::sin(t * 9.0f + float(p) * 2.0f) * std::sin(t * 3.14159f);
            const float y = 420.0f - 340.0f * t;
            // A step climbs 0.85 texels, far less than the radius of 10, so the discs merge into
            // an unbroken ribbon. The last one, at y = 80, just touches the castle's foot at y =
            // 70.
            c.circle(x, y, 10, rgb(0xc8a870));
        }
    vignette(c, 0.2f);
    return c;
}

} // namespace

KindArt paintRichtigesSymbol() {
    KindArt art{"symbol", "Symbol", {}, {}};
    art.pictures.emplace_back("wappenwand", paintWall());
    // The six signs, then the tick boxes (the right path's too).
    Sheet sheet{"bogen", 4, true, {}};
    // The order here is the order on the sheet: with four columns the first row holds key, crown,
    // sword and cup, the second horseshoe, bell and both tick boxes.
    const std::pair<const char*, Painter> symbols[] = {{"schluessel", key}, {"krone", crown},   {"schwert", sword},
                                                        {"kelch", cup},      {"hufeisen", horseshoe}, {"glocke", bell}};
    for (const auto& [name, painter] : symbols)
        sheet.cells.emplace_back(name, paintSymbol(painter));
    sheet.cells.emplace_back("haken_aus", paintTickBox(false));
    sheet.cells.emplace_back("haken_an", paintTickBox(true));
    art.sheets.push_back(std::move(sheet));
    return art;
}

// The click-the-objects game's forms: the six signs in gold on clear ground,
// three to a row in slots of 132 texels; data\Games\windowgames.ani cuts
// its frames there.
KindArt paintObjekte() {
    KindArt art{"objekte", "Objekte", {}, {}};
    Sheet sheet{"formen", 3, false, {}};
    // The sheet is unlisted, so its frames are found by position and reordering these entries
    // would swap pictures. The bell, sixth, sits in the slot at (264, 132), and its picture starts
    // 2 texels further in.
    const std::pair<const char*, Painter> forms[] = {{"schluessel", key}, {"krone", crown},   {"schwert", sword},
                                                      {"kelch", cup},      {"hufeisen", horseshoe}, {"glocke", bell}};
    for (const auto& [name, painter] : forms) {
        Canvas c(128, 128, Rgba{0, 0, 0, 0});
        // At 0.8 the sword reaches 59.2 texels up and down from y = 66, from 6.8 to 125.2, and
        // fits the 128 texel cell. At the 0.9 used for the paper signs it would be cut off.
        painter(c, 64, 66, 0.8f, rgb(0xd8a830));
        sheet.cells.emplace_back(name, c);
    }
    art.sheets.push_back(std::move(sheet));
    Canvas field(800, 500, rgb(0xe8dcb8));
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 800; ++x)
            field.at(x, y) = mix(rgb(0xf0e6c8), rgb(0xd8c8a0), fbm(float(x) * 0.01f, float(y) * 0.01f, 21, 4));
    vignette(field, 0.2f);
    art.pictures.emplace_back("feld", field);
    return art;
}

KindArt paintRichtigerPfad() {
    KindArt art{"pfad", "Pfad", {}, {}};
    art.pictures.emplace_back("karte", paintMap());
    return art;
}

} // namespace WindowGameArt
