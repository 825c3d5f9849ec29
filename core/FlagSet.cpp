/*
 * Builds a flag set from two child lists of an XML node; clearing runs last, so a flag named in
 * both ends up cleared.
 */
#include "core/FlagSet.h"

#include "core/data/XMLNode.h"

namespace Ostrel {

FlagSet::FlagSet(XMLNode& node) {
    if (const XMLNode* set = node.findChild(L"SET")) {
        for (const XMLProperty* item : set->getProperties())
            setFlag(item->asInt(), true);
    }
    if (const XMLNode* unset = node.findChild(L"UNSET")) {
        for (const XMLProperty* item : unset->getProperties())
            setFlag(item->asInt(), false);
    }
}

} // namespace Ostrel
