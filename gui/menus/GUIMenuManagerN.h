#pragma once
// The menu system's owner: reads the menu file (and through it the GUI files
// holding the menus' windows), owns every menu, global link and event, holds
// the current menu and the history of menus that became current, routes
// typed keys and window clicks to the links in priority order and counts the
// links' wait timers down once per frame.

#include "core/NamedObject.h"
#include "core/Sigslot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class GUIMenuLinkN;
class GUIMenuN;
class GUIWindow;
class KeyState;
class XMLNode;

// A named event links raise through CALL_EVENTS; the application listens.
class GUIMenuEventN : public NamedObject {
public:
    explicit GUIMenuEventN(const std::wstring& name) : NamedObject(name) {}
    // The link whose CALL_EVENTS named the event.
    sigslot::signal1<GUIMenuLinkN&> sigEvent;
};

class GUIMenuManagerN : public sigslot::has_slots {
public:
    // The menu that was asked for (for a history step: the one that became
    // current) and the previous current menu (null when there was none).
    sigslot::signal2<GUIMenuN&, GUIMenuN*> sigMenuChanged;

    static GUIMenuManagerN* getInstance();

    // Connects to the keyboard's typed-key signal.
    GUIMenuManagerN();
    ~GUIMenuManagerN() override;
    GUIMenuManagerN(const GUIMenuManagerN&) = delete;
    GUIMenuManagerN& operator=(const GUIMenuManagerN&) = delete;

    // Reads a menu file's top node; a second call appends.
    void load(XMLNode& root);
    // Releases every menu, link and event and forgets the history (the
    // keyboard connection stays), as before the first load.
    void clear();

    // A negative speed means the menu's own SPEED. True when a menu is current afterwards.
    bool activateMenu(GUIMenuN* menu, const double& speed);
    // False, and nothing changes, when no menu has that NAME.
    bool activateMenu(const std::wstring& name, const double& speed);
    // Moves the history index (limited to the history) and activates the
    // menu there; null, changing nothing, while the history is empty.
    GUIMenuN* stepHistory(const int32_t& offset, const double& speed);
    GUIMenuN* getHistoryMenu(const int32_t& offset) const;
    GUIMenuN* getCurrentMenu() const { return m_current; }
    const std::vector<GUIMenuN*>& getHistory() const { return m_history; }
    int32_t getHistoryIndex() const { return m_historyIndex; }

    GUIMenuN* findMenu(const std::wstring& name) const;
    GUIMenuLinkN* findLink(const std::wstring& name) const;
    GUIMenuEventN* findEvent(const std::wstring& name) const;
    // Every menu whose MENU_ID shares a bit with the mask, in file order.
    std::vector<GUIMenuN*> collectMenusByMask(uint32_t mask) const;
    const std::vector<GUIMenuN*>& getMenus() const { return m_menus; }
    const std::vector<GUIMenuLinkN*>& getLinks() const { return m_links; }

    // The real frame time in seconds: the wait timers of the links that may react.
    void update(const double& dt);

    // The links that may react now: the current menu's, then (unless it uses
    // only its own) those of every other active menu, sorted by priority.
    std::vector<GUIMenuLinkN*> collectTriggerLinks() const;

    void onKeyTyped(KeyState& keys, const unsigned char& key);
    void onWindowClicked(GUIWindow& window);
    void onWindowRightClicked(GUIWindow& window);

    // Guards of the activation chain (menu -> link -> menu ...) and of clicks
    // made by links; deeper chains are cut with a log line.
    static constexpr int kMaxActivationDepth = 32;
    static constexpr int kMaxClickDepth = 8;

    // Everything one outside call sets off (a typed key, a click, a frame, a
    // call of the application) shares one budget of menu activations and
    // clicks made by links, so rules and links that set each other off in
    // many ways at once end in bounded time.
    static constexpr int kWorkBudget = 500;
    class WorkScope {
    public:
        explicit WorkScope(GUIMenuManagerN& manager);
        ~WorkScope();
        WorkScope(const WorkScope&) = delete;
        WorkScope& operator=(const WorkScope&) = delete;

    private:
        GUIMenuManagerN& m_manager;
    };
    // One step of work; false (with one log line per outside call) once the budget is spent.
    bool spendWork(const std::wstring& what);

private:
    enum class Trigger { Key, LeftClick, RightClick };
    void dispatch(Trigger trigger, KeyState* keys, unsigned char key, GUIWindow* window);
    void connectWindows();

    std::vector<GUIMenuN*> m_menus;
    std::vector<GUIMenuLinkN*> m_links;
    std::vector<GUIMenuEventN*> m_events;
    GUIMenuN* m_current = nullptr;
    int32_t m_historyIndex = -1;
    std::vector<GUIMenuN*> m_history; // no references
    int m_activationDepth = 0;
    int m_clickDepth = 0;
    int m_workDepth = 0;
    int m_workLeft = kWorkBudget;
    bool m_workSpentLogged = false;
};

} // namespace Ostrel
