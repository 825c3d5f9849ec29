#pragma once
// Statistics records: what the player does (clicks, games, undos, moves,
// combos, time). Several records are counted at once: the profile's lifetime
// record "DEFAULT", the running game's "STATS" and the variant's own record.
// The set lists the records being counted; every counting call adds to all of
// them, so nobody counts into a single record.

#include "core/NamedObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

class Statistik : public Ostrel::NamedObject {
public:
    explicit Statistik(const std::wstring& name);
    explicit Statistik(Ostrel::XMLNode& node);

    // Counters 0, maximum multiplier 1.0.
    void reset();

    // Attributes in any order; an absent key leaves its field.
    void load(Ostrel::XMLNode& node) override;
    // "NAME", then the fifteen counters in the file's order.
    void save(Ostrel::XMLNode& node) override;

    uint32_t m_mouseKm = 0;
    uint32_t m_clicks = 0;
    uint32_t m_doubleClicks = 0;
    uint32_t m_failedDoubleClicks = 0;
    uint32_t m_started = 0;
    uint32_t m_won = 0;
    uint32_t m_ended = 0;
    uint32_t m_undos = 0;
    float m_time = 0.0f;
    uint32_t m_tipps = 0;
    uint32_t m_mix = 0;
    uint32_t m_moved = 0;
    uint32_t m_anzCombos = 0;
    uint32_t m_maxCombo = 0;
    uint32_t m_combos = 0;
    float m_maxMultiplier = 1.0f; // never stored
};

class StatistikSet {
public:
    static StatistikSet* instance();
    ~StatistikSet();
    StatistikSet(const StatistikSet&) = delete;
    StatistikSet& operator=(const StatistikSet&) = delete;

    // Releases every record; a new "DEFAULT" is listed alone.
    void reset();
    // The block's first "STATISTIK" child into the default record; its name
    // stays "DEFAULT" whatever the stored one says.
    void loadList(Ostrel::XMLNode& block);
    // Appends a "STATISTIK" child written by the default record.
    void saveList(Ostrel::XMLNode& block);

    void remove(const std::wstring& name);
    // Takes its own reference; a listed record of the same name is dropped.
    void add(Statistik* record);
    // The set holds the creation reference.
    Statistik* addNew(const std::wstring& name);

    Statistik* find(const std::wstring& name) const;
    Statistik* getDefault() const { return m_default; }
    const std::vector<Statistik*>& getRecords() const { return m_records; }

    void addMouseDistance(uint32_t n);
    void countClick();
    void countDoubleClick();
    void countFailedDoubleClick();
    void countStarted();
    void countWon();
    void countEnded();
    void addUndos(uint32_t n);
    void addTime(float t);
    void countTip();
    void countMix();
    void addMoved(uint32_t n);
    void countAnzCombos();
    void countCombos();
    void updateMaxCombo(uint32_t v);
    void updateMaxMultiplier(float v);

private:
    StatistikSet();
    template <class F> void forAll(F f) {
        for (Statistik* s : m_records)
            f(*s);
    }

    std::vector<Statistik*> m_records;
    Statistik* m_default = nullptr;
};

} // namespace Solitaire
