// Scroll panels: the bars and their layout, scrolling by the arrow buttons,
// the wheel and the thumb (with the raster), smooth scrolling on the test
// clock, corrections after the content shrinks, bringing a window into view,
// automatic bars, the value lists of the data, and live copies.

#include "ControlTestUtil.h"

#include "gui/controls/GUIButton.h"
#include "gui/controls/GUIScrollPanel.h"

#include <string>
#include <vector>

using namespace Ostrel;
using namespace controltest;

namespace {

class ScrollPanel : public ControlTest {};

// All four signals write into one list, so a test can check their order relative to each other and
// not only how often each came.
struct ScrollLog : sigslot::has_slots {
    std::vector<std::wstring> events;
    void watch(GUIScrollPanel& p) {
        p.sigScrolledUp.connect(this, &ScrollLog::up);
        p.sigScrolledDown.connect(this, &ScrollLog::down);
        p.sigScrolledVertical.connect(this, &ScrollLog::vertical);
        p.sigScrolled.connect(this, &ScrollLog::scrolled);
    }
    void up(GUIScrollPanel&) { events.push_back(L"up"); }
    void down(GUIScrollPanel&) { events.push_back(L"down"); }
    void vertical(GUIScrollPanel&) { events.push_back(L"vertical"); }
    void scrolled(GUIScrollPanel&) { events.push_back(L"scrolled"); }
};

// Item i starts at y = h * i, so items of one height stack without gaps: item(2) covers 200 to
// 300, item(2, 50) covers 100 to 150. Even items are green and odd ones red, so a pixel read back
// tells which kind is in view.
std::wstring item(int i, float h = 100) {
    return L"<WINDOW NAME=\"ITEM" + std::to_wstring(i) + L"\"><WINDOW_PARAMS>" + rect(0, h * float(i), 200, h) +
           L"<DRAWOPTIONS TEX_NORMAL=\"" + (i % 2 ? L"T_RED" : L"T_GREEN") + L"\"/></WINDOW_PARAMS></WINDOW>";
}

// At (100, 100), 220 x 100: a 200 x 100 content panel and a 20-pixel vertical bar.
GUIScrollPanel* buildPanel(const std::wstring& params, int items, const std::wstring& name = L"SP") {
    // The params text has to close the start tag of SCROLL_PANEL_PARAMS itself with ">". That lets
    // a caller append child nodes such as VERTICAL_PARAMS behind it.
    std::wstring content;
    for (int i = 0; i < items; ++i)
        content += item(i);
    auto* p = dynamic_cast<GUIScrollPanel*>(guitest::addRoot(
        L"<WINDOW TYPE=\"SCROLL_PANEL\" NAME=\"" + name + L"\"><WINDOW_PARAMS>" + rect(100, 100, 220, 100) +
        L"</WINDOW_PARAMS><SCROLL_PANEL_PARAMS SIZE_ABSOLUT=\"20\" " + params +
        L"<PANEL><WINDOW_PARAMS><DRAWOPTIONS TEX_SHAPE=\"T_WHITE\"/></WINDOW_PARAMS></PANEL></SCROLL_PANEL_PARAMS>" + content +
        L"</WINDOW>"));
    // ASSERT_NE would not compile here, because it returns without a value. After a failed cast
    // the caller gets null.
    EXPECT_NE(p, nullptr);
    return p;
}

// Screen coordinates: the content panel starts at y 100, so an item at the top of the content
// reads 100 unscrolled and 100 - n after scrolling down by n pixels.
float top(GUIWindow* w) {
    return w->getRect().top;
}

} // namespace

TEST_F(ScrollPanel, BarsAndContentAfterConstruction) {
    GUIScrollPanel* p = buildPanel(L"VERTICAL_SCROLL=\"1\"><VERTICAL_PARAMS><SCROLL_BUTTON NAME=\"ANY\"/>"
                                   L"</VERTICAL_PARAMS>",
                                   3);
    // The names come from the panel's own name, even though the data calls the scroll button ANY.
    EXPECT_EQ(p->getThumbV()->getName(), L"SP_Scroll_TB");
    EXPECT_EQ(p->getButtonDown()->getName(), L"SP_Runter");
    EXPECT_EQ(p->getPanel()->getChildren().size(), 3u) << "the node's windows are the content";
    EXPECT_TRUE(p->isVerticalShown());
    EXPECT_FALSE(p->isHorizontalShown());
    EXPECT_EQ(p->getChildren().size(), 4u) << "the panel and the vertical bar";
    EXPECT_RECT(p->getPanel()->getRect(), 100, 100, 300, 200);
    EXPECT_RECT(p->getButtonUp()->getRect(), 300, 100, 320, 120);
    EXPECT_RECT(p->getButtonDown()->getRect(), 300, 180, 320, 200);
    EXPECT_RECT(p->getTrackV()->getRect(), 300, 120, 320, 180);
    // The thumb's share of the track is the panel's share of the content: 100 of 300 pixels gives
    // 20 of the 60-pixel track.
    EXPECT_RECT(p->getThumbV()->getRect(), 300, 120, 320, 140);
    // More windows go into the content panel.
    GUIWindow* extra = guitest::build(item(3));
    EXPECT_TRUE(p->addChild(extra, true, true));
    EXPECT_EQ(extra->getParent(), p->getPanel());
    EXPECT_FALSE(p->addChild(nullptr, true, true));
}

TEST_F(ScrollPanel, ArrowsWheelAndThumbByMouse) {
    GUIScrollPanel* p = buildPanel(L"VERTICAL_SCROLL=\"1\">", 3);
    GUIWindow* first = gui().findWindow(L"ITEM0");
    ScrollLog log;
    log.watch(*p);
    // (310, 190) lies in the down button, 300 to 320 by 180 to 200. Each click emits down,
    // vertical and scrolled in that order, which makes nine events for three clicks.
    for (int i = 0; i < 3; ++i)
        click(310, 190);
    EXPECT_FLOAT_EQ(top(first), 40.0f) << "three steps of 20 pixels";
    EXPECT_EQ(log.events.size(), 9u);
    EXPECT_EQ(log.events[0], L"down");
    EXPECT_EQ(log.events[2], L"scrolled");
    // The thumb: a third of the track high, a fifth down.
    EXPECT_RECT(p->getThumbV()->getRect(), 300, 132, 320, 152);
    // The position is the offset of the content, so scrolling down makes it negative. The thumb
    // follows it: 60 of 200 hidden pixels is 0.3 of the 40 free track pixels, so it starts at 120
    // + 12 = 132.
    EXPECT_FLOAT_EQ(p->getScrollPosition().y, -60.0f);
    // One wheel step up: a tenth of the panel.
    wheel(150, 150, 19);
    EXPECT_FLOAT_EQ(top(first), 50.0f);
    // The other wheel key goes the opposite way and takes the same 10 pixels back.
    wheel(150, 150, 18);
    EXPECT_FLOAT_EQ(top(first), 40.0f);
    // The thumb dragged to the end of its track shows the end of the content.
    drag(310, 140, 310, 175);
    // The drag covers 35 pixels but only 28 are free below the thumb, so it stops at the end. Of
    // the 300 content pixels 200 can be scrolled away, which puts the first item at 100 - 200 =
    // -100.
    EXPECT_FLOAT_EQ(top(first), -100.0f);
    EXPECT_RECT(p->getThumbV()->getRect(), 300, 160, 320, 180);
    // No room left: the step moves nothing but still reports.
    log.events.clear();
    click(310, 190);
    EXPECT_FLOAT_EQ(top(first), -100.0f);
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"down", L"vertical", L"scrolled"}));
    const testsupport::Image img = drawFrame();
    EXPECT_PIXEL(img, 150, 150, testsupport::colours::kGreen) << "the third window in view";
    // The second item now covers y 0 to 100 and is red, so without clipping it would show at this
    // point.
    EXPECT_PIXEL(img, 150, 90, testsupport::colours::kBlack) << "the content is clipped to the panel";
}

TEST_F(ScrollPanel, ThumbRaster) {
    GUIScrollPanel* p = buildPanel(L"VERTICAL_SCROLL=\"1\"><VERTICAL_PARAMS SCROLL_RASTER=\"1\"/>", 4);
    GUIWindow* first = gui().findWindow(L"ITEM0");
    // The thumb is a quarter of the 60-pixel track; dragged to 60 % it scrolls as at 50 % and is
    // then placed from the content.
    EXPECT_RECT(p->getThumbV()->getRect(), 300, 120, 320, 135);
    drag(310, 125, 310, 125 + 36);
    // Half of the 400-pixel content is 200, which takes the first item from 100 to -100. The thumb
    // then stands at 120 + 30 = 150, six pixels above the 156 the mouse dragged it to.
    EXPECT_FLOAT_EQ(top(first), -100.0f);
    EXPECT_RECT(p->getThumbV()->getRect(), 300, 150, 320, 165);
}

// Each update moves the pending distance times speed times elapsed seconds, so the steps shrink:
// 60 * 10 / 60 = 10 pixels first, then 50 * 10 / 60 = 8.33 from the 50 that are left.
TEST_F(ScrollPanel, SmoothScrollingOnTheClock) {
    GUIScrollPanel* p = buildPanel(L"VERTICAL_SCROLL=\"1\" SCROLL_SPEED=\"10\"><VERTICAL_PARAMS SCROLL_CHANGE=\"60\"/>", 3);
    GUIWindow* first = gui().findWindow(L"ITEM0");
    click(310, 190);
    EXPECT_FLOAT_EQ(p->getPending()[3], 60.0f);
    // Taken after the click, so that only movement made by the updates is measured.
    const float before = top(first);
    gui().update(1.0 / 60.0);
    EXPECT_NEAR(before - top(first), 10.0f, 1e-3);
    gui().update(1.0 / 60.0);
    EXPECT_NEAR(before - top(first), 10.0f + 50.0f / 6.0f, 1e-3);
    run(3.0);
    EXPECT_NEAR(before - top(first), 59.0f, 1.0f) << "a remainder below a pixel stays pending";
}

TEST_F(ScrollPanel, CorrectionsPositionAndBringingIntoView) {
    GUIScrollPanel* p = buildPanel(L"VERTICAL_SCROLL=\"1\">", 3);
    GUIWindow* first = gui().findWindow(L"ITEM0");
    ScrollLog log;
    log.watch(*p);
    p->setScrollPosition(0.0f, 0.0f);
    EXPECT_TRUE(log.events.empty()) << "the present position emits nothing";
    // A position set from code reports only the general signal, without the direction and vertical
    // ones that an arrow click adds. The 200 pixels asked for are exactly the room that 300 pixels
    // of content leave in a 100-pixel panel.
    p->setScrollPosition(0.0f, -200.0f);
    EXPECT_FLOAT_EQ(top(first), -100.0f);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"scrolled"});
    // The last two windows go: the rest snaps back to the top.
    p->removeChild(gui().findWindow(L"ITEM2"));
    p->removeChild(gui().findWindow(L"ITEM1"));
    // The correction happens in the update, and an elapsed time of zero is enough for it. One
    // 100-pixel item is left, which fills the panel exactly, so there is no room to stay scrolled.
    gui().update(0.0);
    EXPECT_FLOAT_EQ(top(first), 100.0f);
    // Bringing a window into view.
    gui().clear();
    // Clearing the system took the first panel down, so p is set anew and the pointer in first
    // must not be used from here on.
    p = buildPanel(L"VERTICAL_SCROLL=\"1\">", 3);
    p->scrollIntoView(gui().findWindow(L"ITEM2"), FRECT(0.0f, 0.0f, 1.0f, 1.0f));
    // The third item starts 200 pixels below the panel's top. The request takes effect by this
    // update and scrolls the full 200 pixels, so the item lands on 100.
    gui().update(0.0);
    EXPECT_FLOAT_EQ(top(gui().findWindow(L"ITEM2")), 100.0f);
}

// AUTO_SCROLL decides by the height of the content, but a bar appears only where VERTICAL_SCROLL
// permits it. The loop runs the same steps with and without that permission.
TEST_F(ScrollPanel, AutomaticBars) {
    for (const wchar_t* allowed : {L"1", L"0"}) {
        SCOPED_TRACE(std::string(allowed, allowed + 1));
        gui().clear();
        GUIScrollPanel* p = buildPanel(std::wstring(L"AUTO_SCROLL=\"1\" VERTICAL_SCROLL=\"") + allowed + L"\">", 0);
        p->addChild(guitest::build(item(0, 50)), true, true);
        gui().update(0.0);
        EXPECT_FALSE(p->isVerticalShown()) << "the content fits";
        // Without a bar the content panel takes the full width of 220, up to x 320. A shown bar
        // takes 20 of it, hence the 300 further down.
        EXPECT_RECT(p->getPanel()->getRect(), 100, 100, 320, 200);
        p->addChild(guitest::build(item(1, 50)), true, true);
        gui().update(0.0);
        EXPECT_FALSE(p->isVerticalShown()) << "exactly as high: no change";
        // The third 50-pixel item makes the content 150 high in a panel of 100, the first height
        // that overflows.
        p->addChild(guitest::build(item(2, 50)), true, true);
        gui().update(0.0);
        const bool shown = std::wstring(allowed) == L"1";
        EXPECT_EQ(p->isVerticalShown(), shown);
        EXPECT_NEAR(p->getPanel()->getRect().right, shown ? 300.0f : 320.0f, 0.01f);
    }
}

TEST_F(ScrollPanel, ValueListsAndHorizontalWheel) {
    GUIScrollPanel* p = buildPanel(L"HORIZONTAL_SCROLL=\"1\" SIZE_RELATIV=\"1 1 10 20\" FOCUS_BORDER=\"BOTTOM RIGHT\">"
                                   L"<VERTICAL_PARAMS SCROLL_CHANGE=\"0 1 4\"/>",
                                   0);
    // The last number of the list is a divisor: 1 / 4 = 0.25. SIZE_RELATIV may carry one divisor
    // per axis, giving 1 / 10 and 1 / 20 here, while the list of three below divides both axes by
    // 10.
    EXPECT_FLOAT_EQ(p->getScrollChange()[1], 0.25f);
    EXPECT_FLOAT_EQ(p->getSizeRelative().x, 0.1f);
    EXPECT_FLOAT_EQ(p->getSizeRelative().y, 0.05f);
    EXPECT_EQ(p->getFocusBorder(), 3u);
    gui().clear();
    p = buildPanel(L"HORIZONTAL_SCROLL=\"1\" SIZE_RELATIV=\"1 1 10\" FOCUS_BORDER=\"RIGHT LEFT\">", 0);
    EXPECT_FLOAT_EQ(p->getSizeRelative().y, 0.1f);
    EXPECT_EQ(p->getFocusBorder(), 0u);
    // A wide content row with only the horizontal bar: the wheel scrolls sideways.
    p->addChild(guitest::build(L"<WINDOW NAME=\"WIDE\"><WINDOW_PARAMS><MAX_SIZE X_REL=\"-1\"/>" + rect(0, 0, 600, 40) +
                               L"</WINDOW_PARAMS></WINDOW>"),
                true, true);
    gui().update(0.0);
    GUIWindow* wide = gui().findWindow(L"WIDE");
    // The key that moved the content down in the vertical test moves it left here, towards the end
    // of the row. The row stands at its start, so this is the direction with room.
    wheel(150, 120, 19);
    EXPECT_LT(wide->getRect().left, 100.0f);
}

TEST_F(ScrollPanel, CopyIsLive) {
    GUIScrollPanel* p = buildPanel(L"VERTICAL_SCROLL=\"1\">", 0, L"ORIG");
    auto* copy = dynamic_cast<GUIScrollPanel*>(p->clone());
    ASSERT_NE(copy, nullptr);
    copy->setName(L"COPY");
    // Moved 400 pixels to the right of the original, so that a click can hit only one of the two.
    // The layout has to be updated afterwards before the rectangles are read or clicked.
    copy->getGUIRect().m_pos.m_off = D3DXVECTOR2(500, 100);
    gui().addRoot(copy);
    copy->updateLayout();
    EXPECT_NE(copy->getPanel(), p->getPanel());
    EXPECT_TRUE(copy->isVerticalShown());
    // These items carry offsets of 1000 and more in the content, yet the update below brings the
    // first of them to the panel's top at 100.
    for (int i = 0; i < 3; ++i)
        copy->addChild(guitest::build(item(10 + i)), true, true);
    gui().update(0.0);
    GUIWindow* first = copy->getPanel()->getChildren().front();
    EXPECT_FLOAT_EQ(top(first), 100.0f);
    click(710, 190);
    EXPECT_FLOAT_EQ(top(first), 80.0f) << "the copied arrow scrolls the copy";
}
