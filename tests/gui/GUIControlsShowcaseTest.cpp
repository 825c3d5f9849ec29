// The controls screen (data\GUI\controls.gui) through the window factory:
// every TYPE builds its control, the screen reads back as the skin paints
// it, the controls answer the mouse, and a broken file gives what could be
// built. GUI files replayed as the fuzz target reads them.

#include "ControlTestUtil.h"

#include "GuiReplayUtil.h"
#include "gui/GUITooltipParam.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUIFrame.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/controls/GUISlider.h"
#include "gui/controls/GUITooltip.h"
#include "platform/crt/Utf16.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace Ostrel;
using namespace controltest;

namespace {

// Loads the shipped screen afresh for each test. The tests rely on the names, places and start
// values in that data file, so a change there may need one here.
class ControlsScreen : public ControlTest {
protected:
    void load() {
        XMLNode file;
        ASSERT_TRUE(file.load(L"data\\GUI\\controls.gui"));
        gui().loadGui(file);
    }
    template <class T>
    T* find(const wchar_t* name) {
        // The cast makes this a test of the type as well: a window that exists but has another
        // class gives null, just like a missing one. The check is not fatal, so the remaining
        // lookups still run.
        auto* w = dynamic_cast<T*>(gui().findWindow(name));
        EXPECT_NE(w, nullptr) << "window " << std::string(name, name + std::wcslen(name));
        return w;
    }
};

// Is the colour a clear shade of the skin's lacquer (more green and blue than red)?
bool teal(uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return g > r + 10 && b > r + 10;
}

} // namespace

TEST_F(ControlsScreen, EveryTypeBuildsItsControlAndTheScreenReadsBack) {
    load();
    find<GUIFrame>(L"CS_FRAME");
    find<GUILabel>(L"CS_TITLE");
    find<GUIButton>(L"CS_PLAY");
    find<GUICheckboxButton>(L"CS_EASY");
    find<GUICheckbox>(L"CS_MUSIC");
    find<GUIProgressBar>(L"CS_PROGRESS");
    find<GUISlider>(L"CS_VOLUME");
    find<GUIScrollPanel>(L"CS_LIST");
    find<GUITooltip>(L"CS_TIP");
    EXPECT_EQ(gui().getTooltips().size(), 1u);
    EXPECT_TRUE(find<GUICheckboxButton>(L"CS_EASY")->isChecked());
    // The group does not count the button itself, so the two members are the other choices.
    EXPECT_EQ(find<GUICheckboxButton>(L"CS_EASY")->getGroupMembers().size(), 2u);
    // Gives timed looks a chance to move on before the screen is read.
    run(0.5);
    const testsupport::Image img = drawFrame(0xFF203020);
    // Written for viewing by eye; no check reads it back.
    img.savePng("controls-showcase.png");
    // The frame at (192, 124) to (832, 644): its rim and its fill.
    EXPECT_TRUE(teal(img.at(512, 600))) << testsupport::hex(img.at(512, 600));
    // Outside the frame, so the clear colour must have been left alone.
    EXPECT_PIXEL_NEAR(img, 100, 100, 0xFF203020, 2);
    // The play button at (224, 198), the disabled one grey beside it.
    EXPECT_TRUE(teal(img.at(236, 206)));
    const uint32_t grey = img.at(432, 232);
    EXPECT_FALSE(teal(grey)) << testsupport::hex(grey);
    // The progress bar at (224, 394), 378 wide: its fill is green up to 65 %.
    const uint32_t fill = img.at(224 + 100, 394 + 13);
    // The sample lies 100 pixels into 378, about 26 %, well inside the filled 65 %, which ends
    // near pixel 245.
    EXPECT_GT(int((fill >> 8) & 0xFF), int((fill >> 16) & 0xFF) + 40) << testsupport::hex(fill);
    // 330 of 378 is about 87 %, past the end of the fill, so the strong green must be missing
    // here.
    const uint32_t rest = img.at(224 + 330, 394 + 13);
    EXPECT_LT(int((rest >> 8) & 0xFF), 90) << testsupport::hex(rest);
    // The slider's knob at 70 of 0..100: gold.
    GUIWindow* knob = gui().findWindow(L"CS_VOLUME_KNOB");
    ASSERT_NE(knob, nullptr);
    const FRECT k = knob->getRect();
    // Sampled at the centre of the knob's own rectangle, so this checks its colour and not its
    // position on the slider.
    const uint32_t gold = img.at(int((k.left + k.right) / 2), int((k.top + k.bottom) / 2));
    EXPECT_GT(int((gold >> 16) & 0xFF), int(gold & 0xFF) + 60) << testsupport::hex(gold);
}

TEST_F(ControlsScreen, TheControlsAnswerTheMouse) {
    load();
    auto* easy = find<GUICheckboxButton>(L"CS_EASY");
    auto* medium = find<GUICheckboxButton>(L"CS_MEDIUM");
    const FRECT m = medium->getRect();
    // The click points are worked out from the rectangles of the controls, so moving a control in
    // the data does not break the test.
    click((m.left + m.right) / 2, (m.top + m.bottom) / 2);
    EXPECT_TRUE(medium->isChecked());
    // EASY starts checked; checking MEDIUM has to clear it through the group.
    EXPECT_FALSE(easy->isChecked());

    auto* volume = find<GUISlider>(L"CS_VOLUME");
    const FRECT up = volume->getRightButton()->getRect();
    click((up.left + up.right) / 2, (up.top + up.bottom) / 2);
    // The slider starts at 70, so one click on its right button is a step of 10.
    EXPECT_FLOAT_EQ(volume->getValue(), 80.0f);

    auto* music = find<GUICheckbox>(L"CS_MUSIC");
    const FRECT mr = music->getRect();
    // 20 pixels in from the right edge, where the box of this check box sits; a click in the
    // middle could land on the label instead.
    click(mr.right - 20, (mr.top + mr.bottom) / 2);
    EXPECT_FALSE(music->getButton()->isChecked());

    auto* list = find<GUIScrollPanel>(L"CS_LIST");
    const FRECT lr = list->getPanel()->getRect();
    wheel((lr.left + lr.right) / 2, (lr.top + lr.bottom) / 2, 18);
    // Scrolling moves the content up, so its position becomes negative; zero would mean that the
    // wheel never reached the list.
    EXPECT_LT(list->getScrollPosition().y, 0.0f);

    // The tooltip of the play button after its delay.
    auto* tip = find<GUITooltip>(L"CS_TIP");
    const FRECT p = find<GUIButton>(L"CS_PLAY")->getRect();
    move((p.left + p.right) / 2, (p.top + p.bottom) / 2);
    // The pointer rests on the button while time passes in small steps, so the delay runs out over
    // many updates, as it would in play.
    run(0.8, 0.05);
    EXPECT_TRUE(tip->isShown());
    EXPECT_EQ(tip->getLabel()->getText(), L"Startet ein neues Spiel");
    run(0.5);
    const testsupport::Image img = drawFrame(0xFF203020);
    img.savePng("controls-showcase-tooltip.png");
    const FRECT t = tip->getRect();
    EXPECT_GT(t.right - t.left, 100.0f);
    // Three pixels above the bottom edge, below the text, so that the background is read and not a
    // letter. Blue is the weakest channel of a cream tone, so a high blue rules out a dark panel.
    const uint32_t paper = img.at(int((t.left + t.right) / 2), int(t.bottom) - 3);
    EXPECT_GT(int(paper & 0xFF), 150) << "cream paper " << testsupport::hex(paper);
}

TEST_F(ControlsScreen, BrokenFileGivesWhatCouldBeBuilt) {
    std::ifstream in(std::filesystem::path(OSTREL_SOURCE_DIR) / "data" / "GUI" / "controls.gui", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened gives an empty string, which is caught here before the
    // search.
    ASSERT_GT(bytes.size(), 1000u);
    // Cut off in the middle of the slider's block.
    const size_t cut = bytes.find("SLIDER_INNEN");
    ASSERT_NE(cut, std::string::npos);
    const std::wstring text = crt::decodeTextFile(reinterpret_cast<const uint8_t*>(bytes.data()), cut);
    XMLNode root;
    ASSERT_TRUE(root.load(text, 1)) << "the reader keeps what it could read (and logs the cut)";
    gui().loadGui(root);
    EXPECT_NE(gui().findWindow(L"CS_PLAY"), nullptr);
    EXPECT_NE(gui().findWindow(L"CS_PROGRESS"), nullptr);
    // The list comes after the slider in the file, so it falls behind the cut, while the button
    // and the progress bar stand before it.
    EXPECT_EQ(gui().findWindow(L"CS_LIST"), nullptr);
    ASSERT_NE(dynamic_cast<GUISlider*>(gui().findWindow(L"CS_VOLUME")), nullptr);
    EXPECT_NE(dynamic_cast<GUISlider*>(gui().findWindow(L"CS_VOLUME"))->getThumb(), nullptr)
        << "a missing thumb gets the default one";
    // Nothing is compared: the half-built tree only has to get through a whole frame.
    drawFrame();
}

TEST_F(ControlsScreen, GuiFilesReplayAsTheFuzzTargetReadsThem) {
    // The shipped screens whole and cut, and any finding kept for the target.
    for (const char* file : {"controls.gui", "showcase.gui"}) {
        SCOPED_TRACE(file);
        std::ifstream in(std::filesystem::path(OSTREL_SOURCE_DIR) / "data" / "GUI" / file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        guireplay::expectShippedFileReplays(bytes);
    }
    const std::filesystem::path findings = std::filesystem::path(OSTREL_FIXTURES_DIR) / "fuzz" / "fuzz_gui_file";
    // The directory is optional; without it there is simply nothing more to replay.
    if (std::filesystem::is_directory(findings))
        for (const auto& e : std::filesystem::directory_iterator(findings)) {
            // Names the file and not its content, which may be unprintable.
            SCOPED_TRACE(e.path().string());
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            guireplay::replay(bytes, bytes.size());
        }
    // Small files with values at the edge of what a control can work with: a slider range of no
    // width, a progress maximum of 0, a scroll area of no size with speed 0, a tooltip that names
    // itself as its label, and a toggle with no fade time that lists itself in its group.
    const std::string odd[] = {
        "<GUI><WINDOW TYPE=\"SLIDER\"><SLIDER_PARAMS VALUE_RANGE=\"3 3\" SHOW_BUTTONS=\"1\" ALTERNATE_MODE=\"1\"/>"
        "</WINDOW></GUI>",
        "<GUI><WINDOW TYPE=\"PROGRESSBAR\"><PROGRESSBAR_PARAMS MAX_WERT=\"0\" TYP=\"ANIMATION\"/></WINDOW></GUI>",
        "<GUI><WINDOW TYPE=\"SCROLL_PANEL\"><SCROLL_PANEL_PARAMS AUTO_SCROLL=\"1\" VERTICAL_SCROLL=\"1\" "
        "HORIZONTAL_SCROLL=\"1\" SCROLL_SPEED=\"0\" SIZE_RELATIV=\"1 1 0 0\"><VERTICAL_PARAMS USE_LEFT_RIGHT=\"1\" "
        "SCROLL_RASTER=\"1\"/></SCROLL_PANEL_PARAMS><WINDOW/><WINDOW/></WINDOW></GUI>",
        "<GUI><WINDOW TYPE=\"TOOLTIP\" NAME=\"T\"><TOOLTIP_PARAMS LABEL=\"T\"/></WINDOW></GUI>",
        "<GUI><WINDOW TYPE=\"CHECKBOX_BUTTON\" NAME=\"A\"><CHECKBOX_BUTTON_PARAMS ENABLE_TIMER=\"0\">"
        "<GROUP_NAMES>\"|A|\"</GROUP_NAMES></CHECKBOX_BUTTON_PARAMS></WINDOW></GUI>",
    };
    // Each odd control is still built, worked and dropped.
    for (const std::string& text : odd) {
        SCOPED_TRACE(text);
        const ostrelfuzz::GuiFileReport r = guireplay::replay(text, text.size());
        EXPECT_TRUE(r.read);
        // Exactly one root shows that the odd values did not make the factory give up on the
        // control.
        EXPECT_EQ(r.roots.size(), 1u);
    }
}
