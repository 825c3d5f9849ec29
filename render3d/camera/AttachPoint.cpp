/*
 * Places a named point relative to a parent. Scale, rotation and position become a local matrix
 * during construction; the world matrix is that local matrix combined with the parent's. A new
 * parent only marks the world values stale, and the world getters recompute them when next asked.
 * Saving writes the three parts, not the matrices.
 */
#include "render3d/camera/AttachPoint.h"

#include "core/data/XMLNode.h"

namespace Ostrel {
namespace {

// Pi divided by 180: 90 degrees become about 1.5708.
constexpr float kAttachDegToRad = 0.017453292f;

// Each attribute is optional and keeps the value it has.
void readFloat(const XMLNode& node, const wchar_t* key, float& value) {
    if (const XMLAttribute* a = node.findAttribute(key))
        value = static_cast<float>(a->asDouble());
}

void readVector(const XMLNode* node, D3DXVECTOR3& v) {
    if (!node)
        return;
    readFloat(*node, L"X", v.x);
    readFloat(*node, L"Y", v.y);
    readFloat(*node, L"Z", v.z);
}

// Reads count floats in a row from values, so callers pass the address of a vector's x. There are
// four keys, so count must not exceed 4.
XMLNode* vectorNode(const wchar_t* name, const float* values, int count) {
    static const wchar_t* const keys[] = {L"X", L"Y", L"Z", L"W"};
    XMLNode* child = new XMLNode(name);
    for (int i = 0; i < count; ++i)
        child->addAttribute(new XMLAttribute(keys[i], values[i]));
    return child;
}

} // namespace

AttachPoint::AttachPoint(XMLNode& node) : NamedObject(node) {
    D3DXMatrixIdentity(&m_worldMatrix);
    D3DXMatrixIdentity(&m_inverseWorldMatrix);
    D3DXMatrixIdentity(&m_parentMatrix);
    readVector(node.findChild(L"POSITION"), m_position);
    readVector(node.findChild(L"SCALE"), m_scale);
    if (const XMLNode* rot = node.findChild(L"ROTATION")) {
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
        readFloat(*rot, L"YAW", yaw);
        readFloat(*rot, L"PITCH", pitch);
        readFloat(*rot, L"ROLL", roll);
        D3DXQuaternionRotationYawPitchRoll(&m_rotation, yaw * kAttachDegToRad, pitch * kAttachDegToRad,
                                           roll * kAttachDegToRad);
    }
    // Read after ROTATION, so the quaternion wins when a node has both. It is also the form that
    // save writes.
    if (const XMLNode* quat = node.findChild(L"ROTATION_QUAT")) {
        D3DXQUATERNION q(0.0f, 0.0f, 0.0f, 1.0f);
        readFloat(*quat, L"X", q.x);
        readFloat(*quat, L"Y", q.y);
        readFloat(*quat, L"Z", q.z);
        readFloat(*quat, L"W", q.w);
        // A rotation needs unit length, and file values may not have it: (0, 0, 0, 2) becomes (0,
        // 0, 0, 1).
        D3DXQuaternionNormalize(&m_rotation, &q);
    }
    buildLocalMatrix();
}

AttachPoint::AttachPoint(const std::wstring& name) : NamedObject(name) {
    D3DXMatrixIdentity(&m_worldMatrix);
    D3DXMatrixIdentity(&m_inverseWorldMatrix);
    D3DXMatrixIdentity(&m_parentMatrix);
    buildLocalMatrix();
}

void AttachPoint::buildLocalMatrix() {
    // The null arguments mean no scaling centre, scaling rotation or rotation centre, so a point
    // is scaled, then rotated, then moved, about the local origin.
    D3DXMatrixTransformation(&m_localMatrix, nullptr, nullptr, &m_scale, nullptr, &m_rotation, &m_position);
}

void AttachPoint::setParentMatrix(const D3DXMATRIX& parent) {
    m_parentMatrix = parent;
    m_worldUpToDate = false;
}

void AttachPoint::updateWorldMatrix() {
    if (m_worldUpToDate)
        return;
    m_worldUpToDate = true;
    ++m_worldUpdates;
    // D3DX uses row vectors, so the local matrix comes first; swapping the two would apply the
    // parent before the local placement.
    D3DXMatrixMultiply(&m_worldMatrix, &m_localMatrix, &m_parentMatrix);
    // The fourth row holds the translation: a position of (1, 0, 0) under a parent that only moves
    // by (5, 0, 0) gives (6, 0, 0).
    m_worldPosition = D3DXVECTOR3(m_worldMatrix._41, m_worldMatrix._42, m_worldMatrix._43);
    // A singular world (a zero scale) keeps the last inverse rather than garbage.
    D3DXMatrixInverse(&m_inverseWorldMatrix, nullptr, &m_worldMatrix);
}

// The reference is to the member, so its contents change when a getter runs after a new parent was
// set.
const D3DXMATRIX& AttachPoint::getWorldMatrix() {
    updateWorldMatrix();
    return m_worldMatrix;
}

const D3DXVECTOR3& AttachPoint::getWorldPosition() {
    updateWorldMatrix();
    return m_worldPosition;
}

void AttachPoint::save(XMLNode& node) {
    NamedObject::save(node);
    node.addChild(vectorNode(L"POSITION", &m_position.x, 3));
    node.addChild(vectorNode(L"SCALE", &m_scale.x, 3));
    node.addChild(vectorNode(L"ROTATION_QUAT", &m_rotation.x, 4));
}

} // namespace Ostrel
