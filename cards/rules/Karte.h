#pragma once
// One playing card on the table: its identity (colour and value), its place
// (owner pile, depth, the cards it lies on and the cards lying on it), its
// rule flags and nine animation channels that let every change play out over
// time, optionally after one shared start delay.

#include "cards/rules/RuleKeywords.h"
#include "cards/rules/TableObjects.h"
#include "core/Interpolation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Solitaire {

class Kartenstapel;
class Karte;

// A card list: (card, distance) entries; in a list of cards to move, entry 0
// lies directly on the target and each further entry on the one before it.
using CardList = std::vector<std::pair<Karte*, int32_t>>;

// A flight along a named path (the table side implements the paths). The
// card gives it the frame time and applies what it yields until it is done.
class CardFlight {
public:
    virtual ~CardFlight() = default;
    // Advances by dt and writes the card's placement; true once progress reached 1.
    virtual bool step(float dt, D3DXVECTOR2& position, float& rotation, float& scale) = 0;
};

class Karte : public KartenObjekt {
public:
    // Pending flags of the delayed start, one per channel.
    enum Pending : uint32_t {
        PENDING_POSITION = 1,
        PENDING_FLIP = 2,
        PENDING_SCALE = 4,
        PENDING_LOCK = 8,
        PENDING_KEY = 16,
        PENDING_ROTATION = 32,
        PENDING_ALPHA = 64,
        PENDING_ALL = 127
    };

    class KartenUndoData : public UndoData {
    public:
        explicit KartenUndoData(Karte* card);
        void restore() override;

        std::vector<Karte*> below, onTop;
        D3DXVECTOR2 position;
        float rotation;
        int32_t colour, value, depthIndex;
        Kartenstapel* ownerPile;
        std::wstring ownerPileName;
        bool faceUp;
        float alpha, scale;
        bool active;
        int32_t goalState;
        bool wildcard, joker;
        D3DXVECTOR4 key, lock;
        bool movable;
    };

    Karte(int32_t value, int32_t colour, uint8_t packNumber, int32_t objectIndex);
    ~Karte() override;

    // Identity.
    int32_t getValue() const { return m_value; }
    int32_t getColour() const { return m_colour; }
    int32_t getKind() const { return m_colour; }
    uint8_t getPackNumber() const { return m_packNumber; }
    bool isStar() const { return m_colour == COLOUR_EXTRA; }

    // Animation requests: target, rate (progress per second; 0 jumps) and delay.
    void moveTo(const D3DXVECTOR2& target, float rate, float delay);
    void setVisible(bool faceUp, float rate, float delay);
    void scaleTo(float target, float rate, float delay);
    void setLock(const D3DXVECTOR4& target, float rate, float delay);
    void setKey(const D3DXVECTOR4& target, float rate, float delay);
    void rotateTo(float target, float rate, float delay, bool normalise = true);
    void fadeTo(float target, float rate, float delay);
    void setDelay(float delay, uint32_t flags);

    // Face up: the pending target while a face change waits, else flip end above 0.5.
    bool isVisible() const;
    bool isLocked() const;
    D3DXVECTOR2 getPosition(bool current) const { return current ? m_position.m_value : m_position.m_end; }
    float getRotation(bool current) const { return current ? m_rotation.m_value : m_rotation.m_end; }
    float getScale(bool current) const { return current ? m_scale.m_value : m_scale.m_end; }
    float getAlpha(bool current) const { return current ? m_alpha.m_value : m_alpha.m_end; }
    float getFlip() const { return m_flip.m_value; }
    float getFlip(bool current) const { return current ? m_flip.m_value : m_flip.m_end; }
    // Where a position change waiting for its delay will go.
    D3DXVECTOR2 getPendingPosition() const { return m_pendingPosition; }
    D3DXVECTOR4 getLock() const;
    D3DXVECTOR4 getKey() const;
    // The lock and key marks as they show now (fading in and out).
    D3DXVECTOR4 getShownLock() const { return m_lock.m_value; }
    D3DXVECTOR4 getShownKey() const { return m_key.m_value; }
    // Drawn placement: position plus highlight offset, rotation plus swing.
    D3DXVECTOR2 getDrawnPosition() const { return m_position.m_value + m_highlightOffset.m_value; }
    float getDrawnRotation() const { return m_rotation.m_value + m_highlightSwing.m_value; }
    float getPositionProgress() const { return m_position.m_progress; }
    float getDelayTimer() const { return m_delayTimer; }
    uint32_t getPendingMask() const { return m_pendingMask; }

    void updateAnimation(float dt);
    void setHighlight(const int32_t& mode, const float& time) override;
    void nextHighlightOffset();
    void nextHighlightSwing();
    D3DXVECTOR2 getHighlightOffset() const { return m_highlightOffset.m_value; }
    D3DXVECTOR2 getHighlightOffset(bool current) const {
        return current ? m_highlightOffset.m_value : m_highlightOffset.m_end;
    }
    float getHighlightSwing() const { return m_highlightSwing.m_value; }

    // Draw depth for a frame stamp (cached per stamp); getSortKey returns the cached value.
    float getSortDepth(uint32_t frameStamp);
    float getSortKey() const override { return m_depthCache; }
    void setDepthHold(float seconds) { m_depthHoldTimer = seconds; }

    // Place and links.
    Kartenstapel* getOwnerPile() const { return m_ownerPile; }
    const std::wstring& getOwnerPileName() const { return m_ownerPileName; }
    void setOwnerPile(Kartenstapel* pile);
    int32_t getDepthIndex() const { return m_depthIndex; }
    void setDepthIndex(int32_t depth) { m_depthIndex = depth; }
    std::vector<Karte*>& cardsBelow() { return m_below; }
    std::vector<Karte*>& cardsOnTop() { return m_onTop; }
    const std::vector<Karte*>& cardsBelow() const { return m_below; }
    const std::vector<Karte*>& cardsOnTop() const { return m_onTop; }
    std::vector<D3DXVECTOR2>& offsetsBelow() { return m_offsetsBelow; }
    std::vector<D3DXVECTOR2>& offsetsOnTop() { return m_offsetsOnTop; }
    bool isFree() const { return m_onTop.empty(); }

    // Rule flags.
    bool isWildcard() const { return m_wildcard; }
    void setWildcard(bool v) { m_wildcard = v; }
    bool isJoker() const { return m_joker; }
    void setJoker(bool v) { m_joker = v; }
    bool isMovable() const { return m_movable; }
    void setMovable(bool v) { m_movable = v; }
    int32_t getGoalState() const { return m_goalState; }
    void setGoalState(int32_t v) { m_goalState = v; }
    int32_t getLift() const { return m_lift; }
    void setLiftValue(int32_t lift) { m_lift = lift; }
    // Active after a delay: the pending value takes effect when the timer runs out.
    void setActiveDelayed(bool active, float delay);
    const D3DXVECTOR2& getCardSize() const { return m_cardSize; }

    // The card set or style changed: take the card size and re-lay the cover group.
    void onLookChanged();
    void setLookSource(const TableLook* look) override;
    // The cards of this card's cover group that lie on no card.
    std::vector<Karte*> collectGroupRoots();
    void arrangeGroup(float rate);
    // Records the offsets of the linked cards relative to this card.
    void captureLinkOffsets();

    // Cover links, both directions at once.
    void addCardOnTop(Karte* card);
    void addCardBelow(Karte* card);
    void removeCardOnTop(Karte* card);
    void removeCardBelow(Karte* card);
    // Unlinks every linked card outside `keep` (keepInside) or inside it.
    void detachLinks(const CardList& keep, bool keepInside);
    void updateCoverLinks(bool bridge, bool unlinkBelow, bool unlinkAbove);
    // The card and the cards linked to it with their link distances; limits
    // count the cards collected per direction (0 none, -1 no limit).
    void collectLinked(CardList& out, bool spread, int32_t downLimit, int32_t upLimit);
    void setLift(int32_t lift, bool linked);
    void liftDragList(int32_t lift, const CardList& list);

    void setFlight(std::unique_ptr<CardFlight> flight) { m_flight = std::move(flight); }
    bool isFlying() const { return m_flight != nullptr; }

    void pushState() override;

    // Shifts the card at once: its current, start and target positions alike.
    void shiftBy(const D3DXVECTOR2& offset);
    // The tooltip: the pile's lines (withPile), the card, whether it can be
    // picked up and what may be put on it (both describe flags).
    void getTooltipText(std::wstring& out, const bool& withPile, const bool& describeAccept,
                        const bool& describeAcceptToo);

    // Face, lock and key set at once, dropping any change still waiting for
    // its delay (a table laid out again for the search of its future).
    void placeMarks(bool faceUp, const D3DXVECTOR4& lock, const D3DXVECTOR4& key);

    // Quick save: face, locks and keys.
    void saveState(Ostrel::XMLNode& node) const;
    void loadState(const Ostrel::XMLNode& node);

    // Exchanges place, face, keys, locks, goal state and scale with another
    // card; false (nothing changed) for stars, wildcards and jokers.
    friend bool swapCardStates(Karte* a, Karte* b);

private:
    void startChannel(uint32_t flag);
    void startMove(const D3DXVECTOR2& target, float rate);
    void startRotation(float target, float rate, bool normalise);
    void startFlip(bool faceUp, float rate);
    void startScale(float target, float rate);
    void startAlpha(float target, float rate);
    void startLock(const D3DXVECTOR4& target, float rate);
    void startKey(const D3DXVECTOR4& target, float rate);
    void onHighlightOffsetDone(Ostrel::Interpolation<D3DXVECTOR2, float>&);
    void onHighlightSwingDone(Ostrel::Interpolation<float, float>&);

    int32_t m_goalState = 0;
    std::vector<Karte*> m_below, m_onTop;
    std::vector<D3DXVECTOR2> m_offsetsBelow, m_offsetsOnTop;
    D3DXVECTOR2 m_cardSize;
    int32_t m_value;
    int32_t m_colour;
    int32_t m_depthIndex = 0;
    int32_t m_lift = 0;
    bool m_liftGuard = false;
    bool m_linkGuard = false;
    bool m_wildcard = false;
    bool m_joker = false;
    Kartenstapel* m_ownerPile = nullptr;
    std::wstring m_ownerPileName;
    uint8_t m_packNumber;
    bool m_movable = false;
    std::unique_ptr<CardFlight> m_flight;
    uint32_t m_depthStamp = 0xFFFFFFFFu;
    float m_depthCache = 0.0f;

    Ostrel::Interpolation<D3DXVECTOR2, float> m_position;
    Ostrel::Interpolation<float, float> m_alpha;
    Ostrel::Interpolation<float, float> m_rotation;
    Ostrel::Interpolation<float, float> m_scale;
    Ostrel::Interpolation<D3DXVECTOR2, float> m_highlightOffset;
    Ostrel::Interpolation<float, float> m_highlightSwing;
    Ostrel::Interpolation<float, float> m_flip;
    Ostrel::Interpolation<D3DXVECTOR4, float> m_lock;
    Ostrel::Interpolation<D3DXVECTOR4, float> m_key;

    float m_delayTimer = -1.0f;
    uint32_t m_pendingMask = 0;
    D3DXVECTOR2 m_pendingPosition{0.0f, 0.0f};
    float m_pendingRotation = 0.0f;
    float m_pendingScale = 1.0f;
    float m_pendingAlpha = 1.0f;
    bool m_pendingFaceUp = false;
    D3DXVECTOR4 m_pendingLock{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 m_pendingKey{0.0f, 0.0f, 0.0f, 0.0f};
    float m_pendingPositionRate = 0.0f, m_pendingRotationRate = 0.0f, m_pendingFlipRate = 0.0f,
          m_pendingLockRate = 0.0f, m_pendingScaleRate = 0.0f, m_pendingAlphaRate = 0.0f,
          m_pendingKeyRate = 0.0f;
    bool m_pendingNormalise = true;

    bool m_pendingActive = true;
    float m_pendingActiveTimer = -1.0f;
    float m_depthHoldTimer = -1.0f;
};

bool swapCardStates(Karte* a, Karte* b);

// Moves dragged cards so the group keeps its shape (ascending depth order).
void moveDragList(float rate, const CardList& list);

} // namespace Solitaire
