#include "game/SolitaireGame2.h"

#include "core/Logger.h"
#include "core/XMLNode.h"
#include "engine/D3DInterface.h"
#include "engine/DirectInputInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/SoundInterface.h"
#include "engine/TastaturLayout.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"
#include "platform/win32/Window.h"

namespace Solitaire {

using Ostrel::OstrelEngine;

SolitaireGame2::SolitaireGame2() : m_engine(OstrelEngine::getInstance()) {
    m_engine->sigFrameTick.connect(this, &SolitaireGame2::onFrameTick);
    m_engine->sigUpdatePhase.connect(this, &SolitaireGame2::onUpdate);
    m_engine->sigRenderPhase.connect(this, &SolitaireGame2::onRender);
    m_engine->setRenderRate(60.0);
    m_engine->setUpdateRate(60.0);
    m_engine->showSplashImages(L"branding\\", 2000, 0, 0);

    bool go = pumpMessages();
    if (go) {
        Ostrel::XMLNode layouts;
        if (layouts.load(L"data\\tastaturlayout.lay"))
            Ostrel::TastaturLayoutManager::getInstance()->load(layouts);
        go = pumpMessages();
    }
    if (go) {
        // Everything 2D is drawn through the "Sprite" effect.
        Ostrel::XMLNode effects;
        if (effects.load(L"data\\FX\\effecte.fxf")) {
            Ostrel::EffectManager* manager = Ostrel::EffectManager::instance();
            manager->loadEffectFile(effects);
            Ostrel::Effect* sprite = manager->findEffect(L"Sprite");
            Ostrel::SpriteSet* sprites = m_engine->getD3DInterface()->getSprites();
            if (sprite && sprites)
                sprites->getSprite().setDefaultEffect(sprite);
            else
                Ostrel::logError(L"The effect \"Sprite\" is missing: nothing 2D can be drawn.");
        }
        go = pumpMessages();
    }
    if (go) {
        Ostrel::XMLNode sounds;
        if (sounds.load(L"data\\Sounds\\sounds.snd"))
            m_engine->getSoundInterface()->load(sounds);
        go = pumpMessages();
    }
}

SolitaireGame2::~SolitaireGame2() = default;

bool SolitaireGame2::pumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            m_engine->quit(0);
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void SolitaireGame2::onFrameTick() {
    m_engine->getDirectInput()->update();
}

void SolitaireGame2::onUpdate() {
    m_textureTickTime += m_engine->getTimer()->getRealDelta();
    if (m_textureTickTime >= 1.0) {
        m_textureTickTime = 0.0;
        m_engine->sigTextureTick();
    }
}

void SolitaireGame2::onRender() {
    IDirect3DDevice9* device = m_engine->getD3DInterface()->getDevice();
    if (!device)
        return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kClothColour, 1.0f, 0);
    if (SUCCEEDED(device->BeginScene()))
        device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    ++m_renders;
}

} // namespace Solitaire
