// Sliders: the range and value with rounding, the side buttons and the thumb
// driven by the mouse, the thumb's placement along the track, docking of the
// parts, and live copies.

#include "ControlTestUtil.h"

#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUISlider.h"

#include <string>
#include <vector>

using namespace Ostrel;
using namespace controltest;

namespace {

class Slider : public ControlTest {};

// Keeps each reported value, so a silent call shows up as a missing entry.
struct SliderLog : sigslot::has_slots {
    std::vector<float> values;
    void changed(GUISlider&, const float& v) { values.push_back(v); }
};

// A slider at (100, 100), 240 x 20: 20-pixel side buttons, a 200-pixel track, a 20-pixel thumb.
std::wstring sliderXml(const std::wstring& params, const std::wstring& name = L"S") {
    // As with the other builders, params must end the start tag of SLIDER_PARAMS with ">". The
    // part names are prefixed with the slider's name.
    return L"<WINDOW TYPE=\"SLIDER\" NAME=\"" + name + L"\"><WINDOW_PARAMS>" + rect(100, 100, 240, 20) +
           L"</WINDOW_PARAMS><SLIDER_PARAMS " + params +
           L"<BUTTON_LEFT NAME=\"" + name + L"_L\"><WINDOW_PARAMS>" + rect(0, 0, 20, 20) +
           L"<DRAWOPTIONS TEX_NORMAL=\"T_RED\"/></WINDOW_PARAMS></BUTTON_LEFT>"
           L"<BUTTON_RIGHT NAME=\"" + name + L"_R\"><WINDOW_PARAMS>" + rect(0, 0, 20, 20) +
           L"<DRAWOPTIONS TEX_NORMAL=\"T_RED\"/></WINDOW_PARAMS></BUTTON_RIGHT>"
           L"<SLIDER_AUSSEN NAME=\"" + name + L"_TRACK\"><WINDOW_PARAMS><DRAWOPTIONS TEX_NORMAL=\"T_BLUE\"/>"
           L"</WINDOW_PARAMS></SLIDER_AUSSEN>"
           L"<SLIDER_INNEN NAME=\"" + name + L"_THUMB\"><WINDOW_PARAMS>" + rect(0, 0, 20, 20) +
           L"<DRAWOPTIONS TEX_NORMAL=\"T_WHITE\"/></WINDOW_PARAMS></SLIDER_INNEN></SLIDER_PARAMS></WINDOW>";
}

GUISlider* buildSlider(const std::wstring& params) {
    auto* s = dynamic_cast<GUISlider*>(guitest::addRoot(sliderXml(params)));
    EXPECT_NE(s, nullptr);
    return s;
}

} // namespace

// A single number in VALUE_RANGE sets both ends. A range given without VALUE starts at 0 here and
// not in its middle, a value outside is clamped, and 2.3 in steps of 0.5 is 4.6 steps, rounded to
// 5, hence 2.5.
TEST_F(Slider, RangeAndValueFromData) {
    struct Case {
        const wchar_t* params;
        float min, max, value;
    } cases[] = {
        {L"", 0, 10, 5},
        {L"VALUE_RANGE=\"2\"", 2, 2, 2},
        {L"VALUE_RANGE=\"0 100\"", 0, 100, 0},
        {L"VALUE_RANGE=\"0 100\" VALUE=\"140\"", 0, 100, 100},
        {L"GRANULARITAET=\"0.5\" VALUE=\"2.3\"", 0, 10, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.params, c.params + std::wcslen(c.params)));
        gui().clear();
        // The table entries leave the tag open, so the closing ">" is added here, which also makes
        // the empty entry work.
        GUISlider* s = buildSlider(std::wstring(c.params) + L" SHOW_BUTTONS=\"1\">");
        EXPECT_FLOAT_EQ(s->getMinimum(), c.min);
        EXPECT_FLOAT_EQ(s->getMaximum(), c.max);
        EXPECT_FLOAT_EQ(s->getValue(), c.value);
    }
}

TEST_F(Slider, SetValueRoundsAndReportsChangesOnly) {
    GUISlider* s = buildSlider(L"GRANULARITAET=\"0.5\" VALUE=\"0\">");
    SliderLog log;
    s->sigValueChanged.connect(&log, &SliderLog::changed);
    // 3.3 rounds to 3.5 and is reported; 3.4 rounds to 3.5 as well and stays silent; 3.2 rounds to
    // 3.0; 12 is clamped to 10. Four calls therefore leave three entries.
    for (float v : {3.3f, 3.4f, 3.2f, 12.0f})
        s->setValue(v);
    EXPECT_EQ(log.values, (std::vector<float>{3.5f, 3.0f, 10.0f}));
    s->setRange(0.0f, 4.0f);
    EXPECT_EQ(log.values.back(), 4.0f) << "a range that moves the value reports it once";
    EXPECT_EQ(log.values.size(), 4u);
    gui().clear();
    s = buildSlider(L"VALUE_RANGE=\"1 10\" GRANULARITAET=\"3\">");
    // Steps are counted from zero and not from the minimum: 1 / 3 of a step rounds to 0, and the
    // result is not raised to the minimum again.
    s->setValue(1.0f);
    EXPECT_FLOAT_EQ(s->getValue(), 0.0f) << "rounded below the minimum";
}

TEST_F(Slider, SideButtonsAndThumbByMouse) {
    GUISlider* s = buildSlider(L"SHOW_BUTTONS=\"1\">");
    SliderLog log;
    s->sigValueChanged.connect(&log, &SliderLog::changed);
    EXPECT_RECT(s->getTrack()->getRect(), 120, 100, 320, 120);
    // Value 5 of 0..10: 90 of 180 free pixels.
    EXPECT_RECT(s->getThumb()->getRect(), 210, 100, 230, 120);
    // Without VALUE_CHANGE a click moves the value by 3: from 5 to 8, then 11 is clamped to 10,
    // and the third click changes nothing.
    for (int i = 0; i < 3; ++i)
        click(330, 110);
    EXPECT_EQ(log.values, (std::vector<float>{8.0f, 10.0f})) << "the third click is clamped and silent";
    click(110, 110);
    EXPECT_FLOAT_EQ(s->getValue(), 7.0f);
    // Value 7 puts the thumb at x 246; 36 pixels to the left are 2 of 10 over 180 free pixels.
    EXPECT_RECT(s->getThumb()->getRect(), 246, 100, 266, 120);
    drag(256, 110, 220, 110);
    EXPECT_FLOAT_EQ(s->getValue(), 5.0f);
    // The thumb keeps its row.
    EXPECT_RECT(s->getThumb()->getRect(), 210, 100, 230, 120);
    // The target lies left of the track and 70 pixels above the grab point. The thumb stops at the
    // track's start, and the vertical part of the movement has no effect on it.
    drag(220, 110, 10, 40);
    EXPECT_FLOAT_EQ(s->getValue(), 0.0f) << "dragged past the start";
    EXPECT_RECT(s->getThumb()->getRect(), 120, 100, 140, 120);
    const testsupport::Image img = drawFrame();
    EXPECT_PIXEL(img, 110, 110, testsupport::colours::kRed);
    EXPECT_PIXEL(img, 130, 110, testsupport::colours::kWhite);
    // With the thumb at 120 to 140 this point shows the bare track.
    EXPECT_PIXEL(img, 200, 110, testsupport::colours::kBlue);
    EXPECT_PIXEL(img, 330, 110, testsupport::colours::kRed);
}

TEST_F(Slider, PartsWithoutButtonsAndLabel) {
    GUISlider* s = buildSlider(L"SHOW_LABEL=\"1\" SHOW_LABEL_ON_SLIDER_INNEN=\"1\">");
    EXPECT_EQ(s->getChildren().size(), 1u) << "only the track without SHOW_BUTTONS";
    EXPECT_EQ(s->getChildren()[0], s->getTrack());
    ASSERT_NE(s->getLabel(), nullptr);
    // With SHOW_LABEL_ON_SLIDER_INNEN the label is a child of the thumb, so it does not count
    // among the slider's own children.
    EXPECT_EQ(s->getLabel()->getParent(), s->getThumb());
    EXPECT_EQ(s->getLabel()->getName(), L"S_LABEL");
    EXPECT_FALSE(s->getLabel()->getOptions().m_enabled);
    // Without the side buttons the track takes the slider's whole 240 pixels instead of 200.
    EXPECT_RECT(s->getTrack()->getRect(), 100, 100, 340, 120);
    GUIWindow* extra = new GUIWindow(std::wstring(L"X"));
    EXPECT_FALSE(s->addChild(extra, false, true));
    // The slider refused the window and took no ownership, so the test still has to drop its own
    // reference.
    extra->release();
    // The track is a part of the slider and survives a call that removes all children.
    s->removeAllChildren();
    EXPECT_EQ(s->getChildren().size(), 1u);
}

TEST_F(Slider, CopiesAreLive) {
    GUISlider* s = buildSlider(L"SHOW_BUTTONS=\"1\" VALUE_CHANGE=\"1\">");
    auto* copy = dynamic_cast<GUISlider*>(s->clone());
    ASSERT_NE(copy, nullptr);
    copy->setName(L"COPY");
    copy->getGUIRect().m_pos.m_off = D3DXVECTOR2(100, 300);
    gui().addRoot(copy);
    // Needed after the move to y 300: the rectangles checked and the points clicked below rely on
    // the new layout.
    copy->updateLayout();
    ASSERT_TRUE(copy->getLeftButton() && copy->getRightButton() && copy->getTrack() && copy->getThumb());
    EXPECT_NE(copy->getTrack(), s->getTrack());
    // The copied thumb must hang in the copied track; a parent left over from the original would
    // tie the two sliders together.
    EXPECT_EQ(copy->getThumb()->getParent(), copy->getTrack());
    EXPECT_RECT(copy->getTrack()->getRect(), 120, 300, 320, 320);
    SliderLog log;
    copy->sigValueChanged.connect(&log, &SliderLog::changed);
    click(330, 310);
    EXPECT_EQ(log.values, std::vector<float>{6.0f}) << "the copied button steps the copy";
    EXPECT_FLOAT_EQ(s->getValue(), 5.0f);
    // At value 6 the thumb starts at 120 + 108 = 228, so x 239 grabs it. Dragging 108 pixels to
    // the left is exactly the way back to 0.
    drag(239, 310, 131, 310);
    EXPECT_FLOAT_EQ(copy->getValue(), 0.0f) << "the copied thumb drags";
}
