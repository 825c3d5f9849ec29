/*
 * Exercises the D3DX sprite batcher by drawing small textures of known colours and comparing
 * single pixels read from the back buffer. The fixture starts the device, creates the sprite and
 * makes two solid textures before each of its tests. A typical test clears the target, opens a
 * batch with Begin, queues draws, closes it with End and only then reads pixels, because queued
 * sprites reach the target at the outermost End or at Pause. Other tests follow the render state
 * and a device reset around a batch. The last one builds its own interface without a device and
 * expects refusals.
 */
#include "SpriteTestUtil.h"

#include "graphics2d/D3DXSprite.h"

#include <cmath>
#include <memory>

using namespace Ostrel;
using spritetest::device;
using spritetest::Image;

namespace {

using namespace testsupport::colours;

class D3DXSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        textest::startDevice();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // device and the sprite unchecked.
        ASSERT_NE(device(), nullptr);
        m_sprite = std::make_unique<D3DXSprite>(D3DInterface::getInstance());
        ASSERT_TRUE(m_sprite->Create());
        m_red = spritetest::makeTexture(8, 8, spritetest::solid(kRed));
        m_halfGreen = spritetest::makeTexture(8, 8, spritetest::solid(0x8000FF00));
    }
    void TearDown() override {
        m_sprite.reset();
        m_red->Release();
        m_halfGreen->Release();
    }

    // Queues the whole texture, unscaled and unturned, with its top-left texel at (x, y); it needs
    // an open batch. The position and colour are passed as addresses of locals that die on return,
    // while the pixels appear only at End, so a sprite that kept the pointers would read dead
    // memory.
    bool drawAt(IDirect3DTexture9* t, float x, float y, D3DCOLOR colour = kWhite) {
        const D3DXVECTOR2 at(x, y);
        return m_sprite->DrawSprite2D(t, nullptr, nullptr, nullptr, nullptr, &at, &colour);
    }

    std::unique_ptr<D3DXSprite> m_sprite;
    IDirect3DTexture9* m_red = nullptr;
    IDirect3DTexture9* m_halfGreen = nullptr;
};

TEST_F(D3DXSpriteTest, NestedBeginsOnlyCountAndTheOutermostEndDraws) {
    spritetest::clear(kBlack);
    EXPECT_FALSE(m_sprite->End()) << "End without a batch fails";

    EXPECT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr));
    EXPECT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_EQ(m_sprite->getDepth(), 2u);
    EXPECT_TRUE(drawAt(m_red, 10, 10));
    // False here means "still nested", yet the call without a batch above returned false too. Only
    // IsBegun or getDepth tells the two apart.
    EXPECT_FALSE(m_sprite->End()) << "an inner End reports false";
    EXPECT_TRUE(m_sprite->IsBegun());
    EXPECT_PIXEL(spritetest::readBackBuffer(), 12, 12, kBlack) << "nothing drawn before the outermost End";
    EXPECT_TRUE(m_sprite->End());
    EXPECT_FALSE(m_sprite->IsBegun());
    const Image img = spritetest::readBackBuffer();
    // An 8 x 8 texture at 10 covers pixels 10 to 17 on both axes, so 9 and 18 must keep the clear
    // colour.
    EXPECT_PIXEL(img, 10, 10, kRed);
    EXPECT_PIXEL(img, 17, 17, kRed);
    EXPECT_PIXEL(img, 18, 18, kBlack);
    EXPECT_PIXEL(img, 9, 9, kBlack);
}

TEST_F(D3DXSpriteTest, PauseDrawsAndResumeReopensWithTheOutermostFlags) {
    // Nothing open: Pause saves depth 0 and Resume opens nothing.
    m_sprite->Pause();
    m_sprite->Resume();
    EXPECT_FALSE(m_sprite->IsBegun());

    spritetest::clear(kBlack);
    ASSERT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr));
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_TRUE(drawAt(m_red, 20, 20));
    // The depth is 3 here, so a single End would only count down to 2. Pause has to close the
    // whole nest at once and remember the 3 for Resume.
    m_sprite->Pause();
    EXPECT_FALSE(m_sprite->IsBegun());
    EXPECT_PIXEL(spritetest::readBackBuffer(), 22, 22, kRed) << "Pause draws what was queued";

    m_sprite->Resume();
    EXPECT_EQ(m_sprite->getDepth(), 3u);
    EXPECT_TRUE(drawAt(m_halfGreen, 20, 20));
    // The restored depth of 3 again needs three Ends, and only the third draws and returns true.
    EXPECT_FALSE(m_sprite->End());
    EXPECT_FALSE(m_sprite->End());
    EXPECT_TRUE(m_sprite->End());
    // Blended: the reopened batch has the alpha-blend flag of the first Begin.
    EXPECT_PIXEL(spritetest::readBackBuffer(), 22, 22, 0xFF7F8000);
}

// The placement of a 16 x 16 source of four coloured quadrants.
TEST_F(D3DXSpriteTest, PlacementScalesAboutTheOriginAndTurnsAboutTheScaledCentre) {
    IDirect3DTexture9* quad = spritetest::makeTexture(16, 16, spritetest::quadrants(16, 16));
    // The centre is measured in output pixels after scaling, from the sprite's top-left corner, so
    // the pivot lies at (100 + 10, 50 + 10) = (110, 60).
    const D3DXVECTOR2 scale(2, 2), centre(10, 10), translation(100, 50);
    struct Case {
        float rotation;
        int firstX, firstY; // the pixel showing the source's top-left texel
        // The 16 texels become 32 pixels. Unturned, the sprite covers x 100 to 131. Half a turn
        // about x = 110 sends pixel 100, which spans 100 to 101, to the span 119 to 120, hence
        // 119; likewise y 50 becomes 69. The sprite then extends left and up, to (88, 38).
        int stepX, stepY;   // direction in which the sprite extends from it
    } cases[] = {{0.0f, 100, 50, 1, 1}, {D3DX_PI, 119, 69, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        // The two placements overlap: (120, 70), expected black in the turned case, lies inside
        // the unturned sprite and would still show it without this clear.
        spritetest::clear(kBlack);
        ASSERT_TRUE(m_sprite->Begin(0, nullptr));
        EXPECT_TRUE(
            m_sprite->DrawSprite2D(quad, nullptr, &scale, &centre, &c.rotation, &translation, &kWhite));
        EXPECT_TRUE(m_sprite->End());
        const Image img = spritetest::readBackBuffer();
        EXPECT_PIXEL(img, c.firstX, c.firstY, kRed);
        EXPECT_PIXEL(img, c.firstX - c.stepX, c.firstY - c.stepY, kBlack);
        EXPECT_PIXEL(img, c.firstX + 31 * c.stepX, c.firstY, 0xFF00FF00);
        EXPECT_PIXEL(img, c.firstX, c.firstY + 31 * c.stepY, kBlue);
        EXPECT_PIXEL(img, c.firstX + 31 * c.stepX, c.firstY + 31 * c.stepY, kWhite);
        EXPECT_PIXEL(img, c.firstX + 32 * c.stepX, c.firstY + 32 * c.stepY, kBlack);
    }

    // A 3D draw puts the given point of the source (in pixels) at the translation.
    spritetest::clear(kBlack);
    const D3DXVECTOR3 one(1, 1, 1), at(50, 60, 0), pin(4, 4, 0);
    const D3DXQUATERNION none(0, 0, 0, 1);
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_TRUE(m_sprite->DrawSprite3D(quad, nullptr, &one, &none, &at, &pin, &kWhite));
    EXPECT_TRUE(m_sprite->End());
    const Image img = spritetest::readBackBuffer();
    // Pinning texel (4, 4) to (50, 60) puts the top-left at (46, 56) and the last pixel, 15
    // further on, at (61, 71).
    EXPECT_PIXEL(img, 46, 56, kRed);
    EXPECT_PIXEL(img, 45, 55, kBlack);
    EXPECT_PIXEL(img, 61, 71, kWhite);
    quad->Release();
}

TEST_F(D3DXSpriteTest, ColourModulatesAndAlphaBlendsOnlyWithTheFlag) {
    IDirect3DTexture9* transparent = spritetest::makeTexture(8, 8, spritetest::solid(0x00FF0000));
    struct Case {
        const char* name;
        unsigned flags;
        IDirect3DTexture9* texture;
        D3DCOLOR colour;
        D3DCOLOR want; // over blue
    } cases[] = {
        {"modulated", 0, m_red, 0xFF808080, 0xFF800000},
        {"half alpha blended", D3DXSPRITE_ALPHABLEND, m_halfGreen, kWhite, 0xFF00807F},
        {"half alpha without the flag", 0, m_halfGreen, kWhite, 0xFF00FF00},
        {"alpha from the colour", D3DXSPRITE_ALPHABLEND, m_red, 0x80FFFFFF, 0xFF80007F},
        {"transparent texel", D3DXSPRITE_ALPHABLEND, transparent, kWhite, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A blue target makes the destination's share visible; over black, a missing destination
        // term would go unnoticed.
        spritetest::device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.f, 0);
        ASSERT_TRUE(m_sprite->Begin(c.flags, nullptr));
        EXPECT_TRUE(drawAt(c.texture, 30, 30, c.colour));
        EXPECT_TRUE(m_sprite->End());
        EXPECT_PIXEL(spritetest::readBackBuffer(), 33, 33, c.want);
    }
    transparent->Release();
}

TEST_F(D3DXSpriteTest, EndRestoresTheDeviceStateUnlessToldNotToSaveIt) {
    IDirect3DDevice9* dev = device();
    for (unsigned flags : {0u, unsigned(D3DXSPRITE_DONOTSAVESTATE)}) {
        SCOPED_TRACE(flags);
        // Cull mode and blending start at values the batch changes, so a restored state can be
        // told from one left behind. They are set again on each pass because the previous pass may
        // have altered them.
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        ASSERT_TRUE(m_sprite->Begin(flags | D3DXSPRITE_ALPHABLEND, nullptr));
        EXPECT_TRUE(drawAt(m_red, 0, 0));
        EXPECT_TRUE(m_sprite->End());
        DWORD cull = 0, blend = 0, filter = 0;
        dev->GetRenderState(D3DRS_CULLMODE, &cull);
        dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
        dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
        if (flags & D3DXSPRITE_DONOTSAVESTATE) {
            EXPECT_EQ(cull, DWORD(D3DCULL_NONE));
            EXPECT_EQ(blend, DWORD(TRUE));
        } else {
            EXPECT_EQ(cull, DWORD(D3DCULL_CW));
            EXPECT_EQ(blend, DWORD(FALSE));
            EXPECT_EQ(filter, DWORD(D3DTEXF_POINT));
        }
    }
    // The pass that does not save state leaves culling at D3DCULL_NONE, so the Direct3D default is
    // put back on the device.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

TEST_F(D3DXSpriteTest, DrawsAgainAfterADeviceResetWithoutBeingCreatedAnew) {
    D3DInterface* d3d = D3DInterface::getInstance();
    // The sprite's state block exists once a batch was drawn; the reset must release it.
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_TRUE(m_sprite->End());
    // Resets are compared with a count taken just before, so earlier ones on the same device do
    // not matter.
    const uint64_t resets = device()->stats().resets;
    d3d->resetDevice(*d3d->getPresentParams());
    EXPECT_EQ(device()->stats().resets, resets + 1) << "the reset was blocked by a default-pool object";

    spritetest::clear(kBlack);
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    // m_red was made before the reset and is not rebuilt, so this draw also relies on the texture
    // surviving it.
    EXPECT_TRUE(drawAt(m_red, 5, 5));
    EXPECT_TRUE(m_sprite->End());
    EXPECT_PIXEL(spritetest::readBackBuffer(), 6, 6, kRed);
}

TEST_F(D3DXSpriteTest, TextureObjectsDrawTheirRectangleAndNullTexturesDrawNothing) {
    Texture2D texture;
    spritetest::fill(texture, 16, 16, spritetest::quadrants(16, 16));
    spritetest::clear(kBlack);
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    const D3DXVECTOR2 at(40, 40);
    // The right and bottom edges are exclusive, so this picks the 8 x 8 white quadrant. Its own
    // corner lands on the translation, without the source offset of 8: it covers x 80 to 87, and
    // 88 stays black.
    const RECT bottomRight{8, 8, 16, 16};
    EXPECT_TRUE(m_sprite->Draw(&texture, nullptr, nullptr, nullptr, nullptr, &at, &kWhite));
    const D3DXVECTOR2 at2(80, 40);
    EXPECT_TRUE(m_sprite->Draw(&texture, &bottomRight, nullptr, nullptr, nullptr, &at2, &kWhite));
    EXPECT_FALSE(m_sprite->Draw(nullptr, nullptr, nullptr, nullptr, nullptr, &at, &kWhite));
    const D3DXVECTOR3 one(1, 1, 1);
    // DrawSprite3D also accepts a raw IDirect3DTexture9 pointer, so the cast selects the overload
    // under test. The refused draws must leave the batch usable: End still succeeds and both
    // earlier sprites appear.
    EXPECT_FALSE(m_sprite->DrawSprite3D(static_cast<Texture2D*>(nullptr), nullptr, &one, nullptr, nullptr,
                                        nullptr, &kWhite));
    EXPECT_TRUE(m_sprite->End());
    const Image img = spritetest::readBackBuffer();
    EXPECT_PIXEL(img, 40, 40, kRed);
    EXPECT_PIXEL(img, 55, 55, kWhite);
    EXPECT_PIXEL(img, 80, 40, kWhite);
    EXPECT_PIXEL(img, 88, 40, kBlack);
}

} // namespace

namespace {

// Without a device the D3DX sprite cannot be made: the renderer refuses
// batches and draws instead of touching a missing object.
TEST(D3DXSpriteWithoutDevice, RefusesBatchesAndDraws) {
    D3DInterface noDevice;
    // Declared after the interface it points to, so the sprite is destroyed first.
    D3DXSprite sprite(&noDevice);
    EXPECT_FALSE(sprite.Create());
    EXPECT_FALSE(sprite.Begin(0, nullptr));
    EXPECT_FALSE(sprite.IsBegun());
    EXPECT_FALSE(sprite.End());
    IDirect3DTexture9* none = nullptr;
    const D3DXVECTOR2 at(1, 1);
    EXPECT_FALSE(sprite.DrawSprite2D(none, nullptr, nullptr, nullptr, nullptr, &at, nullptr));
    const D3DXVECTOR3 one(1, 1, 1);
    EXPECT_FALSE(sprite.DrawSprite3D(none, nullptr, &one, nullptr, nullptr, nullptr, nullptr));
    // With no batch open, Pause has depth 0 to save, so Resume must not try to begin one on a
    // sprite whose Create failed.
    sprite.Pause();
    sprite.Resume();
    EXPECT_FALSE(sprite.IsBegun());
    // The device signals reach it without harm.
    noDevice.sigBeforeReset();
    noDevice.sigAfterReset();
}

} // namespace
