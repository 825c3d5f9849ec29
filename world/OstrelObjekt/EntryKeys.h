#pragma once
// Reading and writing helpers the object classes share for the keys of their
// entries.

#include "core/data/XMLNode.h"

#include <cstdint>
#include <string>

namespace Ostrel {

// One or two blank-separated values of a key: the first sets out[0], a second
// out[1]; a missing key leaves both.
template <typename T, typename Read>
void readPair(const XMLNode& node, const wchar_t* key, T (&out)[2], Read read) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    XMLProperty copy(a->getValue());
    XMLSplitList items = copy.split(L" ");
    for (uint32_t i = 0; i < items.getCount() && i < 2; ++i)
        out[i] = read(*items.get(i));
}

// Up to n blank-separated numbers of a key into out[0..n); values the key
// does not give, and every value of a missing key, keep theirs.
inline void readFloats(const XMLNode& node, const wchar_t* key, float* out, uint32_t n) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    XMLProperty copy(a->getValue());
    XMLSplitList items = copy.split(L" ");
    for (uint32_t i = 0; i < items.getCount() && i < n; ++i)
        out[i] = items.get(i)->asFloat();
}

// n numbers in the data format's number text, joined by single blanks.
template <typename T>
std::wstring valuesText(const T* values, uint32_t n) {
    std::wstring text;
    for (uint32_t i = 0; i < n; ++i) {
        if (i)
            text += L' ';
        text += XMLProperty(values[i]).getValue();
    }
    return text;
}

} // namespace Ostrel
