// minigamelook: reads a mini-game's layout off a screenshot, so an end-to-end
// run knows where to click without asking the game. The layouts are drawn at
// random when the game starts; the pictures they are made of are the
// generated art (PNG files), so the screen is compared with them.
//
//   minigamelook compare SHOT PICTURE LEFT TOP RIGHT BOTTOM
//       how far the screen's rectangle is from the picture stretched over it:
//       prints the mean difference of a grid of points (0 .. 255)
//   minigamelook turns SHOT PICTURE LEFT TOP RIGHT BOTTOM COLUMNS ROWS
//       the picture cut into a grid of square pieces over the rectangle, each
//       shown turned by quarter turns: prints one line per piece,
//       "CX CY TURNS DIFFERENCE", TURNS the clockwise quarter turns it stands
//       at (0 .. 3), DIFFERENCE how far its best look is from the screen
//   minigamelook pieces SHOT SCALE NAME=PICTURE[@LEFT,TOP,WIDTH,HEIGHT]...
//       loose pieces (pictures with transparent edges, or cells of a sheet of
//       them) drawn SCALE times their
//       size somewhere on the screen, over one another: prints for each piece
//       "NAME LEFT TOP DISTANCE SHOWN PICKX PICKY": its best place on the
//       screen (the picture's corner), how far the screen is from it there
//       (tenths of a channel level, 0 .. 960; a piece on top has the least),
//       the share of its opaque points the screen shows there (0 .. 1000)
//       and a point of the screen where the piece itself is seen, for a
//       press that picks it up
//
// Exits 0 on success, 2 when a file cannot be read, 1 on wrong arguments.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool loadPng(const std::string& path, Image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// Keeps the cell of a sheet at LEFT, TOP of WIDTH x HEIGHT; false when it
// does not lie inside.
bool cutCell(Image& image, int left, int top, int width, int height) {
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > image.width ||
        top + height > image.height)
        return false;
    Image cell;
    cell.width = width;
    cell.height = height;
    cell.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        std::copy_n(image.at(left, top + y), size_t(width) * 4, &cell.rgba[size_t(y) * size_t(width) * 4]);
    image = std::move(cell);
    return true;
}

// The largest channel difference of two pixels.
int difference(const uint8_t* a, const uint8_t* b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The picture's pixel at a fraction of its width and height.
const uint8_t* sample(const Image& image, double u, double v) {
    const int x = std::clamp(int(u * image.width), 0, image.width - 1);
    const int y = std::clamp(int(v * image.height), 0, image.height - 1);
    return image.at(x, y);
}

int compareRegion(const Image& shot, const Image& picture, int left, int top, int right, int bottom) {
    const int n = 40;
    long total = 0;
    int count = 0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double u = (i + 0.5) / n, v = (j + 0.5) / n;
            const int x = left + int(u * (right - left)), y = top + int(v * (bottom - top));
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
                continue;
            total += difference(shot.at(x, y), sample(picture, u, v));
            ++count;
        }
    std::printf("%ld\n", count ? total / count : 255);
    return 0;
}

// The point of the piece's own picture that a screen point (u, v) of the
// piece shows when the piece stands turned clockwise by that many quarters.
void unturn(int turns, double u, double v, double& su, double& sv) {
    switch (turns & 3) {
    case 0: su = u; sv = v; break;
    case 1: su = v; sv = 1.0 - u; break;
    case 2: su = 1.0 - u; sv = 1.0 - v; break;
    default: su = 1.0 - v; sv = u; break;
    }
}

int turns(const Image& shot, const Image& picture, int left, int top, int right, int bottom, int columns, int rows) {
    const double w = double(right - left) / columns, h = double(bottom - top) / rows;
    const int n = 24;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            int best = 0;
            long bestTotal = -1;
            for (int k = 0; k < 4; ++k) {
                long total = 0;
                // Inside the piece only: its edges blend with the neighbours.
                for (int b = 0; b < n; ++b)
                    for (int a = 0; a < n; ++a) {
                        const double u = 0.08 + 0.84 * (a + 0.5) / n, v = 0.08 + 0.84 * (b + 0.5) / n;
                        double su = 0.0, sv = 0.0;
                        unturn(k, u, v, su, sv);
                        const int x = std::clamp(int(left + (i + u) * w), 0, shot.width - 1);
                        const int y = std::clamp(int(top + (j + v) * h), 0, shot.height - 1);
                        total += difference(shot.at(x, y), sample(picture, (i + su) / columns, (j + sv) / rows));
                    }
                if (bestTotal < 0 || total < bestTotal) {
                    bestTotal = total;
                    best = k;
                }
            }
            std::printf("%d %d %d %ld\n", int(left + (i + 0.5) * w), int(top + (j + 0.5) * h), best,
                        bestTotal / (n * n));
        }
    return 0;
}

struct Piece {
    std::string name;
    Image picture;
    // Opaque points of the picture (picture pixels).
    std::vector<int> xs, ys;
};

// How far the screen is from the piece with its corner at (left, top): the
// mean of the points' differences, each capped, so a covered point counts
// as much as any other wrong one; points off the screen count as wrong.
int distance(const Image& shot, const Piece& piece, double scale, int left, int top, size_t step) {
    const int cap = 96;
    long total = 0;
    int count = 0;
    for (size_t s = 0; s < piece.xs.size(); s += step) {
        const int x = left + int((piece.xs[s] + 0.5) * scale), y = top + int((piece.ys[s] + 0.5) * scale);
        ++count;
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
            total += cap;
        else
            total += std::min(cap, difference(shot.at(x, y), piece.picture.at(piece.xs[s], piece.ys[s])));
    }
    return count ? int(total * 10 / count) : cap * 10;
}

// The share (0 .. 1000) of the piece's points the screen shows there.
int shownShare(const Image& shot, const Piece& piece, double scale, int left, int top) {
    int seen = 0;
    for (size_t s = 0; s < piece.xs.size(); ++s) {
        const int x = left + int((piece.xs[s] + 0.5) * scale), y = top + int((piece.ys[s] + 0.5) * scale);
        if (x >= 0 && y >= 0 && x < shot.width && y < shot.height &&
            difference(shot.at(x, y), piece.picture.at(piece.xs[s], piece.ys[s])) <= 24)
            ++seen;
    }
    return piece.xs.empty() ? 0 : int(seen * 1000 / piece.xs.size());
}

int pieces(const Image& shot, double scale, std::vector<Piece>& list) {
    for (Piece& p : list) {
        // Opaque points away from the cut (whose pixels the scaling blends
        // with what lies beneath), on a grid of about 900.
        const int step = std::max(1, int(std::sqrt(double(p.picture.width) * p.picture.height / 900.0)));
        for (int y = step / 2; y < p.picture.height; y += step)
            for (int x = step / 2; x < p.picture.width; x += step) {
                bool solid = true;
                for (int dy = -2; dy <= 2 && solid; ++dy)
                    for (int dx = -2; dx <= 2 && solid; ++dx) {
                        const int sx = std::clamp(x + dx, 0, p.picture.width - 1);
                        const int sy = std::clamp(y + dy, 0, p.picture.height - 1);
                        solid = p.picture.at(sx, sy)[3] == 255;
                    }
                if (solid) {
                    p.xs.push_back(x);
                    p.ys.push_back(y);
                }
            }
        if (p.xs.empty()) {
            std::printf("%s 0 0 9999 0 0 0\n", p.name.c_str());
            continue;
        }
        const int w = int(p.picture.width * scale), h = int(p.picture.height * scale);
        const size_t coarse = std::max<size_t>(1, p.xs.size() / 64);
        // Coarse places first, every second pixel; the best few are refined.
        std::vector<std::pair<int, std::pair<int, int>>> found;
        for (int top = -h / 2; top < shot.height - h / 2; top += 2)
            for (int left = -w / 2; left < shot.width - w / 2; left += 2)
                found.push_back({distance(shot, p, scale, left, top, coarse), {left, top}});
        const size_t keep = std::min<size_t>(found.size(), 48);
        std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(keep), found.end(),
                          [](const auto& a, const auto& b) { return a.first < b.first; });
        found.resize(keep);
        int best = -1, bestLeft = 0, bestTop = 0;
        for (const auto& f : found)
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int d = distance(shot, p, scale, f.second.first + dx, f.second.second + dy, 1);
                    if (best < 0 || d < best) {
                        best = d;
                        bestLeft = f.second.first + dx;
                        bestTop = f.second.second + dy;
                    }
                }
        // The point to press: a shown point nearest the picture's middle.
        int pickX = 0, pickY = 0;
        double nearest = 1e18;
        for (size_t s = 0; s < p.xs.size(); ++s) {
            const int x = bestLeft + int((p.xs[s] + 0.5) * scale), y = bestTop + int((p.ys[s] + 0.5) * scale);
            if (x < 0 || y < 0 || x >= shot.width || y >= shot.height ||
                difference(shot.at(x, y), p.picture.at(p.xs[s], p.ys[s])) > 24)
                continue;
            const double dx = p.xs[s] - p.picture.width / 2.0, dy = p.ys[s] - p.picture.height / 2.0;
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                pickX = x;
                pickY = y;
            }
        }
        std::printf("%s %d %d %d %d %d %d\n", p.name.c_str(), bestLeft, bestTop, best,
                    shownShare(shot, p, scale, bestLeft, bestTop), pickX, pickY);
    }
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: minigamelook compare SHOT PICTURE LEFT TOP RIGHT BOTTOM\n"
                         "       minigamelook turns SHOT PICTURE LEFT TOP RIGHT BOTTOM COLUMNS ROWS\n"
                         "       minigamelook pieces SHOT SCALE NAME=PICTURE[@LEFT,TOP,WIDTH,HEIGHT]...\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    Image shot;
    if (!loadPng(argv[2], shot)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    if ((mode == "compare" && argc == 8) || (mode == "turns" && argc == 10)) {
        Image picture;
        if (!loadPng(argv[3], picture)) {
            std::fprintf(stderr, "cannot read %s\n", argv[3]);
            return 2;
        }
        const int left = std::atoi(argv[4]), top = std::atoi(argv[5]), right = std::atoi(argv[6]),
                  bottom = std::atoi(argv[7]);
        if (right <= left || bottom <= top)
            return usage();
        if (mode == "compare")
            return compareRegion(shot, picture, left, top, right, bottom);
        const int columns = std::atoi(argv[8]), rows = std::atoi(argv[9]);
        if (columns < 1 || rows < 1)
            return usage();
        return turns(shot, picture, left, top, right, bottom, columns, rows);
    }
    if (mode == "pieces" && argc >= 5) {
        const double scale = std::atof(argv[3]);
        if (!(scale > 0.0))
            return usage();
        std::vector<Piece> list;
        for (int i = 4; i < argc; ++i) {
            const std::string arg = argv[i];
            const size_t eq = arg.find('=');
            if (eq == std::string::npos || eq == 0)
                return usage();
            Piece p;
            p.name = arg.substr(0, eq);
            std::string file = arg.substr(eq + 1);
            int cell[4] = {0, 0, 0, 0};
            const size_t at = file.rfind('@');
            const bool cut = at != std::string::npos &&
                             std::sscanf(file.c_str() + at + 1, "%d,%d,%d,%d", &cell[0], &cell[1], &cell[2],
                                         &cell[3]) == 4;
            if (cut)
                file.resize(at);
            if (!loadPng(file, p.picture)) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 2;
            }
            if (cut && !cutCell(p.picture, cell[0], cell[1], cell[2], cell[3]))
                return usage();
            list.push_back(std::move(p));
        }
        return pieces(shot, scale, list);
    }
    return usage();
}
