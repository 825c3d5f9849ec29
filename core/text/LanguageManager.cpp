/*
 * Sorts the texts of the language files into one Language per code, picks the current language and
 * answers lookups from it. Each load adds to what earlier loads left, then chooses the language,
 * which emits its code, and last rebuilds the character list.
 */
#include "core/text/LanguageManager.h"

#include "core/data/XMLNode.h"

#include <unordered_set>

namespace Ostrel {

LanguageManager::LanguageManager() : m_defaultErrorText(L"Default_Error") {}

LanguageManager::~LanguageManager() {
    m_current = nullptr;
    m_byCode.clear();
    m_languages.clear(); // releases every text of every language
}

void LanguageManager::load(const XMLNode& root) {
    for (const XMLNode* child : root.getChildren()) {
        if (child->getName() != L"TEXT")
            continue;
        // The new text's reference passes to the language; when the id is already taken it stays
        // here and is released at once.
        Text* text = new Text(*child);
        if (!getOrCreateLanguage(text->getLang()).addText(text))
            text->release();
    }
    // Looked up after the texts are in, so a language that first appears in this same file can be
    // selected. An unknown code leaves the current language as it was.
    if (const XMLAttribute* def = root.findAttribute(L"DEF_LANGUAGE")) {
        const auto it = m_byCode.find(def->getValue());
        if (it != m_byCode.end())
            setCurrent(it->second);
    }
    if (!m_current && !m_languages.empty())
        setCurrent(m_languages.front().get());
    rebuildUsedCharacters();
}

void LanguageManager::setCurrent(Language* language) {
    m_current = language;
    m_currentCode = language->getName();
    const std::wstring code = m_currentCode; // a slot may load again
    emit(code);
}

Text* LanguageManager::getText(const std::wstring& id) {
    // The fallback has a name but no text, so getString returns an empty string here just as it
    // does for an unknown id.
    if (!m_current)
        return &m_defaultErrorText;
    return m_current->findText(id);
}

std::wstring LanguageManager::getString(const std::wstring& id) {
    const Text* text = getText(id);
    return text ? text->getText() : std::wstring();
}

Language& LanguageManager::getOrCreateLanguage(const std::wstring& code) {
    const auto it = m_byCode.find(code);
    if (it != m_byCode.end())
        return *it->second;
    // The vector holds pointers, so the Language objects stay put when it grows and the addresses
    // in m_byCode and m_current remain valid.
    m_languages.push_back(std::make_unique<Language>(code));
    Language* language = m_languages.back().get();
    m_byCode.emplace(code, language);
    return *language;
}

// The same list Text::collectCharacters builds text by text, found with a set
// because the language files hold many texts.
void LanguageManager::rebuildUsedCharacters() {
    m_usedCharacters.clear();
    std::unordered_set<wchar_t> seen;
    for (const auto& language : m_languages)
        for (const Text* text : language->getTexts())
            for (const wchar_t c : text->getText())
                if (seen.insert(c).second)
                    m_usedCharacters.push_back(c);
}

} // namespace Ostrel
