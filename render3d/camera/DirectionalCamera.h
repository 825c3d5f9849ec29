#pragma once
// An orthographic camera at an eye point looking along a direction; a
// distance and a zoom size its box. The aspect plays no part.

#include "render3d/camera/Camera.h"

namespace Ostrel {

class DirectionalCamera : public Camera {
public:
    explicit DirectionalCamera(const std::wstring& name);
    DirectionalCamera(const DirectionalCamera& other);
    ~DirectionalCamera() override = default;

    void save(XMLNode& node) override;
    Camera* clone() const override;
    // A directional camera picks up its attach point only when a setter rebuilds it.
    void update(const double& dt) override;
    void calcProjection() override;
    void calcView() override;
    void setEyePosition(const D3DXVECTOR3& eye) override;

    // The camera looks along the opposite of this direction.
    void setLookAt(const D3DXVECTOR3& direction);
    void setUp(const D3DXVECTOR3& up);
    // Also ends the doubled far plane; the projection keeps its far plane until its next rebuild.
    void setDistance(const double& distance);
    // Rebuilds nothing.
    void setZoom(const double& zoom) { m_zoom = zoom; }

    const D3DXVECTOR3& getLookDirection() const { return m_lookDirection; }
    const D3DXVECTOR3& getEye() const { return m_eye; }
    double getDistance() const { return m_distance; }
    double getZoom() const { return m_zoom; }
    bool isFarDoubled() const { return m_farDoubled; }

private:
    void buildLocalView();

    D3DXVECTOR3 m_lookDirection{0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 m_eye{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_up{0.0f, 1.0f, 0.0f};
    double m_distance = 50.0;
    double m_zoom = 0.1;
    bool m_farDoubled = true;
};

} // namespace Ostrel
