// The console commands that drive the HDR stage of a render manager.

#include "render3d/RenderManager.h"

namespace Ostrel {

// Routes one command by its name to a setter. RP_HDR alone goes through the render manager's own
// setHDRMode; the others write straight into the HDR renderer and create or release no textures.
void RenderManager::handleHDRCommand(ConsoleCommand& command, TypedConsoleCommand& line) {
    HDRRenderer& hdr = m_hdrRenderer;
    if (command.isNamed(L"RP_HDR")) {
        setHDRMode(line.getArgInt(0));
    } else if (command.isNamed(L"RP_HDR_MiddleGray")) {
        hdr.setMiddleGray(line.getArgFloat(0));
    } else if (command.isNamed(L"RP_HDR_Tonemapping")) {
        hdr.setToneMapping(line.getArgInt(0));
    } else if (command.isNamed(L"RP_HDR_Blueshift")) {
        hdr.setBlueShift(line.getArgBool(0));
    } else if (command.isNamed(L"RP_HDR_BloomStarScale")) {
        hdr.setBloomStarScale(line.getArgFloat(0), line.getArgFloat(1));
    } else if (command.isNamed(L"RP_HDR_GlareType")) {
        hdr.setGlareType(line.getArgInt(0));
    } else if (command.isNamed(L"RP_HDR_MinMaxLuminace")) {
        hdr.setMinMaxLuminance(line.getArgFloat(0), line.getArgFloat(1));
    } else if (command.isNamed(L"RP_HDR_BrightPassParams")) {
        hdr.setBrightPassParams(line.getArgFloat(0), line.getArgFloat(1));
    } else {
        return;
    }
    // Set after whichever setter ran, whatever came of the value: a glare type of 40 is only
    // stored and still gets this reply. A name that fits no branch has returned above, with
    // m_reply untouched.
    line.m_reply = L"gesetzt";
}

} // namespace Ostrel
