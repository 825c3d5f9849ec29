// The object manager: lifetime, the registry's editor hooks, the factory,
// the object file reader and box drawing.

#include "world/OstrelObjekt/ObjektManager.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/files/AppInfo.h"
#include "engine/display/D3DInterface.h"
#include "world/scene/SceneGraph.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace Ostrel {

// One set of settings for the whole program: loadFile fills it and createObjekt reads and updates
// it while building the entries. As a local static it is built on first use.
ObjektFileSettings& objektFileSettings() {
    static ObjektFileSettings settings;
    return settings;
}

namespace {

// Maps class names to the functions that build them. A local static exists as soon as it is asked
// for, so creators can be registered even while other globals are still being set up.
std::map<std::wstring, ObjektManager::Creator>& creators() {
    static std::map<std::wstring, ObjektManager::Creator> table;
    return table;
}

// The managers alive now, in order of construction and without ownership. getActive returns the
// last, so when the newest manager goes, the one built before it takes over.
std::vector<ObjektManager*>& liveManagers() {
    static std::vector<ObjektManager*> managers;
    return managers;
}

// An empty folder means that none was set, and saveFolder then falls back to the user directory.
std::wstring& saveFolderSetting() {
    static std::wstring folder;
    return folder;
}

// Twelve triangles, two to a face, over the corner order built in drawBox: 0 to 3 go round the
// face at the smallest z, and 4 to 7 lie opposite them at the largest z. The two orders have to be
// changed together.
const uint32_t kBoxIndices[36] = {0, 1, 3, 1, 2, 3, 0, 3, 7, 0, 7, 4, 7, 3, 2, 7, 2, 6,
                                  5, 6, 1, 6, 2, 1, 0, 4, 1, 1, 4, 5, 4, 7, 6, 4, 6, 5};
// 12 bytes of position and 4 of colour. BoxVertex must keep this layout, since its size is passed
// as the stride.
constexpr DWORD kBoxFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

} // namespace

// Enters the manager in the live list, which makes it the active one, registers the console
// commands and follows the device's resets. The box buffers are not made here; until
// createBoxBuffers has succeeded, drawBox draws nothing.
ObjektManager::ObjektManager() {
    liveManagers().push_back(this);
    m_d3d = D3DInterface::getInstance();
    struct Entry {
        const wchar_t* name;
        int32_t minArgs;
        const wchar_t* help;
    };
    static const Entry commands[] = {
        {L"OBJ_SetPosition", 1, L"OBJ_setPosition Objektname x y z; setzt das Objekt auf die angegebene Position"},
        {L"OBJ_SetScale", 1, L"OBJ_setScale Objektname x y z; skaliert das Objekt auf die angegebene Größe"},
        {L"OBJ_SetRotationYawPitchRoll", 1, L"OBJ_setRotationYawPitchRoll Objektname yaw pitch roll; rotiert das Objekt"},
        {L"OBJ_SetRotationEuler", 1, L"OBJ_setRotationEuler Objektname heading attitude bank; rotiert das Objekt"},
        {L"obj_SetRotationQuaternion", 1,
         L"obj_setRotationQuaternion Objektname x y z w; rotiert das Objekt auf den angegebenen Quaternion"},
        {L"OBJ_Clone", 2, L"OBJ_clone Objektname KlonObjektname; erstellt eine Kopie des Objekts"},
        {L"OBJ_Remove", 1, L"OBJ_Remove Objektname; löscht das Objekts"},
        {L"OBJ_LoadFile", 1, L"OBJ_LoadFile Filename toSG phy del; lädt das angegebene File"},
        {L"OBJ_Remove_Last_Loaded", 0, L"OBJ_Remove_Last_Loaded; löscht die zuletzt geladenen Objekte!"},
        {L"OBJ_SetEditMode", 1, L"OBJ_SetEditMode None/Move/Scale/Rotate/Velo; aktiviert den Editormode"},
        {L"OBJ_SetEditMouseMode", 1, L"OBJ_SetEditMouseMode 0/1; aktiviert den MouseModus"},
        {L"OBJ_SetAxisMode", 1, L"OBJ_SetAxisMode x/y/z/; setzt welche Achsen verändert werden"},
        {L"OBJ_SetEditObject", 1, L"OBJ_SetEditObject Name; setzt das zu bearbeitenden Objekt"},
        {L"OBJ_EditCloneSaveOld", 1,
         L"OBJ_EditCloneSaveOld KlonObjektname; speichert alte Objektdaten, kopiert das Objekt fügt es in den "
         L"Scenegraph und setzt es als zu bearbeitendes Objekt"},
        {L"OBJ_EditCloneOld", 1,
         L"OBJ_EditCloneOld KlonObjektname; kopiert das Objekt fügt es in den Scenegraph und setzt es als zu "
         L"bearbeitendes Objekt"},
        {L"OBJ_EditCloneArray", 4,
         L"OBJ_EditCloneArray O1 N FAK OFFSETFAK [X/Y/Z] world/cam/lokal; kopiert das Objekt und fügt es Nmal in "
         L"lokaler X/Y/Z Richtung ein"},
        {L"OBJ_EditCopyTransforms", 1,
         L"OBJ_EditCopyTransforms KlonObjektname; kopiert die Transformdaten von KlonObjektname auf das selektierte "
         L"Objekt"},
        {L"OBJ_EditCloneNTimes", 2,
         L"OBJ_EditCloneNTimes O1 N [dV | O2] | ; kopiert das Objekt O1 N-mal und verschiebt es jedesmal um dV oder "
         L"|O1 O2|"},
        {L"OBJ_SaveObjectTransform_Instances", 2,
         L"OBJ_SaveObjectTransform_Instances filename Objektnamen ; speichert alte Instancentransformationen"},
        {L"OBJ_SaveObjectTransform", 2,
         L"OBJ_SaveObjectTransform filename Objektnamen ; speichert die Transformdaten des Objekts"},
        {L"OBJ_SaveObject", 2, L"OBJ_SaveObject filename Objektnamen ; speichert das Objekt"},
        {L"OBJ_SaveObject_Instances", 2,
         L"OBJ_SaveObject_Instances filename Objektnamen as_instances(0/1) ; speichert alte Instancen des Objekts "},
        {L"OBJ_SaveAllVisibleObjects", 1,
         L"OBJ_SaveAllVisibleObjects filename [mode]; speichert alle im Levelsichtbaren Objekte"},
        {L"OBJ_ToggleLicht", 2, L"OBJ_ToggleLicht O1 [0|1]; schaltet das Licht des Objektes an/aus"},
    };
    for (const Entry& e : commands)
        registerCommand(new ConsoleCommand(e.name, e.minArgs, e.help));
    m_boxBuffersReady = false;
    // Without a display interface the manager still works as a registry and simply has no boxes to
    // draw.
    if (m_d3d) {
        m_d3d->sigAfterReset.connect(this, &ObjektManager::onAfterReset);
        m_d3d->sigBeforeReset.connect(this, &ObjektManager::onBeforeReset);
    }
    // The editor's key and mouse handling has not landed; its state is kept for the commands.
}

ObjektManager::~ObjektManager() {
    std::vector<ObjektManager*>& live = liveManagers();
    // Leaving the list comes first, so that getActive no longer hands out this manager while its
    // objects are being let go.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    releaseBoxBuffers();
    // The editor's own reference goes before the registry is emptied; otherwise the edit object
    // would outlive the manager that selected it.
    if (m_editObjekt) {
        m_editObjekt->release();
        m_editObjekt = nullptr;
    }
    MySingleObjektManager::clear();
}

bool ObjektManager::removeObjekt(const std::wstring& name) {
    // The editor holds a reference of its own, so without this a removed object would stay
    // selected and could still be dragged.
    if (m_editObjekt && m_editObjekt->getName() == name)
        setEditObjekt(nullptr);
    return MySingleObjektManager::removeObjekt(name);
}

bool ObjektManager::removeObjekt(WorldObjekt* objekt) {
    if (objekt && objekt == m_editObjekt)
        setEditObjekt(nullptr);
    return MySingleObjektManager::removeObjekt(objekt);
}

// Besides emptying the registry this puts the editor back to its start: no operation, the level
// drag surface, all three axes free and mouse mode off.
void ObjektManager::clear() {
    setEditObjekt(nullptr);
    m_editOperation = EDIT_NONE;
    m_planeMode = 0;
    m_axisMask = 7;
    m_mouseMode = false;
    MySingleObjektManager::clear();
}

// Holds one reference on the edit object; null clears the selection.
void ObjektManager::setEditObjekt(WorldObjekt* objekt) {
    // The new reference is taken before the old one is dropped. If the same object is set again
    // with a count of 1, it goes to 2 and back to 1; the other way round it would reach 0 and be
    // destroyed.
    if (objekt)
        objekt->addRef();
    if (m_editObjekt)
        m_editObjekt->release();
    m_editObjekt = objekt;
}

void ObjektManager::setSaveFolder(const std::wstring& folder) { saveFolderSetting() = folder; }

std::wstring ObjektManager::saveFolder() {
    if (!saveFolderSetting().empty())
        return saveFolderSetting();
    return AppInfo::getInstance()->getUserDirectory() + L"\\world";
}

// Factory and object files.

ObjektManager* ObjektManager::getActive() { return liveManagers().empty() ? nullptr : liveManagers().back(); }

// Registers the function that builds objects of a class, replacing an earlier one. An empty
// function removes the entry, after which createObjekt skips objects of that class.
void ObjektManager::setCreator(const std::wstring& className, Creator creator) {
    if (creator)
        creators()[className] = std::move(creator);
    else
        creators().erase(className);
}

// Turns the entry's TYPE into a class name and hands the entry to the creator registered for it.
// Returns null, with a warning in the log, when there is none, so callers have to check the
// result.
WorldObjekt* ObjektManager::createObjekt(XMLNode& entry, ObjektManager* manager) {
    const XMLAttribute* typeAttribute = entry.findAttribute(L"TYPE");
    const std::wstring type = typeAttribute ? typeAttribute->getValue() : std::wstring();
    static const std::map<std::wstring, std::wstring> classes = {
        {L"MESH", L"MESH"},         {L"IMESH", L"MESH"},   {L"ANI_MESH", L"ANI_MESH"},
        {L"HEIGHTMAP", L"HEIGHTMAP"}, {L"CLIPMAP", L"CLIPMAP"}, {L"WATER", L"WATER"},
        {L"ICE", L"ICE"},           {L"REFLECTION", L"REFLECTION"}, {L"SUN", L"SUN"},
        {L"TREE", L"TREE"},         {L"STREET", L"STREET"}, {L"COORDS", L"COORDS"}};
    auto found = classes.find(type);
    // A missing or unknown type is treated as a mesh, as is IMESH.
    std::wstring className = found == classes.end() ? L"MESH" : found->second;
    ObjektFileSettings& settings = objektFileSettings();
    // While clipmaps are being converted, a CLIPMAP entry is built by the HEIGHTMAP creator. The
    // flag tells that creator which of the two the entry was, so it has to be set before the
    // creator runs.
    if (className == L"HEIGHTMAP") {
        settings.heightmapFromClipmap = false;
    } else if (className == L"CLIPMAP" && settings.makeClipmap2Heightmap) {
        settings.heightmapFromClipmap = true;
        className = L"HEIGHTMAP";
    }
    auto creator = creators().find(className);
    if (creator == creators().end()) {
        const XMLAttribute* name = entry.findAttribute(L"NAME");
        // The warning gives both the type as written in the file and the class it led to, since
        // the two can differ.
        logWarning(L"world object \"" + (name ? name->getValue() : std::wstring()) + L"\" of type \"" + type +
                   L"\" skipped: objects of the kind " + className + L" cannot be built yet");
        return nullptr;
    }
    return creator->second(entry, manager);
}

std::vector<WorldObjekt*> ObjektManager::loadArrangement(XMLNode& entry) {
    const XMLAttribute* name = entry.findAttribute(L"NAME");
    logWarning(L"object arrangement \"" + (name ? name->getValue() : std::wstring()) +
               L"\" skipped: arrangements cannot be built yet");
    return {};
}

// Loads in passes: build and register the objects, run their creation stages, then put them into
// the scene graph and handle the arrangements. The returned pointers carry no references of their
// own.
std::vector<WorldObjekt*> ObjektManager::loadFile(XMLNode& top) {
    ObjektFileSettings& settings = objektFileSettings();
    // The settings outlive the call, so the switch is cleared first; otherwise one file's
    // conversion would carry over to the next. It has to be set before the first createObjekt,
    // which reads it.
    settings.makeClipmap2Heightmap = false;
    if (const XMLAttribute* a = top.findAttribute(L"MAKE_CLIPMAP_2_HEIGHTMAP"))
        settings.makeClipmap2Heightmap = a->asBool();
    if (settings.makeClipmap2Heightmap)
        if (const XMLAttribute* a = top.findAttribute(L"HEIGHTMAP_EFFECT"))
            settings.heightmapEffect = a->getValue();

    std::vector<WorldObjekt*> result;
    int32_t stages = 0;
    const uint32_t entries = top.countChildren(L"OBJEKT");
    for (uint32_t i = 0; i < entries; ++i) {
        XMLNode* entry = top.findChild(L"OBJEKT", static_cast<int32_t>(i));
        WorldObjekt* objekt = createObjekt(*entry, this);
        // An entry that cannot be built or registered is left out, and the rest of the file still
        // loads.
        if (!objekt || !addObjekt(objekt, true))
            continue;
        result.push_back(objekt);
        // The largest stage count in the file sets the number of rounds run below.
        stages = std::max(stages, objekt->getCreationStageCount());
    }
    // Collects the property values of the first child with this name; a missing child gives an
    // empty list.
    auto names = [&](const wchar_t* child) {
        std::vector<std::wstring> out;
        if (const XMLNode* n = top.findChild(child))
            for (const XMLProperty* p : n->getProperties())
                out.push_back(p->getValue());
        return out;
    };
    const std::vector<std::wstring> add = names(L"ADD_2_SCENEGRAPH");
    const std::vector<std::wstring> keepOut = names(L"DONTADD_2_SCENEGRAPH");

    // A stage may release objects of the file (a terrain edit, say); follow
    // them by id so that no stage runs on an object that has gone.
    std::vector<std::pair<std::wstring, uint32_t>> ids;
    for (WorldObjekt* o : result)
        ids.emplace_back(o->getName(), o->getId());
    // Looks the object up by name and then compares the id, so a different object that has since
    // taken the name is not mistaken for the old one.
    auto alive = [&](size_t i) {
        WorldObjekt* o = getObjekt(ids[i].first);
        return o && o->getId() == ids[i].second ? o : nullptr;
    };
    // The stage is the outer loop, so the whole file finishes stage 0 before any object starts
    // stage 1, and a later stage can rely on the earlier ones of its neighbours. With stage counts
    // of 1 and 3 there are three rounds, and the first object also gets create(1) and create(2),
    // so create has to accept stages past its own count.
    for (int32_t stage = 0; stage < stages; ++stage)
        for (size_t i = 0; i < ids.size(); ++i)
            if (WorldObjekt* o = alive(i))
                o->create(stage);
    // The pointers gathered earlier may belong to objects released during the stages, so the list
    // is built again from those still registered.
    result.clear();
    for (size_t i = 0; i < ids.size(); ++i)
        if (WorldObjekt* o = alive(i))
            result.push_back(o);

    for (WorldObjekt* o : result) {
        const std::wstring& n = o->getName();
        // The object's own wish comes first, then the file's lists. The add list is checked last,
        // so a name in both lists is inserted.
        bool insert = o->getInsertInSceneGraph();
        if (std::find(keepOut.begin(), keepOut.end(), n) != keepOut.end())
            insert = false;
        if (std::find(add.begin(), add.end(), n) != add.end())
            insert = true;
        if (insert && m_sceneGraph)
            m_sceneGraph->addObject(o, true);
    }
    const uint32_t arrangements = top.countChildren(L"OBJEKT_ANORDNUNG");
    for (uint32_t i = 0; i < arrangements; ++i) {
        std::vector<WorldObjekt*> instances = loadArrangement(*top.findChild(L"OBJEKT_ANORDNUNG", int32_t(i)));
        result.insert(result.end(), instances.begin(), instances.end());
    }
    // "CREATE_PHYSX" and "DONTCREATE_PHYSX" name objects for a physics layer this game has not.
    return result;
}

// Writes the name as an attribute of the node, and position, rotation and scale as children of it.
// The rotation is stored as the quaternion itself, which spares a conversion to angles. A null
// object leaves the node unchanged.
void ObjektManager::saveTransform(XMLNode& node, WorldObjekt* objekt) {
    if (!objekt)
        return;
    node.addAttribute(new XMLAttribute(L"NAME", objekt->getName()));
    XMLNode* p = node.addChild(new XMLNode(L"POSITION"));
    p->addAttribute(new XMLAttribute(L"X", objekt->getPosition().x));
    p->addAttribute(new XMLAttribute(L"Y", objekt->getPosition().y));
    p->addAttribute(new XMLAttribute(L"Z", objekt->getPosition().z));
    XMLNode* r = node.addChild(new XMLNode(L"ROTATION_QUAT"));
    r->addAttribute(new XMLAttribute(L"X", objekt->getRotation().x));
    r->addAttribute(new XMLAttribute(L"Y", objekt->getRotation().y));
    r->addAttribute(new XMLAttribute(L"Z", objekt->getRotation().z));
    r->addAttribute(new XMLAttribute(L"W", objekt->getRotation().w));
    XMLNode* s = node.addChild(new XMLNode(L"SCALE"));
    s->addAttribute(new XMLAttribute(L"X", objekt->getScale().x));
    s->addAttribute(new XMLAttribute(L"Y", objekt->getScale().y));
    s->addAttribute(new XMLAttribute(L"Z", objekt->getScale().z));
}

// Box drawing.

void ObjektManager::releaseBoxBuffers() {
    if (m_boxVertexBuffer) {
        m_boxVertexBuffer->Release();
        m_boxVertexBuffer = nullptr;
    }
    if (m_boxIndexBuffer) {
        m_boxIndexBuffer->Release();
        m_boxIndexBuffer = nullptr;
    }
}

// Makes both buffers and fills the indices, which stay the same for all boxes. The ready flag is
// set at the very end, so after a failure at any step drawBox does nothing and a later call can
// try again.
void ObjektManager::createBoxBuffers() {
    if (m_boxBuffersReady)
        return;
    // An earlier attempt may have stopped half way and left a buffer behind; creating over that
    // pointer would leak it.
    releaseBoxBuffers();
    IDirect3DDevice9* device = m_d3d ? m_d3d->getDevice() : nullptr;
    if (!device)
        return;
    // Direct3D 9 keeps dynamic buffers in the default pool, and the device cannot be reset while
    // such buffers exist. That is why onBeforeReset lets them go.
    if (FAILED(device->CreateVertexBuffer(sizeof(m_boxVertices), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kBoxFvf,
                                          D3DPOOL_DEFAULT, &m_boxVertexBuffer, nullptr)))
        return;
    if (FAILED(device->CreateIndexBuffer(sizeof(kBoxIndices), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DFMT_INDEX32,
                                         D3DPOOL_DEFAULT, &m_boxIndexBuffer, nullptr)))
        return;
    void* data = nullptr;
    if (FAILED(m_boxIndexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
        return;
    std::memcpy(data, kBoxIndices, sizeof(kBoxIndices));
    m_boxIndexBuffer->Unlock();
    m_boxBuffersReady = true;
}

// Draws an axis aligned box given in world coordinates, filled or as lines. View and projection
// are used as the device has them, so the caller sets them beforehand.
void ObjektManager::drawBox(const BoundingBox& box, const uint32_t& argb, const bool& solid) {
    if (!m_boxBuffersReady)
        return;
    const D3DXVECTOR3& a = box.m_min;
    const D3DXVECTOR3& b = box.m_max;
    // Corners 0 to 3 go round the face at the smallest z, and 4 to 7 repeat them at the largest. A
    // box from (0, 0, 0) to (2, 3, 4) has corner 2 at (2, 3, 0) and corner 6 at (2, 3, 4).
    const D3DXVECTOR3 corners[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                                    {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
    for (int i = 0; i < 8; ++i)
        m_boxVertices[i] = BoxVertex{corners[i].x, corners[i].y, corners[i].z, argb};
    void* data = nullptr;
    // Discarding gives fresh memory for each box, so the vertices of a box drawn just before stay
    // intact while the device still reads them.
    if (FAILED(m_boxVertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
        return;
    std::memcpy(data, m_boxVertices, sizeof(m_boxVertices));
    m_boxVertexBuffer->Unlock();
    IDirect3DDevice9* device = m_d3d->getDevice();
    // Without culling the box can also be seen from inside, and without lighting the vertex colour
    // shows as given, as the vertices have no normals.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The corners are in world space already, so a world matrix left over from another object
    // would move the box.
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetFVF(kBoxFvf);
    device->SetStreamSource(0, m_boxVertexBuffer, 0, sizeof(BoxVertex));
    device->SetIndices(m_boxIndexBuffer);
    if (solid) {
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
    } else {
        // The line form draws the same triangles in wireframe, so each face also shows a diagonal.
        // The former fill mode is read first and put back afterwards; if it was wireframe already,
        // it is left alone.
        DWORD fill = D3DFILL_SOLID;
        device->GetRenderState(D3DRS_FILLMODE, &fill);
        const bool change = fill != D3DFILL_WIREFRAME;
        if (change)
            device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
        if (change)
            device->SetRenderState(D3DRS_FILLMODE, fill);
    }
    // Culling and lighting are set to fixed values here, not to what they were before. The
    // texture, world matrix, vertex format and buffers stay as the box left them, so later drawing
    // has to set its own.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// Clearing the flag keeps drawBox from touching the released buffers and lets createBoxBuffers
// make new ones after the reset.
void ObjektManager::onBeforeReset() {
    releaseBoxBuffers();
    m_boxBuffersReady = false;
}

// If the buffers cannot be made here, the flag stays false and boxes are left out until a later
// attempt succeeds.
void ObjektManager::onAfterReset() { createBoxBuffers(); }

} // namespace Ostrel
