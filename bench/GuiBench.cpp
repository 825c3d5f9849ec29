// The GUI on a menu screen of 300 windows: five panels with a title, rows of
// buttons with hover fades and a few wandering drawers and movers, on the
// offscreen device. Measured: the CPU time of the GUI system's update and of
// submitting every window to the sprite batch (the batch's final End, which
// hands the queue to the GPU, is outside the timing), and the whole frame.

#include "bench/BenchDevice.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;

constexpr int kPanels = 5;
constexpr int kRowsPerPanel = 19; // each row: a button and its picture

std::wstring num(float v) {
    return std::to_wstring(v);
}

std::wstring rect(float x, float y, float w, float h) {
    return L"<GUIRECT><POS_TL X_OFF=\"" + num(x) + L"\" Y_OFF=\"" + num(y) + L"\"/><SIZE X_OFF=\"" + num(w) +
           L"\" Y_OFF=\"" + num(h) + L"\"/></GUIRECT>";
}

void addTexture(TextureManager& manager, const std::wstring& name, UINT w, UINT h, D3DCOLOR c) {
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
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = c ^ (x * y);
    t->getD3DTextureRef()->UnlockRect(0);
    manager.addTexture(t, true);
}

// The screen's GUI file: a background root, five panels of rows, and a
// strip of 99 small icons.
std::wstring screenText() {
    std::wstring gui = L"<GUI><WINDOW NAME=\"BACKGROUND\"><WINDOW_PARAMS>" + rect(0, 0, 1280, 720) +
                       L"<DRAWOPTIONS TEX_NORMAL=\"B_BACK\"/></WINDOW_PARAMS></WINDOW>";
    for (int p = 0; p < kPanels; ++p) {
        gui += L"<WINDOW NAME=\"PANEL" + std::to_wstring(p) + L"\"><WINDOW_PARAMS>" +
               rect(float(20 + p * 250), 40, 240, 640) +
               L"<DRAWOPTIONS TEX_NORMAL=\"B_PANEL\"><DRAW_TYPE X=\"REPEAT\" Y=\"REPEAT\"/></DRAWOPTIONS>"
               L"<ANIMATION_GOAL NAME=\"AN\"/></WINDOW_PARAMS>";
        gui += L"<WINDOW NAME=\"TITLE" + std::to_wstring(p) + L"\"><DRAWER TYPE=\"COLOR\" COLOR_MIN=\"FFC0C0C0\" "
               L"COLOR_MAX=\"FFFFFFFF\" SPEED=\"0.5\"/><WINDOW_PARAMS>" +
               rect(10, 5, 220, 25) + L"<DRAWOPTIONS TEX_NORMAL=\"B_BUTTON\"/></WINDOW_PARAMS></WINDOW>";
        for (int r = 0; r < kRowsPerPanel; ++r) {
            const float y = float(40 + r * 31);
            gui += L"<WINDOW NAME=\"BUTTON" + std::to_wstring(p) + L"_" + std::to_wstring(r) + L"\"><WINDOW_PARAMS>" +
                   rect(40, y, 190, 28) +
                   L"<DRAWOPTIONS TEX_NORMAL=\"B_BUTTON\" TEX_MARK=\"B_MARK\" CROSSBLEND=\"1\" ACTIVE_BLEND=\"0.2\" "
                   L"INACTIVE_BLEND=\"0.4\"/></WINDOW_PARAMS></WINDOW>";
            gui += L"<WINDOW NAME=\"ICON" + std::to_wstring(p) + L"_" + std::to_wstring(r) + L"\">" +
                   (r % 6 == 0 ? L"<DRAWER TYPE=\"ROTATION\" ROTATION_MIN=\"-5\" ROTATION_MAX=\"5\"/>" : L"") +
                   L"<WINDOW_PARAMS>" + rect(8, y + 2, 24, 24) + L"<DRAWOPTIONS TEX_NORMAL=\"B_ICON\"/>" +
                   (r % 9 == 0 ? L"<GUI_MOVER DISTANCE=\"1 3\"/>" : L"") + L"</WINDOW_PARAMS></WINDOW>";
        }
        gui += L"</WINDOW>";
    }
    gui += L"<WINDOW NAME=\"STRIP\"><WINDOW_PARAMS>" + rect(0, 690, 1280, 30) + L"</WINDOW_PARAMS>";
    for (int i = 0; i < 98; ++i)
        gui += L"<WINDOW NAME=\"SMALL" + std::to_wstring(i) + L"\"><WINDOW_PARAMS>" + rect(float(4 + i * 13), 4, 12, 12) +
               L"<DRAWOPTIONS TEX_NORMAL=\"B_ICON\"/></WINDOW_PARAMS></WINDOW>";
    gui += L"</WINDOW></GUI>";
    return gui;
}

// Waits until the GPU (Mesa's software rasteriser, on threads of its own) has
// drawn everything: its work must not run into the next timed frame.
void finishGpu() {
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    IDirect3DSurface9* bb = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    device->readPixels(bb, px, w, h);
    bb->Release();
}

struct Screen {
    Sprite* sprite = nullptr;
    size_t windows = 0;
    bool ok = false;
};

Screen& screen() {
    static Screen s;
    static bool started = false;
    if (started)
        return s;
    started = true;
    s.sprite = benchsupport::startBenchDevice();
    if (!s.sprite)
        return s;
    D3DInterface* d3d = D3DInterface::getInstance();
    TextureManager& textures = *d3d->getTextureManager();
    addTexture(textures, L"B_BACK", 256, 256, 0xFF203040);
    addTexture(textures, L"B_PANEL", 64, 64, 0xE0405060);
    addTexture(textures, L"B_BUTTON", 128, 32, 0xFF6080A0);
    addTexture(textures, L"B_MARK", 128, 32, 0xFFA0C0E0);
    addTexture(textures, L"B_ICON", 32, 32, 0xFFE0C040);
    XMLNode file;
    if (!file.load(screenText(), 1))
        return s;
    // As the game does: the GUI system starts on the D3DX renderer and is handed the batched one.
    GUISystem* gui = GUISystem::getInstance();
    setGuiSpriteRenderer(s.sprite);
    gui->loadGui(file);
    std::vector<GUIWindow*> all;
    gui->collectAllWindows(all);
    s.windows = all.size();
    // Hovered and fading: a button under a still pointer.
    if (GUIWindow* b = gui->findWindow(L"BUTTON2_3"))
        b->setHover(true, nullptr);
    s.ok = true;
    return s;
}

void checkScreen(benchmark::State& state, Screen& s) {
    if (!s.ok)
        state.SkipWithError("no device, effect or screen");
    else if (s.windows != 300)
        state.SkipWithError("the screen does not hold 300 windows");
}

// What the GUI costs the CPU per frame: the update and the submission of
// every window; the final End (the GPU's share) is paused.
void BM_GuiUpdateAndSubmit(benchmark::State& state) {
    Screen& s = screen();
    checkScreen(state, s);
    if (!s.ok || s.windows != 300)
        return;
    GUISystem* gui = GUISystem::getInstance();
    const double dt = 1.0 / 60.0;
    for (auto _ : state) {
        gui->update(dt);
        s.sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        for (GUIWindow* root : gui->getRoots())
            root->drawRoot(false);
        state.PauseTiming();
        s.sprite->End();
        finishGpu();
        state.ResumeTiming();
    }
    state.counters["windows"] = double(s.windows);
    state.counters["time_per_window"] = benchmark::Counter(
        double(s.windows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GuiUpdateAndSubmit)->Unit(benchmark::kMicrosecond);

// The update alone.
void BM_GuiUpdate(benchmark::State& state) {
    Screen& s = screen();
    checkScreen(state, s);
    if (!s.ok || s.windows != 300)
        return;
    GUISystem* gui = GUISystem::getInstance();
    for (auto _ : state)
        gui->update(1.0 / 60.0);
}
BENCHMARK(BM_GuiUpdate)->Unit(benchmark::kMicrosecond);

// The whole frame through GUISystem::draw, the batch's draw calls included.
void BM_GuiFrame(benchmark::State& state) {
    Screen& s = screen();
    checkScreen(state, s);
    if (!s.ok || s.windows != 300)
        return;
    GUISystem* gui = GUISystem::getInstance();
    for (auto _ : state) {
        gui->update(1.0 / 60.0);
        gui->draw();
    }
}
BENCHMARK(BM_GuiFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
