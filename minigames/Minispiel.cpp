/*
 * Runs the shared life of a mini-game: it reads the entry's settings, clones timer bars and
 * buttons from GUI templates, and announces the end through the manager's signals. Solving and
 * ending are two steps. markSolved sets m_solved and loads the delay, then later update calls
 * count it down in finishDelayStep, which sets m_reported and emits. skip goes straight to the
 * end, and reset clears both flags for a fresh game.
 */
#include "minigames/Minispiel.h"

#include "core/data/XMLNode.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUIProgressBar.h"
#include "minigames/MinispielManager.h"

namespace Solitaire {

using Ostrel::GUIButton;
using Ostrel::GUIProgressBar;
using Ostrel::GUISystem;
using Ostrel::GUIWindow;
using Ostrel::XMLNode;

// An attribute missing from the entry leaves the member default standing, for example a limit of
// 180 and a finish delay of 1.
Minispiel::Minispiel(XMLNode& entry, const std::wstring& windowWord) : NamedObject(entry), m_windowWord(windowWord) {
    if (const auto* a = entry.findAttribute(L"HILFE_ID"))
        m_helpId = a->getValue();
    if (const auto* a = entry.findAttribute(L"PRÄFIX"))
        m_prefix = a->getValue();
    if (const auto* a = entry.findAttribute(L"LSG_TIME"))
        m_solutionTime = a->asDouble();
    if (const auto* a = entry.findAttribute(L"TIMER"))
        m_finishDelayTime = a->asFloat();
    // The running values are copied only after the attributes are read; otherwise the first run
    // would start from the defaults.
    m_timeLeft = m_solutionTime;
    m_finishDelay = m_finishDelayTime;
}

Minispiel::~Minispiel() {
    if (m_window)
        m_window->release();
    m_window = nullptr;
    for (GUIProgressBar* bar : m_timerBars)
        bar->release();
    m_timerBars.clear();
}

void Minispiel::update(const double& dt) {
    finishDelayStep(dt);
}

void Minispiel::finishDelayStep(const double& dt) {
    // setFinished sets both flags, so a skipped game stops here and sends no second report.
    if (!m_solved || m_reported)
        return;
    // With a delay of 1.0 and frames of 0.25, the fourth frame reaches 0 and reports.
    if (m_finishDelay > 0.0f)
        m_finishDelay -= float(dt);
    // A delay of 0 or below reports in the frame of solving, so a game
    // without a finish delay still ends.
    if (m_finishDelay > 0.0f)
        return;
    // Set before the signal goes out, so a slot that leads back here cannot cause a second report.
    m_reported = true;
    // With 45 of 180 seconds left the share is 0.25. A game without a limit gives 0 instead of
    // dividing by zero.
    const float fraction = m_solutionTime > 0.0 ? float(m_timeLeft / m_solutionTime) : 0.0f;
    const bool skipped = false;
    MinispielManager::getInstance()->sigFinished.emit(*this, fraction, skipped);
}

void Minispiel::markSolved() {
    m_solved = true;
    m_finishDelay = m_finishDelayTime;
}

void Minispiel::buildGUI() {
    // A repeated build first gives back the old clones, so bars do not pile up. m_window must be
    // set before this call, or the build ends without bars.
    for (GUIProgressBar* bar : m_timerBars)
        bar->release();
    m_timerBars.clear();
    if (!m_window)
        return;
    // Disconnecting first keeps a second build from calling the handler twice per event.
    m_window->sigDrawn.disconnect(this);
    m_window->sigDrawn.connect(this, &Minispiel::onWindowEvent);
    hide();
    if (auto* help = dynamic_cast<GUIButton*>(m_window->findChild(L"HILFE_BUTTON"))) {
        help->sigClicked.disconnect(this);
        help->sigClicked.connect(this, &Minispiel::onHelpClicked);
    }
    std::vector<GUIWindow*> found;
    // Bar templates are looked up by prefix alone, without the window word that findOwnTemplate
    // puts in.
    GUISystem::getInstance()->findTemplates(found, Ostrel::WindowNameFilter(m_prefix + L"TIMER_BAR", L""));
    for (GUIWindow* templ : found) {
        if (!dynamic_cast<GUIProgressBar*>(templ))
            continue;
        auto* bar = static_cast<GUIProgressBar*>(templ->clone());
        buttonParent()->addChild(bar, false, true);
        // The clone's reference stays with this list until the next build or the destructor
        // releases it.
        m_timerBars.push_back(bar);
    }
}

void Minispiel::reset() {
    m_solved = false;
    m_reported = false;
    // The time left is not touched here; show refills it.
    m_finishDelay = m_finishDelayTime;
}

void Minispiel::prepareStart() {
    if (m_started)
        restart();
    m_started = true;
}

void Minispiel::show() {
    if (m_window)
        m_window->blendToAnimationGoal(L"AN", 1.0, false);
    m_timeLeft = m_solutionTime;
}

void Minispiel::hide() {
    if (m_window)
        m_window->blendToAnimationGoal(L"AUS", 1.0, false);
}

void Minispiel::setFinished() {
    m_solved = true;
    m_reported = true;
    m_finishDelay = 0.0f;
}

bool Minispiel::isFinished(const bool& reported) const {
    return reported ? m_reported : m_solved;
}

void Minispiel::skip() {
    // The flags are set before the signal, so slots already see a finished game and the delay step
    // stays silent afterwards.
    setFinished();
    const float fraction = 0.0f;
    const bool skipped = true;
    MinispielManager::getInstance()->sigFinished.emit(*this, fraction, skipped);
}

void Minispiel::onWindowEvent(GUIWindow&, const bool&) {}

void Minispiel::onHelpClicked(GUIWindow&) {
    MinispielManager::getInstance()->showHelp(true, 1.0f);
}

void Minispiel::onCancelClicked(GUIWindow&) {
    MinispielManager::getInstance()->sigCancelled.emit(*this);
    // A cancelled game must not go on running unseen (its clock, its input,
    // a late report of its end): it leaves the screen at once.
    MinispielManager* manager = MinispielManager::getInstance();
    // A slot of sigCancelled may already have switched to another game, which must then stay
    // active.
    if (manager->getActiveGame() == this)
        manager->setActiveGame(nullptr);
}

GUIWindow* Minispiel::findOwnTemplate(const std::wstring& ending) const {
    return GUISystem::getInstance()->findTemplate(m_prefix + m_windowWord + ending);
}

std::vector<GUIWindow*> Minispiel::findNumberedTemplates(const std::wstring& ending) const {
    std::vector<GUIWindow*> found;
    for (int i = 1;; ++i) {
        // Counting starts at 1 and a gap ends it: with 1, 2 and 4 present, only 1 and 2 are
        // returned.
        GUIWindow* w = findOwnTemplate(ending + std::to_wstring(i));
        if (!w)
            break;
        found.push_back(w);
    }
    return found;
}

GUIButton* Minispiel::findButtonTemplate(const std::wstring& ending) const {
    return dynamic_cast<GUIButton*>(findOwnTemplate(ending));
}

GUIWindow* Minispiel::buttonParent() const {
    return m_foregroundWindow ? m_foregroundWindow : m_window;
}

void Minispiel::addCancelAndHelpButtons() {
    GUIWindow* parent = buttonParent();
    if (!parent)
        return;
    if (GUIButton* cancel = findButtonTemplate(L"_CANCEL")) {
        GUIWindow* copy = cloneWindowTree(*cancel);
        copy->sigClicked.connect(this, &Minispiel::onCancelClicked);
        parent->addChild(copy, true, true);
    }
    if (GUIButton* help = findButtonTemplate(L"_HILFE")) {
        GUIWindow* copy = cloneWindowTree(*help);
        copy->sigClicked.connect(this, &Minispiel::onHelpClicked);
        parent->addChild(copy, true, true);
    }
}

GUIWindow* cloneWindowTree(GUIWindow& templ) {
    GUIWindow* copy = templ.clone();
    // Children are copied, level by level, only when the clone came without them; otherwise they
    // would appear twice.
    if (copy->getChildren().empty())
        for (GUIWindow* child : templ.getChildren())
            copy->addChild(cloneWindowTree(*child), true, true);
    return copy;
}

} // namespace Solitaire
