/*
 * Loads the rings, gives them random angles and turns the grabbed one by as much as the pointer's
 * angle around the field's middle changes. The rings are kept sorted by outer radius, an order
 * that both the hit test and the drawing rely on. Radii stay in the entry's units and are turned
 * into pixels from the current field rectangle whenever they are needed. Every move or release of
 * a grabbed ring runs checkAligned, which decides the win.
 */
#include "minigames/Ring.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "minigames/FeldTeile.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielRandom.h"
#include "minigames/Wegblasen.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

Minispiel* makeRing(Ostrel::XMLNode& entry) {
    return new Ring(entry);
}

// --- a ring --------------------------------------------------------------------

RingTeil::RingTeil(const Ostrel::XMLNode& entry, Ring* owner) : m_owner(owner) {
    readMausPair(entry, L"RADIUS", m_radiusInner, m_radiusOuter);
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"ROTIERBAR"))
        m_rotierbar = a->asBool();
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"START_ANI"))
        m_startAni = a->asBool();
    m_animation = cloneAnimationAttribute(entry, L"ANIMATION");
}

RingTeil::~RingTeil() {
    releaseAnimation(m_animation);
}

// Strict ordering for the sort in the constructor. Smaller rings come first, so they are tested
// first on a press and drawn first, beneath the larger ones.
bool RingTeil::lessOuterRadius(const RingTeil* a, const RingTeil* b) {
    return a->m_radiusOuter < b->m_radiusOuter;
}

void RingTeil::draw(uint32_t colour) const {
    if (m_owner && m_animation)
        drawPieceFrame(m_animation, m_owner->getRingPlacement(*this), colour);
}

// --- the game ------------------------------------------------------------------

Ring::Ring(Ostrel::XMLNode& entry) : MausMinispiel(entry, L"RING") {
    const uint32_t count = entry.countChildren(L"OBJEKT");
    for (uint32_t i = 0; i < count; ++i)
        if (const Ostrel::XMLNode* child = entry.findChild(L"OBJEKT", int32_t(i))) {
            m_ringe.push_back(new RingTeil(*child, this));
            // Keeps the largest outer radius as the default scale; a RADIUS_MAX attribute read
            // below replaces it.
            m_radiusMax = std::max(m_radiusMax, m_ringe.back()->m_radiusOuter);
        }
    std::sort(m_ringe.begin(), m_ringe.end(), &RingTeil::lessOuterRadius);
    m_background = cloneAnimationAttribute(entry, L"BACKGROUND");
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"RADIUS_MAX"))
        m_radiusMax = a->asFloat();
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"DELTA_WINKEL"))
        m_deltaWinkel = a->asFloat();
    // Radii are shares of the largest one; without a positive one no ring has a size.
    if (!(m_radiusMax > 0.0f) || !std::isfinite(m_radiusMax)) {
        // NaN ends up here as well, because the condition negates the comparison instead of asking
        // for <= 0. The flag makes buildGUI leave out the playing field.
        m_playable = false;
        Ostrel::logWarning(L"The ring game \"" + getName() +
                           L"\" has no positive ring radius to scale by; it cannot be played, only skipped.");
    }
}

Ring::~Ring() {
    for (RingTeil* ring : m_ringe)
        delete ring;
    releaseAnimation(m_background);
}

// An unplayable entry bypasses the mouse game's own buildGUI and goes straight to the common base.
void Ring::buildGUI() {
    if (m_playable) {
        MausMinispiel::buildGUI();
        return;
    }
    reset();
    Minispiel::buildGUI();
}

void Ring::reset() {
    Minispiel::reset();
    m_grabbed = nullptr;
    for (RingTeil* ring : m_ringe) {
        const double r = minispielRandomUnit();
        // A draw of 0.25 gives 270 degrees. A fixed ring uses up a draw too, and is then set
        // upright.
        ring->m_angle = float(360.0 - r * 360.0);
        if (!ring->m_rotierbar)
            ring->m_angle = 0.0f;
        // checkAligned may have started these animations, so a new round has to put them back to
        // their beginning.
        if (ring->m_animation) {
            ring->m_animation->stop();
            ring->m_animation->rewind();
        }
    }
}

// Scales by the shorter side, so rings stay round in a field that is not square. A side of 600
// pixels with m_radiusMax 200 gives 3 pixels per unit.
float Ring::pixelsPerUnit() const {
    const FRECT r = fieldRect();
    const float s = std::min(r.right - r.left, r.bottom - r.top);
    return m_radiusMax > 0.0f ? s / m_radiusMax : 0.0f;
}

// Measured from the pointer towards the middle: a pointer to the left gives 0, above 90, to the
// right 180 and below 270. The arctangent covers only half a turn, so the right half gets another
// half turn added, and dx of 0 is handled apart to avoid the division. Straight below, the value
// jumps between -90 and 270; that is a whole turn and leaves a ring looking the same.
float Ring::getPointerAngle(const D3DXVECTOR2& pixel) const {
    const FRECT r = fieldRect();
    const float cx = r.left + (r.right - r.left) / 2.0f, cy = r.top + (r.bottom - r.top) / 2.0f;
    const float dx = cx - pixel.x, dy = cy - pixel.y;
    float radians;
    if (dx < 0.0f)
        radians = float(std::atan(double(dy / dx))) + 3.1415927f;
    else if (dx > 0.0f)
        radians = float(std::atan(double(dy / dx)));
    else
        radians = dy < 0.0f ? 4.712389f : 1.5707964f;
    return radians * 57.2957763671875f;
}

// Works on a copy of each angle, so m_angle keeps its accumulated value. Fixed rings are skipped,
// and with no turnable ring the result is true.
bool Ring::checkAligned() {
    bool result = true;
    for (size_t i = m_ringe.size(); i-- > 0;) {
        RingTeil& ring = *m_ringe[i];
        if (!ring.m_rotierbar)
            continue;
        float a = ring.m_angle;
        // Far-off angles take whole turns off at once, so the loops below stay short.
        if (std::abs(a) > 3600.0f)
            a = std::fmod(a, 360.0f);
        // Brings the angle into 0 to 360. For example, -3700 is first cut to -100 and then becomes
        // 260.
        while (a < 0.0f)
            a += 360.0f;
        while (a > 360.0f)
            a -= 360.0f;
        // Upright lies at both ends of the range, so both are tested. With the default tolerance
        // of 2, angles of 1 and 359 pass, while exactly 2 does not.
        const bool passes = a < m_deltaWinkel || a > 360.0f - m_deltaWinkel;
        // The loop goes on after a failure, because the animations of the remaining rings must
        // still be started.
        result = result && passes;
        if (ring.m_startAni && ring.m_animation)
            ring.m_animation->play();
    }
    return result;
}

Ostrel::SpriteTransform Ring::getRingPlacement(const RingTeil& ring) const {
    const FRECT r = fieldRect();
    const float cx = r.left + (r.right - r.left) / 2.0f, cy = r.top + (r.bottom - r.top) / 2.0f;
    // An outer radius of 50 at 3 pixels per unit gives a square 300 pixels wide whose corner lies
    // 150 left of and above the middle. The ring turns about the centre of that square.
    const float radius = ring.m_radiusOuter * pixelsPerUnit();
    return Ostrel::SpriteTransform(D3DXVECTOR2(cx - radius, cy - radius), D3DXVECTOR2(2.0f * radius, 2.0f * radius),
                                   ring.m_angle, D3DXVECTOR2(0.5f, 0.5f), Ostrel::SPRITE_CENTRE_RELATIVE);
}

void Ring::onMouseDown(Ostrel::MouseState& m, const Ostrel::OstrelMouseButton& button) {
    // Only a left press on the field itself while the game is played: not on
    // the help screen, not on a button, not after the win.
    if (button != Ostrel::MOUSE_LEFT || m_solved || !pressIsForField(m))
        return;
    m_grabbed = nullptr;
    const D3DXVECTOR2 p = pointerPixels(m);
    const FRECT r = fieldRect();
    const float dx = r.left + (r.right - r.left) / 2.0f - p.x, dy = r.top + (r.bottom - r.top) / 2.0f - p.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float unit = pixelsPerUnit();
    // Takes the first turnable ring whose band holds the pointer; where bands overlap, that is the
    // one with the smaller outer radius. A band from 40 to 60 at 3 pixels per unit is hit at
    // distances between 120 and 180, both limits excluded.
    for (RingTeil* ring : m_ringe)
        if (ring->m_rotierbar && d > ring->m_radiusInner * unit && d < ring->m_radiusOuter * unit) {
            m_grabbed = ring;
            break;
        }
    // The first move is measured from here, so the ring does not jump to the pointer when it is
    // grabbed.
    m_lastAngle = getPointerAngle(p);
}

void Ring::onMouseMoved(Ostrel::MouseState& m, const Ostrel::OstrelAchse&) {
    if (!m_shown || m_solved || !m_grabbed)
        return;
    const float a = getPointerAngle(pointerPixels(m));
    // Only the change since the last event is added, so the angle can grow past a full turn in
    // either direction.
    m_grabbed->m_angle += a - m_lastAngle;
    m_lastAngle = a;
    if (checkAligned()) {
        markSolved();
        // Lets go at once, so the ring cannot be turned out of place with the button still down.
        m_grabbed = nullptr;
    }
}

// Tests again on release, so rings that happen to stand upright already can be won by a grab
// without any movement.
void Ring::onMouseUp(Ostrel::MouseState&, const Ostrel::OstrelMouseButton& button) {
    if (!m_shown || button != Ostrel::MOUSE_LEFT || !m_grabbed || m_solved)
        return;
    m_grabbed = nullptr;
    if (checkAligned())
        markSolved();
}

void Ring::update(const double& dt) {
    if (m_background)
        m_background->update(dt);
    for (RingTeil* ring : m_ringe)
        if (ring->m_animation)
            ring->m_animation->update(dt);
    finishDelayStep(dt);
}

// The background goes first and is stretched over the field; the rings follow from small to large,
// so larger pictures land on top.
void Ring::drawField(Ostrel::GUIWindow& field) {
    const uint32_t colour = fieldTint(field);
    if (m_background) {
        Ostrel::AnimationFrame& frame = m_background->getCurrentFrame();
        Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
        if (sprite && frame.getTexture()) {
            const RECT source = frame.getRect();
            const FRECT target = wholePixelRect(field.getRect());
            sprite->DrawTiledInRect(frame.getTexture(), &source, &target, Ostrel::SDP_STRETCH, Ostrel::SDP_STRETCH,
                                    colour);
        }
    }
    for (const RingTeil* ring : m_ringe)
        ring->draw(colour);
}

} // namespace Solitaire
