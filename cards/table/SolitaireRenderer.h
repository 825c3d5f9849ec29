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
#include "engine/ScreenChanges.h"
#include "platform/d3d9/d3d9.h"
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
    // `beneath` gets the places where the held table (below) changed: they
    // are drawn in full.
    bool findChangedPlaces(Ostrel::ScreenParts& parts, Ostrel::ScreenParts* beneath = nullptr);
    // The table as found last is what the screen now shows.
    void changesShown();
    // A frame showed the table as it was not found.
    void forgetShown() { m_looks.forget(); }

    // The held table: what a frame draws up to the first of the cards in
    // motion (the split), the GUI beneath the table, the background and the
    // cards below included, kept in a picture of the back buffer's size. A
    // place where only the split and what comes after it changed starts from
    // that picture instead of drawing the table beneath again. It is taken
    // from a whole frame when a card keeps moving, and kept up to date by
    // every place drawn in full since.
    //
    // The frame about to be drawn should be whole: the held table is taken
    // from it.
    bool wantsWholeFrame() const { return m_holdFromWholeFrame; }
    // Before each draw of a frame: the place it draws (null: all of it), and
    // whether it is drawn in full. A frame draws first the places drawn in
    // full (where something beneath the split changed: the GUI's notes and
    // `beneath`), which bring the held picture up to date there, then the
    // others, which may start from it.
    //
    // Beneath the split a second picture may be held: the table up to the
    // lowest object beneath it that keeps changing (a marked drop target
    // swinging under the held card). A place drawn in full where only the
    // table changed (`tableOnly`: none of the GUI's notes lies in it) starts
    // from that picture where it is known, and draws from that object on.
    // A place drawn in full that a later place of the frame holds
    // (`drawnAgain`) only brings the held pictures up to date: the later one
    // draws what lies over the split.
    void drawPlaceNext(const RECT* place, bool inFull, bool tableOnly = false, bool drawnAgain = false);
    // After the last draw of a frame.
    void placesDrawn();
    // Holds the table at all (on unless set off; off, every place is drawn in full).
    void setHoldingTable(bool on);
    // Places drawn so far over the held table, and whole frames that took it.
    uint64_t getPlacesOverHeld() const { return m_placesOverHeld; }
    uint64_t getHeldTakes() const { return m_heldTakes; }
    // Places drawn in full that started from the picture held beneath the split.
    uint64_t getPlacesOverLow() const { return m_placesOverLow; }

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

    // The held table (see drawPlaceNext).
    enum class HeldPass { Plain, Take, DrawOver, LowOver };
    void findHeldChanges(Ostrel::ScreenParts& parts, Ostrel::ScreenParts* beneath);
    // Chooses the split among the objects that moved in this look and the last.
    void chooseSplit();
    void letHeldGo();
    // Copies the place drawn now between the back buffer and a held picture;
    // `copied` gets the rectangle copied.
    bool copyHeld(bool take);
    bool copyPicture(IDirect3DSurface9* picture, bool take, RECT* copied = nullptr);
    // The lower picture: chosen among the objects beneath the split that
    // changed in this look and the last, let go.
    void chooseLow(const std::vector<uint32_t>& changedBeneath, size_t split);
    void letLowGo();
    // Every pixel of `place` is known in the lower picture.
    bool lowKnows(const RECT& place) const;
    void addLowKnown(const RECT& taken);
    void onDeviceReset();
    bool m_holding = true;
    IDirect3DSurface9* m_held = nullptr;
    // The split: objects of this sort key and after it are drawn over the
    // held table.
    bool m_holdsSplit = false;
    float m_heldKey = 0.0f;
    // The sort keys of the looks now.
    std::vector<float> m_nowKeys;
    size_t splitIndex() const;
    // Every pixel of the held picture is what the table beneath the split draws.
    bool m_heldCurrent = false;
    bool m_holdFromWholeFrame = false;
    HeldPass m_heldPass = HeldPass::Plain;
    // The held pass took or drew the held picture.
    bool m_heldPassDone = false;
    bool m_heldWholeTaken = false;
    // A place or a whole frame was drawn since the last placesDrawn.
    bool m_anyPlaceDrawn = false;
    // What lies beneath the split, as the held picture shows it.
    TableLooks m_heldLooks;
    Ostrel::ScreenParts m_heldBeneath;
    int m_looksSplitStill = 0;
    // The object the split was chosen at, and the looks it stood elsewhere
    // in the drawing order since while others above the split moved.
    // (Only compared: a spark may be gone.)
    const RenderObjekt* m_splitObject = nullptr;
    bool m_splitOnCard = false;
    bool m_splitChosenAgain = false;
    int m_splitLeft = 0;
    uint64_t m_placesOverHeld = 0;
    uint64_t m_heldTakes = 0;
    // The objects that changed in the last look, for the next choice.
    std::vector<const RenderObjekt*> m_lastChanged, m_changedNow;

    // The lower picture: what a frame draws up to the first object of sort
    // key `m_lowKey`, known where places drawn in full took it since the key
    // was chosen (`m_lowKnown`, or all of it after a whole frame).
    IDirect3DSurface9* m_low = nullptr;
    bool m_holdsLow = false;
    float m_lowKey = 0.0f;
    TableLooks m_lowLooks;
    // Where the table beneath the lower picture's key changed in this look.
    Ostrel::ScreenParts m_lowBeneath;
    std::vector<RECT> m_lowKnown;
    bool m_lowKnownAll = false;
    bool m_lowPassDone = false;
    // The place drawn now is drawn again later: nothing over the split.
    bool m_drawnAgain = false;
    int m_lowStill = 0;
    // The objects beneath the split that changed in the last look.
    std::vector<const RenderObjekt*> m_lastChangedBeneath, m_changedBeneath;
    uint64_t m_placesOverLow = 0;
};

} // namespace Solitaire
