/*
 * Converts text between wide strings and two byte encodings, Windows-1252 and UTF-8. Both
 * Windows-1252 directions share one table for bytes 0x80 to 0x9F: widening indexes it by byte,
 * narrowing searches it by character, and the remaining bytes equal their code points. The UTF-8
 * encoder uses no table and takes each wchar_t as one whole code point.
 */
#include "platform/win32/CodePage.h"

namespace win32 {

namespace {

// Bytes 0x80..0x9F of Windows-1252; the unassigned ones map to themselves.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Leaves byte unset when it returns false, so test the result first. U+20AC is found at index 0
// and gives 0x80, while U+0085 is neither in a direct range nor in the table and fails.
bool toByte(wchar_t c, unsigned char& byte) {
    const auto u = static_cast<uint32_t>(c);
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        byte = static_cast<unsigned char>(u);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHighControls[i] == u) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

std::string wideToCodePage1252(const std::wstring& text, char defaultChar) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        unsigned char byte;
        out.push_back(toByte(c, byte) ? static_cast<char>(byte) : defaultChar);
    }
    return out;
}

std::wstring codePage1252ToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte >= 0x80 && byte < 0xA0 ? static_cast<wchar_t>(kHighControls[byte - 0x80])
                                                  : static_cast<wchar_t>(byte));
    }
    return out;
}

std::string wideToUtf8(const wchar_t* text, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto c = static_cast<uint32_t>(text[i]);
        // Surrogates are not joined into pairs: each half becomes its own U+FFFD, as UTF-8 has no
        // form for them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // U+00E9 takes this branch and becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace win32
