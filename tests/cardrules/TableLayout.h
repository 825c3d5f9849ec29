#pragma once
// Hand-made tables for tests: a dealt game's cards laid out pile by pile
// through the engine's own quick-save loader, so the table is one the game
// could hold. Cards are written rank then suit ("AS", "10D", "TD", "KH";
// suits C D S H), a trailing "-" lays a card face down; each pile's cards
// bottom first. Every card of the deck must find a place: the cards a spec
// leaves out go under the `rest` pile's listed cards, in deck order, face
// down unless restFaceUp.

#include "PlaySupport.h"
#include "core/data/XMLNode.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cardrules_test {

// Colour and value of a card name, or false.
inline bool parseCardName(const std::string& text, int32_t& colour, int32_t& value, bool& faceUp) {
    std::string t = text;
    faceUp = true;
    if (!t.empty() && t.back() == '-') {
        faceUp = false;
        t.pop_back();
    }
    if (t.size() < 2)
        return false;
    const char suit = t.back();
    const std::string rank = t.substr(0, t.size() - 1);
    const std::string suits = "CDSH";
    const size_t s = suits.find(suit);
    if (s == std::string::npos)
        return false;
    colour = int32_t(s); // KREUZ 0, KARO 1, PIK 2, HERZ 3
    const std::vector<std::string> ranks = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    for (size_t i = 0; i < ranks.size(); ++i)
        if (rank == ranks[i] || (i == 9 && rank == "T")) {
            value = int32_t(i);
            return true;
        }
    return false;
}

inline std::string cardName(const Karte* c) {
    static const char* ranks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    static const char suits[] = "CDSH";
    if (c->getValue() < 0 || c->getValue() > 12 || c->getColour() < 0 || c->getColour() > 3)
        return "?";
    return std::string(ranks[c->getValue()]) + suits[c->getColour()];
}

// Lays the piles out (name -> cards, bottom first) over the running game;
// the listed cards go to each pile's root arrangement. Fails with a message
// when a name is unknown or a card is asked for twice.
inline ::testing::AssertionResult layTable(Kartenmanager& e, const std::map<std::wstring, std::string>& piles,
                                           const std::wstring& rest, bool restFaceUp = false) {
    std::vector<Karte*> unused = e.getCards();
    std::map<std::wstring, std::vector<std::pair<Karte*, bool>>> placed;
    for (const auto& [name, text] : piles) {
        if (!e.findPile(name))
            return ::testing::AssertionFailure() << "no pile " << narrow(name);
        std::istringstream in(text);
        for (std::string word; in >> word;) {
            int32_t colour = 0, value = 0;
            bool faceUp = true;
            if (!parseCardName(word, colour, value, faceUp))
                return ::testing::AssertionFailure() << "not a card: " << word;
            const auto it = std::find_if(unused.begin(), unused.end(), [&](const Karte* c) {
                return c->getColour() == colour && c->getValue() == value;
            });
            if (it == unused.end())
                return ::testing::AssertionFailure() << word << " is not left to place";
            placed[name].emplace_back(*it, faceUp);
            unused.erase(it);
        }
    }
    if (!unused.empty()) {
        if (!e.findPile(rest))
            return ::testing::AssertionFailure() << unused.size() << " cards left and no rest pile";
        auto& under = placed[rest];
        std::vector<std::pair<Karte*, bool>> below;
        for (Karte* c : unused)
            below.emplace_back(c, restFaceUp);
        under.insert(under.begin(), below.begin(), below.end());
    }
    Ostrel::XMLNode save(L"QUICKSAVE");
    for (const Karte* c : e.getCards()) {
        auto* node = new Ostrel::XMLNode(L"KARTE");
        node->addAttribute(new Ostrel::XMLAttribute(L"ID", uint32_t(c->getObjectIndex())));
        bool faceUp = false;
        for (const auto& [name, cards] : placed)
            for (const auto& [card, up] : cards)
                if (card == c)
                    faceUp = up;
        node->addAttribute(new Ostrel::XMLAttribute(L"VISIBLE", faceUp));
        save.addChild(node);
    }
    for (const Kartenstapel* p : e.getPiles()) {
        auto* node = new Ostrel::XMLNode(L"STAPEL");
        node->addAttribute(new Ostrel::XMLAttribute(L"ID", uint32_t(p->getObjectIndex())));
        for (const Kartenstapel::Anordnung* a : p->getArrangements()) {
            auto* run = new Ostrel::XMLNode(L"ANNORDNUNG");
            run->addAttribute(new Ostrel::XMLAttribute(L"NAME", a->getName()));
            const auto it = placed.find(p->getName());
            if (a == p->getRootArrangement() && it != placed.end())
                for (const auto& [card, up] : it->second)
                    run->addProperty(new Ostrel::XMLProperty(uint32_t(card->getObjectIndex())));
            node->addChild(run);
        }
        save.addChild(node);
    }
    save.addAttribute(new Ostrel::XMLAttribute(L"GAMESTATUS", int32_t(0)));
    if (!e.loadQuickSave(save))
        return ::testing::AssertionFailure() << "the quick-save loader refused the table";
    return ::testing::AssertionSuccess();
}

} // namespace cardrules_test
