#include "cards/RenderList.h"

#include "cards/TableDrawable.h"

#include <algorithm>

namespace Solitaire {

RenderList::~RenderList() {
    clear();
}

void RenderList::add(TableDrawable* object, float sortKey) {
    if (!object)
        return;
    object->addRef();
    m_entries.push_back(Entry{object, sortKey});
}

void RenderList::sort() {
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.sortKey < b.sortKey; });
}

void RenderList::render(RenderContext& context) {
    for (Entry& entry : m_entries)
        entry.object->render(context);
}

void RenderList::clear() {
    for (Entry& entry : m_entries)
        entry.object->release();
    m_entries.clear();
}

} // namespace Solitaire
