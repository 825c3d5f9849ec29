/*
 * Carries texture settings between XML attributes and the static defaults of BaseTexture. Values
 * that are read take effect only once apply copies them there, where they are shared by the whole
 * program.
 */
#include "graphics2d/TexInitParams.h"

#include "core/data/XMLNode.h"
#include "graphics2d/Texture.h"
#include "platform/crt/TickCount.h"

namespace Ostrel {

void TexInitParams::read(XMLNode& node) {
    // An absent attribute leaves its member untouched, so a partial node overrides only what it
    // names.
    if (XMLAttribute* a = node.findAttribute(L"SUSPEND_ON_TEX_LOAD"))
        m_suspendOnLoad = a->asBool();
    if (XMLAttribute* a = node.findAttribute(L"SUSPEND_ON_TEX_CREATE"))
        m_suspendOnCreate = a->asBool();
    if (XMLAttribute* a = node.findAttribute(L"OVERRIDE_AUTO_SUSPEND"))
        m_autoSuspend = a->asBool();
    if (XMLAttribute* a = node.findAttribute(L"OVERRIDE_AUTO_SUSPEND_TIME"))
        m_autoSuspendTime = static_cast<uint32_t>(a->asLong());
    // A stored -1 becomes 0xFFFFFFFF in the cast, the value apply treats as "start from now".
    if (XMLAttribute* a = node.findAttribute(L"ACTUAL_TICKCOUNT"))
        m_startTick = static_cast<uint32_t>(a->asLong());
}

void TexInitParams::write(XMLNode& node) const {
    node.addAttribute(new XMLAttribute(L"SUSPEND_ON_TEX_CREATE", m_suspendOnCreate));
    node.addAttribute(new XMLAttribute(L"SUSPEND_ON_TEX_LOAD", m_suspendOnLoad));
    node.addAttribute(new XMLAttribute(L"OVERRIDE_AUTO_SUSPEND", m_autoSuspend));
    node.addAttribute(new XMLAttribute(L"OVERRIDE_AUTO_SUSPEND_TIME", m_autoSuspendTime));
    node.addAttribute(new XMLAttribute(L"ACTUAL_TICKCOUNT", m_startTick));
}

void TexInitParams::apply() const {
    BaseTexture::s_suspendOnCreate = m_suspendOnCreate;
    BaseTexture::s_suspendOnLoad = m_suspendOnLoad;
    BaseTexture::s_autoSuspendDefault = m_autoSuspend;
    BaseTexture::s_autoSuspendTimeDefault = m_autoSuspendTime;
    // The member keeps the marker, so a later write stores 0xFFFFFFFF and not the tick taken here.
    BaseTexture::s_textureTick = m_startTick == 0xFFFFFFFFu ? crt::getTickCount() : m_startTick;
}

} // namespace Ostrel
