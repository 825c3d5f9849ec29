/*
 * Loads animation XML into the shared AnimationLibrary and checks what it takes in: which of two
 * equal names stays, which class TYPE selects, what happens to broken entries, and whether a
 * shipped file loads completely. Text is parsed into an XMLNode, handed to load, and the result is
 * looked up by name. The library is a single instance and load adds to what it already holds, so
 * the tests use names of their own and compare counts from before and after instead of fixed
 * totals.
 */
#include "AnimationTestUtil.h"
#include "TextureTestUtil.h"

#include "core/files/File.h"
#include "core/Logger.h"
#include "graphics2d/Texture2DAnimation360.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/ShippedArchive.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

using namespace Ostrel;
using namespace animtest;

namespace {

AnimationLibrary& library() {
    return AnimationLibrary::instance();
}

void loadText(const std::wstring& text) {
    XMLNode root = parse(text);
    library().load(root);
}

} // namespace

// The names twiceA and libTwice must not be in the library before this test, or the differences
// counted below would come out smaller.
TEST(AnimationLibrary, TheFirstAnimationAndTextureOfANameWin) {
    textest::writeFixtures();
    const std::wstring file =
        L"<ANI><TEXTURES><TEXTUR2D NAME=\"libTwice\"><FILE "
        L"FILENAME=\"texfix\\rgba.png\"/></TEXTUR2D></TEXTURES>"
        L"<ANIMATION_2D NAME=\"twiceA\" ANIMSPEED=\"5\"><FRAMES TEXTUR=\"libTwice\"/></ANIMATION_2D>"
        L"<ANIMATION_2D NAME=\"twiceA\" ANIMSPEED=\"6\"><FRAMES TEXTUR=\"libTwice\"/></ANIMATION_2D>"
        L"<ANIMATION_2D><FRAMES TEXTUR=\"libTwice\"/></ANIMATION_2D></ANI>";
    const size_t animationsBefore = library().getAnimations().size();
    const size_t texturesBefore = library().getTextures().m_textures2D.size();
    loadText(file);
    // The first load adds twiceA and the unnamed animation, the second only another unnamed one: 2
    // + 1 = 3. The texture is added once.
    loadText(file);
    // The unnamed entry comes in each time, named by its id.
    EXPECT_EQ(library().getAnimations().size(), animationsBefore + 3);
    EXPECT_EQ(library().getTextures().m_textures2D.size(), texturesBefore + 1);
    Texture2DAnimation* a = library().findAnimation(L"twiceA");
    ASSERT_NE(a, nullptr);
    // The speed tells the two entries apart: 5 belongs to the first, 6 to the one that was
    // dropped.
    EXPECT_EQ(a->getSpeed(), 5.0f);
    // The one reference is the library's own; findAnimation adds none, so the caller must not
    // release what it gets.
    EXPECT_EQ(a->getRefCount(), 1u);
    // New animations go to the end of the list, so the last one is the unnamed entry of the second
    // load.
    const Texture2DAnimation* unnamed = library().getAnimations().back();
    EXPECT_EQ(unnamed->getName(), std::to_wstring(unnamed->getId()));
    // Names are compared whole and with their case, so neither other capitals nor the beginning of
    // a name finds the animation.
    EXPECT_EQ(library().findAnimation(L"TWICEA"), nullptr);
    EXPECT_EQ(library().findAnimation(L"twice"), nullptr);
}

// Only the exact text 360 gives the turning kind; a trailing blank is enough to get the ordinary
// one.
TEST(AnimationLibrary, TypeChoosesTheKindOfAnimation) {
    libraryTexture(L"strip", 60, 10);
    const struct {
        const wchar_t* type;
        bool turning;
    } cases[] = {{L"360", true}, {L"360 ", false}, {L"", false}, {L"2D", false}};
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs a fresh name. With a repeated one the first animation would stay, and
        // the lookup would return the kind of an earlier case.
        const std::wstring name = L"kind" + std::to_wstring(n++);
        loadText(L"<ANI><ANIMATION_2D NAME=\"" + name + L"\" TYPE=\"" + c.type +
                 L"\"><FRAMES TEXTUR=\"strip\"/></ANIMATION_2D></ANI>");
        Texture2DAnimation* a = library().findAnimation(name);
        ASSERT_NE(a, nullptr) << c.type;
        EXPECT_EQ(dynamic_cast<Texture2DAnimation360*>(a) != nullptr, c.turning) << c.type;
    }
}

// Broken files and entries give a log line; what cannot show anything is left out.
TEST(AnimationLibrary, BrokenFilesAreLoggedAndLeftOut) {
    textest::writeFixtures();
    const struct {
        const wchar_t* text;
        const wchar_t* logged;
        const wchar_t* absent;
    } cases[] = {
        {L"<ANI><ANIMATION_2D NAME=\"brokenA\"><FRAMES TEXTUR=\"noSuchTexture\"/></ANIMATION_2D></ANI>",
         L"noSuchTexture", L"brokenA"},
        {L"<ANI><ANIMATION_2D NAME=\"brokenB\"/></ANI>", L"brokenB", L"brokenB"},
        {L"<ANI><TEXTURE_FILES>\"|texfix\\nothere.tex|\"</TEXTURE_FILES>"
         L"<ANIMATION_2D NAME=\"brokenC\"><FRAMES/></ANIMATION_2D></ANI>",
         L"nothere.tex", L"brokenC"},
        {L"<ANI><ANIMATION_2D NAME=\"brokenD\" TEXTURE_FILE=\"texfix\\gone.tex\" ANIMSPEED=\"x y z\" "
         L"START_FRAME=\"-\" PLAY_TYPE=\"\" ANIMSPEED_TERM=\"((((\"><FRAMES "
         L"TEXTUR=\"\"/></ANIMATION_2D></ANI>",
         L"gone.tex", L"brokenD"},
        {L"<ANI><TEXTURES><TEXTUR2D NAME=\"brokenImage\"><FILE FILENAME=\"texfix\\broken.png\"/></TEXTUR2D>"
         L"</TEXTURES><ANIMATION_2D NAME=\"brokenE\"><FRAMES TEXTUR=\"brokenImage\"/></ANIMATION_2D></ANI>",
         L"broken.png", L"brokenE"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the log lines of one from satisfying the check of the
        // next.
        LogCapture log;
        XMLNode root;
        // With 1 as the second argument the string is read as the XML itself; the call with a path
        // further down leaves it out.
        root.load(c.text, 1);
        library().load(root);
        EXPECT_TRUE(log.contains(c.logged)) << c.text;
        EXPECT_EQ(library().findAnimation(c.absent), nullptr) << c.text;
    }
    // A file that cannot be read leaves an empty root, which adds nothing.
    LogCapture log;
    const size_t before = library().getAnimations().size();
    XMLNode root;
    EXPECT_FALSE(root.load(L"texfix\\missing.ani"));
    library().load(root);
    // The text breaks off inside an attribute value. Whatever the parser makes of it, the library
    // must not gain an entry.
    XMLNode truncated;
    truncated.load(L"<ANI><ANIMATION_2D NAME=\"cut\"><FRAMES TEXTUR=\"str", 1);
    library().load(truncated);
    EXPECT_EQ(library().getAnimations().size(), before);
    EXPECT_FALSE(log.text().empty());
}

TEST(AnimationLibrary, TheShippedAnimationFileLoadsThroughTheArchive) {
    // The archive object has to live until the end of the test, as the file and the textures it
    // names are read while it is in place.
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\menu\\mouse.ani"));
    // The capture starts after the file has been read, so the check covers just the library's own
    // loading, which must log nothing.
    LogCapture log;
    library().load(root);
    EXPECT_TRUE(log.text().empty()) << std::string(log.text().begin(), log.text().end());

    Texture2DAnimation* cursor = library().findAnimation(L"MOUSE_CURSOR1");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getFrameCount(), 4u);
    EXPECT_EQ(cursor->getDesiredSize().x, 32.0f);
    EXPECT_EQ(cursor->getPlayType(), ONCE);
    // Every cursor the game draws: the edge-scroll arrows, the four cursor
    // choices and the power badges, each with a picture of its own.
    std::vector<Texture2D*> sheets;
    for (const wchar_t* name : {L"PFEIL_LT", L"PFEIL_CT", L"PFEIL_RT", L"PFEIL_LC", L"PFEIL_CC", L"PFEIL_RC",
                                L"PFEIL_LB", L"PFEIL_CB", L"PFEIL_RB", L"MOUSE_CURSOR1", L"MOUSE_CURSOR2",
                                L"MOUSE_CURSOR3", L"MOUSE_CURSOR4", L"MOUSE_GOD0", L"MOUSE_GOD1", L"MOUSE_GOD2",
                                L"MOUSE_GOD3"}) {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        Texture2DAnimation* a = library().findAnimation(name);
        ASSERT_NE(a, nullptr);
        ASSERT_GE(a->getFrameCount(), 1u);
        Texture2D* sheet = a->getFrames()[0].getTexture();
        ASSERT_NE(sheet, nullptr);
        EXPECT_GE(sheet->getWidth(), 32u);
        // Comparing texture pointers with those of the earlier names shows that no two cursors
        // share a sheet.
        EXPECT_EQ(std::count(sheets.begin(), sheets.end(), sheet), 0);
        sheets.push_back(sheet);
    }

    Texture2DAnimation* sparkle = library().findAnimation(L"FUNKELN");
    ASSERT_NE(sparkle, nullptr);
    // The length varies with the pause: 8 + 2 = 10 frames at least and 8 + 5 = 13 at most.
    EXPECT_GE(sparkle->getFrameCount(), 10u); // eight cells, then a pause of two to five
    EXPECT_LE(sparkle->getFrameCount(), 13u);
    AnimationPtr own(sparkle->clone());
    EXPECT_TRUE(own->isPlaying());
    // The speed is checked as a range, since it is not one set number for this animation.
    EXPECT_GE(own->getSpeed(), 12.0f);
    EXPECT_LE(own->getSpeed(), 16.0f);
    EXPECT_EQ(own->getFrames().front().getRect(), (RECT{0, 0, 32, 32}));
    // Frame 5 lies in the second column of the second row, as in a sheet of four columns with
    // cells of 32 x 32. The last frame belongs to the pause and shows the first cell again.
    EXPECT_EQ(own->getFrames()[5].getRect(), (RECT{32, 32, 64, 64}));
    EXPECT_EQ(own->getFrames().back().getRect(), (RECT{0, 0, 32, 32}));

    Texture2DAnimation* glow = library().findAnimation(L"LEUCHTEN");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->getFrameCount(), 6u);
    EXPECT_EQ(glow->getPlayType(), FORWARD_BACKWARD);
    ASSERT_NE(glow->getSpeedTerm(), nullptr);
    Texture2D* sheet = glow->getFrames()[0].getTexture();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getWidth(), 192u);
    EXPECT_EQ(sheet->getHeight(), 128u);
    // The frames point to the library's own texture of that name, not to a second copy of it.
    EXPECT_EQ(sheet, library().getTextures().getTexture2D(L"ANI_LEUCHTEN"));
}
