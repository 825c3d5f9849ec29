/*
 * Turns a placement into a matrix, corners and a bounding box: getBoundingRect builds on toQuad,
 * toQuad on toMatrix, and toMatrix on resolve, which applies the flags. Nothing is cached, so
 * fields may change between calls. A separate parser maps a layout keyword to its draw mode flag.
 */
#include "graphics2d/SpriteTransform.h"

namespace Ostrel {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
} // namespace

SpriteTransform::SpriteTransform(const D3DXVECTOR2& pos, const D3DXVECTOR2& sz, float rot,
                                 const D3DXVECTOR2& ctr, unsigned fl)
    : position(pos), size(sz), centre(ctr), rotation(rot), flags(fl) {}

SpriteTransform::SpriteTransform(const FRECT& rect, float rot, const D3DXVECTOR2& ctr, unsigned fl)
    : position(rect.left, rect.top), size(rect.right - rect.left, rect.bottom - rect.top), centre(ctr),
      rotation(rot), flags(fl) {}

// The size is the scaled source: 10 to 42 at scale 1.5 gives 48. The item's radians become degrees
// here, and toMatrix turns them back.
SpriteTransform::SpriteTransform(const SpriteDrawItem& item)
    : position(item.position), size(item.scale.x * static_cast<float>(item.source.right - item.source.left),
                                    item.scale.y * static_cast<float>(item.source.bottom - item.source.top)),
      centre(item.centre), rotation(item.rotation * kRadToDeg), flags(0) {}

void SpriteTransform::clear() {
    *this = SpriteTransform();
}

// The order matters: the centre is settled first, because the position step subtracts the result.
// With position (100, 50), size (40, 20), centre (0.5, 0.5) and the flags relative and
// position-is-centre, the centre becomes (20, 10) and the position (80, 40).
void SpriteTransform::resolve(D3DXVECTOR2& c, D3DXVECTOR2& p) const {
    c = centre;
    p = position;
    if (flags & SPRITE_CENTRE_RELATIVE)
        c = D3DXVECTOR2(c.x * size.x, c.y * size.y);
    if (flags & SPRITE_CENTRE_ABSOLUTE)
        c = D3DXVECTOR2(c.x - position.x, c.y - position.y);
    if (flags & SPRITE_POSITION_IS_CENTRE)
        p = D3DXVECTOR2(p.x - c.x, p.y - c.y);
}

D3DXMATRIX SpriteTransform::toMatrix() const {
    D3DXVECTOR2 c, p;
    resolve(c, p);
    D3DXMATRIX m;
    // No scaling is passed, since toQuad's frame already has the final size; scaling here would
    // apply it twice.
    D3DXMatrixTransformation2D(&m, nullptr, 0.0f, nullptr, &c, rotation * kDegToRad, &p);
    return m;
}

PlanoQuad SpriteTransform::toQuad() const {
    // The corners walk round the outline, unlike the batched renderer's order, where the
    // bottom-left corner comes before the bottom-right.
    const D3DXVECTOR2 frame[4] = {D3DXVECTOR2(0.0f, 0.0f), D3DXVECTOR2(size.x, 0.0f),
                                  D3DXVECTOR2(size.x, size.y), D3DXVECTOR2(0.0f, size.y)};
    D3DXVECTOR2 corners[4];
    const D3DXMATRIX m = toMatrix();
    D3DXVec2TransformCoordArray(corners, sizeof(D3DXVECTOR2), frame, sizeof(D3DXVECTOR2), &m, 4);
    return PlanoQuad(corners);
}

FRECT SpriteTransform::getBoundingRect() const {
    return toQuad().getBoundingRect();
}

SpriteDrawMode parseSpriteDrawMode(const std::wstring& name) {
    std::wstring upper = name;
    // Folds only ASCII letters, so the result does not depend on the locale.
    for (wchar_t& ch : upper) {
        if (ch >= L'a' && ch <= L'z')
            ch = static_cast<wchar_t>(ch - L'a' + L'A');
    }
    struct Keyword {
        const wchar_t* name;
        SpriteDrawMode mode;
    };
    static const Keyword keywords[] = {
        {L"SDP_SCALE", SDP_SCALE},
        {L"SCALE", SDP_SCALE},
        {L"SDP_REPEAT", SDP_REPEAT},
        {L"REPEAT", SDP_REPEAT},
        {L"SDP_REPEAT_INT", SDP_REPEAT_INT},
        {L"REPEAT_INT", SDP_REPEAT_INT},
        {L"SDP_STRETCH", SDP_STRETCH},
        {L"STRETCH", SDP_STRETCH},
        {L"SDP_ALIGN_FRONT", SDP_ALIGN_FRONT},
        {L"ALIGN_FRONT", SDP_ALIGN_FRONT},
        {L"SDP_ALIGN_BACK", SDP_ALIGN_BACK},
        {L"ALIGN_BACK", SDP_ALIGN_BACK},
        {L"SDP_CLAMP", SDP_CLAMP},
        {L"CLAMP", SDP_CLAMP},
        {L"SDP_STRETCH_NUMBER", SDP_STRETCH_NUMBER},
        {L"STRETCH_NUMBER", SDP_STRETCH_NUMBER},
    };
    for (const Keyword& k : keywords) {
        // The whole name must match: "repeat_int" finds its own entry, not REPEAT, and a
        // combination such as "SCALE|CLAMP" gives 0.
        if (upper == k.name)
            return k.mode;
    }
    return 0;
}

} // namespace Ostrel
