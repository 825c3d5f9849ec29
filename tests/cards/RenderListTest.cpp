// The render list's order and references: objects are drawn by ascending key,
// equal keys in the order they were collected, and a list used again frame
// after frame draws only what the current frame collected.

#include "cards/RenderList.h"
#include "cards/rules/TableObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Solitaire;

namespace {

std::vector<RenderObjekt*> g_drawn;

void record(RenderObjekt& object, RenderContext&) {
    g_drawn.push_back(&object);
}

struct Objects {
    explicit Objects(size_t n) {
        for (size_t i = 0; i < n; ++i)
            items.push_back(new RenderObjekt());
    }
    ~Objects() {
        for (RenderObjekt* o : items)
            o->release();
    }
    std::vector<RenderObjekt*> items;
};

// Indices of the drawn objects, in drawing order.
std::vector<size_t> drawOrder(RenderList& list, const Objects& objects) {
    g_drawn.clear();
    RenderContext context(nullptr, FRECT(0, 0, 1, 1));
    list.sort();
    list.render(context);
    std::vector<size_t> order;
    for (RenderObjekt* o : g_drawn)
        for (size_t i = 0; i < objects.items.size(); ++i)
            if (objects.items[i] == o)
                order.push_back(i);
    return order;
}

} // namespace

TEST(RenderList, SortsByKeyKeepingTheCollectionOrderOfEqualKeys) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> keys;
        std::vector<size_t> order;
    };
    const Case cases[] = {
        {"ascending", {1, 2, 3}, {0, 1, 2}},
        {"descending", {3, 2, 1}, {2, 1, 0}},
        {"ties keep collection order", {5, 1, 5, 1, 5}, {1, 3, 0, 2, 4}},
        {"all equal", {7, 7, 7, 7}, {0, 1, 2, 3}},
        {"negative and last key", {RenderObjekt::kLastSortKey, -1, 0}, {1, 2, 0}},
        {"not a number goes last, in collection order", {nan, 2, nan, 1, inf}, {3, 1, 4, 0, 2}},
        {"only not a number", {nan, nan, nan}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Objects objects(c.keys.size());
        RenderList list;
        for (size_t i = 0; i < c.keys.size(); ++i)
            list.add(objects.items[i], c.keys[i], &record);
        EXPECT_EQ(drawOrder(list, objects), c.order);
    }

    // A long list of few distinct keys and some that are not numbers: every
    // object drawn once, keys ascending, ties in collection order.
    const size_t n = 300;
    Objects objects(n);
    RenderList list;
    for (size_t i = 0; i < n; ++i)
        list.add(objects.items[i], i % 17 == 0 ? nan : float((i * 7) % 5), &record);
    const std::vector<size_t> order = drawOrder(list, objects);
    ASSERT_EQ(order.size(), n);
    for (size_t k = 1; k < n; ++k) {
        const size_t a = order[k - 1], b = order[k];
        const float ka = list.getEntries()[k - 1].sortKey, kb = list.getEntries()[k].sortKey;
        if (std::isnan(ka)) {
            EXPECT_TRUE(std::isnan(kb)) << "at " << k;
            EXPECT_LT(a, b) << "at " << k;
        } else if (!std::isnan(kb)) {
            EXPECT_LE(ka, kb) << "at " << k;
            if (ka == kb) {
                EXPECT_LT(a, b) << "at " << k;
            }
        }
    }
}

TEST(RenderList, AListUsedAgainHoldsOnlyTheNewFrameAndReleasesTheOld) {
    Objects objects(3);
    RenderList list;
    list.add(objects.items[0], 2.0f, &record);
    list.add(objects.items[1], 1.0f, &record);
    EXPECT_EQ(objects.items[0]->getRefCount(), 2u);
    list.clear();
    EXPECT_EQ(objects.items[0]->getRefCount(), 1u);
    EXPECT_EQ(objects.items[1]->getRefCount(), 1u);

    // The next frame's collection numbers its objects afresh: ties follow it.
    list.add(objects.items[2], 1.0f, &record);
    list.add(objects.items[0], 1.0f, &record);
    EXPECT_EQ(drawOrder(list, objects), (std::vector<size_t>{2, 0}));
    list.clear();
    EXPECT_TRUE(list.getEntries().empty());
    EXPECT_EQ(objects.items[2]->getRefCount(), 1u);
}
