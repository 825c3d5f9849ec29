// minigameartgen: the pictures of the mini-games, painted at build time.
//   minigameartgen <output folder>   writes Games/ClickOn/*.png and Games/clickon.tex
// The click-in-order games: a village lane at dusk with five lanterns to
// light from the gate up to the castle, and a night sky with five stars of
// a constellation; each item has its dark and its lit picture.

#include "tools/common/Paint.h"
#include "tools/common/PngWriter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ToolsPaint;

constexpr int kFieldW = 800, kFieldH = 560;

// The lane at dusk: sky, hills, the castle on the right, cobbles rising from
// the gate at the bottom left to the castle gate.
Canvas paintLane() {
    Canvas c(kFieldW, kFieldH, rgb(0x1a2340));
    const std::vector<Stop> sky = {{0.0f, rgb(0x101a38)}, {0.45f, rgb(0x3a3f6e)}, {0.75f, rgb(0x8a5a6a)},
                                   {1.0f, rgb(0xd08a5a)}};
    for (int y = 0; y < kFieldH; ++y)
        for (int x = 0; x < kFieldW; ++x)
            c.at(x, y) = gradient(sky, float(y) / float(kFieldH) * 1.3f);
    Dice dice(11);
    for (int i = 0; i < 90; ++i)
        c.circle(dice.range(0, kFieldW), dice.range(0, kFieldH * 0.4f), dice.range(0.6f, 1.6f),
                 rgb(0xfff6d8, dice.range(0.4f, 0.9f)));
    // Hills.
    for (int x = 0; x < kFieldW; ++x) {
        const float h = 300.0f + 40.0f * std::sin(float(x) * 0.008f) + 30.0f * fbm(float(x) * 0.01f, 0.0f, 5);
        for (int y = int(h); y < kFieldH; ++y)
            c.blend(x, y, mix(rgb(0x24342c), rgb(0x16201c), float(y - int(h)) / 260.0f));
    }
    // The castle on its hill.
    c.roundRect(600, 150, 720, 290, 4, rgb(0x3a3a4a));
    c.roundRect(585, 110, 625, 290, 3, rgb(0x44445a));
    c.roundRect(695, 120, 735, 290, 3, rgb(0x44445a));
    c.triangle(580, 112, 630, 112, 605, 70, rgb(0x6a2a2a));
    c.triangle(690, 122, 740, 122, 715, 80, rgb(0x6a2a2a));
    c.roundRect(645, 235, 675, 290, 12, rgb(0x1a1420));
    // The lane: a band from the gate up to the castle.
    const std::vector<std::pair<float, float>> lane = {{60, 560}, {180, 470}, {320, 430}, {430, 380}, {540, 330}, {660, 290}};
    for (size_t i = 0; i + 1 < lane.size(); ++i)
        for (int s = 0; s <= 40; ++s) {
            const float t = float(s) / 40.0f;
            const float x = lane[i].first + (lane[i + 1].first - lane[i].first) * t;
            const float y = lane[i].second + (lane[i + 1].second - lane[i].second) * t;
            const float w = 60.0f - 40.0f * (float(i) + t) / 5.0f;
            c.circle(x, y, w * 0.5f, rgb(0x6a5a48));
        }
    for (int i = 0; i < 400; ++i) {
        const size_t k = size_t(dice.range(0, 4.99f));
        const float t = dice.next();
        const float x = lane[k].first + (lane[k + 1].first - lane[k].first) * t + dice.range(-14, 14);
        const float y = lane[k].second + (lane[k + 1].second - lane[k].second) * t + dice.range(-8, 8);
        c.circle(x, y, dice.range(2, 4), rgb(0x857361, 0.8f));
    }
    // The village gate at the start of the lane.
    c.roundRect(10, 420, 40, 560, 3, rgb(0x5a4a3a));
    c.roundRect(120, 420, 150, 560, 3, rgb(0x5a4a3a));
    c.roundRect(5, 400, 155, 430, 6, rgb(0x6a5644));
    vignette(c, 0.35f);
    return c;
}

// A lantern on its post; lit, it glows warm and its glass is bright.
Canvas paintLantern(bool lit) {
    Canvas c(96, 160, Rgba{0, 0, 0, 0});
    if (lit)
        c.glow(48, 48, 48, rgb(0xffc860), 0.9f);
    c.roundRect(44, 70, 52, 160, 2, rgb(0x2a2420));
    c.roundRect(26, 24, 70, 76, 6, rgb(0x2a2420));
    c.roundRect(31, 30, 65, 70, 4, lit ? rgb(0xffe9a0) : rgb(0x3a4450));
    if (lit)
        c.glow(48, 50, 22, rgb(0xffffff), 0.6f);
    c.triangle(22, 26, 74, 26, 48, 6, rgb(0x3a302a));
    c.circle(48, 6, 4, rgb(0x3a302a));
    return c;
}

// The night sky over a ridge.
Canvas paintSky() {
    Canvas c(kFieldW, kFieldH, rgb(0x0a1030));
    const std::vector<Stop> sky = {{0.0f, rgb(0x060a22)}, {0.6f, rgb(0x121c48)}, {1.0f, rgb(0x2a3462)}};
    for (int y = 0; y < kFieldH; ++y)
        for (int x = 0; x < kFieldW; ++x) {
            Rgba base = gradient(sky, float(y) / float(kFieldH));
            const float band = fbm(float(x) * 0.004f + float(y) * 0.003f, float(y) * 0.006f, 23);
            base = mix(base, rgb(0x4a4a88), std::max(0.0f, band - 0.5f) * 0.6f);
            c.at(x, y) = base;
        }
    Dice dice(29);
    for (int i = 0; i < 260; ++i)
        c.circle(dice.range(0, kFieldW), dice.range(0, kFieldH * 0.85f), dice.range(0.5f, 1.4f),
                 rgb(0xe8eeff, dice.range(0.3f, 0.8f)));
    for (int x = 0; x < kFieldW; ++x) {
        const float h = 470.0f + 30.0f * std::sin(float(x) * 0.012f + 1.0f) + 24.0f * fbm(float(x) * 0.02f, 3.0f, 9);
        for (int y = int(h); y < kFieldH; ++y)
            c.at(x, y) = rgb(0x080c18);
    }
    vignette(c, 0.3f);
    return c;
}

// A star: dim and small, or bright with rays.
Canvas paintStar(bool lit) {
    Canvas c(96, 96, Rgba{0, 0, 0, 0});
    const float r = lit ? 22.0f : 12.0f;
    const Rgba colour = lit ? rgb(0xfff4c0) : rgb(0x7884a8);
    if (lit)
        c.glow(48, 48, 46, rgb(0x9fb8ff), 0.8f);
    for (int k = 0; k < 5; ++k) {
        const float a0 = float(k) * 1.2566371f - 1.5707963f;
        const float a1 = a0 + 0.6283185f;
        const float a2 = a0 - 0.6283185f;
        c.triangle(48 + std::cos(a0) * r, 48 + std::sin(a0) * r, 48 + std::cos(a1) * r * 0.42f,
                   48 + std::sin(a1) * r * 0.42f, 48 + std::cos(a2) * r * 0.42f, 48 + std::sin(a2) * r * 0.42f,
                   colour);
    }
    c.circle(48, 48, r * 0.45f, colour);
    if (lit)
        c.glow(48, 48, 16, rgb(0xffffff), 0.7f);
    // A faint ring marks a star that can be picked.
    if (!lit)
        c.shape(20, 20, 76, 76, rgb(0xa8b4d8, 0.5f), [](float x, float y) {
            return std::abs(std::sqrt((x - 48) * (x - 48) + (y - 48) * (y - 48)) - 26.0f) - 1.0f;
        });
    return c;
}

bool writePicture(const std::filesystem::path& path, const Canvas& c) {
    const std::vector<uint8_t> bytes = c.bytes();
    return ToolsCommon::writeRgbaPng(path, c.width(), c.height(), bytes.data(), "minigameartgen");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: minigameartgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path folder = out / "Games" / "ClickOn";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::vector<std::pair<std::string, Canvas>> pictures = {
        {"laternen_gasse", paintLane()},     {"laterne_aus", paintLantern(false)},
        {"laterne_an", paintLantern(true)},  {"sterne_himmel", paintSky()},
        {"stern_aus", paintStar(false)},     {"stern_an", paintStar(true)},
    };
    std::string tex = "<!-- The pictures of the click-in-order games, painted by minigameartgen. -->\n<TEXTURES>\n";
    for (const auto& [stem, canvas] : pictures) {
        if (!writePicture(folder / (stem + ".png"), canvas))
            return 1;
        std::string name = "MG_CLICKON_" + stem;
        for (char& ch : name)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        tex += "\t<TEXTUR2D NAME=\"" + name + "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"data\\Games\\ClickOn\\" +
               stem + ".png\"/>\n\t</TEXTUR2D>\n";
    }
    tex += "</TEXTURES>\n";
    const std::filesystem::path texPath = out / "Games" / "clickon.tex";
    const std::filesystem::path temp = texPath.string() + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << tex;
        if (!f) {
            std::fprintf(stderr, "minigameartgen: cannot write %s\n", temp.c_str());
            return 1;
        }
    }
    std::filesystem::rename(temp, texPath, error);
    if (error) {
        std::fprintf(stderr, "minigameartgen: cannot write %s\n", texPath.c_str());
        return 1;
    }
    return 0;
}
