// The mesh resources of the device interface's named-object pool: the data
// the mesh objects read, the pool's references and look-ups, frame
// hierarchies, and meshes of the default pool through a device reset.

#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "tests/support/EngineDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace Ostrel;

// A box of 2 x 1 x 4 in three attribute ids (face index modulo 3), not yet sorted.
ID3DXMesh* threeSubsetBox(IDirect3DDevice9* device, DWORD options = D3DXMESH_MANAGED) {
    // The box has 12 faces, so each of the ids 0, 1 and 2 gets four of them. They are interleaved
    // as 0, 1, 2, 0, 1, 2 and so on, which leaves the sorting with real work to do.
    ID3DXMesh* box = nullptr;
    EXPECT_EQ(D3DXCreateBox(device, 2.0f, 1.0f, 4.0f, &box, nullptr), D3D_OK);
    if (!box)
        return nullptr;
    // D3DXCreateBox takes no options, so a mesh for another pool is made by cloning. The first
    // mesh is released, and the caller owns just the clone.
    if (options != D3DXMESH_MANAGED) {
        ID3DXMesh* other = nullptr;
        EXPECT_EQ(box->CloneMeshFVF(options, box->GetFVF(), device, &other), D3D_OK);
        box->Release();
        box = other;
    }
    DWORD* attributes = nullptr;
    box->LockAttributeBuffer(0, &attributes);
    for (DWORD f = 0; f < box->GetNumFaces(); ++f)
        attributes[f] = f % 3;
    box->UnlockAttributeBuffer();
    return box;
}

std::vector<MeshMaterial> plainMaterials(std::initializer_list<D3DCOLOR> list) {
    std::vector<MeshMaterial> out;
    for (D3DCOLOR c : list) {
        MeshMaterial m;
        // D3DXCOLOR splits the packed ARGB value into floats from 0 to 1: 0xFF00FF00 becomes r 0,
        // g 1, b 0, a 1.
        const D3DXCOLOR d(c);
        m.m_material.Diffuse = {d.r, d.g, d.b, d.a};
        m.m_material.Power = 20.0f;
        out.push_back(m);
    }
    return out;
}

// Copies the vertices out while the buffer is locked, so the result stays valid after the mesh is
// gone. A box of 24 vertices at 24 bytes each gives 576 bytes. If the lock fails the result is
// empty.
std::vector<uint8_t> vertexBytes(ID3DXMesh* mesh) {
    void* data = nullptr;
    std::vector<uint8_t> out;
    if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
        out.assign(static_cast<uint8_t*>(data),
                   static_cast<uint8_t*>(data) + size_t(mesh->GetNumVertices()) * mesh->GetNumBytesPerVertex());
        mesh->UnlockVertexBuffer();
    }
    return out;
}

class MeshResources : public testsupport::EngineDeviceTest {
protected:
    // Runs even when an ASSERT ends a test early. The device holds on to the buffers last bound
    // for drawing, so they are unbound before the pool gives up its entries.
    void TearDown() override {
        device()->SetStreamSource(0, nullptr, 0, 0);
        device()->SetIndices(nullptr);
        D3DInterface::getInstance()->getNamedObjectPool()->clear();
    }
};

TEST_F(MeshResources, AThreeSubsetMeshFillsWhatTheMeshObjectsRead) {
    auto* resource = new MeshResource(L"Kiste3");
    // The resource takes over the mesh: the test keeps no reference of its own, and the release()
    // further down ends both.
    ASSERT_TRUE(resource->setMesh(threeSubsetBox(device()), plainMaterials({0xFFFF0000, 0xFF00FF00, 0xFF0000FF})));
    ASSERT_NE(resource->getMesh(), nullptr);
    // The unsorted mesh was sorted: one range per id, in id order.
    ASSERT_EQ(resource->m_attributeTable.size(), 3u);
    for (DWORD id = 0; id < 3; ++id) {
        EXPECT_EQ(resource->m_attributeTable[id].AttribId, id);
        // Four faces per id, one range after the other: the ranges start at faces 0, 4 and 8.
        EXPECT_EQ(resource->m_attributeTable[id].FaceStart, id * 4);
        EXPECT_EQ(resource->m_attributeTable[id].FaceCount, 4u);
    }
    EXPECT_EQ(resource->m_subsets, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(resource->getMaterialCount(), 3u);
    EXPECT_EQ(resource->getSubsetCount(), 3u);
    EXPECT_EQ(resource->m_materials[1].m_material.Diffuse.g, 1.0f);
    EXPECT_EQ(resource->m_materials[1].m_diffuseTexture, nullptr);
    // Three floats of position and three of normal make 24 bytes.
    EXPECT_EQ(resource->getVertexStride(), 24u);
    EXPECT_EQ(resource->getVertexBuffer(), resource->getMesh()->vertexBuffer());
    EXPECT_NE(resource->getIndexBuffer(), nullptr);
    EXPECT_NE(resource->getVertexDeclaration(), nullptr);
    // The box is centred on the origin, so its corners lie at half of 2, 1 and 4 along each axis.
    EXPECT_EQ(resource->m_boundingBox.m_min, D3DXVECTOR3(-1, -0.5f, -2));
    EXPECT_EQ(resource->m_boundingBox.m_max, D3DXVECTOR3(1, 0.5f, 2));
    EXPECT_NEAR(D3DXVec3Length(&resource->m_boundingSphere.m_center), 0.0f, 1e-6f);
    // The sphere reaches the corners: 1 + 0.25 + 4 = 5.25 is the squared radius, and its root is
    // about 2.29.
    EXPECT_NEAR(resource->m_boundingSphere.m_radius, std::sqrt(1.0f + 0.25f + 4.0f), 1e-5f);
    EXPECT_NEAR(resource->m_boundingSphere.m_radiusSq, 5.25f, 1e-4f);

    // Ranges by material: the index itself, or the map's entry; negative or past the end draws nothing.
    EXPECT_EQ(resource->rangeOfMaterial(2), 2);
    EXPECT_EQ(resource->rangeOfMaterial(3), -1);
    // With a map in place, its entry decides and no longer the index: material 0 draws range 2,
    // material 1 draws nothing and material 2 draws range 0. Index 3 is past the end of the map.
    resource->m_materialToRange = {2, -1, 0};
    EXPECT_EQ(resource->rangeOfMaterial(0), 2);
    EXPECT_EQ(resource->rangeOfMaterial(1), -1);
    EXPECT_EQ(resource->rangeOfMaterial(2), 0);
    EXPECT_EQ(resource->rangeOfMaterial(3), -1);
    resource->release();

    // A mesh without positions is no mesh resource.
    ID3DXMesh* colourOnly = nullptr;
    // One triangle whose vertices hold a diffuse colour and nothing else, so there is nothing to
    // take bounds from.
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_DIFFUSE, device(), &colourOnly), D3D_OK);
    auto* empty = new MeshResource(L"Leer");
    EXPECT_FALSE(empty->setMesh(colourOnly, plainMaterials({0xFFFFFFFF})));
    // A refused mesh leaves the resource as empty as it was, without a mesh or subsets.
    EXPECT_EQ(empty->getMesh(), nullptr);
    EXPECT_EQ(empty->getSubsetCount(), 0u);
    empty->release();
}

TEST_F(MeshResources, ThePoolHoldsOneReferencePerEntryAndFindsByExactName) {
    NamedObjectPool* pool = D3DInterface::getInstance()->getNamedObjectPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->findMesh(L"Kugel"), nullptr) << "nothing in the game fills the pool";
    auto* sphere = new MeshResource(L"Kugel");
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device(), 1.0f, 16, 8, &mesh, nullptr), D3D_OK);
    ASSERT_TRUE(sphere->setMesh(mesh, plainMaterials({0xFFFFFFFF})));
    auto* again = new MeshResource(L"Kugel");
    auto* figure = new AnimatedMeshResource(L"Figur");
    pool->addMesh(sphere);
    pool->addMesh(again);
    pool->addAnimatedMesh(figure);
    // One reference belongs to the test from creation, the other to the pool.
    EXPECT_EQ(sphere->getRefCount(), 2u);
    EXPECT_EQ(pool->findMesh(L"Kugel"), sphere) << "the first of that name";
    // The look-up is case-sensitive.
    EXPECT_EQ(pool->findMesh(L"kugel"), nullptr);
    EXPECT_EQ(pool->findAnimatedMesh(L"Figur"), figure);
    EXPECT_EQ(pool->findAnimatedMesh(L"Kugel"), nullptr) << "the lists are apart";
    EXPECT_EQ(pool->findMesh(L"Figur"), nullptr);
    pool->clear();
    // Clearing drops the pool's reference only; the object lives on until the test releases its
    // own.
    EXPECT_EQ(sphere->getRefCount(), 1u);
    EXPECT_EQ(pool->findMesh(L"Kugel"), nullptr);
    for (NamedObject* o : std::initializer_list<NamedObject*>{sphere, again, figure})
        o->release();
}

// A resource whose mesh lives in the default pool does not block a reset of
// the device interface: it is copied out before and back after, unchanged,
// and draws again.
TEST_F(MeshResources, DefaultPoolMeshesOutliveAResetOfTheDeviceInterface) {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* dev = device();
    // Taken before the test makes a mesh, so the later counts do not depend on what else is in the
    // default pool.
    const size_t before = dev->defaultPoolResourceCount();
    auto* box = new MeshResource(L"Kiste");
    // Without D3DXMESH_MANAGED the write-only mesh goes to the default pool, where Direct3D 9
    // requires a resource to be released before the device can be reset.
    ASSERT_TRUE(box->setMesh(threeSubsetBox(dev, D3DXMESH_WRITEONLY), plainMaterials({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF})));
    auto* figure = new AnimatedMeshResource(L"Figur");
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    MeshFrame* root = figure->createFrame("Wurzel", identity);
    figure->setRootFrame(root);
    MeshContainer* container =
        figure->addMeshContainer(root, "Koerper", threeSubsetBox(dev, D3DXMESH_WRITEONLY), plainMaterials({0xFFFFFFFF}));
    ASSERT_NE(container, nullptr);
    NamedObjectPool* pool = d3d->getNamedObjectPool();
    pool->addMesh(box);
    pool->addAnimatedMesh(figure);
    // Each of the two meshes adds a vertex buffer and an index buffer.
    EXPECT_EQ(dev->defaultPoolResourceCount(), before + 4);
    // Bytes and ranges are copied by value here, since the mesh they come from does not survive
    // the reset.
    const std::vector<uint8_t> bytes = vertexBytes(box->getMesh());
    const std::vector<D3DXATTRIBUTERANGE> table = box->m_attributeTable;

    // Drawn once, so the device holds the buffers as bound.
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, 4, -6), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DXToRadian(45.0f), 640.0f / 480.0f, 0.5f, 50.0f);
    // Sets every state it relies on each time it runs, because a device reset returns transforms
    // and render states to their defaults.
    auto drawBox = [&] {
        clear(0xFF000000);
        dev->SetTransform(D3DTS_WORLD, &identity);
        dev->SetTransform(D3DTS_VIEW, &view);
        dev->SetTransform(D3DTS_PROJECTION, &projection);
        // The vertices carry no colour, so with lighting off and no texture the box comes out in
        // the default opaque white.
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        dev->SetRenderState(D3DRS_ZENABLE, FALSE);
        dev->SetTexture(0, nullptr);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        dev->BeginScene();
        for (uint32_t m : box->m_subsets)
            EXPECT_EQ(box->getMesh()->DrawSubset(m), D3D_OK);
        dev->EndScene();
        return readBackBuffer();
    };
    const testsupport::Image first = drawBox();
    // The camera looks at the origin, where the box is centred, so the middle of the 640x480 image
    // shows the box and not the black background.
    EXPECT_TRUE(testsupport::pixelNear(first, 320, 240, 0xFFFFFFFF));

    const uint64_t resets = dev->stats().resets;
    // The present parameters in use are passed back unchanged, so the image size stays the same
    // and both pictures can be compared pixel by pixel.
    d3d->resetDevice(*d3d->getPresentParams());
    EXPECT_EQ(dev->stats().resets, resets + 1) << "nothing of the default pool blocked the reset";
    // The mesh is asked for again after the reset: a pointer kept from before would refer to the
    // released one.
    ASSERT_NE(box->getMesh(), nullptr);
    EXPECT_EQ(box->getMesh()->GetOptions(), D3DXMESH_WRITEONLY) << "back in the default pool";
    EXPECT_EQ(vertexBytes(box->getMesh()), bytes);
    ASSERT_EQ(box->getMesh()->attributeTable().size(), table.size());
    // The size check above has to come first, as it keeps this comparison within both tables. A
    // range is made of DWORDs without padding, so comparing bytes compares every field.
    EXPECT_EQ(std::memcmp(box->getMesh()->attributeTable().data(), table.data(), table.size() * sizeof(table[0])), 0);
    // The D3DX part of the container holds a plain pointer beside the owning one. Both have to
    // change together, or it would point at the released mesh.
    EXPECT_EQ(container->MeshData.pMesh, container->m_mesh.get()) << "the container shows its new mesh";
    EXPECT_EQ(container->m_mesh.get()->GetOptions(), D3DXMESH_WRITEONLY);
    EXPECT_EQ(dev->defaultPoolResourceCount(), before + 4);
    EXPECT_EQ(drawBox().px, first.px);

    // The last drawing left the box's buffers bound. They are unbound first so that the device
    // does not keep them alive and the count can fall back to its starting value.
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    pool->clear();
    box->release();
    figure->release();
    EXPECT_EQ(dev->defaultPoolResourceCount(), before);
}

// Combined matrices: local x parent down the hierarchy, siblings under the
// same parent; the rest-pose bounds take in the containers where the frames
// place them.
TEST_F(MeshResources, FrameHierarchiesComposeLocalTimesParent) {
    auto* figure = new AnimatedMeshResource(L"Figur");
    D3DXMATRIX moveRoot, turn, grow, moveTip, world;
    D3DXMatrixTranslation(&moveRoot, 1, 0, 0);
    D3DXMatrixRotationY(&turn, D3DXToRadian(90.0f));
    D3DXMatrixScaling(&grow, 2, 2, 2);
    D3DXMatrixTranslation(&moveTip, 0, 0, 1);
    D3DXMatrixTranslation(&world, 0, 5, 0);
    // The tree built here is root over arm and leg, with the tip under the arm. The frames belong
    // to the figure: the test releases the figure alone.
    MeshFrame* root = figure->createFrame("Wurzel", moveRoot);
    MeshFrame* arm = figure->createFrame("Arm", turn);
    MeshFrame* leg = figure->createFrame("Bein", grow);
    MeshFrame* tip = figure->createFrame("Spitze", moveTip);
    figure->setRootFrame(root);
    figure->addChildFrame(root, arm);
    figure->addChildFrame(root, leg);
    figure->addChildFrame(arm, tip);
    EXPECT_EQ(root->pFrameFirstChild, arm);
    // Children form a linked list: the first hangs from the parent, and a later one is appended as
    // the sibling of the one before.
    EXPECT_EQ(arm->pFrameSibling, leg);
    EXPECT_STREQ(tip->Name, "Spitze");
    EXPECT_EQ(figure->findFrame("Bein"), leg);
    EXPECT_EQ(figure->findFrame("Kopf"), nullptr);

    // Vectors are rows in D3DX, so the left matrix applies first: the frame's own, then its
    // parent's.
    auto product = [](const D3DXMATRIX& a, const D3DXMATRIX& b) {
        D3DXMATRIX out;
        D3DXMatrixMultiply(&out, &a, &b);
        return out;
    };
    // A null frame starts the update at the root; the matrix given stands in for the parent the
    // root does not have.
    figure->updateFrameMatrices(nullptr, &world);
    const D3DXMATRIX rootWant = product(moveRoot, world);
    EXPECT_EQ(root->m_combined, rootWant);
    EXPECT_EQ(arm->m_combined, product(turn, rootWant));
    EXPECT_EQ(leg->m_combined, product(grow, rootWant));
    // The comparison is exact, so the grouping matters: the tip's matrix is multiplied by the
    // arm's finished one. Multiplying in another grouping could round differently.
    EXPECT_EQ(tip->m_combined, product(moveTip, product(turn, rootWant)));
    // The tip sits at the root's x plus the arm's turn of (0, 0, 1): (2, 5, 0).
    D3DXVECTOR3 at(0, 0, 0);
    // Step by step the origin goes to (0, 0, 1) by the tip, (1, 0, 0) by the arm's turn, (2, 0, 0)
    // by the root and (2, 5, 0) by the world matrix.
    D3DXVec3TransformCoord(&at, &at, &tip->m_combined);
    EXPECT_NEAR(at.x, 2.0f, 1e-6f);
    EXPECT_NEAR(at.y, 5.0f, 1e-6f);
    EXPECT_NEAR(at.z, 0.0f, 1e-6f);
    // Without a parent the root's combined matrix is its own.
    figure->updateFrameMatrices(nullptr, nullptr);
    EXPECT_EQ(root->m_combined, moveRoot);

    // A box of 2 x 1 x 4 on the tip: turned a quarter about y it spans
    // 4 along x and 2 along z, around (2, 0, 0).
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(D3DXCreateBox(device(), 2.0f, 1.0f, 4.0f, &box, nullptr), D3D_OK);
    MeshContainer* c = figure->addMeshContainer(tip, "Kiste", box, plainMaterials({0xFF808080, 0xFF404040}));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->Name, "Kiste");
    EXPECT_EQ(c->MeshData.Type, D3DXMESHTYPE_MESH);
    // The container holds the very mesh passed in, not a copy.
    EXPECT_EQ(c->MeshData.pMesh, box);
    EXPECT_EQ(c->NumMaterials, 2u);
    // The material array in the D3DX layout has to agree with the figure's own list; the second
    // entry tells them apart, with red at 64 / 255 instead of 128 / 255.
    EXPECT_EQ(c->pMaterials[1].MatD3D.Diffuse.r, c->m_materials[1].m_material.Diffuse.r);
    EXPECT_EQ(tip->pMeshContainer, c);
    const BoundingBox& b = figure->m_boundingBox;
    // The turn carries the box's z range of -2 to 2 onto x, and the shift by 2 makes it 0 to 4.
    // Its x range of -1 to 1 ends up on z.
    EXPECT_NEAR(b.m_min.x, 0.0f, 1e-5f);
    EXPECT_NEAR(b.m_max.x, 4.0f, 1e-5f);
    // The world shift of 5 used earlier has no part in these bounds: y stays around 0.
    EXPECT_NEAR(b.m_min.y, -0.5f, 1e-5f);
    EXPECT_NEAR(b.m_max.y, 0.5f, 1e-5f);
    EXPECT_NEAR(b.m_min.z, -1.0f, 1e-5f);
    EXPECT_NEAR(b.m_max.z, 1.0f, 1e-5f);
    EXPECT_NEAR(figure->m_boundingSphere.m_center.x, 2.0f, 1e-5f);
    EXPECT_EQ(figure->m_animController, nullptr) << "no animation loader yet";
    figure->release();
}

} // namespace
