/*
 * Fills two engine hooks: one returns the shared font system, the other has it create all its
 * fonts.
 */
#include "gui/fonts/FontServices.h"

#include "engine/OstrelEngineServices.h"
#include "gui/fonts/FontInterface.h"

namespace Ostrel {

void installFontServices(EngineServiceHooks& hooks) {
    hooks.fontInterface = [] { return D3DXFontInterface::getInstance(); };
    hooks.createAllFonts = [](D3DXFontInterface& fonts) { fonts.createAllFonts(); };
}

} // namespace Ostrel
