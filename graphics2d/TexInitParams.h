#pragma once
// The texture block of the engine's start parameters ("TEXINITPARAMS" in the
// engine section of "config.cfg"): suspension defaults and the start of the
// texture tick, copied into the texture layer's process-wide settings.

#include <cstdint>

namespace Ostrel {

class XMLNode;

struct TexInitParams {
    bool m_suspendOnLoad = false;       // "SUSPEND_ON_TEX_LOAD"
    bool m_suspendOnCreate = false;     // "SUSPEND_ON_TEX_CREATE"
    bool m_autoSuspend = false;         // "OVERRIDE_AUTO_SUSPEND"
    uint32_t m_autoSuspendTime = 5000;  // "OVERRIDE_AUTO_SUSPEND_TIME", milliseconds
    uint32_t m_startTick = 0xFFFFFFFFu; // "ACTUAL_TICKCOUNT", 0xFFFFFFFF = the current tick count

    // Keys that are present replace their values; absent keys keep them.
    void read(XMLNode& node);
    // The five keys as attributes, in the order CREATE, LOAD, OVERRIDE, TIME, TICK.
    void write(XMLNode& node) const;
    // Copies the values into the texture settings (BaseTexture::s_*).
    void apply() const;
};

} // namespace Ostrel
