#pragma once
// One localised text: its object name is the text id, its text the node's
// text items joined without separator.

#include "core/NamedObject.h"
#include "platform/crt/Format.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Ostrel {

class XMLNode;

class Text : public NamedObject {
public:
    // Id from NAME (else the decimal object id), language from LANG.
    explicit Text(const XMLNode& node);
    explicit Text(const std::wstring& name);
    ~Text() override;

    const std::wstring& getText() const { return m_text; }
    const std::vector<std::wstring>& getItems() const { return m_items; }
    const std::wstring& getLang() const { return m_lang; }

    // The text used as a printf-style wide format (%s takes a wide string).
    // Every argument is type-checked by crt::formatWide, so a translation
    // whose directives do not match the arguments shows wrong text, never
    // crashes. The result is cut to the buffer the text's length calls for
    // (255, 511, 1023 or 2047 characters). argCount is the caller's count of
    // arguments; the typed list already knows it.
    template <typename... Args>
    std::wstring format([[maybe_unused]] int32_t argCount, const Args&... args) const {
        const crt::FormatArg list[] = {crt::FormatArg(args)..., crt::FormatArg(0)};
        return formatArgs(std::span<const crt::FormatArg>(list, sizeof...(Args)));
    }
    std::wstring formatArgs(std::span<const crt::FormatArg> args) const;

    // Appends each character of the text that `chars` does not hold yet.
    void collectCharacters(std::vector<wchar_t>& chars) const;

private:
    struct LastFormat;

    std::wstring m_text;
    std::vector<std::wstring> m_items;
    std::wstring m_lang;
    // The arguments of the last formatting and its result: a screen shows
    // the same values on step after step and formats them each time.
    mutable std::unique_ptr<LastFormat> m_last;
};

} // namespace Ostrel
