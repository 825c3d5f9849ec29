#pragma once
// The bases of everything on the card table: RenderObjekt (what the table
// renderer sorts and draws), UndoObjekt with UndoData (a per-object snapshot
// history stepped together by the rule engine) and KartenObjekt, the common
// base of cards and piles.
//
// The rule model has no device: drawing lives in the table side (cards/),
// which reaches a card or pile through these objects and keeps its own view
// state. Here a table object only knows its sort key.

#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Solitaire {

class UndoObjekt;

class RenderObjekt : public Ostrel::NamedObject {
public:
    RenderObjekt() = default;
    explicit RenderObjekt(Ostrel::XMLNode& node) : Ostrel::NamedObject(node) {}
    RenderObjekt(const RenderObjekt& other) = default;

    // Lower keys are drawn first; an object without its own key after all others.
    virtual float getSortKey() const;

    static constexpr float kLastSortKey = 8.5070587e37f; // the largest float below 2^126
};

// One snapshot of an undoable object.
class UndoData {
public:
    explicit UndoData(UndoObjekt* owner) : m_owner(owner) {}
    virtual ~UndoData() = default;
    UndoData(const UndoData&) = delete;
    UndoData& operator=(const UndoData&) = delete;

    virtual void restore() {}
    UndoObjekt* getOwner() const { return m_owner; }

protected:
    UndoObjekt* m_owner;
};

class UndoObjekt {
public:
    UndoObjekt() = default;
    virtual ~UndoObjekt();
    UndoObjekt(const UndoObjekt&) = delete;
    UndoObjekt& operator=(const UndoObjekt&) = delete;

    // Drops the redo tail and opens the next slot; overrides append their
    // snapshot after calling this.
    virtual void pushState();
    // Forgets every snapshot from position n on.
    virtual void truncate(int32_t n);
    // Moves the index by n (clamped to the history) and restores the snapshot
    // there, also when the index did not move; returns the distance moved.
    virtual int32_t step(int32_t n);
    virtual int32_t getIndex() const { return m_index; }

    size_t getHistorySize() const { return m_history.size(); }
    UndoData* getSnapshot(size_t i) const { return i < m_history.size() ? m_history[i] : nullptr; }

protected:
    // Appends a snapshot made by an override of pushState.
    void appendSnapshot(UndoData* data) { m_history.push_back(data); }

    std::vector<UndoData*> m_history;
    int32_t m_index = -1;
};

// Highlight modes of cards and piles, one bit at a time.
enum HighlightMode : int32_t {
    HIGHLIGHT_NONE = 0,
    HIGHLIGHT_ERROR = 1,
    HIGHLIGHT_MOVEABLE = 2,
    HIGHLIGHT_ACCEPT = 4,
    HIGHLIGHT_NACCEPT = 8,
    HIGHLIGHT_HASLEGALMOVE = 16,
    HIGHLIGHT_HASGOALMOVE = 32,
    HIGHLIGHT_TIP1 = 64,
    HIGHLIGHT_TIP2 = 128,
    HIGHLIGHT_NOT_PICKABLE = 256
};

struct TableLook;

class KartenObjekt : public RenderObjekt, public UndoObjekt {
public:
    explicit KartenObjekt(int32_t objectIndex);

    virtual bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    virtual int32_t getHighlightMode() const { return m_highlightMode; }
    float getHighlightTime() const { return m_highlightTime; }
    const D3DXCOLOR& getHighlightColour() const { return m_highlightColour; }
    // Modes 64 and 128 take the card set's hint colours; every other mode a zero colour.
    virtual void setHighlight(const int32_t& mode, const float& time);
    virtual bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    virtual int32_t getObjectIndex() const { return m_objectIndex; }
    const std::wstring& getDisplayName() const { return m_displayName; }
    void setDisplayName(const std::wstring& name) { m_displayName = name; }
    // The name tutorials and their enabled lists know the object by: its
    // user name, else its own name (a pile's NAME, a card's suit and value).
    const std::wstring& getTutorialName() const { return m_displayName.empty() ? getName() : m_displayName; }

    // The look values (style and card set) this object follows.
    const TableLook& look() const { return *m_look; }
    virtual void setLookSource(const TableLook* look);

protected:
    bool m_dirty = true;
    int32_t m_highlightMode = 0;
    float m_highlightTime = -11.0f;
    D3DXCOLOR m_highlightColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_active = true;
    int32_t m_objectIndex;
    std::wstring m_displayName;
    const TableLook* m_look;
};

} // namespace Solitaire
