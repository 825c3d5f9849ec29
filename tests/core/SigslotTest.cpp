/*
 * Pins down how signals and their has_slots destinations behave: the order of calls, what a slot
 * may change while an emission runs, and how both sides forget each other. Most tests connect
 * small destinations that append a tag letter to a shared string, so a whole sequence of calls is
 * compared as one word such as ABA. An emission works on a snapshot of the connections: new ones
 * wait for the next emission, and those removed before their turn are skipped. Where an allocation
 * hook is available, one more test counts what an emission allocates.
 */
#include "core/Sigslot.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// Defined only when the compiler announces AddressSanitizer, whose runtime supplies the hook
// function declared next; other builds leave out the allocation test at the end.
#define OSTREL_HAVE_ALLOC_HOOKS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

struct SlotRecorder : sigslot::has_slots {
    // Not owned. The tests declare the string before the recorder, so it is destroyed after it.
    std::string* log;
    char tag;
    SlotRecorder(std::string* l, char t) : log(l), tag(t) {}
    void onEvent(int) { log->push_back(tag); }
};

TEST(Sigslot, CallsInConnectionOrderAndTwiceForDuplicates) {
    std::string log;
    SlotRecorder a(&log, 'A'), b(&log, 'B');
    sigslot::signal1<int> sig;
    sig.connect(&a, &SlotRecorder::onEvent);
    sig.connect(&b, &SlotRecorder::onEvent);
    sig.connect(&a, &SlotRecorder::onEvent);
    sig.emit(1);
    EXPECT_EQ(log, "ABA");
    // Counts signals, not connections: a is connected twice, but to one signal.
    EXPECT_EQ(a.connected_signal_count(), 1u);
    // One call removes both of a's connections, which leaves only B.
    sig.disconnect(&a);
    log.clear();
    sig.emit(2);
    EXPECT_EQ(log, "B");
    EXPECT_FALSE(a.is_connected_to(&sig));
}

TEST(Sigslot, DestroyedDestinationIsForgotten) {
    std::string log;
    sigslot::signal1<int> sig;
    {
        SlotRecorder a(&log, 'A');
        sig.connect(&a, &SlotRecorder::onEvent);
    }
    // a went out of scope while connected; a signal that still held it would now call a dead
    // object.
    sig.emit(1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sig.empty());
}

// A destination whose slot can change the signal being emitted.
struct Meddler : sigslot::has_slots {
    std::string* log;
    char tag;
    // Must be set before an emission in which the slot connects, disconnects or emits again.
    sigslot::signal1<int>* sig = nullptr;
    SlotRecorder* toConnect = nullptr;
    sigslot::has_slots* toDisconnect = nullptr;
    std::unique_ptr<SlotRecorder>* toDestroy = nullptr;
    int reemitDepth = 0;
    Meddler(std::string* l, char t) : log(l), tag(t) {}
    // Logs first, then performs whichever actions are set. The connect happens once, as toConnect
    // is cleared; the disconnect is repeated on each call and finds nothing to remove after the
    // first.
    void onEvent(int depth) {
        log->push_back(tag);
        if (toConnect) {
            sig->connect(toConnect, &SlotRecorder::onEvent);
            toConnect = nullptr;
        }
        if (toDisconnect)
            sig->disconnect(toDisconnect);
        // The pointer is empty after the first call, and reset on an empty pointer does nothing.
        if (toDestroy)
            toDestroy->reset();
        // Ends the recursion: with reemitDepth 1, emit(0) leads to emit(1), where 1 < 1 is false.
        if (depth < reemitDepth)
            sig->emit(depth + 1);
    }
};

TEST(Sigslot, ConnectionAddedDuringEmissionWaitsForTheNextOne) {
    std::string log;
    sigslot::signal1<int> sig;
    Meddler m(&log, 'M');
    SlotRecorder late(&log, 'L');
    m.sig = &sig;
    m.toConnect = &late;
    sig.connect(&m, &Meddler::onEvent);
    sig.emit(0);
    // late joined during this emission and is not called by it. toConnect is null by now, so the
    // next emission adds M and L and makes no further connection.
    EXPECT_EQ(log, "M");
    sig.emit(0);
    EXPECT_EQ(log, "MML");
}

TEST(Sigslot, DisconnectDuringEmissionSkipsOnlyLaterTurns) {
    std::string log;
    sigslot::signal1<int> sig;
    SlotRecorder before(&log, 'B'), after(&log, 'A');
    Meddler m(&log, 'M');
    m.sig = &sig;
    sig.connect(&before, &SlotRecorder::onEvent);
    sig.connect(&m, &Meddler::onEvent);
    sig.connect(&after, &SlotRecorder::onEvent);

    m.toDisconnect = &after;
    sig.emit(0);
    // after is disconnected before its turn comes, so the letter A is missing.
    EXPECT_EQ(log, "BM");

    // Disconnecting one whose turn has passed changes nothing for this emission.
    log.clear();
    m.toDisconnect = &before;
    sig.emit(0);
    EXPECT_EQ(log, "BM");
    log.clear();
    sig.emit(0);
    // before has been gone since the previous emission; m tries to disconnect it again without
    // effect.
    EXPECT_EQ(log, "M");
}

TEST(Sigslot, SlotThatDisconnectsItselfFinishesAndIsNotCalledAgain) {
    std::string log;
    sigslot::signal1<int> sig;
    Meddler m(&log, 'M');
    SlotRecorder r(&log, 'R');
    m.sig = &sig;
    m.toDisconnect = &m;
    sig.connect(&m, &Meddler::onEvent);
    sig.connect(&m, &Meddler::onEvent);
    sig.connect(&r, &SlotRecorder::onEvent);
    sig.emit(0);
    sig.emit(0);
    // The first emission gives M and R: m drops both its connections in its first call, so its
    // second turn is skipped. The second emission gives only R.
    EXPECT_EQ(log, "MRR");
    EXPECT_EQ(m.connected_signal_count(), 0u);
}

TEST(Sigslot, DestinationDestroyedDuringEmissionGetsNoFurtherCalls) {
    std::string log;
    sigslot::signal1<int> sig;
    sigslot::signal1<int> other;
    auto victim = std::make_unique<SlotRecorder>(&log, 'V');
    Meddler m(&log, 'M');
    m.sig = &sig;
    m.toDestroy = &victim;
    sig.connect(&m, &Meddler::onEvent);
    sig.connect(victim.get(), &SlotRecorder::onEvent);
    // The idle signal shows that the destructor takes the victim off more than the signal being
    // emitted.
    other.connect(victim.get(), &SlotRecorder::onEvent);
    sig.emit(0);
    EXPECT_EQ(log, "M");
    // What remains is m's own connection.
    EXPECT_EQ(sig.connection_count(), 1u);
    EXPECT_TRUE(other.empty());
    other.emit(0);
    EXPECT_EQ(log, "M");
}

// Destroys its own object from inside its slot, as an owner deleting a child would.
struct SelfDestroyer : sigslot::has_slots {
    std::string* log;
    explicit SelfDestroyer(std::string* l) : log(l) {}
    void onEvent(int) {
        log->push_back('S');
        // The object must come from new, and nothing may touch a member after this statement.
        delete this;
    }
};

TEST(Sigslot, SlotMayDestroyItsOwnObject) {
    std::string log;
    sigslot::signal1<int> sig;
    sigslot::signal1<int> other;
    auto* s = new SelfDestroyer(&log);
    SlotRecorder r(&log, 'R');
    sig.connect(s, &SelfDestroyer::onEvent);
    sig.connect(s, &SelfDestroyer::onEvent);
    other.connect(s, &SelfDestroyer::onEvent);
    sig.connect(&r, &SlotRecorder::onEvent);
    sig.emit(0);
    // s was connected twice; its second turn is skipped because the object died in the first.
    EXPECT_EQ(log, "SR");
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(sig.connection_count(), 1u);
}

// Connects one recorder to the signal twice on its first call.
struct Connector : sigslot::has_slots {
    sigslot::signal1<int>* sig = nullptr;
    SlotRecorder* target = nullptr;
    void onEvent(int) {
        if (!target)
            return;
        sig->connect(target, &SlotRecorder::onEvent);
        sig->connect(target, &SlotRecorder::onEvent);
        // Cleared so that later calls connect nothing.
        target = nullptr;
    }
};

TEST(Sigslot, ReplacementConnectionMadeInsideASlotIsNotCalledByThatEmission) {
    // Later connections die and new ones are made in the same emission. The
    // new connections may reuse the dead ones' memory (a plain allocator hands
    // freed blocks straight back), yet they must wait for the next emission.
    std::string log;
    sigslot::signal1<int> sig;
    auto victim = std::make_unique<SlotRecorder>(&log, 'V');
    SlotRecorder fresh(&log, 'F');
    Meddler m(&log, 'M');
    Connector connector;
    m.sig = &sig;
    m.toDestroy = &victim;
    connector.sig = &sig;
    connector.target = &fresh;
    sig.connect(&fresh, &SlotRecorder::onEvent);
    sig.connect(&m, &Meddler::onEvent);
    sig.connect(&connector, &Connector::onEvent);
    sig.connect(victim.get(), &SlotRecorder::onEvent);
    sig.connect(victim.get(), &SlotRecorder::onEvent);
    sig.emit(0);
    EXPECT_EQ(log, "FM");
    sig.emit(0);
    // In the first emission F and M log, the connector adds two F connections silently, and both V
    // connections are already dead. The second emission adds F, M and the two new F.
    EXPECT_EQ(log, "FMFMFF");
}

TEST(Sigslot, NestedEmissionRunsOnItsOwnSnapshot) {
    std::string log;
    sigslot::signal1<int> sig;
    Meddler m(&log, 'M');
    SlotRecorder r(&log, 'R');
    m.sig = &sig;
    m.reemitDepth = 1;
    sig.connect(&m, &Meddler::onEvent);
    sig.connect(&r, &SlotRecorder::onEvent);
    sig.emit(0);
    // Outer M, inner M and R, then the outer R.
    EXPECT_EQ(log, "MMRR");
}

struct Adjuster : sigslot::has_slots {
    int add;
    explicit Adjuster(int a) : add(a) {}
    void onValue(int& value, const std::wstring& text) {
        // Multiplying by ten makes the order visible: with an empty text, adding 1 and then 2
        // turns 0 into 1 and then 12, where the reverse order would give 21.
        value = value * 10 + add + static_cast<int>(text.size());
    }
    bool onFlag(bool& flag) {
        flag = !flag;
        return flag;
    }
};

TEST(Sigslot, NonConstReferenceArgumentsCarryChangesOnward) {
    sigslot::signal2<int&, const std::wstring&> sig;
    Adjuster one(1), two(2);
    sig.connect(&one, &Adjuster::onValue);
    sig.connect(&two, &Adjuster::onValue);
    int value = 0;
    sig.emit(value, L"");
    EXPECT_EQ(value, 12);

    // A member function's result is ignored.
    sigslot::signal1<bool&> flags;
    flags.connect(&one, &Adjuster::onFlag);
    flags.connect(&two, &Adjuster::onFlag);
    flags.connect(&one, &Adjuster::onFlag);
    bool flag = false;
    flags.emit(flag);
    // Three flips starting at false: true, false, true.
    EXPECT_TRUE(flag);
}

TEST(Sigslot, CopiedSignalHasItsOwnConnectionsToTheSameDestinations) {
    std::string log;
    SlotRecorder a(&log, 'A'), b(&log, 'B');
    auto source = std::make_unique<sigslot::signal1<int>>();
    source->connect(&a, &SlotRecorder::onEvent);
    source->connect(&b, &SlotRecorder::onEvent);
    sigslot::signal1<int> copy(*source);
    EXPECT_TRUE(a.is_connected_to(&copy));
    // Copying the signal registered the copy with a as well, so a now knows two signals.
    EXPECT_EQ(a.connected_signal_count(), 2u);
    copy.emit(0);
    EXPECT_EQ(log, "AB");

    source.reset();
    log.clear();
    copy.emit(0);
    // The source is destroyed by now; the copy holds connections of its own and still reaches both
    // recorders.
    EXPECT_EQ(log, "AB");
    EXPECT_EQ(a.connected_signal_count(), 1u);

    {
        SlotRecorder c(&log, 'C');
        copy.connect(&c, &SlotRecorder::onEvent);
        sigslot::signal1<int> second(copy);
        // The copy of the copy takes c's connection along, so c is known to both.
        EXPECT_EQ(c.connected_signal_count(), 2u);
    }
    // c died while connected to both copies: both forgot it.
    log.clear();
    copy.emit(0);
    EXPECT_EQ(log, "AB");
}

TEST(Sigslot, DestroyedSignalIsForgottenByItsDestinations) {
    std::string log;
    auto a = std::make_unique<SlotRecorder>(&log, 'A');
    {
        sigslot::signal1<int> sig;
        sig.connect(a.get(), &SlotRecorder::onEvent);
        EXPECT_EQ(a->connected_signal_count(), 1u);
    }
    EXPECT_EQ(a->connected_signal_count(), 0u);
    // Destroying the destination now must not touch the dead signal (ASan would tell).
    a.reset();
}

TEST(Sigslot, CopiedDestinationStartsUnconnected) {
    std::string log;
    sigslot::signal1<int> sig;
    SlotRecorder a(&log, 'A');
    sig.connect(&a, &SlotRecorder::onEvent);
    SlotRecorder copy(a);
    // The copy took over log and tag; its own letter would show up in the log if the signal called
    // it.
    copy.tag = 'C';
    EXPECT_EQ(copy.connected_signal_count(), 0u);
    sig.emit(0);
    EXPECT_EQ(log, "A");

    // Assigning a destination keeps the target's own connections.
    SlotRecorder b(&log, 'B');
    // log and tag are copied too, so b's letter is A from here on; only the connections stay
    // behind.
    b = a;
    EXPECT_EQ(b.connected_signal_count(), 0u);
    EXPECT_EQ(a.connected_signal_count(), 1u);
}

TEST(Sigslot, DisconnectingAnUnconnectedObjectChangesNothing) {
    std::string log;
    sigslot::signal1<int> sig;
    SlotRecorder a(&log, 'A'), stranger(&log, 'S');
    sig.connect(&a, &SlotRecorder::onEvent);
    sig.disconnect(&stranger);
    sig.disconnect(&stranger);
    EXPECT_EQ(sig.connection_count(), 1u);
    EXPECT_EQ(a.connected_signal_count(), 1u);
    // disconnect, disconnect_all and emit must all accept a signal that has no connections.
    sigslot::signal1<int> empty;
    empty.disconnect(&a);
    empty.disconnect_all();
    empty.emit(0);
    sig.emit(0);
    EXPECT_EQ(log, "A");
}

TEST(Sigslot, DisconnectAllOnEitherSide) {
    std::string log;
    sigslot::signal1<int> s1, s2;
    SlotRecorder a(&log, 'A'), b(&log, 'B');
    s1.connect(&a, &SlotRecorder::onEvent);
    s1.connect(&b, &SlotRecorder::onEvent);
    s2.connect(&a, &SlotRecorder::onEvent);
    a.disconnect_all();
    EXPECT_EQ(a.connected_signal_count(), 0u);
    // a has left both signals, so s1 keeps only the connection to b.
    EXPECT_EQ(s1.connection_count(), 1u);
    EXPECT_TRUE(s2.empty());
    s1.disconnect_all();
    EXPECT_EQ(b.connected_signal_count(), 0u);
    s1.emit(0);
    s2.emit(0);
    EXPECT_TRUE(log.empty());
}

TEST(Sigslot, DuplicateDestinationBindsCopiesOfTheSourcesConnections) {
    std::string log;
    sigslot::signal1<int> sig;
    SlotRecorder a(&log, 'A'), b(&log, 'B');
    sig.connect(&a, &SlotRecorder::onEvent);
    sig.connect(&b, &SlotRecorder::onEvent);
    sig.connect(&a, &SlotRecorder::onEvent);
    SlotRecorder copy(a);
    copy.tag = 'C';
    // Each of a's two connections gets a counterpart bound to copy, added at the end, hence the
    // two C after ABA.
    sig.duplicate_destination(&a, &copy);
    // Records the signal on the destination's side, so that copy can take itself off sig when it
    // is destroyed; sig outlives it here.
    copy.signal_connect(&sig);
    sig.emit(0);
    EXPECT_EQ(log, "ABACC");
}

TEST(Sigslot, ExceptionFromASlotEndsTheEmission) {
    struct Thrower : sigslot::has_slots {
        void onEvent(int) { throw 42; }
    } thrower;
    std::string log;
    SlotRecorder a(&log, 'A');
    sigslot::signal1<int> sig;
    sig.connect(&thrower, &Thrower::onEvent);
    sig.connect(&a, &SlotRecorder::onEvent);
    EXPECT_THROW(sig.emit(0), int);
    // a comes after the thrower and is not reached. The connections themselves survive the
    // exception.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(sig.connection_count(), 2u);
}

struct Base : sigslot::has_slots {
    int calls = 0;
    void onEvent() { ++calls; }
};
struct Derived : Base {};

TEST(Sigslot, DerivedObjectConnectsAMemberOfItsBase) {
    sigslot::signal0 sig;
    Derived d;
    // The member belongs to Base while the pointer is to a Derived, so connect has to accept the
    // two types together.
    sig.connect(&d, &Base::onEvent);
    sig();
    EXPECT_EQ(d.calls, 1);
}

TEST(Sigslot, SixArgumentsArriveUnchanged) {
    struct Sink : sigslot::has_slots {
        std::wstring got;
        void on(int a, const std::wstring& b, bool c, unsigned long d, float* e, char f) {
            // Each argument leaves its own mark in the result: 7, x, t for true, 9, p for a
            // pointer that is not null, and z.
            got = std::to_wstring(a) + b + (c ? L"t" : L"f") + std::to_wstring(d) + (e ? L"p" : L"n") +
                  static_cast<wchar_t>(f);
        }
    } sink;
    sigslot::signal6<int, const std::wstring&, bool, unsigned long, float*, char> sig;
    sig.connect(&sink, &Sink::on);
    float x = 0;
    sig.emit(7, L"x", true, 9ul, &x, 'z');
    EXPECT_EQ(sink.got, L"7xt9pz");
}

#ifdef OSTREL_HAVE_ALLOC_HOOKS
int g_allocations = 0;
// Limits the count to the emission itself; the hook also sees allocations made by connect and by
// the test framework.
bool g_counting = false;
// Called from within allocations, so it must not allocate itself.
void countMalloc(const volatile void*, size_t) {
    if (g_counting)
        ++g_allocations;
}
void ignoreFree(const volatile void*) {}

TEST(Sigslot, EmissionAllocatesNothingWhenEmptyAndOneSnapshotOtherwise) {
    // static, so repeating the test in one process does not install the hooks again.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(countMalloc, ignoreFree) != 0;
    ASSERT_TRUE(installed);
    std::string log;
    // Makes room for the letters up front, so that logging cannot add to the count.
    log.reserve(16);
    SlotRecorder a(&log, 'A'), b(&log, 'B');
    sigslot::signal1<int> sig;

    g_allocations = 0;
    g_counting = true;
    sig.emit(1);
    g_counting = false;
    EXPECT_EQ(g_allocations, 0);

    sig.connect(&a, &SlotRecorder::onEvent);
    sig.connect(&b, &SlotRecorder::onEvent);
    g_allocations = 0;
    g_counting = true;
    sig.emit(1);
    g_counting = false;
    // One allocation for two connections: the snapshot is a single block, not one per connection.
    EXPECT_EQ(g_allocations, 1);
    EXPECT_EQ(log, "AB");
}
#endif

} // namespace
