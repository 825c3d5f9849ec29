// The HDR chain of one frame: scale down, luminance down to one texel,
// adaptation, bright pass, star and bloom, tone mapping; and the dump of
// its textures.

#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/d3dx9/Effect.h"
#include "platform/win32/FileSystem.h"
#include "render3d/hdr/HDRRenderer.h"

#include <cmath>
#include <cstdio>

namespace Ostrel {

namespace {

constexpr D3DCOLOR kEventColour = 0xFF00FF00;

// Opens a performance event and closes it on every way out.
struct PerfEvent {
    explicit PerfEvent(const wchar_t* name) { D3DPERF_BeginEvent(kEventColour, name); }
    ~PerfEvent() { D3DPERF_EndEvent(); }
    PerfEvent(const PerfEvent&) = delete;
    PerfEvent& operator=(const PerfEvent&) = delete;
};

// The member order is what D3DFVF_XYZRHW | D3DFVF_TEX1 prescribes: position already in pixels,
// rhw, then one pair of texture coordinates.
struct QuadVertex {
    float x, y, z, rhw, u, v;
};
// The size is also the vertex stride, six floats of 4 bytes; padding would shift every vertex
// after the first.
static_assert(sizeof(QuadVertex) == 24);

void samplerFilter(IDirect3DDevice9* dev, DWORD stage, D3DTEXTUREFILTERTYPE filter) {
    dev->SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
    dev->SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
}

// Clamping makes taps beyond an edge repeat the edge texel instead of wrapping to the opposite
// side. The magnification filter stays as the last user of the stage left it.
void samplerPointClamp(IDirect3DDevice9* dev, DWORD stage) {
    dev->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

// Gives the size of the top level, width as the result and height through the reference. A null
// texture yields 0 by 0 with ok false.
uint32_t levelWidth(IDirect3DTexture9* t, uint32_t& height, bool& ok) {
    D3DSURFACE_DESC desc{};
    ok = t && SUCCEEDED(t->GetLevelDesc(0, &desc));
    height = desc.Height;
    return desc.Width;
}

} // namespace

// Covers whatever render target is bound, reading the size from it, so the target must be set
// before the call. The rectangle picks only the part of the texture that is stretched over it.
void HDRRenderer::DrawFullScreenQuad(TexCoordRect rect) {
    PerfEvent event(L"DrawFullScreenQuad");
    IDirect3DDevice9* dev = device();
    IDirect3DSurface9* target = nullptr;
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(dev->GetRenderTarget(0, &target)) && target) {
        target->GetDesc(&desc);
        // GetRenderTarget adds a reference; without this release each quad would leak one and
        // block a device reset.
        target->Release();
    }
    // Direct3D 9 puts pixel centres on whole coordinates, so the quad is moved by half a pixel to
    // line texels up with pixels. A target 4 wide spans -0.5 to 3.5 and covers centres 0 to 3.
    const float w = float(desc.Width) - 0.5f, h = float(desc.Height) - 0.5f;
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1.f, rect.leftU, rect.topV},
                                {w, -0.5f, 0.5f, 1.f, rect.rightU, rect.topV},
                                {-0.5f, h, 0.5f, 1.f, rect.leftU, rect.bottomV},
                                {w, h, 0.5f, 1.f, rect.rightU, rect.bottomV}};
    // With depth off the quad is neither rejected by the depth buffer nor written to it.
    // Afterwards depth is switched on outright, not put back to its earlier state, so callers get
    // it enabled.
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
}

// Draws one quad for each pass of the current technique. Technique, parameters and target have to
// be set beforehand, since nothing is committed to the effect between BeginPass and the draw.
// False means that Begin failed and nothing was drawn.
bool HDRRenderer::drawPasses(const TexCoordRect& rect) {
    UINT passes = 0;
    if (FAILED(m_fx->Begin(&passes, 0))) {
        return false;
    }
    for (UINT p = 0; p < passes; ++p) {
        m_fx->BeginPass(p);
        DrawFullScreenQuad(rect);
        m_fx->EndPass();
    }
    m_fx->End();
    return true;
}

// Draws into part of a target: the quad still spans all of it, and the scissor drops the pixels
// outside the rectangle, which keep their old content. The coordinates must therefore be worked
// out for the whole target.
bool HDRRenderer::drawInside(IDirect3DSurface9* target, IDirect3DTexture9* texture, const RECT& scissor,
                             const TexCoordRect& coords) {
    IDirect3DDevice9* dev = device();
    dev->SetRenderTarget(0, target);
    dev->SetTexture(0, texture);
    dev->SetScissorRect(&scissor);
    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    const bool drawn = drawPasses(coords);
    // Switched off even after a failed draw, or the next stage to fill a whole target would be
    // clipped to this rectangle.
    dev->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    return drawn;
}

// Runs the stages on the source image and leaves the result in the scene surface. The two early
// exits come before BeginScene, so every path past it reaches the matching EndScene.
bool HDRRenderer::makeHDR() {
    if (!m_sceneSurface) {
        return false;
    }
    IDirect3DDevice9* dev = device();
    if (!dev) {
        return false;
    }
    PerfEvent event(L"makeHDR");
    dev->BeginScene();
    m_fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    // The order is fixed by what each stage reads: the bright pass needs the adapted luminance,
    // the star source needs the bright pass, and both star and bloom source need the star source.
    // The first false skips all later stages.
    const bool ran = m_fx && m_surfaces[Source] && scaleHDRScene() && measureLuminance() &&
                     calculateNewLuminance() && brightPass() && starSource() && bloomSource() && star() && bloom() &&
                     finalizeHDR();
    // The effect pointer is held only for the length of this call. The stages use it without a
    // test, so they can run only from here.
    m_fx = nullptr;
    if (!ran) {
        // Never a half-built result: the image as it came.
        if (m_surfaces[Source]) {
            dev->StretchRect(m_surfaces[Source], nullptr, m_sceneSurface, nullptr, D3DTEXF_NONE);
        }
        // A stage that stopped midway may have left its own texture bound as target; callers get
        // the scene surface here just as after a full run.
        dev->SetRenderTarget(0, m_sceneSurface);
    }
    dev->EndScene();
    return ran;
}

bool HDRRenderer::scaleHDRScene() {
    PerfEvent event(L"scaleHDRScene");
    IDirect3DDevice9* dev = device();
    int32_t w = 0, h = 0;
    m_manager->getRenderSize(w, h);
    // Negative sizes become 0 before the conversion, which would otherwise turn them into huge
    // unsigned values.
    const uint32_t W = uint32_t(std::max(w, 0)), H = uint32_t(std::max(h, 0));
    m_fx->SetTechnique("DownScale4x4");
    RECT src;
    // The crop is centred in the render size and must not be larger than it. A width of 1366 with
    // a crop of 1360 gives left 3 and right 1363.
    src.left = LONG((W - m_cropWidth) / 2);
    src.top = LONG((H - m_cropHeight) / 2);
    src.right = src.left + LONG(m_cropWidth);
    src.bottom = src.top + LONG(m_cropHeight);
    TexCoordRect coords;
    getTextureCoords(m_textures[Source], &src, m_textures[ScaledScene], nullptr, &coords);
    D3DXVECTOR2 offsets[16];
    // Tap spacing follows the full render size and not the crop, because offsets are fractions of
    // the whole source texture.
    getDownScale4x4Offsets(W, H, offsets);
    m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    dev->SetRenderTarget(0, m_surfaces[ScaledScene]);
    dev->SetTexture(0, m_textures[Source]);
    samplerPointClamp(dev, 0);
    return drawPasses(coords);
}

// Shrinks the scaled scene step by step through four luminance textures, from Lum0 + 3 down to
// Lum0, which calculateNewLuminance() reads.
bool HDRRenderer::measureLuminance() {
    PerfEvent event(L"measureLuminace");
    IDirect3DDevice9* dev = device();
    D3DXVECTOR2 offsets[16];
    uint32_t th = 0;
    bool ok = false;
    // The first step spaces its taps by the size of the texture it writes; the later ones use the
    // size of the texture they read.
    const uint32_t tw = levelWidth(m_textures[Lum0 + 3], th, ok);
    getLuminanceOffsets(tw, th, offsets);
    m_fx->SetTechnique("SampleAvgLum");
    m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    dev->SetRenderTarget(0, m_surfaces[Lum0 + 3]);
    dev->SetTexture(0, m_textures[ScaledScene]);
    samplerFilter(dev, 0, D3DTEXF_LINEAR);
    samplerFilter(dev, 1, D3DTEXF_LINEAR);
    if (!drawPasses(TexCoordRect{})) {
        return false;
    }
    // With i = 2 the pass reads Lum0 + 3 and writes Lum0 + 2, and so on down to Lum0. Only the
    // last step takes the Exp technique, so it must stay the one that writes Lum0.
    for (int i = 2; i >= 0; --i) {
        const uint32_t sw = levelWidth(m_textures[Lum0 + i + 1], th, ok);
        getDownScale4x4Offsets(sw, th, offsets);
        m_fx->SetTechnique(i == 0 ? "ResampleAvgLumExp" : "ResampleAvgLum");
        m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
        dev->SetRenderTarget(0, m_surfaces[Lum0 + i]);
        dev->SetTexture(0, m_textures[Lum0 + i + 1]);
        samplerFilter(dev, 0, D3DTEXF_POINT);
        if (!drawPasses(TexCoordRect{})) {
            return false;
        }
    }
    return true;
}

bool HDRRenderer::calculateNewLuminance() {
    PerfEvent event(L"calculateNewLuminance");
    IDirect3DDevice9* dev = device();
    // Last frame's result becomes the input and the older texture is overwritten, so the pass
    // never reads the texture it writes. Texture and surface must be swapped together, or the
    // surface would belong to the other texture.
    std::swap(m_textures[AdaptedLumCur], m_textures[AdaptedLumLast]);
    std::swap(m_surfaces[AdaptedLumCur], m_surfaces[AdaptedLumLast]);
    m_fx->SetTechnique("CalculateAdaptedLum");
    OstrelEngine* engine = OstrelEngine::getInstance();
    // A fixed frame time of 0 or more overrides the game clock, and a negative one selects it.
    // Without an engine the time step is 0.
    const float delta = m_fixedFrameTime >= 0.f ? m_fixedFrameTime
                        : engine                ? float(engine->getTimer()->getGameDelta())
                                                : 0.f;
    float elapsed = 0.f;
    // When advance() returns false the effect keeps the elapsed time set earlier. The pass is
    // drawn all the same, because after the swap the current texture holds an outdated value.
    if (m_adaptation.advance(delta, elapsed)) {
        m_fx->SetFloat("g_fElapsedTime", elapsed);
    }
    dev->SetRenderTarget(0, m_surfaces[AdaptedLumCur]);
    dev->SetTexture(0, m_textures[AdaptedLumLast]);
    dev->SetTexture(1, m_textures[Lum0]);
    samplerFilter(dev, 0, D3DTEXF_POINT);
    samplerFilter(dev, 1, D3DTEXF_POINT);
    drawPasses(TexCoordRect{});
    return true;
}

bool HDRRenderer::brightPass() {
    PerfEvent event(L"brightPass");
    IDirect3DDevice9* dev = device();
    m_fx->SetFloat("g_fBrightThreshold", m_brightThreshold);
    m_fx->SetFloat("g_fBrightOffset", m_brightOffset);
    // The filter exposes as the final pass does, with this frame's settings.
    m_fx->SetFloat("g_fMiddleGray", m_middleGray);
    m_fx->SetFloat("g_fMinLuminance", m_minLuminance);
    m_fx->SetFloat("g_fMaxLuminance", m_maxLuminance);
    const RECT src = deflatedTextureRect(m_textures[ScaledScene]);
    const RECT dst = deflatedTextureRect(m_textures[BrightPass]);
    TexCoordRect coords;
    getTextureCoords(m_textures[ScaledScene], &src, m_textures[BrightPass], &dst, &coords);
    m_fx->SetTechnique("BrightPassFilter");
    // This is the luminance adapted in this frame, so calculateNewLuminance() has to come first.
    dev->SetTexture(1, m_textures[AdaptedLumCur]);
    samplerFilter(dev, 0, D3DTEXF_POINT);
    samplerFilter(dev, 1, D3DTEXF_POINT);
    return drawInside(m_surfaces[BrightPass], m_textures[ScaledScene], dst, coords);
}

// Takes the already blurred star source, not the bright pass itself, and scales it down for
// bloom().
bool HDRRenderer::bloomSource() {
    PerfEvent event(L"bloomSource");
    IDirect3DDevice9* dev = device();
    const RECT src = deflatedTextureRect(m_textures[StarSource]);
    const RECT dst = deflatedTextureRect(m_textures[BloomSource]);
    TexCoordRect coords;
    getTextureCoords(m_textures[StarSource], &src, m_textures[BloomSource], &dst, &coords);
    uint32_t h = 0;
    bool ok = false;
    const uint32_t w = levelWidth(m_textures[BrightPass], h, ok);
    if (!ok) {
        return false;
    }
    // All 16 entries are uploaded whatever number the helper fills, so they start at zero.
    D3DXVECTOR2 offsets[16] = {};
    getDownScale2x2Offsets(w, h, offsets);
    m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    m_fx->SetTechnique("DownScale2x2");
    samplerPointClamp(dev, 0);
    return drawInside(m_surfaces[BloomSource], m_textures[StarSource], dst, coords);
}

bool HDRRenderer::bloom() {
    PerfEvent event(L"bloom");
    IDirect3DDevice9* dev = device();
    // Cleared before the strength test because finalizeHDR() samples this texture every frame;
    // with bloom off it has to add black, not an old image.
    dev->ColorFill(m_surfaces[Bloom0], nullptr, 0);
    if (m_glare.glareStrength <= 0.f || m_glare.bloomStrength <= 0.f) {
        return true;
    }
    const RECT src = deflatedTextureRect(m_textures[BloomSource]);
    const RECT dst = deflatedTextureRect(m_textures[Bloom2]);
    TexCoordRect coords;
    getTextureCoords(m_textures[BloomSource], &src, m_textures[Bloom2], &dst, &coords);
    uint32_t h = 0;
    bool ok = false;
    uint32_t w = levelWidth(m_textures[BloomSource], h, ok);
    if (!ok) {
        return false;
    }
    D3DXVECTOR2 offsets[16] = {};
    D3DXVECTOR4 weights[16] = {};
    m_fx->SetTechnique("GaussBlur5x5");
    // A small blur goes from the bloom source into bloom 2, ahead of the two wide one-directional
    // blurs.
    getGaussBlur5x5Offsets(w, h, offsets, weights, 1.f);
    m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    m_fx->SetValue("g_avSampleWeights", weights, sizeof(weights));
    samplerFilter(dev, 0, D3DTEXF_POINT);
    const bool first = drawInside(m_surfaces[Bloom2], m_textures[BloomSource], dst, coords);
    if (!first) {
        return false;
    }
    float taps[15];
    // Horizontal, bloom 2 into bloom 1.
    w = levelWidth(m_textures[Bloom2], h, ok);
    if (!ok) {
        return false;
    }
    // A Gaussian splits into a row and a column pass, so 15 taps twice do the work of 15 by 15: 30
    // reads for each pixel instead of 225.
    getBloomOffsets(w, taps, weights, 3.f, 2.f);
    for (int i = 0; i < 15; ++i) {
        offsets[i] = D3DXVECTOR2(taps[i], 0.f);
    }
    m_fx->SetTechnique("Bloom");
    m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    m_fx->SetValue("g_avSampleWeights", weights, sizeof(weights));
    samplerFilter(dev, 0, D3DTEXF_POINT);
    // The rectangle and coordinates of the previous draw are used again, which fits only while
    // bloom 1 and bloom 2 have the same size.
    drawInside(m_surfaces[Bloom1], m_textures[Bloom2], dst, coords);
    // Vertical, bloom 1 into the whole of bloom 0.
    w = levelWidth(m_textures[Bloom1], h, ok);
    if (!ok) {
        return false;
    }
    // The column pass spaces its taps by the height, where the row pass used the width.
    getBloomOffsets(h, taps, weights, 3.f, 2.f);
    for (int i = 0; i < 15; ++i) {
        offsets[i] = D3DXVECTOR2(0.f, taps[i]);
    }
    const RECT src1 = deflatedTextureRect(m_textures[Bloom1]);
    getTextureCoords(m_textures[Bloom1], &src1, m_textures[Bloom0], nullptr, &coords);
    m_fx->SetTechnique("Bloom");
    m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    m_fx->SetValue("g_avSampleWeights", weights, sizeof(weights));
    dev->SetRenderTarget(0, m_surfaces[Bloom0]);
    dev->SetTexture(0, m_textures[Bloom1]);
    samplerFilter(dev, 0, D3DTEXF_POINT);
    return drawPasses(coords);
}

// Blurs the bright pass a little before it is stretched into lines. The result feeds star() and
// bloomSource(), so it must be ready before either runs.
bool HDRRenderer::starSource() {
    PerfEvent event(L"starSource");
    IDirect3DDevice9* dev = device();
    const RECT dst = deflatedTextureRect(m_textures[StarSource]);
    TexCoordRect coords;
    getTextureCoords(m_textures[BrightPass], nullptr, m_textures[StarSource], &dst, &coords);
    uint32_t h = 0;
    bool ok = false;
    const uint32_t w = levelWidth(m_textures[BrightPass], h, ok);
    if (!ok) {
        return false;
    }
    D3DXVECTOR2 offsets[16] = {};
    D3DXVECTOR4 weights[16] = {};
    getGaussBlur5x5Offsets(w, h, offsets, weights, 1.f);
    m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    m_fx->SetValue("g_avSampleWeights", weights, sizeof(weights));
    m_fx->SetTechnique("GaussBlur5x5");
    samplerPointClamp(dev, 0);
    return drawInside(m_surfaces[StarSource], m_textures[BrightPass], dst, coords);
}

// Fills one row of tints for each pass in two steps: mix the sample colour towards the base by the
// row's ratio, then scale the distance from the base by the aberration. Red of sample 2 in row 0
// goes from 1 to 0.877, and aberration 0.5 brings it to 0.753. Aberration 0 gives plain base
// colour, and values above 1 push the tint further out.
void HDRRenderer::starPassColours(float aberration, D3DXVECTOR4 out[kStarMaxPasses][kStarSamples]) {
    const D3DXVECTOR4 base = starBaseColour();
    const D3DXVECTOR4* colours = starColours();
    for (uint32_t r = 0; r < kStarMaxPasses; ++r) {
        // The divisor equals kStarMaxPasses, so the last row has ratio 1 and is the base colour
        // whatever the aberration.
        const float ratio = float(r + 1) / 3.f;
        for (uint32_t s = 0; s < kStarSamples; ++s) {
            const D3DXVECTOR4& c = colours[s];
            D3DXVECTOR4 mixed(c.x + (base.x - c.x) * ratio, c.y + (base.y - c.y) * ratio,
                              c.z + (base.z - c.z) * ratio, c.w + (base.w - c.w) * ratio);
            out[r][s] = D3DXVECTOR4(base.x + (mixed.x - base.x) * aberration, base.y + (mixed.y - base.y) * aberration,
                                    base.z + (mixed.z - base.z) * aberration, base.w + (mixed.w - base.w) * aberration);
        }
    }
}

// Comes to about 159.3 / (width + height), so 320 by 180 gives 0.319. A larger source gets a
// smaller exponent for each step and fades over more texels.
float HDRRenderer::starScale0(float width, float height) {
    return ((std::atan(0.39269909f) + 0.1f) * 280.f / (height + width)) * 1.2f;
}

// Places eight taps in a row along the line, weighted by attenuation to the power of scale times
// i. With attenuation 0.95, scale 0.319 and i = 4 that is 0.937; pass 0 halves it to 0.468. Later
// passes weigh more through the factor (pass + 1) / 2. Only the first eight offsets are written.
void HDRRenderer::starPassTaps(float stepU, float stepV, float attenuation, float scale, int32_t pass,
                               const D3DXVECTOR4* rowColours, D3DXVECTOR2 offsets[16], D3DXVECTOR4 weights[8]) {
    for (uint32_t i = 0; i < kStarSamples; ++i) {
        offsets[i] = D3DXVECTOR2(float(i) * stepU, float(i) * stepV);
        const float lum = float(std::pow(double(attenuation), double(scale * float(i))));
        const float k = lum * float(pass + 1) * 0.5f;
        weights[i] = D3DXVECTOR4(rowColours[i].x * k, rowColours[i].y * k, rowColours[i].z * k, rowColours[i].w * k);
        // A tap that lands 0.9 of the texture or more away is dropped: its weight of 0 removes it
        // from the sum, and the zero offset keeps its read in place.
        if (std::fabs(offsets[i].x) >= 0.9f || std::fabs(offsets[i].y) >= 0.9f) {
            offsets[i] = D3DXVECTOR2(0.f, 0.f);
            weights[i] = D3DXVECTOR4(0.f, 0.f, 0.f, 0.f);
        }
    }
}

bool HDRRenderer::star() {
    PerfEvent event(L"star");
    IDirect3DDevice9* dev = device();
    // As with bloom, the final pass samples this texture even when the star is off, so it must be
    // black before the early return.
    dev->ColorFill(m_surfaces[Star0], nullptr, 0);
    if (m_glare.glareStrength <= 0.f || m_glare.starStrength <= 0.f) {
        return true;
    }
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    D3DSURFACE_DESC desc{};
    if (FAILED(m_surfaces[StarSource]->GetDesc(&desc))) {
        return false;
    }
    const float ws = float(desc.Width), hs = float(desc.Height);
    D3DXVECTOR4 passColours[kStarMaxPasses][kStarSamples];
    starPassColours(m_glare.chromaticAberration, passColours);
    const float scale0 = starScale0(ws, hs);
    const float turn = m_glare.starInclination + m_glare.star.inclination;
    // The cap protects the weights array and the line textures, which are indexed by line from
    // Star0 + 4.
    const size_t lines = std::min<size_t>(m_glare.star.lines.size(), kStarMaxLines);
    D3DXVECTOR2 offsets[16] = {};
    D3DXVECTOR4 weights[8];
    for (size_t d = 0; d < lines; ++d) {
        const StarLine& line = m_glare.star.lines[d];
        const float rad = line.inclination + turn;
        // One step is sampleLength texels long, turned into texture units by the size. Angle 0
        // runs along V, so the two lines of the Vertical star, at 0 and 180 degrees, step in
        // opposite directions.
        float stepU = std::sin(rad) / ws * line.sampleLength;
        float stepV = std::cos(rad) / hs * line.sampleLength;
        float scale = scale0;
        IDirect3DTexture9* source = m_textures[StarSource];
        uint32_t work = 1;
        // Each pass has to replace its target's content; blending would mix in what the previous
        // line left in the work textures.
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        const int32_t passes = std::min<int32_t>(line.passes, int32_t(kStarMaxPasses));
        for (int32_t p = 0; p < passes; ++p) {
            // The passes alternate between two work textures, so none reads its own target. With
            // three passes the path is star source, Star0 + 1, Star0 + 2, then the line's own
            // texture at Star0 + 4 + d.
            IDirect3DSurface9* target = p == passes - 1 ? m_surfaces[Star0 + 4 + d] : m_surfaces[Star0 + work];
            // The colour rows run backwards: with three passes the first takes row 2, the base
            // colour, and the last takes row 0, the strongest tint.
            starPassTaps(stepU, stepV, line.attenuation, scale, p, passColours[passes - 1 - p], offsets, weights);
            m_fx->SetTechnique("Star");
            m_fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
            m_fx->SetVectorArray("g_avSampleWeights", weights, kStarSamples);
            dev->SetRenderTarget(0, target);
            dev->SetTexture(0, source);
            samplerFilter(dev, 0, D3DTEXF_LINEAR);
            if (!drawPasses(TexCoordRect{})) {
                return false;
            }
            // The factor is the number of taps, so each pass starts where the one before ended:
            // steps of 1, 8 and 64 reach 7 + 56 + 448 = 511 steps. The scale grows along with them
            // to keep the fade tied to distance. Changing kStarSamples means changing these
            // factors too.
            stepU *= 8.f;
            stepV *= 8.f;
            scale *= 8.f;
            source = m_textures[Star0 + work];
            work = work == 1 ? 2 : 1;
        }
    }
    D3DXVECTOR4 mergeWeights[kStarMaxLines];
    for (size_t i = 0; i < lines; ++i) {
        dev->SetTexture(DWORD(i), m_textures[Star0 + 4 + i]);
        samplerFilter(dev, DWORD(i), D3DTEXF_LINEAR);
        // Equal shares that add up to 1, so four lines get 0.25 each and more lines do not make a
        // brighter star.
        const float k = 1.f / float(lines);
        mergeWeights[i] = D3DXVECTOR4(k, k, k, k);
    }
    char technique[32];
    // The line count selects the technique, as in MergeTextures_6 for the snow cross, so the
    // effect needs one for each count in the star library.
    std::snprintf(technique, sizeof(technique), "MergeTextures_%d", int(lines));
    m_fx->SetTechnique(technique);
    if (lines > 0) {
        m_fx->SetVectorArray("g_avSampleWeights", mergeWeights, UINT(lines));
    }
    dev->SetRenderTarget(0, m_surfaces[Star0]);
    const bool drawn = drawPasses(TexCoordRect{});
    // The line textures become render targets again in the next frame, and a texture must not stay
    // bound for reading while it is drawn to.
    for (size_t i = 0; i < lines; ++i) {
        dev->SetTexture(DWORD(i), nullptr);
    }
    return drawn;
}

// Combines source, bloom, star and adapted luminance into the scene surface, which stays bound as
// target for whoever draws next. The stage numbers 0 to 3 have to match the samplers of the
// technique.
bool HDRRenderer::finalizeHDR() {
    PerfEvent event(L"finalizeHDR");
    IDirect3DDevice9* dev = device();
    m_fx->SetTechnique("FinalScenePass");
    m_fx->SetFloat("g_fMiddleGray", m_middleGray);
    m_fx->SetFloat("g_fBloomScale", m_bloomScale);
    m_fx->SetFloat("g_fStarScale", m_starScale);
    m_fx->SetFloat("g_fMinLuminance", m_minLuminance);
    m_fx->SetFloat("g_fMaxLuminance", m_maxLuminance);
    m_fx->SetInt("g_iToneMapType", m_toneMapping);
    m_fx->SetBool("g_bEnableBlueShift", m_blueShift);
    dev->SetRenderTarget(0, m_sceneSurface);
    dev->SetTexture(0, m_textures[Source]);
    samplerFilter(dev, 0, D3DTEXF_POINT);
    dev->SetTexture(1, m_textures[Bloom0]);
    samplerFilter(dev, 1, D3DTEXF_LINEAR);
    dev->SetTexture(2, m_textures[Star0]);
    samplerFilter(dev, 2, D3DTEXF_LINEAR);
    dev->SetTexture(3, m_textures[AdaptedLumCur]);
    samplerFilter(dev, 3, D3DTEXF_POINT);
    drawPasses(TexCoordRect{});
    // Releases the inputs from their stages so that they can be rendered to in the next frame.
    for (DWORD s = 0; s < 4; ++s) {
        dev->SetTexture(s, nullptr);
    }
    return true;
}

// Writes the main textures to files; an empty folder means the current directory. The folder is
// made before the check for existing textures, so it can be left empty.
void HDRRenderer::saveAll(const std::wstring& folder) {
    if (!folder.empty()) {
        // Parent folders are made first: for out\hdr\a, out\hdr is created here and a below. A
        // path without a separator has no parent to make.
        const size_t cut = folder.find_last_of(L"\\/");
        if (cut != std::wstring::npos) {
            win32::createDirectories(folder.substr(0, cut));
        }
        if (!win32::createDirectory(folder)) {
            return;
        }
    }
    if (!m_created) {
        return;
    }
    struct Entry {
        uint32_t slot;
        const wchar_t* name;
        bool png;
    };
    // The two adapted textures trade slots each frame, so Cur holds the newest luminance and Last
    // the one it was adapted from. DDS can keep a texture's own format, while PNG is for viewing.
    const Entry entries[] = {{Source, L"m_hdr_src_tex", false},
                             {ScaledScene, L"m_hdr_scaled_tex", false},
                             {BrightPass, L"m_hdr_brightpass_tex", true},
                             {AdaptedLumCur, L"m_hdr_AdaptedLum_Cur_tex", false},
                             {AdaptedLumLast, L"m_hdr_AdaptedLum_Last_tex", false},
                             {Bloom0, L"m_hdr_bloom_tex[0]", true},
                             {Star0, L"m_hdr_star_tex[0]", false}};
    for (const Entry& e : entries) {
        if (!m_textures[e.slot]) {
            continue;
        }
        const std::wstring file =
            (folder.empty() ? std::wstring() : folder + L"\\") + e.name + (e.png ? L".png" : L".dds");
        // The result is not looked at, so one texture that cannot be saved does not stop the rest.
        D3DXSaveTextureToFileW(file.c_str(), e.png ? D3DXIFF_PNG : D3DXIFF_DDS, m_textures[e.slot], nullptr);
    }
}

} // namespace Ostrel
