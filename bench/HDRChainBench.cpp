// The CPU side of the HDR chain of one frame: scale down, luminance to one
// texel, adaptation, bright pass, star source, bloom source, the cross star's
// twelve line passes and merge, bloom and tone mapping, with their offsets
// and weights computed each frame. The image is small so the rasteriser's
// share stays small; the device is told to finish outside the timed part.
// A second benchmark times the numbers alone.

#include "bench/BenchDevice.h"
#include "core/ConsoleCommand.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"
#include "render3d/posteffects/PostEffectRenderer.h"

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>

namespace {

using namespace Ostrel;

void BM_HDRChainFrame(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    if (!EffectManager::instance()->findEffect(L"PostHDR")) {
        XMLNode file;
        if (file.load(L"data\\FX\\posteffects.fxf")) {
            EffectManager::instance()->loadEffectFile(file);
        }
    }
    const UINT size = UINT(state.range(0));
    auto manager = std::make_unique<RenderManager>(int32_t(size), int32_t(size));
    XMLNode passes;
    passes.load(L"<RENDERPASSES><FORWARD_RENDERING ENABLE=\"0\"/>"
                L"<HDR_RENDERING HDR_EFFECT=\"PostHDR\" GLARE_TYPE=\"4\"/></RENDERPASSES>",
                1);
    manager->load(passes);
    manager->setSceneGraph(nullptr);
    TypedConsoleCommand line(L"RP_HDR 4");
    ConsoleCommandBus::getInstance().execute(line);
    HDRRenderer& hdr = manager->getHDRRenderer();
    hdr.setFixedFrameTime(0.016f);
    if (!hdr.areTexturesCreated()) {
        state.SkipWithError("no HDR textures");
        return;
    }
    IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
    IDirect3DTexture9* image = nullptr;
    dev->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT, &image, nullptr);
    IDirect3DSurface9* level = nullptr;
    image->GetSurfaceLevel(0, &level);
    dev->ColorFill(level, nullptr, 0xFF404040);
    PostEffectRenderer& post = manager->getPostEffectRenderer();
    IDirect3DSurface9* previous = nullptr;
    dev->GetRenderTarget(0, &previous);
    for (auto _ : state) {
        post.setLastResult(image, level);
        hdr.afterPostEffects(post);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    dev->SetRenderTarget(0, previous);
    previous->Release();
    level->Release();
    image->Release();
    TypedConsoleCommand off(L"RP_HDR 0");
    ConsoleCommandBus::getInstance().execute(off);
}
BENCHMARK(BM_HDRChainFrame)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// Only the numbers a frame computes: the offsets and weights of every pass and the star's taps.
void BM_HDRChainNumbers(benchmark::State& state) {
    for (auto _ : state) {
        D3DXVECTOR2 o[16];
        D3DXVECTOR4 w[16];
        float taps[15];
        getDownScale4x4Offsets(1024, 768, o);
        getLuminanceOffsets(64, 64, o);
        for (uint32_t s : {64u, 16u, 4u}) {
            getDownScale4x4Offsets(s, s, o);
        }
        getGaussBlur5x5Offsets(258, 194, o, w, 1.f);
        getDownScale2x2Offsets(258, 194, o);
        getGaussBlur5x5Offsets(130, 98, o, w, 1.f);
        getBloomOffsets(130, taps, w, 3.f, 2.f);
        getBloomOffsets(98, taps, w, 3.f, 2.f);
        D3DXVECTOR4 colours[kStarMaxPasses][kStarSamples];
        HDRRenderer::starPassColours(0.5f, colours);
        const float scale0 = HDRRenderer::starScale0(258.f, 194.f);
        for (int line = 0; line < 8; ++line) {
            float scale = scale0;
            for (int p = 0; p < 3; ++p) {
                HDRRenderer::starPassTaps(0.004f, 0.005f, 0.95f, scale, p, colours[2 - p], o, w);
                scale *= 8.f;
            }
        }
        benchmark::DoNotOptimize(o);
        benchmark::DoNotOptimize(w);
        benchmark::DoNotOptimize(taps);
    }
}
BENCHMARK(BM_HDRChainNumbers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
