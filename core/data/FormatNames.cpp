/*
 * Translates between Direct3D format values and their names through one table searched in both
 * directions. formatFromName() strips an optional prefix, tries the table and falls back to
 * reading a number; formatName() adds the prefix to what it finds. Unlisted formats therefore can
 * be read as numbers but are not written back as such.
 */
#include "core/data/FormatNames.h"

#include <cwctype>
#include <iterator>

namespace Ostrel {

namespace {

struct FormatEntry {
    const wchar_t* name;
    D3DFORMAT format;
};

constexpr FormatEntry kFormats[] = {
    {L"UNKNOWN", D3DFMT_UNKNOWN},
    {L"R5G6B5", D3DFMT_R5G6B5},
    {L"A4R4G4B4", D3DFMT_A4R4G4B4},
    {L"A8R8G8B8", D3DFMT_A8R8G8B8},
    {L"X8R8G8B8", D3DFMT_X8R8G8B8},
    {L"A8", D3DFMT_A8},
    {L"L8", D3DFMT_L8},
    {L"A16B16G16R16", D3DFMT_A16B16G16R16},
    {L"A8L8", D3DFMT_A8L8},
    {L"DXT1", D3DFMT_DXT1},
    {L"DXT2", D3DFMT_DXT2},
    {L"DXT3", D3DFMT_DXT3},
    {L"DXT4", D3DFMT_DXT4},
    {L"DXT5", D3DFMT_DXT5},
    {L"D16_LOCKABLE", D3DFMT_D16_LOCKABLE},
    {L"D32", D3DFMT_D32},
    {L"D24S8", D3DFMT_D24S8},
    {L"D24X8", D3DFMT_D24X8},
    {L"D16", D3DFMT_D16},
    {L"D32F_LOCKABLE", D3DFMT_D32F_LOCKABLE},
    {L"L16", D3DFMT_L16},
    {L"R16F", D3DFMT_R16F},
    {L"A16B16G16R16F", D3DFMT_A16B16G16R16F},
    {L"R32F", D3DFMT_R32F},
    {L"A32B32G32R32F", D3DFMT_A32B32G32R32F},
    {L"INDEX16", D3DFMT_INDEX16},
    {L"INDEX32", D3DFMT_INDEX32},
    {L"A2R10G10B10", D3DFMT_A2R10G10B10},
    {L"X1R5G5B5", D3DFMT_X1R5G5B5},
    {L"A1R5G5B5", D3DFMT_A1R5G5B5},
};
// Stops the build when an entry is added or removed without updating the count.
static_assert(std::size(kFormats) == 30);

const std::wstring kPrefix = L"D3DFMT_";

// Leading blanks, an optional sign and the digits that follow; saturates at the
// 32-bit range like the C runtime's reader.
int32_t readDecimal(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Clamping after each digit keeps the product far inside 64 bits, however long the text
        // is. The limit is one above the largest positive result, because -2147483648 must still
        // be reachable; the final return cuts the positive case to 2147483647.
        value = value * 10 + (text[i] - L'0');
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return value > 2147483647LL ? 2147483647 : static_cast<int32_t>(value);
}

} // namespace

D3DFORMAT formatFromName(const std::wstring& name) {
    // A name shorter than the prefix compares unequal and is used whole.
    const bool prefixed = name.compare(0, kPrefix.size(), kPrefix) == 0;
    const std::wstring bare = prefixed ? name.substr(kPrefix.size()) : name;
    for (const FormatEntry& e : kFormats)
        if (bare == e.name)
            return e.format;
    // Reads the full name, not the stripped one: "21" gives 21, but "D3DFMT_21" starts with a
    // letter and gives 0, which is D3DFMT_UNKNOWN.
    return static_cast<D3DFORMAT>(static_cast<uint32_t>(readDecimal(name)));
}

std::wstring formatName(const D3DFORMAT& format) {
    for (const FormatEntry& e : kFormats)
        if (e.format == format)
            return kPrefix + e.name;
    return kPrefix + L"UNKNOWN";
}

} // namespace Ostrel
