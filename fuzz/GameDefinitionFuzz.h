#pragma once
// A game definition with its includes on arbitrary bytes: the input is split
// at lines "====" into documents; the first is the game, and each include it
// (or an include) names is served the next of the others in turn. The game is
// loaded, dealt and asked every move question once per pile pair.

#include "cards/rules/Kartenmanager.h"
#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"

#include <string>
#include <vector>

namespace ostrelfuzz {

inline int gameDefinition(const uint8_t* data, size_t size) {
    const std::wstring text = crt::decodeTextFile(data, size);
    std::vector<std::wstring> docs;
    size_t start = 0;
    for (;;) {
        const size_t cut = text.find(L"\n====\n", start);
        docs.push_back(text.substr(start, cut == std::wstring::npos ? std::wstring::npos : cut - start));
        if (cut == std::wstring::npos)
            break;
        start = cut + 6;
    }
    Solitaire::Kartenmanager engine;
    size_t served = 0;
    engine.setFileReader([&](const std::wstring&, Ostrel::XMLNode& into) {
        if (docs.size() < 2)
            return false;
        return into.load(docs[1 + served++ % (docs.size() - 1)], 1);
    });
    Ostrel::XMLNode root;
    if (!root.load(docs[0], 1))
        return 0;
    engine.loadGameDefinition(root);
    engine.startGame(L"1", true, {{0, 3}}, {{1, 4}}, 0.0f);
    const auto& piles = engine.getPiles();
    for (size_t i = 0; i < piles.size() && i < 24; ++i) {
        std::vector<Solitaire::Karte*> free;
        piles[i]->getFreeCards(free);
        for (Solitaire::Karte* c : free) {
            if (!piles[i]->canPickUp(c))
                continue;
            Solitaire::CardList group;
            c->collectLinked(group, false, 0, -1);
            for (size_t j = 0; j < piles.size() && j < 24; ++j)
                if (piles[j]->canAccept(group, nullptr)) {
                    for (const auto& e : group)
                        piles[i]->removeCard(e.first, false);
                    piles[j]->insertCards(group, nullptr);
                    engine.pushState();
                    break;
                }
            break;
        }
    }
    engine.step(-1);
    return 0;
}

} // namespace ostrelfuzz
