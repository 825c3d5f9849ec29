// pointerartgen: the pictures of the mini-games played by holding and
// dragging the mouse, painted at build time.
//   pointerartgen <output folder>
// writes Games/<Kind>/*.png and one texture file per kind, Games/<kind>.tex:
//   pusten  an autumn garden with a path, three leaves and the gust that
//           follows the pointer while blowing
//   ring    a night backdrop and a sun medallion cut into a fixed centre and
//           three rings; the colours and the golden ray run on across the
//           rings only when every ring stands upright
//   bauen   a workbench and five stone shapes made of cells cut along their
//           diagonals (the same cells the game's entry lists)

#include "tools/common/GamePictures.h"
#include "tools/common/Paint.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ToolsPaint;

constexpr float kPi = 3.14159265f;

// --- blowing -------------------------------------------------------------------

Canvas paintGarden(int w, int h) {
    Canvas c(w, h, rgb(0x3f6b2a));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float n = fbm(float(x) / 90.0f, float(y) / 90.0f, 17u);
            const float blades = noise(float(x) / 3.0f, float(y) / 9.0f, 5u);
            Rgba grass = mix(rgb(0x2f5a20), rgb(0x6a9a3a), n);
            grass = mix(grass, rgb(0x88b050), blades * 0.25f);
            c.at(x, y) = grass;
        }
    // A gravel path curving through the garden.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = float(y) / float(h);
            const float middle = float(w) * (0.5f + 0.18f * std::sin(t * kPi * 1.6f + 0.4f));
            const float half = float(w) * 0.11f;
            const float d = std::abs(float(x) - middle) - half;
            if (d < 2.0f) {
                const float g = noise(float(x) / 2.5f, float(y) / 2.5f, 9u);
                const Rgba gravel = mix(rgb(0xb8a888), rgb(0xe0d4b8), g);
                c.blend(x, y, d < -3.0f ? gravel : mix(gravel, rgb(0x6a5a40), 0.6f), std::clamp(2.0f - d, 0.0f, 1.0f));
            }
        }
    // Flower beds in the corners.
    Dice dice(23u);
    for (int i = 0; i < 140; ++i) {
        const bool left = i % 2 == 0;
        const float x = left ? dice.range(10, float(w) * 0.2f) : dice.range(float(w) * 0.8f, float(w) - 10);
        const float y = dice.range(10, float(h) - 10);
        const int hue = i % 3;
        const Rgba petal = hue == 0 ? rgb(0xe05a6a) : hue == 1 ? rgb(0xf0d050) : rgb(0xf4f0ff);
        c.circle(x, y, dice.range(3.0f, 5.0f), petal);
        c.circle(x, y, 1.6f, rgb(0xf0a030));
    }
    vignette(c, 0.35f);
    return c;
}

// A leaf: an ellipse-like blade with lobes, a stalk and veins, in its colour.
Canvas paintLeaf(int variant) {
    const int s = 96;
    Canvas c(s, s, Rgba{0, 0, 0, 0});
    const Rgba tones[3][2] = {{rgb(0xc83a1e), rgb(0x8a2010)}, {rgb(0xe88a20), rgb(0xa05410)}, {rgb(0xe8c030), rgb(0x9a7a10)}};
    const Rgba body = tones[variant][0], dark = tones[variant][1];
    const float cx = 48, cy = 50;
    // Five lobes around the middle.
    for (int k = 0; k < 5; ++k) {
        const float a = -kPi / 2.0f + (float(k) - 2.0f) * 0.62f;
        const float len = k == 2 ? 36.0f : (k == 1 || k == 3 ? 30.0f : 22.0f);
        c.ellipse(cx + std::cos(a) * len * 0.55f, cy + std::sin(a) * len * 0.55f, len * 0.55f, len * 0.28f, a, body);
    }
    c.circle(cx, cy, 15, body);
    // Stalk and veins.
    c.shape(cx - 2, cy, cx + 2, cy + 40, dark, [=](float x, float y) {
        return std::max(std::abs(x - cx) - 1.4f, std::max(cy - y, y - (cy + 38.0f)));
    });
    for (int k = 0; k < 5; ++k) {
        const float a = -kPi / 2.0f + (float(k) - 2.0f) * 0.62f;
        const float len = k == 2 ? 34.0f : (k == 1 || k == 3 ? 27.0f : 19.0f);
        const float ex = cx + std::cos(a) * len, ey = cy + std::sin(a) * len;
        for (int i = 0; i <= 24; ++i) {
            const float t = float(i) / 24.0f;
            c.blend(int(cx + (ex - cx) * t), int(cy + (ey - cy) * t), dark, 0.7f);
        }
    }
    // A little sheen.
    c.glow(cx - 10, cy - 14, 18, rgb(0xffffff), 0.18f);
    return c;
}

// The gust under the pointer: swirls of white wind, transparent between.
Canvas paintGust() {
    const int s = 64;
    Canvas c(s, s, Rgba{0, 0, 0, 0});
    for (int k = 0; k < 3; ++k) {
        const float r0 = 10.0f + float(k) * 8.0f;
        for (int i = 0; i < 220; ++i) {
            const float t = float(i) / 220.0f;
            const float a = t * kPi * 1.4f + float(k) * 2.1f;
            const float r = r0 + t * 6.0f;
            const float x = 32.0f + std::cos(a) * r, y = 32.0f + std::sin(a) * r;
            c.circle(x, y, 2.2f - t * 1.2f, rgb(0xffffff, 0.85f - t * 0.5f));
        }
    }
    c.glow(32, 32, 30, rgb(0xd8f0ff), 0.25f);
    return c;
}

// --- rings ---------------------------------------------------------------------

// Radii of the medallion's parts as shares of the whole: the fixed centre,
// then three rings. The ring entry lists the same numbers.
constexpr float kRingEdges[5] = {0.0f, 0.3f, 0.55f, 0.78f, 1.0f};

Rgba hueColour(float turn) {
    const float h = (turn - std::floor(turn)) * 6.0f;
    const float x = 1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    if (h < 1) { r = 1; g = x; }
    else if (h < 2) { r = x; g = 1; }
    else if (h < 3) { g = 1; b = x; }
    else if (h < 4) { g = x; b = 1; }
    else if (h < 5) { r = x; b = 1; }
    else { r = 1; b = x; }
    return {0.25f + 0.6f * r, 0.25f + 0.6f * g, 0.25f + 0.6f * b, 1.0f};
}

// The whole medallion at a point given relative to its middle (radius 1).
Rgba medallionAt(float u, float v) {
    const float r = std::sqrt(u * u + v * v);
    // Angle from straight up, clockwise, in turns.
    const float turn = std::atan2(u, -v) / (2.0f * kPi) + 1.0f;
    Rgba c = hueColour(turn + r * 0.15f);
    // Twelve wedges of light and shade.
    const float wedge = std::fmod(turn * 12.0f, 1.0f);
    c = mix(c, rgb(0xffffff), wedge < 0.5f ? 0.12f : 0.0f);
    // A sun in the middle.
    if (r < 0.22f)
        c = mix(rgb(0xffe070), rgb(0xf0a020), r / 0.22f);
    // The golden ray pointing up through every ring.
    const float across = std::abs(u);
    if (v < 0.0f && across < 0.05f + 0.05f * (-v))
        c = mix(c, rgb(0xffd040), smooth((0.05f + 0.05f * (-v) - across) / 0.02f));
    // Stars on the outer band.
    for (int k = 0; k < 8; ++k) {
        const float a = float(k) * kPi / 4.0f + kPi / 8.0f;
        const float dx = u - std::sin(a) * 0.89f, dy = v + std::cos(a) * 0.89f;
        if (dx * dx + dy * dy < 0.0025f)
            c = rgb(0xfff4c0);
    }
    return c;
}

// One part of the medallion: a square picture whose edge is the part's outer
// radius, holding the band between its inner and outer radius.
Canvas paintRingPart(int part, int size) {
    Canvas c(size, size, Rgba{0, 0, 0, 0});
    const float inner = kRingEdges[part], outer = kRingEdges[part + 1];
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float px = (float(x) + 0.5f - half) / half * outer, py = (float(y) + 0.5f - half) / half * outer;
            const float r = std::sqrt(px * px + py * py);
            const float pixel = outer / half;
            const float cover = std::clamp((outer - r) / pixel + 0.5f, 0.0f, 1.0f) *
                                (part == 0 ? 1.0f : std::clamp((r - inner) / pixel + 0.5f, 0.0f, 1.0f));
            if (cover <= 0.0f)
                continue;
            Rgba m = medallionAt(px, py);
            // A dark rim on both edges of the band, so the rings read as rings.
            const float rim = std::min(outer - r, part == 0 ? 1.0f : r - inner);
            if (rim < 0.025f)
                m = mix(m, rgb(0x2a1a08), 0.7f);
            m.a = cover;
            c.at(x, y) = m;
        }
    return c;
}

Canvas paintNightSky(int s) {
    Canvas c(s, s, rgb(0x101a38));
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            const float dx = float(x) / float(s) - 0.5f, dy = float(y) / float(s) - 0.5f;
            const float n = fbm(float(x) / 120.0f, float(y) / 120.0f, 41u);
            c.at(x, y) = mix(mix(rgb(0x1a2a5a), rgb(0x080c20), std::sqrt(dx * dx + dy * dy) * 1.6f), rgb(0x3a3070),
                             n * 0.3f);
        }
    Dice dice(77u);
    for (int i = 0; i < 160; ++i)
        c.circle(dice.range(0, float(s)), dice.range(0, float(s)), dice.range(0.6f, 1.6f), rgb(0xffffff, 0.8f));
    return c;
}

// --- building ------------------------------------------------------------------

constexpr int kCell = 64;

struct Shape {
    int width, height;
    std::vector<int> cells; // masks row by row: 1 top, 2 right, 4 bottom, 8 left
    int colour;
};

// The five stones; the building entry lists the same cells.
const Shape kShapes[5] = {
    {2, 2, {15, 15, 15, 9}, 0xb86a3a},
    {2, 1, {6, 15}, 0x4a7ab0},
    {2, 2, {15, 15, 0, 3}, 0x5a9a4a},
    {2, 2, {0, 12, 15, 15}, 0xc0a040},
    {2, 1, {15, 15}, 0x8a5aa0},
};

// Whether a point of a cell (0..1 each way) lies in one of the mask's triangles.
bool inMask(int mask, float u, float v) {
    const bool belowMain = v > u;          // below the diagonal from top-left to bottom-right
    const bool belowAnti = v > 1.0f - u;   // below the diagonal from top-right to bottom-left
    const int triangle = !belowMain && !belowAnti ? 1 : (!belowMain && belowAnti ? 2 : (belowMain && belowAnti ? 4 : 8));
    return (mask & triangle) != 0;
}

Canvas paintShape(const Shape& shape) {
    Canvas c(shape.width * kCell, shape.height * kCell, Rgba{0, 0, 0, 0});
    const Rgba base = rgb(shape.colour);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const int col = x / kCell, row = y / kCell;
            const float u = (float(x % kCell) + 0.5f) / float(kCell), v = (float(y % kCell) + 0.5f) / float(kCell);
            const int mask = shape.cells[size_t(row * shape.width + col)];
            if (!inMask(mask, u, v))
                continue;
            // Stone grain, and a bevel along edges that face away from the shape.
            const float n = fbm(float(x) / 14.0f, float(y) / 14.0f, uint32_t(shape.colour));
            Rgba p = mix(base, mix(base, rgb(0xffffff), 0.35f), n * 0.6f);
            bool edge = false;
            for (int k = 0; k < 4 && !edge; ++k) {
                const int ox = k == 0 ? 3 : (k == 1 ? -3 : 0), oy = k == 2 ? 3 : (k == 3 ? -3 : 0);
                const int nx = x + ox, ny = y + oy;
                if (nx < 0 || ny < 0 || nx >= c.width() || ny >= c.height()) {
                    edge = true;
                    break;
                }
                const int ncol = nx / kCell, nrow = ny / kCell;
                const float nu = (float(nx % kCell) + 0.5f) / float(kCell), nv = (float(ny % kCell) + 0.5f) / float(kCell);
                edge = !inMask(shape.cells[size_t(nrow * shape.width + ncol)], nu, nv);
            }
            if (edge)
                p = mix(p, rgb(0x201408), 0.55f);
            c.at(x, y) = p;
        }
    return c;
}

Canvas paintWorkbench(int w, int h) {
    Canvas c(w, h, rgb(0x7a5230));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int plank = y / 75;
            const float grain = fbm(float(x) / 160.0f, float(y) / 9.0f + float(plank) * 7.0f, 61u);
            Rgba wood = mix(rgb(0x6a4424), rgb(0xa87848), grain);
            if (y % 75 < 2)
                wood = mix(wood, rgb(0x2a1808), 0.7f);
            c.at(x, y) = wood;
        }
    // The stone slab in the middle on which the shapes are laid (the grid's place).
    c.roundRect(float(w) * 0.25f - 10, float(h) * 0.25f - 10, float(w) * 0.75f + 10, float(h) * 0.75f + 10, 8,
                rgb(0x3a3632));
    c.roundRect(float(w) * 0.25f - 4, float(h) * 0.25f - 4, float(w) * 0.75f + 4, float(h) * 0.75f + 4, 6,
                rgb(0xa8a49a));
    vignette(c, 0.3f);
    return c;
}

// --- output --------------------------------------------------------------------

using Picture = ToolsCommon::GamePicture;

bool writeKind(const std::filesystem::path& out, const std::string& folder, const std::string& kind,
               const std::vector<Picture>& pictures) {
    return ToolsCommon::writeGamePictures(out, folder, kind, pictures, "pointerartgen");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pointerartgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];

    std::vector<Picture> blowing = {{"garten", paintGarden(800, 600)},
                                    {"blatt_rot", paintLeaf(0)},
                                    {"blatt_orange", paintLeaf(1)},
                                    {"blatt_gelb", paintLeaf(2)},
                                    {"wind", paintGust()}};

    std::vector<Picture> rings = {{"nacht", paintNightSky(512)},
                                  {"sonne", paintRingPart(0, 160)},
                                  {"ring_1", paintRingPart(1, 288)},
                                  {"ring_2", paintRingPart(2, 400)},
                                  {"ring_3", paintRingPart(3, 512)}};

    std::vector<Picture> building = {{"werkbank", paintWorkbench(800, 600)}};
    for (int i = 0; i < 5; ++i)
        building.push_back({"stein_" + std::to_string(i + 1), paintShape(kShapes[i])});

    const bool ok = writeKind(out, "Pusten", "pusten", blowing) && writeKind(out, "Ring", "ring", rings) &&
                    writeKind(out, "Bauen", "bauen", building);
    return ok ? 0 : 1;
}
