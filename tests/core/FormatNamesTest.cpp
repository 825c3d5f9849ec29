/*
 * Checks the two-way mapping between D3DFORMAT values and their text names. formatFromName takes a
 * listed name with or without the D3DFMT_ prefix, or a plain number, and falls back to
 * D3DFMT_UNKNOWN; formatName goes the other way and writes the prefix.
 */
#include "core/data/FormatNames.h"

#include <gtest/gtest.h>

using namespace Ostrel;

TEST(FormatNames, NamesWithAndWithoutPrefix) {
    EXPECT_EQ(formatFromName(L"DXT5"), D3DFMT_DXT5);
    EXPECT_EQ(formatFromName(L"D3DFMT_DXT5"), D3DFMT_DXT5);
    EXPECT_EQ(formatFromName(L"X8R8G8B8"), D3DFMT_X8R8G8B8);
    EXPECT_EQ(formatFromName(L"D3DFMT_D24S8"), D3DFMT_D24S8);
    EXPECT_EQ(formatFromName(L"UNKNOWN"), D3DFMT_UNKNOWN);
    EXPECT_EQ(formatFromName(L"D3DFMT_UNKNOWN"), D3DFMT_UNKNOWN);
    EXPECT_EQ(formatFromName(L"21"), D3DFMT_A8R8G8B8);
    EXPECT_EQ(formatFromName(L"x8r8g8b8"), D3DFMT_UNKNOWN); // names are exact
    EXPECT_EQ(formatFromName(L"no format"), D3DFMT_UNKNOWN);
    // The prefix goes with names only: 21 alone is read as a number, but D3DFMT_21 matches no
    // name.
    EXPECT_EQ(formatFromName(L"D3DFMT_21"), D3DFMT_UNKNOWN);
    EXPECT_EQ(formatFromName(L""), D3DFMT_UNKNOWN);
    EXPECT_EQ(formatFromName(L"64"), D3DFMT_V16U16); // any number, listed or not
}

TEST(FormatNames, EveryListedNameRoundTrips) {
    const wchar_t* names[] = {L"UNKNOWN", L"R5G6B5",  L"A4R4G4B4",      L"A8R8G8B8", L"X8R8G8B8",
                              L"A8",      L"L8",      L"A16B16G16R16",  L"A8L8",     L"DXT1",
                              L"DXT2",    L"DXT3",    L"DXT4",          L"DXT5",     L"D16_LOCKABLE",
                              L"D32",     L"D24S8",   L"D24X8",         L"D16",      L"D32F_LOCKABLE",
                              L"L16",     L"R16F",    L"A16B16G16R16F", L"R32F",     L"A32B32G32R32F",
                              L"INDEX16", L"INDEX32", L"A2R10G10B10",   L"X1R5G5B5", L"A1R5G5B5"};
    for (const wchar_t* n : names) {
        const D3DFORMAT f = formatFromName(n);
        // A name missing from the table would parse as D3DFMT_UNKNOWN and fail here, since only
        // UNKNOWN itself expects that text.
        EXPECT_EQ(formatName(f), std::wstring(L"D3DFMT_") + n);
        EXPECT_EQ(formatFromName(formatName(f)), f);
    }
    // A format outside the list cannot survive the trip through text: 64 parses to D3DFMT_V16U16,
    // which is written as D3DFMT_UNKNOWN.
    EXPECT_EQ(formatName(D3DFMT_V16U16), L"D3DFMT_UNKNOWN");
    EXPECT_EQ(formatName(D3DFMT_R8G8B8), L"D3DFMT_UNKNOWN");
    EXPECT_EQ(formatName(static_cast<D3DFORMAT>(12345)), L"D3DFMT_UNKNOWN");
}
