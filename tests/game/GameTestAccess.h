#pragma once
// Short ways to the singletons the game-object tests look at.

#include "gui/GUISystem.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "progress/Profil.h"

#include <string>

namespace gametest {

inline Ostrel::GUISystem& gui() {
    return *Ostrel::GUISystem::getInstance();
}

inline Ostrel::GUIMenuManagerN& menus() {
    return *Ostrel::GUIMenuManagerN::getInstance();
}

inline Solitaire::ProfilManager& profiles() {
    return *Solitaire::ProfilManager::instance();
}

// The name of the current menu, "<none>" without one.
inline std::wstring currentMenu() {
    Ostrel::GUIMenuN* m = menus().getCurrentMenu();
    return m ? m->getName() : L"<none>";
}

} // namespace gametest
