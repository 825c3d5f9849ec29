// The card table on a frame: a dealt two-deck Spider game (104 cards) with
// the shipped card set, style and background, collected into the render
// list, sorted and submitted to the batched sprite renderer through the
// shipped "Sprite" effect on the offscreen device. Each frame starts on a
// new tick, so every card works out its draw depth afresh. The renderer's
// End (filling the ring, draw calls) is not part of the measured time.
// Target: under 50 us of CPU time per frame.

#include "bench/BenchDevice.h"
#include "cards/RenderList.h"
#include "cards/RuleEngineLink.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/CardDrawing.h"
#include "cards/table/SolitaireCamera.h"
#include "cards/table/TableView.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/SpriteSet.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <ctime>
#include <unistd.h>

namespace {

using namespace Ostrel;
using namespace Solitaire;

struct Table {
    Sprite* sprite = nullptr;
    StyleManager styles;
    Kartenmanager engine;
    std::unique_ptr<RuleEngineLink> link;
    SolitaireCamera camera{2.0f, 0.5f};
    bool ok = false;
};

Table& table() {
    static Table t;
    static bool started = false;
    if (started)
        return t;
    started = true;
    // The table's view below fits a 1024 x 768 screen.
    t.sprite = benchsupport::startBenchDevice(1024, 768);
    if (!t.sprite) {
        fprintf(stderr, "no device or Sprite effect\n");
        return t;
    }

    auto* gob = new GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
    if (!gob->getHandle()) {
        fprintf(stderr, "no archive in %s\n", OSTREL_RUN_DIR);
        return t;
    }
    GOBManager::instance()->addArchive(gob);
    GOBManager::instance()->buildDefaultOrder(0);
    g_gameScaleFactor = 0.0f; // the catalogue's scale of Spider
    XMLNode styles;
    if (!styles.load(L"data\\Styles.sty"))
        return t;
    t.styles.load(styles);
    setTableStyles(&t.styles);
    t.link = std::make_unique<RuleEngineLink>(t.engine, t.styles);
    XMLNode game;
    if (!game.load(L"data\\Spiele\\Spider2.dat"))
        return t;
    t.engine.loadGameDefinition(game);
    t.engine.startGame(L"1", true, {}, {}, 0.0f);
    for (int i = 0; i < 4; ++i)
        for (Karte* c : t.engine.getCards())
            c->updateAnimation(5.0f);
    t.camera.setZoomMax(1.0f);
    t.camera.setZoomMin(1.0f);
    t.camera.setViewRect(RECT{35, 45, 989, 630});
    fitCameraToTable(t.engine, t.camera);
    t.ok = t.engine.getCards().size() == 104 && t.styles.getKartenset() != nullptr;
    if (!t.ok)
        fprintf(stderr, "cards %zu, card set %p\n", t.engine.getCards().size(), (void*)t.styles.getKartenset());
    return t;
}

double threadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Collect, sort and submit one frame of the whole table. The time is the
// main thread's CPU time over exactly that span (the renderer's Begin and End
// and the software rasteriser's own threads stay outside).
void BM_TableFrame(benchmark::State& state) {
    Table& t = table();
    if (!t.ok) {
        state.SkipWithError("no device, archive or game");
        return;
    }
    crt::TestClock clock(1000000);
    // As the table renderer does, the list keeps its room from frame to frame.
    RenderList list;
    double endSpent = 0.0;
    size_t quads = 0;
    for (auto _ : state) {
        clock.advanceMs(16);
        t.sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        const double start = threadSeconds();
        RenderContext context(t.sprite, &t.camera, FRECT(0, 0, 1024, 768));
        collectTableObjects(t.engine, context, list);
        list.sort();
        list.render(context);
        list.clear();
        const double spent = threadSeconds() - start;
        quads = t.sprite->getQueued2D();
        const double endStart = threadSeconds();
        t.sprite->End();
        endSpent += threadSeconds() - endStart;
        state.SetIterationTime(spent);
    }
    state.counters["cards"] = double(t.engine.getCards().size());
    // Sprites queued for one frame.
    state.counters["quads"] = double(quads);
    // The main thread's CPU time in End, outside the measured span: filling
    // the ring and the draw calls, with the software driver's own vertex and
    // buffer work on this thread.
    state.counters["end_us"] = endSpent * 1e6 / double(state.iterations());
}
// A fixed count: each frame also waits for the software rasteriser in End.
BENCHMARK(BM_TableFrame)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);

// The layout half alone: collection with fresh draw depths, and the sort.
void BM_TableCollect(benchmark::State& state) {
    Table& t = table();
    if (!t.ok) {
        state.SkipWithError("no device, archive or game");
        return;
    }
    crt::TestClock clock(1000000);
    RenderList list;
    for (auto _ : state) {
        clock.advanceMs(16);
        RenderContext context(t.sprite, &t.camera, FRECT(0, 0, 1024, 768));
        collectTableObjects(t.engine, context, list);
        list.sort();
        benchmark::DoNotOptimize(list.getEntries().data());
        list.clear();
    }
}
BENCHMARK(BM_TableCollect)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
