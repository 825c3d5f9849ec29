#pragma once
// The control classes the window factory builds by TYPE.

#include "gui/GUISystem.h"

#include <map>
#include <string>

namespace Ostrel {

// Adds "LABEL", "BUTTON", "CHECKBOX_BUTTON", "CHECKBOX", "FRAME", "PROGRESSBAR",
// "SCROLL_PANEL", "SLIDER" and "TOOLTIP".
void addControlFactories(std::map<std::wstring, GUISystem::WindowFactory>& table);

} // namespace Ostrel
