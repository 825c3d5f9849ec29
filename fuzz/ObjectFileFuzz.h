/*
 * objectFile registers one creator for four object kinds, then loads the decoded tree twice into a
 * manager tied to a scene graph. Console lines reach the loaded objects by name through the
 * command bus, and the render list calls then work on whatever the graph holds. The creators are
 * shared by all managers, so they are set before the inner block and reset after it, when manager
 * and graph are gone.
 */
#pragma once
// An object file on arbitrary bytes: read by the object manager into a scene
// graph (twice, so names repeat), its objects copied, moved, listed for a
// pass, grouped, sorted and removed through the console, and the same tree
// read as the sun's settings. Runs without a device: nothing is drawn.

#include "core/ConsoleCommand.h"
#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"
#include "render3d/camera/LookAtCamera.h"
#include "world/OstrelObjekt/BaseObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/scene/SceneGraph.h"

#include <string>
#include <vector>

namespace ostrelfuzz {

// A plain box standing for every object kind.
class FuzzBoxObjekt : public Ostrel::WorldObjekt {
public:
    FuzzBoxObjekt(Ostrel::XMLNode& node, Ostrel::ObjektManager* manager) : WorldObjekt(node, manager) {}
    FuzzBoxObjekt(const FuzzBoxObjekt&) = default;
    WorldObjekt* clone() override { return new FuzzBoxObjekt(*this); }
    // Objects with an odd id may be instanced and those with an even id may not, so
    // createInstanceList can meet both answers in one list.
    bool canInstance() override { return (getId() & 1) != 0; }
    // The box reaches one unit from the position on every axis: at (1, 2, 3) it spans (0, 1, 2) to
    // (2, 3, 4).
    void calcBoundingBox() override {
        m_boundingBox = Ostrel::BoundingBox(m_worldPosition - D3DXVECTOR3(1, 1, 1), m_worldPosition + D3DXVECTOR3(1, 1, 1));
    }
    void calcBoundingSphere() override { m_boundingSphere = Ostrel::BoundingSphere(m_worldPosition, 1.0f); }
};

inline void objectFileCommand(const std::wstring& text) {
    Ostrel::TypedConsoleCommand line(text);
    Ostrel::ConsoleCommandBus::getInstance().execute(line);
}

inline int objectFile(const uint8_t* data, size_t size) {
    using namespace Ostrel;
    const std::wstring text = crt::decodeTextFile(data, size);
    XMLNode root;
    if (!root.load(text, 1))
        return 0;
    for (const wchar_t* kind : {L"MESH", L"HEIGHTMAP", L"STREET", L"COORDS"})
        ObjektManager::setCreator(kind, [](XMLNode& entry, ObjektManager* manager) {
            return static_cast<WorldObjekt*>(new FuzzBoxObjekt(entry, manager));
        });
    {
        // Locals are destroyed in reverse order, so the manager goes first and the graph it points
        // to is still alive at that time.
        WorldSceneGraph graph;
        ObjektManager manager;
        manager.setSceneGraph(&graph);
        graph.setObjektManager(&manager);
        std::vector<WorldObjekt*> loaded = manager.loadFile(root);
        manager.loadFile(root);
        // The names are copied as strings so that the commands below, removal included, need not
        // go through the loaded pointers.
        std::vector<std::wstring> names;
        for (WorldObjekt* o : loaded)
            names.push_back(o->getName());
        for (size_t i = 0; i < names.size() && i < 8; ++i) {
            objectFileCommand(L"OBJ_Clone " + names[i] + L" kopie" + std::to_wstring(i));
            objectFileCommand(L"OBJ_EditCloneNTimes " + names[i] + L" 2 1 0 0");
            objectFileCommand(L"OBJ_SetPosition " + names[i] + L" 1 2 3");
            // A quaternion of four zeros has length zero and stands for no rotation, so it cannot
            // be normalised.
            objectFileCommand(L"obj_SetRotationQuaternion " + names[i] + L" 0 0 0 0");
            objectFileCommand(L"SG_addObject kopie" + std::to_wstring(i));
        }
        LookAtCamera camera(L"fuzz");
        camera.setEyePosition(D3DXVECTOR3(0, 0, -5));
        camera.updateMatrices();
        std::vector<BaseObjekt*> list;
        const std::vector<std::wstring> path = {L"DIFFUSE", L"STEP"};
        graph.getRenderList(&camera, list, &path, false);
        graph.getRenderList(&camera, list, nullptr, false);
        graph.calcCameraParams(&camera, list, nullptr);
        graph.createInstanceList(list);
        graph.sort(list);
        graph.setLightParams(list);
        for (BaseObjekt* o : list)
            o->getTechnique(4, 2);
        for (size_t i = 0; i < names.size() && i < 4; ++i)
            objectFileCommand(L"OBJ_Remove " + names[i]);
        objectFileCommand(L"OBJ_Remove_Last_Loaded");
        graph.getSunLight().load(root);
        graph.getSunLight().setTime(9, 30, 0);
    }
    // setCreator is static and its entries outlive the manager, so the four kinds are reset here
    // for the next run to set again.
    for (const wchar_t* kind : {L"MESH", L"HEIGHTMAP", L"STREET", L"COORDS"})
        ObjektManager::setCreator(kind, nullptr);
    return 0;
}

} // namespace ostrelfuzz
