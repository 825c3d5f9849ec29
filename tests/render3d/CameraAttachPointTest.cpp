// Attach points: reading, the lazy world matrix, saving; cameras following
// points and objects that move and die.

#include "core/data/XMLNode.h"
#include "render3d/camera/DirectionalCamera.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/render3d/CameraTestUtil.h"

#include <cwchar>
#include <memory>
#include <sstream>

using namespace Ostrel;
using namespace camtest;

namespace {

// Uses EXPECT because ASSERT needs a function returning void. Text that does not parse is
// therefore reported, but the node is still returned and the test runs on.
std::unique_ptr<XMLNode> attachNode(const std::wstring& text) {
    auto node = std::make_unique<XMLNode>();
    EXPECT_TRUE(node->load(text, 1)) << "fixture text";
    return node;
}

// The odd fallback number makes a missing node or attribute fail the comparison. With 0 as the
// fallback, a check for X equal to 0 would also pass when X was never written.
float attrFloat(const XMLNode* node, const wchar_t* name) {
    const XMLAttribute* a = node ? node->findAttribute(name) : nullptr;
    return a ? a->asFloat() : -12345.0f;
}

TEST(AttachPointRead, ValuesFromTheNode) {
    // Parts left out take neutral values: position 0, scale 1, no rotation. Quaternions are
    // normalized on reading: W=2 alone becomes (0, 0, 0, 1), and (0, 3, 0, 4) has length 5 and
    // becomes (0, 0.6, 0, 0.8).
    struct {
        const wchar_t* text;
        D3DXVECTOR3 position, scale;
        D3DXQUATERNION rotation;
    } const cases[] = {
        {L"<CAMERA_ATTACH NAME=\"A\"><POSITION X=\"1\" Y=\"2\" Z=\"3\"/></CAMERA_ATTACH>",
         {1, 2, 3},
         {1, 1, 1},
         {0, 0, 0, 1}},
        {L"<CAMERA_ATTACH><SCALE Y=\"2\"/></CAMERA_ATTACH>", {0, 0, 0}, {1, 2, 1}, {0, 0, 0, 1}},
        {L"<CAMERA_ATTACH><ROTATION_QUAT W=\"2\"/></CAMERA_ATTACH>", {0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}},
        {L"<CAMERA_ATTACH><ROTATION_QUAT X=\"0\" Y=\"3\" Z=\"0\" W=\"4\"/></CAMERA_ATTACH>",
         {0, 0, 0},
         {1, 1, 1},
         {0, 0.6f, 0, 0.8f}},
        // ROTATION_QUAT wins over ROTATION.
        {L"<CAMERA_ATTACH><ROTATION YAW=\"90\"/><ROTATION_QUAT X=\"1\" W=\"0\"/></CAMERA_ATTACH>",
         {0, 0, 0},
         {1, 1, 1},
         {1, 0, 0, 0}},
        // Keys are exact: lower-case names are not read.
        {L"<CAMERA_ATTACH><position X=\"5\"/><POSITION x=\"7\" Y=\"-1\"/></CAMERA_ATTACH>",
         {0, -1, 0},
         {1, 1, 1},
         {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
        auto node = attachNode(c.text);
        AttachPoint point(*node);
        EXPECT_EQ(point.getPosition(), c.position);
        EXPECT_EQ(point.getScale(), c.scale);
        // Position and scale are compared exactly, but normalizing divides by a length, so each
        // rotation component may be off by two units in the last place.
        EXPECT_TRUE(nearUlps(point.getRotation().x, c.rotation.x, 2) &&
                    nearUlps(point.getRotation().y, c.rotation.y, 2) &&
                    nearUlps(point.getRotation().z, c.rotation.z, 2) &&
                    nearUlps(point.getRotation().w, c.rotation.w, 2));
    }
    auto named = attachNode(L"<CAMERA_ATTACH NAME=\"Bug\"/>");
    EXPECT_EQ(AttachPoint(*named).getName(), L"Bug");
    auto unnamed = attachNode(L"<CAMERA_ATTACH/>");
    // Kept in a variable so that the name and the id come from the same object. Without a NAME the
    // point is named by its id in decimal.
    const AttachPoint byId(*unnamed);
    EXPECT_EQ(byId.getName(), std::to_wstring(byId.getId()));
}

TEST(AttachPointRead, YawInDegreesBecomesAQuaternion) {
    auto node = attachNode(L"<CAMERA_ATTACH NAME=\"Y\"><ROTATION YAW=\"90\"/></CAMERA_ATTACH>");
    AttachPoint point(*node);
    // A quaternion holds the half angle: 90 degrees is about 1.5708 radians, half of that 0.7854,
    // whose sine and cosine are both about 0.7071. The degree factor is a float widened to double,
    // so the expected value carries the same rounding of the constant.
    const double half = 90.0 * static_cast<double>(0.017453292f) / 2.0;
    EXPECT_TRUE(nearUlps(point.getRotation().y, std::sin(half), 2));
    EXPECT_TRUE(nearUlps(point.getRotation().w, std::cos(half), 2));
    EXPECT_EQ(point.getRotation().x, 0.0f);
    EXPECT_EQ(point.getRotation().z, 0.0f);

    // Saved back as ROTATION_QUAT with the same quaternion.
    XMLNode saved(L"CAMERA_ATTACH");
    // Saving writes only the quaternion, never the angles it was read from. A ROTATION child
    // beside it would be dead weight, as ROTATION_QUAT wins on reading.
    point.save(saved);
    EXPECT_EQ(saved.findAttribute(L"NAME")->getValue(), L"Y");
    EXPECT_EQ(saved.findChild(L"ROTATION"), nullptr);
    const XMLNode* quat = saved.findChild(L"ROTATION_QUAT");
    ASSERT_NE(quat, nullptr);
    EXPECT_NEAR(attrFloat(quat, L"Y"), 0.707107f, 1e-6f);
    EXPECT_NEAR(attrFloat(quat, L"W"), 0.707107f, 1e-6f);
    EXPECT_EQ(attrFloat(quat, L"X"), 0.0f);
}

TEST(AttachPointRead, SaveAndReadAgainKeepsTheTransform) {
    // All three angles and an uneven scale are set, so a swapped axis or a wrong order of
    // composition would show in the matrix. The position and scale values have short exact
    // decimals, which is why they can be compared for equality after the trip through text.
    auto node = attachNode(L"<CAMERA_ATTACH NAME=\"R\"><POSITION X=\"1.5\" Y=\"-2\" Z=\"0.25\"/>"
                           L"<SCALE X=\"2\" Y=\"0.5\" Z=\"4\"/><ROTATION YAW=\"30\" PITCH=\"-20\" "
                           L"ROLL=\"10\"/></CAMERA_ATTACH>");
    AttachPoint first(*node);
    XMLNode saved(L"CAMERA_ATTACH");
    first.save(saved);
    // Through the file form and back.
    std::ostringstream bytes;
    ASSERT_TRUE(saved.write(bytes));
    const std::string text = bytes.str();
    XMLNode reread;
    // The constructor widens byte by byte, which is enough because the saved text is plain ASCII.
    ASSERT_TRUE(reread.load(std::wstring(text.begin(), text.end()), 1));
    AttachPoint second(reread);
    EXPECT_EQ(second.getName(), L"R");
    EXPECT_EQ(second.getPosition(), first.getPosition());
    EXPECT_EQ(second.getScale(), first.getScale());
    // Six significant digits of each quaternion component survive.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(static_cast<const float*>(second.getRotation())[i],
                    static_cast<const float*>(first.getRotation())[i], 2e-6f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(second.getLocalMatrix().m[i][j], first.getLocalMatrix().m[i][j], 1e-5f);
}

// Handing over a parent matrix only marks the world matrix stale; the product is made at the next
// read. The update count makes that visible.
TEST(AttachPointWorld, LazyProductOfLocalAndParent) {
    auto node = attachNode(L"<CAMERA_ATTACH><POSITION X=\"1\" Y=\"2\" Z=\"3\"/></CAMERA_ATTACH>");
    AttachPoint point(*node);
    // No parent yet: identity world, position at the origin.
    EXPECT_TRUE(D3DXMatrixIsIdentity(&point.getWorldMatrix()));
    EXPECT_EQ(point.getWorldPosition(), D3DXVECTOR3(0, 0, 0));
    // Reading the world matrix without a parent makes no product, so the count is still 0 although
    // the point has a position of its own.
    EXPECT_EQ(point.getWorldUpdateCount(), 0u);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    point.setParentMatrix(identity);
    EXPECT_FALSE(point.isWorldUpToDate());
    EXPECT_EQ(point.getWorldPosition(), D3DXVECTOR3(1, 2, 3));

    // A parent that turns a quarter about y and moves: local x Y z lands at (10 + 3, 2, -1).
    D3DXMATRIX turn, move, parent;
    D3DXMatrixRotationY(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 10, 0, 0);
    // Row vectors apply the left factor first: (1, 2, 3) turns to (3, 2, -1), then moves to (13,
    // 2, -1). Swapping the factors would move first and turn the offset as well, giving (3, 2,
    // -11).
    D3DXMatrixMultiply(&parent, &turn, &move);
    point.setParentMatrix(parent);
    point.setParentMatrix(parent); // a second hand-over before anyone asks costs nothing
    // Read after both hand-overs on purpose. If setParentMatrix made the product itself, the count
    // would already include it, and the three reads below would not add exactly one.
    const uint32_t before = point.getWorldUpdateCount();
    const D3DXMATRIX& world = point.getWorldMatrix();
    point.getWorldMatrix();
    point.getWorldPosition();
    EXPECT_EQ(point.getWorldUpdateCount(), before + 1) << "one product per parent change";
    const Mat expected = toMat(point.getLocalMatrix()) * toMat(parent);
    EXPECT_TRUE(matrixNear(world, expected, 4));
    EXPECT_TRUE(nearUlps(point.getWorldPosition().x, 13.0, 4));
    EXPECT_TRUE(nearUlps(point.getWorldPosition().y, 2.0, 4, 13.0));
    EXPECT_TRUE(nearUlps(point.getWorldPosition().z, -1.0, 4, 13.0));
    // World times its inverse must give the identity, which checks the inverse without a second
    // way of computing it.
    const Mat product = toMat(world) * toMat(point.getInverseWorldMatrix());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(product.m[i][j], i == j ? 1.0 : 0.0, 1e-5);
}

class CameraAttachment : public CameraDeviceTest {};

// Attaching an object starts at its point 0. With three points, going back from 0 wraps to 2, and
// going on from 2 wraps to 0.
TEST_F(CameraAttachment, CyclingThroughAnObjectsPoints) {
    WorldObjectDouble object(L"Obj", 3u);
    DirectionalCamera camera(L"C");
    camera.setAttachObject(&object);
    EXPECT_EQ(camera.getAttachIndex(), 0u);
    EXPECT_EQ(camera.getAttachPoint(), object.getCameraAttachPoint(0));
    EXPECT_EQ(camera.attachPrevious(), object.getCameraAttachPoint(2));
    EXPECT_EQ(camera.attachNext(), object.getCameraAttachPoint(0));
    EXPECT_EQ(camera.attachNext(), object.getCameraAttachPoint(1));

    // An object without points gives nothing to follow, and no division by zero.
    WorldObjectDouble bare(L"Bare", 0u);
    camera.setAttachObject(&bare);
    EXPECT_EQ(camera.getAttachPoint(), nullptr);
    EXPECT_EQ(camera.attachNext(), nullptr);
    EXPECT_EQ(camera.attachPrevious(), nullptr);
    // Detaching must also leave cycling harmless: with no object at all, the next point is null.
    camera.setAttachObject(nullptr);
    EXPECT_EQ(camera.attachNext(), nullptr);
}

TEST_F(CameraAttachment, ViewComposesThePointsInverseWorld) {
    WorldObjectDouble object(L"Mover", 1u);
    DirectionalCamera camera(L"C");
    camera.setEyePosition(D3DXVECTOR3(0, 0, -5));
    camera.setLookAt(D3DXVECTOR3(0, 0, -1));
    // Taken before attaching, while the view is still the camera's own. The loop sets the same eye
    // position again, so this local view stays valid for every step.
    const Mat local = toMat(camera.getLocalViewMatrix());
    camera.setAttachObject(&object);

    D3DXMATRIX world;
    for (float x : {0.0f, 4.0f, -7.5f}) {
        D3DXMatrixTranslation(&world, x, 1.0f, 2.0f);
        object.moveTo(world);
        camera.setEyePosition(D3DXVECTOR3(0, 0, -5)); // a directional camera picks the move up on a rebuild
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &world);
        // The inverse comes first: a world position is taken into the point's space, then through
        // the camera's own view. The eye, at z -5 in the point's space, therefore lands at -5 + 2
        // = -3 in the world, with x and y taken from the move.
        EXPECT_TRUE(matrixNear(camera.getViewMatrix(), toMat(inverse) * local, 4)) << "x " << x;
        D3DXVECTOR3 eye;
        camera.getPosition(eye);
        EXPECT_NEAR(eye.x, x, 1e-5f);
        EXPECT_NEAR(eye.y, 1.0f, 1e-5f);
        EXPECT_NEAR(eye.z, -3.0f, 1e-5f);
    }
}

TEST_F(CameraAttachment, LookAtCameraTurnsTowardAMovingPoint) {
    WorldObjectDouble object(L"Target", 1u);
    LookAtCamera camera(L"L");
    camera.setEyePosition(D3DXVECTOR3(0, 10, -10));
    camera.setAttachObject(&object);
    D3DXMATRIX world;
    for (const D3DXVECTOR3& at : {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(5, 1, 3), D3DXVECTOR3(-4, 2, 8)}) {
        D3DXMatrixTranslation(&world, at.x, at.y, at.z);
        object.moveTo(world);
        // Here update alone picks up the moved point, with no setter call to force a rebuild as
        // the directional camera needs.
        camera.update(0.016);
        D3DXVECTOR3 target, eye;
        EXPECT_EQ(camera.getLookAt(target), at);
        EXPECT_EQ(camera.getEyePosition(eye), D3DXVECTOR3(0, 10, -10)) << "the eye stays";
        // Its own view, not composed with the point's transform.
        EXPECT_TRUE(matrixNear(camera.getViewMatrix(), lookAtLH({0, 10, -10}, toVec(at), {0, 1, 0}), 8));
    }
}

TEST_F(CameraAttachment, DestroyedObjectOrPointIsLetGo) {
    LookAtCamera camera(L"L");
    auto object = std::make_unique<WorldObjectDouble>(L"Doomed", 2u);
    camera.setAttachObject(object.get());
    ASSERT_NE(camera.getAttachPoint(), nullptr);
    // The camera was given a plain pointer and does not keep the object alive. The object's end
    // must clear both the object and the point in the camera, or the update below would read freed
    // memory.
    object.reset();
    EXPECT_EQ(camera.getAttachObject(), nullptr);
    EXPECT_EQ(camera.getAttachPoint(), nullptr);
    camera.update(0.1); // nothing left to read

    // Only the point dies: the object is still followed, with no point.
    WorldObjectDouble holder(L"Holder", 2u);
    DirectionalCamera follower(L"F");
    follower.setAttachObject(&holder);
    ASSERT_EQ(follower.getAttachPoint(), holder.getCameraAttachPoint(0));
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 0, 0);
    holder.moveTo(world);
    // Sets the position it already has, just to rebuild the view after the move, so that the
    // composed view below contains the shift by 3.
    follower.setEyePosition(D3DXVECTOR3(0, 0, 0));
    // A copy, not a reference: it has to keep the old values for the comparison after the point is
    // dropped.
    const D3DXMATRIX composed = follower.getViewMatrix();
    EXPECT_NE(composed, follower.getLocalViewMatrix());
    holder.dropPoint(0);
    EXPECT_EQ(follower.getAttachObject(), &holder);
    EXPECT_EQ(follower.getAttachPoint(), nullptr);
    EXPECT_EQ(follower.getViewMatrix(), composed) << "the last composed view stays until the next change";
    // This rebuild finds no point, so the view falls back to the camera's own. Until then the old
    // composed view is kept, so losing a point does not by itself make the picture jump.
    follower.setEyePosition(D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(follower.getViewMatrix(), follower.getLocalViewMatrix());
    // The remaining point can still be chosen.
    EXPECT_EQ(follower.attachNext(), holder.getCameraAttachPoint(0));
    follower.setAttachObject(nullptr);
}

// A copy takes over the name, eye, view and projection, but gets a new id, a reference count of 1,
// no attachment and none of the signal connections.
TEST_F(CameraAttachment, CloneStartsUnattachedAndSilent) {
    WorldObjectDouble object(L"Obj", 1u);
    LookAtCamera camera(L"Orig");
    camera.setEyePosition(D3DXVECTOR3(1, 2, 3));
    camera.setAttachObject(&object);
    struct Listener : sigslot::has_slots {
        int heard = 0;
        void onChange(Camera&) { ++heard; }
    } listener;
    camera.sigMatricesChanged.connect(&listener, &Listener::onChange);

    std::unique_ptr<Camera> copy(camera.clone());
    EXPECT_NE(copy->getId(), camera.getId());
    EXPECT_EQ(copy->getName(), L"Orig");
    EXPECT_EQ(copy->getRefCount(), 1u);
    EXPECT_EQ(copy->getAttachPoint(), nullptr);
    EXPECT_EQ(copy->getAttachObject(), nullptr);
    EXPECT_EQ(copy->getViewMatrix(), camera.getViewMatrix());
    EXPECT_EQ(copy->getProjectionMatrix(), camera.getProjectionMatrix());
    D3DXVECTOR3 eye;
    EXPECT_EQ(copy->getEyePosition(eye), D3DXVECTOR3(1, 2, 3));

    // Moving the copy rebuilds its matrices, which would reach the listener if connections had
    // been copied. The change to the original afterwards shows that the listener is still
    // connected there.
    copy->setEyePosition(D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(listener.heard, 0) << "the original's listeners do not hear the copy";
    camera.setEyePosition(D3DXVECTOR3(0, 0, -2));
    EXPECT_EQ(listener.heard, 1);
}

// Counts how often each signal is sent, to pin down when a rebuild is announced and that one call
// announces the matrices once.
TEST_F(CameraAttachment, SignalsOfUpdatesAndRebuilds) {
    struct Counter : sigslot::has_slots {
        int projection = 0, view = 0, matrices = 0;
        void onProjection(Camera&) { ++projection; }
        void onView(Camera&) { ++view; }
        void onMatrices(Camera&) { ++matrices; }
    } counter;
    DirectionalCamera camera(L"S");
    camera.sigProjectionChanged.connect(&counter, &Counter::onProjection);
    camera.sigViewChanged.connect(&counter, &Counter::onView);
    camera.sigMatricesChanged.connect(&counter, &Counter::onMatrices);

    camera.updateMatrices();
    EXPECT_EQ(counter.matrices, 0) << "nothing dirty, nothing attached: nothing to tell";

    AttachPoint point(L"P");
    // Attaching sends nothing itself: the counts below are exactly those of the two updateMatrices
    // calls.
    camera.setAttachPoint(&point);
    camera.updateMatrices();
    camera.updateMatrices();
    EXPECT_EQ(counter.view, 2) << "an attached camera rebuilds its view on every call";
    EXPECT_EQ(counter.matrices, 2);
    EXPECT_EQ(counter.projection, 0);
    // The setter rebuilds at once. It changes the projection, and being attached rebuilds the view
    // too, yet the matrices signal rises only from 2 to 3.
    camera.setNearFar(1.0, 50.0);
    EXPECT_EQ(counter.projection, 1);
    EXPECT_EQ(counter.view, 3);
    EXPECT_EQ(counter.matrices, 3);
    // The point is declared after the camera and so is destroyed first. Detaching here means the
    // camera no longer follows it by then.
    camera.setAttachPoint(nullptr);
}

} // namespace
