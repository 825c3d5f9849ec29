// The sample world's forest on its terrain drawn headless through the
// viewer's path, compared with a frame ray-cast here: the terrain's grid in
// the relief effect's colours lit by the morning sun, and every tree's
// crossed billboards, front faces only, placed from the trees' entries as the
// tree effect places them, their pictures sampled bilinearly and cut where
// their alpha is below one half, lit by the sun's height and shaded towards
// the foot. The generator starts from one state for the frame and for the
// copy of the world built here, so both plant the same trees. A frame one
// pixel off or turned over fails.

#include "core/data/XMLNode.h"
#include "graphics2d/Effect.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/Random.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/RayCast.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"
#include "tests/world/SunReference.h"
#include "tests/world/TriangleCast.h"
#include "tests/world/WorldFrameTest.h"
#include "tools/render3dview/ViewFrame.h"
#include "world/OstrelObjekt/BaumObjekt.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/WorldKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

using testsupport::Vec;

constexpr int kForestWidth = 320, kForestHeight = 240;
constexpr uint32_t kForestSky = 0xFF9BB9D7;
const Vec kForestEye{-38, 14, -34}, kForestAt{2, -5, 4};
constexpr double kForestFov = 50;
constexpr int kForestTolerance = 3;
constexpr uint32_t kForestSeed = 0x5EED1977u;
constexpr int kTreeIds = 100000;

// The terrain entry drawn as a relief at full detail, and the forest entry, as the file has them.
std::string forestWorldEntries() {
    std::ifstream in(OSTREL_SOURCE_DIR "/data/World/Gelaende.xml", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t begin = text.find("<OBJEKT "), street = text.find("<OBJEKT ", begin + 1);
    const size_t forest = text.find("<OBJEKT NAME=\"Wald\"");
    const size_t forestEnd = forest == std::string::npos ? forest : text.find("</OBJEKT>", forest);
    if (begin == std::string::npos || street == std::string::npos || forestEnd == std::string::npos)
        return {};
    std::string terrain = text.substr(begin, street - begin);
    const size_t effect = terrain.find("EFFECT=\"Gelaende\""), detail = terrain.find("C=\"4\"");
    if (effect == std::string::npos || detail == std::string::npos)
        return {};
    terrain.replace(effect, 17, "EFFECT=\"GelaendeRelief\"");
    terrain.replace(terrain.find("C=\"4\""), 5, "C=\"1000000\"");
    return terrain + text.substr(forest, forestEnd + 9 - forest);
}

// A tree picture's texels as floats, sampled as the device samples a
// linear, clamped texture without mip levels.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<std::array<double, 4>> texels; // r, g, b, a

    bool read(Texture2D* texture) {
        if (!texture)
            return false;
        D3DSURFACE_DESC desc{};
        if (FAILED(texture->getD3DTexture2D()->GetLevelDesc(0, &desc)))
            return false;
        width = desc.Width;
        height = desc.Height;
        D3DLOCKED_RECT locked{};
        const RECT all{0, 0, LONG(width), LONG(height)};
        if (!texture->lockRect(0, locked, all, D3DLOCK_READONLY))
            return false;
        texels.resize(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                D3DXCOLOR c;
                texture->readLockedPixel(c, x, y);
                texels[size_t(y) * width + x] = {c.r, c.g, c.b, c.a};
            }
        texture->unlockRect(0);
        return true;
    }
    std::array<double, 4> sample(double u, double v) const {
        const double x = u * width - 0.5, y = v * height - 0.5;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        auto at = [&](int i, int j) {
            return texels[size_t(std::clamp(j, 0, int(height) - 1)) * width + size_t(std::clamp(i, 0, int(width) - 1))];
        };
        std::array<double, 4> out{};
        for (int k = 0; k < 4; ++k)
            out[size_t(k)] = (at(x0, y0)[size_t(k)] * (1 - fx) + at(x0 + 1, y0)[size_t(k)] * fx) * (1 - fy) +
                             (at(x0, y0 + 1)[size_t(k)] * (1 - fx) + at(x0 + 1, y0 + 1)[size_t(k)] * fx) * fy;
        return out;
    }
};

class ForestWorldReference {
public:
    ForestWorldReference(const HeightMapObjekt& terrain, const BaumObjekt& forest, const std::vector<Picture>& pictures,
                         const worldtest::Sun& sun)
        : m_cast(kForestEye, kForestAt, kForestFov, kForestWidth, kForestHeight), m_pictures(pictures), m_sun(sun) {
        m_cast.addTerrain(terrain);
        std::vector<BaumVertex> vertices;
        std::vector<uint32_t> indices;
        BaumObjekt::buildGeometry(forest.getSlices(), vertices, indices);
        const std::vector<BaumInstanz> trees = forest.collectTrees();
        // The first slot's planes serve every tree: its vertices placed as the tree effect places them.
        const size_t perTree = size_t(forest.getSlices()) * 12;
        for (size_t n = 0; n < trees.size(); ++n) {
            const BaumInstanz& tree = trees[n];
            const double a = tree.positionRotation.w * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
            for (size_t k = 0; k < perTree; k += 3) {
                worldtest::CastTriangle t{};
                for (int m = 0; m < 3; ++m) {
                    const BaumVertex& v = vertices[indices[k + size_t(m)]];
                    const double x = v.position.x * tree.sizeType.x, y = v.position.y * tree.sizeType.y,
                                 z = v.position.z * tree.sizeType.z;
                    t.p[m] = {tree.positionRotation.x + x * c + z * s, tree.positionRotation.y + y,
                              tree.positionRotation.z + z * c - x * s};
                    t.uv[m] = {v.uvSlot.x, v.uvSlot.y, 0};
                }
                t.cullBack = true;
                t.colour = uint32_t(tree.sizeType.w);
                t.id = kTreeIds + int(n);
                m_cast.add(t);
            }
        }
        m_cast.finish();
    }

    testsupport::Sample operator()(double x, double y) const {
        const auto opaque = [&](const worldtest::CastTriangle& t, const worldtest::CastHit& h) {
            if (t.id < kTreeIds)
                return true;
            const Vec uv = h.at(t.uv);
            return m_pictures[t.colour].sample(uv[0], uv[1])[3] >= 128.0 / 255.0;
        };
        // Whether the ray passed through a tree's cut-away part counts as an edge, too.
        bool passedOver = false;
        const worldtest::CastHit hit = m_cast.nearest(x, y, opaque, &passedOver);
        const int cut = passedOver ? 1 : 0;
        if (!hit.triangle)
            return {kForestSky, cut};
        auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        const worldtest::CastTriangle& t = *hit.triangle;
        const Vec l = testsupport::vUnit(m_sun.direction);
        double rgb[3];
        if (t.id >= kTreeIds) {
            const Vec uv = hit.at(t.uv);
            const std::array<double, 4> texel = m_pictures[t.colour].sample(uv[0], uv[1]);
            const double k = 0.45 + 0.55 * std::max(0.0, l[1]), shade = 0.7 + 0.3 * (1 - uv[1]);
            rgb[0] = texel[0] * (m_sun.ambient.r + m_sun.diffuse.r * k) * shade;
            rgb[1] = texel[1] * (m_sun.ambient.g + m_sun.diffuse.g * k) * shade;
            rgb[2] = texel[2] * (m_sun.ambient.b + m_sun.diffuse.b * k) * shade;
        } else {
            const Vec n = testsupport::vUnit(hit.at(t.n));
            const Vec base = worldtest::reliefColour(hit.at(t.p)[1]);
            const double lit = std::max(0.0, testsupport::vDot(n, l));
            rgb[0] = base[0] * (m_sun.ambient.r + m_sun.diffuse.r * lit);
            rgb[1] = base[1] * (m_sun.ambient.g + m_sun.diffuse.g * lit);
            rgb[2] = base[2] * (m_sun.ambient.b + m_sun.diffuse.b * lit);
        }
        return {0xFF000000u | byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]), t.id * 4 + cut * 2};
    }

private:
    worldtest::TriangleCast m_cast;
    const std::vector<Picture>& m_pictures;
    worldtest::Sun m_sun;
};

using ForestFrame = worldtest::WorldFrameTest;

} // namespace

TEST_F(ForestFrame, TheSampleForestOnItsTerrainMatchesTheCastHere) {
    const std::string entries = forestWorldEntries();
    ASSERT_FALSE(entries.empty());
    XMLNode view = worldtest::morningWorldView(
        L"<TEXTURE_FILE NAME=\"data\\World\\Gelaende.tex\"/>"
        L"<CAMERA EYE=\"-38 14 -34\" LOOK_AT=\"2 -5 4\" NEAR=\"0.5\" FAR=\"300\" FOV=\"50\"/>",
        entries);
    // The kinds the game's start-up registers, before the view builds its world.
    registerWorldObjektKinds();
    crt::setRandState(kForestSeed);
    ViewFrame frame;
    ASSERT_TRUE(drawView(view, frame));
    ASSERT_EQ(frame.width, uint32_t(kForestWidth));

    // The same world, built here from the same state of the generator.
    crt::setRandState(kForestSeed);
    ObjektManager manager;
    XMLNode top = testsupport::parse(L"<OBJEKTE>" + win32::hostToWide(entries) + L"</OBJEKTE>");
    ASSERT_EQ(manager.loadFile(top).size(), 2u);
    auto* terrain = dynamic_cast<HeightMapObjekt*>(manager.getObjekt(L"Gelaende"));
    auto* forest = dynamic_cast<BaumObjekt*>(manager.getObjekt(L"Wald"));
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(forest, nullptr);
    ASSERT_GT(forest->getTreeCount(), 200u);
    ASSERT_EQ(forest->getTypes().size(), 2u);
    std::vector<Picture> pictures(2);
    for (size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(pictures[i].read(forest->getTypes()[i].texture));
    const ForestWorldReference reference(*terrain, *forest, pictures, worldtest::sunAt(9, 30));
    const testsupport::Expected want(reference, kForestWidth, kForestHeight);

    const testsupport::Image got{frame.width, frame.height, frame.pixels};
    // Where a picture's alpha passes one half within a hair of a pixel's
    // centre, or the ground meets a trunk, the device's filtering may fall
    // either way: a few pixels of the frame's 76800 (1 and 11 when written);
    // a frame one pixel off differs in thousands.
    worldtest::expectFrameMatches(got, want, kForestTolerance, 10, 30, "forest-frame");
    // The trees take a good part of the frame.
    size_t treePixels = 0;
    for (int y = 0; y < kForestHeight; ++y)
        for (int x = 0; x < kForestWidth; ++x)
            treePixels += reference(x, y).id >= kTreeIds * 4 ? 1 : 0;
    EXPECT_GT(treePixels, size_t(kForestWidth * kForestHeight / 20));
}
