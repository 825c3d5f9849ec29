#include "minigames/MinispielField.h"

#include "engine/input/InputState.h"
#include "gui/GUIWindow.h"

namespace Solitaire {

D3DXVECTOR2 fieldToPixel(const FRECT& field, const D3DXVECTOR2& fraction) {
    return D3DXVECTOR2(field.left + fraction.x * (field.right - field.left),
                       field.top + fraction.y * (field.bottom - field.top));
}

D3DXVECTOR2 pixelToField(const FRECT& field, const D3DXVECTOR2& pixel) {
    const float w = field.right - field.left;
    const float h = field.bottom - field.top;
    // A field without extent has no inside; every point maps to its corner.
    return D3DXVECTOR2(w != 0.0f ? (pixel.x - field.left) / w : 0.0f, h != 0.0f ? (pixel.y - field.top) / h : 0.0f);
}

FRECT fieldRectToPixels(const FRECT& field, const FRECT& fractions) {
    const D3DXVECTOR2 tl = fieldToPixel(field, D3DXVECTOR2(fractions.left, fractions.top));
    const D3DXVECTOR2 br = fieldToPixel(field, D3DXVECTOR2(fractions.right, fractions.bottom));
    return FRECT(tl.x, tl.y, br.x, br.y);
}

bool fieldContains(const FRECT& field, const D3DXVECTOR2& pixel) {
    return pixel.x >= field.left && pixel.x < field.right && pixel.y >= field.top && pixel.y < field.bottom;
}

FRECT wholePixelRect(const FRECT& rect) {
    return FRECT(float(int32_t(rect.left)), float(int32_t(rect.top)), float(int32_t(rect.right)),
                 float(int32_t(rect.bottom)));
}

uint32_t colourArgb(float a, float r, float g, float b) {
    return uint32_t(colourByte(a)) << 24 | uint32_t(colourByte(r)) << 16 | uint32_t(colourByte(g)) << 8 |
           uint32_t(colourByte(b));
}

uint32_t fieldTint(const Ostrel::GUIWindow& window, float r, float g, float b) {
    return colourArgb(float(window.getEffectiveAlpha()), r, g, b);
}

void jumpPiece(PiecePosition& piece, const D3DXVECTOR2& target) {
    piece.setBetween(target, target, 1.0f);
}

void slidePiece(PiecePosition& piece, const D3DXVECTOR2& target, float rate) {
    const D3DXVECTOR2 from = piece.m_value;
    piece.setBetween(from, target, 0.0f);
    piece.m_speed = rate;
    piece.m_active = true;
}

D3DXVECTOR2 pointerPixels(const Ostrel::MouseState& mouse) {
    return D3DXVECTOR2(mouse.m_pixelX, mouse.m_pixelY);
}

} // namespace Solitaire
