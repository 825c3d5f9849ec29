// Seeds, the deck, the deal and the golden deals of the shipped games.

#include "ArchiveSupport.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/RuleRandom.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "platform/crt/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

void loadText(Kartenmanager& e, const std::wstring& text) {
    XMLNode doc;
    ASSERT_TRUE(doc.load(text, 1));
    e.loadGameDefinition(doc);
}

// Pile by pile: each card bottom first, "+" face up, "-" face down.
std::string layout(const Kartenmanager& e) {
    std::ostringstream s;
    for (const Kartenstapel* p : e.getPiles()) {
        const std::wstring name = p->getName();
        s << std::string(name.begin(), name.end()) << ":";
        for (const Karte* c : p->getCards()) {
            std::wstring n = c->getName();
            for (wchar_t& ch : n)
                if (ch == L'\u00D6')
                    ch = L'O';
            s << " " << std::string(n.begin(), n.end()) << (c->isVisible() ? "+" : "-");
        }
        s << "\n";
    }
    return s.str();
}

} // namespace

TEST(Deal, SeedFromText) {
    const struct {
        const wchar_t* text;
        uint32_t seed;
    } cases[] = {
        {L"12abc", 12},
        {L"0", 0},
        {L"00", 144},
        {L"abc", 590},
        {L"-1", 4294967295u},
        {L"4294967295", 4294967295u},
        {L"  +7", 7},
        {L"4294967296", 0}, // does not fit: the sum rule below
        {L"", 0},
    };
    for (const auto& c : cases) {
        uint32_t expected = c.seed;
        if (std::wstring(c.text) == L"4294967296") {
            expected = 0;
            uint32_t pos = 1;
            for (wchar_t ch : std::wstring(c.text))
                expected += uint32_t(ch) * pos++;
        }
        EXPECT_EQ(Kartenmanager::seedFromText(c.text), expected) << std::wstring(c.text).size();
    }
    // Beyond the basic plane a character counts as two UTF-16 code units.
    EXPECT_EQ(Kartenmanager::seedFromText(L"\U0001F600"), 0xD83Du * 1 + 0xDE00u * 2);
    EXPECT_EQ(Kartenmanager::seedToText(4294967295u), L"4294967295");
}

TEST(Deal, ShuffleDrawsAreUniformAndRepeatable) {
    crt::srand(5);
    std::vector<int> a(52);
    for (int i = 0; i < 52; ++i)
        a[size_t(i)] = i;
    std::vector<int> b = a;
    crt::shuffleDeal(a);
    crt::srand(5);
    crt::shuffleDeal(b);
    EXPECT_EQ(a, b);
    EXPECT_NE(a[0] + a[1] * 52, 52); // it moved something
    // Every value of a range that does not divide 32768 still comes up evenly.
    crt::srand(1);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i)
        ++counts[crt::randBelow(3)];
    for (int c : counts)
        EXPECT_NEAR(c, 10000, 400);
    EXPECT_EQ(crt::randBelow(1), 0u);
    EXPECT_EQ(crt::randBelow(0), 0u);
    crt::srand(9);
    for (int i = 0; i < 1000; ++i)
        EXPECT_LT(crt::randBelow(40000), 40000u); // two draws joined
}

TEST(Deal, DeckFilters) {
    Kartenmanager e;
    loadText(e, LR"(<SPIEL ANZAHL_KARTEN="104"/>)");
    e.createDeck();
    ASSERT_EQ(e.getCards().size(), 104u);
    EXPECT_EQ(e.getCards()[51]->getPackNumber(), 0);
    EXPECT_EQ(e.getCards()[52]->getPackNumber(), 1);
    EXPECT_EQ(e.getCards()[0]->getName(), L"KREUZ ASS");
    EXPECT_EQ(e.getCards()[13]->getName(), L"KARO ASS");

    Kartenmanager z;
    loadText(
        z,
        LR"(<SPIEL ANZAHL_KARTEN="40" KARTEN_WERT="ZAHLEN" ALTERNATE_CARD_CREATION="1" ANZAHL_STERNE="5" STERNETYP="3"/>)");
    z.createDeck();
    ASSERT_EQ(z.getCards().size(), 45u);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_LE(z.getCards()[i]->getValue(), 9);
    EXPECT_EQ(z.getCards()[1]->getName(), L"KARO ASS"); // value by value
    EXPECT_EQ(z.getCards()[44]->getColour(), COLOUR_EXTRA);
    EXPECT_EQ(z.getCards()[44]->getValue(), 3);
    EXPECT_EQ(z.getCards()[44]->getPackNumber(), 0); // stars count 0, 1, 2, 3, 0
    // A wish "ZAHLEN" asks for two to ten only.
    EXPECT_FALSE(DealWish::matches(COLOUR_ALLES, VALUE_ZAHLEN, 0, 0));
    EXPECT_TRUE(DealWish::matches(COLOUR_ALLES, VALUE_ZAHLEN, 0, 9));
    EXPECT_TRUE(DealWish::matches(COLOUR_ALLES, VALUE_FIGUREN, 0, 0));
    EXPECT_FALSE(DealWish::matches(COLOUR_HERZ, VALUE_ALLES, COLOUR_EXTRA, 0));

    // Filters that admit nothing end the passes instead of looping.
    Kartenmanager n;
    loadText(n, LR"(<SPIEL KARTEN_WERT="ASS KÖNIG"/>)");
    Ostrel::LogCapture log;
    n.createDeck();
    EXPECT_TRUE(n.getCards().empty());
    EXPECT_TRUE(log.contains(L"admit no card"));
    // A runaway count is capped.
    Kartenmanager big;
    loadText(big, LR"(<SPIEL ANZAHL_KARTEN="-1"/>)");
    big.createDeck();
    EXPECT_EQ(big.getCards().size(), 520u);
}

TEST(Deal, DealsWishesFacesAndExtras) {
    Kartenmanager e;
    TableLook look;
    look.randomOffset = D3DXVECTOR2(0.0f, 0.0f);
    e.setLook(look);
    loadText(e, LR"(<SPIEL ANZAHL_KARTEN="52" GLOBAL_MAKE_WILDCARD_VERH="1">
        <STAPEL NAME="A" INIT_KARTEN_VERDECKT="3" INIT_KARTEN_SICHTBAR="2" WILDCARD_PROP="1">
            <ANORDNUNG><WUENSCHE><WUNSCH FARBE="HERZ" WERT="DAME" POSITION="4" USERNAME="DIE_DAME" LOCK="0 1"/>
                <WUNSCH POSITION="0" KEY="0 1"/></WUENSCHE></ANORDNUNG>
        </STAPEL>
        <STAPEL NAME="B" INIT_KARTEN_SICHTBAR="4" INIT_KARTEN_FARBE="PIK"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="W" STAPELTYP="WILDCARD"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    e.startGame(L"77", true, {{COLOUR_HERZ, 5}, {COLOUR_PIK, 2}}, {{COLOUR_KARO, 1}}, 12.0f);
    const auto a = e.findPile(L"A")->getCards();
    ASSERT_EQ(a.size(), 5u);
    EXPECT_FALSE(a[0]->isVisible());
    EXPECT_FALSE(a[2]->isVisible());
    EXPECT_TRUE(a[3]->isVisible());
    EXPECT_EQ(a[4]->getName(), L"HERZ DAME");
    EXPECT_EQ(a[4]->getDisplayName(), L"DIE_DAME");
    EXPECT_TRUE(a[4]->isLocked()); // the key card below holds it: the start's rules leave it locked
    EXPECT_EQ(a[0]->getKey().y, 1.0f);
    EXPECT_TRUE(a[0]->isWildcard());  // chance 1 by the pile
    EXPECT_FALSE(a[4]->isWildcard()); // the wish's own chance is -1, the last card gets 0
    for (const Karte* c : e.findPile(L"B")->getCards())
        EXPECT_EQ(c->getColour(), COLOUR_PIK);
    // Owned wildcards by value; the joker has no pile but is recorded.
    const auto w = e.findPile(L"W")->getCards();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0]->getValue(), 2);
    EXPECT_EQ(w[1]->getValue(), 5);
    EXPECT_TRUE(w[0]->isWildcard() && w[0]->isVisible());
    EXPECT_EQ(e.m_startJokers.size(), 1u);
    EXPECT_EQ(e.m_cardCount, 54u); // only cards that exist count
    EXPECT_FLOAT_EQ(e.getPoints(), 12.0f);
    EXPECT_EQ(e.getSeedText(), L"77");
    EXPECT_EQ(e.getIndex(), 0); // the first snapshot
    EXPECT_LT(e.m_viewRect[0], e.m_viewRect[2]);
    // Cover links follow the arrangement.
    EXPECT_EQ(a[1]->cardsBelow(), std::vector<Karte*>{a[0]});
    EXPECT_EQ(a[1]->cardsOnTop(), std::vector<Karte*>{a[2]});
}

TEST(Deal, RandomGameKeepsItsSeedText) {
    Kartenmanager e;
    loadText(e, LR"(<SPIEL><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="10"><ANORDNUNG/></STAPEL></SPIEL>)");
    e.startGame(L"", true, {}, {}, 0.0f);
    const std::wstring seed = e.getSeedText();
    ASSERT_FALSE(seed.empty());
    const std::string first = layout(e);
    Kartenmanager again;
    loadText(again, LR"(<SPIEL><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="10"><ANORDNUNG/></STAPEL></SPIEL>)");
    again.startGame(seed, true, {}, {}, 0.0f);
    EXPECT_EQ(layout(again), first);
}

TEST(Deal, MoveStartCueForLongPiles) {
    Kartenmanager e;
    loadText(e, LR"(<SPIEL><STAPEL NAME="A" INIT_KARTEN_SICHTBAR="3"><ANORDNUNG/></STAPEL>
                          <STAPEL NAME="B" INIT_KARTEN_SICHTBAR="4"><ANORDNUNG/></STAPEL></SPIEL>)");
    e.startGame(L"1", false, {}, {}, 0.0f);
    ASSERT_EQ(e.m_timedCues.size(), 1u);
    EXPECT_FLOAT_EQ(e.m_timedCues[0].first, 0.2f);
    EXPECT_EQ(e.m_timedCues[0].second, L"MOVE_START");
}

// A wished slot's joker chance replaces the pile's, as its wildcard chance
// does: 1 makes the slot's card a joker on every deal, 0 keeps it plain
// beside a pile whose own chance would make every card a joker.
TEST(Deal, AWishedSlotsJokerChanceReplacesThePiles) {
    for (const wchar_t* seed : {L"1", L"2", L"3", L"Solitaire"}) {
        SCOPED_TRACE(std::string(seed, seed + wcslen(seed)));
        resetRuleRandomStandIn();
        Kartenmanager e;
        loadText(e, LR"(<SPIEL ANZAHL_KARTEN="52" GLOBAL_MAKE_JOKER_VERH="1">
            <STAPEL NAME="A" INIT_KARTEN_VERDECKT="3">
                <ANORDNUNG><WUENSCHE><WUNSCH POSITION="1" IS_JOKER_PROP="1"/></WUENSCHE></ANORDNUNG>
            </STAPEL>
            <STAPEL NAME="B" INIT_KARTEN_VERDECKT="3" JOKER_PROP="1">
                <ANORDNUNG><WUENSCHE><WUNSCH POSITION="2" IS_JOKER_PROP="0"/></WUENSCHE></ANORDNUNG>
            </STAPEL>
        </SPIEL>)");
        e.startGame(seed, true, {}, {}, 0.0f);
        const auto a = e.findPile(L"A")->getCards();
        const auto b = e.findPile(L"B")->getCards();
        ASSERT_EQ(a.size(), 3u);
        ASSERT_EQ(b.size(), 3u);
        EXPECT_FALSE(a[0]->isJoker());
        EXPECT_TRUE(a[1]->isJoker());
        EXPECT_FALSE(a[2]->isJoker());
        EXPECT_TRUE(b[0]->isJoker() && b[1]->isJoker());
        EXPECT_FALSE(b[2]->isJoker());
    }
}

// "Up to" and "from" words are bounds, not steps from the card below: a wish
// for one above another card is dealt where it asks, and its card is not left
// out of the deal.
TEST(Deal, UpToAndFromWordsHoldAboveAnotherCard) {
    for (const wchar_t* seed : {L"1", L"5", L"9", L"Solitaire"}) {
        SCOPED_TRACE(std::string(seed, seed + wcslen(seed)));
        Kartenmanager e;
        loadText(e, LR"(<SPIEL ANZAHL_KARTEN="52">
            <STAPEL NAME="A" INIT_KARTEN_VERDECKT="2" INIT_KARTEN_SICHTBAR="2">
                <ANORDNUNG><WUENSCHE><WUNSCH FARBE="ROT" WERT="gDAME" POSITION="1"/>
                    <WUNSCH FARBE="SCHWARZ" WERT="k3" POSITION="3" USERNAME="KLEIN"/></WUENSCHE></ANORDNUNG>
            </STAPEL>
            <STAPEL NAME="B" INIT_KARTEN_SICHTBAR="48"><ANORDNUNG/></STAPEL>
        </SPIEL>)");
        e.startGame(seed, true, {}, {}, 0.0f);
        const auto a = e.findPile(L"A")->getCards();
        ASSERT_EQ(a.size(), 4u);
        EXPECT_TRUE(a[1]->getColour() == COLOUR_KARO || a[1]->getColour() == COLOUR_HERZ);
        EXPECT_GE(a[1]->getValue(), 11);
        EXPECT_TRUE(a[3]->getColour() == COLOUR_KREUZ || a[3]->getColour() == COLOUR_PIK);
        EXPECT_LE(a[3]->getValue(), 2);
        EXPECT_EQ(a[3]->getDisplayName(), L"KLEIN");
        EXPECT_EQ(e.findPile(L"B")->getCards().size(), 48u) << "the wished cards were dealt, none left over";
    }
}

// The observatory's last level wishes for its cards: whatever the seed, the
// wildcard lies where its wish puts it (chance 1, far above the column's own
// 0.04), and so does the joker in the stock, the star cards where they are written, the lock on a red queen or
// king and the key on a black card no higher than five. A wildcard the player
// already owns does not take the wished one's place.
TEST(Deal, TheShootingStarsLevelDealsWhatItsWishesSay) {
    ASSERT_TRUE(cardrules_test::openArchive());
    for (const wchar_t* seed : {L"1", L"2", L"3", L"Solitaire", L"4294967295", L"77", L"1234"}) {
        for (size_t owned : {size_t(0), size_t(2)}) {
            SCOPED_TRACE(std::string(seed, seed + wcslen(seed)) + " owned " + std::to_string(owned));
            resetRuleRandomStandIn();
            Kartenmanager e;
            XMLNode doc;
            ASSERT_TRUE(doc.load(L"data\\Spiele\\Kampagne2.dat"));
            e.loadGameDefinition(doc);
            std::vector<std::pair<int32_t, int32_t>> wildcards(owned, {COLOUR_HERZ, 4});
            e.startGame(seed, true, wildcards, {}, 0.0f);

            const auto deep = e.findPile(L"STAPEL_TABLEAU_7")->getCards();
            ASSERT_EQ(deep.size(), 8u);
            EXPECT_TRUE(deep[0]->isStar()) << "the column's own star card at its foot";
            EXPECT_TRUE(deep[3]->isWildcard()) << "the wished wildcard, above the star card";
            EXPECT_FALSE(deep[3]->isVisible());
            EXPECT_FALSE(deep[7]->isWildcard()) << "the open card completes the column: chance 0";

            const auto stock = e.findPile(L"STAPEL_VORRAT")->getCards();
            ASSERT_EQ(stock.size(), 25u);
            EXPECT_TRUE(stock[8]->isStar());
            EXPECT_TRUE(stock[16]->isJoker()) << "the wished joker, the ninth card turned";

            const auto fifth = e.findPile(L"STAPEL_TABLEAU_5")->getCards();
            ASSERT_EQ(fifth.size(), 6u);
            EXPECT_TRUE(fifth[0]->isStar() && fifth[0]->isVisible());

            const auto locked = e.findPile(L"STAPEL_TABLEAU_6")->getCards();
            ASSERT_EQ(locked.size(), 6u);
            EXPECT_TRUE(locked[2]->getColour() == COLOUR_KARO || locked[2]->getColour() == COLOUR_HERZ);
            EXPECT_GE(locked[2]->getValue(), 11);
            EXPECT_TRUE(locked[2]->isLocked());
            EXPECT_EQ(locked[2]->getDisplayName(), L"VERSCHLOSSEN");

            const auto key = e.findPile(L"STAPEL_TABLEAU_2")->getCards();
            ASSERT_EQ(key.size(), 2u);
            EXPECT_TRUE(key[1]->getColour() == COLOUR_KREUZ || key[1]->getColour() == COLOUR_PIK);
            EXPECT_LE(key[1]->getValue(), 4);
            EXPECT_EQ(key[1]->getKey().x, 1.0f);
            EXPECT_TRUE(key[1]->isVisible());

            size_t stars = 0, dealt = 0;
            for (const Kartenstapel* p : e.getPiles())
                for (const Karte* c : p->getCards()) {
                    ++dealt;
                    stars += c->isStar() ? 1u : 0u;
                }
            EXPECT_EQ(stars, 4u);
            EXPECT_EQ(dealt, 56u + owned) << "every card dealt, the owned wildcards beside them";
        }
    }
}

// The dealt layout of every shipped game for three seed texts. Set
// OSTREL_UPDATE_GOLDEN=1 to write the file afresh after a deliberate change.
TEST(Deal, GoldenDealsOfTheShippedGames) {
    ASSERT_TRUE(cardrules_test::openArchive());
    const wchar_t* games[] = {L"Klondike1.dat", L"Klondike3.dat", L"FreeCell.dat", L"Spider1.dat",
                              L"Spider2.dat",   L"Pyramide.dat",  L"Golf.dat",     L"TriPeaks.dat",
                              L"Yukon.dat",
                              L"Canfield.dat", L"FortyThieves.dat", L"Scorpion.dat", L"BakersDozen.dat",
                              L"BeleagueredCastle.dat", L"SirTommy.dat", L"GrandfathersClock.dat", L"Nestor.dat",
                              L"LaBelleLucie.dat", L"Strategy.dat",
                              L"EightOff.dat",  L"Spiderette.dat", L"Russian.dat", L"Alaska.dat",
                              L"StreetsAndAlleys.dat", L"SimpleSimon.dat", L"Penguin.dat", L"FlowerGarden.dat",
                              L"MonteCarlo.dat", L"Baroness.dat",
                              L"Whitehead.dat", L"Thoughtful.dat", L"Tens.dat", L"Elevens.dat",
                              L"Kampagne1.dat", L"Kampagne2.dat", L"PussInTheCorner.dat"};
    const wchar_t* seeds[] = {L"1", L"Solitaire", L"4294967295"};
    std::ostringstream all;
    for (const wchar_t* game : games)
        for (const wchar_t* seed : seeds) {
            // Joker marks come from the visual generator and a free joker
            // jumps to its pile at the start: start it afresh for every deal.
            resetRuleRandomStandIn();
            Kartenmanager e;
            XMLNode doc;
            ASSERT_TRUE(doc.load(std::wstring(L"data\\Spiele\\") + game));
            e.loadGameDefinition(doc);
            e.startGame(seed, true, {}, {}, 0.0f);
            const std::wstring g = game, s = seed;
            all << "== " << std::string(g.begin(), g.end()) << " seed " << std::string(s.begin(), s.end())
                << "\n"
                << layout(e);
            // Every card the piles asked for was dealt.
            size_t dealt = 0, asked = 0;
            for (const Kartenstapel* p : e.getPiles()) {
                dealt += p->getCardCount();
                asked += size_t(p->m_initHidden + p->m_initVisible);
            }
            EXPECT_EQ(dealt, asked) << std::string(g.begin(), g.end());
        }
    const std::string path = OSTREL_FIXTURES_DIR "/cardrules/golden_deals.txt";
    if (std::getenv("OSTREL_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << all.str();
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(all.str(), golden.str());
}
