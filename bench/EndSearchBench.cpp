// The end-of-game search: one call from a dealt table of a shipped game,
// within the game's bound (Kartenmanager::kEndSearchBound tables), on a copy
// of the table as the game's worker thread runs it. The two-suit Spider is
// the hardest table kind shipped (104 cards, ten columns, the most actions
// per table); FreeCell and Klondike beside it. "tables" is what one call met,
// "outcome" 0 won in reach, 1 lost, 2 undecided (the bound reached).
// Device-free: the rule model alone.

#include "bench/ShippedTable.h"
#include "cards/rules/EndSearch.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Solitaire;

const wchar_t* const kTables[] = {L"Spider2.dat", L"FreeCell.dat", L"Klondike1.dat"};

void searchTable(benchmark::State& state) {
    const wchar_t* file = kTables[state.range(0)];
    Kartenmanager e;
    if (!benchsupport::dealShippedTable(e, file, int(state.range(1)))) {
        state.SkipWithError("the archive or the game file could not be read");
        return;
    }
    EndSearchResult result;
    for (auto _ : state) {
        result = searchForWin(e, Kartenmanager::kEndSearchBound);
        benchmark::DoNotOptimize(result.tables);
    }
    state.counters["tables"] = double(result.tables);
    state.counters["outcome"] = double(int(result.outcome));
    state.counters["s_per_table"] =
        benchmark::Counter(double(result.tables) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// Spider two suits, FreeCell and Klondike, from the deal and after twenty moves.
BENCHMARK(searchTable)
    ->ArgsProduct({{0, 1, 2}, {0, 20}})
    ->ArgNames({"game", "moves"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_MAIN();
