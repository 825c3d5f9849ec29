// A pass on the engine's device: blending follows the objects' transparency
// unless the pass kind forbids it, and the device state is back afterwards;
// the manager's own depth-stencil surface follows its settings and resets.

#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/RenderPass.h"
#include "tests/render3d/SceneDoubles.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

// Notes the blend state it is drawn with, and changes the cull mode behind the pass's back.
class BlendProbe : public render3dtest::RecordingObjekt {
public:
    // The vector is kept by reference, so the probes of one test append to the same record in
    // drawing order; it must outlive them.
    BlendProbe(const std::wstring& name, std::vector<std::wstring>& log, Effect* fx, bool transparent,
               std::vector<DWORD>& blends)
        : RecordingObjekt(name, log, fx, transparent), m_blends(blends) {}
    void render(Camera* camera) override {
        IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
        DWORD v = 0;
        // The state is read while the object draws, so the entry shows what the pass had set for
        // this object, not what it left behind at the end.
        dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
        m_blends.push_back(v);
        // A pass that put back only the states it had set itself would leave D3DCULL_NONE on the
        // device. The cull check after the draw catches that.
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        RecordingObjekt::render(camera);
    }
    std::vector<DWORD>& m_blends;
};

class RenderPassOnDevice : public testsupport::EngineDeviceTest {};

} // namespace

TEST_F(RenderPassOnDevice, BlendingFollowsTransparencyAndTheStateIsRestored) {
    IDirect3DDevice9* dev = device();
    std::vector<std::wstring> drawn;
    std::vector<DWORD> blends;
    Effect fx(false);
    // An opaque object between two transparent ones makes the pass switch blending off and on
    // again within one draw, so setting it once per pass would fail the first case.
    BlendProbe t1(L"t1", drawn, &fx, true, blends), o1(L"o1", drawn, &fx, false, blends),
        t2(L"t2", drawn, &fx, true, blends);
    render3dtest::RecordingSceneGraph scene;
    scene.objects = {&t1, &o1, &t2};
    struct Case {
        const wchar_t* technique;
        bool transparency;
        std::vector<DWORD> expected;
    };
    // With transparency off in the parameters nothing blends. With it on, the depth, linear depth
    // and T_SSOA kinds still draw every object unblended, while T_DIFFUSE and T_SHADOW follow each
    // object.
    const Case cases[] = {{L"T_DIFFUSE", true, {TRUE, FALSE, TRUE}},
                          {L"T_DIFFUSE", false, {FALSE, FALSE, FALSE}},
                          {L"T_DEPTH", true, {FALSE, FALSE, FALSE}},
                          {L"T_DEPTH_LINEAR", true, {FALSE, FALSE, FALSE}},
                          {L"T_SSOA", true, {FALSE, FALSE, FALSE}},
                          {L"T_SHADOW", true, {TRUE, FALSE, TRUE}}};
    for (const Case& c : cases) {
        XMLNode node = testsupport::parse(std::wstring(L"<RENDERPASS NAME=\"P\" TECHNIQUE=\"") + c.technique + L"\"/>");
        RenderPass* pass = new RenderPass(node, nullptr);
        pass->setSceneGraph(&scene);
        pass->setParams(RenderPassParams(&scene.objects, nullptr, false, false, c.transparency));
        // An inactive pass draws nothing, so without this call the blend list would stay empty.
        pass->activate();
        // These values are markers for the restore check. Blending on differs from what the last
        // object of the all-FALSE cases needs, and D3DCULL_CW differs from the D3DCULL_NONE that
        // the probes set.
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        blends.clear();
        pass->render(nullptr);
        EXPECT_EQ(blends, c.expected) << c.technique << " " << c.transparency;
        DWORD v = 0;
        dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
        EXPECT_EQ(v, DWORD(TRUE)) << c.technique;
        dev->GetRenderState(D3DRS_SRCBLEND, &v);
        EXPECT_EQ(v, DWORD(D3DBLEND_ONE)) << c.technique;
        dev->GetRenderState(D3DRS_CULLMODE, &v);
        EXPECT_EQ(v, DWORD(D3DCULL_CW)) << "what the objects changed is undone";
        pass->release();
    }
    // Blending off and counter-clockwise culling are Direct3D 9's defaults. The source blend needs
    // no line here, since D3DBLEND_ONE is its default too.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // The name log is not cleared between cases: 3 objects times 6 cases gives 18 draws, so
    // unblended objects were drawn and not skipped.
    EXPECT_EQ(drawn.size(), 3u * std::size(cases));
}

TEST_F(RenderPassOnDevice, TheManagersDepthStencilFollowsItsSettingsAndTheResetCycle) {
    // Width and height differ so that swapped edges would show in the surface's description.
    RenderManager m(96, 64);
    XMLNode root = testsupport::parse(L"<R CREATE_DEPTH_STENCIL=\"1\" DEPTH_STENCIL_FORMAT=\"D24S8\"/>");
    m.load(root);
    ASSERT_NE(m.getDepthStencil(), nullptr);
    D3DSURFACE_DESC d;
    ASSERT_EQ(m.getDepthStencil()->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Width, 96u);
    EXPECT_EQ(d.Height, 64u);
    EXPECT_EQ(d.Format, D3DFMT_D24S8);
    // Direct3D 9 refuses to reset a device while surfaces in the default pool are still held, so
    // the manager has to let go first and make the surface anew afterwards.
    m.onBeforeReset();
    EXPECT_EQ(m.getDepthStencil(), nullptr) << "released before the device resets";
    m.onAfterReset();
    EXPECT_NE(m.getDepthStencil(), nullptr);
    // Switching the setting off drops the surface at once, without waiting for a reset. The reset
    // hook below must then respect the setting and not bring it back.
    m.setDepthStencil(false, 75);
    EXPECT_EQ(m.getDepthStencil(), nullptr);
    m.onAfterReset();
    EXPECT_EQ(m.getDepthStencil(), nullptr) << "not asked for, not made";
    // A format no depth buffer has leaves the manager without one, and no error.
    m.setDepthStencil(true, D3DFMT_A8R8G8B8);
    EXPECT_EQ(m.getDepthStencil(), nullptr);
}
