#pragma once
// Named handles of the sound engine's variables, made from the sound
// definition file. They reach the engine through the sound interface's
// engine pointer, so they see null once the engine has shut down.

#include "core/NamedObject.h"
#include "platform/audio/XACT.h"

#include <cstdint>
#include <string>

namespace Ostrel {

class XMLNode;

class GlobalSoundVariable : public NamedObject {
public:
    // NAME, VAR_NAME (the engine's variable; its value is read) and VAR_VALUE
    // (a value set at once). engineRef points at the interface's engine pointer.
    GlobalSoundVariable(XMLNode& node, IXACT3Engine* const* engineRef);

    // Stores the value and hands it to the engine; E_FAIL without an engine.
    HRESULT setValue(const float& value);
    float getValue() const { return m_value; }
    uint16_t getIndex() const { return m_index; }

private:
    uint16_t m_index = 0;
    float m_value = 0.0f;
    IXACT3Engine* const* m_engineRef;
};

class CueSoundVariable : public NamedObject {
public:
    CueSoundVariable(XMLNode& node, IXACT3Engine* const* engineRef);

    uint16_t getIndex() const { return m_index; }
    float getValue() const { return m_value; }
    const std::string& getAnsiName() const { return m_ansiName; }

private:
    uint16_t m_index = 0;
    float m_value = 0.0f;
    IXACT3Engine* const* m_engineRef;
    std::string m_ansiName; // the engine's name in the system's code page
};

// A name in the system's code page as the sound engine takes it: characters
// the code page lacks become blanks; at most 1023 bytes.
std::string soundEngineName(const std::wstring& name);

} // namespace Ostrel
