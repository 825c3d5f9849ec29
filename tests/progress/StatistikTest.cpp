/*
 * Exercises the statistics records and the set that passes counting calls on to them.
 * Single-record tests build a Statistik directly, set its public counters and check reset, saving
 * to an XML node and loading back. The set tests work on the StatistikSet singleton, where a
 * default record is listed beside the records a test adds, and a counting call is expected to
 * reach them all. That set is shared state, so the expected counts and sizes hold only if a test
 * starts with a fresh one. Records are reference counted: a test that creates one with new also
 * gives up its own reference with release().
 */
#include "ProgressTestSupport.h"

#include "core/Utilities.h"

#include <functional>

using namespace Solitaire;
using Ostrel::XMLNode;
using progresstest::parse;

namespace {

class StatistikTest : public progresstest::ProgressTest {};

// Keeps the order in which the node lists its attributes, so comparing the result checks order as
// well as presence.
std::vector<std::wstring> attributeNames(const XMLNode& node) {
    std::vector<std::wstring> names;
    for (const auto* a : node.getAttributes())
        names.push_back(a->getName());
    return names;
}

TEST_F(StatistikTest, NewAndResetRecordsStartFromZeroWithMultiplierOne) {
    Statistik s(L"X");
    s.m_clicks = 5;
    s.m_time = 3.0f;
    s.m_maxMultiplier = 4.0f;
    // The fields were set to other values first, so the checks show that reset() wrote them. The
    // multiplier goes back to 1, not 0, the same value a new record has.
    s.reset();
    EXPECT_EQ(s.m_clicks, 0u);
    EXPECT_EQ(s.m_time, 0.0f);
    EXPECT_EQ(s.m_maxMultiplier, 1.0f);
    EXPECT_EQ(Statistik(L"Y").m_maxMultiplier, 1.0f);
}

TEST_F(StatistikTest, WritesNameAndFifteenCountersInFileOrder) {
    Statistik s(L"DEFAULT");
    XMLNode node(L"STATISTIK");
    s.save(node);
    // Whole lists are compared, so a missing, extra or swapped attribute fails. The largest
    // multiplier is not among the names because it is not saved.
    const std::vector<std::wstring> expected = {L"NAME",  L"MOUSE_KM", L"CLICK",     L"DBL_CLICK",  L"FAIL_DBL_CLICK",
                                                L"STARTED", L"WON",    L"END",       L"UNDOS",      L"TIME",
                                                L"TIPPS", L"MOVED",    L"MIX",       L"MAX_COMBO",  L"ANZ_COMBOS",
                                                L"COMBOS"};
    EXPECT_EQ(attributeNames(node), expected);
}

TEST_F(StatistikTest, RoundTripKeepsEveryCounterIncludingValuesAboveTwoToThe31) {
    Statistik s(L"VAR_STATS");
    uint32_t v = 0x80000001u;
    // Gives the integer counters consecutive values from 0x80000001 up, so m_clicks gets
    // 0x80000002 and m_combos, the fourteenth, 0x8000000E. As no two are equal, a counter stored
    // under another one's attribute shows up.
    for (uint32_t Statistik::*f : {&Statistik::m_mouseKm, &Statistik::m_clicks, &Statistik::m_doubleClicks,
                                    &Statistik::m_failedDoubleClicks, &Statistik::m_started, &Statistik::m_won,
                                    &Statistik::m_ended, &Statistik::m_undos, &Statistik::m_tipps, &Statistik::m_mix,
                                    &Statistik::m_moved, &Statistik::m_anzCombos, &Statistik::m_maxCombo,
                                    &Statistik::m_combos})
        s.*f = v++;
    // The largest 32-bit value, which a signed conversion on the way out or in would turn into -1
    // or cut short.
    s.m_mouseKm = 0xFFFFFFFFu;
    // Floats of this size are 0.125 apart, so the value is held exactly; writing too few digits
    // would change it and fail the exact comparison below.
    s.m_time = 1234567.875f; // a long total keeps its fractions
    s.m_maxMultiplier = 7.0f;
    XMLNode node(L"STATISTIK");
    s.save(node);
    Statistik back(node);
    EXPECT_EQ(back.getName(), L"VAR_STATS");
    EXPECT_EQ(back.m_mouseKm, 0xFFFFFFFFu);
    EXPECT_EQ(back.m_clicks, 0x80000002u);
    EXPECT_EQ(back.m_combos, s.m_combos);
    EXPECT_EQ(back.m_mix, s.m_mix);
    EXPECT_EQ(back.m_moved, s.m_moved);
    EXPECT_EQ(back.m_time, 1234567.875f);
    EXPECT_EQ(back.m_maxMultiplier, 1.0f); // never stored
}

TEST_F(StatistikTest, ReadingTakesAnyOrderAndLeavesAbsentKeys) {
    XMLNode node = parse(L"<STATISTIK COMBOS=\"3\" TIME=\"12.5\" CLICK=\"abc\" WON=\"2\"/>");
    Statistik s(L"X");
    // Values set before loading tell the two cases apart: the unreadable CLICK overwrites 4 with
    // 0, while the missing UNDOS leaves 9 alone. NAME is missing too, so the record stays "X".
    s.m_undos = 9;
    s.m_clicks = 4;
    s.load(node);
    EXPECT_EQ(s.m_combos, 3u);
    EXPECT_EQ(s.m_time, 12.5f);
    EXPECT_EQ(s.m_clicks, 0u); // unreadable reads 0
    EXPECT_EQ(s.m_won, 2u);
    EXPECT_EQ(s.m_undos, 9u); // absent: unchanged
    EXPECT_EQ(s.getName(), L"X");
}

// Every counting operation against the field it must change, in every listed record.
struct CountCase {
    const char* name;
    // Makes a single counting call on the set.
    std::function<void(StatistikSet&)> count;
    // Returns double so that integer and float counters fit one table; a double holds both kinds
    // exactly.
    std::function<double(const Statistik&)> field;
    // Value of the field after one call on a freshly reset record. For the maxima it must lie
    // above the start value, as 2.5 does above 1, or the call would change nothing.
    double expected;
};

TEST_F(StatistikTest, EveryCounterReachesEveryListedRecord) {
    const std::vector<CountCase> cases = {
        {"mouse", [](StatistikSet& s) { s.addMouseDistance(17); }, [](const Statistik& r) { return r.m_mouseKm; }, 17},
        {"click", [](StatistikSet& s) { s.countClick(); }, [](const Statistik& r) { return r.m_clicks; }, 1},
        {"dbl", [](StatistikSet& s) { s.countDoubleClick(); }, [](const Statistik& r) { return r.m_doubleClicks; }, 1},
        {"faildbl", [](StatistikSet& s) { s.countFailedDoubleClick(); },
         [](const Statistik& r) { return r.m_failedDoubleClicks; }, 1},
        {"started", [](StatistikSet& s) { s.countStarted(); }, [](const Statistik& r) { return r.m_started; }, 1},
        {"won", [](StatistikSet& s) { s.countWon(); }, [](const Statistik& r) { return r.m_won; }, 1},
        {"ended", [](StatistikSet& s) { s.countEnded(); }, [](const Statistik& r) { return r.m_ended; }, 1},
        {"undos", [](StatistikSet& s) { s.addUndos(3); }, [](const Statistik& r) { return r.m_undos; }, 3},
        {"time", [](StatistikSet& s) { s.addTime(0.5f); }, [](const Statistik& r) { return r.m_time; }, 0.5},
        {"tip", [](StatistikSet& s) { s.countTip(); }, [](const Statistik& r) { return r.m_tipps; }, 1},
        {"mix", [](StatistikSet& s) { s.countMix(); }, [](const Statistik& r) { return r.m_mix; }, 1},
        {"moved", [](StatistikSet& s) { s.addMoved(4); }, [](const Statistik& r) { return r.m_moved; }, 4},
        {"anzcombos", [](StatistikSet& s) { s.countAnzCombos(); }, [](const Statistik& r) { return r.m_anzCombos; }, 1},
        {"combos", [](StatistikSet& s) { s.countCombos(); }, [](const Statistik& r) { return r.m_combos; }, 1},
        {"maxcombo", [](StatistikSet& s) { s.updateMaxCombo(6); }, [](const Statistik& r) { return r.m_maxCombo; }, 6},
        {"maxmult", [](StatistikSet& s) { s.updateMaxMultiplier(2.5f); },
         [](const Statistik& r) { return r.m_maxMultiplier; }, 2.5},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        StatistikSet* set = StatistikSet::instance();
        // Needed for each case, since the set outlives the loop pass and earlier counts would add
        // to the expected value.
        set->reset();
        Statistik* game = set->addNew(L"STATS");
        Statistik* variant = set->addNew(L"VAR_STATS");
        // Never added to the set, so it shows that being listed, not merely existing, makes a
        // record count.
        Statistik* outside = new Statistik(L"OUTSIDE");
        // Read from the record instead of assumed to be 0, because the multiplier starts at 1.
        const double untouched = c.field(*outside);
        c.count(*set);
        for (Statistik* r : {set->getDefault(), game, variant})
            EXPECT_DOUBLE_EQ(c.field(*r), c.expected);
        EXPECT_DOUBLE_EQ(c.field(*outside), untouched);
        outside->release();
    }
}

TEST_F(StatistikTest, CountingOutsideAGameChangesOnlyDefault) {
    StatistikSet* set = StatistikSet::instance();
    // Bears a name used for listed records but is not added, so the click must pass it by.
    Statistik* held = new Statistik(L"STATS");
    set->countClick();
    EXPECT_EQ(set->getDefault()->m_clicks, 1u);
    EXPECT_EQ(held->m_clicks, 0u);
    held->release();
}

TEST_F(StatistikTest, MaximaKeepTheLargestValueSeenPerRecord) {
    StatistikSet* set = StatistikSet::instance();
    set->getDefault()->m_maxCombo = 9;
    Statistik* game = set->addNew(L"STATS");
    game->m_maxCombo = 2;
    set->updateMaxCombo(1); // smaller: nobody changes
    EXPECT_EQ(set->getDefault()->m_maxCombo, 9u);
    EXPECT_EQ(game->m_maxCombo, 2u);
    // Each record is compared with its own maximum: 5 beats the game's 2 but not the default's 9.
    set->updateMaxCombo(5);
    EXPECT_EQ(set->getDefault()->m_maxCombo, 9u);
    EXPECT_EQ(game->m_maxCombo, 5u);
    game->m_maxMultiplier = 3.0f;
    // The game record already holds 3 and keeps it, while the default record, compared separately,
    // must end at 3 as well.
    set->updateMaxMultiplier(3.0f); // equal: no change anywhere
    EXPECT_EQ(game->m_maxMultiplier, 3.0f);
    EXPECT_EQ(set->getDefault()->m_maxMultiplier, 3.0f);
}

TEST_F(StatistikTest, AddingAListedNameReplacesTheListedRecord) {
    StatistikSet* set = StatistikSet::instance();
    Statistik* first = set->addNew(L"STATS");
    // The extra reference keeps the replaced record alive, so its count can still be read after
    // the set has dropped its own.
    first->addRef();
    auto* second = new Statistik(L"STATS");
    set->add(second);
    EXPECT_EQ(set->find(L"STATS"), second);
    EXPECT_EQ(first->getRefCount(), 1u); // the set let go of it
    // The default record and one "STATS": the replacement took the old one's place and did not add
    // a third entry.
    EXPECT_EQ(set->getRecords().size(), 2u);
    // Adding the listed record again keeps it alive and listed once.
    set->add(second);
    EXPECT_EQ(set->getRecords().size(), 2u);
    // One reference belongs to the test and one to the set. Adding the record again must neither
    // leak a reference nor free the record while replacing it by itself.
    EXPECT_EQ(second->getRefCount(), 2u);
    // Adding null and removing an unknown name are both accepted and leave the list as it is.
    set->add(nullptr);
    set->remove(L"UNKNOWN");
    EXPECT_EQ(set->getRecords().size(), 2u);
    first->release();
    second->release();
}

TEST_F(StatistikTest, LoadListReadsTheInnerRecordAndKeepsTheDefaultName) {
    StatistikSet* set = StatistikSet::instance();
    XMLNode empty(L"STATISTIK");
    // A block without an inner record is valid input and leaves the default record at its zero
    // counts.
    set->loadList(empty);
    EXPECT_EQ(set->getDefault()->m_clicks, 0u);

    // A stored record under another name must not hide the lifetime record.
    XMLNode block = parse(L"<STATISTIK><STATISTIK NAME=\"OTHER\" CLICK=\"42\"/></STATISTIK>");
    set->loadList(block);
    EXPECT_EQ(set->getDefault()->m_clicks, 42u);
    // The lookup by name must still find the default record, so loading takes over the counters of
    // "OTHER" but not its name.
    EXPECT_EQ(Ostrel::findNamedObject(set->getRecords(), std::wstring(L"DEFAULT")), set->getDefault());

    XMLNode out(L"STATISTIK");
    set->saveList(out);
    // The counters go into a nested STATISTIK child, the same shape loadList read above, so a
    // saved block can be loaded again.
    ASSERT_EQ(out.getChildCount(), 1u);
    EXPECT_EQ(out.getChild(0)->getName(), L"STATISTIK");
    EXPECT_EQ(out.getChild(0)->findAttribute(L"CLICK")->getValue(), L"42");
}

} // namespace
