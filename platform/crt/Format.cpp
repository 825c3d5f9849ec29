/*
 * Expands printf-style directives in wide text with typed arguments. formatWide scans the text
 * once, collects each directive into a Spec and hands it with the next argument to render, which
 * picks the output by conversion letter and argument kind. Numbers go through cFormat and appendC
 * to snprintf; strings and characters go through appendPadded, which does its own cutting and
 * padding. A directive that cannot be served is copied unchanged from the text.
 */
#include "platform/crt/Format.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace crt {
namespace {

// A width or precision of -1 means not given, which differs from 0: "%.0f" shows 2.7 as "3", while
// "%f" gets the C default of six decimals.
struct Spec {
    std::string flags; // any of "-+ #0", each once
    int width = -1;
    int precision = -1;
    wchar_t conversion = 0;
};

bool hasFlag(const Spec& spec, char flag) {
    return spec.flags.find(flag) != std::string::npos;
}

void addFlag(Spec& spec, char flag) {
    if (!hasFlag(spec, flag))
        spec.flags.push_back(flag);
}

// Reads decimal digits, capped so no text can overflow the number.
int readNumber(std::wstring_view format, size_t& i) {
    int value = 0;
    while (i < format.size() && format[i] >= L'0' && format[i] <= L'9') {
        // Growth stops once the value passes the cap, at 10249 at most, but i still moves over the
        // remaining digits so that they are not taken for the conversion. Without any digit the
        // result is 0, so "%.f" means precision 0.
        if (value <= kMaxFieldWidth)
            value = value * 10 + (format[i] - L'0');
        ++i;
    }
    return value > kMaxFieldWidth ? kMaxFieldWidth : value;
}

// Limits a width or precision argument before it is narrowed to int. The range is symmetric, so
// the caller can negate a negative width without overflow.
int clampField(int64_t value) {
    if (value > kMaxFieldWidth)
        return kMaxFieldWidth;
    if (value < -kMaxFieldWidth)
        return -kMaxFieldWidth;
    return static_cast<int>(value);
}

bool isInteger(const FormatArg& arg) {
    return arg.kind() == FormatArg::Kind::Signed || arg.kind() == FormatArg::Kind::Unsigned;
}

int64_t toSigned(const FormatArg& arg) {
    switch (arg.kind()) {
    case FormatArg::Kind::Signed:
        return arg.asSigned();
    case FormatArg::Kind::Unsigned:
        return static_cast<int64_t>(arg.asUnsigned());
    case FormatArg::Kind::Floating: {
        const double d = arg.asFloating();
        if (std::isnan(d))
            return 0;
        // Casting a double outside the int64_t range is undefined, so values from 9.2e18 on, just
        // under 2^63, are pinned to the limit first.
        if (d >= 9.2e18)
            return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    default:
        return 0;
    }
}

// The unsigned reading of an argument: negative numbers wrap at the width of
// their own type (at least 32 bits), as the runtime shows -1 with %u or %x.
uint64_t toUnsigned(const FormatArg& arg) {
    if (arg.kind() == FormatArg::Kind::Unsigned)
        return arg.asUnsigned();
    const int64_t value = toSigned(arg);
    // A 16-bit -1 gives 4294967295, a 64-bit -1 gives 18446744073709551615.
    const int bits = arg.kind() == FormatArg::Kind::Signed && arg.bits() > 32 ? 64 : 32;
    const uint64_t pattern = static_cast<uint64_t>(value);
    return bits == 64 ? pattern : (pattern & 0xFFFFFFFFull);
}

double toDouble(const FormatArg& arg) {
    switch (arg.kind()) {
    case FormatArg::Kind::Signed:
        return static_cast<double>(arg.asSigned());
    case FormatArg::Kind::Unsigned:
        return static_cast<double>(arg.asUnsigned());
    case FormatArg::Kind::Floating:
        return arg.asFloating();
    default:
        return 0.0;
    }
}

// A C-library format built only from parsed, validated pieces, never from the text.
std::string cFormat(const Spec& spec, const char* lengthAndConversion) {
    std::string f(1, '%');
    f.append(spec.flags);
    if (spec.width >= 0)
        f.append(std::to_string(spec.width));
    if (spec.precision >= 0) {
        f.push_back('.');
        f.append(std::to_string(spec.precision));
    }
    f.append(lengthAndConversion);
    return f;
}

// T must be the type the format names, since snprintf reads the value by the format alone: long
// long for lld, unsigned long long for llu, llx, llX and llo, double for the floating letters.
template <typename T> void appendC(std::wstring& out, const std::string& format, T value) {
    // This call only measures; the second one writes, into a buffer with one extra char for the
    // terminator, which is not appended. A length of 0 can be a proper result: "%.0d" of 0 prints
    // nothing.
    const int length = std::snprintf(nullptr, 0, format.c_str(), value);
    if (length <= 0)
        return;
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
    out.append(buffer.begin(), buffer.begin() + length);
}

// Precision cuts the text before the padding is counted, so "%5.2s" of "abc" gives three blanks
// and "ab". The padding is blanks even with the flag 0.
void appendPadded(std::wstring& out, const Spec& spec, std::wstring_view text) {
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < text.size())
        text = text.substr(0, static_cast<size_t>(spec.precision));
    const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    const size_t pad = width > text.size() ? width - text.size() : 0;
    const bool left = hasFlag(spec, '-');
    if (!left)
        out.append(pad, L' ');
    out.append(text);
    if (left)
        out.append(pad, L' ');
}

// An argument that does not suit its directive, shown in its own plain form.
void appendPlain(std::wstring& out, const Spec& spec, const FormatArg& arg) {
    std::wstring text;
    switch (arg.kind()) {
    case FormatArg::Kind::Signed:
        text = std::to_wstring(arg.asSigned());
        break;
    case FormatArg::Kind::Unsigned:
        text = std::to_wstring(arg.asUnsigned());
        break;
    case FormatArg::Kind::Floating:
        appendC(text, "%g", arg.asFloating());
        break;
    case FormatArg::Kind::String:
        text = arg.asString();
        break;
    }
    Spec plain = spec;
    // appendPadded would take the precision as a cut: "%.2s" of the number 12345 must show all
    // five digits, not "12".
    plain.precision = -1;
    appendPadded(out, plain, text);
}

void render(std::wstring& out, const Spec& spec, const FormatArg& arg) {
    const bool isString = arg.kind() == FormatArg::Kind::String;
    switch (spec.conversion) {
    case L'd':
    case L'i':
        if (isString)
            return appendPlain(out, spec, arg);
        // toSigned would wrap a value above the int64_t maximum to a negative one, so 2^63 is
        // printed as unsigned, 9223372036854775808.
        if (arg.kind() == FormatArg::Kind::Unsigned &&
            arg.asUnsigned() > uint64_t(std::numeric_limits<int64_t>::max()))
            return appendC(out, cFormat(spec, "llu"), static_cast<unsigned long long>(arg.asUnsigned()));
        return appendC(out, cFormat(spec, "lld"), static_cast<long long>(toSigned(arg)));
    case L'u':
    case L'x':
    case L'X':
    case L'o': {
        if (isString)
            return appendPlain(out, spec, arg);
        const char* conversion = spec.conversion == L'u'   ? "llu"
                                 : spec.conversion == L'x' ? "llx"
                                 : spec.conversion == L'X' ? "llX"
                                                           : "llo";
        return appendC(out, cFormat(spec, conversion), static_cast<unsigned long long>(toUnsigned(arg)));
    }
    case L'e':
    case L'E':
    case L'f':
    case L'F':
    case L'g':
    case L'G':
    case L'a':
    case L'A': {
        if (isString)
            return appendPlain(out, spec, arg);
        const char conversion[2] = {static_cast<char>(spec.conversion), '\0'};
        return appendC(out, cFormat(spec, conversion), toDouble(arg));
    }
    case L'c':
    case L'C': {
        if (!isInteger(arg))
            return appendPlain(out, spec, arg);
        const uint64_t code = toUnsigned(arg);
        Spec character = spec;
        character.precision = -1;
        // Such a code adds no character, only the blanks of the width. Precision was dropped above
        // because a precision of 0 would cut a valid character away.
        if (code == 0 || code > 0x10FFFF)
            return appendPadded(out, character, L"");
        const wchar_t c = static_cast<wchar_t>(code);
        return appendPadded(out, character, std::wstring_view(&c, 1));
    }
    case L's':
    case L'S':
        if (!isString)
            return appendPlain(out, spec, arg);
        return appendPadded(out, spec, arg.asString());
    default:
        return;
    }
}

// Must accept the same letters as the cases of render. A letter known only here would use up an
// argument and print nothing; one known only to render would be copied as text.
bool isConversion(wchar_t c) {
    switch (c) {
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
    case L'o':
    case L'e':
    case L'E':
    case L'f':
    case L'F':
    case L'g':
    case L'G':
    case L'a':
    case L'A':
    case L'c':
    case L'C':
    case L's':
    case L'S':
        return true;
    default:
        return false;
    }
}

} // namespace

std::wstring formatWide(std::wstring_view format, std::span<const FormatArg> args) {
    std::wstring out;
    out.reserve(format.size() + 16);
    // May run past args.size(), because directives count their arguments even when these are
    // absent, so each access is preceded by a bounds check.
    size_t next = 0; // next argument
    const size_t n = format.size();
    size_t i = 0;
    while (i < n) {
        const wchar_t c = format[i];
        if (c != L'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        const size_t start = i++;
        // Only an immediate second percent sign is an escape; "%5%" ends in an unknown conversion
        // and is copied as written.
        if (i < n && format[i] == L'%') {
            out.push_back(L'%');
            ++i;
            continue;
        }
        Spec spec;
        bool usable = true; // false: the directive stands in the result as written
        // Leading zeros are taken as flags here, so "%05d" gives the flag 0 and width 5.
        while (i < n && (format[i] == L'-' || format[i] == L'+' || format[i] == L' ' || format[i] == L'#' ||
                         format[i] == L'0')) {
            addFlag(spec, static_cast<char>(format[i]));
            ++i;
        }
        if (i < n && format[i] == L'*') {
            ++i;
            if (next < args.size() && isInteger(args[next])) {
                int width = clampField(toSigned(args[next]));
                // A negative width argument means left alignment, as in C: "%*d" with -5 and 42
                // gives "42" and three blanks.
                if (width < 0) {
                    addFlag(spec, '-');
                    width = -width;
                }
                spec.width = width;
            } else {
                usable = false;
            }
            // The argument is used up even if it is unfit, so later directives keep their own:
            // "%*d %s" with "x", 7 and "y" gives "%*d y".
            ++next;
        } else if (i < n && format[i] >= L'0' && format[i] <= L'9') {
            spec.width = readNumber(format, i);
        }
        if (i < n && format[i] == L'.') {
            ++i;
            if (i < n && format[i] == L'*') {
                ++i;
                if (next < args.size() && isInteger(args[next])) {
                    const int precision = clampField(toSigned(args[next]));
                    // A negative precision argument counts as not given, as in C.
                    spec.precision = precision < 0 ? -1 : precision;
                } else {
                    usable = false;
                }
                ++next;
            } else {
                spec.precision = readNumber(format, i);
            }
        }
        // Length prefixes say nothing here: every argument knows its type.
        while (i < n) {
            const wchar_t l = format[i];
            if (l == L'h' || l == L'l' || l == L'L' || l == L'w' || l == L'j' || l == L'z' || l == L't' ||
                l == L'q') {
                ++i;
            } else if (l == L'I') {
                ++i;
                if (i + 1 < n && ((format[i] == L'6' && format[i + 1] == L'4') ||
                                  (format[i] == L'3' && format[i + 1] == L'2')))
                    i += 2;
            } else {
                break;
            }
        }
        if (i >= n) {
            out.append(format.substr(start)); // a directive cut off by the end of the text
            break;
        }
        spec.conversion = format[i++];
        if (!isConversion(spec.conversion) || !usable || next >= args.size()) {
            // Unknown (%n, %p, ...), or without a usable argument.
            out.append(format.substr(start, i - start));
            // A known conversion uses up its argument even when copied as text. An unknown one
            // does not, so after "%p" the next directive gets the argument that was due.
            if (isConversion(spec.conversion))
                ++next;
            continue;
        }
        render(out, spec, args[next++]);
    }
    return out;
}

} // namespace crt
