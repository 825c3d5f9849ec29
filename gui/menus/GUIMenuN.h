#pragma once
// One screen state of the menu system: a named set of GUI windows that blend
// to the menu's activate goal when it is activated and to its deactivate goal
// when it is deactivated, the rules that switch other menus off or on with
// it (by name or by MENU_ID mask), its own links, the global links it lists
// and a link fired whenever it is activated.

#include "core/NamedObject.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel {

class GUIMenuLinkN;
class GUIWindow;
class XMLNode;

class GUIMenuN : public NamedObject {
public:
    // From a GUIMENU element; the windows it links must exist in the GUI system.
    explicit GUIMenuN(XMLNode& node);
    ~GUIMenuN() override;
    GUIMenuN(const GUIMenuN&) = delete;
    GUIMenuN& operator=(const GUIMenuN&) = delete;

    // The speed goes unchanged to every blend and to every menu switched by the rules.
    void activate(const double& speed);
    void deactivate(const double& speed);
    bool isActive() const { return m_active; }

    // Own links in file order, then the global links named in GUIMENULINKS that exist now.
    std::vector<GUIMenuLinkN*> getLinks() const;
    // Own link of that NAME, else the global one, else null.
    GUIMenuLinkN* findLink(const std::wstring& name) const;

    uint32_t getMenuId() const { return m_menuId; }
    double getSpeed() const { return m_speed; }
    bool usesOnlyOwnLinks() const { return m_onlyOwnLinks; }
    const std::vector<GUIWindow*>& getLinkedWindows() const { return m_windows; }
    const std::wstring& getCurrentActivateGoal() const { return m_currentActivateGoal; }
    const std::wstring& getCurrentDeactivateGoal() const { return m_currentDeactivateGoal; }
    void setCurrentActivateGoal(const std::wstring& goal) { m_currentActivateGoal = goal; }
    void setCurrentDeactivateGoal(const std::wstring& goal) { m_currentDeactivateGoal = goal; }
    const std::wstring& getActivateGoal() const { return m_activateGoal; }
    const std::wstring& getDeactivateGoal() const { return m_deactivateGoal; }

private:
    using GoalOverride = std::pair<std::wstring, std::wstring>; // menu, goal

    void collectByRule(std::vector<GUIMenuN*>& out, uint32_t mask,
                       const std::vector<std::wstring>& names) const;

    bool m_active = false;
    std::vector<std::wstring> m_invertNames;
    uint32_t m_invertMask = 0xFFFFFFFFu;
    std::vector<std::wstring> m_sameNames;
    uint32_t m_sameMask = 0;
    std::vector<std::wstring> m_ignoreNames;
    uint32_t m_ignoreMask = 0;
    uint32_t m_menuId = 0;
    std::vector<GUIWindow*> m_windows;
    std::vector<bool> m_ignoreOnActivate;
    std::vector<bool> m_ignoreOnDeactivate;
    std::vector<std::wstring> m_globalLinkNames;
    std::vector<GUIMenuLinkN*> m_ownLinks;
    std::vector<GoalOverride> m_activateOverrides;
    std::vector<GoalOverride> m_deactivateOverrides;
    bool m_busy = false;
    double m_speed = 1.0;
    std::wstring m_currentActivateGoal = L"AN";
    std::wstring m_activateGoal = L"AN";
    std::wstring m_currentDeactivateGoal = L"AUS";
    std::wstring m_deactivateGoal = L"AUS";
    bool m_onlyOwnLinks = false;
    std::wstring m_onActivateLink;
};

} // namespace Ostrel
