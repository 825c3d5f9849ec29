// The judge of moves: whether a card may be picked up, whether a pile
// accepts a list of cards, and whether one card fits on another.

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Solitaire {

namespace {

// The lowest bit of the code carries the colour: odd counts as red, even as black. Suit codes have
// to keep that parity, since nextColourRule rests on it too.
bool isRed(int32_t colour) {
    return (colour & 1) != 0;
}
// Stored values start at 0, pair sums count from 1: a stored 9 counts as 10.
int32_t face(int32_t value) {
    return value + 1;
}

// Here a belongs to the lower card and b to the upper one. Rules that compare two cards pass when
// there is no upper card.
bool colourMet(int32_t rule, int32_t a, int32_t b, bool hasUpper) {
    switch (rule) {
    case COLOUR_KREUZ:
    case COLOUR_KARO:
    case COLOUR_PIK:
    case COLOUR_HERZ:
        return a == rule;
    case COLOUR_ROT:
        return isRed(a);
    case COLOUR_SCHWARZ:
        return !isRed(a);
    case COLOUR_ALLE_SELBE:
    case COLOUR_VORHERIGE_FARBE:
        return !hasUpper || isRed(a) == isRed(b);
    case COLOUR_ALLE_WECHSEL:
        return !hasUpper || isRed(a) != isRed(b);
    case COLOUR_ROT_SCHWARZ:
        if (!hasUpper)
            return true;
        if (b == COLOUR_KREUZ || b == COLOUR_PIK)
            return a == COLOUR_KARO || a == COLOUR_HERZ;
        return a == COLOUR_KREUZ || a == COLOUR_PIK;
    case COLOUR_VORHERIGE:
        return !hasUpper || a == b;
    case COLOUR_NICHTS:
        return false;
    default:
        return true; // ALLES, EXTRA, codes above 13
    }
}

// Takes a full run of 13 cards and nothing shorter: with first 12 and step -1 the values must read
// 12, 11 and so on down to 0. Colours are not looked at.
bool isRun(const CardList& list, int32_t first, int32_t step) {
    if (list.size() != 13 || !list[0].first || list[0].first->getValue() != first)
        return false;
    for (size_t i = 1; i < list.size(); ++i)
        if (!list[i].first || list[i].first->getValue() != list[i - 1].first->getValue() + step)
            return false;
    return true;
}

} // namespace

bool Kartenstapel::isWrapActive() const {
    return m_wrap && m_wrapFrom != WRAP_UNKNOWN && m_wrapTo != WRAP_UNKNOWN;
}

// Tests the extra colour first, then the colour rule, then the value rule. A null upper card means
// a lone card, as when a group starts an empty pile. The list matters to the two full-run rules
// alone.
bool Kartenstapel::cardsFit(const Karte* lower, const Karte* upper, int32_t colourRule, int32_t valueRule,
                            const CardList& list) const {
    if (!lower)
        return false;
    const bool hasUpper = upper != nullptr;
    const int32_t a = lower->getColour(), va = lower->getValue();
    // Without an upper card its colour and value are copied from the lower one, so a rule that
    // reads vb then judges the lone card itself.
    const int32_t b = hasUpper ? upper->getColour() : a;
    const int32_t vb = hasUpper ? upper->getValue() : va;
    if ((a == COLOUR_EXTRA || b == COLOUR_EXTRA) && a != b)
        return false;
    if (!colourMet(colourRule, a, b, hasUpper))
        return false;
    const bool wrap = isWrapActive();
    if (m_pairs) {
        // Pair rules from 0 to 12 name the wanted sum less one: rule 12 wants 13, so stored values
        // 9 and 2 fit, as 10 + 3 = 13.
        if (valueRule >= 0 && valueRule <= 12)
            return face(va) + face(vb) == valueRule + 1;
        if (valueRule == VALUE_ALLES)
            return true;
        if (valueRule == VALUE_VORHERIGE)
            return va == vb;
        if (valueRule >= VALUE_G_FIRST && valueRule < VALUE_CODE_COUNT) {
            const int32_t j = valueRule - VALUE_G_FIRST;
            // Two values from j upwards match freely, one above and one below are refused, and two
            // lower ones must add up to j + 1. With j = 10, values 3 and 6 fit, as 4 + 7 = 11.
            if (va >= j)
                return vb >= j;
            if (vb >= j)
                return false;
            return face(va) + face(vb) == j + 1;
        }
        return false;
    }
    if (valueRule >= 0 && valueRule <= 12)
        return vb == valueRule;
    switch (valueRule) {
    case VALUE_ZAHLEN:
        return vb <= 9;
    case VALUE_FIGUREN:
        return vb > 9;
    case VALUE_STAPEL_PLUS:
        return isRun(list, 0, 1);
    case VALUE_STAPEL_MINUS:
        return isRun(list, 12, -1);
    case VALUE_ALLES:
        return true;
    case VALUE_NICHTS:
        return false;
    case VALUE_VORHERIGE:
        return !hasUpper || va == vb;
    case VALUE_VORHERIGE_MINUS:
        // The upper card is one lower, such as 6 on 7. An active wrap adds one pair: with
        // m_wrapFrom 0 and m_wrapTo 12, a 12 also goes on a 0.
        return !hasUpper || vb == va - 1 || (wrap && va == m_wrapFrom && vb == m_wrapTo);
    case VALUE_VORHERIGE_PLUS:
        return !hasUpper || vb == va + 1 || (wrap && va == m_wrapTo && vb == m_wrapFrom);
    case VALUE_PLUS_MINUS:
        return !hasUpper || std::abs(va - vb) == 1 ||
               (wrap && ((va == m_wrapFrom && vb == m_wrapTo) || (va == m_wrapTo && vb == m_wrapFrom)));
    default:
        return valueRule >= VALUE_K_FIRST && valueRule < VALUE_CODE_COUNT;
    }
}

// Settles the group size and where the cards come from, then leaves the fit to
// acceptsFromListedSource. A card without an owner pile skips the source lists.
bool Kartenstapel::canAccept(const CardList& cards, Karte* target) const {
    const uint32_t n = uint32_t(cards.size());
    // The limits are compared unsigned, so a maximum of -1 becomes the largest number and sets no
    // limit.
    if (n == 0 || !m_root || n > uint32_t(m_acceptMaxGroup) || n < uint32_t(m_acceptMinGroup))
        return false;
    Karte* first = cards[0].first;
    if (!first)
        return false;
    const Kartenstapel* source = first->getOwnerPile();
    if (source == this) {
        if (!target)
            return false;
    } else if (source) {
        const bool listed =
            std::find(m_sourcePiles.begin(), m_sourcePiles.end(), source->getName()) != m_sourcePiles.end();
        const bool lets = std::find(source->m_targetPiles.begin(), source->m_targetPiles.end(), getName()) !=
                          source->m_targetPiles.end();
        // Both piles must agree: this one lists the source, and the source lists this one as a
        // target.
        if (!listed || !lets)
            return false;
        if (source->m_pileType == PILE_WILDCARD || source->m_pileType == PILE_JOKER ||
            source->m_pileType == PILE_WILDCARD_JOKER)
            return true;
    }
    return acceptsFromListedSource(cards, target);
}

bool Kartenstapel::acceptsFromListedSource(const CardList& cards, Karte* target) const {
    const uint32_t n = uint32_t(cards.size());
    if (n == 0 || !m_root || n > uint32_t(m_acceptMaxGroup) || n < uint32_t(m_acceptMinGroup))
        return false;
    Karte* first = cards[0].first;
    if (!first)
        return false;
    if (!m_pairs && n > m_root->getFreeCapacity(true))
        return false;
    std::vector<Karte*> free;
    m_root->getFreeCards(free);
    const bool anyFaceUp =
        std::any_of(free.begin(), free.end(), [](const Karte* c) { return c->isVisible(); });
    // Taken before the list is narrowed to the target below; afterwards an empty list would no
    // longer mean an empty pile.
    const bool pileEmpty = free.empty();
    if (target) {
        // The target must itself be a free card. The list then shrinks to it, so the loop further
        // down tries that card and no other.
        const bool isFree = std::find(free.begin(), free.end(), target) != free.end();
        free.clear();
        if (isFree)
            free.push_back(target);
        if (free.empty() || target == first)
            return false;
        if (target->isJoker())
            return true;
    }
    if (first->isJoker())
        return true;
    bool firstFit = false;
    if (!anyFaceUp) {
        // Free cards that are all face down block the pile; the rules for an empty pile apply only
        // when there is no free card.
        if (!pileEmpty)
            return false;
        firstFit = cardsFit(first, nullptr, m_acceptColourEmpty, m_acceptValueEmpty, cards);
    } else {
        // One fitting free card is enough. Locked ones are passed over, and a joker among them
        // takes the group without further tests.
        for (const Karte* f : free) {
            if (f->isJoker())
                return true;
            if (!f->isLocked() && cardsFit(f, first, m_acceptColour, m_acceptValue, cards)) {
                firstFit = true;
                break;
            }
        }
    }
    if (!firstFit)
        return false;
    if (m_acceptCheck)
        for (size_t i = 0; i + 1 < cards.size(); ++i)
            if (cards[i].first->isLocked() ||
                !cardsFit(cards[i].first, cards[i + 1].first, m_acceptColour, m_acceptValue, cards))
                return false;
    return true;
}

// The limit counts the cards lying on the picked one, not that card itself: 0 still lets a single
// card go.
int32_t Kartenstapel::getMaxMovable() const {
    if (m_moveStapel < 1)
        return 0;
    if (!m_moveMaxFromEmptyLinked)
        return m_moveMaxSize;
    uint32_t empty = 0;
    if (m_engine)
        for (const std::wstring& name : m_linkedPiles)
            if (const Kartenstapel* p = m_engine->findPile(name))
                if (!p->m_root || p->m_root->countCards() == 0)
                    ++empty;
    // Compared unsigned, so a maximum of -1 leaves the number of empty linked piles as the limit:
    // -1 with three empty piles gives 3.
    return int32_t(std::min(uint32_t(m_moveMaxSize), empty));
}

bool Kartenstapel::canPickUp(Karte* card) const {
    if (!card || !m_canMove || card->isLocked())
        return false;
    // Each linked pile that is found, other than this one, must be empty before a card may leave.
    if (m_onlyActiveIfLinkedEmpty && m_engine)
        for (const std::wstring& name : m_linkedPiles) {
            const Kartenstapel* p = m_engine->findPile(name);
            if (!p || p == this)
                continue;
            if (p->m_root && p->m_root->countCards() > 0)
                return false;
        }
    if (!card->isVisible())
        return false;
    const int32_t m = getMaxMovable();
    if ((m_moveStapel == 1 || m_moveStapel < 0) && m != -1) {
        CardList above;
        card->collectLinked(above, false, 0, -1);
        // The list starts with the card itself, hence the 1 taken off. With m = 0, one card on top
        // already refuses the pick-up.
        if (uint32_t(above.size() - 1) > uint32_t(m))
            return false;
    }
    if (m_moveCheck) {
        CardList group;
        card->collectLinked(group, false, 0, m_moveMaxSize);
        for (size_t i = 0; i + 1 < group.size(); ++i)
            if (group[i].first->isLocked() ||
                !cardsFit(group[i].first, group[i + 1].first, m_moveColour, m_moveValue, group))
                return false;
    }
    return true;
}

// The result starts with this card at distance 0 and holds each card once, with its distance in
// links. A limit counts cards added, not levels: 0 follows no links that way, a negative one has
// no end. With spread set, both directions are followed from each card found.
void Karte::collectLinked(CardList& out, bool spread, int32_t downLimit, int32_t upLimit) {
    out.clear();
    out.emplace_back(this, 0);
    // Long chains (hundreds of cards on one pile) look their cards up through
    // an index; the usual handful is searched directly.
    std::unordered_map<Karte*, size_t> index;
    auto find = [&](Karte* c) -> std::pair<Karte*, int32_t>* {
        if (out.size() <= 32) {
            for (auto& e : out)
                if (e.first == c)
                    return &e;
            return nullptr;
        }
        // The index catches up only when asked. It stores positions, not pointers, because the
        // list may move in memory as it grows.
        if (index.size() != out.size())
            for (size_t i = index.size(); i < out.size(); ++i)
                index.emplace(out[i].first, i);
        const auto it = index.find(c);
        return it == index.end() ? nullptr : &out[it->second];
    };
    if (spread) {
        for (size_t i = 0; i < out.size(); ++i) {
            // Card and distance are copied out first, since adding to the list can move its
            // entries.
            Karte* c = out[i].first;
            const int32_t d = out[i].second + 1;
            for (int dir = 0; dir < 2; ++dir) {
                int32_t& limit = dir == 0 ? downLimit : upLimit;
                if (limit == 0)
                    continue;
                const std::vector<Karte*>& links = dir == 0 ? c->m_below : c->m_onTop;
                for (Karte* n : links) {
                    if (auto* e = find(n)) {
                        e->second = std::min(e->second, d);
                    } else if (limit != 0) {
                        // The limit is asked again for each link, as it can reach 0 halfway; cards
                        // already listed still get their shorter distance.
                        out.emplace_back(n, d);
                        if (limit > 0)
                            --limit;
                    }
                }
            }
        }
        return;
    }
    // Two breadth-first walks, one up and one down, taken in turns; each queue
    // is a vector read from its front index.
    std::vector<std::pair<Karte*, int32_t>> up, down;
    size_t upFront = 0, downFront = 0;
    if (upLimit != 0)
        up.emplace_back(this, 0);
    if (downLimit != 0)
        down.emplace_back(this, 0);
    while (upFront < up.size() || downFront < down.size()) {
        for (int dir = 0; dir < 2; ++dir) {
            auto& queue = dir == 0 ? up : down;
            size_t& front = dir == 0 ? upFront : downFront;
            int32_t& limit = dir == 0 ? upLimit : downLimit;
            if (front >= queue.size())
                continue;
            const auto [c, dist] = queue[front++];
            // The upward walk follows only cards on top and the downward one only cards below, so
            // neighbours sharing a support are not drawn in.
            const std::vector<Karte*>& links = dir == 0 ? c->m_onTop : c->m_below;
            for (Karte* n : links) {
                if (auto* e = find(n)) {
                    e->second = std::min(e->second, dist + 1);
                } else if (limit != 0) {
                    out.emplace_back(n, dist + 1);
                    queue.emplace_back(n, dist + 1);
                    if (limit > 0)
                        --limit;
                }
            }
        }
    }
}

bool Kartenmanager::isCardEnabled(const Karte* card) const {
    // An empty list means no restriction, so cards are held back only once names have been set.
    if (m_enabledCards.empty() || !card)
        return true;
    return std::find(m_enabledCards.begin(), m_enabledCards.end(), card->getTutorialName()) !=
           m_enabledCards.end();
}

bool Kartenmanager::isPileEnabled(const Kartenstapel* pile) const {
    if (m_enabledPiles.empty() || !pile)
        return true;
    return std::find(m_enabledPiles.begin(), m_enabledPiles.end(), pile->getTutorialName()) !=
           m_enabledPiles.end();
}

// Turns a rule that depends on the previous card into one that stands alone, given that card's
// colour: alternating on a red card becomes COLOUR_SCHWARZ.
int32_t nextColourRule(int32_t rule, int32_t colour) {
    switch (rule) {
    case COLOUR_VORHERIGE:
        return colour;
    case COLOUR_ALLE_WECHSEL:
    case COLOUR_ROT_SCHWARZ:
        return isRed(colour) ? COLOUR_SCHWARZ : COLOUR_ROT;
    case COLOUR_ALLE_SELBE: // the move rule takes either suit of the colour: name the colour
    case COLOUR_VORHERIGE_FARBE:
        return isRed(colour) ? COLOUR_ROT : COLOUR_SCHWARZ;
    default:
        return rule;
    }
}

// Writes the value rules for the next card on a card of value v and returns how many there are, 0
// to 2. Entries of out beyond that count are left unset and must not be read.
int32_t nextValueRules(int32_t rule, int32_t v, bool wrap, int32_t lo, int32_t hi, bool pairs,
                       int32_t out[2]) {
    if (pairs) {
        // The partner completes the sum that cardsFit checks: rule 12 and v = 9 give 12 - 1 - 9 =
        // 2.
        if (rule == VALUE_ASS)
            out[0] = VALUE_NICHTS;
        else if (rule >= 1 && rule <= 12)
            out[0] = v < rule ? rule - 1 - v : VALUE_NICHTS;
        else if (rule == VALUE_ALLES)
            out[0] = VALUE_ALLES;
        else if (rule == VALUE_VORHERIGE)
            out[0] = v;
        else if (rule >= VALUE_G_FIRST && rule < VALUE_CODE_COUNT) {
            const int32_t j = rule - VALUE_G_FIRST;
            out[0] = v < j ? j - 1 - v : 35 + j;
        } else
            out[0] = VALUE_NICHTS;
        return 1;
    }
    if (rule >= 0 && rule <= 18) {
        out[0] = rule;
        return 1;
    }
    switch (rule) {
    case VALUE_VORHERIGE:
        out[0] = v;
        return 1;
    case VALUE_VORHERIGE_MINUS:
        // With lo 0 and hi 12, a 5 asks for 4; a 0 asks for 12 with wrap and for nothing without
        // it.
        out[0] = (wrap && v == lo) ? hi : (v != lo ? v - 1 : VALUE_NICHTS);
        return 1;
    case VALUE_VORHERIGE_PLUS:
        out[0] = (wrap && v == hi) ? lo : (v != hi ? v + 1 : VALUE_NICHTS);
        return 1;
    case VALUE_PLUS_MINUS:
        // With wrap both neighbours exist even at the ends: for lo 0 and hi 12, v = 12 gives 11
        // and 0. Without it an end has one neighbour.
        if (wrap) {
            if (v == hi) {
                out[0] = v - 1;
                out[1] = lo;
            } else if (v == lo) {
                out[0] = v + 1;
                out[1] = hi;
            } else {
                out[0] = v - 1;
                out[1] = v + 1;
            }
            return 2;
        }
        if (v == hi) {
            out[0] = v - 1;
            return 1;
        }
        if (v == lo) {
            out[0] = v + 1;
            return 1;
        }
        out[0] = v - 1;
        out[1] = v + 1;
        return 2;
    default:
        return 0;
    }
}

} // namespace Solitaire
