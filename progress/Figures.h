#pragma once
// The figures the screens show a player: whole numbers in digit groups,
// pointer travel as a distance, playing time as minutes and seconds, each in
// the way of the language shown.

#include <cstdint>
#include <string>

namespace Solitaire {

struct NumberStyle {
    wchar_t groupSeparator = L'.';
    wchar_t decimalSeparator = L',';
};

// English groups with "," and writes "." before the decimals; German, the
// game's first language, and any other the other way round.
NumberStyle numberStyleFor(const std::wstring& languageCode);
// The style of the language the engine shows now (German without an engine).
NumberStyle currentNumberStyle();

// Digit groups of three: 1234567 gives 1.234.567 (German) or 1,234,567.
std::wstring groupedNumber(int64_t value, const NumberStyle& style);
// A number with a fixed count of decimals (at most 6), grouped before the separator.
std::wstring decimalNumber(double value, int decimals, const NumberStyle& style);

// The pointer counts its travel in screen pixels; a pixel of an ordinary
// desktop screen (96 per inch) is 0.2646 mm. Below a kilometre the distance
// shows in metres, above in kilometres, each with two decimals.
double pixelsToMetres(double pixels);
std::wstring travelText(double pixels, const NumberStyle& style);

// Whole seconds as "m:ss", from an hour on "h:mm:ss"; negative and unknown
// times show as 0:00.
std::wstring durationText(double seconds);

} // namespace Solitaire
