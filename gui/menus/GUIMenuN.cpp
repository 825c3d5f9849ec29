/*
 * Activating a menu runs in a fixed order: goal overrides are written into other menus, the menu's
 * windows blend, other menus are switched off and then on, the links are notified and the
 * on-activate link fires last. Deactivating only blends the windows and spreads no further. Other
 * menus and global links are stored as names and looked up in the manager at the time of use, so a
 * menu may name one that is loaded later. The busy flag keeps menus whose rules name each other
 * from recursing.
 */
#include "gui/menus/GUIMenuN.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuLinkN.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/MenuData.h"

#include <algorithm>

namespace Ostrel {

using namespace menudata;

GUIMenuN::GUIMenuN(XMLNode& node) : NamedObject(node) {
    m_menuId = readMask(node, L"MENU_ID", 0);
    m_speed = readDouble(node, L"SPEED", 1.0);
    // This only records the state; the windows blend when the manager's load activates the menu.
    m_active = readBool(node, L"ACTIVE", false);
    m_activateGoal = m_currentActivateGoal = readText(node, L"ACTIVATE_GOAL", L"AN");
    m_deactivateGoal = m_currentDeactivateGoal = readText(node, L"DEACTIVATE_GOAL", L"AUS");
    m_onlyOwnLinks = readBool(node, L"USE_ONLY_THIS_LINKS", false);
    m_onActivateLink = readText(node, L"ON_ACTIVATE_LINK");

    if (const XMLNode* linked = node.findChild(L"LINKED_GUI_WINDOWS")) {
        GUISystem* gui = GUISystem::getInstance();
        for (const std::wstring& name : items(linked)) {
            GUIWindow* w = gui->findWindow(name);
            if (!w) {
                logWarning(L"Menu \"" + getName() + L"\": no window \"" + name + L"\"; left out");
                continue;
            }
            w->addRef();
            m_windows.push_back(w);
        }
        // Both lists are sized by the windows kept, so activate and deactivate can index them by
        // window. Surplus bits are dropped and absent ones stay false.
        m_ignoreOnActivate.assign(m_windows.size(), false);
        m_ignoreOnDeactivate.assign(m_windows.size(), false);
        auto readBits = [](const XMLNode* list, std::vector<bool>& bits) {
            if (!list)
                return;
            const auto& props = list->getProperties();
            for (size_t i = 0; i < props.size() && i < bits.size(); ++i)
                bits[i] = props[i]->asBool();
        };
        readBits(linked->findChild(L"IGNORE_ON_ACTIVATE"), m_ignoreOnActivate);
        readBits(linked->findChild(L"IGNORE_ON_DEACTIVATE"), m_ignoreOnDeactivate);
    }

    // Without the node or its ID_MASK the member's default mask stays. For INVERT_STATE that is
    // every bit, so a menu that gives only names there still switches off all menus with a MENU_ID
    // other than 0.
    auto readRule = [&](const wchar_t* key, std::vector<std::wstring>& names, uint32_t& mask) {
        if (const XMLNode* rule = node.findChild(key)) {
            mask = readMask(*rule, L"ID_MASK", mask);
            appendItems(names, rule);
        }
    };
    readRule(L"INVERT_STATE", m_invertNames, m_invertMask);
    readRule(L"SAME_STATE", m_sameNames, m_sameMask);
    readRule(L"IGNORE_STATE", m_ignoreNames, m_ignoreMask);

    // Only names are kept, because the manager loads its global links after the menus.
    appendItems(m_globalLinkNames, node.findChild(L"GUIMENULINKS"));

    for (XMLNode* child : node.getChildren()) {
        const std::wstring& kind = child->getName();
        if (kind == L"GUIMENULINK") {
            GUIMenuLinkN* link = GUIMenuLinkN::createFromNode(*child);
            link->load(*child);
            m_ownLinks.push_back(link);
        }
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"USE_ACTIVATE_GOAL")
            m_activateOverrides.emplace_back(readText(*child, L"MENU"), readText(*child, L"GOAL"));
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"USE_DEACTIVATE_GOAL")
            m_deactivateOverrides.emplace_back(readText(*child, L"MENU"), readText(*child, L"GOAL"));
    }
}

GUIMenuN::~GUIMenuN() {
    for (GUIWindow* w : m_windows)
        w->release();
    for (GUIMenuLinkN* l : m_ownLinks)
        l->release();
}

std::vector<GUIMenuLinkN*> GUIMenuN::getLinks() const {
    std::vector<GUIMenuLinkN*> out = m_ownLinks;
    GUIMenuManagerN* manager = GUIMenuManagerN::getInstance();
    for (const std::wstring& name : m_globalLinkNames)
        if (GUIMenuLinkN* l = manager->findLink(name))
            out.push_back(l);
    return out;
}

GUIMenuLinkN* GUIMenuN::findLink(const std::wstring& name) const {
    for (GUIMenuLinkN* l : m_ownLinks)
        if (l->getName() == name)
            return l;
    return GUIMenuManagerN::getInstance()->findLink(name);
}

// Replaces the contents of out. A menu that matches the mask and is also named appears twice;
// unknown names are skipped.
void GUIMenuN::collectByRule(std::vector<GUIMenuN*>& out, uint32_t mask,
                             const std::vector<std::wstring>& names) const {
    GUIMenuManagerN* manager = GUIMenuManagerN::getInstance();
    out = manager->collectMenusByMask(mask);
    for (const std::wstring& name : names)
        if (GUIMenuN* m = manager->findMenu(name))
            out.push_back(m);
}

void GUIMenuN::activate(const double& speed) {
    // Tested before any work is spent. If A and B switch each other on, B's call back into A ends
    // here, and B's rules cannot switch A off either, as deactivate makes the same test.
    if (m_busy)
        return;
    GUIMenuManagerN* manager = GUIMenuManagerN::getInstance();
    GUIMenuManagerN::WorkScope work(*manager);
    if (!manager->spendWork(L"activating \"" + getName() + L"\""))
        return;
    // An action further down may drop the last outside reference to this menu. The matching
    // release comes last because no member may be touched after it.
    addRef();
    m_busy = true;
    m_active = true;

    // Done before any blend or deactivation, so menus switched off below already use their new
    // goal. An override lasts until another replaces it; an empty goal restores the menu's own.
    for (const GoalOverride& o : m_activateOverrides)
        if (GUIMenuN* m = manager->findMenu(o.first))
            m->m_currentActivateGoal = o.second.empty() ? m->m_activateGoal : o.second;
    for (const GoalOverride& o : m_deactivateOverrides)
        if (GUIMenuN* m = manager->findMenu(o.first))
            m->m_currentDeactivateGoal = o.second.empty() ? m->m_deactivateGoal : o.second;

    for (size_t i = 0; i < m_windows.size(); ++i) {
        if (m_ignoreOnActivate[i])
            continue;
        GUIWindow* w = m_windows[i];
        // With current goal X and configured goal Y, a window that has only Y blends to Y; one
        // with neither is sent to AN without a test.
        const std::wstring goal = w->hasAnimationGoal(m_currentActivateGoal) ? m_currentActivateGoal
                                  : w->hasAnimationGoal(m_activateGoal)      ? m_activateGoal
                                                                             : std::wstring(L"AN");
        w->blendToAnimationGoal(goal, speed, false);
    }

    std::vector<GUIMenuN*> leaveAlone;
    collectByRule(leaveAlone, m_ignoreMask, m_ignoreNames);
    auto switchable = [&](GUIMenuN* m) {
        return m != this && std::find(leaveAlone.begin(), leaveAlone.end(), m) == leaveAlone.end();
    };
    std::vector<GUIMenuN*> off;
    collectByRule(off, m_invertMask, m_invertNames);
    for (GUIMenuN* m : off)
        if (switchable(m))
            m->deactivate(speed);
    // Switching on comes second, so a menu matched by both rules ends up on. Each menu activated
    // here applies its own rules too and may switch off one activated just before it.
    std::vector<GUIMenuN*> on;
    collectByRule(on, m_sameMask, m_sameNames);
    for (GUIMenuN* m : on)
        if (switchable(m))
            m->activate(speed);

    std::vector<GUIMenuLinkN*> links = getLinks();
    for (GUIMenuLinkN* l : links)
        l->addRef();
    for (GUIMenuLinkN* l : links)
        l->onMenuActivated();
    for (GUIMenuLinkN* l : links)
        l->release();

    // Fires without testing a trigger, and the result is ignored. The menu is still busy, so a
    // link that activates it again does not restart this sequence.
    if (!m_onActivateLink.empty())
        if (GUIMenuLinkN* l = findLink(m_onActivateLink)) {
            l->addRef();
            l->fire();
            l->release();
        }
    m_busy = false;
    release();
}

void GUIMenuN::deactivate(const double& speed) {
    // A menu in the middle of its own activation stays on.
    if (m_busy)
        return;
    m_busy = true;
    m_active = false;
    for (size_t i = 0; i < m_windows.size(); ++i) {
        if (m_ignoreOnDeactivate[i])
            continue;
        GUIWindow* w = m_windows[i];
        const std::wstring goal = w->hasAnimationGoal(m_currentDeactivateGoal) ? m_currentDeactivateGoal
                                  : w->hasAnimationGoal(m_deactivateGoal)      ? m_deactivateGoal
                                                                               : std::wstring(L"AUS");
        w->blendToAnimationGoal(goal, speed, false);
    }
    m_busy = false;
}

} // namespace Ostrel
