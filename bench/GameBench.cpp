// A frame of the game object, as the main loop runs it: input poll, update
// and the drawing of the whole screen through the GUI system and the table
// renderer, on the shipped data at 1024 x 768 on the offscreen device.
// Screens: the main menu; the free-play list; the evaluation, with its medal
// in motion for as long as it shows; the in-game screen with a free Klondike game,
// started as the free-play screen starts it, whose deal has come to rest;
// and each shipped mini-game on its screen, as the story hands it over,
// with its help closed and its clock running. The time is the main thread's CPU time over the update and the
// submission of the drawing. Present, where the software rasteriser takes
// the frame over (its threads rasterise, then the frame is copied to the
// window), is measured apart and reported as the counter "present_us".
// Target: under 1 ms of CPU time per frame on each screen; under 0.3 ms for
// a mini-game's frame.

#include "bench/RunningGame.h"
#include "cards/rules/EndSearch.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/table/CardDrawing.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "minigames/Minispiel.h"
#include "minigames/MinispielManager.h"
#include "progress/SolitaireManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace Ostrel;
using Solitaire::SolitaireGame2;

constexpr uint32_t kFrameMs = 16;

using Game = benchsupport::RunningGame;
using benchsupport::threadSeconds;

Game& game() {
    return benchsupport::runningGame();
}

// One frame; its update and drawing time is returned, Present's is added
// to `present`.
double frame(Game& g, double& present) {
    const double start = threadSeconds();
    g.clock.advanceMs(kFrameMs);
    g.game->onTick();
    OstrelEngine::getInstance()->getTimer()->update();
    g.game->update();
    g.game->drawFrame();
    const double drawn = threadSeconds();
    OstrelEngine::getInstance()->getD3DInterface()->getDevice()->Present(nullptr, nullptr, nullptr, nullptr);
    present += threadSeconds() - drawn;
    return drawn - start;
}

void frame(Game& g) {
    double present = 0.0;
    frame(g, present);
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

void measureFrames(benchmark::State& state, Game& g) {
    double present = 0.0;
    for (auto _ : state)
        state.SetIterationTime(frame(g, present));
    state.counters["present_us"] = present * 1e6 / double(state.iterations());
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

// The free-play list with a game marked, its panel come to rest.
void BM_FreePlayFrame(benchmark::State& state) {
    Game& g = game();
    if (!g.ok || !Solitaire::SolitaireManager::instance()->selectVariant(L"FREIESSPIEL", L"KLONDIKE", L"KLONDIKE_1") ||
        !openMenu(g, L"FREIESSPIELMENU")) {
        state.SkipWithError("no game or no free-play screen");
        return;
    }
    measureFrames(state, g);
}
BENCHMARK(BM_FreePlayFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The evaluation after a silver medal: the medal floats (a mover) and glints
// (a colour drawer), so every frame lays its window out and draws anew.
void BM_EvaluationFrame(benchmark::State& state) {
    Game& g = game();
    if (!g.ok) {
        state.SkipWithError("no game");
        return;
    }
    g.game->fillEvaluationScreen(2, true, true, false, false, false);
    if (!openMenu(g, L"AUSWERTUNGMENU")) {
        state.SkipWithError("no evaluation screen");
        return;
    }
    measureFrames(state, g);
}
BENCHMARK(BM_EvaluationFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The in-game screen over a free Klondike game, started as the free-play
// screen starts it: dealt by the rule engine, with its record, so the header
// shows the running time and combo.
// Deals a free Klondike game as the free-play screen starts it (once per
// process) and lets the deal come to rest on the in-game screen.
bool dealtGame(benchmark::State& state, Game& g) {
    if (!g.ok) {
        state.SkipWithError("no game");
        return false;
    }
    Solitaire::Kartenmanager& cards = Solitaire::Kartenmanager::instance();
    Solitaire::SolitaireManager* games = Solitaire::SolitaireManager::instance();
    if (cards.getCards().empty()) {
        GUIWindow* start = GUISystem::getInstance()->findWindow(L"FG_StartButton");
        if (!start || !games->selectVariant(L"FREIESSPIEL", L"KLONDIKE", L"KLONDIKE_1")) {
            state.SkipWithError("no free game to start");
            return false;
        }
        g.game->onButtonClicked(*start);
    }
    // Long enough for the deal's flights to land.
    if (!openMenu(g, L"INGAMEMENU") || cards.getCards().size() != 52 || !games->getGameStatistik()) {
        state.SkipWithError("no dealt game on the in-game screen");
        return false;
    }
    return true;
}

void BM_InGameFrame(benchmark::State& state) {
    Game& g = game();
    if (!dealtGame(state, g))
        return;
    measureFrames(state, g);
    state.counters["cards"] = double(Solitaire::Kartenmanager::instance().getCards().size());
}
BENCHMARK(BM_InGameFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same frame while the end-of-game search runs beside it, over and over
// on a copy of the dealt table as the game's worker thread runs it (each
// call within the game's bound): the frame is the main thread's alone.
void BM_InGameFrameWhileSearching(benchmark::State& state) {
    Game& g = game();
    if (!dealtGame(state, g))
        return;
    Solitaire::Kartenmanager& cards = Solitaire::Kartenmanager::instance();
    Solitaire::TableCopy copy(cards);
    const std::string table = copy.packLive(cards);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> tables{0};
    Solitaire::TableCopy::Job job;
    job.bound = Solitaire::Kartenmanager::kEndSearchBound;
    job.cancel = &stop;
    std::thread worker([&] {
        while (!stop.load())
            tables += copy.search(table, job).tables;
    });
    measureFrames(state, g);
    stop = true;
    worker.join();
    state.counters["tables_searched"] = double(tables.load());
}
BENCHMARK(BM_InGameFrameWhileSearching)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The dealt table at rest, stepped as the main loop steps it: each step asks
// the idle rule and draws and presents only what it asks for. "HintFill":
// the ten seconds in which the hint bar fills from empty; "AtRest": twenty
// seconds with the bar full, its reminder sparkling now and then and the
// clock ticking. The time is the whole process's CPU time (the software
// rasteriser's threads too) over the span; "presents" counts the frames
// shown, "us_per_present" what each costs on average with the steps
// between them.
double restingSpan(Game& g, int steps, uint64_t& presents) {
    IDirect3DDevice9* device = OstrelEngine::getInstance()->getD3DInterface()->getDevice();
    const uint64_t before = device->stats().presents;
    const double start = benchsupport::processSeconds();
    OstrelEngine* engine = OstrelEngine::getInstance();
    for (int i = 0; i < steps; ++i) {
        g.clock.advanceMs(kFrameMs);
        // With a stride the loop sleeps through steps and runs the next
        // over the time of them all.
        if (engine->isRestingBetweenSteps())
            for (uint32_t n = 1; n < engine->getRestingStride() && i + 1 < steps; ++n) {
                ++i;
                g.clock.advanceMs(kFrameMs);
            }
        g.game->onTick();
        engine->getTimer()->update();
        g.game->update();
        if (g.game->frameWanted())
            g.game->render();
    }
    presents += device->stats().presents - before;
    return benchsupport::processSeconds() - start;
}

void measureResting(benchmark::State& state, bool filling) {
    Game& g = game();
    if (!dealtGame(state, g))
        return;
    uint64_t presents = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        if (filling) {
            g.game->getHintRecharge().setProgress(0.0f);
        } else {
            g.game->getHintRecharge().setProgress(1.0f);
            // The fill's own sparkle settles before the span.
            uint64_t settling = 0;
            restingSpan(g, 180, settling);
        }
        const double spent = restingSpan(g, filling ? 625 : 1250, presents);
        state.SetIterationTime(spent);
        seconds += spent;
    }
    state.counters["presents"] = double(presents) / double(state.iterations());
    state.counters["us_per_present"] = presents ? seconds * 1e6 / double(presents) : 0.0;
}

void BM_InGameHintFill(benchmark::State& state) {
    measureResting(state, true);
}
BENCHMARK(BM_InGameHintFill)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_InGameAtRest(benchmark::State& state) {
    measureResting(state, false);
}
BENCHMARK(BM_InGameAtRest)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// A card held and dragged about the dealt table in steps of a few pixels,
// each step stepped as the main loop steps it (the idle rule asks what to
// draw). The time is the whole process's CPU time over 120 steps (two
// seconds of the game at 60 steps a second); "presents" the frames shown.
void BM_InGameDrag(benchmark::State& state) {
    Game& g = game();
    if (!dealtGame(state, g))
        return;
    Solitaire::Kartenmanager& rules = Solitaire::Kartenmanager::instance();
    rules.collectHints();
    D3DXVECTOR2 from(0.0f, 0.0f);
    bool found = false;
    for (const Solitaire::MoveHint& hint : rules.getHints()) {
        if (found || !hint.move || !hint.card)
            continue;
        const FRECT r = Solitaire::cardScreenRect(*hint.card, &g.game->getTableCamera(), true);
        from = g.game->getTableRenderer().tableToScreen(
            D3DXVECTOR2((r.left + r.right) * 0.5f, r.top + (r.bottom - r.top) * 0.1f));
        found = true;
    }
    if (!found) {
        state.SkipWithError("no card to drag");
        return;
    }
    Ostrel::DirectInputInterface* input = OstrelEngine::getInstance()->getDirectInput();
    Ostrel::MouseState& mouse = input->getInputState()->m_mouseState;
    OstrelEngine* engine = OstrelEngine::getInstance();
    IDirect3DDevice9* device = engine->getD3DInterface()->getDevice();
    const auto step = [&](const D3DXVECTOR2& at, bool move) {
        g.clock.advanceMs(kFrameMs);
        if (move) {
            mouse.m_deltaX = at.x - mouse.m_pixelX;
            mouse.m_pixelX = at.x;
            mouse.m_pixelY = at.y;
            g.game->onMouseMove(mouse, Ostrel::ACHSE_X_POS);
        }
        engine->getTimer()->update();
        g.game->update();
        if (g.game->frameWanted())
            g.game->render();
    };
    mouse.m_pixelX = from.x;
    mouse.m_pixelY = from.y;
    for (int i = 0; i < 20; ++i)
        step(from, false);
    // The first press sends the game's name and help away, the second picks the card up.
    for (int press = 0; press < 2; ++press) {
        mouse.m_raw.rgbButtons[0] = 0x80;
        g.game->onMouseDown(mouse, Ostrel::MOUSE_LEFT);
        if (press == 0) {
            mouse.m_raw.rgbButtons[0] = 0;
            g.game->onMouseUp(mouse, Ostrel::MOUSE_LEFT);
            for (int i = 0; i < 120; ++i)
                step(from, false);
        }
    }
    for (int i = 0; i < 10; ++i)
        step(from, false);
    uint64_t presents = 0, partial = 0;
    int n = 0;
    for (auto _ : state) {
        const uint64_t before = device->stats().presents;
        const uint64_t partialBefore = device->stats().partialPresents;
        const double start = benchsupport::processSeconds();
        for (int i = 0; i < 120; ++i, ++n) {
            // Back and forth across the table, a few pixels a step.
            const float t = float(n % 240) / 240.0f;
            const float u = t < 0.5f ? t * 2.0f : 2.0f - t * 2.0f;
            step(from + D3DXVECTOR2(300.0f * u, 60.0f * std::sin(u * 6.2832f)), true);
        }
        state.SetIterationTime(benchsupport::processSeconds() - start);
        presents += device->stats().presents - before;
        partial += device->stats().partialPresents - partialBefore;
    }
    mouse.m_raw.rgbButtons[0] = 0;
    g.game->onMouseUp(mouse, Ostrel::MOUSE_LEFT);
    for (int i = 0; i < 60; ++i)
        step(from, false);
    state.counters["presents"] = double(presents) / double(state.iterations());
    state.counters["partial"] = double(partial) / double(state.iterations());
}
BENCHMARK(BM_InGameDrag)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A shipped mini-game on its screen, started as a story scene starts it;
// its help is closed and the game waits for the player's first click.
void minigameFrame(benchmark::State& state, size_t index) {
    Game& g = game();
    Solitaire::MinispielManager* minigames = Solitaire::MinispielManager::getInstance();
    if (!g.ok || index >= minigames->getGames().size()) {
        state.SkipWithError("no game or no such mini-game");
        return;
    }
    Solitaire::Minispiel* played = minigames->getGames()[index];
    minigames->setActiveGame(played);
    GUIMenuManagerN::getInstance()->activateMenu(L"MINIGAMEMENU", 0.0);
    minigames->showHelp(false, 0.0f);
    for (int i = 0; i < 240; ++i)
        frame(g);
    if (minigames->getActiveGame() != played) {
        state.SkipWithError("the mini-game ended while settling");
        return;
    }
    measureFrames(state, g);
    minigames->setActiveGame(nullptr);
}

// One benchmark per shipped mini-game; the game is loaded for the list.
void registerMinigameFrames() {
    Game& g = game();
    if (!g.ok)
        return;
    const auto& games = Solitaire::MinispielManager::getInstance()->getGames();
    for (size_t i = 0; i < games.size(); ++i) {
        const std::string name = "BM_MinigameFrame/" + benchsupport::minigameKind(*games[i]) + "/" + std::to_string(i);
        benchmark::RegisterBenchmark(name.c_str(), [i](benchmark::State& state) { minigameFrame(state, i); })
            ->UseManualTime()
            ->Iterations(300)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerMinigameFrames();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::endRunningGame();
    return 0;
}
