/*
 * Decides when a menu link reacts and carries out its plain action. The trigger tests match a key
 * combination or a clicked window and then ask canTrigger() for the menu and pointer conditions.
 * fire() either calls execute() at once or queues a timer, which update() counts down before
 * calling execute() itself. Derived links mostly replace execute() and reuse runMenusAndEvents()
 * for the shared part. The trigger tests only answer; they do not fire the link.
 */
#include "gui/menus/GUIMenuLinkN.h"

#include "core/data/XMLNode.h"
#include "engine/input/InputState.h"
#include "engine/input/TastaturLayout.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuLinkTypes.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/menus/MenuData.h"
#include "gui/menus/MenuLabels.h"

#include <algorithm>

namespace Ostrel {

using namespace menudata;

// The sorting into keys and windows happens once, with the layout active at this moment. Without
// an active layout every item is kept as a window name.
MenuKeyCombo::MenuKeyCombo(const XMLNode& node) {
    const TastaturLayout* layout = TastaturLayoutManager::getInstance()->getActiveLayout();
    for (const std::wstring& item : items(&node)) {
        uint8_t code = 0;
        if (layout && layout->findKeyByName(item, code))
            m_keys.push_back(code);
        else
            m_windows.push_back(item);
    }
}

// Windows are looked up on every call, so a changed label or layout takes effect at the next test.
// A window without label text, or whose first character no key types, adds nothing; the result can
// therefore be shorter than the combination, or empty.
std::vector<unsigned char> MenuKeyCombo::resolveKeys() const {
    std::vector<unsigned char> out = m_keys;
    if (m_windows.empty())
        return out;
    const TastaturLayout* layout = TastaturLayoutManager::getInstance()->getActiveLayout();
    GUISystem* gui = GUISystem::getInstance();
    for (const std::wstring& name : m_windows) {
        const std::wstring text = menuWindowLabelText(gui->findWindow(name));
        uint8_t code = 0;
        if (!text.empty() && layout && layout->findKeyByChar(text[0], code))
            out.push_back(code);
    }
    return out;
}

// A missing or unknown TYPE gives the plain link. The caller still has to call load(), which is
// virtual and so reads the keys of the class chosen here.
GUIMenuLinkN* GUIMenuLinkN::createFromNode(const XMLNode& node) {
    const std::wstring type = readText(node, L"TYPE");
    if (type == L"CREATE_CLICK")
        return new GUIMenuCreateClickN();
    if (type == L"UNDO")
        return new GUIMenuLinkNUndo();
    if (type == L"EDIT_LABEL")
        return createEditLabelLink();
    if (type == L"BLENDGOAL")
        return new GUIMenuBlendToGoalsN();
    if (type == L"COMBINATION")
        return new GUIMenuCombinationN();
    if (type == L"SOUND")
        return new GUIMenuPlaySoundN();
    return new GUIMenuLinkN();
}

GUIMenuLinkN::GUIMenuLinkN() = default;
GUIMenuLinkN::~GUIMenuLinkN() = default;

void GUIMenuLinkN::load(XMLNode& node) {
    NamedObject::load(node);
    m_breakAfterAction = readBool(node, L"BREAK_AFTER_AKTION", true);
    m_priority = readMask(node, L"PRIORITY", 0);
    m_continuousKeyTrigger = readBool(node, L"CONTINUOUS_KEY_TRIGGER", false);
    m_waitTime = readFloat(node, L"WAITTIMER", 0.0f);
    // The default is the largest 32-bit value, which in practice means no limit on waiting timers.
    m_maxParallel = readMask(node, L"MAX_PARALLEL", 0xFFFFFFFFu);
    // Menus can be given by mask, by name or both; canTrigger() checks the two sets one after the
    // other.
    if (const XMLNode* c = node.findChild(L"CAN_TRIGGER_IF_ACTIVE")) {
        m_canIfActiveMask = readMask(*c, L"ID_MASK", 0);
        appendItems(m_canIfActive, c);
    }
    if (const XMLNode* c = node.findChild(L"CANT_TRIGGER_IF_ACTIVE")) {
        m_cantIfActiveMask = readMask(*c, L"ID_MASK", 0);
        appendItems(m_cantIfActive, c);
    }
    if (const XMLNode* keys = node.findChild(L"TRIGGER_KEYS"))
        for (const XMLNode* combo : keys->getChildren())
            if (combo->getName() == L"TRIGGER_KEYCOMBO")
                m_combos.emplace_back(*combo);
    appendItems(m_leftClickIds, node.findChild(L"TRIGGER_WINDOW_LCLICK"));
    appendItems(m_rightClickIds, node.findChild(L"TRIGGER_WINDOW_RCLICK"));
    appendItems(m_activateMenus, node.findChild(L"ACTIVATE_MENUS"));
    appendItems(m_callEvents, node.findChild(L"CALL_EVENTS"));
    appendItems(m_mouseOver, node.findChild(L"MOUSE_OVER"));
}

// The first combination that is held decides. The conditions in canTrigger() belong to the whole
// link, so trying further combinations could not change the answer.
bool GUIMenuLinkN::testKeyTrigger(KeyState& keys, const unsigned char& key) {
    (void)key; // any typed key counts while a combination is held exactly
    for (const MenuKeyCombo& combo : m_combos) {
        const std::vector<unsigned char> codes = combo.resolveKeys();
        // Happens when no item could be resolved to a key; such a combination must not count as
        // held.
        if (codes.empty())
            continue;
        if (!keys.isComboDown(codes, true, false))
            continue;
        // Without CONTINUOUS_KEY_TRIGGER holding the keys is not enough: at least one of them must
        // also count as pressed, or the link would react again for as long as they are held.
        if (!m_continuousKeyTrigger && keys.countPressed(codes, false) == 0)
            continue;
        return canTrigger();
    }
    return false;
}

bool GUIMenuLinkN::testLeftClickTrigger(GUIWindow& window) {
    const std::wstring& id = window.getUserId();
    if (std::find(m_leftClickIds.begin(), m_leftClickIds.end(), id) == m_leftClickIds.end())
        return false;
    return canTrigger();
}

bool GUIMenuLinkN::testRightClickTrigger(GUIWindow& window) {
    const std::wstring& id = window.getUserId();
    if (std::find(m_rightClickIds.begin(), m_rightClickIds.end(), id) == m_rightClickIds.end())
        return false;
    return canTrigger();
}

// All conditions must hold together, so the first one that fails ends the test. Every menu found
// for the "can" lists has to be active and every one for the "can't" lists inactive; a name that
// finds no menu is ignored. For MOUSE_OVER a single hovered window is enough, but if none of the
// listed windows is found the link stays blocked.
bool GUIMenuLinkN::canTrigger() {
    GUIMenuManagerN* manager = GUIMenuManagerN::getInstance();
    for (const std::wstring& name : m_canIfActive)
        if (GUIMenuN* m = manager->findMenu(name); m && !m->isActive())
            return false;
    for (const std::wstring& name : m_cantIfActive)
        if (GUIMenuN* m = manager->findMenu(name); m && m->isActive())
            return false;
    for (GUIMenuN* m : manager->collectMenusByMask(m_canIfActiveMask))
        if (!m->isActive())
            return false;
    for (GUIMenuN* m : manager->collectMenusByMask(m_cantIfActiveMask))
        if (m->isActive())
            return false;
    if (!m_mouseOver.empty()) {
        GUISystem* gui = GUISystem::getInstance();
        bool over = false;
        for (const std::wstring& name : m_mouseOver)
            if (GUIWindow* w = gui->findWindow(name); w && w->getInputTimes().m_hovered) {
                over = true;
                break;
            }
        if (!over)
            return false;
    }
    return true;
}

// Does not ask canTrigger(); that is up to the caller. With a wait time of 0.5 and MAX_PARALLEL 2,
// a third firing while two timers run is dropped, and MAX_PARALLEL 0 keeps a delayed link from
// ever running.
bool GUIMenuLinkN::fire() {
    if (m_waitTime <= 0.0f) {
        addRef();
        execute();
        release();
    } else if (m_pending.size() < m_maxParallel) {
        m_pending.push_back(m_waitTime);
    }
    return m_breakAfterAction;
}

void GUIMenuLinkN::update(const double& dt) {
    if (m_pending.empty())
        return;
    const float step = float(dt);
    // Expired timers are only counted here. All start from the same wait time and lose the same
    // step, so the oldest are the first to run out and sit at the front: {0.02, 0.3} with a step
    // of 0.05 becomes {-0.03, 0.25}, one expired, and the loop below removes the first.
    size_t expired = 0;
    for (float& left : m_pending) {
        left -= step;
        if (left <= 0.0f)
            ++expired;
    }
    // Timers added by the actions below start counting next frame.
    addRef();
    while (expired-- > 0 && !m_pending.empty()) {
        // Removed before the action runs, so a firing from within the action finds the slot free
        // under MAX_PARALLEL.
        m_pending.erase(m_pending.begin());
        execute();
    }
    release();
}

bool GUIMenuLinkN::execute() {
    runMenusAndEvents(true, true);
    return m_breakAfterAction;
}

// The flags let a link type leave out one half; UNDO, for instance, raises only the events. Both
// loops walk a copy of the names, so they do not depend on the member lists while menus and event
// handlers run.
void GUIMenuLinkN::runMenusAndEvents(bool menus, bool events) {
    GUIMenuManagerN* manager = GUIMenuManagerN::getInstance();
    if (menus) {
        // The first name ends up current.
        const std::vector<std::wstring> names = m_activateMenus;
        for (size_t i = names.size(); i-- > 0;)
            if (GUIMenuN* m = manager->findMenu(names[i]))
                manager->activateMenu(m, -1.0);
    }
    if (events) {
        const std::vector<std::wstring> names = m_callEvents;
        for (const std::wstring& name : names)
            if (GUIMenuEventN* e = manager->findEvent(name)) {
                // Keeps the event alive until all its handlers have returned.
                e->addRef();
                e->sigEvent.emit(*this);
                e->release();
            }
    }
}

// The comparison has to stay strict: with >= two links of equal priority would each come before
// the other, which sorting does not allow.
bool GUIMenuLinkN::compareLinkPriority(const GUIMenuLinkN* a, const GUIMenuLinkN* b) {
    return a->m_priority > b->m_priority;
}

} // namespace Ostrel
