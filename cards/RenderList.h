#pragma once
// The draw context handed to every table object and the list the objects of
// one draw are collected into, drawn in ascending sort-key order.

#include "core/FRect.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class BaseSprite;
}

namespace Solitaire {

class RenderObjekt;
class SolitaireCamera;
class TableDrawable;

// Object kinds a draw collects.
constexpr uint32_t RENDER_KIND_CARDS = 1;
constexpr uint32_t RENDER_KIND_PARTICLES = 2;
constexpr uint32_t RENDER_KIND_PILES = 4;
constexpr uint32_t RENDER_KIND_BACKGROUND = 8;
constexpr uint32_t RENDER_KIND_ALL = 0xFFFFFFFFu;

// Layer number that stands for every particle layer.
constexpr uint16_t PARTICLE_LAYER_ALL = 65535;

struct RenderContext {
    RenderContext(Ostrel::BaseSprite* sprite_, const FRECT& rect_) : sprite(sprite_), rect(rect_) {}
    // Takes the camera's current pan and zoom; a null camera leaves them neutral.
    RenderContext(Ostrel::BaseSprite* sprite_, SolitaireCamera* camera_, const FRECT& rect_);

    Ostrel::BaseSprite* sprite = nullptr;
    SolitaireCamera* camera = nullptr;
    // The table camera's current pan and zoom, taken when the context is built:
    // table objects map table to view coordinates with them.
    D3DXVECTOR2 pan{0.0f, 0.0f};
    float zoom = 1.0f;
    FRECT rect;
    uint32_t kinds = RENDER_KIND_ALL;
    uint16_t layer = PARTICLE_LAYER_ALL;
    // Shift of a particle layer drawn outside the table.
    D3DXVECTOR2 offset{0.0f, 0.0f};
};

class RenderList {
public:
    // Draws a listed object that is not a TableDrawable (the rule model's
    // cards and piles, the background): the table side knows how.
    using DrawFunction = void (*)(RenderObjekt& object, RenderContext& context);

    struct Entry {
        RenderObjekt* object = nullptr; // holds one reference
        float sortKey = 0.0f;
        DrawFunction draw = nullptr;
        uint32_t order = 0; // place in collection order, for the sort
    };

    RenderList() = default;
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;
    // Releases every object's reference.
    ~RenderList();

    // Take a reference on the object; a TableDrawable draws through its render.
    void add(TableDrawable* object, float sortKey);
    void add(RenderObjekt* object, float sortKey, DrawFunction draw);
    // Stable: equal keys keep the order in which they were collected.
    void sort();
    // Each object's render, in list order.
    void render(RenderContext& context);
    // Releases every object; the list keeps its room for the next draw.
    void clear();

    const std::vector<Entry>& getEntries() const { return m_entries; }
    uint32_t m_tickCount = 0;

private:
    std::vector<Entry> m_entries;
};

} // namespace Solitaire
