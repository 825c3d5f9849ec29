// Pixel access of 2D textures: the lock protocol, one pixel decoded into a
// float colour and encoded back, sampling, and the alpha mask.

#include "graphics2d/PixelFormat.h"
#include "graphics2d/Texture.h"
#include "platform/crt/Random.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

// Only one lock can be open per texture. On success the area, its size and the real format are
// remembered, and the locked-pixel methods work from these. Nothing is stored on failure, so the
// earlier state remains intact.
bool Texture2D::lockRect(const uint32_t& level, D3DLOCKED_RECT& locked, const RECT& area,
                         const DWORD& flags) {
    if (!m_loaded || m_locked)
        return false;
    IDirect3DTexture9* t = getD3DTextureRef();
    if (!t)
        return false;
    D3DLOCKED_RECT lr;
    if (FAILED(t->LockRect(level, &lr, &area, flags)))
        return false;
    D3DSURFACE_DESC desc;
    t->GetLevelDesc(level, &desc);
    locked = lr;
    m_lockedBits = lr;
    m_lockedArea = area;
    m_lockedWidth = uint32_t(area.right - area.left);
    m_lockedHeight = uint32_t(area.bottom - area.top);
    m_lockedFormat = desc.Format;
    m_locked = true;
    return true;
}

// The level must be the one given to lockRect, as it is not remembered. If Direct3D refuses the
// unlock, m_locked stays set and further locks are turned down.
bool Texture2D::unlockRect(const uint32_t& level) {
    if (!m_loaded)
        return false;
    IDirect3DTexture9* t = getD3DTextureRef();
    if (!t || FAILED(t->UnlockRect(level)))
        return false;
    m_locked = false;
    return true;
}

// Pixels are decoded in the format the Direct3D texture really has: a file's
// reported format can differ from it (a DXT request, a DDS file), and reading
// by the wrong one would misread every pixel.
D3DFORMAT Texture2D::lockedFormat() const {
    return m_lockedFormat != D3DFMT_UNKNOWN ? m_lockedFormat : m_params.Format;
}

// Coordinates count from the corner of the locked area, not of the image, because pBits points at
// that corner. Bounds are therefore checked against the locked size.
bool Texture2D::readLockedPixel(D3DXCOLOR& colour, const uint32_t& x, const uint32_t& y) {
    if (!m_loaded || !m_locked || x >= m_lockedWidth || y >= m_lockedHeight)
        return false;
    const D3DFORMAT format = lockedFormat();
    const uint32_t size = pixelFormatSize(format);
    if (size == 0)
        return false;
    // Rows are Pitch bytes apart, which can exceed width times pixel size. With 4-byte pixels and
    // a pitch of 1024, pixel (3, 2) lies at 1024 * 2 + 4 * 3 = 2060 bytes.
    const auto* p =
        static_cast<const uint8_t*>(m_lockedBits.pBits) + size_t(m_lockedBits.Pitch) * y + size_t(size) * x;
    return decodePixel(format, p, static_cast<float*>(colour));
}

bool Texture2D::writeLockedPixel(const D3DXCOLOR& colour, const uint32_t& x, const uint32_t& y) {
    if (!m_loaded || !m_locked || x >= m_lockedWidth || y >= m_lockedHeight)
        return false;
    // Written pixels cannot be made again from the source.
    m_canSuspend = false;
    const D3DFORMAT format = lockedFormat();
    const uint32_t size = pixelFormatSize(format);
    if (size == 0)
        return false;
    auto* p = static_cast<uint8_t*>(m_lockedBits.pBits) + size_t(m_lockedBits.Pitch) * y + size_t(size) * x;
    return encodePixel(format, static_cast<const float*>(colour), p);
}

bool Texture2D::getPixel(D3DXCOLOR& colour, const uint32_t& x, const uint32_t& y) {
    // The returned pointer is ignored; the call is made for its effect on the state that is tested
    // next.
    if (m_resumePending)
        getD3DTextureRef();
    if (!m_loaded || m_locked || m_suspended || !m_object)
        return false;
    D3DSURFACE_DESC desc;
    if (FAILED(m_object->GetLevelDesc(0, &desc)) || x >= desc.Width || y >= desc.Height)
        return false;
    D3DLOCKED_RECT lr;
    // RECT's right and bottom are exclusive, so x + 1 and y + 1 lock a single pixel. That pixel is
    // then (0, 0) for readLockedPixel, whatever its place in the image.
    if (!lockRect(0, lr, RECT{LONG(x), LONG(y), LONG(x + 1), LONG(y + 1)}, D3DLOCK_READONLY))
        return false;
    const bool ok = readLockedPixel(colour, 0, 0);
    unlockRect(0);
    return ok;
}

bool Texture2D::getPixelAtUV(D3DXCOLOR& colour, const D3DXVECTOR2& uv) {
    if (m_resumePending)
        getD3DTextureRef();
    if (!m_loaded || m_locked || m_suspended)
        return false;
    // Written as a negated range test so that NaN is rejected too. Excluding 1 keeps the index
    // inside the image: at width 256, a uv.x of 0.5 gives column 128, while 1.0 would give 256,
    // one past the end.
    if (!(uv.x >= 0.0f && uv.x < 1.0f && uv.y >= 0.0f && uv.y < 1.0f))
        return false;
    const uint32_t x = uint32_t(float(m_width) * uv.x);
    const uint32_t y = uint32_t(float(m_height) * uv.y);
    D3DLOCKED_RECT lr;
    if (!lockRect(0, lr, RECT{LONG(x), LONG(y), LONG(x + 1), LONG(y + 1)}, D3DLOCK_READONLY))
        return false;
    const bool ok = readLockedPixel(colour, 0, 0);
    unlockRect(0);
    return ok;
}

bool Texture2D::setPixel(const D3DXCOLOR& colour, const uint32_t& x, const uint32_t& y) {
    if (!m_loaded || m_locked || x >= m_width || y >= m_height)
        return false;
    D3DLOCKED_RECT lr;
    if (!lockRect(0, lr, RECT{LONG(x), LONG(y), LONG(x + 1), LONG(y + 1)}, D3DLOCK_DISCARD))
        return false;
    const bool ok = writeLockedPixel(colour, 0, 0);
    // The unlock runs whether or not the pixel could be encoded; otherwise the texture would stay
    // locked and later calls would fail.
    unlockRect(0);
    return ok;
}

// Samples inside a lock the caller already holds, with uv spanning the locked area. Mode 0 takes
// the nearest lower pixel, mode 1 blends 2 x 2 pixels, and other values run a Catmull-Rom spline
// over 4 x 4.
bool Texture2D::sampleLocked(D3DXCOLOR& colour, const D3DXVECTOR2& uv, const uint32_t& mode) {
    if (!m_loaded || !m_locked)
        return false;
    const int32_t w = int32_t(m_lockedWidth), h = int32_t(m_lockedHeight);
    const float fx = float(m_lockedWidth) * uv.x;
    const float fy = float(m_lockedHeight) * uv.y;
    // The limit matters at uv 1: with a width of 8, fx is 8 and would point past the last column,
    // so it becomes 7.
    const int32_t x0 = std::min(int32_t(fx), w - 1);
    const int32_t y0 = std::min(int32_t(fy), h - 1);
    if (mode == 0) {
        readLockedPixel(colour, uint32_t(x0), uint32_t(y0));
        return true;
    }
    // The fraction is the weight of the next pixel. With width 8 and uv.x 0.3, fx is 2.4, so x0 is
    // 2 and column 3 contributes 0.4.
    const float tx = float(std::fmod(double(fx), 1.0));
    const float ty = float(std::fmod(double(fy), 1.0));
    if (mode == 1) {
        // At the last column or row the neighbour is the pixel itself, so the blend fades into the
        // edge colour instead of reading outside the area.
        const int32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        D3DXCOLOR c00, c10, c01, c11;
        readLockedPixel(c00, uint32_t(x0), uint32_t(y0));
        readLockedPixel(c10, uint32_t(x1), uint32_t(y0));
        readLockedPixel(c01, uint32_t(x0), uint32_t(y1));
        readLockedPixel(c11, uint32_t(x1), uint32_t(y1));
        const float* a = c00;
        const float* b = c10;
        const float* c = c01;
        const float* d = c11;
        float* out = colour;
        for (int i = 0; i < 4; ++i) {
            const float top = a[i] + (b[i] - a[i]) * tx;
            const float bottom = c[i] + (d[i] - c[i]) * tx;
            out[i] = top + (bottom - top) * ty;
        }
        return true;
    }
    // Each of four rows is first blended along x, then the four results along y. Taps run from one
    // before to two after the base pixel and repeat the edge: x0 = 0 uses columns 0, 0, 1, 2.
    D3DXVECTOR4 rows[4];
    for (int r = 0; r < 4; ++r) {
        const uint32_t y = uint32_t(std::clamp(y0 - 1 + r, 0, h - 1));
        D3DXVECTOR4 taps[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t x = uint32_t(std::clamp(x0 - 1 + k, 0, w - 1));
            D3DXCOLOR c;
            readLockedPixel(c, x, y);
            taps[k] = D3DXVECTOR4(c.r, c.g, c.b, c.a);
        }
        D3DXVec4CatmullRom(&rows[r], &taps[0], &taps[1], &taps[2], &taps[3], tx);
    }
    D3DXVECTOR4 v;
    D3DXVec4CatmullRom(&v, &rows[0], &rows[1], &rows[2], &rows[3], ty);
    // The spline can overshoot its inputs, and the result is not clamped, so channels may leave
    // the range 0 to 1.
    colour = D3DXCOLOR(v.x, v.y, v.z, v.w);
    return true;
}

void Texture2D::buildAlphaMask(const int16_t& threshold) {
    m_alphaMask.clear();
    m_alphaMaskBuilt = false;
    D3DLOCKED_RECT lr;
    if (!lockRect(0, lr, m_rect, D3DLOCK_READONLY))
        return;
    // 32-bit counters: the mask covers textures of any size.
    for (uint32_t y = 0; y < m_height; ++y) {
        for (uint32_t x = 0; x < m_width; ++x) {
            D3DXCOLOR c;
            // Row-by-row order makes the indices ascend, which isMaskPixel relies on. At width
            // 100, pixel (5, 2) becomes 205.
            if (readLockedPixel(c, x, y) && c.a * 255.0f >= float(threshold))
                m_alphaMask.push_back(y * m_width + x);
        }
    }
    m_alphaMaskBuilt = true;
    unlockRect(0);
}

// Stops at the first larger index, which is valid only while the mask stays sorted. x must be
// below m_width, since (m_width, 0) has the same index as (0, 1).
bool Texture2D::isMaskPixel(const uint32_t& x, const uint32_t& y) const {
    const uint32_t index = m_width * y + x;
    for (uint32_t v : m_alphaMask) {
        if (v == index)
            return true;
        if (v > index)
            return false;
    }
    return false;
}

// Reverses the mask's index: 205 at width 100 gives x 5 and y 2. With a zero width both outputs
// stay unchanged.
void Texture2D::pixelIndexToXY(const uint32_t& index, uint32_t& x, uint32_t& y) const {
    if (m_width == 0)
        return;
    x = index % m_width;
    y = index / m_width;
}

namespace {
// One draw of 15 bits serves up to 32767 entries, two up to 65534, ...
uint32_t drawIndex(size_t count) {
    // count must not be zero because of the final modulo; both callers return early on an empty
    // list. For 40000 entries, k is 32767 after one draw, so a second follows and the sum is
    // reduced modulo 40000.
    uint32_t sum = 0, k = 0;
    do {
        sum += uint32_t(crt::rand());
        k += 32767u;
    } while (k < count);
    return sum % uint32_t(count);
}
} // namespace

// Returns 0 for an empty mask, which is also the index of the top-left pixel, so the value alone
// does not tell the two apart.
uint32_t Texture2D::randomMaskPixel() const {
    if (m_alphaMask.empty())
        return 0;
    return m_alphaMask[drawIndex(m_alphaMask.size())];
}

uint32_t Texture2D::randomMaskPixelInRect(const RECT& rect) const {
    if (m_alphaMask.empty())
        return 0;
    // The full image needs no filtering, so the mask is used directly, including pixels on the
    // image border.
    if (rect.left == m_rect.left && rect.top == m_rect.top && rect.right == m_rect.right &&
        rect.bottom == m_rect.bottom)
        return randomMaskPixel();
    if (m_width == 0)
        return 0;
    std::vector<uint32_t> inside;
    for (uint32_t index : m_alphaMask) {
        // Signed 64-bit values keep the comparisons with RECT's signed fields correct, even for a
        // negative left or top.
        const int64_t x = index % m_width, y = index / m_width;
        // All four edges are excluded: a rectangle from 10 to 20 accepts columns 11 to 19.
        if (rect.left < x && x < rect.right && rect.top < y && y < rect.bottom)
            inside.push_back(index);
    }
    if (inside.empty())
        return 0;
    return inside[drawIndex(inside.size())];
}

} // namespace Ostrel
