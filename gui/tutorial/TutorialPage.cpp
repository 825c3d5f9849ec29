/*
 * Reads tutorial pages from XML, runs them while they are shown and draws their arrows. An entry
 * is read on top of its template, so a key it leaves out keeps the template's value or the
 * default. Showing a page sets and measures its text first, then picks a place for the text box,
 * then hooks the page to the box's draw signals. From there update() moves timers and phases, and
 * the draw slots turn those phases into darkening, redrawn targets and arrows. Hiding undoes the
 * hook, which also gives back the reference on the box.
 */
#include "gui/tutorial/TutorialPage.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUIRect.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/MenuData.h"
#include "gui/menus/MenuLabels.h"
#include "gui/tutorial/TutorialRegistry.h"

#include <cmath>

namespace Ostrel {

using namespace menudata;

namespace {

constexpr float kPi = 3.14159265f;

// One or two floats; a single value sets both.
void readPair(const XMLNode& node, const wchar_t* key, D3DXVECTOR2& out, bool* used = nullptr) {
    XMLAttribute* a = node.findAttribute(key);
    // Without the attribute neither the value nor the flag is touched, so what a template set
    // before stays in force.
    if (!a)
        return;
    XMLProperty copy(a->getValue());
    XMLSplitList list(copy, L" ");
    if (list.getCount() > 0)
        out.x = out.y = list.get(0)->asFloat();
    if (list.getCount() > 1)
        out.y = list.get(1)->asFloat();
    if (used)
        *used = true;
}

// Splits at spaces alone. Leading, trailing and repeated spaces give no empty words: " a  b "
// yields "a" and "b".
std::vector<std::wstring> words(const std::wstring& text) {
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == L' ')
            ++i;
        size_t j = i;
        while (j < text.size() && text[j] != L' ')
            ++j;
        if (j > i)
            out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

void appendPairs(TutBlendPairs& out, const XMLNode* node) {
    if (!node)
        return;
    const auto& props = node->getProperties();
    // Takes the values two by two as window and goal. Five values give the pairs (0, 1) and (2,
    // 3), and the odd last one is ignored. The pairs are added behind those copied from a
    // template.
    for (size_t i = 0; i + 1 < props.size(); i += 2)
        out.emplace_back(props[i]->getValue(), props[i + 1]->getValue());
}

// Clamping comes before the cast, so values outside 0..1 cannot wrap around in the byte. The added
// half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t alphaByte(float alpha) {
    if (alpha >= 1.0f)
        return 255;
    if (alpha <= 0.0f)
        return 0;
    return uint8_t(alpha * 255.0f + 0.5f);
}

TutGoalChoice readChoice(const XMLNode& node) {
    TutGoalChoice c;
    c.m_goal = readText(node, L"GOALNAME");
    // Masks are written as binary digits with cell 0 as the last one, so "111" is 7 and stands for
    // the top row.
    for (const XMLProperty* p : node.getProperties())
        c.m_masks.push_back(uint32_t(p->asLongBase(2)));
    // Without a mask the goal claims all nine cells, so it matches only while no arrow goal
    // occupies a cell.
    if (c.m_masks.empty())
        c.m_masks.push_back(0xFFFFFFFFu);
    return c;
}

} // namespace

void applyTutorialBlends(const TutBlendPairs& pairs, double speed) {
    GUISystem* gui = GUISystem::getInstance();
    for (const auto& p : pairs)
        if (GUIWindow* w = gui->findWindow(p.first))
            w->blendToAnimationGoal(p.second, speed, false);
}

// The masks are alternatives, and one free mask is enough. With the top row occupied (7), the mask
// 448 for the bottom row fits, since 448 & 7 is 0. The 0x1FF drops bits beyond the nine cells, and
// a mask of 0 fits whatever is occupied.
bool TutGoalChoice::matches(uint32_t occupied) const {
    for (uint32_t mask : m_masks)
        if ((mask & occupied & 0x1FFu) == 0)
            return true;
    return false;
}

// --- points ----------------------------------------------------------------------

TutPoint::TutPoint() = default;

TutPoint::TutPoint(XMLNode& node) : NamedObject(node) {
    // The template is copied before the entry's own keys are read, because those use the current
    // members as their fallback. It is looked up right here, so it has to be registered before an
    // entry that names it is read.
    if (const XMLAttribute* base = node.findAttribute(L"VORLAGE")) {
        if (TutPoint* t = TutorialRegistry::getInstance().findPointTemplate(base->getValue()))
            copyFrom(*t);
        else
            logWarning(L"Tutorial point \"" + getName() + L"\": no point template \"" + base->getValue() +
                       L"\"");
    }
    if (const XMLAttribute* w = node.findAttribute(L"GUIWINDOW")) {
        m_window = w->getValue();
        m_windowBound = true;
    }
    readPair(node, L"OFFSET", m_offset, &m_offsetUsed);
    readPair(node, L"RELATIV", m_relative, &m_relativeUsed);
    m_drawArrow = readBool(node, L"DRAWPFEIL", m_drawArrow);
    m_redraw = readBool(node, L"REDRAW", m_redraw);
    m_useSize = readBool(node, L"USE_SIZE", m_useSize);
    readPair(node, L"SIZE", m_size);
    readPair(node, L"SIZE_MULT", m_sizeMult);
}

TutPoint::TutPoint(const TutPoint& other) : NamedObject(other) {
    copyFrom(other);
}

void TutPoint::copyFrom(const TutPoint& o) {
    m_windowBound = o.m_windowBound;
    m_window = o.m_window;
    m_offsetUsed = o.m_offsetUsed;
    m_offset = o.m_offset;
    m_relativeUsed = o.m_relativeUsed;
    m_relative = o.m_relative;
    m_drawArrow = o.m_drawArrow;
    m_redraw = o.m_redraw;
    m_useSize = o.m_useSize;
    m_size = o.m_size;
    m_sizeMult = o.m_sizeMult;
}

// A bound window 100 to 300 wide with a SIZE_MULT of 1.5 has its centre at 200 and a half width of
// 150, so the area runs from 50 to 350. OFFSET and RELATIV play no part for a bound point. The
// zero rectangle returned with ok false is no area, so callers must test ok.
FRECT TutPoint::getScreenRect(bool& ok) const {
    ok = true;
    if (!m_windowBound)
        return FRECT(m_offset.x, m_offset.y, m_offset.x + m_size.x, m_offset.y + m_size.y);
    GUIWindow* w = GUISystem::getInstance()->findWindow(m_window);
    if (!w) {
        ok = false;
        return FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const FRECT r = w->getRect();
    const float cx = (r.left + r.right) / 2.0f;
    const float cy = (r.top + r.bottom) / 2.0f;
    const float hw = m_sizeMult.x * (r.right - r.left) / 2.0f;
    const float hh = m_sizeMult.y * (r.bottom - r.top) / 2.0f;
    return FRECT(cx - hw, cy - hh, cx + hw, cy + hh);
}

// A window at (100, 50) of size 200 x 40 with RELATIV "0.5 1" and OFFSET "0 10" gives (200, 100).
// An unbound point starts from (0, 0), which makes OFFSET a screen position. On false, out is left
// at (0, 0).
bool TutPoint::getEndPoint(D3DXVECTOR2& out) const {
    out = D3DXVECTOR2(0.0f, 0.0f);
    if (m_windowBound) {
        GUIWindow* w = GUISystem::getInstance()->findWindow(m_window);
        if (!w)
            return false;
        const FRECT r = w->getRect();
        out = D3DXVECTOR2(r.left, r.top);
        if (m_relativeUsed)
            out += D3DXVECTOR2((r.right - r.left) * m_relative.x, (r.bottom - r.top) * m_relative.y);
    }
    if (m_offsetUsed)
        out += m_offset;
    return true;
}

// --- pages -----------------------------------------------------------------------

TutorialPage::TutorialPage(TutorialStrip* owner) : m_owner(owner) {}

TutorialPage::TutorialPage(XMLNode& node, TutorialStrip* owner) : NamedObject(node), m_owner(owner) {
    read(node);
}

TutorialPage::TutorialPage(const TutorialPage& source, TutorialStrip* owner)
    : NamedObject(source.getName()), m_owner(owner) {
    copyFrom(source);
}

// The window's signals hold this page as a receiver, so the page is taken off them before its
// animation and arrows go.
TutorialPage::~TutorialPage() {
    disconnectWindow();
    releaseAnimation();
    clearArrows();
}

// Takes over the settings and replaces the lists, so read() calls it before adding anything of its
// own. The shown flag, the time left, both phases, the last goal and the connected window belong
// to a running page and are not copied.
void TutorialPage::copyFrom(const TutorialPage& s) {
    m_blendSpeed = s.m_blendSpeed;
    m_maxTimeShown = s.m_maxTimeShown;
    m_window = s.m_window;
    m_textId = s.m_textId;
    m_text = s.m_text;
    m_useTextId = s.m_useTextId;
    m_textLabel = s.m_textLabel;
    m_animation = s.m_animation;
    m_texture = s.m_texture;
    m_animWindow = s.m_animWindow;
    m_darkenTexture = s.m_darkenTexture;
    m_darkenValue = s.m_darkenValue;
    m_darken = s.m_darken;
    m_arrowImage = s.m_arrowImage;
    m_arrowSize = s.m_arrowSize;
    m_constantCheck = s.m_constantCheck;
    m_arrowDrawX = s.m_arrowDrawX;
    m_arrowDrawY = s.m_arrowDrawY;
    m_inBackground = s.m_inBackground;
    // The own arrows go first, so the source has to be a different page. Its points are then
    // duplicated, not shared, and changing a point of the copy leaves the source alone. There is
    // no addRef here: the page takes over the objects it has just made, and clearArrows() releases
    // them.
    clearArrows();
    for (const TutArrow& a : s.m_arrows) {
        TutArrow copy;
        copy.m_start = new TutPoint(*a.m_start);
        copy.m_goal = new TutPoint(*a.m_goal);
        m_arrows.push_back(copy);
    }
    m_goalChoices = s.m_goalChoices;
    m_blendOnShow = s.m_blendOnShow;
    m_blendOnHide = s.m_blendOnHide;
    m_placeMode = s.m_placeMode;
    m_extraSizeOff = s.m_extraSizeOff;
    m_extraSizeRel = s.m_extraSizeRel;
    m_goalToChange = s.m_goalToChange;
    m_movingArrows = s.m_movingArrows;
    m_moveSpeed = s.m_moveSpeed;
    m_currentMoveSpeed = s.m_currentMoveSpeed;
    m_maxMoveRel = s.m_maxMoveRel;
    m_maxMoveAbs = s.m_maxMoveAbs;
    m_wobble = s.m_wobble;
    m_wobbleSpeed = s.m_wobbleSpeed;
    for (int i = 0; i < 4; ++i)
        m_wobbleFactors[i] = s.m_wobbleFactors[i];
    // The old instance is given back before the pointer is overwritten. The clone lets update()
    // advance this page's animation without moving the source's.
    releaseAnimation();
    if (s.m_animationInstance)
        m_animationInstance = s.m_animationInstance->clone();
    m_textRect = s.m_textRect;
    m_animationWindow = s.m_animationWindow;
}

// Scalars use the current member as fallback, so the entry overrides the template key by key.
// Arrows, goal choices and blend pairs are appended to the template's instead.
void TutorialPage::read(XMLNode& node) {
    if (const XMLAttribute* base = node.findAttribute(L"VORLAGE")) {
        if (TutorialPage* t = TutorialRegistry::getInstance().findPageTemplate(base->getValue()))
            copyFrom(*t);
        else
            logWarning(L"Tutorial page \"" + getName() + L"\": no page template \"" + base->getValue() +
                       L"\"");
    }
    // A goal given as a plain attribute becomes a choice that claims all cells. Place mode 0
    // ignores the masks and takes the first choice in the list.
    if (const XMLAttribute* g = node.findAttribute(L"ANIMGOAL"))
        m_goalChoices.push_back(TutGoalChoice{g->getValue(), {0xFFFFFFFFu}});
    m_blendSpeed = readDouble(node, L"BLENDSPEED", m_blendSpeed);
    m_maxTimeShown = readDouble(node, L"MAX_TIME_SHOWN", m_maxTimeShown);
    m_window = readText(node, L"GUIWINDOW", m_window);
    if (const XMLAttribute* a = node.findAttribute(L"TEXT_ID")) {
        m_textId = a->getValue();
        m_useTextId = true;
    }
    // Read after TEXT_ID, so the literal text wins when both are present. USE_TEXTID comes last
    // and can overrule either.
    if (const XMLAttribute* a = node.findAttribute(L"TEXT")) {
        m_text = a->getValue();
        m_useTextId = false;
    }
    m_useTextId = readBool(node, L"USE_TEXTID", m_useTextId);
    m_textLabel = readText(node, L"TEXT_LABEL", m_textLabel);
    if (const XMLAttribute* a = node.findAttribute(L"ANIMATION"))
        m_animation = a->getValue();
    else
        m_texture = readText(node, L"TEXTUR", m_texture);
    m_animWindow = readText(node, L"ANIM_WINDOW", m_animWindow);
    m_darkenTexture = readText(node, L"DARKEN_TEX", m_darkenTexture);
    m_darkenValue = readFloat(node, L"DARKEN_VALUE", m_darkenValue);
    m_darken = readBool(node, L"DARKEN", m_darken);
    m_arrowImage = readText(node, L"PFEIL", m_arrowImage);
    m_arrowSize = readFloat(node, L"PFEIL_SIZE", m_arrowSize);
    m_constantCheck = int16_t(readInt(node, L"CONSTANT_CHECK", m_constantCheck));
    if (const XMLAttribute* a = node.findAttribute(L"PFEIL_DRAW_TYPE")) {
        const std::vector<std::wstring> modes = words(a->getValue());
        // One word sets both directions, and a second word replaces the vertical one.
        if (!modes.empty())
            m_arrowDrawX = m_arrowDrawY = parseSpriteDrawMode(modes[0]);
        if (modes.size() > 1)
            m_arrowDrawY = parseSpriteDrawMode(modes[1]);
    }
    m_inBackground = readBool(node, L"IN_HG", m_inBackground);

    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"TUT_POINTS")
            continue;
        XMLNode* start = child->findChild(L"START");
        XMLNode* goal = child->findChild(L"GOAL");
        if (!start || !goal) {
            logWarning(L"Tutorial page \"" + getName() + L"\": an arrow without " +
                       (start ? L"GOAL" : L"START") + L" is left out");
            continue;
        }
        // Both nodes are known to exist at this point, so a stored arrow has two points.
        // addArrow() keeps the same rule, and the loops over m_arrows dereference both points
        // without a test.
        TutArrow arrow;
        arrow.m_start = new TutPoint(*start);
        arrow.m_goal = new TutPoint(*goal);
        m_arrows.push_back(arrow);
    }
    if (XMLNode* goals = node.findChild(L"ANIMGOALS")) {
        m_placeMode = readInt(*goals, L"AUSWEICHEN", m_placeMode);
        // Both keys set the same member. MODE is read second and wins when both are given.
        m_placeMode = readInt(*goals, L"MODE", m_placeMode);
        readPair(*goals, L"EXTRA_SIZE_OFF", m_extraSizeOff);
        readPair(*goals, L"EXTRA_SIZE_REL", m_extraSizeRel);
        m_goalToChange = readText(*goals, L"ANIM_GOAL_TO_CHANGE", m_goalToChange);
        for (XMLNode* c : goals->getChildren())
            if (c->getName() == L"ANIMGOAL")
                m_goalChoices.push_back(readChoice(*c));
    }
    if (XMLNode* move = node.findChild(L"MOVE_PFEIL")) {
        m_movingArrows = readBool(*move, L"MOVE_PFEIL", m_movingArrows);
        // The speed is kept twice because update() flips the sign of the current one at each turn,
        // while m_moveSpeed stays as configured.
        m_moveSpeed = m_currentMoveSpeed = readFloat(*move, L"SPEED", m_moveSpeed);
        m_maxMoveRel = readFloat(*move, L"MAX_MOVE_REL", m_maxMoveRel);
        m_maxMoveAbs = readFloat(*move, L"MAX_MOVE_ABS", m_maxMoveAbs);
        m_wobble = readBool(*move, L"WOBBLE", m_wobble);
        m_wobbleSpeed = readFloat(*move, L"WOBBLE_SPEED", m_wobbleSpeed);
        if (const XMLAttribute* f = move->findAttribute(L"WOBBLE_FAKTOR")) {
            const std::vector<std::wstring> v = words(f->getValue());
            std::vector<float> n;
            for (const std::wstring& s : v)
                n.push_back(XMLProperty(s).asFloat());
            // Values fill pairs from the left: "1.2 0.8 1.5" gives 1.2 and 0.8 for the length and
            // 1.5 twice for the thickness. Factors that are not given keep their earlier values.
            if (n.size() > 0)
                m_wobbleFactors[0] = m_wobbleFactors[1] = n[0];
            if (n.size() > 1)
                m_wobbleFactors[1] = n[1];
            if (n.size() > 2)
                m_wobbleFactors[2] = m_wobbleFactors[3] = n[2];
            if (n.size() > 3)
                m_wobbleFactors[3] = n[3];
        }
    }
    appendPairs(m_blendOnShow, node.findChild(L"BLEND_ON_SHOW"));
    appendPairs(m_blendOnHide, node.findChild(L"BLEND_ON_HIDE"));
    if (!m_arrows.empty() && (m_arrowSize > 0.25f || m_arrowSize < 0.0f))
        logWarning(L"Tutorial page \"" + getName() + L"\": PFEIL_SIZE " + std::to_wstring(m_arrowSize) +
                   L" is a fraction of the screen width; the arrow is kept within the screen");
}

void TutorialPage::addArrow(TutPoint* start, TutPoint* goal) {
    if (!start || !goal)
        return;
    start->addRef();
    goal->addRef();
    m_arrows.push_back(TutArrow{start, goal});
}

void TutorialPage::clearArrows() {
    std::vector<TutArrow> old;
    // The list is emptied before the first release, so code that runs because of a release finds
    // no half-released arrows on the page.
    old.swap(m_arrows);
    for (TutArrow& a : old) {
        a.m_start->release();
        a.m_goal->release();
    }
}

// Searches arrow by arrow, start before goal, so the first match wins when names repeat. No
// reference is added: the pointer holds only as long as the page keeps the arrow, unless the
// caller takes its own.
TutPoint* TutorialPage::findArrowPoint(const std::wstring& name) const {
    for (const TutArrow& a : m_arrows) {
        if (a.m_start->getName() == name)
            return a.m_start;
        if (a.m_goal->getName() == name)
            return a.m_goal;
    }
    return nullptr;
}

// The pointer is cleared after the release, so repeated calls do nothing. setShown(), copyFrom()
// and the destructor can each call it without knowing whether an animation runs.
void TutorialPage::releaseAnimation() {
    if (m_animationInstance) {
        m_animationInstance->release();
        m_animationInstance = nullptr;
    }
}

// Copies the current frame's texture and rectangle into the window's draw options. The window does
// not follow the animation by itself, so this has to run again after each step of the instance.
void TutorialPage::showAnimationFrame() {
    if (!m_animationInstance || !m_animationWindow)
        return;
    AnimationFrame& frame = m_animationInstance->getCurrentFrame();
    DrawOptions& d = m_animationWindow->getDrawOptions();
    d.setTexBackground(frame.getTexture());
    d.m_useBackSource = true;
    d.m_backSource = frame.getRect();
}

// The window must not be null. An earlier one is let go first, so the page listens to one window
// at a time, and the reference keeps that window alive until disconnectWindow().
void TutorialPage::connectWindow(GUIWindow* window) {
    disconnectWindow();
    window->addRef();
    m_connectedWindow = window;
    window->sigBeforeDraw.connect(this, &TutorialPage::onBeforeDraw);
    window->sigDrawn.connect(this, &TutorialPage::onDrawn);
}

void TutorialPage::disconnectWindow() {
    if (!m_connectedWindow)
        return;
    m_connectedWindow->sigBeforeDraw.disconnect(this);
    m_connectedWindow->sigDrawn.disconnect(this);
    // The member is cleared before the release, which may destroy the window. Nothing reached from
    // there can still find the old pointer on the page.
    GUIWindow* w = m_connectedWindow;
    m_connectedWindow = nullptr;
    w->release();
}

void TutorialPage::setShown(const bool& shown) {
    // Listeners of the text request or the blends started below could drop the last outside
    // reference to the page. This one keeps the members valid up to the release at the end.
    addRef();
    m_textRect = FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    m_shown = shown;
    GUISystem* gui = GUISystem::getInstance();
    if (shown) {
        applyTutorialBlends(m_blendOnShow, m_blendSpeed);
        // Each showing starts with the full time. The default limit of -1 leaves the timer in
        // update() switched off.
        m_timeLeft = m_maxTimeShown;
        GUIWindow* label = gui->findWindow(m_textLabel);
        if (menuHasLabel(label)) {
            // A listener may change the local flag for this showing alone. The text goes out as
            // the member itself, so a rewritten text stays on the page.
            bool useId = m_useTextId;
            sigTextRequest.emit(*this, m_textId, m_text, useId);
            FRECT measured;
            if (menuShowLabelText(label, m_textId, m_text, useId, measured))
                m_textRect = FRECT(std::trunc(measured.left), std::trunc(measured.top),
                                   std::trunc(measured.right), std::trunc(measured.bottom));
        }
        m_animationWindow = gui->findWindow(m_animWindow);
        if (m_animationWindow) {
            // The instance of an earlier showing is dropped even if no animation is found now.
            // Otherwise update() would keep painting its frames over the still texture set below.
            releaseAnimation();
            if (Texture2DAnimation* a = AnimationLibrary::instance().findAnimation(m_animation)) {
                m_animationInstance = a->clone();
                showAnimationFrame();
            } else if (TextureManager* tm = D3DInterface::getInstance()->getTextureManager()) {
                if (Texture2D* t = tm->getTexture2D(m_texture))
                    m_animationWindow->getDrawOptions().setTexBackground(t);
            }
        }
        if (GUIWindow* w = gui->findWindow(m_window)) {
            // Comes after the text was measured, since mode 2 sizes the box from m_textRect. It is
            // forced because m_lastGoal outlives hiding: without that, a page shown again with the
            // same goal would not blend its box in.
            placeTextWindow(*w, true);
            connectWindow(w);
        }
    } else {
        releaseAnimation();
        if (GUIWindow* w = gui->findWindow(m_window)) {
            if (w->hasAnimationGoal(L"AUS"))
                w->blendToAnimationGoal(L"AUS", m_blendSpeed, false);
        }
        // The draw slots stop here, so darkening and arrows vanish at once, even if the box still
        // takes time to blend out.
        disconnectWindow();
        applyTutorialBlends(m_blendOnHide, m_blendSpeed);
    }
    release();
}

void TutorialPage::update(double& dt) {
    // nextPage() may make the owner let go of this page, and the lines after it still use members.
    addRef();
    if (m_maxTimeShown > 0.0) {
        m_timeLeft -= dt;
        if (m_timeLeft <= 0.0 && m_owner)
            m_owner->nextPage();
    }
    if (m_movingArrows) {
        m_movePhase += float(dt) * m_currentMoveSpeed;
        // The phase swings between 0 and 1. At 0.9 with speed 2, a dt of 0.1 leads to 1.1, which
        // is cut to 1.0, and the speed becomes -2, so the next such step gives 0.8.
        if (m_movePhase <= 0.0f || m_movePhase >= 1.0f) {
            m_movePhase = m_movePhase < 0.0f ? 0.0f : (m_movePhase > 1.0f ? 1.0f : m_movePhase);
            m_currentMoveSpeed = -m_currentMoveSpeed;
        }
    }
    // Arrow targets may move while the page is up. With 1 the place is checked again on each
    // update and a blend starts only on a change; larger values force the blend each time.
    if (m_constantCheck != 0 && m_shown)
        if (GUIWindow* w = GUISystem::getInstance()->findWindow(m_window))
            placeTextWindow(*w, m_constantCheck > 1);
    if (m_animationInstance && m_animationWindow) {
        m_animationInstance->update(dt);
        showAnimationFrame();
    }
    // The phase runs from 0 to 2 and wraps, and drawArrows() folds it into a rise and a fall. The
    // factor 2 makes one full cycle take 1 / m_wobbleSpeed in units of dt.
    if (m_wobble)
        m_wobblePhase = std::fmod(m_wobblePhase + float(dt) * m_wobbleSpeed * 2.0f, 2.0f);
    release();
}

// Mode 0 takes the first choice. Other modes take the first choice whose cells are free of arrow
// goals, and mode 2 also shapes a separate goal to fit the text. "AN" remains when no choice
// applies.
void TutorialPage::placeTextWindow(GUIWindow& window, const bool& force) {
    std::wstring chosen = L"AN";
    bool changed = false;
    if (m_placeMode == 0) {
        if (!m_goalChoices.empty())
            chosen = m_goalChoices.front().m_goal;
    } else {
        const FRECT screen = guiScreenRect();
        const float w = screen.right - screen.left;
        const float h = screen.bottom - screen.top;
        // Splits a length into thirds, with both borders in the middle one: of 900, 299 is cell 0,
        // 300 and 600 are cell 1, and 601 is cell 2. Positions off the screen fall into the outer
        // cells, so the shift below stays within bits 0..8.
        auto cell = [](float v, float size) {
            return v < size / 3.0f ? 0 : (v > size * 2.0f / 3.0f ? 2 : 1);
        };
        uint32_t occupied = 0;
        for (const TutArrow& a : m_arrows) {
            bool ok = false;
            const FRECT r = a.m_goal->getScreenRect(ok);
            if (!ok)
                continue;
            // The corners mark their cells. On a 900 x 600 screen from (0, 0), a goal from (250,
            // 50) to (350, 150) lies in cells 0 and 1, so occupied becomes 3.
            for (float x : {r.left, r.right})
                for (float y : {r.top, r.bottom})
                    occupied |= 1u << (cell(x - screen.left, w) + 3 * cell(y - screen.top, h));
        }
        // The order of the choices is their priority, as the search stops at the first fit.
        for (const TutGoalChoice& c : m_goalChoices)
            if (c.matches(occupied)) {
                chosen = c.m_goal;
                break;
            }
        if (m_placeMode == 2 && window.hasAnimationGoal(m_goalToChange)) {
            GUIAnimationsGoal& target = window.findAnimationGoal(chosen);
            GUIAnimationsGoal& toChange = window.findAnimationGoal(m_goalToChange);
            // During a blend the window's rectangle is somewhere on the way. The comparison below
            // needs the one it is heading for, or a repeated check would see a change and start
            // the blend again.
            FRECT current = window.getRect();
            if (window.isBlending())
                window.getLastGoal().m_rect.resolveRect(current, screen);
            chosen = m_goalToChange;
            FRECT t;
            target.m_rect.resolveRect(t, screen);
            const float tw = t.right - t.left;
            const float th = t.bottom - t.top;
            // A goal of no size gives no shape to fit the text into.
            if (tw > 0.0f && th > 0.0f) {
                const float cx = (t.left + t.right) / 2.0f;
                const float cy = (t.top + t.bottom) / 2.0f;
                const float aspect = tw / th;
                const float area =
                    (m_textRect.right - m_textRect.left) * (m_textRect.bottom - m_textRect.top);
                // Solves width x height = area with the target's proportions. A target of 400 x
                // 200 has aspect 2, so a text area of 20000 gives a height of 100 and a width of
                // 200.
                float bh = std::sqrt(std::fabs(area) / aspect);
                float bw = bh * aspect;
                // A side that is too long is cut and the other grows to keep the area. An area of
                // 180000 in 400 x 200 starts as 600 x 300, becomes 400 x 450, then 900 x 200. The
                // limits after the extra size bring the width back to 400.
                if (bw > tw) {
                    bw = tw;
                    bh = area / tw;
                }
                if (bh > th) {
                    bh = th;
                    bw = area / th;
                }
                float width = m_extraSizeOff.x + bw + w * m_extraSizeRel.x;
                float height = m_extraSizeOff.y + bh + h * m_extraSizeRel.y;
                width = width > tw ? tw : width;
                height = height > th ? th : height;
                GUIRect& g = toChange.m_rect;
                g.m_size = GUIRectParams(D3DXVECTOR2(0, 0), D3DXVECTOR2(width, height), D3DXVECTOR2(0, 0));
                // Half the size is taken off the target's centre, so the box stays centred there:
                // (450, 300) with 200 x 100 gives (350, 250).
                g.m_pos = GUIRectParams(D3DXVECTOR2(0, 0), D3DXVECTOR2(cx - width / 2.0f, cy - height / 2.0f),
                                        D3DXVECTOR2(0, 0));
                g.m_aspectX = g.m_aspectY = 0;
                g.setAnchor(POS_CC);
                FRECT resolved;
                g.resolveRect(resolved, screen);
                // The goal keeps its name while its rectangle is rewritten, so m_lastGoal cannot
                // reveal a change. The resolved edges have to be compared instead.
                changed = resolved.left != current.left || resolved.top != current.top ||
                          resolved.right != current.right || resolved.bottom != current.bottom;
            }
        }
    }
    // Lets update() call this over and over without restarting a blend that already leads to the
    // right place.
    if (chosen == m_lastGoal && !changed && !force)
        return;
    window.blendToAnimationGoal(chosen, m_blendSpeed, true);
    m_lastGoal = chosen;
}

void TutorialPage::onBeforeDraw(GUIWindow& window, bool& drawSelf, bool& second) {
    (void)drawSelf;
    BaseSprite* sprite = guiSpriteRenderer();
    TextureManager* tm = D3DInterface::getInstance()->getTextureManager();
    Texture2D* dark = tm ? tm->getTexture2D(m_darkenTexture) : nullptr;
    if (m_darken && !m_arrows.empty() && dark && sprite) {
        // The box's own alpha is a factor, so the darkness fades with it: 0.5 x 0.75 is 0.375,
        // which alphaByte() turns into 96. Red, green and blue stay 0 in the colour.
        const float alpha = float(window.getEffectiveAlpha()) * m_darkenValue;
        const FRECT screen = guiScreenRect();
        sprite->DrawTiledInRect(dark, nullptr, &screen, SDP_SCALE, SDP_SCALE,
                                D3DCOLOR(alphaByte(alpha)) << 24);
        // The targets are drawn after the dark layer so that they lie on top of it. This sits
        // inside the darkening branch, as nothing covers them otherwise.
        for (const TutArrow& a : m_arrows) {
            if (a.m_start->m_redraw) {
                redrawTarget(window, *a.m_start);
                second = true;
            }
            if (a.m_goal->m_redraw) {
                redrawTarget(window, *a.m_goal);
                second = true;
            }
        }
    }
    // Drawn before the box draws itself, these arrows lie beneath it. Otherwise onDrawn() puts
    // them on top.
    if (m_inBackground)
        drawArrows(float(window.getEffectiveAlpha()));
}

void TutorialPage::onDrawn(GUIWindow& window, const bool& drawn) {
    if (drawn && !m_inBackground)
        drawArrows(float(window.getEffectiveAlpha()));
}

void TutorialPage::redrawTarget(GUIWindow& window, const TutPoint& point) {
    if (!point.m_windowBound)
        return;
    GUIWindow* target = GUISystem::getInstance()->findWindow(point.m_window);
    // Drawing the box itself, or a parent that contains it, from within its own draw signal would
    // raise that signal again and recurse.
    if (!target || target == &window || target->findChild(window.getName()) == &window)
        return;
    target->draw(guiScreenRect());
}

D3DXVECTOR2 TutorialPage::arrowStart(const TutPoint& start, const D3DXVECTOR2& point,
                                     const D3DXVECTOR2& goal) const {
    // Only a start bound to the page's own box is moved. Arrows from other windows or from fixed
    // positions begin where they were configured.
    if (!start.m_windowBound || start.m_window != m_window)
        return point;
    GUIWindow* box = GUISystem::getInstance()->findWindow(m_window);
    if (!box)
        return point;
    // The box goes to the top or the bottom of the screen, wherever the goals
    // leave room; the point its arrows leave from is written for one of the
    // two. Below its goal a box would send the arrow up through its own text:
    // the point is mirrored to the side the goal lies on.
    const FRECT r = box->getRect();
    D3DXVECTOR2 out = point;
    const float cx = (r.left + r.right) / 2.0f;
    const float cy = (r.top + r.bottom) / 2.0f;
    // With a box from 400 to 500, a point at 480 and a goal at 100, the goal lies above and the
    // point in the lower half, so it moves to 400 + 500 - 480 = 420. A goal level with the box
    // leaves y as it is.
    if ((goal.y < r.top && point.y > cy) || (goal.y > r.bottom && point.y < cy))
        out.y = r.top + r.bottom - point.y;
    if ((goal.x < r.left && point.x > cx) || (goal.x > r.right && point.x < cx))
        out.x = r.left + r.right - point.x;
    return out;
}

void TutorialPage::drawArrows(const float& alpha) {
    BaseSprite* sprite = guiSpriteRenderer();
    if (!sprite || m_arrows.empty())
        return;
    Texture2D* texture = nullptr;
    RECT source{0, 0, 0, 0};
    if (Texture2DAnimation* a = AnimationLibrary::instance().findAnimation(m_arrowImage)) {
        AnimationFrame& f = a->getCurrentFrame();
        texture = f.getTexture();
        source = f.getRect();
    } else if (TextureManager* tm = D3DInterface::getInstance()->getTextureManager()) {
        texture = tm->getTexture2D(m_arrowImage);
        if (texture)
            texture->getRect(source);
    }
    if (!texture)
        return;
    const FRECT screen = guiScreenRect();
    const float screenW = screen.right - screen.left;
    // Half the thickness as a fraction of the screen width; kept within the screen.
    float h = std::trunc(screenW * m_arrowSize);
    // A PFEIL_SIZE of 0.02 on a screen 1024 wide gives h = 20, an arrow 40 thick. A size of 25
    // would give 25600 and is cut to the screen height.
    const float maxH = screen.bottom - screen.top;
    h = h > maxH ? maxH : (h < 0.0f ? 0.0f : h);
    const D3DCOLOR colour = (D3DCOLOR(alphaByte(alpha)) << 24) | 0xFFFFFFu;

    for (const TutArrow& a : m_arrows) {
        D3DXVECTOR2 s, g;
        const bool okS = a.m_start->getEndPoint(s);
        const bool okG = a.m_goal->getEndPoint(g);
        // Either point can hide the arrow. Its goal still counts as occupied in placeTextWindow(),
        // and its windows are still redrawn.
        if (!okS || !okG || !a.m_start->m_drawArrow || !a.m_goal->m_drawArrow)
            continue;
        s = arrowStart(*a.m_start, s, g);
        D3DXVECTOR2 d = g - s;
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        // An arrow of no length has no direction.
        if (len < 1.0f)
            continue;
        if (m_movingArrows) {
            const D3DXVECTOR2 n = d / len;
            // Both ends slide back along the arrow by the same amount, so length and direction
            // stay. With length 200, 0.2 relative and 10 absolute, the shift is 50 at phase 1 and
            // 25 at phase 0.5.
            const D3DXVECTOR2 shift = (d * m_maxMoveRel + n * m_maxMoveAbs) * m_movePhase;
            s -= shift;
            g -= shift;
        }
        d = g - s;
        len = std::sqrt(d.x * d.x + d.y * d.y);
        const D3DXVECTOR2 u = d / len;
        float angle;
        // atan() covers just the right half of the circle, so half a turn is added for arrows to
        // the left. Vertical ones would divide by zero and get their angle directly: 90 degrees
        // down, 270 up, as y grows downwards.
        if (u.x > 0.0f)
            angle = std::atan(u.y / u.x);
        else if (u.x < 0.0f)
            angle = std::atan(u.y / u.x) + kPi;
        else
            angle = u.y >= 0.0f ? kPi / 2.0f : 4.712389f;
        const float degrees = angle * 57.295776f;
        if (!m_wobble) {
            // The strip is laid out flat to the right of the start and then turned about the
            // middle of its left edge, which is the start point itself. From (100, 100) with
            // length 200 and h 10 it is (100, 90) to (300, 110) before the turn.
            const FRECT dest(std::trunc(s.x), std::trunc(s.y - h), std::trunc(s.x + len),
                             std::trunc(s.y + h));
            const SpriteTransform transform(dest, degrees, D3DXVECTOR2(0.0f, 0.5f), SPRITE_CENTRE_RELATIVE);
            sprite->DrawTiled(texture, &source, &transform, m_arrowDrawX, m_arrowDrawY, colour);
        } else {
            // Folds 0..2 into a rise and a fall, so 1.5 becomes 0.5. The factors are blended with
            // it: 1.2 and 0.8 give 1.0 at that moment.
            float w = m_wobblePhase;
            if (w >= 1.0f)
                w = 2.0f - w;
            const float fx = m_wobbleFactors[1] + (m_wobbleFactors[0] - m_wobbleFactors[1]) * w;
            const float fy = m_wobbleFactors[3] + (m_wobbleFactors[2] - m_wobbleFactors[3]) * w;
            const float sw = float(source.right - source.left);
            const float sh = float(source.bottom - source.top);
            if (sh <= 0.0f)
                continue;
            // Here the picture is not stretched from start to goal but keeps its proportions: a 64
            // x 32 source with h 10 is 20 thick and 40 long before the factors apply.
            const float headLength = sw / sh * 2.0f * h * fx;
            const float hy = h * fy;
            // p lies one head length before the goal, so the tip stays on the goal while the
            // length wobbles. The rectangle runs backwards from p, and the extra 180 degrees turn
            // it forward again.
            const D3DXVECTOR2 p = s + u * (len - headLength);
            const FRECT dest(std::trunc(p.x), std::trunc(p.y - hy), std::trunc(p.x - headLength),
                             std::trunc(p.y + hy));
            const SpriteTransform transform(dest, degrees + 180.0f, D3DXVECTOR2(0.0f, 0.5f),
                                            SPRITE_CENTRE_RELATIVE);
            sprite->DrawTiled(texture, &source, &transform, SDP_SCALE, SDP_SCALE, colour);
        }
    }
}

} // namespace Ostrel
