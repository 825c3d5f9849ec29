#include "platform/crt/Utf16.h"

#include <cstdint>
#include <string>

namespace crt {
namespace {

template <typename Sink> void encodeUtf16(std::wstring_view text, Sink&& sink) {
    for (const wchar_t wc : text) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFFu)
            c = 0xFFFDu;
        if (c >= 0x10000u) {
            c -= 0x10000u;
            sink(static_cast<char16_t>(0xD800u + (c >> 10)));
            sink(static_cast<char16_t>(0xDC00u + (c & 0x3FFu)));
        } else {
            sink(static_cast<char16_t>(c));
        }
    }
}

template <typename Source> std::wstring decodeUtf16(size_t count, Source&& unitAt) {
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = unitAt(i);
        if (u >= 0xD800u && u <= 0xDBFFu && i + 1 < count) {
            const uint32_t low = unitAt(i + 1);
            if (low >= 0xDC00u && low <= 0xDFFFu) {
                out.push_back(static_cast<wchar_t>(0x10000u + ((u - 0xD800u) << 10) + (low - 0xDC00u)));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

} // namespace

void appendUtf16Le(std::string& out, std::wstring_view text) {
    out.reserve(out.size() + text.size() * 2);
    encodeUtf16(text, [&out](char16_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    });
}

std::string wideToUtf16Le(std::wstring_view text) {
    std::string out;
    appendUtf16Le(out, text);
    return out;
}

std::u16string wideToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    encodeUtf16(text, [&out](char16_t u) { out.push_back(u); });
    return out;
}

std::wstring utf16LeToWide(const void* data, size_t byteCount) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return decodeUtf16(byteCount / 2, [bytes](size_t i) {
        return static_cast<uint32_t>(bytes[2 * i]) | (static_cast<uint32_t>(bytes[2 * i + 1]) << 8);
    });
}

std::wstring utf16ToWide(std::u16string_view text) {
    return decodeUtf16(text.size(), [text](size_t i) { return static_cast<uint32_t>(text[i]); });
}

namespace {

// The length of the well-formed UTF-8 sequence at s[i] and its code point in
// `c`; 0 when the bytes there are no such sequence (overlong forms,
// surrogates and values beyond U+10FFFF included).
size_t utf8Sequence(const unsigned char* s, size_t n, size_t i, uint32_t& c) {
    const uint32_t b = s[i];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    size_t length = 0;
    uint32_t minimum = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, c = b & 0x1F, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, minimum = 0x10000;
    }
    if (length == 0 || i + length > n)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint32_t cont = s[i + k];
        if ((cont & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (cont & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// True when every byte belongs to a well-formed sequence; a sequence cut off
// by the end of the text (a truncated file) does not count against it.
bool isUtf8(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        uint32_t c = 0;
        const size_t length = utf8Sequence(s, n, i, c);
        if (length > 0) {
            i += length;
            continue;
        }
        // Only a lead byte whose continuation bytes run to the end may be cut off.
        const unsigned char b = s[i];
        const size_t need = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
        if (need == 0 || i + need <= n)
            return false;
        for (size_t k = i + 1; k < n; ++k)
            if ((s[k] & 0xC0) != 0x80)
                return false;
        return true;
    }
    return true;
}

// Windows-1252 for the bytes 0x80 to 0x9F; its five unassigned bytes keep their value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class Declared { None, Utf8, Cp1252, Bytes };

// The encoding named by a leading <?xml ... encoding="..."?> declaration.
Declared declaredEncoding(const unsigned char* s, size_t n) {
    std::string head(reinterpret_cast<const char*>(s), n < 256 ? n : 256);
    size_t at = head.find("<?xml");
    const size_t close = head.find("?>");
    if (at == std::string::npos || close == std::string::npos || close < at)
        return Declared::None;
    head = head.substr(at, close - at);
    at = head.find("encoding");
    if (at == std::string::npos)
        return Declared::None;
    at = head.find_first_of("\"'", at);
    if (at == std::string::npos)
        return Declared::None;
    const size_t end = head.find(head[at], at + 1);
    std::string name = head.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    for (char& ch : name)
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
    if (name == "utf-8" || name == "utf8")
        return Declared::Utf8;
    if (name == "windows-1252" || name == "cp1252")
        return Declared::Cp1252;
    return Declared::Bytes;
}

} // namespace

std::wstring decodeTextFile(const void* data, size_t byteCount) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (byteCount >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return utf16LeToWide(bytes, byteCount);
    const std::string_view all(reinterpret_cast<const char*>(bytes), byteCount);
    // The UTF-8 mark stays as U+FEFF, like the UTF-16 one.
    if (byteCount >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return utf8ToWide(all);
    switch (declaredEncoding(bytes, byteCount)) {
    case Declared::Utf8:
        return utf8ToWide(all);
    case Declared::Cp1252: {
        std::wstring out(bytes, bytes + byteCount);
        for (wchar_t& c : out)
            if (c >= 0x80 && c <= 0x9F)
                c = wchar_t(kCp1252High[c - 0x80]);
        return out;
    }
    case Declared::Bytes:
        return std::wstring(bytes, bytes + byteCount);
    case Declared::None:
        break;
    }
    // Our data is written in UTF-8; an 8-bit file of another code page is
    // practically never well-formed UTF-8 once it holds a letter above 0x7F.
    if (isUtf8(bytes, byteCount))
        return utf8ToWide(all);
    return std::wstring(bytes, bytes + byteCount);
}

std::wstring utf8ToWide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        uint32_t c = 0;
        const size_t length = utf8Sequence(s, n, i, c);
        if (length == 0) {
            out.push_back(L'\xFFFD');
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += length;
    }
    return out;
}

} // namespace crt
