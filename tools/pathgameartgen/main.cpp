// pathgameartgen: the pictures of the mini-games played with the pointer on a
// path or a picture, painted at build time.
//   pathgameartgen <output folder>
// writes Games/<Kind>/*.png and one texture file per kind, Games/<kind>.tex:
//   maze  a garden behind the maze, the floor of a room, the start flag, the
//         goal chest, the footprints of the path, and the mask of the rooms
//         (eight by six texels: opaque a room, green the start, blue the goal)
//   puzzle a balloon over the fields (the whole picture for the end), cut
//         into four by three pieces with tabs, and a night-sky piece that
//         belongs nowhere, all on one sheet (teile): row by row in cells of
//         172 texels, the night piece after the last
//   punkte a night sky and the star drawn at every point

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

// --- jigsaw -------------------------------------------------------------------

// The picture measures 480 x 360; pieces are cells of 120 x 120 with a margin
// of 24 for the tabs.
constexpr int kPicW = 480, kPicH = 360, kCell = 120, kMargin = 24, kCols = 4, kRows = 3;
// The sheet of pieces: four by four cells, a piece and a gutter of four texels each.
constexpr int kSheetColumns = 4, kSheetRows = 4, kSheetPitch = kCell + 2 * kMargin + 4;
constexpr float kTabRadius = 17.0f;

Canvas paintBalloonPicture() {
    Canvas c(kPicW, kPicH, rgb(0x87b8e8));
    const std::vector<Stop> sky = {{0.0f, rgb(0x4a86d0)}, {0.6f, rgb(0x9cc8f0)}, {1.0f, rgb(0xf0e0b0)}};
    for (int y = 0; y < kPicH; ++y)
        for (int x = 0; x < kPicW; ++x)
            c.at(x, y) = gradient(sky, float(y) / 250.0f);
    c.glow(400, 60, 90, rgb(0xfff0b0), 0.8f);
    c.circle(400, 60, 26, rgb(0xfff6d0));
    for (int k = 0; k < 5; ++k)
        c.ellipse(60 + float(k) * 22, 90 + float(k % 2) * 6, 40, 16, 0.0f, rgb(0xffffff, 0.85f));
    // Rolling fields in three bands.
    const Rgba fields[3] = {rgb(0x6a9a3a), rgb(0x4a7a2a), rgb(0x8aa43a)};
    for (int band = 0; band < 3; ++band)
        for (int x = 0; x < kPicW; ++x) {
            const float top = 250.0f + float(band) * 36.0f + std::sin(float(x) * 0.015f + float(band) * 2.0f) * 18.0f;
            for (int y = std::max(0, int(top)); y < kPicH; ++y)
                c.at(x, y) = mix(fields[band], rgb(0x000000), fbm(float(x) * 0.05f, float(y) * 0.05f, 5 + uint32_t(band), 3) * 0.25f);
        }
    // The balloon with its stripes, ropes and basket.
    const float bx = 210, by = 140;
    c.ellipse(bx, by, 70, 82, 0.0f, rgb(0xd03a2a));
    for (int k = -2; k <= 2; k += 2)
        c.ellipse(bx + float(k) * 20, by, 10, k == 0 ? 78.0f : 62.0f, 0.0f, rgb(0xf0c040));
    c.triangle(bx - 52, by + 52, bx + 52, by + 52, bx, by + 112, rgb(0xb02a20));
    c.roundRect(bx - 2, by + 100, bx - 1, by + 124, 0, rgb(0x3a2a1a));
    c.roundRect(bx - 18, by + 118, bx + 18, by + 140, 3, rgb(0x8a5a2a));
    brushwork(c, 77, 2500, 6.0f);
    return c;
}

// Whether the edge between two cells carries its tab out of the first one.
bool tabOut(int a, int b) {
    return (hash(a, b, 91) & 1u) != 0;
}

// Whether a point of the picture belongs to the piece at (col, row).
bool inPiece(int col, int row, float x, float y) {
    const float x0 = float(col * kCell), y0 = float(row * kCell);
    bool in = x >= x0 && x < x0 + kCell && y >= y0 && y < y0 + kCell;
    auto near = [&](float cx, float cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < kTabRadius * kTabRadius; };
    // Right and bottom edges belong to this piece's numbering; left and top to the neighbour's.
    if (col + 1 < kCols) {
        const bool out = tabOut(row * kCols + col, 1);
        if (near(x0 + kCell + (out ? 12.0f : -12.0f), y0 + kCell / 2.0f))
            in = out;
    }
    if (row + 1 < kRows) {
        const bool out = tabOut(row * kCols + col, 2);
        if (near(x0 + kCell / 2.0f, y0 + kCell + (out ? 12.0f : -12.0f)))
            in = out;
    }
    if (col > 0) {
        const bool out = tabOut(row * kCols + col - 1, 1); // out of the left neighbour: into this one
        if (near(x0 + (out ? 12.0f : -12.0f), y0 + kCell / 2.0f))
            in = !out ? true : false;
    }
    if (row > 0) {
        const bool out = tabOut((row - 1) * kCols + col, 2);
        if (near(x0 + kCell / 2.0f, y0 + (out ? 12.0f : -12.0f)))
            in = !out;
    }
    return in;
}

Canvas cutPiece(const Canvas& picture, int col, int row) {
    const int size = kCell + 2 * kMargin;
    Canvas c(size, size, Rgba{0, 0, 0, 0});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int px = col * kCell - kMargin + x, py = row * kCell - kMargin + y;
            if (px < 0 || py < 0 || px >= kPicW || py >= kPicH)
                continue;
            if (!inPiece(col, row, float(px) + 0.5f, float(py) + 0.5f))
                continue;
            Rgba p = picture.get(px, py);
            // A thin light rim along the cut.
            bool rim = false;
            for (int d = 0; d < 4 && !rim; ++d) {
                const float ox = d == 0 ? 1.5f : d == 1 ? -1.5f : 0.0f, oy = d == 2 ? 1.5f : d == 3 ? -1.5f : 0.0f;
                rim = !inPiece(col, row, float(px) + 0.5f + ox, float(py) + 0.5f + oy);
            }
            if (rim)
                p = mix(p, rgb(0xffffff), 0.35f);
            c.at(x, y) = p;
        }
    return c;
}

Canvas paintDecoyPiece() {
    const int size = kCell + 2 * kMargin;
    Canvas c(size, size, Rgba{0, 0, 0, 0});
    Canvas night(kPicW, kPicH, rgb(0x101838));
    Dice dice(5);
    for (int k = 0; k < 60; ++k)
        night.circle(dice.range(0, kPicW), dice.range(0, kPicH), dice.range(0.8f, 2.0f), rgb(0xfff8e0));
    night.circle(140, 160, 30, rgb(0xf0e8c0));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int px = kCell - kMargin + x, py = kCell - kMargin + y;
            if (inPiece(1, 1, float(px) + 0.5f, float(py) + 0.5f))
                c.at(x, y) = night.get(px, py);
        }
    return c;
}

// Every piece on one sheet, so the pieces lying about take one draw: row by
// row as they are cut, the night-sky piece after the last, each in a cell of
// kSheetPitch with a clear gutter that keeps filtering from reaching a
// neighbour.
Canvas pieceSheet(const Canvas& picture) {
    const int size = kCell + 2 * kMargin;
    Canvas sheet(kSheetColumns * kSheetPitch, kSheetRows * kSheetPitch, Rgba{0, 0, 0, 0});
    auto put = [&](const Canvas& piece, int index) {
        const int left = (index % kSheetColumns) * kSheetPitch, top = (index / kSheetColumns) * kSheetPitch;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                sheet.at(left + x, top + y) = piece.get(x, y);
    };
    for (int row = 0; row < kRows; ++row)
        for (int col = 0; col < kCols; ++col)
            put(cutPiece(picture, col, row), row * kCols + col);
    put(paintDecoyPiece(), kRows * kCols);
    return sheet;
}

// --- connect the points ---------------------------------------------------------

Canvas paintNightSky() {
    Canvas c(800, 600, rgb(0x0c1430));
    const std::vector<Stop> sky = {{0.0f, rgb(0x060a20)}, {0.7f, rgb(0x16224a)}, {1.0f, rgb(0x2a2a50)}};
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            c.at(x, y) = gradient(sky, float(y) / 600.0f);
            c.blend(x, y, rgb(0x5a4a8a), std::max(0.0f, fbm(float(x) * 0.006f, float(y) * 0.01f, 13, 4) - 0.55f));
        }
    Dice dice(21);
    for (int k = 0; k < 220; ++k)
        c.circle(dice.range(0, 800), dice.range(0, 520), dice.range(0.5f, 1.4f), rgb(0xe8e8ff, dice.range(0.3f, 0.8f)));
    // Hills against the sky.
    for (int x = 0; x < 800; ++x) {
        const float top = 540.0f + std::sin(float(x) * 0.01f) * 20.0f + std::sin(float(x) * 0.037f) * 8.0f;
        for (int y = int(top); y < 600; ++y)
            c.at(x, y) = rgb(0x080c14);
    }
    return c;
}

Canvas paintStar() {
    Canvas c(64, 64, Rgba{0, 0, 0, 0});
    c.glow(32, 32, 30, rgb(0xffffff), 0.9f);
    for (int k = 0; k < 4; ++k) {
        const float a = float(k) * 3.14159265f / 2.0f;
        c.triangle(32 + std::cos(a - 0.3f) * 6, 32 + std::sin(a - 0.3f) * 6, 32 + std::cos(a + 0.3f) * 6,
                   32 + std::sin(a + 0.3f) * 6, 32 + std::cos(a) * 26, 32 + std::sin(a) * 26, rgb(0xffffff));
    }
    c.circle(32, 32, 8, rgb(0xffffff));
    return c;
}

// --- output -------------------------------------------------------------------

using Picture = ToolsCommon::GamePicture;

bool writeKind(const std::filesystem::path& out, const std::string& folder, const std::string& kind,
               const std::vector<Picture>& pictures) {
    return ToolsCommon::writeGamePictures(out, folder, kind, pictures, "pathgameartgen");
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

    const Canvas picture = paintBalloonPicture();
    std::vector<Picture> puzzle = {{"bild", picture}, {"teile", pieceSheet(picture)}};

    std::vector<Picture> points = {{"himmel", paintNightSky()}, {"stern", paintStar()}};

    const bool ok = writeKind(out, "Maze", "maze", maze) && writeKind(out, "Puzzle", "puzzle", puzzle) &&
                    writeKind(out, "Punkte", "punkte", points);
    return ok ? 0 : 1;
}
