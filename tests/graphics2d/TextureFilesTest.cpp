/*
 * Builds textures from XML descriptions and from image files on disk, then checks what they
 * report. Usually a parsed TEX string goes to a TextureManager, which reads textures and their
 * parts, and the results are looked up by name. Textures made without a manager are reference
 * counted and released by hand. The load settings are shared by all textures, so a test that
 * changes them must apply them before it loads. Several tests also separate the calls that bring a
 * suspended texture back from those that leave it suspended.
 */
#include "TextureTestUtil.h"

#include "core/Logger.h"

#include <cmath>
#include "graphics2d/TexInitParams.h"
#include "graphics2d/TextureManager.h"

using namespace Ostrel;
using textest::parse;

namespace {

// Writes the image files before each test and puts the texture settings back to their defaults on
// both sides of it. GoogleTest runs TearDown even after a failed ASSERT, so a test that leaves
// early cannot pass its changed settings on to the next one.
class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        textest::writeFixtures();
        TexInitParams{}.apply();
    }
    void TearDown() override { TexInitParams{}.apply(); }
};

// Supplies the RECT that getRect needs to fill, so that a check can read one side of the rectangle
// in a single expression.
RECT rectOf(Texture2D* t) {
    RECT r;
    return t->getRect(r);
}

} // namespace

TEST_F(TextureFiles, PngAndJpegReportTheirFormatsAndSizes) {
    TextureManager m;
    XMLNode n = parse(L"<TEX>"
                      L"<TEXTUR2D NAME=\"A\"><FILE FILENAME=\"texfix\\rgba.png\"/></TEXTUR2D>"
                      L"<TEXTUR2D NAME=\"X\"><FILE FILENAME=\"texfix\\rgb.png\"/></TEXTUR2D>"
                      L"<TEXTUR2D NAME=\"J\"><FILE FILENAME=\"texfix\\photo.jpg\"/></TEXTUR2D>"
                      L"</TEX>");
    m.load(n, TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
    // This has to be fatal, because the loop below indexes three entries. It also relies on the
    // list keeping the order of the XML, as the expected values are matched by position.
    ASSERT_EQ(m.m_textures2D.size(), 3u);
    const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8};
    const uint32_t widths[] = {4, 4, 16}, heights[] = {2, 2, 8};
    for (size_t i = 0; i < 3; ++i) {
        Texture2D* t = m.m_textures2D[i];
        // The format is checked in three places: the parameters, the stored image information and
        // the Direct3D object. They must agree, so a conversion during the load that updated only
        // one of them would show up here.
        EXPECT_EQ(t->getParams().Format, formats[i]) << i;
        EXPECT_EQ(t->getParams().ImageInfo.Format, formats[i]) << i;
        EXPECT_EQ(t->getWidth(), widths[i]);
        EXPECT_EQ(t->getHeight(), heights[i]);
        EXPECT_EQ(rectOf(t).right, LONG(widths[i]));
        EXPECT_EQ(t->getSource(), TextureSource::Description);
        EXPECT_EQ(t->getD3DTextureRef()->format(), formats[i]);
    }
    // Pixels as the file has them.
    D3DXCOLOR c;
    ASSERT_TRUE(m.getTexture2D(L"A")->getPixel(c, 3, 1));
    const auto pic = textest::picture(4, 2, true);
    // Pixel (3, 1) is the last one of the 4 x 2 picture: (1 * 4 + 3) * 4 = byte 28. The bytes lie
    // in the order blue, green, red, alpha, which is why the ARGB macro below takes them
    // backwards.
    const uint8_t* p = &pic[(1 * 4 + 3) * 4];
    EXPECT_EQ(D3DCOLOR(c), D3DCOLOR_ARGB(p[3], p[2], p[1], p[0]));
}

TEST_F(TextureFiles, BrokenAndMissingImagesFailWithALogLine) {
    for (const wchar_t* file : {L"texfix\\broken.png", L"texfix\\noise.png", L"texfix\\missing.png"}) {
        // Each file gets its own capture and manager, so an error logged for one file cannot
        // satisfy the checks for the next.
        LogCapture log;
        TextureManager m;
        XMLNode n = parse(std::wstring(L"<TEX><TEXTUR2D NAME=\"B\"><FILE FILENAME=\"") + file +
                          L"\"/><TEX_PART NAME=\"P\" L=\"0\" T=\"0\" W=\"2\" H=\"2\"/></TEXTUR2D></TEX>");
        m.load(n, TextureSizeLimits());
        EXPECT_EQ(m.getTexture2D(L"B"), nullptr) << file;
        EXPECT_EQ(m.getTexture2D(L"P"), nullptr) << file; // parts of a failed texture are not read
        EXPECT_TRUE(log.contains(L"ERROR")) << file;
        EXPECT_TRUE(log.contains(file)) << std::string(log.text().begin(), log.text().end());
    }
    // The same failure without a manager: loadFromFile returns false and logs the decoder's
    // complaint, and the texture object itself survives, so it still has to be released.
    auto* t = new Texture2D();
    LogCapture log;
    EXPECT_FALSE(t->loadFromFile(L"texfix\\broken.png", TextureSizeLimits(), Texture2DParams()));
    EXPECT_TRUE(log.contains(L"PNG"));
    t->release();
}

TEST_F(TextureFiles, PartRectanglesFollowTheirKeys) {
    struct Case {
        const wchar_t* keys;
        LONG left, top, right, bottom;
    };
    // Each axis is worked out from whichever keys are present. LC and TC are centres: LC 50 with W
    // 20 starts at 50 - 10 = 40 and ends at 60. An odd size halves downwards, so W 21 gives 50 -
    // 10 = 40 and ends at 40 + 21 = 61. R 100 with W 20 counts back to 80.
    const Case cases[] = {
        {L"L=\"10\" W=\"20\" T=\"1\" H=\"5\"", 10, 1, 30, 6},
        {L"LC=\"50\" W=\"20\" TC=\"10\" H=\"4\"", 40, 8, 60, 12},
        {L"R=\"100\" W=\"20\" B=\"30\" H=\"10\"", 80, 20, 100, 30},
        {L"LC=\"50\" W=\"21\" T=\"0\" B=\"3\"", 40, 0, 61, 3},
        {L"L=\"3\" R=\"9\" T=\"2\"", 3, 2, 9, 0}, // a side nothing sets is 0
    };
    auto* parent = new Texture2D();
    XMLNode pn = parse(L"<TEXTUR2D NAME=\"S\"><FILE FILENAME=\"texfix\\sheet.png\"/></TEXTUR2D>");
    // The parent must be loaded first, since loadPart takes it as the source of the part. It stays
    // alive through all the cases and is released last.
    ASSERT_TRUE(parent->loadFromNode(pn, TextureSizeLimits()));
    for (const Case& k : cases) {
        auto* part = new Texture2D();
        XMLNode n = parse(std::wstring(L"<TEX_PART NAME=\"P\" ") + k.keys + L"/>");
        part->loadPart(n, parent);
        const RECT r = rectOf(part);
        EXPECT_EQ(r.left, k.left) << k.keys;
        EXPECT_EQ(r.top, k.top) << k.keys;
        EXPECT_EQ(r.right, k.right) << k.keys;
        EXPECT_EQ(r.bottom, k.bottom) << k.keys;
        part->release();
    }
    // Inside TEX_RECT: no centres, R beats W and B beats H.
    auto* part = new Texture2D();
    // Every competing key is present, so the result shows which one wins. Using W would put the
    // right side at 4 + 30 = 34 and using H the bottom at 2 + 20 = 22; the expected 8 and 6 come
    // straight from R and B.
    XMLNode n =
        parse(L"<TEX_PART NAME=\"P\"><TEX_RECT L=\"4\" LC=\"50\" R=\"8\" W=\"30\" T=\"2\" B=\"6\" H=\"20\"/>"
              L"</TEX_PART>");
    ASSERT_TRUE(part->loadPart(n, parent));
    EXPECT_EQ(rectOf(part).left, 4);
    EXPECT_EQ(rectOf(part).right, 8);
    EXPECT_EQ(rectOf(part).bottom, 6);
    EXPECT_EQ(part->getD3DTextureRef(), parent->getD3DTextureRef()); // uncut: shared
    part->release();
    parent->release();
}

TEST_F(TextureFiles, CutPartsCopyTheirPixels) {
    TextureManager m;
    // Three ways to make a part: a cut one with a texture of its own, a cut one that keeps its
    // exact size through POW2=0, and an uncut one that uses the parent's texture.
    XMLNode n = parse(L"<TEX><TEXTUR2D NAME=\"S\"><FILE FILENAME=\"texfix\\sheet.png\"/>"
                      L"<TEX_PART NAME=\"Cut\" CUT=\"1\" L=\"5\" T=\"7\" W=\"20\" H=\"20\"/>"
                      L"<TEX_PART NAME=\"Exact\" CUT=\"1\" POW2=\"0\" L=\"1\" T=\"1\" W=\"3\" H=\"5\"/>"
                      L"<TEX_PART NAME=\"Shared\" L=\"5\" T=\"7\" W=\"20\" H=\"20\"/>"
                      L"</TEXTUR2D></TEX>");
    m.load(n, TextureSizeLimits());
    Texture2D* cut = m.getTexture2D(L"Cut");
    Texture2D* shared = m.getTexture2D(L"Shared");
    ASSERT_TRUE(cut && shared && m.getTexture2D(L"Exact"));
    D3DSURFACE_DESC d;
    cut->getD3DTextureRef()->GetLevelDesc(0, &d);
    // The 20 x 20 cut sits in a texture rounded up to the next power of two, 32 x 32. Its reported
    // width and rectangle keep to 20, so callers must not take the size of the Direct3D object for
    // the size of the part.
    EXPECT_EQ(d.Width, 32u);
    EXPECT_EQ(d.Height, 32u);
    EXPECT_EQ(cut->getWidth(), 20u);
    EXPECT_EQ(rectOf(cut).right, 20);
    EXPECT_TRUE(cut->canSuspend()); // the copy keeps it suspendable
    m.getTexture2D(L"Exact")->getD3DTextureRef()->GetLevelDesc(0, &d);
    // With POW2=0 the width of 3 is not rounded up to 4.
    EXPECT_EQ(d.Width, 3u);
    EXPECT_EQ(rectOf(shared).left, 5);
    D3DXCOLOR a, b;
    for (uint32_t y = 0; y < 20; y += 7)
        for (uint32_t x = 0; x < 20; x += 3) {
            // The cut copy starts at its own (0, 0), whereas the shared part needs the offset of L
            // and T added: (3, 7) in the copy is (8, 14) in the sheet.
            ASSERT_TRUE(cut->getPixel(a, x, y));
            ASSERT_TRUE(shared->getPixel(b, x + 5, y + 7)); // an uncut part addresses its parent's texture
            EXPECT_EQ(D3DCOLOR(a), D3DCOLOR(b));
        }
    // Every part holds its parent.
    EXPECT_EQ(m.getTexture2D(L"S")->getRefCount(), 4u);
}

TEST_F(TextureFiles, FirstNameWinsAndLookUps) {
    TextureManager m;
    XMLNode first = parse(L"<TEX><TEXTUR2D NAME=\"Icon\"><FILE FILENAME=\"texfix\\rgba.png\"/>"
                          L"<TEX_PART NAME=\"IconPart\" L=\"0\" T=\"0\" W=\"1\" H=\"1\"/></TEXTUR2D>"
                          L"<TEXTUR3D NAME=\"Vol\"><FILE FILENAME=\"texfix\\rgb.png\"/></TEXTUR3D>"
                          L"<TEXTUR3D NAME=\"Icon\"><FILE FILENAME=\"texfix\\rgb.png\"/></TEXTUR3D></TEX>");
    XMLNode second =
        parse(L"<TEX><TEXTUR2D NAME=\"Icon\"><FILE FILENAME=\"texfix\\photo.jpg\"/></TEXTUR2D></TEX>");
    m.load(first, TextureSizeLimits());
    m.load(second, TextureSizeLimits());
    // Icon and IconPart, as parts are listed beside whole textures. The second Icon adds no entry,
    // and its width would have been 16 instead of 4.
    ASSERT_EQ(m.m_textures2D.size(), 2u);
    EXPECT_EQ(m.getTexture2D(L"Icon")->getWidth(), 4u); // the second description changed nothing
    // Names are unique per kind only: the volume called Icon is kept although a 2D texture already
    // has that name.
    ASSERT_EQ(m.m_textures3D.size(), 2u);
    Texture3D* vol = nullptr;
    ASSERT_TRUE(m.findTexture3D(L"Vol", vol));
    EXPECT_EQ(vol->getDepth(), 1u);
    EXPECT_EQ(m.getTexture(L"Vol"), vol);
    EXPECT_EQ(m.getTexture(L"Icon"), m.getTexture2D(L"Icon")); // 2D before volumes
    EXPECT_EQ(m.findTextures2DContaining(L"").size(), 2u);
    EXPECT_EQ(m.findTextures2DContaining(L"Part").size(), 1u);
    EXPECT_EQ(m.findTextures2DContaining(L"part").size(), 0u);
    // A marker address that is never dereferenced. A failed lookup must leave the caller's pointer
    // as it was, so callers cannot count on getting null back. The lookup also fails on the case
    // of the first letter alone.
    Texture2D* none = reinterpret_cast<Texture2D*>(1);
    EXPECT_FALSE(m.findTexture2D(L"icon", none));
    EXPECT_EQ(none, reinterpret_cast<Texture2D*>(1));
    m.releaseAll();
    EXPECT_TRUE(m.m_textures2D.empty());
}

TEST_F(TextureFiles, FileInfoAndFileTextures) {
    // A DXT request for a PNG: the texture holds the file's format and reads per pixel.
    auto* t = new Texture2D();
    // CAN_SUPEND and AUTO_SUPEND_TIME are the spellings the loader reads, so they must stay as
    // they are. The unknown usage name adds no flag, which leaves exactly DYNAMIC.
    XMLNode n = parse(L"<TEXTUR2D NAME=\"D\" CAN_SUPEND=\"0\" AUTO_SUPEND_TIME=\"77\">"
                      L"<FILE_INFO Format=\"D3DFMT_DXT5\" MipLevels=\"1\" Pool=\"MANAGED\" Filter=\"POINT\">"
                      L"<Usage> \"|DYNAMIC|\" \"|BOGUS|\" </Usage></FILE_INFO>"
                      L"<FILE FILENAME=\"texfix\\rgba.png\"/></TEXTUR2D>");
    ASSERT_TRUE(t->loadFromNode(n, TextureSizeLimits()));
    EXPECT_EQ(t->getParams().Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(t->getParams().Usage, D3DUSAGE_DYNAMIC);
    EXPECT_EQ(t->getParams().Filter, D3DX_FILTER_POINT);
    EXPECT_FALSE(t->canSuspend());
    EXPECT_EQ(t->getAutoSuspendTime(), 77u);
    D3DXCOLOR c;
    EXPECT_TRUE(t->getPixel(c, 0, 0));
    t->release();

    // A bare file: its own format and AUTOGENMIPMAP whatever the caller asked.
    auto* f = new Texture2D();
    Texture2DParams p;
    // Asks for an alpha format on purpose; the JPEG still comes out as X8R8G8B8. The name is taken
    // from the path.
    p.Format = D3DFMT_A8R8G8B8;
    ASSERT_TRUE(f->loadFromFile(L"texfix\\photo.jpg", TextureSizeLimits(), p));
    EXPECT_EQ(f->getName(), L"texfix\\photo.jpg");
    EXPECT_EQ(f->getParams().Format, D3DFMT_X8R8G8B8);
    EXPECT_TRUE(f->getParams().Usage & D3DUSAGE_AUTOGENMIPMAP);
    EXPECT_EQ(f->getSource(), TextureSource::File);
    f->release();
}

TEST_F(TextureFiles, SuspendedLoadsKnowTheirSizeAndLoadOnUse) {
    TexInitParams s;
    s.m_suspendOnLoad = true;
    // Must come before the load, since the setting decides whether the new textures start out
    // suspended.
    s.apply();
    TextureManager m;
    XMLNode n = parse(L"<TEX><TEXTUR2D NAME=\"S\"><FILE FILENAME=\"texfix\\sheet.png\"/>"
                      L"<TEX_PART NAME=\"C\" CUT=\"1\" L=\"0\" T=\"0\" W=\"8\" H=\"8\"/></TEXTUR2D></TEX>");
    m.load(n, TextureSizeLimits());
    Texture2D* t = m.getTexture2D(L"S");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isSuspended());
    // Asking for the width must not load the texture, hence the same suspension check before and
    // after it.
    EXPECT_EQ(t->getWidth(), 64u);
    EXPECT_TRUE(t->isSuspended()); // the size came from the image information
    Texture2D* cut = m.getTexture2D(L"C");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->getWidth(), 8u); // a cut part's size needs the part made
    EXPECT_FALSE(cut->isSuspended());
    // Fetching the Direct3D object brings the sheet back if it is still suspended. That has to
    // happen before the getPixel calls below, because getPixel does not resume a texture.
    ASSERT_NE(t->getD3DTextureRef(), nullptr);
    EXPECT_FALSE(t->isSuspended());
    D3DXCOLOR a, b;
    ASSERT_TRUE(cut->getPixel(a, 3, 4));
    ASSERT_TRUE(t->getPixel(b, 3, 4));
    EXPECT_EQ(D3DCOLOR(a), D3DCOLOR(b));
}

TEST_F(TextureFiles, RebuildsFromEverySource) {
    TextureManager m;
    XMLNode n = parse(L"<TEX><TEXTUR2D NAME=\"S\"><FILE FILENAME=\"texfix\\sheet.png\"/>"
                      L"<TEX_PART NAME=\"U\" L=\"2\" T=\"2\" W=\"4\" H=\"4\"/>"
                      L"<TEX_PART NAME=\"C\" CUT=\"1\" L=\"2\" T=\"2\" W=\"4\" H=\"4\"/></TEXTUR2D></TEX>");
    m.load(n, TextureSizeLimits());
    auto* file = new Texture2D();
    ASSERT_TRUE(file->loadFromFile(L"texfix\\rgba.png", TextureSizeLimits(), Texture2DParams()));
    // Covers a described texture, an uncut part, a cut part and a bare file, each of which is
    // rebuilt in its own way. The sheet comes first, so the parts are rebuilt while their parent
    // is present.
    for (Texture2D* t : {m.getTexture2D(L"S"), m.getTexture2D(L"U"), m.getTexture2D(L"C"), file}) {
        ASSERT_NE(t, nullptr);
        D3DXCOLOR before, after;
        // For the uncut part this reads texel (1, 1) of the whole sheet, while for the cut part it
        // is the sheet's (3, 3). Only before and after are compared, so the difference does no
        // harm.
        ASSERT_TRUE(t->getPixel(before, 1, 1)) << std::string(t->getName().begin(), t->getName().end());
        t->suspend();
        EXPECT_TRUE(t->isSuspended());
        EXPECT_FALSE(t->getPixel(after, 1, 1)); // no resume here
        t->setSuspended(false);
        ASSERT_TRUE(t->getPixel(after, 1, 1)) << std::string(t->getName().begin(), t->getName().end());
        EXPECT_EQ(D3DCOLOR(before), D3DCOLOR(after));
    }
    // One reference from loading plus one each for U and C. A rebuild that took another reference
    // to the parent would raise this count.
    EXPECT_EQ(m.getTexture2D(L"S")->getRefCount(), 3u); // parts still hold their parent once
    file->release();
}

TEST_F(TextureFiles, BadPartsAndMissingFilesAreLogged) {
    LogCapture log;
    TextureManager m;
    XMLNode n =
        parse(L"<TEX><TEXTUR2D NAME=\"NoFile\"/>"
              L"<TEXTUR2D NAME=\"S\"><FILE FILENAME=\"texfix\\rgba.png\"/>"
              L"<TEX_PART NAME=\"Outside\" CUT=\"1\" L=\"2\" T=\"0\" W=\"10\" H=\"1\"/>"
              L"<TEX_PART NAME=\"Fine\" CUT=\"1\" L=\"0\" T=\"0\" W=\"2\" H=\"2\"/></TEXTUR2D></TEX>");
    m.load(n, TextureSizeLimits());
    EXPECT_EQ(m.getTexture2D(L"NoFile"), nullptr);
    EXPECT_EQ(m.getTexture2D(L"Outside"), nullptr);
    EXPECT_NE(m.getTexture2D(L"Fine"), nullptr); // the other parts are still read
    EXPECT_TRUE(log.contains(L"\"NoFile\" names no FILE"));
    EXPECT_TRUE(log.contains(L"\"Outside\" of \"S\" cannot be made"));
}

TEST_F(TextureFiles, PixelsAtTexelCoordinatesAndVolumesFromAFile) {
    TextureManager m;
    XMLNode n = parse(L"<TEX><TEXTUR2D NAME=\"P\"><FILE FILENAME=\"texfix\\rgba.png\"/></TEXTUR2D></TEX>");
    m.load(n, TextureSizeLimits());
    Texture2D* t = m.getTexture2D(L"P");
    ASSERT_NE(t, nullptr);
    // The texel a coordinate falls in: 4 x 2 texels, (0.6, 0.5) is texel (2, 1).
    D3DXCOLOR atUV, direct;
    ASSERT_TRUE(t->getPixelAtUV(atUV, D3DXVECTOR2(0.6f, 0.5f)));
    ASSERT_TRUE(t->getPixel(direct, 2, 1));
    EXPECT_EQ(D3DCOLOR(atUV), D3DCOLOR(direct));
    ASSERT_TRUE(t->getPixelAtUV(atUV, D3DXVECTOR2(0.0f, 0.0f)));
    ASSERT_TRUE(t->getPixel(direct, 0, 0));
    EXPECT_EQ(D3DCOLOR(atUV), D3DCOLOR(direct));
    // Outside [0, 1) nothing is read.
    for (const D3DXVECTOR2 uv : {D3DXVECTOR2(1.0f, 0.5f), D3DXVECTOR2(-0.1f, 0.5f), D3DXVECTOR2(0.5f, 1.0f),
                                 D3DXVECTOR2(std::nanf(""), 0.5f)})
        EXPECT_FALSE(t->getPixelAtUV(atUV, uv)) << uv.x << ", " << uv.y;

    // A flat image loads as a volume with a single slice.
    auto* volume = new Texture3D();
    EXPECT_TRUE(volume->loadFromFile(L"texfix\\rgb.png"));
    EXPECT_EQ(volume->getWidth(), 4u);
    EXPECT_EQ(volume->getHeight(), 2u);
    EXPECT_EQ(volume->getDepth(), 1u);
    EXPECT_EQ(volume->getSource(), TextureSource::File);
    EXPECT_NE(volume->getD3DVolumeTexture(), nullptr);
    LogCapture log;
    // Loads into a volume that already holds a picture. The failure drops the old object as well,
    // so a caller cannot go on drawing the earlier contents after a failed load.
    EXPECT_FALSE(volume->loadFromFile(L"texfix\\missing.png"));
    EXPECT_TRUE(log.contains(L"missing.png")) << std::string(log.text().begin(), log.text().end());
    EXPECT_EQ(volume->getD3DVolumeTexture(), nullptr);
    volume->release();
}
