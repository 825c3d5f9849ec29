#pragma once
// One pile of the running game: its place on the table, its arrangements
// (which hold and lay out its cards) and every rule field of the game
// definition. Template piles ("STAPEL_VORLAGE") are piles of the same class
// that are never dealt to; other piles copy them.

#include "cards/rules/Karte.h"
#include "cards/rules/RuleKeywords.h"
#include "cards/rules/TableObjects.h"
#include "core/NamedObject.h"
#include "core/Spline.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

class Kartenmanager;

// One wished card as the deal uses it: codes resolved against the card
// below, the card assigned to it.
struct DealWish {
    int32_t colour = COLOUR_ALLES;
    int32_t value = VALUE_ALLES;
    int8_t visibility = 0; // above 0 face up, below 0 face down, 0 as dealt
    D3DXVECTOR4 keys{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 locks{0.0f, 0.0f, 0.0f, 0.0f};
    float wildcardChance = -1.0f;
    float jokerChance = -1.0f;
    int32_t id = 0;
    Karte* card = nullptr;
    std::wstring displayName;

    // Whether a card of that colour and value can fill a wish of these codes.
    static bool matches(int32_t wishColour, int32_t wishValue, int32_t colour, int32_t value);
};

// One action the player could take now, as the move search lists it:
// exactly one of the three kinds is set.
struct MoveHint {
    bool click = false;      // a click on a face-down card of the source pile
    bool emptyClick = false; // a click on the source pile, which holds no card
    bool move = false;       // cards from the source pile onto the target pile
    Kartenstapel* source = nullptr;
    Kartenstapel* target = nullptr;
    Karte* card = nullptr;       // the card to click, or the picked card of a move
    Karte* targetCard = nullptr; // the free card of the target that receives the cards, or none
    CardList moving;             // the picked card and the cards travelling with it
    float weight = 0.0f;         // preference; after collecting, the cumulative share
    int32_t goalClass = 0;       // 1 towards a goal, -1 away from one, 0 otherwise
    bool shown = false;
    // Gets the game on: a move that only shifts a card between places as
    // good as its own, or back off a goal, does not keep a game from being lost.
    bool useful = true;
};

// The rule that a card placed on a card of that colour or value must meet.
int32_t nextColourRule(int32_t rule, int32_t colour);
// Writes 0, 1 or 2 value codes to out and returns how many.
int32_t nextValueRules(int32_t rule, int32_t value, bool wrapActive, int32_t wrapFrom, int32_t wrapTo,
                       bool pairs, int32_t out[2]);

class Kartenstapel : public KartenObjekt {
public:
    class Anordnung;

    class KartenstapelUndoData : public UndoData {
    public:
        explicit KartenstapelUndoData(Kartenstapel* pile);
        void restore() override;
        D3DXVECTOR2 relativePosition;
        float scale;
        int32_t redealsLeft; // an undone redeal is given back
    };

    explicit Kartenstapel(int32_t objectIndex);
    ~Kartenstapel() override;
    Kartenstapel(const Kartenstapel&) = delete;
    Kartenstapel& operator=(const Kartenstapel&) = delete;

    // Reads a "STAPEL" or "STAPEL_VORLAGE" node; "VORLAGE" is looked up in
    // `templates` (the first of that name wins). Keys present overwrite.
    void load(Ostrel::XMLNode& node, const std::vector<Kartenstapel*>& templates);
    void load(Ostrel::XMLNode& node) override;
    void copyFromTemplate(const Kartenstapel& templ);

    Anordnung* findArrangement(const std::wstring& name) const;
    const std::vector<Anordnung*>& getArrangements() const { return m_arrangements; }
    Anordnung* getRootArrangement() const { return m_root; }

    // Lays out the cards; rate null means at once; cards in `skip` stay put.
    void arrange(const float* rate, const std::vector<Karte*>& skip);
    D3DXVECTOR2 getAnchorPosition() const;
    void setHighlight(const int32_t& mode, const float& time) override;
    // The style or card set changed: new card step, card size and position, laid out at once.
    void onLookChanged();
    void setLookSource(const TableLook* look) override;

    // The cards of the root arrangement and its nested ones, each run bottom
    // first, filtered by face; empty without a root.
    void getCards(std::vector<Karte*>& out, bool faceDown, bool faceUp) const;
    std::vector<Karte*> getCards() const;
    // Cards nothing lies on, of the root arrangement and its nested ones.
    void getFreeCards(std::vector<Karte*>& out) const;
    size_t getCardCount() const;
    float getFillRatio() const;

    // Move rules: may these cards go onto this pile (on `target` when given);
    // may this card with what lies on it be picked up; the card-pair rule.
    bool canAccept(const CardList& cards, Karte* target) const;
    // canAccept for cards from another pile that lists this one as a target
    // and is listed as a source here, and is no wildcard or joker pile.
    bool acceptsFromListedSource(const CardList& cards, Karte* target) const;
    bool canPickUp(Karte* card) const;
    bool cardsFit(const Karte* lower, const Karte* upper, int32_t colourRule, int32_t valueRule,
                  const CardList& list) const;
    int32_t getMaxMovable() const;
    bool isWrapActive() const;

    // Moving cards: none of these judges the move.
    bool insertCard(Karte* card, Karte* target, bool refreshLinks, bool skipPairs);
    bool insertCards(CardList cards, Karte* target);
    bool removeCard(Karte* card, bool refreshLinks);

    // The deal.
    void collectWishes(std::vector<DealWish>& out) const;
    void revealByChance(float globalRatio);
    // The pile's own rectangle united with those of its cards (table units).
    void getBounds(float& left, float& top, float& right, float& bottom) const;

    // Per-frame step: the highlight runs out; free cards turn over or fill empty linked piles.
    void update(float dt);
    // A pile at a fixed place of the view: moves with its cards at once; scales its cards.
    void moveTo(const D3DXVECTOR2& position);
    void setScale(const float& scale);
    // The tooltip: pile type, card count, room left and (describeAccept) what
    // an empty pile takes; hasRoom tells whether the pile can take a card.
    void getTooltipText(std::wstring& out, const bool& unused, const bool& describeAccept, bool& hasRoom);

    // Click actions: a click on a face-down card ("CLICK_ON_VERDECKT") and a
    // click on the pile that hits no card ("CLICK_ON_LEER"); true when they acted.
    bool clickCoveredCard(Karte* card);
    bool clickEmpty();
    void setCardsVisible(bool faceUp, float rate);
    // A click on the empty pile would fetch cards (a redeal left, something to fetch).
    bool emptyClickWouldAct() const;
    // The card, alone, fits onto this pile as it lies now (the move rules'
    // fit test without asking where the card comes from).
    bool couldTake(Karte* card) const;
    // A stock that deals to its linked piles and takes them back without
    // end, none of whose cards could be placed anywhere: going round is no move.
    bool cyclesForNothing() const;

    // Appends this pile's possible actions onto the given piles; 0 nothing,
    // 1 click records, 2 an empty-click record, n + 2 for n move records.
    // movesOnly: the move records alone, also where click records would
    // stand instead of them (the search for a win tries every move a player
    // could drag).
    uint32_t findMovesFrom(const std::vector<Kartenstapel*>& piles, std::vector<MoveHint>& out,
                           bool movesOnly = false) const;

    // The first arrangement whose own cards hold the card, or null.
    Anordnung* findArrangementOfCard(const Karte* card) const;
    // The cards this pile offers to a shuffle ("MISCHEN_MODE"), in arrangement order.
    void getShuffleCards(std::vector<Karte*>& out) const;
    // The card sits on a card that accepts it, under a run the pile accepts.
    bool liesAccepted(Karte* card) const;

    // Quick save: one "ANNORDNUNG" child per arrangement.
    void saveState(Ostrel::XMLNode& node) const;
    void loadState(const Ostrel::XMLNode& node);

    void setEngine(Kartenmanager* engine) { m_engine = engine; }
    Kartenmanager* getEngine() const { return m_engine; }

    void pushState() override;
    void truncate(int32_t n) override;
    int32_t step(int32_t n) override;

    // Placement.
    D3DXVECTOR2 m_position{0.0f, 0.0f};
    D3DXVECTOR2 m_relativePosition{0.0f, 0.0f};
    D3DXVECTOR2 m_cardStep{0.0f, 0.25f};
    D3DXVECTOR2 m_randomOffset{4.0f, 4.0f};
    float m_randomRotation = 5.0f;
    D3DXVECTOR2 m_cardSize{88.0f, 128.0f};
    float m_scale = 1.0f;
    float m_renderIndex = 0.5f;
    bool m_drawPile = true;
    int16_t m_shading = 0;

    // Deal.
    int32_t m_initVisible = 0;
    int32_t m_initHidden = 0;
    int32_t m_initColour = COLOUR_ALLES;
    int32_t m_initValue = VALUE_ALLES;
    float m_wildcardChance = 0.0f;
    float m_jokerChance = 0.0f;

    // Accepting.
    int32_t m_acceptColour = COLOUR_ALLES;
    int32_t m_acceptColourEmpty = COLOUR_ALLES;
    int32_t m_acceptValue = VALUE_ALLES;
    int32_t m_acceptValueEmpty = VALUE_ALLES;
    int32_t m_acceptMaxGroup = -1;
    int32_t m_acceptMinGroup = 0;
    bool m_acceptCheck = true;
    std::vector<std::wstring> m_sourcePiles; // QUELLSTAPEL
    int32_t m_goalKind = 0;                  // IS_ZIELSTAPEL
    bool m_pairs = false;
    std::vector<std::wstring> m_pairGoals;
    bool m_wrap = false;
    int32_t m_wrapFrom = 0, m_wrapTo = 12;

    // Taking.
    int16_t m_moveStapel = 1;
    bool m_canMove = true;
    bool m_moveCheck = true;
    int32_t m_moveColour = COLOUR_ALLES;
    int32_t m_moveValue = VALUE_ALLES;
    int32_t m_moveMaxSize = -1;
    bool m_moveMaxFromEmptyLinked = false;
    bool m_onlyActiveIfLinkedEmpty = false;
    std::vector<std::wstring> m_targetPiles; // ZIELSTAPEL

    // Clicks, links and filling.
    uint32_t m_coveredClick = COVERED_AUFDECKEN;
    uint32_t m_emptyClick = 0;
    int32_t m_redealsLeft = -1;
    int32_t m_turnCount = 1;
    std::vector<std::wstring> m_linkedPiles; // VERKNÜPFT
    bool m_autoFill = false;
    std::vector<std::wstring> m_autoFillPiles;
    bool m_autoFillVisible = false;
    int32_t m_fillLimit = -1;
    bool m_singleClickIsDouble = false;
    uint32_t m_shuffleMode = STATE_VERDECKT;
    bool m_turnTopCard = true;
    float m_makeVisibleChance = 0.0f;
    int32_t m_pileType = PILE_TABLEAU;

    float getRenderIndex() const { return m_renderIndex; }

private:
    std::vector<Anordnung*> m_arrangements;
    Anordnung* m_root = nullptr;
    Kartenmanager* m_engine = nullptr;
};

// One run of cards of a pile and where each of them lies: along a spline or
// by summed offsets, continuing after other runs of the pile ("NEXT").
class Kartenstapel::Anordnung : public UndoObjekt, public Ostrel::NamedObject {
public:
    struct Wunsch {
        int32_t colour = COLOUR_ALLES;
        int32_t value = VALUE_ALLES;
        int32_t position = 0;
        int32_t faceUp = 0;
        D3DXVECTOR4 keys{0.0f, 0.0f, 0.0f, 0.0f};
        D3DXVECTOR4 locks{0.0f, 0.0f, 0.0f, 0.0f};
        float wildcardChance = -1.0f;
        float jokerChance = -1.0f;
        int32_t id = 0;
        std::wstring displayName;

        void load(const Ostrel::XMLNode& node, int32_t defaultPosition);
        static int32_t nextId();
    };

    struct Delta {
        float x = 0.0f, y = 0.1f, rotation = 0.0f;
    };

    class AnordnungUndoData : public UndoData {
    public:
        explicit AnordnungUndoData(Anordnung* arrangement);
        void restore() override;
        std::vector<Karte*> cards;
        float fillRatio;
    };

    // Centre modes of the origin of a nested run.
    enum CenterMode : int32_t { CENTER_MIN = 0, CENTER_MEDIAN = 1, CENTER_MAX = 2, CENTER_VERH = 3 };

    struct SlotCounts {
        int32_t visible = 0, hidden = 0, selected = 0;
    };
    struct SlotOffset {
        float x = 0.0f, y = 0.0f, rotation = 0.0f;
    };

    Anordnung(Ostrel::XMLNode& node, Kartenstapel* owner);
    // A copy for a pile made from a template: settings and wishes, no cards or links.
    Anordnung(const Anordnung& other, Kartenstapel* owner);
    ~Anordnung() override;

    void linkNested();
    SlotCounts countSlots(int32_t n) const;
    SlotOffset slotOffset(int32_t n, int32_t limit) const;
    D3DXVECTOR2 getOrigin() const;
    D3DXVECTOR2 nextSlotPosition() const;
    void arrangeCards(const float* rate, const std::vector<Karte*>& skip);
    int32_t depthBase(bool excludeOwn) const;
    void computeShares();

    // Appends a card to the run (slot randoms, depth index, owner pile).
    void placeCard(Karte* card);
    // Takes a card out of this run or, failing that, of the nested ones; false when not found.
    bool removeCard(Karte* card);
    // Capacity over this run and the nested ones; 0xFFFFFFFF is no limit.
    uint32_t getFreeCapacity(bool remaining) const;
    int32_t getCardLimit() const;
    void collectCards(bool faceDown, bool faceUp, std::vector<Karte*>& inOut) const;
    size_t countCards() const;
    void getFreeCards(std::vector<Karte*>& out) const;
    // Rebuilds the cover links and depth indexes of this run and the nested ones.
    void updateCoverLinks();
    // The run that receives the next card and the slot index, or null (-1).
    Anordnung* findFreeWish(int32_t& slot);
    // The deal wishes for the next slot (0, 1 or 2).
    std::vector<DealWish> nextSlotWish();
    // The last card, looking into the first run this one rests on while empty.
    Karte* getTopCard() const;

    // Quick save: "NAME" and the object indices of the cards, bottom first.
    void saveState(Ostrel::XMLNode& node) const;
    void loadState(const Ostrel::XMLNode& node, const std::vector<Karte*>& cards);

    // Turns an existing wish at position 0 into a star, or adds one in front.
    bool createExtraCardWish();

    void pushState() override;

    Kartenstapel* getOwner() const { return m_owner; }
    const std::vector<Karte*>& getCards() const { return m_cards; }
    std::vector<Karte*>& cards() { return m_cards; }
    const std::vector<Anordnung*>& getNested() const { return m_nested; }
    const std::vector<Anordnung*>& getParents() const { return m_parents; }
    const std::vector<std::wstring>& getNextNames() const { return m_nextNames; }
    std::vector<Wunsch>& getWishes() { return m_wishes; }
    const std::vector<Wunsch>& getWishes() const { return m_wishes; }
    Ostrel::Spline* getSpline() const { return m_spline; }

    bool m_startAt0 = true;
    bool m_endAtEnd = true;
    bool m_useSplineDirection = false;
    float m_splineRotationOffset = 0.0f;
    float m_splineRotationFactor = 1.0f;
    Delta m_visible{0.0f, 0.1f, 0.0f};
    Delta m_hidden{0.0f, 0.1f, 0.0f};
    Delta m_selected{0.0f, 0.2f, 0.0f};
    float m_shareVisible = 0.0f, m_shareHidden = 0.0f, m_shareSelected = 0.0f;
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f}; // x, y, rotation
    int32_t m_maxCards = 1024;
    float m_splinePow = 1.0f;
    std::vector<D3DXVECTOR2> m_slotOffsets;
    std::vector<float> m_slotRotations;
    int32_t m_centerModeX = CENTER_VERH, m_centerModeY = CENTER_MAX;
    float m_centerRatioX = 0.5f, m_centerRatioY = 0.5f;
    float m_fillRatio = 0.0f;

private:
    Ostrel::Spline* m_spline = nullptr;
    std::vector<Karte*> m_cards;
    std::vector<Anordnung*> m_nested;
    std::vector<Anordnung*> m_parents;
    Kartenstapel* m_owner;
    std::vector<std::wstring> m_nextNames;
    // One bit per kind of walk over parents or nested runs: a "NEXT" cycle in
    // the data ends the walk where it meets a run again.
    enum Walk : uint32_t {
        WALK_CAPACITY = 1,
        WALK_COLLECT = 2,
        WALK_LINKS = 4,
        WALK_FREE = 8,
        WALK_ORIGIN = 16,
        WALK_DEPTH = 32,
        WALK_REMOVE = 64
    };
    mutable uint32_t m_walks = 0;
    std::vector<Wunsch> m_wishes;
};

// Exchanges the slots of two cards (each in the arrangement given for it) and
// their states; false when either is not there or the states cannot be exchanged.
bool swapCardsInArrangements(Karte* a, Kartenstapel::Anordnung* arrA, Karte* b, Kartenstapel::Anordnung* arrB);

} // namespace Solitaire
