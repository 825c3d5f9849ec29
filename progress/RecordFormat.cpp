/*
 * Converts record numbers to text and back and cuts list attributes into words. Writing goes from
 * addExactFloat through exactFloatText; list readers call splitWords first and then convert each
 * word, with readCounter for unsigned values.
 */
#include "progress/RecordFormat.h"

#include "core/data/XMLNode.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Solitaire {

std::wstring exactFloatText(float value) {
    // Neither NaN nor infinity has a decimal form, so NaN becomes 0 and infinity the largest
    // finite float of the same sign.
    if (std::isnan(value))
        return L"0";
    if (std::isinf(value))
        value = value > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    char buffer[64];
    // to_chars writes no terminator, so r.ptr marks the end.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::wstring(buffer, r.ptr);
}

void addExactFloat(Ostrel::XMLNode& node, const std::wstring& name, float value) {
    node.addAttribute(new Ostrel::XMLAttribute(name, exactFloatText(value)));
}

uint32_t readCounter(const Ostrel::XMLProperty& value) {
    // The lenient reader converts to 32 bits without saturating; a negative
    // text wraps modulo 2^32 as the counter itself would.
    return static_cast<uint32_t>(value.asLong());
}

std::vector<std::wstring> splitWords(const std::wstring& text) {
    std::vector<std::wstring> words;
    std::wstring current;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            if (!current.empty())
                words.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // Text without a trailing blank leaves its last word here.
    if (!current.empty())
        words.push_back(current);
    return words;
}

} // namespace Solitaire
