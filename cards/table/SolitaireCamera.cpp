/*
 * Keeps pan x, pan y and zoom as three glides, each with a current value and an end it moves to,
 * and turns requests into new ends. Callers, mouse moves, the wheel and edge scrolling go through
 * zoomTo, panXTo and panYTo, which let clampView correct the request and hand it to startGlide;
 * setBounds corrects the existing ends through retarget instead. The values follow when update is
 * called with the elapsed time. A pan is judged against the zoom's end, not its current value, so
 * fitRectInto and onMouseAxis set the zoom before the pans.
 */
#include "cards/table/SolitaireCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Solitaire {

// The starting bounds are so wide that clampView changes nothing until setBounds is called,
// although bounds are enabled from the start.
SolitaireCamera::SolitaireCamera(const float& defaultSpeed, const float& defaultExponent)
    : m_panX(0.0f), m_panY(0.0f), m_zoom(1.0f), m_defaultSpeed(defaultSpeed), m_defaultExponent(defaultExponent),
      m_bounds{-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX}, m_zoomMax(FLT_MAX) {
    for (Glide* g : {&m_panX, &m_panY, &m_zoom}) {
        g->m_active = true;
        g->m_speed = defaultSpeed;
        g->m_exponent = defaultExponent;
    }
}

// With useTarget the result holds for the moment the glides have ended, otherwise for the current
// frame. With pan 100 and zoom 2, table x 30 lands at 100 + 30 * 2 = 160.
D3DXVECTOR2 SolitaireCamera::tableToView(const D3DXVECTOR2& point, const bool& useTarget) const {
    const float z = useTarget ? m_zoom.m_end : m_zoom.m_value;
    const D3DXVECTOR2 pan = useTarget ? getPanTarget() : getPan();
    return D3DXVECTOR2(pan.x + point.x * z, pan.y + point.y * z);
}

// The inverse of tableToView for the same useTarget; the chosen zoom must not be 0, as it divides.
// With pan 100 and zoom 2, view x 160 gives 30 again.
D3DXVECTOR2 SolitaireCamera::viewToTable(const D3DXVECTOR2& point, const bool& useTarget) const {
    const float z = useTarget ? m_zoom.m_end : m_zoom.m_value;
    const D3DXVECTOR2 pan = useTarget ? getPanTarget() : getPan();
    return D3DXVECTOR2((point.x - pan.x) / z, (point.y - pan.y) / z);
}

D3DXVECTOR2 SolitaireCamera::relativeToTable(const D3DXVECTOR2& f, const bool& useTarget) const {
    const float z = useTarget ? m_zoom.m_end : m_zoom.m_value;
    const D3DXVECTOR2 pan = useTarget ? getPanTarget() : getPan();
    const RECT& s = m_screenRect;
    return D3DXVECTOR2((float(s.right - s.left) * f.x - pan.x) / z + float(s.left),
                       (float(s.bottom - s.top) * f.y - pan.y) / z + float(s.top));
}

void SolitaireCamera::setMouseButtons(const int32_t& panButton, const int32_t& zoomButton) {
    m_panButton = panButton;
    m_zoomButton = zoomButton;
}

void SolitaireCamera::setEdgeScrollZones(const float& left, const float& top, const float& right,
                                         const float& bottom) {
    m_edgeZones = {left, top, right, bottom};
}

// View units per unit of update's dt, reached at the view's edge and beyond it.
void SolitaireCamera::setEdgeScrollSpeed(const float& x, const float& y) {
    m_edgeSpeed = D3DXVECTOR2(x, y);
}

// The pans can go before the zoom here because panXTo and panYTo clamp with a corrected copy of
// the zoom's end, the same correction zoomTo then stores.
void SolitaireCamera::setViewRect(const RECT& rect) {
    m_viewRect = rect;
    if (!m_boundsEnabled)
        return;
    panXTo(m_panX.m_end, 0.0f);
    panYTo(m_panY.m_end, 0.0f);
    zoomTo(m_zoom.m_end, 0.0f);
}

// Corrects a wanted pan and zoom in place, the zoom first because the visible span depends on it.
// The result tells whether the bounds forced a change; a zoom altered by the zoom limits alone
// does not count.
bool SolitaireCamera::clampView(D3DXVECTOR2& pan, float& zoom) const {
    if (!m_boundsEnabled)
        return false;
    bool changed = false;
    const float bw = m_bounds[2] - m_bounds[0];
    const float bh = m_bounds[3] - m_bounds[1];
    float z1 = zoom;
    // A zoom of 0 would divide by zero here; it goes straight on to the limits. For bounds 2000
    // wide, a 1024 wide view and zoom 0.25, the view would span 4096, so the zoom rises to 0.25 *
    // 4096 / 2000 = 0.512.
    if (zoom > 0.0f) {
        const float w = float(m_viewRect.right - m_viewRect.left) / zoom;
        const float h = float(m_viewRect.bottom - m_viewRect.top) / zoom;
        // Empty or inverted bounds leave no finite zoom: the largest allowed one stands for it.
        if (w > bw) {
            z1 = bw > 0.0f ? zoom * w / bw : FLT_MAX;
            changed = true;
        }
        if (h > bh) {
            // The larger of the two zooms wins, so that neither axis shows more than the bounds
            // hold.
            z1 = std::max(z1, bh > 0.0f ? zoom * h / bh : FLT_MAX);
            changed = true;
        }
    }
    // The limits come after the bounds and may undo their zoom: a low maximum can leave the view
    // wider than the bounds, which clampAxis then centres. If the limits cross, the minimum wins.
    z1 = std::max(std::min(z1, m_zoomMax), m_zoomMin);
    zoom = z1;
    if (!(z1 > 0.0f))
        return changed; // no view size exists at zoom 0: the pan is left as it is

    // The view's edges in table coordinates at the corrected zoom, since the bounds are given in
    // those.
    const float l = (float(m_viewRect.left) - pan.x) / z1;
    const float r = (float(m_viewRect.right) - pan.x) / z1;
    const float t = (float(m_viewRect.top) - pan.y) / z1;
    const float b = (float(m_viewRect.bottom) - pan.y) / z1;
    // A larger pan lowers lo and hi, hence the subtractions. A span wider than the bounds is
    // centred: with bounds 0 to 1000, zoom 1 and a span of 0 to 1200, a is 0 and c is 200, so the
    // pan grows by 100 and the span becomes -100 to 1100. A narrower span is pushed back just far
    // enough to touch the bound it crossed.
    auto clampAxis = [&](float lo, float hi, float minB, float maxB, float extent, float& p) {
        if (hi - lo > extent) {
            const float a = minB - lo;
            const float c = hi - maxB;
            if (a != c) {
                p -= (a - c) / 2.0f * z1;
                changed = true;
            }
        } else if (minB > lo) {
            p -= (minB - lo) * z1;
            changed = true;
        } else if (hi > maxB) {
            p -= (maxB - hi) * z1;
            changed = true;
        }
    };
    clampAxis(l, r, m_bounds[0], m_bounds[2], bw, pan.x);
    clampAxis(t, b, m_bounds[1], m_bounds[3], bh, pan.y);
    return changed;
}

// A positive speed restarts the glide from its current value, so a new target in mid-motion causes
// no jump. Otherwise the value is set at once, and before the signals, so that their receivers
// read the final state; the glide's earlier speed stays.
void SolitaireCamera::startGlide(Glide& glide, float target, float speedFactor) {
    const float s = m_defaultSpeed * speedFactor;
    if (s > 0.0f) {
        glide.m_start = glide.m_value;
        glide.m_progress = 0.0f;
        glide.m_end = target;
        glide.m_speed = s;
        return;
    }
    glide.m_start = glide.m_end = glide.m_value = target;
    glide.m_progress = 1.0f;
    glide.sigFinished.emit(glide);
    glide.sigChanged.emit(glide);
}

// Unlike startGlide this keeps the start, progress and speed of a running glide, so new bounds
// bend a motion without restarting it. A glide at rest jumps.
void SolitaireCamera::retarget(Glide& glide, float target) {
    glide.m_end = target;
    if (glide.m_progress < 1.0f)
        return; // a running glide continues towards the new end
    glide.m_value = target;
    glide.m_progress = 1.0f;
    glide.sigFinished.emit(glide);
    glide.sigChanged.emit(glide);
}

// The pan is a throwaway copy: clampView needs one, but the pan's own end is not corrected here.
bool SolitaireCamera::zoomTo(const float& zoom, const float& speedFactor) {
    float v = std::max(std::min(zoom, m_zoomMax), m_zoomMin);
    D3DXVECTOR2 pan = getPanTarget();
    clampView(pan, v);
    // Compared before startGlide overwrites the end.
    const bool changed = std::fabs(double(m_zoom.m_end) - double(v)) > 0.001;
    startGlide(m_zoom, v, speedFactor);
    return changed;
}

// The other axis and the zoom enter with their ends, so the clamping fits the view as it will come
// to rest. Corrections to those two are dropped. A shift of 0.1 or less is still carried out but
// reported as false.
bool SolitaireCamera::panXTo(const float& x, const float& speedFactor) {
    float v = x;
    D3DXVECTOR2 pan(x, m_panY.m_end);
    float z = m_zoom.m_end;
    if (clampView(pan, z))
        v = pan.x;
    const bool changed = std::fabs(double(m_panX.m_end) - double(v)) > 0.1;
    startGlide(m_panX, v, speedFactor);
    return changed;
}

bool SolitaireCamera::panYTo(const float& y, const float& speedFactor) {
    float v = y;
    D3DXVECTOR2 pan(m_panX.m_end, y);
    float z = m_zoom.m_end;
    if (clampView(pan, z))
        v = pan.y;
    const bool changed = std::fabs(double(m_panY.m_end) - double(v)) > 0.1;
    startGlide(m_panY, v, speedFactor);
    return changed;
}

void SolitaireCamera::setBounds(const float& minX, const float& minY, const float& maxX, const float& maxY) {
    m_bounds = {minX, minY, maxX, maxY};
    D3DXVECTOR2 pan = getPanTarget();
    float zoom = m_zoom.m_end;
    // Targets already within the new bounds leave the glides untouched.
    if (!clampView(pan, zoom))
        return;
    retarget(m_panX, pan.x);
    retarget(m_panY, pan.y);
    retarget(m_zoom, zoom);
}

bool SolitaireCamera::fitRect(const D3DXVECTOR2& min, const D3DXVECTOR2& max, const float& speedFactor,
                              const bool& cover) {
    return fitRectInto(min, max, m_viewRect, speedFactor, cover);
}

// Fitting an area of 2000 x 1000 into 1024 x 768 gives ratios of about 1.95 and 1.30. Without
// cover x decides: the zoom is 0.512 and the 512 high picture moves down by 128. With cover y
// decides: the zoom is 0.768 and the 1536 wide picture moves left by 256, cut equally on both
// sides.
bool SolitaireCamera::fitRectInto(const D3DXVECTOR2& min, const D3DXVECTOR2& max, const RECT& target,
                                  const float& speedFactor, const bool& cover) {
    const D3DXVECTOR2 size = max - min;
    const float tw = float(target.right - target.left);
    const float th = float(target.bottom - target.top);
    // An empty area or target has no zoom that fits it: the view stays.
    if (!(tw > 0.0f) || !(th > 0.0f) || !(size.x > 0.0f) || !(size.y > 0.0f))
        return false;
    const float rx = size.x / tw;
    const float ry = size.y / th;
    // Without cover the larger ratio decides (the whole area fits), with cover the smaller (it fills).
    const bool xDecides = cover ? ry >= rx : rx > ry;
    const float wanted = 1.0f / (xDecides ? rx : ry);
    zoomTo(wanted, speedFactor);
    // Read back because the limits or bounds may have refused the wanted zoom; the pans must suit
    // the one in force.
    const float z = m_zoom.m_end;
    // The area's start on the target's start, then centred where it is
    // smaller than the target. When the zoom limits keep the area larger
    // than the target on an axis, centring would put its start out of sight
    // (above the target's top with a tall table): there the start stays on
    // the target's start, and the rest is scrolled to.
    D3DXVECTOR2 pan(float(target.left) - min.x * z, float(target.top) - min.y * z);
    // The tolerance is relative, so rounding does not pass for a refused zoom. The deciding axis
    // fills the target exactly and needs no centring.
    if (std::fabs(z - wanted) <= wanted * 1e-5f) {
        if (xDecides)
            pan.y += (th - z * size.y) / 2.0f;
        else
            pan.x += (tw - z * size.x) / 2.0f;
    } else {
        if (z * size.x <= tw)
            pan.x += (tw - z * size.x) / 2.0f;
        if (z * size.y <= th)
            pan.y += (th - z * size.y) / 2.0f;
    }
    panXTo(pan.x, speedFactor);
    return panYTo(pan.y, speedFactor);
}

bool SolitaireCamera::onMouseButton(Ostrel::MouseState&, const Ostrel::OstrelMouseButton&) {
    return false;
}

bool SolitaireCamera::onMouseAxis(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis) {
    bool handled = false;
    // The edge scroll value is negative but not kPanAlways, so in that mode mouse moves do not
    // pan.
    const bool panning =
        m_panButton == kPanAlways ||
        (m_panButton >= 0 && mouse.isButtonDown(static_cast<Ostrel::OstrelMouseButton>(m_panButton)));
    if (panning) {
        if (axis == Ostrel::ACHSE_X) {
            // Added to the end rather than the current value, so moves arriving during a glide add
            // up without loss.
            panXTo(m_panX.m_end + mouse.m_deltaX, 1.0f);
            handled = true;
        } else if (axis == Ostrel::ACHSE_Y) {
            panYTo(m_panY.m_end + mouse.m_deltaY, 1.0f);
            handled = true;
        }
    }
    // A negative zoom button lets the wheel zoom with no button held.
    const bool zooming =
        m_zoomButton < 0 || mouse.isButtonDown(static_cast<Ostrel::OstrelMouseButton>(m_zoomButton));
    if (!zooming || axis != Ostrel::ACHSE_WHEEL)
        return handled;

    const D3DXVECTOR2 position(mouse.m_pixelX, mouse.m_pixelY);
    // Starts as the raw position, which stands if no receiver converts it.
    D3DXVECTOR2 p = position;
    sigScreenToView.emit(position, p);
    const D3DXVECTOR2 before = (p - getPanTarget()) / m_zoom.m_end;
    // The factors are reciprocal, so one step in and one step out cancel.
    const float factor = mouse.m_deltaZ < 0.0f ? 0.75f : 1.3333334f;
    const float q = factor * m_zoom.m_end;
    zoomTo(q, 1.0f);
    D3DXVECTOR2 p2 = position;
    sigScreenToView.emit(position, p2);
    const D3DXVECTOR2 after = (p2 - getPanTarget()) / m_zoom.m_end;
    // Moves the pan so that the table point under the pointer stays there. With pan 0, zoom 1 and
    // the pointer at 400, zooming in gives before 400, after 300 and a pan of -100 * 1.333 =
    // -133.3, and -133.3 + 400 * 1.333 is 400 again. If the zoom could not change, before equals
    // after and the pan stays.
    const D3DXVECTOR2 pan = getPanTarget() + (after - before) * q;
    panXTo(pan.x, 1.0f);
    panYTo(pan.y, 1.0f);
    return true;
}

// The glides advance before the edges are looked at, so a scroll started here shows from the next
// call on.
uint32_t SolitaireCamera::update(const double& dt, const D3DXVECTOR2* pointer, const bool& enabled) {
    const float step = float(dt);
    m_zoom.update(step);
    m_panX.update(step);
    m_panY.update(step);
    if (!pointer || m_panButton != kEdgeScroll || !enabled)
        return 0;

    const float fl = float(m_viewRect.left), fr = float(m_viewRect.right);
    const float ft = float(m_viewRect.top), fb = float(m_viewRect.bottom);
    const float left = m_edgeZones[0] * (fr - fl);
    const float top = m_edgeZones[1] * (fb - ft);
    const float right = m_edgeZones[2] * (fr - fl);
    const float bottom = m_edgeZones[3] * (fb - ft);
    const float x = pointer->x, y = pointer->y;
    uint32_t bits = 0;

    // The speed ramps from 0 at a zone's inner border to full at the edge, full beyond it.
    if (fl < x && x < fl + left) {
        // A larger pan shifts the table right and so reveals its left. A quarter into the zone the
        // speed is 0.75 of full. The strict comparisons keep a zone of width 0 from being entered,
        // and so from dividing by 0. At the bounds the clamped end no longer changes and the bit
        // stays clear.
        if (panXTo(m_panX.m_end + (1.0f - (x - fl) / left) * m_edgeSpeed.x * step, 1.0f))
            bits |= SCROLL_LEFT;
    } else if (x < fl) {
        if (panXTo(m_panX.m_end + m_edgeSpeed.x * step, 1.0f))
            bits |= SCROLL_LEFT;
    }
    if (fr - right < x && x < fr) {
        if (panXTo(m_panX.m_end - (1.0f - (fr - x) / right) * m_edgeSpeed.x * step, 1.0f))
            bits |= SCROLL_RIGHT;
    } else if (x > fr) {
        if (panXTo(m_panX.m_end - m_edgeSpeed.x * step, 1.0f))
            bits |= SCROLL_RIGHT;
    }
    // Tested apart from the x axis, so a pointer in a corner scrolls diagonally and sets two bits.
    if (ft < y && y < ft + top) {
        if (panYTo(m_panY.m_end + (1.0f - (y - ft) / top) * m_edgeSpeed.y * step, 1.0f))
            bits |= SCROLL_TOP;
    } else if (y < ft) {
        if (panYTo(m_panY.m_end + m_edgeSpeed.y * step, 1.0f))
            bits |= SCROLL_TOP;
    }
    if (fb - bottom < y && y < fb) {
        if (panYTo(m_panY.m_end - (1.0f - (fb - y) / bottom) * m_edgeSpeed.y * step, 1.0f))
            bits |= SCROLL_BOTTOM;
    } else if (y > fb) {
        if (panYTo(m_panY.m_end - m_edgeSpeed.y * step, 1.0f))
            bits |= SCROLL_BOTTOM;
    }
    return bits;
}

} // namespace Solitaire
