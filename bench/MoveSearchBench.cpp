// The move search on a full two-deck table: the shipped two-suit Spider,
// dealt (104 cards, ten tableau piles, eight goal piles, the stock) and
// after twenty moves, with every pile searched against every other, the
// records sorted and weighed. Device-free: the rule model alone.

#include "cards/rules/Kartenmanager.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "platform/win32/FileSystem.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Solitaire;

bool openArchive() {
    static Ostrel::GOBFile* base = [] {
        auto* gob = new Ostrel::GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
        Ostrel::GOBManager::instance()->addArchive(gob);
        Ostrel::GOBManager::instance()->buildDefaultOrder(0);
        return gob;
    }();
    return base->getHandle() != nullptr;
}

bool deal(Kartenmanager& e, int moves) {
    Ostrel::XMLNode doc;
    if (!openArchive() || !doc.load(L"data\\Spiele\\Spider2.dat"))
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

void searchMoves(benchmark::State& state) {
    Kartenmanager e;
    if (!deal(e, int(state.range(0)))) {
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
