// The deferred stage's object: configuration, the switch, its device
// targets, the G-buffer pass, the per-frame binding of the light effects,
// compose, and the lists of lights and templates.

#include "render3d/deferred/DeferredRenderer.h"
#include "render3d/passes/PassTargets.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MeshResource.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/RenderManager.h"
#include "render3d/camera/Camera.h"
#include "render3d/deferred/DeferredLight.h"
#include "render3d/passes/CubeMapPass.h"
#include "render3d/passes/RenderPass.h"
#include "render3d/passes/ShadowPasses.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Ostrel {

// Owns the deferred stage's device targets and runs the steps around the light passes. configure
// fills effects, passes and lights from XML, and setActive leads to initDeferred, which creates
// the targets as long as this global switch is on. m_active is the wanted state and m_created
// tells whether the targets exist; device resets and size changes drop the targets and build them
// again from m_active. In a frame clearGBuffer comes first, then renderGBuffer, the light passes
// with prepareShaders, and compose. Lights, templates, effects and passes are reference counted,
// and each holder gives back its own reference.
bool DeferredRenderer::s_globalDeferred = false;

namespace {


constexpr D3DCOLOR kDeferredColour = 0xFF00FF00;

// For Direct3D objects, which count through Release. The pointer is nulled, so dropping it a
// second time does nothing.
template <class T>
void dropCom(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The same for the engine's own counted objects, whose method is the lower-case release.
template <class T>
void dropCounted(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}

// Takes every entry that is the light out of the list, each with its reference.
bool eraseLight(std::vector<DeferredLight*>& list, DeferredLight* light, bool dropShadowMaps) {
    bool removed = false;
    for (size_t i = 0; i < list.size();) {
        if (list[i] != light) {
            ++i;
            continue;
        }
        // The maps are freed while the list's reference still keeps the light alive; after release
        // it may be gone.
        if (dropShadowMaps) {
            light->releaseShadowMaps();
        }
        list.erase(list.begin() + std::ptrdiff_t(i));
        light->release();
        removed = true;
    }
    return removed;
}

// Returns the first light whose name matches exactly, or null. No reference is added, so a caller
// that keeps the light must call addRef.
DeferredLight* lightNamed(const std::vector<DeferredLight*>& list, const std::wstring& name) {
    for (DeferredLight* l : list) {
        if (l->getName() == name) {
            return l;
        }
    }
    return nullptr;
}

ID3DXEffect* compiled(Effect* e) {
    return e ? e->getD3DXEffect() : nullptr;
}

} // namespace

DeferredRenderer::DeferredRenderer(RenderManager* manager)
    : m_manager(manager), m_d3d(D3DInterface::getInstance()), m_lightPostEffects(manager) {
    m_cubeTexture = new TextureCube();
    // Targets in the default pool must be gone before a Direct3D 9 device can be reset, hence the
    // release before the reset and the rebuild after it.
    if (m_d3d) {
        m_d3d->sigBeforeReset.connect(this, &DeferredRenderer::releaseResources);
        m_d3d->sigAfterReset.connect(this, &DeferredRenderer::onDeviceReady);
    }
    if (m_manager) {
        m_manager->sigRenderSizeChanged.connect(this, &DeferredRenderer::onRenderSizeChanged);
    }
    // Off until initDeferred gets past its checks and turns the light post effects on.
    m_lightPostEffects.setEnabled(false);
    if (m_d3d && m_d3d->isInitialised()) {
        // With a device already there the targets can be made now; otherwise onDeviceReady tries
        // again once the device has been created.
        initDeferred(m_active);
    } else if (m_d3d) {
        m_d3d->sigDeviceCreated.connect(this, &DeferredRenderer::onDeviceReady);
    }
}

DeferredRenderer::~DeferredRenderer() {
    releaseAll();
    releaseLights();
    for (EffectSlot slot : {Clear, Point, Directional, Spot, Compose, Emissive}) {
        dropCounted(m_effects[slot]);
    }
    // The four passes are deactivated before the first reference is given back. Each held pass was
    // activated and referenced once by setRenderPass, and this undoes both.
    RenderPass* passes[] = {m_gbufferPass, m_spotShadowPass, m_pointShadowPass, m_dirShadowPass};
    for (RenderPass* p : passes) {
        if (p) {
            p->deactivate();
        }
    }
    for (RenderPass* p : passes) {
        if (p) {
            p->release();
        }
    }
    dropCounted(m_sphere);
    dropCounted(m_cubeTexture);
}

// Null stands for "no device yet"; callers test it before they touch the device, except
// beginTarget, endTarget and drawQuad, which rely on their callers having done so.
IDirect3DDevice9* DeferredRenderer::device() const {
    return m_d3d && m_d3d->isInitialised() ? m_d3d->getDevice() : nullptr;
}

// Swaps the pass in a slot. The slot owns one reference and one activation, so the old pass gives
// up both before the new one gets them. A null found just empties the slot.
void DeferredRenderer::setRenderPass(RenderPass*& held, RenderPass* found) {
    if (held) {
        held->deactivate();
        held->release();
        held = nullptr;
    }
    if (found) {
        found->setSceneGraph(m_sceneGraph);
        found->addRef();
        found->activate();
        held = found;
    }
}

void DeferredRenderer::configure(XMLNode& node) {
    const struct {
        const wchar_t* key;
        EffectSlot slot;
    } effectKeys[] = {{L"CLEAR_EFFECT", Clear},         {L"POINT_LIGHT_EFFECT", Point},
                      {L"DIRECTIONAL_LIGHT_EFFECT", Directional}, {L"EMISSIVE_LIGHT_EFFECT", Emissive},
                      {L"SPOT_LIGHT_EFFECT", Spot},     {L"COMPOSE_EFFECT", Compose}};
    EffectManager* effects = m_d3d ? m_d3d->getEffectManager() : nullptr;
    for (const auto& k : effectKeys) {
        if (XMLAttribute* a = node.findAttribute(k.key)) {
            // The old effect goes before the lookup, so an unknown name leaves the slot empty and
            // the passes that need it are skipped. A key that is absent leaves the slot as it was.
            dropCounted(m_effects[k.slot]);
            if (Effect* e = effects ? effects->findEffect(a->getValue()) : nullptr) {
                e->addRef();
                m_effects[k.slot] = e;
            } else {
                logWarning(L"Deferred-Renderer: Effekt " + a->getValue() + L" nicht gefunden");
            }
        }
    }
    // Without this mesh beginLightPass turns down point and spot lights; directional lights need
    // no sphere.
    if (XMLAttribute* a = node.findAttribute(L"KUGEL_MESH")) {
        dropCounted(m_sphere);
        NamedObjectPool* pool = m_d3d ? m_d3d->getNamedObjectPool() : nullptr;
        if (MeshResource* mesh = pool ? pool->findMesh(a->getValue()) : nullptr) {
            mesh->addRef();
            m_sphere = mesh;
        }
    }
    auto findPass = [this](XMLAttribute* a) { return m_manager ? m_manager->findRenderPass(a->getValue()) : nullptr; };
    if (XMLAttribute* a = node.findAttribute(L"GBUFFER_PASS")) {
        setRenderPass(m_gbufferPass, findPass(a));
    }
    if (XMLAttribute* a = node.findAttribute(L"SHADOWPASS_SPOT")) {
        setRenderPass(m_spotShadowPass, findPass(a));
    }
    if (XMLAttribute* a = node.findAttribute(L"SHADOWPASS_DIRECTION")) {
        // A pointer to the derived class cannot bind to RenderPass*&, so a local copy goes through
        // setRenderPass and is written back. A pass of another class becomes null in the
        // dynamic_cast and empties the slot, which makes the static_cast below valid.
        RenderPass* held = m_dirShadowPass;
        setRenderPass(held, dynamic_cast<RenderPassPSSMShadowMap*>(findPass(a)));
        m_dirShadowPass = static_cast<RenderPassPSSMShadowMap*>(held);
    }
    if (XMLAttribute* a = node.findAttribute(L"SHADOWPASS_POINT")) {
        RenderPass* held = m_pointShadowPass;
        setRenderPass(held, dynamic_cast<RenderPassCubeMap*>(findPass(a)));
        m_pointShadowPass = static_cast<RenderPassCubeMap*>(held);
    }
    if (XMLNode* active = node.findChild(L"ACTIVE_LIGHTS")) {
        const uint32_t count = active->countChildren(L"LIGHT");
        for (uint32_t n = 0; n < count; ++n) {
            XMLNode* child = active->findChild(L"LIGHT", int32_t(n));
            if (!child) {
                continue;
            }
            auto* light = new DeferredLight(*child);
            // A later light replaces active ones of the same name. The loop repeats until none is
            // left, as addLight compares pointers and not names.
            while (DeferredLight* old = findActiveLight(light->getName())) {
                removeLight(old);
            }
            addLight(light);
            // addLight took its own reference, so the one from construction is given back and the
            // list remains the owner.
            light->release();
        }
    }
    if (XMLNode* templates = node.findChild(L"VORLAGE_LIGHTS")) {
        const uint32_t count = templates->countChildren(L"LIGHT");
        for (uint32_t n = 0; n < count; ++n) {
            if (XMLNode* child = templates->findChild(L"LIGHT", int32_t(n))) {
                auto* light = new DeferredLight(*child);
                addLightTemplate(light, true);
                light->release();
            }
        }
    }
    if (XMLNode* post = node.findChild(L"LIGHT_POSTEFFECTS")) {
        if (XMLAttribute* a = post->findAttribute(L"ENABLE")) {
            m_blurLights = a->asBool();
        }
        if (XMLAttribute* a = post->findAttribute(L"ENABLE_ONLY_WITH_SOFT_SHADOWS")) {
            m_onlyWithSoftShadows = a->asBool();
        }
        const uint32_t count = post->countChildren(L"POSTEFFECT");
        for (uint32_t n = 0; n < count; ++n) {
            if (XMLNode* child = post->findChild(L"POSTEFFECT", int32_t(n))) {
                if (PostEffect* e = RenderManager::createPostEffect(*child, &m_lightPostEffects, this)) {
                    // No addRef here: the list takes over the reference from creation, and
                    // releaseLights gives it back. Configuring again appends to the effects
                    // already present.
                    m_lightPostEffects.getActiveEffects().push_back(e);
                }
            }
        }
    }
    // Handled last, so that listeners of sigActiveChanged find effects, passes and lights in
    // place.
    if (XMLAttribute* a = node.findAttribute(L"ENABLE")) {
        setActive(a->asBool());
    }
}

// Returns the state reached, not the one asked for. If the targets cannot be made, m_active falls
// back to false, and going from off to a failed on sends no signal.
bool DeferredRenderer::setActive(const bool& on) {
    const bool old = m_active;
    m_active = on;
    if (on != old) {
        initDeferred(m_active);
        m_active = m_created;
    }
    if (m_active != old) {
        sigActiveChanged(m_active);
    }
    if (!m_active && m_created) {
        releaseResources();
    }
    return m_active;
}

// Creates the targets, or drops them when on is false; with targets present, asking for on changes
// nothing. Callers pass m_active itself by reference, so on has to be read before m_active is
// written below and must not be read after that.
void DeferredRenderer::initDeferred(const bool& on) {
    if (!on) {
        m_active = false;
        if (m_created) {
            m_lightPostEffects.setEnabled(false);
            releaseResources();
        }
        return;
    }
    if (m_created) {
        return;
    }
    // Stays false on each early return below and turns true again at the very end. After a failure
    // the reset and resize handlers therefore pass false, and it takes setActive(true) to try
    // again.
    m_active = false;
    IDirect3DDevice9* dev = device();
    if (!s_globalDeferred || !dev || !m_manager) {
        return;
    }
    D3DCAPS9 caps{};
    dev->GetDeviceCaps(&caps);
    // The G-buffer pass writes colour, normal, depth and misc in one go, which takes four render
    // targets at once.
    m_fourTargets = caps.NumSimultaneousRTs >= 4;
    if (!m_fourTargets) {
        logWarning(L"Deferred-Renderer: das Gerät hat keine vier gleichzeitigen Renderziele");
        return;
    }
    m_lightPostEffects.setEnabled(true);
    m_lightPostEffects.setDeferredMode(true);
    int32_t w = 0, h = 0;
    m_manager->getRenderSize(w, h);
    const float W = float(uint32_t(std::max(w, 0))), H = float(uint32_t(std::max(h, 0)));
    // Screen positions are already transformed. In Direct3D 9 pixel centres lie on whole numbers,
    // so the quad is moved by half a pixel to line texels up with pixels: at 800 x 600 it runs
    // from -0.5 to 799.5 and from -0.5 to 599.5. The corner order top left, top right, bottom
    // left, bottom right suits the triangle strip in drawQuad.
    m_quad = {PostEffectVertex{-0.5f, -0.5f, 1, 1, 0, 0, 0, 0}, PostEffectVertex{W - 0.5f, -0.5f, 1, 1, 1, 0, 1, 0},
              PostEffectVertex{-0.5f, H - 0.5f, 1, 1, 0, 1, 0, 1},
              PostEffectVertex{W - 0.5f, H - 0.5f, 1, 1, 1, 1, 1, 1}};
    // Half a pixel in texture coordinates: at 800 x 600 that is 0.000625 and about 0.000833. A
    // size of zero gives 0 instead of a division by zero.
    m_halfPixel = D3DXVECTOR2(W > 0 ? 0.5f / W : 0.0f, H > 0 ? 0.5f / H : 0.0f);
    // Whatever was made before a failure is let go at once, so a retry after
    // a reset or a resize leaks nothing.
    auto fail = [this](const wchar_t* what) {
        logWarning(std::wstring(L"Deferred-Renderer: ") + what + L" konnte nicht erstellt werden");
        releaseAll();
    };
    // The size is tested first, so an empty render area ends here before a buffer or texture is
    // requested.
    if (w <= 0 || h <= 0 ||
        dev->CreateVertexBuffer(sizeof(m_quad), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                &m_quadBuffer, nullptr) < 0 ||
        !m_quadBuffer) {
        m_quadBuffer = nullptr;
        fail(L"der Vertexbuffer");
        return;
    }
    void* bytes = nullptr;
    if (m_quadBuffer->Lock(0, 0, &bytes, D3DLOCK_DISCARD) >= 0 && bytes) {
        std::memcpy(bytes, m_quad.data(), sizeof(m_quad));
        m_quadBuffer->Unlock();
    }
    // Bit 2 of m_hdrMode selects 16-bit floats, which keep sums of light above 1; the 8-bit format
    // cuts them off there. passIntensity tests the same bit, so the two must stay in step.
    const D3DFORMAT lightFormat = (m_hdrMode & 2) ? D3DFMT_A16B16G16R16F : D3DFMT_A8R8G8B8;
    const struct {
        IDirect3DTexture9** texture;
        IDirect3DSurface9** surface;
        D3DFORMAT format;
        const wchar_t* name;
    } targets[] = {{&m_colourTexture, &m_colourSurface, D3DFMT_A8R8G8B8, L"m_color_tex"},
                   {&m_normalTexture, &m_normalSurface, D3DFMT_A8R8G8B8, L"m_normal_tex"},
                   {&m_miscTexture, &m_miscSurface, D3DFMT_A8R8G8B8, L"m_misc_tex"},
                   {&m_depthTexture, &m_depthSurface, D3DFMT_R32F, L"m_depth_tex"},
                   {&m_lightTexture, &m_lightSurface, lightFormat, L"m_light_tex"},
                   {&m_outputTexture, &m_outputSurface, lightFormat, L"m_backbuffer_tex"}};
    for (const auto& t : targets) {
        if (dev->CreateTexture(UINT(w), UINT(h), 1, D3DUSAGE_RENDERTARGET, t.format, D3DPOOL_DEFAULT, t.texture,
                               nullptr) < 0 ||
            !*t.texture) {
            *t.texture = nullptr;
            fail(t.name);
            return;
        }
        // GetSurfaceLevel adds a reference of its own, so texture and surface are both stored and
        // both released in releaseAll.
        if ((*t.texture)->GetSurfaceLevel(0, t.surface) < 0 || !*t.surface) {
            *t.surface = nullptr;
            fail(t.name);
            return;
        }
    }
    // Set once the whole set exists. The frame's methods test m_created and then use the surfaces
    // without further checks.
    m_created = true;
    m_active = true;
}

// Also cleans up a half-built set, since null pointers are skipped. m_active is left alone, which
// lets the reset and resize handlers rebuild from it.
void DeferredRenderer::releaseAll() {
    dropCom(m_colourTexture);
    dropCom(m_colourSurface);
    dropCom(m_normalTexture);
    dropCom(m_normalSurface);
    dropCom(m_miscTexture);
    dropCom(m_miscSurface);
    dropCom(m_depthTexture);
    dropCom(m_depthSurface);
    dropCom(m_lightTexture);
    dropCom(m_lightSurface);
    dropCom(m_outputTexture);
    dropCom(m_outputSurface);
    dropCom(m_spotTexture);
    dropCom(m_spotSurface);
    for (IDirect3DTexture9*& t : m_dirTextures) {
        dropCom(t);
    }
    m_dirTextures.clear();
    for (IDirect3DSurface9*& s : m_dirSurfaces) {
        dropCom(s);
    }
    m_dirSurfaces.clear();
    dropCom(m_spotRts);
    dropCom(m_quadBuffer);
    dropCom(m_stateBlock);
    if (m_cubeTexture) {
        m_cubeTexture->reset();
    }
    // No real map has the size -1, so these values mark the shadow working maps as absent.
    m_spotSize = m_cubeSize = m_dirSize = -1;
    m_created = false;
}

// Does nothing unless a complete set exists; the failure path in initDeferred calls releaseAll
// directly, because m_created is still false there.
void DeferredRenderer::releaseResources() {
    if (m_created) {
        releaseAll();
    }
}

void DeferredRenderer::onDeviceReady() {
    initDeferred(m_active);
}

void DeferredRenderer::onRenderSizeChanged(RenderManager&) {
    if (device()) {
        // The old targets have to go first: initDeferred returns at once while m_created is set.
        releaseResources();
        initDeferred(m_active);
    }
}

void DeferredRenderer::setHDRMode(const int32_t& mode) {
    const int32_t old = m_hdrMode;
    m_hdrMode = mode;
    // Targets are rebuilt just when bit 2 changes, because the light format depends on it. From 1
    // to 3 the XOR is 2 and they are rebuilt; from 2 to 3 it is 1 and they stay.
    if (((old ^ mode) & 2) && m_created) {
        releaseResources();
        initDeferred(m_active);
    }
    // Bit 4 is made to follow bit 2: mode 2 is passed on as 6, and mode 5 as 1.
    m_lightPostEffects.setHDRFlags((mode & 2) ? (mode | 4) : (mode & ~4));
}

void DeferredRenderer::setSceneGraph(SceneGraph* graph) {
    // Kept as well as passed on, so that setRenderPass can hand the graph to passes configured
    // later.
    m_sceneGraph = graph;
    if (m_gbufferPass) {
        m_gbufferPass->setSceneGraph(graph);
    }
    for (PostEffect* e : m_lightPostEffects.getActiveEffects()) {
        e->bindEffect();
    }
}

// The four outputs are written even when the result is false, and may then be null. The pointers
// are borrowed, and a reset, resize or HDR change can end them, so fetch them again instead of
// storing them.
bool DeferredRenderer::getGBufferTextures(IDirect3DTexture9*& colour, IDirect3DTexture9*& normal,
                                          IDirect3DTexture9*& depth, IDirect3DTexture9*& misc) const {
    colour = m_colourTexture;
    normal = m_normalTexture;
    depth = m_depthTexture;
    misc = m_miscTexture;
    return colour && normal && depth && misc;
}

bool DeferredRenderer::getOutputTarget(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const {
    // On false the caller's arguments are left untouched, unlike in getGBufferTextures. The
    // pointers handed out are borrowed here too.
    if (!m_created || !m_outputTexture || !m_outputSurface) {
        return false;
    }
    texture = m_outputTexture;
    surface = m_outputSurface;
    return true;
}

IDirect3DSurface9* DeferredRenderer::beginTarget(IDirect3DSurface9* target) {
    IDirect3DDevice9* dev = device();
    IDirect3DSurface9* saved = nullptr;
    // GetRenderTarget adds a reference to the surface. It travels to the caller as the return
    // value and has to reach endTarget, which releases it.
    dev->GetRenderTarget(0, &saved);
    dev->SetRenderTarget(0, target);
    dev->BeginScene();
    return saved;
}

void DeferredRenderer::endTarget(IDirect3DSurface9* saved) {
    IDirect3DDevice9* dev = device();
    dev->EndScene();
    if (saved) {
        dev->SetRenderTarget(0, saved);
        saved->Release();
    }
}

void DeferredRenderer::drawQuad(ID3DXEffect* fx, const std::function<void()>& beforePasses) {
    IDirect3DDevice9* dev = device();
    UINT passes = 0;
    fx->Begin(&passes, 0);
    // Runs between Begin and the first BeginPass, where changed parameters still reach the shaders
    // without CommitChanges. The caller must already have opened the scene.
    if (beforePasses) {
        beforePasses();
    }
    for (UINT p = 0; p < passes; ++p) {
        fx->BeginPass(p);
        dev->SetStreamSource(0, m_quadBuffer, 0, sizeof(PostEffectVertex));
        dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX2);
        dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        fx->EndPass();
    }
    fx->End();
}

void DeferredRenderer::clearGBuffer() {
    PassEvent e(kDeferredColour, L"clear deferred");
    ID3DXEffect* fx = compiled(m_effects[Clear]);
    IDirect3DDevice9* dev = device();
    if (!fx || !dev || !m_created) {
        return;
    }
    IDirect3DSurface9* saved = nullptr;
    dev->GetRenderTarget(0, &saved);
    if (m_fourTargets) {
        dev->SetRenderTarget(0, m_colourSurface);
        dev->SetRenderTarget(1, m_normalSurface);
        dev->SetRenderTarget(2, m_depthSurface);
        dev->SetRenderTarget(3, m_miscSurface);
        // Clears the four bound targets and the depth buffer, so this has to happen before
        // renderGBuffer draws the scene.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        dev->BeginScene();
        fx->SetTechnique("Technique_3Rts");
        drawQuad(fx);
        dev->EndScene();
        // Slots 1 to 3 are unbound so that later draws to one target do not write into the
        // G-buffer. Slot 0 is left out because Direct3D 9 does not accept a null target there.
        for (DWORD i = 1; i < 4; ++i) {
            dev->SetRenderTarget(i, nullptr);
        }
    }
    dev->SetRenderTarget(0, m_lightSurface);
    dev->BeginScene();
    // The lights are added onto this texture, so it must start at zero in each frame.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->EndScene();
    dev->SetRenderTarget(0, saved);
    dropCom(saved);
}

void DeferredRenderer::renderGBuffer(Camera* camera) {
    {
        PassEvent e(kDeferredColour, L"create deferred");
        IDirect3DDevice9* dev = device();
        if (m_gbufferPass && dev && m_created) {
            IDirect3DSurface9* saved = nullptr;
            dev->GetRenderTarget(0, &saved);
            if (m_fourTargets) {
                dev->SetRenderTarget(0, m_colourSurface);
                dev->SetRenderTarget(1, m_normalSurface);
                dev->SetRenderTarget(2, m_depthSurface);
                dev->SetRenderTarget(3, m_miscSurface);
                dev->BeginScene();
                m_gbufferPass->setParams(RenderPassParams(nullptr, nullptr, true, false, !m_emissive));
                m_gbufferPass->render(camera);
                dev->EndScene();
                for (DWORD i = 1; i < 4; ++i) {
                    dev->SetRenderTarget(i, nullptr);
                }
            }
            dev->SetRenderTarget(0, saved);
            dropCom(saved);
        }
    }
    // Set even if no G-buffer was drawn. Clearing m_prepared makes prepareShaders bind the new
    // frame's camera once more for each kind of light.
    m_frameCamera = camera;
    m_prepared = 0;
    // Comes after the G-buffer pass, so the additive blending does not touch that pass and the
    // saved state is the one it left behind.
    beginLightAccumulation();
}

// Binds camera and G-buffer to the light effects once per frame and kind; the bits are 1 for
// point, 2 for directional and 4 for spot. With m_prepared at 1, a second point light returns at
// once, while kinds 5 goes on and binds just the spot effect, as 5 & 1 is not 5. A missing effect
// leaves its bit clear.
void DeferredRenderer::prepareShaders(const uint32_t& kinds) {
    if ((kinds & m_prepared) == kinds || !m_frameCamera) {
        return;
    }
    D3DXVECTOR3 eye;
    m_frameCamera->getEyePosition(eye);
    const D3DXMATRIX& view = m_frameCamera->getViewMatrix();
    const D3DXMATRIX& projection = m_frameCamera->getProjectionMatrix();
    const D3DXMATRIX& inverse = m_frameCamera->getInverseViewProjectionMatrix();
    auto volumeKind = [&](uint32_t bit, EffectSlot slot, const wchar_t* name) {
        ID3DXEffect* fx = compiled(m_effects[slot]);
        if (!(kinds & bit) || (m_prepared & bit) || !fx) {
            return;
        }
        PassEvent e(kDeferredColour, name);
        fx->SetMatrix("View", &view);
        fx->SetMatrix("Projection", &projection);
        fx->SetValue("cameraPosition", &eye, 12);
        fx->SetMatrix("InvertViewProjection", &inverse);
        fx->SetTexture("colorMap", m_colourTexture);
        fx->SetTexture("normalMap", m_normalTexture);
        fx->SetTexture("depthMap", m_depthTexture);
        fx->SetValue("halfPixel", &m_halfPixel, 8);
        m_prepared |= bit;
    };
    volumeKind(1, Point, L"prepareShaders POINTLIGHT");
    volumeKind(4, Spot, L"prepareShaders SPOTLIGHT");
    ID3DXEffect* fx = compiled(m_effects[Directional]);
    // Directional lights draw the screen quad, whose vertices are already transformed, so View and
    // Projection are not set here.
    if ((kinds & 2) && !(m_prepared & 2) && fx) {
        PassEvent e(kDeferredColour, L"prepareShaders DIRECTIONAL");
        fx->SetValue("cameraPosition", &eye, 12);
        fx->SetMatrix("InvertViewProjection", &inverse);
        fx->SetTexture("colorMap", m_colourTexture);
        fx->SetTexture("normalMap", m_normalTexture);
        fx->SetTexture("depthMap", m_depthTexture);
        fx->SetTexture("miscMap", m_miscTexture);
        m_prepared |= 2;
    }
}

void DeferredRenderer::compose() {
    PassEvent e(kDeferredColour, L"compose deferred");
    // Does nothing after render, which has already ended the accumulation. Should a state block
    // still be open, it is applied here so that the quad does not blend additively.
    endLightAccumulation();
    ID3DXEffect* fx = compiled(m_effects[Compose]);
    IDirect3DDevice9* dev = device();
    if (fx && dev && m_created) {
        IDirect3DSurface9* saved = beginTarget(m_outputSurface);
        fx->SetTechnique("Compose");
        fx->SetTexture("colorMap", m_colourTexture);
        fx->SetTexture("normalMap", m_normalTexture);
        fx->SetTexture("depthMap", m_depthTexture);
        fx->SetTexture("miscMap", m_miscTexture);
        fx->SetTexture("lightMap", m_lightTexture);
        fx->SetTexture("forwardMap", m_forwardTexture);
        drawQuad(fx);
        endTarget(saved);
    }
    // The camera is borrowed for one frame. With the pointer cleared, the light passes and
    // prepareShaders return early until renderGBuffer sets it again.
    m_frameCamera = nullptr;
}

// ---- lists ----

bool DeferredRenderer::addLight(DeferredLight* light) {
    // Refuses null and a light already in the list, but allows a second light of the same name. On
    // success the list holds a reference of its own.
    if (!light || std::find(m_lights.begin(), m_lights.end(), light) != m_lights.end()) {
        return false;
    }
    light->addRef();
    m_lights.push_back(light);
    return true;
}

// Frees the stored shadow maps too, even if somebody else still holds the light. Returns false if
// the light was not in the list.
bool DeferredRenderer::removeLight(DeferredLight* light) {
    return eraseLight(m_lights, light, true);
}

DeferredLight* DeferredRenderer::findActiveLight(const std::wstring& name) const {
    return lightNamed(m_lights, name);
}

bool DeferredRenderer::addLightTemplate(DeferredLight* light, const bool& replace) {
    if (!light) {
        return false;
    }
    auto clashes = [light](DeferredLight* t) { return t == light || t->getName() == light->getName(); };
    // Without replace, a clash by object or by name leaves the list as it was.
    if (!replace && std::any_of(m_templates.begin(), m_templates.end(), clashes)) {
        return false;
    }
    // Held first, so removing the same object from the list cannot end it.
    light->addRef();
    // The index moves on just when nothing was removed, because removal shifts the next template
    // into the same place.
    for (size_t i = 0; i < m_templates.size();) {
        if (clashes(m_templates[i])) {
            removeLightTemplate(m_templates[i]);
        } else {
            ++i;
        }
    }
    m_templates.push_back(light);
    return true;
}

// Unlike removeLight, this leaves the light's stored shadow maps alone.
bool DeferredRenderer::removeLightTemplate(DeferredLight* light) {
    return eraseLight(m_templates, light, false);
}

DeferredLight* DeferredRenderer::findLightTemplate(const std::wstring& name) const {
    return lightNamed(m_templates, name);
}

namespace {

// A new light of the kind with the settings every console light command gives.
DeferredLight* consoleLight(const std::wstring& name, DeferredLightType type, const D3DXCOLOR& colour,
                            const float& intensity) {
    auto* l = new (std::nothrow) DeferredLight(name, int(type));
    if (l) {
        l->m_colour = colour;
        l->m_intensity = intensity;
        l->m_shadowDirty = true;
    }
    // Null if memory ran out, which the create methods pass on. The new light is in no list yet:
    // the caller owns its reference and has to call addLight to make it shine.
    return l;
}

} // namespace

DeferredLight* DeferredRenderer::createPointLight(const std::wstring& name, const D3DXCOLOR& colour,
                                                  const D3DXVECTOR3& position, const float& radius,
                                                  const float& intensity) {
    DeferredLight* l = consoleLight(name, DLT_POINT, colour, intensity);
    if (l) {
        l->m_position = position;
        l->m_radius = radius;
    }
    return l;
}

DeferredLight* DeferredRenderer::createDirectionalLight(const std::wstring& name, const D3DXCOLOR& colour,
                                                        const D3DXVECTOR3& direction, const float& intensity) {
    DeferredLight* l = consoleLight(name, DLT_DIR, colour, intensity);
    if (l) {
        l->m_direction = direction;
    }
    return l;
}

DeferredLight* DeferredRenderer::createSpotLight(const std::wstring& name, const D3DXCOLOR& colour,
                                                 const D3DXVECTOR3& position, const D3DXVECTOR3& direction,
                                                 const float& radius, const float& theta, const float& intensity) {
    DeferredLight* l = consoleLight(name, DLT_SPOT, colour, intensity);
    if (l) {
        l->m_position = position;
        l->m_direction = direction;
        l->m_radius = radius;
        // In degrees, as drawLightVolume converts it to radians before taking the cosine.
        l->m_theta = theta;
    }
    return l;
}

} // namespace Ostrel
