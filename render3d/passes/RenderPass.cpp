/*
 * Decides when a pass is due, counts its users and draws its objects. render() takes the object
 * list from the parameters or the scene graph, lets listeners change it, filters, instances and
 * sorts it, then draws object by object and switches effects only where they differ. Device state
 * is saved before and restored after. The current effect and the last bound geometry are shared by
 * the whole process and reset at the start of each drawing.
 */
#include "render3d/passes/RenderPass.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/crt/TickCount.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/RenderTypes.h"
#include "render3d/SceneInterfaces.h"

namespace Ostrel {

Effect* RenderPass::s_currentEffect = nullptr;

RenderPassParams::RenderPassParams(const std::vector<BaseObjekt*>* objectList, const D3DXVECTOR3* point,
                                   bool sortList, bool bounds, bool handleTransparency)
    : sort(sortList), transparency(handleTransparency), debugBounds(bounds) {
    // The list is copied, so the caller's vector may change or go afterwards. A given but empty
    // list still sets useObjects and draws nothing, whereas a null one makes render() ask the
    // scene graph.
    if (objectList) {
        objects = *objectList;
        useObjects = true;
    }
    if (point) {
        referencePoint = *point;
        useReferencePoint = true;
    }
}

RenderPass::RenderPass(XMLNode& node, RenderManager* manager)
    : NamedObject(node), m_d3d(D3DInterface::getInstance()), m_manager(manager) {
    // Objects are looked up by these names, so a pass answers to its own name until setPassNames()
    // replaces the list.
    m_passNames.push_back(getName());
    if (XMLAttribute* a = node.findAttribute(L"EVERY_FRAME")) {
        m_everyFrame = uint32_t(a->asInt());
    }
    if (XMLAttribute* a = node.findAttribute(L"EVERY_TICK")) {
        m_everyTick = uint32_t(a->asInt());
    }
    if (XMLAttribute* a = node.findAttribute(L"TECHNIQUE")) {
        m_technique = passTechniqueFromWord(a->getValue());
    }
}

RenderPass::RenderPass(const std::wstring& name, const int32_t& technique, const int32_t& quality,
                       RenderManager* manager)
    : NamedObject(name), m_d3d(D3DInterface::getInstance()), m_manager(manager), m_technique(technique),
      m_quality(quality) {
    m_passNames.push_back(getName());
}

RenderPass::~RenderPass() = default;

bool RenderPass::isDue(const uint32_t& frameCounter) {
    const uint32_t now = crt::getTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32. With m_everyTick at 0 this test holds on each call, so the frame rule counts only beside
    // a tick period. With 100 ticks and 4 frames the pass is due after 100 ticks, or earlier at a
    // frame counter divisible by 4.
    if (now - m_lastDueTick >= m_everyTick) {
        m_lastDueTick = now;
        return true;
    }
    // Also keeps the modulo below from dividing by zero.
    if (m_everyFrame == 0) {
        m_lastDueTick = now;
        return true;
    }
    if (frameCounter % m_everyFrame != 0) {
        return false;
    }
    m_lastDueTick = now;
    return true;
}

void RenderPass::activate() {
    // Only the step from 0 to 1 creates resources; further users just raise the count, and each
    // needs its own deactivate().
    if (++m_activeCount == 1) {
        setResourcesCreated(true);
    }
}

void RenderPass::deactivate() {
    if (m_activeCount > 0) {
        --m_activeCount;
    }
    // A call at count 0 leaves the count there but reports false once more, so overrides of
    // setResourcesCreated() must bear being told to release twice.
    if (m_activeCount == 0) {
        setResourcesCreated(false);
    }
}

void RenderPass::setResourcesCreated(const bool&) {}

namespace {

// Opens a performance event and closes it on every way out.
class PerfEvent {
public:
    PerfEvent(D3DCOLOR colour, const std::wstring& name) { D3DPERF_BeginEvent(colour, name.c_str()); }
    ~PerfEvent() { D3DPERF_EndEvent(); }
    PerfEvent(const PerfEvent&) = delete;
    PerfEvent& operator=(const PerfEvent&) = delete;
};

constexpr D3DCOLOR kPassColour = 0xFF00FF00;

} // namespace

void RenderPass::render(Camera* camera) {
    PerfEvent whole(kPassColour, L"RenderPass::render");
    if (m_activeCount == 0 || !m_sceneGraph) {
        return;
    }
    IDirect3DDevice9* device = m_d3d ? m_d3d->getDevice() : nullptr;
    if (device) {
        // Captures the whole device state, so that what effects and objects set below does not
        // leak into the next pass. The block is kept in a member, so one pass must not be rendered
        // from within its own render().
        device->CreateStateBlock(D3DSBT_ALL, &m_stateBlock);
    }
    std::vector<BaseObjekt*> list;
    if (m_params.useObjects) {
        list = m_params.objects;
    } else {
        PerfEvent e(kPassColour, L"m_scenegraph->getRenderList");
        m_sceneGraph->getRenderList(camera, list, &m_passNames, false);
    }
    {
        PerfEvent e(kPassColour, L"m_scenegraph->calcCameraParams");
        m_sceneGraph->calcCameraParams(camera, list, m_params.useReferencePoint ? &m_params.referencePoint : nullptr);
    }
    // Listeners get the list by reference and before the filter, so objects they add are still
    // checked for being drawable.
    sigRenderListReady(*this, list);
    {
        PerfEvent e(kPassColour, L"Nicht zeichenbare Objekte rausnehmen");
        // Runs from the back, as erasing an element moves only those after it, which have been
        // checked already.
        for (size_t i = list.size(); i-- > 0;) {
            if (!list[i] || !list[i]->isDrawable()) {
                list.erase(list.begin() + std::ptrdiff_t(i));
            }
        }
    }
    {
        PerfEvent e(kPassColour, L"m_scenegraph->createInstanceList");
        m_sceneGraph->createInstanceList(list);
    }
    if (m_params.sort) {
        PerfEvent e(kPassColour, L"m_scenegraph->sort");
        m_sceneGraph->sort(list);
    }
    {
        PerfEvent e(kPassColour, L"m_scenegraph->setLightParams");
        m_sceneGraph->setLightParams(list);
    }
    if (device) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
    // With no current effect the first object counts as an effect change, so listeners set their
    // parameters anew in each render() even if the effect was used just before.
    s_currentEffect = nullptr;
    BaseObjekt::s_lastBoundGeometry = nullptr;
    // Blending would mix the values these techniques write with those already in the target.
    const bool handleTransparency =
        m_params.transparency && m_technique != T_DEPTH && m_technique != T_DEPTH_LINEAR && m_technique != T_SSOA;
    bool lastTransparent = false;
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        BaseObjekt* object = list[i];
        if (!object || !object->isDrawable()) {
            continue;
        }
        object->getTechnique(m_technique, m_quality);
        Effect* effect = object->getEffect();
        if (!effect) {
            continue;
        }
        const bool effectChanged = effect != s_currentEffect;
        if (effectChanged) {
            // The old effect is closed before the signal and the new one opened after it.
            // Parameters that listeners set are therefore in place when BeginPass() hands them to
            // the device; inside an open pass they would need CommitChanges().
            if (s_currentEffect && s_currentEffect->getD3DXEffect()) {
                s_currentEffect->getD3DXEffect()->EndPass();
                s_currentEffect->getD3DXEffect()->End();
            }
            D3DPERF_SetMarker(kPassColour, L"Effect Changed");
            Effect* previous = s_currentEffect;
            sigEffectChanged(*this, effect, previous);
            s_currentEffect = effect;
            if (ID3DXEffect* fx = effect->getD3DXEffect()) {
                fx->SetTechnique(effect->getTechnique(0));
                UINT passes = 0;
                fx->Begin(&passes, 0);
                fx->BeginPass(0);
            }
        }
        if (handleTransparency) {
            const bool transparent = object->isTransparent();
            // A newly opened effect may set blend states itself, so they are set again after each
            // effect change even if the transparency is the same.
            if (transparent != lastTransparent || effectChanged) {
                D3DPERF_SetMarker(kPassColour, L"Transparent Changed");
                lastTransparent = transparent;
                if (device) {
                    if (transparent) {
                        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                    } else {
                        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                    }
                }
            }
        }
        PerfEvent e(kPassColour, object->getName());
        object->render(camera);
    }
    // Closes the effect left open by the last object; the loop closes an effect only when another
    // follows.
    if (s_currentEffect) {
        if (ID3DXEffect* fx = s_currentEffect->getD3DXEffect()) {
            fx->EndPass();
            fx->End();
        }
        sigEffectChanged(*this, nullptr, s_currentEffect);
    }
    if (m_stateBlock) {
        m_stateBlock->Apply();
        m_stateBlock->Release();
        m_stateBlock = nullptr;
    }
}

} // namespace Ostrel
