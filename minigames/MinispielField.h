#pragma once
// Helpers for games that place their own pieces on a field window: places
// are fractions of the field ((0, 0) top-left, (1, 1) bottom-right), turned
// into pixels through the field's rectangle at every use; pieces move on an
// interpolation; pieces are tinted with the field's alpha.

#include "core/FRect.h"
#include "core/Interpolation.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>

namespace Ostrel {
class GUIWindow;
class MouseState;
} // namespace Ostrel

namespace Solitaire {

D3DXVECTOR2 fieldToPixel(const FRECT& field, const D3DXVECTOR2& fraction);
D3DXVECTOR2 pixelToField(const FRECT& field, const D3DXVECTOR2& pixel);
// A rectangle of fractions as pixels.
FRECT fieldRectToPixels(const FRECT& field, const FRECT& fractions);
bool fieldContains(const FRECT& field, const D3DXVECTOR2& pixel);
// The field's rectangle with each edge cut to a whole pixel.
FRECT wholePixelRect(const FRECT& rect);

// A colour channel as a byte: 255 from 1 up, 0 from 0 down, else c * 255 + 0.5 cut.
uint8_t fieldColourByte(float c);
// An ARGB colour from four channels 0 .. 1.
uint32_t colourArgb(float a, float r, float g, float b);
// White (or the tint) times the window's effective alpha.
uint32_t fieldTint(const Ostrel::GUIWindow& window, float r = 1.0f, float g = 1.0f, float b = 1.0f);

// A piece's place: a curve over field fractions, advanced with update(dt).
using PiecePosition = Ostrel::Interpolation<D3DXVECTOR2, float>;
// Puts the piece there at once.
void jumpPiece(PiecePosition& piece, const D3DXVECTOR2& target);
// Slides the piece from where it is to the target in 1 / rate seconds.
void slidePiece(PiecePosition& piece, const D3DXVECTOR2& target, float rate);

// The red warning frame the window games lay over a window after a wrong
// answer: its curve swells in and out; drawn while `left` of `length`
// seconds run down, `grow` pixels beyond the window's edges.
void buildWarningCurve(Ostrel::MultiInterpolation<D3DXCOLOR>& curve);
void drawWarningFrame(const Ostrel::GUIWindow& window, Ostrel::MultiInterpolation<D3DXCOLOR>& curve, float left,
                      float length, float grow = 0.0f);

// The pointer in client pixels.
D3DXVECTOR2 pointerPixels(const Ostrel::MouseState& mouse);

} // namespace Solitaire
