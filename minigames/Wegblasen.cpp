/*
 * Runs a game in which the pointer pushes objects across a field until they touch its border
 * together. The constructor builds the objects from the entry, reset scatters them, and update
 * pushes, brakes and moves them before it tests for the win. A press on the field switches the
 * blowing on, a release switches it off, and update turns the time held into the strength of the
 * next push. Positions, sizes and speeds are field fractions; pixels come in when the pointer is
 * read or something is drawn. The pointer picture sits on a shared cursor, so hide and the
 * destructor take it back.
 */
#include "minigames/Wegblasen.h"

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "minigames/FeldTeile.h"
#include "minigames/MinispielCursor.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielRandom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Solitaire {

Minispiel* makeWegblasen(Ostrel::XMLNode& entry) {
    return new Wegblasen(entry);
}

void readMausPair(const Ostrel::XMLNode& node, const wchar_t* key, float& first, float& second) {
    Ostrel::XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    Ostrel::XMLSplitList items = a->split();
    if (const Ostrel::XMLProperty* one = items.get(0))
        first = second = one->asFloat();
    // Has to come after the first value, which has just overwritten both: the number 3 alone gives
    // (3, 3), the numbers 3 and 5 give (3, 5).
    if (const Ostrel::XMLProperty* two = items.get(1))
        second = two->asFloat();
}

// --- an object -----------------------------------------------------------------

WegblasenTeil::WegblasenTeil(const Ostrel::XMLNode& entry, Wegblasen* owner) : m_owner(owner) {
    m_animation = cloneAnimationAttribute(entry, L"ANIMATION");
    float w = 0.0f, h = 0.0f;
    // A missing SIZE leaves (0, 0), and the object then behaves as a point that touches the border
    // with its centre.
    readMausPair(entry, L"SIZE", w, h);
    // Sizes are given in pixels of the 1024 x 768 screen.
    m_size = D3DXVECTOR2(w / 1024.0f, h / 768.0f);
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"MASS"))
        m_mass = a->asFloat();
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"BREMS"))
        m_brems = a->asFloat();
}

// Carries over what the entry described; force, velocity, position and rotation start at their
// defaults. The animation is cloned because each object's destructor releases its own.
WegblasenTeil::WegblasenTeil(const WegblasenTeil& other)
    : m_size(other.m_size), m_mass(other.m_mass), m_brems(other.m_brems),
      m_animation(cloneAnimation(other.m_animation)), m_owner(other.m_owner) {}

WegblasenTeil::~WegblasenTeil() {
    releaseAnimation(m_animation);
}

bool WegblasenTeil::touchesBorder() const {
    const float hw = m_size.x / 2.0f, hh = m_size.y / 2.0f;
    // An edge exactly on the border counts, and update relies on that: it stops an object of width
    // 0.1 with its centre at 0.05, where the left edge is exactly 0. The rotation plays no part;
    // the box is tested upright.
    return m_position.x - hw <= 0.0f || m_position.x + hw >= 1.0f || m_position.y - hh <= 0.0f ||
           m_position.y + hh >= 1.0f;
}

void WegblasenTeil::draw(uint32_t colour) const {
    if (m_owner && m_animation)
        drawPieceFrame(m_animation, m_owner->getPlacement(*this), colour);
}

// --- the game ------------------------------------------------------------------

Wegblasen::Wegblasen(Ostrel::XMLNode& entry) : MausMinispiel(entry, L"PUSTEN") {
    const uint32_t count = entry.countChildren(L"OBJEKT");
    for (uint32_t i = 0; i < count; ++i)
        if (const Ostrel::XMLNode* child = entry.findChild(L"OBJEKT", int32_t(i)))
            m_objekte.push_back(new WegblasenTeil(*child, this));
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"POW"))
        m_pow = a->asFloat();
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"MIN_ANZ")) {
        // Both sides are compared as signed 64-bit numbers, so a negative minimum adds nothing
        // instead of turning into a huge unsigned count. The test for an empty list prevents an
        // endless loop and a modulo by zero.
        const int32_t wanted = a->asInt();
        // Copies of random listed objects (copies of copies too) fill up to the minimum.
        while (!m_objekte.empty() && int64_t(m_objekte.size()) < int64_t(wanted)) {
            const size_t pick = size_t(minispielRandom()) % m_objekte.size();
            m_objekte.push_back(new WegblasenTeil(*m_objekte[pick]));
        }
    }
    readMausPair(entry, L"STRENGTH", m_strengthMin, m_strengthMax);
    readMausPair(entry, L"STRENGTH_TIMER", m_strengthTimerStart, m_strengthTimerEnd);
    m_background = cloneAnimationAttribute(entry, L"BACKGROUND");
    m_mouseAni = cloneAnimationAttribute(entry, L"MOUSE_ANI");
}

Wegblasen::~Wegblasen() {
    // The pointer picture must not outlive the game that set it.
    MinispielCursor& cursor = MinispielCursor::instance();
    if (m_mouseAni && cursor.getImage() == m_mouseAni)
        cursor.setImage(nullptr);
    for (WegblasenTeil* object : m_objekte)
        delete object;
    releaseAnimation(m_background);
    releaseAnimation(m_mouseAni);
}

void Wegblasen::reset() {
    Minispiel::reset();
    for (WegblasenTeil* object : m_objekte) {
        // The three numbers are drawn in separate statements because C++ leaves the order of
        // evaluation among call arguments open. A centre that lands too close to an edge is moved
        // inside by the next update.
        const double r1 = minispielRandomUnit();
        const double r2 = minispielRandomUnit();
        const double r3 = minispielRandomUnit();
        object->m_position = D3DXVECTOR2(float(1.0 - r1), float(1.0 - r2));
        object->m_velocity = D3DXVECTOR2(0.0f, 0.0f);
        object->m_force = D3DXVECTOR2(0.0f, 0.0f);
        object->m_rotation = float(360.0 - r3 * 360.0);
    }
    m_pressTime = 0.0f;
    m_strength = 0.0f;
    // A button held when the last start ended blows no more.
    m_blowing = false;
}

void Wegblasen::hide() {
    // Leaving the screen (cancelled, ended) takes the blowing pointer along.
    MinispielCursor& cursor = MinispielCursor::instance();
    // The comparison leaves the cursor alone when it shows a picture that is not this game's.
    if (m_mouseAni && cursor.getImage() == m_mouseAni) {
        cursor.setImage(nullptr);
        cursor.m_useSize = false;
    }
    MausMinispiel::hide();
}

bool Wegblasen::pointerOnField(D3DXVECTOR2* fraction) const {
    if (!m_spielfeld)
        return false;
    const FRECT r = fieldRect();
    const D3DXVECTOR2 p = pointerPixels(mouse());
    // Edges count as inside, whichever way round the rectangle stands.
    const float left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    const float top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    if (p.x < left || p.x > right || p.y < top || p.y > bottom)
        return false;
    if (fraction) {
        // A field without width or height has no inside to measure in.
        if (r.right == r.left || r.bottom == r.top)
            return false;
        *fraction = D3DXVECTOR2((p.x - r.left) / (r.right - r.left), (p.y - r.top) / (r.bottom - r.top));
    }
    return true;
}

float Wegblasen::getPointerOffset(const D3DXVECTOR2& point, D3DXVECTOR2& d) const {
    D3DXVECTOR2 q;
    if (!pointerOnField(&q)) {
        // The zero offset is what makes the push vanish in update while the pointer is off the
        // field.
        d = D3DXVECTOR2(0.0f, 0.0f);
        return FLT_MAX;
    }
    d = point - q;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

Ostrel::SpriteTransform Wegblasen::getPlacement(const WegblasenTeil& object) const {
    const FRECT r = fieldRect();
    const float w = r.right - r.left, h = r.bottom - r.top;
    const D3DXVECTOR2 size(object.m_size.x * w, object.m_size.y * h);
    // The sprite is placed by its top left corner, while m_position is the centre. On a field 800
    // pixels wide starting at 100, an object of width 0.1 at 0.5 is 80 pixels wide and begins at
    // 400 + 100 - 40 = 460.
    const D3DXVECTOR2 at(object.m_position.x * w + r.left - size.x / 2.0f,
                         object.m_position.y * h + r.top - size.y / 2.0f);
    return Ostrel::SpriteTransform(at, size, object.m_rotation, D3DXVECTOR2(0.5f, 0.5f),
                                   Ostrel::SPRITE_CENTRE_RELATIVE);
}

void Wegblasen::onMouseDown(Ostrel::MouseState& m, const Ostrel::OstrelMouseButton&) {
    // Any button blows, but only a press on the field itself while the game
    // is played: not on the help screen, not on a button, not after the win.
    if (pressIsForField(m) && !m_solved)
        m_blowing = true;
    // Runs for presses off the field too, so pressing a second button during a hold starts the
    // build-up again from nothing.
    m_pressTime = 0.0f;
    m_strength = 0.0f;
}

// Releasing one button ends the blowing even if another is still held down.
void Wegblasen::onMouseUp(Ostrel::MouseState&, const Ostrel::OstrelMouseButton&) {
    if (m_shown)
        m_blowing = false;
    m_pressTime = 0.0f;
    m_strength = 0.0f;
}

void Wegblasen::update(const double& dt) {
    const float step = float(dt);
    if (m_background && m_spielfeld) {
        m_background->update(dt);
        showPictureOnField(m_background);
    }
    if (m_mouseAni)
        m_mouseAni->update(dt);

    // With no objects this stays true, so an empty game counts as solved on its first update.
    bool allTouch = true;
    for (WegblasenTeil* object : m_objekte) {
        WegblasenTeil& o = *object;
        o.m_force = D3DXVECTOR2(0.0f, 0.0f);
        // A massless object would be pushed without end: it is not pushed at all.
        if (m_blowing && o.m_mass > 0.0f) {
            D3DXVECTOR2 d;
            const float distance = getPointerOffset(o.m_position, d);
            const float t = std::clamp(distance, 0.0f, 1.0f);
            const auto falloff = float(std::pow(double(1.0f - t), double(m_pow)));
            // The offset is not normalised, so the push is the offset times the falloff and is
            // zero right under the pointer. With exponent 1, strength 2 and mass 1, an object 0.2
            // to the right gets 0.2 * 2 * 0.8 = 0.32; at a distance of 1 or more the falloff
            // reaches 0.
            o.m_force = (d * m_strength) * falloff * (1.0f / o.m_mass);
        }
        o.m_velocity += o.m_force * step;
        // The share of speed kept over this step, for example 1 - 0.1 * 2 * 1 = 0.8. The clamp at
        // 0 matters for long steps: a negative share would turn the object round instead of
        // stopping it.
        const float keep = std::clamp(1.0f - step * o.m_mass * o.m_brems, 0.0f, 1.0f);
        o.m_velocity *= keep;
        o.m_position += o.m_velocity * step;
        // Stopped at the border; the speed into it stays.
        o.m_position.x = std::max(o.m_size.x / 2.0f, std::min(o.m_position.x, 1.0f - o.m_size.x / 2.0f));
        // The lower limit is applied last and wins for an object larger than the field: a height
        // of 1.2 gives the limits 0.6 and 0.4, and the centre rests at 0.6.
        o.m_position.y = std::max(o.m_size.y / 2.0f, std::min(o.m_position.y, 1.0f - o.m_size.y / 2.0f));
        if (o.m_animation)
            o.m_animation->update(dt);
        allTouch = allTouch && o.touchesBorder();
    }

    finishDelayStep(dt);
    if (!m_solved && allTouch)
        markSolved();

    MinispielCursor& cursor = MinispielCursor::instance();
    // The cursor is put back to plain on each update and dressed again further down, so the early
    // return is all it takes to end the blowing picture.
    cursor.setImage(nullptr);
    cursor.m_useSize = false;
    cursor.m_size = D3DXVECTOR2(50.0f, 50.0f);
    cursor.m_centreOffset = D3DXVECTOR2(0.0f, 0.0f);
    if (!m_shown || !m_blowing || m_solved)
        return;
    m_pressTime += step;
    // With start 1 and end 3, a hold of 2 seconds gives 0.5. Equal start and end divide by zero:
    // the infinities before and after that moment are handled by the clamp, but 0 / 0 is NaN,
    // which a clamp lets through.
    float ramp = (m_pressTime - m_strengthTimerStart) / (m_strengthTimerEnd - m_strengthTimerStart);
    // With start and end equal the ramp jumps to its end at that time.
    if (std::isnan(ramp))
        ramp = 1.0f;
    ramp = std::clamp(ramp, 0.0f, 1.0f);
    // Computed after the objects have moved, so it acts from the next update on; the first update
    // after a press still pushes with 0.
    m_strength = m_strengthMin + (m_strengthMax - m_strengthMin) * ramp;
    if (pointerOnField(nullptr))
        cursor.setImage(m_mouseAni);
    D3DXVECTOR2 base(50.0f, 50.0f);
    if (Ostrel::Texture2DAnimation* image = cursor.getImage()) {
        const RECT r = image->getCurrentFrame().getRect();
        base = D3DXVECTOR2(float(r.right - r.left), float(r.bottom - r.top));
    }
    // Grows from the frame's own size to twice that: a 50 pixel picture is 75 pixels wide at half
    // the ramp.
    cursor.m_size = base * (1.0f + ramp);
    cursor.m_centreOffset = -cursor.m_size / 2.0f;
    // The gust grows with the hold and stands centred on the pointer: the
    // size and offset count only with the size switch on.
    cursor.m_useSize = cursor.getImage() != nullptr;
}

void Wegblasen::drawField(Ostrel::GUIWindow& field) {
    const uint32_t colour = fieldTint(field);
    if (m_background) {
        Ostrel::AnimationFrame& frame = m_background->getCurrentFrame();
        Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
        if (sprite && frame.getTexture()) {
            const RECT source = frame.getRect();
            const FRECT target = wholePixelRect(field.getRect());
            sprite->DrawTiledInRect(frame.getTexture(), &source, &target, Ostrel::SDP_SCALE, Ostrel::SDP_SCALE,
                                    colour);
        }
    }
    for (const WegblasenTeil* object : m_objekte)
        object->draw(colour);
}

} // namespace Solitaire
