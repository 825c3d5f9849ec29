// The search for a win and the judge that runs it (see EndSearch.h).

#include "cards/rules/EndSearch.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/rules/RuleRandom.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <queue>

namespace Solitaire {

using Anordnung = Kartenstapel::Anordnung;

namespace {

// Ends the run of cards of one arrangement in a packed table. A card entry is its index times two
// plus the face-up bit, so indices below 0x7FFF cannot produce this value.
constexpr uint16_t kRunEnd = 0xFFFF;
// Results kept per table before the oldest are forgotten.
constexpr size_t kKnownTables = 512;

void put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

// A read past the end answers with the end mark, so the loop in layPile finishes even on a packed
// table that is cut short.
uint16_t get16(const std::string& in, size_t& at) {
    if (at + 2 > in.size())
        return kRunEnd;
    const uint16_t v = uint16_t(uint8_t(in[at]) | (uint16_t(uint8_t(in[at + 1])) << 8));
    at += 2;
    return v;
}

// Copies the bytes of the object as they lie in memory, so it suits plain values such as the
// counters and vectors packed here, but nothing that holds pointers to its own data.
template <class T> void putRaw(std::string& out, const T& v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.append(bytes, sizeof(T));
}

// If too few bytes are left, the value stays zero, but the position still moves on by the full
// size.
template <class T> T getRaw(const std::string& in, size_t& at) {
    T v{};
    if (at + sizeof(T) <= in.size())
        std::memcpy(&v, in.data() + at, sizeof(T));
    at += sizeof(T);
    return v;
}

// Shifting with xor and multiplying by an odd number can both be undone, so two different inputs
// do not end in the same output.
uint64_t mix64(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

// runJob sorts the reached tables with this order and settled searches them with it; binary_search
// needs both to use the same one.
bool keyLess(const TableKey& x, const TableKey& y) {
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

bool isExtraPile(const Kartenstapel* p) {
    return p->m_pileType == PILE_WILDCARD || p->m_pileType == PILE_JOKER || p->m_pileType == PILE_WILDCARD_JOKER;
}

// A click that shuffles what it fetches: the cards it deals are not known before.
bool isChance(const MoveHint& h) {
    return h.emptyClick && h.source && (h.source->m_emptyClick & EMPTY_STAPEL_MISCHEN) &&
           h.source->emptyClickWouldAct();
}

} // namespace

// ---------------------------------------------------------------- the copy

TableCopy::TableCopy(const Kartenmanager& live) : m_engine(std::make_unique<Kartenmanager>()) {
    // Builds a second engine with the same piles and cards but lays no card on a pile; that is
    // left to unpack and restore. Live piles and cards are remembered by address, so that fits can
    // later tell whether the copy still belongs to the game.
    Kartenmanager& copy = *m_engine;
    copy.m_searchCopy = true;
    copy.m_autoCheckEnd = false;
    copy.m_name = live.m_name;
    copy.m_cardCount = live.m_cardCount;
    copy.m_cardsNotInGoal = live.m_cardsNotInGoal;
    const size_t total = live.getCards().size();
    for (const Kartenstapel* p : live.getPiles()) {
        auto* q = new Kartenstapel(p->getObjectIndex());
        q->setName(p->getName());
        q->setEngine(&copy);
        q->copyFromTemplate(*p);
        q->setLookSource(&copy.getLook());
        for (Anordnung* a : q->getArrangements()) {
            a->linkNested();
            // Every slot a card could take has its jitter already: a move on
            // the copy never draws from the visual random source.
            a->m_slotOffsets.assign(total + 1, D3DXVECTOR2(0.0f, 0.0f));
            a->m_slotRotations.assign(total + 1, 0.0f);
        }
        copy.m_piles.push_back(q);
        m_livePiles.push_back(p);
    }
    bool plain = true;
    for (const Kartenstapel* p : live.getPiles())
        plain = plain && !isExtraPile(p);
    for (size_t i = 0; i < total; ++i) {
        const Karte* c = live.getCards()[i];
        plain = plain && !c->isStar() && !c->isWildcard() && !c->isJoker();
        // The copy's card gets its position in the live card list as object index. Card i here
        // thus stands for live card i, and packing either side writes the same number for it.
        auto* k = new Karte(c->getValue(), c->getColour(), c->getPackNumber(), int32_t(i));
        k->setLookSource(&copy.getLook());
        k->setWildcard(c->isWildcard());
        k->setJoker(c->isJoker());
        copy.m_cards.push_back(k);
        m_cards.push_back(k);
        m_liveCards.push_back(c);
        m_liveIndex.emplace(c, uint16_t(i));
        const D3DXVECTOR4 lock = c->getLock(), key = c->getKey();
        const float marks[8] = {lock.x, lock.y, lock.z, lock.w, key.x, key.y, key.z, key.w};
        // Cards with any lock or key at this moment are listed, and only these have their locks
        // and keys written into packed tables.
        if (std::any_of(std::begin(marks), std::end(marks), [](float v) { return v != 0.0f; }))
            m_marked.push_back(uint16_t(i));
    }
    // Without stars, locks, keys, wildcards or jokers the automatic rules
    // have nothing to do on the copy.
    copy.m_searchCopyPlain = plain && m_marked.empty();
}

TableCopy::~TableCopy() = default;

// Compares addresses in order, not values: a card added, removed or replaced makes the copy
// unusable, while a mere move between piles does not.
bool TableCopy::fits(const Kartenmanager& live) const {
    const std::vector<Karte*>& cards = live.getCards();
    const std::vector<Kartenstapel*>& piles = live.getPiles();
    return cards.size() == m_liveCards.size() && piles.size() == m_livePiles.size() &&
           std::equal(cards.begin(), cards.end(), m_liveCards.begin()) &&
           std::equal(piles.begin(), piles.end(), m_livePiles.begin());
}

uint16_t TableCopy::liveIndex(const Karte* c) const {
    const auto it = m_liveIndex.find(c);
    return it == m_liveIndex.end() ? uint16_t(0x7FFF) : it->second;
}

// Writes the table as bytes: for each pile the runs of its arrangements, each closed by kRunEnd,
// plus the redeal counter where the pile has one; then the wildcard and joker bits, then the locks
// and keys of the marked cards. pileEnd, layPile and layMarks read this layout, so a change here
// has to be made there too.
void TableCopy::packInto(std::string& out, const std::vector<Kartenstapel*>& piles, bool live) const {
    out.clear();
    out.reserve(2 * m_cards.size() + 8 * piles.size() + 16);
    for (const Kartenstapel* p : piles) {
        for (const Anordnung* a : p->getArrangements()) {
            for (const Karte* c : a->getCards()) {
                const uint16_t index = live ? liveIndex(c) : uint16_t(c->getObjectIndex());
                // Card 5 is written as 11 when face up and as 10 when face down.
                put16(out, uint16_t(index << 1) | (c->isVisible() ? 1u : 0u));
            }
            put16(out, kRunEnd);
        }
        if (p->m_emptyClick & EMPTY_HOLEN_XMULT)
            putRaw(out, p->m_redealsLeft);
    }
    // Wildcard and joker marks, two bits a card.
    auto cardAt = [&](size_t i) -> const Karte* { return live ? m_liveCards[i] : m_cards[i]; };
    const size_t n = m_cards.size();
    uint8_t bits = 0;
    for (size_t i = 0; i < n; ++i) {
        const Karte* c = cardAt(i);
        const uint32_t shift = uint32_t(2 * (i % 4));
        // Four cards share a byte. Card 5 lies in the second byte at shift 2, so as a joker it
        // adds 2 << 2 = 8.
        bits = uint8_t(bits | ((c->isWildcard() ? 1u : 0u) << shift) | ((c->isJoker() ? 2u : 0u) << shift));
        if (i % 4 == 3 || i + 1 == n) {
            out.push_back(char(bits));
            bits = 0;
        }
    }
    for (uint16_t i : m_marked) {
        putRaw(out, cardAt(i)->getLock());
        putRaw(out, cardAt(i)->getKey());
    }
}

std::string TableCopy::packLive(const Kartenmanager& live) const {
    std::string out;
    packInto(out, live.getPiles(), true);
    return out;
}

std::string TableCopy::pack() const {
    std::string out;
    packInto(out, m_engine->getPiles(), false);
    return out;
}

// Reduces a packed table to 128 bits, and tables are compared by this key from then on. The length
// goes into both starting values, since the last bytes are padded with zeros and would otherwise
// look the same as a text that really ends in zeros.
TableKey TableCopy::keyOf(const std::string& packed) {
    uint64_t a = 0x243F6A8885A308D3ull ^ packed.size(), b = 0x13198A2E03707344ull + packed.size();
    size_t i = 0;
    for (; i + 8 <= packed.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, packed.data() + i, 8);
        a = mix64(a ^ w) * 0x9E3779B97F4A7C15ull;
        b = mix64(b + w * 0xA0761D6478BD642Full) ^ (b >> 29);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, packed.data() + i, packed.size() - i);
    a = mix64(a ^ tail ^ 0xE7037ED1A0B428DBull);
    b = mix64(b + tail * 0x8EBC6AF09C88C6E3ull);
    return {a, b};
}

// Finds where a pile's part ends by counting one end mark for each arrangement, then stepping over
// the redeal counter if the pile has one.
size_t TableCopy::pileEnd(const std::string& packed, size_t at, const Kartenstapel& p) const {
    for (size_t runs = p.getArrangements().size(); runs > 0 && at + 2 <= packed.size(); at += 2)
        if (uint8_t(packed[at]) == 0xFF && uint8_t(packed[at + 1]) == 0xFF)
            --runs;
    if (p.m_emptyClick & EMPTY_HOLEN_XMULT)
        at += sizeof(int32_t);
    return at;
}

// Appends to the arrangements, so the caller has to empty them first. The position is passed by
// value and the caller gets the end from pileEnd. Faces are only noted in m_faceUp here;
// placeMarks applies them later.
void TableCopy::layPile(const std::string& packed, size_t at, Kartenstapel& p) {
    for (Anordnung* a : p.getArrangements()) {
        for (uint16_t v = get16(packed, at); v != kRunEnd; v = get16(packed, at)) {
            const size_t index = v >> 1;
            if (index >= m_cards.size())
                continue;
            Karte* c = m_cards[index];
            a->cards().push_back(c);
            if (c->getOwnerPile() != &p)
                c->setOwnerPile(&p);
            m_placed[index] = 1;
            m_faceUp[index] = uint8_t(v & 1u);
        }
    }
    if (p.m_emptyClick & EMPTY_HOLEN_XMULT)
        p.m_redealsLeft = getRaw<int32_t>(packed, at);
}

// Sets the marks of all cards, not just the changed ones. Locks and keys begin at zero, so a card
// outside m_marked ends up with none.
void TableCopy::layMarks(const std::string& packed, size_t at) {
    for (size_t i = 0; i < m_cards.size(); i += 4) {
        const uint8_t bits = at < packed.size() ? uint8_t(packed[at]) : 0;
        ++at;
        for (size_t j = i; j < i + 4 && j < m_cards.size(); ++j) {
            m_cards[j]->setWildcard((bits >> (2 * (j % 4))) & 1u);
            m_cards[j]->setJoker((bits >> (2 * (j % 4))) & 2u);
        }
    }
    const D3DXVECTOR4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    m_locks.assign(m_cards.size(), zero);
    m_keys.assign(m_cards.size(), zero);
    for (uint16_t i : m_marked) {
        m_locks[i] = getRaw<D3DXVECTOR4>(packed, at);
        m_keys[i] = getRaw<D3DXVECTOR4>(packed, at);
    }
}

// Lays out the whole table from nothing. Cover links are built last, because they depend on cards
// that already lie in their arrangements.
void TableCopy::unpack(const std::string& packed) {
    Kartenmanager& e = *m_engine;
    for (Kartenstapel* p : e.getPiles())
        for (Anordnung* a : p->getArrangements())
            a->cards().clear();
    m_placed.assign(m_cards.size(), 0);
    m_faceUp.assign(m_cards.size(), 0);
    size_t at = 0;
    for (Kartenstapel* p : e.getPiles()) {
        layPile(packed, at, *p);
        at = pileEnd(packed, at, *p);
    }
    layMarks(packed, at);
    for (size_t i = 0; i < m_cards.size(); ++i) {
        Karte* c = m_cards[i];
        c->cardsBelow().clear();
        c->cardsOnTop().clear();
        // A card found in no run is off the table in this position and must not keep the pile it
        // had in the previous one.
        if (!m_placed[i] && c->getOwnerPile())
            c->setOwnerPile(nullptr);
        c->placeMarks(m_faceUp[i] != 0, m_locks[i], m_keys[i]);
    }
    for (Kartenstapel* p : e.getPiles())
        if (Anordnung* root = p->getRootArrangement())
            root->updateCoverLinks();
    // The copy goes from table to table, so an ending reached on the one before must not carry
    // over.
    e.m_state = 0;
    e.m_endReported = false;
    m_current = packed;
}

void TableCopy::restore(const std::string& packed) {
    // Only the piles whose part differs from the table the copy holds are
    // laid out again: a move changes two or three piles of a dozen.
    if (m_current.empty()) {
        unpack(packed);
        return;
    }
    Kartenmanager& e = *m_engine;
    const std::vector<Kartenstapel*>& piles = e.getPiles();
    m_changed.clear();
    size_t at = 0, was = 0;
    for (size_t i = 0; i < piles.size(); ++i) {
        // Both tables need their own position, since pile parts differ in length: one card moved
        // from pile 2 to pile 5 shifts everything between them by two bytes.
        const size_t end = pileEnd(packed, at, *piles[i]);
        const size_t wasEnd = pileEnd(m_current, was, *piles[i]);
        // The lengths are compared first, so memcmp does not read beyond the shorter part.
        if (end - at != wasEnd - was || std::memcmp(packed.data() + at, m_current.data() + was, end - at) != 0)
            m_changed.push_back({i, at});
        at = end;
        was = wasEnd;
    }
    const bool marksChanged = packed.size() - at != m_current.size() - was ||
                              std::memcmp(packed.data() + at, m_current.data() + was, packed.size() - at) != 0;
    m_placed.assign(m_cards.size(), 0);
    m_moved.assign(m_cards.size(), 0);
    // All changed piles are emptied before any is laid again, so a card that changes piles is not
    // in two lists at once. m_moved notes what was picked up and m_placed what came back.
    for (const auto& [i, from] : m_changed)
        for (Anordnung* a : piles[i]->getArrangements()) {
            for (Karte* c : a->cards()) {
                m_moved[size_t(c->getObjectIndex())] = 1;
                c->cardsBelow().clear();
                c->cardsOnTop().clear();
            }
            a->cards().clear();
        }
    for (const auto& [i, from] : m_changed)
        layPile(packed, from, *piles[i]);
    if (marksChanged)
        layMarks(packed, at);
    for (size_t i = 0; i < m_cards.size(); ++i) {
        Karte* c = m_cards[i];
        if (m_moved[i] && !m_placed[i]) {
            // Taken from the table in the other one (a star collected).
            c->cardsBelow().clear();
            c->cardsOnTop().clear();
            if (c->getOwnerPile())
                c->setOwnerPile(nullptr);
        }
        // m_faceUp is filled in just for cards laid a moment ago, so the others keep the face they
        // show. When the marks are unchanged, the relaid cards keep their present locks and keys
        // as well.
        if (marksChanged)
            c->placeMarks(m_placed[i] ? m_faceUp[i] != 0 : c->isVisible(), m_locks[i], m_keys[i]);
        else if (m_placed[i])
            c->placeMarks(m_faceUp[i] != 0, c->getLock(), c->getKey());
    }
    // Piles that were not touched kept their links, so only the changed ones are rebuilt.
    for (const auto& [i, from] : m_changed)
        if (Anordnung* root = piles[i]->getRootArrangement())
            root->updateCoverLinks();
    e.m_state = 0;
    e.m_endReported = false;
    m_current = packed;
}

// Leaves the engine's own hint list filled and puts further actions into extra. search numbers the
// two as one sequence, hints first, so they must stay separate and in this order.
void TableCopy::collectActions(std::vector<MoveHint>& extra) const {
    Kartenmanager& e = *m_engine;
    e.collectHints();
    extra.clear();
    for (const Kartenstapel* p : e.getPiles()) {
        // The player's wildcards and jokers are theirs to play as well.
        if (isExtraPile(p)) {
            p->findMovesFrom(e.getPiles(), extra);
            continue;
        }
        // A pile whose turn-over clicks stand in the hint list instead of its
        // moves may still have face-up cards a player could drag.
        const bool clicks = std::any_of(e.getHints().begin(), e.getHints().end(),
                                        [p](const MoveHint& h) { return h.click && h.source == p; });
        if (clicks)
            p->findMovesFrom(e.getPiles(), extra, true);
    }
}

// Carries out one action on the copy and tells whether it took effect. A hint that is neither a
// move nor a click on an empty pile is treated as a click on a covered card.
bool TableCopy::act(const MoveHint& h) {
    Kartenmanager& e = *m_engine;
    if (h.move)
        return e.moveCards(h.card, h.target, h.targetCard);
    if (h.emptyClick)
        return h.source && e.clickPile(*h.source);
    return h.card && e.clickCoveredCard(*h.card);
}

int64_t TableCopy::value() const {
    // How near a win a table looks, by what a player sees at a glance: cards
    // home first, then empty columns, runs built down (more in one suit),
    // breaks and cards still face down. It only orders the search: the
    // most promising table is looked at next, so a win turns up early.
    const Kartenmanager& e = *m_engine;
    int64_t v = 0;
    for (const Kartenstapel* p : e.getPiles()) {
        // At 1000 a card, the goal piles outweigh the smaller terms in most positions.
        if (p->m_goalKind != 0) {
            v += 1000 * int64_t(p->getCardCount());
            continue;
        }
        if (p->m_pileType != PILE_TABLEAU)
            continue;
        bool empty = true;
        for (const Anordnung* a : p->getArrangements()) {
            const std::vector<Karte*>& cards = a->getCards();
            empty = empty && cards.empty();
            for (size_t i = 0; i < cards.size(); ++i) {
                const Karte* c = cards[i];
                if (!c->isVisible()) {
                    v -= 60;
                    continue;
                }
                // A face-up card is rated against the one beneath it only if that one is visible
                // too. A value 8 on a value 9 brings 30 in the same colour and 10 in another; any
                // other pairing costs 15.
                if (i == 0 || !cards[i - 1]->isVisible())
                    continue;
                const Karte* below = cards[i - 1];
                if (below->getValue() == c->getValue() + 1)
                    v += below->getColour() == c->getColour() ? 30 : 10;
                else
                    v -= 15;
            }
        }
        if (empty)
            v += 150;
    }
    return v;
}

// Tries the actions of the best-rated open table, tests each result for a win and queues the
// tables not seen before. A win ends the search at once. Lost is returned only when the queue runs
// empty and no action with an unknown outcome was skipped.
EndSearchResult TableCopy::search(const std::string& root, const Job& job) {
    const ThreadRuleRandom ownRandom;
    EndSearchResult result;
    TableKeySet local;
    // With job.visited the caller keeps the set of seen keys after the search; runJob draws its
    // list of reached tables from it.
    TableKeySet& seen = job.visited ? *job.visited : local;
    seen.clear();
    seen.reserve(std::min<size_t>(job.bound + 1, 1u << 16));
    seen.insert(keyOf(root));
    // Best first; among tables that look alike the newest, so the search
    // goes deep along one line before it turns to another.
    struct Open {
        int64_t value;
        uint32_t order;
        std::string table;
        // priority_queue hands out the greatest element, so "less" means a lower value or, at
        // equal value, an earlier order number.
        bool operator<(const Open& o) const { return value != o.value ? value < o.value : order < o.order; }
    };
    std::priority_queue<Open> open;
    uint32_t order = 0;
    open.push({0, order++, root});
    std::vector<MoveHint> extra;
    bool first = true;
    while (!open.empty()) {
        // Cancelling is checked once per table, so a waiting stop() may have to sit through all
        // the moves of the table in hand.
        if (job.cancel && job.cancel->load(std::memory_order_relaxed)) {
            result.outcome = EndSearchOutcome::Cancelled;
            result.tables = seen.size();
            return result;
        }
        const std::string table = open.top().table;
        open.pop();
        restore(table);
        collectActions(extra);
        // The hint list stays as it is while its actions are tried: the copy
        // rebuilds it only at the next collectActions.
        const std::vector<MoveHint>& hints = m_engine->getHints();
        const size_t count = hints.size() + extra.size();
        bool allMet = true;
        for (size_t i = 0; i < count; ++i) {
            const MoveHint& h = i < hints.size() ? hints[i] : extra[i - hints.size()];
            if (isChance(h)) {
                // The result of such a click cannot be computed, so it is skipped, but it remains
                // a possible way out: the search may no longer answer Lost. On the first table it
                // also counts as a move leading somewhere new.
                result.chance = true;
                if (first && (!job.counted || i >= job.counted->size() || (*job.counted)[i] != 0))
                    allMet = false;
                continue;
            }
            // The action tried before has altered the copy, so each one starts again from the
            // table under study.
            restore(table);
            if (!act(h))
                continue;
            m_engine->settleSearchCopy();
            if (m_engine->meetsWin()) {
                result.outcome = EndSearchOutcome::Winnable;
                result.tables = seen.size();
                return result;
            }
            std::string packed = pack();
            // The copy now holds the table after the move; recording it lets the next restore
            // compare against that and relay just the piles that differ.
            m_current = packed;
            const TableKey key = keyOf(packed);
            // The counted list describes the hints of the starting table, so it matters only while
            // first is set. Actions beyond its end count as well.
            const bool counted = !job.counted || i >= job.counted->size() || (*job.counted)[i] != 0;
            if (first && job.met && counted && !job.met->count(key))
                allMet = false;
            // The rating reads the copy as it lies after the move, so it has to happen before the
            // next restore. A key seen before is not queued again, which keeps moves back and
            // forth from running forever.
            if (seen.insert(key).second)
                open.push({value(), order++, std::move(packed)});
        }
        if (first) {
            first = false;
            // The game goes round when every counted move from the starting table leads to a table
            // already met.
            result.cycled = job.met && allMet;
            if (job.met && !allMet && job.stopWhenOpen) {
                result.outcome = EndSearchOutcome::Open;
                result.tables = seen.size();
                return result;
            }
            if (job.firstOnly) {
                result.outcome = EndSearchOutcome::Undecided;
                result.tables = seen.size();
                return result;
            }
        }
        // Checked after a table is finished, so the number of seen tables may pass the bound by
        // that table's last moves. Open tables may remain, hence no verdict.
        if (seen.size() >= job.bound) {
            result.outcome = EndSearchOutcome::Undecided;
            result.boundReached = true;
            result.tables = seen.size();
            return result;
        }
    }
    result.outcome = result.chance ? EndSearchOutcome::Undecided : EndSearchOutcome::Lost;
    result.tables = seen.size();
    return result;
}

// Searches on the calling thread and returns when there is a result; no cancel flag is set and no
// met tables are compared.
EndSearchResult searchForWin(const Kartenmanager& live, size_t bound) {
    TableCopy copy(live);
    TableCopy::Job job;
    job.bound = bound;
    return copy.search(copy.packLive(live), job);
}

// ---------------------------------------------------------------- the judge

EndJudge::EndJudge(Kartenmanager& engine) : m_engine(engine) {}

// A std::thread destroyed while still joinable ends the program, so the search is stopped and
// joined first.
EndJudge::~EndJudge() {
    stop();
}

// Asks the search to cancel and waits for it. The result is dropped, because finish is not called,
// and both flags are cleared for the next start.
void EndJudge::stop() {
    if (!m_thread.joinable())
        return;
    m_cancel.store(true, std::memory_order_relaxed);
    m_thread.join();
    m_cancel.store(false, std::memory_order_relaxed);
    m_done.store(false, std::memory_order_relaxed);
}

void EndJudge::reset() {
    stop();
    m_copy.reset();
    m_met.clear();
    m_known.clear();
    m_undecidedReach.clear();
    m_haveCurrent = false;
    m_ready = false;
    m_told = false;
}

// Takes in the table the game has come to rest on and decides whether it calls for a search: when
// no useful move is left, or when a move has brought back an earlier table. Otherwise a search
// still running for another table is stopped.
void EndJudge::settled(bool afterUndo) {
    collect();
    if (!m_copy || !m_copy->fits(m_engine)) {
        // Cards came or went (a joker bought, its purchase undone): the packed
        // form of every table changes with them.
        stop();
        // The old search works on the old copy and has to be stopped before that is replaced. Keys
        // made with the former card list would not match new ones, so everything remembered goes
        // too.
        m_copy = std::make_unique<TableCopy>(m_engine);
        m_met.clear();
        m_known.clear();
        m_undecidedReach.clear();
    }
    std::string packed = m_copy->packLive(m_engine);
    const TableKey key = TableCopy::keyOf(packed);
    const bool again = m_haveCurrent && m_current == key; // settled twice, no action between
    // After tables A, B, A the third call is a repeat. After A, A it is not, because the game did
    // not leave the table in between.
    const bool repeat = !m_met.insert(key).second && !again;
    const bool stuck = !m_engine.hasUsefulMove();
    // A move that brings a table back (not an undo) is how a player goes round.
    const bool cycling = repeat && !afterUndo;
    if (m_haveCurrent && m_current != key)
        m_ready = false;
    m_current = key;
    m_haveCurrent = true;
    if (running() && m_jobKey == key)
        return;
    if (!stuck && !cycling) {
        stop();
        return;
    }
    const auto known = m_known.find(key);
    // A table counts as undecided if its own search ended so, or if it is among the tables the
    // last bounded search reached without an answer.
    const bool undecided = (known != m_known.end() && known->second.outcome == EndSearchOutcome::Undecided) ||
                           (known == m_known.end() &&
                            std::binary_search(m_undecidedReach.begin(), m_undecidedReach.end(), key, keyLess));
    if (known != m_known.end() && known->second.outcome == EndSearchOutcome::Winnable)
        return;
    // A player who goes round where nothing is marked useful is told when
    // the search finds no answer.
    const bool tell = cycling && stuck;
    if (undecided) {
        // Searched before without an answer: only whether the game goes round
        // here is still to learn, for the notice.
        if (tell && !m_told) {
            m_ready = true;
            m_readyKey = key;
            m_readyResult = known != m_known.end() ? known->second : EndSearchResult();
            m_readyResult.outcome = EndSearchOutcome::Undecided;
            m_readyResult.cycled = true;
        } else if (cycling && !m_told) {
            // Tries just the moves of this table, enough to learn whether they all lead back to
            // tables already met.
            start(std::move(packed), key, true, true, true, false);
        }
        return;
    }
    // With useful moves left, the search may stop as soon as one move leads somewhere new. A stuck
    // table is searched on up to the bound.
    start(std::move(packed), key, cycling, !stuck, false, tell);
}

// The job points to members of the judge, which the thread reads without a lock. They are filled
// here after stop() and before the thread begins, and must not be changed while it runs.
void EndJudge::start(std::string root, const TableKey& key, bool withMet, bool stopWhenOpen, bool firstOnly,
                     bool tell) {
    stop();
    m_ready = false;
    m_jobTell = tell;
    m_job = TableCopy::Job();
    m_job.bound = m_bound;
    m_job.stopWhenOpen = stopWhenOpen;
    m_job.firstOnly = firstOnly;
    m_job.cancel = &m_cancel;
    m_job.visited = &m_jobVisited;
    m_jobMet.clear();
    if (withMet) {
        // A copy, because settled goes on adding to m_met while the search reads its set.
        m_jobMet = m_met;
        m_job.met = &m_jobMet;
        m_jobCounted.clear();
        for (const MoveHint& h : m_engine.getHints())
            m_jobCounted.push_back(h.useful ? 1 : 0);
        m_job.counted = &m_jobCounted;
    }
    m_jobKey = key;
    m_jobRoot = std::move(root);
    // Run inline, the result is ready when start returns, and m_done plays no part.
    if (m_inline) {
        runJob();
        finish();
        return;
    }
    m_done.store(false, std::memory_order_relaxed);
    m_thread = std::thread([this] {
        runJob();
        // Set last, with release order: once collect sees the flag, the job's result and reached
        // tables are complete.
        m_done.store(true, std::memory_order_release);
    });
}

void EndJudge::runJob() {
    m_jobResult = m_copy->search(m_jobRoot, m_job);
    // The tables an undecided search met, kept in a sorted list; the big
    // sets are given back here, on the searching thread, not in a frame.
    m_jobReach.clear();
    if (m_jobResult.outcome == EndSearchOutcome::Undecided && m_jobResult.boundReached) {
        m_jobReach.assign(m_jobVisited.begin(), m_jobVisited.end());
        std::sort(m_jobReach.begin(), m_jobReach.end(), keyLess);
    }
    // Swapping with an empty set gives the memory back, whereas clear() may keep the buckets.
    TableKeySet().swap(m_jobVisited);
    TableKeySet().swap(m_jobMet);
}

// Does not hold up the caller: while the search still runs it returns at once, and the join comes
// only after the thread has reported that it is done.
void EndJudge::collect() {
    if (!m_thread.joinable() || !m_done.load(std::memory_order_acquire))
        return;
    m_thread.join();
    m_done.store(false, std::memory_order_relaxed);
    finish();
}

void EndJudge::finish() {
    const TableKey key = m_jobKey;
    EndSearchResult result = m_jobResult;
    if (result.outcome == EndSearchOutcome::Cancelled)
        return;
    // An undecided result from a firstOnly job is not kept, as it looked at one table's moves and
    // says nothing about a win. Lost and Open results are not kept here either.
    if (result.outcome == EndSearchOutcome::Winnable ||
        (result.outcome == EndSearchOutcome::Undecided && !m_job.firstOnly)) {
        // A full map is emptied outright before the new result goes in, so it does not grow beyond
        // kKnownTables entries.
        if (m_known.size() >= kKnownTables)
            m_known.clear();
        m_known[key] = result;
    }
    // The swap replaces the list of the previous bounded search, so settled consults the latest
    // one only.
    if (result.outcome == EndSearchOutcome::Undecided && result.boundReached)
        m_undecidedReach.swap(m_jobReach);
    result.cycled = result.cycled || m_jobTell;
    m_ready = true;
    m_readyKey = key;
    m_readyResult = result;
}

// Hands out a result once, and only if it belongs to the table the game rests on now. A result for
// another table is held back.
bool EndJudge::take(EndSearchResult& out) {
    collect();
    if (!m_ready || !m_haveCurrent || m_readyKey != m_current)
        return false;
    m_ready = false;
    out = m_readyResult;
    return true;
}

// Lets the search run to its own end instead of cancelling it, then files the result as collect
// would.
void EndJudge::wait() {
    if (!m_thread.joinable())
        return;
    m_thread.join();
    m_done.store(false, std::memory_order_relaxed);
    finish();
}

} // namespace Solitaire
