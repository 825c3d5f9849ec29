// The animated mesh object: its keys, its own animation controller, the
// loop signal of its tracks and the drawing of the shared hierarchy.

#include "world/OstrelObjekt/AnimatedMeshObjekt.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/MeshObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/OstrelObjekt/WorldClock.h"

#include <cfloat>
#include <cmath>

namespace Ostrel {

namespace {

IDirect3DBaseTexture9* d3dTexture(Texture2D* texture) { return texture ? texture->getD3DBaseTexture() : nullptr; }

// A quotient's whole part toward zero, and whether it is a whole number.
bool isWhole(double q) { return std::trunc(q) == q; }

} // namespace

AnimatedMeshObjekt::AnimatedMeshObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    if (const XMLNode* data = node.findChild(L"ANIMESH_DATA")) {
        if (const XMLAttribute* a = data->findAttribute(L"NAME")) {
            D3DInterface* d3d = D3DInterface::getInstance();
            NamedObjectPool* pool = d3d ? d3d->getNamedObjectPool() : nullptr;
            m_resource = pool ? pool->findAnimatedMesh(a->getValue()) : nullptr;
            if (m_resource)
                m_resource->addRef();
        }
        m_reflectionAmount = meshKeyFloat(*data, L"REFLECTION_AMOUNT", m_reflectionAmount);
        m_bumpAmount = meshKeyFloat(*data, L"BUMP_AMOUNT", m_bumpAmount);
        m_specularAmount = meshKeyFloat(*data, L"SPECULAR_AMOUNT", m_specularAmount);
        m_specularPower = meshKeyFloat(*data, L"SPECULAR_POWER", m_specularPower);
        m_shadow = 1.0f - meshKeyFloat(*data, L"SHADOW_RECEIVE", 1.0f - m_shadow);
    }
    const XMLNode* textures = node.findChild(L"TEXTURES");
    readMeshTexture(textures, L"TEX_REFLECTION", m_reflectionTexture, m_ownReflection);
    readMeshTexture(textures, L"TEX_BUMP", m_bumpTexture, m_ownBump);
    cloneController();
    getTechnique(0, 0);
}

AnimatedMeshObjekt::AnimatedMeshObjekt(const AnimatedMeshObjekt& source)
    : WorldObjekt(source), sigAnimationLoop(), m_resource(source.m_resource), m_bumpAmount(source.m_bumpAmount),
      m_bumpTexture(source.m_bumpTexture), m_reflectionAmount(source.m_reflectionAmount),
      m_reflectionTexture(source.m_reflectionTexture), m_specularAmount(source.m_specularAmount),
      m_specularPower(source.m_specularPower), m_shadow(source.m_shadow), m_ownBump(source.m_ownBump),
      m_ownReflection(source.m_ownReflection) {
    if (m_resource)
        m_resource->addRef();
    cloneController();
}

AnimatedMeshObjekt::~AnimatedMeshObjekt() {
    if (m_animController)
        m_animController->Release();
    sigAnimationLoop.disconnect_all();
    if (m_resource)
        m_resource->release();
}

void AnimatedMeshObjekt::save(XMLNode& node) {
    WorldObjekt::save(node);
    writeType(node, L"ANI_MESH");
    XMLNode* data = node.addChild(new XMLNode(L"ANIMESH_DATA"));
    if (m_resource)
        data->addAttribute(new XMLAttribute(L"NAME", m_resource->getName()));
    data->addAttribute(new XMLAttribute(L"REFLECTION_AMOUNT", m_reflectionAmount));
    data->addAttribute(new XMLAttribute(L"BUMP_AMOUNT", m_bumpAmount));
    data->addAttribute(new XMLAttribute(L"SPECULAR_AMOUNT", m_specularAmount));
    data->addAttribute(new XMLAttribute(L"SPECULAR_POWER", m_specularPower));
    data->addAttribute(new XMLAttribute(L"SHADOW_RECEIVE", 1.0f - m_shadow));
    XMLNode& textures = texturesNode(node);
    writeMeshTexture(textures, L"TEX_REFLECTION", m_reflectionTexture);
    writeMeshTexture(textures, L"TEX_BUMP", m_bumpTexture);
}

void AnimatedMeshObjekt::cloneController() {
    ID3DXAnimationController* source = m_resource ? m_resource->m_animController : nullptr;
    if (!source)
        return;
    source->CloneAnimationController(source->GetMaxNumAnimationOutputs(), source->GetMaxNumAnimationSets(),
                                     source->GetMaxNumTracks(), source->GetMaxNumEvents(), &m_animController);
}

void AnimatedMeshObjekt::update(Camera& camera, const double& timeStep) {
    WorldObjekt::update(camera, timeStep);
    if (!m_resource || !m_animController)
        return;
    std::map<UINT, D3DXTRACK_DESC> before;
    for (UINT track = 0; track < kWatchedTracks; ++track) {
        ID3DXAnimationSet* set = nullptr;
        if (FAILED(m_animController->GetTrackAnimationSet(track, &set)))
            continue;
        set->Release();
        D3DXTRACK_DESC desc;
        if (SUCCEEDED(m_animController->GetTrackDesc(track, &desc)))
            before[track] = desc;
    }
    double step = worldGameDelta();
    if (step > kMaxStep)
        step = kMaxStep;
    m_animController->AdvanceTime(step, nullptr);
    m_resource->updateFrameMatrices(nullptr, &m_worldMatrix);
    for (UINT track = 0; track < kWatchedTracks; ++track) {
        auto snapshot = before.find(track);
        if (snapshot == before.end())
            continue;
        ID3DXAnimationSet* set = nullptr;
        if (FAILED(m_animController->GetTrackAnimationSet(track, &set)))
            continue;
        D3DXTRACK_DESC now;
        const double period = set->GetPeriod();
        if (SUCCEEDED(m_animController->GetTrackDesc(track, &now)) && now.Enable && period > 0.0) {
            const double qOld = snapshot->second.Position / period;
            const double qNew = now.Position / period;
            if (qOld * qNew < 0.0 ||
                (std::trunc(qOld) != std::trunc(qNew) && !isWhole(qOld) && !isWhole(qNew))) {
                const int number = int(track);
                sigAnimationLoop(*this, number, set);
            }
        }
        set->Release();
    }
}

void AnimatedMeshObjekt::render(Camera* camera) {
    if (!m_resource || !camera || !m_effect || !m_effect->getD3DXEffect())
        return;
    ID3DXEffect& fx = *m_effect->getD3DXEffect();
    setTransformParams(*camera, &m_worldMatrix);
    fx.SetFloat("g_SpecExpon", m_specularPower);
    fx.SetFloat("g_Ks", m_specularAmount);
    fx.SetFloat("g_Shadow", m_shadow);
    fx.SetValue("g_MaskColor", &m_maskColor, sizeof(float) * 4);
    if (m_bumpTexture) {
        fx.SetTexture("g_BumpTextur", d3dTexture(m_bumpTexture));
        fx.SetFloat("g_Bump", m_bumpAmount);
    } else {
        fx.SetFloat("g_Bump", 0.0f);
    }
    setMeshCubeMap(fx, m_useStandardEnv, m_skyTexture);
    if (m_reflectionTexture) {
        fx.SetTexture("g_RefTextur", d3dTexture(m_reflectionTexture));
        fx.SetFloat("g_Kr", m_reflectionAmount);
    } else {
        fx.SetFloat("g_Kr", 0.0f);
    }
    setFarDistance(fx, m_farDistEnabled, m_farDist);
    fx.SetValue("g_CameraPosWorld", &m_cameraPosition, sizeof(float) * 3);
    if (m_animController) {
        m_animController->AdvanceTime(0.0, nullptr);
        m_resource->updateFrameMatrices(nullptr, &m_worldMatrix);
    }
    drawFrame(*camera, m_resource->getRootFrame());
    // The meshes bound their own geometry.
    BaseObjekt::s_lastBoundGeometry = nullptr;
}

void AnimatedMeshObjekt::drawFrame(Camera& camera, MeshFrame* frame) {
    for (; frame; frame = static_cast<MeshFrame*>(frame->pFrameFirstChild)) {
        for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer)
            drawMeshContainer(camera, static_cast<MeshContainer*>(c), frame);
        if (frame->pFrameSibling)
            drawFrame(camera, static_cast<MeshFrame*>(frame->pFrameSibling));
    }
}

void AnimatedMeshObjekt::setMaterial(ID3DXEffect& fx, MeshContainer& container, DWORD material) {
    const MeshMaterial* m = material < container.m_materials.size() ? &container.m_materials[material] : nullptr;
    if (m && m->m_diffuseTexture) {
        fx.SetTexture("g_Textur", d3dTexture(m->m_diffuseTexture));
        const float colour[4] = {0.0f, 0.0f, 0.0f, m_alpha};
        fx.SetValue("g_materialcolor", colour, sizeof colour);
    } else {
        fx.SetTexture("g_Textur", nullptr);
        const D3DCOLORVALUE d = m ? m->m_material.Diffuse : D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        const float colour[4] = {d.r, d.g, d.b, d.a * m_alpha};
        fx.SetValue("g_materialcolor", colour, sizeof colour);
    }
    if (!m_ownBump) {
        Texture2D* bump = m ? m->m_bumpTexture : nullptr;
        fx.SetTexture("g_BumpTextur", d3dTexture(bump));
        fx.SetFloat("g_Bump", bump ? m_bumpAmount : 0.0f);
    }
    if (!m_ownReflection) {
        Texture2D* reflection = m ? m->m_reflectionTexture : nullptr;
        fx.SetTexture("g_RefTextur", d3dTexture(reflection));
        fx.SetFloat("g_Kr", reflection ? m_reflectionAmount : 0.0f);
    }
}

void AnimatedMeshObjekt::drawMeshContainer(Camera& camera, MeshContainer* container, MeshFrame* frame) {
    if (!container || !frame || !m_effect || !m_effect->getD3DXEffect())
        return;
    ID3DXEffect& fx = *m_effect->getD3DXEffect();
    ID3DXMesh* mesh = container->m_mesh.get();
    if (!mesh)
        return;
    if (!container->pSkinInfo) {
        setTransformParams(camera, &frame->m_combined);
        for (DWORD i = 0; i < container->m_materials.size(); ++i) {
            setMaterial(fx, *container, i);
            fx.CommitChanges();
            mesh->DrawSubset(i);
        }
        return;
    }
    if (m_resource->m_skinningMethod != 0)
        return;
    ID3DXSkinInfo* skin = container->pSkinInfo;
    std::vector<D3DXMATRIX>& bones = m_resource->m_boneMatrices;
    const DWORD boneCount = skin->GetNumBones();
    if (bones.size() < boneCount || container->m_boneCombined.size() < boneCount ||
        container->m_boneOffsets.size() < boneCount)
        return;
    for (DWORD b = 0; b < boneCount; ++b)
        D3DXMatrixMultiply(&bones[b], &container->m_boneOffsets[b], container->m_boneCombined[b]);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    setTransformParams(camera, &identity);
    ID3DXMesh* source = container->m_sourceMesh.get();
    void* from = nullptr;
    void* to = nullptr;
    if (source && SUCCEEDED(source->LockVertexBuffer(D3DLOCK_READONLY, &from))) {
        if (SUCCEEDED(mesh->LockVertexBuffer(0, &to))) {
            skin->UpdateSkinnedMesh(bones.data(), nullptr, from, to);
            mesh->UnlockVertexBuffer();
        }
        source->UnlockVertexBuffer();
    }
    for (const D3DXATTRIBUTERANGE& range : container->m_attributeTable) {
        setMaterial(fx, *container, range.AttribId);
        fx.CommitChanges();
        mesh->DrawSubset(range.AttribId);
    }
}

void AnimatedMeshObjekt::calcBoundingBox() {
    if (m_resource)
        m_boundingBox = placedMeshBox(m_resource->m_boundingBox, m_worldMatrix);
}

void AnimatedMeshObjekt::calcBoundingSphere() {
    if (m_resource)
        m_boundingSphere = placedMeshSphere(m_resource->m_boundingSphere, m_worldMatrix, m_scale);
}

} // namespace Ostrel
