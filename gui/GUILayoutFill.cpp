/*
 * Hands out a window's area to its children in list order, each docked child taking its share of
 * what the earlier ones left. The free area is kept as two corners whose coordinates are a
 * fraction of the window plus pixels, so results go straight into the children's position and size
 * records without being resolved to pixels here. Both layout classes run the same loop and differ
 * only in the offset arguments.
 */
#include "gui/GUILayoutManager.h"

#include "gui/GUIWindow.h"

#include <string>
#include <vector>

namespace Ostrel {

namespace {

enum class Dock { Top, Bottom, Left, Right, Fill, None };

Dock dockOf(const std::wstring& p) {
    if (p == L"TOP")
        return Dock::Top;
    if (p == L"BOTTOM")
        return Dock::Bottom;
    if (p == L"LEFT")
        return Dock::Left;
    if (p == L"RIGHT")
        return Dock::Right;
    if (p == L"FILL")
        return Dock::Fill;
    return Dock::None;
}

// A coordinate of the free area: a relative part and a pixel part.
struct Pair {
    float rel = 0.0f;
    float off = 0.0f;
};

Pair get(const GUIRectParams& r, int axis) {
    return {axis ? r.m_rel.y : r.m_rel.x, axis ? r.m_off.y : r.m_off.x};
}

// The record's screen-relative part is left as it was.
void set(GUIRectParams& r, int axis, const Pair& p) {
    (axis ? r.m_rel.y : r.m_rel.x) = p.rel;
    (axis ? r.m_off.y : r.m_off.x) = p.off;
}

Pair operator+(const Pair& a, const Pair& b) {
    return {a.rel + b.rel, a.off + b.off};
}
Pair operator-(const Pair& a, const Pair& b) {
    return {a.rel - b.rel, a.off - b.off};
}

void fillLayout(GUIWindow& window, bool withOffset, const D3DXVECTOR2& offset) {
    std::vector<GUIWindow*> children;
    window.collectChildren(children);
    // a is the low corner and b the high corner of the free area, index 0 for x and 1 for y. At
    // the start they span the whole window.
    Pair a[2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    Pair b[2] = {{1.0f, 0.0f}, {1.0f, 0.0f}};
    for (GUIWindow* child : children) {
        const WindowOptions& o = child->getOptions();
        if (!o.m_usableForLayoutManager)
            continue;
        const Dock dock = dockOf(o.m_layoutParam);
        if (dock == Dock::None)
            continue;
        GUIRect& rect = child->getGUIRect();
        GUIRectParams& pos = rect.m_pos;
        GUIRectParams& size = rect.m_size;
        // Reads the child's rectangle anew at each call, so a side set before the call counts:
        // under an aspect rule the other side can follow it.
        auto effective = [&](int axis) {
            GUIRectParams e;
            rect.getEffectiveSizeParams(e, window);
            return get(e, axis);
        };
        switch (dock) {
        case Dock::Top:
            set(pos, 0, a[0]);
            set(pos, 1, a[1]);
            set(size, 0, b[0] - a[0]);
            // After a child 30 pixels high a[1] is (0, 30), so a following LEFT child starts at y
            // 30 and gets the window's height minus 30.
            a[1] = a[1] + effective(1);
            break;
        case Dock::Bottom: {
            set(pos, 0, a[0]);
            set(size, 0, b[0] - a[0]);
            const Pair e = effective(1);
            set(pos, 1, b[1] - e);
            b[1] = b[1] - e;
            break;
        }
        case Dock::Left:
            set(pos, 0, a[0]);
            set(pos, 1, a[1]);
            set(size, 1, b[1] - a[1]);
            a[0] = a[0] + effective(0);
            break;
        case Dock::Right: {
            const Pair e = effective(0);
            set(pos, 0, b[0] - (withOffset ? get(size, 0) : e));
            set(pos, 1, a[1]);
            set(size, 1, b[1] - a[1]);
            b[0] = b[0] - e;
            break;
        }
        case Dock::Fill:
            set(pos, 0, a[0]);
            set(pos, 1, a[1]);
            set(size, 1, b[1] - a[1]);
            set(size, 0, b[0] - a[0]);
            // Without an aspect rule the child took the whole remaining width, so b[0] falls back
            // to a[0] and no free width is left.
            b[0] = b[0] - effective(0);
            break;
        case Dock::None:
            break;
        }
        if (withOffset) {
            // Every dock case has just rewritten both position coordinates, so the offset does not
            // pile up over repeated passes. The free area is kept without it.
            pos.m_off.x += offset.x;
            pos.m_off.y += offset.y;
        }
    }
}

} // namespace

void GUILayoutFILL::layout(GUIWindow& window) {
    fillLayout(window, false, D3DXVECTOR2(0.0f, 0.0f));
}

void GUILayoutFILL_WOffset::layout(GUIWindow& window) {
    fillLayout(window, true, m_offset);
}

} // namespace Ostrel
