/*
 * Builds backgrounds from small XML nodes and generated pictures, then checks which textures
 * become pictures, how one is picked, and what reaches the back buffer. The device has to be
 * started before a background is created, and each background is given up through release(). The
 * last test draws through a real sprite and reads the pixels back.
 */
#include "StylesTestUtil.h"

#include "cards/styles/Background.h"
#include "core/FRect.h"
#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/D3DXSprite.h"
#include "graphics2d/Texture.h"

#include <set>

using namespace Solitaire;
using styletest::parse;
using styletest::texture;
using styletest::writePicture;

TEST(Background, PicturesAreTheTexturesNamedBackground) {
    styletest::startDevice();
    const std::wstring a = writePicture("bg_a", 8, 8, 0xFF10A040);
    const std::wstring b = writePicture("bg_b", 8, 8, 0xFF2050F0);
    Ostrel::XMLNode node = parse(L"<BG NAME=\"Filz\">" + texture(L"BACKGROUND_1", a) +
                                 texture(L"BACKGROUND_2", b) + texture(L"LOGO", a) + L"</BG>");
    auto* bg = new Background(node);
    EXPECT_EQ(bg->getName(), L"Filz");
    ASSERT_EQ(bg->getPictures().size(), 2u);
    EXPECT_EQ(bg->getPictures()[0]->getName(), L"BACKGROUND_1");
    EXPECT_EQ(bg->getPictures()[1]->getName(), L"BACKGROUND_2");
    EXPECT_EQ(bg->getSortKey(), 0.0f);
    // Both pictures come up when asked often enough.
    std::set<std::wstring> seen;
    // With two equally likely pictures, 40 independent picks would miss one of them about once in
    // 2^39 runs, so the random choice hardly disturbs the test.
    for (int i = 0; i < 40; ++i) {
        bg->pickRandomTexture();
        ASSERT_NE(bg->getTexture(), nullptr);
        seen.insert(bg->getTexture()->getName());
    }
    EXPECT_EQ(seen.size(), 2u);
    bg->release();

    Ostrel::XMLNode one = parse(L"<BG>" + texture(L"MY_BACKGROUND", a) + L"</BG>");
    auto* single = new Background(one);
    for (int i = 0; i < 5; ++i) {
        single->pickRandomTexture();
        EXPECT_EQ(single->getTexture()->getName(), L"MY_BACKGROUND");
    }
    single->release();
}

TEST(Background, WithoutPicturesItIsListedAndDrawsNothing) {
    styletest::startDevice();
    // The capture starts before the constructor runs, so a message naming the background is caught
    // whether it is written there or during the pick.
    Ostrel::LogCapture log;
    Ostrel::XMLNode node =
        parse(L"<BG NAME=\"leer\">" + texture(L"LOGO", writePicture("bg_c", 4, 4, 0xFFFFFFFF)) + L"</BG>");
    auto* bg = new Background(node);
    // The only texture is LOGO, which does not count as a picture, so the pointer stays null both
    // before and after picking.
    EXPECT_EQ(bg->getTexture(), nullptr);
    bg->pickRandomTexture();
    EXPECT_EQ(bg->getTexture(), nullptr);
    EXPECT_TRUE(log.contains(L"leer"));
    bg->release();
}

TEST(Background, ThePictureFillsTheRenderRectangle) {
    styletest::startDevice();
    using namespace Ostrel;
    Ostrel::XMLNode node =
        parse(L"<BG>" + texture(L"BACKGROUND", writePicture("bg_d", 4, 4, 0xFF20C060)) + L"</BG>");
    auto* bg = new Background(node);
    IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
    D3DXSprite sprite(D3DInterface::getInstance());
    ASSERT_TRUE(sprite.Create());
    // Clearing to black gives the pixels outside the rectangle a known value, which the last two
    // checks compare with 0.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_TRUE(sprite.Begin(0x10, nullptr));
    EXPECT_TRUE(bg->render(sprite, FRECT(100.0f, 50.0f, 300.0f, 250.0f)));
    EXPECT_TRUE(sprite.End());
    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    ASSERT_TRUE(dev->readPixels(bb, px, w, h));
    bb->Release();
    // Pixels lie row by row, w to a row; the mask drops alpha so that only the colour is compared.
    auto at = [&](UINT x, UINT y) { return px[size_t(y) * w + x] & 0xFFFFFF; };
    // The rectangle spans x 100 to 300 and y 50 to 250. Samples stay two pixels away from its
    // edges, so filtering or rounding at the border cannot decide the result.
    EXPECT_EQ(at(102, 52), 0x20C060u);
    EXPECT_EQ(at(298, 248), 0x20C060u);
    EXPECT_EQ(at(200, 150), 0x20C060u);
    EXPECT_EQ(at(98, 150), 0u);
    EXPECT_EQ(at(200, 252), 0u);
    bg->release();
}
