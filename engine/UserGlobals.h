#pragma once
// The application's hook into the engine: its own section of the
// configuration file and its steps around the start of the devices. The
// engine owns the installed hook and deletes it first when it goes.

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
};

} // namespace Ostrel
