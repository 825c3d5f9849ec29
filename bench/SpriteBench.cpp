// The batched sprite renderer on a frame of the card table: 200 card-sized
// sprites from two card sheets and 2,000 small turned particles, drawn through
// the shipped "Sprite" effect on the offscreen device. Counters: CPU time per
// quad submitted and draw calls per frame.

#include "bench/BenchDevice.h"
#include "engine/display/D3DInterface.h"
#include "platform/d3d9/Texture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Ostrel;

constexpr int kCards = 200;
constexpr int kParticles = 2000;

struct Scene {
    Sprite* sprite = nullptr;
    IDirect3DTexture9* faces = nullptr;
    IDirect3DTexture9* backs = nullptr;
    IDirect3DTexture9* particle = nullptr;
    bool ok = false;
};

IDirect3DTexture9* makeTexture(IDirect3DDevice9* device, UINT w, UINT h, D3DCOLOR c) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr)))
        return nullptr;
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] =
                c ^ (x * y);
    t->UnlockRect(0);
    return t;
}

Scene& scene() {
    static Scene s;
    static bool started = false;
    if (started)
        return s;
    started = true;
    s.sprite = benchsupport::startBenchDevice();
    if (!s.sprite)
        return s;
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d->getDevice();
    s.faces = makeTexture(device, 1024, 1024, 0xFFE0E0E0);
    s.backs = makeTexture(device, 512, 512, 0xFF2040A0);
    s.particle = makeTexture(device, 16, 16, 0x80FFD040);
    s.ok = s.faces && s.backs && s.particle;
    return s;
}

// One frame's submissions: cards dealt in piles (faces and backs mixed) and a
// particle fountain on top.
void submitFrame(Scene& s, int frame) {
    const D3DCOLOR white = 0xFFFFFFFF;
    for (int i = 0; i < kCards; ++i) {
        const bool face = (i % 7) != 0;
        const RECT src = face ? RECT{LONG((i % 13) * 78), LONG((i % 4) * 112), LONG((i % 13) * 78 + 78),
                                     LONG((i % 4) * 112 + 112)}
                              : RECT{0, 0, 78, 112};
        const D3DXVECTOR2 scale(1.25f, 1.25f);
        const D3DXVECTOR2 at(float(40 + (i % 10) * 110), float(20 + (i / 10) * 32));
        s.sprite->DrawSprite2D(face ? s.faces : s.backs, &src, &scale, nullptr, nullptr, &at, &white);
    }
    const RECT psrc{0, 0, 16, 16};
    for (int i = 0; i < kParticles; ++i) {
        const float t = float((i * 37 + frame) % 1000) * 0.001f;
        const D3DXVECTOR2 at(640.f + float((i * 91) % 600) - 300.f, 700.f - t * 650.f);
        const D3DXVECTOR2 centre(8.f, 8.f);
        const D3DXVECTOR2 scale(0.5f + t, 0.5f + t);
        const float rotation = t * 6.28f;
        const D3DCOLOR colour = (D3DCOLOR(255.f * (1.f - t)) << 24) | 0x00FFE080;
        s.sprite->DrawSprite2D(s.particle, &psrc, &scale, &centre, &rotation, &at, &colour);
    }
}

// Queueing only: what the callers pay per sprite.
void BM_SpriteSubmit(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no device or no effect");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        state.ResumeTiming();
        submitFrame(s, frame++);
        state.PauseTiming();
        s.sprite->End();
        state.ResumeTiming();
    }
    // Seconds of CPU per quad, printed with an SI prefix (n = nanoseconds).
    state.counters["time_per_quad"] = benchmark::Counter(
        kCards + kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpriteSubmit)->Unit(benchmark::kMicrosecond);

// The whole frame: Begin, the submissions and End, which fills the ring and
// issues the draw calls.
void BM_SpriteFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no device or no effect");
        return;
    }
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    int frame = 0;
    uint64_t draws = 0;
    for (auto _ : state) {
        const uint64_t before = device->stats().draws;
        s.sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        submitFrame(s, frame++);
        s.sprite->End();
        draws += device->stats().draws - before;
    }
    state.counters["draws_per_frame"] = double(draws) / double(state.iterations());
    state.counters["time_per_quad"] = benchmark::Counter(
        kCards + kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpriteFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
