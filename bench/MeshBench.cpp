// D3DXIntersect of one ray against a mesh of 10,000 triangles (a wavy grid
// of 50 x 100 quads in the managed pool): the closest hit alone, every hit
// collected, and a ray that misses. Counter: time per triangle.

#include "bench/BenchDevice.h"
#include "platform/d3dx9/D3DXMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Times D3DXIntersect on a mesh built here. The three benchmarks pass a ray and a hit mode to
// intersect(), which gets its own grid from wavyGrid(), repeats the same query in the timed loop,
// then sets the counters and releases the mesh. The grid spans x 0 to 50 and z 0 to 100 with
// heights within 0.3 of zero, and the rays are placed against those bounds.
constexpr DWORD kColumns = 50, kRows = 100;
constexpr DWORD kTriangles = kColumns * kRows * 2;

// The caller owns the returned mesh and must release it; null means that the device or the mesh
// could not be made.
ID3DXMesh* wavyGrid() {
    if (!benchsupport::startBenchDevice())
        return nullptr;
    IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
    const DWORD vertices = (kColumns + 1) * (kRows + 1);
    ID3DXMesh* mesh = nullptr;
    if (FAILED(D3DXCreateMeshFVF(kTriangles, vertices, D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh)))
        return nullptr;
    struct V {
        float x, y, z, nx, ny, nz;
    };
    V* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    for (DWORD r = 0; r <= kRows; ++r)
        for (DWORD c = 0; c <= kColumns; ++c)
            *v++ = {float(c), 0.3f * std::sin(float(c) * 0.7f) * std::cos(float(r) * 0.4f), float(r), 0, 1, 0};
    mesh->UnlockVertexBuffer();
    uint16_t* i = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&i));
    for (DWORD r = 0; r < kRows; ++r)
        for (DWORD c = 0; c < kColumns; ++c) {
            // Vertices lie row by row, 51 to a row, so d is one row on from a. Row 1, column 2
            // gives a = 53, b = 54, d = 104, e = 105 and the triangles 53-104-54 and 54-104-105.
            // The largest index, 5150, fits 16 bits.
            const uint16_t a = uint16_t(r * (kColumns + 1) + c), b = uint16_t(a + 1),
                           d = uint16_t(a + kColumns + 1), e = uint16_t(d + 1);
            *i++ = a;
            *i++ = d;
            *i++ = b;
            *i++ = b;
            *i++ = d;
            *i++ = e;
        }
    mesh->UnlockIndexBuffer();
    return mesh;
}

void intersect(benchmark::State& state, const D3DXVECTOR3& from, const D3DXVECTOR3& dir, bool allHits) {
    ID3DXMesh* mesh = wavyGrid();
    if (!mesh) {
        state.SkipWithError("no device");
        return;
    }
    DWORD hits = 0;
    for (auto _ : state) {
        BOOL hit = FALSE;
        DWORD face = 0, count = 0;
        float u = 0, v = 0, dist = 0;
        ID3DXBuffer* all = nullptr;
        D3DXIntersect(mesh, &from, &dir, &hit, &face, &u, &v, &dist, allHits ? &all : nullptr, &count);
        benchmark::DoNotOptimize(dist);
        hits = count;
        // Released within the iteration, or the hit buffers would pile up with the iteration
        // count.
        if (all)
            all->Release();
    }
    state.counters["hits"] = hits;
    state.counters["per_triangle"] = benchmark::Counter(
        kTriangles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    mesh->Release();
}

// Down onto the middle of the grid: one hit.
void BM_IntersectClosestHit10000Triangles(benchmark::State& state) {
    // Inside column 25, row 50, at 0.3 and 0.6 of the quad: the sum is below 1, so the ray meets
    // the first triangle, clear of the shared diagonal.
    intersect(state, D3DXVECTOR3(25.3f, 10.0f, 50.6f), D3DXVECTOR3(0, -1, 0), false);
}
// Along the grid through its waves: several hits, all collected.
void BM_IntersectAllHits10000Triangles(benchmark::State& state) {
    // Height 0.05 is below the crests, so the ray passes in and out of the waves while z drifts
    // from 30.2 to about 32.75 at the far edge.
    intersect(state, D3DXVECTOR3(-1.0f, 0.05f, 30.2f), D3DXVECTOR3(1, 0, 0.05f), true);
}
// Past the grid.
void BM_IntersectMiss10000Triangles(benchmark::State& state) {
    intersect(state, D3DXVECTOR3(25.0f, 10.0f, -5.0f), D3DXVECTOR3(0, 1, 0), false);
}
BENCHMARK(BM_IntersectClosestHit10000Triangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntersectAllHits10000Triangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntersectMiss10000Triangles)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
