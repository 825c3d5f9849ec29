/*
 * Turns the attribute text of XML nodes into typed values for the window code. The readers look a
 * key up and write the target only when it is found, so a caller can set its defaults first and
 * read over them. Number conversion is left to the XMLAttribute and XMLProperty accessors; colours
 * and ranges add a step of their own on top.
 */
#include "gui/GUIData.h"

namespace Ostrel::guidata {

std::vector<std::wstring> words(const std::wstring& text) {
    std::vector<std::wstring> out;
    std::wstring cur;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // The last word has no blank after it, so it is stored here. Runs of blanks never give an
    // empty word.
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

float wordToFloat(const std::wstring& word) {
    return XMLProperty(word).asFloat();
}

double wordToDouble(const std::wstring& word) {
    return XMLProperty(word).asDouble();
}

bool readBool(const XMLNode& node, const wchar_t* key, bool& out) {
    if (const XMLAttribute* a = node.findAttribute(key)) {
        out = a->asBool();
        return true;
    }
    return false;
}

bool readInt(const XMLNode& node, const wchar_t* key, int32_t& out) {
    if (const XMLAttribute* a = node.findAttribute(key)) {
        out = a->asInt();
        return true;
    }
    return false;
}

bool readUnsigned(const XMLNode& node, const wchar_t* key, uint32_t& out) {
    if (const XMLAttribute* a = node.findAttribute(key)) {
        out = uint32_t(a->asLong());
        return true;
    }
    return false;
}

bool readFloat(const XMLNode& node, const wchar_t* key, float& out) {
    if (const XMLAttribute* a = node.findAttribute(key)) {
        out = a->asFloat();
        return true;
    }
    return false;
}

bool readDouble(const XMLNode& node, const wchar_t* key, double& out) {
    if (const XMLAttribute* a = node.findAttribute(key)) {
        out = a->asDouble();
        return true;
    }
    return false;
}

bool readText(const XMLNode& node, const wchar_t* key, std::wstring& out) {
    if (const XMLAttribute* a = node.findAttribute(key)) {
        out = a->getValue();
        return true;
    }
    return false;
}

// D3DXCOLOR takes red, green, blue, alpha, while alpha is the top byte of the argument: 0x80FF0000
// gives (1, 0, 0, 0.502).
D3DXCOLOR colourFromArgb(uint32_t argb) {
    return D3DXCOLOR(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                     float(argb & 0xFF) / 255.0f, float((argb >> 24) & 0xFF) / 255.0f);
}

bool readColour(const XMLNode& node, const wchar_t* key, D3DXCOLOR& out) {
    if (const XMLAttribute* a = node.findAttribute(key)) {
        out = colourFromArgb(uint32_t(a->asHex()));
        return true;
    }
    return false;
}

bool readRange(const XMLNode& node, const wchar_t* key, float& lo, float& hi) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return false;
    // "3 7" gives lo 3 and hi 7, "3" gives 3 for both, and words after the second are ignored. A
    // present but blank value returns true with both ends unchanged.
    const std::vector<std::wstring> w = words(a->getValue());
    if (!w.empty())
        lo = hi = wordToFloat(w[0]);
    if (w.size() > 1)
        hi = wordToFloat(w[1]);
    return true;
}

} // namespace Ostrel::guidata
