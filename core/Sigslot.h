#pragma once
// Typed signals and slots. A signal owns its connections; every destination
// (a class derived from has_slots) remembers which signals are connected to
// it, so destroying either side removes the connections between them.
//
// Emission calls a snapshot of the connection list in order, but only those
// connections that are still in the live list when their turn comes: a slot
// connected during an emission is not called by it, and one disconnected (or
// whose object died) before its turn is skipped.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace sigslot {

class single_threaded {
public:
    virtual ~single_threaded() = default;
    virtual void lock() {}
    virtual void unlock() {}
};

class has_slots;

class _signal_base : public single_threaded {
public:
    virtual void forget_destination(has_slots* dest) = 0;
    virtual void duplicate_destination(const has_slots* source, has_slots* copy) = 0;
};

class has_slots : public single_threaded {
public:
    has_slots() = default;
    // A copy of a destination starts connected to nothing.
    has_slots(const has_slots&) : single_threaded() {}
    has_slots& operator=(const has_slots&) { return *this; }
    ~has_slots() override { disconnect_all(); }

    void signal_connect(_signal_base* sender) {
        lock();
        m_senders.insert(sender);
        unlock();
    }
    void signal_disconnect(_signal_base* sender) {
        lock();
        m_senders.erase(sender);
        unlock();
    }
    void disconnect_all() {
        lock();
        // forget_destination never calls back into this set, so iterating is safe.
        for (_signal_base* s : m_senders)
            s->forget_destination(this);
        m_senders.clear();
        unlock();
    }
    bool is_connected_to(const _signal_base* sender) const {
        return m_senders.count(const_cast<_signal_base*>(sender)) != 0;
    }
    size_t connected_signal_count() const { return m_senders.size(); }

private:
    std::set<_signal_base*> m_senders;
};

template <class... Args> class _connection_base {
public:
    virtual ~_connection_base() = default;
    // Set by the signal that holds the connection; unique within that signal,
    // so an emission never mistakes a new connection for one that was removed
    // and happened to get the same address.
    uint64_t serial = 0;
    virtual has_slots* destination() const = 0;
    virtual void invoke(Args... args) = 0;
    virtual _connection_base* clone() const = 0;
    virtual _connection_base* duplicate(has_slots* newDest) const = 0;
};

template <class Dest, class... Args> class _connection final : public _connection_base<Args...> {
public:
    using Method = void (Dest::*)(Args...);
    _connection(Dest* dest, Method method) : m_dest(dest), m_method(method) {}

    has_slots* destination() const override { return m_dest; }
    void invoke(Args... args) override { (m_dest->*m_method)(static_cast<Args>(args)...); }
    _connection_base<Args...>* clone() const override { return new _connection(*this); }
    _connection_base<Args...>* duplicate(has_slots* newDest) const override {
        return new _connection(static_cast<Dest*>(newDest), m_method);
    }

private:
    Dest* m_dest;
    Method m_method;
};

// Any member function whose result is ignored may be connected.
template <class Dest, class R, class... Args> class _connection_r final : public _connection_base<Args...> {
public:
    using Method = R (Dest::*)(Args...);
    _connection_r(Dest* dest, Method method) : m_dest(dest), m_method(method) {}

    has_slots* destination() const override { return m_dest; }
    void invoke(Args... args) override { (void)(m_dest->*m_method)(static_cast<Args>(args)...); }
    _connection_base<Args...>* clone() const override { return new _connection_r(*this); }
    _connection_base<Args...>* duplicate(has_slots* newDest) const override {
        return new _connection_r(static_cast<Dest*>(newDest), m_method);
    }

private:
    Dest* m_dest;
    Method m_method;
};

template <class... Args> class _signal_base_n : public _signal_base {
public:
    using Connection = _connection_base<Args...>;

    _signal_base_n() = default;
    _signal_base_n(const _signal_base_n& other) : _signal_base() {
        lock();
        Unlock guard{this};
        m_connections.reserve(other.m_connections.size());
        try {
            for (Connection* c : other.m_connections) {
                append(c->clone());
                record(c->destination());
            }
        } catch (...) {
            disconnect_all();
            throw;
        }
    }
    // Assigning a signal keeps its own connections: objects that hold signals
    // copy only their other fields.
    _signal_base_n& operator=(const _signal_base_n&) { return *this; }
    ~_signal_base_n() override { disconnect_all(); }

    // The object may be of a class derived from the one that declares the member function.
    template <class Obj, class Dest> void connect(Obj* obj, void (Dest::*method)(Args...)) {
        Dest* dest = obj;
        lock();
        Unlock guard{this};
        append(new _connection<Dest, Args...>(dest, method));
        record(dest);
    }
    template <class Obj, class Dest, class R> void connect(Obj* obj, R (Dest::*method)(Args...)) {
        Dest* dest = obj;
        lock();
        Unlock guard{this};
        append(new _connection_r<Dest, R, Args...>(dest, method));
        record(dest);
    }

    void emit(Args... args) {
        lock();
        Unlock guard{this};
        if (m_connections.empty())
            return;
        std::vector<uint64_t> snapshot;
        snapshot.reserve(m_connections.size());
        for (const Connection* c : m_connections)
            snapshot.push_back(c->serial);
        for (uint64_t serial : snapshot) {
            // The live list may have changed under the previous call.
            for (Connection* c : m_connections) {
                if (c->serial == serial) {
                    c->invoke(static_cast<Args>(args)...);
                    break;
                }
            }
        }
    }
    void operator()(Args... args) { emit(static_cast<Args>(args)...); }

    void disconnect(has_slots* dest) {
        lock();
        bool found = false;
        for (size_t i = m_connections.size(); i-- > 0;) {
            if (m_connections[i]->destination() == dest) {
                delete m_connections[i];
                m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
                found = true;
            }
        }
        if (found)
            dest->signal_disconnect(this);
        unlock();
    }

    void disconnect_all() {
        lock();
        for (Connection* c : m_connections) {
            c->destination()->signal_disconnect(this);
            delete c;
        }
        m_connections.clear();
        unlock();
    }

    void forget_destination(has_slots* dest) override {
        lock();
        for (size_t i = m_connections.size(); i-- > 0;) {
            if (m_connections[i]->destination() == dest) {
                delete m_connections[i];
                m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        unlock();
    }

    void duplicate_destination(const has_slots* source, has_slots* copy) override {
        lock();
        const size_t n = m_connections.size();
        for (size_t i = 0; i < n; ++i) {
            if (m_connections[i]->destination() == source)
                append(m_connections[i]->duplicate(copy));
        }
        unlock();
    }

    bool empty() const { return m_connections.empty(); }
    size_t connection_count() const { return m_connections.size(); }

private:
    struct Unlock {
        _signal_base_n* s;
        ~Unlock() { s->unlock(); }
    };

    // Takes ownership of the connection, also when growing the list fails.
    void append(Connection* c) {
        std::unique_ptr<Connection> owned(c);
        owned->serial = ++m_lastSerial;
        m_connections.push_back(owned.get());
        owned.release();
    }

    // The destination records this signal for the connection just appended;
    // if it cannot, that connection is taken back.
    void record(has_slots* dest) {
        try {
            dest->signal_connect(this);
        } catch (...) {
            delete m_connections.back();
            m_connections.pop_back();
            throw;
        }
    }

    std::vector<Connection*> m_connections;
    uint64_t m_lastSerial = 0;
};

template <class... Args> class signal : public _signal_base_n<Args...> {};

using signal0 = signal<>;
template <class A1> using signal1 = signal<A1>;
template <class A1, class A2> using signal2 = signal<A1, A2>;
template <class A1, class A2, class A3> using signal3 = signal<A1, A2, A3>;
template <class A1, class A2, class A3, class A4> using signal4 = signal<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5> using signal5 = signal<A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6>
using signal6 = signal<A1, A2, A3, A4, A5, A6>;

} // namespace sigslot
