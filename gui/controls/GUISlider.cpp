/*
 * Keeps a number within a range and shows it as the place of a thumb on a track, with an optional
 * label and two optional step buttons. Button clicks and thumb moves are both turned into a new
 * value and handed to setValue, which limits and rounds it, signals a change and puts the thumb
 * where the value belongs. A new layout of the track places the thumb again from the stored value.
 * Both constructors need the parts in existence before they connect signals, attach the parts and
 * set the value, in that order. Copying a template can add missing parts and attach everything
 * anew.
 */
#include "gui/controls/GUISlider.h"

#include "core/data/XMLNode.h"
#include "gui/GUIData.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

// The slider holds one reference of its own to each part (the parts are
// attached and detached as the flags say, and none is lost or leaked that way);
// the child lists hold theirs.

GUISlider::GUISlider(XMLNode& node) : GUIWindow(node) {
    if (XMLNode* params = node.findChild(L"SLIDER_PARAMS")) {
        guidata::readBool(*params, L"SHOW_BUTTONS", m_showButtons);
        guidata::readBool(*params, L"ALTERNATE_MODE", m_alternateMode);
        guidata::readBool(*params, L"HORIZONTAL", m_horizontal);
        guidata::readBool(*params, L"SHOW_LABEL", m_showLabel);
        guidata::readBool(*params, L"SHOW_LABEL_ON_SLIDER_INNEN", m_showLabelOnThumb);
        guidata::readFloat(*params, L"GRANULARITAET", m_granularity);
        bool loaded = false;
        // The stored flag is the inverse of the attribute: using the loaded position means the
        // label is not placed by the code further down.
        if (guidata::readBool(*params, L"USE_LOADED_SLIDER_POS", loaded))
            m_placeLabel = !loaded;
        // One word sets minimum, maximum and value alike; a second word then replaces the maximum.
        // "0 100" gives the range 0 to 100 with the value 0, which VALUE can still override
        // because it is read afterwards.
        if (const XMLAttribute* a = params->findAttribute(L"VALUE_RANGE")) {
            const std::vector<std::wstring> w = guidata::words(a->getValue());
            if (!w.empty())
                m_min = m_max = m_value = guidata::wordToFloat(w[0]);
            if (w.size() > 1)
                m_max = guidata::wordToFloat(w[1]);
        }
        guidata::readFloat(*params, L"VALUE", m_value);
        guidata::readFloat(*params, L"VALUE_CHANGE", m_valueChange);
        if (XMLNode* n = params->findChild(L"BUTTON_LEFT"))
            m_buttonLeft = new GUIButton(*n);
        if (XMLNode* n = params->findChild(L"BUTTON_RIGHT"))
            m_buttonRight = new GUIButton(*n);
        if (XMLNode* n = params->findChild(L"LABEL"))
            m_label = new GUILabel(*n);
        if (XMLNode* n = params->findChild(L"SLIDER_INNEN"))
            m_thumb = new GUIWindow(*n);
        if (XMLNode* n = params->findChild(L"SLIDER_AUSSEN"))
            m_track = new GUIWindow(*n);
    }
    for (GUIButton* b : {m_buttonLeft, m_buttonRight})
        if (b)
            b->getOptions().m_usableForLayoutManager = true;
    // Thumb and track are created when the node has none, because connectParts, assemble and the
    // copy constructor use both without a null check. Buttons and label may stay null.
    if (!m_thumb)
        m_thumb = new GUIWindow(getName() + L"_INNEN");
    if (!m_track)
        m_track = new GUIWindow(getName() + L"_AUSSEN");
    m_track->getOptions().m_usableForLayoutManager = true;
    applyTemplate(m_preTemplate);
    // Taken after the template has been applied and before the first placeThumb, which overwrites
    // the thumb's position along the slider's axis.
    m_loadedThumbPos = m_thumb->getGUIRect().m_pos;
    if (m_showLabel && !m_label)
        m_label = new GUILabel(getName() + L"_LABEL");
    if (m_label && m_showLabel) {
        // Without a loaded position the label is stretched over its whole parent, be that the
        // thumb or the track.
        if (m_placeLabel) {
            m_label->getGUIRect().m_pos = GUIRectParams();
            m_label->getGUIRect().m_size = GUIRectParams();
            m_label->getGUIRect().m_size.m_rel = D3DXVECTOR2(1.0f, 1.0f);
        }
        WindowOptions& o = m_label->getOptions();
        o.m_bringParentToFront = true;
        o.m_activateParent = true;
        o.m_enabled = false;
        o.m_inputIgnore = 1;
    }
    WindowOptions& thumb = m_thumb->getOptions();
    thumb.m_mouseMove = true;
    thumb.m_canBringToFront = false;
    connectParts();
    assemble();
    for (GUIWindow* part : {m_thumb, m_track, static_cast<GUIWindow*>(m_buttonLeft),
                            static_cast<GUIWindow*>(m_buttonRight), static_cast<GUIWindow*>(m_label)})
        if (part)
            part->shareTooltipParams(*this);
    // Passes the loaded value through the limits and rounding, and places the thumb even if the
    // value stays the same.
    setValue(m_value);
}

// The copy gets parts of its own, and their signals are connected to the copy rather than to the
// source slider.
GUISlider::GUISlider(const GUISlider& o)
    : GUIWindow(o), m_showButtons(o.m_showButtons), m_showLabel(o.m_showLabel),
      m_showLabelOnThumb(o.m_showLabelOnThumb), m_min(o.m_min), m_max(o.m_max), m_value(o.m_value),
      m_valueChange(o.m_valueChange), m_alternateMode(o.m_alternateMode), m_loadedThumbPos(o.m_loadedThumbPos),
      m_horizontal(o.m_horizontal), m_granularity(o.m_granularity), m_placeLabel(o.m_placeLabel) {
    if (o.m_buttonLeft)
        m_buttonLeft = new GUIButton(*o.m_buttonLeft);
    if (o.m_buttonRight)
        m_buttonRight = new GUIButton(*o.m_buttonRight);
    if (o.m_label)
        m_label = new GUILabel(*o.m_label);
    m_thumb = o.m_thumb->clone();
    m_track = o.m_track->clone();
    connectParts();
    assemble();
    setValue(m_value);
}

GUISlider::~GUISlider() {
    // The base version is named because the slider's own removeAllChildren does nothing.
    GUIWindow::removeAllChildren();
    for (GUIWindow* part : {static_cast<GUIWindow*>(m_label), m_thumb, m_track,
                            static_cast<GUIWindow*>(m_buttonLeft), static_cast<GUIWindow*>(m_buttonRight)})
        if (part) {
            // The thumb sits in the track and the label in either of them, so each part is
            // detached from its actual parent before the slider gives up its reference.
            if (GUIWindow* parent = part->getParent())
                parent->removeChild(part);
            part->release();
        }
}

GUIWindow* GUISlider::clone() {
    return new GUISlider(*this);
}

// Needs thumb and track to be set; the buttons are optional.
void GUISlider::connectParts() {
    for (GUIButton* b : {m_buttonLeft, m_buttonRight})
        if (b)
            b->sigClicked.connect(this, &GUISlider::onButtonClicked);
    m_thumb->sigMoved.connect(this, &GUISlider::onThumbMoved);
    m_track->sigLayoutUpdated.connect(this, &GUISlider::onTrackLayoutUpdated);
}

// Rebuilds the child tree from the current flags, so it can run again after they change. It calls
// GUIWindow::addChild by name, since the slider's own addChild refuses every window.
void GUISlider::assemble() {
    GUIWindow::dropChildren(nullptr);
    if (m_thumb->getParent() != m_track)
        m_track->addChild(m_thumb, false, true);
    if (m_label) {
        // The label is detached first because its parent may change between thumb and track. With
        // m_showLabel off it stays detached but is still owned.
        if (GUIWindow* parent = m_label->getParent())
            parent->removeChild(m_label);
        if (m_showLabel)
            (m_showLabelOnThumb ? m_thumb : m_track)->addChild(m_label, false, true);
    }
    // First index is the direction, second the side: a horizontal slider docks its buttons LEFT
    // and RIGHT, a vertical one TOP and BOTTOM.
    const wchar_t* dock[2][2] = {{L"TOP", L"BOTTOM"}, {L"LEFT", L"RIGHT"}};
    if (m_showButtons) {
        int side = 0;
        for (GUIButton* b : {m_buttonLeft, m_buttonRight}) {
            if (b) {
                GUIWindow::addChild(b, false, true);
                if (!m_alternateMode) {
                    b->getOptions().setLayoutManager(L"DEFAULT");
                    b->getOptions().m_layoutParam = dock[m_horizontal ? 1 : 0][side];
                }
            }
            // Counted for a missing button too, so a lone second button still docks on its own
            // side.
            ++side;
        }
    }
    GUIRect& track = m_track->getGUIRect();
    // Here the track's x position and width are worked out from the button widths instead of by
    // docking. With two buttons of 20 pixels and no relative width, the track starts at 20 and is
    // as wide as the slider less 40.
    if (m_alternateMode) {
        const GUIRectParams none;
        const GUIRectParams& l = m_buttonLeft ? m_buttonLeft->getGUIRect().m_size : none;
        const GUIRectParams& r = m_buttonRight ? m_buttonRight->getGUIRect().m_size : none;
        track.m_pos.m_off.x = l.m_off.x;
        track.m_pos.m_rel.x = l.m_rel.x;
        track.m_size.m_off.x = -(l.m_off.x + r.m_off.x);
        track.m_size.m_rel.x = 1.0f - (l.m_rel.x + r.m_rel.x);
    } else {
        m_track->getOptions().setLayoutManager(L"DEFAULT");
        m_track->getOptions().m_layoutParam = L"FILL";
        m_track->getOptions().m_canBringToFront = false;
        m_track->getOptions().m_activateParent = true;
        // The docking words act only through the slider's own fill layout.
        if (!m_options.m_layoutManager)
            m_options.setLayoutManager(L"DEFAULT");
    }
    // Added after the buttons, because FILL takes the space that the parts docked earlier leave
    // over.
    GUIWindow::addChild(m_track, false, true);
}

void GUISlider::setUserId(const std::wstring& id) {
    for (GUIWindow* part : {static_cast<GUIWindow*>(m_buttonLeft), static_cast<GUIWindow*>(m_buttonRight),
                            static_cast<GUIWindow*>(m_label), m_track, m_thumb})
        if (part)
            part->setUserId(id);
}

// The set of children is fixed to the slider's own parts, so other windows are refused.
bool GUISlider::addChild(GUIWindow*, const bool&, const bool&) {
    return false;
}

// Deliberately empty, so a general clearing of children leaves the slider's parts attached.
void GUISlider::removeAllChildren() {}

// ---------------------------------------------------------------------------
// The value

float GUISlider::rounded(float value) const {
    // The lower limit is applied last, so m_min wins if the range is reversed.
    float v = std::max(std::min(value, m_max), m_min);
    // Rounds to the nearest step, counted from zero and not from m_min. With a granularity of 5,
    // 13 becomes 15: 13 / 5 + 0.5 is 3.1, cut to 3, times 5. Zero or less turns rounding off.
    if (m_granularity > 0.0f)
        v = std::trunc(v / m_granularity + 0.5f) * m_granularity;
    return v;
}

void GUISlider::setValue(const float& value) {
    const float v = rounded(value);
    const bool changed = v != m_value;
    m_value = v;
    // Listeners hear only of real changes, judged after rounding, and before the thumb is placed.
    if (changed) {
        addRef();
        sigValueChanged.emit(*this, m_value);
        release();
    }
    // Also needed when the value is unchanged: a thumb dragged less than half a step must go back
    // to its value's place.
    placeThumb();
}

void GUISlider::setRange(const float& minimum, const float& maximum) {
    m_min = minimum;
    m_max = maximum;
    // Fits the old value into the new range, so this can emit sigValueChanged: a value of 80
    // becomes 50 when the range turns into 0 to 50.
    setValue(m_value);
}

void GUISlider::placeThumb() {
    if (!m_thumb || !m_track)
        return;
    const int axis = m_horizontal ? 0 : 1;
    const FRECT t = m_track->getRect();
    const FRECT h = m_thumb->getRect();
    const float length = axis ? t.bottom - t.top : t.right - t.left;
    // The distance the thumb can travel. With a track of 200, a thumb of 20 and a value of 25 in 0
    // to 100, it is 180 and the thumb is put at 45 pixels.
    const float free = length - (axis ? h.bottom - h.top : h.right - h.left);
    // An empty range keeps the thumb at the start.
    const float span = m_max - m_min;
    const float fraction = span != 0.0f ? (m_value - m_min) / span : 0.0f;
    GUIRectParams& pos = m_thumb->getGUIRect().m_pos;
    // Restores the loaded position across the slider; only the part along the axis is then
    // replaced, with a pure pixel offset.
    pos = m_loadedThumbPos;
    pos.at(0, axis) = 0.0f;
    pos.at(1, axis) = fraction * free;
    m_thumb->updateLayout();
}

void GUISlider::onButtonClicked(GUIWindow& button) {
    // The left button lowers the value in a vertical slider too, where it is docked at the top.
    // Steps beyond the range are cut off by setValue.
    if (&button == m_buttonLeft)
        setValue(m_value - m_valueChange);
    else if (&button == m_buttonRight)
        setValue(m_value + m_valueChange);
}

void GUISlider::onThumbMoved(GUIWindow& window) {
    if (&window != m_thumb)
        return;
    const int axis = m_horizontal ? 0 : 1;
    const FRECT t = m_track->getRect();
    const FRECT h = m_thumb->getRect();
    const float length = axis ? t.bottom - t.top : t.right - t.left;
    const float free = length - (axis ? h.bottom - h.top : h.right - h.left);
    const float d = axis ? h.top - t.top : h.left - t.left;
    // The reverse of placeThumb: 45 pixels of 180 free in a range of 0 to 100 give 25. A thumb
    // that fills the track leaves nothing to divide by, so the minimum is used.
    setValue(free > 0.0f ? m_min + (m_max - m_min) * d / free : m_min);
}

void GUISlider::onTrackLayoutUpdated(GUIWindow& window) {
    // The thumb's place is stored in pixels, so it must be worked out again when the track's size
    // changes.
    if (&window == m_track)
        placeThumb();
}

void GUISlider::update(const double& dt) {
    GUIWindow::update(dt);
    // Fewer than three children means that the two buttons and the track are not all attached.
    if (!m_showButtons || m_children.size() < 3)
        return;
    // The fill layout docks in child order: left, right, then the track.
    std::vector<GUIWindow*> order;
    for (GUIWindow* w : {static_cast<GUIWindow*>(m_buttonLeft), static_cast<GUIWindow*>(m_buttonRight), m_track})
        if (w && std::find(m_children.begin(), m_children.end(), w) != m_children.end())
            order.push_back(w);
    // Only the front of the child list is compared, so a list already in order costs no new
    // layout.
    if (std::equal(order.begin(), order.end(), m_children.begin()))
        return;
    // The entries are reordered inside the list itself, without removing and adding the parts as
    // children.
    for (GUIWindow* w : order)
        m_children.erase(std::find(m_children.begin(), m_children.end(), w));
    m_children.insert(m_children.begin(), order.begin(), order.end());
    updateLayout();
}

// ---------------------------------------------------------------------------
// Templates

void GUISlider::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    GUIWindow::copyFromTemplate(templ, mask);
    auto* t = dynamic_cast<GUISlider*>(templ);
    // A template that is not a slider contributes only what the base class has copied.
    if (!t || t == this || !m_track || !t->m_track)
        return;
    // Only what both the template offers and the caller asks for is copied.
    const uint32_t m = t->getTemplateForMask() & mask;
    if (t->m_label && !m_label) {
        m_label = new GUILabel(*t->m_label);
        m_label->shareTooltipParams(*this);
    }
    // Copies a button the slider lacks and gives it the layout flag, click handler and tooltip
    // settings; an existing button is left alone.
    auto missingButton = [&](GUIButton*& mine, GUIButton* theirs) {
        if (!theirs || mine)
            return;
        mine = new GUIButton(*theirs);
        mine->getOptions().m_usableForLayoutManager = true;
        mine->sigClicked.connect(this, &GUISlider::onButtonClicked);
        mine->shareTooltipParams(*this);
    };
    missingButton(m_buttonLeft, t->m_buttonLeft);
    missingButton(m_buttonRight, t->m_buttonRight);
    // Parts take position and size from the template even when the mask leaves these out.
    const unsigned sub = m | TEMPLATE_POSITION | TEMPLATE_SIZE;
    if (m_label && t->m_label)
        m_label->copyFromTemplate(t->m_label, sub);
    if (m_buttonLeft && t->m_buttonLeft)
        m_buttonLeft->copyFromTemplate(t->m_buttonLeft, sub);
    if (m_buttonRight && t->m_buttonRight)
        m_buttonRight->copyFromTemplate(t->m_buttonRight, sub);
    m_track->copyFromTemplate(t->m_track, sub);
    m_thumb->copyFromTemplate(t->m_thumb, sub);
    m_loadedThumbPos = t->m_loadedThumbPos;
    // The range and value travel with the text ids bit and are assigned directly, without emitting
    // sigValueChanged.
    if (m & TEMPLATE_TEXTIDS) {
        m_min = t->m_min;
        m_max = t->m_max;
        m_value = t->m_value;
        m_valueChange = t->m_valueChange;
        m_granularity = t->m_granularity;
    }
    if (m & TEMPLATE_OPTIONS) {
        m_horizontal = t->m_horizontal;
        m_showLabel = t->m_showLabel;
        m_showLabelOnThumb = t->m_showLabelOnThumb;
        m_showButtons = t->m_showButtons;
        m_alternateMode = t->m_alternateMode;
        // These flags decide which parts are attached, where, and how they dock, so the tree is
        // rebuilt once all are copied.
        assemble();
    }
}

} // namespace Ostrel
