/*
 * Supplies the rectangles and colours of story scenes, either fixed or wandering along a random
 * curve. The plain classes read one value from XML and return it unchanged. The Catmull classes
 * keep four control points and a phase from 0 to 1, and getValue interpolates between the middle
 * two. Only update moves the phase; when it reaches 1 the points shift down by one and a new last
 * one is drawn, so four points are enough for a curve of any length.
 */
#include "progress/story/StoryCurves.h"

#include "core/data/XMLNode.h"
#include "graphics2d/VisualRandom.h"
#include "progress/story/StoryReading.h"

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

// The curve runs from p1 at s = 0 to p2 at s = 1; p0 and p3 only shape its direction at those
// ends.
D3DXVECTOR4 storyCatmullRom(const D3DXVECTOR4& p0, const D3DXVECTOR4& p1, const D3DXVECTOR4& p2,
                            const D3DXVECTOR4& p3, float s) {
    D3DXVECTOR4 out;
    D3DXVec4CatmullRom(&out, &p0, &p1, &p2, &p3, s);
    return out;
}

// The factor converts degrees to radians. An angle of 90 and a distance of 10 turn (0, 10) into
// about (-10, 0). The offset is repeated for both corners, so adding it to a rectangle shifts it
// without changing its size.
D3DXVECTOR4 storyWobbleOffset(float angleDegrees, float distance) {
    D3DXMATRIX turn;
    D3DXMatrixRotationZ(&turn, angleDegrees * 0.017453292f);
    const D3DXVECTOR2 up(0.0f, distance);
    D3DXVECTOR2 p;
    D3DXVec2TransformCoord(&p, &up, &turn);
    return D3DXVECTOR4(p.x, p.y, p.x, p.y);
}

// ---- plain position ---------------------------------------------------------

StoryPosition::StoryPosition(const XMLNode& node) {
    // The rectangle holds left, top, right and bottom in x, y, z and w. The flags record which
    // edges were given, because they decide what a width or height is measured from.
    bool centredX = false, centredY = false, rightSet = false, bottomSet = false;
    auto read = [&](const wchar_t* key, float& out) {
        const XMLAttribute* a = node.findAttribute(key);
        if (a)
            out = readStoryFraction(a->getValue(), key);
        return a != nullptr;
    };
    read(L"L", m_rect.x);
    read(L"T", m_rect.y);
    // The centre is parked in the left edge, replacing "L" if both are given, until the width
    // below turns it into real edges. Without "W" it simply stays there as the left edge.
    if (read(L"LC", m_rect.x))
        centredX = true;
    if (read(L"TC", m_rect.y))
        centredY = true;
    if (read(L"R", m_rect.z))
        rightSet = true;
    if (read(L"B", m_rect.w))
        bottomSet = true;
    float w = 0.0f;
    if (read(L"W", w)) {
        // The right edge wins over the centre, and the centre over the left edge. Right 0.9 with
        // width 0.2 gives left 0.7; centre 0.5 with width 0.2 gives 0.4 to 0.6. In the centred
        // case x must be corrected first, since z is computed from it.
        if (rightSet) {
            m_rect.x = m_rect.z - w;
        } else if (centredX) {
            m_rect.x = m_rect.x - w * 0.5f;
            m_rect.z = m_rect.x + w;
        } else {
            m_rect.z = m_rect.x + w;
        }
    }
    float h = 0.0f;
    if (read(L"H", h)) {
        // Same precedence vertically: centre 0.5 with height 0.4 gives 0.3 to 0.7.
        if (bottomSet) {
            m_rect.y = m_rect.w - h;
        } else if (centredY) {
            m_rect.y = m_rect.y - h * 0.5f;
            m_rect.w = m_rect.y + h;
        } else {
            m_rect.w = m_rect.y + h;
        }
    }
}

// The caller owns the new object.
StoryPosition* StoryPosition::clone() const {
    return new StoryPosition(*this);
}

D3DXVECTOR4& StoryPosition::getValue(D3DXVECTOR4& out) const {
    out = m_rect;
    return out;
}

void StoryPosition::update(const float&) {}

// ---- wobbling position ------------------------------------------------------

StoryPositionCatmull::StoryPositionCatmull(const XMLNode& node) : StoryPosition(node) {
    readStoryRange(node.findAttribute(L"TIME_FAKTOR"), m_speedRange[0], m_speedRange[1]);
    readStoryRange(node.findAttribute(L"WINKEL_START"), m_startAngle[0], m_startAngle[1]);
    readStoryRange(node.findAttribute(L"WINKEL_DELTA"), m_angleStep[0], m_angleStep[1]);
    readStoryRange(node.findAttribute(L"DISTANCE"), m_distance[0], m_distance[1]);
    // The angle must be set before the points are made, because nextPoint adds its step to the
    // angle of the point before.
    m_angle = Ostrel::randomFloat(m_startAngle[0], m_startAngle[1]);
    m_phase = 0.0f;
    m_points[0] = storyWobbleOffset(m_angle, Ostrel::randomFloat(m_distance[0], m_distance[1]));
    for (int i = 1; i < 4; ++i)
        m_points[i] = nextPoint();
    // Drawn once, so the speed stays the same for the object's whole life.
    m_speed = Ostrel::randomFloat(m_speedRange[0], m_speedRange[1]);
}

// With a start angle of 0 and a step fixed at 90, successive points lie at 90, 180 and 270
// degrees. The angle is not wrapped, as the rotation repeats by itself.
D3DXVECTOR4 StoryPositionCatmull::nextPoint() {
    m_angle += Ostrel::randomFloat(m_angleStep[0], m_angleStep[1]);
    return storyWobbleOffset(m_angle, Ostrel::randomFloat(m_distance[0], m_distance[1]));
}

// The copy takes over points, phase and speed, so it begins in step with the original. The two
// part once each draws its own next random point.
StoryPosition* StoryPositionCatmull::clone() const {
    return new StoryPositionCatmull(*this);
}

D3DXVECTOR4& StoryPositionCatmull::getValue(D3DXVECTOR4& out) const {
    const D3DXVECTOR4 offset = storyCatmullRom(m_points[0], m_points[1], m_points[2], m_points[3], m_phase);
    out = D3DXVECTOR4(m_rect.x + offset.x, m_rect.y + offset.y, m_rect.z + offset.z, m_rect.w + offset.w);
    return out;
}

// At a speed of 0.5 one stretch of curve takes 2 units of dt.
void StoryPositionCatmull::update(const float& dt) {
    m_phase += m_speed * dt;
    if (!(m_phase >= 1.0f))
        return;
    // Phase 1 lies on m_points[2], which the shift makes m_points[1], the place of phase 0, so the
    // path joins up. Any excess over 1 is dropped, and one call advances by one point at most.
    m_phase = 0.0f;
    m_points[0] = m_points[1];
    m_points[1] = m_points[2];
    m_points[2] = m_points[3];
    m_points[3] = nextPoint();
}

// ---- plain colour -----------------------------------------------------------

StoryColor::StoryColor(const XMLNode& node) {
    if (const XMLAttribute* a = node.findAttribute(L"COLOR"))
        m_color = readStoryHexColor(a->getValue());
}

StoryColor* StoryColor::clone() const {
    return new StoryColor(*this);
}

D3DXCOLOR& StoryColor::getValue(D3DXCOLOR& out) const {
    out = m_color;
    return out;
}

void StoryColor::update(const float&) {}

// ---- wobbling colour --------------------------------------------------------

namespace {

// "COLOR_MIN" / "COLOR_MAX": the first colour sets both ends, a second replaces the second.
void readColorRange(const XMLNode& node, const wchar_t* key, D3DXCOLOR (&range)[2]) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    const std::vector<std::wstring> words = splitStoryWords(a->getValue());
    // An attribute without words leaves the range as it was.
    if (words.empty())
        return;
    range[0] = range[1] = readStoryHexColor(words[0]);
    if (words.size() > 1)
        range[1] = readStoryHexColor(words[1]);
}

} // namespace

StoryColorCatmull::StoryColorCatmull(const XMLNode& node) : StoryColor(node) {
    // Both ranges must be read before the control colours are drawn from them below.
    readColorRange(node, L"COLOR_MIN", m_low);
    readColorRange(node, L"COLOR_MAX", m_high);
    if (const XMLAttribute* a = node.findAttribute(L"SPEED")) {
        // One word is a fixed speed, two are the ends of a random choice made once; no words keep
        // the default.
        const std::vector<std::wstring> words = splitStoryWords(a->getValue());
        if (words.size() == 1)
            m_speed = Ostrel::XMLProperty(words[0]).asFloat();
        else if (words.size() > 1)
            m_speed = Ostrel::randomFloat(Ostrel::XMLProperty(words[0]).asFloat(),
                                          Ostrel::XMLProperty(words[1]).asFloat());
    }
    readStoryFlag(node, L"MODULATE", m_modulate);
    // When modulating, the curve is a factor on m_color, so white is the neutral start; otherwise
    // the curve holds the colour itself. As the first of four points it only shapes the beginning
    // of the curve.
    m_controls[0] = m_modulate ? D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f) : m_color;
    for (int i = 1; i < 4; ++i)
        m_controls[i] = nextColor();
}

D3DXCOLOR StoryColorCatmull::nextColor() {
    const float u = Ostrel::randomFloat(0.0f, 1.0f);
    const D3DXCOLOR* range = m_pickLow ? m_low : m_high;
    const D3DXCOLOR& a = range[0];
    const D3DXCOLOR& b = range[1];
    m_pickLow = !m_pickLow;
    return D3DXCOLOR(a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u);
}

StoryColor* StoryColorCatmull::clone() const {
    return new StoryColorCatmull(*this);
}

// The spline can overshoot its control colours, and the result is not clamped. When modulating, a
// curve value of 0.5 on a channel of 0.8 gives 0.4.
D3DXCOLOR& StoryColorCatmull::getValue(D3DXCOLOR& out) const {
    const auto vec = [](const D3DXCOLOR& c) { return D3DXVECTOR4(c.r, c.g, c.b, c.a); };
    const D3DXVECTOR4 v = storyCatmullRom(vec(m_controls[0]), vec(m_controls[1]), vec(m_controls[2]),
                                          vec(m_controls[3]), m_phase);
    out = D3DXCOLOR(v.x, v.y, v.z, v.w);
    if (m_modulate) {
        out.r *= m_color.r;
        out.g *= m_color.g;
        out.b *= m_color.b;
        out.a *= m_color.a;
    }
    return out;
}

void StoryColorCatmull::update(const float& dt) {
    m_phase += m_speed * dt;
    if (!(m_phase >= 1.0f))
        return;
    // Shifted from the front, so each colour is copied before it is overwritten. The low and high
    // alternation carries on through nextColor.
    m_controls[0] = m_controls[1];
    m_controls[1] = m_controls[2];
    m_controls[2] = m_controls[3];
    m_controls[3] = nextColor();
    m_phase = 0.0f;
}

} // namespace Solitaire
