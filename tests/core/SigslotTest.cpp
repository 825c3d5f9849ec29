#include "core/Sigslot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Recorder : sigslot::has_slots {
    std::string* log;
    char tag;
    Recorder(std::string* l, char t) : log(l), tag(t) {}
    void onEvent(int) { log->push_back(tag); }
};

TEST(Sigslot, CallsInConnectionOrderAndTwiceForDuplicates) {
    std::string log;
    Recorder a(&log, 'A'), b(&log, 'B');
    sigslot::signal1<int> sig;
    sig.connect(&a, &Recorder::onEvent);
    sig.connect(&b, &Recorder::onEvent);
    sig.connect(&a, &Recorder::onEvent);
    sig.emit(1);
    EXPECT_EQ(log, "ABA");
    EXPECT_EQ(a.connected_signal_count(), 1u);
    sig.disconnect(&a);
    log.clear();
    sig.emit(2);
    EXPECT_EQ(log, "B");
}

TEST(Sigslot, DestroyedDestinationIsForgotten) {
    std::string log;
    sigslot::signal1<int> sig;
    {
        Recorder a(&log, 'A');
        sig.connect(&a, &Recorder::onEvent);
    }
    sig.emit(1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sig.empty());
}

} // namespace
