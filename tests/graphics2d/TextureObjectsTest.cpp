/*
 * Exercises texture objects created in code rather than from images: suspension, cloning, device
 * loss and the settings block that supplies their defaults. Time is a shared static tick that
 * moves only when a test moves it, and a signal from the engine then lets each connected texture
 * compare it with its last use. Settings are static too and affect textures made after they are
 * applied, so the order is apply, create, use, tick.
 */
#include "TextureTestUtil.h"

#include "engine/OstrelEngine.h"
#include "graphics2d/TexInitParams.h"
#include "graphics2d/Texture.h"
#include "platform/crt/TickCount.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

// Settings of every test start from the program-start values.
class TextureObjects : public ::testing::Test {
protected:
    void SetUp() override { TexInitParams{}.apply(); }
    void TearDown() override { TexInitParams{}.apply(); }

    // The application's duty: move the tick and let the idle checks run.
    static void tick(uint32_t ms) {
        // The tick moves before the signal is sent, so the idle checks already see the new time.
        // The sum is unsigned and may wrap.
        BaseTexture::s_textureTick += ms;
        OstrelEngine::getInstance()->sigTextureTick();
    }
};

} // namespace

TEST_F(TextureObjects, IdleTexturesSuspendAfterTheirTime) {
    // This is 4096 below the wrap, so after 5000 ms the tick reads 904. The unsigned difference
    // 904 - 0xFFFFF000 is still 5000, whereas comparing the raw ticks would make the last use look
    // later than now.
    BaseTexture::s_textureTick = 0xFFFFF000u; // about to wrap
    auto* t = new Texture2D();
    ASSERT_TRUE(t->create(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // 0xFFFFFFFF as the time means keep the current one, here the default of 5000.
    t->setAutoSuspend(true, 0xFFFFFFFFu);
    EXPECT_EQ(t->getAutoSuspendTime(), 5000u);
    t->getD3DTextureRef(); // used at T
    tick(5000);            // T + 5000: not idle for more than its time
    EXPECT_FALSE(t->isSuspended());
    tick(1); // T + 5001, across the wrap of the tick
    EXPECT_TRUE(t->isSuspended());
    // The next use makes it again, with its size and contents rule.
    EXPECT_NE(t->getD3DTextureRef(), nullptr);
    EXPECT_FALSE(t->isSuspended());
    t->release();
}

TEST_F(TextureObjects, PinnedTexturesAndEndlessTimesNeverSuspend) {
    auto* pinned = new Texture2D();
    ASSERT_TRUE(pinned->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // Pinning outranks everything else: neither the idle time of 10, nor suspend(), nor
    // setSuspended(true) takes effect afterwards.
    pinned->setCanSuspend(false);
    pinned->setAutoSuspend(true, 10);
    auto* endless = new Texture2D();
    ASSERT_TRUE(endless->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // One less than the keep value, so this is stored as a time. The next call must not overwrite
    // it.
    endless->setAutoSuspend(true, 0xFFFFFFFEu);
    endless->setAutoSuspend(true, 0xFFFFFFFFu); // keeps the time
    EXPECT_EQ(endless->getAutoSuspendTime(), 0xFFFFFFFEu);
    tick(100000);
    pinned->suspend();
    pinned->setSuspended(true);
    EXPECT_FALSE(pinned->isSuspended());
    EXPECT_NE(pinned->getD3DTextureRef(), nullptr);
    EXPECT_FALSE(endless->isSuspended());
    pinned->release();
    endless->release();
}

TEST_F(TextureObjects, DefaultAutoSuspendConnectsNewTextures) {
    TexInitParams p;
    p.m_autoSuspend = true;
    p.m_autoSuspendTime = 100;
    p.m_startTick = 1000;
    // Applied before the texture is constructed, because the constructor picks up the auto-suspend
    // default; the flag is already set before create.
    p.apply();
    EXPECT_EQ(BaseTexture::s_textureTick, 1000u);
    auto* t = new Texture2D();
    EXPECT_TRUE(t->isAutoSuspend());
    ASSERT_TRUE(t->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    tick(101);
    EXPECT_TRUE(t->isSuspended());
    // A copy of an auto-suspending texture is connected too.
    t->getD3DTextureRef();
    auto* copy = static_cast<Texture2D*>(t->clone(nullptr));
    EXPECT_TRUE(copy->isAutoSuspend());
    tick(101);
    EXPECT_TRUE(copy->isSuspended());
    copy->release();
    t->release();
}

TEST_F(TextureObjects, CreatedWhileSuspendedKnowsItsSizeWithoutAnObject) {
    TexInitParams p;
    p.m_suspendOnCreate = true;
    p.apply();
    auto* t = new Texture2D();
    EXPECT_TRUE(t->isSuspended());
    // Only records the parameters, as the texture is suspended from its construction. Size and
    // rectangle are answered from that record without making the object.
    ASSERT_TRUE(t->create(30, 20, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    EXPECT_TRUE(t->isLoaded());
    EXPECT_EQ(t->getWidth(), 30u);
    EXPECT_EQ(t->getHeight(), 20u);
    RECT r;
    t->getRect(r);
    EXPECT_EQ(r.right, 30);
    EXPECT_TRUE(t->isSuspended());
    EXPECT_EQ(t->getD3DTexture2D() == nullptr, false); // the first real use makes it
    EXPECT_FALSE(t->isSuspended());
    t->release();
}

TEST_F(TextureObjects, AutoGenMipMapRoundsOnlyTheDirect3DObject) {
    auto* t = new Texture2D();
    // The object is rounded up to powers of two, 600 to 1024 and 300 to 512, but the texture goes
    // on reporting the size that was asked for. Code that needs the real surface size has to ask
    // the Direct3D object.
    ASSERT_TRUE(t->create(600, 300, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DSURFACE_DESC d;
    ASSERT_EQ(t->getD3DTextureRef()->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Width, 1024u);
    EXPECT_EQ(d.Height, 512u);
    EXPECT_EQ(t->getWidth(), 600u);
    EXPECT_EQ(t->getHeight(), 300u);
    RECT r;
    t->getRect(r);
    EXPECT_EQ(r.right, 600);
    EXPECT_EQ(r.bottom, 300);
    EXPECT_EQ(t->getParams().ImageInfo.Width, 600u);
    t->release();

    // Volumes behave differently: for the same request they report the rounded size.
    auto* v = new Texture3D();
    ASSERT_TRUE(v->create(600, 300, 1, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    EXPECT_EQ(v->getWidth(), 1024u);
    EXPECT_EQ(v->getHeight(), 512u);
    v->release();
}

TEST_F(TextureObjects, SuspensionOfVolumesCubesAndLockedTextures) {
    auto* v = new Texture3D();
    ASSERT_TRUE(v->create(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    auto* c = new TextureCube();
    ASSERT_TRUE(c->create(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    EXPECT_EQ(c->getSize(), 8u);
    v->suspend();
    c->suspend();
    EXPECT_TRUE(v->isSuspended());
    EXPECT_NE(v->getD3DVolumeTexture(), nullptr);
    EXPECT_NE(c->getD3DCubeTexture(), nullptr);
    v->release();
    c->release();

    auto* t = new Texture2D();
    ASSERT_TRUE(t->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    // A lock is open when the suspension comes. The texture is then marked suspended but keeps its
    // object, as the caller may still be writing through the locked pointer.
    ASSERT_TRUE(t->lockRect(0, lr, RECT{0, 0, 4, 4}, 0));
    IDirect3DTexture9* object = t->getD3DTextureRef();
    t->suspend();
    EXPECT_TRUE(t->isSuspended());
    EXPECT_EQ(t->getD3DTextureRef(), object); // kept, still drawable
    EXPECT_TRUE(t->unlockRect(0));
    t->setSuspended(false); // rebuilt from its source
    EXPECT_FALSE(t->isSuspended());
    EXPECT_NE(t->getD3DTextureRef(), nullptr);
    t->release();
}

TEST_F(TextureObjects, CopiesShareTheObjectAndClonesTakeReplacements) {
    auto* t = new Texture2D();
    ASSERT_TRUE(t->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    t->setName(L"Original");
    IDirect3DTexture9* object = t->getD3DTextureRef();
    auto* copy = static_cast<Texture2D*>(t->clone(nullptr));
    EXPECT_EQ(copy->getName(), L"Original");
    EXPECT_NE(copy->getId(), t->getId());
    EXPECT_EQ(copy->getD3DTextureRef(), object);
    // The clone holds its own reference to the shared object, so the count falls from 2 to 1 and
    // the object lives on.
    t->release(); // the copy stays drawable
    EXPECT_EQ(object->refCount(), 1u);
    IDirect3DTexture9* other = nullptr;
    ASSERT_EQ(D3DXCreateTexture(nullptr, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &other), D3D_OK);
    auto* replaced = static_cast<Texture2D*>(copy->clone(other));
    EXPECT_EQ(replaced->getD3DTextureRef(), other);
    // One reference belongs to this test and one to the clone, so the test must still release its
    // own.
    EXPECT_EQ(other->refCount(), 2u);
    other->Release();
    replaced->release();
    copy->release();
}

TEST_F(TextureObjects, CreateLikeCopiesSizeAndMask) {
    auto* src = new Texture2D();
    ASSERT_TRUE(src->create(6, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    // Pixel (2, 1) of a texture 6 wide has the index 1 * 6 + 2 = 8, the single entry expected in
    // the mask. It must be set before the mask is built.
    ASSERT_TRUE(src->setPixel(D3DXCOLOR(0, 0, 0, 1), 2, 1));
    src->buildAlphaMask(1);
    auto* like = new Texture2D();
    ASSERT_TRUE(like->createLike(*src));
    EXPECT_EQ(like->getWidth(), 6u);
    EXPECT_EQ(like->getAlphaMask(), (std::vector<uint32_t>{8}));
    like->release();
    src->release();
}

TEST_F(TextureObjects, DeviceResetWithoutLossDoesNothing) {
    auto* t = new Texture2D();
    ASSERT_TRUE(t->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    textest::DeviceSignalCounter counter;
    counter.watch(t);
    IDirect3DTexture9* object = t->getD3DTextureRef();
    // A reset with no loss before it sends no signal and keeps the object. Only the pair of lost
    // and then reset, further down, is reported to the watcher.
    t->onDeviceReset();
    EXPECT_EQ(counter.reset, 0);
    EXPECT_EQ(t->getD3DTextureRef(), object);
    t->onDeviceLost();
    EXPECT_EQ(counter.lost, 1);
    EXPECT_TRUE(t->isDeviceLost());
    t->onDeviceReset();
    EXPECT_EQ(counter.reset, 1);
    EXPECT_NE(t->getD3DTextureRef(), nullptr);
    t->release();
}

TEST(TexInitParams, ReadWriteAndApply) {
    XMLNode node;
    ASSERT_TRUE(
        node.load(L"<TEXINITPARAMS SUSPEND_ON_TEX_LOAD=\"1\" OVERRIDE_AUTO_SUSPEND_TIME=\"250\"/>", 1));
    TexInitParams p;
    // Attributes that are absent leave the defaults in place, so just the two named fields change.
    p.read(node);
    EXPECT_TRUE(p.m_suspendOnLoad);
    EXPECT_FALSE(p.m_suspendOnCreate);
    EXPECT_FALSE(p.m_autoSuspend);
    EXPECT_EQ(p.m_autoSuspendTime, 250u);
    EXPECT_EQ(p.m_startTick, 0xFFFFFFFFu);
    XMLNode out(L"TEXINITPARAMS");
    p.write(out);
    // Writing puts out all five attributes in a fixed order, including those still at their
    // defaults.
    ASSERT_EQ(out.getAttributeCount(), 5u);
    const wchar_t* order[] = {L"SUSPEND_ON_TEX_CREATE", L"SUSPEND_ON_TEX_LOAD", L"OVERRIDE_AUTO_SUSPEND",
                              L"OVERRIDE_AUTO_SUSPEND_TIME", L"ACTUAL_TICKCOUNT"};
    const wchar_t* values[] = {L"0", L"1", L"0", L"250", L"4294967295"};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(out.getAttribute(i)->getName(), order[i]);
        EXPECT_EQ(out.getAttribute(i)->getValue(), values[i]);
    }
    // The start tick is still 0xFFFFFFFF, which makes apply take the tick from the clock: 777000
    // on the test clock becomes 777. Any other value is used as given, like the 1000 in the
    // auto-suspend test.
    crt::TestClock clock(uint64_t(777) * 1000);
    p.apply();
    EXPECT_EQ(BaseTexture::s_textureTick, 777u);
    EXPECT_TRUE(BaseTexture::s_suspendOnLoad);
    // This test has no fixture to restore the static settings, so it does so itself.
    TexInitParams{}.apply();
}

TEST(TexInitParams, TheEngineHoldsTheBlock) {
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(OstrelEngine::getInstance()->getParams().m_tex, nullptr);
    const TexInitParams& p = *OstrelEngine::getInstance()->getParams().m_tex;
    EXPECT_FALSE(p.m_suspendOnLoad);
    EXPECT_EQ(p.m_autoSuspendTime, 5000u);
    EXPECT_EQ(p.m_startTick, 0xFFFFFFFFu);
}
