/*
 * Lets the player tick one of several areas and confirm the choice with an OK button. A tick in
 * one area clears the others through a signal, so at most one stays ticked. Confirming a wrong
 * area reports it and frames its box in red for a while, and confirming a right one solves the
 * game and starts the goal animation behind the panel. Reset only restores the pictures, whereas
 * restart also clears ticks and warnings, and the handling of a wrong answer relies on that
 * difference.
 */
#include "minigames/RichtigenPfadAnklicken.h"


#include "core/data/XMLNode.h"
#include "engine/ScreenChanges.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::GUIWindow;

// The caller receives the new game and owns it.
Minispiel* makeRichtigerPfad(Ostrel::XMLNode& entry) {
    return new RichtigenPfadAnklicken(entry);
}

namespace {

// Returns a clone that the caller must release, or null when the attribute is absent or names no
// known animation.
Ostrel::Texture2DAnimation* pathAnimation(const Ostrel::XMLNode& entry, const wchar_t* key) {
    const Ostrel::XMLAttribute* a = entry.findAttribute(key);
    Ostrel::Texture2DAnimation* found = a ? Ostrel::AnimationLibrary::instance().findAnimation(a->getValue()) : nullptr;
    return found ? found->clone() : nullptr;
}

} // namespace

RichtigenPfadAnklicken::Gebiet::Gebiet(Ostrel::XMLNode& entry) {
    Ostrel::GUIRect rect;
    if (const Ostrel::XMLNode* node = entry.findChild(L"GUIRECT"))
        rect.load(*node);
    if (const auto* a = entry.findAttribute(L"GUI_CHECK_BOX"))
        if (GUIWindow* templ = Ostrel::GUISystem::getInstance()->findTemplate(a->getValue())) {
            GUIWindow* copy = cloneWindowTree(*templ);
            // The template may be some other kind of window. The cast then gives null, the clone
            // is released below and the area has no box.
            m_guiCheckBox = dynamic_cast<Ostrel::GUICheckboxButton*>(copy);
            if (m_guiCheckBox) {
                // Set before the signals are connected, so that this first change does not reach
                // the handlers.
                m_guiCheckBox->setChecked(false);
                m_guiCheckBox->sigCheckedChanged.connect(this, &Gebiet::onCheckboxChanged);
                m_guiCheckBox->sigDrawn.connect(this, &Gebiet::onCheckboxDrawn);
                m_guiCheckBox->getGUIRect() = rect;
            } else {
                copy->release();
            }
        }
    if (const auto* a = entry.findAttribute(L"RICHTIG"))
        m_richtig = a->asBool();
    buildWarningCurve(m_warnColour);
}

RichtigenPfadAnklicken::Gebiet::~Gebiet() {
    if (m_guiCheckBox) {
        // Disconnected before the release, so that the box cannot call into a destroyed area if
        // something else still holds it.
        m_guiCheckBox->sigCheckedChanged.disconnect(this);
        m_guiCheckBox->sigDrawn.disconnect(this);
        m_guiCheckBox->release();
    }
}

// Only setting a tick is passed on. Clearing one is merely recorded, so when the game clears the
// other boxes they do not answer with signals of their own.
void RichtigenPfadAnklicken::Gebiet::onCheckboxChanged(Ostrel::GUICheckboxButton& box) {
    m_ticked = box.isChecked();
    if (m_ticked)
        sigChecked.emit(*this);
}

void RichtigenPfadAnklicken::Gebiet::onCheckboxDrawn(GUIWindow& box, const bool& drawn) {
    // The frame is drawn only while warning time is left, and that time decides how it looks at
    // this moment.
    if (drawn && m_warnTime > 0.0f)
        drawWarningFrame(box, m_warnColour, m_warnTime, kWarnLength, 6.0f);
}

RichtigenPfadAnklicken::RichtigenPfadAnklicken(Ostrel::XMLNode& entry) : Minispiel(entry, L"RICHTIGER_WEG") {
    const uint32_t count = entry.countChildren(L"GEBIET");
    for (uint32_t i = 0; i < count; ++i) {
        Ostrel::XMLNode* child = entry.findChild(L"GEBIET", int32_t(i));
        if (!child)
            continue;
        auto* area = new Gebiet(*child);
        // This connection is what makes the boxes exclude one another.
        area->sigChecked.connect(this, &RichtigenPfadAnklicken::onGebietChecked);
        m_gebiete.push_back(area);
    }
    m_animation = pathAnimation(entry, L"ANIMATION");
    m_goalAnimation = pathAnimation(entry, L"GOAL_ANIMATION");
}

RichtigenPfadAnklicken::~RichtigenPfadAnklicken() {
    // Areas are given up through release and not deleted directly, unlike the pieces of the
    // jigsaw.
    for (Gebiet* area : m_gebiete)
        area->release();
    if (m_animation)
        m_animation->release();
    if (m_goalAnimation)
        m_goalAnimation->release();
}

void RichtigenPfadAnklicken::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* work = findOwnTemplate(L"_FENSTER_ARBEITS_FLAECHE");
    GUIWindow* panel = findOwnTemplate(L"_FENSTER_ARBEIT");
    // The three windows are needed together: if one template is absent, nothing is built. Once the
    // window exists, a further call skips this part and only resets the game.
    if (main && work && panel && !m_window) {
        m_window = cloneWindowTree(*main);
        m_arbeitsFlaeche = cloneWindowTree(*work);
        m_arbeit = cloneWindowTree(*panel);
        m_window->addChild(m_arbeitsFlaeche, true, true);
        m_arbeitsFlaeche->addChild(m_arbeit, true, true);
        // The boxes belong to the panel that shows the path picture, while the OK button goes
        // straight into the outer window.
        for (Gebiet* area : m_gebiete)
            if (area->m_guiCheckBox)
                m_arbeit->addChild(area->m_guiCheckBox, false, true);
        if (Ostrel::GUIButton* ok = findButtonTemplate(L"_OK")) {
            GUIWindow* copy = cloneWindowTree(*ok);
            copy->sigClicked.connect(this, &RichtigenPfadAnklicken::onOk);
            m_window->addChild(copy, true, true);
        }
        addCancelAndHelpButtons();
    }
    reset();
    Minispiel::buildGUI();
}

// Leaves ticks and warning times alone, because onOk calls this after a wrong answer and both must
// stay visible. Before the GUI is built there is no panel to set pictures on.
void RichtigenPfadAnklicken::reset() {
    Minispiel::reset();
    if (!m_arbeit)
        return;
    if (m_animation)
        m_arbeit->getDrawOptions().setTexNormal(m_animation->getCurrentFrame().getTexture());
    // The background is where update shows the goal animation, so clearing it removes the goal
    // picture.
    m_arbeit->getDrawOptions().setTexBackground(nullptr);
}

void RichtigenPfadAnklicken::restart() {
    for (Gebiet* area : m_gebiete) {
        area->m_ticked = false;
        area->m_warnTime = 0.0f;
        if (area->m_guiCheckBox)
            area->m_guiCheckBox->setChecked(false);
    }
    // Without this the goal animation would go on from where it stopped when the game is solved
    // again.
    if (m_goalAnimation)
        m_goalAnimation->rewind();
    reset();
}

void RichtigenPfadAnklicken::update(const double& dt) {
    for (Gebiet* area : m_gebiete)
        if (area->m_warnTime > 0.0f) {
            // Stops at exactly 0. The step that reaches 0 still asks for a redraw, and that one
            // takes the last trace of the frame off the screen.
            area->m_warnTime = std::max(0.0f, area->m_warnTime - float(dt));
            // The red frame fades and goes: a screen at rest must be drawn again for it.
            Ostrel::noteScreenChange();
        }
    if (m_animation && m_arbeit) {
        m_animation->update(dt);
        // Set anew at each update, because the next frame may lie in a different texture.
        m_arbeit->getDrawOptions().setTexNormal(m_animation->getCurrentFrame().getTexture());
    }
    // The goal animation stands still until the game is solved, so the player sees it from its
    // first frame.
    if (m_goalAnimation && m_arbeit && m_solved) {
        m_goalAnimation->update(dt);
        m_arbeit->getDrawOptions().setTexBackground(m_goalAnimation->getCurrentFrame().getTexture());
    }
    finishDelayStep(dt);
}

void RichtigenPfadAnklicken::onGebietChecked(Gebiet& area) {
    for (Gebiet* other : m_gebiete) {
        if (other == &area)
            continue;
        // Cleared directly as well as through the box, so the state is right even for an area
        // without one.
        other->m_ticked = false;
        if (other->m_guiCheckBox)
            other->m_guiCheckBox->setChecked(false);
    }
}

void RichtigenPfadAnklicken::onOk(GUIWindow&) {
    if (m_solved)
        return;
    bool rightTicked = false;
    for (Gebiet* area : m_gebiete) {
        // A wrong tick ends the check at once: the listeners are told, the warning time is set and
        // the game stays open for another try.
        if (area->m_ticked && !area->m_richtig) {
            MinispielManager::getInstance()->wrongAnswer.emit(*this);
            // The player sees the answer was wrong: the tick stays, framed in red a while.
            area->m_warnTime = kWarnLength;
            reset();
            return;
        }
        // The decision waits until all areas have been looked at, so a wrong tick further down the
        // list would still count.
        rightTicked = rightTicked || (area->m_ticked && area->m_richtig);
    }
    // Nothing ticked is no answer yet: the game waits for a path.
    if (!rightTicked)
        return;
    // From now on update plays the goal animation, and further presses on OK are ignored.
    markSolved();
}

} // namespace Solitaire
