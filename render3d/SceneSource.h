#pragma once
// Scene graphs built from a SCENE node of a file, by its TYPE: the world
// registers its makers here, and the developers' viewer asks for one. The
// pipeline itself never builds a scene.

#include <functional>
#include <memory>
#include <string>

namespace Ostrel {

class SceneGraph;
class XMLNode;

using SceneGraphMaker = std::function<std::unique_ptr<SceneGraph>(XMLNode& node)>;

// A later maker of the same type replaces the earlier one.
void registerSceneGraphMaker(const std::wstring& type, SceneGraphMaker maker);
// Null when no maker has that type or the maker gave nothing.
std::unique_ptr<SceneGraph> makeSceneGraph(const std::wstring& type, XMLNode& node);

} // namespace Ostrel
