/*
 * Keeps a view from an eye to a target and moves either by attachment or by keys. The setters and
 * the key movement end in calcView, which rebuilds the local view from m_eye, m_target and m_up,
 * marks it dirty and calls updateMatrices. During update an attach point first replaces the
 * target, then the keys act on the result, so a target shifted by keys while attached is
 * overwritten on the next update.
 */
#include "render3d/camera/LookAtCamera.h"

#include "core/data/XMLNode.h"
#include "render3d/camera/AttachPoint.h"

namespace Ostrel {
namespace {
constexpr uint8_t kLeftShift = 0x2A;
constexpr uint8_t kLeftControl = 0x1D;
} // namespace

LookAtCamera::LookAtCamera(const std::wstring& name) : Camera(name) {
    m_useAttachPointTransform = false;
    D3DXMatrixLookAtLH(&m_localView, &m_eye, &m_target, &m_up);
    m_viewDirty = true;
    Camera::updateMatrices();
}

LookAtCamera::LookAtCamera(const LookAtCamera& other)
    : Camera(other), m_target(other.m_target), m_eye(other.m_eye), m_up(other.m_up) {}

Camera* LookAtCamera::clone() const {
    return new LookAtCamera(*this);
}

// The eye must differ from the target and the line between them must not run along m_up, or the
// look-at matrix has no defined axes.
void LookAtCamera::calcView() {
    D3DXMatrixLookAtLH(&m_localView, &m_eye, &m_target, &m_up);
    m_viewDirty = true;
    updateMatrices();
}

void LookAtCamera::setEyePosition(const D3DXVECTOR3& eye) {
    m_eye = eye;
    calcView();
}

void LookAtCamera::setLookAt(const D3DXVECTOR3& target) {
    m_target = target;
    calcView();
}

void LookAtCamera::setUp(const D3DXVECTOR3& up) {
    m_up = up;
    calcView();
}

D3DXVECTOR3& LookAtCamera::getLookAt(D3DXVECTOR3& out) const {
    out = m_target;
    return out;
}

D3DXVECTOR3& LookAtCamera::getEyePosition(D3DXVECTOR3& out) const {
    out = m_eye;
    return out;
}

D3DXVECTOR3& LookAtCamera::getUp(D3DXVECTOR3& out) const {
    out = m_up;
    return out;
}

// For FDCT_OTHER the target is the plain eye-to-target length, 1 with the default vectors, and no
// depth probe is needed. As in the base version, the return value is the smoothed distance, not
// this new target.
float LookAtCamera::calcFocalDistance() {
    if (m_focal.calcType != FDCT_OTHER)
        return Camera::calcFocalDistance();
    const D3DXVECTOR3 d = m_eye - m_target;
    m_focalTarget = D3DXVec3Length(&d);
    return m_focalDistance;
}

void LookAtCamera::update(const double& dt) {
    if (m_attachPoint)
        updateMatrices();
    // Eases toward the m_focalTarget stored by the last measurement, before the attachment and the
    // keys change the view in this update.
    smoothFocalDistance(dt);
    if (m_attachPoint) {
        // The eye stays; the camera turns toward the point.
        m_attachPoint->updateWorldMatrix();
        m_target = m_attachPoint->getWorldPosition();
        calcView();
    }
    moveByKeys(dt);
}

// Sums the pressed keys into a camera-local step, so opposite keys with equal speeds cancel out. A
// pressed key also sets m_viewDirty, which doubles as the sign that there is work to do; with the
// flag clear the method leaves before any matrix work.
void LookAtCamera::moveByKeys(const double& dt) {
    float x = 0.0f, z = 0.0f, vertical = 0.0f;
    if (!m_keysDisabled) {
        if (isMoveKeyDown(KEY_FORWARD)) {
            z += m_moveSpeeds[KEY_FORWARD];
            m_viewDirty = true;
        }
        if (isMoveKeyDown(KEY_BACKWARD)) {
            z -= m_moveSpeeds[KEY_BACKWARD];
            m_viewDirty = true;
        }
        if (isMoveKeyDown(KEY_LEFT)) {
            x -= m_moveSpeeds[KEY_LEFT];
            m_viewDirty = true;
        }
        if (isMoveKeyDown(KEY_RIGHT)) {
            x += m_moveSpeeds[KEY_RIGHT];
            m_viewDirty = true;
        }
        if (isMoveKeyDown(KEY_UP)) {
            vertical = m_moveSpeeds[KEY_UP];
            m_viewDirty = true;
        }
        if (isMoveKeyDown(KEY_DOWN)) {
            vertical -= m_moveSpeeds[KEY_DOWN];
            m_viewDirty = true;
        }
    }
    if (!m_viewDirty)
        return;

    D3DXMATRIX rotation, toWorld;
    getViewRotation(rotation);
    // The view rotation leads from world to camera axes, so its inverse turns the local step into
    // a world step.
    D3DXMatrixInverse(&toWorld, nullptr, &rotation);
    const D3DXVECTOR3 local(x, 0.0f, z);
    D3DXVECTOR3 move;
    D3DXVec3TransformCoord(&move, &local, &toWorld);
    const float step = static_cast<float>(dt);
    move.x *= step;
    move.z *= step;
    // Height comes from the up and down keys alone, replacing what the rotation put into y.
    // Forward at speed 10 while looking 60 degrees down thus moves 5 per second horizontally and
    // does not sink.
    move.y = vertical * step;

    // Without a modifier the eye moves and the target stays; left shift moves the target instead,
    // and left control moves both, which keeps the viewing direction.
    bool targetMoved = false;
    if (!m_keysDisabled && isKeyDown(kLeftShift)) {
        m_target += move;
        calcView();
        targetMoved = true;
    }
    if (!m_keysDisabled && isKeyDown(kLeftControl)) {
        m_target += move;
        calcView();
        setEyePosition(m_eye + move);
    } else if (!targetMoved) {
        setEyePosition(m_eye + move);
    }
}

void LookAtCamera::save(XMLNode& node) {
    saveBase(node);
    node.addAttribute(new XMLAttribute(L"TYPE", L"LOOKAT"));
    node.addChild(vectorNode(L"POSITION_EYE", m_eye));
    node.addChild(vectorNode(L"POSITION_LOOKAT", m_target));
    node.addChild(vectorNode(L"UP", m_up));
}

} // namespace Ostrel
