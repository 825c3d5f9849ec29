/*
 * Keeps one process-wide table from type name to maker, which registration fills and
 * makeSceneGraph consults.
 */
#include "render3d/SceneSource.h"

#include "core/data/XMLNode.h"
#include "render3d/SceneInterfaces.h"

#include <map>

namespace Ostrel {

namespace {

std::map<std::wstring, SceneGraphMaker>& makers() {
    // Built on first use, so makers can register during static initialisation.
    static std::map<std::wstring, SceneGraphMaker> all;
    return all;
}

} // namespace

void registerSceneGraphMaker(const std::wstring& type, SceneGraphMaker maker) {
    makers()[type] = std::move(maker);
}

std::unique_ptr<SceneGraph> makeSceneGraph(const std::wstring& type, XMLNode& node) {
    auto it = makers().find(type);
    // An empty std::function would throw when called, so it counts as no maker.
    return it == makers().end() || !it->second ? nullptr : it->second(node);
}

} // namespace Ostrel
