#pragma once
// Process-wide drawing state of the GUI: the sprite renderer every window,
// control and text draws through (one batch per frame), the quality-stencil
// switch of the GUI files, and the colour conversion of every draw.

#include "platform/d3d9/d3d9types.h"
#include "platform/math/D3DXMath.h"

namespace Ostrel {

class BaseSprite;

// The GUI's current sprite renderer (may be null).
BaseSprite* guiSpriteRenderer();
void setGuiSpriteRenderer(BaseSprite* sprite);

// USE_QUALITY_STENCIL: every clipping window gets a stencil bit of its own.
bool& guiQualityStencil();

// Per channel: 255 at 1 or more, 0 at 0 or less, else trunc(c x 255 + 0.5); packed ARGB.
D3DCOLOR guiColour(const D3DXCOLOR& c);

} // namespace Ostrel
