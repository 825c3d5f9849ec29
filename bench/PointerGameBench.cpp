// The mini-games played on the pointer, each running with its pieces on the
// offscreen device at 1024 x 768: the maze (eight by six rooms with their
// floors and walls as lines), the jigsaw (twelve pieces with shadows over
// their targets) and connect the points (nine points, eight lines).
// Measured: the CPU time of one frame (the GUI's update, the manager's update
// and render, and submitting every window, the game's pieces and lines);
// the batch's final End, which hands the queue to the GPU, is outside the
// timing.

#include "bench/BenchDevice.h"
#include "bench/MinigameBenchSupport.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "minigames/MinispielManager.h"
#include "minigames/Punkteverbinden.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Solitaire::MinispielManager;
using benchsupport::num;

// Passes an empty texture name for each window and takes nested markup through `extra`, which
// guiText uses to put child windows inside a screen.
std::wstring window(const std::wstring& name, const std::wstring& type, float x, float y, float w, float h,
                    bool shown, const std::wstring& extra = L"") {
    return benchsupport::minigameWindow(name, type, x, y, w, h, L"", shown, extra);
}

// Names are "B_" + word + suffix, and "B_" has to equal the PRÄFIX attribute of the games in
// definitions(). The four windows are siblings, not nested; the outer one starts hidden.
std::wstring gameWindows(const std::wstring& word) {
    return window(L"B_" + word + L"_FENSTER", L"WINDOW", 0, 0, 1024, 768, false) +
           window(L"B_" + word + L"_SPIELFELD", L"WINDOW", 192, 84, 640, 480, true) +
           window(L"B_" + word + L"_CANCEL", L"BUTTON", 752, 692, 160, 44, true) +
           window(L"B_" + word + L"_HILFE", L"BUTTON", 112, 692, 160, 44, true);
}

// The per-game windows sit inside VORLAGEN as templates, while the shared MINISPIEL_ screens
// follow it as windows of their own.
std::wstring guiText() {
    return L"<GUI><VORLAGEN>" + gameWindows(L"MAZE") + gameWindows(L"PUZZLE") + gameWindows(L"PUNKTEVERBINDEN") +
           L"</VORLAGEN>" +
           window(L"MINISPIEL_SCREEN", L"WINDOW", 0, 0, 1024, 768, true,
                  window(L"MINISPIEL_GAMESCREEN_DUNKEL", L"WINDOW", 0, 0, 1024, 768, false)) +
           window(L"MINISPIEL_GAMESCREEN", L"WINDOW", 0, 0, 1024, 768, true) +
           window(L"MINISPIEL_Hilfemenue", L"WINDOW", 212, 164, 600, 440, false,
                  window(L"MINISPIEL_H_OKButton", L"BUTTON", 40, 360, 200, 50, true)) +
           L"</GUI>";
}

// A texture of w x h with a pattern; the mask's alpha leaves holes.
Texture2D* makeTexture(const std::wstring& name, UINT w, UINT h, D3DCOLOR c) {
    // The caller gets the new texture, or null when creation fails, in which case the object has
    // already been released here.
    auto* t = new Texture2D();
    t->setName(name);
    // One mip level in the managed pool, because the LockRect below needs memory the CPU can
    // write; a plain default-pool texture cannot be locked.
    if (!t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) {
        t->release();
        return nullptr;
    }
    D3DLOCKED_RECT lr;
    t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0);
    // Rows are stepped by Pitch in bytes, since a locked row may be longer than w * 4. The first
    // texel is green and the last blue; the others are c ^ (x * y). At 128 x 128 the product peaks
    // at 127 * 127 = 0x3F01, so alpha and red keep the value given in c.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] =
                (x == 0 && y == 0) ? 0xFF00FF00 : (x == w - 1 && y == h - 1) ? 0xFF0000FF : c ^ (x * y);
    t->getD3DTextureRef()->UnlockRect(0);
    return t;
}

std::wstring definitions() {
    // Four columns by three rows at a step of 120 fill the 480 x 360 given as the jigsaw's SIZE;
    // the last piece lies at 360 240.
    std::wstring pieces;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            pieces += L"<PUZZLE_TEIL ANIMATION=\"BP_PIECE\" POSITION=\"" + std::to_wstring(c * 120) + L" " +
                      std::to_wstring(r * 120) + L"\"/>";
    // Three points to a row, each with its successor as goal: point 5 lies at 80 + 2 * 240 = 560,
    // 80 + 1 * 200 = 280 and wants point 6. The modulo sends point 8 back to 0, so the goals form
    // a closed ring.
    std::wstring points;
    for (int i = 0; i < 9; ++i)
        points += L"<PUNKT ID=\"" + std::to_wstring(i) + L"\" POSITION=\"" + std::to_wstring(80 + (i % 3) * 240) + L" " +
                  std::to_wstring(80 + (i / 3) * 200) + L"\" SIZE=\"56\" VALID_CONNECTIONS=\"-1\" GOAL_CONNECTIONS=\"" +
                  std::to_wstring((i + 1) % 9) + L"\" ANIMATION=\"BP_PIECE\"/>";
    // The NAME values are the keys for findByName and startMinigame, so the third game is looked
    // up as PUNKTE, not by its TYPE. The maze's SIZE of 8 x 6 equals the size of the BP_MASK
    // texture, one texel per room.
    return L"<MINISPIELE>"
           L"<MINISPIEL TYPE=\"MAZE\" NAME=\"MAZE\" PRÄFIX=\"B_\" LSG_TIME=\"100000\" SIZE=\"8 6\" DRAW_MODE=\"3\" "
           L"TEXTUR=\"BP_MASK\" BACKGROUND=\"BP_BACK\"><RAUM EDGES=\"4\" DELTA=\"-45\" LENGTH=\"1.4142\">"
           L"<ANIMATION BACKGROUND=\"BP_PIECE\" START=\"BP_PIECE\" ZIEL=\"BP_PIECE\"/></RAUM></MINISPIEL>"
           L"<MINISPIEL TYPE=\"PUZZLE\" NAME=\"PUZZLE\" PRÄFIX=\"B_\" LSG_TIME=\"100000\" SIZE=\"480 360\">" +
           pieces +
           L"</MINISPIEL><MINISPIEL TYPE=\"PUNKTE_VERBINDEN\" NAME=\"PUNKTE\" PRÄFIX=\"B_\" LSG_TIME=\"100000\" "
           L"BACKGROUND=\"BP_BACK\" ABS_SIZE=\"640 480\">" +
           points + L"</MINISPIEL></MINISPIELE>";
}

// The sprite can be set while ok is still false, so callers test ok before using either.
struct Games {
    Sprite* sprite = nullptr;
    bool ok = false;
};

// The static's initialiser runs once per process, so the benchmarks share one device and one set
// of games. A failed setup is kept too: later calls return the same result with ok false and do
// not try again.
Games& games() {
    static Games g = [] {
        Games r;
        r.sprite = benchsupport::startBenchDevice(1024, 768);
        if (!r.sprite)
            return r;
        setGuiSpriteRenderer(r.sprite);
        // The mask goes to the device's texture manager, unlike the piece and background textures,
        // which go to the animation library's own.
        if (Texture2D* mask = makeTexture(L"BP_MASK", 8, 6, 0xFFFF0000))
            D3DInterface::getInstance()->getTextureManager()->addTexture(mask, true);
        AnimationLibrary& library = AnimationLibrary::instance();
        for (auto [name, colour] : {std::pair{L"bp_piece", 0xFF806040u}, std::pair{L"bp_back", 0xFF203050u}})
            if (Texture2D* t = makeTexture(name, 128, 128, colour))
                library.getTextures().addTexture(t, true);
        XMLNode animations;
        if (!animations.load(L"<ANI><ANIMATION_2D NAME=\"BP_PIECE\"><FRAMES TEXTUR=\"bp_piece\"/></ANIMATION_2D>"
                             L"<ANIMATION_2D NAME=\"BP_BACK\"><FRAMES TEXTUR=\"bp_back\"/></ANIMATION_2D></ANI>",
                             1))
            return r;
        // Later stages refer to earlier ones by name: animations cite the textures, and the games
        // cite the animations and the window prefix. Keep the order when adding a stage.
        library.load(animations);
        XMLNode gui;
        if (!gui.load(guiText(), 1))
            return r;
        GUISystem::getInstance()->loadGui(gui);
        // This local hides the function games() for the rest of the lambda.
        XMLNode games;
        if (!games.load(definitions(), 1))
            return r;
        MinispielManager* manager = MinispielManager::getInstance();
        manager->load(games);
        manager->initGUI();
        // Every point joined to its wanted neighbour but the last.
        if (auto* points = dynamic_cast<Solitaire::Punkteverbinden*>(manager->findByName(L"PUNKTE")))
            for (size_t i = 0; i + 1 < points->getPoints().size(); ++i)
                points->getPoints()[i]->connect(*points->getPoints()[i + 1]);
        r.ok = manager->findByName(L"MAZE") && manager->findByName(L"PUZZLE") && manager->findByName(L"PUNKTE");
        return r;
    }();
    return g;
}

// SkipWithError only marks the run, so the return is needed. Testing ok first also keeps
// startMinigame from running without a device and makes the sprite dereference below valid.
void frames(benchmark::State& state, const wchar_t* name) {
    Games& g = games();
    if (!g.ok || !benchsupport::startMinigame(name)) {
        state.SkipWithError("no device or no running game");
        return;
    }
    // The callback is empty because these games are timed without any pointer movement.
    benchsupport::measureMinigameFrames(state, *g.sprite, 30, [] {});
}

void BM_MazeFrame(benchmark::State& state) {
    frames(state, L"MAZE");
}
BENCHMARK(BM_MazeFrame)->Unit(benchmark::kMicrosecond);

void BM_JigsawFrame(benchmark::State& state) {
    frames(state, L"PUZZLE");
}
BENCHMARK(BM_JigsawFrame)->Unit(benchmark::kMicrosecond);

void BM_ConnectPointsFrame(benchmark::State& state) {
    frames(state, L"PUNKTE");
}
BENCHMARK(BM_ConnectPointsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// Whichever benchmark runs first pays for the setup in games(), before its measured frames begin.
BENCHMARK_MAIN();
