/*
 * Turns a property's text into numbers and back, and cuts it into a list of smaller properties.
 * The integer reads share parseInteger and differ in how they treat range: asInt clamps, the
 * others reinterpret 32 unsigned bits as signed. asDouble gathers the numeric prefix for
 * std::from_chars, and asFloat builds on it. The setters replace m_value with formatted text. A
 * split list owns its items and, when destroyed, joins them again and sets the result on its
 * source.
 */
#include "core/data/XMLNode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Ostrel {
namespace {

bool isSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

int digitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'z')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + 10;
    // Larger than any base in use (at most 36), so a character that is no digit ends the loop in
    // parseInteger just as a digit too big for the base does.
    return 99;
}

struct ParsedInteger {
    bool negative = false;
    bool overflow = false; // beyond `limit`
    uint64_t magnitude = 0;
};

// The shared front end of every integer read: white space, sign, an optional
// 0x for base 16, then digits of the base; the magnitude stops growing at
// `limit` so no text can overflow it.
ParsedInteger parseInteger(const std::wstring& text, int base, uint64_t limit) {
    ParsedInteger result;
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        result.negative = text[i] == L'-';
        ++i;
    }
    // The prefix is skipped only when a hex digit follows: "0x1F" reads 1F, while "0xg" reads the
    // 0 and stops at the x.
    if (base == 16 && i + 1 < text.size() && text[i] == L'0' &&
        (text[i + 1] == L'x' || text[i + 1] == L'X') && i + 2 < text.size() && digitValue(text[i + 2]) < 16)
        i += 2;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d >= base)
            break;
        // The magnitude is at most `limit` before each step, so with the 32-bit limits used here
        // one more multiplication by up to 36 still fits in 64 bits. Further digits are passed
        // over once the flag is set.
        if (!result.overflow) {
            result.magnitude = result.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            if (result.magnitude > limit)
                result.overflow = true;
        }
    }
    return result;
}

// Reads modulo 2^32: "-1" has magnitude 1 and becomes 0xFFFFFFFF, returned as -1; "3000000000"
// comes back as -1294967296. A base outside 2 to 36 gives 0, as does text without digits.
int32_t unsignedRead(const std::wstring& text, int base) {
    if (base < 2 || base > 36)
        return 0;
    const ParsedInteger p = parseInteger(text, base, 0xFFFFFFFFull);
    if (p.overflow)
        return -1; // all 32 bits set, whatever the sign
    uint32_t v = static_cast<uint32_t>(p.magnitude);
    if (p.negative)
        v = 0u - v;
    return static_cast<int32_t>(v);
}

std::wstring widen(const char* text, size_t length) {
    return std::wstring(text, text + length);
}

// Six significant digits, whatever the locale, so larger detail is lost: 1234567 is stored as
// 1.23457e+06 and does not read back exactly.
std::wstring formatGeneral(double value) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return widen(buffer, static_cast<size_t>(r.ptr - buffer));
}

} // namespace

// Only a number counts: "2" and "-1" are true, while the word "true" has no digits, reads as 0 and
// is false.
bool XMLProperty::asBool() const {
    return asInt() != 0;
}

int32_t XMLProperty::asInt() const {
    // The limit is one above the largest int32_t so that "-2147483648" is read without overflow.
    // The positive 2147483648 also passes the parser and is clamped by the second test below. The
    // negation runs in 64 bits because that magnitude has no positive int32_t.
    const ParsedInteger p = parseInteger(m_value, 10, 0x80000000ull);
    if (p.negative)
        return p.overflow ? std::numeric_limits<int32_t>::min()
                          : static_cast<int32_t>(-static_cast<int64_t>(p.magnitude));
    if (p.overflow || p.magnitude > 0x7FFFFFFFull)
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(p.magnitude);
}

// Unlike asInt this does not clamp at the signed range: "3000000000" gives -1294967296 here and
// 2147483647 there.
int32_t XMLProperty::asLong() const {
    return unsignedRead(m_value, 10);
}
int32_t XMLProperty::asHex() const {
    return unsignedRead(m_value, 16);
}
int32_t XMLProperty::asLongBase(int32_t base) const {
    return unsignedRead(m_value, base);
}

double XMLProperty::asDouble() const {
    // The longest prefix of the form: sign, digits, optional point and
    // fraction, optional exponent. A point is the only decimal separator,
    // whatever the process locale says.
    size_t i = 0;
    const size_t n = m_value.size();
    while (i < n && isSpace(m_value[i]))
        ++i;
    std::string number;
    // The sign is kept apart and applied at the end, because std::from_chars accepts no leading
    // plus.
    bool negative = false;
    if (i < n && (m_value[i] == L'+' || m_value[i] == L'-')) {
        negative = m_value[i] == L'-';
        ++i;
    }
    size_t digits = 0;
    while (i < n && m_value[i] >= L'0' && m_value[i] <= L'9') {
        number.push_back(static_cast<char>(m_value[i++]));
        ++digits;
    }
    if (i < n && m_value[i] == L'.') {
        number.push_back('.');
        ++i;
        while (i < n && m_value[i] >= L'0' && m_value[i] <= L'9') {
            number.push_back(static_cast<char>(m_value[i++]));
            ++digits;
        }
    }
    // One digit on either side of the point is enough, so ".5" and "5." are numbers, but "." or
    // "-" alone gives 0.
    if (digits == 0)
        return 0.0;
    if (i < n && (m_value[i] == L'e' || m_value[i] == L'E')) {
        // The exponent is collected on the side and joined only if it has digits; "3e+" therefore
        // reads as 3.
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (m_value[j] == L'+' || m_value[j] == L'-'))
            exponent.push_back(static_cast<char>(m_value[j++]));
        size_t expDigits = 0;
        while (j < n && m_value[j] >= L'0' && m_value[j] <= L'9') {
            exponent.push_back(static_cast<char>(m_value[j++]));
            ++expDigits;
        }
        if (expDigits > 0)
            number += exponent;
    }
    double value = 0.0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow by the size of the number.
        const size_t e = number.find('e');
        const bool tinyExponent = e != std::string::npos && number[e + 1] == '-';
        value = tinyExponent ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

// The range is tested first because converting a double beyond the range of float is undefined
// behaviour.
float XMLProperty::asFloat() const {
    const double d = asDouble();
    if (d > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (d < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

void XMLProperty::setBool(bool value) {
    m_value = value ? L"1" : L"0";
}
void XMLProperty::setInt(int32_t value) {
    m_value = std::to_wstring(value);
}
void XMLProperty::setUnsigned(uint32_t value) {
    m_value = std::to_wstring(value);
}
void XMLProperty::setFloat(float value) {
    m_value = formatGeneral(static_cast<double>(value));
}
void XMLProperty::setDouble(double value) {
    m_value = formatGeneral(value);
}

// Lower-case digits without prefix or padding, so 255 becomes "ff"; asHex reads it back to the
// same 32 bits.
void XMLProperty::setHex(uint32_t value) {
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    m_value = widen(buffer, static_cast<size_t>(r.ptr - buffer));
}

// Writes `digits` significant digits, drops trailing zeros and keeps a point in every finite
// result: 12.5 with 6 digits is formatted as 12.5000 and stored as "12.5". The clamp to 300 keeps
// the text within the buffer and the power of ten below finite.
void XMLProperty::setFloatDigits(float value, int32_t digits) {
    const double v = static_cast<double>(value);
    if (digits < 1)
        digits = 1;
    if (digits > 300)
        digits = 300;
    // Zero lies below 0.1 and would otherwise take the exponent form.
    if (v == 0.0) {
        m_value = L"0.";
        return;
    }
    char buffer[512];
    std::to_chars_result r{};
    const double magnitude = std::fabs(v);
    const bool exponent = !std::isfinite(v) || magnitude < 0.1 || magnitude >= std::pow(10.0, digits);
    if (exponent) {
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, digits - 1);
    } else {
        // The zero before the point of a value below 1 is no significant digit.
        const int integerDigits =
            magnitude < 1.0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
        // The integer part uses up significant digits first: 12.5 with 6 digits has 2 of them,
        // which leaves 4 for the fraction.
        const int fraction = digits > integerDigits ? digits - integerDigits : 0;
        r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, fraction);
    }
    std::string text(buffer, r.ptr);
    if (!std::isfinite(v)) {
        m_value = widen(text.data(), text.size());
        return;
    }
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const std::string tail = e == std::string::npos ? std::string() : text.substr(e);
    // The point must be there before zeros are stripped: 100 with 3 digits is formatted without
    // one, and the loop would cut it down to 1. With the point it stays "100.".
    if (mantissa.find('.') == std::string::npos)
        mantissa.push_back('.');
    while (mantissa.back() == '0')
        mantissa.pop_back();
    text = mantissa + tail;
    m_value = widen(text.data(), text.size());
}

XMLSplitList XMLProperty::split(const std::wstring& separator) {
    return XMLSplitList(*this, separator);
}

// Only the first character of the separator counts. Empty pieces are dropped, so "a,,b" gives two
// items and is joined again as "a,b".
XMLSplitList::XMLSplitList(XMLProperty& source, const std::wstring& separator)
    : m_separator(separator.empty() ? L'\0' : separator[0]), m_source(source) {
    const std::wstring& text = source.getValue();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(m_separator, start);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > start)
            m_items.push_back(new XMLProperty(text.substr(start, end - start)));
        // When the last piece reached the end of the text, this moves past its size and ends the
        // loop.
        start = end + 1;
    }
}

// Joining comes first because it reads the items that are then deleted.
XMLSplitList::~XMLSplitList() {
    join();
    for (XMLProperty* item : m_items)
        delete item;
}

XMLProperty* XMLSplitList::get(const uint32_t& index) const {
    return index < m_items.size() ? m_items[index] : nullptr;
}

// The list takes ownership and deletes the item with the rest, so it must come from new and be in
// the list only once. An index at or past the end appends.
void XMLSplitList::insert(XMLProperty* item, uint32_t index) {
    if (!item)
        return;
    if (index < m_items.size())
        m_items.insert(m_items.begin() + index, item);
    else
        m_items.push_back(item);
}

// Replaces the whole source text, with an empty one if there are no items. The destructor calls it
// too, so a value set directly on the source meanwhile is overwritten.
void XMLSplitList::join() {
    std::wstring joined;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            joined.push_back(m_separator);
        joined += m_items[i]->getValue();
    }
    m_source.setValue(joined);
}

} // namespace Ostrel
