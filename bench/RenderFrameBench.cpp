// The CPU side of one frame of a render manager: the forward stage clearing
// its target and four post effects (mask, depth of field, god rays, weather)
// over it, stretched onto a target texture, as the cleaning game draws a
// layer. The frame is small so the rasteriser's share stays small; the
// device is told to finish outside the timed part.

#include "bench/BenchDevice.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"
#include "render3d/camera/LookAtCamera.h"

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>

namespace {

using namespace Ostrel;

const wchar_t* const kPasses =
    L"<RENDERPASSES><FORWARD_RENDERING CLEAR_COLOR=\"FF203040\"/>"
    L"<POSTEFFECT NAME=\"Mask\" TYPE=\"MASK\" EFFECT=\"PostMask\" PRIORITY=\"1\"><MASK_PARAMS SRC=\"ACTUAL\" "
    L"DST=\"COLOR\" DST_COLOR=\"FF0000FF\" MASK=\"COLOR\" MASK_COLOR=\"40000000\"/></POSTEFFECT>"
    L"<POSTEFFECT NAME=\"Dof\" TYPE=\"DOF_COMBINE\" EFFECT=\"PostDepthOfField\" PRIORITY=\"2\"/>"
    L"<POSTEFFECT NAME=\"Rays\" TYPE=\"GODRAYS\" EFFECT=\"PostGodrays\" PRIORITY=\"3\"/>"
    L"<POSTEFFECT NAME=\"Rain\" TYPE=\"WEATHER\" EFFECT=\"PostWeather\" PRIORITY=\"4\"><VEC4_PARAM_1 W=\"0.5\"/>"
    L"<VEC4_PARAM_3 Y=\"2\"/></POSTEFFECT>"
    L"<ACTIVE_POSTEFFECTS>\"|Mask|\" \"|Dof|\" \"|Rays|\" \"|Rain|\"</ACTIVE_POSTEFFECTS></RENDERPASSES>";

void BM_FrameForwardAndFourPostEffects(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    benchsupport::loadEffectFileOnce(L"data\\FX\\posteffects.fxf");
    const UINT size = UINT(state.range(0));
    auto manager = std::make_unique<RenderManager>(int32_t(size), int32_t(size));
    XMLNode passes;
    passes.load(kPasses, 1);
    manager->load(passes);
    manager->setSceneGraph(nullptr);
    for (const wchar_t* name : {L"Mask", L"Dof", L"Rays", L"Rain"}) {
        if (!manager->findPostEffect(name) || !manager->findPostEffect(name)->isActive()) {
            state.SkipWithError("a post effect did not bind");
            return;
        }
    }
    LookAtCamera camera(L"Bench");
    camera.setNearFar(0.5, 120.0);
    camera.setEyePosition(D3DXVECTOR3(0, 2, -10));
    camera.setLookAt(D3DXVECTOR3(0, 0, 0));
    benchsupport::FrameTarget target(size);
    for (auto _ : state) {
        manager->advancePostEffects(0.016);
        manager->render(&camera, target.texture);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FrameForwardAndFourPostEffects)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
