// The particle system on a frame of the card table: 2,000 live particles
// updated (motion, rotation, life curves, animation) and submitted to the
// batched sprite renderer through the shipped "Sprite" effect on the
// offscreen device. Counters: CPU time per particle; the renderer's End
// (filling the ring, draw calls) is not part of the measured time.

#include "bench/BenchDevice.h"
#include "cards/RenderList.h"
#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikel.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/Texture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using namespace Ostrel;
using namespace Solitaire;

// Measures the particle manager's update and render, together and apart, on a load of about 2,000
// particles. scene() sets up the device, texture, animation and templates once, and the benchmarks
// share the result along with the one PartikelManager. Each benchmark therefore checks the scene,
// empties the live list, fills it through fillStill() or emitters, runs its timed loop and empties
// the list again. Rendering has to happen between the sprite's Begin and End, both of which are
// kept outside the timing.
constexpr int kParticles = 2000;

struct Scene {
    Sprite* sprite = nullptr;
    // Becomes true only at the end of the setup, once the emitter template is found, so it also
    // covers the device and the texture.
    bool ok = false;
};

// A 32 x 32 white picture with a round alpha falloff, as the shipped sparkles.
Texture2D* makeParticleTexture() {
    auto* t = new Texture2D();
    if (!t->create(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))
        return nullptr;
    t->setName(L"BENCH_TEX");
    IDirect3DTexture9* d3d = t->getD3DTextureRef();
    D3DLOCKED_RECT lr;
    d3d->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x) {
            const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            // The falloff follows the squared distance from the centre at 15.5 and reaches zero at
            // radius 16. Pixel (15, 15) gets alpha 254, pixel (0, 15) gets 15, and the corners,
            // where the formula turns negative, are held at 0.
            const float a = std::max(0.0f, 1.0f - (dx * dx + dy * dy) / 256.0f);
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] =
                (D3DCOLOR(a * 255.0f) << 24) | 0x00FFFFFF;
        }
    d3d->UnlockRect(0);
    return t;
}

Scene& scene() {
    static Scene s;
    static bool started = false;
    if (started)
        return s;
    // Set before the work begins, so a failed setup is not tried again: later calls get the same
    // scene with ok still false, and their benchmarks skip.
    started = true;
    s.sprite = benchsupport::startBenchDevice();
    if (!s.sprite)
        return s;

    Texture2D* texture = makeParticleTexture();
    if (!texture)
        return s;
    // The order of the setup follows the names: the animation refers to BENCH_TEX and the particle
    // templates refer to BENCH_ANI, so each is registered before the step that mentions it.
    AnimationLibrary::instance().getTextures().addTexture(texture, true);
    XMLNode animations;
    animations.load(
        L"<A><ANIMATION_2D NAME=\"BENCH_ANI\" ANIMSPEED=\"16\" PLAY=\"1\"><FRAMES TEXTUR=\"BENCH_TEX\">"
        L"<FRAME_PARAMS ANZ_FRAMES=\"1\" SPALTEN=\"1\"/></FRAMES></ANIMATION_2D></A>",
        1);
    AnimationLibrary::instance().load(animations);
    // A sparkle as the shipped ones: turning, falling, tinted and scaled over its life.
    XMLNode particles;
    // The DELTA_TIME steps of each curve add up to 1 (0.15 + 0.85, 0.2 + 0.8), so they are shares
    // of a life, not seconds. B_STILL builds on B_FUNKE with a life of 100000, so its particles do
    // not run out during a measurement; B_QUELLE emits the short-lived B_FUNKE.
    particles.load(LR"(<P>
        <PARTIKEL_VORLAGE NAME="B_FUNKE" ANIMATION="BENCH_ANI" IGNORE_CAMERA="1" SIZE="12 12 22 22"
            ROTATION="0 360" ROTATION_SPEED="-90 90" SPEED="20 60" DIRECTION="0 360" GRAVITATION="0 40"
            COLOR="FFFFD040 FFFFFFFF" LIFETIME="0.8 1.2">
            <COLOR_AT_LIFE><VALUE_DELTATIME VALUE="00FFFFFF"/><VALUE_DELTATIME VALUE="FFFFFFFF" DELTA_TIME="0.15"/>
                <VALUE_DELTATIME VALUE="00FFFFFF" DELTA_TIME="0.85"/></COLOR_AT_LIFE>
            <SCALE_AT_LIFE><VALUE_DELTATIME VALUE="0.6"/><VALUE_DELTATIME VALUE="1" DELTA_TIME="0.2"/>
                <VALUE_DELTATIME VALUE="0.4" DELTA_TIME="0.8"/></SCALE_AT_LIFE>
        </PARTIKEL_VORLAGE>
        <PARTIKEL_VORLAGE NAME="B_STILL" VORLAGE="B_FUNKE" LIFETIME="100000"/>
        <EMITTER_VORLAGE NAME="B_QUELLE" IGNORE_CAMERA="1" LIFETIME="1000000" PPS="100"><PARTIKEL>"|B_FUNKE|"</PARTIKEL>
        </EMITTER_VORLAGE>
    </P>)",
                   1);
    PartikelManager::instance().load(particles);
    s.ok = PartikelManager::instance().findEmitterTemplate(L"B_QUELLE") != nullptr;
    return s;
}

// Expects the live list to be filled already and leaves clearing it to the caller. The timed part
// is the update plus the render.
void runFrames(benchmark::State& state, Scene& s) {
    PartikelManager& manager = PartikelManager::instance();
    RenderContext context(s.sprite, FRECT(0, 0, 1280, 720));
    context.layer = 1;
    size_t live = 0;
    for (auto _ : state) {
        manager.update(1.0f / 60.0f, PARTICLE_LAYER_ALL);
        state.PauseTiming();
        // Counted after the update, with the timer stopped, and summed over the frames; the
        // division after the loop gives the mean number alive per frame.
        live += manager.getLiveParticles().size();
        s.sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        state.ResumeTiming();
        manager.render(context);
        state.PauseTiming();
        s.sprite->End();
        state.ResumeTiming();
    }
    state.counters["live_particles"] = double(live) / double(state.iterations());
    // The divisor is the nominal 2,000, not the counted number. With emitters running the count
    // can drift from it, so read this figure beside live_particles.
    state.counters["time_per_particle"] = benchmark::Counter(
        kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Declared ahead because the first benchmark calls it before its definition.
void fillStill(PartikelManager& manager);

// 2,000 long-lived particles: motion, curves and submission only.
void BM_ParticleFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no device or no effect");
        return;
    }
    PartikelManager& manager = PartikelManager::instance();
    fillStill(manager);
    runFrames(state, s);
    manager.clearLive();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

// Needs the templates that scene() loads, so call it only after checking ok.
void fillStill(PartikelManager& manager) {
    manager.clearLive();
    SolPartikel* still = manager.findParticleTemplate(L"B_STILL");
    for (int i = 0; i < kParticles; ++i) {
        SolPartikel* p = still->clone();
        // The multipliers scatter the particles repeatably inside the 1280 x 720 view: x stays
        // within 100 to 1179 and y within 100 to 619. Particle 30 starts at x = 100 + 1110 % 1080
        // = 130 and y = 100 + 2730 % 520 = 230.
        p->start(D3DXVECTOR2(float(100 + (i * 37) % 1080), float(100 + (i * 91) % 520)));
        manager.addLiveParticle(p);
    }
}

// The two halves apart: the update alone, the submission alone.
void BM_ParticleUpdateOnly(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no device or no effect");
        return;
    }
    PartikelManager& manager = PartikelManager::instance();
    fillStill(manager);
    // Nothing is drawn here, so no Begin and End pair is needed and the timer never has to stop.
    for (auto _ : state)
        manager.update(1.0f / 60.0f, PARTICLE_LAYER_ALL);
    state.counters["time_per_particle"] = benchmark::Counter(
        kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    manager.clearLive();
}
BENCHMARK(BM_ParticleUpdateOnly)->Unit(benchmark::kMicrosecond);

void BM_ParticleSubmitOnly(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no device or no effect");
        return;
    }
    PartikelManager& manager = PartikelManager::instance();
    fillStill(manager);
    RenderContext context(s.sprite, FRECT(0, 0, 1280, 720));
    context.layer = 1;
    // No update runs in this loop, so the same particles in the same state are submitted every
    // time.
    for (auto _ : state) {
        state.PauseTiming();
        s.sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
        state.ResumeTiming();
        manager.render(context);
        state.PauseTiming();
        s.sprite->End();
        state.ResumeTiming();
    }
    state.counters["time_per_particle"] = benchmark::Counter(
        kParticles, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    manager.clearLive();
}
BENCHMARK(BM_ParticleSubmitOnly)->Unit(benchmark::kMicrosecond);

// About 2,000 live particles of one second's life, kept up by 20 emitters of
// 100 per second: the emissions (clones, starts) and the removals are part of every frame.
void BM_ParticleFrameWithEmission(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("no device or no effect");
        return;
    }
    PartikelManager& manager = PartikelManager::instance();
    manager.clearLive();
    // 20 emitters at 100 per second and a mean life of 1.0 (0.8 to 1.2) hold about 2,000
    // particles, which matches kParticles.
    for (int i = 0; i < 20; ++i)
        manager.spawn(L"B_QUELLE", D3DXVECTOR2(float(100 + i * 50), 400.0f));
    // 90 steps of 1/60 make 1.5 seconds, longer than the longest life of 1.2, so particles are
    // already expiring as fast as new ones come when the timing starts.
    for (int i = 0; i < 90; ++i) // settle to the steady number
        manager.update(1.0f / 60.0f, PARTICLE_LAYER_ALL);
    runFrames(state, s);
    manager.clearLive();
}
BENCHMARK(BM_ParticleFrameWithEmission)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
