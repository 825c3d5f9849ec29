// Clipmap terrain: re-centring the levels of a terrain of 1024-texel level
// textures, levels of 127 x 127 vertices and five levels, its heights from
// six octaves of noise, as the viewer walks one grid cell at a time (the
// rows and columns that entered the windows filled, the instance records
// written). Counter: level texels written per update.

#include "bench/BenchDevice.h"
#include "core/data/XMLNode.h"
#include "world/terrain/ClipmapGeometry.h"
#include "world/terrain/Parameter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace Ostrel;

void BM_ClipmapUpdateOneCellMove(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    XMLNode node;
    node.load(L"<HEIGHTMAP TYPE=\"PERLIN\" SEED=\"11\" ANZAHL=\"6\" PERSISTANCE=\"0.5\" SCALE=\"6 6\"/>", 1);
    std::unique_ptr<Parameter> heights(Parameter::create(node));
    ClipmapGeometry geometry;
    if (!geometry.build(nullptr, heights.get(), 2, 5, 127, 1024)) {
        state.SkipWithError("not built");
        return;
    }
    D3DXMATRIX viewProjection;
    D3DXMatrixIdentity(&viewProjection);
    float x = 0.5f;
    const uint64_t before = geometry.getTexelsWritten();
    for (auto _ : state) {
        // Walks east, one cell a step; every level is moved in its turn.
        x += 1.0f;
        geometry.update(D3DXVECTOR3(x, 0.0f, 0.5f), viewProjection);
    }
    state.counters["texels"] =
        benchmark::Counter(double(geometry.getTexelsWritten() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ClipmapUpdateOneCellMove)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
