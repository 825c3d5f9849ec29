#pragma once
// An animated mesh, "TYPE" "ANI_MESH": a frame hierarchy with keyframe
// animation and optional skinning, taken by name from the animated meshes of
// the device interface's pool and shared by every object that names it. Each
// object plays its own copy of the resource's animation controller: it
// advances it by the game clock's frame time on update, reports each track
// that passed the end of its animation set, and poses the shared hierarchy
// afresh before it draws every mesh container of every frame.

#include "core/Sigslot.h"
#include "platform/d3dx9/D3DXAnimation.h"
#include "world/OstrelObjekt/BaseObjekt.h"

#include <map>

class ID3DXEffect;

namespace Ostrel {

class AnimatedMeshResource;
class Texture2D;
struct MeshContainer;
struct MeshFrame;

class AnimatedMeshObjekt : public WorldObjekt {
public:
    // Tracks the update looks at for passed loops.
    static constexpr UINT kWatchedTracks = 10;
    // The longest step the animation takes in one update, in seconds.
    static constexpr double kMaxStep = 2.0;

    AnimatedMeshObjekt(XMLNode& node, ObjektManager* manager);
    // Starts from the resource's animation state, not from the source's.
    AnimatedMeshObjekt(const AnimatedMeshObjekt& source);
    ~AnimatedMeshObjekt() override;
    AnimatedMeshObjekt& operator=(const AnimatedMeshObjekt&) = delete;

    WorldObjekt* clone() override { return new AnimatedMeshObjekt(*this); }
    // The common part, then "TYPE" "ANI_MESH", "ANIMESH_DATA" with the
    // resource's name and the material amounts, and the object's own
    // reflection and bump maps in "TEXTURES": everything the reader takes.
    void save(XMLNode& node) override;
    void update(Camera& camera, const double& timeStep) override;
    void render(Camera* camera) override;
    void calcBoundingBox() override;
    void calcBoundingSphere() override;

    void drawFrame(Camera& camera, MeshFrame* frame);
    void drawMeshContainer(Camera& camera, MeshContainer* container, MeshFrame* frame);

    AnimatedMeshResource* getResource() const { return m_resource; }
    ID3DXAnimationController* getAnimationController() const { return m_animController; }
    float getBumpAmount() const { return m_bumpAmount; }
    float getReflectionAmount() const { return m_reflectionAmount; }
    float getSpecularAmount() const { return m_specularAmount; }
    float getSpecularPower() const { return m_specularPower; }
    float getShadow() const { return m_shadow; }
    Texture2D* getBumpTexture() const { return m_bumpTexture; }
    Texture2D* getReflectionTexture() const { return m_reflectionTexture; }
    bool hasOwnBump() const { return m_ownBump; }
    bool hasOwnReflection() const { return m_ownReflection; }

    // The object, the track number and the track's animation set.
    sigslot::signal3<AnimatedMeshObjekt&, const int&, ID3DXAnimationSet*&> sigAnimationLoop;

private:
    void cloneController();
    void setMaterial(ID3DXEffect& fx, MeshContainer& container, DWORD material);

    // One reference, so that clearing the pool leaves no object with a
    // resource that is gone.
    AnimatedMeshResource* m_resource = nullptr;
    ID3DXAnimationController* m_animController = nullptr;
    float m_bumpAmount = 0.0f;
    Texture2D* m_bumpTexture = nullptr;
    float m_reflectionAmount = 0.0f;
    Texture2D* m_reflectionTexture = nullptr;
    float m_specularAmount = 0.0f;
    float m_specularPower = 55.0f;
    float m_shadow = 0.0f;
    bool m_ownBump = false;
    bool m_ownReflection = false;
};

} // namespace Ostrel
