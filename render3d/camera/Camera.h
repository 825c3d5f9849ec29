#pragma once
// The abstract camera of the 3D pipeline: projection, view and the matrices
// derived from them, six world-space frustum planes for culling, focal data
// for depth of field, a key table for key-driven movement, and an attachment
// to one attach point or to a world object whose camera attach points it can
// cycle through. Every change funnels into updateMatrices, which rebuilds only
// what is dirty and then tells its listeners.

#include "core/BoundingVolumes.h"
#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"
#include "render3d/camera/FocalData.h"

#include <cstdint>
#include <string>

namespace Ostrel {

class AttachPoint;
class AttachPointOwner;
class D3DInterface;
class DirectInputInterface;
class XMLNode;

class Camera : public NamedObject {
public:
    // Slots of the key table.
    enum MoveKey : uint32_t {
        KEY_FORWARD = 0,
        KEY_BACKWARD,
        KEY_LEFT,
        KEY_RIGHT,
        KEY_UP,
        KEY_DOWN,
        KEY_ROT_X_P,
        KEY_ROT_X_M,
        KEY_ROT_Y_M,
        KEY_ROT_Y_P,
        KEY_ROT_Z_M,
        KEY_ROT_Z_P,
        KEY_COUNT
    };

    // A field of view that holds at a reference aspect, or at every aspect.
    struct FovSetting {
        double fov = 90.0;
        double referenceAspect = 1.0;
        bool absolute = true;
    };

    explicit Camera(const std::wstring& name);
    // A copy starts unattached, with empty signals: it is not told when the
    // original's attach point or object dies, and the original's listeners
    // have not asked to hear it. It keeps the last composed view.
    Camera(const Camera& other);
    Camera& operator=(const Camera&) = delete;
    ~Camera() override;

    // Writes the camera keys; the kinds add theirs.
    void save(XMLNode& node) override;
    virtual Camera* clone() const = 0;
    virtual void update(const double& dt);
    virtual void calcProjection();
    virtual void calcView();
    // Projection, view and world on the device.
    virtual void applyTransforms();
    virtual D3DXVECTOR3& getPosition(D3DXVECTOR3& out) const;
    virtual D3DXMATRIX& getViewRotation(D3DXMATRIX& out) const;
    virtual void setEyePosition(const D3DXVECTOR3& eye) = 0;
    virtual D3DXVECTOR3& getLookAt(D3DXVECTOR3& out) const;
    virtual D3DXVECTOR3& getEyePosition(D3DXVECTOR3& out) const;
    virtual D3DXVECTOR3& getUp(D3DXVECTOR3& out) const;
    virtual void setAttachObject(AttachPointOwner* object);
    virtual AttachPoint* attachNext();
    virtual AttachPoint* attachPrevious();
    virtual void setAttachPoint(AttachPoint* point);
    virtual bool calculatesFocalDistance() const;
    virtual bool calculatesFocalLength() const;
    virtual float getFocalDistance();
    virtual float getFocalLength();
    // Measures into the target and answers the smoothed distance as it was.
    virtual float calcFocalDistance();
    virtual void updateMatrices();

    const D3DXMATRIX& getProjectionMatrix() const { return m_projection; }
    const D3DXMATRIX& getInverseProjectionMatrix() const { return m_inverseProjection; }
    const D3DXMATRIX& getViewMatrix() const { return m_view; }
    const D3DXMATRIX& getInverseViewMatrix() const { return m_inverseView; }
    const D3DXMATRIX& getViewProjectionMatrix() const { return m_viewProjection; }
    const D3DXMATRIX& getInverseViewProjectionMatrix() const { return m_inverseViewProjection; }
    const D3DXMATRIX& getLocalViewMatrix() const { return m_localView; }
    const D3DXMATRIX& getWorldMatrix() const { return m_world; }
    void getNearFar(double& zNear, double& zFar) const;
    // 0 left, 1 right, 2 top, 3 bottom, 4 near, 5 far; normals point inside.
    void getFrustumPlane(float out[4], const int& index) const;
    const D3DXPLANE& getFrustumPlane(int index) const { return m_frustumPlanes[index]; }

    // 0 outside, 1 crossing a plane, 2 inside all six. A corner on a plane is inside.
    uint32_t testBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const;
    uint32_t isBoxVisible(const BoundingBox& box) const { return testBox(box.m_min, box.m_max); }
    // A sphere touching a plane from outside is outside.
    bool isSphereVisible(const D3DXVECTOR3& centre, const double& radius) const;

    void setAspectRatio(float aspect);
    // Holds at the current aspect and scales with later aspect changes.
    void setFov(const double& fov);
    // Absolute when the reference aspect is 0 or less.
    void setFov(const double& fov, const double& referenceAspect);
    void setNearFar(const double& zNear, const double& zFar);
    // Mirrors the camera's own view at a plane.
    void reflect(const D3DXPLANE& plane);
    void moveEyeTo(const D3DXVECTOR3& eye) { setEyePosition(eye); }

    float getAspect() const { return m_aspect; }
    bool isAspectFromScreen() const { return m_aspectFromScreen; }
    // In degrees: fov at every aspect when absolute, else scaled by aspect / reference.
    double getEffectiveFov() const;
    const FovSetting& getFovSetting() const { return m_fov; }
    void setFovExtrema(const FovSetting& lower, const FovSetting& upper);

    AttachPoint* getAttachPoint() const { return m_attachPoint; }
    AttachPointOwner* getAttachObject() const { return m_attachObject; }
    uint32_t getAttachIndex() const { return m_attachIndex; }

    // Key movement: scan code 0 is no key, and such a slot never moves anything.
    void setMoveKey(MoveKey slot, uint8_t scanCode, float speed);
    uint8_t getMoveKey(MoveKey slot) const { return m_moveKeys[slot]; }
    float getMoveSpeed(MoveKey slot) const { return m_moveSpeeds[slot]; }
    void setKeysDisabled(bool disabled) { m_keysDisabled = disabled; }
    bool areKeysDisabled() const { return m_keysDisabled; }

    void setUserId(uint32_t id) { m_userId = id; }
    uint32_t getUserId() const { return m_userId; }
    void setUserString(const std::wstring& text) { m_userString = text; }
    const std::wstring& getUserString() const { return m_userString; }

    // Focal settings (FOCAL_PARAMS).
    struct FocalSettings {
        uint32_t samples = 4;
        uint32_t rings = 1;
        float angle = 10.0f; // degrees of the effective field of view
        float changeSpeed = 4.0f;
        float lengthMin = 0.0f;
        float lengthMax = 1.0f;
        bool calcLength = false;
        bool calcDistance = false;
        uint32_t calcType = FDCT_NONE;
    };
    void setFocalSettings(const FocalSettings& settings) { m_focal = settings; }
    const FocalSettings& getFocalSettings() const { return m_focal; }
    void setFocalLengthFromDistance(bool on) { m_focalLengthFromDistance = on; }
    float getSmoothedFocalDistance() const { return m_focalDistance; }
    float getFocalTarget() const { return m_focalTarget; }
    uint32_t getFocalHits() const { return m_focalHits; }

    // Slots.
    void onAfterReset();
    void onBeforeReset() {}
    void onAttachedObjectDestroyed(NamedObject* object);

    sigslot::signal1<Camera&> sigProjectionChanged;
    sigslot::signal1<Camera&> sigViewChanged;
    sigslot::signal1<Camera&> sigMatricesChanged;

protected:
    // The base perspective projection (also what the constructor builds).
    void buildPerspective();
    // Smoothing of the focal distance toward its target.
    void smoothFocalDistance(const double& dt);
    // The key of the table as DirectInput reports it, unless keys are off or the slot is empty.
    bool isMoveKeyDown(MoveKey slot) const;
    bool isKeyDown(uint8_t scanCode) const;
    // Writes the base keys without the kind's.
    void saveBase(XMLNode& node);
    // A child with float attributes X, Y and Z.
    static XMLNode* vectorNode(const wchar_t* name, const D3DXVECTOR3& v);

    bool m_projectionDirty = true;
    bool m_viewDirty = true;
    D3DInterface* m_device;
    double m_zNear = 0.1;
    double m_zFar = 100.0;
    FovSetting m_fov;
    FovSetting m_fovExtrema[2];
    D3DXMATRIX m_projection;
    D3DXMATRIX m_inverseProjection;
    D3DXMATRIX m_view;
    D3DXMATRIX m_localView;
    D3DXMATRIX m_inverseView;
    D3DXMATRIX m_viewProjection;
    D3DXMATRIX m_inverseViewProjection;
    D3DXMATRIX m_world;
    D3DXPLANE m_frustumPlanes[6];
    AttachPoint* m_attachPoint = nullptr;
    float m_aspect = 1.0f;
    bool m_aspectFromScreen = true;
    bool m_useAttachPointTransform = true;
    DirectInputInterface* m_input;
    uint8_t m_moveKeys[KEY_COUNT] = {};
    float m_moveSpeeds[KEY_COUNT] = {};
    bool m_keysDisabled = false;
    AttachPointOwner* m_attachObject = nullptr;
    // The followed object as a named object, kept apart: its destruction
    // signal comes when its derived parts are already gone.
    NamedObject* m_attachObjectNamed = nullptr;
    uint32_t m_attachIndex = 0xFFFFFFFFu;
    float m_focalDistance = 0.0f;
    float m_focalTarget = 0.0f;
    FocalSettings m_focal;
    uint32_t m_focalHits = 0;
    bool m_focalLengthFromDistance = false;
    uint32_t m_userId = 0;
    std::wstring m_userString;

private:
    void connectDevice();
    void extractFrustumPlanes();
};

} // namespace Ostrel
