/*
 * Reads a text style from XML, copies it, blends two of them and converts colours between packed
 * 32-bit form and float components. A style starts with the defaults of its fields, and the XML
 * constructor replaces only those whose keys it finds. Blending works on the float components, so
 * packing to bytes with toArgb comes last and intermediate steps lose nothing to rounding.
 */
#include "gui/fonts/FontStyle.h"

#include "core/data/XMLNode.h"

namespace Ostrel {

FontStyle::FontStyle() = default;

FontStyle::FontStyle(XMLNode& node) : NamedObject(node) {
    if (XMLAttribute* a = node.findAttribute(L"COLOR_VG"))
        m_colorVG = colourFromHex(uint32_t(a->asHex()));
    if (XMLAttribute* a = node.findAttribute(L"COLOR_HG"))
        m_colorHG = colourFromHex(uint32_t(a->asHex()));
    if (XMLAttribute* a = node.findAttribute(L"DRAW_HG"))
        m_drawHG = a->asBool();
    if (XMLAttribute* a = node.findAttribute(L"RADIUS"))
        m_radius = a->asFloat();
    if (XMLAttribute* a = node.findAttribute(L"RINGS"))
        m_rings = a->asFloat();
    if (XMLAttribute* a = node.findAttribute(L"SAMPLES"))
        m_samples = a->asFloat();
    // One value serves both axes: a lone 2 gives the offset (2, 2), and a second value replaces
    // only the vertical one.
    if (XMLAttribute* a = node.findAttribute(L"SHADOW")) {
        XMLSplitList list = a->split();
        if (XMLProperty* x = list.get(0)) {
            m_shadowX = x->asFloat();
            m_shadowY = m_shadowX;
        }
        if (XMLProperty* y = list.get(1))
            m_shadowY = y->asFloat();
    }
    // Read after the attribute, so a child element wins where both are given, axis by axis.
    if (XMLNode* shadow = node.findChild(L"SHADOW")) {
        if (XMLAttribute* x = shadow->findAttribute(L"X"))
            m_shadowX = x->asFloat();
        if (XMLAttribute* y = shadow->findAttribute(L"Y"))
            m_shadowY = y->asFloat();
    }
}

// The fields are listed by hand here, in operator= and in blendInto; a new field has to be added
// to all three.
FontStyle::FontStyle(const FontStyle& other)
    : NamedObject(other), m_colorVG(other.m_colorVG), m_colorHG(other.m_colorHG), m_drawHG(other.m_drawHG),
      m_radius(other.m_radius), m_samples(other.m_samples), m_rings(other.m_rings), m_shadowX(other.m_shadowX),
      m_shadowY(other.m_shadowY) {}

FontStyle& FontStyle::operator=(const FontStyle& other) {
    if (this == &other)
        return *this;
    NamedObject::operator=(other);
    m_colorVG = other.m_colorVG;
    m_colorHG = other.m_colorHG;
    m_drawHG = other.m_drawHG;
    m_radius = other.m_radius;
    m_samples = other.m_samples;
    m_rings = other.m_rings;
    m_shadowX = other.m_shadowX;
    m_shadowY = other.m_shadowY;
    return *this;
}

namespace {

float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

D3DXCOLOR mix(const D3DXCOLOR& a, const D3DXCOLOR& b, float t) {
    return D3DXCOLOR(mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t), mix(a.a, b.a, t));
}

} // namespace

FontStyle FontStyle::blend(const FontStyle& a, const FontStyle& b, const float& t) {
    FontStyle out(a);
    blendInto(out, a, b, t);
    return out;
}

void FontStyle::blendInto(FontStyle& out, const FontStyle& a, const FontStyle& b, const float& t) {
    // The copy brings over the name and the rest of the base. It also is why out must not be b:
    // b's values would be gone before they are mixed.
    if (&out != &a)
        out = a;
    out.m_colorVG = mix(a.m_colorVG, b.m_colorVG, t);
    out.m_colorHG = mix(a.m_colorHG, b.m_colorHG, t);
    out.m_shadowX = mix(a.m_shadowX, b.m_shadowX, t);
    out.m_shadowY = mix(a.m_shadowY, b.m_shadowY, t);
    out.m_radius = mix(a.m_radius, b.m_radius, t);
    out.m_samples = mix(a.m_samples, b.m_samples, t);
    out.m_rings = mix(a.m_rings, b.m_rings, t);
    // A flag can't be mixed, so the background is on for the whole blend, even at t = 0 when only
    // b has it.
    out.m_drawHG = a.m_drawHG || b.m_drawHG;
}

D3DXCOLOR FontStyle::colourFromHex(uint32_t argb) {
    // D3DXCOLOR takes red, green, blue, alpha, while the packed value has alpha on top: 0x80FF0000
    // becomes (1, 0, 0, 128/255).
    return D3DXCOLOR(float((argb >> 16) & 0xFF) / 255.f, float((argb >> 8) & 0xFF) / 255.f,
                     float(argb & 0xFF) / 255.f, float((argb >> 24) & 0xFF) / 255.f);
}

D3DCOLOR FontStyle::toArgb(const D3DXCOLOR& c) {
    // The limits are tested before the cast, so a component of 1.2 from an unclamped blend can't
    // spill into the neighbouring byte.
    auto byte = [](float v) -> uint32_t {
        if (v >= 1.f)
            return 255;
        if (v <= 0.f)
            return 0;
        return uint32_t(v * 255.f + 0.5f);
    };
    return (byte(c.a) << 24) | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

} // namespace Ostrel
