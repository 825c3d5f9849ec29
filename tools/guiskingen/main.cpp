// guiskingen: the skin of the GUI controls, drawn at build time.
//   guiskingen <output folder>   writes GUI/Skin/*.png, GUI/skin.tex, the table
//                                border GUI/rand.tex and menu/rects.png, menu/rects.tex
// One look for every control: deep blue-green lacquer with a thin gold rim,
// rounded corners and soft vertical shading; hover states lighter, pressed
// states darker and inset. Shapes are supersampled (4 x 4 per pixel) so
// their edges are smooth. skin.tex names every picture "SKIN_<name>".

#include "tools/common/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Source over destination, straight alpha.
Rgba over(const Rgba& src, const Rgba& dst) {
    const float a = src.a + dst.a * (1.0f - src.a);
    if (a <= 0.0f)
        return {0, 0, 0, 0};
    auto ch = [&](float s, float d) { return (s * src.a + d * dst.a * (1.0f - src.a)) / a; };
    return {ch(src.r, dst.r), ch(src.g, dst.g), ch(src.b, dst.b), a};
}

Rgba hex(uint32_t rgb, float a = 1.0f) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, a};
}

// Signed distance to a rounded rectangle centred at (cx, cy) with half sizes hw, hh and radius r.
float roundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - (hw - r);
    const float qy = std::fabs(y - cy) - (hh - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

float coverage(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

struct Picture {
    int w, h;
    std::vector<Rgba> px;
    Picture(int width, int height) : w(width), h(height), px(size_t(width) * height, Rgba{0, 0, 0, 0}) {}
    // paint(x, y) gives the colour at a point in pixels, averaged 4 x 4 per pixel.
    void paint(const std::function<Rgba(float, float)>& f) {
        constexpr int n = 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgba sum{0, 0, 0, 0};
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx) {
                        const Rgba c = f(float(x) + (sx + 0.5f) / n, float(y) + (sy + 0.5f) / n);
                        // Premultiplied while averaging.
                        sum.r += c.r * c.a;
                        sum.g += c.g * c.a;
                        sum.b += c.b * c.a;
                        sum.a += c.a;
                    }
                Rgba& p = px[size_t(y) * w + x];
                p = sum.a > 0.0f ? Rgba{sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / (n * n)} : Rgba{0, 0, 0, 0};
            }
    }
    Picture crop(int x0, int y0, int cw, int ch) const {
        Picture out(cw, ch);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                out.px[size_t(y) * cw + x] = px[size_t(y0 + y) * w + (x0 + x)];
        return out;
    }
};

// The lacquer body: a vertical gradient from top to bottom colour inside a
// rounded box, a gold rim of `rim` pixels, a soft highlight along the top.
struct Body {
    Rgba top, bottom, rim;
    float radius, rimWidth, gloss;
    bool inset = false;
};

Rgba bodyAt(const Body& b, float x, float y, float w, float h) {
    const float d = roundedBox(x, y, w / 2, h / 2, w / 2 - 0.5f, h / 2 - 0.5f, b.radius);
    const float inside = coverage(d);
    if (inside <= 0.0f)
        return {0, 0, 0, 0};
    const float t = y / h;
    Rgba c = mix(b.top, b.bottom, b.inset ? 1.0f - t : t);
    // Gloss: a lighter band in the upper third.
    const float g = b.gloss * std::clamp(1.0f - t * 2.5f, 0.0f, 1.0f);
    c = mix(c, Rgba{1, 1, 1, 1}, g);
    // Rim: the band just inside the edge.
    const float rim = coverage(d + b.rimWidth);
    c = mix(b.rim, c, rim);
    c.a = inside;
    return c;
}

Picture drawBody(int w, int h, const Body& b) {
    Picture p(w, h);
    p.paint([&](float x, float y) { return bodyAt(b, x, y, float(w), float(h)); });
    return p;
}

// The picture inside a transparent margin: the rows of a list are laid edge
// to edge, and the margin keeps a gap between their bodies.
Picture withMargin(const Picture& inner, int margin) {
    Picture p(inner.w + 2 * margin, inner.h + 2 * margin);
    for (int y = 0; y < inner.h; ++y)
        for (int x = 0; x < inner.w; ++x)
            p.px[size_t(y + margin) * p.w + size_t(x + margin)] = inner.px[size_t(y) * inner.w + x];
    return p;
}

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right) over a picture.
void addArrow(Picture& p, int direction, const Rgba& colour) {
    const float cx = p.w / 2.0f, cy = p.h / 2.0f, s = std::min(p.w, p.h) * 0.22f;
    Picture arrow(p.w, p.h);
    arrow.paint([&](float x, float y) {
        float u = x - cx, v = y - cy;
        if (direction == 1)
            v = -v;
        if (direction == 2)
            std::swap(u, v);
        if (direction == 3) {
            std::swap(u, v);
            v = -v;
        }
        // Up-pointing: apex at -s, base at +s*0.7.
        const float inside = std::min({v + s, s * 0.7f - v, (v + s) * 0.62f - std::fabs(u)});
        Rgba c = colour;
        c.a = std::clamp(inside + 0.5f, 0.0f, 1.0f);
        return c;
    });
    for (size_t i = 0; i < p.px.size(); ++i)
        p.px[i] = over(arrow.px[i], p.px[i]);
}

void addCheck(Picture& p, const Rgba& colour) {
    Picture mark(p.w, p.h);
    const float s = float(p.w);
    // Two strokes: (0.24, 0.52) -> (0.42, 0.70) -> (0.76, 0.30).
    auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
        const float dx = bx - ax, dy = by - ay;
        const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        const float qx = ax + dx * t - px, qy = ay + dy * t - py;
        return std::sqrt(qx * qx + qy * qy);
    };
    mark.paint([&](float x, float y) {
        const float d = std::min(seg(x, y, 0.24f * s, 0.52f * s, 0.42f * s, 0.70f * s),
                                 seg(x, y, 0.42f * s, 0.70f * s, 0.78f * s, 0.28f * s));
        Rgba c = colour;
        c.a = coverage(d - s * 0.075f);
        return c;
    });
    for (size_t i = 0; i < p.px.size(); ++i)
        p.px[i] = over(mark.px[i], p.px[i]);
}

bool savePng(const std::filesystem::path& path, const Picture& p) {
    std::vector<uint8_t> bytes(size_t(p.w) * p.h * 4);
    for (size_t i = 0; i < p.px.size(); ++i) {
        const Rgba& c = p.px[i];
        bytes[i * 4 + 0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
        bytes[i * 4 + 1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
        bytes[i * 4 + 2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
        bytes[i * 4 + 3] = uint8_t(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255));
    }
    return ToolsCommon::writeRgbaPng(path, p.w, p.h, bytes.data(), "guiskingen");
}

bool save(const std::filesystem::path& folder, const std::string& name, const Picture& p) {
    return savePng(folder / "GUI" / "Skin" / (name + ".png"), p);
}

bool writeText(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << text;
        if (!f) {
            std::fprintf(stderr, "guiskingen: cannot write %s\n", temp.c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) {
        std::fprintf(stderr, "guiskingen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The frame sheet of the framed labels: white shapes tinted when drawn, 90 x 90
// blocks of 3 x 3 cells of 30 x 30 on a 100-pixel grid. Block 0 is a soft
// rounded plate (its centre cell solid, so a border of 0 fills a rectangle),
// block 3 a plain inner fill, block 6 a rounded outline.
Picture drawFrameSheet() {
    // Rows of 100 pixels: row 0 the framed labels' rounded plates, row 2 the
    // square cells of a grid, laid edge to edge (row 1 is free).
    Picture sheet(700, 300);
    const auto block = [&](int column, int row, const std::function<Rgba(float, float)>& f) {
        Picture b(90, 90);
        b.paint(f);
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 90; ++x)
                sheet.px[size_t(row * 100 + y) * sheet.w + column * 100 + x] = b.px[size_t(y) * 90 + x];
    };
    const Rgba white{1, 1, 1, 1};
    block(0, 0, [&](float x, float y) {
        // The plate reaches the block's edge with a soft rim of 6 pixels.
        const float d = roundedBox(x, y, 45, 45, 45, 45, 28);
        Rgba c = white;
        c.a = std::clamp(-d / 6.0f, 0.0f, 1.0f);
        return c;
    });
    block(3, 0, [&](float x, float y) {
        const float d = roundedBox(x, y, 45, 45, 37, 37, 20);
        Rgba c = white;
        c.a = coverage(d);
        return c;
    });
    block(6, 0, [&](float x, float y) {
        const float d = roundedBox(x, y, 45, 45, 43, 43, 26);
        Rgba c = white;
        c.a = coverage(std::fabs(d + 1.5f) - 1.5f);
        return c;
    });
    // A grid cell: its plate shaded deeper towards the edges, as if sunk in;
    // a solid square; a thin line along the edge, so two cells side by side
    // share a joint.
    block(0, 2, [&](float x, float y) {
        const float edge = std::min(std::min(x, 90.0f - x), std::min(y, 90.0f - y));
        Rgba c = white;
        c.a = 0.6f + 0.4f * std::clamp(1.0f - edge / 12.0f, 0.0f, 1.0f);
        return c;
    });
    block(3, 2, [&](float, float) { return white; });
    block(6, 2, [&](float x, float y) {
        const float d = roundedBox(x, y, 45, 45, 45, 45, 2);
        Rgba c = white;
        c.a = coverage(std::fabs(d + 1.25f) - 1.25f);
        return c;
    });
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: guiskingen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code error;
    std::filesystem::create_directories(out / "GUI" / "Skin", error);
    if (error) {
        std::fprintf(stderr, "guiskingen: cannot create %s\n", (out / "GUI" / "Skin").c_str());
        return 1;
    }

    const Rgba gold = hex(0xD9B45A), goldLight = hex(0xF2D98C), goldDark = hex(0x8C6A2A);
    const Rgba deep = hex(0x1E5A62), deeper = hex(0x0E2F36), lightTeal = hex(0x2F8590), lighterTeal = hex(0x3FA3AD);
    const Rgba cream = hex(0xFFF6DE), creamDark = hex(0xEADBB4), ink = hex(0x2A2118);
    const Rgba groove = hex(0x0A1E22), grooveLight = hex(0x183A40);

    std::vector<std::pair<std::string, Picture>> pictures;
    auto add = [&](const std::string& name, Picture p) { pictures.emplace_back(name, std::move(p)); };

    // Buttons: normal, hover (mark), pressed, pressed while hovered, disabled.
    const int bw = 160, bh = 44;
    add("button_normal", drawBody(bw, bh, {lightTeal, deeper, gold, 11, 2, 0.18f}));
    add("button_mark", drawBody(bw, bh, {lighterTeal, deep, goldLight, 11, 2, 0.28f}));
    add("button_press", drawBody(bw, bh, {deeper, deep, goldDark, 11, 2, 0.0f, true}));
    add("button_pressmark", drawBody(bw, bh, {deep, lightTeal, gold, 11, 2, 0.05f, true}));
    add("button_disable", drawBody(bw, bh, {hex(0x56666A), hex(0x2E3638), hex(0x7A7464), 11, 2, 0.08f}));

    // Frame: one 48 x 48 panel cut into nine 16 x 16 parts.
    {
        Picture frame = drawBody(48, 48, {hex(0x24505A, 0.96f), hex(0x10262C, 0.96f), gold, 14, 2.5f, 0.10f});
        const char* names[3][3] = {{"frame_tl", "frame_t", "frame_tr"},
                                   {"frame_l", "frame_fill", "frame_r"},
                                   {"frame_bl", "frame_b", "frame_br"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                add(names[r][c], frame.crop(c * 16, r * 16, 16, 16));
    }

    // Slider: a groove, a round gold knob, side arrows.
    add("slider_track", drawBody(160, 14, {groove, grooveLight, goldDark, 7, 1.5f, 0.0f, true}));
    {
        Picture knob(28, 28);
        knob.paint([&](float x, float y) {
            const float d = std::hypot(x - 14, y - 14) - 12.5f;
            const float t = y / 28.0f;
            Rgba c = mix(goldLight, goldDark, t);
            c = mix(c, Rgba{1, 1, 1, 1}, 0.35f * std::clamp(1.0f - std::hypot(x - 10, y - 9) / 6.0f, 0.0f, 1.0f));
            c = mix(hex(0x5A4318), c, coverage(d + 1.5f));
            c.a = coverage(d);
            return c;
        });
        add("slider_thumb", knob);
    }
    for (int dir : {2, 3}) {
        Picture b = drawBody(28, 28, {lightTeal, deeper, gold, 8, 1.5f, 0.18f});
        addArrow(b, dir, cream);
        add(dir == 2 ? "arrow_left" : "arrow_right", b);
        Picture m = drawBody(28, 28, {lighterTeal, deep, goldLight, 8, 1.5f, 0.28f});
        addArrow(m, dir, Rgba{1, 1, 1, 1});
        add(dir == 2 ? "arrow_left_mark" : "arrow_right_mark", m);
    }
    for (int dir : {0, 1}) {
        Picture b = drawBody(24, 24, {lightTeal, deeper, gold, 7, 1.5f, 0.18f});
        addArrow(b, dir, cream);
        add(dir == 0 ? "arrow_up" : "arrow_down", b);
        Picture m = drawBody(24, 24, {lighterTeal, deep, goldLight, 7, 1.5f, 0.28f});
        addArrow(m, dir, Rgba{1, 1, 1, 1});
        add(dir == 0 ? "arrow_up_mark" : "arrow_down_mark", m);
    }

    // Scroll bar: a vertical and a horizontal groove and thumb.
    add("scroll_track_v", drawBody(16, 128, {groove, grooveLight, goldDark, 7, 1.0f, 0.0f, true}));
    add("scroll_thumb_v", drawBody(16, 64, {goldLight, goldDark, hex(0x5A4318), 7, 1.0f, 0.2f}));
    add("scroll_track_h", drawBody(128, 16, {groove, grooveLight, goldDark, 7, 1.0f, 0.0f, true}));
    add("scroll_thumb_h", drawBody(64, 16, {goldLight, goldDark, hex(0x5A4318), 7, 1.0f, 0.2f}));

    // Progress bar: groove and fill.
    add("progress_track", drawBody(160, 22, {groove, grooveLight, goldDark, 10, 1.5f, 0.0f, true}));
    add("progress_fill", drawBody(160, 22, {hex(0x9BE07A), hex(0x2E8A3E), hex(0x1E5A2A), 10, 1.0f, 0.3f}));

    // Check box: off and on, and the hover highlight.
    add("check_off", drawBody(28, 28, {groove, grooveLight, gold, 7, 2.0f, 0.0f, true}));
    {
        Picture on = drawBody(28, 28, {groove, grooveLight, gold, 7, 2.0f, 0.0f, true});
        addCheck(on, goldLight);
        add("check_on", on);
        add("check_mark", drawBody(28, 28, {Rgba{1, 1, 1, 0.0f}, Rgba{1, 1, 1, 0.0f}, goldLight, 7, 2.0f, 0.0f}));
    }

    // Tooltip: cream paper with a dark rim.
    add("tooltip", drawBody(64, 32, {cream, creamDark, ink, 8, 1.5f, 0.0f}));

    // The screens: wide menu buttons in their states.
    const int mw = 320, mh = 56;
    add("menubutton_normal", drawBody(mw, mh, {lightTeal, deeper, gold, 16, 2.5f, 0.18f}));
    add("menubutton_mark", drawBody(mw, mh, {lighterTeal, deep, goldLight, 16, 2.5f, 0.30f}));
    add("menubutton_press", drawBody(mw, mh, {deeper, deep, goldDark, 16, 2.5f, 0.0f, true}));
    add("menubutton_disable", drawBody(mw, mh, {hex(0x56666A), hex(0x2E3638), hex(0x7A7464), 16, 2.5f, 0.08f}));

    // The screens' panel: a 96 x 96 board cut into nine 32 x 32 parts, a
    // double gold rim around deep lacquer.
    {
        Picture panel(96, 96);
        panel.paint([&](float x, float y) {
            Rgba c = bodyAt({hex(0x1F4A52, 0.97f), hex(0x0C2126, 0.97f), gold, 22, 3.0f, 0.06f}, x, y, 96, 96);
            if (c.a <= 0.0f)
                return c;
            // A thin inner line 8 pixels inside the rim.
            const float d = roundedBox(x, y, 48, 48, 40, 40, 15);
            const float line = coverage(std::fabs(d) - 0.75f);
            const float a = c.a;
            c = mix(c, goldDark, line * 0.8f);
            c.a = a;
            return c;
        });
        const char* names[3][3] = {{"panel_tl", "panel_t", "panel_tr"},
                                   {"panel_l", "panel_fill", "panel_r"},
                                   {"panel_bl", "panel_b", "panel_br"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                add(names[r][c], panel.crop(c * 32, r * 32, 32, 32));
    }

    // Title plate: a gold plaque for the screens' headings.
    add("title", drawBody(480, 72, {goldLight, hex(0xA9802F), hex(0x5A4318), 20, 3.0f, 0.25f}));

    // The backdrop behind every menu: the table's own cloth colour, so the
    // screens and the table sit on one felt.
    {
        Picture felt(8, 8);
        felt.paint([&](float, float) { return hex(0x1F6B3A); });
        add("backdrop", felt);
    }

    // List rows (profiles, entries): plain, hovered and chosen.
    add("row_normal",
        withMargin(drawBody(320, 40, {hex(0x163C42, 0.85f), hex(0x0E2A2F, 0.85f), hex(0x3C6E72), 8, 1.0f, 0.0f}), 3));
    add("row_mark", withMargin(drawBody(320, 40, {hex(0x2A6A72), hex(0x174047), goldLight, 8, 1.5f, 0.15f}), 3));
    add("row_active", withMargin(drawBody(320, 40, {hex(0x8C6A2A), hex(0x5A4318), goldLight, 8, 1.5f, 0.2f}), 3));

    // The field a name is typed into: a dark inset groove with a gold rim,
    // so the light text styles stay readable on it.
    add("field", drawBody(320, 48, {groove, grooveLight, gold, 8, 2.0f, 0.0f, true}));

    // A medal and a star in white, tinted by the screens (bronze, silver, gold).
    {
        Picture medal(64, 64);
        medal.paint([&](float x, float y) {
            const float r = std::hypot(x - 32.0f, y - 32.0f);
            const float shade = 1.0f - 0.3f * (y / 64.0f);
            Rgba c{shade, shade, shade, coverage(r - 30.0f)};
            // A raised ring.
            if (r > 23.0f && r < 26.0f)
                c = Rgba{0.7f, 0.7f, 0.7f, c.a};
            c = mix(c, Rgba{1, 1, 1, c.a}, 0.5f * std::clamp(1.0f - std::hypot(x - 24, y - 20) / 10.0f, 0.0f, 1.0f));
            return c;
        });
        add("medal", medal);
        Picture star(64, 64);
        star.paint([&](float x, float y) {
            // A five-pointed star, one point up (even-odd test on its outline;
            // the supersampling smooths the edges).
            const float px = x - 32.0f, py = y - 34.0f;
            float vx[10], vy[10];
            for (int i = 0; i < 10; ++i) {
                const float a = -1.5707963f + float(i) * 0.62831853f, r = i % 2 ? 12.5f : 31.0f;
                vx[i] = r * std::cos(a);
                vy[i] = r * std::sin(a);
            }
            bool inside = false;
            for (int i = 0, j = 9; i < 10; j = i++)
                if ((vy[i] > py) != (vy[j] > py) && px < (vx[j] - vx[i]) * (py - vy[i]) / (vy[j] - vy[i]) + vx[i])
                    inside = !inside;
            Rgba c{1, 1, 1, inside ? 1.0f : 0.0f};
            const float shade = 1.0f - 0.25f * (y / 64.0f);
            c.r = c.g = c.b = shade;
            return c;
        });
        add("star", star);
    }

    // A thin gold rule between parts of a panel.
    add("rule", drawBody(256, 4, {goldLight, goldDark, goldDark, 2, 0.0f, 0.0f}));

    // An opaque square: the clipping shape of panels.
    {
        Picture solid(8, 8);
        solid.paint([](float, float) { return Rgba{1, 1, 1, 1}; });
        add("solid", solid);
    }

    std::string tex = "<!-- The skin of the GUI controls, drawn by guiskingen. -->\n<TEXTURES>\n";
    for (const auto& [name, picture] : pictures) {
        if (!save(out, name, picture))
            return 1;
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        tex += "\t<TEXTUR2D NAME=\"SKIN_" + upper + "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"data\\GUI\\Skin\\" + name +
               ".png\"/>\n\t</TEXTUR2D>\n";
    }
    tex += "</TEXTURES>\n";
    if (!writeText(out / "GUI" / "skin.tex", tex))
        return 1;

    // The table's border strips "R_LEFT" ... "R_BOTTOM": a soft shadow that
    // darkens towards the table's edge (each is stretched outwards from it).
    {
        std::string rand = "<!-- The table's border strips, drawn by guiskingen. -->\n<TEXTURES>\n";
        const struct {
            const char* file;
            const char* name;
            int dx, dy; // the direction towards the table
        } strips[] = {{"rand_left", "R_LEFT", 1, 0},
                      {"rand_right", "R_RIGHT", -1, 0},
                      {"rand_top", "R_TOP", 0, 1},
                      {"rand_bottom", "R_BOTTOM", 0, -1}};
        for (const auto& strip : strips) {
            Picture p(16, 16);
            p.paint([&](float x, float y) {
                const float along = strip.dx > 0 ? x / 16 : strip.dx < 0 ? 1 - x / 16 : strip.dy > 0 ? y / 16 : 1 - y / 16;
                return Rgba{0.02f, 0.08f, 0.05f, 0.45f * along * along};
            });
            if (!save(out, strip.file, p))
                return 1;
            rand += std::string("\t<TEXTUR2D NAME=\"") + strip.name + "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"data\\GUI\\Skin\\" +
                    strip.file + ".png\"/>\n\t</TEXTUR2D>\n";
        }
        rand += "</TEXTURES>\n";
        if (!writeText(out / "GUI" / "rand.tex", rand))
            return 1;
    }

    std::filesystem::create_directories(out / "menu", error);
    if (error || !savePng(out / "menu" / "rects.png", drawFrameSheet()))
        return 1;
    const std::string rects = "<!-- The frame sheet of framed labels, drawn by guiskingen. -->\n<TEXTURES>\n"
                              "\t<TEXTUR2D NAME=\"RECTS\" AUTO_SUPEND=\"0\">\n"
                              "\t\t<FILE FILENAME=\"data\\menu\\rects.png\"/>\n\t</TEXTUR2D>\n</TEXTURES>\n";
    return writeText(out / "menu" / "rects.tex", rects) ? 0 : 1;
}
