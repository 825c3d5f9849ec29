#pragma once
// The rule engine's view of the table on the screen: picking through the
// camera, the camera's pan, view fractions on the table, the table rectangle
// handed to the camera, the size of piles that show cards at a fixed size,
// the cues of the default sound bank and the particles of the current card
// set's emitters (with the one that follows dragged cards). It also turns the
// input layer's mouse events into the engine's mouse entry points. The game
// derives from it to count the player's statistics and achievements.

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/TableHooks.h"
#include "engine/input/InputState.h"

namespace Solitaire {

class SolitaireCamera;
class SolitaireRenderer;
class SolPartikelEmitter;
class StyleManager;

// What the engine's mouse handlers read of the input layer's mouse state.
TableMouseState tableMouseState(const Ostrel::MouseState& mouse);

class SolitaireTable : public TableHooks {
public:
    // Installs itself as the engine's hooks; the renderer and styles may be null.
    SolitaireTable(Kartenmanager& engine, SolitaireCamera& camera, SolitaireRenderer* renderer,
                   StyleManager* styles);
    ~SolitaireTable() override;
    SolitaireTable(const SolitaireTable&) = delete;
    SolitaireTable& operator=(const SolitaireTable&) = delete;

    // Mouse events with the pointer already in table view coordinates.
    void onMouseDown(const Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                     const D3DXVECTOR2& point);
    void onMouseDoubleClick(const Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                            const D3DXVECTOR2& point);
    void onMouseMove(const Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis,
                     const D3DXVECTOR2& point);
    void onMouseUp(const Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                   const D3DXVECTOR2& point);

    // 1.0 while the renderer draws through its render target, else the back
    // buffer's height / 768; piles shown at a fixed card size scale by it.
    void setCardSizeScreenFactor(float factor) { m_cardSizeScreenFactor = factor; }
    float getCardSizeScreenFactor() const { return m_cardSizeScreenFactor; }

    // TableHooks.
    uint32_t pickCards(const D3DXVECTOR2& point, const CardList& excluded, Karte*& card,
                       Kartenstapel*& pile) override;
    uint32_t pickDropTarget(const D3DXVECTOR2& point, const CardList& dragged, Karte*& card,
                            Kartenstapel*& pile) override;
    D3DXVECTOR2 getCameraPan() override;
    bool relativeToTable(const D3DXVECTOR2& fractions, D3DXVECTOR2& out) override;
    bool endSizeScale(float fraction, float& scale) override;
    D3DXVECTOR2 tableToScreen(const D3DXVECTOR2& p) override;
    void viewRectChanged() override;
    void updateBounds() override;
    void playCue(const std::wstring& cue) override;
    void spawnOn(const wchar_t* emitterKey, KartenObjekt& object) override;
    void spawnAlongPath(const wchar_t* emitterKey, const D3DXVECTOR2& from, const D3DXVECTOR2& to,
                        float amplitude, float waves) override;
    void startDragParticle(KartenObjekt& card) override;
    void finishDragParticle() override;

    // The emitter the current card set names for an emitter slot ("MOVED_EMITTER", ...).
    std::wstring emitterName(const wchar_t* emitterKey) const;
    SolPartikelEmitter* getDragParticle() const { return m_dragParticle; }

    Kartenmanager& engine() const { return m_engine; }
    SolitaireCamera& camera() const { return m_camera; }

private:
    Kartenmanager& m_engine;
    SolitaireCamera& m_camera;
    SolitaireRenderer* m_renderer;
    StyleManager* m_styles;
    float m_cardSizeScreenFactor = 1.0f;
    SolPartikelEmitter* m_dragParticle = nullptr; // one reference while cards are dragged
};

} // namespace Solitaire
