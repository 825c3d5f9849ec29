// Static mesh objects: what the reader makes of "MESH_DATA" and "TEXTURES",
// the writer, the emissive factor following the lights, the bounds and ray
// test of a pool mesh placed by the object's transform, and the values a draw
// sets for each kind of pass.

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/LookAtCamera.h"
#include "tests/support/EngineStart.h"
#include "tests/support/XmlText.h"
#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/MeshObjekt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
        EXPECT_EQ(out.findChild(L"TEXTURES")->findAttribute(L"TEX_DIFFUSE"), nullptr);
        EXPECT_EQ(out.findChild(L"TEXTURES")->findAttribute(L"TEX_BUMP"), nullptr);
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

namespace {

// An effect declaring the values a mesh object sets, each starting at a mark
// a draw would overwrite; its pass only has to draw something.
const char* const kValueEffect = R"(
float4x4 g_WorldViewProjection;
float g_Shadow = -7;
float g_Emissive = -7;
float g_SpecExpon = -7;
float g_Ks = -7;
float g_Kr = -7;
float g_Bump = -7;
float2 g_Parallax = float2(-7, -7);
bool g_useRefTextur = true;
float4 g_materialcolor = float4(-7, -7, -7, -7);
float4 g_MaskColor = float4(-7, -7, -7, -7);
float4 g_fardist = float4(-7, -7, -7, -7);

vertexshader VSWerte {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    void main() { gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection); }
}

pixelshader PSWerte {
    void main() { COLOR0 = g_MaskColor * g_materialcolor; }
}

technique Render {
    pass P0 {
        VertexShader = VSWerte;
        PixelShader = PSWerte;
    }
}
)";

} // namespace

// Which values a draw sets depends on the kind of pass: lit kinds set the
// lighting, reflection and bump values, "T_SSOA" only the bump values, the
// others neither; material colours are set for every kind.
TEST_F(MeshObjekte, ValuesOfADrawFollowTheKindOfPass) {
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    auto bundle = std::make_unique<EffectBundle>();
    for (const wchar_t* name : {L"Render", L"RenderSSOA", L"Render_Deferred_3Rts"}) {
        ID3DXEffect* fx = nullptr;
        ID3DXBuffer* errors = nullptr;
        const HRESULT hr = D3DXCreateEffect(device, kValueEffect, UINT(std::strlen(kValueEffect)), nullptr, nullptr, 0,
                                            nullptr, &fx, &errors);
        if (errors)
            errors->Release();
        ASSERT_EQ(hr, D3D_OK);
        Effect* effect = new Effect(false);
        effect->setName(name);
        effect->getD3DXEffect() = fx;
        bundle->m_permutations[name].m_effect = effect;
    }
    HeldMesh m = meshOf(L"<MESH_DATA NAME=\"Wuerfel\" SHADOW_RECEIVE=\"0.25\" EMISSIVE_AMOUNT=\"2\" BUMP_AMOUNT=\"0.5\" "
                        L"REFLECTION_AMOUNT=\"0.3\" PARALLAX_AMOUNT=\"0.1 0.2\"/><TEXTURES TEX_BUMP=\"Fehlt\" "
                        L"TEX_REFLECTION=\"Fehlt\"/><BASE_DATA MASK_COLOR=\"80FF0000\" ALPHA=\"0.5\"/>");
    m->setEffectBundle(bundle.get());
    LookAtCamera camera(L"Werte");
    camera.setEyePosition(D3DXVECTOR3(0, 2, -6));
    camera.setLookAt(D3DXVECTOR3(0, 0, 0));
    camera.updateMatrices();
    m->calcCameraParams(camera, nullptr);

    struct Case {
        int32_t kind;
        bool lit, bump;
    };
    // "T_DEFERRED_3RT" before "T_SPECIAL": both draw with one permutation.
    for (const Case& c : {Case{0, true, true}, Case{9, true, true}, Case{8, false, true}, Case{5, false, false}}) {
        m->getTechnique(c.kind, 0);
        ASSERT_NE(m->getEffect(), nullptr) << c.kind;
        ID3DXEffect* fx = m->getEffect()->getD3DXEffect();
        for (const char* name : {"g_Shadow", "g_Emissive", "g_Kr", "g_Bump"})
            fx->SetFloat(name, -7.0f);
        const float mark[2] = {-7.0f, -7.0f};
        fx->SetValue("g_Parallax", mark, 8);
        m->render(&camera);
        auto value = [fx](const char* name) {
            float v = 0.0f;
            fx->GetFloat(name, &v);
            return v;
        };
        const std::string what = "pass kind " + std::to_string(c.kind);
        EXPECT_EQ(value("g_Shadow"), c.lit ? 0.75f : -7.0f) << what;
        EXPECT_EQ(value("g_Emissive"), c.lit ? 2.0f : -7.0f) << what;
        // Without a cube map the reflection factor is 1 whatever the entry says.
        EXPECT_EQ(value("g_Kr"), c.lit ? 1.0f : -7.0f) << what;
        // TEX_BUMP without its texture: no bump and no parallax.
        EXPECT_EQ(value("g_Bump"), c.bump ? 0.0f : -7.0f) << what;
        float parallax[2] = {0, 0};
        fx->GetValue("g_Parallax", parallax, 8);
        EXPECT_EQ(parallax[0], c.bump ? 0.0f : -7.0f) << what;
        // The white material at the object's alpha, the mask colour as given.
        D3DXVECTOR4 material(0, 0, 0, 0), mask(0, 0, 0, 0);
        fx->GetValue("g_materialcolor", &material, 16);
        fx->GetValue("g_MaskColor", &mask, 16);
        EXPECT_EQ(material, D3DXVECTOR4(1, 1, 1, 0.5f)) << what;
        EXPECT_NEAR(mask.x, 1.0f, 1e-6f) << what;
        EXPECT_NEAR(mask.w, 128.0f / 255.0f, 1e-6f) << what;
    }
}
