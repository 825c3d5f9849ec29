/*
 * Runs textures through their life on a device: loaded from XML descriptions by the texture
 * manager, drawn, suspended when idle, and rebuilt after a device reset. Each test parses a small
 * description, loads it, looks the textures up by name and compares pixels with a picture computed
 * in the test or decoded from the file. The device, the texture manager and the initial texture
 * parameters are shared by all tests, so the fixture puts them back between tests. Cube maps are
 * read face by face through locks instead of being drawn.
 */
#include "TextureTestUtil.h"

#include "core/Logger.h"
#include "core/files/File.h"
#include "graphics2d/TexInitParams.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/TickCount.h"
#include "platform/d3dx9/ImageCodec.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/ShippedArchive.h"

using namespace Ostrel;
using textest::parse;

namespace {

// Default parameters are applied both before and after each test because one test switches
// automatic suspension on, which would otherwise reach the next. The manager outlives the tests
// too, so its textures are dropped in TearDown.
class TextureDevice : public ::testing::Test {
protected:
    void SetUp() override {
        textest::writeFixtures();
        textest::startDevice();
        TexInitParams{}.apply();
        ASSERT_NE(D3DInterface::getInstance()->getDevice(), nullptr);
        ASSERT_NE(D3DInterface::getInstance()->getTextureManager(), nullptr);
    }
    void TearDown() override {
        D3DInterface::getInstance()->getTextureManager()->releaseAll();
        TexInitParams{}.apply();
    }

    // Draws the texture's rect and compares the colour channels with the expected B, G, R, A pixels.
    static void expectDrawn(Texture2D* t, const std::vector<uint8_t>& bgra, int tolerance = 0) {
        RECT r;
        t->getRect(r);
        // The stride counts pixels, not bytes, and may differ from the width, so the two images
        // are indexed separately.
        UINT stride = 0;
        const auto px = textest::drawAndRead(t->getD3DTextureRef(), r, stride);
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        int wrong = 0;
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                const D3DCOLOR got = px[size_t(y) * stride + size_t(x)];
                const uint8_t* want = &bgra[(size_t(y) * w + x) * 4];
                // Shifts of 0, 8 and 16 take blue, green and red out of the colour, the order of
                // the expected bytes. The count is of wrong channels, so one pixel can add up to
                // three.
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int((got >> (8 * c)) & 0xFF) - int(want[c])) > tolerance)
                        ++wrong;
            }
        EXPECT_EQ(wrong, 0) << std::string(t->getName().begin(), t->getName().end());
    }
};

} // namespace

TEST_F(TextureDevice, PngAndJpegDrawAsTheirFiles) {
    TextureManager* m = D3DInterface::getInstance()->getTextureManager();
    XMLNode n = parse(L"<TEX><TEXTUR2D NAME=\"Png\"><FILE FILENAME=\"texfix\\rgba.png\"/></TEXTUR2D>"
                      L"<TEXTUR2D NAME=\"Jpg\"><FILE FILENAME=\"texfix\\photo.jpg\"/></TEXTUR2D>"
                      L"<TEXTUR2D NAME=\"Sheet\"><FILE FILENAME=\"texfix\\sheet.png\"/>"
                      L"<TEX_PART NAME=\"Part\" L=\"10\" T=\"4\" W=\"12\" H=\"9\"/></TEXTUR2D></TEX>");
    m->load(n, TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
    Texture2D* png = m->getTexture2D(L"Png");
    Texture2D* jpg = m->getTexture2D(L"Jpg");
    // A part is found by its own name, like a texture.
    Texture2D* part = m->getTexture2D(L"Part");
    ASSERT_TRUE(png && jpg && part);
    EXPECT_EQ(png->getParams().Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(jpg->getParams().Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(jpg->getWidth(), 16u);
    EXPECT_EQ(jpg->getHeight(), 8u);
    expectDrawn(png, textest::picture(4, 2, true));

    // The JPEG's pixels are what its decoder gives.
    FILE* f = std::fopen("texfix/photo.jpg", "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is larger than the small picture and is then cut to the bytes actually read,
    // since the decoder takes the length from it.
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    d3dx::DecodedImage img;
    std::string err;
    ASSERT_TRUE(d3dx::decodeImage(bytes.data(), bytes.size(), img, err)) << err;
    // No tolerance is needed although JPEG is lossy, because both sides come from the same
    // compressed bytes.
    expectDrawn(jpg, img.pixels);

    // An uncut part draws its rectangle of the shared texture.
    const auto sheet = textest::picture(64, 32, true, 1);
    std::vector<uint8_t> cut;
    // Rows 4 to 12 and columns 10 to 21 follow from T 4, H 9, L 10 and W 12; 22 is one past the
    // last column.
    for (int y = 4; y < 13; ++y)
        cut.insert(cut.end(), &sheet[(size_t(y) * 64 + 10) * 4], &sheet[(size_t(y) * 64 + 22) * 4]);
    expectDrawn(part, cut);
}

TEST_F(TextureDevice, IdleTexturesSuspendOnTheTickAndComeBackWhenDrawn) {
    // The clock has to stand before the parameters are applied, since the expectation below takes
    // the texture tick from it: 50000 * 1000 here is a tick of 50000 milliseconds.
    crt::TestClock clock(uint64_t(50000) * 1000);
    TexInitParams p;
    p.m_autoSuspend = true; // every texture suspends after 5000 idle milliseconds
    p.apply();
    EXPECT_EQ(BaseTexture::s_textureTick, 50000u);
    TextureManager* m = D3DInterface::getInstance()->getTextureManager();
    XMLNode n = parse(L"<TEX><TEXTUR2D NAME=\"Idle\"><FILE FILENAME=\"texfix\\rgba.png\"/></TEXTUR2D></TEX>");
    m->load(n, TextureSizeLimits());
    Texture2D* t = m->getTexture2D(L"Idle");
    ASSERT_NE(t, nullptr);
    expectDrawn(t, textest::picture(4, 2, true));

    // The application's update: 16 ms frames, the tick signal once a second.
    double seconds = 0;
    // Moves the clock and the texture tick together and signals after more than a second of
    // frames. 62 frames make 0.992 s and 63 make 1.008 s, so each 63rd frame signals. The
    // remainder carries over between calls because seconds lives outside.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock.advanceMs(16);
            BaseTexture::s_textureTick += 16;
            seconds += 0.016;
            if (seconds > 1.0) {
                OstrelEngine::getInstance()->sigTextureTick();
                seconds = 0;
            }
        }
    };
    // 250 frames signal last at frame 189, 3024 ms after the start, which is short of 5000.
    frames(250); // 4 s
    EXPECT_FALSE(t->isSuspended());
    // Frame 315 falls in this stretch and signals at 5040 ms, the first signal past the limit.
    frames(125); // 6 s
    EXPECT_TRUE(t->isSuspended());
    // The suspended state has to be checked before this call, which brings the object back.
    EXPECT_EQ(t->getD3DTexture2D() != nullptr, true); // drawing resumes it
    EXPECT_FALSE(t->isSuspended());
    expectDrawn(t, textest::picture(4, 2, true));
}

TEST_F(TextureDevice, ResetRebuildsDefaultPoolTexturesWithTheirContent) {
    TextureManager* m = D3DInterface::getInstance()->getTextureManager();
    XMLNode n = parse(L"<TEX><TEXTUR2D NAME=\"Default\"><FILE_INFO Pool=\"DEFAULT\"/>"
                      L"<FILE FILENAME=\"texfix\\sheet.png\"/>"
                      L"<TEX_PART NAME=\"Piece\" L=\"0\" T=\"0\" W=\"8\" H=\"8\"/></TEXTUR2D>"
                      L"<TEXTUR2D NAME=\"Managed\"><FILE FILENAME=\"texfix\\rgb.png\"/></TEXTUR2D></TEX>");
    m->load(n, TextureSizeLimits());
    Texture2D* def = m->getTexture2D(L"Default");
    Texture2D* piece = m->getTexture2D(L"Piece");
    Texture2D* managed = m->getTexture2D(L"Managed");
    ASSERT_TRUE(def && piece && managed);
    auto* target = new Texture2D();
    // A render target made in code has no file to be rebuilt from, so only a new object is
    // expected of it after the reset, not its pixels.
    ASSERT_TRUE(target->create(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
    EXPECT_FALSE(target->canSuspend());
    IDirect3DTexture9* managedObject = managed->getD3DTextureRef();
    // A pixel changed in the old object: only a texture made again from its
    // file draws the picture as it was (the new object may well get the old
    // one's address).
    IDirect3DTexture9* oldDefault = def->getD3DTextureRef();
    D3DLOCKED_RECT changed{};
    // Inverts the colour of the first pixel and leaves its alpha alone.
    ASSERT_EQ(oldDefault->LockRect(0, &changed, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(changed.pBits) ^= 0x00FFFFFFu;
    oldDefault->UnlockRect(0);

    textest::DeviceSignalCounter counter;
    // The managed texture is left out, so the three expected signals of each kind belong to the
    // default-pool textures alone.
    for (Texture2D* t : {def, piece, target})
        counter.watch(t);
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* dev = d3d->getDevice();
    // Direct3D 9 refuses a reset while default-pool objects are still held, so the count rising by
    // one shows that they were let go in time.
    const uint64_t resetsBefore = dev->stats().resets;
    d3d->resetDevice(*d3d->getPresentParams());
    EXPECT_EQ(dev->stats().resets, resetsBefore + 1); // nothing of the default pool blocked it
    EXPECT_EQ(counter.lost, 3);
    EXPECT_EQ(counter.reset, 3);
    EXPECT_EQ(managed->getD3DTextureRef(), managedObject); // managed textures are untouched
    EXPECT_NE(def->getD3DTextureRef(), nullptr);
    // The part must follow its parent to the new object; keeping the old pointer would leave it
    // with a released texture.
    EXPECT_EQ(piece->getD3DTextureRef(), def->getD3DTextureRef()); // the part shares the new object
    EXPECT_NE(target->getD3DTextureRef(), nullptr);
    expectDrawn(def, textest::picture(64, 32, true, 1));
    const auto sheet = textest::picture(64, 32, true, 1);
    std::vector<uint8_t> corner;
    // The piece is the top-left 8 x 8 of the sheet, so each row copies 32 bytes from the start of
    // a 64 pixel row.
    for (int y = 0; y < 8; ++y)
        corner.insert(corner.end(), &sheet[size_t(y) * 64 * 4], &sheet[(size_t(y) * 64 + 8) * 4]);
    expectDrawn(piece, corner);
    // The test created this texture itself and gives it up here; the loaded ones go with
    // releaseAll in TearDown.
    target->release();
}

TEST_F(TextureDevice, ImagesOfTheGameArchiveLoadAndDraw) {
    // Stays in scope to the end of the test, so it is still there when the images are loaded and
    // drawn.
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    TextureManager* m = D3DInterface::getInstance()->getTextureManager();
    // The two paths spell the textures folder in different case, and both have to be found.
    XMLNode n = parse(
        L"<TEX><TEXTUR2D NAME=\"CheckerPng\"><FILE FILENAME=\"data\\textures\\checker.png\"/></TEXTUR2D>"
        L"<TEXTUR2D NAME=\"CheckerJpg\"><FILE FILENAME=\"data\\Textures\\CHECKER.JPG\"/></TEXTUR2D>"
        L"</TEX>");
    m->load(n, TextureSizeLimits());
    Texture2D* png = m->getTexture2D(L"CheckerPng");
    Texture2D* jpg = m->getTexture2D(L"CheckerJpg");
    ASSERT_TRUE(png && jpg);
    EXPECT_EQ(png->getParams().Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(jpg->getParams().Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(png->getWidth(), 16u);
    EXPECT_EQ(jpg->getHeight(), 16u);
    // The checker board of 4 x 4 squares, light at the top left; alpha falls to the right.
    std::vector<uint8_t> board(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Squares alternate with the parity of column plus row: x 5, y 2 gives 1 + 0 and is
            // dark, x 5, y 6 gives 1 + 1 and is light.
            const bool dark = ((x / 4) + (y / 4)) % 2;
            uint8_t* p = &board[(y * 16 + x) * 4];
            // Bytes are in the order blue, green, red, alpha that expectDrawn reads. Alpha runs
            // from 255 down to 135 but takes no part in that comparison.
            p[0] = dark ? 0x40 : 0xE0;
            p[1] = dark ? 0x20 : 0xC0;
            p[2] = dark ? 0x10 : 0xF0;
            p[3] = uint8_t(255 - x * 8);
        }
    expectDrawn(png, board);
    expectDrawn(jpg, board, 24); // lossy
}

// Cube maps come from the DDS files their descriptions name, are found by name
// after the 2D and volume textures, and a default-pool cube is made again from
// its description after a device reset, with the same faces.
TEST_F(TextureDevice, CubeTexturesFromDescriptionsLoadAndComeBackAfterAReset) {
    // The position in this list is the face number, 0 to 5, used both for writing the file and for
    // checking the locked faces.
    std::vector<std::vector<uint8_t>> faces;
    for (uint32_t f = 0; f < 6; ++f)
        faces.push_back(textest::picture(4, 4, true, 20 + f));
    textest::writeFile("texfix/sky.dds", textest::cubeDdsBytes(faces, 4));
    // Fetches the object anew on each call, so the check after the reset does not touch a pointer
    // from before it. A failed assertion leaves only the lambda, not the test.
    const auto expectFaces = [&faces](TextureCube* cube) {
        IDirect3DCubeTexture9* object = cube->getD3DCubeTexture();
        ASSERT_NE(object, nullptr);
        for (UINT f = 0; f < 6; ++f) {
            D3DLOCKED_RECT lr;
            ASSERT_EQ(object->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
            int wrong = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const uint8_t* want = &faces[f][size_t(y * 4 + x) * 4];
                    // Pitch is in bytes, so a quarter of it is the row length in pixels.
                    const D3DCOLOR got =
                        static_cast<const D3DCOLOR*>(lr.pBits)[size_t(y) * (lr.Pitch / 4) + x];
                    // Whole colours are compared, alpha included, which expectDrawn does not do.
                    if (got != D3DCOLOR_ARGB(want[3], want[2], want[1], want[0]))
                        ++wrong;
                }
            object->UnlockRect(D3DCUBEMAP_FACES(f), 0);
            EXPECT_EQ(wrong, 0) << "face " << f;
        }
    };

    TextureManager* m = D3DInterface::getInstance()->getTextureManager();
    // The cube named Both stands before the 2D texture of that name, so the order of the
    // description cannot explain the 2D one being found first.
    XMLNode n = parse(L"<TEX><TEXTURCUBE NAME=\"Sky\"><FILE_INFO Pool=\"DEFAULT\"/>"
                      L"<FILE FILENAME=\"texfix\\sky.dds\"/></TEXTURCUBE>"
                      L"<TEXTURCUBE NAME=\"Flat\"><FILE FILENAME=\"texfix\\rgba.png\"/></TEXTURCUBE>"
                      L"<TEXTURCUBE NAME=\"Gone\"><FILE FILENAME=\"texfix\\missing.dds\"/></TEXTURCUBE>"
                      L"<TEXTURCUBE NAME=\"Both\"><FILE FILENAME=\"texfix\\sky.dds\"/></TEXTURCUBE>"
                      L"<TEXTUR2D NAME=\"Both\"><FILE FILENAME=\"texfix\\rgba.png\"/></TEXTUR2D></TEX>");
    // Has to exist before the load to catch the messages for the two entries that fail.
    LogCapture log;
    m->load(n, TextureSizeLimits());
    // Sky and Both are listed; Flat and Gone are not.
    EXPECT_EQ(m->m_texturesCube.size(), 2u);
    TextureCube* sky = m->getTextureCube(L"Sky");
    ASSERT_NE(sky, nullptr);
    TextureCube* found = nullptr;
    EXPECT_TRUE(m->findTextureCube(L"Sky", found));
    EXPECT_EQ(found, sky);
    EXPECT_FALSE(m->findTextureCube(L"sky", found)); // names are exact
    // A failed search leaves the caller's pointer as it was instead of clearing it.
    EXPECT_EQ(found, sky);
    EXPECT_EQ(m->getTexture(L"Sky"), sky);
    EXPECT_EQ(m->getTexture(L"Both"), m->getTexture2D(L"Both")); // 2D before cubes
    EXPECT_NE(m->getTextureCube(L"Both"), nullptr);
    // A picture that is no cube map and a missing file: logged, not listed.
    EXPECT_EQ(m->getTextureCube(L"Flat"), nullptr);
    EXPECT_EQ(m->getTextureCube(L"Gone"), nullptr);
    EXPECT_TRUE(log.contains(L"cube texture \"Flat\"")) << std::string(log.text().begin(), log.text().end());
    EXPECT_TRUE(log.contains(L"cube texture \"Gone\""));

    EXPECT_EQ(sky->getSize(), 4u);
    EXPECT_EQ(sky->getFormat(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(sky->getSource(), TextureSource::Description);
    expectFaces(sky);

    textest::DeviceSignalCounter counter;
    counter.watch(sky);
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* dev = d3d->getDevice();
    // The same check as for 2D textures: a cube still holding its default-pool object would keep
    // the reset from succeeding.
    const uint64_t resetsBefore = dev->stats().resets;
    d3d->resetDevice(*d3d->getPresentParams());
    EXPECT_EQ(dev->stats().resets, resetsBefore + 1); // the cube let go of its default-pool object
    EXPECT_EQ(counter.lost, 1);
    EXPECT_EQ(counter.reset, 1);
    // Being rebuilt does not change where the cube says it came from.
    EXPECT_EQ(sky->getSource(), TextureSource::Description);
    expectFaces(sky);
}
