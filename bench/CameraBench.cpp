// Frustum culling: 10,000 axis-aligned boxes, scattered around a look-at
// camera so that some lie inside, some cross a plane and most are outside,
// tested against the camera's six planes. Counter: time per box.

#include "core/BoundingVolumes.h"
#include "render3d/camera/LookAtCamera.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace Ostrel;

constexpr int kBoxes = 10000;

std::vector<BoundingBox> scatterBoxes() {
    // The fixed seed makes every run of a build test the same boxes, so times and counts can be
    // compared between runs.
    std::mt19937 rng(10000);
    std::uniform_real_distribution<float> place(-150.0f, 150.0f);
    std::uniform_real_distribution<float> size(0.5f, 8.0f);
    std::vector<BoundingBox> boxes;
    boxes.reserve(kBoxes);
    for (int i = 0; i < kBoxes; ++i) {
        // The factor 0.2 flattens the scatter: the low corner's y stays within -30 to 30, while x
        // and z span -150 to 150.
        const D3DXVECTOR3 min(place(rng), place(rng) * 0.2f, place(rng));
        // Sizes are at least 0.5, so the second corner lies above the first on every axis.
        boxes.emplace_back(min, min + D3DXVECTOR3(size(rng), size(rng), size(rng)));
    }
    return boxes;
}

void BM_FrustumTest10000Boxes(benchmark::State& state) {
    LookAtCamera camera(L"Bench");
    camera.setAspectRatio(16.0f / 9.0f);
    camera.setFov(60.0, 0.0);
    camera.setNearFar(0.5, 120.0);
    camera.setEyePosition(D3DXVECTOR3(-20.0f, 15.0f, -60.0f));
    camera.setLookAt(D3DXVECTOR3(10.0f, 0.0f, 20.0f));
    const std::vector<BoundingBox> boxes = scatterBoxes();
    uint32_t counts[3] = {};
    for (auto _ : state) {
        uint32_t inside = 0, crossing = 0;
        for (const BoundingBox& box : boxes) {
            // 2 counts as inside and 1 as crossing; anything else falls to outside through the
            // subtraction below.
            const uint32_t r = camera.isBoxVisible(box);
            inside += r == 2;
            crossing += r == 1;
        }
        benchmark::DoNotOptimize(inside);
        benchmark::DoNotOptimize(crossing);
        // Overwritten, not summed, so the counters describe one pass: 300 inside and 200 crossing
        // leave 9500 outside.
        counts[0] = kBoxes - inside - crossing;
        counts[1] = crossing;
        counts[2] = inside;
    }
    state.counters["outside"] = counts[0];
    state.counters["crossing"] = counts[1];
    state.counters["inside"] = counts[2];
    // The rate is boxes times iterations per second; inverted it becomes seconds per box, so a 50
    // microsecond pass reports 5 ns.
    state.counters["per_box"] = benchmark::Counter(kBoxes, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrustumTest10000Boxes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
