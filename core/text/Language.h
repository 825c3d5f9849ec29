#pragma once
// The texts of one language, by text id (exact, case-sensitive). The object
// name is the language code.

#include "core/NamedObject.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel {

class Text;

class Language : public NamedObject {
public:
    explicit Language(const std::wstring& code);
    // Releases every text it holds.
    ~Language() override;
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

    // Null when the id is not there.
    Text* findText(const std::wstring& id) const;
    // Takes over the caller's reference. False, taking nothing, when the id
    // is already there: the first text of an id wins.
    bool addText(Text* text);
    uint32_t getTextCount() const { return static_cast<uint32_t>(m_order.size()); }
    // The texts in the order they were added.
    const std::vector<Text*>& getTexts() const { return m_order; }

private:
    std::unordered_map<std::wstring, Text*> m_texts;
    std::vector<Text*> m_order;
};

} // namespace Ostrel
