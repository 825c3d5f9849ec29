// Buttons, toggle buttons with radio groups, and check boxes: construction
// from data, clicks and toggles by mouse through the GUI system, the timed
// cross-fade drawn and read back, copies and templates.

#include "ControlTestUtil.h"

#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"

#include <string>
#include <vector>

using namespace Ostrel;
using namespace controltest;

namespace {

class Buttons : public ControlTest {};

// Keeps the signals in the order they arrive, so a test can check the sequence as well as the
// count. The has_slots base cuts the connections when the log dies, which matters where the log
// goes out of scope before the window it listens to.
struct Log : sigslot::has_slots {
    std::vector<std::wstring> events;
    void clicked(GUIWindow& w) { events.push_back(w.getName() + L" click"); }
    // Records the state as it is while the signal is being sent, so the new state must be set
    // before the signal goes out.
    void checked(GUICheckboxButton& b) { events.push_back(b.getName() + (b.isChecked() ? L" on" : L" off")); }
};

// The button is always 100 x 40. The params argument is whole elements placed beside
// WINDOW_PARAMS, options is bare attributes inside the OPTIONS tag, and extra is child windows.
std::wstring buttonXml(const std::wstring& name, float x, float y, const std::wstring& params,
                       const std::wstring& options = L"", const std::wstring& extra = L"") {
    return L"<WINDOW TYPE=\"BUTTON\" NAME=\"" + name + L"\" USER_ID=\"U_" + name + L"\"><WINDOW_PARAMS>" +
           rect(x, y, 100, 40) + L"<OPTIONS " + options +
           L"/><DRAWOPTIONS TEX_NORMAL=\"T_BLUE\" ACTIVE_BLEND=\"0\" INACTIVE_BLEND=\"0\"/></WINDOW_PARAMS>" + params +
           extra + L"</WINDOW>";
}

// Leaves the start tag of CHECKBOX_BUTTON_PARAMS open, so params has to finish it: either
// attributes and "/>", or ">" with content and the closing tag. Child windows may follow that
// closing tag, which is how one toggle is nested in another. The unchecked look is blue and the
// checked one red.
std::wstring toggleXml(const std::wstring& name, float x, const std::wstring& params) {
    return L"<WINDOW TYPE=\"CHECKBOX_BUTTON\" NAME=\"" + name + L"\"><WINDOW_PARAMS>" + rect(x, 0, 40, 40) +
           L"<DRAWOPTIONS TEX_NORMAL=\"T_BLUE\" TEX_PRESS=\"T_RED\"/></WINDOW_PARAMS><CHECKBOX_BUTTON_PARAMS " +
           params + L"</WINDOW>";
}

} // namespace

TEST_F(Buttons, LabelFillsTheButtonWithItsMargins) {
    struct Case {
        const wchar_t* what;
        const wchar_t* margins;
        // Expected label bounds in a 100 x 40 button at the origin. Relative margins scale with
        // each axis, so 0.1 takes 10 from the sides and 4 from top and bottom. With "0.1 0.2 0.3"
        // the values go to left, top and right, and the bottom takes the top's 0.2: 10, 8, 100 -
        // 30 = 70 and 40 - 8 = 32.
        float left, top, right, bottom;
    } cases[] = {
        {L"no margins", L"", 0, 0, 100, 40},
        {L"relative 0.1", L"<RAND_SIZE REL=\"0.1\"/>", 10, 4, 90, 36},
        {L"two values", L"<RAND_SIZE REL=\"0.1 0.2\"/>", 10, 8, 90, 32},
        {L"three values", L"<RAND_SIZE REL=\"0.1 0.2 0.3\"/>", 10, 8, 70, 32},
        {L"pixels", L"<RAND_SIZE OFF=\"5\"/>", 5, 5, 95, 35},
    };
    for (const Case& c : cases) {
        // Narrows the text character by character, which is enough for the plain ASCII names used
        // here.
        SCOPED_TRACE(std::string(c.what, c.what + std::wcslen(c.what)));
        // Each case builds a root called "B" again, so the one before has to go first.
        gui().clear();
        auto* b = dynamic_cast<GUIButton*>(
            guitest::addRoot(buttonXml(L"B", 0, 0, std::wstring(L"<BUTTON_PARAMS>") + c.margins + L"</BUTTON_PARAMS>",
                                       L"MOUSE_MOVE=\"1\"")));
        ASSERT_NE(b, nullptr);
        GUILabel* l = b->getLabel();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getName(), L"B_LABEL");
        EXPECT_RECT(l->getRect(), c.left, c.top, c.right, c.bottom);
        // MOUSE_MOVE was set on the button only, yet the label has to carry it too. Together with
        // the two parent options this keeps the label from swallowing input meant for the button.
        EXPECT_TRUE(l->getOptions().m_moveParent && l->getOptions().m_inputToParent && l->getOptions().m_mouseMove);
        EXPECT_EQ(l->getDrawOptions().m_texNormal, nullptr) << "the label draws no textures of the button";
        EXPECT_EQ(l->getUserId(), L"U_B");
    }
    // A child named like the label does not replace it; the children are fixed.
    gui().clear();
    auto* b = dynamic_cast<GUIButton*>(guitest::addRoot(
        buttonXml(L"B", 0, 0, L"", L"", L"<WINDOW NAME=\"B_LABEL\"/>")));
    // The button's own label and the window from the data, both named B_LABEL.
    EXPECT_EQ(b->getChildren().size(), 2u);
    GUIWindow* extra = new GUIWindow(std::wstring(L"X"));
    EXPECT_FALSE(b->addChild(extra, false, true));
    EXPECT_FALSE(b->removeChild(b->getLabel()));
    // The button refused the child, so the test still holds the reference it created and must drop
    // it.
    extra->release();
    b->removeAllChildren();
    ASSERT_EQ(b->getChildren().size(), 1u);
    // Clearing the children removes the window that came from the data but spares the label, which
    // the button depends on.
    EXPECT_EQ(b->getChildren()[0], b->getLabel());
}

TEST_F(Buttons, ClickOnTheCaptionClicksTheButtonAndCopiesAreLive) {
    auto* b = dynamic_cast<GUIButton*>(guitest::addRoot(
        buttonXml(L"B", 100, 100, L"<BUTTON_PARAMS><LABEL_PARAMS FONT_NAME=\"Fixed\" TEXT=\"ok\"/></BUTTON_PARAMS>")));
    ASSERT_NE(b, nullptr);
    Log log;
    b->sigClicked.connect(&log, &Log::clicked);
    // The button covers 100 to 200 by 100 to 140, and without margins its label covers the same
    // area, so this point hits the label first.
    click(150, 120);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"B click"});
    EXPECT_EQ(gui().getHoverWindow(), b) << "the label passes the hover on";

    auto* copy = dynamic_cast<GUIButton*>(b->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getLabel(), nullptr);
    // The copy must own a label of its own whose parent is the copy; with a shared label, clicks
    // on the copy would reach the original.
    EXPECT_NE(copy->getLabel(), b->getLabel());
    EXPECT_EQ(copy->getLabel()->getText(), L"ok");
    EXPECT_EQ(copy->getLabel()->getParent(), copy);
    copy->setName(L"COPY");
    // Moves the copy clear of the original so that a click can hit only one of them. The offset
    // alone does not move the window: updateLayout below has to work out the rectangle from it
    // before the click.
    copy->getGUIRect().m_pos.m_off = D3DXVECTOR2(300, 100);
    gui().addRoot(copy);
    copy->updateLayout();
    copy->sigClicked.connect(&log, &Log::clicked);
    click(350, 120);
    EXPECT_EQ(log.events.back(), L"COPY click");
    const testsupport::Image img = drawFrame();
    // 10 right of and 5 below the copy's corner, away from the caption, so the button's own
    // texture shows. The next point is the centre, where the caption lies.
    EXPECT_PIXEL(img, 310, 105, testsupport::colours::kBlue);
    EXPECT_PIXEL(img, 350, 120, testsupport::colours::kWhite) << "the copied caption is drawn";
}

// A button that starts hidden on a goal with ALPHA 0 and is then shown by a
// goal with ALPHA 1 draws its caption; half-way through the blend the caption
// is faded with the button, not lost and not faded twice.
TEST_F(Buttons, CaptionFollowsTheAlphaOfTheButtonsGoals) {
    // AN is the shown goal with alpha 1, AUS the hidden one with alpha 0. Both name the same
    // texture, so only visibility and alpha differ between them.
    const std::wstring goals =
        L"<ANIMATION_GOAL NAME=\"AN\" SPEED=\"1\" INTERPOLATE_GUIRECTS=\"0\"><OPTIONS VISIBLE=\"1\"/>"
        L"<DRAWOPTIONS TEX_NORMAL=\"T_BLUE\" ALPHA=\"1\"/></ANIMATION_GOAL>"
        L"<ANIMATION_GOAL NAME=\"AUS\" SPEED=\"1\" INTERPOLATE_GUIRECTS=\"0\"><OPTIONS VISIBLE=\"0\"/>"
        L"<DRAWOPTIONS TEX_NORMAL=\"T_BLUE\" ALPHA=\"0\"/></ANIMATION_GOAL>";
    auto* b = dynamic_cast<GUIButton*>(guitest::addRoot(
        L"<WINDOW TYPE=\"BUTTON\" NAME=\"B\"><WINDOW_PARAMS NAME=\"DEFAULT\" ANIMATION_GOAL=\"AUS\">" +
        rect(100, 100, 100, 40) + L"<DRAWOPTIONS TEX_NORMAL=\"T_BLUE\" ACTIVE_BLEND=\"0\" INACTIVE_BLEND=\"0\"/>" +
        goals + L"</WINDOW_PARAMS><BUTTON_PARAMS><LABEL_PARAMS FONT_NAME=\"Fixed\" TEXT=\"ok\"/></BUTTON_PARAMS>"
                L"</WINDOW>"));
    ASSERT_NE(b, nullptr);
    {
        const testsupport::Image img = drawFrame();
        EXPECT_PIXEL(img, 110, 105, testsupport::colours::kBlack) << "hidden at the start";
    }
    // A direct jump with no time passing; the caption must be right in the very next frame.
    b->setAnimationGoal(L"AN");
    {
        const testsupport::Image img = drawFrame();
        EXPECT_PIXEL(img, 110, 105, testsupport::colours::kBlue);
        EXPECT_PIXEL(img, 150, 120, testsupport::colours::kWhite) << "the caption after a jump to the goal";
    }
    // Goes back to the hidden goal first, so that the blend below starts from alpha 0. The blend
    // lasts 1.0, so an update of 0.5 lands exactly half-way.
    b->setAnimationGoal(L"AUS");
    b->blendToAnimationGoal(L"AN", 1.0, false);
    gui().update(0.5);
    {
        const testsupport::Image img = drawFrame();
        EXPECT_PIXEL(img, 110, 105, 0xFF000080) << "the button half faded in";
        // White at half strength over the half-faded blue: red shows the
        // caption's own weight (a caption faded twice would give a quarter).
        const D3DCOLOR caption = img.at(150, 120);
        // The button under the caption has no red, so red comes from the caption alone: 255 * 0.5
        // is about 0x80. Fading twice would give 255 * 0.25, about 0x40, far outside the tolerance
        // of 12.
        EXPECT_NEAR(int((caption >> 16) & 0xFF), 0x80, 12) << "the caption half faded in over it";
    }
    // Brings the total to 1.5, past the end of the blend, so this also checks that the alpha stops
    // at the goal.
    gui().update(1.0);
    {
        const testsupport::Image img = drawFrame();
        EXPECT_PIXEL(img, 150, 120, testsupport::colours::kWhite) << "the caption after the blend";
    }
}

TEST_F(Buttons, RadioGroupByMouse) {
    // Group names are looked up when the root's templates are applied again,
    // after its whole subtree exists.
    XMLNode file = guitest::parse(
        L"<GUI><WINDOW NAME=\"PANEL\"><WINDOW_PARAMS>" + rect(0, 0, 200, 50) + L"</WINDOW_PARAMS>" +
        toggleXml(L"A", 0, L"ENABLED=\"1\" ONE_WAY_CLICK=\"1\"><GROUP_NAMES>\"|B|\" \"|C|\"</GROUP_NAMES>"
                           L"</CHECKBOX_BUTTON_PARAMS>") +
        toggleXml(L"B", 50, L"ONE_WAY_CLICK=\"1\"><GROUP_NAMES>\"|A|\" \"|C|\" \"|A|\" \"|B|\" \"|NONE|\"</GROUP_NAMES>"
                            L"</CHECKBOX_BUTTON_PARAMS>") +
        toggleXml(L"C", 100, L"ONE_WAY_CLICK=\"1\"><GROUP_NAMES>\"|A|\" \"|B|\"</GROUP_NAMES>"
                             L"</CHECKBOX_BUTTON_PARAMS>") +
        L"</WINDOW></GUI>");
    gui().loadGui(file);
    auto* a = dynamic_cast<GUICheckboxButton*>(gui().findWindow(L"A"));
    auto* b = dynamic_cast<GUICheckboxButton*>(gui().findWindow(L"B"));
    auto* c = dynamic_cast<GUICheckboxButton*>(gui().findWindow(L"C"));
    ASSERT_TRUE(a && b && c);
    // B lists A, C, A, B and NONE; only A and C are left.
    EXPECT_EQ(b->getGroupMembers().size(), 2u) << "listed twice, itself and unknown names are skipped";
    Log log;
    for (GUICheckboxButton* w : {a, b, c}) {
        w->sigCheckedChanged.connect(&log, &Log::checked);
        w->sigClicked.connect(&log, &Log::clicked);
    }
    // B covers 50 to 90, so this is its middle. The press checks B and then unchecks A, the only
    // other checked member; the click follows on the release. The log must show exactly that
    // order.
    click(70, 20);
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"B on", L"A off", L"B click"}));
    log.events.clear();
    click(70, 20);
    // ONE_WAY_CLICK="1" lets a press check but not uncheck, so no change is signalled, while the
    // click still is.
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"B click"}) << "a radio button stays checked";
    // A destroyed member leaves the group.
    EXPECT_TRUE(gui().findWindow(L"PANEL")->removeChild(c));
    // A and B each counted two members before. If C stayed listed, the next press on either would
    // reach a destroyed window.
    EXPECT_EQ(a->getGroupMembers().size(), 1u);
    EXPECT_EQ(b->getGroupMembers().size(), 1u);
    // A copy is in no group.
    GUIWindow* copy = b->clone();
    EXPECT_TRUE(dynamic_cast<GUICheckboxButton*>(copy)->getGroupMembers().empty());
    // B was checked by the clicks above, so the state is copied although the group is not.
    EXPECT_TRUE(dynamic_cast<GUICheckboxButton*>(copy)->isChecked());
    // The copy was never added to a parent or to the GUI, so the test has to release it.
    copy->release();
}

TEST_F(Buttons, AGroupMemberAmongTheButtonsChildrenEndsWithIt) {
    // The inner button is both a child and a group member of the outer one:
    // it ends while the outer one is being destroyed and must not report its
    // end to a half-destroyed button.
    XMLNode file = guitest::parse(
        L"<GUI><WINDOW NAME=\"PANEL\"><WINDOW_PARAMS>" + rect(0, 0, 200, 50) + L"</WINDOW_PARAMS>" +
        toggleXml(L"OUTER", 0, L"><GROUP_NAMES>\"|INNER|\"</GROUP_NAMES></CHECKBOX_BUTTON_PARAMS>" +
                                   toggleXml(L"INNER", 0, L"><GROUP_NAMES>\"|OUTER|\"</GROUP_NAMES>"
                                                          L"</CHECKBOX_BUTTON_PARAMS>")) +
        L"</WINDOW></GUI>");
    gui().loadGui(file);
    auto* outer = dynamic_cast<GUICheckboxButton*>(gui().findWindow(L"OUTER"));
    auto* inner = dynamic_cast<GUICheckboxButton*>(gui().findWindow(L"INNER"));
    // The nesting and the group link must both be in place, or the removal below would not
    // exercise the case.
    ASSERT_TRUE(outer && inner);
    ASSERT_EQ(inner->getParent(), outer);
    EXPECT_EQ(outer->getGroupMembers().size(), 1u);
    // Dropping the outer button takes its subtree along, so the inner one is destroyed in the
    // middle of the outer one's destruction. The lookup afterwards shows that it is gone from the
    // GUI as well.
    EXPECT_TRUE(gui().findWindow(L"PANEL")->removeChild(outer));
    EXPECT_EQ(gui().findWindow(L"INNER"), nullptr);
}

TEST_F(Buttons, OneWayModesAndIgnoredPresses) {
    struct Case {
        const wchar_t* what;
        const wchar_t* params;
        const wchar_t* options;
        // The checked state before the press and straight after it. Without ONE_WAY_CLICK a press
        // goes both ways; with "-1" it can only uncheck, so an unchecked button keeps its state.
        bool before, after;
        bool clicked;
    } cases[] = {
        {L"toggle", L"", L"", false, true, true},
        {L"toggle off", L"ENABLED=\"1\"", L"", true, false, true},
        {L"only unchecks", L"ENABLED=\"1\" ONE_WAY_CLICK=\"-1\"", L"", true, false, true},
        {L"unchecked stays, click armed", L"ONE_WAY_CLICK=\"-1\"", L"", false, false, true},
        {L"any ignore bit drops the press (the release is the window's)", L"", L"INPUT_IGNORE=\"2\"", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what, c.what + std::wcslen(c.what)));
        gui().clear();
        GUIWindow* w = guitest::addRoot(L"<WINDOW TYPE=\"CHECKBOX_BUTTON\" NAME=\"T\"><WINDOW_PARAMS>" +
                                        rect(0, 0, 40, 40) + L"<OPTIONS " + c.options +
                                        L"/></WINDOW_PARAMS><CHECKBOX_BUTTON_PARAMS " + c.params + L"/></WINDOW>");
        auto* t = dynamic_cast<GUICheckboxButton*>(w);
        ASSERT_NE(t, nullptr);
        Log log;
        t->sigClicked.connect(&log, &Log::clicked);
        EXPECT_EQ(t->isChecked(), c.before);
        // The press itself toggles, before the release.
        press(20, 20);
        EXPECT_EQ(t->isChecked(), c.after);
        // Lets the GUI advance between press and release, as it would between two frames.
        gui().update(0.1);
        release(20, 20);
        // Only sigClicked is connected, so an entry in the log can only be a click. It is expected
        // in all five cases, also where the press changed nothing.
        EXPECT_EQ(!log.events.empty(), c.clicked);
    }
}

TEST_F(Buttons, CrossFadeDrawnOverTheSwitchTime) {
    struct Case {
        const wchar_t* what;
        const wchar_t* full;
        double after;
        // The checked look (red) is drawn first and the unchecked one (blue) over it with the rest
        // of the time as its weight. Half-way with the checked look in full, red and blue both end
        // at 0x80. With both at half, red is 0x80 over black and is halved again by the blue,
        // which gives 0x40 red and 0x80 blue.
        D3DCOLOR want;
    } cases[] = {
        {L"start: unchecked look", L"1", 0.0, 0xFF0000FF},
        {L"half way, checked look under", L"1", 0.25, 0xFF800080},
        {L"half way, both half", L"0", 0.25, 0xFF400080},
        {L"done", L"0", 0.5, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what, c.what + std::wcslen(c.what)));
        gui().clear();
        auto* t = dynamic_cast<GUICheckboxButton*>(guitest::addRoot(
            toggleXml(L"T", 0, std::wstring(L"ENABLE_TIMER=\"0.5\" DRAW_ENABLED_FULL=\"") + c.full + L"\"/>")));
        ASSERT_NE(t, nullptr);
        run(0.5, 0.05); // built unchecked, it fades in from the checked end first
        t->setChecked(true);
        run(c.after, 0.05);
        // The time counts up from the switch and stops at ENABLE_TIMER, here 0.5. The small
        // tolerance allows for adding up steps of 0.05, which binary floating point cannot hold
        // exactly.
        EXPECT_NEAR(t->getEnableTime(), std::min(c.after, 0.5), 1e-9);
        const testsupport::Image img = drawFrame();
        EXPECT_PIXEL_NEAR(img, 20, 20, c.want, 3);
    }
    // Built checked from data, the look fades in from the unchecked end.
    gui().clear();
    auto* t = dynamic_cast<GUICheckboxButton*>(guitest::addRoot(toggleXml(L"T", 0, L"ENABLED=\"1\"/>")));
    // Read straight after building, with no time passed, so the fade has not moved yet.
    EXPECT_EQ(t->getEnableTime(), 0.0);
}

TEST_F(Buttons, CheckboxPlacesBoxAndLabelAndTogglesFromAnywhere) {
    const std::wstring xml =
        L"<WINDOW TYPE=\"CHECKBOX\" NAME=\"CB\" USER_ID=\"U_CB\"><WINDOW_PARAMS>" + rect(100, 100, 200, 40) +
        L"</WINDOW_PARAMS><CHECKBOX_PARAMS CHECKBOX_LOC=\"RIGHT\" CHECKBOX_SIZE=\"0.25\" SEND_TO_BOX=\"%S\">"
        L"<CHECKBOX_BUTTON_PARAMS ENABLED=\"1\"><CHECKBOX_SIZE OFF=\"10\"/>"
        L"<TEXTURES_2D TEX_NORMAL=\"T_BLUE\" TEX_PRESS=\"T_RED\"/></CHECKBOX_BUTTON_PARAMS>"
        L"<LABEL_PARAMS FONT_NAME=\"Fixed\" TEXT=\"sound\"/></CHECKBOX_PARAMS></WINDOW>";
    // The start state is checked. With SEND_TO_BOX a click on the label unchecks it and one on the
    // box checks it again; without it the first click does nothing and the second unchecks it.
    for (bool send : {true, false}) {
        SCOPED_TRACE(send ? "send to box" : "keep");
        gui().clear();
        std::wstring text = xml;
        // Fills the placeholder in a copy, so the template stays usable for the second round.
        text.replace(text.find(L"%S"), 2, send ? L"1" : L"0");
        auto* cb = dynamic_cast<GUICheckbox*>(guitest::addRoot(text));
        ASSERT_NE(cb, nullptr);
        GUICheckboxButton* box = cb->getButton();
        ASSERT_TRUE(box && cb->getLabel());
        EXPECT_EQ(box->getName(), L"CB_BUTTON");
        // The box takes 0.25 of the width of 200, plus the offset of 10, so 60 pixels at the right
        // end: 240 to 300. The label gets the remaining 140.
        EXPECT_RECT(box->getRect(), 240, 100, 300, 140);
        EXPECT_RECT(cb->getLabel()->getRect(), 100, 100, 240, 140);
        EXPECT_EQ(box->getUserId(), L"U_CB");
        EXPECT_TRUE(box->isChecked());
        // No time has run since the build, so unlike the bare toggle with its fade the box must
        // show the checked look in the first frame.
        EXPECT_PIXEL(drawFrame(), 270, 120, testsupport::colours::kRed) << "checked at once";
        click(150, 120); // on the label
        EXPECT_EQ(box->isChecked(), !send);
        click(270, 120); // on the box itself
        EXPECT_EQ(box->isChecked(), send);
    }
    // REL given as a ratio wins over the attribute.
    gui().clear();
    auto* cb = dynamic_cast<GUICheckbox*>(guitest::addRoot(
        L"<WINDOW TYPE=\"CHECKBOX\" NAME=\"CB\"><WINDOW_PARAMS>" + rect(0, 0, 200, 40) +
        L"</WINDOW_PARAMS><CHECKBOX_PARAMS CHECKBOX_SIZE=\"0.5\"><CHECKBOX_BUTTON_PARAMS>"
        L"<CHECKBOX_SIZE REL=\"1 4\"/></CHECKBOX_BUTTON_PARAMS></CHECKBOX_PARAMS></WINDOW>"));
    // "1 4" means one quarter of 200, so 50; the attribute's 0.5 would have given 100. Without
    // CHECKBOX_LOC the box sits on the left.
    EXPECT_RECT(cb->getButton()->getRect(), 0, 0, 50, 40);
}
