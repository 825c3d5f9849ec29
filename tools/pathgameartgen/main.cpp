// pathgameartgen: the pictures of the mini-games played with the pointer on a
// path or a picture, painted at build time.
//   pathgameartgen <output folder>
// writes Games/<Kind>/*.png and one texture file per kind, Games/<kind>.tex:
//   maze  a garden behind the maze, the floor of a room, the start flag, the
//         goal chest, the footprints of the path, and the mask of the rooms
//         (eight by six texels: opaque a room, green the start, blue the goal)

#include "tools/common/Paint.h"
#include "tools/common/PngWriter.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ToolsPaint;

// --- maze --------------------------------------------------------------------

Canvas paintGarden() {
    Canvas c(800, 600, rgb(0x1f3a1c));
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const float n = fbm(float(x) * 0.03f, float(y) * 0.03f, 41, 5);
            const float leaf = fbm(float(x) * 0.25f, float(y) * 0.25f, 42, 2);
            c.at(x, y) = mix(rgb(0x183016), rgb(0x3e6a2c), n);
            c.blend(x, y, rgb(0x6a9a40), std::max(0.0f, leaf - 0.6f) * 1.5f);
        }
    return c;
}

Canvas paintFloor() {
    constexpr int kSize = 100;
    Canvas c(kSize, kSize, rgb(0x3c4638));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float n = fbm(float(x) * 0.08f, float(y) * 0.08f, 7, 4);
            c.at(x, y) = mix(rgb(0x343c30), rgb(0x56604c), n);
        }
    // Four flagstones with dark joints.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            c.roundRect(4 + float(i) * 48, 4 + float(j) * 48, 48 + float(i) * 48, 48 + float(j) * 48, 6,
                        rgb(0x8a9a7a, 0.18f));
    return c;
}

Canvas paintFlag() {
    Canvas c(100, 100, Rgba{0, 0, 0, 0});
    c.roundRect(30, 14, 35, 86, 2, rgb(0x5a3a1a));
    c.triangle(35, 16, 76, 30, 35, 46, rgb(0x2a9a3a));
    c.triangle(35, 20, 66, 30, 35, 40, rgb(0x50c860));
    c.ellipse(33, 86, 14, 4, 0.0f, rgb(0x1a1a10, 0.5f));
    return c;
}

Canvas paintChest() {
    Canvas c(100, 100, Rgba{0, 0, 0, 0});
    c.glow(50, 54, 46, rgb(0xffd040), 0.6f);
    c.roundRect(22, 46, 78, 80, 5, rgb(0x7a4a22));
    c.roundRect(22, 30, 78, 50, 10, rgb(0x96602e));
    c.roundRect(22, 46, 78, 51, 1, rgb(0xd8b040));
    c.roundRect(45, 44, 55, 60, 2, rgb(0xf0d060));
    return c;
}

Canvas paintSteps() {
    Canvas c(100, 100, Rgba{0, 0, 0, 0});
    for (int k = 0; k < 2; ++k) {
        const float x = 36 + float(k) * 26, y = 64 - float(k) * 30;
        c.ellipse(x, y, 8, 13, 0.2f, rgb(0xf4e6c8, 0.85f));
        c.circle(x + 1, y - 18, 4, rgb(0xf4e6c8, 0.85f));
    }
    return c;
}

Canvas paintMazeMask() {
    const char* rows[] = {"Sooo.ooo", "oo.ooooo", "oooo.ooo", "o.oooo.o", "ooo.oooo", "oooooooG"};
    Canvas c(8, 6, Rgba{0, 0, 0, 0});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            switch (rows[y][x]) {
            case 'o': c.at(x, y) = rgb(0xff0000); break;
            case 'S': c.at(x, y) = rgb(0x00ff00); break;
            case 'G': c.at(x, y) = rgb(0x0000ff); break;
            default: break;
            }
    return c;
}

// --- output -------------------------------------------------------------------

struct Picture {
    std::string stem;
    Canvas canvas;
};

bool writeKind(const std::filesystem::path& out, const std::string& folder, const std::string& kind,
               const std::vector<Picture>& pictures) {
    const std::filesystem::path dir = out / "Games" / folder;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::string tex = "<!-- The pictures of the " + kind + " games, painted by pathgameartgen. -->\n<TEXTURES>\n";
    for (const Picture& p : pictures) {
        const std::vector<uint8_t> bytes = p.canvas.bytes();
        if (!ToolsCommon::writeRgbaPng(dir / (p.stem + ".png"), p.canvas.width(), p.canvas.height(), bytes.data(),
                                       "pathgameartgen"))
            return false;
        std::string name = "MG_" + kind + "_" + p.stem;
        for (char& ch : name)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        tex += "\t<TEXTUR2D NAME=\"" + name + "\" AUTO_SUPEND=\"0\">\n\t\t<FILE FILENAME=\"data\\Games\\" + folder +
               "\\" + p.stem + ".png\"/>\n\t</TEXTUR2D>\n";
    }
    tex += "</TEXTURES>\n";
    const std::filesystem::path texPath = out / "Games" / (kind + ".tex");
    const std::filesystem::path temp = texPath.string() + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << tex;
        if (!f) {
            std::fprintf(stderr, "pathgameartgen: cannot write %s\n", temp.c_str());
            return false;
        }
    }
    std::filesystem::rename(temp, texPath, error);
    if (error) {
        std::fprintf(stderr, "pathgameartgen: cannot write %s\n", texPath.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pathgameartgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];

    std::vector<Picture> maze = {{"garten", paintGarden()}, {"boden", paintFloor()},   {"fahne", paintFlag()},
                                 {"truhe", paintChest()},   {"spur", paintSteps()},    {"maske", paintMazeMask()}};

    const bool ok = writeKind(out, "Maze", "maze", maze);
    return ok ? 0 : 1;
}
