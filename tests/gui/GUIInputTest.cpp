// Input: hit tests, presses and clicks with their timing, focus, hover and
// dragging, as the GUI system routes the mouse to its roots.

#include "GUITestUtil.h"

#include "graphics2d/Texture.h"

#include <string>
#include <vector>

using namespace Ostrel;
using guitest::mouseAt;

namespace {

// Records window signals by window name.
struct InputLog : sigslot::has_slots {
    std::vector<std::wstring> events;
    // Signals are connected one by one, and has_slots drops the connections when the log is
    // destroyed, so a log on the test's stack may go before or after the windows it watches.
    void watch(GUIWindow& w) {
        w.sigLeftDown.connect(this, &InputLog::leftDown);
        w.sigLeftUp.connect(this, &InputLog::leftUp);
        w.sigClicked.connect(this, &InputLog::clicked);
        w.sigRightClicked.connect(this, &InputLog::rightClicked);
        w.sigMouseEnter.connect(this, &InputLog::enter);
        w.sigMouseLeave.connect(this, &InputLog::leave);
        w.sigFocus.connect(this, &InputLog::focus);
        w.sigFocusLost.connect(this, &InputLog::focusLost);
        w.sigMoved.connect(this, &InputLog::moved);
    }
    // A trailing "!" marks a press the window did not take, so "C down" and "C down!" are
    // different results in the expected lists.
    void leftDown(GUIWindow& w, const bool& taken) { events.push_back(w.getName() + L" down" + (taken ? L"" : L"!")); }
    void leftUp(GUIWindow& w, const bool& taken) { events.push_back(w.getName() + L" up" + (taken ? L"" : L"!")); }
    void clicked(GUIWindow& w) { events.push_back(w.getName() + L" click"); }
    void rightClicked(GUIWindow& w) { events.push_back(w.getName() + L" rclick"); }
    void enter(GUIWindow& w) { events.push_back(w.getName() + L" enter"); }
    void leave(GUIWindow& w) { events.push_back(w.getName() + L" leave"); }
    void focus(GUIWindow& w) { events.push_back(w.getName() + L" focus"); }
    void focusLost(GUIWindow& w) { events.push_back(w.getName() + L" lost"); }
    void moved(GUIWindow& w) { events.push_back(w.getName() + L" moved"); }
    // The root is connected apart from its descendants. The exact lists in the tests rely on one
    // connection per window: a second one would record the same event twice.
    void watchTree(GUIWindow& root) {
        watch(root);
        std::vector<GUIWindow*> all;
        root.collectDescendants(all);
        for (GUIWindow* w : all)
            watch(*w);
    }
};

// A root panel P (100..300, 100..300) with a child C (150..250) described by the option text.
GUIWindow* panelWithChild(const std::wstring& parentOptions, const std::wstring& childOptions) {
    // The child's rectangle is relative to the parent, so 100 + 50 gives its left edge of 150.
    // Both option texts are pasted in as raw XML attributes and need their own quotes.
    return guitest::addRoot(L"<WINDOW NAME=\"P\"><WINDOW_PARAMS>" + guitest::rectXml(100, 100, 200, 200) +
                            L"<OPTIONS " + parentOptions + L"/></WINDOW_PARAMS><WINDOW NAME=\"C\"><WINDOW_PARAMS>" +
                            guitest::rectXml(50, 50, 100, 100) + L"<OPTIONS " + childOptions +
                            L"/></WINDOW_PARAMS></WINDOW></WINDOW>");
}

// Handed to hitTest as the outermost rectangle. It is larger than the test panels, so a miss comes
// from the windows and not from the screen edge.
const FRECT kScreen(0, 0, 1024, 768);

class Input : public guitest::GuiTest {};

} // namespace

// Each row builds a fresh panel and asks the root directly, so neither the order of the roots nor
// the mouse state plays a part.
TEST_F(Input, HitTestRules) {
    struct Case {
        const wchar_t* what;
        const wchar_t* parent;
        const wchar_t* child;
        // In screen pixels: (200, 200) is the middle of C, while (120, 120) lies in the 50 pixel
        // border of P that C leaves free.
        D3DXVECTOR2 point;
        // Selects which options count. With 2 a child with INPUT_IGNORE is passed over and P is
        // hit; with 0 the same child is hit. The ACTIVATE_PARENT row asks with 6 and gets the
        // parent.
        unsigned mask;
        const wchar_t* expected; // name, or empty for none
    } cases[] = {
        {L"child over parent", L"", L"", {200, 200}, 2, L"C"},
        {L"edges are inside", L"", L"", {250, 250}, 2, L"C"},
        {L"outside the child", L"", L"", {120, 120}, 2, L"P"},
        {L"child ignores input", L"", L"INPUT_IGNORE=\"1\"", {200, 200}, 2, L"P"},
        {L"ignoring applies to input queries only", L"", L"INPUT_IGNORE=\"1\"", {200, 200}, 0, L"C"},
        {L"parent hides its children", L"INPUT_IGNORE=\"2\"", L"", {200, 200}, 2, L"P"},
        {L"child activates its parent", L"", L"ACTIVATE_PARENT=\"1\"", {200, 200}, 6, L"P"},
        {L"invisible child", L"", L"VISIBLE=\"0\"", {200, 200}, 2, L"P"},
        {L"disabled child is still hit", L"", L"ENABLED=\"0\"", {200, 200}, 2, L"C"},
        {L"no subwindows", L"DRAW_SUBWINDOWS=\"0\"", L"", {200, 200}, 2, L"P"},
        {L"nothing there", L"", L"", {10, 10}, 2, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what, c.what + std::wcslen(c.what)));
        // Every row adds a root with the same name, so the panel of the row before has to go
        // first. Window pointers from that row must not be used after this.
        GUISystem::getInstance()->clear();
        GUIWindow* p = panelWithChild(c.parent, c.child);
        GUIWindow* hit = p->hitTest(c.point, kScreen, c.mask);
        // A miss is a null pointer. It becomes an empty name here, so the row that expects nothing
        // goes through the same comparison.
        EXPECT_EQ(hit ? hit->getName() : std::wstring(), std::wstring(c.expected));
    }
    // A clipping parent: the part of a child that sticks out is not hit.
    GUISystem::getInstance()->clear();
    // C spans 150..350 and P 100..200. The MAX_SIZE of -1 lifts the limit to the parent's size;
    // with the limit C would shrink to 200..300 about its centre, and the point (180, 180) below
    // would miss it.
    GUIWindow* p = guitest::addRoot(L"<WINDOW NAME=\"P\"><WINDOW_PARAMS>" + guitest::rectXml(100, 100, 100, 100) +
                                    L"<OPTIONS DRAW_IN_CLIENT_ONLY=\"1\"/></WINDOW_PARAMS><WINDOW NAME=\"C\">"
                                    L"<WINDOW_PARAMS><MAX_SIZE X_REL=\"-1\" Y_REL=\"-1\"/>" +
                                    guitest::rectXml(50, 50, 200, 200) + L"</WINDOW_PARAMS></WINDOW></WINDOW>");
    EXPECT_EQ(p->hitTest(D3DXVECTOR2(180, 180), kScreen, 2)->getName(), L"C");
    // (260, 260) is inside C but outside P. With DRAW_IN_CLIENT_ONLY the parent's rectangle bounds
    // the hit too, so the result is null and not C.
    EXPECT_EQ(p->hitTest(D3DXVECTOR2(260, 260), kScreen, 2), nullptr);
}

TEST_F(Input, TextureCheckReadsTheAlphaUnderThePoint) {
    // A 2 x 1 shape: alpha 15 on the left, 16 on the right.
    auto* shape = new Texture2D();
    // The managed pool lets the CPU lock the texture and write texels. A texture in the default
    // pool without dynamic usage could not be locked.
    ASSERT_TRUE(shape->create(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(shape->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // In A8R8G8B8 the top byte is alpha: 0x0F is 15 and 0x10 is 16. The colour bits are equal, so
    // alpha alone decides. With a single row the pitch is not needed.
    static_cast<uint32_t*>(lr.pBits)[0] = 0x0FFFFFFF;
    static_cast<uint32_t*>(lr.pBits)[1] = 0x10FFFFFF;
    shape->getD3DTextureRef()->UnlockRect(0);
    GUIWindow* w = guitest::addRoot(L"<WINDOW NAME=\"W\"><WINDOW_PARAMS>" + guitest::rectXml(0, 0, 100, 10) +
                                    L"<OPTIONS USE_TEXTURE_CHECK=\"1\"/></WINDOW_PARAMS></WINDOW>");
    EXPECT_EQ(w->hitTest(D3DXVECTOR2(75, 5), kScreen, 2), nullptr) << "no texture: no hit";
    w->getDrawOptions().setTexShape(shape);
    // This gives up the test's own reference. The hit tests below still read the texture through
    // the window, so the draw options have to keep it alive.
    shape->release();
    // The shape is stretched over the window: 25 of 100 pixels is 0.5 of 2 texels, the left one,
    // and 75 is 1.5, the right one.
    EXPECT_EQ(w->hitTest(D3DXVECTOR2(25, 5), kScreen, 2), nullptr) << "alpha 15 misses";
    EXPECT_EQ(w->hitTest(D3DXVECTOR2(75, 5), kScreen, 2), w) << "alpha 16 hits";
    // The value is the lowest alpha that hits. Alpha 16 passed before and fails against 17, so the
    // comparison includes equality.
    w->getOptions().m_textureCheckValue = 17;
    EXPECT_EQ(w->hitTest(D3DXVECTOR2(75, 5), kScreen, 2), nullptr);
}

// The handlers are called on the window itself, without hit test or capture. A left click allows a
// hold of 2.0 and also of 0.0, but not 2.01. A right click is stricter at both ends: 1.0 clicks,
// while 2.0 and 0.0 do not.
TEST_F(Input, ClickTiming) {
    GUIWindow* w = guitest::addRoot(L"<WINDOW NAME=\"W\"><WINDOW_PARAMS>" + guitest::rectXml(0, 0, 10, 10) +
                                    L"</WINDOW_PARAMS></WINDOW>");
    InputLog log;
    log.watch(*w);
    MouseState m = mouseAt(5, 5);
    struct Case {
        bool right;
        double wait;
        bool clicks;
    } cases[] = {{false, 2.0, true}, {false, 2.01, false}, {false, 0.0, true},
                 {true, 2.0, false}, {true, 1.0, true},    {true, 0.0, false}};
    for (const Case& c : cases) {
        log.events.clear();
        if (c.right) {
            w->onRightDown(m);
            // This one update is the whole hold time between press and release, so the limits are
            // met exactly and the test does not depend on the real clock.
            w->update(c.wait);
            w->onRightUp(m);
        } else {
            w->onLeftDown(m);
            w->update(c.wait);
            w->onLeftUp(m);
        }
        const std::wstring click = c.right ? L"W rclick" : L"W click";
        // Down and up are logged as well, so the click is searched for instead of comparing the
        // whole list.
        const bool clicked = std::find(log.events.begin(), log.events.end(), click) != log.events.end();
        EXPECT_EQ(clicked, c.clicks) << (c.right ? "right " : "left ") << c.wait;
    }
}

TEST_F(Input, InputToParentAndIgnoredPresses) {
    GUIWindow* p = panelWithChild(L"", L"INPUT_TO_PARENT=\"1\"");
    InputLog log;
    log.watchTree(*p);
    MouseState m = mouseAt(200, 200);
    // The press is given to C directly, yet the log holds P's signal alone: C hands it on without
    // emitting its own.
    p->findChild(L"C")->onLeftDown(m);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"P down"});
    log.events.clear();
    p->findChild(L"C")->getOptions().m_inputIgnore = 1;
    // The ignore option is looked at before the forwarding. C reports the press as not taken and P
    // hears nothing, although INPUT_TO_PARENT is still set. The direct call matters here, as an
    // input hit test would pass over C.
    p->findChild(L"C")->onLeftDown(m);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"C down!"});
}

TEST_F(Input, FocusAndHover) {
    GUIWindow* a = guitest::addRoot(L"<WINDOW NAME=\"A\"/>");
    GUIWindow* b = guitest::addRoot(L"<WINDOW NAME=\"B\"/>");
    GUIWindow* p = panelWithChild(L"", L"ACTIVATE_PARENT=\"1\"");
    InputLog log;
    log.watch(*a);
    log.watch(*b);
    log.watchTree(*p);
    GUISystem* gui = GUISystem::getInstance();
    a->setFocus(true);
    // Setting the focus again on the window that has it emits nothing: the expected list holds a
    // single "A focus".
    a->setFocus(true);
    // The old window's loss is signalled before the new window's gain, so a handler for the gain
    // can count on the loss having been reported.
    b->setFocus(true);
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"A focus", L"A lost", L"B focus"}));
    EXPECT_EQ(gui->getFocusWindow(), b);
    log.events.clear();
    // ACTIVATE_PARENT redirects the hover. P gets the signal and is also stored as the hover
    // window, so a caller must not expect to find C there.
    p->findChild(L"C")->setHover(true, nullptr);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"P enter"});
    EXPECT_EQ(gui->getHoverWindow(), p);
    a->setHover(true, nullptr);
    EXPECT_EQ(log.events.back(), L"A enter");
    // The list is now "P enter", "P leave", "A enter". Index 1 being the leave shows that the old
    // window is left before the new one is entered.
    EXPECT_EQ(log.events[1], L"P leave");
    EXPECT_EQ(gui->getHoverWindow(), a);
}

TEST_F(Input, PressReleaseAndClickThroughTheSystem) {
    GUIWindow* p = panelWithChild(L"", L"");
    InputLog log;
    log.watchTree(*p);
    GUISystem* gui = GUISystem::getInstance();
    MouseState m = mouseAt(200, 200);
    // The move finds C by hit test and makes it the hover window. The press afterwards therefore
    // adds no second enter to the list.
    gui->onMouseMove(m, ACHSE_X);
    EXPECT_EQ(gui->getHoverWindow(), p->findChild(L"C"));
    gui->onMouseDown(m, MOUSE_LEFT);
    EXPECT_EQ(gui->getCapturedWindow(), p->findChild(L"C"));
    gui->onMouseUp(m, MOUSE_LEFT);
    EXPECT_EQ(gui->getCapturedWindow(), nullptr);
    // The click comes before the up. A handler that waits for the up can rely on the click having
    // been handled.
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"C enter", L"C down", L"C click", L"C up"}));

    // Released elsewhere: the press but no release and no click.
    log.events.clear();
    gui->onMouseDown(m, MOUSE_LEFT);
    MouseState away = mouseAt(120, 120);
    // (120, 120) lies over P but outside C. P gets no up either, since it never had the press, and
    // the log shows no hover change from the release.
    gui->onMouseUp(away, MOUSE_LEFT);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"C down"});

    // The middle button captures but calls no press; its release delivers nothing.
    log.events.clear();
    gui->onMouseDown(m, MOUSE_MIDDLE);
    EXPECT_EQ(gui->getCapturedWindow(), p->findChild(L"C"));
    gui->onMouseUp(m, MOUSE_MIDDLE);
    EXPECT_TRUE(log.events.empty());

    // A disabled window becomes the hover window but takes no press.
    p->findChild(L"C")->getOptions().m_enabled = false;
    gui->onMouseDown(m, MOUSE_LEFT);
    // The empty log also shows that a press on a disabled child is not passed on to P.
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(gui->getCapturedWindow(), nullptr);
    EXPECT_EQ(gui->getHoverWindow(), p->findChild(L"C"));
}

TEST_F(Input, OverlappingRootsTheLastIsHitAndComesForward) {
    GUIWindow* back = guitest::addRoot(L"<WINDOW NAME=\"BACK\"><WINDOW_PARAMS>" + guitest::rectXml(0, 0, 200, 200) +
                                       L"</WINDOW_PARAMS></WINDOW>");
    GUIWindow* front = guitest::addRoot(L"<WINDOW NAME=\"FRONT\"><WINDOW_PARAMS>" +
                                        guitest::rectXml(100, 100, 200, 200) + L"</WINDOW_PARAMS></WINDOW>");
    InputLog log;
    log.watch(*back);
    log.watch(*front);
    GUISystem* gui = GUISystem::getInstance();
    // BACK covers 0..200 and FRONT 100..300, so (150, 150) is in both and the root added last gets
    // the press.
    MouseState overlap = mouseAt(150, 150);
    gui->onMouseDown(overlap, MOUSE_LEFT);
    gui->onMouseUp(overlap, MOUSE_LEFT);
    // No mouse move came first, so the press itself sets the hover: the enter is logged ahead of
    // the down.
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"FRONT enter", L"FRONT down", L"FRONT click", L"FRONT up"}));

    // A press on the back root's free part brings it forward; it then covers the overlap.
    log.events.clear();
    MouseState backOnly = mouseAt(50, 50);
    gui->onMouseDown(backOnly, MOUSE_LEFT);
    // The roots are kept from back to front, and the last one is on top. Being brought forward
    // means moving to the end of this list.
    EXPECT_EQ(gui->getRoots().back(), back);
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"FRONT leave", L"BACK enter", L"BACK down"}));
    // Ends the capture by BACK, so that the next press is routed by a new hit test.
    gui->onMouseUp(backOnly, MOUSE_LEFT);
    log.events.clear();
    gui->onMouseDown(overlap, MOUSE_LEFT);
    EXPECT_EQ(log.events.back(), L"BACK down");
    // A press gives focus when a root later in the order overlaps the pressed one. BACK is now
    // last, so there is none. The next test shows the other side.
    EXPECT_EQ(gui->getFocusWindow(), nullptr) << "nothing drawn after the front root overlaps it";
}

// CAN_BRING_TO_FRONT="0" keeps BACK behind FRONT after the press. The rectangles overlap in
// 150..200, and that is enough: the press at (20, 20) is far from FRONT and still gives BACK the
// focus.
TEST_F(Input, FocusOnPressWhenOverlappedByALaterWindow) {
    GUIWindow* back = guitest::addRoot(L"<WINDOW NAME=\"BACK\"><WINDOW_PARAMS>" + guitest::rectXml(0, 0, 200, 200) +
                                       L"<OPTIONS CAN_BRING_TO_FRONT=\"0\"/></WINDOW_PARAMS></WINDOW>");
    guitest::addRoot(L"<WINDOW NAME=\"FRONT\"><WINDOW_PARAMS>" + guitest::rectXml(150, 150, 100, 100) +
                     L"</WINDOW_PARAMS></WINDOW>");
    GUISystem* gui = GUISystem::getInstance();
    MouseState m = mouseAt(20, 20);
    gui->onMouseDown(m, MOUSE_LEFT);
    EXPECT_EQ(gui->getFocusWindow(), back);
    EXPECT_TRUE(back->getInputTimes().m_focused);
}

TEST_F(Input, HoverFollowsUpdatesAndFreezesWhileCaptured) {
    GUIWindow* a = guitest::addRoot(L"<WINDOW NAME=\"A\"><WINDOW_PARAMS>" + guitest::rectXml(0, 0, 100, 100) +
                                    L"</WINDOW_PARAMS></WINDOW>");
    // B starts away from the pointer. A press can bring A forward in the root order, yet B, with
    // EBENE 1, is the one found once both lie under the pointer.
    GUIWindow* b = guitest::addRoot(L"<WINDOW NAME=\"B\"><WINDOW_PARAMS>" + guitest::rectXml(300, 0, 100, 100) +
                                    L"<DRAWOPTIONS EBENE=\"1\"/></WINDOW_PARAMS></WINDOW>");
    GUISystem* gui = GUISystem::getInstance();
    MouseState m = mouseAt(50, 50);
    gui->onMouseMove(m, ACHSE_X);
    EXPECT_EQ(gui->getHoverWindow(), a);
    gui->onMouseDown(m, MOUSE_LEFT);
    // B moves under the still pointer while A is captured.
    b->getGUIRect().m_pos.m_off.x = 0;
    // Changing the offset alters the description alone. The rectangle that hit tests use follows
    // with the layout pass.
    b->updateLayout();
    gui->update(0.01);
    EXPECT_EQ(gui->getHoverWindow(), a);
    gui->onMouseUp(m, MOUSE_LEFT);
    // No mouse move is sent here. The update repeats the hit test at the last pointer position,
    // which is how a window that moved under a still pointer gets the hover.
    gui->update(0.01);
    EXPECT_EQ(gui->getHoverWindow(), b);
    MouseState nowhere = mouseAt(900, 700);
    gui->onMouseMove(nowhere, ACHSE_X);
    EXPECT_EQ(gui->getHoverWindow(), nullptr);
}

// C takes the drag and MOVE_PARENT passes the movement to P. From (160, 170) to (200, 220) is 40
// and 50 pixels, so P goes from (100, 100) to (140, 150).
TEST_F(Input, DraggingMovesTheWindowOrItsParent) {
    GUIWindow* p = panelWithChild(L"", L"MOUSE_MOVE=\"1\" MOVE_PARENT=\"1\"");
    InputLog log;
    log.watchTree(*p);
    GUISystem* gui = GUISystem::getInstance();
    MouseState press = mouseAt(160, 170, true);
    gui->onMouseDown(press, MOUSE_LEFT);
    MouseState drag = mouseAt(200, 220, true);
    gui->onMouseMove(drag, ACHSE_X);
    EXPECT_RECT(p->getRect(), 140, 150, 340, 350); // the parent follows the pointer
    // C keeps its offset of 50 inside P and is carried along: 140 + 50 = 190. If it also moved
    // itself, it would shift twice.
    EXPECT_RECT(p->findChild(L"C")->getRect(), 190, 200, 290, 300);
    EXPECT_EQ(log.events.back(), L"P moved");
    const size_t n = log.events.size();
    gui->onMouseMove(drag, ACHSE_X);
    EXPECT_EQ(log.events.size(), n) << "an unchanged position does not move it";
    MouseState released = mouseAt(300, 300, false);
    // No onMouseUp was sent, so the button state in the MouseState alone stops the drag.
    gui->onMouseMove(released, ACHSE_X);
    EXPECT_RECT(p->getRect(), 140, 150, 340, 350); // only while the left button is held
}
