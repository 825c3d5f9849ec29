/*
 * Reads particle templates from XML, copies them into live particles and then moves, ages and
 * draws those. A template's ranges are copied with it; start draws concrete values from them,
 * update advances these by a time step, and render draws the result. Drawing relies on cached
 * values: takeCurrentFrame must follow each change of the animation or its frame, and takeLook
 * each change of size, colour or curves, or the old picture is drawn. A particle owns its
 * animation and path, so copying duplicates both.
 */
#include "cards/particles/SolPartikel.h"

#include "cards/RenderList.h"
#include "cards/particles/ParticleData.h"
#include "cards/particles/PartikelManager.h"
#include "core/Logger.h"
#include "core/Spline.h"
#include "core/data/XMLNode.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/VisualRandom.h"
#include "platform/crt/Random.h"

#include <cmath>
#include <set>

namespace Solitaire {

using namespace Ostrel;

namespace {

constexpr float kDegToRad = 0.017453292f;

// The negated test also turns a NaN into 0. A value of 0.5 gives 127.5 + 0.5, so 128.
uint8_t particleColourByte(float v) {
    if (v >= 1.0f)
        return 255;
    if (!(v > 0.0f))
        return 0;
    return uint8_t(v * 255.0f + 0.5f); // positive here: truncation is the floor
}

// MultiInterpolation::setTime for a curve whose segments blend linearly, as
// every particle curve does: the same segment, fraction and value, without
// the general power and without the signals (nobody listens to a particle's
// curves). Two curves of every live particle are set every frame.
template <class T> void setCurveTime(MultiInterpolation<T>& curve, float time) {
    Interpolation<T, float>& segment = curve.m_interpolation;
    if (segment.m_exponent != 1.0f) {
        curve.setTime(time);
        return;
    }
    // Times outside the curve hold its first or last value. That matters for life fractions above
    // 1 on the final step and below 0 for a negative lifetime.
    float t = time > curve.m_totalTime ? curve.m_totalTime : time;
    if (t < 0.0f)
        t = 0.0f;
    curve.m_time = t;
    curve.m_dirty = true;
    float fraction = 0.0f;
    const int index = curve.findSegment(fraction, curve.m_time);
    // Without a key after the one found there is nothing to blend, so the segment keeps its
    // previous value.
    if (!(index < int(curve.m_keys.size()) - 1))
        return;
    segment.m_start = curve.m_keys[size_t(index)].value;
    segment.m_end = curve.m_keys[size_t(index) + 1].value;
    segment.m_progress = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    // Keys 1 and 3 at a progress of 0.25 give (3 - 1) x 0.25 + 1 = 1.5.
    segment.m_value = (segment.m_end - segment.m_start) * segment.m_progress + segment.m_start;
}

// Animation names the library lacked, each reported once.
void reportMissingAnimation(const std::wstring& name) {
    static std::set<std::wstring> reported;
    if (reported.insert(name).second)
        logWarning(L"Particle: no animation \"" + name + L"\"; such particles are not drawn");
}

} // namespace

// The ends may come in either order: for a = 2, b = 6 and r = 0.25 the result is 0.25 x -4 + 6 =
// 5. Equal ends give that value but still use up one random number.
float particleBetween(const float& a, const float& b) {
    const float r = randomFloat(0.0f, 1.0f);
    return r * (a - b) + b;
}

void playParticleCue(const std::wstring& name) {
    if (name.empty())
        return;
    Soundbank* bank = SoundInterface::getInstance()->getDefaultSoundbank();
    if (!bank)
        return;
    // The returned cue carries a reference that nobody needs here, so it is given back at once.
    if (PlayingSoundCue* cue = bank->playCue(name, true))
        cue->release();
}

// Both curves begin as a constant 1 over zero time, so a particle without curve keys keeps its
// drawn size and colour unchanged.
SolPartikel::SolPartikel()
    : m_scaleCurve(D3DXVECTOR2(1.0f, 1.0f), D3DXVECTOR2(1.0f, 1.0f), 0.0f),
      m_colourCurve(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 0.0f) {}

SolPartikel::SolPartikel(XMLNode& node) : SolPartikel(node, true) {}

SolPartikel::SolPartikel(XMLNode& node, bool readKeys)
    : TableDrawable(node), m_scaleCurve(D3DXVECTOR2(1.0f, 1.0f), D3DXVECTOR2(1.0f, 1.0f), 0.0f),
      m_colourCurve(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 0.0f) {
    if (readKeys)
        loadParticleKeys(node);
}

// The members start at their defaults before assign runs, since assign releases whatever animation
// and path it finds.
SolPartikel::SolPartikel(const SolPartikel& other)
    : TableDrawable(other), m_scaleCurve(D3DXVECTOR2(1.0f, 1.0f), D3DXVECTOR2(1.0f, 1.0f), 0.0f),
      m_colourCurve(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 0.0f) {
    assign(other);
}

SolPartikel::~SolPartikel() {
    if (m_animation)
        m_animation->release();
    if (m_spline)
        m_spline->release();
}

void SolPartikel::load(XMLNode& node) {
    NamedObject::load(node);
    loadParticleKeys(node);
}

void SolPartikel::save(XMLNode& node) {
    NamedObject::save(node);
}

SolPartikel* SolPartikel::clone() const {
    return new SolPartikel(*this);
}

// The name is not copied, so a template that inherits through VORLAGE keeps its own. The self
// check is needed because the animation would otherwise be released before being cloned from
// itself.
void SolPartikel::assign(const SolPartikel& other) {
    if (this == &other)
        return;
    m_layer = other.m_layer;
    m_animationNames = other.m_animationNames;
    if (m_animation)
        m_animation->release();
    m_animation = other.m_animation ? other.m_animation->clone() : nullptr;
    // The cloned animation must report its end to this particle, not to the one it was copied
    // from.
    if (m_animation)
        m_animation->sigEndReached.connect(this, &SolPartikel::onAnimationEnd);
    takeCurrentFrame();
    m_syncWithAnimation = other.m_syncWithAnimation;
    m_endWithAnimation = other.m_endWithAnimation;
    m_ranges = other.m_ranges;
    m_startOffset = other.m_startOffset;
    m_position = other.m_position;
    m_velocity = other.m_velocity;
    m_startVelocity = other.m_startVelocity;
    m_size = other.m_size;
    // Besides the keys, the current segment state is taken over, so getValue gives the source's
    // factor at once; takeLook below depends on it.
    m_scaleCurve.m_keys = other.m_scaleCurve.m_keys;
    m_scaleCurve.m_totalTime = other.m_scaleCurve.m_totalTime;
    m_scaleCurve.m_time = other.m_scaleCurve.m_time;
    m_scaleCurve.m_interpolation.setState(
        other.m_scaleCurve.m_interpolation.m_start, other.m_scaleCurve.m_interpolation.m_end,
        other.m_scaleCurve.m_interpolation.m_value, other.m_scaleCurve.m_interpolation.m_progress, false);
    m_colour = other.m_colour;
    m_colourCurve.m_keys = other.m_colourCurve.m_keys;
    m_colourCurve.m_totalTime = other.m_colourCurve.m_totalTime;
    m_colourCurve.m_time = other.m_colourCurve.m_time;
    m_colourCurve.m_interpolation.setState(
        other.m_colourCurve.m_interpolation.m_start, other.m_colourCurve.m_interpolation.m_end,
        other.m_colourCurve.m_interpolation.m_value, other.m_colourCurve.m_interpolation.m_progress, false);
    m_gravity = other.m_gravity;
    m_startGravity = other.m_startGravity;
    m_rotation = other.m_rotation;
    m_rotationSpeed = other.m_rotationSpeed;
    m_rotationCentre = other.m_rotationCentre;
    m_age = other.m_age;
    m_lifetime = other.m_lifetime;
    m_finished = other.m_finished;
    m_finishOverride = other.m_finishOverride;
    m_sortKey = other.m_sortKey;
    takeLook();
    // Each particle releases its path itself, so sharing the other's pointer would release it
    // twice.
    if (m_spline)
        m_spline->release();
    m_spline = other.m_spline ? new Spline(*other.m_spline) : nullptr;
    m_splineMode = other.m_splineMode;
    m_sound = other.m_sound;
}

void SolPartikel::loadParticleKeys(XMLNode& node) {
    using namespace particledata;
    // Inheritance comes first because assign overwrites the fields; keys read afterwards then
    // refine the inherited values. A VORLAGE that names only an emitter template passes here
    // without a warning and without inheriting anything.
    if (const XMLAttribute* base = node.findAttribute(L"VORLAGE")) {
        if (SolPartikel* t = PartikelManager::instance().findParticleTemplate(base->getValue()))
            assign(*t);
        else if (!PartikelManager::instance().findEmitterTemplate(base->getValue()))
            logWarning(L"Particle template \"" + getName() + L"\": VORLAGE \"" + base->getValue() +
                       L"\" is not loaded (yet); nothing inherited");
    }
    // Names are added behind inherited ones instead of replacing them, so start may pick from
    // both. A name listed twice is picked about twice as often.
    if (const XMLAttribute* a = node.findAttribute(L"ANIMATION"))
        m_animationNames.push_back(a->getValue());
    if (const XMLNode* list = node.findChild(L"ANIMATIONEN")) {
        for (const XMLProperty* item : list->getProperties())
            m_animationNames.push_back(item->getValue());
    }
    if (const XMLAttribute* a = node.findAttribute(L"END_IF_ANI_FINISHED"))
        m_endWithAnimation = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"SYNC_WITH_ANI"))
        m_syncWithAnimation = a->asBool();
    // The number is stored as the layer itself; on layer 0 render applies the context's pan and
    // zoom.
    if (const XMLAttribute* a = node.findAttribute(L"IGNORE_CAMERA"))
        m_layer = uint16_t(a->asInt());
    if (const XMLAttribute* a = node.findAttribute(L"SOUND"))
        m_sound = a->getValue();
    // A path of its own replaces an inherited one, but the follow mode is not read here and stays
    // as inherited, or 0.
    if (const XMLNode* path = node.findChild(L"SPLINE")) {
        if (m_spline)
            m_spline->release();
        m_spline = new Spline(*path);
    }
    if (const XMLNode* curve = node.findChild(L"COLOR_AT_LIFE"))
        readColourCurve(*curve, m_colourCurve, getName());
    if (const XMLNode* curve = node.findChild(L"SCALE_AT_LIFE"))
        readScaleCurve(*curve, m_scaleCurve, getName());
    readNumberRange(node.findAttribute(L"LIFETIME"), m_ranges.lifetime);
    readNumberRange(node.findAttribute(L"ROTATION_SPEED"), m_ranges.rotationSpeed);
    readNumberRange(node.findAttribute(L"ROTATION"), m_ranges.rotation);
    readColourRange(node.findAttribute(L"COLOR"), m_ranges.colour, m_ranges.perComponentColour);
    readPointRange(node.findAttribute(L"POSITION"), m_ranges.position);
    // The fifth item, when present, chooses between one shared random number for both axes and one
    // for each. A shorter SIZE leaves that choice as it was.
    if (const XMLAttribute* a = node.findAttribute(L"SIZE")) {
        readPointRange(a, m_ranges.size);
        const std::vector<std::wstring> items = splitItems(a->getValue());
        if (items.size() >= 5)
            m_ranges.proportionalSize = XMLProperty(items[4]).asBool();
    }
    readPointRange(node.findAttribute(L"ROTATION_CENTER"), m_ranges.rotationCentre);
    readPointRange(node.findAttribute(L"GRAVITATION"), m_ranges.gravity);
    readNumberRange(node.findAttribute(L"SPEED"), m_ranges.speed);
    readNumberRange(node.findAttribute(L"DIRECTION"), m_ranges.direction);
}

// Can be called on a fresh clone or again on a used particle, since age, motion, look and the
// finished flag are set anew. The finish override, path and follow mode are kept.
void SolPartikel::start(const D3DXVECTOR2& point, const D3DXVECTOR2* direction) {
    const Ranges& r = m_ranges;
    m_age = 0.0f;
    m_finished = false;
    m_startOffset.x = particleBetween(r.position[0].x, r.position[1].x);
    m_startOffset.y = particleBetween(r.position[0].y, r.position[1].y);
    m_position = m_startOffset + point;
    D3DXVECTOR2 heading(0.0f, 0.0f);
    if (direction) {
        D3DXVec2Normalize(&heading, direction);
    } else {
        // The range is in degrees: an angle of 90 with a speed of 100 gives a velocity of about
        // (0, 100).
        const float angle = particleBetween(r.direction[0], r.direction[1]) * kDegToRad;
        heading = D3DXVECTOR2(std::cos(angle), std::sin(angle));
    }
    const float speed = particleBetween(r.speed[0], r.speed[1]);
    m_velocity = heading * speed;
    m_startVelocity = m_velocity;
    // One random number serves both components, so the result lies on the line between the two
    // ends: (0, 10) to (10, 30) at 0.5 gives (5, 20).
    const float g = randomFloat(0.0f, 1.0f);
    m_gravity = r.gravity[0] + (r.gravity[1] - r.gravity[0]) * g;
    m_startGravity = m_gravity;
    // A shared number keeps proportions: sizes from (10, 20) to (20, 40) stay at 1:2. Separate
    // numbers can give any size within the rectangle, such as (20, 20).
    if (r.proportionalSize) {
        const float s = randomFloat(0.0f, 1.0f);
        m_size = r.size[0] + (r.size[1] - r.size[0]) * s;
    } else {
        m_size.x = particleBetween(r.size[0].x, r.size[1].x);
        m_size.y = particleBetween(r.size[0].y, r.size[1].y);
    }
    // Separate numbers mix the channels freely, while the shared one yields only blends of the two
    // given colours.
    if (r.perComponentColour) {
        m_colour.r = particleBetween(r.colour[0].r, r.colour[1].r);
        m_colour.g = particleBetween(r.colour[0].g, r.colour[1].g);
        m_colour.b = particleBetween(r.colour[0].b, r.colour[1].b);
        m_colour.a = particleBetween(r.colour[0].a, r.colour[1].a);
    } else {
        const float c = randomFloat(0.0f, 1.0f);
        D3DXCOLOR delta = r.colour[1];
        delta -= r.colour[0];
        delta *= c;
        m_colour = r.colour[0];
        m_colour += delta;
    }
    m_lifetime = particleBetween(r.lifetime[0], r.lifetime[1]);
    m_rotation = particleBetween(r.rotation[0], r.rotation[1]);
    m_rotationSpeed = particleBetween(r.rotationSpeed[0], r.rotationSpeed[1]);
    const float c = randomFloat(0.0f, 1.0f);
    m_rotationCentre = r.rotationCentre[0] + (r.rotationCentre[1] - r.rotationCentre[0]) * c;
    // The curves go back to their beginning before takeLook, which would otherwise use the factors
    // of an earlier life or of the template.
    setCurveTime(m_scaleCurve, 0.0f);
    setCurveTime(m_colourCurve, 0.0f);
    takeLook();
    // The library's animation is cloned so that each particle has its own playing position. If the
    // name is missing, the particle lives and ages without being drawn; with no names at all, a
    // copied animation is kept.
    if (!m_animationNames.empty()) {
        if (m_animation) {
            m_animation->release();
            m_animation = nullptr;
        }
        const std::wstring& name = m_animationNames[size_t(crt::rand()) % m_animationNames.size()];
        if (Texture2DAnimation* shared = AnimationLibrary::instance().findAnimation(name))
            m_animation = shared->clone();
        else
            reportMissingAnimation(name);
    }
    // When synchronised, the speed comes from the first end of the lifetime range, not from the
    // lifetime drawn above: 20 frames and a first lifetime of 2 give 10.
    if (m_animation) {
        m_animation->sigEndReached.connect(this, &SolPartikel::onAnimationEnd);
        // A first lifetime of 0 or less would give no sensible speed: the
        // animation keeps its own.
        if (m_syncWithAnimation && r.lifetime[0] > 0.0f)
            m_animation->setSpeed(float(m_animation->getFrameCount()) / r.lifetime[0]);
        m_animation->play();
    }
    // Taken here so that the particle can be drawn before its first update.
    takeCurrentFrame();
    playParticleCue(m_sound);
}

// The texture is borrowed from the animation and not released here. Without an animation the
// rectangle keeps its old value, so readers must test the texture first.
void SolPartikel::takeCurrentFrame() {
    if (!m_animation) {
        m_frameTexture = nullptr;
        return;
    }
    const AnimationFrame& frame = m_animation->getCurrentFrame();
    m_frameTexture = frame.getTexture();
    m_frameSource = frame.getRect();
}

// Packs alpha, red, green and blue from the high byte down: alpha 1, red 0.5, green 0 and blue 1
// give 0xFF8000FF.
void SolPartikel::takeLook() {
    m_drawSize = getCurrentSize();
    const D3DXCOLOR colour = getCurrentColour();
    m_drawColour = (D3DCOLOR(particleColourByte(colour.a)) << 24) | (D3DCOLOR(particleColourByte(colour.r)) << 16) |
                   (D3DCOLOR(particleColourByte(colour.g)) << 8) | D3DCOLOR(particleColourByte(colour.b));
}

// An age of 0.5 in a lifetime of 2 gives 0.25. The zero test avoids a division by zero, and a
// negative lifetime gives a fraction of 0 or less.
float SolPartikel::lifeFraction() const {
    if (m_lifetime == 0.0f)
        return 1.0f;
    return m_age / m_lifetime;
}

void SolPartikel::update(const float& dt) {
    if (isFinished())
        return;
    // If the animation signals its end during this call, the particle may be marked finished, yet
    // the rest of the step still runs.
    if (m_animation) {
        m_animation->update(double(dt));
        takeCurrentFrame();
    }
    // No path, or a mode outside 0 to 2, means free motion.
    const int32_t mode = m_spline ? m_splineMode : -1;
    if (mode >= 0 && mode <= 2) {
        // The fraction is taken before the age grows, so the first update after start reads the
        // beginning of the path. Distance follows age evenly: a path of length 200 at 0.25 is read
        // at 50.
        const float distance = m_spline->getLength() * lifeFraction();
        const SplineControlPoint p = m_spline->getPointAt(m_spline->getParamAtDistance(distance));
        const D3DXVECTOR2 q(p.m_position.x, p.m_position.y);
        // The position is replaced, so the point given to start drops out and only the start
        // offset shifts the path.
        if (mode == 0) {
            m_position = m_startOffset + q;
        } else if (mode == 1) {
            // Velocity is rebuilt from its start value on each update, so path and gravity
            // contributions do not pile up in it.
            m_velocity = m_startVelocity + q;
            m_velocity += m_gravity * dt;
            m_position += m_velocity * dt;
        } else {
            // The path acts as gravity but, as this mode always did, does not
            // enter the velocity within the update.
            m_gravity = m_startGravity + q;
            m_position += m_velocity * dt;
        }
    } else {
        // Velocity changes before position: from rest, a gravity of 100 over 0.1 seconds gives a
        // speed of 10 and a move of 1 in that same step.
        m_velocity += m_gravity * dt;
        m_position += m_velocity * dt;
    }
    m_rotation += m_rotationSpeed * dt;
    m_age += dt;
    // The curves, unlike the path above, use the age after this step.
    const float f = lifeFraction();
    setCurveTime(m_scaleCurve, f);
    setCurveTime(m_colourCurve, f);
    takeLook();
    // A negative lifetime never runs out by age; such a particle needs the animation's end,
    // setFinished or the override to finish.
    if (m_lifetime >= 0.0f && m_age >= m_lifetime)
        m_finished = true;
}

// Passing the path already held changes only the mode, as releasing it would leave a dangling
// pointer. A null path returns the particle to free motion.
void SolPartikel::setSpline(Spline* path, const int32_t& mode) {
    if (m_spline && m_spline != path)
        m_spline->release();
    m_spline = path;
    m_splineMode = mode;
}

// The override outranks the stored flag in both directions: with a negative value, a particle past
// its lifetime still updates.
bool SolPartikel::isFinished() const {
    if (m_finishOverride != 0)
        return m_finishOverride > 0;
    return m_finished;
}

// The comparison ignores a signal from an animation that start has since replaced.
void SolPartikel::onAnimationEnd(Texture2DAnimation& animation) {
    if (&animation == m_animation && m_endWithAnimation)
        m_finished = true;
}

// The product is not limited to 1 here; that happens when takeLook turns it into bytes.
D3DXCOLOR SolPartikel::getCurrentColour() const {
    const D3DXCOLOR& f = m_colourCurve.getValue();
    return D3DXCOLOR(m_colour.r * f.r, m_colour.g * f.g, m_colour.b * f.b, m_colour.a * f.a);
}

D3DXVECTOR2 SolPartikel::getCurrentSize() const {
    const D3DXVECTOR2& f = m_scaleCurve.getValue();
    return D3DXVECTOR2(m_size.x * f.x, m_size.y * f.y);
}

void SolPartikel::addToRenderList(RenderContext&, RenderList& list) {
    list.add(this, m_sortKey);
}

void SolPartikel::render(RenderContext& context) {
    // The frame, size and colour taken at the last start or update: the
    // animation's current frame, the drawn size and colour times their curves.
    Texture2D* texture = m_frameTexture;
    if (!m_animation || !texture || !context.sprite)
        return;
    D3DXVECTOR2 size = m_drawSize;
    D3DXVECTOR2 position = m_position;
    // Pan and zoom are applied to local copies, so drawing does not change the particle.
    if (m_layer == 0) {
        position += context.pan;
        size *= context.zoom;
    } else {
        position += context.offset;
    }
    const SpriteTransform transform(position, size, m_rotation, m_rotationCentre,
                                    SPRITE_CENTRE_RELATIVE | SPRITE_POSITION_IS_CENTRE);
    // The tiled draw with the scale mode on both axes is one sprite: the whole
    // source stretched over the size and turned about the rotation centre,
    // drawn here directly, without the general tile layout.
    const RECT& source = m_frameSource;
    // An empty source rectangle would make the scale below divide by zero.
    const LONG sw = source.right - source.left, sh = source.bottom - source.top;
    if (sw <= 0 || sh <= 0)
        return;
    D3DXVECTOR2 centre, corner;
    transform.resolve(centre, corner);
    const float angle = m_rotation * kDegToRad;
    // A source 32 wide drawn at a width of 64 gets a horizontal scale of 2.
    const D3DXVECTOR2 scale(size.x / float(sw), size.y / float(sh));
    context.sprite->Draw(texture, &source, &scale, &centre, &angle, &corner, &m_drawColour);
}

// Uses the same transform as render does off layer 0, so the two must change together. On layer 0
// the result would need the context's pan and zoom, which are not passed in. When it returns
// false, out is left untouched.
bool SolPartikel::getScreenBounds(const D3DXVECTOR2& offset, FRECT& out) const {
    if (m_layer == 0 || !m_animation || !m_frameTexture || m_frameSource.right <= m_frameSource.left ||
        m_frameSource.bottom <= m_frameSource.top)
        return false;
    const SpriteTransform transform(m_position + offset, m_drawSize, m_rotation, m_rotationCentre,
                                    SPRITE_CENTRE_RELATIVE | SPRITE_POSITION_IS_CENTRE);
    out = transform.getBoundingRect();
    return true;
}

// Takes the size before the scale curve and does not treat the position as the centre, so it is
// not interchangeable with the transform in render.
SpriteTransform SolPartikel::getTransform() {
    return SpriteTransform(m_position, m_size, m_rotation, m_rotationCentre, SPRITE_CENTRE_RELATIVE);
}

} // namespace Solitaire
