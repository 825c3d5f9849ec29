/*
 * Compares the names in an XML node with a caller's list and logs a warning for each one missing
 * from it; nothing is changed or rejected, so loading simply goes on.
 */
#include "cards/styles/KeyCheck.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"

#include <cwchar>

namespace Solitaire {

namespace {

// The match is exact and case-sensitive: "name" is not found in a list that holds "NAME". With an
// empty list every name counts as unknown.
bool listed(const std::wstring& name, std::initializer_list<const wchar_t*> known) {
    for (const wchar_t* k : known)
        if (name == k)
            return true;
    return false;
}

} // namespace

void warnUnknownAttributes(const Ostrel::XMLNode& node, std::initializer_list<const wchar_t*> known,
                           const std::wstring& where) {
    for (const Ostrel::XMLAttribute* a : node.getAttributes())
        if (!listed(a->getName(), known))
            Ostrel::logWarning(where + L": unknown key \"" + a->getName() + L"\" ignored");
}

void warnUnknownChildren(const Ostrel::XMLNode& node, std::initializer_list<const wchar_t*> known,
                         const std::wstring& where) {
    for (const Ostrel::XMLNode* c : node.getChildren())
        if (!listed(c->getName(), known))
            Ostrel::logWarning(where + L": unknown element \"" + c->getName() + L"\" ignored");
}

} // namespace Solitaire
