#pragma once
// Draws the card table into the GUI. It hooks into the after-draw signals of
// three windows: the table window (piles, cards, table particles and, when
// no background window is set, the background), the background window (the
// background alone) and the overlay window (overlay particles). Each draw
// collects the objects into a render list, sorts it and draws it. It also
// maps points between the screen and its render rectangle.

#include "cards/RenderList.h"
#include "cards/table/TableLooks.h"
#include "core/FRect.h"
#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

namespace Ostrel {
class BaseSprite;
class GUIWindow;
class RenderToTexture;
class SpriteRecorder;
struct ScreenParts;
} // namespace Ostrel

namespace Solitaire {

class Kartenmanager;
class SolitaireCamera;
struct RenderContext;

class SolitaireRenderer : public sigslot::has_slots {
public:
    SolitaireRenderer(Ostrel::BaseSprite* sprite, SolitaireCamera* camera);
    ~SolitaireRenderer() override;
    SolitaireRenderer(const SolitaireRenderer&) = delete;
    SolitaireRenderer& operator=(const SolitaireRenderer&) = delete;

    // Either may be null; the old windows are let go.
    void setTableWindows(Ostrel::GUIWindow* table, Ostrel::GUIWindow* background);
    void setParticleWindow(Ostrel::GUIWindow* window);
    void setDrawFlags(const uint32_t& kinds);
    uint32_t getDrawFlags() const { return m_drawKinds; }
    void setRenderRect(const RECT& rect, const bool& renderToTexture);
    void setRenderToTexture(const bool& on);
    bool isRenderToTexture() const { return m_renderToTexture; }
    void setSprite(Ostrel::BaseSprite* sprite) { m_sprite = sprite; }
    // The rule engine whose table is drawn (the process-wide one unless set).
    void setEngine(Kartenmanager* engine) { m_engine = engine; }

    FRECT getTableRect() const;
    const RECT& getRenderRect() const { return m_renderRect; }
    D3DXVECTOR2 screenToTable(const D3DXVECTOR2& point) const;
    D3DXVECTOR2 tableToScreen(const D3DXVECTOR2& point) const;
    D3DXVECTOR2 relativeToScreen(const D3DXVECTOR2& fractions) const;
    // A particle layer drawn directly, shifted by the offset.
    void drawParticleLayer(const uint16_t& layer, const D3DXVECTOR2& offset);

    void onDrawTable(Ostrel::GUIWindow& window, const bool& visible);
    void onDrawBackground(Ostrel::GUIWindow& window, const bool& visible);
    void onDrawParticles(Ostrel::GUIWindow& window, const bool& visible);
    void renderToTarget(Ostrel::RenderToTexture* target);
    void onTargetCreated(Ostrel::RenderToTexture* target);

    // Adds the places (back-buffer pixels) where the table would now draw
    // otherwise than the frame shown last; nothing when the table is not on
    // the screen. False when its picture cannot be compared by places
    // (drawn into a texture, or nothing known of what the screen shows).
    bool findChangedPlaces(Ostrel::ScreenParts& parts);
    // The table as found last is what the screen now shows.
    void changesShown();
    // A frame showed the table as it was not found.
    void forgetShown() { m_looks.forget(); }

    Ostrel::RenderToTexture* getRenderTarget() const { return m_target; }
    Ostrel::GUIWindow* getTableWindow() const { return m_tableWindow; }
    Ostrel::GUIWindow* getBackgroundWindow() const { return m_backgroundWindow; }
    Ostrel::GUIWindow* getParticleWindow() const { return m_particleWindow; }

private:
    // Collects and sorts what the context's kinds ask for.
    void collectList(RenderContext& context, RenderList& list);
    // Collects, sorts and draws what the context's kinds ask for.
    void drawList(RenderContext& context);
    Kartenmanager& engine() const;
    static void holdWindow(Ostrel::GUIWindow*& member, Ostrel::GUIWindow* window,
                           SolitaireRenderer* renderer,
                           void (SolitaireRenderer::*slot)(Ostrel::GUIWindow&, const bool&));

    Ostrel::RenderToTexture* m_target = nullptr;
    Ostrel::GUIWindow* m_tableWindow = nullptr;
    Ostrel::GUIWindow* m_backgroundWindow = nullptr;
    Ostrel::GUIWindow* m_particleWindow = nullptr;
    Ostrel::BaseSprite* m_sprite;
    SolitaireCamera* m_camera;
    Kartenmanager* m_engine = nullptr;
    uint32_t m_drawKinds = 0xFFFFFFFFu;
    bool m_renderToTexture = false;
    RECT m_renderRect{0, 0, 1024, 768};
    // The list each draw collects into, empty between draws.
    RenderList m_list;
    bool m_listInUse = false;
    // What the last frame showed of the table, object by object.
    TableLooks m_looks;
    Ostrel::SpriteRecorder* m_recorder = nullptr;
    // The table was found on the screen at the last look.
    bool m_foundShown = false;
};

} // namespace Solitaire
