#pragma once
// Lenient reads of the menu file's values: a missing key keeps the default,
// an unreadable number reads as 0, a boolean is an integer other than 0.

#include "core/data/XMLNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel::menudata {

inline bool readBool(const XMLNode& node, const wchar_t* key, bool def) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asBool() : def;
}

inline int32_t readInt(const XMLNode& node, const wchar_t* key, int32_t def) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asInt() : def;
}

// Read as a 32-bit pattern: "-1" gives every bit, 4294967295 as well.
inline uint32_t readMask(const XMLNode& node, const wchar_t* key, uint32_t def) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? static_cast<uint32_t>(a->asLong()) : def;
}

inline double readDouble(const XMLNode& node, const wchar_t* key, double def) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asDouble() : def;
}

inline float readFloat(const XMLNode& node, const wchar_t* key, float def) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asFloat() : def;
}

inline std::wstring readText(const XMLNode& node, const wchar_t* key,
                             const std::wstring& def = std::wstring()) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->getValue() : def;
}

// The quoted text items of a node, in order.
inline std::vector<std::wstring> items(const XMLNode* node) {
    std::vector<std::wstring> out;
    if (node)
        for (const XMLProperty* p : node->getProperties())
            out.push_back(p->getValue());
    return out;
}

inline void appendItems(std::vector<std::wstring>& out, const XMLNode* node) {
    if (node)
        for (const XMLProperty* p : node->getProperties())
            out.push_back(p->getValue());
}

} // namespace Ostrel::menudata
