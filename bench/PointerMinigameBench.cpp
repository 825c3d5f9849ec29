// The mini-games played on the mouse itself, each running on the shared
// mini-game screens on the offscreen device at 1024 x 768: blowing (seven
// leaves pushed while a button is held), rings (four rings, one being
// turned) and building (five stones on a 4 x 3 grid, one being dragged).
// Measured: the CPU time of one frame of the game (the pointer moving, the
// GUI's update, the manager's update and render, and submitting every window
// and the game's pieces to the sprite batch); the batch's final End, which
// hands the queue to the GPU, is outside the timing.

#include "bench/BenchDevice.h"
#include "bench/MinigameBenchSupport.h"
#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/InputState.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "minigames/Bauen.h"
#include "graphics2d/SpriteTransform.h"
#include "minigames/MausMinispiel.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;
using Solitaire::MinispielManager;
using benchsupport::num;

std::wstring window(const std::wstring& name, const std::wstring& type, float x, float y, float w, float h,
                    const std::wstring& texture, bool shown, const std::wstring& extra = L"") {
    return benchsupport::minigameWindow(name, type, x, y, w, h, texture, shown, extra);
}

// One kind's four templates and its timer bar.
std::wstring kindTemplates(const std::wstring& word) {
    const std::wstring p = L"PB_" + word;
    return window(p + L"_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"PB_FIELD", false) +
           window(p + L"_SPIELFELD", L"WINDOW", 112, 84, 800, 600, L"", true) +
           window(p + L"_CANCEL", L"BUTTON", 752, 700, 160, 44, L"PB_BUTTON", true) +
           window(p + L"_HILFE", L"BUTTON", 112, 700, 160, 44, L"PB_BUTTON", true);
}

std::wstring guiText() {
    std::wstring t = L"<GUI><VORLAGEN>" + kindTemplates(L"PUSTEN") + kindTemplates(L"RING") + kindTemplates(L"BAUEN");
    t += window(L"PB_TIMER_BAR", L"PROGRESSBAR", 352, 706, 320, 32, L"PB_BUTTON", true,
                L"<PROGRESSBAR_PARAMS MAX_WERT=\"1\" AKT_WERT=\"0\"><TEXTURES_2D_PROGRESS TEX_NORMAL=\"PB_PIECE\"/>"
                L"<LABEL_PARAMS TEXT_ID=\"PB_SECONDS\"/></PROGRESSBAR_PARAMS>");
    t += L"</VORLAGEN>";
    t += window(L"MINISPIEL_SCREEN", L"WINDOW", 0, 0, 1024, 768, L"", true,
                window(L"MINISPIEL_GAMESCREEN_DUNKEL", L"WINDOW", 0, 0, 1024, 768, L"PB_FIELD", false));
    t += window(L"MINISPIEL_GAMESCREEN", L"WINDOW", 0, 0, 1024, 768, L"", true);
    t += window(L"MINISPIEL_Hilfemenue", L"WINDOW", 212, 164, 600, 440, L"PB_FIELD", false,
                window(L"MINISPIEL_H_HilfeLabel", L"LABEL", 20, 20, 560, 300, L"", true) +
                    window(L"MINISPIEL_H_OKButton", L"BUTTON", 40, 360, 200, 50, L"PB_BUTTON", true) +
                    window(L"MINISPIEL_H_SkipButton", L"BUTTON", 360, 360, 200, 50, L"PB_BUTTON", true));
    return t + L"</GUI>";
}

std::wstring definitions() {
    // A finish delay longer than any run keeps a game that gets solved on the screen.
    const std::wstring head = L" LSG_TIME=\"100000\" TIMER=\"100000\" PRÄFIX=\"PB_\" BACKGROUND=\"PB_ANI_FIELD\"";
    std::wstring blowing = L"<MINISPIEL TYPE=\"PUSTEN\" NAME=\"BLOW\"" + head +
                           L" POW=\"20\" STRENGTH=\"20 55\" STRENGTH_TIMER=\"0 1.2\" MOUSE_ANI=\"PB_ANI_PIECE\">";
    for (int i = 0; i < 7; ++i)
        blowing += L"<OBJEKT ANIMATION=\"PB_ANI_PIECE\" SIZE=\"72\" BREMS=\"1.5\"/>";
    blowing += L"</MINISPIEL>";
    const std::wstring rings = L"<MINISPIEL TYPE=\"RING\" NAME=\"RINGS\"" + head +
                               L" RADIUS_MAX=\"200\"><OBJEKT RADIUS=\"0 30\" ROTIERBAR=\"0\" ANIMATION=\"PB_ANI_PIECE\"/>"
                               L"<OBJEKT RADIUS=\"30 55\" ANIMATION=\"PB_ANI_PIECE\"/>"
                               L"<OBJEKT RADIUS=\"55 78\" ANIMATION=\"PB_ANI_PIECE\"/>"
                               L"<OBJEKT RADIUS=\"78 100\" ANIMATION=\"PB_ANI_PIECE\"/></MINISPIEL>";
    const std::wstring building =
        L"<MINISPIEL TYPE=\"BAUEN\" NAME=\"BUILD\"" + head +
        L" SIZE=\"4 3\" SPACE=\"0.5\"><OBJEKT SIZE=\"2 2\" WERTE=\"15 15 15 9\" ANIMATION=\"PB_ANI_PIECE\"/>"
        L"<OBJEKT SIZE=\"2 1\" WERTE=\"6 15\" ANIMATION=\"PB_ANI_PIECE\"/>"
        L"<OBJEKT SIZE=\"2 2\" WERTE=\"15 15 0 3\" ANIMATION=\"PB_ANI_PIECE\"/>"
        L"<OBJEKT SIZE=\"2 2\" WERTE=\"0 12 15 15\" ANIMATION=\"PB_ANI_PIECE\"/>"
        L"<OBJEKT SIZE=\"2 1\" WERTE=\"15 15\" ANIMATION=\"PB_ANI_PIECE\"/></MINISPIEL>";
    return L"<MINISPIELE>" + blowing + rings + building + L"</MINISPIELE>";
}

struct PointerGames {
    Sprite* sprite = nullptr;
    MouseState mouse;
    bool ok = false;
};

PointerGames& pointerGames() {
    static PointerGames g = [] {
        PointerGames r;
        r.sprite = benchsupport::startBenchDevice(1024, 768);
        if (!r.sprite)
            return r;
        r.mouse.m_raw = DIMOUSESTATE2{};
        Solitaire::MausMinispiel::setMouse(&r.mouse);
        TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
        benchsupport::addPatternTexture(*textures, L"PB_FIELD", 0xFF203050);
        benchsupport::addPatternTexture(*textures, L"PB_BUTTON", 0xFF307080);
        benchsupport::addPatternTexture(AnimationLibrary::instance().getTextures(), L"PB_PIECE", 0xFFC08040);
        XMLNode animations;
        animations.load(L"<A><ANIMATION_2D NAME=\"PB_ANI_PIECE\" ANIMSPEED=\"1\" PLAY=\"1\"><FRAMES TEXTUR=\"PB_PIECE\"/>"
                        L"</ANIMATION_2D><ANIMATION_2D NAME=\"PB_ANI_FIELD\" ANIMSPEED=\"1\" PLAY=\"1\"><FRAMES "
                        L"TEXTUR=\"PB_PIECE\"/></ANIMATION_2D></A>",
                        1);
        AnimationLibrary::instance().load(animations);
        setGuiSpriteRenderer(r.sprite);
        XMLNode texts;
        texts.load(L"<TEXTE><TEXT NAME=\"PB_SECONDS\" LANG=\"EN\">\"|%d s left|\"</TEXT></TEXTE>", 1);
        OstrelEngine::getInstance()->getLanguageManager()->load(texts);
        XMLNode gui;
        if (!gui.load(guiText(), 1))
            return r;
        GUISystem::getInstance()->loadGui(gui);
        XMLNode games;
        if (!games.load(definitions(), 1))
            return r;
        Solitaire::seedMinispielRandom(5);
        MinispielManager* manager = MinispielManager::getInstance();
        manager->load(games);
        manager->initGUI();
        r.ok = manager->findByName(L"BLOW") && manager->findByName(L"RINGS") && manager->findByName(L"BUILD");
        return r;
    }();
    return g;
}

// The pointer there, the left button held.
void pressAt(PointerGames& g, const D3DXVECTOR2& at) {
    g.mouse.m_pixelX = at.x;
    g.mouse.m_pixelY = at.y;
    const OstrelAchse axis = OstrelAchse(0);
    GUISystem::getInstance()->onMouseMove(g.mouse, axis);
    g.mouse.m_raw.rgbButtons[0] = 0x80;
    const OstrelMouseButton left = MOUSE_LEFT;
    g.mouse.sigButtonDown.emit(g.mouse, left);
}

void runFrames(benchmark::State& state, PointerGames& g, float cx, float cy, float radius) {
    const OstrelAchse axis = OstrelAchse(0);
    float angle = 0.0f;
    benchsupport::measureMinigameFrames(state, *g.sprite, 0, [&] {
        // The pointer circles on, as a held drag does.
        angle += 0.02f;
        g.mouse.m_pixelX = cx + radius * std::cos(angle);
        g.mouse.m_pixelY = cy + radius * std::sin(angle);
        g.mouse.sigAxisMoved.emit(g.mouse, axis);
    });
}

// Kind 0 blowing, 1 rings, 2 building.
void BM_PointerMinigameFrame(benchmark::State& state) {
    PointerGames& g = pointerGames();
    if (!g.ok) {
        state.SkipWithError("no device, effect or games");
        return;
    }
    // Field 800 x 600 at (112, 84): its middle at (512, 384). Blowing: held
    // beside the middle; rings: on the outer band; building: on a stone's
    // full top-left cell. The pointer then circles about the middle, or
    // about the stone's start.
    const int kind = int(state.range(0));
    const wchar_t* names[3] = {L"BLOW", L"RINGS", L"BUILD"};
    const float radius[3] = {40.0f, 270.0f, 60.0f};
    if (!benchsupport::startMinigame(names[kind])) {
        state.SkipWithError("the game does not run");
        return;
    }
    D3DXVECTOR2 press(512.0f + radius[kind], 384.0f);
    if (kind == 2) {
        auto* building = dynamic_cast<Solitaire::Bauen*>(MinispielManager::getInstance()->findByName(names[kind]));
        if (!building || building->getTeile().empty()) {
            state.SkipWithError("no stones");
            return;
        }
        const SpriteTransform cell = building->getPlacement(building->getTeile()[0]->m_position, 1.0f, 1.0f);
        press = cell.position + cell.size * 0.5f - D3DXVECTOR2(0.0f, cell.size.y * 0.25f);
    }
    pressAt(g, press);
    runFrames(state, g, press.x - radius[kind], press.y, radius[kind]);
    g.mouse.m_raw.rgbButtons[0] = 0;
    const OstrelMouseButton left = MOUSE_LEFT;
    g.mouse.sigButtonUp.emit(g.mouse, left);
}
BENCHMARK(BM_PointerMinigameFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
