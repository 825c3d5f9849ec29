/*
 * Drives the undo history through a recorder whose snapshots write their own id into a shared list
 * when restored, so a test can tell which state came back and not just where the index stands.
 * Pushing, stepping and truncating are checked against index, history size and that list. Two
 * smaller tests cover highlight colours by mode and the default sort key.
 */
#include "cards/rules/TableLook.h"
#include "cards/rules/TableObjects.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Solitaire;

namespace {

// Records which snapshot was restored.
struct Recorder : UndoObjekt {
    std::vector<int> restored;
    int next = 0;
    struct Data : UndoData {
        Data(Recorder* r, int id) : UndoData(r), id(id) {}
        void restore() override { static_cast<Recorder*>(m_owner)->restored.push_back(id); }
        int id;
    };
    void pushState() override {
        UndoObjekt::pushState();
        // Ids keep counting and are not reused after a step back, so a fourth push that lands at
        // index 2 still carries id 3 and can be told from the dropped snapshot 2.
        appendSnapshot(new Data(this, next++));
    }
};

struct Plain : RenderObjekt {
    float key = 0.0f;
    bool own = false;
    float getSortKey() const override { return own ? key : RenderObjekt::getSortKey(); }
};

} // namespace

TEST(UndoObjekt, PushStepAndRedoTail) {
    Recorder r;
    for (int i = 0; i < 3; ++i)
        r.pushState();
    EXPECT_EQ(r.getIndex(), 2);
    EXPECT_EQ(r.step(-1), -1);
    EXPECT_EQ(r.restored.back(), 1);
    r.pushState(); // drops snapshot 2
    EXPECT_EQ(r.getIndex(), 2);
    EXPECT_EQ(r.getHistorySize(), 3u);
    r.step(0);
    EXPECT_EQ(r.restored.back(), 3); // the new snapshot sits at index 2
}

TEST(UndoObjekt, StepsClampAndReapply) {
    Recorder r;
    r.pushState();
    r.pushState();
    r.pushState();
    r.step(-2); // index 0
    r.step(1);  // index 1
    // The return value is the distance really moved: from index 1 a request for -5 stops at 0 and
    // gives -1.
    EXPECT_EQ(r.step(-5), -1);
    EXPECT_EQ(r.getIndex(), 0);
    EXPECT_EQ(r.restored.back(), 0);
    r.step(2);
    r.restored.clear();
    // Already on the last index there is no room to move, so the result is 0, yet the current
    // snapshot is restored again. The same holds for step(0) below.
    EXPECT_EQ(r.step(5), 0);
    EXPECT_EQ(r.restored, std::vector<int>{2});
    EXPECT_EQ(r.step(0), 0);
    EXPECT_EQ(r.restored, (std::vector<int>{2, 2}));
}

TEST(UndoObjekt, EmptyHistoryAndTruncate) {
    Recorder r;
    EXPECT_EQ(r.step(3), 1); // index -1 -> 0, nothing restored
    EXPECT_TRUE(r.restored.empty());
    Recorder t;
    t.pushState();
    t.pushState();
    t.pushState();
    t.truncate(0);
    EXPECT_EQ(t.getIndex(), -1);
    EXPECT_EQ(t.getHistorySize(), 0u);
    // Beyond the end the index stays on the last snapshot, so the next push
    // lands where the index says.
    t.pushState();
    t.pushState();
    t.truncate(7);
    EXPECT_EQ(t.getIndex(), 1);
    t.pushState();
    EXPECT_EQ(t.getIndex(), 2);
    EXPECT_EQ(t.getHistorySize(), 3u);
}

TEST(KartenObjekt, HighlightColours) {
    TableLook look;
    look.tipColour1 = D3DXCOLOR(0.1f, 0.2f, 0.3f, 1.0f);
    look.tipColour2 = D3DXCOLOR(0.9f, 0.8f, 0.7f, 1.0f);
    KartenObjekt o(3);
    o.setLookSource(&look);
    EXPECT_EQ(o.getObjectIndex(), 3);
    EXPECT_FLOAT_EQ(o.getHighlightTime(), -11.0f);
    // Mode 64 selects tipColour1 and 128 selects tipColour2; mode 2 selects neither and yields
    // alpha 0, while the mode itself is still stored.
    o.setHighlight(64, 1.0f);
    EXPECT_FLOAT_EQ(o.getHighlightColour().g, 0.2f);
    o.setHighlight(128, 1.0f);
    EXPECT_FLOAT_EQ(o.getHighlightColour().r, 0.9f);
    o.setHighlight(2, 1.0f);
    EXPECT_FLOAT_EQ(o.getHighlightColour().a, 0.0f);
    EXPECT_EQ(o.getHighlightMode(), 2);
}

TEST(RenderObjekt, DefaultKeyDrawsLast) {
    Plain a, b;
    b.own = true;
    b.key = 1.0e30f;
    EXPECT_GT(a.getSortKey(), b.getSortKey());
    EXPECT_LT(a.getSortKey(), 8.6e37f);
}
