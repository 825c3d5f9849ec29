// Starting a game: the seed, the deck, the deal onto the piles with the
// arrangements' wished cards, the extras the player brings, the first snapshot.

#include "cards/rules/EndSearch.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/RuleRandom.h"
#include "core/Logger.h"
#include "platform/crt/Random.h"
#include "platform/crt/TickCount.h"

#include <algorithm>
#include <cwctype>
#include <limits>

namespace Solitaire {

namespace {

// Ten packs: more cards than any table can show. A mistyped ANZAHL_KARTEN
// must not make the deck grow until memory runs out, nor make every rule
// check that walks a pile's linked cards take seconds.
constexpr uint32_t kMaxDeckCards = 520;

} // namespace

// ---------------------------------------------------------------- seed

uint32_t Kartenmanager::seedFromText(const std::wstring& text) {
    // As a wide stream reads an unsigned 32-bit number: blanks, a sign
    // (minus negates modulo 2^32), digits; no digit or an overflow fails with 0.
    size_t i = 0;
    // Parsing stops at the first character that is not a digit, so "12abc" counts as 12 and
    // whatever follows the number has no say in the seed.
    while (i < text.size() && std::iswspace(wint_t(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    uint64_t value = 0;
    bool digits = false, overflow = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        digits = true;
        value = value * 10 + uint64_t(text[i] - L'0');
        // Clamping to 2^32 once the limit is passed keeps the next step, ten times the value plus
        // a digit, far inside 64 bits. A digit string of any length therefore cannot wrap back
        // into range, and the overflow flag stays set.
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull + 1;
        }
    }
    uint32_t seed = 0;
    // The subtraction is unsigned, so "-1" gives 4294967295.
    if (digits && !overflow)
        seed = negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
    // A zero from any text but exactly "0" falls through to the character sum, which covers failed
    // parses as well as "00". The text "abc" gives 97*1 + 98*2 + 99*3 = 590, and "00" gives 48*1 +
    // 48*2 = 144.
    if (seed != 0 || text == L"0")
        return seed;
    // The sum over the UTF-16 code units, each times its position from 1.
    uint32_t sum = 0;
    uint32_t position = 1;
    for (wchar_t wc : text) {
        const uint32_t c = uint32_t(wc);
        // Where wchar_t holds a whole code point, it is split into its surrogate pair and takes
        // two positions, so the sum equals the one computed with 16-bit characters. U+1F600 adds
        // 0xD83D and then 0xDE00.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            const uint32_t v = c - 0x10000;
            sum += (0xD800u + (v >> 10)) * position++;
            sum += (0xDC00u + (v & 0x3FFu)) * position++;
        } else {
            sum += (c > 0x10FFFF ? 0xFFFDu : c) * position++;
        }
    }
    return sum;
}

// The decimal text reads back through seedFromText as the same number, 0 included, so the text
// startGame stores for a clock seed can start the same deal again.
std::wstring Kartenmanager::seedToText(uint32_t seed) {
    return std::to_wstring(seed);
}

// ---------------------------------------------------------------- deck

bool Kartenmanager::isDeckColour(int32_t colour) const {
    // Codes 0 to 3 admit a single colour and the two group codes a pair of colours. Any other code
    // sets no limit.
    if (m_deckColour >= 0 && m_deckColour <= 3)
        return colour == m_deckColour;
    if (m_deckColour == COLOUR_ROT)
        return colour == 1 || colour == 3;
    if (m_deckColour == COLOUR_SCHWARZ)
        return colour == 0 || colour == 2;
    return true;
}

namespace {
// A code from the K range admits the values below code - 22, one from the G range those from code
// - 36 upward, and an unknown code admits everything. Value 0 counts under VALUE_ZAHLEN here,
// whereas DealWish::matches puts it under VALUE_FIGUREN.
bool valueAdmits(int32_t code, int32_t value) {
    if (code >= 0 && code <= 12)
        return value == code;
    if (code == VALUE_ZAHLEN)
        return value <= 9;
    if (code == VALUE_FIGUREN)
        return value > 9;
    if (code >= VALUE_K_FIRST && code < VALUE_G_FIRST)
        return value < code - 22;
    if (code >= VALUE_G_FIRST && code < VALUE_CODE_COUNT)
        return value >= code - 36;
    return true;
}
} // namespace

// Both codes have to admit the value, so a G code together with a K code cuts out a range, and a
// code that sets no limit leaves the decision to the other one.
bool Kartenmanager::isDeckValue(int32_t value) const {
    return valueAdmits(m_deckValueFrom, value) && valueAdmits(m_deckValueTo, value);
}

// Cards of COLOUR_EXTRA are ruled out first unless the wish names that colour, so a wish with an
// open colour cannot pick up one of the extra cards createDeck appends. After that colour and
// value are tested separately, and an unrecognised code in either place matches anything.
bool DealWish::matches(int32_t wishColour, int32_t wishValue, int32_t colour, int32_t value) {
    if (colour == COLOUR_EXTRA && wishColour != COLOUR_EXTRA)
        return false;
    if (wishColour >= 0 && wishColour <= 4) {
        if (colour != wishColour)
            return false;
    } else if (wishColour == COLOUR_ROT) {
        if (colour != 1 && colour != 3)
            return false;
    } else if (wishColour == COLOUR_SCHWARZ) {
        if (colour != 0 && colour != 2)
            return false;
    } else if (wishColour == COLOUR_NICHTS) {
        return false;
    }
    if (wishValue >= 0 && wishValue <= 12)
        return value == wishValue;
    if (wishValue == VALUE_ZAHLEN)
        return value >= 1 && value <= 9;
    // Value 0 belongs with the figures here and is left out of VALUE_ZAHLEN above, which starts at
    // 1.
    if (wishValue == VALUE_FIGUREN)
        return value == 0 || value > 9;
    if (wishValue == VALUE_NICHTS)
        return false;
    if (wishValue >= VALUE_K_FIRST && wishValue < VALUE_G_FIRST)
        return value < wishValue - 22;
    if (wishValue >= VALUE_G_FIRST && wishValue < VALUE_CODE_COUNT)
        return value >= wishValue - 36;
    return true;
}

void Kartenmanager::createDeck() {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    // The result is not needed: without any pile to measure, the bounds are all zero and the cards
    // start around x = 0.
    getPlayBounds(left, top, right, bottom);
    const float cx = (left + right) * 0.5f;
    uint32_t wanted = m_cardCount;
    if (wanted > kMaxDeckCards) {
        Ostrel::logWarning(L"Game definition \"" + m_name + L"\": ANZAHL_KARTEN " + std::to_wstring(wanted) +
                           L" is more than a table holds; " + std::to_wstring(kMaxDeckCards) +
                           L" cards are made");
        wanted = kMaxDeckCards;
    }
    auto make = [&](int32_t value, int32_t colour, uint8_t variant, float y) {
        // The object index is the card's position in m_cards at the moment it is made, so the
        // push_back has to follow before another card is created.
        auto* card = new Karte(value, colour, variant, int32_t(m_cards.size()));
        card->setLookSource(&m_look);
        card->moveTo(D3DXVECTOR2(cx, y), 0.0f, 0.0f);
        card->rotateTo(ruleRandomFloat(-180.0f, 180.0f), 0.0f, 0.0f, true);
        m_cards.push_back(card);
    };
    uint8_t pack = 0;
    size_t made = 0;
    // Each pass runs through one pack and may stop in the middle of it. With 60 cards wanted and
    // nothing filtered out, the second pass makes 8: values 0 to 7 of colour 0, or values 0 and 1
    // in all four colours when m_alternateCardCreation is set.
    while (made < wanted) {
        const size_t before = made;
        for (int32_t outer = 0; outer < (m_alternateCardCreation ? 13 : 4) && made < wanted; ++outer)
            for (int32_t inner = 0; inner < (m_alternateCardCreation ? 4 : 13) && made < wanted; ++inner) {
                const int32_t colour = m_alternateCardCreation ? inner : outer;
                const int32_t value = m_alternateCardCreation ? outer : inner;
                if (!isDeckColour(colour) || !isDeckValue(value))
                    continue;
                make(value, colour, pack, top - 1500.0f);
                ++made;
            }
        // The filters do not change between passes, so a pass that made nothing would be followed
        // by the same again without end.
        if (made == before) {
            Ostrel::logWarning(L"Game definition \"" + m_name +
                               L"\": KARTEN_FARBE and KARTEN_WERT admit no card");
            break;
        }
        // The variant cycles through 0 to 3, so a fifth pack looks like the first.
        pack = uint8_t((pack + 1) % 4);
    }
    // These cards come on top of the wanted number and have their own limit of kMaxDeckCards.
    for (uint32_t s = 0; s < m_starCount && s < kMaxDeckCards; ++s)
        make(int32_t(m_starType), COLOUR_EXTRA, uint8_t(s % 4), top - 1000.0f);
}

// ---------------------------------------------------------------- deal

void Kartenmanager::deal(uint32_t wildcardsOwned, uint32_t jokersOwned, bool instant) {
    // Only this list of pointers is shuffled and used up. m_cards keeps the order of creation,
    // which the object indices follow.
    std::vector<Karte*> deck = m_cards;
    crt::shuffleDeal(deck);

    std::vector<DealWish> wishes;
    for (const Kartenstapel* p : m_piles)
        p->collectWishes(wishes);
    std::vector<DealWish> assigned;
    // Wished cards are set aside before any pile is dealt, otherwise an earlier pile could use up
    // a card that a later slot asks for. Each wish takes the first match in the shuffled deck; a
    // wish without a match is dropped, and its slot falls back to the deck in dealCard.
    for (DealWish& w : wishes) {
        const auto it = std::find_if(deck.begin(), deck.end(), [&](const Karte* c) {
            return DealWish::matches(w.colour, w.value, c->getColour(), c->getValue());
        });
        if (it == deck.end())
            continue;
        w.card = *it;
        deck.erase(it);
        assigned.push_back(w);
    }

    uint32_t wildcards = wildcardsOwned, jokers = jokersOwned;
    for (size_t i = 0; i < m_piles.size(); ++i) {
        Kartenstapel& p = *m_piles[i];
        const int32_t total = p.m_initHidden + p.m_initVisible;
        // The cue of pile i is due after 0.2 * i, the same stagger that dealCard adds to the
        // delays of that pile's cards.
        if (total > 3 && !instant)
            m_timedCues.emplace_back(0.2f * float(i), m_gameStyleValues.moveStartCue);
        bool done = false;
        // Reserved cards keep the loop going even when the deck has run dry, because a slot may
        // still be waiting for one of them.
        for (int32_t dealt = 0; (!deck.empty() || !assigned.empty()) && dealt < total && !done; ++dealt)
            dealCard(p, int32_t(i), dealt, total, deck, assigned, wildcards, jokers, instant, done);
        const float rate = instant ? 0.0f : m_look.anordnenSpeed;
        p.arrange(&rate, {});
        if (p.getRootArrangement())
            p.getRootArrangement()->updateCoverLinks();
    }
}

// Puts one card on the pile: suitable cards are taken out of the deck as candidates, one is drawn
// at random, and the others go back. Deck, reserved cards and the two counters are shared across
// all piles of the deal, while done ends the loop for this pile alone.
void Kartenmanager::dealCard(Kartenstapel& p, int32_t pileIndex, int32_t dealt, int32_t total,
                             std::vector<Karte*>& deck, std::vector<DealWish>& assigned, uint32_t& wildcards,
                             uint32_t& jokers, bool instant, bool& done) {
    std::vector<DealWish> slot;
    if (p.getRootArrangement())
        slot = p.getRootArrangement()->nextSlotWish();

    std::vector<Karte*> candidates;
    // A card reserved under the wish's id comes before anything in the deck. Otherwise the deck is
    // split into cards that qualify and cards that do not, and the first group leaves it, so the
    // code after the search has to give back what it does not use.
    auto search = [&](const std::vector<DealWish>& wish) {
        if (!wish.empty())
            for (auto it = assigned.begin(); it != assigned.end();) {
                if (it->id == wish.front().id) {
                    it->card->setDisplayName(wish.front().displayName);
                    candidates.push_back(it->card);
                    it = assigned.erase(it);
                } else {
                    ++it;
                }
            }
        if (!candidates.empty())
            return;
        std::vector<Karte*> rest;
        rest.reserve(deck.size());
        for (Karte* c : deck) {
            const bool pileFits =
                DealWish::matches(p.m_initColour, p.m_initValue, c->getColour(), c->getValue());
            bool qualifies;
            if (wish.empty()) {
                qualifies = !c->isStar() && pileFits;
            } else {
                // Two wishes are the two values a relative rule allows (one
                // below or above): a card fits either of them.
                bool wished = false;
                for (const DealWish& w : wish)
                    wished = wished || DealWish::matches(w.colour, w.value, c->getColour(), c->getValue());
                // A star may enter through a slot that wishes for it even where the pile's own
                // colour and value would refuse it. Without a wish, stars are passed over.
                qualifies = (c->isStar() || pileFits) && wished;
            }
            if (qualifies) {
                c->setDisplayName(wish.empty() ? std::wstring() : wish.front().displayName);
                candidates.push_back(c);
            } else {
                rest.push_back(c);
            }
        }
        deck.swap(rest);
    };
    search(slot);
    // When nothing meets the slot's wish, the pile's own limits decide. Clearing the slot also
    // means that its visibility, locks, keys and chances are not applied to the substitute card
    // below.
    if (candidates.empty() && !slot.empty()) {
        slot.clear();
        search(slot);
    }
    if (candidates.empty()) {
        done = true;
        return;
    }

    // The cast to unsigned keeps the remainder from being negative. A draw of 17 among 5
    // candidates picks number 2.
    const size_t pick = size_t(uint32_t(crt::rand())) % candidates.size();
    Karte* card = candidates[pick];
    // Dealing is no player move: a pairs pile keeps what it is dealt. A pile
    // with no free place left keeps the card in the deck rather than losing it.
    if (!p.insertCard(card, nullptr, false, true)) {
        // The picked card is still among the candidates, so this returns it to the deck together
        // with the others.
        deck.insert(deck.end(), candidates.begin(), candidates.end());
        done = true;
        return;
    }
    if (!instant) {
        // The cards of one pile are spread over less than one unit of delay, and each further pile
        // starts 0.2 later. The third card (dealt = 2) of five on pile 3 waits 2/5 + 0.6 = 1.0.
        const float spread =
            float(std::min<size_t>(size_t(std::max(total, 1)), std::max<size_t>(m_cards.size(), 1)));
        card->setDelay(float(dealt) / spread + 0.2f * float(pileIndex), 0x67);
    }
    // The first m_initHidden cards lie face down. A slot can override that below: a positive
    // visibility turns the card up, a negative one turns it down, and 0 leaves the pile's choice.
    card->setVisible(dealt >= p.m_initHidden, 0.0f, 0.0f);
    if (!slot.empty()) {
        const DealWish& w = slot.front();
        if (w.visibility != 0)
            card->setVisible(w.visibility > 0, 0.0f, 0.0f);
        card->setLock(w.locks, 0.0f, 0.0f);
        card->setKey(w.keys, 0.0f, 0.0f);
    }
    if (!card->isStar()) {
        // A slot chance of 0 or more replaces the product of game and pile chance, and a negative
        // one means the slot has no say. Without a slot chance, the last card dealt to a pile does
        // not become a wildcard.
        float chance = m_makeWildcardRatio * p.m_wildcardChance;
        if (!slot.empty() && slot.front().wildcardChance >= 0.0f)
            chance = slot.front().wildcardChance;
        else if (dealt == total - 1)
            chance = 0.0f;
        // The counters start at what the player brings, so the caps cover owned and dealt extras
        // together. A card that becomes a wildcard skips the joker roll, so it cannot turn into
        // both here.
        if (wildcards < m_gameStyleValues.maxWildcards && chance > ruleRandomFloat(0.0f, 1.0f)) {
            card->setWildcard(true);
            ++wildcards;
        } else {
            // A slot's own joker chance replaces the pile's, as its wildcard chance does.
            float jokerChance = m_makeJokerRatio * p.m_jokerChance;
            if (!slot.empty() && slot.front().jokerChance >= 0.0f)
                jokerChance = slot.front().jokerChance;
            if (jokers < m_gameStyleValues.maxJokers && jokerChance > ruleRandomFloat(0.0f, 1.0f)) {
                card->setJoker(true);
                ++jokers;
            }
        }
    }
    // The candidates not drawn go to the end of the deck. Had they been reserved under the same
    // wish id, they are ordinary deck cards from now on.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (i != pick)
            deck.push_back(candidates[i]);
}

// The pile's chance is multiplied by the game's ratio and rolled for each hidden card on its own:
// 0.5 * 0.4 turns up about one card in five. A product of 0 returns before any random number is
// drawn.
void Kartenstapel::revealByChance(float globalRatio) {
    const float chance = m_makeVisibleChance * globalRatio;
    if (chance == 0.0f)
        return;
    std::vector<Karte*> hidden;
    getCards(hidden, true, false);
    for (Karte* c : hidden)
        if (chance > ruleRandomFloat(0.0f, 1.0f))
            c->setVisible(true, look().makeVisibleSpeed, 0.0f);
}

// The result covers the pile's own place even when it holds no cards, and then grows to take in
// each card.
void Kartenstapel::getBounds(float& left, float& top, float& right, float& bottom) const {
    // Piles and cards lie centred on their positions.
    const D3DXVECTOR2 half = m_cardSize * (m_scale * 0.5f);
    left = m_position.x - half.x;
    top = m_position.y - half.y;
    right = m_position.x + half.x;
    bottom = m_position.y + half.y;
    // Cards count where they come to rest: a card still waiting for its
    // delayed move (the deal's flight from above the table) lies at the
    // place it is headed for, not where the flight starts.
    for (const Karte* c : getCards()) {
        const D3DXVECTOR2 p =
            (c->getPendingMask() & Karte::PENDING_POSITION) ? c->getPendingPosition() : c->getPosition(false);
        left = std::min(left, p.x - half.x);
        top = std::min(top, p.y - half.y);
        right = std::max(right, p.x + half.x);
        bottom = std::max(bottom, p.y + half.y);
    }
}

// Piles listed in m_dynamicPilePoses are left out of the measurement. If no pile remains, the
// result is false and all four bounds are 0.
bool Kartenmanager::getPlayBounds(float& left, float& top, float& right, float& bottom) const {
    bool any = false;
    left = top = right = bottom = 0.0f;
    for (const Kartenstapel* p : m_piles) {
        const bool dynamic = std::any_of(m_dynamicPilePoses.begin(), m_dynamicPilePoses.end(),
                                         [&](const DynamicPilePose& d) { return d.name == p->getName(); });
        if (dynamic)
            continue;
        float l, t, r, b;
        p->getBounds(l, t, r, b);
        // The first measured pile sets the rectangle outright. Growing it from the zeros instead
        // would pull the origin into a table that lies elsewhere.
        if (!any) {
            left = l, top = t, right = r, bottom = b;
            any = true;
        } else {
            left = std::min(left, l), top = std::min(top, t);
            right = std::max(right, r), bottom = std::max(bottom, b);
        }
    }
    return any;
}

// ---------------------------------------------------------------- start

void Kartenmanager::startGame(const std::wstring& seedText, bool instant,
                              const std::vector<std::pair<int32_t, int32_t>>& wildcards,
                              const std::vector<std::pair<int32_t, int32_t>>& jokers, float points) {
    m_state = 0;
    m_endReported = false;
    m_lostBy = LostBy::None;
    // The judge has to let go before new cards are made: its reset ends a running search and drops
    // the copy and table keys that belong to the previous cards.
    if (m_endJudge)
        m_endJudge->reset();
    m_seedText = seedText;
    m_points = m_displayedPoints = points;
    uint32_t seed;
    // An empty text takes the seed from the clock, and its number is stored as the text so that
    // this deal can be named later.
    if (m_seedText.empty()) {
        seed = crt::getTickCount();
        m_seedText = seedToText(seed);
    } else {
        seed = seedFromText(m_seedText);
    }
    // Seeding comes before deck and deal, because the pick in dealCard draws from crt::rand. An
    // extra draw slipped in between would change what a given seed deals.
    crt::srand(seed);
    createDeck();
    // Only the numbers of owned extras are passed, for the caps. The extras themselves are added
    // after the deal and so cannot be dealt to a pile.
    deal(uint32_t(wildcards.size()), uint32_t(jokers.size()), instant);
    // The sort works on a copy and goes by value alone; wildcards of equal value keep the order
    // the player brought them in.
    std::vector<std::pair<int32_t, int32_t>> sorted = wildcards;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [colour, value] : sorted)
        addWildcard(colour, value);
    for (const auto& [colour, value] : jokers)
        addJoker(colour, value);
    for (Kartenstapel* p : m_piles)
        p->revealByChance(m_makeVisibleRatio);
    layoutPiles();
    float l, t, r, b;
    getPlayBounds(l, t, r, b);
    const float w = r - l, h = b - t;
    // The extra space is a share of the measured width or height. With a width of 1000, an
    // m_extraSpace[0] of 0.1 moves the left edge out by 100.
    m_viewRect = {l - m_extraSpace[0] * w, t - m_extraSpace[1] * h, r + m_extraSpace[2] * w,
                  b + m_extraSpace[3] * h};
    m_hooks->viewRectChanged();
    m_gameStyle->clearStreaks();
    m_gameStyle->resetMultiplier();
    // Special piles and automatic rules act before pushState below, so the first snapshot already
    // contains their effect.
    checkSpecialPile(false);
    applyAutoRules(false);
    // No verdict before the dealt cards have arrived and the player could
    // act: the clock has run or the player has taken a step.
    m_dealFlight = 0.0f;
    if (!instant) {
        // The flight lasts as long as the slowest card: its delay plus the time for the longest
        // allowed distance. A distance of 1500 at speed 3000 adds 0.5 to each delay; a speed of 0
        // adds nothing instead of dividing by zero.
        const float speed = m_look.anordnenSpeed * m_look.anordnenSpeedMult;
        const float travel = speed > 0.0f ? m_look.anordnenMaxLinDist / speed : 0.0f;
        for (const Karte* c : m_cards)
            m_dealFlight = std::max(m_dealFlight, c->getDelayTimer() + travel);
    }
    m_recheckTimer = -1.0f;
    pushState();
    m_dealClockHeld = !instant;
    m_viewRectDirty = true;
}

} // namespace Solitaire
