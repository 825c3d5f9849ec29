// The tutorial manager: strips shown once per profile unless forced, the
// queue of requests while a strip is up, closing back to the screen before
// the tutorial menu, click-to-continue windows, and the user tutorials of a
// tutorial file (use modes, texts with arguments, point placements, a second
// load of the same file).

#include "TutorialTestSupport.h"

#include "gui/tutorial/TutorialPage.h"

using namespace Solitaire;
using namespace tutorialtest;

namespace {

const wchar_t* kUserFile =
    L"<TUTORIALS TUTORIAL_MENU=\"TUTORIALMENU\">"
    L"<NEXT_ON_CLICK>\"|WEITER|\" \"|BOX|\"</NEXT_ON_CLICK>"
    L"<USER_TUTORIAL NAME=\"SOLITAIRE_TEST\" STRIP=\"LEER\">"
    L" <TUTORIAL_PAGE NAME=\"P1\" PAGE=\"SEITE\" STAPEL_TYP=\"BASIS\" PFEIL_VORLAGE_START=\"VON\""
    L"   PFEIL_VORLAGE_GOAL=\"NACH\">"
    L"  <TEXT TEXT_ID=\"T_PLAIN\"/>"
    L"  <TEXT TEXT_ID=\"T_ARGS\"><TEXT_PART TEXT_ID=\"T_NAME\"/><TEXT_PART TEXT=\"Pik\"/></TEXT>"
    L"  <TEXT TEXT_ID=\"T_SHORT\" USE_MODE=\"SHORT\"/>"
    L"  <TEXT TEXT_ID=\"T_LONG\" USE_MODE=\"LONG\"/>"
    L"  <TEXT TEXT_ID=\"T_PLAIN\" USE_MODE=\"TYPO\"/>"
    L"  <TEXT TEXT_ID=\"T_ARGS\"><TEXT_PART TEXT=\"1\"/><TEXT_PART TEXT=\"2\"/><TEXT_PART TEXT=\"3\"/>"
    L"   <TEXT_PART TEXT=\"4\"/><TEXT_PART TEXT=\"5\"/></TEXT>"
    L" </TUTORIAL_PAGE>"
    L" <TUTORIAL_PAGE NAME=\"P2\" PAGE=\"SEITE\" USE_MODE=\"LONG\"><TEXT TEXT_ID=\"T_LONG\"/></TUTORIAL_PAGE>"
    L" <TUTORIAL_PAGE NAME=\"OHNE_SEITE\" PAGE=\"FEHLT\"><TEXT TEXT_ID=\"T_SHORT\"/></TUTORIAL_PAGE>"
    L"</USER_TUTORIAL>"
    L"<USER_TUTORIAL NAME=\"OHNE_STRIP\" STRIP=\"FEHLT\"><TUTORIAL_PAGE NAME=\"X\"/></USER_TUTORIAL>"
    L"<USER_COORDS STRIP=\"ZWEI\" PAGE=\"Z2\" POINT=\"ZIEL\"/>"
    L"</TUTORIALS>";

// A window of the GUI system built from text (held by the system).
Ostrel::GUIWindow* window(const std::wstring& name, const std::wstring& userId = L"") {
    Ostrel::XMLNode node = parse(L"<WINDOW NAME=\"" + name + L"\"" +
                                 (userId.empty() ? L"" : L" USER_ID=\"" + userId + L"\"") +
                                 L"><WINDOW_PARAMS/></WINDOW>");
    Ostrel::GUIWindow* w = Ostrel::GUISystem::getInstance()->createWindow(node);
    Ostrel::GUISystem::getInstance()->addRoot(w);
    return w;
}

class TutorialManagerTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        loadUserTutorials(kUserFile);
    }
};

} // namespace

TEST(TutorialUseMode, WordsGiveTheMask) {
    const struct {
        const wchar_t* text;
        int32_t mask;
    } cases[] = {{L"SHORT", 1}, {L"LONG", 2},     {L"SHORT LONG", 3},    {L"LONG ALL", -1},
                 {L"ALL", -1},  {L"TYPO", 0},     {L"ALL SHORT", 0},     {L"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(parseUseMode(c.text), c.mask) << "USE_MODE \"" << std::string(c.text, c.text + wcslen(c.text)) << "\"";
}

TEST_F(TutorialManagerTest, ShownOncePerProfileQueuedWhileAnotherShowsAndForcedNeverMarked) {
    Signals signals;
    menus().activateMenu(L"HAUPTMENU", 0.0);
    const D3DXVECTOR2 none(0.0f, 0.0f);

    ASSERT_TRUE(tutorials().showTutorial(L"HAUPTMENU", false, false, none));
    EXPECT_TRUE(tutorials().isShown());
    EXPECT_EQ(currentStrip(), L"HAUPTMENU");
    EXPECT_EQ(registry().getCurrentStrip(), tutorials().getCurrentStrip());
    EXPECT_EQ(currentMenu(), L"TUTORIALMENU");
    EXPECT_EQ(signals.shown, 1);
    EXPECT_TRUE(profil->hasSeenTutorial(L"HAUPTMENU"));

    // While it shows: new requests wait; a seen strip is refused unless forced.
    EXPECT_TRUE(tutorials().showTutorial(L"OPTIONENMENU", false, false, none));
    EXPECT_FALSE(tutorials().showTutorial(L"HAUPTMENU", false, false, none));
    EXPECT_TRUE(tutorials().showTutorial(L"ZWEI", false, false, none));
    EXPECT_TRUE(tutorials().showTutorial(L"HAUPTMENU", true, false, none));
    ASSERT_EQ(tutorials().getQueue().size(), 3u);
    EXPECT_EQ(signals.shown, 1);

    // The profile sees ZWEI elsewhere meanwhile: that request is dropped on the way.
    profil->markTutorialSeen(L"ZWEI");
    tutorials().closeTutorial();
    EXPECT_EQ(currentStrip(), L"OPTIONENMENU");
    EXPECT_TRUE(profil->hasSeenTutorial(L"OPTIONENMENU"));
    tutorials().closeTutorial();
    EXPECT_EQ(currentStrip(), L"HAUPTMENU") << "the forced request is shown again";
    EXPECT_TRUE(tutorials().getQueue().empty());
    EXPECT_EQ(signals.shown, 3);
    EXPECT_EQ(signals.closed, 0);

    tutorials().closeTutorial();
    EXPECT_FALSE(tutorials().isShown());
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");
    EXPECT_EQ(signals.closed, 1);
}

TEST_F(TutorialManagerTest, MissingStripsAndMissingProfiles) {
    Signals signals;
    const D3DXVECTOR2 none(0.0f, 0.0f);
    // A strip the registry lacks: false; a plain request marks the name seen, a forced one not.
    EXPECT_FALSE(tutorials().showTutorial(L"GIBT_ES_NICHT", true, false, none));
    EXPECT_FALSE(profil->hasSeenTutorial(L"GIBT_ES_NICHT"));
    EXPECT_FALSE(tutorials().showTutorial(L"GIBT_ES_NICHT", false, false, none));
    EXPECT_TRUE(profil->hasSeenTutorial(L"GIBT_ES_NICHT"));
    EXPECT_FALSE(tutorials().isShown());
    EXPECT_TRUE(tutorials().getQueue().empty());

    // A profile that shows no tutorials gets none unless forced.
    profil->setShowTutorials(false);
    EXPECT_FALSE(tutorials().showTutorial(L"OPTIONENMENU", false, false, none));
    EXPECT_TRUE(tutorials().showTutorial(L"OPTIONENMENU", true, false, none));
    tutorials().closeTutorial();

    // Without any profile nothing is shown; the override stands in for the active one.
    ProfilManager::instance()->setActiveProfil(nullptr);
    EXPECT_EQ(tutorials().getProfil(), nullptr);
    EXPECT_FALSE(tutorials().showTutorial(L"HAUPTMENU", true, false, none));
    auto* creating = new Profil(std::wstring(L"Neu"));
    tutorials().setProfilOverride(creating);
    EXPECT_EQ(tutorials().getProfil(), creating);
    EXPECT_TRUE(tutorials().showTutorial(L"HAUPTMENU", false, false, none));
    EXPECT_TRUE(creating->hasSeenTutorial(L"HAUPTMENU"));
    EXPECT_FALSE(profil->hasSeenTutorial(L"HAUPTMENU"));
    tutorials().setProfilOverride(nullptr);
    EXPECT_EQ(creating->getRefCount(), 1u) << "the override's reference is given back";
    creating->release();
}

// The game shows a screen's strip when its menu opens; closing a strip goes
// back to the screen before the tutorial menu, which may show its own strip.
class MenuStrips : public sigslot::has_slots {
public:
    MenuStrips() { menus().sigMenuChanged.connect(this, &MenuStrips::onMenu); }
    void onMenu(Ostrel::GUIMenuN& menu, Ostrel::GUIMenuN*) {
        if (menu.getName() != L"TUTORIALMENU")
            tutorials().showTutorial(menu.getName(), false);
    }
};

TEST_F(TutorialManagerTest, ClosingReturnsToTheScreenBeforeTheTutorialMenu) {
    Signals signals;
    menus().activateMenu(L"INGAMEMENU", 0.0);
    ASSERT_TRUE(tutorials().showTutorial(L"ZWEI", false));
    EXPECT_EQ(currentMenu(), L"TUTORIALMENU");
    tutorials().closeTutorial();
    EXPECT_EQ(currentMenu(), L"INGAMEMENU");
    EXPECT_EQ(signals.closed, 1);

    // The main screen's strip is unseen: going back there shows it, so no closed signal yet.
    profil->resetTutorials();
    menus().activateMenu(L"HAUPTMENU", 0.0);
    MenuStrips screens;
    ASSERT_TRUE(tutorials().showTutorial(L"ZWEI", true));
    EXPECT_EQ(currentMenu(), L"TUTORIALMENU");
    tutorials().closeTutorial();
    EXPECT_EQ(currentStrip(), L"HAUPTMENU");
    EXPECT_EQ(currentMenu(), L"TUTORIALMENU");
    EXPECT_EQ(signals.closed, 1);
    // Its close goes back to the main screen, whose strip is seen by now.
    tutorials().closeTutorial();
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");
    EXPECT_FALSE(tutorials().isShown());
    EXPECT_EQ(signals.closed, 2);
}

TEST_F(TutorialManagerTest, ClickToContinueWindowsStepTheStripAndCloseItAfterTheLastPage) {
    Signals signals;
    Ostrel::GUIWindow* next = window(L"T_BUTTON", L"WEITER");
    Ostrel::GUIWindow* other = window(L"ANDERS");
    menus().activateMenu(L"HAUPTMENU", 0.0);
    // Listed, but nothing shown: consumed, nothing else.
    EXPECT_TRUE(tutorials().handleClick(*next));
    EXPECT_FALSE(tutorials().handleClick(*other));
    EXPECT_EQ(signals.closed, 0);

    ASSERT_TRUE(tutorials().showTutorial(L"ZWEI", false));
    Ostrel::TutorialStrip* strip = tutorials().getCurrentStrip();
    EXPECT_EQ(strip->getPageIndex(), 0);
    EXPECT_FALSE(tutorials().handleClick(*other));
    EXPECT_EQ(strip->getPageIndex(), 0);
    EXPECT_TRUE(tutorials().handleClick(*next));
    EXPECT_EQ(strip->getPageIndex(), 1);
    EXPECT_TRUE(tutorials().isShown());
    EXPECT_TRUE(tutorials().handleClick(*next));
    EXPECT_FALSE(tutorials().isShown());
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");
    EXPECT_EQ(signals.closed, 1);

    // A profile that switched tutorials off closes an unfinished strip at the next click.
    ASSERT_TRUE(tutorials().showTutorial(L"ZWEI", true));
    profil->setShowTutorials(false);
    EXPECT_TRUE(tutorials().handleClick(*next));
    EXPECT_FALSE(tutorials().isShown());
}

// A page that moves its strip on by its own clock can end the strip with no
// click: the manager closes it at the next look, as a click on the last
// page would, so the screen under it takes input again. A strip without
// pages (a frame the game closes itself) is never taken for run out.
TEST_F(TutorialManagerTest, AStripThatRunsOutByItsClockClosesWithoutAClick) {
    Ostrel::XMLNode more = parse(L"<TUTORIAL><STRIP NAME=\"UHR\"><PAGE NAME=\"U1\" VORLAGE=\"SEITE\"/>"
                                 L"<PAGE NAME=\"U2\" VORLAGE=\"SEITE\" MAX_TIME_SHOWN=\"2\"/></STRIP>"
                                 L"<STRIP NAME=\"RAHMEN\">\"|BOX|\"</STRIP></TUTORIAL>");
    registry().load(more);
    Signals signals;
    Ostrel::GUIWindow* next = window(L"T_BUTTON", L"WEITER");
    menus().activateMenu(L"HAUPTMENU", 0.0);
    ASSERT_TRUE(tutorials().showTutorial(L"UHR", false));
    EXPECT_TRUE(tutorials().handleClick(*next));
    ASSERT_EQ(tutorials().getCurrentStrip()->getPageIndex(), 1);

    double step = 1.0;
    registry().update(step);
    tutorials().closeIfRunOut();
    EXPECT_TRUE(tutorials().isShown()) << "the last page still shows";
    EXPECT_EQ(currentMenu(), L"TUTORIALMENU");
    step = 1.5;
    registry().update(step);
    tutorials().closeIfRunOut();
    EXPECT_FALSE(tutorials().isShown());
    EXPECT_EQ(currentMenu(), L"HAUPTMENU");
    EXPECT_EQ(signals.closed, 1);

    ASSERT_TRUE(tutorials().showTutorial(L"RAHMEN", true));
    registry().update(step);
    tutorials().closeIfRunOut();
    EXPECT_TRUE(tutorials().isShown());
    EXPECT_EQ(currentStrip(), L"RAHMEN");
    tutorials().closeTutorial();
}

TEST_F(TutorialManagerTest, PointPlacementPinsTheNamedArrowPoint) {
    ASSERT_TRUE(tutorials().showTutorial(L"ZWEI", true, true, D3DXVECTOR2(300.0f, 200.0f)));
    Ostrel::TutPoint* goal = registry().findStrip(L"ZWEI")->getPages()[1]->findArrowPoint(L"ZIEL");
    ASSERT_NE(goal, nullptr);
    EXPECT_FLOAT_EQ(goal->m_offset.x, 300.0f);
    EXPECT_FLOAT_EQ(goal->m_offset.y, 200.0f);
    tutorials().closeTutorial();
    // Without the point flag the placement is left alone.
    ASSERT_TRUE(tutorials().showTutorial(L"ZWEI", true, false, D3DXVECTOR2(5.0f, 5.0f)));
    EXPECT_FLOAT_EQ(goal->m_offset.x, 300.0f);
}

TEST_F(TutorialManagerTest, UserTutorialStripTextsAndModes) {
    ASSERT_EQ(tutorials().getUserTutorials().size(), 2u);
    EXPECT_EQ(tutorials().getTutorialMenuName(), L"TUTORIALMENU");
    Ostrel::TutorialStrip* strip = registry().findStrip(L"SOLITAIRE_TEST");
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->getPages().size(), 2u) << "a page without its page template adds no tutorial page";
    EXPECT_EQ(strip->getPages()[0]->getName(), L"P1");
    EXPECT_EQ(registry().findStrip(L"OHNE_STRIP"), nullptr);
    EXPECT_TRUE(tutorials().getUserTutorials()[1]->m_pages.empty());

    // Pages separated by an empty line; a misspelled mode and five parts give nothing.
    EXPECT_EQ(tutorials().getTutorialText(L"SOLITAIRE_TEST", true),
              L"Einfach\nKaro und Pik\nlang\n\nlang\n\nkurz\n\n");
    EXPECT_EQ(tutorials().getTutorialText(L"SOLITAIRE_TEST", false), L"Einfach\nKaro und Pik\nkurz\n\nkurz\n\n");
    EXPECT_EQ(tutorials().getTutorialText(L"NIEMAND", true), L"");

    // The shown page asks for its text: every entry in long mode, empty ones as empty lines.
    std::wstring text = L"vorher";
    bool useKey = true;
    strip->getPages()[0]->sigTextRequest.emit(*strip->getPages()[0], L"KEY", text, useKey);
    EXPECT_EQ(text, L"Einfach\nKaro und Pik\n\nlang\n\n\n");
    EXPECT_FALSE(useKey);
}

TEST_F(TutorialManagerTest, LoadingTheSameFileTwiceAppendsOnlyNamesAndPlacements) {
    ASSERT_EQ(tutorials().getClickNames().size(), 2u);
    ASSERT_EQ(tutorials().getUserCoords().size(), 1u);
    const size_t strips = registry().getStrips().size();
    loadUserTutorials(kUserFile);
    // OHNE_STRIP made no strip, so it is built again; SOLITAIRE_TEST is not.
    EXPECT_EQ(tutorials().getUserTutorials().size(), 3u);
    EXPECT_EQ(tutorials().getUserTutorials()[2]->getName(), L"OHNE_STRIP");
    EXPECT_EQ(registry().getStrips().size(), strips);
    EXPECT_EQ(tutorials().getClickNames().size(), 4u);
    EXPECT_EQ(tutorials().getUserCoords().size(), 2u);
    // A file without TUTORIAL_MENU keeps the menu name.
    loadUserTutorials(L"<TUTORIALS/>");
    EXPECT_EQ(tutorials().getTutorialMenuName(), L"TUTORIALMENU");
}
