// Render lists: a scene graph of 10,000 world objects, the list of one pass
// built as a pass builds it (collected, filtered by the pass path, placed
// for the camera, instance groups formed, sorted, lit). A quarter of the
// objects are copies of 25 instanced sources; a tenth are transparent; a
// twentieth stay out of the pass. Counter: time per list.

#include "core/data/XMLNode.h"
#include "render3d/camera/LookAtCamera.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/scene/SceneGraph.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;

// Builds a scene of kObjects boxes once, then times the building of one pass's list over and over.
// A small object class supplies bounds of fixed size and a fixed answer on instancing. One vector
// passes through all the steps of an iteration, each working on what the step before left in it.
constexpr int kObjects = 10000;

class BenchObjekt : public WorldObjekt {
public:
    BenchObjekt(XMLNode& node, bool instancing) : WorldObjekt(node, nullptr), m_instancing(instancing) {}
    BenchObjekt(const BenchObjekt&) = default;
    // The defaulted copy constructor carries m_instancing along, so a clone of an instanced source
    // can be instanced too.
    WorldObjekt* clone() override { return new BenchObjekt(*this); }
    bool canInstance() override { return m_instancing; }
    void calcBoundingBox() override {
        m_boundingBox = BoundingBox(m_worldPosition - D3DXVECTOR3(1, 1, 1), m_worldPosition + D3DXVECTOR3(1, 1, 1));
    }
    // The radius is the square root of 3, the distance from the centre of the two-unit box to its
    // corners, so the sphere encloses the whole box.
    void calcBoundingSphere() override { m_boundingSphere = BoundingSphere(m_worldPosition, 1.7320508f); }

private:
    bool m_instancing;
};

void BM_RenderList10000Objects(benchmark::State& state) {
    // A fixed seed keeps the layout the same from run to run.
    std::mt19937 rng(46);
    std::uniform_real_distribution<float> place(-200.0f, 200.0f);
    WorldSceneGraph graph;
    std::vector<WorldObjekt*> objects;
    std::vector<WorldObjekt*> sources;
    for (int i = 0; i < 25; ++i) {
        XMLNode node;
        node.load(L"<OBJEKT NAME=\"quelle" + std::to_wstring(i) +
                      L"\"><BASE_DATA><RENDERPASSES DEFAULT=\"1\"/></BASE_DATA></OBJEKT>",
                  1);
        sources.push_back(new BenchObjekt(node, true));
    }
    for (int i = 0; i < kObjects; ++i) {
        WorldObjekt* o;
        if (i % 4 == 0) {
            // Each source is cloned 100 times: i = 104 gives 26 % 25 = 1, the second source.
            o = sources[static_cast<size_t>(i / 4) % sources.size()]->clone();
        } else {
            // Neither i % 10 == 1 nor i % 20 == 2 ever holds for a multiple of 4, so the clones
            // take none of these cases and the full 1,000 and 500 objects are made here.
            const std::wstring transparent = i % 10 == 1 ? L" ALPHA=\"0.5\"" : L"";
            const std::wstring passes = i % 20 == 2 ? L"<RENDERPASSES><DIFFUSE ENABLED=\"0\"/></RENDERPASSES>"
                                                    : L"<RENDERPASSES DEFAULT=\"1\"/>";
            XMLNode node;
            node.load(L"<OBJEKT NAME=\"o" + std::to_wstring(i) + L"\"><BASE_DATA PRIORITY=\"" +
                          std::to_wstring(i % 50 == 3 ? 1 : 0) + L"\"" + transparent + L">" + passes +
                          L"</BASE_DATA></OBJEKT>",
                      1);
            o = new BenchObjekt(node, false);
        }
        o->setPosition(D3DXVECTOR3(place(rng), place(rng) * 0.1f, place(rng)));
        graph.addObject(o, true);
        objects.push_back(o);
    }
    LookAtCamera camera(L"Bench");
    camera.setEyePosition(D3DXVECTOR3(-20.0f, 15.0f, -60.0f));
    camera.setLookAt(D3DXVECTOR3(10.0f, 0.0f, 20.0f));
    camera.updateMatrices();
    const std::vector<std::wstring> path = {L"DIFFUSE"};
    std::vector<BaseObjekt*> list;
    list.reserve(kObjects);
    size_t drawn = 0;
    for (auto _ : state) {
        // Clearing keeps the capacity, so later iterations reuse the same storage.
        list.clear();
        graph.getRenderList(&camera, list, &path, false);
        graph.calcCameraParams(&camera, list, nullptr);
        // Dropped before grouping, so that instancing, sorting and lighting see drawable objects
        // only.
        std::erase_if(list, [](BaseObjekt* o) { return !o->isDrawable(); });
        graph.createInstanceList(list);
        graph.sort(list);
        graph.setLightParams(list);
        drawn = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["listed"] = static_cast<double>(drawn);
    for (WorldObjekt* o : objects)
        o->release();
    // The sources were never added to the graph; this vector holds them until their clones have
    // been released.
    for (WorldObjekt* s : sources)
        s->release();
}
BENCHMARK(BM_RenderList10000Objects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
