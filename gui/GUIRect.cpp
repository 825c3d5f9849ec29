/*
 * Reads placement descriptions from XML and turns them into pixel rectangles. Loading reduces two
 * corners, or a corner and a size, to one form, top-left position plus size, so the resolving code
 * has a single case to handle; the anchor is kept to tell the aspect rules which edge stays put.
 * resolveRect gives the final rectangle, while getEffectiveSizeParams gives the fill layouts a
 * size record they can add and subtract. interpolate blends two descriptions record by record,
 * which works because they share the same form.
 */
#include "gui/GUIRect.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "gui/GUIData.h"
#include "gui/GUIWindow.h"

#include <string>

namespace Ostrel {

namespace {

struct AnchorName {
    const wchar_t* name;
    uint32_t code;
};

// Both letter orders give the same code, the sum of one vertical and one horizontal bit: POS_TL is
// 1 + 8 = 9. SIZE has neither.
constexpr AnchorName kAnchorNames[] = {
    {L"POS_TL", POS_TL}, {L"POS_LT", POS_TL}, {L"POS_TC", POS_TC}, {L"POS_CT", POS_TC},
    {L"POS_TR", POS_TR}, {L"POS_RT", POS_TR}, {L"POS_CL", POS_CL}, {L"POS_LC", POS_CL},
    {L"POS_CC", POS_CC}, {L"POS_CR", POS_CR}, {L"POS_RC", POS_CR}, {L"POS_BL", POS_BL},
    {L"POS_LB", POS_BL}, {L"POS_BC", POS_BC}, {L"POS_CB", POS_BC}, {L"POS_BR", POS_BR},
    {L"POS_RB", POS_BR}, {L"SIZE", POS_SIZE},
};

// One value of a GUIRectParams node: "a" or "a b" meaning a / b. A divisor of
// 0 would spread infinities through every layout below: it counts as 1.
float readRatio(const XMLNode& node, const wchar_t* key) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return 0.0f;
    const std::vector<std::wstring> w = guidata::words(a->getValue());
    // A value of blanks only counts as 0, like an absent one, so w[0] exists below.
    if (w.empty())
        return 0.0f;
    const float value = guidata::wordToFloat(w[0]);
    if (w.size() < 2)
        return value;
    const float divisor = guidata::wordToFloat(w[1]);
    return divisor != 0.0f ? value / divisor : value;
}

// Whether num / den exceeds the limit, with the results a float division
// gives for a zero denominator (a positive number over 0 exceeds every
// limit, 0 over 0 exceeds none).
bool ratioExceeds(float num, float den, float limit) {
    if (den == 0.0f)
        return num > 0.0f;
    return num / den > limit;
}

// Bits of one axis: the low edge, the centre and the high edge.
struct AxisBits {
    uint32_t low, centre, high;
};
// Indexed by axis as in GUIRectParams::at: 0 is x, 1 is y.
constexpr AxisBits kAxisBits[2] = {{8, 16, 32}, {1, 2, 4}};

} // namespace

uint32_t anchorFromName(const std::wstring& name) {
    for (const AnchorName& a : kAnchorNames)
        if (name == a.name)
            return a.code;
    return 0;
}

GUIRectParams& GUIRectParams::load(const XMLNode& node) {
    m_rel = {readRatio(node, L"X_REL"), readRatio(node, L"Y_REL")};
    m_off = {readRatio(node, L"X_OFF"), readRatio(node, L"Y_OFF")};
    m_relScreen = {readRatio(node, L"X_REL_SCREEN"), readRatio(node, L"Y_REL_SCREEN")};
    return *this;
}

// t is not clamped: from 0 to 10, a t of 1.5 gives 15.
GUIRectParams GUIRectParams::lerp(const GUIRectParams& a, const GUIRectParams& b, float t) {
    GUIRectParams r;
    for (int k = 0; k < 3; ++k)
        for (int axis = 0; axis < 2; ++axis)
            r.at(k, axis) = a.at(k, axis) + (b.at(k, axis) - a.at(k, axis)) * t;
    return r;
}

void GUIRect::load(const XMLNode& node) {
    if (const XMLAttribute* a = node.findAttribute(L"PARAMS_X"))
        m_aspectX = a->getValue() == L"AS_VERH" ? 1 : 0;
    if (const XMLAttribute* a = node.findAttribute(L"PARAMS_Y"))
        m_aspectY = a->getValue() == L"AS_VERH" ? 1 : 0;

    // The slots start with the present position as top-left corner and the present size as SIZE. A
    // node without corner children therefore changes neither, and one with a single corner keeps
    // the present size.
    struct Slot {
        GUIRectParams rec;
        uint32_t code;
    } slots[2] = {{m_pos, POS_TL}, {m_size, POS_SIZE}};
    int used = 0;
    for (const XMLNode* child : node.getChildren()) {
        if (child->getName() == L"PARAMS") {
            m_aspect.load(*child);
            continue;
        }
        // Two corner slots; further corner children are ignored.
        if (used >= 2)
            continue;
        Slot& slot = slots[used++];
        slot.rec.load(*child);
        if (const uint32_t code = anchorFromName(child->getName()))
            slot.code = code;
        // The last corner read wins: after POS_TL and then POS_BR the anchor is POS_BR, and an
        // aspect rule keeps the bottom right corner fixed.
        if (child->getName() != L"SIZE")
            m_anchor = slot.code;
    }

    const Slot& first = slots[0];
    const Slot& second = slots[1];
    GUIRectParams pos = m_pos;
    GUIRectParams size = m_size;
    bool wholeSize = false;
    for (int axis = 1; axis >= 0; --axis) { // vertical first, as the table reads
        const AxisBits& bits = kAxisBits[axis];
        uint32_t firstEdge = 0;
        if (first.code & bits.low)
            firstEdge = bits.low;
        else if (first.code & bits.centre)
            firstEdge = bits.centre;
        else if (first.code & bits.high)
            firstEdge = bits.high;
        if (!firstEdge)
            continue; // the first child was SIZE: this axis stays
        // The size is the distance between the two points, doubled when one of them is a centre. A
        // centre at 100 pixels and then a right edge at 150 give size 100 and, further down,
        // position 100 - 50 = 50. Two points on the same edge give no distance, so the present
        // size stays.
        for (int k = 0; k < 3; ++k) {
            const float f = first.rec.at(k, axis);
            const float s = second.rec.at(k, axis);
            float& sz = size.at(k, axis);
            if (firstEdge == bits.low) {
                if (second.code & bits.centre)
                    sz = (s - f) * 2.0f;
                else if (second.code & bits.high)
                    sz = s - f;
            } else if (firstEdge == bits.centre) {
                if (second.code & bits.low)
                    sz = (f - s) * 2.0f;
                else if (second.code & bits.high)
                    sz = (s - f) * 2.0f;
            } else {
                if (second.code & bits.low)
                    sz = f - s;
                else if (second.code & bits.centre)
                    sz = (f - s) * 2.0f;
            }
        }
        const bool otherCorner = (second.code & (bits.low | bits.centre | bits.high)) != 0;
        // A SIZE child replaces the size record of both axes at once, before the position is
        // derived from it.
        if (!otherCorner && (second.code & POS_SIZE))
            wholeSize = true;
        if (wholeSize)
            size = second.rec;
        for (int k = 0; k < 3; ++k) {
            const float f = first.rec.at(k, axis);
            const float sz = size.at(k, axis);
            pos.at(k, axis) = firstEdge == bits.low ? f : firstEdge == bits.centre ? f - sz * 0.5f : f - sz;
        }
    }
    m_pos = pos;
    m_size = size;
}

FRECT& GUIRect::resolveRect(FRECT& out, const FRECT& parent) const {
    // The screen rectangle starts at 0, 0, so its right and bottom are the width and height.
    const FRECT screen = guiScreenRect();
    return resolveRect(out, parent, screen.right, screen.bottom);
}

FRECT& GUIRect::resolveRect(FRECT& out, const FRECT& p, float sw, float sh) const {
    const float pw = p.right - p.left;
    const float ph = p.bottom - p.top;
    // In a parent from 100 to 500, 0.5 relative plus 10 pixels gives left = 200 + 10 + 100 = 310.
    // left and top come first because right and bottom are built on them.
    float left = m_pos.m_relScreen.x * sw + m_pos.m_rel.x * pw + m_pos.m_off.x + p.left;
    float top = m_pos.m_relScreen.y * sh + m_pos.m_rel.y * ph + m_pos.m_off.y + p.top;
    float bottom = m_size.m_relScreen.y * sh + m_size.m_rel.y * ph + m_size.m_off.y + top;
    float right = m_size.m_relScreen.x * sw + m_size.m_rel.x * pw + m_size.m_off.x + left;

    bool widthStep = m_aspectX == 1;
    bool heightStep = m_aspectY == 1;
    const GUIRectParams& a = m_aspect;
    // With both rules on, the limits decide which side gives way. For ratios 2 and 0.5, a 300 x
    // 100 box exceeds 2, keeps its height and becomes 200 x 100; a 100 x 100 box exceeds 0.5,
    // keeps its width and becomes 100 x 50. If neither limit is exceeded, both steps run.
    if (m_aspectX == 1 && m_aspectY == 1) {
        const float w = right - left;
        const float h = bottom - top;
        if (ratioExceeds(w, h, a.m_rel.x + a.m_off.x))
            heightStep = false;
        if (ratioExceeds(h, w, a.m_rel.y + a.m_off.y))
            widthStep = false;
    }
    if (widthStep) {
        const float h = bottom - top;
        // The screen term uses the screen's height because the width follows a height; the height
        // step uses the screen's width.
        const float span = a.m_rel.x * h + a.m_relScreen.x * sh;
        const float width = span + a.m_off.x;
        if (m_anchor & 8)
            right = left + width;
        if (m_anchor & 32)
            left = right - width;
        // Centred, the pixel part is added on each side: a span of 200 with 10 pixels gives 220,
        // against 210 for an edge anchor.
        if (m_anchor & 16) {
            const float c = (left + right) * 0.5f;
            right = c + 0.5f * span + a.m_off.x;
            left = c - 0.5f * span - a.m_off.x;
        }
    }
    // Runs after the width step, so it works from the width that step left.
    if (heightStep) {
        const float w = right - left;
        const float span = a.m_rel.y * w + a.m_relScreen.y * sw;
        const float height = span + a.m_off.y;
        if (m_anchor & 1)
            bottom = top + height;
        if (m_anchor & 4)
            top = bottom - height;
        if (m_anchor & 2) {
            const float c = (top + bottom) * 0.5f;
            bottom = c + 0.5f * span + a.m_off.y;
            top = c - 0.5f * span - a.m_off.y;
        }
    }
    // A negative extent collapses to its middle: left 120 and right 100 both become 110.
    if (left > right)
        left = right = (left + right) * 0.5f;
    if (top > bottom)
        top = bottom = (top + bottom) * 0.5f;
    out.left = left;
    out.right = right;
    out.top = top;
    out.bottom = bottom;
    return out;
}

GUIRectParams& GUIRect::getEffectiveSizeParams(GUIRectParams& out, const GUIWindow& parent) const {
    const FRECT p = parent.getRect();
    const float pw = p.right - p.left;
    const float ph = p.bottom - p.top;
    float left = m_pos.m_rel.x * pw + m_pos.m_off.x + p.left;
    float right = left + m_size.m_rel.x * pw + m_size.m_off.x;
    float top = m_pos.m_rel.y * ph + m_pos.m_off.y + p.top;
    float bottom = top + m_size.m_rel.y * ph + m_size.m_off.y;
    // The sizes before the aspect rules, kept to measure what the rules change.
    const float w1 = right - left;
    const float h1 = bottom - top;
    const GUIRectParams& a = m_aspect;
    if (m_aspectX == 1) {
        const float span = a.m_rel.x * (bottom - top);
        if (m_anchor & 8)
            right = left + span + a.m_off.x;
        if (m_anchor & 32)
            left = right - span - a.m_off.x;
        if (m_anchor & 16) {
            const float c = (left + right) * 0.5f;
            right = c + 0.5f * span + a.m_off.x;
            left = c - 0.5f * span - a.m_off.x;
        }
        if (m_aspectY == 1) {
            const float spanY = a.m_rel.y * (right - left);
            if (m_anchor & 1)
                bottom = top + spanY + a.m_off.y;
            if (m_anchor & 4)
                top = bottom - spanY - a.m_off.y;
            if (m_anchor & 2) {
                const float c = (top + bottom) * 0.5f;
                bottom = c + 0.5f * spanY + a.m_off.y;
                top = c - 0.5f * spanY - a.m_off.y;
            }
        }
    }
    // The pixel part takes the whole difference. With 0.5 relative in a parent 400 wide, a height
    // of 60 and a ratio of 2, the width goes from 200 to 120; m_off.x drops by 80, and 0.5 * 400 -
    // 80 gives 120 again.
    out = m_size;
    out.m_off.x += (right - left) - w1;
    out.m_off.y += (bottom - top) - h1;
    return out;
}

GUIRect GUIRect::interpolate(const GUIRect& a, const GUIRect& b, const GUIRect& base, const double& t,
                             const int& mode) {
    GUIRect r = base;
    const float tf = float(t);
    // mode is a set of bits: -1 has them all and blends the three records, 0 keeps those of base.
    if (mode & 2)
        r.m_size = GUIRectParams::lerp(a.m_size, b.m_size, tf);
    if (mode & 1)
        r.m_pos = GUIRectParams::lerp(a.m_pos, b.m_pos, tf);
    if (mode & 4)
        r.m_aspect = GUIRectParams::lerp(a.m_aspect, b.m_aspect, tf);
    const GUIRect& from = t < 0.5 ? a : b;
    r.m_aspectX = from.m_aspectX;
    r.m_aspectY = from.m_aspectY;
    r.m_anchor = from.m_anchor;
    return r;
}

FRECT guiScreenRect() {
    // Nothing is kept between calls: the display is asked each time and its integer rectangle
    // converted to floats.
    RECT r{0, 0, 0, 0};
    D3DInterface::getInstance()->getScreenRect(&r);
    return FRECT(r);
}

} // namespace Ostrel
