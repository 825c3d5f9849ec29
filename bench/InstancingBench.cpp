// 10,000 boxes drawn with one instanced call (the geometry drawn
// D3DSTREAMSOURCE_INDEXEDDATA | 10000 times, place and colour per instance
// from a second stream) against 10,000 draws of one box each (place and
// colour set on the effect before each draw). A frame: clear, the boxes,
// and the device finished, into a 256 x 256 target so the rasteriser's share
// stays small. The "CPU" column is the drawing thread's time per frame.

#include "bench/BenchDevice.h"
#include "engine/display/D3DInterface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "platform/math/D3DXMath.h"

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;

// The boxes stand in a square grid of 100 by 100, which gives the 10000 of the benchmark names.
// The instance count, the grid loops and the boxes counter all follow from this number.
constexpr int kBoxesPerSide = 100;
constexpr int kBoxes = kBoxesPerSide * kBoxesPerSide;
constexpr UINT kTargetSize = 256;

// Both vertex shaders do the same arithmetic, corner times w plus xyz, so the techniques differ
// only in where place and colour come from: vertex inputs or effect parameters. With ZEnable off,
// overlapping boxes are resolved by draw order alone.
const char* kBoxEffect = R"(
float4x4 g_ViewProjection;
float4 g_Place;
float4 g_Colour;
vertexshader VSInstanced {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_TEXCOORD1) in vec4 inPlace;
    layout(location = OSTREL_COLOR0) in vec4 inColour;
    out vec4 vColour;
    void main() {
        gl_Position = ostrelFromD3D(vec4(inPosition * inPlace.w + inPlace.xyz, 1.0) * g_ViewProjection);
        vColour = inColour;
    }
}
vertexshader VSSingle {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    out vec4 vColour;
    void main() {
        gl_Position = ostrelFromD3D(vec4(inPosition * g_Place.w + g_Place.xyz, 1.0) * g_ViewProjection);
        vColour = g_Colour;
    }
}
pixelshader PSBox {
    in vec4 vColour;
    void main() { COLOR0 = vColour; }
}
technique Instanced { pass P0 { ZEnable = false; CullMode = CCW; VertexShader = VSInstanced; PixelShader = PSBox; } }
technique Single { pass P0 { ZEnable = false; CullMode = CCW; VertexShader = VSSingle; PixelShader = PSBox; } }
)";

// One element of stream 1. The offsets in instancedLayout rely on this layout: x, y, z and scale
// as one float4 at 0, the colour at 16, a stride of 20 bytes.
struct BoxInstance {
    float x, y, z, scale;
    D3DCOLOR colour;
};

// The shared scene: a unit box, its indices, the instances and the effect.
struct BoxScene {
    IDirect3DDevice9* dev = nullptr;
    ID3DXEffect* effect = nullptr;
    IDirect3DVertexBuffer9* box = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexBuffer9* instances = nullptr;
    IDirect3DVertexDeclaration9* instancedLayout = nullptr;
    IDirect3DVertexDeclaration9* singleLayout = nullptr;
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* targetSurface = nullptr;
    // The processor's copy of the instance buffer, kept after the upload because the single draws
    // read place and colour from it box by box.
    std::vector<BoxInstance> places;

    // Builds everything in order of need and gives up at the first checked failure. The device
    // must already be started, since it is fetched here and fill() creates its buffers on it.
    bool make() {
        dev = D3DInterface::getInstance()->getDevice();
        if (!dev) {
            return false;
        }
        ID3DXBuffer* errors = nullptr;
        const std::string source = kBoxEffect;
        if (FAILED(D3DXCreateEffect(dev, source.data(), UINT(source.size()), nullptr, nullptr, 0, nullptr, &effect,
                                    &errors))) {
            if (errors) {
                errors->Release();
            }
            return false;
        }
        const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {-1, 1, 1},  {1, 1, 1}};
        // Twelve triangles. Bits 0, 1 and 2 of a corner's index choose the positive side in x, y
        // and z, so corner 5 is (1, -1, 1). Each triangle runs clockwise seen from outside, which
        // is what CullMode = CCW keeps; a reversed one would vanish.
        const uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 6, 5, 7, 0, 1, 4, 4, 1, 5,
                                    2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 5, 3, 7};
        places.reserve(kBoxes);
        for (int z = 0; z < kBoxesPerSide; ++z) {
            for (int x = 0; x < kBoxesPerSide; ++x) {
                // Both shades stay within a byte: 55 at index 0, 55 + 198 = 253 at index 99. Box
                // (0, 0) becomes 0xFF373780.
                const auto shade = D3DCOLOR(55 + (x * 2) % 200);
                // With a spacing of 3, x runs from -150 to 147 and z from 0 to 297. Scale 0.8
                // makes a box 1.6 wide, leaving gaps of 1.4.
                places.push_back({float(x - kBoxesPerSide / 2) * 3.f, 0.f, float(z) * 3.f, 0.8f,
                                  0xFF000000u | shade << 16 | D3DCOLOR(55 + (z * 2) % 200) << 8 | 0x80});
            }
        }
        if (!fill(box, corners, sizeof corners) || !fill(instances, places.data(), UINT(places.size() * sizeof(BoxInstance)))) {
            return false;
        }
        if (FAILED(dev->CreateIndexBuffer(sizeof faces, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices,
                                          nullptr))) {
            return false;
        }
        void* p = nullptr;
        indices->Lock(0, 0, &p, 0);
        std::memcpy(p, faces, sizeof faces);
        indices->Unlock();
        // Stream 0 advances per vertex, stream 1 per instance. Usage TEXCOORD with index 1 is what
        // feeds OSTREL_TEXCOORD1 in the shader.
        const D3DVERTEXELEMENT9 instanced[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                               {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                               {1, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                               D3DDECL_END()};
        const D3DVERTEXELEMENT9 single[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        dev->CreateVertexDeclaration(instanced, &instancedLayout);
        dev->CreateVertexDeclaration(single, &singleLayout);
        if (FAILED(dev->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, &target, nullptr))) {
            return false;
        }
        target->GetSurfaceLevel(0, &targetSurface);
        D3DXMATRIX view, projection, viewProjection;
        // Seen from here the rows lie at depths of about 58 to 337, well between the near plane at
        // 1 and the far plane at 500. The aspect ratio of 1 fits the square target.
        const D3DXVECTOR3 eye(0.f, 60.f, -40.f), at(0.f, 0.f, 120.f), up(0.f, 1.f, 0.f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 3.f, 1.f, 1.f, 500.f);
        D3DXMatrixMultiply(&viewProjection, &view, &projection);
        // Set once for both techniques: the effect keeps the value, so no frame has to set it
        // again.
        effect->SetMatrix("g_ViewProjection", &viewProjection);
        return true;
    }

    bool fill(IDirect3DVertexBuffer9*& vb, const void* data, UINT bytes) {
        if (FAILED(dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr))) {
            return false;
        }
        void* p = nullptr;
        if (FAILED(vb->Lock(0, 0, &p, D3DLOCK_DISCARD))) {
            return false;
        }
        std::memcpy(p, data, bytes);
        vb->Unlock();
        return true;
    }
};

// The scene is built on the first call and shared by both benchmarks. A failure is kept as null
// too, so a later benchmark skips without trying again. The device has to start before make() asks
// for it.
BoxScene* scene() {
    static BoxScene* s = [] {
        auto* made = new BoxScene;
        if (!benchsupport::startBenchDevice(kTargetSize, kTargetSize) || !made->make()) {
            return static_cast<BoxScene*>(nullptr);
        }
        return made;
    }();
    return s;
}

// Runs a frame into the target: clear, the technique around the draws, finished.
template <class Draw> void frame(BoxScene& s, const char* technique, Draw draw) {
    IDirect3DDevice9* dev = s.dev;
    IDirect3DSurface9* previous = nullptr;
    // GetRenderTarget adds a reference, which the Release after restoring the target gives back.
    dev->GetRenderTarget(0, &previous);
    dev->SetRenderTarget(0, s.targetSurface);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040, 1.f, 0);
    s.effect->SetTechnique(technique);
    UINT passes = 0;
    s.effect->Begin(&passes, 0);
    s.effect->BeginPass(0);
    draw();
    s.effect->EndPass();
    s.effect->End();
    dev->SetRenderTarget(0, previous);
    previous->Release();
    // Waits for the drawing to end, so that one frame's work does not run on into the next.
    glFinish();
}

// Frames of one way of drawing the boxes, with the draws a frame took.
template <class Draw> void runFrames(benchmark::State& state, const char* technique, Draw draw) {
    // Fetched before the timed loop, so building the scene is not counted.
    BoxScene* s = scene();
    if (!s) {
        state.SkipWithError("no device or effect");
        return;
    }
    const uint64_t drawsBefore = s->dev->stats().draws;
    for (auto _ : state) {
        frame(*s, technique, [&] { draw(*s, s->dev); });
    }
    // The counter runs on across benchmarks, hence the difference: 500000 more draws over 50
    // frames would report 10000.
    state.counters["draws_per_frame"] =
        benchmark::Counter(double(s->dev->stats().draws - drawsBefore) / double(state.iterations()));
    state.counters["boxes"] = kBoxes;
}

void BM_InstancedDraw10000Boxes(benchmark::State& state) {
    runFrames(state, "Instanced", [](BoxScene& s, IDirect3DDevice9* dev) {
        dev->SetVertexDeclaration(s.instancedLayout);
        dev->SetStreamSource(0, s.box, 0, 12);
        dev->SetStreamSource(1, s.instances, 0, sizeof(BoxInstance));
        // Repeats the indexed box 10000 times, while the divider of 1 on stream 1 moves to the
        // next BoxInstance after each repeat.
        dev->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | UINT(kBoxes));
        dev->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
        dev->SetIndices(s.indices);
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
        // Stream frequencies stay set on the device. Left as they were, they would carry over into
        // the ordinary draws of the other benchmark.
        dev->SetStreamSourceFreq(0, 1);
        dev->SetStreamSourceFreq(1, 1);
        dev->SetStreamSource(1, nullptr, 0, 0);
    });
}
BENCHMARK(BM_InstancedDraw10000Boxes)->Unit(benchmark::kMillisecond);

void BM_SingleDraws10000Boxes(benchmark::State& state) {
    runFrames(state, "Single", [](BoxScene& s, IDirect3DDevice9* dev) {
        dev->SetVertexDeclaration(s.singleLayout);
        dev->SetStreamSource(0, s.box, 0, 12);
        dev->SetIndices(s.indices);
        for (const BoxInstance& b : s.places) {
            const D3DXVECTOR4 place(b.x, b.y, b.z, b.scale);
            const D3DXCOLOR colour(b.colour);
            s.effect->SetVector("g_Place", &place);
            // D3DXCOLOR unpacks the packed colour into four floats in r, g, b, a order, the same
            // layout as a D3DXVECTOR4.
            s.effect->SetVector("g_Colour", reinterpret_cast<const D3DXVECTOR4*>(&colour));
            // Inside a begun pass, changed parameters reach the device only through CommitChanges.
            // Without it the boxes would not get their own place and colour.
            s.effect->CommitChanges();
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
        }
    });
}
BENCHMARK(BM_SingleDraws10000Boxes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
