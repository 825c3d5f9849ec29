#pragma once
// A language file on arbitrary bytes, then every text of every language
// through the formatter with the argument kinds the game passes: whole
// numbers, floats and texts, alone and mixed, too few and too many.

#include "core/data/XMLNode.h"
#include "core/text/Language.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "platform/crt/Utf16.h"

#include <string>

namespace ostrelfuzz {

inline int languageFile(const uint8_t* data, size_t size) {
    Ostrel::XMLNode root;
    if (!root.load(crt::decodeTextFile(data, size), 1))
        return 0;
    Ostrel::LanguageManager languages;
    languages.load(root);
    languages.getUsedCharacters();
    const std::wstring word = L"K\u00D6NIG %s %d";
    Ostrel::Language* current = languages.getCurrentLanguage();
    if (current) {
        for (Ostrel::Text* text : current->getTexts()) {
            languages.getString(text->getName());
            text->formatArgs({});
            text->format(1, int32_t(-7));
            text->format(1, uint32_t(4000000000u));
            text->format(1, 3.25);
            text->format(1, word);
            text->format(2, int32_t(12), int32_t(3));
            text->format(2, word, int32_t(5));
            text->format(3, 1.5, word, int64_t(-1));
            text->format(4, int32_t(1), int32_t(2), 0.5f, word);
        }
    }
    languages.getString(L"");
    return 0;
}

} // namespace ostrelfuzz
