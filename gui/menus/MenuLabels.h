#pragma once
// What the menus and the tutorial pages do with labels: a label window, or
// the label child of a button.

#include "core/FRect.h"

#include <string>

namespace Ostrel {

class GUILabel;
class GUIWindow;

// The window itself when it is a label, a button's label child, else null.
GUILabel* menuLabelOf(GUIWindow* window);

// The text the window shows as a label; empty when it is neither label nor button.
std::wstring menuWindowLabelText(GUIWindow* window);

// Whether the window is a label or a button with a label.
bool menuHasLabel(GUIWindow* window);

// Shows the text id's language text (useTextId) or the literal text, then
// measures it; false when the window has no label.
bool menuShowLabelText(GUIWindow* window, const std::wstring& textId, const std::wstring& text,
                       bool useTextId, FRECT& measured);

} // namespace Ostrel
