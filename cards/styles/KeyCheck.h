#pragma once
// Log lines for keys a loader does not know: a typo in a data file should be
// found by reading the log, not by wondering why a value keeps its default.

#include <initializer_list>
#include <string>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

// Logs each attribute of the node that is not in the list.
void warnUnknownAttributes(const Ostrel::XMLNode& node, std::initializer_list<const wchar_t*> known,
                           const std::wstring& where);
// Logs each child element of the node whose name is not in the list.
void warnUnknownChildren(const Ostrel::XMLNode& node, std::initializer_list<const wchar_t*> known,
                         const std::wstring& where);

} // namespace Solitaire
