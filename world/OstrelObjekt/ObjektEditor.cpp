// The object manager's mouse and key editor: picking through the active
// camera, dragging the edit object over a drag surface (move, scale, rotate,
// velocity), copying parts of another object's transform with the right
// button, and the axis, surface and copy keys.

#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "platform/dinput/DInput.h"
#include "render3d/camera/Camera.h"
#include "render3d/camera/CameraManager.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/scene/SceneGraph.h"

#include <cfloat>
#include <cmath>

namespace Ostrel {

namespace {

constexpr float kEditorDegree = 0.017453292f;
// Half the side of the square that drag surfaces 0 and 1 lay around the edit object, so the square
// is 4096 units wide. A ray that meets the surface further out counts as a miss, and the mouse
// move has no effect.
constexpr float kSurfaceHalf = 2048.0f;
// Mouse travel below which a left press and release is a click.
constexpr float kClickTravel = 10.0f;

// Null when there is no camera manager or it has no active camera; mouseRay turns that into a
// failed pick.
Camera* activeCamera() {
    CameraManager* cameras = CameraManager::getInstance();
    return cameras ? cameras->getActiveCamera() : nullptr;
}

// A key of the live input state, false while the console is open.
bool editorKeyDown(unsigned char key) {
    DirectInputInterface* input = DirectInputInterface::existingInstance();
    return input && input->getState()->m_keyState.isKeyDown(key, false);
}

bool consoleOpen() {
    OstrelEngine* engine = OstrelEngine::existingInstance();
    return engine && engine->isConsoleActive();
}

// The pointer leads into the live input state, so it shows the mouse as it is at the time of
// reading. It is null when no input interface exists.
const MouseState* liveMouse() {
    DirectInputInterface* input = DirectInputInterface::existingInstance();
    return input ? &input->getState()->m_mouseState : nullptr;
}

// Components of the axes outside the mask become 0.
D3DXVECTOR3 masked(const D3DXVECTOR3& v, uint32_t mask) {
    return D3DXVECTOR3((mask & 1) ? v.x : 0.0f, (mask & 2) ? v.y : 0.0f, (mask & 4) ? v.z : 0.0f);
}

// The components of the axes in the mask taken from another vector.
D3DXVECTOR3 takeMasked(const D3DXVECTOR3& mine, const D3DXVECTOR3& theirs, uint32_t mask) {
    // With mask 5 (x and z), mine (1, 2, 3) and theirs (7, 8, 9) give (7, 2, 9).
    return D3DXVECTOR3((mask & 1) ? theirs.x : mine.x, (mask & 2) ? theirs.y : mine.y, (mask & 4) ? theirs.z : mine.z);
}

} // namespace

// Picking.

void ObjektManager::calcPickRay(const float point[2], Camera& camera, D3DXVECTOR3& origin, D3DXVECTOR3& direction) {
    // The pixel is mapped to -1..1 on both axes, y being flipped because pixels count downwards,
    // and divided by the projection's scales. That gives a view space direction with z = 1. On an
    // 800 pixel wide screen x = 400 gives vx = 0, and x = 800 gives 1 / _11. Without a display
    // interface the size is taken as 1 by 1, which avoids a division by zero.
    const D3DXMATRIX& p = camera.getProjectionMatrix();
    D3DInterface* d3d = D3DInterface::getInstance();
    const float w = d3d ? float(d3d->getWidth()) : 1.0f;
    const float h = d3d ? float(d3d->getHeight()) : 1.0f;
    const float vx = ((2.0f * point[0] / w) - 1.0f) / p._11;
    const float vy = -((2.0f * point[1] / h) - 1.0f) / p._22;
    const D3DXMATRIX& v = camera.getInverseViewMatrix();
    // The rows of the inverse view matrix are the camera's right, up and forward axes in world
    // space, and its fourth row is the eye. The sum therefore turns the view direction into the
    // world without applying the translation.
    const D3DXVECTOR3 d(vx * v._11 + vy * v._21 + v._31, vx * v._12 + vy * v._22 + v._32,
                        vx * v._13 + vy * v._23 + v._33);
    // The unit length matters: callers use hit values along this ray as world distances.
    D3DXVec3Normalize(&direction, &d);
    origin = D3DXVECTOR3(v._41, v._42, v._43);
}

bool ObjektManager::mouseRay(D3DXVECTOR3& origin, D3DXVECTOR3& direction, Camera*& camera) {
    camera = activeCamera();
    const MouseState* mouse = liveMouse();
    if (!camera)
        return false;
    // Without an input interface the ray goes through pixel (0, 0), the top left corner, and the
    // call still succeeds.
    const float point[2] = {mouse ? mouse->m_pixelX : 0.0f, mouse ? mouse->m_pixelY : 0.0f};
    calcPickRay(point, *camera, origin, direction);
    return true;
}

// Builds a large quad for the surface mode and meets it with the mouse ray. Returns false and
// leaves out untouched when there is no edit object, no camera, an unknown mode or no hit. The
// reference point matters in mode 2 alone, where its distance from the eye sets the depth of the
// quad. Mode 0 uses neither the reference nor extraDistance.
bool ObjektManager::pickDragPoint(D3DXVECTOR3& out, int32_t planeMode, const D3DXVECTOR3& reference,
                                  float extraDistance) {
    D3DXVECTOR3 origin, direction;
    Camera* camera = nullptr;
    if (!m_editObjekt || !mouseRay(origin, direction, camera))
        return false;
    const D3DXVECTOR3 c = m_editObjekt->getPosition();
    const D3DXVECTOR3 toReference = reference - origin;
    const float d = D3DXVec3Length(&toReference) + extraDistance;
    D3DXVECTOR3 corner[4];
    switch (planeMode) {
    // A level surface at the height of the object, so a drag over it changes x and z.
    case 0:
        corner[0] = D3DXVECTOR3(c.x - kSurfaceHalf, c.y, c.z - kSurfaceHalf);
        corner[1] = D3DXVECTOR3(c.x - kSurfaceHalf, c.y, c.z + kSurfaceHalf);
        corner[2] = D3DXVECTOR3(c.x + kSurfaceHalf, c.y, c.z - kSurfaceHalf);
        corner[3] = D3DXVECTOR3(c.x + kSurfaceHalf, c.y, c.z + kSurfaceHalf);
        break;
    // An upright surface through the object that turns with the camera about the vertical axis.
    case 1: {
        D3DXMATRIX rotation;
        camera->getViewRotation(rotation);
        const D3DXVECTOR3 ahead(0.0f, 0.0f, 1.0f);
        D3DXVECTOR3 f;
        D3DXVec3TransformCoord(&f, &ahead, &rotation);
        // Dropping y leaves the heading alone, which keeps the surface upright however far the
        // camera is tilted.
        f.y = 0.0f;
        D3DXVec3Normalize(&f, &f);
        float a;
        // Finds the angle of (f.x, f.z) over the full circle. atan covers half of it, so a
        // negative x adds pi: (-1, 0) gives atan(0) + pi = pi. x = 0 has its own branch because
        // the quotient would divide by zero.
        if (f.x > 0.0f)
            a = std::atan(f.z / f.x);
        else if (f.x < 0.0f)
            a = std::atan(f.z / f.x) + float(M_PI);
        else
            a = f.z >= 0.0f ? float(M_PI / 2) : float(3 * M_PI / 2);
        D3DXMATRIX turn;
        D3DXMatrixRotationY(&turn, a);
        // The quad is built in the local plane x = extraDistance, turned about Y and then moved to
        // the object. extraDistance thus shifts it along its own normal.
        const D3DXVECTOR3 local[4] = {{extraDistance, -kSurfaceHalf, -kSurfaceHalf},
                                      {extraDistance, kSurfaceHalf, -kSurfaceHalf},
                                      {extraDistance, -kSurfaceHalf, kSurfaceHalf},
                                      {extraDistance, kSurfaceHalf, kSurfaceHalf}};
        for (int i = 0; i < 4; ++i) {
            D3DXVec3TransformCoord(&corner[i], &local[i], &turn);
            corner[i] += c;
        }
        break;
    }
    // A surface across the view, spanned by the rays through the four screen corners. Those rays
    // have unit length, so d is the distance to the corners and the middle of the quad lies
    // nearer. With a field of view of 90 degrees both ways and d = 10, its depth is 10 / sqrt(3),
    // about 5.77.
    case 2: {
        D3DInterface* d3d = D3DInterface::getInstance();
        const float w = float(d3d->getWidth()), h = float(d3d->getHeight());
        const float screen[4][2] = {{0.0f, 0.0f}, {0.0f, h}, {w, 0.0f}, {w, h}};
        for (int i = 0; i < 4; ++i) {
            D3DXVECTOR3 o, dir;
            calcPickRay(screen[i], *camera, o, dir);
            corner[i] = o + d * dir;
        }
        break;
    }
    default:
        return false;
    }
    // The two triangles share the diagonal from corner 1 to corner 2 and cover the quad together,
    // so the corner order used in the modes above has to stay as it is.
    float t = 0.0f, u = 0.0f, v = 0.0f;
    if (!D3DXIntersectTri(&corner[0], &corner[1], &corner[2], &origin, &direction, &u, &v, &t) &&
        !D3DXIntersectTri(&corner[1], &corner[2], &corner[3], &origin, &direction, &u, &v, &t))
        return false;
    out = origin + t * direction;
    return true;
}

// Returns the nearest visible object under the mouse and its distance along the ray, or null with
// distance left at FLT_MAX. The result is a plain pointer without a reference of its own;
// setEditObjekt takes one for an object that is to be kept.
WorldObjekt* ObjektManager::pickNearest(float& distance) {
    D3DXVECTOR3 origin, direction;
    Camera* camera = nullptr;
    distance = FLT_MAX;
    if (!mouseRay(origin, direction, camera) || !m_sceneGraph)
        return nullptr;
    std::vector<BaseObjekt*> visible;
    m_sceneGraph->getVisibleObjects(camera, visible);
    WorldObjekt* found = nullptr;
    for (BaseObjekt* o : visible) {
        // The cast is unchecked, so the scene graph must hand out nothing but WorldObjekts here.
        auto* w = static_cast<WorldObjekt*>(o);
        float hit = 0.0f;
        // The best distance so far goes in as the limit and is compared again afterwards, so of
        // two equally near objects the first stays.
        if (w->intersectRay(origin, direction, distance, hit) && hit < distance) {
            distance = hit;
            found = w;
        }
    }
    return found;
}

WorldObjekt* ObjektManager::pickObjekt() {
    float distance = 0.0f;
    return pickNearest(distance);
}

// The point where the mouse ray meets the nearest visible object. With nothing under the mouse it
// is the eye point, and without a camera it is the world origin.
D3DXVECTOR3 ObjektManager::pickSurfacePoint() {
    D3DXVECTOR3 origin, direction;
    Camera* camera = nullptr;
    if (!mouseRay(origin, direction, camera))
        return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    float distance = 0.0f;
    if (!pickNearest(distance))
        return origin;
    return origin + distance * direction;
}

// Records where a drag starts: the point under the mouse, the object's scale, and the offset from
// object to point. onMouseMoved measures against these, so the object keeps its place relative to
// the cursor and does not jump its centre to it. If the ray misses the surface, the object's own
// position serves and the offset is zero.
void ObjektManager::anchorAt(const D3DXVECTOR3& reference) {
    if (!m_editObjekt)
        return;
    if (!pickDragPoint(m_anchorPoint, m_planeMode, reference, 0.0f))
        m_anchorPoint = m_editObjekt->getPosition();
    m_anchorScale = m_editObjekt->getScale();
    m_anchorOffset = m_anchorPoint - m_editObjekt->getPosition();
}

// The input signals.

void ObjektManager::onMouseButtonDown(MouseState& /*mouse*/, const OstrelMouseButton& button) {
    if (!m_mouseMode)
        return;
    // The press starts the travel count afresh; onMouseButtonUp reads it to tell a click from a
    // drag.
    if (button == MOUSE_LEFT) {
        m_dragDistance = 0.0f;
        if (m_editObjekt)
            anchorAt(m_editObjekt->getPosition());
    } else if (button == MOUSE_MIDDLE) {
        // Steps through the operations 0 to 4 and then back to 0. From EDIT_SCALE upwards the
        // surface and the axis mask are reset, scaling to the surface across the view and the rest
        // to the level one, and the anchor is taken anew for that surface.
        m_editOperation = (m_editOperation + 1) % 5;
        if (m_editObjekt && m_editOperation >= EDIT_SCALE) {
            m_planeMode = m_editOperation == EDIT_SCALE ? 2 : 0;
            m_axisMask = 7;
            // Copied first because anchorAt writes m_anchorPoint while it still holds its argument
            // by reference.
            const D3DXVECTOR3 reference = m_anchorPoint;
            anchorAt(reference);
        }
    }
}

void ObjektManager::onMouseButtonUp(MouseState& /*mouse*/, const OstrelMouseButton& button) {
    if (!m_mouseMode)
        return;
    // onMouseMoved counts travel while an edit object is set, so with nothing selected a left
    // release is a click however far the mouse went.
    if (button == MOUSE_LEFT && m_dragDistance < kClickTravel) {
        WorldObjekt* hit = pickObjekt();
        // A plain click selects, or clears the selection and the operation on empty ground. With
        // space held or the console open, the object's name goes into the console line and the
        // selection stays.
        if (!editorKeyDown(DIK_SPACE) && !consoleOpen()) {
            if (hit) {
                setEditObjekt(hit);
                anchorAt(hit->getPosition());
            } else {
                setEditObjekt(nullptr);
                m_editOperation = EDIT_NONE;
            }
        } else if (hit) {
            if (OstrelEngine* engine = OstrelEngine::existingInstance())
                engine->insertConsoleText(L" " + hit->getName());
        }
        return;
    }
    if (button != MOUSE_RIGHT || !m_editObjekt)
        return;
    const bool shift = editorKeyDown(DIK_LSHIFT) || editorKeyDown(DIK_RSHIFT);
    const bool tab = editorKeyDown(DIK_TAB);
    const bool control = editorKeyDown(DIK_LCONTROL) || editorKeyDown(DIK_RCONTROL);
    const bool space = editorKeyDown(DIK_SPACE);
    // Tab comes before the other keys and ends the handling. With nothing under the mouse, the
    // unlocked axes take the camera's position.
    if (tab) {
        // Without an active camera there is no ray, and nothing is placed.
        if (!activeCamera())
            return;
        const D3DXVECTOR3 p = pickSurfacePoint();
        m_editObjekt->setPosition(takeMasked(m_editObjekt->getPosition(), p, m_axisMask));
        return;
    }
    WorldObjekt* h = pickObjekt();
    if (!h)
        return;
    // These three can be held together to copy several parts in one click. The axis mask limits
    // position and scale, while the rotation is copied whole.
    if (shift)
        m_editObjekt->setPosition(takeMasked(m_editObjekt->getPosition(), h->getPosition(), m_axisMask));
    if (control)
        m_editObjekt->setRotationQuaternion(h->getRotation());
    if (space)
        m_editObjekt->setScale(takeMasked(m_editObjekt->getScale(), h->getScale(), m_axisMask));
}

void ObjektManager::onMouseMoved(MouseState& mouse, const OstrelAchse& /*axis*/) {
    if (!m_mouseMode || !mouse.isButtonDown(MOUSE_LEFT) || !m_editObjekt)
        return;
    const float dx = mouse.m_deltaX, dy = mouse.m_deltaY, dw = mouse.m_deltaZ;
    // The wheel counts as travel too: a wheel delta of 120 is past the click limit of 10 by
    // itself.
    m_dragDistance += std::sqrt(dx * dx + dy * dy + dw * dw);
    const bool shift = editorKeyDown(DIK_LSHIFT) || editorKeyDown(DIK_RSHIFT);
    const bool control = editorKeyDown(DIK_LCONTROL) || editorKeyDown(DIK_RCONTROL);
    const D3DXVECTOR3 position = m_editObjekt->getPosition();
    D3DXVECTOR3 point;
    switch (m_editOperation) {
    case EDIT_MOVE: {
        // The wheel moves the surface by one unit per 120 of delta, by an eighth with shift and by
        // four with control; both together give half a unit.
        float e = dw / 120.0f;
        if (shift)
            e *= 0.125f;
        if (control)
            e *= 4.0f;
        if (pickDragPoint(point, m_planeMode, m_anchorPoint, e))
            m_editObjekt->setPosition(position + masked(point - m_anchorOffset - position, m_axisMask));
        break;
    }
    case EDIT_VELOCITY:
        // The object stays put and its velocity becomes the vector from it to the dragged point,
        // one unit of speed per unit of distance. Locked axes get velocity 0, not their former
        // value.
        if (pickDragPoint(point, m_planeMode, m_anchorPoint, 0.0f))
            m_editObjekt->setVelocity(masked(point - m_anchorOffset - position, m_axisMask));
        break;
    case EDIT_SCALE: {
        if (!pickDragPoint(point, 2, position, 0.0f))
            break;
        const D3DXVECTOR3 now = position - point, then = position - m_anchorPoint;
        const float from = D3DXVec3Length(&then);
        // An anchor on the object itself gives no measure: the scale stays.
        if (!(from > 0.0f))
            break;
        // The factor is the cursor's distance from the object now over that at the anchor, and it
        // is applied to the scale stored there. Repeated moves therefore do not compound: from 4
        // to 6 units is a factor of 1.5, and a scale of 2 becomes 3.
        const float f = D3DXVec3Length(&now) / from;
        D3DXVECTOR3 scale = m_anchorScale;
        if (m_axisMask & 1)
            scale.x *= f;
        if (m_axisMask & 2)
            scale.y *= f;
        if (m_axisMask & 4)
            scale.z *= f;
        m_editObjekt->setScale(scale);
        break;
    }
    case EDIT_ROTATE: {
        // These are degrees: 8 pixels of travel make one degree, and a wheel delta of 120 makes an
        // eighth of one.
        float ax = dx * 0.125f, ay = dy * 0.125f, aw = dw * 0.125f;
        if (shift) {
            ax *= 0.125f;
            ay *= 0.125f;
            aw *= 0.125f;
        }
        if (control) {
            ax *= 4.0f;
            ay *= 4.0f;
            aw *= 4.0f;
        }
        aw /= 120.0f;
        // The mask names the axis turned about, not the mouse direction: vertical travel turns
        // about x, horizontal travel about y and the wheel about z.
        if (!(m_axisMask & 1))
            ay = 0.0f;
        if (!(m_axisMask & 2))
            ax = 0.0f;
        if (!(m_axisMask & 4))
            aw = 0.0f;
        D3DXQUATERNION delta, q;
        D3DXQuaternionRotationYawPitchRoll(&delta, ax * kEditorDegree, ay * kEditorDegree, aw * kEditorDegree);
        const D3DXQUATERNION rotation = m_editObjekt->getRotation();
        if (m_planeMode == 0) {
            // D3DXQuaternionMultiply applies its first rotation before its second, so the new turn
            // comes after the object's own and runs about the world axes.
            D3DXQuaternionMultiply(&q, &rotation, &delta);
        } else if (m_planeMode == 1) {
            // The Euler angles take the degrees as they are, without kEditorDegree. The result is
            // read back as a quaternion so that the shared end of this case can store it.
            const D3DXVECTOR3 euler = m_editObjekt->getRotationEuler() + D3DXVECTOR3(ax, ay, aw);
            m_editObjekt->setRotationEuler(euler);
            q = m_editObjekt->getRotation();
        } else if (Camera* camera = activeCamera()) {
            D3DXMATRIX view;
            camera->getViewRotation(view);
            D3DXQUATERNION c, inverse, step;
            D3DXQuaternionRotationMatrix(&c, &view);
            D3DXQuaternionInverse(&inverse, &c);
            D3DXQuaternionNormalize(&inverse, &inverse);
            // The rotation is carried over by the camera's rotation, turned by the delta there and
            // carried back by the inverse, so the turn follows the camera's axes.
            D3DXQuaternionMultiply(&step, &rotation, &c);
            D3DXQuaternionMultiply(&step, &step, &delta);
            D3DXQuaternionMultiply(&q, &step, &inverse);
        } else {
            q = delta;
        }
        // Many small multiplications let the length drift from 1, which would distort the object;
        // this removes the drift at each step.
        D3DXQuaternionNormalize(&q, &q);
        m_editObjekt->setRotationQuaternion(q);
        break;
    }
    default:
        break;
    }
}

void ObjektManager::onKeyPressed(KeyState& /*keys*/, const unsigned char& key) {
    // Copying works outside mouse mode too, with the left control key alone. The copy becomes the
    // edit object and enters the scene, so the next drag moves the copy and leaves the source
    // where it is.
    if (key == DIK_V && editorKeyDown(DIK_LCONTROL) && m_editObjekt) {
        if (WorldObjekt* copy = cloneNamedInstance(m_editObjekt)) {
            // A copy whose name is taken is let go, and the edit object stays.
            if (!addObjekt(copy, true))
                return;
            setEditObjekt(copy);
            addToScene(copy);
        }
    }
    if (!m_mouseMode)
        return;
    const int32_t before = m_planeMode;
    const bool shift = editorKeyDown(DIK_LSHIFT) || editorKeyDown(DIK_RSHIFT);
    // Without shift a key flips one axis in the mask: 7 ^ 2 = 5 locks y, and a second press frees
    // it. The mask can reach 0, and then drags change no axis.
    if (!shift) {
        if (key == DIK_X)
            m_axisMask ^= 1;
        else if (key == 0x2C)
            m_axisMask ^= 2;
        else if (key == 0x15)
            m_axisMask ^= 4;
    } else if (m_editOperation == EDIT_MOVE || m_editOperation == EDIT_VELOCITY || m_editOperation == EDIT_ROTATE) {
        if (key == DIK_X || key == 0x15)
            m_planeMode = 0;
        else if (key == 0x2C)
            m_planeMode = 1;
        else if (key == DIK_C && m_editOperation == EDIT_ROTATE)
            m_planeMode = 2;
    }
    if (m_planeMode != before && m_editObjekt) {
        // The old anchor lies on the former surface. Without a new one, the next mouse move would
        // make the object jump by the difference between the two points.
        const D3DXVECTOR3 reference = m_anchorPoint;
        anchorAt(reference);
    }
}

} // namespace Ostrel
