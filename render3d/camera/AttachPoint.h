#pragma once
// A named local transform under its owner's world matrix. Cameras and lights
// attach to it and follow it. The owner hands over a new parent matrix on
// every move; the world matrix and its inverse are formed only when somebody
// asks, at most once per parent change.

#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

namespace Ostrel {

class XMLNode;

class AttachPoint : public NamedObject {
public:
    // Reads NAME, POSITION, SCALE and ROTATION or ROTATION_QUAT.
    explicit AttachPoint(XMLNode& node);
    explicit AttachPoint(const std::wstring& name);
    // Every field of the source after the named-object copy.
    AttachPoint(const AttachPoint& other) = default;
    ~AttachPoint() override = default;

    void setParentMatrix(const D3DXMATRIX& parent);
    void updateWorldMatrix();
    const D3DXMATRIX& getWorldMatrix();
    const D3DXVECTOR3& getWorldPosition();
    // Valid right after updateWorldMatrix.
    const D3DXMATRIX& getInverseWorldMatrix() const { return m_inverseWorldMatrix; }

    const D3DXVECTOR3& getPosition() const { return m_position; }
    const D3DXVECTOR3& getScale() const { return m_scale; }
    const D3DXQUATERNION& getRotation() const { return m_rotation; }
    const D3DXMATRIX& getLocalMatrix() const { return m_localMatrix; }
    const D3DXMATRIX& getParentMatrix() const { return m_parentMatrix; }
    bool isWorldUpToDate() const { return m_worldUpToDate; }
    // How often the world matrix was formed; lets callers see that a stale
    // point is recomputed once, not per request.
    uint32_t getWorldUpdateCount() const { return m_worldUpdates; }

    // A rotation read from ROTATION comes back as ROTATION_QUAT.
    void save(XMLNode& node) override;

private:
    void buildLocalMatrix();

    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    D3DXQUATERNION m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXMATRIX m_localMatrix;
    D3DXMATRIX m_worldMatrix;
    D3DXMATRIX m_inverseWorldMatrix;
    D3DXVECTOR3 m_worldPosition{0.0f, 0.0f, 0.0f};
    D3DXMATRIX m_parentMatrix;
    bool m_worldUpToDate = true;
    uint32_t m_worldUpdates = 0;
};

} // namespace Ostrel
