/*
 * Checks small core helpers through their visible results: rectangle overlap, integer line
 * stepping, text conversion, lookup by name, reference release, bounding volumes and the
 * single-instance holders. Each test builds its own inputs and shares no variables with the
 * others. Rectangles go through rect and expectRect, and lines through walk, which turns the
 * walker's signals into a list of points that can be compared whole.
 */
#include "core/Utilities.h"
#include "core/BoundingVolumes.h"
#include "core/FRect.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Ostrel;

FRECT rect(float left, float right, float top, float bottom) {
    FRECT r;
    r.left = left;
    r.right = right;
    r.top = top;
    r.bottom = bottom;
    return r;
}

void expectRect(const FRECT& r, float left, float right, float top, float bottom) {
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.right, right);
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.bottom, bottom);
}

TEST(Utilities, IntersectRectsCountsTouchingAndNormalises) {
    FRECT out = rect(-1, -1, -1, -1);
    // The larger left edge is max(0, 10) = 10 and the smaller right edge min(10, 20) = 10, so the
    // overlap has zero width and still counts.
    EXPECT_TRUE(intersectRects(out, rect(0, 10, 0, 10), rect(10, 20, 5, 8)));
    expectRect(out, 10, 10, 5, 8);

    out = rect(-1, -2, -3, -4);
    EXPECT_FALSE(intersectRects(out, rect(0, 10, 0, 10), rect(10.5f, 20, 0, 10)));
    EXPECT_FALSE(intersectRects(out, rect(0, 10, 0, 10), rect(0, 10, -5, -0.5f)));
    expectRect(out, -1, -2, -3, -4);

    // Reversed ranges behave like ordered ones, on either side.
    EXPECT_TRUE(intersectRects(out, rect(10, 0, 10, 0), rect(5, 20, 8, 2)));
    expectRect(out, 5, 10, 2, 8);
    EXPECT_TRUE(intersectRects(out, rect(5, 20, 8, 2), rect(10, 0, 10, 0)));
    expectRect(out, 5, 10, 2, 8);
    // The output may be one of the inputs.
    FRECT self = rect(10, 0, 10, 0);
    // Both inputs have to be read before the output is written, otherwise the new edges of self
    // would feed the remaining comparisons.
    EXPECT_TRUE(intersectRects(self, self, rect(5, 20, 8, 2)));
    expectRect(self, 5, 10, 2, 8);
    // Corner contact.
    EXPECT_TRUE(intersectRects(out, rect(0, 1, 0, 1), rect(1, 2, 1, 2)));
    expectRect(out, 1, 1, 1, 1);
}

// Runs a LineWalker and returns the points its slot received; stopAfter 0 means no limit. The
// collector is declared before the walker and so outlives it, which keeps the connected slot's
// target alive for the whole run.
std::vector<std::pair<int32_t, int32_t>> walk(D3DXVECTOR2 from, D3DXVECTOR2 to, size_t stopAfter = 0) {
    struct Collector : sigslot::has_slots {
        LineWalker* walker = nullptr;
        size_t stopAfter = 0;
        std::vector<std::pair<int32_t, int32_t>> points;
        void onPoint(const int32_t& x, const int32_t& y) {
            points.emplace_back(x, y);
            if (stopAfter && points.size() == stopAfter)
                walker->m_running = false;
        }
    } collector;
    LineWalker walker(from, to);
    collector.walker = &walker;
    collector.stopAfter = stopAfter;
    walker.connect(&collector, &Collector::onPoint);
    walker.run();
    return collector.points;
}

using Points = std::vector<std::pair<int32_t, int32_t>>;

TEST(Utilities, LineWalkerVisitsEveryPointInOrder) {
    // Three steps along x share one step in y: the exact heights 0.33 and 0.67 at x = 1 and 2 land
    // on 0 and 1.
    EXPECT_EQ(walk({0, 0}, {3, 1}), (Points{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(walk({0, 0}, {2, 2}), (Points{{0, 0}, {1, 1}, {2, 2}}));
    // End points are cut toward zero before walking, so -0.9 becomes 0, not -1, and the line is
    // flat.
    EXPECT_EQ(walk({0.9f, 0.9f}, {2.9f, -0.9f}), (Points{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(walk({5, 5}, {5, 5}), (Points{{5, 5}}));
    EXPECT_EQ(walk({0, 0}, {-1, -3}), (Points{{0, 0}, {0, -1}, {-1, -2}, {-1, -3}}));
    EXPECT_EQ(walk({-1.5f, 0}, {-4, 0}), (Points{{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}}));
    // A slot that clears the running flag at the first point stops the walk there.
    EXPECT_EQ(walk({0, 0}, {10, 3}, 1), (Points{{0, 0}}));
    EXPECT_EQ(walk({0, 0}, {10, 3}, 3).size(), 3u);
    // Every walk has major + 1 points and ends at the end point.
    const Points long_ = walk({0, 0}, {17, -5});
    EXPECT_EQ(long_.size(), 18u);
    EXPECT_EQ(long_.back(), std::make_pair(17, -5));
}

TEST(Utilities, CodePageConversionsStopAtNullAndBlankTheUnknown) {
    // The euro sign is the single byte 0x80 here, as in Windows-1252, and the Chinese character,
    // which has no byte there, becomes a blank. The literal is split because the e would otherwise
    // be read as another hex digit of the escape.
    EXPECT_EQ(wideToAnsi(L"Gr\u00f6\u00dfe \u20ac\u4e2d"), "Gr\xf6\xdf"
                                                           "e \x80 ");
    EXPECT_EQ(ansiToWide("Gr\xf6\xdf"
                         "e \x80"),
              L"Gr\u00f6\u00dfe \u20ac");
    EXPECT_EQ(wideToAnsi(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(ansiToWide(std::string("ab\0cd", 5)), L"ab");
    // Long texts convert completely.
    const std::wstring long_(5000, L'\u00e4');
    EXPECT_EQ(ansiToWide(wideToAnsi(long_)), long_);
}

TEST(Utilities, FindNamedObjectIsExactAndFirst) {
    NamedObject a(L"Menu"), b(L"menu"), c(L"Menu");
    std::vector<NamedObject*> list{&a, &b, &c};
    EXPECT_EQ(findNamedObject(list, L"Menu"), &a);
    EXPECT_EQ(findNamedObject(list, L"menu"), &b);
    EXPECT_EQ(findNamedObject(list, L"MENU"), nullptr);
    EXPECT_EQ(findNamedObject(list, L"Men"), nullptr);
    EXPECT_EQ(findNamedObject(std::vector<NamedObject*>{}, L"Menu"), nullptr);

    struct Derived : NamedObject {
        using NamedObject::NamedObject;
    } d(L"d");
    std::list<Derived*> derived{&d};
    Derived* found = findNamedObject(derived, L"d");
    EXPECT_EQ(found, &d);
}

TEST(Utilities, ReleaseNamedObjectNullsThePointer) {
    struct Counted : NamedObject {
        int* deaths;
        explicit Counted(int* d) : deaths(d) {}
        ~Counted() override { ++*deaths; }
    };
    int deaths = 0;
    Counted* none = nullptr;
    releaseNamedObject(none);
    EXPECT_EQ(none, nullptr);

    // A new object already holds one reference and addRef makes two, so the first release only
    // clears other and the second destroys the object.
    Counted* shared = new Counted(&deaths);
    shared->addRef();
    Counted* other = shared;
    releaseNamedObject(other);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(deaths, 0);
    releaseNamedObject(shared);
    EXPECT_EQ(shared, nullptr);
    EXPECT_EQ(deaths, 1);
}

TEST(Utilities, BoundingVolumesKeepWhatTheyAreGiven) {
    const BoundingBox zero;
    EXPECT_EQ(zero.m_min.x + zero.m_min.y + zero.m_min.z + zero.m_max.x + zero.m_max.y + zero.m_max.z, 0.0f);
    // The minimum exceeds the maximum here, and the corners are still stored as given, not sorted.
    const BoundingBox box(D3DXVECTOR3(5, 6, 7), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(box.m_min.x, 5.0f);
    EXPECT_EQ(box.m_max.z, 3.0f);
    const BoundingSphere sphere(D3DXVECTOR3(1, 2, 3), -3.0f);
    EXPECT_EQ(sphere.m_center.y, 2.0f);
    EXPECT_EQ(sphere.m_radius, -3.0f);
    EXPECT_EQ(sphere.m_radiusSq, 9.0f);
}

TEST(Utilities, ProcessHoldersExistOnce) {
    EXPECT_EQ(&NetLibraryGuard::getInstance(), &NetLibraryGuard::getInstance());
    EXPECT_EQ(&InstanceRegistry::getInstance(), &InstanceRegistry::getInstance());
    EXPECT_FALSE(InstanceRegistry::getInstance().isShuttingDown());
}

} // namespace
