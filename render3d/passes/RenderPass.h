#pragma once
// A named pass over the scene graph: it asks the scene for its objects,
// prepares and sorts them and draws each with the technique of its kind. It
// decides itself when it is due, and holds its resources only while some
// list has activated it.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

class IDirect3DStateBlock9;

namespace Ostrel {

class BaseObjekt;
class Camera;
class D3DInterface;
class Effect;
class RenderManager;
class SceneGraph;
class XMLNode;

struct RenderPassParams {
    RenderPassParams(const std::vector<BaseObjekt*>* objectList = nullptr,
                     const D3DXVECTOR3* referencePoint = nullptr, bool sortList = true, bool bounds = false,
                     bool handleTransparency = true);

    std::vector<BaseObjekt*> objects;
    bool useObjects = false;
    bool sort = true;
    bool transparency = true;
    bool debugBounds = false;
    D3DXVECTOR3 referencePoint{0, 0, 0};
    bool useReferencePoint = false;
};

class RenderPass : public NamedObject {
public:
    RenderPass(XMLNode& node, RenderManager* manager);
    RenderPass(const std::wstring& name, const int32_t& technique, const int32_t& quality, RenderManager* manager);
    ~RenderPass() override;
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

    virtual void setSceneGraph(SceneGraph* graph) { m_sceneGraph = graph; }
    virtual void setParams(const RenderPassParams& params) { m_params = params; }
    virtual void render(Camera* camera);
    virtual bool isDue(const uint32_t& frameCounter);
    virtual void activate();
    virtual void deactivate();
    virtual int32_t getActiveCount() const { return m_activeCount; }
    // Pass kinds create their targets on true and release them on false.
    virtual void setResourcesCreated(const bool& created);
    // Pass kinds with targets of their own release and make them again (the
    // display or render size changed); plain passes have none.
    virtual void rebuildTargets() {}

    SceneGraph* getSceneGraph() const { return m_sceneGraph; }
    RenderManager* getManager() const { return m_manager; }
    const std::vector<std::wstring>& getPassNames() const { return m_passNames; }
    // The names an object's pass list is asked about; the pass's own name first.
    void setPassNames(const std::vector<std::wstring>& names) { m_passNames = names; }
    void setTechnique(const int32_t& technique) { m_technique = technique; }
    uint32_t getEveryFrame() const { return m_everyFrame; }
    uint32_t getEveryTick() const { return m_everyTick; }
    int32_t getTechnique() const { return m_technique; }
    int32_t getQuality() const { return m_quality; }
    void setQualityValue(const int32_t& quality) { m_quality = quality; }
    void setDueRule(const uint32_t& everyFrame, const uint32_t& everyTick) {
        m_everyFrame = everyFrame;
        m_everyTick = everyTick;
    }
    const RenderPassParams& getParams() const { return m_params; }

    // (pass, new effect, previous effect); after the last object with a null new effect.
    sigslot::signal3<RenderPass&, Effect*, Effect*> sigEffectChanged;
    sigslot::signal2<RenderPass&, std::vector<BaseObjekt*>&> sigRenderListReady;

    // The effect the passes drew with last; one for the whole process, so
    // passes are never drawn interleaved.
    static Effect* s_currentEffect;

protected:
    D3DInterface* m_d3d = nullptr;
    SceneGraph* m_sceneGraph = nullptr;
    RenderManager* m_manager = nullptr;
    std::vector<std::wstring> m_passNames;
    uint32_t m_everyFrame = 1;
    uint32_t m_everyTick = 0;
    uint32_t m_lastDueTick = 0;
    int32_t m_technique = 0;
    int32_t m_quality = 0;
    IDirect3DStateBlock9* m_stateBlock = nullptr;
    RenderPassParams m_params;
    int32_t m_activeCount = 0;
};

} // namespace Ostrel
