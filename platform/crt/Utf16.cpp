#include "platform/crt/Utf16.h"

#include <cstdint>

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

std::wstring decodeTextFile(const void* data, size_t byteCount) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (byteCount >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return utf16LeToWide(bytes, byteCount);
    return std::wstring(bytes, bytes + byteCount);
}

std::wstring utf8ToWide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const uint32_t b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        int length = 0;
        uint32_t c = 0, minimum = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, c = b & 0x1F, minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, c = b & 0x0F, minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, c = b & 0x07, minimum = 0x10000;
        }
        bool ok = length > 0 && i + static_cast<size_t>(length) <= n;
        for (int k = 1; ok && k < length; ++k) {
            const uint32_t cont = s[i + static_cast<size_t>(k)];
            if ((cont & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (cont & 0x3F);
        }
        if (ok && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out.push_back(L'\xFFFD');
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += static_cast<size_t>(length);
    }
    return out;
}

} // namespace crt
