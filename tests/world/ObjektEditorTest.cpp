// The object manager's mouse and key editor driven as a developer drives it:
// scripted input events through the live input state's signals (button
// presses and releases, mouse moves with their deltas, keys with Shift,
// Control, Tab and Space held), each step followed by the editor state and
// the edit object's transform it must leave. Two box meshes stand in front of
// an active camera looking down at them.

#include "core/ConsoleCommand.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "engine/input/DirectInputInterface.h"
#include "platform/dinput/DInput.h"
#include "render3d/camera/CameraManager.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/MeshObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/WorldKinds.h"
#include "world/scene/SceneGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

using namespace Ostrel;

namespace {

constexpr float kW = 640.0f, kH = 480.0f;

class ObjektEditor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        D3DInterface* d3d = D3DInterface::getInstance();
        ASSERT_EQ(d3d->getWidth(), uint32_t(kW));
        ASSERT_EQ(d3d->getHeight(), uint32_t(kH));
        input = &DirectInputInterface::getInstance()->getState()->m_mouseState;
        keys = &DirectInputInterface::getInstance()->getState()->m_keyState;
        registerWorldObjektKinds();
        box = std::make_unique<worldtest::PoolBox>(L"EditorKiste");
        ASSERT_TRUE(box->ok());

        manager = std::make_unique<ObjektManager>();
        manager->setSceneGraph(&graph);
        graph.setObjektManager(manager.get());
        XMLNode file = testsupport::parse(
            L"<OBJEKTE><OBJEKT NAME=\"A\" TYPE=\"MESH\"><MESH_DATA NAME=\"EditorKiste\"/></OBJEKT>"
            L"<OBJEKT NAME=\"B\" TYPE=\"MESH\"><MESH_DATA NAME=\"EditorKiste\"/><BASE_DATA><POSITION X=\"4\" "
            L"Y=\"0.5\" Z=\"2\"/><SCALE X=\"0.5\" Y=\"2\" Z=\"0.5\"/><ROTATION YAW=\"40\"/></BASE_DATA></OBJEKT>"
            L"</OBJEKTE>");
        ASSERT_EQ(manager->loadFile(file).size(), 2u);

        camera = new LookAtCamera(L"Editorkamera");
        camera->setAspectRatio(kW / kH);
        camera->setNearFar(0.5, 200.0);
        camera->setFov(45.0, 0.0);
        camera->setEyePosition(D3DXVECTOR3(0, 12, -12));
        camera->setLookAt(D3DXVECTOR3(0, 0, 0));
        camera->updateMatrices();
        CameraManager::getInstance()->addCamera(camera);
        run(L"CAM_setActiveCamera Editorkamera");
        ASSERT_EQ(CameraManager::getInstance()->getActiveCamera(), camera);
    }
    void TearDown() override {
        if (!keys || !camera || !box)
            return;
        for (int k = 0; k < 256; ++k)
            keys->m_keys[k] = 0;
        for (auto& b : input->m_raw.rgbButtons)
            b = 0;
        manager.reset();
        CameraManager::getInstance()->removeCamera(camera);
        camera->release();
        box.reset();
    }

    static std::wstring run(const std::wstring& text) {
        TypedConsoleCommand line(text);
        ConsoleCommandBus::getInstance().execute(line);
        return line.m_reply;
    }
    // Where a world point shows on the display.
    std::pair<float, float> screenOf(const D3DXVECTOR3& p) const {
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &camera->getViewProjectionMatrix());
        return {(ndc.x + 1.0f) * 0.5f * kW, (1.0f - ndc.y) * 0.5f * kH};
    }
    void pointAt(float x, float y) {
        input->m_pixelX = x;
        input->m_pixelY = y;
    }
    void pointAt(const D3DXVECTOR3& p) {
        const auto s = screenOf(p);
        pointAt(s.first, s.second);
    }
    void down(OstrelMouseButton b) {
        input->m_raw.rgbButtons[b] = 0x80;
        input->sigButtonDown(*input, b);
    }
    void up(OstrelMouseButton b) {
        input->m_raw.rgbButtons[b] = 0;
        input->sigButtonUp(*input, b);
    }
    void click(OstrelMouseButton b) {
        down(b);
        up(b);
    }
    // The pointer travels to a world point in eight moves, each signalled
    // with its deltas (and the wheel's).
    void moveTo(const D3DXVECTOR3& p, float wheel = 0.0f) {
        const auto to = screenOf(p);
        const float fx = input->m_pixelX, fy = input->m_pixelY;
        for (int i = 1; i <= 8; ++i) {
            const float x = fx + (to.first - fx) * float(i) / 8.0f, y = fy + (to.second - fy) * float(i) / 8.0f;
            input->m_deltaX = x - input->m_pixelX;
            input->m_deltaY = y - input->m_pixelY;
            input->m_deltaZ = wheel;
            pointAt(x, y);
            input->sigAxisMoved(*input, ACHSE_X);
        }
        input->m_deltaX = input->m_deltaY = input->m_deltaZ = 0.0f;
    }
    void wheel(float w) {
        input->m_deltaX = input->m_deltaY = 0.0f;
        input->m_deltaZ = w;
        input->sigAxisMoved(*input, ACHSE_WHEEL);
        input->m_deltaZ = 0.0f;
    }
    void hold(unsigned char k, bool on) { keys->m_keys[k] = on ? 0x80 : 0; }
    void key(unsigned char k, std::initializer_list<unsigned char> held = {}) {
        for (unsigned char h : held)
            hold(h, true);
        hold(k, true);
        keys->sigKeyPressed(*keys, k);
        hold(k, false);
        for (unsigned char h : held)
            hold(h, false);
    }
    WorldObjekt* objekt(const wchar_t* name) const { return manager->getObjekt(name); }

    WorldSceneGraph graph;
    std::unique_ptr<ObjektManager> manager;
    LookAtCamera* camera = nullptr;
    std::unique_ptr<worldtest::PoolBox> box;
    MouseState* input = nullptr;
    KeyState* keys = nullptr;
};

void expectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

} // namespace

TEST_F(ObjektEditor, PickingFindsTheNearestObjectUnderTheMouse) {
    pointAt(D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(manager->pickObjekt(), objekt(L"A"));
    // The ray meets A's top face first: that point of its surface.
    expectNear(manager->pickSurfacePoint(), D3DXVECTOR3(0, 1, 0), 1e-3f, "A's top");
    pointAt(D3DXVECTOR3(4, 2.5f, 2));
    EXPECT_EQ(manager->pickObjekt(), objekt(L"B"));
    pointAt(5, 5);
    EXPECT_EQ(manager->pickObjekt(), nullptr) << "the sky";
    D3DXVECTOR3 eye;
    camera->getPosition(eye);
    expectNear(manager->pickSurfacePoint(), eye, 1e-3f, "nothing hit: the ray's origin");
    // The screen's centre looks along the camera's view.
    D3DXVECTOR3 origin, direction;
    const float centre[2] = {kW / 2, kH / 2};
    ObjektManager::calcPickRay(centre, *camera, origin, direction);
    expectNear(direction, D3DXVECTOR3(0, -0.70710677f, 0.70710677f), 1e-5f, "centre ray");
}

// One developer's session, step by step, as a table: what is done, then the
// edit object, the operation, the drag surface, the axes and where the edit
// object stands.
TEST_F(ObjektEditor, ScriptedSessionLeavesTheExpectedStateAfterEachStep) {
    const D3DXVECTOR3 a0(0, 0, 0);
    struct Step {
        const char* what;
        std::function<void()> act;
        const wchar_t* edit; // null: no edit object
        int32_t operation;
        int32_t plane;
        uint32_t axes;
        std::optional<D3DXVECTOR3> position; // of the edit object
        float tolerance = 0.02f;
    };
    std::wstring copyName;
    const Step steps[] = {
        {"a click before the mouse mode is on does nothing", [&] { pointAt(a0); click(MOUSE_LEFT); }, nullptr, 0, 0, 7,
         {}},
        {"mouse mode on; a click on A selects it",
         [&] {
             run(L"OBJ_SetEditMouseMode 1");
             pointAt(D3DXVECTOR3(0, 1, 0));
             click(MOUSE_LEFT);
         },
         L"A", 0, 0, 7, a0},
        {"a click on nothing lets it go and ends the operation",
         [&] {
             run(L"OBJ_SetEditMode move");
             pointAt(5, 5);
             click(MOUSE_LEFT);
         },
         nullptr, 0, 0, 7, {}},
        {"the same press after moving 10 pixels is a drag, not a click",
         [&] {
             pointAt(D3DXVECTOR3(4, 2.5f, 2));
             click(MOUSE_LEFT); // B
             pointAt(5, 5);
             down(MOUSE_LEFT);
             input->m_deltaX = 6;
             input->m_deltaY = 8;
             input->sigAxisMoved(*input, ACHSE_X);
             up(MOUSE_LEFT);
         },
         L"B", 0, 0, 7, D3DXVECTOR3(4, 0.5f, 2)},
        {"back to A; the middle button: move", [&] {
             pointAt(a0);
             click(MOUSE_LEFT);
             click(MOUSE_MIDDLE);
         },
         L"A", 1, 0, 7, a0},
        {"a drag over the horizontal surface moves A with the mouse",
         [&] {
             pointAt(a0);
             down(MOUSE_LEFT);
             moveTo(D3DXVECTOR3(2, 0, 1));
             up(MOUSE_LEFT);
         },
         L"A", 1, 0, 7, D3DXVECTOR3(2, 0, 1)},
        {"X and the key labelled Z leave only y", [&] {
             key(DIK_X);
             key(0x15);
         },
         L"A", 1, 0, 2, D3DXVECTOR3(2, 0, 1)},
        {"Shift with the key labelled Y: the upright surface facing the camera", [&] { key(0x2C, {DIK_LSHIFT}); },
         L"A", 1, 1, 2, D3DXVECTOR3(2, 0, 1)},
        {"dragging up and aside changes only y",
         [&] {
             pointAt(D3DXVECTOR3(2, 0, 1));
             down(MOUSE_LEFT);
             moveTo(D3DXVECTOR3(3.5f, 1.5f, 1));
             up(MOUSE_LEFT);
         },
         L"A", 1, 1, 2, D3DXVECTOR3(2, 1.5f, 1)},
        {"the wheel while dragging on the camera's surface pushes A along the view",
         [&] {
             key(DIK_X);
             key(0x15); // all axes again
             pointAt(D3DXVECTOR3(2, 1.5f, 1));
             down(MOUSE_LEFT);
             wheel(-240); // two notches towards the camera, on the surface through the anchor
             up(MOUSE_LEFT);
         },
         L"A", 1, 1, 7, {}},
        {"the middle button: scale on the camera's surface, all axes", [&] { click(MOUSE_MIDDLE); }, L"A", 2, 2, 7,
         {}},
        {"five more presses come back to scale", [&] {
             for (int i = 0; i < 5; ++i)
                 click(MOUSE_MIDDLE);
         },
         L"A", 2, 2, 7, {}},
        {"Ctrl+V with the right control key copies nothing", [&] { key(DIK_V, {DIK_RCONTROL}); }, L"A", 2, 2, 7, {}},
        {"Ctrl+V copies A; the copy is the edit object",
         [&] {
             key(DIK_V, {DIK_LCONTROL});
             copyName = manager->getEditObjekt() ? manager->getEditObjekt()->getName() : L"";
         },
         nullptr, 2, 2, 7, {}},
        {"a right click with Shift on B puts the copy on B in the masked axes",
         [&] {
             run(L"OBJ_SetAxisMode x z");
             pointAt(D3DXVECTOR3(4, 2.5f, 2));
             hold(DIK_LSHIFT, true);
             click(MOUSE_RIGHT);
             hold(DIK_LSHIFT, false);
         },
         nullptr, 2, 2, 5, {}},
        {"with Control and Space it takes B's rotation and scale",
         [&] {
             run(L"OBJ_SetAxisMode x y z");
             hold(DIK_LCONTROL, true);
             hold(DIK_SPACE, true);
             click(MOUSE_RIGHT);
             hold(DIK_LCONTROL, false);
             hold(DIK_SPACE, false);
         },
         nullptr, 2, 2, 7, {}},
        {"Tab over nothing: to the camera", [&] {
             pointAt(5, 5);
             hold(DIK_TAB, true);
             click(MOUSE_RIGHT);
             hold(DIK_TAB, false);
         },
         nullptr, 2, 2, 7, D3DXVECTOR3(0, 12, -12)},
    };
    for (const Step& s : steps) {
        s.act();
        WorldObjekt* e = manager->getEditObjekt();
        const std::wstring expectedName = s.edit ? std::wstring(s.edit) : copyName;
        if (s.edit || !copyName.empty())
            EXPECT_EQ(e ? e->getName() : L"", expectedName) << s.what;
        else
            EXPECT_EQ(e, nullptr) << s.what;
        EXPECT_EQ(manager->getEditOperation(), s.operation) << s.what;
        EXPECT_EQ(manager->getPlaneMode(), s.plane) << s.what;
        EXPECT_EQ(manager->getAxisMask(), s.axes) << s.what;
        if (s.position && e)
            expectNear(e->getPosition(), *s.position, s.tolerance, s.what);
    }

    // The copy: named after its source, registered, in the scene graph, and
    // now where B stands in x and z, turned and scaled as B.
    ASSERT_EQ(copyName.rfind(L"A_INSTANZ_", 0), 0u) << std::string(copyName.begin(), copyName.end());
    WorldObjekt* copy = objekt(copyName.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getOctreeNode(), nullptr);
    WorldObjekt* b = objekt(L"B");
    const D3DXQUATERNION qb = b->getRotation(), qc = copy->getRotation();
    EXPECT_NEAR(std::fabs(qb.x * qc.x + qb.y * qc.y + qb.z * qc.z + qb.w * qc.w), 1.0f, 1e-5f);
    expectNear(copy->getScale(), b->getScale(), 1e-6f, "scale taken");
}

TEST_F(ObjektEditor, WheelPushesAlongTheViewAndRotationSpeedFollowsTheKeys) {
    run(L"OBJ_SetEditMouseMode 1");
    run(L"OBJ_SetEditObject A");
    ASSERT_EQ(manager->getEditObjekt(), objekt(L"A"));
    WorldObjekt* a = objekt(L"A");
    // The camera's own drag surface (the rays through the screen's corners at
    // the anchor's distance), chosen while rotating, kept for moving.
    run(L"OBJ_SetEditMode rotate");
    key(DIK_C, {DIK_LSHIFT});
    ASSERT_EQ(manager->getPlaneMode(), 2);
    run(L"OBJ_SetEditMode move");
    ASSERT_EQ(manager->getPlaneMode(), 2);
    struct Push {
        std::initializer_list<unsigned char> held;
        float factor;
    };
    // One drag signal with the wheel at rest and one with a notch, each from
    // the origin: the notch's share is the difference, along the centre ray.
    auto dragOnce = [&](float wheelDelta, std::initializer_list<unsigned char> held) {
        a->setPosition(D3DXVECTOR3(0, 0, 0));
        pointAt(kW / 2, kH / 2);
        for (unsigned char h : held)
            hold(h, true);
        down(MOUSE_LEFT);
        wheel(wheelDelta);
        up(MOUSE_LEFT);
        for (unsigned char h : held)
            hold(h, false);
        return a->getPosition();
    };
    float notch = 0.0f;
    for (const Push& p : {Push{{}, 1.0f}, Push{{DIK_LSHIFT}, 0.125f}, Push{{DIK_LCONTROL}, 4.0f}}) {
        const D3DXVECTOR3 still = dragOnce(0.0f, p.held);
        const D3DXVECTOR3 step = dragOnce(120.0f, p.held) - still;
        const float length = D3DXVec3Length(&step);
        ASSERT_GT(length, 0.0f);
        // Away from the camera along the view's centre ray.
        EXPECT_NEAR(step.y / length, -0.70710677f, 1e-3f);
        EXPECT_NEAR(step.z / length, 0.70710677f, 1e-3f);
        if (notch == 0.0f) {
            // About a unit a notch: the surface lies flat across the view, so
            // the centre ray meets it a little nearer than the corners' distance.
            notch = length;
            EXPECT_GT(notch, 0.7f);
            EXPECT_LE(notch, 1.0f);
        }
        EXPECT_NEAR(length, notch * p.factor, 2e-3f * p.factor);
    }

    // Rotation about the object's own axes: 0.125 degrees a pixel, times
    // 0.125 with Shift, 4 with Control.
    run(L"OBJ_SetEditMode rotate");
    key(DIK_X, {DIK_LSHIFT});
    ASSERT_EQ(manager->getPlaneMode(), 0);
    struct Turn {
        std::initializer_list<unsigned char> held;
        float degreesPerPixel;
    };
    for (const Turn& t : {Turn{{}, 0.125f}, Turn{{DIK_LSHIFT}, 0.125f * 0.125f}, Turn{{DIK_LCONTROL}, 0.5f}}) {
        a->setRotationQuaternion(D3DXQUATERNION(0, 0, 0, 1));
        for (unsigned char h : t.held)
            hold(h, true);
        down(MOUSE_LEFT);
        input->m_deltaX = 40;
        input->m_deltaY = 0;
        input->sigAxisMoved(*input, ACHSE_X);
        input->m_deltaX = 0;
        up(MOUSE_LEFT);
        for (unsigned char h : t.held)
            hold(h, false);
        // A turn about y only (yaw) by 40 pixels.
        const D3DXQUATERNION q = a->getRotation();
        EXPECT_NEAR(q.x, 0.0f, 1e-6f);
        EXPECT_NEAR(q.z, 0.0f, 1e-6f);
        EXPECT_NEAR(2.0f * std::atan2(q.y, q.w) * 57.29578f, 40.0f * t.degreesPerPixel, 1e-3f);
    }
}

// While the console is open a click names the object under the mouse in the
// console's line instead of selecting it.
TEST_F(ObjektEditor, ClickWithTheConsoleOpenTypesTheObjectsName) {
    OstrelEngine* engine = OstrelEngine::getInstance();
    ASSERT_TRUE(engine->parseCommandLine("-ENABLE_INGAME_CONSOLE 1"));
    if (!engine->isConsoleActive())
        engine->onConsoleKey(*keys, DIK_GRAVE);
    ASSERT_TRUE(engine->isConsoleActive());
    engine->getCurrentConsoleLine()->parse(L"OBJ_SetEditObject");
    engine->getCurrentConsoleLine()->m_cursor = -1;
    run(L"OBJ_SetEditMouseMode 1");
    pointAt(D3DXVECTOR3(4, 2.5f, 2));
    click(MOUSE_LEFT);
    EXPECT_EQ(engine->getCurrentConsoleLine()->getLine(), L"OBJ_SetEditObject B");
    EXPECT_EQ(manager->getEditObjekt(), nullptr) << "nothing selected";
    engine->getCurrentConsoleLine()->parse(std::wstring());
    engine->onConsoleKey(*keys, DIK_GRAVE);
    EXPECT_FALSE(engine->isConsoleActive());
    ASSERT_TRUE(engine->parseCommandLine(""));
}
