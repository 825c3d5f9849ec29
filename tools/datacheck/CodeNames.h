#pragma once
// Every name the game's code looks up in the data, by kind. The checker
// proves each exists; a test keeps this list in step with the literals the
// game's sources pass to their look-up helpers.

#include <string>
#include <vector>

namespace Solitaire {

struct CodeName {
    const wchar_t* kind;
    const wchar_t* name;
    // For a text: the kinds of its format arguments in order (i a whole
    // number, d a floating number, s a text); null when it takes none or the
    // name is not a text.
    const wchar_t* arguments = nullptr;
    // Looked up, but the game goes on without it: not a miss.
    bool optional = false;
};

const std::vector<CodeName>& codeNames();

// The directives of a text used as a format, as argument kinds (i, d, s), or
// false when the text has a directive the game's formatter does not know.
bool formatArgumentKinds(const std::wstring& text, std::wstring& kinds);

} // namespace Solitaire
