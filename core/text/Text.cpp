#include "core/text/Text.h"

#include "core/data/XMLNode.h"

#include <algorithm>

namespace Ostrel {

// The base reads NAME only; it takes the node by non-const reference.
Text::Text(const XMLNode& node) : NamedObject(const_cast<XMLNode&>(node)) {
    if (const XMLAttribute* lang = node.findAttribute(L"LANG"))
        m_lang = lang->getValue();
    for (const XMLProperty* item : node.getProperties()) {
        m_text += item->getValue();
        m_items.push_back(item->getValue());
    }
}

Text::Text(const std::wstring& name) : NamedObject(name) {}

Text::~Text() = default;

std::wstring Text::formatArgs(std::span<const crt::FormatArg> args) const {
    const size_t length = m_text.size();
    const size_t buffer = length < 64 ? 256 : length < 256 ? 512 : length < 512 ? 1024 : 2048;
    std::wstring result = crt::formatWide(m_text, args);
    if (result.size() > buffer - 1)
        result.resize(buffer - 1);
    return result;
}

void Text::collectCharacters(std::vector<wchar_t>& chars) const {
    for (const wchar_t c : m_text)
        if (std::find(chars.begin(), chars.end(), c) == chars.end())
            chars.push_back(c);
}

} // namespace Ostrel
