#pragma once
// The first item of a list of pointers whose getName() is the given name, or
// null: the look-up the menu and tutorial registries share.

#include <string>
#include <type_traits>

namespace Ostrel {

template <class List>
auto findByName(const List& items, const std::wstring& name) -> std::remove_cvref_t<decltype(*items.begin())> {
    for (auto* item : items)
        if (item->getName() == name)
            return item;
    return nullptr;
}

} // namespace Ostrel
