// The render lists the passes draw: collected, filtered, placed for the
// camera, grouped under instance sources, sorted and lit.

#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/scene/SceneGraph.h"

#include <algorithm>
#include <functional>

namespace Ostrel {

namespace {

// Every object in a scene graph's lists is a world object.
WorldObjekt* world(BaseObjekt* o) { return static_cast<WorldObjekt*>(o); }

} // namespace

// Found objects are appended, so what the caller already had in the list stays. The pass filter
// looks only at the new part, but sorting covers the whole list. With 5 objects present, 4 found
// and 1 refused, 8 remain and the first 5 were never tested.
void WorldSceneGraph::getRenderList(Camera* camera, std::vector<BaseObjekt*>& list,
                                    const std::vector<std::wstring>* passNames, const bool& sortList) {
    const size_t start = list.size();
    if (camera) {
        std::vector<WorldObjekt*> found;
        m_root.collectVisible(found, *camera, true);
        list.insert(list.end(), found.begin(), found.end());
    }
    if (passNames) {
        // One compaction keeps the order that erasing one by one would, without its cost.
        auto refused = [&](BaseObjekt* o) { return !o->isInRenderPass(passNames); };
        list.erase(std::remove_if(list.begin() + static_cast<std::ptrdiff_t>(start), list.end(), refused), list.end());
    }
    if (sortList)
        sort(list);
}

void WorldSceneGraph::calcCameraParams(Camera* camera, std::vector<BaseObjekt*>& list,
                                       const D3DXVECTOR3* referencePoint) {
    if (!camera)
        return;
    for (BaseObjekt* o : list)
        world(o)->calcCameraParams(*camera, referencePoint);
}

// Replaces objects that share an instance source by that source, which collects them as its
// visible instances. If A1 and A2 have the source S, the list A1, B, A2 becomes S, B. Objects
// without a source, or whose source refuses instancing, stay in their order behind the sources.
void WorldSceneGraph::createInstanceList(std::vector<BaseObjekt*>& list) {
    std::vector<BaseObjekt*> sources;
    bool changed = false;
    // Kept objects are compacted in place: erasing one by one would cost a
    // move of the rest of the list per instance.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        WorldObjekt* o = world(list[i]);
        WorldObjekt* s = o->getInstanceSource();
        if (s && s->canInstance()) {
            // The stamp tells whether this call has met the source before. Only the first meeting
            // lists it and clears the instances of an earlier call; clearing again would lose
            // those just added.
            if (s->m_instanceStamp != m_instanceFrame) {
                s->m_instanceStamp = m_instanceFrame;
                sources.push_back(s);
                s->clearVisibleInstances();
            }
            s->addVisibleInstance(o);
            changed = true;
        } else {
            // The write position never passes the read position, so no unread entry is
            // overwritten.
            list[kept++] = list[i];
        }
    }
    list.resize(kept);
    if (changed)
        list.insert(list.begin(), sources.begin(), sources.end());
    // A new number per call makes the stamps just given out of date, so the next pass gathers its
    // instances afresh.
    ++m_instanceFrame;
}

// Objects with a priority come first, then opaque ones, then transparent ones. Priorities compare
// as unsigned, so a negative one follows all positive ones but still precedes 0: the order is 1,
// 5, -1, 0.
bool WorldSceneGraph::compareRenderOrder(BaseObjekt* a, BaseObjekt* b) {
    const int32_t pa = world(a)->getPriority(), pb = world(b)->getPriority();
    if (pa != 0) {
        if (pb != 0)
            return static_cast<uint32_t>(pa) < static_cast<uint32_t>(pb);
        return true;
    }
    if (pb != 0)
        return false;
    const bool ta = a->isTransparent(), tb = b->isTransparent();
    if (ta != tb)
        return !ta;
    // Farther objects are drawn first, since blending needs what lies behind to be there already.
    if (ta)
        return world(a)->getCameraDistance() > world(b)->getCameraDistance();
    // Opaque objects are ordered by effect so that those sharing one lie side by side. std::less
    // orders unrelated pointers reliably, which a plain comparison does not promise.
    return std::less<const void*>()(a->getEffect(), b->getEffect());
}

namespace {

// The values compareRenderOrder reads, taken once per object.
struct RenderOrderKey {
    // Stored unsigned to keep the order of negative values: -1 becomes 4294967295.
    uint32_t priority;
    bool transparent;
    double distance;
    const void* effect;
    BaseObjekt* objekt;
};

// Must give the same order as compareRenderOrder, so a change to one belongs in the other. It must
// also remain a strict ordering, with equal keys giving false both ways, or std::sort has
// undefined behaviour.
bool keyBefore(const RenderOrderKey& a, const RenderOrderKey& b) {
    if (a.priority != 0)
        return b.priority == 0 || a.priority < b.priority;
    if (b.priority != 0)
        return false;
    if (a.transparent != b.transparent)
        return !a.transparent;
    if (a.transparent)
        return a.distance > b.distance;
    return std::less<const void*>()(a.effect, b.effect);
}

} // namespace

// Reading the keys once spares the repeated calls during the comparisons. The sort is not stable,
// so objects with equal keys may change places.
void WorldSceneGraph::sort(std::vector<BaseObjekt*>& list) {
    std::vector<RenderOrderKey> keys;
    keys.reserve(list.size());
    for (BaseObjekt* o : list)
        keys.push_back(RenderOrderKey{static_cast<uint32_t>(world(o)->getPriority()), o->isTransparent(),
                                      world(o)->getCameraDistance(), o->getEffect(), o});
    std::sort(keys.begin(), keys.end(), keyBefore);
    for (size_t i = 0; i < keys.size(); ++i)
        list[i] = keys[i].objekt;
}

void WorldSceneGraph::setLightParams(std::vector<BaseObjekt*>& list) {
    const D3DXVECTOR3 direction = m_sunLightSystem.getLightDirection();
    const D3DXCOLOR diffuse = m_sunLightSystem.getDiffuseColor();
    const D3DXCOLOR ambient = m_sunLightSystem.getAmbientColor();
    // The three maps are shared by all world objects and are set on each call, even when no object
    // needs new light values. Without an environment map the sky map takes its place.
    WorldObjekt::setSkyMap(m_sunLightSystem.getSkyMap());
    WorldObjekt::setBackgroundMap(m_sunLightSystem.getBackgroundMap());
    WorldObjekt::setEnvironmentMap(m_sunLightSystem.getEnvironmentMap() ? m_sunLightSystem.getEnvironmentMap()
                                                                        : m_sunLightSystem.getSkyMap());
    // Every object takes the light once per change of the sun: effects need
    // not share the sun's values, and an object without an effect yet keeps
    // them for the effect a pass chooses for it.
    for (BaseObjekt* o : list) {
        WorldObjekt* w = world(o);
        // An object whose stamp equals the change count already has the current light, so it is
        // skipped even if it turns up in several lists.
        if (w->m_lightStamp == m_lightChangeCount)
            continue;
        w->m_lightStamp = m_lightChangeCount;
        w->setLightParams(direction, diffuse, ambient);
    }
}

// A node in state 1 has its children tested in turn; any other visible state passes them on
// untested. Tested nodes are drawn only if they hold objects themselves, untested ones in any case
// and in another colour.
void WorldSceneGraph::drawNode(OctreeNode& node, Camera& camera, bool test) {
    uint32_t state = 1;
    if (test) {
        state = camera.isBoxVisible(node.getBox());
        if (state == 0)
            return;
    }
    // A subtree without descendants is not entered, which saves walking empty branches.
    if (node.hasChildren() && node.getDescendantCount() >= 1)
        for (int i = 0; i < 8; ++i)
            if (OctreeNode* child = node.getChild(i))
                drawNode(*child, camera, test && state == 1);
    if (!m_objektManager)
        return;
    if (!test)
        m_objektManager->drawBox(node.getBox(), 0xFF00FF00u, true);
    else if (node.getObjectCount() > 0)
        m_objektManager->drawBox(node.getBox(), 0xFFFF0000u, false);
}

// The root is handled apart from drawNode: it is always tested, and its own box is drawn only when
// it holds objects directly.
void WorldSceneGraph::drawOctree(Camera& camera) {
    const uint32_t state = camera.isBoxVisible(m_root.getBox());
    if (state == 0)
        return;
    if (m_root.hasChildren() && m_root.getDescendantCount() >= 1)
        for (int i = 0; i < 8; ++i)
            if (OctreeNode* child = m_root.getChild(i))
                drawNode(*child, camera, state == 1);
    if (m_root.getObjectCount() > 0 && m_objektManager)
        m_objektManager->drawBox(m_root.getBox(), 0xFFFF0000u, false);
}

} // namespace Ostrel
