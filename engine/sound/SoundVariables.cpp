#include "engine/sound/SoundVariables.h"

#include "core/Utilities.h"
#include "core/data/XMLNode.h"

namespace Ostrel {

std::string soundEngineName(const std::wstring& name) {
    std::string ansi = wideToAnsi(name);
    if (ansi.size() > 1023)
        ansi.resize(1023);
    return ansi;
}

GlobalSoundVariable::GlobalSoundVariable(XMLNode& node, IXACT3Engine* const* engineRef)
    : NamedObject(node), m_engineRef(engineRef) {
    IXACT3Engine* engine = *m_engineRef;
    if (!engine)
        return;
    if (const XMLAttribute* varName = node.findAttribute(L"VAR_NAME")) {
        // An unknown name gives the invalid index, whose reads and writes fail.
        m_index = engine->GetGlobalVariableIndex(soundEngineName(varName->getValue()).c_str());
        engine->GetGlobalVariable(m_index, &m_value);
    } else {
        // Without a name the variable stands for none of the engine's: its
        // values must not land in whichever variable comes first.
        m_index = XACTVARIABLEINDEX_INVALID;
    }
    if (const XMLAttribute* varValue = node.findAttribute(L"VAR_VALUE")) {
        m_value = static_cast<float>(varValue->asDouble());
        engine->SetGlobalVariable(m_index, m_value);
    }
}

HRESULT GlobalSoundVariable::setValue(const float& value) {
    m_value = value;
    IXACT3Engine* engine = *m_engineRef;
    if (!engine)
        return E_FAIL;
    return engine->SetGlobalVariable(m_index, m_value);
}

CueSoundVariable::CueSoundVariable(XMLNode& node, IXACT3Engine* const* engineRef)
    : NamedObject(node), m_engineRef(engineRef) {
    if (!*m_engineRef)
        return;
    if (const XMLAttribute* varName = node.findAttribute(L"VAR_NAME"))
        m_ansiName = soundEngineName(varName->getValue());
}

} // namespace Ostrel
