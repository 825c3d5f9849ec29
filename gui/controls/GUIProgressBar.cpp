/*
 * Turns a changed value into signals, a clamped value and a new layout of the progress window, in
 * that order. The value setters go through valueSteps, which reports getFraction before it clamps
 * and then calls updateProgress. updateProgress places the fill and notes the screen area to
 * redraw, leaving the note out when a cut fill looks the same as the one last noted. cutFill
 * serves both that comparison and drawSelf, so what is compared is also what gets drawn. The fill
 * and the caption are fixed children: the bar adds them through GUIWindow::addChild, because its
 * own addChild refuses.
 */
#include "gui/controls/GUIProgressBar.h"
#include "engine/ScreenChanges.h"

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIData.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindowDrawer.h"
#include "gui/controls/GUILabel.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

namespace {

// The pixels a window and its shown children cover, one beyond each edge
// for filtering.
void addDrawnPlace(const GUIWindow& w, RECT& to) {
    // A hidden window ends the walk here, so its children add nothing even when their own flag
    // says visible.
    if (!w.getOptions().m_visible)
        return;
    const FRECT& r = w.getRect();
    // Rounds outwards and then adds the extra pixel: a left edge at 10.4 becomes 9 and a right
    // edge at 20.2 becomes 22.
    const RECT place{LONG(std::floor(r.left)) - 1, LONG(std::floor(r.top)) - 1, LONG(std::ceil(r.right)) + 1,
                     LONG(std::ceil(r.bottom)) + 1};
    addToScreenArea(to, place);
    for (const GUIWindow* child : w.getChildren())
        addDrawnPlace(*child, to);
}

// An absent TYP or a word not in the table leaves mode as it came in, so the template's or the
// default mode stays.
void readMode(const XMLNode& node, int32_t& mode) {
    std::wstring word;
    if (!guidata::readText(node, L"TYP", word))
        return;
    struct Word {
        const wchar_t* word;
        int32_t code;
    };
    static const Word words[] = {{L"LEFT_RIGHT", PROGRESS_LEFT_RIGHT}, {L"RIGHT_LEFT", PROGRESS_RIGHT_LEFT},
                                 {L"TOP_BOTTOM", PROGRESS_TOP_BOTTOM}, {L"BOTTOM_TOP", PROGRESS_BOTTOM_TOP},
                                 {L"MODULATE", PROGRESS_MODULATE},     {L"ANIMATION", PROGRESS_ANIMATION}};
    for (const Word& w : words)
        if (word == w.word)
            mode = w.code;
}

// Makes the child passive, so that input and movement concern the bar instead. Call it after the
// child's options and layout are set, since it ends by storing the present state as the default
// goal.
void prepareChild(GUIWindow& w) {
    WindowOptions& o = w.getOptions();
    o.m_activateParent = true;
    o.m_inputIgnore = 1;
    o.m_moveParent = true;
    w.storeStateAsDefaultGoal();
}

// Shows an animation at a fraction of its frames, the last frame at most.
void showFraction(Texture2DAnimation* ani, float f) {
    if (!ani)
        return;
    const float count = float(ani->getFrameCount());
    const float last = count > 0.0f ? count - 1.0f : 0.0f;
    // The clamp is needed at the top end: with 8 frames a fraction of 0.5 picks frame 4, but 1.0
    // gives 8, which is one past the end and becomes 7. With no frames both limits are 0.
    ani->setFrame(std::clamp(f * count, 0.0f, last));
}

} // namespace

// The children are made before the template is applied, because copyFromTemplate leaves out the
// bar's own part while m_progress is null. PROGRESSBAR_PARAMS is read after the template, so
// values in the node win over those of the template.
GUIProgressBar::GUIProgressBar(XMLNode& node) : GUIWindow(node) {
    m_label = new GUILabel(getName() + L"_LABEL");
    m_progress = new GUIWindow(getName() + L"_PROGRESS");
    m_label->shareTooltipParams(*this);
    m_progress->shareTooltipParams(*this);
    applyTemplate(m_preTemplate);
    m_label->getDrawOptions() = m_drawOptions;
    m_label->getDrawOptions().releaseResources();
    m_label->getOptions().m_usableForLayoutManager = false;
    m_label->getGUIRect().m_pos = GUIRectParams();
    m_label->getGUIRect().m_size = GUIRectParams();
    // Relative size 1 by 1 at position 0 lets the caption cover the whole bar.
    m_label->getGUIRect().m_size.m_rel = D3DXVECTOR2(1.0f, 1.0f);
    m_progress->getDrawOptions() = m_drawOptions;
    m_progress->getDrawOptions().releaseResources();
    m_progress->getOptions().m_usableForLayoutManager = false;
    m_options.m_drawInClientOnly = true;
    // drawSelf draws the fill and the caption itself, in that order and clipped to the bar.
    m_options.m_drawSubWindows = false;
    if (XMLNode* params = node.findChild(L"PROGRESSBAR_PARAMS")) {
        guidata::readFloat(*params, L"MAX_WERT", m_maxValue);
        guidata::readFloat(*params, L"AKT_WERT", m_value);
        guidata::readBool(*params, L"CUT_TEXTURE", m_cutTexture);
        guidata::readBool(*params, L"ONLY_1_FINISH_MSG", m_onlyOneFinishMsg);
        guidata::readBool(*params, L"DRAW_IN_CLIENT_ONLY", m_options.m_drawInClientOnly);
        guidata::readFloat(*params, L"GRANULARITAET", m_granularity);
        readMode(*params, m_type);
        if (XMLNode* t = params->findChild(L"TEXTURES_2D_PROGRESS"))
            m_progress->getDrawOptions().loadTextures(*t);
        if (XMLNode* l = params->findChild(L"LABEL_PARAMS"))
            m_label->readLabelParams(*l);
    }
    // Set without a signal, so a bar loaded at its maximum counts as finished already. With
    // ONLY_1_FINISH_MSG a later step that stays at the maximum then sends no sigFinished.
    m_finished = m_value >= m_maxValue;
    prepareChild(*m_label);
    GUIWindow::addChild(m_label, true, true);
    prepareChild(*m_progress);
    GUIWindow::addChild(m_progress, true, false);
    // The base constructor has read the id; this call hands it on to the two children, which did
    // not exist then.
    setUserId(m_userId);
    updateProgress();
}

GUIProgressBar::GUIProgressBar(const GUIProgressBar& o)
    : GUIWindow(o), m_maxValue(o.m_maxValue), m_value(o.m_value), m_cutTexture(o.m_cutTexture), m_type(o.m_type),
      m_granularity(o.m_granularity) {
    // The copy gets its own clones of both children, and they must go in through the base class,
    // as GUIProgressBar::addChild returns false for any window.
    m_label = static_cast<GUILabel*>(o.m_label->clone());
    m_progress = o.m_progress->clone();
    GUIWindow::addChild(m_label, true, true);
    GUIWindow::addChild(m_progress, true, false);
    setUserId(m_userId);
    updateProgress();
    m_finished = m_value >= m_maxValue;
}

GUIWindow* GUIProgressBar::clone() {
    return new GUIProgressBar(*this);
}

void GUIProgressBar::setUserId(const std::wstring& id) {
    GUIWindow::setUserId(id);
    if (m_progress)
        m_progress->setUserId(id);
    if (m_label)
        m_label->setUserId(id);
}

// ---------------------------------------------------------------------------
// Values

float GUIProgressBar::getFraction() const {
    // A maximum of 0 or below has no fraction; reporting 0 keeps NaN and
    // infinity out of the signal and the layout.
    if (!(m_maxValue > 0.0f))
        return 0.0f;
    float f = m_value / m_maxValue;
    if (m_granularity > 0.0f) {
        // Rounds to the nearest step: with a granularity of 0.25 a fraction of 0.37 gives
        // trunc(1.48 + 0.5) = 1 step, so 0.25, while 0.40 gives trunc(2.1) = 2 steps, so 0.5.
        const float snapped = std::trunc(f / m_granularity + 0.5f) * m_granularity;
        // A bar at its maximum is full, whatever its steps add up to (seventy
        // steps of 0.0142857 end a little short of one).
        f = f >= 1.0f ? std::max(snapped, 1.0f) : snapped;
    }
    return f;
}

// Common end of the setters. The extra reference keeps the bar alive if a signal handler lets go
// of it. Handlers run before the clamp and see the value as it was set: with a maximum of 100,
// adding 50 to 80 reports 1.3 and sends sigFinished, and only then does the value become 100.
void GUIProgressBar::valueSteps() {
    addRef();
    const float f = getFraction();
    sigValueChanged.emit(*this, f);
    // m_finished still holds the result of the previous step here, which is how a repeated finish
    // is told from a first one. It must not be updated before this test. A bar that falls below
    // its maximum may signal again on its next finish.
    if (m_value >= m_maxValue && !(m_onlyOneFinishMsg && m_finished))
        sigFinished.emit(*this);
    m_value = std::max(std::min(m_value, m_maxValue), 0.0f);
    m_finished = m_value >= m_maxValue;
    updateProgress();
    release();
}

void GUIProgressBar::setValue(float value) {
    m_value = value;
    valueSteps();
}

void GUIProgressBar::addValue(float delta) {
    m_value += delta;
    valueSteps();
}

void GUIProgressBar::setFraction(float fraction) {
    m_value = m_maxValue * fraction;
    valueSteps();
}

// Leaves the value alone and sends no signal, so the fraction can lie above 1 until the next value
// step. updateProgress clamps what it uses for the layout.
void GUIProgressBar::setMaxValue(float maximum) {
    m_maxValue = maximum;
    updateProgress();
}

void GUIProgressBar::updateProgress() {
    // A step redraws only the bar's own place (a timer filling leaves the
    // rest of the screen as it stands); a hidden bar changes nothing. The
    // fill, laid out anew below, stays inside the bar.
    RECT drawn{0, 0, 0, 0};
    if (isShownOnScreen())
        addDrawnPlace(*this, drawn);
    if (!m_progress) {
        noteScreenChangeIn(drawn);
        return;
    }
    {
        // Each step of a slow timer grows the fill by a fraction of a pixel:
        // a cut fill is drawn in whole texels and pixels, so most steps show
        // nothing new. Only a step that shows is noted, once, below.
        const ScreenChangesHeld held;
        // raw may exceed 1, for example 1.6 when the maximum drops to 50 under a value of 80. The
        // edge modes use the clamped f so that the fill stays inside the bar; MODULATE takes raw
        // as alpha, and showFraction does its own clamping.
        const float raw = getFraction();
        const float f = std::clamp(raw, 0.0f, 1.0f);
        GUIRect& r = m_progress->getGUIRect();
        auto place = [&](float px, float py, float sx, float sy) {
            r.m_pos = GUIRectParams();
            r.m_size = GUIRectParams();
            r.m_pos.m_rel = D3DXVECTOR2(px, py);
            r.m_size.m_rel = D3DXVECTOR2(sx, sy);
        };
        switch (m_type) {
        case PROGRESS_LEFT_RIGHT:
            place(0, 0, f, 1);
            break;
        case PROGRESS_RIGHT_LEFT:
            // The fill grows from the right: at 0.25 it starts at 0.75 and is 0.25 wide, so its
            // right edge stays at 1.
            place(1 - f, 0, f, 1);
            break;
        case PROGRESS_TOP_BOTTOM:
            place(0, 0, 1, f);
            break;
        case PROGRESS_BOTTOM_TOP:
            place(0, 1 - f, 1, f);
            break;
        case PROGRESS_MODULATE:
            place(0, 0, 1, 1);
            m_progress->getDrawOptions().m_alpha = raw;
            break;
        case PROGRESS_ANIMATION:
            showFraction(m_drawOptions.m_aniNormal, raw);
            showFraction(m_drawOptions.m_aniMark, raw);
            break;
        default:
            break;
        }
        // Must come before cutFill below, which reads the laid out rectangle of the progress
        // window.
        m_progress->updateLayout();
    }
    const bool cut = m_cutTexture && m_type >= PROGRESS_LEFT_RIGHT && m_type <= PROGRESS_BOTTOM_TOP;
    if (cut) {
        CutFill fill;
        cutFill(fill);
        // The result of cutFill is ignored on purpose of the comparison: an empty cut also differs
        // from the last one and is noted once. For a picture 64 texels wide on a bar of 200 pixels
        // starting at 0, going from 0.500 to 0.503 gives 32 texels and 100 pixels both times, so
        // nothing is noted. m_shownFillKnown keeps a first fill from matching the default values.
        if (m_shownFillKnown && fill == m_shownFill)
            return;
        m_shownFill = fill;
        m_shownFillKnown = true;
    }
    noteScreenChangeIn(drawn);
}

// Expects one of the four edge modes, which both callers check or filter by; the default case
// below stands for BOTTOM_TOP. The current animation frame goes before the plain texture. The
// destination is the already shortened progress window, and the source is shortened by the same
// fraction, so the picture keeps its scale.
bool GUIProgressBar::cutFill(CutFill& fill) const {
    fill = CutFill();
    if (!m_progress)
        return false;
    const DrawOptions& d = m_progress->getDrawOptions();
    if (d.m_aniNormal) {
        AnimationFrame& frame = d.m_aniNormal->getCurrentFrame();
        fill.texture = frame.getTexture();
        fill.source = frame.getRect();
    } else if (d.m_texNormal) {
        fill.texture = d.m_texNormal;
        fill.texture->getRect(fill.source);
    }
    if (!fill.texture)
        return false;
    fill.dest = m_progress->getRect();
    if (!m_drawOptions.m_drawUseFRect) {
        fill.dest.left = std::trunc(fill.dest.left);
        fill.dest.right = std::trunc(fill.dest.right);
        fill.dest.top = std::trunc(fill.dest.top);
        fill.dest.bottom = std::trunc(fill.dest.bottom);
    }
    // Cut within the picture: a fraction beyond 1 reveals no more than all of it.
    const float f = std::clamp(getFraction(), 0.0f, 1.0f);
    RECT& source = fill.source;
    const LONG w = source.right - source.left;
    const LONG h = source.bottom - source.top;
    switch (m_type) {
    case PROGRESS_LEFT_RIGHT:
        source.right = source.left + LONG(std::trunc(f * float(w)));
        break;
    case PROGRESS_RIGHT_LEFT:
        // The source keeps the edge the fill grows from: for a picture from 0 to 64 at 0.25 this
        // mode shows texels 48 to 64, where LEFT_RIGHT would show 0 to 16.
        source.left = source.right - LONG(std::trunc(f * float(w)));
        break;
    case PROGRESS_TOP_BOTTOM:
        source.bottom = source.top + LONG(std::trunc(f * float(h)));
        break;
    default:
        source.top = source.bottom - LONG(std::trunc(f * float(h)));
        break;
    }
    return source.right > source.left && source.bottom > source.top;
}

// ---------------------------------------------------------------------------
// Drawing

void GUIProgressBar::drawShape() {
    // Tells drawSelf to stop after the bar's own window, so neither fill nor caption is drawn in
    // this pass.
    m_inShapePass = true;
    drawSelf();
    m_inShapePass = false;
}

void GUIProgressBar::drawSelf() {
    GUIWindow::drawSelf();
    // In ANIMATION mode the progress is already in the frame that updateProgress set on the bar's
    // own animations, so there is no separate fill to draw.
    if (m_type == PROGRESS_ANIMATION || m_inShapePass)
        return;
    const FRECT clip = m_rect;
    if (!m_cutTexture) {
        m_progress->draw(clip);
        m_label->draw(clip);
        return;
    }
    D3DXCOLOR colour = m_drawer ? m_drawer->getColor() : D3DXCOLOR(1, 1, 1, 1);
    colour.a = float(double(colour.a) * m_progress->getEffectiveAlpha());
    BaseSprite* sprite = guiSpriteRenderer();
    const bool direction = m_type >= PROGRESS_LEFT_RIGHT && m_type <= PROGRESS_BOTTOM_TOP;
    if (m_type == PROGRESS_MODULATE) {
        m_progress->getDrawOptions().m_modulateColor = colour;
        m_progress->draw(clip);
    } else if (sprite && direction) {
        CutFill fill;
        // A fill cut down to nothing draws nothing, but the caption below is still drawn, and
        // last, so that it lies over the fill.
        if (cutFill(fill))
            sprite->DrawTiledInRect(fill.texture, &fill.source, &fill.dest, SDP_SCALE, SDP_SCALE, guiColour(colour));
    }
    m_label->draw(clip);
}

bool GUIProgressBar::shouldDrawChild(unsigned index, GUIWindow* child) {
    (void)index;
    // With a cut texture drawSelf paints the fill from the picture itself; drawing the progress
    // window as an ordinary child would add the squeezed picture.
    return !(m_cutTexture && child == m_progress);
}

// ---------------------------------------------------------------------------
// Children and templates

bool GUIProgressBar::addChild(GUIWindow*, const bool&, const bool&) {
    // The bar's children are fixed. A refused window stays with the caller, whatever handOver
    // says.
    return false;
}

bool GUIProgressBar::removeChild(GUIWindow*) {
    return false;
}

void GUIProgressBar::removeAllChildren() {
    // The test picks out the two windows that m_progress and m_label point to. It captures nothing
    // and gets the bar as owner, so the cast holds as long as only this bar passes it.
    dropChildren([](const GUIWindow* owner, const GUIWindow* child) {
        const auto* bar = static_cast<const GUIProgressBar*>(owner);
        return child == bar->getProgressWindow() || child == static_cast<const GUIWindow*>(bar->getLabel());
    });
}

void GUIProgressBar::copyFromTemplate(GUIWindow* templ, const unsigned& mask) {
    GUIWindow::copyFromTemplate(templ, mask);
    auto* t = dynamic_cast<GUIProgressBar*>(templ);
    if (!t || t == this || !m_progress || !t->m_progress)
        return;
    // Limits the copy to the parts that the template offers and the caller asks for; the children
    // are given this narrower mask as well.
    const uint32_t m = t->getTemplateForMask() & mask;
    if (m & TEMPLATE_OPTIONS) {
        m_maxValue = t->m_maxValue;
        m_value = t->m_value;
        m_cutTexture = t->m_cutTexture;
        m_granularity = t->m_granularity;
        m_type = t->m_type;
        m_onlyOneFinishMsg = t->m_onlyOneFinishMsg;
    }
    m_progress->copyFromTemplate(t->m_progress, m);
    m_label->copyFromTemplate(t->m_label, m);
}

} // namespace Ostrel
