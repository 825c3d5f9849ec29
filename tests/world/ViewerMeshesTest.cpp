// The developers' viewer fills the named-object pool with the meshes its
// view file names while the view is drawn, and takes them out after.

#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"
#include "tools/render3dview/ViewerMeshes.h"

#include <gtest/gtest.h>

using namespace Ostrel;

TEST(ViewerMeshes, TheViewsMeshesAreInThePoolWhileItIsDrawn) {
    D3DInterface* d3d = testsupport::startDeviceInterface();
    ASSERT_NE(d3d, nullptr);
    NamedObjectPool* pool = d3d->getNamedObjectPool();
    // Put in before the scope opens, so the checks after it can tell whether closing the scope
    // removes only the view's own meshes.
    auto* outside = new MeshResource(L"Fremd");
    pool->addMesh(outside);
    XMLNode view = testsupport::parse(
        L"<VIEW><MESH NAME=\"Kiste\" SHAPE=\"BOX\" SIZE=\"2 1 4\" COLORS=\"FFD2553C FF4169D2 FFE6BE46\"/>"
        L"<MESH NAME=\"Kugel\" SHAPE=\"SPHERE\" RADIUS=\"1.5\" SLICES=\"16\" STACKS=\"8\"/>"
        L"<MESH NAME=\"Rohr\" SHAPE=\"CYLINDER\" RADIUS=\"1 0.5\" LENGTH=\"3\"/>"
        L"<MESH NAME=\"Torus\" SHAPE=\"TORUS\"/><MESH SHAPE=\"BOX\"/>"
        L"<MESH NAME=\"Nichts\" SHAPE=\"SPHERE\" SLICES=\"1\"/></VIEW>");
    {
        // The inner braces matter: the scope ends at the closing one, and the pool lookups after
        // it rely on that. Don't use box, sphere or tube beyond it.
        ViewerMeshScope meshes(view);
        EXPECT_EQ(meshes.count(), 3u) << "unknown shapes, nameless entries and bad sizes make nothing";
        MeshResource* box = pool->findMesh(L"Kiste");
        ASSERT_NE(box, nullptr);
        // The few-subset mesh: one attribute id per axis, four faces each.
        ASSERT_EQ(box->getSubsetCount(), 3u);
        // Asserted, not just expected, because the loop below indexes entries 0 to 2.
        ASSERT_EQ(box->m_attributeTable.size(), 3u);
        for (DWORD id = 0; id < 3; ++id) {
            EXPECT_EQ(box->m_attributeTable[id].AttribId, id);
            EXPECT_EQ(box->m_attributeTable[id].FaceCount, 4u);
        }
        // Material 1 takes the second of the COLORS, FF4169D2, whose lowest byte D2 is blue.
        EXPECT_NEAR(box->m_materials[1].m_material.Diffuse.b, 0xD2 / 255.0f, 1e-6f);
        // The box is centred on its origin, so SIZE 2 1 4 reaches half of each: 1, 0.5, 2.
        EXPECT_EQ(box->m_boundingBox.m_max, D3DXVECTOR3(1, 0.5f, 2));
        MeshResource* sphere = pool->findMesh(L"Kugel");
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->getSubsetCount(), 1u);
        // The two end stacks are fans of 16 triangles, the six between have 32 each: 32 + 192 =
        // 224.
        EXPECT_EQ(sphere->getMesh()->GetNumFaces(), 2u * 16u * 7u);
        EXPECT_NEAR(sphere->m_boundingBox.m_max.z, 1.5f, 1e-6f);
        MeshResource* tube = pool->findMesh(L"Rohr");
        ASSERT_NE(tube, nullptr);
        // The tube lies along z, centred: LENGTH 3 gives -1.5, and the wider RADIUS, 1, sets x.
        EXPECT_NEAR(tube->m_boundingBox.m_min.z, -1.5f, 1e-6f);
        EXPECT_NEAR(tube->m_boundingBox.m_min.x, -1.0f, 1e-6f);
    }
    EXPECT_EQ(pool->findMesh(L"Kiste"), nullptr);
    EXPECT_EQ(pool->findMesh(L"Kugel"), nullptr);
    EXPECT_EQ(pool->findMesh(L"Fremd"), outside) << "what others put in stays";
    pool->clear();
    outside->release();
}
