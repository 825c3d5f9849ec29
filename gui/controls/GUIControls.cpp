/*
 * Fills the window factory's table so that a TYPE string picks which control class gets built from
 * an XML node.
 */
#include "gui/controls/GUIControls.h"

#include "gui/controls/GUIButton.h"
#include "gui/controls/GUIFrame.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/controls/GUISlider.h"
#include "gui/controls/GUITooltip.h"

namespace Ostrel {

namespace {

// Turns one class into one table entry. Control needs a constructor taking an XMLNode&, and the
// caller gets a raw pointer to a new object.
template <class Control>
GUISystem::WindowFactory make() {
    return [](XMLNode& node) -> GUIWindow* { return new Control(node); };
}

} // namespace

void addControlFactories(std::map<std::wstring, GUISystem::WindowFactory>& table) {
    table[L"LABEL"] = make<GUILabel>();
    table[L"FRAME"] = make<GUIFrame>();
    table[L"BUTTON"] = make<GUIButton>();
    table[L"CHECKBOX_BUTTON"] = make<GUICheckboxButton>();
    table[L"CHECKBOX"] = make<GUICheckbox>();
    table[L"PROGRESSBAR"] = make<GUIProgressBar>();
    table[L"SLIDER"] = make<GUISlider>();
    table[L"TOOLTIP"] = make<GUITooltip>();
    table[L"SCROLL_PANEL"] = make<GUIScrollPanel>();
}

} // namespace Ostrel
