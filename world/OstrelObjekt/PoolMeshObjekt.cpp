// The static-mesh part of the water and sky objects: keys, bounds and the
// drawing of the mesh's subsets.

#include "world/OstrelObjekt/PoolMeshObjekt.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/Camera.h"

#include <cfloat>

namespace Ostrel {

namespace {

// Reads a mesh name, material amounts and two own textures from an entry, then draws that mesh
// through m_effect. The constructor fills the members; render turns them into object-wide effect
// parameters and hands over to drawRanges, which adds the values of each subset's material and
// calls drawMeshRange for its range. drawMeshRange shares BaseObjekt::s_lastBoundGeometry with
// other drawing code, so the order of binding matters beyond one object. The object holds one
// counted reference to its mesh, and without a mesh the bounds and render calls return early.
Texture2D* poolTexture(const std::wstring& name) {
    D3DInterface* d3d = D3DInterface::getInstance();
    TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
    return textures ? textures->getTexture2D(name) : nullptr;
}

} // namespace

void MeshAmounts::read(const XMLNode& data) {
    if (const XMLAttribute* a = data.findAttribute(L"REFLECTION_AMOUNT"))
        reflection = a->asFloat();
    if (const XMLAttribute* a = data.findAttribute(L"BUMP_AMOUNT"))
        bump = a->asFloat();
    if (const XMLAttribute* a = data.findAttribute(L"SPECULAR_AMOUNT"))
        specular = a->asFloat();
    if (const XMLAttribute* a = data.findAttribute(L"SPECULAR_POWER"))
        specularPower = a->asFloat();
    // The key tells how much shadow is received while the member holds the opposite, so 0.25 in
    // the entry becomes 0.75 here. Without the key the member keeps its value rather than becoming
    // 1.
    if (const XMLAttribute* a = data.findAttribute(L"SHADOW_RECEIVE"))
        shadow = 1.0f - a->asFloat();
}

void readOwnTexture(const XMLNode* textures, const wchar_t* key, Texture2D*& texture, bool& given) {
    const XMLAttribute* a = textures ? textures->findAttribute(key) : nullptr;
    if (!a)
        return;
    // A name that gives no texture, or a missing texture manager, still sets the flag beside a
    // null pointer. render relies on that pair to switch the map off instead of leaving the
    // effect's parameter as it was.
    texture = poolTexture(a->getValue());
    given = true;
}

void setFarDistValue(ID3DXEffect& fx, bool enabled, const FarDistance& distance) {
    const float values[4] = {enabled ? distance.nearStart : 0.0f, enabled ? distance.nearEnd : 0.0f,
                             enabled ? distance.farStart : FLT_MAX, enabled ? distance.farEnd : FLT_MAX};
    fx.SetValue("g_fardist", values, sizeof values);
}

void placeBox(const BoundingBox& local, const D3DXMATRIX& world, BoundingBox& out) {
    D3DXVECTOR3 corners[8];
    // The three low bits of i pick max or min for x, y and z, so i = 5 gives max x, min y and max
    // z. Eight corners are needed because under a rotation the world extremes can come from other
    // corners than the local min and max.
    for (int i = 0; i < 8; ++i) {
        const D3DXVECTOR3 c((i & 4) ? local.m_max.x : local.m_min.x, (i & 2) ? local.m_max.y : local.m_min.y,
                            (i & 1) ? local.m_max.z : local.m_min.z);
        D3DXVec3TransformCoord(&corners[i], &c, &world);
    }
    D3DXComputeBoundingBox(corners, 8, sizeof(D3DXVECTOR3), &out.m_min, &out.m_max);
}

void placeSphere(const BoundingSphere& local, const D3DXVECTOR3& scale, const D3DXVECTOR3& position,
                 BoundingSphere& out) {
    out = local;
    out.m_center = D3DXVECTOR3(local.m_center.x * scale.x + position.x, local.m_center.y * scale.y + position.y,
                               local.m_center.z * scale.z + position.z);
}

void drawMeshRange(IDirect3DDevice9& device, ID3DXEffect& fx, IDirect3DVertexDeclaration9* declaration,
                   const D3DXATTRIBUTERANGE& range) {
    // The last declaration is remembered across objects to save device calls. Code that binds
    // another one must record it here too, or the next mesh would be drawn with the wrong vertex
    // layout.
    if (BaseObjekt::s_lastBoundGeometry != declaration) {
        device.SetVertexDeclaration(declaration);
        BaseObjekt::s_lastBoundGeometry = declaration;
    }
    // Parameters changed inside an open effect pass reach the device only through CommitChanges,
    // so it has to stand after the last setter and before the draw.
    fx.CommitChanges();
    // The range counts faces while the draw call wants a first index, so a range starting at face
    // 20 starts at index 60.
    device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount, range.FaceStart * 3,
                                range.FaceCount);
}

PoolMeshObjekt::PoolMeshObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    if (const XMLNode* data = node.findChild(L"MESH_DATA")) {
        if (const XMLAttribute* a = data->findAttribute(L"NAME")) {
            D3DInterface* d3d = D3DInterface::getInstance();
            NamedObjectPool* pool = d3d ? d3d->getNamedObjectPool() : nullptr;
            m_mesh = pool ? pool->findMesh(a->getValue()) : nullptr;
            // The reference taken here is the one the destructor gives back.
            if (m_mesh)
                m_mesh->addRef();
        }
        MeshAmounts amounts;
        amounts.read(*data);
        m_reflectionAmount = amounts.reflection;
        m_bumpAmount = amounts.bump;
        m_specularAmount = amounts.specular;
        m_specularPower = amounts.specularPower;
        m_shadow = amounts.shadow;
    }
    const XMLNode* textures = node.findChild(L"TEXTURES");
    readOwnTexture(textures, L"TEX_BUMP", m_bumpTexture, m_ownBump);
    readOwnTexture(textures, L"TEX_DIFFUSE", m_diffuseTexture, m_overrideDiffuse);
    if (const XMLAttribute* type = node.findAttribute(L"TYPE"))
        m_savedType = type->getValue();
    keepClassData(node, {L"MESH_DATA", L"WATER_DATA", L"ICE_DATA", L"SUN_DATA"}, {L"TEX_BUMP", L"TEX_DIFFUSE"});
    getTechnique(0, 0);
}

void PoolMeshObjekt::save(XMLNode& node) {
    WorldObjekt::save(node);
    writeClassData(node, m_savedType);
}

// The copy shares the mesh and takes a reference of its own, because each object's destructor
// releases one. Without it the count would drop once too often.
PoolMeshObjekt::PoolMeshObjekt(const PoolMeshObjekt& source)
    : WorldObjekt(source), m_mesh(source.m_mesh), m_bumpAmount(source.m_bumpAmount),
      m_bumpTexture(source.m_bumpTexture), m_reflectionAmount(source.m_reflectionAmount),
      m_specularAmount(source.m_specularAmount), m_specularPower(source.m_specularPower),
      m_shadow(source.m_shadow), m_diffuseTexture(source.m_diffuseTexture),
      m_overrideDiffuse(source.m_overrideDiffuse), m_ownBump(source.m_ownBump), m_savedType(source.m_savedType) {
    if (m_mesh)
        m_mesh->addRef();
}

PoolMeshObjekt::~PoolMeshObjekt() {
    if (m_mesh)
        m_mesh->release();
}

bool PoolMeshObjekt::isLitKind(int32_t kind) { return kind == 0 || kind == 4 || kind == 9; }

// Kind 8 takes a bump map but none of the specular, shadow or cube map parameters that render sets
// for the lit kinds.
bool PoolMeshObjekt::isBumpKind(int32_t kind) { return isLitKind(kind) || kind == 8; }

void PoolMeshObjekt::calcBoundingBox() {
    if (!m_mesh)
        return;
    placeBox(m_mesh->m_boundingBox, m_worldMatrix, m_boundingBox);
}

void PoolMeshObjekt::calcBoundingSphere() {
    if (!m_mesh)
        return;
    placeSphere(m_mesh->m_boundingSphere, m_scale, m_position, m_boundingSphere);
}

void PoolMeshObjekt::render(Camera* camera) {
    // drawRanges uses m_mesh without a test of its own and relies on this one.
    if (!m_mesh || !camera || !m_effect || !m_effect->getD3DXEffect())
        return;
    ID3DXEffect& fx = *m_effect->getD3DXEffect();
    const bool lit = isLitKind(m_lastPassKind);
    fx.SetMatrix("g_ViewInv", &camera->getInverseViewMatrix());
    fx.SetMatrix("g_View", &camera->getViewMatrix());
    if (lit) {
        fx.SetFloat("g_SpecExpon", m_specularPower);
        fx.SetFloat("g_Ks", m_specularAmount);
        fx.SetFloat("g_Shadow", m_shadow);
    }
    fx.SetValue("g_MaskColor", &m_maskColor, sizeof(float) * 4);
    setFarDistValue(fx, m_farDistEnabled, m_farDist);
    fx.SetValue("g_CameraPosWorld", &m_cameraPosition, sizeof(float) * 3);
    // One diffuse map stands in for the materials of the subsets, so the colour is set once here
    // and drawRanges is told to leave materials alone. Red, green and blue are 0 and only the
    // object's alpha passes.
    if (m_overrideDiffuse) {
        fx.SetBool("g_useDiffTextur", m_diffuseTexture ? TRUE : FALSE);
        fx.SetTexture("g_Textur", m_diffuseTexture ? m_diffuseTexture->getD3DBaseTexture() : nullptr);
        const float colour[4] = {0.0f, 0.0f, 0.0f, m_alpha};
        fx.SetValue("g_materialcolor", colour, sizeof colour);
    }
    if (isBumpKind(m_lastPassKind) && m_ownBump) {
        fx.SetTexture("g_BumpTextur", m_bumpTexture ? m_bumpTexture->getD3DBaseTexture() : nullptr);
        fx.SetFloat("g_Bump", m_bumpTexture ? m_bumpAmount : 0.0f);
    }
    if (lit) {
        if (m_useStandardEnv)
            fx.SetTexture("g_CubeMap", s_environmentMap ? s_environmentMap->getD3DBaseTexture() : nullptr);
        else if (m_skyTexture)
            fx.SetTexture("g_CubeMap", m_skyTexture->getD3DBaseTexture());
    }
    setTransformParams(*camera, &m_worldMatrix);
    drawRanges(fx, !m_overrideDiffuse);
}

void PoolMeshObjekt::drawRanges(ID3DXEffect& fx, bool materials) {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d ? d3d->getDevice() : nullptr;
    if (!device || !m_mesh->getVertexBuffer() || !m_mesh->getIndexBuffer())
        return;
    device->SetStreamSource(0, m_mesh->getVertexBuffer(), 0, m_mesh->getVertexStride());
    device->SetIndices(m_mesh->getIndexBuffer());
    for (uint32_t material : m_mesh->m_subsets) {
        // The subset list holds material numbers, which are looked up in the attribute table; a
        // negative result means there is no range to draw.
        const int32_t r = m_mesh->rangeOfMaterial(material);
        if (r < 0)
            continue;
        const D3DXATTRIBUTERANGE& range = m_mesh->m_attributeTable[size_t(r)];
        if (materials && material < m_mesh->m_materials.size()) {
            const MeshMaterial& m = m_mesh->m_materials[material];
            const D3DCOLORVALUE& d = m.m_material.Diffuse;
            const bool textured = m.m_diffuseTexture != nullptr;
            fx.SetBool("g_useDiffTextur", textured ? TRUE : FALSE);
            fx.SetTexture("g_Textur", textured ? m.m_diffuseTexture->getD3DBaseTexture() : nullptr);
            // A texture supplies the colour, so only alpha counts then. With m_alpha 0.5, an
            // untextured diffuse of (0.5, 0.2, 0.1, 0.8) gives (0.5, 0.2, 0.1, 0.4), and a
            // textured material gives (0, 0, 0, 0.5).
            const float colour[4] = {textured ? 0.0f : d.r, textured ? 0.0f : d.g, textured ? 0.0f : d.b,
                                     (textured ? 1.0f : d.a) * m_alpha};
            fx.SetValue("g_materialcolor", colour, sizeof colour);
        }
        drawMeshRange(*device, fx, m_mesh->getVertexDeclaration(), range);
    }
}

} // namespace Ostrel
