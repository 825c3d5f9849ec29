#pragma once
// Where the data files name other data: for each kind of file, which
// attributes and which lists of text items hold names of which kind. The
// loaders read these same keys; the checker follows them to what the loaders
// registered.

#include "core/data/XMLNode.h"

#include <string>
#include <vector>

namespace Solitaire {

struct DataReference {
    std::wstring kind;
    std::wstring name;
    // For a cue, the sound bank it is played from (empty: any bank).
    std::wstring scope;
};

// Every reference of a loaded file; `path` picks the rules by its extension.
std::vector<DataReference> collectReferences(const std::wstring& path, const Ostrel::XMLNode& root);

// An attribute that names a file: FILE, FILENAME or a name ending in "_FILE".
bool isFileAttribute(const std::wstring& attribute);

} // namespace Solitaire
