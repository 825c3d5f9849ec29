/*
 * Turns a frame, a source rectangle and one set of mode flags per axis into sprite draw items that
 * fill or sit in the frame. The entry points reduce a transform or a plain rectangle to a Frame:
 * an origin, two unit axes and a size. Layout then works in frame-local distances and runs the
 * clamp, stretch and tiling rules in that order, so one call may append pieces from several rules.
 * Items are appended to the caller's list without clearing it. A separate path computes the plain
 * scaled case as a single item without a list.
 */
#include "graphics2d/TileLayout.h"

#include "graphics2d/BaseSprite.h"

#include <cmath>
#include <cstdint>

namespace Ostrel {

namespace {

constexpr float kTileDegToRad = 0.017453292f;

// Truncation toward zero that stays defined for values no int32 can hold.
int32_t truncate(float v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The area to fill, in its own coordinates. w and h may be negative, which mirrors stretched
// pieces. transformForm enables the two SDP_STRETCH_NUMBER rules. The default axes describe an
// unturned frame.
struct Frame {
    D3DXVECTOR2 origin;
    D3DXVECTOR2 ax{1.0f, 0.0f};
    D3DXVECTOR2 ay{0.0f, 1.0f};
    float w = 0.0f;
    float h = 0.0f;
    float rotation = 0.0f;
    bool transformForm = false;
};

class Layout {
public:
    // The item list is held by reference and must outlive the layout; the frame and source are
    // copied.
    Layout(std::vector<SpriteDrawItem>& items, const Frame& frame, const RECT& s)
        : m_items(items), m_frame(frame), m_s(s), m_sw(s.right - s.left), m_sh(s.bottom - s.top) {}

    void run(SpriteDrawMode mx, SpriteDrawMode my) {
        // A flag on either axis places one unscaled copy using both axes. In a frame 100 wide, a
        // source 40 wide starts at 30 when centred and at 60 with SDP_ALIGN_BACK. No division is
        // involved, so this comes before the empty-source check.
        if ((mx | my) & SDP_CLAMP) {
            const float kx = (mx & SDP_ALIGN_BACK) ? 1.0f : 0.5f;
            const float ky = (my & SDP_ALIGN_BACK) ? 1.0f : 0.5f;
            add((m_frame.w - static_cast<float>(m_sw)) * kx, (m_frame.h - static_cast<float>(m_sh)) * ky, m_s,
                1.0f, 1.0f);
        }
        // Every other rule divides by the source size; an empty source lays out
        // nothing more rather than producing infinite scales and tile counts.
        if (m_sw <= 0 || m_sh <= 0)
            return;
        stage1(mx, my);
        stage2(mx, my);
    }

private:
    // a and b are distances along the frame's axes, so the rules can ignore rotation. Turned by 90
    // degrees, ax is (0, 1) and a = 10 moves the piece 10 along y. The centre is zero because each
    // piece turns about its own corner, which has already been placed.
    void add(float a, float b, const RECT& src, float kx, float ky) {
        SpriteDrawItem item;
        item.source = src;
        item.rotation = m_frame.rotation;
        item.centre = D3DXVECTOR2(0.0f, 0.0f);
        item.scale = D3DXVECTOR2(kx, ky);
        item.position = D3DXVECTOR2(m_frame.origin.x + m_frame.ax.x * a + m_frame.ay.x * b,
                                    m_frame.origin.y + m_frame.ax.y * a + m_frame.ay.y * b);
        m_items.push_back(item);
    }

    // Keeps the first px columns and py rows of the source; a negative count leaves that direction
    // whole.
    RECT cut(int32_t px, int32_t py) const {
        RECT r = m_s;
        if (px >= 0)
            r.right = m_s.left + px;
        if (py >= 0)
            r.bottom = m_s.top + py;
        return r;
    }

    // Places a piece of length l * k in a frame of length L. For L = 100, l = 40, k = 1 the result
    // is 0 at the front, 60 at the back and 30 otherwise. With a negative L and k the piece
    // extends backwards from its position, so the front case becomes -100 + 40 = -60 and covers
    // -60 to -100, keeping the alignment on the same side.
    static float offset(float L, float l, float k, SpriteDrawMode m) {
        if (m & SDP_ALIGN_FRONT)
            return L < 0.0f ? L - l * k : 0.0f;
        if (m & SDP_ALIGN_BACK)
            return L < 0.0f ? 0.0f : L - l * k;
        return (L - l * k) * 0.5f;
    }

    void stage1(SpriteDrawMode mx, SpriteDrawMode my) {
        const float w = m_frame.w, h = m_frame.h;
        const float sw = static_cast<float>(m_sw), sh = static_cast<float>(m_sh);
        bool skipStretch = false;
        if (m_frame.transformForm && (mx & SDP_STRETCH_NUMBER) && (my & SDP_REPEAT)) {
            // The width fixes one scale for both directions, and copies repeat down the height. A
            // 50 x 20 source in a 100 x 100 frame gives s = 2 and f = 2.5: two copies 40 high,
            // then a 10-row cut at 80 that is drawn 20 high.
            const float s = w / sw;
            const float f = h / (sh * s);
            const int32_t n = truncate(f);
            for (int32_t i = 0; i < n; ++i)
                add(0.0f, static_cast<float>(i) * sh * s, m_s, s, s);
            add(0.0f, static_cast<float>(n) * sh * s, cut(-1, truncate((f - static_cast<float>(n)) * sh)), s,
                s);
        }
        if (m_frame.transformForm && (mx & SDP_REPEAT) && (my & SDP_STRETCH_NUMBER)) {
            // The same rule with the axes exchanged: the height fixes the scale and copies run
            // along the width.
            const float s = h / sh;
            const float f = w / (sw * s);
            const int32_t n = truncate(f);
            for (int32_t i = 0; i < n; ++i)
                add(static_cast<float>(i) * sw * s, 0.0f, m_s, s, s);
            add(static_cast<float>(n) * sw * s, 0.0f, cut(truncate((f - static_cast<float>(n)) * sw), -1), s,
                s);
            skipStretch = true;
        }
        if (!skipStretch && ((mx | my) & SDP_STRETCH)) {
            // The smaller ratio is used for both axes, so the whole source fits without
            // distortion. A 50 x 50 source in a 100 x 200 frame has ratios 2 and 4; it is drawn
            // 100 x 100, and only the spare length along y needs aligning.
            const float gx = std::fabs(w / sw), gy = std::fabs(h / sh);
            const bool alongY = gy >= gx;
            const float s = alongY ? gx : gy;
            // The ratios are absolute, so the frame's signs are put back here; a negative size
            // mirrors the sprite.
            const float kx = w < 0.0f ? -s : s;
            const float ky = h < 0.0f ? -s : s;
            float a = 0.0f, b = 0.0f;
            if (alongY)
                b = offset(h, sh, ky, my);
            else
                a = offset(w, sw, kx, mx);
            add(a, b, m_s, kx, ky);
        }
    }

    // Leftover of a cut edge: source pixels and the scale that stretches them
    // over the exact leftover length.
    static void leftover(float f, int32_t n, float l, int32_t& pixels, float& scale) {
        float r = (f - static_cast<float>(n)) * l;
        // Raising a remainder below half a pixel to 1 keeps the pixel count at 1 or more, so the
        // cut is not empty and the division below is defined.
        if (r < 0.5f)
            r = 1.0f;
        // The count is rounded and the scale makes up the difference: a remainder of 6.4 takes 6
        // source pixels at a scale of about 1.067.
        pixels = truncate(r + 0.5f);
        scale = r / static_cast<float>(pixels);
    }

    // Only the first matching pair of modes is laid out, so when an axis carries several flags the
    // order of the tests decides.
    void stage2(SpriteDrawMode mx, SpriteDrawMode my) {
        const float w = m_frame.w, h = m_frame.h;
        const float sw = static_cast<float>(m_sw), sh = static_cast<float>(m_sh);
        const float fx = w / sw, fy = h / sh;
        const int32_t nx = truncate(fx), ny = truncate(fy);

        if ((mx & SDP_SCALE) && (my & SDP_SCALE)) {
            add(0.0f, 0.0f, m_s, fx, fy);
        } else if ((mx & SDP_REPEAT) && (my & SDP_REPEAT)) {
            // Whole tiles first, then a right column, a bottom row and the corner. A 100 x 50
            // source in a 250 x 120 frame gives 4 whole tiles, 2 strips 50 wide at x = 200, 2
            // strips 20 high at y = 100 and a 50 x 20 corner at (200, 100).
            for (int32_t i = 0; i < nx; ++i)
                for (int32_t j = 0; j < ny; ++j)
                    add(static_cast<float>(i) * sw, static_cast<float>(j) * sh, m_s, 1.0f, 1.0f);
            int32_t px, py;
            float kx, ky;
            leftover(fx, nx, sw, px, kx);
            leftover(fy, ny, sh, py, ky);
            const float ex = static_cast<float>(nx) * sw, ey = static_cast<float>(ny) * sh;
            for (int32_t j = 0; j < ny; ++j)
                add(ex, static_cast<float>(j) * sh, cut(px, -1), kx, 1.0f);
            for (int32_t i = 0; i < nx; ++i)
                add(static_cast<float>(i) * sw, ey, cut(-1, py), 1.0f, ky);
            add(ex, ey, cut(px, py), kx, ky);
        } else if ((mx & SDP_SCALE) && (my & SDP_REPEAT)) {
            int32_t py;
            float ky;
            leftover(fy, ny, sh, py, ky);
            // Whole rows span the full width through fx, and the cut row uses the same fx so that
            // its columns line up with those above.
            for (int32_t j = 0; j < ny; ++j)
                add(0.0f, static_cast<float>(j) * sh, m_s, fx, 1.0f);
            add(0.0f, static_cast<float>(ny) * sh, cut(-1, py), fx, ky);
        } else if ((mx & SDP_REPEAT) && (my & SDP_SCALE)) {
            int32_t px;
            float kx;
            leftover(fx, nx, sw, px, kx);
            for (int32_t i = 0; i < nx; ++i)
                add(static_cast<float>(i) * sw, 0.0f, m_s, 1.0f, fy);
            add(static_cast<float>(nx) * sw, 0.0f, cut(px, -1), kx, fy);
        } else if ((mx & SDP_REPEAT_INT) && (my & SDP_REPEAT_INT)) {
            // The count is rounded to the nearest whole number and the tiles are resized to fit,
            // so nothing is cut. A width of 250 with a source of 100 gives 3 copies at a scale of
            // 0.833.
            const int32_t cx = truncate(fx + 0.5f), cy = truncate(fy + 0.5f);
            // A frame shorter than half the source rounds to zero copies; leaving here draws
            // nothing and avoids dividing by zero.
            if (cx < 1 || cy < 1)
                return;
            const float kx = (w / static_cast<float>(cx)) / sw, ky = (h / static_cast<float>(cy)) / sh;
            for (int32_t i = 0; i < cx; ++i)
                for (int32_t j = 0; j < cy; ++j)
                    add(static_cast<float>(i) * kx * sw, static_cast<float>(j) * ky * sh, m_s, kx, ky);
        } else if ((mx & SDP_SCALE) && (my & SDP_REPEAT_INT)) {
            // Rounding applies to the repeated axis only: a height of 120 with a source of 50
            // gives 2 copies, each scaled by 1.2 to 60.
            const int32_t cy = truncate(fy + 0.5f);
            if (cy < 1)
                return;
            const float ky = (h / static_cast<float>(cy)) / sh;
            for (int32_t j = 0; j < cy; ++j)
                add(0.0f, static_cast<float>(j) * ky * sh, m_s, fx, ky);
        } else if ((mx & SDP_REPEAT_INT) && (my & SDP_SCALE)) {
            const int32_t cx = truncate(fx + 0.5f);
            if (cx < 1)
                return;
            const float kx = (w / static_cast<float>(cx)) / sw;
            for (int32_t i = 0; i < cx; ++i)
                add(static_cast<float>(i) * kx * sw, 0.0f, m_s, kx, fy);
        }
    }

    std::vector<SpriteDrawItem>& m_items;
    Frame m_frame;
    RECT m_s;
    int32_t m_sw;
    int32_t m_sh;
};

} // namespace

void layoutSpriteTiles(std::vector<SpriteDrawItem>& items, const SpriteTransform& transform,
                       const RECT& source, const SpriteDrawMode& x, const SpriteDrawMode& y) {
    Frame frame;
    const D3DXMATRIX m = transform.toMatrix();
    const D3DXVECTOR2 zero(0.0f, 0.0f);
    // The full matrix is applied to the local zero point to find where the frame's corner lands.
    D3DXVec2TransformCoord(&frame.origin, &zero, &m);
    const float angle = transform.rotation * kTileDegToRad;
    D3DXMATRIX rot;
    D3DXMatrixRotationZ(&rot, angle);
    const D3DXVECTOR2 unit[2] = {D3DXVECTOR2(1.0f, 0.0f), D3DXVECTOR2(0.0f, 1.0f)};
    D3DXVECTOR2 axes[2];
    // The axes pass through the rotation alone and so keep unit length. The size travels
    // separately in w and h, and a scale in the axes would stretch the distances given to add.
    D3DXVec2TransformNormalArray(axes, sizeof(D3DXVECTOR2), unit, sizeof(D3DXVECTOR2), &rot, 2);
    frame.ax = axes[0];
    frame.ay = axes[1];
    frame.w = transform.size.x;
    frame.h = transform.size.y;
    frame.rotation = angle;
    frame.transformForm = true;
    Layout(items, frame, source).run(x, y);
}

// Fills item only when the modes lead to exactly one scaled piece; otherwise it returns false with
// item untouched, and the caller needs the general layout.
bool layoutScaledSprite(SpriteDrawItem& item, const SpriteTransform& transform, const RECT& source,
                        SpriteDrawMode x, SpriteDrawMode y) {
    // These flags make Layout add or attempt further pieces. Repeat flags need no entry, because
    // stage2 tests the scale pair first and stage1 uses SDP_REPEAT only together with
    // SDP_STRETCH_NUMBER.
    constexpr SpriteDrawMode kOtherPieces = SDP_CLAMP | SDP_STRETCH | SDP_STRETCH_NUMBER;
    if (!(x & SDP_SCALE) || !(y & SDP_SCALE) || ((x | y) & kOtherPieces))
        return false;
    const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
    if (sw <= 0 || sh <= 0)
        return false;
    // The frame's origin as toMatrix places it; the piece sits there unturned
    // by its own centre and turns with the whole frame.
    D3DXVECTOR2 centre, position;
    transform.resolve(centre, position);
    const float angle = transform.rotation * kTileDegToRad;
    const D3DXMATRIX m = spriteMatrix2D(nullptr, &centre, &angle, &position);
    const D3DXVECTOR2 zero(0.0f, 0.0f);
    D3DXVec2TransformCoord(&item.position, &zero, &m);
    item.source = source;
    item.rotation = angle;
    // The centre's effect is already contained in the transformed position, so passing it on would
    // apply it twice.
    item.centre = zero;
    item.scale = D3DXVECTOR2(transform.size.x / static_cast<float>(sw), transform.size.y / static_cast<float>(sh));
    return true;
}

// The frame keeps its default axes and zero rotation, and transformForm stays false, so the
// SDP_STRETCH_NUMBER rules do not run for a plain rectangle.
void layoutSpriteTilesInRect(std::vector<SpriteDrawItem>& items, const RECT& source, const FRECT& destination,
                             SpriteDrawMode x, SpriteDrawMode y) {
    Frame frame;
    frame.origin = D3DXVECTOR2(destination.left, destination.top);
    frame.w = destination.right - destination.left;
    frame.h = destination.bottom - destination.top;
    Layout(items, frame, source).run(x, y);
}

} // namespace Ostrel
