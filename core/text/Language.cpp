/*
 * Keeps each text in a map for lookup and in a vector for order; the vector carries the
 * references, one per text, which the destructor releases.
 */
#include "core/text/Language.h"

#include "core/text/Text.h"

namespace Ostrel {

Language::Language(const std::wstring& code) : NamedObject(code) {}

Language::~Language() {
    m_texts.clear();
    for (Text* text : m_order)
        text->release();
    m_order.clear();
}

Text* Language::findText(const std::wstring& id) const {
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? nullptr : it->second;
}

bool Language::addText(Text* text) {
    if (!text || !m_texts.emplace(text->getName(), text).second)
        return false;
    m_order.push_back(text);
    return true;
}

} // namespace Ostrel
