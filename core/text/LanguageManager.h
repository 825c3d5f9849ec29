#pragma once
// All languages read from the language files, the current one, lookups by
// text id, and the set of characters used by any text (for bitmap fonts).
// The manager is itself the language-changed signal: it emits the code of
// the language that became current.

#include "core/text/Language.h"
#include "core/Sigslot.h"
#include "core/text/Text.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel {

class XMLNode;

class LanguageManager : public sigslot::signal1<const std::wstring&> {
public:
    LanguageManager();
    ~LanguageManager() override;
    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    // Adds the TEXT children of a language file; the first text of an id in
    // a language wins, also across files. DEF_LANGUAGE selects the current
    // language; without one the first language read becomes current.
    void load(const XMLNode& root);

    // With no current language: the "Default_Error" text, whatever the id.
    // Otherwise the text of the id in the current language, or null.
    Text* getText(const std::wstring& id);
    // The text of getText, or an empty string.
    std::wstring getString(const std::wstring& id);

    std::vector<wchar_t> getUsedCharacters() const { return m_usedCharacters; }
    Language& getOrCreateLanguage(const std::wstring& code);

    Language* getCurrentLanguage() const { return m_current; }
    const std::wstring& getCurrentCode() const { return m_currentCode; }

private:
    void setCurrent(Language* language);
    void rebuildUsedCharacters();

    Text m_defaultErrorText;
    // In the order first read, which decides the first language.
    std::vector<std::unique_ptr<Language>> m_languages;
    std::unordered_map<std::wstring, Language*> m_byCode;
    std::vector<wchar_t> m_usedCharacters;
    Language* m_current = nullptr;
    std::wstring m_currentCode;
};

} // namespace Ostrel
