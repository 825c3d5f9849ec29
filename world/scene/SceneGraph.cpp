// Membership, the octree nodes and the "SG_" commands of the scene graph.

#include "world/scene/SceneGraph.h"

#include "render3d/camera/Camera.h"
#include "render3d/camera/CameraManager.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"

#include <algorithm>
#include <sstream>

namespace Ostrel {

// A node without a parent is the root, and insert, collapse and collectVisible treat it
// differently for that reason. The counts start at zero and must keep matching the lists:
// m_objectCount follows m_objects, while m_descendantCount counts the objects in the nodes below.
OctreeNode::OctreeNode(OctreeNode* parent, const BoundingBox& box) : m_box(box), m_parent(parent) {}

OctreeNode::~OctreeNode() {
    collapse();
}

// Starts at the parent, because a node's own objects are counted in m_objectCount and not among
// its descendants.
void OctreeNode::addToAncestors(int32_t delta) {
    for (OctreeNode* n = m_parent; n; n = n->m_parent)
        n->m_descendantCount += delta;
}

// Returns false only when a node below the root does not contain the object's box, so the caller
// can try the next child. The root has no parent and accepts any object, inside its box or not.
// Objects that move with the camera skip the box test and stay at the node they are given to.
bool OctreeNode::insert(WorldObjekt* objekt) {
    const bool withCamera = objekt->getMoveWithCamera() != 0;
    if (m_parent && !withCamera && !m_box.contains(objekt->getBoundingBox()))
        return false;
    // With a threshold of 1 the first object stays here and later ones are offered to the children
    // first. An object that no child accepts falls through and is stored in this node.
    if (m_hasChildren && m_objectCount >= m_descendThreshold && !withCamera) {
        for (OctreeNode* child : m_children)
            if (child && child->insert(objekt))
                return true;
    }
    m_objects.push_back(objekt);
    objekt->setOctreeNode(this);
    ++m_objectCount;
    addToAncestors(1);
    return true;
}

// Searches this node first and then the subtree, and clears the object's node pointer when it is
// found. That cleared pointer is what lets addObject accept the object again. A miss returns false
// and changes nothing.
bool OctreeNode::remove(WorldObjekt* objekt) {
    // The test runs before the decrement, so the unsigned index ends cleanly at 0 and an empty
    // list is skipped.
    for (size_t i = m_objects.size(); i-- > 0;) {
        if (m_objects[i] == objekt) {
            m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(i));
            objekt->setOctreeNode(nullptr);
            --m_objectCount;
            addToAncestors(-1);
            return true;
        }
    }
    if (m_hasChildren && m_descendantCount >= 1) {
        for (OctreeNode* child : m_children)
            if (child && child->remove(objekt))
                return true;
    }
    return false;
}

bool OctreeNode::removeDeleted(NamedObject* objekt) {
    for (size_t i = m_objects.size(); i-- > 0;) {
        // The list pointer is converted to the base type first, since both sides must be the same
        // type of address to be compared. The node pointer of the object is not reset, unlike in
        // remove.
        if (static_cast<NamedObject*>(m_objects[i]) == objekt) {
            m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(i));
            --m_objectCount;
            addToAncestors(-1);
            return true;
        }
    }
    if (m_hasChildren && m_descendantCount >= 1) {
        for (OctreeNode* child : m_children)
            if (child && child->removeDeleted(objekt))
                return true;
    }
    return false;
}

// Dissolves the subtree and hands this node's objects to the parent, or leaves them without a node
// at the root. Also runs from the destructor, so deleting a child moves its objects up one level.
void OctreeNode::collapse() {
    // Cleared before the children are deleted: their destructors insert into this node, and insert
    // would otherwise pass the objects down to children that are going away.
    m_hasChildren = false;
    for (OctreeNode*& child : m_children) {
        delete child;
        child = nullptr;
    }
    // Runs after the children are gone, so the list also holds what they have just handed up.
    for (size_t i = m_objects.size(); i-- > 0;) {
        WorldObjekt* o = m_objects[i];
        if (m_parent) {
            m_parent->insert(o);
            // The object left the subtree below the parent.
            for (OctreeNode* n = m_parent; n; n = n->m_parent)
                n->m_descendantCount -= 1;
        } else {
            o->setOctreeNode(nullptr);
        }
    }
    m_objects.clear();
    m_objectCount = m_descendantCount = 0;
}

void OctreeNode::forgetAll() {
    for (OctreeNode* child : m_children)
        if (child)
            child->forgetAll();
    m_objects.clear();
    m_objectCount = m_descendantCount = 0;
}

// Appends to out without clearing it. A visibility state of 0 means hidden, 1 means the contents
// must be tested one by one, and any other value accepts the whole subtree without further tests.
void OctreeNode::collectVisible(std::vector<WorldObjekt*>& out, Camera& camera, bool test) {
    uint32_t state = 1;
    if (test) {
        state = camera.isBoxVisible(m_box);
        if (state == 0) {
            // A hidden node drops its whole subtree, except at the root: insert lets the root hold
            // objects outside its box, so the box says nothing about them and they are handed out
            // untested.
            if (m_parent)
                return;
            out.insert(out.end(), m_objects.begin(), m_objects.end());
            return;
        }
    }
    if (m_hasChildren && m_descendantCount >= 1) {
        for (OctreeNode* child : m_children)
            if (child && child->m_objectCount + child->m_descendantCount != 0)
                child->collectVisible(out, camera, test && state == 1);
    }
    if (test && state == 1) {
        for (size_t i = m_objects.size(); i-- > 0;) {
            WorldObjekt* o = m_objects[i];
            // Objects that move with the camera were placed without a box test, so they are not
            // culled by their box either.
            if (o->getMoveWithCamera() != 0 || camera.isBoxVisible(o->getBoundingBox()) != 0)
                out.push_back(o);
        }
    } else {
        out.insert(out.end(), m_objects.begin(), m_objects.end());
    }
}

void OctreeNode::collectAll(std::vector<WorldObjekt*>& out) const {
    out.insert(out.end(), m_objects.begin(), m_objects.end());
    if (m_hasChildren && m_descendantCount >= 1)
        for (OctreeNode* child : m_children)
            if (child)
                child->collectAll(out);
}

WorldSceneGraph::WorldSceneGraph() {
    registerCommand(new ConsoleCommand(L"SG_getVisibleObjectNames", 1,
                                       L"SG_getVisibleObjectNames Cameraname/NULL; gibt eine Liste der sichtbaren "
                                       L"Objekten aus"));
    registerCommand(new ConsoleCommand(L"SG_addObject", 1, L"SG_addObject Objektname; fügt das Objekt dem Rendering hinzu"));
    registerCommand(
        new ConsoleCommand(L"SG_removeObject", 1, L"SG_removeObject Objektname; entfernt das Objekt vom Rendering"));
    registerCommand(
        new ConsoleCommand(L"SG_getAllObjectNames", 0, L"SG_getAllObjectNames; gibt alle sichtbaren Objektenamen aus"));
    // The sun has already run its first update in its own constructor, so that signal is not
    // received here and m_lightChangeCount starts at 0.
    m_sunLightSystem.sigChanged.connect(this, &WorldSceneGraph::onSunChanged);
}

void WorldSceneGraph::onSunChanged() {
    ++m_lightChangeCount;
    updateLightsByTime();
}

void WorldSceneGraph::updateLightsByTime() {
    // A copy: the objects' answers must not change the list being walked.
    std::vector<WorldObjekt*> members;
    m_root.collectAll(members);
    // In hours, so a day fraction of 0.75 gives 18.0.
    const double time = getTimeOfDay();
    for (WorldObjekt* o : members)
        o->updateLightsByTime(time);
}

WorldSceneGraph::~WorldSceneGraph() {
    // The members are left alone: they may already be gone.
    std::vector<WorldObjekt*> members;
    m_root.collectAll(members);
    for (WorldObjekt* o : members) {
        o->sigDestroyed.disconnect(this);
        o->sigTransformChanged.disconnect(this);
    }
    // m_root is destroyed after this body, and its collapse would call setOctreeNode on every
    // object still listed. Emptying the lists first prevents that.
    m_root.forgetAll();
}

// An object that already has a node is ignored, so adding it twice neither lists it twice nor
// connects its signals twice. Pass false for connectSignals when the connections already exist, as
// onObjektMoved does.
void WorldSceneGraph::addObject(WorldObjekt* objekt, bool connectSignals) {
    if (!objekt || objekt->getOctreeNode())
        return;
    m_root.insert(objekt);
    objekt->setSceneGraph(this);
    if (connectSignals) {
        objekt->sigDestroyed.connect(this, &WorldSceneGraph::onObjektDeleted);
        objekt->sigTransformChanged.connect(this, &WorldSceneGraph::onObjektMoved);
    }
}

void WorldSceneGraph::removeObject(WorldObjekt* objekt, bool disconnectSignals) {
    if (!objekt)
        return;
    // The stored node saves a search; without one the search starts at the root.
    OctreeNode* node = objekt->getOctreeNode();
    (node ? node : &m_root)->remove(objekt);
    if (disconnectSignals) {
        objekt->sigDestroyed.disconnect(this);
        objekt->sigTransformChanged.disconnect(this);
    }
    objekt->setSceneGraph(nullptr);
}

// Searches from the root, because asking the object for its node would touch it.
void WorldSceneGraph::onObjektDeleted(NamedObject* objekt) { m_root.removeDeleted(objekt); }

// Places the object anew after a move while its signal connections stay as they are.
void WorldSceneGraph::onObjektMoved(WorldObjekt& objekt) {
    OctreeNode* node = objekt.getOctreeNode();
    if (node) {
        // The object has left the box of a node below the root, so it is placed again from the
        // root. remove must come first, since addObject ignores an object that still has a node.
        if (node->getParent() && objekt.getMoveWithCamera() == 0 && !node->getBox().contains(objekt.getBoundingBox())) {
            node->remove(&objekt);
            addObject(&objekt, false);
        } else {
            // Reinserting into the same node gives its children a chance to take the object. At
            // the root this branch is always the one used.
            node->remove(&objekt);
            node->insert(&objekt);
        }
        return;
    }
    m_root.remove(&objekt);
    objekt.setSceneGraph(nullptr);
    addObject(&objekt, false);
}

void WorldSceneGraph::getVisibleObjects(Camera& camera, std::vector<WorldObjekt*>& out) {
    m_root.collectVisible(out, camera, true);
}

void WorldSceneGraph::getVisibleObjects(Camera* camera, std::vector<BaseObjekt*>& list) {
    if (!camera)
        return;
    // A vector of WorldObjekt pointers is not a vector of BaseObjekt pointers, so the result is
    // collected separately and each pointer is converted on insertion.
    std::vector<WorldObjekt*> found;
    getVisibleObjects(*camera, found);
    list.insert(list.end(), found.begin(), found.end());
}

std::wstring WorldSceneGraph::listing(const std::vector<WorldObjekt*>& objects) {
    std::wostringstream out;
    for (WorldObjekt* o : objects) {
        const D3DXVECTOR3& p = o->getPosition();
        out << o->getName() << L" Pos: " << p.x << L" " << p.y << L" " << p.z << L"\n";
    }
    return out.str();
}

void WorldSceneGraph::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    // Sorts the farthest object first.
    auto byDistance = [](WorldObjekt* a, WorldObjekt* b) { return a->getCameraDistance() > b->getCameraDistance(); };
    if (command.isNamed(L"SG_getVisibleObjectNames")) {
        Camera* camera = nullptr;
        if (CameraManager* cameras = CameraManager::getInstance()) {
            camera = line.getArg(0) == L"NULL" ? cameras->getActiveCamera() : cameras->findCamera(line.getArg(0));
        }
        if (!camera) {
            line.m_reply = L"Camera nicht gefunden";
            return;
        }
        std::vector<WorldObjekt*> visible;
        getVisibleObjects(*camera, visible);
        // Must run before the sort, which reads the camera distance of the objects.
        for (WorldObjekt* o : visible)
            o->calcCameraParams(*camera, nullptr);
        std::sort(visible.begin(), visible.end(), byDistance);
        line.m_reply = listing(visible);
    } else if (command.isNamed(L"SG_getAllObjectNames")) {
        // No camera is named here, so the order follows the distances the objects already hold.
        std::vector<WorldObjekt*> all;
        m_root.collectAll(all);
        std::sort(all.begin(), all.end(), byDistance);
        line.m_reply = listing(all);
    } else if (command.isNamed(L"SG_addObject")) {
        // A missing object manager gives the same reply as an unknown name.
        WorldObjekt* o = m_objektManager ? m_objektManager->getObjekt(line.getArg(0)) : nullptr;
        if (!o) {
            line.m_reply = L"Objekt nicht gefunden!";
            return;
        }
        // An object that is already in the graph stays as it is, and the reply is the same.
        addObject(o, true);
        line.m_reply = L"Objekt hinzugefügt!";
    } else if (command.isNamed(L"SG_removeObject")) {
        WorldObjekt* o = m_objektManager ? m_objektManager->getObjekt(line.getArg(0)) : nullptr;
        if (!o) {
            line.m_reply = L"Objekt nicht gefunden!";
            return;
        }
        removeObject(o, true);
        line.m_reply = L"Objekt entfernt!";
    }
}

void WorldSceneGraph::completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) {
    const std::wstring prefix = line.getArg(0);
    auto offer = [&](WorldObjekt* o) {
        // An empty prefix matches every name. A name shorter than the prefix does not match: "La"
        // offers "Lampe", but "Lampe" does not offer "La".
        if (o && o->getName().compare(0, prefix.size(), prefix) == 0)
            texts.push_back(o->getName());
    };
    // Removal offers the members of the graph, while adding offers objects from the manager,
    // whether or not they are in the graph.
    if (line.isNamed(L"SG_removeObject")) {
        std::vector<WorldObjekt*> all;
        m_root.collectAll(all);
        for (WorldObjekt* o : all)
            offer(o);
    } else if (line.isNamed(L"SG_addObject") && m_objektManager) {
        std::vector<WorldObjekt*> all;
        m_objektManager->getObjekte(std::wstring(), all);
        for (WorldObjekt* o : all)
            offer(o);
    }
}

} // namespace Ostrel
