// The pass kinds on the device, each with a small scene whose result the
// processor works out by casting rays through the same boxes: the depth in
// the z-buffer pass's target, a shadow where an occluder stands, the six
// faces of a cube map, a mirror image clipped at its plane, the views of the
// water pass; and targets that survive a device reset and a resize.
//
// Pixels are sampled where Direct3D 9 samples them (at integer coordinates,
// half a pixel up and left of the square's middle). Pixels whose centre lies within a small radius of an edge in the CPU's
// image are left out (rasterisation and the texels of intermediate maps
// decide them); every other pixel must match within the stated tolerance,
// and the same comparison against the image moved by one pixel must fail.

#include "core/data/XMLNode.h"
#include "engine/OstrelEngineServices.h"
#include "graphics2d/Texture.h"
#include "render3d/RenderServices.h"
#include "render3d/FrameCapture.h"
#include "render3d/RenderManager.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/passes/CubeMapPass.h"
#include "render3d/passes/DepthPasses.h"
#include "render3d/passes/MirrorPasses.h"
#include "render3d/passes/ShadowPasses.h"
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

constexpr float kInf = std::numeric_limits<float>::infinity();

class PassFrames : public testsupport::EngineDeviceTest {
protected:
    static void SetUpTestSuite() {
        s_archive = std::make_unique<testsupport::ShippedArchive>();
        static bool loaded = false;
        if (!loaded && testsupport::engineDevice()) {
            loaded = true;
            useCompiledEffectCache = false; // as the program runs
            XMLNode file;
            ASSERT_TRUE(file.load(L"data\\FX\\welt.fxf"));
            EffectManager::instance()->loadEffectFile(file);
        }
    }
    static void TearDownTestSuite() { s_archive.reset(); }
    void SetUp() override {
        EngineDeviceTest::SetUp();
        ASSERT_NE(device(), nullptr);
        ASSERT_NE(EffectManager::instance()->findBundle(L"Kiste"), nullptr);
        ASSERT_NE(EffectManager::instance()->findBundle(L"Wasser"), nullptr);
    }
    void TearDown() override {
        for (Texture2D* t : m_textures) {
            t->release();
        }
    }

    Texture2D* frameTarget(uint32_t size) {
        auto* t = new Texture2D();
        EXPECT_TRUE(t->create(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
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
};

std::unique_ptr<testsupport::ShippedArchive> PassFrames::s_archive;

void placeCamera(LookAtCamera& c, D3DXVECTOR3 eye, D3DXVECTOR3 at, double zNear, double zFar, double fov = 60.0) {
    c.setAspectRatio(1.0f);
    c.setFov(fov, 0.0);
    c.setNearFar(zNear, zFar);
    c.setEyePosition(eye);
    c.setLookAt(at);
}

// The nearest box along the ray: its index (or -1) and distance.
std::pair<int, float> nearest(const std::vector<const Box*>& boxes, const Ray& r) {
    std::pair<int, float> best{-1, kInf};
    for (size_t i = 0; i < boxes.size(); ++i) {
        const float t = boxes[i]->hit(r);
        if (t < best.second) {
            best = {int(i), t};
        }
    }
    return best;
}

// Compares an image with what fn answers for a point of it (x, y in pixels,
// continuous): pixels whose answer changes within radius of their centre are
// left out. Returns the count of pixels compared and of those that differ.
struct Comparison {
    size_t compared = 0;
    size_t differing = 0;
    std::string first;
};
template <class T>
Comparison compareWith(uint32_t w, uint32_t h, const std::function<T(int, int)>& got,
                       const std::function<T(float, float)>& want, float radius,
                       const std::function<bool(const T&, const T&)>& same, int shift = 0) {
    Comparison c;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            // Direct3D 9 samples a pixel at its integer coordinates.
            const float cx = float(x), cy = float(y);
            const T centre = want(cx, cy);
            bool certain = true;
            for (const auto& [dx, dy] : {std::pair{-radius, 0.f}, {radius, 0.f}, {0.f, -radius}, {0.f, radius}}) {
                if (!same(want(cx + dx, cy + dy), centre)) {
                    certain = false;
                    break;
                }
            }
            const int gx = int(x) + shift;
            if (!certain || gx < 0 || gx >= int(w)) {
                continue;
            }
            ++c.compared;
            const T g = got(gx, int(y));
            if (!same(g, centre) && c.differing++ == 0) {
                c.first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return c;
}

// Colours within a tolerance per channel.
Comparison compareColours(uint32_t w, uint32_t h, const std::function<uint32_t(int, int)>& got,
                          const std::function<uint32_t(float, float)>& want, float radius, int tolerance,
                          int shift = 0) {
    return compareWith<uint32_t>(
        w, h, got, want, radius,
        [tolerance](const uint32_t& a, const uint32_t& b) { return testsupport::near(a, b, tolerance); }, shift);
}

uint32_t scaled(uint32_t colour, float f) {
    uint32_t out = 0xFF000000;
    for (int s : {0, 8, 16}) {
        const float v = float((colour >> s) & 0xFF) * f;
        out |= uint32_t(std::lround(std::min(v, 255.0f))) << s;
    }
    return out;
}

} // namespace

// The real z-buffer pass of a manager: a panel at distance 5 on the left
// before a wall at 9. Its 16-bit target holds 0 at near and 1 at far along
// each view ray (tolerance 0.002), white where nothing is; a texture
// coordinate turns back into the world point seen there.
TEST_F(PassFrames, ZBufferPassHoldsTheLinearDepthOfTheView) {
    passtest::Scene scene;
    Box panel(L"panel", {-4, -4, 5}, {0.3f, 4, 5}, 0xFFFFFFFF, {});
    Box wall(L"wall", {-5, -5, 9}, {3, 5, 9}, 0xFFFFFFFF, {});
    scene.objects = {&panel, &wall};
    RenderManager m(64, 64);
    m.setSceneGraph(&scene);
    auto* z = dynamic_cast<RenderPassZBuffer*>(m.getZBufferPass());
    ASSERT_NE(z, nullptr) << "the manager's z-buffer pass is of its own kind";
    ASSERT_TRUE(z->isCreated());
    D3DSURFACE_DESC desc{};
    ASSERT_NE(z->getTarget(), nullptr);
    z->getTarget()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 1024u) << "quality 3 on a 1024 x 768 display";
    EXPECT_EQ(desc.Format, D3DFMT_L16);

    z->setDueRule(1, 100000000); // no redraw from the interval while the test runs
    LookAtCamera cam(L"Z");
    placeCamera(cam, {0.2f, 0.1f, 0}, {0.2f, 0.1f, 1}, 1.0, 21.0);
    D3DXVECTOR3 seen;
    ASSERT_TRUE(z->getWorldPosition(seen, cam, D3DXVECTOR2(0.25f, 0.5f), 1));
    EXPECT_NEAR(seen.z, 5.0f, 0.01f) << "the panel";
    EXPECT_NEAR(seen.x, 0.2f - std::tan(0.5236f) * 5.0f * 0.5f, 0.02f);
    ASSERT_TRUE(z->getWorldPosition(seen, cam, D3DXVECTOR2(0.75f, 0.5f), -1));
    EXPECT_NEAR(seen.z, 9.0f, 0.02f) << "the wall, from the last drawing";
    const uint32_t draws = z->getDrawCount();
    ASSERT_TRUE(z->getWorldPosition(seen, cam, D3DXVECTOR2(0.75f, 0.5f), 0));
    EXPECT_EQ(z->getDrawCount(), draws) << "an unchanged camera within the interval draws nothing new";

    Texture2D& depth = z->getDepthTexture();
    const uint32_t n = depth.getWidth();
    std::vector<float> values(size_t(n) * n);
    D3DLOCKED_RECT lr;
    ASSERT_TRUE(depth.lockRect(0, lr, RECT{0, 0, LONG(n), LONG(n)}, D3DLOCK_READONLY));
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            D3DXCOLOR c;
            depth.readLockedPixel(c, x, y);
            values[size_t(y) * n + x] = c.a;
        }
    }
    depth.unlockRect(0);
    const std::vector<const Box*> boxes{&panel, &wall};
    std::function<float(float, float)> want = [&](float x, float y) {
        const Ray r = passtest::cameraRay(cam, x, y, n, n);
        const auto [index, t] = nearest(boxes, r);
        return index < 0 ? 1.0f : std::min((t - 1.0f) / 20.0f, 1.0f);
    };
    std::function<float(int, int)> got = [&](int x, int y) { return values[size_t(y) * n + size_t(x)]; };
    std::function<bool(const float&, const float&)> same = [](const float& a, const float& b) {
        return std::fabs(a - b) <= 0.002f;
    };
    const Comparison c = compareWith<float>(n, n, got, want, 0.05f, same);
    EXPECT_GT(c.compared, size_t(n) * n * 9 / 10);
    EXPECT_EQ(c.differing, 0u) << c.first;
    EXPECT_GT(compareWith<float>(n, n, got, want, 0.05f, same, 1).differing, 0u)
        << "a shifted depth image must not pass";
}

// "ZBUFFER" focal data measures through the z-buffer pass of the manager the
// engine builds (through its factory hook, as the program does): the four
// samples of the ring land on the panel 5 ahead. Once that manager is gone,
// samples count no more.
TEST_F(PassFrames, ZBufferFocalDataMeasuresTheDepthUnderTheRing) {
    passtest::Scene scene;
    Box panel(L"panel", {-4, -4, 5}, {4, 4, 5}, 0xFFFFFFFF, {});
    scene.objects = {&panel};
    EngineServiceHooks hooks;
    installRenderServices(hooks);
    RenderManager* m = hooks.createRenderManager(-1, -1);
    ASSERT_NE(m, nullptr);
    hooks.setSceneGraph(*m, &scene);
    LookAtCamera cam(L"F");
    placeCamera(cam, {0, 0, 0}, {0, 0, 1}, 1.0, 21.0);
    Camera::FocalSettings focal;
    focal.calcType = FDCT_ZBUFFER;
    focal.calcDistance = true;
    focal.samples = 4;
    focal.rings = 1;
    focal.angle = 20.0f;
    cam.setFocalSettings(focal);
    cam.calcFocalDistance();
    EXPECT_EQ(cam.getFocalHits(), 4u);
    // The samples lie 20/60/2 of the image from the centre: at that slant the panel is this far.
    const float r = 20.0f / 60.0f * 0.5f * 2.0f * std::tan(0.5236f);
    EXPECT_NEAR(cam.getFocalTarget(), 5.0f * std::sqrt(1.0f + r * r), 0.03f);
    ASSERT_NE(dynamic_cast<RenderPassZBuffer*>(m->getZBufferPass()), nullptr);
    hooks.deleteRenderManager(m);
    cam.calcFocalDistance();
    EXPECT_EQ(cam.getFocalHits(), 0u);
    EXPECT_FLOAT_EQ(cam.getFocalTarget(), 21.0f) << "no depth: the far plane";
}

namespace {

// A ground under a plate that floats above it, lit by a sun from the side:
// the shadow pass draws the ground and darkens it where the plate stands
// between it and the light camera (placed LIGHTDIST along the sun from the eye).
struct ShadowScene {
    explicit ShadowScene(const D3DXVECTOR3& sun)
        : ground(L"ground", {-4, 0, 0}, {4, 0, 8}, 0xFFC8B496, {L"RECEIVE"}),
          plate(L"plate", {-1, 1.5f, 2.5f}, {1, 1.6f, 4.5f}, 0xFF3060A0, {L"CAST"}) {
        D3DXVec3Normalize(&scene.sun.direction, &sun);
        ground.lightDir = scene.sun.direction;
        ground.ambientLight = 0.3f;
        ground.diffuseLight = 0.7f;
        scene.objects = {&ground, &plate};
    }
    passtest::Scene scene;
    Box ground;
    Box plate;
};

std::unique_ptr<RenderManager> shadowManager(const std::wstring& splits, passtest::Scene& scene) {
    auto m = std::make_unique<RenderManager>(128, 128);
    XMLNode root = testsupport::parse(
        L"<RENDERPASSES><RENDERPASS NAME=\"S\" TYPE=\"SHADOW\" SHADOW_QUALITY=\"LOW\">"
        L"<PSSM LIGHTDIST=\"30\" ZMIN_OFFSET=\"5\" LIGHT_FOV=\"40\" SPLITS=\"" +
        splits +
        L"\" LAMBDA=\"0.5\"/></RENDERPASS>"
        L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF203040\" USE_ALPHA=\"0\"/>"
        L"<ACTIVE_RENDERPASSES>\"|S|\"</ACTIVE_RENDERPASSES></RENDERPASSES>");
    m->load(root);
    m->setSceneGraph(&scene);
    return m;
}

} // namespace

// The ground lit where the light reaches it and in ambient light only where
// the plate stands before the light (a shadow-map texel of the edge is left
// to the map: radius 0.75 pixel; colours within 3). One split and four give
// the same image: the slabs meet without a seam.
TEST_F(PassFrames, ShadowPassDarkensTheGroundWhereTheOccluderStands) {
    const D3DXVECTOR3 sunDir(0.35f, 1.0f, -0.25f);
    for (const wchar_t* splits : {L"1", L"4"}) {
        ShadowScene s(sunDir);
        auto m = shadowManager(splits, s.scene);
        auto* pass = dynamic_cast<RenderPassShadow*>(m->findRenderPass(L"S"));
        ASSERT_NE(pass, nullptr);
        ASSERT_TRUE(pass->isCreated());
        D3DSURFACE_DESC desc{};
        pass->getShadowTexture()->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 1024u) << "LOW gives 1024";
        EXPECT_EQ(desc.Format, D3DFMT_R32F);
        LookAtCamera cam(L"S");
        placeCamera(cam, {0.3f, 5, -2.5f}, {0, 0, 4}, 1.0, 20.0);
        const testsupport::Image img = frame(*m, cam, frameTarget(128));
        ASSERT_EQ(img.width, 128u);
        double zn = 0, zf = 0;
        cam.getNearFar(zn, zf);
        EXPECT_EQ(zn, 1.0);
        EXPECT_EQ(zf, 20.0) << "the camera's range is back after the splits";

        D3DXVECTOR3 eye;
        cam.getEyePosition(eye);
        const D3DXVECTOR3 light = eye + 30.0f * s.scene.sun.direction;
        const uint32_t lit = scaled(0xFFC8B496, 0.3f + 0.7f * s.scene.sun.direction.y);
        const uint32_t dark = scaled(0xFFC8B496, 0.3f);
        std::function<uint32_t(float, float)> want = [&](float x, float y) -> uint32_t {
            const Ray r = passtest::cameraRay(cam, x, y, 128, 128);
            const float t = s.ground.hit(r);
            if (t == kInf) {
                return 0xFF203040;
            }
            const D3DXVECTOR3 p = r.origin + t * r.dir;
            D3DXVECTOR3 toLight = light - p;
            const float distance = D3DXVec3Length(&toLight);
            D3DXVec3Normalize(&toLight, &toLight);
            return s.plate.hit(Ray{p, toLight}) < distance ? dark : lit;
        };
        std::function<uint32_t(int, int)> got = [&](int x, int y) { return img.at(x, y); };
        const Comparison c = compareColours(128, 128, got, want, 0.75f, 3);
        size_t shadowed = 0;
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                shadowed += want(float(x), float(y)) == dark;
            }
        }
        EXPECT_GT(shadowed, 200u) << "the scene has a shadow to find";
        EXPECT_EQ(c.differing, 0u) << "splits " << splits << " " << c.first;
        EXPECT_GT(compareColours(128, 128, got, want, 0.75f, 3, 1).differing, 0u) << "a shifted frame must not pass";
        if (c.differing != 0) {
            testsupport::saveFailedFrame(img, "shadow-pass");
            testsupport::Image ref = img;
            for (int y = 0; y < 128; ++y) {
                for (int x = 0; x < 128; ++x) {
                    ref.px[size_t(y) * 128 + size_t(x)] = want(float(x), float(y));
                }
            }
            testsupport::saveFailedFrame(ref, "shadow-pass-want");
        }
    }
}

// Without a sun, at quality 0 or with no split the receivers are drawn
// plainly with the diffuse technique; the pass's technique reads shadow again.
TEST_F(PassFrames, ShadowPassWithoutMapsDrawsPlainly) {
    ShadowScene s(D3DXVECTOR3(0.35f, 1.0f, -0.25f));
    auto m = shadowManager(L"0", s.scene);
    auto* pass = dynamic_cast<RenderPassShadow*>(m->findRenderPass(L"S"));
    ASSERT_NE(pass, nullptr);
    LookAtCamera cam(L"S");
    placeCamera(cam, {0.3f, 5, -2.5f}, {0, 0, 4}, 1.0, 20.0);
    const testsupport::Image img = frame(*m, cam, frameTarget(128));
    const uint32_t lit = scaled(0xFFC8B496, 0.3f + 0.7f * s.scene.sun.direction.y);
    EXPECT_TRUE(testsupport::pixelNear(img, 64, 100, lit, 3)) << "no shadow anywhere";
    EXPECT_EQ(pass->getTechnique(), int32_t(T_SHADOW));
    m->setShadowQuality(kQualityOff);
    EXPECT_EQ(pass->getQuality(), 0) << "the manager's shadow quality reaches the pass";
    EXPECT_EQ(pass->getShadowTexture(), nullptr);
    m->setShadowQuality(kQualityMedium);
    ASSERT_NE(pass->getShadowTexture(), nullptr);
    D3DSURFACE_DESC desc{};
    pass->getShadowTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 2048u);
}

// Split counts from the file stay within 0..4; the split shadow-map pass
// draws one map per surface it was given and hands back one light matrix and
// split distances near to far; fewer surfaces than splits shrink the count.
TEST_F(PassFrames, SplitShadowMapPassDrawsOneMapPerSurface) {
    struct Case {
        const wchar_t* splits;
        int32_t want;
    };
    for (const Case& c : {Case{L"-3", 0}, Case{L"9", 4}, Case{L"3", 3}}) {
        XMLNode node = testsupport::parse(std::wstring(L"<RENDERPASS NAME=\"P\" TYPE=\"SHADOW_MAP\"><PSSM SPLITS=\"") +
                                          c.splits + L"\"/></RENDERPASS>");
        std::unique_ptr<RenderPass, void (*)(RenderPass*)> p(RenderManager::createRenderPass(node, nullptr),
                                                              [](RenderPass* q) { q->release(); });
        auto* pssm = dynamic_cast<RenderPassPSSMShadowMap*>(p.get());
        ASSERT_NE(pssm, nullptr);
        EXPECT_EQ(pssm->getSplits(), c.want) << c.splits;
    }
    ShadowScene s(D3DXVECTOR3(0.35f, 1.0f, -0.25f));
    s.plate.m_passes = {L"P", L"CAST"};
    XMLNode node = testsupport::parse(L"<RENDERPASS NAME=\"P\" TYPE=\"SHADOW_MAP\"><PSSM LIGHTDIST=\"30\" "
                                      L"ZMIN_OFFSET=\"5\" SPLITS=\"3\" LAMBDA=\"0.5\"/></RENDERPASS>");
    auto* pssm = dynamic_cast<RenderPassPSSMShadowMap*>(RenderManager::createRenderPass(node, nullptr));
    ASSERT_NE(pssm, nullptr);
    std::vector<Texture2D*> maps;
    std::vector<IDirect3DSurface9*> surfaces;
    for (int i = 0; i < 2; ++i) {
        auto* t = new Texture2D();
        ASSERT_TRUE(t->create(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT));
        m_textures.push_back(t);
        IDirect3DSurface9* surface = nullptr;
        t->getD3DTexture2D()->GetSurfaceLevel(0, &surface);
        device()->ColorFill(surface, nullptr, 0xFF000000);
        surfaces.push_back(surface);
    }
    pssm->setSceneGraph(&s.scene);
    pssm->activate();
    pssm->setSplits(3);
    pssm->setShadowMaps(surfaces);
    pssm->setSize(256);
    pssm->setLambda(0.5f);
    pssm->setLightDirection(-s.scene.sun.direction);
    LookAtCamera cam(L"P");
    placeCamera(cam, {0.3f, 5, -2.5f}, {0, 0, 4}, 1.0, 20.0);
    device()->BeginScene();
    pssm->render(&cam);
    device()->EndScene();
    EXPECT_EQ(pssm->getSplits(), 2) << "two surfaces, two splits";
    std::vector<D3DXMATRIX> matrices;
    pssm->getLightMatrices(matrices);
    EXPECT_EQ(matrices.size(), 2u);
    std::vector<float> d;
    pssm->getSplitDistances(d);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    EXPECT_FLOAT_EQ(d[2], 20.0f);
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const testsupport::Image map = testsupport::readSurface(device(), surfaces[i]);
        // Cleared to the far value in the corner, nearer where the plate is.
        ASSERT_FALSE(map.px.empty());
        const uint32_t corner = map.px[0];
        const size_t drawn = size_t(std::count_if(map.px.begin(), map.px.end(), [&](uint32_t v) {
            return (v & 0x00FF0000) < (corner & 0x00FF0000);
        }));
        EXPECT_EQ(corner & 0x00FF0000, 0x00FF0000u) << "map " << i << " was cleared to the far value";
        EXPECT_GT(drawn, 0u) << "map " << i << " holds the plate";
        surfaces[i]->Release();
    }
    pssm->deactivate();
    pssm->release();
}

namespace {

// Six walls around the origin, each of its own colour, each with a marker
// off its middle, so a face drawn into the wrong place, mirrored or turned shows.
struct CubeScene {
    CubeScene() {
        const uint32_t wallColours[6] = {0xFFD03030, 0xFF30D030, 0xFF3030D0, 0xFFD0D030, 0xFF30D0D0, 0xFFD030D0};
        for (int axis = 0; axis < 3; ++axis) {
            for (int sign = 0; sign < 2; ++sign) {
                const float s = sign == 0 ? 1.0f : -1.0f;
                D3DXVECTOR3 lo(-6, -6, -6), hi(6, 6, 6);
                (&lo.x)[axis] = (&hi.x)[axis] = 5.0f * s;
                walls.push_back(std::make_unique<Box>(L"wall", lo, hi, wallColours[axis * 2 + sign],
                                                      std::vector<std::wstring>{L"C"}));
                D3DXVECTOR3 mlo, mhi;
                (&mlo.x)[axis] = (&mhi.x)[axis] = 4.9f * s;
                (&mlo.x)[(axis + 1) % 3] = 1.0f;
                (&mhi.x)[(axis + 1) % 3] = 3.0f;
                (&mlo.x)[(axis + 2) % 3] = 1.0f;
                (&mhi.x)[(axis + 2) % 3] = 2.0f;
                walls.push_back(std::make_unique<Box>(L"marker", mlo, mhi, 0xFFFFFFFF, std::vector<std::wstring>{L"C"}));
            }
        }
        for (auto& w : walls) {
            scene.objects.push_back(w.get());
            boxes.push_back(w.get());
        }
    }
    // The colour seen from the origin along a direction.
    uint32_t seen(const D3DXVECTOR3& direction) const {
        Ray r{D3DXVECTOR3(0, 0, 0), direction};
        D3DXVec3Normalize(&r.dir, &r.dir);
        const auto [index, t] = nearest(boxes, r);
        return index < 0 ? 0xFF000000 : boxes[size_t(index)]->m_colour;
    }
    std::vector<std::unique_ptr<Box>> walls;
    std::vector<const Box*> boxes;
    passtest::Scene scene;
};

// The direction through a point of a cube face, as Direct3D lays the faces out.
D3DXVECTOR3 cubeDirection(int face, float x, float y, float edge) {
    const float s = x / edge * 2.0f - 1.0f, t = y / edge * 2.0f - 1.0f;
    switch (face) {
    case 0: return D3DXVECTOR3(1, -t, -s);
    case 1: return D3DXVECTOR3(-1, -t, s);
    case 2: return D3DXVECTOR3(s, 1, t);
    case 3: return D3DXVECTOR3(s, -1, -t);
    case 4: return D3DXVECTOR3(s, -t, 1);
    default: return D3DXVECTOR3(-s, -t, -1);
    }
}

} // namespace

// Every face of the cube texture shows what lies in its direction from the
// centre (colours within 2, radius 0.05 pixel); a face swapped with another
// or turned fails, and so does a face moved by a pixel.
TEST_F(PassFrames, CubeMapPassDrawsTheSixFaces) {
    CubeScene s;
    constexpr uint32_t kEdge = 64;
    auto* cube = new TextureCube();
    ASSERT_TRUE(cube->create(kEdge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
    XMLNode node = testsupport::parse(L"<RENDERPASS NAME=\"C\" TYPE=\"CUBE_MAP\" Z_MIN=\"0.5\" Z_MAX=\"30\" "
                                      L"USE_POSITION=\"POS\"><CLEAR_PARAMS CLEAR=\"COLOR ZBUFFER\" "
                                      L"CLEAR_COLOR=\"FF000000\"/></RENDERPASS>");
    auto* pass = dynamic_cast<RenderPassCubeMap*>(RenderManager::createRenderPass(node, nullptr));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->getClearFlags(), DWORD(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    pass->setSceneGraph(&s.scene);
    pass->activate();
    pass->setCubeTexture(cube);
    pass->setPosition(D3DXVECTOR3(0, 0, 0), true);
    ASSERT_TRUE(pass->isCreated());
    LookAtCamera frameCamera(L"frame");
    placeCamera(frameCamera, {0, 0, -1}, {0, 0, 0}, 0.5, 30.0);
    device()->BeginScene();
    pass->render(&frameCamera);
    device()->EndScene();
    for (int face = 0; face < 6; ++face) {
        IDirect3DSurface9* surface = nullptr;
        cube->getD3DCubeTexture()->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, &surface);
        ASSERT_NE(surface, nullptr);
        const testsupport::Image img = testsupport::readSurface(device(), surface);
        surface->Release();
        ASSERT_EQ(img.width, kEdge);
        std::function<uint32_t(int, int)> got = [&](int x, int y) { return img.at(x, y); };
        std::function<uint32_t(float, float)> want = [&](float x, float y) {
            return s.seen(cubeDirection(face, x, y, float(kEdge)));
        };
        const Comparison c = compareColours(kEdge, kEdge, got, want, 0.05f, 2);
        EXPECT_GT(c.compared, kEdge * kEdge * 3 / 4);
        EXPECT_EQ(c.differing, 0u) << "face " << face << " " << c.first;
        if (c.differing != 0) {
            testsupport::saveFailedFrame(img, "cube-face-" + std::to_string(face));
        }
        EXPECT_GT(compareColours(kEdge, kEdge, got, want, 0.05f, 2, 1).differing, 0u) << "face " << face;
        const int other = face ^ 1;
        std::function<uint32_t(float, float)> swapped = [&](float x, float y) {
            return s.seen(cubeDirection(other, x, y, float(kEdge)));
        };
        EXPECT_GT(compareColours(kEdge, kEdge, got, swapped, 0.05f, 2).differing, 0u) << "face " << face;
        std::function<uint32_t(float, float)> flipped = [&](float x, float y) {
            return s.seen(cubeDirection(face, float(kEdge) - x, y, float(kEdge)));
        };
        EXPECT_GT(compareColours(kEdge, kEdge, got, flipped, 0.05f, 2).differing, 0u) << "face " << face;
    }
    pass->deactivate();
    pass->release();
    cube->release();
}

// A cube pass that names itself, or two that name each other, leave those
// names out with a log line instead of drawing themselves without end.
TEST_F(PassFrames, CubeMapPassesRefuseThemselvesAsSubPasses) {
    RenderManager m(32, 32);
    XMLNode root = testsupport::parse(
        L"<RENDERPASSES>"
        L"<RENDERPASS NAME=\"Plain\"/>"
        L"<RENDERPASS NAME=\"A\" TYPE=\"CUBE_MAP\"><RENDERPASSES>\"|A|\" \"|Plain|\"</RENDERPASSES></RENDERPASS>"
        L"<RENDERPASS NAME=\"B\" TYPE=\"CUBE_MAP\"><RENDERPASSES>\"|C|\"</RENDERPASSES></RENDERPASS>"
        L"<RENDERPASS NAME=\"C\" TYPE=\"CUBE_MAP\"><RENDERPASSES>\"|B|\" \"|Plain|\"</RENDERPASSES></RENDERPASS>"
        L"</RENDERPASSES>");
    m.load(root);
    passtest::Scene scene;
    m.setSceneGraph(&scene);
    auto* a = dynamic_cast<RenderPassCubeMap*>(m.findRenderPass(L"A"));
    auto* b = dynamic_cast<RenderPassCubeMap*>(m.findRenderPass(L"B"));
    auto* c = dynamic_cast<RenderPassCubeMap*>(m.findRenderPass(L"C"));
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(a->getSubPasses().size(), 1u);
    EXPECT_EQ(a->getSubPasses()[0], m.findRenderPass(L"Plain"));
    EXPECT_TRUE(b->getSubPasses().empty()) << "C leads back to B";
    ASSERT_EQ(c->getSubPasses().size(), 1u) << "B leads back to C";
    EXPECT_EQ(c->getSubPasses()[0], m.findRenderPass(L"Plain"));
}

namespace {

using Mirror = passtest::SurfaceOf<ReflektionObjekt>;
using Water = passtest::SurfaceOf<WaterObjekt>;

// A red block standing on a mirror at height 0 and a green one below it,
// which only the mirror and the water pass's views below the surface are
// asked to draw.
template <class Surface>
struct MirrorScene {
    explicit MirrorScene(const std::wstring& surfacePass)
        : surface(L"surface", -4, 4, 0, 8, 0.0f, {surfacePass}),
          block(L"block", {-1, 0.2f, 4}, {1, 2, 4.5f}, 0xFFD02020,
                {L"Szene", L"REFLECTION", L"REFRACTION", L"DEPTH"}),
          below(L"below", {-3, -2, 2}, {-1.5f, -0.3f, 3}, 0xFF20C040, {L"REFLECTION", L"REFRACTION", L"DEPTH"}) {
        scene.objects = {&surface, &block, &below};
    }
    // The depth view where a ray from the eye meets the green block: the
    // share of the surface's greatest depth it runs below the water, or -1
    // where it meets nothing below.
    float depthSeen(const Ray& r) {
        const float t = below.hit(r);
        if (t == kInf) {
            return -1.0f;
        }
        const D3DXVECTOR3 p = r.origin + t * r.dir;
        const float h = surface.m_lo.y;
        const float path = t * (h - p.y) / (r.origin.y - p.y);
        return std::clamp(path / surface.getMaxRefractDepth(), 0.0f, 1.0f);
    }
    // The water frame: the mirror image, mixed with the green block where
    // the ray reaches it through the water, the more the shallower (the
    // depth view holds the share in eight bits).
    uint32_t waterColour(const Ray& r) {
        const uint32_t mirrored = frameColour(r);
        const float tSurface = surface.hit(r);
        if (tSurface == kInf || block.hit(r) < tSurface) {
            return mirrored;
        }
        const float depth = depthSeen(r);
        if (depth < 0.0f) {
            return mirrored;
        }
        const float clarity = 1.0f - float(std::lround(depth * 255.0f)) / 255.0f;
        uint32_t out = 0xFF000000;
        for (int shift : {0, 8, 16}) {
            const float a = float((mirrored >> shift) & 0xFF), b = float((below.m_colour >> shift) & 0xFF);
            out |= uint32_t(std::lround(a + (b - a) * clarity)) << shift;
        }
        return out;
    }
    // The frame: the block where the eye sees it; on the surface what the
    // ray mirrored there meets above the plane (white where the mirror
    // image is empty); the clear colour elsewhere.
    uint32_t frameColour(const Ray& r) const {
        const float tBlock = block.hit(r), tSurface = surface.hit(r);
        if (tBlock < tSurface && tBlock != kInf) {
            return block.m_colour;
        }
        if (tSurface == kInf) {
            return 0xFF000000;
        }
        const D3DXVECTOR3 p = r.origin + tSurface * r.dir;
        const Ray mirrored{p, D3DXVECTOR3(r.dir.x, -r.dir.y, r.dir.z)};
        return block.hit(mirrored) != kInf ? block.m_colour : 0xFFFFFFFF;
    }
    passtest::Scene scene;
    Surface surface;
    Box block;
    Box below;
};

std::unique_ptr<RenderManager> mirrorManager(const std::wstring& passBlock, passtest::Scene& scene,
                                             const std::wstring& moreActive = L"") {
    auto m = std::make_unique<RenderManager>(128, 128);
    XMLNode root = testsupport::parse(L"<RENDERPASSES>" + passBlock +
                                      L"<RENDERPASS NAME=\"Szene\"/>"
                                      L"<FORWARD_RENDERING ENABLE=\"1\" CLEAR_COLOR=\"FF000000\" USE_ALPHA=\"0\"/>"
                                      L"<ACTIVE_RENDERPASSES>\"|Szene|\" \"|M|\"" + moreActive +
                                      L"</ACTIVE_RENDERPASSES></RENDERPASSES>");
    m->load(root);
    m->setSceneGraph(&scene);
    return m;
}

void placeMirrorCamera(LookAtCamera& cam) {
    placeCamera(cam, {0.4f, 2.5f, -3}, {0, 0.3f, 4}, 1.0, 30.0);
}

} // namespace

// The mirror shows the block upside down below its foot and not the green
// block under the plane (clipped away); a plane on the wrong side, or an
// image shifted by a pixel, fails. The mirror image has 256 texels for
// 128 pixels: radius 0.75 pixel; colours within 3.
TEST_F(PassFrames, ReflectionPassMirrorsTheSceneAtItsPlane) {
    MirrorScene<Mirror> s(L"COMPOSE");
    auto m = mirrorManager(L"<RENDERPASS NAME=\"M\" TYPE=\"REFLECTION\" QUALITY=\"LOW\"/>", s.scene);
    auto* pass = dynamic_cast<RenderPassReflection*>(m->findRenderPass(L"M"));
    ASSERT_NE(pass, nullptr);
    ASSERT_TRUE(pass->isCreated());
    ASSERT_NE(pass->getReflectionTexture(), nullptr);
    D3DSURFACE_DESC desc{};
    pass->getReflectionTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 256u) << "LOW on a 1024 x 768 display";
    EXPECT_EQ(pass->getMirrorPass().getActiveCount(), 1);
    LookAtCamera cam(L"M");
    placeMirrorCamera(cam);
    const testsupport::Image img = frame(*m, cam, frameTarget(128));
    std::function<uint32_t(int, int)> got = [&](int x, int y) { return img.at(x, y); };
    std::function<uint32_t(float, float)> want = [&](float x, float y) {
        return s.frameColour(passtest::cameraRay(cam, x, y, 128, 128));
    };
    const Comparison c = compareColours(128, 128, got, want, 0.75f, 3);
    EXPECT_GT(c.compared, 128u * 128u * 3 / 4);
    EXPECT_EQ(c.differing, 0u) << c.first;
    if (c.differing != 0) {
        testsupport::saveFailedFrame(img, "reflection-pass");
    }
    EXPECT_GT(compareColours(128, 128, got, want, 0.75f, 3, 1).differing, 0u) << "a shifted frame must not pass";
    // With the plane on the other side the image would hold the green block and not the red one.
    std::function<uint32_t(float, float)> wrongSide = [&](float x, float y) {
        const Ray r = passtest::cameraRay(cam, x, y, 128, 128);
        const uint32_t right = s.frameColour(r);
        if (right == 0xFFFFFFFF || right == s.block.m_colour) {
            const float t = s.surface.hit(r);
            if (t != kInf && t < s.block.hit(r)) {
                const D3DXVECTOR3 p = r.origin + t * r.dir;
                return s.below.hit(Ray{p, r.dir}) != kInf ? s.below.m_colour : 0xFFFFFFFF;
            }
        }
        return right;
    };
    EXPECT_GT(compareColours(128, 128, got, wrongSide, 0.75f, 3).differing, 0u);
    m->setWaterQuality(kQualityOff);
    EXPECT_EQ(pass->getReflectionTexture(), nullptr) << "the manager's water quality reaches the pass";
    m->setWaterQuality(kQualityMedium);
    ASSERT_NE(pass->getReflectionTexture(), nullptr);
    pass->getReflectionTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 512u);
}

// The water pass at HIGH: the refraction view shows the green block below
// the plane and not the red one above it (clipped); the depth view holds,
// where the green block is, how far the view ray runs under the water (a
// share of the greatest depth, in red) and white elsewhere; the frame
// mirrors as the reflection pass does and shows the green block through
// the water by that depth. Each against a ray cast (views: radius 0.05
// pixel of their own 1024-texel image; colours within 3, depth within 2 of
// 255).
TEST_F(PassFrames, WaterPassDrawsItsViewsAndComposes) {
    MirrorScene<Water> s(L"WATER");
    auto m = mirrorManager(L"<RENDERPASS NAME=\"M\" TYPE=\"WATER\" QUALITY=\"HIGH\"/>", s.scene);
    auto* pass = dynamic_cast<RenderPassWater*>(m->findRenderPass(L"M"));
    ASSERT_NE(pass, nullptr);
    ASSERT_TRUE(pass->isCreated());
    ASSERT_TRUE(pass->getReflectionTexture() && pass->getRefractionTexture() && pass->getDepthTexture());
    LookAtCamera cam(L"W");
    placeMirrorCamera(cam);
    const testsupport::Image img = frame(*m, cam, frameTarget(128));
    std::function<uint32_t(int, int)> got = [&](int x, int y) { return img.at(x, y); };
    std::function<uint32_t(float, float)> want = [&](float x, float y) {
        return s.waterColour(passtest::cameraRay(cam, x, y, 128, 128));
    };
    const Comparison c = compareColours(128, 128, got, want, 0.75f, 3);
    EXPECT_EQ(c.differing, 0u) << c.first;
    if (c.differing != 0) {
        testsupport::saveFailedFrame(img, "water-pass");
    }
    // The green block shows through the water, and a compose of the mirror
    // image alone does not pass.
    size_t through = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            through += s.depthSeen(passtest::cameraRay(cam, float(x), float(y), 128, 128)) >= 0.0f;
        }
    }
    EXPECT_GT(through, 100u) << "the scene has water to look through";
    std::function<uint32_t(float, float)> mirrorOnly = [&](float x, float y) {
        return s.frameColour(passtest::cameraRay(cam, x, y, 128, 128));
    };
    EXPECT_GT(compareColours(128, 128, got, mirrorOnly, 0.75f, 3).differing, 100u);
    EXPECT_GT(compareColours(128, 128, got, want, 0.75f, 3, 1).differing, 0u) << "a shifted frame must not pass";

    IDirect3DSurface9* depthSurface = nullptr;
    pass->getDepthTexture()->GetSurfaceLevel(0, &depthSurface);
    const testsupport::Image depth = testsupport::readSurface(device(), depthSurface);
    depthSurface->Release();
    ASSERT_EQ(depth.width, 1024u);
    // Every fourth row (the rows between add time, not faults).
    std::function<uint32_t(int, int)> gotDepth = [&](int x, int y) { return depth.at(x, y * 4) | 0xFF000000u; };
    std::function<uint32_t(float, float)> wantDepth = [&](float x, float y) {
        const float d = s.depthSeen(passtest::cameraRay(cam, x, y * 4.0f, 1024, 1024));
        return d < 0.0f ? 0xFFFFFFFFu : 0xFF00FF00u | uint32_t(std::lround(d * 255.0f)) << 16;
    };
    const Comparison depthView = compareColours(1024, 256, gotDepth, wantDepth, 0.05f, 2);
    EXPECT_GT(depthView.compared, 1024u * 256u * 3 / 4);
    EXPECT_EQ(depthView.differing, 0u) << depthView.first;
    if (depthView.differing != 0) {
        testsupport::saveFailedFrame(depth, "water-depth");
    }
    EXPECT_GT(compareColours(1024, 256, gotDepth, wantDepth, 0.05f, 2, 1).differing, 0u);

    IDirect3DSurface9* surface = nullptr;
    pass->getRefractionTexture()->GetSurfaceLevel(0, &surface);
    const testsupport::Image refraction = testsupport::readSurface(device(), surface);
    surface->Release();
    const uint32_t n = refraction.width;
    ASSERT_EQ(n, 1024u);
    std::function<uint32_t(int, int)> gotRefraction = [&](int x, int y) { return refraction.at(x, y); };
    std::function<uint32_t(float, float)> wantRefraction = [&](float x, float y) {
        const Ray r = passtest::cameraRay(cam, x, y, n, n);
        return s.below.hit(r) != kInf ? s.below.m_colour : 0xFFFFFFFF;
    };
    const Comparison below = compareColours(n, n, gotRefraction, wantRefraction, 0.05f, 3);
    EXPECT_EQ(below.differing, 0u) << below.first;
    if (below.differing != 0) {
        testsupport::saveFailedFrame(refraction, "water-refraction");
    }
    EXPECT_GT(compareColours(n, n, gotRefraction, wantRefraction, 0.05f, 3, 1).differing, 0u);
    m->setWaterQuality(kQualityLow);
    ASSERT_NE(pass->getReflectionTexture(), nullptr) << "the manager's water quality reaches the pass";
    D3DSURFACE_DESC desc{};
    pass->getReflectionTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 256u);
}

// A device reset releases every pass target before the device resets (or the
// reset would fail on what is left in the default pool) and makes them again
// after it; so does a new back-buffer size. The next frame is the one before.
TEST_F(PassFrames, ResetAndResizeRebuildEveryPassTarget) {
    MirrorScene<Water> s(L"WATER");
    Box plate(L"plate", {-1, 1.5f, 2.5f}, {1, 1.6f, 4.5f}, 0xFF3060A0, {L"CAST"});
    s.surface.m_passes.push_back(L"RECEIVE");
    s.scene.objects.push_back(&plate);
    s.scene.sun.direction = D3DXVECTOR3(0.3f, 0.9f, -0.2f);
    auto m = mirrorManager(L"<RENDERPASS NAME=\"M\" TYPE=\"WATER\" QUALITY=\"LOW\"/>"
                           L"<RENDERPASS NAME=\"R\" TYPE=\"REFLECTION\" QUALITY=\"LOW\"/>"
                           L"<RENDERPASS NAME=\"S\" TYPE=\"SHADOW\" SHADOW_QUALITY=\"LOW\"><PSSM LIGHTDIST=\"30\" "
                           L"ZMIN_OFFSET=\"5\" SPLITS=\"2\"/></RENDERPASS>"
                           L"<RENDERPASS NAME=\"T\" TYPE=\"TO_TEXTURE\" SIZE_TEXTURE=\"300 200\"/>",
                           s.scene, L" \"|S|\" \"|R|\" \"|T|\"");
    auto* water = dynamic_cast<RenderPassWater*>(m->findRenderPass(L"M"));
    auto* reflection = dynamic_cast<RenderPassReflection*>(m->findRenderPass(L"R"));
    auto* shadow = dynamic_cast<RenderPassShadow*>(m->findRenderPass(L"S"));
    auto* toTexture = dynamic_cast<RenderPassToTexture*>(m->findRenderPass(L"T"));
    auto* zbuffer = dynamic_cast<RenderPassZBuffer*>(m->getZBufferPass());
    ASSERT_TRUE(water && reflection && shadow && toTexture && zbuffer);
    D3DSURFACE_DESC desc{};
    ASSERT_NE(toTexture->getTexture(), nullptr);
    toTexture->getTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 512u);
    EXPECT_EQ(desc.Height, 256u);
    EXPECT_EQ(toTexture->getViewport().Width, 300u) << "the viewport keeps the size asked for";
    EXPECT_EQ(toTexture->getViewport().Height, 200u);

    LookAtCamera cam(L"R");
    placeMirrorCamera(cam);
    Texture2D* into = frameTarget(128);
    const testsupport::Image before = frame(*m, cam, into);
    auto targetsThere = [&]() {
        return water->isCreated() && water->getReflectionTexture() && reflection->isCreated() &&
               reflection->getReflectionTexture() && shadow->isCreated() && shadow->getShadowTexture() &&
               toTexture->isCreated() && toTexture->getTexture() && zbuffer->isCreated() && zbuffer->getTarget();
    };
    ASSERT_TRUE(targetsThere());

    D3DInterface* d3d = D3DInterface::getInstance();
    const uint64_t resets = device()->stats().resets;
    d3d->resetDevice(*d3d->getPresentParams());
    EXPECT_EQ(device()->stats().resets, resets + 1) << "no pass target blocked the reset";
    EXPECT_TRUE(targetsThere()) << "made again after the reset";
    into = frameTarget(128);
    EXPECT_TRUE(testsupport::imagesNear(frame(*m, cam, into), before, 1, "pass-frame-after-reset"));

    D3DPRESENT_PARAMETERS resized = *d3d->getPresentParams();
    const D3DPRESENT_PARAMETERS original = resized;
    resized.BackBufferWidth = 320;
    resized.BackBufferHeight = 240;
    d3d->resetDevice(resized);
    EXPECT_EQ(device()->stats().resets, resets + 2);
    EXPECT_TRUE(targetsThere()) << "made again after the resize";
    into = frameTarget(128);
    EXPECT_TRUE(testsupport::imagesNear(frame(*m, cam, into), before, 1, "pass-frame-after-resize"));
    d3d->resetDevice(original);
    EXPECT_EQ(device()->stats().resets, resets + 3);

    // An inactive pass has no targets after a reset; it makes them on its next activation.
    m->getForwardRenderer().removePass(toTexture, 0);
    m->getForwardRenderer().removePass(toTexture, 1);
    EXPECT_EQ(toTexture->getTexture(), nullptr);
    d3d->resetDevice(*d3d->getPresentParams());
    EXPECT_EQ(toTexture->getTexture(), nullptr);
    toTexture->activate();
    EXPECT_NE(toTexture->getTexture(), nullptr);
    toTexture->deactivate();
}
