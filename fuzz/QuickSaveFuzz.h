#pragma once
// A quick save from the profile file on arbitrary bytes, laid over a fresh
// deal of a shipped game: afterwards no card lies in two places, and the
// engine's own save of that table, laid over another fresh deal, gives the
// same table again.

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/RuleRandom.h"
#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

namespace ostrelfuzz {

inline const Ostrel::XMLNode& quickSaveGame() {
    static const Ostrel::XMLNode game = [] {
        Ostrel::XMLNode doc;
        if (!doc.load(L"data\\Spiele\\Kampagne1.dat"))
            std::abort(); // run from the repository's root
        return doc;
    }();
    return game;
}

inline void dealQuickSaveGame(Solitaire::Kartenmanager& e) {
    Ostrel::XMLNode doc(quickSaveGame());
    Solitaire::resetRuleRandomStandIn();
    e.loadGameDefinition(doc);
    e.startGame(L"7", true, {}, {}, 0.0f);
}

// Every pile's cards with their face and marks; aborts when a card is in two places.
inline std::string quickSaveTable(const Solitaire::Kartenmanager& e) {
    std::ostringstream s;
    std::set<const Solitaire::Karte*> placed;
    for (const Solitaire::Kartenstapel* p : e.getPiles()) {
        s << p->getObjectIndex() << ":";
        for (const Solitaire::Karte* c : p->getCards()) {
            if (!placed.insert(c).second)
                std::abort(); // one card on two piles
            s << " " << c->getObjectIndex() << (c->isVisible() ? "+" : "-") << (c->isWildcard() ? "W" : "")
              << (c->isJoker() ? "J" : "");
        }
        s << "\n";
    }
    return s.str();
}

inline int quickSave(const uint8_t* data, size_t size) {
    Ostrel::XMLNode save;
    if (!save.load(crt::decodeTextFile(data, size), 1))
        return 0;
    Solitaire::Kartenmanager e;
    dealQuickSaveGame(e);
    if (!e.loadQuickSave(save))
        return 0;
    const std::string table = quickSaveTable(e);

    Ostrel::XMLNode again(L"QUICKSAVE");
    e.writeQuickSave(again);
    if (again.isEmpty())
        return 0; // the loaded game is already decided
    Solitaire::Kartenmanager fresh;
    dealQuickSaveGame(fresh);
    if (!fresh.loadQuickSave(again))
        std::abort(); // the engine refused its own save
    if (quickSaveTable(fresh) != table)
        std::abort(); // its own save gave another table
    return 0;
}

} // namespace ostrelfuzz
