// The CPU side of a frame with a shadow pass of four splits over 1,000
// boxes: four shadow maps drawn from the light (every box a caster) and the
// receivers drawn four times, once per split, clipped to their slab. The
// frame is small so the rasteriser's share stays small; the device is told
// to finish outside the timed part.

#include "bench/BenchDevice.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/passes/ShadowPasses.h"
#include "tests/render3d/PassScene.h"

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>

namespace {

using namespace Ostrel;

void BM_FrameShadowPassFourSplits(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    benchsupport::loadEffectFileOnce(L"data\\FX\\welt.fxf");
    const int count = int(state.range(0));
    passtest::Scene scene;
    scene.sun.direction = D3DXVECTOR3(0.35f, 0.9f, -0.25f);
    D3DXVec3Normalize(&scene.sun.direction, &scene.sun.direction);
    std::vector<std::unique_ptr<passtest::Box>> boxes;
    boxes.push_back(std::make_unique<passtest::Box>(L"ground", D3DXVECTOR3(-40, 0, 0), D3DXVECTOR3(40, 0, 80),
                                                    0xFFC8B496, std::vector<std::wstring>{L"RECEIVE"}));
    // A grid of small boxes standing on the ground, each casting and receiving.
    const int side = int(std::ceil(std::sqrt(double(count - 1))));
    for (int i = 0; i + 1 < count; ++i) {
        const float x = -38.0f + 76.0f * float(i % side) / float(side);
        const float z = 2.0f + 76.0f * float(i / side) / float(side);
        boxes.push_back(std::make_unique<passtest::Box>(L"box", D3DXVECTOR3(x, 0, z), D3DXVECTOR3(x + 0.8f, 1.5f, z + 0.8f),
                                                        0xFF4169D2, std::vector<std::wstring>{L"RECEIVE", L"CAST"}));
    }
    for (auto& b : boxes) {
        b->lightDir = scene.sun.direction;
        b->ambientLight = 0.3f;
        b->diffuseLight = 0.7f;
        scene.objects.push_back(b.get());
    }
    constexpr UINT kSize = 128;
    auto manager = std::make_unique<RenderManager>(int32_t(kSize), int32_t(kSize));
    XMLNode passes;
    passes.load(L"<RENDERPASSES><RENDERPASS NAME=\"S\" TYPE=\"SHADOW\" SHADOW_QUALITY=\"LOW\"><PSSM LIGHTDIST=\"60\" "
                L"ZMIN_OFFSET=\"5\" LIGHT_FOV=\"60\" SPLITS=\"4\" LAMBDA=\"0.5\"/></RENDERPASS>"
                L"<FORWARD_RENDERING CLEAR_COLOR=\"FF203040\" USE_ALPHA=\"0\"/>"
                L"<ACTIVE_RENDERPASSES>\"|S|\"</ACTIVE_RENDERPASSES></RENDERPASSES>",
                1);
    manager->load(passes);
    manager->setSceneGraph(&scene);
    auto* shadow = dynamic_cast<RenderPassShadow*>(manager->findRenderPass(L"S"));
    if (!shadow || !shadow->isCreated() || !shadow->getShadowTexture()) {
        state.SkipWithError("the shadow pass has no map");
        return;
    }
    LookAtCamera camera(L"Bench");
    camera.setAspectRatio(1.0f);
    camera.setNearFar(1.0, 90.0);
    camera.setEyePosition(D3DXVECTOR3(0, 12, -10));
    camera.setLookAt(D3DXVECTOR3(0, 0, 30));
    {
        benchsupport::FrameTarget target(kSize);
        for (auto _ : state) {
            manager->render(&camera, target.texture);
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = double(count);
    manager.reset();
}
BENCHMARK(BM_FrameShadowPassFourSplits)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
