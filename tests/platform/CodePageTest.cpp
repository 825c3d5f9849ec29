/*
 * Pins the conversions between Windows-1252 bytes, wide strings and UTF-8 to exact strings. The
 * expected results rely on a 32-bit wchar_t, where a character outside the basic plane is one
 * element and so yields one replacement.
 */
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, EveryByteRoundTrips) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::wstring wide = win32::codePage1252ToWide(all);
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(win32::wideToCodePage1252(wide), all);
}

TEST(CodePage, MapsTheWindowsRangeAndReplacesTheRest) {
    EXPECT_EQ(win32::codePage1252ToWide("\x80\x9f\xe4\x81"), L"\u20ac\u0178\u00e4\u0081");
    // The literal is split because the hex escape would otherwise take the following e as another
    // digit.
    EXPECT_EQ(win32::wideToCodePage1252(L"Stra\u00dfe \u20ac \u2014"), "Stra\xdf"
                                                                       "e \x80 \x97");
    EXPECT_EQ(win32::wideToCodePage1252(L"a\u4e2db\U0001F600c"), "a b c");
    EXPECT_EQ(win32::wideToCodePage1252(L"x\u0100", '?'), "x?");
}

TEST(CodePage, Utf8ForHostStreams) {
    const std::wstring text = L"A\u00e4\u20ac\U0001F600";
    EXPECT_EQ(win32::wideToUtf8(text.data(), text.size()), "A\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80");
    // A lone surrogate and the first value past U+10FFFF each come out as U+FFFD, the bytes EF BF
    // BD.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
    EXPECT_EQ(win32::wideToUtf8(bad, 2), "\xef\xbf\xbd\xef\xbf\xbd");
}

} // namespace
