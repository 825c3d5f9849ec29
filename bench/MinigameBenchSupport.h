#pragma once
// What the mini-game benchmarks share: GUI window text with the goals AN and
// AUS, patterned stand-in textures, starting a game past its help, and the
// measured frame with the wait for the GPU outside the timing.

#include "engine/display/D3DInterface.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "minigames/MinispielManager.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchsupport {

inline std::wstring num(float v) {
    return std::to_wstring(v);
}

// A window with goals AN and AUS, drawn with `texture` (none when empty);
// `extra` goes inside the node.
inline std::wstring minigameWindow(const std::wstring& name, const std::wstring& type, float x, float y, float w,
                                   float h, const std::wstring& texture, bool shown, const std::wstring& extra = L"") {
    const std::wstring look = texture.empty() ? L"" : L"<DRAWOPTIONS TEX_NORMAL=\"" + texture + L"\"/>";
    const std::wstring lookShown = texture.empty() ? L"" : L"<DRAWOPTIONS TEX_NORMAL=\"" + texture + L"\" ALPHA=\"1\"/>";
    const std::wstring lookHidden = texture.empty() ? L"" : L"<DRAWOPTIONS TEX_NORMAL=\"" + texture + L"\" ALPHA=\"0\"/>";
    return L"<WINDOW TYPE=\"" + type + L"\" NAME=\"" + name + L"\"><WINDOW_PARAMS ANIMATION_GOAL=\"" +
           (shown ? L"AN" : L"AUS") + L"\"><GUIRECT><POS_TL X_OFF=\"" + num(x) + L"\" Y_OFF=\"" + num(y) +
           L"\"/><SIZE X_OFF=\"" + num(w) + L"\" Y_OFF=\"" + num(h) + L"\"/></GUIRECT>" + look +
           L"<ANIMATION_GOAL NAME=\"AN\" SPEED=\"4\" INTERPOLATE_GUIRECTS=\"0\">" + lookShown +
           L"</ANIMATION_GOAL><ANIMATION_GOAL NAME=\"AUS\" SPEED=\"4\" INTERPOLATE_GUIRECTS=\"0\"><OPTIONS "
           L"VISIBLE=\"0\"/>" +
           lookHidden + L"</ANIMATION_GOAL></WINDOW_PARAMS>" + extra + L"</WINDOW>";
}

// A 64 x 64 texture of colour c with a pattern, added to the manager.
inline void addPatternTexture(Ostrel::TextureManager& manager, const std::wstring& name, D3DCOLOR c) {
    auto* t = new Ostrel::Texture2D();
    t->setName(name);
    if (!t->create(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) {
        t->release();
        return;
    }
    D3DLOCKED_RECT lr;
    t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < 64; ++y)
        for (UINT x = 0; x < 64; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = c ^ (x * y);
    t->getD3DTextureRef()->UnlockRect(0);
    manager.addTexture(t, true);
}

// Reads the back buffer back, so the GPU has drawn everything queued.
inline void finishGpu() {
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    IDirect3DSurface9* bb = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    device->readPixels(bb, px, w, h);
    bb->Release();
}

// Starts the named game past its help screen and lets it run for two
// seconds; false when it is not there or no longer runs.
inline bool startMinigame(const std::wstring& name) {
    Solitaire::MinispielManager* manager = Solitaire::MinispielManager::getInstance();
    Solitaire::Minispiel* game = manager->findByName(name);
    if (!game || !game->getWindow())
        return false;
    manager->setActiveGame(game);
    manager->showHelp(false, 0.0f);
    Ostrel::GUISystem* gui = Ostrel::GUISystem::getInstance();
    for (int i = 0; i < 120; ++i) {
        gui->update(1.0 / 60.0);
        manager->update(1.0 / 60.0);
    }
    gui->updateAllLayouts();
    return manager->getActiveGame() == game;
}

// Frames of the running game. Measured: `beforeFrame` (the pointer's part),
// the GUI's update, the manager's update and render, and submitting every
// window to the sprite batch; the batch's End and the wait for the GPU are
// not. `warmUp` frames go first, unmeasured (the driver builds its shaders
// on first use).
template <class BeforeFrame>
void measureMinigameFrames(benchmark::State& state, Ostrel::Sprite& sprite, int warmUp, BeforeFrame beforeFrame) {
    Ostrel::GUISystem* gui = Ostrel::GUISystem::getInstance();
    Solitaire::MinispielManager* manager = Solitaire::MinispielManager::getInstance();
    const double dt = 1.0 / 60.0;
    auto frame = [&] {
        beforeFrame();
        gui->update(dt);
        manager->update(dt);
        manager->render();
        sprite.Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        for (Ostrel::GUIWindow* root : gui->getRoots())
            root->drawRoot(false);
    };
    for (int i = 0; i < warmUp; ++i) {
        frame();
        sprite.End();
        finishGpu();
    }
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        sprite.End();
        finishGpu();
        state.ResumeTiming();
    }
    if (!manager->getActiveGame())
        state.SkipWithError("the game ended while measured");
}

} // namespace benchsupport
