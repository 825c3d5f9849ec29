/*
 * Finds the label behind a window pointer by runtime type and reads, tests or sets its text
 * through that. The other three functions go through menuLabelOf(), so they accept null and
 * windows of other kinds without a check by the caller.
 */
#include "gui/menus/MenuLabels.h"

#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"

namespace Ostrel {

GUILabel* menuLabelOf(GUIWindow* window) {
    if (!window)
        return nullptr;
    if (auto* label = dynamic_cast<GUILabel*>(window))
        return label;
    if (auto* button = dynamic_cast<GUIButton*>(window))
        return button->getLabel();
    return nullptr;
}

std::wstring menuWindowLabelText(GUIWindow* window) {
    GUILabel* label = menuLabelOf(window);
    return label ? label->getText() : std::wstring();
}

bool menuHasLabel(GUIWindow* window) {
    return menuLabelOf(window) != nullptr;
}

bool menuShowLabelText(GUIWindow* window, const std::wstring& textId, const std::wstring& text,
                       bool useTextId, FRECT& measured) {
    // Cleared before the label test, so a false return still hands back a zero rectangle and not
    // the caller's old values.
    measured = FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    GUILabel* label = menuLabelOf(window);
    if (!label)
        return false;
    if (useTextId)
        label->setTextId(textId);
    else
        label->setText(text);
    RECT r{0, 0, 0, 0};
    label->calcTextRect(r);
    measured = FRECT(float(r.left), float(r.top), float(r.right), float(r.bottom));
    return true;
}

} // namespace Ostrel
