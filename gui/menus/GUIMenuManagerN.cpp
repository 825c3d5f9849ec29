/*
 * Input becomes menu changes here: a typed key or window click runs through dispatch, which
 * collects the candidate links, tests them all and then fires those that passed. A fired link may
 * come back in through activateMenu, stepHistory or another click, so these paths are limited in
 * depth and draw on one work budget, which the outermost WorkScope refills. The object lists hold
 * each object's creation reference, m_current holds one more, and the history holds none, so it
 * must be emptied before the menus are released.
 */
#include "gui/menus/GUIMenuManagerN.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/input/InputState.h"
#include "gui/FindByName.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuLinkN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/menus/MenuData.h"

#include <algorithm>

namespace Ostrel {

using namespace menudata;

namespace {

// Holds one reference to each object of a list while the list is worked through.
template <class T> class Held {
public:
    // The list is a copy, so the source may change while it is worked through. Copying a holder
    // would release each object twice for one addRef.
    explicit Held(std::vector<T*> list) : m_list(std::move(list)) {
        for (T* t : m_list)
            t->addRef();
    }
    ~Held() {
        for (T* t : m_list)
            t->release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    const std::vector<T*>& get() const { return m_list; }

private:
    std::vector<T*> m_list;
};

} // namespace

GUIMenuManagerN* GUIMenuManagerN::getInstance() {
    static GUIMenuManagerN instance;
    return &instance;
}

GUIMenuManagerN::GUIMenuManagerN() {
    DirectInputInterface::getInstance()->getInputState()->m_keyState.sigKeyTyped.connect(
        this, &GUIMenuManagerN::onKeyTyped);
}

GUIMenuManagerN::~GUIMenuManagerN() {
    clear();
}

// The lists are swapped into locals before their objects are released, so a destructor that looks
// something up here finds empty lists. The current menu gets two releases: one for m_current, one
// for m_menus.
void GUIMenuManagerN::clear() {
    GUIMenuN* current = m_current;
    m_current = nullptr;
    m_history.clear();
    m_historyIndex = -1;
    if (current)
        current->release();
    std::vector<GUIMenuN*> menus;
    menus.swap(m_menus);
    std::vector<GUIMenuLinkN*> links;
    links.swap(m_links);
    std::vector<GUIMenuEventN*> events;
    events.swap(m_events);
    for (GUIMenuN* m : menus)
        m->release();
    for (GUIMenuLinkN* l : links)
        l->release();
    for (GUIMenuEventN* e : events)
        e->release();
}

GUIMenuManagerN::WorkScope::WorkScope(GUIMenuManagerN& manager) : m_manager(manager) {
    // Only the outermost scope refills the budget: going from depth 0 to 1 sets 500, while 1 to 2
    // carries on with what is left. Otherwise a cycle could renew its own budget.
    if (m_manager.m_workDepth++ == 0) {
        m_manager.m_workLeft = kWorkBudget;
        m_manager.m_workSpentLogged = false;
    }
}

GUIMenuManagerN::WorkScope::~WorkScope() {
    --m_manager.m_workDepth;
}

bool GUIMenuManagerN::spendWork(const std::wstring& what) {
    // Calls 1 to 500 succeed, call 501 logs, and later ones fail quietly until the next refill. An
    // activateMenu call usually costs two steps, one there and one in GUIMenuN::activate, so 500
    // allows at most 250 such changes.
    if (m_workLeft > 0) {
        --m_workLeft;
        return true;
    }
    if (!m_workSpentLogged) {
        m_workSpentLogged = true;
        logWarning(L"Menus: more than " + std::to_wstring(kWorkBudget) +
                   L" activations and link clicks from one event (menus and links setting each other off); " +
                   what + L" and the rest dropped");
    }
    return false;
}

void GUIMenuManagerN::load(XMLNode& root) {
    WorkScope work(*this);
    GUISystem* gui = GUISystem::getInstance();
    // The GUI files come first because the GUIMenuN constructor looks its windows up by name and
    // leaves out those it cannot find.
    for (const XMLNode* child : root.getChildren()) {
        if (child->getName() != L"GUI")
            continue;
        const XMLAttribute* file = child->findAttribute(L"FILE");
        if (!file)
            continue;
        XMLNode tree;
        if (tree.load(file->getValue(), 0))
            gui->loadGui(tree);
        else
            logWarning(L"Menu file: GUI file \"" + file->getValue() +
                       L"\" cannot be read; its windows are missing");
    }

    XMLNode* menusNode = root.findChild(L"GUIMENUS");
    if (menusNode) {
        std::vector<GUIMenuN*> loaded;
        for (XMLNode* child : menusNode->getChildren())
            if (child->getName() == L"GUIMENU") {
                GUIMenuN* menu = new GUIMenuN(*child);
                m_menus.push_back(menu);
                loaded.push_back(menu);
            }
        for (XMLNode* child : menusNode->getChildren())
            if (child->getName() == L"GUIMENULINK") {
                GUIMenuLinkN* link = GUIMenuLinkN::createFromNode(*child);
                link->load(*child);
                m_links.push_back(link);
            }
        for (XMLNode* child : menusNode->getChildren())
            if (child->getName() == L"GUIEVENT")
                m_events.push_back(new GUIMenuEventN(readText(*child, L"NAME")));

        Held<GUIMenuN> held(loaded);
        for (GUIMenuN* menu : held.get()) {
            // The flag is read at the menu's turn, since an earlier activation may have cleared
            // it. With A and B both ACTIVE, default rules and MENU_ID 2 for B, activating A
            // switches B off and B is not started.
            if (menu->isActive())
                menu->activate(0.0);
            Held<GUIMenuLinkN> links(menu->getLinks());
            // Every menu, link and event of the file exists by now. A global link listed by two
            // menus is called once for each.
            for (GUIMenuLinkN* l : links.get())
                l->onMenusLoaded();
        }

        if (const XMLAttribute* start = menusNode->findAttribute(L"ACTIVE_MENU")) {
            if (GUIMenuN* menu = findMenu(start->getValue()))
                activateMenu(menu, 0.0);
            else
                logWarning(L"Menu file: ACTIVE_MENU \"" + start->getValue() +
                           L"\" is no menu; no menu is current");
        }
        if (const XMLAttribute* speedAttr = menusNode->findAttribute(L"DEACTIVATE_ACTIVATE_START_SPEED")) {
            // Switches the current menu off at speed 0 and on again at the given speed. Calling
            // the menu directly adds no history entry and sends no sigMenuChanged. The extra
            // reference covers links that replace the current menu meanwhile.
            if (GUIMenuN* menu = m_current) {
                menu->addRef();
                const double speed = speedAttr->asDouble();
                menu->deactivate(0.0);
                menu->activate(speed < 0.0 ? menu->getSpeed() : speed);
                menu->release();
            }
        }
    }
    connectWindows();
}

void GUIMenuManagerN::connectWindows() {
    std::vector<GUIWindow*> all;
    GUISystem::getInstance()->collectAllWindows(all);
    for (GUIWindow* w : all) {
        // After a second load some windows are already connected; without the disconnect one click
        // would be dispatched twice.
        w->sigClicked.disconnect(this);
        w->sigRightClicked.disconnect(this);
        w->sigClicked.connect(this, &GUIMenuManagerN::onWindowClicked);
        w->sigRightClicked.connect(this, &GUIMenuManagerN::onWindowRightClicked);
    }
}

bool GUIMenuManagerN::activateMenu(GUIMenuN* menu, const double& speed) {
    if (!menu)
        return m_current != nullptr;
    // Nested calls of activateMenu and stepHistory count together: with 32 open, the 33rd is
    // dropped.
    if (m_activationDepth >= kMaxActivationDepth) {
        logWarning(L"Menus: activating \"" + menu->getName() + L"\" nests deeper than " +
                   std::to_wstring(kMaxActivationDepth) + L" activations (a cycle of links?); dropped");
        return m_current != nullptr;
    }
    WorkScope work(*this);
    if (!spendWork(L"activating \"" + menu->getName() + L"\""))
        return m_current != nullptr;
    ++m_activationDepth;
    menu->addRef(); // held through the call: a nested activation may take over the current menu
    GUIMenuN* previous = m_current; // its reference as current passes to this call
    // This second reference belongs to m_current, which is set before activate so that links fired
    // inside already see the new menu as current.
    menu->addRef();
    m_current = menu;
    menu->activate(speed < 0.0 ? menu->getSpeed() : speed);
    // Entries ahead of the index are lost. With history A, B, C and index 0, activating D moves
    // the index to 1, cuts the list to A and appends D. Activating the current menu again adds
    // nothing, nor does an activation during which clear() ran, as m_current is then null.
    if (m_current && m_current != previous) {
        ++m_historyIndex;
        m_history.resize(size_t(m_historyIndex));
        m_history.push_back(m_current);
    }
    sigMenuChanged.emit(*menu, previous);
    if (previous)
        previous->release();
    menu->release();
    --m_activationDepth;
    return m_current != nullptr;
}

bool GUIMenuManagerN::activateMenu(const std::wstring& name, const double& speed) {
    GUIMenuN* menu = findMenu(name);
    if (!menu)
        return false;
    return activateMenu(menu, speed);
}

GUIMenuN* GUIMenuManagerN::stepHistory(const int32_t& offset, const double& speed) {
    if (m_history.empty())
        return nullptr;
    if (m_activationDepth >= kMaxActivationDepth) {
        logWarning(L"Menus: a history step nests deeper than " + std::to_wstring(kMaxActivationDepth) +
                   L" activations (a cycle of links?); dropped");
        return m_current;
    }
    WorkScope work(*this);
    if (!spendWork(L"a history step"))
        return m_current;
    ++m_activationDepth;
    const int64_t last = int64_t(m_history.size()) - 1;
    // 64 bits keep the sum from overflowing. With four entries and index 2, offset -5 gives -3 and
    // is raised to 0, while offset 5 gives 7 and is lowered to 3.
    int64_t index = int64_t(m_historyIndex) + offset;
    index = std::max<int64_t>(0, std::min(index, last));
    m_historyIndex = int32_t(index);
    GUIMenuN* previous = m_current;
    GUIMenuN* menu = m_history[size_t(index)];
    menu->addRef();
    m_current = menu;
    menu->addRef();
    menu->activate(speed < 0.0 ? menu->getSpeed() : speed);
    // Links run by activate may have replaced or cleared the current menu, so it is read again and
    // held while listeners run.
    GUIMenuN* now = m_current;
    if (now) {
        now->addRef();
        sigMenuChanged.emit(*now, previous);
    }
    if (previous)
        previous->release();
    menu->release();
    if (now)
        now->release();
    --m_activationDepth;
    return m_current;
}

// Limits the index as stepHistory does, but moves nothing. The returned pointer carries no
// reference.
GUIMenuN* GUIMenuManagerN::getHistoryMenu(const int32_t& offset) const {
    if (m_history.empty())
        return nullptr;
    const int64_t last = int64_t(m_history.size()) - 1;
    int64_t index = int64_t(m_historyIndex) + offset;
    index = std::max<int64_t>(0, std::min(index, last));
    return m_history[size_t(index)];
}

GUIMenuN* GUIMenuManagerN::findMenu(const std::wstring& name) const {
    return findByName(m_menus, name);
}

GUIMenuLinkN* GUIMenuManagerN::findLink(const std::wstring& name) const {
    return findByName(m_links, name);
}

GUIMenuEventN* GUIMenuManagerN::findEvent(const std::wstring& name) const {
    return findByName(m_events, name);
}

std::vector<GUIMenuN*> GUIMenuManagerN::collectMenusByMask(uint32_t mask) const {
    std::vector<GUIMenuN*> out;
    if (mask == 0)
        return out;
    // MENU_ID 6 matches mask 2 but not mask 1; a menu with MENU_ID 0 matches no mask.
    for (GUIMenuN* m : m_menus)
        if ((m->getMenuId() & mask) != 0)
            out.push_back(m);
    return out;
}

std::vector<GUIMenuLinkN*> GUIMenuManagerN::collectTriggerLinks() const {
    std::vector<GUIMenuLinkN*> out;
    if (m_current) {
        out = m_current->getLinks();
        if (m_current->usesOnlyOwnLinks())
            return out;
    }
    for (GUIMenuN* m : m_menus) {
        if (m == m_current || !m->isActive())
            continue;
        const std::vector<GUIMenuLinkN*> links = m->getLinks();
        out.insert(out.end(), links.begin(), links.end());
    }
    // The sort is stable, so among links of equal priority the current menu's stay ahead of the
    // others.
    std::stable_sort(out.begin(), out.end(), &GUIMenuLinkN::compareLinkPriority);
    return out;
}

void GUIMenuManagerN::update(const double& dt) {
    WorkScope work(*this);
    // The list is fixed before the first timer runs, so links of a menu activated in this loop
    // wait for the next call.
    Held<GUIMenuLinkN> links(collectTriggerLinks());
    for (GUIMenuLinkN* l : links.get())
        l->update(dt);
}

void GUIMenuManagerN::onKeyTyped(KeyState& keys, const unsigned char& key) {
    dispatch(Trigger::Key, &keys, key, nullptr);
}

void GUIMenuManagerN::onWindowClicked(GUIWindow& window) {
    dispatch(Trigger::LeftClick, nullptr, 0, &window);
}

void GUIMenuManagerN::onWindowRightClicked(GUIWindow& window) {
    dispatch(Trigger::RightClick, nullptr, 0, &window);
}

void GUIMenuManagerN::dispatch(Trigger trigger, KeyState* keys, unsigned char key, GUIWindow* window) {
    if (trigger != Trigger::Key) {
        // Clicks made by CREATE_CLICK links come back here; a link that clicks
        // the window that triggers it would never end.
        if (m_clickDepth >= kMaxClickDepth) {
            logWarning(L"Menus: click on \"" + window->getName() + L"\" made by links nests deeper than " +
                       std::to_wstring(kMaxClickDepth) +
                       L" clicks (a link clicking its own trigger?); dropped");
            return;
        }
    }
    WorkScope work(*this);
    // The passed list holds bare pointers, so these references must last until firing ends, even
    // if an action clears the manager.
    Held<GUIMenuLinkN> links(collectTriggerLinks());
    std::vector<GUIMenuLinkN*> passed;
    // Every test runs before any action: the conditions are those of the event's moment.
    for (GUIMenuLinkN* l : links.get()) {
        bool hit = false;
        switch (trigger) {
        case Trigger::Key:
            hit = l->testKeyTrigger(*keys, key);
            break;
        case Trigger::LeftClick:
            hit = l->testLeftClickTrigger(*window);
            break;
        case Trigger::RightClick:
            hit = l->testRightClickTrigger(*window);
            break;
        }
        if (hit)
            passed.push_back(l);
    }
    // Raised only while a click's links fire: the outside click enters at 0, and the ninth click
    // of a nested chain is the first dropped.
    if (trigger != Trigger::Key)
        ++m_clickDepth;
    // The first fire() that returns true keeps the event from the links after it. A link that
    // passed is still fired if an earlier one switched its menu off but returned false.
    for (GUIMenuLinkN* l : passed)
        if (l->fire())
            break;
    if (trigger != Trigger::Key)
        --m_clickDepth;
}

} // namespace Ostrel
