// The move search on a full two-deck table: the shipped two-suit Spider,
// dealt (104 cards, ten tableau piles, eight goal piles, the stock) and
// after twenty moves, with every pile searched against every other, the
// records sorted and weighed. Device-free: the rule model alone.

#include "bench/ShippedTable.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Solitaire;

void searchMoves(benchmark::State& state) {
    Kartenmanager e;
    if (!benchsupport::dealShippedTable(e, L"Spider2.dat", int(state.range(0)))) {
        state.SkipWithError("the archive or Spider2.dat could not be read");
        return;
    }
    uint32_t records = 0;
    for (auto _ : state) {
        records = e.collectHints();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = double(records);
    state.counters["cards"] = double(e.getCards().size());
}

} // namespace

BENCHMARK(searchMoves)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
