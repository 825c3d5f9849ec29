/*
 * Turns attribute text into ranges, colours and curves. The range readers split the text at blanks
 * and let the number of items decide which ends are written, so an end without an item keeps the
 * caller's value. The curve readers empty the curve, append a key for each matching child and then
 * settle it at time 0.
 */
#include "cards/particles/ParticleData.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"

#include <cmath>

namespace Solitaire::particledata {

using namespace Ostrel;

std::vector<std::wstring> splitItems(const std::wstring& text) {
    std::vector<std::wstring> items;
    std::wstring current;
    for (wchar_t ch : text) {
        if (ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n') {
            if (!current.empty())
                items.push_back(current);
            // Runs of blanks add nothing: " 1  2 " gives "1" and "2".
            current.clear();
        } else {
            current.push_back(ch);
        }
    }
    // Text that does not end in a blank still has its last item pending here.
    if (!current.empty())
        items.push_back(current);
    return items;
}

namespace {

// A missing attribute gives an empty list, which fails the callers' size checks and so leaves
// their values alone.
std::vector<float> numbersOf(const XMLAttribute* attribute) {
    std::vector<float> out;
    if (!attribute)
        return out;
    for (const std::wstring& item : splitItems(attribute->getValue()))
        out.push_back(XMLProperty(item).asFloat());
    return out;
}

// Durations of the life curves: not-a-number, infinite and negative values would
// break the segment search, so they read as 0.
float curveDuration(const XMLAttribute* attribute, const std::wstring& owner) {
    // A missing duration is 0 without a warning; only an unusable one is logged.
    if (!attribute)
        return 0.0f;
    const float d = attribute->asFloat();
    if (std::isfinite(d) && d >= 0.0f)
        return d;
    logWarning(L"Particle template \"" + owner + L"\": DELTA_TIME \"" + attribute->getValue() +
               L"\" read as 0");
    return 0.0f;
}

} // namespace

void readNumberRange(const XMLAttribute* attribute, float (&range)[2]) {
    // "5" gives 5 to 5 and "5 9" gives 5 to 9. The ends are not sorted, so "9 5" stays 9 to 5.
    const std::vector<float> v = numbersOf(attribute);
    if (v.size() >= 1)
        range[0] = range[1] = v[0];
    if (v.size() >= 2)
        range[1] = v[1];
}

void readIntRange(const XMLAttribute* attribute, int32_t (&range)[2]) {
    if (!attribute)
        return;
    // Items are converted straight to integers, since a float would round large values (above
    // 16777216).
    const std::vector<std::wstring> items = splitItems(attribute->getValue());
    if (items.size() >= 1)
        range[0] = range[1] = XMLProperty(items[0]).asInt();
    if (items.size() >= 2)
        range[1] = XMLProperty(items[1]).asInt();
}

void readPointRange(const XMLAttribute* attribute, D3DXVECTOR2 (&range)[2]) {
    // Three numbers share the y: "1 2 3" gives (1, 2) to (3, 2).
    const std::vector<float> v = numbersOf(attribute);
    if (v.size() >= 1)
        range[0].x = range[1].x = v[0];
    if (v.size() >= 2)
        range[0].y = range[1].y = v[1];
    if (v.size() >= 3)
        range[1].x = v[2];
    if (v.size() >= 4)
        range[1].y = v[3];
}

D3DXCOLOR colourFromHex(const std::wstring& text) {
    // Alpha is the top byte: "80FF0000" is red at alpha 128/255, about 0.5, while the six digits
    // "FF0000" leave alpha at 0.
    const uint32_t argb = uint32_t(XMLProperty(text).asHex());
    return D3DXCOLOR(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                     float(argb & 0xFF) / 255.0f, float((argb >> 24) & 0xFF) / 255.0f);
}

void readColourRange(const XMLAttribute* attribute, D3DXCOLOR (&range)[2], bool& perComponent) {
    if (!attribute)
        return;
    const std::vector<std::wstring> items = splitItems(attribute->getValue());
    if (items.size() >= 1)
        range[0] = range[1] = colourFromHex(items[0]);
    if (items.size() >= 2)
        range[1] = colourFromHex(items[1]);
    // With fewer than three items the caller's flag stands.
    if (items.size() >= 3)
        perComponent = XMLProperty(items[2]).asBool();
}

namespace {

// A curve of one key holds that value throughout.
template <class T> void settleCurve(MultiInterpolation<T>& curve) {
    if (curve.m_keys.size() == 1) {
        const T& v = curve.m_keys.front().value;
        curve.m_interpolation.setState(v, v, v, 0.0f, false);
    }
    curve.m_time = 0.0f;
}

} // namespace

void readColourCurve(const XMLNode& node, MultiInterpolation<D3DXCOLOR>& curve, const std::wstring& owner) {
    curve.m_keys.clear();
    // Run on the emptied list as well, so a node without keys does not keep the total of the old
    // ones.
    curve.computeTotalTime();
    for (const XMLNode* key : node.getChildren()) {
        if (key->getName() != L"VALUE_DELTATIME")
            continue;
        // A key without a VALUE counts as opaque white.
        D3DXCOLOR value(1.0f, 1.0f, 1.0f, 1.0f);
        if (const XMLAttribute* a = key->findAttribute(L"VALUE"))
            value = colourFromHex(a->getValue());
        curve.addKey(value, curveDuration(key->findAttribute(L"DELTA_TIME"), owner), true);
    }
    settleCurve(curve);
}

void readScaleCurve(const XMLNode& node, MultiInterpolation<D3DXVECTOR2>& curve, const std::wstring& owner) {
    curve.m_keys.clear();
    curve.computeTotalTime();
    for (const XMLNode* key : node.getChildren()) {
        if (key->getName() != L"VALUE_DELTATIME")
            continue;
        // One number scales both axes, two set them apart: "2" gives (2, 2), "2 3" gives (2, 3).
        // Without numbers the scale stays 1.
        D3DXVECTOR2 value(1.0f, 1.0f);
        const std::vector<float> v = numbersOf(key->findAttribute(L"VALUE"));
        if (v.size() >= 1)
            value.x = value.y = v[0];
        if (v.size() >= 2)
            value.y = v[1];
        curve.addKey(value, curveDuration(key->findAttribute(L"DELTA_TIME"), owner), true);
    }
    settleCurve(curve);
}

uint32_t countFromFloat(double value) {
    // Not-a-number fails both range comparisons below and would reach the integer conversion,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return 0x80000000u;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    // Goes through a signed 64-bit integer because converting a negative floating value directly
    // to unsigned is undefined. So -1.5 becomes -1 and then 0xFFFFFFFF, -2 becomes 0xFFFFFFFE, and
    // -0.5 becomes 0.
    const int64_t whole = int64_t(std::trunc(value));
    return uint32_t(whole);
}

} // namespace Solitaire::particledata
