// Placement: GUIRECT reading, resolution against parent and screen, aspect
// rules, size limits and the layout pass.

#include "GUITestUtil.h"

#include "gui/GUIRect.h"

using namespace Ostrel;
using guitest::parse;

namespace {

// Needs neither a window nor the GUI system, so the tests of the plain rectangle run without a
// fixture.
GUIRect rectFrom(const std::wstring& text) {
    XMLNode node = parse(text);
    return GUIRect(node);
}

struct ResolveCase {
    const wchar_t* what;
    const wchar_t* guiRect;
    // May start away from 0; the parent's corner is added to each resolved position.
    FRECT parent;
    FRECT expected;
};

} // namespace

TEST(GUIRectParams, ValuesAreNumbersOrRatios) {
    // Two numbers are a ratio, so "1 3" is a third, and a third number is ignored. An empty value
    // reads as 0, and "4 0" becomes 4 / 1.
    XMLNode node = parse(L"<P X_REL=\"1 3\" Y_REL=\"1 3 5\" X_OFF=\"\" Y_OFF=\"-7\" X_REL_SCREEN=\"4 0\"/>");
    GUIRectParams p;
    p.m_relScreen.y = 9.0f; // absent keys read as 0: the record is replaced
    p.load(node);
    EXPECT_FLOAT_EQ(p.m_rel.x, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(p.m_rel.y, 1.0f / 3.0f);
    EXPECT_EQ(p.m_off.x, 0.0f);
    EXPECT_EQ(p.m_off.y, -7.0f);
    EXPECT_EQ(p.m_relScreen.x, 4.0f) << "a divisor of 0 counts as 1";
    EXPECT_EQ(p.m_relScreen.y, 0.0f);
}

TEST(GUIRect, ResolvesAgainstParentAndScreen) {
    const FRECT screen(0, 0, 1024, 768);
    // A position is the parent's corner plus relative share, screen share and offset. In the
    // screen-relative case the left edge is 10 + 0.25 * 1024 = 266, and the right edge 266 + 512 =
    // 778. An inverted width from 100 to 60 collapses to 80. When SIZE comes first, the offsets of
    // 50 and 5 have no effect.
    const ResolveCase cases[] = {
        {L"top-left corner and size",
         L"<GUIRECT><POS_TL X_REL=\"0.5\" Y_REL=\"0.5\"/><SIZE X_OFF=\"200\" Y_OFF=\"100\"/></GUIRECT>", screen,
         FRECT(512, 384, 712, 484)},
        {L"bottom-right corner and size",
         L"<GUIRECT><POS_BR X_REL=\"0.5\" Y_REL=\"0.5\"/><SIZE X_OFF=\"200\" Y_OFF=\"100\"/></GUIRECT>", screen,
         FRECT(312, 284, 512, 384)},
        {L"two corners 10 pixels inside",
         L"<GUIRECT><POS_TL X_OFF=\"10\" Y_OFF=\"10\"/><POS_BR X_REL=\"1\" Y_REL=\"1\" X_OFF=\"-10\" "
         L"Y_OFF=\"-10\"/></GUIRECT>",
         FRECT(100, 50, 500, 350), FRECT(110, 60, 490, 340)},
        {L"centre and size",
         L"<GUIRECT><POS_CC X_REL=\"0.5\" Y_REL=\"0.5\"/><SIZE X_OFF=\"100\" Y_OFF=\"50\"/></GUIRECT>",
         FRECT(0, 0, 400, 300), FRECT(150, 125, 250, 175)},
        {L"centre and corner: twice the distance",
         L"<GUIRECT><POS_CC X_OFF=\"200\" Y_OFF=\"150\"/><POS_BR X_OFF=\"250\" Y_OFF=\"170\"/></GUIRECT>",
         FRECT(0, 0, 400, 300), FRECT(150, 130, 250, 170)},
        {L"screen-relative parts",
         L"<GUIRECT><POS_TL X_REL_SCREEN=\"0.25\"/><SIZE X_REL_SCREEN=\"0.5\" Y_REL_SCREEN=\"0.5\"/></GUIRECT>",
         FRECT(10, 20, 110, 120), FRECT(266, 20, 778, 404)},
        {L"SIZE first keeps position and size",
         L"<GUIRECT><SIZE X_OFF=\"50\" Y_OFF=\"50\"/><POS_TL X_OFF=\"5\" Y_OFF=\"5\"/></GUIRECT>", screen,
         FRECT(0, 0, 0, 0)},
        {L"inverted collapses to the middle",
         L"<GUIRECT><POS_TL X_OFF=\"100\" Y_OFF=\"100\"/><SIZE X_OFF=\"-40\" Y_OFF=\"-20\"/></GUIRECT>", screen,
         FRECT(80, 90, 80, 90)},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(std::string(c.what, c.what + std::wcslen(c.what)));
        const GUIRect r = rectFrom(c.guiRect);
        FRECT out;
        // The screen size is passed apart from the parent, because the screen shares are taken
        // from it even when the parent is much smaller.
        r.resolveRect(out, c.parent, 1024.0f, 768.0f);
        EXPECT_RECT(out, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

TEST(GUIRect, AnchorIsTheLastPositionChild) {
    EXPECT_EQ(rectFrom(L"<GUIRECT><POS_BR/><SIZE/></GUIRECT>").m_anchor, uint32_t(POS_BR));
    // With two corners the later one becomes the anchor. A SIZE child leaves the anchor alone,
    // whether it comes before or after.
    EXPECT_EQ(rectFrom(L"<GUIRECT><POS_TL/><POS_CR/></GUIRECT>").m_anchor, uint32_t(POS_CR));
    EXPECT_EQ(rectFrom(L"<GUIRECT><SIZE/><POS_TC/></GUIRECT>").m_anchor, uint32_t(POS_TC));
    EXPECT_EQ(rectFrom(L"<GUIRECT><POS_XX/><SIZE/></GUIRECT>").m_anchor, uint32_t(POS_TL))
        << "an unknown name keeps the slot's code";
    // No corner child: nothing changes.
    GUIRect r = rectFrom(L"<GUIRECT><POS_CC X_OFF=\"3\"/><SIZE X_OFF=\"4\"/></GUIRECT>");
    // Loading into a filled rectangle: an element without children keeps the anchor and size, but
    // its PARAMS_X is still read.
    r.load(parse(L"<GUIRECT PARAMS_X=\"AS_VERH\"/>"));
    EXPECT_EQ(r.m_anchor, uint32_t(POS_CC));
    EXPECT_EQ(r.m_aspectX, 1u);
    EXPECT_EQ(r.m_size.m_off.x, 4.0f);
}

// The followed side is the other side times the ratio: 300 * 4 / 3 = 400. The anchor decides which
// edge stays, so left 100 gives 500 and right 600 gives 200. With both rules the smaller fit wins:
// 600 * 16 / 9 = 1066.67 is less than 1600, so the width gives way.
TEST(GUIRect, AspectRules) {
    const FRECT parent(0, 0, 2000, 2000);
    struct Case {
        const wchar_t* what;
        const wchar_t* guiRect;
        FRECT expected;
    } cases[] = {
        {L"width follows height, left fixed",
         L"<GUIRECT PARAMS_X=\"AS_VERH\"><PARAMS X_REL=\"4 3\"/><POS_TL X_OFF=\"100\" Y_OFF=\"0\"/>"
         L"<SIZE X_OFF=\"50\" Y_OFF=\"300\"/></GUIRECT>",
         FRECT(100, 0, 500, 300)},
        {L"right fixed",
         L"<GUIRECT PARAMS_X=\"AS_VERH\"><PARAMS X_REL=\"4 3\"/><POS_TR X_OFF=\"600\" Y_OFF=\"0\"/>"
         L"<SIZE X_OFF=\"50\" Y_OFF=\"300\"/></GUIRECT>",
         FRECT(200, 0, 600, 300)},
        {L"centre fixed, the offset on each side",
         L"<GUIRECT PARAMS_X=\"AS_VERH\"><PARAMS X_REL=\"4 3\" X_OFF=\"5\"/><POS_TC X_OFF=\"500\" Y_OFF=\"0\"/>"
         L"<SIZE X_OFF=\"100\" Y_OFF=\"300\"/></GUIRECT>",
         FRECT(295, 0, 705, 300)},
        {L"both rules: too wide keeps the height",
         L"<GUIRECT PARAMS_X=\"AS_VERH\" PARAMS_Y=\"AS_VERH\"><PARAMS X_REL=\"16 9\" Y_REL=\"9 16\"/>"
         L"<POS_TL/><SIZE X_OFF=\"1600\" Y_OFF=\"600\"/></GUIRECT>",
         FRECT(0, 0, 1066.6667f, 600)},
        {L"both rules: too high keeps the width",
         L"<GUIRECT PARAMS_X=\"AS_VERH\" PARAMS_Y=\"AS_VERH\"><PARAMS X_REL=\"16 9\" Y_REL=\"9 16\"/>"
         L"<POS_TL/><SIZE X_OFF=\"800\" Y_OFF=\"900\"/></GUIRECT>",
         FRECT(0, 0, 800, 450)},
        {L"height of 0 does not follow",
         L"<GUIRECT PARAMS_X=\"AS_VERH\" PARAMS_Y=\"AS_VERH\"><PARAMS X_REL=\"1\" Y_REL=\"1\"/>"
         L"<POS_TL/><SIZE X_OFF=\"100\" Y_OFF=\"0\"/></GUIRECT>",
         FRECT(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what, c.what + std::wcslen(c.what)));
        FRECT out;
        rectFrom(c.guiRect).resolveRect(out, parent, 1024.0f, 768.0f);
        EXPECT_RECT(out, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

class Placement : public guitest::GuiTest {};

// Without MAX_SIZE a child is limited to its parent's size, MIN_SIZE widens it, and a MAX_SIZE of
// -1 lifts the limit. The change is made about the centre of the wanted rectangle.
TEST_F(Placement, LayoutPassLimitsAndSignals) {
    GUIWindow* root = guitest::addRoot(L"<WINDOW NAME=\"R\"><WINDOW_PARAMS>" + guitest::rectXml(12, 0, 1000, 500) +
                                       L"</WINDOW_PARAMS>"
                                       L"<WINDOW NAME=\"WIDE\"><WINDOW_PARAMS>" +
                                       guitest::rectXml(-500, 0, 2000, 50) +
                                       L"</WINDOW_PARAMS></WINDOW>"
                                       L"<WINDOW NAME=\"NARROW\"><WINDOW_PARAMS><MIN_SIZE X_OFF=\"50\"/>" +
                                       guitest::rectXml(100, 100, 20, 20) +
                                       L"</WINDOW_PARAMS></WINDOW>"
                                       L"<WINDOW NAME=\"FREE\"><WINDOW_PARAMS><MAX_SIZE X_REL=\"-1\" Y_REL=\"1\"/>" +
                                       guitest::rectXml(0, 200, 2000, 20) + L"</WINDOW_PARAMS></WINDOW></WINDOW>");
    EXPECT_RECT(root->getRect(), 12, 0, 1012, 500);
    // 2000 wide in a 1000-wide parent: 1000 wide about the same centre.
    EXPECT_RECT(root->findChild(L"WIDE")->getRect(), 12, 0, 1012, 50);
    // Wanted is 112..132 with the centre at 122. The minimum of 50 gives 97..147, so the left edge
    // moves too. The height has no minimum and stays at 20.
    EXPECT_RECT(root->findChild(L"NARROW")->getRect(), 97, 100, 147, 120);
    // The X limit is lifted, so the full 2000 pixels reach past the parent's right edge: 12 + 2000
    // = 2012.
    EXPECT_RECT(root->findChild(L"FREE")->getRect(), 12, 200, 2012, 220);

    int updates = 0;
    struct Counter : sigslot::has_slots {
        int* n;
        void on(GUIWindow&) { ++*n; }
    } counter;
    counter.n = &updates;
    GUIWindow* wide = root->findChild(L"WIDE");
    wide->sigLayoutUpdated.connect(&counter, &Counter::on);
    // The pass runs through the children again, but the signal depends on a changed rectangle.
    // Handlers may therefore rely on a real change.
    root->updateLayout();
    EXPECT_EQ(updates, 0) << "an unchanged rectangle emits nothing";
    // Only the root's offset is touched. WIDE moves down by 10 because the same pass resolves it
    // against the root's new rectangle, and it emits once.
    root->getGUIRect().m_pos.m_off.y = 10;
    root->updateLayout();
    EXPECT_EQ(updates, 1) << "children are resolved after their parent";
    EXPECT_RECT(wide->getRect(), 12, 10, 1012, 60);
}

TEST_F(Placement, EffectiveSizeFollowsTheAspectRule) {
    GUIWindow* parent = guitest::addRoot(L"<WINDOW NAME=\"P\"><WINDOW_PARAMS>" + guitest::rectXml(0, 0, 800, 600) +
                                         L"</WINDOW_PARAMS></WINDOW>");
    const GUIRect r = rectFrom(L"<GUIRECT PARAMS_X=\"AS_VERH\"><PARAMS X_REL=\"2\"/><POS_TL/>"
                               L"<SIZE X_OFF=\"10\" Y_REL=\"0.5\"/></GUIRECT>");
    GUIRectParams e;
    // The rule's result is folded into the offset: half of the 600 high parent is 300, times 2 is
    // 600 wide. The height has no rule, so its share of 0.5 stays relative.
    r.getEffectiveSizeParams(e, *parent);
    EXPECT_FLOAT_EQ(e.m_rel.y, 0.5f);
    EXPECT_FLOAT_EQ(e.m_off.x, 600.0f) << "300 high, so 600 wide: the offset grows by 590";
    EXPECT_FLOAT_EQ(e.m_off.y, 0.0f);
}
