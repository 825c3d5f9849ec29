// Fill layouts: children docked against the edges of the space still free
// inside their parent (TOP, BOTTOM, LEFT, RIGHT, FILL).

#include "GUITestUtil.h"

#include "gui/GUILayoutManager.h"

using namespace Ostrel;

namespace {

// The size attributes are in pixels (_OFF) or relative (_REL). The empty POS_TL puts a child that
// is not docked at the panel's top left corner. rectAttributes is pasted inside the opening
// GUIRECT tag, so a caller can also close that tag early and add an element, as long as the text
// leaves the final ">" to this helper.
std::wstring child(const std::wstring& name, const std::wstring& param, const std::wstring& size,
                   const std::wstring& extraOptions = L"", const std::wstring& rectAttributes = L"") {
    return L"<WINDOW NAME=\"" + name + L"\"><WINDOW_PARAMS><GUIRECT " + rectAttributes + L"><POS_TL/><SIZE " + size +
           L"/></GUIRECT><OPTIONS LAYOUT_PARAM=\"" + param + L"\" " + extraOptions + L"/></WINDOW_PARAMS></WINDOW>";
}

// The panel's edges are 100, 50, 500 and 350, the numbers from which the expected rectangles
// follow. Children dock in the order of their text, each in the space its predecessors left.
GUIWindow* panel(const std::wstring& manager, const std::wstring& children) {
    return guitest::addRoot(L"<WINDOW NAME=\"W\"><WINDOW_PARAMS>" + guitest::rectXml(100, 50, 400, 300) +
                            L"<OPTIONS LAYOUTMANAGER=\"" + manager + L"\"/></WINDOW_PARAMS>" + children + L"</WINDOW>");
}

class FillLayout : public guitest::GuiTest {};

} // namespace

TEST_F(FillLayout, TopLeftFill) {
    // T takes the full width and 40 pixels of height, so L starts at 90 and is stretched down to
    // 350. F gets what remains to the right of L. The missing size on the stretched axis does not
    // matter.
    GUIWindow* w = panel(L"DEFAULT", child(L"T", L"TOP", L"Y_OFF=\"40\"") + child(L"L", L"LEFT", L"X_OFF=\"100\"") +
                                         child(L"F", L"FILL", L""));
    EXPECT_RECT(w->findChild(L"T")->getRect(), 100, 50, 500, 90);
    EXPECT_RECT(w->findChild(L"L")->getRect(), 100, 90, 200, 350);
    EXPECT_RECT(w->findChild(L"F")->getRect(), 200, 90, 500, 350);
}

TEST_F(FillLayout, BottomAndRightDockAtTheFarEdges) {
    // B comes first and has the whole width; R therefore ends at 320, above it. Swapping the two
    // children would give the corner to R.
    GUIWindow* w = panel(L"DEFAULT", child(L"B", L"BOTTOM", L"Y_OFF=\"30\"") + child(L"R", L"RIGHT", L"X_OFF=\"50\"") +
                                         child(L"F", L"FILL", L""));
    EXPECT_RECT(w->findChild(L"B")->getRect(), 100, 320, 500, 350);
    EXPECT_RECT(w->findChild(L"R")->getRect(), 450, 50, 500, 320);
    EXPECT_RECT(w->findChild(L"F")->getRect(), 100, 50, 450, 320);
}

TEST_F(FillLayout, FillTakesEverythingAndLeavesNoWidth) {
    // F uses up the panel, yet L still gets its declared 80 pixels at the left edge and the full
    // height, so the two overlap. A child is not shrunk to the free width.
    GUIWindow* w = panel(L"DEFAULT", child(L"F", L"FILL", L"") + child(L"L", L"LEFT", L"X_OFF=\"80\""));
    EXPECT_RECT(w->findChild(L"F")->getRect(), 100, 50, 500, 350);
    EXPECT_RECT(w->findChild(L"L")->getRect(), 100, 50, 180, 350);
}

TEST_F(FillLayout, OnlyExactParametersOfUsableChildren) {
    GUIWindow* w = panel(L"DEFAULT", child(L"LOWER", L"top", L"X_OFF=\"10\" Y_OFF=\"10\"") +
                                         child(L"OFF", L"TOP", L"X_OFF=\"10\" Y_OFF=\"10\"",
                                               L"USABLE_FOR_LAYOUTMANAGER=\"0\"") +
                                         child(L"NONE", L"NULL", L"X_OFF=\"10\" Y_OFF=\"10\""));
    // Each child keeps its own 10 x 10 at the panel's corner. Docking would have stretched it to
    // the width of 400, and a docked predecessor would have pushed the next one down.
    for (const wchar_t* name : {L"LOWER", L"OFF", L"NONE"})
        EXPECT_RECT(w->findChild(name)->getRect(), 100, 50, 110, 60);
}

TEST_F(FillLayout, RelativeHeightsDockWithTheirParts) {
    GUIWindow* w = panel(L"DEFAULT", child(L"HALF", L"TOP", L"Y_REL=\"0.5\"") + child(L"NEXT", L"TOP", L"Y_OFF=\"20\""));
    // Half of the panel's 300 pixels is 150, so HALF ends at 200 and NEXT follows there.
    EXPECT_RECT(w->findChild(L"HALF")->getRect(), 100, 50, 500, 200);
    EXPECT_RECT(w->findChild(L"NEXT")->getRect(), 100, 200, 500, 220);
    // The space taken is summed in relative and pixel parts apart. NEXT sits at 0.5 plus 0 pixels,
    // not at 150 pixels, so the description holds for another panel height too.
    const GUIRectParams& pos = w->findChild(L"NEXT")->getGUIRect().m_pos;
    EXPECT_FLOAT_EQ(pos.m_rel.y, 0.5f);
    EXPECT_FLOAT_EQ(pos.m_off.y, 0.0f);
}

TEST_F(FillLayout, OffsetVariantPlacesRightByDeclaredWidth) {
    // A RIGHT child whose aspect rule makes it twice as wide as high while it declares 10; docked,
    // it is stretched to the panel's 300 pixels of height, so its rule makes it 600 wide.
    const std::wstring right = child(L"R", L"RIGHT", L"X_OFF=\"10\" Y_OFF=\"30\"", L"",
                                     L"PARAMS_X=\"AS_VERH\"><PARAMS X_REL=\"2\"/");
    GUIWindow* plain = panel(L"DEFAULT", right);
    // The position counts back from the right edge. This manager uses the width that results from
    // the rule, 2 x 300, so the child starts 600 pixels before the edge.
    EXPECT_FLOAT_EQ(plain->findChild(L"R")->getGUIRect().m_pos.m_off.x, -600.0f);
    // Both panels use the same names, so the first is cleared away before the second is built. The
    // plain pointer must not be used after this.
    GUISystem::getInstance()->clear();
    GUIWindow* offset = panel(L"DEFAULT_USEOFFEST", right);
    ASSERT_NE(dynamic_cast<GUILayoutFILL_WOffset*>(offset->getOptions().getLayoutManager()), nullptr);
    // This manager steps back by the declared 10 pixels, although the rule makes the child wider
    // than that.
    EXPECT_FLOAT_EQ(offset->findChild(L"R")->getGUIRect().m_pos.m_off.x, -10.0f);
}
