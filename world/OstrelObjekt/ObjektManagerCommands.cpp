// The "OBJ_" console commands and their argument completion.

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "platform/win32/FileSystem.h"
#include "render3d/camera/Camera.h"
#include "render3d/camera/CameraManager.h"
#include "world/OstrelObjekt/CoordsObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/scene/SceneGraph.h"

#include <algorithm>
#include <sstream>

namespace Ostrel {

namespace {

// Wide streams print six significant digits by default, so a reply may round what the object
// holds: 1234.567 appears as 1234.57.
std::wstring vectorText(const wchar_t* prefix, const D3DXVECTOR3& v) {
    std::wostringstream out;
    out << prefix << v.x << L" " << v.y << L" " << v.z;
    return out.str();
}

// Comparing from position 0 cannot throw when the text is shorter than the prefix; it then simply
// differs. An empty prefix matches every text, which is how completion offers the whole list
// before anything is typed.
bool startsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A name the save commands may write under: one plain file name.
bool isPlainFileName(const std::wstring& name) {
    // The dot names are folders, not files. The separator and colon test below keeps a name from
    // choosing another folder or drive once it is joined to the save folder.
    if (name.empty() || name == L"." || name == L"..")
        return false;
    return name.find_first_of(L"\\/:") == std::wstring::npos;
}

// A saved world's file in the save folder; ".xml" is added unless the name has it.
std::wstring saveFileOf(const std::wstring& name) {
    // The size must exceed four, so a bare ".xml" does not count as having the extension and
    // becomes ".xml.xml". "welt" becomes "welt.xml", while "Welt.XML" is kept as typed because the
    // comparison ignores case.
    const bool hasExtension = name.size() > 4 && toLowerAZ(name.substr(name.size() - 4)) == L".xml";
    return ObjektManager::saveFolder() + L"\\" + name + (hasExtension ? L"" : L".xml");
}

} // namespace

bool isDataTreeFile(const std::wstring& name) {
    // A leading separator or a colon would make the path absolute or name a drive, so such names
    // are refused before they are split.
    if (name.empty() || name[0] == L'\\' || name[0] == L'/' || name.find(L':') != std::wstring::npos)
        return false;
    std::vector<std::wstring> parts;
    std::wstring part;
    // The added separator closes the last part, so it goes through the same tests as the others.
    // Without it a trailing ".." would go unnoticed and the file name would be missing from the
    // parts.
    for (wchar_t c : name + L"\\") {
        if (c == L'\\' || c == L'/') {
            // Refused wherever it stands, even if the path would stay inside the tree:
            // "data/a/../b.xml" fails just like "../b.xml".
            if (part == L"..")
                return false;
            // Empty and "." parts are dropped so that they cannot hide the first folder:
            // ".\Data\\a.xml" gives "Data" and "a.xml" and passes.
            if (!part.empty() && part != L".")
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // Two parts are needed, the data folder and something in it, so "data" or "data/" alone is
    // refused.
    return parts.size() >= 2 && toLowerAZ(parts[0]) == L"data";
}

// Resolves the remembered pairs afresh on each call. The id guards against a new object that has
// taken over the name of a removed one; an object renamed since the load is no longer found under
// its old name and drops out.
std::vector<WorldObjekt*> ObjektManager::getLastLoaded() const {
    std::vector<WorldObjekt*> out;
    for (const auto& [name, id] : m_lastLoaded) {
        WorldObjekt* o = getObjekt(name);
        if (o && o->getId() == id)
            out.push_back(o);
    }
    return out;
}

void ObjektManager::addToScene(WorldObjekt* objekt) {
    if (m_sceneGraph)
        m_sceneGraph->addObject(objekt, true);
}

// Clones and names the copy after the root of the instance family, not after the object passed in,
// so that cloning a clone does not pile up suffixes: from "BAUM_INSTANZ_5" a copy with id 9
// becomes "BAUM_INSTANZ_9". The caller owns the returned reference and hands it on through
// addObjekt with adopt set.
WorldObjekt* ObjektManager::cloneNamedInstance(WorldObjekt* source) {
    WorldObjekt* copy = source->clone();
    if (!copy)
        return nullptr;
    copy->setName(source->getInstanceSource()->getName() + L"_INSTANZ_" + std::to_wstring(copy->getId()));
    return copy;
}

bool ObjektManager::saveFile(const XMLNode& top, const std::wstring& name, TypedConsoleCommand& line) {
    (void)line;
    // The name comes straight from the console, so it is checked before a folder is created or a
    // path is built. A refusal and a failed write both return false; the log tells them apart.
    if (!isPlainFileName(name)) {
        logWarning(L"world save refused: \"" + name + L"\" is no plain file name");
        return false;
    }
    win32::createDirectories(saveFolder());
    if (!top.save(saveFileOf(name))) {
        logWarning(L"world save failed: \"" + saveFileOf(name) + L"\" could not be written");
        return false;
    }
    return true;
}

// Runs the first branch whose command name matches; each branch reads its arguments by position,
// with the object name usually at index 0. The reply is left as it was when no branch matches.
void ObjektManager::handleCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    const int32_t argc = line.getArgCount();
    // A miss has already set the reply, so the caller must return at once without writing its own.
    auto lookUp = [&](int32_t index) -> WorldObjekt* {
        WorldObjekt* o = getObjekt(line.getArg(index));
        if (!o)
            line.m_reply = L"Objekt nicht gefunden!";
        return o;
    };

    if (command.isNamed(L"OBJ_SetPosition")) {
        WorldObjekt* o = lookUp(0);
        if (!o)
            return;
        if (argc >= 3)
            o->setPosition(D3DXVECTOR3(line.getArgFloat(1), line.getArgFloat(2), line.getArgFloat(3)));
        // The reply is read back from the object instead of echoing the arguments, so the command
        // also serves as a query when no values are given. The scale and rotation commands below
        // work the same way.
        line.m_reply = vectorText(L"Objekt auf Position ", o->getPosition());
    } else if (command.isNamed(L"OBJ_SetScale")) {
        WorldObjekt* o = lookUp(0);
        if (!o)
            return;
        if (argc >= 3)
            o->setScale(D3DXVECTOR3(line.getArgFloat(1), line.getArgFloat(2), line.getArgFloat(3)));
        line.m_reply = vectorText(L"Objekt skaliert auf ", o->getScale());
    } else if (command.isNamed(L"OBJ_SetRotationYawPitchRoll")) {
        WorldObjekt* o = lookUp(0);
        if (!o)
            return;
        if (argc >= 3)
            o->setRotationYawPitchRoll(D3DXVECTOR3(line.getArgFloat(1), line.getArgFloat(2), line.getArgFloat(3)));
        const D3DXVECTOR3 r = o->getRotationYawPitchRoll();
        std::wostringstream out;
        out << L"Objekt rotiert auf Yaw: " << r.x << L" Pitch: " << r.y << L" Roll: " << r.z;
        line.m_reply = out.str();
    } else if (command.isNamed(L"OBJ_SetRotationEuler")) {
        WorldObjekt* o = lookUp(0);
        if (!o)
            return;
        if (argc >= 3)
            o->setRotationEuler(D3DXVECTOR3(line.getArgFloat(1), line.getArgFloat(2), line.getArgFloat(3)));
        const D3DXVECTOR3 r = o->getRotationEuler();
        std::wostringstream out;
        out << L"Objekt rotiert auf Heading: " << r.x << L" Attitude: " << r.y << L" Bank: " << r.z;
        line.m_reply = out.str();
    } else if (command.isNamed(L"obj_SetRotationQuaternion")) {
        WorldObjekt* o = lookUp(0);
        if (!o)
            return;
        if (argc >= 4) {
            const D3DXQUATERNION q(line.getArgFloat(1), line.getArgFloat(2), line.getArgFloat(3), line.getArgFloat(4));
            D3DXQUATERNION n;
            // Typed values seldom have unit length, and a rotation needs it: 0 2 0 0 is stored as
            // 0 1 0 0.
            D3DXQuaternionNormalize(&n, &q);
            o->setRotationQuaternion(n);
        }
        const D3DXQUATERNION& q = o->getRotation();
        std::wostringstream out;
        out << L"Objekt rotiert auf x: " << q.x << L" y: " << q.y << L" z: " << q.z << L" w: " << q.w;
        line.m_reply = out.str();
    } else if (command.isNamed(L"OBJ_Clone")) {
        WorldObjekt* o = lookUp(0);
        if (!o)
            return;
        WorldObjekt* copy = o->clone();
        if (!copy) {
            line.m_reply = L"Objekt kann nicht kopiert werden!";
            return;
        }
        // The name must be set before registering, because addObjekt files the object under the
        // name it has at that moment. With adopt set a refused copy is released there, so it must
        // not be touched afterwards.
        copy->setName(line.getArg(1));
        line.m_reply = addObjekt(copy, true) ? L"Objekt kopiert!" : L"Objekt existiert bereits!";
    } else if (command.isNamed(L"OBJ_Remove")) {
        std::wstring reply;
        for (int32_t i = 0; i < argc; ++i) {
            if (i > 0)
                reply += L"\n";
            WorldObjekt* o = getObjekt(line.getArg(i));
            if (o) {
                removeObjekt(o);
                // Uses the typed name, not the object's: the registry's reference may have been
                // the last one, and then the object is gone.
                reply += line.getArg(i) + L" Objekt entfernt!";
            } else {
                reply += line.getArg(i) + L" nicht gefunden!";
            }
        }
        line.m_reply = reply;
    } else if (command.isNamed(L"OBJ_LoadFile")) {
        loadFileCommand(line);
    } else if (command.isNamed(L"OBJ_Remove_Last_Loaded")) {
        const std::vector<WorldObjekt*> loaded = getLastLoaded();
        line.m_reply = std::to_wstring(loaded.size()) + L" Objekte entfernt";
        // Looks every pair up again instead of walking the pointers in the list above, since
        // removing one object may end the life of another.
        for (const auto& [name, id] : m_lastLoaded) {
            WorldObjekt* o = getObjekt(name);
            if (o && o->getId() == id)
                removeObjekt(o);
        }
        m_lastLoaded.clear();
    } else if (command.isNamed(L"OBJ_SetEditMode")) {
        const std::wstring mode = line.getArgLowerCase(0);
        struct Mode {
            const wchar_t* word;
            int32_t operation;
            const wchar_t* reply;
        };
        static const Mode modes[] = {{L"none", EDIT_NONE, L"Editormode aus"},
                                     {L"mouse_local_space", EDIT_MOVE, L"Editormode Move in Local Space"},
                                     {L"move", EDIT_MOVE, L"Editormode: Move"},
                                     {L"move_cam_space", EDIT_MOVE, L"Editormode: Move in Cam Space"},
                                     {L"scale", EDIT_SCALE, L"Editormode: Scale"},
                                     {L"rotate", EDIT_ROTATE, L"Editormode: Rotate"},
                                     {L"velo", EDIT_VELOCITY, L"Editormode: Velocity"}};
        // The first matching word wins and leaves the function; an unknown word changes neither
        // the operation nor the reply.
        for (const Mode& m : modes) {
            if (mode == m.word) {
                m_editOperation = m.operation;
                line.m_reply = m.reply;
                return;
            }
        }
    } else if (command.isNamed(L"OBJ_SetEditMouseMode")) {
        m_mouseMode = line.getArgBool(0);
        // The editor's coordinate frame shows while the mouse mode is on.
        if (auto* frame = dynamic_cast<CoordsObjekt*>(getObjekt(L"COORDS")); frame && m_sceneGraph) {
            if (m_mouseMode)
                m_sceneGraph->addObject(frame, true);
            else
                m_sceneGraph->removeObject(frame, true);
        }
        line.m_reply = L"gesetzt!";
    } else if (command.isNamed(L"OBJ_SetAxisMode")) {
        // The mask is rebuilt from nothing on each call, with bit 1 for x, 2 for y and 4 for z. "x
        // z" gives 5, no arguments give 0, and other words are ignored.
        m_axisMask = 0;
        for (int32_t i = 0; i < argc; ++i) {
            const std::wstring axis = line.getArgLowerCase(i);
            if (axis == L"x")
                m_axisMask |= 1;
            else if (axis == L"y")
                m_axisMask |= 2;
            else if (axis == L"z")
                m_axisMask |= 4;
        }
        line.m_reply = L"gesetzt!";
    } else if (command.isNamed(L"OBJ_SetEditObject")) {
        // The old selection is dropped before the lookup, so a name that is not found ends the
        // editing instead of leaving the former object selected.
        setEditObjekt(nullptr);
        WorldObjekt* o = getObjekt(line.getArg(0));
        setEditObjekt(o);
        line.m_reply = o ? L"Objekt wird bearbeitet!" : L"Objekt nicht gefunden!";
    } else if (command.isNamed(L"OBJ_EditCopyTransforms")) {
        if (!m_editObjekt) {
            line.m_reply = L"kein zu bearbeitendes Objekt!";
            return;
        }
        // The source is looked up after the edit object is checked, so a missing edit object is
        // the error reported when both are absent.
        WorldObjekt* o = lookUp(0);
        if (!o)
            return;
        m_editObjekt->setPosition(o->getPosition());
        m_editObjekt->setScale(o->getScale());
        m_editObjekt->setRotationQuaternion(o->getRotation());
        line.m_reply = L"gesetzt!";
    } else if (command.isNamed(L"OBJ_EditCloneSaveOld")) {
        editCloneCommand(line, true);
    } else if (command.isNamed(L"OBJ_EditCloneOld")) {
        editCloneCommand(line, false);
    } else if (command.isNamed(L"OBJ_EditCloneNTimes")) {
        cloneNTimes(line);
    } else if (command.isNamed(L"OBJ_EditCloneArray")) {
        cloneArray(line);
    } else if (command.isNamed(L"OBJ_ToggleLicht")) {
        if (WorldObjekt* o = getObjekt(line.getArg(0))) {
            if (line.getArgBool(1))
                o->switchLightsOn();
            else
                o->switchLightsOff();
        }
    } else if (command.isNamed(L"OBJ_SaveObjectTransform") || command.isNamed(L"OBJ_SaveObjectTransform_Instances") ||
               command.isNamed(L"OBJ_SaveObject") || command.isNamed(L"OBJ_SaveObject_Instances") ||
               command.isNamed(L"OBJ_SaveAllVisibleObjects")) {
        // saveCommand tests the names once more to choose the format, so a new save command has to
        // be added both in the condition here and in a branch there.
        saveCommand(command, line);
    }
}

// Argument 0 is the file, argument 1 asks for insertion into the scene and argument 3 for removal
// straight after loading. Both flags count as off when they are not given.
void ObjektManager::loadFileCommand(TypedConsoleCommand& line) {
    const std::wstring file = line.getArg(0);
    // A file of the data tree, or a plain name of a world saved by the save commands.
    std::wstring source;
    // The two tests cannot both hold: a data tree name has at least two parts and thus a
    // separator, which a plain name may not contain. If neither holds, the source stays empty and
    // the load is refused below.
    if (isDataTreeFile(file))
        source = file;
    else if (isPlainFileName(file))
        source = saveFileOf(file);
    if (source.empty()) {
        logWarning(L"OBJ_LoadFile refused \"" + file +
                   L"\": object files are read only inside the data folder or the world-save folder");
        return;
    }
    XMLNode top;
    // Returning here keeps the list of the previous load, so "OBJ_Remove_Last_Loaded" still works
    // on it after a failed load.
    if (!top.load(source, 0))
        return;
    const std::vector<WorldObjekt*> loaded = loadFile(top);
    m_lastLoaded.clear();
    for (WorldObjekt* o : loaded)
        m_lastLoaded.emplace_back(o->getName(), o->getId());
    // The count is taken before the optional removal below, so it tells what the file gave, not
    // what remains.
    line.m_reply = std::to_wstring(m_lastLoaded.size()) + L" Objekte geladen";
    const int32_t argc = line.getArgCount();
    // The list finds only the objects that still live: removed ones are not added.
    if (argc >= 4 && line.getArgBool(3))
        for (WorldObjekt* o : getLastLoaded())
            removeObjekt(o);
    if (argc >= 2 && line.getArgBool(1))
        for (WorldObjekt* o : getLastLoaded())
            addToScene(o);
}

// Clones the edit object under the name in argument 0 and makes the copy the new edit object in
// move mode. With save set, the transform of the original is written first, to a file bearing the
// original's name.
void ObjektManager::editCloneCommand(TypedConsoleCommand& line, bool save) {
    if (!m_editObjekt) {
        line.m_reply = L"kein zu bearbeitendes Objekt!";
        return;
    }
    bool saved = true;
    if (save) {
        XMLNode top(L"TRANSFORM");
        saveTransform(top, m_editObjekt);
        // A failed write does not stop the cloning; it only changes the first part of the reply.
        saved = saveFile(top, m_editObjekt->getName(), line);
    }
    const std::wstring savedText = save ? (saved ? L"gespeichert, " : L"speichern fehlgeschlagen, ") : L"";
    WorldObjekt* copy = m_editObjekt->clone();
    if (copy)
        copy->setName(line.getArg(0));
    // If the name is taken, addObjekt releases the copy, and the selection and edit operation stay
    // with the original.
    if (copy && addObjekt(copy, true)) {
        setEditObjekt(copy);
        addToScene(copy);
        m_editOperation = EDIT_MOVE;
        line.m_reply = savedText + L"kopiert, hinzugefügt Bearbeitungmodus: Move";
    } else {
        line.m_reply = savedText + L"kopieren fehlgeschlagen";
    }
}

// Places n copies in a row from the first object. The step is either given as three numbers or
// measured as the distance to a second named object.
void ObjektManager::cloneNTimes(TypedConsoleCommand& line) {
    WorldObjekt* first = getObjekt(line.getArg(0));
    if (!first) {
        line.m_reply = L"Objekt nicht gefunden!";
        return;
    }
    const int32_t n = line.getArgInt(1);
    const int32_t argc = line.getArgCount();
    D3DXVECTOR3 step(0.0f, 0.0f, 0.0f);
    float k = 1.0f;
    if (argc >= 5) {
        step = D3DXVECTOR3(line.getArgFloat(2), line.getArgFloat(3), line.getArgFloat(4));
    } else if (argc >= 3) {
        if (WorldObjekt* second = getObjekt(line.getArg(2))) {
            step = second->getPosition() - first->getPosition();
            // The second object already stands one step away, so the copies start at two. With the
            // first at x 0, the second at x 5 and n 3, they land at 10, 15 and 20; with a typed
            // step of 5 they land at 5, 10 and 15.
            k = 2.0f;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        WorldObjekt* copy = cloneNamedInstance(first);
        if (!copy)
            break;
        copy->setPosition(first->getPosition() + step * k);
        if (addObjekt(copy, true))
            addToScene(copy);
        // Advances even when registering was refused, so a refused copy leaves a gap and the later
        // ones keep their places.
        k += 1.0f;
    }
    line.m_reply = L"erstellt!";
}

// Places n copies spaced by the object's own size. Arguments 2 and 3 are the factor and offset in
// units of that size, argument 4 picks one axis, and argument 5 the space in which the axis is
// meant.
void ObjektManager::cloneArray(TypedConsoleCommand& line) {
    WorldObjekt* first = getObjekt(line.getArg(0));
    if (!first) {
        line.m_reply = L"Objekt nicht gefunden!";
        return;
    }
    const int32_t n = line.getArgInt(1);
    const float factor = line.getArgFloat(2), offset = line.getArgFloat(3);
    D3DXVECTOR3 extent(0.0f, 0.0f, 0.0f);
    // The size is measured on a throwaway clone with its rotation set to zero, so the original is
    // not disturbed and the box is not widened by its rotation. The extent is copied out before
    // the clone is released, because the box is a reference into it.
    if (WorldObjekt* probe = first->clone()) {
        probe->setRotationYawPitchRoll(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        const BoundingBox& box = probe->getBoundingBox();
        extent = box.m_max - box.m_min;
        probe->release();
    }
    // Clears the other two components. With another word or none, all three stay and the copies
    // run along the box diagonal.
    const std::wstring axis = line.getArgLowerCase(4);
    if (axis == L"x")
        extent.y = extent.z = 0.0f;
    else if (axis == L"y")
        extent.x = extent.z = 0.0f;
    else if (axis == L"z")
        extent.x = extent.y = 0.0f;
    const std::wstring space = line.getArgLowerCase(5);
    // Turns the extent into a world step. It stays the identity for "world", and also for "cam"
    // when no camera is active; a word other than these two selects the object's own rotation.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (space == L"cam") {
        Camera* camera = CameraManager::getInstance() ? CameraManager::getInstance()->getActiveCamera() : nullptr;
        if (camera) {
            D3DXMATRIX rotation;
            camera->getViewRotation(rotation);
            // The view rotation leads from world to camera axes, so its inverse is needed to bring
            // a step along the camera's axes into the world.
            D3DXMatrixInverse(&m, nullptr, &rotation);
        }
    } else if (space != L"world") {
        D3DXMatrixRotationQuaternion(&m, &first->getRotation());
    }
    D3DXVECTOR3 step;
    D3DXVec3TransformCoord(&step, &extent, &m);
    for (int32_t i = 0; i < n; ++i) {
        WorldObjekt* copy = cloneNamedInstance(first);
        if (!copy)
            break;
        // With an unrotated extent of 2 along x, factor 1.5 and offset 1, the multipliers are 1,
        // 2.5 and 4, so the copies stand 2, 5 and 8 from the original.
        copy->setPosition(first->getPosition() + step * (static_cast<float>(i) * factor + offset));
        if (addObjekt(copy, true))
            addToScene(copy);
    }
    line.m_reply = L"erstellt!";
}

// Each branch builds a node tree in memory, sets the reply and then writes the tree through
// saveFile. Argument 0 is the file name, so the branches read their object names and modes from
// index 1 on.
void ObjektManager::saveCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    const int32_t argc = line.getArgCount();
    const std::wstring file = line.getArg(0);
    // Reports both outcomes despite its name. It appends, so a branch must assign its own text to
    // the reply before calling it.
    auto failed = [&](bool ok, const std::wstring& success) {
        line.m_reply += ok ? success : L"\nSpeichern fehlgeschlagen!";
    };
    if (command.isNamed(L"OBJ_SaveObjectTransform")) {
        XMLNode top(L"TRANSFORMS");
        std::wstring reply;
        for (int32_t i = 1; i < argc; ++i) {
            if (i > 1)
                reply += L"\n";
            if (WorldObjekt* o = getObjekt(line.getArg(i))) {
                saveTransform(*top.addChild(new XMLNode(L"INSTANZ")), o);
                reply += o->getName() + L"  wird gespeichert!";
            } else {
                reply += line.getArg(i) + L" nicht gefunden!";
            }
        }
        line.m_reply = reply;
        failed(saveFile(top, file, line), L"\nDaten gespeichert!");
    } else if (command.isNamed(L"OBJ_SaveObjectTransform_Instances")) {
        XMLNode top(L"TRANSFORMS");
        std::wstring reply;
        for (int32_t i = 1; i < argc; ++i) {
            if (i > 1)
                reply += L"\n";
            WorldObjekt* o = getObjekt(line.getArg(i));
            if (!o) {
                reply += line.getArg(i) + L" nicht gefunden!";
                continue;
            }
            // Instances and their source lead to the same group here, so naming either one saves
            // the whole family. Naming two members of one family writes the group twice.
            WorldObjekt* s = o->getInstanceSource();
            XMLNode* group = top.addChild(new XMLNode(L"INSTANZEN"));
            group->addAttribute(new XMLAttribute(L"BASENAME", s->getName()));
            const auto instances = s->getInstances();
            for (const auto& entry : instances)
                saveTransform(*group->addChild(new XMLNode(L"INSTANZ")), entry.second);
            reply += s->getName() + L" " + std::to_wstring(instances.size()) + L" werden gespeichert!";
        }
        line.m_reply = reply;
        failed(saveFile(top, file, line), L"\nDaten gespeichert!");
    } else if (command.isNamed(L"OBJ_SaveObject")) {
        XMLNode top(L"OBJEKTE");
        std::wstring reply;
        // Holds back the success text when no named object was found; a failed write is reported
        // regardless.
        bool any = false;
        for (int32_t i = 1; i < argc; ++i) {
            if (WorldObjekt* o = getObjekt(line.getArg(i))) {
                o->save(*top.addChild(new XMLNode(L"OBJEKT")));
                any = true;
            } else {
                reply += (i > 1 ? L"\n" : L"") + line.getArg(i) + L" nicht gefunden!";
            }
        }
        line.m_reply = reply;
        const bool ok = saveFile(top, file, line);
        if (any || !ok)
            failed(ok, L"\nObjekt gespeichert!");
    } else if (command.isNamed(L"OBJ_SaveObject_Instances")) {
        XMLNode top(L"OBJEKTE");
        WorldObjekt* o = getObjekt(line.getArg(1));
        WorldObjekt* s = o ? o->getInstanceSource() : nullptr;
        // Mode 1 writes the source in full and its instances as transforms beside it. Mode 2 wraps
        // the transforms in an arrangement that names the source. Other values, and a missing
        // argument, write each instance as a full object.
        const int32_t mode = argc >= 3 ? line.getArgInt(2) : 0;
        if (!s) {
            line.m_reply = line.getArg(1) + L" nicht gefunden!";
        } else {
            s->save(*top.addChild(new XMLNode(L"OBJEKT")));
            const auto instances = s->getInstances();
            // Shared by modes 1 and 2, which differ just in the parent node that receives the
            // list.
            auto instanceList = [&](XMLNode* parent) {
                XMLNode* group = parent->addChild(new XMLNode(L"INSTANZEN"));
                group->addAttribute(new XMLAttribute(L"BASENAME", s->getName()));
                for (const auto& entry : instances)
                    saveTransform(*group->addChild(new XMLNode(L"INSTANZ")), entry.second);
            };
            if (mode == 1) {
                instanceList(&top);
            } else if (mode == 2) {
                XMLNode* arrangement = top.addChild(new XMLNode(L"OBJEKT_ANORDNUNG"));
                XMLNode* source = arrangement->addChild(new XMLNode(L"SRC_OBJECT"));
                source->addAttribute(new XMLAttribute(L"NAME", s->getName()));
                source->addAttribute(new XMLAttribute(L"PROP", 1.0f));
                instanceList(arrangement);
            } else {
                for (const auto& entry : instances)
                    entry.second->save(*top.addChild(new XMLNode(L"OBJEKT")));
            }
            // The added one stands for the source, which was saved above in every mode.
            line.m_reply = s->getName() + L" " + std::to_wstring(instances.size() + 1) + L" werden gespeichert!";
        }
        const bool ok = saveFile(top, file, line);
        if (s || !ok)
            failed(ok, L"\nObjekte gespeichert!");
    } else if (command.isNamed(L"OBJ_SaveAllVisibleObjects")) {
        // The mode is a set of bits: 1 also saves each source in full, 2 writes the instances as
        // full objects instead of arrangements. Mode 0 gives arrangements alone, and 3 gives full
        // sources and full instances.
        const int32_t mode = argc >= 2 ? line.getArgInt(1) : 0;
        std::vector<std::wstring> excluded;
        for (int32_t i = 2; i < argc; ++i)
            excluded.push_back(line.getArg(i));
        XMLNode top(L"OBJEKTE");
        std::vector<WorldObjekt*> work;
        getObjekte(std::wstring(), work);
        // getEntry can leave names without an object in the registry, and the loop below
        // dereferences what it takes from the list.
        work.erase(std::remove(work.begin(), work.end(), nullptr), work.end());
        // Handles one instance family per round. The front object is taken off first, so the list
        // shrinks in every round even if the family has no instances.
        while (!work.empty()) {
            WorldObjekt* s = work.front()->getInstanceSource();
            work.erase(work.begin());
            if (mode & 1)
                s->save(*top.addChild(new XMLNode(L"OBJEKT")));
            XMLNode arrangement(L"OBJEKT_ANORDNUNG");
            // Stays null when instances are written as full objects; the loop below uses it just
            // in the other case.
            XMLNode* group = nullptr;
            if (!(mode & 2)) {
                XMLNode* source = arrangement.addChild(new XMLNode(L"SRC_OBJECT"));
                source->addAttribute(new XMLAttribute(L"NAME", s->getName()));
                source->addAttribute(new XMLAttribute(L"PROP", 1.0f));
                group = arrangement.addChild(new XMLNode(L"INSTANZEN"));
            }
            int32_t written = 0;
            for (const auto& entry : s->getInstances()) {
                WorldObjekt* v = entry.second;
                // Struck off before the exclusion and visibility tests, so skipped instances leave
                // the list too. Otherwise one of them would come to the front later and the whole
                // family would be written again.
                work.erase(std::remove(work.begin(), work.end(), v), work.end());
                work.erase(std::remove(work.begin(), work.end(), s), work.end());
                if (std::find(excluded.begin(), excluded.end(), v->getName()) != excluded.end())
                    continue;
                // Visible here means being in a scene graph and holding an octree node there; the
                // camera's view plays no part.
                if (!v->getSceneGraph() || !v->getOctreeNode())
                    continue;
                if (mode & 2) {
                    v->save(*top.addChild(new XMLNode(L"OBJEKT")));
                } else {
                    saveTransform(*group->addChild(new XMLNode(L"INSTANZ")), v);
                    ++written;
                }
            }
            // The arrangement is a local built in advance, so it is copied into the tree, and only
            // if an instance went into it. A family whose instances were all skipped leaves no
            // empty arrangement behind.
            if (!(mode & 2) && written > 0)
                top.addChild(new XMLNode(arrangement));
        }
        line.m_reply.clear();
        failed(saveFile(top, file, line), L"\nObjekte gespeichert!");
    }
}

// Offers texts for the argument being typed. Each text carries the whole argument part of the
// line, so the earlier arguments are put in front of the completed name.
void ObjektManager::completeArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& texts) {
    const int32_t argc = line.getArgCount();
    std::vector<WorldObjekt*> all;
    getObjekte(std::wstring(), all);
    // Skips entries without an object. With the prefix "BA" and "datei " before it, the object
    // "BAUM" yields "datei BAUM".
    auto names = [&](const std::wstring& prefix, const std::wstring& before) {
        for (WorldObjekt* o : all)
            if (o && startsWith(o->getName(), prefix))
                texts.push_back(before + o->getName());
    };
    static const wchar_t* const byName[] = {L"OBJ_Clone",           L"OBJ_Remove",
                                            L"OBJ_SetScale",        L"OBJ_SetRotationYawPitchRoll",
                                            L"OBJ_SetRotationEuler", L"obj_SetRotationQuaternion",
                                            L"OBJ_SetPosition",     L"OBJ_SetEditObject",
                                            L"OBJ_EditCopyTransforms"};
    for (const wchar_t* n : byName) {
        if (line.isNamed(n)) {
            names(line.getArg(0), std::wstring());
            return;
        }
    }
    // Completes the first argument just while it is being typed. With more arguments
    // "OBJ_EditCloneNTimes" goes on to its own branch below, where the second object is completed.
    if (argc < 2 && (line.isNamed(L"OBJ_EditCloneNTimes") || line.isNamed(L"OBJ_EditCloneArray") ||
                     line.isNamed(L"OBJ_ToggleLicht"))) {
        names(line.getArg(0), std::wstring());
        return;
    }
    static const wchar_t* const saving[] = {L"OBJ_SaveObject", L"OBJ_SaveObjectTransform",
                                            L"OBJ_SaveObjectTransform_Instances", L"OBJ_SaveObject_Instances"};
    for (const wchar_t* n : saving) {
        if (line.isNamed(n)) {
            // The first argument is a file name, for which there is nothing to offer; object names
            // start with the second.
            if (argc >= 2)
                names(line.getArg(1), line.getArg(0) + L" ");
            return;
        }
    }
    if (line.isNamed(L"OBJ_EditCloneNTimes")) {
        // A count of 2 means the third argument has not been begun, 3 that it is being typed. The
        // first object and the number are repeated in front: "A 5 BA" can become "A 5 BAUM".
        if (argc == 2 || argc == 3)
            names(line.getArg(2), line.getArg(0) + L" " + line.getArg(1) + L" ");
        return;
    }
    if (line.isNamed(L"OBJ_SetEditMode")) {
        // Lower case, as in the command itself: "MO" offers "mouse_local_space", "move" and
        // "move_cam_space".
        const std::wstring typed = line.getArgLowerCase(0);
        for (const wchar_t* word : {L"none", L"mouse_local_space", L"move", L"move_cam_space", L"scale", L"rotate"})
            if (startsWith(word, typed))
                texts.push_back(word);
    }
}

} // namespace Ostrel
