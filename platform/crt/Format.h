#pragma once
// The one formatter for texts that come from data (language texts, GUI
// captions, ...). It understands the printf directives of the Microsoft wide
// runtime: %d %i %u %x %X %o %c %e %E %f %g %G %s %S %%, the flags - + blank #
// 0, width and precision (also as *), and length prefixes (h l ll L I I32 I64
// w), which are accepted and ignored because every argument carries its type.
// %s takes a wide string, as on that runtime.
//
// The format is never handed to the C library. Each argument's type is
// checked against its directive, and nothing a text says can crash:
// - numbers convert between integer and floating directives;
// - any other mismatch (a number for %s, a string for %d) shows the argument
//   in its plain form;
// - a directive without an argument, and an unknown one (%n, %p, ...), stand
//   in the result as written;
// - widths and precisions are capped at kMaxFieldWidth.
// Extra arguments are ignored.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace crt {

constexpr int kMaxFieldWidth = 1024;

// One typed argument. A string argument is referred to, not copied: make
// FormatArgs only for the call that formats them.
class FormatArg {
public:
    enum class Kind { Signed, Unsigned, Floating, String };

    template <std::integral T> FormatArg(T value) : m_bits(static_cast<int>(sizeof(T) * 8)) {
        if constexpr (std::is_signed_v<T>) {
            m_kind = Kind::Signed;
            m_signed = static_cast<int64_t>(value);
        } else {
            m_kind = Kind::Unsigned;
            m_unsigned = static_cast<uint64_t>(value);
        }
    }
    template <std::floating_point T>
    FormatArg(T value) : m_kind(Kind::Floating), m_floating(static_cast<double>(value)) {}
    FormatArg(const std::wstring& value) : m_kind(Kind::String), m_string(value) {}
    FormatArg(std::wstring_view value) : m_kind(Kind::String), m_string(value) {}
    FormatArg(const wchar_t* value) : m_kind(Kind::String), m_string(value ? value : L"(null)") {}
    FormatArg(wchar_t* value) : FormatArg(static_cast<const wchar_t*>(value)) {}
    // Narrow strings and other pointers are refused at compile time rather
    // than silently turned into a bool.
    FormatArg(const char*) = delete;
    template <typename T> FormatArg(const T*) = delete;

    Kind kind() const { return m_kind; }
    int bits() const { return m_bits; }
    int64_t asSigned() const { return m_signed; }
    uint64_t asUnsigned() const { return m_unsigned; }
    double asFloating() const { return m_floating; }
    std::wstring_view asString() const { return m_string; }

private:
    Kind m_kind;
    int m_bits = 64;
    union {
        int64_t m_signed;
        uint64_t m_unsigned;
        double m_floating = 0.0;
    };
    std::wstring_view m_string;
};

std::wstring formatWide(std::wstring_view format, std::span<const FormatArg> args);

inline std::wstring formatWide(std::wstring_view format, std::initializer_list<FormatArg> args) {
    return formatWide(format, std::span<const FormatArg>(args.begin(), args.size()));
}

template <typename... Args> std::wstring format(std::wstring_view fmt, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return formatWide(fmt, std::span<const FormatArg>(list, sizeof...(Args)));
}

} // namespace crt
