// The end-of-game search: one call from a dealt table of a shipped game,
// within the game's bound (Kartenmanager::kEndSearchBound tables), on a copy
// of the table as the game's worker thread runs it. The two-suit Spider is
// the hardest table kind shipped (104 cards, ten columns, the most actions
// per table); FreeCell and Klondike beside it. "tables" is what one call met,
// "outcome" 0 won in reach, 1 lost, 2 undecided (the bound reached).
// Device-free: the rule model alone.

#include "cards/rules/EndSearch.h"
#include "cards/rules/Kartenmanager.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "platform/win32/FileSystem.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Solitaire;

bool openSearchArchive() {
    static Ostrel::GOBFile* base = [] {
        auto* gob = new Ostrel::GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
        Ostrel::GOBManager::instance()->addArchive(gob);
        Ostrel::GOBManager::instance()->buildDefaultOrder(0);
        return gob;
    }();
    return base->getHandle() != nullptr;
}

const wchar_t* const kTables[] = {L"Spider2.dat", L"FreeCell.dat", L"Klondike1.dat"};

// Deals the game and plays `moves` actions by the first hint that moves a card.
bool dealTable(Kartenmanager& e, const wchar_t* file, int moves) {
    Ostrel::XMLNode doc;
    if (!openSearchArchive() || !doc.load(std::wstring(L"data\\Spiele\\") + file))
        return false;
    e.loadGameDefinition(doc);
    e.startGame(L"Solitaire", true, {}, {}, 0.0f);
    e.m_autoCheckEnd = false;
    for (int i = 0; i < moves; ++i) {
        e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
        const std::vector<MoveHint> hints = e.getHints();
        bool acted = false;
        for (const MoveHint& h : hints) {
            if (h.move)
                acted = e.moveCards(h.card, h.target, h.targetCard);
            else if (h.click)
                acted = e.clickCoveredCard(*h.card);
            if (acted)
                break;
        }
        if (!acted)
            break;
    }
    e.update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    return true;
}

void searchTable(benchmark::State& state) {
    const wchar_t* file = kTables[state.range(0)];
    Kartenmanager e;
    if (!dealTable(e, file, int(state.range(1)))) {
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
