/*
 * Turns card numbers into keywords and back by table position, so the order of the entries fixes
 * what stored keywords mean and must not change.
 */
#include "progress/CardKeywords.h"

namespace Solitaire {

namespace {
const wchar_t* const kSuits[] = {L"KREUZ", L"KARO", L"PIK", L"HERZ"};
const wchar_t* const kValues[] = {L"ASS", L"2", L"3", L"4", L"5", L"6", L"7",
                                  L"8", L"9", L"10", L"BUBE", L"DAME", L"K\u00D6NIG"};
const wchar_t* const kValueWords[] = {nullptr, L"ZWEI", L"DREI", L"VIER", L"FUENF", L"SECHS", L"SIEBEN",
                                      L"ACHT", L"NEUN", L"ZEHN"};
} // namespace

std::wstring suitToText(int32_t suit) {
    return suit >= 0 && suit < 4 ? kSuits[suit] : L"";
}

int32_t suitFromText(const std::wstring& text) {
    for (int32_t i = 0; i < 4; ++i)
        if (text == kSuits[i])
            return i;
    return -1;
}

std::wstring valueToText(int32_t value) {
    return value >= 0 && value < 13 ? kValues[value] : L"";
}

int32_t valueFromText(const std::wstring& text) {
    for (int32_t i = 0; i < 13; ++i)
        if (text == kValues[i])
            return i;
    // Starts at 1 because entry 0 is null and must not be compared with a string. Both spellings
    // of five give 4, which valueToText writes as "5".
    for (int32_t i = 1; i < 10; ++i)
        if (text == kValueWords[i] || (i == 4 && text == L"F\u00DCNF"))
            return i;
    return -1;
}

} // namespace Solitaire
