/*
 * Ties the type words of object files to the classes built for them by handing ObjektManager one
 * creator function per word. Registering only stores the creators' link to their words; an object
 * is built when a creator is called with an entry and a manager.
 */
#include "world/WorldKinds.h"

#include "world/OstrelObjekt/AnimatedMeshObjekt.h"
#include "world/OstrelObjekt/BaumObjekt.h"
#include "world/OstrelObjekt/ClipmapObjekt.h"
#include "world/OstrelObjekt/CoordsObjekt.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/MeshObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/OstrelObjekt/StreetObjekt.h"
#include "world/OstrelObjekt/SunObjekt.h"
#include "world/OstrelObjekt/WaterObjekt.h"

namespace Ostrel {

namespace {

// A class used here needs a constructor taking the entry node and the manager. The lambda captures
// nothing, so it depends on no state of this call.
template <class Objekt>
void registerKind(const wchar_t* className) {
    ObjektManager::setCreator(className, [](XMLNode& entry, ObjektManager* manager) -> WorldObjekt* {
        return new Objekt(entry, manager);
    });
}

} // namespace

void registerWorldObjektKinds() {
    // "IMESH" and types no class claims reach the mesh class through the factory.
    registerKind<MeshObjekt>(L"MESH");
    registerKind<HeightMapObjekt>(L"HEIGHTMAP");
    registerKind<StreetObjekt>(L"STREET");
    registerKind<CoordsObjekt>(L"COORDS");
    registerKind<BaumObjekt>(L"TREE");
    registerKind<ClipmapObjekt>(L"CLIPMAP");
    registerKind<WorldWaterObjekt>(L"WATER");
    registerKind<WorldIceObjekt>(L"ICE");
    registerKind<WorldReflektionObjekt>(L"REFLECTION");
    registerKind<SunObjekt>(L"SUN");
    registerKind<AnimatedMeshObjekt>(L"ANI_MESH");
}

} // namespace Ostrel
