// The game's windows found by name once the menus are read, their initial
// states and connections, and the small slots that answer hover, drawing and
// tooltip requests.

#include "game/SolitaireGame2.h"

#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "core/Logger.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "game/MyGlobals.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUITooltipParam.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/controls/GUISlider.h"
#include "progress/Achivement.h"
#include "progress/Figures.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <set>

namespace Solitaire {

using Ostrel::GUISystem;
using Ostrel::GUIWindow;

namespace {

// Each missing name is logged once per binding, not at every look-up.
std::set<std::wstring>& loggedMissing() {
    // The set is created on the first call and then lives as long as the program. That is why
    // bindGui has to empty it itself: without that, a name missing in an earlier binding would
    // stay silent in the next one.
    static std::set<std::wstring> logged;
    return logged;
}

// `what` is only tested for null and its text is never printed: any non-null value words the
// message as "no fitting window", null as "no window".
void logMissingWindow(const wchar_t* name, const char* what) {
    // insert reports in `second` whether the name was new, so one call both checks and records it.
    // The set holds names alone, so a name asked for first as a plain window and later as a slider
    // is still logged once, with the wording of the first failure.
    if (loggedMissing().insert(name).second)
        Ostrel::logWarning(std::wstring(L"The GUI has no ") + (what ? L"fitting " : L"") + L"window \"" +
                           name + L"\"; what the game does with it is left out.");
}

MyGlobals* settings() {
    // The cast gives null when the globals are absent or of another type, so callers need a
    // fallback: bindGui uses preset volumes and four power bars, frameBehindText draws nothing.
    return dynamic_cast<MyGlobals*>(Ostrel::OstrelEngine::getInstance()->getUserGlobals());
}

// The number after the last "_LEVEL_" of a name (0 when none).
uint32_t levelNumber(const std::wstring& name) {
    // The search runs from the end, so if the marker occurs twice in a name, the last one counts.
    const size_t at = name.rfind(L"_LEVEL_");
    if (at == std::wstring::npos)
        return 0;
    uint32_t n = 0;
    // The marker is 7 characters long, so the digits start at `at + 7`. For
    // "LA_KAP_3_LEVEL_12_LABEL" the marker is found at 8, reading starts at 15, n becomes 1, then
    // 12, and the underscore ends the loop. A marker with no digit behind it gives 0.
    for (size_t i = at + 7; i < name.size() && std::iswdigit(name[i]); ++i)
        n = n * 10 + uint32_t(name[i] - L'0');
    return n;
}

// The first frame picture of an animation as a window's background.
void showAnimationFrame(GUIWindow& window, Ostrel::Texture2DAnimation* animation) {
    // Without an animation the window keeps the background it already has.
    if (!animation)
        return;
    // This is whichever frame is current at the time of the call. A single call, as for the cursor
    // buttons, fixes one picture; beforeDrawMedalStar calls again ahead of each draw and so picks
    // up frame changes.
    Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
    Ostrel::DrawOptions& draw = window.getDrawOptions();
    draw.setTexBackground(frame.getTexture());
    // A frame covers a rectangle of its texture, so the rectangle and the flag that switches it on
    // have to be set together with the texture.
    draw.m_backSource = frame.getRect();
    draw.m_useBackSource = true;
}

} // namespace

// Looks the window up by name on each call and keeps nothing. A missing window is logged and comes
// back as null, so callers test the result and leave out what depends on it.
GUIWindow* SolitaireGame2::bindWindow(const wchar_t* name) {
    GUIWindow* window = GUISystem::getInstance()->findWindow(name);
    if (!window)
        logMissingWindow(name, nullptr);
    return window;
}

// Finds a window and casts it to the control type that the second argument stands for; that
// argument carries no value used here, it only selects T. A cast of null is null, so a missing
// window and one of the wrong type end in the same test and differ only in the logged wording.
template <class T> T* SolitaireGame2::bindWindow(const wchar_t* name, WindowKind<T>) {
    GUIWindow* window = GUISystem::getInstance()->findWindow(name);
    T* typed = dynamic_cast<T*>(window);
    if (!typed)
        logMissingWindow(name, window ? "fitting" : nullptr);
    return typed;
}

// The template's body stands in this source file, so other source files, such as the one with
// updateProgressBars, can link only to the kinds instantiated here. Binding a further control type
// from elsewhere needs its own line in this list.
template Ostrel::GUILabel* SolitaireGame2::bindWindow(const wchar_t*, WindowKind<Ostrel::GUILabel>);
template Ostrel::GUIButton* SolitaireGame2::bindWindow(const wchar_t*, WindowKind<Ostrel::GUIButton>);
template Ostrel::GUICheckbox* SolitaireGame2::bindWindow(const wchar_t*, WindowKind<Ostrel::GUICheckbox>);
template Ostrel::GUISlider* SolitaireGame2::bindWindow(const wchar_t*, WindowKind<Ostrel::GUISlider>);
template Ostrel::GUIProgressBar* SolitaireGame2::bindWindow(const wchar_t*,
                                                            WindowKind<Ostrel::GUIProgressBar>);

// Puts the level windows of one chapter in ascending order of level, so that a position in the
// list follows the level number.
void SolitaireGame2::sortLevelWindows(std::vector<GUIWindow*>& levels) {
    // By the level number, not by the characters of the name: in character
    // order "_LEVEL_10" would come before "_LEVEL_2" and take its place.
    std::stable_sort(levels.begin(), levels.end(), [](const GUIWindow* a, const GUIWindow* b) {
        // A name without a level number counts as 0 and therefore sorts ahead of level 1.
        const uint32_t na = levelNumber(a->getName());
        const uint32_t nb = levelNumber(b->getName());
        // Level 2 comes before level 10 because 2 < 10 is compared as numbers. The name decides
        // only between equal numbers, which keeps the order the same from one binding to the next.
        return na != nb ? na < nb : a->getName() < b->getName();
    });
}

// Empties the lists that bindGui fills by appending, along with those parallel to them. It has to
// run before a new binding, or the windows of the previous one would stay in front and shift each
// index. Single window pointers need no reset here, since bindGui assigns them anew.
void SolitaireGame2::clearBinding() {
    m_levelLabels.clear();
    m_buildingWindows.clear();
    m_buildingGoals.clear();
    m_buildingPops.clear();
    m_chapterFlags.clear();
    m_animatedObjects.clear();
    m_animatedObjectAnimations.clear();
    m_medalWindows = {};
    m_showTutorialBoxes = {};
    m_godBars.clear();
    m_godReminderTimers.clear();
}

// Connects the game to the menus: it drops the old binding, looks up each window by name, gives
// the controls their stored values and connects their signals to this object's slots. The menus
// must have been read before, since windows are found by name. A missing window is no error: it is
// logged, and the step that needs it is skipped.
void SolitaireGame2::bindGui() {
    // Holds m_bindingGui at true for the duration of bindGui. Because the destructor lowers the
    // flag, it also comes down if the function is left early or by an exception.
    struct Binding {
        bool& flag;
        explicit Binding(bool& f) : flag(f) { flag = true; }
        ~Binding() { flag = false; }
    } binding(m_bindingGui);
    GUISystem* gui = GUISystem::getInstance();
    // Starts the once-per-name logging afresh, so this binding reports its own gaps in full.
    loggedMissing().clear();
    clearBinding();

    // Every window that exists now reports its clicks as commands.
    std::vector<GUIWindow*> all;
    gui->collectAllWindows(all);
    for (GUIWindow* w : all) {
        // Disconnecting first keeps a window that survived from an earlier binding from reporting
        // one click twice. It takes this object's other click slots off as well, so this loop must
        // stay ahead of the special click connections further down. A window with a special slot
        // reports to both: first onButtonClicked, then its own.
        w->sigClicked.disconnect(this);
        w->sigClicked.connect(this, &SolitaireGame2::onButtonClicked);
    }

    m_cardTooltipAnchor = bindWindow(L"TMPWINDOW");
    if (m_cardTooltipAnchor) {
        // The tooltip belongs to the anchor window, but its words come from m_cardTooltipText at
        // the moment the tooltip asks for them.
        if (Ostrel::GUITooltipParam* tip = m_cardTooltipAnchor->findTooltipParam(L"KARTEN_TOOLTIP")) {
            tip->sigTextRequest.disconnect(this);
            tip->sigTextRequest.connect(this, &SolitaireGame2::onCardTooltipText);
        }
    }

    // The table draws into its windows.
    m_tableRenderer.setTableWindows(bindWindow(L"I_DRAW"), bindWindow(L"I_RenderWindow"));
    m_tableRenderer.setParticleWindow(bindWindow(L"I_RenderWindowOverlay"));

    // The options screen: each control shows its stored value at once, and
    // its slot fills the percentage labels before the screen first opens.
    MyGlobals* globals = settings();
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    // Only the fullscreen case is written here. With a windowed device, or with none, both flags
    // keep the values they had.
    if (d3d && d3d->getPresentParams() && !d3d->getPresentParams()->Windowed)
        m_appliedFullscreen = m_chosenFullscreen = true;
    if (Ostrel::GUISlider* s = bindWindow(L"FullscreenSlider", kSlider)) {
        // The range is set before the value, so that the value is judged against the right limits.
        // The slot is then called directly, which makes it run even if setValue has nothing to
        // change.
        s->setRange(0.0f, 1.0f);
        s->sigValueChanged.connect(this, &SolitaireGame2::onFullscreenSlider);
        s->setValue(m_chosenFullscreen ? 1.0f : 0.0f);
        onFullscreenSlider(*s, s->getValue());
    }
    // The plain bindWindow is used here, so only a missing window is logged; one of another type
    // is passed over silently. The tick is set before the slot is connected, so that setting it
    // does not count as a choice by the player.
    if (Ostrel::GUICheckboxButton* box =
            dynamic_cast<Ostrel::GUICheckboxButton*>(bindWindow(L"O_Fullscreen"))) {
        box->setChecked(m_chosenFullscreen);
        box->sigCheckedChanged.connect(this, &SolitaireGame2::onFullscreenCheckbox);
    }
    if (Ostrel::GUISlider* s = bindWindow(L"AufloesungSlider", kSlider)) {
        // The slider's value is an index into the list of display modes: 12 modes give the range 0
        // to 11. With no modes the range is 0 to 0; subtracting 1 from the unsigned count would
        // otherwise wrap round to a huge number.
        const size_t modes = d3d ? d3d->getDisplayModes().size() : 0;
        s->setRange(0.0f, modes > 0 ? float(modes - 1) : 0.0f);
        s->sigValueChanged.connect(this, &SolitaireGame2::onResolutionSlider);
        s->setValue(float(m_appliedModeIndex));
        onResolutionSlider(*s, s->getValue());
    }
    // One row for each percentage slider: its window, its slot and its starting value. The two
    // style factors are fractions, so a scale of 0.6 starts the slider at 60. A factor that is not
    // finite falls back to 50 for the scale and 0 for the untidiness; without globals the volumes
    // start at 75 and 50.
    const struct {
        const wchar_t* name;
        void (SolitaireGame2::*slot)(Ostrel::GUISlider&, const float&);
        float value;
    } sliders[] = {
        {L"SoundSlider", &SolitaireGame2::onSoundSlider, globals ? globals->getSoundVolume() : 75.0f},
        {L"MusicSlider", &SolitaireGame2::onMusicSlider, globals ? globals->getMusicVolume() : 50.0f},
        // The card scale and untidiness as the kept style selection gave them.
        {L"ScaleSlider", &SolitaireGame2::onScaleSlider, std::isfinite(g_cardScale) ? g_cardScale * 100.0f : 50.0f},
        {L"RandomSlider", &SolitaireGame2::onRandomSlider,
         std::isfinite(g_randomFactor) ? g_randomFactor * 100.0f : 0.0f},
    };
    for (const auto& row : sliders) {
        if (Ostrel::GUISlider* s = bindWindow(row.name, kSlider)) {
            s->setRange(0.0f, 100.0f);
            // The slot pointer comes from the row, so the same pointer serves both the connection
            // and the direct call that follows.
            s->sigValueChanged.connect(this, row.slot);
            s->setValue(row.value);
            (this->*row.slot)(*s, s->getValue());
        }
    }
    // Each cursor button shows its cursor's picture.
    const struct {
        const wchar_t* button;
        const wchar_t* caption;
        void (SolitaireGame2::*slot)(GUIWindow&);
    } cursors[] = {
        {L"O_Cursor0", L"O_C0", &SolitaireGame2::onCursorButtonClicked},
        {L"O_Cursor1", L"O_C1", &SolitaireGame2::onCursor1ButtonClicked},
        {L"O_Cursor2", L"O_C2", &SolitaireGame2::onCursor2ButtonClicked},
        {L"O_Cursor3", L"O_C3", &SolitaireGame2::onCursor3ButtonClicked},
    };
    // The row number is also the picture's offset: the cursor pictures lie one after another from
    // kCursorPictures on, in the order of the table. Reordering the rows would pair buttons with
    // the wrong pictures.
    for (size_t n = 0; n < std::size(cursors); ++n) {
        if (GUIWindow* w = bindWindow(cursors[n].button)) {
            showAnimationFrame(*w, m_cursorAnimations[kCursorPictures + n]);
            w->sigClicked.connect(this, cursors[n].slot);
        }
        // The caption beside the button is connected to the same slot, so a click on either
        // chooses the same cursor.
        if (GUIWindow* w = bindWindow(cursors[n].caption))
            w->sigClicked.connect(this, cursors[n].slot);
    }
    applyMouseCursor();
    const struct {
        const wchar_t* name;
        void (SolitaireGame2::*slot)(Ostrel::GUICheckboxButton&);
    } cardSets[] = {
        {L"O_CARDSETSET0", &SolitaireGame2::onCardSetSet0Checked},
        {L"O_CARDSETSET1", &SolitaireGame2::onCardSetSet1Checked},
        {L"O_CARDSETSET2", &SolitaireGame2::onCardSetSet2Checked},
    };
    // The box of the set in use is the one ticked, whatever the screen file
    // ticks; an unknown set counts as the first.
    const StyleManager& styles = StyleManager::instance();
    // An unknown set has a negative index, which max turns into 0.
    const int32_t setInUse = std::max(0, styles.indexOfCardsetSet(styles.getCardsetSet()));
    for (int32_t n = 0; n < 3; ++n) {
        const auto& row = cardSets[n];
        if (Ostrel::GUICheckbox* box = bindWindow(row.name, kCheckbox)) {
            if (Ostrel::GUICheckboxButton* button = box->getButton()) {
                // Ticked before the slot is connected, so showing the current set does not select
                // it again.
                button->setChecked(n == setInUse);
                button->sigCheckedChanged.connect(this, row.slot);
                for (const auto& other : cardSets) {
                    // Each button is told the names of the other two: O_CARDSETSET0 gets
                    // O_CARDSETSET1_BUTTON and O_CARDSETSET2_BUTTON. Comparing the pointers is
                    // enough to leave out the button itself, because both names are read from the
                    // same table.
                    if (other.name != row.name)
                        button->addGroupName(std::wstring(other.name) + L"_BUTTON");
                }
            }
        }
    }

    // The three tutorial switches (screen help, help screen, new profile).
    Profil* active = ProfilManager::instance()->getActiveProfil();
    // The order matters: the loop below treats index 2, the box of the new-profile screen,
    // differently from the other two.
    m_showTutorialBoxes = {bindWindow(L"T_HELP_CHECKBOX_1", kCheckbox),
                           bindWindow(L"H_HELP_CHECKBOX_2", kCheckbox),
                           bindWindow(L"NP_HELP_CHECKBOX_3", kCheckbox)};
    // The guard is up while the program sets the ticks, which sets these changes apart from clicks
    // by the player. It has to be lowered again after the loop.
    m_tutorialBoxGuard = true;
    for (size_t i = 0; i < m_showTutorialBoxes.size(); ++i) {
        Ostrel::GUICheckbox* box = m_showTutorialBoxes[i];
        if (!box || !box->getButton())
            continue;
        // The new-profile box starts ticked, whatever the active profile says. The other two show
        // the active profile's setting, and without a profile they keep the state they have.
        if (i == 2)
            box->getButton()->setChecked(true);
        else if (active)
            box->getButton()->setChecked(active->getShowTutorials());
        box->getButton()->sigCheckedChanged.connect(this, &SolitaireGame2::onShowTutorialsCheckbox);
    }
    m_tutorialBoxGuard = false;

    // The table's displays.
    m_pointsDisplay = bindWindow(L"I_Points");
    m_points2Display = bindWindow(L"I_Points2");
    m_timeDisplay = bindWindow(L"I_Time");
    m_multiplierDisplay = bindWindow(L"I_Multiplier");
    m_comboDisplay = bindWindow(L"I_Combo");
    m_itemDisplay = bindWindow(L"I_Item");
    m_medalsDisplay = bindWindow(L"I_GesMed");
    m_hintBar = bindWindow(L"I_TIPP", kProgressBar);
    bindHintRecharge();
    m_pointsAnimWindow = bindWindow(L"I_PointsANI");
    m_comboAnimWindow = bindWindow(L"I_ComboANI");
    m_itemAnimWindow = bindWindow(L"I_ItemANI");
    m_tutorialArrowAnimation = Ostrel::AnimationLibrary::instance().findAnimation(L"T_PFEIL_ANI");

    // The special powers' bars, one per power.
    m_godsWindow = bindWindow(L"I_GODS");
    static const wchar_t* const godBars[] = {L"I_GODS_1", L"I_GODS_2", L"I_GODS_3", L"I_GODS_4"};
    // There are four bar names, so the count is capped at 4 to keep the loop inside the array.
    // Without globals all four are bound.
    const uint32_t godCount = std::min<uint32_t>(globals ? globals->getGodCount() : 4u, 4u);
    // Both lists are filled to full length beforehand. A missing bar then leaves a null entry
    // instead of moving the later ones up, and index n means the same power in both lists.
    m_godBars.assign(godCount, nullptr);
    m_godReminderTimers.assign(godCount, -1.0f);
    for (uint32_t n = 0; n < godCount; ++n) {
        Ostrel::GUIProgressBar* bar = bindWindow(godBars[n], kProgressBar);
        m_godBars[n] = bar;
        if (!bar)
            continue;
        if (Ostrel::GUITooltipParam* tip = bar->findTooltipParam(L"DEF")) {
            tip->sigTextRequest.disconnect(this);
            tip->sigTextRequest.connect(this, &SolitaireGame2::onGodTooltipText);
        }
        bar->sigClicked.connect(this, &SolitaireGame2::onGodClicked);
        bar->sigFinished.connect(this, &SolitaireGame2::onGodCharged);
    }

    m_endGameButton = bindWindow(L"I_END_GAME");
    m_statsButton = bindWindow(L"I_Statistiken");
    m_statsButtonZone = bindWindow(L"I_Statistiken_TZ");
    // The pair works together: the zone window notices the pointer, and the button is what blends
    // and gets the frame. With one of them missing, neither is connected.
    if (m_statsButton && m_statsButtonZone) {
        m_statsButton->sigBeforeDraw.connect(this, &SolitaireGame2::drawStatisticsFrame);
        m_statsButtonZone->sigMouseEnter.connect(this, &SolitaireGame2::onStatisticsButtonEnter);
        m_statsButtonZone->sigMouseLeave.connect(this, &SolitaireGame2::onStatisticsButtonLeave);
    }
    m_helpButton = bindWindow(L"I_Help");
    m_helpButtonZone = bindWindow(L"I_Help_TZ");
    if (m_helpButton && m_helpButtonZone) {
        m_helpButton->sigBeforeDraw.connect(this, &SolitaireGame2::drawHelpFrame);
        m_helpButtonZone->sigMouseEnter.connect(this, &SolitaireGame2::onHelpButtonEnter);
        m_helpButtonZone->sigMouseLeave.connect(this, &SolitaireGame2::onHelpButtonLeave);
    }
    m_gameNameWindow = bindWindow(L"I_GameName");
    if (m_gameNameWindow)
        m_gameNameWindow->sigBeforeDraw.connect(this, &SolitaireGame2::drawGameNameFrame);
    if (m_pointsDisplay) {
        if (Ostrel::GUITooltipParam* tip = m_pointsDisplay->findTooltipParam(L"DEF")) {
            tip->sigTextRequest.disconnect(this);
            tip->sigTextRequest.connect(this, &SolitaireGame2::onPointsTooltipText);
        }
    }
    // The buttons that cost points say what they cost in the game being played.
    for (const wchar_t* name : {L"I_Undo_Start", L"I_Undo_Step", L"I_Redo_Step", L"I_Redo_End", L"I_Shuffle", L"I_TIPP"}) {
        // I_TIPP is the window already bound above as the hint bar; here it is needed only for its
        // tooltip. onCostTooltipText tells the buttons apart by these names, so a name added to
        // this list also needs a branch there.
        GUIWindow* button = bindWindow(name);
        if (!button)
            continue;
        if (Ostrel::GUITooltipParam* tip = button->findTooltipParam(L"DEF")) {
            tip->sigTextRequest.disconnect(this);
            tip->sigTextRequest.connect(this, &SolitaireGame2::onCostTooltipText);
        }
    }

    // The evaluation screen's medals; the four stars share one animation.
    m_medalWindows = {{{bindWindow(L"I_ABSCHLUSS_NIX"), nullptr},
                       {bindWindow(L"I_ABSCHLUSS_BRONZE"), bindWindow(L"I_BRONZE_STERN")},
                       {bindWindow(L"I_ABSCHLUSS_SILBER"), bindWindow(L"I_SILBER_STERN")},
                       {bindWindow(L"I_ABSCHLUSS_GOLD"), bindWindow(L"I_GOLD_STERN")},
                       {bindWindow(L"I_ABSCHLUSS_PERFEKT"), bindWindow(L"I_PERFEKT_STERN")}}};
    // The rows rise from no medal to the perfect game. The first row has no star, which is why the
    // star is tested here.
    for (const auto& [medal, star] : m_medalWindows) {
        if (star)
            star->sigBeforeDraw.connect(this, &SolitaireGame2::beforeDrawMedalStar);
    }
    // If there is no such animation, showAnimationFrame leaves the star windows as they are.
    m_medalStarAnimation = Ostrel::AnimationLibrary::instance().findAnimation(L"I_ABSCHLUSS_STERN");

    // The campaign map.
    m_levelSelectionFrame = bindWindow(L"LA_AuswahlFrame");
    if (m_levelSelectionFrame)
        m_levelSelectionFrame->sigDrawn.connect(this, &SolitaireGame2::afterDrawLevelSelection);
    m_levelSelectionPanel = bindWindow(L"LA_LEVELAUSWAHL");
    m_levelScoreWindow = bindWindow(L"LA_LEVELAUSWAHL_SCORE");
    // The chapter's medal answers the pointer as its building does: a star
    // that looks like a button tells what it stands for.
    if (m_levelScoreWindow) {
        m_levelScoreWindow->sigMouseEnter.connect(this, &SolitaireGame2::onChapterBuildingEnter);
        if (Ostrel::GUITooltipParam* tip = m_levelScoreWindow->findTooltipParam(L"KAPITEL_TOOLTIP")) {
            tip->sigTextRequest.disconnect(this);
            tip->sigTextRequest.connect(this, &SolitaireGame2::onChapterTooltipText);
        }
    }
    // Without the campaign category the list of level labels stays empty, and the rest of the
    // binding goes on.
    if (SolCategorie* campaign = SolitaireManager::instance()->findCategory(L"KAMPAGNE")) {
        for (size_t c = 0; c < campaign->m_games.size(); ++c) {
            std::vector<GUIWindow*> levels;
            // The underscore behind the chapter number keeps the chapters apart: "LA_KAP_1_LEVEL_"
            // does not fit a name such as "LA_KAP_10_LEVEL_1".
            gui->findWindows(
                levels, Ostrel::WindowNameFilter(L"LA_KAP_" + std::to_wstring(c) + L"_LEVEL_", L"_LABEL"));
            sortLevelWindows(levels);
            for (GUIWindow* level : levels) {
                level->sigClicked.connect(this, &SolitaireGame2::onLevelLabelClicked);
                level->sigMouseEnter.connect(this, &SolitaireGame2::onLevelLabelEnter);
                level->sigMouseLeave.connect(this, &SolitaireGame2::onLevelLabelLeave);
                level->sigBeforeDraw.connect(this, &SolitaireGame2::beforeDrawLevelLabel);
                if (Ostrel::GUITooltipParam* tip = level->findTooltipParam(L"LEVEL_TOOLTIP")) {
                    tip->sigTextRequest.disconnect(this);
                    tip->sigTextRequest.connect(this, &SolitaireGame2::onLevelTooltipText);
                }
            }
            // A list is added even for a chapter without windows, so the index into m_levelLabels
            // remains the chapter number.
            m_levelLabels.push_back(std::move(levels));
        }
    }
    gui->findWindows(m_buildingWindows, Ostrel::WindowNameFilter(L"BUILDING_", L""));
    // Here the order is by the characters of the name, which gives the buildings, and the lists
    // that run parallel to them, the same places in each binding.
    std::sort(m_buildingWindows.begin(), m_buildingWindows.end(),
              [](const GUIWindow* a, const GUIWindow* b) { return a->getName() < b->getName(); });
    // Goals and pops are parallel to m_buildingWindows, one entry per building under the same
    // index. They are sized only after the search has fixed the number of windows.
    m_buildingGoals.assign(m_buildingWindows.size(), std::wstring());
    m_buildingPops.assign(m_buildingWindows.size(), BuildingPop());
    for (GUIWindow* building : m_buildingWindows) {
        GUIWindow* flag = building->findChild(L"LA_FLAGGE");
        // Added even when the building has no flag, so that this list too keeps the buildings'
        // indices; the window in the entry is then null.
        m_chapterFlags.emplace_back(flag, 0);
        // Building and flag get the same slots, so the chapter answers the pointer on either of
        // them. The flag may be null, hence the test inside.
        for (GUIWindow* w : {building, flag}) {
            if (!w)
                continue;
            w->sigMouseEnter.connect(this, &SolitaireGame2::onChapterBuildingEnter);
            if (Ostrel::GUITooltipParam* tip = w->findTooltipParam(L"KAPITEL_TOOLTIP")) {
                tip->sigTextRequest.disconnect(this);
                tip->sigTextRequest.connect(this, &SolitaireGame2::onChapterTooltipText);
            }
        }
    }
    Ostrel::GUILabel* levelInfo = bindWindow(L"LA_INFO", kLabel);
    m_levelInfoLabel = levelInfo;
    // Its text id is the template the level info is formatted with; until a
    // chapter or a level is named the label shows nothing, not the template.
    if (levelInfo)
        levelInfo->setText(std::wstring());
    if (GUIWindow* particles = bindWindow(L"LA_PARTIKEL_EBENE"))
        particles->sigDrawn.connect(this, &SolitaireGame2::afterDrawLevelParticles);
    m_storyPicture = bindWindow(L"T_STORY_BILD");
    if (m_storyPicture)
        m_storyPicture->sigDrawn.connect(this, &SolitaireGame2::afterDrawStoryPicture);
    gui->findWindows(m_animatedObjects, Ostrel::WindowNameFilter(L"LA_ANI_OBJ_", L"_LABEL"));
    // The animation is looked up under the window's own name. One entry is added per object, so
    // both lists share their indices.
    for (GUIWindow* object : m_animatedObjects)
        m_animatedObjectAnimations.push_back(
            Ostrel::AnimationLibrary::instance().findAnimation(object->getName()));

    // The border around the table.
    m_borderCenterWindow = bindWindow(L"R_RANDCENTER");
    m_borderMenuWindow = bindWindow(L"R_RANDMENU");
    if (d3d) {
        if (Ostrel::TextureManager* textures = d3d->getTextureManager()) {
            // The order left, right, top, bottom is the order of the strips in
            // afterDrawTableBorder, which picks its texture by the same index.
            m_borderTextures[0] = textures->getTexture2D(L"R_LEFT");
            m_borderTextures[1] = textures->getTexture2D(L"R_RIGHT");
            m_borderTextures[2] = textures->getTexture2D(L"R_TOP");
            m_borderTextures[3] = textures->getTexture2D(L"R_BOTTOM");
        }
    }
    if (m_borderMenuWindow)
        m_borderMenuWindow->sigDrawn.connect(this, &SolitaireGame2::afterDrawTableBorder);

    // The shop.
    m_shopWildcard = bindWindow(L"S_WILDCARD");
    m_shopWildcardNext = bindWindow(L"S_WILDCARD_NEXT");
    m_shopWildcardPrev = bindWindow(L"S_WILDCARD_PREV");
    m_shopJoker = bindWindow(L"S_JOKER");
    m_shopMoney = bindWindow(L"S_MONEY");
    m_shopPriceJoker = bindWindow(L"S_PRICE_JOKER");
    m_shopPriceWildcard = bindWindow(L"S_PRICE_WILDCARD");
    if (m_shopWildcard) {
        // The preview is connected to sigDrawn and not to sigBeforeDraw, so it is painted over the
        // finished window instead of being covered by it.
        m_shopWildcard->sigDrawn.connect(this, &SolitaireGame2::afterDrawWildcardPreview);
        m_shopWildcard->sigClicked.connect(this, &SolitaireGame2::onBuyWildcard);
    }
    if (m_shopJoker) {
        m_shopJoker->sigDrawn.connect(this, &SolitaireGame2::afterDrawJokerPreview);
        m_shopJoker->sigClicked.connect(this, &SolitaireGame2::onBuyJoker);
    }
    if (m_shopWildcardNext)
        m_shopWildcardNext->sigClicked.connect(this, &SolitaireGame2::onNextWildcard);
    if (m_shopWildcardPrev)
        m_shopWildcardPrev->sigClicked.connect(this, &SolitaireGame2::onPrevWildcard);

    // Achievements: a new medal waits for the unlock pop-up.
    for (Achivement* a : AchivementList::instance()->getAll()) {
        // The achievements belong to a list of their own and not to the menus, so they can still
        // hold the connection of an earlier binding. Without the disconnect, one new medal would
        // be queued twice.
        a->sigMedalChanged.disconnect(this);
        a->sigMedalChanged.connect(this, &SolitaireGame2::onAchivementMedalChanged);
    }
    m_playTimeAchivement = AchivementList::instance()->find(L"AC_TIME");
    m_achivementPopup = bindWindow(L"SOLITAIRE_ACHIVEMENT");
    m_achivementPopupParticle = bindWindow(L"SOLITAIRE_ACHIVEMENT_PARTIKEL");
}

// --- hover -------------------------------------------------------------------

void SolitaireGame2::onHoverChanged(GUIWindow* window) {
    // A null window, as well as one that is not a button, fails the cast and stays silent. So does
    // a button that is set to ignore input.
    auto* button = dynamic_cast<Ostrel::GUIButton*>(window);
    if (!button || button->getOptions().m_inputIgnore != 0)
        return;
    Ostrel::SoundInterface* sound = Ostrel::OstrelEngine::getInstance()->getSoundInterface();
    Ostrel::Soundbank* bank = sound ? sound->getDefaultSoundbank() : nullptr;
    if (!bank)
        return;
    // Nothing here follows the sound once it has started, so the cue is released right away.
    if (Ostrel::PlayingSoundCue* cue = bank->playCue(L"OverButton", true))
        cue->release();
}

// The signal comes from the zone window, so its parameter is ignored and the button is blended
// instead. Leaving the zone blends it back to "AUS".
void SolitaireGame2::onStatisticsButtonEnter(GUIWindow&) {
    if (m_statsButton)
        m_statsButton->blendToAnimationGoal(L"AN", 1.0, false);
}

void SolitaireGame2::onStatisticsButtonLeave(GUIWindow&) {
    if (m_statsButton)
        m_statsButton->blendToAnimationGoal(L"AUS", 1.0, false);
}

void SolitaireGame2::onHelpButtonEnter(GUIWindow&) {
    // While the help button is shown centred it stays as it is.
    if (m_helpButton && !m_helpCentred)
        m_helpButton->blendToAnimationGoal(L"AN", 1.0, false);
}

void SolitaireGame2::onHelpButtonLeave(GUIWindow&) {
    if (m_helpButton && !m_helpCentred)
        m_helpButton->blendToAnimationGoal(L"AUS", 1.0, false);
}

// --- drawing -------------------------------------------------------------------

namespace {

// An alpha of 0..1 as the top byte of white or black.
D3DCOLOR withAlpha(uint32_t rgb, double alpha) {
    // Each colour byte is divided by 255 to give a part from 0 to 1: 0xFFFFFF with an alpha of 0.5
    // becomes (1, 1, 1, 0.5). The highest byte of `rgb` is not read; the alpha comes from the
    // second argument alone.
    return Ostrel::guiColour(D3DXCOLOR(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                                       float(rgb & 0xFF) / 255.0f, float(alpha)));
}

// The nine-cell frame behind a label's text, its text rectangle grown by `grow`.
void frameBehindText(Ostrel::GUILabel& label, int32_t grow, int32_t border, D3DCOLOR c1, D3DCOLOR c2) {
    MyGlobals* globals = settings();
    if (!globals)
        return;
    RECT text{};
    // The text is measured at each call, so the frame follows its current size and the text must
    // be set beforehand. With a grow of 20, a text from (100, 50) to (300, 80) gets a frame from
    // (80, 30) to (320, 100).
    label.calcTextRect(text);
    const RECT target{text.left - grow, text.top - grow, text.right + grow, text.bottom + grow};
    globals->drawFrame(target, border, c1, c2, 0, 0, 0, 0, 0);
}

} // namespace

// The framed labels draw their frame into the running batch and then draw
// themselves on top of it.
void SolitaireGame2::drawGameNameFrame(GUIWindow& window, bool&, bool&) {
    auto* label = dynamic_cast<Ostrel::GUILabel*>(&window);
    if (!label)
        return;
    // The frame's alpha is half the window's effective alpha, so it fades along with the label:
    // 0.8 for the window gives 0.4 for the frame.
    frameBehindText(*label, 10, 40, withAlpha(0xFFFFFF, window.getEffectiveAlpha() * 0.5), 0);
}

void SolitaireGame2::drawHelpFrame(GUIWindow& window, bool&, bool&) {
    auto* label = dynamic_cast<Ostrel::GUILabel*>(&window);
    if (!label)
        return;
    const double alpha = window.getEffectiveAlpha();
    // White takes three quarters of the window's alpha and black the whole of it: at 0.8 that is
    // 0.6 and 0.8.
    frameBehindText(*label, 20, 10, withAlpha(0xFFFFFF, alpha * 0.75), withAlpha(0x000000, alpha));
}

// Refreshes the counters and draws the frame just before the label draws itself. The text has to
// be set before frameBehindText is called, because the frame is measured from it; in the other
// order it would fit the previous text.
void SolitaireGame2::drawStatisticsFrame(GUIWindow& window, bool&, bool&) {
    auto* label = dynamic_cast<Ostrel::GUILabel*>(&window);
    if (!label)
        return;
    // The label's text id is the template; the text shows the running game's counters.
    Ostrel::Text* text = Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(label->getTextId());
    const Statistik* record = m_catalogue ? m_catalogue->getGameStatistik() : nullptr;
    // Without a template or a running game's record there is nothing to show: the text stays and
    // no frame is drawn.
    if (!text || !record)
        return;
    // Set only when it changed: a new text is laid out again by the label.
    const std::wstring counters =
        text->format(8, travelText(double(record->m_mouseKm), currentNumberStyle()), record->m_clicks,
                     record->m_doubleClicks, record->m_failedDoubleClicks, record->m_undos,
                     durationText(record->m_time), record->m_tipps, record->m_moved);
    if (label->getText() != counters)
        label->setText(counters);
    const double alpha = window.getEffectiveAlpha();
    frameBehindText(*label, 20, 10, withAlpha(0xFFFFFF, alpha * 0.75), withAlpha(0x000000, alpha));
}

void SolitaireGame2::beforeDrawMedalStar(GUIWindow& window, bool&, bool&) {
    // Setting the background right before the draw lets the star show the animation's frame of
    // that moment.
    showAnimationFrame(window, m_medalStarAnimation);
}

// Four strips around the table's window: each overlaps the inner rectangle
// by one pixel and runs 5000 pixels past the outer one, so no screen size
// shows a gap.
void SolitaireGame2::afterDrawTableBorder(GUIWindow& window, const bool& visible) {
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    // The inner window is needed for the measurements: without it the strips would have no inner
    // edge.
    if (!visible || !m_borderCenterWindow || !sprite)
        return;
    const FRECT of = window.getRect(), inf = m_borderCenterWindow->getRect();
    // The conversion to LONG cuts off fractions, so the strips are computed from whole pixels.
    const RECT o{LONG(of.left), LONG(of.top), LONG(of.right), LONG(of.bottom)};
    const RECT i{LONG(inf.left), LONG(inf.top), LONG(inf.right), LONG(inf.bottom)};
    constexpr LONG kReach = 5000;
    // With an outer rectangle of (0, 0, 1920, 1080) and an inner one of (100, 50, 1820, 1000), the
    // left strip is (-5000, 0, 101, 1080), the right (1819, 0, 6920, 1080), the top (0, -5000,
    // 1920, 51) and the bottom (0, 999, 1920, 6080). Strips overlap in the corners, where top and
    // bottom are drawn later. The align flag stands on the axis that leads away from the table.
    const struct {
        RECT destination;
        Ostrel::SpriteDrawMode modeX, modeY;
    } strips[4] = {
        {{o.left - kReach, o.top, i.left + 1, o.bottom}, Ostrel::SDP_STRETCH | Ostrel::SDP_ALIGN_BACK,
         Ostrel::SDP_STRETCH},
        {{i.right - 1, o.top, o.right + kReach, o.bottom}, Ostrel::SDP_STRETCH | Ostrel::SDP_ALIGN_FRONT,
         Ostrel::SDP_STRETCH},
        {{o.left, o.top - kReach, o.right, i.top + 1}, Ostrel::SDP_STRETCH,
         Ostrel::SDP_STRETCH | Ostrel::SDP_ALIGN_BACK},
        {{o.left, i.bottom - 1, o.right, o.bottom + kReach}, Ostrel::SDP_STRETCH,
         Ostrel::SDP_STRETCH | Ostrel::SDP_ALIGN_FRONT},
    };
    const D3DCOLOR colour = Ostrel::guiColour(window.getEffectiveColor());
    for (size_t n = 0; n < 4; ++n) {
        // A missing texture leaves out its own strip; the others are still drawn.
        if (!m_borderTextures[n])
            continue;
        const RECT& d = strips[n].destination;
        const FRECT destination(float(d.left), float(d.top), float(d.right), float(d.bottom));
        sprite->DrawTiledInRect(m_borderTextures[n], nullptr, &destination, strips[n].modeX, strips[n].modeY,
                                colour);
    }
}

// --- tooltips --------------------------------------------------------------------

void SolitaireGame2::onCardTooltipText(GUIWindow&, Ostrel::GUITooltipParam&, std::wstring& text) {
    text = m_cardTooltipText;
}

void SolitaireGame2::onGodTooltipText(GUIWindow& window, Ostrel::GUITooltipParam& param, std::wstring& text) {
    auto* bar = dynamic_cast<Ostrel::GUIProgressBar*>(&window);
    if (!bar)
        return;
    // The tooltip's own text id names the template, and the bar's fraction goes in as a
    // percentage: 0.375 becomes 37.5. If the template is missing, the text stays as it came in.
    if (Ostrel::Text* t =
            Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(param.getTextId()))
        text = t->format(1, double(bar->getFraction()) * 100.0);
}

// Builds the text in two steps: in a campaign game the three points goals replace the incoming
// text, then the scoring rules are appended on a new line. In free play the incoming text stays as
// the first part. A missing template leaves out its own part.
void SolitaireGame2::onPointsTooltipText(GUIWindow&, Ostrel::GUITooltipParam&, std::wstring& text) {
    Ostrel::LanguageManager* texts = Ostrel::OstrelEngine::getInstance()->getLanguageManager();
    SolVariant* variant = SolitaireManager::instance()->getCurrentVariant();
    if (m_storyGame && variant) {
        // The goals go in from the highest to the lowest: index 0 is gold, 1 silver and 2 bronze,
        // as updateLevelGoals also reads them. The template has to name them in that order.
        if (Ostrel::Text* t = texts->getText(L"INGAME_POINTS_TIPP_STORY"))
            text = t->format(3, double(variant->m_points[0]), double(variant->m_points[1]),
                             double(variant->m_points[2]));
    }
    // What gains and costs points in this game, a double click that moves
    // nothing among them.
    const ScoreStyle& style = Kartenmanager::instance().gameStyle();
    if (Ostrel::Text* t = texts->getText(L"INGAME_POINTS_TIPP_SCORING"))
        text += L"\n" + t->format(7, double(style.m_moveOnZiel), double(style.m_moveFromZielPenalty),
                                  double(style.m_win), double(style.m_wrongDblPenalty),
                                  double(style.m_undoPenalty), double(style.m_tippPenalty),
                                  double(style.m_mischenPenalty));
}

// Chooses a text template and a penalty by the window's name, then formats one with the other. The
// penalties are read from the current game style at each request, so the tooltip follows a change
// of game.
void SolitaireGame2::onCostTooltipText(GUIWindow& window, Ostrel::GUITooltipParam&, std::wstring& text) {
    const ScoreStyle& style = Kartenmanager::instance().gameStyle();
    const std::wstring& name = window.getName();
    const wchar_t* id = nullptr;
    float cost = 0.0f;
    if (name == L"I_Undo_Step") {
        id = L"I_UNDO_TIPP_KOSTEN";
        cost = style.m_undoPenalty;
    } else if (name == L"I_Undo_Start") {
        id = L"I_UNDO_START_TIPP_KOSTEN";
        cost = style.m_undoPenalty;
    } else if (name == L"I_Redo_Step" || name == L"I_Redo_End") {
        // A redo is free, and it does not give back what the undo cost.
        id = name == L"I_Redo_Step" ? L"I_REDO_TIPP_KOSTEN" : L"I_REDO_END_TIPP_KOSTEN";
        // The amount shown for a redo is the undo penalty, which is what the redo does not give
        // back.
        cost = style.m_undoPenalty;
    } else if (name == L"I_Shuffle") {
        id = L"I_MISCHEN_TIPP_KOSTEN";
        cost = style.m_mischenPenalty;
    } else if (name == L"I_TIPP") {
        id = L"I_TIPP_TIPP_KOSTEN";
        cost = style.m_tippPenalty;
    }
    // With an unknown name or a penalty of zero, the tooltip keeps the text it came with instead
    // of announcing a cost of 0.
    if (!id || cost == 0.0f)
        return;
    // The sign is turned for display: a stored penalty of -50 is shown as 50.
    if (Ostrel::Text* t = Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(id))
        text = t->format(1, double(-cost));
}

void SolitaireGame2::onAchivementMedalChanged(Achivement& achivement, const AchivementMedal&) {
    // A pointer is queued, not a copy, so the achievement must still exist when the entry is used.
    // Entries stand in the order of the medal changes, and an achievement that changes twice is
    // queued twice.
    m_pendingAchivements.push_back(&achivement);
}

} // namespace Solitaire
