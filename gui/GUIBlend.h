#pragma once
// The key-frame blend every window carries: an ordered list of keys (a value
// and the duration of the segment it starts), an elapsed time, and an inner
// interpolation that asks its owner, through a signal, for the value between
// the two keys of the current segment. The values need no arithmetic: the
// window mixes its goals itself.

#include "core/Sigslot.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Ostrel {

template <class T, class S> class InterpolationUser : public sigslot::has_slots {
public:
    sigslot::signal1<InterpolationUser&> sigFinished;
    sigslot::signal1<InterpolationUser&> sigReachedStart;
    sigslot::signal1<InterpolationUser&> sigChanged;
    // (this, start, end, shaped progress, out value)
    sigslot::signal5<InterpolationUser&, const T&, const T&, const S&, T&> sigInterpolate;

    T m_current{};
    S m_progress = S(0);
    S m_exponent = S(1);
    bool m_active = false;
    S m_speed = S(1);

    InterpolationUser() = default;
    // Values only: the copy starts without connections.
    InterpolationUser(const InterpolationUser& o)
        : sigslot::has_slots(), m_current(o.m_current), m_progress(o.m_progress), m_exponent(o.m_exponent),
          m_active(o.m_active), m_speed(o.m_speed) {}
    InterpolationUser& operator=(const InterpolationUser&) = delete;
    ~InterpolationUser() override = default;

    virtual void update(const S& step) { (void)step; }

    // The two keys are handed to the signal as they are; they are not kept.
    void setBetween(const T& a, const T& b, S t) {
        m_progress = t < S(0) ? S(0) : (t > S(1) ? S(1) : t);
        const S shaped = m_exponent == S(1) ? m_progress : S(std::pow(double(m_progress), double(m_exponent)));
        sigInterpolate.emit(*this, a, b, shaped, m_current);
        if (m_progress >= S(1))
            sigFinished.emit(*this);
        if (m_progress <= S(0))
            sigReachedStart.emit(*this);
        sigChanged.emit(*this);
    }
};

template <class T, class S> class MultiInterpolationUser : public sigslot::has_slots {
public:
    struct Key {
        T goal;
        S duration; // of the segment that starts here; unused on the last key
    };

    sigslot::signal1<MultiInterpolationUser&> sigFinished;
    sigslot::signal1<MultiInterpolationUser&> sigReachedStart;
    sigslot::signal2<MultiInterpolationUser&, const S&> sigEndOverflow;
    sigslot::signal2<MultiInterpolationUser&, const S&> sigStartOverflow;
    sigslot::signal1<MultiInterpolationUser&> sigChanged;
    sigslot::signal5<MultiInterpolationUser&, const T&, const T&, const S&, T&> sigInterpolate;

    S m_total = S(0);
    S m_elapsed = S(0);
    std::vector<Key> m_keys;
    InterpolationUser<T, S> m_inner;
    bool m_enabled = false;
    S m_rate = S(1);
    bool m_dirty = true;

    MultiInterpolationUser() { connectInner(); }
    // Keys, times, rate and flags; the copy's inner interpolation reports to the copy only.
    MultiInterpolationUser(const MultiInterpolationUser& o)
        : sigslot::has_slots(), m_total(o.m_total), m_elapsed(o.m_elapsed), m_keys(o.m_keys), m_inner(o.m_inner),
          m_enabled(o.m_enabled), m_rate(o.m_rate), m_dirty(o.m_dirty) {
        connectInner();
    }
    MultiInterpolationUser& operator=(const MultiInterpolationUser&) = delete;
    ~MultiInterpolationUser() override = default;

    void addKey(const T& goal, const S& duration, const bool& append) {
        if (append) {
            m_keys.push_back(Key{goal, S(0)});
            if (m_keys.size() >= 2)
                m_keys[m_keys.size() - 2].duration = duration;
        } else {
            m_keys.insert(m_keys.begin(), Key{goal, duration});
        }
        ++m_generation;
        computeTotalTime();
    }

    void clearKeys() {
        m_keys.clear();
        ++m_generation;
        computeTotalTime();
    }

    // Replaces the whole list, durations as given.
    void setKeys(std::vector<Key> keys) {
        m_keys = std::move(keys);
        ++m_generation;
        computeTotalTime();
    }

    std::vector<Key> getKeys() const { return m_keys; }

    void computeTotalTime() {
        S total = S(0);
        for (size_t i = 0; i + 1 < m_keys.size(); ++i)
            total += m_keys[i].duration;
        m_total = total;
    }

    int findSegment(S& fraction, const S& time) const {
        const int n = int(m_keys.size());
        if (n - 1 < 1) {
            fraction = S(0);
            return 0;
        }
        S acc = S(0);
        for (int i = 0; i < n - 1; ++i) {
            const S d = m_keys[size_t(i)].duration;
            if (time >= acc && acc + d > time) {
                fraction = (time - acc) / d;
                return i;
            }
            acc += d;
        }
        fraction = S(1);
        return n - 2;
    }

    void setTime(const S& time) {
        const S old = m_elapsed;
        m_elapsed = clamp(time);
        S f = S(0);
        const int s = findSegment(f, m_elapsed);
        if (s < int(m_keys.size()) - 1) {
            m_inner.setBetween(m_keys[size_t(s)].goal, m_keys[size_t(s) + 1].goal, f);
            if (m_elapsed != old)
                sigChanged.emit(*this);
        }
        m_dirty = true;
    }

    // 0 when nothing was done.
    int advance(const S& step) {
        const S old = m_elapsed;
        const S raw = old + step;
        m_elapsed = clamp(raw);
        if (m_elapsed == old && !m_dirty)
            return 0;
        m_dirty = false;
        S f = S(0);
        const int s = findSegment(f, m_elapsed);
        if (s >= int(m_keys.size()) - 1)
            return 0;
        const uint64_t generation = m_generation;
        if (m_elapsed <= S(0)) {
            m_elapsed = S(0);
            sigStartOverflow.emit(*this, -raw);
            sigReachedStart.emit(*this);
        } else if (m_elapsed >= m_total) {
            m_elapsed = m_total;
            sigEndOverflow.emit(*this, m_total - raw);
            sigFinished.emit(*this);
        }
        // A listener that started, jumped or retargeted a blend replaced the
        // keys: the segment found above belongs to the old list, and the new
        // blend has placed the window itself.
        if (generation != m_generation)
            return 1;
        m_inner.setBetween(m_keys[size_t(s)].goal, m_keys[size_t(s) + 1].goal, f);
        sigChanged.emit(*this);
        return 1;
    }

    bool isRunning() const { return m_elapsed < m_total; }

private:
    S clamp(S t) const {
        if (t > m_total)
            t = m_total;
        if (t < S(0))
            t = S(0);
        return t;
    }

    void connectInner() { m_inner.sigInterpolate.connect(this, &MultiInterpolationUser::onInnerInterpolate); }

    void onInnerInterpolate(InterpolationUser<T, S>&, const T& a, const T& b, const S& t, T& out) {
        sigInterpolate.emit(*this, a, b, t, out);
    }

    uint64_t m_generation = 0; // counts changes of the key list
};

} // namespace Ostrel
