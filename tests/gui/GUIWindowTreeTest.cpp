// The window tree: adding, removing, reordering by layer, finding, copying
// and destroying windows, with the signals each operation emits.

#include "GUITestUtil.h"

#include "gui/GUITooltipParam.h"
#include "gui/GUIWindowDrawer.h"

#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

// Records the child signals of a window as text.
struct ChildLog : sigslot::has_slots {
    // Events stay in the order the signals fire. "?" marks the signal before the change, and a
    // closing "!" marks a change the window reported as failed: adding c twice gives +?c, +c, +?c,
    // +c!.
    std::vector<std::wstring> events;
    void watch(GUIWindow& w) {
        w.sigBeforeChildAdded.connect(this, &ChildLog::beforeAdd);
        w.sigChildAdded.connect(this, &ChildLog::added);
        w.sigBeforeChildRemoved.connect(this, &ChildLog::beforeRemove);
        w.sigChildRemoved.connect(this, &ChildLog::removed);
    }
    void beforeAdd(GUIWindow& c) { events.push_back(L"+?" + c.getName()); }
    void added(GUIWindow& c, const bool& ok) { events.push_back(L"+" + c.getName() + (ok ? L"" : L"!")); }
    void beforeRemove(GUIWindow& c) { events.push_back(L"-?" + c.getName()); }
    void removed(GUIWindow& c, const bool& ok) { events.push_back(L"-" + c.getName() + (ok ? L"" : L"!")); }
};

// The new window carries the reference it was created with. The tests pass it to addChild with
// true as the second argument and don't release it themselves. A window added with false stays the
// test's to release.
GUIWindow* windowWithLayer(const std::wstring& name, int layer) {
    auto* w = new GUIWindow(name);
    w->getDrawOptions().m_layer = layer;
    return w;
}

// Joins the names in list order without a separator, so the tests use one-character names. The end
// of the string is the front of the stack: bringChildToFront moves a name to the right.
std::wstring order(const GUIWindow& w) {
    std::wstring s;
    for (const GUIWindow* c : w.getChildren())
        s += c->getName();
    return s;
}

class Tree : public guitest::GuiTest {};

} // namespace

TEST_F(Tree, AddingTwiceAndMovingBetweenParents) {
    auto* a = new GUIWindow(L"A");
    auto* b = new GUIWindow(L"B");
    auto* c = new GUIWindow(L"c");
    ChildLog logA, logB;
    logA.watch(*a);
    logB.watch(*b);
    EXPECT_TRUE(a->addChild(c, false, true));
    // A second add to the same parent is refused, yet the signal before it still fires. The one
    // after it carries false, the list keeps one entry and the count stays at 2, one for the test
    // and one for the parent.
    EXPECT_FALSE(a->addChild(c, false, true));
    EXPECT_EQ(a->getChildren().size(), 1u);
    EXPECT_EQ(c->getRefCount(), 2u);
    EXPECT_EQ(logA.events, (std::vector<std::wstring>{L"+?c", L"+c", L"+?c", L"+c!"}));

    // Adding to another parent takes the window out of the first one, which reports the removal.
    // The count is still 2 afterwards, because A's reference went as B's came.
    EXPECT_TRUE(b->addChild(c, false, true));
    EXPECT_EQ(c->getParent(), b);
    EXPECT_TRUE(a->getChildren().empty());
    EXPECT_EQ(logA.events.back(), L"-c");
    EXPECT_EQ(logB.events, (std::vector<std::wstring>{L"+?c", L"+c"}));
    EXPECT_EQ(c->getRefCount(), 2u);

    // The child belongs to B by now, so A refuses and logs "-c!". Null is treated differently by
    // the two calls: removing it reports failure, adding it reports success.
    EXPECT_FALSE(a->removeChild(c));
    EXPECT_EQ(logA.events.back(), L"-c!");
    EXPECT_FALSE(a->removeChild(nullptr));
    EXPECT_TRUE(a->addChild(nullptr, false, true));
    // This gives up the test's own reference only. B still holds the other one, so the child lives
    // until B lets it go.
    c->release();
    a->release();
    b->release();
}

TEST_F(Tree, ChildrenStayInUnsignedLayerOrder) {
    auto* p = new GUIWindow(L"P");
    p->addChild(windowWithLayer(L"5", 5), true, true);
    // Compared without a sign, -1 is the largest layer there is, so m ends up behind 5 in the list
    // although it was added before 0.
    p->addChild(windowWithLayer(L"m", -1), true, true);
    p->addChild(windowWithLayer(L"0", 0), true, true);
    EXPECT_EQ(order(*p), L"05m");

    auto* q = new GUIWindow(L"Q");
    q->addChild(windowWithLayer(L"a", 1), true, true);
    q->addChild(windowWithLayer(L"b", 1), true, true);
    q->addChild(windowWithLayer(L"c", 2), true, true);
    // Moving to the front works within one layer: a passes b, which shares layer 1, but stops
    // before c on layer 2.
    q->bringChildToFront(q->findChild(L"a"));
    EXPECT_EQ(order(*q), L"bac");
    q->sendChildToBack(q->findChild(L"a"));
    EXPECT_EQ(order(*q), L"abc");

    // A blend that changes a child's layer re-sorts the parent.
    GUIWindow* b = q->findChild(L"b");
    // Writing the layer does not tell the parent; the signal does. With layer 3, b belongs after c
    // on layer 2, which turns abc into acb.
    b->getDrawOptions().m_layer = 3;
    b->sigLayerChanged.emit();
    EXPECT_EQ(order(*q), L"acb");
    p->release();
    q->release();
}

TEST_F(Tree, BringToFrontFollowsTheOptions) {
    auto* root = new GUIWindow(L"R");
    GUISystem::getInstance()->addRoot(root);
    auto* other = new GUIWindow(L"O");
    GUISystem::getInstance()->addRoot(other);
    auto* p = new GUIWindow(L"P");
    auto* x = new GUIWindow(L"x");
    auto* y = new GUIWindow(L"y");
    root->addChild(p, true, true);
    p->addChild(x, true, true);
    p->addChild(y, true, true);

    // Without the permission the call changes nothing, neither the order under P nor that of the
    // roots, where R was added first and so stands in front of the list.
    x->getOptions().m_canBringToFront = false;
    x->bringToFront();
    EXPECT_EQ(order(*p), L"xy");
    EXPECT_EQ(GUISystem::getInstance()->getRoots().front(), root);

    x->getOptions().m_canBringToFront = true;
    // The request is now handed up instead of moving x. P has no siblings, so the effect shows at
    // the top: R goes to the end of the roots, past O.
    x->getOptions().m_bringParentToFront = true;
    x->bringToFront();
    EXPECT_EQ(order(*p), L"xy") << "the window keeps its place, its parent moves";
    EXPECT_EQ(GUISystem::getInstance()->getRoots().back(), root);

    x->getOptions().m_bringParentToFront = false;
    x->bringToFront();
    EXPECT_EQ(order(*p), L"yx");
}

TEST_F(Tree, FindAndCollect) {
    GUIWindow* root = guitest::build(L"<WINDOW NAME=\"A\"><WINDOW NAME=\"B\"><WINDOW NAME=\"A\"/></WINDOW>"
                                     L"<WINDOW NAME=\"C\"/></WINDOW>");
    EXPECT_EQ(root->findChild(L"A"), root) << "the window itself comes first";
    EXPECT_EQ(root->findChild(L"C")->getParent(), root);
    EXPECT_EQ(root->findChild(L"c"), nullptr);
    std::vector<GUIWindow*> all;
    // The walk leaves out the starting window and takes a parent before its children, and a whole
    // branch before the next sibling: B, the A inside B, then C.
    root->collectDescendants(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->getName(), L"B");
    EXPECT_EQ(all[1]->getName(), L"A");
    EXPECT_EQ(all[2]->getName(), L"C");
    root->release();
}

TEST_F(Tree, CloneIsBareAndIndependent) {
    GUIWindow* src = guitest::build(
        L"<WINDOW NAME=\"S\" USER_ID=\"U\"><DRAWER COLOR=\"FF800000\"/><WINDOW_PARAMS>" +
        guitest::rectXml(10, 20, 30, 40) +
        L"<OPTIONS LAYOUTMANAGER=\"DEFAULT\"/><TOOLTIP NAME=\"T\" TEXT=\"hi\"/>"
        L"<ANIMATION_GOAL NAME=\"AN\"/></WINDOW_PARAMS><WINDOW NAME=\"K\"/></WINDOW>");
    // Any non-null value would do here; it lets the check below tell that the copy starts without
    // user data.
    src->setUserData(src);
    GUIWindow* copy = src->clone();
    EXPECT_EQ(copy->getName(), L"S");
    EXPECT_EQ(copy->getUserId(), L"U");
    EXPECT_TRUE(copy->getChildren().empty());
    EXPECT_EQ(copy->getUserData(), nullptr);
    EXPECT_RECT(copy->getRect(), 0, 0, 0, 0);
    EXPECT_TRUE(copy->hasAnimationGoal(L"AN"));
    ASSERT_NE(copy->getFirstTooltipParam(), nullptr);
    EXPECT_NE(copy->getFirstTooltipParam(), src->getFirstTooltipParam());
    EXPECT_EQ(copy->getFirstTooltipParam()->m_owner, copy);
    ASSERT_NE(copy->getOptions().getLayoutManager(), nullptr);
    EXPECT_NE(copy->getOptions().getLayoutManager(), src->getOptions().getLayoutManager());
    EXPECT_FLOAT_EQ(copy->getDrawer()->getColor().r, 128.0f / 255.0f);
    // The source goes first, so the layout that follows has to work from the copy's own settings.
    // Left 10 and top 20 with size 30 by 40 give the right edge 40 and the bottom 60.
    src->release();
    copy->updateLayout();
    EXPECT_RECT(copy->getRect(), 10, 20, 40, 60);
    copy->release();
}

TEST_F(Tree, DestructionRemovesChildrenLastFirst) {
    auto* root = new GUIWindow(L"R");
    root->addChild(new GUIWindow(L"a"), true, true);
    root->addChild(new GUIWindow(L"b"), true, true);
    ChildLog log;
    log.watch(*root);
    root->release();
    // Releasing the last reference is enough to raise the removal signals. The log has to live
    // through that release, which is why it is a local of the test.
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"-?b", L"-b", L"-?a", L"-a"}));
}

TEST_F(Tree, RemoveAllChildrenLeavesNoDanglingParent) {
    auto* parent = new GUIWindow(L"P");
    auto* kept = new GUIWindow(L"k");
    // Added with false, so the test keeps its reference: the count goes from 1 to 2 here and back
    // to 1 when the parent drops its children.
    parent->addChild(kept, false, true);
    parent->removeAllChildren();
    EXPECT_TRUE(parent->getChildren().empty());
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getRefCount(), 1u);
    parent->release();
    // The former parent is gone: a layer change must reach nobody.
    kept->getDrawOptions().m_layer = 4;
    kept->sigLayerChanged.emit();
    kept->updateLayout();
    kept->release();
}

TEST_F(Tree, AlphaAndColourAlongTheTree) {
    GUIWindow* root = guitest::build(L"<WINDOW NAME=\"P\"><WINDOW_PARAMS><DRAWOPTIONS ALPHA=\"0.5\"/></WINDOW_PARAMS>"
                                     L"<WINDOW NAME=\"C\"><WINDOW_PARAMS><DRAWOPTIONS ALPHA=\"0.5\" "
                                     L"MODULATE_COLOR=\"80FF0000\"/></WINDOW_PARAMS></WINDOW></WINDOW>");
    GUIWindow* c = root->findChild(L"C");
    // Opacity multiplies down the tree, 0.5 x 0.5 = 0.25. The colour's own alpha, 0x80 or 128 of
    // 255, is multiplied by that again, giving about 0.125, while red and green stay as set.
    EXPECT_DOUBLE_EQ(c->getEffectiveAlpha(), 0.25);
    const D3DXCOLOR col = c->getEffectiveColor();
    EXPECT_FLOAT_EQ(col.r, 1.0f);
    EXPECT_FLOAT_EQ(col.g, 0.0f);
    EXPECT_FLOAT_EQ(col.a, float(128.0 / 255.0 * 0.25));
    root->release();
}
