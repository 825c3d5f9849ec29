#pragma once
// The game application: one object that holds every game service, loads
// every data file behind the loading screen, connects itself to the signals
// of the engine and of the game services and answers them. It owns no rules
// of its own. The program entry builds it after the engine has started, runs
// the main loop and destroys it before the configuration is written.

#include "cards/rules/Kartenmanager.h"
#include "cards/table/SolitaireCamera.h"
#include "cards/table/SolitaireRenderer.h"
#include "core/Interpolation.h"
#include "core/Sigslot.h"
#include "engine/ScreenChanges.h"
#include "engine/input/InputState.h"
#include "graphics2d/SpriteRecorder.h"
#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel {
class D3DInterface;
class GUIAnimationsGoal;
class GUIButton;
class GUICheckbox;
class GUICheckboxButton;
class GUISlider;
class GUITooltipParam;
class GUILabel;
class GUIMenuManagerN;
class GUIMenuN;
class GUIProgressBar;
class GUISystem;
class GUIWindow;
class KeyState;
class OstrelEngine;
class Texture2D;
class Texture2DAnimation;
class TutorialRegistry;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class AchivementList;
class Achivement;
class GameMusic;
class Minispiel;
class MinispielManager;
enum AchivementMedal : int32_t;
class HighscoreEintrag;
struct KapitelResult;
struct LevelResult;
class MyGlobals;
class PartikelManager;
class Profil;
class ProfilManager;
class RuleEngineLink;
class SolitaireManager;
class SolPartikelEmitter;
class SolVariant;
class SolSolitaire;
class StoryManager;
class StoryPart;
class StoryPlayback;
class TableMouseAdapter;

// One data file row of the loading screen: the files are read in order, each
// into a cleared node handed to `read`; `fraction` is the loading progress
// reported after the row (negative: none).
struct DataLoadStep {
    std::vector<std::wstring> files;
    float fraction = -1.0f;
    std::function<void(Ostrel::XMLNode&)> read;
};

// Every data file behind the loading screen in the order the game reads it,
// each with the service that reads it. The data checker runs the same list.
// `styleSelection` is the player's kept selection, read after the styles
// (null: none).
std::vector<DataLoadStep> dataLoadSteps(Ostrel::XMLNode* styleSelection);

// Where a value stands against a medal goal row: the marker goal to show
// ("WEG" without that kind of goal, then "NIX", "BRONZE", "SILBER", "GOLD")
// and, below gold, the next threshold to reach.
struct GoalStanding {
    const wchar_t* marker;
    bool hasGoal;
    float goal;
};
GoalStanding goalStanding(bool hasKind, float value, float gold, float silver, float bronze);

// Where the mouse goes on the game screen once the GUI has passed it on.
// The table side implements it; without one the table takes no mouse input.
class TableMouse {
public:
    virtual ~TableMouse() = default;
    virtual void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                             const D3DXVECTOR2& tablePoint) = 0;
    virtual void onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                           const D3DXVECTOR2& tablePoint) = 0;
    virtual void onMouseMove(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis,
                             const D3DXVECTOR2& tablePoint) = 0;
    virtual void onMouseDoubleClick(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                                    const D3DXVECTOR2& tablePoint) = 0;
};

class SolitaireGame2 : public sigslot::has_slots {
public:
    // Squash-and-stretch of a campaign-map building.
    struct BuildingPop {
        float timeLeft = -1.0f; // below 0 idle, -1 finished
        float duration = 0.0f;
        float amplitude = 0.0f;
        float speed = 1.0f;
    };

    // The branding splash: its folder, how long each picture stands and its fade-in.
    static constexpr const wchar_t* kBrandingFolder = L"branding\\";
    static constexpr unsigned int kBrandingMs = 2000;
    static constexpr unsigned int kBrandingFadeInMs = 0;

    // Indices into m_cursorAnimations.
    static constexpr size_t kCursorArrows = 0;   // 9 edge-scroll arrows, column + 3 x row
    static constexpr size_t kCursorPictures = 9; // "MOUSE_CURSOR1".."4"
    static constexpr size_t kCursorGods = 13;    // "MOUSE_GOD0".."3"
    static constexpr size_t kCursorCount = 17;
    // DirectInput code of the screenshot key.
    static constexpr unsigned char kScreenshotKey = 0x41;

    SolitaireGame2();
    ~SolitaireGame2() override;
    SolitaireGame2(const SolitaireGame2&) = delete;
    SolitaireGame2& operator=(const SolitaireGame2&) = delete;

    // Per update step, per render step and per frame tick.
    virtual void update();
    // drawFrame, then shows the back buffer in the window.
    virtual void render();
    virtual void onTick();
    // The whole screen drawn into the back buffer: the GUI with the table,
    // the pause overlay and the cursor.
    void drawFrame();

    // Sets the loading bar (a fraction below 0 keeps it), presents the
    // loading screen and pumps the window messages; false when the window
    // was closed.
    bool loadingProgress(const float& fraction, bool redraw);
    // Draws the loading screen once and presents it.
    void showSplashScreen();
    // Applies the cursor choice of the settings object.
    void applyMouseCursor();

    bool isLoaded() const { return m_loaded; }
    // Writes what a close keeps: the profiles and the style selection (into
    // the settings the configuration is written from). Nothing before the
    // data has loaded.
    void saveOnClose();
    // A setting the player changed is written half a second after the last
    // change (a slider dragged writes once), with the profiles, so a game
    // killed afterwards keeps it.
    void noteSettingsChanged();
    // Writes the profiles, the style selection and the configuration now.
    void saveSettingsNow();
    bool settingsSavePending() const { return m_settingsSaveIn >= 0.0; }
    // The file name the next screenshot is written to ("Screenshot_<n>.png",
    // the first number whose file does not exist yet).
    static std::wstring nextScreenshotName();
    // Reads the back buffer and writes it as PNG to the next screenshot
    // name; false (nothing written) when the frame could not be read.
    bool takeScreenshot();

    // The table side's mouse input (not owned; null: none).
    void setTableMouse(TableMouse* table) { m_tableMouse = table; }
    SolitaireCamera& getTableCamera() { return m_tableCamera; }
    SolitaireRenderer& getTableRenderer() { return m_tableRenderer; }

    // Input slots.
    void onKeyPressed(Ostrel::KeyState& keys, const unsigned char& key);
    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button);
    void onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button);
    void onMouseMove(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis);
    void onMouseDoubleClick(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button);
    void onWindowActivated(const bool& active);

    // Rule-engine events.
    void onCardTooltip(const std::wstring& text, const bool show);
    void onGameFinished(const bool won, const float score, const float time, const uint32_t starsFound,
                        const uint32_t cardsLeft, const float doneRatio);
    void onLockedCardsFound(const D3DXVECTOR4& area);
    void onExtraCardFound(Karte& card, uint32_t found, uint32_t total);
    void onGodCharge(Karte& card);
    void onComboFinished(const uint32_t length);
    void onCardEventForTutorial(KartenObjekt& object, bool clicked);
    void onWildcardFound(Karte& card);
    void onJokerFound(Karte& card);
    void onCardUnlocked(const D3DXVECTOR4& area);
    void showEndGameButton();
    void onSpecialPileEmpty(Kartenstapel& pile);
    void onSpecialPileFilled(Kartenstapel& pile);
    // The search found nothing that gets a game on that goes round, but could
    // not show it lost: the player is told once and may end it.
    void onNoUsefulMoves();
    void onGodUsed(const ClickMode mode);
    // Tutorial events: the game clock waits while a strip is shown, and
    // strips point at table positions through the camera.
    void onTutorialShown();
    void onTutorialClosed();
    void mapTutorialPoint(D3DXVECTOR2& point);

    // Display-mode events.
    void onDisplayModeWarning();
    void onDisplayModeChanged();
    void onDisplayModeConfirmed(const bool& kept);
    void onDisplayModeCountdown(const float& secondsLeft);
    // The back buffer has a new size: the table camera and renderer follow it.
    void onScreenSizeChanged(const uint32_t& width, const uint32_t& height);

    // Profile events.
    void rebuildProfilList();
    void onActiveProfilChanged(Profil* previous, Profil* active);

    // Story music requests.
    void onStoryStartStdMusic();
    void onStoryStopStdMusic();
    void onStoryStartMusic(const std::wstring& cue);
    void onStoryStopMusic();

    // Frame helpers of the screens.
    void updateLevelGoals();
    // The star bars of the running campaign chapter.
    void updateProgressBars();
    void checkMusicEnd(const double& dt);
    void updateMusic(const bool& restart);
    void stopMusic();
    // Ends the running story scene and carries out its commands; false only
    // when a level start among them played another scene instead.
    bool endStoryPart();
    // The window that ends a scene at once: the scene stops its own sounds
    // and music first, then ends as above.
    void skipStoryPart();
    void updateCampaignMap();
    void centerHelpButton();
    void hideAchivementPopup();
    bool canShowAchivementPopup(Achivement* achivement);
    // True when the pop-up was started.
    bool showAchivementUnlocked(Achivement* achivement);

protected:
    // The engine's phase signals reach the virtual operations through these.
    void onUpdatePhase() { update(); }
    void onRenderPhase() {
        if (frameWanted())
            render();
    }
    void onFrameTickPhase() { onTick(); }

public:
    // The idle rule, asked once per render step of the main loop: true when
    // the screen changed since the last frame drawn (input or a window event,
    // a change noted by the GUI or the table, or something that moves on its
    // own) and the window can be seen. Tells the engine to rest otherwise.
    bool frameWanted();

protected:
    // Something moves without noting each step: a story scene, the
    // console, the game's own fades, timers and pulses.
    bool somethingMoves() const;
    // Particles that move: none; only over the table on the screen's own
    // layer, inside the places of `area` (back-buffer pixels, none when none
    // of them draws anything; sparks near each other share a place, groups
    // far apart keep their own); or somewhere whole frames are drawn for (the
    // table's layer, the map's).
    enum class ParticleMotion { None, InArea, Anywhere };
    // `onTable`: particles of the table's own layer move; the table finds
    // their places with its own.
    ParticleMotion particleMotion(Ostrel::ScreenParts& area, bool& onTable) const;
    // The pointer's own replies are all placed: on the table screen, where
    // the cursor, the cards and the GUI's notes say where the screen changed,
    // over no window that takes input, and no other window came under the pointer.
    bool pointerRepliesArePlaced() const;
    // What the cursor the game draws (its picture, the edge arrow, the badge
    // of an armed power) puts on the screen now.
    Ostrel::SpriteRecorder::Sum cursorLook();
    // The window and every parent shown.
    static bool isShownOnScreen(const Ostrel::GUIWindow* window);

    // True when the menu of that name exists and is active.
    bool isMenuActive(const wchar_t* name) const;
    // The pointer in pixels.
    D3DXVECTOR2 pointerPosition() const;
    // The hover window takes input (INPUT_IGNORE 0, not the card tooltip anchor).
    bool guiTakesInput() const;
    // The first input after the first profile was made shows the held-back
    // tutorial strip; true when it did (the input ends there).
    bool releaseHeldBackTutorials();
    // The first input ends the game-name and help displays; true when one ended.
    bool endStartDisplays();
    void playCue(const wchar_t* cue);

    void connectRuleEngine();
    void loadSplashScreens();
    void showPublisherSplash(bool& quit);
    void lookUpCursors();
    void drawPauseOverlay(const RECT& screen);
    void drawCursor(Ostrel::BaseSprite& sprite, const RECT& screen, const D3DXVECTOR2& pointer);
    void updateBuildingPops(const double& realDt);
    void updateEvaluationDelay(const double& realDt);
    void updateInGame(const double& realDt, const double& gameDt, const D3DXVECTOR2& pointer);
    void colourNewProfilName();
    // The active profile's records of the running campaign level (null
    // outside a campaign level, without a profile or without such records).
    LevelResult* findRunningLevelResult(KapitelResult** chapter = nullptr) const;

    // --- members, in the order of their use ----------------------------------------
    bool m_windowActive = true;
    Ostrel::OstrelEngine* m_engine = nullptr;
    Ostrel::D3DInterface* m_d3d = nullptr;
    Ostrel::GUISystem* m_guiSystem = nullptr;
    const std::vector<D3DDISPLAYMODE>* m_displayModes = nullptr;
    int32_t m_appliedModeIndex = -1;
    int32_t m_chosenModeIndex = -1;
    bool m_appliedFullscreen = false;
    bool m_chosenFullscreen = false;
    bool m_modeChangeFlag = true;
    std::array<Ostrel::Texture2DAnimation*, kCursorCount> m_cursorAnimations{};
    MyGlobals* m_globals = nullptr;
    Ostrel::GUIWindow* m_loadingScreen = nullptr; // held
    Ostrel::GUIMenuManagerN* m_menus = nullptr;
    ProfilManager* m_profiles = nullptr;
    std::vector<Ostrel::GUIWindow*> m_profilNameWindows; // each held
    Ostrel::GUIWindow* m_activeProfilWindow = nullptr;
    bool m_firstProfilPending = false;
    Profil* m_newProfil = nullptr; // held
    Ostrel::TutorialRegistry* m_tutorialRegistry = nullptr;
    std::array<Ostrel::GUICheckbox*, 3> m_showTutorialBoxes{};
    bool m_tutorialBoxGuard = false;
    bool m_tutorialsHeldBack = false;
    Ostrel::Texture2DAnimation* m_tutorialArrowAnimation = nullptr;
    StoryManager* m_story = nullptr;
    StoryPart* m_runningStoryPart = nullptr;
    Ostrel::GUIWindow* m_storyPicture = nullptr;
    int32_t m_helpSubPage = -1;
    int32_t m_helpPage = -2;
    HighscoreEintrag* m_editedHighscore = nullptr;
    double m_stepAccumulator = 0.0;
    double m_stepLength = 1.0 / 60.0;
    uint32_t m_edgeScrollFlags = 0;
    SolitaireCamera m_tableCamera;
    Kartenmanager* m_cards = nullptr;
    SolitaireRenderer m_tableRenderer;
    PartikelManager* m_particles = nullptr;
    Ostrel::GUIWindow* m_cardTooltipAnchor = nullptr;
    std::wstring m_cardTooltipText;
    bool m_cardTooltipShown = false;
    Ostrel::GUIWindow* m_endGameButton = nullptr;
    Ostrel::GUILabel* m_countUpLabel = nullptr;
    Ostrel::Interpolation<float, float> m_countUp;
    Ostrel::GUIWindow* m_pointsDisplay = nullptr;
    Ostrel::GUIWindow* m_points2Display = nullptr;
    Ostrel::GUIWindow* m_multiplierDisplay = nullptr;
    Ostrel::GUIWindow* m_timeDisplay = nullptr;
    Ostrel::GUIWindow* m_comboDisplay = nullptr;
    Ostrel::GUIWindow* m_itemDisplay = nullptr;
    Ostrel::GUIWindow* m_medalsDisplay = nullptr;
    Ostrel::GUIWindow* m_pointsAnimWindow = nullptr;
    Ostrel::GUIWindow* m_comboAnimWindow = nullptr;
    Ostrel::GUIWindow* m_itemAnimWindow = nullptr;
    Ostrel::GUIProgressBar* m_hintBar = nullptr;
    float m_hintReminderTimer = -1.0f;
    Ostrel::Interpolation<float, float> m_hintRecharge{0.0f};
    Ostrel::GUIWindow* m_statsButton = nullptr;
    Ostrel::GUIWindow* m_statsButtonZone = nullptr;
    Ostrel::GUIWindow* m_helpButton = nullptr;
    Ostrel::GUIWindow* m_helpButtonZone = nullptr;
    bool m_helpCentred = false;
    float m_helpShow = 0.0f;
    float m_helpShowTarget = 0.0f;
    Ostrel::GUIWindow* m_gameNameWindow = nullptr;
    float m_gameNameShow = 0.0f;
    float m_gameNameShowTarget = 0.0f;
    int32_t m_finishMedal = 1;
    bool m_skipEvaluationDelay = false;
    // (medal window, star window): none, bronze, silver, gold, perfect.
    std::array<std::pair<Ostrel::GUIWindow*, Ostrel::GUIWindow*>, 5> m_medalWindows{};
    Ostrel::Texture2DAnimation* m_medalStarAnimation = nullptr;
    SolitaireManager* m_catalogue = nullptr;
    float m_evaluationDelay = 5.0f;
    float m_storyEvaluationDelay = 5.0f;
    float m_freePlayEvaluationDelay = 2.0f;
    int8_t m_gameEndState = 0;
    bool m_loaded = false;
    // Campaign map.
    Ostrel::GUIWindow* m_levelSelectionFrame = nullptr;
    Ostrel::GUIWindow* m_levelSelectionPanel = nullptr;
    Ostrel::GUIWindow* m_levelScoreWindow = nullptr;
    std::vector<std::vector<Ostrel::GUIWindow*>> m_levelLabels; // per chapter, in level order
    Ostrel::GUIWindow* m_levelInfoLabel = nullptr;
    double m_levelPulse = 0.0;
    // What the last frame drawn had seen: the screen's change count; frames
    // still to draw after input.
    uint64_t m_drawnChanges = ~uint64_t(0);
    int m_framesAfterInput = 0;
    uint64_t m_drawnAreaNotes = 0;
    uint64_t m_drawnDrawerNotes = 0;
    // The input the last look at the screen had seen: all messages, and
    // those of the pointer.
    uint64_t m_seenMessages = ~uint64_t(0);
    uint64_t m_seenPointerMessages = 0;
    // What the last frame drawn showed under the pointer and of the cursor.
    const Ostrel::GUIWindow* m_drawnHover = nullptr;
    Ostrel::SpriteRecorder::Sum m_drawnCursor;
    Ostrel::SpriteRecorder m_cursorRecorder;
    // The frame frameWanted asked for redraws only m_partialAreas (places
    // apart, such as the clock and a spark, are drawn one by one).
    bool m_partialFrame = false;
    Ostrel::ScreenParts m_partialAreas;
    // The places it draws in full first, where the GUI or the table beneath
    // its moving cards changed.
    Ostrel::ScreenParts m_placesInFull;
    // The GUI's own changed places among them.
    Ostrel::ScreenParts m_guiPlaces;
    // When the last message came (tick count).
    uint32_t m_lastMessageTick = 0;
    // Where the last frame drawn showed moving particles: the next frame
    // draws those places again, wherever they went.
    Ostrel::ScreenParts m_drawnParticleParts;
    // The last frame drawn showed particles on the table's own layer: the
    // next look finds where they were.
    bool m_tableParticlesShown = false;
    // The particle layer the last update stepped (0xFFFF all), -1 none.
    int32_t m_steppedParticleLayer = -1;
    // The message count at the last update: input that wakes a resting loop.
    uint64_t m_updateMessages = 0;
    Ostrel::GUIWindow* m_pulseLevelWindow = nullptr;
    int32_t m_runningChapter = -1;
    int32_t m_runningLevel = -1;
    int32_t m_nextChapter = -1;
    int32_t m_nextLevel = -1;
    KapitelResult* m_chapterResult = nullptr; // the running level's records in the active profile
    LevelResult* m_levelResult = nullptr;
    bool m_nextLevelOpened = false;
    bool m_campaignResultStored = false;
    std::vector<Ostrel::GUIWindow*> m_buildingWindows;
    std::vector<std::wstring> m_buildingGoals; // goal names; empty: none
    std::vector<BuildingPop> m_buildingPops;
    std::vector<std::pair<Ostrel::GUIWindow*, int32_t>> m_chapterFlags;
    std::vector<Ostrel::GUIWindow*> m_animatedObjects;
    std::vector<Ostrel::Texture2DAnimation*> m_animatedObjectAnimations;
    std::wstring m_chapterTooltipText;
    std::wstring m_levelTooltipText;
    // Special powers.
    Ostrel::GUIWindow* m_godsWindow = nullptr;
    std::vector<Ostrel::GUIProgressBar*> m_godBars;
    std::vector<float> m_godReminderTimers;
    bool m_storyGame = false;
    // Table border.
    Ostrel::GUIWindow* m_borderCenterWindow = nullptr;
    Ostrel::GUIWindow* m_borderMenuWindow = nullptr;
    std::array<Ostrel::Texture2D*, 4> m_borderTextures{}; // left, right, top, bottom
    double m_textureTickTime = 0.0;
    double m_settingsSaveIn = -1.0; // seconds until the changed settings are written; negative: none
    bool m_bindingGui = false;      // the screens' controls take their stored values
    // The last render step drew the whole screen (not a part, not nothing).
    bool m_wholeFrameShown = true;
    bool m_tablePressed = false;
    // Shop.
    Ostrel::GUIWindow* m_shopWildcard = nullptr;
    Ostrel::GUIWindow* m_shopWildcardNext = nullptr;
    Ostrel::GUIWindow* m_shopWildcardPrev = nullptr;
    Ostrel::GUIWindow* m_shopJoker = nullptr;
    Ostrel::GUIWindow* m_shopMoney = nullptr;
    Ostrel::GUIWindow* m_shopPriceJoker = nullptr;
    Ostrel::GUIWindow* m_shopPriceWildcard = nullptr;
    int32_t m_shopWildcardValue = 0;
    int32_t m_shopWildcardSuit = 3;
    AchivementList* m_achievements = nullptr;
    Achivement* m_playTimeAchivement = nullptr;
    Ostrel::GUIWindow* m_achivementPopup = nullptr;
    Ostrel::GUIWindow* m_achivementPopupParticle = nullptr;
    float m_popupTimer = -1.0f;
    std::deque<Achivement*> m_pendingAchivements;
    SolPartikelEmitter* m_popupParticle = nullptr;           // held
    SolPartikelEmitter* m_achivementHoverParticle = nullptr; // held
    std::wstring m_seedText;
    bool m_gameAbandoned = false;
    int32_t m_minigameNumber = -1;

    // Keeps the rule engine on the style manager's current look.
    std::unique_ptr<RuleEngineLink> m_styleLink;
    TableMouse* m_tableMouse = nullptr;
    // The table of the game screen; it hears the mouse unless a test sets another.
    std::unique_ptr<TableMouseAdapter> m_gameTable;
    // One white pixel: the pause veil is it stretched over the screen and tinted.
    Ostrel::Texture2D* m_veilTexture = nullptr;

    // ==== GUI binding, button commands, menu-change reactions ====
public:
    // Finds the windows the game works with by NAME, keeps them and connects
    // their signals; run once after the menus are read.
    void bindGui();
    // Every window's left click.
    void onButtonClicked(Ostrel::GUIWindow& window);
    // Click slot of the entries of the highscore list.
    void onHighscoreEntryClicked(Ostrel::GUIWindow& entry);
    // The menu manager's menu-changed signal.
    void onMenuOpened(Ostrel::GUIMenuN& menu, Ostrel::GUIMenuN* previous);
    void onHelpFrameGoalReached(Ostrel::GUIWindow& window, Ostrel::GUIAnimationsGoal& goal);

    // Profile list and new-profile dialog.
    void onProfilNameClicked(Ostrel::GUIWindow& entry);
    void layoutProfilPanel(Ostrel::GUIWindow& window, Ostrel::GUIAnimationsGoal& goal);
    void openNewProfilDialog();
    std::wstring& makeDefaultProfilName(std::wstring& name) const;

    // Window events.
    void onHoverChanged(Ostrel::GUIWindow* window);
    void onStatisticsButtonEnter(Ostrel::GUIWindow& window);
    void onStatisticsButtonLeave(Ostrel::GUIWindow& window);
    void onHelpButtonEnter(Ostrel::GUIWindow& window);
    void onHelpButtonLeave(Ostrel::GUIWindow& window);
    void drawGameNameFrame(Ostrel::GUIWindow& window, bool& draw, bool& second);
    void drawHelpFrame(Ostrel::GUIWindow& window, bool& draw, bool& second);
    void drawStatisticsFrame(Ostrel::GUIWindow& window, bool& draw, bool& second);
    void beforeDrawMedalStar(Ostrel::GUIWindow& window, bool& draw, bool& second);
    void afterDrawJokerPreview(Ostrel::GUIWindow& window, const bool& visible);
    void afterDrawWildcardPreview(Ostrel::GUIWindow& window, const bool& visible);
    void afterDrawTableBorder(Ostrel::GUIWindow& window, const bool& visible);
    void afterDrawStoryPicture(Ostrel::GUIWindow& window, const bool& visible);
    void onCardTooltipText(Ostrel::GUIWindow& window, Ostrel::GUITooltipParam& param, std::wstring& text);
    void onGodTooltipText(Ostrel::GUIWindow& window, Ostrel::GUITooltipParam& param, std::wstring& text);
    void onPointsTooltipText(Ostrel::GUIWindow& window, Ostrel::GUITooltipParam& param, std::wstring& text);
    // The tooltips of the buttons that cost points (undo, redo, shuffle,
    // hint) with the cost in the game being played.
    void onCostTooltipText(Ostrel::GUIWindow& window, Ostrel::GUITooltipParam& param, std::wstring& text);
    // A file path broken after its separators into lines the label's width holds.
    static std::wstring pathInLines(Ostrel::GUILabel& label, const std::wstring& path);
    void onAchivementMedalChanged(Achivement& achivement, const AchivementMedal& medal);

    // Records: the evaluation after a game, the highscores of the current
    // variant, the lifetime statistics, and the achievements.
    void fillEvaluationScreen(const int32_t& medal, const bool& showMedal, const bool& freePlay,
                              const bool& pointsMissed, const bool& comboMissed, const bool& starsMissed);
    void fillHighscoreList();
    void layoutHighscoreScroll(Ostrel::GUIWindow& window, Ostrel::GUIAnimationsGoal& goal);
    void fillStatisticsScreen();
    // Digit groups of three separated by ".", "-" in front of a negative value.
    static std::wstring& formatPoints(std::wstring& out, int32_t value);
    void onCountUpChanged(Ostrel::Interpolation<float, float>& counter);
    void fillAchivementsScreen();
    void onAchivementEntryEnter(Ostrel::GUIWindow& entry);
    void onAchivementEntryLeave(Ostrel::GUIWindow& entry);
    // Percentage of a value against a goal, 0 to 100 (0 for a goal of 0).
    static float achivementPercent(float value, float goal);
    void releaseAchivementParticles();

    // Screens and handlers that the game's later parts fill (connected now).
    void showHelpPage(int32_t page, int32_t subPage);
    void prepareHelpPages(int32_t& page, int32_t& subPage, bool forward);
    void layoutHelpScroll();
    void layoutHelpText(Ostrel::GUIWindow& label);
    void onHelpTextChanged(Ostrel::GUILabel& label);
    void layoutHelpLabel(Ostrel::GUIWindow& label);
    void onHelpMenuLayout(Ostrel::GUIWindow& window, Ostrel::GUIAnimationsGoal& goal);
    void layoutOptionsPanel(Ostrel::GUIWindow& window, Ostrel::GUIAnimationsGoal& goal);
    void updateChapterStates();
    void applyChapterFlagGoals();
    void highlightNewLevel();
    bool startStoryPartIfDue();
    void handleStoryClick(float u, float v);
    // The mini-game manager's end signals, and what both lead to: the
    // mini-game recorded, the next chapter opened, the campaign map shown.
    void onMinispielFinished(Minispiel& game, const float& timeLeft, const bool& skipped);
    void onMinispielCancelled(Minispiel& game);
    void finishMinispiel();
    // 0 the variant could not be started, 1 the game runs, 2 a story scene started instead.
    uint32_t startGame(bool seedFromField, bool storyGame, const std::wstring& seed, bool showTutorial,
                       bool storyFirst);
    // The result of startGame, or 0 when the catalogue has no such level.
    int32_t startCampaignLevel(uint32_t chapter, uint32_t level, bool showTutorial);
    void resetTipTimer();
    void onGodClicked(Ostrel::GUIWindow& window);
    void onGodCharged(Ostrel::GUIProgressBar& bar);
    void onFullscreenSlider(Ostrel::GUISlider& slider, const float& value);
    void onFullscreenCheckbox(Ostrel::GUICheckboxButton& button);
    void onResolutionSlider(Ostrel::GUISlider& slider, const float& value);
    void onSoundSlider(Ostrel::GUISlider& slider, const float& value);
    void onMusicSlider(Ostrel::GUISlider& slider, const float& value);
    void onScaleSlider(Ostrel::GUISlider& slider, const float& value);
    void onRandomSlider(Ostrel::GUISlider& slider, const float& value);
    void onCursorButtonClicked(Ostrel::GUIWindow& window);
    void onCursor1ButtonClicked(Ostrel::GUIWindow& window);
    void onCursor2ButtonClicked(Ostrel::GUIWindow& window);
    void onCursor3ButtonClicked(Ostrel::GUIWindow& window);
    void onCardSetSet0Checked(Ostrel::GUICheckboxButton& button);
    void onCardSetSet1Checked(Ostrel::GUICheckboxButton& button);
    void onCardSetSet2Checked(Ostrel::GUICheckboxButton& button);
    void onShowTutorialsCheckbox(Ostrel::GUICheckboxButton& button);
    void afterDrawLevelSelection(Ostrel::GUIWindow& window, const bool& visible);
    void afterDrawLevelParticles(Ostrel::GUIWindow& window, const bool& visible);
    void onLevelLabelClicked(Ostrel::GUIWindow& window);
    void onLevelLabelEnter(Ostrel::GUIWindow& window);
    void onLevelLabelLeave(Ostrel::GUIWindow& window);
    void beforeDrawLevelLabel(Ostrel::GUIWindow& window, bool& draw, bool& second);
    void onLevelTooltipText(Ostrel::GUIWindow& window, Ostrel::GUITooltipParam& param, std::wstring& text);
    void onChapterBuildingEnter(Ostrel::GUIWindow& window);
    void onChapterTooltipText(Ostrel::GUIWindow& window, Ostrel::GUITooltipParam& param, std::wstring& text);
    void onBuyWildcard(Ostrel::GUIWindow& window);
    void onBuyJoker(Ostrel::GUIWindow& window);
    void onNextWildcard(Ostrel::GUIWindow& window);
    void onPrevWildcard(Ostrel::GUIWindow& window);

    // The game's look-ups by name: every window, menu, strip and
    // achievement name the game asks for is a literal in a call of one of
    // these, so the data checker finds them all. A missing window is logged.
    template <class T> struct WindowKind {};
    static constexpr WindowKind<Ostrel::GUILabel> kLabel{};
    static constexpr WindowKind<Ostrel::GUIButton> kButton{};
    static constexpr WindowKind<Ostrel::GUICheckbox> kCheckbox{};
    static constexpr WindowKind<Ostrel::GUISlider> kSlider{};
    static constexpr WindowKind<Ostrel::GUIProgressBar> kProgressBar{};
    static Ostrel::GUIWindow* bindWindow(const wchar_t* name);
    // The window only when it is of that control class.
    template <class T> static T* bindWindow(const wchar_t* name, WindowKind<T> kind);
    // Opens a menu at its own speed; an absent one is ignored.
    static void activateMenu(const wchar_t* name);
    // Asks for a screen's tutorial strip: shown when the profile has not seen it.
    void showTutorial(const std::wstring& name);
    static void countAchivement(const wchar_t* name);

    // Levels of one chapter in the order of their numbers ("_LEVEL_2" before "_LEVEL_10").
    static void sortLevelWindows(std::vector<Ostrel::GUIWindow*>& levels);
    // The part of a window's USER_ID that may name a wallpaper file: letters,
    // digits, "_" and "-" only; empty when nothing usable is left.
    static std::wstring wallpaperFileName(const std::wstring& userId);

    // Who the game's screen state is, for the tests and the frame.
    Profil* getNewProfil() const { return m_newProfil; }
    bool isFirstProfilPending() const { return m_firstProfilPending; }
    bool areTutorialsHeldBack() const { return m_tutorialsHeldBack; }
    // The running game as the last start left it.
    const std::wstring& getSeedText() const { return m_seedText; }
    bool isStoryGame() const { return m_storyGame; }
    KapitelResult* getRunningChapterResult() const { return m_chapterResult; }
    LevelResult* getRunningLevelResult() const { return m_levelResult; }
    const std::wstring& getCardTooltipText() const { return m_cardTooltipText; }
    bool isCardTooltipShown() const { return m_cardTooltipShown; }
    TableMouseAdapter* getGameTable() const { return m_gameTable.get(); }
    // Lets go of the chosen highscore (at exit).
    void releaseBindState();
    int32_t getMusicKind() const { return m_musicKind; }
    GameMusic* getMusic() const { return m_music.get(); }
    StoryPart* getRunningStoryPart() const { return m_runningStoryPart; }
    int32_t getMinigameNumber() const { return m_minigameNumber; }
    const std::vector<Ostrel::GUIWindow*>& getProfilNameWindows() const { return m_profilNameWindows; }
    Ostrel::GUIWindow* getActiveProfilWindow() const { return m_activeProfilWindow; }
    const std::vector<std::vector<Ostrel::GUIWindow*>>& getLevelLabels() const { return m_levelLabels; }

    // Campaign map, shop and special powers.
    void onCampaignAnimationEnd(Ostrel::GUIWindow& window, Ostrel::GUIAnimationsGoal& goal);
    void showLevelInfo(const int32_t& chapter, const int32_t& level);
    void onTipTimerChanged(Ostrel::Interpolation<float, float>& recharge);
    void onTipTimerFinished(Ostrel::Interpolation<float, float>& recharge);
    // Sets up the hint recharge and ties it to the hint bar (part of the binding).
    void bindHintRecharge();
    // The power a card of that suit charges, and the power that sets that
    // click mode; -1 for none.
    static int32_t powerOfSuit(int32_t suit);
    static int32_t powerOfClickMode(ClickMode mode);
    int32_t getShopWildcardValue() const { return m_shopWildcardValue; }
    int32_t getShopWildcardSuit() const { return m_shopWildcardSuit; }
    Ostrel::GUIWindow* getPulseLevelWindow() const { return m_pulseLevelWindow; }
    double getLevelPulse() const { return m_levelPulse; }
    const std::wstring& getChapterTooltipText() const { return m_chapterTooltipText; }
    const std::wstring& getLevelTooltipText() const { return m_levelTooltipText; }
    const std::vector<std::pair<Ostrel::GUIWindow*, int32_t>>& getChapterFlags() const { return m_chapterFlags; }
    const std::vector<Ostrel::GUIWindow*>& getBuildingWindows() const { return m_buildingWindows; }
    const std::vector<BuildingPop>& getBuildingPops() const { return m_buildingPops; }
    const std::vector<Ostrel::GUIProgressBar*>& getGodBars() const { return m_godBars; }
    const std::vector<float>& getGodReminderTimers() const { return m_godReminderTimers; }
    Ostrel::Interpolation<float, float>& getHintRecharge() { return m_hintRecharge; }
    int32_t getRunningChapter() const { return m_runningChapter; }
    int32_t getRunningLevel() const { return m_runningLevel; }
    void setStoryGame(bool storyGame) { m_storyGame = storyGame; }

private:
    // The screen tutorials: close the shown strip, offer a click to it, and
    // the profile they record for while a new one is being made.
    void closeStrip();
    bool tutorialsTakeClick(Ostrel::GUIWindow& window);
    // A press beside the box of a hands-on tutorial page, on the dimmed
    // table: the box closes and the press goes to the table (true), as the
    // page asks for a move there.
    bool handsOnPressReachesTable();
    void setTutorialProfil(Profil* profil);

    void exportWallpaper(Ostrel::GUIWindow& window);
    void acceptNewProfil();
    void leaveProfilScreen();
    void leaveEvaluationScreen();
    void leaveOptionsScreen();
    void stepUndo(int32_t steps, const wchar_t* extraAchivement);
    void resetVariantRecords(SolVariant& variant, const std::wstring& player);
    void setTutorialBoxes(bool checked);
    void styleProfilEntries(Profil* active);
    void showSelectedProfilEntry();
    void fillShopLabel(Ostrel::GUIWindow* window, float number);
    // Writes the profile file; a failed write is told once, in the warning
    // box, until a save succeeds again (each save tries anew).
    void saveProfiles();
    bool m_saveFailureTold = false;
    // The warning box with one of its notices: at once, or at the next update,
    // after the menu changes of the step that asked for it.
    void showNotice(const wchar_t* textId);
    void queueNotice(const wchar_t* textId) { m_queuedNotice = textId; }
    const wchar_t* m_queuedNotice = nullptr;
    // A damaged profile file found at start, told once after the start screen.
    void tellProfilFileTrouble();
    bool m_fileTroubleTold = false;
    void releaseProfilEntries();
    void clearBinding();
    // Campaign map, shop and powers.
    Profil* activeProfil() const;
    SolSolitaire* findChapterGame(int32_t chapter) const;
    size_t campaignChapterCount() const;
    // The chapter the map's medal stands for.
    int32_t shownChapter() const;
    bool findLevelWindow(const Ostrel::GUIWindow& window, int32_t& chapter, int32_t& level) const;
    void copyChapterStatesToFlags(Profil& profil);
    bool buyExtraCard(bool joker);
    void showCardNotice(const wchar_t* strip, const Karte& card);
    bool isPowerUnlocked(size_t n) const;
    Ostrel::GUIProgressBar* powerBar(size_t n) const;

    // The music screen kind (0 menus, 1 level selection, 2 in game) and
    // whether the next change of kind restarts the music.
    int32_t m_musicKind = 0;
    bool m_musicRestart = false;
    // ==== end of GUI binding, button commands, menu-change reactions ====

    // ==== story scenes, mini-games and music ====
    // What carrying out a scene's commands asks of the game.
    class StoryLink;
    // Builds the story playback and the mini-game link (constructor).
    void setUpStory();
    // Builds the music once the sound data are loaded (constructor).
    void setUpMusic();
    // The running scene as the playback has it.
    void syncRunningStoryPart();
    // Advances a running scene by the real frame time (frame update).
    void updateStory(const double& realDt);

    struct StoryLinkDeleter {
        void operator()(StoryLink* link) const;
    };
    std::unique_ptr<StoryLink, StoryLinkDeleter> m_storyLink;
    std::unique_ptr<StoryPlayback> m_storyPlayback;
    std::unique_ptr<GameMusic> m_music;
    MinispielManager* m_minigames = nullptr;
    // ==== end of story scenes, mini-games and music ====
};

} // namespace Solitaire
