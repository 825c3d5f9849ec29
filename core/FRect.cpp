/*
 * Edge arithmetic for float rectangles that treats each axis on its own, passing the x range and
 * then the y range through the same helpers.
 */
#include "core/FRect.h"

#include <algorithm>

// A default rectangle is not neutral here: its zero edges pull the origin into the result.
void FRECT::unite(const FRECT& other) {
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

void FRECT::inflate(const D3DXVECTOR2& amount) {
    left -= amount.x;
    right += amount.x;
    top -= amount.y;
    bottom += amount.y;
}

namespace {
void moveRangeInside(float& start, float& end, float boundStart, float boundEnd) {
    // The start is corrected first, so the end edge wins when both overhang: 2..6 in bounds 3..5
    // becomes 3..7, then 1..5.
    if (boundStart > start) {
        const float d = boundStart - start;
        start += d;
        end += d;
    }
    if (end > boundEnd) {
        const float d = end - boundEnd;
        start -= d;
        end -= d;
    }
}

bool rangesApart(float a0, float a1, float b0, float b1) {
    const float aLo = std::min(a0, a1), aHi = std::max(a0, a1);
    const float bLo = std::min(b0, b1), bHi = std::max(b0, b1);
    // Strict comparisons keep touching ranges together: 0..1 and 1..2 are not apart.
    return bLo > aHi || aLo > bHi;
}
} // namespace

void FRECT::moveInside(const FRECT& bounds) {
    moveRangeInside(left, right, bounds.left, bounds.right);
    moveRangeInside(top, bottom, bounds.top, bounds.bottom);
}

bool FRECT::intersects(const FRECT& other) const {
    if (rangesApart(left, right, other.left, other.right))
        return false;
    return !rangesApart(top, bottom, other.top, other.bottom);
}
