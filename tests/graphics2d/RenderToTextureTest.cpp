/*
 * Checks the life of an off-screen render target: created on request, drawn into, lost and
 * rebuilt. A target is made with its signals already connected to a listener, which counts
 * creations and render calls and clears the target when asked to draw. Nothing exists on the
 * device until recreate() has run, and before that drawing is refused. The tests then read the
 * target's pixels and the back buffer to see where drawing went.
 */
#include "SpriteTestUtil.h"

#include "graphics2d/D3DXSprite.h"
#include "graphics2d/RenderToTexture.h"

#include <memory>

using namespace Ostrel;
using spritetest::device;
using spritetest::Image;

namespace {

// Stands in for the owner of a target. The clear colour can be changed between renders, so a test
// can tell a new picture from an old one.
struct TargetListener : sigslot::has_slots {
    int created = 0;
    int rendered = 0;
    D3DCOLOR clearColour = 0xFF204060;
    void onCreated(RenderToTexture*) { ++created; }
    void onRender(RenderToTexture*) {
        ++rendered;
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.f, 0);
    }
};

class RenderToTextureTest : public ::testing::Test {
protected:
    void SetUp() override { textest::startDevice(); }

    // The signals are connected before recreate() is called, so the first creation is counted too.
    // The caller still has to call recreate() before the target can be used.
    std::unique_ptr<RenderToTexture> make(const RECT& r, D3DFORMAT format = D3DFMT_A8R8G8B8,
                                          D3DFORMAT depthFormat = D3DFMT_D24S8, bool depth = false) {
        auto t = std::make_unique<RenderToTexture>(r, format, depthFormat, depth);
        t->sigCreated.connect(&m_listener, &TargetListener::onCreated);
        t->sigRender.connect(&m_listener, &TargetListener::onRender);
        return t;
    }

    // Needs a target that has its surface; after a loss getSurfaceRef() gives null.
    static Image readTarget(RenderToTexture& t) { return spritetest::read(t.getSurfaceRef()); }

    TargetListener m_listener;
};

TEST_F(RenderToTextureTest, TextureAndViewportFollowTheRectangle) {
    struct Case {
        RECT rect;
        D3DFORMAT format;
        D3DFORMAT wantFormat;
    } cases[] = {
        {{0, 0, 512, 256}, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        {{16, 8, 80, 40}, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
        // Format 0: the display mode's.
        {{0, 0, 32, 32}, D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8},
    };
    for (const Case& c : cases) {
        auto t = make(c.rect, c.format);
        EXPECT_FALSE(t->isReady());
        t->recreate();
        ASSERT_TRUE(t->isReady());
        // The texture takes only the size of the rectangle, while the viewport keeps its position
        // as well: {16, 8, 80, 40} gives a 64 x 32 texture and a viewport starting at (16, 8).
        const UINT w = UINT(c.rect.right - c.rect.left), h = UINT(c.rect.bottom - c.rect.top);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(t->getTexture().getD3DTextureRef()->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, w);
        EXPECT_EQ(desc.Height, h);
        EXPECT_EQ(desc.Format, c.wantFormat);
        EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, DWORD(D3DUSAGE_RENDERTARGET));
        EXPECT_EQ(t->getTexture().getName(), L"RT_RENDER");
        EXPECT_EQ(t->getViewport().X, DWORD(c.rect.left));
        EXPECT_EQ(t->getViewport().Y, DWORD(c.rect.top));
        EXPECT_EQ(t->getViewport().Width, w);
        EXPECT_EQ(t->getViewport().Height, h);
    }
    // One signal for each recreate(); the listener is shared by the three cases.
    EXPECT_EQ(m_listener.created, 3);
}

TEST_F(RenderToTextureTest, DepthBufferOnlyWhenAsked) {
    for (bool depth : {false, true}) {
        auto t = make({0, 0, 64, 64}, D3DFMT_A8R8G8B8, D3DFMT_D24X8, depth);
        t->recreate();
        ASSERT_TRUE(t->isReady());
        D3DXRTS_DESC desc;
        ASSERT_EQ(t->getRenderToSurface()->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.DepthStencil != FALSE, depth);
        // Without a depth buffer the requested D24X8 is dropped, and the description reports no
        // depth format.
        EXPECT_EQ(desc.DepthStencilFormat, depth ? D3DFMT_D24X8 : D3DFMT_UNKNOWN);
    }
    // Depth format 0 stands for D24S8.
    auto t = make({0, 0, 64, 64}, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, true);
    t->recreate();
    D3DXRTS_DESC desc;
    ASSERT_EQ(t->getRenderToSurface()->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.DepthStencilFormat, D3DFMT_D24S8);
}

TEST_F(RenderToTextureTest, RenderBeforeCreationDrawsNothing) {
    auto t = make({0, 0, 64, 64});
    // The target was never created, so render() must not call the owner's slot: its drawing would
    // go to whatever target is bound.
    t->render();
    EXPECT_EQ(m_listener.rendered, 0);
    EXPECT_FALSE(t->begin());
    EXPECT_FALSE(t->end());
}

// A sprite drawn into the target lands inside the viewport, the screen keeps
// its own target and viewport, and the pixels read back.
TEST_F(RenderToTextureTest, DrawsIntoTheTextureAndLeavesTheScreenAlone) {
    auto t = make({8, 4, 72, 36});
    t->recreate();
    ASSERT_TRUE(t->isReady());
    IDirect3DTexture9* red = spritetest::makeTexture(4, 4, spritetest::solid(0xFFFF0000));
    D3DXSprite sprite(D3DInterface::getInstance());
    ASSERT_TRUE(sprite.Create());

    spritetest::clear(0xFF000000);
    D3DVIEWPORT9 before;
    device()->GetViewport(&before);
    t->render();
    EXPECT_EQ(m_listener.rendered, 1);
    // This second pass opens without a clear, so the sprite is added to the background that
    // render() has just drawn.
    ASSERT_TRUE(t->begin());
    ASSERT_TRUE(sprite.Begin(0, nullptr));
    const D3DXVECTOR2 at(10, 6);
    const D3DCOLOR white = 0xFFFFFFFF;
    EXPECT_TRUE(sprite.DrawSprite2D(red, nullptr, nullptr, nullptr, nullptr, &at, &white));
    EXPECT_TRUE(sprite.End());
    EXPECT_TRUE(t->end());

    const Image img = readTarget(*t);
    ASSERT_EQ(img.width, 64u);
    ASSERT_EQ(img.height, 32u);
    // The render slot cleared the viewport, which starts at (8, 4); sprite
    // positions are pixels of the whole target.
    EXPECT_PIXEL(img, 8, 4, 0xFF204060);
    // Pixel (7, 3) lies just outside the viewport, where the clear must not reach. The test says
    // only what it is not, since nothing has drawn there.
    EXPECT_FALSE(spritetest::near(img.at(7, 3), 0xFF204060));
    // The 4 x 4 sprite at (10, 6) covers columns 10 to 13 and rows 6 to 9, so (13, 9) is its last
    // pixel and (14, 10) is background again.
    EXPECT_PIXEL(img, 10, 6, 0xFFFF0000);
    EXPECT_PIXEL(img, 13, 9, 0xFFFF0000);
    EXPECT_PIXEL(img, 14, 10, 0xFF204060);

    D3DVIEWPORT9 after;
    device()->GetViewport(&after);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.Height, before.Height);
    const Image screen = spritetest::readBackBuffer();
    EXPECT_PIXEL(screen, 10, 6, 0xFF000000);
    red->Release();
}

TEST_F(RenderToTextureTest, RebuiltAfterADeviceResetAndTheOwnerIsTold) {
    auto t = make({0, 0, 32, 32});
    t->recreate();
    ASSERT_EQ(m_listener.created, 1);
    D3DInterface* d3d = D3DInterface::getInstance();
    const uint64_t resets = device()->stats().resets;
    d3d->resetDevice(*d3d->getPresentParams());
    // Direct3D 9 refuses a reset while default-pool resources are still alive, so the count rises
    // only if the target released its texture and surface first.
    EXPECT_EQ(device()->stats().resets, resets + 1)
        << "the target did not let go of its default-pool objects";
    // The second creation comes from the reset itself, as the test calls recreate() only once.
    // Owners can rely on the signal to refresh whatever they took from the old target.
    EXPECT_EQ(m_listener.created, 2);
    ASSERT_TRUE(t->isReady());

    // A colour not used before the reset proves that the pixels come from the rebuilt target.
    m_listener.clearColour = 0xFF00FF00;
    t->render();
    EXPECT_PIXEL(readTarget(*t), 5, 5, 0xFF00FF00);
}

TEST_F(RenderToTextureTest, TextureResetAfterLossTakesTheSurfaceButStaysNotReady) {
    auto t = make({0, 0, 32, 32});
    t->recreate();
    ASSERT_TRUE(t->isReady());
    Texture2D other;
    t->onTextureLost(&other);
    EXPECT_TRUE(t->isReady()) << "another texture's signal changes nothing";

    // The handlers are called directly, without a device reset, to show what the texture's own
    // signals do alone.
    t->onTextureLost(&t->getTexture());
    EXPECT_FALSE(t->isReady());
    EXPECT_EQ(t->getSurfaceRef(), nullptr);
    t->onTextureReset(&t->getTexture());
    EXPECT_NE(t->getSurfaceRef(), nullptr);
    // Having a surface again is not enough to be ready, so render() below still leaves the owner's
    // slot uncalled.
    EXPECT_FALSE(t->isReady());
    t->render();
    EXPECT_EQ(m_listener.rendered, 0);
}

} // namespace
