// The rule engine at play: its own snapshot and the undo command, the frame
// step, the automatic rules after a move, the end of a game, the score with
// its combo feedback, and the player's moves and clicks as the table hands
// them over.

#include "cards/rules/EndSearch.h"
#include "cards/rules/Kartenmanager.h"
#include "core/Logger.h"
#include "platform/crt/TickCount.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Solitaire {

namespace {

constexpr float kPathAmplitude = 0.25f;
constexpr float kPathWaves = 2.0f;

bool hasNonZero(const D3DXVECTOR4& v) {
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f || v.w != 0.0f;
}

// Returns a reference, so callers can change one component in place. An index other than 0, 1 or 2
// means w.
float& component(D3DXVECTOR4& v, int i) {
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}

bool isExtraPileType(int32_t type) {
    return type == PILE_WILDCARD || type == PILE_JOKER || type == PILE_WILDCARD_JOKER;
}

// Emitter slots of the card set the engine sends particles of.
constexpr const wchar_t* kRemovePoints = L"REMOVEPOINTS_EMITTER";
constexpr const wchar_t* kAddPoints = L"ADDPOINTS_EMITTER";

} // namespace

// ---------------------------------------------------------------- snapshot

class Kartenmanager::KartenmanagerUndoData : public UndoData {
public:
    // Takes its own reference on each card, so a card the engine drops later still exists when
    // this moment is restored.
    explicit KartenmanagerUndoData(Kartenmanager* engine)
        : UndoData(engine), points(engine->m_points), starsFound(engine->m_starsFound),
          onScoringGoal(engine->m_cardsOnScoringGoal), onOtherGoal(engine->m_cardsOnOtherGoal),
          onGoal(engine->m_cardsOnGoal), cards(engine->m_cards) {
        for (Karte* c : cards)
            c->addRef();
    }
    ~KartenmanagerUndoData() override {
        for (Karte* c : cards)
            c->release();
    }
    // Puts back the points, the counters and the card list. The score is not among the saved
    // values, which is why undo charges its penalty separately.
    void restore() override {
        auto* e = static_cast<Kartenmanager*>(m_owner);
        e->m_points = points;
        e->m_starsFound = starsFound;
        e->m_cardsOnScoringGoal = onScoringGoal;
        e->m_cardsOnOtherGoal = onOtherGoal;
        e->m_cardsOnGoal = onGoal;
        // The engine holds one reference on each card of its list.
        for (Karte* c : cards)
            c->addRef();
        // The new references are taken before the old ones go; the other way round, a card in both
        // lists could lose its last one in between.
        for (Karte* c : e->m_cards)
            c->release();
        e->m_cards = cards;
    }

    float points;
    uint32_t starsFound, onScoringGoal, onOtherGoal, onGoal;
    std::vector<Karte*> cards;
};

// The engine takes its snapshot first, then its cards and piles add theirs, so their newest
// entries describe the same moment.
void Kartenmanager::pushState() {
    // A search copy keeps no history: the search lays its tables out itself.
    if (m_searchCopy)
        return;
    // A step the player took: the player could act.
    m_dealClockHeld = false;
    scheduleRecheck();
    // With no star or extra card waiting, the recheck is due at once and this zero step carries it
    // out, so the snapshot shows the table after the automatic rules.
    update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    checkSpecialPile(true);
    UndoObjekt::pushState();
    appendSnapshot(new KartenmanagerUndoData(this));
    for (Karte* c : m_cards)
        c->pushState();
    for (Kartenstapel* p : m_piles)
        p->pushState();
}

// Expects the engine to have moved already, as m_index is the moment aimed at. The parameter
// before holds the card list from before that move, and largest is raised to the longest distance
// an object travelled.
void Kartenmanager::stepObjectsTo(const std::vector<Karte*>& before, int32_t& largest) {
    // Every object takes the snapshot of the engine's moment. An object made
    // during the game (a joker bought later) has a shorter history that ends
    // with the engine's, so it steps to its own index of that moment rather
    // than by the same count, and comes back at a redo where it was.
    const int32_t size = int32_t(m_history.size());
    auto stepTo = [&](UndoObjekt& o) {
        const int32_t own = int32_t(o.getHistorySize());
        if (own == 0)
            return;
        // With 10 engine snapshots and 6 of its own, an object missed the first 4: engine index 7
        // is its index 3, and any index below 4 clamps to its first entry.
        const int32_t target = std::clamp(m_index - (size - own), 0, own - 1);
        largest = std::max(largest, std::abs(o.step(target - o.getIndex())));
    };
    // Joins the old and the new list without doubles, so both dropped and returning cards are
    // stepped, and each just once.
    std::vector<Karte*> all = before;
    for (Karte* c : m_cards)
        if (std::find(before.begin(), before.end(), c) == before.end())
            all.push_back(c);
    for (Karte* c : all)
        stepTo(*c);
    for (Kartenstapel* p : m_piles)
        stepTo(*p);
}

int32_t Kartenmanager::step(int32_t n) {
    const std::vector<Karte*> before = m_cards;
    // Cards the restored list drops must live until they are stepped.
    for (Karte* c : before)
        c->addRef();
    // The engine goes first: this changes m_index and the card list, and the step of the other
    // objects depends on both.
    const int32_t moved = UndoObjekt::step(n);
    int32_t largest = 0;
    stepObjectsTo(before, largest);
    for (Karte* c : before)
        c->release();
    return moved;
}

void Kartenmanager::truncate(int32_t n) {
    UndoObjekt::truncate(n);
    for (Karte* c : m_cards)
        c->truncate(n);
    for (Kartenstapel* p : m_piles)
        p->truncate(n);
}

// A negative penalty is the price of one step: a score of 250 at -100 pays for floor(2.5) = 2
// steps, if the history reaches back that far. A penalty of 0 or more costs nothing and must not
// reach the division.
int32_t Kartenmanager::getAffordableUndoSteps() const {
    if (m_state != 0 || m_index <= 0)
        return 0;
    const float penalty = m_gameStyle->m_undoPenalty;
    if (penalty >= 0.0f)
        return m_index;
    return int32_t(std::min<float>(float(m_index), std::floor(m_score / -penalty)));
}

// A negative n goes back, a positive one forward. The return value is the distance the engine
// moved, 0 if the step was refused. With free set there is no price, no count and no multiplier
// reset.
int32_t Kartenmanager::undo(const int32_t& n, const bool& free) {
    if (m_state != 0 || m_history.empty())
        return 0;
    const int64_t last = int64_t(m_history.size()) - 1;
    // Added in 64 bits, so a very large n is cut to the ends of the history instead of
    // overflowing.
    const int64_t target = std::clamp<int64_t>(int64_t(m_index) + n, 0, last);
    // Two steps back at -100 give -2 * -100 = 200, which the score must cover. A step forward at
    // that penalty gives a negative cost and passes.
    const float cost = float(target - m_index) * m_gameStyle->m_undoPenalty;
    if (!free && cost > m_score)
        return 0;

    const std::vector<Karte*> before = m_cards;
    for (Karte* c : before)
        c->addRef();
    const int32_t d = UndoObjekt::step(int32_t(target - m_index));
    int32_t largest = 0;
    stepObjectsTo(before, largest);
    for (Karte* c : before)
        c->release();

    const float rate = m_look.anordnenSpeedUndo;
    for (Kartenstapel* p : m_piles)
        p->arrange(&rate, {});

    if (!free) {
        m_hooks->count(PlayCounter::Undo, float(largest));
        if (d < 0) {
            if (m_gameStyle->m_autoMultiplier)
                m_gameStyle->resetMultiplier();
            // Charged after the step on purpose: restoring overwrites the points, so an earlier
            // charge would be lost there. Two steps at -100 add -200.
            const float amount = float(-d) * m_gameStyle->m_undoPenalty;
            if (amount != 0.0f) {
                addScore(amount);
                m_hooks->spawnAlongPath(kRemovePoints, g_scorePoint, g_scorePoint, kPathAmplitude,
                                        kPathWaves);
            }
        }
    }
    // Runs without scoring, which only takes over the new goal counts. The scored pass that
    // follows later then finds no difference and does not pay for restored cards again.
    applyAutoRules(false);
    scheduleRecheck();
    if (d != 0)
        m_lastWasUndo = true;
    if (!free)
        m_gameStyle->resetMultiplier();
    checkSpecialPile(true);
    return d;
}

// ---------------------------------------------------------------- hooks and style

void Kartenmanager::setTableHooks(TableHooks* hooks) {
    // A null pointer selects the built-in empty hooks, so m_hooks can be called everywhere without
    // a test.
    m_hooks = hooks ? hooks : &m_noHooks;
}

// The old style is disconnected first, so setting the same style twice does not deliver its
// signals twice. Null selects the engine's own style, which needs no sigGone because it belongs to
// the engine.
void Kartenmanager::setGameStyle(ScoreStyle* style) {
    if (!style)
        style = &m_ownStyle;
    ScoreStyle* old = m_gameStyle;
    old->sigMultiplierRaised.disconnect(this);
    old->sigMultiplierReset.disconnect(this);
    old->sigStreakChanged.disconnect(this);
    old->sigComboStep.disconnect(this);
    old->sigComboEnded.disconnect(this);
    old->sigMaxStreakChanged.disconnect(this);
    old->sigGone.disconnect(this);
    m_gameStyle = style;
    style->sigMultiplierRaised.connect(this, &Kartenmanager::onMultiplierRaised);
    style->sigMultiplierReset.connect(this, &Kartenmanager::onMultiplierReset);
    style->sigStreakChanged.connect(this, &Kartenmanager::onStreak);
    style->sigComboStep.connect(this, &Kartenmanager::onComboStep);
    style->sigComboEnded.connect(this, &Kartenmanager::onComboEnded);
    style->sigMaxStreakChanged.connect(this, &Kartenmanager::onMaxStreak);
    if (style != &m_ownStyle)
        style->sigGone.connect(this, &Kartenmanager::onGameStyleGone);
}

void Kartenmanager::onGameStyleGone(ScoreStyle* style) {
    if (style == m_gameStyle) {
        // Switching the pointer beforehand makes setGameStyle disconnect from the engine's own
        // style instead of reaching into the one that is going away.
        m_gameStyle = &m_ownStyle;
        setGameStyle(nullptr);
    }
}

// ---------------------------------------------------------------- frame

void Kartenmanager::update(double gameStep, double animStep, const D3DXVECTOR2& pointer) {
    // Two clocks drive the frame: animStep moves cues, piles, cards and the shown numbers, while
    // gameStep drives the score drain, the play time and the recheck delay. Steps of 0 settle the
    // table without letting time pass.
    if (!m_hooks->canUpdate())
        return;
    const float g = float(gameStep), a = float(animStep);

    for (size_t i = 0; i < m_timedCues.size();) {
        m_timedCues[i].first -= a;
        if (m_timedCues[i].first < 0.0f) {
            // The name is copied because erasing destroys the entry, and i stays put because the
            // next entry moves into its place.
            const std::wstring cue = m_timedCues[i].second;
            m_timedCues.erase(m_timedCues.begin() + std::ptrdiff_t(i));
            m_hooks->playCue(cue);
        } else {
            ++i;
        }
    }

    for (size_t i = 0; i < m_piles.size(); ++i)
        m_piles[i]->update(a);
    for (size_t i = 0; i < m_cards.size(); ++i)
        m_cards[i]->updateAnimation(a);

    // A long frame must not overshoot the value the display follows.
    const float follow = std::min(a * 5.0f, 1.0f);
    // Closes part of the gap per frame: a step of 0.02 covers a tenth of it, and from 0.2 upwards
    // the shown number lands on the real one.
    m_displayedScore += (m_score - m_displayedScore) * follow;
    m_displayedPoints += (m_points - m_displayedPoints) * follow;

    // The dealt cards arrive, and once the clock has run the player could act:
    // a verdict held back until then is looked for again.
    if (m_dealFlight > 0.0f || m_dealClockHeld) {
        m_dealFlight = std::max(0.0f, m_dealFlight - a);
        if (m_dealFlight <= 0.0f && g > 0.0f)
            m_dealClockHeld = false;
        if (!isDealSettling())
            m_recheckPending = true;
    }

    if (m_state == 0) {
        const float drain = m_gameStyle->m_scoreDownMultiplier * g;
        m_score -= drain;
        // Written as a negated comparison so that a score that is not a number also becomes 0.
        if (!(m_score > 0.0f))
            m_score = 0.0f;
        m_points -= drain;
        if (!(m_points > 0.0f))
            m_points = 0.0f;
        m_gameTime += g;
        if (g != 0.0f)
            m_hooks->count(PlayCounter::PlayTime, g);
        const uint32_t now = crt::getTickCount();
        // The engine's own settle calls (both steps 0) know no pointer: the
        // pass waits for the frame's update rather than judge the table origin.
        if (now - m_lastHoverTick > 100u && (gameStep != 0.0 || animStep != 0.0)) {
            hoverPass(pointer);
            m_lastHoverTick = now;
        }
    }

    if (m_viewRectDirty) {
        float l, t, r, b;
        getPlayBounds(l, t, r, b);
        const float w = r - l, h = b - t;
        // Each side grows by its own share of the play area: with a width of 10 and a left share
        // of 0.1, the left edge moves out by 1.
        m_viewRect = {l - m_extraSpace[0] * w, t - m_extraSpace[1] * h, r + m_extraSpace[2] * w,
                      b + m_extraSpace[3] * h};
        m_hooks->viewRectChanged();
        m_hooks->updateBounds();
        m_viewRectDirty = false;
    }

    if (m_recheckPending) {
        if (m_recheckTimer > 0.0f)
            m_recheckTimer -= g;
        if (m_recheckTimer <= 0.0f) {
            m_recheckTimer = -1.0f;
            // Cleared before the rules run, because applyAutoRules calls update again and would
            // otherwise enter this block a second time.
            m_recheckPending = false;
            m_hooks->updateBounds();
            applyAutoRules(true);
            // The order counts: the rules settle the table, the hints are gathered from the
            // settled table, and checkLost reads those hints to see whether a move is left.
            collectHints();
            checkWin();
            if (m_autoCheckEnd) {
                checkLost();
                judgeEnd();
            }
        }
    }
    // A pending recheck may still change the table, so the result of the search is not taken
    // before it is done.
    if (m_state == 0 && m_endJudge && !m_recheckPending)
        takeEndSearch();
    layoutPiles();
}

// ---------------------------------------------------------------- automatic rules

void Kartenmanager::scheduleRecheck() {
    if (m_searchCopy)
        return; // the search settles its copy itself
    // Lets a recheck that is already due finish first, so the questions below look at the settled
    // table.
    update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    bool starWaiting = false;
    for (Kartenstapel* p : m_piles)
        if (collectStars(*p, false)) {
            starWaiting = true;
            break;
        }
    bool jumpWaiting = false;
    for (Karte* c : m_cards) {
        Kartenstapel* p = c->getOwnerPile();
        if (!p || !c->isFree())
            continue;
        const bool wild = c->isWildcard() && p->m_pileType != PILE_WILDCARD && p->m_pileType != PILE_WILDCARD_JOKER &&
                          findWildcardPile();
        const bool joker = c->isJoker() && p->m_pileType != PILE_JOKER && p->m_pileType != PILE_WILDCARD_JOKER &&
                           findJokerPile();
        // Must ask the same as the jump in applyAutoRules, otherwise the longer delay would be
        // given for a card that then stays.
        if ((wild || joker) && p->canPickUp(c)) {
            jumpWaiting = true;
            break;
        }
    }
    m_recheckPending = true;
    // An extra card about to jump gets a delay of 2, a star gets 1, and with neither the recheck
    // is due in the next update. A timer that still has enough left goes on: with a jump waiting,
    // 1.5 stays 1.5.
    if (jumpWaiting) {
        if (m_recheckTimer < 1.0f)
            m_recheckTimer = 2.0f;
    } else if (!starWaiting) {
        m_recheckTimer = -1.0f;
    } else if (m_recheckTimer < 0.5f) {
        m_recheckTimer = 1.0f;
    }
}

// With collect off it only answers whether a free star exists and stops at the first one. The free
// list is read once, so a star uncovered by another waits for the next pass.
bool Kartenmanager::collectStars(Kartenstapel& pile, bool collect) {
    Kartenstapel::Anordnung* root = pile.getRootArrangement();
    if (!root)
        return false;
    std::vector<Karte*> free;
    root->getFreeCards(free);
    bool found = false;
    for (Karte* c : free)
        if (c->isStar()) {
            found = true;
            if (!collect)
                break;
            collectStar(pile, *c);
        }
    return found;
}

// Takes the star out of its pile and leaves it without an owner, so pile counts and the goal count
// pass it by. It stays in the engine's card list while it flies off and fades.
void Kartenmanager::collectStar(Kartenstapel& pile, Karte& card) {
    if (!card.isStar())
        return;
    if (Kartenstapel::Anordnung* root = pile.getRootArrangement())
        if (root->removeCard(&card)) {
            card.setOwnerPile(nullptr);
            card.setDirty(true);
            root->updateCoverLinks();
        }
    if (m_searchCopy)
        return; // no flight, no count: the copy only follows the table
    const TableLook& lk = m_look;
    card.setDelay(1.0f, Karte::PENDING_ALL);
    m_hooks->spawnOn(L"EXTRACARD_EXPOSED_EMITTER", card);
    card.moveTo(g_starPoint, lk.fadeoutSpeed, 1.0f);
    card.fadeTo(0.0f, lk.makeAlpha0Speed, 1.0f);
    card.rotateTo(lk.fadeoutRotation, lk.fadeoutSpeed, 1.0f, false);
    card.scaleTo(lk.fadeoutScale, lk.fadeoutSpeed, 1.0f);
    card.setDepthIndex(100000);
    // Counted before the signal, so listeners receive a number that includes this star.
    ++m_starsFound;
    sigStarFound.emit(card, m_starsFound, m_starCount);
    m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_EXTRACARD));
}

// Repeats three steps until nothing changes: stars leave, keys open locks, stray wildcards and
// jokers go home. Afterwards the cards on goals are counted, and only with score set are the
// differences paid for and shown.
void Kartenmanager::applyAutoRules(bool score) {
    const TableLook& lk = m_look;
    const D3DXVECTOR4 zero(0.0f, 0.0f, 0.0f, 0.0f);
    // Each pass settles something for good (a star leaves, a key or lock
    // drops to zero, an extra card reaches its pile), so the passes are
    // bounded by the cards on the table; the cap guards against a rule that
    // would undo another.
    const size_t maxPasses = m_cards.size() * 4 + 8;
    for (size_t pass = 0; pass < maxPasses; ++pass) {
        bool changed = false;
        for (size_t i = 0; i < m_piles.size(); ++i)
            if (collectStars(*m_piles[i], true))
                changed = true;

        D3DXVECTOR4 keyMax = zero;
        for (Karte* c : m_cards) {
            Kartenstapel* p = c->getOwnerPile();
            if (p && p->m_goalKind != 0) {
                const D3DXVECTOR4 key = c->getKey();
                if (hasNonZero(key)) {
                    m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_UNKEY));
                    D3DXVECTOR4 k = key;
                    for (int j = 0; j < 4; ++j)
                        if (component(k, j) != 0.0f)
                            m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_UNKEY + 1 + uint32_t(j)));
                }
                // A card on a goal gives up its key before the maximum is taken, which is what
                // lets the locks below drop.
                c->setKey(zero, lk.fadeoutSpeed, 0.0f);
            }
            D3DXVECTOR4 key = c->getKey();
            for (int j = 0; j < 4; ++j)
                component(keyMax, j) = std::max(component(keyMax, j), component(key, j));
        }

        D3DXVECTOR4 opened = zero;
        bool unlocked = false;
        for (Karte* c : m_cards) {
            if (!c->isLocked())
                continue;
            D3DXVECTOR4 lock = c->getLock();
            // A lock component falls to the highest key still on the table: lock (2, 0, 0, 1) with
            // keys (1, 0, 0, 0) becomes (1, 0, 0, 0). Components that fell are noted even if the
            // card stays locked, but cues and signal wait until some card opens.
            for (int j = 0; j < 4; ++j)
                if (component(lock, j) > component(keyMax, j)) {
                    component(lock, j) = component(keyMax, j);
                    component(opened, j) = 1.0f;
                }
            c->setLock(lock, lk.fadeoutSpeed, 0.0f);
            if (!c->isLocked()) {
                unlocked = true;
                changed = true;
            }
        }
        if (unlocked) {
            m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_UNLOCK));
            for (int j = 0; j < 4; ++j)
                if (component(opened, j) != 0.0f)
                    m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_UNLOCK + 1 + uint32_t(j)));
            sigCardUnlocked.emit(opened);
        }

        for (size_t i = 0; i < m_cards.size(); ++i) {
            Karte* c = m_cards[i];
            Kartenstapel* p = c->getOwnerPile();
            if (!p)
                continue;
            // A card that is both wildcard and joker is treated as a wildcard, so it has one home.
            const bool wildOut = c->isWildcard() && p->m_pileType != PILE_WILDCARD &&
                                 p->m_pileType != PILE_WILDCARD_JOKER;
            const bool jokerOut =
                !wildOut && c->isJoker() && p->m_pileType != PILE_JOKER && p->m_pileType != PILE_WILDCARD_JOKER;
            if ((wildOut || jokerOut) && c->isFree() && p->canPickUp(c)) {
                Kartenstapel* home = wildOut ? findWildcardPile() : findJokerPile();
                // The card must find a place before it leaves its pile: a card
                // put nowhere would be lost to the game.
                Kartenstapel::Anordnung* homeRoot = home ? home->getRootArrangement() : nullptr;
                if (homeRoot && homeRoot->getFreeCapacity(true) != 0 && p->removeCard(c, true)) {
                    if (home->insertCard(c, nullptr, true, true)) {
                        c->captureLinkOffsets();
                        // Set only once the card is home. A card put back must not count as a
                        // change, or the passes would repeat up to the cap.
                        changed = true;
                        const float rate = lk.anordnenSpeedAufdecken;
                        home->arrange(&rate, {});
                        m_hooks->playCue(m_gameStyle->getCue(wildOut ? ScoreStyle::CUE_WILDCARD_FOUND
                                                                     : ScoreStyle::CUE_JOKER_FOUND));
                        if (wildOut)
                            sigWildcardFound.emit(*c);
                        else
                            sigJokerFound.emit(*c);
                    } else {
                        p->insertCard(c, nullptr, true, true);
                    }
                }
            }
            if (Kartenstapel* now = c->getOwnerPile(); now && !m_searchCopy)
                c->setMovable(now->canPickUp(c));
        }
        if (!changed)
            break;
        // A zero step lets the piles turn over or move cards freed by this pass, so the next pass
        // can find a new star or key.
        update(0.0, 0.0, D3DXVECTOR2(0.0f, 0.0f));
    }

    uint32_t scoring = 0, other = 0;
    for (Karte* c : m_cards) {
        Kartenstapel* p = c->getOwnerPile();
        if (!p)
            continue;
        // The card remembers its last goal kind, and it has to be read before it is overwritten:
        // only a card that was not on a scoring goal sets off the effect.
        const int32_t before = c->getGoalState();
        c->setGoalState(p->m_goalKind);
        if (before != 1 && p->m_goalKind == 1 && score && !isExtraPileType(p->m_pileType)) {
            m_hooks->spawnOn(L"TO_ZIEL_EMITTER", *c);
            m_hooks->spawnAlongPath(kAddPoints, m_hooks->tableToScreen(c->getPosition(true)), g_scorePoint,
                                    kPathAmplitude, kPathWaves);
            sigCardToGoal.emit(*c);
        }
        if (p->m_goalKind == 1)
            ++scoring;
        else if (p->m_goalKind == 2)
            ++other;
    }

    // Only the net count matters: one card leaving a scoring goal while another arrives pays and
    // costs nothing. Going from 5 to 3 charges the penalty twice.
    if (score && scoring != m_cardsOnScoringGoal) {
        if (scoring < m_cardsOnScoringGoal) {
            const float penalty = m_gameStyle->m_moveFromZielPenalty;
            if (m_gameStyle->m_autoMultiplier)
                m_gameStyle->resetMultiplier();
            const float value = float(m_cardsOnScoringGoal - scoring) * penalty;
            if (value != 0.0f) {
                addScore(value);
                m_hooks->spawnAlongPath(kRemovePoints, g_scorePoint, g_scorePoint, kPathAmplitude, kPathWaves);
            }
        } else {
            const uint32_t k = scoring - m_cardsOnScoringGoal;
            m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_TO_ZIEL));
            for (uint32_t i = 0; i < k; ++i) {
                // The multiplier is read before the combo is raised, so each card is paid at the
                // level reached before it.
                const float value = m_gameStyle->m_moveOnZiel * m_gameStyle->getMultiplier();
                if (m_gameStyle->m_autoMultiplier)
                    m_gameStyle->incrementCombo();
                addScore(value);
            }
            sigCardsToGoal.emit(k);
            m_hooks->raiseAchievement(L"KARTEN_MOVE_TO_ZIEL", float(k));
        }
    }
    m_cardsOnScoringGoal = scoring;
    m_cardsOnOtherGoal = other;
    m_cardsOnGoal = scoring + other;
}

// Combines the locks by component: (1, 0, 0, 0) and (0, 3, 0, 0) are reported as (1, 3, 0, 0).
// Without a locked card there is no signal.
void Kartenmanager::reportLockedCards() {
    D3DXVECTOR4 maximum(0.0f, 0.0f, 0.0f, 0.0f);
    bool any = false;
    for (Karte* c : m_cards) {
        if (!c->isLocked())
            continue;
        any = true;
        D3DXVECTOR4 lock = c->getLock();
        for (int j = 0; j < 4; ++j)
            component(maximum, j) = std::max(component(maximum, j), component(lock, j));
    }
    if (any)
        sigLockedCards.emit(maximum);
}

// ---------------------------------------------------------------- end of a game

bool Kartenmanager::meetsWin() const {
    uint32_t outside = 0;
    for (const Kartenstapel* p : m_piles)
        if (p->m_goalKind == 0)
            outside += uint32_t(p->getCardCount());
    return outside == m_cardsNotInGoal;
}

// True means the game is over, which includes a game already lost; callers that need the winner
// must look at m_state.
bool Kartenmanager::checkWin() {
    if (m_state != 0)
        return true;
    if (!meetsWin())
        return false;
    m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_WIN));
    float bonus = m_gameStyle->m_moveOnZiel * m_gameStyle->getMultiplier();
    if (m_gameStyle->m_autoMultiplier)
        m_gameStyle->incrementCombo();
    // Cards on the other goals are paid here for the first time, while those on scoring goals were
    // paid on arrival.
    addScore(bonus * float(m_cardsOnOtherGoal));
    bonus = m_gameStyle->m_win * m_gameStyle->getMultiplier();
    if (m_gameStyle->m_autoMultiplier)
        m_gameStyle->incrementCombo();
    addScore(bonus);
    m_state = 1;
    if (!m_endReported) {
        m_endReported = true;
        sigGameFinished.emit(true, m_score, m_gameTime, m_starsFound, 0u, 1.0f);
    }
    return true;
}

// Looks for a win first, so a finished table without further moves is not declared lost. Like
// checkWin, it returns true for a game that has ended either way.
bool Kartenmanager::checkLost() {
    if (m_state == 0)
        checkWin();
    if (m_state == 0 && !m_searchCopy && !isDealSettling() && !hasLegalMove())
        declareLost(LostBy::NoMove);
    return m_state != 0;
}

void Kartenmanager::declareLost(LostBy why) {
    m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_END));
    m_state = -1;
    m_lostBy = why;
    // The flag is shared with checkWin and endGame, so the end is signalled once whichever of them
    // comes first.
    if (!m_endReported) {
        m_endReported = true;
        sigGameFinished.emit(false, m_score, m_gameTime, m_starsFound, getCardsLeft(), getDoneRatio());
    }
}

// Trusts m_hints to describe the present table, so collectHints has to run after a change and
// before this question.
bool Kartenmanager::hasLegalMove() const {
    if (!m_hints.empty())
        return true;
    // The hint list leaves the player's row of wildcards and jokers out.
    std::vector<MoveHint> extra;
    for (const Kartenstapel* p : m_piles)
        if (isExtraPileType(p->m_pileType) && p->findMovesFrom(m_piles, extra) > 2)
            return true;
    return false;
}

// Hands the settled table to the search, which is made on first use with the mode and bound stored
// by then. Whether the last step was an undo is passed on once and then forgotten.
void Kartenmanager::judgeEnd() {
    if (m_searchCopy || m_state != 0 || isDealSettling() || m_endSearchMode == EndSearchMode::Off)
        return;
    if (!m_endJudge) {
        m_endJudge = std::make_unique<EndJudge>(*this);
        m_endJudge->m_inline = m_endSearchMode == EndSearchMode::Inline;
        m_endJudge->m_bound = m_endSearchBound;
    }
    m_endJudge->settled(m_lastWasUndo);
    m_lastWasUndo = false;
}

// The caller must make sure that the judge exists. While the verdict has to wait, the function
// leaves before take, so the result stays with the judge for a later frame.
void Kartenmanager::takeEndSearch() {
    // A verdict waits while cards are dragged or the deal is still arriving.
    if (m_state != 0 || m_dragCard || isDealSettling())
        return;
    EndSearchResult result;
    if (!m_endJudge->take(result))
        return;
    if (result.outcome == EndSearchOutcome::Lost) {
        Ostrel::logInfo(L"No win in reach: " + std::to_wstring(result.tables) + L" tables met, none won");
        declareLost(LostBy::NoWin);
    } else if (result.outcome == EndSearchOutcome::Undecided && result.cycled && !m_endJudge->m_told) {
        // Remembered in the judge, so the player is not told again at the next undecided result.
        m_endJudge->m_told = true;
        sigNoUsefulMoves.emit();
    }
}

void Kartenmanager::setEndSearchMode(EndSearchMode mode) {
    m_endSearchMode = mode;
    if (m_endJudge) {
        // The judge is reset before its mode changes, so no search begun under the old mode
        // carries on.
        m_endJudge->reset();
        m_endJudge->m_inline = mode == EndSearchMode::Inline;
    }
}

void Kartenmanager::setEndSearchBound(size_t tables) {
    // At least one table is allowed, so 0 becomes 1. The bound is kept here too, for a judge that
    // is made later.
    m_endSearchBound = std::max<size_t>(tables, 1);
    if (m_endJudge)
        m_endJudge->m_bound = m_endSearchBound;
}

size_t Kartenmanager::getEndSearchBound() const {
    return m_endSearchBound;
}

void Kartenmanager::waitForEndSearch() {
    if (!m_endJudge)
        return;
    m_endJudge->wait();
    if (m_state == 0 && !m_recheckPending)
        takeEndSearch();
}

bool Kartenmanager::isEndSearchRunning() const {
    return m_endJudge && m_endJudge->running();
}

bool Kartenmanager::wasToldNoUsefulMoves() const {
    return m_endJudge && m_endJudge->m_told;
}

void Kartenmanager::settleSearchCopy() {
    // The frames go on stepping the piles: a card turned or an empty pile
    // filled can let the next step turn or fill another. The table settles
    // where a step changes nothing (each step turns a card up or moves one
    // towards an empty pile, so that is soon).
    auto shape = [this] {
        // Folds card count and face-up count of each arrangement into one number: 3 cards with 1
        // up give 52, then 2 cards both up give 52 * 131 + 36 = 6848. It knows nothing of which
        // cards they are; two equal results count as a settled table.
        size_t value = 0;
        for (const Kartenstapel* p : m_piles)
            for (const Kartenstapel::Anordnung* a : p->getArrangements()) {
                size_t up = 0;
                for (const Karte* c : a->getCards())
                    up += c->isVisible() ? 1u : 0u;
                value = value * 131u + a->getCards().size() * 17u + up;
            }
        return value;
    };
    size_t before = shape();
    for (size_t pass = 0; pass < m_cards.size() + 2; ++pass) {
        // Steps the piles directly rather than through the engine's update, so clocks, score and
        // hooks stay out of it.
        for (Kartenstapel* p : m_piles)
            p->update(0.0f);
        if (!m_searchCopyPlain)
            applyAutoRules(false);
        const size_t after = shape();
        if (after == before)
            break;
        before = after;
    }
}

bool Kartenmanager::isHoverOnDynamicPile() const {
    if (m_dragCard || !m_hoverCard)
        return false;
    const Kartenstapel* pile = m_hoverCard->getOwnerPile();
    if (!pile)
        return false;
    return std::any_of(m_dynamicPilePoses.begin(), m_dynamicPilePoses.end(),
                       [&](const DynamicPilePose& pose) { return pose.name == pile->getName(); });
}

bool Kartenmanager::hasUsefulMove() const {
    return std::any_of(m_hints.begin(), m_hints.end(), [](const MoveHint& h) { return h.useful; });
}

// A running game is first checked for a real end, which reports itself. If moves are left, the
// game is reported as not won, because m_state is then still 0.
void Kartenmanager::endGame() {
    if (m_state == 0 && checkLost())
        return;
    if (!m_endReported) {
        m_endReported = true;
        sigGameFinished.emit(m_state > 0, m_score, m_gameTime, m_starsFound, getCardsLeft(), getDoneRatio());
    }
}

// Signals only when the pile changes between empty and filled. With report off, the state is still
// taken over, so a later call does not announce an old change.
void Kartenmanager::checkSpecialPile(bool report) {
    Kartenstapel* pile = findPile(m_specialPileName);
    if (!pile) {
        sigNoSpecialPile.emit();
        return;
    }
    const bool empty = pile->getCardCount() == 0;
    if (report && empty != m_specialPileEmpty) {
        if (empty)
            sigSpecialPileEmpty.emit(*pile);
        else
            sigSpecialPileFilled.emit(*pile);
    }
    m_specialPileEmpty = empty;
}

// Adds colour and value pairs to out without clearing it. If the table has no joker pile, the
// jokers given at the start stand in for its cards.
void Kartenmanager::collectJokers(std::vector<std::pair<int32_t, int32_t>>& out) const {
    Kartenstapel* pile = findJokerPile();
    if (!pile) {
        out.insert(out.end(), m_startJokers.begin(), m_startJokers.end());
        return;
    }
    for (Karte* c : pile->getCards())
        if (c->isJoker())
            out.emplace_back(c->getColour(), c->getValue());
}

void Kartenmanager::collectWildcards(std::vector<std::pair<int32_t, int32_t>>& out) const {
    Kartenstapel* pile = findWildcardPile();
    if (!pile) {
        out.insert(out.end(), m_startWildcards.begin(), m_startWildcards.end());
        return;
    }
    for (Karte* c : pile->getCards())
        if (c->isWildcard())
            out.emplace_back(c->getColour(), c->getValue());
}

// ---------------------------------------------------------------- score

void Kartenmanager::addScore(float amount) {
    m_score += amount;
    if (!(m_score > 0.0f))
        m_score = 0.0f;
    m_points += amount;
    if (!(m_points > 0.0f))
        m_points = 0.0f;
    m_hooks->raiseAchievement(L"SCORE_CHANGED", amount);
}

// Without alsoShown the displayed number keeps its old value and catches up over the next frames
// in update.
void Kartenmanager::setPoints(float points, bool alsoShown) {
    m_points = points;
    if (alsoShown)
        m_displayedPoints = points;
}

void Kartenmanager::onMultiplierRaised(const float& multiplier) {
    m_hooks->count(PlayCounter::MaxMultiplier, multiplier);
    m_hooks->spawnAlongPath(L"ADDMULTIPLIER_EMITTER", g_multiplierPoint, g_multiplierPoint, kPathAmplitude,
                            kPathWaves);
}

void Kartenmanager::onMultiplierReset(const float&) {
    m_hooks->spawnAlongPath(L"REMOVEMULTIPLIER_EMITTER", g_multiplierPoint, g_multiplierPoint, kPathAmplitude,
                            kPathWaves);
}

// Counters and signal go on after the end of a game, but the effects stop. The start cue belongs
// to a streak of exactly 5; shorter ones stay silent and longer ones use the combo cue.
void Kartenmanager::onStreak(const uint32_t& streak) {
    m_hooks->count(PlayCounter::MaxCombo, float(streak));
    m_hooks->count(PlayCounter::Combos, 1.0f);
    sigCombo.emit(streak);
    if (m_state != 0)
        return;
    m_hooks->spawnAlongPath(L"ADDCOMBO_EMITTER", g_comboPoint, g_comboPoint, kPathAmplitude, kPathWaves);
    if (streak == 5)
        m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_COMBO_START));
    else if (streak > 5)
        m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_COMBO));
}

void Kartenmanager::onComboStep() {
    m_hooks->count(PlayCounter::AnzCombos, 1.0f);
}

void Kartenmanager::onComboEnded(const uint32_t& streak) {
    m_hooks->count(PlayCounter::MaxCombo, float(streak));
    // A single step is not shown as a combo, so the closing effect needs a streak of 2 or more in
    // a running game.
    if (streak >= 2 && m_state == 0) {
        m_hooks->spawnAlongPath(L"ENDCOMBO_EMITTER", g_comboPoint, g_comboPoint, kPathAmplitude, kPathWaves);
        m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_COMBO_END));
    }
}

void Kartenmanager::onMaxStreak(const uint32_t& streak) {
    m_hooks->spawnAlongPath(L"MAXCOMBO_EMITTER", g_comboPoint, g_comboPoint, kPathAmplitude, kPathWaves);
    m_hooks->count(PlayCounter::MaxCombo, float(streak));
}

// ---------------------------------------------------------------- the player's actions

bool Kartenmanager::moveCards(Karte* card, Kartenstapel* target, Karte* targetCard) {
    if (m_state != 0 || !card || !target)
        return false;
    Kartenstapel* source = card->getOwnerPile();
    if (!source || !source->canPickUp(card) || !isCardEnabled(card) || !isPileEnabled(target))
        return false;
    CardList list;
    // The picked card leads the list, followed by as many cards from on top of it as the source
    // lets go; a limit of 0 moves it alone.
    card->collectLinked(list, false, 0, source->getMaxMovable());
    if (!target->canAccept(list, targetCard))
        return false;
    const bool toWildcards = target->m_pileType == PILE_WILDCARD || target->m_pileType == PILE_WILDCARD_JOKER;
    for (const auto& entry : list) {
        source->removeCard(entry.first, false);
        entry.first->detachLinks(list, true);
        // The card takes on the role of the pile it goes to. Were a played wildcard to keep its
        // mark, applyAutoRules could send it straight back to the wildcard pile.
        entry.first->setWildcard(toWildcards);
    }
    const float rate = m_look.anordnenSpeed;
    // The cards were taken out one by one without this step, so the cover links are renewed here
    // once, before the source is laid out.
    if (Kartenstapel::Anordnung* root = source->getRootArrangement())
        root->updateCoverLinks();
    source->arrange(&rate, {});
    target->insertCards(list, targetCard);
    target->arrange(&rate, {});
    m_lastWasUndo = false;
    scheduleRecheck();
    // The snapshot is taken after the move, so an undo steps back to the entry before it.
    pushState();
    m_hooks->raiseAchievement(L"KARTEN_MOVED", 1.0f);
    m_hooks->playCue(m_gameStyle->getCue(ScoreStyle::CUE_MOVE));
    return true;
}

bool Kartenmanager::clickPile(Kartenstapel& pile) {
    // clickEmpty stands last because it changes the table; the tests before it can still refuse
    // the click without a trace.
    if (m_state != 0 || !isPileEnabled(&pile) || !pile.clickEmpty())
        return false;
    m_lastWasUndo = false;
    scheduleRecheck();
    pushState();
    return true;
}

bool Kartenmanager::clickCoveredCard(Karte& card) {
    Kartenstapel* pile = card.getOwnerPile();
    // The pile's own click also comes last here, and only a click it accepted gets a recheck and a
    // history entry.
    if (m_state != 0 || !pile || !isCardEnabled(&card) || !pile->clickCoveredCard(&card))
        return false;
    m_lastWasUndo = false;
    scheduleRecheck();
    pushState();
    return true;
}

} // namespace Solitaire
