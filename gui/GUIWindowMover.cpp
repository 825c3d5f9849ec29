/*
 * Shifts a rectangle along a random path around its home place. Construction draws an angle, a
 * speed and a target; update advances the motion and, when a stretch is done, turns the angle and
 * draws the next target. apply only reads the offset reached, so nothing moves without update. The
 * Catmull variant overrides both and runs on four points and its own curve parameter instead of
 * the single interpolation.
 */
#include "gui/GUIWindowMover.h"

#include "core/data/XMLNode.h"
#include "graphics2d/VisualRandom.h"
#include "gui/GUIData.h"

namespace Ostrel {

namespace {

float pick(const float (&range)[2]) {
    return randomFloat(range[0], range[1]);
}

} // namespace

GUIWindowMover::GUIWindowMover(const XMLNode& node) {
    using namespace guidata;
    readRange(node, L"TIME_FAKTOR", m_timeFactor[0], m_timeFactor[1]);
    readRange(node, L"WINKEL_START", m_startAngle[0], m_startAngle[1]);
    readRange(node, L"WINKEL_DELTA", m_turn[0], m_turn[1]);
    readRange(node, L"DISTANCE", m_distance[0], m_distance[1]);
    readRange(node, L"DISTANCE_REL", m_distanceRel[0], m_distanceRel[1]);
    m_offset.m_active = true;
    // The angle must be set before pickNextOffset, which reads it.
    m_angle = pick(m_startAngle);
    m_offset.m_speed = pick(m_timeFactor);
    m_offset.m_progress = 0.0f;
    m_offset.m_end = pickNextOffset();
}

GUIWindowMover::GUIWindowMover(const GUIWindowMover& o)
    : m_offset(o.m_offset), m_distance{o.m_distance[0], o.m_distance[1]},
      m_distanceRel{o.m_distanceRel[0], o.m_distanceRel[1]}, m_turn{o.m_turn[0], o.m_turn[1]},
      m_startAngle{o.m_startAngle[0], o.m_startAngle[1]}, m_timeFactor{o.m_timeFactor[0], o.m_timeFactor[1]} {
    m_angle = pick(m_startAngle);
    m_offset.m_speed = pick(m_timeFactor);
    m_offset.m_progress = 0.0f;
    // The copy starts where the source's present swing began, not at the source's present offset.
    m_offset.m_value = m_offset.m_start;
    m_offset.m_end = pickNextOffset();
}

GUIWindowMover* GUIWindowMover::create(const XMLNode& node) {
    const XMLAttribute* type = node.findAttribute(L"TYPE");
    if (type && type->getValue() == L"CATMULL")
        return new GUIWindowMoverCatmull(node);
    return new GUIWindowMover(node);
}

GUIWindowMover* GUIWindowMover::clone() const {
    return new GUIWindowMover(*this);
}

D3DXVECTOR4 GUIWindowMover::pickNextOffset() const {
    const float d = pick(m_distance);
    const float dr = pick(m_distanceRel);
    D3DXMATRIX turn;
    // Degrees to radians. With d = 10 an angle of 0 gives (0, 10), and 90 gives (-10, 0); the
    // relative part turns by the same angle.
    D3DXMatrixRotationZ(&turn, m_angle * 0.017453292f);
    const D3DXVECTOR2 pixels(0.0f, d), relative(0.0f, dr);
    D3DXVECTOR2 p, r;
    D3DXVec2TransformCoord(&p, &pixels, &turn);
    D3DXVec2TransformCoord(&r, &relative, &turn);
    return D3DXVECTOR4(p.x, p.y, r.x, r.y);
}

void GUIWindowMover::update(const float& dt) {
    m_offset.update(dt);
    if (m_offset.m_progress >= 1.0f) {
        m_offset.m_progress = 0.0f;
        // The next swing starts at the offset reached, so the window does not jump.
        m_offset.m_start = m_offset.m_value;
        m_angle += pick(m_turn);
        m_offset.m_end = pickNextOffset();
    }
}

void GUIWindowMover::applyOffset(const D3DXVECTOR4& o, FRECT& rect, const FRECT& reference) {
    // Both edges get the same shift, so the size is kept: a reference 800 wide with z = 0.1 and x
    // = 5 moves them by 85.
    const float dx = (reference.right - reference.left) * o.z + o.x;
    const float dy = (reference.bottom - reference.top) * o.w + o.y;
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

void GUIWindowMover::apply(FRECT& rect, const FRECT& reference) const {
    applyOffset(m_offset.m_value, rect, reference);
}

GUIWindowMoverCatmull::GUIWindowMoverCatmull(const XMLNode& node) : GUIWindowMover(node) {
    m_t = 0.0f;
    m_points[0] = pickNextOffset();
    for (int i = 1; i < 4; ++i) {
        m_angle += pick(m_turn);
        m_points[i] = pickNextOffset();
    }
    m_speed = pick(m_timeFactor);
}

GUIWindowMoverCatmull::GUIWindowMoverCatmull(const GUIWindowMoverCatmull& o) : GUIWindowMover(o) {
    // Unlike the plain mover's copy, this one keeps the source's curve, position and speed; the
    // angle newly drawn by the base shows only in later points.
    for (int i = 0; i < 4; ++i)
        m_points[i] = o.m_points[i];
    m_t = o.m_t;
    m_speed = o.m_speed;
}

GUIWindowMover* GUIWindowMoverCatmull::clone() const {
    return new GUIWindowMoverCatmull(*this);
}

void GUIWindowMoverCatmull::update(const float& dt) {
    m_t += m_speed * dt;
    if (m_t >= 1.0f) {
        m_t = 0.0f;
        m_angle += pick(m_turn);
        // The curve runs from m_points[1] to m_points[2]. Moving the points down by one starts the
        // next piece where the last one ended.
        m_points[0] = m_points[1];
        m_points[1] = m_points[2];
        m_points[2] = m_points[3];
        m_points[3] = pickNextOffset();
    }
}

void GUIWindowMoverCatmull::apply(FRECT& rect, const FRECT& reference) const {
    D3DXVECTOR4 o;
    D3DXVec4CatmullRom(&o, &m_points[0], &m_points[1], &m_points[2], &m_points[3], m_t);
    applyOffset(o, rect, reference);
}

} // namespace Ostrel
