// Forests: planting 10,000 trees of two types at random on a heightmap
// terrain of 65 x 65 vertices, each on the terrain's surface with its type,
// rotation, size and wind drawn from the deal generator, then grouped into
// the 16 x 16 cells of the forest's box. The terrain is built once, outside
// the timing. Counter: the trees planted.

#include "bench/BenchDevice.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/Random.h"
#include "world/OstrelObjekt/BaumObjekt.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace Ostrel;

void addBenchTexture(const std::wstring& name) {
    TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
    if (textures->getTexture2D(name))
        return;
    auto* t = new Texture2D();
    t->setName(name);
    t->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    textures->addTexture(t, true);
}

void BM_TreePlace10000OnTerrain(benchmark::State& state) {
    if (!benchsupport::startBenchDevice()) {
        state.SkipWithError("no device");
        return;
    }
    addBenchTexture(L"Bench_Tanne");
    addBenchTexture(L"Bench_Laub");
    ObjektManager manager;
    XMLNode terrainNode;
    terrainNode.load(L"<OBJEKT NAME=\"BenchGelaende\" TYPE=\"HEIGHTMAP\"><BASE_DATA><SCALE X=\"64\" Y=\"30\" Z=\"64\"/>"
                     L"</BASE_DATA><HEIGHTMAP_DATA SIZE=\"65\"><PERLIN_NOISE ENABLE=\"1\" SEED=\"1977\" ANZAHL=\"5\"/>"
                     L"</HEIGHTMAP_DATA></OBJEKT>",
                     1);
    auto* terrain = new HeightMapObjekt(terrainNode, &manager);
    manager.addObjekt(terrain, true);
    terrain->create(0);
    XMLNode forestNode;
    forestNode.load(L"<OBJEKT NAME=\"BenchWald\" TYPE=\"TREE\"/>", 1);
    auto* forest = new BaumObjekt(forestNode, &manager);
    manager.addObjekt(forest, true);
    XMLNode data;
    data.load(L"<TREE_DATA TERRAINNAME=\"BenchGelaende\" MAXANZAHL=\"10000\" RANDOM=\"1\">"
              L"<BAUM_TYP TEXTUR=\"Bench_Tanne\" PROP=\"3\"><MIN_SIZE X=\"2\" Y=\"4\" Z=\"2\"/>"
              L"<MAX_SIZE X=\"3\" Y=\"6\" Z=\"3\"/></BAUM_TYP>"
              L"<BAUM_TYP TEXTUR=\"Bench_Laub\" PROP=\"1\"><MIN_SIZE X=\"2.5\" Y=\"5\" Z=\"2.5\"/>"
              L"<MAX_SIZE X=\"3.5\" Y=\"7\" Z=\"3.5\"/></BAUM_TYP></TREE_DATA>",
              1);
    crt::srand(1);
    for (auto _ : state) {
        forest->placeTrees(data);
        benchmark::DoNotOptimize(forest->getGroups().data());
    }
    state.counters["trees"] = double(forest->getTreeCount());
    state.counters["groups"] = double(forest->getGroups().size());
}
BENCHMARK(BM_TreePlace10000OnTerrain)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
