/*
 * Puts the singletons behind the tutorial system into a known state, so that a test can drive them
 * through short accessors and read the outcome as plain names and counts. The fixture empties the
 * stores, then loads strips, menus and texts, and makes one profile active. A request through
 * tutorials() then finds its strip in registry(), switches menus() to the tutorial menu and
 * records the strip in that profile. Tests that need user tutorials load them after SetUp, because
 * those refer to the strip and page templates loaded here.
 */
#pragma once
// Shared pieces of the tutorial tests: a tutorial file with strip, page and
// point templates and a few screen strips, menus with a tutorial menu, an
// active profile, language texts, and every store involved emptied around
// each test.

#include "ProgressTestSupport.h"

#include "cards/rules/Kartenmanager.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "progress/ExtendedTutorial.h"
#include "progress/SolTutorialManager.h"
#include "tests/support/EngineDevice.h"

#include <string>
#include <vector>

namespace tutorialtest {

using progresstest::parse;

// Templates: a strip template without pages, a page template on the window
// "BOX", two point templates; screen strips of one and two pages.
inline const wchar_t* kRegistryFile =
    L"<TUTORIAL><VORLAGEN>"
    L"<STRIP_VORLAGE NAME=\"LEER\"/>"
    L"<PAGE_VORLAGE NAME=\"SEITE\" GUIWINDOW=\"BOX\" TEXT_ID=\"KEY\"/>"
    L"<PTS_VORLAGE NAME=\"VON\" OFFSET=\"10 10\"/>"
    L"<PTS_VORLAGE NAME=\"NACH\" OFFSET=\"0 0\"/>"
    L"</VORLAGEN>"
    L"<STRIP NAME=\"HAUPTMENU\"><PAGE NAME=\"H1\" VORLAGE=\"SEITE\"/></STRIP>"
    L"<STRIP NAME=\"OPTIONENMENU\"><PAGE NAME=\"O1\" VORLAGE=\"SEITE\"/></STRIP>"
    L"<STRIP NAME=\"ZWEI\"><PAGE NAME=\"Z1\" VORLAGE=\"SEITE\"/><PAGE NAME=\"Z2\" VORLAGE=\"SEITE\">"
    L"  <TUT_POINTS><START VORLAGE=\"VON\"/><GOAL NAME=\"ZIEL\" OFFSET=\"1 1\"/></TUT_POINTS></PAGE></STRIP>"
    L"</TUTORIAL>";

// Two of these names, HAUPTMENU and OPTIONENMENU, are also strip names in kRegistryFile, so a test
// can show a screen's strip by its menu name. INGAMEMENU has no strip there.
inline const wchar_t* kMenuFile = L"<MENUS><GUIMENUS>"
                                  L"<GUIMENU NAME=\"HAUPTMENU\" MENU_ID=\"1\"/>"
                                  L"<GUIMENU NAME=\"OPTIONENMENU\" MENU_ID=\"2\"/>"
                                  L"<GUIMENU NAME=\"INGAMEMENU\" MENU_ID=\"4\"/>"
                                  L"<GUIMENU NAME=\"TUTORIALMENU\" MENU_ID=\"8\"/>"
                                  L"</GUIMENUS></MENUS>";

// T_ARGS has two placeholders: the parts Karo and Pik give "Karo und Pik". The user tutorial also
// hands it five parts, for which the tests expect an empty text.
inline const wchar_t* kTexts = L"<TEXTE DEF_LANGUAGE=\"de\">"
                               L"<TEXT NAME=\"T_PLAIN\" LANG=\"de\">\"|Einfach|\"</TEXT>"
                               L"<TEXT NAME=\"T_ARGS\" LANG=\"de\">\"|%s und %s|\"</TEXT>"
                               L"<TEXT NAME=\"T_NAME\" LANG=\"de\">\"|Karo|\"</TEXT>"
                               L"<TEXT NAME=\"T_SHORT\" LANG=\"de\">\"|kurz|\"</TEXT>"
                               L"<TEXT NAME=\"T_LONG\" LANG=\"de\">\"|lang|\"</TEXT>"
                               L"</TEXTE>";

inline Ostrel::TutorialRegistry& registry() {
    return Ostrel::TutorialRegistry::getInstance();
}
inline Solitaire::SolTutorialManager& tutorials() {
    return *Solitaire::SolTutorialManager::instance();
}
inline Ostrel::GUIMenuManagerN& menus() {
    return *Ostrel::GUIMenuManagerN::getInstance();
}
inline std::wstring currentMenu() {
    Ostrel::GUIMenuN* m = menus().getCurrentMenu();
    return m ? m->getName() : L"<none>";
}
inline std::wstring currentStrip() {
    Ostrel::TutorialStrip* s = tutorials().getCurrentStrip();
    return s ? s->getName() : L"<none>";
}

// Counts the manager's shown and closed signals.
class Signals : public sigslot::has_slots {
public:
    // Counting starts here, so signals sent before construction are missed. Create the object
    // before the first request whose signals matter.
    Signals() {
        tutorials().sigShown.connect(this, &Signals::onShown);
        tutorials().sigClosed.connect(this, &Signals::onClosed);
    }
    void onShown() { ++shown; }
    void onClosed() { ++closed; }
    int shown = 0;
    int closed = 0;
};

class TutorialTest : public testsupport::EngineDeviceTest {
protected:
    // The stores are emptied before anything is loaded, so leftovers cannot mix with the fixture's
    // own strips and menus. The profile comes last and is active when the test body starts.
    void SetUp() override {
        testsupport::EngineDeviceTest::SetUp();
        resetStores();
        Ostrel::XMLNode tut = parse(kRegistryFile);
        registry().load(tut);
        Ostrel::XMLNode menuFile = parse(kMenuFile);
        menus().load(menuFile);
        Ostrel::XMLNode texts = parse(kTexts);
        Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(texts);
        profil = new Solitaire::Profil(std::wstring(L"Anna"));
        Solitaire::ProfilManager::instance()->addProfil(profil);
        Solitaire::ProfilManager::instance()->setActiveProfil(profil);
    }
    void TearDown() override { resetStores(); }
    // Static because it touches only singletons. They outlive a test, so it runs both before and
    // after each one.
    static void resetStores() {
        Solitaire::ExtendedTutorialList::instance()->clear();
        tutorials().clear();
        registry().clear();
        menus().clear();
        Solitaire::ProfilManager::instance()->clear();
        Solitaire::Kartenmanager::instance().clear();
        Ostrel::GUISystem::getInstance()->clear();
    }
    // Can be called again within a test: a second load adds to what the manager already holds,
    // since nothing is cleared here.
    static void loadUserTutorials(const std::wstring& text) {
        Ostrel::XMLNode root = parse(text);
        tutorials().load(root);
    }

    Solitaire::Profil* profil = nullptr;
};

} // namespace tutorialtest
