// The sound block of the start parameters: the "SOUNDINITPARAMS" section of
// the configuration file.
#include "core/data/XMLNode.h"
#include "engine/EngineParams.h"

namespace Ostrel {

bool SoundInitParams::read(XMLNode& node) {
    // Flags the file does not set are off after every read.
    creationFlags = 0;
    if (XMLNode* flags = node.findChild(L"CREATION_FLAGS")) {
        if (const XMLAttribute* a = flags->findAttribute(L"AUDITION_MODE"); a && a->asBool())
            creationFlags |= XACT_FLAG_API_AUDITION_MODE;
        if (const XMLAttribute* a = flags->findAttribute(L"DEBUG_MODE"); a && a->asBool())
            creationFlags |= XACT_FLAG_API_DEBUG_MODE;
    }
    if (XMLNode* runtime = node.findChild(L"RUNTIME_PARAMS")) {
        if (const XMLAttribute* a = runtime->findAttribute(L"LOOK_AHEAD_TIME"))
            // Read as it is written, unsigned: "-1" is 4294967295 both ways.
            runtimeParameters.lookAheadTime = static_cast<uint32_t>(a->asLong());
    }
    if (const XMLAttribute* a = node.findAttribute(L"INIT_3D"))
        init3D = a->asBool();
    return true;
}

bool SoundInitParams::write(XMLNode& node) {
    node.addAttribute(new XMLAttribute(L"INIT_3D", init3D));
    XMLNode* flags = node.addChild(new XMLNode(L"CREATION_FLAGS"));
    if (creationFlags & XACT_FLAG_API_AUDITION_MODE)
        flags->addAttribute(new XMLAttribute(L"AUDITION_MODE", true));
    if (creationFlags & XACT_FLAG_API_DEBUG_MODE)
        flags->addAttribute(new XMLAttribute(L"DEBUG_MODE", true));
    XMLNode* runtime = node.addChild(new XMLNode(L"RUNTIME_PARAMS"));
    if (runtimeParameters.lookAheadTime != 250)
        runtime->addAttribute(
            new XMLAttribute(L"LOOK_AHEAD_TIME", static_cast<uint32_t>(runtimeParameters.lookAheadTime)));
    return true;
}

} // namespace Ostrel
