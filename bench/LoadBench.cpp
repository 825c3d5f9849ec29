// The data files behind the loading screen: every row of the game's load
// list (texts, fonts, menus and their screens, tutorials, cursors, styles and
// card sets, the catalogue, particles, flight paths, story, achievements,
// sounds), each file read from the shipped archive and handed to its
// service, as the game object reads them at start.
//
// A load is only a load the first time: the services keep what they read
// (textures, glyph atlases, texts). So each iteration is a fresh process,
// forked before anything is started, that starts the engine as the program
// does and then reads the list once; the time is that process's CPU time
// over the list, all its threads counted.
// Target: under 250 ms of CPU time. With LOADBENCH_STEPS set, each child
// also lists every file's read and service time on stderr.
//
// What the load leaves for later is measured too: BM_CardFacesFirstUse makes
// the 52 faces and the backs of the current card set after the load (as the
// first table frames do for the cards they show), in the same kind of child.

#include "bench/GameStart.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleManager.h"
#include "core/data/XMLNode.h"
#include "engine/input/TastaturLayout.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"
#include "graphics2d/Texture.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Ostrel;

double processSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// In the child: what the game does before its loading screen, then the
// timed list. Negative when something did not start.
double loadOnce();

// In the child: the load, then the time to make the current set's faces and backs.
double cardFacesAfterLoad() {
    if (loadOnce() < 0.0)
        return -1.0;
    Solitaire::Kartenset* set = Solitaire::StyleManager::instance().getKartenset();
    if (!set)
        return -1.0;
    const double start = processSeconds();
    for (auto& slot : set->m_faces)
        if (slot.texture)
            slot.texture->getD3DTextureRef();
    for (uint32_t i = 0; i < 2; ++i)
        if (Ostrel::Texture2D* back = set->backSlot(i, false).texture)
            back->getD3DTextureRef();
    return processSeconds() - start;
}

double loadOnce() {
    if (!benchsupport::startGameEngine())
        return -1.0;
    D3DInterface* d3d = D3DInterface::getInstance();
    Sprite* sprite = d3d && d3d->getSprites() ? &d3d->getSprites()->getSprite() : nullptr;
    setGuiSpriteRenderer(sprite);
    {
        XMLNode root;
        root.load(L"data\\FX\\effecte.fxf");
        EffectManager::instance()->loadEffectFile(root);
        Effect* effect = EffectManager::instance()->findEffect(L"Sprite");
        if (!effect || !sprite)
            return -1.0;
        sprite->setDefaultEffect(effect);
    }
    {
        XMLNode root;
        if (root.load(L"data\\tastaturlayout.lay"))
            TastaturLayoutManager::getInstance()->load(root);
    }
    {
        XMLNode root;
        root.load(L"data\\GUI\\Loadscreen.gui");
        GUISystem::getInstance()->loadGui(root);
    }

    const double start = processSeconds();
    for (Solitaire::DataLoadStep& step : Solitaire::dataLoadSteps(nullptr)) {
        for (const std::wstring& file : step.files) {
            const double t0 = processSeconds();
            XMLNode root;
            root.load(file);
            const double t1 = processSeconds();
            step.read(root);
            if (std::getenv("LOADBENCH_STEPS"))
                std::fprintf(stderr, "%8.1f %8.1f ms  %ls\n", (t1 - t0) * 1e3, (processSeconds() - t1) * 1e3,
                             file.c_str());
        }
    }
    return processSeconds() - start;
}

// Forks, runs the work in the child, returns the child's figure (negative: failed).
double inChild(double (*work)()) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1.0;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double seconds = work();
        const ssize_t written = write(fds[1], &seconds, sizeof seconds);
        // No teardown of the services: the figure is all the child is for.
        _exit(written == sizeof seconds ? 0 : 1);
    }
    close(fds[1]);
    double seconds = -1.0;
    if (pid < 0 || read(fds[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1.0;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return seconds;
}

void BM_DataLoad(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = inChild(&loadOnce);
        if (seconds < 0.0) {
            state.SkipWithError("the engine or the archive did not start in the child");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
// Each iteration starts a whole process: a few are enough.
BENCHMARK(BM_DataLoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CardFacesFirstUse(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = inChild(&cardFacesAfterLoad);
        if (seconds < 0.0) {
            state.SkipWithError("the load or the card set did not come up in the child");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_CardFacesFirstUse)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
