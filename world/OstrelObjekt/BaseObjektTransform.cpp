// The world object's transform setters, camera-bound placement, far-distance
// test, bounds and render settings.

#include "core/data/XMLNode.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/AttachPoint.h"
#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

namespace {

// Pi divided by 180.
constexpr float kDegreeToRadian = 0.017453292f;

// A component that is not a number always counts as changed.
bool differs(float a, float b) { return !(a == b); }
bool differs(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return differs(a.x, b.x) || differs(a.y, b.y) || differs(a.z, b.z);
}
bool differs(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    return differs(a.x, b.x) || differs(a.y, b.y) || differs(a.z, b.z) || differs(a.w, b.w);
}

} // namespace

// Rebuilds the matrix from scale, rotation and world position, with the pre-transform applied to
// the model first. Callers must have set m_worldPosition already, since the offset is not added
// here. Both bounds are marked stale and are recalculated when next asked for, and the attach
// points receive the new matrix at once.
void WorldObjekt::updateWorldMatrix() {
    D3DXMATRIX local;
    D3DXMatrixTransformation(&local, nullptr, nullptr, &m_scale, nullptr, &m_rotation, &m_worldPosition);
    D3DXMatrixMultiply(&m_worldMatrix, &m_preTransform, &local);
    m_boundingBoxDirty = m_boundingSphereDirty = true;
    for (AttachPoint* p : m_cameraAttachPoints)
        p->setParentMatrix(m_worldMatrix);
    for (LightAttachPoint* p : m_lightAttachPoints)
        p->setParentMatrix(m_worldMatrix);
}

bool WorldObjekt::setPosition(const D3DXVECTOR3& position) {
    // Compares the position without the camera offset. The matrix is rebuilt before the signals go
    // out, so listeners already see the object in its new place.
    const bool changed = differs(m_position, position);
    m_position = position;
    m_worldPosition = m_position + m_positionOffset;
    if (changed) {
        updateWorldMatrix();
        sigPositionChanged(*this, m_worldPosition);
        sigTransformChanged(*this);
    }
    return changed;
}

bool WorldObjekt::setScale(const D3DXVECTOR3& scale) {
    const bool changed = differs(m_scale, scale);
    m_scale = scale;
    if (changed) {
        sigScaleChanged(*this, m_scale);
        updateWorldMatrix();
        // Comes last, when the matrix already holds the new scale.
        sigTransformChanged(*this);
    }
    return changed;
}

bool WorldObjekt::setRotationQuaternion(const D3DXQUATERNION& rotation) {
    // Compared component by component, so a quaternion and its negative count as different
    // although they describe the same turn. The value is stored as given, without normalising.
    const bool changed = differs(m_rotation, rotation);
    m_rotation = rotation;
    if (changed) {
        updateWorldMatrix();
        sigRotationChanged(*this, m_rotation);
        sigTransformChanged(*this);
    }
    return changed;
}

bool WorldObjekt::setRotationMatrix(const D3DXMATRIX& matrix) {
    D3DXQUATERNION q;
    // Only the turn is taken from the matrix; its translation plays no part. The matrix should be
    // free of scale, as the D3DX conversion expects a pure rotation.
    D3DXQuaternionRotationMatrix(&q, &matrix);
    const bool changed = differs(m_rotation, q);
    m_rotation = q;
    if (changed) {
        updateWorldMatrix();
        sigRotationChanged(*this, m_rotation);
        sigTransformChanged(*this);
    }
    return changed;
}

bool WorldObjekt::setRotationYawPitchRoll(const D3DXVECTOR3& degrees) {
    D3DXQUATERNION q;
    // The vector holds yaw in x, pitch in y and roll in z, all in degrees. A yaw of 90 becomes
    // about 1.5708 radians.
    D3DXQuaternionRotationYawPitchRoll(&q, degrees.x * kDegreeToRadian, degrees.y * kDegreeToRadian,
                                       degrees.z * kDegreeToRadian);
    return setRotationQuaternion(q);
}

bool WorldObjekt::setRotationEuler(const D3DXVECTOR3& degrees) {
    return setRotationQuaternion(quaternionFromEuler(degrees.x, degrees.y, degrees.z));
}

bool WorldObjekt::setTransform(const D3DXMATRIX& matrix) {
    D3DXVECTOR3 scale, translation;
    D3DXQUATERNION rotation;
    // Splits the matrix into parts so that each goes through its own setter, with its own
    // comparison and signals. sigTransformChanged can therefore fire up to three times for one
    // call.
    D3DXMatrixDecompose(&scale, &rotation, &translation, &matrix);
    // The translation becomes m_position, and a camera offset in force is still added on top. The
    // three results are kept in variables because a chain of || calls would skip the later setters
    // after the first change.
    const bool moved = setPosition(translation);
    const bool scaled = setScale(scale);
    const bool turned = setRotationQuaternion(rotation);
    return moved || scaled || turned;
}

void WorldObjekt::placeAsBillboard(Camera& camera) {
    // The inverse view matrix carries the camera's turn, which makes the model face the viewer.
    // Its translation is cleared, since the place comes from m_worldPosition; otherwise the
    // camera's position would be added to it.
    m_preTransform = camera.getInverseViewMatrix();
    m_preTransform._41 = m_preTransform._42 = m_preTransform._43 = 0.0f;
    updateWorldMatrix();
}

void WorldObjekt::update(Camera& camera, const double& /*timeStep*/) {
    updateSoundPositions();
    // Sounds have been moved by now; an object bound to no camera needs nothing more.
    if (m_billboard == 0 && m_moveWithCamera == 0)
        return;
    if (m_billboard > 0)
        placeAsBillboard(camera);
    if (m_moveWithCamera > 0) {
        // The camera's position becomes the offset: an object at (0, 10, 0) with the camera at
        // (100, 5, 50) stands at (100, 15, 50). The signals go out on each update in this mode,
        // whether or not the camera moved.
        camera.getPosition(m_positionOffset);
        m_worldPosition = m_position + m_positionOffset;
        updateWorldMatrix();
        sigPositionChanged(*this, m_worldPosition);
        sigTransformChanged(*this);
    }
}

// Prepares the object for one camera. A given position replaces the eye as the offset only, while
// the distance is still measured from the eye; the call then ends early and leaves the stored
// camera position and the drawable flag from the last call without one.
void WorldObjekt::calcCameraParams(Camera& camera, const D3DXVECTOR3* position) {
    D3DXVECTOR3 eye;
    camera.getPosition(eye);
    // Modes above 1 are placed again for each camera that asks, whereas mode 1 is placed only in
    // update().
    if (m_moveWithCamera > 1) {
        m_positionOffset = position ? *position : eye;
        const D3DXVECTOR3 before = m_worldPosition;
        m_worldPosition = m_position + m_positionOffset;
        // Several cameras may ask in turn, so the matrix and the signals are spared when the place
        // has not changed.
        if (differs(before, m_worldPosition)) {
            updateWorldMatrix();
            sigPositionChanged(*this, m_worldPosition);
            sigTransformChanged(*this);
        }
    }
    if (m_billboard > 1)
        placeAsBillboard(camera);
    // Kept as a square, which saves the root and still orders objects by distance. It is measured
    // to the object's position, not to its box.
    const D3DXVECTOR3 d = eye - m_worldPosition;
    m_cameraDistanceSq = static_cast<double>(d.x * d.x + d.y * d.y + d.z * d.z);
    if (position)
        return;
    m_cameraPosition = eye;
    if (!m_farDistEnabled)
        return;
    // Reset before the test, so an object that was too far away last time can appear again.
    m_drawable = true;
    // The box as it stands now: a moved object must not be judged where it was.
    const BoundingBox& box = getBoundingBox();
    // Inside the box the distance is zero, so the object stays drawable.
    if (box.contains(eye))
        return;
    // Clamping the eye to the box gives the nearest point of the box. With x from 0 to 10 and the
    // eye at x = 14, level with the box in y and z, the gap is 4 and its square 16. A far end of 3
    // gives 9, so the object is not drawn.
    const D3DXVECTOR3 p(std::clamp(eye.x, box.m_min.x, box.m_max.x), std::clamp(eye.y, box.m_min.y, box.m_max.y),
                        std::clamp(eye.z, box.m_min.z, box.m_max.z));
    const D3DXVECTOR3 e = eye - p;
    if (e.x * e.x + e.y * e.y + e.z * e.z > m_farDist.farEnd * m_farDist.farEnd)
        m_drawable = false;
}

const BoundingBox& WorldObjekt::getBoundingBox() {
    // Calculated on demand: several moves in a row cost a single calculation. The sphere has a
    // flag of its own, so asking for one bound does not refresh the other.
    if (m_boundingBoxDirty) {
        calcBoundingBox();
        m_boundingBoxDirty = false;
    }
    return m_boundingBox;
}

const BoundingSphere& WorldObjekt::getBoundingSphere() {
    if (m_boundingSphereDirty) {
        calcBoundingSphere();
        m_boundingSphereDirty = false;
    }
    return m_boundingSphere;
}

uint32_t WorldObjekt::getCameraAttachPointCount() { return static_cast<uint32_t>(m_cameraAttachPoints.size()); }
uint32_t WorldObjekt::getCameraAttachPointCount() const {
    return static_cast<uint32_t>(m_cameraAttachPoints.size());
}
AttachPoint* WorldObjekt::getCameraAttachPoint(const uint32_t& index) {
    // An index past the end yields null, so callers can probe without checking the count first.
    return index < m_cameraAttachPoints.size() ? m_cameraAttachPoints[index] : nullptr;
}
AttachPoint* WorldObjekt::getCameraAttachPoint(uint32_t index) const {
    return index < m_cameraAttachPoints.size() ? m_cameraAttachPoints[index] : nullptr;
}

void WorldObjekt::drawBoundingBox(const uint32_t& colour, const bool& solid) {
    if (m_objektManager)
        m_objektManager->drawBox(m_boundingBox, colour, solid);
}

// Render settings.

RenderPassEntry::RenderPassEntry(const XMLNode& node) : m_name(node.getName()) {
    // The PASS attribute replaces the name taken from the node itself.
    if (const XMLAttribute* a = node.findAttribute(L"PASS"))
        m_name = a->getValue();
    if (const XMLAttribute* a = node.findAttribute(L"ENABLED"))
        m_enabled = a->asBool();
    for (const XMLNode* child : node.getChildren())
        m_children.emplace_back(*child);
}

// Returns 0 when the entry has nothing to say about the path, -1 when it switches the pass off and
// 1 when it allows it. An enabled "A" with a disabled child "B" gives -1 for the path A, B but 1
// for A, C, as no child decides there.
int32_t RenderPassEntry::match(const std::vector<std::wstring>& path, size_t level) const {
    if (level >= path.size() || m_name != path[level])
        return 0;
    // Tested before the children, so a disabled entry shuts off everything below it, whatever the
    // children say.
    if (!m_enabled)
        return -1;
    if (level + 1 < path.size() && !m_children.empty()) {
        // From the back, so a later child overrides an earlier one of the same name.
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
            const int32_t r = it->match(path, level + 1);
            if (r != 0)
                return r;
        }
    }
    return 1;
}

RenderPassList::RenderPassList(const XMLNode& node) {
    if (const XMLAttribute* a = node.findAttribute(L"DEFAULT"))
        m_default = a->asBool();
    for (const XMLNode* child : node.getChildren())
        m_entries.emplace_back(*child);
}

bool RenderPassList::isEnabled(const std::vector<std::wstring>& path) const {
    // Later entries win here too; the default counts only if none of them matches.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        const int32_t r = it->match(path, 0);
        if (r != 0)
            return r > 0;
    }
    return m_default;
}

bool WorldObjekt::isInRenderPass(const std::vector<std::wstring>* path) {
    // Without a path no entry can match, so the answer is the list's default.
    static const std::vector<std::wstring> none;
    return m_renderPasses.isEnabled(path ? *path : none);
}

std::wstring permutationForTechnique(int32_t kind, int32_t quality) {
    switch (kind) {
    case 0: return L"Render";
    case 1: return L"RenderDepth";
    case 2: return L"RenderDepthLinear";
    case 3: return L"RenderWaterDepth";
    case 4:
        // A shadow quality outside 1 to 3 falls back to the plain permutation.
        switch (quality) {
        case 1: return L"RenderShadowLOW";
        case 2: return L"RenderShadowMED";
        case 3: return L"RenderShadowHIGH";
        default: return L"Render";
        }
    case 5: return L"Render_Deferred_3Rts";
    case 6: return L"RenderNormal";
    case 7: return L"RenderMask";
    case 8: return L"RenderSSOA";
    case 9: return L"Render_Deferred_3Rts";
    case 10: return L"Render_Deferred_1Rt";
    case 11: return L"RenderDistance";
    // An empty name tells getTechnique() to leave the current effect as it is.
    default: return std::wstring();
    }
}

void WorldObjekt::getTechnique(const int32_t& kind, const int32_t& quality) {
    if (!m_effectBundle)
        return;
    const std::wstring name = permutationForTechnique(kind, quality);
    if (name.empty())
        return;
    // The same permutation is already chosen, so neither the selection nor the light values need
    // repeating.
    if (m_effect && m_effect->getName() == name)
        return;
    m_lastPassKind = kind;
    // A bundle without the permutation would hand out whatever another object
    // chose last, perhaps for another kind of pass: draw nothing then.
    m_effect = m_effectBundle->selectPermutation(name) ? m_effectBundle->getCurrentEffect() : nullptr;
    // The sun reached the object before the pass chose this effect: the new
    // effect takes the light the object was handed.
    if (m_hasSunLight)
        writeLightParams();
}

void WorldObjekt::setAlpha(const float& alpha) {
    // Written as a negation so that a value that is not a number ends up as 0 as well. So -0.5
    // gives 0 and 1.7 gives 1.
    if (!(alpha > 0.0f))
        m_alpha = 0.0f;
    else if (alpha >= 1.0f)
        m_alpha = 1.0f;
    else
        m_alpha = alpha;
}

void WorldObjekt::setLightParams(const D3DXVECTOR3& direction, const D3DXCOLOR& diffuse, const D3DXCOLOR& ambient) {
    m_sunDirection = direction;
    m_sunDiffuse = diffuse;
    m_sunAmbient = ambient;
    // Kept along with the values so that getTechnique() can hand them to an effect chosen later.
    m_hasSunLight = true;
    writeLightParams();
}

void WorldObjekt::writeLightParams() {
    // Without an effect nothing is lost, as the values stay stored in the object.
    if (!m_effect || !m_effect->getD3DXEffect())
        return;
    ID3DXEffect* fx = m_effect->getD3DXEffect();
    // The sizes are in bytes: three floats for the direction, four for each colour.
    fx->SetValue("g_LightDir", &m_sunDirection, 12);
    fx->SetValue("g_LightDiffuse", &m_sunDiffuse, 16);
    fx->SetValue("g_LightAmbient", &m_sunAmbient, 16);
}

void WorldObjekt::setTransformParams(Camera& camera, const D3DXMATRIX* world) {
    if (!m_effect || !m_effect->getD3DXEffect())
        return;
    ID3DXEffect* fx = m_effect->getD3DXEffect();
    // A caller may draw the object with another matrix without changing the object's own.
    const D3DXMATRIX& w = world ? *world : m_worldMatrix;
    fx->SetMatrix("g_World", &w);
    D3DXMATRIX worldView, inverse, wvp;
    D3DXMatrixMultiply(&worldView, &w, &camera.getViewMatrix());
    fx->SetMatrix("g_WorldView", &worldView);
    fx->SetMatrix("g_ViewInv", &camera.getInverseViewMatrix());
    // The transposed inverse keeps normals perpendicular to their surface under uneven scaling,
    // which the plain world matrix would not.
    D3DXMatrixInverse(&inverse, nullptr, &w);
    fx->SetMatrixTranspose("g_WorldTransposeInv", &inverse);
    // Continues from world times view, so that product must be complete before the projection is
    // applied.
    D3DXMatrixMultiply(&wvp, &worldView, &camera.getProjectionMatrix());
    fx->SetMatrix("g_WorldViewProjection", &wvp);
}

} // namespace Ostrel
