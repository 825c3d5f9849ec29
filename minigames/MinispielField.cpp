/*
 * Converts between field fractions and pixels, packs colours and moves pieces for games that draw
 * on a field window. The functions keep no state of their own: rectangles, pieces and curves come
 * from the caller. A warning curve has to be filled by buildWarningCurve once before
 * drawWarningFrame samples it.
 */
#include "minigames/MinispielField.h"

#include "cards/table/CardDrawing.h"

#include "engine/OstrelEngine.h"
#include "engine/UserGlobals.h"
#include "engine/input/InputState.h"
#include "gui/GUIWindow.h"

namespace Solitaire {

// For a field from 100 to 300 across, the fraction 0.25 gives pixel 150; pixelToField turns 150
// back into 0.25.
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
    // The right and bottom edges lie outside, so two fields that touch never both claim a point.
    return pixel.x >= field.left && pixel.x < field.right && pixel.y >= field.top && pixel.y < field.bottom;
}

FRECT wholePixelRect(const FRECT& rect) {
    // The cast cuts towards zero: 10.9 becomes 10, and -1.5 becomes -1.
    return FRECT(float(int32_t(rect.left)), float(int32_t(rect.top)), float(int32_t(rect.right)),
                 float(int32_t(rect.bottom)));
}

uint8_t fieldColourByte(float c) {
    if (c >= 1.0f)
        return 255;
    // Written as a negation so that NaN also ends up as 0 and never reaches the cast.
    if (!(c > 0.0f))
        return 0;
    // Adding 0.5 rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128.
    return uint8_t(c * 255.0f + 0.5f);
}

uint32_t colourArgb(float a, float r, float g, float b) {
    return uint32_t(fieldColourByte(a)) << 24 | uint32_t(fieldColourByte(r)) << 16 | uint32_t(fieldColourByte(g)) << 8 |
           uint32_t(fieldColourByte(b));
}

uint32_t fieldTint(const Ostrel::GUIWindow& window, float r, float g, float b) {
    return colourArgb(float(window.getEffectiveAlpha()), r, g, b);
}

void jumpPiece(PiecePosition& piece, const D3DXVECTOR2& target) {
    // Start and end are the same point, so no movement is left over.
    piece.setBetween(target, target, 1.0f);
}

void slidePiece(PiecePosition& piece, const D3DXVECTOR2& target, float rate) {
    // The slide starts at the current place, so a piece redirected on its way does not jump.
    const D3DXVECTOR2 from = piece.m_value;
    piece.setBetween(from, target, 0.0f);
    piece.m_speed = rate;
    piece.m_active = true;
}

D3DXVECTOR2 pointerPixels(const Ostrel::MouseState& mouse) {
    return D3DXVECTOR2(mouse.m_pixelX, mouse.m_pixelY);
}

void buildWarningCurve(Ostrel::MultiInterpolation<D3DXCOLOR>& curve) {
    const float half = 128.0f / 255.0f;
    curve.addKey(D3DXCOLOR(1, 0, 0, 0), 0.0f, true);
    curve.addKey(D3DXCOLOR(1, 0, 0, half), 0.25f, true);
    curve.addKey(D3DXCOLOR(1, 0, 0, half), 0.5f, true);
    curve.addKey(D3DXCOLOR(1, 0, 0, 0), 0.25f, true);
}

void drawWarningFrame(const Ostrel::GUIWindow& window, Ostrel::MultiInterpolation<D3DXCOLOR>& curve, float left,
                      float length, float grow) {
    // The time is the share still left, so the curve is sampled from 1 down to 0: 0.5 of 2 seconds
    // gives 0.25. A length of 0 samples the start.
    curve.setTime(length > 0.0f ? left / length : 0.0f);
    const D3DXCOLOR c = curve.getValue();
    const uint32_t colour = colourArgb(c.a, c.r, c.g, c.b);
    const FRECT r = window.getRect();
    const RECT target{LONG(r.left - grow), LONG(r.top - grow), LONG(r.right + grow), LONG(r.bottom + grow)};
    if (Ostrel::UserGlobals* globals = Ostrel::OstrelEngine::getInstance()->getUserGlobals())
        globals->drawFrame(target, 10, colour, 0, 0, 0, 0, 0, 0);
}

} // namespace Solitaire
