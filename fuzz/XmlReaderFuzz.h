#pragma once
// The tagged text reader on arbitrary file contents, then the writer on
// whatever tree it built.

#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"

#include <sstream>

namespace ostrelfuzz {

inline int xmlReader(const uint8_t* data, size_t size) {
    // Decoded as the file layer decodes a data file: UTF-16LE after FF FE,
    // else one character per byte.
    const std::wstring text = crt::decodeTextFile(data, size);
    Ostrel::XMLNode root;
    if (root.load(text, 1)) {
        std::ostringstream out;
        root.writeWide(out);
        Ostrel::XMLNode copy(root);
        Ostrel::XMLNode again;
        again.load(crt::decodeTextFile(out.str().data(), out.str().size()), 1);
    }
    return 0;
}

} // namespace ostrelfuzz
