#pragma once
// Scripted hands-on tutorials ("data\exttutorial.tut"): a real game walked
// through page by page. Each page decides which cards and piles the player
// may touch (the rule engine's enabled lists), shows its strip after a short
// delay, keeps arrows on named cards, piles and windows, and names the page
// that follows a click on a card or pile, a click that did nothing, or a
// button. The game object starts one by name, feeds it clicks and buttons
// and advances it every frame.

#include "core/NamedObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Ostrel {
class TutorialPage;
class TutorialStrip;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class ExtendedTutorialPage : public Ostrel::NamedObject {
public:
    // One tutorial page of the page's strip, with its text and its arrows.
    struct TutorialPageEntry {
        std::vector<std::wstring> m_objects; // cards and piles to point at
        std::vector<std::wstring> m_windows; // windows to point at
        std::wstring m_textId;
        std::wstring m_startTemplate;
        std::wstring m_endTemplate;
        Ostrel::TutorialPage* m_tutorialPage = nullptr; // one reference held
    };

    // The four name lists and the clear flags applied on entering or leaving.
    struct ListChanges {
        std::vector<std::wstring> m_cardsToAdd;
        std::vector<std::wstring> m_pilesToAdd;
        std::vector<std::wstring> m_cardsToRemove;
        std::vector<std::wstring> m_pilesToRemove;
        bool m_clearCards = false;
        bool m_clearPiles = false;
        void apply() const;
    };

    explicit ExtendedTutorialPage(Ostrel::XMLNode& node);
    ~ExtendedTutorialPage() override;
    ExtendedTutorialPage(const ExtendedTutorialPage&) = delete;
    ExtendedTutorialPage& operator=(const ExtendedTutorialPage&) = delete;

    // Entering (true) or leaving (false) the page.
    void setActive(const bool& active);
    // 2 with next set when the object is listed (NEXT when acted, NEXT_FAIL
    // when not); else END_ON_NF or END_ON_NF_FAIL with next untouched.
    int32_t nextForCard(std::wstring& next, const std::wstring& object, const bool& acted) const;
    // 2 with next set when the window is in NEXT_GUI, else 0.
    int32_t nextForButton(std::wstring& next, const std::wstring& window) const;
    bool isButtonRefused(const std::wstring& window) const;
    void onTextRequest(Ostrel::TutorialPage& page, const std::wstring& key, std::wstring& text, bool& useKey);
    // Counts the show delay down with the game frame time; true once when it runs out.
    bool countDown(const float& dt);
    // Points every entry's arrows at its cards, piles and windows.
    void placeArrows();

    bool isActive() const { return m_active; }
    float getTimer() const { return m_timer; }
    Ostrel::TutorialStrip* getStrip() const { return m_strip; }
    const std::vector<TutorialPageEntry>& getEntries() const { return m_entries; }

    ListChanges m_enter;
    ListChanges m_leave;
    std::map<std::wstring, std::wstring> m_next;
    int32_t m_endOnNotFound = 0;
    std::map<std::wstring, std::wstring> m_nextFail;
    int32_t m_endOnNotFoundFail = 0;
    std::map<std::wstring, std::wstring> m_nextGui;
    float m_showDelay = 0.5f;
    std::vector<std::wstring> m_refusedButtons;

private:
    Ostrel::TutorialStrip* m_strip = nullptr; // one reference held
    std::vector<TutorialPageEntry> m_entries;
    bool m_active = false;
    float m_timer = 0.5f;
};

class ExtendedTutorial : public Ostrel::NamedObject {
public:
    explicit ExtendedTutorial(Ostrel::XMLNode& node);
    ~ExtendedTutorial() override;
    ExtendedTutorial(const ExtendedTutorial&) = delete;
    ExtendedTutorial& operator=(const ExtendedTutorial&) = delete;

    // Each returns true while the tutorial is still running.
    bool start();
    bool onButtonClicked(const std::wstring& window);
    bool onCardEvent(const std::wstring& object, const bool& acted);
    // Leaves the current page; the tutorial is over.
    void stop();

    ExtendedTutorialPage* findPage(const std::wstring& name) const;
    ExtendedTutorialPage* getCurrentPage() const { return m_current; }
    const std::map<std::wstring, ExtendedTutorialPage*>& getPages() const { return m_pages; }
    const std::wstring& getStartPage() const { return m_startPage; }
    const std::vector<std::wstring>& getCancelledTutorials() const { return m_cancelled; }

private:
    bool follow(int32_t code, const std::wstring& next);

    std::map<std::wstring, ExtendedTutorialPage*> m_pages;
    std::wstring m_startPage;
    ExtendedTutorialPage* m_current = nullptr;
    std::vector<std::wstring> m_cancelled;
};

class ExtendedTutorialList {
public:
    static ExtendedTutorialList* instance();
    ~ExtendedTutorialList();
    ExtendedTutorialList(const ExtendedTutorialList&) = delete;
    ExtendedTutorialList& operator=(const ExtendedTutorialList&) = delete;

    // The root of "data\exttutorial.tut"; appends. Needs the tutorial registry loaded first.
    void load(Ostrel::XMLNode& root);
    bool start(const std::wstring& name);
    bool isRunning() const { return m_running != nullptr; }
    // False only while the running tutorial's page refuses that window.
    bool isButtonAllowed(const std::wstring& window) const;
    bool onButtonClicked(const std::wstring& window);
    bool onCardEvent(const std::wstring& object, const bool& acted);
    // Game frame time in seconds, while the game screen is active.
    void update(const float& dt);
    // The running tutorial ends with its game: it leaves its page and no
    // longer refuses buttons or follows clicks.
    void stop();

    ExtendedTutorial* getRunning() const { return m_running; }
    const std::vector<ExtendedTutorial*>& getTutorials() const { return m_tutorials; }
    // Releases every tutorial (process exit and tests).
    void clear();

private:
    ExtendedTutorialList() = default;

    std::vector<ExtendedTutorial*> m_tutorials;
    ExtendedTutorial* m_running = nullptr;
};

} // namespace Solitaire
