// The game's screens as shipped: the menu file and every screen file it names
// load without complaint, every menu, window, goal and tooltip the game looks
// up is there with the right kind, the links walk from the start screen to
// the main screen and back, and the start, main and new-player screens draw
// as the skin paints them.

#include "ControlTestUtil.h"
#include "MenuTestUtil.h"

#include "GuiReplayUtil.h"
#include "core/Logger.h"
#include "graphics2d/AnimationLibrary.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/controls/GUIScrollPanel.h"
#include "gui/controls/GUISlider.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Ostrel;
using namespace controltest;
using menutest::menu;
using menutest::menus;

namespace {

// Narrows the text one character at a time, which keeps ASCII unchanged. The result goes only into
// failure messages and traces, so a character outside that range would garble a message and change
// no check.
std::string menuText(const std::wstring& s) {
    return std::string(s.begin(), s.end());
}

// Adds the menu manager to ControlTest. The manager is a singleton that outlives a test, so it is
// emptied on both sides of the test body. A test opens screens with loadMenus(), lets time pass
// with frames(), and then asks the manager or a drawn picture for the outcome.
class ShippedMenus : public ControlTest {
protected:
    // The base goes first because it sets up what the rest builds on. The keyboard layout is read
    // once per process, so later tests return from that call at once.
    void SetUp() override {
        ControlTest::SetUp();
        menutest::loadKeyboardLayout();
        menus().clear();
    }
    // Undoes SetUp in reverse: the menus go while the base fixture is still up.
    void TearDown() override {
        menus().clear();
        ControlTest::TearDown();
    }
    // The menu file as the game reads it; returns what was logged.
    std::wstring loadMenus() {
        XMLNode file;
        // EXPECT and not ASSERT, because the fatal macros return without a value and so can't be
        // used in a function that returns a string.
        EXPECT_TRUE(file.load(L"data\\GUI\\menus.mnu"));
        // Capturing starts after the XML has been read, so the returned text holds what is logged
        // while the manager loads the menus, and nothing from the file read above.
        LogCapture log;
        menus().load(file);
        return log.text();
    }
    // Runs the GUI and the menus for a while in frames of a 60th of a second.
    void frames(double seconds) {
        // The loop counts simulated time and doesn't wait. The small allowance absorbs the
        // rounding error of the repeated addition, so a sum just short of the end doesn't earn an
        // extra frame: 1.0 gives 60 frames, 0.5 gives 30 and 0.05 gives 3.
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) {
            // Both get the same time step, the windows before the menus. With only one of them
            // updated, menu changes and window animations would drift apart.
            gui().update(1.0 / 60.0);
            menus().update(1.0 / 60.0);
        }
    }
    // Clicks the middle of the window as it lies now, so let a moving screen come to rest with
    // frames() first. Three frames follow the click, so callers can look at the current menu
    // straight away.
    void clickWindow(const wchar_t* name) {
        GUIWindow* w = gui().findWindow(name);
        // A missing window ends only this helper and not the calling test. The caller goes on, and
        // its own check of the current menu then fails as well.
        ASSERT_NE(w, nullptr) << menuText(name);
        const FRECT r = w->getRect();
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        frames(0.05);
    }
};

// Kinds of window the game takes the named windows as.
enum class Kind { Any, Label, Button, Toggle, Checkbox, Progress, Scroll, Slider };

// The casts also accept classes derived from the wanted one. A null window fails every kind but
// Any, so callers test for null first. Toggle stands for GUICheckboxButton and Checkbox for
// GUICheckbox; the two are easily mixed up when adding a row.
bool isKind(GUIWindow* w, Kind kind) {
    switch (kind) {
    case Kind::Any:
        return true;
    case Kind::Label:
        return dynamic_cast<GUILabel*>(w) != nullptr;
    case Kind::Button:
        return dynamic_cast<GUIButton*>(w) != nullptr;
    case Kind::Toggle:
        return dynamic_cast<GUICheckboxButton*>(w) != nullptr;
    case Kind::Checkbox:
        return dynamic_cast<GUICheckbox*>(w) != nullptr;
    case Kind::Progress:
        return dynamic_cast<GUIProgressBar*>(w) != nullptr;
    case Kind::Scroll:
        return dynamic_cast<GUIScrollPanel*>(w) != nullptr;
    case Kind::Slider:
        return dynamic_cast<GUISlider*>(w) != nullptr;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a new kind
    // needs its own case or it fails here.
    return false;
}

// One row of the table below. An empty goal list means that no goals are checked, not that the
// window must have none.
struct Expected {
    const wchar_t* name;
    Kind kind;
    std::vector<const wchar_t*> goals;
    // Rows may leave this out; null skips the tooltip check.
    const wchar_t* tooltip = nullptr;
};

TEST_F(ShippedMenus, EveryMenuWindowGoalAndTooltipTheGameLooksUpIsThere) {
    // Animations the options screen shows (the cursor pictures) come with its file.
    const std::wstring log = loadMenus();
    // Leaving out the first letter catches both "Error" and "error" in one search.
    EXPECT_TRUE(log.find(L"rror") == std::wstring::npos) << menuText(log);
    // Nothing has been activated yet, so loading alone must have made the start menu current. Two
    // nulls would compare equal here; the loop below rules that out by requiring the menu to
    // exist.
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"STARTMENU"));

    for (const wchar_t* name :
         {L"STARTMENU", L"HAUPTMENU", L"PROFILMENU", L"NEUESPROFIL", L"INGAMEMENU", L"PAUSEMENU", L"AUSWERTUNGMENU",
          L"STATISTIKENMENU", L"STATISTIKENGAMEMENU", L"HIGHSCOREEDITMENU", L"OPTIONENMENU", L"USE_SETTINGS_MENU",
          L"WARNINGMENU", L"HILFEMENU", L"CREDITSMENU", L"TUTORIALMENU", L"LEVELAUSWAHLMENU", L"FREIESSPIELMENU",
          L"SHOPMENU", L"MINIGAMEMENU", L"ACHIVEMENTS_MENU", L"EXTRASMENUW_SAVED", L"WALLPAPER_FOLDER"})
        EXPECT_NE(menu(name), nullptr) << "menu " << menuText(name);

    // Goal sets shared by several rows. The goals are looked up one by one, so their order here
    // has no meaning.
    const std::vector<const wchar_t*> anAus = {L"AN", L"AUS"};
    const std::vector<const wchar_t*> stFg = {L"ST", L"FG"};
    const std::vector<const wchar_t*> medals = {L"NIX", L"BRONZE", L"SILBER", L"GOLD"};
    const std::vector<const wchar_t*> medalsGone = {L"NIX", L"BRONZE", L"SILBER", L"GOLD", L"WEG"};
    const std::vector<const wchar_t*> finish = {L"AN", L"WEG", L"AUS"};
    // Fields are filled by position, so a row with a tooltip but no goals still needs the empty
    // braces. The row for I_Points, for example, asks for a label with the tooltip "DEF" and says
    // nothing about goals.
    const Expected expected[] = {
        // Players and the new player.
        {L"P_ProfileMenue", Kind::Any, anAus},
        {L"P_ProfilePanel", Kind::Scroll, {}},
        {L"P_NEUButton", Kind::Button, {}},
        {L"P_DELButton", Kind::Button, {}},
        {L"P_Back", Kind::Button, {}},
        {L"NP_ProfilName_LABEL", Kind::Label, {}},
        {L"NP_OKButton", Kind::Button, {}},
        {L"NP_CancelButton", Kind::Button, {}},
        {L"NP_HELP_CHECKBOX_3", Kind::Checkbox, {}},
        // In game.
        {L"I_DRAW", Kind::Any, {}},
        {L"I_RenderWindow", Kind::Any, {}},
        {L"I_RenderWindowOverlay", Kind::Any, {}},
        {L"TMPWINDOW", Kind::Any, {}, L"KARTEN_TOOLTIP"},
        {L"I_Points", Kind::Label, {}, L"DEF"},
        {L"I_Points2", Kind::Label, {}},
        {L"I_Time", Kind::Label, {}},
        {L"I_Multiplier", Kind::Label, stFg},
        {L"I_Combo", Kind::Label, {}},
        {L"I_Item", Kind::Label, {}},
        {L"I_GesMed", Kind::Any, medals},
        {L"I_TIPP", Kind::Progress, {}},
        {L"I_PointsANI", Kind::Any, medalsGone},
        {L"I_ComboANI", Kind::Any, medalsGone},
        {L"I_ItemANI", Kind::Any, medalsGone},
        {L"I_GODS", Kind::Any, anAus},
        {L"I_GODS_1", Kind::Progress, anAus, L"DEF"},
        {L"I_GODS_2", Kind::Progress, anAus, L"DEF"},
        {L"I_GODS_3", Kind::Progress, anAus, L"DEF"},
        {L"I_GODS_4", Kind::Progress, anAus, L"DEF"},
        {L"I_END_GAME", Kind::Button, anAus},
        {L"I_Statistiken", Kind::Label, anAus},
        {L"I_Statistiken_TZ", Kind::Any, {}},
        {L"I_Help", Kind::Label, {L"CENTER", L"AN", L"AUS"}},
        {L"I_Help_TZ", Kind::Any, {}},
        {L"I_GameName", Kind::Label, anAus},
        {L"I_LevelName", Kind::Label, {}},
        {L"I_HG", Kind::Any, {L"ST_ALT", L"ST", L"FG"}},
        {L"I_Shuffle", Kind::Button, stFg},
        {L"I_Undo_Step", Kind::Button, stFg},
        {L"I_Redo_Step", Kind::Button, stFg},
        {L"I_Undo_Start", Kind::Button, stFg},
        {L"I_Redo_End", Kind::Button, stFg},
        {L"I_Load", Kind::Button, stFg},
        {L"I_Save", Kind::Button, stFg},
        {L"I_Shop", Kind::Button, {}},
        {L"I_Info", Kind::Button, {}},
        {L"I_PROGRESS_BAR", Kind::Progress, {}},
        {L"I_PROGRESS_BAR2", Kind::Progress, {}},
        {L"I_PROGRESS_BRONZE", Kind::Any, {}},
        {L"I_PROGRESS_SILBER", Kind::Any, {}},
        {L"I_PROGRESS_GOLD", Kind::Any, {}},
        {L"I_ABSCHLUSS_NIX", Kind::Any, finish},
        {L"I_ABSCHLUSS_BRONZE", Kind::Any, finish},
        {L"I_ABSCHLUSS_SILBER", Kind::Any, finish},
        {L"I_ABSCHLUSS_GOLD", Kind::Any, finish},
        {L"I_ABSCHLUSS_PERFEKT", Kind::Any, finish},
        {L"I_BRONZE_STERN", Kind::Any, {}},
        {L"I_SILBER_STERN", Kind::Any, {}},
        {L"I_GOLD_STERN", Kind::Any, {}},
        {L"I_PERFEKT_STERN", Kind::Any, {}},
        {L"R_RANDMENU", Kind::Any, {}},
        {L"R_RANDCENTER", Kind::Any, {}},
        // Pause.
        {L"P_BUTTONS", Kind::Any, {}},
        {L"P_NEUSTART", Kind::Button, stFg},
        {L"P_HILFE", Kind::Button, stFg},
        {L"P_ENDE", Kind::Button, stFg},
        // Help and credits.
        {L"H_Hilfemenue", Kind::Any, anAus},
        {L"HILFE_PANEL", Kind::Scroll, {}},
        {L"H_HilfeLabel", Kind::Label, {}},
        {L"H_HELP_S0", Kind::Button, {}},
        {L"H_HELP_CREDITS", Kind::Button, {}},
        {L"H_HELP_FENSTER", Kind::Any, {}},
        {L"H_PREV", Kind::Button, {}},
        {L"H_NEXT", Kind::Button, {}},
        {L"H_C_Credits", Kind::Label, {}},
        {L"H_C_Version", Kind::Label, {}},
        {L"H_HELP_CHECKBOX_2", Kind::Checkbox, {}},
        {L"H_ResetTut", Kind::Button, {}},
        {L"H_Exit", Kind::Button, {}},
        {L"ResetStory", Kind::Button, {}},
        {L"C_Version", Kind::Label, {}},
        // The rules screen and the story frame.
        {L"T_TutorialBaseFrame", Kind::Any, anAus},
        {L"T_HELP_SCROLL", Kind::Scroll, {}},
        {L"T_SOLITAIREHELP_SCROLL", Kind::Scroll, {}},
        {L"T_HELP_TEXT", Kind::Label, {}},
        {L"T_SOLITAIREHELP_TEXT", Kind::Label, {}},
        {L"T_HELP_CHECKBOX_1", Kind::Checkbox, {}},
        {L"T_STORY_BILD", Kind::Any, {}},
        {L"T_STORY_CLICK", Kind::Any, {}},
        {L"T_END_STORY_CLICK", Kind::Button, {}},
        // Options and the display confirmation.
        {L"O_OptionenFrame", Kind::Any, anAus},
        {L"O_OptionsPanel", Kind::Scroll, {}},
        {L"FullscreenSlider", Kind::Slider, {}},
        {L"O_Fullscreen", Kind::Toggle, {}},
        {L"AufloesungSlider", Kind::Slider, {}},
        {L"SoundSlider", Kind::Slider, {}},
        {L"MusicSlider", Kind::Slider, {}},
        {L"ScaleSlider", Kind::Slider, {}},
        {L"RandomSlider", Kind::Slider, {}},
        {L"O_Cursor0", Kind::Toggle, {}},
        {L"O_Cursor3", Kind::Toggle, {}},
        {L"O_C0", Kind::Any, {}},
        {L"O_C3", Kind::Any, {}},
        {L"O_CARDSETSET0", Kind::Checkbox, {}},
        {L"O_CARDSETSET1", Kind::Checkbox, {}},
        {L"O_CARDSETSET2", Kind::Checkbox, {}},
        {L"O_Back", Kind::Button, {}},
        {L"O_UPDATE", Kind::Button, {}},
        {L"US_OK", Kind::Button, {}},
        {L"US_CANCEL", Kind::Button, {}},
        {L"US_LABEL", Kind::Label, {}},
    };
    for (const Expected& e : expected) {
        // Puts the window's name into the failures of this pass, since the checks below don't all
        // name it.
        SCOPED_TRACE(menuText(e.name));
        GUIWindow* w = gui().findWindow(e.name);
        // Fatal, because the lines below dereference the window. The first missing name therefore
        // hides the rows after it, while a wrong kind, goal or tooltip is reported and the loop
        // goes on.
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(isKind(w, e.kind));
        for (const wchar_t* g : e.goals)
            EXPECT_TRUE(w->hasAnimationGoal(g)) << "goal " << menuText(g);
        if (e.tooltip) {
            EXPECT_NE(w->findTooltipParam(e.tooltip), nullptr) << "tooltip " << menuText(e.tooltip);
        }
    }
    // Every slider shows its value in a label.
    for (const wchar_t* name : {L"FullscreenSlider", L"AufloesungSlider", L"SoundSlider", L"MusicSlider",
                                L"ScaleSlider", L"RandomSlider"}) {
        // The cast turns a null window into a null slider, so the check below catches a missing
        // window and one of another kind alike.
        auto* slider = dynamic_cast<GUISlider*>(gui().findWindow(name));
        ASSERT_NE(slider, nullptr);
        EXPECT_NE(slider->getLabel(), nullptr) << menuText(name);
    }
    // The players' list builds its rows from a button template.
    EXPECT_NE(dynamic_cast<GUIButton*>(gui().findTemplate(L"P_ProfilNameVorlage")), nullptr);
    // The animations the screens show: the cursor pictures of the options,
    // the medal star and the rules screen's arrow.
    for (const wchar_t* name : {L"MOUSE_CURSOR1", L"MOUSE_CURSOR4", L"I_ABSCHLUSS_STERN", L"T_PFEIL_ANI"})
        EXPECT_NE(AnimationLibrary::instance().findAnimation(name), nullptr) << menuText(name);
}

// No menus are loaded here, so the fonts and styles have to be there once the fixture is set up.
TEST_F(ShippedMenus, EveryFontAndStyleTheGameNamesIsInTheFontFile) {
    D3DXFontInterface* fonts = D3DXFontInterface::getInstance();
    for (const wchar_t* name : {L"default", L"PauseFont", L"SolKategorieFont", L"ActiveSolKategorieFont", L"SolGameFont",
                                L"ActiveSolGameFont", L"SolVariantFont", L"ActiveSolVariantFont", L"ProfilFont",
                                L"ActiveProfilFont", L"big", L"small", L"title"})
        EXPECT_NE(fonts->findFont(name), nullptr) << "font " << menuText(name);
    for (const wchar_t* name :
         {L"default", L"PauseText", L"ACTIVE_FG_NORMAL", L"ACTIVE_FG_MARKED", L"INACTIVE_FG_NORMAL",
          L"INACTIVE_FG_MARKED", L"ACTIVE_PROFIL_NORMAL", L"ACTIVE_PROFIL_MARKED", L"INACTIVE_PROFIL_NORMAL",
          L"INACTIVE_PROFIL_MARKED", L"NP_FontStyle_OK", L"NP_FontStyle_ERR", L"HighscoreStyleWon", L"mark",
          L"disabled", L"title", L"tooltip", L"dark"})
        EXPECT_NE(fonts->findFontStyle(name), nullptr) << "style " << menuText(name);
}

TEST_F(ShippedMenus, TheLoadingScreenHasItsBarAndSplash) {
    XMLNode file;
    ASSERT_TRUE(file.load(L"data\\GUI\\Loadscreen.gui"));
    // Read straight into the GUI without the menu file, so no menu is there to show or hide this
    // screen.
    gui().loadGui(file);
    GUIWindow* root = gui().findWindow(L"LoadingScreens");
    ASSERT_NE(root, nullptr);
    // Searched below the root, so a window of the same name elsewhere wouldn't do.
    GUIWindow* splash = root->findChild(L"L_SplashScreen");
    ASSERT_NE(splash, nullptr);
    EXPECT_FALSE(splash->getOptions().m_visible) << "shown only while the loading step draws it";
    auto* bar = dynamic_cast<GUIProgressBar*>(root->findChild(L"LS_SplashProgress"));
    ASSERT_NE(bar, nullptr);

    // Drawn alone as the loading step draws it: the felt, the bar filled to a third.
    bar->setFraction(1.0f / 3.0f);
    // The file leaves the splash hidden, so the test has to switch it on before drawing.
    splash->getOptions().m_visible = true;
    run(0.1);
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    // Grey has equal channels, so a spot that nothing paints fails all the colour checks below.
    // The filled bar, for instance, needs green above red by more than 40, and 128 against 128
    // gives 0.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF808080, 1.0f, 0);
    device->BeginScene();
    // Draws just this window tree, where the other tests draw through drawFrame().
    splash->drawRoot(true);
    device->EndScene();
    const testsupport::Image img = testsupport::readBackBuffer(device);
    img.savePng("screen-loading.png");
    const FRECT r = bar->getRect();
    // With the bar at a third, 15 percent of its width lies inside the filled part and 80 percent,
    // read next, well beyond it. Changing the fraction means checking both sample points again.
    const uint32_t filled = img.at(int(r.left + (r.right - r.left) * 0.15f), int((r.top + r.bottom) / 2));
    const uint32_t empty = img.at(int(r.left + (r.right - r.left) * 0.8f), int((r.top + r.bottom) / 2));
    EXPECT_GT(int((filled >> 8) & 0xFF), int((filled >> 16) & 0xFF) + 40) << testsupport::hex(filled);
    EXPECT_LT(int((empty >> 8) & 0xFF), 90) << testsupport::hex(empty);
    // The title on its plaque (the loading screen stands alone: no templates yet).
    const FRECT t = gui().findWindow(L"LS_Titel")->getRect();
    const uint32_t plaque = img.at(int(t.left) + 16, int((t.top + t.bottom) / 2));
    EXPECT_GT(int((plaque >> 16) & 0xFF), int(plaque & 0xFF) + 60) << "gold " << testsupport::hex(plaque);
    // The felt around it: green, not the grey clear colour.
    const uint32_t felt = img.at(40, 40);
    EXPECT_GT(int((felt >> 8) & 0xFF), int((felt >> 16) & 0xFF) + 10) << testsupport::hex(felt);
}

TEST_F(ShippedMenus, LinksWalkFromTheStartScreenThroughTheMainScreen) {
    loadMenus();
    frames(1.0);
    // goalOf() gives the last goal set, which a window may still be heading for. It doesn't prove
    // that an animation has finished.
    EXPECT_EQ(menutest::goalOf(L"SM_StartMenue"), L"AN");
    clickWindow(L"SM_Weiter");
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU"));
    frames(1.0);
    EXPECT_EQ(menutest::goalOf(L"SM_StartMenue"), L"AUS");

    struct Step {
        const wchar_t* button;
        const wchar_t* opens;
    };
    // A step starts on the main screen and ends there, so further steps can be added in any order.
    // If Escape fails in one step, the next one starts from the wrong screen.
    for (const Step& s : {Step{L"HM_Hilfe", L"HILFEMENU"}, Step{L"HM_Credits", L"CREDITSMENU"}}) {
        SCOPED_TRACE(menuText(s.button));
        clickWindow(s.button);
        EXPECT_EQ(menus().getCurrentMenu(), menu(s.opens));
        frames(1.0);
        // Made anew for each step: the constructor and destructor clear the keyboard record, so no
        // key stays held into the next step.
        menutest::Keys keys;
        keys.press(DIK_ESCAPE);
        // No frame runs between the key and this check, so the change of menu has to come out of
        // the key signal itself.
        EXPECT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU")) << "Escape goes back";
        frames(1.0);
    }
    // The in-game screen and the pause over it: Escape opens it and takes it away.
    EXPECT_TRUE(menus().activateMenu(L"INGAMEMENU", -1.0));
    frames(1.0);
    menutest::Keys keys;
    keys.press(DIK_ESCAPE);
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"PAUSEMENU"));
    // Current and active are different things: the pause is the current menu while the game's menu
    // below stays active.
    EXPECT_TRUE(menu(L"INGAMEMENU")->isActive()) << "the pause lies over the table";
    frames(1.0);
    // The pause is left through its own button here, and afterwards it must be neither current nor
    // active.
    clickWindow(L"P_WEITER");
    EXPECT_EQ(menus().getCurrentMenu(), menu(L"INGAMEMENU"));
    EXPECT_FALSE(menu(L"PAUSEMENU")->isActive());
}

// The screens read back: the felt around a lacquer board, the gold heading,
// the teal buttons, the name field.
TEST_F(ShippedMenus, StartMainAndNewPlayerScreensDraw) {
    loadMenus();
    // The colour tests compare channels with margins instead of exact values, so small changes of
    // shade or texture pass. They aren't exclusive: 0xFF206030 counts as both felt and teal.
    // Black, the clear colour in this test, passes none of the three.
    auto greenFelt = [](uint32_t c) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return g > r + 15 && g > b + 5;
    };
    auto teal = [](uint32_t c) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return g > r + 10 && b > r + 10;
    };
    // An example that passes is 0xFFC8A040: red 200 is above 150 and above 64 + 60, and green 160
    // is above 64 + 20. Greys and white fail on the gap between red and blue.
    auto gold = [](uint32_t c) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return r > 150 && r > b + 60 && g > b + 20;
    };
    // Looks the window up without a null check, so pass only names that are sure to exist. The
    // same holds for the next helper.
    auto centreOf = [](const wchar_t* name) {
        const FRECT r = gui().findWindow(name)->getRect();
        return std::pair<int, int>{int((r.left + r.right) / 2), int((r.top + r.bottom) / 2)};
    };
    // Takes u and v as fractions of the window's size, but the rectangle is the present one and
    // not the one at drawing time. Use it only while the window still lies where the picture shows
    // it.
    auto at = [](const testsupport::Image& img, const wchar_t* name, float u, float v) {
        const FRECT r = gui().findWindow(name)->getRect();
        return img.at(int(r.left + (r.right - r.left) * u), int(r.top + (r.bottom - r.top) * v));
    };

    frames(1.0);
    testsupport::Image img = drawFrame(0xFF000000);
    // Saved before the checks, so the picture is there to look at when one of them fails. The
    // checks themselves read the image in memory.
    img.savePng("screen-start.png");
    EXPECT_TRUE(greenFelt(img.at(30, 30))) << testsupport::hex(img.at(30, 30));
    EXPECT_TRUE(gold(at(img, L"SM_Titel", 0.04f, 0.5f))) << testsupport::hex(at(img, L"SM_Titel", 0.04f, 0.5f));
    EXPECT_TRUE(teal(at(img, L"SM_Weiter", 0.08f, 0.7f))) << testsupport::hex(at(img, L"SM_Weiter", 0.08f, 0.7f));

    clickWindow(L"SM_Weiter");
    ASSERT_EQ(menus().getCurrentMenu(), menu(L"HAUPTMENU"));
    frames(1.0);
    // Fatal, because a start screen that isn't on its way out could still cover the samples taken
    // below.
    ASSERT_EQ(menutest::goalOf(L"SM_StartMenue"), L"AUS");
    img = drawFrame(0xFF000000);
    img.savePng("screen-main.png");
    EXPECT_TRUE(greenFelt(img.at(30, 30)));
    for (const wchar_t* b : {L"HM_FreiesSpiel", L"HM_Optionen", L"H_Exit"})
        EXPECT_TRUE(teal(at(img, b, 0.06f, 0.7f))) << menuText(b) << " " << testsupport::hex(at(img, b, 0.06f, 0.7f));
    EXPECT_TRUE(gold(at(img, L"HM_Titel", 0.04f, 0.5f)));
    // The board's lacquer between two buttons.
    const auto [px, py] = centreOf(L"HM_Panel");
    // A fixed offset in pixels, unlike the fractions used elsewhere, so a change to the panel's
    // width or button columns may need a new value.
    const uint32_t board = img.at(px - 190, py);
    // Green above red is enough to pass, teal being the narrower case.
    EXPECT_TRUE(teal(board) || (((board >> 8) & 0xFF) > ((board >> 16) & 0xFF))) << testsupport::hex(board);
    // Hovering a button lights it up.
    const auto [hx, hy] = centreOf(L"HM_Optionen");
    move(float(hx), float(hy));
    frames(0.5);
    const testsupport::Image hover = drawFrame(0xFF000000);
    // The older picture still shows the main screen, as it isn't replaced until the next screen is
    // drawn. Both samples come from the same spot, so only the pointer's effect and the time
    // passed lie between them.
    const uint32_t before = at(img, L"HM_Optionen", 0.06f, 0.7f), after = at(hover, L"HM_Optionen", 0.06f, 0.7f);
    EXPECT_GT(int((after >> 8) & 0xFF), int((before >> 8) & 0xFF)) << testsupport::hex(before) << " "
                                                                     << testsupport::hex(after);

    EXPECT_TRUE(menus().activateMenu(L"NEUESPROFIL", -1.0));
    frames(1.0);
    img = drawFrame(0xFF000000);
    img.savePng("screen-new-player.png");
    EXPECT_TRUE(gold(at(img, L"NP_Titel", 0.04f, 0.5f)));
    // The name field is a dark groove; its text (the placeholder) is drawn light on it.
    const uint32_t field = at(img, L"NP_ProfilName_LABEL", 0.04f, 0.5f);
    EXPECT_LT(int((field >> 16) & 0xFF), 80) << testsupport::hex(field);
    auto* name = dynamic_cast<GUILabel*>(gui().findWindow(L"NP_ProfilName_LABEL"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->getText().empty()) << "the placeholder text";
    EXPECT_TRUE(teal(at(img, L"NP_OKButton", 0.08f, 0.7f)));
    EXPECT_TRUE(teal(at(img, L"NP_CancelButton", 0.08f, 0.7f)));
}

// Every other screen of this set draws its board with its gold heading; the
// in-game frame leaves the table clear and the pause dims it.
TEST_F(ShippedMenus, EveryScreenDrawsItsHeading) {
    loadMenus();
    // Has the same limits as the gold test of the start screens; change both together if the
    // skin's gold changes.
    auto gold = [](uint32_t c) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return r > 150 && r > b + 60 && g > b + 20;
    };
    struct Screen {
        const wchar_t* menu;
        const wchar_t* heading;
        const char* picture;
    };
    const Screen screens[] = {
        {L"PROFILMENU", L"P_Titel", "screen-players.png"},  {L"OPTIONENMENU", L"O_Titel", "screen-options.png"},
        {L"HILFEMENU", L"H_Titel", "screen-help.png"},      {L"CREDITSMENU", L"C_Titel", "screen-credits.png"},
        {L"TUTORIALMENU", L"T_Titel", "screen-rules.png"},  {L"WARNINGMENU", L"W_Titel", "screen-warning.png"},
        {L"USE_SETTINGS_MENU", L"US_Titel", "screen-keep-display.png"},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(menuText(s.menu));
        // The screens are opened by name, one straight after the other, without going back to the
        // main screen. The second that follows gives the previous one time to leave.
        EXPECT_TRUE(menus().activateMenu(s.menu, -1.0));
        // "How to play" stands hidden until its own tip strip shows it.
        if (std::wstring(s.menu) == L"TUTORIALMENU")
            gui().findWindow(L"T_RULES")->setAnimationGoal(L"AN");
        frames(1.0);
        const testsupport::Image img = drawFrame(0xFF000000);
        img.savePng(s.picture);
        const FRECT r = gui().findWindow(s.heading)->getRect();
        // Samples 4 percent in from the left edge at half height. A heading from x 200 to 500 and
        // y 100 to 140 is read at (212, 120).
        const uint32_t plate = img.at(int(r.left + (r.right - r.left) * 0.04f), int((r.top + r.bottom) / 2));
        EXPECT_TRUE(gold(plate)) << testsupport::hex(plate);
    }

    // In game: the bars frame a clear table; the pause lies over it, dimmed.
    EXPECT_TRUE(menus().activateMenu(L"INGAMEMENU", -1.0));
    frames(1.0);
    // The clear colour plays the table, so a pixel that keeps it shows that no window painted
    // there.
    testsupport::Image img = drawFrame(0xFF3060A0);
    img.savePng("screen-ingame.png");
    EXPECT_PIXEL_NEAR(img, 512, 384, 0xFF3060A0, 2) << "the table shows through";
    const uint32_t bar = img.at(600, 740);
    EXPECT_NE(bar, 0xFF3060A0u) << "the bar of actions below";
    EXPECT_TRUE(menus().activateMenu(L"PAUSEMENU", -1.0));
    frames(1.0);
    img = drawFrame(0xFF3060A0);
    img.savePng("screen-pause.png");
    EXPECT_TRUE(gold(img.at(int(gui().findWindow(L"P_PauseTitel")->getRect().left) + 12, int((gui().findWindow(L"P_PauseTitel")->getRect().top + gui().findWindow(L"P_PauseTitel")->getRect().bottom) / 2))));
    const uint32_t dimmed = img.at(40, 384);
    // The clear colour has blue 0xA0, or 160, so the pause must bring it below 96, under 60
    // percent of its value.
    EXPECT_LT(int(dimmed & 0xFF), 0x60) << "the table below is dimmed " << testsupport::hex(dimmed);
}

TEST_F(ShippedMenus, ScreenFilesReplayAsTheFuzzTargetReadsThem) {
    // Taken from the source tree, where the other tests load by a path relative to the working
    // directory.
    const std::filesystem::path folder = std::filesystem::path(OSTREL_SOURCE_DIR) / "data" / "GUI";
    // The list is written out by hand, so a new screen file is replayed only once it is added
    // here.
    for (const char* file : {"look.gui", "Loadscreen.gui", "startmenu.gui", "hauptmenu.gui", "profilmenu.gui",
                             "neuesprofil.gui", "ingame.gui", "pause.gui", "warning.gui", "usesettings.gui",
                             "optionen.gui", "hilfe.gui", "credits.gui", "tutorialmenu.gui"}) {
        SCOPED_TRACE(file);
        // Binary mode keeps line ends and byte order marks as they are in the file. A file that
        // can't be opened gives an empty string, which the check below turns into a failure.
        std::ifstream in(folder / file, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        guireplay::expectShippedFileReplays(bytes);
    }
}

} // namespace
