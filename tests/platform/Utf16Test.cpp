/*
 * Checks the conversions between UTF-16, UTF-8 and wide strings, where one wchar_t holds a whole
 * code point, and the rule that picks an encoding for a text file. Malformed input has to give a
 * defined result in each direction, either unchanged or as U+FFFD.
 */
#include "platform/crt/Utf16.h"

#include <gtest/gtest.h>

TEST(CrtUtf16, RoundTripsEveryKindOfCharacter) {
    const std::wstring text = L"A\u00e4\u20ac\uFEFF\U0001F0A1\U0010FFFF";
    const std::string bytes = crt::wideToUtf16Le(text);
    // The four characters up to U+FEFF take one unit each and the last two a surrogate pair, so 8
    // units or 16 bytes. U+1F0A1 less 0x10000 is 0xF0A1, which splits into 0xD83C and 0xDCA1. The
    // length is explicit because the text contains zero bytes.
    EXPECT_EQ(bytes, std::string("A\0\xE4\0\xAC\x20\xFF\xFE\x3C\xD8\xA1\xDC\xFF\xDB\xFF\xDF", 16));
    EXPECT_EQ(crt::utf16LeToWide(bytes.data(), bytes.size()), text);
    EXPECT_EQ(crt::wideToUtf16(text).size(), 8u); // code units, as a rule that counts them sees it
    EXPECT_EQ(crt::utf16ToWide(crt::wideToUtf16(text)), text);
}

TEST(CrtUtf16, MalformedInputStaysReadable) {
    // Lone surrogates pass both ways unchanged; an odd last byte is ignored.
    const std::string lone("\x00\xD8"
                           "A\x00"
                           "\x00\xDC"
                           "\x01",
                           7);
    // Seven bytes make three units; the seventh has no partner.
    const std::wstring decoded = crt::utf16LeToWide(lone.data(), lone.size());
    EXPECT_EQ(decoded, (std::wstring{wchar_t(0xD800), L'A', wchar_t(0xDC00)}));
    EXPECT_EQ(crt::wideToUtf16Le(decoded), lone.substr(0, 6));
    // 0x110000 is past the last code point and cannot be encoded, so U+FFFD takes its place.
    EXPECT_EQ(crt::wideToUtf16Le(std::wstring(1, wchar_t(0x110000))), std::string("\xFD\xFF", 2));
}

TEST(CrtUtf16, TextFileRule) {
    const std::string wide("\xFF\xFE"
                           "a\x00",
                           4);
    // The mark selects UTF-16 but stays in the text as its first character.
    EXPECT_EQ(crt::decodeTextFile(wide.data(), wide.size()), L"\uFEFFa");
    // The first two bytes would be valid UTF-8, but 0xFF never is, so all three are widened as
    // 8-bit text.
    const std::string narrow("\xC3\xA4\xFF", 3);
    EXPECT_EQ(crt::decodeTextFile(narrow.data(), narrow.size()), L"\u00C3\u00A4\u00FF");
    EXPECT_EQ(crt::decodeTextFile("", 0), L"");
    // Half a mark is no mark.
    EXPECT_EQ(crt::decodeTextFile("\xFF", 1), L"\u00FF");
}

// Files without the UTF-16 mark: our data is authored in UTF-8, older files
// may be 8-bit text, and a file may name its encoding in its declaration.
TEST(CrtUtf16, TextFileEncodings) {
    // Without a declaration, one invalid byte switches the whole file to 8-bit, except for a
    // sequence cut off at the end, which stays UTF-8 with U+FFFD for each leftover byte. A
    // declaration settles the encoding whatever the bytes look like.
    const struct {
        const char* what;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"plain ASCII", "<A B=\"1\"/>", L"<A B=\"1\"/>"},
        {"UTF-8 without a mark", "K\xC3\x96NIG", L"K\u00D6NIG"},
        {"UTF-8 beyond the BMP", "\xF0\x9F\x82\xA1", L"\U0001F0A1"},
        {"UTF-8 mark kept like the UTF-16 one", "\xEF\xBB\xBF" "a\xC3\xBC", L"\uFEFFa\u00FC"},
        {"8-bit text is widened byte by byte", "K\xD6NIG", L"K\u00D6NIG"},
        {"a stray byte makes the whole file 8-bit", "\xC3\xA4 \xE4 x", L"\u00C3\u00A4 \u00E4 x"},
        {"an overlong form is no UTF-8", "\xC0\xAF", L"\u00C0\u00AF"},
        {"a sequence cut off at the end", "\xC3\xA4\xE2\x82", L"\u00E4\uFFFD\uFFFD"},
        {"declared UTF-8 keeps what it can", "<?xml encoding=\"UTF-8\"?>\xC3\xA4\xFF",
         L"<?xml encoding=\"UTF-8\"?>\u00E4\uFFFD"},
        {"declared windows-1252", "<?xml version='1.0' encoding='windows-1252'?>\x80\x93\xD6",
         L"<?xml version='1.0' encoding='windows-1252'?>\u20AC\u201C\u00D6"},
        {"declared ISO-8859-1 is taken byte by byte", "<?xml encoding=\"ISO-8859-1\"?>\xC3\xA4",
         L"<?xml encoding=\"ISO-8859-1\"?>\u00C3\u00A4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(crt::decodeTextFile(c.bytes.data(), c.bytes.size()), c.text);
    }
}

// Unlike decodeTextFile, this never falls back to 8-bit text.
TEST(CrtUtf16, Utf8ToWide) {
    EXPECT_EQ(crt::utf8ToWide("Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x82\xAC \xF0\x9F\x82\xA1"),
              L"Gr\u00fc\u00dfe \u20ac \U0001F0A1");
    // Overlong forms, surrogates, stray and cut-off bytes: one U+FFFD each byte.
    EXPECT_EQ(crt::utf8ToWide("\xC0\xAF"), L"\uFFFD\uFFFD");
    // These bytes would spell the surrogate U+D800, which UTF-8 does not allow.
    EXPECT_EQ(crt::utf8ToWide("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(crt::utf8ToWide("a\x80"
                              "b"),
              L"a\uFFFDb");
    EXPECT_EQ(crt::utf8ToWide("\xE2\x82"), L"\uFFFD\uFFFD");
}
