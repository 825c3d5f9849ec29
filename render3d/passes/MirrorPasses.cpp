/*
 * Draws mirrors and water by rendering extra views of the scene into textures and then drawing the
 * surface object with those textures projected onto it. Both passes take matching objects from the
 * scene graph one at a time: views first, the object itself last, because the textures are shared
 * and the next object overwrites them. The view state (cull mode, clip plane, open or closed
 * scene) is changed around the extra drawings and has to be back to normal before the compose
 * step. Matrices and textures reach the shaders in the effect-changed handlers, which read the
 * members set by render.
 */
#include "render3d/passes/MirrorPasses.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/RenderTypes.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/camera/Camera.h"

namespace Ostrel {

// Maps a model-space point to texture coordinates as world, then view-projection, then bias, in
// row-vector order. After the division by w, clip x of -1 lands near 0 and of 1 near 1; the offset
// of 0.50048828125 is 0.5 plus 1/2048. y keeps its sign, so clip y of 1 gives v near 1.
D3DXMATRIX textureProjection(const D3DXMATRIX& world, const D3DXMATRIX& viewProjection) {
    const D3DXMATRIX bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.50048828125f, 0.50048828125f, 0.5f, 1);
    D3DXMATRIX t, out;
    D3DXMatrixMultiply(&t, &world, &viewProjection);
    D3DXMatrixMultiply(&out, &t, &bias);
    return out;
}

namespace {

// A copy of the camera mirrored at the plane; the caller releases it.
Camera* mirroredCamera(Camera& camera, const D3DXPLANE& plane) {
    // The reflection is applied to a clone because the frame camera is still needed unchanged for
    // the compose step.
    Camera* mirror = camera.clone();
    if (mirror) {
        mirror->reflect(plane);
    }
    return mirror;
}

RenderPassParams paramsFrom(Camera& camera, bool sort, bool bounds) {
    D3DXVECTOR3 position;
    // The position comes from the camera given, so a mirrored view is set up from the mirrored eye
    // and not from the frame camera's.
    camera.getPosition(position);
    return RenderPassParams(nullptr, &position, sort, bounds, true);
}

// With vertex shaders Direct3D 9 expects user clip planes in clip space, hence the conversion;
// viewProjection must belong to the camera that will draw. The plane stays enabled on return, so
// the caller has to write 0 to D3DRS_CLIPPLANEENABLE afterwards.
void setClipPlane0(IDirect3DDevice9* dev, const D3DXPLANE& worldPlane, const D3DXMATRIX& viewProjection) {
    const D3DXPLANE p = clipSpacePlane(worldPlane, viewProjection);
    dev->SetClipPlane(0, p);
    dev->SetRenderState(D3DRS_CLIPPING, TRUE);
    // The value is a bit mask: 1 enables plane 0 and switches the other planes off.
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
}

// The edge of a mirror target: the display's by quality, as a power of two.
uint32_t squareEdge(int32_t quality) {
    const int32_t edge = displayEdgeForQuality(quality);
    // An edge of 0 stands for no usable size, and the creation callbacks report it as a failure
    // before they make a texture.
    return edge > 0 ? nextPowerOfTwo(uint32_t(edge)) : 0;
}

int32_t qualityOf(XMLNode& node) {
    XMLAttribute* a = node.findAttribute(L"QUALITY");
    // Without the attribute the quality is 0, for which both passes skip the extra views and just
    // draw the surface.
    return a ? passQualityFromWord(a->getValue()) : 0;
}

} // namespace

// ---- reflection pass ----

RenderPassReflection::RenderPassReflection(XMLNode& node, RenderManager* manager) : TargetPass(node, manager) {
    m_mirrorPass = addInnerPass(new RenderPass(L"", T_DIFFUSE, 0, manager));
    D3DXMatrixIdentity(&m_texProj);
    sigEffectChanged.connect(this, &RenderPassReflection::onEffectChanged);
    m_quality = qualityOf(node);
    // The copy is taken before COMPOSE is added, so each pass gets its own last word. If the node
    // gives the name "A", the mirror pass looks for "A", "REFLECTION" and this pass for "A",
    // "COMPOSE".
    std::vector<std::wstring> mirrorNames = m_passNames;
    mirrorNames.push_back(L"REFLECTION");
    m_mirrorPass->setPassNames(mirrorNames);
    m_passNames.push_back(L"COMPOSE");
}

void RenderPassReflection::createTargets() {
    if (m_created || m_activeCount == 0) {
        return;
    }
    // The callback reports whether this quality could be built. The viewport is set only after
    // both the texture and the helper exist.
    createByQuality([this](int32_t quality) {
        const uint32_t size = squareEdge(quality);
        if (size == 0 || !m_target.createTexture(size, size, D3DFMT_X8R8G8B8) ||
            !m_target.createRenderToSurface(size, size, D3DFMT_X8R8G8B8)) {
            return false;
        }
        m_target.copyViewport(size, size);
        return true;
    });
}

void RenderPassReflection::onEffectChanged(RenderPass& pass, Effect* effect, Effect* previous) {
    if (&pass != this) {
        return;
    }
    if (effect && effect->getD3DXEffect()) {
        effect->getD3DXEffect()->SetMatrix("g_TexProj", &m_texProj);
        effect->getD3DXEffect()->SetTexture("g_ReflectionMap", m_target.texture);
    } else if (!effect && previous && previous->getD3DXEffect()) {
        previous->getD3DXEffect()->SetTexture("g_ReflectionMap", nullptr);
    }
}

void RenderPassReflection::render(Camera* camera) {
    if (m_activeCount == 0 || !m_sceneGraph || !camera) {
        return;
    }
    PassEvent whole(0xFFFF0000, L"RenderPassReflection::render");
    IDirect3DDevice9* dev = m_d3d ? m_d3d->getDevice() : nullptr;
    std::vector<BaseObjekt*> list;
    m_sceneGraph->getRenderList(camera, list, &m_passNames, false);
    m_currentCamera = camera;
    for (BaseObjekt* object : list) {
        m_currentObject = dynamic_cast<ReflektionObjekt*>(object);
        if (!m_currentObject) {
            continue;
        }
        const D3DXPLANE plane = m_currentObject->getReflectionPlane();
        // Uses the frame camera, not the mirrored one, since the map is looked up by where the
        // surface appears on screen. It is set before the compose drawing, whose effects receive
        // it in onEffectChanged.
        m_texProj = textureProjection(object->getWorldMatrix(), camera->getViewProjectionMatrix());
        if (m_quality != 0 && m_created && m_target.rts && dev) {
            if (Camera* mirror = mirroredCamera(*camera, plane)) {
                dev->EndScene();
                if (m_target.rts->BeginScene(m_target.surface, &m_target.viewport) >= 0) {
                    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
                    // Things behind the mirror plane would otherwise stand between the mirrored
                    // eye and the scene and cover the reflection.
                    setClipPlane0(dev, plane, mirror->getViewProjectionMatrix());
                    // A reflection reverses the winding of triangles, so front faces would be
                    // culled without this. The second call below undoes the first; the two must
                    // stay paired.
                    m_d3d->flipCullMode();
                    m_mirrorPass->setParams(paramsFrom(*mirror, true, false));
                    m_mirrorPass->render(mirror);
                    m_d3d->flipCullMode();
                    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
                    m_target.rts->EndScene(D3DX_FILTER_NONE);
                }
                dev->BeginScene();
                mirror->release();
            }
        }
        // This step runs for every reflecting object, also when the view above was skipped or
        // failed, so the surface itself is still drawn. The parameters are set anew because they
        // depend on the current camera.
        setParams(paramsFrom(*camera, true, true));
        RenderPass::render(camera);
    }
}

// ---- water pass ----

RenderPassWater::RenderPassWater(XMLNode& node, RenderManager* manager) : TargetPass(node, manager) {
    m_reflectionPass = addInnerPass(new RenderPass(L"", T_DIFFUSE, 0, manager));
    m_refractionPass = addInnerPass(new RenderPass(L"", T_DIFFUSE, 0, manager));
    m_depthPass = addInnerPass(new RenderPass(L"", T_DEPTH_WATER, 0, manager));
    D3DXMatrixIdentity(&m_texProj);
    m_technique = T_DIFFUSE;
    // The depth pass shares the handler with this pass, which tells them apart by the sender. The
    // reflection and refraction passes are not connected and get no water values.
    m_depthPass->sigEffectChanged.connect(this, &RenderPassWater::onWaterEffectChanged);
    sigEffectChanged.connect(this, &RenderPassWater::onWaterEffectChanged);
    m_quality = qualityOf(node);
    // Copied before WATER is added below, so the inner passes search with the node's names plus
    // their own word and do not pick up the compose word.
    const std::vector<std::wstring> own = m_passNames;
    const std::pair<RenderPass*, const wchar_t*> subs[] = {
        {m_reflectionPass, L"REFLECTION"}, {m_refractionPass, L"REFRACTION"}, {m_depthPass, L"DEPTH"}};
    for (const auto& [pass, word] : subs) {
        std::vector<std::wstring> names = own;
        names.push_back(word);
        pass->setPassNames(names);
    }
    m_passNames.push_back(L"WATER");
}

// createTargets makes the three textures as one set, so they are also given up together.
void RenderPassWater::releaseTargets() {
    TargetPass::releaseTargets();
    m_refraction.release();
    m_depth.release();
}

void RenderPassWater::createTargets() {
    if (m_created || m_activeCount == 0) {
        return;
    }
    // All three textures share one size and format because a single helper and viewport, those of
    // m_target, serve every view. If one creation fails, the whole quality counts as failed.
    createByQuality([this](int32_t quality) {
        const uint32_t s = squareEdge(quality);
        if (s == 0 || !m_target.createTexture(s, s, D3DFMT_X8R8G8B8) ||
            !m_refraction.createTexture(s, s, D3DFMT_X8R8G8B8) || !m_depth.createTexture(s, s, D3DFMT_X8R8G8B8) ||
            !m_target.createRenderToSurface(s, s, D3DFMT_X8R8G8B8)) {
            return false;
        }
        m_target.copyViewport(s, s);
        return true;
    });
}

void RenderPassWater::onWaterEffectChanged(RenderPass& pass, Effect* effect, Effect* previous) {
    // The depth effect needs the water object being drawn, so it is filled in only while render
    // has one set; m_currentBase is set together with m_currentObject and needs no test of its
    // own.
    if (&pass == m_depthPass && effect && effect->getD3DXEffect() && m_currentObject && m_currentCamera) {
        ID3DXEffect* fx = effect->getD3DXEffect();
        fx->SetFloat("g_fWaterHeight", m_currentBase->getPosition().y);
        fx->SetFloat("g_MaxWaterRefracDepth", m_currentObject->getMaxRefractDepth());
        D3DXVECTOR3 eye;
        m_currentCamera->getPosition(eye);
        // 12 bytes are the three floats of the eye position.
        fx->SetValue("g_CameraPos", &eye, 12);
    } else if (&pass == this && effect && effect->getD3DXEffect()) {
        ID3DXEffect* fx = effect->getD3DXEffect();
        fx->SetMatrix("g_TexProj", &m_texProj);
        fx->SetTexture("g_ReflectionMap", m_target.texture);
        fx->SetTexture("g_RefractionMap", m_refraction.texture);
        fx->SetTexture("g_DepthMap", m_depth.texture);
    } else if (&pass == this && !effect && previous && previous->getD3DXEffect()) {
        // The maps are detached when the effect is dropped, because the next water object renders
        // into these same textures.
        ID3DXEffect* fx = previous->getD3DXEffect();
        fx->SetTexture("g_ReflectionMap", nullptr);
        fx->SetTexture("g_RefractionMap", nullptr);
        fx->SetTexture("g_DepthMap", nullptr);
    }
}

// Draws one view into the given surface through m_target's helper. The device scene must be
// closed, and the caller must have checked the device and helper, which render does once in views.
// The clip plane and cull mode are left as the caller set them.
void RenderPassWater::drawView(PassTarget& target, RenderPass& pass, Camera& camera, const RenderPassParams& params) {
    IDirect3DDevice9* dev = m_d3d->getDevice();
    if (m_target.rts->BeginScene(target.surface, &m_target.viewport) >= 0) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
        pass.setParams(params);
        pass.render(&camera);
        m_target.rts->EndScene(D3DX_FILTER_NONE);
    }
}

void RenderPassWater::render(Camera* camera) {
    if (m_activeCount == 0 || !m_sceneGraph || !camera) {
        return;
    }
    PassEvent whole(0xFFFF0000, L"RenderPassWater::render");
    IDirect3DDevice9* dev = m_d3d ? m_d3d->getDevice() : nullptr;
    std::vector<BaseObjekt*> list;
    m_sceneGraph->getRenderList(camera, list, &m_passNames, false);
    m_currentCamera = camera;
    const bool views = m_quality != 0 && m_created && m_target.rts && dev;
    for (BaseObjekt* object : list) {
        auto* water = dynamic_cast<WaterObjekt*>(object);
        if (!water) {
            continue;
        }
        m_currentObject = water;
        m_currentBase = object;
        const D3DXPLANE reflectionPlane = water->getReflectionPlane();
        const D3DXPLANE refractionPlane = water->getRefractionPlane();
        m_texProj = textureProjection(object->getWorldMatrix(), camera->getViewProjectionMatrix());
        if (views) {
            if (Camera* mirror = mirroredCamera(*camera, reflectionPlane)) {
                dev->EndScene();
                {
                    PassEvent e(0xFF00FF00, L"RenderPassWater::Reflections");
                    setClipPlane0(dev, reflectionPlane, mirror->getViewProjectionMatrix());
                    m_d3d->flipCullMode();
                    drawView(m_target, *m_reflectionPass, *mirror, paramsFrom(*mirror, true, false));
                    m_d3d->flipCullMode();
                    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
                }
                // At quality 1 no further view follows, so the scene is opened again for the
                // compose step. At 2 and 3 it stays closed, since depth and refraction open scenes
                // of their own through the helper.
                if (m_quality == 1) {
                    dev->BeginScene();
                }
                mirror->release();
            } else {
                // Without a mirror camera the scene is still open, as the other steps expect.
                dev->EndScene();
                if (m_quality == 1) {
                    dev->BeginScene();
                }
            }
            if (m_quality == 2 || m_quality == 3) {
                {
                    PassEvent e(0xFF0000FF, L"RenderPassWater::Depth");
                    // This clip plane serves both the depth and the refraction view, which look
                    // through the surface with the frame camera. It is therefore set once here and
                    // switched off only after the second view; no cull flip is needed because
                    // nothing is mirrored.
                    setClipPlane0(dev, refractionPlane, camera->getViewProjectionMatrix());
                    drawView(m_depth, *m_depthPass, *camera, paramsFrom(*camera, false, false));
                }
                {
                    PassEvent e(0xFF00FFFF, L"RenderPassWater::Refraction");
                    drawView(m_refraction, *m_refractionPass, *camera, paramsFrom(*camera, true, false));
                    // Ends the closed stretch begun before the reflection, so the compose step
                    // draws into the frame's own target with a scene open.
                    dev->BeginScene();
                    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
                }
            }
        }
        PassEvent e(0xFFFFFFFF, L"RenderPassWater::Compose");
        // The base drawing comes after the views because it reads the textures they filled for
        // this object.
        setParams(paramsFrom(*camera, false, false));
        RenderPass::render(camera);
    }
    // Cleared so that an effect change in the depth pass outside this method fails the handler's
    // test instead of reading an object from an earlier frame.
    m_currentObject = nullptr;
    m_currentBase = nullptr;
}

} // namespace Ostrel
