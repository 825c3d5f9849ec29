/*
 * Implements a captioned button, a two-state button and a check box that joins such a button with
 * a caption. The captioned button and the check box build their parts themselves, attach them
 * through the base class's addChild and refuse children from outside. A press on the two-state
 * button goes through setChecked, which emits the change and unchecks the other members of its
 * group; update then moves a fade time that drawSelf turns into picture weights. Groups are linked
 * by window name, and each link listens for the other window's end, so no dead pointer stays in a
 * list.
 */
#include "gui/controls/GUIButton.h"
#include "engine/ScreenChanges.h"

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIData.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/controls/GUILabel.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

// Fills left, top, right and bottom from one to four numbers; a missing right or bottom repeats
// the opposite side. "4 2" gives 4, 2, 4, 2 and "4 2 6" gives 4, 2, 6, 2. An empty text gives four
// zeros, and words past the fourth are ignored.
void readSideValues(const std::wstring& text, float (&out)[4]) {
    const std::vector<std::wstring> w = guidata::words(text);
    float v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < w.size() && i < 4; ++i)
        v[i] = guidata::wordToFloat(w[i]);
    out[0] = v[0];
    out[1] = w.size() > 1 ? v[1] : v[0];
    out[2] = w.size() > 2 ? v[2] : out[0];
    out[3] = w.size() > 3 ? v[3] : out[1];
}

namespace {

void fill(GUIWindow& w) {
    GUIRect& r = w.getGUIRect();
    r.m_pos = GUIRectParams();
    r.m_size = GUIRectParams();
    r.m_size.m_rel = D3DXVECTOR2(1.0f, 1.0f);
}

// The cast is unchecked, so this may be used only with an owner that is a GUIButton.
bool keepButtonLabel(const GUIWindow* owner, const GUIWindow* child) {
    return child == static_cast<const GUIWindow*>(static_cast<const GUIButton*>(owner)->getLabel());
}

// White leaves the texture's own colours as they are; the weight goes into alpha alone.
D3DCOLOR white(double weight) {
    return guiColour(D3DXCOLOR(1.0f, 1.0f, 1.0f, float(weight)));
}

} // namespace

// ---------------------------------------------------------------------------
// GUIButton

GUIButton::GUIButton(XMLNode& node) : GUIWindow(node) {
    // The label is made before templates are applied, because copyFromTemplate passes over a label
    // that is null.
    m_label = new GUILabel(getName() + L"_LABEL");
    m_label->shareTooltipParams(*this);
    applyTemplate(m_preTemplate);
    WindowOptions& o = m_label->getOptions();
    o.m_mouseMove = m_options.m_mouseMove;
    o.m_moveParent = true;
    o.m_inputToParent = true;
    // This follows applyTemplate, so that the label receives the drawing settings the template may
    // have changed.
    attachLabel();
    if (XMLNode* params = node.findChild(L"BUTTON_PARAMS")) {
        if (const XMLNode* margins = params->findChild(L"RAND_SIZE")) {
            GUIRect& r = m_label->getGUIRect();
            float s[4];
            if (const XMLAttribute* rel = margins->findAttribute(L"REL")) {
                readSideValues(rel->getValue(), s);
                r.m_pos.m_rel = D3DXVECTOR2(s[0], s[1]);
                // The size shrinks by the margins on both sides: REL "0.1 0.2" places the label at
                // (0.1, 0.2) with size (0.8, 0.6).
                r.m_size.m_rel = D3DXVECTOR2(1.0f - s[0] - s[2], 1.0f - s[1] - s[3]);
            }
            if (const XMLAttribute* off = margins->findAttribute(L"OFF")) {
                readSideValues(off->getValue(), s);
                r.m_pos.m_off = D3DXVECTOR2(s[0], s[1]);
                // The same in pixels: OFF "4 2" moves the label by (4, 2) and takes (8, 4) from
                // its size. REL and OFF are read independently and add up.
                r.m_size.m_off = D3DXVECTOR2(-(s[0] + s[2]), -(s[1] + s[3]));
            }
        }
        if (XMLNode* label = params->findChild(L"LABEL_PARAMS"))
            m_label->readLabelParams(*label);
    }
    // Stored only after margins and label parameters are in place, so the default goal contains
    // them.
    m_label->storeStateAsDefaultGoal();
    // The base took the id before there was a label; setting it again passes it on.
    setUserId(m_userId);
}

GUIButton::GUIButton(const std::wstring& name) : GUIWindow(name) {
    m_label = new GUILabel(name + L"_LABEL");
    m_label->getOptions().m_inputToParent = true;
    attachLabel();
    m_label->storeStateAsDefaultGoal();
    setUserId(m_userId);
}

GUIButton::GUIButton(const GUIButton& o) : GUIWindow(o) {
    m_label = static_cast<GUILabel*>(o.m_label->clone());
    // The base version is named on purpose: the button's own addChild refuses every window, its
    // label included.
    GUIWindow::addChild(m_label, true, true);
    m_label->storeStateAsDefaultGoal();
    setUserId(m_userId);
}

void GUIButton::attachLabel() {
    m_label->getDrawOptions() = m_drawOptions;
    m_label->getDrawOptions().releaseResources();
    // The caption fades with the button through the tree; a copy of the
    // button's own alpha would fade it twice, and a button that starts on a
    // goal with ALPHA 0 would keep its caption hidden for good.
    m_label->getDrawOptions().m_alpha = 1.0;
    // Resets the label's rectangle to the whole button, so margins have to be read after
    // attachLabel, as the constructor does.
    fill(*m_label);
    GUIWindow::addChild(m_label, true, true);
}

GUIWindow* GUIButton::clone() {
    return new GUIButton(*this);
}

void GUIButton::setUserId(const std::wstring& id) {
    GUIWindow::setUserId(id);
    if (m_label)
        m_label->setUserId(id);
}

// Refuses without touching the window passed in, which therefore remains the caller's to look
// after.
bool GUIButton::addChild(GUIWindow*, const bool&, const bool&) {
    return false;
}

bool GUIButton::removeChild(GUIWindow*) {
    return false;
}

void GUIButton::removeAllChildren() {
    // The label has to survive, since m_label goes on pointing to it and the copy constructor uses
    // it unchecked.
    dropChildren(keepButtonLabel);
}

void GUIButton::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    GUIWindow::copyFromTemplate(templ, mask);
    auto* t = dynamic_cast<GUIButton*>(templ);
    if (!t || t == this || !m_label || !t->m_label)
        return;
    // Position and size of the label are taken over whatever the mask says; everything else needs
    // both the template's own mask and the caller's. A template that is not a GUIButton stops at
    // the window part above.
    m_label->copyFromTemplate(t->m_label, (t->getTemplateForMask() & mask) | TEMPLATE_POSITION | TEMPLATE_SIZE);
}

// ---------------------------------------------------------------------------
// GUICheckboxButton

GUICheckboxButton::GUICheckboxButton(XMLNode& node) : GUIWindow(node) {
    applyTemplate(m_preTemplate);
    if (const XMLNode* params = node.findChild(L"CHECKBOX_BUTTON_PARAMS")) {
        guidata::readBool(*params, L"ENABLED", m_checked);
        guidata::readDouble(*params, L"ENABLE_TIMER", m_enableTimer);
        guidata::readInt(*params, L"ONE_WAY_CLICK", m_oneWayClick);
        guidata::readBool(*params, L"DRAW_ENABLED_FULL", m_drawEnabledFull);
        // Only the names are kept here. reapplyTemplates looks the windows up later, when the
        // other buttons of the group can exist too.
        if (const XMLNode* names = params->findChild(L"GROUP_NAMES"))
            for (const XMLProperty* item : names->getProperties())
                m_groupNames.push_back(item->getValue());
    }
    // The opposite end: the first updates fade into the built state.
    m_enableTime = m_checked ? 0.0 : m_enableTimer;
}

GUICheckboxButton::GUICheckboxButton(const std::wstring& name) : GUIWindow(name) {}

// Group names and members are not taken over, so a copy unchecks no other button until it is given
// names of its own.
GUICheckboxButton::GUICheckboxButton(const GUICheckboxButton& o)
    : GUIWindow(o), m_oneWayClick(o.m_oneWayClick), m_drawEnabledFull(o.m_drawEnabledFull), m_checked(o.m_checked),
      m_enableTime(o.m_enableTime), m_enableTimer(o.m_enableTimer) {}

GUICheckboxButton::~GUICheckboxButton() {
    // Members that name this button forget it, and this button stops listening
    // for their end now: a member among its children would otherwise report
    // its end to this button while the window base destroys the children.
    for (GUICheckboxButton* member : m_groupMembers) {
        auto& list = member->m_groupMembers;
        const auto it = std::find(list.rbegin(), list.rend(), this);
        // The search runs backwards, and std::next(it).base() is the forward iterator to the same
        // element. One erase is enough, as joinGroupMember never adds a button twice.
        if (it != list.rend())
            list.erase(std::next(it).base());
        // Both directions are cut, because each of two buttons naming each other listens to the
        // other's sigDestroyed.
        sigDestroyed.disconnect(member);
        member->sigDestroyed.disconnect(this);
    }
    m_groupMembers.clear();
}

GUIWindow* GUICheckboxButton::clone() {
    return new GUICheckboxButton(*this);
}

// Sets the state, tells listeners and, when the button becomes checked, unchecks its group.
// Unchecking never spreads further, so two buttons that name each other do not call back and
// forth.
void GUICheckboxButton::setChecked(bool checked) {
    const bool old = m_checked;
    m_checked = checked;
    if (old != checked)
        noteScreenChange();
    if (Texture2DAnimation* ani = m_drawOptions.m_aniNormal; ani && m_drawOptions.m_playAniOnFocus) {
        // The sign is the direction: forwards towards checked, backwards towards unchecked. Taking
        // the absolute value first keeps repeated calls from flipping it. This also runs when the
        // state is unchanged.
        const double speed = std::fabs(ani->getSpeed());
        ani->setSpeed(checked ? speed : -speed);
        ani->play();
    }
    if (old == checked)
        return;
    // The reference keeps the button alive while slots run, since members are still used after the
    // signal.
    addRef();
    sigCheckedChanged.emit(*this);
    // The member is tested rather than the argument, as a slot may have changed the state again in
    // the meantime.
    if (m_checked) {
        // A copy: a slot may change the list.
        const std::vector<GUICheckboxButton*> members = m_groupMembers;
        // Each pointer is looked up in the live list before use; a member destroyed by an earlier
        // slot has already left that list and is skipped.
        for (GUICheckboxButton* member : members)
            if (std::find(m_groupMembers.begin(), m_groupMembers.end(), member) != m_groupMembers.end())
                member->setChecked(false);
    }
    release();
}

void GUICheckboxButton::onLeftDown(MouseState& mouse) {
    // Any ignore bit stops the press here, before it could be passed on to the parent.
    if (m_options.m_inputIgnore != 0)
        return;
    if (m_options.m_inputToParent && m_parent) {
        m_parent->onLeftDown(mouse);
        return;
    }
    // setChecked gives up its own reference before returning, so a second one is held for the
    // timer call that follows.
    addRef();
    // 0 toggles, a positive value only checks and a negative one only unchecks. With 1, a press on
    // a checked button leaves it checked, as suits a group where one choice stays on.
    setChecked(m_oneWayClick == 0 ? !m_checked : m_oneWayClick > 0);
    restartPressTimer();
    release();
}

void GUICheckboxButton::update(const double& dt) {
    GUIWindow::update(dt);
    const double before = m_enableTime;
    m_enableTime += m_checked ? dt : -dt;
    // A negative timer counts as 0, because std::clamp needs an upper bound not below the lower
    // one.
    const double top = m_enableTimer > 0.0 ? m_enableTimer : 0.0;
    // The time runs up while checked and down while unchecked: with a timer of 0.5, unchecking at
    // 0.5 gives 0.4 after a step of 0.1. Once it rests at an end, no more screen changes are
    // reported.
    m_enableTime = std::clamp(m_enableTime, 0.0, top);
    if (m_enableTime != before)
        noteScreenChange();
}

void GUICheckboxButton::drawShape() {
    drawSelf();
}

void GUICheckboxButton::drawSelf() {
    BaseSprite* sprite = guiSpriteRenderer();
    if (!sprite)
        return;
    DrawOptions& d = m_drawOptions;
    const double a = getEffectiveAlpha();
    const double h = m_inputTimes.m_hoverBlend;
    // A cross-fade of no length shows the present state at once.
    const double q = m_enableTimer > 0.0 ? std::clamp(m_enableTime / m_enableTimer, 0.0, 1.0) : (m_checked ? 1.0 : 0.0);
    // w is the weight of the unchecked pictures, c that of the checked ones. With a = 1, a timer
    // of 0.4 and a time of 0.1, q is 0.25, so w = 0.75 and c = 0.25.
    const double w = a * (1.0 - q);
    // With m_drawEnabledFull the checked picture keeps full weight, and only the normal one, drawn
    // after it, fades.
    const double c = m_drawEnabledFull ? a : a * q;
    FRECT r = m_rect;
    if (!d.m_drawUseFRect) {
        // Fractions are cut towards zero, so 12.7 becomes 12 and the edges lie on whole pixels.
        r.left = std::trunc(r.left);
        r.right = std::trunc(r.right);
        r.top = std::trunc(r.top);
        r.bottom = std::trunc(r.bottom);
    }
    const SpriteTransform placement(r);
    const RECT* normalSource = d.m_useNormalSource ? &d.m_normalSource : nullptr;
    auto texture = [&](Texture2D* t, const RECT* source, const SpriteDrawMode (&mode)[2], double weight) {
        if (t)
            sprite->DrawTiled(t, source, &placement, mode[0], mode[1], white(weight));
    };
    // Drawing starts with the foreground slot and ends with the background slot; in each slot an
    // animation takes the place of the texture.
    if (d.m_aniForeground)
        d.m_aniForeground->drawTiled(*sprite, placement, d.m_backDrawType[0], d.m_backDrawType[1], white(a));
    else
        texture(d.m_texForeground, d.m_useForeSource ? &d.m_foreSource : nullptr, d.m_foreDrawType, a);
    if (d.m_aniNormal) {
        // One animation replaces all four state pictures. It needs no fade weight, because
        // setChecked shows the state through its playing direction.
        if (a != 0.0)
            d.m_aniNormal->drawTiled(*sprite, placement, d.m_drawType[0], d.m_drawType[1], white(a));
    } else {
        texture(d.m_texPress, normalSource, d.m_drawType, c);
        texture(d.m_texNormal, normalSource, d.m_drawType, w);
        // Hover marks follow the same fade: at h = 0.5, weights of 0.25 and 0.75 give marks of
        // 0.125 and 0.375.
        texture(d.m_texPressMark, normalSource, d.m_drawType, h * c);
        texture(d.m_texMark, normalSource, d.m_drawType, h * w);
    }
    if (d.m_aniBackground)
        d.m_aniBackground->drawTiled(*sprite, placement, d.m_backDrawType[0], d.m_backDrawType[1], white(a));
    else
        texture(d.m_texBackground, d.m_useBackSource ? &d.m_backSource : nullptr, d.m_backDrawType, a);
}

bool GUICheckboxButton::addChild(GUIWindow*, const bool&, const bool&) {
    return false;
}

bool GUICheckboxButton::removeChild(GUIWindow*) {
    return false;
}

void GUICheckboxButton::reapplyTemplates() {
    GUIWindow::reapplyTemplates();
    // Joining can be repeated freely: names not found are passed over, and members already in the
    // list are not added again.
    for (const std::wstring& name : m_groupNames)
        joinGroupMember(name);
    // Disconnecting first drops this button's earlier enter and leave slots, so repeated calls do
    // not pile up connections.
    sigMouseEnter.disconnect(this);
    sigMouseLeave.disconnect(this);
    sigMouseEnter.connect(this, &GUICheckboxButton::onMouseEnterIgnored);
    sigMouseLeave.connect(this, &GUICheckboxButton::onMouseLeaveKeepAnimation);
}

void GUICheckboxButton::addGroupName(const std::wstring& name) {
    // The name is kept even if no such window is found now, so that a later reapplyTemplates can
    // try again.
    m_groupNames.push_back(name);
    joinGroupMember(name);
}

// The link goes one way: this button will uncheck the named one, but the reverse needs the other
// button to name this one.
void GUICheckboxButton::joinGroupMember(const std::wstring& name) {
    GUISystem* system = GUISystem::getInstance();
    auto* member = system ? dynamic_cast<GUICheckboxButton*>(system->findWindow(name)) : nullptr;
    // A button that names itself would uncheck itself on every check.
    if (!member || member == this)
        return;
    if (std::find(m_groupMembers.begin(), m_groupMembers.end(), member) != m_groupMembers.end())
        return;
    // Connected before the pointer is stored, so that the member's end removes it from the list.
    member->sigDestroyed.connect(this, &GUICheckboxButton::onMemberDestroyed);
    m_groupMembers.push_back(member);
}

void GUICheckboxButton::onMemberDestroyed(NamedObject* member) {
    for (size_t i = m_groupMembers.size(); i-- > 0;)
        if (static_cast<NamedObject*>(m_groupMembers[i]) == member) {
            // Erasing ends the loop, as a member is listed at most once.
            m_groupMembers.erase(m_groupMembers.begin() + std::ptrdiff_t(i));
            break;
        }
}

void GUICheckboxButton::onMouseEnterIgnored(GUIWindow&) {}

// A checked button plays its animation forwards again when the mouse leaves, so it stays at its
// checked look; an unchecked one is left alone.
void GUICheckboxButton::onMouseLeaveKeepAnimation(GUIWindow&) {
    Texture2DAnimation* ani = m_drawOptions.m_aniNormal;
    if (m_checked && ani && m_drawOptions.m_playAniOnFocus) {
        ani->setSpeed(std::fabs(ani->getSpeed()));
        ani->play();
    }
}

void GUICheckboxButton::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    GUIWindow::copyFromTemplate(templ, mask);
    auto* t = dynamic_cast<GUICheckboxButton*>(templ);
    if (!t || t == this)
        return;
    const uint32_t m = t->getTemplateForMask() & mask;
    if (m & TEMPLATE_TIMES) {
        m_enableTime = t->m_enableTime;
        m_enableTimer = t->m_enableTimer;
    }
    if (m & TEMPLATE_OPTIONS) {
        // The state is written directly rather than through setChecked, so applying a template
        // emits no signal and unchecks no group member.
        m_checked = t->m_checked;
        m_oneWayClick = t->m_oneWayClick;
        m_drawEnabledFull = t->m_drawEnabledFull;
    }
}

// ---------------------------------------------------------------------------
// GUICheckbox

GUICheckbox::GUICheckbox(XMLNode& node) : GUIWindow(node) {
    m_label = new GUILabel(getName() + L"_LABEL");
    m_box = new GUICheckboxButton(getName() + L"_BUTTON");
    m_label->shareTooltipParams(*this);
    m_box->shareTooltipParams(*this);
    applyTemplate(m_preTemplate);
    m_box->getDrawOptions() = m_drawOptions;
    m_box->getDrawOptions().releaseResources();
    m_label->getDrawOptions() = m_drawOptions;
    m_label->getDrawOptions().releaseResources();
    // Box and caption fade with the check box through the tree (see GUIButton).
    m_box->getDrawOptions().m_alpha = 1.0;
    m_label->getDrawOptions().m_alpha = 1.0;
    // The caption is not hit by the mouse, so it does not take presses meant for the check box.
    m_label->getOptions().m_inputIgnore = 1;
    m_box->getOptions().m_moveParent = true;
    if (XMLNode* params = node.findChild(L"CHECKBOX_PARAMS")) {
        int loc = BOX_LEFT;
        std::wstring word;
        if (guidata::readText(*params, L"CHECKBOX_LOC", word))
            loc = word == L"RIGHT" ? BOX_RIGHT : word == L"TOP" ? BOX_TOP : word == L"BOTTOM" ? BOX_BOTTOM : BOX_LEFT;
        // s is the share of the check box given to the box along the axis where the two parts sit
        // side by side, o an addition to it in pixels.
        float s = 0.25f;
        float o = 0.0f;
        guidata::readFloat(*params, L"CHECKBOX_SIZE", s);
        guidata::readBool(*params, L"SEND_TO_BOX", m_sendToBox);
        const bool sideways = loc == BOX_LEFT || loc == BOX_RIGHT;
        if (XMLNode* box = params->findChild(L"CHECKBOX_BUTTON_PARAMS")) {
            bool checked = false;
            // The box has no group members yet, so setting the state here does not uncheck other
            // buttons.
            if (guidata::readBool(*box, L"ENABLED", checked))
                m_box->setChecked(checked);
            guidata::readDouble(*box, L"ENABLE_TIMER", m_box->m_enableTimer);
            guidata::readInt(*box, L"ONE_WAY_CLICK", m_box->m_oneWayClick);
            if (const XMLNode* size = box->findChild(L"CHECKBOX_SIZE")) {
                // One number, or two meaning the first divided by the second.
                auto ratio = [](const XMLAttribute* a, float& out) {
                    if (!a)
                        return;
                    const std::vector<std::wstring> w = guidata::words(a->getValue());
                    if (w.empty())
                        return;
                    // "1 4" gives 0.25. A second number of 0 is ignored, which leaves the first
                    // one as it is and avoids a division by zero.
                    out = guidata::wordToFloat(w[0]);
                    if (w.size() > 1 && guidata::wordToFloat(w[1]) != 0.0f)
                        out /= guidata::wordToFloat(w[1]);
                };
                ratio(size->findAttribute(L"OFF"), o);
                ratio(size->findAttribute(L"REL"), s);
            }
            if (const XMLNode* names = box->findChild(L"GROUP_NAMES"))
                for (const XMLProperty* item : names->getProperties())
                    m_box->addGroupName(item->getValue());
            if (const XMLNode* n = box->findChild(L"MIN_SIZE"))
                m_box->getMinSize().load(*n);
            if (const XMLNode* n = box->findChild(L"MAX_SIZE"))
                m_box->getMaxSize().load(*n);
            GUIRect& r = m_box->getGUIRect();
            // With s = 0.25 and BOX_RIGHT the box starts at 0.75 and is 0.25 wide and full height;
            // with BOX_TOP it starts at 0 and is full width and 0.25 high.
            r.m_pos.m_rel = D3DXVECTOR2(loc == BOX_RIGHT ? 1.0f - s : 0.0f, loc == BOX_BOTTOM ? 1.0f - s : 0.0f);
            r.m_pos.m_off = D3DXVECTOR2(loc == BOX_RIGHT ? -o : 0.0f, loc == BOX_BOTTOM ? -o : 0.0f);
            r.m_size.m_rel = D3DXVECTOR2(sideways ? s : 1.0f, sideways ? 1.0f : s);
            r.m_size.m_off = D3DXVECTOR2(sideways ? o : 0.0f, sideways ? 0.0f : o);
            if (XMLNode* t = box->findChild(L"TEXTURES_2D"))
                m_box->getDrawOptions().loadTextures(*t);
        }
        if (XMLNode* label = params->findChild(L"LABEL_PARAMS")) {
            m_label->readLabelParams(*label);
            GUIRect& r = m_label->getGUIRect();
            // The label takes what the box leaves: with s = 0.25 and BOX_LEFT it starts at 0.25
            // and is 0.75 wide. The pixel part o is added to its start and taken from its size in
            // the same way.
            r.m_pos.m_rel = D3DXVECTOR2(loc == BOX_LEFT ? s : 0.0f, loc == BOX_TOP ? s : 0.0f);
            r.m_pos.m_off = D3DXVECTOR2(loc == BOX_LEFT ? o : 0.0f, loc == BOX_TOP ? o : 0.0f);
            r.m_size.m_rel = D3DXVECTOR2(sideways ? 1.0f - s : 1.0f, sideways ? 1.0f : 1.0f - s);
            r.m_size.m_off = D3DXVECTOR2(sideways ? -o : 0.0f, sideways ? 0.0f : -o);
            if (XMLNode* t = label->findChild(L"TEXTURES_2D"))
                m_label->getDrawOptions().loadTextures(*t);
        }
    }
    // Both parts store their default goals only now, after their rectangles and textures have been
    // read.
    m_label->storeStateAsDefaultGoal();
    m_box->storeStateAsDefaultGoal();
    GUIWindow::addChild(m_label, true, true);
    GUIWindow::addChild(m_box, true, true);
    setUserId(m_userId);
}

GUICheckbox::GUICheckbox(const GUICheckbox& o) : GUIWindow(o), m_sendToBox(o.m_sendToBox) {
    m_label = static_cast<GUILabel*>(o.m_label->clone());
    m_box = static_cast<GUICheckboxButton*>(o.m_box->clone());
    // Attached in the same order as in the other constructor, label first and box second.
    GUIWindow::addChild(m_label, true, true);
    GUIWindow::addChild(m_box, true, true);
    setUserId(m_userId);
}

GUIWindow* GUICheckbox::clone() {
    return new GUICheckbox(*this);
}

void GUICheckbox::setUserId(const std::wstring& id) {
    GUIWindow::setUserId(id);
    if (m_label)
        m_label->setUserId(id);
    if (m_box)
        m_box->setUserId(id);
}

void GUICheckbox::onLeftDown(MouseState& mouse) {
    // With m_sendToBox a press on the check box itself counts as one on the box, whose ignore bits
    // and one-way setting then decide the outcome.
    if (m_box && m_sendToBox)
        m_box->onLeftDown(mouse);
    else
        GUIWindow::onLeftDown(mouse);
}

bool GUICheckbox::addChild(GUIWindow*, const bool&, const bool&) {
    return false;
}

bool GUICheckbox::removeChild(GUIWindow*) {
    return false;
}

void GUICheckbox::removeAllChildren() {
    // Both parts are kept, since m_label and m_box go on pointing to them. The cast relies on the
    // owner being a GUICheckbox.
    dropChildren([](const GUIWindow* owner, const GUIWindow* child) {
        const auto* box = static_cast<const GUICheckbox*>(owner);
        return child == static_cast<const GUIWindow*>(box->getLabel()) ||
               child == static_cast<const GUIWindow*>(box->getButton());
    });
}

void GUICheckbox::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    GUIWindow::copyFromTemplate(templ, mask);
    auto* t = dynamic_cast<GUICheckbox*>(templ);
    if (!t || t == this || !m_label || !t->m_label)
        return;
    const uint32_t m = t->getTemplateForMask() & mask;
    // As with GUIButton, position and size of both parts follow the template whatever the mask
    // says, so their arrangement stays matched.
    m_label->copyFromTemplate(t->m_label, m | TEMPLATE_POSITION | TEMPLATE_SIZE);
    m_box->copyFromTemplate(t->m_box, m | TEMPLATE_POSITION | TEMPLATE_SIZE);
    if (m & TEMPLATE_OPTIONS)
        m_sendToBox = t->m_sendToBox;
}

} // namespace Ostrel
