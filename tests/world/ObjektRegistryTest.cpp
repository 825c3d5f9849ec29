// The object registry: adding, adopting, duplicates, renaming, destruction,
// look-up and listing, and the editor's reference.

#include "tests/world/WorldDoubles.h"
#include "world/OstrelObjekt/ObjektManager.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Ostrel;
using worldtest::makeBox;

namespace {

// Follows the registry's reference counts, name index and listing from outside, by reading counts
// and look-ups after each step. Boxes from makeBox arrive with one reference that belongs to the
// test, and the tests trace how it is shared, handed over or given back. A fresh manager in each
// test keeps names from carrying over. The last test works through the console command bus,
// because the edit object and edit mode are set by command there.
class ObjektRegistry : public worldtest::WorldTest {};

// Sorting takes the registry's listing order out of the comparison. It goes by character code, so
// capitals come first: Haus3 stands before baum, and expected lists must be written that way.
std::vector<std::wstring> namesOf(const std::vector<WorldObjekt*>& list) {
    std::vector<std::wstring> out;
    for (WorldObjekt* o : list)
        out.push_back(o ? o->getName() : L"<null>");
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(ObjektRegistry, AddTakesOrAdoptsOneReferenceAndRefusesTakenNames) {
    ObjektManager manager;
    WorldObjekt* kept = makeBox(L"a");
    WorldObjekt* adopted = makeBox(L"b");
    ASSERT_TRUE(manager.addObjekt(kept, false));
    EXPECT_EQ(kept->getRefCount(), 2u) << "without adopt the registry takes a reference of its own";
    ASSERT_TRUE(manager.addObjekt(adopted, true));
    EXPECT_EQ(adopted->getRefCount(), 1u) << "adopting takes the caller's reference over";

    // The twin starts at 1 and addRef makes it 2; the refused adoption takes one back, leaving 1.
    // Without the extra reference the refusal would destroy the twin and its count could not be
    // read.
    WorldObjekt* twin = makeBox(L"a");
    twin->addRef(); // keep it alive to see what the registry did
    EXPECT_FALSE(manager.addObjekt(twin, true));
    EXPECT_EQ(twin->getRefCount(), 1u) << "a refused adoption releases the caller's reference";
    EXPECT_FALSE(manager.addObjekt(twin, false));
    EXPECT_EQ(twin->getRefCount(), 1u) << "a refused add changes nothing";
    twin->release();
    EXPECT_FALSE(manager.addObjekt(nullptr, true));

    EXPECT_EQ(manager.getObjekt(L"a"), kept);
    EXPECT_EQ(manager.getObjekt(L"A"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(manager.getObjekt(L"c"), nullptr);

    EXPECT_TRUE(manager.removeObjekt(L"a"));
    EXPECT_EQ(kept->getRefCount(), 1u);
    EXPECT_FALSE(manager.removeObjekt(L"a"));
    EXPECT_FALSE(manager.removeObjekt(kept)) << "no entry holds it any more";
    kept->release();
}

TEST_F(ObjektRegistry, FollowsRenamesUnlessTheNewNameIsTaken) {
    ObjektManager manager;
    WorldObjekt* a = makeBox(L"a");
    WorldObjekt* b = makeBox(L"b");
    manager.addObjekt(a, true);
    manager.addObjekt(b, true);
    a->setName(L"c");
    EXPECT_EQ(manager.getObjekt(L"c"), a);
    EXPECT_EQ(manager.getObjekt(L"a"), nullptr);
    b->setName(L"c");
    EXPECT_EQ(manager.getObjekt(L"b"), b) << "a taken name leaves the entry where it was";
    EXPECT_EQ(manager.getObjekt(L"c"), a);
    EXPECT_TRUE(manager.removeObjekt(b)) << "removal by object finds the entry under its old name";
}

TEST_F(ObjektRegistry, AnObjectDestroyedElsewhereLeavesTheRegistry) {
    ObjektManager manager;
    WorldObjekt* a = makeBox(L"a");
    manager.addObjekt(a, false);
    a->release(); // the caller's reference
    // This takes the count from 1 to 0 and ends the object, so the pointer is dead from here on
    // and the checks go by name and entry count.
    a->release(); // the registry's, as if someone released it for the registry
    EXPECT_EQ(manager.getObjekt(L"a"), nullptr);
    EXPECT_EQ(manager.getEntryCount(), 0u);
}

TEST_F(ObjektRegistry, ListsByFilterAndKeepsEmptyEntriesFromGetEntry) {
    ObjektManager manager;
    // The capital in Haus3 shows that the filter minds case: haus finds two names, while the
    // substring u finds four.
    for (const wchar_t* n : {L"haus1", L"haus2", L"baum", L"Haus3"})
        manager.addObjekt(makeBox(n), true);
    struct Case {
        std::wstring filter;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {{L"", {L"Haus3", L"baum", L"haus1", L"haus2"}},
                          {L"haus", {L"haus1", L"haus2"}},
                          {L"u", {L"Haus3", L"baum", L"haus1", L"haus2"}},
                          {L"2", {L"haus2"}},
                          {L"x", {}}};
    for (const Case& c : cases) {
        std::vector<WorldObjekt*> out;
        const uint32_t n = manager.getObjekte(c.filter, out);
        EXPECT_EQ(n, c.names.size()) << std::string(c.filter.begin(), c.filter.end());
        EXPECT_EQ(namesOf(out), c.names);
    }
    std::vector<WorldObjekt*> appended = {nullptr};
    manager.getObjekte(L"baum", appended);
    EXPECT_EQ(appended.size(), 2u) << "the out list is not cleared";

    // Even a look-up through getEntry that finds nothing adds a place for the name, so four boxes
    // make a count of 5 below.
    EXPECT_EQ(manager.getEntry(L"leer"), nullptr);
    std::vector<WorldObjekt*> all;
    EXPECT_EQ(manager.getObjekte(L"", all), 5u) << "getEntry leaves an empty entry";
    EXPECT_TRUE(manager.addObjekt(makeBox(L"leer"), true)) << "an empty entry does not block its name";
    EXPECT_NE(manager.getObjekt(L"leer"), nullptr);
}

TEST_F(ObjektRegistry, RemovingOrClearingDropsTheEditObjectToo) {
    ObjektManager manager;
    WorldObjekt* a = makeBox(L"a");
    // References run 1 from makeBox, 2 with addRef, still 2 after adoption, 3 once the editor
    // holds it; removal must drop two of them.
    a->addRef();
    manager.addObjekt(a, true);
    TypedConsoleCommand line(L"OBJ_SetEditObject a");
    ConsoleCommandBus::getInstance().execute(line);
    ASSERT_EQ(manager.getEditObjekt(), a);
    EXPECT_EQ(a->getRefCount(), 3u);
    manager.removeObjekt(L"a");
    EXPECT_EQ(manager.getEditObjekt(), nullptr);
    EXPECT_EQ(a->getRefCount(), 1u);

    // This hands over the test's last reference, so after clear the pointer must not be used and
    // the manager alone is asked.
    manager.addObjekt(a, true);
    ConsoleCommandBus::getInstance().execute(line);
    TypedConsoleCommand move(L"OBJ_SetEditMode move");
    ConsoleCommandBus::getInstance().execute(move);
    manager.clear();
    EXPECT_EQ(manager.getEditObjekt(), nullptr);
    EXPECT_EQ(manager.getEditOperation(), ObjektManager::EDIT_NONE);
    EXPECT_EQ(manager.getAxisMask(), 7u);
    EXPECT_EQ(manager.getEntryCount(), 0u);
}
