#pragma once
// Reading helpers the object classes share for the keys of their entries.

#include "core/data/XMLNode.h"

#include <cstdint>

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

} // namespace Ostrel
