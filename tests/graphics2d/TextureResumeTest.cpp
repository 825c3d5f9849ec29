// Pictures resumed for later use: they count as resumed at once and make
// their image at the first draw, pixel read or lock, the same image as a
// picture loaded plainly.
#include "SpriteTestUtil.h"

#include "graphics2d/D3DXSprite.h"
#include "graphics2d/TexInitParams.h"
#include "graphics2d/TextureManager.h"

#include <functional>
#include <memory>

using namespace Ostrel;
using spritetest::Image;

namespace {

using namespace testsupport::colours;

// Holds the same picture twice: in m_plain loaded with its image, in m_later loaded suspended.
// Tests compare the two by pixel reads and by drawing.
class TextureResume : public ::testing::Test {
protected:
    // The order matters: the device must exist before pictures and the sprite are made, the image
    // files before the managers load them, and the default load settings before m_plain, so that
    // it is not suspended.
    void SetUp() override {
        textest::startDevice();
        ASSERT_NE(spritetest::device(), nullptr);
        textest::writeFixtures();
        TexInitParams{}.apply();
        m_plain.load(m_node, TextureSizeLimits());
        m_later = loadSuspended();
        m_sprite = std::make_unique<D3DXSprite>(D3DInterface::getInstance());
        ASSERT_TRUE(m_sprite->Create());
    }
    // The default settings are applied again so that no later test loads its pictures suspended.
    void TearDown() override {
        m_sprite.reset();
        TexInitParams{}.apply();
    }

    // The picture as a card set loads it: suspended, only its size read.
    std::unique_ptr<TextureManager> loadSuspended() {
        // The settings act on loads made after apply(), not on one manager. They are therefore set
        // just before the load and put back before returning.
        TexInitParams suspended;
        suspended.m_suspendOnLoad = true;
        suspended.apply();
        auto m = std::make_unique<TextureManager>();
        m->load(m_node, TextureSizeLimits());
        TexInitParams{}.apply();
        return m;
    }
    Texture2D* plain() { return m_plain.getTexture2D(L"S"); }
    // Looks the picture up in the current m_later, so the pointer must be fetched again after
    // m_later is replaced.
    Texture2D* later() { return m_later->getTexture2D(L"S"); }

    // Draws the picture unscaled at (20, 10) over black, so texel (x, y) lands on screen pixel (20
    // + x, 10 + y). Drawing is itself a use that makes a pending image.
    Image drawn(Texture2D* t) {
        spritetest::clear(kBlack);
        EXPECT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr));
        const D3DXVECTOR2 at(20, 10);
        EXPECT_TRUE(m_sprite->Draw(t, nullptr, nullptr, nullptr, nullptr, &at, &kWhite));
        EXPECT_TRUE(m_sprite->End());
        return spritetest::readBackBuffer();
    }

    // Only parsed here; the file it names is opened when a manager loads the node, after SetUp has
    // written it.
    XMLNode m_node = textest::parse(L"<TEX><TEXTUR2D NAME=\"S\"><FILE FILENAME=\"texfix\\sheet.png\"/></TEXTUR2D></TEX>");
    TextureManager m_plain;
    std::unique_ptr<TextureManager> m_later;
    std::unique_ptr<D3DXSprite> m_sprite;
};

TEST_F(TextureResume, APictureMakesItsImageAtItsFirstUseAndItIsTheLoadedOne) {
    ASSERT_NE(plain(), nullptr);
    const Image want = drawn(plain());
    // Each entry is one way of needing the image. It runs as the very first use of a freshly
    // loaded picture.
    const struct {
        const char* use;
        std::function<void(Texture2D&)> act;
    } cases[] = {
        {"drawn", [&](Texture2D& t) { drawn(&t); }},
        {"pixel read", [](Texture2D& t) {
             D3DXCOLOR c;
             EXPECT_TRUE(t.getPixel(c, 5, 7));
         }},
        {"locked", [](Texture2D& t) {
             D3DLOCKED_RECT lr;
             ASSERT_TRUE(t.lockRect(0, lr, RECT{0, 0, 4, 4}, D3DLOCK_READONLY));
             t.unlockRect(0);
         }},
        {"object asked for", [](Texture2D& t) { EXPECT_NE(t.getD3DTextureRef(), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use);
        // A use ends the pending state, so every case needs a new suspended picture.
        m_later = loadSuspended();
        Texture2D* t = later();
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(t->isSuspended());
        t->resumeWhenUsed();
        EXPECT_FALSE(t->isSuspended());
        EXPECT_TRUE(t->isResumePending());
        EXPECT_EQ(t->getWidth(), 64u); // known without the image
        EXPECT_EQ(t->getHeight(), 32u);
        // Checked again because asking for the size must not have made the image.
        EXPECT_TRUE(t->isResumePending());
        c.act(*t);
        EXPECT_FALSE(t->isResumePending());
        // Covers the first and last texel and two inside. The colours are compared exactly, as
        // 8-bit channels.
        for (const auto& [x, y] : {std::pair{0u, 0u}, {5u, 7u}, {63u, 31u}, {32u, 16u}}) {
            D3DXCOLOR a, b;
            ASSERT_TRUE(t->getPixel(a, x, y));
            ASSERT_TRUE(plain()->getPixel(b, x, y));
            EXPECT_EQ(D3DCOLOR(a), D3DCOLOR(b)) << x << "," << y;
        }
        const Image got = drawn(t);
        // Screen points from the first texel at (20, 10) to the last at (20 + 63, 10 + 31) = (83,
        // 41). The last point, (84, 42), is just outside and must show the background.
        for (const auto& [x, y] : {std::pair{20, 10}, {27, 15}, {52, 26}, {83, 41}, {84, 42}})
            EXPECT_TRUE(spritetest::near(got.at(x, y), want.at(x, y), 2))
                << x << "," << y << ": " << spritetest::hex(got.at(x, y)) << " want "
                << spritetest::hex(want.at(x, y));
    }
}

TEST_F(TextureResume, SuspendedAgainBeforeItsFirstUseItStaysWithoutAnImage) {
    Texture2D* t = later();
    ASSERT_NE(t, nullptr);
    t->resumeWhenUsed();
    // Suspending withdraws the pending request, so the pixel read below finds nothing to make.
    t->suspend();
    EXPECT_TRUE(t->isSuspended());
    EXPECT_FALSE(t->isResumePending());
    D3DXCOLOR c;
    EXPECT_FALSE(t->getPixel(c, 1, 1)); // a suspended picture is not made for a pixel read
    // A picture that is already there is left as it is.
    Texture2D* p = plain();
    // Kept so that the check below can tell an untouched object from one made again.
    IDirect3DTexture9* object = p->getD3DTextureRef();
    p->resumeWhenUsed();
    EXPECT_FALSE(p->isResumePending());
    EXPECT_EQ(p->getD3DTextureRef(), object);
    // Resumed the usual way, it makes its image at once.
    t->setSuspended(false);
    // Not pending even before the pixel read, unlike after resumeWhenUsed().
    EXPECT_FALSE(t->isResumePending());
    EXPECT_TRUE(t->getPixel(c, 1, 1));
}

} // namespace
