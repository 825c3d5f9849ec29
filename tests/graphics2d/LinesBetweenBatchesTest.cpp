// The D3DX line drawer between two batches of the device interface's own
// sprite renderer: the GUI ends its batch, draws lines, and begins again.

#include "SpriteEffectFixture.h"

#include "graphics2d/SpriteSet.h"
#include "platform/d3dx9/D3DXLine.h"

using namespace Ostrel;

namespace {

// The sprite renderer belongs to the device interface and is shared with other tests, so the
// fixture lends it a test effect for one test and takes it back afterwards.
class LinesBetweenBatches : public ::testing::Test {
protected:
    void SetUp() override {
        textest::startDevice();
        ASSERT_NE(D3DInterface::getInstance()->getSprites(), nullptr);
        m_sprite = &D3DInterface::getInstance()->getSprites()->getSprite();
        m_effect = spritetest::loadSpriteTestEffect(8, false);
        m_sprite->setDefaultEffect(m_effect);
        ASSERT_EQ(D3DXCreateLine(spritetest::device(), &m_line), D3D_OK);
    }
    void TearDown() override {
        // A failed assertion can leave a test in the middle of a batch. Batches do not nest, so
        // one left open here would make the next Begin on the shared renderer fail.
        if (m_sprite->IsBegun())
            m_sprite->End();
        // The renderer holds its own reference to its default effect, so it must drop that before
        // the fixture gives up the last one.
        m_sprite->setDefaultEffect(nullptr);
        m_effect->release();
        if (m_line)
            m_line->Release();
        for (IDirect3DTexture9* t : m_squares)
            t->Release();
    }
    // The fixture owns the texture and releases it in TearDown, so callers must not.
    IDirect3DTexture9* square(D3DCOLOR c) {
        m_squares.push_back(spritetest::makeTexture(8, 8, spritetest::solid(c)));
        return m_squares.back();
    }
    void drawSquare(IDirect3DTexture9* t, float x, float y, D3DCOLOR colour) {
        const D3DXVECTOR2 at(x, y);
        ASSERT_TRUE(m_sprite->DrawSprite2D(t, nullptr, nullptr, nullptr, nullptr, &at, &colour));
    }

    Sprite* m_sprite = nullptr;
    Effect* m_effect = nullptr;
    ID3DXLine* m_line = nullptr;
    std::vector<IDirect3DTexture9*> m_squares;
};

TEST_F(LinesBetweenBatches, TheLinesLieBetweenTheBatchesOnTheSamePixelGrid) {
    using namespace testsupport::colours;
    IDirect3DTexture9* blue = square(kBlue);
    IDirect3DTexture9* white = square(kWhite);
    spritetest::clear(kBlack);

    ASSERT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr));
    drawSquare(blue, 8, 8, kWhite);
    ASSERT_TRUE(m_sprite->End());

    // Width 2 on y = 12 covers rows 11 and 12; it runs over the blue square
    // and under the white one drawn by the next batch.
    ASSERT_EQ(m_line->SetWidth(2.f), D3D_OK);
    ASSERT_EQ(m_line->Begin(), D3D_OK);
    const D3DXVECTOR2 across[2] = {D3DXVECTOR2(4.f, 12.f), D3DXVECTOR2(40.f, 12.f)};
    // The blue square covers pixels 8 to 15 each way, so rows 11 and 12 of the line cross it and
    // rows 10 and 13 stay blue.
    ASSERT_EQ(m_line->Draw(across, 2, kRed), D3D_OK);
    // A cell edge: the vertical line on x = 16 straddles the blue square's right edge.
    const D3DXVECTOR2 edge[2] = {D3DXVECTOR2(16.f, 20.f), D3DXVECTOR2(16.f, 30.f)};
    ASSERT_EQ(m_line->Draw(edge, 2, 0x80FF0000), D3D_OK);
    ASSERT_EQ(m_line->End(), D3D_OK);

    ASSERT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr));
    drawSquare(white, 32, 8, kWhite);
    drawSquare(white, 48, 8, 0x80FFFFFF);
    ASSERT_TRUE(m_sprite->End());

    const spritetest::Image img = spritetest::readBackBuffer();
    EXPECT_PIXEL(img, 9, 9, kBlue);
    EXPECT_PIXEL(img, 9, 10, kBlue);
    EXPECT_PIXEL(img, 9, 11, kRed);
    EXPECT_PIXEL(img, 9, 12, kRed);
    EXPECT_PIXEL(img, 9, 13, kBlue);
    EXPECT_PIXEL(img, 20, 11, kRed);
    EXPECT_PIXEL(img, 20, 10, kBlack);
    // The line runs on to x = 40 and the opaque white square covers columns 32 to 39, so white
    // here proves the second batch was drawn after the line.
    EXPECT_PIXEL(img, 34, 11, kWhite) << "the second batch covers the line";
    EXPECT_PIXEL(img, 31, 8, kBlack);
    EXPECT_PIXEL(img, 32, 8, kWhite);
    EXPECT_PIXEL_NEAR(img, 50, 9, 0xFF808080, 3) << "the second batch still blends";
    // Width 2 on x = 16 covers columns 15 and 16. Row 25 lies below the blue square, so alpha 0x80
    // mixes red with black: 255 * 128 / 255 = 128, or 0x80.
    EXPECT_PIXEL_NEAR(img, 15, 25, 0xFF800000, 3) << "half-alpha line, left of the edge";
    EXPECT_PIXEL_NEAR(img, 16, 25, 0xFF800000, 3) << "right of the edge";
    EXPECT_PIXEL(img, 14, 25, kBlack);
    EXPECT_PIXEL(img, 17, 25, kBlack);
}

} // namespace
