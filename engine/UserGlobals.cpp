/*
 * Default hook steps that do nothing and report success, so an application overrides only those it
 * needs.
 */
#include "engine/UserGlobals.h"

namespace Ostrel {

bool UserGlobals::readUserParams(XMLNode&) {
    return true;
}
bool UserGlobals::writeUserParams(XMLNode&) {
    return true;
}
bool UserGlobals::preInit(EngineParams&) {
    return true;
}
bool UserGlobals::postInit(EngineParams&) {
    return true;
}

} // namespace Ostrel
