// Debug boxes drawn on the engine's device: where they land, the render
// states they leave, and the buffers across a device reset.

#include "engine/display/D3DInterface.h"
#include "tests/support/EngineDevice.h"
#include "world/OstrelObjekt/ObjektManager.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

// Draws boxes through ObjektManager on a real device and judges them by pixels read back and
// render states queried afterwards. SetUp makes box coordinates equal clip coordinates, so an
// expected pixel follows directly from a box corner: on the 640 x 480 target, x = -0.5 falls at
// column 160 and y = 0.5 at row 120. The tests need createBoxBuffers before anything shows, and a
// drawBox without buffers must leave the target black.
class BoxDrawing : public testsupport::EngineDeviceTest {
protected:
    void SetUp() override {
        EngineDeviceTest::SetUp();
        IDirect3DDevice9* dev = device();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // Clip space is world space: x and y from -1 to 1 cover the target.
        dev->SetTransform(D3DTS_VIEW, &identity);
        // With identity matrices the boxes' z of 0.2 to 0.6 stays inside Direct3D's 0 to 1 depth
        // range, so nothing is clipped away.
        dev->SetTransform(D3DTS_PROJECTION, &identity);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        // Culling and lighting start at the opposite of Direct3D's defaults, so a later CCW or
        // TRUE can only come from drawBox.
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
    DWORD state(D3DRENDERSTATETYPE s) {
        DWORD v = 0;
        device()->GetRenderState(s, &v);
        return v;
    }
    // Drops alpha, so the comparisons depend on colour alone.
    static uint32_t rgb(uint32_t c) { return c & 0xFFFFFF; }
};

} // namespace

TEST_F(BoxDrawing, ASolidBoxCoversItsQuarterAndLeavesCullingAndLightingSet) {
    ObjektManager manager;
    manager.drawBox(BoundingBox(D3DXVECTOR3(-1, 0, 0.2f), D3DXVECTOR3(0, 1, 0.6f)), 0xFFFF0000u, true);
    EXPECT_EQ(state(D3DRS_CULLMODE), DWORD(D3DCULL_CW)) << "no buffers yet: nothing drawn, no state touched";
    EXPECT_EQ(rgb(readBackBuffer().at(160, 120)), 0u);

    manager.createBoxBuffers();
    ASSERT_TRUE(manager.areBoxBuffersReady());
    manager.drawBox(BoundingBox(D3DXVECTOR3(-1, 0, 0.2f), D3DXVECTOR3(0, 1, 0.6f)), 0xFFFF0000u, true);
    const testsupport::Image image = readBackBuffer();
    EXPECT_EQ(rgb(image.at(160, 120)), 0xFF0000u) << "top left quarter";
    EXPECT_EQ(rgb(image.at(5, 5)), 0xFF0000u);
    EXPECT_EQ(rgb(image.at(480, 120)), 0u) << "not right";
    EXPECT_EQ(rgb(image.at(160, 360)), 0u) << "not below";
    EXPECT_EQ(state(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    EXPECT_EQ(state(D3DRS_LIGHTING), DWORD(TRUE));
}

TEST_F(BoxDrawing, WireframeRestoresTheFillModeItChanged) {
    ObjektManager manager;
    manager.createBoxBuffers();
    manager.drawBox(BoundingBox(D3DXVECTOR3(-0.5f, -0.5f, 0.2f), D3DXVECTOR3(0.5f, 0.5f, 0.6f)), 0xFF00FF00u, false);
    EXPECT_EQ(state(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
    const testsupport::Image image = readBackBuffer();
    // Column 400, row 240 is clip (0.25, 0); a face's diagonals cross that row only at column 320.
    EXPECT_EQ(rgb(image.at(400, 240)), 0u) << "a wire frame leaves the faces empty (off the diagonals)";
    int green = 0;
    // The box's top edge is at row 120, so only about half of these rows meet the left edge; one
    // green pixel is enough.
    for (int y = 110; y <= 130; ++y)
        green += rgb(image.at(160, y)) == 0x00FF00u; // the left edge at x = -0.5
    EXPECT_GT(green, 0);

    // Starting from wireframe tells restoring the caller's mode apart from always setting solid.
    device()->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    manager.drawBox(BoundingBox(D3DXVECTOR3(-0.5f, -0.5f, 0.2f), D3DXVECTOR3(0.5f, 0.5f, 0.6f)), 0xFF00FF00u, false);
    EXPECT_EQ(state(D3DRS_FILLMODE), DWORD(D3DFILL_WIREFRAME));
    device()->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

TEST_F(BoxDrawing, BuffersComeBackAfterADeviceReset) {
    ObjektManager manager;
    manager.createBoxBuffers();
    D3DInterface* d3d = D3DInterface::getInstance();
    // The reset signals are raised by hand, without resetting the device; the manager has to drop
    // its buffers on the first.
    d3d->sigBeforeReset();
    EXPECT_FALSE(manager.areBoxBuffersReady());
    manager.drawBox(BoundingBox(D3DXVECTOR3(-1, -1, 0.2f), D3DXVECTOR3(1, 1, 0.6f)), 0xFF0000FFu, true);
    EXPECT_EQ(rgb(readBackBuffer().at(320, 240)), 0u);
    d3d->sigAfterReset();
    // Ready again without a second createBoxBuffers call: the signal alone rebuilds them.
    EXPECT_TRUE(manager.areBoxBuffersReady());
    manager.drawBox(BoundingBox(D3DXVECTOR3(-1, -1, 0.2f), D3DXVECTOR3(1, 1, 0.6f)), 0xFF0000FFu, true);
    EXPECT_EQ(rgb(readBackBuffer().at(320, 240)), 0x0000FFu);
}
