// The layout pass: a window's description resolved against its parent (the
// screen for a root), limited by its size limits, shifted by its movers,
// then its layout manager and its children.

#include "engine/display/D3DInterface.h"
#include "gui/GUILayoutManager.h"
#include "engine/ScreenChanges.h"
#include "gui/GUIWindow.h"
#include "gui/GUIWindowMover.h"

namespace Ostrel {

namespace {

// Moves both edges apart (or together) by half the difference, keeping the centre.
void limitSpan(float& lo, float& hi, float minimum, float maximum, bool hasMaximum) {
    const float span = hi - lo;
    if (minimum > span) {
        const float d = (minimum - span) * 0.5f;
        lo -= d;
        hi += d;
    } else if (hasMaximum && span > maximum) {
        const float d = (span - maximum) * 0.5f;
        lo += d;
        hi -= d;
    }
}

} // namespace

void GUIWindow::updateLayout() {
    const float sw = float(m_d3d->getWidth());
    const float sh = float(m_d3d->getHeight());
    const FRECT parent = m_parent ? m_parent->m_rect : FRECT(0.0f, 0.0f, sw, sh);
    const FRECT old = m_rect;
    m_guiRect.resolveRect(m_rect, parent, sw, sh);

    const float pw = parent.right - parent.left;
    const float ph = parent.bottom - parent.top;
    limitSpan(m_rect.left, m_rect.right, m_minSize.m_rel.x * pw + m_minSize.m_off.x,
              m_maxSize.m_rel.x * pw + m_maxSize.m_off.x, m_maxSize.m_rel.x >= 0.0f);
    limitSpan(m_rect.top, m_rect.bottom, m_minSize.m_rel.y * ph + m_minSize.m_off.y,
              m_maxSize.m_rel.y * ph + m_maxSize.m_off.y, m_maxSize.m_rel.y >= 0.0f);

    for (const GUIWindowMover* m : m_movers)
        m->apply(m_rect, parent);
    if (m_rect != old) {
        noteScreenChange();
        sigLayoutUpdated.emit(*this);
    }
    if (GUILayoutManager* manager = m_options.m_layoutManager)
        manager->layout(*this);
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->updateLayout();
}

} // namespace Ostrel
