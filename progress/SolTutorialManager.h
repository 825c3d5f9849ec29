#pragma once
// The tutorial manager: whether, when and how a strip of the tutorial
// registry is shown. Screens, game events, variants and the scripted
// tutorials ask for strips by name; a strip is shown once per profile unless
// the request is forced, requests arriving while a strip is up wait in a
// queue, the tutorial menu is opened while a strip shows, and closing the
// last strip returns to the screen before it. It also holds the user
// tutorials of "data\loctutorials.tut" and of each variant's tutorial file:
// strips of their own whose pages point at every pile of a pile type and
// assemble their text from language texts with arguments.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class GUIWindow;
class TutorialPage;
class TutorialStrip;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class Profil;

// Use-mode bits of user tutorial pages and texts.
enum TutorialUseMode : int32_t { USE_MODE_SHORT = 1, USE_MODE_LONG = 2, USE_MODE_ALL = -1 };
// The mask of a USE_MODE value: words ALL (all bits), SHORT, LONG in order;
// other words change nothing.
int32_t parseUseMode(const std::wstring& text);

class SolTutorialManager : public sigslot::has_slots {
public:
    struct QueuedTutorial {
        std::wstring m_name;
        bool m_force = false;
        bool m_usePoint = false;
        D3DXVECTOR2 m_point{0.0f, 0.0f};
    };

    // Pins the arrow point POINT of page PAGE of strip STRIP to the position
    // given with a request for that strip.
    struct UserCoords {
        std::wstring m_strip;
        std::wstring m_page;
        std::wstring m_point;
    };

    class UserTutorialPage : public Ostrel::NamedObject {
    public:
        struct TextPart {
            std::wstring m_value;
            bool m_isTextId = false;
        };
        struct TextEntry {
            std::vector<TextPart> m_parts;
            std::wstring m_textId;
            int32_t m_useMode = USE_MODE_ALL;
            // The language text, formatted with the parts; empty when the
            // mask lacks the mode or there are more than four parts.
            std::wstring format(bool longMode) const;
        };

        // Built on the user tutorial's strip (null: no tutorial page).
        UserTutorialPage(Ostrel::XMLNode& node, Ostrel::TutorialStrip* strip);
        ~UserTutorialPage() override;
        UserTutorialPage(const UserTutorialPage&) = delete;
        UserTutorialPage& operator=(const UserTutorialPage&) = delete;

        // The texts of the entries, each non-empty one followed by a line break.
        std::wstring getText(bool longMode) const;
        void onTextRequest(Ostrel::TutorialPage& page, const std::wstring& key, std::wstring& text, bool& useKey);

        bool m_hasPileType = false;
        int32_t m_pileType = 0;
        std::vector<TextEntry> m_texts;
        Ostrel::TutorialPage* m_tutorialPage = nullptr; // one reference held
        std::wstring m_startTemplate;
        std::wstring m_goalTemplate;
        int32_t m_useMode = USE_MODE_ALL;
    };

    class UserTutorial : public Ostrel::NamedObject {
    public:
        explicit UserTutorial(Ostrel::XMLNode& node);
        ~UserTutorial() override;
        UserTutorial(const UserTutorial&) = delete;
        UserTutorial& operator=(const UserTutorial&) = delete;

        // Points every page's arrows at the running game's piles of its pile type.
        void placeArrows();
        // The pages' texts, each non-empty one followed by a further line break.
        std::wstring getText(bool longMode) const;

        std::vector<UserTutorialPage*> m_pages;
    };

    static SolTutorialManager* instance();
    ~SolTutorialManager() override;
    SolTutorialManager(const SolTutorialManager&) = delete;
    SolTutorialManager& operator=(const SolTutorialManager&) = delete;

    // A strip was shown.
    sigslot::signal0 sigShown;
    // The shown strip was closed and nothing else is shown.
    sigslot::signal0 sigClosed;
    // A table point to turn into a screen point in place.
    sigslot::signal1<D3DXVECTOR2&> sigMapPoint;

    // "data\loctutorials.tut" at start-up, a variant's tutorial file when it starts.
    void load(Ostrel::XMLNode& root);
    // True when the strip was shown or queued.
    bool showTutorial(const std::wstring& name, const bool& force, const bool& usePoint, const D3DXVECTOR2& point);
    bool showTutorial(const std::wstring& name, const bool& force);
    // Closes the shown strip; shows the next queued one, else returns to the
    // screen before the tutorial menu.
    void closeTutorial();
    // True when the window is a click-to-continue window (the click is consumed).
    bool handleClick(Ostrel::GUIWindow& window);
    // Called every frame after the strips moved on: a shown strip whose pages
    // ran out by their own clock (no click) is closed as a click on its last
    // page would close it, so the screen under it takes input again.
    void closeIfRunOut();
    // The user tutorial's text (long or short); empty without such a tutorial.
    std::wstring getTutorialText(const std::wstring& name, const bool& longMode) const;

    // A profile used for the bookkeeping instead of the active one (one reference held).
    void setProfilOverride(Profil* profil);
    Profil* getProfil() const;

    // Forgets everything loaded and shown (process exit and tests).
    void clear();

    bool isShown() const { return m_shown; }
    Ostrel::TutorialStrip* getCurrentStrip() const { return m_currentStrip; }
    const std::wstring& getTutorialMenuName() const { return m_tutorialMenu; }
    const std::vector<QueuedTutorial>& getQueue() const { return m_queue; }
    const std::vector<std::wstring>& getClickNames() const { return m_clickNames; }
    const std::vector<UserTutorial*>& getUserTutorials() const { return m_userTutorials; }
    const std::vector<UserCoords>& getUserCoords() const { return m_userCoords; }

private:
    SolTutorialManager() = default;

    std::wstring m_tutorialMenu;
    std::vector<QueuedTutorial> m_queue;
    bool m_shown = false;
    Ostrel::TutorialStrip* m_currentStrip = nullptr;
    std::vector<std::wstring> m_clickNames;
    Profil* m_profilOverride = nullptr;
    std::vector<UserTutorial*> m_userTutorials;
    std::vector<UserCoords> m_userCoords;
};

} // namespace Solitaire
