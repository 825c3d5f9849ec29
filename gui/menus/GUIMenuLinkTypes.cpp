/*
 * Implements the special actions of menu links: walking the menu history, clicking windows,
 * blending windows between goals, firing a group of links and playing a sound. Each load() first
 * lets GUIMenuLinkN read the common keys, and each execute() replaces the plain action, so the
 * common triggers, conditions and wait time keep working. Which part of ACTIVATE_MENUS and
 * CALL_EVENTS still runs depends on the type: the group and the sound run both, the history step
 * only the events, clicks and blends neither.
 */
#include "gui/menus/GUIMenuLinkTypes.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/input/InputState.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/menus/MenuData.h"

#include <algorithm>

namespace Ostrel {

using namespace menudata;

// --- UNDO --------------------------------------------------------------------

void GUIMenuLinkNUndo::load(XMLNode& node) {
    GUIMenuLinkN::load(node);
    // Negative values go back in the history; without the key it is one step back.
    m_steps = readInt(node, L"UNDOS", -1);
    appendItems(m_skipMenus, node.findChild(L"SKIP_MENUES"));
}

// Makes the whole jump first and then goes on one menu at a time in the same direction while it
// stands on a menu to skip. With UNDOS -2 landing on a skipped menu, the next step is -1, so the
// link ends three back.
bool GUIMenuLinkNUndo::execute() {
    GUIMenuManagerN* manager = GUIMenuManagerN::getInstance();
    GUIMenuN* current = manager->stepHistory(m_steps, -1.0);
    const int32_t direction = m_steps < 0 ? -1 : 1;
    auto skipped = [this](GUIMenuN* m) {
        return std::find(m_skipMenus.begin(), m_skipMenus.end(), m->getName()) != m_skipMenus.end();
    };
    // With UNDOS 0, or at an end of the history, the step cannot leave a
    // menu to skip: the walk stops on it.
    while (current && !m_skipMenus.empty() && skipped(current) && m_steps != 0) {
        // An unchanged index after the step means the history has no further entry that way;
        // without this test the loop would not end on a skipped menu.
        const int32_t before = manager->getHistoryIndex();
        current = manager->stepHistory(direction, -1.0);
        if (manager->getHistoryIndex() == before)
            break;
    }
    runMenusAndEvents(false, true);
    return m_breakAfterAction;
}

// --- CREATE_CLICK --------------------------------------------------------------

void GUIMenuCreateClickN::load(XMLNode& node) {
    GUIMenuLinkN::load(node);
    appendItems(m_leftClicks, node.findChild(L"CREATE_LCLICK"));
    appendItems(m_rightClicks, node.findChild(L"CREATE_RCLICK"));
    const int32_t times = readInt(node, L"N_TIMES", 1);
    // The sign is tested first because the cast would turn a negative number into a huge one. -3
    // becomes 0, so nothing is clicked, and too large a number becomes kMaxTimes.
    if (times < 0 || uint32_t(times) > kMaxTimes) {
        logWarning(L"Menu link \"" + getName() + L"\": N_TIMES " + std::to_wstring(times) + L" outside 0.." +
                   std::to_wstring(kMaxTimes) + L"; " + (times < 0 ? L"0" : std::to_wstring(kMaxTimes)) +
                   L" used");
        m_times = times < 0 ? 0 : kMaxTimes;
    } else {
        m_times = uint32_t(times);
    }
}

namespace {

// A right click needs a press that lasted some time, and the press made here
// is released at once: it is given a moment, so that it counts as the click
// it stands for. The press lands where the window hands its input on.
void lengthenSyntheticPress(GUIWindow& window) {
    GUIWindow* receiver = &window;
    // Climbs as long as a window passes its input to its parent, and ends at the latest at a
    // window without one.
    while (receiver->getOptions().m_inputToParent && receiver->getParent())
        receiver = receiver->getParent();
    WindowInputTimes& times = receiver->getInputTimes();
    // Only a press without any duration is changed; a longer one keeps its time.
    if (times.m_pressTime <= 0.0)
        times.m_pressTime = 0.001;
}

} // namespace

// Each round makes all left clicks, then all right clicks: N_TIMES 2 with left A, B and right C
// gives A, B, C, A, B, C. A click can set off further links, even this one again, so every click
// is charged to the manager through spendWork(), and a refusal ends the whole action, not just the
// round. Windows are looked up anew each time because an earlier click may have removed them.
bool GUIMenuCreateClickN::execute() {
    GUIMenuManagerN* manager = GUIMenuManagerN::getInstance();
    GUIMenuManagerN::WorkScope work(*manager);
    GUISystem* gui = GUISystem::getInstance();
    MouseState mouse;
    const std::vector<std::wstring> left = m_leftClicks;
    const std::vector<std::wstring> right = m_rightClicks;
    for (uint32_t n = 0; n < m_times; ++n) {
        for (const std::wstring& name : left)
            if (GUIWindow* w = gui->findWindow(name)) {
                if (!manager->spendWork(L"a click on \"" + name + L"\""))
                    return m_breakAfterAction;
                // The handler for the press may drop the window; the reference keeps it valid for
                // the release that follows.
                w->addRef();
                w->onLeftDown(mouse);
                w->onLeftUp(mouse);
                w->release();
            }
        for (const std::wstring& name : right)
            if (GUIWindow* w = gui->findWindow(name)) {
                if (!manager->spendWork(L"a right click on \"" + name + L"\""))
                    return m_breakAfterAction;
                w->addRef();
                w->onRightDown(mouse);
                // Has to come between press and release, since the release is what judges the
                // duration.
                lengthenSyntheticPress(*w);
                w->onRightUp(mouse);
                w->release();
            }
    }
    return m_breakAfterAction;
}

// --- BLENDGOAL -------------------------------------------------------------------

BlendGoalEntry::BlendGoalEntry(const XMLNode& node) {
    m_window = readText(node, L"GUIWINDOW");
    // The goal from the attribute comes before the listed ones, so it is the first in the toggle
    // order.
    if (const XMLAttribute* a = node.findAttribute(L"BLENDGOAL"))
        m_goals.push_back(a->getValue());
    appendItems(m_goals, &node);
    m_speed = readDouble(node, L"SPEED", 0.0);
    m_toggle = readBool(node, L"TOGGLE", false);
}

// With TOGGLE the window's current goal decides where to go next, so the order holds even if
// something else moved the window. For goals A, B, C and a window at B, i is 1, the position
// becomes 2 and the window blends to C. If the current goal is not in the list, the stored
// position is used.
void BlendGoalEntry::blend() {
    if (m_goals.empty())
        return;
    if (GUIWindow* w = GUISystem::getInstance()->findWindow(m_window)) {
        if (m_toggle) {
            const std::wstring& at = w->getCurrentGoal().getName();
            for (size_t i = 0; i < m_goals.size(); ++i)
                if (m_goals[i] == at) {
                    m_position = uint32_t((i + 1) % m_goals.size());
                    break;
                }
        }
        if (m_position >= m_goals.size())
            m_position = 0;
        w->blendToAnimationGoal(m_goals[m_position], m_speed, false);
    }
    // Moves on even when the window was not found. The remainder wraps the position: after the
    // last of three goals, (2 + 1) % 3 is 0.
    if (m_toggle)
        m_position = uint32_t((m_position + 1) % m_goals.size());
}

void GUIMenuBlendToGoalsN::load(XMLNode& node) {
    GUIMenuLinkN::load(node);
    for (const XMLNode* child : node.getChildren())
        if (child->getName() == L"BLENDGOAL")
            m_entries.emplace_back(*child);
}

bool GUIMenuBlendToGoalsN::execute() {
    for (BlendGoalEntry& e : m_entries)
        e.blend();
    return m_breakAfterAction;
}

// --- COMBINATION -------------------------------------------------------------------

GUIMenuCombinationN::~GUIMenuCombinationN() {
    for (GUIMenuLinkN* l : m_subLinks)
        l->release();
}

void GUIMenuCombinationN::load(XMLNode& node) {
    GUIMenuLinkN::load(node);
    for (XMLNode* child : node.getChildren())
        if (child->getName() == L"GUIMENULINK") {
            // The sub-link may itself be a combination, so groups can be nested; its load() then
            // reads its own children the same way.
            GUIMenuLinkN* sub = GUIMenuLinkN::createFromNode(*child);
            sub->load(*child);
            m_subLinks.push_back(sub);
        }
}

// Sub-links are fired in file order, each with its own wait time. Their return values are ignored,
// so BREAK_AFTER_AKTION on a sub-link does not stop the ones after it.
bool GUIMenuCombinationN::execute() {
    addRef();
    for (GUIMenuLinkN* l : m_subLinks)
        l->fire();
    runMenusAndEvents(true, true);
    release();
    return m_breakAfterAction;
}

// The sub-links' wait timers are counted down here, after the link's own. If the base call runs
// execute(), the timers it starts already lose this frame's time: a wait of 0.5 with a frame of
// 0.1 stands at 0.4 afterwards.
void GUIMenuCombinationN::update(const double& dt) {
    addRef();
    GUIMenuLinkN::update(dt);
    for (GUIMenuLinkN* l : m_subLinks)
        l->update(dt);
    release();
}

// --- SOUND ---------------------------------------------------------------------------

void GUIMenuPlaySoundN::load(XMLNode& node) {
    GUIMenuLinkN::load(node);
    m_cue = readText(node, L"CUE");
    m_bank = readText(node, L"SOUNDBANK");
}

// A bank or cue that is not found only leaves out the sound; menus and events still run. The
// playing cue is not needed further, so its reference is released at once.
bool GUIMenuPlaySoundN::execute() {
    if (Soundbank* bank = SoundInterface::getInstance()->findSoundbank(m_bank))
        if (PlayingSoundCue* cue = bank->playCue(m_cue, true))
            cue->release();
    runMenusAndEvents(true, true);
    return m_breakAfterAction;
}

} // namespace Ostrel
