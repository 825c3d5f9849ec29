#include "cards/RenderList.h"

#include "cards/TableDrawable.h"
#include "cards/table/SolitaireCamera.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

RenderContext::RenderContext(Ostrel::BaseSprite* sprite_, SolitaireCamera* camera_, const FRECT& rect_)
    : sprite(sprite_), camera(camera_), rect(rect_) {
    if (camera) {
        pan = camera->getPan();
        zoom = camera->getZoom();
    }
}

namespace {
void drawDrawable(RenderObjekt& object, RenderContext& context) {
    static_cast<TableDrawable&>(object).render(context);
}
} // namespace

RenderList::~RenderList() {
    clear();
}

void RenderList::add(TableDrawable* object, float sortKey) {
    add(object, sortKey, &drawDrawable);
}

void RenderList::add(RenderObjekt* object, float sortKey, DrawFunction draw) {
    if (!object)
        return;
    object->addRef();
    m_entries.push_back(Entry{object, sortKey, draw, uint32_t(m_entries.size())});
}

void RenderList::sort() {
    // Stable through the collection order as the tie-break; unlike a stable
    // sort this needs no buffer on every frame.
    // A key that is not a number goes after every other key, so the order
    // stays strict and the sort stays within the list.
    const auto before = [](float x, float y) { return x < y || (std::isnan(y) && !std::isnan(x)); };
    std::sort(m_entries.begin(), m_entries.end(), [&before](const Entry& a, const Entry& b) {
        if (before(a.sortKey, b.sortKey))
            return true;
        if (before(b.sortKey, a.sortKey))
            return false;
        return a.order < b.order;
    });
}

void RenderList::render(RenderContext& context) {
    for (Entry& entry : m_entries)
        if (entry.draw)
            entry.draw(*entry.object, context);
}

void RenderList::clear() {
    for (Entry& entry : m_entries)
        entry.object->release();
    m_entries.clear();
}

} // namespace Solitaire
