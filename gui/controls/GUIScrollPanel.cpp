/*
 * Scrolls content by moving the children of an inner panel, with buttons and thumbs placed around
 * that panel. Input ends in moveContent, either at once or through distances queued in m_pending
 * that update uses up frame by frame. m_scrollOffset sums up these moves, and computeRooms
 * measures how far the content reaches past each panel edge. updateScrollbars then derives the
 * thumbs, and with auto scroll the bars, from those measures. As each layout sends signals back
 * here, m_moving, m_scrolling, m_barsLocked and m_constructing tell the slots which layouts the
 * panel caused itself.
 */
#include "gui/controls/GUIScrollPanel.h"

#include "core/data/XMLNode.h"
#include "gui/GUIData.h"
#include "gui/GUILayoutManager.h"
#include "gui/GUISystem.h"
#include "gui/controls/GUIButton.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Ostrel {

namespace {

// Pixels, fraction, and an optional divisor of the fraction.
void readStep(const XMLNode& node, const wchar_t* key, float& pixels, float& fraction) {
    // A text of 20 1 4 gives 20 pixels plus a fraction of 1 / 4 = 0.25. Words that are absent
    // leave their value as it was, and a divisor of 0 is passed over.
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    const std::vector<std::wstring> w = guidata::words(a->getValue());
    if (!w.empty())
        pixels = guidata::wordToFloat(w[0]);
    if (w.size() > 1)
        fraction = guidata::wordToFloat(w[1]);
    if (w.size() > 2 && guidata::wordToFloat(w[2]) != 0.0f)
        fraction /= guidata::wordToFloat(w[2]);
}

// One value for both, a second for y; three: both divided by the third; four: x by the third, y by the fourth.
void readPair(const XMLNode& node, const wchar_t* key, D3DXVECTOR2& out, bool divisors) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    const std::vector<std::wstring> w = guidata::words(a->getValue());
    std::vector<float> v;
    for (const std::wstring& s : w)
        v.push_back(guidata::wordToFloat(s));
    if (v.empty())
        return;
    // With divisors, 1 1 4 2 gives x = 0.25 and y = 0.5, and 3 6 3 gives 1 and 2. Without them the
    // words after the second are ignored. An empty attribute leaves out unchanged.
    out = D3DXVECTOR2(v[0], v.size() > 1 ? v[1] : v[0]);
    if (!divisors)
        return;
    if (v.size() == 3 && v[2] != 0.0f)
        out /= v[2];
    if (v.size() >= 4) {
        if (v[2] != 0.0f)
            out.x /= v[2];
        if (v[3] != 0.0f)
            out.y /= v[3];
    }
}

// The arguments are position then size, each as relative x, y followed by offset x, y in pixels.
// Both parts are reset first so nothing of an earlier placement remains. This only sets the wish:
// the window moves at its next updateLayout. Null is accepted because the left bar may not exist.
void setRect(GUIWindow* w, float prx, float pry, float pox, float poy, float srx, float sry, float sox, float soy) {
    if (!w)
        return;
    GUIRect& r = w->getGUIRect();
    r.m_pos = GUIRectParams();
    r.m_size = GUIRectParams();
    r.m_pos.m_rel = D3DXVECTOR2(prx, pry);
    r.m_pos.m_off = D3DXVECTOR2(pox, poy);
    r.m_size.m_rel = D3DXVECTOR2(srx, sry);
    r.m_size.m_off = D3DXVECTOR2(sox, soy);
}

template <class T>
void replace(T*& slot, T* made) {
    // The slot owns a reference, so the earlier window is released before its pointer is
    // overwritten; the reference of the new one passes to the slot.
    if (slot)
        slot->release();
    slot = made;
}

FRECT unite(const FRECT& a, const FRECT& b) {
    return FRECT(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

GUIScrollPanel::GUIScrollPanel(XMLNode& node) : GUIWindow(node) {
    // Applied before the node's parameters are read, so that values in the node replace those of
    // the template.
    applyTemplate(m_preTemplate);
    GUISystem* gui = GUISystem::getInstance();
    if (XMLNode* params = node.findChild(L"SCROLL_PANEL_PARAMS")) {
        if (XMLNode* n = params->findChild(L"PANEL"))
            m_panel = new GUIWindow(*n);
        if (XMLNode* v = params->findChild(L"VERTICAL_PARAMS")) {
            // Index 0 and 1 hold the pixels and the fraction for the vertical bar, 2 and 3 those
            // for the horizontal one; m_wheelChange is laid out the same way.
            readStep(*v, L"SCROLL_CHANGE", m_scrollChange[0], m_scrollChange[1]);
            readStep(*v, L"SCROLL_CHANGE_WHEEL", m_wheelChange[0], m_wheelChange[1]);
            int32_t raster = 0;
            if (guidata::readInt(*v, L"SCROLL_RASTER", raster))
                m_scrollRaster[0] = uint8_t(raster);
            // Has to be read before the loop, which skips the _LEFT keys when there is no left
            // bar.
            guidata::readBool(*v, L"USE_LEFT_RIGHT", m_useLeftRight);
            // A later key of the same role replaces the window of an earlier one.
            for (const wchar_t* suffix : {L"", L"_RIGHT", L"_LEFT"}) {
                const bool left = std::wstring(suffix) == L"_LEFT";
                if (left && !m_useLeftRight)
                    continue;
                if (XMLNode* n = v->findChild(std::wstring(L"BUTTON_UP") + suffix))
                    replace(left ? m_buttonUpLeft : m_buttonUp, new GUIButton(*n));
                if (XMLNode* n = v->findChild(std::wstring(L"BUTTON_DOWN") + suffix))
                    replace(left ? m_buttonDownLeft : m_buttonDown, new GUIButton(*n));
                if (XMLNode* n = v->findChild(std::wstring(L"SCROLL_BUTTON") + suffix))
                    replace(left ? m_thumbVLeft : m_thumbV, gui->createWindow(*n));
                if (XMLNode* n = v->findChild(std::wstring(L"SCROLL_UNDERGROUND") + suffix))
                    replace(left ? m_trackVLeft : m_trackV, gui->createWindow(*n));
            }
        }
        if (XMLNode* h = params->findChild(L"HORIZONTAL_PARAMS")) {
            readStep(*h, L"SCROLL_CHANGE", m_scrollChange[2], m_scrollChange[3]);
            readStep(*h, L"SCROLL_CHANGE_WHEEL", m_wheelChange[2], m_wheelChange[3]);
            int32_t raster = 0;
            if (guidata::readInt(*h, L"SCROLL_RASTER", raster))
                m_scrollRaster[1] = uint8_t(raster);
            if (XMLNode* n = h->findChild(L"BUTTON_LEFT"))
                m_buttonLeft = new GUIButton(*n);
            if (XMLNode* n = h->findChild(L"BUTTON_RIGHT"))
                m_buttonRight = new GUIButton(*n);
            if (XMLNode* n = h->findChild(L"SCROLL_BUTTON"))
                m_thumbH = gui->createWindow(*n);
            if (XMLNode* n = h->findChild(L"SCROLL_UNDERGROUND"))
                m_trackH = gui->createWindow(*n);
        }
        guidata::readBool(*params, L"USE_LAYOUTMANAGER", m_useLayoutManager);
        guidata::readText(*params, L"LAYOUTMANAGER", m_layoutManagerName);
        guidata::readText(*params, L"LAYOUTMANAGER_PARAMS", m_layoutManagerParams);
        guidata::readBool(*params, L"NO_BUTTONS", m_noButtons);
        guidata::readBool(*params, L"DRAW_IN_CLIENT_ONLY", m_panelClips);
        guidata::readFloat(*params, L"SCROLL_SPEED", m_scrollSpeed);
        readPair(*params, L"SIZE_ABSOLUT", m_sizeAbsolute, false);
        readPair(*params, L"SIZE_RELATIV", m_sizeRelative, true);
        readPair(*params, L"SCROLL_SIZE_RELATIV", m_scrollSizeRelative, true);
        guidata::readBool(*params, L"VERTICAL_SCROLL", m_verticalScroll);
        guidata::readBool(*params, L"HORIZONTAL_SCROLL", m_horizontalScroll);
        guidata::readBool(*params, L"AUTO_SCROLL", m_autoScroll);
        guidata::readBool(*params, L"AUTO_FOCUS", m_autoFocus);
        if (const XMLAttribute* a = params->findAttribute(L"FOCUS_BORDER"))
            for (const std::wstring& w : guidata::words(a->getValue())) {
                // Bit 1 belongs to x and bit 2 to y. RIGHT and BOTTOM set their bit, LEFT and TOP
                // clear it, and of two words for the same axis the later one wins. update reads
                // the bits when it brings a target into view.
                if (w == L"LEFT")
                    m_focusBorder &= ~1u;
                else if (w == L"RIGHT")
                    m_focusBorder |= 1u;
                else if (w == L"TOP")
                    m_focusBorder &= ~2u;
                else if (w == L"BOTTOM")
                    m_focusBorder |= 2u;
            }
    }
    // Parts the node did not give get plain windows here. After this only the four left parts can
    // be null, and only without m_useLeftRight, so the panel, the right bar and the bottom bar can
    // be used without a check.
    const std::wstring& name = getName();
    if (!m_panel)
        m_panel = new GUIWindow(name + L"_Panel");
    if (!m_buttonUp)
        m_buttonUp = new GUIButton(name + L"_Hoch");
    if (!m_buttonDown)
        m_buttonDown = new GUIButton(name + L"_Runter");
    if (!m_thumbV)
        m_thumbV = new GUIButton(name + L"_Scroll_TB");
    if (!m_trackV)
        m_trackV = new GUIWindow(name + L"_Grenze_TB");
    if (m_useLeftRight) {
        if (!m_buttonUpLeft)
            m_buttonUpLeft = new GUIButton(name + L"_Hoch_L");
        if (!m_buttonDownLeft)
            m_buttonDownLeft = new GUIButton(name + L"_Runter_L");
        if (!m_thumbVLeft)
            m_thumbVLeft = new GUIButton(name + L"_Scroll_TB_L");
        if (!m_trackVLeft)
            m_trackVLeft = new GUIWindow(name + L"_Grenze_TB_L");
    }
    if (!m_buttonLeft)
        m_buttonLeft = new GUIButton(name + L"_Links");
    if (!m_buttonRight)
        m_buttonRight = new GUIButton(name + L"_Rechts");
    if (!m_thumbH)
        m_thumbH = new GUIButton(name + L"_Scroll_RL");
    if (!m_trackH)
        m_trackH = new GUIWindow(name + L"_Grenze_RL");

    const std::pair<GUIWindow*, const wchar_t*> names[] = {
        {m_panel, L"_Panel"},           {m_buttonUp, L"_Hoch"},          {m_buttonDown, L"_Runter"},
        {m_thumbV, L"_Scroll_TB"},      {m_trackV, L"_Grenze_TB"},       {m_buttonUpLeft, L"_Hoch_L"},
        {m_buttonDownLeft, L"_Runter_L"}, {m_thumbVLeft, L"_Scroll_TB_L"}, {m_trackVLeft, L"_Grenze_TB_L"},
        {m_buttonLeft, L"_Links"},      {m_buttonRight, L"_Rechts"},     {m_thumbH, L"_Scroll_RL"},
        {m_trackH, L"_Grenze_RL"},
    };
    // Parts made from a node are renamed too, so each part can be found by the panel's name and
    // its suffix wherever it came from.
    for (const auto& [w, suffix] : names)
        if (w) {
            w->shareTooltipParams(*this);
            w->setName(name + suffix);
        }

    WindowOptions& panel = m_panel->getOptions();
    panel.m_layoutParam = L"NULL";
    panel.m_activateParent = true;
    panel.m_moveParent = true;
    panel.m_drawInClientOnly = m_panelClips;
    if (m_useLayoutManager)
        panel.setLayoutManager(m_layoutManagerName);
    m_panel->storeStateAsDefaultGoal();
    wireBars();
    // updateScrollbars does nothing while this is set, so it is cleared once the thumbs sit in
    // their tracks.
    m_barsLocked = false;
    // Nothing is placed yet: the content is looked at from the first layout on.
    m_constructing = true;

    // The windows of the node go into the content panel.
    std::vector<GUIWindow*> content;
    // The base constructor put the node's windows into m_children. The swap empties that list
    // first, so that the loop runs over a list of its own while addChild moves the windows into
    // m_panel.
    content.swap(m_children);
    for (GUIWindow* w : content) {
        w->sigLayerChanged.disconnect(this);
        w->setParent(nullptr);
        // The windows are handed over; one that is refused has no owner left and is released here.
        if (!addChild(w, true, true))
            w->release();
    }
    // Goes to the base class, as GUIScrollPanel::addChild would try to put the panel into itself.
    // It is added without being handed over, so this object keeps the reference that the
    // destructor gives up.
    GUIWindow::addChild(m_panel, false, true);
    m_constructing = false;
    setScrollbars(m_horizontalScroll, m_verticalScroll);
    // Connected last, so the adding and the first layout above do not run the slots of a half
    // built panel.
    connectPanel();
}

GUIScrollPanel::GUIScrollPanel(const GUIScrollPanel& o)
    : GUIWindow(o), m_noButtons(o.m_noButtons), m_useLeftRight(o.m_useLeftRight),
      m_scrollOffset(o.m_scrollOffset), m_sizeAbsolute(o.m_sizeAbsolute), m_sizeRelative(o.m_sizeRelative),
      m_scrollSizeRelative(o.m_scrollSizeRelative), m_verticalScroll(o.m_verticalScroll),
      m_horizontalScroll(o.m_horizontalScroll), m_autoScroll(o.m_autoScroll),
      m_scrollTargetBorder(o.m_scrollTargetBorder), m_focusBorder(o.m_focusBorder), m_scrollSpeed(o.m_scrollSpeed),
      m_panelClips(o.m_panelClips) {
    // The clone of m_panel brings its content along at the scrolled positions, which is why
    // m_scrollOffset is copied as well: the two have to agree.
    std::copy(o.m_room, o.m_room + 4, m_room);
    std::copy(o.m_scrollChange, o.m_scrollChange + 4, m_scrollChange);
    std::copy(o.m_wheelChange, o.m_wheelChange + 4, m_wheelChange);
    std::copy(o.m_scrollRaster, o.m_scrollRaster + 2, m_scrollRaster);
    auto copyOf = [](GUIWindow* w) { return w ? w->clone() : nullptr; };
    auto buttonOf = [](GUIButton* b) { return b ? static_cast<GUIButton*>(b->clone()) : nullptr; };
    m_panel = copyOf(o.m_panel);
    m_buttonUp = buttonOf(o.m_buttonUp);
    m_buttonDown = buttonOf(o.m_buttonDown);
    m_thumbV = copyOf(o.m_thumbV);
    m_trackV = copyOf(o.m_trackV);
    // Without left bars these four pointers stay null, as in the other constructor.
    if (m_useLeftRight) {
        m_buttonUpLeft = buttonOf(o.m_buttonUpLeft);
        m_buttonDownLeft = buttonOf(o.m_buttonDownLeft);
        m_thumbVLeft = copyOf(o.m_thumbVLeft);
        m_trackVLeft = copyOf(o.m_trackVLeft);
    }
    m_buttonLeft = buttonOf(o.m_buttonLeft);
    m_buttonRight = buttonOf(o.m_buttonRight);
    m_thumbH = copyOf(o.m_thumbH);
    m_trackH = copyOf(o.m_trackH);
    wireBars();
    m_barsLocked = false;
    GUIWindow::addChild(m_panel, false, true);
    setScrollbars(m_horizontalScroll, m_verticalScroll);
    connectPanel();
}

GUIScrollPanel::~GUIScrollPanel() {
    // Makes updateScrollbars return at once if anything below still reaches it.
    m_barsLocked = true;
    // No slot of this panel runs while the tree below it is taken apart.
    disconnect_all();
    GUIWindow::dropChildren(nullptr);
    const std::array<GUIWindow*, 13> windows = subWindows();
    // Each part leaves its parent first, which for a thumb is its track, and then gives up the
    // reference held since it was made. Detached bars have no parent and are only released.
    for (size_t i = windows.size(); i-- > 0;)
        if (GUIWindow* w = windows[i]) {
            if (GUIWindow* parent = w->getParent())
                parent->removeChild(w);
            w->release();
        }
    if (m_scrollTarget)
        m_scrollTarget->release();
    m_scrollTarget = nullptr;
}

// The order is a contract: copyFromTemplate pairs the parts of two panels by index. Left parts may
// be null, so callers test each entry.
std::array<GUIWindow*, 13> GUIScrollPanel::subWindows() const {
    return {m_panel,          m_buttonUp,  m_buttonUpLeft, m_buttonDown,  m_buttonDownLeft, m_thumbV, m_thumbVLeft,
            m_trackV,         m_trackVLeft, m_buttonLeft,  m_buttonRight, m_thumbH,         m_trackH};
}

GUIWindow* GUIScrollPanel::clone() {
    return new GUIScrollPanel(*this);
}

void GUIScrollPanel::wireBars() {
    struct Bar {
        GUIButton* up;
        GUIButton* down;
        GUIWindow* thumb;
        GUIWindow* track;
    } bars[] = {{m_buttonUp, m_buttonDown, m_thumbV, m_trackV},
                {m_buttonUpLeft, m_buttonDownLeft, m_thumbVLeft, m_trackVLeft},
                {m_buttonLeft, m_buttonRight, m_thumbH, m_trackH}};
    // The left entry is skipped when there is no left bar. Buttons and thumbs of the three bars
    // share one slot each, which tells them apart by address. The thumb becomes a child of its
    // track, so its relative position and size are fractions of the track.
    for (const Bar& b : bars) {
        if (!b.thumb || !b.track)
            continue;
        b.thumb->getOptions().m_mouseMove = true;
        for (GUIButton* button : {b.up, b.down})
            if (button)
                button->sigClicked.connect(this, &GUIScrollPanel::onScrollButtonClicked);
        b.thumb->sigMoved.connect(this, &GUIScrollPanel::onThumbMoved);
        b.track->addChild(b.thumb, false, true);
    }
}

void GUIScrollPanel::connectPanel() {
    m_panel->sigLayoutUpdated.connect(this, &GUIScrollPanel::onContentLayoutUpdated);
    m_panel->sigChildRemoved.connect(this, &GUIScrollPanel::onPanelChildRemoved);
    m_panel->sigChildAdded.connect(this, &GUIScrollPanel::onPanelChildAdded);
    // The panel listens to its own layout as well, because a new size changes the rooms and
    // perhaps the bars needed.
    sigLayoutUpdated.connect(this, &GUIScrollPanel::onContentLayoutUpdated);
}

// Passes the id to the content panel, the buttons and the thumbs; the tracks do not get it.
void GUIScrollPanel::setUserId(const std::wstring& id) {
    for (GUIWindow* w : {m_panel, static_cast<GUIWindow*>(m_buttonUp), static_cast<GUIWindow*>(m_buttonDown), m_thumbV})
        if (w)
            w->setUserId(id);
    if (m_useLeftRight)
        for (GUIWindow* w : {static_cast<GUIWindow*>(m_buttonUpLeft), static_cast<GUIWindow*>(m_buttonDownLeft),
                             m_thumbVLeft})
            if (w)
                w->setUserId(id);
    for (GUIWindow* w : {static_cast<GUIWindow*>(m_buttonLeft), static_cast<GUIWindow*>(m_buttonRight), m_thumbH})
        if (w)
            w->setUserId(id);
}

// ---------------------------------------------------------------------------
// The bars

void GUIScrollPanel::setScrollbars(bool h, bool v) {
    // Without this test each call would detach and lay out all the parts again. m_barsApplied lets
    // the very first call through, whatever the wanted state is.
    if (m_barsApplied && h == m_appliedHorizontal && v == m_appliedVertical)
        return;
    // Bars are detached through the base class, as removeChild of this class looks inside m_panel.
    // The thumbs are not listed since they stay in their tracks.
    GUIWindow* bars[] = {m_buttonUp,   m_buttonDown,  m_trackV,      m_buttonUpLeft, m_buttonDownLeft,
                         m_trackVLeft, m_buttonLeft,  m_buttonRight, m_trackH};
    for (GUIWindow* w : bars)
        if (w && w->getParent() == this)
            GUIWindow::removeChild(w);
    const float Rx = m_sizeRelative.x, Ry = m_sizeRelative.y;
    const float Ax = m_sizeAbsolute.x, Ay = m_sizeAbsolute.y;
    const bool lb = m_useLeftRight && m_trackVLeft;
    const bool nb = m_noButtons;
    // The factors count bar thicknesses: k and j are 2 when the other bar needs the corner, n is 2
    // when there is a vertical bar on both sides. With 16 pixels absolute, nothing relative and
    // both bars on, the panel loses 16 each way, the down button starts 32 above the bottom, and
    // the vertical track starts at 16 and is 48 shorter than the whole.
    const float k = h ? 2.0f : 1.0f, j = v ? 2.0f : 1.0f, n = lb ? 2.0f : 1.0f;
    setRect(m_panel, v && lb ? Rx : 0, 0, v && lb ? Ax : 0, 0, v ? 1 - n * Rx : 1, h ? 1 - Ry : 1, v ? -n * Ax : 0,
            h ? -Ay : 0);
    setRect(m_buttonUp, 1 - Rx, 0, -Ax, 0, nb ? 0 : Rx, nb ? 0 : Ry, nb ? 0 : Ax, nb ? 0 : Ay);
    setRect(m_buttonDown, 1 - Rx, 1 - k * Ry, -Ax, -k * Ay, Rx, nb ? 0 : Ry, Ax, nb ? 0 : Ay);
    setRect(m_trackV, 1 - Rx, nb ? 0 : Ry, -Ax, nb ? 0 : Ay, Rx, nb ? 1 : 1 - (k + 1) * Ry, Ax,
            nb ? 1 : -(k + 1) * Ay);
    setRect(m_buttonUpLeft, 0, 0, 0, 0, Rx, nb ? 0 : Ry, Ax, nb ? 0 : Ay);
    setRect(m_buttonDownLeft, 0, 1 - k * Ry, 0, -k * Ay, Rx, nb ? 0 : Ry, Ax, nb ? 0 : Ay);
    setRect(m_trackVLeft, 0, Ry, 0, Ay, Rx, nb ? 1 : 1 - (k + 1) * Ry, Ax, nb ? 1 : -(k + 1) * Ay);
    setRect(m_buttonLeft, 0, 1 - Ry, 0, -Ay, nb ? 0 : Rx, Ry, nb ? 0 : Ax, Ay);
    setRect(m_buttonRight, 1 - j * Rx, 1 - Ry, -j * Ax, -Ay, nb ? 0 : Rx, Ry, nb ? 0 : Ax, Ay);
    setRect(m_trackH, Rx, 1 - Ry, Ax, -Ay, nb ? 1 : 1 - (j + 1) * Rx, Ry, nb ? 1 : -(j + 1) * Ax, Ay);
    // The thumbs fill their tracks until updateScrollbars gives them their real size.
    for (GUIWindow* thumb : {m_thumbV, m_thumbVLeft, m_thumbH})
        setRect(thumb, 0, 0, 0, 0, 1, 1, 0, 0);
    // Stored before the layout below, so that a nested call with the same wish returns at the top.
    m_appliedHorizontal = h;
    m_appliedVertical = v;
    m_barsApplied = true;
    auto attach = [this](std::initializer_list<GUIWindow*> list) {
        for (GUIWindow* w : list)
            if (w)
                GUIWindow::addChild(w, false, true);
    };
    if (v)
        attach({m_buttonUp, m_buttonDown, m_trackV});
    if (v && lb)
        attach({m_buttonUpLeft, m_buttonDownLeft, m_trackVLeft});
    if (h)
        attach({m_buttonLeft, m_buttonRight, m_trackH});
    m_panel->storeStateAsDefaultGoal();
    updateLayout();
    // When updateScrollbars itself made this call, its lock is still on and this returns at once,
    // so the two do not recurse.
    updateScrollbars();
}

// Gives the panel's rectangle and the one around all its children. Without children it returns
// false with panel filled in and content untouched, so content may be read only after true.
// truncate cuts both to whole pixels, as the dragging of a thumb needs.
bool GUIScrollPanel::contentBounds(FRECT& panel, FRECT& content, bool truncate) const {
    auto cut = [truncate](FRECT r) {
        if (truncate)
            r = FRECT(std::trunc(r.left), std::trunc(r.top), std::trunc(r.right), std::trunc(r.bottom));
        return r;
    };
    panel = cut(m_panel->getRect());
    const std::vector<GUIWindow*>& children = m_panel->getChildren();
    if (children.empty())
        return false;
    // Starts from the first child and not from an empty rectangle, which would draw the origin of
    // the screen into the bounds.
    content = cut(children[0]->getRect());
    for (GUIWindow* c : children)
        content = unite(content, cut(c->getRect()));
    return true;
}

void GUIScrollPanel::computeRooms(bool truncate) {
    FRECT p, b;
    if (!contentBounds(p, b, truncate)) {
        std::fill(m_room, m_room + 4, 0.0f);
        return;
    }
    // Each value is the length of content hidden past that edge. A panel from 0 to 100 with
    // content from -30 to 170 has 30 up and 70 down. A negative value means the content ends
    // inside the panel on that side.
    m_room[ROOM_LEFT] = p.left - b.left;
    m_room[ROOM_UP] = p.top - b.top;
    m_room[ROOM_RIGHT] = b.right - p.right;
    m_room[ROOM_DOWN] = b.bottom - p.bottom;
}

void GUIScrollPanel::updateScrollbars() {
    if (m_barsLocked || !m_panel)
        return;
    // Keeps the layouts made below from coming back through onContentLayoutUpdated. Each way out
    // of the function has to clear it again.
    m_barsLocked = true;
    if (m_panel->getChildren().empty()) {
        for (GUIWindow* thumb : {m_thumbV, m_thumbVLeft, m_thumbH})
            if (thumb) {
                setRect(thumb, 0, 0, 0, 0, 1, 1, 0, 0);
                thumb->updateLayout();
            }
        if (m_autoScroll)
            setScrollbars(false, false);
        m_barsLocked = false;
        return;
    }
    // This layout manager places the children anew, so it has to know the scroll offset before the
    // layout or the content would jump back.
    if (auto* offset = dynamic_cast<GUILayoutFILL_WOffset*>(m_panel->getOptions().getLayoutManager()))
        offset->m_offset = m_scrollOffset;
    m_panel->updateLayout();
    computeRooms();
    FRECT p, b;
    contentBounds(p, b, false);
    float W = b.right - b.left, H = b.bottom - b.top;
    // Stands in for an extent of zero, which is a divisor below.
    if (W == 0.0f)
        W = 1.0f;
    if (H == 0.0f)
        H = 1.0f;
    const float w = p.right - p.left, h = p.bottom - p.top;
    if (m_autoScroll) {
        // A bar is wished for when the content is larger than the panel and dropped when it is
        // smaller; at equal size the present state stays. A panel 100 high with content of 250
        // wants the vertical bar.
        bool wantH = w < W ? true : (W < w ? false : m_appliedHorizontal);
        bool wantV = h < H ? true : (H < h ? false : m_appliedVertical);
        // A bar the data does not allow is never wished for.
        wantH = wantH && m_horizontalScroll;
        wantV = wantV && m_verticalScroll;
        if (wantH != m_appliedHorizontal || wantV != m_appliedVertical) {
            setScrollbars(wantH, wantV);
            m_barsLocked = false;
            return;
        }
    }
    for (GUIWindow* thumb : {m_thumbV, m_thumbVLeft}) {
        if (!thumb)
            continue;
        // The thumb shows the visible part: 100 of 250 makes it 0.4 of the track, and 50 hidden
        // above puts it at 0.2. The clamp keeps it within the track, here at 0.6 at most, while
        // the content is past its edge.
        const float sy = std::min(h / H, 1.0f);
        const float sx = m_scrollSizeRelative.x;
        const float y = std::clamp(m_room[ROOM_UP] / H, 0.0f, std::max(0.0f, 1.0f - sy));
        setRect(thumb, 0.5f - sx / 2.0f, y, 0, 0, sx, sy, 0, 0);
        thumb->updateLayout();
    }
    if (m_thumbH) {
        const float sx = std::min(w / W, 1.0f);
        const float sy = m_scrollSizeRelative.y;
        const float x = std::clamp(m_room[ROOM_LEFT] / W, 0.0f, std::max(0.0f, 1.0f - sx));
        setRect(m_thumbH, x, 0.5f - sy / 2.0f, 0, 0, sx, sy, 0, 0);
        m_thumbH->updateLayout();
    }
    m_barsLocked = false;
}

// ---------------------------------------------------------------------------
// Scrolling

void GUIScrollPanel::moveContent(float dx, float dy) {
    if (dx == 0.0f && dy == 0.0f)
        return;
    // A copy, so that a handler that adds or removes a window during a layout does not disturb the
    // loop.
    const std::vector<GUIWindow*> children = m_panel->getChildren();
    // The content is looked at again only once all of it has moved.
    const bool wasMoving = m_moving;
    // The previous state is put back afterwards, so a move within a move does not end the outer
    // one too early.
    m_moving = true;
    for (GUIWindow* c : children) {
        c->getGUIRect().m_pos.m_off += D3DXVECTOR2(dx, dy);
        c->updateLayout();
    }
    m_moving = wasMoving;
    // Keeps the rule that each child's pixel offset contains m_scrollOffset, which addChild relies
    // on. Thumbs are not touched here; callers follow with updateScrollbars.
    m_scrollOffset += D3DXVECTOR2(dx, dy);
}

void GUIScrollPanel::scrollStep(uint32_t direction, float distance) {
    addRef();
    const bool wasScrolling = m_scrolling;
    // While this is set, a layout that comes from the scroll or its handlers leaves the distances
    // in m_pending alone. The reference keeps the panel alive through those handlers.
    m_scrolling = true;
    step(direction, distance);
    m_scrolling = wasScrolling;
    release();
}

void GUIScrollPanel::step(uint32_t direction, float d) {
    struct Way {
        uint32_t bit;
        Room room;
        Pending pending;
        float dx, dy;
        sigslot::signal1<GUIScrollPanel&>* first;
        sigslot::signal1<GUIScrollPanel&>* axis;
    } ways[] = {
        {SCROLL_UP, ROOM_UP, PENDING_UP, 0, 1, &sigScrolledUp, &sigScrolledVertical},
        {SCROLL_DOWN, ROOM_DOWN, PENDING_DOWN, 0, -1, &sigScrolledDown, &sigScrolledVertical},
        {SCROLL_LEFT, ROOM_LEFT, PENDING_LEFT, 1, 0, &sigScrolledLeft, &sigScrolledHorizontal},
        {SCROLL_RIGHT, ROOM_RIGHT, PENDING_RIGHT, -1, 0, &sigScrolledRight, &sigScrolledHorizontal},
    };
    for (const Way& w : ways) {
        if (!(direction & w.bit))
            continue;
        computeRooms();
        const float r = m_room[w.room];
        if (r > 0.0f) {
            // Moves no further than the content reaches: with 30 hidden above, a step of 50 moves
            // 30. The edge is then reached, so what is still queued for that way is dropped.
            const float s = std::min(d, r);
            moveContent(w.dx * s, w.dy * s);
            if (d >= r)
                m_pending[w.pending] = 0.0f;
        }
        // Sent even when nothing moved. The button and wheel handlers use this with a distance of
        // 0 to announce a scroll they have only queued.
        w.first->emit(*this);
        w.axis->emit(*this);
        sigScrolled.emit(*this);
        updateScrollbars();
        // One direction per call: the first one in the table whose bit is set.
        return;
    }
}

// x and y are the wanted offset of the content, so going from (0, -40) to (0, -100) moves it 60
// up. There is no limit here; once the panel is laid out, update moves content back that has gone
// past an edge.
void GUIScrollPanel::setScrollPosition(float x, float y) {
    const D3DXVECTOR2 d = m_scrollOffset - D3DXVECTOR2(x, y);
    if (d.x == 0.0f && d.y == 0.0f)
        return;
    addRef();
    moveContent(-d.x, -d.y);
    // Set exactly, so that rounding in the sum made by moveContent does not build up.
    m_scrollOffset = D3DXVECTOR2(x, y);
    sigScrolled.emit(*this);
    updateScrollbars();
    release();
}

void GUIScrollPanel::setTarget(GUIWindow* window) {
    // Leaves the count at one reference when the same window is set again. A null window just lets
    // go of the present target.
    if (window == m_scrollTarget)
        return;
    if (m_scrollTarget)
        m_scrollTarget->release();
    m_scrollTarget = window;
    if (m_scrollTarget)
        m_scrollTarget->addRef();
}

void GUIScrollPanel::scrollIntoView(GUIWindow* window, const FRECT& border) {
    // Held with a reference until the next update brings it into view.
    setTarget(window);
    // The edges are fractions of the window's width and height, so 0, 0, 1, 1 means all of it and
    // 0, 0, 1, 0.5 its upper half.
    m_scrollTargetBorder = border;
}

void GUIScrollPanel::onScrollButtonClicked(GUIWindow& button) {
    const FRECT p = m_panel->getRect();
    // With 10 pixels and a fraction of 0.25, a panel 200 high scrolls 60 for one click.
    const float vertical = m_scrollChange[0] + m_scrollChange[1] * (p.bottom - p.top);
    const float horizontal = m_scrollChange[2] + m_scrollChange[3] * (p.right - p.left);
    uint32_t dir = 0;
    float distance = 0.0f;
    if (&button == m_buttonUp || (m_useLeftRight && &button == m_buttonUpLeft))
        dir = SCROLL_UP, distance = vertical;
    else if (&button == m_buttonDown || (m_useLeftRight && &button == m_buttonDownLeft))
        dir = SCROLL_DOWN, distance = vertical;
    else if (&button == m_buttonLeft)
        dir = SCROLL_LEFT, distance = horizontal;
    else if (&button == m_buttonRight)
        dir = SCROLL_RIGHT, distance = horizontal;
    if (!dir)
        return;
    addRef();
    // A negative speed scrolls the whole distance at once. Otherwise it is queued, and with a
    // positive speed update plays it out over the following frames.
    if (m_scrollSpeed < 0.0f) {
        scrollStep(dir, distance);
    } else {
        const int own = dir == SCROLL_LEFT ? PENDING_LEFT : dir == SCROLL_RIGHT ? PENDING_RIGHT
                        : dir == SCROLL_UP ? PENDING_UP : PENDING_DOWN;
        // Needs LEFT and RIGHT, and UP and DOWN, to be numbers that differ in the lowest bit
        // alone. Clearing the opposite way makes a click against a running scroll turn it round at
        // once, while clicks the same way add up.
        const int opposite = own ^ 1;
        m_pending[opposite] = 0.0f;
        m_pending[own] += distance;
        scrollStep(dir, 0.0f);
    }
    updateScrollbars();
    release();
}

void GUIScrollPanel::onMouseMove(MouseState& mouse, const int& axis) {
    if (axis == 18 || axis == 19) {
        const FRECT p = m_panel->getRect();
        uint32_t dir = 0;
        float distance = 0.0f;
        // A shown vertical bar takes the wheel; the horizontal one gets it only when there is no
        // vertical bar. With neither shown dir stays 0 and nothing scrolls.
        if (m_appliedVertical) {
            dir = axis == 18 ? SCROLL_DOWN : SCROLL_UP;
            distance = m_wheelChange[0] + m_wheelChange[1] * (p.bottom - p.top);
        } else if (m_appliedHorizontal) {
            dir = axis == 18 ? SCROLL_LEFT : SCROLL_RIGHT;
            distance = m_wheelChange[2] + m_wheelChange[3] * (p.right - p.left);
        }
        if (dir) {
            addRef();
            if (m_scrollSpeed < 0.0f) {
                scrollStep(dir, distance);
            } else {
                const int own = dir == SCROLL_LEFT ? PENDING_LEFT : dir == SCROLL_RIGHT ? PENDING_RIGHT
                                : dir == SCROLL_UP ? PENDING_UP : PENDING_DOWN;
                m_pending[own ^ 1] = 0.0f;
                m_pending[own] += distance;
                scrollStep(dir, 0.0f);
            }
            release();
        }
    }
    // The base class gets the movement whether or not it scrolled the panel.
    GUIWindow::onMouseMove(mouse, axis);
}

// Works the opposite way to updateScrollbars: it reads where the thumb stands in its track and
// moves the content to match. A drag replaces a scroll still under way, so m_pending is cleared at
// the end, and updateScrollbars then sets the thumb to the place that fits the content.
void GUIScrollPanel::onThumbMoved(GUIWindow& thumb) {
    addRef();
    computeRooms(true);
    FRECT p, b;
    const bool content = contentBounds(p, b, true);
    // b is only read when contentBounds filled it; the 1 avoids dividing by nothing later on.
    const float W = content && b.right > b.left ? b.right - b.left : 1.0f;
    const float H = content && b.bottom > b.top ? b.bottom - b.top : 1.0f;
    const float w = p.right - p.left, h = p.bottom - p.top;
    const float n = float(m_panel->getChildren().size());
    const bool vertical = &thumb == m_thumbV || (m_useLeftRight && &thumb == m_thumbVLeft);
    if (vertical || &thumb == m_thumbH) {
        GUIWindow* track = vertical ? (&thumb == m_thumbV ? m_trackV : m_trackVLeft) : m_trackH;
        const FRECT tr = track->getRect();
        const FRECT th = thumb.getRect();
        float t = vertical ? th.top - tr.top : th.left - tr.left;
        float length = vertical ? tr.bottom - tr.top : tr.right - tr.left;
        const float size = vertical ? th.bottom - th.top : th.right - th.left;
        const float trackLength = length;
        if (length == 0.0f)
            length = 1.0f;
        // Snaps to as many steps as there are children: with 5 children and a track of 200, a
        // thumb at 90 gives trunc(2.25) = 2 steps, so 80.
        if (m_scrollRaster[vertical ? 0 : 1] && n > 0.0f)
            t = std::trunc(t / length * n) / n * length;
        const float top = trackLength != 0.0f ? 1.0f - size / trackLength : 1.0f;
        const float r = std::clamp(t / length, 0.0f, std::max(0.0f, top));
        if (vertical) {
            if (content && h < H) {
                // r is the share of the content above the panel, and the bracket is the room that
                // should be left below. With H 500, h 100 and r 0.4 that is 200; if 250 are left
                // now, the content moves up by 50.
                const float delta = m_room[ROOM_DOWN] - ((1.0f - r) * H - h);
                if (delta != 0.0f)
                    moveContent(0.0f, -delta);
            }
            sigScrolledVertical.emit(*this);
        } else {
            if (content && w < W) {
                const float delta = m_room[ROOM_RIGHT] - ((1.0f - r) * W - w);
                if (delta != 0.0f)
                    moveContent(-delta, 0.0f);
            }
            sigScrolledHorizontal.emit(*this);
        }
        sigScrolled.emit(*this);
    }
    std::fill(m_pending, m_pending + 4, 0.0f);
    updateScrollbars();
    release();
}

// ---------------------------------------------------------------------------
// The frame

void GUIScrollPanel::update(const double& dt) {
    GUIWindow::update(dt);
    if (!m_panel)
        return;
    addRef();
    FRECT p, b;
    // A panel not laid out yet has no edges to correct against.
    const bool placed = m_panel->getRect().right > m_panel->getRect().left &&
                        m_panel->getRect().bottom > m_panel->getRect().top;
    if (placed && contentBounds(p, b, false)) {
        computeRooms();
        // before and after are the rooms on the two sides. Content at least as large as the panel
        // is moved only to close a gap, and no further than the other side can give: a gap of 20
        // at the top with 70 hidden below gives 20. Smaller content is aligned to the left or top
        // edge. The result is subtracted, so positive moves left or up.
        auto correction = [](float before, float after, float content, float panel) {
            if (content >= panel) {
                if (before < 0.0f && after > 0.0f)
                    return std::min(-before, after);
                if (after < 0.0f && before > 0.0f)
                    return -std::min(-after, before);
                return 0.0f;
            }
            return -before;
        };
        const float cx = correction(m_room[ROOM_LEFT], m_room[ROOM_RIGHT], b.right - b.left, p.right - p.left);
        const float cy = correction(m_room[ROOM_UP], m_room[ROOM_DOWN], b.bottom - b.top, p.bottom - p.top);
        // Less than a pixel on both axes is left alone, so rounding does not set off a move each
        // frame.
        if (std::fabs(cx) >= 1.0f || std::fabs(cy) >= 1.0f) {
            if (cx != 0.0f)
                m_pending[PENDING_LEFT] = m_pending[PENDING_RIGHT] = 0.0f;
            if (cy != 0.0f)
                m_pending[PENDING_UP] = m_pending[PENDING_DOWN] = 0.0f;
            moveContent(-cx, -cy);
            updateScrollbars();
        } else if (m_scrollTarget) {
            GUIWindow* target = m_scrollTarget;
            // setTarget drops the panel's reference, so another one is held while the rectangle is
            // read.
            target->addRef();
            setTarget(nullptr);
            const FRECT t = target->getRect();
            const FRECT& bd = m_scrollTargetBorder;
            const float tw = t.right - t.left, th = t.bottom - t.top;
            const float l = t.left + bd.left * tw, r = t.left + bd.right * tw;
            const float top = t.top + bd.top * th, bottom = t.top + bd.bottom * th;
            float sx = 0.0f, sy = 0.0f;
            // A target ending at 340 in a panel ending at 300 scrolls 40 down. With the y bit set
            // in m_focusBorder the height of the wanted part is added on top.
            if (bottom > p.bottom)
                sy += bottom - p.bottom + ((m_focusBorder & 2) ? bottom - top : 0.0f);
            if (top < p.top)
                sy += top - p.top + ((m_focusBorder & 2) ? bottom - top : 0.0f);
            if (r > p.right)
                sx += r - p.right + ((m_focusBorder & 1) ? r - l : 0.0f);
            if (l < p.left)
                sx += l - p.left + ((m_focusBorder & 1) ? r - l : 0.0f);
            target->release();
            if (std::fabs(sx) >= 1.0f || std::fabs(sy) >= 1.0f) {
                if (m_scrollSpeed > 0.0f) {
                    // An axis with nothing to do adds 0 to its queue, so it needs no test of its
                    // own.
                    m_pending[sx < 0.0f ? PENDING_LEFT : PENDING_RIGHT] += std::fabs(sx);
                    m_pending[sy < 0.0f ? PENDING_UP : PENDING_DOWN] += std::fabs(sy);
                } else {
                    moveContent(-sx, -sy);
                    updateScrollbars();
                }
            }
        }
    }
    if (m_scrollSpeed > 0.0f) {
        // The order must match the numbering of m_pending, since the same index is used for both.
        const uint32_t dirs[4] = {SCROLL_LEFT, SCROLL_RIGHT, SCROLL_UP, SCROLL_DOWN};
        for (int i = 0; i < 4; ++i) {
            float& pending = m_pending[i];
            if (pending <= 0.0f)
                continue;
            // A share of what is left each frame, never more than is left (a
            // long frame would overshoot and eat the next scroll), and the
            // last pixel whole, so a scroll ends where it was asked to.
            const float s = pending < 1.0f ? pending : pending * std::min(1.0f, float(dt) * m_scrollSpeed);
            // Taken off before the step, because the step sets the queue to 0 when it reaches the
            // edge; taking it off afterwards would leave a negative rest.
            pending -= s;
            scrollStep(dirs[i], s);
        }
    }
    release();
}

// ---------------------------------------------------------------------------
// Content

bool GUIScrollPanel::addChild(GUIWindow* child, const bool& handOver, const bool& append) {
    if (!child || !m_panel)
        return false;
    // Keeps the window alive to the end of the function, also when a handler removes it during the
    // adding.
    child->addRef();
    if (m_useLayoutManager) {
        child->getOptions().m_usableForLayoutManager = true;
        child->getOptions().m_layoutParam = m_layoutManagerParams;
    }
    // Placed where the scrolled content stands, as every scroll moves the content.
    child->getGUIRect().m_pos.m_off += m_scrollOffset;
    child->sigLayoutUpdated.connect(this, &GUIScrollPanel::onContentLayoutUpdated);
    const bool added = m_panel->addChild(child, handOver, append);
    if (!added) {
        // A refused window gets its former offset back and no longer reports to this panel.
        child->getGUIRect().m_pos.m_off -= m_scrollOffset;
        child->sigLayoutUpdated.disconnect(this);
    }
    child->release();
    return added;
}

bool GUIScrollPanel::removeChild(GUIWindow* child) {
    // The bookkeeping for the removed window is done in onPanelChildRemoved, which m_panel
    // signals.
    return m_panel && m_panel->removeChild(child);
}

void GUIScrollPanel::removeAllChildren() {
    if (m_panel)
        m_panel->removeAllChildren();
}

// Answers layouts the panel did not cause itself. moveContent needs no answer, as its callers
// refresh the bars, and during construction there is nothing to measure yet.
void GUIScrollPanel::onContentLayoutUpdated(GUIWindow&) {
    if (m_useLayoutManager)
        return;
    if (m_moving || m_constructing)
        return;
    // The content was changed from outside, so distances queued for the former layout no longer
    // apply. Those of a running scroll are kept.
    if (!(m_scrolling || m_barsLocked))
        std::fill(m_pending, m_pending + 4, 0.0f);
    if (m_barsLocked)
        return;
    updateScrollbars();
    // With no time passed this serves to correct the edges now and not a frame later.
    update(0.0);
}

void GUIScrollPanel::onPanelChildAdded(GUIWindow& child, const bool& added) {
    if (!added)
        return;
    if (m_autoFocus)
        setTarget(&child);
    updateScrollbars();
}

void GUIScrollPanel::onPanelChildRemoved(GUIWindow& child, const bool& found) {
    if (!found)
        return;
    // Its later layouts are no longer this panel's concern. If it was the target, the reference to
    // it is dropped too.
    child.sigLayoutUpdated.disconnect(this);
    if (&child == m_scrollTarget)
        setTarget(nullptr);
    updateScrollbars();
}

// ---------------------------------------------------------------------------
// Templates

void GUIScrollPanel::reapplyTemplates() {
    const bool autoScroll = m_autoScroll;
    const bool h = m_appliedHorizontal, v = m_appliedVertical;
    // Both bars are attached while the templates are applied again. Auto scroll is off meanwhile,
    // as updateScrollbars would otherwise take away a bar the content does not need. The former
    // bars and the flag are put back afterwards.
    m_autoScroll = false;
    if (!(h && v))
        setScrollbars(true, true);
    GUIWindow::reapplyTemplates();
    setScrollbars(h, v);
    m_autoScroll = autoScroll;
}

void GUIScrollPanel::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    GUIWindow::copyFromTemplate(templ, mask);
    auto* t = dynamic_cast<GUIScrollPanel*>(templ);
    if (!t || t == this || !m_panel || !t->m_panel)
        return;
    const uint32_t m = t->getTemplateForMask() & mask;
    const std::array<GUIWindow*, 13> mine = subWindows();
    const std::array<GUIWindow*, 13> theirs = t->subWindows();
    // Pairs the parts by their place in subWindows; a left part that exists on one side only is
    // skipped.
    for (size_t i = 0; i < mine.size(); ++i)
        if (mine[i] && theirs[i])
            mine[i]->copyFromTemplate(theirs[i], m);
    if (m & TEMPLATE_OPTIONS) {
        m_layoutManagerName = t->m_layoutManagerName;
        m_useLayoutManager = t->m_useLayoutManager;
        m_layoutManagerParams = t->m_layoutManagerParams;
        m_scrollSpeed = t->m_scrollSpeed;
        m_sizeAbsolute = t->m_sizeAbsolute;
        m_sizeRelative = t->m_sizeRelative;
        m_scrollSizeRelative = t->m_scrollSizeRelative;
        m_verticalScroll = t->m_verticalScroll;
        m_horizontalScroll = t->m_horizontalScroll;
        m_appliedVertical = t->m_appliedVertical;
        m_appliedHorizontal = t->m_appliedHorizontal;
        m_barsLocked = t->m_barsLocked;
        // The left bar is taken over only if this panel has built its own left track, since the
        // copying makes no new windows.
        m_useLeftRight = t->m_useLeftRight && m_trackVLeft;
        std::copy(t->m_scrollChange, t->m_scrollChange + 4, m_scrollChange);
        std::copy(t->m_wheelChange, t->m_wheelChange + 4, m_wheelChange);
        std::copy(t->m_scrollRaster, t->m_scrollRaster + 2, m_scrollRaster);
        m_autoScroll = t->m_autoScroll;
        m_noButtons = t->m_noButtons;
        m_autoFocus = t->m_autoFocus;
        m_scrollOffset = t->m_scrollOffset;
        std::copy(t->m_room, t->m_room + 4, m_room);
    }
}

} // namespace Ostrel
