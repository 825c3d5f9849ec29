/*
 * Builds a pile from its game-definition node and then passes layout, card queries and undo on to
 * its arrangements, which hold the cards. Loading runs in layers: defaults, then a copied
 * template, then the node's own arrangements and keys. Placement is kept twice, in card sizes and
 * in table units, and a change of look recomputes the table units from the card sizes. Counting
 * and layout go over the whole arrangement list, while card queries start at the root arrangement,
 * so the root has to be settled before cards are asked for.
 */
#include "cards/rules/Kartenstapel.h"

#include "cards/rules/DataReading.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/TableLook.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace Solitaire {

using namespace data;

namespace {

// Handed to warnUnknownAttributes by load(), so an attribute newly read there needs its key here
// too, or definitions using it are reported as unknown.
const std::vector<const wchar_t*> kPileKeys = {L"NAME",
                                               L"VORLAGE",
                                               L"ROOT_ANORDNUNG",
                                               L"AUTO_CREATE_EXTRACARD_WISH",
                                               L"USERNAME",
                                               L"STAPELTYP",
                                               L"RENDER_INDEX",
                                               L"WILDCARD_PROP",
                                               L"JOKER_PROP",
                                               L"ABSCHATTUNG",
                                               L"POSITION",
                                               L"POSITION_REL",
                                               L"INIT_KARTEN_FARBE",
                                               L"INIT_KARTEN_WERT",
                                               L"INIT_KARTEN_SICHTBAR",
                                               L"INIT_KARTEN_VERDECKT",
                                               L"MAX_ANZ_FILL_KARTEN",
                                               L"ACCEPT_KARTEN_FARBE",
                                               L"ACCEPT_KARTEN_WERT",
                                               L"ACCEPT_KARTEN_FARBE_LEER",
                                               L"ACCEPT_KARTEN_WERT_LEER",
                                               L"ACCEPT_STAPEL_SIZE",
                                               L"MIN_ACCEPT_STAPEL_SIZE",
                                               L"SCALE",
                                               L"MOVE_STAPEL",
                                               L"CAN_MOVE_STAPEL",
                                               L"MOVE_STAPEL_CHECK",
                                               L"ACCEPT_STAPEL_CHECK",
                                               L"MOVE_STAPEL_FARBE",
                                               L"MOVE_STAPEL_WERT",
                                               L"MOVE_STAPEL_MAX_SIZE",
                                               L"MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER",
                                               L"ONLY_ACTIVE_IF_VERK_LEER",
                                               L"IS_ZIELSTAPEL",
                                               L"USE_SINGLE_DBL_CLICK",
                                               L"WRAP_AROUND",
                                               L"WRAP_MODE",
                                               L"AUTO_FILL",
                                               L"AUTO_FILL_MAKE_VISIBLE",
                                               L"PAIRS",
                                               L"ANZAHL_AUFDECKEN",
                                               L"CLICK_ON_VERDECKT",
                                               L"CLICK_ON_LEER",
                                               L"REST_COUNT_HOLEN",
                                               L"MISCHEN_MODE",
                                               L"DRAW_STAPEL",
                                               L"DECKE_TOPKARTE_AUF",
                                               L"MAKE_KARTEN_VISIBLE_VERH"};

} // namespace

// The field initialisers have run by now, so the relative position is zero and there are no
// arrangements yet; the call just takes step, random spread and card size from the current look.
Kartenstapel::Kartenstapel(int32_t objectIndex) : KartenObjekt(objectIndex) {
    onLookChanged();
}

// The pile owns its arrangements and gives each one up through release(), not delete.
Kartenstapel::~Kartenstapel() {
    for (Anordnung* a : m_arrangements)
        a->release();
}

// With no templates to search, a "VORLAGE" in the node finds nothing: a warning is logged and the
// defaults stay.
void Kartenstapel::load(Ostrel::XMLNode& node) {
    load(node, {});
}

// The order of the steps matters: the template overwrites nearly every rule field, so it has to be
// copied before any key of this node is read. Keys the node leaves out then keep the template's
// value, or the default when there is no template.
void Kartenstapel::load(Ostrel::XMLNode& node, const std::vector<Kartenstapel*>& templates) {
    NamedObject::load(node);
    const std::wstring where = node.getName() + L" \"" + getName() + L"\"";
    warnUnknownAttributes(node, kPileKeys, where);

    std::wstring templName;
    if (readText(node, L"VORLAGE", templName)) {
        const auto it = std::find_if(templates.begin(), templates.end(),
                                     [&](const Kartenstapel* t) { return t->getName() == templName; });
        // The copy also discards the arrangements the pile has so far, which is why it comes
        // before the "ANORDNUNG" children are read.
        if (it != templates.end())
            copyFromTemplate(**it);
        else
            Ostrel::logWarning(L"Game definition: " + where + L": template \"" + templName +
                               L"\" is not defined; the pile keeps its defaults");
    }

    // The node's own arrangements are added behind those copied from the template and do not
    // replace them. If two share a name, findArrangement() returns the copied one because it comes
    // first.
    for (Ostrel::XMLNode* child : node.getChildren())
        if (child->getName() == L"ANORDNUNG")
            m_arrangements.push_back(new Anordnung(*child, this));
    // Linking waits until every run exists, so a run can be linked to one that stands after it.
    // Runs copied from a template arrive without links and get theirs here as well.
    for (Anordnung* a : m_arrangements)
        a->linkNested();

    // A root taken over from the template is kept; otherwise the first arrangement becomes the
    // root, or null if there is none.
    m_root = m_root ? m_root : (m_arrangements.empty() ? nullptr : m_arrangements.front());
    std::wstring rootName;
    if (readText(node, L"ROOT_ANORDNUNG", rootName)) {
        Anordnung* named = findArrangement(rootName);
        if (!named)
            Ostrel::logWarning(L"Game definition: " + where + L": ROOT_ANORDNUNG \"" + rootName +
                               L"\" names no arrangement; the first one is the root");
        // An unknown name falls back to the first arrangement even if the template had chosen
        // another. With copied runs A and B and B as root, a wrong name makes A the root.
        m_root = named ? named : (m_arrangements.empty() ? nullptr : m_arrangements.front());
    }

    // Stays true only if the key is set, a root exists and the root reports success; the face-down
    // count read further down depends on it. The wish goes to the root, so the root must be final
    // by this point.
    bool extraWish = false;
    bool wantWish = false;
    if (readBool(node, L"AUTO_CREATE_EXTRACARD_WISH", wantWish) && wantWish && m_root)
        extraWish = m_root->createExtraCardWish();

    readText(node, L"USERNAME", m_displayName);
    readPileType(node, L"STAPELTYP", m_pileType, where);
    readFloat(node, L"RENDER_INDEX", m_renderIndex);
    readFloat(node, L"WILDCARD_PROP", m_wildcardChance);
    readFloat(node, L"JOKER_PROP", m_jokerChance);
    readInt16(node, L"ABSCHATTUNG", m_shading);

    bool present = false;
    std::vector<float> v = readFloats(node, L"POSITION", &present);
    if (present) {
        // A single number serves for both axes, and an empty list gives 0, 0.
        const float x = v.empty() ? 0.0f : v[0];
        const float y = v.size() > 1 ? v[1] : x;
        m_position = D3DXVECTOR2(x, y);
        // The same place in card sizes, which is the form that survives a change of look. With
        // cards of 88 by 128, the position 44, 64 becomes 0.5, 0.5. A card size of zero gives 0
        // and avoids the division.
        m_relativePosition = D3DXVECTOR2(m_cardSize.x != 0.0f ? x / m_cardSize.x : 0.0f,
                                         m_cardSize.y != 0.0f ? y / m_cardSize.y : 0.0f);
    }
    // Read after "POSITION", so it wins when a node has both; here the table units are derived
    // from the card sizes.
    v = readFloats(node, L"POSITION_REL", &present);
    if (present) {
        const float x = v.empty() ? 0.0f : v[0];
        const float y = v.size() > 1 ? v[1] : x;
        m_relativePosition = D3DXVECTOR2(x, y);
        m_position = D3DXVECTOR2(x * m_cardSize.x, y * m_cardSize.y);
    }

    readColour(node, L"INIT_KARTEN_FARBE", m_initColour, where);
    readValue(node, L"INIT_KARTEN_WERT", m_initValue, where);
    readInt(node, L"INIT_KARTEN_SICHTBAR", m_initVisible);
    // The extra wish needs one more face-down card: a count of 5 in the node becomes 6. A count
    // inherited from the template is not raised, since the key must be present in this node.
    if (readInt(node, L"INIT_KARTEN_VERDECKT", m_initHidden) && extraWish)
        m_initHidden += 1;
    readInt(node, L"MAX_ANZ_FILL_KARTEN", m_fillLimit);

    appendNames(node, L"QUELLSTAPEL", m_sourcePiles);
    appendNames(node, L"ZIELSTAPEL", m_targetPiles);
    appendNames(node, L"VERKN\u00DCPFT", m_linkedPiles);
    appendNames(node, L"AUTO_FILL", m_autoFillPiles);
    appendNames(node, L"PAIR_GOAL", m_pairGoals);

    readColour(node, L"ACCEPT_KARTEN_FARBE", m_acceptColour, where);
    readValue(node, L"ACCEPT_KARTEN_WERT", m_acceptValue, where);
    readColour(node, L"ACCEPT_KARTEN_FARBE_LEER", m_acceptColourEmpty, where);
    readValue(node, L"ACCEPT_KARTEN_WERT_LEER", m_acceptValueEmpty, where);
    readInt(node, L"ACCEPT_STAPEL_SIZE", m_acceptMaxGroup);
    readInt(node, L"MIN_ACCEPT_STAPEL_SIZE", m_acceptMinGroup);
    readFloat(node, L"SCALE", m_scale);
    readInt16(node, L"MOVE_STAPEL", m_moveStapel);
    readBool(node, L"CAN_MOVE_STAPEL", m_canMove);
    readBool(node, L"MOVE_STAPEL_CHECK", m_moveCheck);
    readBool(node, L"ACCEPT_STAPEL_CHECK", m_acceptCheck);
    readColour(node, L"MOVE_STAPEL_FARBE", m_moveColour, where);
    readValue(node, L"MOVE_STAPEL_WERT", m_moveValue, where);
    readInt(node, L"MOVE_STAPEL_MAX_SIZE", m_moveMaxSize);
    readBool(node, L"MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER", m_moveMaxFromEmptyLinked);
    readBool(node, L"ONLY_ACTIVE_IF_VERK_LEER", m_onlyActiveIfLinkedEmpty);
    // A pile of goal kind 1 offers no cards to a shuffle by default. This has to precede the
    // reading of "MISCHEN_MODE", which can still set another mode.
    if (readInt(node, L"IS_ZIELSTAPEL", m_goalKind) && m_goalKind == 1)
        m_shuffleMode = 0;
    readBool(node, L"USE_SINGLE_DBL_CLICK", m_singleClickIsDouble);
    bool wrap = false;
    // Giving the key at all, even as false, resets the range to 0 to 12 and so drops a range from
    // the template. "WRAP_MODE" comes afterwards so that its range is not lost.
    if (readBool(node, L"WRAP_AROUND", wrap)) {
        m_wrap = wrap;
        m_wrapFrom = 0;
        m_wrapTo = 12;
    }
    const std::vector<std::wstring> wrapWords = readWords(node, L"WRAP_MODE", &present);
    if (present && !wrapWords.empty()) {
        m_wrapFrom = wrapWord(wrapWords[0], L"WRAP_MODE", where);
        // One word alone sets both ends of the range to the same value.
        m_wrapTo = wrapWords.size() > 1 ? wrapWord(wrapWords[1], L"WRAP_MODE", where) : m_wrapFrom;
    }
    readBool(node, L"AUTO_FILL", m_autoFill);
    readBool(node, L"AUTO_FILL_MAKE_VISIBLE", m_autoFillVisible);
    readBool(node, L"PAIRS", m_pairs);
    // Only negative counts are replaced; 0 is kept as given.
    if (readInt(node, L"ANZAHL_AUFDECKEN", m_turnCount) && m_turnCount < 0) {
        // Read unsigned it would repeat a click action about 4e9 times.
        Ostrel::logWarning(L"Game definition: " + where + L": ANZAHL_AUFDECKEN below 0 is read as 1");
        m_turnCount = 1;
    }
    readFlags(node, L"CLICK_ON_VERDECKT", m_coveredClick, &coveredClickFlagsFromText, where);
    readFlags(node, L"CLICK_ON_LEER", m_emptyClick, &emptyClickFlagsFromText, where);
    readInt(node, L"REST_COUNT_HOLEN", m_redealsLeft);
    readFlags(node, L"MISCHEN_MODE", m_shuffleMode, &stateFlagsFromText, where);
    readBool(node, L"DRAW_STAPEL", m_drawPile);
    readBool(node, L"DECKE_TOPKARTE_AUF", m_turnTopCard);
    readFloat(node, L"MAKE_KARTEN_VISIBLE_VERH", m_makeVisibleChance);
}

// Copies the settings but neither the pile's name nor any cards. A rule field added to the class
// must be added here too, or piles made from a template silently keep its default. The template
// has to be a different pile, because the own arrangements are released before those of the
// template are read.
void Kartenstapel::copyFromTemplate(const Kartenstapel& t) {
    m_position = t.m_position;
    m_relativePosition = t.m_relativePosition;
    m_cardStep = t.m_cardStep;
    m_randomOffset = t.m_randomOffset;
    m_randomRotation = t.m_randomRotation;
    m_cardSize = t.m_cardSize;
    m_scale = t.m_scale;
    m_renderIndex = t.m_renderIndex;
    m_drawPile = t.m_drawPile;
    m_shading = t.m_shading;
    m_displayName = t.m_displayName;

    m_initVisible = t.m_initVisible;
    m_initHidden = t.m_initHidden;
    m_initColour = t.m_initColour;
    m_initValue = t.m_initValue;
    m_wildcardChance = t.m_wildcardChance;
    m_jokerChance = t.m_jokerChance;

    m_acceptColour = t.m_acceptColour;
    m_acceptColourEmpty = t.m_acceptColourEmpty;
    m_acceptValue = t.m_acceptValue;
    m_acceptValueEmpty = t.m_acceptValueEmpty;
    m_acceptMaxGroup = t.m_acceptMaxGroup;
    m_acceptMinGroup = t.m_acceptMinGroup;
    m_acceptCheck = t.m_acceptCheck;
    m_sourcePiles = t.m_sourcePiles;
    m_goalKind = t.m_goalKind;
    m_pairs = t.m_pairs;
    m_pairGoals = t.m_pairGoals;
    m_wrap = t.m_wrap;
    m_wrapFrom = t.m_wrapFrom;
    m_wrapTo = t.m_wrapTo;

    m_moveStapel = t.m_moveStapel;
    m_canMove = t.m_canMove;
    m_moveCheck = t.m_moveCheck;
    m_moveColour = t.m_moveColour;
    m_moveValue = t.m_moveValue;
    m_moveMaxSize = t.m_moveMaxSize;
    m_moveMaxFromEmptyLinked = t.m_moveMaxFromEmptyLinked;
    m_onlyActiveIfLinkedEmpty = t.m_onlyActiveIfLinkedEmpty;
    m_targetPiles = t.m_targetPiles;

    m_coveredClick = t.m_coveredClick;
    m_emptyClick = t.m_emptyClick;
    m_redealsLeft = t.m_redealsLeft;
    m_turnCount = t.m_turnCount;
    m_linkedPiles = t.m_linkedPiles;
    m_autoFill = t.m_autoFill;
    m_autoFillPiles = t.m_autoFillPiles;
    m_autoFillVisible = t.m_autoFillVisible;
    m_fillLimit = t.m_fillLimit;
    m_singleClickIsDouble = t.m_singleClickIsDouble;
    m_shuffleMode = t.m_shuffleMode;
    m_turnTopCard = t.m_turnTopCard;
    m_makeVisibleChance = t.m_makeVisibleChance;
    m_pileType = t.m_pileType;
    // Assigned directly, without setLookSource(), so nothing is laid out here; the step, random
    // spread and card size belonging to the look were copied above.
    m_look = t.m_look;
    // An engine already set is kept; the template's is taken only where there is none.
    m_engine = m_engine ? m_engine : t.m_engine;

    for (Anordnung* a : m_arrangements)
        a->release();
    m_arrangements.clear();
    // The old root was among the arrangements just released, so the pointer must not outlive them.
    m_root = nullptr;
    for (const Anordnung* a : t.m_arrangements) {
        Anordnung* copy = new Anordnung(*a, this);
        m_arrangements.push_back(copy);
        // The root is matched by address, not by name, so the copy standing at the same place
        // becomes the root even if names repeat.
        if (a == t.m_root)
            m_root = copy;
    }
}

Kartenstapel::Anordnung* Kartenstapel::findArrangement(const std::wstring& name) const {
    for (Anordnung* a : m_arrangements)
        if (a->getName() == name)
            return a;
    return nullptr;
}

// Counts every arrangement, including runs that cannot be reached from the root. The result can
// therefore exceed the number of cards getCards() returns.
size_t Kartenstapel::getCardCount() const {
    size_t n = 0;
    for (const Anordnung* a : m_arrangements)
        n += a->getCards().size();
    return n;
}

// The limit is read as unsigned, so the default of -1 becomes 4294967295 and the ratio stays
// practically 0. With a limit of 52, 13 cards give 0.25.
float Kartenstapel::getFillRatio() const {
    return float(getCardCount()) / float(uint32_t(m_fillLimit));
}

void Kartenstapel::getCards(std::vector<Karte*>& out, bool faceDown, bool faceUp) const {
    if (m_root)
        m_root->collectCards(faceDown, faceUp, out);
}

std::vector<Karte*> Kartenstapel::getCards() const {
    std::vector<Karte*> cards;
    getCards(cards, true, true);
    return cards;
}

void Kartenstapel::getFreeCards(std::vector<Karte*>& out) const {
    if (m_root)
        m_root->getFreeCards(out);
}

void Kartenstapel::arrange(const float* rate, const std::vector<Karte*>& skip) {
    if (m_engine && m_engine->m_searchCopy)
        return; // a table searched is never seen
    const float ratio = getFillRatio();
    // All runs receive the new ratio before the first one is laid out, so none is placed while
    // another still carries an old ratio.
    for (Anordnung* a : m_arrangements)
        a->m_fillRatio = ratio;
    for (Anordnung* a : m_arrangements)
        a->arrangeCards(rate, skip);
}

// Walks breadth first from the root and returns the place of the bottom card of the first run that
// holds any. If the empty root leads to A and B, and A is empty but leads to C, then cards in B
// win over cards in C. A pile without cards on this walk answers with its own position.
D3DXVECTOR2 Kartenstapel::getAnchorPosition() const {
    if (!m_root)
        return m_position;
    std::deque<const Anordnung*> queue{m_root};
    std::unordered_set<const Anordnung*> seen{m_root};
    while (!queue.empty()) {
        const Anordnung* a = queue.front();
        queue.pop_front();
        if (!a->getCards().empty())
            return a->getCards().front()->getPosition(false);
        // Each run is queued once, so runs that lead back to each other through "NEXT" cannot keep
        // the loop going.
        for (const Anordnung* n : a->getNested())
            if (seen.insert(n).second)
                queue.push_back(n);
    }
    return m_position;
}

// Reaches the cards through the root, so those in runs not linked to it keep their highlight.
void Kartenstapel::setHighlight(const int32_t& mode, const float& time) {
    KartenObjekt::setHighlight(mode, time);
    for (Karte* c : getCards())
        c->setHighlight(mode, time);
}

void Kartenstapel::setLookSource(const TableLook* look) {
    // The base class must take the new source first, because onLookChanged() reads its values
    // through look().
    KartenObjekt::setLookSource(look);
    onLookChanged();
}

void Kartenstapel::onLookChanged() {
    const TableLook& lk = look();
    m_cardStep = lk.pileCardStep;
    m_randomOffset = lk.randomOffset;
    m_randomRotation = lk.randomRotation;
    m_cardSize = lk.cardSize;
    // The relative position is the fixed one: at 2, 1 with cards of 88 by 128 the pile lies at
    // 176, 128, and larger cards move it outwards in proportion.
    m_position = D3DXVECTOR2(m_relativePosition.x * m_cardSize.x, m_relativePosition.y * m_cardSize.y);
    arrange(nullptr, {});
}

// One call records the pile and all its arrangements together. Pushing, truncating and stepping
// must go through the pile, so that their histories keep the same length and one step brings all
// of them to the same moment.
void Kartenstapel::pushState() {
    UndoObjekt::pushState();
    appendSnapshot(new KartenstapelUndoData(this));
    for (Anordnung* a : m_arrangements)
        a->pushState();
}

void Kartenstapel::truncate(int32_t n) {
    UndoObjekt::truncate(n);
    for (Anordnung* a : m_arrangements)
        a->truncate(n);
}

int32_t Kartenstapel::step(int32_t n) {
    // The pile's own result is what the caller gets; the arrangements are stepped by the same n
    // and their results are not looked at.
    const int32_t moved = UndoObjekt::step(n);
    for (Anordnung* a : m_arrangements)
        a->step(n);
    return moved;
}

// Holds the pile's own changing values only; which cards lie where is recorded by the snapshots of
// the arrangements.
Kartenstapel::KartenstapelUndoData::KartenstapelUndoData(Kartenstapel* pile)
    : UndoData(pile), relativePosition(pile->m_relativePosition), scale(pile->m_scale),
      redealsLeft(pile->m_redealsLeft) {}

void Kartenstapel::KartenstapelUndoData::restore() {
    // The cast holds because the constructor accepts nothing but a Kartenstapel as owner.
    auto* pile = static_cast<Kartenstapel*>(m_owner);
    pile->m_relativePosition = relativePosition;
    pile->m_scale = scale;
    pile->m_redealsLeft = redealsLeft;
}

} // namespace Solitaire
