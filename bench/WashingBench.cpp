// The washing game mid-stroke on the offscreen device at 1024 x 768: a picture
// of 640 x 480 with two layers whose masks are 160 x 120 (the shipped games'
// sizes), the first tool in hand, the left button held while the pointer
// sweeps across the picture row after row, twelve pixels a frame.
// Measured: the main thread's CPU time of one frame of the game's own work:
// the manager's update (the stroke's brush steps over the mask in memory) and
// its render (the changed part of each mask sent to its texture once, then
// the composition: the post effect run once per layer through the game's
// render manager, submitted to the device). The GUI and Present are outside,
// and so is the wait for the rasteriser, which runs on threads of its own;
// the counter "process_us" is the whole process's CPU time over the same
// span, those threads included while they run beside it.
// Target: under 1 ms per frame on the main thread.

#include "bench/BenchDevice.h"
#include "bench/MinigameBenchSupport.h"
#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/InputState.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "minigames/MausMinispiel.h"
#include "minigames/MinispielManager.h"
#include "minigames/WaschenPutzen.h"
#include "minigames/WaschenPutzenPass.h"
#include "render3d/RenderManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace {

using namespace Ostrel;
using Solitaire::MinispielManager;
using Solitaire::WaschenPutzenGame;

double cpuSeconds(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

std::wstring window(const std::wstring& name, const std::wstring& type, float x, float y, float w, float h,
                    const std::wstring& texture, bool shown, const std::wstring& extra = L"") {
    return benchsupport::minigameWindow(name, type, x, y, w, h, texture, shown, extra);
}

std::wstring guiText() {
    std::wstring t = L"<GUI><VORLAGEN>";
    t += window(L"WB_WASCHEN_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"WB_PANEL", false);
    t += window(L"WB_WASCHEN_SPIELFELD", L"WINDOW", 102, 132, 820, 480, L"", true);
    t += window(L"WB_WASCHEN_WASCHEN", L"WINDOW", 0, 0, 640, 480, L"", true);
    t += window(L"WB_WASCHEN_TOOLS", L"WINDOW", 664, 0, 156, 480, L"WB_PANEL", true);
    t += window(L"WB_WASCHEN_INFO_FENSTER", L"WINDOW", 242, 292, 480, 160, L"WB_PANEL", false);
    t += window(L"WB_WASCHEN_INFO", L"LABEL", 40, 24, 400, 112, L"", true);
    t += window(L"WB_TOOL", L"PROGRESSBAR", 0, 0, 128, 128, L"WB_PANEL", true,
                L"<PROGRESSBAR_PARAMS MAX_WERT=\"100\" AKT_WERT=\"0\" CUT_TEXTURE=\"1\" TYP=\"BOTTOM_TOP\">"
                L"<TEXTURES_2D_PROGRESS TEX_NORMAL=\"WB_PANEL\"/></PROGRESSBAR_PARAMS>");
    t += L"</VORLAGEN>";
    t += window(L"MINISPIEL_SCREEN", L"WINDOW", 0, 0, 1024, 768, L"", true,
                window(L"MINISPIEL_GAMESCREEN_DUNKEL", L"WINDOW", 0, 0, 1024, 768, L"WB_PANEL", false));
    t += window(L"MINISPIEL_GAMESCREEN", L"WINDOW", 0, 0, 1024, 768, L"", true);
    t += window(L"MINISPIEL_Hilfemenue", L"WINDOW", 212, 164, 600, 440, L"WB_PANEL", false,
                window(L"MINISPIEL_H_HilfeLabel", L"LABEL", 20, 20, 560, 300, L"", true) +
                    window(L"MINISPIEL_H_OKButton", L"BUTTON", 40, 360, 200, 50, L"WB_PANEL", true));
    return t + L"</GUI>";
}

// Two layers as the shipped games have them; the first brushes slowly, so
// that its pixels keep changing under the stroke for the whole run.
std::wstring definitions() {
    auto layer = [](const std::wstring& mask, const std::wstring& image, const std::wstring& keys, int y) {
        return L"<PASS MASK_NAME=\"" + mask + L"\" BLEND_NAME=\"" + image + L"\" " + keys +
               L" GOAL_COLOR=\"FFFFFFFF\" DIST_COLOR=\"30303030\" FERTIG_PERCENT=\"0.95\" TOOL=\"WB_TOOL\"><GUIRECT><POS_TL "
               L"X_OFF=\"14\" Y_OFF=\"" +
               std::to_wstring(y) + L"\"/><SIZE X_OFF=\"128\" Y_OFF=\"128\"/></GUIRECT></PASS>";
    };
    return L"<MINISPIELE><MINISPIEL TYPE=\"WASCHEN_PUTZEN\" NAME=\"WASH\" PRÄFIX=\"WB_\" LSG_TIME=\"100000\" "
           L"TIMER=\"100000\" EFFECT=\"MG_WASCHEN_SCHICHT\" CHECK_EVERY=\"0.5\" BACKGROUND=\"WB_BACKGROUND\">"
           L"<RENDERPASS FILE=\"data\\Games\\waschen.rp\"/>" +
           layer(L"WB_BLACK", L"WB_DIRT", L"DRAW_MODE=\"1\" TIME_FAKTOR=\"0.25\" RADIUS=\"7\"", 24) +
           layer(L"WB_BLACK", L"WB_SHINE", L"DRAW_MODE=\"1\" TIME_FAKTOR=\"3\" RADIUS=\"8\"", 244) +
           L"</MINISPIEL></MINISPIELE>";
}

// A picture of the given size and colour with a pattern, in the device's textures.
void addPicture(const std::wstring& name, UINT w, UINT h, D3DCOLOR c) {
    auto* t = new Texture2D();
    t->setName(name);
    if (!t->create(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) {
        t->release();
        return;
    }
    D3DLOCKED_RECT lr;
    t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] =
                c == 0xFF000000u ? c : c ^ ((x * 7 + y * 3) & 0x3F3F3F);
    t->getD3DTextureRef()->UnlockRect(0);
    D3DInterface::getInstance()->getTextureManager()->addTexture(t, true);
}

struct WashingSetup {
    MouseState mouse;
    WaschenPutzenGame* game = nullptr;
};

WashingSetup& washing() {
    static WashingSetup s = [] {
        WashingSetup r;
        Sprite* sprite = benchsupport::startBenchDevice(1024, 768);
        if (!sprite)
            return r;
        r.mouse.m_raw = DIMOUSESTATE2{};
        Solitaire::MausMinispiel::setMouse(&r.mouse);
        XMLNode effects;
        if (!effects.load(L"data\\FX\\effecte.fxf"))
            return r;
        EffectManager::instance()->loadEffectFile(effects);
        setGuiSpriteRenderer(sprite);
        addPicture(L"WB_PANEL", 64, 64, 0xFF203050);
        addPicture(L"WB_BACKGROUND", 640, 480, 0xFF6090C0);
        addPicture(L"WB_DIRT", 640, 480, 0xC0604020);
        addPicture(L"WB_SHINE", 640, 480, 0x60E0F0FF);
        addPicture(L"WB_BLACK", 160, 120, 0xFF000000);
        XMLNode gui;
        gui.load(guiText(), 1);
        GUISystem::getInstance()->loadGui(gui);
        XMLNode root;
        root.load(definitions(), 1);
        MinispielManager* manager = MinispielManager::getInstance();
        manager->load(root);
        manager->initGUI();
        if (!benchsupport::startMinigame(L"WASH"))
            return r;
        r.game = dynamic_cast<WaschenPutzenGame*>(manager->getActiveGame());
        return r;
    }();
    return s;
}

void BM_WashingStrokeFrame(benchmark::State& state) {
    WashingSetup& s = washing();
    if (!s.game || !s.game->getRenderManager() ||
        !s.game->getRenderManager()->findPostEffect(L"MG_WASCHEN_SCHICHT")) {
        state.SkipWithError("the washing game does not run");
        return;
    }
    MinispielManager* manager = MinispielManager::getInstance();
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    const FRECT picture = s.game->getPicture()->getRect();
    const double dt = 1.0 / 60.0;
    auto pointTo = [&](float x, float y) {
        s.mouse.m_pixelX = x;
        s.mouse.m_pixelY = y;
        const OstrelAchse axis = OstrelAchse(0);
        s.mouse.sigAxisMoved.emit(s.mouse, axis);
    };
    int step = 0;
    // Row after row, twelve pixels a frame, back and forth.
    auto nextPoint = [&] {
        const int perRow = int((picture.right - picture.left) / 12.0f);
        const int row = (step / perRow) % 24;
        const int along = step % perRow;
        const float x = (row % 2 == 0) ? picture.left + 12.0f * float(along) : picture.right - 12.0f * float(along);
        ++step;
        return D3DXVECTOR2(x, picture.top + 10.0f + 20.0f * float(row));
    };
    const D3DXVECTOR2 first = nextPoint();
    pointTo(first.x, first.y);
    manager->update(dt);
    s.mouse.m_raw.rgbButtons[0] = 0x80;
    const OstrelMouseButton left = MOUSE_LEFT;
    s.mouse.sigButtonDown.emit(s.mouse, left);
    double process = 0.0, updateTime = 0.0, renderTime = 0.0;
    uint64_t changedFrames = 0;
    Solitaire::WaschenPutzenPass& layer = *s.game->getPasses()[0];
    for (auto _ : state) {
        const D3DXVECTOR2 p = nextPoint();
        pointTo(p.x, p.y);
        const uint32_t uploads = layer.getUploadCount();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF404040u, 1.0f, 0);
        const double p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        manager->update(dt);
        const double t1 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        manager->render();
        const double t2 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double p1 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        state.SetIterationTime(t2 - t0);
        updateTime += t1 - t0;
        renderTime += t2 - t1;
        process += p1 - p0;
        changedFrames += layer.getUploadCount() != uploads;
        benchsupport::finishGpu();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    s.mouse.m_raw.rgbButtons[0] = 0;
    s.mouse.sigButtonUp.emit(s.mouse, left);
    const double frames = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["update_us"] = updateTime * 1e6 / frames;
    state.counters["render_us"] = renderTime * 1e6 / frames;
    state.counters["process_us"] = process * 1e6 / frames;
    state.counters["mask_uploads"] = double(changedFrames) / frames;
}

BENCHMARK(BM_WashingStrokeFrame)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
