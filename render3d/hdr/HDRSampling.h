#pragma once
// The sample offsets, weights and texture coordinates the HDR chain's passes
// are drawn with, all computed on the processor for each frame.

#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"

namespace Ostrel {

// Left u, top v, right u, bottom v of a full-screen quad; the whole texture is (0, 0, 1, 1).
struct TexCoordRect {
    float leftU = 0.f;
    float topV = 0.f;
    float rightU = 1.f;
    float bottomV = 1.f;
};

// (0, 0, width, height) of level 0.
HRESULT getTextureRect(IDirect3DTexture9* texture, RECT* rect);
// A rectangle of level 0 shrunk by one texel on each side.
RECT deflatedTextureRect(IDirect3DTexture9* texture);
// The coordinates that map the source rectangle onto the destination
// rectangle when a quad covers the whole destination (null rectangle: whole).
HRESULT getTextureCoords(IDirect3DTexture9* src, const RECT* srcRect, IDirect3DTexture9* dst, const RECT* dstRect,
                         TexCoordRect* coords);
// A 4 x 4 box of 16 offsets.
HRESULT getDownScale4x4Offsets(uint32_t width, uint32_t height, D3DXVECTOR2 offsets[16]);
// A 2 x 2 box of 4 offsets.
HRESULT getDownScale2x2Offsets(uint32_t width, uint32_t height, D3DXVECTOR2 offsets[4]);
// 13 Gaussian taps of the 5 x 5 neighbourhood without its corners; the weights sum to the multiplier.
HRESULT getGaussBlur5x5Offsets(uint32_t width, uint32_t height, D3DXVECTOR2 offsets[13], D3DXVECTOR4 weights[13],
                               float multiplier);
// 15 one-dimensional Gaussian taps: the centre, seven on one side, the same seven mirrored.
HRESULT getBloomOffsets(uint32_t size, float offsets[15], D3DXVECTOR4 weights[15], float deviation, float multiplier);
// The nine offsets of the first luminance level, 3 x 3 around each texel of a source width x height.
void getLuminanceOffsets(uint32_t width, uint32_t height, D3DXVECTOR2 offsets[16]);

// Game time gathered until more than a thirtieth of a second is there: then
// the sum is handed out (to the effect) and gathering starts again.
class AdaptationClock {
public:
    // True with the elapsed time to upload when the sum passed 1/30 s.
    bool advance(float delta, float& elapsed);
    void reset() { m_time = 0.f; }
    float pending() const { return m_time; }

private:
    float m_time = 0.f;
};

} // namespace Ostrel
