#pragma once
// A world object of the tests: a box of half size 1 around its position,
// with creation stages and instancing set from its entry ("TEST_DATA"
// STAGES, INSTANCING), and a log of its stages and draws.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/Random.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/terrain/HeightMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace worldtest {

inline std::vector<std::wstring>& eventLog() {
    static std::vector<std::wstring> log;
    return log;
}

class BoxObjekt : public Ostrel::WorldObjekt {
public:
    BoxObjekt(Ostrel::XMLNode& node, Ostrel::ObjektManager* manager) : WorldObjekt(node, manager) {
        if (const Ostrel::XMLNode* data = node.findChild(L"TEST_DATA")) {
            if (const Ostrel::XMLAttribute* a = data->findAttribute(L"STAGES"))
                m_stages = a->asInt();
            if (const Ostrel::XMLAttribute* a = data->findAttribute(L"INSTANCING"))
                m_instancing = a->asBool();
        }
    }
    BoxObjekt(const BoxObjekt& other) = default;

    WorldObjekt* clone() override { return new BoxObjekt(*this); }
    int32_t getCreationStageCount() override { return m_stages; }
    void create(const int32_t& stage) override {
        eventLog().push_back(getName() + L":" + std::to_wstring(stage));
    }
    bool canInstance() override { return m_instancing; }
    void calcBoundingBox() override {
        const D3DXVECTOR3 corners[2] = {{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
        bool first = true;
        for (int i = 0; i < 8; ++i) {
            D3DXVECTOR3 local(corners[(i >> 2) & 1].x, corners[(i >> 1) & 1].y, corners[i & 1].z), world;
            D3DXVec3TransformCoord(&world, &local, &m_worldMatrix);
            if (first)
                m_boundingBox = Ostrel::BoundingBox(world, world);
            else
                m_boundingBox.extend(world);
            first = false;
        }
        ++m_boxComputations;
    }
    void calcBoundingSphere() override { m_boundingSphere = Ostrel::BoundingSphere(m_worldPosition, 1.7320508f); }

    void setInstancing(bool on) { m_instancing = on; }
    void setDrawableFlag(bool on) { m_drawable = on; }
    int m_boxComputations = 0;

private:
    int32_t m_stages = 1;
    bool m_instancing = false;
};

struct ObjektReleaser {
    void operator()(Ostrel::WorldObjekt* o) const { o->release(); }
};
// Holds the caller's reference of an object.
using Held = std::unique_ptr<Ostrel::WorldObjekt, ObjektReleaser>;

// An object from the text of its entry, with one reference for the caller.
inline BoxObjekt* makeBox(const std::wstring& name, const std::wstring& inner = std::wstring(),
                          const std::wstring& attributes = std::wstring()) {
    Ostrel::XMLNode node =
        testsupport::parse(L"<OBJEKT NAME=\"" + name + L"\" " + attributes + L">" + inner + L"</OBJEKT>");
    return new BoxObjekt(node, nullptr);
}

// Installs the box as the mesh class while a test runs.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        eventLog().clear();
        Ostrel::ObjektManager::setCreator(L"MESH", [](Ostrel::XMLNode& entry, Ostrel::ObjektManager* manager) {
            return static_cast<Ostrel::WorldObjekt*>(new BoxObjekt(entry, manager));
        });
    }
    void TearDown() override { Ostrel::ObjektManager::setCreator(L"MESH", nullptr); }
};

// A camera at an eye looking at a point.
inline Ostrel::LookAtCamera* makeCamera(const std::wstring& name, const D3DXVECTOR3& eye,
                                        const D3DXVECTOR3& at) {
    auto* camera = new Ostrel::LookAtCamera(name);
    camera->setEyePosition(eye);
    camera->setLookAt(at);
    camera->updateMatrices();
    return camera;
}

// A white box of half size 1 in the device's mesh pool under a name while it
// lives (the game's pool holds none); ok() is false when it could not be made.
class PoolBox {
public:
    explicit PoolBox(const std::wstring& name) {
        Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
        ID3DXMesh* mesh = nullptr;
        if (!d3d->getDevice() || D3DXCreateBox(d3d->getDevice(), 2, 2, 2, &mesh, nullptr) != D3D_OK)
            return;
        m_mesh = new Ostrel::MeshResource(name);
        Ostrel::MeshMaterial white;
        white.m_material.Diffuse = {1, 1, 1, 1};
        if (!m_mesh->setMesh(mesh, {white})) {
            m_mesh->release();
            m_mesh = nullptr;
            return;
        }
        d3d->getNamedObjectPool()->addMesh(m_mesh);
    }
    ~PoolBox() {
        if (!m_mesh)
            return;
        std::vector<Ostrel::MeshResource*>& meshes = Ostrel::D3DInterface::getInstance()->getNamedObjectPool()->m_meshes;
        meshes.erase(std::remove(meshes.begin(), meshes.end(), m_mesh), meshes.end());
        m_mesh->release(); // the pool's reference
        m_mesh->release();
    }
    PoolBox(const PoolBox&) = delete;
    PoolBox& operator=(const PoolBox&) = delete;

    bool ok() const { return m_mesh != nullptr; }
    Ostrel::MeshResource* get() const { return m_mesh; }

private:
    Ostrel::MeshResource* m_mesh = nullptr;
};

// An animated resource of one frame in the device's pool under a name while
// it lives: enough for an object to find it by name and stand in its bounds.
class PoolAnimatedFrame {
public:
    explicit PoolAnimatedFrame(const std::wstring& name) : m_resource(new Ostrel::AnimatedMeshResource(name)) {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        m_resource->setRootFrame(m_resource->createFrame("Wurzel", identity));
        Ostrel::D3DInterface::getInstance()->getNamedObjectPool()->addAnimatedMesh(m_resource);
    }
    ~PoolAnimatedFrame() {
        std::vector<Ostrel::AnimatedMeshResource*>& list =
            Ostrel::D3DInterface::getInstance()->getNamedObjectPool()->m_animatedMeshes;
        list.erase(std::remove(list.begin(), list.end(), m_resource), list.end());
        m_resource->release(); // the pool's reference
        m_resource->release();
    }
    PoolAnimatedFrame(const PoolAnimatedFrame&) = delete;
    PoolAnimatedFrame& operator=(const PoolAnimatedFrame&) = delete;

    Ostrel::AnimatedMeshResource* get() const { return m_resource; }

private:
    Ostrel::AnimatedMeshResource* m_resource;
};

// A sloping plane as a terrain: (u, v) covers x and z from -50 to 50, the
// height is 0.1 x + 0.05 z, the normal the plane's.
class PlaneTerrain : public BoxObjekt, public Ostrel::HeightMap {
public:
    using BoxObjekt::BoxObjekt;
    static float heightAt(float x, float z) { return 0.1f * x + 0.05f * z; }
    static D3DXVECTOR3 pointAt(float u, float v) {
        const float x = 100.0f * u - 50.0f, z = 100.0f * v - 50.0f;
        return {x, heightAt(x, z), z};
    }
    static D3DXVECTOR3 normal() {
        D3DXVECTOR3 n(-0.1f, 1.0f, -0.05f);
        D3DXVec3Normalize(&n, &n);
        return n;
    }
    void setHeightAt(const D3DXVECTOR3&) override {}
    void setHeight(const D3DXVECTOR2&, const double&) override {}
    void pullToHeight(const D3DXVECTOR3&, double, float) override {}
    void addHeightArea(const D3DXVECTOR2&, float, float, double) override {}
    void addHeight(const D3DXVECTOR2&, const double&) override {}
    float getHeight(const D3DXVECTOR2& uv) override { return pointAt(uv.x, uv.y).y; }
    float getHeightAt(const D3DXVECTOR3& p) override { return heightAt(p.x, p.z); }
    float getHeightAtXZ(const D3DXVECTOR2& xz) override { return heightAt(xz.x, xz.y); }
    D3DXVECTOR3 getPosition(const D3DXVECTOR2& uv) override { return pointAt(uv.x, uv.y); }
    D3DXVECTOR2 worldToTerrain(const D3DXVECTOR3& p) override { return {(p.x + 50.0f) / 100.0f, (p.z + 50.0f) / 100.0f}; }
    D3DXVECTOR3 getNormal(const D3DXVECTOR2&, bool) override { return normal(); }
    D3DXVECTOR3 getNormalAt(const D3DXVECTOR3&, bool) override { return normal(); }
    D3DXVECTOR3 getNormalAtXZ(const D3DXVECTOR2&, bool) override { return normal(); }
    void beginEdit() override {}
    void endEdit() override {}
};

// Registers a plane terrain of the name with the manager.
inline PlaneTerrain* addPlaneTerrain(Ostrel::ObjektManager& manager, const std::wstring& name) {
    Ostrel::XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"" + name + L"\"/>");
    auto* terrain = new PlaneTerrain(node, &manager);
    manager.addObjekt(terrain, true);
    return terrain;
}

// A 2D texture of the device's texture manager under the name (made once).
inline Ostrel::Texture2D* namedTexture(const std::wstring& name) {
    Ostrel::TextureManager* textures = Ostrel::D3DInterface::getInstance()->getTextureManager();
    if (Ostrel::Texture2D* found = textures->getTexture2D(name))
        return found;
    auto* t = new Ostrel::Texture2D();
    t->setName(name);
    t->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    textures->addTexture(t, true);
    return t;
}

// The generator's state that makes its next draw the value r (0 .. 32767).
inline uint32_t stateBeforeDraw(uint32_t r) {
    // The inverse of 214013 modulo 2^32, by Newton's iteration.
    uint32_t inverse = 214013u;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    return ((r << 16) - 2531011u) * inverse;
}

// The deal generator as its own model: x := x * 214013 + 2531011, bits 16..30.
struct DealModel {
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFFu);
    }
    float fraction() { return float(next()) / 32767.0f; }
};

} // namespace worldtest
