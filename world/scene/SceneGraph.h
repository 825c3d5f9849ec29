#pragma once
// The world objects that take part in rendering, in a tree of octree nodes
// (only the root is ever built), the render lists the passes draw, the sun
// light and the "SG_" console commands. The scene graph owns no object: it
// follows their transform and destruction signals.

#include "core/BoundingVolumes.h"
#include "core/ConsoleCommand.h"
#include "render3d/SceneInterfaces.h"
#include "world/scene/SunLightSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class Camera;
class NamedObject;
class ObjektManager;
class WorldObjekt;

class OctreeNode {
public:
    explicit OctreeNode(OctreeNode* parent = nullptr, const BoundingBox& box = BoundingBox());
    ~OctreeNode();
    OctreeNode(const OctreeNode&) = delete;
    OctreeNode& operator=(const OctreeNode&) = delete;

    bool insert(WorldObjekt* objekt);
    bool remove(WorldObjekt* objekt);
    // The same search without touching the object, which is being destroyed.
    bool removeDeleted(NamedObject* objekt);
    void collapse();
    void collectVisible(std::vector<WorldObjekt*>& out, Camera& camera, bool test);
    void collectAll(std::vector<WorldObjekt*>& out) const;
    // Drops every list and count without touching any object.
    void forgetAll();

    const BoundingBox& getBox() const { return m_box; }
    const std::vector<WorldObjekt*>& getObjects() const { return m_objects; }
    int32_t getObjectCount() const { return m_objectCount; }
    int32_t getDescendantCount() const { return m_descendantCount; }
    bool hasChildren() const { return m_hasChildren; }
    OctreeNode* getChild(int index) const { return m_children[index]; }
    OctreeNode* getParent() const { return m_parent; }

private:
    void addToAncestors(int32_t delta);

    BoundingBox m_box;
    int32_t m_descendThreshold = 1;
    int32_t m_descendantCount = 0;
    int32_t m_objectCount = 0;
    bool m_hasChildren = false;
    OctreeNode* m_children[8] = {};
    OctreeNode* m_parent = nullptr;
    std::vector<WorldObjekt*> m_objects;
};

class WorldSceneGraph : public SceneGraph, public ConsoleCommandReceiver {
public:
    WorldSceneGraph();
    ~WorldSceneGraph() override;

    // The registry "SG_addObject" looks names up in.
    void setObjektManager(ObjektManager* manager) { m_objektManager = manager; }

    void addObject(WorldObjekt* objekt, bool connectSignals);
    void removeObject(WorldObjekt* objekt, bool disconnectSignals);
    void onObjektDeleted(NamedObject* objekt);
    void onObjektMoved(WorldObjekt& objekt);
    void getVisibleObjects(Camera& camera, std::vector<WorldObjekt*>& out);

    // The pipeline's view.
    void getRenderList(Camera* camera, std::vector<BaseObjekt*>& list, const std::vector<std::wstring>* passNames,
                       const bool& sort) override;
    void getVisibleObjects(Camera* camera, std::vector<BaseObjekt*>& list) override;
    void calcCameraParams(Camera* camera, std::vector<BaseObjekt*>& list,
                          const D3DXVECTOR3* referencePoint) override;
    void createInstanceList(std::vector<BaseObjekt*>& list) override;
    void sort(std::vector<BaseObjekt*>& list) override;
    void setLightParams(std::vector<BaseObjekt*>& list) override;
    SunLightSystem* getSunLightSystem() override { return &m_sunLightSystem; }
    WorldSunLight& getSunLight() { return m_sunLightSystem; }
    static bool compareRenderOrder(BaseObjekt* a, BaseObjekt* b);
    // Debug drawing of the nodes through the object manager's boxes.
    void drawOctree(Camera& camera);

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;
    void completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) override;

    OctreeNode& getRoot() { return m_root; }
    int32_t getInstanceFrame() const { return m_instanceFrame; }
    int32_t getLightChangeCount() const { return m_lightChangeCount; }

    // The sun's time of day in hours since midnight (0 up to 24): the time
    // the objects' lights compare their "LIGHT_ON" and "LIGHT_OFF" with.
    double getTimeOfDay() const { return m_sunLightSystem.getDayFraction() * 24.0; }
    // Hands the time of day to every object of the graph, which switches each
    // of its lights by its window. Runs whenever the sun's time changes.
    void updateLightsByTime();

private:
    void onSunChanged();
    void drawNode(OctreeNode& node, Camera& camera, bool test);
    static std::wstring listing(const std::vector<WorldObjekt*>& objects);

    OctreeNode m_root;
    WorldSunLight m_sunLightSystem;
    int32_t m_instanceFrame = 0;
    int32_t m_lightChangeCount = 0;
    ObjektManager* m_objektManager = nullptr;
};

} // namespace Ostrel
