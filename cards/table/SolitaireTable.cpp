/*
 * Passes mouse events on to the rule engine and answers the engine's calls back for picking,
 * coordinates, camera bounds, sounds and particles. The constructor registers the object as the
 * engine's hooks and the destructor withdraws it; engine and camera are held by reference, so both
 * must outlive it. Renderer and styles may be null, and the methods that use them then fall back
 * to a simpler result. The only state that changes after construction is the card size factor,
 * which scales fixed-size piles, and the one drag particle, on which a reference is held between
 * start and finish.
 */
#include "cards/table/SolitaireTable.h"
#include "cards/table/TableView.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/SolitaireCamera.h"
#include "cards/table/SolitaireRenderer.h"
#include "cards/table/TablePicking.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"

#include <algorithm>

namespace Solitaire {

TableMouseState tableMouseState(const Ostrel::MouseState& mouse) {
    // Carries over just the left button and the movement; the pointer position travels beside it
    // as the table point.
    TableMouseState state;
    state.leftDown = mouse.isButtonDown(Ostrel::MOUSE_LEFT);
    state.deltaX = mouse.m_deltaX;
    state.deltaY = mouse.m_deltaY;
    return state;
}

SolitaireTable::SolitaireTable(Kartenmanager& engine, SolitaireCamera& camera, SolitaireRenderer* renderer,
                               StyleManager* styles)
    : m_engine(engine), m_camera(camera), m_renderer(renderer), m_styles(styles) {
    m_engine.setTableHooks(this);
}

SolitaireTable::~SolitaireTable() {
    finishDragParticle();
    // Another table may have registered itself since; clearing the hooks then would cut that one
    // off.
    if (&m_engine.hooks() == this)
        m_engine.setTableHooks(nullptr);
}

void SolitaireTable::onMouseDown(const Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                                 const D3DXVECTOR2& point) {
    m_engine.onMouseDown(tableMouseState(mouse), button, point);
}

void SolitaireTable::onMouseDoubleClick(const Ostrel::MouseState& mouse,
                                        const Ostrel::OstrelMouseButton& button, const D3DXVECTOR2& point) {
    m_engine.onMouseDoubleClick(tableMouseState(mouse), button, point);
}

void SolitaireTable::onMouseMove(const Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis,
                                 const D3DXVECTOR2& point) {
    m_engine.onMouseMove(tableMouseState(mouse), axis, point);
}

void SolitaireTable::onMouseUp(const Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                               const D3DXVECTOR2& point) {
    m_engine.onMouseUp(tableMouseState(mouse), button, point);
}

uint32_t SolitaireTable::pickCards(const D3DXVECTOR2& point, const CardList& excluded, Karte*& card,
                                   Kartenstapel*& pile) {
    return hitTestCards(m_engine, makePickPoint(&m_camera, point), excluded, card, pile);
}

uint32_t SolitaireTable::pickDropTarget(const D3DXVECTOR2& point, const CardList& dragged, Karte*& card,
                                        Kartenstapel*& pile) {
    return hitTestDropTarget(m_engine, makePickPoint(&m_camera, point), dragged, card, pile);
}

D3DXVECTOR2 SolitaireTable::getCameraPan() {
    return m_camera.getPan();
}

bool SolitaireTable::relativeToTable(const D3DXVECTOR2& fractions, D3DXVECTOR2& out) {
    out = m_camera.relativeToTable(fractions, false);
    return true;
}

bool SolitaireTable::endSizeScale(float fraction, float& scale) {
    const Kartenset* set = m_styles ? m_styles->getKartenset() : nullptr;
    // The width is the divisor below, so zero or less is refused; `scale` is left untouched on
    // false.
    if (!set || set->m_cardSize.x <= 0.0f)
        return false;
    // Interpolates between the set's smallest and largest width; `fraction` is not clamped. With
    // widths 60 and 100, fraction 0.5 gives 80; for a card width of 160 and a screen factor of 1.5
    // the scale is 80 / 160 * 1.5 = 0.75.
    const float size = set->m_minSize.x + (set->m_maxSize.x - set->m_minSize.x) * fraction;
    scale = size / set->m_cardSize.x * m_cardSizeScreenFactor;
    return true;
}

D3DXVECTOR2 SolitaireTable::tableToScreen(const D3DXVECTOR2& p) {
    // The renderer expects view coordinates, so the camera comes first. Without a renderer the
    // view point is returned as it is.
    const D3DXVECTOR2 view = m_camera.tableToView(p, false);
    return m_renderer ? m_renderer->tableToScreen(view) : view;
}

void SolitaireTable::viewRectChanged() {
    float l, t, r, b;
    // The four floats are uninitialised and may be read only after a true result.
    if (!m_engine.getPlayBounds(l, t, r, b)) {
        growCameraBounds(m_camera, m_engine.m_viewRect);
        return;
    }
    const std::array<float, 4> cards{l, t, r, b};
    growCameraBounds(m_camera, m_engine.m_viewRect, &cards);
}

void SolitaireTable::updateBounds() {
    // A copy, so widening it below leaves the engine's view rectangle alone.
    std::array<float, 4> r = m_engine.m_viewRect;
    float l, t, rt, b;
    if (!m_engine.getPlayBounds(l, t, rt, b)) {
        growCameraBounds(m_camera, r);
        return;
    }
    // Unlike viewRectChanged, this passes the union of view and play bounds. View 0, 0, 1024, 768
    // with play bounds -50, 100, 900, 800 gives -50, 0, 1024, 800.
    r[0] = std::min(r[0], l);
    r[1] = std::min(r[1], t);
    r[2] = std::max(r[2], rt);
    r[3] = std::max(r[3], b);
    const std::array<float, 4> cards{l, t, rt, b};
    growCameraBounds(m_camera, r, &cards);
}

void SolitaireTable::playCue(const std::wstring& cue) {
    if (cue.empty())
        return;
    Ostrel::Soundbank* bank = Ostrel::SoundInterface::getInstance()->getDefaultSoundbank();
    if (!bank)
        return;
    // The returned reference is given up at once, so the cue cannot be stopped from here later.
    if (Ostrel::PlayingSoundCue* playing = bank->playCue(cue, true))
        playing->release();
}

std::wstring SolitaireTable::emitterName(const wchar_t* emitterKey) const {
    const std::wstring key = emitterKey ? emitterKey : L"";
    const Kartenset* set = m_styles ? m_styles->getKartenset() : nullptr;
    // The key is matched against the default names, and the matching index selects the current
    // set's own emitter. Without a set, or for a key that matches no default, the key itself comes
    // back; a null key counts as empty.
    for (uint32_t i = 0; i < Kartenset::EMITTER_COUNT; ++i)
        if (key == Kartenset::defaultEmitter(i))
            return set ? set->m_emitters[i] : key;
    return key;
}

void SolitaireTable::spawnOn(const wchar_t* emitterKey, KartenObjekt& object) {
    PartikelManager::instance().spawnOn(emitterName(emitterKey), &object);
}

void SolitaireTable::spawnAlongPath(const wchar_t* emitterKey, const D3DXVECTOR2& from, const D3DXVECTOR2& to,
                                    float amplitude, float waves) {
    // The cast cuts off the fraction: 2.9 waves become 2.
    PartikelManager::instance().spawnAlongPath(emitterName(emitterKey), from, to, amplitude, int32_t(waves));
}

void SolitaireTable::startDragParticle(KartenObjekt& card) {
    // Ends a particle still held from an earlier drag; overwriting the pointer would lose its
    // reference.
    finishDragParticle();
    m_dragParticle = PartikelManager::instance().spawnOn(emitterName(L"MOVE_EMITTER"), &card);
    if (m_dragParticle) {
        m_dragParticle->setFinishOverride(-1);
        // Keeps the pointer valid until finishDragParticle, which releases this reference.
        m_dragParticle->addRef();
    }
}

void SolitaireTable::finishDragParticle() {
    // Makes repeated calls harmless: the destructor and startDragParticle call this whether or not
    // a drag is running.
    if (!m_dragParticle)
        return;
    // Must come before the release, which may drop the last reference.
    m_dragParticle->setFinishOverride(1);
    m_dragParticle->release();
    m_dragParticle = nullptr;
}

} // namespace Solitaire
