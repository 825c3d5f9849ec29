#pragma once
// A window's drawer holds its rotation, rotation centre and tint and draws
// its layers; the variants make the colour or the rotation wander between
// random values (linearly or along a Catmull-Rom curve).

#include "core/FRect.h"
#include "core/Interpolation.h"
#include "platform/math/D3DXMath.h"

namespace Ostrel {

class GUIWindow;
class XMLNode;

class GUIWindowDrawer {
public:
    float m_rotation = 0.0f;                // degrees
    D3DXVECTOR2 m_rotationCentre{0.5f, 0.5f}; // fractions of the window's size
    D3DXCOLOR m_colour{1.0f, 1.0f, 1.0f, 1.0f};

    GUIWindowDrawer() = default;
    explicit GUIWindowDrawer(const XMLNode& node);
    GUIWindowDrawer(const GUIWindowDrawer&) = default;
    GUIWindowDrawer& operator=(const GUIWindowDrawer&) = delete;
    virtual ~GUIWindowDrawer() = default;

    // By the attribute TYPE: ROTATION, ROTATION_CATMULL, COLOR, COLOR_CATMULL, else the base drawer.
    static GUIWindowDrawer* create(const XMLNode& node);

    virtual GUIWindowDrawer* clone() const;
    virtual void draw(GUIWindow& window, const FRECT& rect);
    virtual void drawShape(GUIWindow& window, const FRECT& rect);
    virtual void update(const float& dt) { (void)dt; }
    virtual D3DXCOLOR getColor() const { return m_colour; }
};

class GUIWindowDrawerColor : public GUIWindowDrawer {
public:
    explicit GUIWindowDrawerColor(const XMLNode& node);
    GUIWindowDrawerColor(const GUIWindowDrawerColor& other);
    GUIWindowDrawer* clone() const override;
    void update(const float& dt) override;
    void pickNextTarget();

    D3DXCOLOR m_min[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    D3DXCOLOR m_max[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    Interpolation<D3DXCOLOR, float> m_interpolation;
    bool m_nextFromMin = false;
};

class GUIWindowDrawerRotation : public GUIWindowDrawer {
public:
    explicit GUIWindowDrawerRotation(const XMLNode& node);
    GUIWindowDrawerRotation(const GUIWindowDrawerRotation& other);
    GUIWindowDrawer* clone() const override;
    void update(const float& dt) override;
    void pickNextTarget();

    float m_min[2] = {0.0f, 0.0f};
    float m_max[2] = {0.0f, 0.0f};
    Interpolation<float, float> m_interpolation;
    bool m_nextFromMax = false;
};

class GUIWindowDrawerColorCatmull : public GUIWindowDrawer {
public:
    explicit GUIWindowDrawerColorCatmull(const XMLNode& node);
    GUIWindowDrawerColorCatmull(const GUIWindowDrawerColorCatmull&) = default;
    GUIWindowDrawer* clone() const override;
    void update(const float& dt) override;
    D3DXCOLOR pickNextPoint();

    D3DXCOLOR m_min[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    D3DXCOLOR m_max[2] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    bool m_nextFromMin = false;
    D3DXCOLOR m_points[4];
    float m_t = 0.0f;
    float m_speed = 1.0f;
};

class GUIWindowDrawerRotationCatmull : public GUIWindowDrawer {
public:
    explicit GUIWindowDrawerRotationCatmull(const XMLNode& node);
    GUIWindowDrawerRotationCatmull(const GUIWindowDrawerRotationCatmull&) = default;
    GUIWindowDrawer* clone() const override;
    void update(const float& dt) override;
    float pickNextPoint();

    float m_min[2] = {0.0f, 0.0f};
    float m_max[2] = {0.0f, 0.0f};
    bool m_nextFromMax = false;
    float m_points[4] = {0, 0, 0, 0};
    float m_t = 0.0f;
    float m_speed = 1.0f;
};

// Catmull-Rom of one value: P1 at t = 0, P2 at t = 1.
float catmullRom(float p0, float p1, float p2, float p3, float t);

} // namespace Ostrel
