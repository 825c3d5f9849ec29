// Goals of a window: starting, jumping and retargeting blends, the blend's
// steps, and the per-frame update.

#include "graphics2d/Texture2DAnimation.h"
#include "engine/ScreenChanges.h"
#include "gui/GUIWindow.h"
#include "gui/GUIWindowDrawer.h"
#include "gui/GUIWindowMover.h"

#include <cmath>

namespace Ostrel {

namespace {

// The target with its position and size records run on past the start by
// the overshoot percentage. Built on the target's own description, so anchor,
// aspect rule and screen-relative parts stay those of the target.
GUIAnimationsGoal overshootGoal(const GUIRect& from, const GUIAnimationsGoal& target) {
    GUIAnimationsGoal over = target;
    const float k = target.m_overshootPercent / 100.0f + 1.0f;
    const GUIRect& to = target.m_rect;
    GUIRect& r = over.m_rect;
    auto run = [k](float cur, float tgt) { return cur + k * (tgt - cur); };
    r.m_pos.m_rel.x = run(from.m_pos.m_rel.x, to.m_pos.m_rel.x);
    r.m_pos.m_rel.y = run(from.m_pos.m_rel.y, to.m_pos.m_rel.y);
    r.m_pos.m_off.x = run(from.m_pos.m_off.x, to.m_pos.m_off.x);
    r.m_pos.m_off.y = run(from.m_pos.m_off.y, to.m_pos.m_off.y);
    r.m_size.m_rel.x = run(from.m_size.m_rel.x, to.m_size.m_rel.x);
    r.m_size.m_rel.y = run(from.m_size.m_rel.y, to.m_size.m_rel.y);
    r.m_size.m_off.x = run(from.m_size.m_off.x, to.m_size.m_off.x);
    r.m_size.m_off.y = run(from.m_size.m_off.y, to.m_size.m_off.y);
    return over;
}

// Room for outlines and shadows drawn around a label's glyphs.
constexpr LONG kHoverGlyphMargin = 16;

// Adds where the window's pictures and text show (its drawer's pictures lie
// in its rectangle unless the drawer turns them); false when they may reach
// elsewhere.
bool addHoverPlace(GUIWindow& window, RECT& area) {
    if (const GUIWindowDrawer* drawer = window.getDrawer(); drawer && drawer->m_rotation != 0.0f)
        return false;
    const FRECT r = window.getDrawnRect();
    addToScreenArea(area, RECT{LONG(std::floor(r.left)) - kHoverGlyphMargin, LONG(std::floor(r.top)) - kHoverGlyphMargin,
                               LONG(std::ceil(r.right)) + kHoverGlyphMargin,
                               LONG(std::ceil(r.bottom)) + kHoverGlyphMargin});
    return true;
}

// The hover blend fades the window's own pictures and the pictures and texts
// of the children that light up with it: only their places change.
void noteHoverBlendChanged(GUIWindow& window) {
    RECT area{0, 0, 0, 0};
    bool placed = window.isShownOnScreen() && addHoverPlace(window, area);
    for (GUIWindow* child : window.getChildren())
        if (placed && child->getOptions().m_activateParent && child->getOptions().m_visible)
            placed = addHoverPlace(*child, area);
    if (placed)
        noteScreenChangeIn(area);
    else
        noteScreenChange();
}

} // namespace

void GUIWindow::storeStateAsDefaultGoal() {
    m_defaultGoal.m_rect = m_guiRect;
    m_defaultGoal.m_options = m_options;
    m_defaultGoal.m_drawOptions = m_drawOptions;
    m_currentGoal = m_defaultGoal;
}

void GUIWindow::storeStateAsCurrentGoal() {
    m_currentGoal.m_rect = m_guiRect;
    m_currentGoal.m_options = m_options;
    m_currentGoal.m_drawOptions = m_drawOptions;
}

GUIAnimationsGoal& GUIWindow::findAnimationGoal(const std::wstring& name) {
    for (GUIAnimationsGoal* g : m_goals)
        if (g->m_name == name)
            return *g;
    return m_defaultGoal;
}

GUIAnimationsGoal GUIWindow::getLastGoal() const {
    return m_blend.m_keys.empty() ? m_currentGoal : m_blend.m_keys.back().goal;
}

void GUIWindow::applyGoal(const GUIAnimationsGoal& goal) {
    m_guiRect = goal.m_rect;
    m_options = goal.m_options;
    m_drawOptions = goal.m_drawOptions;
    updateLayout();
}

void GUIWindow::blendToAnimationGoal(const std::wstring& name, const double& speed, const bool& force) {
    GUIAnimationsGoal& target = findAnimationGoal(name);
    const std::wstring& lastName =
        m_blend.m_keys.empty() ? m_currentGoal.m_name : m_blend.m_keys.back().goal.m_name;
    if (!force && lastName == target.m_name && !target.m_name.empty())
        return;
    const double rate = speed * target.m_speed;
    if (rate == 0.0) {
        setAnimationGoal(name);
        return;
    }
    // The goal list may not change under the keys: work on a copy of the target.
    GUIAnimationsGoal goal = target;
    m_blend.clearKeys();
    m_blend.addKey(m_currentGoal, 0.0f, true);
    m_blend.addKey(goal, 1.0f, true);
    if (goal.m_overshootPercent != 0.0f && goal.m_overshootTime > 0.0f) {
        m_blend.addKey(overshootGoal(m_currentGoal.m_rect, goal), goal.m_overshootTime * 0.5f, true);
        m_blend.addKey(goal, goal.m_overshootTime * 0.5f, true);
    }
    m_blend.setTime(0.0f);
    m_blend.m_rate = float(rate);
    addRef();
    sigGoalStarted.emit(*this, goal);
    release();
}

void GUIWindow::setAnimationGoal(const std::wstring& name) {
    const GUIAnimationsGoal target = findAnimationGoal(name);
    m_blend.clearKeys();
    m_currentGoal =
        GUIAnimationsGoal::interpolate(m_currentGoal, target, m_currentGoal, m_guiRect, m_drawOptions, m_options, 1.0);
    applyGoal(m_currentGoal);
    addRef();
    sigGoalStarted.emit(*this, m_currentGoal);
    sigGoalReached.emit(*this, m_currentGoal);
    release();
}

void GUIWindow::retargetBlend(GUIAnimationsGoal& goal) {
    std::vector<Blend::Key> keys = m_blend.getKeys();
    if (keys.empty()) {
        m_currentGoal = goal;
        applyGoal(m_currentGoal);
        return;
    }
    keys.back().goal = goal;
    if (keys.size() == 4) {
        keys[1].goal = goal;
        keys[3].goal = goal;
        keys[2].goal = overshootGoal(keys[0].goal.m_rect, goal);
    }
    m_blend.setKeys(std::move(keys));
}

void GUIWindow::onGoalInterpolate(Blend& blend, const GUIAnimationsGoal& a, const GUIAnimationsGoal& b,
                                  const float& t, GUIAnimationsGoal& out) {
    (void)blend;
    (void)out; // nobody reads the blend's own copy of the step; the current goal is the result
    const int32_t oldLayer = m_drawOptions.m_layer;
    m_currentGoal = GUIAnimationsGoal::interpolate(a, b, m_currentGoal, m_guiRect, m_drawOptions, m_options, t);
    applyGoal(m_currentGoal);
    if (m_drawOptions.m_layer != oldLayer)
        sigLayerChanged.emit();
}

void GUIWindow::onGoalBlendFinished(Blend& blend) {
    (void)blend;
    addRef();
    sigGoalReached.emit(*this, m_currentGoal);
    release();
}

void GUIWindow::update(const double& dt) {
    addRef();
    const float step = float(dt);
    if (m_blend.m_enabled && m_blend.advance(step * m_blend.m_rate) != 0)
        noteScreenChange();
    for (GUIWindowMover* m : m_movers)
        m->update(step);
    if (!m_movers.empty())
        updateLayout(); // notes a change when the window moved
    // A hidden window's time stands still: its pictures, drawer, input times
    // and the whole subtree go on where they stopped when it shows again.
    // Its own blend above always runs, so a goal can show it, and a window
    // that a blend shows updates its children in the same step. Most of a
    // screen's windows are hidden; the walk no longer visits them.
    // Shown or hidden since the last step, by whatever code: the screen changed.
    if (m_options.m_visible != m_visibleAtLastUpdate) {
        m_visibleAtLastUpdate = m_options.m_visible;
        noteScreenChange();
    }
    if (!m_options.m_visible) {
        release();
        return;
    }
    // A drawer of its own animates the window whenever it runs.
    if (m_drawer && m_drawer != m_idleDrawer) {
        m_drawer->update(step);
        noteScreenChange();
    }
    auto animate = [&dt](Texture2DAnimation* animation) {
        if (!animation)
            return;
        const AnimationFrame* before = &animation->getCurrentFrame();
        animation->update(dt);
        if (&animation->getCurrentFrame() != before)
            noteScreenChange();
    };
    animate(m_drawOptions.m_aniNormal);
    animate(m_drawOptions.m_aniMark);
    animate(m_drawOptions.m_aniBackground);

    WindowInputTimes& in = m_inputTimes;
    const double hoverBefore = in.m_hoverBlend;
    if (in.m_focused)
        in.m_focusedTime += dt;
    else
        in.m_unfocusedTime += dt;
    if (in.m_pressTimerRunning)
        in.m_pressTime += dt;
    else
        in.m_idleTime += dt;
    if (in.m_hovered) {
        in.m_hoverTime += dt;
        if (m_drawOptions.m_activeBlend > 0.0)
            in.m_hoverBlend += dt / m_drawOptions.m_activeBlend;
        else
            in.m_hoverBlend = 1.0;
    } else {
        in.m_unhoverTime += dt;
        if (m_drawOptions.m_inactiveBlend > 0.0)
            in.m_hoverBlend -= dt / m_drawOptions.m_inactiveBlend;
        else
            in.m_hoverBlend = 0.0;
    }
    in.m_hoverBlend = in.m_hoverBlend < 0.0 ? 0.0 : (in.m_hoverBlend > 1.0 ? 1.0 : in.m_hoverBlend);
    if (in.m_hoverBlend != hoverBefore)
        noteHoverBlendChanged(*this);

    // A child's update may add or remove siblings: the list is read afresh at
    // each step. The walk is bound by fetching each window: the next one is
    // asked for ahead of time.
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (i + 1 < m_children.size())
            m_children[i + 1]->prefetchForUpdate();
        m_children[i]->update(dt);
    }
    release();
}

} // namespace Ostrel
