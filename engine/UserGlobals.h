#pragma once
// The application's hook into the engine: its own section of the
// configuration file and its steps around the start of the devices. The
// engine owns the installed hook and deletes it first when it goes.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

namespace Ostrel {

class EngineParams;
class XMLNode;

class UserGlobals {
public:
    UserGlobals() = default;
    virtual ~UserGlobals() = default;
    UserGlobals(const UserGlobals&) = delete;
    UserGlobals& operator=(const UserGlobals&) = delete;

    // The "API_PARAMS" section of "config.cfg"; false fails the reading.
    virtual bool readUserParams(XMLNode& node);
    virtual bool writeUserParams(XMLNode& node);
    // Before and after the devices start; false fails the start.
    virtual bool preInit(EngineParams& params);
    virtual bool postInit(EngineParams& params);
    // A nine-cell frame in three layers from the application's frame sheet,
    // drawn into the GUI's sprite batch (the mini-games reach it here); the
    // engine has no sheet and draws nothing.
    virtual void drawFrame(const RECT&, int32_t, D3DCOLOR, D3DCOLOR, D3DCOLOR, int32_t, int32_t, int32_t, int32_t) {}
};

} // namespace Ostrel
