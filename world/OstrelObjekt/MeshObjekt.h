#pragma once
// A static mesh, "TYPE" "MESH" (also "IMESH" and any type no other class
// claims): a shared mesh of the device interface's pool, drawn with the
// object's transform and material settings (bump and parallax, specular,
// emissive, reflection, shadow receiving, a diffuse override). The object
// loads no geometry: a mesh name the pool does not hold leaves it without one,
// and it then draws nothing.

#include "platform/d3dx9/D3DXMesh.h"
#include "world/OstrelObjekt/BaseObjekt.h"

#include <cstdint>
#include <string>

class ID3DXEffect;

namespace Ostrel {

class MeshResource;
class Texture2D;
class TextureCube;

// What the mesh kinds share: the static mesh, the water, ice, mirror and sky
// objects drawn on it, and the animated mesh.
//
// A 2D texture of the device interface's texture manager by name; null when
// it holds none.
Texture2D* managedTexture2D(const std::wstring& name);
// A texture key of "TEXTURES": the texture (null when not found) and its
// flag, which is set whenever the key is there.
void readMeshTexture(const XMLNode* textures, const wchar_t* key, Texture2D*& texture, bool& given);
// Writes a texture key with the texture's name, only when there is a texture.
void writeMeshTexture(XMLNode& textures, const wchar_t* key, const Texture2D* texture);
// A float key of an entry's data child; the fallback without it.
float meshKeyFloat(const XMLNode& data, const wchar_t* key, float fallback);
// "g_fardist": the four distances, or (0, 0, FLT_MAX, FLT_MAX) when switched off.
void setFarDistance(ID3DXEffect& fx, bool enabled, const FarDistance& distance);
// "g_CubeMap": the shared environment map (none without one) for an object
// that uses the standard one, else its own sky map when it has one (left
// alone when not). True when a map was set.
bool setMeshCubeMap(ID3DXEffect& fx, bool useStandardEnv, TextureCube* sky);
// The box around a local box's eight corners placed by a world matrix.
BoundingBox placedMeshBox(const BoundingBox& local, const D3DXMATRIX& world);
// A local sphere placed by a world matrix: the centre turns, scales and moves
// with the object, the radius grows with its largest scale.
BoundingSphere placedMeshSphere(const BoundingSphere& local, const D3DXMATRIX& world, const D3DXVECTOR3& scale);
// Sets the vertex declaration when another one was set last, commits the
// effect's changes and draws one range of an indexed triangle list.
void drawMeshRange(IDirect3DDevice9& device, ID3DXEffect& fx, IDirect3DVertexDeclaration9* declaration,
                   const D3DXATTRIBUTERANGE& range);

class MeshObjekt : public WorldObjekt {
public:
    MeshObjekt(XMLNode& node, ObjektManager* manager);
    MeshObjekt(const MeshObjekt& other);
    ~MeshObjekt() override;
    MeshObjekt& operator=(const MeshObjekt&) = delete;

    void save(XMLNode& node) override;
    WorldObjekt* clone() override { return new MeshObjekt(*this); }
    void render(Camera* camera) override;
    bool canInstance() override;
    void switchLightsOn() override;
    void switchLightsOff() override;
    bool intersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const float& maxDistance,
                      float& distance) override;
    void calcBoundingBox() override;
    void calcBoundingSphere() override;

    MeshResource* getMesh() const { return m_mesh; }
    float getSpecularPower() const { return m_specularPower; }
    float getSpecularAmount() const { return m_specularAmount; }
    float getBumpAmount() const { return m_bumpAmount; }
    Texture2D* getBumpTexture() const { return m_bumpTexture; }
    float getEmissive() const { return m_emissive; }
    float getEmissiveAmount() const { return m_emissiveAmount; }
    float getShadow() const { return m_shadow; }
    bool getOverrideDiffuse() const { return m_overrideDiffuse; }
    bool getOwnBump() const { return m_ownBump; }
    bool getOwnReflection() const { return m_ownReflection; }
    const float* getParallaxAmount() const { return m_parallaxAmount; }
    const int32_t* getParallaxSamples() const { return m_parallaxSamples; }
    const float* getDamageParams() const { return m_damageParams; }

protected:
    // The kinds of pass that light the object, and those that draw its bumps.
    static bool isLitPass(int32_t kind);
    static bool isBumpPass(int32_t kind);
    // The emissive factor follows each light the time of day switches.
    void onLightSwitchedByTime(bool on) override;

    MeshResource* m_mesh = nullptr;
    float m_bumpAmount = 0.0f;
    float m_parallaxAmount[2] = {0.0f, 0.0f};
    int32_t m_parallaxSamples[2] = {5, 50};
    int32_t m_parallaxLod = 1;
    Texture2D* m_bumpTexture = nullptr;
    float m_reflectionAmount = 0.0f;
    Texture2D* m_reflectionTexture = nullptr;
    float m_specularAmount = 0.0f;
    float m_specularPower = 55.0f;
    float m_emissive = 0.0f;
    float m_emissiveAmount = 0.0f;
    float m_shadow = 0.0f;
    Texture2D* m_diffuseTexture = nullptr;
    bool m_overrideDiffuse = false;
    bool m_ownBump = false;
    bool m_ownReflection = false;
    bool m_takeEmissiveParams = false;
    bool m_takeSpecularParams = false;
    bool m_switchEmissiveOff = false;
    float m_damageParams[3] = {1.0f, 0.5f, 0.5f};
};

} // namespace Ostrel
