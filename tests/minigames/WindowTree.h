#pragma once
// A window of a mini-game's tree found by the end of its name (the games'
// windows are named by their prefix, their kind's word and an ending).

#include "gui/GUIWindow.h"

#include <string>
#include <vector>

namespace minitest {

// The first window of the tree (depth first, the root included) whose name
// ends in the ending, or null.
inline Ostrel::GUIWindow* findEnding(Ostrel::GUIWindow* root, const std::wstring& ending) {
    std::vector<Ostrel::GUIWindow*> open{root};
    while (!open.empty()) {
        Ostrel::GUIWindow* w = open.back();
        open.pop_back();
        if (!w)
            continue;
        const std::wstring& name = w->getName();
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            return w;
        open.insert(open.end(), w->getChildren().begin(), w->getChildren().end());
    }
    return nullptr;
}

} // namespace minitest
