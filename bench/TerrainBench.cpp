// Heightmap terrain: creating a terrain of 513 x 513 vertices from six
// octaves of noise (grid, buffers, normals, bounds, patch tree, then the
// blend map of creation stage 0), and the work of every frame: the patch
// selection for a camera moving over it and the rewrite of the index buffer
// (locked with discard) that draws the selection. Counter: the triangles
// drawn.

#include "bench/BenchDevice.h"
#include "core/data/XMLNode.h"
#include "render3d/camera/LookAtCamera.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace Ostrel;

const wchar_t* const kTerrain513 =
    L"<OBJEKT NAME=\"Bench\" TYPE=\"HEIGHTMAP\"><BASE_DATA><SCALE X=\"512\" Y=\"60\" Z=\"512\"/></BASE_DATA>"
    L"<HEIGHTMAP_DATA SIZE=\"513\"><PERLIN_NOISE ENABLE=\"1\" SEED=\"11\" ANZAHL=\"6\" SCALE=\"6\"/>"
    L"</HEIGHTMAP_DATA></OBJEKT>";

HeightMapObjekt* buildTerrain513() {
    XMLNode node;
    node.load(kTerrain513, 1);
    auto* terrain = new HeightMapObjekt(node, nullptr);
    terrain->create(0);
    return terrain;
}

void BM_TerrainCreate513SixOctaves(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        HeightMapObjekt* terrain = buildTerrain513();
        benchmark::DoNotOptimize(terrain->getVertices());
        terrain->release();
    }
}
BENCHMARK(BM_TerrainCreate513SixOctaves)->Unit(benchmark::kMillisecond);

void BM_TerrainLodAndIndicesPerFrame(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    HeightMapObjekt* terrain = buildTerrain513();
    LookAtCamera camera(L"Bench");
    camera.setAspectRatio(16.0f / 9.0f);
    camera.setNearFar(0.5, 2000.0);
    camera.setFov(60.0, 0.0);
    double step = 0.0;
    uint32_t triangles = 0;
    for (auto _ : state) {
        // A walk across the terrain, looking ahead and a little down.
        step += 1.0;
        const float x = float(std::fmod(step, 400.0)) - 200.0f, z = -150.0f + float(std::fmod(step * 0.5, 200.0));
        const D3DXVECTOR3 eye(x, 45.0f, z);
        camera.setEyePosition(eye);
        camera.setLookAt(D3DXVECTOR3(x + 60.0f, 20.0f, z + 100.0f));
        camera.updateMatrices();
        terrain->selectPatches(camera, eye);
        triangles = terrain->rewriteIndexBuffer() / 3;
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = double(triangles);
    terrain->release();
}
BENCHMARK(BM_TerrainLodAndIndicesPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
