#pragma once
// Meshes a view file names, built in code into the device interface's
// named-object pool while the view is drawn (the game itself puts nothing
// there). Each MESH entry makes one mesh resource of a D3DX shape:
//   <MESH NAME="Kugel" SHAPE="SPHERE" RADIUS="1" SLICES="24" STACKS="12" COLORS="FFFFFFFF"/>
//   <MESH NAME="Rohr" SHAPE="CYLINDER" RADIUS="1 0.5" LENGTH="2" SLICES="16" STACKS="2"/>
//   <MESH NAME="Kiste" SHAPE="BOX" SIZE="2 1 1" COLORS="FFD2553C FF4169D2 FFE6BE46"/>
// COLORS gives one material per colour (ARGB in hex, white when absent). A
// mesh of three colours is the few-subset test mesh: the faces take the
// attribute id of their normal's main axis (x, y, z). Otherwise every face
// is in subset 0.

#include <cstddef>
#include <vector>

namespace Ostrel {

class XMLNode;
class MeshResource;

class ViewerMeshScope {
public:
    explicit ViewerMeshScope(XMLNode& view);
    // Takes the scope's meshes out of the pool again.
    ~ViewerMeshScope();
    ViewerMeshScope(const ViewerMeshScope&) = delete;
    ViewerMeshScope& operator=(const ViewerMeshScope&) = delete;

    size_t count() const { return m_added.size(); }

private:
    std::vector<MeshResource*> m_added;
};

} // namespace Ostrel
