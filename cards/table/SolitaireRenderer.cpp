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
// Looks in which the object the split was chosen at stood elsewhere while
// others above the split moved, before the split is chosen again.
constexpr int kLooksBeforeChoosingSplitAgain = 10;
// Rectangles kept of where the lower picture is known.
constexpr size_t kMostLowKnown = 48;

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
        // taken into it, or its picture is drawn in its stead. The lower
        // picture ends at its own key, before the split, the same way.
        const bool over = m_heldPass == HeldPass::DrawOver;
        const bool lowOver = m_heldPass == HeldPass::LowOver;
        bool low = !(m_holdsLow && m_low) || over;
        bool split = false;
        const auto reachLow = [&] {
            low = true;
            RECT copied{0, 0, 0, 0};
            m_lowPassDone = copyPicture(m_low, !lowOver, &copied);
            if (m_lowPassDone && lowOver)
                ++m_placesOverLow;
            if (m_lowPassDone && !lowOver && !m_lowKnownAll)
                addLowKnown(copied);
        };
        const auto reachSplit = [&] {
            split = true;
            m_heldPassDone = copyHeld(!over);
            if (m_heldPassDone && over)
                ++m_placesOverHeld;
        };
        for (const RenderList::Entry& entry : list.getEntries()) {
            if (!low && !(entry.sortKey < m_lowKey))
                reachLow();
            if (!split && !(entry.sortKey < m_heldKey)) {
                if (!low)
                    reachLow();
                reachSplit();
            }
            const bool drawn = over ? split : (!lowOver || low) && !(split && m_drawnAgain);
            if (drawn && entry.draw)
                entry.draw(*entry.object, context);
        }
        if (!low)
            reachLow();
        if (!split)
            reachSplit();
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
    m_lowLooks.setScreen(screen);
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
        m_splitChosenAgain = false;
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
    // The card the split was chosen at left it for another place in the
    // drawing order (hovered, then lifted and dragged) while others above
    // the split move: what lies between them is drawn again at every step.
    // The split is chosen again, from one whole frame, once while it is
    // held: cards landing in a deal leave it too, and a whole frame each
    // time costs more than what they leave between. (Sparks change their
    // place in the order as they fly.)
    bool splitLeft = false;
    for (size_t i = 0; i < now.size() && m_splitOnCard && !m_splitChosenAgain; ++i)
        if (now[i].object == m_splitObject) {
            splitLeft = m_nowKeys[i] != m_heldKey;
            break;
        }
    m_splitLeft = splitLeft && movedOver ? m_splitLeft + 1 : 0;
    if (m_splitLeft >= kLooksBeforeChoosingSplitAgain) {
        chooseSplit();
        m_splitChosenAgain = true;
        return;
    }
    chooseLow(m_heldLooks.changedNow(), split);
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

void SolitaireRenderer::chooseLow(const std::vector<uint32_t>& changedBeneath, size_t split) {
    const std::vector<TableLooks::Look>& now = m_looks.now();
    m_lastChangedBeneath.swap(m_changedBeneath);
    m_changedBeneath.clear();
    for (uint32_t i : changedBeneath)
        m_changedBeneath.push_back(now[i].object);
    // The lowest object beneath the split that changed in this look and the
    // last one keeps changing: the table up to it stands.
    const RenderObjekt* lowest = nullptr;
    float key = 0.0f;
    for (uint32_t i : changedBeneath)
        if (std::find(m_lastChangedBeneath.begin(), m_lastChangedBeneath.end(), now[i].object) !=
            m_lastChangedBeneath.end()) {
            lowest = now[i].object;
            key = m_nowKeys[i];
            break;
        }
    if (!lowest) {
        if (m_holdsLow && ++m_lowStill >= kLooksStillBeforeLettingGo)
            letLowGo();
    } else if (!m_holdsLow || key != m_lowKey) {
        // A new key: the picture is known nowhere yet; the places drawn in
        // full take it.
        m_holdsLow = true;
        m_lowKey = key;
        m_lowKnown.clear();
        m_lowKnownAll = false;
        m_lowStill = 0;
    } else {
        m_lowStill = 0;
    }
    m_lowBeneath.clear();
    if (!m_holdsLow)
        return;
    // What lies beneath the key, against what the lower picture shows.
    const size_t lowIndex = std::min(split, size_t(std::lower_bound(m_nowKeys.begin(), m_nowKeys.end(), m_lowKey,
                                                                    [](float k, float low) { return k < low; }) -
                                                   m_nowKeys.begin()));
    std::vector<TableLooks::Look>& prefix = m_lowLooks.now();
    prefix.assign(now.begin(), now.begin() + std::ptrdiff_t(lowIndex));
    if (!m_lowLooks.addChangedPlaces(m_lowBeneath)) {
        m_lowKnown.clear();
        m_lowKnownAll = false;
    }
}

void SolitaireRenderer::letLowGo() {
    if (m_low)
        m_low->Release();
    m_low = nullptr;
    m_holdsLow = false;
    m_lowKnown.clear();
    m_lowKnownAll = false;
    m_lowLooks.forget();
    m_lowBeneath.clear();
    m_changedBeneath.clear();
    m_lastChangedBeneath.clear();
}

void SolitaireRenderer::addLowKnown(const RECT& r) {
    std::erase_if(m_lowKnown, [&r](const RECT& k) { return Ostrel::screenAreaHolds(r, k); });
    // A swinging card's places, one a frame, cover its reach after a swing
    // or two; the oldest are let go beyond that.
    if (m_lowKnown.size() >= kMostLowKnown)
        m_lowKnown.erase(m_lowKnown.begin());
    m_lowKnown.push_back(r);
}

bool SolitaireRenderer::lowKnows(const RECT& place) const {
    if (m_lowKnownAll)
        return true;
    // What is left of the place after cutting away each known rectangle.
    std::vector<RECT> left{place}, next;
    for (const RECT& k : m_lowKnown) {
        next.clear();
        for (const RECT& r : left) {
            if (!Ostrel::screenAreasMeet(k, r)) {
                next.push_back(r);
                continue;
            }
            if (r.top < k.top)
                next.push_back(RECT{r.left, r.top, r.right, k.top});
            if (k.bottom < r.bottom)
                next.push_back(RECT{r.left, k.bottom, r.right, r.bottom});
            const LONG top = std::max(r.top, k.top), bottom = std::min(r.bottom, k.bottom);
            if (r.left < k.left)
                next.push_back(RECT{r.left, top, k.left, bottom});
            if (k.right < r.right)
                next.push_back(RECT{k.right, top, r.right, bottom});
        }
        left.swap(next);
        if (left.empty())
            return true;
    }
    return false;
}

size_t SolitaireRenderer::splitIndex() const {
    return size_t(std::lower_bound(m_nowKeys.begin(), m_nowKeys.end(), m_heldKey,
                                   [](float key, float split) { return key < split; }) -
                  m_nowKeys.begin());
}

void SolitaireRenderer::chooseSplit() {
    const std::vector<TableLooks::Look>& now = m_looks.now();
    letLowGo();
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
        m_splitObject = now[i].object;
        m_splitOnCard = dynamic_cast<const Karte*>(now[i].object) != nullptr;
        m_splitLeft = 0;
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
    letLowGo();
}

void SolitaireRenderer::onDeviceReset() {
    letHeldGo();
    m_heldLooks.forget();
    // The shadows' pictures are made again at the table's new size.
    if (const Kartenset* set = tableStyles().getKartenset())
        set->releaseShadowPictures();
}

namespace {
// A render target of the back buffer's size and format; null when none can be made.
IDirect3DSurface9* backBufferPicture(IDirect3DDevice9& device) {
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device.GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return nullptr;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    back->Release();
    IDirect3DSurface9* picture = nullptr;
    if (FAILED(device.CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                         &picture, nullptr)))
        return nullptr;
    return picture;
}
} // namespace

void SolitaireRenderer::drawPlaceNext(const RECT* place, bool inFull, bool tableOnly, bool drawnAgain) {
    m_drawnAgain = place && drawnAgain;
    m_anyPlaceDrawn = true;
    m_heldPass = HeldPass::Plain;
    m_heldPassDone = false;
    m_lowPassDone = false;
    if (!m_holding || !m_holdsSplit || m_renderToTexture || !m_tableWindow)
        return;
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    if (!device)
        return;
    if (!m_held) {
        m_held = backBufferPicture(*device);
        m_heldCurrent = false;
        if (!m_held)
            return;
    }
    if (m_holdsLow && !m_low) {
        m_low = backBufferPicture(*device);
        if (!m_low)
            m_holdsLow = false;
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
    if (!Ostrel::screenAreaHolds(window, *place)) {
        m_heldPass = HeldPass::Take;
        return;
    }
    if (!inFull) {
        m_heldPass = HeldPass::DrawOver;
        return;
    }
    // Drawn in full where only the table above the lower picture's key
    // changed, the place starts from that picture.
    bool lowChanged = false;
    for (const RECT& r : m_lowBeneath)
        lowChanged = lowChanged || Ostrel::screenAreasMeet(r, *place);
    m_heldPass = tableOnly && m_holdsLow && m_low && !lowChanged && lowKnows(*place) ? HeldPass::LowOver
                                                                                      : HeldPass::Take;
}

void SolitaireRenderer::placesDrawn() {
    // A whole frame that took the held picture makes it current; one that
    // could not take it (the table not drawn) ends the holding.
    if (m_heldPass == HeldPass::Take && m_heldWholeTaken) {
        m_heldCurrent = m_heldPassDone;
        m_heldTakes += m_heldPassDone ? 1 : 0;
        if (!m_heldPassDone)
            m_holdsSplit = false;
    } else if (m_heldPass == HeldPass::Plain && m_holdsSplit && m_anyPlaceDrawn) {
        // Drawn without the holding's part in it, the screen may differ
        // from the held picture. A frame that drew no place (a spark just
        // born, not yet anywhere) left the screen and the picture as they were.
        m_heldCurrent = false;
    }
    if (m_heldPass == HeldPass::Take && m_heldWholeTaken && m_lowPassDone)
        m_lowKnownAll = true;
    if (m_heldCurrent)
        m_heldLooks.shown();
    else
        m_heldLooks.forget();
    // The lower picture is kept up to date with the held one, or not known.
    if (m_heldCurrent && m_holdsLow) {
        m_lowLooks.shown();
    } else {
        m_lowLooks.forget();
        m_lowKnown.clear();
        m_lowKnownAll = false;
    }
    m_heldWholeTaken = false;
    m_anyPlaceDrawn = false;
    m_heldPass = HeldPass::Plain;
    m_heldPassDone = false;
}

bool SolitaireRenderer::copyHeld(bool take) {
    return copyPicture(m_held, take);
}

bool SolitaireRenderer::copyPicture(IDirect3DSurface9* picture, bool take, RECT* copiedArea) {
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    if (!device || !picture || !m_sprite)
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
        copied = take ? SUCCEEDED(device->StretchRect(back, &area, picture, &area, D3DTEXF_NONE))
                      : SUCCEEDED(device->StretchRect(picture, &area, back, &area, D3DTEXF_NONE));
        if (copiedArea)
            *copiedArea = area;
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
    // Drawn over a held picture, the background is in it.
    if (!visible || m_heldPass == HeldPass::DrawOver || m_heldPass == HeldPass::LowOver)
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
