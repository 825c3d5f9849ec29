// The sample world's street over its terrain drawn headless through the
// viewer's path, compared with a frame ray-cast here: the terrain's grid as
// the street left it (pulled flat under it) in the relief effect's colours,
// and the street's strips, every piece but the closing one, front faces only,
// in their material colours lit by the morning sun through the vertex normals
// interpolated across each triangle. A frame one pixel off or turned over fails.

#include "core/data/XMLNode.h"
#include "graphics2d/Effect.h"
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
#include "world/WorldKinds.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/OstrelObjekt/StreetObjekt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

using testsupport::Vec;

constexpr int kStreetWidth = 320, kStreetHeight = 240;
constexpr uint32_t kStreetSky = 0xFF9BB9D7;
const Vec kStreetEye{-36, 16, -30}, kStreetAt{4, -4, 6};
constexpr double kStreetFov = 50;
constexpr int kStreetTolerance = 3;

std::string worldText() {
    std::ifstream in(OSTREL_SOURCE_DIR "/data/World/Gelaende.xml", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The terrain drawn as a relief at full detail and the street without its
// textures (so each piece shows its material colour), as the file has them.
std::string streetWorldEntries() {
    std::string text = worldText();
    // The terrain and the street, the file's first two entries.
    const size_t begin = text.find("<OBJEKT "), street = text.find("TYPE=\"STREET\"");
    const size_t end = street == std::string::npos ? street : text.find("</OBJEKT>", street);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    // The lake and the sky between them stay out.
    const size_t second = text.find("<OBJEKT ", begin + 1), streetStart = text.rfind("<OBJEKT ", street);
    text = text.substr(begin, second - begin) + text.substr(streetStart, end + 9 - streetStart);
    const size_t effect = text.find("EFFECT=\"Gelaende\""), detail = text.find("C=\"4\"");
    if (effect == std::string::npos || detail == std::string::npos || text.find("TYPE=\"STREET\"") == std::string::npos)
        return {};
    text.replace(effect, 17, "EFFECT=\"GelaendeRelief\"");
    text.replace(text.find("C=\"4\""), 5, "C=\"1000000\"");
    return std::regex_replace(text, std::regex(" TEXTUR=\"[^\"]*\""), "");
}

// Rays against the terrain's and the street's triangles.
class StreetWorldReference {
public:
    StreetWorldReference(const HeightMapObjekt& terrain, const StreetObjekt& street, const worldtest::Sun& sun)
        : m_cast(kStreetEye, kStreetAt, kStreetFov, kStreetWidth, kStreetHeight), m_sun(sun) {
        m_cast.addTerrain(terrain);
        const uint32_t S = uint32_t(street.getSpline().m_samples.size()), P = uint32_t(street.getProfile().size());
        const uint32_t drawn = street.getDrawLastSegment() ? P : P - 1;
        for (uint32_t j = 0; j < drawn; ++j) {
            const D3DXCOLOR& c = street.getProfile()[j].color;
            auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            const uint32_t colour = byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
            const uint32_t* idx = street.getIndices() + 2 * j * S;
            for (uint32_t k = 0; k + 2 < 2 * S; ++k) {
                // Odd triangles of a strip turn the other way round.
                const uint32_t order[3] = {idx[k + (k & 1)], idx[k + 1 - (k & 1)], idx[k + 2]};
                worldtest::CastTriangle t{};
                for (int m = 0; m < 3; ++m) {
                    const StreetVertex& v = street.getVertices()[order[m]];
                    t.p[m] = {v.position.x, v.position.y, v.position.z};
                    t.n[m] = {v.normal.x, v.normal.y, v.normal.z};
                }
                t.cullBack = true;
                t.colour = colour;
                t.id = 10000 + int(j) * 1000 + int(k / 16);
                m_cast.add(t);
            }
        }
        m_cast.finish();
    }

    testsupport::Sample operator()(double x, double y) const {
        const worldtest::CastHit hit = m_cast.nearest(x, y);
        if (!hit.triangle)
            return {kStreetSky, 0};
        const Vec n = testsupport::vUnit(hit.at(hit.triangle->n));
        const uint32_t c = hit.triangle->colour;
        const Vec base = hit.triangle->cullBack ? Vec{((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0}
                                                : worldtest::reliefColour(hit.at(hit.triangle->p)[1]);
        const double lit = std::max(0.0, testsupport::vDot(n, testsupport::vUnit(m_sun.direction)));
        const double light[3] = {m_sun.ambient.r + m_sun.diffuse.r * lit, m_sun.ambient.g + m_sun.diffuse.g * lit,
                                 m_sun.ambient.b + m_sun.diffuse.b * lit};
        auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        return {0xFF000000u | byte(base[0] * light[0]) << 16 | byte(base[1] * light[1]) << 8 | byte(base[2] * light[2]),
                hit.triangle->id};
    }

private:
    worldtest::TriangleCast m_cast;
    worldtest::Sun m_sun;
};

using StreetFrame = worldtest::WorldFrameTest;

} // namespace

TEST_F(StreetFrame, TheSampleStreetOverItsTerrainMatchesTheCastHere) {
    const std::string entries = streetWorldEntries();
    ASSERT_FALSE(entries.empty());
    XMLNode view = worldtest::morningWorldView(
        L"<CAMERA EYE=\"-36 16 -30\" LOOK_AT=\"4 -4 6\" NEAR=\"0.5\" FAR=\"300\" FOV=\"50\"/>", entries);

    // The same world, built here: the street pulls the terrain, then lies on it.
    registerWorldObjektKinds();
    ObjektManager manager;
    XMLNode top = testsupport::parse(L"<OBJEKTE>" + win32::hostToWide(entries) + L"</OBJEKTE>");
    ASSERT_EQ(manager.loadFile(top).size(), 2u);
    auto* terrain = dynamic_cast<HeightMapObjekt*>(manager.getObjekt(L"Gelaende"));
    auto* street = dynamic_cast<StreetObjekt*>(manager.getObjekt(L"Strasse"));
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(street, nullptr);
    ASSERT_GT(street->getVertexCount(), 1000u);
    const StreetWorldReference reference(*terrain, *street, worldtest::sunAt(9, 30));
    const testsupport::Expected want(reference, kStreetWidth, kStreetHeight);

    ViewFrame frame;
    ASSERT_TRUE(drawView(view, frame));
    ASSERT_EQ(frame.width, uint32_t(kStreetWidth));
    const testsupport::Image got{frame.width, frame.height, frame.pixels};
    // Where a kerb's rim or a ridge of the pulled ground passes within a
    // hair of a pixel's centre, the GPU's float depth may pick the other
    // surface: a few pixels of the frame's 76800; a frame one pixel off
    // differs in thousands.
    worldtest::expectFrameMatches(got, want, kStreetTolerance, 3, 3, "street-frame");
    // The street takes a good part of the frame.
    size_t streetPixels = 0;
    for (int y = 0; y < kStreetHeight; ++y)
        for (int x = 0; x < kStreetWidth; ++x) {
            streetPixels += reference(x, y).id >= 10000 ? 1 : 0;
        }
    EXPECT_GT(streetPixels, size_t(kStreetWidth * kStreetHeight / 50));
}
