/*
 * Turns raw numbers into the text shown to the player, using a pair of separators chosen by
 * language. Whole and decimal numbers share one digit-grouping helper that works on unsigned
 * digits, so each caller puts the minus sign in front afterwards. Distances build on the decimal
 * formatting, while durations need no language style.
 */
#include "progress/Figures.h"

#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"

#include <cmath>
#include <cstdio>

namespace Solitaire {

// The comparison is exact, so a lower-case code gets the German style too.
NumberStyle numberStyleFor(const std::wstring& languageCode) {
    if (languageCode == L"EN")
        return NumberStyle{L',', L'.'};
    return NumberStyle{L'.', L','};
}

NumberStyle currentNumberStyle() {
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance();
    Ostrel::LanguageManager* languages = engine ? engine->getLanguageManager() : nullptr;
    return numberStyleFor(languages ? languages->getCurrentCode() : std::wstring());
}

namespace {

// Expects digits only. A separator goes in wherever the digits still to come are a multiple of
// three: 1234567 gets one with six left and one with three left. The test for i > 0 keeps 123 from
// starting with one.
std::wstring groupDigits(const std::wstring& digits, wchar_t separator) {
    std::wstring out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace

// The sign stays out of the grouping, which would count it as a digit and turn -123 into "-.123".
std::wstring groupedNumber(int64_t value, const NumberStyle& style) {
    // Unsigned, so that the smallest value has its magnitude too.
    const uint64_t magnitude = value < 0 ? 0u - uint64_t(value) : uint64_t(value);
    const std::wstring grouped = groupDigits(std::to_wstring(magnitude), style.groupSeparator);
    return value < 0 ? L"-" + grouped : grouped;
}

std::wstring decimalNumber(double value, int decimals, const NumberStyle& style) {
    if (!std::isfinite(value))
        value = 0.0;
    // Together with the limit below, this bounds the text to 16 digits, a point and 6 decimals,
    // well within the buffer.
    decimals = decimals < 0 ? 0 : (decimals > 6 ? 6 : decimals);
    char buffer[64];
    // Beyond this the figure is no longer worth reading digit by digit.
    const double limit = 1e15;
    const double shown = value > limit ? limit : (value < -limit ? -limit : value);
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(shown));
    const std::string text(buffer);
    const size_t point = text.find('.');
    // With no decimals there is no point in the text, and all of it is the whole part.
    const std::wstring whole(text.begin(), point == std::string::npos ? text.end() : text.begin() + long(point));
    std::wstring out = groupDigits(whole, style.groupSeparator);
    if (point != std::string::npos) {
        out += style.decimalSeparator;
        out.append(text.begin() + long(point) + 1, text.end());
    }
    // The sign depends on the digits as shown: -0.004 with two decimals gives 0,00 without a
    // minus, while -1234.5 gives -1.234,50. The separators of both styles are skipped in the
    // search for a nonzero digit.
    const bool negative = shown < 0.0 && out.find_first_not_of(L"0.,") != std::wstring::npos;
    return negative ? L"-" + out : out;
}

double pixelsToMetres(double pixels) {
    return pixels * 0.0254 / 96.0;
}

// Negative, zero and non-finite travel all show as 0,00 m.
std::wstring travelText(double pixels, const NumberStyle& style) {
    const double metres = pixelsToMetres(std::isfinite(pixels) && pixels > 0.0 ? pixels : 0.0);
    // Rounded as shown, so 999.999 m reads 1,00 km rather than 1000,00 m.
    if (std::round(metres * 100.0) / 100.0 < 1000.0)
        return decimalNumber(metres, 2, style) + L" m";
    return decimalNumber(metres / 1000.0, 2, style) + L" km";
}

std::wstring durationText(double seconds) {
    // Part seconds are cut off and not rounded, so 59.9 shows as 0:59. The cap below is tested on
    // the double, because converting one that is too large for the integer type is undefined.
    const double s = std::isfinite(seconds) && seconds > 0.0 ? std::floor(seconds) : 0.0;
    // About 114 years; a longer time is a broken record.
    const uint64_t t = s < 3.6e9 ? uint64_t(s) : uint64_t(3.6e9);
    wchar_t buffer[48];
    // 3599 seconds give 59:59 and 3725 give 1:02:05. Only the leading figure goes without a
    // padding zero.
    if (t >= 3600u)
        std::swprintf(buffer, 48, L"%llu:%02u:%02u", static_cast<unsigned long long>(t / 3600u),
                      unsigned((t / 60u) % 60u), unsigned(t % 60u));
    else
        std::swprintf(buffer, 48, L"%u:%02u", unsigned(t / 60u), unsigned(t % 60u));
    return buffer;
}

} // namespace Solitaire
