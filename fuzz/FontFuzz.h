#pragma once
// A font file on arbitrary bytes: styles, font resources (the face files they
// name are installed), fonts and bitmap fonts are read, looked up and made,
// then let go. Runs without a device.

#include "core/data/XMLNode.h"
#include "gui/fonts/FontInterface.h"
#include "platform/crt/Utf16.h"

namespace ostrelfuzz {

inline int fontFile(const uint8_t* data, size_t size) {
    Ostrel::XMLNode root;
    if (!root.load(crt::decodeTextFile(data, size), 1))
        return 0;
    Ostrel::D3DXFontInterface fonts;
    fonts.loadFontFile(root);
    for (const Ostrel::XMLNode* child : root.getChildren()) {
        if (const Ostrel::XMLAttribute* name = child->findAttribute(L"NAME")) {
            fonts.findFont(name->getValue());
            fonts.findFontStyle(name->getValue());
            fonts.findFontResource(name->getValue());
        }
    }
    fonts.createAllFonts();
    return 0;
}

} // namespace ostrelfuzz
