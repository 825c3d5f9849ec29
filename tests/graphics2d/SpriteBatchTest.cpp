#include "SpriteEffectFixture.h"

#include "graphics2d/SpriteSet.h"

#include <cmath>
#include <memory>

using namespace Ostrel;
using spritetest::device;
using spritetest::Image;

namespace {

using namespace testsupport::colours;

// The device interface's own batched renderer, with a test effect as its default.
class SpriteBatch : public ::testing::Test {
protected:
    void SetUp() override {
        textest::startDevice();
        ASSERT_NE(D3DInterface::getInstance()->getSprites(), nullptr);
        m_sprite = &D3DInterface::getInstance()->getSprites()->getSprite();
        ASSERT_NE(m_sprite->getVertexBuffer(), nullptr) << "the device interface created the renderer";
        m_effect = spritetest::loadSpriteTestEffect(8, false);
        m_sprite->setDefaultEffect(m_effect);
    }
    void TearDown() override {
        if (m_sprite->IsBegun())
            m_sprite->End();
        m_sprite->setDefaultEffect(nullptr);
        m_effect->release();
        for (IDirect3DTexture9* t : m_textures)
            t->Release();
    }

    IDirect3DTexture9* texture(D3DCOLOR c, UINT size = 4) {
        m_textures.push_back(spritetest::makeTexture(size, size, spritetest::solid(c)));
        return m_textures.back();
    }
    bool drawAt(IDirect3DTexture9* t, float x, float y, D3DCOLOR colour = kWhite) {
        const D3DXVECTOR2 at(x, y);
        return m_sprite->DrawSprite2D(t, nullptr, nullptr, nullptr, nullptr, &at, &colour);
    }
    uint64_t draws() const { return device()->stats().draws; }
    // Space seen straight on, a unit a pixel of a 640 x 480 target, depth
    // off: sprites in space land where their x and y say.
    static void spaceAsPixels() {
        D3DXMATRIX view, projection;
        D3DXMatrixIdentity(&view);
        D3DXMatrixOrthoOffCenterLH(&projection, 0.f, 640.f, 480.f, 0.f, 0.f, 100.f);
        device()->SetTransform(D3DTS_VIEW, &view);
        device()->SetTransform(D3DTS_PROJECTION, &projection);
        device()->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }

    Sprite* m_sprite = nullptr;
    Effect* m_effect = nullptr;
    std::vector<IDirect3DTexture9*> m_textures;
};

TEST_F(SpriteBatch, BatchesDoNotNestAndNeedAnEffect) {
    IDirect3DTexture9* red = texture(kRed);
    spritetest::clear(kBlack);
    const uint64_t before = draws();
    EXPECT_FALSE(m_sprite->End()) << "End without a batch";
    EXPECT_EQ(draws(), before);

    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_TRUE(drawAt(red, 10, 10));
    EXPECT_FALSE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr)) << "batches do not nest";
    EXPECT_TRUE(m_sprite->IsBegun());
    EXPECT_EQ(m_sprite->getQueued2D(), 1u) << "the open batch goes on unchanged";
    EXPECT_EQ(m_sprite->getFlags(), 0u);
    EXPECT_TRUE(m_sprite->End());
    EXPECT_PIXEL(spritetest::readBackBuffer(), 11, 11, kRed);
    EXPECT_FALSE(drawAt(red, 10, 10)) << "nothing is queued outside a batch";

    m_sprite->setDefaultEffect(nullptr);
    EXPECT_FALSE(m_sprite->Begin(0, nullptr)) << "no effect given and none by default";
    EXPECT_TRUE(m_sprite->Begin(0, m_effect)) << "the given effect draws";
    EXPECT_TRUE(m_sprite->End());
}

TEST_F(SpriteBatch, DefaultEffectHoldsOneReference) {
    const uint32_t held = m_effect->getRefCount();
    Effect* other = spritetest::loadSpriteTestEffect(4, false);
    m_sprite->setDefaultEffect(other);
    EXPECT_EQ(m_effect->getRefCount(), held - 1);
    EXPECT_EQ(other->getRefCount(), 2u);
    m_sprite->setDefaultEffect(m_effect);
    EXPECT_EQ(other->getRefCount(), 1u);
    other->release();
}

// Sprites need a new draw call only when a texture is neither bound to one of
// TEX_COUNT slots nor has a free slot left.
TEST_F(SpriteBatch, DrawCallsFollowTheTextureSlots) {
    std::vector<IDirect3DTexture9*> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(texture(0xFF000000 | D3DCOLOR(0x1C * (i + 1)) << 16 | D3DCOLOR(0xFF - 0x1C * i)));
    std::vector<IDirect3DTexture9*> alternating;
    for (int i = 0; i < 40; ++i)
        alternating.push_back(nine[i % 2]);
    struct Case {
        const char* name;
        int texCount;
        std::vector<IDirect3DTexture9*> textures;
        uint64_t draws;
    } cases[] = {
        {"nine textures, eight slots", 8, nine, 2},
        {"nine textures, four slots", 4, nine, 3},
        {"two textures alternating", 8, alternating, 1},
        {"two textures alternating, four slots", 4, alternating, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Effect* fx = spritetest::loadSpriteTestEffect(c.texCount, false);
        spritetest::clear(kBlack);
        ASSERT_TRUE(m_sprite->Begin(0, fx));
        for (size_t i = 0; i < c.textures.size(); ++i)
            EXPECT_TRUE(drawAt(c.textures[i], float(8 * (i % 40)), 20.f + float(8 * (i / 40))));
        const uint64_t before = draws();
        EXPECT_TRUE(m_sprite->End());
        EXPECT_EQ(draws() - before, c.draws);
        EXPECT_EQ(m_sprite->getTexCount(), c.texCount);
        // Every sprite shows its own texture: the slot in each vertex picks it.
        const Image img = spritetest::readBackBuffer();
        for (size_t i = 0; i < c.textures.size(); ++i) {
            D3DLOCKED_RECT lr;
            c.textures[i]->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
            const D3DCOLOR want = *static_cast<D3DCOLOR*>(lr.pBits);
            c.textures[i]->UnlockRect(0);
            EXPECT_PIXEL(img, int(8 * (i % 40)) + 1, 21 + int(8 * (i / 40)), want) << "sprite " << i;
        }
        fx->release();
    }
}

// A batch of sprites in space alone takes the effect's count too: with one
// slot (the shipped effect's) a draw whose shader samples one texture never
// gets a sprite of another.
TEST_F(SpriteBatch, ThreeDimensionalBatchesTakeTheEffectsSlotCount) {
    spaceAsPixels();
    std::vector<IDirect3DTexture9*> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(texture(0xFF000000 | D3DCOLOR(0x1C * (i + 1)) << 16));
    for (const auto& [texCount, wanted] : {std::pair{1, 9}, std::pair{8, 2}}) {
        SCOPED_TRACE(texCount);
        Effect* fx = spritetest::loadSpriteTestEffect(texCount, false);
        ASSERT_TRUE(m_sprite->Begin(0, fx));
        const D3DXVECTOR3 scale(8, 8, 1);
        for (size_t i = 0; i < nine.size(); ++i) {
            const D3DXVECTOR3 at(float(20 + 10 * i), 40, 5);
            EXPECT_TRUE(m_sprite->DrawSprite3D(nine[i], nullptr, &scale, nullptr, &at, nullptr, &kWhite));
        }
        const uint64_t before = draws();
        EXPECT_TRUE(m_sprite->End());
        EXPECT_EQ(draws() - before, uint64_t(wanted));
        EXPECT_EQ(m_sprite->getTexCount(), texCount);
        fx->release();
    }
}

// With one slot, six sprites of two alternating textures take two draws
// when none overlaps another: a sprite joins the last run of its texture when
// it overlaps nothing drawn since. Overlapping ones keep their six draws, so
// each is drawn over the one before. SORT_TEXTURE groups the queue by texture
// before the slots are handed out. Every sprite still shows its own texture.
TEST_F(SpriteBatch, SortingByTextureGroupsTheDrawCalls) {
    IDirect3DTexture9* red = texture(kRed);
    IDirect3DTexture9* blue = texture(kBlue);
    const struct Case {
        unsigned flags;
        int spacing; // the sprites are four pixels wide
        uint64_t draws;
    } cases[] = {
        {0u, 10, 2},
        {0u, 4, 2},
        {0u, 3, 6},
        {unsigned(D3DXSPRITE_SORT_TEXTURE), 10, 2},
        {unsigned(D3DXSPRITE_SORT_TEXTURE | D3DXSPRITE_ALPHABLEND), 10, 2},
    };
    Effect* fx = spritetest::loadSpriteTestEffect(1, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " spacing " << c.spacing);
        spritetest::clear(kBlack);
        ASSERT_TRUE(m_sprite->Begin(c.flags, fx));
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(drawAt(i % 2 ? blue : red, float(c.spacing * i), 10.f));
        const uint64_t before = draws();
        EXPECT_TRUE(m_sprite->End());
        EXPECT_EQ(draws() - before, c.draws);
        const Image img = spritetest::readBackBuffer();
        for (int i = 0; i < 6; ++i) {
            EXPECT_PIXEL(img, c.spacing * i + 1, 11, i % 2 ? kBlue : kRed) << "sprite " << i;
            // Where two sprites meet, the later one is on top.
            if (c.spacing < 4 && i > 0) {
                EXPECT_PIXEL(img, c.spacing * i, 11, i % 2 ? kBlue : kRed) << "sprite " << i << " on top";
            } else if (c.spacing == 4 && i > 0) {
                EXPECT_PIXEL(img, c.spacing * i - 1, 11, i % 2 ? kRed : kBlue) << "sprite " << i - 1 << " whole";
            }
        }
    }
    fx->release();
}

// Moving sprites to an earlier run of their texture never changes a pixel:
// a scene of many overlapping and touching sprites of four textures, turned
// and half-transparent, looks the same drawn in one batch as drawn one
// sprite at a time.
TEST_F(SpriteBatch, GroupingByTextureKeepsEveryPixel) {
    IDirect3DTexture9* textures[4] = {texture(0xFFE04030, 16), texture(0x8030A0F0, 16),
                                      texture(0xC0F0E020, 16), texture(0x6020C040, 16)};
    Effect* fx = spritetest::loadSpriteTestEffect(1, false);
    auto scene = [&](unsigned flags) {
        spritetest::clear(kBlack);
        const uint64_t before = draws();
        EXPECT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND | flags, fx));
        uint32_t random = 12345;
        for (int i = 0; i < 120; ++i) {
            random = random * 1103515245u + 12345u;
            const float x = float((random >> 8) % 200), y = float((random >> 16) % 120);
            const float turn = (i % 5 == 0) ? 0.3f * float(i % 7) : 0.0f;
            const D3DXVECTOR2 scale(1.0f + float(i % 3), 1.0f + float(i % 2));
            const D3DXVECTOR2 at(x, y), centre(8.0f, 8.0f);
            const D3DCOLOR colour = 0xFFFFFFFF;
            EXPECT_TRUE(m_sprite->DrawSprite2D(textures[(random >> 24) % 4], nullptr, &scale, &centre,
                                               turn != 0.0f ? &turn : nullptr, &at, &colour));
        }
        EXPECT_TRUE(m_sprite->End());
        return std::make_pair(spritetest::readBackBuffer(), draws() - before);
    };
    const auto [grouped, groupedDraws] = scene(0);
    const auto [oneByOne, eachDraws] = scene(SPRITE_FLUSH_EACH);
    EXPECT_EQ(eachDraws, 120u);
    EXPECT_LT(groupedDraws, 110u) << "some sprites joined an earlier run";
    EXPECT_TRUE(testsupport::imagesNear(grouped, oneByOne, 0, "sprite-grouping"));

    // A board of tiles turned by quarter turns, two textures in turn: the
    // turned corners land a hair off the pixel grid, and the tiles still
    // only touch, so the board takes a draw per texture.
    auto board = [&](unsigned flags) {
        spritetest::clear(kBlack);
        const uint64_t before = draws();
        EXPECT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND | flags, fx));
        for (int i = 0; i < 36; ++i) {
            const float turn = 1.5707964f * float(i % 4);
            const D3DXVECTOR2 at(float(20 + 16 * (i % 6)), float(10 + 16 * (i / 6))), centre(8.0f, 8.0f);
            const D3DCOLOR colour = 0xFFFFFFFF;
            EXPECT_TRUE(
                m_sprite->DrawSprite2D(textures[(i + i / 6) % 2], nullptr, nullptr, &centre, &turn, &at, &colour));
        }
        EXPECT_TRUE(m_sprite->End());
        return std::make_pair(spritetest::readBackBuffer(), draws() - before);
    };
    const auto [boardGrouped, boardDraws] = board(0);
    const auto [boardOneByOne, boardEachDraws] = board(SPRITE_FLUSH_EACH);
    EXPECT_EQ(boardDraws, 2u);
    EXPECT_EQ(boardEachDraws, 36u);
    EXPECT_TRUE(testsupport::imagesNear(boardGrouped, boardOneByOne, 0, "sprite-grouping-board"));
    fx->release();
}

TEST_F(SpriteBatch, SubmissionOrderIsDrawingOrder) {
    IDirect3DTexture9* red = texture(kRed);
    IDirect3DTexture9* blue = texture(kBlue);
    spritetest::clear(kBlack);
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_TRUE(drawAt(red, 10, 10));
    EXPECT_TRUE(drawAt(blue, 12, 12));
    EXPECT_TRUE(drawAt(red, 14, 14));
    EXPECT_TRUE(m_sprite->End());
    const Image img = spritetest::readBackBuffer();
    EXPECT_PIXEL(img, 13, 13, kBlue);
    EXPECT_PIXEL(img, 14, 14, kRed);
    EXPECT_PIXEL(img, 10, 10, kRed);
}

TEST_F(SpriteBatch, CullingDropsSpritesOutsideTheRenderTarget) {
    IDirect3DTexture9* red = texture(kRed);
    struct Case {
        float x;
        bool drawn;
    } cases[] = {{-4.0f, true}, {-4.5f, false}, {640.0f, true}, {640.5f, false}, {100.0f, true}};
    ASSERT_TRUE(m_sprite->Begin(SPRITE_CULL, nullptr));
    for (const Case& c : cases) {
        const size_t queued = m_sprite->getQueued2D();
        EXPECT_EQ(drawAt(red, c.x, 10), c.drawn) << c.x;
        EXPECT_EQ(m_sprite->getQueued2D(), queued + (c.drawn ? 1 : 0)) << c.x;
    }
    EXPECT_TRUE(m_sprite->End());
    // Without the flag nothing is culled.
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_TRUE(drawAt(red, -100, 10));
    EXPECT_TRUE(m_sprite->End());

    // Into a 256 x 256 target the target's size counts.
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device()->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                      &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    IDirect3DSurface9* screen = nullptr;
    device()->GetRenderTarget(0, &screen);
    device()->SetRenderTarget(0, surface);
    ASSERT_TRUE(m_sprite->Begin(SPRITE_CULL, nullptr));
    EXPECT_TRUE(drawAt(red, 256.0f, 10));
    EXPECT_FALSE(drawAt(red, 256.5f, 10));
    EXPECT_TRUE(m_sprite->End());
    device()->SetRenderTarget(0, screen);
    screen->Release();
    surface->Release();
    target->Release();
}

TEST_F(SpriteBatch, FlushEachDrawsEverySpriteAtOnce) {
    IDirect3DTexture9* red = texture(kRed);
    spritetest::clear(kBlack);
    ASSERT_TRUE(m_sprite->Begin(SPRITE_FLUSH_EACH, nullptr));
    const uint64_t before = draws();
    EXPECT_TRUE(drawAt(red, 30, 30));
    EXPECT_EQ(draws(), before + 1);
    EXPECT_EQ(m_sprite->getQueued2D(), 0u);
    EXPECT_TRUE(drawAt(red, 40, 30));
    EXPECT_EQ(draws(), before + 2);
    m_sprite->End();
    EXPECT_EQ(draws(), before + 2) << "End has nothing left to draw";
    const Image img = spritetest::readBackBuffer();
    EXPECT_PIXEL(img, 31, 31, kRed);
    EXPECT_PIXEL(img, 41, 31, kRed);
}

// A ring and a quarter of one-pixel sprites in one batch: the run breaks at
// the end of the ring, which wraps; every sprite still lands on its own pixel.
TEST_F(SpriteBatch, RingBufferWrapsPastItsEnd) {
    IDirect3DTexture9* white = texture(kWhite, 1);
    // The batch below wraps once when it starts in the first half of the
    // ring; the batches of earlier tests may have left it anywhere.
    while (m_sprite->getWriteQuad() > SPRITE_RING_QUADS / 2) {
        ASSERT_TRUE(m_sprite->Begin(0, nullptr));
        for (unsigned i = 0; i < SPRITE_RING_QUADS / 4; ++i)
            ASSERT_TRUE(drawAt(white, 0, 0));
        ASSERT_TRUE(m_sprite->End());
    }
    spritetest::clear(kBlack);
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    const unsigned start = m_sprite->getWriteQuad();
    constexpr int kCount = int(SPRITE_RING_QUADS + SPRITE_RING_QUADS / 4), kWidth = 200;
    auto colourOf = [](int i) {
        return 0xFF000000 | D3DCOLOR(i & 0xFF) << 16 | D3DCOLOR((i >> 8) & 0xFF) << 8 | 0x80;
    };
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(drawAt(white, float(i % kWidth), float(i / kWidth), colourOf(i)));
    const uint64_t before = draws();
    EXPECT_TRUE(m_sprite->End());
    EXPECT_EQ(draws() - before, 2u);
    const unsigned firstRun = SPRITE_RING_QUADS - start;
    EXPECT_EQ(m_sprite->getWriteQuad(), (start + firstRun + 4) % SPRITE_RING_QUADS + (kCount - firstRun) + 4);

    const Image img = spritetest::readBackBuffer();
    int wrong = 0;
    for (int i = 0; i < kCount; ++i)
        if (!spritetest::near(img.at(i % kWidth, i / kWidth), colourOf(i), 1) && ++wrong < 5)
            ADD_FAILURE() << "sprite " << i << " shows " << spritetest::hex(img.at(i % kWidth, i / kWidth));
    EXPECT_EQ(wrong, 0);
}

TEST_F(SpriteBatch, EndRestoresTheStateOfBegin) {
    IDirect3DDevice9* dev = device();
    IDirect3DTexture9* red = texture(kRed);
    struct Case {
        unsigned flags;
        DWORD cullAfter;
        DWORD stencilAfter;
    } cases[] = {
        {0, D3DCULL_CW, TRUE},
        {D3DXSPRITE_DONOTSAVESTATE, D3DCULL_NONE, FALSE},
        {D3DXSPRITE_DONOTSAVESTATE | D3DXSPRITE_DONOTMODIFY_RENDERSTATE, D3DCULL_CW, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        ASSERT_TRUE(m_sprite->Begin(c.flags, nullptr));
        EXPECT_TRUE(drawAt(red, 0, 0));
        m_sprite->End();
        DWORD cull = 0, stencil = 0;
        dev->GetRenderState(D3DRS_CULLMODE, &cull);
        dev->GetRenderState(D3DRS_STENCILENABLE, &stencil);
        EXPECT_EQ(cull, c.cullAfter);
        EXPECT_EQ(stencil, c.stencilAfter);
        if (!(c.flags & D3DXSPRITE_DONOTSAVESTATE)) {
            EXPECT_EQ(dev->shaderProgram(), nullptr) << "the effect's program is not left behind";
        }
    }
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}

// Each queue draws with the technique its flags choose.
TEST_F(SpriteBatch, FlagsChooseTheTechnique) {
    Effect* fx = spritetest::loadSpriteTestEffect(8, true);
    IDirect3DTexture9* white = texture(kWhite);
    spaceAsPixels();
    struct Case {
        unsigned flags;
        bool threeD;
        D3DCOLOR want;
    } cases[] = {
        {0, false, kRed},
        {D3DXSPRITE_ALPHABLEND, false, kGreen},
        {SPRITE_ALPHATEST, false, kRed},
        {0, true, kBlue},
        {SPRITE_ALPHATEST, true, kBlue},
        {D3DXSPRITE_ALPHABLEND, true, 0xFFFFFF00},
        {D3DXSPRITE_ALPHABLEND | SPRITE_ALPHATEST, true, 0xFFFF00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << (c.threeD ? " 3D" : " 2D"));
        spritetest::clear(kBlack);
        ASSERT_TRUE(m_sprite->Begin(c.flags, fx));
        if (c.threeD) {
            const D3DXVECTOR3 scale(8, 8, 1), at(50, 50, 10);
            EXPECT_TRUE(m_sprite->DrawSprite3D(white, nullptr, &scale, nullptr, &at, nullptr, &kWhite));
        } else {
            EXPECT_TRUE(drawAt(white, 50, 50));
        }
        m_sprite->End();
        EXPECT_PIXEL(spritetest::readBackBuffer(), 53, 53, c.want);
    }
    fx->release();
}

TEST_F(SpriteBatch, DepthSortingOrdersTheThreeDimensionalQueue) {
    IDirect3DTexture9* red = texture(kRed);
    IDirect3DTexture9* blue = texture(kBlue);
    spaceAsPixels();
    // Red is near the camera at the origin, blue far; red is queued first.
    struct Case {
        unsigned flags;
        D3DCOLOR top;
    } cases[] = {
        {0, kBlue},
        {D3DXSPRITE_SORT_DEPTH_BACKTOFRONT, kRed},
        {D3DXSPRITE_SORT_DEPTH_FRONTTOBACK, kBlue},
        {D3DXSPRITE_SORT_DEPTH_BACKTOFRONT | SPRITE_ALPHATEST, kBlue},
        {D3DXSPRITE_SORT_DEPTH_BACKTOFRONT | D3DXSPRITE_SORT_DEPTH_FRONTTOBACK, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        spritetest::clear(kBlack);
        ASSERT_TRUE(m_sprite->Begin(c.flags, nullptr));
        const D3DXVECTOR3 scale(16, 16, 1), near(100, 100, 5), far(100, 100, 50);
        EXPECT_TRUE(m_sprite->DrawSprite3D(red, nullptr, &scale, nullptr, &near, nullptr, &kWhite));
        EXPECT_TRUE(m_sprite->DrawSprite3D(blue, nullptr, &scale, nullptr, &far, nullptr, &kWhite));
        m_sprite->End();
        EXPECT_PIXEL(spritetest::readBackBuffer(), 108, 108, c.top);
    }
}

TEST_F(SpriteBatch, BillboardsGetTheCameraRotationOnly) {
    IDirect3DTexture9* red = texture(kRed);
    D3DXMATRIX rotation, translation, view;
    D3DXMatrixRotationY(&rotation, 0.5f);
    D3DXMatrixTranslation(&translation, 1.f, 2.f, 3.f);
    D3DXMatrixMultiply(&view, &rotation, &translation);
    device()->SetTransform(D3DTS_VIEW, &view);
    for (bool billboard : {false, true}) {
        ASSERT_TRUE(m_sprite->Begin(billboard ? D3DXSPRITE_BILLBOARD : 0, nullptr));
        const D3DXVECTOR3 scale(1, 1, 1), at(0, 0, 0);
        EXPECT_TRUE(m_sprite->DrawSprite3D(red, nullptr, &scale, nullptr, &at, nullptr, &kWhite));
        m_sprite->End();
        D3DXMATRIX got, want;
        ASSERT_EQ(m_effect->getD3DXEffect()->GetMatrix("g_ViewInv", &got), D3D_OK);
        D3DXMatrixIdentity(&want);
        if (billboard)
            D3DXMatrixTranspose(&want, &rotation); // the inverse of a rotation
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got.m[r][k], want.m[r][k], 1e-5) << billboard << " " << r << k;
    }
    D3DXMatrixIdentity(&view);
    device()->SetTransform(D3DTS_VIEW, &view);
}

TEST_F(SpriteBatch, ThreeDimensionalSpritesQueuedOutsideABatchAreDropped) {
    IDirect3DTexture9* red = texture(kRed);
    const D3DXVECTOR3 scale(1, 1, 1);
    const size_t queued = m_sprite->getQueued3D();
    EXPECT_TRUE(m_sprite->DrawSprite3D(red, nullptr, &scale, nullptr, nullptr, nullptr, &kWhite));
    EXPECT_EQ(m_sprite->getQueued3D(), queued + 1);
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_EQ(m_sprite->getQueued3D(), 0u);
    m_sprite->End();
}

TEST_F(SpriteBatch, PlacementColourAndBlendingMatchTheD3DXRenderer) {
    IDirect3DTexture9* quad = spritetest::makeTexture(16, 16, spritetest::quadrants(16, 16));
    m_textures.push_back(quad);
    const D3DXVECTOR2 scale(2, 2), centre(10, 10), translation(100, 50);
    for (float rotation : {0.0f, D3DX_PI}) {
        spritetest::clear(kBlack);
        ASSERT_TRUE(m_sprite->Begin(0, nullptr));
        EXPECT_TRUE(m_sprite->DrawSprite2D(quad, nullptr, &scale, &centre, &rotation, &translation, &kWhite));
        m_sprite->End();
        const Image img = spritetest::readBackBuffer();
        // At rotation 0 the edges are exact; turned, the rounding of the
        // rotation leaves the edge pixel either way, so one pixel more is checked.
        const bool turned = rotation != 0.0f;
        const int x = turned ? 119 : 100, y = turned ? 69 : 50, s = turned ? -1 : 1, margin = turned ? 1 : 0;
        EXPECT_PIXEL(img, x + margin * s, y + margin * s, kRed) << rotation;
        EXPECT_PIXEL(img, x - (1 + margin) * s, y - (1 + margin) * s, kBlack) << rotation;
        EXPECT_PIXEL(img, x + 30 * s, y + 30 * s, kWhite) << rotation;
        EXPECT_PIXEL(img, x + 32 * s, y + 32 * s, kBlack) << rotation;
    }

    IDirect3DTexture9* halfGreen = texture(0x8000FF00);
    IDirect3DTexture9* red = texture(kRed);
    struct Case {
        unsigned flags;
        IDirect3DTexture9* texture;
        D3DCOLOR colour;
        D3DCOLOR want; // over blue
    } cases[] = {
        {0, red, 0xFF808080, 0xFF800000},
        {D3DXSPRITE_ALPHABLEND, halfGreen, kWhite, 0xFF00807F},
        {0, halfGreen, kWhite, 0xFF00FF00},
        {D3DXSPRITE_ALPHABLEND, red, 0x80FFFFFF, 0xFF80007F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.f, 0);
        ASSERT_TRUE(m_sprite->Begin(c.flags, nullptr));
        EXPECT_TRUE(drawAt(c.texture, 30, 30, c.colour));
        m_sprite->End();
        EXPECT_PIXEL(spritetest::readBackBuffer(), 31, 31, c.want);
    }
}

// Each draw mode fills a 32 x 16 rectangle from a 4 x 4 source whose first
// column and row are red. The rectangle starts half a pixel in, so pixel
// centres sample texel centres.
TEST_F(SpriteBatch, DrawModesFillTheRectangle) {
    m_textures.push_back(
        spritetest::makeTexture(4, 4, [](UINT x, UINT y) { return x == 0 || y == 0 ? kRed : kGreen; }));
    IDirect3DTexture9* tex = m_textures.back();
    const RECT src{0, 0, 4, 4};
    const FRECT dest(10.5f, 10.5f, 42.5f, 26.5f);
    struct Pixel {
        int x, y;
        D3DCOLOR c;
    };
    struct Case {
        const char* name;
        SpriteDrawMode x, y;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"scale",
         SDP_SCALE,
         SDP_SCALE,
         {{11, 20, kRed},
          {18, 20, kRed},
          {19, 20, kGreen},
          {30, 12, kRed},
          {42, 26, kGreen},
          {43, 20, kBlack},
          {30, 27, kBlack},
          {10, 20, kBlack}}},
        {"stretch keeps the aspect, centred",
         SDP_STRETCH,
         SDP_STRETCH,
         {{18, 20, kBlack},
          {19, 20, kRed},
          {22, 20, kRed},
          {23, 20, kGreen},
          {34, 20, kGreen},
          {35, 20, kBlack},
          {30, 12, kRed}}},
        {"clamp at its own size, centred",
         SDP_CLAMP,
         SDP_CLAMP,
         {{25, 17, kRed},
          {26, 18, kGreen},
          {28, 20, kGreen},
          {24, 18, kBlack},
          {29, 18, kBlack},
          {26, 16, kBlack},
          {26, 21, kBlack}}},
        {"whole repeats",
         SDP_REPEAT_INT,
         SDP_REPEAT_INT,
         {{15, 13, kRed},
          {16, 13, kGreen},
          {39, 25, kRed},
          {42, 26, kGreen},
          {43, 25, kBlack},
          {20, 27, kBlack}}},
        {"scaled across, repeated down",
         SDP_SCALE,
         SDP_REPEAT,
         {{30, 15, kRed}, {30, 16, kGreen}, {12, 20, kRed}, {30, 27, kRed}, {30, 28, kBlack}}},
        {"repeated with the cut edges one pixel beyond",
         SDP_REPEAT,
         SDP_REPEAT,
         {{15, 13, kRed},
          {16, 13, kGreen},
          {43, 13, kRed},
          {44, 13, kBlack},
          {30, 27, kRed},
          {43, 27, kRed},
          {30, 28, kBlack}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spritetest::clear(kBlack);
        ASSERT_TRUE(m_sprite->Begin(0, nullptr));
        EXPECT_TRUE(m_sprite->DrawTiledInRect(tex, &src, &dest, c.x, c.y, kWhite));
        m_sprite->End();
        const Image img = spritetest::readBackBuffer();
        for (const Pixel& p : c.pixels)
            EXPECT_PIXEL(img, p.x, p.y, p.c);
    }
}

TEST_F(SpriteBatch, DrawsAgainAfterADeviceReset) {
    IDirect3DTexture9* red = texture(kRed);
    D3DInterface* d3d = D3DInterface::getInstance();
    // Without a saved state the renderer's buffers stay bound after End; the
    // reset must still go through.
    for (unsigned flags : {0u, unsigned(D3DXSPRITE_DONOTSAVESTATE)}) {
        SCOPED_TRACE(flags);
        ASSERT_TRUE(m_sprite->Begin(flags, nullptr));
        EXPECT_TRUE(drawAt(red, 0, 0));
        m_sprite->End();
        EXPECT_NE(m_sprite->getWriteQuad(), 0u);
        const uint64_t resets = device()->stats().resets;
        d3d->resetDevice(*d3d->getPresentParams());
        EXPECT_EQ(device()->stats().resets, resets + 1)
            << "the renderers let go of their default-pool objects";
        EXPECT_EQ(m_sprite->getWriteQuad(), 0u);
    }

    spritetest::clear(kBlack);
    ASSERT_TRUE(m_sprite->Begin(0, nullptr));
    EXPECT_TRUE(drawAt(red, 60, 60));
    m_sprite->End();
    EXPECT_PIXEL(spritetest::readBackBuffer(), 61, 61, kRed);

    // Without buffers (between the two reset signals) Begin refuses.
    d3d->sigBeforeReset();
    EXPECT_FALSE(m_sprite->Begin(0, nullptr));
    d3d->sigAfterReset();
    EXPECT_TRUE(m_sprite->Begin(0, nullptr));
    m_sprite->End();
}

// A renderer made before its device exists has nothing to draw with; it makes
// its buffers when the device is created, then draws, and follows that
// device's resets.
TEST(SpriteBeforeTheDevice, MakesItsBuffersWhenTheDeviceIsCreated) {
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr); // the video driver and the test display
    Effect* fx = spritetest::loadSpriteTestEffect(8, false);
    MainWindow window;
    D3DInitParams params(&window);
    params.m_displayMode.Width = 640;
    params.m_displayMode.Height = 480;
    params.m_displayMode.Format = D3DFMT_X8R8G8B8;
    params.m_displayMode.RefreshRate = 60;
    params.m_presentParams.Windowed = TRUE;
    D3DInterface d3d;
    {
        Sprite sprite(&d3d);
        EXPECT_TRUE(sprite.Create());
        EXPECT_EQ(sprite.getVertexBuffer(), nullptr);
        EXPECT_EQ(sprite.getIndexBuffer(), nullptr);
        EXPECT_FALSE(sprite.Begin(0, fx)) << "no buffers yet";

        ASSERT_TRUE(d3d.init(&params));
        ASSERT_NE(sprite.getVertexBuffer(), nullptr);
        ASSERT_NE(sprite.getIndexBuffer(), nullptr);
        // Two triangles per quad, the same for every quad of the ring.
        void* data = nullptr;
        ASSERT_EQ(sprite.getIndexBuffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        const uint16_t* index = static_cast<const uint16_t*>(data);
        EXPECT_EQ(std::vector<uint16_t>(index, index + 12),
                  (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6}));
        sprite.getIndexBuffer()->Unlock();

        // The test effect belongs to the program's device and binds its
        // textures there, so on this device a sprite shows as a filled
        // rectangle: the quads land where they were placed.
        IDirect3DDevice9* dev = d3d.getDevice();
        IDirect3DTexture9* red = nullptr;
        ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &red, nullptr), D3D_OK);
        const auto drawAt = [&](float x, float y) {
            dev->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.f, 0);
            EXPECT_TRUE(sprite.Begin(0, fx));
            const D3DXVECTOR2 at(x, y);
            const D3DCOLOR white = kWhite;
            EXPECT_TRUE(sprite.DrawSprite2D(red, nullptr, nullptr, nullptr, nullptr, &at, &white));
            EXPECT_TRUE(sprite.End());
            return testsupport::readBackBuffer(dev);
        };
        Image img = drawAt(20, 30);
        EXPECT_NE(img.at(21, 31), kBlack);
        EXPECT_NE(img.at(23, 33), kBlack);
        EXPECT_EQ(img.at(19, 31), kBlack);
        EXPECT_EQ(img.at(24, 31), kBlack);

        d3d.resetDevice(*d3d.getPresentParams());
        EXPECT_NE(sprite.getVertexBuffer(), nullptr);
        img = drawAt(40, 10);
        EXPECT_NE(img.at(41, 11), kBlack);
        EXPECT_EQ(img.at(21, 31), kBlack);
        red->Release();
    }
    fx->release();
}

TEST_F(SpriteBatch, TheDeviceInterfaceOwnsBothRenderers) {
    SpriteSet* set = D3DInterface::getInstance()->getSprites();
    EXPECT_NE(set->getID3DXSpriteRef(), nullptr);
    EXPECT_NE(set->getSprite().getIndexBuffer(), nullptr);
    // A set made before any device creates the batched renderer once the device exists.
    EXPECT_TRUE(set->create());
}

} // namespace

namespace {

// An opaque backdrop of one colour over the whole target hides what lies
// below it: the batch clears the target to its colour instead of drawing it
// and what was queued before. Anything that would let other pixels through
// (a tint, a translucent or patterned picture, a gap, a scissor or stencil
// test) draws as given.
TEST_F(SpriteBatch, AnOpaqueBackdropOfOneColourIsAClear) {
    D3DSURFACE_DESC desc{};
    {
        IDirect3DSurface9* target = nullptr;
        ASSERT_EQ(device()->GetRenderTarget(0, &target), D3D_OK);
        target->GetDesc(&desc);
        target->Release();
    }
    const float w = float(desc.Width), h = float(desc.Height);
    // One texture a draw, so the draws count the textures drawn.
    Effect* single = spritetest::loadSpriteTestEffect(1, false);
    m_sprite->setDefaultEffect(single);
    IDirect3DTexture9* red = texture(kRed);
    IDirect3DTexture9* blue = texture(kBlue);
    IDirect3DTexture9* felt = texture(0xFF1F6B3A, 8);
    IDirect3DTexture9* glass = texture(0x801F6B3A, 8);
    m_textures.push_back(spritetest::makeTexture(
        8, 8, [](UINT x, UINT y) { return x == 7 && y == 7 ? D3DCOLOR(0xFF1F6B3B) : D3DCOLOR(0xFF1F6B3A); }));
    IDirect3DTexture9* speck = m_textures.back();
    struct Case {
        const char* name;
        IDirect3DTexture9* backdrop;
        D3DCOLOR tint;
        float reach; // of the target's size
        bool scissor;
        bool stencil;
        uint64_t draws;
    } cases[] = {
        {"opaque, one colour, over all", felt, kWhite, 1.f, false, false, 1},
        {"reaching beyond the target", felt, kWhite, 1.5f, false, false, 1},
        {"tinted", felt, 0xFFFFFF80, 1.f, false, false, 3},
        {"translucent", glass, kWhite, 1.f, false, false, 3},
        {"one texel apart", speck, kWhite, 1.f, false, false, 3},
        {"short of the edge", felt, kWhite, 0.97f, false, false, 3},
        {"scissored", felt, kWhite, 1.f, true, false, 3},
        {"stencil tested", felt, kWhite, 1.f, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spritetest::clear(kBlack);
        device()->SetRenderState(D3DRS_SCISSORTESTENABLE, c.scissor);
        const RECT scissor{0, 0, LONG(desc.Width), LONG(desc.Height)};
        device()->SetScissorRect(&scissor);
        device()->SetRenderState(D3DRS_STENCILENABLE, c.stencil);
        device()->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        ASSERT_TRUE(m_sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_DONOTMODIFY_RENDERSTATE, nullptr));
        EXPECT_TRUE(drawAt(red, 4, 4));
        const D3DXVECTOR2 scale(w * c.reach / 8.f, h * c.reach / 8.f), origin(0.f, 0.f);
        EXPECT_TRUE(m_sprite->DrawSprite2D(c.backdrop, nullptr, &scale, nullptr, nullptr, &origin, &c.tint));
        EXPECT_TRUE(drawAt(blue, 12, 12));
        const uint64_t before = draws();
        EXPECT_TRUE(m_sprite->End());
        EXPECT_EQ(draws() - before, c.draws);
        device()->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        device()->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        const Image img = spritetest::readBackBuffer();
        EXPECT_PIXEL(img, 13, 13, kBlue) << "drawn on top";
        if (c.draws == 1) {
            EXPECT_PIXEL(img, 5, 5, 0xFF1F6B3A) << "hidden below the backdrop";
            EXPECT_PIXEL(img, 0, 0, 0xFF1F6B3A);
            EXPECT_PIXEL(img, int(desc.Width) - 1, int(desc.Height) - 1, 0xFF1F6B3A);
        }
    }
    m_sprite->setDefaultEffect(m_effect);
    single->release();
}

} // namespace
