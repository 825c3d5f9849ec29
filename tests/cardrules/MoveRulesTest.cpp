// The move rules per rule family: a table of legal and illegal moves.

#include "cards/rules/Kartenmanager.h"
#include "core/data/XMLNode.h"

#include <gtest/gtest.h>

using namespace Solitaire;

namespace {

// Short names keep the rows of the table below readable as {colour, value}. D and H are red, K and
// P black. Values count from 0, the ace, to 12, the king.
const int32_t K = COLOUR_KREUZ, D = COLOUR_KARO, P = COLOUR_PIK, H = COLOUR_HERZ;

// A table of piles from a definition text, and cards put on them by hand.
struct Table {
    Kartenmanager engine;
    // A definition that fails to parse is only recorded as a failure; the constructor goes on, so
    // later errors in the same test may follow from it.
    explicit Table(const std::wstring& definition) {
        Ostrel::XMLNode doc;
        EXPECT_TRUE(doc.load(definition, 1));
        engine.loadGameDefinition(doc);
    }
    // The name must occur in the definition, because callers use the result without testing it.
    Kartenstapel* pile(const wchar_t* name) { return engine.findPile(name); }
    // Takes colour before value, the reverse of Karte's constructor. The number of cards made so
    // far goes in as the last constructor argument, so it differs for each card of a table.
    Karte* card(int32_t colour, int32_t value, bool faceUp = true) {
        auto* c = new Karte(value, colour, 0, int32_t(engine.m_cards.size()));
        engine.m_cards.push_back(c);
        // Rate 0 and delay 0 turn the card at once, so the rules see the wanted face without any
        // animation being stepped.
        c->setVisible(faceUp, 0.0f, 0.0f);
        return c;
    }
    // Cards bottom first.
    std::vector<Karte*> put(const wchar_t* name, std::initializer_list<std::pair<int32_t, int32_t>> cards,
                            bool faceUp = true) {
        // Cards go on in the order given, and the result holds just these new cards, so front() is
        // the lowest of them and not the bottom of the pile. Insertion is expected to succeed even
        // where the pile's rule would refuse the card as a move, which lets the tests lay broken
        // sequences.
        std::vector<Karte*> made;
        for (auto [colour, value] : cards) {
            made.push_back(card(colour, value, faceUp));
            EXPECT_TRUE(pile(name)->insertCard(made.back(), nullptr, true, true));
        }
        return made;
    }
    // The card and what lies on it, as a drag takes them.
    static CardList group(Karte* c) {
        // The 0 takes no cards from below c and the -1 sets no limit on those above it. From the
        // lowest of four cards the list holds all four, with c first.
        CardList list;
        c->collectLinked(list, false, 0, -1);
        return list;
    }
};

// One row of the table: a target pile with these attributes holds the card below, or nothing, and
// the placed card is offered to it alone. The family is only a label for the failure message.
struct MoveCase {
    const char* family;
    const wchar_t* rules;              // attributes of the target pile
    std::pair<int32_t, int32_t> below; // value -1: the pile is empty
    std::pair<int32_t, int32_t> placed;
    bool legal;
};

// The rules text is spliced as it stands into the start tag of ZIEL, so it must be well-formed
// attributes. QUELLE names ZIEL as a target and ZIEL names QUELLE as a source; without that
// pairing a move would be refused before the rule under test could decide.
std::wstring definition(const wchar_t* rules) {
    return std::wstring(LR"(<SPIEL>
        <STAPEL NAME="QUELLE"><ANORDNUNG/><ZIELSTAPEL>"|ZIEL|"</ZIELSTAPEL></STAPEL>
        <STAPEL NAME="ZIEL" )") +
           rules + LR"(><ANORDNUNG/><QUELLSTAPEL>"|QUELLE|"</QUELLSTAPEL></STAPEL>
    </SPIEL>)";
}

// Worked rows: with wrap bounds from ASS to BUBE the values run 0 to 10, so 0 follows 10 but does
// not follow 12. Pairs add the values counted from 1: 11 and 0 give 12 + 1 = 13, 5 and 6 give 6 +
// 7 = 13, while 6 and 6 give 14 and are refused. With gKÖNIG a king needs no partner: it goes on
// an empty pile or on another king, but an ace no longer goes on a king, although 13 + 1 = 14 is
// the only sum it could make.
const MoveCase kCases[] = {
    // Alternating colours, one value down (a tableau).
    {"alternating",
     LR"(ACCEPT_KARTEN_FARBE="ALLE_WECHSEL" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS")",
     {P, 7},
     {H, 6},
     true},
    {"alternating",
     LR"(ACCEPT_KARTEN_FARBE="ALLE_WECHSEL" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS")",
     {H, 7},
     {D, 6},
     false},
    {"alternating",
     LR"(ACCEPT_KARTEN_FARBE="ALLE_WECHSEL" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS")",
     {P, 7},
     {H, 5},
     false},
    {"alternating",
     LR"(ACCEPT_KARTEN_FARBE="ALLE_WECHSEL" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS")",
     {P, 0},
     {H, 12},
     false},
    {"red on black",
     LR"(ACCEPT_KARTEN_FARBE="ROT/SCHWARZ" ACCEPT_KARTEN_WERT="ALLES")",
     {K, 3},
     {D, 9},
     true},
    {"red on black",
     LR"(ACCEPT_KARTEN_FARBE="ROT/SCHWARZ" ACCEPT_KARTEN_WERT="ALLES")",
     {K, 3},
     {P, 9},
     false},
    // Same suit, one value up (a foundation).
    {"same suit",
     LR"(ACCEPT_KARTEN_FARBE="VORHERIGE" ACCEPT_KARTEN_WERT="VORHERIGE_PLUS")",
     {H, 0},
     {H, 1},
     true},
    {"same suit",
     LR"(ACCEPT_KARTEN_FARBE="VORHERIGE" ACCEPT_KARTEN_WERT="VORHERIGE_PLUS")",
     {H, 0},
     {D, 1},
     false},
    {"same suit",
     LR"(ACCEPT_KARTEN_FARBE="VORHERIGE" ACCEPT_KARTEN_WERT="VORHERIGE_PLUS")",
     {H, 0},
     {H, 2},
     false},
    {"same suit",
     LR"(ACCEPT_KARTEN_FARBE="VORHERIGE" ACCEPT_KARTEN_WERT="VORHERIGE_PLUS")",
     {H, 12},
     {H, 0},
     false},
    {"fixed colour below", LR"(ACCEPT_KARTEN_FARBE="HERZ" ACCEPT_KARTEN_WERT="ALLES")", {H, 4}, {P, 2}, true},
    {"fixed colour below",
     LR"(ACCEPT_KARTEN_FARBE="HERZ" ACCEPT_KARTEN_WERT="ALLES")",
     {P, 4},
     {H, 2},
     false},
    {"fixed value placed",
     LR"(ACCEPT_KARTEN_FARBE="ALLES" ACCEPT_KARTEN_WERT="KÖNIG")",
     {P, 4},
     {H, 12},
     true},
    {"fixed value placed",
     LR"(ACCEPT_KARTEN_FARBE="ALLES" ACCEPT_KARTEN_WERT="KÖNIG")",
     {P, 4},
     {H, 11},
     false},
    // Anything.
    {"any", LR"(ACCEPT_KARTEN_FARBE="ALLES" ACCEPT_KARTEN_WERT="ALLES")", {P, 4}, {P, 4}, true},
    {"nothing", LR"(ACCEPT_KARTEN_FARBE="NICHTS" ACCEPT_KARTEN_WERT="ALLES")", {P, 4}, {H, 3}, false},
    // Empty piles judge the placed card alone.
    {"empty king", LR"(ACCEPT_KARTEN_WERT_LEER="KÖNIG")", {0, -1}, {P, 12}, true},
    {"empty king", LR"(ACCEPT_KARTEN_WERT_LEER="KÖNIG")", {0, -1}, {P, 11}, false},
    {"empty ace", LR"(ACCEPT_KARTEN_WERT_LEER="ASS" ACCEPT_KARTEN_FARBE_LEER="ROT")", {0, -1}, {D, 0}, true},
    {"empty ace", LR"(ACCEPT_KARTEN_WERT_LEER="ASS" ACCEPT_KARTEN_FARBE_LEER="ROT")", {0, -1}, {K, 0}, false},
    // Rank up and down, with and without wrap-around.
    {"plus minus", LR"(ACCEPT_KARTEN_WERT="PLUS_MINUS")", {P, 5}, {H, 4}, true},
    {"plus minus", LR"(ACCEPT_KARTEN_WERT="PLUS_MINUS")", {P, 5}, {H, 6}, true},
    {"plus minus", LR"(ACCEPT_KARTEN_WERT="PLUS_MINUS")", {P, 5}, {H, 7}, false},
    {"plus minus", LR"(ACCEPT_KARTEN_WERT="PLUS_MINUS")", {P, 0}, {H, 12}, false},
    {"plus minus wrap", LR"(ACCEPT_KARTEN_WERT="PLUS_MINUS" WRAP_AROUND="1")", {P, 0}, {H, 12}, true},
    {"plus minus wrap", LR"(ACCEPT_KARTEN_WERT="PLUS_MINUS" WRAP_AROUND="1")", {P, 12}, {H, 0}, true},
    {"minus wrap", LR"(ACCEPT_KARTEN_WERT="VORHERIGE_MINUS" WRAP_AROUND="1")", {P, 0}, {H, 12}, true},
    {"plus wrap", LR"(ACCEPT_KARTEN_WERT="VORHERIGE_PLUS" WRAP_AROUND="1")", {P, 12}, {H, 0}, true},
    {"wrap bounds",
     LR"(ACCEPT_KARTEN_WERT="VORHERIGE_PLUS" WRAP_AROUND="1" WRAP_MODE="ASS BUBE")",
     {P, 10},
     {H, 0},
     true},
    {"wrap bounds",
     LR"(ACCEPT_KARTEN_WERT="VORHERIGE_PLUS" WRAP_AROUND="1" WRAP_MODE="ASS BUBE")",
     {P, 12},
     {H, 0},
     false},
    {"wrap off by word",
     LR"(ACCEPT_KARTEN_WERT="VORHERIGE_MINUS" WRAP_AROUND="1" WRAP_MODE="ZWEI")",
     {P, 0},
     {H, 12},
     false},
    // Pairs by sum.
    {"pairs 13", LR"(PAIRS="1" ACCEPT_KARTEN_WERT="KÖNIG")", {P, 11}, {H, 0}, true},
    {"pairs 13", LR"(PAIRS="1" ACCEPT_KARTEN_WERT="KÖNIG")", {P, 5}, {H, 6}, true},
    {"pairs 13", LR"(PAIRS="1" ACCEPT_KARTEN_WERT="KÖNIG")", {P, 6}, {H, 6}, false},
    {"pairs 13", LR"(PAIRS="1" ACCEPT_KARTEN_WERT_LEER="KÖNIG")", {0, -1}, {H, 12}, false},
    {"pairs g13", LR"(PAIRS="1" ACCEPT_KARTEN_WERT_LEER="gKÖNIG")", {0, -1}, {H, 12}, true},
    {"pairs g13", LR"(PAIRS="1" ACCEPT_KARTEN_WERT="gKÖNIG")", {P, 12}, {H, 12}, true},
    {"pairs g13", LR"(PAIRS="1" ACCEPT_KARTEN_WERT="gKÖNIG")", {P, 12}, {H, 0}, false},
    {"pairs g13", LR"(PAIRS="1" ACCEPT_KARTEN_WERT="gKÖNIG")", {P, 3}, {H, 8}, true},
    // Star cards only ever fit star cards.
    {"star", LR"(ACCEPT_KARTEN_FARBE="ALLES" ACCEPT_KARTEN_WERT="ALLES")", {P, 3}, {COLOUR_EXTRA, 0}, false},
    {"star",
     LR"(ACCEPT_KARTEN_FARBE="ROT/SCHWARZ" ACCEPT_KARTEN_WERT="ALLES")",
     {COLOUR_EXTRA, 0},
     {COLOUR_EXTRA, 0},
     false},
    {"star",
     LR"(ACCEPT_KARTEN_FARBE="ALLES" ACCEPT_KARTEN_WERT="ALLES")",
     {COLOUR_EXTRA, 0},
     {COLOUR_EXTRA, 0},
     true},
};

} // namespace

// Builds a fresh table for each row, so no card or rule carries over from one row to the next.
TEST(MoveRules, SingleCardTable) {
    for (const MoveCase& c : kCases) {
        Table t(definition(c.rules));
        if (c.below.second >= 0)
            t.put(L"ZIEL", {c.below});
        // The placed card must lie on QUELLE first, since the pile a card comes from is part of
        // the verdict.
        Karte* moved = t.put(L"QUELLE", {c.placed}).front();
        const std::wstring placed = cardName(c.placed.first, c.placed.second);
        const std::wstring below = c.below.second >= 0 ? cardName(c.below.first, c.below.second) : L"empty";
        EXPECT_EQ(t.pile(L"ZIEL")->canAccept(Table::group(moved), nullptr), c.legal)
            << c.family << ": " << std::string(placed.begin(), placed.end()) << " on "
            << std::string(below.begin(), below.end());
    }
}

// Each refusal here has a cause other than colour or value: the size of the group, the lists of
// sources and targets, or an empty group. A move needs both ends to agree: A names C as a target,
// but C names no source, so C refuses.
TEST(MoveRules, SourcesTargetsAndSizes) {
    Table t(LR"(<SPIEL>
        <STAPEL NAME="A"><ANORDNUNG/><ZIELSTAPEL>"|B|" "|C|"</ZIELSTAPEL></STAPEL>
        <STAPEL NAME="B" ACCEPT_STAPEL_SIZE="1"><ANORDNUNG/><QUELLSTAPEL>"|A|" "|W|"</QUELLSTAPEL></STAPEL>
        <STAPEL NAME="C"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="D" MIN_ACCEPT_STAPEL_SIZE="3"><ANORDNUNG/><QUELLSTAPEL>"|A|"</QUELLSTAPEL></STAPEL>
        <STAPEL NAME="W" STAPELTYP="WILDCARD"><ANORDNUNG/><ZIELSTAPEL>"|B|"</ZIELSTAPEL></STAPEL>
    </SPIEL>)");
    // The second card lies on the first, so the group of a[0] has two cards and that of a[1] has
    // one.
    auto a = t.put(L"A", {{P, 5}, {H, 4}});
    EXPECT_TRUE(t.pile(L"B")->canAccept(Table::group(a[1]), nullptr));
    EXPECT_FALSE(t.pile(L"B")->canAccept(Table::group(a[0]), nullptr)); // two cards, at most one
    EXPECT_FALSE(t.pile(L"C")->canAccept(Table::group(a[1]), nullptr)); // C does not list A
    EXPECT_FALSE(t.pile(L"D")->canAccept(Table::group(a[0]), nullptr)); // fewer than three
    EXPECT_FALSE(t.pile(L"A")->canAccept(Table::group(a[1]), nullptr)); // back home without a target
    EXPECT_FALSE(t.pile(L"B")->canAccept({}, nullptr));
    // From a wildcard pile: no colour or value test.
    t.pile(L"B")->m_acceptValue = VALUE_NICHTS;
    auto w = t.put(L"W", {{K, 9}});
    // B needs a card here, because m_acceptValue judges a card placed on another. With
    // VALUE_NICHTS it would refuse any ordinary card, so acceptance shows that the test was
    // skipped for a card from W.
    t.put(L"B", {{K, 2}});
    EXPECT_TRUE(t.pile(L"B")->canAccept(Table::group(w[0]), nullptr));
}

// Changes one property of the same base card at a time, so each verdict can be put down to the
// last change. The values fit throughout: a red 6 on a black 7.
TEST(MoveRules, FaceDownLockedAndJokers) {
    Table t(definition(LR"(ACCEPT_KARTEN_FARBE="ALLE_WECHSEL" ACCEPT_KARTEN_WERT="VORHERIGE_MINUS")"));
    auto hidden = t.put(L"ZIEL", {{P, 7}}, false);
    Karte* seven = t.put(L"QUELLE", {{H, 6}}).front();
    EXPECT_FALSE(t.pile(L"ZIEL")->canAccept(Table::group(seven), nullptr)); // only face-down free cards
    hidden[0]->setVisible(true, 0.0f, 0.0f);
    EXPECT_TRUE(t.pile(L"ZIEL")->canAccept(Table::group(seven), nullptr));
    hidden[0]->setLock(D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    EXPECT_FALSE(t.pile(L"ZIEL")->canAccept(Table::group(seven), nullptr)); // a locked card is no base
    // The card is still locked at this point; being a joker outweighs the lock.
    hidden[0]->setJoker(true);
    EXPECT_TRUE(t.pile(L"ZIEL")->canAccept(Table::group(seven), nullptr));
    // A joker as the first moving card goes even on face-down cards.
    Table u(definition(LR"(ACCEPT_KARTEN_FARBE="NICHTS")"));
    // Two things speak against this move, the face-down base and a colour rule that takes nothing,
    // and the joker passes both.
    u.put(L"ZIEL", {{P, 7}}, false);
    Karte* joker = u.put(L"QUELLE", {{H, 6}}).front();
    joker->setJoker(true);
    EXPECT_TRUE(u.pile(L"ZIEL")->canAccept(Table::group(joker), nullptr));
}

// The run is laid from value 12 down to 0, so run[i] has the value 12 - i. Taking run[0] moves all
// thirteen cards, taking run[1] moves twelve. ZIEL stays empty throughout, so the rule for empty
// piles decides.
TEST(MoveRules, RunsOfThirteen) {
    Table t(definition(
        LR"(ACCEPT_KARTEN_WERT_LEER="STAPEL_MINUS" ACCEPT_KARTEN_FARBE="VORHERIGE" ACCEPT_KARTEN_WERT="STAPEL_MINUS")"));
    std::vector<Karte*> run;
    for (int32_t v = 12; v >= 0; --v)
        run.push_back(t.put(L"QUELLE", {{P, v}}).front());
    EXPECT_TRUE(t.pile(L"ZIEL")->canAccept(Table::group(run[0]), nullptr));
    EXPECT_FALSE(t.pile(L"ZIEL")->canAccept(Table::group(run[1]), nullptr)); // twelve cards
    // Locks a card in the middle, the one of value 7, while the card that leads the group stays
    // unlocked. The whole group has to be looked at, not just its first card.
    run[5]->setLock(D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f), 0.0f, 0.0f);
    EXPECT_FALSE(t.pile(L"ZIEL")->canAccept(Table::group(run[0]), nullptr)); // a locked card inside
}

// The limit equals the number of linked piles that are empty. FEHLT is named in the list but not
// defined, and it must not count: the result is 3, not 4.
TEST(MoveRules, GroupMovesLimitedByEmptyCells) {
    Table t(LR"(<SPIEL>
        <STAPEL NAME="T" MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER="1" MOVE_STAPEL_FARBE="ALLE_WECHSEL" MOVE_STAPEL_WERT="VORHERIGE_MINUS">
            <ANORDNUNG/><VERKNÜPFT>"|Z1|" "|Z2|" "|Z3|" "|FEHLT|"</VERKNÜPFT></STAPEL>
        <STAPEL NAME="Z1"><ANORDNUNG MAX_CARDS="1"/></STAPEL>
        <STAPEL NAME="Z2"><ANORDNUNG MAX_CARDS="1"/></STAPEL>
        <STAPEL NAME="Z3"><ANORDNUNG MAX_CARDS="1"/></STAPEL>
    </SPIEL>)");
    auto col = t.put(L"T", {{P, 10}, {H, 9}, {K, 8}, {D, 7}});
    // The limit counts the cards lying on the one picked up, not the picked card itself. With a
    // limit of 3 the whole column of four may go.
    EXPECT_EQ(t.pile(L"T")->getMaxMovable(), 3);
    EXPECT_TRUE(t.pile(L"T")->canPickUp(col[0])); // three cards on it, three empty cells
    t.put(L"Z1", {{H, 0}});
    // One filled cell leaves 2. The first card has three cards on it and stays; the second has two
    // and may go.
    EXPECT_EQ(t.pile(L"T")->getMaxMovable(), 2);
    EXPECT_FALSE(t.pile(L"T")->canPickUp(col[0]));
    EXPECT_TRUE(t.pile(L"T")->canPickUp(col[1]));
    // A broken sequence cannot be picked up.
    auto bad = t.put(L"T", {{D, 2}});
    // Only two cards lie on this one, which the limit of 2 allows, so the refusal comes from the
    // sequence: the 2 on the 7 is neither one lower nor of the other colour.
    EXPECT_FALSE(t.pile(L"T")->canPickUp(col[2]));
    EXPECT_TRUE(t.pile(L"T")->canPickUp(bad[0]));
    // Face-down and locked cards stay.
    bad[0]->setLock(D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    EXPECT_FALSE(t.pile(L"T")->canPickUp(bad[0]));
}

// Three settings that change what may be picked up. Y and M switch the sequence check off, so
// their cards need not follow each other, and the count or the linked piles alone decide.
TEST(MoveRules, StackModes) {
    Table t(LR"(<SPIEL>
        <STAPEL NAME="Y" MOVE_STAPEL="0" MOVE_STAPEL_CHECK="0"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="M" MOVE_STAPEL_MAX_SIZE="3" MOVE_STAPEL_CHECK="0"><ANORDNUNG/></STAPEL>
        <STAPEL NAME="O" ONLY_ACTIVE_IF_VERK_LEER="1"><ANORDNUNG/><VERKNÜPFT>"|O|" "|L|"</VERKNÜPFT></STAPEL>
        <STAPEL NAME="L"><ANORDNUNG/></STAPEL>
    </SPIEL>)");
    auto y = t.put(L"Y", {{P, 2}, {P, 9}, {H, 4}});
    // The limit of 0 does not hold a card back here: with MOVE_STAPEL="0" the lowest card can
    // still be picked up with two cards on it.
    EXPECT_EQ(t.pile(L"Y")->getMaxMovable(), 0);
    EXPECT_TRUE(t.pile(L"Y")->canPickUp(y[0])); // whatever lies on it
    auto m = t.put(L"M", {{P, 2}, {P, 9}, {H, 4}, {H, 5}, {H, 6}});
    EXPECT_FALSE(t.pile(L"M")->canPickUp(m[0])); // four cards above it
    EXPECT_TRUE(t.pile(L"M")->canPickUp(m[1]));
    auto o = t.put(L"O", {{P, 2}});
    // O lists itself among its linked piles and holds a card, yet stays active, so its own cards
    // are not counted. A card on L does block it.
    EXPECT_TRUE(t.pile(L"O")->canPickUp(o[0]));
    t.put(L"L", {{H, 3}});
    EXPECT_FALSE(t.pile(L"O")->canPickUp(o[0]));
}

// Covers three things that the move rules build on: the room left in a chain of arrangements, the
// collecting of linked cards, and the list of enabled cards.
TEST(MoveRules, LinkedCardsAndCapacity) {
    Table t(LR"(<SPIEL>
        <STAPEL NAME="S"><ANORDNUNG NAME="A" MAX_CARDS="4"/><ANORDNUNG NAME="B" MAX_CARDS="-1"/></STAPEL>
        <STAPEL NAME="N"><ANORDNUNG NAME="A" MAX_CARDS="4"><NEXT>"|B|"</NEXT></ANORDNUNG><ANORDNUNG NAME="B" MAX_CARDS="-1"/></STAPEL>
    </SPIEL>)");
    auto s = t.put(L"S", {{P, 1}, {P, 2}, {P, 3}, {P, 4}});
    // Both piles have an unlimited arrangement B, but only N links A to it by NEXT. So S is full
    // with four cards in A, whereas N reports the largest unsigned value, which stands for no
    // limit.
    EXPECT_EQ(t.pile(L"S")->getRootArrangement()->getFreeCapacity(true), 0u);
    EXPECT_EQ(t.pile(L"N")->getRootArrangement()->getFreeCapacity(true), 0xFFFFFFFFu);
    CardList list;
    // The third argument limits the cards taken from below, the fourth those from above, and -1
    // lifts the limit. With 0 and 0 just the card itself is taken.
    s[1]->collectLinked(list, false, 0, 0);
    EXPECT_EQ(list.size(), 1u);
    // The list is not cleared between calls, and a card already in it is not added twice: this
    // call adds s[0] only.
    s[1]->collectLinked(list, false, 1, 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].first, s[0]);
    // Adds the two cards still absent, s[2] and s[3]. The number stored with a card is its
    // distance from the card the call started at, so s[3] gets 3.
    s[0]->collectLinked(list, false, 0, -1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3], std::make_pair(s[3], 3));
    s[2]->collectLinked(list, true, -1, -1);
    EXPECT_EQ(list.size(), 4u);
    // An empty list enables every card. As soon as it has an entry, a card must carry a listed
    // display name, which is why the same card is refused until it is renamed.
    EXPECT_TRUE(t.engine.isCardEnabled(s[0]));
    t.engine.getEnabledCards().push_back(L"X");
    EXPECT_FALSE(t.engine.isCardEnabled(s[0]));
    s[0]->setDisplayName(L"X");
    EXPECT_TRUE(t.engine.isCardEnabled(s[0]));
}

// What a tooltip names for a relative colour rule is what the pile takes: for
// every card below, the colours the rule as applied admits are exactly the
// colours a card may have to be accepted on it.
TEST(MoveRules, RelativeColourRulesNameWhatThePileAccepts) {
    // Spells out which of the four suits an applied rule lets in. A result that is neither a suit,
    // a colour nor COLOUR_ALLES admits nothing, so an unresolved relative rule would show up as a
    // mismatch wherever the pile accepts the card.
    auto admits = [](int32_t applied, int32_t colour) {
        if (applied >= 0 && applied <= 3)
            return applied == colour;
        if (applied == COLOUR_ROT)
            return colour == D || colour == H;
        if (applied == COLOUR_SCHWARZ)
            return colour == K || colour == P;
        return applied == COLOUR_ALLES;
    };
    // Five rules with four suits below and four placed make 80 tables. Both sides of the
    // comparison come from the engine, so this shows that they agree; the fixed results are
    // checked in the next test.
    for (const wchar_t* word : {L"ALLE_SELBE", L"VORHERIGE", L"VORHERIGE_FARBE", L"ALLE_WECHSEL", L"ROT/SCHWARZ"}) {
        const int32_t rule = colourRuleFromText(word);
        for (int32_t below : {K, D, P, H})
            for (int32_t placed : {K, D, P, H}) {
                SCOPED_TRACE(testing::Message() << std::string(word, word + wcslen(word)) << " " << below << " "
                                                << placed);
                // The value rule takes everything, so colour alone decides. The joined text is a
                // temporary that lives until this statement ends, long enough because definition
                // copies it into its own string.
                Table t(definition((std::wstring(LR"(ACCEPT_KARTEN_FARBE=")") + word +
                                    LR"(" ACCEPT_KARTEN_WERT="ALLES")")
                                       .c_str()));
                t.put(L"ZIEL", {{below, 5}});
                const auto moved = t.put(L"QUELLE", {{placed, 4}});
                EXPECT_EQ(t.pile(L"ZIEL")->canAccept(Table::group(moved[0]), nullptr),
                          admits(nextColourRule(rule, below), placed));
            }
    }
}

// Pins the results for given cards below. A relative colour rule becomes a suit or a colour that
// no longer depends on the card below: VORHERIGE keeps the exact suit, VORHERIGE_FARBE and
// ALLE_SELBE widen it to red or black, and a fixed suit such as COLOUR_HERZ passes through
// unchanged.
TEST(MoveRules, RulesAsApplied) {
    EXPECT_EQ(nextColourRule(COLOUR_ALLE_WECHSEL, H), COLOUR_SCHWARZ);
    EXPECT_EQ(nextColourRule(COLOUR_ROT_SCHWARZ, P), COLOUR_ROT);
    EXPECT_EQ(nextColourRule(COLOUR_VORHERIGE_FARBE, D), COLOUR_ROT);
    EXPECT_EQ(nextColourRule(COLOUR_ALLE_SELBE, K), COLOUR_SCHWARZ);
    EXPECT_EQ(nextColourRule(COLOUR_VORHERIGE, K), K);
    EXPECT_EQ(nextColourRule(COLOUR_HERZ, K), COLOUR_HERZ);
    // Room for two results, since PLUS_MINUS can yield a value on either side. The return value
    // tells how many were found.
    int32_t out[2];
    // Without wrap-around nothing lies below 0, and the single result says so with VALUE_NICHTS.
    // With it, the value steps round to the upper bound, 12.
    EXPECT_EQ(nextValueRules(VALUE_VORHERIGE_MINUS, 0, false, 0, 12, false, out), 1);
    EXPECT_EQ(out[0], VALUE_NICHTS);
    EXPECT_EQ(nextValueRules(VALUE_VORHERIGE_MINUS, 0, true, 0, 12, false, out), 1);
    EXPECT_EQ(out[0], 12);
    EXPECT_EQ(nextValueRules(VALUE_PLUS_MINUS, 12, true, 0, 12, false, out), 2);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[1], 0);
    // Here the missing lower neighbour is left out instead of being reported as VALUE_NICHTS, so
    // one result remains, 0 + 1 = 1.
    EXPECT_EQ(nextValueRules(VALUE_PLUS_MINUS, 0, false, 0, 12, false, out), 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(nextValueRules(VALUE_K_FIRST + 3, 5, false, 0, 12, false, out), 0);
    EXPECT_EQ(nextValueRules(VALUE_KOENIG, 4, false, 0, 12, true, out), 1);
    EXPECT_EQ(out[0], 7); // 5 + 8 = 13
    EXPECT_EQ(nextValueRules(VALUE_G_FIRST + 12, 12, false, 0, 12, true, out), 1);
    EXPECT_EQ(out[0], 47);
}
