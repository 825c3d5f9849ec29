// Shadow maps of the deferred lights, drawn inside a light's pass: split maps
// for directional lights, a cube map for point lights, one perspective map
// for spot lights. One set of working maps per kind serves every light; a
// light whose shadow is not dynamic keeps a copy and binds it until the copy
// is out of date. And the dump of the stage's textures.

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXSprite.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/d3dx9/Effect.h"
#include "platform/win32/FileSystem.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/deferred/DeferredLight.h"
#include "render3d/deferred/DeferredRenderer.h"
#include "render3d/passes/PassTargets.h"
#include "render3d/passes/CubeMapPass.h"
#include "render3d/passes/RenderPass.h"
#include "render3d/passes/ShadowPasses.h"

#include <algorithm>
#include <cstdio>

namespace Ostrel {

namespace {


// Whether the light draws its maps this frame (false: its copy is bound).
enum class ShadowDecision { Skip, Render, Reuse };

// A dynamic light asks for fresh maps on each call, any other light only while needsShadowUpdate
// holds. prepare runs only when drawing is due, so binding a light's own copy never resizes the
// working maps. If prepare fails the result is Skip, and the callers return before they touch the
// effect or the light accumulation.
template <class Prepare>
ShadowDecision decideShadow(DeferredLight* light, uint32_t shadowType, Prepare prepare) {
    if (shadowType == DST_DYNAMIC || light->needsShadowUpdate()) {
        return prepare() ? ShadowDecision::Render : ShadowDecision::Skip;
    }
    return ShadowDecision::Reuse;
}

// Nulling the pointer after Release makes a second call harmless, which lets the prepare methods
// drop a half-built set without tracking how far they got.
template <class T>
void dropShadowCom(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

// Expects to run while light is being accumulated, because drawing the maps interrupts that and
// resumes it. Matrices, split distances and textures come as one set, either all from this draw or
// all from the light's copy; mixing them would look up a map with a projection it was not drawn
// with.
void DeferredRenderer::createShadowMapDir(DeferredLight* light, Effect* effect) {
    if (!light || light->m_type != DLT_DIR) {
        return;
    }
    const uint32_t shadowType = light->getShadowType();
    ID3DXEffect* fx = effect ? effect->getD3DXEffect() : nullptr;
    if (shadowType == DST_NONE || !fx) {
        return;
    }
    PassEvent e(0xFF00FF00, L"createShadowMapDir");
    const ShadowDecision decision = decideShadow(light, shadowType, [&] { return prepareDirShadowMaps(light); });
    if (decision == ShadowDecision::Skip) {
        return;
    }
    const bool render = decision == ShadowDecision::Render;
    std::vector<D3DXMATRIX> matrices;
    std::vector<float> positions;
    IDirect3DDevice9* dev = device();
    if (m_frameCamera && m_dirShadowPass && dev) {
        if (render) {
            // The shadow pass draws into its own surfaces, so accumulation is suspended and the
            // maps get a scene of their own. Direct3D 9 scenes cannot nest, so EndScene has to
            // come before accumulation starts again.
            endLightAccumulation();
            dev->BeginScene();
            m_dirShadowPass->setSplits(light->m_splitCount);
            m_dirShadowPass->setShadowMaps(m_dirSurfaces);
            m_dirShadowPass->setSize(int32_t(light->getShadowMapSize()));
            m_dirShadowPass->setLambda(light->m_splitLambda);
            m_dirShadowPass->setLightDirection(light->getWorldDirection());
            m_dirShadowPass->render(m_frameCamera);
            ++m_shadowRenders;
            // Read back after render and used twice: for the effect parameters below and for the
            // copy a non-dynamic light keeps.
            m_dirShadowPass->getLightMatrices(matrices);
            m_dirShadowPass->getSplitDistances(positions);
            dev->EndScene();
            beginLightAccumulation();
        } else {
            matrices = light->getSplitMatrices();
            positions = light->getSplitPositions();
        }
        fx->SetInt("g_ShadowMapSize", INT(light->getShadowMapSize()));
        // Copies only the pointers and takes no references; the textures stay owned by the
        // renderer or the light.
        const std::vector<IDirect3DTexture9*> maps = render ? m_dirTextures : light->getSplitTextures();
        // Effect names count from 1 and sampler stages from 0, so i = 0 sets shadowMapDir_1 and
        // stage 0, and i = 3 sets shadowMapDir_4 and stage 3. The limit of four matches the matrix
        // array below.
        for (size_t i = 0; i < maps.size() && i < 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "shadowMapDir_%d", int(i + 1));
            fx->SetTexture(name, maps[i]);
            const DWORD stage = DWORD(i);
            // Clamping keeps lookups past the edge from wrapping to the opposite side of the map.
            // Point filtering returns depths as stored, since a blend of two depths across an edge
            // would belong to neither surface.
            dev->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            dev->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
            dev->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            dev->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            dev->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        }
        // The effect reads fixed arrays: what the light has, then zeros and identities.
        float splits[5] = {0, 0, 0, 0, 0};
        // Four splits have five boundaries, hence five floats beside four matrices. The min calls
        // keep longer vectors from overrunning the arrays: three matrices fill slots 0 to 2 and
        // leave slot 3 as identity.
        std::copy_n(positions.begin(), std::min<size_t>(positions.size(), 5), splits);
        D3DXMATRIX lightMatrices[4];
        for (D3DXMATRIX& m : lightMatrices) {
            D3DXMatrixIdentity(&m);
        }
        std::copy_n(matrices.begin(), std::min<size_t>(matrices.size(), 4), lightMatrices);
        fx->SetFloatArray("splitpositions", splits, 5);
        fx->SetMatrixArray("viewToLightProj", lightMatrices, 4);
        fx->SetMatrix("invertProj", &m_frameCamera->getInverseProjectionMatrix());
    }
    if (shadowType != DST_DYNAMIC && render) {
        light->storeDirShadowMaps(m_dirSurfaces, matrices, positions);
    }
}

// The working set is reused only if both edge length and split count match. Going from a light
// with 3 splits at 1024 to one with 4 at 1024 releases all three maps and makes four, so lights
// with differing settings cause a rebuild whenever they alternate. The clamped split count is
// written back into the light, and the caller passes that value to the shadow pass.
bool DeferredRenderer::prepareDirShadowMaps(DeferredLight* light) {
    const int32_t edge = int32_t(light->getShadowMapSize());
    light->m_splitCount = std::clamp(light->m_splitCount, 0, kMaxShadowSplits);
    if (m_dirSize == edge && int32_t(m_dirTextures.size()) == light->m_splitCount) {
        return true;
    }
    for (IDirect3DTexture9*& t : m_dirTextures) {
        dropShadowCom(t);
    }
    m_dirTextures.clear();
    for (IDirect3DSurface9*& s : m_dirSurfaces) {
        dropShadowCom(s);
    }
    m_dirSurfaces.clear();
    // Marked invalid until every map exists. After a failure part way, the pairs already made stay
    // in the vectors and the next rebuild releases them.
    m_dirSize = -1;
    IDirect3DDevice9* dev = device();
    if (!dev || edge <= 0) {
        return false;
    }
    for (int32_t i = 0; i < light->m_splitCount; ++i) {
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* surface = nullptr;
        if (dev->CreateTexture(UINT(edge), UINT(edge), 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT,
                               &texture, nullptr) < 0 ||
            !texture) {
            return false;
        }
        if (texture->GetSurfaceLevel(0, &surface) < 0 || !surface) {
            // This texture is not in the vector yet, so nothing else would release it.
            texture->Release();
            return false;
        }
        m_dirTextures.push_back(texture);
        m_dirSurfaces.push_back(surface);
    }
    m_dirSize = edge;
    return true;
}

// Follows the same course as the directional version, but with one cube texture and no matrices to
// hand over.
void DeferredRenderer::createShadowMapPoint(DeferredLight* light, Effect* effect) {
    if (!light || light->m_type != DLT_POINT) {
        return;
    }
    const uint32_t shadowType = light->getShadowType();
    ID3DXEffect* fx = effect ? effect->getD3DXEffect() : nullptr;
    if (shadowType == DST_NONE || !fx) {
        return;
    }
    PassEvent e(0xFF00FF00, L"createShadowMapPoint");
    const ShadowDecision decision = decideShadow(light, shadowType, [&] { return prepareCubeShadowMap(light); });
    if (decision == ShadowDecision::Skip) {
        return;
    }
    const bool render = decision == ShadowDecision::Render;
    IDirect3DDevice9* dev = device();
    if (m_frameCamera && m_pointShadowPass && dev) {
        if (render) {
            endLightAccumulation();
            dev->BeginScene();
            m_d3d->flipCullMode();
            m_pointShadowPass->setCubeTexture(m_cubeTexture);
            // The far plane is the light's radius, so depth precision is spent on the space the
            // light reaches: a radius of 50 gives 0.1 to 50.
            m_pointShadowPass->setDepthRange(0.1, double(light->m_radius));
            // This is the viewer's eye, not the light's; the light's place goes in through
            // setPosition. The parameters take the address of this local, so render has to run
            // inside this block.
            D3DXVECTOR3 eye;
            m_frameCamera->getEyePosition(eye);
            m_pointShadowPass->setParams(RenderPassParams(nullptr, &eye, false, false, true));
            m_pointShadowPass->setPosition(light->getWorldPosition(), true);
            m_pointShadowPass->render(m_frameCamera);
            ++m_shadowRenders;
            m_d3d->flipCullMode();
            dev->EndScene();
            beginLightAccumulation();
        }
        fx->SetInt("g_ShadowMapSize", INT(light->getShadowMapSize()));
        IDirect3DBaseTexture9* map = render ? static_cast<IDirect3DBaseTexture9*>(m_cubeTexture->getD3DCubeTexture())
                                            : static_cast<IDirect3DBaseTexture9*>(light->getStoredCubeMap());
        fx->SetTexture("shadowMapCube", map);
    }
    if (shadowType != DST_DYNAMIC && render) {
        IDirect3DCubeTexture9* cube = m_cubeTexture->getD3DCubeTexture();
        light->storeCubeShadowMap(cube);
    }
}

// Edge length alone decides reuse: a second light at 512 returns at once, one at 1024 creates the
// cube anew in the same TextureCube object.
bool DeferredRenderer::prepareCubeShadowMap(DeferredLight* light) {
    const int32_t edge = int32_t(light->getShadowMapSize());
    if (m_cubeSize == edge) {
        return true;
    }
    if (edge <= 0 ||
        !m_cubeTexture->create(uint32_t(edge), 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT)) {
        return false;
    }
    m_cubeSize = edge;
    return true;
}

void DeferredRenderer::createShadowMapSpot(DeferredLight* light, Effect* effect) {
    if (!light || light->m_type != DLT_SPOT) {
        return;
    }
    const uint32_t shadowType = light->getShadowType();
    ID3DXEffect* fx = effect ? effect->getD3DXEffect() : nullptr;
    if (shadowType == DST_NONE || !fx) {
        return;
    }
    PassEvent e(0xFF00FF00, L"createShadowMapSpot");
    const ShadowDecision decision = decideShadow(light, shadowType, [&] { return prepareSpotShadowMap(light); });
    if (decision == ShadowDecision::Skip) {
        return;
    }
    const bool render = decision == ShadowDecision::Render;
    // Built even when the stored map is bound, because matLightViewProj is computed from the
    // light's current position and direction on each call and only the texture comes from the
    // copy.
    auto* camera = new LookAtCamera(L"");
    const D3DXVECTOR3 position = light->getWorldPosition();
    camera->setEyePosition(position);
    camera->setLookAt(position + light->getWorldDirection());
    camera->setNearFar(0.1, double(light->m_radius));
    camera->setAspectRatio(1.0f);
    // m_theta is measured from the axis to the edge of the cone, so the field of view is twice
    // that: 0.5 becomes 1.0. The aspect ratio of 1 fits the square map.
    camera->setFov(2.0 * double(light->m_theta), -1.0);
    IDirect3DDevice9* dev = device();
    if (m_frameCamera && m_spotShadowPass && dev) {
        if (render && m_spotRts) {
            endLightAccumulation();
            // The D3DX helper binds the target, its own depth buffer and the viewport, and its
            // EndScene restores the former ones. Accumulation resumes outside this branch, so it
            // also does when BeginScene fails.
            if (m_spotRts->BeginScene(m_spotSurface, &m_spotViewport) >= 0) {
                // White writes 1.0 into the R32F map, the depth of the far plane, so texels no
                // caster covers hold the greatest distance.
                dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
                m_d3d->flipCullMode();
                D3DXVECTOR3 eye;
                m_frameCamera->getEyePosition(eye);
                m_spotShadowPass->setParams(RenderPassParams(nullptr, &eye, false, false, true));
                m_spotShadowPass->render(camera);
                ++m_shadowRenders;
                m_d3d->flipCullMode();
                m_spotRts->EndScene(D3DX_FILTER_NONE);
            }
            beginLightAccumulation();
        }
        D3DXMATRIX viewProjection;
        // View comes before projection because D3DX matrices transform row vectors.
        D3DXMatrixMultiply(&viewProjection, &camera->getViewMatrix(), &camera->getProjectionMatrix());
        fx->SetMatrix("matLightViewProj", &viewProjection);
        fx->SetInt("g_ShadowMapSize", INT(light->getShadowMapSize()));
        fx->SetTexture("shadowMapPlanar", render ? m_spotTexture : light->getStoredSpotMap());
    }
    camera->release();
    if (shadowType != DST_DYNAMIC && render) {
        light->storeSpotShadowMap(m_spotSurface);
    }
}

// Texture, surface and render-to-surface helper share one edge length and are replaced together.
// m_spotSize is set only at the end, so a matching size means that all three exist.
bool DeferredRenderer::prepareSpotShadowMap(DeferredLight* light) {
    const int32_t edge = int32_t(light->getShadowMapSize());
    if (m_spotSize == edge) {
        return true;
    }
    dropShadowCom(m_spotTexture);
    dropShadowCom(m_spotSurface);
    dropShadowCom(m_spotRts);
    m_spotSize = -1;
    IDirect3DDevice9* dev = device();
    if (!dev || edge <= 0) {
        return false;
    }
    // The order of the tests matters: each step runs only if the one before it succeeded, so no
    // call goes through a null texture. The helper's D24X8 buffer is what the depth clear and
    // depth test of the spot pass use.
    if (dev->CreateTexture(UINT(edge), UINT(edge), 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT,
                           &m_spotTexture, nullptr) < 0 ||
        !m_spotTexture || m_spotTexture->GetSurfaceLevel(0, &m_spotSurface) < 0 || !m_spotSurface ||
        D3DXCreateRenderToSurface(dev, UINT(edge), UINT(edge), D3DFMT_R32F, TRUE, D3DFMT_D24X8, &m_spotRts) < 0 ||
        !m_spotRts) {
        dropShadowCom(m_spotTexture);
        dropShadowCom(m_spotSurface);
        dropShadowCom(m_spotRts);
        return false;
    }
    // Origin and depth range are taken from the device's current viewport, only the extent is
    // replaced: 1920 by 1080 becomes 512 by 512 for an edge of 512.
    dev->GetViewport(&m_spotViewport);
    m_spotViewport.Width = DWORD(edge);
    m_spotViewport.Height = DWORD(edge);
    m_spotSize = edge;
    return true;
}

uint32_t DeferredRenderer::saveAll(const std::wstring& folder) {
    // The folder is a full path the console made from a plain name; an
    // existing one is written into again.
    if (!folder.empty()) {
        // Parents are made first, then the folder itself: for a\b\c the first call gets a\b.
        const size_t cut = folder.find_last_of(L"\\/");
        if (cut != std::wstring::npos) {
            win32::createDirectories(folder.substr(0, cut));
        }
        win32::createDirectory(folder);
    }
    // DDS can hold floating-point texels, PNG cannot. D3DX goes by the format argument and not by
    // the file name, so extension and format have to be changed together.
    const struct {
        const wchar_t* name;
        const wchar_t* extension;
        D3DXIMAGE_FILEFORMAT format;
        IDirect3DTexture9* texture;
    } images[] = {{L"m_light_tex", L".dds", D3DXIFF_DDS, m_lightTexture},
                  {L"m_color_tex", L".png", D3DXIFF_PNG, m_colourTexture},
                  {L"m_normal_tex", L".png", D3DXIFF_PNG, m_normalTexture},
                  {L"m_depth_tex", L".dds", D3DXIFF_DDS, m_depthTexture},
                  {L"m_misc_tex", L".dds", D3DXIFF_DDS, m_miscTexture},
                  {L"m_forward_tex", L".dds", D3DXIFF_DDS, m_forwardTexture},
                  {L"m_backbuffer_tex", L".dds", D3DXIFF_DDS, m_outputTexture}};
    uint32_t written = 0;
    for (const auto& image : images) {
        if (!image.texture) {
            continue;
        }
        // An empty folder gives a bare file name, which lands in the current directory. A failed
        // image is logged and left out of the count, and the rest are still tried.
        const std::wstring file =
            (folder.empty() ? std::wstring() : folder + L"\\") + image.name + image.extension;
        if (D3DXSaveTextureToFileW(file.c_str(), image.format, image.texture, nullptr) >= 0) {
            ++written;
        } else {
            logWarning(L"Deferred-Renderer: " + file + L" konnte nicht geschrieben werden");
        }
    }
    return written;
}

} // namespace Ostrel
