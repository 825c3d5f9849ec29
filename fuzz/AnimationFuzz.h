#pragma once
// The speed-term language and the frame-sheet and ORDER readers of texture
// animations on arbitrary text: the first line is a speed term, the second
// the attributes of a FRAME_PARAMS element, every further line one ORDER item.

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationTerm.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/Utf16.h"

#include <memory>
#include <string>
#include <vector>

namespace ostrelfuzz {

inline int animationLanguages(const uint8_t* data, size_t size) {
    const std::wstring text = crt::decodeTextFile(data, size);
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }

    std::unique_ptr<Ostrel::Term> term(Ostrel::Term::parse(lines[0]));
    term->evaluate();
    Ostrel::Term copy(*term);
    copy.evaluate();

    // One texture the sheet is cut from; found in the given manager first.
    static Ostrel::TextureManager* textures = [] {
        auto* m = new Ostrel::TextureManager();
        auto* sheet = new Ostrel::Texture2D();
        sheet->create(256, 128, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
        sheet->setName(L"sheet");
        m->addTexture(sheet, true);
        return m;
    }();
    Ostrel::XMLNode frames;
    const std::wstring params = lines.size() > 1 ? lines[1] : std::wstring();
    if (!frames.load(L"<FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS " + params + L"/></FRAMES>", 1))
        frames.load(L"<FRAMES TEXTUR=\"sheet\"><FRAME_PARAMS/></FRAMES>", 1);
    Ostrel::XMLNode* order = new Ostrel::XMLNode(L"ORDER");
    for (size_t i = 2; i < lines.size(); ++i)
        order->addProperty(new Ostrel::XMLProperty(lines[i]));
    if (Ostrel::XMLNode* frameParams = frames.findChild(L"FRAME_PARAMS"))
        frameParams->addChild(order);
    else
        delete order;

    Ostrel::XMLNode empty(L"ANIMATION_2D");
    Ostrel::Texture2DAnimation animation(empty);
    Ostrel::AnimationFrameList list;
    Ostrel::readFrameSheet(frames, animation, textures, list);
    return 0;
}

} // namespace ostrelfuzz
