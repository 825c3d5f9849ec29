#pragma once
// A perspective camera from an eye point toward a target, with an up vector.
// An attach point moves its target, not its view; keys can move the eye, the
// target or both.

#include "render3d/camera/Camera.h"

namespace Ostrel {

class LookAtCamera : public Camera {
public:
    explicit LookAtCamera(const std::wstring& name);
    LookAtCamera(const LookAtCamera& other);
    ~LookAtCamera() override = default;

    void save(XMLNode& node) override;
    Camera* clone() const override;
    // Attachment, focal smoothing, then key movement.
    void update(const double& dt) override;
    void calcView() override;
    void setEyePosition(const D3DXVECTOR3& eye) override;
    D3DXVECTOR3& getLookAt(D3DXVECTOR3& out) const override;
    D3DXVECTOR3& getEyePosition(D3DXVECTOR3& out) const override;
    D3DXVECTOR3& getUp(D3DXVECTOR3& out) const override;
    float calcFocalDistance() override;

    void setLookAt(const D3DXVECTOR3& target);
    void setUp(const D3DXVECTOR3& up);
    const D3DXVECTOR3& getTarget() const { return m_target; }
    const D3DXVECTOR3& getEye() const { return m_eye; }
    const D3DXVECTOR3& getUpVector() const { return m_up; }

    // Crops this light camera's projection to what the viewer can see.
    void fitToCamera(Camera& viewer);

private:
    void moveByKeys(const double& dt);

    D3DXVECTOR3 m_target{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_eye{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 m_up{0.0f, 1.0f, 0.0f};
};

} // namespace Ostrel
