// screenprobe: colour checks for the end-to-end scripts.
//
//   screenprobe screen X Y RRGGBB [TOLERANCE]      a pixel of the X display's root window
//   screenprobe png FILE X Y RRGGBB [TOLERANCE]    a pixel of a PNG file
//   screenprobe pngsize FILE                       prints "WIDTH HEIGHT" of a PNG file
//   screenprobe grab FILE                          saves the X display's screen as a PNG file
//   screenprobe same FILE [TOLERANCE]              whether the screen shows the PNG file's
//                                                  picture (a grid of points compared)
//   screenprobe differs FILE MINPOINTS             whether the screen differs from the PNG
//                                                  file's picture in at least MINPOINTS of a
//                                                  grid of points
//   screenprobe drawn MINCOLOURS                   whether the screen holds a settled picture:
//                                                  two looks a moment apart agree on a grid of
//                                                  points that shows at least MINCOLOURS colours
//   screenprobe changed FILE LEFT TOP RIGHT BOTTOM [MIN]  whether the screen differs from the
//                                                  PNG file's picture in a rectangle (in at
//                                                  least MIN pixels; one without MIN)
//   screenprobe pngchanged FILE OTHER LEFT TOP RIGHT BOTTOM [MIN]  as changed, between two PNG
//                                                  files taken of the screen
//   screenprobe busy FILE LEFT TOP RIGHT BOTTOM MIN  whether a rectangle of a PNG file shows
//                                                  something (text, a picture): at least MIN
//                                                  colours among its pixels; prints the count
//   screenprobe dark FILE LEFT TOP RIGHT BOTTOM LEVEL MIN  whether a rectangle of a PNG file holds
//                                                  dark ink (text on paper): at least MIN pixels
//                                                  with every channel below LEVEL; prints the count
//   screenprobe ink FILE LEFT TOP RIGHT BOTTOM RRGGBB TOL  where a rectangle of a PNG file holds
//                                                  pixels of a colour (the text of a caption):
//                                                  prints "LEFT TOP RIGHT BOTTOM" of their bounds
//                                                  (right and bottom exclusive); 1 when none
//   screenprobe settle OUT SECONDS MINCOLOURS [CONDITION]...
//                                                  waits (at most SECONDS) for a settled picture
//                                                  (as drawn) on which every condition holds, in
//                                                  both looks, and saves it as OUT; a condition is
//                                                  "region FILE LEFT TOP RIGHT BOTTOM MIN" (as
//                                                  changed), "points FILE MIN" (as differs) or
//                                                  "colours LEFT TOP RIGHT BOTTOM MIN" (as busy);
//                                                  1 with what was seen last when it times out
//   screenprobe lights SECONDS QUIET X Y [X Y]...  watches lamps at points of the screen (the
//                                                  middles of pictures that light up) for at most
//                                                  SECONDS and prints, one a line, the number
//                                                  (from 1) of each lamp as it lights up: grows
//                                                  clearly brighter than the darkest it was seen
//                                                  (after a first look of 0.6 s, while a screen
//                                                  fades in; one lit then counts only once it has
//                                                  gone dark and lit again); ends once a lamp has
//                                                  lit and all have stood dark for QUIET tenths of
//                                                  a second; 1 when none lit
//   screenprobe arrow FILE LEFT TOP RIGHT BOTTOM FROMX FROMY
//                                                  where a tutorial arrow (warm yellow with an
//                                                  orange rim) ends in a rectangle of a PNG file:
//                                                  prints "X Y" of its pixel farthest from the
//                                                  arrow's start FROMX FROMY; 1 when none
//   screenprobe runs FILE X TOP BOTTOM RRGGBB TOL  the runs of pixels of a colour down the column
//                                                  X of a PNG file (the rims of buttons): prints
//                                                  "TOP BOTTOM" of each run (bottom exclusive)
//   screenprobe buttons FILE LEFT TOP RIGHT BOTTOM  the buttons a rectangle of a PNG file shows,
//                                                  found by their gold rims: one line each,
//                                                  "LEFT TOP RIGHT BOTTOM RRGGBB" (right and bottom
//                                                  exclusive; the colour of the face a quarter
//                                                  down its middle), top to bottom, left to right;
//                                                  dimmed buttons (under a tip) are not listed
//   screenprobe bar LEFT TOP RIGHT BOTTOM SECONDS  watches a progress bar (a dark groove filled
//                                                  from the left in light green) for SECONDS and
//                                                  prints each new filled share in percent, one
//                                                  a line, whenever the bar is on the screen
//
// A check prints the colour it found and exits 0 when every channel is
// within the tolerance (default 8) of the expected colour, else 1; 2 when
// the display or the file cannot be read. X and Y may be fractions of the
// width and height when they hold a point ("0.5").

#include <png.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint32_t pixel(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

bool readPng(const char* path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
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

bool grabFrom(Display* display, Picture& out) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a;
    XGetWindowAttributes(display, root, &a);
    XImage* image = XGetImage(display, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (image) {
        out.width = a.width;
        out.height = a.height;
        out.rgba.resize(size_t(a.width) * size_t(a.height) * 4);
        // Xvfb's 24-bit screen comes as 32-bit words in the host's order:
        // read straight from the rows; other layouts go through XGetPixel.
        const bool words = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                           image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p =
                    words ? (unsigned long)(reinterpret_cast<const uint32_t*>(image->data + size_t(y) *
                                                                                              size_t(image->bytes_per_line))[x])
                          : XGetPixel(image, x, y);
                uint8_t* o = &out.rgba[(size_t(y) * size_t(a.width) + size_t(x)) * 4];
                o[0] = uint8_t(p >> 16);
                o[1] = uint8_t(p >> 8);
                o[2] = uint8_t(p);
                o[3] = 255;
            }
        XDestroyImage(image);
    }
    return image != nullptr;
}

bool grabScreen(Picture& out) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const bool grabbed = grabFrom(display, out);
    XCloseDisplay(display);
    return grabbed;
}

bool writePng(const char* path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    // The scripts write a picture at almost every step: speed before size.
    image.flags |= PNG_IMAGE_FLAG_FAST;
    return png_image_write_to_file(&image, path, 0, picture.rgba.data(), 0, nullptr) != 0;
}

int coordinate(const std::string& text, int size) {
    if (text.find('.') != std::string::npos)
        return int(std::strtod(text.c_str(), nullptr) * size);
    return std::atoi(text.c_str());
}

int compare(uint32_t found, const std::string& expectedText, const char* toleranceText) {
    const uint32_t expected = uint32_t(std::strtoul(expectedText.c_str(), nullptr, 16));
    const int tolerance = toleranceText ? std::atoi(toleranceText) : 8;
    std::printf("%06X\n", found);
    for (int shift : {16, 8, 0}) {
        const int a = int((found >> shift) & 0xFF), b = int((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return 1;
    }
    return 0;
}

// A pixel of the bar's fill (light green, brightest in the middle row) or of
// its groove (dark teal); anything else means the bar is not on the screen.
bool isFill(uint32_t c) {
    const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
    return g > 140 && g > r + 40 && g > b + 40;
}

bool isGroove(uint32_t c) {
    const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
    return r < 60 && g < 90 && b < 100 && g >= r;
}

// The filled share of the bar's middle row in percent, or -1 when the row
// does not show a bar.
int barShare(Display* display, int left, int right, int y) {
    // The rounded ends and the rim are left out.
    const int x0 = left + (right - left) / 20, x1 = right - (right - left) / 20;
    if (x1 <= x0)
        return -1;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x0, y, unsigned(x1 - x0), 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int fill = 0, groove = 0;
    for (int x = 0; x < x1 - x0; ++x) {
        const uint32_t c = uint32_t(XGetPixel(image, x, 0) & 0xFFFFFF);
        fill += isFill(c);
        groove += isGroove(c);
    }
    XDestroyImage(image);
    const int width = x1 - x0;
    if ((fill + groove) * 10 < width * 9)
        return -1;
    return fill * 100 / width;
}

int watchBar(int left, int top, int right, int bottom, int seconds) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    // Other pictures (the splash screens) may come between the bar's frames.
    bool seen = false;
    int last = -1;
    while (Clock::now() < end) {
        const int share = barShare(display, left, right, (top + bottom) / 2);
        if (share >= 0 && share != last) {
            seen = true;
            std::printf("%d\n", share);
            std::fflush(stdout);
            last = share;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(display);
    return seen ? 0 : 1;
}

// The brightness of a lamp: the mean over a small square of each pixel's
// brightest channel (coloured lamps light up in their own channel).
int lampLevel(Display* display, int x, int y) {
    constexpr int half = 3;
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), x - half, y - half, 2 * half + 1, 2 * half + 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int sum = 0;
    for (int j = 0; j <= 2 * half; ++j)
        for (int i = 0; i <= 2 * half; ++i) {
            const uint32_t c = uint32_t(XGetPixel(image, i, j) & 0xFFFFFF);
            sum += std::max({int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF});
        }
    XDestroyImage(image);
    return sum / ((2 * half + 1) * (2 * half + 1));
}

int watchLights(int seconds, int quietTenths, const std::vector<std::pair<int, int>>& lamps) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    // A lamp lights when it stands this far above the darkest it was seen,
    // and goes dark again once it has fallen this far below the brightest of
    // its light. The first moments only look: a screen fading in shows its
    // lamps darker than they rest.
    constexpr int kLit = 60, kFall = 40;
    const Clock::time_point looking = Clock::now() + std::chrono::milliseconds(600);
    std::vector<int> darkest(lamps.size(), 256), peak(lamps.size(), 0);
    std::vector<bool> lit(lamps.size(), false);
    bool any = false;
    Clock::time_point quietSince = Clock::now();
    while (Clock::now() < end) {
        bool allDark = true;
        const bool watching = Clock::now() >= looking;
        for (size_t k = 0; k < lamps.size(); ++k) {
            const int level = lampLevel(display, lamps[k].first, lamps[k].second);
            if (level < 0 || !watching)
                continue;
            darkest[k] = std::min(darkest[k], level);
            if (!lit[k] && level > darkest[k] + kLit) {
                lit[k] = true;
                peak[k] = level;
                any = true;
                std::printf("%zu\n", k + 1);
                std::fflush(stdout);
            } else if (lit[k]) {
                peak[k] = std::max(peak[k], level);
                if (level < peak[k] - kFall)
                    lit[k] = false;
            }
            allDark = allDark && !lit[k];
        }
        if (!allDark || !any)
            quietSince = Clock::now();
        else if (Clock::now() - quietSince > std::chrono::milliseconds(100 * quietTenths))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XCloseDisplay(display);
    return any ? 0 : 1;
}

// Two pixels differ by more than 8 in some channel.
bool pixelsDiffer(uint32_t p, uint32_t q) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 8)
            return true;
    return false;
}

// Pixels of a rectangle that differ between two pictures of one size.
int regionDiffering(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::min(a.width, right);
    bottom = std::min(a.height, bottom);
    int differing = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            differing += pixelsDiffer(a.pixel(x, y), b.pixel(x, y));
    return differing;
}

// Points of a 15 x 15 grid that differ between two pictures of one size.
int pointsDiffering(const Picture& a, const Picture& b) {
    int differing = 0;
    for (int gy = 1; gy < 16; ++gy)
        for (int gx = 1; gx < 16; ++gx) {
            const int x = a.width * gx / 16, y = a.height * gy / 16;
            differing += pixelsDiffer(a.pixel(x, y), b.pixel(x, y));
        }
    return differing;
}

// Colours among the pixels of a rectangle.
int regionColours(const Picture& picture, int left, int top, int right, int bottom) {
    std::set<uint32_t> colours;
    for (int y = std::max(0, top); y < std::min(picture.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(picture.width, right); ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

struct Condition {
    Picture before;
    bool grid = false;
    bool colours = false;
    int left = 0, top = 0, right = 0, bottom = 0, least = 1;
    int seen = 0;
    bool holdsOn(const Picture& screen) {
        if (colours) {
            seen = regionColours(screen, left, top, right, bottom);
            return seen >= least;
        }
        if (screen.width != before.width || screen.height != before.height)
            return false;
        seen = grid ? pointsDiffering(before, screen) : regionDiffering(before, screen, left, top, right, bottom);
        return seen >= least;
    }
};

// LEFT TOP RIGHT BOTTOM from four arguments, kept inside the picture.
std::array<int, 4> areaOf(const Picture& picture, char** args) {
    return {std::max(0, std::atoi(args[0])), std::max(0, std::atoi(args[1])),
            std::min(picture.width, std::atoi(args[2])), std::min(picture.height, std::atoi(args[3]))};
}

// A pixel of a tutorial arrow: its warm yellow body or its orange rim, not
// the paler gold of a button's rim nor the red of a card's suit.
bool isArrowPixel(uint32_t c) {
    const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
    return r > 190 && g > 90 && g < 215 && b < 80 && r - b > 130;
}

bool nearColour(uint32_t p, uint32_t colour, int tolerance) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((p >> shift) & 0xFF) - int((colour >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A pixel of a button's gold rim as drawn at full light.
bool isRimPixel(uint32_t c) {
    const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
    return r > 170 && g > 140 && b > 55 && b < 140 && r - b > 80 && r >= g;
}

// The bounding boxes of the rims (8-connected runs of rim pixels) that are
// the size of a button.
std::vector<std::array<int, 4>> findButtons(const Picture& picture, int left, int top, int right, int bottom) {
    left = std::max(0, left);
    top = std::max(0, top);
    right = std::min(picture.width, right);
    bottom = std::min(picture.height, bottom);
    const int w = right - left, h = bottom - top;
    std::vector<std::array<int, 4>> found;
    if (w <= 0 || h <= 0)
        return found;
    std::vector<uint8_t> seen(size_t(w) * size_t(h), 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const size_t at = size_t(y - top) * size_t(w) + size_t(x - left);
            if (seen[at] || !isRimPixel(picture.pixel(x, y)))
                continue;
            int l = x, t = y, r = x + 1, b = y + 1;
            size_t count = 0;
            seen[at] = 1;
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++count;
                l = std::min(l, px);
                t = std::min(t, py);
                r = std::max(r, px + 1);
                b = std::max(b, py + 1);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < left || ny < top || nx >= right || ny >= bottom)
                            continue;
                        const size_t n = size_t(ny - top) * size_t(w) + size_t(nx - left);
                        if (!seen[n] && isRimPixel(picture.pixel(nx, ny))) {
                            seen[n] = 1;
                            stack.push_back({nx, ny});
                        }
                    }
            }
            // A rim runs round its button: about as many pixels as its outline is long.
            const int bw = r - l, bh = b - t;
            const bool buttonSized = bw >= 20 && bh >= 20 && bw <= 700 && bh <= 120;
            if (buttonSized && count >= size_t(bw + bh) && count <= size_t(8 * (bw + bh)))
                found.push_back({l, t, r, b});
        }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a[1] != b[1] ? a[1] < b[1] : a[0] < b[0];
    });
    return found;
}

int usage();

// One process for the wait on a change and the settled grab after it: the
// display is opened once, and each look serves as the first of the next pair.
int settle(int argc, char** argv) {
    const char* out = argv[2];
    const int seconds = std::atoi(argv[3]);
    const size_t minColours = size_t(std::atoi(argv[4]));
    std::vector<Condition> conditions;
    for (int i = 5; i < argc;) {
        const std::string kind = argv[i];
        Condition c;
        if (kind == "region" && i + 6 < argc) {
            if (!readPng(argv[i + 1], c.before))
                return 2;
            c.left = std::atoi(argv[i + 2]);
            c.top = std::atoi(argv[i + 3]);
            c.right = std::atoi(argv[i + 4]);
            c.bottom = std::atoi(argv[i + 5]);
            c.least = std::max(1, std::atoi(argv[i + 6]));
            i += 7;
        } else if (kind == "points" && i + 2 < argc) {
            if (!readPng(argv[i + 1], c.before))
                return 2;
            c.grid = true;
            c.least = std::max(1, std::atoi(argv[i + 2]));
            i += 3;
        } else if (kind == "colours" && i + 5 < argc) {
            c.colours = true;
            c.left = std::atoi(argv[i + 1]);
            c.top = std::atoi(argv[i + 2]);
            c.right = std::atoi(argv[i + 3]);
            c.bottom = std::atoi(argv[i + 4]);
            c.least = std::max(1, std::atoi(argv[i + 5]));
            i += 6;
        } else {
            return usage();
        }
        conditions.push_back(std::move(c));
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    Picture first, second;
    if (!grabFrom(display, first)) {
        XCloseDisplay(display);
        return 2;
    }
    size_t colours = 0;
    int moving = 0;
    bool met = false;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!grabFrom(display, second) || second.width != first.width || second.height != first.height) {
            XCloseDisplay(display);
            return 2;
        }
        std::set<uint32_t> seen;
        moving = 0;
        for (int gy = 1; gy < 16; ++gy)
            for (int gx = 1; gx < 16; ++gx) {
                const int x = first.width * gx / 16, y = first.height * gy / 16;
                seen.insert(first.pixel(x, y));
                moving += first.pixel(x, y) != second.pixel(x, y);
            }
        colours = seen.size();
        met = true;
        for (Condition& c : conditions)
            met = c.holdsOn(first) && c.holdsOn(second) && met;
        // A sparkle or a blinking cursor may move; the screen as a whole stands.
        if (met && colours >= minColours && moving <= 4)
            break;
        std::swap(first, second);
    }
    XCloseDisplay(display);
    const bool settled = met && colours >= minColours && moving <= 4;
    // The latest look: the second of a settled pair, else (swapped) the first.
    const Picture& latest = settled ? second : first;
    std::printf("%zu colours, %d points moving", colours, moving);
    for (const Condition& c : conditions)
        std::printf(c.colours ? ", %d colours" : c.grid ? ", %d points differ" : ", %d pixels differ", c.seen);
    std::printf("\n");
    if (!writePng(out, latest))
        return 2;
    return settled ? 0 : 1;
}

int usage() {
    std::fputs("usage: screenprobe screen X Y RRGGBB [TOL] | png FILE X Y RRGGBB [TOL] | pngsize FILE | grab FILE"
               " | same FILE [TOL] | differs FILE MINPOINTS | drawn MINCOLOURS"
               " | ink FILE LEFT TOP RIGHT BOTTOM RRGGBB TOL"
               " | changed FILE LEFT TOP RIGHT BOTTOM [MIN] | pngchanged FILE OTHER LEFT TOP RIGHT BOTTOM [MIN]"
               " | busy FILE LEFT TOP RIGHT BOTTOM MIN"
               " | settle OUT SECONDS MINCOLOURS [region FILE LEFT TOP RIGHT BOTTOM MIN | points FILE MIN"
               " | colours LEFT TOP RIGHT BOTTOM MIN]..."
               " | lights SECONDS QUIET X Y [X Y]... | buttons FILE LEFT TOP RIGHT BOTTOM"
               " | bar LEFT TOP RIGHT BOTTOM SECONDS\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    if (mode == "pngsize" && argc == 3) {
        Picture picture;
        if (!readPng(argv[2], picture))
            return 2;
        std::printf("%d %d\n", picture.width, picture.height);
        return 0;
    }
    if (mode == "changed" && (argc == 7 || argc == 8)) {
        Picture file, screen;
        if (!readPng(argv[2], file) || !grabScreen(screen) || file.width != screen.width ||
            file.height != screen.height)
            return 2;
        const int differing =
            regionDiffering(file, screen, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
        std::printf("%d pixels differ\n", differing);
        return differing >= (argc == 8 ? std::max(1, std::atoi(argv[7])) : 1) ? 0 : 1;
    }
    if (mode == "pngchanged" && (argc == 8 || argc == 9)) {
        Picture file, other;
        if (!readPng(argv[2], file) || !readPng(argv[3], other) || file.width != other.width ||
            file.height != other.height)
            return 2;
        const int differing =
            regionDiffering(file, other, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]));
        std::printf("%d pixels differ\n", differing);
        return differing >= (argc == 9 ? std::max(1, std::atoi(argv[8])) : 1) ? 0 : 1;
    }
    if (mode == "busy" && argc == 8) {
        Picture picture;
        if (!readPng(argv[2], picture))
            return 2;
        const int colours =
            regionColours(picture, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
        std::printf("%d colours\n", colours);
        return colours >= std::atoi(argv[7]) ? 0 : 1;
    }
    if (mode == "dark" && argc == 9) {
        Picture picture;
        if (!readPng(argv[2], picture))
            return 2;
        const auto [left, top, right, bottom] = areaOf(picture, argv + 3);
        const uint32_t level = uint32_t(std::atoi(argv[7]));
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t p = picture.pixel(x, y);
                dark += ((p >> 16) & 0xFF) < level && ((p >> 8) & 0xFF) < level && (p & 0xFF) < level;
            }
        std::printf("%d dark pixels\n", dark);
        return dark >= std::atoi(argv[8]) ? 0 : 1;
    }
    if (mode == "ink" && argc == 9) {
        Picture picture;
        if (!readPng(argv[2], picture))
            return 2;
        const auto [left, top, right, bottom] = areaOf(picture, argv + 3);
        const uint32_t colour = uint32_t(std::strtoul(argv[7], nullptr, 16));
        const int tolerance = std::atoi(argv[8]);
        int l = right, t = bottom, r = left, b = top;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                if (nearColour(picture.pixel(x, y), colour, tolerance)) {
                    l = std::min(l, x);
                    t = std::min(t, y);
                    r = std::max(r, x + 1);
                    b = std::max(b, y + 1);
                }
            }
        if (r <= l)
            return 1;
        std::printf("%d %d %d %d\n", l, t, r, b);
        return 0;
    }
    if (mode == "arrow" && argc == 9) {
        Picture picture;
        if (!readPng(argv[2], picture))
            return 2;
        const auto [left, top, right, bottom] = areaOf(picture, argv + 3);
        const double fromX = std::atof(argv[7]), fromY = std::atof(argv[8]);
        double farthest = -1.0;
        int tipX = 0, tipY = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                if (!isArrowPixel(picture.pixel(x, y)))
                    continue;
                const double d = (x - fromX) * (x - fromX) + (y - fromY) * (y - fromY);
                if (d > farthest) {
                    farthest = d;
                    tipX = x;
                    tipY = y;
                }
            }
        if (farthest < 0.0)
            return 1;
        std::printf("%d %d\n", tipX, tipY);
        return 0;
    }
    if (mode == "buttons" && argc == 7) {
        Picture picture;
        if (!readPng(argv[2], picture))
            return 2;
        const auto buttons =
            findButtons(picture, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
        for (const auto& b : buttons)
            std::printf("%d %d %d %d %06X\n", b[0], b[1], b[2], b[3],
                        picture.pixel((b[0] + b[2]) / 2, b[1] + (b[3] - b[1]) / 4));
        return buttons.empty() ? 1 : 0;
    }
    if (mode == "runs" && argc == 8) {
        Picture picture;
        if (!readPng(argv[2], picture))
            return 2;
        const int x = std::atoi(argv[3]);
        const int top = std::max(0, std::atoi(argv[4])), bottom = std::min(picture.height, std::atoi(argv[5]));
        const uint32_t colour = uint32_t(std::strtoul(argv[6], nullptr, 16));
        const int tolerance = std::atoi(argv[7]);
        if (x < 0 || x >= picture.width)
            return 2;
        int runs = 0;
        for (int y = top; y < bottom;) {
            if (!nearColour(picture.pixel(x, y), colour, tolerance)) {
                ++y;
                continue;
            }
            const int start = y;
            while (y < bottom && nearColour(picture.pixel(x, y), colour, tolerance))
                ++y;
            std::printf("%d %d\n", start, y);
            ++runs;
        }
        return runs > 0 ? 0 : 1;
    }
    if (mode == "settle" && argc >= 5)
        return settle(argc, argv);
    if (mode == "lights" && argc >= 6 && argc % 2 == 0) {
        std::vector<std::pair<int, int>> lamps;
        for (int i = 4; i + 1 < argc; i += 2)
            lamps.emplace_back(std::atoi(argv[i]), std::atoi(argv[i + 1]));
        return watchLights(std::atoi(argv[2]), std::atoi(argv[3]), lamps);
    }
    if (mode == "bar" && argc == 7)
        return watchBar(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                        std::atoi(argv[6]));
    if (mode == "grab" && argc == 3) {
        Picture screen;
        return grabScreen(screen) && writePng(argv[2], screen) ? 0 : 2;
    }
    if (mode == "differs" && argc == 4) {
        Picture file, screen;
        if (!readPng(argv[2], file) || !grabScreen(screen) || file.width != screen.width ||
            file.height != screen.height)
            return 2;
        const int differing = pointsDiffering(file, screen);
        std::printf("%d points differ\n", differing);
        return differing >= std::atoi(argv[3]) ? 0 : 1;
    }
    if (mode == "drawn" && argc == 3) {
        Picture first, second;
        if (!grabScreen(first))
            return 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!grabScreen(second) || first.width != second.width || first.height != second.height)
            return 2;
        std::set<uint32_t> colours;
        int moving = 0;
        for (int gy = 1; gy < 16; ++gy)
            for (int gx = 1; gx < 16; ++gx) {
                const int x = first.width * gx / 16, y = first.height * gy / 16;
                colours.insert(first.pixel(x, y));
                moving += first.pixel(x, y) != second.pixel(x, y);
            }
        std::printf("%zu colours, %d points moving\n", colours.size(), moving);
        // A sparkle or a blinking cursor may move; the screen as a whole stands.
        return colours.size() >= size_t(std::atoi(argv[2])) && moving <= 4 ? 0 : 1;
    }
    if (mode == "same" && (argc == 3 || argc == 4)) {
        Picture file, screen;
        if (!readPng(argv[2], file) || !grabScreen(screen))
            return 2;
        if (file.width != screen.width || file.height != screen.height) {
            std::printf("%d x %d, the screen %d x %d\n", file.width, file.height, screen.width, screen.height);
            return 1;
        }
        const int tolerance = argc == 4 ? std::atoi(argv[3]) : 8;
        int differing = 0, points = 0;
        for (int gy = 1; gy < 8; ++gy)
            for (int gx = 1; gx < 8; ++gx, ++points) {
                const int x = file.width * gx / 8, y = file.height * gy / 8;
                const uint32_t a = file.pixel(x, y), b = screen.pixel(x, y);
                for (int shift : {16, 8, 0})
                    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) {
                        std::printf("at %d,%d the file has %06X, the screen %06X\n", x, y, a, b);
                        ++differing;
                        break;
                    }
            }
        // A blinking cursor or a moving sparkle may differ; the picture as a whole may not.
        return differing * 10 <= points ? 0 : 1;
    }
    if (mode == "png" && (argc == 6 || argc == 7)) {
        Picture picture;
        if (!readPng(argv[2], picture) || picture.width == 0 || picture.height == 0)
            return 2;
        const int x = coordinate(argv[3], picture.width), y = coordinate(argv[4], picture.height);
        if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
            return 2;
        return compare(picture.pixel(x, y), argv[5], argc == 7 ? argv[6] : nullptr);
    }
    if (mode == "screen" && (argc == 5 || argc == 6)) {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return 2;
        const Window root = DefaultRootWindow(display);
        XWindowAttributes a;
        XGetWindowAttributes(display, root, &a);
        const int x = coordinate(argv[2], a.width), y = coordinate(argv[3], a.height);
        int status = 2;
        if (x >= 0 && y >= 0 && x < a.width && y < a.height) {
            if (XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap)) {
                status = compare(uint32_t(XGetPixel(image, 0, 0) & 0xFFFFFF), argv[4], argc == 6 ? argv[5] : nullptr);
                XDestroyImage(image);
            }
        }
        XCloseDisplay(display);
        return status;
    }
    return usage();
}
