// Loading game definitions: defaults, keys, templates, includes, the shipped
// games through the archive, and broken input.

#include "cards/rules/Kartenmanager.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"

#include <gtest/gtest.h>

#include <map>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

// The checks here are EXPECT, not ASSERT, because gtest's ASSERT macros need a function returning
// void. Text that fails to load is reported as a failure, and the test still goes on with whatever
// node it has.
XMLNode parse(const std::wstring& text) {
    XMLNode node;
    EXPECT_TRUE(node.load(text, 1));
    return node;
}

// An engine of its own per test, reading includes from an in-memory table.
struct Loader : ::testing::Test {
    // The file reader set in SetUp looks into `files` at the moment it is called, so a test fills
    // the table first and calls load() afterwards. Paths must match a key exactly, including upper
    // and lower case. An unknown path makes the reader return false, which is how the tests
    // imitate a file that cannot be read.
    Kartenmanager engine;
    std::map<std::wstring, std::wstring> files;
    void SetUp() override {
        engine.setFileReader([this](const std::wstring& path, XMLNode& into) {
            const auto it = files.find(path);
            return it != files.end() && into.load(it->second, 1);
        });
    }
    // The parsed document dies when this returns, so everything a test checks afterwards has to
    // live in the engine itself.
    void load(const std::wstring& text) {
        XMLNode doc = parse(text);
        engine.loadGameDefinition(doc);
    }
    Kartenstapel* pile(const std::wstring& name) { return engine.findPile(name); }
};

} // namespace

// The pile is built directly, without an engine or a definition, so these are the constructor's
// own values: what a pile keeps for each key its definition leaves out. Changing one changes the
// meaning of game files that rely on the default.
TEST(GameDefinitionDefaults, PileFields) {
    Kartenstapel p(4);
    EXPECT_EQ(p.getObjectIndex(), 4);
    EXPECT_EQ(p.m_position, D3DXVECTOR2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(p.m_scale, 1.0f);
    EXPECT_FLOAT_EQ(p.m_renderIndex, 0.5f);
    EXPECT_TRUE(p.m_drawPile);
    EXPECT_EQ(p.m_shading, 0);
    EXPECT_EQ(p.m_initVisible, 0);
    EXPECT_EQ(p.m_initHidden, 0);
    EXPECT_EQ(p.m_initColour, COLOUR_ALLES);
    EXPECT_EQ(p.m_initValue, VALUE_ALLES);
    EXPECT_FLOAT_EQ(p.m_wildcardChance, 0.0f);
    EXPECT_FLOAT_EQ(p.m_jokerChance, 0.0f);
    EXPECT_EQ(p.m_acceptColour, COLOUR_ALLES);
    EXPECT_EQ(p.m_acceptColourEmpty, COLOUR_ALLES);
    EXPECT_EQ(p.m_acceptValue, VALUE_ALLES);
    EXPECT_EQ(p.m_acceptValueEmpty, VALUE_ALLES);
    EXPECT_EQ(p.m_acceptMaxGroup, -1);
    EXPECT_EQ(p.m_acceptMinGroup, 0);
    EXPECT_TRUE(p.m_acceptCheck);
    EXPECT_EQ(p.m_goalKind, 0);
    EXPECT_FALSE(p.m_pairs);
    EXPECT_FALSE(p.m_wrap);
    EXPECT_EQ(p.m_wrapFrom, 0);
    EXPECT_EQ(p.m_wrapTo, 12);
    EXPECT_EQ(p.m_moveStapel, 1);
    EXPECT_TRUE(p.m_canMove);
    EXPECT_TRUE(p.m_moveCheck);
    EXPECT_EQ(p.m_moveColour, COLOUR_ALLES);
    EXPECT_EQ(p.m_moveValue, VALUE_ALLES);
    EXPECT_EQ(p.m_moveMaxSize, -1);
    EXPECT_FALSE(p.m_moveMaxFromEmptyLinked);
    EXPECT_FALSE(p.m_onlyActiveIfLinkedEmpty);
    EXPECT_EQ(p.m_coveredClick, COVERED_AUFDECKEN);
    EXPECT_EQ(p.m_emptyClick, 0u);
    EXPECT_EQ(p.m_redealsLeft, -1);
    EXPECT_EQ(p.m_turnCount, 1);
    EXPECT_FALSE(p.m_autoFill);
    EXPECT_FALSE(p.m_autoFillVisible);
    EXPECT_EQ(p.m_fillLimit, -1);
    EXPECT_FALSE(p.m_singleClickIsDouble);
    EXPECT_EQ(p.m_shuffleMode, uint32_t(STATE_VERDECKT));
    EXPECT_TRUE(p.m_turnTopCard);
    EXPECT_FLOAT_EQ(p.m_makeVisibleChance, 0.0f);
    EXPECT_EQ(p.m_pileType, PILE_TABLEAU);
    EXPECT_EQ(p.getRootArrangement(), nullptr);
    EXPECT_EQ(p.getAnchorPosition(), p.m_position);
    EXPECT_NEAR(p.getFillRatio(), 0.0f, 1e-9f); // 0 cards over the unsigned -1
}

// The first wish has no attributes and shows the plain defaults; the second gives only LOCK, to
// show how a short list of numbers is filled up.
TEST(GameDefinitionDefaults, ArrangementAndWishFields) {
    XMLNode node = parse(L"<ANORDNUNG><WUENSCHE><WUNSCH/><WUNSCH LOCK=\"1 0 1\"/></WUENSCHE></ANORDNUNG>");
    Kartenstapel::Anordnung a(node, nullptr);
    EXPECT_EQ(a.getSpline(), nullptr);
    EXPECT_TRUE(a.m_startAt0);
    EXPECT_TRUE(a.m_endAtEnd);
    EXPECT_FALSE(a.m_useSplineDirection);
    EXPECT_FLOAT_EQ(a.m_splineRotationOffset, 0.0f);
    EXPECT_FLOAT_EQ(a.m_splineRotationFactor, 1.0f);
    EXPECT_FLOAT_EQ(a.m_visible.y, 0.1f);
    EXPECT_FLOAT_EQ(a.m_hidden.y, 0.1f);
    EXPECT_FLOAT_EQ(a.m_selected.y, 0.2f);
    EXPECT_FLOAT_EQ(a.m_visible.x, 0.0f);
    EXPECT_EQ(a.m_maxCards, 1024);
    EXPECT_FLOAT_EQ(a.m_splinePow, 1.0f);
    EXPECT_EQ(a.m_centerModeX, Kartenstapel::Anordnung::CENTER_VERH);
    EXPECT_EQ(a.m_centerModeY, Kartenstapel::Anordnung::CENTER_MAX);
    EXPECT_FLOAT_EQ(a.m_centerRatioX, 0.5f);
    EXPECT_FLOAT_EQ(a.m_centerRatioY, 0.5f);
    EXPECT_FLOAT_EQ(a.m_fillRatio, 0.0f);
    // The expected shares fit the three default y offsets: 0.1 visible, 0.1 hidden and 0.2
    // selected make 0.4, so visible has 0.1 / 0.4 = 0.25 and selected 0.2 / 0.4 = 0.5.
    EXPECT_NEAR(a.m_shareVisible, 0.25f, 1e-6f);
    EXPECT_NEAR(a.m_shareSelected, 0.5f, 1e-6f);
    ASSERT_EQ(a.getWishes().size(), 2u);
    const auto& w = a.getWishes()[0];
    EXPECT_EQ(w.colour, COLOUR_ALLES);
    EXPECT_EQ(w.value, VALUE_ALLES);
    EXPECT_EQ(w.position, 0);
    EXPECT_EQ(w.faceUp, 0);
    // A wish starts its chances at -1 while a pile starts its own at 0, so a wish that says
    // nothing stays distinct from one that asks for a chance of zero.
    EXPECT_FLOAT_EQ(w.wildcardChance, -1.0f);
    EXPECT_FLOAT_EQ(w.jokerChance, -1.0f);
    EXPECT_EQ(a.getWishes()[1].position, 1); // its index among the wishes
    // Ids are compared only with each other, so the test does not depend on which number the first
    // wish received.
    EXPECT_EQ(a.getWishes()[1].id, w.id + 1);
    // LOCK names three numbers; the missing fourth becomes 0.
    EXPECT_EQ(a.getWishes()[1].locks, D3DXVECTOR4(1.0f, 0.0f, 1.0f, 0.0f));
}

// Some fields get unusual values before clear(), so the checks can tell what it resets from what
// it leaves alone. The listener is declared after the engine and so is destroyed first; sigslot's
// has_slots base then disconnects it from the signal.
TEST(GameDefinitionDefaults, EngineClear) {
    Kartenmanager e;
    int tooltips = 0;
    struct Listener : sigslot::has_slots {
        int* count;
        void onTooltip(const std::wstring& text, const bool show) {
            EXPECT_TRUE(text.empty());
            EXPECT_FALSE(show);
            ++*count;
        }
    } listener;
    // The slot writes through this pointer, which has no initial value, so it must be set before
    // clear() fires the signal.
    listener.count = &tooltips;
    e.sigTooltip.connect(&listener, &Listener::onTooltip);
    e.m_points = 77.0f;
    e.m_state = -1;
    e.m_cardCount = 10;
    e.clear();
    EXPECT_EQ(tooltips, 1);
    EXPECT_FLOAT_EQ(e.m_points, 77.0f); // kept
    EXPECT_EQ(e.m_state, -1);           // kept
    EXPECT_EQ(e.m_cardCount, 52u);
    EXPECT_EQ(e.m_deckColour, COLOUR_ALLES);
    EXPECT_EQ(e.m_deckValueFrom, VALUE_ALLES);
    EXPECT_EQ(e.m_deckValueTo, VALUE_ALLES);
    EXPECT_FLOAT_EQ(e.getScore(), 1000.0f);
    EXPECT_FLOAT_EQ(e.getDisplayedScore(), 1000.0f);
    EXPECT_FLOAT_EQ(e.m_extraSpace[3], 0.05f);
    EXPECT_TRUE(e.m_useRightMouse);
    EXPECT_TRUE(e.m_autoCheckEnd);
    EXPECT_FALSE(e.m_dblClickGoalOnly);
    EXPECT_EQ(e.m_removeTargetPileName, L"STAPEL_ABLAGE");
    EXPECT_EQ(e.m_shufflePileName, L"STAPEL_ABLAGE");
    EXPECT_EQ(e.m_showPileType, PILE_TABLEAU);
    EXPECT_EQ(e.m_removeSourcePileType, PILE_TABLEAU);
    EXPECT_EQ(e.getCardsLeft(), 52u);
    EXPECT_FLOAT_EQ(e.getDoneRatio(), 0.0f);
    e.m_cardCount = 0;
    EXPECT_FLOAT_EQ(e.getDoneRatio(), 0.0f); // no division by zero
}

// Each pile tries one group of keys, mixing accepted values with values the loader has to correct.
// The card size is set before loading because relative positions are measured in cards.
TEST_F(Loader, PileKeysAndOrder) {
    TableLook look;
    look.cardSize = D3DXVECTOR2(80.0f, 120.0f);
    engine.setLook(look);
    load(LR"(<SPIEL>
        <STAPEL NAME="A" POSITION="3"/>
        <STAPEL NAME="B" POSITION="1 1" POSITION_REL="2 1"/>
        <STAPEL NAME="C" IS_ZIELSTAPEL="1" WRAP_AROUND="1" WRAP_MODE="BUBE" STAPELTYP="FAN" ABSCHATTUNG="65537"/>
        <STAPEL NAME="D" IS_ZIELSTAPEL="1" MISCHEN_MODE="SICHTBAR" WRAP_AROUND="1" WRAP_MODE="ZWEI" STAPELTYP="HUGO"/>
        <STAPEL NAME="E" ANZAHL_AUFDECKEN="-3" CLICK_ON_LEER="HOLEN_VERKN_ALLE STAPEL_MISCHEN" ACCEPT_KARTEN_WERT="KÖNIG"/>
    </SPIEL>)");
    // A single number fills both coordinates.
    EXPECT_EQ(pile(L"A")->m_position, D3DXVECTOR2(3.0f, 3.0f));
    // B gives both kinds of position and the relative one wins: 2 card widths of 80 make 160, 1
    // card height of 120 makes 120.
    EXPECT_EQ(pile(L"B")->m_position, D3DXVECTOR2(160.0f, 120.0f));
    // C is a goal pile without MISCHEN_MODE and ends with 0, not the STATE_VERDECKT of a plain
    // pile. D, also a goal pile, names a mode and keeps it.
    EXPECT_EQ(pile(L"C")->m_shuffleMode, 0u);
    EXPECT_TRUE(pile(L"C")->isWrapActive());
    // A single named value sets both ends of the range. Values count from 0, as the default range
    // 0 to 12 shows, so the jack is 10.
    EXPECT_EQ(pile(L"C")->m_wrapFrom, 10);
    EXPECT_EQ(pile(L"C")->m_wrapTo, 10);
    EXPECT_EQ(pile(L"C")->m_pileType, PILE_FAECHER);
    // 65537 is 65536 + 1, so only the 1 is left in the low 16 bits.
    EXPECT_EQ(pile(L"C")->m_shading, 1); // 16 bits kept
    EXPECT_EQ(pile(L"D")->m_shuffleMode, uint32_t(STATE_SICHTBAR));
    EXPECT_FALSE(pile(L"D")->isWrapActive()); // no plain value switches wrapping off
    // HUGO is no known type, and the goal pile ends as PILE_BASIS instead of the usual
    // PILE_TABLEAU. C shows that a known type holds even on a goal pile.
    EXPECT_EQ(pile(L"D")->m_pileType, PILE_BASIS);
    EXPECT_EQ(pile(L"E")->m_turnCount, 1); // a negative count would repeat for ever
    // The words are combined as bits: HOLEN_VERKN_ALLE alone gives 3, as the broken input test
    // shows, and STAPEL_MISCHEN adds 16.
    EXPECT_EQ(pile(L"E")->m_emptyClick, 19u);
    EXPECT_EQ(pile(L"E")->m_acceptValue, VALUE_KOENIG);
    EXPECT_EQ(pile(L"A")->getObjectIndex(), 0);
    EXPECT_EQ(pile(L"E")->getObjectIndex(), 4);
    // After a card-set change the relative position holds and the position scales.
    look.cardSize = D3DXVECTOR2(40.0f, 60.0f);
    engine.setLook(look);
    EXPECT_EQ(pile(L"B")->m_position, D3DXVECTOR2(80.0f, 60.0f));
}

TEST_F(Loader, TemplatesFromAnInclude) {
    files[L"data\\t.dat"] = LR"(<X>
        <STAPEL_VORLAGE NAME="T" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS" ROOT_ANORDNUNG="ZWEI">
            <ANORDNUNG NAME="EINS"><NEXT>"|ZWEI|"</NEXT></ANORDNUNG>
            <ANORDNUNG NAME="ZWEI" MAX_CARDS="5"/>
            <QUELLSTAPEL>"|Q1|"</QUELLSTAPEL>
        </STAPEL_VORLAGE></X>)";
    load(LR"(<SPIEL ANZAHL_KARTEN="52">
        <KARTEN_FILE FILE="data\t.dat"/>
        <STAPEL NAME="P" VORLAGE="T" MOVE_STAPEL="0"><QUELLSTAPEL>"|Q2|" "|Q3|"</QUELLSTAPEL></STAPEL>
    </SPIEL>)");
    ASSERT_EQ(engine.getPileTemplates().size(), 1u);
    Kartenstapel* p = pile(L"P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_acceptValue, VALUE_VORHERIGE_MINUS);
    EXPECT_EQ(p->m_moveStapel, 0);
    // Lists add up where single attributes are replaced: the template's Q1 stays in front and the
    // pile's own Q2 and Q3 follow, while MOVE_STAPEL takes the pile's value.
    EXPECT_EQ(p->m_sourcePiles, (std::vector<std::wstring>{L"Q1", L"Q2", L"Q3"}));
    ASSERT_EQ(p->getArrangements().size(), 2u);
    // Copies keep the template arrangement's name, so the nesting and the root survive.
    EXPECT_EQ(p->getRootArrangement()->getName(), L"ZWEI");
    EXPECT_EQ(p->getRootArrangement()->m_maxCards, 5);
    ASSERT_EQ(p->getArrangements()[0]->getNested().size(), 1u);
    // The nested pointer must lead to the pile's own copy of ZWEI. A pointer still leading into
    // the template would let piles of the same template share one arrangement.
    EXPECT_EQ(p->getArrangements()[0]->getNested()[0], p->getRootArrangement());
    EXPECT_NE(p->getRootArrangement(), engine.getPileTemplates()[0]->getRootArrangement());
}

TEST_F(Loader, GameAttributesAndOverrides) {
    files[L"inc"] = LR"(<X ANZAHL_KARTEN="104" NAME="INNEN" KARTEN_WERT="ZAHLEN"/>)";
    files[L"post"] = LR"(<X><STAPEL_VORLAGE NAME="SPAET"/></X>)";
    load(LR"(<SPIEL ANZAHL_KARTEN="52" EXTRA_SPACE="0.1 0.2" SCORE_START="250" USE_RIGHT_MOUSE="0"
                 REMOVE_QUELLSTAPEL_TYP="RESERVE" SPECIAL_STAPEL="S">
        <KARTEN_FILE FILE="inc"/>
        <STAPEL NAME="P" VORLAGE="SPAET"/>
        <KARTEN_FILE_POST FILE="post"/>
        <DYNAMIC_STAPEL_POSES><STAPEL_POS NAME="P" POSITION_REL="1 2 4"/><STAPEL_POS NAME="Q"/></DYNAMIC_STAPEL_POSES>
        <DYNAMIC_STAPEL_POSES><STAPEL_POS NAME="NIE"/></DYNAMIC_STAPEL_POSES>
    </SPIEL>)");
    EXPECT_EQ(engine.m_cardCount, 52u); // the including document wins
    EXPECT_EQ(engine.m_name, L"INNEN");
    // One KARTEN_WERT sets both the lower and the upper end of the deck's values.
    EXPECT_EQ(engine.m_deckValueFrom, VALUE_ZAHLEN);
    EXPECT_EQ(engine.m_deckValueTo, VALUE_ZAHLEN);
    // EXTRA_SPACE gives two numbers for more fields than that; the last one given is carried on,
    // so index 3 is 0.2 as well.
    EXPECT_FLOAT_EQ(engine.m_extraSpace[0], 0.1f);
    EXPECT_FLOAT_EQ(engine.m_extraSpace[1], 0.2f);
    EXPECT_FLOAT_EQ(engine.m_extraSpace[3], 0.2f);
    EXPECT_FLOAT_EQ(engine.getScore(), 250.0f);
    EXPECT_FLOAT_EQ(engine.getPoints(), 250.0f);
    EXPECT_FALSE(engine.m_useRightMouse);
    EXPECT_EQ(engine.m_removeSourcePileType, PILE_RESERVE);
    EXPECT_EQ(engine.m_specialPileName, L"S");
    // A template of a later include is not there yet for this document's piles.
    EXPECT_EQ(engine.getPileTemplates().size(), 1u);
    EXPECT_EQ(pile(L"P")->getRootArrangement(), nullptr);
    // There are three STAPEL_POS entries but only two poses: the second DYNAMIC_STAPEL_POSES block
    // adds nothing.
    ASSERT_EQ(engine.getDynamicPilePoses().size(), 2u);
    // The third number divides the other two: 1 / 4 = 0.25 and 2 / 4 = 0.5.
    EXPECT_EQ(engine.getDynamicPilePoses()[0].relativePosition, D3DXVECTOR2(0.25f, 0.5f));
    EXPECT_FLOAT_EQ(engine.getDynamicPilePoses()[0].renderIndex, 0.5f);
    EXPECT_FLOAT_EQ(engine.getDynamicPilePoses()[0].scale, 1.0f);
    EXPECT_EQ(engine.getDynamicPilePoses()[1].relativePosition, D3DXVECTOR2(0.0f, 0.0f));
}

TEST_F(Loader, BrokenInputIsLoggedAndSurvived) {
    files[L"a"] = LR"(<X><KARTEN_FILE FILE="b"/><STAPEL NAME="AUS_A"/></X>)";
    // This closes the ring twice: back to the file that includes it, spelled in the other case,
    // and directly to itself.
    files[L"b"] = LR"(<X><KARTEN_FILE FILE="A"/><KARTEN_FILE FILE="b"/><STAPEL NAME="AUS_B"/></X>)";
    // The capture has to exist before load(), since the messages are written while the document is
    // read.
    Ostrel::LogCapture log;
    load(LR"(<SPIEL ANZAHL_KARTEN="52" TIPPFEHLER="1">
        <KARTEN_FILE FILE="a"/>
        <KARTEN_FILE FILE="gibt_es_nicht"/>
        <STAPEL NAME="P" VORLAGE="UNBEKANNT" ACCEPT_KARTEN_FARBE="herz" ACCEPT_KARTEN_WERT="KOENIG" ROOT_ANORDNUNG="X"
                CLICK_ON_LEER="HOLEN_VERKN_ALLE QUATSCH">
            <ANORDNUNG NAME="R1"><NEXT>"|R1|" "|FEHLT|"</NEXT></ANORDNUNG>
            <ANORDNUNG NAME="R2"><NEXT>"|R3|"</NEXT></ANORDNUNG>
            <ANORDNUNG NAME="R3"><NEXT>"|R2|"</NEXT></ANORDNUNG>
        </STAPEL>
    </SPIEL>)");
    EXPECT_TRUE(log.contains(L"includes itself"));
    EXPECT_TRUE(log.contains(L"gibt_es_nicht"));
    EXPECT_TRUE(log.contains(L"template \"UNBEKANNT\""));
    EXPECT_TRUE(log.contains(L"\"herz\""));
    EXPECT_TRUE(log.contains(L"\"KOENIG\""));
    EXPECT_TRUE(log.contains(L"QUATSCH"));
    EXPECT_TRUE(log.contains(L"TIPPFEHLER"));
    EXPECT_TRUE(log.contains(L"FEHLT"));
    // Each include applied once, the rest of the document loaded.
    ASSERT_EQ(engine.getPiles().size(), 3u);
    // The innermost include finishes first, so its pile stands before that of the file including
    // it, and the main document's pile comes last.
    EXPECT_EQ(engine.getPiles()[0]->getName(), L"AUS_B");
    EXPECT_EQ(engine.getPiles()[1]->getName(), L"AUS_A");
    Kartenstapel* p = pile(L"P");
    // A misspelt word leads to NICHTS, not to the ALLES a missing key would leave.
    EXPECT_EQ(p->m_acceptColour, COLOUR_NICHTS);
    EXPECT_EQ(p->m_acceptValue, VALUE_NICHTS);
    EXPECT_EQ(p->m_emptyClick, 3u);
    // No arrangement is called X, so the first one serves as the root.
    EXPECT_EQ(p->getRootArrangement()->getName(), L"R1");
    EXPECT_TRUE(p->getRootArrangement()->getNested().empty()); // itself and the unknown name skipped
    // A NEXT cycle between R2 and R3 does not hang the layout walks.
    Kartenstapel::Anordnung* r2 = p->findArrangement(L"R2");
    (void)r2->getOrigin();
    (void)r2->depthBase(false);
    std::vector<Karte*> cards;
    r2->collectCards(true, true, cards);
    // Neither arrangement sets MAX_CARDS, so each counts 1024, and 3 x 1024 = 3072.
    EXPECT_EQ(r2->getFreeCapacity(true), 3072u); // each run of the cycle counted once more
    // Starting at 0 shows that the -1 below was really written by the call.
    int32_t slot = 0;
    EXPECT_EQ(r2->findFreeWish(slot), nullptr); // it rests on R3, which is not full
    EXPECT_EQ(slot, -1);
}

TEST_F(Loader, DeepIncludeChainsStop) {
    // The chain must be longer than kMaxIncludeDepth for the limit to be reached; raising the
    // limit above 20 needs more files here.
    for (int i = 0; i < 20; ++i)
        files[L"f" + std::to_wstring(i)] = L"<X><KARTEN_FILE FILE=\"f" + std::to_wstring(i + 1) +
                                           L"\"/><STAPEL NAME=\"P" + std::to_wstring(i) + L"\"/></X>";
    Ostrel::LogCapture log;
    load(LR"(<SPIEL><KARTEN_FILE FILE="f0"/></SPIEL>)");
    EXPECT_TRUE(log.contains(L"nested deeper"));
    // Every file adds one pile, so the number of piles is the number of files read.
    EXPECT_EQ(engine.getPiles().size(), size_t(Kartenmanager::kMaxIncludeDepth));
}

TEST_F(Loader, ExtraCardWish) {
    load(LR"(<SPIEL>
        <STAPEL NAME="A" AUTO_CREATE_EXTRACARD_WISH="1" INIT_KARTEN_VERDECKT="3">
            <ANORDNUNG MAX_CARDS="5"><WUENSCHE><WUNSCH POSITION="1"/><WUNSCH POSITION="2"/></WUENSCHE></ANORDNUNG>
        </STAPEL>
        <STAPEL NAME="B" AUTO_CREATE_EXTRACARD_WISH="1">
            <ANORDNUNG><WUENSCHE><WUNSCH FARBE="HERZ"/></WUENSCHE></ANORDNUNG>
        </STAPEL>
    </SPIEL>)");
    const auto& wa = pile(L"A")->getRootArrangement()->getWishes();
    ASSERT_EQ(wa.size(), 3u);
    // The extra card takes position 0, so the wishes at 1 and 2 move to 2 and 3. The new wish is
    // appended, and both the card limit and the hidden cards grow by one to make room.
    EXPECT_EQ(wa[0].position, 2);
    EXPECT_EQ(wa[1].position, 3);
    EXPECT_EQ(wa[2].position, 0);
    EXPECT_EQ(wa[2].colour, COLOUR_EXTRA);
    EXPECT_EQ(wa[2].faceUp, 1);
    EXPECT_EQ(pile(L"A")->getRootArrangement()->m_maxCards, 6);
    EXPECT_EQ(pile(L"A")->m_initHidden, 4);
    const auto& wb = pile(L"B")->getRootArrangement()->getWishes();
    // B's only wish already stands at position 0, its index. It becomes the extra card's wish
    // itself, losing HERZ, and no second one is added.
    ASSERT_EQ(wb.size(), 1u);
    EXPECT_EQ(wb[0].colour, COLOUR_EXTRA);
    EXPECT_EQ(pile(L"B")->m_initHidden, 0); // the key was absent
}

TEST(GameDefinitionFinders, TypesAndNames) {
    Kartenmanager e;
    XMLNode doc = parse(LR"(<SPIEL>
        <STAPEL NAME="WJ" STAPELTYP="WILDCARD_JOKER"/><STAPEL NAME="J" STAPELTYP="JOKER"/>
        <STAPEL NAME="T" STAPELTYP="TABLEAU"/><STAPEL NAME="T" STAPELTYP="3"/></SPIEL>)");
    e.loadGameDefinition(doc);
    // WJ comes first in the document, yet the joker search passes over it: the combined type does
    // not count as a plain joker pile.
    EXPECT_EQ(e.findJokerPile()->getName(), L"J");
    EXPECT_EQ(e.findWildcardPile()->getName(), L"WJ");
    // One pile gives its type as a word and the other as the number 3; both must be read as the
    // same type.
    EXPECT_EQ(e.findPilesByType(PILE_TABLEAU).size(), 2u);
    const auto found = e.findObjectsByName({L"T", L"J", L"T"});
    EXPECT_EQ(found.size(), 5u); // J once, each T twice
}
