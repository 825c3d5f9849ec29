/*
 * Counts play statistics into several named records at once and moves them to and from XML. A
 * counting call on the set applies one small change to each listed record, so a record collects
 * only from add or addNew until remove or reset takes it out. The set holds one reference for each
 * listed record. The default record sits in that list and is also reachable through a second
 * pointer without a reference of its own; loadList and saveList work on that record alone.
 */
#include "progress/Statistik.h"

#include "core/Utilities.h"
#include "core/data/XMLNode.h"
#include "progress/RecordFormat.h"

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

Statistik::Statistik(const std::wstring& name) : NamedObject(name) {}

// Counters begin at their in-class defaults, so a key absent from the node ends up as 0 rather
// than undefined.
Statistik::Statistik(XMLNode& node) : NamedObject(node) {
    load(node);
}

// The name is left alone, so a listed record can still be found by it afterwards.
void Statistik::reset() {
    m_mouseKm = m_clicks = m_doubleClicks = m_failedDoubleClicks = 0;
    m_started = m_won = m_ended = m_undos = 0;
    m_time = 0.0f;
    m_tipps = m_mix = m_moved = m_anzCombos = m_maxCombo = m_combos = 0;
    m_maxMultiplier = 1.0f;
}

namespace {

// Ties an attribute name to a member pointer. Load and save walk the same tables, so a counter
// cannot be read under one key and written under another.
struct CounterKey {
    const wchar_t* key;
    uint32_t Statistik::*field;
};

// The order the file is written in ("MOVED" before "MIX").
const CounterKey kHead[] = {
    {L"MOUSE_KM", &Statistik::m_mouseKm}, {L"CLICK", &Statistik::m_clicks},
    {L"DBL_CLICK", &Statistik::m_doubleClicks}, {L"FAIL_DBL_CLICK", &Statistik::m_failedDoubleClicks},
    {L"STARTED", &Statistik::m_started}, {L"WON", &Statistik::m_won},
    {L"END", &Statistik::m_ended}, {L"UNDOS", &Statistik::m_undos},
};
// The tables are split because TIME is a float and is written between them, while a CounterKey can
// only point at uint32_t members.
const CounterKey kTail[] = {
    {L"TIPPS", &Statistik::m_tipps}, {L"MOVED", &Statistik::m_moved},
    {L"MIX", &Statistik::m_mix}, {L"MAX_COMBO", &Statistik::m_maxCombo},
    {L"ANZ_COMBOS", &Statistik::m_anzCombos}, {L"COMBOS", &Statistik::m_combos},
};

} // namespace

// Loading into a used record keeps the old value of each missing key, so reset must come first
// where old counts may not survive.
void Statistik::load(XMLNode& node) {
    NamedObject::load(node);
    for (const auto& k : kHead)
        if (const XMLAttribute* a = node.findAttribute(k.key))
            this->*k.field = readCounter(*a);
    if (const XMLAttribute* a = node.findAttribute(L"TIME"))
        m_time = a->asFloat();
    for (const auto& k : kTail)
        if (const XMLAttribute* a = node.findAttribute(k.key))
            this->*k.field = readCounter(*a);
}

// Counters are written even when they are 0, so loading the result later replaces old values with
// zeros too.
void Statistik::save(XMLNode& node) {
    NamedObject::save(node);
    for (const auto& k : kHead)
        node.addAttribute(new XMLAttribute(k.key, this->*k.field));
    addExactFloat(node, L"TIME", m_time);
    for (const auto& k : kTail)
        node.addAttribute(new XMLAttribute(k.key, this->*k.field));
}

// ---------------------------------------------------------------------------

StatistikSet* StatistikSet::instance() {
    static StatistikSet set;
    return &set;
}

// The list owns the creation reference; m_default only borrows it.
StatistikSet::StatistikSet() {
    m_default = new Statistik(L"DEFAULT");
    m_records.push_back(m_default);
}

StatistikSet::~StatistikSet() {
    for (Statistik* s : m_records)
        s->release();
    m_records.clear();
    m_default = nullptr;
}

// A record that someone else also references survives this but is no longer counted. A pointer
// fetched earlier from getDefault must be fetched again.
void StatistikSet::reset() {
    for (Statistik* s : m_records)
        s->release();
    m_records.clear();
    m_default = new Statistik(L"DEFAULT");
    m_records.push_back(m_default);
}

// Without a stored child the default record keeps its present values.
void StatistikSet::loadList(XMLNode& block) {
    XMLNode* child = block.findChild(L"STATISTIK");
    if (!child || !m_default)
        return;
    m_default->load(*child);
    // A stored record of another name must not rename the lifetime record:
    // the statistics screen finds it by "DEFAULT".
    if (m_default->getName() != L"DEFAULT")
        m_default->setName(L"DEFAULT");
}

void StatistikSet::saveList(XMLNode& block) {
    if (!m_default)
        return;
    auto* child = new XMLNode(L"STATISTIK");
    m_default->save(*child);
    block.addChild(child);
}

// Takes out each record of that name, not just the first. If name refers to a string inside a
// listed record, the caller must hold a reference to that record, since release may destroy it
// while the loop still compares.
void StatistikSet::remove(const std::wstring& name) {
    for (auto it = m_records.begin(); it != m_records.end();) {
        if ((*it)->getName() == name) {
            Statistik* s = *it;
            it = m_records.erase(it);
            // With the pointer cleared, loadList and saveList return early instead of using a
            // released record. Only reset sets it again.
            if (s == m_default)
                m_default = nullptr;
            s->release();
        } else {
            ++it;
        }
    }
}

// Adding a record that is already listed is harmless to its count: from 1 it rises to 2, remove
// brings it back to 1, and the record moves to the end of the list.
void StatistikSet::add(Statistik* record) {
    if (!record)
        return;
    record->addRef(); // first, so removing a listed record of its own name keeps it alive
    remove(record->getName());
    m_records.push_back(record);
}

// The returned pointer is borrowed; a caller that keeps it beyond the record's removal needs its
// own reference.
Statistik* StatistikSet::addNew(const std::wstring& name) {
    remove(name);
    auto* s = new Statistik(name);
    m_records.push_back(s);
    return s;
}

Statistik* StatistikSet::find(const std::wstring& name) const {
    return Ostrel::findNamedObject(m_records, name);
}

void StatistikSet::addMouseDistance(uint32_t n) {
    forAll([n](Statistik& s) { s.m_mouseKm += n; });
}
void StatistikSet::countClick() {
    forAll([](Statistik& s) { ++s.m_clicks; });
}
void StatistikSet::countDoubleClick() {
    forAll([](Statistik& s) { ++s.m_doubleClicks; });
}
void StatistikSet::countFailedDoubleClick() {
    forAll([](Statistik& s) { ++s.m_failedDoubleClicks; });
}
void StatistikSet::countStarted() {
    forAll([](Statistik& s) { ++s.m_started; });
}
void StatistikSet::countWon() {
    forAll([](Statistik& s) { ++s.m_won; });
}
void StatistikSet::countEnded() {
    forAll([](Statistik& s) { ++s.m_ended; });
}
void StatistikSet::addUndos(uint32_t n) {
    forAll([n](Statistik& s) { s.m_undos += n; });
}
void StatistikSet::addTime(float t) {
    forAll([t](Statistik& s) { s.m_time += t; });
}
void StatistikSet::countTip() {
    forAll([](Statistik& s) { ++s.m_tipps; });
}
void StatistikSet::countMix() {
    forAll([](Statistik& s) { ++s.m_mix; });
}
void StatistikSet::addMoved(uint32_t n) {
    forAll([n](Statistik& s) { s.m_moved += n; });
}
void StatistikSet::countAnzCombos() {
    forAll([](Statistik& s) { ++s.m_anzCombos; });
}
void StatistikSet::countCombos() {
    forAll([](Statistik& s) { ++s.m_combos; });
}
// Each record compares with its own maximum: for v = 5, a record at 8 stays at 8 while one at 3
// becomes 5.
void StatistikSet::updateMaxCombo(uint32_t v) {
    forAll([v](Statistik& s) {
        if (v > s.m_maxCombo)
            s.m_maxCombo = v;
    });
}
// Records start at 1.0, so a multiplier of 1.0 or less changes nothing.
void StatistikSet::updateMaxMultiplier(float v) {
    forAll([v](Statistik& s) {
        if (v > s.m_maxMultiplier)
            s.m_maxMultiplier = v;
    });
}

} // namespace Solitaire
