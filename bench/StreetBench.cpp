// Streets: building a street of 100 control points (a Catmull-Rom centre
// line sampled every unit, four profile pieces) through both creation
// stages: sampling, the swept mesh with its chunks, normals, tangents and
// the device buffers. Counter: the vertices built.

#include "bench/BenchDevice.h"
#include "core/data/XMLNode.h"
#include "world/OstrelObjekt/StreetObjekt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

using namespace Ostrel;

// A winding street: 100 points four units apart along z, swinging in x and y.
std::wstring street100() {
    std::wstring text =
        L"<OBJEKT NAME=\"Bench\" TYPE=\"STREET\"><STREET_DATA><STREET_PROFIL>"
        L"<SEGMENT X=\"-3.6\" Y=\"0.05\"/><SEGMENT X=\"-3.2\" Y=\"0.2\"/><SEGMENT X=\"3.2\" Y=\"0.2\"/>"
        L"<SEGMENT X=\"3.6\" Y=\"0.05\"/></STREET_PROFIL><STREET_SPLINE DIST_INTERPOL=\"1\">"
        L"<DEFAULT> \"|CATMULL|\" </DEFAULT>";
    for (int i = 0; i < 100; ++i)
        text += L"<CONTROLLPOINT X=\"" + std::to_wstring(8.0 * std::sin(i * 0.3)) + L"\" Y=\"" +
                std::to_wstring(2.0 * std::sin(i * 0.17)) + L"\" Z=\"" + std::to_wstring(4.0 * i) + L"\"/>";
    return text + L"</STREET_SPLINE></STREET_DATA></OBJEKT>";
}

void BM_StreetBuild100ControlPoints(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    const std::wstring text = street100();
    uint32_t vertices = 0;
    for (auto _ : state) {
        XMLNode node;
        node.load(text, 1);
        auto* street = new StreetObjekt(node, nullptr);
        street->create(0);
        street->create(1);
        vertices = street->getVertexCount();
        benchmark::DoNotOptimize(street->getVertices());
        street->release();
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_StreetBuild100ControlPoints)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
