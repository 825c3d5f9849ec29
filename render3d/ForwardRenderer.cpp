/*
 * Renders a list of passes into an off-screen colour texture that it owns. The target is released
 * and created again whenever its size, format or enabled state changes, and creation quietly does
 * nothing until the device, the manager and the enabled flag allow it. Passes sit in separate
 * lists, of which one is current; adding, removing and clearing activate or deactivate passes only
 * in that one, and switching lists does it for the rest. The passes themselves are not owned.
 */
#include "render3d/ForwardRenderer.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/RenderPass.h"

#include <algorithm>

namespace Ostrel {

ForwardRenderer::ForwardRenderer(RenderManager* manager)
    : m_manager(manager), m_d3d(D3DInterface::getInstance()) {
    if (m_d3d) {
        // Direct3D 9 can't reset a device while default-pool resources such as this target exist,
        // hence a handler on either side of the reset.
        m_d3d->sigBeforeReset.connect(this, &ForwardRenderer::onBeforeReset);
        m_d3d->sigAfterReset.connect(this, &ForwardRenderer::createTarget);
    }
    if (m_manager) {
        m_manager->sigRenderSizeChanged.connect(this, &ForwardRenderer::onRenderSizeChanged);
    }
    if (deviceReady()) {
        createTarget();
    } else if (m_d3d) {
        // Without a ready device the target has to wait for the signal that one was created.
        m_d3d->sigDeviceCreated.connect(this, &ForwardRenderer::createTarget);
    }
}

ForwardRenderer::~ForwardRenderer() {
    releaseTarget();
}

bool ForwardRenderer::deviceReady() const {
    return m_d3d && m_d3d->isInitialised() && m_d3d->getDevice();
}

void ForwardRenderer::configure(XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"CLEAR_COLOR")) {
        m_clearColor = uint32_t(a->asHex());
    }
    if (XMLAttribute* a = node.findAttribute(L"USE_ALPHA")) {
        const bool useAlpha = a->asBool();
        if (useAlpha != m_useAlpha) {
            m_useAlpha = useAlpha;
            releaseTarget();
            if (deviceReady()) {
                createTarget();
            }
        }
    }
    // Read last, so that switching off also releases a target the alpha change has just created.
    if (XMLAttribute* a = node.findAttribute(L"ENABLE")) {
        setEnabled(a->asBool());
    }
}

void ForwardRenderer::setEnabled(const bool& enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    releaseTarget();
    if (enabled && deviceReady()) {
        createTarget();
    }
}

void ForwardRenderer::setHDRMode(const int32_t& mode) {
    // Only bit 0 selects the format: going from 1 to 3 just stores the mode, going from 2 to 3
    // rebuilds the target. With no target yet, the next creation picks the stored mode up.
    const bool changed = ((m_hdrMode ^ mode) & 1) != 0;
    m_hdrMode = mode;
    if (changed && m_targetCreated) {
        releaseTarget();
        createTarget();
    }
}

void ForwardRenderer::releaseTarget() {
    if (!m_targetCreated) {
        return;
    }
    if (m_targetTexture) {
        m_targetTexture->Release();
        m_targetTexture = nullptr;
    }
    // GetSurfaceLevel added a reference of its own, so the surface needs its own release beside
    // the texture's.
    if (m_targetSurface) {
        m_targetSurface->Release();
        m_targetSurface = nullptr;
    }
    m_targetCreated = false;
}

void ForwardRenderer::createTarget() {
    // An existing target is kept as it is, so callers that want a new size or format must release
    // it first.
    if (m_targetCreated || !m_enabled || !deviceReady() || !m_manager) {
        return;
    }
    int32_t w = 0, h = 0;
    m_manager->getRenderSize(w, h);
    // The floating-point format wins over the alpha setting, which matters only while bit 0 is
    // clear.
    const D3DFORMAT format =
        (m_hdrMode & 1) ? D3DFMT_A16B16G16R16F : (m_useAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
    IDirect3DDevice9* dev = m_d3d->getDevice();
    // The size is tested before the casts, since a negative value would turn into a huge unsigned
    // one.
    if (w <= 0 || h <= 0 ||
        dev->CreateTexture(UINT(w), UINT(h), 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &m_targetTexture,
                           nullptr) < 0) {
        m_targetTexture = nullptr;
        return;
    }
    if (m_targetTexture->GetSurfaceLevel(0, &m_targetSurface) < 0) {
        // Nothing half made stays behind.
        m_targetSurface = nullptr;
        m_targetTexture->Release();
        m_targetTexture = nullptr;
        return;
    }
    // Set only once both pointers are held; releaseTarget does nothing without it.
    m_targetCreated = true;
}

void ForwardRenderer::onRenderSizeChanged(RenderManager&) {
    if (deviceReady()) {
        releaseTarget();
        createTarget();
    }
}

// No reference is added, so the caller must not release the pointers, and they become stale with
// the next releaseTarget. On false both arguments stay untouched.
bool ForwardRenderer::getTarget(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const {
    if (!m_targetTexture || !m_targetSurface) {
        return false;
    }
    texture = m_targetTexture;
    surface = m_targetSurface;
    return true;
}

void ForwardRenderer::render(Camera* camera) {
    // Counts before the device check, so calls without a device still advance the count the passes
    // are scheduled by.
    ++m_frameCounter;
    IDirect3DDevice9* dev = deviceReady() ? m_d3d->getDevice() : nullptr;
    if (!dev) {
        return;
    }
    D3DPERF_BeginEvent(0xFF00FF00, L"render Forward");
    // With no target of its own, the passes draw into whatever render target the device has set.
    if (m_targetSurface) {
        dev->SetRenderTarget(0, m_targetSurface);
    }
    // These handlers run before the scene begins and before the clear, so anything they draw into
    // this target is wiped; sigPostRender still runs inside the scene.
    sigPreRender(*this);
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, m_clearColor, 1.f, 0);
    // Loops over a copy, so a pass may change the list while rendering. One removed that way is
    // still visited in this frame and must stay alive until the loop ends.
    for (RenderPass* pass : std::vector<RenderPass*>(m_passes[currentList()])) {
        if (pass->isDue(m_frameCounter)) {
            D3DPERF_BeginEvent(0xFF00FF00, pass->getName().c_str());
            pass->render(camera);
            D3DPERF_EndEvent();
        }
    }
    sigPostRender(*this);
    dev->EndScene();
    D3DPERF_EndEvent();
}

void ForwardRenderer::addPass(const std::wstring& name, const int32_t& list) {
    // An unknown name gives null, which the other overload ignores.
    addPass(m_manager ? m_manager->findRenderPass(name) : nullptr, list);
}

void ForwardRenderer::addPass(RenderPass* pass, const int32_t& list) {
    const int32_t l = resolve(list);
    if (!pass || std::find(m_passes[l].begin(), m_passes[l].end(), pass) != m_passes[l].end()) {
        return;
    }
    m_passes[l].push_back(pass);
    // A pass added to the other list stays inactive until setDeferredActive switches to it.
    if (l == currentList()) {
        pass->activate();
    }
}

void ForwardRenderer::removePass(RenderPass* pass, const int32_t& list) {
    const int32_t l = resolve(list);
    auto& v = m_passes[l];
    auto it = std::find(v.begin(), v.end(), pass);
    if (!pass || it == v.end()) {
        return;
    }
    v.erase(std::remove(v.begin(), v.end(), pass), v.end());
    if (l == currentList()) {
        pass->deactivate();
    }
}

void ForwardRenderer::clearPasses(const int32_t& list) {
    const int32_t l = resolve(list);
    // Passes must be deactivated before the list is emptied, as their pointers are gone
    // afterwards.
    if (l == currentList()) {
        for (RenderPass* p : m_passes[l]) {
            p->deactivate();
        }
    }
    m_passes[l].clear();
}

const std::vector<RenderPass*>& ForwardRenderer::getPasses(const int32_t& list) const {
    return m_passes[resolve(list)];
}

void ForwardRenderer::setDeferredActive(const bool& active) {
    // A repeated value stops here; otherwise the passes would be activated again without a
    // matching deactivation.
    if (active == m_deferredActive) {
        return;
    }
    // Activate the new list first so a pass in both keeps its resources.
    for (RenderPass* p : m_passes[active ? 1 : 0]) {
        p->activate();
    }
    for (RenderPass* p : m_passes[active ? 0 : 1]) {
        p->deactivate();
    }
    m_deferredActive = active;
}

void ForwardRenderer::setSceneGraph(SceneGraph* graph) {
    m_sceneGraph = graph;
    // render counts up first, so the first frame of the new graph has number 1.
    m_frameCounter = 0;
}

} // namespace Ostrel
