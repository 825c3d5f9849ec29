// previewgen: the preview pictures of the free-play selection and the
// campaign, one miniature table per game, drawn at build time.
//   previewgen <output folder>   writes Level/Vorschau/<GAME>.png
// Each picture is drawn at three times its size and scaled down, so card
// edges are smooth.

#include "tools/common/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr int kScale = 3;

// The screens lay a gold frame over the picture whose rim hides its outer 11
// pixels; the tables are drawn on a 256 x 192 plan and shrunk into the
// opening with a little felt to spare, so no card goes under the rim.
constexpr float kContentTop = 14.0f;
// 164 / 192 gives about 0.854, so the 256-unit plan width takes about 218.7 picture pixels.
constexpr float kContentScale = (kHeight - 2.0f * kContentTop) / kHeight;
// One scale serves both axes so that cards keep their shape; the width left over is split evenly,
// about 18.7 pixels on each side against 14 at the top and bottom.
constexpr float kContentLeft = (kWidth - kWidth * kContentScale) / 2.0f;

// Channels run from 0 to 1 and are not premultiplied: blend weighs the colour by alpha itself.
struct Rgba {
    float r, g, b, a;
};

// The oversized drawing surface. A table lays its felt first, then paints shapes in plan units
// from back to front, and downsample turns the result into picture bytes. There is no depth, so
// whatever is drawn later covers what was drawn before.
class Canvas {
public:
    // The buffer is 768 x 576. Its size is computed from m_w and m_h, which works because those
    // members are declared, and so initialised, before m_px.
    Canvas() : m_w(kWidth * kScale), m_h(kHeight * kScale), m_px(size_t(m_w) * m_h, Rgba{0, 0, 0, 1}) {}

    // Coordinates in canvas pixels (three per picture pixel).
    void blend(int x, int y, const Rgba& c) {
        // Pixels outside the canvas are dropped silently, so callers need not clip.
        if (x < 0 || y < 0 || x >= m_w || y >= m_h)
            return;
        Rgba& d = m_px[size_t(y) * m_w + x];
        // Ordinary "over" mixing: with c.a = 0.28 a black shadow leaves 72 percent of the colour
        // beneath. The alpha of d stays as it is, since the canvas is opaque from the start.
        d.r = d.r * (1 - c.a) + c.r * c.a;
        d.g = d.g * (1 - c.a) + c.g * c.a;
        d.b = d.b * (1 - c.a) + c.b * c.a;
    }

    // Coordinates on the table's plan; the picture shows the plan shrunk into
    // the frame's opening.
    template <class Inside> void fill(float x0, float y0, float x1, float y1, const Rgba& c, Inside inside) {
        // Maps a plan coordinate to canvas pixels. Plan x = 0 lands at 18.67 * 3 = 56 and x = 256
        // at 712; plan y = 0 lands at 42 and y = 192 at 534.
        auto toPicture = [](float v, float start) { return (start + v * kContentScale) * kScale; };
        // Rounding the low corner down and the high corner up takes in pixels that the shape only
        // partly covers; the test at the pixel centre then decides. Clamping to the canvas keeps
        // the loops short for shapes that stick out.
        const int ax = std::max(0, int(std::floor(toPicture(x0, kContentLeft))));
        const int ay = std::max(0, int(std::floor(toPicture(y0, kContentTop))));
        const int bx = std::min(m_w, int(std::ceil(toPicture(x1, kContentLeft))));
        const int by = std::min(m_h, int(std::ceil(toPicture(y1, kContentTop))));
        for (int y = ay; y < by; ++y)
            for (int x = ax; x < bx; ++x) {
                // The inverse of toPicture, taken at the pixel's centre. One canvas pixel is about
                // 0.39 plan units, so details finer than that can fall between samples.
                const float px = ((x + 0.5f) / kScale - kContentLeft) / kContentScale;
                const float py = ((y + 0.5f) / kScale - kContentTop) / kContentScale;
                if (inside(px, py))
                    blend(x, y, c);
            }
    }

    // A point is inside when it lies within r of the inner rectangle that remains after taking r
    // off each side. Clamping finds the nearest point of that rectangle: along the straight sides
    // this is a plain distance, at the corners it gives the arc. Both w and h must be at least 2 *
    // r, because std::clamp needs its lower bound not to exceed the upper one.
    void roundRect(float x, float y, float w, float h, float r, const Rgba& c) {
        fill(x, y, x + w, y + h, c, [=](float px, float py) {
            const float cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
            return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
        });
    }

    void circle(float cx, float cy, float r, const Rgba& c) {
        fill(cx - r, cy - r, cx + r, cy + r, c,
             [=](float px, float py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; });
    }

    // The inside test is a weighted sum of distances instead of a circle's; the factor 0.8 on the
    // vertical part makes the sides steeper than 45 degrees.
    void diamond(float cx, float cy, float r, const Rgba& c) {
        fill(cx - r, cy - r, cx + r, cy + r, c,
             [=](float px, float py) { return std::fabs(px - cx) + std::fabs(py - cy) * 0.8f <= r; });
    }

    // Felt: a radial gradient from the centre, with a fine weave.
    void felt(const Rgba& centre, const Rgba& edge) {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                const float u = (x + 0.5f) / m_w - 0.5f, v = (y + 0.5f) / m_h - 0.5f;
                // u and v run from -0.5 to 0.5, so the edge colour is reached 0.625 from the
                // centre. The middle of a side lies at 0.5 and gets t = 0.8; a corner at about
                // 0.707 would give 1.13 and is capped at 1.
                const float t = std::min(1.0f, std::sqrt(u * u + v * v) * 1.6f);
                // Integer division makes the checkerboard as coarse as a picture pixel, 3 x 3
                // canvas pixels. A pattern of single canvas pixels would be averaged away by
                // downsample.
                const float weave = ((x / kScale + y / kScale) % 2) * 0.012f;
                m_px[size_t(y) * m_w + x] = Rgba{centre.r + (edge.r - centre.r) * t + weave,
                                                 centre.g + (edge.g - centre.g) * t + weave,
                                                 centre.b + (edge.b - centre.b) * t + weave, 1};
            }
    }

    // Box filter: each picture pixel is the mean of its 3 x 3 canvas block. An edge that covers
    // three of the nine samples comes out as a one-third mix, which is what smooths the outlines.
    std::vector<uint8_t> downsample() const {
        std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                float r = 0, g = 0, b = 0;
                for (int j = 0; j < kScale; ++j)
                    for (int i = 0; i < kScale; ++i) {
                        const Rgba& p = m_px[size_t(y * kScale + j) * m_w + x * kScale + i];
                        r += p.r;
                        g += p.g;
                        b += p.b;
                    }
                const float n = kScale * kScale;
                uint8_t* o = &out[(size_t(y) * kWidth + x) * 4];
                // Clamping comes before the conversion because a value outside 0 to 1 would wrap
                // in a uint8_t; rounding to nearest avoids darkening the picture slightly.
                o[0] = uint8_t(std::lround(std::clamp(r / n, 0.0f, 1.0f) * 255));
                o[1] = uint8_t(std::lround(std::clamp(g / n, 0.0f, 1.0f) * 255));
                o[2] = uint8_t(std::lround(std::clamp(b / n, 0.0f, 1.0f) * 255));
                // The canvas is opaque throughout, so the fourth channel is constant.
                o[3] = 255;
            }
        return out;
    }

private:
    // Keep these two ahead of m_px: the constructor sizes the buffer from them.
    int m_w, m_h;
    std::vector<Rgba> m_px;
};

// Card size in plan units. The table layouts below choose their spacing by hand around these two
// numbers, so changing them calls for a look at each table.
constexpr float kCardW = 22.0f;
constexpr float kCardH = 31.0f;
const Rgba kShadow{0, 0, 0, 0.28f};
const Rgba kEdge{0.55f, 0.55f, 0.58f, 1};
const Rgba kFace{0.98f, 0.97f, 0.93f, 1};
const Rgba kRed{0.80f, 0.10f, 0.12f, 1};
const Rgba kBlack{0.10f, 0.10f, 0.14f, 1};
const Rgba kGold{0.93f, 0.76f, 0.25f, 1};

// A face-up card; `pip` picks the suit colour and mark.
void face(Canvas& c, float x, float y, int pip) {
    // The layers go from back to front: a shadow shifted down and right, the grey card, then the
    // face inset by 0.6 on each side, so that the grey remains as a thin rim.
    c.roundRect(x + 1.2f, y + 1.5f, kCardW, kCardH, 2.5f, kShadow);
    c.roundRect(x, y, kCardW, kCardH, 2.5f, kEdge);
    c.roundRect(x + 0.6f, y + 0.6f, kCardW - 1.2f, kCardH - 1.2f, 2.0f, kFace);
    // Only the parity of pip matters: odd gives a red card with a diamond, even a black one with a
    // disc. Callers therefore control colours through odd and even seeds, and consecutive numbers
    // alternate.
    const Rgba& ink = pip % 2 ? kRed : kBlack;
    c.roundRect(x + 2.5f, y + 2.5f, 2.2f, 4.0f, 0.6f, ink); // the rank in the corner
    if (pip % 2)
        c.diamond(x + kCardW / 2, y + kCardH / 2, 4.2f, ink);
    else
        c.circle(x + kCardW / 2, y + kCardH / 2, 3.6f, ink);
}

// A face-down card.
void back(Canvas& c, float x, float y) {
    c.roundRect(x + 1.2f, y + 1.5f, kCardW, kCardH, 2.5f, kShadow);
    c.roundRect(x, y, kCardW, kCardH, 2.5f, Rgba{0.95f, 0.95f, 0.95f, 1});
    c.roundRect(x + 1.5f, y + 1.5f, kCardW - 3, kCardH - 3, 1.5f, Rgba{0.13f, 0.25f, 0.55f, 1});
    // The sum of the offsets from the card's corner is constant along a diagonal, so taking it
    // modulo 4 draws slanting stripes. Measuring from x and y gives every back the same pattern
    // wherever it lies. The box stays one unit inside the blue panel.
    c.fill(x + 2.5f, y + 2.5f, x + kCardW - 2.5f, y + kCardH - 2.5f, Rgba{0.35f, 0.50f, 0.85f, 0.55f},
           [=](float px, float py) { return std::fmod(std::fabs(px - x + py - y), 4.0f) < 0.9f; });
}

// An empty pile: an outline on the felt.
void slot(Canvas& c, float x, float y) {
    // A pale wash over the whole card area, then a darker one inset by one unit: the pale ring
    // left between them reads as the outline. Both are translucent, so the slot takes on the
    // colour of the felt below.
    c.roundRect(x, y, kCardW, kCardH, 2.5f, Rgba{1, 1, 1, 0.22f});
    c.roundRect(x + 1, y + 1, kCardW - 2, kCardH - 2, 2.0f, Rgba{0, 0.2f, 0.05f, 0.35f});
}

// A column: `down` backs, then `up` faces, fanned downward.
void column(Canvas& c, float x, float y, int down, int up, int seed, float step = 5.0f) {
    // Backs always step 3 units, whatever `step` says; it spaces the faces alone. Two backs and
    // three faces with a step of 5 sit at y, y + 3, y + 6, y + 11 and y + 16, and the column ends
    // 31 units below the last. Drawing downward lets each card cover the one before it.
    for (int i = 0; i < down; ++i)
        back(c, x, y + i * 3.0f);
    for (int i = 0; i < up; ++i)
        face(c, x, y + down * 3.0f + i * step, seed + i);
}

const Rgba kGreen{0.13f, 0.52f, 0.24f, 1}, kGreenEdge{0.04f, 0.25f, 0.10f, 1};

// `draw` is the number of waste cards shown. Three cards reach x = 81, well short of the
// foundations at 113.
void klondike(Canvas& c, int draw) {
    c.felt(kGreen, kGreenEdge);
    const float gap = 33.0f, x0 = 14.0f;
    back(c, x0, 12);
    for (int i = 0; i < draw; ++i)
        face(c, x0 + gap + i * 6.0f, 12, 3 + i);
    // The offset of three gaps puts the foundations straight above the last four columns. The
    // conditional is used as a statement, which works because face and slot both return void.
    for (int f = 0; f < 4; ++f)
        f == 0 ? face(c, x0 + gap * (3 + f), 12, 1) : slot(c, x0 + gap * (3 + f), 12);
    // Column i has i backs. The comparison adds 1 when true, so columns 1 and 4 show two faces and
    // the others one.
    for (int i = 0; i < 7; ++i)
        column(c, x0 + gap * i, 54, i, 1 + (i % 3 == 1), i * 3);
}

void freecell(Canvas& c) {
    c.felt(Rgba{0.10f, 0.45f, 0.40f, 1}, Rgba{0.03f, 0.20f, 0.20f, 1});
    for (int i = 0; i < 4; ++i)
        i == 1 ? face(c, 8.0f + i * 28, 10, 5) : slot(c, 8.0f + i * 28, 10);
    for (int i = 0; i < 4; ++i)
        i < 2 ? face(c, 136.0f + i * 28, 10, i) : slot(c, 136.0f + i * 28, 10);
    // Four columns of seven and four of six make the full pack of 52. The wide step of 12 still
    // ends the longest column at 52 + 72 + 31 = 155.
    for (int i = 0; i < 8; ++i)
        column(c, 14.0f + i * 29.5f, 52, 0, i < 4 ? 7 : 6, i * 5, 12.0f);
}

void spider(Canvas& c, int suits) {
    c.felt(Rgba{0.20f, 0.32f, 0.55f, 1}, Rgba{0.06f, 0.10f, 0.25f, 1});
    // With one suit the columns start from the same pip and look alike; with any other count the
    // starting colour alternates from column to column.
    for (int i = 0; i < 10; ++i)
        column(c, 6.0f + i * 24.6f, 12, i < 4 ? 5 : 4, 2, suits == 1 ? 0 : i, 7.0f);
    // The stock grows leftward from x = 222, so the leftmost back is drawn last and lies on top.
    for (int i = 0; i < 5; ++i)
        back(c, 222.0f - i * 4.0f, 150);
    for (int i = 0; i < 3; ++i)
        face(c, 10.0f + i * 4.0f, 150, suits == 1 ? 0 : i);
}

void pyramid(Canvas& c) {
    c.felt(Rgba{0.55f, 0.33f, 0.12f, 1}, Rgba{0.25f, 0.12f, 0.03f, 1});
    // Each row starts half a card spacing further left than the one above and holds one card more,
    // 28 in total. Row 6 runs from x = 42 to 214. Going downward lets each row overlap the one
    // above.
    for (int row = 0; row < 7; ++row)
        for (int i = 0; i <= row; ++i)
            face(c, 128.0f - kCardW / 2 - row * 12.5f + i * 25.0f, 8.0f + row * 17.0f, row + i);
    back(c, 12, 150);
    face(c, 40, 150, 4);
}

void golf(Canvas& c) {
    c.felt(Rgba{0.30f, 0.55f, 0.18f, 1}, Rgba{0.10f, 0.28f, 0.05f, 1});
    for (int i = 0; i < 7; ++i)
        column(c, 14.0f + i * 33.0f, 10, 0, 5, i * 2, 9.0f);
    back(c, 70, 150);
    face(c, 130, 150, 3);
    face(c, 136, 150, 6);
}

void tripeaks(Canvas& c) {
    c.felt(Rgba{0.45f, 0.20f, 0.45f, 1}, Rgba{0.18f, 0.05f, 0.20f, 1});
    const float w = 24.0f;
    for (int peak = 0; peak < 3; ++peak) {
        // Peaks stand three card widths apart, at x = 40, 112 and 184. Each lower row shifts by
        // half a width, so cards sit under the gaps: the second row starts at 28, the third at 16
        // and the faces at 4. A change to w alone would break this, because those starting values
        // are written out.
        const float top = 40.0f + peak * 3 * w;
        back(c, top, 8);
        back(c, top - w / 2, 26);
        back(c, top + w / 2, 26);
    }
    // The third row is shared by the peaks: nine backs without a gap, which the ten faces below
    // then partly cover.
    for (int i = 0; i < 9; ++i)
        back(c, 16.0f + i * w, 44);
    for (int i = 0; i < 10; ++i)
        face(c, 4.0f + i * w, 62, i);
    back(c, 80, 150);
    face(c, 140, 150, 2);
}

void yukon(Canvas& c) {
    c.felt(Rgba{0.18f, 0.40f, 0.50f, 1}, Rgba{0.05f, 0.15f, 0.22f, 1});
    for (int f = 0; f < 4; ++f)
        slot(c, 226, 8.0f + f * 36);
    // Column i hides i backs under five faces, except for the first, which is a single face;
    // together that is 52 cards.
    for (int i = 0; i < 7; ++i)
        column(c, 8.0f + i * 30.0f, 10, i, i == 0 ? 1 : 5, i * 4, 8.0f);
}

// Fans of three along a flat arc, each card turned with it.
void fan(Canvas& c, float x, float y, int cards, int seed) {
    // The arc comes from offsets alone: cards step 7 units to the right, and the one at index 1
    // sits 1.5 higher than the others. A fan of one card takes the lower position.
    for (int i = 0; i < cards; ++i)
        face(c, x + i * 7.0f, y + (i == 1 ? 0.0f : 1.5f), seed + i);
}

void canfield(Canvas& c) {
    c.felt(Rgba{0.12f, 0.36f, 0.22f, 1}, Rgba{0.03f, 0.16f, 0.08f, 1});
    back(c, 14, 12);
    for (int i = 0; i < 3; ++i)
        face(c, 46.0f + i * 6.0f, 12, 2 + i);
    for (int f = 0; f < 4; ++f)
        f < 2 ? face(c, 110.0f + f * 33, 12, f * 2) : slot(c, 110.0f + f * 33, 12);
    // Six backs only 1.5 apart read as a thick pile; the face drawn after them at 66 covers all
    // but their top edges.
    for (int i = 0; i < 6; ++i)
        back(c, 14, 56.0f + i * 1.5f);
    face(c, 14, 66, 7);
    // The columns reuse the x positions of the foundations above and hold 1, 2, 3 and 1 cards.
    for (int i = 0; i < 4; ++i)
        column(c, 110.0f + i * 33, 56, 0, 1 + i % 3, i * 3, 9.0f);
}

void fortyThieves(Canvas& c) {
    c.felt(Rgba{0.40f, 0.26f, 0.12f, 1}, Rgba{0.16f, 0.09f, 0.03f, 1});
    back(c, 6, 8);
    face(c, 30, 8, 5);
    for (int f = 0; f < 8; ++f)
        f < 3 ? face(c, 56.0f + f * 24.5f, 8, f) : slot(c, 56.0f + f * 24.5f, 8);
    // Ten columns of four give the forty cards. The spacing of 24.5 is shared with the eight
    // foundations, which end at 249.5.
    for (int i = 0; i < 10; ++i)
        column(c, 6.0f + i * 24.5f, 50, 0, 4, i * 2, 9.0f);
}

void scorpion(Canvas& c) {
    c.felt(Rgba{0.50f, 0.42f, 0.20f, 1}, Rgba{0.22f, 0.16f, 0.05f, 1});
    // Every column holds seven cards, but the first four start with three backs. They come out
    // shorter, since backs step 3 units and faces 9.
    for (int i = 0; i < 7; ++i)
        column(c, 8.0f + i * 29.0f, 10, i < 4 ? 3 : 0, i < 4 ? 4 : 7, i * 2, 9.0f);
    back(c, 220, 10);
    for (int f = 0; f < 4; ++f)
        slot(c, 220, 52.0f + f * 34);
}

void bakersDozen(Canvas& c) {
    c.felt(Rgba{0.55f, 0.35f, 0.20f, 1}, Rgba{0.25f, 0.13f, 0.05f, 1});
    for (int f = 0; f < 4; ++f)
        f == 0 ? face(c, 80.0f + f * 25, 8, 1) : slot(c, 80.0f + f * 25, 8);
    // Thirteen columns do not fit side by side: the pitch of 19.3 is less than a card's 22, so
    // each column covers the right edge of its neighbour. The last one ends at 255.6, just within
    // the plan.
    for (int i = 0; i < 13; ++i)
        column(c, 2.0f + i * 19.3f, 50, 0, 4, i * 3, 9.0f);
}

// A row of cards fanned sideways from x, `dir` -1 to the left.
void row(Canvas& c, float x, float y, int cards, int dir, int seed) {
    // Cards are drawn outward from x, so the outermost lies on top on either side.
    for (int i = 0; i < cards; ++i)
        face(c, x + dir * i * 8.0f, y, seed + i);
}

void beleagueredCastle(Canvas& c) {
    c.felt(Rgba{0.30f, 0.32f, 0.38f, 1}, Rgba{0.10f, 0.11f, 0.15f, 1});
    for (int r = 0; r < 4; ++r) {
        const float y = 8.0f + r * 36.0f;
        // The centre card spans 117 to 139. The left row begins with a card ending at 110 and the
        // right row at 146, which leaves 7 units on both sides.
        face(c, 117, y, r);
        // r * 6 is even and r * 6 + 3 odd, so the left rows begin black and the right rows red.
        // Twelve cards a row and the four centre cards make 52.
        row(c, 88, y, 6, -1, r * 6);
        row(c, 146, y, 6, 1, r * 6 + 3);
    }
}

void sirTommy(Canvas& c) {
    c.felt(Rgba{0.16f, 0.30f, 0.46f, 1}, Rgba{0.05f, 0.10f, 0.20f, 1});
    // Each back sits one unit higher than the last and the face one higher still, at 8, which
    // makes the stock look like a thick stack.
    for (int i = 0; i < 4; ++i)
        back(c, 14, 12.0f - i * 1.0f);
    face(c, 14, 8, 6);
    for (int f = 0; f < 4; ++f) {
        f < 3 ? face(c, 64.0f + f * 44, 10, f + 1) : slot(c, 64.0f + f * 44, 10);
        // The card count 1 + (f * 2) % 4 gives 1, 3, 1, 3.
        column(c, 64.0f + f * 44, 56, 0, 1 + (f * 2) % 4, f * 5, 10.0f);
    }
}

void grandfathersClock(Canvas& c) {
    c.felt(Rgba{0.42f, 0.20f, 0.16f, 1}, Rgba{0.18f, 0.06f, 0.04f, 1});
    // cx and cy place the top left corner of the cards, not their middle, which is why the gold
    // disc adds half a card. The ring reaches 70 + 58 + 22 = 150, exactly where the columns begin.
    const float cx = 70, cy = 84, r = 58;
    c.circle(cx + kCardW / 2, cy + kCardH / 2, 16, Rgba{kGold.r, kGold.g, kGold.b, 0.35f});
    for (int h = 1; h <= 12; ++h) {
        // Thirty degrees an hour, clockwise from the top: y grows downward, so subtracting the
        // cosine puts hour 12 at the top, and the sine puts hour 3 at the right. The factor 0.82
        // flattens the ring.
        const float a = float(h) * 3.14159265f / 6.0f;
        face(c, cx + r * std::sin(a), cy - r * 0.82f * std::cos(a), h);
    }
    // Eight columns of five, in two tiers, join the twelve cards of the ring to make 52. The upper
    // tier ends at 79, clear of the lower one at 100.
    for (int i = 0; i < 4; ++i)
        column(c, 150.0f + i * 26.0f, 12, 0, 5, i * 4, 9.0f);
    for (int i = 0; i < 4; ++i)
        column(c, 150.0f + i * 26.0f, 100, 0, 5, i * 4 + 2, 9.0f);
}

void nestor(Canvas& c) {
    c.felt(Rgba{0.20f, 0.45f, 0.42f, 1}, Rgba{0.05f, 0.18f, 0.18f, 1});
    for (int i = 0; i < 4; ++i)
        face(c, 14.0f + i * 30.0f, 10, i * 3);
    back(c, 216, 10);
    for (int i = 0; i < 8; ++i)
        column(c, 14.0f + i * 29.0f, 54, 0, 6, i * 5, 9.0f);
}

void laBelleLucie(Canvas& c) {
    c.felt(Rgba{0.45f, 0.18f, 0.30f, 1}, Rgba{0.18f, 0.05f, 0.12f, 1});
    for (int f = 0; f < 4; ++f)
        f < 2 ? face(c, 50.0f + f * 38, 6, f) : slot(c, 50.0f + f * 38, 6);
    slot(c, 216, 6);
    // i % 6 picks the column and i / 6 the row. Seventeen fans of three and a last one of a single
    // card make 52.
    for (int i = 0; i < 18; ++i)
        fan(c, 6.0f + (i % 6) * 41.5f, 48.0f + (i / 6) * 38.0f, i == 17 ? 1 : 3, i * 3);
}

void strategy(Canvas& c) {
    c.felt(Rgba{0.22f, 0.40f, 0.20f, 1}, Rgba{0.07f, 0.16f, 0.06f, 1});
    for (int i = 0; i < 4; ++i)
        back(c, 14, 12.0f - i * 1.0f);
    face(c, 14, 8, 9);
    for (int f = 0; f < 4; ++f)
        f == 0 ? face(c, 100.0f + f * 30, 8, 0) : slot(c, 100.0f + f * 30, 8);
    // The count 1 + (i * 3) % 4 runs 1, 4, 3, 2 and repeats, so the columns look uneven without
    // random numbers.
    for (int i = 0; i < 8; ++i)
        column(c, 8.0f + i * 30.0f, 54, 0, 1 + (i * 3) % 4, i * 4, 10.0f);
}

void campaign(Canvas& c) {
    c.felt(Rgba{0.50f, 0.16f, 0.14f, 1}, Rgba{0.20f, 0.04f, 0.04f, 1});
    for (int i = 0; i < 6; ++i)
        column(c, 20.0f + i * 38.0f, 50, i % 3, 3, i * 2, 8.0f);
    for (int s = 0; s < 3; ++s) {
        const float cx = 90.0f + s * 38, cy = 22;
        c.fill(cx - 12, cy - 12, cx + 12, cy + 12, kGold, [=](float px, float py) {
            const float a = std::atan2(py - cy, px - cx), r = std::hypot(px - cx, py - cy);
            // A star in polar form: the radius swings between 5 and 11, inside the box of 12. The
            // absolute cosine of 2.5 * a repeats every 72 degrees, which gives five points, and
            // the cube narrows them. At plus and minus 180 degrees both sides give the same value,
            // so the jump of atan2 leaves no seam.
            return r < 5.0f + 6.0f * std::pow(std::fabs(std::cos(a * 2.5f)), 3.0f);
        });
    }
}

void eightOff(Canvas& c) {
    c.felt(Rgba{0.12f, 0.40f, 0.30f, 1}, Rgba{0.03f, 0.17f, 0.12f, 1});
    // Filled and empty cells take turns; the filled ones have even pips and are therefore black.
    for (int i = 0; i < 8; ++i)
        i % 2 == 0 ? face(c, 6.0f + i * 26, 8, i) : slot(c, 6.0f + i * 26, 8);
    for (int f = 0; f < 4; ++f)
        slot(c, 226, 8.0f + f * 36);
    for (int i = 0; i < 8; ++i)
        column(c, 6.0f + i * 26, 48, 0, 6, i * 3, 9.0f);
}

void spiderette(Canvas& c) {
    c.felt(Rgba{0.28f, 0.30f, 0.55f, 1}, Rgba{0.08f, 0.08f, 0.24f, 1});
    back(c, 10, 8);
    for (int i = 0; i < 4; ++i)
        slot(c, 10.0f + (3 + i) * 33, 8);
    // The foundations stand above columns 3 to 6. Here columns 2 and 5 show a second face.
    for (int i = 0; i < 7; ++i)
        column(c, 10.0f + i * 33, 50, i, 1 + (i % 3 == 2), i * 2);
}

// The Yukon deal: foundations on the right, columns of backs under five faces.
void yukonDeal(Canvas& c, const Rgba& centre, const Rgba& edge, int suitStep) {
    c.felt(centre, edge);
    for (int f = 0; f < 4; ++f)
        slot(c, 226, 8.0f + f * 36);
    for (int i = 0; i < 7; ++i)
        column(c, 8.0f + i * 30.0f, 10, i, i == 0 ? 1 : 5, i * suitStep, 8.0f);
}

void streets(Canvas& c) {
    c.felt(Rgba{0.42f, 0.42f, 0.40f, 1}, Rgba{0.16f, 0.16f, 0.15f, 1});
    for (int f = 0; f < 4; ++f)
        f == 2 ? face(c, 70.0f + f * 30, 8, 3) : slot(c, 70.0f + f * 30, 8);
    for (int i = 0; i < 8; ++i)
        column(c, 8.0f + i * 30.5f, 50, 0, i < 4 ? 7 : 6, i * 5, 11.0f);
}

void simpleSimon(Canvas& c) {
    c.felt(Rgba{0.50f, 0.38f, 0.18f, 1}, Rgba{0.22f, 0.14f, 0.04f, 1});
    for (int i = 0; i < 4; ++i)
        slot(c, 80.0f + i * 25, 8);
    // One entry per column; they add up to 52.
    const int counts[10] = {8, 8, 8, 7, 6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 10; ++i)
        column(c, 6.0f + i * 24.6f, 48, 0, counts[i], i * 3, 8.0f);
}

void penguin(Canvas& c) {
    c.felt(Rgba{0.22f, 0.45f, 0.62f, 1}, Rgba{0.06f, 0.16f, 0.30f, 1});
    for (int i = 0; i < 7; ++i)
        slot(c, 6.0f + i * 28, 8);
    for (int f = 0; f < 4; ++f)
        f < 3 ? face(c, 226, 8.0f + f * 36, f) : slot(c, 226, 8.0f + f * 36);
    // Seven columns of seven and the three foundation cards make 52. The + 1 makes each seed odd,
    // so the columns begin red.
    for (int i = 0; i < 7; ++i)
        column(c, 6.0f + i * 30, 48, 0, 7, i * 4 + 1, 9.0f);
}

void flowerGarden(Canvas& c) {
    c.felt(Rgba{0.30f, 0.50f, 0.22f, 1}, Rgba{0.10f, 0.24f, 0.06f, 1});
    // Sixteen cards overlap at a pitch of 13 and end at 223, short of the foundations at 228; with
    // six columns of six that is 52.
    for (int i = 0; i < 16; ++i)
        face(c, 6.0f + i * 13, 8, i * 3);
    for (int f = 0; f < 4; ++f)
        slot(c, 228, 50.0f + f * 34);
    for (int i = 0; i < 6; ++i)
        column(c, 12.0f + i * 34, 52, 0, 6, i * 5 + 2, 10.0f);
}

void monteCarlo(Canvas& c) {
    c.felt(Rgba{0.55f, 0.12f, 0.20f, 1}, Rgba{0.22f, 0.03f, 0.07f, 1});
    for (int r = 0; r < 5; ++r)
        for (int col = 0; col < 5; ++col)
            face(c, 30.0f + col * 30, 6.0f + r * 36, r * 5 + col * 3);
    back(c, 200, 40);
    face(c, 200, 100, 2);
}

void baroness(Canvas& c) {
    c.felt(Rgba{0.40f, 0.22f, 0.50f, 1}, Rgba{0.14f, 0.06f, 0.20f, 1});
    back(c, 14, 40);
    face(c, 14, 80, 5);
    face(c, 14, 118, 6);
    // The columns hold 1, 4, 3, 2 and 1 cards.
    for (int i = 0; i < 5; ++i)
        column(c, 56.0f + i * 32, 40, 0, 1 + (i * 3) % 4, i * 2, 9.0f);
    face(c, 222, 40, 1);
}

// Every card face up, each column one colour.
void whitehead(Canvas& c) {
    c.felt(Rgba{0.16f, 0.42f, 0.46f, 1}, Rgba{0.05f, 0.17f, 0.20f, 1});
    const float gap = 33.0f, x0 = 14.0f;
    back(c, x0, 12);
    face(c, x0 + gap, 12, 4);
    for (int f = 0; f < 4; ++f)
        f < 2 ? face(c, x0 + gap * (3 + f), 12, f) : slot(c, x0 + gap * (3 + f), 12);
    // Adding 2 * k leaves the parity alone, which keeps a column in one colour. column() would
    // alternate the colours, hence the separate loop.
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k <= i; ++k)
            face(c, x0 + gap * i, 54 + k * 9.0f, (i % 2) + 2 * k);
}

// Klondike with every column card face up.
void thoughtful(Canvas& c) {
    c.felt(Rgba{0.20f, 0.45f, 0.20f, 1}, Rgba{0.06f, 0.18f, 0.06f, 1});
    const float gap = 33.0f, x0 = 14.0f;
    back(c, x0, 12);
    face(c, x0 + gap, 12, 3);
    for (int f = 0; f < 4; ++f)
        slot(c, x0 + gap * (3 + f), 12);
    for (int i = 0; i < 7; ++i)
        column(c, x0 + gap * i, 54, 0, 1 + i, i * 3, 7.0f);
}

// Sir Tommy's table with the aces out first: two red and two black
// foundations, each grown by a card or two of its own colour.
void pussInTheCorner(Canvas& c) {
    c.felt(Rgba{0.38f, 0.20f, 0.40f, 1}, Rgba{0.14f, 0.05f, 0.16f, 1});
    for (int i = 0; i < 4; ++i)
        back(c, 14, 12.0f - i * 1.0f);
    face(c, 14, 8, 5);
    for (int f = 0; f < 4; ++f) {
        const int colour = f % 2 ? 0 : 1; // red, black, red, black
        // The piles hold 1, 2, 3 and 1 cards, and steps of two in the pip keep each in its colour.
        for (int k = 0; k <= f % 3; ++k)
            face(c, 64.0f + f * 44, 10.0f + k * 1.5f, colour + 2 * k);
        column(c, 64.0f + f * 44, 56, 0, 2 + (f * 3) % 4, f * 3 + 1, 10.0f);
    }
}

// A grid of single cards beside the stock and the discard.
void pairGrid(Canvas& c, int rows, int cols, const Rgba& centre, const Rgba& edge) {
    c.felt(centre, edge);
    const float w = 34.0f, h = 44.0f;
    // Centres the grid together with one extra column for the stock. For 3 x 4 that gives x0 =
    // (256 - 170) / 2 = 43 and y0 = (192 - 132) / 2 = 30, with the stock at 43 + 136 + 8 = 187.
    const float x0 = (float(kWidth) - (cols + 1) * w) / 2.0f, y0 = (float(kHeight) - rows * h) / 2.0f;
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < cols; ++col)
            face(c, x0 + col * w, y0 + r * h, r * 3 + col * 5);
    back(c, x0 + cols * w + 8, y0);
    face(c, x0 + cols * w + 8, y0 + h, 7);
}

// Pairs an output name with its painter. A plain function pointer suffices because the lambdas in
// the table capture nothing; it is called unchecked, so it must not be null.
struct Preview {
    const char* file;
    void (*draw)(Canvas&);
};

// To add a picture, write its drawing function and add a line here; main walks the whole table.
// Names must differ, or the later picture would be written to the same path as the earlier one.
const Preview kPreviews[] = {
    {"KLONDIKE_1.png", [](Canvas& c) { klondike(c, 1); }},
    {"KLONDIKE_3.png", [](Canvas& c) { klondike(c, 3); }},
    {"FREECELL.png", freecell},
    {"SPIDER_1.png", [](Canvas& c) { spider(c, 1); }},
    {"SPIDER_2.png", [](Canvas& c) { spider(c, 2); }},
    {"PYRAMIDE.png", pyramid},
    {"GOLF.png", golf},
    {"TRIPEAKS.png", tripeaks},
    {"YUKON.png", yukon},
    {"CANFIELD.png", canfield},
    {"FORTYTHIEVES.png", fortyThieves},
    {"SCORPION.png", scorpion},
    {"BAKERSDOZEN.png", bakersDozen},
    {"BELEAGUEREDCASTLE.png", beleagueredCastle},
    {"SIRTOMMY.png", sirTommy},
    {"GRANDFATHERSCLOCK.png", grandfathersClock},
    {"NESTOR.png", nestor},
    {"LABELLELUCIE.png", laBelleLucie},
    {"STRATEGY.png", strategy},
    {"KAMPAGNE.png", campaign},
    {"EIGHTOFF.png", eightOff},
    {"SPIDERETTE.png", spiderette},
    {"RUSSIAN.png", [](Canvas& c) { yukonDeal(c, Rgba{0.45f, 0.15f, 0.15f, 1}, Rgba{0.18f, 0.04f, 0.04f, 1}, 0); }},
    {"ALASKA.png", [](Canvas& c) { yukonDeal(c, Rgba{0.35f, 0.52f, 0.62f, 1}, Rgba{0.10f, 0.20f, 0.30f, 1}, 2); }},
    {"STRASSEN.png", streets},
    {"SIMPLESIMON.png", simpleSimon},
    {"PINGUIN.png", penguin},
    {"BLUMENGARTEN.png", flowerGarden},
    {"MONTECARLO.png", monteCarlo},
    {"BARONESS.png", baroness},
    {"WHITEHEAD.png", whitehead},
    {"THOUGHTFUL.png", thoughtful},
    {"ZEHNER.png", [](Canvas& c) { pairGrid(c, 3, 4, Rgba{0.50f, 0.38f, 0.14f, 1}, Rgba{0.20f, 0.13f, 0.03f, 1}); }},
    {"ELFER.png", [](Canvas& c) { pairGrid(c, 3, 3, Rgba{0.18f, 0.30f, 0.52f, 1}, Rgba{0.05f, 0.09f, 0.22f, 1}); }},
    {"KATZENECKE.png", pussInTheCorner},
};

} // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2 and a failure while writing with 1, so a build script can tell them
    // apart.
    if (argc != 2) {
        std::fprintf(stderr, "usage: previewgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Level" / "Vorschau";
    std::error_code error;
    // Folders that already exist are not an error, so the tool can be run repeatedly. The overload
    // with an error code reports failure without throwing.
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "previewgen: cannot make %s\n", folder.c_str());
        return 1;
    }
    for (const Preview& p : kPreviews) {
        // A fresh canvas for each picture, so nothing carries over from the table before.
        Canvas canvas;
        p.draw(canvas);
        const std::vector<uint8_t> pixels = canvas.downsample();
        // The first failure ends the run; pictures already written stay on disk.
        if (!ToolsCommon::writePng(folder / p.file, kWidth, kHeight, 4, pixels.data(), "previewgen"))
            return 1;
    }
    return 0;
}
