// Static mesh objects: the reader and writer of "MESH_DATA", drawing the
// mesh's subsets with the object's material settings, the ray test and the
// bounds.

#include "world/OstrelObjekt/MeshObjekt.h"
#include "world/OstrelObjekt/EntryKeys.h"

#include "core/data/XMLNode.h"
#include "engine/OstrelEngineServices.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/RenderTypes.h"
#include "render3d/camera/Camera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Ostrel {

namespace {

// Values compared with m_lastPassKind while drawing, so they must agree with the pass kinds used
// there. Kinds 0, 4 and 9 receive the lighting and the bump values, kind 8 only the bump values,
// and another number, such as 2, neither.
constexpr int32_t kPassDiffuse = 0;
constexpr int32_t kPassShadow = 4;
constexpr int32_t kPassSsoa = 8;
constexpr int32_t kPassDeferred3 = 9;

// Turns a missing texture into a null, which clears the effect parameter. Skipping the call
// instead would leave the texture of the previous object or subset in place, because effect
// parameters keep their last value.
IDirect3DBaseTexture9* d3dOf(Texture2D* texture) { return texture ? texture->getD3DBaseTexture() : nullptr; }

} // namespace

// A missing device interface or texture manager gives the same null as an unknown name, so a
// caller cannot tell the cases apart.
Texture2D* managedTexture2D(const std::wstring& name) {
    D3DInterface* d3d = D3DInterface::getInstance();
    TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
    return textures ? textures->getTexture2D(name) : nullptr;
}

// A missing key changes neither argument, so the caller's defaults stay. A key whose texture is
// not found still overwrites the texture with null and sets the flag; render relies on this,
// taking a set flag with no texture as "switch the map off" and a cleared flag as "use the
// material's map".
void readMeshTexture(const XMLNode* textures, const wchar_t* key, Texture2D*& texture, bool& given) {
    const XMLAttribute* a = textures ? textures->findAttribute(key) : nullptr;
    if (!a)
        return;
    texture = managedTexture2D(a->getValue());
    given = true;
}

void writeMeshTexture(XMLNode& textures, const wchar_t* key, const Texture2D* texture) {
    if (texture)
        textures.addAttribute(new XMLAttribute(key, texture->getName()));
}

float meshKeyFloat(const XMLNode& data, const wchar_t* key, float fallback) {
    const XMLAttribute* a = data.findAttribute(key);
    return a ? a->asFloat() : fallback;
}

void setFarDistance(ID3DXEffect& fx, bool enabled, const FarDistance& distance) {
    // The vector is sent in both cases. Left out for a disabled object, the effect would go on
    // using the distances of the object drawn before it.
    const D3DXVECTOR4 far = enabled ? D3DXVECTOR4(distance.nearStart, distance.nearEnd, distance.farStart, distance.farEnd)
                                    : D3DXVECTOR4(0.0f, 0.0f, FLT_MAX, FLT_MAX);
    fx.SetVector("g_fardist", &far);
}

bool setMeshCubeMap(ID3DXEffect& fx, bool useStandardEnv, TextureCube* sky) {
    if (useStandardEnv) {
        TextureCube* env = WorldObjekt::getEnvironmentMap();
        // The parameter is set here even when it is null, so a stale map is cleared, while the
        // result still reports that there is none. The caller uses that result to choose the
        // reflection factor.
        fx.SetTexture("g_CubeMap", env ? env->getD3DBaseTexture() : nullptr);
        return env != nullptr;
    }
    if (!sky)
        return false;
    fx.SetTexture("g_CubeMap", sky->getD3DBaseTexture());
    return true;
}

BoundingBox placedMeshBox(const BoundingBox& local, const D3DXMATRIX& world) {
    D3DXVECTOR3 corners[8];
    // All eight corners are needed, since a rotation can make any of them the extreme one. A box
    // from -1 to 1 on each axis, turned 45 degrees about Y, reaches from about -1.41 to 1.41 in x
    // and z.
    local.getCorners(corners);
    D3DXVECTOR3 placed[8];
    for (int i = 0; i < 8; ++i)
        D3DXVec3TransformCoord(&placed[i], &corners[i], &world);
    D3DXVECTOR3 low, high;
    D3DXComputeBoundingBox(placed, 8, sizeof(D3DXVECTOR3), &low, &high);
    return BoundingBox(low, high);
}

BoundingSphere placedMeshSphere(const BoundingSphere& local, const D3DXMATRIX& world, const D3DXVECTOR3& scale) {
    // The centre turns and scales with the object and the radius grows with
    // its largest scale, so the sphere holds the mesh however it is placed.
    D3DXVECTOR3 centre;
    D3DXVec3TransformCoord(&centre, &local.m_center, &world);
    // The absolute value matters for mirrored objects: a scale of (-3, 1, 2) has 3 as its largest
    // factor, so a radius of 2 becomes 6 and not a smaller or negative number.
    const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
    return BoundingSphere(centre, local.m_radius * largest);
}

void drawMeshRange(IDirect3DDevice9& device, ID3DXEffect& fx, IDirect3DVertexDeclaration9* declaration,
                   const D3DXATTRIBUTERANGE& range) {
    // The last declaration is remembered in a static of BaseObjekt, shared by every object drawn.
    // Code that sets a declaration on the device by itself must update it too, or this test skips
    // a call that is needed.
    if (BaseObjekt::s_lastBoundGeometry != declaration) {
        device.SetVertexDeclaration(declaration);
        BaseObjekt::s_lastBoundGeometry = declaration;
    }
    // Inside a begun pass, parameter changes reach the device only through CommitChanges; without
    // it the draw would use the values of the previous subset or instance.
    fx.CommitChanges();
    // The range counts faces, while the draw call wants the first index, so the start is
    // multiplied by three: face 20 begins at index 60.
    device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, range.VertexStart, range.VertexCount, range.FaceStart * 3,
                                range.FaceCount);
}

// The base class reads its part of the entry first. Without "MESH_DATA" the material settings keep
// their member defaults, and each missing key inside it does the same.
MeshObjekt::MeshObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    if (const XMLNode* data = node.findChild(L"MESH_DATA")) {
        if (const XMLAttribute* a = data->findAttribute(L"NAME")) {
            D3DInterface* d3d = D3DInterface::getInstance();
            NamedObjectPool* pool = d3d ? d3d->getNamedObjectPool() : nullptr;
            m_mesh = pool ? pool->findMesh(a->getValue()) : nullptr;
            // The object holds its own reference on the pooled mesh from here on; the copy
            // constructor takes another one and the destructor gives one back.
            if (m_mesh)
                m_mesh->addRef();
        }
        m_reflectionAmount = meshKeyFloat(*data, L"REFLECTION_AMOUNT", m_reflectionAmount);
        m_bumpAmount = meshKeyFloat(*data, L"BUMP_AMOUNT", m_bumpAmount);
        readPair(*data, L"PARALLAX_AMOUNT", m_parallaxAmount, [](const XMLProperty& p) { return p.asFloat(); });
        readPair(*data, L"PARALLAX_SAMPLES", m_parallaxSamples, [](const XMLProperty& p) { return p.asInt(); });
        if (const XMLAttribute* a = data->findAttribute(L"PARALLAX_LOD"))
            m_parallaxLod = a->asInt();
        m_specularAmount = meshKeyFloat(*data, L"SPECULAR_AMOUNT", m_specularAmount);
        m_specularPower = meshKeyFloat(*data, L"SPECULAR_POWER", m_specularPower);
        // Both values start equal. m_emissiveAmount keeps what was read, while m_emissive is the
        // working value that the light switches change.
        if (const XMLAttribute* a = data->findAttribute(L"EMISSIVE_AMOUNT"))
            m_emissive = m_emissiveAmount = a->asFloat();
        if (const XMLAttribute* a = data->findAttribute(L"SWITCH_EMISSIVE_OFF"))
            m_switchEmissiveOff = a->asBool();
        if (const XMLAttribute* a = data->findAttribute(L"OVERRIDE_DIFFUSE"))
            m_overrideDiffuse = a->asBool();
        // Stored the other way round: a "SHADOW_RECEIVE" of 0.75 becomes a shadow value of 0.25,
        // and save turns it back with the same subtraction.
        if (const XMLAttribute* a = data->findAttribute(L"SHADOW_RECEIVE"))
            m_shadow = 1.0f - a->asFloat();
        if (const XMLNode* damage = data->findChild(L"DAMAGE_PARAMS")) {
            m_damageParams[0] = meshKeyFloat(*damage, L"IMPULSE_THRESHOLD", 1.0f);
            m_damageParams[1] = meshKeyFloat(*damage, L"PENETRATION_DEPTH", 0.5f);
            m_damageParams[2] = meshKeyFloat(*damage, L"MAX_DEFORM_DIST", 0.5f);
        }
        if (const XMLAttribute* a = data->findAttribute(L"TAKE_EMISSIVE_PARAMS"))
            m_takeEmissiveParams = a->asBool();
        if (const XMLAttribute* a = data->findAttribute(L"TAKE_SPECULAR_PARAMS"))
            m_takeSpecularParams = a->asBool();
    }
    // The flags follow the keys, also when the texture is not there.
    const XMLNode* textures = node.findChild(L"TEXTURES");
    readMeshTexture(textures, L"TEX_REFLECTION", m_reflectionTexture, m_ownReflection);
    readMeshTexture(textures, L"TEX_BUMP", m_bumpTexture, m_ownBump);
    // This shares its flag with the "OVERRIDE_DIFFUSE" key read above, so a "TEX_DIFFUSE" key
    // turns the override on even when that key said false. Without the texture key the earlier
    // value stands.
    readMeshTexture(textures, L"TEX_DIFFUSE", m_diffuseTexture, m_overrideDiffuse);
    getTechnique(kPassDiffuse, 0);
}

// The copy shares the mesh and the textures. The mesh pointer is copied first and then counted in
// the body; the texture pointers are copied as they are, with no count taken. The arrays cannot go
// into the initialiser list in this form and are copied by hand.
MeshObjekt::MeshObjekt(const MeshObjekt& other)
    : WorldObjekt(other), m_mesh(other.m_mesh), m_bumpAmount(other.m_bumpAmount),
      m_parallaxLod(other.m_parallaxLod), m_bumpTexture(other.m_bumpTexture),
      m_reflectionAmount(other.m_reflectionAmount), m_reflectionTexture(other.m_reflectionTexture),
      m_specularAmount(other.m_specularAmount), m_specularPower(other.m_specularPower),
      m_emissive(other.m_emissive), m_emissiveAmount(other.m_emissiveAmount), m_shadow(other.m_shadow),
      m_diffuseTexture(other.m_diffuseTexture), m_overrideDiffuse(other.m_overrideDiffuse),
      m_ownBump(other.m_ownBump), m_ownReflection(other.m_ownReflection),
      m_takeEmissiveParams(other.m_takeEmissiveParams), m_takeSpecularParams(other.m_takeSpecularParams),
      m_switchEmissiveOff(other.m_switchEmissiveOff) {
    std::copy(other.m_parallaxAmount, other.m_parallaxAmount + 2, m_parallaxAmount);
    std::copy(other.m_parallaxSamples, other.m_parallaxSamples + 2, m_parallaxSamples);
    std::copy(other.m_damageParams, other.m_damageParams + 3, m_damageParams);
    if (m_mesh)
        m_mesh->addRef();
}

MeshObjekt::~MeshObjekt() {
    if (m_mesh)
        m_mesh->release();
}

// Decides whether render sends the specular, shadow, emissive and reflection values, and whether
// it looks for a cube map.
bool MeshObjekt::isLitPass(int32_t kind) {
    return kind == kPassDiffuse || kind == kPassShadow || kind == kPassDeferred3;
}

bool MeshObjekt::isBumpPass(int32_t kind) { return isLitPass(kind) || kind == kPassSsoa; }

bool MeshObjekt::canInstance() { return instancingSwitch(); }

// Brings back the full amount from m_emissiveAmount, which switching off leaves alone. Objects
// without "SWITCH_EMISSIVE_OFF" glow the same whether their lights are on or off.
void MeshObjekt::switchLightsOn() {
    WorldObjekt::switchLightsOn();
    if (m_switchEmissiveOff)
        m_emissive = m_emissiveAmount;
}

void MeshObjekt::switchLightsOff() {
    WorldObjekt::switchLightsOff();
    if (m_switchEmissiveOff)
        m_emissive = 0.0f;
}

void MeshObjekt::onLightSwitchedByTime(bool on) {
    if (m_switchEmissiveOff)
        m_emissive = on ? m_emissiveAmount : 0.0f;
}

// Sets the parameters shared by the whole mesh first, then those of each subset, and draws. It
// neither begins nor ends an effect pass: the caller has to have one open, with m_lastPassKind
// telling its kind. Without mesh, effect, camera, buffers or device it returns before setting
// anything.
void MeshObjekt::render(Camera* camera) {
    ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    if (!m_mesh || !fx || !camera)
        return;
    IDirect3DVertexBuffer9* vertices = m_mesh->getVertexBuffer();
    IDirect3DIndexBuffer9* indices = m_mesh->getIndexBuffer();
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    if (!vertices || !indices || !device)
        return;
    const bool lit = isLitPass(m_lastPassKind);
    const bool bump = isBumpPass(m_lastPassKind);
    const bool instancing = canInstance();

    fx->SetMatrix("g_ViewInv", &camera->getInverseViewMatrix());
    fx->SetMatrix("g_View", &camera->getViewMatrix());
    if (lit) {
        fx->SetFloat("g_SpecExpon", m_specularPower);
        fx->SetFloat("g_Ks", m_specularAmount);
        fx->SetFloat("g_Shadow", m_shadow);
        fx->SetFloat("g_Emissive", m_emissive);
    }
    fx->SetValue("g_MaskColor", &m_maskColor, 16);
    setFarDistance(*fx, m_farDistEnabled, m_farDist);
    // An instanced draw takes the camera position from the first visible instance and uses it for
    // the whole group, since it is not set again in the instance loop below. The list must be
    // checked for being empty before front() is read.
    if (!instancing) {
        fx->SetValue("g_CameraPosWorld", &m_cameraPosition, 12);
    } else if (!m_visibleInstances.empty()) {
        if (auto* first = dynamic_cast<MeshObjekt*>(m_visibleInstances.front()))
            fx->SetValue("g_CameraPosWorld", &first->m_cameraPosition, 12);
    }
    // With the override, one texture and colour serve all subsets, so they are set once here and
    // the loop leaves them alone. The colour's red, green and blue stay zero and only the object's
    // alpha goes through.
    if (m_overrideDiffuse) {
        fx->SetBool("g_useDiffTextur", m_diffuseTexture != nullptr);
        fx->SetTexture("g_Textur", d3dOf(m_diffuseTexture));
        const D3DXVECTOR4 colour(0.0f, 0.0f, 0.0f, m_alpha);
        fx->SetVector("g_materialcolor", &colour);
    }
    // Used for the object's own bump texture and for those of the materials; the strength,
    // parallax and sample values come from the object either way. The size of 8 bytes covers the
    // two floats.
    auto setBumpValues = [&](Texture2D* texture) {
        fx->SetTexture("g_BumpTextur", d3dOf(texture));
        fx->SetFloat("g_Bump", m_bumpAmount);
        fx->SetValue("g_Parallax", m_parallaxAmount, 8);
        fx->SetInt("g_nMinSamples", m_parallaxSamples[0]);
        fx->SetInt("g_nMaxSamples", m_parallaxSamples[1]);
        fx->SetInt("g_nLODThreshold", m_parallaxLod);
    };
    // An own bump setting without a texture means flat: strength and parallax go to zero, and the
    // loop does not fall back on the materials' maps.
    if (bump && m_ownBump) {
        if (!m_bumpTexture) {
            const float none[2] = {0.0f, 0.0f};
            fx->SetFloat("g_Bump", 0.0f);
            fx->SetValue("g_Parallax", none, 8);
        } else {
            setBumpValues(m_bumpTexture);
        }
    }
    bool cubeMap = false;
    if (lit) {
        cubeMap = setMeshCubeMap(*fx, m_useStandardEnv, m_skyTexture);
        if (m_ownReflection) {
            fx->SetTexture("g_RefTextur", d3dOf(m_reflectionTexture));
            fx->SetBool("g_useRefTextur", m_reflectionTexture != nullptr);
            // The object's amount counts only when a cube map was set; otherwise the factor is 1.
            // The same rule returns in the loop for reflection textures that come from the
            // materials.
            fx->SetFloat("g_Kr", cubeMap ? m_reflectionAmount : 1.0f);
        }
    }
    // D3DX multiplies row vectors, so world comes first, then view, then projection. The inverse
    // of world is sent transposed, which keeps normals at right angles to the surface under uneven
    // scaling.
    auto setMatrices = [&](const D3DXMATRIX& world) {
        D3DXMATRIX worldView, inverse, wvp;
        fx->SetMatrix("g_World", &world);
        D3DXMatrixMultiply(&worldView, &world, &camera->getViewMatrix());
        fx->SetMatrix("g_WorldView", &worldView);
        D3DXMatrixInverse(&inverse, nullptr, &world);
        fx->SetMatrixTranspose("g_WorldTransposeInv", &inverse);
        D3DXMatrixMultiply(&wvp, &worldView, &camera->getProjectionMatrix());
        fx->SetMatrix("g_WorldViewProjection", &wvp);
    };
    // Instances set their own matrices just before each of their draws, so the group's are not
    // needed here.
    if (!instancing)
        setMatrices(m_worldMatrix);

    device->SetStreamSource(0, vertices, 0, m_mesh->getVertexStride());
    device->SetIndices(indices);
    for (uint32_t material : m_mesh->m_subsets) {
        const int32_t range = m_mesh->rangeOfMaterial(material);
        // A subset may name a material that has no face range or lies beyond the material list; it
        // is skipped before either table is indexed with it.
        if (range < 0 || material >= m_mesh->m_materials.size())
            continue;
        const MeshMaterial& m = m_mesh->m_materials[material];
        const D3DMATERIAL9& d = m.m_material;
        // The specular rule wins when both flags are set. With neither, the values set before the
        // loop stay valid for all subsets, because nothing in the loop changes them.
        if (lit && m_takeSpecularParams) {
            // The material's figures act as factors on the object's: a Power of 51 with a specular
            // power of 55 gives 51 / 255 * 55 = 11.
            fx->SetFloat("g_SpecExpon", d.Power / 255.0f * m_specularPower);
            fx->SetFloat("g_Ks", d.Specular.r * 100.0f / 255.0f * m_specularAmount);
            fx->SetFloat("g_Emissive", d.Emissive.g * m_emissive);
        } else if (lit && m_takeEmissiveParams) {
            // Here the emissive colour carries no colour but settings: green scales the specular
            // power, blue the specular amount, and red becomes the reflection factor further down.
            fx->SetFloat("g_SpecExpon", d.Emissive.g * m_specularPower);
            fx->SetFloat("g_Ks", d.Emissive.b * m_specularAmount);
            fx->SetFloat("g_Emissive", m_emissive);
        }
        if (!m_overrideDiffuse) {
            fx->SetBool("g_useDiffTextur", m.m_diffuseTexture != nullptr);
            fx->SetTexture("g_Textur", d3dOf(m.m_diffuseTexture));
            // A textured material passes only the object's alpha. An untextured one supplies its
            // own colour, and its alpha is multiplied in: 0.5 with an object alpha of 0.8 gives
            // 0.4.
            const D3DXVECTOR4 colour = m.m_diffuseTexture
                                           ? D3DXVECTOR4(0.0f, 0.0f, 0.0f, m_alpha)
                                           : D3DXVECTOR4(d.Diffuse.r, d.Diffuse.g, d.Diffuse.b, d.Diffuse.a * m_alpha);
            fx->SetVector("g_materialcolor", &colour);
        }
        if (bump && !m_ownBump) {
            if (!m.m_bumpTexture) {
                fx->SetTexture("g_BumpTextur", nullptr);
                fx->SetFloat("g_Bump", 0.0f);
            } else {
                setBumpValues(m.m_bumpTexture);
            }
        }
        if (lit && !m_ownReflection) {
            fx->SetBool("g_useRefTextur", m.m_reflectionTexture != nullptr);
            fx->SetTexture("g_RefTextur", d3dOf(m.m_reflectionTexture));
            fx->SetFloat("g_Kr", !cubeMap ? 1.0f : m_takeEmissiveParams ? d.Emissive.r : m_reflectionAmount);
        }
        IDirect3DVertexDeclaration9* declaration = m_mesh->getVertexDeclaration();
        const D3DXATTRIBUTERANGE& r = m_mesh->m_attributeTable[size_t(range)];
        if (!instancing) {
            drawMeshRange(*device, *fx, declaration, r);
            continue;
        }
        // Each visible instance costs one draw call per subset, but the textures and material
        // values above are set once for the whole group; only the matrices change from one to the
        // next.
        for (WorldObjekt* member : m_visibleInstances) {
            D3DPERF_BeginEvent(0xFFFFFFFF, member->getName().c_str());
            setMatrices(member->getWorldMatrix());
            drawMeshRange(*device, *fx, declaration, r);
            D3DPERF_EndEvent();
        }
    }
}

// Moves the ray into mesh space instead of moving the mesh, so the stored geometry can be tested
// as it is. A world matrix without an inverse, such as one with a zero scale, counts as a miss.
bool MeshObjekt::intersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const float& /*maxDistance*/,
                              float& distance) {
    ID3DXMesh* mesh = m_mesh ? m_mesh->getMesh() : nullptr;
    if (!mesh)
        return false;
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &m_worldMatrix))
        return false;
    D3DXVECTOR3 localOrigin, localDirection;
    D3DXVec3TransformCoord(&localOrigin, &origin, &inverse);
    // The direction takes rotation and scale but no translation. It is not normalised again, so a
    // point at origin + t * direction has the same t in world and mesh space.
    D3DXVec3TransformNormal(&localDirection, &direction, &inverse);
    BOOL hit = FALSE;
    float found = 0.0f;
    if (FAILED(D3DXIntersect(mesh, &localOrigin, &localDirection, &hit, nullptr, nullptr, nullptr, &found, nullptr,
                             nullptr)))
        return false;
    // Written whenever the test itself succeeded, also on a miss, so the caller must look at the
    // result before using the distance.
    distance = found;
    return hit != FALSE;
}

// Works from the current world matrix, so it has to run again after the object moves. Without a
// mesh the previous box stays.
void MeshObjekt::calcBoundingBox() {
    if (m_mesh)
        m_boundingBox = placedMeshBox(m_mesh->m_boundingBox, m_worldMatrix);
}

void MeshObjekt::calcBoundingSphere() {
    if (m_mesh)
        m_boundingSphere = placedMeshSphere(m_mesh->m_boundingSphere, m_worldMatrix, m_scale);
}

void MeshObjekt::save(XMLNode& node) {
    WorldObjekt::save(node);
    writeType(node, L"MESH");
    XMLNode* data = node.addChild(new XMLNode(L"MESH_DATA"));
    if (m_mesh)
        data->addAttribute(new XMLAttribute(L"NAME", m_mesh->getName()));
    data->addAttribute(new XMLAttribute(L"REFLECTION_AMOUNT", m_reflectionAmount));
    data->addAttribute(new XMLAttribute(L"BUMP_AMOUNT", m_bumpAmount));
    data->addAttribute(new XMLAttribute(L"PARALLAX_LOD", m_parallaxLod));
    data->addAttribute(new XMLAttribute(L"SPECULAR_AMOUNT", m_specularAmount));
    data->addAttribute(new XMLAttribute(L"SPECULAR_POWER", m_specularPower));
    // The amount as read is saved, not the working value; an object saved while its lights are off
    // would otherwise come back with an emissive of zero.
    data->addAttribute(new XMLAttribute(L"EMISSIVE_AMOUNT", m_emissiveAmount));
    data->addAttribute(new XMLAttribute(L"SWITCH_EMISSIVE_OFF", m_switchEmissiveOff));
    data->addAttribute(new XMLAttribute(L"OVERRIDE_DIFFUSE", m_overrideDiffuse));
    data->addAttribute(new XMLAttribute(L"SHADOW_RECEIVE", 1.0f - m_shadow));
    data->addAttribute(new XMLAttribute(L"TAKE_EMISSIVE_PARAMS", m_takeEmissiveParams));
    data->addAttribute(new XMLAttribute(L"TAKE_SPECULAR_PARAMS", m_takeSpecularParams));
    data->addAttribute(new XMLAttribute(L"PARALLAX_AMOUNT", valuesText(m_parallaxAmount, 2)));
    data->addAttribute(new XMLAttribute(L"PARALLAX_SAMPLES", valuesText(m_parallaxSamples, 2)));
    XMLNode& textures = texturesNode(node);
    writeMeshTexture(textures, L"TEX_REFLECTION", m_reflectionTexture);
    writeMeshTexture(textures, L"TEX_BUMP", m_bumpTexture);
    writeMeshTexture(textures, L"TEX_DIFFUSE", m_diffuseTexture);
}

} // namespace Ostrel
