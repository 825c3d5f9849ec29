/*
 * Shows and hides a tooltip by comparing the tipped window's hover time with a threshold.
 * setTippedWindow picks the parameter and its text, arm sets the threshold, onPointerMoved can
 * push it back, and update compares once per frame and starts the blend in or out. Changes of
 * place and size go through placeAndSize, which also carries the rectangle into the running blend.
 * The tipped window, the active parameter and the label are each held by a reference that the
 * destructor gives back.
 */
#include "gui/controls/GUITooltip.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "engine/ScreenChanges.h"
#include "engine/input/InputState.h"
#include "gui/GUIData.h"
#include "gui/GUITooltipParam.h"
#include "gui/controls/GUILabel.h"

#include <cmath>
#include <optional>

namespace Ostrel {

namespace {

// Taking the pointer by reference lets the slot itself become null, so a second call on it does
// nothing.
template <class T>
void releaseTooltipSlot(T*& p) {
    if (p)
        p->release();
    p = nullptr;
}

} // namespace

GUITooltip::GUITooltip(XMLNode& node) : GUIWindow(node) {
    // Defaults, in place before TOOLTIP_PARAMS is read, so they stand where POS_OFFSET or
    // SIZE_OFFSET is absent.
    m_posOffset.m_off = D3DXVECTOR2(50.0f, 50.0f);
    m_sizeOffset.m_off = D3DXVECTOR2(20.0f, 20.0f);
    applyTemplate(m_preTemplate);
    if (XMLNode* params = node.findChild(L"TOOLTIP_PARAMS")) {
        if (guidata::readDouble(*params, L"TIMER", m_delay))
            m_showTime = m_delay;
        guidata::readBool(*params, L"USE_DEFAULT_TIP", m_useDefaultTip);
        guidata::readInt(*params, L"TOOLTIP_ID", m_tooltipId);
        guidata::readBool(*params, L"ONLY_STATIC", m_onlyStatic);
        guidata::readFloat(*params, L"ONLY_STATIC_MAX_DIST", m_onlyStaticMaxDist);
        std::wstring name;
        if (guidata::readText(*params, L"LABEL", name)) {
            // The cast gives null for a window that is no label; setTippedWindow then picks no
            // parameter and no tip appears.
            m_label = dynamic_cast<GUILabel*>(findChild(name));
            if (m_label)
                m_label->addRef();
        }
        if (m_label) {
            if (const XMLNode* margins = params->findChild(L"RAND_SIZE")) {
                GUIRect& r = m_label->getGUIRect();
                auto pair = [](const XMLAttribute& a) {
                    const std::vector<std::wstring> w = guidata::words(a.getValue());
                    const float x = w.empty() ? 0.0f : guidata::wordToFloat(w[0]);
                    return D3DXVECTOR2(x, w.size() > 1 ? guidata::wordToFloat(w[1]) : x);
                };
                if (const XMLAttribute* rel = margins->findAttribute(L"REL")) {
                    const D3DXVECTOR2 v = pair(*rel);
                    r.m_pos.m_rel = v;
                    // The margin counts on both sides: 0.1 puts the label at 0.1 and leaves 1 - 2
                    // * 0.1 = 0.8 of the size.
                    r.m_size.m_rel = D3DXVECTOR2(1.0f - 2.0f * v.x, 1.0f - 2.0f * v.y);
                }
                if (const XMLAttribute* off = margins->findAttribute(L"OFF")) {
                    const D3DXVECTOR2 v = pair(*off);
                    r.m_pos.m_off = v;
                    r.m_size.m_off = D3DXVECTOR2(-2.0f * v.x, -2.0f * v.y);
                }
            }
            if (XMLNode* l = params->findChild(L"LABEL_PARAMS"))
                m_label->readLabelParams(*l);
            // Comes after the margins and LABEL_PARAMS, so the stored goal contains them.
            m_label->storeStateAsDefaultGoal();
        }
        if (const XMLNode* n = params->findChild(L"POS_OFFSET"))
            m_posOffset.load(*n);
        if (const XMLNode* n = params->findChild(L"SIZE_OFFSET"))
            m_sizeOffset.load(*n);
        if (const XMLNode* n = params->findChild(L"DEFAULT_SIZE"))
            m_defaultSize.load(*n);
    }
    GUIWindow::setUserId(m_userId);
}

// The threshold starts from the plain delay, because the original's m_showTime may be counted from
// its own tipped window's hover time. The copy has no tipped window and starts hidden.
GUITooltip::GUITooltip(const GUITooltip& o)
    : GUIWindow(o), m_tooltipId(o.m_tooltipId), m_showTime(o.m_delay), m_delay(o.m_delay),
      m_posOffset(o.m_posOffset), m_sizeOffset(o.m_sizeOffset), m_defaultSize(o.m_defaultSize),
      m_useDefaultTip(o.m_useDefaultTip), m_onlyStaticMaxDist(o.m_onlyStaticMaxDist), m_onlyStatic(o.m_onlyStatic) {
    // Without its label a copy would never show a text.
    for (GUIWindow* child : o.m_children) {
        GUIWindow* copy = child->clone();
        if (!copy)
            continue;
        // A clone that could not be added has no parent to release it.
        if (!GUIWindow::addChild(copy, true, true))
            copy->release();
    }
    if (o.m_label) {
        m_label = dynamic_cast<GUILabel*>(findChild(o.m_label->getName()));
        if (m_label == static_cast<GUIWindow*>(this))
            m_label = nullptr;
        if (m_label)
            m_label->addRef();
    }
    GUIWindow::setUserId(m_userId);
}

GUITooltip::~GUITooltip() {
    releaseTooltipSlot(m_tippedWindow);
    releaseTooltipSlot(m_activeParam);
    releaseTooltipSlot(m_label);
}

GUIWindow* GUITooltip::clone() {
    return new GUITooltip(*this);
}

// ---------------------------------------------------------------------------
// The tipped window and the pointer

void GUITooltip::arm() {
    // m_showTime lies on the tipped window's hover clock: with a hover time of 2.0 and a delay of
    // 1.0 it becomes 3.0, and update shows the tip once the hover time is above that.
    const double own = m_activeParam && m_activeParam->hasOwnTimer() ? m_activeParam->getTimer() : m_delay;
    m_showTime = own + (m_tippedWindow ? m_tippedWindow->getInputTimes().m_hoverTime : 0.0);
}

void GUITooltip::setTippedWindow(GUIWindow* window) {
    GUITooltipParam* previous = m_activeParam;
    m_activeParam = nullptr;
    // Referenced before the old window is released: both may be the same one, which could
    // otherwise be destroyed in between.
    if (window)
        window->addRef();
    releaseTooltipSlot(m_tippedWindow);
    m_tippedWindow = window;
    if (!m_tippedWindow || !m_label) {
        releaseTooltipSlot(previous);
        return;
    }
    GUITooltipParam* param = m_tippedWindow->findTooltipParamById(uint32_t(m_tooltipId));
    // The parameter with the tooltip's own id goes first; the window's first one stands in only
    // with USE_DEFAULT_TIP.
    if (!param && m_useDefaultTip)
        param = m_tippedWindow->getFirstTooltipParam();
    if (param && !param->isEnabled()) {
        param = nullptr;
        blendToAnimationGoal(L"AUS", 1.0, false);
    }
    if (param)
        param->addRef();
    m_activeParam = param;
    // Another parameter with the same tip leaves text, threshold and m_shown alone, so passing
    // between windows that share a tip does not restart it here.
    if (param != previous && !(param && previous && param->isSameTip(*previous))) {
        // arm reads m_activeParam and m_tippedWindow, so both must be set by now.
        arm();
        m_restPos = m_pointer;
        if (param) {
            std::wstring text;
            param->getText(text);
            m_label->setText(text);
            m_shown = false;
            setAnimationGoal(L"AUS");
        } else {
            blendToAnimationGoal(L"AUS", 1.0, false);
        }
        placeAndSize(true, true);
    }
    releaseTooltipSlot(previous);
}

void GUITooltip::onPointerMoved(MouseState& mouse) {
    // A tooltip blended out follows the pointer unseen: its new place shows
    // nothing until it blends in, which is a change of its own.
    std::optional<ScreenChangesHeld> unseen;
    if (!isShownOnScreen() || getEffectiveAlpha() <= 0.0)
        unseen.emplace();
    m_pointer = D3DXVECTOR2(mouse.m_pixelX, mouse.m_pixelY);
    const FRECT screen = guiScreenRect();
    const float w = screen.right - screen.left;
    const float h = screen.bottom - screen.top;
    m_pointerRel = D3DXVECTOR2(w > 0.0f ? m_pointer.x / w : 0.0f, h > 0.0f ? m_pointer.y / h : 0.0f);
    if (m_onlyStatic) {
        const D3DXVECTOR2 d = m_pointer - m_restPos;
        // Measured from the last resting place, so small moves add up: at the default limit of 5,
        // a way of (3, 4) has length 5 and already hides the tip and restarts the delay.
        if (std::sqrt(d.x * d.x + d.y * d.y) >= m_onlyStaticMaxDist) {
            m_shown = false;
            if (m_activeParam)
                arm();
            blendToAnimationGoal(L"AUS", 1.0, false);
            placeAndSize(true, true);
            m_restPos = m_pointer;
            return;
        }
    } else if (!m_shown && m_activeParam) {
        // Without ONLY_STATIC each move restarts the delay until the tip is shown; from then on it
        // just follows the pointer.
        arm();
    }
    placeAndSize(true, false);
}

// ---------------------------------------------------------------------------
// The frame

void GUITooltip::update(const double& dt) {
    GUIWindow::update(dt);
    // The tooltip holds itself until the closing release, so it outlives whatever the calls in
    // between let go.
    addRef();
    if (m_tippedWindow) {
        if (m_tippedWindow->getInputTimes().m_hoverTime <= m_showTime || !m_activeParam) {
            if (m_shown) {
                m_shown = false;
                blendToAnimationGoal(L"AUS", 1.0, false);
                // Neither place nor size is worked out anew; this only carries the present
                // rectangle into the blend just started.
                placeAndSize(false, false);
            }
        } else if (!m_shown) {
            m_restPos = m_pointer;
            m_shown = true;
            blendToAnimationGoal(L"AN", 1.0, false);
            placeAndSize(false, false);
        }
        if (m_activeParam && m_label) {
            const std::wstring old = m_label->getText();
            std::wstring text;
            m_activeParam->getText(text);
            m_label->setText(text);
            // A text that changed (one the game writes as the pointer enters)
            // sizes the tip anew, and a larger one is kept on the screen.
            if (text != old)
                placeAndSize(true, true);
        }
    } else if (m_shown) {
        m_shown = false;
        blendToAnimationGoal(L"AUS", 1.0, false);
        placeAndSize(false, false);
    }
    release();
}

void GUITooltip::placeAndSize(bool position, bool size) {
    if (position) {
        GUIRectParams at;
        at.m_rel = m_pointerRel;
        m_guiRect.m_pos = at + m_posOffset;
    }
    if (size && m_label) {
        GUIRect& labelRect = m_label->getGUIRect();
        // The label lends its size to the measuring and gets it back; the updateLayout at the end
        // lays it out at its real size again.
        const GUIRectParams saved = labelRect.m_size;
        // Measured at the measuring size, not cut to the tooltip's present one.
        const GUIRectParams savedMax = m_label->getMaxSize();
        m_label->getMaxSize().m_rel = D3DXVECTOR2(-1.0f, -1.0f);
        labelRect.m_size = m_defaultSize;
        m_label->updateLayout();
        RECT text;
        m_label->calcTextRect(text);
        labelRect.m_size = saved;
        m_label->getMaxSize() = savedMax;
        const LONG w = text.right - text.left;
        const LONG h = text.bottom - text.top;
        if (w <= 0 || h <= 0) {
            m_guiRect.m_size = GUIRectParams();
        } else {
            GUIRectParams measured;
            measured.m_off = D3DXVECTOR2(float(w), float(h));
            // A text of 120 by 16 with the default offset of 20 gives 140 by 36.
            m_guiRect.m_size = measured + m_sizeOffset;
        }
    }
    // Needs the new size, so it follows the measuring, and it corrects the position before the
    // blend takes it over.
    if (position)
        keepInside();
    writeRecordsIntoBlend();
    if (position || size)
        updateLayout();
}

// The far edge is corrected first and the near edge last, so a tip too large for the bounds keeps
// its left and top visible. In bounds 0 to 800, a tip from 750 to 900 moves by -100; one from 100
// to 1000 ends at 0 to 900. placeAndSize sets the position anew before each call, so shifts do not
// pile up.
void GUITooltip::keepInside() {
    updateLayout();
    const FRECT bounds = m_parent ? m_parent->getRect() : guiScreenRect();
    float dx = 0.0f, dy = 0.0f;
    if (m_rect.right > bounds.right)
        dx = bounds.right - m_rect.right;
    if (m_rect.left + dx < bounds.left)
        dx = bounds.left - m_rect.left;
    if (m_rect.bottom > bounds.bottom)
        dy = bounds.bottom - m_rect.bottom;
    if (m_rect.top + dy < bounds.top)
        dy = bounds.top - m_rect.top;
    m_guiRect.m_pos.m_off += D3DXVECTOR2(dx, dy);
}

// Only the rectangle of the last goal is replaced; its other values stay, so a blend in or out
// goes on towards the tooltip's present place and size.
void GUITooltip::writeRecordsIntoBlend() {
    GUIAnimationsGoal goal = getLastGoal();
    goal.m_rect.m_pos = m_guiRect.m_pos;
    goal.m_rect.m_size = m_guiRect.m_size;
    retargetBlend(goal);
    storeStateAsCurrentGoal();
}

} // namespace Ostrel
