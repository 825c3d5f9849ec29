#pragma once
// The suit and value keywords of a card as the profile file stores carried
// wildcards and jokers: "KREUZ" 0, "KARO" 1, "PIK" 2, "HERZ" 3; "ASS" 0,
// "2" to "10" 1 to 9 (also "ZWEI" to "ZEHN" when reading), "BUBE" 10,
// "DAME" 11, "KÖNIG" 12. Unknown keywords read as -1.

#include <cstdint>
#include <string>

namespace Solitaire {

std::wstring suitToText(int32_t suit);
int32_t suitFromText(const std::wstring& text);
std::wstring valueToText(int32_t value);
int32_t valueFromText(const std::wstring& text);

} // namespace Solitaire
