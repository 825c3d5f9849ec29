#pragma once
// A mover adds a wandering offset to a window's rectangle: it swings between
// random targets around the window's home position, measured in pixels and
// in fractions of the parent's size; the Catmull-Rom variant on a smooth curve.

#include "core/FRect.h"
#include "core/Interpolation.h"
#include "platform/math/D3DXMath.h"

namespace Ostrel {

class XMLNode;

class GUIWindowMover {
public:
    // x, y in pixels; z, w as fractions of the reference width and height.
    Interpolation<D3DXVECTOR4, float> m_offset;
    float m_angle = 0.0f; // degrees; 0 points down the screen
    float m_distance[2] = {0.0f, 0.0f};
    float m_distanceRel[2] = {0.0f, 0.0f};
    float m_turn[2] = {135.0f, 225.0f};
    float m_startAngle[2] = {1.0f, 1.0f};
    float m_timeFactor[2] = {1.0f, 1.0f};

    explicit GUIWindowMover(const XMLNode& node);
    GUIWindowMover& operator=(const GUIWindowMover&) = delete;
    virtual ~GUIWindowMover() = default;

    // TYPE "CATMULL" gives the curved variant.
    static GUIWindowMover* create(const XMLNode& node);

    virtual GUIWindowMover* clone() const;
    // Moves the rectangle by the present offset; the reference is the parent's rectangle.
    virtual void apply(FRECT& rect, const FRECT& reference) const;
    virtual void update(const float& dt);

    D3DXVECTOR4 pickNextOffset() const;

protected:
    // The copy wanders on its own: new angle, speed and target.
    GUIWindowMover(const GUIWindowMover& other);
    static void applyOffset(const D3DXVECTOR4& o, FRECT& rect, const FRECT& reference);
};

class GUIWindowMoverCatmull : public GUIWindowMover {
public:
    explicit GUIWindowMoverCatmull(const XMLNode& node);
    GUIWindowMover* clone() const override;
    void apply(FRECT& rect, const FRECT& reference) const override;
    void update(const float& dt) override;

    D3DXVECTOR4 m_points[4];
    float m_t = 0.0f;
    float m_speed = 1.0f;

protected:
    GUIWindowMoverCatmull(const GUIWindowMoverCatmull& other);
};

} // namespace Ostrel
