/*
 * Alternates between showing an order and taking it back from the player, with m_inputEnabled
 * telling the two apart. While it is false, update() counts m_showTimer up to m_showTime and then
 * lights the next entry of m_sequence; past the last entry it lets onWindowClicked() compare
 * clicks with the same list at m_inputPos. An entry of m_sequence indexes m_windows, m_showWindows
 * and m_particles alike, so the three must grow together. buildGUI() fills them and calls reset(),
 * which begins the first stage through nextStage(). A finished or broken repetition just sets the
 * timer back, and update() does the next showing.
 */
#include "minigames/Sequenz.h"

#include "cards/RenderList.h"
#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikel.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "core/data/XMLNode.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/VisualRandom.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::GUIWindow;

Minispiel* makeSequenz(Ostrel::XMLNode& entry) {
    return new Sequenz(entry);
}

namespace {

// More than this is no game anyone plays; a larger number is a typo.
constexpr int32_t kLongestStage = 1000;

// Rewinds before playing, so an item that comes twice in a row runs its background animation from
// the start both times. A null window or one without an animation is left alone.
void restartBackground(GUIWindow* window) {
    if (!window)
        return;
    if (Ostrel::Texture2DAnimation* a = window->getDrawOptions().getAniBackground()) {
        a->rewind();
        a->play();
    }
}

} // namespace

Sequenz::Sequenz(Ostrel::XMLNode& entry) : Minispiel(entry, L"SEQUENZ") {
    // A first stage of at least one element, and a last one no shorter.
    if (const auto* a = entry.findAttribute(L"MIN_LENGTH"))
        m_minLength = uint32_t(std::clamp(a->asInt(), 1, kLongestStage));
    if (const auto* a = entry.findAttribute(L"MAX_LENGTH"))
        m_maxLength = uint32_t(std::clamp(a->asInt(), 0, kLongestStage));
    // A stage solves the game once its length exceeds m_maxLength, so one below the minimum is the
    // lowest useful value. With MIN_LENGTH 7 and the default maximum of 5 this gives 6, and the
    // first stage of 7 already solves. The subtraction can't wrap, as m_minLength is at least 1.
    m_maxLength = std::max(m_maxLength, m_minLength - 1);
    if (const auto* a = entry.findAttribute(L"TIMER_SHOW"))
        m_showTime = a->asFloat();
    if (const auto* a = entry.findAttribute(L"SHOW_ON_IS_CLICK_ON"))
        m_showOnIsClickOn = a->asBool();
    if (const auto* a = entry.findAttribute(L"CHANGE_ANIM_GOAL"))
        m_changeAnimGoal = a->asBool();
    if (const auto* a = entry.findAttribute(L"CHANGE_ANIM_GOAL_BEFORE"))
        m_changeAnimGoalBefore = a->asBool();
    if (const auto* a = entry.findAttribute(L"CHANGE_ANIM_GOAL_TIMER"))
        m_changeAnimGoalTimer = a->asFloat();
}

Sequenz::~Sequenz() {
    endParticle();
    // Copies that never went to a main window are still ours.
    if (!m_window) {
        // A show window may be the click window itself or be shared by several items. The pointers
        // are collected without duplicates first, so each copy is released once.
        std::vector<GUIWindow*> own = m_windows;
        for (GUIWindow* w : m_showWindows)
            if (std::find(own.begin(), own.end(), w) == own.end())
                own.push_back(w);
        for (GUIWindow* w : own)
            w->release();
    }
}

double Sequenz::blendSpeed() const {
    const float length = m_changeAnimGoalTimer * m_showTime;
    return length > 0.0f ? double(1.0f / length) : 1000.0;
}

void Sequenz::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    GUIWindow* play = findOwnTemplate(L"_PLAY");
    std::vector<GUIWindow*> items, shows;
    std::vector<bool> ownShow;
    if (!m_window) {
        GUIWindow* lastShow = nullptr;
        for (int i = 1;; ++i) {
            const std::wstring n = std::to_wstring(i);
            GUIWindow* item = findOwnTemplate(L"_WINDOW_" + n);
            if (!item)
                break;
            // Items are numbered from 1 without gaps; the first missing one ends the list. An item
            // lights through its own show template, else through its click window if
            // m_showOnIsClickOn is set, else through the show window of the item before it. With
            // the flag off and only show template 1 present, three items all light through that
            // one. If none of these exists, the list ends here too.
            GUIWindow* showTemplate = findOwnTemplate(L"_WINDOW_SHOW_" + n);
            if (!showTemplate && !m_showOnIsClickOn && !lastShow)
                break;
            GUIWindow* copy = cloneWindowTree(*item);
            GUIWindow* show = showTemplate ? cloneWindowTree(*showTemplate) : m_showOnIsClickOn ? copy : lastShow;
            m_windows.push_back(copy);
            m_particles.push_back(PartikelManager::instance().findTemplate(m_prefix + L"SEQUENZ_PARTIKEL_" + n));
            m_showWindows.push_back(show);
            lastShow = show;
        }
    }
    if (main && !m_windows.empty() && !m_window) {
        m_window = cloneWindowTree(*main);
        m_foregroundWindow = foreground ? cloneWindowTree(*foreground) : nullptr;
        for (GUIWindow* layer : findNumberedTemplates(L"_HG_"))
            m_window->addChild(cloneWindowTree(*layer), true, true);
        for (size_t k = 0; k < m_windows.size(); ++k) {
            m_windows[k]->sigClicked.connect(this, &Sequenz::onWindowClicked);
            m_window->addChild(m_windows[k], true, true);
            // A show window that is also the click window, or is shared with an earlier item,
            // already has this parent and must not be added twice.
            if (m_showWindows[k]->getParent() != m_window)
                m_window->addChild(m_showWindows[k], true, true);
        }
        for (GUIWindow* layer : findNumberedTemplates(L"_VG_"))
            m_window->addChild(cloneWindowTree(*layer), true, true);
        if (play) {
            m_playWindow = cloneWindowTree(*play);
            m_window->addChild(m_playWindow, true, true);
        }
        addCancelAndHelpButtons();
        if (m_foregroundWindow)
            m_window->addChild(m_foregroundWindow, true, true);
        m_window->sigSubWindowsDrawn.connect(this, &Sequenz::onParticlesDrawn);
    }
    reset();
    Minispiel::buildGUI();
}

void Sequenz::reset() {
    Minispiel::reset();
    endParticle();
    // A stone lit when the last start ended goes out at once; windows that
    // are clicked themselves stay.
    if (m_changeAnimGoal)
        for (GUIWindow* show : m_showWindows)
            if (std::find(m_windows.begin(), m_windows.end(), show) == m_windows.end())
                show->blendToAnimationGoal(L"AUS", 0.0, false);
    m_inputPos = 0;
    // One short of the first stage, because nextStage() adds one before it draws the order.
    // m_inputPos must be 0 by then, or that call would schedule a fade-out of lit windows.
    m_length = m_minLength - 1;
    nextStage(2.0f);
}

// Draws a completely new order, one longer than the last, instead of extending the old one. The
// delay is the time in seconds until update() takes its first step.
void Sequenz::nextStage(float delay) {
    ++m_length;
    m_sequence.clear();
    // Without items there is nothing to show or to click.
    if (!m_windows.empty())
        for (uint32_t i = 0; i < m_length; ++i)
            m_sequence.push_back(Ostrel::randomUInt(0, uint32_t(m_windows.size())));
    m_inputEnabled = false;
    // A nonzero m_inputPos means the player's clicks have left a window lit, which must go out
    // before the new showing. This has to be read before m_inputPos is cleared below.
    m_hideShowWindows = m_changeAnimGoal && m_inputPos != 0;
    m_showPos = kNone;
    m_inputPos = 0;
    // Starting below the threshold makes the wait: with a show time of 0.5 and a delay of 2 the
    // timer starts at -1.5 and reaches 0.5 after two seconds.
    m_showTimer = m_showTime - delay;
    if (m_playWindow)
        m_playWindow->blendToAnimationGoal(L"AN", 1.0, false);
}

// Finishes the effect of the current item and gives back the reference taken in update(). It may
// be called at any time, as it does nothing without an effect.
void Sequenz::endParticle() {
    if (!m_particle)
        return;
    m_particle->setFinished(true);
    m_particle->release();
    m_particle = nullptr;
}

void Sequenz::hide() {
    // What the stones still sparkle ends with the game: nobody steps it later.
    endParticle();
    PartikelManager::instance().update(3600.0f, kParticleLayer);
    Minispiel::hide();
}

void Sequenz::onParticlesDrawn(GUIWindow& window, const bool& drawn) {
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (!drawn || !sprite)
        return;
    RenderContext context(sprite, window.getRect());
    context.layer = kParticleLayer;
    PartikelManager::instance().render(context);
}

void Sequenz::update(const double& dt) {
    PartikelManager::instance().update(float(dt), kParticleLayer);
    // The showing stands still while help is open, though the particles above keep moving. An
    // empty order never gets past this check, so input stays off when there are no items.
    if (!m_inputEnabled && !m_solved && !m_sequence.empty() && !MinispielManager::getInstance()->isHelpShown()) {
        m_showTimer = float(double(m_showTimer) + dt);
        const double v = blendSpeed();
        const bool shown = m_showPos != kNone && m_showPos < m_sequence.size();
        // Here the item fades during the last part of its own time: with 0.5 seconds and a share
        // of 0.25 it starts at 0.375, so it is dark when the next one lights.
        if (m_changeAnimGoalBefore && m_changeAnimGoal && shown &&
            m_showTimer >= m_showTime - m_changeAnimGoalTimer * m_showTime)
            m_showWindows[m_sequence[m_showPos]]->blendToAnimationGoal(L"AUS", v, false);
        if (m_showTimer >= m_showTime) {
            // Clearing the lit windows takes a whole show time of its own. After a completed stage
            // with the default 0.5 seconds they fade at 2.0 seconds and the first item lights at
            // 2.5.
            if (m_hideShowWindows) {
                if (m_changeAnimGoal)
                    for (GUIWindow* w : m_showWindows)
                        w->blendToAnimationGoal(L"AUS", v, false);
                m_hideShowWindows = false;
                m_showTimer = 0.0f;
            } else {
                // Without the early fade, the old item goes out just as the next one comes. It is
                // switched off first, so that an item following itself ends up lit.
                if (!m_changeAnimGoalBefore && m_changeAnimGoal && shown)
                    m_showWindows[m_sequence[m_showPos]]->blendToAnimationGoal(L"AUS", v, false);
                m_showPos = m_showPos == kNone ? 0 : m_showPos + 1;
                endParticle();
                if (m_showPos < m_sequence.size()) {
                    const uint32_t e = m_sequence[m_showPos];
                    GUIWindow* show = m_showWindows[e];
                    restartBackground(show);
                    if (m_changeAnimGoal)
                        show->blendToAnimationGoal(L"AN", v, false);
                    // The timer restarts from zero and one call takes at most one step, so a long
                    // frame delays the showing but skips no item.
                    m_showTimer = 0.0f;
                    if (SolPartikel* templ = m_particles[e]) {
                        m_particle = templ->clone();
                        const FRECT r = show->getRect();
                        m_particle->start(D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f));
                        // This reference belongs to m_particle and is the one endParticle()
                        // releases. It keeps the pointer valid while the effect is also in the
                        // manager's hands.
                        m_particle->addRef();
                        auto* emitter = dynamic_cast<SolPartikelEmitter*>(m_particle);
                        if (emitter ? !PartikelManager::instance().addParticle(emitter)
                                    : !PartikelManager::instance().addLiveParticle(m_particle))
                            endParticle();
                    }
                } else {
                    // The whole order was shown: the player's turn.
                    m_inputEnabled = true;
                    // Also serves the repeat after a wrong click, which leaves m_inputPos standing
                    // until now.
                    m_inputPos = 0;
                    if (m_playWindow)
                        m_playWindow->blendToAnimationGoal(L"AUS", 1.0, false);
                }
            }
        }
    }
    finishDelayStep(dt);
}

void Sequenz::onWindowClicked(GUIWindow& window) {
    if (!m_inputEnabled || m_solved)
        return;
    const auto at = std::find(m_windows.begin(), m_windows.end(), &window);
    if (at == m_windows.end() || m_inputPos >= m_sequence.size())
        return;
    const auto k = uint32_t(at - m_windows.begin());
    const double v = blendSpeed();
    // The expected window is the one at m_inputPos. A right click puts out the previous item
    // before lighting this one, so clicking the same item twice in a row leaves it lit.
    if (k == m_sequence[m_inputPos]) {
        restartBackground(&window);
        if (m_changeAnimGoal) {
            if (m_inputPos > 0)
                m_showWindows[m_sequence[m_inputPos - 1]]->blendToAnimationGoal(L"AUS", v, false);
            m_showWindows[k]->blendToAnimationGoal(L"AN", v, false);
        }
        ++m_inputPos;
        if (m_inputPos >= m_sequence.size()) {
            // With minimum and maximum both 5, the stage of 5 leads to one of 6, and only that one
            // solves.
            if (m_length > m_maxLength)
                markSolved();
            else
                nextStage(2.0f);
        }
        return;
    }
    // A wrong click keeps m_sequence and m_length, so the same order is shown again after one
    // second, or after a fade-out first if right clicks had lit something.
    m_inputEnabled = false;
    m_hideShowWindows = m_changeAnimGoal && m_inputPos != 0;
    m_showPos = kNone;
    m_showTimer = m_showTime - 1.0f;
    if (m_playWindow)
        m_playWindow->blendToAnimationGoal(L"AN", 1.0, false);
}

} // namespace Solitaire
