#pragma once
// What the rule engine asks of the table around it while a game is played:
// sounds, particles, player statistics and achievements, the mapping of a
// table point to the screen, and the frame steps that need the camera and
// the pointer (hover pass, table rectangle, dynamic piles). The rule model
// has no device, no sound and no profile: the table side derives from this
// and hands it to the engine (Kartenmanager::setTableHooks). Every member has
// a do-nothing default, so a table without hooks still plays by the rules.

#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Solitaire {

class Karte;
class Kartenstapel;
class KartenObjekt;
using CardList = std::vector<std::pair<Karte*, int32_t>>;

// Statistics counters the engine feeds while a game is played.
enum class PlayCounter {
    Undo,          // undo steps, added
    Tipps,         // hints shown, added
    Combos,        // streak steps reported, added
    AnzCombos,     // combo steps, added
    MaxCombo,      // longest streak, raised to
    MaxMultiplier, // largest multiplier, raised to
    Mix,           // shuffle commands, added
    PlayTime,      // seconds played, added
    Click,         // presses on the table, added
    DblClick,      // double clicks that tried a move, added
    FailDblClick,  // double clicks that moved nothing, added
    Moved,         // cards moved to another pile by the player, added
    MouseKm,       // pointer travel in pixels, added
};

class TableHooks {
public:
    virtual ~TableHooks() = default;

    // A one-shot cue of the default sound bank; an empty or unknown name sounds nothing.
    virtual void playCue(const std::wstring& /*cue*/) {}
    // A particle of the current card set's emitter slot ("TIP_EMITTER", ...)
    // attached to a card or pile, or sent along a wave path between two screen points.
    virtual void spawnOn(const wchar_t* /*emitterKey*/, KartenObjekt& /*object*/) {}
    virtual void spawnAlongPath(const wchar_t* /*emitterKey*/, const D3DXVECTOR2& /*from*/,
                                const D3DXVECTOR2& /*to*/, float /*amplitude*/, float /*waves*/) {}
    // A table position on the screen (the camera's mapping).
    virtual D3DXVECTOR2 tableToScreen(const D3DXVECTOR2& p) { return p; }
    virtual void count(PlayCounter /*counter*/, float /*amount*/) {}
    // Raises the achievement of that name by the amount, when the list has it.
    virtual void raiseAchievement(const wchar_t* /*name*/, float /*amount*/) {}

    // The particle that follows dragged cards: started on the picked card and
    // kept alive until the drop tells it to finish.
    virtual void startDragParticle(KartenObjekt& /*card*/) {}
    virtual void finishDragParticle() {}

    // Picking at a table view point: the card on top (flags 1, plus 2 with its
    // pile), else the pile (2), else 0; and where dragged cards would drop.
    virtual uint32_t pickCards(const D3DXVECTOR2& /*point*/, const CardList& /*excluded*/, Karte*& card,
                               Kartenstapel*& pile) {
        card = nullptr;
        pile = nullptr;
        return 0;
    }
    virtual uint32_t pickDropTarget(const D3DXVECTOR2& /*point*/, const CardList& /*dragged*/, Karte*& card,
                                    Kartenstapel*& pile) {
        card = nullptr;
        pile = nullptr;
        return 0;
    }
    // The camera's pan now (dragged cards stay under the pointer while the view scrolls).
    virtual D3DXVECTOR2 getCameraPan() { return D3DXVECTOR2(0.0f, 0.0f); }
    // A point given as fractions of the view, on the table; false without a camera.
    virtual bool relativeToTable(const D3DXVECTOR2& /*fractions*/, D3DXVECTOR2& /*out*/) { return false; }
    // The pile scale that shows cards at the fraction between the card set's
    // smallest and largest size; false without a card set.
    virtual bool endSizeScale(float /*fraction*/, float& /*scale*/) { return false; }

    // Frame steps of the table. False skips the whole update (no camera yet).
    virtual bool canUpdate() { return true; }
    // The engine's table rectangle changed (m_viewRect is up to date): hand it to the camera.
    virtual void viewRectChanged() {}
    // Widen the camera's bounds to the piles as they lie now.
    virtual void updateBounds() {}
};

} // namespace Solitaire
