/*
 * Paints a window's picture layers in one fixed order and makes the tint or the angle change over
 * time. The base drawer reads rotation, centre and colour from XML and does the painting; its
 * draw() uses whatever m_colour and m_rotation hold at that moment. The variants paint nothing
 * themselves: their update() writes a new value into one of those two fields, so update() has to
 * run between draws for movement to show. Two variants go straight from one random target to the
 * next, and two follow a curve through four sliding points. Targets alternate between a MIN range
 * and a MAX range.
 */
#include "gui/GUIWindowDrawer.h"

#include "core/data/XMLNode.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/VisualRandom.h"
#include "gui/GUIData.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"

#include <string>
#include <vector>

namespace Ostrel {

namespace {

// Fills a range of two colours from hexadecimal words. A missing or empty attribute leaves the
// range as the caller had it, which for the drawers below is the white set by the member
// initialisers.
void readColourRange(const XMLNode& node, const wchar_t* key, D3DXCOLOR (&range)[2]) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    const std::vector<std::wstring> w = guidata::words(a->getValue());
    // The first word fills both ends, so a single word gives a range of one fixed colour; a second
    // word then replaces the upper end only.
    if (!w.empty())
        range[0] = range[1] = guidata::colourFromArgb(uint32_t(XMLProperty(w[0]).asHex()));
    if (w.size() > 1)
        range[1] = guidata::colourFromArgb(uint32_t(XMLProperty(w[1]).asHex()));
}

// Mixes each channel, alpha included, without clamping: f = 0 gives a, f = 1 gives b. With a.r =
// 0.2, b.r = 0.6 and f = 0.25 the red is 0.2 + 0.4 * 0.25 = 0.3.
D3DXCOLOR lerpColour(const D3DXCOLOR& a, const D3DXCOLOR& b, float f) {
    return D3DXCOLOR(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f);
}

// One float, or two: a random value between them drawn once.
float readSpeed(const XMLNode& node, const wchar_t* key, float fallback) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return fallback;
    const std::vector<std::wstring> w = guidata::words(a->getValue());
    // An attribute that is present but holds no words means speed 0, not the fallback, so a curve
    // using it stands still at its second point.
    if (w.empty())
        return 0.0f;
    if (w.size() == 1)
        return guidata::wordToFloat(w[0]);
    return randomFloat(guidata::wordToFloat(w[0]), guidata::wordToFloat(w[1]));
}

// Packs the four colours into vectors so that all channels are interpolated in one call. The curve
// may leave the range of its points: channel values 0, 1, 1, 0 give 1.125 at t = 0.5, and nothing
// here clamps that.
D3DXCOLOR catmullColour(const D3DXCOLOR (&p)[4], float t) {
    D3DXVECTOR4 v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = D3DXVECTOR4(p[i].r, p[i].g, p[i].b, p[i].a);
    D3DXVECTOR4 out;
    D3DXVec4CatmullRom(&out, &v[0], &v[1], &v[2], &v[3], t);
    return D3DXCOLOR(out.x, out.y, out.z, out.w);
}

void drawTexture(BaseSprite& sprite, Texture2D* texture, const RECT* source, const SpriteTransform& placement,
                 const SpriteDrawMode (&mode)[2], const D3DXCOLOR& colour) {
    sprite.DrawTiled(texture, source, &placement, mode[0], mode[1], guiColour(colour));
}

void drawAnimation(BaseSprite& sprite, Texture2DAnimation* animation, const SpriteTransform& placement,
                   const SpriteDrawMode (&mode)[2], const D3DXCOLOR& colour) {
    animation->drawTiled(sprite, placement, mode[0], mode[1], guiColour(colour));
}

} // namespace

// The scalar form of the curve, used for angles. p0 and p3 only shape the slope at the two ends.
// For 0, 10, 20, 30 at t = 0.5 the square and cube terms cancel, leaving 0.5 * (20 + 10) = 15.
float catmullRom(float p0, float p1, float p2, float p3, float t) {
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t * t * t);
}

// ---------------------------------------------------------------------------
// Base drawer

GUIWindowDrawer::GUIWindowDrawer(const XMLNode& node) {
    guidata::readFloat(node, L"ROTATION", m_rotation);
    // The centre takes one to four numbers: one for both axes, two for x and y, a third as the
    // size for both axes, or a third and fourth as width and height. "32 16 64 32" gives (0.5,
    // 0.5), while "32 16 64" gives (0.5, 0.25). Further words are ignored.
    if (const XMLAttribute* a = node.findAttribute(L"ROT_CENTER_REL")) {
        const std::vector<std::wstring> w = guidata::words(a->getValue());
        std::vector<float> v;
        for (size_t i = 0; i < w.size() && i < 4; ++i)
            v.push_back(guidata::wordToFloat(w[i]));
        if (!v.empty()) {
            float x = v[0], y = v[0];
            if (v.size() > 1)
                y = v[1];
            // Pixel centres given with the size they refer to; a size of 0 divides nothing.
            if (v.size() > 2 && v[2] != 0.0f) {
                x /= v[2];
                // With a fourth number present, y is left for the height below; dividing here as
                // well would scale it twice.
                if (v.size() < 4)
                    y /= v[2];
            }
            if (v.size() > 3 && v[3] != 0.0f)
                y /= v[3];
            m_rotationCentre = D3DXVECTOR2(x, y);
        }
    }
    guidata::readColour(node, L"COLOR", m_colour);
}

// The comparison is exact and case-sensitive, so a missing or unknown type falls through to the
// still base drawer instead of failing. The result is a new object, and the caller takes charge of
// deleting it.
GUIWindowDrawer* GUIWindowDrawer::create(const XMLNode& node) {
    std::wstring type;
    guidata::readText(node, L"TYPE", type);
    if (type == L"ROTATION")
        return new GUIWindowDrawerRotation(node);
    if (type == L"ROTATION_CATMULL")
        return new GUIWindowDrawerRotationCatmull(node);
    if (type == L"COLOR")
        return new GUIWindowDrawerColor(node);
    if (type == L"COLOR_CATMULL")
        return new GUIWindowDrawerColorCatmull(node);
    return new GUIWindowDrawer(node);
}

// Each subclass needs its own override: this one would copy just the base part and yield a drawer
// that no longer moves.
GUIWindowDrawer* GUIWindowDrawer::clone() const {
    return new GUIWindowDrawer(*this);
}

// Draws the layers in order: foreground, the state picture (disabled, or normal with mark),
// background. Within a layer an animation is preferred to a still texture, except that a disabled
// window tries its disable texture first. Without a sprite renderer nothing is drawn.
void GUIWindowDrawer::draw(GUIWindow& window, const FRECT& rect) {
    BaseSprite* sprite = guiSpriteRenderer();
    if (!sprite)
        return;
    DrawOptions& d = window.getDrawOptions();
    const float alpha = float(window.getEffectiveAlpha());
    const D3DXCOLOR drawer = getColor();
    // The drawer's tint and the window's modulation colour multiply channel by channel, and the
    // window's effective alpha scales the alpha alone.
    const D3DXCOLOR c(drawer.r * d.m_modulateColor.r, drawer.g * d.m_modulateColor.g,
                      drawer.b * d.m_modulateColor.b, drawer.a * d.m_modulateColor.a * alpha);
    // One placement serves all the layers, so they turn together about the same centre.
    const SpriteTransform placement(rect, m_rotation, m_rotationCentre, SPRITE_CENTRE_RELATIVE);
    const RECT* normalSource = d.m_useNormalSource ? &d.m_normalSource : nullptr;

    // Foreground first, under everything else.
    if (d.m_aniForeground)
        drawAnimation(*sprite, d.m_aniForeground, placement, d.m_backDrawType, c);
    else if (d.m_texForeground)
        drawTexture(*sprite, d.m_texForeground, d.m_useForeSource ? &d.m_foreSource : nullptr, placement,
                    d.m_foreDrawType, c);

    // A window counts as disabled if it or an ancestor is. It then ignores hover, and without a
    // disable texture it falls back to its normal picture.
    if (!window.isEnabledInChain()) {
        if (d.m_texDisable)
            drawTexture(*sprite, d.m_texDisable, normalSource, placement, d.m_drawType, c);
        else if (d.m_aniNormal)
            drawAnimation(*sprite, d.m_aniNormal, placement, d.m_drawType, c);
        else if (d.m_texNormal)
            drawTexture(*sprite, d.m_texNormal, normalSource, placement, d.m_drawType, c);
    } else {
        GUIWindow* parent = window.getParent();
        // A child that activates its parent passes setHover() on to it, so the parent's blend is
        // the one that moves; reading it here makes the child light up with the parent.
        const double h = window.getOptions().m_activateParent && parent ? parent->getInputTimes().m_hoverBlend
                                                                         : window.getInputTimes().m_hoverBlend;
        D3DXCOLOR normal = c;
        // With cross-blending the normal picture fades out as the mark fades in: for c.a = 0.8 and
        // h = 0.25 the alphas are 0.6 and 0.2. Without it the normal picture keeps 0.8 and the
        // mark is laid over it.
        if (d.m_crossBlend)
            normal.a = c.a * float(1.0 - h);
        if (normal.a != 0.0f) {
            if (d.m_aniNormal)
                drawAnimation(*sprite, d.m_aniNormal, placement, d.m_drawType, normal);
            else if (d.m_texNormal)
                drawTexture(*sprite, d.m_texNormal, normalSource, placement, d.m_drawType, normal);
        }
        D3DXCOLOR mark = c;
        mark.a = c.a * float(h);
        // At h = 0 the mark would be fully transparent, so its draw call is skipped.
        if (mark.a != 0.0f) {
            if (d.m_aniMark)
                drawAnimation(*sprite, d.m_aniMark, placement, d.m_drawType, mark);
            else if (d.m_texMark)
                drawTexture(*sprite, d.m_texMark, normalSource, placement, d.m_drawType, mark);
        }
    }

    // Background last, over the other layers.
    if (d.m_aniBackground)
        drawAnimation(*sprite, d.m_aniBackground, placement, d.m_backDrawType, c);
    else if (d.m_texBackground)
        drawTexture(*sprite, d.m_texBackground, d.m_useBackSource ? &d.m_backSource : nullptr, placement,
                    d.m_backDrawType, c);
}

// Draws the shape texture in place of the layers, or the ordinary layers when there is none. The
// shape takes the modulation colour and the effective alpha but not the drawer's own tint, so a
// wandering colour does not affect it.
void GUIWindowDrawer::drawShape(GUIWindow& window, const FRECT& rect) {
    DrawOptions& d = window.getDrawOptions();
    if (!d.m_texShape) {
        draw(window, rect);
        return;
    }
    BaseSprite* sprite = guiSpriteRenderer();
    if (!sprite)
        return;
    const SpriteTransform placement(rect, m_rotation, m_rotationCentre, SPRITE_CENTRE_RELATIVE);
    D3DXCOLOR colour = d.m_modulateColor;
    colour.a = colour.a * float(window.getEffectiveAlpha());
    drawTexture(*sprite, d.m_texShape, nullptr, placement, d.m_shapeDrawType, colour);
}

// ---------------------------------------------------------------------------
// Wandering colour

GUIWindowDrawerColor::GUIWindowDrawerColor(const XMLNode& node) : GUIWindowDrawer(node) {
    readColourRange(node, L"COLOR_MIN", m_min);
    readColourRange(node, L"COLOR_MAX", m_max);
    float speed = 1.0f;
    guidata::readFloat(node, L"SPEED", speed);
    // This assignment replaces the whole interpolation, so speed and the active flag must be set
    // after it. It starts from the colour the base constructor has read.
    m_interpolation = Interpolation<D3DXCOLOR, float>(m_colour);
    m_interpolation.m_progress = 1.0f;
    m_interpolation.m_active = true;
    m_interpolation.m_speed = speed;
    pickNextTarget();
}

// The copy starts at the original's present colour but draws its own random target, so clones of
// one drawer drift apart. The turn flag is copied before the pick: if the original is heading for
// a MAX colour, the copy heads for a MIN colour.
GUIWindowDrawerColor::GUIWindowDrawerColor(const GUIWindowDrawerColor& o)
    : GUIWindowDrawer(o), m_interpolation(o.m_interpolation), m_nextFromMin(o.m_nextFromMin) {
    for (int i = 0; i < 2; ++i) {
        m_min[i] = o.m_min[i];
        m_max[i] = o.m_max[i];
    }
    pickNextTarget();
}

GUIWindowDrawer* GUIWindowDrawerColor::clone() const {
    return new GUIWindowDrawerColor(*this);
}

// Starts a new leg at the current value, so the colour does not jump, and flips the flag so that
// the next leg goes to the other range. The flag starts out false, so the first leg goes to the
// MAX range.
void GUIWindowDrawerColor::pickNextTarget() {
    const float f = randomFloat(0.0f, 1.0f);
    const D3DXCOLOR target = m_nextFromMin ? lerpColour(m_min[0], m_min[1], f) : lerpColour(m_max[0], m_max[1], f);
    m_interpolation.m_start = m_interpolation.m_value;
    m_interpolation.m_end = target;
    m_interpolation.m_progress = 0.0f;
    m_nextFromMin = !m_nextFromMin;
}

void GUIWindowDrawerColor::update(const float& dt) {
    m_interpolation.update(dt);
    // A finished leg is replaced at once, and m_value is left alone by the pick, so this step
    // still shows the value reached.
    if (m_interpolation.m_progress >= 1.0f)
        pickNextTarget();
    m_colour = m_interpolation.m_value;
}

// ---------------------------------------------------------------------------
// Wandering rotation

GUIWindowDrawerRotation::GUIWindowDrawerRotation(const XMLNode& node) : GUIWindowDrawer(node) {
    guidata::readRange(node, L"ROTATION_MIN", m_min[0], m_min[1]);
    guidata::readRange(node, L"ROTATION_MAX", m_max[0], m_max[1]);
    float speed = 1.0f;
    guidata::readFloat(node, L"ROTATION_SPEED", speed);
    m_interpolation = Interpolation<float, float>(m_rotation);
    m_interpolation.m_progress = 1.0f;
    m_interpolation.m_active = true;
    m_interpolation.m_speed = speed;
    pickNextTarget();
}

// As with the colour variant, the copy keeps the current angle and turn flag but sets off for a
// random target of its own.
GUIWindowDrawerRotation::GUIWindowDrawerRotation(const GUIWindowDrawerRotation& o)
    : GUIWindowDrawer(o), m_interpolation(o.m_interpolation), m_nextFromMax(o.m_nextFromMax) {
    for (int i = 0; i < 2; ++i) {
        m_min[i] = o.m_min[i];
        m_max[i] = o.m_max[i];
    }
    pickNextTarget();
}

GUIWindowDrawer* GUIWindowDrawerRotation::clone() const {
    return new GUIWindowDrawerRotation(*this);
}

// Works like the colour version with the turns reversed: the flag starts out false, so the first
// target comes from the MIN range. With equal bounds in each range it swings between two fixed
// angles.
void GUIWindowDrawerRotation::pickNextTarget() {
    const float target = m_nextFromMax ? randomFloat(m_max[0], m_max[1]) : randomFloat(m_min[0], m_min[1]);
    m_interpolation.m_start = m_interpolation.m_value;
    m_interpolation.m_end = target;
    m_interpolation.m_progress = 0.0f;
    m_nextFromMax = !m_nextFromMax;
}

void GUIWindowDrawerRotation::update(const float& dt) {
    m_interpolation.update(dt);
    if (m_interpolation.m_progress >= 1.0f)
        pickNextTarget();
    m_rotation = m_interpolation.m_value;
}

// ---------------------------------------------------------------------------
// Catmull-Rom colour

GUIWindowDrawerColorCatmull::GUIWindowDrawerColorCatmull(const XMLNode& node) : GUIWindowDrawer(node) {
    readColourRange(node, L"COLOR_MIN", m_min);
    readColourRange(node, L"COLOR_MAX", m_max);
    m_speed = readSpeed(node, L"SPEED", 1.0f);
    // The curve is evaluated between m_points[1] and m_points[2]; the starting colour in
    // m_points[0] only bends its beginning. The other three points come from MAX, MIN and MAX in
    // turn.
    m_points[0] = m_colour;
    for (int i = 1; i < 4; ++i)
        m_points[i] = pickNextPoint();
}

GUIWindowDrawer* GUIWindowDrawerColorCatmull::clone() const {
    return new GUIWindowDrawerColorCatmull(*this);
}

// Returns a random colour from the range whose turn it is and flips the turn, so neighbouring
// picked points come from opposite ranges.
D3DXCOLOR GUIWindowDrawerColorCatmull::pickNextPoint() {
    const float f = randomFloat(0.0f, 1.0f);
    const D3DXCOLOR p = m_nextFromMin ? lerpColour(m_min[0], m_min[1], f) : lerpColour(m_max[0], m_max[1], f);
    m_nextFromMin = !m_nextFromMin;
    return p;
}

void GUIWindowDrawerColorCatmull::update(const float& dt) {
    m_t += m_speed * dt;
    // The curve ends at m_points[2], which becomes m_points[1] after the shift, so restarting at t
    // = 0 continues from the same colour. Time beyond 1 is dropped: 0.95 plus a step of 0.1
    // restarts at 0, and even a long step shifts by one point.
    if (m_t >= 1.0f) {
        m_points[0] = m_points[1];
        m_points[1] = m_points[2];
        m_points[2] = m_points[3];
        m_points[3] = pickNextPoint();
        m_t = 0.0f;
    }
    m_colour = catmullColour(m_points, m_t);
}

// ---------------------------------------------------------------------------
// Catmull-Rom rotation

GUIWindowDrawerRotationCatmull::GUIWindowDrawerRotationCatmull(const XMLNode& node) : GUIWindowDrawer(node) {
    guidata::readRange(node, L"ROTATION_MIN", m_min[0], m_min[1]);
    guidata::readRange(node, L"ROTATION_MAX", m_max[0], m_max[1]);
    // The speed is drawn once per drawer when two values are given. A clone copies it together
    // with the points and the progress, and parts from the original when new random points are
    // picked.
    m_speed = readSpeed(node, L"ROTATION_SPEED", 1.0f);
    m_points[0] = m_rotation;
    for (int i = 1; i < 4; ++i)
        m_points[i] = pickNextPoint();
}

GUIWindowDrawer* GUIWindowDrawerRotationCatmull::clone() const {
    return new GUIWindowDrawerRotationCatmull(*this);
}

float GUIWindowDrawerRotationCatmull::pickNextPoint() {
    const float p = m_nextFromMax ? randomFloat(m_max[0], m_max[1]) : randomFloat(m_min[0], m_min[1]);
    m_nextFromMax = !m_nextFromMax;
    return p;
}

// Slides the four points as the colour curve does, so the angle stays continuous from one segment
// to the next. Angles are plain numbers with no wrap at 360: going from 350 to 10 turns back
// through 180.
void GUIWindowDrawerRotationCatmull::update(const float& dt) {
    m_t += m_speed * dt;
    if (m_t >= 1.0f) {
        m_points[0] = m_points[1];
        m_points[1] = m_points[2];
        m_points[2] = m_points[3];
        m_points[3] = pickNextPoint();
        m_t = 0.0f;
    }
    m_rotation = catmullRom(m_points[0], m_points[1], m_points[2], m_points[3], m_t);
}

} // namespace Ostrel
