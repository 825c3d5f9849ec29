/*
 * Keeps the shared state of table objects: a snapshot history with an index, the highlight with
 * its colour, and a pointer to the look values in force. pushState and truncate cut the history
 * and place the index, and step moves along it and restores. Highlight colours are copied out of
 * the current look at the moment setHighlight runs.
 */
#include "cards/rules/TableObjects.h"

#include "cards/rules/TableLook.h"
#include "engine/ScreenChanges.h"

#include <algorithm>

namespace Solitaire {

float RenderObjekt::getSortKey() const {
    return kLastSortKey;
}

UndoObjekt::~UndoObjekt() {
    for (UndoData* data : m_history)
        delete data;
}

// With five snapshots and the index at 2, the last two are deleted and the index becomes 3, the
// slot the override's append then fills.
void UndoObjekt::pushState() {
    while (int32_t(m_history.size()) - 1 > m_index) {
        delete m_history.back();
        m_history.pop_back();
    }
    ++m_index;
}

void UndoObjekt::truncate(int32_t n) {
    if (n < 0)
        n = 0;
    while (int32_t(m_history.size()) > n) {
        delete m_history.back();
        m_history.pop_back();
    }
    // Never past the history: the next push must land where the index says.
    m_index = std::min(n, int32_t(m_history.size())) - 1;
}

// From index 3 of four snapshots, step(-5) stops at 0 and returns -3.
int32_t UndoObjekt::step(int32_t n) {
    const int32_t old = m_index;
    int32_t index = m_index + n;
    const int32_t last = int32_t(m_history.size()) - 1;
    if (index > last)
        index = last;
    if (index < 0)
        index = 0;
    m_index = index;
    if (!m_history.empty() && m_history[size_t(index)])
        m_history[size_t(index)]->restore();
    return index - old;
}

KartenObjekt::KartenObjekt(int32_t objectIndex)
    : m_objectIndex(objectIndex), m_look(&TableLook::defaults()) {}

void KartenObjekt::setHighlight(const int32_t& mode, const float& time) {
    if (mode != m_highlightMode)
        Ostrel::noteScreenChangeFoundByDrawer();
    m_highlightMode = mode;
    m_highlightTime = time;
    if (mode == HIGHLIGHT_TIP1)
        m_highlightColour = look().tipColour1;
    else if (mode == HIGHLIGHT_TIP2)
        m_highlightColour = look().tipColour2;
    else
        m_highlightColour = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
}

// The look is not owned, so it must outlive this object; null selects the defaults, so look() can
// dereference without a test.
void KartenObjekt::setLookSource(const TableLook* look) {
    m_look = look ? look : &TableLook::defaults();
}

// Both tip modes share one block; 0, 256 and combined bits give null.
const HighlightBlock* TableLook::blockForMode(int32_t mode) const {
    switch (mode) {
    case 1:
        return &selectBlocks[0];
    case 2:
        return &selectBlocks[1];
    case 4:
        return &selectBlocks[2];
    case 8:
        return &selectBlocks[3];
    case 16:
        return &selectBlocks[4];
    case 32:
        return &selectBlocks[5];
    case 64:
    case 128:
        return &tipBlock;
    default:
        return nullptr;
    }
}

const TableLook& TableLook::defaults() {
    static const TableLook look;
    return look;
}

} // namespace Solitaire
