#pragma once
// The device of the drawing benchmarks: the engine's device interface on the
// offscreen driver, windowed (1280 x 720 unless the first caller asks another size), with the shipped "Sprite" effect
// (read from the source tree's data folder) as the batched renderer's default.

#include "core/data/XMLNode.h"
#include "graphics2d/EffectManager.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"
#include "platform/d3d9/Texture.h"
#include "platform/win32/Window.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

namespace benchsupport {

// Started once per process (the first call's size holds); null when the
// device or the effect does not start.
inline Ostrel::Sprite* startBenchDevice(UINT width = 1280, UINT height = 720) {
    using namespace Ostrel;
    static Sprite* sprite = [width, height]() -> Sprite* {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
        if (chdir(OSTREL_SOURCE_DIR) != 0 || !win32::initVideo())
            return nullptr;
        D3DInitParams& params = OstrelEngine::getInstance()->getParams().m_d3d;
        params.m_displayMode.Width = width;
        params.m_displayMode.Height = height;
        params.m_displayMode.Format = D3DFMT_X8R8G8B8;
        params.m_displayMode.RefreshRate = 60;
        params.m_presentParams.Windowed = TRUE;
        D3DInterface* d3d = D3DInterface::getInstance();
        if (!d3d->init(&params))
            return nullptr;
        useCompiledEffectCache = false;
        XMLNode entry;
        entry.load(L"<EFFECT NAME=\"Sprite\"><FILE FILENAME=\"data\\FX\\Sprite.fx\"/></EFFECT>", 1);
        auto* effect = new Effect(false);
        if (!effect->load(entry)) {
            effect->release();
            return nullptr;
        }
        Sprite* s = &d3d->getSprites()->getSprite();
        s->setDefaultEffect(effect);
        effect->release();
        return s;
    }();
    return sprite;
}

// Loads an effect file of the data tree into the effect manager, once per process.
inline void loadEffectFileOnce(const wchar_t* name) {
    static std::vector<std::wstring> loaded;
    for (const std::wstring& n : loaded)
        if (n == name)
            return;
    loaded.push_back(name);
    Ostrel::XMLNode file;
    if (file.load(name))
        Ostrel::EffectManager::instance()->loadEffectFile(file);
}

// A square render-target texture set as render target 0 while the object
// lives; the previous target comes back after.
class FrameTarget {
public:
    explicit FrameTarget(UINT size) {
        dev = Ostrel::D3DInterface::getInstance()->getDevice();
        dev->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr);
        texture->GetSurfaceLevel(0, &level);
        dev->GetRenderTarget(0, &previous);
        dev->SetRenderTarget(0, level);
    }
    ~FrameTarget() {
        dev->SetRenderTarget(0, previous);
        previous->Release();
        level->Release();
        texture->Release();
    }
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;

    IDirect3DDevice9* dev = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* previous = nullptr;
};

} // namespace benchsupport
