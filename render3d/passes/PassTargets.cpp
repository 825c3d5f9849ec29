/*
 * Creates, resizes and frees the Direct3D 9 targets that passes draw into. Activation, a new scene
 * graph, a changed quality and a finished device reset lead to createTargets(); deactivation and a
 * coming reset lead to releaseTargets(). A derived pass can hand createByQuality() a function that
 * makes its targets for one quality. Inner passes follow their owner's scene graph and activation.
 */
#include "render3d/passes/PassTargets.h"

#include "engine/display/D3DInterface.h"

#include <algorithm>

namespace Ostrel {

uint32_t nextPowerOfTwo(uint32_t v) {
    // Integer steps: a logarithm in floating point misses large powers of two.
    uint32_t p = 1;
    // The upper bound stops the loop at 2^31, as one more shift would give 0 and the loop would
    // not end. 1000 gives 1024, and 1024 stays 1024.
    while (p < v && p < 0x80000000u) {
        p <<= 1;
    }
    return p;
}

int32_t displayEdgeForQuality(const int32_t& quality) {
    RECT screen{0, 0, 0, 0};
    if (D3DInterface* d3d = D3DInterface::getInstance()) {
        d3d->getScreenRect(&screen);
    }
    // On a 1920 x 1080 display the qualities 1, 2 and 3 give 480, 960 and 1920. Without a display
    // the rectangle stays empty and they give 0.
    const int32_t larger = std::max(int32_t(screen.right - screen.left), int32_t(screen.bottom - screen.top));
    switch (quality) {
    case 0:
        return 0;
    case 1:
        return larger / 4;
    case 2:
        return larger / 2;
    case 3:
        return larger;
    default:
        return 1024;
    }
}

int32_t passQualityFromWord(const std::wstring& word) {
    if (word == L"HIGH") {
        return 3;
    }
    if (word == L"MEDIUM") {
        return 2;
    }
    if (word == L"NONE") {
        return 0;
    }
    return 1;
}

namespace {
IDirect3DDevice9* passDevice() {
    D3DInterface* d3d = D3DInterface::getInstance();
    return d3d ? d3d->getDevice() : nullptr;
}
} // namespace

bool PassTarget::createTexture(uint32_t width, uint32_t height, D3DFORMAT format) {
    IDirect3DDevice9* dev = passDevice();
    if (!dev || width == 0 || height == 0) {
        return false;
    }
    if (dev->CreateTexture(width, height, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, format,
                           D3DPOOL_DEFAULT, &texture, nullptr) < 0 ||
        !texture) {
        texture = nullptr;
        return false;
    }
    // The surface holds a reference of its own, which release() gives back apart from the
    // texture's. If this call fails the texture stays in the struct, so the caller must release
    // the target after a false result.
    texture->GetSurfaceLevel(0, &surface);
    return surface != nullptr;
}

bool PassTarget::createRenderToSurface(uint32_t width, uint32_t height, D3DFORMAT format) {
    IDirect3DDevice9* dev = passDevice();
    if (!dev || width == 0 || height == 0) {
        return false;
    }
    if (D3DXCreateRenderToSurface(dev, width, height, format, TRUE, D3DFMT_D24X8, &rts) < 0 || !rts) {
        rts = nullptr;
        return false;
    }
    return true;
}

void PassTarget::copyViewport(uint32_t width, uint32_t height) {
    if (IDirect3DDevice9* dev = passDevice()) {
        dev->GetViewport(&viewport);
    }
    // Only the size is replaced: origin and depth range stay as the device has them, or at the
    // struct's defaults without a device.
    viewport.Width = width;
    viewport.Height = height;
}

void PassTarget::releaseRenderToSurface() {
    if (rts) {
        rts->Release();
        rts = nullptr;
    }
}

void PassTarget::release() {
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
    if (texture) {
        texture->Release();
        texture = nullptr;
    }
    releaseRenderToSurface();
}

TargetPass::TargetPass(XMLNode& node, RenderManager* manager) : RenderPass(node, manager) {
    connectDevice();
}

TargetPass::TargetPass(const std::wstring& name, const int32_t& technique, const int32_t& quality,
                       RenderManager* manager)
    : RenderPass(name, technique, quality, manager) {
    connectDevice();
}

TargetPass::~TargetPass() {
    for (RenderPass* p : m_innerPasses) {
        if (p->getActiveCount() > 0) {
            p->deactivate();
        }
        p->release();
    }
}

void TargetPass::connectDevice() {
    if (m_d3d) {
        m_d3d->sigBeforeReset.connect(this, &TargetPass::onBeforeReset);
        m_d3d->sigAfterReset.connect(this, &TargetPass::onAfterReset);
    }
}

RenderPass* TargetPass::addInnerPass(RenderPass* pass) {
    m_innerPasses.push_back(pass);
    return pass;
}

void TargetPass::setSceneGraph(SceneGraph* graph) {
    RenderPass::setSceneGraph(graph);
    for (RenderPass* p : m_innerPasses) {
        p->setSceneGraph(graph);
    }
    createTargets();
}

void TargetPass::setResourcesCreated(const bool& created) {
    for (RenderPass* p : m_innerPasses) {
        // RenderPass::activate() has already raised the count when it calls this, so a
        // createTargets() that tests the active count sees 1 here.
        if (created) {
            p->activate();
        } else {
            p->deactivate();
        }
    }
    if (created) {
        createTargets();
    } else {
        releaseTargets();
    }
}

void TargetPass::releaseTargets() {
    m_created = false;
    m_target.release();
}

void TargetPass::setQuality(const int32_t& quality) {
    const int32_t old = m_quality;
    m_quality = quality;
    // createByQuality() may have lowered m_quality. If 3 was asked for and 2 was reached, asking
    // for 3 again differs from 2 and makes a new attempt.
    if (old != quality) {
        releaseTargets();
        createTargets();
    }
}

void TargetPass::createByQuality(const std::function<bool(int32_t quality)>& make) {
    if (!passDevice()) {
        return;
    }
    for (;;) {
        // At quality 0 the pass counts as created although it holds no target, so drawing code
        // must test the target pointers as well as m_created.
        if (m_quality == 0 || make(m_quality)) {
            m_created = true;
            return;
        }
        // A half-made set is dropped before the next try, as make() would overwrite the pointers.
        // The call is virtual, so targets added by a derived pass go too.
        releaseTargets();
        if (m_quality < 1 || m_quality > 3) {
            return;
        }
        --m_quality;
    }
}

D3DXPLANE clipSpacePlane(const D3DXPLANE& worldPlane, const D3DXMATRIX& viewProjection) {
    D3DXMATRIX m;
    // Planes transform by the inverse transpose of the matrix that moves points. If the matrix
    // doubles x, the plane x = 3, (1, 0, 0, -3), becomes (0.5, 0, 0, -3), which is x = 6.
    D3DXMatrixInverse(&m, nullptr, &viewProjection);
    D3DXMatrixTranspose(&m, &m);
    D3DXVECTOR4 in(worldPlane.a, worldPlane.b, worldPlane.c, worldPlane.d);
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &in, &m);
    return D3DXPLANE(out.x, out.y, out.z, out.w);
}

} // namespace Ostrel
