// How a post effect ties itself to its effect and draws: binding with the
// numbered parameters and the pixel-to-texel conversion, the constant-float
// blocks, and one draw over the chain's source into its destination.

#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/RenderManager.h"
#include "render3d/camera/Camera.h"
#include "render3d/posteffects/PostEffect.h"
#include "render3d/posteffects/PostEffectRenderer.h"
#include "render3d/posteffects/StaticPostEffectTexture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Ostrel {

namespace {

// Leaves 0 by 0 when the renderer or its manager is absent. Callers handle that themselves: the
// annotated conversion is skipped, and constant blocks divide by 1.
void renderSizeOf(PostEffectRenderer* renderer, int32_t& w, int32_t& h) {
    w = h = 0;
    if (renderer && renderer->getManager()) {
        renderer->getManager()->getRenderSize(w, h);
    }
}

// Rewrites every parameter annotated "ConvertPixelsToTexels" from the pixel
// pairs of the parameter it names.
void convertPixelsToTexels(ID3DXEffect* fx, int32_t w, int32_t h) {
    // Without a known render size there is nothing to divide by, so the annotated parameters keep
    // the values they have.
    if (w <= 0 || h <= 0) {
        return;
    }
    for (UINT i = 0;; ++i) {
        D3DXHANDLE target = fx->GetParameter(nullptr, i);
        if (!target) {
            break;
        }
        D3DXHANDLE note = fx->GetAnnotationByName(target, "ConvertPixelsToTexels");
        // The annotation's value is the name of another parameter. Results are read from that one
        // and written to the annotated one, so the pixel values survive and a repeated run starts
        // from them again instead of dividing twice.
        const char* sourceName = nullptr;
        if (!note || fx->GetString(note, &sourceName) < 0 || !sourceName) {
            continue;
        }
        D3DXHANDLE source = fx->GetParameterByName(nullptr, sourceName);
        D3DXPARAMETER_DESC sd, td;
        if (!source || fx->GetParameterDesc(source, &sd) < 0 || fx->GetParameterDesc(target, &td) < 0) {
            continue;
        }
        // Never more pairs than the annotated parameter holds.
        const UINT n = std::min(sd.Bytes / 8, td.Bytes / 8);
        if (n == 0) {
            continue;
        }
        // A pair is two floats, 8 bytes, but the D3DX vector-array calls exchange four floats per
        // element, hence the wider buffer. With parameters of 128 and 64 bytes, n is min(16, 8) =
        // 8. At 1280 by 720 the pair (4, 2) becomes (0.003125, 0.00278).
        std::vector<D3DXVECTOR4> v(n, D3DXVECTOR4(0, 0, 0, 0));
        fx->GetVectorArray(source, v.data(), n);
        for (D3DXVECTOR4& p : v) {
            p.x /= float(w);
            p.y /= float(h);
        }
        fx->SetVectorArray(target, v.data(), n);
    }
}

} // namespace

// Packs the block's four-component values tightly into data, dropping the components its type
// lacks, so that uploadConstantFloats can hand the array to SetValue as it stands. The block's
// values stay in their original units, which lets this run again after a size change.
void PostEffect::prepareConstantFloats(PostEffectConstantFloats& block, const int32_t& w, const int32_t& h) {
    block.data.clear();
    block.itemCount = uint32_t(block.values.size());
    // A zero size divides by 1, so pixel values pass through unchanged instead of becoming
    // infinite.
    const float fw = w != 0 ? float(w) : 1.f;
    const float fh = h != 0 ? float(h) : 1.f;
    for (const D3DXVECTOR4& v : block.values) {
        switch (block.type) {
        case PostEffectConstantFloats::Float:
            block.data.push_back(v.x);
            break;
        case PostEffectConstantFloats::Float2:
            block.data.insert(block.data.end(), {v.x, v.y});
            break;
        case PostEffectConstantFloats::Float2Texel:
            block.data.insert(block.data.end(), {v.x / fw, v.y / fh});
            break;
        case PostEffectConstantFloats::Float3:
            block.data.insert(block.data.end(), {v.x, v.y, v.z});
            break;
        default:
            block.data.insert(block.data.end(), {v.x, v.y, v.z, v.w});
            break;
        }
    }
}

// Sends the blocks whose setAlways flag equals the argument: false after binding or a size change,
// true from each draw. It does nothing until m_ready is set, and expects prepareConstantFloats to
// have filled data.
void PostEffect::uploadConstantFloats(const bool& setAlways) {
    ID3DXEffect* fx = m_ready && m_effect ? m_effect->getD3DXEffect() : nullptr;
    if (!fx) {
        return;
    }
    for (const PostEffectConstantFloats& block : m_constantFloats) {
        if (block.setAlways != setAlways || block.data.empty()) {
            continue;
        }
        for (const std::string& name : block.fillNames) {
            D3DXHANDLE h = fx->GetParameterByName(nullptr, name.c_str());
            D3DXPARAMETER_DESC d;
            if (!h || fx->GetParameterDesc(h, &d) < 0) {
                continue;
            }
            // Whole items only, and no more than the shader parameter can hold. For a 64-byte
            // parameter, 16 bytes per item and 6 items, n is min(4, 6) = 4 and the last two are
            // left out.
            const uint32_t n = std::min(d.Bytes / block.bytesPerItem, block.itemCount);
            if (n > 0) {
                fx->SetValue(h, block.data.data(), n * block.bytesPerItem);
            }
        }
    }
}

// Finds the effect by name and fetches what render needs from it. If the effect or its D3DX object
// is missing, m_ready is false and render draws nothing. The attempt is recorded before that exit,
// so a later reload signal may try again.
void PostEffect::bindEffect() {
    const bool hadEffect = m_effect != nullptr;
    m_bindAttempted = true;
    EffectManager* effects = m_device ? m_device->getEffectManager() : nullptr;
    Effect* effect = effects && !m_effectName.empty() ? effects->findEffect(m_effectName) : nullptr;
    if (!effect || !effect->getD3DXEffect()) {
        m_ready = false;
        return;
    }
    m_effect = effect;
    // Connected on the first successful bind only. Reloads come back through bindEffect, and the
    // disconnect first keeps this object from being called twice per reload.
    if (!hadEffect) {
        effect->sigReloaded.disconnect(this);
        effect->sigReloaded.connect(this, &PostEffect::onEffectReloaded);
    }
    for (uint32_t n = 0; n < kParams; ++n) {
        // Shader names count from 1 while the arrays count from 0: slot 0 is g_Vec4_Param1. A
        // parameter the shader lacks is expected to give a null handle, which render tests before
        // setting.
        const std::wstring number = std::to_wstring(n + 1);
        m_vectorHandles[n] = effect->getParameterByUserName(L"g_Vec4_Param" + number);
        m_floatHandles[n] = effect->getParameterByUserName(L"g_Float_Param" + number);
        m_matrixHandles[n] = effect->getParameterByUserName(L"g_Matrix_Param" + number);
    }
    int32_t w = 0, h = 0;
    renderSizeOf(m_renderer, w, h);
    for (PostEffectConstantFloats& block : m_constantFloats) {
        prepareConstantFloats(block, w, h);
    }
    // Must come before the upload, which returns at once while m_ready is false.
    m_ready = true;
    uploadConstantFloats(false);
    convertPixelsToTexels(effect->getD3DXEffect(), w, h);
}

// Parameter handles belong to the D3DX effect they were taken from, so a reload needs a full bind.
// m_ready drops first, so nothing draws with the old handles if that bind fails.
void PostEffect::onEffectReloaded(Effect*) {
    if (m_bindAttempted) {
        m_ready = false;
        bindEffect();
    }
}

// Texel-typed blocks depend on the render size and are packed again. The upload has no effect on
// an unbound effect, but bindEffect repeats both steps later.
void PostEffect::onRenderSizeChanged() {
    int32_t w = 0, h = 0;
    renderSizeOf(m_renderer, w, h);
    for (PostEffectConstantFloats& block : m_constantFloats) {
        prepareConstantFloats(block, w, h);
    }
    uploadConstantFloats(false);
}

// One step of the chain: reads the renderer's source, draws into its destination, then swaps the
// two. The early exit does not swap, so an effect that is not ready or not running passes the
// image on untouched to the next one.
void PostEffect::render(Camera* camera) {
    D3DPERF_BeginEvent(0xFF000080, getName().c_str());
    ID3DXEffect* fx = m_ready && m_effect ? m_effect->getD3DXEffect() : nullptr;
    IDirect3DDevice9* dev = m_device && m_device->isInitialised() ? m_device->getDevice() : nullptr;
    if (!fx || !dev || !runs() || !m_renderer || !m_renderer->isCreated()) {
        D3DPERF_EndEvent();
        return;
    }
    PostEffectRenderer& r = *m_renderer;
    fx->SetTechnique(m_deferred ? "RenderPost_Deferred" : "RenderPost");
    fx->SetTexture("g_Textur_SRC", r.getSourceTexture());
    fx->SetTexture("g_Textur_ORG", r.getOriginalTexture());
    // Runs before the numbered parameters are set below, so values a subclass derives from the
    // camera reach this same draw.
    if (camera) {
        updateFromCamera(camera);
    }
    // An effect without extra passes of its own reads the target last made current by an earlier
    // effect. One with passes makes each target it finds current in turn, so the last one found
    // stays for its successors.
    if (m_extraPasses.empty()) {
        if (ExtraPassTarget* extra = r.getCurrentExtraTarget()) {
            fx->SetTexture("g_Textur_EXTRA", extra->texture);
        }
    } else {
        auto& table = r.getExtraTargets();
        for (const PostEffectExtraPass& pass : m_extraPasses) {
            auto it = table.find(pass.name);
            if (it != table.end()) {
                r.setCurrentExtraTarget(&it->second);
                fx->SetTexture(pass.handleName.c_str(), it->second.texture);
            }
        }
    }
    fx->SetFloat("g_time", m_time);
    // Walks backwards, so if two entries share a handle, the one earlier in the list is set last
    // and wins.
    for (size_t i = m_staticTextures.size(); i-- > 0;) {
        StaticPostEffectTexture* t = m_staticTextures[i];
        fx->SetTexture(t->getHandle().c_str(), t->getTexture() ? t->getTexture()->getD3DBaseTexture() : nullptr);
    }
    for (uint32_t n = 0; n < kParams; ++n) {
        if (m_floatHandles[n]) {
            fx->SetFloat(m_floatHandles[n], m_floats[n]);
        }
        if (m_vectorHandles[n]) {
            fx->SetVector(m_vectorHandles[n], &m_vectors[n]);
        }
        if (m_setMatrices && m_matrixHandles[n]) {
            fx->SetMatrix(m_matrixHandles[n], &m_matrices[n]);
        }
    }
    uploadConstantFloats(true);
    if (camera) {
        double zn = 0, zf = 0;
        camera->getNearFar(zn, zf);
        // Near, far and their quotient: 0.5 and 1000 give a quotient of 2000. A zero near plane
        // gives 0 instead of a division by zero.
        const float z[3] = {float(zn), float(zf), zn != 0 ? float(zf / zn) : 0.f};
        fx->SetValue("g_ZminMaxQuo", z, sizeof z);
    }

    dev->SetRenderTarget(0, r.getDestinationSurface());
    dev->BeginScene();
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER | (m_clearTarget ? D3DCLEAR_TARGET : 0), m_clearColor, 1.f, 0);
    UINT passes = 0;
    fx->Begin(&passes, 0);
    // The scale annotations are read from the passes of "RenderPost" even when the deferred
    // technique is drawing. Passes are matched by index, and one without a counterpart keeps a
    // scale of 1.
    D3DXHANDLE scaleTechnique = fx->GetTechniqueByName("RenderPost");
    std::array<PostEffectVertex, 4>& q = r.getQuad();
    for (UINT p = 0; p < passes; ++p) {
        fx->BeginPass(p);
        bool coordsChanged = false;
        // The extents say what share of the source holds the image. An earlier pass may have
        // shrunk it, so the right and bottom edges of the first coordinate set are pulled in to
        // match; the second set keeps spanning 0 to 1.
        if (r.uExtent() != q[1].tu1) {
            q[1].tu1 = q[3].tu1 = r.uExtent();
            coordsChanged = true;
        }
        if (r.vExtent() != q[2].tv1) {
            q[2].tv1 = q[3].tv1 = r.vExtent();
            coordsChanged = true;
        }
        float sx = 1.f, sy = 1.f;
        if (D3DXHANDLE pass = scaleTechnique ? fx->GetPass(scaleTechnique, p) : nullptr) {
            if (D3DXHANDLE a = fx->GetAnnotationByName(pass, "fScaleX")) {
                fx->GetFloat(a, &sx);
            }
            if (D3DXHANDLE a = fx->GetAnnotationByName(pass, "fScaleY")) {
                fx->GetFloat(a, &sy);
            }
        }
        sx *= m_scaleX;
        sy *= m_scaleY;
        if (sx != 1.f) {
            // The half-pixel offset is taken off before scaling and put back after. For a width of
            // 1280 and a scale of 0.25, 1279.5 becomes 1280 * 0.25 - 0.5 = 319.5.
            q[1].x = q[3].x = (q[1].x + 0.5f) * sx - 0.5f;
        }
        if (sy != 1.f) {
            q[2].y = q[3].y = (q[2].y + 0.5f) * sy - 0.5f;
        }
        if (sx != 1.f || sy != 1.f || coordsChanged) {
            D3DPERF_SetMarker(0xFF000000, L"CHANGE_TARGET_SIZE");
            r.uploadQuad();
        }
        // Updated after the quad is written, because this draw still samples at the old extent. A
        // scale of 0.25 leaves 0.25 for the next draw to sample, and a later scale of 4 brings it
        // back to 1.
        r.uExtent() *= sx;
        r.vExtent() *= sy;
        dev->SetStreamSource(0, r.getVertexBuffer(), 0, sizeof(PostEffectVertex));
        dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX2);
        dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        fx->EndPass();
    }
    fx->End();
    dev->EndScene();
    // Has to happen before the swap, while the destination is still the image just drawn.
    if (m_makeOriginal && r.getOriginalSurface()) {
        D3DPERF_SetMarker(0xFF000000, L"MAKE_ORIGINAL");
        dev->StretchRect(r.getDestinationSurface(), nullptr, r.getOriginalSurface(), nullptr, D3DTEXF_NONE);
    }
    r.swapTargets();
    // Subclasses store here what the next draw should see as the previous frame's state.
    if (camera) {
        afterRender(camera);
    }
    D3DPERF_EndEvent();
}

} // namespace Ostrel
