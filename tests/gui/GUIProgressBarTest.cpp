// Progress bars: the value steps with their signals, rounding and clamping,
// the progress window in each mode, and drawing with and without cutting
// the picture, read back.

#include "ControlTestUtil.h"

#include "gui/controls/GUILabel.h"
#include "engine/ScreenChanges.h"
#include "gui/controls/GUIProgressBar.h"

#include <string>
#include <vector>

using namespace Ostrel;
using namespace controltest;

namespace {

class ProgressBar : public ControlTest {};

struct ProgressLog : sigslot::has_slots {
    std::vector<float> fractions;
    int finished = 0;
    void changed(GUIProgressBar&, const float& f) { fractions.push_back(f); }
    void done(GUIProgressBar&) { ++finished; }
};

GUIProgressBar* buildBar(const std::wstring& params, const std::wstring& children = L"") {
    auto* bar = dynamic_cast<GUIProgressBar*>(
        guitest::addRoot(L"<WINDOW TYPE=\"PROGRESSBAR\" NAME=\"P\"><WINDOW_PARAMS>" + rect(100, 100, 200, 20) +
                         L"<DRAWOPTIONS TEX_NORMAL=\"T_WHITE\"/></WINDOW_PARAMS><PROGRESSBAR_PARAMS " + params +
                         L"</PROGRESSBAR_PARAMS>" + children + L"</WINDOW>"));
    EXPECT_NE(bar, nullptr);
    return bar;
}

} // namespace

TEST_F(ProgressBar, ValueStepsSignalsAndRounding) {
    GUIProgressBar* bar = buildBar(L"MAX_WERT=\"10\" GRANULARITAET=\"0.25\">");
    ProgressLog log;
    bar->sigValueChanged.connect(&log, &ProgressLog::changed);
    bar->sigFinished.connect(&log, &ProgressLog::done);
    bar->setValue(3.7f);
    EXPECT_EQ(log.fractions, std::vector<float>{0.25f}) << "0.37 rounds to the nearest quarter";
    EXPECT_FLOAT_EQ(bar->getValue(), 3.7f);
    EXPECT_RECT(bar->getProgressWindow()->getRect(), 100, 100, 150, 120);
    bar->setValue(8.0f);
    bar->addValue(5.0f);
    EXPECT_FLOAT_EQ(log.fractions.back(), 1.25f) << "the fraction before clamping (1.3 rounded to quarters)";
    EXPECT_EQ(log.finished, 1);
    EXPECT_FLOAT_EQ(bar->getValue(), 10.0f);
    EXPECT_TRUE(bar->isFinished());
    EXPECT_RECT(bar->getProgressWindow()->getRect(), 100, 100, 300, 120);
    bar->setValue(10.0f);
    EXPECT_EQ(log.finished, 2) << "every call at the maximum reports";
    const size_t signals = log.fractions.size();
    bar->setMaxValue(20.0f);
    EXPECT_EQ(log.fractions.size(), signals) << "a new maximum emits nothing";
    EXPECT_TRUE(bar->isFinished());
    EXPECT_RECT(bar->getProgressWindow()->getRect(), 100, 100, 200, 120);
    // A maximum of 0 has fraction 0, never NaN.
    bar->setMaxValue(0.0f);
    bar->setValue(3.0f);
    EXPECT_EQ(log.fractions.back(), 0.0f);
    EXPECT_FLOAT_EQ(bar->getValue(), 0.0f);
}

// Steps that do not add up to one exactly: the bar at its maximum is full
// (whatever waits for a full bar sees it), the step before is a step short.
TEST_F(ProgressBar, AFullBarIsFullWhateverItsStepsAddUpTo) {
    for (const wchar_t* step : {L"0.0142857", L"0.3", L"0.00714286"}) {
        GUIProgressBar* bar = buildBar(std::wstring(L"MAX_WERT=\"1\" GRANULARITAET=\"") + step + L"\">");
        ASSERT_NE(bar, nullptr);
        const float g = std::stof(step);
        bar->setValue(1.0f);
        EXPECT_GE(bar->getFraction(), 1.0f) << "steps of " << g;
        bar->setValue(1.0f - g);
        EXPECT_LT(bar->getFraction(), 1.0f - g * 0.5f) << "steps of " << g;
    }
}

TEST_F(ProgressBar, OnlyOneFinishMessage) {
    for (const wchar_t* start : {L"0", L"10"}) {
        gui().clear();
        GUIProgressBar* bar = buildBar(std::wstring(L"MAX_WERT=\"10\" ONLY_1_FINISH_MSG=\"1\" AKT_WERT=\"") + start +
                                       L"\">");
        ProgressLog log;
        bar->sigFinished.connect(&log, &ProgressLog::done);
        const int first = std::wstring(start) == L"0" ? 1 : 0;
        bar->setValue(10.0f);
        EXPECT_EQ(log.finished, first) << "built at " << std::string(start, start + std::wcslen(start));
        bar->setValue(10.0f);
        EXPECT_EQ(log.finished, first);
        bar->setValue(5.0f);
        bar->setValue(10.0f);
        EXPECT_EQ(log.finished, first + 1) << "again after falling below";
    }
}

TEST_F(ProgressBar, ModesPlaceTheProgressWindow) {
    struct Case {
        const wchar_t* mode;
        float l, t, r, b;
        double alpha;
    } cases[] = {
        {L"LEFT_RIGHT", 100, 100, 160, 120, 1.0}, {L"RIGHT_LEFT", 240, 100, 300, 120, 1.0},
        {L"TOP_BOTTOM", 100, 100, 300, 106, 1.0}, {L"BOTTOM_TOP", 100, 114, 300, 120, 1.0},
        {L"MODULATE", 100, 100, 300, 120, 0.3},   {L"nonsense", 100, 100, 160, 120, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode, c.mode + std::wcslen(c.mode)));
        gui().clear();
        GUIProgressBar* bar = buildBar(std::wstring(L"TYP=\"") + c.mode + L"\" AKT_WERT=\"0.3\">");
        EXPECT_RECT(bar->getProgressWindow()->getRect(), c.l, c.t, c.r, c.b);
        EXPECT_NEAR(bar->getProgressWindow()->getDrawOptions().m_alpha, c.alpha, 1e-6);
    }
    // The progress window first, the label last, the node's own children between.
    gui().clear();
    GUIProgressBar* bar = buildBar(L">", L"<WINDOW NAME=\"MID\"/>");
    ASSERT_EQ(bar->getChildren().size(), 3u);
    EXPECT_EQ(bar->getChildren()[0]->getName(), L"P_PROGRESS");
    EXPECT_EQ(bar->getChildren()[1]->getName(), L"MID");
    EXPECT_EQ(bar->getChildren()[2]->getName(), L"P_LABEL");
    GUIWindow* extra = new GUIWindow(std::wstring(L"X"));
    EXPECT_FALSE(bar->addChild(extra, false, true));
    extra->release();
}

TEST_F(ProgressBar, CutTextureRevealsThePicture) {
    // Red on the left 70 %, blue on the right 30 %.
    addSolidTexture(L"T_SPLIT_RED", 0xFFFF0000);
    TextureManager* manager = D3DInterface::getInstance()->getTextureManager();
    if (!manager->getTexture2D(L"T_SPLIT")) {
        auto* t = new Texture2D();
        t->setName(L"T_SPLIT");
        ASSERT_TRUE(t->create(10, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
        D3DLOCKED_RECT lr;
        ASSERT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (int x = 0; x < 10; ++x)
            static_cast<D3DCOLOR*>(lr.pBits)[x] = x < 7 ? 0xFFFF0000 : 0xFF0000FF;
        t->getD3DTextureRef()->UnlockRect(0);
        manager->addTexture(t, true);
    }
    for (bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "squeezed");
        gui().clear();
        GUIProgressBar* bar =
            buildBar(std::wstring(L"TYP=\"RIGHT_LEFT\" AKT_WERT=\"0.3\" CUT_TEXTURE=\"") + (cut ? L"1" : L"0") +
                     L"\"><TEXTURES_2D_PROGRESS TEX_NORMAL=\"T_SPLIT\"/><LABEL_PARAMS FONT_NAME=\"Fixed\" "
                     L"TEXT=\"w\" FLAGS=\"LEFT TOP\"/>");
        EXPECT_EQ(bar->getLabel()->getText(), L"w");
        const testsupport::Image img = drawFrame();
        EXPECT_PIXEL(img, 200, 110, testsupport::colours::kWhite) << "the bar's own picture";
        EXPECT_PIXEL(img, 250, 110, cut ? testsupport::colours::kBlue : testsupport::colours::kRed);
        EXPECT_PIXEL(img, 295, 110, testsupport::colours::kBlue);
        EXPECT_PIXEL(img, 103, 105, testsupport::colours::kWhite) << "the caption";
    }
}

// A slow timer steps a bar by a fraction of a pixel at a time: a cut fill
// snapped to whole pixels and texels shows only some of its steps, and only
// those are changes of the screen, each inside the bar. A squeezed fill may
// show every step.
TEST_F(ProgressBar, OnlyStepsThatShowAreScreenChanges) {
    addSolidTexture(L"T_SPLIT_RED", 0xFFFF0000);
    struct Case {
        const wchar_t* params;
        int shown; // of 200 steps of a thousandth each
    };
    // 200 pixels wide: a step of 1/200 moves the cut edge by a pixel (and
    // the one-texel picture by none), so 200 steps of 1/1000 show 40 times.
    // Floats in place: every step moves the edge.
    const Case cases[] = {
        {L"CUT_TEXTURE=\"1\" GRANULARITAET=\"0.005\">", 40},
        {L"CUT_TEXTURE=\"1\">", 200},
        {L"CUT_TEXTURE=\"0\" GRANULARITAET=\"0.005\">", 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.params)));
        gui().clear();
        GUIProgressBar* bar = buildBar(std::wstring(c.params) + L"<TEXTURES_2D_PROGRESS TEX_NORMAL=\"T_SPLIT_RED\"/>");
        ASSERT_NE(bar, nullptr);
        bar->setFraction(0.0f);
        int changes = 0;
        for (int i = 1; i <= 200; ++i) {
            const uint64_t before = screenChangeCounter();
            clearScreenChangeArea();
            bar->setFraction(float(i) / 1000.0f);
            if (screenChangeCounter() == before)
                continue;
            ++changes;
            const RECT a = screenChangeArea().area;
            EXPECT_TRUE(a.left >= 98 && a.top >= 98 && a.right <= 302 && a.bottom <= 122)
                << "step " << i << " changed " << a.left << "," << a.top << " - " << a.right << "," << a.bottom;
        }
        // The squeezed fill's progress window is laid out in floats: each
        // step moves it; a cut fill's steps between pixels change nothing.
        EXPECT_EQ(changes, c.shown);
    }
}

TEST_F(ProgressBar, CopyIsLive) {
    GUIProgressBar* bar = buildBar(L"MAX_WERT=\"4\" AKT_WERT=\"1\" TYP=\"TOP_BOTTOM\">");
    auto* copy = dynamic_cast<GUIProgressBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    gui().addRoot(copy);
    copy->updateLayout();
    ProgressLog log;
    copy->sigValueChanged.connect(&log, &ProgressLog::changed);
    copy->setValue(2.0f);
    EXPECT_EQ(log.fractions, std::vector<float>{0.5f});
    EXPECT_RECT(copy->getProgressWindow()->getRect(), 100, 100, 300, 110);
    EXPECT_NE(copy->getProgressWindow(), bar->getProgressWindow());
    EXPECT_RECT(bar->getProgressWindow()->getRect(), 100, 100, 300, 105);
}
