// Tutorial overlays: the tutorial file with its templates, strips stepping
// page by page (by hand and by their time), the text box placed where the
// arrows leave room, and a page of the shipped strip drawn headlessly with
// its darkening and its arrow between two windows.

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/SpriteSet.h"
#include "gui/GUISprite.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "tests/gui/ControlTestUtil.h"
#include "tests/gui/MenuTestUtil.h"
#include "tests/support/Image.h"

using namespace Ostrel;
using namespace menutest;

namespace {

TutorialRegistry& tutorials() {
    return TutorialRegistry::getInstance();
}

void loadTutorial(const std::wstring& text) {
    XMLNode root = guitest::parse(text);
    tutorials().load(root);
}

class TutorialTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        tutorials().clear();
    }
    void TearDown() override {
        tutorials().clear();
        MenuTest::TearDown();
    }
};

// A hidden text box with a top and a bottom goal, and a target window in the top-left cell.
void addBoxAndTarget() {
    GUIWindow* box = guitest::addRoot(
        L"<WINDOW NAME=\"BOX\"><WINDOW_PARAMS>" + guitest::rectXml(0, 0, 100, 50) +
        L"<ANIMATION_GOAL NAME=\"OBEN\"/><ANIMATION_GOAL NAME=\"UNTEN\"/><ANIMATION_GOAL NAME=\"AN\"/>"
        L"<ANIMATION_GOAL NAME=\"AUS\"><OPTIONS VISIBLE=\"0\"/></ANIMATION_GOAL></WINDOW_PARAMS></WINDOW>");
    box->setAnimationGoal(L"AUS");
    guitest::addRoot(screenXml(L"TOP_LEFT", 20, 20, 60, 40));
    guitest::addRoot(screenXml(L"W1", 400, 300, 60, 40));
}

} // namespace

TEST_F(TutorialTest, FileTemplatesAndStripLifecycle) {
    addBoxAndTarget();
    LogCapture log;
    loadTutorial(
        L"<TUTORIAL><VORLAGEN>"
        L"<STRIP_VORLAGE NAME=\"S_T\" BLENDSPEED_HIDE=\"0\">\"|W1|\""
        L" <PAGE NAME=\"T1\" GUIWINDOW=\"BOX\"/><PAGE NAME=\"T2\" GUIWINDOW=\"BOX\"/></STRIP_VORLAGE>"
        L"<PAGE_VORLAGE NAME=\"P_T\" GUIWINDOW=\"BOX\" TEXT=\"literal\" MAX_TIME_SHOWN=\"3\""
        L"  PFEIL_DRAW_TYPE=\"SCALE REPEAT\"/>"
        L"<PTS_VORLAGE NAME=\"PT\" GUIWINDOW=\"W1\" RELATIV=\"0.5\"/>"
        L"</VORLAGEN>"
        L"<STRIP NAME=\"S\" VORLAGE=\"S_T\"><PAGE NAME=\"OWN\" VORLAGE=\"P_T\" USE_TEXTID=\"1\">"
        L" <TUT_POINTS><START VORLAGE=\"PT\"/><GOAL OFFSET=\"400 300\"/></TUT_POINTS>"
        L" <TUT_POINTS><START GUIWINDOW=\"W1\"/></TUT_POINTS>"
        L" <TUT_POINTS><START VORLAGE=\"NO_SUCH\"/><GOAL/></TUT_POINTS></PAGE>"
        L" <BLEND_ON_HIDE>\"|W1|\" \"|AUS|\" \"|odd|\"</BLEND_ON_HIDE></STRIP>"
        L"<STRIP NAME=\"TIMED\"><PAGE VORLAGE=\"P_T\"/><PAGE VORLAGE=\"P_T\"/></STRIP>"
        L"</TUTORIAL>");
    EXPECT_TRUE(log.contains(L"without GOAL")) << "an arrow missing an end is left out with a log line";
    EXPECT_TRUE(log.contains(L"NO_SUCH"));
    TutorialStrip* s = tutorials().findStrip(L"S");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->getPages().size(), 3u);
    EXPECT_EQ(s->getPages()[0]->getName(), L"T1");
    EXPECT_EQ(s->getPages()[2]->getName(), L"OWN");
    TutorialPage* own = s->getPages()[2];
    EXPECT_TRUE(own->m_useTextId) << "USE_TEXTID read after TEXT decides";
    EXPECT_EQ(own->m_arrowDrawX, SDP_SCALE);
    EXPECT_EQ(own->m_arrowDrawY, SDP_REPEAT);
    ASSERT_EQ(own->getArrows().size(), 2u);
    EXPECT_EQ(own->getArrows()[0].m_start->m_window, L"W1");
    EXPECT_FLOAT_EQ(own->getArrows()[0].m_start->m_relative.y, 0.5f);
    EXPECT_EQ(s->m_windows.size(), 1u);
    EXPECT_EQ(s->m_blendOnHide.size(), 1u);

    // Never started and closed strips count as finished.
    EXPECT_TRUE(s->isFinished());
    EXPECT_EQ(tutorials().selectStrip(L"NONE"), nullptr);
    EXPECT_EQ(tutorials().selectStrip(L"S"), s);
    EXPECT_EQ(tutorials().selectStrip(L"NONE"), nullptr);
    EXPECT_EQ(tutorials().getCurrentStrip(), s);
    EXPECT_EQ(goalOf(L"W1"), L"AN");
    EXPECT_TRUE(s->getPages()[0]->isShown());
    s->nextPage();
    EXPECT_FALSE(s->getPages()[0]->isShown());
    EXPECT_TRUE(s->getPages()[1]->isShown());
    s->nextPage();
    s->nextPage();
    EXPECT_TRUE(s->isFinished());
    EXPECT_EQ(s->getPageIndex(), 3);
    EXPECT_EQ(goalOf(L"W1"), L"AUS");
    EXPECT_EQ(goalOf(L"BOX"), L"AUS");
    // A closed strip's next page is its first, without the strip's start.
    tutorials().closeCurrentStrip();
    EXPECT_EQ(tutorials().getCurrentStrip(), nullptr);
    s->nextPage();
    EXPECT_EQ(s->getPageIndex(), 0);
    EXPECT_EQ(goalOf(L"W1"), L"AUS");
    s->close();

    // MAX_TIME_SHOWN moves the strip on with the real frame time; the template page never moves.
    TutorialStrip* timed = tutorials().selectStrip(L"TIMED");
    ASSERT_NE(timed, nullptr);
    double dt = 2.9;
    tutorials().update(dt);
    EXPECT_EQ(timed->getPageIndex(), 0);
    dt = 0.2;
    tutorials().update(dt);
    EXPECT_EQ(timed->getPageIndex(), 1);
    dt = 3.5;
    tutorials().update(dt);
    EXPECT_TRUE(timed->isFinished());
    TutorialPage* templ = tutorials().findPageTemplate(L"P_T");
    templ->setShown(true);
    dt = 10.0;
    templ->update(dt);
    templ->setShown(false);
}

TEST_F(TutorialTest, TextBoxGoesWhereTheArrowsLeaveRoom) {
    addBoxAndTarget();
    struct Case {
        const wchar_t* arrows;
        const wchar_t* expected;
    };
    const Case cases[] = {
        // The target lies in the top-left cell: the top row is taken.
        {L"<TUT_POINTS><START OFFSET=\"500 500\"/><GOAL GUIWINDOW=\"TOP_LEFT\"/></TUT_POINTS>", L"UNTEN"},
        {L"", L"OBEN"},
        // A goal window that does not exist marks no cell.
        {L"<TUT_POINTS><START OFFSET=\"500 500\"/><GOAL GUIWINDOW=\"GONE\"/></TUT_POINTS>", L"OBEN"},
        // A point without window marks SIZE at OFFSET: the bottom-right cell.
        {L"<TUT_POINTS><START/><GOAL OFFSET=\"900 700\" SIZE=\"20\"/></TUT_POINTS>", L"OBEN"},
    };
    for (const Case& c : cases) {
        tutorials().clear();
        loadTutorial(std::wstring(L"<TUTORIAL><STRIP NAME=\"S\"><PAGE GUIWINDOW=\"BOX\" BLENDSPEED=\"0\">"
                                  L"<ANIMGOALS MODE=\"1\"><ANIMGOAL GOALNAME=\"OBEN\">\"|111|\"</ANIMGOAL>"
                                  L"<ANIMGOAL GOALNAME=\"UNTEN\">\"|111000000|\"</ANIMGOAL></ANIMGOALS>") +
                     c.arrows + L"</PAGE></STRIP></TUTORIAL>");
        ASSERT_NE(tutorials().selectStrip(L"S"), nullptr);
        EXPECT_EQ(goalOf(L"BOX"), c.expected) << std::wstring(c.arrows).size();
        tutorials().closeCurrentStrip();
    }
    TutGoalChoice rows{L"X", {0b111, 0b111000000}};
    EXPECT_TRUE(rows.matches(0b000010000));
    EXPECT_TRUE(rows.matches(0b000000001));
    EXPECT_FALSE(rows.matches(0b100000001));
}

namespace {

// Effects, fonts and texts as the game has them, so the screens draw their captions.
class TutorialDrawing : public TutorialTest {
protected:
    void SetUp() override {
        controltest::prepare();
        TutorialTest::SetUp();
        guiQualityStencil() = false;
    }

    testsupport::Image drawFrame() {
        IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        GUISystem::getInstance()->draw();
        device->EndScene();
        return testsupport::readBackBuffer(device);
    }

    static void frame(double dt) {
        GUISystem::getInstance()->update(dt);
        menus().update(dt);
        tutorials().update(dt);
    }
};

bool isArrowYellow(uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 170 && g > 120 && b < 110 && r > b + 80;
}

} // namespace

TEST_F(TutorialDrawing, ShippedStripStepsPageByPageWithItsArrowBetweenTwoWindows) {
    XMLNode menuFile;
    ASSERT_TRUE(menuFile.load(L"data\\GUI\\showcase.mnu"));
    menus().load(menuFile);
    XMLNode tutorialFile;
    ASSERT_TRUE(tutorialFile.load(L"data\\tutorial.tut"));
    LogCapture log;
    tutorials().load(tutorialFile);
    EXPECT_FALSE(log.contains(L"Tutorial")) << std::string(log.text().begin(), log.text().end());
    // The pointer rests in a corner, away from the buttons.
    MouseState corner = guitest::mouseAt(2, 2);
    GUISystem::getInstance()->onMouseMove(corner, ACHSE_X);
    Keys keys;
    keys.press(DIK_RETURN);
    frame(1.0);
    ASSERT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU"));
    const testsupport::Image plain = drawFrame();

    TutorialStrip* strip = tutorials().selectStrip(L"HAUPTMENU");
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->getPages().size(), 2u);
    frame(1.0);
    EXPECT_EQ(goalOf(L"TUT_BOX"), L"AN_OBEN");
    const testsupport::Image first = drawFrame();
    first.savePng("tutorial_page1.png");

    const FRECT box = GUISystem::getInstance()->findWindow(L"TUT_BOX")->getRect();
    const FRECT options = GUISystem::getInstance()->findWindow(L"HM_Optionen")->getRect();
    const FRECT panel = GUISystem::getInstance()->findWindow(L"MS_MAIN")->getRect();
    const int cx = int((options.left + options.right) / 2.0f);
    // The arrow runs straight down from the box's bottom to the button's top.
    const int top = int(box.bottom) + 4;
    const int bottom = int(options.top) - 4;
    for (int y : {top + 30, (top + bottom) / 2, bottom - 60})
        EXPECT_TRUE(isArrowYellow(first.at(cx, y)))
            << "arrow at " << cx << "," << y << ": " << testsupport::hex(first.at(cx, y));
    // Beside the arrow the main screen is darkened to 40 %; the button shows through.
    const int px = int(panel.left) + 20;
    const int py = int(panel.bottom) - 20;
    const uint32_t before = plain.at(px, py);
    const uint32_t after = first.at(px, py);
    for (int shift : {0, 8, 16}) {
        const int b = int((before >> shift) & 0xFF), a = int((after >> shift) & 0xFF);
        EXPECT_NEAR(a, b * 0.4, 3.0) << "channel " << shift;
    }
    const int bx = int(options.left) + 10, by = int(options.bottom) - 10;
    EXPECT_PIXEL_NEAR(first, bx, by, plain.at(bx, by), 3);

    // The second page points at the quit button, with the box in the same place.
    strip->nextPage();
    frame(1.0);
    const testsupport::Image second = drawFrame();
    second.savePng("tutorial_page2.png");
    const FRECT quit = GUISystem::getInstance()->findWindow(L"H_Exit")->getRect();
    const int qx = int((quit.left + quit.right) / 2.0f);
    // It slides back and forth along its way by a tenth of its length.
    EXPECT_TRUE(isArrowYellow(second.at(qx, (top + int(quit.top)) / 2)));

    // After the last page the box leaves and the screen is as before.
    strip->nextPage();
    EXPECT_TRUE(strip->isFinished());
    frame(1.0);
    const testsupport::Image done = drawFrame();
    EXPECT_TRUE(testsupport::imagesNear(done, plain, 3, "tutorial_after"));
}

// A goal in the top row sends the box to the bottom of the screen; the
// arrow out of the box then leaves it from its top edge, towards the goal,
// and no stroke of it lies on the box's text.
TEST_F(TutorialDrawing, ArrowOutOfABoxAtTheBottomLeavesFromItsTop) {
    XMLNode menuFile;
    ASSERT_TRUE(menuFile.load(L"data\\GUI\\showcase.mnu"));
    menus().load(menuFile);
    XMLNode tutorialFile;
    ASSERT_TRUE(tutorialFile.load(L"data\\tutorial.tut"));
    tutorials().load(tutorialFile);
    MouseState corner = guitest::mouseAt(2, 2);
    GUISystem::getInstance()->onMouseMove(corner, ACHSE_X);
    Keys keys;
    keys.press(DIK_RETURN);
    frame(1.0);
    guitest::addRoot(screenXml(L"HIGH_TARGET", 150, 40, 90, 60));
    loadTutorial(L"<TUTORIAL><STRIP NAME=\"UP\"><PAGE NAME=\"P\" VORLAGE=\"TUT_SEITE\" TEXT=\"Karten ablegen\""
                 L" USE_TEXTID=\"0\"><TUT_POINTS><START VORLAGE=\"AUS_DER_BOX\"/>"
                 L"<GOAL GUIWINDOW=\"HIGH_TARGET\" RELATIV=\"0.5 1\"/></TUT_POINTS></PAGE></STRIP></TUTORIAL>");
    TutorialStrip* strip = tutorials().selectStrip(L"UP");
    ASSERT_NE(strip, nullptr);
    frame(1.0);
    frame(1.0);
    ASSERT_EQ(goalOf(L"TUT_BOX"), L"AN_UNTEN");
    const testsupport::Image shown = drawFrame();
    shown.savePng("tutorial_box_below.png");
    // The same page without its arrow.
    TutorialPage* page = strip->getPages().front();
    ASSERT_EQ(page->getArrows().size(), 1u);
    page->getArrows()[0].m_goal->m_drawArrow = false;
    const testsupport::Image bare = drawFrame();
    page->getArrows()[0].m_goal->m_drawArrow = true;

    const FRECT box = GUISystem::getInstance()->findWindow(L"TUT_BOX")->getRect();
    const FRECT target = GUISystem::getInstance()->findWindow(L"HIGH_TARGET")->getRect();
    // Nothing of the arrow on the box.
    int marked = 0;
    for (int y = int(box.top) + 1; y < int(box.bottom) - 1; ++y)
        for (int x = int(box.left) + 1; x < int(box.right) - 1; ++x)
            if (!testsupport::near(shown.at(x, y), bare.at(x, y), 24))
                ++marked;
    EXPECT_EQ(marked, 0) << "pixels of the arrow on the box";
    // The arrow runs between the box's top and the target's bottom: just
    // above the box, and just below the target, on the line between them.
    const D3DXVECTOR2 from((box.left + box.right) / 2.0f, box.top - 4.0f);
    const D3DXVECTOR2 to((target.left + target.right) / 2.0f, target.bottom);
    for (float t : {0.1f, 0.5f, 0.85f}) {
        const int x = int(from.x + (to.x - from.x) * t), y = int(from.y + (to.y - from.y) * t);
        EXPECT_TRUE(isArrowYellow(shown.at(x, y)))
            << "arrow at " << x << "," << y << ": " << testsupport::hex(shown.at(x, y));
    }
    tutorials().closeCurrentStrip();
}
