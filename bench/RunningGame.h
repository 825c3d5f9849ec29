#pragma once
// The game object of the game benchmarks, started once per process on the
// engine of GameStart.h with a returning player, and what their timings share.

#include "bench/GameStart.h"
#include "game/SolitaireGame2.h"
#include "minigames/Minispiel.h"
#include "platform/crt/TickCount.h"
#include "progress/Profil.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace benchsupport {

struct RunningGame {
    // Every time source reads it: the splash screens pass without waiting
    // and each frame is exactly one step long.
    crt::TestClock clock{5'000'000};
    std::unique_ptr<Solitaire::SolitaireGame2> game;
    bool ok = false;
};

inline bool& runningGameStarted() {
    static bool started = false;
    return started;
}

inline RunningGame& runningGame() {
    static RunningGame g;
    if (runningGameStarted())
        return g;
    runningGameStarted() = true;
    if (!startGameEngine())
        return g;
    Solitaire::ProfilManager::instance()->setFilePath(L"profile.prf");
    g.game = std::make_unique<Solitaire::SolitaireGame2>();
    g.ok = g.game->isLoaded();
    // A returning player: the start screen leads on to the main menu, and no
    // first-visit tip lies over the measured screens.
    auto* player = new Solitaire::Profil(L"Bench");
    player->setShowTutorials(false);
    Solitaire::ProfilManager::instance()->addProfil(player);
    Solitaire::ProfilManager::instance()->setActiveProfil(player);
    if (!g.ok)
        std::fprintf(stderr, "the game did not load\n");
    return g;
}

// The game ends before the engine's services, as at the program's end (at
// exit it would outlive the data it still holds).
inline void endRunningGame() {
    if (runningGameStarted())
        runningGame().game.reset();
}

inline double cpuSeconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double threadSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// CPU time of the whole process: every thread, the rasteriser's too.
inline double processSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The kind of a mini-game, from its class: "Memory", "Sequenz", ...
inline std::string minigameKind(const Solitaire::Minispiel& game) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(game).name(), nullptr, nullptr, &status);
    std::string kind = status == 0 && name ? name : typeid(game).name();
    std::free(name);
    const size_t colon = kind.rfind(':');
    return colon == std::string::npos ? kind : kind.substr(colon + 1);
}

} // namespace benchsupport
