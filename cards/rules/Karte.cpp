/*
 * Plays out a card's changes over time and works out its draw depth, the layout of its cover group
 * and its undo state. A request such as moveTo stores target and rate, then either starts its
 * channel at once or waits on a single timer shared by seven channels. updateAnimation has to be
 * called with the frame time: it advances the channels and counts the timer down through setDelay,
 * which starts whatever the pending mask marks. Rule queries, layout and undo work with the
 * targets rather than the values on screen, so a change counts before its animation has ended.
 */
#include "cards/rules/Karte.h"
#include "engine/ScreenChanges.h"

#include "cards/rules/Kartenstapel.h"
#include "cards/rules/RuleRandom.h"
#include "cards/rules/TableLook.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Solitaire {

namespace {

// Begins a new run from the value shown now, so a channel redirected halfway does not jump. The
// speed is left as it was; callers set it afterwards or jump to the end.
template <class T> void restartFromCurrent(Ostrel::Interpolation<T, float>& channel, const T& target) {
    channel.m_start = channel.m_value;
    channel.m_end = target;
    channel.m_progress = 0.0f;
    channel.m_active = true;
}

template <class T> void jumpToEnd(Ostrel::Interpolation<T, float>& channel) {
    channel.m_active = true;
    channel.setProgress(1.0f);
}

// Exact comparison without tolerance; a NaN component makes the vectors differ even from
// themselves.
bool differs(const D3DXVECTOR4& a, const D3DXVECTOR4& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w;
}

bool anyNonZero(const D3DXVECTOR4& v) {
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f || v.w != 0.0f;
}

float foldRotation(float r) {
    // Far-off values are folded arithmetically; the loops below then take a step or two.
    if (std::fabs(r) > 1.0e6f || !std::isfinite(r))
        r = std::isfinite(r) ? std::fmod(r, 180.0f) : 0.0f;
    while (r > 90.0f)
        r -= 180.0f;
    while (r < -90.0f)
        r += 180.0f;
    return r;
}

} // namespace

Karte::Karte(int32_t value, int32_t colour, uint8_t packNumber, int32_t objectIndex)
    : KartenObjekt(objectIndex), m_cardSize(TableLook::defaults().cardSize), m_value(value), m_colour(colour),
      m_packNumber(packNumber), m_position(D3DXVECTOR2(0.0f, 0.0f)), m_alpha(1.0f), m_rotation(0.0f),
      m_scale(1.0f), m_highlightOffset(D3DXVECTOR2(0.0f, 0.0f)), m_highlightSwing(0.0f), m_flip(0.0f),
      m_lock(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f)), m_key(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f)) {
    setName(cardName(colour, value));
    m_alpha.m_speed = 1.0f;
    m_scale.m_speed = 1.0f;
    m_highlightOffset.m_speed = 4.0f;
    m_highlightSwing.m_speed = 4.0f;
    m_flip.m_speed = 1.0f;
    m_lock.m_speed = 1.0f;
    m_key.m_speed = 1.0f;
    // These two connections keep a highlight going: when one run finishes, its handler picks the
    // next target.
    m_highlightOffset.sigFinished.connect(this, &Karte::onHighlightOffsetDone);
    m_highlightSwing.sigFinished.connect(this, &Karte::onHighlightSwingDone);
    m_cardSize = look().cardSize;
}

Karte::~Karte() = default;

// ---------------------------------------------------------------- requests

void Karte::moveTo(const D3DXVECTOR2& target, float rate, float delay) {
    // Stored even when the move starts at once, so a later setDelay that names this channel's flag
    // has a target and rate to start with.
    m_pendingPosition = target;
    m_pendingPositionRate = rate;
    if (delay > 0.0f) {
        m_pendingMask |= PENDING_POSITION;
        // The timer belongs to all waiting channels, so the latest delay wins for each of them: a
        // move delayed by 0.5 followed by a flip delayed by 0.2 makes both start after 0.2.
        m_delayTimer = delay;
        return;
    }
    // A request without delay does not overtake one that is waiting. It has already replaced the
    // stored target and rate, and starts when the timer runs out; the earlier target is never
    // used.
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_POSITION))
        return;
    startMove(target, rate);
}

void Karte::setVisible(bool faceUp, float rate, float delay) {
    m_pendingFaceUp = faceUp;
    m_pendingFlipRate = rate;
    if (delay > 0.0f) {
        m_pendingMask |= PENDING_FLIP;
        m_delayTimer = delay;
        return;
    }
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_FLIP))
        return;
    startFlip(faceUp, rate);
}

void Karte::scaleTo(float target, float rate, float delay) {
    m_pendingScale = target;
    m_pendingScaleRate = rate;
    if (delay > 0.0f) {
        m_pendingMask |= PENDING_SCALE;
        m_delayTimer = delay;
        return;
    }
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_SCALE))
        return;
    startScale(target, rate);
}

void Karte::setLock(const D3DXVECTOR4& target, float rate, float delay) {
    m_pendingLock = target;
    m_pendingLockRate = rate;
    if (delay > 0.0f) {
        m_pendingMask |= PENDING_LOCK;
        m_delayTimer = delay;
        return;
    }
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_LOCK))
        return;
    startLock(target, rate);
}

void Karte::setKey(const D3DXVECTOR4& target, float rate, float delay) {
    m_pendingKey = target;
    m_pendingKeyRate = rate;
    if (delay > 0.0f) {
        m_pendingMask |= PENDING_KEY;
        m_delayTimer = delay;
        return;
    }
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_KEY))
        return;
    startKey(target, rate);
}

void Karte::rotateTo(float target, float rate, float delay, bool normalise) {
    m_pendingRotation = target;
    m_pendingRotationRate = rate;
    // Folding is done when the rotation starts, not here, so the choice has to wait along with the
    // angle.
    m_pendingNormalise = normalise;
    if (delay > 0.0f) {
        m_pendingMask |= PENDING_ROTATION;
        m_delayTimer = delay;
        return;
    }
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_ROTATION))
        return;
    startRotation(target, rate, normalise);
}

void Karte::fadeTo(float target, float rate, float delay) {
    m_pendingAlpha = target;
    m_pendingAlphaRate = rate;
    if (delay > 0.0f) {
        m_pendingMask |= PENDING_ALPHA;
        m_delayTimer = delay;
        return;
    }
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_ALPHA))
        return;
    startAlpha(target, rate);
}

// Sets the shared timer and adds channels to the waiting set. Waiting changes start only on the
// step from a running timer to one at or below zero; if no timer was running, a delay of 0 starts
// nothing and just clears the mask.
void Karte::setDelay(float delay, uint32_t flags) {
    const float old = m_delayTimer;
    m_delayTimer = delay;
    m_pendingMask |= flags;
    if (old > 0.0f && delay <= 0.0f) {
        m_delayTimer = 0.0f;
        const uint32_t mask = m_pendingMask;
        if (mask & PENDING_POSITION)
            startMove(m_pendingPosition, m_pendingPositionRate);
        if (mask & PENDING_FLIP)
            startFlip(m_pendingFaceUp, m_pendingFlipRate);
        if (mask & PENDING_SCALE)
            startScale(m_pendingScale, m_pendingScaleRate);
        if (mask & PENDING_ROTATION)
            startRotation(m_pendingRotation, m_pendingRotationRate, m_pendingNormalise);
        if (mask & PENDING_LOCK)
            startLock(m_pendingLock, m_pendingLockRate);
        if (mask & PENDING_KEY)
            startKey(m_pendingKey, m_pendingKeyRate);
        if (mask & PENDING_ALPHA)
            startAlpha(m_pendingAlpha, m_pendingAlphaRate);
    }
    // Also reached when nothing was started, so no flag outlives the timer and gets started by a
    // later, unrelated delay.
    if (m_delayTimer <= 0.0f)
        m_pendingMask = 0;
}

void Karte::placeMarks(bool faceUp, const D3DXVECTOR4& lock, const D3DXVECTOR4& key) {
    // Stopping the timer directly, instead of through setDelay, drops the waiting changes without
    // starting them. This covers all channels, so a waiting move, fade or scale is dropped too.
    m_delayTimer = -1.0f;
    m_pendingMask = 0;
    m_pendingFaceUp = faceUp;
    // The progress test catches a card already turning to the wanted side: its target matches, yet
    // it still has to be brought to the end.
    if ((m_flip.m_end > 0.5f) != faceUp || m_flip.m_progress < 1.0f)
        startFlip(faceUp, 0.0f);
    if (differs(m_lock.m_end, lock))
        startLock(lock, 0.0f);
    if (differs(m_key.m_end, key))
        startKey(key, 0.0f);
}

// ---------------------------------------------------------------- channel starts

void Karte::startMove(const D3DXVECTOR2& target, float rate) {
    const D3DXVECTOR2 end = m_position.m_end;
    // The new target is compared with the old target, not with the shown position. Differences up
    // to 0.1 on both axes keep the current run and its target, so repeated requests for the same
    // place do not restart the move.
    if (std::fabs(end.x - target.x) > 0.1f || std::fabs(end.y - target.y) > 0.1f) {
        restartFromCurrent(m_position, target);
        const D3DXVECTOR2 d = m_position.m_end - m_position.m_start;
        const float dist = std::sqrt(d.x * d.x + d.y * d.y);
        float r = rate;
        // Turns the rate into progress per second by distance. With a rate of 2, a multiplier of
        // 100 and a limit of 400, a distance of 200 gives 200 / 200 = 1, one second; 400 gives
        // 0.5, two seconds; 800 also gives 0.5, because beyond the limit the duration stays
        // constant and the card moves faster instead.
        if (dist != 0.0f && rate != 0.0f)
            r = rate * look().anordnenSpeedMult / std::min(dist, look().anordnenMaxLinDist);
        // Written as a negated test so that NaN lands here as well as zero and negative speeds. An
        // infinite speed, as from a distance limit of 0, also jumps.
        if (!(r > 0.0f) || !std::isfinite(r))
            jumpToEnd(m_position);
        else
            m_position.m_speed = r;
        return;
    }
    // The target is practically the same, but a rate of 0 still demands that a move under way ends
    // now.
    if (!(rate > 0.0f))
        jumpToEnd(m_position);
}

// Restarts even when the target is unchanged. Flights pass normalise as false, so their angles may
// go beyond 90.
void Karte::startRotation(float target, float rate, bool normalise) {
    if (normalise)
        target = foldRotation(target);
    restartFromCurrent(m_rotation, target);
    m_rotation.m_exponent = 0.5f;
    if (!(rate > 0.0f))
        jumpToEnd(m_rotation);
    else
        m_rotation.m_speed = rate;
}

void Karte::startFlip(bool faceUp, float rate) {
    // Restarts only when the wanted side changes. Asking again for the same side keeps the
    // progress and merely changes the speed; asking for the other side turns the card back from
    // where it stands.
    if ((m_flip.m_end > 0.5f) != faceUp)
        restartFromCurrent(m_flip, faceUp ? 1.0f : 0.0f);
    if (rate == 0.0f)
        jumpToEnd(m_flip);
    else
        m_flip.m_speed = rate;
}

void Karte::startScale(float target, float rate) {
    restartFromCurrent(m_scale, target);
    if (rate == 0.0f)
        jumpToEnd(m_scale);
    else
        m_scale.m_speed = rate;
}

void Karte::startAlpha(float target, float rate) {
    restartFromCurrent(m_alpha, target);
    if (rate == 0.0f)
        jumpToEnd(m_alpha);
    else
        m_alpha.m_speed = rate;
}

void Karte::startLock(const D3DXVECTOR4& target, float rate) {
    // Repeating the same mark does not begin its fade again; only the speed is taken over.
    if (differs(m_lock.m_end, target))
        restartFromCurrent(m_lock, target);
    if (rate == 0.0f)
        jumpToEnd(m_lock);
    else
        m_lock.m_speed = rate;
}

void Karte::startKey(const D3DXVECTOR4& target, float rate) {
    if (differs(m_key.m_end, target))
        restartFromCurrent(m_key, target);
    if (rate == 0.0f)
        jumpToEnd(m_key);
    else
        m_key.m_speed = rate;
}

// ---------------------------------------------------------------- state

bool Karte::isVisible() const {
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_FLIP))
        return m_pendingFaceUp;
    return m_flip.m_end > 0.5f;
}

D3DXVECTOR4 Karte::getLock() const {
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_LOCK))
        return m_pendingLock;
    return m_lock.m_end;
}

D3DXVECTOR4 Karte::getKey() const {
    if (m_delayTimer > 0.0f && (m_pendingMask & PENDING_KEY))
        return m_pendingKey;
    return m_key.m_end;
}

// Any non-zero component locks the card, negative ones included. Because getLock gives the target,
// a card counts as locked while its lock still waits or fades in, and as free as soon as removal
// is requested.
bool Karte::isLocked() const {
    return anyNonZero(getLock());
}

// Keeps a copy of the pile's name beside the pointer; null clears both. Only the card's side is
// set here, the pile is not told.
void Karte::setOwnerPile(Kartenstapel* pile) {
    m_ownerPile = pile;
    m_ownerPileName = pile ? pile->getName() : std::wstring();
}

void Karte::setActiveDelayed(bool active, float delay) {
    m_pendingActive = active;
    m_pendingActiveTimer = delay;
    // With a positive delay m_active keeps its old value until updateAnimation has counted the
    // timer down.
    if (delay <= 0.0f)
        m_active = active;
}

void Karte::updateAnimation(float dt) {
    // Taken before the flight can be released below, so the frame in which it ends still reports a
    // screen change.
    const bool flying = m_flight != nullptr;
    if (m_flight) {
        D3DXVECTOR2 pos = m_position.m_value;
        float rot = m_rotation.m_value;
        float scale = m_scale.m_value;
        const bool done = m_flight->step(dt, pos, rot, scale);
        // The flight's placement goes through the normal requests with rate 0, so targets follow
        // the path along with the shown values. This comes before the channels are updated.
        moveTo(pos, 0.0f, 0.0f);
        rotateTo(rot, 0.0f, 0.0f, false);
        scaleTo(scale, 0.0f, 0.0f);
        if (done)
            m_flight.reset();
    }
    // Joined with | rather than || because every channel must be updated; || would stop at the
    // first one that moved. The operands have no guaranteed order, so no channel may depend on
    // another being updated first.
    const int moved = m_position.update(dt) | m_rotation.update(dt) | m_flip.update(dt) | m_alpha.update(dt) |
                      m_scale.update(dt) | m_lock.update(dt) | m_key.update(dt) | m_highlightSwing.update(dt) |
                      m_highlightOffset.update(dt);
    // A card in motion, or lit, changes the table's picture; the table finds
    // where by comparing what it draws now with what it drew.
    if (moved != 0 || flying || m_highlightMode != 0)
        Ostrel::noteScreenChangeFoundByDrawer();
    // A time of -10 or less means the highlight has no end. Anything above counts down, so a time
    // of 0 or -1 ends at the next update.
    if (m_highlightMode != 0 && m_highlightTime > -10.0f) {
        m_highlightTime -= dt;
        if (m_highlightTime <= 0.0f) {
            // The mode is cleared before the next targets are picked, since they are chosen by
            // mode and the finish handlers stop continuing once it is 0. The time moves to -11,
            // outside the counting range.
            m_highlightTime = -11.0f;
            m_highlightMode = 0;
            m_highlightColour = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
            nextHighlightOffset();
            nextHighlightSwing();
        }
    }
    // Runs after the channel updates, so a change started here makes its first step in the next
    // frame. A delay of 0.5 with frames of 0.2 leaves 0.3, then 0.1, and starts in the third
    // frame.
    if (m_delayTimer > 0.0f)
        setDelay(m_delayTimer - dt, 0);
    if (m_pendingActiveTimer > 0.0f) {
        m_pendingActiveTimer -= dt;
        if (m_pendingActiveTimer <= 0.0f)
            m_active = m_pendingActive;
    }
    if (m_depthHoldTimer > 0.0f)
        m_depthHoldTimer -= dt;
}

// ---------------------------------------------------------------- highlight

void Karte::setHighlight(const int32_t& mode, const float& time) {
    // Must come first: the two calls after it choose their targets by m_highlightMode.
    KartenObjekt::setHighlight(mode, time);
    nextHighlightSwing();
    nextHighlightOffset();
}

// Picks where the highlighted card drifts next. With offsets on both axes it goes to a random
// corner other than the present one; with one axis it swings between plus and minus. Without a
// block for the mode it returns to zero at the speed last used.
void Karte::nextHighlightOffset() {
    const HighlightBlock* block = look().blockForMode(m_highlightMode);
    D3DXVECTOR2 target(0.0f, 0.0f);
    if (block) {
        const D3DXVECTOR2 cur = m_highlightOffset.m_value;
        const float ox = std::fabs(block->offset.x), oy = std::fabs(block->offset.y);
        if (ox != 0.0f && oy != 0.0f) {
            // Corners are two bits, 1 for negative x and 2 for negative y. With offsets 3 and 2, a
            // card at (3, 2) has pattern 0; drawing 2 sends it to (3, -2).
            const uint32_t current = (cur.x < 0.0f ? 1u : 0u) | (cur.y < 0.0f ? 2u : 0u);
            uint32_t pattern = current;
            // A stuck source must not hang the card: give up drawing after a while.
            for (int tries = 0; tries < 64 && pattern == current; ++tries)
                pattern = ruleRandomUInt(0u, 0xFFFFFFFFu) & 3u;
            // Flipping both bits gives the opposite corner, so the target differs even if no draw
            // did.
            if (pattern == current)
                pattern = current ^ 3u;
            target.x = (pattern & 1u) ? -ox : ox;
            target.y = (pattern & 2u) ? -oy : oy;
        } else if (ox != 0.0f) {
            target.x = cur.x > 0.0f ? -ox : ox;
        } else if (oy != 0.0f) {
            target.y = cur.y > 0.0f ? -oy : oy;
        }
    }
    restartFromCurrent(m_highlightOffset, target);
    if (block)
        m_highlightOffset.m_speed = block->speed;
}

void Karte::nextHighlightSwing() {
    const HighlightBlock* block = look().blockForMode(m_highlightMode);
    float target = 0.0f;
    // The sign follows the shown value: from rest a rotation of 5 leads to 5, then -5, then 5
    // again.
    if (block)
        target = m_highlightSwing.m_value > 0.0f ? -block->rotation : block->rotation;
    restartFromCurrent(m_highlightSwing, target);
    if (block)
        m_highlightSwing.m_speed = block->speed;
}

void Karte::onHighlightOffsetDone(Ostrel::Interpolation<D3DXVECTOR2, float>&) {
    // When the mode has been cleared, the run back to zero ends here and the chain stops.
    if (m_highlightMode != 0)
        nextHighlightOffset();
}

void Karte::onHighlightSwingDone(Ostrel::Interpolation<float, float>&) {
    if (m_highlightMode != 0)
        nextHighlightSwing();
}

// ---------------------------------------------------------------- depth

float Karte::getSortDepth(uint32_t frameStamp) {
    if (frameStamp == m_depthStamp || m_depthHoldTimer > 0.0f)
        return m_depthCache;
    // Stamped before the cards below are asked, so links that ran in a circle would meet the
    // cached value instead of recursing without end.
    m_depthStamp = frameStamp;
    const bool lifted = m_lift != 0;
    float largest = 0.0f;
    // Nearly always every card below lies in the same layer (lifted or not):
    // then nothing is passed through and no work list is needed. This runs
    // for every card on every frame.
    const bool sameLayer = std::all_of(m_below.begin(), m_below.end(),
                                       [lifted](const Karte* c) { return (c->m_lift != 0) == lifted; });
    if (sameLayer) {
        for (Karte* c : m_below)
            largest = std::max(largest, c->getSortDepth(frameStamp));
    } else {
        std::vector<Karte*> work(m_below.begin(), m_below.end());
        std::unordered_set<Karte*> seen(work.begin(), work.end());
        for (size_t i = 0; i < work.size(); ++i) {
            Karte* c = work[i];
            // Cards of the other layer do not count themselves; the cards under them are examined
            // in their place. The seen set keeps a card reached by several ways from being queued
            // twice.
            if ((c->m_lift != 0) == lifted) {
                largest = std::max(largest, c->getSortDepth(frameStamp));
            } else {
                for (Karte* b : c->m_below)
                    if (seen.insert(b).second)
                        work.push_back(b);
            }
        }
    }
    float base;
    // A bottom card takes its base from the pile. A card without a pile uses its depth index
    // alone, whatever lies below it.
    if (m_below.empty() && m_ownerPile)
        base = m_ownerPile->getRenderIndex() + largest;
    else if (!m_ownerPile)
        base = float(m_depthIndex);
    else
        base = largest;
    m_depthCache = base + (lifted ? 1000.0f : 0.0f) + (1.0f - m_position.m_progress) * 50.0f + 1.0f;
    return m_depthCache;
}

// ---------------------------------------------------------------- look and groups

void Karte::onLookChanged() {
    m_cardSize = look().cardSize;
    std::vector<Karte*> roots = collectGroupRoots();
    // One root is enough, because arrangeGroup handles the whole pile or walks the whole linked
    // group itself.
    if (!roots.empty())
        roots.front()->arrangeGroup(look().anordnenSpeed);
}

void Karte::setLookSource(const TableLook* look) {
    KartenObjekt::setLookSource(look);
    // Read after the base call so that the new source applies. The parameter hides the method of
    // the same name, hence this->.
    m_cardSize = this->look().cardSize;
}

// Walks the links in both directions, breadth first. The group grows during the loop, so it is
// indexed rather than iterated, and the seen set ends the walk.
std::vector<Karte*> Karte::collectGroupRoots() {
    std::vector<Karte*> group{this};
    std::unordered_set<Karte*> seen{this};
    std::vector<Karte*> roots;
    for (size_t i = 0; i < group.size(); ++i) {
        Karte* c = group[i];
        if (c->m_below.empty())
            roots.push_back(c);
        for (Karte* n : c->m_below)
            if (seen.insert(n).second)
                group.push_back(n);
        for (Karte* n : c->m_onTop)
            if (seen.insert(n).second)
                group.push_back(n);
    }
    return roots;
}

void Karte::arrangeGroup(float rate) {
    if (m_ownerPile) {
        m_ownerPile->arrange(&rate, {});
        return;
    }
    std::vector<Karte*> group{this};
    std::unordered_set<Karte*> seen{this};
    for (size_t i = 0; i < group.size(); ++i) {
        for (Karte* n : group[i]->m_below)
            if (seen.insert(n).second)
                group.push_back(n);
        for (Karte* n : group[i]->m_onTop)
            if (seen.insert(n).second)
                group.push_back(n);
    }
    // Lower cards must come first: each card places those on it relative to its own target, which
    // the cards beneath may just have changed. In another order old positions would be passed on.
    std::stable_sort(group.begin(), group.end(),
                     [](const Karte* a, const Karte* b) { return a->m_depthIndex < b->m_depthIndex; });
    for (Karte* c : group) {
        // Differing counts show that links were added or removed since the last capture, so the
        // offsets no longer match them index by index.
        if (c->m_offsetsOnTop.size() != c->m_onTop.size() || c->m_offsetsBelow.size() != c->m_below.size())
            c->captureLinkOffsets();
        const D3DXVECTOR2 p = c->m_position.m_end;
        for (size_t i = 0; i < c->m_onTop.size(); ++i)
            c->m_onTop[i]->moveTo(p + c->m_offsetsOnTop[i], rate, 0.0f);
    }
}

// Measures between targets, so a capture during an animation still records the settled layout. A
// card bound for (100, 50) with one on it bound for (100, 80) stores (0, 30). Entry i belongs to
// link i.
void Karte::captureLinkOffsets() {
    const D3DXVECTOR2 p = m_position.m_end;
    m_offsetsBelow.clear();
    for (Karte* c : m_below)
        m_offsetsBelow.push_back(c->m_position.m_end - p);
    m_offsetsOnTop.clear();
    for (Karte* c : m_onTop)
        m_offsetsOnTop.push_back(c->m_position.m_end - p);
}

// Moves the listed neighbours of each listed card, starting with the smallest distance. The first
// card's own target must be set beforehand, since the others are placed from it.
void moveDragList(float rate, const CardList& list) {
    CardList sorted = list;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    auto inList = [&](const Karte* c) {
        return std::any_of(list.begin(), list.end(), [c](const auto& e) { return e.first == c; });
    };
    for (const auto& [card, depth] : sorted) {
        (void)depth;
        const D3DXVECTOR2 p = card->getPosition(false);
        // The second bound skips links that have no captured offset; cards outside the list stay
        // where they are.
        for (size_t i = 0; i < card->cardsBelow().size() && i < card->offsetsBelow().size(); ++i)
            if (inList(card->cardsBelow()[i]))
                card->cardsBelow()[i]->moveTo(p + card->offsetsBelow()[i], rate, 0.0f);
        for (size_t i = 0; i < card->cardsOnTop().size() && i < card->offsetsOnTop().size(); ++i)
            if (inList(card->cardsOnTop()[i]))
                card->cardsOnTop()[i]->moveTo(p + card->offsetsOnTop()[i], rate, 0.0f);
    }
}

// ---------------------------------------------------------------- undo

void Karte::pushState() {
    UndoObjekt::pushState();
    appendSnapshot(new KartenUndoData(this));
}

// Records where the card is heading: a card shown at 40 on its way to 100 is saved at 100, and a
// change still waiting is saved as if it had started. Cards and pile are held as plain pointers,
// so they must outlive the snapshot. Lift, highlight and link offsets are not saved.
Karte::KartenUndoData::KartenUndoData(Karte* card) : UndoData(card) {
    const bool delayRuns = card->m_delayTimer > 0.0f;
    auto pending = [&](uint32_t flag) { return delayRuns && (card->m_pendingMask & flag); };
    below = card->m_below;
    onTop = card->m_onTop;
    position = pending(PENDING_POSITION) ? card->m_pendingPosition : card->m_position.m_end;
    rotation = pending(PENDING_ROTATION) ? card->m_pendingRotation : card->m_rotation.m_end;
    colour = card->m_colour;
    value = card->m_value;
    depthIndex = card->m_depthIndex;
    ownerPile = card->m_ownerPile;
    ownerPileName = card->m_ownerPileName;
    faceUp = pending(PENDING_FLIP) ? card->m_pendingFaceUp : card->m_flip.m_end > 0.5f;
    alpha = pending(PENDING_ALPHA) ? card->m_pendingAlpha : card->m_alpha.m_end;
    scale = pending(PENDING_SCALE) ? card->m_pendingScale : card->m_scale.m_end;
    active = card->m_pendingActiveTimer > 0.0f ? card->m_pendingActive : card->m_active;
    goalState = card->m_goalState;
    wildcard = card->m_wildcard;
    joker = card->m_joker;
    key = pending(PENDING_KEY) ? card->m_pendingKey : card->m_key.m_end;
    lock = pending(PENDING_LOCK) ? card->m_pendingLock : card->m_lock.m_end;
    movable = card->m_movable;
}

void Karte::KartenUndoData::restore() {
    Karte* card = static_cast<Karte*>(m_owner);
    const TableLook& lk = card->look();
    // Flush a running delay: what waited starts now, then the snapshot takes over.
    card->setDelay(0.0f, 0);
    // Only this card's half of each link is put back; the cards at the other end need their own
    // snapshots restored for the links to agree.
    card->m_below = below;
    card->m_onTop = onTop;
    card->moveTo(position, lk.anordnenSpeedUndo, 0.0f);
    // Folding applies here, so a saved angle of 270 comes back as 90.
    card->rotateTo(rotation, lk.anordnenSpeedUndo, 0.0f, true);
    card->m_colour = colour;
    card->m_value = value;
    card->m_depthIndex = depthIndex;
    card->setVisible(faceUp, lk.undoVisibilitySpeed, 0.0f);
    // Written directly instead of through setOwnerPile, so the saved name returns rather than the
    // pile's present one.
    card->m_ownerPileName = ownerPileName;
    card->m_ownerPile = ownerPile;
    card->fadeTo(alpha, lk.undoAlphaSpeed, 0.0f);
    card->scaleTo(scale, lk.undoAlphaSpeed, 0.0f);
    card->setLock(lock, lk.undoAlphaSpeed, 0.0f);
    card->setKey(key, lk.undoAlphaSpeed, 0.0f);
    // Ends any hold, letting the depth be computed afresh at the next new frame stamp.
    card->m_depthHoldTimer = -1.0f;
    card->m_pendingActive = active;
    // While an activation timer runs, only the pending value is replaced; it takes effect when
    // that timer expires.
    if (!(card->m_pendingActiveTimer > 0.0f))
        card->m_active = active;
    card->m_goalState = goalState;
    card->m_wildcard = wildcard;
    card->m_joker = joker;
    card->m_movable = movable;
}

} // namespace Solitaire
