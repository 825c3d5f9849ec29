/*
 * Turns camera settings into matrices and frustum planes, and answers position, direction and
 * visibility queries from them. The projection setters store a value and call calcProjection,
 * which rebuilds the perspective and runs updateMatrices; queries read the cached results as of
 * the last such run. While an attach point is set, the view is composed afresh on every run,
 * because the point can move without telling the camera. A display reset leads back into
 * calcProjection, and destruction signals clear the raw pointers to what is followed.
 */
#include "render3d/camera/Camera.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/input/TastaturLayout.h"
#include "render3d/camera/AttachPoint.h"
#include "render3d/camera/AttachPointOwner.h"

#include <cmath>

namespace Ostrel {
namespace {

// Degrees to radians for the projection, in double precision.
constexpr double kProjectionDegToRad = 0.01745329238474369;

// The field of view a camera file records: the angle at a 4:3 aspect unless absolute.
double savedFov(const Camera::FovSetting& s) {
    // This is the effective angle at an aspect of 4/3: 90 degrees at a 16:9 reference is written
    // as 90 * 1.3333 / 1.7778 = 67.5.
    return s.absolute ? s.fov : s.fov * 1.3333333333333333 / s.referenceAspect;
}

// Key names in the order a camera file lists them, with their table slots.
struct SavedKey {
    const wchar_t* name;
    Camera::MoveKey slot;
};
// Entries carry their slot because the file order differs from the enum: ROT_X_M is listed before
// ROT_X_P, but its slot is 7 and the other's is 6. A new MoveKey needs an entry here to have its
// key and speed saved.
constexpr SavedKey kSavedKeys[] = {
    {L"FORWARD", Camera::KEY_FORWARD}, {L"BACKWARD", Camera::KEY_BACKWARD},
    {L"LEFT", Camera::KEY_LEFT},       {L"RIGHT", Camera::KEY_RIGHT},
    {L"UP", Camera::KEY_UP},           {L"DOWN", Camera::KEY_DOWN},
    {L"ROT_X_M", Camera::KEY_ROT_X_M}, {L"ROT_X_P", Camera::KEY_ROT_X_P},
    {L"ROT_Y_M", Camera::KEY_ROT_Y_M}, {L"ROT_Y_P", Camera::KEY_ROT_Y_P},
    {L"ROT_Z_M", Camera::KEY_ROT_Z_M}, {L"ROT_Z_P", Camera::KEY_ROT_Z_P},
};

} // namespace

Camera::Camera(const std::wstring& name)
    : NamedObject(name), m_device(D3DInterface::getInstance()), m_input(DirectInputInterface::getInstance()) {
    m_fovExtrema[0] = m_fov;
    m_fovExtrema[1] = m_fov;
    // D3DXMATRIX does not initialise itself, and updateMatrices below copies m_localView into
    // m_view, so the local view must be set before it runs.
    D3DXMatrixIdentity(&m_world);
    D3DXMatrixIdentity(&m_localView);
    D3DXMatrixIdentity(&m_view);
    D3DXMatrixIdentity(&m_inverseView);
    connectDevice();
    buildPerspective();
    m_viewDirty = true;
    Camera::updateMatrices();
}

// Members are copied by hand, so a new field has to be added here or a copy silently gets its
// default. Matrices and planes are taken over without a rebuild. When the copy next rebuilds its
// view unattached, it uses m_localView alone and drops the transform of the point the original
// followed.
Camera::Camera(const Camera& other)
    : NamedObject(other), m_projectionDirty(other.m_projectionDirty), m_viewDirty(other.m_viewDirty),
      m_device(other.m_device), m_zNear(other.m_zNear), m_zFar(other.m_zFar), m_fov(other.m_fov),
      m_projection(other.m_projection), m_inverseProjection(other.m_inverseProjection), m_view(other.m_view),
      m_localView(other.m_localView), m_inverseView(other.m_inverseView),
      m_viewProjection(other.m_viewProjection), m_inverseViewProjection(other.m_inverseViewProjection),
      m_world(other.m_world), m_aspect(other.m_aspect), m_aspectFromScreen(other.m_aspectFromScreen),
      m_useAttachPointTransform(other.m_useAttachPointTransform), m_input(other.m_input),
      m_keysDisabled(other.m_keysDisabled), m_focalDistance(other.m_focalDistance),
      m_focalTarget(other.m_focalTarget), m_focal(other.m_focal), m_focalHits(other.m_focalHits),
      m_focalLengthFromDistance(other.m_focalLengthFromDistance), m_userId(other.m_userId),
      m_userString(other.m_userString) {
    m_fovExtrema[0] = other.m_fovExtrema[0];
    m_fovExtrema[1] = other.m_fovExtrema[1];
    for (int i = 0; i < 6; ++i)
        m_frustumPlanes[i] = other.m_frustumPlanes[i];
    for (uint32_t i = 0; i < KEY_COUNT; ++i) {
        m_moveKeys[i] = other.m_moveKeys[i];
        m_moveSpeeds[i] = other.m_moveSpeeds[i];
    }
    // The copy follows display changes like any camera; its destructor lets go.
    connectDevice();
}

Camera::~Camera() = default;

void Camera::connectDevice() {
    if (!m_device)
        return;
    m_device->sigAfterReset.connect(this, &Camera::onAfterReset);
    m_device->sigBeforeReset.connect(this, &Camera::onBeforeReset);
}

// ---- projection and view ----

double Camera::getEffectiveFov() const {
    // With 60 degrees at a 4:3 reference and a current aspect of 16:9 this gives 1.7778 * 60 /
    // 1.3333 = 80.
    return m_fov.absolute ? m_fov.fov : m_aspect * m_fov.fov / m_fov.referenceAspect;
}

void Camera::buildPerspective() {
    if (m_aspectFromScreen && m_device) {
        RECT screen;
        m_device->getScreenRect(&screen);
        // Before the display exists its size is 0: the aspect stays as it was.
        if (screen.right - screen.left > 0 && screen.bottom - screen.top > 0)
            m_aspect = static_cast<float>(screen.right - screen.left) /
                       static_cast<float>(screen.bottom - screen.top);
    }
    // D3DXMatrixPerspectiveFovLH takes the vertical angle in radians, so 90 degrees becomes about
    // 1.5708.
    const double radians = getEffectiveFov() * kProjectionDegToRad;
    D3DXMatrixPerspectiveFovLH(&m_projection, static_cast<float>(radians), m_aspect,
                               static_cast<float>(m_zNear), static_cast<float>(m_zFar));
    m_projectionDirty = true;
}

void Camera::calcProjection() {
    buildPerspective();
    updateMatrices();
}

void Camera::calcView() {
    // Without the flag, an unattached camera with a clean projection would take the early return
    // in updateMatrices.
    m_viewDirty = true;
    updateMatrices();
}

// Works in dependency order: inverse projection, view and its inverse, then the product, its
// inverse and the planes. The signals come after all of these, so listeners find them in step.
// With an attach point the view counts as changed on every call, even if the point stood still.
void Camera::updateMatrices() {
    if (m_projectionDirty)
        D3DXMatrixInverse(&m_inverseProjection, nullptr, &m_projection);
    const bool viewChanged = m_viewDirty || m_attachPoint != nullptr;
    if (viewChanged) {
        if (m_attachPoint && m_useAttachPointTransform) {
            // Has to come first, since the inverse read next is a cached matrix. With row vectors
            // the product goes from world to attach point space, then through the camera's own
            // local view.
            m_attachPoint->updateWorldMatrix();
            D3DXMatrixMultiply(&m_view, &m_attachPoint->getInverseWorldMatrix(), &m_localView);
        } else {
            m_view = m_localView;
        }
        D3DXMatrixInverse(&m_inverseView, nullptr, &m_view);
    }
    if (!m_projectionDirty && !viewChanged)
        return;
    D3DXMatrixMultiply(&m_viewProjection, &m_view, &m_projection);
    D3DXMatrixInverse(&m_inverseViewProjection, nullptr, &m_viewProjection);
    extractFrustumPlanes();
    if (m_projectionDirty)
        sigProjectionChanged.emit(*this);
    if (viewChanged)
        sigViewChanged.emit(*this);
    sigMatricesChanged.emit(*this);
    m_projectionDirty = false;
    m_viewDirty = false;
}

// Each clip coordinate is the dot product of a world point with one column. Inside means -w <= x
// <= w, -w <= y <= w and 0 <= z <= w, and each inequality gives a plane: x >= -w becomes c4 + c1
// >= 0. Near is c3 alone because Direct3D clip depth starts at 0.
void Camera::extractFrustumPlanes() {
    const D3DXMATRIX& m = m_viewProjection;
    // Column k of the row-vector matrix: (m._1k, m._2k, m._3k, m._4k).
    const D3DXPLANE c1(m._11, m._21, m._31, m._41);
    const D3DXPLANE c2(m._12, m._22, m._32, m._42);
    const D3DXPLANE c3(m._13, m._23, m._33, m._43);
    const D3DXPLANE c4(m._14, m._24, m._34, m._44);
    auto add = [](const D3DXPLANE& a, const D3DXPLANE& b) {
        return D3DXPLANE(a.a + b.a, a.b + b.b, a.c + b.c, a.d + b.d);
    };
    auto sub = [](const D3DXPLANE& a, const D3DXPLANE& b) {
        return D3DXPLANE(a.a - b.a, a.b - b.b, a.c - b.c, a.d - b.d);
    };
    m_frustumPlanes[0] = add(c4, c1);
    m_frustumPlanes[1] = sub(c4, c1);
    m_frustumPlanes[2] = sub(c4, c2);
    m_frustumPlanes[3] = add(c4, c2);
    m_frustumPlanes[4] = c3;
    m_frustumPlanes[5] = sub(c4, c3);
    for (D3DXPLANE& p : m_frustumPlanes) {
        // Dividing by the normal's length makes the plane value a distance in world units, which
        // isSphereVisible compares with a radius.
        const float length = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        if (length > 0.0f)
            p /= length;
    }
}

void Camera::applyTransforms() {
    IDirect3DDevice9* device = m_device ? m_device->getDevice() : nullptr;
    if (!device)
        return;
    device->SetTransform(D3DTS_PROJECTION, &m_projection);
    device->SetTransform(D3DTS_VIEW, &m_view);
    device->SetTransform(D3DTS_WORLD, &m_world);
}

void Camera::getNearFar(double& zNear, double& zFar) const {
    zNear = m_zNear;
    zFar = m_zFar;
}

// An index outside 0 to 5 leaves out untouched; the overload that returns a reference has no such
// check.
void Camera::getFrustumPlane(float out[4], const int& index) const {
    if (index < 0 || index > 5)
        return;
    const D3DXPLANE& p = m_frustumPlanes[index];
    out[0] = p.a;
    out[1] = p.b;
    out[2] = p.c;
    out[3] = p.d;
}

// ---- culling ----

uint32_t Camera::testBox(const D3DXVECTOR3& min, const D3DXVECTOR3& max) const {
    uint32_t result = 2;
    for (const D3DXPLANE& p : m_frustumPlanes) {
        // Picks the corner farthest along the normal (p) and the one farthest against it (n). If
        // even p is behind the plane, the whole box is. For normal (1, 0, 0), d = 0 and x from -1
        // to 2, p gives 2 and n gives -1, so the box crosses.
        const float px = p.a >= 0.0f ? max.x : min.x, nx = p.a >= 0.0f ? min.x : max.x;
        const float py = p.b >= 0.0f ? max.y : min.y, ny = p.b >= 0.0f ? min.y : max.y;
        const float pz = p.c >= 0.0f ? max.z : min.z, nz = p.c >= 0.0f ? min.z : max.z;
        if (p.a * px + p.b * py + p.c * pz + p.d < 0.0f)
            return 0;
        // The loop goes on after a crossing, since a later plane can still put the box wholly
        // outside. A box that is outside the frustum but not wholly behind a single plane also
        // ends as 1.
        if (p.a * nx + p.b * ny + p.c * nz + p.d < 0.0f)
            result = 1;
    }
    return result;
}

bool Camera::isSphereVisible(const D3DXVECTOR3& centre, const double& radius) const {
    for (const D3DXPLANE& p : m_frustumPlanes) {
        const double value = p.a * centre.x + p.b * centre.y + p.c * centre.z + p.d;
        // With radius 2 a value of -2 is outside and -1.9 is not. At radius 0 a point on a plane
        // is outside, unlike a box corner in testBox.
        if (-radius >= value)
            return false;
    }
    return true;
}

// ---- setters ----

void Camera::setAspectRatio(float aspect) {
    // Must be off before the rebuild, or buildPerspective could replace the given aspect with the
    // screen's.
    m_aspectFromScreen = false;
    m_aspect = aspect;
    calcProjection();
}

void Camera::setFov(const double& fov) {
    m_fov.fov = fov;
    // Makes the effective angle equal fov right now. Setting 80 at aspect 1.6 gives 100 once the
    // aspect is 2.0.
    m_fov.referenceAspect = m_aspect;
    m_fov.absolute = m_aspect <= 0.0f;
    calcProjection();
}

void Camera::setFov(const double& fov, const double& referenceAspect) {
    m_fov.fov = fov;
    // getEffectiveFov and savedFov divide by the reference aspect unless this flag is set, so it
    // covers every reference that is not positive.
    m_fov.absolute = referenceAspect <= 0.0;
    m_fov.referenceAspect = referenceAspect;
    calcProjection();
}

void Camera::setNearFar(const double& zNear, const double& zFar) {
    m_zNear = zNear;
    m_zFar = zFar;
    calcProjection();
}

void Camera::reflect(const D3DXPLANE& plane) {
    D3DXMATRIX mirror;
    D3DXMatrixReflect(&mirror, &plane);
    // The mirror is applied before the local view, so the plane is in world space for an
    // unattached camera and in the attach point's space while its transform is used. A mirrored
    // view flips triangle winding, which matters for back-face culling; reflecting again at the
    // same plane undoes it.
    D3DXMatrixMultiply(&m_localView, &mirror, &m_localView);
    m_viewDirty = true;
    updateMatrices();
}

void Camera::setFovExtrema(const FovSetting& lower, const FovSetting& upper) {
    m_fovExtrema[0] = lower;
    m_fovExtrema[1] = upper;
}

void Camera::setMoveKey(MoveKey slot, uint8_t scanCode, float speed) {
    if (slot >= KEY_COUNT)
        return;
    m_moveKeys[slot] = scanCode;
    m_moveSpeeds[slot] = speed;
}

bool Camera::isKeyDown(uint8_t scanCode) const {
    return m_input && m_input->getInputState()->m_keyState.isKeyDown(scanCode, false);
}

bool Camera::isMoveKeyDown(MoveKey slot) const {
    return !m_keysDisabled && m_moveKeys[slot] != 0 && isKeyDown(m_moveKeys[slot]);
}

// ---- positions and directions ----

D3DXVECTOR3& Camera::getPosition(D3DXVECTOR3& out) const {
    // The inverse view maps camera to world space, so its translation row is the eye in world
    // space, attach transform included.
    out = D3DXVECTOR3(m_inverseView._41, m_inverseView._42, m_inverseView._43);
    return out;
}

D3DXMATRIX& Camera::getViewRotation(D3DXMATRIX& out) const {
    D3DXMATRIX rotation = m_inverseView;
    rotation._41 = 0.0f;
    rotation._42 = 0.0f;
    rotation._43 = 0.0f;
    D3DXMatrixInverse(&out, nullptr, &rotation);
    return out;
}

D3DXVECTOR3& Camera::getLookAt(D3DXVECTOR3& out) const {
    // One unit along the camera's +Z. The result is a point, not a direction: an unrotated camera
    // at (5, 2, 0) gives (5, 2, 1).
    const D3DXVECTOR3 ahead(0.0f, 0.0f, 1.0f);
    D3DXVec3TransformCoord(&out, &ahead, &m_inverseView);
    return out;
}

D3DXVECTOR3& Camera::getEyePosition(D3DXVECTOR3& out) const {
    return getPosition(out);
}

D3DXVECTOR3& Camera::getUp(D3DXVECTOR3& out) const {
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXVec3TransformNormal(&out, &up, &m_inverseView);
    return out;
}

// ---- attachment ----

void Camera::setAttachPoint(AttachPoint* point) {
    // Disconnecting first also leaves a single connection when the same point is set again. The
    // view takes up a new point at the next updateMatrices.
    if (m_attachPoint)
        m_attachPoint->sigDestroyed.disconnect(this);
    m_attachPoint = point;
    if (m_attachPoint)
        m_attachPoint->sigDestroyed.connect(this, &Camera::onAttachedObjectDestroyed);
}

void Camera::setAttachObject(AttachPointOwner* object) {
    if (m_attachObjectNamed)
        m_attachObjectNamed->sigDestroyed.disconnect(this);
    m_attachObject = object;
    m_attachObjectNamed = object ? &object->getAttachOwnerObject() : nullptr;
    // attachNext adds 1, which wraps this unsigned value to 0, so following starts at the first
    // point. For a null object it sees a count of 0 and detaches.
    m_attachIndex = 0xFFFFFFFFu;
    attachNext();
    if (m_attachObjectNamed)
        m_attachObjectNamed->sigDestroyed.connect(this, &Camera::onAttachedObjectDestroyed);
}

AttachPoint* Camera::attachNext() {
    const uint32_t count = m_attachObject ? m_attachObject->getCameraAttachPointCount() : 0;
    // An object without camera attach points leaves nothing to follow.
    if (count == 0) {
        setAttachPoint(nullptr);
        return nullptr;
    }
    m_attachIndex = (m_attachIndex + 1u) % count;
    setAttachPoint(m_attachObject->getCameraAttachPoint(m_attachIndex));
    return m_attachPoint;
}

AttachPoint* Camera::attachPrevious() {
    const uint32_t count = m_attachObject ? m_attachObject->getCameraAttachPointCount() : 0;
    if (count == 0) {
        setAttachPoint(nullptr);
        return nullptr;
    }
    // Adding count keeps a step back from 0 in range: with 3 points, 0 - 1 + 3 = 2, the last one.
    m_attachIndex = (m_attachIndex - 1u + count) % count;
    setAttachPoint(m_attachObject->getCameraAttachPoint(m_attachIndex));
    return m_attachPoint;
}

// Serves both the owner and the attach point, told apart by address. Losing the owner also drops
// the point, through attachNext. Losing only the point keeps the owner, so attachNext can still
// pick another.
void Camera::onAttachedObjectDestroyed(NamedObject* object) {
    if (m_attachObjectNamed && object == m_attachObjectNamed)
        setAttachObject(nullptr);
    if (object == m_attachPoint)
        setAttachPoint(nullptr);
}

void Camera::onAfterReset() {
    // The screen size may have changed, so an aspect taken from the screen is read anew here.
    calcProjection();
}

void Camera::update(const double& dt) {
    // Picks up movement of the followed point. While attached, listeners therefore get
    // sigViewChanged and sigMatricesChanged on every update.
    if (m_attachPoint)
        updateMatrices();
    smoothFocalDistance(dt);
}

// ---- saving ----

XMLNode* Camera::vectorNode(const wchar_t* name, const D3DXVECTOR3& v) {
    XMLNode* child = new XMLNode(name);
    child->addAttribute(new XMLAttribute(L"X", v.x));
    child->addAttribute(new XMLAttribute(L"Y", v.y));
    child->addAttribute(new XMLAttribute(L"Z", v.z));
    return child;
}

void Camera::save(XMLNode& node) {
    saveBase(node);
}

void Camera::saveBase(XMLNode& node) {
    NamedObject::save(node);
    node.addAttribute(new XMLAttribute(L"FOV", savedFov(m_fov)));
    const std::wstring extrema = XMLProperty(savedFov(m_fovExtrema[0])).getValue() + L" " +
                                 XMLProperty(savedFov(m_fovExtrema[1])).getValue();
    node.addAttribute(new XMLAttribute(L"FOV_EXTREMA", extrema));
    node.addAttribute(new XMLAttribute(L"ZNEAR", m_zNear));
    node.addAttribute(new XMLAttribute(L"ZFAR", m_zFar));
    node.addAttribute(new XMLAttribute(L"USER_STRING", m_userString));
    node.addAttribute(new XMLAttribute(L"USER_ID", m_userId));

    XMLNode* focal = new XMLNode(L"FOCAL_PARAMS");
    focal->addAttribute(new XMLAttribute(L"FOCAL_SAMPLES", m_focal.samples));
    focal->addAttribute(new XMLAttribute(L"FOCAL_RINGS", m_focal.rings));
    focal->addAttribute(new XMLAttribute(L"FOCAL_WINKEL", m_focal.angle));
    focal->addAttribute(new XMLAttribute(L"FOCAL_CHANGE_SPEED", m_focal.changeSpeed));
    focal->addAttribute(new XMLAttribute(L"FOCAL_LENGTH_MIN", m_focal.lengthMin));
    focal->addAttribute(new XMLAttribute(L"FOCAL_LENGTH_MAX", m_focal.lengthMax));
    focal->addAttribute(new XMLAttribute(L"CALC_FOCAL_LENGTH", m_focal.calcLength));
    focal->addAttribute(new XMLAttribute(L"CALC_FOCAL_DIST", m_focal.calcDistance));
    focal->addAttribute(new XMLAttribute(L"CALC_TYPE", focalCalcTypeName(m_focal.calcType)));
    node.addChild(focal);

    XMLNode* keys = new XMLNode(L"KEYS");
    keys->addAttribute(new XMLAttribute(L"DISABLE_KEYS", m_keysDisabled));
    // Keys are saved by their names in the active layout. Without one, KEYS holds just
    // DISABLE_KEYS, while the speeds below are written in any case.
    if (const TastaturLayout* layout = TastaturLayoutManager::getInstance()->getActiveLayout()) {
        for (const SavedKey& k : kSavedKeys)
            keys->addAttribute(new XMLAttribute(k.name, layout->getKeyName(m_moveKeys[k.slot])));
    }
    node.addChild(keys);

    XMLNode* speeds = new XMLNode(L"SPEED_KEYS");
    for (const SavedKey& k : kSavedKeys)
        speeds->addAttribute(new XMLAttribute(k.name, m_moveSpeeds[k.slot]));
    node.addChild(speeds);
}

} // namespace Ostrel
