// The window's side of the mouse traffic: the hit test, usability, presses
// and releases with their click timing, focus, hover and dragging.

#include "engine/input/InputState.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"

#include <cmath>

namespace Ostrel {

namespace {

// Rectangles that do not meet give an inverted result: spans 0..10 and 20..30 yield left 20 and
// right 10. No point passes the test in hitTest() then, so no separate empty case is needed.
FRECT intersect(const FRECT& a, const FRECT& b) {
    FRECT r;
    r.left = a.left > b.left ? a.left : b.left;
    r.top = a.top > b.top ? a.top : b.top;
    r.right = a.right < b.right ? a.right : b.right;
    r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    return r;
}

// The texture the texture check reads and the part of it that covers the window.
bool checkedTexture(DrawOptions& d, Texture2D*& texture, RECT& rect) {
    // Stores the texture and its area and returns true, so that each case below can return the
    // call directly. Without a source rectangle the texture supplies its own.
    auto whole = [&](Texture2D* t, const RECT& source, bool useSource) {
        texture = t;
        if (useSource)
            rect = source;
        else
            t->getRect(rect);
        return true;
    };
    if (d.m_texShape)
        return whole(d.m_texShape, d.m_normalSource, d.m_useNormalSource);
    // An animation whose current frame has no texture is passed over, and the search goes on to
    // the next animation and then to the still textures.
    for (Texture2DAnimation* a : {d.m_aniNormal, d.m_aniForeground, d.m_aniBackground}) {
        if (!a)
            continue;
        AnimationFrame& frame = a->getCurrentFrame();
        if (frame.getTexture()) {
            texture = frame.getTexture();
            rect = frame.getRect();
            return true;
        }
    }
    if (d.m_texNormal)
        return whole(d.m_texNormal, d.m_normalSource, d.m_useNormalSource);
    if (d.m_texForeground)
        return whole(d.m_texForeground, d.m_foreSource, d.m_useForeSource);
    if (d.m_texBackground)
        return whole(d.m_texBackground, d.m_backSource, d.m_useBackSource);
    return false;
}

// Each edge truncated toward zero.
struct IntRect {
    int64_t left, right, top, bottom;
};
IntRect truncated(const FRECT& r) {
    return {int64_t(r.left), int64_t(r.right), int64_t(r.top), int64_t(r.bottom)};
}

// Strict comparisons, so rectangles that merely share an edge do not overlap. After truncation a
// sliver inside one pixel is lost too: a right edge of 10.6 and a left edge of 10.2 both become
// 10.
bool overlaps(const IntRect& x, const IntRect& w) {
    return x.left < w.right && x.top < w.bottom && x.right > w.left && x.bottom > w.top;
}

// Searches the whole subtree, since a child may reach outside its parent's rectangle. Just the
// rectangles are compared; visibility and input flags play no part.
bool anyOverlaps(const GUIWindow& candidate, const IntRect& w) {
    if (overlaps(truncated(candidate.getRect()), w))
        return true;
    for (const GUIWindow* child : candidate.getChildren())
        if (anyOverlaps(*child, w))
            return true;
    return false;
}

} // namespace

// Clips accumulate down the tree: each window that confines its children narrows the clip it was
// given.
FRECT GUIWindow::childClip(const FRECT& clip) const {
    return m_options.m_drawInClientOnly ? intersect(clip, m_rect) : clip;
}

// Finds the topmost window at a point by asking the children before the window itself. The
// children are asked even when the point is outside this window, so one that sticks out can be hit
// unless the clip stops it.
GUIWindow* GUIWindow::hitTest(const D3DXVECTOR2& point, const FRECT& clip, const unsigned& mask) {
    const bool input = (mask & HITTEST_INPUT) != 0;
    if (m_options.m_drawSubWindows && m_options.m_visible &&
        !(input && (m_options.m_inputIgnore & INPUT_IGNORE_CHILDREN))) {
        const FRECT cc = childClip(clip);
        // Later children lie on top, so the list is walked from its end.
        for (size_t i = m_children.size(); i-- > 0;) {
            GUIWindow* hit = m_children[i]->hitTest(point, cc, mask);
            // A child with m_activateParent answers with this window. That is not accepted yet:
            // the remaining children are still asked, and then this window must pass its own tests
            // below.
            if (hit && hit != this)
                return hit;
        }
    }
    // Checked after the children, so a window that ignores input itself can still pass hits to
    // them.
    if (input && (m_options.m_inputIgnore & INPUT_IGNORE_SELF))
        return nullptr;
    if (!m_options.m_visible)
        return nullptr;
    const FRECT part = intersect(m_rect, clip);
    if (point.x < part.left || point.x > part.right || point.y < part.top || point.y > part.bottom)
        return nullptr;
    // Limits the hit to the picture's opaque enough parts; a window with no texture to read cannot
    // be hit.
    if (m_options.m_textureCheck) {
        Texture2D* texture = nullptr;
        RECT rect{0, 0, 0, 0};
        if (!checkedTexture(m_drawOptions, texture, rect))
            return nullptr;
        const float w = m_rect.right - m_rect.left;
        const float h = m_rect.bottom - m_rect.top;
        // A degenerate rectangle has only its edge: read the texel at its start.
        const float u = w != 0.0f ? (point.x - m_rect.left) / w : 0.0f;
        const float v = h != 0.0f ? (point.y - m_rect.top) / h : 0.0f;
        // Maps the point into the source area in proportion. In a window spanning 100 to 200, x =
        // 150 gives u = 0.5, and a source from 64 to 128 gives texel 96.
        const float tx = float(rect.right - rect.left) * u + float(rect.left);
        const float ty = float(rect.bottom - rect.top) * v + float(rect.top);
        // Written as a negated comparison so that NaN is refused along with negatives; neither may
        // be converted to an unsigned integer.
        if (!(tx >= 0.0f) || !(ty >= 0.0f))
            return nullptr;
        D3DXCOLOR texel;
        if (!texture->getPixel(texel, uint32_t(tx), uint32_t(ty)))
            return nullptr;
        // The threshold is on a 0 to 255 scale: an alpha of 0.5 becomes 127.5, which fails a
        // threshold of 128.
        if (texel.a * 255.0f < float(m_options.m_textureCheckValue))
            return nullptr;
    }
    // Only input queries are redirected, and by one level; other queries get the child itself.
    if (input && m_options.m_activateParent && m_parent)
        return m_parent;
    return this;
}

bool GUIWindow::isEnabledInChain() const {
    for (const GUIWindow* w = this; w; w = w->m_parent)
        if (!w->m_options.m_enabled)
            return false;
    return true;
}

// The enabled state is checked up through all ancestors, but visibility on this window alone.
bool GUIWindow::isUsable() {
    if (!m_options.m_enabled)
        return false;
    if (m_parent && !m_parent->isEnabledInChain())
        return false;
    return m_options.m_visible;
}

// Called after handled presses and releases alike, so m_pressTime counts from the latest of
// either. GUIWindow::update() adds the frame time while the timer runs.
void GUIWindow::restartPressTimer() {
    m_inputTimes.m_pressTimerRunning = true;
    m_inputTimes.m_pressTime = 0.0;
    m_inputTimes.m_idleTime = 0.0;
}

// A press takes one of three ways: a window that ignores input emits the signal with false and
// stops, one that forwards hands the press to its parent, and otherwise it is handled here. The
// ignore flag is tested first, so such a window forwards nothing. The reference held around the
// signal keeps the window alive if a handler lets go of it.
void GUIWindow::onLeftDown(MouseState& mouse) {
    if (m_options.m_inputIgnore & INPUT_IGNORE_SELF) {
        addRef();
        sigLeftDown.emit(*this, false);
        release();
        return;
    }
    if (m_options.m_inputToParent && m_parent) {
        m_parent->onLeftDown(mouse);
        return;
    }
    addRef();
    sigLeftDown.emit(*this, true);
    if (isOverlappedByLaterWindow())
        setFocus(true);
    // Restarted after the signal, so handlers still see the time since the previous press or
    // release.
    restartPressTimer();
    release();
}

void GUIWindow::onRightDown(MouseState& mouse) {
    if (m_options.m_inputIgnore & INPUT_IGNORE_SELF) {
        addRef();
        sigRightDown.emit(*this, false);
        release();
        return;
    }
    if (m_options.m_inputToParent && m_parent) {
        m_parent->onRightDown(mouse);
        return;
    }
    addRef();
    sigRightDown.emit(*this, true);
    if (isOverlappedByLaterWindow())
        setFocus(true);
    restartPressTimer();
    release();
}

void GUIWindow::onLeftUp(MouseState& mouse) {
    if (m_options.m_inputIgnore & INPUT_IGNORE_SELF) {
        addRef();
        sigLeftUp.emit(*this, false);
        release();
        return;
    }
    if (m_options.m_inputToParent && m_parent) {
        m_parent->onLeftUp(mouse);
        return;
    }
    addRef();
    const double t = m_inputTimes.m_pressTime;
    // A release counts as a click up to and including 2.0 after the timer restarted, in the units
    // passed to update(). The click is signalled before the release.
    if (t >= 0.0 && t <= 2.0)
        sigClicked.emit(*this);
    sigLeftUp.emit(*this, true);
    restartPressTimer();
    release();
}

void GUIWindow::onRightUp(MouseState& mouse) {
    if (m_options.m_inputIgnore & INPUT_IGNORE_SELF) {
        addRef();
        sigRightUp.emit(*this, false);
        release();
        return;
    }
    if (m_options.m_inputToParent && m_parent) {
        m_parent->onRightUp(mouse);
        return;
    }
    addRef();
    const double t = m_inputTimes.m_pressTime;
    // Both bounds are exclusive here: a press and release with no update() between them leave t at
    // 0.0 and give no right click.
    if (t > 0.0 && t < 2.0)
        sigRightClicked.emit(*this);
    sigRightUp.emit(*this, true);
    restartPressTimer();
    release();
}

// Passes the movement up from parent to parent; it ends at the root.
void GUIWindow::onMouseMove(MouseState& mouse, const int& axis) {
    if (m_parent)
        m_parent->onMouseMove(mouse, axis);
}

void GUIWindow::setFocus(bool on) {
    if (m_options.m_activateParent && m_parent) {
        m_parent->setFocus(on);
        return;
    }
    GUISystem* gui = GUISystem::getInstance();
    GUIWindow* focus = gui->getFocusWindow();
    addRef();
    if (on) {
        if (!(m_inputTimes.m_focused && focus == this)) {
            // The old holder gives up focus first, so its lost signal comes before the new
            // window's signal. That call also clears the system's focus window, which is why this
            // window is registered afterwards.
            if (focus)
                focus->setFocus(false);
            sigFocus.emit(*this);
            m_inputTimes.m_focused = true;
            m_inputTimes.m_focusedTime = m_inputTimes.m_unfocusedTime = 0.0;
            gui->setFocusWindow(this);
        }
    } else if (m_inputTimes.m_focused || focus == this) {
        sigFocusLost.emit(*this);
        m_inputTimes.m_focused = false;
        m_inputTimes.m_focusedTime = m_inputTimes.m_unfocusedTime = 0.0;
        gui->setFocusWindow(nullptr);
    }
    release();
}

// Enters or leaves the hover state. The parameter taking is the window about to receive hover, or
// null when hover simply ends.
void GUIWindow::setHover(bool on, GUIWindow* taking) {
    if (m_options.m_activateParent && m_parent) {
        m_parent->setHover(on, taking);
        return;
    }
    GUISystem* gui = GUISystem::getInstance();
    GUIWindow* hover = gui->getHoverWindow();
    Texture2DAnimation* ani = m_drawOptions.m_playAniOnFocus ? m_drawOptions.m_aniNormal : nullptr;
    addRef();
    if (on) {
        if (!(m_inputTimes.m_hovered && hover == this)) {
            if (hover)
                hover->setHover(false, this);
            if (ani) {
                // Entering plays the animation forwards and leaving plays it backwards. Taking the
                // absolute value fixes the direction whatever the sign was: -1.5 becomes 1.5 here
                // and -1.5 again on leaving.
                ani->setSpeed(std::fabs(ani->getSpeed()));
                ani->play();
            }
            sigMouseEnter.emit(*this);
            m_inputTimes.m_hovered = true;
            m_inputTimes.m_hoverTime = m_inputTimes.m_unhoverTime = 0.0;
            gui->setHoverWindow(this);
        }
    } else if (m_inputTimes.m_hovered || hover == this) {
        if (ani) {
            ani->setSpeed(-std::fabs(ani->getSpeed()));
            ani->play();
        }
        sigMouseLeave.emit(*this);
        m_inputTimes.m_hovered = false;
        m_inputTimes.m_hoverTime = m_inputTimes.m_unhoverTime = 0.0;
        // When another window takes over, it registers itself after this call returns, so the
        // entry is cleared only when nobody follows.
        if (!taking)
            gui->setHoverWindow(nullptr);
    }
    release();
}

// Climbs from this window to its root and at each level tests the siblings that come later in the
// list, with their subtrees. The window's own children are not tested.
bool GUIWindow::isOverlappedByLaterWindow() {
    const IntRect w = truncated(m_rect);
    const GUIWindow* cur = this;
    while (const GUIWindow* parent = cur->m_parent) {
        const auto& list = parent->m_children;
        // Walks backwards and stops at cur: for the list A, cur, B, C it tests C and then B.
        for (size_t i = list.size(); i-- > 0 && list[i] != cur;)
            if (anyOverlaps(*list[i], w))
                return true;
        cur = parent;
    }
    const auto& roots = GUISystem::getInstance()->getRoots();
    bool found = false;
    for (const GUIWindow* r : roots)
        found = found || r == cur;
    // A tree that is not among the roots has no place in their order. Without this check the loop
    // below would not meet cur and would test every root.
    if (!found)
        return false;
    for (size_t i = roots.size(); i-- > 0 && roots[i] != cur;)
        if (anyOverlaps(*roots[i], w))
            return true;
    return false;
}

// Skips the windows that pass movement to their parent and returns the parent of the first one
// that moves itself. The result is null if that window is a root or the chain runs out.
GUIWindow* GUIWindow::getMoveReferenceParent() {
    GUIWindow* cur = this;
    while (cur->m_options.m_moveParent) {
        if (!cur->m_parent)
            return nullptr;
        cur = cur->m_parent;
    }
    return cur->m_parent;
}

// Moves the first window up the chain that does not pass movement on, or the root if they all do.
bool GUIWindow::setPixelPosition(const D3DXVECTOR2& point) {
    GUIWindow* moved = this;
    while (moved->m_options.m_moveParent && moved->m_parent)
        moved = moved->m_parent;
    GUIRectParams& pos = moved->m_guiRect.m_pos;
    pos.m_off = point;
    // The relative part is cleared so that no earlier share of it adds to the given offset.
    pos.m_rel = D3DXVECTOR2(0.0f, 0.0f);
    (moved->m_parent ? moved->m_parent : moved)->updateLayout();
    // Signalled after the layout has been updated, on the window that moved, which may be an
    // ancestor of this one.
    moved->addRef();
    moved->sigMoved.emit(*moved);
    moved->release();
    return true;
}

} // namespace Ostrel
