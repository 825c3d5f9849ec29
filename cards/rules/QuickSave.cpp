// The quick save: the running game written into one node of the player's
// profile and laid over a fresh deal of the same game again. The node comes
// from a file the player can edit, so it is checked as a whole before
// anything on the table changes.

#include "cards/rules/EndSearch.h"
#include "cards/rules/Kartenmanager.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"

#include <cmath>
#include <cwchar>
#include <optional>
#include <unordered_set>

namespace Solitaire {

using Anordnung = Kartenstapel::Anordnung;
using Ostrel::XMLAttribute;
using Ostrel::XMLNode;
using Ostrel::XMLProperty;

namespace {

// Going through XMLProperty gives each number in a LOCK or KEY list the same text form as a float
// stored on its own.
std::wstring floatText(float v) {
    XMLProperty p(v);
    return p.getValue();
}

// The order x, y, z, w with one blank between the numbers is what parseVector splits and reads
// back.
std::wstring vectorText(const D3DXVECTOR4& v) {
    return floatText(v.x) + L" " + floatText(v.y) + L" " + floatText(v.z) + L" " + floatText(v.w);
}

// Strict reads: the whole text must be the number.
bool parseIndex(const std::wstring& text, uint32_t& out) {
    // At most nine digits keep the sum within 999999999, which fits a uint32_t, so the loop needs
    // no overflow test. A tenth digit is refused even when it is only a leading zero.
    if (text.empty() || text.size() > 9)
        return false;
    uint32_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        // For "407" v goes 4, 40, 407. A sign, blank or letter has ended the read before this,
        // with out left untouched.
        v = v * 10 + uint32_t(c - L'0');
    }
    out = v;
    return true;
}

bool parseFloat(const std::wstring& text, float& out) {
    if (text.empty())
        return false;
    wchar_t* end = nullptr;
    const double v = std::wcstod(text.c_str(), &end);
    // wcstod also reads "inf" and "nan", so isfinite has to rule them out. Text such as "12x"
    // leaves end on the x and fails. The 1e30 bound lies inside the range of a float, so the cast
    // below cannot give infinity.
    if (!end || *end != L'\0' || !std::isfinite(v) || std::fabs(v) > 1e30)
        return false;
    out = float(v);
    return true;
}

// Several blanks or tabs in a row count as one gap, and gaps at either end give no empty word.
std::vector<std::wstring> words(const std::wstring& text) {
    std::vector<std::wstring> out;
    std::wstring cur;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Four floats, or nothing when fewer are given (the value then stays as dealt).
bool parseVector(const XMLNode& node, const wchar_t* key, std::optional<D3DXVECTOR4>& out) {
    // A missing attribute is no error: the result is true and out stays empty. False means that
    // one of the first four words is not a number, so a caller that applies the value must test
    // out as well.
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return true;
    const std::vector<std::wstring> items = words(a->getValue());
    if (items.size() < 4)
        return true;
    float v[4];
    // Words after the fourth are not looked at, and out is filled only once all four have been
    // read.
    for (int i = 0; i < 4; ++i)
        if (!parseFloat(items[size_t(i)], v[i]))
            return false;
    out = D3DXVECTOR4(v[0], v[1], v[2], v[3]);
    return true;
}

} // namespace

// ---------------------------------------------------------------- the objects' parts

void Karte::saveState(XMLNode& node) const {
    node.addAttribute(new XMLAttribute(L"VISIBLE", isVisible()));
    node.addAttribute(new XMLAttribute(L"LOCK", vectorText(getLock())));
    node.addAttribute(new XMLAttribute(L"KEY", vectorText(getKey())));
    // The deal draws the marks from the visual random source, so a fresh deal
    // of the same seed need not carry them again.
    node.addAttribute(new XMLAttribute(L"WILDCARD", isWildcard()));
    node.addAttribute(new XMLAttribute(L"JOKER", isJoker()));
}

// An attribute the node lacks leaves that part of the card as it is. A LOCK or KEY that does not
// parse is skipped silently here, which is why loadQuickSave runs the same parseVector over the
// node beforehand.
void Karte::loadState(const XMLNode& node) {
    if (const XMLAttribute* a = node.findAttribute(L"VISIBLE"))
        setVisible(a->asBool(), 0.0f, 0.0f);
    std::optional<D3DXVECTOR4> lock, key;
    if (parseVector(node, L"LOCK", lock) && lock)
        setLock(*lock, 0.0f, 0.0f);
    if (parseVector(node, L"KEY", key) && key)
        setKey(*key, 0.0f, 0.0f);
    if (const XMLAttribute* a = node.findAttribute(L"WILDCARD"))
        setWildcard(a->asBool());
    if (const XMLAttribute* a = node.findAttribute(L"JOKER"))
        setJoker(a->asBool());
}

void Anordnung::saveState(XMLNode& node) const {
    node.addAttribute(new XMLAttribute(L"NAME", getName()));
    // The properties keep the order of m_cards, and loading places the cards in that same order,
    // so the run comes back with its cards in sequence.
    for (const Karte* c : m_cards)
        node.addProperty(new XMLProperty(uint32_t(c->getObjectIndex())));
}

// More lenient than loadQuickSave: an index that is unreadable or fits no card is skipped, and a
// card held by another run is not taken out of it first. Indices are resolved against the card
// list passed in.
void Anordnung::loadState(const XMLNode& node, const std::vector<Karte*>& cards) {
    // The cover links are updated from the last card to the first while the run still holds its
    // cards; after the clear there would be nothing left to walk.
    for (auto it = m_cards.rbegin(); it != m_cards.rend(); ++it)
        (*it)->updateCoverLinks(false, true, true);
    m_cards.clear();
    for (const XMLProperty* item : node.getProperties()) {
        uint32_t index = 0;
        if (!parseIndex(item->getValue(), index))
            continue;
        for (Karte* c : cards)
            if (uint32_t(c->getObjectIndex()) == index) {
                placeCard(c);
                break;
            }
    }
}

void Kartenstapel::saveState(XMLNode& node) const {
    for (const Anordnung* a : m_arrangements) {
        // The node name is spelled with a double N, and both loaders compare against exactly this
        // spelling, so changing it in one place would make existing saves unreadable.
        auto* child = new XMLNode(L"ANNORDNUNG");
        a->saveState(*child);
        node.addChild(child);
    }
}

void Kartenstapel::loadState(const XMLNode& node) {
    // The saved indices can only be turned into cards through the engine's card list, so without
    // an engine nothing is changed.
    if (!m_engine)
        return;
    for (const XMLNode* child : node.getChildren()) {
        const XMLAttribute* name = child->findAttribute(L"NAME");
        if (child->getName() != L"ANNORDNUNG" || !name)
            continue;
        if (Anordnung* a = findArrangement(name->getValue()))
            a->loadState(*child, m_engine->getCards());
    }
    // Runs only after the arrangements are filled, so it reaches the cards that have just come to
    // this pile.
    for (Karte* c : getCards()) {
        c->setOwnerPile(this);
        c->setDirty(true);
    }
}

// ---------------------------------------------------------------- the engine

void Kartenmanager::writeQuickSave(XMLNode& node) const {
    // Outside state 0 the node is left as it was given. If it was empty, loadQuickSave turns it
    // away at its first test.
    if (m_state != 0)
        return;
    // The cards are written from the engine's own list and not pile by pile, so a card that lies
    // in no pile still has its marks saved.
    for (const Karte* c : m_cards) {
        auto* child = new XMLNode(L"KARTE");
        child->addAttribute(new XMLAttribute(L"ID", uint32_t(c->getObjectIndex())));
        c->saveState(*child);
        node.addChild(child);
    }
    for (const Kartenstapel* p : m_piles) {
        auto* child = new XMLNode(L"STAPEL");
        child->addAttribute(new XMLAttribute(L"ID", uint32_t(p->getObjectIndex())));
        p->saveState(*child);
        node.addChild(child);
    }
    node.addAttribute(new XMLAttribute(L"SCORE", m_score));
    node.addAttribute(new XMLAttribute(L"GAMESTATUS", int32_t(m_state)));
    node.addAttribute(new XMLAttribute(L"TIME", m_gameTime));
}

// Works in two phases. The first reads the whole node into cardStates and runs and may return at
// any point, because it changes only locals. The second lays these over the table and has no way
// to fail, so the result is true once it starts. New checks belong in the first phase, before
// truncate; a refusal after that would leave a table half loaded.
bool Kartenmanager::loadQuickSave(const XMLNode& node) {
    if (node.isEmpty())
        return false;
    // Returns false itself, so that a check can log its reason and leave in one statement.
    auto refuse = [](const std::wstring& why) {
        Ostrel::logWarning(L"Quick save refused, the table stays as it was: " + why);
        return false;
    };

    // Check everything first: the saved node comes from the profile file.
    struct CardState {
        Karte* card;
        // Points into the node passed in; Karte::loadState reads the entry from it again in the
        // second phase.
        const XMLNode* node;
        std::optional<D3DXVECTOR4> lock, key;
    };
    // The cards in the order the save lists them, already resolved, so that placing them needs no
    // further lookup.
    struct RunState {
        Anordnung* run;
        std::vector<Karte*> cards;
    };
    std::vector<CardState> cardStates;
    std::vector<RunState> runs;
    // Shared by all piles, so a card listed in two different piles is caught as well as one listed
    // twice in the same run.
    std::unordered_set<const Karte*> listed;
    // Serves two checks: no arrangement is listed twice, and after the loop none is missing.
    std::unordered_set<const Anordnung*> runsSeen;
    auto findCard = [&](uint32_t index) -> Karte* {
        for (Karte* c : m_cards)
            if (uint32_t(c->getObjectIndex()) == index)
                return c;
        return nullptr;
    };
    for (const XMLNode* child : node.getChildren()) {
        const XMLAttribute* id = child->findAttribute(L"ID");
        uint32_t index = 0;
        if (child->getName() == L"KARTE") {
            if (!id || !parseIndex(id->getValue(), index) || !findCard(index))
                return refuse(L"a card entry names no card of this game");
            CardState s{findCard(index), child, {}, {}};
            // A flag may be absent, and the card then keeps its own value; when present it must be
            // exactly "0" or "1".
            for (const wchar_t* flag : {L"VISIBLE", L"WILDCARD", L"JOKER"}) {
                const XMLAttribute* a = child->findAttribute(flag);
                if (a && a->getValue() != L"0" && a->getValue() != L"1")
                    return refuse(L"a card's " + std::wstring(flag) + L" is not 0 or 1");
            }
            // An absent or too short list passes and leaves the value as dealt; a word that is no
            // number among the first four refuses the save.
            if (!parseVector(*child, L"LOCK", s.lock) || !parseVector(*child, L"KEY", s.key))
                return refuse(L"a card's LOCK or KEY is not a list of numbers");
            cardStates.push_back(s);
        } else if (child->getName() == L"STAPEL") {
            if (!id || !parseIndex(id->getValue(), index))
                return refuse(L"a pile entry without a valid ID");
            Kartenstapel* pile = nullptr;
            for (Kartenstapel* p : m_piles)
                if (uint32_t(p->getObjectIndex()) == index)
                    pile = p;
            if (!pile)
                return refuse(L"a pile entry names no pile of this game");
            for (const XMLNode* a : child->getChildren()) {
                const XMLAttribute* name = a->findAttribute(L"NAME");
                if (a->getName() != L"ANNORDNUNG" || !name)
                    continue;
                Anordnung* run = pile->findArrangement(name->getValue());
                if (!run)
                    return refuse(L"pile \"" + pile->getName() + L"\" has no arrangement \"" + name->getValue() +
                                  L"\"");
                // insert gives false in second when the run was already in the set.
                if (!runsSeen.insert(run).second)
                    return refuse(L"an arrangement is listed twice");
                RunState r{run, {}};
                for (const XMLProperty* item : a->getProperties()) {
                    uint32_t cardIndex = 0;
                    // Unreadable text and an index that fits no card both end as nullptr, so the
                    // one test below covers them.
                    Karte* card = parseIndex(item->getValue(), cardIndex) ? findCard(cardIndex) : nullptr;
                    if (!card)
                        return refuse(L"an arrangement lists \"" + item->getValue() + L"\", no card of this game");
                    if (!listed.insert(card).second)
                        return refuse(L"a card is listed in two places");
                    r.cards.push_back(card);
                }
                runs.push_back(std::move(r));
            }
        }
    }
    // The game writes every arrangement of every pile: one left out would
    // keep the deal's cards under the save's marks, a table the game never had.
    for (const Kartenstapel* p : m_piles)
        for (const Anordnung* a : p->getArrangements())
            if (!runsSeen.count(a))
                return refuse(L"pile \"" + p->getName() + L"\" has no entry for its arrangement \"" + a->getName() +
                              L"\"");
    // Starting from the present values means that a save without SCORE or TIME keeps them. The
    // members are not written until the whole node has passed.
    float score = m_score, time = m_gameTime;
    if (const XMLAttribute* a = node.findAttribute(L"SCORE"))
        if (!parseFloat(a->getValue(), score) || score < 0.0f)
            return refuse(L"SCORE is not a number of 0 or more");
    if (const XMLAttribute* a = node.findAttribute(L"TIME"))
        if (!parseFloat(a->getValue(), time) || time < 0.0f)
            return refuse(L"TIME is not a number of 0 or more");
    // A save is only written while the game runs.
    if (const XMLAttribute* a = node.findAttribute(L"GAMESTATUS"))
        if (a->getValue() != L"0")
            return refuse(L"GAMESTATUS of a running game is 0");

    // Lay it over the table. All histories start again at the loaded state,
    // the engine's own included, so an undo never mixes the deal with the save.
    truncate(0);
    for (const CardState& s : cardStates)
        s.card->loadState(*s.node);
    // The check above found an entry for every arrangement, so this empties the whole table before
    // the first card is placed. Emptying and filling run by run would mix saved cards with dealt
    // ones.
    for (const RunState& r : runs) {
        for (auto it = r.run->cards().rbegin(); it != r.run->cards().rend(); ++it)
            (*it)->updateCoverLinks(false, true, true);
        r.run->cards().clear();
    }
    for (const RunState& r : runs)
        for (Karte* c : r.cards) {
            // A card the save moved leaves the run the deal gave it.
            for (Kartenstapel* p : m_piles)
                if (Anordnung* held = p->findArrangementOfCard(c)) {
                    // A reference to the run's own list, so the erase below changes the run
                    // itself.
                    auto& cards = held->cards();
                    cards.erase(std::find(cards.begin(), cards.end(), c));
                }
            c->updateCoverLinks(false, true, true);
            r.run->placeCard(c);
        }
    // The owner is set in a pass of its own, once all cards have reached their final run.
    for (Kartenstapel* p : m_piles) {
        for (Karte* c : p->getCards()) {
            c->setOwnerPile(p);
            c->setDirty(true);
        }
    }
    // Cards the save placed nowhere (collected stars) belong to no pile.
    for (Karte* c : m_cards)
        if (c->getOwnerPile() && !c->getOwnerPile()->findArrangementOfCard(c))
            c->setOwnerPile(nullptr);
    const float rate = m_look.anordnenSpeed;
    // The links are updated from the root of each pile before the first pile is arranged.
    for (Kartenstapel* p : m_piles)
        if (Anordnung* root = p->getRootArrangement())
            root->updateCoverLinks();
    for (Kartenstapel* p : m_piles)
        p->arrange(&rate, {});
    // From here the checked score and time replace the old ones, and the state left over from the
    // deal or an earlier end is put back to that of a running game.
    m_score = score;
    m_gameTime = time;
    m_state = 0;
    m_lostBy = LostBy::None;
    m_dealFlight = 0.0f;
    m_dealClockHeld = false;
    if (m_endJudge)
        m_endJudge->reset();
    // The automatic rules run before pushState, so the first entry in the emptied history is the
    // table with those rules already applied.
    applyAutoRules(false);
    scheduleRecheck();
    pushState();
    return true;
}

} // namespace Solitaire
