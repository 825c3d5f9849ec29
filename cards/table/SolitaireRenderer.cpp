#include "cards/table/SolitaireRenderer.h"

#include "cards/RenderList.h"
#include "cards/particles/PartikelManager.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Karte.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/CardDrawing.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/RenderToTexture.h"
#include "graphics2d/SpriteRecorder.h"
#include "gui/GUIWindow.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

namespace {

// Looks without the split moving before the holding ends.
constexpr int kLooksStillBeforeLettingGo = 120;

} // namespace

SolitaireRenderer::SolitaireRenderer(Ostrel::BaseSprite* sprite, SolitaireCamera* camera)
    : m_sprite(sprite), m_camera(camera) {
    installTablePlacementLookup();
    Ostrel::D3DInterface::getInstance()->sigBeforeReset.connect(this, &SolitaireRenderer::onDeviceReset);
}

SolitaireRenderer::~SolitaireRenderer() {
    setTableWindows(nullptr, nullptr);
    setParticleWindow(nullptr);
    delete m_target;
    delete m_recorder;
    letHeldGo();
    Ostrel::D3DInterface::getInstance()->sigBeforeReset.disconnect(this);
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
    if (m_heldPass == HeldPass::Plain || &list != &m_list || !(context.kinds & RENDER_KIND_CARDS)) {
        list.render(context);
    } else {
        // The held table ends where the split is drawn: what comes before is
        // taken into it, or its picture is drawn in its stead.
        const bool over = m_heldPass == HeldPass::DrawOver;
        bool split = false;
        for (const RenderList::Entry& entry : list.getEntries()) {
            if (!split && !(entry.sortKey < m_heldKey)) {
                split = true;
                m_heldPassDone = copyHeld(!over);
                if (m_heldPassDone && over)
                    ++m_placesOverHeld;
            }
            if ((split || !over) && entry.draw)
                entry.draw(*entry.object, context);
        }
        if (!split)
            m_heldPassDone = copyHeld(!over);
    }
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

bool SolitaireRenderer::findChangedPlaces(Ostrel::ScreenParts& parts, Ostrel::ScreenParts* beneath) {
    // Drawn into a texture, the table's pixels are not the screen's.
    m_foundShown = false;
    m_holdFromWholeFrame = false;
    m_heldBeneath.clear();
    if (m_renderToTexture || m_listInUse) {
        m_looks.forget();
        m_heldCurrent = false;
        return false;
    }
    const bool shown = (m_tableWindow && m_tableWindow->isShownOnScreen()) ||
                       (m_backgroundWindow && m_backgroundWindow->isShownOnScreen());
    if (!shown) {
        // Nothing of the table shows; a frame that shows it again is drawn whole.
        m_looks.forget();
        m_heldCurrent = false;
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
    m_nowKeys.clear();
    bool placed = true;
    for (const RenderList::Entry& entry : m_list.getEntries()) {
        if (!entry.draw)
            continue;
        m_nowKeys.push_back(entry.sortKey);
        m_recorder->restart();
        entry.draw(*entry.object, context);
        const Ostrel::SpriteRecorder::Sum& sum = m_recorder->sum();
        placed = placed && !sum.unplaced;
        now.push_back(TableLooks::Look{entry.object, sum.fingerprint, sum.box});
    }
    m_list.clear();
    m_listInUse = false;
    m_foundShown = placed;
    // What lies beyond the back buffer's edges is never drawn.
    RECT screen{0, 0, 0, 0};
    if (IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice()) {
        IDirect3DSurface9* back = nullptr;
        if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
            D3DSURFACE_DESC desc{};
            if (SUCCEEDED(back->GetDesc(&desc)))
                screen = RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
            back->Release();
        }
    }
    m_looks.setScreen(screen);
    m_heldLooks.setScreen(screen);
    if (!placed) {
        m_looks.forget();
        m_heldCurrent = false;
        return false;
    }
    if (!m_looks.addChangedPlaces(parts)) {
        m_heldCurrent = false;
        return false;
    }
    findHeldChanges(parts, beneath);
    return true;
}

void SolitaireRenderer::findHeldChanges(Ostrel::ScreenParts& parts, Ostrel::ScreenParts* beneath) {
    const std::vector<TableLooks::Look>& now = m_looks.now();
    m_lastChanged.swap(m_changedNow);
    m_changedNow.clear();
    for (uint32_t i : m_looks.changedNow())
        m_changedNow.push_back(now[i].object);
    if (!m_holding)
        return;
    if (!m_holdsSplit) {
        chooseSplit();
        return;
    }
    // What lies beneath the split, against what the held picture shows.
    const size_t split = splitIndex();
    std::vector<TableLooks::Look>& prefix = m_heldLooks.now();
    prefix.assign(now.begin(), now.begin() + std::ptrdiff_t(split));
    if (!m_heldLooks.addChangedPlaces(m_heldBeneath))
        m_heldCurrent = false;
    // Changed there, the held picture is taken again where it changed; but
    // where more changed beneath than on the screen (a card came down among
    // those beneath) it is given up rather than drawn again.
    int64_t shownArea = 0, beneathArea = 0;
    for (const RECT& r : parts)
        shownArea += Ostrel::screenAreaSize(r);
    for (const RECT& r : m_heldBeneath)
        beneathArea += Ostrel::screenAreaSize(r);
    if (beneathArea > shownArea) {
        m_heldBeneath.clear();
        m_holdsSplit = false;
        m_heldCurrent = false;
        m_heldLooks.forget();
        return;
    }
    if (beneath)
        for (const RECT& r : m_heldBeneath)
            beneath->add(r);
    bool movedOver = false;
    for (uint32_t i : m_looks.changedNow())
        movedOver = movedOver || i >= split;
    m_looksSplitStill = movedOver ? 0 : m_looksSplitStill + 1;
    if (m_looksSplitStill >= kLooksStillBeforeLettingGo) {
        // The motion is over: the picture's memory goes back.
        m_holdsSplit = false;
        m_heldLooks.forget();
        letHeldGo();
        return;
    }
    m_holdFromWholeFrame = !m_heldCurrent;
}

size_t SolitaireRenderer::splitIndex() const {
    return size_t(std::lower_bound(m_nowKeys.begin(), m_nowKeys.end(), m_heldKey,
                                   [](float key, float split) { return key < split; }) -
                  m_nowKeys.begin());
}

void SolitaireRenderer::chooseSplit() {
    const std::vector<TableLooks::Look>& now = m_looks.now();
    m_holdsSplit = false;
    m_heldCurrent = false;
    m_heldLooks.forget();
    // The lowest object in the drawing order that moved in this look and
    // the last: what comes from its place on keeps moving (a card held, the
    // sparks it leaves), what comes before stands.
    for (uint32_t i : m_looks.changedNow()) {
        if (std::find(m_lastChanged.begin(), m_lastChanged.end(), now[i].object) == m_lastChanged.end())
            continue;
        m_holdsSplit = true;
        m_heldKey = m_nowKeys[i];
        m_looksSplitStill = 0;
        m_heldLooks.now().assign(now.begin(), now.begin() + std::ptrdiff_t(splitIndex()));
        m_holdFromWholeFrame = true;
        return;
    }
}

void SolitaireRenderer::changesShown() {
    if (m_foundShown)
        m_looks.shown();
    else
        m_looks.forget();
}

void SolitaireRenderer::setHoldingTable(bool on) {
    m_holding = on;
    if (!on) {
        m_holdsSplit = false;
        m_heldCurrent = false;
        m_heldLooks.forget();
        letHeldGo();
    }
}

void SolitaireRenderer::letHeldGo() {
    if (m_held)
        m_held->Release();
    m_held = nullptr;
    m_heldCurrent = false;
}

void SolitaireRenderer::onDeviceReset() {
    letHeldGo();
    m_heldLooks.forget();
    // The shadows' pictures are made again at the table's new size.
    if (const Kartenset* set = tableStyles().getKartenset())
        set->releaseShadowPictures();
}

void SolitaireRenderer::drawPlaceNext(const RECT* place, bool inFull) {
    m_heldPass = HeldPass::Plain;
    m_heldPassDone = false;
    if (!m_holding || !m_holdsSplit || m_renderToTexture || !m_tableWindow)
        return;
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    if (!device)
        return;
    if (!m_held) {
        IDirect3DSurface9* back = nullptr;
        D3DSURFACE_DESC desc{};
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
            return;
        back->GetDesc(&desc);
        back->Release();
        if (FAILED(device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                              &m_held, nullptr)))
            m_held = nullptr;
        m_heldCurrent = false;
        if (!m_held)
            return;
    }
    if (!place) {
        // A whole frame takes all of the held picture: anything beneath the
        // table may have changed.
        m_heldPass = HeldPass::Take;
        m_heldWholeTaken = true;
        return;
    }
    if (!m_heldCurrent)
        return;
    // A place inside the table's window starts from the held picture; any
    // other, and one drawn in full, keeps the held picture up to date.
    const FRECT w = m_tableWindow->getRect();
    const RECT window{LONG(std::ceil(w.left)), LONG(std::ceil(w.top)), LONG(std::floor(w.right)),
                      LONG(std::floor(w.bottom))};
    m_heldPass = !inFull && Ostrel::screenAreaHolds(window, *place) ? HeldPass::DrawOver : HeldPass::Take;
}

void SolitaireRenderer::placesDrawn() {
    // A whole frame that took the held picture makes it current; one that
    // could not take it (the table not drawn) ends the holding.
    if (m_heldPass == HeldPass::Take && m_heldWholeTaken) {
        m_heldCurrent = m_heldPassDone;
        m_heldTakes += m_heldPassDone ? 1 : 0;
        if (!m_heldPassDone)
            m_holdsSplit = false;
    } else if (m_heldPass == HeldPass::Plain && m_holdsSplit) {
        // Drawn without the holding's part in it, the screen may differ
        // from the held picture.
        m_heldCurrent = false;
    }
    if (m_heldCurrent)
        m_heldLooks.shown();
    else
        m_heldLooks.forget();
    m_heldWholeTaken = false;
    m_heldPass = HeldPass::Plain;
    m_heldPassDone = false;
}

bool SolitaireRenderer::copyHeld(bool take) {
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    if (!device || !m_held || !m_sprite)
        return false;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return false;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    RECT area{0, 0, LONG(desc.Width), LONG(desc.Height)};
    device->drawsClipped(&area);
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, LONG(desc.Width));
    area.bottom = std::min<LONG>(area.bottom, LONG(desc.Height));
    bool copied = false;
    if (area.right > area.left && area.bottom > area.top) {
        // What the batch holds is drawn first: it lies beneath.
        m_sprite->Restart(D3DXSPRITE_ALPHABLEND, nullptr);
        copied = take ? SUCCEEDED(device->StretchRect(back, &area, m_held, &area, D3DTEXF_NONE))
                      : SUCCEEDED(device->StretchRect(m_held, &area, back, &area, D3DTEXF_NONE));
    }
    back->Release();
    return copied;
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
    // Drawn over the held table, the background is in its picture.
    if (!visible || m_heldPass == HeldPass::DrawOver)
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
