// Look-at and directional cameras: fresh state, the field of view across
// display changes, key movement, and what they save.

#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/input/TastaturLayout.h"
#include "platform/dinput/DInput.h"
#include "render3d/camera/DirectionalCamera.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/render3d/CameraTestUtil.h"

using namespace Ostrel;
using namespace camtest;

namespace {

// Pretends the display changed to w x h: the mode the device interface
// reports, then the after-reset signal the cameras listen to.
class DisplayChange {
public:
    // The mode belongs to the shared device interface, so its size is remembered here and put back
    // at the end. Tests such as FreshCameras count on the 640 x 480 they start with.
    DisplayChange() {
        const D3DDISPLAYMODE& mode = D3DInterface::getInstance()->getInitParams()->m_displayMode;
        m_width = mode.Width;
        m_height = mode.Height;
    }
    // Goes through to(), so listeners are signalled about the restored size as well. The tests
    // declare this object before their cameras, which are therefore destroyed before this last
    // signal goes out.
    ~DisplayChange() { to(m_width, m_height); }
    // A copy would restore the size and signal the reset a second time.
    DisplayChange(const DisplayChange&) = delete;
    DisplayChange& operator=(const DisplayChange&) = delete;
    void to(UINT w, UINT h) {
        // The size must be in place before the signal goes out, because the cameras work out their
        // new aspect while it is being delivered.
        D3DDISPLAYMODE& mode = D3DInterface::getInstance()->getInitParams()->m_displayMode;
        mode.Width = w;
        mode.Height = h;
        D3DInterface::getInstance()->sigAfterReset.emit();
    }

private:
    UINT m_width, m_height;
};

class CameraKinds : public CameraDeviceTest {};

TEST_F(CameraKinds, FreshCameras) {
    // Built at the 640 x 480 display of the fixture, which is where the aspect of 4:3 below comes
    // from.
    LookAtCamera look(L"L");
    double zNear = 0, zFar = 0;
    look.getNearFar(zNear, zFar);
    EXPECT_EQ(zNear, 0.1);
    EXPECT_EQ(zFar, 100.0);
    EXPECT_EQ(look.getEffectiveFov(), 90.0);
    EXPECT_EQ(look.getAspect(), 640.0f / 480.0f);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&look.getWorldMatrix()));
    D3DXVECTOR3 v;
    EXPECT_EQ(look.getLookAt(v), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(look.getEyePosition(v), D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(look.getUp(v), D3DXVECTOR3(0, 1, 0));
    // The view matrix must already fit the default eye, target and up vector, without any setter
    // or update having been called.
    EXPECT_TRUE(matrixNear(look.getViewMatrix(), lookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0})));

    DirectionalCamera dir(L"D");
    dir.getNearFar(zNear, zFar);
    EXPECT_EQ(zNear, 0.1);
    EXPECT_EQ(zFar, 100.0);
    EXPECT_EQ(dir.getAspect(), 640.0f / 480.0f);
    EXPECT_FALSE(dir.getFovSetting().absolute);
    // A relative angle scales with the aspect: 90 x (640 / 480) / 1 = 120. The look-at camera
    // above answers 90 on the same display.
    EXPECT_NEAR(dir.getEffectiveFov(), 120.0, 1e-5) << "90 degrees at aspect 1, seen at 4:3";
    EXPECT_EQ(dir.getDistance(), 50.0);
    EXPECT_EQ(dir.getZoom(), 0.1);
    EXPECT_TRUE(dir.isFarDoubled());
}

TEST_F(CameraKinds, FieldOfViewFollowsTheDisplay) {
    DisplayChange display;
    // Comes before the camera is built, so that it starts out with the aspect 1.6.
    display.to(1280, 800); // aspect 1.6
    LookAtCamera camera(L"F");
    camera.setFov(60.0);
    // Without a second argument, setFov() takes the current aspect as the reference for the angle.
    // Later displays scale the 60 degrees against this 1.6.
    EXPECT_EQ(camera.getFovSetting().referenceAspect, 1.6f);
    EXPECT_FALSE(camera.getFovSetting().absolute);
    EXPECT_TRUE(
        matrixNear(camera.getProjectionMatrix(), perspectiveFovLH(cameraRadians(60.0), 1.6f, 0.1f, 100.0f)));

    display.to(1000, 800); // aspect 1.25: 60 x 1.25 / 1.6 = 46.875 degrees
    EXPECT_EQ(camera.getAspect(), 1.25f);
    EXPECT_NEAR(camera.getEffectiveFov(), 46.875, 1e-5);
    // Takes the camera's own angle for the expected matrix, since that angle was only compared
    // within a tolerance. This line is about the projection being rebuilt with the new aspect.
    EXPECT_TRUE(matrixNear(camera.getProjectionMatrix(),
                           perspectiveFovLH(cameraRadians(camera.getEffectiveFov()), 1.25, 0.1f, 100.0f)));

    // A reference of 0 switches the scaling off: the angle stays 60 at 16:9, and only the aspect
    // of the projection changes.
    camera.setFov(60.0, 0.0); // absolute from now on
    display.to(1920, 1080);
    EXPECT_EQ(camera.getEffectiveFov(), 60.0);
    EXPECT_TRUE(matrixNear(camera.getProjectionMatrix(),
                           perspectiveFovLH(cameraRadians(60.0), 1920.0f / 1080.0f, 0.1f, 100.0f)));

    LookAtCamera fixedAspect(L"A");
    // Setting the aspect by hand cuts the link to the screen. The 800 x 600 below would otherwise
    // turn it into 1.333.
    fixedAspect.setAspectRatio(2.0f);
    display.to(800, 600);
    EXPECT_EQ(fixedAspect.getAspect(), 2.0f) << "a hand-set aspect survives resets";
    EXPECT_FALSE(fixedAspect.isAspectFromScreen());
}

TEST_F(CameraKinds, DirectionalCameraBecomesOrthographicOnReset) {
    DisplayChange display;
    DirectionalCamera camera(L"D");
    // The reset has to come after the camera is built, as it is the signal that brings the
    // orthographic projection. The volume is 20 x 20 although the display is 4:3, and its far
    // plane is 100 although isFarDoubled() answers true for a fresh camera.
    display.to(1024, 768);
    EXPECT_TRUE(matrixNear(camera.getProjectionMatrix(), orthoLH(20.0f, 20.0f, 0.1f, 100.0f)));
}

// Eye (0, 0, -10) looking at the origin; FORWARD at speed 2, half a second.
class CameraKeys : public CameraDeviceTest {
protected:
    void SetUp() override {
        CameraDeviceTest::SetUp();
        m_camera.setEyePosition(D3DXVECTOR3(0, 0, -10));
        // FORWARD is the only slot bound here. Tests that need other directions bind them
        // themselves, and the unbound slots have speed 0.
        m_camera.setMoveKey(Camera::KEY_FORWARD, kW, 2.0f);
    }
    // Hands the position back by value, so that nothing refers to the local vector after the
    // return.
    D3DXVECTOR3 eye() const {
        D3DXVECTOR3 v;
        return m_camera.getEyePosition(v);
    }
    D3DXVECTOR3 target() const {
        D3DXVECTOR3 v;
        return m_camera.getLookAt(v);
    }
    // Keyboard scan codes as DirectInput numbers them. They name a place on the keyboard, not a
    // letter.
    static constexpr uint8_t kW = 0x11, kS = 0x1F, kA = 0x1E, kD = 0x20, kQ = 0x10, kE = 0x12;
    LookAtCamera m_camera{L"K"};
};

TEST_F(CameraKeys, ForwardMovesTheEye) {
    // The key counts as held as long as this object lives. Speed 2 for 0.5 s is 1 unit along +z,
    // from -10 to -9, and the target stays where it was.
    HeldKey w(kW);
    m_camera.update(0.5);
    EXPECT_EQ(eye(), D3DXVECTOR3(0, 0, -9));
    EXPECT_EQ(target(), D3DXVECTOR3(0, 0, 0));
}

TEST_F(CameraKeys, ShiftMovesTheTargetControlBoth) {
    // The same key press of 1 unit, with different modifiers. Shift moves the target in place of
    // the eye, and control moves both. With both held, each modifier adds its own step to the
    // target, which ends at z 2, while the eye takes a single step.
    struct {
        const char* what;
        bool shift, control;
        D3DXVECTOR3 eye, target;
    } const cases[] = {
        {"shift: only the target", true, false, {0, 0, -10}, {0, 0, 1}},
        {"control: eye and target", false, true, {0, 0, -9}, {0, 0, 1}},
        {"both: the target twice, the eye once", true, true, {0, 0, -9}, {0, 0, 2}},
    };
    for (const auto& c : cases) {
        // Each case moves the shared camera, so both points go back to the start. The direction of
        // FORWARD depends on them too.
        m_camera.setLookAt(D3DXVECTOR3(0, 0, 0));
        m_camera.setEyePosition(D3DXVECTOR3(0, 0, -10));
        HeldKey w(kW);
        // Held only if the case asks for it. Shift and control are released at the end of the
        // pass, so they cannot leak into the next case.
        std::unique_ptr<HeldKey> shift(c.shift ? new HeldKey(0x2A) : nullptr);
        std::unique_ptr<HeldKey> control(c.control ? new HeldKey(0x1D) : nullptr);
        m_camera.update(0.5);
        EXPECT_EQ(eye(), c.eye) << c.what;
        EXPECT_EQ(target(), c.target) << c.what;
    }
}

TEST_F(CameraKeys, SidewaysAndVerticalInTheCamerasOrientation) {
    // Looking along +x: RIGHT moves toward -z, LEFT toward +z.
    m_camera.setLookAt(D3DXVECTOR3(10, 0, -10));
    m_camera.setMoveKey(Camera::KEY_RIGHT, kD, 4.0f);
    m_camera.setMoveKey(Camera::KEY_UP, kQ, 3.0f);
    m_camera.setMoveKey(Camera::KEY_DOWN, kE, 1.0f);
    {
        HeldKey d(kD);
        m_camera.update(0.25);
    }
    // 4 x 0.25 = 1 unit, purely sideways: x must not change although the camera looks along it.
    EXPECT_NEAR(eye().x, 0.0f, 1e-6f);
    EXPECT_NEAR(eye().z, -11.0f, 1e-6f);
    {
        // Only the eye moved before, so the view is now slightly turned. Eye and target are still
        // both at y 0, which keeps the camera's up direction on +y.
        HeldKey q(kQ), e(kE);
        m_camera.update(1.0);
    }
    EXPECT_NEAR(eye().y, 2.0f, 1e-6f) << "UP 3 and DOWN 1 together move 2";
}

TEST_F(CameraKeys, NothingMovesWithoutKeys) {
    {
        // Keys disabled: held keys move nothing.
        m_camera.setKeysDisabled(true);
        HeldKey w(kW);
        m_camera.update(0.5);
        EXPECT_EQ(eye(), D3DXVECTOR3(0, 0, -10));
        m_camera.setKeysDisabled(false);
    }
    // A camera whose key table is empty: the slot without a scan code never
    // reads as held, whatever the keyboard does.
    LookAtCamera fresh(L"Fresh");
    fresh.setEyePosition(D3DXVECTOR3(0, 0, -10));
    // Scan code 0 stands for an unbound slot, and a new camera has it in every one of them.
    for (uint32_t slot = 0; slot < Camera::KEY_COUNT; ++slot) {
        EXPECT_EQ(fresh.getMoveKey(Camera::MoveKey(slot)), 0);
        EXPECT_EQ(fresh.getMoveSpeed(Camera::MoveKey(slot)), 0.0f);
    }
    // Marks entry 0 of the keyboard state as pressed (0x80 is DirectInput's down bit). A lookup
    // that used the scan code 0 of an unbound slot as an index would find a held key here.
    HeldKey::keys().m_keys[0] = 0x80;
    HeldKey w(kW), s(kS), a(kA), d(kD);
    const D3DXMATRIX before = fresh.getViewMatrix();
    fresh.update(1.0);
    // Cleared by hand because no HeldKey looks after this entry, and the keyboard state is shared
    // with the other tests.
    HeldKey::keys().m_keys[0] = 0;
    D3DXVECTOR3 v;
    EXPECT_EQ(fresh.getEyePosition(v), D3DXVECTOR3(0, 0, -10));
    EXPECT_EQ(fresh.getViewMatrix(), before);
}

TEST_F(CameraKeys, AnOpenConsoleHoldsTheKeys) {
    OstrelEngine* engine = OstrelEngine::getInstance();
    // The console key opens the console only after this switch has enabled it.
    ASSERT_TRUE(engine->parseCommandLine("-ENABLE_INGAME_CONSOLE 1"));
    engine->onConsoleKey(HeldKey::keys(), DIK_GRAVE);
    ASSERT_TRUE(engine->isConsoleActive());
    {
        HeldKey w(kW);
        m_camera.update(0.5);
    }
    // The same key closes the console again. The engine is one object for the whole process, so an
    // open console would hold the camera keys in later tests too.
    engine->onConsoleKey(HeldKey::keys(), DIK_GRAVE);
    ASSERT_FALSE(engine->isConsoleActive());
    EXPECT_EQ(eye(), D3DXVECTOR3(0, 0, -10)) << "typing into the console moves no camera";
    // The same key and the same time now move the eye by 1 unit, so it was the console and not a
    // lost binding that held the camera before.
    HeldKey w(kW);
    m_camera.update(0.5);
    EXPECT_EQ(eye(), D3DXVECTOR3(0, 0, -9));
}

// A missing attribute gives a value that no test expects, so the comparison fails instead of a
// null pointer being read.
float savedFloat(const XMLNode& node, const wchar_t* name) {
    const XMLAttribute* a = node.findAttribute(name);
    return a ? a->asFloat() : -12345.0f;
}

// Accepts a null node, so the result of findChild() can be passed in unchecked. A missing node and
// a missing attribute both give "<missing>".
std::wstring savedText(const XMLNode* node, const wchar_t* name) {
    const XMLAttribute* a = node ? node->findAttribute(name) : nullptr;
    return a ? a->getValue() : L"<missing>";
}

TEST_F(CameraKinds, LookAtCameraSavesItsKeys) {
    DisplayChange display;
    display.to(1280, 800);
    LookAtCamera camera(L"Main");
    // 60 degrees at 1.6 become 60 x (4 / 3) / 1.6 = 50 at 4:3, which is the FOV text expected
    // below. The saved angle thus does not depend on the display it was saved on.
    camera.setFov(60.0); // relative at 1.6: written as the angle at 4:3
    camera.setNearFar(0.5, 250.0);
    camera.setUserId(7);
    camera.setUserString(L"note");
    camera.setEyePosition(D3DXVECTOR3(1, 2.5f, -3));
    camera.setLookAt(D3DXVECTOR3(0, 1, 0));
    camera.setMoveKey(Camera::KEY_FORWARD, 0x11, 2.5f);
    camera.setMoveKey(Camera::KEY_ROT_X_M, 0x12, 7.0f);
    XMLNode node(L"CAMERA");
    camera.save(node);

    // The order counts, not just the set of names. The count is asserted first so that the loop
    // does not read past the last attribute.
    const std::vector<std::wstring> order = {L"NAME", L"FOV",         L"FOV_EXTREMA", L"ZNEAR",
                                             L"ZFAR", L"USER_STRING", L"USER_ID",     L"TYPE"};
    ASSERT_EQ(node.getAttributeCount(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(node.getAttribute(uint32_t(i))->getName(), order[i]);
    EXPECT_EQ(savedText(&node, L"NAME"), L"Main");
    EXPECT_EQ(savedText(&node, L"FOV"), L"50");
    EXPECT_EQ(savedText(&node, L"FOV_EXTREMA"), L"90 90");
    EXPECT_EQ(savedText(&node, L"ZNEAR"), L"0.5");
    EXPECT_EQ(savedText(&node, L"ZFAR"), L"250");
    EXPECT_EQ(savedText(&node, L"USER_STRING"), L"note");
    EXPECT_EQ(savedText(&node, L"USER_ID"), L"7");
    EXPECT_EQ(savedText(&node, L"TYPE"), L"LOOKAT");

    // None of the focal settings was touched, so these are the defaults. The calculation type is
    // saved by name, type 0 as FDCT_NULL.
    const XMLNode* focal = node.findChild(L"FOCAL_PARAMS");
    EXPECT_EQ(savedText(focal, L"FOCAL_SAMPLES"), L"4");
    EXPECT_EQ(savedText(focal, L"FOCAL_RINGS"), L"1");
    EXPECT_EQ(savedText(focal, L"FOCAL_WINKEL"), L"10");
    EXPECT_EQ(savedText(focal, L"FOCAL_CHANGE_SPEED"), L"4");
    EXPECT_EQ(savedText(focal, L"CALC_FOCAL_DIST"), L"0");
    EXPECT_EQ(savedText(focal, L"CALC_TYPE"), L"FDCT_NULL");

    const XMLNode* keys = node.findChild(L"KEYS");
    EXPECT_EQ(savedText(keys, L"DISABLE_KEYS"), L"0");
    const XMLNode* speeds = node.findChild(L"SPEED_KEYS");
    ASSERT_NE(speeds, nullptr);
    // The names stand in the order of the MoveKey slots. Slots without a key are written too, with
    // speed 0, so there are 12 entries however few keys are bound.
    const wchar_t* const names[] = {L"FORWARD", L"BACKWARD", L"LEFT",    L"RIGHT",   L"UP",      L"DOWN",
                                    L"ROT_X_M", L"ROT_X_P",  L"ROT_Y_M", L"ROT_Y_P", L"ROT_Z_M", L"ROT_Z_P"};
    ASSERT_EQ(speeds->getAttributeCount(), 12u);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(speeds->getAttribute(i)->getName(), names[i]);
    EXPECT_EQ(savedText(speeds, L"FORWARD"), L"2.5");
    EXPECT_EQ(savedText(speeds, L"ROT_X_M"), L"7");
    EXPECT_EQ(savedText(speeds, L"ROT_X_P"), L"0");

    // Vectors are saved as child nodes with one attribute per component.
    const XMLNode* eye = node.findChild(L"POSITION_EYE");
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(savedFloat(*eye, L"Y"), 2.5f);
    EXPECT_EQ(savedFloat(*node.findChild(L"POSITION_LOOKAT"), L"Y"), 1.0f);
    EXPECT_EQ(savedFloat(*node.findChild(L"UP"), L"Y"), 1.0f);
}

TEST_F(CameraKinds, DirectionalCameraSavesItsKeys) {
    DirectionalCamera camera(L"Sun");
    camera.setEyePosition(D3DXVECTOR3(0, 40, 0));
    camera.setLookAt(D3DXVECTOR3(0, 1, 0));
    // Set after the eye and leaves it alone: the eye is still saved at height 40, next to a DIST
    // of 80.
    camera.setDistance(80.0);
    XMLNode node(L"CAMERA");
    camera.save(node);
    EXPECT_EQ(savedText(&node, L"TYPE"), L"DIRECT");
    EXPECT_EQ(savedText(&node, L"DIST"), L"80");
    EXPECT_EQ(savedText(&node, L"ZOOM"), L"0.1");
    EXPECT_EQ(node.findAttribute(L"FAR_DOUBLED"), nullptr);
    // Two more than the 8 of a look-at camera, namely DIST and ZOOM. USER_STRING is among the five
    // camera keys even though none was set.
    EXPECT_EQ(node.getAttributeCount(), 10u) << "NAME, five camera keys, USER_ID, TYPE, DIST, ZOOM";
    EXPECT_NEAR(savedFloat(*node.findChild(L"POSITION_EYE"), L"Y"), 40.0f, 1e-4f);
    // The vector given to setLookAt() is saved as LOOKDIR here, where a look-at camera writes
    // POSITION_LOOKAT.
    EXPECT_EQ(savedFloat(*node.findChild(L"LOOKDIR"), L"Y"), 1.0f);
    EXPECT_NE(node.findChild(L"UP"), nullptr);
}

TEST_F(CameraKinds, KeyNamesComeFromTheActiveLayout) {
    TastaturLayoutManager* layouts = TastaturLayoutManager::getInstance();
    // The layout manager is shared by the whole process. A small layout is loaded only when none
    // is active, so one that an earlier test left in place stays.
    if (!layouts->getActiveLayout()) {
        XMLNode root;
        ASSERT_TRUE(root.load(L"<LAYOUTS><TASTATUR_LAYOUT NAME=\"Test\"/></LAYOUTS>", 1));
        layouts->load(root);
    }
    const TastaturLayout* layout = layouts->getActiveLayout();
    ASSERT_NE(layout, nullptr);
    LookAtCamera camera(L"K");
    camera.setMoveKey(Camera::KEY_FORWARD, 0x11, 1.0f);
    camera.setMoveKey(Camera::KEY_ROT_X_M, 0x1E, 1.0f);
    camera.setMoveKey(Camera::KEY_ROT_X_P, 0x20, 1.0f);
    camera.setKeysDisabled(true);
    XMLNode node(L"CAMERA");
    camera.save(node);
    const XMLNode* keys = node.findChild(L"KEYS");
    ASSERT_NE(keys, nullptr);
    // DISABLE_KEYS comes first and the 12 slots follow, so a slot's attribute index is its number
    // plus 1: FORWARD is slot 0 at index 1, ROT_X_M slot 6 at index 7.
    ASSERT_EQ(keys->getAttributeCount(), 13u);
    EXPECT_EQ(savedText(keys, L"DISABLE_KEYS"), L"1");
    EXPECT_EQ(keys->getAttribute(1)->getName(), L"FORWARD");
    EXPECT_EQ(keys->getAttribute(7)->getName(), L"ROT_X_M");
    // The expected name is asked from the layout and not written out, so the test holds whichever
    // layout is active.
    EXPECT_EQ(savedText(keys, L"FORWARD"), layout->getKeyName(0x11));
    EXPECT_EQ(savedText(keys, L"ROT_X_M"), layout->getKeyName(0x1E));
    EXPECT_EQ(savedText(keys, L"ROT_X_P"), layout->getKeyName(0x20));
    // If the layout gave the same name to every scan code, the comparisons above would pass even
    // with the keys mixed up.
    EXPECT_NE(layout->getKeyName(0x11), layout->getKeyName(0x1E));
}

} // namespace
