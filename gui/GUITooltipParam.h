#pragma once
// A tooltip's text source: a literal text or a text id of the language
// table, an id the tooltip window selects by, its own delay and an enabled
// flag. Reference counted; control windows share their tooltips with their
// inner windows.

#include "core/NamedObject.h"
#include "core/Sigslot.h"

#include <cstdint>
#include <string>

namespace Ostrel {

class GUIWindow;
class XMLNode;

class GUITooltipParam : public NamedObject {
public:
    // Owner, parameter, text: a slot may change the text.
    sigslot::signal3<GUIWindow&, GUITooltipParam&, std::wstring&> sigTextRequest;

    uint32_t m_tooltipId = 0;
    std::wstring m_textId;
    std::wstring m_text;
    double m_timer = -1.0; // seconds; negative: the tooltip window's own delay
    GUIWindow* m_owner = nullptr;
    bool m_useTextId = true;
    bool m_enabled = true;

    GUITooltipParam() = default;
    // Reads a TOOLTIP node.
    GUITooltipParam(XMLNode& node, GUIWindow* owner);
    // Copies every member, the owner included; the signal starts unconnected.
    GUITooltipParam(const GUITooltipParam& other);
    GUITooltipParam& operator=(const GUITooltipParam&) = delete;

    void getText(std::wstring& out);
    std::wstring getTextId() const { return m_textId; }
    void setText(const std::wstring& text) {
        m_text = text;
        m_useTextId = false;
    }
    bool isEnabled() const { return m_enabled; }
    double getTimer() const { return m_timer; }
    bool hasOwnTimer() const { return m_timer >= 0.0; }
    uint32_t getTooltipId() const { return m_tooltipId; }
    // Same literal texts and text ids, same tooltip ids, and neither uses its text id.
    bool isSameTip(const GUITooltipParam& other) const;
};

} // namespace Ostrel
