/*
 * Pins down the text a printf-style wide formatter produces, first for well-formed input and then
 * for input that breaks the contract. The variadic `format` takes arguments directly, while
 * `formatWide` takes a span of `FormatArg`, which lets tables and random rounds choose the
 * argument count at run time. Since the arguments carry their own types, a mismatch with the
 * directive has a defined result instead of undefined behaviour. Exact strings are compared where
 * the result is known, and only an upper length bound where it is not.
 */
#include "platform/crt/Format.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using crt::format;
using crt::FormatArg;
using crt::formatWide;

TEST(CrtFormat, DirectivesAsTheWideRuntimeWritesThem) {
    EXPECT_EQ(format(L"%d Karten, %s!", 52, L"Glück"), L"52 Karten, Glück!");
    EXPECT_EQ(format(L"%i|%5d|%-5d|%05d|%+d|% d", -7, 42, 42, 42, 42, 42), L"-7|   42|42   |00042|+42| 42");
    EXPECT_EQ(format(L"%u %x %X %#x %o", 4000000000u, 255, 255, 255, 8), L"4000000000 ff FF 0xff 10");
    // `%g` keeps six significant digits, so 100000 prints in full while 1234567 needs seven and
    // switches to 1.23457e+06.
    EXPECT_EQ(format(L"%f %.2f %8.3f %g %g %e", 1.5, 2.345f, 3.14159, 100000.0, 1234567.0, 12.5),
              L"1.500000 2.35    3.142 100000 1.23457e+06 1.250000e+01");
    EXPECT_EQ(format(L"%s|%10s|%-10s|%.3s", L"abc", L"abc", L"abc", L"abcdef"),
              L"abc|       abc|abc       |abc");
    EXPECT_EQ(format(L"%c%c", L'Ä', 66), L"ÄB");
    EXPECT_EQ(format(L"100%% %ls %hs %ld %I64d %lld", L"w", L"n", 5, int64_t(1) << 40, -3),
              L"100% w n 5 1099511627776 -3");
    // A star takes its number from the argument list before the value itself: 4 is the width for
    // the first 7, 3 the width for the second, and 2 the precision for 1.0.
    EXPECT_EQ(format(L"%*d|%-*d|%.*f", 4, 7, 3, 7, 2, 1.0), L"   7|7  |1.00");
    EXPECT_EQ(format(L"no directives"), L"no directives");
}

TEST(CrtFormat, NegativeNumbersWrapForUnsignedDirectives) {
    // The width of the argument decides where it wraps: an int -1 becomes 32 one-bits, an
    // `int64_t` -1 becomes 64.
    EXPECT_EQ(format(L"%u %x", -1, -1), L"4294967295 ffffffff");
    EXPECT_EQ(format(L"%x", int64_t(-1)), L"ffffffffffffffff");
    // The signed directive keeps the value of an unsigned argument; reading it as a 32-bit int
    // would print -1.
    EXPECT_EQ(format(L"%d", uint32_t(4294967295u)), L"4294967295");
}

TEST(CrtFormat, MismatchedOrMissingArgumentsNeverCrash) {
    struct Case {
        const wchar_t* format;
        std::vector<FormatArg> args;
        const wchar_t* expected;
    };
    // A null `expected` marks rows where only the length is checked. In the `{L"w", 5}` row the
    // star meets text where it needs a number, so the whole directive stays as written.
    const Case cases[] = {
        // Too few arguments: the directive stands as written.
        {L"%d and %d", {1}, L"1 and %d"},
        {L"%s %s %s", {}, L"%s %s %s"},
        {L"%*d", {}, L"%*d"},
        // Numbers convert between number directives.
        {L"%d", {3.9}, L"3"},
        {L"%.1f", {2}, L"2.0"},
        {L"%x", {255.0}, L"ff"},
        // Anything else shows the argument plainly.
        {L"%s", {42}, L"42"},
        {L"%s", {2.5}, L"2.5"},
        {L"%5s", {-1}, L"   -1"},
        {L"%d", {L"text"}, L"text"},
        {L"%f", {L"text"}, L"text"},
        {L"%c", {L"text"}, L"text"},
        {L"%*d", {L"w", 5}, L"%*d"},
        // Unknown directives take no argument and stand as written.
        {L"%n%d", {7}, L"%n7"},
        {L"%p %q %d", {7}, L"%p %q 7"},
        {L"%", {1}, L"%"},
        {L"50%", {}, L"50%"},
        {L"%-", {1}, L"%-"},
        {L"%l", {1}, L"%l"},
        // Huge widths and precisions are capped.
        {L"%99999999999999999999d", {1}, nullptr},
        {L"%.99999999999f", {1.0}, nullptr},
        {L"%*s", {2000000000, L"x"}, nullptr},
        {L"%.*s", {-5, L"abc"}, L"abc"},
        {L"%f", {1e308}, nullptr},
    };
    for (const Case& c : cases) {
        const std::wstring result =
            formatWide(c.format, std::span<const FormatArg>(c.args.data(), c.args.size()));
        // 1e308 under `%f` has 309 digits before the point, which the extra 400 characters leave
        // room for.
        if (c.expected)
            EXPECT_EQ(result, c.expected) << std::string(c.format, c.format + wcslen(c.format));
        else
            EXPECT_LE(result.size(), size_t(2 * crt::kMaxFieldWidth + 400));
    }
    // A null wide string is shown, not dereferenced.
    EXPECT_EQ(format(L"%s", static_cast<const wchar_t*>(nullptr)), L"(null)");
    // Extra arguments are ignored.
    EXPECT_EQ(format(L"%d", 1, 2, 3), L"1");
}

TEST(CrtFormat, RandomFormatsAndArgumentsAreHarmless) {
    std::mt19937 rng(3);
    const std::wstring alphabet = L"%%%%dsxcfgnpI64l.*-+ #0123456789Zz";
    const std::vector<FormatArg> args = {1, -2, 3.5, L"str", uint64_t(-1), 'c', 0.0f, L""};
    // The fixed seed makes a failing round repeatable.
    for (int round = 0; round < 20000; ++round) {
        std::wstring text;
        const int length = static_cast<int>(rng() % 20);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[rng() % alphabet.size()]);
        // The count runs from 0 to all eight arguments, so many rounds have fewer arguments than
        // directives.
        const size_t count = rng() % (args.size() + 1);
        const std::wstring result = formatWide(text, std::span<const FormatArg>(args.data(), count));
        // The text has at most 19 characters, so allowing 20 fields of capped width plus 400
        // covers the worst case.
        ASSERT_LE(result.size(), size_t(20 * (crt::kMaxFieldWidth + 400)));
    }
}
