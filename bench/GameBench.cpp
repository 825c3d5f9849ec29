// A frame of the game object, as the main loop runs it: input poll, update
// and render of the whole screen through the GUI system and the table
// renderer, on the shipped data at 1024 x 768 on the offscreen device.
// Two screens: the main menu, and the in-game screen with a dealt Klondike
// game whose deal has come to rest. The time is the main thread's CPU time
// over the frame; the software rasteriser's own threads stay outside, so
// what is measured is the update and the submission of the drawing.
// Target: under 1 ms of CPU time per frame on each screen.

#include "bench/GameStart.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/table/TableView.h"
#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "game/SolitaireGame2.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "platform/crt/TickCount.h"
#include "progress/Profil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

using namespace Ostrel;
using Solitaire::SolitaireGame2;

constexpr uint32_t kFrameMs = 16;

struct Game {
    // Every time source reads it: the splash screens pass without waiting
    // and each frame is exactly one step long.
    crt::TestClock clock{5'000'000};
    std::unique_ptr<SolitaireGame2> game;
    bool ok = false;
};

Game& game() {
    static Game g;
    static bool started = false;
    if (started)
        return g;
    started = true;
    if (!benchsupport::startGameEngine())
        return g;
    Solitaire::ProfilManager::instance()->setFilePath(L"profile.prf");
    g.game = std::make_unique<SolitaireGame2>();
    g.ok = g.game->isLoaded();
    // A player, so the start screen leads on to the main menu.
    auto* player = new Solitaire::Profil(L"Bench");
    Solitaire::ProfilManager::instance()->addProfil(player);
    Solitaire::ProfilManager::instance()->setActiveProfil(player);
    if (!g.ok)
        std::fprintf(stderr, "the game did not load\n");
    return g;
}

void frame(Game& g) {
    g.clock.advanceMs(kFrameMs);
    g.game->onTick();
    OstrelEngine::getInstance()->getTimer()->update();
    g.game->update();
    g.game->render();
}

bool openMenu(Game& g, const wchar_t* name) {
    GUIMenuManagerN* menus = GUIMenuManagerN::getInstance();
    menus->activateMenu(name, 0.0);
    // Blends and fades come to rest before the measuring starts.
    for (int i = 0; i < 240; ++i)
        frame(g);
    // (A screen's first visit may lay its tutorial strip over it.)
    GUIMenuN* menu = menus->findMenu(name);
    return menu && menu->isActive();
}

double threadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void measureFrames(benchmark::State& state, Game& g) {
    for (auto _ : state) {
        const double start = threadSeconds();
        frame(g);
        state.SetIterationTime(threadSeconds() - start);
    }
}

void BM_MainMenuFrame(benchmark::State& state) {
    Game& g = game();
    if (!g.ok || !openMenu(g, L"HAUPTMENU")) {
        state.SkipWithError("no game or no main menu");
        return;
    }
    measureFrames(state, g);
}
// A fixed count: every frame also waits for the software rasteriser.
BENCHMARK(BM_MainMenuFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The in-game screen over a dealt Klondike game, dealt through the rule
// engine the way a game start deals it, with the table fitted to the screen.
void BM_InGameFrame(benchmark::State& state) {
    Game& g = game();
    if (!g.ok) {
        state.SkipWithError("no game");
        return;
    }
    Solitaire::Kartenmanager& cards = Solitaire::Kartenmanager::instance();
    if (cards.getCards().empty()) {
        XMLNode definition;
        if (!definition.load(L"data\\Spiele\\Klondike1.dat")) {
            state.SkipWithError("no game definition");
            return;
        }
        cards.loadGameDefinition(definition);
        cards.startGame(L"1", false, {}, {}, 0.0f);
        fitCameraToTable(cards, g.game->getTableCamera());
    }
    // Long enough for the deal's flights to land. A screen's tip may open over
    // it once; the screen is opened again until it is the active one.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt)
        shown = openMenu(g, L"INGAMEMENU");
    if (cards.getCards().size() != 52 || !shown) {
        state.SkipWithError("no dealt game on the in-game screen");
        return;
    }
    measureFrames(state, g);
    state.counters["cards"] = double(cards.getCards().size());
}
BENCHMARK(BM_InGameFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
