#pragma once
// A window's placement description: a position (the top-left corner) and a
// size, each a mix of a fraction of the parent's size, pixels and a fraction
// of the screen's size, with an anchor and the aspect rule "AS_VERH" that
// makes one side follow the other. Resolved into an FRECT by a layout pass.

#include "core/FRect.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>

namespace Ostrel {

class GUIWindow;
class XMLNode;

// Anchor codes: vertical 1 top, 2 centre, 4 bottom; horizontal 8 left, 16
// centre, 32 right; 64 marks a size record.
enum GUIAnchor : uint32_t {
    POS_TL = 9,
    POS_TC = 17,
    POS_TR = 33,
    POS_CL = 10,
    POS_CC = 18,
    POS_CR = 34,
    POS_BL = 12,
    POS_BC = 20,
    POS_BR = 36,
    POS_SIZE = 64,
};

// The code of a GUIRECT child name (POS_TL, POS_LT, ..., SIZE); 0 for other names.
uint32_t anchorFromName(const std::wstring& name);

struct GUIRectParams {
    D3DXVECTOR2 m_rel{0.0f, 0.0f};       // X_REL, Y_REL: fractions of the parent's size
    D3DXVECTOR2 m_off{0.0f, 0.0f};       // X_OFF, Y_OFF: pixels
    D3DXVECTOR2 m_relScreen{0.0f, 0.0f}; // X_REL_SCREEN, Y_REL_SCREEN: fractions of the screen's size

    GUIRectParams() = default;
    GUIRectParams(const D3DXVECTOR2& rel, const D3DXVECTOR2& off, const D3DXVECTOR2& relScreen)
        : m_rel(rel), m_off(off), m_relScreen(relScreen) {}

    GUIRectParams operator+(const GUIRectParams& o) const {
        return GUIRectParams(m_rel + o.m_rel, m_off + o.m_off, m_relScreen + o.m_relScreen);
    }
    bool operator==(const GUIRectParams& o) const {
        return m_rel == o.m_rel && m_off == o.m_off && m_relScreen == o.m_relScreen;
    }

    // Component `kind` (0 relative, 1 pixels, 2 screen-relative) of an axis (0 x, 1 y).
    float& at(int kind, int axis) {
        D3DXVECTOR2& v = kind == 0 ? m_rel : kind == 1 ? m_off : m_relScreen;
        return axis ? v.y : v.x;
    }
    float at(int kind, int axis) const { return const_cast<GUIRectParams*>(this)->at(kind, axis); }

    // Replaces every value: absent attributes give 0. Each value is one
    // number, or two meaning the first divided by the second.
    GUIRectParams& load(const XMLNode& node);

    // Blends every component between a and b.
    static GUIRectParams lerp(const GUIRectParams& a, const GUIRectParams& b, float t);
};

class GUIRect {
public:
    uint32_t m_aspectX = 0; // the width follows the height
    uint32_t m_aspectY = 0; // the height follows the width
    uint32_t m_anchor = POS_TL;
    GUIRectParams m_pos;
    GUIRectParams m_size;
    GUIRectParams m_aspect; // the ratios and additions of the aspect rules (PARAMS)

    GUIRect() = default;
    GUIRect(const GUIRectParams& pos, const GUIRectParams& size) : m_pos(pos), m_size(size) {}
    explicit GUIRect(const XMLNode& node) { load(node); }

    GUIRectParams& getPosParams() { return m_pos; }
    GUIRectParams& getSizeParams() { return m_size; }
    GUIRectParams& getAspectParams() { return m_aspect; }
    const GUIRectParams& getPosParams() const { return m_pos; }
    const GUIRectParams& getSizeParams() const { return m_size; }
    const GUIRectParams& getAspectParams() const { return m_aspect; }
    void setAnchor(uint32_t anchor) { m_anchor = anchor; }

    // Reads a GUIRECT node on top of the present values.
    void load(const XMLNode& node);

    // Against the parent's rectangle and the screen of the current display mode.
    FRECT& resolveRect(FRECT& out, const FRECT& parent) const;
    FRECT& resolveRect(FRECT& out, const FRECT& parent, float screenWidth, float screenHeight) const;

    // The size record with its pixel parts changed so that, without aspect
    // rules and screen terms, it gives the size the aspect rules give inside
    // the parent window.
    GUIRectParams& getEffectiveSizeParams(GUIRectParams& out, const GUIWindow& parent) const;

    // Records chosen by mode (1 position, 2 size, 4 aspect record) blend
    // between a and b; the rest is base's; anchor and aspect flags switch at 0.5.
    static GUIRect interpolate(const GUIRect& a, const GUIRect& b, const GUIRect& base, const double& t,
                               const int& mode);

    bool operator==(const GUIRect& o) const {
        return m_aspectX == o.m_aspectX && m_aspectY == o.m_aspectY && m_anchor == o.m_anchor &&
               m_pos == o.m_pos && m_size == o.m_size && m_aspect == o.m_aspect;
    }
};

// The screen rectangle of the current display mode (0, 0, width, height).
FRECT guiScreenRect();

} // namespace Ostrel
