/*
 * Checks reading, writing, sampling and alpha-mask picking of texture pixels against hand-computed
 * bytes and colours. Textures are built with known raw bytes, handled through the Texture2D calls,
 * and then checked through those calls or by locking the Direct3D object directly, so that a write
 * is not confirmed only by the matching read. A level takes one lock at a time: the single-pixel
 * calls and the raw byte check need it unlocked, while the locked and sampling calls need an open
 * lock. The random picks depend on the state of the C runtime generator, which is seeded before
 * each comparison.
 */
#include "graphics2d/PixelFormat.h"
#include "graphics2d/Texture.h"
#include "platform/crt/Random.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Ostrel;

namespace {

// A texture of w x h in the format, with its raw bytes set.
Texture2D* makeTexture(D3DFORMAT format, uint32_t w, uint32_t h, const std::vector<uint8_t>& bytes = {}) {
    // The caller owns the texture and ends with release(). When bytes are given they must cover w
    // x h pixels without row padding.
    auto* t = new Texture2D();
    EXPECT_TRUE(t->create(w, h, 1, 0, format, D3DPOOL_MANAGED));
    if (!bytes.empty()) {
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
        const uint32_t rowBytes = w * pixelFormatSize(format);
        // Copied row by row because Pitch, the distance between rows in the locked memory, may be
        // larger than rowBytes.
        for (uint32_t y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + lr.Pitch * y, &bytes[y * rowBytes], rowBytes);
        t->getD3DTextureRef()->UnlockRect(0);
    }
    return t;
}

// Takes its own read-only lock on the Direct3D object, so a lock opened by the test must be closed
// first. The bytes are copied out before unlocking, since the pointer is valid only while the lock
// is held.
std::vector<uint8_t> rawPixel(Texture2D* t, uint32_t x, uint32_t y, uint32_t size) {
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* p = static_cast<const uint8_t*>(lr.pBits) + lr.Pitch * y + size * x;
    std::vector<uint8_t> out(p, p + size);
    t->getD3DTextureRef()->UnlockRect(0);
    return out;
}

RECT whole(Texture2D* t) {
    RECT r;
    return t->getRect(r);
}

} // namespace

TEST(TexturePixels, ReadAndWriteA8R8G8B8) {
    // The bytes lie in memory as B, G, R, A: the first pixel has blue 0x00, green 0x40 = 64, red
    // 0xFF and alpha 0x80 = 128.
    Texture2D* t = makeTexture(D3DFMT_A8R8G8B8, 2, 1, {0x00, 0x40, 0xFF, 0x80, 0, 0, 0, 0});
    D3DXCOLOR c;
    ASSERT_TRUE(t->getPixel(c, 0, 0));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 64 / 255.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 128 / 255.0f);
    // Reading alone leaves the texture suspendable.
    EXPECT_TRUE(t->canSuspend());
    // Channels are clamped to 0..1 and then rounded: 1.2 becomes 0xFF, -0.1 becomes 0x00, and 0.5
    // x 255 = 127.5 becomes 0x80.
    ASSERT_TRUE(t->setPixel(D3DXCOLOR(0.5f, 1.2f, -0.1f, 1.0f), 1, 0));
    EXPECT_EQ(rawPixel(t, 1, 0, 4), (std::vector<uint8_t>{0x00, 0xFF, 0x80, 0xFF}));
    EXPECT_FALSE(t->canSuspend()); // written pixels cannot be made again
    // Column 2 and row 1 are each one past the end of the 2 x 1 texture.
    EXPECT_FALSE(t->getPixel(c, 2, 0));
    EXPECT_FALSE(t->setPixel(c, 0, 1));
    t->release();
}

TEST(TexturePixels, LockedReadsAndWritesStayInTheArea) {
    Texture2D* t = makeTexture(D3DFMT_R5G6B5, 4, 4);
    D3DLOCKED_RECT lr;
    ASSERT_TRUE(t->lockRect(0, lr, RECT{1, 1, 3, 3}, 0));
    EXPECT_TRUE(t->isLocked());
    EXPECT_FALSE(t->lockRect(0, lr, RECT{0, 0, 1, 1}, 0)); // one lock at a time
    D3DXCOLOR c;
    EXPECT_FALSE(t->getPixel(c, 0, 0)); // refuses while locked
    // Coordinates count from the corner of the locked area, so (1, 1) here is pixel (2, 2) of the
    // texture.
    ASSERT_TRUE(t->writeLockedPixel(D3DXCOLOR(0, 0.5f, 0, 1), 1, 1));
    // The area is 2 x 2. Column 2 would still be column 3 of the texture, but it lies outside the
    // lock and is refused.
    EXPECT_FALSE(t->writeLockedPixel(c, 2, 0));
    EXPECT_FALSE(t->readLockedPixel(c, 0, 2));
    // Must come before rawPixel, which locks the level again.
    ASSERT_TRUE(t->unlockRect(0));
    // Green 0.5 x 63 = 31.5, truncated: 31 in bits 5-10 of pixel (2, 2).
    EXPECT_EQ(rawPixel(t, 2, 2, 2), (std::vector<uint8_t>{0xE0, 0x03}));
    t->release();
}

TEST(TexturePixels, WideFormatsRoundTrip) {
    Texture2D* t = makeTexture(D3DFMT_A16B16G16R16, 1, 1);
    ASSERT_TRUE(t->setPixel(D3DXCOLOR(1, 0, 0, 1), 0, 0));
    // Each channel takes two bytes, with red lowest and alpha highest.
    EXPECT_EQ(rawPixel(t, 0, 0, 8), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}));
    D3DXCOLOR c;
    ASSERT_TRUE(t->getPixel(c, 0, 0));
    EXPECT_EQ(c, D3DXCOLOR(1, 0, 0, 1));
    t->release();

    // This format stores two channels only. Red and green come back within one 16-bit step, while
    // blue reads 0 and alpha 1 whatever was written.
    t = makeTexture(D3DFMT_V16U16, 1, 1);
    ASSERT_TRUE(t->setPixel(D3DXCOLOR(0.25f, 0.75f, 0.9f, 0.1f), 0, 0));
    ASSERT_TRUE(t->getPixel(c, 0, 0));
    EXPECT_NEAR(c.r, 0.25f, 1 / 65535.0f);
    EXPECT_NEAR(c.g, 0.75f, 1 / 65535.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
    t->release();

    // One stored value is read back into all four channels, alpha included. 0.5 x 65535 = 32767.5
    // is truncated to 32767.
    t = makeTexture(D3DFMT_L16, 1, 1);
    ASSERT_TRUE(t->setPixel(D3DXCOLOR(0.5f, 0, 0, 0), 0, 0));
    ASSERT_TRUE(t->getPixel(c, 0, 0));
    const float l = 32767 / 65535.0f;
    EXPECT_EQ(c, D3DXCOLOR(l, l, l, l));
    t->release();
}

TEST(TexturePixels, UnknownFormatsFailButWritesStillPinTheTexture) {
    Texture2D* t = makeTexture(D3DFMT_A1R5G5B5, 2, 2);
    EXPECT_TRUE(t->canSuspend());
    // The write fails for this format, yet the texture can no longer be suspended afterwards.
    EXPECT_FALSE(t->setPixel(D3DXCOLOR(1, 1, 1, 1), 0, 0));
    EXPECT_FALSE(t->canSuspend());
    D3DXCOLOR c(0.3f, 0.3f, 0.3f, 0.3f);
    EXPECT_FALSE(t->getPixel(c, 0, 0));
    EXPECT_EQ(c.r, 0.3f); // untouched
    t->release();
}

TEST(TexturePixels, SamplingModes) {
    // Two pixels, black then white.
    Texture2D* t = makeTexture(D3DFMT_A8R8G8B8, 2, 1, {0, 0, 0, 255, 255, 255, 255, 255});
    D3DLOCKED_RECT lr;
    ASSERT_TRUE(t->lockRect(0, lr, whole(t), D3DLOCK_READONLY));
    D3DXCOLOR c;
    // The last argument selects the filter: 0 takes a single pixel, 1 blends linearly, 2 is
    // Catmull-Rom. u is multiplied by the width, so 0.5 x 2 lands exactly on column 1.
    ASSERT_TRUE(t->sampleLocked(c, D3DXVECTOR2(0.5f, 0.0f), 1));
    EXPECT_EQ(c.r, 1.0f); // x0 = 1, tx = 0
    // 0.25 x 2 = 0.5 is halfway between the columns, so black and white mix equally.
    ASSERT_TRUE(t->sampleLocked(c, D3DXVECTOR2(0.25f, 0.0f), 1));
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    ASSERT_TRUE(t->sampleLocked(c, D3DXVECTOR2(1.0f, 0.0f), 0));
    EXPECT_EQ(c.r, 1.0f); // u of 1 samples the last column
    // Coordinates past the edge are clamped to it. Wrapping would turn 3 x 2 = 6 into column 0,
    // which is black.
    ASSERT_TRUE(t->sampleLocked(c, D3DXVECTOR2(3.0f, 0.0f), 1));
    EXPECT_EQ(c.r, 1.0f);
    // The weights at the middle are -1/16, 9/16, 9/16 and -1/16. They give 0.5 whether the outer
    // neighbours repeat the edge or wrap around.
    ASSERT_TRUE(t->sampleLocked(c, D3DXVECTOR2(0.25f, 0.0f), 2)); // Catmull-Rom passes the middle
    EXPECT_NEAR(c.r, 0.5f, 1e-6f);
    ASSERT_TRUE(t->unlockRect(0));
    // Sampling works only while the level is locked.
    EXPECT_FALSE(t->sampleLocked(c, D3DXVECTOR2(0, 0), 0));
    t->release();
}

TEST(TexturePixels, AlphaMaskAndRandomPicks) {
    // Alpha bytes 0, 127, 153, 255, row by row.
    Texture2D* t = makeTexture(D3DFMT_A8R8G8B8, 2, 2, {0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 153, 0, 0, 0, 255});
    EXPECT_FALSE(t->hasAlphaMask());
    // With the threshold at 128, alpha 127 stays out, and 153 and 255 go in as indices 2 and 3.
    t->buildAlphaMask(128);
    ASSERT_TRUE(t->hasAlphaMask());
    EXPECT_EQ(t->getAlphaMask(), (std::vector<uint32_t>{2, 3}));
    // Building the mask leaves no lock open.
    EXPECT_FALSE(t->isLocked());
    // A pixel's index is y x width + x, so (0, 1) is 2, (1, 1) is 3 and (1, 0) is 1.
    EXPECT_TRUE(t->isMaskPixel(0, 1));
    EXPECT_TRUE(t->isMaskPixel(1, 1));
    EXPECT_FALSE(t->isMaskPixel(1, 0));
    uint32_t x = 9, y = 9;
    t->pixelIndexToXY(3, x, y);
    EXPECT_EQ(x, 1u);
    EXPECT_EQ(y, 1u);

    // One draw of the C runtime generator per 32767 entries.
    crt::srand(7);
    const uint32_t first = uint32_t(crt::rand());
    // Seeded again so that the pick gets the same number as `first`.
    crt::srand(7);
    EXPECT_EQ(t->randomMaskPixel(), (std::vector<uint32_t>{2, 3})[first % 2]);
    EXPECT_EQ(crt::randState(), [] {
        crt::srand(7);
        crt::rand();
        return crt::randState();
    }());
    // Strict insides: a rectangle whose sides touch the pixels picks nothing.
    EXPECT_EQ(t->randomMaskPixelInRect(RECT{0, 1, 1, 2}), 0u);
    // x must lie strictly between -1 and 1 and y strictly between 0 and 2, which leaves only pixel
    // (0, 1), index 2.
    EXPECT_EQ(t->randomMaskPixelInRect(RECT{-1, 0, 1, 2}), 2u);
    t->release();
}

TEST(TexturePixels, RandomPicksDrawTwiceForLargeMasks) {
    Texture2D* t = makeTexture(D3DFMT_A8R8G8B8, 200, 200);
    D3DLOCKED_RECT lr;
    ASSERT_TRUE(t->lockRect(0, lr, whole(t), 0));
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 200; ++x)
            t->writeLockedPixel(D3DXCOLOR(0, 0, 0, 1), x, y);
    t->unlockRect(0);
    // Every pixel was written with full alpha, so all 200 x 200 = 40000 enter the mask.
    t->buildAlphaMask(1);
    ASSERT_EQ(t->getAlphaMask().size(), 40000u);
    crt::srand(99);
    // One draw gives at most 32767 and could not reach the upper entries, so the pick adds two
    // draws before taking the remainder.
    const uint32_t a = uint32_t(crt::rand()), b = uint32_t(crt::rand());
    const uint32_t after = crt::randState();
    crt::srand(99);
    EXPECT_EQ(t->randomMaskPixel(), (a + b) % 40000u);
    EXPECT_EQ(crt::randState(), after);
    // Row 200 gives index 200 x 200 = 40000, while the last entry is 39999.
    EXPECT_FALSE(t->isMaskPixel(0, 200)); // past the last entry
    t->release();
}
