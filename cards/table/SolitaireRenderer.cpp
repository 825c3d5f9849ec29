#include "cards/table/SolitaireRenderer.h"

#include "cards/RenderList.h"
#include "cards/particles/PartikelManager.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/table/CardDrawing.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/RenderToTexture.h"
#include "graphics2d/SpriteRecorder.h"
#include "gui/GUIWindow.h"

#include <cmath>

namespace Solitaire {

SolitaireRenderer::SolitaireRenderer(Ostrel::BaseSprite* sprite, SolitaireCamera* camera)
    : m_sprite(sprite), m_camera(camera) {
    installTablePlacementLookup();
}

SolitaireRenderer::~SolitaireRenderer() {
    setTableWindows(nullptr, nullptr);
    setParticleWindow(nullptr);
    delete m_target;
    delete m_recorder;
}

Kartenmanager& SolitaireRenderer::engine() const {
    return m_engine ? *m_engine : Kartenmanager::instance();
}

void SolitaireRenderer::holdWindow(Ostrel::GUIWindow*& member, Ostrel::GUIWindow* window,
                                   SolitaireRenderer* renderer,
                                   void (SolitaireRenderer::*slot)(Ostrel::GUIWindow&, const bool&)) {
    if (member) {
        member->sigDrawn.disconnect(renderer);
        member->release();
    }
    member = window;
    if (window) {
        window->addRef();
        window->sigDrawn.connect(renderer, slot);
    }
}

void SolitaireRenderer::setTableWindows(Ostrel::GUIWindow* table, Ostrel::GUIWindow* background) {
    holdWindow(m_tableWindow, table, this, &SolitaireRenderer::onDrawTable);
    if (background || m_backgroundWindow)
        holdWindow(m_backgroundWindow, background, this, &SolitaireRenderer::onDrawBackground);
}

void SolitaireRenderer::setParticleWindow(Ostrel::GUIWindow* window) {
    holdWindow(m_particleWindow, window, this, &SolitaireRenderer::onDrawParticles);
}

void SolitaireRenderer::setDrawFlags(const uint32_t& kinds) {
    m_drawKinds = kinds;
    if (m_renderToTexture && m_target)
        m_target->render();
}

void SolitaireRenderer::setRenderRect(const RECT& rect, const bool& renderToTexture) {
    m_renderRect = rect;
    setRenderToTexture(renderToTexture);
}

void SolitaireRenderer::setRenderToTexture(const bool& on) {
    if (on == m_renderToTexture)
        return;
    delete m_target;
    m_target = nullptr;
    if (on) {
        const RECT viewport{0, 0, m_renderRect.right - m_renderRect.left, m_renderRect.bottom - m_renderRect.top};
        m_target = new Ostrel::RenderToTexture(viewport, D3DFMT_A8R8G8B8, D3DFMT_D24S8, false);
        m_target->sigRender.connect(this, &SolitaireRenderer::renderToTarget);
        m_target->sigCreated.connect(this, &SolitaireRenderer::onTargetCreated);
        m_renderToTexture = on;
        m_target->recreate();
        return;
    }
    m_renderToTexture = on;
}

FRECT SolitaireRenderer::getTableRect() const {
    return m_tableWindow ? m_tableWindow->getRect() : FRECT(m_renderRect);
}

D3DXVECTOR2 SolitaireRenderer::screenToTable(const D3DXVECTOR2& p) const {
    if (!m_tableWindow)
        return D3DXVECTOR2(0.0f, 0.0f);
    const FRECT w = m_tableWindow->getRect();
    const FRECT r(m_renderRect);
    return D3DXVECTOR2((p.x - w.left) / (w.right - w.left) * (r.right - r.left) + w.left,
                       (p.y - w.top) / (w.bottom - w.top) * (r.bottom - r.top) + w.top);
}

D3DXVECTOR2 SolitaireRenderer::tableToScreen(const D3DXVECTOR2& p) const {
    if (!m_tableWindow)
        return D3DXVECTOR2(0.0f, 0.0f);
    const FRECT w = m_tableWindow->getRect();
    const FRECT r(m_renderRect);
    return D3DXVECTOR2((p.x - w.left) / (r.right - r.left) * (w.right - w.left) + w.left,
                       (p.y - w.top) / (r.bottom - r.top) * (w.bottom - w.top) + w.top);
}

D3DXVECTOR2 SolitaireRenderer::relativeToScreen(const D3DXVECTOR2& f) const {
    if (!m_tableWindow)
        return f;
    const FRECT w = m_tableWindow->getRect();
    return D3DXVECTOR2(w.left + (w.right - w.left) * f.x, w.top + (w.bottom - w.top) * f.y);
}

void SolitaireRenderer::collectList(RenderContext& context, RenderList& list) {
    list.clear();
    collectTableObjects(engine(), context, list);
    if (context.kinds & RENDER_KIND_PARTICLES)
        PartikelManager::instance().collectRenderObjects(context, list);
    list.sort();
}

void SolitaireRenderer::drawList(RenderContext& context) {
    // The list's room is kept from frame to frame; a draw inside a draw gets its own list.
    RenderList own;
    RenderList& list = m_listInUse ? own : m_list;
    m_listInUse = true;
    collectList(context, list);
    list.render(context);
    list.clear();
    if (&list == &m_list)
        m_listInUse = false;
}

void SolitaireRenderer::drawParticleLayer(const uint16_t& layer, const D3DXVECTOR2& offset) {
    RenderContext context(m_sprite, m_camera, FRECT(m_renderRect));
    context.layer = layer;
    context.offset = offset;
    PartikelManager::instance().render(context);
}

bool SolitaireRenderer::findChangedPlaces(Ostrel::ScreenParts& parts) {
    // Drawn into a texture, the table's pixels are not the screen's.
    m_foundShown = false;
    if (m_renderToTexture || m_listInUse) {
        m_looks.forget();
        return false;
    }
    const bool shown = (m_tableWindow && m_tableWindow->isShownOnScreen()) ||
                       (m_backgroundWindow && m_backgroundWindow->isShownOnScreen());
    if (!shown) {
        // Nothing of the table shows; a frame that shows it again is drawn whole.
        m_looks.forget();
        return true;
    }
    if (!m_recorder)
        m_recorder = new Ostrel::SpriteRecorder();
    // Everything a frame draws of the table, the background of its own
    // window among it, drawn into the recorder object by object.
    RenderContext context(m_recorder, m_camera, FRECT(m_renderRect));
    context.kinds = m_drawKinds;
    context.layer = 0;
    m_listInUse = true;
    collectList(context, m_list);
    std::vector<TableLooks::Look>& now = m_looks.now();
    now.clear();
    bool placed = true;
    for (const RenderList::Entry& entry : m_list.getEntries()) {
        if (!entry.draw)
            continue;
        m_recorder->restart();
        entry.draw(*entry.object, context);
        const Ostrel::SpriteRecorder::Sum& sum = m_recorder->sum();
        placed = placed && !sum.unplaced;
        now.push_back(TableLooks::Look{entry.object, sum.fingerprint, sum.box});
    }
    m_list.clear();
    m_listInUse = false;
    m_foundShown = placed;
    if (!placed) {
        m_looks.forget();
        return false;
    }
    return m_looks.addChangedPlaces(parts);
}

void SolitaireRenderer::changesShown() {
    if (m_foundShown)
        m_looks.shown();
    else
        m_looks.forget();
}

void SolitaireRenderer::onDrawTable(Ostrel::GUIWindow& window, const bool& visible) {
    if (!visible)
        return;
    if (m_renderToTexture) {
        if (!m_target || !m_target->isReady() || !m_sprite)
            return;
        const FRECT w = window.getRect();
        const FRECT dest(std::trunc(w.left), std::trunc(w.top), std::trunc(w.right), std::trunc(w.bottom));
        m_sprite->DrawTiledInRect(&m_target->getTexture(), nullptr, &dest, Ostrel::SDP_SCALE, Ostrel::SDP_SCALE,
                                  0xFFFFFFFFu);
        return;
    }
    RenderContext context(m_sprite, m_camera, FRECT(m_renderRect));
    context.kinds = m_drawKinds;
    if (m_backgroundWindow)
        context.kinds &= ~RENDER_KIND_BACKGROUND;
    context.layer = 0;
    drawList(context);
}

void SolitaireRenderer::onDrawBackground(Ostrel::GUIWindow&, const bool& visible) {
    if (!visible)
        return;
    RenderContext context(m_sprite, m_camera, FRECT(m_renderRect));
    context.kinds = RENDER_KIND_BACKGROUND;
    context.layer = 0;
    drawList(context);
}

void SolitaireRenderer::onDrawParticles(Ostrel::GUIWindow&, const bool& visible) {
    if (!visible)
        return;
    RenderContext context(m_sprite, m_camera, FRECT(m_renderRect));
    context.layer = 1;
    PartikelManager::instance().render(context);
}

void SolitaireRenderer::renderToTarget(Ostrel::RenderToTexture* target) {
    if (!m_sprite || !target)
        return;
    if (IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice())
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    if (!m_sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr))
        return;
    const float width = float(m_renderRect.right - m_renderRect.left);
    const float height = float(m_renderRect.bottom - m_renderRect.top);
    RenderContext context(m_sprite, m_camera, FRECT(0.0f, 0.0f, width, height));
    context.kinds = m_drawKinds;
    context.layer = 0;
    drawList(context);
    m_sprite->End();
}

void SolitaireRenderer::onTargetCreated(Ostrel::RenderToTexture* target) {
    if (target != m_target)
        return;
    m_drawKinds = RENDER_KIND_ALL;
    if (m_renderToTexture)
        m_target->render();
}

} // namespace Solitaire
