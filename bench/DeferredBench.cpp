// The CPU side of one deferred frame: clearing the G-buffer, the G-buffer
// pass over a few boxes, the light passes of many point lights (each a
// sphere of its radius, culled against the view first), the emissive pass
// and compose. The image is small so the rasteriser's share stays small; the
// device is told to finish outside the timed part.

#include "bench/BenchDevice.h"
#include "render3d/RenderManager.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/deferred/DeferredLight.h"
#include "tests/render3d/PassScene.h"

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>
#include <string>

namespace {

using namespace Ostrel;

void BM_DeferredFrame(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    if (!EffectManager::instance()->findEffect(L"DeferredCompose")) {
        XMLNode file;
        if (file.load(L"data\\FX\\welt.fxf")) {
            EffectManager::instance()->loadEffectFile(file);
        }
    }
    MeshResource* sphere = passtest::makeLightSphere(L"Lichtkugel");
    if (!sphere) {
        state.SkipWithError("no light volume");
        return;
    }
    NamedObjectPool* pool = D3DInterface::getInstance()->getNamedObjectPool();
    pool->addMesh(sphere);

    passtest::Scene scene;
    passtest::Box ground(L"ground", {-8, -0.5f, -2}, {8, 0, 14}, 0xFFC8C8C8, {L"GBUFFER"});
    passtest::Box a(L"a", {-2, 0, 3}, {-1, 2, 4}, 0xFFE0A040, {L"GBUFFER"});
    passtest::Box b(L"b", {1, 0, 5}, {2.5f, 1, 6}, 0xFF60C060, {L"GBUFFER"});
    scene.objects = {&ground, &a, &b};

    const int32_t size = 64;
    auto manager = std::make_unique<RenderManager>(size, size);
    manager->setSceneGraph(&scene);
    XMLNode passes;
    passes.load(L"<R CREATE_DEPTH_STENCIL=\"1\"><RENDERPASS NAME=\"GBUFFER\" TECHNIQUE=\"T_DEFERRED_3RT\"/>"
                L"<DEFERRED_RENDERING CLEAR_EFFECT=\"DeferredClear\" POINT_LIGHT_EFFECT=\"DeferredPoint\" "
                L"DIRECTIONAL_LIGHT_EFFECT=\"DeferredDirectional\" EMISSIVE_LIGHT_EFFECT=\"DeferredEmissive\" "
                L"COMPOSE_EFFECT=\"DeferredCompose\" KUGEL_MESH=\"Lichtkugel\" GBUFFER_PASS=\"GBUFFER\"/></R>",
                1);
    manager->load(passes);
    DeferredRenderer::s_globalDeferred = true;
    DeferredRenderer& deferred = *manager->getDeferredRenderer();
    if (!deferred.setActive(true)) {
        state.SkipWithError("no deferred targets");
        return;
    }
    // A grid of lights over the ground, all in view.
    const int lights = int(state.range(0));
    for (int i = 0; i < lights; ++i) {
        const D3DXVECTOR3 at(float(i % 8) * 2.0f - 7.0f, 0.8f, float(i / 8) * 1.5f + 1.0f);
        DeferredLight* l = DeferredRenderer::createPointLight(L"L" + std::to_wstring(i),
                                                              D3DXCOLOR(0.3f, 0.25f, 0.2f, 1), at, 2.5f, 1.0f);
        deferred.addLight(l);
        l->release();
    }
    LookAtCamera camera(L"Bench");
    camera.setAspectRatio(1.0f);
    camera.setFov(60.0, 0.0);
    camera.setNearFar(0.5, 40.0);
    camera.setEyePosition(D3DXVECTOR3(0, 6, -6));
    camera.setLookAt(D3DXVECTOR3(0, 0, 6));
    IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
    IDirect3DTexture9* forward = nullptr;
    dev->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &forward, nullptr);
    deferred.setForwardTexture(forward);
    deferred.render(&camera); // the shaders are made on first use
    glFinish();
    for (auto _ : state) {
        deferred.render(&camera);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["lights"] = double(lights);
    deferred.setActive(false);
    DeferredRenderer::s_globalDeferred = false;
    forward->Release();
    manager.reset();
    pool->clear();
    sphere->release();
}
BENCHMARK(BM_DeferredFrame)->Arg(64)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
