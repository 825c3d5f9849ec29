#include "game/MyGlobals.h"

#include "engine/EngineParams.h"
#include "engine/sound/SoundGameSettings.h"

namespace Solitaire {

bool MyGlobals::readUserParams(Ostrel::XMLNode& node) {
    m_userParams = node;
    return true;
}

bool MyGlobals::writeUserParams(Ostrel::XMLNode& node) {
    for (const Ostrel::XMLAttribute* a : m_userParams.getAttributes())
        node.addAttribute(new Ostrel::XMLAttribute(*a));
    for (const Ostrel::XMLProperty* p : m_userParams.getProperties())
        node.addProperty(new Ostrel::XMLProperty(*p));
    for (const Ostrel::XMLNode* c : m_userParams.getChildren())
        node.addChild(new Ostrel::XMLNode(*c));
    return true;
}

bool MyGlobals::initAudio(Ostrel::EngineParams& params) {
    return Ostrel::prepareGameSound(params);
}

bool MyGlobals::postInit(Ostrel::EngineParams&) {
    return true;
}

} // namespace Solitaire
