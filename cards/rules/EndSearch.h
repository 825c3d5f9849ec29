#pragma once
// Whether a running game can still be won. A copy of the table (piles and
// cards of its own, made from the live ones) is laid out from a packed form
// of a table and played through the engine's own move calls: every table in
// reach is met once, until a won table turns up, none is left (the game is
// lost), or the bound is reached (undecided). The copy belongs to the thread
// that searches, so a search can run beside the frame.
//
// The judge keeps, per engine, the tables met in the game, decides when a
// search is due (no move marked useful, or a move brought back a table met
// before), runs it within the settle pass or on a worker thread, and hands
// the engine a verdict that belongs to the table as it lies.

#include "platform/math/D3DXMath.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Solitaire {

class Karte;
class Kartenmanager;
class Kartenstapel;
struct MoveHint;

// A table's 128-bit key (two independent hashes of its packed form).
struct TableKey {
    uint64_t a = 0, b = 0;
    bool operator==(const TableKey& o) const { return a == o.a && b == o.b; }
    bool operator!=(const TableKey& o) const { return !(*this == o); }
};
struct TableKeyHash {
    size_t operator()(const TableKey& k) const { return size_t(k.a ^ (k.b >> 1)); }
};
using TableKeySet = std::unordered_set<TableKey, TableKeyHash>;

enum class EndSearchOutcome : uint8_t {
    Winnable,  // a won table is in reach
    Lost,      // every table in reach was met and none is won
    Undecided, // the bound came first, or a shuffle lies on the way
    Open,      // a move leads to a table the game has not met (no search was needed)
    Cancelled
};

struct EndSearchResult {
    EndSearchOutcome outcome = EndSearchOutcome::Undecided;
    size_t tables = 0;         // distinct tables met
    bool boundReached = false; // the search stopped at its bound
    bool chance = false;       // a shuffle lay in reach: what follows it is not known
    // Every action from the first table that gets the game on (by the hint
    // list's marks) leads to a table the game met, or the game came back to
    // it where no move is marked useful: going round.
    bool cycled = false;
};

// A copy of a live table to search on.
class TableCopy {
public:
    // Made on the live table's thread; the copy is then used by one thread at a time.
    explicit TableCopy(const Kartenmanager& live);
    ~TableCopy();
    TableCopy(const TableCopy&) = delete;
    TableCopy& operator=(const TableCopy&) = delete;

    // The live engine still has the cards and piles the copy was made of.
    bool fits(const Kartenmanager& live) const;
    // The live table packed: every arrangement's cards with their faces, the
    // redeals left, the wildcard and joker marks, locks and keys.
    std::string packLive(const Kartenmanager& live) const;
    static TableKey keyOf(const std::string& packed);

    struct Job {
        size_t bound = 0;
        // Tables the game met: with it, the result tells whether every action
        // from the first table leads to one of them (cycled).
        const TableKeySet* met = nullptr;
        // Which of the first table's actions count for going round (the hint
        // list's useful marks, in its order; the player's own wildcards and
        // jokers after it always count); empty: all of them.
        const std::vector<uint8_t>* counted = nullptr;
        bool stopWhenOpen = false; // an action to a table not met ends the search (Open)
        bool firstOnly = false;    // only the first table's actions are tried
        const std::atomic<bool>* cancel = nullptr;
        TableKeySet* visited = nullptr; // receives the tables met
    };
    // Searches from a packed table on the calling thread.
    EndSearchResult search(const std::string& root, const Job& job);

    // The copy's engine (tests look at the tables it lays out).
    Kartenmanager& engine() { return *m_engine; }
    // Lays the packed table out on the copy; packs the copy's table.
    void unpack(const std::string& packed);
    std::string pack() const;

private:
    int64_t value() const;
    void packInto(std::string& out, const std::vector<Kartenstapel*>& piles, bool live) const;
    uint16_t liveIndex(const Karte* c) const;
    bool act(const MoveHint& h);
    // Rebuilds the copy's hint list; `extra` receives the moves of the
    // player's wildcard and joker row.
    void collectActions(std::vector<MoveHint>& extra) const;
    // Lays the packed table out, again only where it differs from the table
    // the copy holds (m_current).
    void restore(const std::string& packed);
    size_t pileEnd(const std::string& packed, size_t at, const Kartenstapel& p) const;
    void layPile(const std::string& packed, size_t at, Kartenstapel& p);
    void layMarks(const std::string& packed, size_t at);

    std::unique_ptr<Kartenmanager> m_engine;
    std::vector<const Karte*> m_liveCards;
    std::vector<const Kartenstapel*> m_livePiles;
    std::unordered_map<const Karte*, uint16_t> m_liveIndex;
    std::vector<Karte*> m_cards; // the copy's cards by index
    std::vector<uint16_t> m_marked; // cards that carried a lock or key when the copy was made
    std::string m_current; // the copy's table packed, when known
    // Work lists of laying a table out.
    std::vector<uint8_t> m_placed, m_faceUp, m_moved;
    std::vector<D3DXVECTOR4> m_locks, m_keys;
    std::vector<std::pair<size_t, size_t>> m_changed; // pile index, its part's offset
};

// Searches the live table as it lies, on this thread (tests, tools, the benchmark).
EndSearchResult searchForWin(const Kartenmanager& live, size_t bound);

// Per engine: the tables met in a game, when a search is due, and its verdict.
class EndJudge {
public:
    explicit EndJudge(Kartenmanager& engine);
    ~EndJudge();
    EndJudge(const EndJudge&) = delete;
    EndJudge& operator=(const EndJudge&) = delete;

    // A new deal, a cleared engine or a loaded quick save: nothing met, nothing told.
    void reset();
    // The settle pass of a running game: notes the table and starts a search
    // when one is due. afterUndo: the table came back by undo.
    void settled(bool afterUndo);
    // A finished search for the table as it lies now; false when there is none.
    bool take(EndSearchResult& out);
    void wait();
    bool running() const { return m_thread.joinable(); }

    bool m_inline = true;
    size_t m_bound = 0;
    bool m_told = false;

private:
    // tell: the player goes round where no move is marked useful; an
    // undecided result is then told (cycled).
    void start(std::string root, const TableKey& key, bool withMet, bool stopWhenOpen, bool firstOnly,
               bool tell);
    void stop();
    void collect(); // a finished worker's result becomes the ready one
    // The search itself, on the thread that runs it.
    void runJob();
    // A search's result (m_jobResult) becomes the ready one, on the engine's thread.
    void finish();

    Kartenmanager& m_engine;
    std::unique_ptr<TableCopy> m_copy;
    TableKeySet m_met;
    std::unordered_map<TableKey, EndSearchResult, TableKeyHash> m_known;
    std::vector<TableKey> m_undecidedReach; // the tables the last undecided search met, sorted
    TableKey m_current;
    bool m_haveCurrent = false;
    bool m_ready = false;
    TableKey m_readyKey;
    EndSearchResult m_readyResult;

    // The worker.
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    TableKey m_jobKey;
    bool m_jobTell = false;
    std::string m_jobRoot;
    TableKeySet m_jobMet;
    std::vector<uint8_t> m_jobCounted;
    TableCopy::Job m_job;
    EndSearchResult m_jobResult;
    TableKeySet m_jobVisited;
    std::vector<TableKey> m_jobReach;
};

} // namespace Solitaire
