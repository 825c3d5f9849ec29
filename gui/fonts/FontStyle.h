#pragma once
// A text style: the colour of the text and, when DRAW_HG is set, a drop
// shadow or an outline of rings in the background colour. Styles are found
// by name in the font system and copied by value into their users.

#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

namespace Ostrel {

class XMLNode;

class FontStyle : public NamedObject {
public:
    // Named by its id; opaque white text, transparent black background, no
    // shadow or outline.
    FontStyle();
    // From a FONTSTYLE element; a missing key keeps the default.
    explicit FontStyle(XMLNode& node);
    FontStyle(const FontStyle& other);
    FontStyle& operator=(const FontStyle& other);
    ~FontStyle() override = default;

    // a + (b - a) x t for the colours, offsets, radius, samples and rings
    // (t not clamped); DRAW_HG when either has it; the name of a.
    static FontStyle blend(const FontStyle& a, const FontStyle& b, const float& t);
    // The same into an existing style (not a or b), for a style kept between frames.
    static void blendInto(FontStyle& out, const FontStyle& a, const FontStyle& b, const float& t);

    // AARRGGBB as 32-bit unsigned, each component / 255.
    static D3DXCOLOR colourFromHex(uint32_t argb);
    // Each component: 255 at 1 or above, 0 at 0 or below, else trunc(c x 255 + 0.5).
    static D3DCOLOR toArgb(const D3DXCOLOR& colour);

    D3DXCOLOR m_colorVG{1.f, 1.f, 1.f, 1.f};
    D3DXCOLOR m_colorHG{0.f, 0.f, 0.f, 0.f};
    bool m_drawHG = false;
    float m_radius = 0.f;
    float m_samples = 0.f;
    float m_rings = 0.f;
    float m_shadowX = 0.f;
    float m_shadowY = 0.f;
};

} // namespace Ostrel
