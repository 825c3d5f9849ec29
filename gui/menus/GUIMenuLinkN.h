#pragma once
// A menu link: the reactive part of the menu system. It waits for a key
// combination, a left or right click on a window (by USER_ID) or a direct
// firing, checks which menus are active and whether the pointer is over given
// windows, and then runs its action at once or after its wait time. The plain
// link activates menus and raises named events; the link types of
// GUIMenuLinkTypes.h and the label editor replace or extend the action.

#include "core/NamedObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class GUIWindow;
class KeyState;
class XMLNode;

// One TRIGGER_KEYCOMBO: keys held together, named directly or through
// windows whose label shows the key to use.
class MenuKeyCombo {
public:
    // Items the active keyboard layout knows as key names become keys, the others window names.
    explicit MenuKeyCombo(const XMLNode& node);

    // The keys, then per window the key typing the first character of its label.
    std::vector<unsigned char> resolveKeys() const;

    const std::vector<unsigned char>& getKeys() const { return m_keys; }
    const std::vector<std::wstring>& getWindowNames() const { return m_windows; }

private:
    std::vector<unsigned char> m_keys;
    std::vector<std::wstring> m_windows;
};

class GUIMenuLinkN : public NamedObject {
public:
    // A new link of the class for the element's TYPE (one reference for the
    // caller), with the defaults and nothing read yet.
    static GUIMenuLinkN* createFromNode(const XMLNode& node);

    GUIMenuLinkN();
    ~GUIMenuLinkN() override;
    GUIMenuLinkN(const GUIMenuLinkN&) = delete;
    GUIMenuLinkN& operator=(const GUIMenuLinkN&) = delete;

    // Reads the GUIMENULINK element; link types read their own keys after these.
    void load(XMLNode& node) override;

    virtual bool testKeyTrigger(KeyState& keys, const unsigned char& key);
    virtual bool testLeftClickTrigger(GUIWindow& window);
    virtual bool testRightClickTrigger(GUIWindow& window);
    // Runs the action now, or starts a wait timer; BREAK_AFTER_AKTION in every case.
    virtual bool fire();
    // A menu that lists the link was activated.
    virtual void onMenuActivated() {}
    // Counts the wait timers down by the frame time in seconds.
    virtual void update(const double& dt);
    // Once, after the menu file is loaded.
    virtual void onMenusLoaded() {}
    virtual bool canTrigger();
    // The action; returns BREAK_AFTER_AKTION.
    virtual bool execute();

    bool breaksAfterAction() const { return m_breakAfterAction; }
    uint32_t getPriority() const { return m_priority; }
    float getWaitTime() const { return m_waitTime; }
    uint32_t getMaxParallel() const { return m_maxParallel; }
    size_t getPendingCount() const { return m_pending.size(); }
    const std::vector<MenuKeyCombo>& getKeyCombos() const { return m_combos; }
    const std::vector<std::wstring>& getMenusToActivate() const { return m_activateMenus; }

    // Priority order for a stable sort: higher first, compared unsigned.
    static bool compareLinkPriority(const GUIMenuLinkN* a, const GUIMenuLinkN* b);

protected:
    // ACTIVATE_MENUS (last name first) and CALL_EVENTS, as each type keeps them.
    void runMenusAndEvents(bool menus, bool events);

    std::vector<std::wstring> m_canIfActive;
    uint32_t m_canIfActiveMask = 0;
    std::vector<std::wstring> m_cantIfActive;
    uint32_t m_cantIfActiveMask = 0;
    std::vector<MenuKeyCombo> m_combos;
    std::vector<std::wstring> m_leftClickIds;
    std::vector<std::wstring> m_rightClickIds;
    std::vector<std::wstring> m_activateMenus;
    std::vector<std::wstring> m_mouseOver;
    bool m_breakAfterAction = true;
    std::vector<std::wstring> m_callEvents;
    bool m_continuousKeyTrigger = false;
    uint32_t m_priority = 0;
    uint32_t m_maxParallel = 0xFFFFFFFFu;
    float m_waitTime = 0.0f;
    std::vector<float> m_pending; // seconds left, oldest first
};

} // namespace Ostrel
