/*
 * Builds the view and projection of an orthographic camera from an eye, a look direction, an up
 * vector, a distance and a zoom. The setters defined here store their value and go through
 * calcView, which rebuilds the local view, marks it dirty and calls updateMatrices. In this class
 * the projection is written by calcProjection alone, so a new distance or zoom changes the box
 * when that runs next.
 */
#include "render3d/camera/DirectionalCamera.h"

#include "core/data/XMLNode.h"

namespace Ostrel {

DirectionalCamera::DirectionalCamera(const std::wstring& name) : Camera(name) {
    // The field of view follows the aspect; only the shadow fit and focal sampling use it.
    m_fov.fov = 90.0;
    m_fov.referenceAspect = 1.0;
    m_fov.absolute = false;
    // The projection stays the base perspective one until its first rebuild.
    buildLocalView();
    m_viewDirty = true;
    Camera::updateMatrices();
}

DirectionalCamera::DirectionalCamera(const DirectionalCamera& other)
    : Camera(other), m_lookDirection(other.m_lookDirection), m_eye(other.m_eye), m_up(other.m_up),
      m_distance(other.m_distance), m_zoom(other.m_zoom), m_farDoubled(other.m_farDoubled) {}

Camera* DirectionalCamera::clone() const {
    return new DirectionalCamera(*this);
}

void DirectionalCamera::update(const double&) {}

// The looked-at point lies against m_lookDirection: the default eye (0,0,0), direction (0,0,1) and
// distance 50 give (0,0,-50), so the camera looks down negative z. A distance of 0, or a direction
// parallel to m_up, leaves the view without a defined orientation.
void DirectionalCamera::buildLocalView() {
    const D3DXVECTOR3 lookedAt = m_eye - m_lookDirection * static_cast<float>(m_distance);
    D3DXMatrixLookAtLH(&m_localView, &m_eye, &lookedAt, &m_up);
}

void DirectionalCamera::calcView() {
    buildLocalView();
    m_viewDirty = true;
    updateMatrices();
}

void DirectionalCamera::calcProjection() {
    // m_zFar sets the width and height here, not the depth: zoom 0.1 with an m_zFar of 100 gives a
    // box 20 wide. The depth comes from the distance, where the default 50, doubled, puts the far
    // plane at 100.
    const double size = m_zoom * m_zFar * 2.0;
    const double farPlane = m_farDoubled ? m_distance * 2.0 : m_distance;
    D3DXMatrixOrthoLH(&m_projection, static_cast<float>(size), static_cast<float>(size),
                      static_cast<float>(m_zNear), static_cast<float>(farPlane));
    m_projectionDirty = true;
    updateMatrices();
}

void DirectionalCamera::setEyePosition(const D3DXVECTOR3& eye) {
    m_eye = eye;
    calcView();
}

void DirectionalCamera::setLookAt(const D3DXVECTOR3& direction) {
    m_lookDirection = direction;
    calcView();
}

void DirectionalCamera::setUp(const D3DXVECTOR3& up) {
    m_up = up;
    calcView();
}

void DirectionalCamera::setDistance(const double& distance) {
    m_farDoubled = false;
    m_distance = distance;
    calcView();
}

void DirectionalCamera::save(XMLNode& node) {
    saveBase(node);
    node.addAttribute(new XMLAttribute(L"TYPE", L"DIRECT"));
    node.addAttribute(new XMLAttribute(L"DIST", m_distance));
    node.addAttribute(new XMLAttribute(L"ZOOM", m_zoom));
    D3DXVECTOR3 eye;
    node.addChild(vectorNode(L"POSITION_EYE", getEyePosition(eye)));
    node.addChild(vectorNode(L"LOOKDIR", m_lookDirection));
    node.addChild(vectorNode(L"UP", m_up));
}

} // namespace Ostrel
