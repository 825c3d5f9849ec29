// A running mini-game: the click-in-order game with eight items and their
// covers, its timer bar counting down with its seconds label, its buttons,
// on the shared mini-game screens, on the offscreen device at 1024 x 768.
// Measured: the CPU time of one frame of the game (the GUI's update, the
// manager's update and render, and submitting every window to the sprite
// batch); the batch's final End, which hands the queue to the GPU, is
// outside the timing.

#include "bench/BenchDevice.h"
#include "bench/MinigameBenchSupport.h"
#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "minigames/MinispielManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Solitaire::MinispielManager;
using benchsupport::finishGpu;
using benchsupport::num;

std::wstring window(const std::wstring& name, const std::wstring& type, float x, float y, float w, float h,
                    const std::wstring& texture, bool shown, const std::wstring& extra = L"") {
    return benchsupport::minigameWindow(name, type, x, y, w, h, texture, shown, extra);
}

constexpr int kItems = 8;

std::wstring guiText() {
    std::wstring t = L"<GUI><VORLAGEN>" +
                     window(L"B_CLICKON_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"MB_FIELD", false,
                            window(L"B_CLICKON_BILD", L"WINDOW", 112, 104, 800, 560, L"MB_FIELD", true));
    for (int i = 1; i <= kItems; ++i) {
        const float x = 140.0f + 90.0f * float(i - 1);
        t += window(L"B_CLICKON_CLICK_" + std::to_wstring(i), L"WINDOW", x, 300, 80, 120, L"MB_ITEM", true);
        t += window(L"B_CLICKON_COVER_UP_" + std::to_wstring(i), L"WINDOW", x, 300, 80, 120, L"MB_LIT", false);
    }
    t += window(L"B_CLICKON_VG", L"WINDOW", 0, 0, 1024, 768, L"", true);
    t += window(L"B_CLICKON_CANCEL", L"BUTTON", 752, 692, 160, 44, L"MB_BUTTON", true);
    t += window(L"B_CLICKON_HILFE", L"BUTTON", 112, 692, 160, 44, L"MB_BUTTON", true);
    t += window(L"B_TIMER_BAR", L"PROGRESSBAR", 352, 698, 320, 32, L"MB_BUTTON", true,
                L"<PROGRESSBAR_PARAMS MAX_WERT=\"1\" AKT_WERT=\"0\"><TEXTURES_2D_PROGRESS TEX_NORMAL=\"MB_ITEM\"/>"
                L"<LABEL_PARAMS TEXT_ID=\"MB_SECONDS\"/></PROGRESSBAR_PARAMS>");
    t += L"</VORLAGEN>";
    t += window(L"MINISPIEL_SCREEN", L"WINDOW", 0, 0, 1024, 768, L"", true,
                window(L"MINISPIEL_GAMESCREEN_DUNKEL", L"WINDOW", 0, 0, 1024, 768, L"MB_FIELD", false));
    t += window(L"MINISPIEL_GAMESCREEN", L"WINDOW", 0, 0, 1024, 768, L"", true);
    t += window(L"MINISPIEL_Hilfemenue", L"WINDOW", 212, 164, 600, 440, L"MB_FIELD", false,
                window(L"MINISPIEL_H_HilfeLabel", L"LABEL", 20, 20, 560, 300, L"", true) +
                    window(L"MINISPIEL_H_OKButton", L"BUTTON", 40, 360, 200, 50, L"MB_BUTTON", true) +
                    window(L"MINISPIEL_H_SkipButton", L"BUTTON", 360, 360, 200, 50, L"MB_BUTTON", true));
    return t + L"</GUI>";
}

struct RunningGame {
    Sprite* sprite = nullptr;
    bool ok = false;
};

RunningGame& runningGame() {
    static RunningGame g = [] {
        RunningGame r;
        r.sprite = benchsupport::startBenchDevice(1024, 768);
        if (!r.sprite)
            return r;
        TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
        benchsupport::addPatternTexture(*textures, L"MB_FIELD", 0xFF203050);
        benchsupport::addPatternTexture(*textures, L"MB_ITEM", 0xFF806040);
        benchsupport::addPatternTexture(*textures, L"MB_LIT", 0xFFFFE080);
        benchsupport::addPatternTexture(*textures, L"MB_BUTTON", 0xFF307080);
        setGuiSpriteRenderer(r.sprite);
        XMLNode texts;
        texts.load(L"<TEXTE><TEXT NAME=\"MB_SECONDS\" LANG=\"EN\">\"|%d s left|\"</TEXT></TEXTE>", 1);
        OstrelEngine::getInstance()->getLanguageManager()->load(texts);
        XMLNode gui;
        if (!gui.load(guiText(), 1))
            return r;
        GUISystem::getInstance()->loadGui(gui);
        std::wstring lists = L"<CAN_CLICK NR=\"0\">\"|1|\"</CAN_CLICK>";
        for (int i = 1; i < kItems; ++i)
            lists += L"<CAN_CLICK NR=\"" + std::to_wstring(i) + L"\">\"|" + std::to_wstring(i + 1) + L"|\"</CAN_CLICK>";
        XMLNode definitions;
        if (!definitions.load(L"<MINISPIELE><MINISPIEL TYPE=\"CLICKON\" NAME=\"MINIGAME_0\" PRÄFIX=\"B_\" "
                              L"LSG_TIME=\"100000\">" +
                                  lists + L"</MINISPIEL></MINISPIELE>",
                              1))
            return r;
        MinispielManager* manager = MinispielManager::getInstance();
        manager->load(definitions);
        manager->initGUI();
        Solitaire::Minispiel* game = manager->findByName(L"MINIGAME_0");
        if (!game || !game->getWindow())
            return r;
        manager->setActiveGame(game);
        manager->showHelp(false, 0.0f);
        for (int i = 0; i < 120; ++i) {
            GUISystem::getInstance()->update(1.0 / 60.0);
            manager->update(1.0 / 60.0);
        }
        r.ok = manager->getActiveGame() == game;
        return r;
    }();
    return g;
}

// One frame of the running game on the CPU: updates, render, submission.
void BM_MinigameFrame(benchmark::State& state) {
    RunningGame& g = runningGame();
    if (!g.ok) {
        state.SkipWithError("no device, effect or running game");
        return;
    }
    GUISystem* gui = GUISystem::getInstance();
    MinispielManager* manager = MinispielManager::getInstance();
    const double dt = 1.0 / 60.0;
    for (auto _ : state) {
        gui->update(dt);
        manager->update(dt);
        manager->render();
        g.sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        for (GUIWindow* root : gui->getRoots())
            root->drawRoot(false);
        state.PauseTiming();
        g.sprite->End();
        finishGpu();
        state.ResumeTiming();
    }
    if (!manager->getActiveGame())
        state.SkipWithError("the game ended while measured");
}
BENCHMARK(BM_MinigameFrame)->Unit(benchmark::kMicrosecond);

// The manager's and the game's share alone: the clock, the timer bar and its label.
void BM_MinigameUpdate(benchmark::State& state) {
    RunningGame& g = runningGame();
    if (!g.ok) {
        state.SkipWithError("no device, effect or running game");
        return;
    }
    MinispielManager* manager = MinispielManager::getInstance();
    for (auto _ : state)
        manager->update(1.0 / 60.0);
}
BENCHMARK(BM_MinigameUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
