#pragma once
// Thirty-two flags in one unsigned value; flag n is bit n. Flag numbers use
// only their low five bits (flag 32 is flag 0, flag -1 is flag 31).

#include <cstdint>

namespace Ostrel {

class XMLNode;

class FlagSet {
public:
    FlagSet() = default;
    // The text items of the first child "SET" name flags that are set, then
    // those of the first child "UNSET" flags that are cleared.
    explicit FlagSet(XMLNode& node);

    FlagSet& operator=(uint32_t value) {
        m_value = value;
        return *this;
    }

    bool isSet(int32_t flag) const { return (m_value & bit(flag)) != 0; }
    void setFlag(int32_t flag, bool on) { m_value = on ? (m_value | bit(flag)) : (m_value & ~bit(flag)); }
    // Sets (or, with on false, clears) every flag whose bit is in the mask.
    void setMasked(uint32_t mask, bool on) { m_value = on ? (m_value | mask) : (m_value & ~mask); }

    uint32_t getValue() const { return m_value; }
    bool operator==(const FlagSet& other) const { return m_value == other.m_value; }

private:
    static uint32_t bit(int32_t flag) { return 1u << (uint32_t(flag) & 31u); }

    uint32_t m_value = 0;
};

} // namespace Ostrel
