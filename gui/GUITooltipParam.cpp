/*
 * Reads a tooltip's settings from its node, resolves its text when asked and compares tips for
 * equality.
 */
#include "gui/GUITooltipParam.h"

#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "gui/GUIData.h"
#include "gui/GUIWindow.h"

namespace Ostrel {

GUITooltipParam::GUITooltipParam(XMLNode& node, GUIWindow* owner) : NamedObject(node), m_owner(owner) {
    using namespace guidata;
    if (readText(node, L"TEXT_ID", m_textId))
        m_useTextId = true;
    // Read after TEXT_ID, so a node that has both shows its literal text.
    if (readText(node, L"TEXT", m_text))
        m_useTextId = false;
    readUnsigned(node, L"TOOLTIP_ID", m_tooltipId);
    readBool(node, L"ENABLED", m_enabled);
    readDouble(node, L"TIMER", m_timer);
}

GUITooltipParam::GUITooltipParam(const GUITooltipParam& o)
    : NamedObject(o), m_tooltipId(o.m_tooltipId), m_textId(o.m_textId), m_text(o.m_text), m_timer(o.m_timer),
      m_owner(o.m_owner), m_useTextId(o.m_useTextId), m_enabled(o.m_enabled) {}

void GUITooltipParam::getText(std::wstring& out) {
    out = m_useTextId ? OstrelEngine::getInstance()->getLanguageManager()->getString(m_textId) : m_text;
    // Slots run last and can replace the text looked up above; without an owner the signal is not
    // sent, as it passes the owner by reference.
    if (m_owner)
        sigTextRequest.emit(*m_owner, *this, out);
}

// Tips that use a text id never match, not even one compared with itself.
bool GUITooltipParam::isSameTip(const GUITooltipParam& o) const {
    // Two literal tips alike only when they say the same.
    return m_text == o.m_text && m_textId == o.m_textId && m_tooltipId == o.m_tooltipId && !m_useTextId &&
           !o.m_useTextId;
}

} // namespace Ostrel
