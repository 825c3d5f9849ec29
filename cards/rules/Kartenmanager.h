#pragma once
// The rule engine of the card table. One instance per process owns the cards
// and piles of the running game, the settings its game definition gives, the
// score and the state of play, and reports to the game only through its
// signals. This file holds the object itself: members, signals, the reset
// between games, the game-definition loader, the finders and accessors.

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/rules/ScoreStyle.h"
#include "cards/rules/TableHooks.h"
#include "cards/rules/TableLook.h"
#include "cards/rules/TableObjects.h"
#include "core/Sigslot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel {
class LanguageManager;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class EndJudge;

enum ClickMode : int32_t {
    CLICK_NONE = 0,
    CLICK_MAKE_VISIBLE = 1,
    CLICK_REMOVE = 2,
    CLICK_SHUFFLE = 3,
    CLICK_UNDO = 4
};

// A pile position relative to the view ("DYNAMIC_STAPEL_POSES").
struct DynamicPilePose {
    std::wstring name;
    D3DXVECTOR2 relativePosition{0.0f, 0.0f};
    float renderIndex = 0.5f;
    float scale = 1.0f;
    bool isEndSize = false;
};

// What the table's mouse handlers read of the mouse: the left button and the
// last poll's movement in pixels (the table side fills it from the input state).
struct TableMouseState {
    bool leftDown = false;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
};

// Mouse buttons and move axes as the input layer numbers them.
constexpr int32_t kTableMouseLeft = 0;
constexpr int32_t kTableMouseRight = 1;
constexpr int32_t kTableAxisX = 2;
constexpr int32_t kTableAxisY = 5;

// Display points the game writes each frame; the table reads them as start
// and end points of particles and flights. All are screen pixels except the
// star point, which is a table position.
extern D3DXVECTOR2 g_scorePoint;
extern D3DXVECTOR2 g_timePoint;
extern D3DXVECTOR2 g_multiplierPoint;
extern D3DXVECTOR2 g_comboPoint;
extern D3DXVECTOR2 g_starPoint;

class Kartenmanager : public UndoObjekt, public sigslot::has_slots {
public:
    // Reads a game-definition file (path through the archive search order)
    // into a node; false when it cannot be read.
    using FileReader = std::function<bool(const std::wstring& path, Ostrel::XMLNode& into)>;
    // Makes the game style of that name current (the style manager fills it).
    using GameStyleSelector = std::function<void(const std::wstring& name)>;

    static constexpr int32_t kMaxIncludeDepth = 8;
    using MoveHint = Solitaire::MoveHint;

    static Kartenmanager& instance();
    Kartenmanager();
    ~Kartenmanager() override;
    Kartenmanager(const Kartenmanager&) = delete;
    Kartenmanager& operator=(const Kartenmanager&) = delete;

    // Resets the engine for the next game definition.
    void clear();
    // Applies one game-definition document (with its includes).
    void loadGameDefinition(Ostrel::XMLNode& node);

    void setFileReader(FileReader reader);
    void setGameStyleSelector(GameStyleSelector selector) { m_gameStyleSelector = std::move(selector); }

    // The style or card set changed: every pile and card follows the new look.
    void setLook(const TableLook& look);
    const TableLook& getLook() const { return m_look; }

    // Accessors.
    float getScore() const { return m_score; }
    float getDisplayedScore() const { return m_displayedScore; }
    float getPoints() const { return m_points; }
    float getDisplayedPoints() const { return m_displayedPoints; }
    float getGameTime() const { return m_gameTime; }
    uint32_t getStarsFound() const { return m_starsFound; }
    uint32_t getCardsLeft() const { return m_cardCount - m_cardsOnGoal; }
    float getDoneRatio() const;
    ClickMode getClickMode() const { return m_clickMode; }
    std::wstring getSeedText() const { return m_seedText; }
    std::vector<std::wstring>& getEnabledCards() { return m_enabledCards; }
    std::vector<std::wstring>& getEnabledPiles() { return m_enabledPiles; }
    bool isEndReported() const { return m_endReported; }
    uint32_t getStarTexture() const { return m_starType; }
    void setUseRightMouse(const bool use) { m_useRightMouse = use; }

    const std::vector<Karte*>& getCards() const { return m_cards; }
    const std::vector<Kartenstapel*>& getPiles() const { return m_piles; }
    const std::vector<Kartenstapel*>& getPileTemplates() const { return m_pileTemplates; }
    const std::vector<DynamicPilePose>& getDynamicPilePoses() const { return m_dynamicPilePoses; }

    // Move rules: the tutorial's restriction lists (empty allows all).
    bool isCardEnabled(const Karte* card) const;
    bool isPileEnabled(const Kartenstapel* pile) const;

    // A wildcard or joker the player brings: made, put on its pile, face up.
    Karte* addWildcard(int32_t colour, int32_t value);
    Karte* addJoker(int32_t colour, int32_t value);

    // Starting a game: seed, deck, deal, owned extras, the first snapshot.
    void startGame(const std::wstring& seedText, bool instant,
                   const std::vector<std::pair<int32_t, int32_t>>& wildcards,
                   const std::vector<std::pair<int32_t, int32_t>>& jokers, float points);
    static uint32_t seedFromText(const std::wstring& text);
    static std::wstring seedToText(uint32_t seed);
    void createDeck();
    void deal(uint32_t wildcardsOwned, uint32_t jokersOwned, bool instant);
    bool isDeckColour(int32_t colour) const;
    bool isDeckValue(int32_t value) const;
    // Union of the piles' rectangles (without the dynamic ones); false when there is none.
    bool getPlayBounds(float& left, float& top, float& right, float& bottom) const;
    // Every card and pile takes its snapshot.
    void pushState() override;
    int32_t step(int32_t n) override;
    void truncate(int32_t n) override;

    // ---- play
    // The table around the engine (sounds, particles, statistics, camera
    // steps); null gives the do-nothing hooks.
    void setTableHooks(TableHooks* hooks);
    TableHooks& hooks() const { return *m_hooks; }
    // The game style the score follows; null gives the engine's own default one.
    void setGameStyle(ScoreStyle* style);
    ScoreStyle& gameStyle() const { return *m_gameStyle; }
    int8_t getGameState() const { return m_state; }
    bool isRunning() const { return m_state == 0; }

    // One frame: game clock step g (0 while paused), animation step a, pointer on the table.
    void update(double gameStep, double animStep, const D3DXVECTOR2& pointer);
    // Steps every history by n (undo below 0, redo above); free skips cost,
    // statistics and the multiplier reset. Returns the steps moved, 0 when refused.
    int32_t undo(const int32_t& n, const bool& free);
    // How many steps back the score pays for (all of them without a penalty).
    int32_t getAffordableUndoSteps() const;

    // Automatic rules after a move.
    void scheduleRecheck();
    void applyAutoRules(bool score);
    bool collectStars(Kartenstapel& pile, bool collect);
    void collectStar(Kartenstapel& pile, Karte& card);
    void reportLockedCards();

    // The end of a game. A game is lost when no move is left, or when the
    // search from a table where it looks stuck meets every table in reach
    // and none of them is won. checkLost decides the first at once; the
    // search runs after the settle pass (see setEndSearchInline) and its
    // verdict comes with a later frame.
    bool checkWin();
    bool checkLost();
    // The win rule holds for the table as it lies (nothing is decided).
    bool meetsWin() const;
    // Some action in the move list gets the game on (see MoveHint::useful).
    // It orders and shows hints and tells when a search is due; it decides nothing.
    bool hasUsefulMove() const;
    // The player can act at all: a listed action, or a wildcard or joker of
    // the player's row that some pile would take.
    bool hasLegalMove() const;
    void endGame();
    // How a lost game was decided.
    enum class LostBy : int8_t { None = 0, NoMove = 1, NoWin = 2 };
    LostBy getLostBy() const { return m_lostBy; }
    // The search for a win: none (the default: a table without the game
    // around it ends only when no move is left), within the settle pass
    // (tests and tools see its verdict at once), or on a worker thread beside
    // the frame (the game), whose verdict a later update takes.
    enum class EndSearchMode : int8_t { Off = 0, Inline = 1, Worker = 2 };
    void setEndSearchMode(EndSearchMode mode);
    EndSearchMode getEndSearchMode() const { return m_endSearchMode; }
    // The most tables one search meets before it gives up undecided.
    void setEndSearchBound(size_t tables);
    size_t getEndSearchBound() const;
    static constexpr size_t kEndSearchBound = 40000;
    // Waits for a search on the worker thread and takes its verdict.
    void waitForEndSearch();
    bool isEndSearchRunning() const;
    // The player was told this game that nothing gets it on (sigNoUsefulMoves).
    bool wasToldNoUsefulMoves() const;
    // The deal's cards are still on their way, or since a dealt game began
    // neither has the clock run nor has the player taken a step: the player
    // could not act yet, so no verdict comes.
    bool isDealSettling() const { return m_dealFlight > 0.0f || m_dealClockHeld; }
    void checkSpecialPile(bool report);
    void collectJokers(std::vector<std::pair<int32_t, int32_t>>& out) const;
    void collectWildcards(std::vector<std::pair<int32_t, int32_t>>& out) const;

    // Score and hints.
    void addScore(float amount);
    void setPoints(float points, bool alsoShown);
    uint32_t collectHints();
    const std::vector<MoveHint>& getHints() const { return m_hints; }
    void showNextHint(bool firstScoringOnly);
    void showHint(const MoveHint& hint);
    int32_t getHintHighlightMode(const Karte* card) const;
    void playSoundCue(const std::wstring& cue) { m_hooks->playCue(cue); }

    // The player's actions as the table hands them over. Each acting call is
    // one undo step: the re-check is armed and the snapshot pushed.
    // Moves a card with what lies on it onto a pile (onto targetCard when given),
    // as an accepted drop does; false (nothing changed) when the rules refuse.
    bool moveCards(Karte* card, Kartenstapel* target, Karte* targetCard);
    // A click on the pile where no card was hit, and on a face-down card.
    bool clickPile(Kartenstapel& pile);
    bool clickCoveredCard(Karte& card);

    // ---- the mouse on the table (points in table view coordinates)
    void onMouseDown(const TableMouseState& mouse, const int32_t& button, const D3DXVECTOR2& point);
    void onMouseDoubleClick(const TableMouseState& mouse, const int32_t& button, const D3DXVECTOR2& point);
    void onMouseMove(const TableMouseState& mouse, const int32_t& axis, const D3DXVECTOR2& point);
    void onMouseUp(const TableMouseState& mouse, const int32_t& button, const D3DXVECTOR2& point);
    // Moves the list (card first) to the first pile in pile order that takes it.
    bool moveToFirstAcceptingPile(Karte* card, Kartenstapel* source, CardList list);
    // The same over the goal piles (and pair piles unless goalOnly), staggered by the delay index.
    bool moveToGoalPile(Karte* card, Kartenstapel* source, CardList list, uint32_t delayIndex, bool goalOnly);
    // Sends every card it can to the goal piles, from one pile or (null) from all; one undo step per move.
    bool sendToGoal(Kartenstapel* pile);
    // The hover or drop-target highlight and the tooltip; the frame runs it at most every 100 ms.
    void hoverPass(const D3DXVECTOR2& pointer);
    void clearDropHighlight();
    // Places the piles that stand at fixed places of the view.
    void layoutPiles();
    // No card is dragged and the card raised under the pointer lies on a pile
    // that stands at a fixed place of the view; the edges then do not scroll.
    bool isHoverOnDynamicPile() const;
    // The language the tooltips are written in (null: no tooltip texts).
    void setLanguage(Ostrel::LanguageManager* language) { m_language = language; }
    Ostrel::LanguageManager* getLanguage() const { return m_language; }

    // Special powers: arms or uses a power; the armed click (reveal, remove)
    // on a card; the shuffle command.
    bool setClickMode(const ClickMode mode);
    bool useArmedClick(Karte* card);
    void shuffleCards();

    // Quick save: written only while the game runs; loading a node that does
    // not describe this table is refused with a log line and changes nothing.
    void writeQuickSave(Ostrel::XMLNode& node) const;
    bool loadQuickSave(const Ostrel::XMLNode& node);

    // The values of the current game style the deal reads (the style manager fills them).
    struct GameStyleValues {
        uint32_t maxWildcards = 0xFFFFFFFFu;
        uint32_t maxJokers = 0xFFFFFFFFu;
        std::wstring moveStartCue = L"MOVE_START";
    };
    void setGameStyleValues(const GameStyleValues& values) { m_gameStyleValues = values; }
    const GameStyleValues& getGameStyleValues() const { return m_gameStyleValues; }

    // Finders.
    Kartenstapel* findTemplate(const std::wstring& name) const;
    Kartenstapel* findPile(const std::wstring& name) const;
    std::vector<Kartenstapel*> findPilesByName(const std::vector<std::wstring>& names) const;
    std::vector<Kartenstapel*> findPilesByType(const int32_t type) const;
    Kartenstapel* findJokerPile() const;
    Kartenstapel* findWildcardPile() const;
    std::vector<KartenObjekt*> findObjectsByName(const std::vector<std::wstring>& names) const;

    // Signals.
    sigslot::signal6<const bool, const float, const float, const uint32_t, const uint32_t, const float>
        sigGameFinished;
    sigslot::signal2<const std::wstring&, const bool> sigTooltip;
    sigslot::signal1<const D3DXVECTOR4&> sigLockedCards;
    sigslot::signal1<const D3DXVECTOR4&> sigCardUnlocked;
    sigslot::signal1<Karte&> sigWildcardFound;
    sigslot::signal1<Karte&> sigJokerFound;
    sigslot::signal3<Karte&, uint32_t, uint32_t> sigStarFound;
    sigslot::signal1<const uint32_t> sigCardsToGoal;
    sigslot::signal1<Karte&> sigCardToGoal;
    sigslot::signal2<KartenObjekt&, bool> sigObjectClicked;
    sigslot::signal1<const uint32_t> sigCombo;
    sigslot::signal0 sigNoSpecialPile;
    sigslot::signal1<Kartenstapel&> sigSpecialPileEmpty;
    sigslot::signal1<Kartenstapel&> sigSpecialPileFilled;
    sigslot::signal1<const ClickMode> sigClickMode;
    // Told once per game: from a table the game returns to, nothing that
    // gets it on was found, though the search could not show it lost.
    sigslot::signal0 sigNoUsefulMoves;

    // Slots of the game style's combo and multiplier signals.
    void onMultiplierRaised(const float& multiplier);
    void onMultiplierReset(const float& multiplier);
    void onStreak(const uint32_t& streak);
    void onComboStep();
    void onComboEnded(const uint32_t& streak);
    void onMaxStreak(const uint32_t& streak);

    // Members (read by the rule Parts and by tests).
    std::vector<Karte*> m_cards;
    std::vector<Kartenstapel*> m_piles;
    std::vector<Kartenstapel*> m_pileTemplates;
    float m_displayedScore = 1000.0f;
    float m_score = 1000.0f;
    uint32_t m_starsFound = 0;
    float m_points = 0.0f;
    float m_displayedPoints = 0.0f;
    float m_gameTime = 0.0f;
    std::wstring m_name;
    uint32_t m_cardCount = 52;
    int32_t m_deckColour = COLOUR_ALLES;
    int32_t m_deckValueFrom = VALUE_ALLES, m_deckValueTo = VALUE_ALLES;
    bool m_alternateCardCreation = false;
    uint32_t m_starCount = 0;
    uint32_t m_starType = 0;
    CardList m_dragList;
    Karte* m_dragCard = nullptr;
    Karte* m_lastClickedCard = nullptr;
    Karte* m_hoverCard = nullptr;
    Karte* m_dropCard = nullptr;
    Kartenstapel* m_sourcePile = nullptr;
    Kartenstapel* m_dropPile = nullptr;
    KartenObjekt* m_tooltipObject = nullptr;
    std::wstring m_tooltipText;
    std::array<float, 4> m_extraSpace{0.05f, 0.05f, 0.05f, 0.05f};
    int8_t m_state = 0;
    bool m_endReported = false;
    bool m_recheckPending = false;
    float m_recheckTimer = -1.0f;
    bool m_viewRectDirty = false;
    bool m_useRightMouse = true;
    bool m_autoCheckEnd = true;
    uint32_t m_hintIndex = 0;
    std::vector<MoveHint> m_hints;
    std::wstring m_seedText;
    std::array<float, 4> m_viewRect{0.0f, 0.0f, 0.0f, 0.0f};
    float m_makeVisibleRatio = 0.0f, m_makeWildcardRatio = 0.0f, m_makeJokerRatio = 0.0f;
    uint32_t m_cardsOnScoringGoal = 0, m_cardsOnOtherGoal = 0, m_cardsOnGoal = 0;
    std::vector<std::pair<int32_t, int32_t>> m_startWildcards, m_startJokers;
    std::vector<DynamicPilePose> m_dynamicPilePoses;
    std::wstring m_gameStyleName; // the last "GAMESTYLE" a definition asked for
    ClickMode m_clickMode = CLICK_NONE;
    int32_t m_showPileType = PILE_TABLEAU;
    int32_t m_removeSourcePileType = PILE_TABLEAU;
    std::wstring m_removeTargetPileName = L"STAPEL_ABLAGE";
    std::wstring m_shufflePileName = L"STAPEL_ABLAGE";
    std::wstring m_specialPileName;
    bool m_specialPileEmpty = false;
    bool m_dblClickGoalOnly = false;
    std::vector<std::pair<float, std::wstring>> m_timedCues;
    std::vector<std::wstring> m_enabledCards, m_enabledPiles;
    uint32_t m_cardsNotInGoal = 0;
    // A copy of a live table that the search for a win plays on: no history,
    // no layout, no sounds or display (see EndSearch).
    bool m_searchCopy = false;
    bool m_searchCopyPlain = false; // no stars, locks, keys, wildcards or jokers on it
    // Drag state of the mouse.
    D3DXVECTOR2 m_dragStart{0.0f, 0.0f};  // the picked card's target position at the press
    D3DXVECTOR2 m_pressPoint{0.0f, 0.0f}; // the pointer at the press
    D3DXVECTOR2 m_panAtPress{0.0f, 0.0f}; // the camera's pan at the press
    uint32_t m_leftDblStamp = 0, m_rightDblStamp = 0;

    // The search copy's settle pass: what a frame's update does to the table
    // after a move (piles turn and fill, automatic rules), without time,
    // sound, score or display.
    void settleSearchCopy();

private:
    class KartenmanagerUndoData;
    void flushPendingRules();
    void declareLost(LostBy why);
    // After the settle pass of a running game: notes the table and starts or
    // takes the search for a win.
    void judgeEnd();
    void takeEndSearch();
    // Marks the move records that get the game on (MoveHint::useful).
    void markUsefulMoves();
    void pressLeft(const D3DXVECTOR2& point, uint32_t now);
    void pressRight(const D3DXVECTOR2& point, uint32_t now);
    bool moveToPile(Karte* card, Kartenstapel* source, CardList& list, bool goalOnly, bool pairsToo,
                    const uint32_t* delayIndex);
    void tooltipStep(Karte* card, Kartenstapel* pile);
    void onGameStyleGone(ScoreStyle* style);
    bool shufflePower();
    void stepObjectsTo(const std::vector<Karte*>& before, int32_t& largest);

    void applyDefinition(Ostrel::XMLNode& node, std::vector<std::wstring>& chain);
    void applyInclude(const std::wstring& path, std::vector<std::wstring>& chain);
    void readGameAttributes(const Ostrel::XMLNode& node);

    Karte* addExtraCard(int32_t colour, int32_t value, bool joker);
    void dealCard(Kartenstapel& pile, int32_t pileIndex, int32_t dealt, int32_t total,
                  std::vector<Karte*>& deck, std::vector<DealWish>& assigned, uint32_t& wildcards,
                  uint32_t& jokers, bool instant, bool& done);

    TableLook m_look;
    GameStyleValues m_gameStyleValues;
    FileReader m_fileReader;
    GameStyleSelector m_gameStyleSelector;
    TableHooks m_noHooks;
    TableHooks* m_hooks = &m_noHooks;
    ScoreStyle m_ownStyle;
    ScoreStyle* m_gameStyle = &m_ownStyle;
    uint32_t m_lastHoverTick = 0;
    Ostrel::LanguageManager* m_language = nullptr;
    LostBy m_lostBy = LostBy::None;
    float m_dealFlight = 0.0f;   // seconds until the dealt cards have arrived
    bool m_dealClockHeld = false; // a dealt game whose clock has not run yet
    bool m_lastWasUndo = false;   // the table came back by undo, not by a move
    EndSearchMode m_endSearchMode = EndSearchMode::Off;
    size_t m_endSearchBound = kEndSearchBound;
    std::unique_ptr<EndJudge> m_endJudge;
};

} // namespace Solitaire
