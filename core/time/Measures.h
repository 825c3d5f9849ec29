#pragma once
// Named time measurements. Timed sections are bracketed by start and stop;
// nested pairs count once, from the outermost start to the outermost stop.
// The tree of child measures exists only while measurement is switched on,
// which this program never does: the manager then answers every look-up
// with itself.

#include "core/time/MeasureTime.h"
#include "core/NamedObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class Measures : public NamedObject {
public:
    explicit Measures(const std::wstring& name);

    void start();
    void stop();

    // End of a measuring interval.
    virtual void update(const int32_t& mode);
    // Clears the totals of the measure at the path (this one for an empty path).
    virtual Measures* reset(const std::wstring& path);
    // The measure at the path (this one for an empty path); null when there is none.
    virtual Measures* find(const std::wstring& path, const bool& create);
    // Appends child measures down to the given depth.
    virtual void collect(std::vector<Measures*>& list, const int& levels, const bool& sort);

    double getTotal() const { return m_banks[m_currentBank].total; }
    uint32_t getCount() const { return m_banks[m_currentBank].count; }

protected:
    struct Bank {
        double total = 0.0;
        uint32_t count = 0;
    };
    uint32_t m_depth = 0;
    Bank m_banks[2];
    uint16_t m_currentBank = 0;
    MeasureTime m_stopwatch;
};

class MeasureManager : public Measures {
public:
    static MeasureManager& getInstance();
    // Never switched on in this program.
    static bool isMeasuring() { return s_measuring; }

    void update(const int32_t& mode) override;
    Measures* reset(const std::wstring& path) override;
    Measures* find(const std::wstring& path, const bool& create) override;
    void collect(std::vector<Measures*>& list, const int& levels, const bool& sort) override;

private:
    MeasureManager();
    static bool s_measuring;
};

} // namespace Ostrel
