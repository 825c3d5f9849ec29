/*
 * Builds pictures in floating point and turns them into 8-bit RGBA rows only at the end. Shapes
 * pass a signed distance to one rasterizer, which blends texel by texel, while glows add light
 * directly. Noise and dice depend on nothing but their inputs and seeds, so a repeated run with
 * the same calls draws the same things. Drawing order matters: strokes sample what is already on
 * the canvas, and a vignette darkens only what was painted before it.
 */
#pragma once
// Painting helpers of the build-time art generators: colours, value noise,
// a small dice, and a float RGBA canvas with smoothed shapes, glows and
// brush strokes that pick up the colour beneath them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ToolsPaint {

// Colour is not premultiplied by alpha. Channels may leave 0 to 1 while painting; Canvas::bytes()
// clamps them at the end.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// Takes 0xRRGGBB: 0xFF8000 gives r 1, g 128/255 (about 0.502) and b 0. Alpha comes separately,
// never from the top byte.
inline Rgba rgb(int hex, float a = 1.0f) {
    return {float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f, float(hex & 0xFF) / 255.0f, a};
}

// t is not clamped here, so a value outside 0 to 1 extrapolates past the two colours.
inline Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Hash-based value noise and its fractal sum; the same seed paints the same picture.
inline uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative coordinates and large products are
    // fine.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Keeps 24 bits, which a float holds exactly; the result runs from 0 to 1, both included.
inline float lattice(int32_t x, int32_t y, uint32_t seed) {
    return float(hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF);
}

inline float noise(float x, float y, uint32_t seed) {
    // Floor rather than truncation keeps cells even below zero: x = -0.25 lies in cell -1 with
    // fraction 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = int32_t(fx), iy = int32_t(fy);
    const float tx = smooth(x - fx), ty = smooth(y - fy);
    const float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Each octave has about twice the frequency, half the weight and its own seed. Dividing by the
// summed weights (0.96875 for five octaves) keeps the result within 0 to 1; octaves must be at
// least 1.
inline float fbm(float x, float y, uint32_t seed, int octaves = 5) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += noise(x, y, seed + uint32_t(i) * 101u) * amplitude;
        total += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

// A small deterministic generator for placing things.
class Dice {
public:
    // A zero state would stay zero under shifts and xors, so seed 0 becomes 1 and gives the same
    // sequence as seed 1.
    explicit Dice(uint32_t seed) : m_state(seed ? seed : 1) {}
    float next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return float(m_state & 0xFFFFFF) / float(0xFFFFFF);
    }
    // Can return hi itself, because next() reaches 1; an index made from it needs a clamp.
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }

private:
    uint32_t m_state;
};

class Canvas {
public:
    Canvas(int w, int h, const Rgba& fill) : m_w(w), m_h(h), m_px(size_t(w) * size_t(h), fill) {}

    int width() const { return m_w; }
    int height() const { return m_h; }
    // Unchecked, unlike get(): the caller keeps x and y inside the canvas.
    Rgba& at(int x, int y) { return m_px[size_t(y) * size_t(m_w) + size_t(x)]; }
    Rgba get(int x, int y) const {
        x = std::clamp(x, 0, m_w - 1);
        y = std::clamp(y, 0, m_h - 1);
        return m_px[size_t(y) * size_t(m_w) + size_t(x)];
    }
    // The picture with its top-left texel at (left, top), framed by `margin`
    // texels that repeat its nearest edge: a cell of a sheet, which filtering
    // at its edge reads as it read the picture alone.
    void placeFramed(const Canvas& picture, int left, int top, int margin) {
        // Texels are replaced, alpha included, not blended. The cell with its margin must fit
        // inside this canvas, since at() does not check, and the picture must not be empty.
        for (int y = -margin; y < picture.height() + margin; ++y)
            for (int x = -margin; x < picture.width() + margin; ++x)
                at(left + x, top + y) = picture.get(x, y);
    }

    // Source-over, also on transparent ground.
    void blend(int x, int y, const Rgba& c, float coverage = 1.0f) {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h)
            return;
        const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
        if (a <= 0.0f)
            return;
        Rgba& d = at(x, y);
        // Dividing by the resulting alpha keeps colour unpremultiplied: half-opaque red on a clear
        // texel stays full red with alpha 0.5, not dark red.
        const float out = a + d.a * (1 - a);
        if (out <= 0.0f)
            return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
    }

    // Leaves alpha alone, so light added to a clear texel stays invisible. Sums may pass 1.
    void add(int x, int y, const Rgba& c, float amount) {
        if (x < 0 || y < 0 || x >= m_w || y >= m_h)
            return;
        Rgba& d = at(x, y);
        d.r += c.r * amount;
        d.g += c.g * amount;
        d.b += c.b * amount;
    }

    // A filled shape given by a signed distance (negative inside), edges smoothed over a pixel.
    template <class Distance> void shape(float x0, float y0, float x1, float y1, const Rgba& c, Distance distance) {
        // The box grows by a texel because the soft edge reaches half a texel outside the shape,
        // and is clipped to the canvas.
        const int ax = std::max(0, int(std::floor(x0)) - 1), ay = std::max(0, int(std::floor(y0)) - 1);
        const int bx = std::min(m_w, int(std::ceil(x1)) + 1), by = std::min(m_h, int(std::ceil(y1)) + 1);
        for (int y = ay; y < by; ++y)
            for (int x = ax; x < bx; ++x) {
                const float d = distance(float(x) + 0.5f, float(y) + 0.5f);
                // Distances are in texels from the texel's centre: -0.5 or less covers fully, 0
                // covers half, 0.5 or more nothing.
                const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (coverage > 0.0f)
                    blend(x, y, c, coverage);
            }
    }

    void circle(float cx, float cy, float r, const Rgba& c) {
        shape(cx - r, cy - r, cx + r, cy + r, c,
              [=](float x, float y) { return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r; });
    }

    void ellipse(float cx, float cy, float rx, float ry, float angle, const Rgba& c) {
        const float ca = std::cos(angle), sa = std::sin(angle), m = std::max(rx, ry);
        shape(cx - m, cy - m, cx + m, cy + m, c, [=](float x, float y) {
            // Turns the point into the ellipse's own axes, scaled so the outline has length 1.
            // Both radii must be above zero.
            const float u = ((x - cx) * ca + (y - cy) * sa) / rx, v = (-(x - cx) * sa + (y - cy) * ca) / ry;
            return (std::sqrt(u * u + v * v) - 1.0f) * std::min(rx, ry);
        });
    }

    void roundRect(float x0, float y0, float x1, float y1, float r, const Rgba& c) {
        shape(x0, y0, x1, y1, c, [=](float x, float y) {
            // Measures from a core rectangle shrunk by r, so the distance never falls below -r; r
            // must be at least 0.5 for a fully covered interior.
            const float qx = std::max(std::abs(x - (x0 + x1) * 0.5f) - ((x1 - x0) * 0.5f - r), 0.0f);
            const float qy = std::max(std::abs(y - (y0 + y1) * 0.5f) - ((y1 - y0) * 0.5f - r), 0.0f);
            return std::sqrt(qx * qx + qy * qy) - r;
        });
    }

    // A triangle by its corners (any winding).
    void triangle(float ax, float ay, float bx, float by, float cx, float cy, const Rgba& c) {
        const auto edge = [](float px, float py, float x0, float y0, float x1, float y1) {
            const float ex = x1 - x0, ey = y1 - y0, len = std::sqrt(ex * ex + ey * ey);
            return ((px - x0) * ey - (py - y0) * ex) / len;
        };
        // Inside, the three edge distances share the sign of the winding.
        const float sign = ((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) > 0 ? 1.0f : -1.0f;
        shape(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}), c,
              [=](float x, float y) {
                  return std::max({sign * edge(x, y, ax, ay, bx, by), sign * edge(x, y, bx, by, cx, cy),
                                   sign * edge(x, y, cx, cy, ax, ay)});
              });
    }

    // Fades with the square of the remaining distance: halfway out, a quarter of the strength is
    // left. The radius must be positive.
    void glow(float cx, float cy, float radius, const Rgba& c, float strength) {
        const int ax = std::max(0, int(cx - radius)), bx = std::min(m_w, int(cx + radius) + 1);
        const int ay = std::max(0, int(cy - radius)), by = std::min(m_h, int(cy + radius) + 1);
        for (int y = ay; y < by; ++y)
            for (int x = ax; x < bx; ++x) {
                const float d = std::sqrt((float(x) - cx) * (float(x) - cx) + (float(y) - cy) * (float(y) - cy)) / radius;
                if (d < 1.0f)
                    add(x, y, c, strength * (1.0f - d) * (1.0f - d));
            }
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(m_px.size() * 4);
        // Clamps first, then rounds to nearest, so 0.5 becomes 128.
        const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        for (size_t i = 0; i < m_px.size(); ++i) {
            out[i * 4 + 0] = byte(m_px[i].r);
            out[i * 4 + 1] = byte(m_px[i].g);
            out[i * 4 + 2] = byte(m_px[i].b);
            out[i * 4 + 3] = byte(m_px[i].a);
        }
        return out;
    }

private:
    int m_w, m_h;
    std::vector<Rgba> m_px;
};

struct Stop {
    float at;
    Rgba colour;
};

// Needs at least one stop, in ascending order; t beyond the ends takes the end colour. Two stops
// at the same position make a hard step without dividing by zero, since t is already past the
// earlier stop.
inline Rgba gradient(const std::vector<Stop>& stops, float t) {
    if (t <= stops.front().at)
        return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].at)
            return mix(stops[i - 1].colour, stops[i].colour, smooth((t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at)));
    return stops.back().colour;
}

// Short strokes that take the colour beneath them, slightly varied, along a
// flow of noise: the look of a painted picture.
inline void brushwork(Canvas& c, uint32_t seed, int strokes, float length) {
    Dice dice(seed);
    for (int i = 0; i < strokes; ++i) {
        const float x = dice.range(0, float(c.width())), y = dice.range(0, float(c.height()));
        // Read from the canvas as painted so far, so later strokes smear earlier ones; get()
        // clamps a draw that lands exactly on the far edge.
        Rgba col = c.get(int(x), int(y));
        const float shade = dice.range(-0.05f, 0.05f);
        col.r += shade;
        col.g += shade;
        col.b += shade * 0.8f;
        col.a = 0.35f;
        // The slow noise turns strokes by at most 1.5 radians either way, and near neighbours lean
        // alike.
        const float angle = (fbm(x / 220.0f, y / 220.0f, seed + 3u, 3) - 0.5f) * 3.0f;
        c.ellipse(x, y, length * dice.range(0.6f, 1.2f), length * 0.22f, angle, col);
    }
}

inline void vignette(Canvas& c, float strength) {
    const float cx = float(c.width()) * 0.5f, cy = float(c.height()) * 0.5f;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const float dx = (float(x) - cx) / cx, dy = (float(y) - cy) / cy;
            // Nothing darkens up to a squared distance of 0.35, and full strength holds from 1.55.
            // An edge's middle (1) gets about 0.56 of it, the corners (2) all of it.
            const float k = 1.0f - strength * smooth((dx * dx + dy * dy - 0.35f) / 1.2f);
            Rgba& p = c.at(x, y);
            p.r *= k;
            p.g *= k;
            p.b *= k;
        }
}

} // namespace ToolsPaint
