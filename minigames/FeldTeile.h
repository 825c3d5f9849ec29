#pragma once
// Helpers shared by the games that lay their pieces out on a grid of their
// field window: private copies of library animations, grid sizes read from
// the entry, a piece's placement in pixels, hit tests against the pointer
// and the drawing of a piece's frame.

#include "core/FRect.h"
#include "graphics2d/SpriteTransform.h"
#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>

namespace Ostrel {
class GUIWindow;
class Texture2DAnimation;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

// An own copy of the library's animation of that name; null when the name
// is empty or the library does not hold it.
Ostrel::Texture2DAnimation* cloneLibraryAnimation(const std::wstring& name);
// The same for the attribute key of a node; null without the attribute.
Ostrel::Texture2DAnimation* cloneAnimationAttribute(const Ostrel::XMLNode& node, const wchar_t* key);
// Releases the copy (null is fine) and clears the pointer.
void releaseAnimation(Ostrel::Texture2DAnimation*& animation);
// An own copy of a copy (null stays null).
Ostrel::Texture2DAnimation* cloneAnimation(Ostrel::Texture2DAnimation* animation);

// "SIZE": the first value sets both counts, a second one the rows.
void readGridSize(Ostrel::XMLNode& entry, int32_t& columns, int32_t& rows);
// Rows a grid of that many pieces needs with that many columns (at least 1 column).
int32_t rowsForCount(size_t count, int32_t columns);

// A piece of one cell: top-left corner at the fraction, one cell in size,
// turned by the angle (degrees, clockwise) about its middle.
Ostrel::SpriteTransform gridPlacement(const FRECT& field, const D3DXVECTOR2& fraction, int32_t columns,
                                      int32_t rows, float angle = 0.0f);
bool placementContains(const Ostrel::SpriteTransform& placement, const D3DXVECTOR2& pixel);
// The pointer in client pixels, as the mouse state has it now.
D3DXVECTOR2 livePointer();

// The animation's current frame over the placement, scaled, tinted. A
// source rectangle, when given, replaces the frame's own.
void drawPieceFrame(Ostrel::Texture2DAnimation* animation, const Ostrel::SpriteTransform& placement,
                    uint32_t colour, const RECT* source = nullptr);
// Width / height of the current frame's rectangle; 1 without animation or extent.
float frameAspect(Ostrel::Texture2DAnimation* animation);
// Sets the field's aspect parameters to width / height and height / width.
void setFieldAspect(Ostrel::GUIWindow& field, float width, float height);

} // namespace Solitaire
