#pragma once
// The tooltip texts of cards and piles: what kind of pile it is, how many
// cards it holds and may still take, which card it is, whether it can be
// picked up and which cards may be put on it. Every piece is a language text.

#include <cstdint>
#include <string>

namespace Ostrel {
class LanguageManager;
}

namespace Solitaire {

// The text id of a pile type; empty for an unknown type.
std::wstring pileTypeTextId(int32_t pileType);
// The language text of a colour or value rule code; empty for a code without text
// or without a language.
std::wstring colourRuleText(Ostrel::LanguageManager* language, int32_t colour);
std::wstring valueRuleText(Ostrel::LanguageManager* language, int32_t value);

} // namespace Solitaire
