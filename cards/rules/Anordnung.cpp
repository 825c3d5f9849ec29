/*
 * Keeps one run of cards within a pile: where each card lies, which runs continue it, and which
 * card it wants next. The constructor reads the definition, and linkNested then turns the NEXT
 * names into parent and nested pointers, so it has to wait until the pile has all its runs.
 * Positions come from slotOffset, either along a spline or by summing a step per card, and start
 * at getOrigin, which for a nested run depends on where its parents end. Dealing goes through
 * findFreeWish and nextSlotWish, which resolve a wish against the card below. Walks across linked
 * runs mark themselves in m_walks, one bit per kind of walk, so that a cycle in NEXT ends.
 */
#include "cards/rules/DataReading.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/rules/RuleRandom.h"
#include "cards/rules/TableLook.h"
#include "core/Logger.h"

#include <algorithm>
#include <unordered_set>
#include <cmath>

namespace Solitaire {

using namespace data;
using Anordnung = Kartenstapel::Anordnung;

namespace {

// The constructor checks the node's attributes against this list, so an attribute added to the
// parsing belongs here as well.
const std::vector<const wchar_t*> kArrangementKeys = {L"NAME",
                                                      L"SPLINE_START_AT_0_END_AT_END",
                                                      L"USE_SPLINE_DIRECTION",
                                                      L"SPLINE_ROTATION_OFFSET",
                                                      L"SPLINE_ROTATION_FAKTOR",
                                                      L"SPLINE_POW",
                                                      L"POSITION",
                                                      L"ROTATION",
                                                      L"DELTA_VISIBLE",
                                                      L"DELTA_ROTATION_VISIBLE",
                                                      L"DELTA_SELECT",
                                                      L"DELTA_ROTATION_SELECT",
                                                      L"DELTA_INVISIBLE",
                                                      L"DELTA_ROTATION_INVISIBLE",
                                                      L"CENTER_MODE_VERH",
                                                      L"CENTER_MODE",
                                                      L"MAX_CARDS"};

// One counter for all runs, never set back here, so each loaded wish gets an id of its own.
// Copying a run copies the ids too.
int32_t g_wishCounter = 0;

void readDelta(const Ostrel::XMLNode& node, const wchar_t* key, float& x, float& y, float& rotation) {
    const std::vector<float> v = readFloats(node, key);
    if (v.empty())
        return;
    // One number serves both axes, two set x and y, and a third sets the rotation: "0 1 5" gives x
    // 0, y 1, rotation 5. Without numbers the present values stay.
    x = v[0];
    y = v.size() > 1 ? v[1] : v[0];
    if (v.size() > 2)
        rotation = v[2];
}

void readFlags4(const Ostrel::XMLNode& node, const wchar_t* key, D3DXVECTOR4& out) {
    const std::vector<std::wstring> items = readWords(node, key);
    // Uses the vector's conversion to a float pointer to reach its components by index; flags not
    // listed keep their value.
    float* f = out;
    for (size_t i = 0; i < items.size() && i < 4; ++i)
        f[i] = Ostrel::XMLProperty(items[i]).asBool() ? 1.0f : 0.0f;
}

int32_t centerModeWord(const std::wstring& w, int32_t keep) {
    if (w == L"MIN")
        return Anordnung::CENTER_MIN;
    if (w == L"MEDIAN")
        return Anordnung::CENTER_MEDIAN;
    if (w == L"MAX")
        return Anordnung::CENTER_MAX;
    if (w == L"VERH")
        return Anordnung::CENTER_VERH;
    // An unknown word leaves the mode as it was.
    return keep;
}

} // namespace

int32_t Anordnung::Wunsch::nextId() {
    return g_wishCounter++;
}

void Anordnung::Wunsch::load(const Ostrel::XMLNode& node, int32_t defaultPosition) {
    id = nextId();
    // The wish's place in the list is its default slot; a POSITION attribute read below replaces
    // it.
    position = defaultPosition;
    const std::wstring where = L"WUNSCH";
    readColour(node, L"FARBE", colour, where);
    readValue(node, L"WERT", value, where);
    readInt(node, L"POSITION", position);
    readInt(node, L"VISIBLE", faceUp);
    readText(node, L"USERNAME", displayName);
    readFloat(node, L"IS_WILDCARD_PROP", wildcardChance);
    readFloat(node, L"IS_JOKER_PROP", jokerChance);
    readFlags4(node, L"LOCK", locks);
    readFlags4(node, L"KEY", keys);
}

Anordnung::Anordnung(Ostrel::XMLNode& node, Kartenstapel* owner) : m_owner(owner) {
    NamedObject::load(node);
    const std::wstring where =
        L"ANORDNUNG \"" + getName() + L"\" of pile \"" + (owner ? owner->getName() : L"") + L"\"";
    warnUnknownAttributes(node, kArrangementKeys, where);
    appendNames(node, L"NEXT", m_nextNames);
    if (const Ostrel::XMLNode* spline = node.findChild(L"SPLINE")) {
        m_spline = new Ostrel::Spline(*spline);
        // A curve needs two points to have a length. Without the spline the run is laid out by its
        // deltas.
        if (m_spline->getControlPoints().size() < 2) {
            Ostrel::logWarning(L"Game definition: " + where +
                               L": SPLINE with fewer than two points is ignored");
            m_spline->release();
            m_spline = nullptr;
        }
    }
    const std::vector<std::wstring> ends = readWords(node, L"SPLINE_START_AT_0_END_AT_END");
    if (!ends.empty()) {
        m_startAt0 = Ostrel::XMLProperty(ends[0]).asBool();
        // A single word applies to both ends.
        m_endAtEnd = ends.size() > 1 ? Ostrel::XMLProperty(ends[1]).asBool() : m_startAt0;
    }
    readBool(node, L"USE_SPLINE_DIRECTION", m_useSplineDirection);
    readFloat(node, L"SPLINE_ROTATION_OFFSET", m_splineRotationOffset);
    readFloat(node, L"SPLINE_ROTATION_FAKTOR", m_splineRotationFactor);
    readFloat(node, L"SPLINE_POW", m_splinePow);
    readDelta(node, L"POSITION", m_position.x, m_position.y, m_position.z);
    // Read after POSITION so that ROTATION wins over a third number given there. The three delta
    // pairs below depend on the same order.
    readFloat(node, L"ROTATION", m_position.z);
    readDelta(node, L"DELTA_VISIBLE", m_visible.x, m_visible.y, m_visible.rotation);
    readFloat(node, L"DELTA_ROTATION_VISIBLE", m_visible.rotation);
    readDelta(node, L"DELTA_SELECT", m_selected.x, m_selected.y, m_selected.rotation);
    readFloat(node, L"DELTA_ROTATION_SELECT", m_selected.rotation);
    readDelta(node, L"DELTA_INVISIBLE", m_hidden.x, m_hidden.y, m_hidden.rotation);
    readFloat(node, L"DELTA_ROTATION_INVISIBLE", m_hidden.rotation);
    const std::vector<float> ratio = readFloats(node, L"CENTER_MODE_VERH");
    if (!ratio.empty()) {
        m_centerRatioX = ratio[0];
        m_centerRatioY = ratio.size() > 1 ? ratio[1] : ratio[0];
    }
    const std::vector<std::wstring> modes = readWords(node, L"CENTER_MODE");
    if (!modes.empty())
        m_centerModeX = centerModeWord(modes[0], m_centerModeX);
    // A single word sets the x axis only, whereas a single CENTER_MODE_VERH number sets both.
    if (modes.size() > 1)
        m_centerModeY = centerModeWord(modes[1], m_centerModeY);
    readInt(node, L"MAX_CARDS", m_maxCards);
    if (const Ostrel::XMLNode* wishes = node.findChild(L"WUENSCHE")) {
        int32_t index = 0;
        for (const Ostrel::XMLNode* w : wishes->getChildren()) {
            if (w->getName() != L"WUNSCH")
                continue;
            Wunsch wish;
            // The index advances for WUNSCH nodes alone, so other children leave no gap in the
            // default slots.
            wish.load(*w, index++);
            m_wishes.push_back(wish);
        }
    }
    // Needs the three deltas in their final state.
    computeShares();
}

// Cards, slot offsets and links to other runs are not copied. The NEXT names are, so linkNested
// can resolve them among the runs of the new owner. The spline is duplicated because each run
// releases its own.
Anordnung::Anordnung(const Anordnung& other, Kartenstapel* owner)
    : UndoObjekt(), NamedObject(other.getName()), m_startAt0(other.m_startAt0), m_endAtEnd(other.m_endAtEnd),
      m_useSplineDirection(other.m_useSplineDirection), m_splineRotationOffset(other.m_splineRotationOffset),
      m_splineRotationFactor(other.m_splineRotationFactor), m_visible(other.m_visible),
      m_hidden(other.m_hidden), m_selected(other.m_selected), m_shareVisible(other.m_shareVisible),
      m_shareHidden(other.m_shareHidden), m_shareSelected(other.m_shareSelected),
      m_position(other.m_position), m_maxCards(other.m_maxCards), m_splinePow(other.m_splinePow),
      m_centerModeX(other.m_centerModeX), m_centerModeY(other.m_centerModeY),
      m_centerRatioX(other.m_centerRatioX), m_centerRatioY(other.m_centerRatioY),
      m_fillRatio(other.m_fillRatio), m_spline(other.m_spline ? other.m_spline->copy() : nullptr),
      m_owner(owner), m_nextNames(other.m_nextNames), m_wishes(other.m_wishes) {}

Anordnung::~Anordnung() {
    if (m_spline)
        m_spline->release();
}

// Turns the three deltas into relative weights for spacing along a spline: lengths 3, 1 and 0 give
// 0.75, 0.25 and 0. If all are zero the shares are zero too, and slotOffset puts every card at the
// start of the curve.
void Anordnung::computeShares() {
    auto len = [](const Delta& d) { return std::sqrt(d.x * d.x + d.y * d.y + d.rotation * d.rotation); };
    const float lv = len(m_visible), lh = len(m_hidden), ls = len(m_selected);
    const float sum = lv + lh + ls;
    if (!(sum > 0.0f)) {
        m_shareVisible = m_shareHidden = m_shareSelected = 0.0f;
        return;
    }
    m_shareVisible = lv / sum;
    m_shareHidden = lh / sum;
    m_shareSelected = ls / sum;
}

// Meant to run once per run: a second call would enter the same links again. Names that cannot be
// resolved, and the run's own name, are reported and skipped.
void Anordnung::linkNested() {
    for (const std::wstring& name : m_nextNames) {
        Anordnung* other = m_owner ? m_owner->findArrangement(name) : nullptr;
        if (!other) {
            Ostrel::logWarning(L"Game definition: ANORDNUNG \"" + getName() + L"\": NEXT \"" + name +
                               L"\" names no arrangement of its pile");
            continue;
        }
        if (other == this) {
            Ostrel::logWarning(L"Game definition: ANORDNUNG \"" + getName() +
                               L"\" names itself in NEXT; ignored");
            continue;
        }
        // Both directions are stored together; getOrigin and depthBase go up through the parents,
        // the other walks go down through the nested runs.
        m_nested.push_back(other);
        other->m_parents.push_back(this);
    }
}

// Counts the first n slots by state, because each state has its own step width. A highlighted card
// counts as selected whether or not it is face up.
Anordnung::SlotCounts Anordnung::countSlots(int32_t n) const {
    SlotCounts c;
    const bool hideStars = m_owner ? m_owner->look().hideExtraCards : true;
    const int32_t count = int32_t(m_cards.size());
    for (int32_t i = 0; i < n && i < count; ++i) {
        const Karte* card = m_cards[size_t(i)];
        // A hidden star takes no room, so the cards after it move up.
        if (card->isStar() && hideStars)
            continue;
        if (card->getHighlightMode() != 0)
            ++c.selected;
        else if (card->isVisible())
            ++c.visible;
        else
            ++c.hidden;
    }
    // Slots with no card yet count as face down: with 3 cards and n = 5, two are added.
    if (n > count)
        c.hidden += n - count;
    return c;
}

// Gives the offset of slot n in card sizes, to be scaled by the caller. The limit matters for the
// spline alone, where it decides how densely the slots are spread.
Anordnung::SlotOffset Anordnung::slotOffset(int32_t n, int32_t limit) const {
    SlotOffset r;
    const D3DXVECTOR2 step = m_owner ? m_owner->m_cardStep : D3DXVECTOR2(0.0f, 0.25f);
    if (m_spline) {
        // Position along the curve is the weight before slot n divided by the weight of the whole
        // run. With five face-up cards and a visible share of 1, slot 2 lies at 2/4 when both ends
        // are used. With neither end used it is 3/6, and the slots run from 1/6 to 5/6.
        SlotCounts a = countSlots(n);
        if (!m_startAt0)
            a.visible += 1;
        const float num = float(a.hidden) * m_shareHidden + float(a.visible) * m_shareVisible +
                          float(a.selected) * m_shareSelected;
        SlotCounts b = countSlots(limit - 1);
        if (!m_startAt0)
            b.visible += 1;
        if (!m_endAtEnd)
            b.visible += 1;
        const float den = float(b.hidden) * m_shareHidden + float(b.visible) * m_shareVisible +
                          float(b.selected) * m_shareSelected;
        // The divisor is zero for a single slot that uses both ends, or when all shares are zero;
        // the card then lies at the start.
        float u = den != 0.0f ? num / den : 0.0f;
        // An exponent above 1 crowds the cards towards the start: 0.5 with exponent 2 becomes
        // 0.25.
        if (m_splinePow != 1.0f)
            u = std::pow(u, m_splinePow);
        // Goes by distance rather than by curve parameter, so equal fractions are equally far
        // apart along the curve.
        const float param = m_spline->getParamAtDistance(u * m_spline->getLength());
        const Ostrel::SplineControlPoint p = m_spline->getPointAt(param);
        float angle;
        if (m_useSplineDirection) {
            float dx = p.m_direction.x, dy = p.m_direction.y;
            const float l = std::sqrt(dx * dx + dy * dy);
            if (l > 0.0f) {
                dx /= l;
                dy /= l;
            }
            // A vertical direction would divide by zero. A direction of length zero ends here as
            // well and gives 90 degrees.
            if (dx == 0.0f)
                angle = dy >= 0.0f ? 90.0f : 270.0f;
            else {
                // atan covers only the right half-plane, hence the half turn for negative dx: (-1,
                // 1) gives -45 + 180 = 135 degrees.
                angle = std::atan(dy / dx) * 57.295776f;
                if (dx < 0.0f)
                    angle += 180.0f;
            }
        } else {
            angle = p.m_position.z;
        }
        r.x = step.x * p.m_position.x;
        r.y = step.y * p.m_position.y;
        r.rotation = m_splineRotationFactor * angle + m_splineRotationOffset;
        return r;
    }
    const SlotCounts a = countSlots(n);
    // A fill ratio above 1 squeezes the run: 1.25 gives a factor of 0.8. Selected cards keep their
    // full step, and rotations are not scaled.
    const float k = m_fillRatio > 1.0f ? 1.0f / m_fillRatio : 1.0f;
    r.x = step.x * k * (float(a.visible) * m_visible.x + float(a.hidden) * m_hidden.x) +
          step.x * float(a.selected) * m_selected.x;
    r.y = step.y * k * (float(a.visible) * m_visible.y + float(a.hidden) * m_hidden.y) +
          step.y * float(a.selected) * m_selected.y;
    r.rotation = float(a.visible) * m_visible.rotation + float(a.hidden) * m_hidden.rotation +
                 float(a.selected) * m_selected.rotation;
    return r;
}

D3DXVECTOR2 Anordnung::getOrigin() const {
    const D3DXVECTOR2 pilePos = m_owner ? m_owner->m_position : D3DXVECTOR2(0.0f, 0.0f);
    if (m_parents.empty())
        return pilePos;
    // A "NEXT" cycle would recurse for ever: a run met again on the walk starts at the pile.
    if (m_walks & WALK_ORIGIN)
        return pilePos;
    m_walks |= WALK_ORIGIN;
    std::vector<D3DXVECTOR2> points;
    // Each parent reports where its next card would lie, which in turn needs that parent's own
    // origin, so the walk climbs to runs without parents.
    for (const Anordnung* p : m_parents)
        points.push_back(p->nextSlotPosition());
    m_walks &= ~WALK_ORIGIN;
    auto reduce = [&](int32_t mode, float ratio, bool isX) {
        float lo = 0.0f, hi = 0.0f, sum = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            const float v = isX ? points[i].x : points[i].y;
            lo = i == 0 ? v : std::min(lo, v);
            hi = i == 0 ? v : std::max(hi, v);
            sum += v;
        }
        switch (mode) {
        case CENTER_MIN:
            return lo;
        case CENTER_MEDIAN:
            return sum / float(points.size());
        case CENTER_MAX:
            return hi;
        case CENTER_VERH:
            // Ratio 0 is the lowest parent, 1 the highest: parents at 100 and 300 with 0.25 give
            // 150.
            return lo + (hi - lo) * ratio;
        default:
            return 0.0f;
        }
    };
    return D3DXVECTOR2(reduce(m_centerModeX, m_centerRatioX, true),
                       reduce(m_centerModeY, m_centerRatioY, false));
}

// The place just behind the last card, where a nested run begins. Offsets are multiples of the
// card size: with a step of 0.25, a position of 4 and a height of 128, the run starts 128 below
// the origin.
D3DXVECTOR2 Anordnung::nextSlotPosition() const {
    const int32_t c = int32_t(m_cards.size());
    const D3DXVECTOR2 origin = getOrigin();
    const SlotOffset o = slotOffset(c, c);
    const D3DXVECTOR2 step = m_owner ? m_owner->m_cardStep : D3DXVECTOR2(0.0f, 0.25f);
    const D3DXVECTOR2 size = m_owner ? m_owner->m_cardSize : D3DXVECTOR2(88.0f, 128.0f);
    return D3DXVECTOR2(origin.x + (step.x * m_position.x + o.x) * size.x,
                       origin.y + (step.y * m_position.y + o.y) * size.y);
}

int32_t Anordnung::getCardLimit() const {
    // Without a limit this is the present number of cards, not infinity, so a caller asking
    // whether there is room must test for -1 itself.
    return m_maxCards == -1 ? int32_t(m_cards.size()) : m_maxCards;
}

// Adds up this run and those nested below it; -1 stands for unlimited and comes out as 0xFFFFFFFF.
// A limit of 5 with 3 cards, plus a nested run with 4 places left, gives 6 when remaining is set.
// Otherwise the full limits are added.
uint32_t Anordnung::getFreeCapacity(bool remaining) const {
    int64_t r = m_maxCards;
    if (remaining && r != -1)
        r -= int64_t(m_cards.size());
    if (m_walks & WALK_CAPACITY)
        return uint32_t(int32_t(r));
    m_walks |= WALK_CAPACITY;
    for (const Anordnung* n : m_nested) {
        // The cast turns 0xFFFFFFFF back into -1; one unlimited nested run makes the whole sum
        // unlimited.
        const int64_t x = int32_t(n->getFreeCapacity(remaining));
        if (x == -1)
            r = -1;
        else if (r != -1)
            r += x;
    }
    m_walks &= ~WALK_CAPACITY;
    return uint32_t(int32_t(r));
}

// Appends to the list: cards already in it are not added again, and new ones follow in run order,
// with nested runs after their parent.
void Anordnung::collectCards(bool faceDown, bool faceUp, std::vector<Karte*>& inOut) const {
    // Nested arrangements may share cards: each card is taken once. A short
    // list is searched; a long one (a deck on one pile) is looked up in a
    // set, so collecting stays linear in the pile's size.
    constexpr size_t kScanLimit = 32;
    std::unordered_set<const Karte*> seen;
    auto taken = [&](const Karte* c) {
        if (seen.empty() && inOut.size() < kScanLimit)
            return std::find(inOut.begin(), inOut.end(), c) != inOut.end();
        // The first lookup past the limit moves everything collected so far into the set; from
        // then on the set must receive each new card as well.
        if (seen.empty())
            seen.insert(inOut.begin(), inOut.end());
        return seen.count(c) != 0;
    };
    // A lambda cannot name itself, so it is passed to itself as an argument.
    auto walk = [&](const Anordnung& a, auto& self) -> void {
        for (Karte* c : a.m_cards) {
            if (taken(c))
                continue;
            if (c->isVisible() ? faceUp : faceDown) {
                inOut.push_back(c);
                if (!seen.empty())
                    seen.insert(c);
            }
        }
        // Only the descent is stopped; the run's own cards were checked above, and taken filters
        // repeats.
        if (a.m_walks & WALK_COLLECT)
            return;
        a.m_walks |= WALK_COLLECT;
        for (const Anordnung* n : a.m_nested)
            self(*n, self);
        a.m_walks &= ~WALK_COLLECT;
    };
    walk(*this, walk);
}

size_t Anordnung::countCards() const {
    // One run without nested arrangements shares no card: no walk needed.
    if (m_nested.empty())
        return m_cards.size();
    std::vector<Karte*> all;
    collectCards(true, true, all);
    return all.size();
}

// Relies on the links that updateCoverLinks sets, so those must be current after cards have moved.
// Nested runs are included, each card once.
void Anordnung::getFreeCards(std::vector<Karte*>& out) const {
    if (m_nested.empty()) {
        for (Karte* c : m_cards)
            if (c->cardsOnTop().empty())
                out.push_back(c);
        return;
    }
    std::vector<Karte*> all;
    collectCards(true, true, all);
    for (Karte* c : all)
        if (c->cardsOnTop().empty())
            out.push_back(c);
}

// Connects neighbouring cards in both directions, also across runs: the first card lies on the
// last card of each parent, and the first card of each nested run lies on the last card here. An
// empty run makes no such link, and none is drawn across it.
void Anordnung::updateCoverLinks() {
    for (Karte* c : m_cards)
        c->updateCoverLinks(false, true, true);
    const int32_t base = depthBase(true);
    if (!m_cards.empty()) {
        for (size_t i = 0; i < m_cards.size(); ++i) {
            Karte* c = m_cards[i];
            if (i > 0) {
                m_cards[i - 1]->addCardOnTop(c);
                c->addCardBelow(m_cards[i - 1]);
            } else {
                for (const Anordnung* p : m_parents)
                    if (!p->m_cards.empty()) {
                        p->m_cards.back()->addCardOnTop(c);
                        c->addCardBelow(p->m_cards.back());
                    }
            }
            if (i + 1 == m_cards.size()) {
                for (const Anordnung* n : m_nested)
                    if (!n->m_cards.empty()) {
                        c->addCardOnTop(n->m_cards.front());
                        n->m_cards.front()->addCardBelow(c);
                    }
            } else {
                c->addCardOnTop(m_cards[i + 1]);
                m_cards[i + 1]->addCardBelow(c);
            }
            // Counted from the depth of the deepest parent, so cards of a nested run get higher
            // indices than those they continue.
            c->setDepthIndex(base + int32_t(i));
        }
    }
    if (m_walks & WALK_LINKS)
        return;
    m_walks |= WALK_LINKS;
    for (Anordnung* n : m_nested)
        n->updateCoverLinks();
    m_walks &= ~WALK_LINKS;
}

// Finds the run that takes the next card; slot is its number counted from this run. A nested run
// gets nothing while a parent with a limit still has room.
Kartenstapel::Anordnung* Anordnung::findFreeWish(int32_t& slot) {
    slot = -1;
    for (const Anordnung* p : m_parents)
        if (int32_t(p->m_cards.size()) < p->getCardLimit())
            return nullptr;
    const int32_t count = int32_t(m_cards.size());
    // No limit (-1) takes every card, as its free capacity says; a card the
    // capacity check let through must find its place.
    if (m_maxCards == -1 || count < getCardLimit()) {
        slot = count;
        return this;
    }
    if (m_walks & WALK_FREE)
        return nullptr;
    m_walks |= WALK_FREE;
    Anordnung* best = nullptr;
    for (Anordnung* n : m_nested) {
        int32_t s = -1;
        Anordnung* found = n->findFreeWish(s);
        // The run with the lowest next slot wins, which fills branches evenly: behind 5 cards,
        // branches holding 2 and 1 offer slots 7 and 6, and the second is chosen. On a tie the
        // earlier one stays.
        if (found && (best == nullptr || count + s < slot)) {
            best = found;
            slot = count + s;
        }
    }
    m_walks &= ~WALK_FREE;
    if (!best)
        slot = -1;
    return best;
}

Karte* Anordnung::getTopCard() const {
    const Anordnung* a = this;
    // An empty run shows the card of its first parent. The step limit ends the climb if NEXT forms
    // a cycle.
    for (int guard = 0; a && guard < 64; ++guard) {
        if (!a->m_cards.empty())
            return a->m_cards.back();
        a = a->m_parents.empty() ? nullptr : a->m_parents.front();
    }
    return nullptr;
}

namespace {

DealWish toDealWish(const Anordnung::Wunsch& w) {
    DealWish d;
    d.colour = w.colour;
    d.value = w.value;
    // Reduced to its sign: 1, 0 or -1.
    d.visibility = int8_t(w.faceUp > 0 ? 1 : (w.faceUp < 0 ? -1 : 0));
    d.keys = w.keys;
    d.locks = w.locks;
    d.wildcardChance = w.wildcardChance;
    d.jokerChance = w.jokerChance;
    d.id = w.id;
    d.displayName = w.displayName;
    return d;
}

// One wish resolved against the card it will lie on: none, one or two.
void resolveAgainst(const DealWish& wish, const Karte& below, const Kartenstapel& pile,
                    std::vector<DealWish>& out) {
    // Each value found becomes a wish of its own; the copies share the id and the colour resolved
    // from the card below.
    int32_t values[2] = {0, 0};
    const int32_t n = nextValueRules(wish.value, below.getValue(), pile.isWrapActive(), pile.m_wrapFrom,
                                     pile.m_wrapTo, pile.m_pairs, values);
    if (n == 0 && wish.value >= VALUE_K_FIRST && wish.value < VALUE_CODE_COUNT) {
        // "Up to" and "from" words are bounds of their own, not steps from the
        // card below: dropping the wish would leave its card out of the deal.
        DealWish d = wish;
        d.colour = nextColourRule(wish.colour, below.getColour());
        out.push_back(d);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        DealWish d = wish;
        d.colour = nextColourRule(wish.colour, below.getColour());
        d.value = values[i];
        out.push_back(d);
    }
}

} // namespace

// The result is empty when no run has room, when the receiving run has no wish for its next slot,
// or when the rules find no value that fits the card below.
std::vector<DealWish> Anordnung::nextSlotWish() {
    std::vector<DealWish> out;
    int32_t slot = -1;
    Anordnung* receiving = findFreeWish(slot);
    if (!receiving)
        return out;
    const int32_t count = int32_t(receiving->m_cards.size());
    for (const Wunsch& w : receiving->m_wishes) {
        if (w.position != count)
            continue;
        const DealWish d = toDealWish(w);
        // For the first card of a nested run this comes from a parent, so the wish follows on from
        // the run above.
        const Karte* top = receiving->getTopCard();
        if (top && receiving->m_owner)
            resolveAgainst(d, *top, *receiving->m_owner, out);
        else
            out.push_back(d);
        break;
    }
    return out;
}

void Kartenstapel::collectWishes(std::vector<DealWish>& out) const {
    for (const Anordnung* a : m_arrangements) {
        const int32_t limit = a->getCardLimit();
        for (const Anordnung::Wunsch& w : a->getWishes()) {
            // In a run without a limit this drops wishes beyond the next free slot, since the
            // limit is then the present card count.
            if (w.position > limit)
                continue;
            const DealWish d = toDealWish(w);
            // Slot p lies on card p - 1: a wish for slot 3 is resolved once three cards are there,
            // against the third. Others are passed on unresolved.
            if (w.position > 0 && w.position <= int32_t(a->getCards().size()))
                resolveAgainst(d, *a->getCards()[size_t(w.position - 1)], *this, out);
            else
                out.push_back(d);
        }
    }
}

void Anordnung::arrangeCards(const float* rate, const std::vector<Karte*>& skip) {
    if (!m_owner)
        return;
    const float r = rate ? *rate : 0.0f;
    const D3DXVECTOR2 origin = getOrigin();
    const Kartenstapel& pile = *m_owner;
    // One amplitude serves both axes. Scaled by the card size, 0.05 with a jitter of 0.5 on an 88
    // wide card moves it by 2.2.
    const float amplitude =
        std::max(pile.m_randomOffset.y * m_visible.y, pile.m_randomOffset.x * m_visible.x);
    const int32_t m = m_maxCards == -1 ? int32_t(m_cards.size()) : m_maxCards;
    for (size_t i = 0; i < m_cards.size(); ++i) {
        Karte* card = m_cards[i];
        // Skipped cards are not moved, but slotOffset still counts them, so the others keep their
        // distance.
        if (std::find(skip.begin(), skip.end(), card) != skip.end())
            continue;
        const D3DXVECTOR2 jitter = i < m_slotOffsets.size() ? m_slotOffsets[i] : D3DXVECTOR2(0.0f, 0.0f);
        const float tilt = i < m_slotRotations.size() ? m_slotRotations[i] : 0.0f;
        const SlotOffset o = slotOffset(int32_t(i), m);
        const D3DXVECTOR2 target(
            (amplitude * jitter.x + o.x + pile.m_cardStep.x * m_position.x) * pile.m_cardSize.x + origin.x,
            (amplitude * jitter.y + o.y + pile.m_cardStep.y * m_position.y) * pile.m_cardSize.y + origin.y);
        card->moveTo(target, r, 0.0f);
        card->rotateTo(tilt * pile.m_randomRotation + o.rotation + m_position.z, r, 0.0f, true);
    }
}

// Takes the highest sum among the parents: with 5 and 8 slots below, the base is 8. It counts
// slots that were ever filled, not the cards present, so removing cards from a parent does not
// lower the nested runs.
int32_t Anordnung::depthBase(bool excludeOwn) const {
    int32_t base = 0;
    if (!(m_walks & WALK_DEPTH)) {
        m_walks |= WALK_DEPTH;
        for (const Anordnung* p : m_parents)
            base = std::max(base, p->depthBase(false));
        m_walks &= ~WALK_DEPTH;
    }
    return base + (excludeOwn ? 0 : int32_t(m_slotOffsets.size()));
}

void Anordnung::placeCard(Karte* card) {
    m_cards.push_back(card);
    // The random offset belongs to the slot, not to the card. It is drawn once and kept when cards
    // leave, so a later card in that slot lies the same way and repeated layouts do not jitter.
    while (m_slotOffsets.size() < m_cards.size()) {
        // Drawn into separate variables because the order of evaluating constructor arguments is
        // not fixed, and the order decides which random number each axis gets.
        const float x = ruleRandomFloat(-1.0f, 1.0f);
        const float y = ruleRandomFloat(-1.0f, 1.0f);
        m_slotOffsets.push_back(D3DXVECTOR2(x, y));
    }
    while (m_slotRotations.size() < m_cards.size())
        m_slotRotations.push_back(ruleRandomFloat(-1.0f, 1.0f));
    card->setDepthIndex(depthBase(true) + int32_t(m_cards.size()));
    if (m_owner)
        card->setOwnerPile(m_owner);
    card->setDirty(true);
}

// Looks in this run first, then in the nested ones, and stops at the first hit. Slot offsets and
// cover links are left alone, so the links need updating afterwards.
bool Anordnung::removeCard(Karte* card) {
    const auto it = std::find(m_cards.begin(), m_cards.end(), card);
    if (it != m_cards.end()) {
        m_cards.erase(it);
        return true;
    }
    if (m_walks & WALK_REMOVE)
        return false;
    m_walks |= WALK_REMOVE;
    bool found = false;
    for (Anordnung* n : m_nested)
        if ((found = n->removeCard(card)))
            break;
    m_walks &= ~WALK_REMOVE;
    return found;
}

// Makes the bottom slot ask for an extra card. If a wish for slot 0 exists, just its colour
// changes; otherwise room is made below the others: slots 1 and 2 with a limit of 3 become 2 and 3
// with a limit of 4.
bool Anordnung::createExtraCardWish() {
    for (Wunsch& w : m_wishes)
        if (w.position == 0) {
            w.colour = COLOUR_EXTRA;
            return true;
        }
    for (Wunsch& w : m_wishes)
        w.position += 1;
    if (m_maxCards != -1)
        m_maxCards += 1;
    Wunsch star;
    star.colour = COLOUR_EXTRA;
    star.value = VALUE_ALLES;
    star.position = 0;
    star.faceUp = 1;
    star.id = Wunsch::nextId();
    m_wishes.push_back(star);
    return true;
}

void Anordnung::pushState() {
    UndoObjekt::pushState();
    appendSnapshot(new AnordnungUndoData(this));
}

// Saves the card order and the fill ratio. Slot offsets are not part of it, so restored cards
// return to the same scattered places.
Anordnung::AnordnungUndoData::AnordnungUndoData(Anordnung* a)
    : UndoData(a), cards(a->m_cards), fillRatio(a->m_fillRatio) {}

void Anordnung::AnordnungUndoData::restore() {
    // The cast holds because the constructor accepts only an Anordnung as owner. Cover links and
    // depth indices are not restored here; updateCoverLinks derives them from the card list.
    auto* a = static_cast<Anordnung*>(m_owner);
    a->m_cards = cards;
    a->m_fillRatio = fillRatio;
}

} // namespace Solitaire
