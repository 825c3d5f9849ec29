#pragma once
// UTF-16 at the file edges. Inside the program text is std::wstring (one
// wchar_t per code point); files and archives hold UTF-16LE.

#include <cstddef>
#include <string>
#include <string_view>

namespace crt {

// Characters beyond U+FFFF become surrogate pairs; values that are no code
// point (beyond U+10FFFF) become U+FFFD. Lone surrogates pass unchanged, so
// any text read by utf16LeToWide is written back byte for byte.
void appendUtf16Le(std::string& out, std::wstring_view text);
std::string wideToUtf16Le(std::wstring_view text);
std::u16string wideToUtf16(std::wstring_view text);

// Pairs of surrogates are joined; a lone surrogate stays one character of its
// own value; an odd last byte is ignored.
std::wstring utf16LeToWide(const void* data, size_t byteCount);
std::wstring utf16ToWide(std::u16string_view text);

// The rule for text files: with the mark FF FE the bytes are UTF-16LE and the
// mark stays as the first character (U+FEFF). Otherwise the text is UTF-8 when
// it starts with the mark EF BB BF (kept as U+FEFF), when a leading
// <?xml ... encoding="utf-8"?> says so, or when it declares nothing and is
// well-formed UTF-8 throughout; a declared "windows-1252" maps its bytes by
// that code page; any other file has every byte become the character of the
// same code (0 to 255).
std::wstring decodeTextFile(const void* data, size_t byteCount);

// UTF-8 (authored data, host strings) to wide text; malformed sequences
// become U+FFFD, one per offending byte.
std::wstring utf8ToWide(std::string_view text);

} // namespace crt
