/*
 * Reduces each 2D draw to four transformed corners, which are hashed together with the texture
 * pointer, source and colour and then widen one box. Draw and DrawSprite2D settle the source
 * rectangle and hand over to add; DrawSprite3D only marks the sum as unplaced. The sum grows until
 * restart clears it, and since each hash step starts from the last, the order of the draws counts
 * too.
 */
#include "graphics2d/SpriteRecorder.h"

#include "engine/ScreenChanges.h"
#include "graphics2d/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrel {

namespace {

// FNV-1a over the bytes of a value.
template <class T> void mix(uint64_t& hash, const T& value) {
    // Hashes the stored bytes, so 0.0f and -0.0f differ. A type with padding would bring in stray
    // bytes; the pointers, RECT, colour and floats passed here have none.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
}

} // namespace

bool SpriteRecorder::Draw(Texture2D* texture, const RECT* source, const D3DXVECTOR2* scale,
                          const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                          const D3DCOLOR* colour) {
    if (!texture)
        return false;
    add(texture, sourceOrFull(*texture, source), scale, centre, rotation, translation, colour);
    return true;
}

bool SpriteRecorder::DrawSprite2D(IDirect3DTexture9* const& texture, const RECT* source, const D3DXVECTOR2* scale,
                                  const D3DXVECTOR2* centre, const float* rotation,
                                  const D3DXVECTOR2* translation, const D3DCOLOR* colour) {
    if (!texture)
        return false;
    // If the size query fails the source stays empty: the quad is still hashed and counted but
    // adds nothing to the box.
    RECT src{0, 0, 0, 0};
    if (source) {
        src = *source;
    } else {
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(texture->GetLevelDesc(0, &desc)))
            src = RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
    }
    add(texture, src, scale, centre, rotation, translation, colour);
    return true;
}

bool SpriteRecorder::DrawSprite3D(IDirect3DTexture9* const& texture, const RECT*, const D3DXVECTOR3*,
                                  const D3DXQUATERNION*, const D3DXVECTOR3*, const D3DXVECTOR3*, const D3DCOLOR*) {
    if (!texture)
        return false;
    // Leaves fingerprint, count and box alone, so a changed 3D sprite shows only through this
    // flag.
    m_sum.unplaced = true;
    return true;
}

void SpriteRecorder::add(const void* picture, const RECT& source, const D3DXVECTOR2* scale,
                         const D3DXVECTOR2* centre, const float* rotation, const D3DXVECTOR2* translation,
                         const D3DCOLOR* colour) {
    // The corners as the batched renderer works them out.
    const D3DXMATRIX m = spriteMatrix2D(scale, centre, rotation, translation);
    const float w = float(source.right - source.left), h = float(source.bottom - source.top);
    const float px[4] = {0.f, w, 0.f, w};
    const float py[4] = {0.f, 0.f, h, h};
    float left = 0.f, top = 0.f, right = 0.f, bottom = 0.f;
    uint64_t& hash = m_sum.fingerprint;
    if (m_sum.quads == 0)
        hash = 0xcbf29ce484222325ull;
    // Only the pointer's value goes in, so new pixels in the same texture leave the fingerprint as
    // it was.
    mix(hash, picture);
    mix(hash, source);
    mix(hash, colour ? *colour : D3DCOLOR(0xFFFFFFFFu));
    for (int i = 0; i < 4; ++i) {
        const float x = px[i] * m._11 + py[i] * m._21 + m._41;
        const float y = px[i] * m._12 + py[i] * m._22 + m._42;
        mix(hash, x);
        mix(hash, y);
        left = i == 0 ? x : std::min(left, x);
        right = i == 0 ? x : std::max(right, x);
        top = i == 0 ? y : std::min(top, y);
        bottom = i == 0 ? y : std::max(bottom, y);
    }
    ++m_sum.quads;
    // A quad with a corner that is no number, or far off, has no place.
    constexpr float kFar = 1.0e6f;
    // Negated so that NaN, which fails every comparison, lands here. Corner 0 multiplies the
    // coefficients by zero, so a NaN in the matrix already shows there, and std::min and std::max
    // then keep it. The limit also keeps the casts to LONG below in range.
    if (!(left > -kFar && right < kFar && top > -kFar && bottom < kFar)) {
        m_sum.unplaced = true;
        return;
    }
    if (!(right > left) || !(bottom > top))
        return;
    // Rounds outward, then adds the margin: left 5.5 gives 4, right 25.2 gives 27.
    const RECT box{LONG(std::floor(left)) - 1, LONG(std::floor(top)) - 1, LONG(std::ceil(right)) + 1,
                   LONG(std::ceil(bottom)) + 1};
    addToScreenArea(m_sum.box, box);
}

} // namespace Ostrel
