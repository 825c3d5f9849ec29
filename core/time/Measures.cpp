/*
 * Adds up the time and number of bracketed sections, with m_depth making nested pairs count as
 * one. The manager puts a switch in front of reset and find: while it is off they return the
 * manager itself, whatever the path, and its totals stay untouched.
 */
#include "core/time/Measures.h"

namespace Ostrel {

Measures::Measures(const std::wstring& name) : NamedObject(name) {}

void Measures::start() {
    // Called for its side effect: elapsed() restarts the stopwatch, and the time since the last
    // section is thrown away.
    if (m_depth == 0)
        m_stopwatch.elapsed();
    ++m_depth;
}

void Measures::stop() {
    // Two starts and two stops take the depth through 1, 2, 1, 0, and only the last stop, which
    // meets depth 1, adds time.
    if (m_depth == 1) {
        m_banks[m_currentBank].total += m_stopwatch.elapsed();
        m_banks[m_currentBank].count += 1;
    }
    // Callers keep starts and stops paired; an unpaired stop must not wrap the depth.
    if (m_depth > 0)
        --m_depth;
}

void Measures::update(const int32_t&) {}

Measures* Measures::reset(const std::wstring& path) {
    if (!path.empty())
        return nullptr;
    m_banks[0] = Bank();
    m_banks[1] = Bank();
    return this;
}

Measures* Measures::find(const std::wstring& path, const bool&) {
    return path.empty() ? this : nullptr;
}

void Measures::collect(std::vector<Measures*>&, const int&, const bool&) {}

bool MeasureManager::s_measuring = false;

MeasureManager& MeasureManager::getInstance() {
    static MeasureManager manager;
    return manager;
}

MeasureManager::MeasureManager() : Measures(L"MeasureManager") {}

void MeasureManager::update(const int32_t& mode) {
    if (!s_measuring)
        return;
    Measures::update(mode);
}

Measures* MeasureManager::reset(const std::wstring& path) {
    if (!s_measuring)
        return this;
    return Measures::reset(path);
}

Measures* MeasureManager::find(const std::wstring& path, const bool& create) {
    if (!s_measuring)
        return this;
    return Measures::find(path, create);
}

void MeasureManager::collect(std::vector<Measures*>& list, const int& levels, const bool& sort) {
    Measures::collect(list, levels, sort);
}

} // namespace Ostrel
