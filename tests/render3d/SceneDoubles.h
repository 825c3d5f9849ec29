/*
 * Stands in for a scene so that a test can drive a render pass without real geometry. The test
 * fills the scene graph with pointers to objects it owns and gives each object its pass names. The
 * scene graph filters by those names and logs the calls that build and prepare the list, while a
 * drawn object adds its name to a log shared with the others. Nothing here empties either log, so
 * a test that draws twice clears them in between.
 */
#pragma once
// A scene graph and world objects that record what the pipeline asks of them.

#include "render3d/SceneInterfaces.h"

#include <string>
#include <vector>

namespace render3dtest {

class RecordingObjekt : public Ostrel::BaseObjekt {
public:
    // The log is held by reference and the effect as a bare pointer; neither is owned, and both
    // must outlive the object.
    RecordingObjekt(const std::wstring& name, std::vector<std::wstring>& log, Ostrel::Effect* effect = nullptr,
                    bool transparent = false, bool drawable = true)
        : BaseObjekt(name), m_log(log), m_effect(effect), m_transparent(transparent), m_drawable(drawable) {}

    bool isDrawable() override { return m_drawable; }
    bool isTransparent() override { return m_transparent; }
    // No name list means that any object takes part. Otherwise one common name is enough, compared
    // exactly, and an object without pass names is never picked.
    bool isInRenderPass(const std::vector<std::wstring>* names) override {
        if (!names) {
            return true;
        }
        for (const std::wstring& n : *names) {
            for (const std::wstring& mine : m_passes) {
                if (n == mine) {
                    return true;
                }
            }
        }
        return false;
    }
    void getTechnique(const int32_t& kind, const int32_t& quality) override {
        m_kind = kind;
        m_quality = quality;
    }
    Ostrel::Effect* getEffect() override { return m_effect; }
    void render(Ostrel::Camera*) override { m_log.push_back(getName()); }
    const D3DXMATRIX& getWorldMatrix() override { return m_world; }
    const D3DXVECTOR3& getPosition() override { return m_position; }
    const Ostrel::BoundingBox& getBoundingBox() override { return m_box; }
    uint32_t getCameraAttachPointCount() override { return 0; }
    Ostrel::AttachPoint* getCameraAttachPoint(const uint32_t&) override { return nullptr; }

    std::vector<std::wstring> m_passes;
    std::vector<std::wstring>& m_log;
    Ostrel::Effect* m_effect;
    bool m_transparent;
    bool m_drawable;
    // The tests read -1 as \"was never asked for a technique\". Each call overwrites the pair, so
    // only the latest request can be seen.
    int32_t m_kind = -1;
    int32_t m_quality = -1;
    D3DXMATRIX m_world{};
    D3DXVECTOR3 m_position{0, 0, 0};
    Ostrel::BoundingBox m_box;
};

// Hands out the objects that take part in the asked passes, in insertion
// order; sorting reverses the list so a test sees whether it ran.
class RecordingSceneGraph : public Ostrel::SceneGraph {
public:
    // Appends to the list without emptying it and does not look at isDrawable, so dropping
    // undrawable objects is left to the pass under test.
    void getRenderList(Ostrel::Camera*, std::vector<Ostrel::BaseObjekt*>& list,
                       const std::vector<std::wstring>* names, const bool&) override {
        calls.push_back(L"getRenderList");
        for (Ostrel::BaseObjekt* o : objects) {
            if (o->isInRenderPass(names)) {
                list.push_back(o);
            }
        }
    }
    // Neither filters by pass name nor logs the call, so a test cannot tell from the call log that
    // it ran.
    void getVisibleObjects(Ostrel::Camera*, std::vector<Ostrel::BaseObjekt*>& list) override {
        list.insert(list.end(), objects.begin(), objects.end());
    }
    void calcCameraParams(Ostrel::Camera*, std::vector<Ostrel::BaseObjekt*>&, const D3DXVECTOR3* point) override {
        calls.push_back(L"calcCameraParams");
        // The point is copied, as the pointer need not stay valid after the call. The filler for
        // null is itself a possible point, so hadPoint is what tells the two apart.
        lastPoint = point ? *point : D3DXVECTOR3(-1, -1, -1);
        hadPoint = point != nullptr;
    }
    void createInstanceList(std::vector<Ostrel::BaseObjekt*>&) override { calls.push_back(L"createInstanceList"); }
    void sort(std::vector<Ostrel::BaseObjekt*>& list) override {
        calls.push_back(L"sort");
        // The reversed order is built in a second vector because a vector must not be assigned
        // from iterators into itself.
        std::vector<Ostrel::BaseObjekt*> reversed(list.rbegin(), list.rend());
        list = reversed;
    }
    void setLightParams(std::vector<Ostrel::BaseObjekt*>&) override { calls.push_back(L"setLightParams"); }
    Ostrel::SunLightSystem* getSunLightSystem() override { return nullptr; }

    std::vector<Ostrel::BaseObjekt*> objects;
    std::vector<std::wstring> calls;
    D3DXVECTOR3 lastPoint{0, 0, 0};
    bool hadPoint = false;
};

} // namespace render3dtest
