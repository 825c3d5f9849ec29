#include "game/SolitaireGame2.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/sound/SoundInterface.h"
#include "engine/input/TastaturLayout.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Sprite.h"
#include "graphics2d/SpriteSet.h"
#include "graphics2d/Texture.h"
#include "gui/fonts/FontInterface.h"
#include "platform/win32/Window.h"

#include <functional>

namespace Solitaire {

using Ostrel::OstrelEngine;

SolitaireGame2::SolitaireGame2() : m_engine(OstrelEngine::getInstance()) {
    m_engine->sigFrameTick.connect(this, &SolitaireGame2::onFrameTick);
    m_engine->sigUpdatePhase.connect(this, &SolitaireGame2::onUpdate);
    m_engine->sigRenderPhase.connect(this, &SolitaireGame2::onRender);
    m_engine->setRenderRate(60.0);
    m_engine->setUpdateRate(60.0);
    m_engine->showSplashImages(L"branding\\", 2000, 0, 0);

    if (!pumpMessages())
        return;
    // The engine's data, each file handed to its reader; a missing file has
    // been logged by the loader and is passed over.
    const struct {
        const wchar_t* file;
        std::function<void(Ostrel::XMLNode&)> read;
    } steps[] = {
        {L"data\\texte.lng", [this](Ostrel::XMLNode& root) { m_engine->getLanguageManager()->load(root); }},
        {L"data\\tastaturlayout.lay",
         [](Ostrel::XMLNode& root) { Ostrel::TastaturLayoutManager::getInstance()->load(root); }},
        // After the texts: run-time glyph atlases take the characters they use.
        {L"data\\font.fnt",
         [this](Ostrel::XMLNode& root) {
             if (Ostrel::D3DXFontInterface* fonts = m_engine->getFontInterface())
                 fonts->loadFontFile(root);
         }},
        {L"data\\FX\\effecte.fxf", [this](Ostrel::XMLNode& root) { useEffects(root); }},
        {L"data\\menu\\mouse.ani",
         [](Ostrel::XMLNode& root) { Ostrel::AnimationLibrary::instance().load(root); }},
        {L"data\\Sounds\\sounds.snd",
         [this](Ostrel::XMLNode& root) { m_engine->getSoundInterface()->load(root); }},
    };
    for (const auto& step : steps) {
        Ostrel::XMLNode root;
        if (root.load(step.file))
            step.read(root);
        if (!pumpMessages())
            return;
    }
}

void SolitaireGame2::useEffects(Ostrel::XMLNode& root) {
    // Everything 2D is drawn through the "Sprite" effect.
    Ostrel::EffectManager* manager = Ostrel::EffectManager::instance();
    manager->loadEffectFile(root);
    Ostrel::Effect* sprite = manager->findEffect(L"Sprite");
    Ostrel::SpriteSet* sprites = m_engine->getD3DInterface()->getSprites();
    if (sprite && sprites)
        sprites->getSprite().setDefaultEffect(sprite);
    else
        Ostrel::logError(L"The effect \"Sprite\" is missing: nothing 2D can be drawn.");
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
    // The texture tick runs on real time in whole milliseconds (the delta is a
    // count of milliseconds read as seconds; the nudge keeps a product such as
    // 6.9999999 from losing one); idle textures are checked once a second.
    const double realDelta = m_engine->getTimer()->getRealDelta();
    if (realDelta > 0.0)
        Ostrel::BaseTexture::s_textureTick += uint32_t(realDelta * 1000.0 + 1e-6);
    m_textureTickTime += realDelta;
    if (m_textureTickTime > 1.0) {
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
