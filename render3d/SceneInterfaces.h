#pragma once
// What the render pipeline asks of the 3D world: the scene graph, its world
// objects and its sun light. The world implements these; the pipeline holds
// only pointers and never owns a scene graph.

#include "core/BoundingVolumes.h"
#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

#include <string>
#include <vector>

namespace Ostrel {

class AttachPoint;
class Camera;
class Effect;

class BaseObjekt : public NamedObject {
public:
    BaseObjekt() = default;
    explicit BaseObjekt(const std::wstring& name) : NamedObject(name) {}
    ~BaseObjekt() override = default;

    // Flagged drawable, or holding at least one instance.
    virtual bool isDrawable() = 0;
    // TRANSPARENT set, ALPHA below 1 or FAR_DIST set.
    virtual bool isTransparent() = 0;
    // Whether the object takes part in a pass of one of these names.
    virtual bool isInRenderPass(const std::vector<std::wstring>* passNames) = 0;
    // Selects the object's technique for a pass kind and quality.
    virtual void getTechnique(const int32_t& passKind, const int32_t& quality) = 0;
    // The effect of the selected technique, or null.
    virtual Effect* getEffect() = 0;
    virtual void render(Camera* camera) = 0;
    virtual const D3DXMATRIX& getWorldMatrix() = 0;
    virtual const D3DXVECTOR3& getPosition() = 0;
    virtual const BoundingBox& getBoundingBox() = 0;
    virtual uint32_t getCameraAttachPointCount() = 0;
    // Null when out of range.
    virtual AttachPoint* getCameraAttachPoint(const uint32_t& index) = 0;

    // The geometry the objects' draw code bound last, shared by every object;
    // a pass forgets it before it draws.
    static const void* s_lastBoundGeometry;
};

// What a water surface of the world adds to its world object: the plane that
// mirrors the scene above it and the plane below which the scene shows
// through it (both in world space). The passes find it beside BaseObjekt.
class WaterObjekt {
public:
    virtual ~WaterObjekt() = default;
    virtual D3DXPLANE getReflectionPlane() = 0;
    virtual D3DXPLANE getRefractionPlane() = 0;
    virtual float getMaxRefractDepth() = 0;
};

// A water object that is only a mirror (the water part is shared, so a
// mirror that is also a world's water object has one).
class ReflektionObjekt : public virtual WaterObjekt {};

class SunLightSystem {
public:
    virtual ~SunLightSystem() = default;
    virtual const D3DXVECTOR3& getLightDirection() = 0;
    // The current day phase's value blended towards the next one.
    virtual float lerpDayPhase(const float values[4], const bool& secondProgress) = 0;
    virtual D3DXVECTOR4 lerpDayPhaseVector(const D3DXVECTOR4 values[4], const bool& secondProgress) = 0;
};

class SceneGraph {
public:
    virtual ~SceneGraph() = default;
    // The objects inside the camera's frustum; with pass names only those
    // that take part in one of them; sorted when asked.
    virtual void getRenderList(Camera* camera, std::vector<BaseObjekt*>& list,
                               const std::vector<std::wstring>* passNames, const bool& sort) = 0;
    virtual void getVisibleObjects(Camera* camera, std::vector<BaseObjekt*>& list) = 0;
    virtual void calcCameraParams(Camera* camera, std::vector<BaseObjekt*>& list,
                                  const D3DXVECTOR3* referencePoint) = 0;
    // Instanced objects move into their source's list; the sources take their place.
    virtual void createInstanceList(std::vector<BaseObjekt*>& list) = 0;
    // By transparency, effect and distance.
    virtual void sort(std::vector<BaseObjekt*>& list) = 0;
    virtual void setLightParams(std::vector<BaseObjekt*>& list) = 0;
    virtual SunLightSystem* getSunLightSystem() = 0;
};

// The point at relative coordinates 0..1 per axis inside the box.
void lerpBoundingBox(const BoundingBox& box, D3DXVECTOR3& out, const D3DXVECTOR3& relative);

// A quality value as a table index: 0, 1, 2 and 4 stay, any other gives 3.
uint32_t toQualityIndex(const uint32_t& quality);

} // namespace Ostrel
