// splashgen: draws the splash images of the "branding" folder.
//
//   splashgen <output folder> [font file]
//
// Writes "01_ostrel_engine.png" (the engine's card) and
// "02_ostrel_solitaire.png" (the game's title card), 1024 x 768. Everything is
// drawn from distance functions, so edges are smooth without supersampling;
// the names are set in the given font when it can be read, and left out
// otherwise.

#include "tools/common/PngWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kPi = 3.14159265f;

struct Vec {
    float x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator*(Vec a, float s) {
    return {a.x * s, a.y * s};
}
float dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
float length(Vec a) {
    return std::sqrt(dot(a, a));
}

struct Colour {
    float r = 0, g = 0, b = 0;
};
Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour rgb(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

// A canvas of float colours stored row by row, black at first. Shapes are painted straight onto
// it, so later ones cover earlier ones, and components are brought into the range 0 to 1 only when
// saved.
class Image {
public:
    Image() : m_pixels(size_t(kWidth) * kHeight) {}
    // Does not check its arguments, so callers must stay inside the image; blend does the check
    // for glyphs that may reach past the edge.
    Colour& at(int x, int y) { return m_pixels[size_t(y) * kWidth + x]; }

    // Paints a shape given by its signed distance (negative inside, in
    // pixels) with the colour, blending one pixel of edge.
    template <class Sdf, class Paint> void fill(const Sdf& sdf, const Paint& paint, float opacity = 1.0f) {
        // Each shape visits the whole image, whatever its size, and parts lying outside are simply
        // cut off.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Distances are taken at the pixel's centre, so pixel (0, 0) is sampled at (0.5,
                // 0.5).
                const Vec p{x + 0.5f, y + 0.5f};
                const float d = sdf(p);
                // The edge itself gives half cover: a distance of -0.5 or less is full, 0.5 or
                // more is none, and -0.2 gives 0.7. This needs distances in pixels, so a scaled
                // sdf would blur or harden the edge.
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f) * opacity;
                if (cover > 0.0f)
                    at(x, y) = mix(at(x, y), paint(p), cover);
            }
    }
    void blend(int x, int y, Colour c, float cover) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight && cover > 0.0f)
            at(x, y) = mix(at(x, y), c, std::min(cover, 1.0f));
    }

    bool savePng(const std::string& path) const {
        std::vector<uint8_t> rgb(m_pixels.size() * 3);
        for (size_t i = 0; i < m_pixels.size(); ++i) {
            const Colour& c = m_pixels[i];
            // Adding 0.5 before the cast rounds to the nearest step instead of always down; 0.5
            // becomes 128.
            rgb[i * 3 + 0] = uint8_t(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            rgb[i * 3 + 1] = uint8_t(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            rgb[i * 3 + 2] = uint8_t(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        return ToolsCommon::writePng(path, kWidth, kHeight, 3, rgb.data(), "splashgen");
    }

private:
    std::vector<Colour> m_pixels;
};

// Distance functions.
float sdCircle(Vec p, Vec c, float r) {
    return length(p - c) - r;
}

float sdRoundRect(Vec p, Vec centre, Vec half, float radius) {
    // q is measured from the rectangle shrunk by the radius. Beyond its corners the length gives
    // the round edge, and inside it the larger, negative component counts. For half {78, 110} and
    // radius 12, the centre gives q = (-66, -98), and -66 - 12 = -78, the distance to the nearest
    // side.
    const Vec q{std::abs(p.x - centre.x) - half.x + radius, std::abs(p.y - centre.y) - half.y + radius};
    const Vec outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return length(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Keeps the smallest squared distance to any edge and takes one root at the end, while s holds the
// sign. The vertices may run either way round, but there must be at least one, and neighbours must
// differ because the squared edge length is a divisor.
float sdPolygon(Vec p, const std::vector<Vec>& v) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0f;
    // j trails i and starts at the last vertex, so the edge that closes the outline is included.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec e = v[j] - v[i];
        const Vec w = p - v[i];
        const Vec b = w - e * std::clamp(dot(w, e) / dot(e, e), 0.0f, 1.0f);
        d = std::min(d, dot(b, b));
        // Each edge crossed by a horizontal ray from p flips the sign, so an odd number of
        // crossings means inside. One end of the edge's height range counts and the other does
        // not, so a vertex shared by two edges is not counted twice.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * std::sqrt(d);
}

// A suit symbol of the given size (its height, roughly) in local coordinates
// around (0, 0), y pointing down.
enum class Suit { Spade, Heart, Diamond, Club };

// Joins simple shapes with min, which is negative wherever any part is. The parts must overlap, or
// a seam would show between them.
float sdSuit(Suit suit, Vec p, float size) {
    const float s = size / 2.0f;
    switch (suit) {
    case Suit::Heart: {
        const float lobes = std::min(sdCircle(p, {-0.45f * s, -0.3f * s}, 0.5f * s),
                                     sdCircle(p, {0.45f * s, -0.3f * s}, 0.5f * s));
        const float tip =
            sdPolygon(p, {{-0.93f * s, -0.12f * s}, {0.93f * s, -0.12f * s}, {0.0f, 0.95f * s}});
        return std::min(lobes, tip);
    }
    case Suit::Spade: {
        // A heart upside down on a flared stem.
        const Vec q{p.x, -p.y - 0.15f * s};
        const float lobes = std::min(sdCircle(q, {-0.45f * s, -0.3f * s}, 0.5f * s),
                                     sdCircle(q, {0.45f * s, -0.3f * s}, 0.5f * s));
        // The flip that makes q also shifts it, so the tip at 0.85 s lands at -s in p. With the
        // stem ending at +s the spade is exactly size high.
        const float tip =
            sdPolygon(q, {{-0.93f * s, -0.12f * s}, {0.93f * s, -0.12f * s}, {0.0f, 0.85f * s}});
        const float stem = sdPolygon(p, {{0.0f, 0.1f * s}, {0.38f * s, 1.0f * s}, {-0.38f * s, 1.0f * s}});
        return std::min(std::min(lobes, tip), stem);
    }
    case Suit::Diamond:
        return sdPolygon(p, {{0.0f, -s}, {0.7f * s, 0.0f}, {0.0f, s}, {-0.7f * s, 0.0f}});
    case Suit::Club: {
        const float r = 0.36f * s;
        float d = sdCircle(p, {0.0f, -0.48f * s}, r);
        d = std::min(d, sdCircle(p, {-0.45f * s, 0.12f * s}, r));
        d = std::min(d, sdCircle(p, {0.45f * s, 0.12f * s}, r));
        // The leaves do not meet by themselves: the top one is 0.75 s from each side one, but two
        // radii are only 0.72 s. This small disc overlaps all three and joins them.
        d = std::min(d, sdCircle(p, {0.0f, 0.0f}, 0.2f * s));
        const float stem = sdPolygon(p, {{0.0f, 0.0f}, {0.32f * s, 0.95f * s}, {-0.32f * s, 0.95f * s}});
        return std::min(d, stem);
    }
    }
    // Far outside for every point, so an unknown suit would paint nothing.
    return 1e9f;
}

bool isRed(Suit s) {
    return s == Suit::Heart || s == Suit::Diamond;
}

// A small, fixed hash for the cloth's grain: the same picture on every build.
float grain(int x, int y) {
    // Unsigned arithmetic is needed here, since the products are meant to wrap round.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 16 bits and scales them to 0 to 1, both ends included.
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// As y points down, a positive angle turns clockwise on the screen.
Vec rotate(Vec p, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// One playing card, rotated around a pivot below it.
void drawCard(Image& img, Vec pivot, float angle, float lift, Suit suit) {
    const Vec half{78.0f, 110.0f};
    const Vec centre{0.0f, -lift};
    // Takes an image point back into the upright card's frame, hence the negative angle. A
    // rotation keeps lengths, so the distances are still in pixels and the edges stay smooth.
    auto local = [&](Vec p) { return rotate(p - pivot, -angle); };
    const Colour ink = isRed(suit) ? rgb(190, 28, 40) : rgb(24, 24, 30);
    // Shadow, card, edge.
    img.fill(
        [&](Vec p) {
            // The offset is applied before the rotation, so every shadow falls to the lower right
            // however the card is turned. Subtracting 2 grows the outline by two pixels.
            return sdRoundRect(local(p - Vec{6, 9}), centre, half, 12.0f) / 1.0f - 2.0f;
        },
        [](Vec) {
            return Colour{0, 0, 0};
        },
        0.35f);
    img.fill([&](Vec p) { return sdRoundRect(local(p), centre, half, 12.0f); },
             [&](Vec p) {
                 const Vec q = local(p);
                 const float t = std::clamp((q.y - centre.y + half.y) / (2 * half.y), 0.0f, 1.0f);
                 return mix(rgb(255, 253, 246), rgb(236, 230, 214), t);
             });
    // The absolute value turns a filled shape into a line along its edge, here 2.4 pixels wide.
    img.fill([&](Vec p) { return std::abs(sdRoundRect(local(p), centre, half, 12.0f)) - 1.2f; },
             [](Vec) { return rgb(150, 140, 120); });
    // The large pip in the middle and the small ones in two corners.
    img.fill([&](Vec p) { return sdSuit(suit, local(p) - centre, 86.0f); }, [&](Vec) { return ink; });
    img.fill(
        [&](Vec p) {
            return sdSuit(suit, local(p) - (centre + Vec{-56, -80}), 26.0f);
        },
        [&](Vec) { return ink; });
    img.fill(
        [&](Vec p) {
            // The pip's centre is subtracted before the half turn, so the pip turns on the spot
            // and stands upside down in its corner.
            return sdSuit(suit, rotate(local(p) - (centre + Vec{56, 80}), kPi), 26.0f);
        },
        [&](Vec) { return ink; });
}

// Sets a line of text centred on x at the baseline y.
void drawText(Image& img, FT_Face face, const std::string& text, int pixelSize, float centreX, float baseline,
              Colour colour, float letterSpacing = 0.0f) {
    if (!face)
        return;
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
    float width = 0.0f;
    // The first pass only measures, so that the second can start at the right place. Both leave
    // out characters that fail to load. Each byte is taken as one character code, so UTF-8
    // sequences would not be joined, and the cast keeps bytes above 127 from turning negative.
    for (char ch : text) {
        if (FT_Load_Char(face, FT_ULong(uint8_t(ch)), FT_LOAD_DEFAULT) == 0)
            width += face->glyph->advance.x / 64.0f + letterSpacing;
    }
    // No gap follows the last letter; counting one would move the line left by half the spacing.
    width -= letterSpacing;
    float pen = centreX - width / 2.0f;
    for (char ch : text) {
        if (FT_Load_Char(face, FT_ULong(uint8_t(ch)), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // The pen stays a float and is rounded for each glyph, so rounding errors do not add up
        // along the line. bitmap_top counts upwards from the baseline, so it is subtracted.
        const int left = int(std::lround(pen)) + g->bitmap_left;
        const int top = int(std::lround(baseline)) - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row)
            for (unsigned col = 0; col < bm.width; ++col) {
                // Rows are pitch bytes apart, which can be more than the glyph's width.
                const float cover = bm.buffer[row * unsigned(bm.pitch) + col] / 255.0f;
                img.blend(left + int(col), top + int(row), colour, cover);
            }
        // Advances are in 64ths of a pixel, so 640 moves the pen by 10.
        pen += g->advance.x / 64.0f + letterSpacing;
    }
}

void drawTextWithShadow(Image& img, FT_Face face, const std::string& text, int size, float x, float y,
                        Colour colour, float spacing = 0.0f) {
    // The shadow has to come first, as the coloured text is painted over it.
    drawText(img, face, text, size, x + 3, y + 4, Colour{0, 0, 0}, spacing);
    drawText(img, face, text, size, x, y, colour, spacing);
}

void drawFrame(Image& img, Colour gold) {
    const Vec c{kWidth / 2.0f, kHeight / 2.0f};
    img.fill(
        [&](Vec p) {
            return std::abs(sdRoundRect(p, c, {kWidth / 2.0f - 22, kHeight / 2.0f - 22}, 18)) - 2.0f;
        },
        [&](Vec) { return gold; });
    img.fill(
        [&](Vec p) {
            return std::abs(sdRoundRect(p, c, {kWidth / 2.0f - 32, kHeight / 2.0f - 32}, 12)) - 0.8f;
        },
        [&](Vec) { return gold; }, 0.7f);
}

// The game's title card: green cloth, a fan of the four aces, the name beneath.
Image drawTitleCard(FT_Face face) {
    Image img;
    const Vec centre{kWidth / 2.0f, kHeight * 0.42f};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The factor 1.25 makes the glow wider than it is high: it reaches the dark colour
            // about 666 pixels to the side but 532 up or down.
            const float d = length(Vec{x - centre.x, (y - centre.y) * 1.25f}) / (kWidth * 0.65f);
            Colour c = mix(rgb(36, 122, 70), rgb(8, 42, 24), std::clamp(d, 0.0f, 1.0f));
            // The same small amount, at most 0.0175 either way, goes to all three components, so
            // the grain changes brightness and hardly the hue.
            const float g = (grain(x, y) - 0.5f) * 0.035f;
            img.at(x, y) = {c.r + g, c.g + g, c.b + g};
        }
    const Colour gold = rgb(214, 178, 92);
    drawFrame(img, gold);
    const Vec pivot{kWidth / 2.0f, kHeight * 0.62f};
    const Suit order[] = {Suit::Club, Suit::Diamond, Suit::Spade, Suit::Heart};
    for (int i = 0; i < 4; ++i) {
        // Gives -0.39, -0.13, 0.13 and 0.39 radians, an even fan about the vertical. The cards are
        // drawn from left to right, each lying over the one before.
        const float angle = (i - 1.5f) * 0.26f;
        drawCard(img, pivot, angle, 150.0f, order[i]);
    }
    // A thin golden rule with three small diamonds between the fan and the name.
    const float ruleY = kHeight * 0.70f;
    img.fill(
        [&](Vec p) {
            return sdRoundRect(p, {kWidth / 2.0f, ruleY}, {230, 1.2f}, 1.0f);
        },
        [&](Vec) { return gold; });
    for (int i = -1; i <= 1; ++i)
        img.fill(
            [&](Vec p) {
                return sdSuit(Suit::Diamond, p - Vec{kWidth / 2.0f + i * 34.0f, ruleY}, 16.0f);
            },
            [&](Vec) { return gold; });
    drawTextWithShadow(img, face, "Ostrel Solitaire", 76, kWidth / 2.0f, kHeight * 0.83f, rgb(246, 226, 170));
    return img;
}

// The engine's card: a card back's lattice in deep blue, a ring of the four
// suits, and the engine's name.
Image drawEngineCard(FT_Face face) {
    Image img;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The remainder runs from -24 to just under 24 and is zero on every 48th diagonal, so
            // u and v tell how far the pixel is from the nearest line in each direction.
            const float u = std::fmod(std::abs(float(x + y)), 48.0f) - 24.0f;
            // x - y can fall to -767. Adding 4096 keeps it positive; without that, abs would
            // mirror the pattern along the line x = y.
            const float v = std::fmod(std::abs(float(x - y + 4096)), 48.0f) - 24.0f;
            const float lattice = std::min(std::abs(u), std::abs(v)) < 1.2f ? 1.0f : 0.0f;
            const float d = length(Vec{x - kWidth / 2.0f, y - kHeight * 0.45f}) / (kWidth * 0.6f);
            Colour c = mix(rgb(28, 44, 96), rgb(8, 12, 32), std::clamp(d, 0.0f, 1.0f));
            c = mix(c, rgb(60, 84, 150), lattice * 0.35f);
            img.at(x, y) = c;
        }
    const Colour silver = rgb(200, 208, 226);
    drawFrame(img, silver);
    const Vec centre{kWidth / 2.0f, kHeight * 0.42f};
    img.fill([&](Vec p) { return sdCircle(p, centre, 180.0f); },
             [&](Vec p) {
                 const float t = std::clamp((p.y - centre.y + 180.0f) / 360.0f, 0.0f, 1.0f);
                 return mix(rgb(250, 248, 240), rgb(214, 210, 200), t);
             });
    img.fill([&](Vec p) { return std::abs(sdCircle(p, centre, 180.0f)) - 3.0f; },
             [&](Vec) { return silver; });
    img.fill([&](Vec p) { return std::abs(sdCircle(p, centre, 160.0f)) - 1.0f; },
             [&](Vec) { return rgb(120, 128, 150); });
    const Suit suits[] = {Suit::Spade, Suit::Heart, Suit::Club, Suit::Diamond};
    for (int i = 0; i < 4; ++i) {
        // Starts at the top, since y points down, and goes clockwise by quarter turns: spade
        // above, heart right, club below, diamond left.
        const float a = -kPi / 2.0f + i * kPi / 2.0f;
        // At 92 pixels out, a symbol 84 high spans about 50 to 134 along the radius, clear of the
        // golden dot and the inner ring.
        const Vec at = centre + Vec{std::cos(a) * 92.0f, std::sin(a) * 92.0f};
        const Colour ink = isRed(suits[i]) ? rgb(190, 28, 40) : rgb(24, 24, 30);
        img.fill([&](Vec p) { return sdSuit(suits[i], p - at, 84.0f); }, [&](Vec) { return ink; });
    }
    img.fill([&](Vec p) { return sdCircle(p, centre, 14.0f); }, [&](Vec) { return rgb(214, 178, 92); });
    drawTextWithShadow(img, face, "OSTREL ENGINE", 54, kWidth / 2.0f, kHeight * 0.80f, silver, 6.0f);
    return img;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: splashgen <output folder> [font file]\n");
        return 2;
    }
    const std::string out = argv[1];
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The tests run from left to right, so the font is opened only when one was named and FreeType
    // has started. If FreeType fails to start, face stays null and the images are drawn without
    // names.
    if (argc > 2 && FT_Init_FreeType(&library) == 0 && FT_New_Face(library, argv[2], 0, &face) != 0) {
        std::fprintf(stderr, "splashgen: cannot read the font %s; the names are left out\n", argv[2]);
        face = nullptr;
    }
    bool ok = drawEngineCard(face).savePng(out + "/01_ostrel_engine.png");
    // savePng stands before "&& ok" so that the second image is still written when the first one
    // failed.
    ok = drawTitleCard(face).savePng(out + "/02_ostrel_solitaire.png") && ok;
    // The face belongs to the library, so it is released first.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    if (!ok) {
        std::fprintf(stderr, "splashgen: cannot write the images to %s\n", out.c_str());
        return 1;
    }
    return 0;
}
