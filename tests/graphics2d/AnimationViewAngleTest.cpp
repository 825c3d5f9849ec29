/*
 * Checks animations that hold one frame list per viewing angle and show the list whose angle lies
 * nearest to the one set. Entries come either from ANGLE elements or from a file name pattern
 * filled with angle and file index. Setting an angle brings it into the range from 0 to 360,
 * selects an entry and makes that entry's frames the animation's own, so the tests compare the
 * selected entry with the frames then shown. Cells and images differ in position or width to tell
 * which entry was taken.
 */
#include "AnimationTestUtil.h"
#include "TextureTestUtil.h"

#include "core/Logger.h"
#include "graphics2d/Texture2DAnimation360.h"

using namespace Ostrel;
using namespace animtest;

namespace {

using Turning = Texture2DAnimation360;

// The returned pointer is borrowed, so the AnimationPtr must outlive it. A wrong type fails the
// test but still returns null.
Turning* asTurning(const AnimationPtr& a) {
    auto* t = dynamic_cast<Turning*>(a.get());
    EXPECT_NE(t, nullptr);
    return t;
}

// One ANGLE entry per angle, each showing its own 10 x 10 cell of the strip.
AnimationPtr entriesAt(const std::vector<int>& angles, const std::wstring& extra = L"") {
    libraryTexture(L"strip", 60, 10);
    std::wstring text = L"<ANIMATION_2D NAME=\"turn\" TYPE=\"360\" " + extra + L">";
    for (size_t i = 0; i < angles.size(); ++i) {
        // The entry at index i shows the cell from 10 * i to 10 * i + 10, so the 60 pixel strip
        // has room for six angles.
        const std::wstring left = std::to_wstring(10 * i), right = std::to_wstring(10 * i + 10);
        text += L"<ANGLE ANGLE=\"" + std::to_wstring(angles[i]) +
                L"\"><FRAMES TEXTUR=\"strip\"><FRAME_PARAMS RECT_START=\"" + left + L" 0 " + right +
                L" 10\"/></FRAMES></ANGLE>";
    }
    return animation(text + L"</ANIMATION_2D>");
}

// Small images whose width tells which angle and file index they were named for.
void writeTurnImages() {
    static bool written = false;
    if (written)
        return;
    written = true;
    for (int angle = 0; angle < 360; angle += 10)
        for (int file = 0; file < 10; ++file)
            textest::writeFile("texfix/turn" + std::to_string(angle) + "_" + std::to_string(file) + ".png",
                               textest::pngBytes(textest::picture(2, 2, true), 2, 2, true));
    // The width equals the whole-number angle in the file name. An entry at 12.5 degrees must
    // therefore show an image 12 pixels wide.
    for (int angle : {5, 12, 20})
        textest::writeFile("texfix/step" + std::to_string(angle) + "_0.png",
                           textest::pngBytes(textest::picture(angle, 4, true), uint32_t(angle), 4, true));
}

} // namespace

// Distance is the plain difference of the stored angle and the entry's angle. -45 is stored as
// 315, which is 45 away from 270 but 315 away from 0, so 270 is chosen. For the same reason 359
// selects 270 and not 0.
TEST(AnimationViewAngle, TheNearestEntryIsShown) {
    const struct {
        std::vector<int> entries;
        float set;
        float stored;
        float selected;
    } cases[] = {
        {{0, 90, 180, 270}, -45.0f, 315.0f, 270.0f}, // distances do not wrap around
        {{0, 90}, 45.0f, 45.0f, 0.0f},               // the first of equals
        {{0, 90, 180, 270}, 720.0f, 0.0f, 0.0f},
        {{0, 90, 180, 270}, 100.0f, 100.0f, 90.0f},
        {{0, 90, 180, 270}, 359.0f, 359.0f, 270.0f},
        {{0, 90, 180, 270}, -1e30f, 240.0f, 270.0f}, // far below zero still ends in range
    };
    for (const auto& c : cases) {
        AnimationPtr a = entriesAt(c.entries);
        Turning* t = asTurning(a);
        t->setAngle(c.set);
        EXPECT_NEAR(t->getAngle(), c.stored, 1e-3) << c.set;
        ASSERT_NE(t->getSelectedEntry(), nullptr);
        EXPECT_EQ(t->getSelectedEntry()->m_angle, c.selected) << c.set;
        ASSERT_EQ(t->getFrameCount(), 1u);
        EXPECT_EQ(t->getCurrentFrame().getRect(), t->getSelectedEntry()->m_frames[0].getRect());
    }
}

TEST(AnimationViewAngle, EntriesAndTheBaseFrameList) {
    libraryTexture(L"strip", 60, 10);
    // The base reading fills the list; without entries setting an angle keeps it.
    AnimationPtr plain =
        animation(L"<ANIMATION_2D NAME=\"p\" TYPE=\"360\"><FRAMES TEXTUR=\"strip\"/></ANIMATION_2D>");
    asTurning(plain)->setAngle(30.0f);
    EXPECT_EQ(rectsOf(*plain), (std::vector<RECT>{{0, 0, 60, 10}}));
    // An entry without frames stays, and choosing it empties the list.
    LogCapture log;
    // 170 is nearest to the entry at 180, whose two FRAMES elements give nothing: one names an
    // unknown texture and the other names none. The frame read by the base is replaced by that
    // empty list.
    AnimationPtr a =
        animation(L"<ANIMATION_2D NAME=\"e\" TYPE=\"360\" ANGLE=\"170\"><FRAMES TEXTUR=\"strip\"/>"
                  L"<ANGLE ANGLE=\"0\"><FRAMES TEXTUR=\"strip\"/></ANGLE>"
                  L"<ANGLE ANGLE=\"180\"><FRAMES TEXTUR=\"missing\"/><FRAMES/></ANGLE></ANIMATION_2D>");
    Turning* t = asTurning(a);
    ASSERT_EQ(t->getAngleEntries().size(), 2u);
    EXPECT_EQ(t->getSelectedEntry()->m_angle, 180.0f);
    EXPECT_EQ(t->getFrameCount(), 0u);
    EXPECT_TRUE(log.contains(L"missing"));
    t->setAngle(10.0f);
    EXPECT_EQ(t->getFrameCount(), 1u);
}

TEST(AnimationViewAngle, AngleSheetsAreCutInWholePixels) {
    libraryTexture(L"strip", 60, 10);
    // Both FRAMES elements add to the same entry in document order. The third cell falls into the
    // second row because there are two columns. REVERSE turns around just the frames of its own
    // element, so the last three rectangles run backwards while the first three do not.
    AnimationPtr a =
        animation(L"<ANIMATION_2D NAME=\"c\" TYPE=\"360\" ANGLE=\"0\" DESIRED_SIZE=\"7 8\">"
                  L"<ANGLE><FRAMES TEXTUR=\"strip\"><FRAME_PARAMS ANZ_FRAMES=\"3\" SPALTEN=\"2\"/></FRAMES>"
                  L"<FRAMES TEXTUR=\"strip\"><FRAME_PARAMS ANZ_FRAMES=\"3\" SPALTEN=\"2\" REVERSE=\"1\" "
                  L"RECT_START=\"0 0 10 "
                  L"10\"/></FRAMES></ANGLE></ANIMATION_2D>");
    // Without RECT_START the cell is the whole texture, not a division of it.
    EXPECT_EQ(rectsOf(*a), (std::vector<RECT>{{0, 0, 60, 10},
                                              {60, 0, 120, 10},
                                              {0, 10, 60, 20},
                                              {0, 10, 10, 20},
                                              {10, 0, 20, 10},
                                              {0, 0, 10, 10}}));
    EXPECT_EQ(a->getDesiredSize().x, 7.0f);
    EXPECT_EQ(a->getDesiredSize().y, 8.0f);
}

TEST(AnimationViewAngle, FilePatternsMakeOneEntryPerAngle) {
    textest::writeFixtures();
    writeTurnImages();
    // Without counts and steps in the description, 36 angles 10 degrees apart with 10 files each
    // are read, which matches the 360 images written above.
    AnimationPtr a =
        animation(L"<ANIMATION_2D NAME=\"f\" TYPE=\"360\">"
                  L"<LOAD_PARAMS FILE=\"texfix\\turn%d_%d.png\" CAN_SUSPEND=\"0\" AUTO_SUSPEND=\"1 777\"/>"
                  L"</ANIMATION_2D>");
    Turning* t = asTurning(a);
    ASSERT_EQ(t->getAngleEntries().size(), 36u);
    for (size_t i = 0; i < 36; ++i) {
        EXPECT_EQ(t->getAngleEntries()[i]->m_angle, float(10 * i));
        EXPECT_EQ(t->getAngleEntries()[i]->m_frames.size(), 10u);
    }
    EXPECT_EQ(t->getSelectedEntry(), nullptr); // no ANGLE attribute: nothing chosen
    Texture2D* image = t->getAngleEntries()[3]->m_frames[0].getTexture();
    EXPECT_EQ(image->getRefCount(), 2u); // only the frame and its part hold it
    EXPECT_FALSE(image->canSuspend());
    EXPECT_TRUE(image->isAutoSuspend());
    EXPECT_EQ(image->getAutoSuspendTime(), 777u);

    // The pattern receives the angle without its fraction.
    AnimationPtr steps =
        animation(L"<ANIMATION_2D NAME=\"s\" TYPE=\"360\" ANGLE=\"13\">"
                  L"<LOAD_PARAMS FILE=\"texfix\\step%d_%d.png\" START_ANGLE=\"5\" INC_ANGLE=\"7.5\" "
                  L"ANZ_ANGLES=\"3\" ANZ_FRAMES=\"1\"><FRAME_PARAMS ANZ_FRAMES=\"2\"/></LOAD_PARAMS>"
                  L"</ANIMATION_2D>");
    Turning* s = asTurning(steps);
    ASSERT_EQ(s->getAngleEntries().size(), 3u);
    // The angles are 5 + i * 7.5. The entry keeps 12.5 although its file was named with 12, and
    // the set angle 13 finds it at a distance of 0.5.
    const float angles[] = {5.0f, 12.5f, 20.0f};
    const LONG widths[] = {5, 12, 20};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s->getAngleEntries()[i]->m_angle, angles[i]);
        ASSERT_EQ(s->getAngleEntries()[i]->m_frames.size(), 2u); // both show the whole image
        EXPECT_EQ(s->getAngleEntries()[i]->m_frames[1].getRect(), (RECT{0, 0, widths[i], 4}));
    }
    EXPECT_EQ(s->getSelectedEntry()->m_angle, 12.5f);

    // The three values give left 1, top 1 and right 2, and bottom becomes 0, so the cell is 1 wide
    // and -1 high. The second column moves it right by 1; the second row moves it by -1, from top
    // 1 and bottom 0 to top 0 and bottom -1.
    AnimationPtr cells =
        animation(L"<ANIMATION_2D NAME=\"k\" TYPE=\"360\" ANGLE=\"5\">"
                  L"<LOAD_PARAMS FILE=\"texfix\\step%d_%d.png\" START_ANGLE=\"5\" ANZ_ANGLES=\"1\" "
                  L"ANZ_FRAMES=\"1\"><FRAME_PARAMS ANZ_FRAMES=\"3\" SPALTEN=\"2\" RECT_START=\"1 1 "
                  L"2\"/></LOAD_PARAMS></ANIMATION_2D>");
    // Missing RECT_START values are 0 here.
    EXPECT_EQ(rectsOf(*cells), (std::vector<RECT>{{1, 1, 2, 0}, {2, 1, 3, 0}, {1, 0, 2, -1}}));
}

TEST(AnimationViewAngle, FilePatternsFromDataCannotReachMemory) {
    LogCapture log;
    // The pattern is given an angle and a file index, both numbers, so conversions that expect a
    // pointer must not be carried out. The second pattern is a plain number conversion, but its
    // width of 1100 characters exceeds the permitted length and is logged.
    AnimationPtr a =
        animation(L"<ANIMATION_2D NAME=\"h\" TYPE=\"360\">"
                  L"<LOAD_PARAMS FILE=\"texfix\\%s%n%p%x_%d.png\" ANZ_ANGLES=\"2\" ANZ_FRAMES=\"1\"/>"
                  L"<LOAD_PARAMS FILE=\"%1100d\" ANZ_ANGLES=\"1\" ANZ_FRAMES=\"1\"/></ANIMATION_2D>");
    EXPECT_TRUE(asTurning(a)->getAngleEntries().empty());
    EXPECT_TRUE(log.contains(L"too long"));
}

TEST(AnimationViewAngle, ClonesCopyEntriesAndAngle) {
    AnimationPtr a = entriesAt({0, 90, 180}, L"ANGLE=\"100\"");
    AnimationPtr copy(a->clone());
    Turning* t = asTurning(copy);
    ASSERT_EQ(t->getAngleEntries().size(), 3u);
    EXPECT_EQ(t->getAngle(), 100.0f);
    EXPECT_EQ(t->getSelectedEntry()->m_angle, 90.0f);
    // The clone has entry objects of its own. That is why turning it to 180 below leaves the
    // source on its entry at 90, with both still showing different cells.
    EXPECT_NE(t->getSelectedEntry(), asTurning(a)->getSelectedEntry());
    t->setAngle(180.0f);
    EXPECT_EQ(asTurning(a)->getSelectedEntry()->m_angle, 90.0f);
    EXPECT_EQ(copy->getCurrentFrame().getRect(), (RECT{20, 0, 30, 10}));
    EXPECT_EQ(a->getCurrentFrame().getRect(), (RECT{10, 0, 20, 10}));
}
