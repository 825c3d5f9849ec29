// Scripted tutorials on a dealt Klondike table: the pages' enabled lists
// decide which cards and piles react to the player's moves, right and wrong
// moves and buttons step to the pages the file names, buttons are refused
// where a page says so, the strip is asked for after the page's delay and its
// arrows follow cards, piles and windows. Also the user tutorials' arrows at
// the piles of a pile type.

#include "TutorialTestSupport.h"

#include "cards/rules/RuleRandom.h"
#include "core/Logger.h"
#include "gui/tutorial/TutorialPage.h"
#include "tests/support/ShippedArchive.h"

using namespace Solitaire;
using namespace tutorialtest;

namespace {

ExtendedTutorialList& scripted() {
    return *ExtendedTutorialList::instance();
}
Kartenmanager& rules() {
    return Kartenmanager::instance();
}

// Table points map to the screen 1000 to the right, as the game's camera would move them.
class Camera : public sigslot::has_slots {
public:
    Camera() { tutorials().sigMapPoint.connect(this, &Camera::onMap); }
    void onMap(D3DXVECTOR2& p) { p.x += 1000.0f; }
};

Ostrel::GUIWindow* addWindow(const std::wstring& name, float x, float y, float w, float h) {
    Ostrel::XMLNode node = parse(L"<WINDOW NAME=\"" + name + L"\"><WINDOW_PARAMS><GUIRECT><POS_TL X_OFF=\"" +
                                 std::to_wstring(x) + L"\" Y_OFF=\"" + std::to_wstring(y) + L"\"/><SIZE X_OFF=\"" +
                                 std::to_wstring(w) + L"\" Y_OFF=\"" + std::to_wstring(h) +
                                 L"\"/></GUIRECT></WINDOW_PARAMS></WINDOW>");
    Ostrel::GUIWindow* window = Ostrel::GUISystem::getInstance()->createWindow(node);
    Ostrel::GUISystem::getInstance()->addRoot(window);
    window->updateLayout();
    return window;
}

std::vector<std::wstring> names(const std::vector<std::wstring>& list) {
    return list;
}

class ExtendedTutorialTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        ASSERT_TRUE(archive.ok());
        loadUserTutorials(L"<T TUTORIAL_MENU=\"TUTORIALMENU\"/>");
        Ostrel::XMLNode definition;
        ASSERT_TRUE(definition.load(L"data\\Spiele\\Klondike1.dat"));
        rules().loadGameDefinition(definition);
        // The first seed whose opening offers a move between tableau piles or onto a foundation.
        for (int seed = 1; seed < 100 && !move.card; ++seed) {
            resetRuleRandomStandIn();
            rules().startGame(std::to_wstring(seed), true, {}, {}, 0.0f);
            rules().update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
            for (const MoveHint& h : rules().getHints())
                if (h.move && h.card && h.target && h.source->getName().find(L"TABLEAU") != std::wstring::npos) {
                    move = h;
                    break;
                }
        }
        ASSERT_NE(move.card, nullptr);
        // Another face-up tableau card and a tableau pile that is neither end of the move.
        for (Kartenstapel* p : rules().getPiles()) {
            if (p->getName().find(L"TABLEAU") == std::wstring::npos || p == move.source || p == move.target)
                continue;
            if (!otherPile)
                otherPile = p;
            if (!otherCard && !p->getCards().empty() && p->getCards().back()->isVisible())
                otherCard = p->getCards().back();
        }
        ASSERT_NE(otherCard, nullptr);
        ASSERT_NE(otherPile, nullptr);
    }
    void TearDown() override {
        TutorialTest::TearDown();
        resetRuleRandomStandIn();
    }

    // Start: only the card of the move and its target react; the refused
    // button I_Undo; arrows at both and at the window I_Undo.
    // Falsch: no strip; the button T_NOCHMAL goes back to the start.
    // Gut: any unlisted object ends the tutorial and frees every card and pile.
    std::wstring tutorialText() const {
        const std::wstring card = move.card->getTutorialName();
        const std::wstring target = move.target->getTutorialName();
        return L"<EXT>"
               L"<EXTENDED_TUTORIAL NAME=\"EXT_TEST\" START_PAGE=\"START\">"
               L" <STOP_CANCEL_TUTORIALS>\"|HAUPTMENU|\" \"|SOLITAIRE_NIE|\"</STOP_CANCEL_TUTORIALS>"
               L" <EXTENDED_TUTORIALPAGE NAME=\"START\" SHOW_TIMER=\"2\" STRIP_VORLAGE=\"LEER\" CLEAR_CARDS=\"1\""
               L"   CLEAR_STAPEL=\"1\">"
               L"  <CARD_TO_ADD>\"|" + card + L"|\"</CARD_TO_ADD>"
               L"  <CARD_TO_REMOVE>\"|" + card + L"|\"</CARD_TO_REMOVE>"
               L"  <STAPEL_TO_ADD>\"|" + target + L"|\"</STAPEL_TO_ADD>"
               L"  <DO_NOT_CLICK_BUTTONS>\"|I_Undo|\"</DO_NOT_CLICK_BUTTONS>"
               L"  <NEXT KARTE=\"" + card + L"\" NEXT=\"GUT\"/>"
               L"  <NEXT_FAIL KARTE=\"" + card + L"\" NEXT=\"FALSCH\"/>"
               L"  <NEXT KARTE=\"OHNE_ZIEL\"/>"
               L"  <TUTORIAL_PAGE PAGE_VORLAGE=\"SEITE\" TEXT_ID=\"T_PLAIN\" PFEIL_VORLAGE_START=\"VON\""
               L"    PFEIL_VORLAGE_END=\"NACH\">"
               L"   <PFEIL_KO>\"|" + card + L"|\" \"|" + target + L"|\"</PFEIL_KO><GUI>\"|I_Undo|\" \"|FEHLT|\"</GUI>"
               L"  </TUTORIAL_PAGE>"
               L" </EXTENDED_TUTORIALPAGE>"
               L" <EXTENDED_TUTORIALPAGE NAME=\"GUT\" END_ON_NF=\"0\"/>"
               L" <EXTENDED_TUTORIALPAGE NAME=\"FALSCH\" SHOW_TIMER=\"0\" STRIP_VORLAGE=\"LEER\">"
               L"  <NEXT_GUI GUI=\"T_NOCHMAL\" NEXT=\"START\"/>"
               L" </EXTENDED_TUTORIALPAGE>"
               L" <EXTENDED_TUTORIALPAGE NAME=\"GUT\" END_ON_NF=\"1\" CLEAR_CARDS_POST=\"1\" CLEAR_STAPEL_POST=\"1\">"
               L"  <NEXT KARTE=\"STAPEL_VORRAT\" NEXT=\"GIBT_ES_NICHT\"/>"
               L" </EXTENDED_TUTORIALPAGE>"
               L"</EXTENDED_TUTORIAL>"
               L"<EXTENDED_TUTORIAL NAME=\"OHNE_START\" START_PAGE=\"X\"/>"
               L"</EXT>";
    }
    void loadTutorial() {
        Ostrel::XMLNode root = parse(tutorialText());
        scripted().load(root);
    }
    std::wstring page() const {
        const ExtendedTutorial* t = scripted().getRunning();
        const ExtendedTutorialPage* p = t ? t->getCurrentPage() : nullptr;
        return p ? p->getName() : L"<none>";
    }

    testsupport::ShippedArchive archive;
    MoveHint move;
    Karte* otherCard = nullptr;
    Kartenstapel* otherPile = nullptr;
};

} // namespace

TEST_F(ExtendedTutorialTest, PlayedThroughByMovesOnADealtTable) {
    addWindow(L"I_Undo", 100, 50, 40, 20);
    Camera camera;
    loadTutorial();
    ASSERT_EQ(scripted().getTutorials().size(), 2u);
    tutorials().showTutorial(L"HAUPTMENU", false);
    ASSERT_EQ(currentStrip(), L"HAUPTMENU");

    ASSERT_TRUE(scripted().start(L"EXT_TEST"));
    EXPECT_TRUE(scripted().isRunning());
    EXPECT_EQ(page(), L"START");
    // The cancelled screen strip is marked seen and closed.
    EXPECT_TRUE(profil->hasSeenTutorial(L"HAUPTMENU"));
    EXPECT_TRUE(profil->hasSeenTutorial(L"EXT_TEST"));
    EXPECT_FALSE(tutorials().isShown());
    // Removal runs before adding: the card listed both ways is enabled.
    EXPECT_EQ(rules().getEnabledCards(), names({move.card->getTutorialName()}));
    EXPECT_EQ(rules().getEnabledPiles(), names({move.target->getTutorialName()}));

    // Only the allowed card reacts, and only toward the allowed pile.
    EXPECT_FALSE(scripted().isButtonAllowed(L"I_Undo"));
    EXPECT_TRUE(scripted().isButtonAllowed(L"I_Shuffle"));
    EXPECT_FALSE(rules().moveCards(otherCard, move.target, move.target->getCards().empty()
                                                               ? nullptr
                                                               : move.target->getCards().back()));
    EXPECT_TRUE(scripted().onCardEvent(otherCard->getTutorialName(), false));
    EXPECT_EQ(page(), L"START") << "END_ON_NF_FAIL 0 ignores unlisted objects";
    const bool wrong = rules().moveCards(move.card, otherPile, nullptr);
    EXPECT_FALSE(wrong);
    EXPECT_TRUE(scripted().onCardEvent(move.card->getTutorialName(), wrong));
    EXPECT_EQ(page(), L"FALSCH");
    EXPECT_TRUE(scripted().isButtonAllowed(L"I_Undo")) << "the refusal ends with its page";
    EXPECT_EQ(rules().getEnabledCards(), names({move.card->getTutorialName()})) << "no POST changes on START";

    // A button not in NEXT_GUI changes nothing; T_NOCHMAL returns to the start.
    EXPECT_TRUE(scripted().onButtonClicked(L"I_Shuffle"));
    EXPECT_EQ(page(), L"FALSCH");
    EXPECT_TRUE(scripted().onButtonClicked(L"T_NOCHMAL"));
    EXPECT_EQ(page(), L"START");

    // The right move: the card goes onto its target and the later "GUT" page follows.
    const bool right = rules().moveCards(move.card, move.target, move.targetCard);
    ASSERT_TRUE(right);
    EXPECT_EQ(move.card->getOwnerPile(), move.target);
    EXPECT_TRUE(scripted().onCardEvent(move.card->getTutorialName(), right));
    EXPECT_EQ(page(), L"GUT");

    // An unlisted object ends it there (END_ON_NF 1), with the page's POST changes.
    EXPECT_FALSE(scripted().onCardEvent(otherCard->getTutorialName(), true));
    EXPECT_EQ(page(), L"<none>");
    EXPECT_TRUE(scripted().isRunning()) << "the last started tutorial stays set";
    EXPECT_TRUE(rules().getEnabledCards().empty());
    EXPECT_TRUE(rules().getEnabledPiles().empty());
    EXPECT_FALSE(scripted().onButtonClicked(L"T_NOCHMAL"));
    EXPECT_TRUE(scripted().isButtonAllowed(L"I_Undo"));
    // Seen now: no second start for this profile.
    EXPECT_FALSE(scripted().start(L"EXT_TEST"));
    EXPECT_FALSE(scripted().isRunning());
}

TEST_F(ExtendedTutorialTest, TheStripFollowsTheDelayAndItsArrowsTheObjects) {
    Ostrel::GUIWindow* undo = addWindow(L"I_Undo", 100, 50, 40, 20);
    Camera camera;
    loadTutorial();
    ASSERT_TRUE(scripted().start(L"EXT_TEST"));
    ExtendedTutorialPage* start = scripted().getRunning()->getCurrentPage();
    ASSERT_NE(start->getStrip(), nullptr);
    EXPECT_EQ(registry().findStrip(L"START"), start->getStrip());
    ASSERT_EQ(start->getEntries().size(), 1u);
    Ostrel::TutorialPage* tutPage = start->getEntries()[0].m_tutorialPage;
    ASSERT_NE(tutPage, nullptr);

    // Two seconds of game time, then the strip is asked for, forced.
    scripted().update(1.5f);
    EXPECT_FALSE(tutorials().isShown());
    EXPECT_TRUE(tutPage->getArrows().empty());
    scripted().update(0.5f);
    EXPECT_EQ(currentStrip(), L"START");
    EXPECT_FALSE(profil->hasSeenTutorial(L"START")) << "forced requests are not marked";

    // Arrows: the pile first, then the card (table points through the camera), then the window's centre.
    const std::vector<Ostrel::TutArrow>& arrows = tutPage->getArrows();
    ASSERT_EQ(arrows.size(), 3u);
    const D3DXVECTOR2 anchor = move.target->getAnchorPosition();
    EXPECT_FLOAT_EQ(arrows[0].m_goal->m_offset.x, anchor.x + 1000.0f);
    EXPECT_FLOAT_EQ(arrows[0].m_goal->m_offset.y, anchor.y);
    EXPECT_FLOAT_EQ(arrows[1].m_goal->m_offset.x, move.card->getPosition(true).x + 1000.0f);
    EXPECT_FLOAT_EQ(arrows[2].m_goal->m_offset.x, 120.0f);
    EXPECT_FLOAT_EQ(arrows[2].m_goal->m_offset.y, 60.0f);
    EXPECT_FLOAT_EQ(arrows[2].m_start->m_offset.x, 10.0f) << "the start is a copy of its template";

    // They follow every frame.
    undo->getGUIRect().getPosParams().m_off.x = 300.0f;
    undo->updateLayout();
    scripted().update(0.016f);
    ASSERT_EQ(tutPage->getArrows().size(), 3u);
    EXPECT_FLOAT_EQ(tutPage->getArrows()[2].m_goal->m_offset.x, 320.0f);

    // The page supplies its text; other pages' requests are left alone.
    std::wstring text;
    bool useKey = true;
    tutPage->sigTextRequest.emit(*tutPage, L"KEY", text, useKey);
    EXPECT_EQ(text, L"Einfach");
    EXPECT_FALSE(useKey);

    // A page with delay 0 never asks for its strip.
    tutorials().closeTutorial();
    ASSERT_TRUE(rules().moveCards(move.card, otherPile, nullptr) == false);
    scripted().onCardEvent(move.card->getTutorialName(), false);
    ASSERT_EQ(page(), L"FALSCH");
    for (int i = 0; i < 5; ++i)
        scripted().update(1.0f);
    EXPECT_FALSE(tutorials().isShown());
}

TEST_F(ExtendedTutorialTest, StartsThatFailChangeNothing) {
    loadTutorial();
    EXPECT_FALSE(scripted().start(L"NIEMAND"));
    EXPECT_FALSE(scripted().isRunning());
    EXPECT_FALSE(scripted().start(L"OHNE_START")) << "its start page does not exist";
    EXPECT_FALSE(scripted().isRunning());
    EXPECT_TRUE(scripted().isButtonAllowed(L"I_Undo"));
    EXPECT_FALSE(scripted().onCardEvent(L"STAPEL_VORRAT", true));

    // A profile that has seen it: no start, and the cancelled names stay unmarked.
    profil->markTutorialSeen(L"EXT_TEST");
    EXPECT_FALSE(scripted().start(L"EXT_TEST"));
    EXPECT_FALSE(profil->hasSeenTutorial(L"HAUPTMENU"));
    EXPECT_TRUE(rules().getEnabledCards().empty());
    // Without a profile nothing starts.
    ProfilManager::instance()->setActiveProfil(nullptr);
    profil->resetTutorials();
    EXPECT_FALSE(scripted().start(L"EXT_TEST"));
}

TEST_F(ExtendedTutorialTest, UserTutorialArrowsPointAtEveryPileOfItsType) {
    Camera camera;
    loadUserTutorials(L"<T><USER_TUTORIAL NAME=\"SOLITAIRE_KLONDIKE\" STRIP=\"LEER\">"
                      L"<TUTORIAL_PAGE NAME=\"BASIS\" PAGE=\"SEITE\" STAPEL_TYP=\"BASIS\""
                      L"  PFEIL_VORLAGE_START=\"VON\" PFEIL_VORLAGE_GOAL=\"NACH\"/>"
                      L"<TUTORIAL_PAGE NAME=\"OHNE_TYP\" PAGE=\"SEITE\" PFEIL_VORLAGE_START=\"VON\""
                      L"  PFEIL_VORLAGE_GOAL=\"NACH\"/>"
                      L"</USER_TUTORIAL></T>");
    ASSERT_TRUE(tutorials().showTutorial(L"SOLITAIRE_KLONDIKE", false));
    Ostrel::TutorialStrip* strip = registry().findStrip(L"SOLITAIRE_KLONDIKE");
    ASSERT_EQ(strip->getPages().size(), 2u);
    const std::vector<Kartenstapel*> foundations = rules().findPilesByType(PILE_BASIS);
    ASSERT_EQ(foundations.size(), 4u);
    const std::vector<Ostrel::TutArrow>& arrows = strip->getPages()[0]->getArrows();
    ASSERT_EQ(arrows.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(arrows[i].m_goal->m_offset.x, foundations[i]->getAnchorPosition().x + 1000.0f);
    EXPECT_TRUE(strip->getPages()[1]->getArrows().empty());
    // Each click on a click-to-continue window places them again, not twice.
    loadUserTutorials(L"<T><NEXT_ON_CLICK>\"|WEITER|\"</NEXT_ON_CLICK></T>");
    Ostrel::GUIWindow* next = addWindow(L"WEITER", 0, 0, 10, 10);
    EXPECT_TRUE(tutorials().handleClick(*next));
    EXPECT_EQ(strip->getPages()[0]->getArrows().size(), 4u);
}
