#pragma once
// Values animated over time. An Interpolation moves one value from a start to
// an end value as its progress runs from 0 to 1 (value = start + (end - start)
// * progress^exponent); a MultiInterpolation chains key values with durations
// and drives an embedded Interpolation over the current segment.

#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"

#include <cmath>
#include <type_traits>
#include <vector>

namespace Ostrel {

namespace detail {

// progress^exponent in double precision.
template <class S> double shapedProgress(S progress, S exponent) {
    return std::pow(double(progress), double(exponent));
}

// NaN (a negative progress under a fractional exponent) counts as 0.
inline double clampUnit(double f) {
    if (!(f >= 0.0))
        return 0.0;
    return f > 1.0 ? 1.0 : f;
}

template <class S> S clampProgress(S p) {
    if (p < S(0))
        return S(0);
    return p > S(1) ? S(1) : p;
}

// (end - start) * f + start, per component in T's own float type; a double
// progress over a float value computes in double.
template <class T, class S> T blend(const T& start, const T& end, double f) {
    if constexpr (std::is_same_v<T, float> && std::is_same_v<S, double>)
        return float((double(end) - double(start)) * f + double(start));
    else
        return (end - start) * float(f) + start;
}

} // namespace detail

template <class T, class S> class Interpolation {
public:
    sigslot::signal1<Interpolation&> sigFinished;     // progress arrived at 1
    sigslot::signal1<Interpolation&> sigReachedStart; // progress arrived at 0
    sigslot::signal1<Interpolation&> sigChanged;      // current value recomputed

    // Owners read and write these directly.
    T m_start{};
    T m_end{};
    T m_value{};
    S m_progress = S(0); // kept within 0..1
    S m_exponent = S(1);
    bool m_active = false; // whether update() advances
    S m_speed = S(1);      // progress per unit of time in update()

    Interpolation() = default;
    explicit Interpolation(const T& value) : m_start(value), m_end(value), m_value(value) {}
    // Every listener of the source also listens to the copy.
    Interpolation(const Interpolation&) = default;
    Interpolation& operator=(const Interpolation&) = default;
    virtual ~Interpolation() = default;

    // Advances by speed x step while active; change flags as advance().
    virtual int update(const S& step) {
        if (!m_active)
            return 0;
        return advance(m_speed * step);
    }

    // Returns 0 when nothing changed, 1 when the value changed, 3 when it also
    // arrived at 0 or 1.
    int advance(const S& delta) {
        if (delta == S(0))
            return 0;
        const S old = m_progress;
        const S p = detail::clampProgress<S>(old + delta);
        m_progress = p;
        if (p == old)
            return 0;
        computeValue(p, true);
        int flags = 0;
        if (p == S(0) && old > S(0)) {
            sigReachedStart.emit(*this);
            flags = 2;
        }
        if (p >= S(1) && old < S(1)) {
            sigFinished.emit(*this);
            flags |= 3;
        }
        sigChanged.emit(*this);
        return flags | 1;
    }

    // Jumps to a progress between new ends; reports the ends reached on every
    // call, moved or not.
    void setBetween(const T& start, const T& end, const float& progress) {
        m_start = start;
        m_end = end;
        m_progress = detail::clampProgress<S>(S(progress));
        computeValue(m_progress, false);
        if (progress >= 1.0f)
            sigFinished.emit(*this);
        if (progress <= 0.0f)
            sigReachedStart.emit(*this);
        sigChanged.emit(*this);
    }

    void setProgress(const float& progress) {
        computeValue(S(progress), true);
        const S old = m_progress;
        if (S(progress) == old)
            return;
        m_progress = detail::clampProgress<S>(S(progress));
        if (m_progress == S(0) && old > S(0))
            sigReachedStart.emit(*this);
        if (m_progress >= S(1) && old < S(1))
            sigFinished.emit(*this);
        sigChanged.emit(*this);
    }

    // Restores a saved state as it stands: no clamping, no recomputation.
    void setState(const T& start, const T& end, const T& value, const S& progress, const bool& emit) {
        m_start = start;
        m_end = end;
        m_value = value;
        m_progress = progress;
        if (!emit)
            return;
        if (progress >= S(1))
            sigFinished.emit(*this);
        if (progress <= S(0))
            sigReachedStart.emit(*this);
        sigChanged.emit(*this);
    }

private:
    void computeValue(S progress, bool clampShape) {
        double f = detail::shapedProgress<S>(progress, m_exponent);
        if (clampShape)
            f = detail::clampUnit(f);
        m_value = detail::blend<T, S>(m_start, m_end, f);
    }
};

template <class T> struct InterpolationKey {
    T value{};
    float duration = 0.0f; // time from this key to the next; unused on the last key
};

template <class T> class MultiInterpolation {
public:
    using Key = InterpolationKey<T>;

    sigslot::signal1<MultiInterpolation&> sigFinished;     // time arrived at the total time
    sigslot::signal1<MultiInterpolation&> sigReachedStart; // time arrived at 0
    // Total time minus the unclamped time (zero or negative), just before sigFinished.
    sigslot::signal2<MultiInterpolation&, const float&> sigFinishedRest;
    // 0 minus the unclamped time (zero or positive), just before sigReachedStart.
    sigslot::signal2<MultiInterpolation&, const float&> sigReachedStartRest;
    sigslot::signal1<MultiInterpolation&> sigChanged;

    float m_totalTime = 0.0f;
    float m_time = 0.0f; // kept within 0..total
    std::vector<Key> m_keys;
    Interpolation<T, float> m_interpolation; // current segment; its value is the curve's output
    // For owners: update() reads neither; owners test active and scale their step.
    bool m_active = false;
    float m_speed = 1.0f;
    bool m_dirty = true; // forces the next update to recompute

    MultiInterpolation() = default;
    MultiInterpolation(const T& from, const T& to, const float& duration) : m_interpolation(from) {
        m_keys.push_back({from, duration});
        m_keys.push_back({to, 0.0f});
        setTime(0.0f);
        computeTotalTime();
    }
    virtual ~MultiInterpolation() = default;

    const T& getValue() const { return m_interpolation.m_value; }

    void computeTotalTime() {
        float total = 0.0f;
        for (size_t i = 0; i + 1 < m_keys.size(); ++i)
            total += m_keys[i].duration;
        m_totalTime = total;
    }

    // At the end the new key is reached after duration; at the front it leads
    // to the old first key in duration.
    void addKey(const T& value, const float& duration, const bool& atEnd) {
        if (atEnd) {
            m_keys.push_back({value, 0.0f});
            if (m_keys.size() >= 2)
                m_keys[m_keys.size() - 2].duration = duration;
        } else {
            m_keys.insert(m_keys.begin(), Key{value, duration});
        }
        computeTotalTime();
    }

    // Index of the key starting the segment that holds the time, and the
    // fraction within it; keys of duration 0 are never chosen. Outside the
    // curve: the last segment at fraction 1.
    int findSegment(float& fraction, const float& time) const {
        const int n = int(m_keys.size());
        if (n < 2) {
            fraction = 0.0f;
            return 0;
        }
        float s = 0.0f;
        for (int i = 0; i <= n - 2; ++i) {
            const float d = m_keys[size_t(i)].duration;
            if (time >= s && s + d > time) {
                fraction = (time - s) / d;
                return i;
            }
            s += d;
        }
        fraction = 1.0f;
        return n - 2;
    }

    void setTime(const float& time) {
        const float old = m_time;
        m_time = clampTime(time);
        float fraction = 0.0f;
        const int index = findSegment(fraction, m_time);
        if (index < int(m_keys.size()) - 1) {
            m_interpolation.setBetween(m_keys[size_t(index)].value, m_keys[size_t(index) + 1].value,
                                       fraction);
            if (m_time != old)
                sigChanged.emit(*this);
        }
        m_dirty = true;
    }

    // Sets only the time; the value follows at the next moving update or setTime.
    void setTimeAtKey(const int& index, const float& fraction) {
        const int n = int(m_keys.size());
        if (n < 2 || index < 0) {
            m_time = 0.0f;
            return;
        }
        if (index >= n - 1) {
            m_time = m_totalTime;
            return;
        }
        float t = 0.0f;
        for (int i = 0; i < index; ++i)
            t += m_keys[size_t(i)].duration;
        m_time = t + m_keys[size_t(index)].duration * fraction;
    }

    // Change flags as Interpolation::advance.
    int update(const float& step) {
        const float old = m_time;
        const float unclamped = old + step;
        m_time = clampTime(unclamped);
        if (m_time == old && !m_dirty)
            return 0;
        m_dirty = false;
        float fraction = 0.0f;
        const int index = findSegment(fraction, m_time);
        if (!(index < int(m_keys.size()) - 1))
            return 0;
        int flags = 0;
        if (m_time <= 0.0f) {
            const float rest = 0.0f - unclamped;
            sigReachedStartRest.emit(*this, rest);
            sigReachedStart.emit(*this);
            flags = 2;
        } else if (m_time >= m_totalTime) {
            const float rest = m_totalTime - unclamped;
            sigFinishedRest.emit(*this, rest);
            sigFinished.emit(*this);
            flags = 3;
        }
        // A listener may have changed the keys.
        if (size_t(index) + 1 < m_keys.size())
            m_interpolation.setBetween(m_keys[size_t(index)].value, m_keys[size_t(index) + 1].value,
                                       fraction);
        sigChanged.emit(*this);
        return flags | 1;
    }

private:
    float clampTime(float t) const {
        if (t > m_totalTime)
            t = m_totalTime;
        if (t < 0.0f)
            t = 0.0f;
        return t;
    }
};

extern template class Interpolation<float, float>;
extern template class Interpolation<D3DXCOLOR, float>;
extern template class Interpolation<D3DXVECTOR2, float>;
extern template class Interpolation<D3DXVECTOR4, float>;
extern template class Interpolation<float, double>;
extern template class MultiInterpolation<float>;
extern template class MultiInterpolation<D3DXCOLOR>;
extern template class MultiInterpolation<D3DXVECTOR2>;
extern template class MultiInterpolation<D3DXVECTOR4>;

} // namespace Ostrel
