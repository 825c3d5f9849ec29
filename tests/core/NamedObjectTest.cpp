/*
 * Exercises the ids, names, XML loading and saving, reference counting, user data and signals of
 * NamedObject. Ids come from the static counter s_nextId, which the tests share, so an expected id
 * is either read from the counter just before construction or fixed by resetting the counter
 * first. Listeners derived from sigslot::has_slots record what the signals deliver. Counted
 * reports its destruction through an outside integer, which can still be read once the object is
 * gone.
 */
#include "core/NamedObject.h"
#include "core/data/XMLNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Ostrel::NamedObject;
using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

TEST(NamedObject, IdsFollowConstructionOrderAndNameDefaultObjects) {
    const uint32_t saved = NamedObject::s_nextId;
    // Starting the shared counter at 0 makes the ids below independent of the tests that ran
    // earlier.
    NamedObject::s_nextId = 0;
    NamedObject a, b, c;
    EXPECT_EQ(a.getName(), L"0");
    EXPECT_EQ(b.getName(), L"1");
    EXPECT_EQ(c.getName(), L"2");
    // A copy draws its own id, 3, but keeps the name "1" of its source, so a number used as a name
    // need not equal the id. Its reference count starts at 1.
    NamedObject copy(b);
    EXPECT_EQ(copy.getId(), 3u);
    EXPECT_EQ(copy.getName(), L"1");
    EXPECT_EQ(copy.getRefCount(), 1u);
    // An explicit empty name is kept and not replaced by the id, although an id is still used up.
    NamedObject named(L"");
    EXPECT_EQ(named.getName(), L"");
    EXPECT_EQ(named.getId(), 4u);
    EXPECT_EQ(NamedObject::s_nextId, 5u);
    // The larger value stays, so the counter never falls below where it stood before the test and
    // later objects get no id that is already taken.
    NamedObject::s_nextId = std::max(saved, NamedObject::s_nextId);
}

TEST(NamedObject, NodeConstructorReadsTheFirstNameAttribute) {
    XMLNode withEmpty(L"OBJ");
    withEmpty.addAttribute(new XMLAttribute(L"NAME", L""));
    NamedObject empty(withEmpty);
    EXPECT_EQ(empty.getName(), L"");

    XMLNode without(L"OBJ");
    // Attribute names are matched with their case: "name" does not count as NAME, so the object is
    // named after its id.
    without.addAttribute(new XMLAttribute(L"name", L"lower"));
    const uint32_t next = NamedObject::s_nextId;
    NamedObject unnamed(without);
    EXPECT_EQ(unnamed.getId(), next);
    EXPECT_EQ(unnamed.getName(), std::to_wstring(next));

    // save appends; a second NAME is ignored by readers.
    NamedObject first(L"first");
    XMLNode node(L"OBJ");
    first.save(node);
    first.setName(L"second");
    first.save(node);
    ASSERT_EQ(node.getAttributeCount(), 2u);
    EXPECT_EQ(node.getAttribute(1)->getValue(), L"second");
    NamedObject loaded(node);
    EXPECT_EQ(loaded.getName(), L"first");
    NamedObject other(L"x");
    other.load(node);
    EXPECT_EQ(other.getName(), L"first");
    // Loading from a node without NAME leaves the current name alone; it does not fall back to the
    // id.
    other.load(without);
    EXPECT_EQ(other.getName(), L"first");
}

struct RenameListener : sigslot::has_slots {
    std::vector<std::wstring> events;
    void onRenamed(NamedObject*, const std::wstring& now, const std::wstring& before) {
        // The signal passes the new name first; the entry turns the two round, so a change from a
        // to b reads "a>b".
        events.push_back(before + L">" + now);
    }
};

TEST(NamedObject, RenamingAlwaysAnnouncesButLoadingDoesNot) {
    NamedObject obj(L"a");
    RenameListener listener;
    obj.sigRenamed.connect(&listener, &RenameListener::onRenamed);
    obj.setName(L"b");
    obj.setName(L"b");
    XMLNode node(L"OBJ");
    node.addAttribute(new XMLAttribute(L"NAME", L"c"));
    obj.load(node);
    EXPECT_EQ(obj.getName(), L"c");
    EXPECT_EQ(listener.events, (std::vector<std::wstring>{L"a>b", L"b>b"}));
}

TEST(NamedObject, UserDataGrowsOnWriteAndReadsNullPastTheEnd) {
    NamedObject obj;
    int value = 0;
    // Writing index 5 into an empty list makes six entries, with 0 to 4 filled with null.
    obj.setUserData(&value, 5);
    ASSERT_EQ(obj.m_userData.size(), 6u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(obj.getUserData(i), nullptr);
    EXPECT_EQ(obj.getUserData(5), &value);
    EXPECT_EQ(obj.getUserData(6), nullptr);
    // Storing null empties the entry but does not shrink the list.
    obj.setUserData(nullptr, 2);
    EXPECT_EQ(obj.m_userData.size(), 6u);
}

struct DeathWatch : sigslot::has_slots {
    // Must be set before the signal can fire, because onDestroyed uses it without a null check.
    std::map<std::wstring, NamedObject*>* registry = nullptr;
    int destroyedCalls = 0;
    int otherCalls = 0;
    void onDestroyed(NamedObject* obj) {
        ++destroyedCalls;
        // The name is still there when the signal fires.
        registry->erase(obj->getName());
    }
    void onOther() { ++otherCalls; }
};

// Counts its own destruction so tests can see when release deletes.
struct Counted : NamedObject {
    // Points to a counter owned by the test, which has to outlive the object because the
    // destructor writes to it.
    int* deaths;
    explicit Counted(int* d) : NamedObject(L"counted"), deaths(d) {}
    ~Counted() override { ++*deaths; }
    void onPing() {}
};

TEST(NamedObject, ReleaseDeletesOnTheLastReference) {
    int deaths = 0;
    auto* obj = new Counted(&deaths);
    obj->addRef();
    obj->release();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(obj->getRefCount(), 1u);
    obj->release();
    EXPECT_EQ(deaths, 1);

    // A shared local goes back to 1 and lives on until its scope ends.
    {
        // On the stack the count may go 1, 2, 1 but must not reach 0, since release would then
        // delete an object that was not made with new.
        Counted local(&deaths);
        local.addRef();
        local.release();
        EXPECT_EQ(local.getRefCount(), 1u);
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(NamedObject, DestroyedSignalComesFirstAndConnectionsEnd) {
    std::map<std::wstring, NamedObject*> registry;
    DeathWatch watch;
    watch.registry = &registry;
    sigslot::signal0 ping;
    int deaths = 0;
    auto* obj = new Counted(&deaths);
    registry[obj->getName()] = obj;
    obj->sigDestroyed.connect(&watch, &DeathWatch::onDestroyed);
    ping.connect(obj, &Counted::onPing);
    ping.connect(&watch, &DeathWatch::onOther);
    // This is the only reference, so obj dangles from here on; the checks below look only at the
    // watch, the registry and ping.
    obj->release();
    EXPECT_EQ(watch.destroyedCalls, 1);
    EXPECT_TRUE(registry.empty());
    // Destroying obj cut its own link to ping, which leaves the one to the watch. The watch in
    // turn lost its link to sigDestroyed.
    EXPECT_EQ(ping.connection_count(), 1u);
    EXPECT_EQ(watch.connected_signal_count(), 1u);
    ping();
    EXPECT_EQ(watch.otherCalls, 1);
}

TEST(NamedObject, AssignmentCopiesOnlyTheName) {
    NamedObject source(L"source");
    int marker = 0;
    source.setUserData(&marker, 0);
    NamedObject target(L"target");
    target.addRef();
    RenameListener listener;
    target.sigRenamed.connect(&listener, &RenameListener::onRenamed);
    const uint32_t id = target.getId();
    const uint32_t next = NamedObject::s_nextId;
    target = source;
    EXPECT_EQ(target.getName(), L"source");
    EXPECT_EQ(target.getId(), id);
    EXPECT_EQ(target.getRefCount(), 2u);
    EXPECT_TRUE(target.m_userData.empty());
    EXPECT_EQ(NamedObject::s_nextId, next);
    EXPECT_TRUE(listener.events.empty());
    target.setName(L"again");
    EXPECT_EQ(listener.events.size(), 1u);
    // Self-assignment must leave the name intact.
    target = target;
    EXPECT_EQ(target.getName(), L"again");
}

TEST(NamedObject, CopyTakesUserDataButNoConnections) {
    NamedObject source(L"s");
    int marker = 0;
    source.setUserData(&marker, 1);
    RenameListener listener;
    source.sigRenamed.connect(&listener, &RenameListener::onRenamed);
    NamedObject copy(source);
    EXPECT_EQ(copy.getUserData(1), &marker);
    EXPECT_EQ(copy.sigRenamed.connection_count(), 0u);
    copy.setName(L"c");
    EXPECT_TRUE(listener.events.empty());
}

TEST(NamedObject, LessByNameIsOrdinalOverUtf16Units) {
    // In UTF-16, U+1F600 begins with the unit 0xD83D, which is less than 0xFFFD, so e sorts before
    // d although its code point is higher.
    NamedObject a(L"B"), b(L"a"), c(L"ab"), d(L"\uFFFD"), e(L"\U0001F600");
    std::vector<NamedObject*> list{&c, &d, &b, &e, &a};
    std::sort(list.begin(), list.end(), NamedObject::lessByName);
    std::vector<std::wstring> names;
    for (NamedObject* o : list)
        names.push_back(o->getName());
    // Upper case before lower, a prefix first, a surrogate pair below U+E000..U+FFFF.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"B", L"a", L"ab", L"\U0001F600", L"\uFFFD"}));
    // std::sort needs a strict order, in which no element is less than itself.
    EXPECT_FALSE(NamedObject::lessByName(&a, &a));
}

} // namespace
