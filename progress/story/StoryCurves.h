#pragma once
// The position and colour keys of story elements. A plain key is a fixed
// rectangle (fractions of the parent) or a fixed colour; a wobbling key
// ("TYPE" "CATMULL") drifts around its base value along a uniform Catmull-Rom
// spline through points drawn from the shared visual random generator. The
// draws come in a fixed order, so a run repeats its wobble.

#include "platform/math/D3DXMath.h"

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

// 0.5 (2 p1 + (p2 - p0) s + (2 p0 - 5 p1 + 4 p2 - p3) s^2 + (3 p1 - p0 - 3 p2 + p3) s^3), unclamped.
D3DXVECTOR4 storyCatmullRom(const D3DXVECTOR4& p0, const D3DXVECTOR4& p1, const D3DXVECTOR4& p2,
                            const D3DXVECTOR4& p3, float s);

// The wobble offset for an angle in degrees and a distance: (0, d) turned
// about Z, as (x, y, x, y) so the rectangle moves without changing size.
D3DXVECTOR4 storyWobbleOffset(float angleDegrees, float distance);

class StoryPosition {
public:
    StoryPosition() = default;
    // A "POSITION" entry: "L", "T", "LC", "TC", "R", "B", then "W" and "H".
    explicit StoryPosition(const Ostrel::XMLNode& node);
    virtual ~StoryPosition() = default;

    virtual StoryPosition* clone() const;
    virtual D3DXVECTOR4& getValue(D3DXVECTOR4& out) const;
    virtual void update(const float& dt);
    virtual bool isConstant() const { return true; }

    // Left, top, right, bottom.
    const D3DXVECTOR4& getRect() const { return m_rect; }

protected:
    D3DXVECTOR4 m_rect{0.0f, 0.0f, 0.0f, 0.0f};
};

class StoryPositionCatmull : public StoryPosition {
public:
    // Reads the base rectangle and the ranges, then draws the start angle,
    // four control points and the speed.
    explicit StoryPositionCatmull(const Ostrel::XMLNode& node);
    StoryPositionCatmull(const StoryPositionCatmull&) = default;

    StoryPosition* clone() const override;
    D3DXVECTOR4& getValue(D3DXVECTOR4& out) const override;
    // Past the end of a segment the phase restarts at 0 (the excess is
    // dropped) and one new point is drawn.
    void update(const float& dt) override;
    bool isConstant() const override { return false; }

    float getAngle() const { return m_angle; }
    float getPhase() const { return m_phase; }
    float getSpeed() const { return m_speed; }
    const D3DXVECTOR4& getPoint(int i) const { return m_points[i]; }

private:
    D3DXVECTOR4 nextPoint();

    float m_angle = 0.0f;
    float m_distance[2] = {0.0f, 0.0f};
    float m_angleStep[2] = {135.0f, 225.0f};
    float m_startAngle[2] = {1.0f, 1.0f};
    float m_speedRange[2] = {1.0f, 1.0f};
    D3DXVECTOR4 m_points[4];
    float m_phase = 0.0f;
    float m_speed = 1.0f;
};

class StoryColor {
public:
    StoryColor() = default;
    // A "COLOR" entry: "COLOR", hexadecimal ARGB.
    explicit StoryColor(const Ostrel::XMLNode& node);
    virtual ~StoryColor() = default;

    virtual StoryColor* clone() const;
    virtual D3DXCOLOR& getValue(D3DXCOLOR& out) const;
    virtual void update(const float& dt);
    virtual bool isConstant() const { return true; }

    const D3DXCOLOR& getColor() const { return m_color; }

protected:
    D3DXCOLOR m_color{1.0f, 1.0f, 1.0f, 1.0f};
};

class StoryColorCatmull : public StoryColor {
public:
    explicit StoryColorCatmull(const Ostrel::XMLNode& node);
    StoryColorCatmull(const StoryColorCatmull&) = default;

    StoryColor* clone() const override;
    D3DXCOLOR& getValue(D3DXCOLOR& out) const override;
    void update(const float& dt) override;
    bool isConstant() const override { return false; }

    // A colour on the line of the range the toggle names (set: low, clear:
    // high), one draw for all channels; flips the toggle.
    D3DXCOLOR nextColor();

    float getPhase() const { return m_phase; }
    float getSpeed() const { return m_speed; }
    bool getToggle() const { return m_pickLow; }
    const D3DXCOLOR& getControl(int i) const { return m_controls[i]; }

private:
    D3DXCOLOR m_low[2] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    D3DXCOLOR m_high[2] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    bool m_pickLow = false;
    D3DXCOLOR m_controls[4];
    float m_phase = 0.0f;
    float m_speed = 1.0f;
    bool m_modulate = false;
};

} // namespace Solitaire
