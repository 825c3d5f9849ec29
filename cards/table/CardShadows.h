#pragma once
// A card's shadow is its face's outline laid down again and again, shifted
// round a circle (and out in rings), each layer blended over the last. Drawn
// so, a lifted card costs the renderer two dozen layers of its size. For a
// card that is neither turned, scaled, half flipped nor faded, the same blend
// is worked out once on the processor for each outline, size on the screen
// and kind of shadow, and drawn as one picture.

#include "cards/styles/Kartenset.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <vector>

namespace Solitaire {

// The alpha of a slot's picture, texelsWide x texelsHigh bytes, read from
// its texels; false where it cannot be read (no texture, not A8R8G8B8,
// smaller than 2 x 2).
bool pictureAlpha(const Kartenset::Slot& slot, std::vector<uint8_t>& alpha, int32_t& texelsWide,
                  int32_t& texelsHigh);
// How far in from every edge all texels are opaque: the first inset whose
// ring of texels is opaque all round, when everything inside that ring is
// opaque too; -1 otherwise.
int32_t opaqueInset(const std::vector<uint8_t>& alpha, int32_t texelsWide, int32_t texelsHigh);

// What a style asks of one shadow.
struct ShadowLayers {
    D3DXVECTOR2 offset{0.0f, 0.0f};
    float blur = 0.0f;
    int32_t samples = 0;
    int32_t rings = 0;
    // Each layer's alpha.
    uint8_t alpha = 0;
};

// Each layer's shift in pixels, in the order they are drawn.
void shadowShifts(const ShadowLayers& layers, std::vector<D3DXVECTOR2>& shifts);

// How far the layers reach beyond the card on each side, in whole pixels.
struct ShadowReach {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
ShadowReach shadowReach(const ShadowLayers& layers);

// The alpha of the layers blended into one: `alpha` is the face picture's
// (texelsWide x texelsHigh bytes), stretched over width x height pixels; the
// result is (reach.left + width + reach.right) x (reach.top + height +
// reach.bottom) bytes, the card's top-left pixel at (reach.left, reach.top).
// Where layers of alpha a1, a2, ... lie over each other, 1 - (1 - a1)(1 - a2)...
std::vector<uint8_t> blendShadow(const std::vector<uint8_t>& alpha, int32_t texelsWide, int32_t texelsHigh,
                                 int32_t width, int32_t height, const ShadowLayers& layers, const ShadowReach& reach);

// The picture of the shadow of a face drawn at width x height pixels, made
// at the first ask and kept by the set; null where it cannot be made (the
// face's picture unreadable, nothing to blend).
const Kartenset::ShadowPicture* shadowPictureOf(const Kartenset& set, const Kartenset::Slot& face, int32_t width,
                                                int32_t height, const ShadowLayers& layers);

// Shadows as one picture (on unless set off; off, layer by layer, for a comparison).
void setShadowPicturesUsed(bool used);
bool shadowPicturesUsed();

} // namespace Solitaire
