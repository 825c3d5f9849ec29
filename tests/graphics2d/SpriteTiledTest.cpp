/*
 * Checks how tiled sprites are laid out, first as recorded calls and then as pixels.
 * RecordingSprite stands in for a renderer: the tiling code inherited from BaseSprite calls its
 * virtual draws, which store their arguments and return a result the test has chosen. The
 * TiledDraw tests compare those records with positions and counts worked out by hand. The
 * remaining tests compare the 2D sprite matrix with D3DX's own and draw tiles through a real
 * D3DXSprite, reading the back buffer afterwards.
 */
#include "SpriteTestUtil.h"

#include "graphics2d/D3DXSprite.h"

#include <cmath>
#include <memory>
#include <optional>

using namespace Ostrel;
using spritetest::device;
using spritetest::Image;

namespace {

using namespace testsupport::colours;

// Records the draws the shared tiled operations make.
class RecordingSprite : public BaseSprite {
public:
    using BaseSprite::DrawSprite3D;
    // Holds copies of the arguments rather than the pointers, so a record stays valid after the
    // draw call returns. An empty scale means that none was passed, which is kept distinct from a
    // scale of 1.
    struct Call {
        bool textureObject;
        RECT source;
        std::optional<D3DXVECTOR2> scale;
        bool hasCentre;
        float rotation;
        D3DXVECTOR2 position;
        D3DCOLOR colour;
    };
    std::vector<Call> calls;
    // What every draw returns; setting it to false shows which tiled operations pass a draw's
    // failure on and which do not.
    bool result = true;

    bool Create() override { return true; }
    bool Begin(unsigned, Effect*) override { return true; }
    bool End() override { return true; }
    void Resume() override {}
    void Pause() override {}
    bool IsBegun() override { return true; }
    void OnLostDevice() override {}
    void OnResetDevice() override {}
    bool Draw(Texture2D*, const RECT* source, const D3DXVECTOR2* scale, const D3DXVECTOR2* centre,
              const float* rotation, const D3DXVECTOR2* translation, const D3DCOLOR* colour) override {
        record(true, source, scale, centre, rotation, translation, colour);
        return result;
    }
    bool DrawSprite2D(IDirect3DTexture9* const&, const RECT* source, const D3DXVECTOR2* scale,
                      const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                      const D3DCOLOR* colour) override {
        record(false, source, scale, centre, rotation, translation, colour);
        return result;
    }
    // Not recorded, so a 3D draw would leave calls unchanged.
    bool DrawSprite3D(IDirect3DTexture9* const&, const RECT*, const D3DXVECTOR3*, const D3DXQUATERNION*,
                      const D3DXVECTOR3*, const D3DXVECTOR3*, const D3DCOLOR*) override {
        return result;
    }

private:
    // Source, translation and colour are read without a test, so the tiling code must pass all
    // three. Scale, centre and rotation may be null: a null rotation is stored as 0, and a null
    // centre counts the same as a centre at the origin.
    void record(bool object, const RECT* source, const D3DXVECTOR2* scale, const D3DXVECTOR2* centre,
                const float* rotation, const D3DXVECTOR2* translation, const D3DCOLOR* colour) {
        Call c{object,
               *source,
               std::nullopt,
               centre != nullptr && (centre->x != 0 || centre->y != 0),
               rotation ? *rotation : 0.f,
               *translation,
               *colour};
        if (scale)
            c.scale = *scale;
        calls.push_back(c);
    }
};

// Gives each test a white 32 x 32 texture in both forms that the draws accept. m_d3d is borrowed
// from m_texture and is not released here.
class TiledDraw : public ::testing::Test {
protected:
    void SetUp() override {
        textest::startDevice();
        spritetest::fill(m_texture, 32, 32, spritetest::solid(kWhite));
        m_d3d = m_texture.getD3DTextureRef();
    }
    Texture2D m_texture;
    IDirect3DTexture9* m_d3d = nullptr;
    RecordingSprite m_sprite;
};

TEST_F(TiledDraw, RectangleFormDrawsClampedAndStretchedSourcesAlone) {
    const D3DCOLOR colour = 0xFF102030;
    // Each row gives the expected return value, the number of draws and the first draw's scale and
    // position. Clamp centres the unscaled source: 40 - 32 leaves 8, so the draw starts 4 in, at
    // (14, 24). Stretch keeps the proportions: 16 x 16 in 64 x 32 could grow by 4 or 2, takes 2,
    // and the 32 wide result starts at x 16. Repeat over 100 x 64 has three whole columns and a
    // cut one, and two whole rows and a cut one, which makes 12.
    struct Case {
        const char* name;
        RECT source;
        FRECT dest;
        SpriteDrawMode x, y;
        bool drawResult;
        bool want;
        size_t draws;
        std::optional<D3DXVECTOR2> firstScale;
        D3DXVECTOR2 firstPosition;
    } cases[] = {
        {"clamp at its own size, centred",
         {0, 0, 32, 32},
         FRECT(10, 20, 50, 60),
         SDP_CLAMP,
         0,
         true,
         true,
         1,
         std::nullopt,
         {14, 24}},
        {"clamp reports the draw's failure",
         {0, 0, 32, 32},
         FRECT(10, 20, 50, 60),
         SDP_CLAMP,
         SDP_REPEAT,
         false,
         false,
         1,
         std::nullopt,
         {14, 24}},
        {"stretch with repeat draws only the stretched sprite",
         {0, 0, 16, 16},
         FRECT(0, 0, 64, 32),
         SDP_STRETCH | SDP_REPEAT,
         SDP_STRETCH | SDP_REPEAT,
         true,
         true,
         1,
         D3DXVECTOR2(2, 2),
         {16, 0}},
        {"stretch reports the draw's failure",
         {0, 0, 16, 16},
         FRECT(0, 0, 64, 32),
         SDP_STRETCH,
         SDP_STRETCH,
         false,
         false,
         1,
         D3DXVECTOR2(2, 2),
         {16, 0}},
        {"repeat draws the grid with its cut edges",
         {0, 0, 32, 32},
         FRECT(5, 7, 105, 71),
         SDP_REPEAT,
         SDP_REPEAT,
         true,
         true,
         12,
         D3DXVECTOR2(1, 1),
         {5, 7}},
        {"other paths report success even when every draw failed",
         {0, 0, 32, 32},
         FRECT(5, 7, 105, 71),
         SDP_REPEAT,
         SDP_REPEAT,
         false,
         true,
         12,
         D3DXVECTOR2(1, 1),
         {5, 7}},
        {"one axis only draws nothing and reports success",
         {0, 0, 32, 32},
         FRECT(0, 0, 64, 64),
         SDP_SCALE,
         0,
         true,
         true,
         0,
         std::nullopt,
         {0, 0}},
    };
    // Both overloads run through the same table, so the texture object and the bare Direct3D
    // texture must give the same layout.
    for (bool objectForm : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (objectForm ? " (texture object)" : " (Direct3D texture)"));
            // The sprite is shared by all rows, so the calls of the row before have to go first.
            m_sprite.calls.clear();
            m_sprite.result = c.drawResult;
            const bool got = objectForm
                                 ? m_sprite.DrawTiledInRect(&m_texture, &c.source, &c.dest, c.x, c.y, colour)
                                 : m_sprite.DrawTiledInRect(m_d3d, &c.source, &c.dest, c.x, c.y, colour);
            EXPECT_EQ(got, c.want);
            ASSERT_EQ(m_sprite.calls.size(), c.draws);
            // With no draws there is no first call to look at, and front() on an empty vector is
            // undefined.
            if (c.draws == 0)
                continue;
            const RecordingSprite::Call& first = m_sprite.calls.front();
            EXPECT_EQ(first.textureObject, objectForm);
            EXPECT_EQ(first.scale.has_value(), c.firstScale.has_value());
            if (first.scale && c.firstScale) {
                EXPECT_FLOAT_EQ(first.scale->x, c.firstScale->x);
                EXPECT_FLOAT_EQ(first.scale->y, c.firstScale->y);
            }
            EXPECT_FLOAT_EQ(first.position.x, c.firstPosition.x);
            EXPECT_FLOAT_EQ(first.position.y, c.firstPosition.y);
            EXPECT_FALSE(first.hasCentre);
            EXPECT_EQ(first.colour, colour);
        }
    }
}

// The result member keeps its default of true, so a false here comes from the tiled call itself,
// and the empty list shows that it gave up before drawing.
TEST_F(TiledDraw, MissingArgumentsDrawNothing) {
    const RECT src{0, 0, 32, 32};
    const FRECT dest(0, 0, 64, 64);
    const SpriteTransform t(D3DXVECTOR2(0, 0), D3DXVECTOR2(64, 64));
    IDirect3DTexture9* none = nullptr;
    // The cast picks the texture object overload; a bare nullptr would fit both pointer types.
    EXPECT_FALSE(m_sprite.DrawTiledInRect(static_cast<Texture2D*>(nullptr), &src, &dest, SDP_SCALE, SDP_SCALE,
                                          kWhite));
    EXPECT_FALSE(m_sprite.DrawTiledInRect(none, &src, &dest, SDP_SCALE, SDP_SCALE, kWhite));
    // A null source is refused for a bare Direct3D texture, while DrawTiled with a texture object
    // accepts one and uses the texture's own rectangle.
    EXPECT_FALSE(m_sprite.DrawTiledInRect(m_d3d, nullptr, &dest, SDP_SCALE, SDP_SCALE, kWhite));
    EXPECT_FALSE(
        m_sprite.DrawTiled(static_cast<Texture2D*>(nullptr), &src, &t, SDP_SCALE, SDP_SCALE, kWhite));
    EXPECT_FALSE(m_sprite.DrawTiled(none, &src, &t, SDP_SCALE, SDP_SCALE, kWhite));
    EXPECT_FALSE(m_sprite.DrawTiled(m_d3d, nullptr, &t, SDP_SCALE, SDP_SCALE, kWhite));
    EXPECT_TRUE(m_sprite.calls.empty());
}

TEST_F(TiledDraw, TransformFormDrawsEveryItemAndSucceedsWhenOneDrawDid) {
    // 32 x 32 repeated over 100 x 64 turned by 90 degrees: the layout's twelve
    // items, each turned about its own corner; a missing source is the texture's rectangle.
    const SpriteTransform t(D3DXVECTOR2(200, 100), D3DXVECTOR2(100, 64), 90.0f);
    m_sprite.result = true;
    EXPECT_TRUE(m_sprite.DrawTiled(&m_texture, nullptr, &t, SDP_REPEAT, SDP_REPEAT, kWhite));
    ASSERT_EQ(m_sprite.calls.size(), 12u);
    EXPECT_EQ(m_sprite.calls[0].source.right, 32);
    // The transform holds degrees and the draw receives radians, so 90 arrives as pi / 2.
    EXPECT_NEAR(m_sprite.calls[0].rotation, D3DX_PI / 2, 1e-6);
    // This tile lies at (32, 0) before the turn; a quarter turn makes that (0, 32), and added to
    // the position (200, 100) it gives (200, 132).
    EXPECT_NEAR(m_sprite.calls[2].position.x, 200.f, 1e-3);
    EXPECT_NEAR(m_sprite.calls[2].position.y, 132.f, 1e-3) << "the third tile lies down the turned x axis";

    m_sprite.calls.clear();
    m_sprite.result = false;
    const RECT src{0, 0, 32, 32};
    // All twelve draws are still tried after the first one fails. With none successful this form
    // returns false, whereas DrawTiledInRect reported success for the same grid.
    EXPECT_FALSE(m_sprite.DrawTiled(m_d3d, &src, &t, SDP_REPEAT, SDP_REPEAT, kWhite));
    EXPECT_EQ(m_sprite.calls.size(), 12u);
}

// Both renderers place 2D sprites with the matrix of D3DXMatrixTransformation2D.
TEST(SpritePlacement, MatrixIsExactlyTheD3DXTransformation) {
    // The values include turns with a sine that is tiny but not zero (pi and 1e-7), a mirrored
    // axis and very uneven scales, where a different order of operations would change the
    // rounding.
    const float rotations[] = {0.0f, 0.3f, -1.25f, D3DX_PI, D3DX_PI / 2, 4.0f, 1e-7f};
    const D3DXVECTOR2 scales[] = {{1, 1}, {2, 2}, {0.37f, -1.5f}, {1e4f, 3e-3f}};
    const D3DXVECTOR2 centres[] = {{0, 0}, {10, 10}, {-3.3f, 7.1f}, {1234.5f, -0.25f}};
    const D3DXVECTOR2 translations[] = {{0, 0}, {100, 50}, {-17.75f, 333.3f}};
    int compared = 0;
    for (float r : rotations)
        for (const D3DXVECTOR2& s : scales)
            for (const D3DXVECTOR2& c : centres)
                for (const D3DXVECTOR2& t : translations) {
                    D3DXMATRIX want;
                    D3DXMatrixTransformation2D(&want, nullptr, 0.0f, &s, &c, r, &t);
                    const D3DXMATRIX got = spriteMatrix2D(&s, &c, &r, &t);
                    // Compared for equality, not nearness, so spriteMatrix2D has to round as D3DX
                    // does. The first difference ends the test.
                    for (int i = 0; i < 16; ++i)
                        ASSERT_EQ(got.m[i / 4][i % 4], want.m[i / 4][i % 4])
                            << "element " << i << " rotation " << r << " scale " << s.x << "," << s.y
                            << " centre " << c.x << "," << c.y << " translation " << t.x << "," << t.y;
                    ++compared;
                }
    // Guards against a loop that silently ran too few times; the product is 336.
    EXPECT_EQ(compared, 7 * 4 * 4 * 3);
    // Missing arguments: no scale, the origin, no rotation, no translation.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const D3DXMATRIX none = spriteMatrix2D(nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(none.m[i / 4][i % 4], identity.m[i / 4][i % 4]);
}

// The same through a real renderer: a 4 x 4 source whose first column and row are red.
TEST(TiledDrawPixels, RepeatedTilesCoverTheRectangleAndOneCutPixelBeyond) {
    textest::startDevice();
    D3DXSprite sprite(D3DInterface::getInstance());
    ASSERT_TRUE(sprite.Create());
    constexpr D3DCOLOR red = 0xFFFF0000, green = 0xFF00FF00, black = 0xFF000000;
    // The red row and column mark where each tile begins, so a shifted or wrongly cut tile shows
    // up as red or green in the wrong place.
    IDirect3DTexture9* tex =
        spritetest::makeTexture(4, 4, [](UINT x, UINT y) { return x == 0 || y == 0 ? red : green; });
    const RECT src{0, 0, 4, 4};

    spritetest::clear(black);
    ASSERT_TRUE(sprite.Begin(0, nullptr));
    const FRECT dest(10, 10, 30, 22);
    EXPECT_TRUE(sprite.DrawTiledInRect(tex, &src, &dest, SDP_REPEAT, SDP_REPEAT, kWhite));
    // Turned by 90 degrees: the tiles run down the screen, their first column on top.
    const SpriteTransform turned(D3DXVECTOR2(100, 100), D3DXVECTOR2(8, 4), 90.0f);
    EXPECT_TRUE(sprite.DrawTiled(tex, &src, &turned, SDP_REPEAT, SDP_REPEAT, kWhite));
    // The batch has to be ended before the back buffer is read, or queued sprites might be missing
    // from the image.
    EXPECT_TRUE(sprite.End());

    const Image img = spritetest::readBackBuffer();
    // Row 15 is the second row of a tile, (15 - 10) % 4 = 1, so red there can only come from a
    // tile's first column. The rectangle ends at 30, yet x 30 is red: a cut tile one pixel wide
    // follows the five whole ones, and 31 is black again.
    for (int x : {10, 14, 18, 22, 26, 30})
        EXPECT_PIXEL(img, x, 15, red);
    for (int x : {11, 13, 17, 29})
        EXPECT_PIXEL(img, x, 15, green);
    // Column 12 is the third of its tile, so red comes only from first rows. The rectangle is 12
    // high, three whole tiles, and the cut pixel lies at y 22.
    for (int y : {10, 14, 18, 22})
        EXPECT_PIXEL(img, 12, y, red);
    EXPECT_PIXEL(img, 12, 21, green);
    EXPECT_PIXEL(img, 31, 15, black);
    EXPECT_PIXEL(img, 12, 23, black);

    // After the turn, source pixel (x, y) lands on screen pixel (99 - y, 100 + x). Screen column
    // 97 is thus source row 2, and y 108 is the cut pixel after the 8 wide rectangle.
    for (int y : {100, 104, 108})
        EXPECT_PIXEL(img, 97, y, red);
    for (int y : {101, 103, 105, 107})
        EXPECT_PIXEL(img, 97, y, green);
    EXPECT_PIXEL(img, 97, 109, black);
    // The turned sprite extends to the left of its position, so column 100 itself stays untouched.
    EXPECT_PIXEL(img, 100, 101, black);
    EXPECT_PIXEL(img, 99, 101, red) << "the source's first row lies along the right edge";
    // Gives back the reference that makeTexture handed out.
    tex->Release();
}

} // namespace
