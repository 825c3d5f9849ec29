#pragma once
// The one registry of world objects by exact name, the factory and object
// file reader, the "OBJ_" console commands, the editor's state and the
// drawing of debug boxes.

#include "core/BoundingVolumes.h"
#include "core/ConsoleCommand.h"
#include "platform/d3d9/d3d9.h"
#include "world/OstrelObjekt/BaseObjekt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ostrel {

class D3DInterface;
class WorldSceneGraph;
class XMLNode;

// The name registry. Each entry holds one reference of its object and follows
// the object's destruction and renaming.
template <typename T>
class MySingleObjektManager : public ConsoleCommandReceiver {
public:
    MySingleObjektManager() = default;
    ~MySingleObjektManager() override { MySingleObjektManager::clear(); }

    // With adopt the caller's reference is taken over (and released when refused).
    virtual bool addObjekt(T objekt, bool adopt) {
        if (!objekt) {
            return false;
        }
        auto found = m_objekte.find(objekt->getName());
        if (found != m_objekte.end() && found->second) {
            if (adopt)
                objekt->release();
            return false;
        }
        if (!adopt)
            objekt->addRef();
        m_objekte[objekt->getName()] = objekt;
        connect(objekt);
        return true;
    }
    virtual T getObjekt(const std::wstring& name) const {
        auto found = m_objekte.find(name);
        return found == m_objekte.end() ? nullptr : found->second;
    }
    virtual bool removeObjekt(const std::wstring& name) {
        auto found = m_objekte.find(name);
        if (found == m_objekte.end())
            return false;
        T objekt = found->second;
        m_objekte.erase(found);
        if (objekt) {
            disconnect(objekt);
            objekt->release();
        }
        return true;
    }
    virtual bool removeObjekt(T objekt) {
        if (!objekt)
            return false;
        auto found = findEntry(objekt);
        if (found == m_objekte.end())
            return false;
        m_objekte.erase(found);
        disconnect(objekt);
        objekt->release();
        return true;
    }
    virtual void clear() {
        std::unordered_map<std::wstring, T> entries;
        entries.swap(m_objekte);
        for (auto& entry : entries) {
            if (entry.second) {
                disconnect(entry.second);
                entry.second->release();
            }
        }
    }
    // Appends the objects whose names contain the filter (all for an empty one).
    virtual uint32_t getObjekte(const std::wstring& filter, std::vector<T>& out) const {
        if (filter.empty()) {
            for (auto& entry : m_objekte)
                out.push_back(entry.second);
            return static_cast<uint32_t>(m_objekte.size());
        }
        uint32_t count = 0;
        for (auto& entry : m_objekte) {
            if (entry.first.find(filter) != std::wstring::npos) {
                out.push_back(entry.second);
                ++count;
            }
        }
        return count;
    }
    // Creates an empty entry for a name that has none.
    virtual T getEntry(const std::wstring& name) { return m_objekte[name]; }
    virtual void onObjektDestroyed(NamedObject* objekt) {
        if (!objekt)
            return;
        auto found = findEntry(objekt);
        if (found != m_objekte.end()) {
            m_objekte.erase(found);
            objekt->sigDestroyed.disconnect(this);
            objekt->sigRenamed.disconnect(this);
        }
    }
    virtual void onObjektRenamed(NamedObject* objekt, const std::wstring& newName, const std::wstring& oldName) {
        auto found = m_objekte.find(oldName);
        if (found == m_objekte.end() || found->second != objekt)
            return;
        if (m_objekte.count(newName))
            return;
        T held = found->second;
        m_objekte.erase(found);
        m_objekte[newName] = held;
    }

    size_t getEntryCount() const { return m_objekte.size(); }

protected:
    typename std::unordered_map<std::wstring, T>::iterator findEntry(const NamedObject* objekt) {
        auto byName = m_objekte.find(objekt->getName());
        if (byName != m_objekte.end() && byName->second == objekt)
            return byName;
        for (auto it = m_objekte.begin(); it != m_objekte.end(); ++it)
            if (it->second == objekt)
                return it;
        return m_objekte.end();
    }
    void connect(T objekt) {
        objekt->sigDestroyed.connect(this, &MySingleObjektManager::onDestroyedSlot);
        objekt->sigRenamed.connect(this, &MySingleObjektManager::onRenamedSlot);
    }
    void disconnect(T objekt) {
        objekt->sigDestroyed.disconnect(this);
        objekt->sigRenamed.disconnect(this);
    }
    void onDestroyedSlot(NamedObject* objekt) { onObjektDestroyed(objekt); }
    void onRenamedSlot(NamedObject* objekt, const std::wstring& newName, const std::wstring& oldName) {
        onObjektRenamed(objekt, newName, oldName);
    }

    std::unordered_map<std::wstring, T> m_objekte;
};

// What the process remembers between object files.
struct ObjektFileSettings {
    bool makeClipmap2Heightmap = false;
    std::wstring heightmapEffect;
    bool heightmapFromClipmap = false;
};
ObjektFileSettings& objektFileSettings();

// An object file name that may be read: relative, inside the data tree, never
// climbing out of it.
bool isDataTreeFile(const std::wstring& name);

class ObjektManager : public MySingleObjektManager<WorldObjekt*> {
public:
    // Builds an object of one class from its entry; null when it cannot.
    using Creator = std::function<WorldObjekt*(XMLNode& entry, ObjektManager* manager)>;

    enum EditOperation { EDIT_NONE = 0, EDIT_MOVE, EDIT_SCALE, EDIT_ROTATE, EDIT_VELOCITY };

    ObjektManager();
    ~ObjektManager() override;
    ObjektManager(const ObjektManager&) = delete;
    ObjektManager& operator=(const ObjektManager&) = delete;

    void handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;
    void completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) override;
    bool removeObjekt(const std::wstring& name) override;
    bool removeObjekt(WorldObjekt* objekt) override;
    void clear() override;

    // The scene graph objects are inserted into; null leaves them out.
    void setSceneGraph(WorldSceneGraph* graph) { m_sceneGraph = graph; }
    WorldSceneGraph* getSceneGraph() const { return m_sceneGraph; }

    // The class behind one "TYPE" class name ("MESH", "HEIGHTMAP", ...); each
    // object class installs its own when it lands.
    static void setCreator(const std::wstring& className, Creator creator);
    // The manager made last of those alive, where parameters find the terrain
    // objects they name; null while none lives.
    static ObjektManager* getActive();
    static WorldObjekt* createObjekt(XMLNode& entry, ObjektManager* manager);
    // Registered objects of the file in file order, then the arrangements' instances.
    std::vector<WorldObjekt*> loadFile(XMLNode& top);
    // Arrangement entries; none are built yet, so none give instances.
    std::vector<WorldObjekt*> loadArrangement(XMLNode& entry);
    static void saveTransform(XMLNode& node, WorldObjekt* objekt);

    // Box drawing.
    void createBoxBuffers();
    void drawBox(const BoundingBox& box, const uint32_t& argb, const bool& solid);
    void onBeforeReset();
    void onAfterReset();
    bool areBoxBuffersReady() const { return m_boxBuffersReady; }

    // Editor state.
    WorldObjekt* getEditObjekt() const { return m_editObjekt; }
    int32_t getEditOperation() const { return m_editOperation; }
    uint32_t getAxisMask() const { return m_axisMask; }
    bool getMouseMode() const { return m_mouseMode; }

    // The objects of the last "OBJ_LoadFile" that are still registered.
    std::vector<WorldObjekt*> getLastLoaded() const;

    // Where the save commands write; a name with a folder part is refused.
    static void setSaveFolder(const std::wstring& folder);
    static std::wstring saveFolder();

    struct BoxVertex {
        float x, y, z;
        DWORD colour;
    };

private:
    void setEditObjekt(WorldObjekt* objekt);
    WorldObjekt* cloneNamedInstance(WorldObjekt* source);
    void addToScene(WorldObjekt* objekt);
    bool saveFile(const XMLNode& top, const std::wstring& name, TypedConsoleCommand& line);
    void saveCommand(ConsoleCommand& command, TypedConsoleCommand& line);
    void editCloneCommand(TypedConsoleCommand& line, bool save);
    void cloneNTimes(TypedConsoleCommand& line);
    void cloneArray(TypedConsoleCommand& line);
    void loadFileCommand(TypedConsoleCommand& line);
    void releaseBoxBuffers();

    D3DInterface* m_d3d = nullptr;
    WorldSceneGraph* m_sceneGraph = nullptr;
    bool m_boxBuffersReady = false;
    BoxVertex m_boxVertices[8] = {};
    IDirect3DVertexBuffer9* m_boxVertexBuffer = nullptr;
    IDirect3DIndexBuffer9* m_boxIndexBuffer = nullptr;
    WorldObjekt* m_editObjekt = nullptr;
    bool m_mouseMode = false;
    int32_t m_editOperation = EDIT_NONE;
    uint32_t m_axisMask = 7;
    // The drag state of the mouse editor lands with the editor.
    int32_t m_planeMode = 0;
    // By name and id, never by pointer: a later command finds only what still lives.
    std::vector<std::pair<std::wstring, uint32_t>> m_lastLoaded;
};

} // namespace Ostrel
