// cardgen: the card sets and the table background, drawn at build time.
//   cardgen <output folder> <sans bold font> <serif bold font>
// writes, below the output folder (which mirrors data\):
//   Karten\<Set>\*.png and Karten\<Set>.dat   three card sets with every picture a card set looks up
//   Hintergrund\Filz.png and Hintergrund\Filz.dat   the green felt of the table
//   Hintergrund\Nacht.png and Hintergrund\Nacht.dat  the night-blue cloth of the mountain levels
// Shapes are signed distance functions filled with one pixel of anti-aliasing;
// indices and monograms are FreeType glyphs.

#include "tools/common/PngWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265f;
// Many offsets below are fixed pixel values that fit a 176 x 256 card (padlocks, crowns, the
// joker's hat), while others are fractions of the width or height. A new card size scales only the
// fractions, so the fixed values have to be adjusted with it.
constexpr int kCardW = 176;
constexpr int kCardH = 256;

// ---------------------------------------------------------------------------
// Colours and the canvas (premultiplied float RGBA)

struct Rgba {
    // Straight colour, not premultiplied: r, g and b stay independent of a until Canvas::blend
    // multiplies them. The default is opaque black.
    float r = 0, g = 0, b = 0, a = 1;
};

// Takes 0xRRGGBB with the alpha passed apart. 0xC8141E gives 200/255, 20/255 and 30/255, about
// 0.78, 0.08 and 0.12.
Rgba rgb(uint32_t hex, float a = 1.0f) {
    return {float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f,
            a};
}

// t = 0 gives x and t = 1 gives y. t is not clamped, so callers clamp it themselves where running
// past either colour would matter; the body gradient in lockMark does run slightly past.
Rgba mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Factors above 1 lighten, and each channel stops at 1, so a strong factor shifts a bright colour
// towards white. Alpha is left alone.
Rgba shade(const Rgba& c, float f) {
    return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a};
}

// Premultiplied storage lets draw() lay one canvas over another with a single multiply and add per
// channel. The price is that writePng has to divide the alpha out again.
struct Canvas {
    int w = 0, h = 0;
    std::vector<float> px; // premultiplied r, g, b, a

    // All zeros is fully transparent, so marks and overlays need no clearing, and whatever is not
    // painted stays see-through in the PNG.
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 0.0f) {}

    // Source-over with the colour at the given coverage.
    void blend(int x, int y, const Rgba& c, float coverage) {
        // Pixels off the canvas are dropped silently, which lets text and shapes run over the
        // border without clipping of their own.
        if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0.0f)
            return;
        // Colour alpha and edge coverage multiply: a colour with alpha 0.9 at a half-covered pixel
        // acts with 0.45. Over an opaque pixel the new alpha is 0.45 + 1 * 0.55 = 1, so opaque
        // areas stay opaque.
        const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        float* p = &px[(size_t(y) * w + x) * 4];
        p[0] = c.r * a + p[0] * (1.0f - a);
        p[1] = c.g * a + p[1] * (1.0f - a);
        p[2] = c.b * a + p[2] * (1.0f - a);
        p[3] = a + p[3] * (1.0f - a);
    }

    // Another canvas over this one at (ox, oy), optionally turned by 180 degrees.
    void draw(const Canvas& src, int ox, int oy, bool turned = false) {
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                // A half turn mirrors both axes while the target box stays where it is: in a 38 x
                // 64 source, target pixel (0, 0) reads source pixel (37, 63).
                const int sx = turned ? src.w - 1 - x : x, sy = turned ? src.h - 1 - y : y;
                const float* s = &src.px[(size_t(sy) * src.w + sx) * 4];
                const int dx = ox + x, dy = oy + y;
                if (s[3] <= 0.0f || dx < 0 || dy < 0 || dx >= w || dy >= h)
                    continue;
                // The source is premultiplied already, so s[i] is added as it is; multiplying by
                // s[3] again would darken half-transparent edges.
                float* p = &px[(size_t(dy) * w + dx) * 4];
                for (int i = 0; i < 4; ++i)
                    p[i] = s[i] + p[i] * (1.0f - s[3]);
            }
    }
};

// A signed distance in pixels (negative inside) at a pixel centre.
using Sdf = std::function<float(float, float)>;
using Paint = std::function<Rgba(float, float)>;

// Fills the shape inside the box [x0, x1) x [y0, y1) with one pixel of
// anti-aliasing. Blocks of 8 x 8 pixels whose centre lies well outside the
// shape are skipped: the distances never overstate, so nothing is lost.
void fill(Canvas& c, float x0, float y0, float x1, float y1, const Sdf& sdf, const Paint& paint) {
    // The box is widened by a pixel on each side because the soft edge reaches half a pixel beyond
    // the shape, then clipped to the canvas so that the loops need no bounds test.
    const int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    const int ix1 = std::min(c.w, int(std::ceil(x1)) + 1), iy1 = std::min(c.h, int(std::ceil(y1)) + 1);
    constexpr int kBlock = 8;
    for (int by = iy0; by < iy1; by += kBlock)
        for (int bx = ix0; bx < ix1; bx += kBlock) {
            const int ex = std::min(bx + kBlock, ix1), ey = std::min(by + kBlock, iy1);
            // Pixel centres lie at most 3.5 * sqrt(2), about 4.95, from the block centre, and a
            // pixel is painted only below a distance of 0.5. A centre distance above 5.45
            // therefore rules out the whole block, and 8 leaves some room. A new distance function
            // must not grow by more than 1 per pixel, or blocks holding parts of the shape vanish.
            if (sdf((bx + ex) * 0.5f, (by + ey) * 0.5f) > 8.0f)
                continue;
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x) {
                    const float fx = x + 0.5f, fy = y + 0.5f;
                    // Distance -0.5 or less is fully covered, 0 (edge through the pixel centre) is
                    // half covered, 0.5 or more is empty. The paint function is called only for
                    // pixels that are covered at least in part.
                    const float coverage = std::clamp(0.5f - sdf(fx, fy), 0.0f, 1.0f);
                    if (coverage > 0.0f)
                        c.blend(x, y, paint(fx, fy), coverage);
                }
        }
}

void fill(Canvas& c, float x0, float y0, float x1, float y1, const Sdf& sdf, const Rgba& colour) {
    // Capturing the colour by reference works because the fill above finishes with the lambda
    // before it returns.
    fill(c, x0, y0, x1, y1, sdf, [&](float, float) { return colour; });
}

// ---------------------------------------------------------------------------
// Distance functions

struct V2 {
    float x, y;
};

float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

float sdCircle(float x, float y, float cx, float cy, float r) {
    return length(x - cx, y - cy) - r;
}

// Rounded box around a centre with half extents.
float sdBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    // hw and hh are the outer half extents, rounding included: the box is shrunk by r and the
    // result grown by r again, so r must not exceed either. With hw = 10 and r = 3, a point 12 to
    // the right of the centre gives qx = 5 and a distance of 5 - 3 = 2.
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float sdSegment(float x, float y, V2 a, V2 b, float r) {
    const float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
    // h is the place of the nearest point along the line, 0 at a and 1 at b; the clamp gives the
    // stroke round ends. a and b must differ, since their squared distance is the divisor. r is
    // half the stroke width.
    const float h = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
    return length(px - bx * h, py - by * h) - r;
}

float sdPolygon(float x, float y, const std::vector<V2>& v) {
    // d holds the smallest squared distance to an edge so far, and the one square root is taken at
    // the end. The list needs at least one vertex because v[0] seeds the search; the last vertex
    // is joined to the first.
    float d = (x - v[0].x) * (x - v[0].x) + (y - v[0].y) * (y - v[0].y);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        const float wx = x - v[i].x, wy = y - v[i].y;
        const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        const float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        // Counts edges crossed by a horizontal ray, and each crossing flips the sign, so the
        // result does not depend on whether the vertices run clockwise or not. One comparison
        // includes the vertex height and the other excludes it, so a ray through a shared vertex
        // is not counted twice.
        const bool c1 = y >= v[i].y, c2 = y<v[j].y, c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

float sdEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    // Scaled-circle approximation; exact enough for anti-aliasing at these sizes.
    const float k = length((x - cx) / rx, (y - cy) / ry);
    // Away from the short axis this understates the distance: with radii 20 and 10, a point 5
    // beyond the long end has k = 1.25 and yields 2.5. Understating keeps the block skipping in
    // fill correct; it only makes the edge softer there.
    return (k - 1.0f) * std::min(rx, ry);
}

float sdStar(float x, float y, float cx, float cy, float outer, float inner, int points, float turn = 0.0f) {
    std::vector<V2> v;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at -90 degrees, which points up because y runs down, and alternates tips and
        // notches. Five points give ten vertices, 36 degrees apart. The vertex list is rebuilt on
        // each call, that is for each pixel tested, so large stars are among the slower shapes.
        const float angle = -kPi / 2 + turn + float(i) * kPi / float(points);
        const float r = (i % 2) ? inner : outer;
        v.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return sdPolygon(x, y, v);
}

// The two points where lines from p touch the circle (c, r); the one farther
// out along x when outward is positive, else the other.
V2 tangentPoint(V2 p, V2 c, float r, float outward) {
    const float dx = c.x - p.x, dy = c.y - p.y, d = length(dx, dy);
    // base is the direction from p to the centre and off the angle between that and either
    // tangent; t is the tangent's length. For the heart's tip and one lobe, d is about 0.682 and r
    // is 0.265, so t is about 0.628. The min and max keep asin and sqrt in range if p lies inside
    // the circle; both results then fall on p.
    const float base = std::atan2(dy, dx), off = std::asin(std::min(1.0f, r / d));
    const float t = std::sqrt(std::max(0.0f, d * d - r * r));
    const V2 a{p.x + t * std::cos(base + off), p.y + t * std::sin(base + off)};
    const V2 b{p.x + t * std::cos(base - off), p.y + t * std::sin(base - off)};
    return (a.x - b.x) * outward > 0 ? a : b;
}

// ---------------------------------------------------------------------------
// Suit symbols in a unit frame: centre (0, 0), extent -0.5 .. 0.5, y down.

enum Suit { KREUZ = 0, KARO = 1, PIK = 2, HERZ = 3 };

float unitHeart(float u, float v) {
    // Lobes centred at 0.235 with radius 0.265 make the heart reach exactly 0.5 to each side.
    const V2 tip{0.0f, 0.47f}, l{-0.235f, -0.17f}, r{0.235f, -0.17f};
    const float rad = 0.265f;
    const V2 tl = tangentPoint(tip, l, rad, -1.0f), tr = tangentPoint(tip, r, rad, 1.0f);
    // The polygon fills the space between lobes and tip, and using the tangent points lets its
    // sides run into the circles without a kink. Its notch at -0.05 lies just inside the overlap
    // of the lobes, which ends at about -0.0475, so no gap opens below them. Move the lobes and
    // this vertex has to follow.
    const float body = sdPolygon(u, v, {tip, tr, r, {0.0f, -0.05f}, l, tl});
    return std::min({sdCircle(u, v, l.x, l.y, rad), sdCircle(u, v, r.x, r.y, rad), body});
}

float unitStem(float u, float v) {
    const float tri = sdPolygon(u, v, {{0.0f, 0.05f}, {0.2f, 0.5f}, {-0.2f, 0.5f}});
    const float cut = std::min(sdCircle(u, v, 0.25f, 0.36f, 0.17f), sdCircle(u, v, -0.25f, 0.36f, 0.17f));
    // The maximum with a negated distance subtracts: a circle is bitten out of each side of the
    // triangle, which leaves a slim stem with a flared foot.
    return std::max(tri, -cut);
}

float unitSuit(Suit s, float u, float v) {
    switch (s) {
    case HERZ:
        // The bare heart spans -0.435 to 0.47 vertically; the shift of 0.02 moves it up to -0.455
        // to 0.45 and so centres it.
        return unitHeart(u, v + 0.02f);
    case PIK: {
        // The upside-down heart is shrunk by 1.05, and dividing the result by the same factor
        // turns it back into a true distance in the unit frame. The tip ends at about -0.548,
        // slightly beyond the nominal half unit.
        const float body = unitHeart(u * 1.05f, -(v + 0.1f) * 1.05f) / 1.05f;
        return std::min(body, unitStem(u, v));
    }
    case KARO: {
        // A rhombus with gently drawn-in sides.
        const float rh = sdPolygon(u, v, {{0.0f, -0.5f}, {0.37f, 0.0f}, {0.0f, 0.5f}, {-0.37f, 0.0f}});
        return rh;
    }
    case KREUZ:
    default: {
        const float r = 0.205f;
        // The small fourth circle closes the hole that would otherwise show between the three
        // leaves.
        const float leaves = std::min({sdCircle(u, v, 0.0f, -0.26f, r), sdCircle(u, v, -0.245f, 0.07f, r),
                                       sdCircle(u, v, 0.245f, 0.07f, r), sdCircle(u, v, 0.0f, 0.0f, 0.12f)});
        return std::min(leaves, unitStem(u, v));
    }
    }
}

void drawSuit(Canvas& c, Suit s, float cx, float cy, float size, const Rgba& colour, bool turned = false) {
    // 0.55 rather than 0.5 because the tip of PIK reaches 0.548; a tighter box could cut it off.
    const float half = size * 0.55f;
    fill(
        c, cx - half, cy - half, cx + half, cy + half,
        [=](float x, float y) {
            // Coordinates are divided by the size on the way in and the distance multiplied by it
            // on the way out, so fill still receives pixels and the edge stays one pixel soft at
            // each size.
            float u = (x - cx) / size, v = (y - cy) / size;
            if (turned) {
                u = -u;
                v = -v;
            }
            return unitSuit(s, u, v) * size;
        },
        colour);
}

// ---------------------------------------------------------------------------
// Text through FreeType

struct Font {
    FT_Library lib = nullptr;
    // Owned by this object and released in the destructor. Fonts are handed around by reference; a
    // copy would release the same face a second time.
    FT_Face face = nullptr;

    bool open(FT_Library library, const char* path) {
        lib = library;
        return FT_New_Face(library, path, 0, &face) == 0;
    }
    // Has to run before FT_Done_FreeType, which releases the faces that are still open as well.
    // main keeps the fonts in an inner scope for that reason. The null test covers a font that was
    // never opened.
    ~Font() {
        if (face)
            FT_Done_Face(face);
    }
};

// Draws the text with its cap height centred on cy and its ink centred on cx;
// squeeze < 1 narrows it (for "10").
void drawText(Canvas& c, const Font& f, const std::string& text, float cx, float cy, int pixels,
              const Rgba& colour, float squeeze = 1.0f) {
    // A width of 0 means the same as the height. The size is a state of the shared face, so it is
    // set on each call and not assumed from the last one.
    FT_Set_Pixel_Sizes(f.face, 0, FT_UInt(pixels));
    // Ink bounds first, to centre exactly.
    struct Glyph {
        std::vector<uint8_t> bits;
        int w, h, left, top;
        float pen;
    };
    std::vector<Glyph> glyphs;
    float pen = 0;
    // Deliberately reversed bounds. Glyphs without ink, such as a space, leave them untouched, so
    // a text of blanks alone still has minX > maxX and is dropped below.
    int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
    for (char ch : text) {
        // A character that cannot be loaded is left out and does not move the pen.
        if (FT_Load_Char(f.face, FT_ULong(uint8_t(ch)), FT_LOAD_RENDER) != 0)
            continue;
        // The face has a single glyph slot that the next FT_Load_Char overwrites, so the bitmap is
        // copied out here. Rows in the slot may be padded, hence the step by pitch; the copy is
        // packed tightly.
        const FT_GlyphSlot g = f.face->glyph;
        Glyph out{{}, int(g->bitmap.width), int(g->bitmap.rows), g->bitmap_left, g->bitmap_top, pen};
        out.bits.resize(size_t(out.w) * out.h);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                out.bits[size_t(y) * out.w + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
        if (out.w > 0 && out.h > 0) {
            // left and top are measured from the pen on the baseline, with top counted upwards; it
            // is negated because the canvas has y running down.
            minX = std::min(minX, int(pen) + out.left);
            maxX = std::max(maxX, int(pen) + out.left + out.w);
            minY = std::min(minY, -out.top);
            maxY = std::max(maxY, -out.top + out.h);
        }
        // Advances come in 64ths of a pixel: 1152 is 18 pixels, or about 14 with a squeeze of
        // 0.78. Only the spacing shrinks; the glyph images keep their width.
        pen += float(g->advance.x) / 64.0f * squeeze;
        glyphs.push_back(std::move(out));
    }
    if (glyphs.empty() || minX > maxX)
        return;
    // Places the middle of the ink, not of the advance widths, on the target. Ink from 1 to 17 has
    // its middle at 9, so with cx = 19 the pen origin becomes 10.
    const float ox = cx - (float(minX + maxX) / 2.0f), oy = cy - (float(minY + maxY) / 2.0f);
    for (const Glyph& g : glyphs) {
        // The position is rounded to whole pixels further down, so the coverage FreeType computed
        // is used as it is instead of being resampled and blurred.
        const float gx = ox + g.pen + float(g.left), gy = oy - float(g.top);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                const float cov = float(g.bits[size_t(y) * g.w + x]) / 255.0f;
                if (cov > 0)
                    c.blend(int(std::lround(gx)) + x, int(std::lround(gy)) + y, colour, cov);
            }
    }
}

// ---------------------------------------------------------------------------
// PNG output

// Un-premultiplied 8-bit RGBA of the canvas (its pixels carry premultiplied alpha).
bool writePng(const fs::path& path, const Canvas& c) {
    std::vector<uint8_t> rgba(size_t(c.w) * size_t(c.h) * 4);
    for (size_t i = 0; i < size_t(c.w) * size_t(c.h); ++i) {
        const float* p = &c.px[i * 4];
        const float a = std::clamp(p[3], 0.0f, 1.0f);
        for (int k = 0; k < 3; ++k) {
            // PNG stores straight colour, so the alpha is divided out. A red edge pixel stored as
            // 0.45 with alpha 0.45 becomes 255 with alpha 115. Fully transparent pixels become
            // black, which avoids a division by zero.
            const float v = a > 0.0f ? p[k] / a : 0.0f;
            rgba[i * 4 + k] = uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        }
        rgba[i * 4 + 3] = uint8_t(std::lround(a * 255.0f));
    }
    return ToolsCommon::writePng(path, c.w, c.h, 4, rgba.data(), "cardgen", 4);
}

bool writeText(const fs::path& path, const std::string& text) {
    // The text goes to a neighbouring temporary file first and is renamed when complete, so a
    // failed write leaves an existing file at the target as it was.
    const fs::path temp = path.string() + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may reach the disk only on closing, so a failing fclose counts as a failed
    // write too. fclose stands first in the condition so that the file is closed in either case,
    // before it is removed.
    if (std::fclose(f) != 0 || !ok) {
        fs::remove(temp);
        return false;
    }
    std::error_code error;
    fs::rename(temp, path, error);
    return !error;
}

// ---------------------------------------------------------------------------
// Small deterministic noise (value noise over a hashed lattice)

float hash2(int x, int y, uint32_t seed) {
    // Relies on unsigned arithmetic wrapping round, which also makes negative lattice points
    // valid. The same point and seed give the same value on each run, so a rebuild yields the same
    // cloth. The result uses 24 bits, which a float holds exactly, and lies in 0 to 1 with both
    // ends included.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float valueNoise(float x, float y, uint32_t seed) {
    // floor instead of a plain cast, because the fibres in felt pass negative coordinates: -0.3
    // belongs to cell -1 with a fraction of 0.7. A cast would round it to cell 0 and break the
    // pattern at the axis.
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - float(ix), fy = y - float(iy);
    // The smoothing curve is flat at 0 and 1, so neighbouring cells join without visible creases.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = hash2(ix, iy, seed), b = hash2(ix + 1, iy, seed);
    const float c = hash2(ix, iy + 1, seed), d = hash2(ix + 1, iy + 1, seed);
    // Bilinear blend of the four corners written out: with sx = sy = 1 the terms cancel down to d,
    // with both 0 only a is left.
    return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// ---------------------------------------------------------------------------
// The card sets

struct CardsetLook {
    const char* folder; // below Karten\ .
    const char* name;   // NAME of the card set
    const char* group;  // card-set group it is offered in
    // Indexed by Suit, so the order is KREUZ, KARO, PIK, HERZ.
    std::array<uint32_t, 4> suitColours;
    uint32_t faceTop, faceBottom, edge;
    std::array<uint32_t, 2> backs; // main colours of BACK_1 and BACK_2
    // Any value other than 0 and 1 ends in the dots.
    int backPattern;               // 0 lattice, 1 frames, 2 dots
    bool serif;                    // indices in the serif face
    bool largePrint;               // big indices, one big pip
    // Indexed by card value: 0 is the ace, 1 to 9 the number cards, 10 to 12 the court. Texts
    // longer than one character get a smaller, tighter setting in drawIndices.
    const char* ranks[13];
    uint32_t courtAccent; // robes and trim of the court cards
};

// The values are matched to the fields by position, so a field added or moved in CardsetLook has
// to be added or moved in each entry. main writes one card set per entry, and the large print also
// takes its extra group names from this table.
const CardsetLook kLooks[3] = {
    {"Klassisch",
     "KLASSISCH",
     "KLASSISCH",
     {0x1A1A22, 0xC8141E, 0x1A1A22, 0xC8141E},
     0xFFFEFA,
     0xF4F0E6,
     0x7A7468,
     {0x1E3C8C, 0x8C1E2E},
     0,
     true,
     false,
     {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"},
     0xC8A03C},
    {"Modern",
     "MODERN",
     "MODERN",
     {0x17853A, 0x1F5FC8, 0x1A1A22, 0xD0182A},
     0xFFFFFF,
     0xF2F4F7,
     0x6E7480,
     {0x12707A, 0xD0602A},
     1,
     false,
     false,
     // The cards are drawn once for every language: J, Q and K read as the
     // court cards in German and English alike, B and D only in German.
     {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"},
     0x2E3A52},
    {"Grossdruck",
     "GROSSDRUCK",
     "GROSS",
     {0x101014, 0xD01020, 0x101014, 0xD01020},
     0xFFFFFF,
     0xFBF8F0,
     0x50505A,
     {0xA82830, 0x5A2A7A},
     2,
     false,
     true,
     {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"},
     0xB08830},
};

struct Fonts {
    Font sans, serif;
    // Picks the face for corner indices and rank marks only; the court monogram is drawn in the
    // serif face and the joker's lettering in the sans face whatever the look.
    const Font& index(const CardsetLook& look) const { return look.serif ? serif : sans; }
};

float cardCorner() {
    return kCardW * 0.075f;
}

Sdf cardOutline(float inset = 0.0f) {
    // The radius shrinks with the inset, so nested outlines stay parallel round the corners: 13.2
    // pixels at the rim, 11.8 at an inset of 1.4. It never falls below 1.
    const float r = std::max(1.0f, cardCorner() - inset);
    return [=](float x, float y) {
        // The margin of 0.75 keeps the soft edge inside the canvas; without it the straight sides
        // would be cut off hard at the picture border.
        return sdBox(x, y, kCardW / 2.0f, kCardH / 2.0f, kCardW / 2.0f - 0.75f - inset,
                     kCardH / 2.0f - 0.75f - inset, r);
    };
}

// White card with a thin edge and a gentle vertical gradient.
Canvas blankFace(const CardsetLook& look) {
    Canvas c(kCardW, kCardH);
    const Rgba edge = rgb(look.edge), top = rgb(look.faceTop), bottom = rgb(look.faceBottom);
    // The edge colour fills the whole card and the face is laid over it 1.4 pixels smaller, which
    // leaves the rim showing.
    fill(c, 0, 0, kCardW, kCardH, cardOutline(), edge);
    fill(c, 0, 0, kCardW, kCardH, cardOutline(1.4f),
         [&](float, float y) { return mix(top, bottom, y / float(kCardH)); });
    return c;
}

// The rank and a small suit in the top-left corner and, turned, bottom-right.
void drawIndices(Canvas& c, const Fonts& fonts, const CardsetLook& look, const std::string& rank, Suit suit,
                 const Rgba& colour) {
    const bool big = look.largePrint;
    const int cw = big ? 54 : 38, ch = big ? 92 : 64;
    // The corner is drawn once on its own small canvas and stamped twice, so the turned copy
    // matches the upright one pixel for pixel.
    Canvas corner(cw, ch);
    const bool two = rank.size() > 1;
    const int textPx = big ? (two ? 40 : 46) : (two ? 27 : 31);
    const float squeeze = two ? 0.78f : 1.0f;
    const float textCy = big ? 28.0f : 17.0f;
    drawText(corner, fonts.index(look), rank, cw / 2.0f, textCy, textPx, colour, squeeze);
    drawSuit(corner, suit, cw / 2.0f, big ? 68.0f : 47.0f, big ? 34.0f : 22.0f, colour);
    c.draw(corner, 3, 8);
    // The mirror image of the offset (3, 8): the normal corner lands at (135, 184), the large one
    // at (119, 156).
    c.draw(corner, kCardW - 3 - cw, kCardH - 8 - ch, true);
}

// Pip positions in the pip area (0..1 across three columns, 0..1 down).
std::vector<V2> pipLayout(int count) {
    const float L = 0.0f, M = 0.5f, R = 1.0f;
    switch (count) {
    case 2:
        return {{M, 0}, {M, 1}};
    case 3:
        return {{M, 0}, {M, 0.5f}, {M, 1}};
    case 4:
        return {{L, 0}, {R, 0}, {L, 1}, {R, 1}};
    case 5:
        return {{L, 0}, {R, 0}, {M, 0.5f}, {L, 1}, {R, 1}};
    case 6:
        return {{L, 0}, {R, 0}, {L, 0.5f}, {R, 0.5f}, {L, 1}, {R, 1}};
    case 7:
        return {{L, 0}, {R, 0}, {M, 0.25f}, {L, 0.5f}, {R, 0.5f}, {L, 1}, {R, 1}};
    case 8:
        return {{L, 0}, {R, 0}, {M, 0.25f}, {L, 0.5f}, {R, 0.5f}, {M, 0.75f}, {L, 1}, {R, 1}};
    case 9:
        return {{L, 0},        {R, 0},        {L, 1.0f / 3}, {R, 1.0f / 3}, {M, 0.5f},
                {L, 2.0f / 3}, {R, 2.0f / 3}, {L, 1},        {R, 1}};
    case 10:
        return {{L, 0},        {R, 0},        {M, 1.0f / 6}, {L, 1.0f / 3}, {R, 1.0f / 3},
                {L, 2.0f / 3}, {R, 2.0f / 3}, {M, 5.0f / 6}, {L, 1},        {R, 1}};
    default:
        // One centred pip for any count without a layout of its own.
        return {{M, 0.5f}};
    }
}

void drawPips(Canvas& c, Suit suit, int count, const Rgba& colour) {
    // The pip area runs from about 54.6 to 121.4 across and 48.6 to 207.4 down. A pip at p.y =
    // 0.25, as on the seven, therefore lands at y = 88.3.
    const float x0 = kCardW * 0.31f, x1 = kCardW * 0.69f, y0 = kCardH * 0.19f, y1 = kCardH * 0.81f;
    const float size = kCardW * 0.205f;
    for (const V2& p : pipLayout(count)) {
        const float x = x0 + (x1 - x0) * p.x, y = y0 + (y1 - y0) * p.y;
        // Pips below the middle stand on their heads; those exactly at 0.5 stay upright, which is
        // why the test is strict.
        drawSuit(c, suit, x, y, size, colour, p.y > 0.5f);
    }
}

void drawAce(Canvas& c, const CardsetLook& look, Suit suit, const Rgba& colour) {
    const float cx = kCardW / 2.0f, cy = kCardH / 2.0f;
    if (look.largePrint) {
        drawSuit(c, suit, cx, cy, kCardW * 0.36f, colour);
        return;
    }
    // A thin ring of the accent colour around the big pip.
    const Rgba ring = mix(rgb(look.courtAccent), colour, 0.15f);
    // Taking the absolute distance to a circle and subtracting 1.2 turns the disc into a band 2.4
    // pixels wide at radius 52. The pip inside reaches about 41 pixels from the centre, so it
    // stays clear of the ring.
    fill(
        c, cx - 60, cy - 60, cx + 60, cy + 60,
        [=](float x, float y) { return std::fabs(sdCircle(x, y, cx, cy, 52.0f)) - 1.2f; }, ring);
    drawSuit(c, suit, cx, cy, kCardW * 0.42f, colour);
}

// The upper half of a court figure, drawn into a canvas of the frame's half.
Canvas courtHalf(const Fonts& fonts, const CardsetLook& look, int rank, Suit suit, const Rgba& suitColour,
                 int w, int h) {
    // Painted from back to front, so the order of the fills matters: robe, trim, hair, head, face,
    // beard, headwear, badge. rank is the card value 10, 11 or 12. drawCourt asks for 92 x 96
    // pixels, or 56 x 106 in large print.
    Canvas c(w, h);
    const Rgba accent = rgb(look.courtAccent);
    // HERZ and KARO keep nearly their full suit colour; the other two are pulled further towards
    // the dark blue so that the robe does not look flat black.
    const Rgba robe = mix(suitColour, rgb(0x202030), suit == HERZ || suit == KARO ? 0.1f : 0.35f);
    const Rgba skin = rgb(0xF2D2B0), hair = rgb(rank == 11 ? 0x8A5A2A : 0x4A3A2A), gold = rgb(0xE0B040);
    const Rgba ink = rgb(0x2A2020);
    const float cx = w * 0.5f;
    const float headY = h * 0.47f, headR = w * 0.15f;
    // Shoulders and robe.
    fill(
        c, 0, 0, float(w), float(h),
        [=](float x, float y) { return sdEllipse(x, y, cx, h * 1.02f, w * 0.44f, h * 0.36f); }, robe);
    // Trim down the front and along the collar.
    fill(
        c, 0, 0, float(w), float(h),
        [=](float x, float y) {
            // The collar is the strip from 1 to 5 units inside the robe's edge, as sdEllipse
            // measures it: the absolute value is smallest at a distance of -3.
            const float collar =
                std::fabs(sdEllipse(x, y, cx, h * 1.02f, w * 0.44f, h * 0.36f) + 3.0f) - 2.0f;
            const float front = sdBox(x, y, cx, h * 0.9f, 3.5f, h * 0.2f, 1.5f);
            // The minimum joins collar and front strip; the maximum with the robe's own ellipse
            // cuts off whatever would stick out of the robe.
            return std::max(std::min(collar, front), sdEllipse(x, y, cx, h * 1.02f, w * 0.44f, h * 0.36f));
        },
        accent);
    // Long hair of the queen behind the head.
    if (rank == 11)
        fill(
            c, 0, 0, float(w), float(h),
            [=](float x, float y) {
                return sdEllipse(x, y, cx, headY + headR * 0.6f, headR * 1.35f, headR * 1.5f);
            },
            hair);
    // Head, eyes and a short smile.
    fill(
        c, 0, 0, float(w), float(h), [=](float x, float y) { return sdCircle(x, y, cx, headY, headR); },
        skin);
    for (float side : {-1.0f, 1.0f})
        fill(
            c, 0, 0, float(w), float(h),
            [=](float x, float y) {
                return sdCircle(x, y, cx + side * headR * 0.38f, headY - headR * 0.05f, 1.8f);
            },
            ink);
    fill(
        c, 0, 0, float(w), float(h),
        [=](float x, float y) {
            // A thin ring of which only the part below headY + 0.3 * headR is kept; the negated
            // term in the maximum is positive above that line and so erases the ring there.
            const float arc = std::fabs(sdCircle(x, y, cx, headY + headR * 0.05f, headR * 0.5f)) - 0.8f;
            return std::max(arc, -(y - (headY + headR * 0.3f)));
        },
        ink);
    // Beard of the king.
    if (rank == 12)
        fill(
            c, 0, 0, float(w), float(h),
            [=](float x, float y) {
                // Cut off above headY + 0.55 * headR, which is the lowest point of the mouth's arc
                // (0.05 + 0.5), so the smile stays visible above the beard.
                const float beard = sdEllipse(x, y, cx, headY + headR * 0.85f, headR * 0.75f, headR * 0.55f);
                return std::max(beard, -(y - (headY + headR * 0.55f)));
            },
            hair);
    // Headwear.
    const float top = headY - headR;
    // The headwear mixes head-relative and fixed sizes. The crown with its middle jewel rises 26 +
    // 3 = 29 pixels above the head; on the 96 pixel high half about 31 are free. A larger head or
    // a lower frame would cut the jewel off.
    if (rank == 12) { // crown with three points and jewels
        const float bw = headR * 1.05f;
        fill(
            c, 0, 0, float(w), float(h),
            [=](float x, float y) {
                return sdPolygon(x, y,
                                 {{cx - bw, top + 3},
                                  {cx - bw - 2, top - 20},
                                  {cx - bw * 0.45f, top - 8},
                                  {cx, top - 26},
                                  {cx + bw * 0.45f, top - 8},
                                  {cx + bw + 2, top - 20},
                                  {cx + bw, top + 3}});
            },
            gold);
        // These offsets and the heights 26 and 20 repeat the crown's peaks, so they change
        // together with the polygon above. The comparison with 0.0f is exact because the value
        // comes straight from the list.
        for (float dx : {-bw - 2, 0.0f, bw + 2})
            fill(
                c, 0, 0, float(w), float(h),
                [=](float x, float y) {
                    return sdCircle(x, y, cx + dx, top - (dx == 0.0f ? 26.0f : 20.0f), 3.0f);
                },
                suitColour);
    } else if (rank == 11) { // tiara with one jewel
        fill(
            c, 0, 0, float(w), float(h),
            [=](float x, float y) {
                // A ring 5 pixels wide around the upper head, of which only the part above the cut
                // line is kept.
                const float band = std::fabs(sdCircle(x, y, cx, top + headR * 0.9f, headR * 1.02f)) - 2.5f;
                return std::max(band, y - (top + headR * 0.25f));
            },
            gold);
        fill(
            c, 0, 0, float(w), float(h),
            [=](float x, float y) { return sdStar(x, y, cx, top - 4, 8, 3.5f, 4); }, gold);
        fill(
            c, 0, 0, float(w), float(h), [=](float x, float y) { return sdCircle(x, y, cx, top - 4, 2.6f); },
            suitColour);
    } else { // a beret with a feather
        fill(
            c, 0, 0, float(w), float(h),
            [=](float x, float y) {
                return std::max(sdEllipse(x, y, cx - 2, top + 4, headR * 1.25f, headR * 0.62f),
                                y - (top + 6));
            },
            robe);
        fill(
            c, 0, 0, float(w), float(h),
            [=](float x, float y) {
                return sdSegment(x, y, {cx + headR * 0.6f, top - 2}, {cx + headR * 1.6f, top - 20}, 2.2f);
            },
            accent);
    }
    // The suit on the shoulder and the monogram on the chest.
    drawSuit(c, suit, w * 0.17f, h * 0.2f, w * 0.2f, suitColour);
    // In the 96 pixel high half the badge reaches to about y = 95, just inside the canvas. A
    // larger radius or a lower place would clip it at the card's middle line.
    const float badgeY = h * 0.88f;
    fill(
        c, 0, 0, float(w), float(h), [=](float x, float y) { return sdCircle(x, y, cx, badgeY, 10.5f); },
        accent);
    fill(
        c, 0, 0, float(w), float(h), [=](float x, float y) { return sdCircle(x, y, cx, badgeY, 8.5f); },
        rgb(0xFFFDF5));
    drawText(c, fonts.serif, look.ranks[rank], cx, badgeY, 13, robe);
    return c;
}

void drawCourt(Canvas& c, const Fonts& fonts, const CardsetLook& look, int rank, Suit suit,
               const Rgba& colour) {
    // The large-print frame is narrower because the big corner canvas covers x = 3 to 57; the
    // frame starts at 58, right beside it.
    const int fx = look.largePrint ? 58 : 40, fy = look.largePrint ? 20 : 30;
    const int fw = kCardW - 2 * fx, fh = kCardH - 2 * fy;
    const int ox = fx;
    const Rgba accent = rgb(look.courtAccent);
    const Rgba panel = mix(rgb(0xFFF8E8), colour, 0.06f);
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) {
            return sdBox(x, y, ox + fw / 2.0f, fy + fh / 2.0f, fw / 2.0f, fh / 2.0f, 5.0f);
        },
        accent);
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) {
            return sdBox(x, y, ox + fw / 2.0f, fy + fh / 2.0f, fw / 2.0f - 1.6f, fh / 2.0f - 1.6f, 4.0f);
        },
        panel);
    // Two pixels are left free for the frame on its outer sides. In the normal look the upper half
    // covers y = 32 to 128 and the turned one 128 to 224, so they meet exactly in the middle of
    // the card.
    const int hw = fw - 4, hh = fh / 2 - 2;
    const Canvas half = courtHalf(fonts, look, rank, suit, colour, hw, hh);
    c.draw(half, ox + 2, fy + 2);
    c.draw(half, ox + 2, fy + fh / 2, true);
    // The dividing line between the two halves.
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) {
            // Drawn after both halves, so that it covers the seam where their robes touch.
            return sdBox(x, y, ox + fw / 2.0f, fy + fh / 2.0f, fw / 2.0f - 2.0f, 0.8f, 0.0f);
        },
        accent);
}

Canvas faceCard(const Fonts& fonts, const CardsetLook& look, Suit suit, int value) {
    Canvas c = blankFace(look);
    const Rgba colour = rgb(look.suitColours[suit]);
    // value runs from 0 to 12: 0 is the ace, 1 to 9 are the cards 2 to 10 (hence value + 1 pips),
    // 10 to 12 the court. The ace and court tests come first, so in large print only the number
    // cards take the single big pip.
    if (value == 0)
        drawAce(c, look, suit, colour);
    else if (value >= 10)
        drawCourt(c, fonts, look, value, suit, colour);
    else if (look.largePrint)
        drawSuit(c, suit, kCardW / 2.0f, kCardH / 2.0f, kCardW * 0.34f, colour);
    else
        drawPips(c, suit, value + 1, colour);
    // Last, so that rank and suit lie on top of a court frame that comes close to the corner.
    drawIndices(c, fonts, look, look.ranks[value], suit, colour);
    return c;
}

Canvas backCard(const CardsetLook& look, uint32_t colourHex, bool flat) {
    Canvas c(kCardW, kCardH);
    const Rgba base = rgb(colourHex), light = shade(base, 1.45f), dark = shade(base, 0.7f);
    fill(c, 0, 0, kCardW, kCardH, cardOutline(), rgb(look.edge));
    fill(c, 0, 0, kCardW, kCardH, cardOutline(1.4f), rgb(0xFFFFFF));
    const float inset = 9.0f;
    // An inset of 9 against 1.4 for the white layer leaves a white border of 7.6 pixels around the
    // pattern.
    const Sdf inner = cardOutline(inset);
    if (flat) {
        fill(c, 0, 0, kCardW, kCardH, inner, base);
        return c;
    }
    const float cx = kCardW / 2.0f, cy = kCardH / 2.0f;
    fill(c, 0, 0, kCardW, kCardH, inner, [&](float x, float y) {
        Rgba p = base;
        switch (look.backPattern) {
        case 0: { // diagonal lattice
            // Zero in the middle of each 14 pixel period, which is where a line runs. x - y can be
            // negative and fmod keeps the sign of its first argument, so 1000 is added to keep the
            // spacing even across the diagonal. Lines are full strength up to 0.6 and fade out at
            // 1.6.
            const float a = std::fabs(std::fmod(x + y + 1000.0f, 14.0f) - 7.0f);
            const float b = std::fabs(std::fmod(x - y + 1000.0f, 14.0f) - 7.0f);
            const float line = std::clamp(1.6f - std::min(a, b), 0.0f, 1.0f);
            p = mix(base, light, line * 0.55f);
            break;
        }
        case 1: { // nested frames
            // d is the depth below the rim, so the lines follow the rounded outline. They repeat
            // each 9 pixels, the first at a depth of 4.5.
            const float d = -sdBox(x, y, cx, cy, cx - inset, cy - inset, 6.0f);
            const float ringPos = std::fabs(std::fmod(d, 9.0f) - 4.5f);
            p = mix(base, light, std::clamp(1.4f - ringPos, 0.0f, 1.0f) * 0.5f);
            break;
        }
        default: { // dots
            // Cells of 12 pixels, measured from the card's top-left corner, with a dot in the
            // centre of each.
            const float gx = std::fmod(x, 12.0f) - 6.0f, gy = std::fmod(y, 12.0f) - 6.0f;
            const float dot = std::clamp(2.6f - length(gx, gy), 0.0f, 1.0f);
            p = mix(base, light, dot * 0.6f);
            break;
        }
        }
        // Darker towards the rim.
        const float rim = std::clamp(-sdBox(x, y, cx, cy, cx - inset, cy - inset, 6.0f) / 14.0f, 0.0f, 1.0f);
        // At the rim 35 percent of the pattern remains over the dark tone; from 14 pixels inwards
        // it shows in full.
        return mix(dark, p, 0.35f + 0.65f * rim);
    });
    // Central medallion with a star.
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdCircle(x, y, cx, cy, 30.0f); },
        rgb(0xFFFFFF, 0.9f));
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdCircle(x, y, cx, cy, 27.0f); }, dark);
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdStar(x, y, cx, cy, 22.0f, 9.5f, 8); },
        rgb(0xF0C850));
    return c;
}

Canvas starCard(const CardsetLook& look) {
    Canvas c = blankFace(look);
    const float cx = kCardW / 2.0f, cy = kCardH / 2.0f;
    // A soft glow, the star, and a lighter inner star.
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdCircle(x, y, cx, cy, 62.0f) - 0.0f; },
        [=](float x, float y) {
            // Squaring makes the glow die away smoothly: alpha 0.55 in the centre, about 0.14
            // halfway out and 0 at the rim, so the disc shows no edge.
            const float t = std::clamp(1.0f - length(x - cx, y - cy) / 62.0f, 0.0f, 1.0f);
            return rgb(0xFFE27A, 0.55f * t * t);
        });
    const float turn = 0.0f;
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) { return sdStar(x, y, cx, cy, 56.0f, 23.0f, 5, turn); }, rgb(0xC8901E));
    // The same star six pixels smaller, which leaves the darker one as its outline. The gradient
    // runs from the upper tip at cy - 50 to the height cy + 50.
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) { return sdStar(x, y, cx, cy, 50.0f, 20.0f, 5, turn); },
        [=](float, float y) { return mix(rgb(0xFFE680), rgb(0xF0A820), (y - cy + 50.0f) / 100.0f); });
    // The second place is the first turned by 180 degrees about the card's centre, like the corner
    // indices of the other cards.
    for (const V2& p : {V2{24, 26}, V2{kCardW - 24.0f, kCardH - 26.0f}})
        fill(
            c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdStar(x, y, p.x, p.y, 13.0f, 5.5f, 5); },
            rgb(0xE0A830));
    return c;
}

Canvas jokerCard(const Fonts& fonts, const CardsetLook& look) {
    Canvas c = blankFace(look);
    // cy is the lower edge of the hat; hat, brim and face are all placed from it, so the head can
    // be moved as a whole here.
    const float cx = kCardW / 2.0f, cy = kCardH / 2.0f + 6;
    const Rgba colours[3] = {rgb(0xC8141E), rgb(0x17853A), rgb(0x1F5FC8)};
    const V2 tips[3] = {{cx - 46, cy - 52}, {cx, cy - 70}, {cx + 46, cy - 52}};
    for (int i = 0; i < 3; ++i) {
        const V2 tip = tips[i];
        // The three cones stand side by side, each 24 pixels wide, from cx - 36 to cx + 36. The
        // brim is drawn afterwards and hides their lower edges.
        const float bx0 = cx - 36 + 24.0f * i, bx1 = bx0 + 24.0f;
        fill(
            c, 0, 0, kCardW, kCardH,
            [=](float x, float y) {
                return sdPolygon(x, y, {{bx0, cy}, tip, {bx1, cy}});
            },
            colours[i]);
        fill(
            c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdCircle(x, y, tip.x, tip.y, 6.0f); },
            rgb(0xE8B830));
    }
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdBox(x, y, cx, cy + 4, 40.0f, 7.0f, 3.0f); },
        rgb(0xE8B830));
    // Face under the hat.
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdCircle(x, y, cx, cy + 32, 22.0f); },
        rgb(0xF2D2B0));
    for (float side : {-1.0f, 1.0f})
        fill(
            c, 0, 0, kCardW, kCardH,
            [=](float x, float y) { return sdCircle(x, y, cx + side * 8, cy + 28, 2.2f); }, rgb(0x2A2020));
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) {
            return std::max(std::fabs(sdCircle(x, y, cx, cy + 32, 12.0f)) - 1.0f, -(y - (cy + 36)));
        },
        rgb(0xC8141E));
    drawText(c, fonts.sans, "JOKER", cx, kCardH - 44.0f, 20, rgb(0x2A2A40));
    for (const V2& p : {V2{22, 26}, V2{kCardW - 22.0f, kCardH - 26.0f}})
        fill(
            c, p.x - 16, p.y - 16, p.x + 16, p.y + 16,
            [=](float x, float y) { return sdStar(x, y, p.x, p.y, 14.0f, 6.0f, 5); }, rgb(0x7A2A8A));
    return c;
}

// Card-sized transparent overlays and marks.

Canvas wildcardMark() {
    Canvas c(kCardW, kCardH);
    const float cx = kCardW - 30.0f, cy = 32.0f;
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdCircle(x, y, cx, cy, 22.0f); },
        [=](float x, float y) {
            // A ring of every hue.
            const float a = std::atan2(y - cy, x - cx) / (2 * kPi) + 0.5f;
            // a runs from 0 to 1 once round the ring, and the three ramps turn it into a hue: a =
            // 0 gives pure red, 1/3 pure green, 2/3 pure blue. At a = 1 it is red again, so the
            // ring closes without a seam.
            const float r = std::clamp(std::fabs(a * 6 - 3) - 1, 0.0f, 1.0f);
            const float g = std::clamp(2 - std::fabs(a * 6 - 2), 0.0f, 1.0f);
            const float b = std::clamp(2 - std::fabs(a * 6 - 4), 0.0f, 1.0f);
            return Rgba{r, g, b, 1.0f};
        });
    // Smaller by 6 pixels than the coloured disc, so that only a ring of it remains.
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdCircle(x, y, cx, cy, 16.0f); },
        rgb(0xFFFFFF));
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return sdStar(x, y, cx, cy, 13.0f, 5.5f, 5); },
        rgb(0xE8A820));
    return c;
}

Canvas markOverlay() {
    Canvas c(kCardW, kCardH);
    const Sdf outline = cardOutline();
    fill(c, 0, 0, kCardW, kCardH, outline, [=](float x, float y) {
        // The outline is negative inside, so this is the depth below the rim. Opacity falls from 1
        // at the rim to about 0.34 at 7 pixels and stays at 0.12 from 14 pixels on.
        const float inside = -outline(x, y);
        const float glow = std::clamp(1.0f - inside / 14.0f, 0.0f, 1.0f);
        return Rgba{1, 1, 1, 0.12f + 0.88f * glow * glow};
    });
    return c;
}

Canvas shapeOverlay() {
    Canvas c(kCardW, kCardH);
    // Uses the same outline as the faces and backs, so the silhouette covers a card exactly.
    fill(c, 0, 0, kCardW, kCardH, cardOutline(), rgb(0xFFFFFF));
    return c;
}

Canvas pilePicture(int type) {
    Canvas c(kCardW, kCardH);
    const Sdf outline = cardOutline(1.0f);
    fill(c, 0, 0, kCardW, kCardH, outline, rgb(0x000000, 0.16f));
    const bool dashed = type == 6;
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) {
            const float ring = std::fabs(outline(x, y) + 1.5f) - 1.1f;
            if (!dashed)
                return ring;
            // Diagonal dashes: of each 16 steps in x + y, 9 are drawn and 7 left out. The result
            // -1 keeps the ring as it is, and 1 means no coverage at all, so the dashes end
            // sharply.
            const float along = std::fmod(x + y, 16.0f);
            return std::max(ring, along < 9.0f ? -1.0f : 1.0f);
        },
        rgb(0xFFFFFF, 0.55f));
    const float cx = kCardW / 2.0f, cy = kCardH / 2.0f;
    if (type == 0) { // stock: a circular arrow, for dealing again
        fill(
            c, 0, 0, kCardW, kCardH,
            [=](float x, float y) {
                const float ring = std::fabs(sdCircle(x, y, cx, cy, 30.0f)) - 4.0f;
                // A wedge from the centre to the right, between the horizontal and 45 degrees up.
                // Subtracting it opens the ring where the arrowhead is then set at the wedge's
                // upper end.
                const float gap = sdPolygon(x, y, {{cx, cy}, {cx + 60, cy - 60}, {cx + 60, cy}});
                return std::max(ring, -gap);
            },
            rgb(0xFFFFFF, 0.5f));
        fill(
            c, 0, 0, kCardW, kCardH,
            [=](float x, float y) {
                return sdPolygon(x, y, {{cx + 18, cy - 36}, {cx + 42, cy - 24}, {cx + 20, cy - 10}});
            },
            rgb(0xFFFFFF, 0.5f));
    } else if (type == 2) { // foundation: an inner second frame
        fill(
            c, 0, 0, kCardW, kCardH, [=](float x, float y) { return std::fabs(outline(x, y) + 9.0f) - 0.8f; },
            rgb(0xFFFFFF, 0.35f));
    }
    return c;
}

// What an empty pile accepts: a suit low on the card, a rank high on it.
Canvas colourMark(int code) {
    Canvas c(kCardW, kCardH);
    const Rgba white = rgb(0xFFFFFF, 0.85f);
    // Codes 0 to 3 are a Suit; any other code draws all four suits in a square of two by two,
    // KREUZ and KARO above PIK and HERZ.
    if (code < 4) {
        drawSuit(c, Suit(code), kCardW / 2.0f, kCardH * 0.7f, kCardW * 0.34f, white);
    } else {
        for (int s = 0; s < 4; ++s)
            drawSuit(c, Suit(s), kCardW / 2.0f + (s % 2 ? 20.0f : -20.0f),
                     kCardH * 0.7f + (s / 2 ? 20.0f : -20.0f), kCardW * 0.2f, white);
    }
    return c;
}

Canvas valueMark(const Fonts& fonts, const CardsetLook& look, int code) {
    Canvas c(kCardW, kCardH);
    // The test has to come before the lookup because ranks holds 13 entries; any higher code
    // stands for the whole range. The text sits at about y = 82 and colourMark draws around y =
    // 179, so both marks can lie on one empty pile.
    const std::string text = code < 13 ? look.ranks[code] : std::string("A-K");
    drawText(c, fonts.index(look), text, kCardW / 2.0f, kCardH * 0.32f, code < 13 ? 64 : 40,
             rgb(0xFFFFFF, 0.85f), text.size() == 2 ? 0.92f : 1.0f);
    return c;
}

// Indexed by kind and shared by lockMark and keyMark, so a key has the colour of its lock.
const uint32_t kMarkColours[4] = {0xE8B830, 0xC0C8D0, 0xD03040, 0x3070D8};

// Padlocks across the middle of the card, one place for each of the four kinds.
Canvas lockMark(int kind) {
    Canvas c(kCardW, kCardH);
    // The lowest bit of kind picks the column, the next one the row: kind 3 lands at about (120,
    // 148). kind must be 0 to 3. Because the places differ, several locks can lie on the same
    // card.
    const float cx = kCardW * (kind % 2 ? 0.68f : 0.32f), cy = kCardH * (kind / 2 ? 0.58f : 0.40f);
    const Rgba body = rgb(kMarkColours[kind]), dark = rgb(0x202024), edge = shade(body, 0.55f);
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) { return sdBox(x, y, cx + 2, cy + 9, 19.0f, 15.0f, 4.0f); },
        rgb(0x000000, 0.35f));
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) {
            // Only the upper part of the ring is kept. It reaches a little below the top of the
            // body, which is drawn later and covers the joint.
            const float ring = std::fabs(sdCircle(x, y, cx, cy - 6, 11.0f)) - 3.2f;
            return std::max(ring, y - (cy - 2));
        },
        edge);
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) {
            return std::min(sdBox(x, y, cx - 11, cy - 2, 3.2f, 5.0f, 0.0f),
                            sdBox(x, y, cx + 11, cy - 2, 3.2f, 5.0f, 0.0f));
        },
        edge);
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) { return sdBox(x, y, cx, cy + 7, 18.0f, 14.0f, 4.0f); }, edge);
    // Two pixels smaller on each side than the fill before it, so the darker tone stays visible as
    // a rim.
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) { return sdBox(x, y, cx, cy + 7, 16.0f, 12.0f, 3.0f); },
        [=](float, float y) { return mix(shade(body, 1.2f), body, (y - cy) / 20.0f); });
    fill(
        c, 0, 0, kCardW, kCardH,
        [=](float x, float y) {
            return std::min(
                sdCircle(x, y, cx, cy + 4, 3.5f),
                sdPolygon(x, y, {{cx - 2, cy + 5}, {cx + 2, cy + 5}, {cx + 3, cy + 13}, {cx - 3, cy + 13}}));
        },
        dark);
    return c;
}

// Keys along the lower part of the card, one place for each kind.
Canvas keyMark(int kind) {
    Canvas c(kCardW, kCardH);
    // Both rows lie below the lowest padlock, which ends near y = 172 while the upper keys begin
    // near 179, so locks and keys can share a card.
    const float cx = kCardW * (kind % 2 ? 0.68f : 0.32f), cy = kCardH * (kind / 2 ? 0.86f : 0.74f);
    const Rgba metal = rgb(kMarkColours[kind]), edge = shade(metal, 0.55f);
    // One shape for shadow, rim and metal. grow pushes the outline outwards by that many pixels;
    // in the bow it widens the outer circle and narrows the hole, so the rim appears on both
    // sides.
    auto key = [=](float x, float y, float grow) {
        const float bow =
            std::max(sdCircle(x, y, cx - 16, cy, 9.0f + grow), -sdCircle(x, y, cx - 16, cy, 4.0f - grow));
        const float shaft = sdBox(x, y, cx + 6, cy, 16.0f + grow, 2.6f + grow, 1.0f);
        const float teeth = std::min(sdBox(x, y, cx + 16, cy + 5, 2.2f + grow, 4.0f + grow, 0.5f),
                                     sdBox(x, y, cx + 9, cy + 4, 2.2f + grow, 3.0f + grow, 0.5f));
        return std::min({bow, shaft, teeth});
    };
    // Subtracting from the sample position moves the shape the other way, so the shadow falls 1.5
    // to the right and 2 down.
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return key(x - 1.5f, y - 2.0f, 0.8f); },
        rgb(0x000000, 0.35f));
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return key(x, y, 1.1f); }, edge);
    fill(
        c, 0, 0, kCardW, kCardH, [=](float x, float y) { return key(x, y, 0.0f); }, metal);
    return c;
}

// ---------------------------------------------------------------------------
// Files

const char* kSuitWords[4] = {"KREUZ", "KARO", "PIK", "HERZ"};
// Same order as CardsetLook::ranks and the value in faceCard; entry i must name the card drawn for
// value i.
const char* kValueWords[13] = {"ASS", "2", "3", "4", "5", "6", "7", "8", "9", "10", "BUBE", "DAME", "KOENIG"};
// The position is the type that pilePicture receives, where 0, 2 and 6 have pictures of their own.
const char* kPileWords[7] = {"VORRAT", "MUELL", "BASIS", "TABLEAU", "FAECHER", "ABLAGE", "RESERVE"};

struct Writer {
    fs::path root;       // the output folder (mirrors data\)
    std::string listing; // TEXTUR2D entries of the current file
    // Only ever goes from true to false, so one failed file is remembered across all card sets.
    bool ok = true;

    void picture(const std::string& dataFolder, const std::string& name, const Canvas& c) {
        const fs::path file = root / fs::path(dataFolder) / (name + ".png");
        // The write stands on the left of && so that it still runs after an earlier failure; the
        // other way round, the first error would skip all later pictures.
        ok = writePng(file, c) && ok;
        // dataFolder uses forward slashes so that the path works for the file system, while the
        // .dat entry needs backslashes: Karten/Modern and BACK_1 become
        // data\Karten\Modern\BACK_1.png. Names go into the markup unescaped, so they must not
        // contain quotes or angle brackets.
        std::string dataPath = "data\\" + dataFolder + "\\" + name + ".png";
        for (char& ch : dataPath)
            if (ch == '/')
                ch = '\\';
        listing +=
            "\t<TEXTUR2D NAME=\"" + name + "\">\n\t\t<FILE FILENAME=\"" + dataPath + "\"/>\n\t</TEXTUR2D>\n";
    }
};

bool writeCardset(Writer& out, const Fonts& fonts, const CardsetLook& look) {
    const std::string folder = std::string("Karten/") + look.folder;
    std::error_code error;
    fs::create_directories(out.root / folder, error);
    // One Writer serves all sets. Without clearing, the second .dat would also list the pictures
    // of the first set.
    out.listing.clear();
    for (int s = 0; s < 4; ++s)
        for (int v = 0; v < 13; ++v)
            out.picture(folder, std::string(kSuitWords[s]) + "_" + kValueWords[v],
                        faceCard(fonts, look, Suit(s), v));
    // Twenty names for the same picture, EXTRA_0 to EXTRA_19, each with a file of its own.
    for (int i = 0; i < 20; ++i)
        out.picture(folder, "EXTRA_" + std::to_string(i), starCard(look));
    for (int i = 0; i < 4; ++i)
        out.picture(folder, std::string("ACCEPTS_") + kSuitWords[i], colourMark(i));
    // 9 is simply a code outside the four suits, which selects the picture with all of them; 17
    // does the same for the ranks below.
    out.picture(folder, "ACCEPTS_ALL_F", colourMark(9));
    for (int i = 0; i < 13; ++i)
        out.picture(folder, std::string("ACCEPTS_") + kValueWords[i], valueMark(fonts, look, i));
    out.picture(folder, "ACCEPTS_ALL_W", valueMark(fonts, look, 17));
    for (int i = 0; i < 2; ++i) {
        // The backs are numbered from 1, unlike EXTRA, LOCK and KEY, which start at 0.
        out.picture(folder, "BACK_" + std::to_string(i + 1), backCard(look, look.backs[size_t(i)], false));
        out.picture(folder, "BACK_FLAT_" + std::to_string(i + 1),
                    backCard(look, look.backs[size_t(i)], true));
    }
    for (int i = 0; i < 7; ++i)
        out.picture(folder, std::string("STAPEL_") + kPileWords[i], pilePicture(i));
    for (int i = 0; i < 4; ++i)
        out.picture(folder, "LOCK_" + std::to_string(i), lockMark(i));
    for (int i = 0; i < 4; ++i)
        out.picture(folder, "KEY_" + std::to_string(i), keyMark(i));
    out.picture(folder, "MARK", markOverlay());
    out.picture(folder, "SHAPE", shapeOverlay());
    out.picture(folder, "WILDCARD", wildcardMark());
    out.picture(folder, "JOKER", jokerCard(fonts, look));

    // Cards are drawn between 88 x 128 and 132 x 192 at 1024 x 768; the
    // pictures carry twice the smallest size, so they stay sharp when scaled.
    // Clicks on the rounded corners reach what lies below (the texture check).
    // Each look is its group's STANDARD card set. The large print also sits in
    // every group under its own label, so a game that wants every card
    // readable can ask for it whichever look the player chose.
    std::string sets = std::string("\"|") + look.group + "|\" \"|STANDARD|\"";
    // The loop includes the large print's own entry, so GROSS is paired with the label GROSSDRUCK
    // as well as with STANDARD.
    if (look.largePrint)
        for (const CardsetLook& other : kLooks)
            sets += std::string(" \"|") + other.group + "|\" \"|" + look.name + "|\"";
    // Put together only now because out.listing has to hold the entry of each picture written
    // above.
    const std::string text = std::string("<KARTENSET NAME=\"") + look.name +
                             "\" DEFAULT_SIZE=\"88 128 132 192\" VERSCHIEBUNG_MULT=\"1 1\" USE_TEXTURE_CHECK=\"1\" "
                             "TIP_COLOR1=\"C040E0FF\" TIP_COLOR2=\"C0FF70D0\" COLOR_MARK=\"B0FFE070\">\n"
                             "\t<KARTENSET_SETS>" +
                             sets + "</KARTENSET_SETS>\n" + out.listing + "</KARTENSET>\n";
    out.ok = writeText(out.root / (folder + ".dat"), text) && out.ok;
    // Covers the Writer's whole history, so it is also false if an earlier set failed.
    return out.ok;
}

struct ClothColours {
    uint32_t base, deep, light;
};

Canvas felt(int w, int h, const ClothColours& colours) {
    Canvas c(w, h);
    const Rgba base = rgb(colours.base), deep = rgb(colours.deep), light = rgb(colours.light);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float fx = float(x), fy = float(y);
            // The weights add up to 1, so cloud stays within 0 to 1. Large soft patches dominate
            // and finer ones break them up. Each layer has its own seed; with a shared one they
            // would repeat the same lattice values.
            const float cloud = 0.55f * valueNoise(fx / 180.0f, fy / 180.0f, 7) +
                                0.3f * valueNoise(fx / 60.0f, fy / 60.0f, 11) +
                                0.15f * valueNoise(fx / 18.0f, fy / 18.0f, 13);
            const float grain = hash2(x, y, 17) - 0.5f;
            // Fibres: short streaks along two directions.
            const float fibre = valueNoise(fx / 2.0f + fy / 9.0f, fy / 2.0f - fx / 11.0f, 19) - 0.5f;
            // Only clouds above 0.45 lighten the cloth: 0.7 gives 0.3 of the light colour, and the
            // most possible is 0.66.
            Rgba p = mix(base, light, std::clamp((cloud - 0.45f) * 1.2f, 0.0f, 1.0f));
            // Grain and fibre together change the brightness by at most 6 percent either way.
            p = shade(p, 1.0f + grain * 0.07f + fibre * 0.05f);
            // Vignette towards the edges.
            const float dx = (fx / float(w) - 0.5f) * 2.0f, dy = (fy / float(h) - 0.5f) * 2.0f;
            // 1 in the middle and about 0.24 in the corners (1 - 0.42 * 1.8). The horizontal part
            // weighs less, so the left and right edges stay at 0.66 while the top and bottom fall
            // to 0.58.
            const float v = std::clamp(1.0f - 0.42f * (dx * dx * 0.8f + dy * dy), 0.0f, 1.0f);
            p = mix(deep, p, v);
            c.blend(x, y, p, 1.0f);
        }
    return c;
}

bool writeBackground(const fs::path& root) {
    std::error_code error;
    fs::create_directories(root / "Hintergrund", error);
    struct Cloth {
        const char* file;
        const char* name;
        ClothColours colours;
    };
    const Cloth cloths[] = {{"Filz", "FILZ", {0x1C6B3A, 0x0E4424, 0x2A7E48}},
                            {"Nacht", "NACHT", {0x1C3A6B, 0x0C1C3E, 0x2A4E86}}};
    bool ok = true;
    for (const Cloth& cloth : cloths) {
        // As in Writer::picture, the write comes before && ok, so the second cloth is still
        // produced when the first one fails.
        ok = writePng(root / "Hintergrund" / (std::string(cloth.file) + ".png"), felt(1024, 768, cloth.colours)) && ok;
        const std::string text = std::string("<BACKGROUND NAME=\"") + cloth.name + "\">\n" +
                                 "\t<TEXTUR2D NAME=\"BACKGROUND_" + cloth.name + "\">\n" +
                                 "\t\t<FILE FILENAME=\"data\\Hintergrund\\" + cloth.file + ".png\"/>\n" +
                                 "\t</TEXTUR2D>\n" + "</BACKGROUND>\n";
        ok = writeText(root / "Hintergrund" / (std::string(cloth.file) + ".dat"), text) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for a wrong call, 1 for a failure while starting or writing, 0 when all files
    // were written.
    if (argc != 4) {
        std::fprintf(stderr, "usage: cardgen <output folder> <sans bold font> <serif bold font>\n");
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "cardgen: FreeType did not start\n");
        return 1;
    }
    int result = 0;
    {
        // The inner scope ends the life of both fonts before FT_Done_FreeType below. Errors in
        // here set result instead of returning, so the library is shut down on that path too.
        Fonts fonts;
        if (!fonts.sans.open(library, argv[2]) || !fonts.serif.open(library, argv[3])) {
            std::fprintf(stderr, "cardgen: cannot open the fonts %s and %s\n", argv[2], argv[3]);
            result = 1;
        } else {
            Writer out{fs::path(argv[1]), {}, true};
            // The return value can be ignored because out.ok keeps any failure. The remaining sets
            // are still written after one, but the backgrounds are then skipped.
            for (const CardsetLook& look : kLooks)
                writeCardset(out, fonts, look);
            if (!out.ok || !writeBackground(out.root))
                result = 1;
        }
    }
    FT_Done_FreeType(library);
    return result;
}
