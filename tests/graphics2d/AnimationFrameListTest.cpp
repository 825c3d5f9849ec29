/*
 * Builds animations from short XML texts and checks the frame lists that come out: sheets cut into
 * cells, ORDER lists that pick and repeat those cells, and FRAME entries put together from parts.
 * The fixture first puts three textures of known size into the shared AnimationLibrary, where the
 * XML refers to them by name. Many tests then reduce the animation to plain rectangles with
 * rectsOf, so a wrong cell shows up as a wrong edge. The last two tests go below the XML, to the
 * order of the texture lookup and the references that frames hold.
 */
#include "AnimationTestUtil.h"

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/TextureManager.h"

using namespace Ostrel;
using namespace animtest;

namespace {

class AnimationFrames : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected rectangles below depend on these sizes: four columns of the sheet are 64
        // wide, and two rows are 64 high.
        libraryTexture(L"sheet", 256, 128);
        libraryTexture(L"strip", 60, 10); // six cells of 10 x 10
        libraryTexture(L"small", 64, 64);
    }

    // The left edges of a strip animation's frames, in cells.
    static std::vector<int> stripCells(const std::wstring& order) {
        // The order text goes into the XML as it stands, so callers pass the quotes and bars too.
        // The strip has a single row, so the left edge alone tells the cell: left 30 is cell 3.
        AnimationPtr a = animation(L"<ANIMATION_2D NAME=\"s\"><FRAMES TEXTUR=\"strip\">"
                                   L"<FRAME_PARAMS ANZ_FRAMES=\"6\" SPALTEN=\"6\"><ORDER>" +
                                   order + L"</ORDER></FRAME_PARAMS></FRAMES></ANIMATION_2D>");
        std::vector<int> cells;
        for (const RECT& r : rectsOf(*a))
            cells.push_back(int(r.left / 10));
        return cells;
    }
};

} // namespace

// A cell's column is index % SPALTEN and its row index / SPALTEN, so frame 5 in four columns
// starts at 64, 64. REVERSE makes the last cell, 7, frame 0. Each edge is rounded by itself: rows
// of 128 / 3 end at 42.67 and 85.33, hence 43 and 85, and neighbours share an edge without a gap.
// RECT_START gives the first cell and later ones step by its size: 10 20 30 40 is 20 high, so
// frame 2 in two columns starts at y = 40. Left out right and bottom values reach to the texture's
// edges.
TEST_F(AnimationFrames, SheetsAreCutRowByRowIntoRoundedCells) {
    const struct {
        const wchar_t* params;
        size_t index;
        RECT rect;
        size_t count;
    } cases[] = {
        {L"ANZ_FRAMES=\"8\" SPALTEN=\"4\"", 0, {0, 0, 64, 64}, 8},
        {L"ANZ_FRAMES=\"8\" SPALTEN=\"4\"", 5, {64, 64, 128, 128}, 8},
        {L"ANZ_FRAMES=\"8\" SPALTEN=\"4\" REVERSE=\"1\"", 0, {192, 64, 256, 128}, 8},
        // Five frames in two columns take three rows of 128 / 3.
        {L"ANZ_FRAMES=\"5\" SPALTEN=\"2\"", 0, {0, 0, 128, 43}, 5},
        {L"ANZ_FRAMES=\"5\" SPALTEN=\"2\"", 2, {0, 43, 128, 85}, 5},
        {L"ANZ_FRAMES=\"5\" SPALTEN=\"2\"", 4, {0, 85, 128, 128}, 5},
        // Cuts: the right edge moves in, the bottom edge moves down.
        {L"ANZ_FRAMES=\"8\" SPALTEN=\"4\" CUT_RAND=\"1\"", 0, {1, 1, 63, 65}, 8},
        {L"ANZ_FRAMES=\"8\" SPALTEN=\"4\" CUT_RAND=\"1 2\"", 0, {1, 2, 63, 66}, 8},
        {L"ANZ_FRAMES=\"8\" SPALTEN=\"4\" CUT_RAND=\"1 2 3 4\"", 0, {1, 2, 61, 68}, 8},
        // Halves round away from zero before the cuts.
        {L"RECT_START=\"-0.5 0 21.5 10\"", 0, {-1, 0, 22, 10}, 1},
        {L"RECT_START=\"10 20\"", 0, {10, 20, 256, 128}, 1},
        {L"RECT_START=\"10 20 30 40\" ANZ_FRAMES=\"3\" SPALTEN=\"2\"", 2, {10, 40, 30, 60}, 3},
        {L"", 0, {0, 0, 256, 128}, 1},
    };
    for (const auto& c : cases) {
        AnimationPtr a =
            animation(std::wstring(L"<ANIMATION_2D NAME=\"a\"><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ") +
                      c.params + L"/></FRAMES></ANIMATION_2D>");
        const std::vector<RECT> rects = rectsOf(*a);
        // This has to stop the test, because c.index would reach past the end of a list that is
        // too short.
        ASSERT_EQ(rects.size(), c.count) << c.params;
        EXPECT_EQ(rects[c.index], c.rect) << c.params << " frame " << c.index;
        EXPECT_EQ(a->getFrames()[c.index].getTexture(),
                  AnimationLibrary::instance().getTextures().getTexture2D(L"sheet"));
    }
}

TEST_F(AnimationFrames, SheetsWithoutParamsOrTextureName) {
    // Without FRAME_PARAMS the whole texture is one frame; without TEXTUR the
    // texture named like the animation is cut.
    AnimationPtr whole = animation(L"<ANIMATION_2D NAME=\"x\"><FRAMES TEXTUR=\"small\"/></ANIMATION_2D>");
    EXPECT_EQ(rectsOf(*whole), (std::vector<RECT>{{0, 0, 64, 64}}));
    AnimationPtr named = animation(L"<ANIMATION_2D NAME=\"small\"><FRAMES TEXTUR=\"\"><FRAME_PARAMS "
                                   L"ANZ_FRAMES=\"4\" SPALTEN=\"2\"/></FRAMES></ANIMATION_2D>");
    // The order is row by row: both cells of the top row, then both of the bottom row.
    EXPECT_EQ(rectsOf(*named),
              (std::vector<RECT>{{0, 0, 32, 32}, {32, 0, 64, 32}, {0, 32, 32, 64}, {32, 32, 64, 64}}));
    EXPECT_EQ(named->getDesiredSize().x, 32.0f);
    EXPECT_EQ(named->getDesiredSize().y, 32.0f);

    // Neither entry finds a texture: one names a missing one, the other falls back to the
    // animation's name, m. Both add no frames, and the missing name is logged.
    LogCapture log;
    AnimationPtr missing =
        animation(L"<ANIMATION_2D NAME=\"m\"><FRAMES TEXTUR=\"nothere\"/><FRAMES/></ANIMATION_2D>");
    EXPECT_EQ(missing->getFrameCount(), 0u);
    EXPECT_TRUE(log.contains(L"nothere"));
}

TEST_F(AnimationFrames, BadSheetCountsAreHeld) {
    LogCapture log;
    AnimationPtr noColumns = animation(L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS "
                                       L"ANZ_FRAMES=\"2\" SPALTEN=\"0\"/></FRAMES></ANIMATION_2D>");
    // Zero columns are treated as one, so two frames become two rows of 128 / 2 = 64 at the full
    // width of 256.
    EXPECT_EQ(rectsOf(*noColumns), (std::vector<RECT>{{0, 0, 256, 64}, {0, 64, 256, 128}}));
    EXPECT_TRUE(log.contains(L"SPALTEN"));
    AnimationPtr none = animation(
        L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"-3\"/></FRAMES></ANIMATION_2D>");
    EXPECT_EQ(none->getFrameCount(), 0u);
    AnimationPtr huge =
        animation(L"<ANIMATION_2D><FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS ANZ_FRAMES=\"2000000000\" "
                  L"SPALTEN=\"1000\"/></FRAMES></ANIMATION_2D>");
    // The count is cut to the limit instead of building two thousand million frames.
    EXPECT_EQ(huge->getFrameCount(), kMaxAnimationFrames);
}

// Quoted groups add their cells one after the other. A range runs downwards when its start is the
// larger number, a missing start counts as 0, and a number before x repeats the range after it.
// Indices outside the six cells are dropped one by one: 9 - 3 passes over 9 to 6 and leaves 5, 4,
// 3. An order that leaves no cell gives an empty list, not the unordered one.
TEST_F(AnimationFrames, OrderListsPickAndRepeatFrames) {
    const struct {
        const wchar_t* order;
        std::vector<int> cells;
    } cases[] = {
        {L"\"|0|\" \"|2|\" \"|1|\"", {0, 2, 1}},
        {L"\"|3 - 0|\"", {3, 2, 1, 0}},
        {L"\"|2 x 0 - 1|\"", {0, 1, 0, 1}},
        {L"\"|2 x|\"", {0, 1, 0, 1}},
        {L"\"|- 3|\"", {0, 1, 2, 3}},
        {L"\"|4 - 9|\"", {4, 5}}, // indices past the list are skipped
        {L"\"|9 - 3|\"", {5, 4, 3}},
        {L"\"|9|\" \"|7 - 8|\"", {}},
        {L"\"|0 x 3|\"", {}},
        {L"\"|1 - 2 - 5|\"", {1, 2}}, // a second dash ends the range
        {L"\"|5 2 - 1|\"", {2, 1}},   // the last end before the dash wins
        {L"\"|3 1 x 4|\"", {4}},      // the last count wins
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripCells(c.order), c.cells) << c.order;
}

// The upper bound of rand is not reached: rand 2 4 gives two or three repeats of cell 5. Sixty
// rounds make it very unlikely that one of the two counts does not turn up.
TEST_F(AnimationFrames, RandomOrderCountsStayInTheirBounds) {
    bool seen[4] = {};
    for (int i = 0; i < 60; ++i) {
        const std::vector<int> cells = stripCells(L"\"|rand 2 4 x 5|\"");
        // This also keeps the index into seen within its four slots.
        ASSERT_TRUE(cells.size() == 2 || cells.size() == 3) << cells.size();
        for (int cell : cells)
            EXPECT_EQ(cell, 5);
        seen[cells.size()] = true;
    }
    EXPECT_TRUE(seen[2] && seen[3]);
}

TEST_F(AnimationFrames, HugeOrderCountsAreCutWithALogLine) {
    LogCapture log;
    // A minus sign makes the count huge; the list stops at its limit.
    EXPECT_EQ(stripCells(L"\"|-1 x 0 - 5|\"").size(), kMaxAnimationFrames);
    EXPECT_TRUE(log.contains(L"ORDER"));
    // With cells 8 and 9 of a list of six, no round adds anything, so the size limit alone could
    // not end the repeats. Both directions of the range must come out empty without going through
    // four thousand million rounds.
    EXPECT_EQ(stripCells(L"\"|4000000000 x 8 - 9|\"").size(), 0u); // nothing to repeat
    EXPECT_EQ(stripCells(L"\"|4000000000 x 9 - 7|\"").size(), 0u);
}

TEST_F(AnimationFrames, AnimationOrderAppliesAfterAllFrames) {
    // FRAME entries come before FRAMES whatever their place; ORDER reorders the whole list.
    AnimationPtr a =
        animation(L"<ANIMATION_2D NAME=\"o\">"
                  L"<FRAMES TEXTUR=\"strip\"><FRAME_PARAMS ANZ_FRAMES=\"2\" SPALTEN=\"6\"/></FRAMES>"
                  L"<FRAME TEXTUR=\"small\" FRAME_SIZE=\"5\"><FRAME_PART TEX_RECT=\"1 2 3 4\"/></FRAME>"
                  L"<ORDER>\"|2 - 0|\"</ORDER></ANIMATION_2D>");
    // Before ORDER the list is the small frame, then strip cells 0 and 1. Counting down from 2 to
    // 0 gives cell 1, cell 0 and the small frame last.
    EXPECT_EQ(rectsOf(*a), (std::vector<RECT>{{10, 0, 20, 10}, {0, 0, 10, 10}, {1, 2, 3, 4}}));
}

TEST_F(AnimationFrames, FramesAreReadPartByPart) {
    Texture2D* sheet = AnimationLibrary::instance().getTextures().getTexture2D(L"sheet");
    Texture2D* small = AnimationLibrary::instance().getTextures().getTexture2D(L"small");
    LogCapture log;
    AnimationPtr a = animation(L"<ANIMATION_2D NAME=\"f\">"
                               L"<FRAME TEXTUR=\"sheet\" FRAME_SIZE=\"40 20\">"
                               L"<FRAME_PART TEX_RECT=\"0 0 32\" RB=\"-20 0\"/>"
                               L"<FRAME_PART TEXTUR=\"small\" TEX_RECT=\"4 5 6 7\" TL=\"20\"/>"
                               L"<FRAME_PART TEXTUR=\"gone\" TEX_RECT=\"9\" TL=\"1 2\" RB=\"3 4\"/></FRAME>"
                               L"<FRAME FRAME_SIZE=\"8\"/>"
                               L"<FRAME TEXTUR=\"gone\"><FRAME_PART/></FRAME></ANIMATION_2D>");
    // A FRAME entry counts even when it has no parts or its texture is not found.
    ASSERT_EQ(a->getFrameCount(), 3u);
    const AnimationFrame& f = a->getFrames()[0];
    EXPECT_EQ(f.m_width, 40.0f);
    EXPECT_EQ(f.m_height, 20.0f);
    ASSERT_EQ(f.m_parts.size(), 3u);
    // Three numbers: the bottom equals the right.
    EXPECT_EQ(f.m_parts[0].m_rect, (RECT{0, 0, 32, 32}));
    EXPECT_EQ(f.m_parts[0].getTexture(), sheet);
    // The offset is measured from the frame's right edge, so -20 in a frame 40 wide ends the part
    // at 20, where the second part begins with its TL of 20.
    EXPECT_EQ(f.m_parts[0].m_rb.x, -20.0f);
    EXPECT_EQ(f.m_parts[0].m_rb.y, 0.0f);
    EXPECT_EQ(f.m_parts[1].getTexture(), small);
    EXPECT_EQ(f.m_parts[1].m_rect, (RECT{4, 5, 6, 7}));
    EXPECT_EQ(f.m_parts[1].m_tl.x, 20.0f);
    // A single number is used for both x and y.
    EXPECT_EQ(f.m_parts[1].m_tl.y, 20.0f);
    // A part whose texture is not found keeps the frame's.
    EXPECT_EQ(f.m_parts[2].getTexture(), sheet);
    // A single number sets left and right and leaves top and bottom at 0, which makes the
    // rectangle empty.
    EXPECT_EQ(f.m_parts[2].m_rect, (RECT{9, 0, 9, 0}));
    EXPECT_EQ(f.m_parts[2].m_tl.y, 2.0f);
    EXPECT_EQ(f.m_parts[2].m_rb.y, 4.0f);
    // The frame shows its first part as one image.
    EXPECT_EQ(f.getTexture(), sheet);
    EXPECT_EQ(f.getRect(), (RECT{0, 0, 32, 32}));
    // The size comes from the first part's rectangle, not from FRAME_SIZE, which is 40 wide here.
    EXPECT_EQ(a->getDesiredSize().x, 32.0f);
    // A frame without parts draws nothing; one without a texture has parts without one.
    EXPECT_TRUE(a->getFrames()[1].m_parts.empty());
    EXPECT_EQ(a->getFrames()[1].m_width, 8.0f);
    EXPECT_EQ(a->getFrames()[2].m_parts.at(0).getTexture(), nullptr);
    EXPECT_TRUE(log.contains(L"gone"));
}

// The same name stands in all three managers, so the pointer that comes back tells which one was
// asked first. A null manager skips the first step, and engineOnly is found only after the other
// two have been passed.
TEST_F(AnimationFrames, TexturesAreFoundInTheGivenManagerTheLibraryThenTheEngine) {
    TextureManager own;
    Texture2D* ownOne = makeTexture(L"twice", 2, 2);
    own.addTexture(ownOne, true);
    Texture2D* libraryOne = libraryTexture(L"twice", 3, 3);
    TextureManager* engine = D3DInterface::getInstance()->getTextureManager();
    Texture2D* engineOne = makeTexture(L"engineOnly", 4, 4);
    engine->addTexture(engineOne, true);
    Texture2D* engineTwice = makeTexture(L"twice", 5, 5);
    engine->addTexture(engineTwice, true);

    EXPECT_EQ(findAnimationTexture(&own, L"twice"), ownOne);
    EXPECT_EQ(findAnimationTexture(nullptr, L"twice"), libraryOne);
    EXPECT_EQ(findAnimationTexture(&own, L"engineOnly"), engineOne);
    EXPECT_EQ(findAnimationTexture(&own, L"TWICE"), nullptr); // exact names
}

TEST_F(AnimationFrames, FramesHoldTheirTextures) {
    Texture2D* t = makeTexture(L"held", 8, 8);
    AnimationTextureRef kept(t);
    t->release(); // the creator lets go; the reference keeps it alive
    EXPECT_EQ(t->getRefCount(), 1u);
    {
        AnimationFrame frame(t, RECT{0, 0, 8, 8});
        EXPECT_EQ(t->getRefCount(), 3u); // the frame and its part
        // Each copy holds two references, one for the frame and one for its part: 3 + 3 x 2 = 9.
        AnimationFrameList copies(3, frame);
        EXPECT_EQ(t->getRefCount(), 9u);
        // Moving hands the references over, so the count stays the same. A move that copied would
        // show 11 here.
        AnimationFrame moved(std::move(copies[0]));
        EXPECT_EQ(t->getRefCount(), 9u);
    }
    // The list, the moved frame and the first frame have given back their eight references, and
    // only kept is left.
    EXPECT_EQ(t->getRefCount(), 1u);
}
