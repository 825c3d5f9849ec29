#pragma once
// What the rule model needs of the current style and card set, taken out of
// them: the table side hands the result to the rule engine whenever the style
// manager reports a change of style, card set or random factor.

#include "cards/rules/TableLook.h"

namespace Solitaire {

class Kartenset;
class Style;

// Either may be null; what is missing keeps the start values.
TableLook makeTableLook(const Style* style, const Kartenset* kartenset);

} // namespace Solitaire
