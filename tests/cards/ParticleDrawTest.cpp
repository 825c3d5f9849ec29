// Particles drawn headlessly through the sprite renderer and read back: the
// layers with the camera or the layer offset, the colour and the life curve,
// the manager's direct drawing and the render list; emission over the
// opaque pixels of a table object's and a window's picture.

#include "ParticleTestUtil.h"

#include "graphics2d/D3DXSprite.h"

#include <memory>

using namespace Solitaire;
using namespace parttest;

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr uint16_t kAll = PARTICLE_LAYER_ALL;

// Fixture with a device, a sprite and a set of templates; draw() turns a render call into a
// picture that the tests probe pixel by pixel.
class ParticleDraw : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        startDevice();
        ASSERT_NE(device(), nullptr);
        // Plain white, so the colour seen on screen comes from the template and its life curve
        // alone.
        libraryTexture(L"PT_WHITE", 16, 16, [](UINT, UINT) { return 0xFFFFFFFF; });
        libraryAnimation(L"PT_DOT", L"PT_WHITE");
        m_sprite = std::make_unique<Ostrel::D3DXSprite>(Ostrel::D3DInterface::getInstance());
        ASSERT_TRUE(m_sprite->Create());
        // The colour curve multiplies COLOR: white at birth leaves red as it is, and 00FFFFFF at
        // the end takes only the alpha to 0. "table" inherits the rest of "red" through VORLAGE
        // and changes the layer alone. "invisible" has no ANIMATION, and "burst" stops after one
        // particle.
        load(LR"(<P>
            <PARTIKEL_VORLAGE NAME="red" ANIMATION="PT_DOT" LIFETIME="10" SIZE="20 20" COLOR="FFFF0000" IGNORE_CAMERA="1">
                <COLOR_AT_LIFE><VALUE_DELTATIME VALUE="FFFFFFFF"/><VALUE_DELTATIME VALUE="00FFFFFF" DELTA_TIME="1"/></COLOR_AT_LIFE>
            </PARTIKEL_VORLAGE>
            <PARTIKEL_VORLAGE NAME="table" VORLAGE="red" IGNORE_CAMERA="0"/>
            <PARTIKEL_VORLAGE NAME="invisible" LIFETIME="10" SIZE="20 20" IGNORE_CAMERA="1"/>
            <EMITTER_VORLAGE NAME="burst" IGNORE_CAMERA="1" LIFETIME="1" PPS="100" MAXPARTIKEL="1">
                <PARTIKEL>"|red|"</PARTIKEL>
            </EMITTER_VORLAGE>
        </P>)");
    }
    void TearDown() override {
        m_sprite.reset();
        ParticleTest::TearDown();
    }

    // Draws one frame on black and returns it. The defaults are a neutral camera and no offset; a
    // test passes its own pan, zoom or offset to see which of them reach the layer. The readback
    // comes after End, when the sprite batch is finished.
    Image draw(const std::function<void(RenderContext&)>& body, D3DXVECTOR2 pan = {0, 0}, float zoom = 1.0f,
               D3DXVECTOR2 offset = {0, 0}) {
        clear(kBlack);
        RenderContext context(m_sprite.get(), FRECT(0, 0, 640, 480));
        context.pan = pan;
        context.zoom = zoom;
        context.offset = offset;
        EXPECT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr));
        body(context);
        m_sprite->End();
        return readBackBuffer();
    }

    // Returns a running clone and leaves the template as it was; the caller owns the clone and
    // must release it.
    SolPartikel* started(const std::wstring& name, D3DXVECTOR2 at) {
        SolPartikel* p = manager().findTemplate(name)->clone();
        p->start(at);
        return p;
    }

    std::unique_ptr<Ostrel::D3DXSprite> m_sprite;
};

} // namespace

TEST_F(ParticleDraw, AnOverlayParticleIsDrawnAtItsPositionPlusTheOffset) {
    SolPartikel* p = started(L"red", D3DXVECTOR2(100, 100));
    const Image img = draw([&](RenderContext& c) { p->render(c); }, {500, 500}, 3.0f, {10, 5});
    // Centred on (110, 105), 20 x 20: the camera does not touch the overlay layer.
    EXPECT_PIXEL_NEAR(img, 110, 105, kRed);
    // The square covers x 100 to 120 and y 95 to 115: these two points lie 2 pixels inside
    // opposite corners, the next two lie 4 and 5 pixels outside.
    EXPECT_PIXEL_NEAR(img, 102, 97, kRed);
    EXPECT_PIXEL_NEAR(img, 118, 113, kRed);
    EXPECT_PIXEL_NEAR(img, 124, 105, kBlack);
    EXPECT_PIXEL_NEAR(img, 110, 90, kBlack);
    p->release();
}

TEST_F(ParticleDraw, ATableParticleFollowsTheCameraPanAndZoom) {
    SolPartikel* p = started(L"table", D3DXVECTOR2(100, 100));
    const Image img = draw([&](RenderContext& c) { p->render(c); }, {50, 20}, 2.0f, {300, 300});
    // The position is shifted by the pan, not scaled; the size is scaled.
    EXPECT_PIXEL_NEAR(img, 150, 120, kRed);
    // Centre (100 + 50, 100 + 20) and 20 x 2 = 40 pixels wide: x 130 to 170, y 100 to 140. The
    // layer offset of (300, 300) plays no part here.
    EXPECT_PIXEL_NEAR(img, 132, 120, kRed);
    EXPECT_PIXEL_NEAR(img, 168, 138, kRed);
    EXPECT_PIXEL_NEAR(img, 174, 120, kBlack);
    EXPECT_PIXEL_NEAR(img, 100, 100, kBlack);
    p->release();
}

TEST_F(ParticleDraw, TheColourCurveFadesTheParticleAndWithoutAnimationNothingIsDrawn) {
    SolPartikel* p = started(L"red", D3DXVECTOR2(100, 100));
    p->update(5.0f); // half its life: alpha 0.5 over black
    Image img = draw([&](RenderContext& c) { p->render(c); });
    // Half of 255 rounds to 80 hex in the red channel; the black behind it adds nothing.
    EXPECT_PIXEL_NEAR(img, 100, 100, 0xFF800000);
    p->update(5.0f);
    img = draw([&](RenderContext& c) { p->render(c); });
    EXPECT_PIXEL_NEAR(img, 100, 100, kBlack);
    p->release();

    // Started and with a size, so the missing animation is what keeps it off the screen.
    SolPartikel* ghost = started(L"invisible", D3DXVECTOR2(100, 100));
    img = draw([&](RenderContext& c) { ghost->render(c); });
    EXPECT_PIXEL_NEAR(img, 100, 100, kBlack);
    ghost->release();
}

TEST_F(ParticleDraw, TheManagerDrawsALayerDirectlyOrThroughTheRenderList) {
    manager().spawn(L"burst", D3DXVECTOR2(300, 200));
    manager().update(0.02f, kAll);
    ASSERT_EQ(manager().getLiveParticles().size(), 1u);
    // Layer 1 is where IGNORE_CAMERA="1" puts both the emitter and its particle.
    Image img = draw([](RenderContext& c) {
        c.layer = 1;
        manager().render(c);
    });
    EXPECT_PIXEL_NEAR(img, 300, 200, kRed);
    img = draw([](RenderContext& c) {
        c.layer = 0;
        manager().render(c);
    });
    EXPECT_PIXEL_NEAR(img, 300, 200, kBlack) << "layer 0 holds nothing";

    auto* card = new FakeDrawable();
    card->m_key = 1.0f;
    img = draw([&](RenderContext& c) {
        // The list lives inside the callback, so it is gone before the card's reference count is
        // checked.
        RenderList list;
        c.layer = 1;
        manager().collectRenderObjects(c, list);
        list.add(card, card->m_key);
        ASSERT_EQ(list.getEntries().size(), 3u) << "the emitter, its particle and the card";
        list.sort();
        EXPECT_EQ(list.getEntries().front().object, card) << "lower keys first";
        list.render(c);
    });
    EXPECT_PIXEL_NEAR(img, 300, 200, kRed);
    EXPECT_EQ(card->m_renders, 1);
    EXPECT_EQ(card->getRefCount(), 1u) << "the list let its references go";
    card->release();
}

TEST_F(ParticleDraw, EmissionOverAnObjectStartsOnItsOpaquePixelsPointingOutwards) {
    // A 32 x 32 picture, opaque only in its right half.
    Ostrel::Texture2D* half =
        libraryTexture(L"PT_HALF", 32, 32, [](UINT x, UINT) { return x >= 16 ? 0xFFFFFFFF : 0x00FFFFFF; });
    load(LR"(<P><PARTIKEL_VORLAGE NAME="dot" LIFETIME="5" SPEED="10"/>
        <EMITTER_VORLAGE NAME="aura" LIFETIME="5" PPS="100"><PARTIKEL>"|dot|"</PARTIKEL></EMITTER_VORLAGE></P>)");
    auto* card = new FakeDrawable();
    card->m_texture = half;
    // The position is the top left corner, so the picture covers x 200 to 264 and y 100 to 228.
    card->m_transform = Ostrel::SpriteTransform(D3DXVECTOR2(200, 100), D3DXVECTOR2(64, 128));
    manager().spawnOn(L"aura", card);
    manager().update(0.5f, kAll);
    const auto& live = manager().getLiveParticles();
    ASSERT_GE(live.size(), 40u);
    for (SolPartikel* p : live) {
        // Scaled twice across and four times down, the opaque half spans x 232 to 264.
        // Emitted in this update, each then moved for the whole frame time.
        const D3DXVECTOR2 at = p->getPosition() - p->getVelocity() * 0.5f;
        EXPECT_GE(at.x, 231.0f);
        EXPECT_LE(at.x, 266.0f);
        EXPECT_GE(at.y, 99.0f);
        EXPECT_LE(at.y, 229.0f);
        // The picture's centre is at x 232, the left edge of the opaque half, so outwards means to
        // the right for the start points on it.
        EXPECT_GE(p->getVelocity().x, 0.0f) << "away from the picture's centre";
        EXPECT_FLOAT_EQ(p->getRenderSortKey(), 6.0f);
    }
    manager().clearLive();
    card->release();
}

TEST_F(ParticleDraw, EmissionOverAWindowUsesThePartOfThePictureItShows) {
    // Opaque only in the bottom-right quarter of 32 x 32; the window shows the bottom half.
    Ostrel::Texture2D* quarter = libraryTexture(
        L"PT_QUARTER", 32, 32, [](UINT x, UINT y) { return (x >= 16 && y >= 16) ? 0xFFFFFFFF : 0x00000000; });
    load(LR"(<P><PARTIKEL_VORLAGE NAME="dot" LIFETIME="5"/>
        <EMITTER_VORLAGE NAME="shine" LIFETIME="5" PPS="100"><PARTIKEL>"|dot|"</PARTIKEL></EMITTER_VORLAGE></P>)");
    auto* window = new FakeWindow();
    // In the shown part columns 16 to 32 are opaque over the whole height. At double size that is
    // x 132 to 164 and y 100 to 132.
    window->m_rect = FRECT(100, 100, 164, 132); // 64 x 32 shows the 32 x 16 texture part
    window->m_texture = quarter;
    window->m_hasTextureRect = true;
    window->m_textureRect = RECT{0, 16, 32, 32};
    SolPartikelEmitter* e = manager().spawn(L"shine", D3DXVECTOR2(0, 0));
    // Replaces the spawn point (0, 0) as the source, so it has to be set before the first update
    // emits.
    e->setEmitWindow(window);
    manager().update(0.3f, kAll);
    const auto& live = manager().getLiveParticles();
    ASSERT_GE(live.size(), 20u);
    for (SolPartikel* p : live) {
        EXPECT_GE(p->getPosition().x, 132.0f);
        EXPECT_LE(p->getPosition().x, 164.0f);
        EXPECT_GE(p->getPosition().y, 100.0f);
        EXPECT_LE(p->getPosition().y, 132.0f);
        // Particles over a window take a fixed key, far above the table keys used here, instead of
        // one derived from an object.
        EXPECT_FLOAT_EQ(p->getRenderSortKey(), 10000.0f);
    }
    manager().clearLive();
    window->release();
}
