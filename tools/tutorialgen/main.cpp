// Draws the tutorial pictures into <out>/textures/tutorial/: "Co_White.png",
// a small white square stretched over the screen as the darkening layer, and
// "pfeil.png", an arrow pointing right (shaft and head, a warm yellow with an
// orange rim and a soft shadow), drawn with 4 x 4 samples per pixel.

#include "tools/common/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr int kArrowW = 256;
constexpr int kArrowH = 96;

// Signed distance to the arrow outline (negative inside): a shaft and a head triangle.
float arrowDistance(float x, float y) {
    const float cy = kArrowH / 2.0f;
    const float shaftHalf = 15.0f;
    const float headStart = 150.0f;
    // The tip touches the picture's right edge: stretched from start to goal,
    // the arrow ends on its goal at every length.
    const float tip = kArrowW - 1.0f;
    const float headHalf = kArrowH / 2.0f - 8.0f;
    // Shaft: a box from x 10 to the head.
    const float dxShaft = std::max(10.0f - x, x - (headStart + 2.0f));
    const float dyShaft = std::fabs(y - cy) - shaftHalf;
    const float shaft = std::max(dxShaft, dyShaft);
    // Head: the triangle (headStart, cy +- headHalf) .. (tip, cy).
    const float len = std::sqrt((tip - headStart) * (tip - headStart) + headHalf * headHalf);
    const float nx = headHalf / len;
    const float ny = (tip - headStart) / len;
    const float edge = nx * (x - headStart) + ny * std::fabs(y - cy) - ny * headHalf;
    const float head = std::max(headStart - x, edge);
    return std::min(shaft, head);
}

bool writeArrow(const std::filesystem::path& path) {
    std::vector<uint8_t> rgba(size_t(kArrowW) * kArrowH * 4, 0);
    for (int py = 0; py < kArrowH; ++py)
        for (int px = 0; px < kArrowW; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float x = px + (sx + 0.5f) / 4.0f;
                    const float y = py + (sy + 0.5f) / 4.0f;
                    const float d = arrowDistance(x, y);
                    if (d <= 0.0f) {
                        // Rim 3 px wide, body shaded from top to bottom.
                        const float shade = 1.0f - 0.25f * (y / kArrowH);
                        if (d > -3.0f) {
                            r += 0.85f;
                            g += 0.42f;
                            b += 0.08f;
                        } else {
                            r += 1.0f * shade;
                            g += 0.84f * shade;
                            b += 0.30f * shade;
                        }
                        a += 1.0f;
                    } else {
                        // A soft shadow below and right of the arrow.
                        const float ds = arrowDistance(x - 3.0f, y - 4.0f);
                        if (ds <= 0.0f)
                            a += 0.35f;
                    }
                }
            const float n = 16.0f;
            const float alpha = a / n;
            uint8_t* p = &rgba[(size_t(py) * kArrowW + px) * 4];
            const float cover = alpha > 0.0f ? 1.0f / a : 0.0f;
            p[0] = uint8_t(std::min(255.0f, r * cover * 255.0f + 0.5f));
            p[1] = uint8_t(std::min(255.0f, g * cover * 255.0f + 0.5f));
            p[2] = uint8_t(std::min(255.0f, b * cover * 255.0f + 0.5f));
            p[3] = uint8_t(std::min(255.0f, alpha * 255.0f + 0.5f));
        }
    return ToolsCommon::writeRgbaPng(path, kArrowW, kArrowH, rgba.data(), "tutorialgen");
}

bool writeWhite(const std::filesystem::path& path) {
    std::vector<uint8_t> rgba(8 * 8 * 4, 255);
    return ToolsCommon::writeRgbaPng(path, 8, 8, rgba.data(), "tutorialgen");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tutorialgen <output folder>\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "textures" / "tutorial";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "tutorialgen: cannot make %s\n", dir.c_str());
        return 1;
    }
    if (!writeWhite(dir / "Co_White.png") || !writeArrow(dir / "pfeil.png"))
        return 1;
    return 0;
}
