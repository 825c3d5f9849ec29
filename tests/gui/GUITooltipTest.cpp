// Tooltip windows: arming on the hover window, showing after the delay on
// the test clock, following the pointer while it rests, hiding when it moves
// away or leaves, sizing to the text, keeping inside the screen, copies.

#include "ControlTestUtil.h"

#include "gui/GUITooltipParam.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUITooltip.h"

#include <string>

using namespace Ostrel;
using namespace controltest;

namespace {

class Tooltip : public ControlTest {
protected:
    GUITooltip* tip = nullptr;
    GUIWindow* a = nullptr;
    GUIWindow* b = nullptr;
    GUIWindow* c = nullptr;

    void SetUp() override {
        ControlTest::SetUp();
        auto target = [](const std::wstring& name, float x, const std::wstring& tooltip) {
            return L"<WINDOW NAME=\"" + name + L"\"><WINDOW_PARAMS>" + rect(x, 100, 100, 40) + tooltip +
                   L"</WINDOW_PARAMS></WINDOW>";
        };
        XMLNode file = guitest::parse(
            L"<GUI>" + target(L"A", 100, L"<TOOLTIP TEXT=\"hello\"/>") + target(L"B", 200, L"<TOOLTIP TEXT=\"hello\"/>") +
            target(L"C", 300, L"<TOOLTIP TEXT=\"other\" TIMER=\"0\"/>") + target(L"D", 900, L"<TOOLTIP TEXT=\"edge\"/>") +
            target(L"NONE", 500, L"") +
            L"<WINDOW TYPE=\"TOOLTIP\" NAME=\"TIP\"><WINDOW_PARAMS>"
            L"<DRAWOPTIONS EBENE=\"10\" TEX_NORMAL=\"T_BLUE\"/>"
            L"<ANIMATION_GOAL NAME=\"AN\"><DRAWOPTIONS ALPHA=\"1\"/></ANIMATION_GOAL>"
            L"<ANIMATION_GOAL NAME=\"AUS\"><OPTIONS VISIBLE=\"0\"/><DRAWOPTIONS ALPHA=\"0\"/></ANIMATION_GOAL>"
            L"<OPTIONS INPUT_IGNORE=\"3\"/></WINDOW_PARAMS>"
            L"<WINDOW TYPE=\"LABEL\" NAME=\"TIP_TEXT\"><WINDOW_PARAMS><GUIRECT><POS_TL/><SIZE X_REL=\"1\" Y_REL=\"1\"/></GUIRECT>"
            L"</WINDOW_PARAMS></WINDOW>"
            L"<TOOLTIP_PARAMS LABEL=\"TIP_TEXT\" TIMER=\"1\"><RAND_SIZE OFF=\"10\"/>"
            L"<LABEL_PARAMS FONT_NAME=\"Fixed\" FLAGS=\"LEFT TOP\"/><DEFAULT_SIZE X_OFF=\"300\" Y_OFF=\"100\"/>"
            L"</TOOLTIP_PARAMS></WINDOW></GUI>");
        gui().loadGui(file);
        tip = dynamic_cast<GUITooltip*>(gui().findWindow(L"TIP"));
        a = gui().findWindow(L"A");
        b = gui().findWindow(L"B");
        c = gui().findWindow(L"C");
        ASSERT_TRUE(tip && a && b && c);
        ASSERT_EQ(gui().getTooltips().size(), 1u);
    }
};

} // namespace

TEST_F(Tooltip, ShowsAfterTheDelayAtThePointerSizedToTheText) {
    move(150, 120);
    EXPECT_EQ(tip->getTippedWindow(), a);
    ASSERT_NE(tip->getActiveParam(), nullptr);
    EXPECT_EQ(tip->getLabel()->getText(), L"hello");
    run(0.95, 0.05);
    EXPECT_FALSE(tip->isShown());
    run(0.1, 0.05);
    EXPECT_TRUE(tip->isShown());
    run(1.0, 0.05);
    // At the pointer plus 50 pixels; the text (5 x 6 by 10) plus 20 pixels.
    EXPECT_RECT(tip->getRect(), 200, 170, 250, 200);
    EXPECT_RECT(tip->getLabel()->getRect(), 210, 180, 240, 190);
    const testsupport::Image img = drawFrame();
    EXPECT_PIXEL(img, 205, 175, testsupport::colours::kBlue);
    EXPECT_PIXEL(img, 212, 185, testsupport::colours::kWhite) << "the text";
}

TEST_F(Tooltip, RestingPointerAndMovesAway) {
    move(150, 120);
    run(1.5, 0.05);
    ASSERT_TRUE(tip->isShown());
    move(154, 120);
    EXPECT_TRUE(tip->isShown()) << "4 pixels: the tip follows";
    EXPECT_RECT(tip->getRect(), 204, 170, 254, 200);
    move(159, 120);
    EXPECT_FALSE(tip->isShown()) << "5 pixels from the rest: hidden and armed again";
    run(0.5, 0.05);
    EXPECT_FALSE(tip->isShown());
    run(0.6, 0.05);
    EXPECT_TRUE(tip->isShown());
    // Over a window with the same tip the tip stays; leaving every window hides it.
    move(250, 120);
    EXPECT_EQ(tip->getTippedWindow(), b);
    EXPECT_FALSE(tip->isShown()) << "the move itself went beyond the rest distance";
    move(700, 500);
    EXPECT_EQ(tip->getTippedWindow(), nullptr);
    gui().update(0.05);
    EXPECT_FALSE(tip->isShown());
}

TEST_F(Tooltip, SameTipKeepsItsStateAndOwnTimers) {
    tip->setTippedWindow(a);
    GUITooltipParam* first = tip->getActiveParam();
    const double armed = tip->getShowTime();
    tip->setTippedWindow(a);
    EXPECT_EQ(tip->getActiveParam(), first);
    EXPECT_EQ(tip->getShowTime(), armed) << "the same window again: not armed again";
    gui().update(0.5);
    tip->setTippedWindow(b);
    EXPECT_EQ(tip->getShowTime(), armed) << "the same literal tip: not armed again";
    // TIMER 0 of the parameter: shown at the next update.
    move(350, 120);
    EXPECT_EQ(tip->getLabel()->getText(), L"other");
    gui().update(0.02);
    EXPECT_TRUE(tip->isShown());
    // A window without tooltip parameters hides the tip.
    move(550, 120);
    gui().update(0.02);
    EXPECT_FALSE(tip->isShown());
    EXPECT_EQ(tip->getActiveParam(), nullptr);
}

TEST_F(Tooltip, TextRequestAndScreenEdge) {
    struct Blank : sigslot::has_slots {
        void request(GUIWindow&, GUITooltipParam&, std::wstring& text) { text.clear(); }
    } blank;
    move(950, 120);
    run(1.5, 0.05);
    ASSERT_TRUE(tip->isShown());
    // Shifted left to stay on the screen.
    EXPECT_RECT(tip->getRect(), 980, 170, 1024, 200);
    gui().findWindow(L"D")->getFirstTooltipParam()->sigTextRequest.connect(&blank, &Blank::request);
    gui().update(0.05);
    EXPECT_EQ(tip->getLabel()->getText(), L"");
    EXPECT_EQ(tip->getGUIRect().m_size, GUIRectParams()) << "an empty text gives the window no area";
}

// The game writes some tips as the pointer enters (a map marker's results):
// a text that grows after the tip was placed at a screen edge keeps the tip
// on the screen, at the right and at the bottom.
TEST_F(Tooltip, ATextThatGrowsAtTheScreenEdgeKeepsTheTipOnTheScreen) {
    struct Long : sigslot::has_slots {
        void request(GUIWindow&, GUITooltipParam&, std::wstring& text) {
            text = L"a much longer text\nwith\nfour\nlines";
        }
    } longer;
    move(950, 120);
    run(1.5, 0.05);
    ASSERT_TRUE(tip->isShown());
    gui().findWindow(L"D")->getFirstTooltipParam()->sigTextRequest.connect(&longer, &Long::request);
    gui().update(0.05);
    const FRECT r = tip->getRect();
    EXPECT_GT(r.right - r.left, 100.0f) << "sized to the longer text";
    EXPECT_LE(r.right, 1024.0f);
    EXPECT_GE(r.left, 0.0f);
    EXPECT_LE(r.bottom, 768.0f);
    EXPECT_TRUE(tip->getLabel()->getRect().right <= r.right + 0.5f);
}

TEST_F(Tooltip, CopyIsLive) {
    auto* copy = dynamic_cast<GUITooltip*>(tip->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getLabel(), nullptr) << "the copy has a label of its own";
    EXPECT_NE(copy->getLabel(), tip->getLabel());
    gui().addRoot(copy);
    move(350, 120);
    copy->setTippedWindow(c);
    EXPECT_EQ(copy->getLabel()->getText(), L"other");
    gui().update(0.05);
    EXPECT_TRUE(copy->isShown());
}
