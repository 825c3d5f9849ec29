#pragma once
// The game's settings object, hooked into the engine. Until the game's own
// settings exist it keeps the "API_PARAMS" section of the configuration file
// as it was read and writes it back unchanged, and starts the sound the way
// the game needs it.

#include "core/data/XMLNode.h"
#include "engine/UserGlobals.h"

#include <cstdint>

namespace Solitaire {

class MyGlobals : public Ostrel::UserGlobals {
public:
    MyGlobals() = default;
    ~MyGlobals() override = default;

    bool readUserParams(Ostrel::XMLNode& node) override;
    bool writeUserParams(Ostrel::XMLNode& node) override;
    // The sound start (before the devices): no positional sound, and the
    // game's sound settings handed to the sound engine.
    bool preInit(Ostrel::EngineParams& params) override { return initAudio(params); }
    bool postInit(Ostrel::EngineParams& params) override;

    bool initAudio(Ostrel::EngineParams& params);
    void setGodCount(uint32_t count) { m_godCount = count; }
    uint32_t getGodCount() const { return m_godCount; }

private:
    Ostrel::XMLNode m_userParams;
    uint32_t m_godCount = 0;
};

} // namespace Solitaire
