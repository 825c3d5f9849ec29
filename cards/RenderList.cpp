#include "cards/RenderList.h"

#include "cards/TableDrawable.h"
#include "cards/table/SolitaireCamera.h"

#include <algorithm>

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
    m_entries.push_back(Entry{object, sortKey, draw});
}

void RenderList::sort() {
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sortKey < b.sortKey; });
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
