// The deferred stage on the device: a small scene of boxes drawn into the
// G-buffer and lit by a point light and by a directional light whose split
// shadow map the stage draws itself, compared at every pixel with the
// lighting worked out on the CPU by casting rays through the same boxes;
// switching the stage on and off around the same scene; the dump of its
// textures; a creation that fails.
//
// Pixels are sampled where Direct3D 9 samples them (at integer coordinates).
// Pixels whose answer changes within a small radius (edges between boxes,
// the rim of a shadow, which the shadow map's texels decide) are left out;
// every other pixel must match within the tolerance, and the same comparison
// against the frame moved by one pixel, or flipped, must fail.

#include "core/data/XMLNode.h"
#include "core/files/AppInfo.h"
#include "graphics2d/Texture.h"
#include "platform/win32/FileSystem.h"
#include "render3d/FrameCapture.h"
#include "render3d/RenderManager.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/deferred/DeferredLight.h"
#include "tests/render3d/PassScene.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ShippedArchive.h"
#include "tests/support/XmlText.h"

#include <functional>
#include <memory>

using namespace Ostrel;
using passtest::Box;
using passtest::Ray;

namespace {

constexpr float kDeferredNoHit = std::numeric_limits<float>::infinity();
constexpr uint32_t kDeferredSide = 96;
constexpr uint32_t kDeferredSky = 0xFF336699;

class DeferredFrames : public testsupport::EngineDeviceTest {
protected:
    static void SetUpTestSuite() {
        s_archive = std::make_unique<testsupport::ShippedArchive>();
        if (testsupport::engineDevice() && !EffectManager::instance()->findEffect(L"DeferredCompose")) {
            useCompiledEffectCache = false;
            XMLNode file;
            ASSERT_TRUE(file.load(L"data\\FX\\welt.fxf"));
            EffectManager::instance()->loadEffectFile(file);
        }
    }
    static void TearDownTestSuite() { s_archive.reset(); }
    void SetUp() override {
        EngineDeviceTest::SetUp();
        ASSERT_NE(device(), nullptr);
        ASSERT_NE(EffectManager::instance()->findEffect(L"DeferredCompose"), nullptr);
        m_sphere = passtest::makeLightSphere(L"Lichtkugel");
        ASSERT_NE(m_sphere, nullptr);
        D3DInterface::getInstance()->getNamedObjectPool()->addMesh(m_sphere);
        DeferredRenderer::s_globalDeferred = true;
        DeferredLight::setQualityLevel(kQualityHigh);
    }
    void TearDown() override {
        DeferredRenderer::s_globalDeferred = false;
        for (Texture2D* t : m_textures) {
            t->release();
        }
        NamedObjectPool* pool = D3DInterface::getInstance()->getNamedObjectPool();
        auto it = std::find(pool->m_meshes.begin(), pool->m_meshes.end(), m_sphere);
        if (it != pool->m_meshes.end()) {
            pool->m_meshes.erase(it);
            m_sphere->release();
        }
        if (m_sphere) {
            m_sphere->release();
        }
    }

    Texture2D* frameTarget() {
        auto* t = new Texture2D();
        EXPECT_TRUE(t->create(kDeferredSide, kDeferredSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
        m_textures.push_back(t);
        return t;
    }
    testsupport::Image frame(RenderManager& m, Camera& camera, Texture2D* into) {
        testsupport::Image img;
        EXPECT_TRUE(renderFrameInto(m, &camera, into->getD3DTexture2D(), img.px, img.width, img.height));
        return img;
    }

    static std::unique_ptr<testsupport::ShippedArchive> s_archive;
    std::vector<Texture2D*> m_textures;
    MeshResource* m_sphere = nullptr;
};

std::unique_ptr<testsupport::ShippedArchive> DeferredFrames::s_archive;

// The scene: a ground slab, a tall box on it casting its shadow, a low box
// beside it; a forward-only box up in the sky on the right.
struct LitScene {
    LitScene()
        : ground(L"ground", {-6, -0.5f, -2}, {6, 0, 12}, 0xFFC8C8C8, {L"GBUFFER", L"SONNE", L"CAST"}),
          tower(L"tower", {-1.5f, 0, 3}, {0, 3, 4.5f}, 0xFFE0A040, {L"GBUFFER", L"SONNE", L"CAST"}),
          low(L"low", {1.2f, 0, 1.5f}, {2.4f, 0.8f, 2.7f}, 0xFF60C060, {L"GBUFFER", L"SONNE", L"CAST"}),
          floating(L"floating", {2.6f, 3.2f, 6}, {3.6f, 4.2f, 7}, 0xFFFF0000, {L"FORWARD"}) {
        scene.objects = {&ground, &tower, &low, &floating};
        deferredBoxes = {&ground, &tower, &low};
    }
    passtest::Scene scene;
    Box ground, tower, low, floating;
    std::vector<const Box*> deferredBoxes;
};

const wchar_t* const kRenderPassFile =
    L"<R CREATE_DEPTH_STENCIL=\"1\">"
    L"<RENDERPASS NAME=\"FORWARD\" TECHNIQUE=\"T_DIFFUSE\"/>"
    L"<RENDERPASS NAME=\"GBUFFER\" TECHNIQUE=\"T_DEFERRED_3RT\"/>"
    L"<RENDERPASS NAME=\"SONNE\" TYPE=\"SHADOW_MAP\"><PSSM LIGHTDIST=\"40\" ZMIN_OFFSET=\"10\" LIGHT_FOV=\"60\" "
    L"SPLITS=\"1\" LAMBDA=\"0.5\"/></RENDERPASS>"
    L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF336699\" USE_ALPHA=\"0\"/>"
    L"<ACTIVE_RENDERPASSES>\"|FORWARD|\"</ACTIVE_RENDERPASSES>"
    L"<DEFERRED_RENDERING CLEAR_EFFECT=\"DeferredClear\" POINT_LIGHT_EFFECT=\"DeferredPoint\" "
    L"DIRECTIONAL_LIGHT_EFFECT=\"DeferredDirectional\" SPOT_LIGHT_EFFECT=\"DeferredSpot\" "
    L"EMISSIVE_LIGHT_EFFECT=\"DeferredEmissive\" COMPOSE_EFFECT=\"DeferredCompose\" KUGEL_MESH=\"Lichtkugel\" "
    L"GBUFFER_PASS=\"GBUFFER\" SHADOWPASS_DIRECTION=\"SONNE\">"
    L"<ACTIVE_LIGHTS>"
    L"<LIGHT NAME=\"Sonne\" TYPE=\"DIR\" DIRECTION=\"0.5 -1 0.6\" COLOR=\"FFB0B0B0\" AMIBENT_COLOR=\"FF303030\" "
    L"INTENSITY=\"1\" SHADOW_TYPE=\"DYNAMIC\" SHADOWMAPSIZE=\"512\" PSSM_LEVELS=\"1\"/>"
    L"<LIGHT NAME=\"Lampe\" TYPE=\"POINT\" POSITION=\"1.5 1.5 0.5\" RADIUS=\"3.5\" COLOR=\"FFFF8040\" "
    L"INTENSITY=\"1\"/>"
    L"</ACTIVE_LIGHTS></DEFERRED_RENDERING></R>";

void loadLitScene(RenderManager& m, LitScene& s) {
    m.setSceneGraph(&s.scene);
    XMLNode root = testsupport::parse(kRenderPassFile);
    m.load(root);
}

void placeDeferredCamera(LookAtCamera& c) {
    c.setAspectRatio(1.0f);
    c.setFov(60.0, 0.0);
    c.setNearFar(0.5, 30.0);
    c.setEyePosition(D3DXVECTOR3(0, 4, -5));
    c.setLookAt(D3DXVECTOR3(0, 0.5f, 4));
}

struct SurfaceHit {
    int box = -1;
    D3DXVECTOR3 point{0, 0, 0};
    D3DXVECTOR3 normal{0, 0, 0};
};

SurfaceHit firstHit(const std::vector<const Box*>& boxes, const Ray& r) {
    SurfaceHit best;
    float bestT = kDeferredNoHit;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const float t = boxes[i]->hit(r);
        if (t < bestT && t > 1e-4f) {
            bestT = t;
            best.box = int(i);
        }
    }
    if (best.box < 0) {
        return best;
    }
    best.point = r.origin + bestT * r.dir;
    // The face is the side of the box the point lies on.
    const Box& b = *boxes[size_t(best.box)];
    float nearest = kDeferredNoHit;
    for (int a = 0; a < 3; ++a) {
        for (int side = 0; side < 2; ++side) {
            const float plane = side ? (&b.m_hi.x)[a] : (&b.m_lo.x)[a];
            const float d = std::fabs((&best.point.x)[a] - plane);
            if (d < nearest) {
                nearest = d;
                best.normal = D3DXVECTOR3(0, 0, 0);
                (&best.normal.x)[a] = side ? 1.0f : -1.0f;
            }
        }
    }
    return best;
}

struct LightRgb {
    float r, g, b;
};

// What the light effects compute for one point, the light texture's channel
// saturating at 1.
struct LightingModel {
    D3DXVECTOR3 sunTravel{0.5f, -1, 0.6f};
    LightRgb sunColour{0xB0 / 255.f, 0xB0 / 255.f, 0xB0 / 255.f};
    LightRgb sunAmbient{0x30 / 255.f, 0x30 / 255.f, 0x30 / 255.f};
    D3DXVECTOR3 lampAt{1.5f, 1.5f, 0.5f};
    float lampRadius = 3.5f;
    LightRgb lampColour{1.0f, 0x80 / 255.f, 0x40 / 255.f};

    LightRgb at(const std::vector<const Box*>& boxes, const SurfaceHit& h, bool& lit) const {
        D3DXVECTOR3 l = -sunTravel;
        D3DXVec3Normalize(&l, &l);
        const float ndl = std::max(0.0f, D3DXVec3Dot(&h.normal, &l));
        // The shadow: anything between the point and the sun.
        Ray toSun{h.point + 0.01f * h.normal, l};
        lit = firstHit(boxes, toSun).box < 0;
        const float s = lit ? 1.0f : 0.0f;
        LightRgb out{sunColour.r * ndl * s + sunAmbient.r, sunColour.g * ndl * s + sunAmbient.g,
                sunColour.b * ndl * s + sunAmbient.b};
        D3DXVECTOR3 toLamp = lampAt - h.point;
        const float d = D3DXVec3Length(&toLamp);
        const float atten = std::clamp(1.0f - d / lampRadius, 0.0f, 1.0f);
        const float lampNdl = std::max(0.0f, D3DXVec3Dot(&h.normal, &toLamp) / std::max(d, 1e-6f));
        out.r = std::min(1.0f, out.r + atten * lampColour.r * lampNdl);
        out.g = std::min(1.0f, out.g + atten * lampColour.g * lampNdl);
        out.b = std::min(1.0f, out.b + atten * lampColour.b * lampNdl);
        return out;
    }
};

uint32_t modulate(uint32_t colour, const LightRgb& light) {
    auto ch = [&](int shift, float f) {
        const float q = std::round(std::min(f, 1.0f) * 255.0f) / 255.0f; // the 8-bit light texture
        return uint32_t(std::lround(float((colour >> shift) & 0xFF) * q)) << shift;
    };
    return 0xFF000000 | ch(16, light.r) | ch(8, light.g) | ch(0, light.b);
}

// The expected colour at a point of the image, and what decides it (box,
// shadow) so that pixels near a change are left out.
struct Expected {
    uint32_t colour;
    int key;
};

struct FrameCheck {
    size_t compared = 0;
    size_t differing = 0;
    std::string first;
};

FrameCheck checkFrame(const testsupport::Image& img, const std::function<Expected(float, float)>& want,
                      float radius, int tolerance, const std::function<std::pair<int, int>(int, int)>& moved) {
    FrameCheck c;
    for (uint32_t y = 0; y < img.height; ++y) {
        for (uint32_t x = 0; x < img.width; ++x) {
            const Expected centre = want(float(x), float(y));
            bool certain = true;
            for (const auto& [dx, dy] : {std::pair{-radius, 0.f}, {radius, 0.f}, {0.f, -radius}, {0.f, radius}}) {
                if (want(float(x) + dx, float(y) + dy).key != centre.key) {
                    certain = false;
                    break;
                }
            }
            const auto [gx, gy] = moved(int(x), int(y));
            if (!certain || gx < 0 || gy < 0 || gx >= int(img.width) || gy >= int(img.height)) {
                continue;
            }
            ++c.compared;
            if (!testsupport::near(img.at(gx, gy), centre.colour, tolerance) && c.differing++ == 0) {
                c.first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                          testsupport::hex(img.at(gx, gy)) + ", want " + testsupport::hex(centre.colour);
            }
        }
    }
    return c;
}

} // namespace

// A point light and a shadowed sun over three boxes: every pixel as the
// lighting formula gives it; the forward-only box where no deferred box
// covers it; the sky where nothing is.
TEST_F(DeferredFrames, LightsAndShadowMatchTheFormulaAtEveryPixel) {
    LitScene s;
    RenderManager m{int32_t(kDeferredSide), int32_t(kDeferredSide)};
    loadLitScene(m, s);
    DeferredRenderer& d = *m.getDeferredRenderer();
    ASSERT_EQ(d.getActiveLights().size(), 2u);
    EXPECT_FALSE(d.isActive()) << "the file alone does not switch it on";
    ASSERT_TRUE(d.setActive(true));
    ASSERT_NE(d.getDirShadowPass(), nullptr);
    ASSERT_NE(d.getSphereMesh(), nullptr);

    LookAtCamera cam(L"Deferred");
    placeDeferredCamera(cam);
    Texture2D* target = frameTarget();
    const testsupport::Image img = frame(m, cam, target);
    ASSERT_EQ(img.width, kDeferredSide);
    EXPECT_GT(d.getShadowRenderCount(), 0u) << "the dynamic sun drew its split map";
    EXPECT_EQ(d.getDirShadowTextures().size(), 1u);

    const LightingModel model;
    auto want = [&](float x, float y) -> Expected {
        const Ray r = passtest::cameraRay(cam, x, y, kDeferredSide, kDeferredSide);
        const SurfaceHit h = firstHit(s.deferredBoxes, r);
        if (h.box < 0) {
            std::vector<const Box*> fwd{&s.floating};
            return firstHit(fwd, r).box < 0 ? Expected{kDeferredSky, -1} : Expected{0xFFFF0000, -2};
        }
        bool lit = true;
        const LightRgb light = model.at(s.deferredBoxes, h, lit);
        const int face = int(h.normal.x * 1 + h.normal.y * 3 + h.normal.z * 9);
        return Expected{modulate(s.deferredBoxes[size_t(h.box)]->m_colour, light), h.box * 100 + face * 2 + (lit ? 1 : 0)};
    };
    const FrameCheck same = checkFrame(img, want, 1.5f, 6, [](int x, int y) { return std::pair{x, y}; });
    EXPECT_GT(same.compared, size_t(kDeferredSide * kDeferredSide / 2));
    EXPECT_EQ(same.differing, 0u) << same.first << " of " << same.compared;
    if (same.differing) {
        testsupport::saveFailedFrame(img, "deferred_lights");
    }
    const FrameCheck shifted = checkFrame(img, want, 1.5f, 6, [](int x, int y) { return std::pair{x + 1, y}; });
    EXPECT_GT(shifted.differing, 0u) << "a frame moved by one pixel must not pass";
    const FrameCheck flipped =
        checkFrame(img, want, 1.5f, 6, [](int x, int y) { return std::pair{x, int(kDeferredSide) - 1 - y}; });
    EXPECT_GT(flipped.differing, 0u) << "a flipped frame must not pass";

    // Something lies in the shadow and something in the lamp's light.
    size_t shadowed = 0, lamp = 0;
    for (uint32_t y = 0; y < kDeferredSide; ++y) {
        for (uint32_t x = 0; x < kDeferredSide; ++x) {
            const Ray r = passtest::cameraRay(cam, float(x), float(y), kDeferredSide, kDeferredSide);
            const SurfaceHit h = firstHit(s.deferredBoxes, r);
            if (h.box < 0) {
                continue;
            }
            bool lit = true;
            model.at(s.deferredBoxes, h, lit);
            shadowed += lit ? 0 : 1;
            D3DXVECTOR3 apart = model.lampAt - h.point;
            lamp += D3DXVec3Length(&apart) < model.lampRadius * 0.8f ? 1 : 0;
        }
    }
    EXPECT_GT(shadowed, 50u);
    EXPECT_GT(lamp, 100u);
}

// With the stage off the frame is the forward stage's; with it on, every
// pixel the G-buffer leaves empty is still that frame's, and switching off
// again gives the first frame back.
TEST_F(DeferredFrames, SwitchingKeepsTheForwardPart) {
    LitScene s;
    RenderManager m{int32_t(kDeferredSide), int32_t(kDeferredSide)};
    loadLitScene(m, s);
    DeferredRenderer& d = *m.getDeferredRenderer();
    LookAtCamera cam(L"Deferred");
    placeDeferredCamera(cam);
    Texture2D* target = frameTarget();

    const testsupport::Image forward = frame(m, cam, target);
    ASSERT_TRUE(d.setActive(true));
    const testsupport::Image deferred = frame(m, cam, target);
    ASSERT_TRUE(!d.setActive(false));
    const testsupport::Image again = frame(m, cam, target);
    EXPECT_TRUE(testsupport::imagesNear(again, forward, 0, "deferred_off_again"));

    size_t kept = 0, lit = 0;
    for (uint32_t y = 0; y < kDeferredSide; ++y) {
        for (uint32_t x = 0; x < kDeferredSide; ++x) {
            const Ray r = passtest::cameraRay(cam, float(x), float(y), kDeferredSide, kDeferredSide);
            const bool covered = firstHit(s.deferredBoxes, r).box >= 0;
            // Left out: pixels next to a G-buffer box's outline.
            bool certain = true;
            for (const auto& [dx, dy] : {std::pair{-1.5f, 0.f}, {1.5f, 0.f}, {0.f, -1.5f}, {0.f, 1.5f}}) {
                const Ray n = passtest::cameraRay(cam, float(x) + dx, float(y) + dy, kDeferredSide, kDeferredSide);
                certain = certain && (firstHit(s.deferredBoxes, n).box >= 0) == covered;
            }
            if (!certain) {
                continue;
            }
            if (covered) {
                ++lit;
                continue;
            }
            ++kept;
            EXPECT_EQ(deferred.at(int(x), int(y)), forward.at(int(x), int(y))) << x << ", " << y;
        }
    }
    EXPECT_GT(kept, 500u);
    EXPECT_GT(lit, 500u);
    // The forward box is in both frames.
    EXPECT_GT(std::count(forward.px.begin(), forward.px.end(), 0xFFFF0000u), 20);
    EXPECT_EQ(std::count(forward.px.begin(), forward.px.end(), 0xFFFF0000u),
              std::count(deferred.px.begin(), deferred.px.end(), 0xFFFF0000u));
}

// The dump writes the seven images into a folder below the user data
// folder, again into the same folder, and says when nothing was written.
TEST_F(DeferredFrames, TextureDumpWritesBelowTheUserDataFolder) {
    LitScene s;
    RenderManager m{int32_t(kDeferredSide), int32_t(kDeferredSide)};
    loadLitScene(m, s);
    auto run = [](const std::wstring& line) {
        TypedConsoleCommand typed(line);
        ConsoleCommandBus::getInstance().execute(typed);
        return typed.m_reply;
    };
    EXPECT_EQ(run(L"RP_DEF_SaveAll Leer"), L"nichts gespeichert") << "no targets before the stage is on";
    EXPECT_EQ(run(L"RP_DEF 1"), L"gesetzt");
    LookAtCamera cam(L"Deferred");
    placeDeferredCamera(cam);
    frame(m, cam, frameTarget());
    EXPECT_EQ(run(L"RP_DEF_SaveAll Gbuffer"), L"gespeichert!");
    EXPECT_EQ(run(L"RP_DEF_SaveAll Gbuffer"), L"gespeichert!") << "an existing folder is written again";
    const std::wstring folder = AppInfo::getInstance()->getUserDirectory() + L"\\Renderdumps\\Gbuffer\\";
    for (const wchar_t* name : {L"m_light_tex.dds", L"m_color_tex.png", L"m_normal_tex.png", L"m_depth_tex.dds",
                                L"m_misc_tex.dds", L"m_forward_tex.dds", L"m_backbuffer_tex.dds"}) {
        std::string host;
        EXPECT_TRUE(win32::resolvePath(folder + name, host)) << win32::wideToHost(name);
    }
    EXPECT_EQ(run(L"RP_DEF_SaveAll ../raus"), L"ungültiger Ordnername, nur ein einfacher Name ist erlaubt");
    EXPECT_EQ(run(L"RP_DEF 0"), L"gesetzt");
}

// Targets the device cannot make: whatever was made is let go, the stage
// stays off without telling anyone it changed, and the console says that
// switching failed. A size the device takes then works.
TEST_F(DeferredFrames, FailedCreationReleasesWhatWasMadeAndSaysSo) {
    RenderManager m{1 << 17, 4};
    DeferredRenderer& d = *m.getDeferredRenderer();
    int changes = 0;
    struct Counter : sigslot::has_slots {
        int* n;
        void on(const bool&) { ++*n; }
    } counter;
    counter.n = &changes;
    d.sigActiveChanged.connect(&counter, &Counter::on);
    TypedConsoleCommand line(L"RP_DEF 1");
    ConsoleCommandBus::getInstance().execute(line);
    EXPECT_EQ(line.m_reply, L"Deferred Rendering konnte nicht aktiviert werden (vier Renderziele nötig)");
    EXPECT_FALSE(d.isActive());
    EXPECT_FALSE(d.areResourcesCreated());
    IDirect3DTexture9* t = nullptr;
    IDirect3DTexture9* n = nullptr;
    IDirect3DTexture9* z = nullptr;
    IDirect3DTexture9* misc = nullptr;
    EXPECT_FALSE(d.getGBufferTextures(t, n, z, misc));
    EXPECT_EQ(t, nullptr) << "the first target made was released again";
    EXPECT_EQ(d.getLightTexture(), nullptr);
    IDirect3DSurface9* s = nullptr;
    EXPECT_FALSE(d.getOutputTarget(t, s));
    EXPECT_EQ(changes, 0);

    RenderManager fits{32, 32};
    DeferredRenderer& ok = *fits.getDeferredRenderer();
    ok.sigActiveChanged.connect(&counter, &Counter::on);
    EXPECT_TRUE(ok.setActive(true));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(ok.getOutputTarget(t, s));
    D3DSURFACE_DESC desc{};
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_NEAR(ok.getHalfPixel().x, 0.5f / 32.0f, 1e-7f);
    EXPECT_FLOAT_EQ(ok.getQuad()[3].x, 31.5f);
    EXPECT_FLOAT_EQ(ok.getQuad()[0].y, -0.5f);
    // Deferred HDR makes the light and output targets again as half floats, and back.
    ok.setHDRMode(2);
    EXPECT_TRUE(ok.isActive());
    ASSERT_TRUE(ok.getOutputTarget(t, s));
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A16B16G16R16F);
    EXPECT_EQ(ok.getLightPostEffects().getHDRFlags() & 4, 4);
    ok.setHDRMode(1);
    ASSERT_TRUE(ok.getOutputTarget(t, s));
    t->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(ok.getLightPostEffects().getHDRFlags() & 4, 0);
    EXPECT_FALSE(ok.setActive(false));
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(ok.areResourcesCreated());
}

// A static sun draws its split map once and binds its copy after that; a
// device reset lets go of the stage's targets and the copy, makes the
// targets again without a change of state, and the sun draws its map anew.
// The frames before and after are the same.
TEST_F(DeferredFrames, StaticShadowIsKeptAndADeviceResetMakesEverythingAgain) {
    LitScene s;
    RenderManager m{int32_t(kDeferredSide), int32_t(kDeferredSide)};
    loadLitScene(m, s);
    DeferredRenderer& d = *m.getDeferredRenderer();
    DeferredLight* sun = d.findActiveLight(L"Sonne");
    ASSERT_NE(sun, nullptr);
    std::fill(std::begin(sun->m_shadowTypes), std::end(sun->m_shadowTypes), uint32_t(DST_STATIC));
    ASSERT_TRUE(d.setActive(true));
    int changes = 0;
    struct Counter : sigslot::has_slots {
        int* n = nullptr;
        void on(const bool&) { ++*n; }
    } counter;
    counter.n = &changes;
    d.sigActiveChanged.connect(&counter, &Counter::on);

    LookAtCamera cam(L"Deferred");
    placeDeferredCamera(cam);
    const testsupport::Image first = frame(m, cam, frameTarget());
    EXPECT_EQ(d.getShadowRenderCount(), 1u);
    EXPECT_FALSE(sun->needsShadowUpdate()) << "the copy is kept";
    EXPECT_EQ(sun->getSplitTextures().size(), 1u);
    const testsupport::Image second = frame(m, cam, frameTarget());
    EXPECT_EQ(d.getShadowRenderCount(), 1u) << "the copy is bound, nothing drawn";
    EXPECT_TRUE(testsupport::imagesNear(second, first, 1, "deferred_static_copy"));

    D3DInterface* d3d = D3DInterface::getInstance();
    const uint64_t resets = device()->stats().resets;
    d3d->resetDevice(*d3d->getPresentParams());
    EXPECT_EQ(device()->stats().resets, resets + 1) << "nothing of the stage blocked the reset";
    EXPECT_TRUE(d.isActive());
    EXPECT_TRUE(d.areResourcesCreated());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(sun->needsShadowUpdate()) << "the copy went with the reset";
    const testsupport::Image third = frame(m, cam, frameTarget());
    EXPECT_EQ(d.getShadowRenderCount(), 2u);
    EXPECT_TRUE(testsupport::imagesNear(third, first, 1, "deferred_after_reset"));
}
