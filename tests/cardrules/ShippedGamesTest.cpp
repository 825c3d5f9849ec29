// Every shipped game definition, read from the archive the build packs.

#include "ArchiveSupport.h"
#include "cards/rules/Kartenmanager.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

// The comma goes in only once `out` holds text, so {A, B} gives "A,B", an empty list gives an
// empty string, and an empty first name leaves no comma behind it.
std::wstring join(const std::vector<std::wstring>& names) {
    std::wstring out;
    for (const std::wstring& n : names)
        out += (out.empty() ? L"" : L",") + n;
    return out;
}

// One line per pile and arrangement: what the file says, as the engine holds it.
std::wstring describe(const Kartenmanager& e) {
    // The wording and order built here are what EachLoadsWithWhatItsFileSays compares line by line
    // with the kept description, so changing a label, a separator or the pile order makes that
    // test fail until the fixture is written again.
    std::wostringstream s;
    s << e.m_name << L": " << e.m_cardCount << L" cards, " << e.m_starCount << L" stars, deck "
      << colourRuleToText(e.m_deckColour) << L" " << valueRuleToText(e.m_deckValueFrom) << L", "
      << e.getPileTemplates().size() << L" templates, " << e.m_cardsNotInGoal << L" may stay out of the goals"
      << (e.m_dblClickGoalOnly ? L", double click to goals only" : L"") << L"\n";
    for (const Kartenstapel* p : e.getPiles()) {
        s << L"  " << p->getName() << L" " << pileTypeToText(p->m_pileType) << L" at "
          << p->m_relativePosition.x << L"," << p->m_relativePosition.y << L" deal " << p->m_initHidden
          << L"+" << p->m_initVisible << L" accept " << colourRuleToText(p->m_acceptColour) << L"/"
          << valueRuleToText(p->m_acceptValue) << L" empty " << colourRuleToText(p->m_acceptColourEmpty)
          << L"/" << valueRuleToText(p->m_acceptValueEmpty) << L" move " << p->m_moveStapel << L":"
          << p->m_moveMaxSize << L" goal " << p->m_goalKind;
        if (p->m_pairs)
            s << L" pairs->" << join(p->m_pairGoals);
        if (!p->m_linkedPiles.empty())
            s << L" linked " << join(p->m_linkedPiles);
        if (p->m_emptyClick)
            s << L" empty-click " << emptyClickFlagsToText(p->m_emptyClick);
        // A negative count is left out, while 0 still prints "redeals 0", so a pile whose redeals
        // are used up reads differently from one with a negative count.
        if (p->m_redealsLeft >= 0)
            s << L" redeals " << p->m_redealsLeft;
        if (!p->m_canMove)
            s << L" fixed";
        s << L" covered-click " << coveredClickFlagsToText(p->m_coveredClick) << L"\n";
        // The star marks the root by comparing pointers, so it does not depend on what the
        // arrangement is called.
        for (const Kartenstapel::Anordnung* a : p->getArrangements()) {
            s << L"    " << (a == p->getRootArrangement() ? L"*" : L"") << a->getName() << L" max "
              << a->m_maxCards;
            if (!a->getNested().empty()) {
                std::vector<std::wstring> nested;
                for (const auto* n : a->getNested())
                    nested.push_back(n->getName());
                s << L" next " << join(nested);
            }
            // A wish's `locks` are not printed, so a change in them would not show in the kept
            // text; NestedLayouts checks them for one pile.
            for (const auto& w : a->getWishes())
                s << L" wish@" << w.position << L"=" << colourRuleToText(w.colour) << L"/"
                  << valueRuleToText(w.value);
            s << L"\n";
        }
    }
    for (const DynamicPilePose& d : e.getDynamicPilePoses())
        s << L"  pose " << d.name << L" " << d.relativePosition.x << L"," << d.relativePosition.y << L"\n";
    return s.str();
}

class ShippedGames : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so a missing archive
        // shows up as this one message and not as a load failure per game.
        ASSERT_TRUE(cardrules_test::openArchive()) << "build the vexar_gob target first";
    }
};

struct Expected {
    const wchar_t* file;
    size_t piles;
    uint32_t dealt; // cards the piles ask for
    // Compared with m_cardCount plus m_starCount, so the 56 of Kampagne1 is 52 cards and the 4
    // stars NestedLayouts expects.
    uint32_t cards;
};

// The rows' order is also the order of the games in the kept description, so moving a row calls
// for a fresh fixture. In each row the cards dealt equal the cards in the game: the piles must ask
// for the whole deck.
const Expected kShippedGames[] = {
    {L"Klondike1.dat", 13, 52, 52}, {L"Klondike3.dat", 13, 52, 52}, {L"FreeCell.dat", 16, 52, 52},
    {L"Spider1.dat", 19, 104, 104}, {L"Spider2.dat", 19, 104, 104}, {L"Pyramide.dat", 4, 52, 52},
    {L"Golf.dat", 9, 52, 52},       {L"TriPeaks.dat", 3, 52, 52},   {L"Yukon.dat", 11, 52, 52},
    {L"Canfield.dat", 11, 52, 52}, {L"FortyThieves.dat", 20, 104, 104}, {L"Scorpion.dat", 12, 52, 52},
    {L"BakersDozen.dat", 17, 52, 52}, {L"BeleagueredCastle.dat", 12, 52, 52}, {L"SirTommy.dat", 9, 52, 52},
    {L"GrandfathersClock.dat", 20, 52, 52}, {L"Nestor.dat", 13, 52, 52}, {L"LaBelleLucie.dat", 23, 52, 52},
    {L"Strategy.dat", 13, 52, 52},
    {L"Whitehead.dat", 14, 52, 52}, {L"Thoughtful.dat", 13, 52, 52}, {L"Tens.dat", 14, 36, 36},
    {L"Elevens.dat", 11, 52, 52},
    {L"Kampagne1.dat", 16, 56, 56}, {L"Kampagne2.dat", 16, 56, 56},
    {L"PussInTheCorner.dat", 9, 52, 52},
};

} // namespace

TEST_F(ShippedGames, EachLoadsWithWhatItsFileSays) {
    std::wstring all;
    for (const Expected& g : kShippedGames) {
        SCOPED_TRACE(std::string(g.file, g.file + wcslen(g.file)));
        Kartenmanager e;
        // Declared ahead of the load, so that complaints logged while the archive entry is read
        // count as well as those from the definition.
        Ostrel::LogCapture log;
        XMLNode doc;
        // A file that does not load ends the whole test, so the later games and the text
        // comparison are not reached; the EXPECT checks below let the loop go on to the next game.
        ASSERT_TRUE(doc.load(std::wstring(L"data\\Spiele\\") + g.file));
        e.loadGameDefinition(doc);
        EXPECT_TRUE(log.text().empty()) << std::string(log.text().begin(), log.text().end());
        EXPECT_EQ(e.getPiles().size(), g.piles);
        EXPECT_EQ(e.getPileTemplates().size(), 8u);
        uint32_t dealt = 0;
        for (const Kartenstapel* p : e.getPiles()) {
            dealt += uint32_t(p->m_initHidden + p->m_initVisible);
            EXPECT_NE(p->getRootArrangement(), nullptr) << std::wstring(p->getName()).size();
        }
        EXPECT_EQ(dealt, g.dealt);
        EXPECT_EQ(e.m_cardCount + e.m_starCount, g.cards);
        // Taken straight after loading, with no game started, so the text holds the definition's
        // values and not those of a game in play.
        all += describe(e);
        // Every pile list names existing piles or names the templates share.
        for (const Kartenstapel* p : e.getPiles())
            for (const std::wstring& n : p->m_linkedPiles)
                EXPECT_NE(e.findPile(n), nullptr);
    }
    // What the engine read, pile by pile, against the description kept with
    // the tests; OSTREL_UPDATE_GOLDEN=1 writes it afresh after a data change.
    const std::string text = win32::wideToUtf8(all.c_str(), all.size());
    const std::string golden = OSTREL_FIXTURES_DIR "/cardrules/shipped_games.txt";
    // Only the variable's presence counts: setting it to 0 rewrites the fixture too.
    if (std::getenv("OSTREL_UPDATE_GOLDEN")) {
        // The unnamed stream closes at the end of this statement, so the read below sees the
        // finished file, and after a successful write the comparison passes. Binary mode on both
        // sides keeps Windows from translating the line ends.
        std::ofstream(golden, std::ios::binary) << text;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream now(text), then(kept);
    for (int line = 1;; ++line) {
        std::string a, b;
        const bool moreNow = bool(std::getline(now, a));
        const bool moreThen = bool(std::getline(then, b));
        if (!moreNow && !moreThen)
            break;
        // The two flags are compared as well because a text that has run out leaves its string
        // empty, which would otherwise equal a blank line in the other. The loop stops at the
        // first difference, since one added line would shift all that follow.
        if (a != b || moreNow != moreThen) {
            ADD_FAILURE() << golden << ":" << line << ": read \"" << (moreNow ? a : "<end>") << "\", kept \""
                          << (moreThen ? b : "<end>") << "\"";
            break;
        }
    }
}

TEST_F(ShippedGames, UmlautKeywordsReachTheReader) {
    Kartenmanager e;
    XMLNode doc;
    ASSERT_TRUE(doc.load(L"data\\Spiele\\Klondike1.dat"));
    e.loadGameDefinition(doc);
    // "VERKNÜPFT" names the stock's waste; "KÖNIG" is the empty-column rule.
    EXPECT_EQ(e.findPile(L"STAPEL_VORRAT")->m_linkedPiles, std::vector<std::wstring>{L"STAPEL_MUELL"});
    // The rule for an empty column is held apart from the rule for a column with cards, which the
    // next check covers by its colour part.
    EXPECT_EQ(e.findPile(L"STAPEL_TABLEAU_1")->m_acceptValueEmpty, VALUE_KOENIG);
    EXPECT_EQ(e.findPile(L"STAPEL_TABLEAU_1")->m_acceptColour, COLOUR_ALLE_WECHSEL);
}

TEST_F(ShippedGames, NestedLayouts) {
    Kartenmanager e;
    XMLNode doc;
    ASSERT_TRUE(doc.load(L"data\\Spiele\\TriPeaks.dat"));
    e.loadGameDefinition(doc);
    const Kartenstapel* peaks = e.findPile(L"STAPEL_GIPFEL");
    ASSERT_NE(peaks, nullptr);
    // The root BASIS is in this list too, which leaves 28 for the cards of the peaks: 3, 6 and 9
    // in the upper rows and 10 in the base row.
    EXPECT_EQ(peaks->getArrangements().size(), 29u);
    EXPECT_EQ(peaks->getRootArrangement()->getName(), L"BASIS");
    // A base-row card that lies between two peaks rests on a card of each.
    const auto* between = peaks->findArrangement(L"R3_3");
    // Has to be an ASSERT: the next two checks index both parents, and they also fix their order,
    // R2_2 before R2_3.
    ASSERT_EQ(between->getParents().size(), 2u);
    EXPECT_EQ(between->getParents()[0]->getName(), L"R2_2");
    EXPECT_EQ(between->getParents()[1]->getName(), L"R2_3");
    // Runs reached through two parents count twice in the capacity fold.
    EXPECT_GE(peaks->getRootArrangement()->getFreeCapacity(true), 28u);

    // A second engine keeps this definition apart from the TriPeaks piles that `peaks` and
    // `between` point into.
    Kartenmanager k;
    XMLNode camp;
    ASSERT_TRUE(camp.load(L"data\\Spiele\\Kampagne1.dat"));
    k.loadGameDefinition(camp);
    EXPECT_EQ(k.m_starCount, 4u);
    EXPECT_EQ(k.findWildcardPile()->getName(), L"STAPEL_WILDCARD");
    EXPECT_EQ(k.findJokerPile()->getName(), L"STAPEL_JOKER");
    EXPECT_EQ(k.getDynamicPilePoses().size(), 2u);
    EXPECT_EQ(k.m_specialPileName, L"STAPEL_VORRAT");
    const auto& wishes = k.findPile(L"STAPEL_TABLEAU_6")->getRootArrangement()->getWishes();
    ASSERT_EQ(wishes.size(), 1u);
    EXPECT_EQ(wishes[0].locks, D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(wishes[0].value, VALUE_KOENIG);
}

// In Yukon, Russian, Alaska and Scorpion a face-up card moves with every card lying on it,
// ordered or not: no offered move pulls a card out from under others, and
// some move takes a disordered group along.
TEST_F(ShippedGames, WholeGroupsMoveInYukonLikeGames) {
    for (const wchar_t* file : {L"Yukon.dat", L"Russian.dat", L"Alaska.dat", L"Scorpion.dat"}) {
        SCOPED_TRACE(std::string(file, file + wcslen(file)));
        // Both counts run over all three seeds of one file and start again for the next, so a
        // single deal may lack a disordered group without failing the test.
        size_t groups = 0, disordered = 0;
        for (const wchar_t* seed : {L"1", L"2", L"3"}) {
            Kartenmanager e;
            XMLNode doc;
            ASSERT_TRUE(doc.load(std::wstring(L"data\\Spiele\\") + file));
            e.loadGameDefinition(doc);
            e.startGame(seed, true, {}, {}, 0.0f);
            e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
            for (const MoveHint& h : e.getHints()) {
                if (!h.move)
                    continue;
                const std::vector<Karte*> cards = h.source->getCards();
                const size_t at = size_t(std::find(cards.begin(), cards.end(), h.card) - cards.begin());
                // If the hinted card is not in its source pile, std::find returns the end and `at`
                // equals the size, which fails here before `at` is used.
                ASSERT_LT(at, cards.size());
                // With six cards in the pile and the hinted card at index 2, the move must carry 6
                // - 2 = 4 cards.
                EXPECT_EQ(h.moving.size(), cards.size() - at) << "a card leaves cards lying on it behind";
                if (h.moving.size() > 1)
                    ++groups;
                // Only values are compared, not colours. A group 9, 8, 5 passes at 9 and 8 but
                // breaks at 8 and 5, since 5 + 1 is not 8; the break then counts it once however
                // many gaps it has. A lone card never enters the loop.
                for (size_t i = at; i + 1 < cards.size(); ++i)
                    if (cards[i + 1]->getValue() + 1 != cards[i]->getValue()) {
                        ++disordered;
                        break;
                    }
            }
        }
        // The checks above run only for offered moves, so without these two a game that offered
        // none would pass.
        EXPECT_GT(groups, 0u);
        EXPECT_GT(disordered, 0u);
    }
}
