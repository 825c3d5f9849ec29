// Every kind of mini-game the game ships, each in the middle of a game: the
// game object on the shipped data at 1024 x 768 on the offscreen device, the
// first entry of each kind in the mini-game list started as a story scene
// starts it, its help closed and its clock running. A scripted pointer sweeps
// over the game's field, pressing, dragging and letting go in a rhythm, so
// pieces move, turn, flip and slide where the kind has motion; a game that
// ends (won or out of time) starts again outside the timing.
// Measured: the main thread's CPU time of the mini-game's share of a frame
// (the GUI's update, the manager's update and render, submitting every window
// to the sprite batch, and the batch's End, where what is still queued goes
// to the device). The pointer's events and Present are outside the timing.
// The counters split the time into the GUI's update, the game's update, its
// render, the submission and the End: the share of the drawing the batch
// leaves to its End depends on how often a frame flushes before it, so only
// their sum compares from one build to the next. The player's first 160
// frames go unmeasured.
// Target: under 0.3 ms per frame for every kind.
// The floor beside them: full-screen textured quads through the same sprite
// batch, each flushed as its own draw, timed from the batch's Begin to its
// End. It is what the device's renderer costs the main thread for a screen of
// pixels and a draw, whatever the game draws; on the software renderer it is
// most of a kind's frame.

#include "bench/RunningGame.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/input/InputState.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "minigames/Minispiel.h"
#include "minigames/MinispielManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

using namespace Ostrel;
using Solitaire::Minispiel;
using Solitaire::MinispielManager;

constexpr uint32_t kFrameMs = 16;
constexpr double kFrameSeconds = 0.016;
// Frames of play before the measured ones: four presses of the scripted player.
constexpr int kWarmUpFrames = 160;

using Game = benchsupport::RunningGame;
using benchsupport::threadSeconds;

// The pointer of the game's input, as the player moves and presses it.
struct Pointer {
    MouseState& mouse = DirectInputInterface::getInstance()->getInputState()->m_mouseState;

    void moveTo(float x, float y) {
        mouse.m_pixelX = x;
        mouse.m_pixelY = y;
        const OstrelAchse axis = OstrelAchse(0);
        mouse.sigAxisMoved.emit(mouse, axis);
    }
    void press() {
        mouse.m_raw.rgbButtons[0] = 0x80;
        const OstrelMouseButton left = MOUSE_LEFT;
        mouse.sigButtonDown.emit(mouse, left);
    }
    void release() {
        mouse.m_raw.rgbButtons[0] = 0;
        const OstrelMouseButton left = MOUSE_LEFT;
        mouse.sigButtonUp.emit(mouse, left);
    }
};

// The inner part of the game's window, clear of the button row below it.
FRECT playArea(const Minispiel& played) {
    FRECT r(112.0f, 84.0f, 912.0f, 640.0f);
    if (GUIWindow* w = played.getWindow()) {
        const FRECT whole = w->getRect();
        if (whole.right - whole.left > 64.0f && whole.bottom - whole.top > 64.0f) {
            const float mx = (whole.right - whole.left) * 0.15f, my = (whole.bottom - whole.top) * 0.12f;
            r = FRECT(whole.left + mx, whole.top + my, whole.right - mx, whole.bottom - my * 2.0f);
        }
    }
    return r;
}

// A frame outside the measuring: the whole game's update and drawing.
void wholeFrame(Game& g) {
    g.clock.advanceMs(kFrameMs);
    OstrelEngine::getInstance()->getTimer()->update();
    g.game->update();
    g.game->drawFrame();
    OstrelEngine::getInstance()->getD3DInterface()->getDevice()->Present(nullptr, nullptr, nullptr, nullptr);
}

bool startPlaying(Game& g, Minispiel& played) {
    // The start screens pass first, as a player's run has left them behind.
    static const bool started = [&g] {
        GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", 0.0);
        for (int i = 0; i < 240; ++i)
            wholeFrame(g);
        return true;
    }();
    (void)started;
    MinispielManager* minigames = MinispielManager::getInstance();
    minigames->setActiveGame(&played);
    GUIMenuManagerN::getInstance()->activateMenu(L"MINIGAMEMENU", 0.0);
    minigames->showHelp(false, 0.0f);
    for (int i = 0; i < 120; ++i)
        wholeFrame(g);
    return minigames->getActiveGame() == &played && !minigames->isHelpShown();
}

// The scripted player: a slow loop over the play area; every 40 frames a
// press, held for 24 frames while the pointer goes on (a drag where the kind
// drags), then let go.
void playerStep(Pointer& pointer, const FRECT& area, int frame) {
    const float t = float(frame) * 0.013f;
    const float cx = (area.left + area.right) * 0.5f, cy = (area.top + area.bottom) * 0.5f;
    const float rx = (area.right - area.left) * 0.5f, ry = (area.bottom - area.top) * 0.5f;
    pointer.moveTo(cx + rx * std::sin(t * 1.7f), cy + ry * std::sin(t * 2.3f + 0.5f));
    const int phase = frame % 40;
    if (phase == 0)
        pointer.press();
    else if (phase == 24)
        pointer.release();
}

void minigameFrame(benchmark::State& state, size_t index) {
    Game& g = benchsupport::runningGame();
    MinispielManager* minigames = MinispielManager::getInstance();
    if (!g.ok || index >= minigames->getGames().size()) {
        state.SkipWithError("no game or no such mini-game");
        return;
    }
    Minispiel& played = *minigames->getGames()[index];
    if (!startPlaying(g, played)) {
        state.SkipWithError("the mini-game does not run");
        return;
    }
    GUISystem* gui = GUISystem::getInstance();
    IDirect3DDevice9* device = OstrelEngine::getInstance()->getD3DInterface()->getDevice();
    BaseSprite* sprite = guiSpriteRenderer();
    Pointer pointer;
    const FRECT area = playArea(played);
    int frame = 0, restarts = 0;
    // Where the time goes: the GUI's update, the game's update, its render,
    // the submission.
    double phases[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    uint64_t draws = 0, switches = 0;
    uint64_t frameDraws = 0, frameSwitches = 0;
    // One frame of the scripted player; false when the game no longer runs.
    auto frameOfPlay = [&](double* t) {
        if (minigames->getActiveGame() != &played || minigames->isHelpShown()) {
            pointer.release();
            ++restarts;
            if (!startPlaying(g, played))
                return false;
        }
        playerStep(pointer, area, frame++);
        g.clock.advanceMs(kFrameMs);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF404040u, 1.0f, 0);
        t[0] = threadSeconds();
        gui->update(kFrameSeconds);
        t[1] = threadSeconds();
        minigames->update(kFrameSeconds);
        t[2] = threadSeconds();
        minigames->render();
        t[3] = threadSeconds();
        device->BeginScene();
        sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        const uint64_t drawsBefore = device->stats().draws, switchesBefore = device->stats().programSwitches;
        for (GUIWindow* root : gui->getRoots())
            root->drawRoot(false);
        t[4] = threadSeconds();
        sprite->End();
        t[5] = threadSeconds();
        frameDraws = device->stats().draws - drawsBefore;
        frameSwitches = device->stats().programSwitches - switchesBefore;
        return true;
    };
    auto endFrame = [&] {
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    };
    // The player's first moves go unmeasured: a picture first drawn once the
    // pointer moves (a trail, a piece taken up) is read and made then, once.
    double t[6];
    for (int i = 0; i < kWarmUpFrames; ++i) {
        if (!frameOfPlay(t)) {
            state.SkipWithError("the mini-game did not start again");
            return;
        }
        endFrame();
    }
    restarts = 0;
    for (auto _ : state) {
        if (!frameOfPlay(t)) {
            state.SkipWithError("the mini-game did not start again");
            break;
        }
        draws += frameDraws;
        switches += frameSwitches;
        for (int i = 0; i < 5; ++i)
            phases[i] += t[i + 1] - t[i];
        state.SetIterationTime(t[5] - t[0]);
        endFrame();
    }
    pointer.release();
    state.counters["restarts"] = double(restarts);
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["draws"] = double(draws) / frames;
    state.counters["switches"] = double(switches) / frames;
    const char* phaseNames[5] = {"gui_us", "update_us", "render_us", "submit_us", "end_us"};
    for (int i = 0; i < 5; ++i)
        state.counters[phaseNames[i]] = phases[i] * 1e6 / double(std::max<int64_t>(state.iterations(), 1));
    minigames->setActiveGame(nullptr);
}

// An opaque 256 x 256 picture with a pattern, for the floor's quads.
Texture2D* floorTexture() {
    static Texture2D* texture = [] {
        auto* t = new Texture2D();
        if (!t->create(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) {
            t->release();
            return static_cast<Texture2D*>(nullptr);
        }
        D3DLOCKED_RECT lr;
        if (SUCCEEDED(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0))) {
            for (UINT y = 0; y < 256; ++y)
                for (UINT x = 0; x < 256; ++x)
                    reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] =
                        0xFF000000u | ((x * 3) << 16) | ((y * 5 & 0xFF) << 8) | ((x ^ y) & 0xFF);
            t->getD3DTextureRef()->UnlockRect(0);
        }
        return t;
    }();
    return texture;
}

// `layers` full-screen quads, each its own draw, in a frame of its own; then
// `small` quads of a glyph's size (16 x 20) in the last draw, as a frame's
// texts and pieces add them.
void floorFrame(benchmark::State& state) {
    Game& g = benchsupport::runningGame();
    Texture2D* texture = g.ok ? floorTexture() : nullptr;
    BaseSprite* sprite = guiSpriteRenderer();
    if (!texture || !sprite) {
        state.SkipWithError("no game, texture or sprite batch");
        return;
    }
    MinispielManager::getInstance()->setActiveGame(nullptr);
    D3DInterface* d3d = OstrelEngine::getInstance()->getD3DInterface();
    IDirect3DDevice9* device = d3d->getDevice();
    const D3DXVECTOR2 scale(float(d3d->getWidth()) / 256.0f, float(d3d->getHeight()) / 256.0f);
    const D3DXVECTOR2 at(0.0f, 0.0f);
    const D3DCOLOR white = 0xFFFFFFFFu;
    const int layers = int(state.range(0));
    const int small = int(state.range(1));
    const D3DXVECTOR2 glyph(16.0f / 256.0f, 20.0f / 256.0f);
    uint64_t draws = 0;
    for (auto _ : state) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF404040u, 1.0f, 0);
        device->BeginScene();
        const uint64_t drawsBefore = device->stats().draws;
        const double t0 = threadSeconds();
        sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        for (int i = 0; i < layers; ++i) {
            sprite->Draw(texture, nullptr, &scale, nullptr, nullptr, &at, &white);
            if (i + 1 < layers)
                sprite->Restart(D3DXSPRITE_ALPHABLEND, nullptr);
        }
        for (int i = 0; i < small; ++i) {
            const D3DXVECTOR2 place(float(40 + (i % 40) * 24), float(40 + (i / 40) * 28));
            sprite->Draw(texture, nullptr, &glyph, nullptr, nullptr, &place, &white);
        }
        sprite->End();
        state.SetIterationTime(threadSeconds() - t0);
        draws += device->stats().draws - drawsBefore;
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["draws"] = double(draws) / double(std::max<int64_t>(state.iterations(), 1));
}

// One benchmark per kind, on its first entry in the list.
void registerKinds() {
    Game& g = benchsupport::runningGame();
    if (!g.ok)
        return;
    benchmark::RegisterBenchmark("BM_MinigameFloor/FullScreenQuads", floorFrame)
        ->ArgNames({"layers", "small"})
        ->Args({1, 0})
        ->Args({3, 0})
        ->Args({1, 270})
        ->UseManualTime()
        ->Iterations(400)
        ->Unit(benchmark::kMicrosecond);
    const auto& games = MinispielManager::getInstance()->getGames();
    std::set<std::string> seen;
    for (size_t i = 0; i < games.size(); ++i) {
        const std::string kind = benchsupport::minigameKind(*games[i]);
        if (!seen.insert(kind).second)
            continue;
        const std::string name = "BM_MinigameFrame/" + kind;
        benchmark::RegisterBenchmark(name.c_str(), [i](benchmark::State& state) { minigameFrame(state, i); })
            ->UseManualTime()
            ->Iterations(400)
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerKinds();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::endRunningGame();
    return 0;
}
