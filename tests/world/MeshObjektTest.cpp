// Static mesh objects: what the reader makes of "MESH_DATA" and "TEXTURES",
// the writer, the emissive factor following the lights, and the bounds and
// ray test of a pool mesh placed by the object's transform.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/MeshObjekt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Ostrel;

namespace {

struct MeshReleaser {
    void operator()(MeshObjekt* o) const { o->release(); }
};
using HeldMesh = std::unique_ptr<MeshObjekt, MeshReleaser>;

HeldMesh meshOf(const std::wstring& inner, const std::wstring& type = L"MESH") {
    XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"m\" TYPE=\"" + type + L"\">" + inner + L"</OBJEKT>");
    return HeldMesh(new MeshObjekt(node, nullptr));
}

std::wstring attribute(XMLNode& node, const wchar_t* child, const wchar_t* key) {
    XMLNode* c = child ? node.findChild(child) : &node;
    XMLAttribute* a = c ? c->findAttribute(key) : nullptr;
    return a ? a->getValue() : L"<none>";
}

// A box of half size 1 in the device's pool while a test runs.
class MeshObjekte : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
        pooled = std::make_unique<worldtest::PoolBox>(L"Wuerfel");
        ASSERT_TRUE(pooled->ok());
        box = pooled->get();
    }
    std::unique_ptr<worldtest::PoolBox> pooled;
    MeshResource* box = nullptr;
};

} // namespace

TEST(MeshObjektKeys, ReaderTakesWhatTheEntryGives) {
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
    {
        HeldMesh m = meshOf(L"");
        EXPECT_EQ(m->getMesh(), nullptr);
        EXPECT_EQ(m->getShadow(), 0.0f) << "without the key nothing is taken from the shadow";
        EXPECT_EQ(m->getParallaxSamples()[0], 5);
        EXPECT_EQ(m->getParallaxSamples()[1], 50);
        EXPECT_FALSE(m->getOverrideDiffuse());
        EXPECT_EQ(m->getDamageParams()[0], 1.0f);
        EXPECT_EQ(m->getDamageParams()[2], 0.5f);
    }
    {
        HeldMesh m = meshOf(L"<MESH_DATA NAME=\"Fehlt\" PARALLAX_AMOUNT=\"0.04\" PARALLAX_SAMPLES=\"8\" "
                            L"SHADOW_RECEIVE=\"0.25\" OVERRIDE_DIFFUSE=\"0\"><DAMAGE_PARAMS "
                            L"PENETRATION_DEPTH=\"2\"/></MESH_DATA><TEXTURES TEX_DIFFUSE=\"Fehlt\" TEX_BUMP=\"Fehlt\"/>");
        EXPECT_EQ(m->getMesh(), nullptr) << "a name the pool lacks leaves the object without a mesh";
        EXPECT_FLOAT_EQ(m->getParallaxAmount()[0], 0.04f);
        EXPECT_EQ(m->getParallaxAmount()[1], 0.0f) << "one value sets the first component only";
        EXPECT_EQ(m->getParallaxSamples()[0], 8);
        EXPECT_EQ(m->getParallaxSamples()[1], 50);
        EXPECT_FLOAT_EQ(m->getShadow(), 0.75f);
        EXPECT_TRUE(m->getOverrideDiffuse()) << "TEX_DIFFUSE switches the override on, texture or not";
        EXPECT_TRUE(m->getOwnBump());
        EXPECT_FALSE(m->getOwnReflection());
        EXPECT_EQ(m->getDamageParams()[1], 2.0f);
        EXPECT_EQ(m->getDamageParams()[0], 1.0f);

        // The writer: "MESH", the keys in order, no mesh name and no textures that were not found.
        XMLNode out(L"OBJEKT");
        m->save(out);
        EXPECT_EQ(attribute(out, nullptr, L"TYPE"), L"MESH");
        XMLNode* data = out.findChild(L"MESH_DATA");
        ASSERT_NE(data, nullptr);
        std::wstring keys;
        for (XMLAttribute* a : data->getAttributes())
            keys += a->getName() + L" ";
        EXPECT_EQ(keys, L"REFLECTION_AMOUNT BUMP_AMOUNT PARALLAX_LOD SPECULAR_AMOUNT SPECULAR_POWER EMISSIVE_AMOUNT "
                        L"SWITCH_EMISSIVE_OFF OVERRIDE_DIFFUSE SHADOW_RECEIVE TAKE_EMISSIVE_PARAMS "
                        L"TAKE_SPECULAR_PARAMS PARALLAX_AMOUNT PARALLAX_SAMPLES ");
        EXPECT_EQ(attribute(out, L"MESH_DATA", L"PARALLAX_SAMPLES"), L"8 50");
        EXPECT_EQ(attribute(out, L"MESH_DATA", L"OVERRIDE_DIFFUSE"), L"1");
        EXPECT_EQ(std::stof(attribute(out, L"MESH_DATA", L"SHADOW_RECEIVE")), 0.25f);
        ASSERT_NE(out.findChild(L"TEXTURES"), nullptr);
        EXPECT_TRUE(out.findChild(L"TEXTURES")->getAttributes().empty());
    }
    // Other types are written as meshes too.
    HeldMesh water = meshOf(L"", L"WATER");
    XMLNode out(L"OBJEKT");
    water->save(out);
    EXPECT_EQ(attribute(out, nullptr, L"TYPE"), L"MESH");
}

TEST(MeshObjektKeys, EmissiveFollowsTheLightsAndIsSavedAsConfigured) {
    ASSERT_NE(testsupport::startDeviceInterface(), nullptr);
    struct Case {
        const wchar_t* data;
        float afterOff, afterOn;
    };
    for (const Case& c : {Case{L"EMISSIVE_AMOUNT=\"2\" SWITCH_EMISSIVE_OFF=\"1\"", 0.0f, 2.0f},
                          Case{L"EMISSIVE_AMOUNT=\"2\"", 2.0f, 2.0f}}) {
        HeldMesh m = meshOf(std::wstring(L"<MESH_DATA ") + c.data + L"/>");
        EXPECT_EQ(m->getEmissive(), 2.0f);
        m->switchLightsOff();
        EXPECT_EQ(m->getEmissive(), c.afterOff);
        XMLNode saved(L"OBJEKT");
        m->save(saved);
        EXPECT_EQ(attribute(saved, L"MESH_DATA", L"EMISSIVE_AMOUNT"), L"2");
        m->switchLightsOn();
        EXPECT_EQ(m->getEmissive(), c.afterOn);
    }
}

TEST_F(MeshObjekte, BoundsAndRayFollowTheTransform) {
    HeldMesh m = meshOf(L"<MESH_DATA NAME=\"Wuerfel\"/><BASE_DATA><POSITION X=\"3\" Y=\"0\" Z=\"0\"/><SCALE X=\"2\" "
                        L"Y=\"1\" Z=\"1\"/><ROTATION YAW=\"90\"/></BASE_DATA>");
    ASSERT_EQ(m->getMesh(), box);
    // Turned a quarter about y, the long x side lies along z.
    const BoundingBox& b = m->getBoundingBox();
    EXPECT_NEAR(b.m_min.x, 2.0f, 1e-4f);
    EXPECT_NEAR(b.m_max.x, 4.0f, 1e-4f);
    EXPECT_NEAR(b.m_min.z, -2.0f, 1e-4f);
    EXPECT_NEAR(b.m_max.z, 2.0f, 1e-4f);
    EXPECT_NEAR(b.m_max.y, 1.0f, 1e-4f);
    const BoundingSphere& s = m->getBoundingSphere();
    EXPECT_NEAR(s.m_center.x, 3.0f, 1e-4f);
    EXPECT_NEAR(s.m_radius, box->m_boundingSphere.m_radius * 2.0f, 1e-4f) << "the largest scale widens the sphere";

    struct Ray {
        D3DXVECTOR3 origin, direction;
        bool hit;
        float distance;
    };
    for (const Ray& r : {Ray{{3, 10, 1.5f}, {0, -1, 0}, true, 9.0f}, Ray{{3, 10, 2.5f}, {0, -1, 0}, false, 0},
                         Ray{{-10, 0, 0}, {2, 0, 0}, true, 6.0f}}) {
        float distance = -1.0f;
        EXPECT_EQ(m->intersectRay(r.origin, r.direction, 0.0f, distance), r.hit);
        if (r.hit) {
            EXPECT_NEAR(distance, r.distance, 1e-4f) << "in units of the direction";
        }
    }
    // A copy draws the same mesh with a reference of its own.
    WorldObjekt* copy = m->clone();
    EXPECT_EQ(static_cast<MeshObjekt*>(copy)->getMesh(), box);
    copy->release();
    float distance = 0.0f;
    EXPECT_FALSE(meshOf(L"")->intersectRay(D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(0, -1, 0), 0.0f, distance));
}
