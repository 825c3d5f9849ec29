// The developers' viewer draws a world loaded from an object file: the
// example view drawn through the viewer's own path, compared with a frame
// ray-cast here from the object file's transforms, the camera, the sun's
// phase formulas and the box effect's lighting. Pixels whose centre lies
// near an edge may show either side; every other pixel must match, so a
// frame shifted by one pixel or flipped fails. The console's "OBJ_LoadFile"
// fills an empty world the same way.

#include "core/data/XMLNode.h"
#include "graphics2d/Effect.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/EngineStart.h"
#include "tests/support/Image.h"
#include "tests/support/RayCast.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"
#include "tests/world/SunReference.h"
#include "tools/render3dview/ViewFrame.h"
#include "tools/render3dview/ViewerBox.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/scene/WorldSceneSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

using testsupport::BoxHit;
using testsupport::Comparison;
using testsupport::compareFrame;
using testsupport::Expected;
using testsupport::fromQuaternion;
using testsupport::Rotation;
using testsupport::Sample;
using testsupport::Vec;
using testsupport::vAdd;
using testsupport::vDot;
using testsupport::vMul;
using testsupport::vSub;
using testsupport::vUnit;
using testsupport::yawPitchRoll;

// One entry of data\World\Kisten.xml as the viewer draws it: a box of half
// size 1 scaled, turned and moved, p = p_local * S * R + T.
struct RefBox {
    const char* name;
    Vec position;
    Vec scale;
    Rotation rotation;
    uint32_t colour;
    double alpha;
};

const Rotation kNone = yawPitchRoll(0, 0, 0);

std::vector<RefBox> fileBoxes() {
    return {{"Boden", {0, -1, 1}, {5, 0.2, 4}, kNone, 0xFF6E8C5A, 1.0},
            {"Kiste_Rot", {-2, 0, 0.5}, {0.8, 0.8, 0.8}, yawPitchRoll(30, 0, 0), 0xFFD2553C, 1.0},
            {"Kiste_Blau",
             {1.2, 0.2, 1.5},
             {1, 1, 1},
             fromQuaternion(0, 0.3826834, 0, 0.9238795),
             0xFF4169D2,
             1.0},
            {"Kiste_Kippe", {-0.3, -0.1, 3.5}, {0.6, 0.6, 0.6}, yawPitchRoll(20, 35, 15), 0xFFE6BE46, 1.0},
            {"Turm", {4, 1.2, 3.8}, {0.6, 2, 0.6}, kNone, 0xFFB4B4BE, 1.0},
            {"Glas", {0.2, -0.3, -1.2}, {0.5, 0.5, 0.5}, yawPitchRoll(-25, 0, 0), 0xFFAADCFF, 0.5}};
}
// Kept out of the scene graph by its own flag; added by "OBJ_LoadFile ... 1".
const RefBox kAbseits{"Abseits", {0, 1.5, 0}, {1, 1, 1}, kNone, 0xFFFF00FF, 1.0};

using worldtest::Rgb;
using worldtest::Sun;
using worldtest::sunAt;

struct RefCamera {
    Vec eye, at;
    double fovDegrees;
};

struct Hit {
    int box = -1;  // index of the box, -1 for none
    int face = -1; // axis * 2 + (positive side)
    double t = 0;
};

class Reference {
public:
    Reference(std::vector<RefBox> boxes, const RefCamera& camera, const Sun& sun, uint32_t clear, int width,
              int height)
        : m_boxes(std::move(boxes)), m_rays(camera.eye, camera.at, camera.fovDegrees, width, height), m_sun(sun),
          m_clear(clear) {}

    Sample operator()(double x, double y) const {
        const Vec dir = m_rays.direction(x, y);
        std::optional<Hit> opaque, glass;
        for (size_t i = 0; i < m_boxes.size(); ++i) {
            const RefBox& box = m_boxes[i];
            const std::optional<BoxHit> b = testsupport::hitBox(box.position, box.scale, box.rotation, m_rays.eye(), dir);
            if (!b)
                continue;
            std::optional<Hit> h = Hit{int(i), b->face, b->t};
            std::optional<Hit>& slot = m_boxes[i].alpha < 1.0 ? glass : opaque;
            if (!slot || h->t < slot->t)
                slot = h;
        }
        double r = ((m_clear >> 16) & 0xFF) / 255.0, g = ((m_clear >> 8) & 0xFF) / 255.0,
               b = (m_clear & 0xFF) / 255.0;
        int id = 0;
        if (opaque) {
            shade(*opaque, r, g, b, 1.0);
            id = 1 + opaque->box * 6 + opaque->face;
        }
        if (glass && (!opaque || glass->t < opaque->t)) {
            shade(*glass, r, g, b, m_boxes[size_t(glass->box)].alpha);
            id += 1000 * (1 + glass->box * 6 + glass->face);
        }
        auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        return {0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b), id};
    }

private:
    // colour = mask * (ambient + diffuse * max(0, n . l)), blended by alpha over what lies behind.
    void shade(const Hit& hit, double& r, double& g, double& b, double alpha) const {
        const RefBox& box = m_boxes[size_t(hit.box)];
        const int axis = hit.face / 2;
        const Vec n = vUnit(vMul(box.rotation[size_t(axis)], hit.face % 2 ? 1.0 : -1.0));
        const double lit = std::max(0.0, vDot(n, m_sun.direction));
        const double c[3] = {((box.colour >> 16) & 0xFF) / 255.0, ((box.colour >> 8) & 0xFF) / 255.0,
                             (box.colour & 0xFF) / 255.0};
        const double s[3] = {std::clamp(c[0] * (m_sun.ambient.r + m_sun.diffuse.r * lit), 0.0, 1.0),
                             std::clamp(c[1] * (m_sun.ambient.g + m_sun.diffuse.g * lit), 0.0, 1.0),
                             std::clamp(c[2] * (m_sun.ambient.b + m_sun.diffuse.b * lit), 0.0, 1.0)};
        r = s[0] * alpha + r * (1 - alpha);
        g = s[1] * alpha + g * (1 - alpha);
        b = s[2] * alpha + b * (1 - alpha);
    }

    std::vector<RefBox> m_boxes;
    testsupport::CameraRays m_rays;
    Sun m_sun;
    uint32_t m_clear;
};

testsupport::Image imageOf(const ViewFrame& frame) {
    return testsupport::Image{frame.width, frame.height, frame.pixels};
}

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kClear = 0xFF9BB9D7;
const RefCamera kCamera{{0, 4, -8}, {0, 0.3, 1}, 45};
// Lighting in float on the GPU, rounded once into 8 bits.
constexpr int kTolerance = 2;

class ViewerWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_shipped = std::make_unique<testsupport::ShippedArchive>(); }
    static void TearDownTestSuite() { s_shipped.reset(); }
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        ASSERT_TRUE(s_shipped->ok());
        useCompiledEffectCache = false; // as the viewer runs
    }

    static XMLNode viewFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        XMLNode view;
        EXPECT_TRUE(!text.empty() && view.load(win32::hostToWide(text), 1)) << path;
        return view;
    }

    static void expectMatches(const testsupport::Image& got, const Expected& want, const std::string& name) {
        ASSERT_EQ(got.px.size(), want.colours.size()) << name;
        const Comparison c = compareFrame(got, want, kTolerance);
        EXPECT_EQ(c.strictMismatches, 0) << name;
        EXPECT_EQ(c.edgeMismatches, 0) << name;
        // The edges are a small part of the frame: the rest was compared exactly.
        EXPECT_LT(c.edgePixels, kWidth * kHeight / 10) << name;
        if (c.strictMismatches || c.edgeMismatches) {
            testsupport::saveFailedFrame(got, name + "-got");
            testsupport::saveFailedFrame(want.centres(), name + "-want");
        }
    }

    static std::unique_ptr<testsupport::ShippedArchive> s_shipped;
};

std::unique_ptr<testsupport::ShippedArchive> ViewerWorld::s_shipped;

} // namespace

TEST_F(ViewerWorld, TheExampleWorldMatchesTheFrameComputedHere) {
    XMLNode view = viewFile(OSTREL_SOURCE_DIR "/tools/render3dview/examples/welt.view");
    ViewFrame frame;
    ASSERT_TRUE(drawView(view, frame));
    ASSERT_EQ(frame.width, uint32_t(kWidth));
    ASSERT_EQ(frame.height, uint32_t(kHeight));
    const Expected want(Reference(fileBoxes(), kCamera, sunAt(9, 30), kClear, kWidth, kHeight), kWidth,
                        kHeight);
    const testsupport::Image got = imageOf(frame);
    expectMatches(got, want, "viewer-world");

    // The comparison sees a frame one pixel off or turned over.
    testsupport::expectShiftsAndFlipsFail(got, want, kTolerance, 100);
}

// The console reaches the viewer's world: lines of the view run before the
// frame, and what "OBJ_LoadFile" loads is what the frame shows.
TEST_F(ViewerWorld, ObjectsLoadedOnTheConsoleShowInTheFrame) {
    struct Case {
        const wchar_t* line;
        const wchar_t* reply;
        bool objects;
        bool abseits;
    };
    const Case cases[] = {
        {L"OBJ_LoadFile data\\World\\Kisten.xml", L"8 Objekte geladen", true, false},
        // toSG: every loaded object into the scene graph, also the one its file keeps out.
        {L"OBJ_LoadFile data\\World\\Kisten.xml 1", L"8 Objekte geladen", true, true},
        // Outside the data tree nothing is read.
        {L"OBJ_LoadFile ..\\World\\Kisten.xml 1", L"", false, false},
    };
    for (const Case& c : cases) {
        XMLNode view = testsupport::parse(
            std::wstring(L"<VIEW WIDTH=\"320\" HEIGHT=\"240\">"
                         L"<EFFECT_FILE NAME=\"data\\FX\\welt.fxf\"/>"
                         L"<CAMERA EYE=\"0 4 -8\" LOOK_AT=\"0 0.3 1\" NEAR=\"1\" FAR=\"40\" FOV=\"45\"/>"
                         L"<SCENE TYPE=\"WORLD\"/>"
                         L"<RENDERPASSES CREATE_DEPTH_STENCIL=\"1\"><RENDERPASS NAME=\"SZENE\"/>"
                         L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF9BB9D7\" USE_ALPHA=\"0\"/>"
                         L"<ACTIVE_RENDERPASSES>\"|SZENE|\"</ACTIVE_RENDERPASSES></RENDERPASSES>"
                         L"<CONSOLE LINE=\"SUN_SetTime 15 0 0\"/><CONSOLE LINE=\"") +
            c.line + L"\"/></VIEW>");
        ViewFrame frame;
        ASSERT_TRUE(drawView(view, frame)) << c.line;
        ASSERT_EQ(frame.console.size(), 2u);
        EXPECT_EQ(frame.console[1], std::wstring(c.line) + L" -> " + c.reply);
        std::vector<RefBox> boxes;
        if (c.objects)
            boxes = fileBoxes();
        if (c.abseits)
            boxes.push_back(kAbseits);
        const Expected want(Reference(boxes, kCamera, sunAt(15, 0), kClear, kWidth, kHeight), kWidth,
                            kHeight);
        expectMatches(imageOf(frame), want, "viewer-world-console");
    }
}

// Where the scene's objects come from: a file of the data tree or the scene
// node itself; anything else leaves the world empty.
TEST_F(ViewerWorld, TheSceneNodeNamesItsObjects) {
    ViewerBoxScope boxes;
    struct Case {
        const wchar_t* scene;
        size_t members;
    };
    const Case cases[] = {
        {L"<SCENE FILE=\"data\\World\\Kisten.xml\"/>", 7},
        {L"<SCENE FILE=\"data/World/Kisten.xml\"/>", 7},
        {L"<SCENE FILE=\"data\\World\\Fehlt.xml\"/>", 0},
        {L"<SCENE FILE=\"data\\..\\World\\Kisten.xml\"/>", 0},
        {L"<SCENE FILE=\"/data/World/Kisten.xml\"/>", 0},
        {L"<SCENE FILE=\"C:\\data\\World\\Kisten.xml\"/>", 0},
        {L"<SCENE><OBJEKT NAME=\"a\"/><OBJEKT "
         L"NAME=\"b\"/><DONTADD_2_SCENEGRAPH>\"|b|\"</DONTADD_2_SCENEGRAPH></SCENE>",
         1},
        {L"<SCENE/>", 0},
    };
    for (const Case& c : cases) {
        XMLNode node = testsupport::parse(c.scene);
        std::unique_ptr<LoadedWorldScene> scene = makeWorldScene(node);
        ASSERT_NE(scene, nullptr) << c.scene;
        EXPECT_EQ(size_t(scene->getRoot().getObjectCount()), c.members) << c.scene;
    }
    XMLNode node = testsupport::parse(L"<SCENE><SUN_LIGHT TAGES_DAUER=\"100\"><UHRZEIT STUNDE=\"19\"/><ABEND "
                                      L"TAG_PARAM=\"0.8\"/></SUN_LIGHT></SCENE>");
    std::unique_ptr<LoadedWorldScene> scene = makeWorldScene(node);
    EXPECT_EQ(scene->getSunLight().getPhase(), WorldSunLight::MITTAG)
        << "19:00 lies before the evening's later start";
    EXPECT_NEAR(scene->getSunLight().getTime(), 100.0 * 19.0 / 24.0, 1e-9);
}
