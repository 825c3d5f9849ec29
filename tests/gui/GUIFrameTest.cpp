// Frames: the nine parts, their placement from the border sizes, their draw
// modes and input options, drawing under other children, copies.

#include "ControlTestUtil.h"

#include "gui/controls/GUIFrame.h"

#include <string>

using namespace Ostrel;
using namespace controltest;

namespace {

class Frame : public ControlTest {};

// The frame covers 100 to 300 across and 100 to 200 down. drawOptions is pasted inside the
// DRAWOPTIONS tag; params and children follow WINDOW_PARAMS as elements of the window. The result
// is null if the text did not yield a frame, so tests check it before use.
GUIFrame* buildFrame(const std::wstring& params, const std::wstring& drawOptions = L"",
                     const std::wstring& children = L"") {
    GUIWindow* w = guitest::addRoot(L"<WINDOW TYPE=\"FRAME\" NAME=\"F\"><WINDOW_PARAMS>" + rect(100, 100, 200, 100) +
                                    L"<DRAWOPTIONS " + drawOptions + L"/></WINDOW_PARAMS>" + params + children +
                                    L"</WINDOW>");
    return dynamic_cast<GUIFrame*>(w);
}

// Edges are red, corners blue and the fill green, so a single pixel tells which kind of part was
// drawn there.
const std::wstring kTextures =
    L"<TEXTURES_2D_TOP TEX_NORMAL=\"T_RED\"/><TEXTURES_2D_BOTTOM TEX_NORMAL=\"T_RED\"/>"
    L"<TEXTURES_2D_LEFT TEX_NORMAL=\"T_RED\"/><TEXTURES_2D_RIGHT TEX_NORMAL=\"T_RED\"/>"
    L"<TEXTURES_2D_TOP_LEFT TEX_NORMAL=\"T_BLUE\"/><TEXTURES_2D_TOP_RIGHT TEX_NORMAL=\"T_BLUE\"/>"
    L"<TEXTURES_2D_BOTTOM_LEFT TEX_NORMAL=\"T_BLUE\"/><TEXTURES_2D_BOTTOM_RIGHT TEX_NORMAL=\"T_BLUE\"/>"
    L"<TEXTURES_2D_FILL TEX_NORMAL=\"T_GREEN\"/>";

} // namespace

TEST_F(Frame, PartsArePlacedFromTheBorderSizes) {
    // The values run left, top, right, bottom. One value serves all four sides; with three, the
    // bottom repeats the top, so "10 5 30" gives 10, 5, 30, 5. Relative values count against the
    // width of 200 or the height of 100: with divisor 10, 1/10 x 200 and 2/10 x 100 both make 20.
    // Given two divisors, the first is for x and the second for y, so 2/20 x 100 makes 10.
    struct Case {
        const wchar_t* what;
        const wchar_t* randSize;
        float left, top, right, bottom; // the fill's edges inside the 200 x 100 frame at (100, 100)
    } cases[] = {
        {L"default 20 pixels", L"", 120, 120, 280, 180},
        {L"one pixel value", L"<RAND_SIZE OFF=\"5\"/>", 105, 105, 295, 195},
        {L"relative with a divisor", L"<RAND_SIZE OFF=\"0\" REL=\"1 2 1 2 10\"/>", 120, 120, 280, 180},
        {L"two divisors", L"<RAND_SIZE OFF=\"0\" REL=\"1 2 1 2 10 20\"/>", 120, 110, 280, 190},
        {L"three values", L"<RAND_SIZE OFF=\"10 5 30\"/>", 110, 105, 270, 195},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what, c.what + std::wcslen(c.what)));
        // Clearing first leaves one frame named F at a time. Frame pointers from the previous
        // round are dead from here on.
        gui().clear();
        GUIFrame* f = buildFrame(std::wstring(L"<FRAME_PARAMS>") + c.randSize + L"</FRAME_PARAMS>");
        ASSERT_NE(f, nullptr);
        EXPECT_RECT(f->getPart(GUIFrame::FILL)->getRect(), c.left, c.top, c.right, c.bottom);
        // The parts must meet without gaps, so the outer parts are checked against the fill's
        // edges: the top left corner ends exactly where the fill begins.
        EXPECT_RECT(f->getPart(GUIFrame::TOP_LEFT)->getRect(), 100, 100, c.left, c.top);
        EXPECT_RECT(f->getPart(GUIFrame::BOTTOM_RIGHT)->getRect(), c.right, c.bottom, 300, 200);
        EXPECT_RECT(f->getPart(GUIFrame::TOP)->getRect(), c.left, 100, c.right, c.top);
        EXPECT_RECT(f->getPart(GUIFrame::RIGHT)->getRect(), c.right, c.top, 300, c.bottom);
    }
    gui().clear();
    // This differs from an empty FRAME_PARAMS, which still gives the default border of 20 pixels.
    GUIFrame* f = buildFrame(L"");
    // No FRAME_PARAMS: parts of no size.
    EXPECT_RECT(f->getPart(GUIFrame::FILL)->getRect(), 100, 100, 100, 100);
}

TEST_F(Frame, PartsNamesOptionsAndDrawModes) {
    // The option text closes the helper's DRAWOPTIONS tag, adds a DRAW_TYPE child and opens a
    // dummy X element, which takes the helper's closing "/>".
    GUIFrame* f = buildFrame(L"<FRAME_PARAMS/>", L"><DRAW_TYPE X=\"REPEAT\"/></DRAWOPTIONS><X ");
    ASSERT_NE(f, nullptr);
    // A corner's name carries just its left or right side, so tests reach the parts by their enum
    // value and not by name.
    EXPECT_EQ(f->getPart(GUIFrame::TOP_LEFT)->getName(), L"F_LEFT");
    EXPECT_EQ(f->getPart(GUIFrame::BOTTOM_RIGHT)->getName(), L"F_RIGHT");
    EXPECT_EQ(f->getPart(GUIFrame::FILL)->getName(), L"F_FILL");
    const DrawOptions& top = f->getPart(GUIFrame::TOP)->getDrawOptions();
    // A horizontal edge takes the frame's draw type along its length and is scaled across its
    // thickness. The left edge is thin in x, so it is scaled there, while the fill follows the
    // frame.
    EXPECT_EQ(top.m_drawType[0], f->getDrawOptions().m_drawType[0]);
    EXPECT_EQ(top.m_drawType[1], SDP_SCALE);
    EXPECT_EQ(f->getPart(GUIFrame::LEFT)->getDrawOptions().m_drawType[0], SDP_SCALE);
    EXPECT_EQ(f->getPart(GUIFrame::FILL)->getDrawOptions().m_drawType[0], f->getDrawOptions().m_drawType[0]);
    for (int p = 0; p < GUIFrame::PART_COUNT; ++p) {
        const WindowOptions& o = f->getPart(GUIFrame::Part(p))->getOptions();
        EXPECT_TRUE(o.m_activateParent && o.m_moveParent);
        EXPECT_EQ(o.m_inputIgnore, 1u);
    }
    // The point lies in the top left corner part, which spans 100 to 120. The part ignores input,
    // so the hit goes to the frame behind it.
    EXPECT_EQ(gui().windowAt(D3DXVECTOR2(110, 110), HITTEST_INPUT), f) << "the parts pass the pointer on";
    // The parts stay through removals.
    GUIWindow* extra = new GUIWindow(std::wstring(L"EXTRA"));
    EXPECT_TRUE(f->addChild(extra, true, true));
    // A part cannot be taken out singly, and clearing the children removes EXTRA but keeps the
    // parts. Pointers from getPart thus stay valid through both calls.
    EXPECT_FALSE(f->removeChild(f->getPart(GUIFrame::TOP)));
    f->removeAllChildren();
    EXPECT_EQ(f->getChildren().size(), size_t(GUIFrame::PART_COUNT));
    EXPECT_EQ(f->findChild(L"EXTRA"), nullptr);
}

TEST_F(Frame, DrawsItsPartsUnderOtherChildren) {
    // The child's position counts from the frame, so it covers 250 to 290 across and 130 to 170
    // down on the screen.
    const std::wstring child = L"<WINDOW NAME=\"C\"><WINDOW_PARAMS>" + rect(150, 30, 40, 40) +
                               L"<DRAWOPTIONS TEX_NORMAL=\"T_WHITE\"/></WINDOW_PARAMS></WINDOW>";
    GUIFrame* f = buildFrame(L"<FRAME_PARAMS><RAND_SIZE OFF=\"10\"/>" + kTextures + L"</FRAME_PARAMS>",
                             L"TEX_NORMAL=\"T_WHITE\"", child);
    ASSERT_NE(f, nullptr);
    const testsupport::Image img = drawFrame();
    EXPECT_PIXEL(img, 105, 105, testsupport::colours::kBlue);
    // With a border of 10 the fill spans 110 to 290 across and 110 to 190 down. The points at 105
    // and 295 therefore lie in the border, and (270, 150) lies in the child.
    EXPECT_PIXEL(img, 150, 105, testsupport::colours::kRed);
    EXPECT_PIXEL(img, 150, 150, testsupport::colours::kGreen) << "the frame's own TEX_NORMAL is not drawn";
    EXPECT_PIXEL(img, 295, 150, testsupport::colours::kRed);
    EXPECT_PIXEL(img, 270, 150, testsupport::colours::kWhite) << "other children over the parts";
    EXPECT_PIXEL(img, 295, 195, testsupport::colours::kBlue);
    // A copy has live parts of its own.
    GUIWindow* copy = f->clone();
    auto* c = dynamic_cast<GUIFrame*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->getPart(GUIFrame::FILL), f->getPart(GUIFrame::FILL));
    // The copy holds just its own parts; child C of the source is not carried over.
    EXPECT_EQ(c->getChildren().size(), size_t(GUIFrame::PART_COUNT));
    // The new place does not overlap the source, so the pixels read below belong to the copy. The
    // layout must be updated after the change, or the parts would be drawn from their old
    // rectangles.
    c->getGUIRect().m_pos.m_off = D3DXVECTOR2(400, 300);
    gui().addRoot(copy);
    copy->updateLayout();
    const testsupport::Image two = drawFrame();
    EXPECT_PIXEL(two, 405, 305, testsupport::colours::kBlue);
    EXPECT_PIXEL(two, 450, 350, testsupport::colours::kGreen);
}
